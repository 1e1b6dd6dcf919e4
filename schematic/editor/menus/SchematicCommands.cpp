#include "schematic/editor/menus/SchematicCommands.h"

#include <algorithm>
#include <cmath>
#include <map>

#include <cstring>
#include <vector>

#include "platform/core/Memory.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Folders.h"
#include "platform/ui/Printing.h"
#include "platform/ui/Windows.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/editor/clipboard/SheetClipboard.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/dialogs/SettingsDialogs.h"
#include "schematic/editor/eco/EcoExport.h"
#include "schematic/editor/eco/EcoImport.h"
#include "schematic/editor/eco/EcoLog.h"
#include "schematic/editor/editing/CurrentLibrarySymbol.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetPinTexts.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/libraries/LibraryFileDialogs.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "schematic/editor/menus/MenuTables.h"
#include "schematic/editor/menus/ProjectCommands.h"
#include "schematic/editor/menus/ReportCommands.h"
#include "schematic/editor/menus/SymbolEditorCommands.h"
#include "schematic/editor/outputs/LibraryCatalogue.h"
#include "schematic/editor/outputs/SheetPlotterDialogs.h"
#include "schematic/editor/outputs/SheetPrinting.h"
#include "schematic/editor/pintexts/PinTexts.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/symbols/SymbolEditor.h"
#include "schematic/editor/tools/SheetTextTool.h"
#include "schematic/editor/tools/SheetTools.h"
#include "schematic/editor/undo/SheetUndo.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {

MenuGroupChains<SchematicCommandContext>& GroupHandlers() {
  static MenuGroupChains<SchematicCommandContext> chains;
  return chains;
}

SheetRecord* FrontSheet(const SchematicCommandContext* c) {
  return c->kind == kSheetWindowKind ? SheetOfWindow(c->window) : nullptr;
}

// Tells that the command is not available and counts it as handled.
uint8_t NotAvailable(const SchematicCommandContext* c) {
  ShowNotAvailable(c->id);
  return 1;
}

// ---- File -------------------------------------------------------------------------------

void OpenSchematic() {
  StandardFileReply reply;
  if (AskSchematicFile(&reply, true)) OpenSheetDocumentInWindow(&reply.sfFile);
}

// The ASCII database and the DXF file are written by their exporters.
uint8_t ExportSheet(SchematicCommandContext* c, SheetDocumentKind kind, bool available) {
  if (!available) return NotAvailable(c);
  if (gCurrentSheet) SaveDocument(gCurrentSheet, kind, true);
  return 1;
}

// Page Setup > Schematic (the front sheet's print record, or with the project
// window in front the project's) and > Reports (the reports' record in the
// preferences, which every other window's set-up takes too). Ctrl and Shift
// held start from a fresh record; with the preferences' option the output
// scale is asked, starting at the stored one.
uint8_t PageSetup(SchematicCommandContext* c) {
  const bool schematic = c->id == kSchematicPageSetupCommand;
  SheetRecord* sheet = schematic ? FrontSheet(c) : nullptr;
  const bool project = schematic && !sheet && c->kind == kProjectWindowKind && gProject.open;
  int16_t stored = 0;
  Handle record = 0;
  Handle owned = 0;  // a record of ours until it is stored
  if (sheet) {
    record = GetSheetPrintRecord(sheet, &stored);
  } else if (project) {
    owned = record = GetProjectPrintRecord(&stored);  // the project's comes as a copy
  } else {
    record = gReportPrintRecord;
    if (gSchematicPrefs) stored = gSchematicPrefs->reportOutputScale;
  }
  const bool fresh = IsKeyDown(kVKControl) && IsKeyDown(kVKShift);
  if (!record || fresh) {
    if (owned) DisposePrintRecord(owned);
    owned = record = NewPrintRecord();
    stored = 0;
    if (!record) {
      ReportSchematicError(kErrNoMemory);
      return 1;
    }
  }
  if (!PrStlDialog(record)) {
    if (owned) DisposePrintRecord(owned);
    return 1;
  }
  int16_t scale = 0;
  if (gSchematicPrefs && (gSchematicPrefs->drawingOptions & kAskOutputScale)) {
    int32_t value = stored > 0 ? stored : 100;
    if (!gSchematicEditorHooks.askSchematicNumber) {
      ShowNotAvailable(c->id);
    } else if (gSchematicEditorHooks.askSchematicNumber("Output scale:", "%", kMaxReportOutputScale, &value)) {
      scale = int16_t(std::max<int32_t>(value, kMinReportOutputScale));
    }
  }
  if (sheet) {
    SetSheetPrintRecord(sheet, record, scale);
    // Set up for the printer, the sheet prints there again.
    if (sheet->stored.plotterMode) {
      sheet->stored.plotterMode = 0;
      MarkSheetModified(sheet);
    }
    InvalFrontWindowPanes(true, false);
  } else if (project) {
    // Written into the project file when the project closes.
    SetProjectPrintRecord(record, scale);
    DisposePrintRecord(owned);
  } else {
    if (owned && gReportPrintRecord) DisposePrintRecord(gReportPrintRecord);
    gReportPrintRecord = record;
    if (gSchematicPrefs) gSchematicPrefs->reportOutputScale = scale;
    MarkPreferencesDirty(kPrefsRecordBit | kPrefsPrintBit);
  }
  return 1;
}

