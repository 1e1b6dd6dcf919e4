/*
 * Handles the menu command that joins the selected objects of the current design into one.
 * EditHandler passes it to MergeSelectedObjects, which sorts the selection by kind, asks for
 * confirmation, then merges pair by pair through MergeObjects and RetargetPinTies. Selection lives
 * in a flag bit on each object, so the emptied objects are removed by leaving that bit set on
 * them, clearing it on the survivor and running the ordinary delete. The selection state is
 * rebuilt around the survivor afterwards.
 */
#include "board/outputs/tooling/MergeCommand.h"

#include <vector>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/editing/scrap/Scrap.h"
#include "board/editing/state/EditingState.h"
#include "board/outputs/tooling/ObjectMerge.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "kit/BitStrings.h"

namespace {

constexpr uint16_t kMergeObjectsCommand = 2314;
constexpr int32_t kObjectSelectedBit = 0;
constexpr int32_t kObjectGraphicBit = 2;
constexpr int32_t kObjectKeepsNameBit = 5;

DesignObject* ObjectOf(Handle h) { return HandleAs<DesignObject>(h); }
bool IsSelected(Handle h) { return BitTst(ObjectOf(h)->flags, kObjectSelectedBit); }

uint8_t EditHandler(MenuCommandContext* c) {
  if (c->id == kMergeObjectsCommand && c->kind == kDesignWindowKind) {
    MergeSelectedObjects();
    return 1;
  }
  return 0;
}

}  // namespace

// An `after` that is 0 or no longer a valid handle restarts the walk at the list head. Passing
// each result back in visits the selected objects in list order.
Handle FirstSelectedObject(Handle after) {
  DesignRecord* g = gCurrentDesign;
  if (!g) return 0;
  Handle h = after && IsValidHandle(after) ? ObjectOf(after)->next : g->objectListHead;
  for (; h && IsValidHandle(h); h = ObjectOf(h)->next)
    if (h != after && IsSelected(h)) return h;
  return 0;
}

int16_t ClassifySelectedObjects() {
  DesignRecord* g = gCurrentDesign;
  if (!g || !g->objectListHead) return -1;
  int32_t electrical = 0, graphic = 0;
  for (Handle h = g->objectListHead; h && IsValidHandle(h); h = ObjectOf(h)->next) {
    if (!IsSelected(h)) continue;
    if (BitTst(ObjectOf(h)->flags, kObjectGraphicBit))
      ++graphic;
    else
      ++electrical;
  }
  // The order of the tests matters: one graphic and one electrical object give 3, not 0, because
  // the mixed case is decided before the counts of two or more are looked at.
  if (electrical + graphic == 0) return -2;
  if (electrical && graphic) return 3;
  if (graphic >= 2) return 2;
  if (electrical >= 2) return 1;
  return 0;
}

void MergeSelectedObjects() {
  DesignRecord* g = gCurrentDesign;
  if (!g) return;
  gStatusRefresh = 1;
  Handle target = FirstSelectedObject(0);
  // With nothing selected the command ends here without a message.
  if (!target) return;
  bool confirmed = false;
  switch (ClassifySelectedObjects()) {
    case -2:
      ShowErrorAlert("No selected devices were found.");
      return;
    case -1:
      ShowErrorAlert("The Design List is empty.");
      return;
    case 0:
      ShowErrorAlert("Operation can not be completed.");
      return;
    case 1:
      confirmed = ConfirmAlert(
          "Normally not Advisable : You are merging different electrical devices into ONE device. "
          "Is this what you want to do?",
          "Yes", "Cancel");
      break;
    case 2:
      confirmed = ConfirmAlert("Merge Hilited graphic objects.", "Merge", "NO");
      break;
    default:
      confirmed = ConfirmAlert(
          "Normally not Advisable : You are merging graphic objects with electrical devices into "
          "ONE object. Is this what you want to do?",
          "Yes", "Cancel");
      break;
  }
  if (!confirmed) return;
  std::vector<Handle> others;
  for (Handle h = FirstSelectedObject(target); h; h = FirstSelectedObject(h)) others.push_back(h);
  // `other` is a copy, so the swap leaves the list alone. With T, A, B selected and only A
  // carrying the bit, A takes in T and then B. With no bit on any of them the target changes each
  // time: A takes in T, then B takes in A.
  for (Handle other : others) {
    // The merge keeps the object that carries its own name.
    if (!BitTst(ObjectOf(target)->flags, kObjectKeepsNameBit)) std::swap(target, other);
    // Read before the merge because MergeObjects raises the count. If the target had 8 elements, a
    // tie on element 3 of the other object becomes a tie on element 11.
    const int32_t n = ObjectOf(target)->elementCount;
    if (MergeObjects(target, other)) RetargetPinTies(other, target, n);
  }
  // The emptied objects go the way Delete takes them; the merged one stays selected.
  DesignEditState* edit = EditState(g);
  // The delete works by selection, so the survivor must be deselected first or it would go too.
  BitClr(ObjectOf(target)->flags, kObjectSelectedBit);
  edit->selectedCount = int16_t(others.size());
  if (edit->currentObject == target) edit->currentObject = 0;
  // Delete takes a picked trace instead of the selection: none is picked now.
  DesignNetState* nets = NetState(g);
  const int32_t link = nets->currentLink;
  nets->currentLink = 0;
  DeleteBoardSelection(kDesignWindowKind, false);
  nets->currentLink = link;
  MarkDesignChanged();
  BitSet(ObjectOf(target)->flags, kObjectSelectedBit);
  edit->selectedCount = 1;
  edit->currentObject = target;
  edit->currentElement = 0;
  RefreshWindowControls(kDesignWindowKind, 1);
}

void InstallMergeCommand() { MenuGroupHandlers(2300).PutInFront("merge objects", EditHandler); }
