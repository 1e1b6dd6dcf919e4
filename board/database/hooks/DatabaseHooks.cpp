/*
 * Holds the one record through which the database calls up into the shell, the editing, routing
 * and footprint code, and describes that record by member name. The program assigns the members at
 * start-up and the database calls through them afterwards, so installation has to come before the
 * first call that needs a real service. The table reads nothing from the struct itself: it is a
 * hand-kept list that the two functions at the end pass on to the start-up tests.
 */
#include "board/database/hooks/DatabaseHooks.h"

// Its initializers are all function addresses or null, so the record is filled before any
// constructor of a global runs. The shell and connectivity members can be called from then on; the
// document handlers and the last three members stay null until installed.
DatabaseHooks gDatabaseHooks;

namespace {

// A member added to DatabaseHooks or its nested structs needs an entry here too, nested ones with
// their path, as in shell.confirmAlert. Without it the code still compiles, but the tests never
// learn of the member.
const HookMember kDatabaseHookMembers[] = {
    QUORL_HOOK(DatabaseHooks, shell.writeLogEntry, nullptr),
    QUORL_HOOK(DatabaseHooks, shell.reportOrLogMessage, nullptr),
    QUORL_HOOK(DatabaseHooks, shell.showErrorAlert, nullptr),
    QUORL_HOOK(DatabaseHooks, shell.showInfoMessage, nullptr),
    QUORL_HOOK(DatabaseHooks, shell.confirmAlert, nullptr),
    QUORL_HOOK(DatabaseHooks, shell.showErrorCodeAlert, nullptr),
    QUORL_HOOK(DatabaseHooks, shell.resetReportOrLog, nullptr),
    QUORL_HOOK(DatabaseHooks, shell.idleSpinCursor, nullptr),
    QUORL_HOOK(DatabaseHooks, shell.newDesignRecord, nullptr),
    QUORL_HOOK(DatabaseHooks, shell.disposeDesign, nullptr),
    QUORL_HOOK(DatabaseHooks, shell.newDesignSerial, nullptr),
    QUORL_HOOK(DatabaseHooks, shell.validateDesignSettings, nullptr),
    QUORL_HOOK(DatabaseHooks, shell.initViaStacks, nullptr),
    QUORL_HOOK(DatabaseHooks, shell.endDesignTextEntry, nullptr),
    QUORL_HOOK(DatabaseHooks, shell.resetDesignEditState, nullptr),
    QUORL_HOOK(DatabaseHooks, shell.formatTimeStamp, nullptr),
    QUORL_HOOK(DatabaseHooks, shell.showStatusNote, nullptr),
    QUORL_HOOK(DatabaseHooks, connectivity.askCombineChoice, nullptr),
    QUORL_HOOK(DatabaseHooks, connectivity.editNetName, nullptr),
    QUORL_HOOK(DatabaseHooks, connectivity.askName, nullptr),
    QUORL_HOOK(DatabaseHooks, connectivity.focusDesignWindow, nullptr),
    QUORL_HOOK(DatabaseHooks, connectivity.autoNameNets, nullptr),
    QUORL_HOOK(DatabaseHooks, connectivity.elementHitTest, nullptr),
    QUORL_HOOK(DatabaseHooks, connectivity.drawBoardElement, nullptr),
    QUORL_HOOK(DatabaseHooks, connectivity.snapToGrid, nullptr),
    QUORL_HOOK(DatabaseHooks, connectivity.routeConnection, nullptr),
    QUORL_HOOK(DatabaseHooks, connectivity.ratLineWidth, nullptr),
    QUORL_HOOK(DatabaseHooks, connectivity.thermalDefaults, nullptr),
    QUORL_HOOK(DatabaseHooks, documents.openDesignWindow, nullptr),
    QUORL_HOOK(DatabaseHooks, documents.designWindowRoom, nullptr),
    QUORL_HOOK(DatabaseHooks, documents.designOpen, nullptr),
    QUORL_HOOK(DatabaseHooks, documents.openFootprintLibrary, nullptr),
    QUORL_HOOK(DatabaseHooks, documents.clearPrintSetting, nullptr),
    QUORL_HOOK(DatabaseHooks, sortDevicesByReference, nullptr),
    QUORL_HOOK(DatabaseHooks, checkDuplicateNetNames, nullptr),
    QUORL_HOOK(DatabaseHooks, firstGenCreate, nullptr),
};

}  // namespace

HookRecordInfo DatabaseHookRecord() { return HookRecordOf("gDatabaseHooks", gDatabaseHooks, kDatabaseHookMembers); }

std::vector<HookRecordInfo> BoardDatabaseHookRecords() { return {DatabaseHookRecord()}; }