uint8_t FileCommands(SchematicCommandContext* c) {
  SheetRecord* sheet = FrontSheet(c);
  switch (c->id) {
    case kNewSheetCommand:
      NewUntitledSheet();
      return 1;
    case kOpenSheetCommand:
      if (c->kind == kTextWindowKind) {
        OpenTextFile();
        return 1;
      }
      // The sheet chosen in the project window is shown; without one, the dialog.
      if (c->kind == kProjectWindowKind && gProject.open && gProject.selectedRow >= 1 &&
          gProject.selectedRow <= ProjectSheetCount()) {
        ShowProjectSheet(gProject.selectedRow, nullptr);
        return 1;
      }
      OpenSchematic();
      return 1;
    case kCloseSheetCommand:
    case kExitCommand:
      return 0;  // the kit closes the front window, or quits
    case kSaveSheetCommand:
    case kSaveSheetAsCommand:
      // The ECO log is kept only as a copy: Save does nothing there.
      if (c->kind == kEcoLogWindowKind) {
        if (c->id == kSaveSheetAsCommand) SaveEcoLogAs();
        return 1;
      }
      if (c->kind == kTextWindowKind) {
        SaveTextWindow(c->id == kSaveSheetAsCommand);
        return 1;
      }
      if (!sheet) return c->kind == kModelessDialogKind || c->kind == 0 ? 1 : NotAvailable(c);
      // A sheet saved under a name (its first save, or Save As) shows it.
      if (SaveDocument(sheet, kSheetDocument, c->id == kSaveSheetAsCommand))
        if (WindowRef window = static_cast<WindowRef>(sheet->window); window && IsValidWindow(window))
          SetWTitle(window, SheetTitle(sheet));
      return 1;
    case kSchematicPageSetupCommand:
    case kReportsPageSetupCommand:
      return PageSetup(c);
    case kPlotterSetupCommand:
      if (!sheet) return NotAvailable(c);
      SetUpSheetPlotter(sheet);
      return 1;
    case kExportReportCommand:
    case kPrintReportCommand: {
      int16_t selection = 0;
      if (SelectReportType(&selection)) GenerateReport(selection, c->id == kPrintReportCommand);
      return 1;
    }
    case kExportEcoCommand:
      ExportSchematicEco();
      return 1;
    case kImportEcoCommand:
      ImportSchematicEco();
      return 1;
    case kExportAsciiCommand:
      return ExportSheet(c, kAsciiDocument, gSchematicDatabaseHooks.documents.exportAscii != nullptr);
    case kExportDxfCommand:
      return ExportSheet(c, kDxfDocument, gSchematicDatabaseHooks.documents.exportDxf != nullptr);
    case kPrintArtworkCommand:
      if (c->kind == kProjectWindowKind)
        PrintProject();
      else if (sheet && sheet->stored.plotterMode)
        PenPlotterOutput(sheet);
      else if (sheet)
        PrintSheet(sheet);
      else
        return NotAvailable(c);
      return 1;
    case kPrintLibraryCommand:
      if (!gOpenSymbolLibrary.open) return NotAvailable(c);
      PrintLibraryCatalog();
      return 1;
    default:
      return NotAvailable(c);
  }
}

// ---- Edit -------------------------------------------------------------------------------

// Every sheet and symbol window redraws whole (their colours changed).
void RedrawDrawingWindows() {
  for (int16_t kind : {kSheetWindowKind, kSymbolEditorWindowKind})
    for (WindowRef w = FindWindowOfKind(nullptr, kind, kFindHiddenWindows); w;
         w = FindWindowOfKind(w, kind, kFindHiddenWindows))
      InvalWindowPane(w, kAllPanes);
}

