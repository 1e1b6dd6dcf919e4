// Creation by tool: a click, or a click and a drag, with the current tool
// becomes new board content: one element (a pad, hole, target, line,
// rectangle, oval, arc, triangle), a named area, a frame of four lines or
// arcs, or a whole footprint built by one of the generators. The one creation
// routine of the board editor: the design window calls it for clicks with
// the drawing tools and for drag-sized footprints, the tool palette and the
// status bar to rebuild the footprint of the place tool, the footprint
// editor for its create tool, and the imports to make parts from parameters.
//
//   ToolElementKind(design) = kDipVKind;  // the tool, then its settings
//   Point start = click, end{0, 0};
//   bool made = CreateByTool(&start, &end, kDesignWindowKind, false, true, false, true);
//   CreateByTool(&start, &end, kFootprintWindowKind, false, true, false, true, &kEditorCreation);
//
// Targets: the design (264: a new object at the end of its list), the
// footprint editor (265: its one object) and, with toInternal, the internal
// footprint (266: the footprint of library channel INT). Any failure raised
// inside a creation ends it with false and leaves the target as it was.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Types.h"

// start and end by reference: with pointsGiven the end is the drag's extent
// (relative to the start; the chip carrier takes its h as its half pad
// length) and nothing is tracked; without it drags follow the mouse. The
// outline flag asks the generators for a body outline; draw draws what was
// made. A creation in the footprint editor (265) is given the editor's share
// (GeneratorState.h), without which it makes nothing. True when something was
// created.
struct EditorCreation;
bool CreateByTool(Point* start, Point* end, int16_t windowKind, bool toInternal, bool draw, bool pointsGiven,
                  bool outline, const EditorCreation* editor = nullptr);

// The words a placeholder text (tool kind 11) takes from the first-generation
// import: its object word and the word after its line width.
extern int16_t gPlaceholderTextType;
extern int16_t gPlaceholderTextOption;
// The pin names the engineering-change import gives the placeholder of a
// part (tool kind 39); none or empty: the part gets the dual-in-line stand-in.
extern const std::vector<std::string>* gPlaceholderPinNames;
