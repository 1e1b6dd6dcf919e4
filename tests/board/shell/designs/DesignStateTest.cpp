// The design state bits and the predicates on the current design's layers,
// objects, nets and elements.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "kit/ElementArray.h"
#include "kit/StringPool.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"

namespace {

// Checks the state flags, layer and object predicates, bounds calculations and move operations
// that work on gCurrentDesign. The fixture builds a bare DesignRecord and DefaultsRecord, points
// the globals at them, and leaves each test to add the objects, nets and texts it needs. Objects
// added through AddObject are freed by TearDown, and so are the arrays of nets noted in nets_, but
// text lists must be freed by the test that made them. Many expected rectangles are unions,
// written in the order top, left, bottom, right.
class DesignState : public ::testing::Test {
 protected:
  void SetUp() override {
    // make_unique value-initialises the record, so list heads and handles that a test does not set
    // start at zero.
    design_ = std::make_unique<DesignRecord>();
    defaults_ = std::make_unique<DefaultsRecord>();
    // AddObject and AddText intern their strings in this pool, so it has to exist before either is
    // called.
    design_->labelPool = NewStringPool(gApplicationZone, 1024);
    ASSERT_NE(design_->labelPool, 0u);
    gCurrentDesign = design_.get();
    savedDefaults_ = gDesignDefaults;
    gDesignDefaults = defaults_.get();
    // Called once gDesignDefaults points at the test's own record; before that it would have
    // worked on the saved one.
    InitGlobalDefaults();
  }
  void TearDown() override {
    for (Handle h = design_->objectListHead; h;) {
      // The link is read before the block that holds it is released.
      Handle next = HandleAs<DesignObject>(h)->next;
      DisposeHandle(HandleAs<DesignObject>(h)->elements);
      DisposeHandle(h);
      h = next;
    }
    // The ties and links arrays hang from records that live in netStore, so they are released
    // before the store itself.
    for (NetRecord* net : nets_) {
      DisposeElementArray(net->ties);
      DisposeElementArray(net->links);
    }
    DisposeElementArray(design_->netStore);
    DisposeStringPool(design_->labelPool);
    gCurrentDesign = nullptr;
    gDesignDefaults = savedDefaults_;
    // Left on, this mode would make IsLayerInMask true for any layer in later tests.
    gAllLayersMode = 0;
  }

  // Appends an object to the design's list, with its name interned in the label pool. A failed
  // allocation is reported with EXPECT because the ASSERT macros return without a value and cannot
  // be used in a function that returns one.
  Handle AddObject(const char* name, Rect bounds) {
    Handle h = NewObjectHeader(&design_->objectListHead, &design_->objectListTail);
    EXPECT_NE(h, 0u);
    Str255 s;
    StringToPStr(name, s);
    NameEntry entry{};
    InternNameEntry(s, &entry, design_->labelPool);
    auto* o = HandleAs<DesignObject>(h);
    o->name = entry;
    o->bounds = bounds;
    return h;
  }

