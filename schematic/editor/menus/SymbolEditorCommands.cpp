/*
 * Serves the File and Edit commands of a symbol editor window in front, and the File commands of a
 * sheet window while it shows its library view. Two handlers stand on the chains of groups 200 and
 * 300; each returns 1 for a command it took and 0 to let the next handler have it. They work on
 * the editor record found from the front window and on the shared gOpenSymbolLibrary.
 * GatherSymbolEditorMenuState reads the same record and library to describe to the menus what can
 * be chosen.
 */
#include "schematic/editor/menus/SymbolEditorCommands.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/ui/Alerts.h"
#include "platform/ui/Events.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/editing/CurrentLibrarySymbol.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "schematic/editor/menus/MenuTables.h"
#include "schematic/editor/menus/SchematicCommands.h"
#include "schematic/editor/pintexts/PinTexts.h"
#include "schematic/editor/symbols/SymbolClipboard.h"
#include "schematic/editor/symbols/SymbolEditor.h"
#include "schematic/editor/symbols/SymbolTools.h"
#include "schematic/editor/tools/SheetPalette.h"
#include "schematic/editor/tools/SheetTextTool.h"
#include "schematic/editor/windows/SheetWindows.h"

namespace {

constexpr uint16_t kSymbolUndoCommand = 301;  // Edit > Undo

inline constexpr const char kCloseLibraryEditorsMessage[] =
    "You must close all Library Editing windows before you can close the library.";
inline constexpr const char kDeleteLibrarySymbolQuestion[] =
    "Are you sure you want to delete the selected symbol from the library?";

// After the library closed or lost a symbol: its menu, the current symbol
// and the front window's palette preview follow.
void ShowLibraryChange() {
  BuildLibrarySymbolMenu();
  // Ordinals of library symbols start at 1, so 0 leaves no symbol current.
  SelectLibrarySymbol(0);
  InvalFrontWindowPanes(true, true);
}

// File's commands in a sheet window's library view act on the open library.
uint8_t LibraryViewFileCommands(SchematicCommandContext* c) {
  // The File ids mean other things here: New makes a symbol, Open edits the current one, Close
  // closes the library and Save As deletes the current symbol. Other ids, Save among them, return
  // 0.
  switch (c->id) {
    case kNewSheetCommand:
      if (!gOpenSymbolLibrary.open) {
        ShowNotAvailable(c->id);
      } else if (SymbolEditorRecord* r = NewSymbolEditor("")) {
        if (r->window) SelectWindow(r->window);
      }
      return 1;
    case kOpenSheetCommand:
      EditCurrentLibrarySymbol();
      return 1;
    case kCloseSheetCommand:
      // One editor holding a library symbol is enough to refuse the close. Editors of net symbols
      // do not count, as they are saved without the library.
      for (SymbolEditorRecord* r : OpenSymbolEditors())
        if (!r->netSymbol) {
          ShowInfoMessage(kCloseLibraryEditorsMessage);
          return 1;
        }
      CloseSymbolLibrary();
      ShowLibraryChange();
      return 1;
    case kSaveSheetAsCommand:
      // The ordinal is tested first, so no question appears without a current symbol. Both ways
      // out return 1, which keeps the command from reaching a handler behind this one as a real
      // Save As.
      if (gOpenSymbolLibrary.currentOrdinal < 1 || !AskConfirmation(kDeleteLibrarySymbolQuestion, "Delete")) return 1;
      if (const OSErr err = DeleteLibrarySymbol(); err != noErr) {
        ReportSchematicError(err);
        return 1;
      }
      ShowLibraryChange();
      return 1;
    default:
      return 0;
  }
}

// The library view is decided first and its answer is final: what LibraryViewFileCommands leaves
// is not tried as an editor command.
uint8_t SymbolFileCommands(SchematicCommandContext* c) {
  if (c->kind == kSheetWindowKind && gLibraryView) return LibraryViewFileCommands(c);
  SymbolEditorRecord* r = c->kind == kSymbolEditorWindowKind ? SymbolEditorOfWindow(c->window) : nullptr;
  if (!r || (c->id != kSaveSheetCommand && c->id != kSaveSheetAsCommand)) return 0;
  // Net symbols must branch off before the library test below, since saving them does not need an
  // open library.
  if (r->netSymbol) {
    SaveEditedNetSymbol(r, c->id == kSaveSheetAsCommand);
    return 1;
  }
  if (!gOpenSymbolLibrary.open) {
    ShowNotAvailable(c->id);
    return 1;
  }
  if (c->id == kSaveSheetCommand)
    SaveSymbolEditor(r, nullptr);
  else
    SaveSymbolEditorAs(r);
  return 1;
}

// While text is typed in place, the Edit commands are the text's.
bool TypingEditCommand(TEHandle te, uint16_t id) {
  if (id != kSelectAllCommand) return TypingBoxEditCommand(te, id);
  TESetSelect(0, TEGetTextLength(te), te);
  return true;
}

uint8_t SymbolEditCommands(SchematicCommandContext* c) {
  SymbolEditorRecord* r = c->kind == kSymbolEditorWindowKind ? SymbolEditorOfWindow(c->window) : nullptr;
  if (!r) return 0;
  // Undo comes before the typing test, so it goes to the symbol's own undo even while text is
  // typed in place. It counts as taken when there was nothing to undo.
  if (c->id == kSymbolUndoCommand) {
    Rect changed{};
    if (UndoSymbolChange(r, &changed)) {
      UpdateSymbolSingleSelection(r);
      InvalWindowRect(r->window, &kDrawingArea);
    }
    return 1;
  }
  // What the typed text does not take goes on to the symbol commands below.
  if (r->textEdit && TypingEditCommand(r->textEdit, c->id)) return 1;
  switch (c->id) {
    case kCutCommand:
    case kCopyCommand:
      RunSymbolCopyCommand(r, c->id == kCutCommand);
      return 1;
    case kPasteCommand:
      RunSymbolPasteCommand(r);
      return 1;
    case kClearCommand:
      DeleteSymbolSelection(r);
      return 1;
    case kSelectAllCommand:
      // Control changes Select All only when the item was chosen from the menu. With a key
      // equivalent, or a command without a record, the flag is false, so a Control key held for
      // the shortcut does not count.
      SelectAllInSymbol(r, c->record && !c->record->byKey && (GetModifierKeys() & kEventControl));
      return 1;
    default:
      return 0;
  }
}

void EditCurrentSymbol() { EditCurrentLibrarySymbol(); }
void EditNetSymbol(int16_t n) { OpenNetSymbolEditor(n); }

}  // namespace

