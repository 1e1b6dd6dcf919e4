#include "board/editing/hooks/BoardEditingHooks.h"

BoardEditingHooks gBoardEditingHooks;

namespace {

// A member with a default names what the default does; a member without one
// must be filled by a program that has the part bringing it.
const HookMember kBoardEditingHookMembers[] = {
    QUORL_HOOK(BoardEditingHooks, designContentClick, "the default ignores clicks in the design area"),
    QUORL_HOOK(BoardEditingHooks, designKeyCommand, "the default ignores keys in the design area"),
    QUORL_HOOK(BoardEditingHooks, preparePlacementFootprint, "the default prepares no placement"),
    QUORL_HOOK(BoardEditingHooks, trackToolCursor, "the default tracks no placement shadow"),
    QUORL_HOOK(BoardEditingHooks, eraseCursorCrossHair, "the default marks the cross-hair not shown"),
    QUORL_HOOK(BoardEditingHooks, showCursorCoordinates, "the default shows no coordinates"),
    QUORL_HOOK(BoardEditingHooks, requestPlacementShadow, "the default has no shadow to rebuild"),
    QUORL_HOOK(BoardEditingHooks, selectionDoubleClick, "the default leaves double clicks to the selection"),
    QUORL_HOOK(BoardEditingHooks, clickTraceOrTie, "the default leaves clicks to the selection"),
    QUORL_HOOK(BoardEditingHooks, zoomToolClick, "the default disarms the zoom tool"),
    QUORL_HOOK(BoardEditingHooks, runRouter, "the default drops the pending route"),
    QUORL_HOOK(BoardEditingHooks, validateDesignData, "the default drops the validation request"),
    QUORL_HOOK(BoardEditingHooks, makeInitialBackup, nullptr),
    QUORL_HOOK(BoardEditingHooks, rotateBackups, nullptr),
    QUORL_HOOK(BoardEditingHooks, saveDesignCommand, "the default saves a design to its own file"),
    QUORL_HOOK(BoardEditingHooks, installMenuBarForTool, "the default keeps the menu bar"),
    QUORL_HOOK(BoardEditingHooks, doMenuCommandId, "the default ignores the command"),
    QUORL_HOOK(BoardEditingHooks, markAllDrcProblems, "the default marks nothing"),
    QUORL_HOOK(BoardEditingHooks, endDrcReport, "the default closes the design's report flag"),
    QUORL_HOOK(BoardEditingHooks, buildToolFootprint, "the default builds no tool footprint"),
    QUORL_HOOK(BoardEditingHooks, useGeneratedFootprint, "the default builds no generated footprint"),
    QUORL_HOOK(BoardEditingHooks, rotateSelection, "the default rotates nothing"),
    QUORL_HOOK(BoardEditingHooks, askIncrementalRotation, "the default cancels the question"),
    QUORL_HOOK(BoardEditingHooks, openFootprintEditorForPlacement, "the default opens no editor"),
    QUORL_HOOK(BoardEditingHooks, renameLibraryFootprint, "the default renames nothing"),
    QUORL_HOOK(BoardEditingHooks, previewNames, "the default gives the channel's file name and no footprint"),
    QUORL_HOOK(BoardEditingHooks, drawPreviewElements, "the default draws nothing"),
    QUORL_HOOK(BoardEditingHooks, switchLibraryChannel, "the default keeps the channel"),
    QUORL_HOOK(BoardEditingHooks, showLibraryPopUp, "the default shows no pop-up"),
    QUORL_HOOK(BoardEditingHooks, libraryCommand, "the default handles no pop-up command"),
    QUORL_HOOK(BoardEditingHooks, shadowFootprint, "the default has nothing to place"),
    QUORL_HOOK(BoardEditingHooks, pickUpShadow, "the default has no device picked up"),
    QUORL_HOOK(BoardEditingHooks, pickUpMove, "the default draws no rat lines"),
    QUORL_HOOK(BoardEditingHooks, pickUpEraseRats, "the default draws no rat lines"),
    QUORL_HOOK(BoardEditingHooks, textEntryIdle, "the default has no field"),
    QUORL_HOOK(BoardEditingHooks, textEntryActivate, "the default has no field"),
    QUORL_HOOK(BoardEditingHooks, textEntryKey, "the default has no field"),
    QUORL_HOOK(BoardEditingHooks, textEntryDraw, "the default has no field"),
    QUORL_HOOK(BoardEditingHooks, textEntryContents, "the default has no field"),
    QUORL_HOOK(BoardEditingHooks, disposeTextEntry, "the default has no field"),
    QUORL_HOOK(BoardEditingHooks, editNetNameDialog, "the default cancels"),
    QUORL_HOOK(BoardEditingHooks, editDeviceAttributesDialog, "the default cancels"),
    QUORL_HOOK(BoardEditingHooks, editLabelTextDialog, "the default cancels"),
    QUORL_HOOK(BoardEditingHooks, editLabelText, "the default cancels"),
    QUORL_HOOK(BoardEditingHooks, editPinAttributes, "the default cancels"),
    QUORL_HOOK(BoardEditingHooks, makeDrillTemplate, nullptr),
    QUORL_HOOK(BoardEditingHooks, makeSolderMask, nullptr),
    QUORL_HOOK(BoardEditingHooks, makePlaneMask, nullptr),
    QUORL_HOOK(BoardEditingHooks, makeOutlineTemplate, nullptr),
    QUORL_HOOK(BoardEditingHooks, moveElementsToLayer, nullptr),
    QUORL_HOOK(BoardEditingHooks, editorReadoutWindow, "the default has no editor open"),
    QUORL_HOOK(BoardEditingHooks, textOwner, "the default knows no owner beside the design"),
    QUORL_HOOK(BoardEditingHooks, undoEditorOperation, nullptr),
    QUORL_HOOK(BoardEditingHooks, editorSnapGrid, nullptr),
    QUORL_HOOK(BoardEditingHooks, editorTextList, nullptr),
    QUORL_HOOK(BoardEditingHooks, editorTextMenuWindow, nullptr),
    QUORL_HOOK(BoardEditingHooks, editorDisplayTable, nullptr),
    QUORL_HOOK(BoardEditingHooks, footprintEditCommand, nullptr),
    QUORL_HOOK(BoardEditingHooks, editorSetLineWidth, nullptr),
    QUORL_HOOK(BoardEditingHooks, editorCurrentLineWidth, nullptr),
    QUORL_HOOK(BoardEditingHooks, selectAllInEditor, nullptr),
};

}  // namespace

HookRecordInfo BoardEditingHookRecord() {
  return HookRecordOf("gBoardEditingHooks", gBoardEditingHooks, kBoardEditingHookMembers);
}