  std::unique_ptr<DesignRecord> design_;
  std::unique_ptr<DefaultsRecord> defaults_;
  DefaultsRecord* savedDefaults_ = nullptr;
  // Not owners: the records belong to netStore. A test that calls NewNet adds the result here so
  // that TearDown can free its arrays.
  std::vector<NetRecord*> nets_;
};

// Bits are numbered from the high end of the first byte: 0x80 in byte 0 is bit 0, 0x04 is bit 5,
// and 0x40 in byte 1 is bit 9.
TEST_F(DesignState, StateBitsAreKitNumberedBitsOfTheDesignFlags) {
  struct Case {
    const char* what;
    void (*set)();
    void (*clear)();
    bool (*test)();
    int byte;
    uint8_t mask;
  } cases[] = {
      {"changed", MarkDesignChanged, MarkDesignClean, IsDesignChanged, 0, 0x80},
      {"needs compress", SetDesignNeedsCompress, ClearDesignNeedsCompress, DesignNeedsCompress, 0, 0x04},
      {"damaged", MarkDesignDamaged, ClearDesignDamaged, IsDesignDamaged, 1, 0x40},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    design_->designFlags[0] = design_->designFlags[1] = 0;
    EXPECT_FALSE(c.test());
    c.set();
    EXPECT_TRUE(c.test());
    EXPECT_EQ(design_->designFlags[c.byte], c.mask);
    // With two flag bytes, 1 - byte is the other one; it must stay zero.
    EXPECT_EQ(design_->designFlags[1 - c.byte], 0);
    c.clear();
    EXPECT_FALSE(c.test());
    EXPECT_EQ(design_->designFlags[c.byte], 0);
    // Without a design: nothing to set, every test false.
    c.set();
    // The bit is set before the design is taken away. If it is still set when the pointer returns,
    // the clear made without a design did not reach the record.
    gCurrentDesign = nullptr;
    EXPECT_FALSE(c.test());
    c.set();
    c.clear();
    gCurrentDesign = design_.get();
    EXPECT_TRUE(c.test());
  }
}

TEST_F(DesignState, NeedsCompressAlsoAsksForAllChecksEvenWithoutADesign) {
  gCurrentDesign = nullptr;
  // Zeroed first so that the exact 0x80 below can come from SetDesignNeedsCompress alone.
  defaults_->validateOptions[0] = 0;
  SetDesignNeedsCompress();
  EXPECT_EQ(defaults_->validateOptions[0], 0x80);
}

TEST_F(DesignState, WindowDocumentDirtyOnlyForDesignWindows) {
  // The kinds that must do nothing come first, since a flag already set would hide a wrong write.
  MarkWindowDocumentDirty(kFootprintWindowKind);
  MarkWindowDocumentDirty(0);
  EXPECT_FALSE(IsDesignChanged());
  MarkWindowDocumentDirty(kDesignWindowKind);
  EXPECT_TRUE(IsDesignChanged());
}

TEST_F(DesignState, ElementValidity) {
  // The range runs past both groups of valid kinds. Kind 44 is valid whatever its second
  // parameter, while 1 to 6 and the rest of 40 to 48 need 0 or 1 there: 44 with 2 passes, 43 with
  // 2 does not.
  for (int16_t kind = -1; kind <= 80; ++kind) {
    for (int16_t second : {0, 1, 2, -1}) {
      DesignElement e{};
      e.kind = kind;
      e.param[1] = second;
      bool padOrShape = (kind >= 1 && kind <= 6) || (kind >= 40 && kind <= 48 && kind != 44);
      bool expected = kind == 44 || (padOrShape && (second == 0 || second == 1));
      EXPECT_EQ(IsElementValid(&e), expected) << kind << "/" << second;
    }
  }
  EXPECT_FALSE(IsElementValid(nullptr));
}

TEST_F(DesignState, LayerMasks) {
  const uint8_t mask[4] = {0x80, 0x00, 0x00, 0x01};  // layers 1 and 32
  struct Case {
    int16_t layer;
    bool in;
  } cases[] = {{1, true}, {2, false}, {31, false}, {32, true}, {0, false}, {33, false}};
  for (const auto& c : cases) EXPECT_EQ(IsLayerInMask(c.layer, mask), c.in) << c.layer;
  // In this mode the mask and the range of the layer are both ignored, so even 0 and 33 count as
  // inside.
  gAllLayersMode = 1;
  for (const auto& c : cases) EXPECT_TRUE(IsLayerInMask(c.layer, mask)) << c.layer;
  gAllLayersMode = 0;
}

TEST_F(DesignState, LayersShareAnOfferedFabricationTool) {
  std::memset(design_->fabTools, 0, sizeof design_->fabTools);
  // Here the bit number is the layer number itself, unlike the layer masks, where layer n is bit n
  // - 1.
  BitSet(design_->fabTools[2].bits, 2);  // tool 3: layers 2 and 5
  BitSet(design_->fabTools[2].bits, 5);
  BitSet(design_->fabTools[30].bits, 7);  // tool 31 is not offered
  BitSet(design_->fabTools[30].bits, 8);
  struct Case {
    int16_t a, b;
    bool shared;
  } cases[] = {{2, 5}, {5, 2}, {2, 2}, {2, 3}, {7, 8}, {0, 2}};
  // The cases leave shared out, so it starts false; the first three are switched on here. Layer 2
  // shares with itself because tool 3 includes it, while 7 and 8 meet only in tool 31.
  cases[0].shared = cases[1].shared = cases[2].shared = true;
  for (const auto& c : cases) EXPECT_EQ(LayersShareFabTool(c.a, c.b), c.shared) << c.a << c.b;
  gCurrentDesign = nullptr;
  EXPECT_FALSE(LayersShareFabTool(2, 5));
}

TEST_F(DesignState, LayerDrawStyleByDisplayMode) {
  LayerDisplaySettings settings{};
  settings.bwBackground = 0x07000000;
  settings.colourBackground = 0x0B123456;
  // Every stored number encodes its entry and mode, so a wrong lookup shows in the value: 0x102
  // can only be layer 4 in mode 2. Entries are indexed by layer number, hence 32 for the last one.
  for (int mode = 0; mode < 3; ++mode) {
    settings.entries[4].modes[mode] = LayerDrawStyle{0x100 + mode, 0x200 + mode, 7, int16_t(30 + mode)};
    settings.entries[1].modes[mode] = LayerDrawStyle{0x300 + mode, 0, 0, int16_t(40 + mode)};
    settings.entries[32].modes[mode] = LayerDrawStyle{0x400 + mode, 0, 0, int16_t(50 + mode)};
  }
  gHighlightColour = 0x01FF0000;
  // The second colour comes from the shared background, not from the entry's own 0x200 values:
  // modes 0 and 1 take bwBackground, mode 2 takes colourBackground. Highlighting changes the
  // colour in mode 2 but not in mode 1, where layer 4 keeps 0x101.
  struct Case {
    int16_t mode, layer;
    bool highlight;
    int32_t colour, second;
    int16_t pattern;
  } cases[] = {
      {0, 4, false, 0x100, 0x07000000, 30},  {1, 4, true, 0x101, 0x07000000, 31},
      {2, 4, false, 0x102, 0x0B123456, 32},  {2, 4, true, 0x01FF0000, 0x0B123456, 32},
      {0, 0, false, 0x300, 0x07000000, 40},   // clamped to layer 1
      {2, 40, false, 0x402, 0x0B123456, 52},  // clamped to layer 32
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.layer));
    settings.displayMode = c.mode;
    // Filled with marker values to show what gets written. patternId must still be 99 afterwards,
    // although the entry for layer 4 holds 7.
    LayerDrawStyle style{-1, -1, 99, -1};
    GetLayerDrawStyle(c.layer, &style, &settings, c.highlight);
    EXPECT_EQ(style.colour, c.colour);
    EXPECT_EQ(style.backColour, c.second);
    EXPECT_EQ(style.pattern, c.pattern);
    EXPECT_EQ(style.patternId, 99);
  }
  // Modes run from 0 to 2; with any other, as here, the caller's style is left as it was.
  settings.displayMode = 3;
  LayerDrawStyle untouched{1, 2, 3, 4};
  GetLayerDrawStyle(4, &untouched, &settings, false);
  EXPECT_EQ(untouched.colour, 1);
  EXPECT_EQ(untouched.pattern, 4);
}

