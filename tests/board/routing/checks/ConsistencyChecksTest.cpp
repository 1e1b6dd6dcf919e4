// The sorts by natural order with their duplicate reports, damaged nets, and
// Find / Find Next through the menus and dialog 137.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/routing/checks/ConsistencyChecks.h"
#include "board/routing/checks/FindByName.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/support/SessionLog.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/SelectionTestSupport.h"

namespace {

using selection_test::Pt;

class ConsistencyTest : public selection_test::SelectionWindowTest {
 protected:
  void SetUp() override {
    SelectionWindowTest::SetUp();
    SetSessionLogFolder(scratch_.Path());
    InitApplicationLog();
    SetCommandHandler(DoMenuCommand);
    InstallConsistencyChecks();
    InstallFindCommands();
    gFindText.clear();
    gFindPartial = false;
  }
  void TearDown() override {
    SetCommandHandler(nullptr);
    SetMenuGroupHandler(3700, nullptr);
    SetMenuGroupHandler(5800, nullptr);
    SelectionWindowTest::TearDown();
    SetApplicationLogEnabled(false);
    WriteLogEntry("", true);
    SetSessionLogFolder("");
  }
  std::string Log() { return testing_platform::ReadWholeFile(scratch_.File(kApplicationLogName)); }
  size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  void Rename(int32_t net, const char* name) { StringToPStr(name, GetNet(design_->netStore, net)->name); }
  void Relabel(Handle object, const char* reference) {
    Str255 s;
    CToPStr(reference, s);
    InternNameEntry(s, &HandleAs<DesignObject>(object)->refDes, design_->labelPool);
  }
  std::vector<std::string> References() {
    std::vector<std::string> out;
    for (Handle h = design_->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next)
      out.push_back(ObjectReference(design_, h));
    return out;
  }
  std::vector<std::string> NetNames() {
    std::vector<std::string> out;
    int32_t n = 0;
    void* p = nullptr;
    while (NextUsedElement(design_->netStore, &n, &p)) {
      auto* net = static_cast<NetRecord*>(p);
      EXPECT_EQ(int32_t(net->ownIndex), n);
      out.emplace_back(reinterpret_cast<const char*>(net->name + 1), net->name[0]);
    }
    return out;
  }
  void Find(uint16_t command) {
    gCurrentDesign = design_;
    DoMenuCommandId(WindowOf(design_), command);
  }

