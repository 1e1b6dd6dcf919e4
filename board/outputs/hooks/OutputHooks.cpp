/*
 * Keeps the single record of hooks that the plots, masks and reports call through, and supplies
 * two of its defaults by passing the question on to the shell's dialogs. The member table lists
 * the record's hooks for the start-up tests.
 */
#include "board/outputs/hooks/OutputHooks.h"

#include "board/shell/dialogs/FabToolDialogs.h"
#include "board/shell/dialogs/NetDeviceDialogs.h"

OutputHooks gOutputHooks;

bool SelectPlotTools(int16_t windowKind, bool checkTools) {
  return checkTools ? SelectCheckToolsForOutput(windowKind) : SelectToolsForOutput(windowKind, 1);
}

bool AskSolderMaskOptions(uint8_t options[3]) {
  // All vias, line graphics, skip the selected elements (tooling/Masks.h).
  return SolderMaskOptionsDialog(&options[0], &options[1], &options[2]);
}

namespace {

// plotFromExport is the plain hook and starts empty, so a program must fill it; the test seams
// start with a default that already works.
const HookMember kOutputHookMembers[] = {
    QUORL_HOOK(OutputHooks, plotFromExport, nullptr),
    QUORL_TEST_SEAM(OutputHooks, askPickPlaceFormat, "the report tests answer with the stored format"),
    QUORL_TEST_SEAM(OutputHooks, askDrillFileSegmentation, "the report tests answer with their segment limit"),
    QUORL_TEST_SEAM(OutputHooks, plotImagingOptions, "the pen plot tests ask nothing"),
    QUORL_TEST_SEAM(OutputHooks, selectPlotTools, "the pen plot tests plot the tools as selected"),
    QUORL_TEST_SEAM(OutputHooks, solderMaskOptions, "the mask tests answer the options"),
};

}  // namespace

HookRecordInfo OutputHookRecord() { return HookRecordOf("gOutputHooks", gOutputHooks, kOutputHookMembers); }

std::vector<HookRecordInfo> BoardOutputHookRecords() { return {OutputHookRecord()}; }