TEST_F(DesignState, ObjectPredicatesAndOutlineBounds) {
  EXPECT_FALSE(IsObjectFlag2Clear(0));
  EXPECT_FALSE(IsDrillTemplateObject(0));
  Rect empty;
  // With no outline the result is an inverted rectangle, top 32000 and right -32000, which callers
  // can recognise as empty.
  GetOutlineTemplateBounds(&empty);
  EXPECT_EQ(empty.top, 32000);
  EXPECT_EQ(empty.right, -32000);

  Handle drill = AddObject("DRILL TEMPLATE", {0, 0, 10, 10});
  Handle first = AddObject("BOARD OUTLINE", {100, 200, 1100, 2200});
  Handle other = AddObject("DRILL TEMPLATE 2", {0, 0, 10, 10});
  // The word may stand anywhere in the name for an outline, but the drill template has to match in
  // full: "DRILL TEMPLATE 2" is refused.
  Handle second = AddObject("OUTLINE-B", {1000, 1000, 3000, 4000});
  (void)first;
  EXPECT_TRUE(IsDrillTemplateObject(drill));
  EXPECT_FALSE(IsDrillTemplateObject(other));
  EXPECT_TRUE(IsObjectFlag2Clear(drill));
  BitSet(HandleAs<DesignObject>(drill)->flags, 2);
  EXPECT_FALSE(IsObjectFlag2Clear(drill));

  Rect bounds;
  GetOutlineTemplateBounds(&bounds);  // the later of the two outlines, shrunk by 50
  EXPECT_EQ(bounds.top, 1050);
  EXPECT_EQ(bounds.left, 1050);
  EXPECT_EQ(bounds.bottom, 2950);
  EXPECT_EQ(bounds.right, 3950);
  (void)second;
}

