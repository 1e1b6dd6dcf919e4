// The text-edit record in a window, driven as a person drives it: keys and
// clicks reach the window's procedure, which hands them to the record; the
// text, the selection, the scrap and the pane's pixels are read back.
#include <QImage>

#include "platform/draw/Fonts.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Scrap.h"
#include "platform/ui/TextEdit.h"
#include "tests/platform/ui/KitTestSupport.h"

namespace {

constexpr int16_t kFont = 24;  // Arial, pinned to Liberation Sans
constexpr int16_t kSize = 12;

class TextEditTest : public KitTest {
 protected:
  void SetUp() override {
    KitTest::SetUp();
    ASSERT_EQ(testing_platform::PinnedFontsProblem(), "");
    Rect bounds{0, 0, 200, 400};  // content pixels are global ones and local ones
    window = NewDocumentWindow(&bounds, "Text", true, 105, 0, RecordingProc, nullptr);
    ASSERT_TRUE(window);
    UpdateWindows();
    SetPortWindowPort(window);
    TextFont(kFont);
    TextSize(kSize);
    te = TENew(&dest, &view);
    ASSERT_TRUE(te);
    TEActivate(te);
    // The window hands its keys, clicks and updates to the record.
    log.hook = [this](WindowRef w, const WindowMessage& m) {
      if (w != window) return -1;
      switch (m.kind) {
        case kKeyMessage:
          TEKey(m.key, te);
          return 1;
        case kMouseDownMessage:
        case kDoubleClickMessage:
          TEClick(m.where, m.shiftDown != 0, te);
          return 1;
        case kUpdateMessage:
          EraseRect(&m.updateRect);
          TEUpdate(&m.updateRect, te);
          return 1;
        default:
          return -1;
      }
    };
  }
  void TearDown() override {
    TEDispose(te);
    KitTest::TearDown();
  }

  void Type(std::string_view keys) {
    for (unsigned char c : keys) UserKeyDown(window, int16_t(c), 0);
  }
  std::pair<int32_t, int32_t> Selection() const {
    int32_t a = 0, b = 0;
    TEGetSelection(te, &a, &b);
    return {a, b};
  }
  int16_t Width(std::string_view text) const {
    return MeasureFontText(kFont, kSize, 0, text.data(), int32_t(text.size()));
  }
  // A press at a point of the pane, released at once or after the path.
  void Click(Point at, uint8_t modifiers = 0, std::vector<Point> path = {}) {
    if (path.empty()) path.push_back(at);
    presenter.QueueMousePath(std::move(path));
    UserMouseDown(window, at, kPrimaryButton, modifiers, 1);
  }
  // The middle of line `line` at x pixels from the text's left.
  Point At(int32_t x, int32_t line) const {
    return Point{int16_t(dest.top + line * TEGetLineHeight(te) + TEGetLineHeight(te) / 2), int16_t(dest.left + x)};
  }
  QImage Pane() {
    FlushWindowDrawing();
    return *GetWindowPaneImage(window, kMainPane);
  }

