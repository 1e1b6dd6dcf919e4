// Renumbering reference designators by position, the WAS-IS report beside
// the design, and Utilities > "Resequence Ref. Designators..." as a person
// chooses it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "board/routing/hooks/RoutingHooks.h"
#include "board/routing/resequence/Resequence.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/PlacementOptionDialogs.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/BoardGenerator.h"
#include "tests/board/support/EditingTestSupport.h"
#include "tests/board/support/SelectionFixture.h"

namespace {

using selection_fixture::At;

class ResequenceTest : public editing_test::EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    design_ = NewDesignWindow(10);
    gCurrentDesign = design_;
    ASSERT_EQ(FSMakeFSSpec(scratch_.Path(), "board.QBD", &design_->fileSpec), 0);
    gResequenceTile = Rect{0, 0, 1000, 1000};
    gScanHorizontalFirst = gScanLeftToRight = gScanTopToBottom = 1;
    // The scan settings stand as set: no direction is asked unless a case asks.
    gRoutingHooks.askResequenceDirection = nullptr;
    SetCommandHandler(DoMenuCommand);
    InstallResequenceCommand();
  }
  void TearDown() override {
    gRoutingHooks = RoutingHooks{};
    SetCommandHandler(nullptr);
    SetMenuGroupHandler(3700, nullptr);
    EditingTest::TearDown();
  }
  // A device whose reference text stands at (v - 90, h) .. (v - 75, h + 30).
  Handle Device(const char* reference, int v, int h) {
    corners_.push_back(Point{int16_t(v - 90), int16_t(h)});
    return selection_fixture::AddDevice(design_, ++objects_, reference, At(v, h));
  }
  // Gives a device and its reference text another reference.
  void Rename(Handle object, const char* reference) {
    Str255 s;
    CToPStr(reference, s);
    InternNameEntry(s, &HandleAs<DesignObject>(object)->refDes, design_->labelPool);
    for (TextRecord* t = design_->textListHead; t; t = t->next)
      if (t->stored.pinNode == kTextRefDes && t->stored.objectIndex == HandleAs<DesignObject>(object)->number)
        InternTextString(s, t, design_->labelPool);
  }
  std::string LastMessageText() {
    const auto& m = presenter_.Messages();
    return m.empty() ? std::string() : m.back().request.text;
  }
  std::string Reference(Handle object) {
    Str255 s;
    GetNameEntryPString(HandleAs<DesignObject>(object)->refDes, design_->labelPool, s);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
  }
  // The reference texts of the design in list order.
  std::vector<std::string> Texts() {
    std::vector<std::string> out;
    for (TextRecord* t = design_->textListHead; t; t = t->next) {
      if (t->stored.pinNode != kTextRefDes) continue;
      Str255 s;
      GetTextString(t, design_->labelPool, s);
      out.emplace_back(reinterpret_cast<const char*>(s + 1), s[0]);
    }
    return out;
  }
  std::vector<std::string> Pairs(const WasIsList& list) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < list.count; ++i) {
      const WasIsPair& p = HandleAs<WasIsPair>(list.entries)[i];
      out.push_back(std::string(reinterpret_cast<const char*>(p.was + 1), p.was[0]) + " " +
                    std::string(reinterpret_cast<const char*>(p.is + 1), p.is[0]));
    }
    return out;
  }
  std::string Report() { return testing_platform::ReadWholeFile(scratch_.File("board.QBD.WIS")); }
  // Runs the renumbering, answering "Continue".
  bool Run(WasIsList* list) {
    presenter_.ExpectDialog(303).Hit(1);
    return ResequenceReferences(list);
  }

  testing_platform::ScratchFolder scratch_;
  DesignRecord* design_ = nullptr;
  int16_t objects_ = 0;
  std::vector<Point> corners_;
};

