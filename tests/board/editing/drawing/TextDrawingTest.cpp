// Text records: drawing with the platform's fonts and with the stroke font,
// quarter turns, the optimisation of the label pool, the purge of surplus
// texts, and the text styles of text lists.
#include "tests/board/support/EditingTestSupport.h"

namespace {

using namespace editing_test;

// Fixture for text records. Its helpers write a text into a design, read back the texts of the
// list, and measure drawn pixels, so the tests can compare ink with the stored bounds.
class TextDrawing : public EditingTest {
 protected:
  // The type argument goes into pinNode, which holds either one of the kText types or a pin
  // number. The purge test passes 1 and 7 as pin numbers together with the object's number.
  TextRecord* AddText(DesignRecord* d, const char* s, int16_t type = kTextFreeDrawing, int16_t object = 0,
                      Point at = Pt(20, 20)) {
    TextRecord* t = NewTextRecord(&d->textListHead, &d->textListTail);
    EXPECT_NE(t, nullptr);
    Str255 p;
    CToPStr(s, p);
    t->stored.pinNode = type;
    t->stored.objectIndex = object;
    UpdateTextRecord(t, d->labelPool, at, p);
    return t;
  }
  // Walks the list from its head, so a comparison with the result checks the order of the texts as
  // well as their contents.
  static std::vector<std::string> Strings(DesignRecord* d) {
    std::vector<std::string> out;
    for (TextRecord* t = d->textListHead; t; t = t->next) {
      Str255 s;
      GetTextString(t, d->labelPool, s);
      out.push_back(PStrToString(s));
    }
    return out;
  }
  // The ink's bounding box in the columns from left to right.
  static Rect InkBox(const Canvas& canvas, int left, int right) {
    const QImage image = canvas.Copy();
    // Starts inverted so that the first inked pixel sets all four sides. Without ink it stays
    // inverted, with bottom less than top, which callers can test for.
    Rect box{32767, 32767, -1, -1};
    for (int y = 0; y < image.height(); ++y)
      for (int x = std::max(left, 0); x < std::min(right, image.width()); ++x)
        if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) {
          box.top = std::min<int16_t>(box.top, int16_t(y));
          box.bottom = std::max<int16_t>(box.bottom, int16_t(y + 1));
          box.left = std::min<int16_t>(box.left, int16_t(x));
          box.right = std::max<int16_t>(box.right, int16_t(x + 1));
        }
    return box;
  }
};

TEST_F(TextDrawing, PlatformFontTextStaysInItsBoundsAndTurns) {
  DesignRecord* d = NewBareDesign();
  TextRecord* t = AddText(d, "HELLO", kTextFreeDrawing, 0, Pt(30, 30));
  Canvas canvas(300, 300);
  DrawTextRecord(t, d->labelPool, 1);
  Rect ink = InkBox(canvas, 0, 300);
  const Rect& b = t->stored.bounds;
  EXPECT_GE(ink.left, b.left);
  EXPECT_LE(ink.right, b.right);
  EXPECT_GE(ink.top, b.top);
  EXPECT_LE(ink.bottom, b.bottom);
  EXPECT_GT(ink.right - ink.left, ink.bottom - ink.top);  // a line of text lies

  SetTextRotation(t, 90);
  // Passes neither a new point nor a new string. The ink checks below use the bounds as they stand
  // after this update.
  UpdateTextRecord(t, d->labelPool, kKeepTextPoint, nullptr);
  // A fresh canvas, since the ink of the unturned text would otherwise be measured along with the
  // turned one.
  Canvas turned(300, 300);
  DrawTextRecord(t, d->labelPool, 1);
  Rect ink90 = InkBox(turned, 0, 300);
  EXPECT_GT(ink90.bottom - ink90.top, ink90.right - ink90.left);  // it stands
  // One pixel of slack on each side, which the unturned text above is not given.
  EXPECT_GE(ink90.left, t->stored.bounds.left - 1);
  EXPECT_LE(ink90.right, t->stored.bounds.right + 1);
}

TEST_F(TextDrawing, HiddenAndStackedTextsDrawNothingVisible) {
  DesignRecord* d = NewBareDesign();
  TextRecord* t = AddText(d, "HIDDEN");
  SetTextFlag(t, kTextNotVisible, true);
  Canvas canvas(300, 100);
  gLayerDrawStyle.backColour = kColourWhite;
  DrawTextRecord(t, d->labelPool, 1);
  EXPECT_EQ(canvas.CountInk(), 0);
  // Visible again, so that only the stacked flag can account for the canvas staying blank.
  SetTextFlag(t, kTextNotVisible, false);
  SetTextFlag(t, kTextVertical, true);  // a stacked platform-font text is not drawn
  DrawTextRecord(t, d->labelPool, 1);
  EXPECT_EQ(canvas.CountInk(), 0);
}

