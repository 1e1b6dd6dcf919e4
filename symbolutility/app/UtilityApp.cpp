/*
 * Brings the symbol-library utility up and runs it. SymbolUtilityMain makes the single-instance
 * check, sets up the memory and calls StartUtility before it enters the run loop. StartUtility
 * connects the shell's handlers to the application, registers the file types, sets the preferences
 * and installs the command table. The two hook tables only describe the schematic libraries'
 * records: UtilitySchematicHookRecords joins them with the records themselves for the start-up
 * test.
 */
#include "symbolutility/app/UtilityApp.h"

#include <iterator>

#include "kit/FailureFrames.h"
#include "kit/TextStyle.h"
#include "platform/core/Memory.h"
#include "platform/ui/Application.h"
#include "platform/ui/Menus.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/libraries/LibraryFileDialogs.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "symbolutility/ascii/AsciiLibraryReader.h"
#include "symbolutility/ascii/AsciiLibraryWriter.h"
#include "symbolutility/mover/DeviceSorter.h"
#include "symbolutility/shell/UtilityShell.h"
#include "symbolutility/updaters/UpdaterCommands.h"

namespace {

constexpr int32_t kApplicationZoneSize = 0xC000;
constexpr int32_t kApplicationMasters = 256;
constexpr int32_t kApplicationPageSize = 0x10000;
constexpr int16_t kFailureFrameDepth = 16;

bool OpenUtilityApplication() {
  ShowUtilityAbout();
  return true;
}

// A quit asked for by the system becomes the utility's own exit command, so leaving the program
// has one path to maintain. The answer is true whatever comes of that command.
bool QuitUtilityFromSystem() {
  SendCommand(nullptr, kUtilityExitCommand, 0);
  return true;
}

// Fills the reopen place among the application's handlers; no window is made or brought back.
bool ReopenUtility() { return true; }

// The schematic records as the utility uses them: its work reaches the
// sheet records, their files and the sheet documents' save dialog, and none
// of the members below, each with why; a member added to a record must be
// placed here too (the table names every member).
constexpr const char kNoSheetEditing[] = "the utility shows no sheet window: nothing is drawn, wired or asked";
constexpr const char kNoProject[] = "the utility opens no project";
constexpr const char kNoAsciiSchematic[] = "the utility imports no ASCII schematic (its ASCII files are libraries)";
constexpr const char kSheetsFromOlderFiles[] = "a sheet the utility makes is filled from an older sheet's file";
constexpr const char kNothingKeptBySheet[] = "nothing is kept beside a sheet: no undo, zoom or text being typed";
constexpr const char kConvertedSheetsFreed[] =
    "a converted sheet is freed once written: the editor expands its title block when it opens it";
constexpr const char kNoPreferencesFile[] = "the utility has no preferences file, which an empty member answers";
// The reason for the rows of the nested documents record. Its save dialog has no row because the
// utility's work does reach it.
constexpr const char kNoSheetDocuments[] = "the utility opens, exports and closes no sheet document";

// A row marks its member as one the utility's work never reaches and says why. When new work
// starts to reach a listed member, its row has to go, or the start-up test would go on treating
// that member as optional.
const HookMember kUtilityDatabaseHookMembers[] = {
    QUORL_HOOK(SchematicDatabaseHooks, newSheetPreferences, kSheetsFromOlderFiles),
    QUORL_HOOK(SchematicDatabaseHooks, sheetRecordMade, kNothingKeptBySheet),
    QUORL_HOOK(SchematicDatabaseHooks, refreshTitleBlockTexts, kConvertedSheetsFreed),
    QUORL_HOOK(SchematicDatabaseHooks, runNetNameDialog, kNoSheetEditing),
    QUORL_HOOK(SchematicDatabaseHooks, runBusMembersDialog, kNoSheetEditing),
    QUORL_HOOK(SchematicDatabaseHooks, runCrossSheetDialog, kNoSheetEditing),
    QUORL_HOOK(SchematicDatabaseHooks, askConfirmation, kNoSheetEditing),
    QUORL_HOOK(SchematicDatabaseHooks, chooseSurvivingName, kNoSheetEditing),
    QUORL_HOOK(SchematicDatabaseHooks, shiftKeyDown, kNoSheetEditing),
    QUORL_HOOK(SchematicDatabaseHooks, beepIfWarningsOn, kNoSheetEditing),
    QUORL_HOOK(SchematicDatabaseHooks, automaticNetNames, kNoSheetEditing),
    QUORL_HOOK(SchematicDatabaseHooks, drawSheetWire, kNoSheetEditing),
    QUORL_HOOK(SchematicDatabaseHooks, drawCurrentWire, kNoSheetEditing),
    QUORL_HOOK(SchematicDatabaseHooks, drawNetJunction, kNoSheetEditing),
    QUORL_HOOK(SchematicDatabaseHooks, addToDirtyBounds, kNoSheetEditing),
    QUORL_HOOK(SchematicDatabaseHooks, invalSheetRect, kNoSheetEditing),
    QUORL_HOOK(SchematicDatabaseHooks, snapSheetPoint, kNoSheetEditing),
    QUORL_HOOK(SchematicDatabaseHooks, trackWireStubDirection, kNoSheetEditing),
    QUORL_HOOK(SchematicDatabaseHooks, deleteNetSymbolComponent, kNoSheetEditing),
    QUORL_HOOK(SchematicDatabaseHooks, keepsFixedJunction, kNoSheetEditing),
    QUORL_HOOK(SchematicDatabaseHooks, netSymbolPlacement, kNoSheetEditing),
    QUORL_HOOK(SchematicDatabaseHooks, netSymbolRecords, kNoPreferencesFile),
    QUORL_HOOK(SchematicDatabaseHooks, projectDocumentPrefs, kNoProject),
    QUORL_HOOK(SchematicDatabaseHooks, purgeProjectPackageNames, kNoProject),
    QUORL_HOOK(SchematicDatabaseHooks, askForSheetFile, kNoProject),
    QUORL_HOOK(SchematicDatabaseHooks, loadDesignSheet, kNoProject),
    QUORL_HOOK(SchematicDatabaseHooks, closeDesignSheet, kNoProject),
    QUORL_HOOK(SchematicDatabaseHooks, asciiLibrarySymbol, kNoAsciiSchematic),
    QUORL_HOOK(SchematicDatabaseHooks, asciiImportPoll, kNoAsciiSchematic),
    QUORL_HOOK(SchematicDatabaseHooks, documents.asciiExportOptions, kNoSheetDocuments),
    QUORL_HOOK(SchematicDatabaseHooks, documents.exportAscii, kNoSheetDocuments),
    QUORL_HOOK(SchematicDatabaseHooks, documents.exportDxf, kNoSheetDocuments),
    QUORL_HOOK(SchematicDatabaseHooks, documents.importAscii, kNoSheetDocuments),
    QUORL_HOOK(SchematicDatabaseHooks, documents.addLibraryFolder, kNoSheetDocuments),
    QUORL_HOOK(SchematicDatabaseHooks, documents.showProjectSheet, kNoSheetDocuments),
    QUORL_HOOK(SchematicDatabaseHooks, documents.askSaveChanges, kNoSheetDocuments),
};

// The schematic editor's record: the utility borrows the editor's file
// dialogs, save question, progress and item dialogs and its drawing of
// symbol elements, which call none of it, and starts through its own start
// (StartUtility), not the editor's.
const HookMember kUtilityEditorHookMembers[] = {
    QUORL_HOOK(SchematicEditorHooks, programStart, "the utility starts itself: the editor's early start never runs"),
    QUORL_TEST_SEAM(SchematicEditorHooks, closeProject, "the quit's tests keep the project or watch it close"),
    QUORL_TEST_SEAM(SchematicEditorHooks, closeLibraries, "the quit's tests count the libraries closed"),
    QUORL_TEST_SEAM(SchematicEditorHooks, askSchematicNumber, "the menus' tests answer the number"),
};

// Each room of the program puts its commands into the table handed to the shell.
void InstallUtilityCommands() {
  // The table is filled completely before it is handed over: the two ASCII commands are set here,
  // and the updaters and the mover add theirs through the pointer. Another room's commands need
  // their own call ahead of HandUtilityCommands.
  UtilityCommands commands;
  commands.importAsciiLibrary = ImportAsciiLibrary;
  commands.exportLibraryToAscii = ExportLibraryToAscii;
  PutUpdaterCommands(&commands);
  PutMoverCommands(&commands);
  HandUtilityCommands(commands);
}

}  // namespace

