#include "photoplot/app/PhotoplotCommands.h"

#include "board/database/hooks/DatabaseHooks.h"
#include "board/editing/commands/DialogCommands.h"
#include "board/editing/commands/ScrapCommands.h"
#include "board/editing/commands/SelectionCommands.h"
#include "board/editing/window/DesignWindow.h"
#include "board/outputs/printing/PrintCommands.h"
#include "board/outputs/reports/ReportExport.h"
#include "board/outputs/tooling/DrillTable.h"
#include "board/routing/checks/ConsistencyChecks.h"
#include "board/routing/checks/FindByName.h"
#include "board/routing/commands/RoutingCommands.h"
#include "board/shell/app/AppStartup.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/FabToolDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/FileMenu.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/Preferences.h"
#include "board/shell/support/SessionLog.h"
#include "kit/BitStrings.h"
#include "photoplot/apertures/ApertureDialog.h"
#include "photoplot/apertures/ApertureTable.h"
#include "photoplot/gerber/GerberOptions.h"
#include "photoplot/gerber/GerberStream.h"
#include "photoplot/hooks/PhotoplotHooks.h"
#include "photoplot/job/ApertureCompiler.h"
#include "photoplot/job/PhotoplotJob.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/ui/Application.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Printing.h"
#include "platform/ui/Windows.h"
#include "suite/dialogs/CommonDialogs.h"

bool gMirrorHorizontal = false;
bool gSerialPortPrinter = false;
int32_t gSerialBaudRate = 9600;

namespace {

constexpr uint16_t kExportDrillCommand = 2237;     // Utilities > Export Drill && Other...
constexpr uint16_t kCopyMenuId = 2350;             // Edit > Copy, the submenu
constexpr uint16_t kCopyToInternalCommand = 2351;  // Edit > Copy > To Internal
constexpr uint16_t kCopyToExternalCommand = 2352;  // Edit > Copy > To External
constexpr uint16_t kPastePhotoCommand = 2321;      // Edit > Paste

// The photoplotter's handlers sit in front of the board code's of their
// groups and pass on (answer 0) only the commands the board code answers for
// it: a command passed on that no board handler takes is not handled, so
// that it is never taken in silence.

constexpr uint16_t kGetDrillTableCommand = 2551;  // Layout > Design Info > Get Drill Table

uint8_t FileHandler(MenuCommandContext* c) {
  switch (c->id) {
    case 2202:
    case 2203:
    case 2204:
    case 2218:
    case 2237:
      return 0;  // the shell's File menu handler
    default:
      return 1;  // New, Save, Save As, Printer Setup and the rest: no effect
  }
}

uint8_t EditHandler(MenuCommandContext* c) {
  switch (c->id) {
    case kEditCutCommand:
      // Cut copies the selection and leaves it in the design: the
      // photoplotter can neither paste nor undo what a cut would take.
      return DoScrapCommand(c->kind, c->id, (c->record && c->record->shiftDown) || IsKeyDown(kVKShift),
                            IsKeyDown(kVKControl), true);
    case kUndoCommand:
      // The design window moves what is selected (the arrow keys, a drag)
      // and records how to take the move back: Undo takes it back, as it
      // does in the board editor, so that "Undo Move" does what it says
      // before the design is saved or plotted.
    case 2305:
    case 2307:
    case 2318:
    case 2361:
    case 2362:
      return 0;
    default:
      return 1;  // Paste, Copy and the editing commands: no effect
  }
}

uint8_t LayoutHandler(MenuCommandContext* c) {
  if (c->id != kGetDrillTableCommand) return 0;
  if (c->kind == kDesignWindowKind && gCurrentDesign && MakeDrillTable()) ShowNoteAlert(kPhotoplotDrillTableMessage);
  return 1;
}

uint8_t UtilitiesHandler(MenuCommandContext* c) {
  switch (c->id) {
    case 3701:
    case 3702:
    case 3704:
      return 0;
    default:
      return 1;
  }
}

uint8_t GerberHandler(MenuCommandContext* c) { return DoGerberMenuCommand(c->kind, c->id); }

// The groups the photoplotter has no menu for reach nobody.
bool IsUnhandledGroup(uint16_t id) {
  if (id == 8000) return true;
  switch (id / 100 * 100) {
    case 2400:
    case 2800:
    case 2900:
    case 3000:
    case 3100:
    case 3200:
    case 3300:
    case 3400:
    case 3600:
    case 3800:
    case 5000:
    case 5100:
    case 5300:
    case 5400:
    case 5500:
    case 5600:
    case 5800:
    case 6400:
      return true;
    default:
      return false;
  }
}

bool DesignInFront(int16_t kind) { return kind == kDesignWindowKind && gCurrentDesign; }

int16_t FrontKind() {
  WindowRef front = FindWindowOfKind(nullptr, kDocumentWindowClass, 0);
  return front ? GetWindowKind(front) : 0;
}

// Command 5210 prints nothing: it builds a print record for the default
// printer and checks the program's own against the current printer (a
// missing printer ends it silently).
void CheckApertureTablePrinter() {
  Handle record = NewPrintRecord();
  if (!record) return;
  if (gDefaultPrintRecord && IsValidHandle(gDefaultPrintRecord)) PrValidate(gDefaultPrintRecord);
  DisposePrintRecord(record);
}

}  // namespace

