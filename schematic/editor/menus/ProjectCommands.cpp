#include "schematic/editor/menus/ProjectCommands.h"

#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/Alerts.h"
#include "platform/ui/Events.h"
#include "platform/ui/FileDialogs.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/eco/EcoImport.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/menus/SchematicCommands.h"
#include "schematic/editor/project/ProjectSheets.h"
#include "schematic/editor/project/ProjectWindow.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/tools/SheetPalette.h"
#include "schematic/editor/undo/SheetUndo.h"
#include "schematic/editor/windows/SheetWindows.h"

namespace {

enum : uint16_t {
  kNewProjectCommand = 401,
  kOpenProjectCommand = 402,
  kCloseProjectCommand = 403,
  kLoadAllSheetsCommand = 404,
  kSaveAllChangesCommand = 405,
  kPurgeSheetCommand = 406,
  kPurgeAllSheetsCommand = 407,
  kAddFileCommand = 408,
  kAddWindowCommand = 409,
  kRemoveSheetCommand = 410,
};

// The sheet files' remembered dialog folder serves the project files too.
constexpr int16_t kSheetFilesFolder = 0;
constexpr OSErr kErrSheetNotFound = 995;

FileDialogFilter ProjectFilter() { return FileDialogFilter{kProjectFilesDescription, {kProjectFileType}}; }

// A sheet file that is neither where the project last saw it nor where the
// last missing one was found: the person is asked for it by its name.
bool AskForSheetFile(const char* name, FSSpec* chosen) {
  FileDialogRequest request;
  request.prompt = std::string("Please find \"") + name + "\"";
  request.filters = {FileDialogFilter{FileTypeDescription(kSheetFileType), {kSheetFileType}},
                     FileDialogFilter{kAllFilesDescription, {}}};
  StandardFileReply reply;
  CustomGetFile(request, &reply);
  if (!reply.sfGood) return false;
  *chosen = reply.sfFile;
  return true;
}

// A new project names its sheets' nets and parts with the preferences' prefixes.
void TakeDocumentPreferences(uint8_t prefs[kProjectDocumentPrefsSize]) {
  static_assert(sizeof(DocumentSettings) == kProjectDocumentPrefsSize);
  if (gSchematicPrefs) std::memcpy(prefs, &gSchematicPrefs->documentSettings, kProjectDocumentPrefsSize);
}

// The sheet that leaves a window to another: it stays loaded in the project,
// without its typing, selection or undo.
void DetachSheetFromWindow(SheetRecord* sheet) {
  CommitSheetTextEdit(sheet);
  ClearSheetSelection(sheet);
  DisposeSheetUndo(sheet);
  sheet->window = nullptr;
  InvalProjectWindowRow(sheet->projectSheetNumber);
}

uint8_t ProjectMenuCommands(SchematicCommandContext* c) {
  SheetRecord* sheet = c->kind == kSheetWindowKind ? SheetOfWindow(c->window) : nullptr;
  const int32_t frontSheet = sheet ? sheet->projectSheetNumber : 0;
  if (c->id != kNewProjectCommand && c->id != kOpenProjectCommand && !gProject.open) return 1;
  switch (c->id) {
    case kNewProjectCommand:
      CreateProjectAsked();
      return 1;
    case kOpenProjectCommand: {
      if (gProject.open) {
        if (WindowRef window = OpenProjectWindow()) SelectWindow(window);
        return 1;
      }
      FSSpec file{};
      if (ChooseProjectFile(&file)) OpenProjectWithWindow(&file);
      return 1;
    }
    case kCloseProjectCommand:
      CloseCurrentProject();
      return 1;
    case kLoadAllSheetsCommand:
      LoadAllProjectSheets();
      return 1;
    case kSaveAllChangesCommand: {
      // "Nothing to save" only when nothing was modified: saves that failed
      // have told their own failure.
      bool modified = false;
      for (int32_t s = 1; s <= ProjectSheetCount(); ++s)
        if (SheetRecord* loaded = GetProjectSheetRecord(s)) modified |= SheetIsModified(loaded);
      SaveAllModifiedSheets();
      // The sheets' new save counts and what they changed in the project's
      // tables (its packages among them) go into the project file with them:
      // a project file older than its sheets is rebuilt from them at the
      // next open, and a crash before the project closed would leave it so.
      UpdateProjectFile();
      if (!modified) ShowInfoMessage(kNothingToSaveMessage);
      InvalProjectWindowRow(0);
      return 1;
    }
    case kPurgeSheetCommand:
      CloseProjectSheets(frontSheet ? frontSheet : -1, kCloseAsking);
      return 1;
    case kPurgeAllSheetsCommand:
      if (AskConfirmation(kPurgeAllQuestion, "Purge")) CloseProjectSheets(0, kCloseAsking);
      return 1;
    case kAddFileCommand:
      AddSheetsDialog();
      return 1;
    case kAddWindowCommand:
      if (sheet && frontSheet == 0) AddFileToProject(sheet);
      return 1;
    case kRemoveSheetCommand:
      RemoveSheetFromProject(frontSheet);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

bool ShowProjectSheet(int32_t s, WindowRef window) {
  if (!gProject.open || s < 1 || s > ProjectSheetCount()) return false;
  // Only a project sheet's window changes sheets: a sheet outside the
  // project would be left without a window.
  SheetRecord* shown = SheetOfWindow(window);
  if (!shown || shown->projectSheetNumber == 0) window = nullptr;
  SheetRecord* sheet = gProject.sheets[size_t(s)].sheet;
  if (sheet && sheet->window) {
    WindowRef own = static_cast<WindowRef>(sheet->window);
    if (!window || window == own) {
      SelectWindow(own);
      ShowSheetDocument(sheet);
      return true;
    }
    CloseSheetWindow(own);
  }
  if (OSErr err = LoadProjectSheet(s, &sheet); err != noErr) {
    if (err == kErrNoMemory)
      ShowAlertMessage(kCautionAlert, kNoMemoryToLoadMessage);
    else if (err != kErrSheetNotFound) {
      FSSpec file;
      GetProjectSheetFileSpec(s, &file);
      ReportSchematicFileError(err, file, "opened");
    }
    return false;
  }
  if (window) {
    // The tool strip belongs to the window: the sheet it shows next takes
    // over the tool the person had chosen there.
    const int16_t tool = shown->currentTool;
    DetachSheetFromWindow(shown);
    BindSheetToWindow(sheet, SheetWindowPanes{window, nullptr, nullptr}, false);
    sheet->currentTool = tool;
    SetWTitle(window, SheetTitle(sheet));
  } else {
    SheetWindowPanes panes;
    if (!NewSheetWindow(SheetTitle(sheet), &panes)) {
      ShowAlertMessage(kCautionAlert, kNoMemoryToLoadMessage);
      return false;
    }
    BindSheetToWindow(sheet, panes, true);
    ShowWindow(panes.window);
    window = panes.window;
  }
  InvalWindowPane(window, kAllPanes);
  SelectWindow(window);
  ShowSheetDocument(sheet);
  InvalProjectWindowRow(s);
  return true;
}

bool ChooseProjectFile(FSSpec* file) {
  FileDialogRequest request;
  request.prompt = "Open Project";
  request.filters = {ProjectFilter(), FileDialogFilter{kAllFilesDescription, {}}};
  // The slot's filter index is the sheet dialog's: it is kept as it is.
  int16_t sheetFilter = 1;
  GetDialogFolder(kSheetFilesFolder, &request.folder, &sheetFilter);
  StandardFileReply reply;
  CustomGetFile(request, &reply);
  if (!reply.sfGood) return false;
  SetDialogFolder(kSheetFilesFolder, reply.sfFile.folder, sheetFilter);
  *file = reply.sfFile;
  return true;
}

bool CreateProjectAsked() {
  FileDialogRequest request;
  request.prompt = "Create project named:";
  request.filters = {ProjectFilter()};
  StandardFileReply reply;
  CustomPutFile(request, &reply);
  if (!reply.sfGood) return false;
  if (gProject.open && !CloseCurrentProject()) return false;
  if (!CreateProject(&reply.sfFile)) return false;
  if (WindowRef window = OpenProjectWindow()) SelectWindow(window);
  return true;
}

bool OpenProjectWithWindow(const FSSpec* file) {
  if (gProject.open && !CloseCurrentProject()) return false;
  // Holding Control asks for every sheet to be analysed again.
  const bool rebuild = IsKeyDown(kVKControl) || (GetModifierKeys() & kEventControl);
  if (rebuild) MessageBeep(0);
  if (!OpenProject(file, rebuild)) return false;
  // An ECO import cut short in it is told now, before the sheets are worked on.
  OfferLeftEcoBackups();
  // A preview's options are lent only to an import of the same file into the
  // same design: a project now opened is another design.
  gEcoLastImport = EcoRememberedImport{};
  // What the open found out (a rebuild, a moved project) is kept at once.
  UpdateProjectFile(ProjectUpdate::kFindings);
  if (WindowRef window = OpenProjectWindow()) SelectWindow(window);
  return true;
}

bool CloseCurrentProject() {
  if (!gProject.open) return true;
  if (!CloseProjectSheets(0, kCloseAsking)) {
    CancelWindowClose();
    return false;
  }
  CloseProject();
  CloseProjectWindow();
  return true;
}

void AddSheetsDialog() {
  if (!gProject.open) return;
  FileDialogRequest request;
  request.prompt = "Add Sheets";
  request.filters = {FileDialogFilter{FileTypeDescription(kSheetFileType), {kSheetFileType}},
                     FileDialogFilter{kAllFilesDescription, {}}};
  request.folder = gProject.file.folder;
  std::vector<FSSpec> files;
  for (const StandardFileReply& reply : CustomGetFiles(request)) files.push_back(reply.sfFile);
  if (!files.empty()) AddSheetsFromFiles(files);
}

void GatherProjectMenuState(int16_t kind, WindowRef, SchematicMenuState* state) {
  state->projectOpen = gProject.open;
  state->projectWindowFront = gProject.open && kind == kProjectWindowKind;
  const int32_t row = gProject.selectedRow;
  if (state->projectWindowFront && row >= 1 && row <= ProjectSheetCount())
    state->projectChosenSheet = gProject.sheets[size_t(row)].name;
}

void InstallProjectCommands() {
  RegisterFileType(kProjectFileType, ".SPR", kProjectFilesDescription);
  gMenuStateParts.PutBehind("project", GatherProjectMenuState);
  SchematicMenuGroupHandlers(400).PutInFront("project", ProjectMenuCommands);
  static const ProjectWindowActions kActions = {[](int32_t s) { return ShowProjectSheet(s, nullptr); },
                                                [] { CloseCurrentProject(); }};
  HandProjectWindowActions(&kActions);
  HandPaletteProjectSheets(ShowProjectSheet);
  gSchematicDatabaseHooks.documents.showProjectSheet = [](int16_t n) { ShowProjectSheet(n, nullptr); };
  gSchematicDatabaseHooks.purgeProjectPackageNames = [] { PurgeUnusedPackageNames(kProjectPackages); };
  gSchematicDatabaseHooks.askForSheetFile = AskForSheetFile;
  gSchematicDatabaseHooks.projectDocumentPrefs = TakeDocumentPreferences;
}
