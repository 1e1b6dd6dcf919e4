/*
 * Defines the global table of function pointers through which the shell reaches code installed by
 * other parts, and a list that names its members. The accessors combine the two into a
 * HookRecordInfo, so that the hooks can be examined by name. Callers such as the plot dialogs go
 * straight to the table and do not need the list.
 */
#include "board/shell/hooks/BoardShellHooks.h"

// Starts with the defaults given in the struct: closeDesignWindow points at the shell's own close,
// and the other members are null until something is assigned, so a caller has to test those before
// the call.
BoardShellHooks gBoardShellHooks;

namespace {

// A hook added to the struct needs a line here as well, or it is missing from the record. The text
// given for programMenuBar tells what applies without that hook; the other lines pass null
// instead.
const HookMember kBoardShellHookMembers[] = {
    QUORL_HOOK(BoardShellHooks, applyTextVisibility, nullptr),
    QUORL_HOOK(BoardShellHooks, closeLibraryChannel, nullptr),
    QUORL_HOOK(BoardShellHooks, closeLibraryCommand, nullptr),
    QUORL_HOOK(BoardShellHooks, deleteLibraryFootprint, nullptr),
    QUORL_HOOK(BoardShellHooks, deleteObjects, nullptr),
    QUORL_HOOK(BoardShellHooks, designRuleCommand, nullptr),
    QUORL_HOOK(BoardShellHooks, ecoCommand, nullptr),
    QUORL_HOOK(BoardShellHooks, editorFromChannelLibrary, nullptr),
    QUORL_HOOK(BoardShellHooks, editorLayerSets, nullptr),
    QUORL_HOOK(BoardShellHooks, editorScaleMenu, nullptr),
    QUORL_HOOK(BoardShellHooks, exportDrillReports, nullptr),
    QUORL_HOOK(BoardShellHooks, footprintEditorMenuState, nullptr),
    QUORL_HOOK(BoardShellHooks, footprintLayerTypes, nullptr),
    QUORL_HOOK(BoardShellHooks, freeScrapContents, nullptr),
    QUORL_HOOK(BoardShellHooks, libraryMaintenance, nullptr),
    QUORL_HOOK(BoardShellHooks, markFootprintEditorDirty, nullptr),
    QUORL_HOOK(BoardShellHooks, outputCommand, nullptr),
    QUORL_HOOK(BoardShellHooks, padHoleOption, nullptr),
    QUORL_HOOK(BoardShellHooks, plotToolsCommand, nullptr),
    QUORL_HOOK(BoardShellHooks, plotterOffsetDialog, nullptr),
    QUORL_HOOK(BoardShellHooks, printCommand, nullptr),
    QUORL_HOOK(BoardShellHooks, printDrillList, nullptr),
    QUORL_HOOK(BoardShellHooks, printerSetup, nullptr),
    QUORL_HOOK(BoardShellHooks, programMenuBar,
               "the board editor's bars by tool are installed; a program with bars of its own puts them here"),
    QUORL_HOOK(BoardShellHooks, programStart, nullptr),
    QUORL_HOOK(BoardShellHooks, rebuildFootprintMenu, nullptr),
    QUORL_HOOK(BoardShellHooks, routeCommand, nullptr),
    QUORL_HOOK(BoardShellHooks, routeImportCommand, nullptr),
    QUORL_HOOK(BoardShellHooks, routerExportCommand, nullptr),
    QUORL_HOOK(BoardShellHooks, selectChannelFootprint, nullptr),
    QUORL_HOOK(BoardShellHooks, textMenuState, nullptr),
    QUORL_HOOK(BoardShellHooks, exportIPC356Netlist, nullptr),
    QUORL_HOOK(BoardShellHooks, listImportCommand, nullptr),
    QUORL_HOOK(BoardShellHooks, viaStackEditor, nullptr),
    QUORL_HOOK(BoardShellHooks, closeDesignWindow, nullptr),
    QUORL_HOOK(BoardShellHooks, initPlotterSettings, nullptr),
    QUORL_HOOK(BoardShellHooks, newFootprintEditor, nullptr),
    QUORL_HOOK(BoardShellHooks, openFootprintEditor, nullptr),
    QUORL_HOOK(BoardShellHooks, closeFootprintEditor, nullptr),
    QUORL_HOOK(BoardShellHooks, saveFootprintEditor, nullptr),
    QUORL_HOOK(BoardShellHooks, layerRemapDialog, nullptr),
};

}  // namespace

HookRecordInfo BoardShellHookRecord() {
  return HookRecordOf("gBoardShellHooks", gBoardShellHooks, kBoardShellHookMembers);
}

// Returns a list even for a single record, so a caller can loop over it without relying on the
// number.
std::vector<HookRecordInfo> BoardShellHookRecords() { return {BoardShellHookRecord()}; }
