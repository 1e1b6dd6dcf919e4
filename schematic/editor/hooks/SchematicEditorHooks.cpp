/*
 * Defines the editor's one hook record and describes its members in a table, from which the
 * start-up tests get their HookRecordInfo. programStart is listed as a hook, the other three as
 * test seams, each with the reason it exists.
 */
#include "schematic/editor/hooks/SchematicEditorHooks.h"

SchematicEditorHooks gSchematicEditorHooks;

namespace {

const HookMember kSchematicEditorHookMembers[] = {
    QUORL_HOOK(SchematicEditorHooks, programStart, nullptr),
    QUORL_TEST_SEAM(SchematicEditorHooks, closeProject, "the quit's tests keep the project or watch it close"),
    QUORL_TEST_SEAM(SchematicEditorHooks, closeLibraries, "the quit's tests count the libraries closed"),
    QUORL_TEST_SEAM(SchematicEditorHooks, askSchematicNumber, "the menus' tests answer the number"),
};

}  // namespace

HookRecordInfo SchematicEditorHookRecord() {
  return HookRecordOf("gSchematicEditorHooks", gSchematicEditorHooks, kSchematicEditorHookMembers);
}

std::vector<HookRecordInfo> SchematicEditorLibraryHookRecords() { return {SchematicEditorHookRecord()}; }
