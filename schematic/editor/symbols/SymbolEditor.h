// The symbol editor window (kind 102): one schematic symbol drawn and edited
// with its own tools, a tool column down its left and a palette strip along
// its top, saved into the open library. A new editor is "New Symbol <n>"; the
// current library symbol opens in one moved so that its drawing starts near
// (36, 36). Closing asks to save a modified symbol; Cancel or a failed save
// keeps the window and stops a quit.
//
//   SymbolEditorRecord* r = NewSymbolEditor("");       // File > New in library view
//   EditCurrentLibrarySymbol();                         // the library's current symbol
//   SaveSymbolEditor(r, nullptr);                       // File > Save Symbol
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "schematic/editor/symbols/SymbolEditorRecord.h"

inline constexpr const char kNoLibraryToSaveMessage[] =
    "No symbol library is open: open or create one to save the symbol into.";

// The layout of the window.
constexpr int16_t kSymbolToolColumnWidth = 48;
constexpr int16_t kSymbolPaletteHeight = 32;
constexpr int16_t kSymbolToolPaneKind = 112;
constexpr int16_t kSymbolPalettePaneKind = 113;

// The record of the front symbol window, or none.
extern SymbolEditorRecord* gCurrentSymbol;

// A new editor in its window, in front; an empty name becomes "New Symbol
// <n>" (the counter only grows). None when memory or the window is short.
SymbolEditorRecord* NewSymbolEditor(const std::string& name);
// Opens the open library's current symbol (or brings forward the window that
// edits it). None when there is no current symbol or it cannot be read.
SymbolEditorRecord* EditCurrentLibrarySymbol();
// Every open symbol editor, oldest first.
const std::vector<SymbolEditorRecord*>& OpenSymbolEditors();
// The record of a symbol editor window (or of one of its panes), or none.
SymbolEditorRecord* SymbolEditorOfWindow(WindowRef window);
// The cursor of the editor's tool (or of its magnifier).
void SetSymbolEditorCursor(const SymbolEditorRecord* r);

// Opens (or brings forward) the editor of net symbol n (7, 30..53): its
// graphics in the editor's frame, titled "Net Symbol: <name>", no pin tool.
SymbolEditorRecord* OpenNetSymbolEditor(int16_t n);
// Stores the edited net symbol into the net-symbol table (the preferences
// write it): its first pin's end becomes its origin. With askName, or for a
// symbol without a name, the name is asked ("Symbol Net Name:"). False when
// cancelled or refused.
bool SaveEditedNetSymbol(SymbolEditorRecord* record, bool askName);

// The tool; leaving the polygon tool finishes the polygon being built, and
// everything is deselected.
void SetSymbolEditorTool(SymbolEditorRecord* record, int16_t tool);
void DeselectAllSymbolItems(SymbolEditorRecord* record);
// Zooms the window to the rectangle dragged from the mouse point, or without
// one to the rectangle given; a zoom becomes the view change that Undo takes
// back and is also kept in undoCopy, and the magnifier ends. False (the
// magnifier left as it was) when nothing zoomed.
bool ZoomSymbolWindow(SymbolEditorRecord* record, const Point* mouse, Rect rect);
// Layout's scales: the window shows the scale (percent, both ways) and the
// view it left becomes the view change that Undo takes back.
void SetSymbolViewScale(SymbolEditorRecord* record, int16_t scale);
// Grid lock on or off (palette entry 1 and Grid > Grid Lock); the palette
// entry shows the new state.
void ToggleSymbolGridLock(SymbolEditorRecord* record);
// Shows or hides the window's rulers, kept in the record.
void SetSymbolRulers(SymbolEditorRecord* record, bool show);
// Disarms the magnifier: its palette entry plain, the tool's cursor again.
void EndSymbolMagnifier(SymbolEditorRecord* record);
// singleElement (with its handles) when exactly one element and no text is
// selected; singleText when exactly one text is.
void UpdateSymbolSingleSelection(SymbolEditorRecord* record);
// Deletes the selected elements and texts; the texts of a deleted pin go
// with it and its number becomes free.
void DeleteSymbolSelection(SymbolEditorRecord* record);
// Before a save and on Compress: pointer tool, nothing selected; empty
// elements and pins on an earlier pin's end deleted, pin texts without
// their pin made free texts, unused styles dropped.
void RefreshSymbolEditor(SymbolEditorRecord* record);

// Saves into the open library, under newName when given or the editor's
// name; a symbol never saved asks for its name first (kSaveSymbolAsPrompt,
// once the symbol passed the library's checks), as Save Symbol As always
// does. The library says what went wrong; true when saved (false also when
// the name was not given).
bool SaveSymbolEditor(SymbolEditorRecord* record, const unsigned char* newName);
bool SaveSymbolEditorAs(SymbolEditorRecord* record);
inline constexpr const char kSaveSymbolAsPrompt[] = "Save Symbol As:";
// Renames the open library's current symbol under the name asked for ("Rename
// symbol as:"): its directory entry in the file, the placement buffer, the
// editor that edits it (name and title), the symbol menu and the palettes'
// preview. Nothing without a current symbol, when cancelled or when the
// library could not be written (told).
void RenameCurrentLibrarySymbol();
// The close question for a modified symbol; false when the window stays.
bool CloseSymbolEditor(SymbolEditorRecord* record);
// Frees the record and its window; the next symbol window becomes current.
void DisposeSymbolEditor(SymbolEditorRecord* record);

// Describes the editor's texts for the pin and text dialogs.
struct PinTextContext;
void DescribeSymbolTexts(SymbolEditorRecord* record, PinTextContext* context);

// The text tool: a click types a new free text in place at the snapped
// point, or reopens a free text that is not turned; a click elsewhere commits
// the typing first. Keys while typing go to the text (Return is ignored).
void SymbolTextToolClick(SymbolEditorRecord* record, Point point, bool shiftDown);
bool SymbolTextKey(SymbolEditorRecord* record, int16_t key);
// Turns the typed text into a free text of the symbol in the typing's style
// (nothing for an empty one) and ends the typing.
void EndSymbolTextEdit(SymbolEditorRecord* record);
// The Text menu's attribute (mask 1 font, 2 size, 4 face, 8 toggled faces,
// taken from style) in the editor: the text being typed takes it (its box
// widened to the text and one "_" more), else the selected texts, else the
// style of new texts; with remember a size becomes the editor's custom size.
void ApplySymbolTextAttribute(SymbolEditorRecord* record, const TextStyle* style, int32_t mask, bool remember);

// Draws the symbol into the current port: grid, elements, texts, selection.
void DrawSymbolContents(SymbolEditorRecord* record);
// The window procedure of the editor and of its two panes.
uint8_t SymbolEditorHandler(WindowRef window, const WindowMessage* message);
uint8_t SymbolToolStripHandler(WindowRef pane, const WindowMessage* message);
uint8_t SymbolPaletteHandler(WindowRef pane, const WindowMessage* message);

// The tool of a point of the tool column (0 outside every entry).
int16_t SymbolToolAt(const SymbolEditorRecord* record, Point where);
// The palette entry of a point of the palette strip (0 outside).
int16_t SymbolPaletteEntryAt(Point where);