  Rect dest{10, 10, 2000, 300};
  Rect view{10, 10, 190, 300};
  WindowRef window = nullptr;
  TEHandle te = nullptr;
};

TEST_F(TextEditTest, KeysEditTheTextAndMoveTheCaret) {
  struct Case {
    const char* what;
    std::string text;
    int32_t selStart, selEnd;
    std::vector<int16_t> keys;
    std::string expected;
    int32_t caret;
  } cases[] = {
      {"typing replaces the selection", "hello world", 0, 5, {'H', 'i'}, "Hi world", 2},
      {"Return types a carriage return", "ab", 1, 1, {kReturnKey}, "a\rb", 2},
      {"Tab is typed", "ab", 1, 1, {kTabKey}, "a\tb", 2},
      {"Backspace takes the character before", "abc", 2, 2, {kBackspaceKey}, "ac", 1},
      {"Backspace at the start does nothing", "abc", 0, 0, {kBackspaceKey}, "abc", 0},
      {"Backspace takes a CR LF whole", "a\r\nb", 3, 3, {kBackspaceKey}, "ab", 1},
      {"Delete takes the character after", "abc", 1, 1, {kDeleteKey}, "ac", 1},
      {"Delete takes a CR LF whole", "a\r\nb", 1, 1, {kDeleteKey}, "ab", 1},
      {"Delete at the end does nothing", "abc", 3, 3, {kDeleteKey}, "abc", 3},
      {"Clear removes the selection", "abcd", 1, 3, {kClearKey}, "ad", 1},
      {"left goes to the selection's start", "abcd", 1, 3, {kLeftArrowKey}, "abcd", 1},
      {"right goes to the selection's end", "abcd", 1, 3, {kRightArrowKey}, "abcd", 3},
      {"arrows step over a CR LF", "a\r\nb", 1, 1, {kRightArrowKey}, "a\r\nb", 3},
      {"left at the start stays", "ab", 0, 0, {kLeftArrowKey}, "ab", 0},
      {"down keeps the place along the line", "abc\rabc", 2, 2, {kDownArrowKey}, "abc\rabc", 6},
      {"up from the first line goes to the start", "abc\rabc", 2, 2, {kUpArrowKey}, "abc\rabc", 0},
      {"down from the last line goes to the end", "abc\rabc", 5, 5, {kDownArrowKey}, "abc\rabc", 7},
      {"Escape types nothing", "ab", 1, 1, {kEscapeKey}, "ab", 1},
  };
  for (const auto& c : cases) {
    TESetText(c.text.data(), int32_t(c.text.size()), te);
    TESetSelect(c.selStart, c.selEnd, te);
    for (int16_t key : c.keys) UserKeyDown(window, key, 0);
    EXPECT_EQ(TEGetText(te), c.expected) << c.what;
    EXPECT_EQ(Selection(), std::make_pair(c.caret, c.caret)) << c.what;
  }
}

TEST_F(TextEditTest, TheTextNeverGrowsPastItsLimit) {
  std::string full(size_t(kTEMaxTextLength) + 100, 'x');
  TESetText(full.data(), int32_t(full.size()), te);  // longer is cut
  EXPECT_EQ(TEGetTextLength(te), kTEMaxTextLength);
  Type("y");
  EXPECT_EQ(TEGetTextLength(te), kTEMaxTextLength);
  EXPECT_EQ(TEGetText(te).find('y'), std::string::npos);
  TEInsert("zz", 2, te);
  EXPECT_EQ(TEGetText(te).find('z'), std::string::npos);
  // Replacing a selection with as much as it held fits.
  TESetSelect(0, 1, te);
  Type("y");
  EXPECT_EQ(TEGetText(te)[0], 'y');
}

TEST_F(TextEditTest, LinesBreakAtLineEndsAndAfterTheLastBlankThatFits) {
  // "alpha beta " fits the width exactly; "gamma" goes to the next line.
  const int16_t width = Width("alpha beta ");
  Rect narrow{dest.top, dest.left, dest.bottom, int16_t(dest.left + width)};
  TESetRects(&narrow, &view, te);
  struct Case {
    std::string text;
    std::vector<int32_t> lineOfEachOffset;  // offsets 0.. of interest
    std::vector<int32_t> offsets;
    int32_t lines;
  } cases[] = {
      {"alpha beta gamma", {0, 0, 1, 1}, {0, 10, 11, 16}, 2},
      {"a\rb\nc\r\nd", {0, 1, 2, 3}, {0, 2, 4, 7}, 4},  // CR, LF and CR LF break once each
      {"ab\r", {0, 1}, {2, 3}, 2},                      // the empty line after a final break
      {"", {0}, {0}, 1},
  };
  for (const auto& c : cases) {
    TESetText(c.text.data(), int32_t(c.text.size()), te);
    EXPECT_EQ(TEGetLineCount(te), c.lines) << c.text;
    for (size_t i = 0; i < c.offsets.size(); ++i)
      EXPECT_EQ(TEGetLineOfOffset(c.offsets[i], te), c.lineOfEachOffset[i]) << c.text << " offset " << c.offsets[i];
  }
  // A word wider than the line breaks where it no longer fits: every line
  // holds at least one character and fits.
  const std::string word(40, 'm');
  TESetText(word.data(), int32_t(word.size()), te);
  EXPECT_GT(TEGetLineCount(te), 1);
  std::vector<int32_t> starts{0};
  for (int32_t i = 1; i < int32_t(word.size()); ++i)
    if (TEGetLineOfOffset(i, te) != TEGetLineOfOffset(i - 1, te)) starts.push_back(i);
  starts.push_back(int32_t(word.size()));
  ASSERT_EQ(int32_t(starts.size()) - 1, TEGetLineCount(te));
  for (size_t i = 0; i + 1 < starts.size(); ++i) {
    EXPECT_GE(starts[i + 1] - starts[i], 1);
    EXPECT_LE(Width(word.substr(size_t(starts[i]), size_t(starts[i + 1] - starts[i]))), width);
  }
  // A new style breaks the lines again: a larger size no longer fits "alpha beta ".
  const std::string text = "alpha beta gamma";
  TESetText(text.data(), int32_t(text.size()), te);
  TESetTextStyle(kFont, 24, 0, te);
  EXPECT_GT(TEGetLineCount(te), 2);
  FontMetrics m{};
  GetFontMetrics(kFont, 24, 0, &m);
  EXPECT_EQ(TEGetLineHeight(te), m.ascent + m.descent + m.leading);
  EXPECT_EQ(TEGetFontAscent(te), m.ascent);
}

TEST_F(TextEditTest, TabsStopEverySoManyBlankWidths) {
  const std::string text = "a\tb";
  TESetText(text.data(), 3, te);
  for (int16_t tabs : {2, 4, 8}) {
    TESetTabSize(tabs, te);
    const int32_t tab = tabs * Width(" ");
    const int32_t stop = (Width("a") / tab + 1) * tab;       // the first stop after "a"
    EXPECT_EQ(TEGetOffset(At(stop + 1, 0), te), 2) << tabs;  // on the "b" there
    EXPECT_EQ(TEGetOffset(At(Width("a") + 1, 0), te), 1) << tabs;
  }
}

TEST_F(TextEditTest, ClicksPlaceTheCaretDragsAndShiftSelectDoubleClicksTakeAWord) {
  testing_platform::FixedTicks ticks(1000);
  const std::string text = "one two three\rfour";
  TESetText(text.data(), int32_t(text.size()), te);

  Click(At(Width("one t") - 1, 0));  // nearer the boundary after "one t"
  EXPECT_EQ(Selection(), std::make_pair(5, 5));
  ticks.Advance(100);
  Click(At(Width("on") + 1, 0), 0, {At(Width("one tw"), 0), At(Width("f"), 1)});
  EXPECT_EQ(Selection(), std::make_pair(2, 15)) << "the drag reaches into the next line";
  ticks.Advance(100);
  Click(At(Width("one two th"), 0), kEventShift);  // before the selection's end: from its start
  EXPECT_EQ(Selection(), std::make_pair(2, 10));
  ticks.Advance(100);
  Click(At(0, 0), kEventShift);  // before its start: reaches from its far end
  EXPECT_EQ(Selection(), std::make_pair(0, 10));

  // A second press at the same place soon after selects the word.
  ticks.Advance(100);
  Click(At(Width("one tw") + 1, 0));
  ticks.Advance(kTEDoubleClickTicks);
  Click(At(Width("one tw") + 1, 0));
  EXPECT_EQ(Selection(), std::make_pair(4, 7));
  // Too late, it is a click again.
  ticks.Advance(kTEDoubleClickTicks + 1);
  Click(At(Width("one tw") + 1, 0));
  EXPECT_EQ(Selection(), std::make_pair(6, 6));
  // Past a line's end the caret goes before its break; below the text, on the last line.
  Click(At(Width("one two three") + 40, 0));
  EXPECT_EQ(Selection(), std::make_pair(13, 13));
  ticks.Advance(100);
  Click(At(Width("fo") + 1, 5));
  EXPECT_EQ(Selection(), std::make_pair(16, 16));
}

TEST_F(TextEditTest, CutCopyAndPasteGoThroughTheScrapAndTheClipboard) {
  const std::string text = "first\rsecond";
  TESetText(text.data(), int32_t(text.size()), te);
  TESetSelect(3, 9, te);
  TECopy(te);
  EXPECT_EQ(TEGetScrapText(), "st\rsec");
  EXPECT_EQ(TEToScrap(), noErr);
  EXPECT_EQ(GetScrapData("text/plain"), "st\nsec") << "line ends as line feeds on the clipboard";
  EXPECT_EQ(TEGetScrapText(), "st\rsec") << "the scrap matches the clipboard it filled";

  TECut(te);
  EXPECT_EQ(TEGetText(te), "firond");
  EXPECT_EQ(Selection(), std::make_pair(3, 3));
  TEPaste(te);
  EXPECT_EQ(TEGetText(te), text);
  EXPECT_EQ(Selection(), std::make_pair(9, 9));

  // An empty selection leaves the scrap alone; Delete never touches it.
  TECopy(te);
  TESetSelect(0, 2, te);
  TEDelete(te);
  EXPECT_EQ(TEGetText(te), "rst\rsecond");
  EXPECT_EQ(TEGetScrapText(), "st\rsec");

  // Another program copies text: Paste takes it, line ends made carriage
  // returns and control characters other than tabs left out.
  ASSERT_EQ(PutScrapText("x\r\ny\nz\t\x01!"), noErr);
  EXPECT_EQ(TEGetScrapLength(), 7);
  TESetSelect(0, 0, te);
  TEPaste(te);
  EXPECT_EQ(TEGetText(te), "x\ry\rz\t!rst\rsecond");
  // A picture copied last leaves no text to paste.
  ASSERT_EQ(PutScrapPicture(std::string(), std::string("png")), noErr);
  EXPECT_EQ(TEGetScrapLength(), 0);
  // Emptying the scrap, and a paste that would grow the text too long.
  TESetSelect(0, 1, te);
  TECopy(te);
  TESetScrapLength(0);
  EXPECT_EQ(TEGetScrapLength(), 0);
  std::string big(size_t(kTEMaxTextLength) - 2, 'b');
  ASSERT_EQ(PutScrapText(big), noErr);
  TESetSelect(0, 0, te);
  const std::string before = TEGetText(te);
  TEPaste(te);
  EXPECT_EQ(TEGetText(te), before) << "refused whole";
  EXPECT_EQ(TEFromScrap(), noErr);
  EXPECT_EQ(TEGetScrapLength(), int32_t(big.size()));
}

TEST_F(TextEditTest, TheRecordDrawsItsTextSelectionAndBlinkingCaret) {
  testing_platform::FixedTicks ticks(500);
  const std::string text = "MMMM";
  TESetText(text.data(), 4, te);
  InvalWindowPane(window, kMainPane);
  UpdateWindows();
  TESetSelect(0, 0, te);
  const int32_t lh = TEGetLineHeight(te);
  auto dark = [](const QImage& image, int x0, int y0, int x1, int y1) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) == 0) ++n;
    return n;
  };
  const int textRight = dest.left + Width("MMMM");
  QImage shown = Pane();
  EXPECT_GT(dark(shown, dest.left + 1, dest.top, textRight, dest.top + lh), 20) << "the text";
  EXPECT_EQ(dark(shown, textRight + 2, dest.top, view.right, dest.top + 3 * lh), 0);
  // The caret is the column at the text's left edge, blinking.
  auto caret = [&](const QImage& image) { return dark(image, dest.left, dest.top, dest.left + 1, dest.top + lh); };
  const int on = caret(shown);
  EXPECT_GE(on, lh - 2);
  ticks.Advance(kTECaretBlinkTicks - 1);
  TEIdle(te);
  EXPECT_EQ(caret(Pane()), on) << "not yet";
  ticks.Advance(1);
  TEIdle(te);
  EXPECT_LT(caret(Pane()), on);
  ticks.Advance(kTECaretBlinkTicks);
  TEIdle(te);
  EXPECT_EQ(caret(Pane()), on);

  // A selection shows inverted: its background goes black.
  TESetSelect(1, 3, te);
  shown = Pane();
  const int selLeft = dest.left + Width("M"), selRight = dest.left + Width("MMM");
  EXPECT_GT(dark(shown, selLeft, dest.top, selRight, dest.top + lh), (selRight - selLeft) * lh / 2);
  // Deactivated, only the text is left; an update draws the same.
  TEDeactivate(te);
  shown = Pane();
  EXPECT_LT(dark(shown, selLeft, dest.top, selRight, dest.top + lh), (selRight - selLeft) * lh / 2);
  InvalWindowPane(window, kMainPane);
  UpdateWindows();
  EXPECT_EQ(Pane(), shown);
  // Nothing is drawn outside the view rectangle.
  Rect small{dest.top, dest.left, int16_t(dest.top + lh), int16_t(dest.left + Width("MM"))};
  TESetRects(&dest, &small, te);
  SetPortWindowPort(window);
  EraseRect(&view);
  TEUpdate(&view, te);
  EXPECT_EQ(dark(Pane(), small.right, dest.top, view.right, dest.top + lh), 0);
}