// Edit > Preferences: the dialog works on a copy of the record and of the
// library folder; OK gives them back and the drawing takes the new colours.
uint8_t EditPreferences() {
  if (!gSchematicPrefs) return 1;
  SchematicPrefsRecord& prefs = *gSchematicPrefs;
  PreferenceChoices choices;
  choices.naming = prefs.namingOptions;
  choices.labelling = prefs.labelOptions;
  choices.drawing = prefs.drawingOptions;
  choices.beep = prefs.beepOptions;
  choices.textScaleLimit = prefs.textHideScale;
  choices.tabSize = prefs.tabSize;
  std::memcpy(choices.colors, prefs.colors, sizeof choices.colors);
  choices.colorMode = (prefs.drawingOptions & kColorDrawing) != 0;
  int16_t filter = 1;
  GetDialogFolder(kLibraryFolder, &choices.libraryFolder, &filter);
  const std::string folder = choices.libraryFolder;
  const bool colorsChanged = RunPreferencesDialog(choices);
  if (!choices.confirmed) return 1;
  const bool textScaleChanged = prefs.textHideScale != choices.textScaleLimit;
  prefs.namingOptions = choices.naming;
  prefs.labelOptions = choices.labelling;
  prefs.drawingOptions = uint16_t((choices.drawing & ~kColorDrawing) | (choices.colorMode ? kColorDrawing : 0));
  prefs.beepOptions = choices.beep;
  prefs.textHideScale = choices.textScaleLimit;
  prefs.tabSize = choices.tabSize;
  std::memcpy(prefs.colors, choices.colors, sizeof prefs.colors);
  // The Libs menu keeps its list until the next start.
  if (choices.libraryFolder != folder) SetDialogFolder(kLibraryFolder, choices.libraryFolder, filter);
  MarkPreferencesDirty(kPrefsRecordBit);
  ApplyDrawingPreferences();
  if (colorsChanged || textScaleChanged) RedrawDrawingWindows();
  return 1;
}

// The preferences' document settings and default text style take a block and a style.
void StoreDefaultSettings(const uint8_t* block, const TextStyle* style) {
  std::memcpy(&gSchematicPrefs->documentSettings, block, sizeof(DocumentSettings));
  if (style && gPrefsTextStyle) CopyTextStyleParts(style, gPrefsTextStyle, 1 | 2);
  MarkPreferencesDirty(kPrefsRecordBit | kPrefsTextStyleBit);
}

// Edit > Settings: a sheet's own settings with its style of new texts (a
// change is a change of the sheet, to be saved with it); the project's
// settings from the project window (no style) or from a project sheet (the
// sheet's style), kept in the project file; or without a document in front
// the preferences' settings with their default style.
uint8_t EditSettings(SchematicCommandContext* c) {
  if (!gSchematicPrefs) return 1;
  SheetRecord* sheet = FrontSheet(c);
  if (c->kind == kProjectWindowKind || (sheet && sheet->projectSheetNumber != 0)) {
    if (!gProject.open) return 1;
    TextStyle* style = sheet ? sheet->currentTextStyle : nullptr;
    const uint32_t font = style ? style->fontToken : 0;
    const int16_t size = style ? style->size : 0;
    const DocumentSettingsResult result = RunDocumentSettingsDialog(gProject.documentPrefs, style, false);
    if (result == kSettingsUnchanged) return 1;
    SetProjectChangeFlags(kProjectDocumentPrefsChanged);
    // The sheet's style of new texts is the sheet's own, saved with it.
    if (style && (style->fontToken != font || style->size != size)) MarkSheetModified(sheet);
    if (result == kSettingsSavedAsDefault) StoreDefaultSettings(gProject.documentPrefs, style);
    return 1;
  }
  if (sheet) {
    const DocumentSettingsResult result =
        RunDocumentSettingsDialog(sheet->stored.netNamePrefix, sheet->currentTextStyle, false);
    if (result == kSettingsUnchanged) return 1;
    MarkSheetModified(sheet);
    if (result == kSettingsSavedAsDefault) StoreDefaultSettings(sheet->stored.netNamePrefix, sheet->currentTextStyle);
    return 1;
  }
  uint8_t* block = reinterpret_cast<uint8_t*>(&gSchematicPrefs->documentSettings);
  if (RunDocumentSettingsDialog(block, gPrefsTextStyle, true) != kSettingsUnchanged)
    MarkPreferencesDirty(kPrefsRecordBit | kPrefsTextStyleBit);
  return 1;
}

