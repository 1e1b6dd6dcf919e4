#include "schematic/editor/hooks/SchematicEditorHooks.h"

SchematicEditorHooks gSchematicEditorHooks;

namespace {

const HookMember kSchematicEditorHookMembers[] = {
    QUORL_HOOK(SchematicEditorHooks, openSymbolLibrary, nullptr),
    QUORL_HOOK(SchematicEditorHooks, openProject, nullptr),
    QUORL_HOOK(SchematicEditorHooks, printSheet, nullptr),
    QUORL_HOOK(SchematicEditorHooks, closeProject, nullptr),
    QUORL_HOOK(SchematicEditorHooks, closeLibraries, nullptr),
    QUORL_HOOK(SchematicEditorHooks, sheetContentProc, nullptr),
    QUORL_HOOK(SchematicEditorHooks, sheetPaletteProc, nullptr),
    QUORL_HOOK(SchematicEditorHooks, sheetToolStripProc, nullptr),
    QUORL_HOOK(SchematicEditorHooks, disposeSheetUndo, nullptr),
    QUORL_HOOK(SchematicEditorHooks, setSheetUndo, nullptr),
    QUORL_HOOK(SchematicEditorHooks, editComponentTexts, nullptr),
    QUORL_HOOK(SchematicEditorHooks, sheetTextEdit, nullptr),
    QUORL_HOOK(SchematicEditorHooks, projectSheetWindowClosing, nullptr),
    QUORL_HOOK(SchematicEditorHooks, resetFind, nullptr),
    QUORL_HOOK(SchematicEditorHooks, findNetWireByName, nullptr),
    QUORL_HOOK(SchematicEditorHooks, editCurrentLibrarySymbol, nullptr),
    QUORL_HOOK(SchematicEditorHooks, editNetSymbol, nullptr),
    QUORL_HOOK(SchematicEditorHooks, renameLibrarySymbol, nullptr),
    QUORL_HOOK(SchematicEditorHooks, showProjectSheet, nullptr),
    QUORL_HOOK(SchematicEditorHooks, schematicMenuState, nullptr),
    QUORL_HOOK(SchematicEditorHooks, symbolPinTextContext, nullptr),
    QUORL_HOOK(SchematicEditorHooks, showSchematicAbout, nullptr),
    QUORL_HOOK(SchematicEditorHooks, askSchematicNumber, nullptr),
    QUORL_HOOK(SchematicEditorHooks, askSaveText, nullptr),
    QUORL_HOOK(SchematicEditorHooks, sheetPageInfo, nullptr),
};

}  // namespace

HookRecordInfo SchematicEditorHookRecord() {
  return HookRecordOf("gSchematicEditorHooks", gSchematicEditorHooks, kSchematicEditorHookMembers);
}
