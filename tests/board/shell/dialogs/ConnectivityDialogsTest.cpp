/*
 * Runs the net merge, trace deletion and short check against a small in-memory board while a
 * scripted presenter answers the dialogs. A test builds its nets first, then queues its dialog
 * answers in the order the dialogs will open, and only then calls the operation under test. The
 * operation blocks on nothing: it takes the queued answers, and Clean() afterwards tells whether
 * script and dialogs matched. What the answer did is then read back from the board, as net counts,
 * names, ties and links.
 */
#include <gtest/gtest.h>

#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetMerge.h"
#include "board/database/connectivity/NetStore.h"
#include "board/shell/dialogs/ConnectivityDialogs.h"
#include "platform/core/BitArrays.h"
#include "platform/testing/ScriptedPresenter.h"
#include "tests/board/support/NetFixtures.h"
#include "tests/board/support/ShellTestSupport.h"

namespace {

using testing_platform::ScriptedPresenter;

class ConnectivityDialogs : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    board_ = std::make_unique<TestBoard>();
    InstallLogHooks();
    InstallConnectivityHooks();
  }
  void TearDown() override {
    // The board goes before the base fixture is torn down, the reverse of the order in SetUp.
    board_.reset();
    ShellTest::TearDown();
  }
  int32_t TwoPinNet(const char* name, int v) {
    int32_t n = board_->AddNet(name);
    // The two AddPin calls are arguments of one call, so C++ leaves open which pin is made first;
    // don't rely on which end Ties(n)[0] is.
    board_->AddTrace(n, board_->AddPin(n, Pt(v, 0)), board_->AddPin(n, Pt(v, 100)));
    return n;
  }
  std::unique_ptr<TestBoard> board_;
};

TEST_F(ConnectivityDialogs, TheSurvivingNameIsChosenInTheDialog) {
  int32_t keep = TwoPinNet("N:4", 0), other = TwoPinNet("VCC", 500);
  ScriptedPresenter presenter;
  presenter.ExpectDialog(kCombineChoiceDialogId)
      .ExpectText(4, "Select the surviving net.")
      .ExpectText(2, "N:4")
      .ExpectText(3, "VCC")
      .Hit(3);
  ASSERT_TRUE(MergeNets(board_->Store(), keep, other, true, nullptr, nullptr));
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  // The answer picks only the name: keep stays the surviving net number and takes over the name of
  // other.
  EXPECT_EQ(board_->Name(keep), "VCC");
  EXPECT_EQ(board_->CountNets(), 1);
  // Two pins from each net, 2 + 2.
  EXPECT_EQ(board_->CountTies(keep), 4);
  // Bit 3 belongs to N:4, so the pool index is the number less one.
  EXPECT_FALSE(BitArrayTest(board_->Design()->netNumberPool, 3)) << "N:4 is free again";
  ASSERT_EQ(presenter.Dialogs().size(), 1u);
  EXPECT_EQ(presenter.Dialogs()[0].title, "Combining Options");
}

TEST_F(ConnectivityDialogs, FirstNameCancelAndEscape) {
  int32_t keep = TwoPinNet("ALPHA", 0), other = TwoPinNet("BETA", 500);
  ScriptedPresenter presenter;
  // The three scripts serve the three merges below in turn. Item 1 cancels and item 2 is the first
  // name, so Escape has to act as item 1.
  presenter.ExpectDialog(kCombineChoiceDialogId).Hit(1);
  presenter.ExpectDialog(kCombineChoiceDialogId).Escape();
  presenter.ExpectDialog(kCombineChoiceDialogId).Hit(2);
  EXPECT_FALSE(MergeNets(board_->Store(), keep, other, true, nullptr, nullptr));
  EXPECT_FALSE(MergeNets(board_->Store(), keep, other, true, nullptr, nullptr))
      << "Escape cancels rather than pressing the first name";
  EXPECT_EQ(board_->CountNets(), 2);
  ASSERT_TRUE(MergeNets(board_->Store(), keep, other, true, nullptr, nullptr));
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  EXPECT_EQ(board_->Name(keep), "ALPHA");
}

