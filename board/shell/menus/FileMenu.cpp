/*
 * Carries out the File menu: DoFileMenu switches on the command id and runs a helper here, opens a
 * dialog or calls a function installed in gBoardShellHooks. In library mode New, Open, Close and
 * Save As go to footprint hooks instead of acting on the design. Design saves meet in
 * SaveDesignCommand, which gets a name from BoardSaveAsDialog when one is needed and then has
 * SaveDesignFile write; closing a changed window uses the same path. gCurrentDesign is the shared
 * state that ties these steps together, so it is read again after a file is opened or imported.
 */
#include "board/shell/menus/FileMenu.h"

#include "board/database/files/FirstGenImport.h"

#include <cctype>
#include <cstring>
#include <map>

#include "board/database/ascii/AsciiDatabase.h"
#include "board/database/files/DesignFile.h"
#include "board/database/records/DesignRunState.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/dialogs/AsciiExportDialog.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/PreferenceDialogs.h"
#include "board/shell/dialogs/PrintPlotDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/CadExportCommand.h"
#include "board/shell/menus/ExtractCadTextCommand.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/Preferences.h"
#include "board/shell/support/SessionLog.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Folders.h"

namespace {

constexpr int16_t kBoardFileKind = 1;
constexpr int16_t kAsciiFileKind = 3;
// How the open dialog's filter is remembered, whether or not ASCII is offered.
constexpr int16_t kRememberedDesignFilter = 1;
// These are codes for storage, not list positions: the all-files entry stands third when ASCII is
// offered and second when it is not, so a stored position would change its meaning between the
// two.
constexpr int16_t kRememberedAsciiFilter = 11;
constexpr int16_t kRememberedAllFilter = 12;

// The commands whose work comes with later parts of the program, by id.
const std::map<uint16_t, const char*>& LaterCommands() {
  // Consulted once the switch in DoFileMenu has been left by a break. Id 2222 has no case there
  // and so always ends here; the others arrive when their hook is not installed.
  static const std::map<uint16_t, const char*> commands = {
      {2213, "Printer Setup..."},
      {2222, "Get Prefs from Design File..."},
      {2231, "Export ECO..."},
      {2233, "Export Plotter FAB File..."},
      {2234, "Export Plotter CHK File..."},
      {2239, "Export Trailblazer Doc..."},
      {2240, "Export Tracker Doc..."},
      {2253, "Import ECO..."},
      {2255, "Import New Parts List..."},
      {2256, "Import Netlist..."},
      {2258, "Import Trailblazer Doc..."},
      {2259, "Import Tracker Doc..."},
      {2260, "Import Router ASCII Doc..."},
      {2271, "Print Fabrication Tools..."},
      {2272, "Print Check Print Tools..."},
      {2275, "Print Net List..."},
      {2276, "Print Parts List..."},
      {2278, "Print Current User Library..."},
  };
  return commands;
}

bool InLibraryMode() {
  LibraryChannel* channel = WorkingLibraryChannel();
  // A current design is required too; without one, New and Open take their ordinary design branch
  // even while a library is being edited.
  return channel && channel->editingLibrary && gCurrentDesign;
}

WindowRef DesignWindowOf(DesignRecord* design) {
  auto* w = design ? static_cast<WindowRef>(design->window) : nullptr;
  // A null design, a design without a window and a window that is no longer valid all give null,
  // so callers need a single test.
  return w && IsValidWindow(w) ? w : nullptr;
}

// Titles the design's window with its file's name less ".QBD".
void RetitleWithFile(DesignRecord* design) {
  WindowRef w = DesignWindowOf(design);
  if (!w || IsEmptyFileSpec(design->fileSpec)) return;
  std::string name = FSSpecName(design->fileSpec);
  // The comparison ignores case, so "Amp.qbd" becomes "Amp"; other extensions stay in the title.
  if (EndsWithNoCase(name, ".QBD")) name.resize(name.size() - 4);
  SetWTitle(w, name);
}

void NewDesignCommand(int16_t kind) {
  if (InLibraryMode()) {
    if (gBoardShellHooks.newFootprintEditor)
      gBoardShellHooks.newFootprintEditor();
    else
      ShowCommandNotAvailable("New Library Footprint...");
    return;
  }
  if (!OpenDesignInNewWindow(true, "untitled")) return;
  DesignRecord* design = gCurrentDesign;
  RefreshWindowAppearance(kDesignWindowKind);
  if (WindowRef w = DesignWindowOf(design)) SelectWindow(w);
  // A failure while the names are copied is only reported; the new design stays open.
  int32_t code = ArmFailureFrame([&] { CopyDefaultNamesToDesign(design); });
  if (code) ReportOSError(OSErr(code));
  (void)kind;
}

// File > Import > Ply-1: a first-generation design becomes a new design with
// the default layer and tool names, as File > New gives them.
void ImportFirstGenCommand() {
  // Tested before the file dialog, so nobody picks a file for which there is no window left.
  if (gOpenDesignWindows >= gDesignWindowLimit) {
    ShowInfoMessage("Too many windows open. Unable to open another.");
    return;
  }
  FSSpec spec{};
  // The import runs only after a file was chosen; a cancel or a failed import ends the command
  // before any window is finished.
  if (!ChooseFirstGenFile(&spec) || !ImportFirstGenMenu(&spec)) return;
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  FinishOpenedDesignWindow(design);
  int32_t code = ArmFailureFrame([&] { CopyDefaultNamesToDesign(design); });
  if (code) ReportOSError(OSErr(code));
}

void OpenDesignCommand(int16_t kind) {
  if (InLibraryMode()) {
    if (gBoardShellHooks.openFootprintEditor)
      gBoardShellHooks.openFootprintEditor();
    else
      ShowCommandNotAvailable("Open Library Footprint...");
    return;
  }
  FSSpec spec{};
  if (!ChooseDesignFile(&spec, true)) return;
  OpenChosenDesignFile(&spec);
  // Depends only on there being a current design, so it also runs when the chosen file did not
  // open but an earlier design is current.
  if (gCurrentDesign) RefreshWindowAppearance(kind);
}

// The design must not be null, because its flags are read without a test; DoFileMenu calls this
// only when it has one.
void SaveAsCommand(DesignRecord* design) {
  if (InLibraryMode()) {
    if (gBoardShellHooks.deleteLibraryFootprint)
      gBoardShellHooks.deleteLibraryFootprint();
    else
      ShowCommandNotAvailable("Delete Library Footprint");
    return;
  }
  bool damaged = BitTst(design->designFlags, kDesignDamagedBit);
  if (damaged)
    ShowErrorAlert(
        "Since the last SAVE this data base may have been damaged. DO NOT Save it under the same "
        "name,");
  // With Control held, Save As writes ASCII instead. It returns before the damaged flag is
  // cleared, because the design file itself has not been written.
  if (ControlKeyHeld()) {
    FSSpec spec{};
    if (BoardSaveAsDialog(design, kAsciiFileKind, &spec)) ExportBoardAscii(design, &spec, gAsciiDetailLevel);
    return;
  }
  // The flag goes only after a completed save, so a cancelled dialog leaves the warning in force
  // for the next attempt.
  if (SaveDesignCommand(design, kBoardFileKind, true)) BitClr(design->designFlags, kDesignDamagedBit);
}

void ExportAsciiCommand(DesignRecord* design) {
  FSSpec spec{};
  // Kind 3 makes the save dialog show the ASCII options first; cancelling either of the two writes
  // nothing.
  if (BoardSaveAsDialog(design, kAsciiFileKind, &spec)) ExportBoardAscii(design, &spec, gAsciiDetailLevel);
}

void SetDefaultsCommand(DesignRecord* design) {
  if (!ConfirmAlert("The current Window Settings will become the Default settings for NEW designs.", "Set", "Cancel"))
    return;
  // Only the copying needs a design. A failed copy is reported, and the preferences are marked all
  // the same.
  if (design) {
    int32_t code = ArmFailureFrame([&] { CopyDesignSettingsToDefaults(design); });
    if (code) ReportOSError(OSErr(code));
  }
  MarkPreferencesDirty(kPrefsDefaultsBit | kPrefsNamePoolBit | kPrefsTextStyleBit);
}

// Winds up the session's shared state without looking at open designs or asking about unsaved
// changes. The 0 it returns is passed straight on by DoFileMenu.
uint8_t ExitCommand() {
  CloseExternalLibraryChannels();
  SetApplicationLogEnabled(false);
  WriteLogEntry("End session.", false);
  SavePreferences();
  return 0;
}

}  // namespace

