// Drill and outline templates built on the report board: the drill symbols,
// their numbering by size, the questions, the messages, where the template
// goes in the object list, and the object number of a template that could
// not be finished.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>

#include "board/outputs/tooling/Templates.h"
#include "board/shell/designs/DesignState.h"
#include "platform/testing/Testing.h"
#include "tests/board/outputs/tooling/ToolingTestSupport.h"

namespace {

using report_fixture::J1Pin;
using report_fixture::kOutsideVia;
using report_fixture::kVia;
using report_fixture::U1Pin;

// Runs the drill and outline template builders on the report board or on small hand-made designs,
// then reads the new object back and compares it with values worked out from the pads it came
// from. Answers to the builders' questions are queued before each call, by button number, because
// the dialogs open while the call runs. Many tests also compare the pool of object numbers before
// and after, since a template that is given up must return the number it took. Tests that loop
// close their designs at the end of each pass.
constexpr int16_t kAnswerFirst = 1, kAnswerSecond = 2;

// What a drill symbol must get right: its place, the hole diameter it stands for and the number
// shared by holes of that diameter.
struct Symbol {
  Point at;
  int16_t hole;
  int16_t number;
};

// Reads a template's elements into symbols and checks on the way that each has the common form: a
// marker of size 40 centred on its point. The layer is fixed at 31, so it suits only templates
// built for that layer.
std::vector<Symbol> Symbols(const std::vector<DesignElement>& elements) {
  std::vector<Symbol> out;
  for (const DesignElement& e : elements) {
    EXPECT_EQ(e.kind, kMarkerKind);
    EXPECT_EQ(e.param[0], 40);
    EXPECT_EQ(e.param[1], e.param[3]);
    EXPECT_EQ(e.layer, 31);
    EXPECT_EQ(e.bounds.bottom - e.bounds.top, 40);
    EXPECT_EQ(e.point.v - e.bounds.top, 20);
    // The hole diameter is carried in param[3] and the symbol number in pinIndex, the field that
    // holds the pin number of an ordinary pad.
    out.push_back({e.point, e.param[3], e.pinIndex});
  }
  return out;
}

TEST_F(ToolingTest, DrillTemplateNumbersSizesInTheOrderMetAndAddsDrilledVias) {
  DesignRecord* design = OpenBoard();
  Answer(kAddViasQuestion, kAnswerFirst);    // ADD
  Answer(kKeepDrillQuestion, kAnswerFirst);  // Delete
  // The source layer comes first, then the layer that receives the template.
  MakeDrillTemplate(kDesignWindowKind, 2, 31);

  const std::vector<Handle> templates = Named(kDrillTemplateName);
  ASSERT_EQ(templates.size(), 1u);
  EXPECT_NE(templates[0], board_.drill) << "the previous template is deleted";
  EXPECT_EQ(Objects().back(), templates[0]) << "a drill template goes last";
  // Objects in list order, each from its last element; then the drilled vias.
  std::vector<Symbol> expected;
  // Numbers follow the order in which sizes are met, not the sizes themselves: 35 is met first and
  // gets 1, then 40 gets 2, and the vias' 20 comes last as 3.
  for (int pin = 8; pin >= 1; --pin) expected.push_back({U1Pin(pin), 35, 1});
  for (int pin = 3; pin >= 1; --pin) expected.push_back({J1Pin(pin), 40, 2});
  expected.push_back({kVia, 20, 3});
  expected.push_back({kOutsideVia, 20, 3});
  const std::vector<Symbol> got = Symbols(Elements(templates[0]));
  // Fatal, because the loop below indexes both lists: 8 + 3 pads and 2 vias make 13.
  ASSERT_EQ(got.size(), expected.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].at.v, expected[i].at.v) << i;
    EXPECT_EQ(got[i].at.h, expected[i].at.h) << i;
    EXPECT_EQ(got[i].hole, expected[i].hole) << i;
    EXPECT_EQ(got[i].number, expected[i].number) << i;
  }
  const DesignObject* o = Object(templates[0]);
  EXPECT_TRUE(BitTst(o->flags, 2));
  // Layer n is bit n - 1, so layer 31 is bit 30, here and in the two design layer sets below.
  EXPECT_TRUE(BitTst(o->layers, 30));
  // The bounds are the union of the symbols' boxes, not reaching back to 0.
  int top = INT16_MAX, left = INT16_MAX, bottom = INT16_MIN, right = INT16_MIN;
  for (const Symbol& symbol : expected) {
    // Each symbol reaches 20, half of its size of 40, to every side of its point.
    top = std::min(top, symbol.at.v - 20);
    left = std::min(left, symbol.at.h - 20);
    bottom = std::max(bottom, symbol.at.v + 20);
    right = std::max(right, symbol.at.h + 20);
  }
  EXPECT_EQ(o->bounds.top, top);
  EXPECT_EQ(o->bounds.left, left);
  EXPECT_EQ(o->bounds.bottom, bottom);
  EXPECT_EQ(o->bounds.right, right);
  EXPECT_EQ(o->datum.v, o->bounds.top);
  EXPECT_TRUE(BitTst(design->textLayerSet, 30));
  EXPECT_TRUE(BitTst(design->objectLayerSet, 30));
  EXPECT_TRUE(IsDesignChanged());
  ExpectNumbersUnique();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{kViasAddedMessage});
  EXPECT_EQ(presenter_.Messages().back().request.icon, kInfoMessageIcon) << "it informs";
}

