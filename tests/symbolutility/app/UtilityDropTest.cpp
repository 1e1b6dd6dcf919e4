// Files dropped on the utility from the desktop, as the started program takes
// them: an old library dropped on the main frame is updated, a library of
// today is left alone, and a drop on any other window is not taken.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "schematic/database/library/SymbolLibrary.h"
#include "tests/symbolutility/app/StartedUtility.h"
#include "tests/symbolutility/updaters/OldLibraryFixtures.h"

namespace {

class UtilityDrop : public StartedUtility {
 protected:
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    testing_platform::WriteWholeFile(scratch_.File(name), std::string(bytes.begin(), bytes.end()));
    return scratch_.File(name);
  }
  void DropAndWait(WindowRef window, const std::vector<std::string>& paths, bool taken) {
    EXPECT_EQ(UserDropFiles(window, paths), taken);
    for (int i = 0; i < 8; ++i) RunNullEvent();
    EXPECT_TRUE(GetDocumentQueue().empty());
  }
  std::vector<std::string> StatusTexts() const {
    std::vector<std::string> texts;
    for (const auto& s : presenter_.StatusChanges()) texts.push_back(s.shown ? s.text : "(closed)");
    return texts;
  }
};

TEST_F(UtilityDrop, AnOldLibraryDroppedOnTheMainFrameIsUpdated) {
  EXPECT_TRUE(AcceptsDroppedFiles(kMainFrameWindow)) << "the start makes the main frame a target";
  const std::string old = Write("Old.SLB", old_library::LibraryBytes(848, {old_library::TwoPinItem("A", 1, false),
                                                                           old_library::TwoPinItem("B", 2, false)}));
  files_.SaveFile(scratch_.File("New.SLB")).ExpectPrompt("Create Library:");
  DropAndWait(kMainFrameWindow, {old}, true);
  FSSpec made{};
  ASSERT_EQ(FSMakeFSSpecFromPath(scratch_.File("New.SLB"), &made), noErr);
  PlbHeader header{};
  std::vector<SymbolLibraryEntry> entries;
  ASSERT_EQ(ReadSymbolLibraryFile(&made, &header, &entries), noErr) << LibraryDamageReason();
  EXPECT_EQ(entries.size(), 2u);
  const std::vector<std::string> status = StatusTexts();
  ASSERT_FALSE(status.empty());
  EXPECT_EQ(status.front(), "Updating \"Old.SLB\"...");
  EXPECT_EQ(status.back(), "(closed)");
}

TEST_F(UtilityDrop, ALibraryOfTodayDroppedIsLeftAlone) {
  FSSpec current{};
  ASSERT_EQ(FSMakeFSSpecFromPath(scratch_.File("Current.SLB"), &current), noErr);
  ASSERT_EQ(CreateSymbolLibraryFile(&current, nullptr), noErr);
  const std::string before = testing_platform::ReadWholeFile(scratch_.File("Current.SLB"));
  const size_t dialogsBefore = presenter_.Dialogs().size();  // the About box of the start
  DropAndWait(kMainFrameWindow, {scratch_.File("Current.SLB")}, true);
  EXPECT_TRUE(files_.FileDialogs().empty());
  EXPECT_TRUE(presenter_.Messages().empty());
  EXPECT_EQ(presenter_.Dialogs().size(), dialogsBefore);
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("Current.SLB")), before);
}

// A window of the program (here the Device Sorter's kind) takes no drops,
// and the drop handler passes over a file said to come from one.
TEST_F(UtilityDrop, ADropOnAnotherWindowIsIgnored) {
  const std::string old = Write("Old.SLB", old_library::LibraryBytes(848, {old_library::TwoPinItem("A", 1, false)}));
  Rect bounds{40, 40, 240, 340};
  WindowRef sorter = NewDocumentWindow(&bounds, "Sorter", true, kDeviceSorterWindowType, 0, nullptr, nullptr);
  ASSERT_NE(sorter, nullptr);
  DropAndWait(sorter, {old}, false);
  FSSpec spec{};
  ASSERT_EQ(FSMakeFSSpecFromPath(old, &spec), noErr);
  EXPECT_FALSE(UpdateDroppedFile(&spec, sorter, 1, 1));
  EXPECT_TRUE(files_.FileDialogs().empty());
  EXPECT_TRUE(presenter_.StatusChanges().empty());
  EXPECT_TRUE(presenter_.Messages().empty());
}

}  // namespace