TEST_F(TextDrawing, TextsBelowTheMinimumZoomAreNotDrawnInADesignWindow) {
  DesignRecord* d = NewDesignWindow(100);
  TextRecord* t = AddText(d, "SMALL", kTextFreeDrawing, 0, Pt(100, 100));
  // The check below takes no window as argument, so the design's window is made the current port
  // first.
  SetPortWindowPort(WindowOf(d));
  // The window's scale is 100: a limit of 200 suppresses texts, the limit of 50 further down lets
  // them show.
  gDesignDefaults->textSuppressBelow = 200;  // above the window's scale
  EXPECT_FALSE(TextsShownAtWindowScale());
  gDesignDefaults->textSuppressBelow = 50;
  EXPECT_TRUE(TextsShownAtWindowScale());
  (void)t;
}

TEST_F(TextDrawing, StrokeTextAdvancesAlongTheWritingDirectionOnly) {
  DesignRecord* d = NewBareDesign();
  TextRecord* t = AddText(d, "----");
  SetTextFlag(t, kTextVector, true);
  // 4 characters of 40 in a box 48 high: s = 48, c = 40, d = 12.
  t->stored.bounds = Box(10, 10, 172, 58);
  Canvas canvas(300, 100);
  DrawTextRecord(t, d->labelPool, 1);
  // Each dash (entries 1..7 of the cell at height 7) lies on the same rows.
  Rect first = InkBox(canvas, 10, 46);
  // Two empty boxes would have equal tops and bottoms, so the row comparisons below mean something
  // only once the first dash is known to have ink.
  ASSERT_GT(first.bottom, first.top);
  for (int k = 1; k < 4; ++k) {
    // The strips are 36 wide and adjoin without overlap: 10 to 46 for the first dash, 46 to 82 for
    // k = 1, up to 118 to 154 for k = 3.
    Rect dash = InkBox(canvas, 10 + 36 * k, 46 + 36 * k);
    EXPECT_EQ(dash.top, first.top) << "dash " << k;
    EXPECT_EQ(dash.bottom, first.bottom) << "dash " << k;
    EXPECT_EQ(dash.left - first.left, 36 * k) << "dash " << k;  // 9 tenths of the cell
  }
}

TEST_F(TextDrawing, StrokeTextTurnedRunsDown) {
  DesignRecord* d = NewBareDesign();
  TextRecord* t = AddText(d, "--");
  SetTextFlag(t, kTextVector, true);
  SetTextRotation(t, 90);
  // Set by hand after the rotation, with no update following, so the drawing works from exactly
  // this box.
  t->stored.bounds = Box(20, 10, 68, 92);  // 48 wide, 82 high: s = 48, c = 40
  Canvas canvas(100, 120);
  DrawTextRecord(t, d->labelPool, 1);
  Rect a = InkBox(canvas, 0, 100);
  // Both dashes stand in one column (the same horizontal extent), one below the other.
  EXPECT_GT(a.bottom - a.top, 40);
  // Together with the height above 40, more than one cell, this shows that both dashes were drawn
  // and that they run downwards. Side by side they would be far wider than 10.
  EXPECT_LT(a.right - a.left, 10);
}

TEST_F(TextDrawing, QuarterTurnsFourTimesComeBack) {
  DesignRecord* d = NewBareDesign();
  TextRecord* t = AddText(d, "ROTATE", kTextFreeDrawing, 0, Pt(100, 100));
  Rect before = t->stored.bounds;
  Canvas canvas(400, 400);
  // Each turn takes 90 degrees off and wraps round: 0, 270, 180, 90, 0.
  for (int i = 0; i < 4; ++i) RotateTextQuarterTurn(t, d->labelPool);
  EXPECT_EQ(TextRotation(t), 0);
  // The sides may be off by one after four turns, but the rotation must be exactly 0 again.
  EXPECT_NEAR(t->stored.bounds.left, before.left, 1);
  EXPECT_NEAR(t->stored.bounds.top, before.top, 1);
  EXPECT_NEAR(t->stored.bounds.right, before.right, 1);
  EXPECT_NEAR(t->stored.bounds.bottom, before.bottom, 1);
  // The first turn goes from 0 to 270, the text then stands.
  RotateTextQuarterTurn(t, d->labelPool);
  EXPECT_EQ(TextRotation(t), 270);
  EXPECT_GT(t->stored.bounds.bottom - t->stored.bounds.top, t->stored.bounds.right - t->stored.bounds.left);
}