TEST_F(ToolingTest, DrillTemplateWithoutViasKeepsThePreviousTemplate) {
  OpenBoard();
  Answer(kAddViasQuestion, kAnswerSecond);    // NO
  Answer(kKeepDrillQuestion, kAnswerSecond);  // Keep
  MakeDrillTemplate(kDesignWindowKind, 2, 31);
  const std::vector<Handle> templates = Named(kDrillTemplateName);
  ASSERT_EQ(templates.size(), 2u);
  // The kept template stays ahead of the new one, since a drill template is added at the end of
  // the list.
  EXPECT_EQ(templates[0], board_.drill);
  // The 8 pads of one device and the 3 of the other, without the two vias.
  EXPECT_EQ(Elements(templates[1]).size(), 11u);
  EXPECT_TRUE(MessageTexts().empty()) << "no via message";
  ExpectNumbersUnique();
}

TEST_F(ToolingTest, DrillTemplateOfAnEmptyDesignAsksFirstThenRefusesAndGivesItsNumberBack) {
  OpenEmptyDesign();
  const std::vector<bool> before = PoolBits();
  Answer(kAddViasQuestion, kAnswerFirst);
  Answer(kKeepDrillQuestion, kAnswerSecond);
  MakeDrillTemplate(kDesignWindowKind, 2, 31);
  EXPECT_EQ(presenter_.Dialogs().size(), 2u) << "both questions come first";
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{kNoDevicesMessage});
  EXPECT_TRUE(Objects().empty());
  // The pool must read exactly as before, which catches both a number that was not returned and a
  // wrong one freed in its place.
  EXPECT_EQ(PoolBits(), before);
}

TEST_F(ToolingTest, DrillTemplateCases) {
  struct Case {
    const char* what;
    int16_t source;
    std::vector<int16_t> holes;  // pads of kind 12 on layer 4
    size_t symbols;              // -1: no template
    const char* message;
  };
  const Case cases[] = {
      {"no hole element on the source layer", 9, {}, size_t(-1), kNoHolesMessage},
      {"a hole of diameter 0 counts as found but adds no symbol", 4, {0}, 0, nullptr},
      {"holes of the source layer only", 4, {12, 0, 13}, 2, nullptr},
  };
  // The second and third cases differ in what a zero diameter does: {0} still yields a template,
  // though an empty one, while {12, 0, 13} yields two symbols because the middle hole is skipped.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    OpenEmptyDesign();
    Handle art = cad_fixture::AddObject(gCurrentDesign, 1, "ART", "", "", false);
    BitArraySet(gCurrentDesign->objectNumberPool, 0);
    for (int16_t hole : c.holes) report_fixture::AddElement(art, 12, 50, hole, 0, 0, 4, Point{100, 100}, 25);
    // A hole on layer 5, which no case uses as its source. Counting it would turn the first case
    // into a template and add a third symbol to the last.
    report_fixture::AddElement(art, 1, 50, 30, 0, 0, 5, Point{200, 200}, 25);
    const std::vector<bool> before = PoolBits();
    // Messages add up over the cases, so each case looks only at those that came after this point.
    const size_t messages = MessageTexts().size();
    Answer(kAddViasQuestion, kAnswerSecond);
    Answer(kKeepDrillQuestion, kAnswerSecond);
    MakeDrillTemplate(kDesignWindowKind, c.source, 31);
    const std::vector<Handle> templates = Named(kDrillTemplateName);
    if (c.symbols == size_t(-1)) {
      EXPECT_TRUE(templates.empty());
      EXPECT_EQ(PoolBits(), before);
    } else {
      ASSERT_EQ(templates.size(), 1u);
      EXPECT_EQ(Elements(templates[0]).size(), c.symbols);
    }
    EXPECT_EQ(MessagesSince(messages), c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    ExpectNumbersUnique();
    CloseDesigns();
  }
}

