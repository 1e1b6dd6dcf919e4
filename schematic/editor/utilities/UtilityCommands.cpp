/*
 * Carries out the quick connect, compress, replace selection and resequence commands, which
 * handlers put in front of two menu command groups pass on with the sheet of the window concerned.
 * Resequencing is the long path: a dialog fills the options, a context is begun from them, and one
 * sheet or the project's sheets in turn are renumbered through that context. The shared context
 * carries the numbers given out from sheet to sheet, so it must be begun before the first sheet
 * and ended after the last use of its table. A run that stops early is reported with the sheets
 * already saved.
 */
#include "schematic/editor/utilities/UtilityCommands.h"

#include <algorithm>

#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/library/LibraryCompression.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "schematic/editor/menus/SchematicCommands.h"
#include "schematic/editor/project/ProjectSheets.h"
#include "schematic/editor/utilities/QuickConnect.h"
#include "schematic/editor/utilities/ReplaceSymbol.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {

constexpr uint16_t kReplaceSelectionCommand = 312;
constexpr uint16_t kQuickConnectCommand = 811;
constexpr uint16_t kCompressSheetCommand = 812;
constexpr uint16_t kCompressLibraryCommand = 813;
constexpr int32_t kCompressSheetPause = 10;  // ticks
constexpr uint16_t kResequenceCommand = 814;
constexpr int32_t kResequenceOptionsDialog = 1025;
constexpr int32_t kLastUsedDesignatorsDialog = 1026;
constexpr int16_t kStatusPosition = 3;
// Bounds the number both while it is typed and when the dialog is confirmed.
constexpr int32_t kMaxFirstNetNumber = 9999999;

// Dialog 1025's items.
enum : int16_t {
  // These numbers must match the items of the dialog resource; item 1, which confirms the dialog,
  // is used as a bare number below.
  kRenumberDesignatorsItem = 3,
  kAllDesignatorsItem = 4,
  kSpecificDesignatorsItem = 5,
  kSpecificListItem = 6,
  kRenumberNetsItem = 8,
  kFirstNetNumberItem = 9,
};

// Returns 1 for a command carried out here and 0 for one left alone, which includes a sheet
// command given in another kind of window. Resequence has no window test because it looks for its
// own project or sheet.
uint8_t UtilityCommands(SchematicCommandContext* c) {
  switch (c->id) {
    case kQuickConnectCommand:
      if (c->kind != kSheetWindowKind) return 0;
      QuickConnect(SheetOfWindow(c->window));
      return 1;
    case kCompressSheetCommand:
      if (c->kind != kSheetWindowKind) return 0;
      CompressSheetCommand(SheetOfWindow(c->window));
      return 1;
    case kCompressLibraryCommand:
      CompressLibraryCommand();
      return 1;
    case kResequenceCommand:
      Resequence();
      return 1;
    default:
      return 0;
  }
}

// Edit > Replace Selection.
uint8_t EditCommands(SchematicCommandContext* c) {
  if (c->id != kReplaceSelectionCommand || c->kind != kSheetWindowKind) return 0;
  ReplaceSelectionCommand(SheetOfWindow(c->window));
  return 1;
}

// Must run after each change of the check box, since it reads the box's current value to enable or
// disable the three items below it.
void FollowDesignatorSwitch(DialogRef d) {
  const bool on = GetDialogItemValue(d, kRenumberDesignatorsItem) != 0;
  for (int16_t item : {kAllDesignatorsItem, kSpecificDesignatorsItem, kSpecificListItem}) EnableDialogItem(d, item, on);
}

void FollowNetSwitch(DialogRef d) {
  EnableDialogItem(d, kFirstNetNumberItem, GetDialogItemValue(d, kRenumberNetsItem) != 0);
}

