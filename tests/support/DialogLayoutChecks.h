// The layouts of a program's dialogs: each loads from the program's
// resources with the items its procedure uses, in order and of their kinds,
// every item inside the dialog.
//
//   dialog_checks::ExpectLayoutItems({303, {{1, kButtonDialogItem}, {3, kStaticDialogItem}}});
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/ui/Dialogs.h"

namespace dialog_checks {

struct LayoutItems {
  int32_t id;
  std::vector<std::pair<int16_t, DialogItemKind>> items;
};

inline void ExpectLayoutItems(const LayoutItems& c) {
  SCOPED_TRACE(c.id);
  DialogLayout layout;
  std::string error;
  ASSERT_TRUE(LoadDialogLayout(c.id, layout, &error)) << error;
  ASSERT_EQ(layout.items.size(), c.items.size());
  for (size_t i = 0; i < c.items.size(); ++i) {
    EXPECT_EQ(layout.items[i].number, c.items[i].first);
    EXPECT_EQ(layout.items[i].kind, c.items[i].second);
    const Rect& r = layout.items[i].rect;
    EXPECT_GE(r.left, 0);
    EXPECT_GE(r.top, 0);
    EXPECT_LE(r.right, layout.width);
    EXPECT_LE(r.bottom, layout.height);
  }
}

}  // namespace dialog_checks
