// Moving what is selected in a design window: the selected objects with
// their elements and texts, the texts selected for moving, and the nets that
// follow (the pin ties of selected objects, the vias marked to move with the
// selection, and the ends of the traces on them); the Edit menu's "Align
// Selected" commands and the snapping of selected devices to the grid.
//
// Every move of the selection is recorded as the design's last move, so that
// Undo takes it back. Offsets are point differences (v, h).
//
//   Rect before = kEmptyBounds, after = kEmptyBounds;
//   MoveSelectionByOffset(Point{10, -5}, &before, &after);
//   InvalidateDesignArea(design, before);
//   InvalidateDesignArea(design, after);
//
// Everything works on gCurrentDesign.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "platform/core/Types.h"

// Moves every selected object with its elements and its own texts, the nets
// that follow, and every text selected for moving; records the move for undo.
// What must be redrawn is added to oldArea (before) and newArea (after).
void MoveSelectionByOffset(Point offset, Rect* oldArea, Rect* newArea);
// The net part of a move: the pin ties take their object's selected state as
// their moving mark, then every marked tie and the trace ends on it move.
void MoveNetsWithSelection(Point offset, Rect* oldArea, Rect* newArea);

// "Align Selected" > "Device To Current Grid" with one item selected: the
// selection moves by minus the remainders of the object's datum point on
// division by the place grid step. Nothing without an object.
void AlignDeviceToGrid(Handle object);
// "Device To Point...": the selection moves by the typed point (dialog 1258,
// limits 0 and 32000, starting at the datum point) minus the datum point.
void AlignDeviceToPoint(Handle object);
// "Area To Current Grid": the selection and its bounds move by minus the
// remainders of the bounds' top-left corner; nothing for empty bounds.
void AlignAreaToGrid();
// "Area To Point...": the selection and its bounds move by the typed point
// minus the bounds' top-left corner.
void AlignAreaToPoint();
// "Device To Current Grid" with several items selected: after the question
// "This operation can not be undone!! Do you wish to continue?", each selected
// device moves by minus the remainders of its own datum point, its pin ties
// and their trace ends with it only. Nothing is recorded for undo.
void SnapSelectionToGrid();

// ---- What the rotation shares with the moves --------------------------------------------
// Calls visit for every tie of every net of the design, in slot order.
void ForEachDesignTie(DesignRecord* design, const std::function<void(TieRecord* tie)>& visit);
// The pin ties of the design take their object's selected state as their
// moving mark (via ties keep theirs).
void MarkSelectedPinTies(DesignRecord* design);
// Whether a move of the selection would carry anything: a selected object,
// a selected text or a marked via (a trace moves only with those).
bool SelectionCarriesAnything(DesignRecord* design);
// Applies the transform to every point of the design's nets that moves with
// the selection: the marked ties, the trace ends on them (a free end with the
// end that moves) and the corners of traces both of whose ends move. The
// areas touched (ties outset by 25, traces by their bounds) go into oldArea
// and newArea; moved traces and nets get their bounds again.
void TransformMovingNetPoints(DesignRecord* design, const std::function<void(Point*)>& transform, Rect* oldArea,
                              Rect* newArea);
// Moves every selected object (bounds, datum, elements) and the texts that
// belong to one of them and are not selected for moving; objects' bounds
// outset by 11 and the texts' bounds go into the areas.
void OffsetSelectedObjects(DesignRecord* design, Point offset, Rect* oldArea, Rect* newArea);
// Moves every text selected for moving; its bounds outset by 10 and by 300
// more to the right (where a text may draw past its bounds) go into the areas.
void OffsetMovingTexts(DesignRecord* design, Point offset, Rect* oldArea, Rect* newArea);
// Marks, for each object number 0..65535, whether a selected object has it
// (number 0, the owner of free texts, is never marked).
std::vector<bool> SelectedObjectNumbers(DesignRecord* design);

// The remainder of a coordinate on division by the step, with the
// coordinate's sign (a step below 1 counts as 1).
int16_t GridRemainder(int16_t coordinate, int32_t step);
// Every side moved out by d (unlike InsetRect, a rectangle of no width or
// height keeps its extent), within 16 bits.
Rect OutsetRect(const Rect& r, int32_t d);
// Invalidates the area in the design window's drawing area when not empty.
void InvalidateDesignArea(DesignRecord* design, const Rect& area);