TEST_F(ConnectivityDialogs, LongNamesAreShownCut) {
  int32_t keep = TwoPinNet("A", 0), other = TwoPinNet("B", 500);
  Str255 message, first, second;
  CToPStr("Select the surviving net.", message);
  // 21 letters and 19 digits, both shown as their first 17 characters.
  CToPStr("ABCDEFGHIJKLMNOPQRSTU", first);
  CToPStr("1234567890123456789", second);
  ScriptedPresenter presenter;
  presenter.ExpectDialog(kCombineChoiceDialogId)
      .ExpectText(2, "ABCDEFGHIJKLMNOPQ")
      .ExpectText(3, "12345678901234567")
      .Hit(2);
  // Item 2, the first name, comes back as 1.
  EXPECT_EQ(AskCombineChoice(message, first, second), 1);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  (void)keep;
  (void)other;
}

TEST_F(ConnectivityDialogs, NoQuestionForFragmentsOrTheNotConnectedNet) {
  int32_t keep = TwoPinNet("CLK", 0), frag = TwoPinNet("?CLK", 500);
  int32_t nc = TwoPinNet("** N/C **", 900);
  ScriptedPresenter presenter;  // any dialog would be a failure
  ASSERT_TRUE(MergeNets(board_->Store(), keep, frag, true, nullptr, nullptr));
  ASSERT_TRUE(MergeNets(board_->Store(), keep, nc, true, nullptr, nullptr));
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  EXPECT_EQ(board_->Name(keep), "CLK");
}

TEST_F(ConnectivityDialogs, DeletingATraceThatDividesItsNet) {
  int32_t n = board_->AddNet("SIG");
  int32_t p[4];
  for (int k = 0; k < 4; ++k) p[k] = board_->AddPin(n, Pt(0, 100 * k));
  board_->AddTrace(n, p[0], p[1]);
  // The pins form a chain of three traces; only removing this one leaves two pins on each side.
  int32_t middle = board_->AddTrace(n, p[1], p[2]);
  board_->AddTrace(n, p[2], p[3]);
  ScriptedPresenter presenter;
  presenter.ExpectDialog(kConfirmDialogId)
      .ExpectText(3, "Deleting this Trace will divide the net into 2 seperate nets!")
      .ExpectText(1, "Delete")
      .ExpectText(2, "Abort")
      .Hit(2);
  presenter.ExpectDialog(kConfirmDialogId).Hit(1);
  // The link to delete is passed through this setting, not as an argument, so it is set again
  // before the second attempt.
  SetCurrentNetLink(n, middle);
  DeleteTraceSplitNet(true);
  EXPECT_EQ(board_->CountLinks(n), 3) << "aborted";
  SetCurrentNetLink(n, middle);
  DeleteTraceSplitNet(true);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  EXPECT_EQ(board_->CountNets(), 2);
  EXPECT_EQ(board_->Name(n), "SIG");
  // The part split off gets the generated name N:1, while n keeps SIG; 0 would mean that no net
  // has the name.
  EXPECT_NE(board_->NetNamed("N:1"), 0);
}

TEST_F(ConnectivityDialogs, ShortsAreReportedAndLogged) {
  int32_t a = TwoPinNet("A", 0), b = TwoPinNet("B", 500);
  Handle device = board_->AddDevice({Pt(900, 0)});
  // Both nets are joined to pin 1 of the same device, which makes the short.
  board_->AddTrace(a, board_->ConnectPin(a, device, 1), board_->Ties(a)[0]);
  board_->AddTrace(b, board_->ConnectPin(b, device, 1), board_->Ties(b)[0]);
  ScriptedPresenter presenter;
  // Item 2 is pressed, not the log button, yet the short is still logged and the two nets end as
  // one.
  presenter.ExpectDialog(kConfirmDialogId).ExpectText(1, "Bal. To Log").Hit(2);
  CheckNetShorts(false);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  EXPECT_EQ(board_->CountNets(), 1);
  EXPECT_NE(ApplicationLogText().find("Two different nets <<A >> and << B >>"), std::string::npos);
}

}  // namespace
