// The selection tool: a click takes the end handle of the current bus
// segment, a junction or wire (SheetWireDrag), a bus segment (SheetBusDrag),
// a component or a text, selecting it (Shift toggles) and dragging the
// selection while the button is held; a press on nothing drags a marquee. A
// double click opens what is under it for editing.
//
//   if (message->kind == kDoubleClickMessage && HandleSheetDoubleClick(sheet, message)) return;
//   ClickWithSelectionTool(sheet, message);
//   SelectInSheetRect(sheet, marquee, message->optionDown);   // after a marquee
#pragma once

#include <cstdint>

#include "platform/ui/Windows.h"
#include "schematic/database/records/SheetRecords.h"

// The selection tool's click: a junction or wire, a bus segment, a
// component, a text, or else a marquee over what is to be selected.
void ClickWithSelectionTool(SheetRecord* sheet, const WindowMessage* message);
// A double click of the selection tool: a pin's texts, a junction's or wire's
// net, a bus bar's bus, a net symbol's net or another component's texts, or
// a net-name label moved by hand given back to its wire. False when none of
// these is at the point.
bool HandleSheetDoubleClick(SheetRecord* sheet, const WindowMessage* message);
// The first component (from first) whose extent (ComponentExtent) grown by
// the tolerance holds the point.
SheetComponent* FindComponentAtPoint(SheetComponent* first, Point p, int16_t tolerance);
// Drags the selection by the mouse's travel from the press while the button
// is held, the clicked component's position on the grid, never past the
// drawing area's edge; a press the mouse does not leave moves nothing.
void DragSheetSelection(SheetRecord* sheet, SheetComponent* component, Point press);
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