// Edit's text commands in the text window: Cut, Paste and Clear change the
// text and its length.
uint8_t TextWindowEditCommand(uint16_t id) {
  TextWindowRecord* r = gTextWindow;
  if (!r || !r->te) return 1;
  if (id == kSelectAllCommand) {
    TESetSelect(0, TEGetTextLength(r->te), r->te);
    return 1;
  }
  if (!TypingBoxEditCommand(r->te, id) || id == kCopyCommand) return 1;
  r->modified = true;
  UpdateTextDocSize();
  ScrollToTextSelection();
  return 1;
}

uint8_t EditCommands(SchematicCommandContext* c) {
  switch (c->id) {
    case kUndoCommand:
      // The symbol editor's undo joins here with its window kind.
      if (SheetRecord* sheet = FrontSheet(c)) UndoSheetChange(sheet);
      return 1;
    case kCutCommand:
    case kCopyCommand:
    case kPasteCommand:
    case kClearCommand:
    case kSelectAllCommand: {
      // A dialog in front: its field's edit is the kit's.
      if (c->kind == kModelessDialogKind) return 0;
      if (c->kind == kTextWindowKind) return TextWindowEditCommand(c->id);
      // The symbol editor's clipboard joins here with its window kind.
      SheetRecord* sheet = FrontSheet(c);
      if (!sheet) return NotAvailable(c);
      // The text tool's commands act on the text typed in place.
      if (sheet->currentTool == kTextTool && SheetTextBoxCommand(sheet, c->id)) return 1;
      const bool shift = c->record && c->record->shiftDown;
      if (c->id == kCutCommand || c->id == kCopyCommand)
        RunSheetCopyCommand(sheet, c->id == kCutCommand, shift);
      else if (c->id == kPasteCommand)
        RunSheetPasteCommand(sheet);
      else if (c->id == kClearCommand)
        DeleteSheetSelection(sheet, shift);
      else
        SelectAllInSheet(sheet, c->kind, c->record && !c->record->byKey && (GetModifierKeys() & kEventControl));
      return 1;
    }
    case kRerouteCommand:
      // The selected wire, or the wires at the selected components' pins.
      if (SheetRecord* sheet = FrontSheet(c); sheet && (sheet->currentWire || sheet->selectedComponentCount > 0))
        if (const MoveBlock block = RerouteSheetWires(sheet); block != MoveBlock::kNone) {
          MessageBeep(0);
          ShowInfoMessage(RerouteBlockMessage(block));
        }
      return 1;
    case kRedrawWindowCommand:
      if (c->kind == kSheetWindowKind || c->kind == kSymbolEditorWindowKind) InvalFrontWindowPanes(true, true);
      return 1;
    case kPreferencesCommand:
      return EditPreferences();
    case kSettingsCommand:
      return EditSettings(c);
    default:
      return NotAvailable(c);
  }
}

// ---- Layout -----------------------------------------------------------------------------

int16_t LayoutScale(uint16_t id) {
  switch (id) {
    case 601:
      return 100;
    case 602:
      return -1;
    case 603:
      return 200;
    case 604:
      return 75;
    case 605:
      return 50;
    default:
      return 25;
  }
}

// Layout > Show Page Breaks: on, they are drawn from the sheet's print
// record (a default one made and kept when it has none); without a record
// they stay off.
void TogglePageBreaks(SheetRecord* sheet) {
  if (sheet->stored.showPageBreaks) {
    sheet->stored.showPageBreaks = 0;
    InvalFrontWindowPanes(true, false);
    return;
  }
  int16_t scale = 0;
  if (!GetSheetPrintRecord(sheet, &scale)) {
    Handle record = NewPrintRecord();
    if (!record) {
      ReportSchematicError(kErrNoMemory);
      return;
    }
    SetSheetPrintRecord(sheet, record, scale);
  }
  sheet->stored.showPageBreaks = 1;
  InvalFrontWindowPanes(true, false);
}

