#include "board/outputs/hooks/OutputHooks.h"

OutputHooks gOutputHooks;

namespace {

const HookMember kOutputHookMembers[] = {
    QUORL_HOOK(OutputHooks, editPenAssignment, nullptr),
    QUORL_HOOK(OutputHooks, plotFromExport, nullptr),
    QUORL_HOOK(OutputHooks, plotImagingOptions, nullptr),
    QUORL_HOOK(OutputHooks, selectPlotTools, nullptr),
    QUORL_HOOK(OutputHooks, solderMaskOptions, nullptr),
    QUORL_TEST_SEAM(OutputHooks, askPickPlaceFormat, "the report tests answer with the stored format"),
    QUORL_TEST_SEAM(OutputHooks, askDrillFileSegmentation, "the report tests answer with their segment limit"),
};

}  // namespace

HookRecordInfo OutputHookRecord() { return HookRecordOf("gOutputHooks", gOutputHooks, kOutputHookMembers); }
