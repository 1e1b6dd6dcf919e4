// The selection tool's trackers: what happens between a press and the release
// on a junction, a wire, a bus segment, a text or on nothing. A junction
// drags with every wire at it bending to follow; a wire segment moves across
// its length; with Alt a wire takes a new corner, a bus entry slides to the
// other side of its last corner and a bridge stub turns. A bus segment is
// selected and moved (only across its length while wires rest on it); a press
// on nothing drags a marquee.
//
//   if (ClickSheetNetItem(sheet, message, true)) return;
//   if (ClickBusSegment(sheet, message, true)) return;
//   ...
//   SelectInSheetRect(sheet, marquee, message->optionDown);
#pragma once

#include <cstdint>

#include "platform/ui/Windows.h"
#include "schematic/database/records/SheetRecords.h"

// A junction or wire at the message's point: made current and, when drag is
// allowed, dragged while the button is held. False when there is none.
bool ClickSheetNetItem(SheetRecord* sheet, const WindowMessage* message, bool dragAllowed);
// A bus segment at the point: selected (Shift toggles it), made current and,
// when drag is allowed, moved with its wire ends. False when there is none.
bool ClickBusSegment(SheetRecord* sheet, const WindowMessage* message, bool dragAllowed);
// Shift on a segment drag: every interior stretch of any wire through the
// grab point that lies the same way (the parity of orientation) moves by the
// offset, both its corners; collinear stretches are joined and the nets
// tidied. The changed area goes to bounds. True when any moved.
bool MoveAlignedSegments(SheetRecord* sheet, Point grab, int16_t orientation, Point offset, Rect* bounds);
// Drags the end of the current bus segment at its anchor handle (0 the
// first, 1 the second): the bar follows at 0, 45 or 90 degrees; an end 8
// points or less from the other, or (with wires resting on the bar) a change
// of direction, is refused.
void TrackBusSegmentEnd(SheetRecord* sheet, int16_t handle);
// The first text from first that is not hidden and whose rectangle grown by
// the tolerance holds the point.
SheetText* FindTextAtPoint(SheetText* first, Point p, int16_t tolerance);
// Selects the text (Shift toggles it) and drags the selection.
void ClickSheetText(SheetRecord* sheet, SheetText* text, const WindowMessage* message);
// The marquee: toggles the components meeting the rectangle (shapes only when
// wholly inside), the bus segments wholly inside, junctions inside it, and the
// free texts meeting it. With alt only texts are taken, every kind of them.
void SelectInSheetRect(SheetRecord* sheet, Rect r, bool alt);
// The single selected component and text follow the counts.
void FindSingleSelectedItems(SheetRecord* sheet);
// Every marked junction loses its mark.
void ClearNodeMarks(SheetRecord* sheet);