TEST_F(DesignState, ThermalRats) {
  design_->netStore = NewElementArray(gApplicationZone, kNetRecordSize, 0, 0);
  ASSERT_NE(design_->netStore, 0u);
  // The first record in a net store is the dummy, so the net under test has to be the second.
  NetRecord* dummy = NewNet(design_->netStore);
  ASSERT_NE(dummy, nullptr);
  nets_.push_back(dummy);
  NetRecord* net = NewNet(design_->netStore);
  ASSERT_NE(net, nullptr);
  nets_.push_back(net);

  EXPECT_FALSE(IsThermalRatHidden(nullptr));
  // A rat is hidden when the design's setting and bit 6 of the net's flags are both on; the steps
  // below try each without the other.
  design_->hideThermalRats = 1;
  EXPECT_FALSE(IsThermalRatHidden(net));
  BitSet(net->flags, 6);
  EXPECT_TRUE(IsThermalRatHidden(net));
  design_->hideThermalRats = 0;
  EXPECT_FALSE(IsThermalRatHidden(net));
}

TEST_F(DesignState, OffsetLoadedElementMovesOneElementAndWidensBothBounds) {
  Handle elements = NewHandleClear(2 * kElementSize);
  ASSERT_NE(elements, 0u);
  auto* e = HandleAs<DesignElement>(elements);
  e[1].point = Point{100, 200};
  e[1].bounds = Rect{90, 190, 110, 210};
  Rect before = kEmptyBounds, after = kEmptyBounds;
  // Element numbers start at 1, so 2 moves e[1]. The offset is vertical then horizontal: (100,
  // 200) becomes (105, 190). The old bounds widen before and the new ones widen after, and as both
  // start empty they end up equal to the element's own rectangles.
  OffsetLoadedElement(Point{5, -10}, elements, 2, &before, &after);
  e = HandleAs<DesignElement>(elements);
  EXPECT_EQ(e[1].point.v, 105);
  EXPECT_EQ(e[1].point.h, 190);
  EXPECT_EQ(e[1].bounds.top, 95);
  EXPECT_EQ(e[1].bounds.left, 180);
  EXPECT_EQ(e[1].bounds.bottom, 115);
  EXPECT_EQ(e[1].bounds.right, 200);
  EXPECT_EQ(before.top, 90);
  EXPECT_EQ(before.right, 210);
  EXPECT_EQ(after.top, 95);
  EXPECT_EQ(after.left, 180);
  EXPECT_EQ(e[0].point.v, 0);  // the other element stays
  Rect untouched = kEmptyBounds;
  // One past the last element, zero and a null handle must each leave the bounds unchanged.
  OffsetLoadedElement(Point{5, 5}, elements, 3, &untouched, &untouched);
  OffsetLoadedElement(Point{5, 5}, elements, 0, &untouched, &untouched);
  OffsetLoadedElement(Point{5, 5}, 0, 1, &untouched, &untouched);
  EXPECT_EQ(untouched.top, 32000);
  DisposeHandle(elements);
}

TEST_F(DesignState, RainbowAngleSteps) {
  gRainbowAngle = 0;
  EXPECT_EQ(StepRainbowAngle(), 0);
  EXPECT_EQ(gRainbowAngle, 10);
  // The step is 10 degrees and the return value reports a wrap: 350 goes to 0, and 355 goes to 365
  // - 360 = 5, keeping the remainder.
  gRainbowAngle = 350;
  EXPECT_EQ(StepRainbowAngle(), 1);
  EXPECT_EQ(gRainbowAngle, 0);
  gRainbowAngle = 355;
  EXPECT_EQ(StepRainbowAngle(), 1);
  EXPECT_EQ(gRainbowAngle, 5);
  gRainbowAngle = 0;
}

}  // namespace

