/*
 * Holds the storage behind the database's calls up to the program: one global record of function
 * pointers, two chains of entries, and a table describing the record. Database code tests a
 * pointer for null and then calls through it, as Invalidate in SheetLabels.cpp does. The table and
 * the global are combined on request into a description, so the struct and the table have to be
 * changed together.
 */
#include "schematic/database/hooks/SchematicDatabaseHooks.h"

// Every pointer in the struct has a null initializer, so code that runs before the program
// installs its hooks finds null here and takes its no-hook path.
SchematicDatabaseHooks gSchematicDatabaseHooks;
HookChain<void(SheetRecord* sheet)> gSheetDisposals;
HookChain<void(SheetRecordKind kind, const void* record)> gSheetRecordFrees;

namespace {

// Lists the function pointers in the order the struct declares them, those of the nested documents
// group by their dotted path. A pointer added to the struct gets no entry by itself; without a
// line here it would be missing from the description.
const HookMember kSchematicDatabaseHookMembers[] = {
    QUORL_HOOK(SchematicDatabaseHooks, newSheetPreferences, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, sheetRecordMade, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, refreshTitleBlockTexts, nullptr),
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
    QUORL_HOOK(SchematicDatabaseHooks, keepsFixedJunction, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, netSymbolPlacement, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, netSymbolRecords, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, projectDocumentPrefs, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, purgeProjectPackageNames, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, askForSheetFile, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, loadDesignSheet, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, closeDesignSheet, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, asciiLibrarySymbol, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, asciiImportPoll, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, documents.asciiExportOptions, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, documents.exportAscii, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, documents.exportDxf, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, documents.importAscii, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, documents.addLibraryFolder, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, documents.showProjectSheet, nullptr),
    QUORL_HOOK(SchematicDatabaseHooks, documents.askSaveChanges, nullptr),
};

}  // namespace

// The global's name is passed as text, so renaming the variable means changing the string too.
HookRecordInfo SchematicDatabaseHookRecord() {
  return HookRecordOf("gSchematicDatabaseHooks", gSchematicDatabaseHooks, kSchematicDatabaseHookMembers);
}

// The chains are not part of this list; it holds only the function-pointer record.
std::vector<HookRecordInfo> SchematicDatabaseLibraryHookRecords() { return {SchematicDatabaseHookRecord()}; }
