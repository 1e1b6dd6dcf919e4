// The sheet's selection and the operations every editing command relies on:
// clearing and deleting the selection, marking a sheet modified (with the
// project window's marks, the undo record and the find state), committing
// the text typed in place, placing the current library symbol with its
// automatic designator and name, and measuring components and sheets.
//
// The selection lives in the records' flags (kComponentSelected,
// kTextFlagSelected, kNodeSelected, kNetSelected, kSegmentSelected and the
// bus's first byte) and in the sheet record's counts; whoever selects keeps
// both in step:
//
//   ClearSheetSelection(sheet);
//   c->stored.componentFlags[0] |= kComponentSelected;
//   sheet->selectedComponentCount = 1;
//   RebuildSheetHilite(sheet);
//   ...
//   DeleteSheetSelection(sheet, shiftHeld);      // Edit > Clear, Delete, Backspace
//   PlaceCurrentSymbolAt(sheet, click);          // the symbol tool
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"
#include "platform/ui/TextEdit.h"
#include "platform/ui/Windows.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/records/SheetRecords.h"

// The symbol the symbol tool places: the open library's current entry as
// read (the tools load it when the entry changes). Empty: nothing to place.
extern LibrarySymbolRecord gPlacementSymbol;

// ---- What other rooms of the editor put in place (unset: nothing happens) ----------------

// The kinds of the sheet's undo record set after an edit (the editor hooks'
// setSheetUndo): a move (kind 1 with the reversing offset in where) or a
// rotation or mirror (kind 4 with the centre in where and the reversing code).
enum : int16_t { kSheetUndoMove = 1, kSheetUndoTransform = 4 };
// The text being typed in place: its string (empty when none), its box (the
// document rectangle) and its style; dispose ends it. Unset: no text is typed.
// With a text-edit record the string is the record's, and committing disposes
// the record (and the style, when the edit owns it).
struct SheetTextEditState {
  bool active = false;
  std::string text;
  Rect box{};
  TextStyle* style = nullptr;
  TEHandle te = nullptr;
  bool ownsStyle = false;
};

// ---- What the rooms above hand down ---------------------------------------------------------
// The editing code records and drops undo, reads the text being typed and
// resets Find, all of which live in rooms above it; each of those hands its
// part down at start-up (none: nothing is recorded, no text is typed, there
// is no search to reset).
// The undo room's (InstallSheetUndo): the sheet's undo record disposed, and
// set after a move (kind 1 with the reversing offset in where) or a rotation
// or mirror (kind 4 with the centre in where and the reversing code).
struct SheetUndoKeeping {
  void (*dispose)(SheetRecord* sheet);
  void (*set)(SheetRecord* sheet, int16_t kind, Point where, int16_t code);
};
void HandSheetUndoKeeping(const SheetUndoKeeping* keeping);
// The text tool's (InstallSheetTextTool): the text being typed in place in a
// sheet, or none.
void HandTextsBeingTyped(SheetTextEditState* (*textEdit)(SheetRecord* sheet));
// Find's (InstallFind): its state reset (all: the search sheet too), and the
// selection of the first wire of the current sheet's net of that name
// (length-prefixed); true when found.
struct FindParts {
  void (*reset)(bool all);
  bool (*selectNetWireByName)(const unsigned char* name);
};
void HandFind(const FindParts* find);
// What the rooms above handed down, for the editing code's callers.
const SheetUndoKeeping* SheetUndoKeepingInUse();
const FindParts* FindPartsInUse();
bool TextsBeingTypedHanded();

// ---- Selection -----------------------------------------------------------------------------

// Every selected flag cleared (components, texts, net nodes, nets, buses and
// their segments), the hilite emptied, the counts 0, no current wire, net,
// bus or segment, no single selected component or text, the anchors empty.
void ClearSheetSelection(SheetRecord* sheet);
// The anchors' empty value.
constexpr Point kNoSheetPoint = {int16_t(0x8000), int16_t(0x8000)};

// Edit > Clear and the Delete and Backspace keys: a selected net symbol's
// wire, the current wire (after asking when the net divides), the current
// bus segment with its wires, or else the selection with what a cut of it
// takes away (the net symbols wired to it alone); the clipboard is never
// touched. With shiftHeld the wiring of deleted components stays, and so do
// the net symbols.
void DeleteSheetSelection(SheetRecord* sheet, bool shiftHeld);

// The net symbols, not selected, that go with the selection when it is cut
// or deleted with its wiring: each whose pin is wired straight to pins of
// selected parts and to nothing else, by its own wire or through the junction
// on its pin's point where the pin takes further wires. A symbol wired also
// to anything that stays (a pin of a part left behind, another junction, an
// open wire end) stays too, and what stays keeps its connection and name.
std::vector<SheetComponent*> NetSymbolsGoingWithSelection(const SheetRecord* sheet);

// A text the person may delete on its own: a free text, or a text of no
// component (the component's designator and name go only with it).
bool IsRemovableSheetText(const SheetText* text);

// Rebuilds the hilite set from the selected components' extents
// (ComponentExtent) and the selected texts' rectangles.
void RebuildSheetHilite(SheetRecord* sheet);
// Brings the area into the sheet's window: scrolled to its centre when that
// is out of view, and drawn again.
void ShowSheetArea(SheetRecord* sheet, const Rect& area);

// ---- Modified marks ----------------------------------------------------------------------

// Marks the sheet (none: the current sheet) modified; a project sheet marks
// the project's packages for rewriting. clearUndo disposes the undo record,
// resetFind resets the find state. The project window's marks follow.
void MarkSheetModified(SheetRecord* sheet, bool clearUndo, bool resetFind);
// Redraws the rows of the project window whose modified mark changes.
void UpdateProjectModifiedMarks(SheetRecord* sheet);

// The text typed in place becomes a free text (kind -3) of the sheet, unless
// the box is empty; the edit ends.
void CommitSheetTextEdit(SheetRecord* sheet);

// ---- Placing symbols -----------------------------------------------------------------------

// The symbol tool: gPlacementSymbol placed at the snapped point with its
// automatic designator and name texts by the preferences; the component text
// dialog follows when automatic designators are off. None when nothing was
// placed.
SheetComponent* PlaceCurrentSymbolAt(SheetRecord* sheet, Point point);

// ---- Measuring -----------------------------------------------------------------------------

// The union of the bounds of the component's graphic elements (pins left
// out), stored as its bounds.
Rect GetComponentBounds(SheetComponent* component);
// The union of every component (its extent), net, bus segment and visible
// text (SPICE and INTERFACE texts left out); cut to the drawing area with clip. False when
// the sheet holds nothing.
bool GetSheetContentBounds(SheetRecord* sheet, Rect* rect, bool clip);

// ---- Windows -------------------------------------------------------------------------------

// Invalidates the document rectangle in the sheet's window (nothing for a
// sheet without one).
void InvalSheetArea(SheetRecord* sheet, const Rect& rect);

// Puts the editing room's answers into the wiring code (deleting a net
// symbol as the cut does). Called once at start-up.
void InstallEditingHooks();
