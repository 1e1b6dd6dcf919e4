// The Font submenu of the Text menu: each installed family once, sorted, with
// no foundry copies and no blanks around the names; the check mark follows
// the font of the front design's text style, and no item is checked when
// that font is not listed or no design is in front.
#include <QString>

#include "board/shell/app/MenuAdjust.h"
#include "board/shell/settings/BuiltInTables.h"
#include "platform/draw/Fonts.h"
#include "tests/board/support/AppShellSupport.h"

namespace {

class FontMenuTest : public AppShellTest {
 protected:
  void SetUp() override {
    AppShellTest::SetUp();
    gFontMenuCheckedItem = 0;
    menu_ = GetMenuHandle(kFontMenuId);
    ASSERT_NE(menu_, nullptr);
    ExpandFontsItem(menu_);
    BuildFontTable();
  }

  std::vector<int16_t> CheckedItems() {
    AdjustMenuBar(false);
    std::vector<int16_t> checked;
    for (int16_t i = 1; i <= CountMenuItems(menu_); ++i)
      if (IsMenuItemChecked(menu_, i)) checked.push_back(i);
    return checked;
  }

  int16_t ItemNamed(const char* name) {
    for (int16_t i = 1; i <= CountMenuItems(menu_); ++i)
      if (QString::fromStdString(GetMenuItemText(menu_, i)).compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
        return i;
    return 0;
  }

  MenuRef menu_ = nullptr;
};

TEST(FontMenuNames, FoundryCopiesAndBlanksAreDropped) {
  struct Case {
    const char* listed;
    const char* shown;
  } cases[] = {
      {"DejaVu Sans", "DejaVu Sans"},
      {"Bitstream Vera Sans [Bitstream]", "Bitstream Vera Sans"},
      {"Nimbus Sans [URW]", "Nimbus Sans"},
      {"Trailing Blank  ", "Trailing Blank"},
      {"  Leading", "Leading"},
      {"Brackets [in] the middle", "Brackets [in] the middle"},
      {" [Foundry]", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(FontMenuFamilyName(c.listed), c.shown) << c.listed;
}

TEST_F(FontMenuTest, EachFamilyOnceSortedAndTrimmed) {
  const int16_t count = CountMenuItems(menu_);
  ASSERT_GT(count, 3);
  for (int16_t i = 1; i <= count; ++i) {
    QString name = QString::fromStdString(GetMenuItemText(menu_, i));
    SCOPED_TRACE(name.toStdString());
    EXPECT_FALSE(name.isEmpty());
    EXPECT_EQ(name, name.trimmed());
    EXPECT_FALSE(name.endsWith(QLatin1Char(']')));
    if (i > 1) {
      QString before = QString::fromStdString(GetMenuItemText(menu_, int16_t(i - 1)));
      // Strictly ascending without case: sorted, and no family twice.
      EXPECT_LT(before.compare(name, Qt::CaseInsensitive), 0) << before.toStdString();
    }
  }
  for (const char* pinned : {"Arial", "Courier", "Helvetica", "Liberation Sans", "Times"})
    EXPECT_GT(ItemNamed(pinned), 0) << pinned;
}

TEST_F(FontMenuTest, TheCheckMarkFollowsTheFrontDesignsFont) {
  EXPECT_TRUE(CheckedItems().empty());  // no design: no style to reflect

  ASSERT_EQ(DoMenuCommandId(nullptr, 2201), 1);
  DesignRecord* design = gCurrentDesign;
  ASSERT_NE(design, nullptr);
  ASSERT_NE(design->defaultStyle, nullptr);
  const int16_t shown = FontMenuItemOfStyle(design->defaultStyle);
  ASSERT_GT(shown, 0);
  EXPECT_EQ(CheckedItems(), std::vector<int16_t>{shown});

  Str255 courier;
  StringToPStr("Courier", courier);
  SetTextStyleFontName(design->defaultStyle, courier);
  const int16_t courierItem = ItemNamed("Courier");
  ASSERT_GT(courierItem, 0);
  EXPECT_EQ(CheckedItems(), std::vector<int16_t>{courierItem});  // moved, not added

  design->defaultStyle->fontNumber = 32001;  // a font the menu does not list
  EXPECT_TRUE(CheckedItems().empty());
  EXPECT_EQ(gFontMenuCheckedItem, 0);
}

}  // namespace