int16_t ResequenceOptionsProc(DialogRef d, const DialogMessage* m) {
  if (m->kind == kDialogInit) {
    SetCheckBoxItem(d, kRenumberDesignatorsItem, 1);
    SelectRadioItem(d, kAllDesignatorsItem);
    SetDialogItemText(d, kSpecificListItem, "");
    SetCheckBoxItem(d, kRenumberNetsItem, 0);
    SetDialogItemNumber(d, kFirstNetNumberItem, 1);
    // Brings the enabled items into line with the defaults just set: the designator choices are
    // on, and the first net number is off.
    FollowDesignatorSwitch(d);
    FollowNetSwitch(d);
    return 0;
  }
  if (m->kind != kDialogItemHit) return 0;
  switch (m->item) {
    case kRenumberDesignatorsItem: {
      // The box still holds its old value when the hit arrives, so the new state is the opposite
      // and is set here by hand.
      const bool on = GetDialogItemValue(d, kRenumberDesignatorsItem) == 0;
      SetCheckBoxItem(d, kRenumberDesignatorsItem, on ? 1 : 0);
      FollowDesignatorSwitch(d);
      if (on && !GetDialogItemValue(d, kRenumberNetsItem)) SelectDialogItemText(d, kSpecificListItem, 0, 32767);
      return 1;
    }
    case kRenumberNetsItem: {
      const bool on = GetDialogItemValue(d, kRenumberNetsItem) == 0;
      SetCheckBoxItem(d, kRenumberNetsItem, on ? 1 : 0);
      FollowNetSwitch(d);
      if (on && !GetDialogItemValue(d, kRenumberDesignatorsItem))
        SelectDialogItemText(d, kFirstNetNumberItem, 0, 32767);
      return 1;
    }
    // A hit in the list implies the specific choice, so the radio button follows without a
    // separate click.
    case kSpecificListItem:
      SelectRadioItem(d, kSpecificDesignatorsItem);
      return 0;
    case kFirstNetNumberItem:
      GetDialogItemNumberInRange(d, kFirstNetNumberItem, 1, kMaxFirstNetNumber, false);
      return 0;
    // Copies the items into the caller's options while the dialog still exists; after the modal
    // call returns they could no longer be read.
    case 1: {
      auto* options = static_cast<ResequenceOptions*>(GetDialogUserData(d));
      options->designators = GetDialogItemValue(d, kRenumberDesignatorsItem) != 0;
      options->specific = options->designators && GetDialogItemValue(d, kSpecificDesignatorsItem) != 0;
      options->specificList = GetDialogItemText(d, kSpecificListItem);
      // A list of nothing but separators, such as " , ,", names no prefix, so designator
      // renumbering is turned off altogether rather than falling back to all designators.
      if (options->specific && options->specificList.find_first_not_of(" ,\t") == std::string::npos)
        options->designators = options->specific = false;
      options->nets = GetDialogItemValue(d, kRenumberNetsItem) != 0;
      // Clamps again at the end, whatever the field holds: 0 becomes 1 and 12000000 becomes
      // 9999999.
      options->firstNetNumber = std::clamp<int32_t>(GetDialogItemNumber(d, kFirstNetNumberItem), 1, kMaxFirstNetNumber);
      return 0;
    }
    default:
      return 0;
  }
}

int16_t LastUsedProc(DialogRef d, const DialogMessage* m) {
  if (m->kind == kDialogInit) {
    SetDialogItemVisible(d, 2, false);
    const auto* lines = static_cast<const std::vector<std::string>*>(GetDialogUserData(d));
    for (const std::string& line : *lines) SetDialogListRowText(d, 3, -1, line);
  }
  return 0;
}

// Sheet numbers start at 1 and index the list directly, without subtracting 1.
std::string SheetFileName(int32_t s) { return gProject.sheets[size_t(s)].name; }

}  // namespace

// The group numbers are the hundreds of the command numbers: 811 to 814 belong to 800, and 312 to
// 300. A new command outside these hundreds needs a handler in its own group.
void InstallUtilityCommands() {
  SchematicMenuGroupHandlers(800).PutInFront("utilities", UtilityCommands);
  SchematicMenuGroupHandlers(300).PutInFront("replace selection", EditCommands);
}

void CompressSheetCommand(SheetRecord* sheet) {
  if (!sheet) return;
  CompressSheet(sheet, true);  // asked for: a junction a cut keeps goes too
  Delay(kCompressSheetPause);
}

void CompressLibraryCommand() {
  if (!gOpenSymbolLibrary.open) return;
  CompressLibrary(&gOpenSymbolLibrary);
  // The menu is built from the library's symbols, so it is rebuilt once compression may have
  // changed them.
  BuildLibrarySymbolMenu();
}

// Starts from default options, so nothing of an earlier choice survives. False means cancelled or
// nothing left to do, for example a blank specific list with net renumbering off.
bool RunResequenceOptions(ResequenceOptions* options) {
  *options = ResequenceOptions{};
  if (RunModalDialog(kResequenceOptionsDialog, 0, ResequenceOptionsProc, options) != 1) return false;
  return options->designators || options->nets;
}

void ShowLastUsedDesignators(const std::vector<std::string>& lines) {
  // The cast only fits the untyped user data parameter; the dialog procedure reads the lines
  // through a const pointer.
  RunModalDialog(kLastUsedDesignatorsDialog, 0, LastUsedProc, const_cast<std::vector<std::string>*>(&lines));
}

// With sheet B, reason "x" and done A1 and A2, the text reads: Resequencing stopped on "B": x.
// Renumbered and saved before it: "A1", "A2".
std::string ResequenceStoppedMessage(const std::string& sheet, const std::string& reason,
                                     const std::vector<std::string>& done) {
  std::string text = "Resequencing stopped on \"" + sheet + "\": " + reason + ". ";
  if (done.empty()) return text + "No sheet was renumbered before it.";
  text += "Renumbered and saved before it: ";
  for (size_t i = 0; i < done.size(); ++i) text += (i ? ", \"" : "\"") + done[i] + "\"";
  return text + ".";
}