void ShowCommandNotAvailable(const std::string& command) {
  ShowInfoMessage("\"" + command + "\" is not available in this version of the board editor.");
}

void CloseExternalLibraryChannels() {
  const int16_t current = gLibraryChannelIndex;
  // The channel code works through one shared buffer, so the current channel's contents are put
  // away before the loop loads other channels over them.
  SaveLibraryChannelBuffer();
  for (int16_t n : {kChannelExternal1, kChannelExternal2}) {
    // The closing hook takes no argument: the index and the loaded buffer tell it which channel to
    // close, so both must be set before the call.
    gLibraryChannelIndex = n;
    LoadLibraryChannelBuffer();
    if (gBoardShellHooks.closeLibraryChannel) gBoardShellHooks.closeLibraryChannel();
  }
  // The index goes back before the load, which depends on it, and the menu is rebuilt last so that
  // it is made with the user's own channel current.
  gLibraryChannelIndex = current;
  LoadLibraryChannelBuffer();
  if (gBoardShellHooks.rebuildFootprintMenu) gBoardShellHooks.rebuildFootprintMenu();
}

bool ChooseDesignFile(FSSpec* spec, bool asciiToo) {
  FSSpec remembered{};
  int16_t stored = kRememberedDesignFilter;
  RecallDialogLocation(kDesignFileLocation, &remembered, &stored);
  FileDialogRequest request;
  request.prompt = "Select Lamina document";
  request.filters.push_back({"Lamina Files", {kDesignFileType}});
  if (asciiToo) request.filters.push_back({"ASCII Files", {kAsciiFileType}});
  request.filters.push_back({kAllFilesDescription, {}});
  // Filter positions count from 1: design files, then ASCII files if offered, then all files.
  const int16_t allIndex = asciiToo ? 3 : 2;
  // Turns the stored code into a position. Code 12 gives 3 with ASCII offered and 2 without; code
  // 11 gives 2 with ASCII and falls back to 1 without, as does an unknown code.
  request.filterIndex = stored == kRememberedAllFilter                 ? allIndex
                        : stored == kRememberedAsciiFilter && asciiToo ? 2
                                                                       : 1;
  request.folder = remembered.folder;
  StandardFileReply reply;
  CustomGetFile(request, &reply);
  if (!reply.sfGood) return false;
  // If the dialog reports no filter, the one it opened with counts as chosen.
  int16_t chosen = reply.sfFilterIndex > 0 ? reply.sfFilterIndex : request.filterIndex;
  // The reverse step. Position 2 is stored as 11 when ASCII was offered, but as 12 when it was
  // not, because it then equals allIndex.
  int16_t remember = chosen == allIndex          ? kRememberedAllFilter
                     : (asciiToo && chosen == 2) ? kRememberedAsciiFilter
                                                 : kRememberedDesignFilter;
  RememberDialogLocation(kDesignFileLocation, &reply.sfFile, remember);
  *spec = reply.sfFile;
  return true;
}

