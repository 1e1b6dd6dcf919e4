/*
 * Defines the one hook record through which the editing code calls out, the two chains beside it,
 * and the table that describes the record's members to the start-up tests. Callers go through
 * gBoardEditingHooks, whose members start as the defaults written in the struct.
 * BoardEditingHookRecord joins the live record with the table, and BoardEditingHookRecords wraps
 * the result in a list. AskRotationOfSelection is here because it is itself the default of one
 * member.
 */
#include "board/editing/hooks/BoardEditingHooks.h"

#include "board/database/records/DesignRunState.h"
#include "board/shell/dialogs/RotationDialog.h"

// Some members start as nullptr, and a caller has to test those before the call, as
// TextListOwnerOf does with editorTextList. The others start as a function that can be called at
// once.
BoardEditingHooks gBoardEditingHooks;
HookChain<bool(DesignRecord* design, const WindowMessage* message)> gDesignContentClicks;
HookChain<bool(int16_t windowKind, TextOwner* owner)> gTextOwners;

// Default of askIncrementalRotation. Code that calls this function directly bypasses whatever a
// test has put into that member. Without a current design it answers false, which a caller cannot
// tell from a cancelled dialog.
bool AskRotationOfSelection(int16_t* angle, Point* centre) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return false;
  // The dialog gets the address of the design's own selection bounds, not a copy.
  return AskIncrementalRotation(&EditFields(design)->selectionBounds, angle, centre);
}

namespace {

// A member with a default names what the default does; a member without one
// must be filled by a program that has the part bringing it.
constexpr const char kTheDialogsTests[] = "the tests answer the dialog";

// The rows follow the order of the struct. A nullptr text goes with a member that starts as
// nullptr, and a description with one that has a working default, so both places must change
// together: giving makeSolderMask a default, for example, means replacing its nullptr here with
// words on what that default does. The QUORL_TEST_SEAM rows are the members whose defaults are the
// editing code's own work; their text tells why a test replaces them. A member added to the struct
// needs its row here as well.
const HookMember kBoardEditingHookMembers[] = {
    QUORL_HOOK(BoardEditingHooks, runRouter, "the default drops the pending route"),
    QUORL_HOOK(BoardEditingHooks, makeInitialBackup, nullptr),
    QUORL_HOOK(BoardEditingHooks, rotateBackups, nullptr),
    QUORL_HOOK(BoardEditingHooks, markAllDrcProblems, "the default marks nothing"),
    QUORL_HOOK(BoardEditingHooks, endDrcReport, "the default closes the design's report flag"),
    QUORL_HOOK(BoardEditingHooks, preparePlacementFootprint, "the default prepares no placement"),
    QUORL_HOOK(BoardEditingHooks, buildToolFootprint, "the default builds no tool footprint"),
    QUORL_HOOK(BoardEditingHooks, useGeneratedFootprint, "the default builds no generated footprint"),
    QUORL_HOOK(BoardEditingHooks, openFootprintEditorForPlacement, "the default opens no editor"),
    QUORL_HOOK(BoardEditingHooks, renameLibraryFootprint, "the default renames nothing"),
    QUORL_HOOK(BoardEditingHooks, previewNames, "the default gives the channel's file name and no footprint"),
    QUORL_HOOK(BoardEditingHooks, drawPreviewElements, "the default draws nothing"),
    QUORL_HOOK(BoardEditingHooks, switchLibraryChannel, "the default keeps the channel"),
    QUORL_HOOK(BoardEditingHooks, showLibraryPopUp, "the default shows no pop-up"),
    QUORL_HOOK(BoardEditingHooks, libraryCommand, "the default handles no pop-up command"),
    QUORL_HOOK(BoardEditingHooks, shadowFootprint, "the default has nothing to place"),
    QUORL_HOOK(BoardEditingHooks, editNetNameDialog, "the default cancels"),
    QUORL_HOOK(BoardEditingHooks, editDeviceAttributesDialog, "the default cancels"),
    QUORL_HOOK(BoardEditingHooks, editLabelTextDialog, "the default cancels"),
    QUORL_HOOK(BoardEditingHooks, makeDrillTemplate, nullptr),
    QUORL_HOOK(BoardEditingHooks, makeSolderMask, nullptr),
    QUORL_HOOK(BoardEditingHooks, makePlaneMask, nullptr),
    QUORL_HOOK(BoardEditingHooks, makeOutlineTemplate, nullptr),
    QUORL_HOOK(BoardEditingHooks, moveElementsToLayer, nullptr),
    QUORL_HOOK(BoardEditingHooks, repairElementPoints, nullptr),
    QUORL_HOOK(BoardEditingHooks, editorReadoutWindow, "the default has no editor open"),
    QUORL_HOOK(BoardEditingHooks, undoEditorOperation, nullptr),
    QUORL_HOOK(BoardEditingHooks, editorSnapGrid, nullptr),
    QUORL_HOOK(BoardEditingHooks, editorTextList, nullptr),
    QUORL_HOOK(BoardEditingHooks, editorTextMenuWindow, nullptr),
    QUORL_HOOK(BoardEditingHooks, editorDisplayTable, nullptr),
    QUORL_HOOK(BoardEditingHooks, footprintEditCommand, nullptr),
    QUORL_HOOK(BoardEditingHooks, editorSetLineWidth, nullptr),
    QUORL_HOOK(BoardEditingHooks, editorCurrentLineWidth, nullptr),
    QUORL_HOOK(BoardEditingHooks, selectAllInEditor, nullptr),
    QUORL_HOOK(BoardEditingHooks, footprintPictureSelection, nullptr),
    QUORL_HOOK(BoardEditingHooks, drawFootprintPicture, nullptr),
    QUORL_HOOK(BoardEditingHooks, copyEditorSelection, nullptr),
    QUORL_HOOK(BoardEditingHooks, cutEditorSelection, nullptr),
    QUORL_HOOK(BoardEditingHooks, pasteIntoEditor, nullptr),
    QUORL_TEST_SEAM(BoardEditingHooks, designKeyCommand, "the window's tests count the keys it hands on"),
    QUORL_TEST_SEAM(BoardEditingHooks, saveDesignCommand, "the window's tests answer the save"),
    QUORL_TEST_SEAM(BoardEditingHooks, installMenuBarForTool, "the tests keep the menu bar they built"),
    QUORL_TEST_SEAM(BoardEditingHooks, rotateSelection, "the palette's tests see the rotation asked for"),
    QUORL_TEST_SEAM(BoardEditingHooks, askIncrementalRotation, kTheDialogsTests),
    QUORL_TEST_SEAM(BoardEditingHooks, editLabelText, kTheDialogsTests),
    QUORL_TEST_SEAM(BoardEditingHooks, editPinAttributes, kTheDialogsTests),
};

}  // namespace

// The string is the name under which the record is reported and must follow the variable if that
// is renamed.
HookRecordInfo BoardEditingHookRecord() {
  return HookRecordOf("gBoardEditingHooks", gBoardEditingHooks, kBoardEditingHookMembers);
}

// Returns a list although there is one record, so a second record of this library can be added
// here without changing the callers.
std::vector<HookRecordInfo> BoardEditingHookRecords() { return {BoardEditingHookRecord()}; }