uint8_t LayoutCommands(SchematicCommandContext* c) {
  SheetRecord* sheet = FrontSheet(c);
  SymbolEditorRecord* symbol = c->kind == kSymbolEditorWindowKind ? SymbolEditorOfWindow(c->window) : nullptr;
  if (!sheet && !symbol) return NotAvailable(c);
  // The custom scale is the sheet's (saved with it) or the symbol editor's.
  int16_t& customScale = sheet ? sheet->stored.customScale : symbol->customScale;
  const int16_t viewScale = sheet ? sheet->viewScale : symbol->scale;
  switch (c->id) {
    case 601:
    case 602:
    case 603:
    case 604:
    case 605:
    case 606:
      SetViewScale(LayoutScale(c->id), c->kind);
      return 1;
    case kCustomScaleCommand:
      if (customScale > 0) SetViewScale(customScale, c->kind);
      return 1;
    case kSetCustomScaleCommand: {
      if (!gSchematicEditorHooks.askSchematicNumber) return NotAvailable(c);
      int32_t value = customScale > 0 ? customScale : viewScale;
      if (gSchematicEditorHooks.askSchematicNumber("Scale view to", "%", kCustomScaleLimit, &value) && value > 0) {
        SetViewScale(int16_t(value), c->kind);
        customScale = int16_t(value);
      }
      return 1;
    }
    case kRulersCommand:
      if (symbol)
        SetSymbolRulers(symbol, !symbol->showRulers);
      else
        SetWindowRulers(c->window, sheet->stored.showRulers == 0);
      return 1;
    case kPageBreaksCommand:
      if (sheet) TogglePageBreaks(sheet);
      return 1;
    case kMediaSizeCommand:
      if (sheet && RunMediaSizeDialog(&sheet->stored.mediaSize, &sheet->stored.landscape)) {
        // The paper is the sheet's, saved with it.
        MarkSheetModified(sheet, false, false);
        InvalFrontWindowPanes(true, false);
      }
      return 1;
    default:
      return NotAvailable(c);
  }
}

// ---- Grid -------------------------------------------------------------------------------

uint8_t GridCommands(SchematicCommandContext* c) {
  SheetRecord* sheet = FrontSheet(c);
  SymbolEditorRecord* symbol = c->kind == kSymbolEditorWindowKind ? SymbolEditorOfWindow(c->window) : nullptr;
  if (!sheet && !symbol) return NotAvailable(c);
  // The custom grid is the sheet's (saved with it) or the symbol editor's.
  int16_t& customGrid = sheet ? sheet->stored.customGrid : symbol->customGrid;
  if (c->id >= 703 && c->id <= 709) {
    SetGridSize(kGridItems[c->id - 703].points, c->kind);
    return 1;
  }
  switch (c->id) {
    case kShowGridCommand:
      if (sheet)
        sheet->stored.showGrid = sheet->stored.showGrid ? 0 : 1;
      else
        symbol->showGrid = !symbol->showGrid;
      InvalFrontWindowPanes(true, false);
      return 1;
    case kGridLockCommand:
      if (sheet) {
        // A wire being drawn keeps the lock it started with; the strip's
        // entry shows the new state at once.
        EndPendingWireEdit(sheet);
        sheet->stored.gridLock = sheet->stored.gridLock ? 0 : 1;
        InvalFrontWindowPanes(false, true);
      } else {
        ToggleSymbolGridLock(symbol);
      }
      return 1;
    case kCustomGridCommand:
      // A custom grid below 2 points is none.
      if (customGrid >= 2) SetGridSize(customGrid, c->kind);
      return 1;
    case kSetCustomGridCommand: {
      if (!gSchematicEditorHooks.askSchematicNumber) return NotAvailable(c);
      int32_t value = customGrid;
      if (gSchematicEditorHooks.askSchematicNumber("Grid size:", "pixels", 1000, &value) && value > 1) {
        SetGridSize(int16_t(value), c->kind);
        customGrid = int16_t(value);
      }
      return 1;
    }
    default:
      return NotAvailable(c);
  }
}

// ---- Window and Help --------------------------------------------------------------------

uint8_t WindowCommands(SchematicCommandContext* c) {
  size_t entry = size_t(c->id - 901);
  if (c->id > 900 && entry < gWindowMenuEntries.size()) {
    WindowRef window = gWindowMenuEntries[entry].window;
    if (IsValidWindow(window)) SelectWindow(window);
  }
  return 1;
}

uint8_t HelpCommands(SchematicCommandContext* c) {
  if (c->id == kQuickRefCommand) {
    OpenHelpFile("QuickRef.htm", "Ostrel");
    return 1;
  }
  if (c->id == kAboutCommand) {
    ShowSchematicAbout();
    return 1;
  }
  return NotAvailable(c);
}

// ---- Text -------------------------------------------------------------------------------