// A design whose every pooled object number is taken: the template takes the
// number just past the pool, which grows (it took number 0 when the pool was
// full).
TEST_F(ToolingTest, ATemplateOnAFullNumberPoolTakesTheNextNumber) {
  OpenEmptyDesign();
  Handle art = cad_fixture::AddObject(gCurrentDesign, 1, "ART", "", "", false);
  Handle pool = gCurrentDesign->objectNumberPool;
  // The capacity is read instead of assumed, so the test fills the pool whatever its starting
  // size.
  const int32_t bits = BitArrayBits(pool);
  ASSERT_GT(bits, 0);
  for (int32_t n = 0; n < bits; ++n) BitArraySet(pool, n);
  report_fixture::AddElement(art, 12, 50, 12, 0, 0, 4, Point{100, 100}, 25);
  Answer(kAddViasQuestion, kAnswerSecond);
  Answer(kKeepDrillQuestion, kAnswerSecond);
  MakeDrillTemplate(kDesignWindowKind, 4, 31);
  const std::vector<Handle> templates = Named(kDrillTemplateName);
  ASSERT_EQ(templates.size(), 1u);
  // Bit n stands for number n + 1. If the pool held 64 bits, numbers 1 to 64 would be taken and
  // the template would get 65, marked at bit 64.
  EXPECT_EQ(Object(templates[0])->number, bits + 1);
  // This bit lay past the end of the pool before the call, so finding it set shows that the same
  // pool was extended.
  EXPECT_TRUE(BitArrayTest(pool, bits));
  CloseDesigns();
}

TEST(DrillSymbolNumbers, ThirtyThirdSizeAndLaterGetSymbolZero) {
  DrillSymbolSlot table[kDrillSizeSlots] = {};
  int16_t count = 0;
  // Each new size takes the next slot and gets that slot's number, counted from 1; as the sizes
  // run 1 to 32 in order, size and number agree.
  for (int16_t size = 1; size <= 32; ++size) EXPECT_EQ(FindDrillSizeSlot(table, &count, size), size);
  // With 32 sizes on record a new one is not stored and gets 0, and the count stays at 32.
  EXPECT_EQ(FindDrillSizeSlot(table, &count, 33), 0);
  EXPECT_EQ(FindDrillSizeSlot(table, &count, 34), 0);
  // A full table still finds the sizes it already holds.
  EXPECT_EQ(FindDrillSizeSlot(table, &count, 7), 7);
  EXPECT_EQ(count, 32);
  // Size 7 sits at index 6 and was asked for twice, once in the loop and once just above.
  EXPECT_EQ(table[6].count, 2);
}

// Every way a drill template can fail for memory leaves the object number
// with exactly one owner: a linked template, or the pool. (A presenter of its
// own for each pass: a question whose dialog could not be made leaves its
// answer unused.)
TEST_F(ToolingTest, DrillTemplateWithoutMemoryIsDiscardedAndItsNumberGivenBack) {
  bool sawFailure = false, sawTemplate = false;
  // Each pass shifts the point at which memory runs out, so the failure falls in a different step
  // of the build until the template gets through.
  for (int32_t after = 0; after < 60; ++after) {
    SCOPED_TRACE(after);
    OpenBoard();
    const std::vector<bool> before = PoolBits();
    const size_t objects = Objects().size();
    {
      testing_platform::ScriptedPresenter pass;
      Answer(pass, kAddViasQuestion, kAnswerFirst);
      Answer(pass, kKeepDrillQuestion, kAnswerSecond);
      {
        // Confined to the build, so that the board, the queued answers and the checks are not
        // affected.
        testing_platform::FailingAllocation failing(after);
        MakeDrillTemplate(kDesignWindowKind, 2, 31);
      }
      const bool failed = Shown(pass, kTemplateMemoryMessage);
      if (Objects().size() == objects + 1) {
        sawTemplate = true;
        EXPECT_FALSE(failed);
        // 8 + 3 pads and 2 vias: a template that reached the list must not have lost elements on
        // the way.
        EXPECT_EQ(Elements(Objects().back()).size(), 13u) << "a linked template is whole";
      } else {
        EXPECT_EQ(Objects().size(), objects);
        EXPECT_EQ(PoolBits(), before);
        // A pass may end without a template and without the memory message, so only passes that
        // showed it count as a seen failure.
        sawFailure = sawFailure || failed;
      }
    }
    ExpectNumbersUnique();
    CloseDesigns();
  }
  // These two guard the loop itself: if the range of failure points missed either outcome, the
  // checks for it would never have run.
  EXPECT_TRUE(sawFailure);
  EXPECT_TRUE(sawTemplate);
}

