// The text tool of a sheet window: free texts typed in place. A click opens a
// box at the snapped point (or reopens the free text under it), keys go to
// the box's text-edit record, and a click elsewhere, another tool, the
// window's deactivation or its closing commit the box as a free text
// (CommitSheetTextEdit). While the tool is current, Cut, Copy, Paste and
// Clear act on the open box, and the Text menu's attributes restyle it.
//
//   ClickWithTextTool(sheet, message);        // the text tool's mouse-down
//   if (SheetTextBoxOpen(sheet)) TypeIntoSheetTextBox(sheet, key);
//   SheetTextBoxCommand(sheet, kCopyCommand); // Edit 302-305 in text mode
#pragma once

#include <cstdint>

#include "platform/core/Types.h"
#include "platform/ui/TextEdit.h"
#include "platform/ui/Windows.h"
#include "schematic/database/records/SheetRecords.h"

// An open box of the sheet (the sheet's window has it active).
bool SheetTextBoxOpen(SheetRecord* sheet);
// The open box's text-edit record (none when no box is open).
TEHandle SheetTextBoxRecord(SheetRecord* sheet);
// The open box's rectangle in sheet points (empty when no box is open).
Rect SheetTextBoxBounds(SheetRecord* sheet);
// The open box's style (none when no box is open).
TextStyle* SheetTextBoxStyle(SheetRecord* sheet);
// True while the open box has a selection of one character or more.
bool SheetTextBoxHasSelection(SheetRecord* sheet);

// The text tool's press: into the open box (near it), committing it (away
// from it), or opening a box: on an unturned free text it is taken out of the
// sheet into the box, else an empty box at the snapped point.
void ClickWithTextTool(SheetRecord* sheet, const WindowMessage* message);
// A key while a box is open: the sheet is marked modified, Return is
// ignored, the box widens for a character that would not fit, then the key
// goes to the record.
void TypeIntoSheetTextBox(SheetRecord* sheet, int16_t key);
// The caret's blink (idle), the window's activation, and the box drawn again
// after an update of the main pane.
void IdleSheetTextBox(SheetRecord* sheet);
void ActivateSheetTextBox(SheetRecord* sheet, bool active);
void DrawSheetTextBox(SheetRecord* sheet);
// Edit 302-305 (Cut, Copy, Paste, Clear) on the open box; Cut and Copy hand
// the text scrap to the clipboard. False for any other command.
bool SheetTextBoxCommand(SheetRecord* sheet, uint16_t command);
// The same four commands on any typing box's TextEdit (the symbol editor's
// too); false for any other command.
bool TypingBoxEditCommand(TEHandle te, uint16_t command);
// The Text menu's attribute (mask 1 font, 2 size, 4 face, 8 toggled faces) on
// the open box: restyled and widened to its text plus one "_". False when no
// box is open.
bool RestyleSheetTextBox(SheetRecord* sheet, const TextStyle* style, int32_t mask);

// Puts the box's state where the editing room commits it from.
void InstallSheetTextTool();