// Loads, renumbers, saves and closes one sheet at a time, and stops at the first failure. Earlier
// sheets are already saved with their new numbers by then and are not rolled back, which is why
// the result lists them.
ResequenceRunResult ResequenceProjectSheets(ResequenceContext* context) {
  ResequenceRunResult result;
  for (int32_t s = 1; s <= ProjectSheetCount(); ++s) {
    SheetRecord* sheet = nullptr;
    if (OSErr err = LoadProjectSheet(s, &sheet); err) {
      FSSpec file;
      GetProjectSheetFileSpec(s, &file);
      ReportSchematicFileError(err, file, "opened");
      result.stoppedSheet = s;
      result.reason = "the sheet could not be loaded";
      break;
    }
    ShowStatusMessage(kStatusPosition, "Resequencing...");
    ResequenceSheet(sheet, context);
    if (context->lowMemory) {
      // Left as it is, loaded and unsaved: its file still holds the old numbers.
      result.stoppedSheet = s;
      result.reason = "there was not enough memory; the sheet is open and not saved";
      break;
    }
    ShowStatusMessage(kStatusPosition, "Saving \"" + SheetFileName(s) + "\"...");
    const bool saved = CloseProjectSheets(s, kCloseSaving | kCloseKeepDatabase);
    ShowStatusMessage(kStatusPosition, "");
    if (!saved) {
      result.stoppedSheet = s;
      result.reason = "the sheet could not be saved";
      break;
    }
    // Reached only after a successful save, so the list never names the sheet that stopped the
    // run.
    result.done.push_back(s);
  }
  // Runs after an early stop too, because the sheets saved before it have already changed.
  UpdateProjectDatabase(true);
  return result;
}

// Chooses between project and sheet by the front window, and asks for the options before anything
// is allocated, so cancelling needs no cleanup.
void Resequence() {
  const bool project = FrontSchematicKind() == kProjectWindowKind && gProject.open;
  SheetRecord* sheet = nullptr;
  if (project) {
    if (!ConfirmAlert(kResequenceProjectQuestion, "Yes", "No")) return;
  } else {
    // The current sheet: the sheet window nearest the front (a symbol editor
    // or the text window may stand in front of it). Without one there is
    // nothing to renumber, which the beep tells.
    WindowRef window = FindWindowOfKind(nullptr, kSheetWindowKind, 0);
    sheet = window ? SheetOfWindow(window) : nullptr;
    if (!sheet) {
      MessageBeep(0);
      return;
    }
  }
  ResequenceOptions options;
  if (!RunResequenceOptions(&options)) return;
  ResequenceContext context;
  if (BeginResequence(options, project, &context) != noErr) {
    // The context is ended even when it could not be begun fully.
    EndResequence(&context);
    return;
  }
  const Handle packages = project ? gProject.firstPackage : sheet->firstPackage;
  // A mark left from before would make a package count as already renumbered in this run, so marks
  // are cleared first, and again afterwards so that none outlast it.
  ClearResequenceMarks(packages);
  std::string stoppedOn, reason;
  std::vector<std::string> done;
  if (project) {
    ResequenceRunResult result = ResequenceProjectSheets(&context);
    if (result.stoppedSheet) {
      stoppedOn = SheetFileName(result.stoppedSheet);
      reason = result.reason;
      for (int32_t s : result.done) done.push_back(SheetFileName(s));
    }
  } else {
    ShowStatusMessage(kStatusPosition, "Resequencing...");
    ResequenceSheet(sheet, &context);
    if (context.lowMemory) {
      stoppedOn = SheetHasFile(sheet) ? FSSpecName(sheet->fileSpec) : "Untitled";
      reason = "there was not enough memory";
    }
  }
  ClearResequenceMarks(packages);
  ShowStatusMessage(kStatusPosition, "");
  if (!stoppedOn.empty()) ShowInfoMessage(ResequenceStoppedMessage(stoppedOn, reason, done));
  // A run stopped by a failed load or save still shows the last numbers used; one that ran out of
  // memory does not.
  if (!context.lowMemory) {
    std::vector<std::string> lines = LastUsedDesignatorLines(context);
    if (!lines.empty()) ShowLastUsedDesignators(lines);
  }
  // Comes after the lines are built, since they are read from the context's table.
  EndResequence(&context);
  // The sheet pointer stays null in a project run, so this return must come before it is used
  // below.
  if (project) return;
  auto* window = static_cast<WindowRef>(sheet->window);
  if (window == FrontSchematicWindow()) {
    InvalFrontWindowPanes(true, true);
  } else if (window && IsValidWindow(window)) {
    // Spans nearly the whole 16-bit coordinate range, so the entire window is redrawn whatever its
    // size or scroll position.
    Rect all{-32767, -32767, 32767, 32767};
    InvalWindowRect(window, &all);
  }
}
