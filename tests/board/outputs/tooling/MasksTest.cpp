// Solder and plane masks built on the report board: the opening or clearance
// of every kind of source element, the options, the vias, the track segments
// and texts of the plane, the messages, and a mask that runs out of memory.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>

#include "board/outputs/hooks/OutputHooks.h"
#include "board/outputs/tooling/Masks.h"
#include "board/outputs/tooling/Templates.h"
#include "board/shell/designs/DesignState.h"
#include "platform/testing/Testing.h"
#include "tests/board/outputs/tooling/ToolingTestSupport.h"

namespace {

using report_fixture::J1Pin;
using report_fixture::kOutsideVia;
using report_fixture::kVia;
using report_fixture::U1Pin;

// Bits of a flag word are counted from the most significant end, so bit 15 of 16 has the value 1.
// The mask elements that cut out of the plane carry it; the plane itself does not.
constexpr int16_t kClearBit = 0x0001;  // element flag bit 15

// The mask element over the box whose top-left is at.
const DesignElement* ShapeAt(const std::vector<DesignElement>& elements, int16_t kind, Point at) {
  // The position must match exactly, and the first match is returned. The pointer leads into the
  // caller's list and is valid as long as that list is; null means no such shape.
  for (const DesignElement& e : elements)
    if (e.kind == kind && e.point.v == at.v && e.point.h == at.h) return &e;
  return nullptr;
}

// Half is the half width of the finished shape, clearance included: a pad of 60 with clearance 5
// is looked up with 35.
Point TopLeft(Point centre, int half) { return Point{int16_t(centre.v - half), int16_t(centre.h - half)}; }

// Each test opens a board, adds what the mask should meet, runs the maker directly and then reads
// the mask object by its name. Layer numbers start at 1 and the bits of a layer set at 0; object
// numbers and the number pool are related in the same way.
class MaskTest : public ToolingTest {
 protected:
  // The options dialog asks by default; these tests answer it themselves.
  void SetUp() override {
    ToolingTest::SetUp();
    gOutputHooks.solderMaskOptions = nullptr;
  }
  void TearDown() override {
    // Other tests share the global hooks, so the default that SetUp removed has to return.
    gOutputHooks.solderMaskOptions = OutputHooks{}.solderMaskOptions;
    ToolingTest::TearDown();
  }
  DesignRecord* OpenMaskBoard() {
    DesignRecord* design = OpenBoard();
    // Gives the vias a box of 50 by 50, from which the tests derive their shapes: half 30 at
    // clearance 5, half 37 at clearance 12.
    design->viaStackRects[1] = Rect{-25, -25, 25, 25};
    return design;
  }
  // The one object of the name, its elements.
  std::vector<DesignElement> MaskElements(const char* name) {
    const std::vector<Handle> masks = Named(name);
    // A wrong count is reported but does not stop the helper; the empty list returned when there
    // is no mask keeps it from reading a missing handle.
    EXPECT_EQ(masks.size(), 1u);
    return masks.empty() ? std::vector<DesignElement>{} : Elements(masks[0]);
  }
  // An outline object (flag 6) over the board.
  Handle AddOutline(Rect bounds) {
    Handle outline = cad_fixture::AddObject(gCurrentDesign, 20, "OUTLINE", "", "", false);
    // The number was chosen by hand, so the pool has to be told that 20 is taken; otherwise a mask
    // could receive it and the numbers would no longer be unique.
    BitArraySet(gCurrentDesign->objectNumberPool, 19);
    BitSet(Object(outline)->flags, 6);
    report_fixture::AddElement(outline, 7, 10, 0, 0, 0, 30, Point{bounds.top, bounds.left}, 5);
    // Replaces the box by the one wanted for the plane; the single small line element would not
    // span it.
    Object(outline)->bounds = bounds;
    return outline;
  }
  // A straight link of the net from a to b on the layer, width 10.
  LinkRecord* AddLink(int32_t net, Point a, Point b, int16_t layer) {
    NetRecord* n = cad_fixture::NetAt(gCurrentDesign, net);
    LinkRecord* link = InitLinkRecord(n->links);
    link->startPoint = a;
    link->endPoint = b;
    link->start.layer = link->end.layer = layer;
    // The net keeps its own set of layers beside the layers of its links, and a link added by hand
    // has to appear in both.
    BitSet(n->layers, layer - 1);
    return link;
  }
};

TEST_F(MaskTest, SolderMaskOpensPadsAndViasGrownByTheClearanceAndLeavesSelectedDevicesOut) {
  DesignRecord* design = OpenMaskBoard();
  BitSet(Object(board_.j1)->flags, 0);  // selected: left out
  design->solderMaskOptions[kMaskAllVias] = 1;
  design->solderMaskOptions[kMaskSkipSelected] = 0;
  // Clearance 5 makes each pad of 60 an opening of 70. The selected J1 contributes none of its
  // pads, which leaves U1's eight and the vias.
  MakeSolderMask(kDesignWindowKind, 2, 29, 5);

  const std::vector<DesignElement> mask = MaskElements(kSolderMaskName);
  ASSERT_EQ(mask.size(), 8u + 2u) << "U1's pads and the two drilled, connected vias";
  for (int pin = 1; pin <= 8; ++pin) {
    const DesignElement* e = ShapeAt(mask, 28, TopLeft(U1Pin(pin), 35));
    ASSERT_NE(e, nullptr) << pin;
    EXPECT_EQ(e->param[1], 70);
    EXPECT_EQ(e->param[2], 70);
    EXPECT_EQ(e->param[0], 5);
    EXPECT_EQ(e->layer, 29);
    EXPECT_EQ(LoadBitWord(e->flags), 0);
  }
  for (Point via : {kVia, kOutsideVia}) EXPECT_NE(ShapeAt(mask, 28, TopLeft(via, 30)), nullptr);
  const Handle object = Named(kSolderMaskName)[0];
  // The mask is linked as the last object. Its layer 29 must show as bit 28 in the object and in
  // the design's set of object layers.
  EXPECT_EQ(Objects().back(), object);
  EXPECT_TRUE(BitTst(Object(object)->flags, 2));
  EXPECT_TRUE(BitTst(Object(object)->layers, 28));
  EXPECT_TRUE(BitTst(design->objectLayerSet, 28));
  ExpectNumbersUnique();
}

TEST_F(MaskTest, MaskElementsByKindAndOption) {
  struct Case {
    const char* what;
    int16_t kind;
    int16_t clearance;
    bool lineGraphics;
    int16_t made;  // kind made, 0 none
    int16_t width, height;
  };
  // The source element has a box of 60 by 60 and a line width of 10. Filled shapes change by twice
  // the clearance: -10 gives 40, 2 gives 64. Lines get the wider stroke, 10 + 2 * 4 = 18, and keep
  // their length.
  const Case cases[] = {
      {"round pad, negative clearance shrinks", 1, -10, false, 28, 40, 40},
      {"rectangular pad", 5, 5, false, 27, 70, 70},
      {"pad with gap", 47, 2, false, 27, 64, 64},
      {"line pad", 44, 4, false, 7, 18, 0},
      {"line without the line graphics option", 7, 4, false, 0, 0, 0},
      {"line with it", 7, 4, true, 7, 18, 0},
      {"text-like kind", 30, 4, true, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenEmptyDesign();
    Handle art = cad_fixture::AddObject(gCurrentDesign, 1, "ART", "", "", false);
    BitArraySet(gCurrentDesign->objectNumberPool, 0);
    report_fixture::AddElement(art, c.kind, 10, 100, 0, 0, 4, Point{500, 500}, 30);
    gCurrentDesign->solderMaskOptions[kMaskLineGraphics] = c.lineGraphics;
    // Messages of the earlier cases are still listed, so the count taken here marks where this
    // case's own begin.
    const size_t messages = MessageTexts().size();
    MakeSolderMask(kDesignWindowKind, 4, 29, c.clearance);
    if (!c.made) {
      EXPECT_TRUE(Named(kSolderMaskName).empty());
      EXPECT_EQ(MessagesSince(messages), std::vector<std::string>{kEmptySolderMaskMessage});
    } else {
      const std::vector<DesignElement> mask = MaskElements(kSolderMaskName);
      ASSERT_EQ(mask.size(), 1u);
      EXPECT_EQ(mask[0].kind, c.made);
      if (c.made == 7) {
        EXPECT_EQ(mask[0].param[0], c.width);
        EXPECT_EQ(mask[0].param[1], 100) << "the source's delta";
        EXPECT_EQ(mask[0].point.v, 500);
      } else {
        EXPECT_EQ(mask[0].param[1], c.width);
        EXPECT_EQ(mask[0].param[2], c.height);
      }
      // The source box has its top at 500 - 30 = 470. A positive clearance moves it up, and -10
      // moves it down to 480, so one formula covers both signs.
      EXPECT_EQ(mask[0].bounds.top, 470 - c.clearance);
    }
    CloseDesigns();
  }
}

TEST_F(MaskTest, CancelledOptionsMakeNothingAndConfirmedOptionsAreKept) {
  DesignRecord* design = OpenMaskBoard();
  const std::vector<bool> before = PoolBits();
  // A hook that returns false stands for a cancelled dialog. The unchanged pool shows that no
  // object number stays taken by a mask that was not made.
  gOutputHooks.solderMaskOptions = [](uint8_t*) { return false; };
  MakeSolderMask(kDesignWindowKind, 2, 29, 5);
  EXPECT_TRUE(Named(kSolderMaskName).empty());
  EXPECT_EQ(PoolBits(), before);
  // The hook writes its choices through the pointer and returns true; the design must hold them
  // afterwards.
  gOutputHooks.solderMaskOptions = [](uint8_t* options) {
    options[kMaskAllVias] = 1;
    options[kMaskLineGraphics] = 1;
    return true;
  };
  MakeSolderMask(kDesignWindowKind, 2, 29, 5);
  EXPECT_EQ(design->solderMaskOptions[kMaskAllVias], 1);
  EXPECT_EQ(design->solderMaskOptions[kMaskLineGraphics], 1);
  // Eleven pads, eight of U1 and three of J1, which is not selected here, and the two vias. Line
  // graphics are on but add nothing on this board.
  EXPECT_EQ(MaskElements(kSolderMaskName).size(), 11u + 2u);
}

TEST_F(MaskTest, PlaneMaskNeedsAnOutlineTemplate) {
  OpenMaskBoard();
  const std::vector<bool> before = PoolBits();
  Answer(kMaskViasQuestion, 1);
  MakePlaneMask(kDesignWindowKind, 2, 28, 12);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{kNoOutlineMessage});
  EXPECT_TRUE(Named(kPlaneMaskName).empty());
  // The refusal must leave the number pool as it was, with no number lost to the missing mask.
  EXPECT_EQ(PoolBits(), before);
}

TEST_F(MaskTest, PlaneMaskClearsEveryElementViaSegmentAndTextOfTheSourceLayerInAPlane) {
  DesignRecord* design = OpenMaskBoard();
  const Rect board{10000, 0, 17000, 15000};
  AddOutline(board);
  // A trace of GND on layer 2 with a corner, and a thermal link of VCC.
  LinkRecord* trace = AddLink(1, Point{11000, 2000}, Point{11500, 3000}, 2);
  TrackCorner corner{Point{11000, 3000}, TrackEnd{16, 2, 0}};
  // The corners are an array in a handle with its count kept apart in the link, so both have to be
  // set for the corner to be seen.
  trace->corners = NewHandle(sizeof corner);
  std::memcpy(HandleAs<TrackCorner>(trace->corners), &corner, sizeof corner);
  trace->cornerCount = 1;
  // The corner has width 16 and the end 20, so that the two segments can be told apart by the
  // width they take.
  trace->end.width = 20;
  LinkRecord* thermal = AddLink(2, Point{12000, 14000}, Point{12000, 13800}, 2);
  // The thermal link goes unseen through three settings together: its own flag, the flag of its
  // net and the design's option.
  BitSet(thermal->flags, 9);
  BitSet(cad_fixture::NetAt(design, 2)->flags, 6);
  design->hideThermalRats = 1;
  // A free text on layer 2 and one hidden.
  cad_fixture::AddText(design, "GND", kTextFreeDrawing, 0, {});
  design->textListTail->stored.layer = 2;
  design->textListTail->stored.bounds = Rect{13000, 1000, 13060, 1200};
  cad_fixture::AddText(design, "HIDDEN", kTextFreeDrawing, 0, {kTextNotVisible});
  design->textListTail->stored.layer = 2;

  Answer(kMaskViasQuestion, 1);
  MakePlaneMask(kDesignWindowKind, 2, 28, 12);
  const std::vector<DesignElement> mask = MaskElements(kPlaneMaskName);

  int clear = 0;
  for (const DesignElement& e : mask) clear += (LoadBitWord(e.flags) & kClearBit) != 0;
  // 11 pads, 2 drilled vias, 2 segments (the thermal link is hidden), 1 text, then the plane.
  EXPECT_EQ(clear, 16);
  ASSERT_EQ(mask.size(), 17u);
  const DesignElement& plane = mask.back();
  EXPECT_EQ(plane.kind, 27);
  EXPECT_EQ(plane.param[0], 10);
  EXPECT_EQ(LoadBitWord(plane.flags), 0);
  EXPECT_EQ(plane.bounds.top, board.top);
  EXPECT_EQ(plane.bounds.right, board.right);

  // J1's pad measures 70, so with 12 on both sides the clearance is 94 wide and its corner lies 47
  // from the centre.
  const DesignElement* pad = ShapeAt(mask, 28, TopLeft(J1Pin(2), 35 + 12));
  ASSERT_NE(pad, nullptr);
  EXPECT_EQ(pad->param[1], 70 + 24);
  // The trace runs from h 2000 to the corner at h 3000, then from v 11000 to 11500. Each segment
  // takes the width stored at the point where it ends, plus twice the clearance: 16 + 24 and 20 +
  // 24.
  const DesignElement* first = ShapeAt(mask, 7, Point{11000, 2000});
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->param[0], 16 + 24) << "the corner's width";
  EXPECT_EQ(first->param[1], 1000);
  EXPECT_EQ(first->param[2], 0);
  const DesignElement* second = ShapeAt(mask, 7, Point{11000, 3000});
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->param[0], 20 + 24) << "the end's width";
  EXPECT_EQ(second->param[2], 500);
  EXPECT_EQ(second->bounds.bottom, 11500 + 12);
  // A text is cleared as a filled rectangle over its bounds, moved out by 12; the hidden text adds
  // none.
  EXPECT_NE(ShapeAt(mask, 27, Point{13000 - 12, 1000 - 12}), nullptr) << "the text";
  EXPECT_NE(ShapeAt(mask, 28, TopLeft(kOutsideVia, 25 + 12)), nullptr);

  const Handle object = Named(kPlaneMaskName)[0];
  EXPECT_TRUE(BitTst(Object(object)->flags, 5));
  EXPECT_TRUE(BitTst(Object(object)->flags, 2));
  ExpectNumbersUnique();
}