TEST_F(ResequenceTest, ReferencesAreNumberedPerPrefixInTheOrderTheirTilesAreMet) {
  // One row of tiles, swept left to right: U7, U3 and U12 each in a tile of
  // their own; R5 shares U7's tile and has a prefix of its own.
  Handle u7 = Device("U7", 500, 1000);
  Handle u3 = Device("U3", 500, 2000);
  Handle u12 = Device("U12", 500, 3000);
  Handle r5 = Device("R5", 520, 1400);
  WasIsList list;
  ASSERT_TRUE(Run(&list));
  EXPECT_EQ(Reference(u7), "U1");
  EXPECT_EQ(Reference(u3), "U2");
  EXPECT_EQ(Reference(u12), "U3");
  EXPECT_EQ(Reference(r5), "R1");
  EXPECT_EQ(Texts(), (std::vector<std::string>{"U1", "U2", "U3", "R1"}));
  // Within one tile the order is that of the text list.
  EXPECT_EQ(Pairs(list), (std::vector<std::string>{"U7 U1", "R5 R1", "U3 U2", "U12 U3"}));
  EXPECT_TRUE(BitTst(design_->designFlags, kDesignChangedBit));
  // The texts keep their top-left corners and no text stays selected.
  std::vector<Point> after;
  for (TextRecord* t = design_->textListHead; t; t = t->next) {
    EXPECT_FALSE(TextFlag(t, kTextSelected));
    if (t->stored.pinNode == kTextRefDes) after.push_back(Point{t->stored.bounds.top, t->stored.bounds.left});
  }
  ASSERT_EQ(after.size(), corners_.size());
  for (size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].v, corners_[i].v);
    EXPECT_EQ(after[i].h, corners_[i].h);
  }
  FreeWasIsList(&list);
}

TEST_F(ResequenceTest, TheSweepDirectionsDecideTheOrder) {
  // Four parts in a 2 x 2 square of tiles, named after their corner.
  struct Case {
    uint8_t horizontalFirst, leftToRight, topToBottom;
    std::vector<std::string> order;  // the corners in the order they are met
  } cases[] = {
      {1, 1, 1, {"TL", "TR", "BL", "BR"}}, {0, 1, 1, {"TL", "BL", "TR", "BR"}}, {1, 0, 1, {"TR", "TL", "BR", "BL"}},
      {1, 1, 0, {"BL", "BR", "TL", "TR"}}, {0, 0, 0, {"BR", "TR", "BL", "TL"}},
  };
  std::map<std::string, Handle> parts;
  parts["TL"] = Device("P9", 500, 1000);
  parts["TR"] = Device("P9", 500, 2000);
  parts["BL"] = Device("P9", 1500, 1000);
  parts["BR"] = Device("P9", 1500, 2000);
  for (const Case& c : cases) {
    for (auto& [corner, part] : parts) Rename(part, "P9");
    gScanHorizontalFirst = c.horizontalFirst;
    gScanLeftToRight = c.leftToRight;
    gScanTopToBottom = c.topToBottom;
    WasIsList list;
    ASSERT_TRUE(Run(&list));
    for (size_t i = 0; i < c.order.size(); ++i)
      EXPECT_EQ(Reference(parts[c.order[i]]), "P" + std::to_string(i + 1))
          << int(c.horizontalFirst) << int(c.leftToRight) << int(c.topToBottom) << " " << c.order[i];
    FreeWasIsList(&list);
  }
}

TEST_F(ResequenceTest, SpecialReferencesStayAndEachTextIsRenumberedOnce) {
  Handle unknown = Device("??", 500, 1000);
  Handle drawing = Device("wDrawing", 500, 1200);
  Handle lettered = Device("R1A", 500, 1400);
  // Its text runs across the border between the first two tiles.
  Handle across = Device("C9", 500, 1940);
  WasIsList list;
  ASSERT_TRUE(Run(&list));
  EXPECT_EQ(Reference(unknown), "??");
  EXPECT_EQ(Reference(drawing), "wDrawing");
  EXPECT_EQ(Reference(lettered), "R1A1");  // only trailing digits go
  EXPECT_EQ(Reference(across), "C1");
  EXPECT_EQ(Pairs(list), (std::vector<std::string>{"R1A R1A1", "C9 C1"}));
  FreeWasIsList(&list);
}

// A text across the border of two tiles is taken in whichever of them the
// sweep meets first, in its place in the text list among that tile's texts:
// X crosses from the first column into the second (the board begins at 950),
// Y lies in the second after X in the list, Z in the first before X.
TEST_F(ResequenceTest, ATextAcrossTilesIsTakenInTheFirstTileTheSweepMeets) {
  Handle z = Device("P9", 500, 1000);
  Handle x = Device("P9", 500, 1940);
  Handle y = Device("P9", 500, 2300);
  struct Case {
    uint8_t horizontalFirst, leftToRight;
    std::vector<Handle> order;  // the parts as they are met
  } cases[] = {{1, 1, {z, x, y}}, {1, 0, {x, y, z}}, {0, 1, {z, x, y}}, {0, 0, {x, y, z}}};
  for (const Case& c : cases) {
    for (Handle part : {x, y, z}) Rename(part, "P9");
    gScanHorizontalFirst = c.horizontalFirst;
    gScanLeftToRight = c.leftToRight;
    WasIsList list;
    ASSERT_TRUE(Run(&list));
    for (size_t i = 0; i < c.order.size(); ++i)
      EXPECT_EQ(Reference(c.order[i]), "P" + std::to_string(i + 1)) << int(c.horizontalFirst) << int(c.leftToRight);
    FreeWasIsList(&list);
  }
}