uint8_t TextCommands(SchematicCommandContext* c) {
  const uint16_t id = c->id;
  if (id == kFontCommand) {
    ApplyTextAttribute(c->kind, c->record->item, 1, false);
    return 1;
  }
  if (id >= 511 && id <= 521) {
    ApplyTextAttribute(c->kind, kSizeItems[id - 511].points, 2, false);
    return 1;
  }
  if (id == kCustomSizeCommand) {
    // The custom size of the sheet, the symbol editor or the text window.
    SheetRecord* sheet = FrontSheet(c);
    SymbolEditorRecord* symbol = c->kind == kSymbolEditorWindowKind ? SymbolEditorOfWindow(c->window) : nullptr;
    const int16_t size = sheet                                       ? sheet->stored.customTextSize
                         : symbol                                    ? symbol->customTextSize
                         : c->kind == kTextWindowKind && gTextWindow ? gTextWindow->customSize
                                                                     : int16_t(0);
    if (size > 0) ApplyTextAttribute(c->kind, size, 2, false);
    return 1;
  }
  if (id == kSetCustomSizeCommand && gSchematicEditorHooks.askSchematicNumber) {
    int32_t value = 0;
    if (gSchematicEditorHooks.askSchematicNumber("Custom size:", "", 200, &value) && value > 0)
      ApplyTextAttribute(c->kind, value, 2, true);
    return 1;
  }
  if (id >= kPlainCommand && id <= kItalicCommand) {
    ApplyTextAttribute(c->kind, id - kPlainCommand, 4, false);
    return 1;
  }
  if (id == kTextEditorCommand) {
    // One text window: Editor... brings it to the front when there is one.
    if (gTextWindow && gTextWindow->window)
      SelectWindow(gTextWindow->window);
    else if (!NewTextWindow("", nullptr, true, true))
      ReportSchematicError(kErrNoMemory);
    return 1;
  }
  if (id == kHideShowTextCommand) {
    PinTextContext symbol;
    if (SheetRecord* sheet = FrontSheet(c))
      HideShowSheetTexts(sheet);
    else if (SymbolWindowTexts(c->window, &symbol))
      HideShowTexts(symbol);
    return 1;
  }
  return NotAvailable(c);
}

// ---- Libs -------------------------------------------------------------------------------

// The library dialogs start in the library files' folder and remember the
// folder chosen there.
bool ChooseLibrary(bool create, FSSpec* file) {
  std::string folder;
  int16_t filter = 1;
  GetDialogFolder(kLibraryFilesFolder, &folder, &filter);
  DialogLocation slot{};
  if (!folder.empty() && folder.size() < sizeof file->folder) {
    FSSpec start{};
    std::memcpy(start.folder, folder.data(), folder.size());
    RememberLocation(&slot, &start, filter);
  }
  const bool chosen = create ? ChooseNewLibraryFile(&slot, file) : ChooseLibraryFile(&slot, file);
  if (chosen) SetDialogFolder(kLibraryFilesFolder, file->folder, std::max<int16_t>(slot.filterIndex, 1));
  ClearDialogLocations(&slot, 1);
  return chosen;
}

// New and Open, a library of the current folder's list, or another folder
// of the Folders submenu to list. The library's symbol menu follows the
// library opened; a library that does not open has said why and the open one
// stays.
uint8_t LibsCommands(SchematicCommandContext* c) {
  FSSpec file{};
  if (c->id > kLibraryFoldersMenuId) {
    SelectFolderLibrary(&gSymbolLibraryFolders, int16_t(c->id - kLibraryFoldersMenuId));
    return 1;
  }
  switch (c->id) {
    case kNewLibraryCommand:
      if (ChooseLibrary(true, &file) && NewSymbolLibrary(&file) == noErr) OpenSymbolLibraryFile(&file);
      return 1;
    case kOpenLibraryCommand:
      if (ChooseLibrary(false, &file)) OpenSymbolLibraryFile(&file);
      return 1;
    default:
      if (FolderLibraryPath(&gSymbolLibraryFolders, int16_t(c->id - kLibsMenuId), &file)) OpenSymbolLibraryFile(&file);
      return 1;
  }
}

// The menus whose code is still to come: each of their commands says so.
uint8_t LaterCommands(SchematicCommandContext* c) { return NotAvailable(c); }

// A symbol of the open library's menu becomes the one the symbol tool places.
uint8_t LibrarySymbolCommands(SchematicCommandContext* c) {
  SelectLibrarySymbol(int16_t(c->id - kLibrarySymbolMenuId));
  return 1;
}

std::string WithoutMnemonics(const std::string& text) {
  std::string plain;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size()) ++i;
    plain += text[i];
  }
  return plain;
}

}  // namespace

