// The real board editor under scripts: items of the Edit, Text, Layout, Art,
// Scale and File menus chosen as a person chooses them (the adjust pass runs
// first and the item must be enabled), and keys of their equivalents; the
// designs are saved and read back.
#include <gtest/gtest.h>

#include <string>

#include "board/editing/state/EditingState.h"
#include "platform/core/Strings.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/BoardScriptFixture.h"

namespace {

class MenuScriptTest : public board_script::BoardScriptTest {
 protected:
  static int Devices(DesignRecord* g) {
    int n = 0;
    for (Handle h = g->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) ++n;
    return n;
  }
  static constexpr const char* kPrologue = "expect-window 264 1\n";
};

TEST_F(MenuScriptTest, MergeObjectsJoinsTheSelectedDevices) {
  auto [code, errors] = Run(std::string(kPrologue) +
                                "choose 2307\n"  // Select All Visible Layers
                                "dialog 303\n"   // merging electrical devices: Yes
                                "hit 1\n"
                                "end\n"
                                "choose 2314\n"  // Merge Objects
                                "choose 2205\n"  // Save
                                "quit\n",
                            {"board.QBD"});
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Saved("board.QBD");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Devices(g), 1);
}

TEST_F(MenuScriptTest, BoldAndASizeGoToTheSelectedTexts) {
  auto [code, errors] = Run(std::string(kPrologue) +
                                "hold shift\n"
                                "choose 2307\n"  // Select All Visible Text
                                "release shift\n"
                                "choose 2402\n"  // Bold
                                "choose 2419\n"  // 0.140
                                "choose 2205\n"
                                "quit\n",
                            {"board.QBD"});
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Saved("board.QBD");
  ASSERT_NE(g, nullptr);
  int texts = 0;
  for (TextRecord* t = g->textListHead; t; t = t->next) {
    if (TextFlag(t, kTextNotVisible)) continue;
    ++texts;
    EXPECT_EQ(TextStyleOf(t)->face, 1);
    EXPECT_EQ(TextStyleOf(t)->size, 140);
  }
  EXPECT_GT(texts, 0);
}

TEST_F(MenuScriptTest, GridSnapScaleAndLayerAttributesAreKeptInTheDesign) {
  DesignRecord* before = Saved("board.QBD");
  ASSERT_NE(before, nullptr);
  const uint8_t snap = before->snapToGridFlag;
  DisposeDesign(before);
  auto [code, errors] = Run(std::string(kPrologue) +
                                "choose 2524\n"         // Place Grid .050
                                "key 264 \"g\" ctrl\n"  // Grid Snap by its key
                                "choose 2711\n"         // Zoom In
                                "dialog 499\n"          // Assign Layer Attributes: layer 9, type 26
                                "pick 8 8\n"
                                "pick 7 25\n"
                                "hit 1\n"
                                "end\n"
                                "choose 2607\n"
                                "command 2205\n"
                                "quit\n",
                            {"board.QBD"});
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Saved("board.QBD");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->placeGridStep, 50);
  EXPECT_NE(g->snapToGridFlag, snap);
  EXPECT_EQ(g->viewScale, 20);
  EXPECT_EQ(g->layerAttributes[8], 26);
}

TEST_F(MenuScriptTest, SaveAsAsciiAsksTheDetailLevel) {
  auto [code, errors] = Run(std::string(kPrologue) +
                                "hold ctrl\n"
                                "dialog 1037\n"  // Robust
                                "pick 4 2\n"
                                "hit 1\n"
                                "end\n"
                                "file \"board.ASC\"\n"
                                "choose 2206\n"
                                "release ctrl\n"
                                "dialog 1037\n"  // Cancel: no file dialog, nothing written
                                "hit 2\n"
                                "end\n"
                                "choose 2245\n"
                                "quit\n",
                            {"board.QBD"});
  ASSERT_EQ(code, 0) << errors;
  const std::string text = testing_platform::ReadWholeFile(scratch_.File("board.ASC"));
  EXPECT_FALSE(text.empty());
}

}  // namespace