TEST_F(MaskTest, PlaneMaskViasOfNetsOffTheSourceLayerOnlyWhenAdded) {
  for (int16_t answer : {1, 2}) {
    SCOPED_TRACE(answer);
    OpenMaskBoard();
    AddOutline(Rect{10000, 0, 17000, 15000});
    Answer(kMaskViasQuestion, answer);
    MakePlaneMask(kDesignWindowKind, 9, 28, 12);  // nothing else on layer 9
    // Layer 9 has no elements or traces, so answer 1 gives the two vias and the plane, and answer
    // 2 the plane alone.
    EXPECT_EQ(MaskElements(kPlaneMaskName).size(), answer == 1 ? 3u : 1u);
    CloseDesigns();
  }
}

// A board with more openings than one object holds (two devices of 20,000
// pads each) gets its solder mask, and its plane mask, in as many objects as
// it needs, each whole; the plane's dark shapes are all in the first object.
TEST_F(MaskTest, MasksWithMoreShapesThanOneObjectHoldsAreMadeInSeveralObjects) {
  for (bool plane : {false, true}) {
    SCOPED_TRACE(plane);
    const char* name = plane ? kPlaneMaskName : kSolderMaskName;
    // Run twice, first on the plain board and then on the board with the large devices, so that
    // the second total can be checked against the first.
    auto make = [&] {
      if (plane) {
        // The outline reaches down to 30000 so that the large devices, which lie between 20000 and
        // 27000, are inside the plane.
        AddOutline(Rect{10000, 0, 30000, 15000});
        Answer(kMaskViasQuestion, 1);
        MakePlaneMask(kDesignWindowKind, 2, 28, 12);
      } else {
        MakeSolderMask(kDesignWindowKind, 2, 29, 5);
      }
    };
    OpenMaskBoard();
    make();
    const size_t ofTheBoard = MaskElements(name).size();
    CloseDesigns();
    OpenMaskBoard();
    // Two devices give 40,000 shapes, more than the 32,767 that a 16-bit element count can hold,
    // while each device alone stays below it.
    constexpr int16_t kPads = 20000;
    for (int16_t device = 0; device < 2; ++device) {
      Handle h = cad_fixture::AddObject(gCurrentDesign, int16_t(30 + device), "BIG", "", "", false);
      BitArraySet(gCurrentDesign->objectNumberPool, 29 + device);
      Handle elements = NewHandle(int32_t(sizeof(DesignElement)) * kPads);
      ASSERT_NE(elements, Handle(0));
      for (int32_t i = 0; i < kPads; ++i) {
        // Lays the pads out in 100 rows of 200 at a pitch of 20, the second device 5000 further
        // down. The largest coordinate stays under 27000 and so fits in 16 bits.
        const Point at{int16_t(20000 + device * 5000 + i / 200 * 20), int16_t(1000 + i % 200 * 20)};
        SetElement(&HandleAs<DesignElement>(elements)[i], 10, 0, 0, 0, 0, 0, kRoundPadKind, 2, at,
                   Rect{int16_t(at.v - 5), int16_t(at.h - 5), int16_t(at.v + 5), int16_t(at.h + 5)});
      }
      Object(h)->elements = elements;
      Object(h)->elementCount = kPads;
      BitSet(Object(h)->layers, 1);
      const int16_t top = int16_t(20000 + device * 5000);
      // The elements were written directly into the handle, so the count, the layer bit and the
      // bounds have to be filled in by hand as well.
      Object(h)->bounds = Rect{top, 1000, int16_t(top + 2000), 5000};
    }
    const size_t objects = Objects().size();
    make();
    const std::vector<Handle> masks = Named(name);
    ASSERT_EQ(masks.size(), 2u);
    // The objects were counted before make ran, and make adds the outline itself in the plane
    // case: two masks and one outline, against two masks.
    EXPECT_EQ(Objects().size(), objects + (plane ? 3 : 2));  // the plane's outline too
    size_t total = 0, darks = 0;
    for (Handle mask : masks) {
      EXPECT_LE(Object(mask)->elementCount, INT16_MAX);
      EXPECT_TRUE(BitTst(Object(mask)->layers, plane ? 27 : 28));
      EXPECT_EQ(BitTst(Object(mask)->flags, 5), plane);
      const std::vector<DesignElement> elements = Elements(mask);
      total += elements.size();
      for (const DesignElement& e : elements)
        if (plane && !(LoadBitWord(e.flags) & kClearBit)) {
          ++darks;
          EXPECT_EQ(mask, masks.front());
        }
    }
    // No shape may be lost or doubled where one object ends and the next begins, so the sum must
    // match exactly.
    EXPECT_EQ(total, ofTheBoard + 2 * kPads);
    if (plane) {
      EXPECT_EQ(darks, 1u);
    }
    // Dividing a mask among several objects is not announced to the user.
    EXPECT_TRUE(MessageTexts().empty());
    ExpectNumbersUnique();
    CloseDesigns();
  }
}

