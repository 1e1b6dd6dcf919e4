/*
 * Carries out the print menu's commands and connects them, with the special tooling functions, to
 * the shell's and editor's hooks. A print command stores an output selector in the design, and
 * PrintOrPlotOutput reads it back to choose between the tools, a text list and the library
 * catalogue. The selector goes back to artwork once the job ends. The defaults' plot flag
 * overrides this route and sends tools to the pen plotter. InstallPrintCommands must run before
 * any of the hooks lead here.
 */
#include "board/outputs/printing/PrintCommands.h"

#include <cstring>

#include "board/editing/commands/DialogCommands.h"
#include "board/editing/dialogs/ToolingDialogs.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/outputs/hooks/OutputHooks.h"
#include "board/outputs/penplot/PenPlotJob.h"
#include "board/outputs/printing/ArtworkPrinting.h"
#include "board/outputs/printing/ListPrinting.h"
#include "board/outputs/tooling/DrillTable.h"
#include "board/outputs/tooling/Masks.h"
#include "board/outputs/tooling/ObjectMerge.h"
#include "board/outputs/tooling/Templates.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/FabToolDialogs.h"
#include "board/shell/dialogs/NamingDialogs.h"
#include "board/shell/dialogs/NetDeviceDialogs.h"
#include "board/shell/dialogs/OutputOptionDialogs.h"
#include "board/shell/dialogs/PrintPlotDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/ExtractCadTextCommand.h"
#include "board/shell/menus/FileMenu.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "platform/core/Strings.h"
#include "platform/ui/Events.h"
#include "platform/ui/Printing.h"

namespace {

constexpr uint16_t kLayoutGroup = 2500;
constexpr uint16_t kGetDrillTableCommand = 2551;

// Returns 1 only for the drill table command in a design window; any other id or window kind gets
// 0 and nothing is done here.
uint8_t LayoutCommands(MenuCommandContext* context) {
  if (context->id == kGetDrillTableCommand && context->kind == kDesignWindowKind) {
    GetDrillTableCommand();
    return 1;
  }
  return 0;
}

// The output selector of the design and of the defaults.
void SetOutputSelector(DesignRecord* design, int16_t selector) {
  design->printKind = selector;
  // There may be no defaults record; the design's own field is the one PrintOrPlotOutput reads.
  if (gDesignDefaults) gDesignDefaults->printSetting = selector;
}

}  // namespace

bool DoPrinterSetup() {
  DesignRecord* design = gCurrentDesign;
  if (!design) return false;
  // A reference into the design, so zeroing it after disposal clears the design's own field and
  // leaves no stale handle, and PrStlDialog gets the field's value as it stands after
  // DesignPrintRecord.
  Handle& record = design->printTrailer.printRecord;
  if (IsKeyDown(kVKControl) && IsKeyDown(kVKShift) && IsValidHandle(record)) {
    DisposePrintRecord(record);
    record = 0;
  }
  if (!DesignPrintRecord(design) || !PrStlDialog(record)) return false;
  int16_t& scale = design->printSettings.scale;
  // The order matters: an unset scale (0 or less) becomes 100, while 1 to 9 is raised to 10. This
  // correction stays even if the scale question is then cancelled.
  if (scale <= 0) scale = 100;
  if (scale < 10) scale = 10;
  // The question edits a copy, so cancelling keeps the old scale; an answer of 4 is stored as 10.
  int16_t asked = scale;
  if (AskOutputScale("Output scale:", "", 1000, &asked)) scale = asked < 10 ? int16_t(10) : asked;
  // This is the flag that makes PrintOrPlotOutput use the plotter, so finishing the set-up turns
  // output back to the printer. Cancelling the scale question does not prevent it, but cancelling
  // the page set-up does.
  if (gDesignDefaults) gDesignDefaults->printLayoutFlag = 0;
  gPrinterSetUpDone = 1;
  return true;
}

