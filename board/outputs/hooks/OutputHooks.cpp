#include "board/outputs/hooks/OutputHooks.h"

OutputHooks gOutputHooks;

namespace {

const HookMember kOutputHookMembers[] = {
    QUORL_HOOK(OutputHooks, editPenAssignment, nullptr),
    QUORL_HOOK(OutputHooks, plotFromExport, nullptr),
    QUORL_HOOK(OutputHooks, plotImagingOptions, nullptr),
    QUORL_HOOK(OutputHooks, selectPlotTools, nullptr),
    QUORL_HOOK(OutputHooks, solderMaskOptions, nullptr),
};

}  // namespace

HookRecordInfo OutputHookRecord() { return HookRecordOf("gOutputHooks", gOutputHooks, kOutputHookMembers); }
