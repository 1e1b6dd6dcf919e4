/*
 * Defines the global gFootprintHooks and pairs its three test seams with the reason for each;
 * BoardFootprintHookRecords hands that table to the start-up tests as a list holding a single
 * record.
 */
#include "board/footprints/hooks/FootprintHooks.h"

FootprintHooks gFootprintHooks;

namespace {

const HookMember kFootprintHookMembers[] = {
    QUORL_TEST_SEAM(FootprintHooks, saveSymbolToLibrary, "the channel tests count the saves they ask for"),
    QUORL_TEST_SEAM(FootprintHooks, editDeviceAttributes, "the placement tests answer the question"),
    QUORL_TEST_SEAM(FootprintHooks, showLayerName, "the status bar's tests see the layers it names"),
};

}  // namespace

HookRecordInfo FootprintHookRecord() { return HookRecordOf("gFootprintHooks", gFootprintHooks, kFootprintHookMembers); }

std::vector<HookRecordInfo> BoardFootprintHookRecords() { return {FootprintHookRecord()}; }
