// The real board editor under scripts: items of the Edit, Text, Layout, Art,
// Scale and File menus chosen as a person chooses them (the adjust pass runs
// first and the item must be enabled), and keys of their equivalents; the
// designs are saved and read back.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "board/editing/state/EditingState.h"
#include "platform/core/Strings.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/BoardScriptFixture.h"
#include "tests/board/support/ScriptedRun.h"
#include "tests/support/ScriptedRun.h"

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

// After a Ctrl shortcut the next plain choice of a custom item takes the
// remembered value without a question (the former code asked: the shortcut's
// adjust pass had left a request behind); chosen with Ctrl held, it asks.
TEST_F(MenuScriptTest, ACustomItemAsksOnlyWhenChosenWithCtrlHeld) {
  auto [code, errors] = Run(std::string(kPrologue) +
                                "key 264 \"a\" ctrl\n"  // Select All Visible Layers by its key
                                "choose 2901\n"         // the remembered custom line: no dialog
                                "hold ctrl\n"
                                "dialog 1257\n"
                                "paste 4 \"25\"\n"
                                "hit 1\n"
                                "end\n"
                                "choose 2901\n"
                                "release ctrl\n"
                                "expect-item-text 2901 \".025  Custom Line\"\n"
                                "key 264 \"a\" ctrl\n"
                                "choose 2901\n"
                                "choose 2205\n"
                                "quit\n",
                            {"board.QBD"});
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Saved("board.QBD");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(int32_t{g->windowSettings.customLineWidth[0]}, 25);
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

// With no window open, the items that act on the front design or footprint
// have nothing to act on and are off; with a design they are on again.
TEST_F(MenuScriptTest, ItemsWithNothingToActOnAreOffWithNoWindowOpen) {
  std::string script = std::string(kPrologue) + "close 264\nexpect-no-window 0\n";
  for (const char* id : {"2204", "2312", "2313", "2322", "2323"})
    script += std::string("expect-item ") + id + " disabled\n";
  script += "file \"board.QBD\"\nchoose 2202\nexpect-window 264 1\n";
  for (const char* id : {"2204", "2312", "2313", "2322", "2323"})
    script += std::string("expect-item ") + id + " enabled\n";
  auto [code, errors] = Run(script + "quit\n", {"board.QBD"});
  EXPECT_EQ(code, 0) << errors;
}

// Paste of each kind with nothing to paste changes nothing: Save stays off
// and quitting asks no question.
TEST_F(MenuScriptTest, PasteWithNothingToPasteLeavesTheDesignUnchanged) {
  auto [code, errors] = Run(std::string(kPrologue) +
                                "expect-item 2205 disabled\n"
                                "choose 2321\n"
                                "expect-item 2205 disabled\n"
                                "choose 2322\n"
                                "choose 2323\n"
                                "expect-item 2205 disabled\n"
                                "quit\n",
                            {"board.QBD"});
  EXPECT_EQ(code, 0) << errors;
}

// Save As onto the file another window shows is refused, and says why: the
// new design keeps its name and the file what it held.
TEST_F(MenuScriptTest, SaveAsOntoTheFileAnotherWindowShowsSaysWhy) {
  const std::string before = testing_platform::ReadWholeFile(scratch_.File("board.QBD"));
  auto [code, errors] = Run(std::string(kPrologue) +
                                "choose 2201\n"
                                "expect-title 0 \"Untitled 2\"\n"
                                "file \"board.QBD\"\n"
                                "choose 2206\n"
                                "expect-message \"Unable to save as \\\"board.QBD\\\": another window shows that "
                                "file. Close that window first, or save under another name.\"\n"
                                "expect-title 0 \"Untitled 2\"\n"
                                "expect-window 264 2\n"
                                "quit\n",
                            {"board.QBD"});
  EXPECT_EQ(code, 0) << errors;
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("board.QBD")), before);
}

// Quitting with two changed designs asks about each by its window's name.
TEST_F(MenuScriptTest, TheQuitQuestionNamesTheDesignItAsksAbout) {
  auto [code, errors] = Run(std::string(kPrologue) + R"(command 2711
choose 2201
command 2711
dialog 260
  expect-text 104 "\"Untitled 2\"\nSave changes before closing?"
  hit 2
end
dialog 260
  expect-text 104 "\"board.QBD\"\nSave changes before closing?"
  hit 2
end
quit
)",
                            {"board.QBD"});
  EXPECT_EQ(code, 0) << errors;
}

// Print and Show Page Breaks wait for Printer Setup... in the run, as the
// quick reference beside the program says.
TEST_F(MenuScriptTest, PrintAndPageBreaksComeWithPrinterSetupAsTheQuickReferenceSays) {
  auto [code, errors] = Run(std::string(kPrologue) +
                                "expect-item 2514 disabled\n"
                                "page-setup\n"
                                "dialog 1041\n"
                                "  hit 1\n"
                                "end\n"
                                "choose 2213\n"
                                "expect-item 2514 enabled\n"
                                "# the Print submenu is on: its Parts List... can be chosen\n"
                                "print-cancel\n"
                                "choose 2276\n"
                                "choose 2514\n"
                                "expect-item 2514 checked\n"
                                "quit\n",
                            {"board.QBD"});
  EXPECT_EQ(code, 0) << errors;
  const std::string page = testing_platform::ReadWholeFile(std::filesystem::path(QUORL_BOARDEDITOR).parent_path() /
                                                           "Help/W_LAQuickRef.html");
  EXPECT_NE(page.find("File &gt; Print and Layout &gt; Show Page Breaks stay off until Printer Setup... has been "
                      "done since the program started"),
            std::string::npos)
      << page;
}

// The menu audit of a design as it was opened, unchanged: Cut and Copy are
// left out, so that Paste finds the program's clipboard empty. Each Paste
// must then leave the design as it is: the Save item turned on, with
// nothing else to show, is a save question for nothing and fails the audit
// even for an item listed as quiet. The items that choose what the design
// has already (its text style, scale and line width) change nothing. Each
// item is chosen in the design as it was opened (the window before closed
// unsaved and the file opened again), so that no item's change hides a later
// item that changes nothing.
const std::vector<scripted_run::QuietItem> kQuietInTheUnchangedDesign = {
    {2321, "Paste with the program's clipboard empty (Cut and Copy are left out) pastes nothing"},
    {2322, "Paste W/O Layer Remaping: the same"},
    {2323, "Paste As Board Outline: the same"},
    {2701, "Custom % applies the window's custom zoom, which is the zoom it has (Normal) until one is set"},
    {2705, "Normal: the window is at Normal already"},
    {2401, "Plain: the text the Text menu reflects is plain already"},
    {2404, "Right Reading: texts read right already, and none is selected to change"},
    {8000, "Font: the item of the font the text has (Arial) changes nothing; the other fonts check theirs"},
    {2416, "0.090: the size the text has already"},
    {2906, "Line > .020: the line width the design has already"},
};

TEST_F(MenuScriptTest, TheMenuAuditOfAnUnchangedDesignFindsNoSaveQuestionForNothing) {
  auto [code, errors] =
      Run(std::string(kPrologue) + "expect-item 2205 disabled\n" +
              scripted_run::AuditMenusStep(264, {2201, 2203, 2204, 2218, 2302, 2351, 2352}, kQuietInTheUnchangedDesign,
                                           scripted_run::ReopenDesignSteps("board.QBD")) +
              "expect-window 264 1\n"
              "expect-item 2205 disabled\n"
              "quit\n",
          {"board.QBD"});
  EXPECT_EQ(code, 0) << errors;
}

}  // namespace