// ---- Start-up -----------------------------------------------------------------------------

void InitPhotoplotGlobals() {
  gSingleApertureMode = false;
  gFillPadCenters = false;
  gMirrorHorizontal = false;
  gGerberToFile = true;
  gSerialPortPrinter = false;
  gSerialBaudRate = 9600;
  gGerberTerse = true;
  gCombineFlashDraw = false;
  gSortLayerFrom = 1;
  gSortLayerTo = 32;
  gPlotOrigin = Point{0, 0};
  InitApertureTable(&gApertureTable);
  ResetGerberModalXY();
  InstallPhotoplotMenuBar(0);
}

void InstallPhotoplotMenuHandlers() {
  MenuGroupHandlers(2200).PutInFront("photoplotter file", FileHandler);
  MenuGroupHandlers(2300).PutInFront("photoplotter edit", EditHandler);
  MenuGroupHandlers(2500).PutInFront("photoplotter layout", LayoutHandler);
  MenuGroupHandlers(3700).PutInFront("photoplotter utilities", UtilitiesHandler);
  MenuGroupHandlers(5200).PutInFront("gerber", GerberHandler);
}

// ---- Commands ------------------------------------------------------------------------------

bool SendPhotoplotCommand(WindowRef window, uint16_t command) {
  MenuCommandRecord record{};
  record.kind = 15;
  record.command = command;
  return DispatchPhotoplotCommand(window, &record) != 0;
}

uint8_t DispatchPhotoplotCommand(WindowRef window, MenuCommandRecord* record) {
  if (!record || IsUnhandledGroup(record->command)) return 0;
  if (record->command == 2204) {
    // Close All: handled here (the board editor's closes its library channels too).
    CloseAllWindows();
    return 1;
  }
  return DoMenuCommand(window, record);
}

uint8_t DoGerberMenuCommand(int16_t kind, uint16_t id) {
  switch (id) {
    case 5201:
      DoGeneratePhotoplotCommand(kind);
      break;
    case 5203:
      gGerberTerse = !gGerberTerse;
      break;
    case 5204:
      RunGerberOptionsDialog();
      break;
    case 5205:
      RunApertureTableDialog(ValidateApertureTable);
      break;
    case 5207:
      gGerberToFile = !gGerberToFile;
      break;
    case 5209: {
      bool allLayers = true;
      if (RunApertureSortDialog(&allLayers)) CompileApertureList(allLayers);
      break;
    }
    case 5210:
      CheckApertureTablePrinter();
      break;
    default:
      break;
  }
  return 1;
}

// ---- Menus ---------------------------------------------------------------------------------

void UpdatePhotoplotFileMenu(int16_t kind, MenuAdjustRecord* r) {
  auto text = [r](const char* t) { StringToPStr(t, r->itemText); };
  switch (r->command) {
    case 2201:
    case 2206:
    case 2262:
      r->enabled = 0;
      break;
    case 2202:
      text("Open Lamina File...");
      r->enabled = 1;
      break;
    case 2203:
      if (kind == kDesignWindowKind) {
        text("Close PCB File");
      } else if (kind == kFootprintWindowKind) {
        text("Close Footprint");
      } else if (kind == kFreeMemoryWindowKind) {
        text("Close FreeMem");
      } else {
        text("Close");
      }
      // With no window open there is nothing to close.
      r->enabled = FrontWindow() != nullptr;
      break;
    case 2205:
      if (kind == kFootprintWindowKind) text("Save Library Footprint");
      if (kind == kDesignWindowKind) {
        text("Save PCB Design");
        r->enabled = gCurrentDesign && BitTst(gCurrentDesign->designFlags, kDesignChangedBit);
      }
      break;
    case 2271:
      r->enabled = kind == kDesignWindowKind;
      break;
    default:
      r->enabled = 1;
      break;
  }
}

void UpdateGerberMenu(int16_t kind, MenuAdjustRecord* r) {
  const bool design = DesignInFront(kind);
  switch (r->command) {
    case 5201:
      StringToPStr(gSingleApertureMode ? "Convert with Single Aperture" : "Convert with Multiple Apertures",
                   r->itemText);
      r->enabled = design;
      break;
    case 5203:
      StringToPStr(gGerberTerse ? "Terse Code Format" : "Verbose Code Format", r->itemText);
      r->enabled = design;
      break;
    case 5207:
      r->checked = gGerberToFile ? 1 : 0;
      r->enabled = design;
      break;
    case 5204:
    case 5205:
    case 5209:
    case 5210:
      r->enabled = design;
      break;
    default:
      r->enabled = 1;
      break;
  }
}