// The renumbering of generated boards four times apart in size: each of the
// design's lists is walked as often on the larger board as on the smaller,
// never once per tile or per reference, and no new name is interned by
// searching all of the label pool's bytes.
TEST_F(ResequenceTest, ARunWalksEachListAFixedNumberOfTimes) {
  struct Work {
    uint64_t objects = 0, texts = 0, bytes = 0;
    int32_t pairs = 0;
  };
  auto resequence = [this](int32_t elements) {
    DesignRecord* g = NewDesignWindow(10);
    EXPECT_TRUE(board_generator::GenerateBoard(g, board_generator::ExchangeReady(elements)));
    gCurrentDesign = g;
    Work work;
    work.objects = DesignListWalks(kDesignObjectList);
    work.texts = DesignListWalks(kDesignTextList);
    work.bytes = PoolBytesSearched();
    WasIsList list;
    EXPECT_TRUE(Run(&list));
    work.objects = DesignListWalks(kDesignObjectList) - work.objects;
    work.texts = DesignListWalks(kDesignTextList) - work.texts;
    work.bytes = PoolBytesSearched() - work.bytes;
    work.pairs = list.count;
    FreeWasIsList(&list);
    return work;
  };
  const Work small = resequence(2000), large = resequence(8000);
  EXPECT_GT(small.pairs, 50);
  EXPECT_GT(large.pairs, 3 * small.pairs);
  EXPECT_EQ(large.objects, small.objects);
  EXPECT_EQ(large.texts, small.texts);
  EXPECT_EQ(small.bytes, 0u);
  EXPECT_EQ(large.bytes, 0u);
}

TEST_F(ResequenceTest, NewNamesThatWouldNotFitKeepTheOldOnes) {
  auto context = std::make_unique<BoardResequenceContext>();
  std::memset(context.get(), 0, sizeof(BoardResequenceContext));
  auto renumber = [&](const char* reference) {
    Str255 s;
    CToPStr(reference, s);
    const bool renamed = RenumberReference(s, context.get());
    return std::string(renamed ? "" : "kept ") + std::string(reinterpret_cast<const char*>(s + 1), s[0]);
  };
  // A prefix that fills the 17 characters leaves no room for a number.
  EXPECT_EQ(renumber("ABCDEFGHIJKLMNOPQ"), "kept ABCDEFGHIJKLMNOPQ");
  EXPECT_EQ(renumber("U 12 "), "U1");
  // With 60 prefixes in use a new prefix keeps its name; known ones go on.
  for (int i = 0; i < 59; ++i) renumber(("X" + std::to_string(i) + "Y1").c_str());
  EXPECT_EQ(renumber("Z7"), "kept Z7");
  EXPECT_EQ(renumber("U5"), "U2");
}

TEST_F(ResequenceTest, TheReportIsAppendedBesideTheDesign) {
  Device("U7", 500, 1000);
  Device("U3", 500, 2000);
  WasIsList list;
  ASSERT_TRUE(Run(&list));
  ASSERT_TRUE(WriteWasIsReport(1, &list));
  const std::regex head("<\tCreated \\d{4}-\\d{2}-\\d{2} @ \\d{2}:\\d{2} WAS-IS  Reference Designators\r\n");
  const std::string body = "U7\tU1\r\nU3\tU2\r\n<\tEND WAS-IS data.\r\n";
  std::string report = Report();
  std::smatch m;
  ASSERT_TRUE(std::regex_search(report, m, head)) << report;
  EXPECT_EQ(m.position(0), 0);
  EXPECT_EQ(report.substr(size_t(m.length(0))), body);
  // A second run adds to the file; only mode 1 writes.
  EXPECT_FALSE(WriteWasIsReport(0, &list));
  ASSERT_TRUE(WriteWasIsReport(1, &list));
  EXPECT_EQ(Report().size(), 2 * report.size());
  FreeWasIsList(&list);
}