namespace {

// Appends a text to the design's list. pinNode holds either a pin number or one of the kText
// constants for the role of the text. The caller must free the list and clear both its ends, since
// TearDown does not.
TextRecord* AddText(DesignRecord* design, const char* s, int16_t object, int16_t pinNode, Rect bounds) {
  TextRecord* t = NewTextRecord(&design->textListHead, &design->textListTail);
  Str255 text;
  StringToPStr(s, text);
  InternTextString(text, t, design->labelPool);
  t->stored.objectIndex = object;
  t->stored.pinNode = pinNode;
  t->stored.bounds = bounds;
  return t;
}

bool SameRect(const Rect& a, const Rect& b) {
  return a.top == b.top && a.left == b.left && a.bottom == b.bottom && a.right == b.right;
}

TEST_F(DesignState, BoundsOfSelectionContentsAndBoard) {
  Handle a = AddObject("U1", Rect{100, 100, 200, 200});
  Handle b = AddObject("U2", Rect{300, 300, 400, 400});
  // Bit 0 of the object flags marks it as selected, so U2 alone makes up the first selection.
  BitSet(HandleAs<DesignObject>(b)->flags, 0);
  TextRecord* label =
      AddText(design_.get(), "U1", HandleAs<DesignObject>(a)->number, kTextRefDes, Rect{50, 50, 60, 90});
  TextRecord* hidden = AddText(design_.get(), "X", 0, kTextFreeDrawing, Rect{900, 900, 950, 950});
  SetTextFlag(hidden, kTextNotVisible, true);

  Rect r;
  SelectionBounds(kDesignWindowKind, &r);
  EXPECT_TRUE(SameRect(r, Rect{300, 300, 400, 400}));
  SetTextFlag(label, kTextSelected2, true);
  SelectionBounds(kDesignWindowKind, &r);
  // U2 (300, 300, 400, 400) joined with the label (50, 50, 60, 90) gives 50, 50, 400, 400.
  EXPECT_TRUE(SameRect(r, Rect{50, 50, 400, 400})) << "a text selected by its second bit counts";

  ComputeObjectsBounds(&r);
  // The hidden text reaches 950 and would have pushed out the bottom and right sides.
  EXPECT_TRUE(SameRect(r, Rect{50, 50, 400, 400})) << "hidden texts stay out";

  // Without an outline the board bounds come from the contents; with two
  // outlines, from the later one.
  GetBoardBounds(&r);
  EXPECT_TRUE(SameRect(r, Rect{50, 50, 400, 400}));
  AddObject("OUTLINE", Rect{0, 0, 1000, 1000});
  AddObject("OUTLINE", Rect{0, 0, 2000, 3000});
  GetBoardBounds(&r);
  // The second outline, 2000 by 3000, shrunk by 50 on each side; the contents no longer matter.
  EXPECT_TRUE(SameRect(r, Rect{50, 50, 1950, 2950}));
  FreeTextList(design_->textListHead);
  design_->textListHead = design_->textListTail = nullptr;
}

TEST_F(DesignState, MovingAnObjectTakesItsElementsAndTexts) {
  Handle h = AddObject("R1", Rect{100, 100, 200, 200});
  DesignElement pad{};
  SetElement(&pad, 60, 60, 30, 0, 1, 0, kRoundPadKind, 1, Point{150, 150}, Rect{120, 120, 180, 180});
  ASSERT_TRUE(AppendElement(h, &pad));
  int16_t number = HandleAs<DesignObject>(h)->number;
  TextRecord* pinText = AddText(design_.get(), "1", number, 1, Rect{130, 130, 140, 140});
  TextRecord* dragged = AddText(design_.get(), "R1", number, kTextRefDes, Rect{90, 90, 99, 120});
  SetTextFlag(dragged, kTextSelected2, true);  // moved by its own drag, not with the object

  Rect before = kEmptyBounds, after = kEmptyBounds;
  OffsetObjectElements(Point{10, 20}, h, design_->textListHead, &before, &after);
  const DesignObject* o = HandleAs<DesignObject>(h);
  EXPECT_TRUE(SameRect(o->bounds, Rect{110, 120, 210, 220}));
  // The object's old bounds widened by 11 on each side: 100 - 11 = 89 and 200 + 11 = 211. The
  // moved bounds get the same margin, so 110 and 120 become 99 and 109.
  EXPECT_TRUE(SameRect(before, Rect{89, 89, 211, 211}));
  EXPECT_TRUE(SameRect(after, Rect{99, 109, 221, 231}));
  EXPECT_EQ(HandleAs<DesignElement>(o->elements)[0].point.h, 170);
  EXPECT_TRUE(SameRect(pinText->stored.bounds, Rect{140, 150, 150, 160}));
  EXPECT_TRUE(SameRect(dragged->stored.bounds, Rect{90, 90, 99, 120}));

  // A pad moved alone takes its pin's texts.
  before = after = kEmptyBounds;
  OffsetElement(Point{0, -5}, o->elements, 1, design_->textListHead, &before, &after);
  EXPECT_EQ(pinText->stored.bounds.left, 145);
  // The pad's left side was 120 and the first move took it to 140, which lies further left than
  // its text at 150. No margin is added when one element is moved.
  EXPECT_EQ(before.left, 140);
  OffsetElement(Point{0, -5}, o->elements, 2, design_->textListHead, &before, &after);  // no such element
  EXPECT_EQ(pinText->stored.bounds.left, 145);
  FreeTextList(design_->textListHead);
  design_->textListHead = design_->textListTail = nullptr;
}

}  // namespace