bool UpdatePhotoplotMenuBar(MenuAdjustRecord* r) {
  const uint16_t group = CommandGroup(r->command);
  // The photoplotter plots designs and does not edit them: there is nothing
  // to paste into a design, and a copy would only fill a scrap nothing
  // reads. Copy and Paste are off rather than doing nothing when chosen.
  if (r->command == kCopyMenuId || r->command == kCopyToInternalCommand || r->command == kCopyToExternalCommand ||
      r->command == kPastePhotoCommand) {
    r->enabled = 0;
    r->checked = 0;
    return true;
  }
  // With no design window the board code's items of the Edit, Layout, Art,
  // Scale and Utilities menus have nothing to work on: they are off, as the
  // Gerber menu's are, instead of doing nothing when chosen.
  if (!r->hasSubmenu && FrontKind() == 0 &&
      (group == 2300 || group == 2500 || group == 2600 || group == 2700 || group == 3700 ||
       r->command == kExportDrillCommand)) {
    r->enabled = 0;
    r->checked = 0;
    return true;
  }
  if (r->command < 6700 && (group == 2200 || group == 5200)) {
    const int16_t kind = FrontKind();
    if (kind == kDesignWindowKind)
      if (WindowRef w = FindWindowOfKind(nullptr, kDesignWindowKind, 0))
        if (DesignRecord* d = DesignOfWindow(w)) gCurrentDesign = d;
    if (r->command == 2200 || r->command == 5200) return true;  // the titles
    if (group == 2200)
      UpdatePhotoplotFileMenu(kind, r);
    else
      UpdateGerberMenu(kind, r);
    return true;
  }
  return AdjustMenus(r);
}

// ---- Dialog 431 ----------------------------------------------------------------------------

void UpdateGerberOptionsDialog(DialogRef d) {
  if (gSerialBaudRate != 1200 && gSerialBaudRate != 2400 && gSerialBaudRate != 9600 && gSerialBaudRate != 19200)
    gSerialBaudRate = 9600;
  SelectRadioItem(d, gSingleApertureMode ? kOptionsSingleAperture : kOptionsMultipleAperture);
  SelectRadioItem(d, gFillPadCenters ? kOptionsFillYes : kOptionsFillNo);
  SelectRadioItem(d, gMirrorHorizontal ? kOptionsMirrorYes : kOptionsMirrorNo);
  SelectRadioItem(d, gGerberToFile ? kOptionsToDisk : kOptionsToSerial);
  SetCheckBoxItem(d, kOptionsHeader, gDesignDefaults && gDesignDefaults->photoRS274XHeader ? 1 : 0);
  SelectRadioItem(d, gSerialPortPrinter ? kOptionsPrinter : kOptionsModem);
  int16_t baud = gSerialBaudRate == 1200 ? 21 : gSerialBaudRate == 2400 ? 22 : gSerialBaudRate == 9600 ? 23 : 24;
  SelectRadioItem(d, baud);
}

int16_t GerberOptionsDialogProc(DialogRef d, const DialogMessage* m) {
  switch (m->kind) {
    case kDialogInit:
      UpdateGerberOptionsDialog(d);
      return 0;
    case kDialogItemHit:
      switch (m->item) {
        case kOptionsMultipleAperture:
          gSingleApertureMode = false;
          break;
        case kOptionsSingleAperture:
          gSingleApertureMode = true;
          break;
        case kOptionsFillYes:
          gFillPadCenters = true;
          break;
        case kOptionsFillNo:
          gFillPadCenters = false;
          break;
        case kOptionsMirrorYes:
          gMirrorHorizontal = true;
          break;
        case kOptionsMirrorNo:
          gMirrorHorizontal = false;
          break;
        case kOptionsToDisk:
          gGerberToFile = true;
          break;
        case kOptionsToSerial:
          gGerberToFile = false;
          break;
        case kOptionsHeader:
          if (gDesignDefaults) gDesignDefaults->photoRS274XHeader = gDesignDefaults->photoRS274XHeader ? 0 : 1;
          break;
        case kOptionsPrinter:
          gSerialPortPrinter = true;
          break;
        case kOptionsModem:
          gSerialPortPrinter = false;
          break;
        case 21:
          gSerialBaudRate = 1200;
          break;
        case 22:
          gSerialBaudRate = 2400;
          break;
        case 23:
          gSerialBaudRate = 9600;
          break;
        case 24:
          gSerialBaudRate = 19200;
          break;
        default:
          return 0;
      }
      UpdateGerberOptionsDialog(d);
      return 1;
    default:
      return 0;
  }
}

void RunGerberOptionsDialog() {
  RunModalDialog(kGerberOptionsDialogId, kBoardDialogFlags, GerberOptionsDialogProc, nullptr);
}