TEST_F(ResequenceTest, ARunThatRenumbersNothingWritesOnlyTheHeadAndEndLines) {
  Device("??", 500, 1000);
  WasIsList list;
  ASSERT_TRUE(Run(&list));
  EXPECT_EQ(list.count, 0);
  EXPECT_FALSE(WriteWasIsReport(1, &list));
  const std::string report = Report();
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 2) << report;
  EXPECT_NE(report.find("<\tEND WAS-IS data.\r\n"), std::string::npos);
  FreeWasIsList(&list);
}

TEST_F(ResequenceTest, AFullVolumeAsksForAnotherFileNamedWithoutSeparators) {
  EXPECT_EQ(ContinuationReportName("board.QBD.WIS", 2), "board.QBD.WIS-2");
  EXPECT_EQ(ContinuationReportName("a/b\\c.WIS", 1), "a_b_c.WIS-1");
  Device("U7", 500, 1000);
  WasIsList list;
  ASSERT_TRUE(Run(&list));
  testing_platform::ScriptedFiles files(&presenter_);
  files.SaveFile(scratch_.File("more.WIS")).ExpectPrompt("Select New Volume & Cont.");
  {
    testing_platform::FixedFreeBytes full(0);
    // The head line finds no room: the next file is asked for; it has no
    // room either, so the line is given up, and so on for each line.
    files.CancelFileDialog();
    EXPECT_FALSE(WriteWasIsReport(1, &list));
  }
  ASSERT_GE(files.FileDialogs().size(), 1u);
  EXPECT_EQ(files.FileDialogs()[0].request.name, "board.QBD.WIS-1");
  EXPECT_EQ(LastMessageText(),
            "There is not enough free storage on the selected drive.Select a drive with more "
            "storage.");
  FreeWasIsList(&list);
}

TEST_F(ResequenceTest, TheUtilitiesCommandReportsAndOffersToSave) {
  Device("U7", 500, 1000);
  presenter_.ExpectDialog(303).Hit(1);  // "Continue"
  presenter_.ExpectDialog(303).Hit(2);  // "No": not saved now
  DoMenuCommandId(WindowOf(design_), 3712);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_NE(Report().find("U7\tU1\r\n"), std::string::npos);
  EXPECT_EQ(presenter_.Dialogs().back().Text(3), "Do you wish to save the resequenced file now?");
  // "NO" at the first question changes nothing and writes nothing more.
  const std::string before = Report();
  presenter_.ExpectDialog(303).Hit(2);
  DoMenuCommandId(WindowOf(design_), 3712);
  EXPECT_EQ(Report(), before);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// Cancel in "Resequence Direction", by its button, Escape or the close box,
// ends the command: nothing is renumbered, no report is written and nothing
// asks to save. Only "Continue" renumbers.
TEST_F(ResequenceTest, CancellingTheDirectionDialogRenumbersNothing) {
  gRoutingHooks.askResequenceDirection = AskResequenceScan;
  Handle u7 = Device("U7", 500, 1000);
  const std::function<void(testing_platform::DialogScript&)> cancels[] = {
      [](testing_platform::DialogScript& d) { d.Hit(kSequenceCancel); },
      [](testing_platform::DialogScript& d) { d.Escape(); },
      [](testing_platform::DialogScript& d) { d.CloseBox(); },
  };
  for (const auto& cancel : cancels) {
    presenter_.ExpectDialog(303).Hit(1);  // "Continue" at the warning
    cancel(presenter_.ExpectDialog(kResequenceDirectionDialogId));
    DoMenuCommandId(WindowOf(design_), 3712);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    EXPECT_EQ(Reference(u7), "U7");
    EXPECT_EQ(Texts(), std::vector<std::string>{"U7"});
    EXPECT_EQ(Report(), "");
    EXPECT_EQ(presenter_.Messages().size(), 0u) << LastMessageText();
    EXPECT_EQ(presenter_.Dialogs().back().id, kResequenceDirectionDialogId) << "no save question";
  }
  presenter_.ExpectDialog(303).Hit(1);
  presenter_.ExpectDialog(kResequenceDirectionDialogId).Hit(kSequenceContinue);
  presenter_.ExpectDialog(303).ExpectText(3, "Do you wish to save the resequenced file now?").Hit(2);
  DoMenuCommandId(WindowOf(design_), 3712);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(Reference(u7), "U1");
  EXPECT_NE(Report().find("U7\tU1\r\n"), std::string::npos) << Report();
}

}  // namespace