bool SymbolWindowTexts(WindowRef window, PinTextContext* context) {
  SymbolEditorRecord* r = SymbolEditorOfWindow(window);
  if (!r) return false;
  DescribeSymbolTexts(r, context);
  return true;
}

// Sets only the fields that apply to the front window; for other windows the state stays as the
// caller prepared it.
void GatherSymbolEditorMenuState(int16_t kind, WindowRef front, SchematicMenuState* state) {
  if (kind == kSheetWindowKind && gLibraryView) {
    state->libraryView = true;
    state->libraryDirectoryLoaded = gOpenSymbolLibrary.open;
    state->libraryEntryCurrent = gOpenSymbolLibrary.open && gOpenSymbolLibrary.currentOrdinal > 0;
    state->libraryEntryEditable = state->libraryEntryCurrent;
  }
  SymbolEditorRecord* r = kind == kSymbolEditorWindowKind ? SymbolEditorOfWindow(front) : nullptr;
  if (!r) return;
  // The connection symbol (7) unchanged is not stored again.
  const bool connection = r->netSymbol == kConnectSymbolTool;
  // An unchanged connection symbol gives false and a changed one true; another net symbol gives
  // true even unchanged; a library symbol depends on the library being open.
  state->symbolEditorSavable =
      r->netSymbol ? !connection || (r->flags & kSymbolModified) != 0 : gOpenSymbolLibrary.open;
  state->symbolEditorSavableAs = r->netSymbol ? !connection : gOpenSymbolLibrary.open;
  state->undoText = SymbolUndoMenuText(r);
  // Cut, Copy and Clear follow the editor's selection as they do a sheet's;
  // Select All waits while the pin tool is out.
  state->selectedComponents = r->selectedElements;
  state->selectedTexts = r->selectedTexts;
  state->placing = r->tool == kSymbolPinTool;
  state->textMode = r->textEdit != nullptr;
  if (r->textEdit) {
    int32_t start = 0, end = 0;
    TEGetSelection(r->textEdit, &start, &end);
    // A bare caret is no selection: 3 to 3 gives false, 3 to 8 gives true.
    state->textSelection = start < end;
  }
  // The Text menu shows the typing's style, else the one selected text's,
  // else (nothing selected) the style of new texts.
  state->customTextSize = r->customTextSize;
  state->severalTextsSelected = r->selectedTexts > 1;
  // With two or more texts selected and no typing, none of the branches applies and selectedStyle
  // keeps the caller's value.
  if (r->textEdit)
    state->selectedStyle = r->textStyle ? r->textStyle : r->symbol.defaultStyle;
  else if (r->selectedTexts == 1 && r->singleText)
    state->selectedStyle = r->singleText->style;
  else if (r->selectedTexts == 0)
    state->selectedStyle = r->symbol.defaultStyle;
}

void InstallSymbolEditorCommands() {
  // Static because the palette is handed the table's address, which has to stay valid after this
  // function returns.
  static const PaletteSymbolEditing kEditing = {EditCurrentSymbol, EditNetSymbol, RenameCurrentLibrarySymbol};
  HandPaletteSymbolEditing(&kEditing);
  // InstallSchematicCommands takes out handlers put in front, so running it after this would
  // remove both of these.
  SchematicMenuGroupHandlers(200).PutInFront("symbol editor", SymbolFileCommands);
  SchematicMenuGroupHandlers(300).PutInFront("symbol editor", SymbolEditCommands);
}
