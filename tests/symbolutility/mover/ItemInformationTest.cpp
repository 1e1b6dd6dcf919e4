// The Item Information dialog as a person meets it: the entry shown with its
// neighbours reachable, names cut to 17 characters, class IDs kept to signed
// numbers, the edits stored on every move and at the end, an emptied name
// leaving its entry as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Resources.h"
#include "platform/testing/ScriptedPresenter.h"
#include "symbolutility/mover/ItemInformation.h"

namespace {

SymbolLibraryEntry MadeEntry(const std::string& name, uint32_t classId) {
  SymbolLibraryEntry e{};
  e.stored.name[0] = uint8_t(name.size());
  std::memcpy(e.stored.name + 1, name.data(), name.size());
  e.stored.classId = classId;
  return e;
}

std::string EntryText(const SymbolLibraryEntry& e) {
  return std::string(reinterpret_cast<const char*>(e.stored.name + 1), e.stored.name[0]);
}

class ItemInformation : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = ResourceProgram();
    SetResourceProgram("symbolutility");
  }
  void TearDown() override { SetResourceProgram(previous_); }
  testing_platform::ScriptedPresenter presenter_;
  std::string previous_;
};

TEST_F(ItemInformation, EditsAreStoredOnEveryMoveAndAtTheEnd) {
  std::vector<SymbolLibraryEntry> entries = {MadeEntry("A", 1), MadeEntry("B", 2), MadeEntry("C", 3)};
  presenter_.ExpectDialog(kItemInformationDialogId)
      .ExpectText(1, "A")
      .ExpectText(2, "1")
      .ExpectEnabled(3, false)
      .ExpectEnabled(4, true)
      .Type(1, "A_NAME_OF_MORE_THAN_17")
      .ExpectText(1, "A_NAME_OF_MORE_TH")
      .Hit(4)
      .ExpectText(1, "B")
      .ExpectEnabled(3, true)
      .Type(2, "-42x")
      .ExpectText(2, "-42")
      .Hit(4)
      .ExpectText(1, "C")
      .ExpectEnabled(4, false)
      .Erase(1)
      .Type(2, "77")
      .Hit(5);
  EXPECT_TRUE(ShowItemInformation(&entries, 0));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(EntryText(entries[0]), "A_NAME_OF_MORE_TH");
  EXPECT_EQ(entries[0].stored.classId, 1u);
  EXPECT_EQ(EntryText(entries[1]), "B");
  EXPECT_EQ(int32_t(entries[1].stored.classId), -42);
  EXPECT_EQ(EntryText(entries[2]), "C") << "an emptied name stores nothing";
  EXPECT_EQ(entries[2].stored.classId, 3u);
  EXPECT_GE(presenter_.Beeps(), 1) << "the letter typed into the class ID";

  // Looked at and left: nothing changed.
  presenter_.ExpectDialog(kItemInformationDialogId).ExpectText(1, "C").Hit(3).ExpectText(1, "B").Hit(5);
  EXPECT_FALSE(ShowItemInformation(&entries, 2));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace
