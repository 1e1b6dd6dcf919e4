// The status bars' read-outs: the coordinates in mils and centimetres,
// absolute and relative, the layer name, and the description of the current
// object, link or text in the design window's status bar.
#include "board/editing/window/StatusReadouts.h"

#include "board/database/connectivity/LinkGeometry.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/designs/DesignState.h"
#include "platform/ui/Dialogs.h"
#include "tests/board/support/SelectionTestSupport.h"

namespace {

using editing_test::Pt;

TEST(CoordinateFormat, MilsAndCentimetresWithTheirTruncation) {
  struct Case {
    int32_t value;
    const char* mils;
    const char* metric;
    const char* what;
  } cases[] = {
      {0, "0", "0.00", "zero"},
      {3, "3", "0.00", "below a hundredth of a centimetre"},
      {4, "4", "0.01", "the first value of a hundredth (4 x 127 / 500 = 1.016)"},
      {39, "39", "0.09", "one digit: a leading 0.0"},
      {40, "40", "0.10", "two digits: a leading 0."},
      {50, "50", "0.12", "12.7 hundredths truncated"},
      {1000, "1000", "2.54", "one inch"},
      {31496, "31496", "79.99", "just below 80 cm (7999.98 truncated)"},
      {32000, "32000", "81.28", "the board's limit"},
      {-1, "-1", "0.00", "a negative value that truncates to zero has no sign"},
      {-4, "-4", "-0.01", "truncation toward zero, not down"},
      {-100, "-100", "-0.25", "negative, two digits"},
      {-32000, "-32000", "-81.28", "the board's negative limit"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(FormatCoordinate(c.value, false), c.mils);
    EXPECT_EQ(FormatCoordinate(c.value, true), c.metric);
  }
  EXPECT_EQ(CoordinateReadoutText(10, -5, false, false), "X: 10  Y: -5 ");
  EXPECT_EQ(CoordinateReadoutText(10, -5, true, false), "dX: 10 dY: -5 ");
  EXPECT_EQ(CoordinateReadoutText(1000, -100, false, true), "X: 2.54  Y: -0.25 ");
}

TEST(CoordinateFormat, DistancesAreTruncatedToWholeUnits) {
  struct Case {
    Point a, b;
    int32_t distance;
  } cases[] = {
      {Pt(0, 0), Pt(4, 3), 5},
      {Pt(0, 0), Pt(1, 1), 1},  // 1.414
      {Pt(10, 10), Pt(10, 10), 0},
      {Pt(-32000, -32000), Pt(32000, 32000), 90509},  // no 16-bit overflow
  };
  for (const Case& c : cases) EXPECT_EQ(PointDistance(c.a, c.b), c.distance);
  EXPECT_EQ(LinkLength(nullptr), 0);
}

class StatusReadouts : public selection_test::SelectionWindowTest {
 protected:
  void SetUp() override {
    SelectionWindowTest::SetUp();
    ResetStatusReadouts();
    gMetricUnits = 0;
    gStatusRefresh = 0;
    ViewState(design_)->rulerOrigin = Pt(1000, 500);
  }
  void TearDown() override {
    ResetStatusReadouts();
    gMetricUnits = 0;
    SelectionWindowTest::TearDown();
  }
  std::string Coordinates() { return ShownStatusText(StatusText::kCoordinates); }
  // The read-out of a point of the design window, as its idle pass shows it.
  std::string Show(Point p) {
    ShowDesignCoordinates(design_, p);
    return Coordinates();
  }
  void ShiftTab() { UserKeyDown(WindowOf(design_), kShiftTabKey, kEventShift); }
  // Dark pixels of the status bar within a box of its own coordinates.
  int DarkPixels(Rect box) {
    const QImage* image = GetWindowPaneImage(static_cast<WindowRef>(design_->statusBarWindow), kMainPane);
    int dark = 0;
    for (int v = std::max<int>(box.top, 0); v < box.bottom && v < image->height(); ++v)
      for (int h = box.left; h < box.right && h < image->width(); ++h)
        if (qGray(image->pixel(h, v)) < 100) ++dark;
    return dark;
  }
  std::string Description() {
    gStatusRefresh = 1;
    DescribeObject(design_);
    EXPECT_EQ(gStatusRefresh, 0);
    return ShownStatusText(StatusText::kDescription);
  }
};

TEST_F(StatusReadouts, TheDesignReadoutCountsFromTheRulerOriginWithTheVerticalAxisUp) {
  struct Case {
    Point where;
    const char* shown;
  } cases[] = {
      {Pt(1000, 500), "X: 0  Y: 0 "},  // the first read-out, even at the origin
      {Pt(999, 500), "X: 0  Y: 1 "},   // one unit above the origin
      {Pt(1250, 400), "X: -100  Y: -250 "},
      {Pt(0, 32000), "X: 31500  Y: 1000 "},
  };
  for (const Case& c : cases) EXPECT_EQ(Show(c.where), c.shown);
  gMetricUnits = 1;
  EXPECT_EQ(Show(Pt(0, 1500)), "X: 2.54  Y: 2.54 ");
  // The text lands in the status bar's coordinate box.
  EXPECT_GT(DarkPixels(Rect{0, 222, 12, 335}), 0);
}

TEST_F(StatusReadouts, ShiftTabMakesTheNextPointTheReferenceOfARelativeReadout) {
  EXPECT_EQ(Show(Pt(900, 700)), "X: 200  Y: 100 ");
  ShiftTab();
  EXPECT_EQ(gRelativeReadout, 1);
  EXPECT_EQ(Show(Pt(900, 700)), "dX: 0 dY: 0 ");  // the same point is shown again
  EXPECT_EQ(Show(Pt(950, 730)), "dX: 30 dY: -50 ");
  // The reference stays until Shift-Tab is pressed again, which goes back to
  // absolute coordinates; a third press takes a new reference.
  EXPECT_EQ(Show(Pt(900, 700)), "dX: 0 dY: 0 ");
  ShiftTab();
  EXPECT_EQ(Show(Pt(950, 730)), "X: 230  Y: 50 ");
  ShiftTab();
  EXPECT_EQ(Show(Pt(950, 730)), "dX: 0 dY: 0 ");
  gMetricUnits = 1;
  EXPECT_EQ(Show(Pt(550, 1730)), "dX: 2.54 dY: 1.01 ");
}

TEST_F(StatusReadouts, ACallerOffsetAndTheHiddenReadoutFollowTheirFlags) {
  gReadoutOffset = Pt(-20, 10);
  ShowCursorCoordinates(Pt(1000, 500), false, false, kDesignWindowKind);
  EXPECT_EQ(gReadoutShown, 0) << "nothing is drawn before the read-out was first shown";
  ShowCursorCoordinates(Pt(1000, 500), true, true, kDesignWindowKind);
  EXPECT_EQ(Coordinates(), "X: 10  Y: -20 ");
  EXPECT_EQ(gLastReadoutPoint.h, 0) << "the point remembered is the one before the offset";
  // Without a current design nothing is drawn.
  gCurrentDesign = nullptr;
  ShowCursorCoordinates(Pt(0, 0), true, false, kDesignWindowKind);
  EXPECT_EQ(Coordinates(), "X: 10  Y: -20 ");
  gCurrentDesign = design_;
}

TEST_F(StatusReadouts, TheEditorReadoutUsesTheEditorsOriginAndNothingWithoutAnEditor) {
  ShowCursorCoordinates(Pt(100, 100), true, false, kFootprintWindowKind);
  EXPECT_EQ(Coordinates(), "") << "no editor is open";
  static WindowRef status = nullptr;
  status = static_cast<WindowRef>(design_->statusBarWindow);
  gBoardEditingHooks.editorReadoutWindow = [](ReadoutWindow* w) {
    w->statusBar = status;
    w->rulerOrigin = Pt(200, 300);
    return true;
  };
  ShowCursorCoordinates(Pt(100, 400), true, false, kFootprintWindowKind);
  EXPECT_EQ(Coordinates(), "X: 100  Y: 100 ");
  EXPECT_GT(DarkPixels(Rect{0, 195, 12, 222}), 0) << "the editor's read-out starts further left";
  ShowLayerName(8, kFootprintWindowKind);
  Str255 name;
  GetNameEntryPString(design_->dataLayerNames[7], design_->labelPool, name);
  EXPECT_EQ(ShownStatusText(StatusText::kLayerName), PStrToString(name));
  gBoardEditingHooks.editorReadoutWindow = [](ReadoutWindow*) { return false; };
}

TEST_F(StatusReadouts, TheDescriptionNamesTheCurrentDeviceAreaLinkOrText) {
  DesignEditState* edit = Edit();
  // A device with its pin-number text.
  edit->currentObject = board_.u1;
  edit->currentElement = 2;
  EXPECT_EQ(Description(), "U1");
  TextRecord* pin = selection_fixture::AddText(design_, "7", 2, 1, Rect{0, 0, 10, 10});
  SetTextFlag(pin, kTextNodeAttrib, true);
  EXPECT_EQ(Description(), "U1 Pin: 7");
  HandleAs<DesignObject>(board_.u2)->refDes = NameEntry{};
  edit->currentObject = board_.u2;
  edit->currentElement = 0;
  EXPECT_EQ(Description(), "NOREF");
  // An area: the kind its current element holds.
  BitSet(HandleAs<DesignObject>(board_.u3)->flags, 7);
  edit->currentObject = board_.u3;
  edit->currentElement = 1;
  struct Area {
    int16_t kind;
    const char* name;
  } areas[] = {{1, "OUTLINE"}, {4, "KEEPOUT"}, {6, "COMP OUTLINE"}, {7, "DETAIL"}, {8, ""}, {0, ""}};
  for (const Area& a : areas) {
    ObjectElement(board_.u3, 1)->pinIndex = a.kind;
    EXPECT_EQ(Description(), a.name);
  }
  // A link: its net and width, or its length.
  edit->currentObject = 0;
  SetCurrentNetLink(board_.n1, 1);
  EXPECT_EQ(Description(), "N: N1 LW:12");
  gShowTrackLength = 1;
  EXPECT_EQ(Description(), "TL:1500 N: N1");
  // A text: its style's size and layer, V for the stroke font.
  SetCurrentNetLink(0, 0);
  edit->currentText = board_.note;
  board_.note->stored.layer = 21;
  SetTextStyleSize(design_->defaultStyle, 90);
  EXPECT_EQ(Description(), "Size: 90 Lyr: 21");
  SetTextFlag(board_.note, kTextVector, true);
  EXPECT_EQ(Description(), "Size: 90 Lyr: 21") << "the stroke font's V is cut off at 16";
  board_.note->stored.layer = 3;
  SetTextStyleSize(design_->defaultStyle, 9);
  EXPECT_EQ(Description(), "Size: 9 Lyr: 3 V");
  edit->currentText = nullptr;
  EXPECT_EQ(Description(), "");
}

TEST_F(StatusReadouts, ALongDescriptionIsCutTo16AndALinkLengthAddsItsCorners) {
  // N2 runs (1000,1000) -> (1000,800) -> (3000,800) -> (3000,1000); a
  // diagonal corner adds a truncated distance of its own.
  LinkRecord* link = GetNetLink(1, GetDesignNet(board_.n2));
  SetLinkCorners(link, 1, Pt(1001, 801), false);
  link = GetNetLink(1, GetDesignNet(board_.n2));
  EXPECT_EQ(LinkLength(link), 199 + 1 + 2000 + 200);
  StringToPStr("VERYLONGNETNAME1", GetDesignNet(board_.n2)->name);
  SetCurrentNetLink(board_.n2, 1);
  EXPECT_EQ(Description(), "N: VERYLONGNETNA");
  // The idle pass of the status bar draws it only when asked.
  gStatusRefresh = 0;
  SetCurrentNetLink(board_.n1, 1);
  DescribeObject(design_);
  EXPECT_EQ(ShownStatusText(StatusText::kDescription), "N: VERYLONGNETNA");
  EXPECT_GT(DarkPixels(Rect{21, 222, 32, 335}), 0);
}

}  // namespace