uint16_t SchematicCommandGroup(uint16_t command) {
  if (command == kFontCommand) return 500;
  if (command == kAboutCommand) return 1200;
  if (command > 1500 && command < 1800) return 1500;
  if (command == kQuickRefCommand) return 1200;
  return uint16_t(command / 100 * 100);
}

SchematicMenuGroupChain& SchematicMenuGroupHandlers(uint16_t group) { return GroupHandlers().Group(group); }

std::map<uint16_t, std::vector<std::string>> SchematicMenuGroupChainNames() { return GroupHandlers().Names(); }

void InstallSchematicCommands() {
  GroupHandlers().Clear();
  const struct {
    uint16_t group;
    const char* name;
    SchematicGroupHandler handler;
  } kBuiltIn[] = {
      {200, "file menu", FileCommands},          {300, "edit menu", EditCommands},
      {400, "not available yet", LaterCommands}, {500, "text menu", TextCommands},
      {600, "layout menu", LayoutCommands},      {700, "grid menu", GridCommands},
      {800, "not available yet", LaterCommands}, {900, "window menu", WindowCommands},
      {1200, "help menu", HelpCommands},         {1300, "libs menu", LibsCommands},
      {1400, "libs menu", LibsCommands},         {1500, "library symbols", LibrarySymbolCommands},
  };
  for (const auto& b : kBuiltIn) SchematicMenuGroupHandlers(b.group).PutBehind(b.name, b.handler);
  SetCommandHandler(DoSchematicMenuCommand);
}

bool OpenSymbolLibraryFile(const FSSpec* file) {
  if (const OSErr err = OpenSymbolLibrary(file); err != noErr) {
    // A file that is no library was told; a missing or unreadable one is told here.
    ReportSchematicFileError(err, *file, "opened");
    return false;
  }
  NoteSymbolLibraryOpened(&gSymbolLibraryFolders);
  SelectLibrarySymbol(0);
  return true;
}

void CloseSymbolLibraries() {
  CloseSymbolLibrary();
  BuildLibrarySymbolMenu();
}

WindowRef FrontSchematicWindow() { return FindWindowOfKind(nullptr, kDocumentsAndDialogsKind, 0); }

int16_t FrontSchematicKind() {
  WindowRef front = FrontSchematicWindow();
  return front ? GetWindowKind(front) : 0;
}

uint8_t DoSchematicMenuCommand(WindowRef, MenuCommandRecord* record) {
  WindowRef front = FrontSchematicWindow();
  SchematicCommandContext context{front ? GetWindowKind(front) : int16_t(0), record->command, record, front};
  if (context.kind == kSheetWindowKind) {
    if (SheetRecord* sheet = SheetOfWindow(front)) ShowSheetDocument(sheet);
    SetPortWindowPort(front);
  }
  return GroupHandlers().Run(SchematicCommandGroup(record->command), &context);
}

std::string MenuItemTextOf(uint16_t command) {
  for (MenuRef menu : GetMenuBarMenus()) {
    MenuRef found = nullptr;
    if (int16_t item = FindMenuItemByCommand(menu, command, &found); item > 0 && found)
      return WithoutMnemonics(GetMenuItemText(found, item));
  }
  for (int16_t id : {1300}) {
    MenuRef menu = GetMenuHandle(id);
    MenuRef found = nullptr;
    if (int16_t item = menu ? FindMenuItemByCommand(menu, command, &found) : 0; item > 0 && found)
      return WithoutMnemonics(GetMenuItemText(found, item));
  }
  return std::string();
}

std::string NotAvailableMessage(uint16_t command) {
  std::string item = MenuItemTextOf(command);
  if (item.empty()) item = "Command " + std::to_string(command);
  return "\"" + item + "\" is not available in this version of the schematic editor.";
}

void ShowNotAvailable(uint16_t command) { ShowInfoMessage(NotAvailableMessage(command)); }

void InvalFrontWindowPanes(bool whole, bool panes) {
  WindowRef front = FrontSchematicWindow();
  if (!front || GetWindowKind(front) == kModelessDialogKind) return;
  if (whole) {
    Rect all{-32767, -32767, 32767, 32767};
    InvalWindowRect(front, &all);
  }
  if (panes) {
    // The rulers and their corner are panes of the window itself, the strips its children.
    for (int16_t pane : {kHorizontalBarPane, kVerticalBarPane, kCornerPane}) InvalWindowPane(front, pane);
    for (WindowRef child : GetChildWindows(front)) {
      Rect all{-32767, -32767, 32767, 32767};
      InvalWindowRect(child, &all);
    }
  }
}

