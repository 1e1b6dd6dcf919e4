#include "schematic/database/hooks/SchematicDatabaseHooks.h"

SchematicDatabaseHooks gSchematicDatabaseHooks;

namespace {

const HookMember kSchematicDatabaseHookMembers[] = {
    QUORL_HOOK(SchematicDatabaseHooks, newSheetPreferences, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, sheetRecordMade, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, refreshTitleBlockTexts, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, projectSheetSaveCount, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, runNetNameDialog, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, runBusMembersDialog, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, runCrossSheetDialog, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, askConfirmation, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, chooseSurvivingName, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, shiftKeyDown, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, beepIfWarningsOn, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, automaticNetNames, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, drawSheetWire, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, drawCurrentWire, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, drawNetJunction, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, addToDirtyBounds, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, invalSheetRect, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, snapSheetPoint, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, trackWireStubDirection, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, deleteNetSymbolComponent, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, simplifySheetWire, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, netSymbolPlacement, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, netSymbolRecords, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, registerProjectComponent, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, unregisterProjectComponent, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, unlinkNetFromProject, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, releaseProjectBus, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, projectNetPrefix, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, projectSheetCount, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, projectFileName, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, projectRefDesPrefix, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, collectProjectDesignators, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, collectProjectNetNumbers, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, projectDocumentPrefs, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, purgeProjectPackageNames, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, askForSheetFile, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, loadDesignSheet, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, closeDesignSheet, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, asciiLibrarySymbol, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, asciiImportPoll, nullptr),
};

}  // namespace

HookRecordInfo SchematicDatabaseHookRecord() {
  return HookRecordOf("gSchematicDatabaseHooks", gSchematicDatabaseHooks, kSchematicDatabaseHookMembers);
}