void OpenChosenDesignFile(const FSSpec* spec) {
  // The file's contents decide, not its extension or the filter it was picked under.
  if (!IsBoardAsciiFile(spec)) {
    OpenDesignWindow(spec);
    return;
  }
  // Reading ASCII creates a design that needs a window, so the limit is tested before the import
  // starts.
  if (gOpenDesignWindows >= gDesignWindowLimit) {
    ShowInfoMessage("Too many windows open. Unable to open another.");
    return;
  }
  if (ImportBoardAscii(spec) == noErr) FinishOpenedDesignWindow(gCurrentDesign);
}

bool BoardSaveAsDialog(DesignRecord* design, int16_t kind, FSSpec* spec) {
  // Cancelling the options cancels the whole save, before any name is asked for.
  if (kind == kAsciiFileKind && !AsciiExportOptionsDialog()) return false;
  std::string name = "Untitled";
  std::string folder;
  FSSpec proposal{};
  // The name comes from the design's own file, else from its save proposal, else it is "Untitled"
  // in the remembered folder. The proposal is fetched only when the design has no file, which is
  // why the next line can choose between them by the same test.
  if (!IsEmptyFileSpec(design->fileSpec) || GetDesignSaveProposal(design, &proposal)) {
    const FSSpec& from = IsEmptyFileSpec(design->fileSpec) ? proposal : design->fileSpec;
    name = FSSpecName(from);
    // The old extension goes first so that extensions do not pile up: "Amp.asc" saved as kind 1 is
    // offered as "Amp.QBD", not "Amp.asc.QBD".
    if (EndsWithNoCase(name, ".ASC") || EndsWithNoCase(name, ".QBD")) name.resize(name.size() - 4);
    folder = from.folder;
  } else {
    FSSpec remembered{};
    RecallDialogLocation(kDesignFileLocation, &remembered, nullptr);
    folder = remembered.folder;
  }
  if (kind == kBoardFileKind) name += ".QBD";
  if (kind == 3) name += ".ASC";
  if (kind == 4) name += ".PIC";
  if (kind == 5) name += ".DXF";
  FileDialogRequest request;
  request.prompt = "Save as:";
  if (kind == kAsciiFileKind)
    request.filters.push_back({"PCB ASCII Files", {kAsciiFileType}});
  else
    request.filters.push_back({"Lamina Files", {kDesignFileType}});
  request.folder = folder;
  request.name = name;
  StandardFileReply reply;
  CustomPutFile(request, &reply);
  if (!reply.sfGood) return false;
  // Writing over the file another window shows would leave that window
  // showing a design its file no longer holds.
  DesignRecord* shown = FindDesignWindowForFile(&reply.sfFile);
  // Saving over the design's own file is allowed; only another design's window blocks the name.
  if (shown && shown != design) {
    ShowInfoMessage(SaveOverShownFileMessage(FSSpecName(reply.sfFile)));
    return false;
  }
  RememberDialogLocation(kDesignFileLocation, &reply.sfFile, 0);
  *spec = reply.sfFile;
  return true;
}

