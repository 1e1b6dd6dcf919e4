// The drill table built from the design's drill templates: rows by symbol
// number across every template, the counts, the millimetre column, the
// chart's lines and texts in the internal footprint, and the messages.
#include <gtest/gtest.h>

#include "board/editing/state/EditingState.h"
#include "board/footprints/creation/InternalFootprint.h"
#include "board/outputs/tooling/DrillTable.h"
#include "board/outputs/tooling/Templates.h"
#include "board/shell/designs/LibraryChannels.h"
#include "tests/board/outputs/tooling/ToolingTestSupport.h"

namespace {

// The tests read the finished table back from the global internal footprint: its elements hold the
// ruling lines and the drill symbols, its text list the headings and figures.
class DrillTableTest : public ToolingTest {
 protected:
  void TearDown() override {
    // The footprint is a global that outlives a test, so a table left there could be found by the
    // next one; Refusals, for one, expects none to be present.
    DiscardInternalFootprint();
    ToolingTest::TearDown();
  }
  // A design whose only objects are drill templates of the sizes given.
  void TemplatesOf(std::vector<std::vector<int16_t>> templates) {
    OpenEmptyDesign();
    int16_t number = 0;
    for (const auto& sizes : templates) {
      // One inner list becomes one template object, numbered from 1, with a marker for each size
      // in it.
      Handle t = cad_fixture::AddObject(gCurrentDesign, ++number, kDrillTemplateName, "", "", false);
      for (int16_t size : sizes) report_fixture::AddElement(t, kMarkerKind, 40, size, size, 0, 31, Point{500, 500}, 20);
    }
  }
  static std::vector<std::string> TableTexts() {
    std::vector<std::string> out;
    for (TextRecord* t = gInternalFootprint.textHead; t; t = t->next) {
      Str255 s;
      GetTextString(t, gInternalFootprint.pool, s);
      out.push_back(PStrToString(s));
    }
    return out;
  }
};

TEST_F(DrillTableTest, RowsFollowTheSymbolNumbersAcrossAllTemplates) {
  TemplatesOf({{35, 40}, {35, 28}});
  ASSERT_TRUE(MakeDrillTable());
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"2 Drill Templates exist in this design!"});
  EXPECT_EQ(gCurrentDesign->drillSizeCount, 3);
  // Four headings, then three texts a row, since the symbol column is drawn as a marker. Size 35
  // occurs in both templates and so shares row 1 with a quantity of 2; 40 and 28 open rows 2 and
  // 3.
  EXPECT_EQ(TableTexts(), (std::vector<std::string>{"Symbol", "Qty", "Mils", "mm", "2", "35", ".88", "1", "40", "1.01",
                                                    "1", "28", ".71"}));
  // The templates' symbols carry the row numbers.
  std::vector<int16_t> numbers;
  for (Handle h : Objects())
    for (const DesignElement& e : Elements(h)) numbers.push_back(e.pinIndex);
  EXPECT_EQ(numbers, (std::vector<int16_t>{1, 2, 1, 3}));

  const InternalFootprint& f = gInternalFootprint;
  ASSERT_TRUE(f.present);
  // Four frame lines, three column dividers, three row lines and three symbols, in that order,
  // which puts the first symbol at index 10.
  ASSERT_EQ(f.elementCount, 4 + 3 + 3 + 3);
  const DesignElement* e = HandleAs<DesignElement>(f.elements);
  EXPECT_EQ(e[1].point.v, 800) << "the frame's bottom: 4 rows of 200";
  EXPECT_EQ(e[1].param[1], 1840);
  EXPECT_EQ(e[4].point.h, 460) << "the first column divider";
  EXPECT_EQ(e[4].param[2], 800);
  const DesignElement& symbol = e[10];
  EXPECT_EQ(symbol.kind, kMarkerKind);
  EXPECT_EQ(symbol.param[0], 100);
  EXPECT_EQ(symbol.pinIndex, 1);
  // The symbol sits in the middle of its cell: 200 for the heading row plus half of 200, and half
  // of the 460 column across.
  EXPECT_EQ(symbol.point.v, 300);
  EXPECT_EQ(symbol.point.h, 230);
  EXPECT_EQ(f.bounds.bottom, 802);
  EXPECT_EQ(f.bounds.right, 1842);
  EXPECT_EQ(f.textHead->style->size, 90);
  EXPECT_EQ(f.textHead->next->stored.bounds.left, 580);
  EXPECT_EQ(f.textHead->next->stored.bounds.top, 40);
}

TEST_F(DrillTableTest, Refusals) {
  TemplatesOf({});
  EXPECT_FALSE(MakeDrillTable());
  // A template whose one marker has size 0 yields no row, so the refusal differs from that of a
  // design without templates.
  TemplatesOf({{0}});
  EXPECT_FALSE(MakeDrillTable());
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{kNoDrillTemplateMessage, kEmptyDrillTableMessage}));
  EXPECT_FALSE(gInternalFootprint.present);
}

TEST(DrillTableMillimetres, HundredthsWithThePointBeforeTheLastTwoDigits) {
  // The hundredths are cut off, not rounded: 35 mils are 0.889 mm and give .88, 125 are 3.175 and
  // give 3.17. No zero stands before the point, but two digits always follow it.
  const std::pair<int16_t, const char*> cases[] = {{35, ".88"},     {125, "3.17"}, {40, "1.01"},
                                                   {1000, "25.40"}, {3, ".07"},    {0, ".00"}};
  for (const auto& [mils, text] : cases) EXPECT_EQ(DrillSizeMillimetres(mils), text) << mils;
}

TEST_F(DrillTableTest, TheCommandHandsTheTableToThePlaceTool) {
  TemplatesOf({{35}});
  GetDrillTableCommand();
  // With a single template the message that counts the templates does not appear.
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{kDrillTableReadyMessage});
  EXPECT_EQ(ToolMode(gCurrentDesign), 4);
  EXPECT_EQ(gLibraryChannelIndex, kChannelInternal);
}

}  // namespace
