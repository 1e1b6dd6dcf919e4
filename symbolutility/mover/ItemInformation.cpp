/*
 * Runs a modal dialog over a vector of library entries that the caller owns, editing them directly
 * with no working copy. A record on the stack carries the vector, the row shown and a changed flag
 * to the dialog procedure through the dialog's user data. The fields are filled from the entry
 * shown and stored back before the row moves or the dialog ends; the changed flag then goes back
 * to the caller.
 */
#include "symbolutility/mover/ItemInformation.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <string>

#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {

enum : int16_t { kNameItem = 1, kClassItem = 2, kPreviousItem = 3, kNextItem = 4, kExitItem = 5 };

struct ItemInformation {
  std::vector<SymbolLibraryEntry>* entries;
  int32_t row;
  bool changed = false;
};

void ShowRow(DialogRef dialog, const ItemInformation& info) {
  const StoredLibraryEntry& e = (*info.entries)[size_t(info.row)].stored;
  // The name is a length byte followed by its characters. The length comes from the stored entry,
  // so it is capped before it serves as a count of bytes to read.
  SetDialogItemText(
      dialog, kNameItem,
      std::string(reinterpret_cast<const char*>(e.name + 1), std::min<size_t>(e.name[0], kMaxSymbolNameLength)));
  SetDialogItemNumber(dialog, kClassItem, int32_t(e.classId));
  EnableDialogItem(dialog, kPreviousItem, info.row > 0);
  EnableDialogItem(dialog, kNextItem, info.row + 1 < int32_t(info.entries->size()));
}

// The edits go into the entry shown, unless the name was emptied.
void StoreRow(DialogRef dialog, ItemInformation* info) {
  const std::string name = GetDialogItemText(dialog, kNameItem).substr(0, kMaxSymbolNameLength);
  // Returning here also drops a class ID typed beside the emptied name: the entry keeps both old
  // values.
  if (name.empty()) return;
  StoredLibraryEntry& e = (*info->entries)[size_t(info->row)].stored;
  // Zero filled, so the comparison and the copy below cover the whole field and no end of a longer
  // old name stays behind the new one.
  uint8_t stored[sizeof e.name] = {};
  stored[0] = uint8_t(name.size());
  std::memcpy(stored + 1, name.data(), name.size());
  // The ID is shown and typed as a signed number but kept unsigned: -1 goes back in as 0xFFFFFFFF.
  const uint32_t classId = uint32_t(GuardedDialogNumber(dialog, kClassItem, INT32_MIN, INT32_MAX, true));
  if (std::memcmp(stored, e.name, sizeof stored) != 0 || classId != e.classId) info->changed = true;
  std::memcpy(e.name, stored, sizeof stored);
  e.classId = classId;
}

int16_t ItemInformationProc(DialogRef dialog, const DialogMessage* message) {
  auto* info = static_cast<ItemInformation*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      ShowRow(dialog, *info);
      return 0;
    case kDialogCloseBox:
      // Closing the window stores the edits just as Exit does; neither way out discards them.
      StoreRow(dialog, info);
      EndDialogWithItem(dialog, kExitItem);
      return 1;
    case kDialogItemHit:
      switch (message->item) {
        case kNameItem: {
          const std::string name = GetDialogItemText(dialog, kNameItem);
          if (name.size() > kMaxSymbolNameLength)
            SetDialogItemText(dialog, kNameItem, name.substr(0, kMaxSymbolNameLength));
          return 1;
        }
        case kClassItem: {
          // Only a signed number is kept; anything else is refused with a beep.
          const std::string typed = GetDialogItemText(dialog, kClassItem);
          for (size_t i = 0; i < typed.size(); ++i)
            if (!std::isdigit(static_cast<unsigned char>(typed[i])) && !(i == 0 && typed[i] == '-')) {
              MessageBeep(0);
              break;
            }
          GuardedDialogNumber(dialog, kClassItem, INT32_MIN, INT32_MAX, true);
          return 1;
        }
        case kPreviousItem:
        case kNextItem:
          // StoreRow writes to the entry at info->row, so it must run before the row moves.
          StoreRow(dialog, info);
          info->row = std::clamp<int32_t>(info->row + (message->item == kNextItem ? 1 : -1), 0,
                                          int32_t(info->entries->size()) - 1);
          ShowRow(dialog, *info);
          return 1;
        case kExitItem:
          StoreRow(dialog, info);
          EndDialogWithItem(dialog, kExitItem);
          return 1;
        default:
          return 0;
      }
    default:
      return 0;
  }
}

}  // namespace

bool ShowItemInformation(std::vector<SymbolLibraryEntry>* entries, int32_t row) {
  if (row < 0 || row >= int32_t(entries->size())) return false;
  ItemInformation info{entries, row};
  RunModalDialog(kItemInformationDialogId, kCommonDialogFlags, ItemInformationProc, &info);
  return info.changed;
}