bool SaveDesignCommand(DesignRecord* design, int16_t kind, bool askName) {
  if (!design) return false;
  FSSpec spec = design->fileSpec;
  if (kind != kBoardFileKind || IsEmptyFileSpec(spec)) askName = true;
  if (askName && !BoardSaveAsDialog(design, kind, &spec)) return false;
  // The view fields are borrowed for the write: they take the window's corner and scale, then get
  // these values back. A design without a valid window is written with its fields as they stand.
  const Point keptOrigin = design->viewOrigin;
  const int16_t keptScale = design->viewScale;
  if (WindowRef w = DesignWindowOf(design)) {
    Rect visible;
    GetWindowVisibleRect(w, &visible);
    design->viewOrigin = Point{visible.top, visible.left};
    design->viewScale = DrawFields(design)->currentScale;
  }
  SetAppCursor(kWatchCursor);
  bool saved = false;
  // Kept because the save can give the design a different file, and the log test further down
  // needs the old path.
  const FSSpec before = design->fileSpec;
  if (kind == kBoardFileKind) saved = SaveDesignFile(design, &spec);
  SetAppCursor(kArrowCursor);
  // Restored before the result is tested, so a failed save puts the view back as well. After a
  // failure the title, the save proposal and the log are left alone.
  design->viewOrigin = keptOrigin;
  design->viewScale = keptScale;
  if (!saved) return false;
  RetitleWithFile(design);
  ForgetDesignSaveProposal(design);
  // The design's log follows its file: the next message opens the log
  // beside the file it has now.
  if (FSSpecPath(before) != FSSpecPath(design->fileSpec)) CloseDesignLog(design);
  return true;
}

bool SaveDesignFromMenu(DesignRecord* design) {
  if (!design) return false;
  if (BitTst(design->designFlags, kDesignDamagedBit)) {
    // Answering "No" returns false, which CloseDesignWindowAsking takes as a reason to keep the
    // window open.
    if (!ConfirmAlert("Since the last save this data base may have been damaged. Are you sure you want to "
                      "SAVE it??",
                      "Yes", "No"))
      return false;
    BitClr(design->designFlags, kDesignDamagedBit);
  }
  if (IsEmptyFileSpec(design->fileSpec)) return SaveDesignCommand(design, kBoardFileKind, true);
  return SaveDesignCommand(design, kBoardFileKind, false);
}

// False means the window is still open, because the user cancelled or the save did not go through.
// A window without a design, or with an unchanged one, closes with no question.
bool CloseDesignWindowAsking(WindowRef window, int16_t) {
  DesignRecord* design = DesignOfWindow(window);
  if (design && BitTst(design->designFlags, kDesignChangedBit)) {
    uint8_t save = 0;
    if (!AskSaveBeforeClose(&save, GetWTitle(window))) return false;
    if (save) {
      DesignRecord* previous = gCurrentDesign;
      // The window being closed may not belong to the current design, so its design is made
      // current while it is saved and the previous one is put back afterwards.
      gCurrentDesign = design;
      // Returning here, before the window is disposed of, keeps a design whose save failed or was
      // cancelled.
      if (!SaveDesignFromMenu(design)) return false;
      if (previous != design) gCurrentDesign = previous;
    }
  }
  DisposeDesignWindow(window);
  return true;
}

