// Arcs of the old form (the centre kept as an offset from the start point)
// brought to the current form: the start angle and the oval from the centre
// and radius, the sweep kept or a quarter, the offset gone.
#include "board/editing/validation/ArcRecords.h"

#include <gtest/gtest.h>

#include <cstring>

#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "tests/board/support/EditingTestSupport.h"

namespace {

using editing_test::Element;
using editing_test::Pt;

// An arc of the kind starting at (v 1000, h 1000), line width 10, sweep 45,
// its centre at the offset (dh, dv) from the start.
DesignElement OldArc(int16_t kind, int16_t dh, int16_t dv) {
  return Element(kind, Pt(1000, 1000), 10, dh, dv, 0, 45, 1);
}

TEST(AdjustOldArc, TheStartAngleAndOvalComeFromTheCentre) {
  struct Row {
    const char* what;
    int16_t kind, dh, dv;
    int16_t start;
    Rect oval;  // top, left, bottom, right
  } rows[] = {
      {"centre below: the start at 12 o'clock", 33, 0, 100, 0, Rect{995, 895, 1205, 1105}},
      {"centre left: at 3 o'clock", 33, -100, 0, 90, Rect{895, 795, 1105, 1005}},
      {"centre above: at 6 o'clock", 34, 0, -100, 180, Rect{795, 895, 1005, 1105}},
      {"centre right: at 9 o'clock", 33, 100, 0, 270, Rect{895, 995, 1105, 1205}},
      {"a slant, rounded to the degree", 33, 60, 80, 323, Rect{975, 955, 1185, 1165}},
      {"a ticked arc leaves room for its tick", 59, 0, 100, 0, Rect{945, 845, 1255, 1155}},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    DesignElement e = OldArc(r.kind, r.dh, r.dv);
    ASSERT_TRUE(AdjustOldArc(&e, true));
    EXPECT_EQ(e.param[3], r.start);
    EXPECT_EQ(e.bounds.top, r.oval.top);
    EXPECT_EQ(e.bounds.left, r.oval.left);
    EXPECT_EQ(e.bounds.bottom, r.oval.bottom);
    EXPECT_EQ(e.bounds.right, r.oval.right);
    EXPECT_EQ(e.pinIndex, 45) << "the sweep is kept";
    EXPECT_EQ(e.param[1], 0);
    EXPECT_EQ(e.param[2], 0);
    EXPECT_EQ(e.point.h, 1000) << "the point stays the start";
    EXPECT_FALSE(AdjustOldArc(&e, true)) << "once in the current form it stays";
  }
  DesignElement quarter = OldArc(33, 0, 100);
  ASSERT_TRUE(AdjustOldArc(&quarter, false));
  EXPECT_EQ(quarter.pinIndex, 90);
}

TEST(AdjustOldArc, OtherElementsAndCurrentArcsAreLeftAlone) {
  for (DesignElement e : {Element(7, Pt(1000, 1000), 10, 100, 50), Element(33, Pt(1000, 1000), 10, 0, 0, 30, 90)}) {
    const DesignElement before = e;
    EXPECT_FALSE(AdjustOldArc(&e, true)) << e.kind;
    EXPECT_EQ(std::memcmp(&e, &before, sizeof e), 0) << e.kind;
  }
}

class ArcRecords : public editing_test::EditingTest {};

TEST_F(ArcRecords, TheDesignsArcsAreAdjustedOnlyWhenTheUserSaysAdjust) {
  DesignRecord* design = NewBareDesign();
  gCurrentDesign = design;
  const Handle object = AddObject(design, {OldArc(33, 0, 100), Element(1, Pt(500, 500), 60, 30, 0, 0, 1, 2)}, 1);
  auto arc = [&] { return HandleAs<DesignElement>(HandleAs<DesignObject>(object)->elements)[0]; };
  MarkDesignClean();

  presenter_.ExpectDialog(kConfirmDialogId).Hit(2);  // "NO"
  EXPECT_EQ(AdjustArcRecords(kDesignWindowKind), 0);
  EXPECT_EQ(arc().param[2], 100);
  EXPECT_FALSE(IsDesignChanged());

  presenter_.ExpectDialog(kConfirmDialogId).ExpectText(3, "Do you want Arc records adjusted?").Hit(1);
  presenter_.ExpectDialog(kConfirmDialogId).ExpectText(3, "Do you want to keep old Arc angle?").Hit(2);
  EXPECT_EQ(AdjustArcRecords(kDesignWindowKind), 1);
  EXPECT_EQ(arc().param[2], 0);
  EXPECT_EQ(arc().pinIndex, 90);
  EXPECT_TRUE(IsDesignChanged());
  // The object's bounds take in the new oval.
  const Rect bounds = HandleAs<DesignObject>(object)->bounds;
  EXPECT_LE(bounds.top, 995);
  EXPECT_GE(bounds.bottom, 1205);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(ArcRecords, NothingIsAskedWithoutObjects) {
  gCurrentDesign = NewBareDesign();
  EXPECT_EQ(AdjustArcRecords(kDesignWindowKind), 0);
  EXPECT_EQ(AdjustArcRecords(kFootprintWindowKind), 0);
  EXPECT_TRUE(presenter_.Dialogs().empty());
}

}  // namespace