TEST_F(TextEditTest, AutomaticViewKeepsTheCaretInsideAField) {
  // A one-line field twice as wide in its destination, as forms use.
  Rect field{20, 20, 36, 120};
  Rect wide{field.top, field.left, field.bottom, int16_t(field.left + 200)};
  TESetRects(&wide, &field, te);
  TEAutoView(true, te);
  TESetText("", 0, te);
  std::string typed;
  while (Width(typed) < 150) typed += 'w';
  Type(typed);
  Rect d, v;
  TEGetRects(te, &d, &v);
  const int32_t caretX = d.left + Width(typed);
  EXPECT_LT(d.left, field.left) << "the text scrolled left";
  EXPECT_GE(caretX, field.left);
  EXPECT_LT(caretX, field.right);
  // Back at the start, the text scrolls back.
  UserKeyDown(window, kUpArrowKey, 0);
  TEGetRects(te, &d, &v);
  EXPECT_EQ(d.left, field.left);
  // TEScroll moves the destination by the amount.
  TEScroll(-7, 3, te);
  TEGetRects(te, &d, &v);
  EXPECT_EQ(d.left, field.left - 7);
  EXPECT_EQ(d.top, field.top + 3);
}

TEST_F(TextEditTest, TheClickLoopRunsWhileTheButtonIsDown) {
  static int rounds = 0;
  rounds = 0;
  TESetClickLoop([](TEHandle) { return ++rounds < 2; }, te);
  const std::string text = "abcdef";
  TESetText(text.data(), 6, te);
  Click(At(0, 0), 0, {At(Width("ab"), 0), At(Width("abcd"), 0), At(Width("abcdef"), 0)});
  EXPECT_EQ(rounds, 2);
  EXPECT_EQ(Selection(), std::make_pair(0, 2)) << "the loop ended the click after one move";
  while (StillDown()) {
  }
}