// An area object of n perimeter lines on layer 1.
Handle AreaObject(int16_t number, int n) {
  Handle area = cad_fixture::AddObject(gCurrentDesign, number, "OUTLINE", "", "", false);
  BitSet(HandleAs<DesignObject>(area)->flags, 4);
  // Selected on purpose, so that the outline test can see the builder clear the flag.
  BitSet(HandleAs<DesignObject>(area)->flags, 0);
  BitArraySet(gCurrentDesign->objectNumberPool, number - 1);
  // The lines are 100 apart from 1000 down: four of them end at 1300, and half a size of 5 on each
  // side gives bounds from 995 to 1305.
  for (int i = 0; i < n; ++i)
    report_fixture::AddElement(area, 7, 10, 1000, 0, 0, 1, Point{int16_t(1000 + 100 * i), 1000}, 5);
  return area;
}

TEST_F(ToolingTest, OutlineTemplateNeedsFourPerimeterElementsAndGoesFirst) {
  // The three counts cover no perimeter at all, one element short of enough, and the smallest
  // number accepted; the first two have different messages.
  for (int n : {0, 3, 4}) {
    SCOPED_TRACE(n);
    OpenBoard();
    Handle area = AreaObject(7, n);
    const std::vector<bool> before = PoolBits();
    const size_t messages = MessageTexts().size();
    // No outline template yet: nothing to keep, no question.
    MakeOutlineTemplate(kDesignWindowKind, 1, 30);
    if (n < 4) {
      EXPECT_EQ(MessagesSince(messages),
                std::vector<std::string>{n == 0 ? kNoPerimeterMessage : kImproperPerimeterMessage});
      EXPECT_EQ(PoolBits(), before);
      // An outline template goes to the front of the list, so the board's first device still being
      // there shows that nothing was linked.
      EXPECT_EQ(Objects().front(), board_.u1);
    } else {
      Handle outline = Objects().front();
      EXPECT_NE(outline, area);
      EXPECT_EQ(Name(outline), kOutlineTemplateName);
      EXPECT_TRUE(BitTst(Object(outline)->flags, 6));
      EXPECT_TRUE(BitTst(Object(outline)->flags, 2));
      EXPECT_FALSE(BitTst(Object(area)->flags, 0)) << "the source is deselected";
      const std::vector<DesignElement> copied = Elements(outline);
      ASSERT_EQ(copied.size(), 4u);
      // Copying starts at the source's last element: index 3 lies at 1000 + 3 * 100.
      EXPECT_EQ(copied[0].point.v, 1300) << "copied from the last element";
      // The board's area is its perimeter's, however far from the origin.
      const Rect bounds = Object(outline)->bounds;
      // Far from 0 on purpose: a union that began with an empty rectangle at the origin would give
      // a top and left of 0.
      EXPECT_EQ(bounds.top, 995);
      EXPECT_EQ(bounds.left, 995);
      EXPECT_EQ(bounds.bottom, 1305);
      EXPECT_EQ(bounds.right, 1005);
      EXPECT_EQ(Object(outline)->datum.v, 995);
      EXPECT_EQ(Object(outline)->datum.h, 995);
      for (const DesignElement& e : copied) EXPECT_EQ(e.layer, 30);
      // Bit 29 is layer 30, the layer asked for.
      EXPECT_TRUE(BitTst(gCurrentDesign->objectLayerSet, 29));
    }
    ExpectNumbersUnique();
    CloseDesigns();
  }
}

// A second outline template asks whether to keep the first; "Delete" takes
// the previous template away but never the OUTLINE area it was made from.
TEST_F(ToolingTest, ASecondOutlineTemplateAsksAndDeletesOnlyThePreviousTemplate) {
  OpenBoard();
  Handle area = AreaObject(7, 4);
  MakeOutlineTemplate(kDesignWindowKind, 1, 30);
  ASSERT_EQ(Named(kOutlineTemplateName).size(), 2u) << "the area and its template";
  // Kept to tell the two templates apart later, as the area and both templates have the same name.
  const Handle first = Objects().front();
  // Queued only now, because the first build finds no earlier template and asks nothing; an answer
  // queued before it would have been left over.
  Answer(kKeepOutlineQuestion, kAnswerFirst);  // Delete
  // The first build has left the area deselected, and this one still has to find it as its source.
  MakeOutlineTemplate(kDesignWindowKind, 1, 30);
  const std::vector<Handle> outlines = Named(kOutlineTemplateName);
  // Again two: the area and the new template. Three would mean that the old template had stayed.
  ASSERT_EQ(outlines.size(), 2u);
  EXPECT_NE(Objects().front(), first) << "a new template in front";
  // Searched by handle, since the count alone could not tell the area from a template of the same
  // name.
  EXPECT_NE(std::find(outlines.begin(), outlines.end(), area), outlines.end()) << "the area stays";
  EXPECT_EQ(Elements(Objects().front()).size(), 4u);
  ExpectNumbersUnique();
}

}  // namespace