// A mask that runs out of memory is never linked half made: the object
// number is the mask's when it is linked whole, else the pool's again.
TEST_F(MaskTest, MasksWithoutMemoryAreDiscardedAndTheirNumbersGivenBack) {
  for (bool plane : {false, true}) {
    bool sawFailure = false, sawMask = false;
    // Unlike a loop that ends at the first success, this one runs through all 60 points of
    // shortage, on a new board each time, for both masks.
    for (int32_t after = 0; after < 60; ++after) {
      SCOPED_TRACE(std::to_string(plane) + " " + std::to_string(after));
      OpenMaskBoard();
      if (plane) AddOutline(Rect{10000, 0, 17000, 15000});
      gCurrentDesign->solderMaskOptions[kMaskAllVias] = 1;
      // Taken after the outline was added, so that its number and its object belong to the state a
      // failed mask must return to.
      const std::vector<bool> before = PoolBits();
      const size_t objects = Objects().size();
      // A presenter of its own for each pass, so that a memory message found below comes from this
      // pass and not from an earlier one.
      testing_platform::ScriptedPresenter pass;
      if (plane) Answer(pass, kMaskViasQuestion, 1);
      {
        testing_platform::FailingAllocation failing(after);
        if (plane)
          MakePlaneMask(kDesignWindowKind, 2, 28, 12);
        else
          MakeSolderMask(kDesignWindowKind, 2, 29, 5);
      }
      const bool failed = Shown(pass, plane ? kPlaneMaskMemoryMessage : kSolderMaskMemoryMessage);
      if (Objects().size() == objects + 1) {
        sawMask = true;
        EXPECT_FALSE(failed);
        // The plane mask has 11 pads, 2 vias and the plane; the solder mask has the same shapes
        // without the plane.
        EXPECT_EQ(Elements(Objects().back()).size(), plane ? 14u : 13u) << "whole";
      } else {
        EXPECT_EQ(Objects().size(), objects);
        EXPECT_EQ(PoolBits(), before);
        // Not required in each failing pass but at least once over the loop, as the check after it
        // demands.
        sawFailure = sawFailure || failed;
      }
      ExpectNumbersUnique();
      CloseDesigns();
    }
    EXPECT_TRUE(sawFailure);
    // Shows that the range of 60 is long enough to reach a pass in which the mask is made.
    EXPECT_TRUE(sawMask);
  }
}

}  // namespace