// Expects the memory manager to be up, which SymbolUtilityMain sees to first; the text styles,
// file types and commands are all set up on top of it. Another caller has to prepare the memory in
// the same way.
void StartUtility() {
  InitFailureFrames(kFailureFrameDepth);
  InitApplication(kUtilityProgram, kUtilityMenuBarId);
  // The handlers are told apart by position alone. The open, quit and reopen handlers have the
  // same type, so the compiler would accept them in a wrong order.
  SetAppEventHandlers(OpenUtilityApplication, OpenUtilityDocuments, ReportPrintingUnsupported, QuitUtilityFromSystem,
                      ReopenUtility, UpdateDroppedFile);
  SetCommandHandler(DispatchUtilityCommand);
  SetMenuAdjustHook(nullptr, AdjustUtilityMenus);
  // Both hooks are written straight into the application block, after InitApplication, so that its
  // set-up cannot replace them.
  GetApplicationBlock()->quitHook = CloseUtilityWindows;
  GetApplicationBlock()->messageFilter = HandleUtilityEvent;
  InitTextStyles();
  InitSheetFileModule();
  // Sheets are registered beside symbol libraries because the utility also makes sheets from older
  // sheets' files.
  RegisterSheetFileTypes();
  RegisterSymbolLibraryFileType();
  // No preferences file: the editor's fixed defaults.
  SetPreferenceDefaults();
  // The commands go in before dropped files are accepted, so that a drop meets a finished set-up.
  InstallUtilityCommands();
  // Files dragged onto the main frame are converted (UpdateDroppedFile).
  AcceptDroppedFiles(kMainFrameWindow, true);
}

// Each record is given by its name as text and again as the variable, so renaming one means
// changing both. The tables must stay paired with their own record.
std::vector<HookRecordInfo> UtilitySchematicHookRecords() {
  return {HookRecordOf("gSchematicDatabaseHooks", gSchematicDatabaseHooks, kUtilityDatabaseHookMembers),
          HookRecordOf("gSchematicEditorHooks", gSchematicEditorHooks, kUtilityEditorHookMembers)};
}

int SymbolUtilityMain() {
  // A failed check ends the program before any memory is set up. The result is 0 here as well as
  // after a normal run, so the exit code does not tell the two apart.
  if (!SingleInstanceCheck(kUtilityProgram)) return 0;
  InitMemoryManager(kApplicationZoneSize, kApplicationMasters);
  // The page size belongs to gApplicationZone, so it follows InitMemoryManager, and it comes ahead
  // of StartUtility so that it already holds for what the start-up allocates there.
  MemPoolSetPageSize(gApplicationZone, kApplicationPageSize);
  StartUtility();
  RunApplication();
  return 0;
}