void ApplyTextAttribute(int16_t kind, int32_t value, int16_t attribute, bool remember) {
  TextStyle* style = NewTextStyle(gApplicationZone, DefaultTextStyle());
  if (!style) return;
  int32_t mask = attribute;
  if (attribute == 1) {
    const std::vector<std::string> fonts = GetInstalledFontNames();
    // A font number the kit does not know gives an empty name.
    std::string name = value >= 1 && size_t(value) <= fonts.size() ? fonts[size_t(value - 1)] : "";
    Str255 pascal{};
    pascal[0] = uint8_t(std::min<size_t>(name.size(), 255));
    std::memcpy(pascal + 1, name.data(), pascal[0]);
    SetTextStyleFontName(style, pascal);
  } else if (attribute == 2) {
    SetTextStyleSize(style, int16_t(value));
  } else {
    // Plain clears the faces; bold and italic turn their face on or off.
    SetTextStyleFace(style, int16_t(value));
    mask = value == 0 ? 4 : 8;
  }
  WindowRef front = FrontSchematicWindow();
  if (kind == kTextWindowKind) {
    RestyleTextWindow(style, mask, remember);
  } else if (SymbolEditorRecord* symbol = kind == kSymbolEditorWindowKind ? SymbolEditorOfWindow(front) : nullptr) {
    ApplySymbolTextAttribute(symbol, style, mask, remember);
  } else if (SheetRecord* sheet = kind == kSheetWindowKind ? SheetOfWindow(front) : nullptr) {
    // The text being typed in place takes the attribute, else the selected
    // texts, else the style of new texts.
    PinTextContext texts = SheetPinTextContext(sheet, nullptr);
    if (!RestyleSheetTextBox(sheet, style, mask) && !RestyleSelectedTexts(texts, style, mask) &&
        sheet->currentTextStyle) {
      CopyTextStyleParts(style, sheet->currentTextStyle, mask);
      if (remember && attribute == 2) sheet->stored.customTextSize = int16_t(value);
    }
  }
  DisposeTextStyle(style);
}

void SetViewScale(int16_t scale, int16_t kind) {
  WindowRef front = FrontSchematicWindow();
  SheetRecord* sheet = kind == kSheetWindowKind ? SheetOfWindow(front) : nullptr;
  SymbolEditorRecord* symbol = kind == kSymbolEditorWindowKind ? SymbolEditorOfWindow(front) : nullptr;
  if (!sheet && !symbol) return;
  if (scale < 0) {
    // The whole drawing area in the window, at the scale that fits both ways.
    Rect content{};
    GetWindowPaneRect(front, kMainPane, &content);
    double across = double(content.right - content.left) / (kDrawingArea.right - kDrawingArea.left);
    double down = double(content.bottom - content.top) / (kDrawingArea.bottom - kDrawingArea.top);
    scale = int16_t(std::clamp(std::floor(std::min(across, down) * 100.0), 1.0, 1000.0));
  }
  scale = std::clamp<int16_t>(scale, 1, kCustomScaleLimit);
  if (symbol) {
    SetSymbolViewScale(symbol, scale);
    return;
  }
  // What was to undo gives way to the view left, which Undo goes back to.
  int16_t oldScale = 100, oldScaleV = 100;
  GetWindowScale(front, &oldScale, &oldScaleV);
  Rect visible{};
  GetWindowVisibleRect(front, &visible);
  RecordSheetZoom(sheet, oldScale, Point{visible.top, visible.left});
  SetWindowScale(front, scale, scale);
  sheet->viewScale = scale;
}

void SetGridSize(int16_t points, int16_t kind) {
  gDefaultGrid = points;
  WindowRef front = FrontSchematicWindow();
  if (SheetRecord* sheet = kind == kSheetWindowKind ? SheetOfWindow(front) : nullptr) {
    sheet->stored.gridStep = points;
    InvalFrontWindowPanes(sheet->stored.showGrid != 0, sheet->stored.showRulers != 0);
  } else if (SymbolEditorRecord* symbol = kind == kSymbolEditorWindowKind ? SymbolEditorOfWindow(front) : nullptr) {
    symbol->gridSize = points;
    InvalFrontWindowPanes(symbol->showGrid, symbol->showRulers);
  }
}

void OpenHelpFile(const char* page, const char* subfolder) {
  FSSpec program{};
  if (GetDefaultFileSpec(&program) != noErr) return;
  const std::string help = std::string(program.folder) + "/Help";
  OpenQuickReferencePage({help, help + "/" + subfolder}, page);
}