void PrintOrPlotOutput(int16_t windowKind, const LayerSet6* toolSets) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  // Cleared for every job, because loops that poll this flag would stop at once on a value left
  // over from an earlier one.
  gPlotOutputFailed = false;
  const int16_t selector = design->printKind;
  if (gDesignDefaults && gDesignDefaults->printLayoutFlag) {
    if (selector != kReportArtwork) {
      ShowErrorAlert("The plotter cannot be used to generate the selected artwork.");
      return;
    }
    if (design->showPlotDialogs && !ImagingOptionsDialog(windowKind)) return;
    // Nothing returns between the two menu bar calls, so the second one runs even when there are
    // no tool sets to plot.
    InstallMenuBarForTool(-1, 0, 0);
    if (toolSets) PlotComposites(toolSets);
    InstallMenuBarForTool(0, 0, 0);
    return;
  }
  switch (selector) {
    case kReportArtwork:
      if (!toolSets) return;
      if (design->showPrintDialogs && !PrintPenOptionsDialog(windowKind)) return;
      PrintDocument(design, toolSets, &gPlotOutputFailed);
      break;
    case kReportPartsList:
    case kReportNetList:
      PrintTextReport(design, selector, 0);
      break;
    case kReportCatalogue: {
      LibraryChannel* channel = WorkingLibraryChannel();
      // Stays an empty Pascal string when no library channel is working; the question is asked all
      // the same.
      Str255 name = {0};
      if (channel) PStrCopy(name, channel->fileSpec.name);
      const int16_t answer = AskPrintLibraryContents(name);
      // 1 prints names only and 2 prints pictures; any other answer leaves without printing and
      // without touching gCatalogueNamesOnly.
      if (answer != 1 && answer != 2) return;
      gCatalogueNamesOnly = answer == 1;
      PrintTextReport(design, selector, 0);
      break;
    }
    default:
      break;
  }
}

void PrintCommand(int16_t windowKind, uint16_t id) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  gPlotOutputFailed = false;
  switch (id) {
    case 2213:
      DoPrinterSetup();
      break;
    case 2271:
    case 2272: {
      const bool check = id == 2272;
      SetOutputSelector(design, kReportArtwork);
      // The dialogs edit the design's tools and print options; only a change
      // there marks the design changed, printing itself changes nothing.
      LayerSet6 before[kToolSlots];
      // Taken before the dialog runs, from the same tool set (check or fabrication) that the
      // dialog edits, so that the comparison after printing can see a change.
      std::memcpy(before, check ? design->checkTools : design->fabTools, sizeof before);
      const int16_t optionsBefore = design->plotOptionBits;
      const bool chosen = check ? SelectCheckToolsForOutput(windowKind) : SelectToolsForOutput(windowKind, 1);
      // What the dialog chose is printed.
      design = gCurrentDesign;
      if (chosen && design) {
        LayerSet6 tools[kToolSlots];
        // Printing and the later comparison both use this copy, so they work on the same tools.
        std::memcpy(tools, check ? design->checkTools : design->fabTools, sizeof tools);
        PrintOrPlotOutput(windowKind, tools);
        if (std::memcmp(tools, before, sizeof tools) != 0 || design->plotOptionBits != optionsBefore)
          MarkWindowDocumentDirty(windowKind);
      }
      // Looked up again and tested, since the current design may have changed or gone; it runs
      // after a cancelled dialog too.
      if (gCurrentDesign) SetOutputSelector(gCurrentDesign, kReportArtwork);
      break;
    }
    case 2275:
    case 2276:
    case 2278: {
      // The ids and the selectors do not run in the same order: 2275 gives 2 (net list), 2276
      // gives 1 (parts list) and 2278 gives 3 (catalogue).
      const int16_t kind = id == 2275 ? kReportNetList : id == 2276 ? kReportPartsList : kReportCatalogue;
      SetOutputSelector(design, kind);
      // The list kinds never read the tool sets, so null is enough; with the artwork selector it
      // would end the job at once.
      PrintOrPlotOutput(windowKind, nullptr);
      if (gCurrentDesign) SetOutputSelector(gCurrentDesign, kReportArtwork);
      break;
    }
  }
}

void InstallPrintCommands() {
  gBoardShellHooks.printCommand = PrintCommand;
  gBoardShellHooks.printDrillList = PrintDrillList;
  gBoardShellHooks.printerSetup = DoPrinterSetup;
  // Make Special Tooling builds its templates and masks here.
  gBoardEditingHooks.makeDrillTemplate = MakeDrillTemplate;
  gBoardEditingHooks.makeOutlineTemplate = MakeOutlineTemplate;
  gBoardEditingHooks.makeSolderMask = MakeSolderMask;
  // The hook passes six arguments and MakePlaneMask takes four, so the last two are dropped here.
  gBoardEditingHooks.makePlaneMask = [](int16_t kind, int16_t source, int16_t destination, int16_t clearance, int16_t,
                                        int16_t) { return MakePlaneMask(kind, source, destination, clearance); };
  // Edit > Move Elements To Layer moves what its dialog chose.
  gBoardEditingHooks.moveElementsToLayer = [](int16_t kind, int16_t destination, int16_t source,
                                              const MoveLayerChoices& choices) {
    return MoveElementsToLayer(kind, destination, source, choices.footprints, choices.nets, choices.texts);
  };
  gBoardEditingHooks.repairElementPoints = RepairElementPoints;
  MenuGroupHandlers(kLayoutGroup).PutInFront("drill table", LayoutCommands);
}
