// Reads arbitrary text as an XDLG layout; a layout that reads is made into a
// dialog and its edit items are run through the range guard.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/ui/Dialogs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  DialogLayout layout;
  std::string error;
  if (!ParseDialogLayout(text, layout, &error)) return 0;
  DialogRef dialog = NewDialogFromLayout(layout, 2, nullptr, nullptr);
  if (!dialog) return 0;
  for (const auto& item : layout.items) {
    if (item.kind == kEditDialogItem) {
      GetDialogItemNumberInRange(dialog, item.number, -100, 100, true);
      DialogUserKey(dialog, 'x', 0, true);
      DialogUserKey(dialog, kBackspaceKey, 0, true);
    } else if (item.kind == kListDialogItem) {
      SetDialogListRowText(dialog, item.number, 0, item.text);
      DialogUserPickListRow(dialog, item.number, 0, 2, kControlDown);
    } else {
      DialogUserClickItem(dialog, item.number, 0);
    }
  }
  DialogUserKey(dialog, kTabKey, 0, true);
  DialogUserKey(dialog, kReturnKey, 0, true);
  DisposeDialog(dialog);
  return 0;
}
