// Reading XDLG layout files.
#include <gtest/gtest.h>

#include "platform/core/Resources.h"
#include "platform/ui/Dialogs.h"

namespace {

// The checks go by position in the item list after sorting, not by line order. Number 1 stands on
// a later line than number 3 but becomes items[0]. Number 2 is unused, so 3 becomes items[1], 4
// becomes items[2], and so on up to 11 at items[9]. Adding an item with a low number shifts every
// index below.
TEST(DialogLayout, ReadsEveryKindAndOption) {
  // Both line ends, a blank line, leading spaces and two places for a comment are mixed on
  // purpose. Backslashes are doubled for C++, so the parser itself sees \x80 as four characters
  // and has to decode it.
  const char* layoutText =
      "# Colours\r\n"
      "dialog 300 200 \"Preferences \\\"A\\\"\"\r\n"
      "\n"
      "  3 static 10 10 100 20 \"Caf\xC3\xA9 && \\x80 \\\\ ^0\"   # trailing comment\n"
      "1 button 200 160 80 24 \"OK\"\n"
      "4 edit 10 40 100 22 \"\" multiline disabled\n"
      "5 check 10 70 100 20 \"Box\" value=1 hidden\n"
      "6 radio 10 90 100 20 \"A\" group=2 value=1\n"
      "7 radio 10 110 100 20 \"B\" group=2 value=1\n"
      "8 list 150 10 100 100 \"\" multi checks\n"
      "9 group -5 0 10 10 \"G\"\n"
      "10 user 0 0 0 0 \"\"\n"
      "11 picture 0 0 1 1 \"\"\n";
  DialogLayout layout;
  std::string error;
  ASSERT_TRUE(ParseDialogLayout(layoutText, layout, &error)) << error;
  EXPECT_EQ(layout.width, 300);
  EXPECT_EQ(layout.height, 200);
  EXPECT_EQ(layout.title, "Preferences \"A\"");
  // An assertion, because the indexing below would run past the end of a shorter list.
  ASSERT_EQ(layout.items.size(), 10u);
  // Sorted by number.
  EXPECT_EQ(layout.items[0].number, 1);
  EXPECT_EQ(layout.items[1].number, 3);
  const DialogItem& label = layout.items[1];
  EXPECT_EQ(label.kind, kStaticDialogItem);
  // The two bytes C3 A9 shrink to the single byte E9, while the \x80 escape yields that byte
  // directly. The && and ^0 come through the parser untouched.
  EXPECT_EQ(label.text, "Caf\xE9 && \x80 \\ ^0");  // UTF-8 in, Windows-1252 out
  EXPECT_EQ(label.rect.left, 10);
  EXPECT_EQ(label.rect.top, 10);
  // The text gives a width but the rectangle keeps edges: left 10 + width 100 = 110, and likewise
  // 10 + 20 = 30 for the bottom.
  EXPECT_EQ(label.rect.right, 110);
  EXPECT_EQ(label.rect.bottom, 30);
  const DialogItem& edit = layout.items[2];
  EXPECT_EQ(edit.kind, kEditDialogItem);
  EXPECT_TRUE(edit.multiline);
  EXPECT_FALSE(edit.enabled);
  const DialogItem& box = layout.items[3];
  EXPECT_EQ(box.value, 1);
  EXPECT_FALSE(box.visible);
  // Two radio buttons of one group marked on: the last one wins.
  EXPECT_EQ(layout.items[4].value, 0);
  EXPECT_EQ(layout.items[5].value, 1);
  EXPECT_EQ(layout.items[5].group, 2);
  EXPECT_EQ(layout.items[6].listOptions, kListMultipleRows | kListCheckMarks);
  EXPECT_EQ(layout.items[7].kind, kGroupDialogItem);
  // A negative position is accepted; it is a negative size that gets refused, as the bad rectangle
  // cases below show.
  EXPECT_EQ(layout.items[7].rect.left, -5);
  EXPECT_EQ(layout.items[8].kind, kUserDialogItem);
  EXPECT_EQ(layout.items[9].kind, kPictureDialogItem);
}

TEST(DialogLayout, RefusesBadText) {
  const std::string dialogLine = "dialog 100 100 \"T\"\n";
  // One character more than the 255 an item text may have.
  const std::string longText(256, 'x');
  struct {
    std::string text;
    // Only a fragment of the message. Where it starts with a line number, the case also pins the
    // line that gets the blame. In the out of range case each number is acceptable alone, but
    // 32000 + 1000 puts the right edge at 33000.
    const char* error;
  } cases[] = {
      {"", "no dialog line"},
      {"1 button 0 0 10 10 \"OK\"\n", "line 1: items before the dialog line"},
      {"dialog 100 \"T\"\n", "line 1: expected: dialog"},
      {"dialog 0 100 \"T\"\n", "line 1: bad dialog size"},
      {"dialog 100 40000 \"T\"\n", "line 1: bad dialog size"},
      {dialogLine + dialogLine, "line 2: a second dialog line"},
      {dialogLine + "1 button 0 0 10 10\n", "line 2: expected: <number>"},
      {dialogLine + "0 button 0 0 10 10 \"OK\"\n", "bad item number"},
      {dialogLine + "32768 button 0 0 10 10 \"OK\"\n", "bad item number"},
      {dialogLine + "1 knob 0 0 10 10 \"OK\"\n", "unknown item kind 'knob'"},
      {dialogLine + "1 button 0 0 -1 10 \"OK\"\n", "bad rectangle"},
      {dialogLine + "1 button 0 x 10 10 \"OK\"\n", "bad rectangle"},
      {dialogLine + "1 button 32000 0 1000 10 \"OK\"\n", "rectangle out of range"},
      {dialogLine + "1 button 0 0 10 10 OK\n", "expected the item text in quotes"},
      {dialogLine + "1 button 0 0 10 10 \"OK\n", "closing quote"},
      {dialogLine + "1 button 0 0 10 10 \"O\\qK\"\n", "bad escape"},
      {dialogLine + "1 button 0 0 10 10 \"" + longText + "\"\n", "longer than 255"},
      {dialogLine + "1 button 0 0 10 10 \"OK\" shiny\n", "unknown option 'shiny'"},
      {dialogLine + "1 button 0 0 10 10 \"OK\" multi\n", "unknown option 'multi'"},
      {dialogLine + "1 check 0 0 10 10 \"X\" value=2\n", "value must be 0 or 1"},
      {dialogLine + "1 radio 0 0 10 10 \"X\" group=-1\n", "bad group number"},
      {dialogLine + "1 button 0 0 10 10 \"OK\" \"again\"\n", "a second text"},
      {dialogLine + "1 button 0 0 10 10 \"OK\"\n1 button 0 0 10 10 \"OK\"\n", "item 1 twice"},
  };
  for (const auto& c : cases) {
    DialogLayout layout;
    std::string error;
    EXPECT_FALSE(ParseDialogLayout(c.text, layout, &error)) << c.text;
    EXPECT_NE(error.find(c.error), std::string::npos) << c.text << " gave: " << error;
  }
}

TEST(DialogLayout, TestLayoutsOfTheResourcesLoad) {
  for (int32_t id : ListResourceIds("dialogs", "xdlg")) {
    DialogLayout layout;
    std::string error;
    EXPECT_TRUE(LoadDialogLayout(id, layout, &error)) << id << ": " << error;
    // The dialog line carries no id, so the loader has to fill it in from the number it was asked
    // for.
    EXPECT_EQ(layout.id, id);
    EXPECT_FALSE(layout.items.empty()) << id;
  }
  DialogLayout layout;
  std::string error;
  // No layout resource may take the number 8999, or this check stops testing a missing file.
  EXPECT_FALSE(LoadDialogLayout(8999, layout, &error));
  EXPECT_NE(error.find("8999.xdlg"), std::string::npos);
}

}  // namespace