  testing_platform::ScratchFolder scratch_;
};

TEST_F(ConsistencyTest, NetsSortByNameAndThePadsFollowTheirNets) {
  Rename(board_.n1, "N10");
  Rename(board_.n2, "N2");
  Rename(board_.n3, "N1");
  EXPECT_TRUE(CheckDuplicateNetNames(design_));
  EXPECT_EQ(NetNames(), (std::vector<std::string>{"N1", "N2", "N10"}));
  // U1.2 was on N10 (then slot 1), U2.2 on N1 (then slot 3).
  auto netOf = [&](Handle o, int32_t e) {
    NetRecord* net = GetNet(design_->netStore, Pad(o, e).net);
    return std::string(reinterpret_cast<const char*>(net->name + 1), net->name[0]);
  };
  EXPECT_EQ(netOf(board_.u1, 2), "N10");
  EXPECT_EQ(netOf(board_.u2, 2), "N1");
  EXPECT_EQ(netOf(board_.u3, 1), "N2");
  EXPECT_EQ(Problems(), "");
  EXPECT_TRUE(presenter_.Messages().empty());
}

TEST_F(ConsistencyTest, DuplicateNetNamesGiveOneLogLineAndTheMessage) {
  for (int equal : {2, 3}) {
    Rename(board_.n1, "GND");
    Rename(board_.n2, equal == 3 ? "GND" : "VCC");
    Rename(board_.n3, "GND");
    const size_t before = presenter_.Messages().size();
    const size_t lines = Count(Log(), "Duplicate Net Name: GND");
    EXPECT_FALSE(CheckDuplicateNetNames(design_));
    EXPECT_EQ(Count(Log(), "Duplicate Net Name: GND"), lines + 1) << equal;
    ASSERT_EQ(presenter_.Messages().size(), before + 1);
    EXPECT_EQ(presenter_.Messages().back().request.text, kDuplicateNetsMessage);
  }
}

TEST_F(ConsistencyTest, PartsSortByReferenceAndDuplicatesAreReportedOnce) {
  Relabel(board_.u1, "R10");
  Relabel(board_.u2, "R2");
  Relabel(board_.u3, "R1");
  EXPECT_TRUE(SortDevicesByReference(design_));
  EXPECT_EQ(References(), (std::vector<std::string>{"R1", "R2", "R10"}));
  EXPECT_EQ(HandleAs<DesignObject>(design_->objectListTail)->next, 0u);
  EXPECT_EQ(design_->objectListTail, board_.u1);

  // Two parts labelled C5: one report, with the corner of the one standing
  // second (the earlier of the two in the list, as equal keys put the later
  // one first); "??" is never reported.
  Relabel(board_.u1, "C5");
  Relabel(board_.u2, "??");
  Relabel(board_.u3, "C5");
  presenter_.ExpectDialog(303).Hit(2);  // "OK": the next report would be shown too
  EXPECT_FALSE(SortDevicesByReference(design_));
  std::vector<std::string> reports;
  for (const auto& d : presenter_.Dialogs())
    if (d.id == 303) reports.push_back(d.Text(3));
  ASSERT_EQ(reports.size(), 1u);
  Str255 where;
  // Equal keys: the later object of the list before the sort (U1, then
  // U3 after the first sort) comes first, so U3 stands second.
  EXPECT_EQ(References(), (std::vector<std::string>{"??", "C5", "C5"}));
  EXPECT_EQ(design_->objectListTail, board_.u3);
  const Rect b = HandleAs<DesignObject>(board_.u3)->bounds;
  FormatBoardPoint(Point{b.top, b.left}, where);
  EXPECT_EQ(reports[0], "Duplicate reference designator... > C5 < near coordinates " +
                            std::string(reinterpret_cast<const char*>(where + 1), where[0]));
  EXPECT_EQ(presenter_.Messages().back().request.text, kDuplicateReferencesMessage);
}

TEST_F(ConsistencyTest, MoreThan5000PartsAreNotSorted) {
  // 4997 more devices make 5000, which sort; one more refuses.
  for (int i = 0; i < 4997; ++i) {
    Handle h = NewObjectHeader(&design_->objectListHead, &design_->objectListTail);
    HandleAs<DesignObject>(h)->number = int16_t(10 + i);
    Relabel(h, ("D" + std::to_string(5000 - i)).c_str());
  }
  EXPECT_TRUE(SortObjectList(&design_->objectListHead, &design_->objectListTail, false));
  EXPECT_EQ(References().front(), "D4");
  Handle extra = NewObjectHeader(&design_->objectListHead, &design_->objectListTail);
  Relabel(extra, "D1");
  EXPECT_FALSE(SortObjectList(&design_->objectListHead, &design_->objectListTail, false));
  EXPECT_EQ(presenter_.Messages().back().request.text, kTooManyPartsMessage);
  EXPECT_EQ(References().back(), "D1");  // left as it was
}

TEST_F(ConsistencyTest, ANetWithoutTracesIsReportedAsDamaged) {
  EXPECT_FALSE(CheckDamagedNet());
  NetRecord* n2 = GetNet(design_->netStore, board_.n2);
  int32_t l = 0;
  NextUsedElement(n2->links, &l, nullptr);
  DeleteLink(n2, l, 0);
  presenter_.ExpectDialog(303)
      .ExpectText(3, "The net -> N2 <- is damaged or incomplete. We advise you to delete it.")
      .Hit(2);
  EXPECT_TRUE(CheckDamagedNet());
  EXPECT_EQ(presenter_.Dialogs().size(), 1u);
}

// A net left with one pin (as a deletion of parts leaves it) has nothing to
// join: an engineering change does not report it, and Find of its name does
// not offer to delete it (a net-list import still tells it, as the list
// named a net of one pin); a net with no pin left lacks its connections as
// one of two pins does.
TEST_F(ConsistencyTest, ANetOfOnePinWithoutTracesIsNotDamaged) {
  NetRecord* n2 = GetNet(design_->netStore, board_.n2);
  int32_t l = 0;
  NextUsedElement(n2->links, &l, nullptr);
  DeleteLink(n2, l, 0);
  int32_t t = 0;
  NextUsedElement(n2->ties, &t, nullptr);
  DeleteTieAndLinks(n2, t, true, true);
  EXPECT_FALSE(CheckDamagedNet(OnePinNets::kComplete));
  presenter_.ExpectDialog(303)
      .ExpectText(3, "The net -> N2 <- is damaged or incomplete. We advise you to delete it.")
      .Hit(2);
  EXPECT_TRUE(CheckDamagedNet(OnePinNets::kLacking));
  presenter_.ExpectDialog(kFindDialogId).Hit(5).Type(7, "N2").Hit(1);
  Find(5807);
  EXPECT_NE(GetNet(design_->netStore, board_.n2), nullptr) << "N2 keeps its pin";
  EXPECT_EQ(presenter_.Dialogs().size(), 2u) << "Find asked nothing of N2";
  // It found N2, and said no "No Match".
  EXPECT_EQ(EditState(design_)->lastFoundNet, board_.n2);
  for (const auto& message : presenter_.Messages()) EXPECT_NE(message.request.text, kNoMatchMessage);
  NextUsedElement(n2->ties, &t, nullptr);
  DeleteTieAndLinks(n2, t, true, true);
  presenter_.ExpectDialog(303)
      .ExpectText(3, "The net -> N2 <- is damaged or incomplete. We advise you to delete it.")
      .Hit(2);
  EXPECT_TRUE(CheckDamagedNet(OnePinNets::kComplete));
}

TEST_F(ConsistencyTest, FindByReferenceInAnyCaseStepsThroughEveryMatchThenStartsAgain) {
  Relabel(board_.u3, "U1");  // U1 twice (the texts still say U1, U2, U3)
  for (TextRecord* t = design_->textListHead; t; t = t->next)
    if (t->stored.objectIndex == 3) {
      Str255 s;
      CToPStr("u1", s);
      InternTextString(s, t, design_->labelPool);
    }
  presenter_.ExpectDialog(kFindDialogId).Hit(4).Type(7, "u1").ExpectEnabled(1, true).Hit(1);
  Find(3701);  // Utilities > Find...
  EXPECT_EQ(DrawFields(design_)->findKind, kFindReference);
  EXPECT_TRUE(Selected(board_.u1));
  EXPECT_FALSE(Selected(board_.u3));
  Find(3702);  // Find Next
  EXPECT_FALSE(Selected(board_.u1));
  EXPECT_TRUE(Selected(board_.u3));
  const size_t before = presenter_.Messages().size();
  Find(5808);  // Nets > Find Next: nothing more
  ASSERT_EQ(presenter_.Messages().size(), before + 1);
  EXPECT_EQ(presenter_.Messages().back().request.text, kNoMatchMessage);
  Find(3702);  // from the top again
  EXPECT_TRUE(Selected(board_.u1));
}

TEST_F(ConsistencyTest, FindNetsByPartOfTheirNameMakesThemCurrent) {
  presenter_.ExpectDialog(kFindDialogId).Hit(5).Type(7, "n").Toggle(9).Hit(1);
  Find(5807);
  EXPECT_TRUE(gFindPartial);
  std::vector<int32_t> found{NetState(design_)->currentNet};
  for (int i = 0; i < 2; ++i) {
    Find(5808);
    found.push_back(NetState(design_)->currentNet);
  }
  EXPECT_EQ(found, (std::vector<int32_t>{board_.n1, board_.n2, board_.n3}));
  EXPECT_GT(NetState(design_)->currentLink, 0);
  Find(5808);
  EXPECT_EQ(presenter_.Messages().back().request.text, kNoMatchMessage);
}

TEST_F(ConsistencyTest, CancelInTheFindDialogFindsNothing) {
  presenter_.ExpectDialog(kFindDialogId).Type(7, "U2").Hit(2);
  Find(3701);
  EXPECT_FALSE(Selected(board_.u2));
  EXPECT_TRUE(presenter_.Messages().empty());
}

}  // namespace
