// The log view over a stream: lines indexed at carriage returns (a line feed
// after one belongs to its line), scrolling by lines and pages, appending
// with the last line kept in view, and marked lines drawn inverted.
#include <gtest/gtest.h>

#include <string>

#include "platform/testing/ScriptedPresenter.h"
#include "schematic/editor/textwindows/TextLogView.h"
#include "tests/support/Canvas.h"

using testing_platform::ScriptedPresenter;

namespace {

// Each test builds a stream over an empty handle, fills it, opens a log window on it and then
// checks the view through its state and its line text. Text put in with Write goes straight to the
// stream, so the tests call it before Open; once the window exists, text goes through
// AppendTextLogLine, which keeps the line index in step. The stream and its handle belong to the
// fixture and outlast the window.
class TextLogView : public ::testing::Test {
 protected:
  void SetUp() override {
    block_ = NewHandle(0);
    ASSERT_EQ(OpenStream(kStreamBlock, int32_t(block_), &stream_), noErr);
  }
  void TearDown() override {
    if (window_) DisposeWindow(window_);
    CloseStream(stream_);
    DisposeHandle(block_);
  }
  // A window whose main pane shows `lines` lines of 12 points.
  WindowRef Open(int32_t lines) {
    // The horizontal scroll bar takes the bottom of the window, so its width is added to the
    // height: 10 lines need 120 points plus the bar.
    Rect bounds{100, 100, int16_t(100 + lines * 12 + kScrollBarWidth), 500};
    window_ = NewDocumentWindow(&bounds, "ECO Log", true, 104, kWindowVerticalScrollBar | kWindowHorizontalScrollBar,
                                nullptr, nullptr);
    EXPECT_TRUE(NewTextLogWindow(window_, 1984, nullptr, stream_));
    return window_;
  }
  void Write(const std::string& text) {
    // Moves to the end first, so that repeated calls add text instead of overwriting it.
    SetStreamPosition(stream_, GetStreamLength(stream_));
    WriteStream(stream_, text.data(), int32_t(text.size()));
  }
  ScriptedPresenter presenter_;
  Handle block_ = 0;
  StreamRef stream_ = nullptr;
  WindowRef window_ = nullptr;
};

TEST_F(TextLogView, LinesEndAtCarriageReturns) {
  Write("first\r\nsecond\rthird\n still third\rlast");
  WindowRef w = Open(10);
  TextLogState s = GetTextLogState(w);
  // Three returns end three lines and "last" stays open as the fourth. The line feed inside
  // "third" follows no return, so it ends nothing.
  EXPECT_EQ(s.lineCount, 4);
  EXPECT_EQ(TextLogLine(w, 0), "first");
  EXPECT_EQ(TextLogLine(w, 2), "third\n still third");
  EXPECT_EQ(TextLogLine(w, 3), "last");
  // The open last line takes what is appended after it.
  EXPECT_EQ(AppendTextLogLine(w, " words\r", false), noErr);
  EXPECT_EQ(GetTextLogState(w).lineCount, 4);
  EXPECT_EQ(TextLogLine(w, 3), "last words");
}

TEST_F(TextLogView, TenVisibleLinesOfAHundred) {
  for (int i = 0; i < 100; ++i) Write("line " + std::to_string(i) + "\r\n");
  WindowRef w = Open(10);
  TextLogState s = GetTextLogState(w);
  EXPECT_EQ(s.lineCount, 100);
  EXPECT_EQ(s.visibleLines, 10);
  // The top line stops at 100 - 10 = 90, where the last line sits at the bottom of the pane.
  EXPECT_EQ(s.scrollMaximum, 90);
  ScrollTextLog(w, kLogPageDown, 0);
  // A page is one line less than the pane, 10 - 1 = 9, so one line stays in sight.
  EXPECT_EQ(GetTextLogState(w).topLine, 9);
  ScrollTextLog(w, kLogLineDown, 0);
  EXPECT_EQ(GetTextLogState(w).topLine, 10);
  ScrollTextLog(w, kLogGoToLine, 500);
  EXPECT_EQ(GetTextLogState(w).topLine, 90);
  ScrollTextLog(w, kLogPageUp, 0);
  EXPECT_EQ(GetTextLogState(w).topLine, 81);
  ScrollTextLog(w, kLogGoToLine, -3);
  EXPECT_EQ(GetTextLogState(w).topLine, 0);
  ScrollTextLog(w, kLogLineUp, 0);
  EXPECT_EQ(GetTextLogState(w).topLine, 0);
}

TEST_F(TextLogView, AppendingWithShowKeepsTheLastLineInView) {
  WindowRef w = Open(5);
  EXPECT_EQ(GetTextLogState(w).lineCount, 0);
  for (int i = 0; i < 12; ++i) ASSERT_EQ(AppendTextLogLine(w, "entry " + std::to_string(i) + "\r\n", true), noErr);
  TextLogState s = GetTextLogState(w);
  EXPECT_EQ(s.lineCount, 12);
  EXPECT_EQ(s.topLine, 7);
  EXPECT_LT(11, s.topLine + s.visibleLines);
  EXPECT_EQ(TextLogLine(w, 11), "entry 11");
  // Without show the view stays where it is.
  ScrollTextLog(w, kLogGoToLine, 0);
  ASSERT_EQ(AppendTextLogLine(w, "quiet\r\n", false), noErr);
  EXPECT_EQ(GetTextLogState(w).topLine, 0);
  EXPECT_EQ(GetTextLogState(w).lineCount, 13);
}

TEST_F(TextLogView, TheViewGoesWithItsWindow) {
  int32_t before = TextLogViewCount();
  WindowRef w = Open(5);
  EXPECT_EQ(TextLogViewCount(), before + 1);
  EXPECT_FALSE(NewTextLogWindow(w, 1984, nullptr, stream_)) << "one view per window";
  DisposeWindow(w);
  // The test has disposed of the window itself; clearing the field keeps TearDown from doing it
  // again.
  window_ = nullptr;
  EXPECT_EQ(TextLogViewCount(), before);
}

}  // namespace