TEST_F(TextDrawing, OptimisingOrdersTextsLongestFirstAndRebuildsThePool) {
  DesignRecord* d = NewBareDesign();
  AddText(d, "AB");
  AddText(d, "ABCD");
  AddText(d, "C");
  Handle object = AddObject(d, {Element(1, Pt(50, 50), 40)}, 1);
  Str255 name;
  CToPStr("U1", name);
  // The object's name lives in the same pool as the texts, so rebuilding the pool must carry it
  // over and update refDes. The check for "U1" below covers that.
  InternNameEntry(name, &HandleAs<DesignObject>(object)->refDes, d->labelPool);
  StringPool old = d->labelPool;
  // Garbage strings that no text uses any more.
  for (int i = 0; i < 20; ++i) {
    Str255 junk;
    CToPStr(("UNUSED" + std::to_string(i)).c_str(), junk);
    InternPoolPString(d->labelPool, junk, nullptr);
  }
  // Read before optimising, because the design has another pool afterwards.
  int32_t usedBefore = PoolUsed(old);
  OptimizeTextRecords(kDesignWindowKind);
  EXPECT_NE(d->labelPool, old);
  // Added as AB, ABCD, C and expected by falling length: 4, 2, 1.
  EXPECT_EQ(Strings(d), (std::vector<std::string>{"ABCD", "AB", "C"}));
  // Reordering relinks the nodes, so the tail pointer must again name the last one.
  EXPECT_EQ(d->textListTail->next, nullptr);
  EXPECT_LT(PoolUsed(d->labelPool), usedBefore);
  Str255 ref;
  GetNameEntryPString(HandleAs<DesignObject>(object)->refDes, d->labelPool, ref);
  EXPECT_EQ(PStrToString(ref), "U1");
  EXPECT_EQ(ViewState(d)->textSerialCounter, PoolUsed(d->labelPool));
  EXPECT_FALSE(BitTst(d->designFlags, kDesignTextCountersDifferBit));
  // Another window kind: nothing.
  OptimizeTextRecords(kFootprintWindowKind);
  EXPECT_EQ(Strings(d), (std::vector<std::string>{"ABCD", "AB", "C"}));
}

// Runs the same six texts through both answers to the dialog. Item 2 purges surplus pin texts too,
// item 1 removes just the empty text and the "\L" one.
TEST_F(TextDrawing, PurgeKeepsTheLastPinTextsAndRemovesEmptyOnes) {
  for (bool purge : {true, false}) {
    SCOPED_TRACE(purge);
    DesignRecord* d = NewBareDesign();
    AddObject(d, {Element(1, Pt(50, 50), 40, 0, 0, 0, 1)}, 1);
    // Both this text and "1B" belong to pin 1 of object 1. When purging, the later one in the list
    // survives.
    TextRecord* first = AddText(d, "1", 1, 1);
    SetTextFlag(first, kTextNodeAttrib, true);
    TextRecord* second = AddText(d, "1B", 1, 1);
    SetTextFlag(second, kTextNodeAttrib, true);
    AddText(d, "ORPHAN", 7, 1);  // a pin index no pad has
    AddText(d, "", kTextFreeDrawing);
    AddText(d, "KEEP", kTextFreeDrawing);
    AddText(d, "\\L", kTextRefDes, 1);
    // The answer has to be set up before the call that brings up the dialog.
    presenter_.ExpectDialog(303).Hit(purge ? 2 : 1);
    int32_t removed = PurgeSurplusText(kDesignWindowKind);
    if (purge) {
      // The four are "1", "ORPHAN", the empty text and the "\L" reference designator.
      EXPECT_EQ(removed, 4);
      EXPECT_EQ(Strings(d), (std::vector<std::string>{"1B", "KEEP"}));
    } else {
      EXPECT_EQ(removed, 2);
      EXPECT_EQ(Strings(d), (std::vector<std::string>{"1", "1B", "ORPHAN", "KEEP"}));
    }
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    // Each pass builds its own design, so the texts left by one answer cannot affect the counts of
    // the other.
    DisposeDesign(d);
  }
}

TEST_F(TextDrawing, SetTextStyleTakesTheMaskedPartsAsANodeOfTheList) {
  DesignRecord* d = NewBareDesign();
  TextRecord* a = AddText(d, "A");
  TextRecord* b = AddText(d, "B");
  TextStyle* source = NewDefaultTextStyle();
  SetTextStyleSize(source, 40);
  SetTextStyleFace(source, kFaceBold);
  // The third argument is a bit mask of the parts to take: 2 is the size, 4 the face. The source
  // is bold, yet the face stays 0 here because its bit is not set.
  SetTextStyle(a, source, 2, d->textStyles);  // size only
  SetTextStyle(b, source, 2, d->textStyles);
  EXPECT_EQ(a->style, b->style);  // one node for both
  EXPECT_EQ(a->style->size, 40);
  EXPECT_EQ(a->style->face, 0);
  SetTextStyle(b, source, 4, d->textStyles);  // then the face as well
  // Changing b must not alter the node it shared with a, so b moves to another node, keeping the
  // size of 40 from the earlier call.
  EXPECT_NE(a->style, b->style);
  EXPECT_EQ(b->style->size, 40);
  EXPECT_EQ(b->style->face, kFaceBold);
  AddGlobalTextStyle(source);
}

}  // namespace