uint8_t DoFileMenu(int16_t kind, uint16_t id, WindowSettings* settings) {
  (void)settings;
  // Null for other kinds of window even when a design is current. The tests on it below then turn
  // a command into a no-op that still counts as handled.
  DesignRecord* design = kind == kDesignWindowKind ? gCurrentDesign : nullptr;
  switch (id) {
    case 2201:
      NewDesignCommand(kind);
      return 1;
    case 2202:
      OpenDesignCommand(kind);
      return 1;
    case 2203:
      // Close picks its target in order: the library in library mode, the design window, the
      // footprint window. Any other kind of window gets 0.
      if (kind == kDesignWindowKind && InLibraryMode()) {
        if (gBoardShellHooks.closeLibraryCommand)
          gBoardShellHooks.closeLibraryCommand();
        else
          ShowCommandNotAvailable("Close Library");
        return 1;
      }
      if (kind == kDesignWindowKind) {
        if (WindowRef w = DesignWindowOf(design)) {
          CloseDesignWindowAsUserAsked(w, 0);
        }
        return 1;
      }
      if (kind == kFootprintWindowKind) {
        if (gBoardShellHooks.closeFootprintEditor)
          gBoardShellHooks.closeFootprintEditor();
        else
          ShowCommandNotAvailable("Close Footprint");
        return 1;
      }
      return 0;
    case 2204:
      // If CloseAllWindows returns false, the libraries stay open too.
      if (CloseAllWindows()) CloseExternalLibraryChannels();
      return 1;
    case 2205:
    case 2206:
      if (kind == kFootprintWindowKind) {
        // One hook serves both items; its argument is true for Save As.
        if (gBoardShellHooks.saveFootprintEditor) gBoardShellHooks.saveFootprintEditor(id == 2206);
        return 1;
      }
      if (design && id == 2205) SaveDesignFromMenu(design);
      if (design && id == 2206) SaveAsCommand(design);
      return 1;
    case 2218:
      return ExitCommand();
    case 2221:
      DocumentPreferencesDialog(settings ? &settings->gridStyle : nullptr, kind);
      return 1;
    case 2235:
      if (design) PlotOptionsDialog();
      return 1;
    case 2273:
      if (design) PrintingOptionsDialog();
      return 1;
    case 2224:
      SetDefaultsCommand(design);
      return 1;
    case 2237:
      if (design) ExtractCadTextDialog();
      return 1;
    case 2242:
    case 2243:
      // A null design may be passed, since DoCadExportCommand tests for it. Selector 1 is the part
      // list and 2 the net list.
      DoCadExportCommand(design, id == 2242 ? 1 : 2);
      return 1;
    case 2233:
    case 2234:
      // The hook is tested before the design, so a missing hook brings up the note even with no
      // design, while an installed hook without a design does nothing. The other hook groups with
      // this shape behave alike.
      if (!gBoardShellHooks.plotToolsCommand) break;
      if (design) gBoardShellHooks.plotToolsCommand(kind, id == 2234);
      return 1;
    case 2213:
    case 2271:
    case 2272:
    case 2275:
    case 2276:
    case 2278:
      if (!gBoardShellHooks.printCommand) break;
      if (design) gBoardShellHooks.printCommand(kind, id);
      return 1;
    case 2263:
      ImportFirstGenCommand();
      return 1;
    case 2245:
      if (design) ExportAsciiCommand(design);
      return 1;
    case 2258:
    case 2259:
    case 2260:
      // Tests gCurrentDesign rather than the local design, so these imports also work from a
      // window of another kind.
      if (!gCurrentDesign) {
        ShowErrorAlert("Original source design window must first be open!");
        return 1;
      }
      if (gBoardShellHooks.routeImportCommand) {
        gBoardShellHooks.routeImportCommand(id);
        return 1;
      }
      break;
    case 2239:
    case 2240:
      if (!gBoardShellHooks.routerExportCommand) break;
      if (design) gBoardShellHooks.routerExportCommand(id);
      return 1;
    case 2255:
    case 2256:
      if (!gBoardShellHooks.listImportCommand) break;
      if (design) gBoardShellHooks.listImportCommand(id);
      return 1;
    case kExportEcoCommand:
    case kImportEcoCommand:
      if (!gBoardShellHooks.ecoCommand) break;
      if (design) gBoardShellHooks.ecoCommand(id);
      return 1;
    case 2262:
      return 1;
    default:
      break;
  }
  auto later = LaterCommands().find(id);
  // An id that is not in the table gets no note, yet still counts as handled.
  if (later != LaterCommands().end()) ShowCommandNotAvailable(later->second);
  return 1;
}