TEST_F(TextEditTest, TextBoxJustifiesClipsAndBreaksLines) {
  SetPortWindowPort(window);
  TextFont(kFont);
  TextSize(kSize);
  const std::string text = "ab cd";
  const int16_t lh = [] {
    FontMetrics m{};
    GetFontMetrics(kFont, kSize, 0, &m);
    return int16_t(m.ascent + m.descent + m.leading);
  }();
  Rect box{50, 100, int16_t(50 + 3 * lh), 200};
  auto inkColumns = [&](const QImage& image, int top, int bottom) {
    int first = -1, last = -1;
    for (int x = 0; x < image.width(); ++x)
      for (int y = top; y < bottom; ++y)
        if ((image.pixel(x, y) & 0xFFFFFF) == 0) {
          if (first < 0) first = x;
          last = x;
        }
    return std::make_pair(first, last);
  };
  const int width = Width(text);
  struct Case {
    int16_t just;
    int expectedLeft;
  } cases[] = {{teFlushLeft, box.left},
               {teFlushDefault, box.left},
               {teCenter, box.left + (100 - width) / 2},
               {teFlushRight, box.right - width}};
  for (const auto& c : cases) {
    EraseRect(&view);
    TETextBox(text.data(), int32_t(text.size()), &box, c.just);
    auto [first, last] = inkColumns(Pane(), box.top, box.bottom);
    EXPECT_GE(first, c.expectedLeft) << c.just;
    EXPECT_LE(first, c.expectedLeft + 2) << c.just;
    EXPECT_LT(last, c.expectedLeft + width) << c.just;
  }
  // A box narrower than the text: broken after the blank, or one clipped line.
  Rect narrow{box.top, box.left, box.bottom, int16_t(box.left + Width("ab c"))};
  EraseRect(&view);
  TETextBox(text.data(), int32_t(text.size()), &narrow, teFlushLeft);
  EXPECT_GE(inkColumns(Pane(), box.top + lh, box.top + 2 * lh).first, box.left) << "two lines";
  EraseRect(&view);
  TETextBox(text.data(), int32_t(text.size()), &narrow, teFlushLeft, kTETextBoxNoWrap);
  EXPECT_EQ(inkColumns(Pane(), box.top + lh, box.bottom).first, -1) << "one line";
  EXPECT_LT(inkColumns(Pane(), box.top, box.top + lh).second, narrow.right);
}

}  // namespace
