// The design area: what an update draws and in which order, the grid, Escape,
// drawing suspended, the selection frame, clearing the edit state and the
// text-entry field.
#include "board/editing/hooks/BoardEditingHooks.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/EditingTestSupport.h"
#include "tests/board/support/ScriptedTextEntry.h"

namespace {

using namespace editing_test;

constexpr uint32_t kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF, kWhite = 0xFFFFFF;

class DesignDrawing : public EditingTest {
 protected:
  // Layer 2 red, 3 green, 4 blue; white background; grid off.
  void Colour(DesignRecord* d) {
    SetLayerColour(d, 2, kColourRed);
    SetLayerColour(d, 3, kColourGreen);
    SetLayerColour(d, 4, kColourBlue);
    d->layerDisplayTable.colourBackground = kColourWhite;
    d->gridShown = 0;
    std::memset(d->visibleLayers, 0xFF, 4);
  }
  // A net with one link on the layer from a to b (board points), width w.
  int32_t AddTrace(DesignRecord* d, Point a, Point b, int16_t layer, int16_t w) {
    NetRecord* net = NewNet(d->netStore);
    int32_t index = int32_t(net->ownIndex);
    LinkRecord* link = InitLinkRecord(net->links);
    link->startPoint = a;
    link->endPoint = b;
    link->start = TrackEnd{w, layer, 0};
    link->end = TrackEnd{w, layer, 0};
    link->bounds = Rect{int16_t(std::min(a.v, b.v) - w), int16_t(std::min(a.h, b.h) - w),
                        int16_t(std::max(a.v, b.v) + w), int16_t(std::max(a.h, b.h) + w)};
    net = GetNet(d->netStore, index);
    net->bounds = link->bounds;
    BitSet(net->layers, layer - 1);
    return index;
  }
  // A stroke-font text on the layer, 30 pixels high at the scale.
  TextRecord* AddLabel(DesignRecord* d, const char* s, Point topLeft, int16_t layer, int f) {
    SetTextStyleSize(d->defaultStyle, int16_t(30 * f));
    TextRecord* t = AddText(d, s, topLeft, layer, kTextFreeDrawing, 0, true, d->defaultStyle);
    RebuildTextLayerSet();
    return t;
  }
  // Pixels of the colour inside a board rectangle, sampled a pixel (f board units) apart.
  static int CountColour(DesignRecord* d, const Rect& r, int f, uint32_t colour) {
    int n = 0;
    for (int v = r.top; v < r.bottom; v += f)
      for (int h = r.left; h < r.right; h += f) n += BoardPixel(d, Pt(v, h)) == colour;
    return n;
  }
  // Marks a part of the design area (board units at scale 100) for an update and runs it.
  static void Update(DesignRecord* d, const Rect& r) {
    SetWindowPane(WindowOf(d), kMainPane);
    SetPortWindowPort(WindowOf(d));
    InvalWindowRect(WindowOf(d), &r);
    Redraw();
  }
};

TEST_F(DesignDrawing, AnUpdateDrawsObjectsNetsAndTextsInTheirLayerColours) {
  for (int16_t scale : {100, 10}) {
    SCOPED_TRACE(scale);
    DesignRecord* d = NewDesignWindow(scale);
    Colour(d);
    int f = scale == 100 ? 1 : 10;  // board units per pixel
    AddObject(d, {Element(4, Pt(50 * f, 50 * f), int16_t(30 * f), 0, 0, 0, 1, 2),
                  Element(1, Pt(50 * f, 150 * f), int16_t(30 * f), int16_t(10 * f), 0, 0, 2, 3)});
    AddTrace(d, Pt(150 * f, 20 * f), Pt(150 * f, 300 * f), 4, int16_t(8 * f));
    TextRecord* label = AddLabel(d, "HW", Pt(250 * f, 40 * f), 3, f);
    RedrawAll(d);
    EXPECT_EQ(BoardPixel(d, Pt(50 * f, 45 * f)), kRed);
    EXPECT_EQ(BoardPixel(d, Pt(50 * f, 140 * f)), kGreen);
    EXPECT_EQ(BoardPixel(d, Pt(50 * f, 150 * f)), kWhite);  // the hole
    EXPECT_EQ(BoardPixel(d, Pt(150 * f, 200 * f)), kBlue);
    EXPECT_EQ(BoardPixel(d, Pt(100 * f, 100 * f)), kWhite);
    // The text's strokes in its layer's colour, inside its bounds only.
    const Rect& b = label->stored.bounds;
    EXPECT_GT(CountColour(d, b, f, kGreen), 20);
    EXPECT_EQ(CountColour(d, b, f, kGreen) + CountColour(d, b, f, kWhite),
              ((b.bottom - b.top + f - 1) / f) * ((b.right - b.left + f - 1) / f));
    Rect below{int16_t(b.bottom + 2 * f), b.left, int16_t(b.bottom + 20 * f), b.right};
    EXPECT_EQ(CountColour(d, below, f, kGreen), 0);
    CloseDesignWindow(WindowOf(d), true);
  }
}

TEST_F(DesignDrawing, TheCurrentLayerEndsOnTopInBothOrders) {
  for (bool byLayer : {false, true}) {
    SCOPED_TRACE(byLayer);
    gDesignDefaults->displayByLayers = byLayer;
    DesignRecord* d = NewDesignWindow(100);
    Colour(d);
    // Two pads on one point, layer 3 after layer 2 in the object.
    AddObject(d, {Element(4, Pt(60, 60), 40, 0, 0, 0, 1, 2), Element(4, Pt(60, 60), 40, 0, 0, 0, 2, 3)});
    for (int16_t current : {2, 3}) {
      DrawFields(d)->currentLayer = current;
      RedrawAll(d);
      EXPECT_EQ(BoardPixel(d, Pt(60, 60)), current == 2 ? kRed : kGreen) << current;
    }
    CloseDesignWindow(WindowOf(d), true);
  }
}

// The board frame: its striped sides, 15 units wide, run along the sheet's
// edges out to the design's frame extents, at the normal scale and zoomed
// in; nothing of it lies inside or beyond, and a pad on a side is drawn whole
// over it.
TEST_F(DesignDrawing, TheBoardFrameIsDrawnUnderTheDesignAtEveryScale) {
  for (int16_t scale : {100, 10}) {
    SCOPED_TRACE(scale);
    DesignRecord* d = NewDesignWindow(scale);
    Colour(d);
    const int f = scale == 100 ? 1 : 10;  // board units per pixel
    const int w = 300 * f, h = 200 * f;
    d->sheetFrameWidth = w;
    d->sheetFrameHeight = h;
    AddObject(d, {Element(4, Pt(100 * f, w - 7), int16_t(20 * f), 0, 0, 0, 1, 2)});
    RedrawAll(d);
    // The ink of a board rectangle: the pixels that are not the background.
    auto ink = [&](const Rect& r) {
      const int all = ((r.bottom - r.top + f - 1) / f) * ((r.right - r.left + f - 1) / f);
      return all - CountColour(d, r, f, kWhite);
    };
    struct Side {
      const char* name;
      Rect band;
      int length;  // in pixels
    };
    const Side sides[] = {
        {"top", Box(20 * f, 0, w - 20 * f, 15), 260},
        {"left", Box(0, 20 * f, 15, h - 20 * f), 160},
        {"bottom", Box(20 * f, h - 15, w - 20 * f, h), 260},
        {"right", Box(w - 15, 20 * f, w, 80 * f), 60},
    };
    for (const Side& side : sides) EXPECT_GT(ink(side.band), side.length / 2) << side.name;
    EXPECT_EQ(ink(Box(30 * f, 30 * f, w - 30 * f, 80 * f)), 0) << "inside";
    EXPECT_EQ(ink(Box(w + 5 * f, 20 * f, w + 40 * f, 80 * f)), 0) << "to the right";
    EXPECT_EQ(ink(Box(20 * f, h + 5 * f, w - 20 * f, h + 40 * f)), 0) << "below";
    EXPECT_EQ(BoardPixel(d, Pt(100 * f, w - 7)), kRed) << "the pad on the right side";
    CloseDesignWindow(WindowOf(d), true);
  }
}

TEST_F(DesignDrawing, HiddenLayersAndObjectsOutsideTheUpdateAreSkipped) {
  DesignRecord* d = NewDesignWindow(100);
  Colour(d);
  AddObject(d, {Element(4, Pt(60, 60), 40, 0, 0, 0, 1, 3)});
  TextRecord* hiddenText = AddLabel(d, "HW", Pt(20, 200), 3, 1);
  BitClr(d->visibleLayers, 2);  // layer 3
  RedrawAll(d);
  EXPECT_EQ(BoardPixel(d, Pt(60, 60)), kWhite);
  EXPECT_EQ(CountColour(d, hiddenText->stored.bounds, 1, kGreen), 0);
  BitSet(d->visibleLayers, 2);
  RedrawAll(d);
  EXPECT_GT(CountColour(d, hiddenText->stored.bounds, 1, kGreen), 20);

  // An update goes by the bounds of what it may draw: an object and a net
  // whose bounds lie outside the updated part are skipped, though their
  // drawing would fall inside it; the next full update draws them.
  Handle outside = AddObject(d, {Element(4, Pt(160, 60), 40, 0, 0, 0, 1, 2)});
  HandleAs<DesignObject>(outside)->bounds = Box(500, 400, 540, 440);
  AddObject(d, {Element(4, Pt(260, 60), 40, 0, 0, 0, 1, 2)});
  int32_t net = AddTrace(d, Pt(20, 150), Pt(300, 150), 4, 8);
  GetNet(d->netStore, net)->bounds = Box(500, 400, 540, 440);
  Update(d, Box(0, 0, 350, 380));
  EXPECT_EQ(BoardPixel(d, Pt(260, 60)), kRed);  // inside, bounds and all
  EXPECT_EQ(BoardPixel(d, Pt(160, 60)), kWhite);
  EXPECT_EQ(BoardPixel(d, Pt(100, 150)), kWhite);
  RedrawAll(d);
  EXPECT_EQ(BoardPixel(d, Pt(160, 60)), kRed);
  EXPECT_EQ(BoardPixel(d, Pt(100, 150)), kBlue);
}

TEST_F(DesignDrawing, WithDrawingDisabledAnUpdateOnlyMarksTheSkippedRedraw) {
  DesignRecord* d = NewDesignWindow(100);
  Colour(d);
  AddObject(d, {Element(4, Pt(60, 60), 40, 0, 0, 0, 1, 2)});
  gDrawingDisabled = 1;
  RedrawAll(d);
  gDrawingDisabled = 0;
  EXPECT_EQ(BoardPixel(d, Pt(60, 60)), kWhite);
  EXPECT_TRUE(BitTst(d->designFlags, kDesignRedrawSkippedBit));
  // Drawing suspended (flag bit 2): nothing at all.
  BitSet(d->designFlags, kDesignDrawingSuspendedBit);
  RedrawAll(d);
  EXPECT_EQ(BoardPixel(d, Pt(60, 60)), kWhite);
  BitClr(d->designFlags, kDesignDrawingSuspendedBit);
  RedrawAll(d);
  EXPECT_EQ(BoardPixel(d, Pt(60, 60)), kRed);
}

TEST_F(DesignDrawing, EscapeStopsALongRedrawAndTheNextUpdateDrawsAll) {
  gDesignDefaults->displayByLayers = 0;
  DesignRecord* d = NewDesignWindow(100);
  Colour(d);
  for (int i = 0; i < 30; ++i) AddObject(d, {Element(4, Pt(20, int16_t(20 + 20 * i)), 10, 0, 0, 0, 1, 2)});
  testing_platform::FixedTicks ticks(1000);
  UserKeyState(kVKEscape, true);
  RedrawAll(d);
  UserKeyState(kVKEscape, false);
  EXPECT_EQ(BoardPixel(d, Pt(20, 20)), kRed);     // the first objects
  EXPECT_EQ(BoardPixel(d, Pt(20, 580)), kWhite);  // not the last
  ticks.Advance(1);
  RedrawAll(d);
  EXPECT_EQ(BoardPixel(d, Pt(20, 580)), kRed);
}

TEST_F(DesignDrawing, TheDotGridLiesUnderTheDesign) {
  DesignRecord* d = NewDesignWindow(100);
  Colour(d);
  d->gridShown = 1;
  d->windowSettings.gridStyle = 0;
  d->placeGridStep = 50;  // k = 500 / (50 x 100) -> 1
  d->layerDisplayTable.gridColour = kColourBlue;
  AddObject(d, {Element(4, Pt(100, 100), 30, 0, 0, 0, 1, 2)});
  RedrawAll(d);
  EXPECT_EQ(BoardPixel(d, Pt(50, 50)), kBlue);
  EXPECT_EQ(BoardPixel(d, Pt(50, 51)), kWhite);
  EXPECT_EQ(BoardPixel(d, Pt(50, 150)), kBlue);
  EXPECT_EQ(BoardPixel(d, Pt(100, 100)), kRed);  // the pad covers the dot there
  // At the normal scale the drawn step grows to 500 / (50 x 10) -> still 50 units, 5 pixels.
  CloseDesignWindow(WindowOf(d), true);
  DesignRecord* n = NewDesignWindow(10);
  Colour(n);
  n->gridShown = 1;
  n->windowSettings.gridStyle = 0;
  n->placeGridStep = 50;
  n->layerDisplayTable.gridColour = kColourBlue;
  RedrawAll(n);
  EXPECT_EQ(BoardPixel(n, Pt(500, 500)), kBlue);
  EXPECT_EQ(BoardPixel(n, Pt(500, 520)), kWhite);
  EXPECT_EQ(BoardPixel(n, Pt(500, 550)), kBlue);
}

TEST_F(DesignDrawing, SelectionFrameMarchesAndErasesWithoutATrace) {
  DesignRecord* d = NewBareDesign();
  EditFields(d)->selectionBounds = Box(20, 20, 120, 90);
  Canvas canvas(160, 120);
  EditState(d)->framePhase = 0;
  DrawSelectionFrame(d, false);  // phase 0: solid
  EXPECT_TRUE(canvas.Ink(20, 50));
  EXPECT_TRUE(canvas.Ink(21, 50));
  EXPECT_FALSE(canvas.Ink(22, 50));
  for (int step = 0; step < 3; ++step) {
    DrawSelectionFrame(d, true);
    EXPECT_EQ(EditState(d)->framePhase, step + 1);
    EXPECT_EQ(std::memcmp(EditState(d)->framePattern, gFramePatterns[step], 8), 0);
  }
  EraseSelectionFrame(d);
  EXPECT_EQ(canvas.CountInk(), 0);
  EXPECT_EQ(EditState(d)->framePhase, 0);
  EXPECT_EQ(EditFields(d)->selectionBounds.top, kEmptyBounds.top);
}

TEST_F(DesignDrawing, ResetEditStateDeselectsEverything) {
  DesignRecord* d = NewDesignWindow(100);
  Colour(d);
  Handle object = AddObject(d, {Element(4, Pt(60, 60), 40, 0, 0, 0, 1, 2)}, 1, 0x8000);
  TextRecord* text = NewTextRecord(&d->textListHead, &d->textListTail);
  Str255 s;
  CToPStr("SEL", s);
  UpdateTextRecord(text, d->labelPool, Pt(200, 200), s);
  SetTextFlag(text, kTextSelected, true);
  EditState(d)->selectedCount = 1;
  EditState(d)->currentObject = object;
  EditState(d)->undo.undoPending = 1;
  EditState(d)->selectionFrameShown = 1;
  NetState(d)->currentNet = 3;
  RedrawAll(d);
  ResetDesignEditState();
  EXPECT_FALSE(BitTst(HandleAs<DesignObject>(object)->flags, 0));
  EXPECT_FALSE(IsTextSelected(text));
  EXPECT_EQ(EditState(d)->selectedCount, 0);
  EXPECT_EQ(EditState(d)->currentObject, 0u);
  EXPECT_EQ(EditState(d)->undo.undoPending, 0);
  EXPECT_EQ(EditState(d)->selectionFrameShown, 0);
  EXPECT_EQ(NetState(d)->currentNet, 0);
}

TEST_F(DesignDrawing, ClosingTheTextEntryMakesAFreeTextOnlyWhenItHoldsText) {
  DesignRecord* d = NewBareDesign();
  ScriptedTextEntry field("", Box(100, 200, 300, 230));
  EditState(d)->textEntry = &field;
  CloseTextEntry(d);
  EXPECT_EQ(d->textListHead, nullptr);
  EXPECT_EQ(EditState(d)->textEntry, nullptr);
  EXPECT_EQ(field.disposed, 1);
  field.text = "NOTE";
  EditState(d)->textEntry = &field;
  CloseTextEntry(d);
  ASSERT_NE(d->textListHead, nullptr);
  TextRecord* t = d->textListHead;
  EXPECT_EQ(t->stored.pinNode, kTextFreeDrawing);
  EXPECT_EQ(t->stored.objectIndex, 0);
  EXPECT_EQ(t->stored.bounds.left, 101);
  EXPECT_EQ(t->stored.bounds.top, 200);
  Str255 s;
  GetTextString(t, d->labelPool, s);
  EXPECT_EQ(PStrToString(s), "NOTE");
  EXPECT_EQ(field.disposed, 2);
}

TEST_F(DesignDrawing, HighlightingTheCurrentLinkAndFlashingTheSelection) {
  DesignRecord* d = NewDesignWindow(100);
  Colour(d);
  int32_t net = AddTrace(d, Pt(200, 20), Pt(200, 300), 4, 10);
  NetState(d)->currentNet = net;
  NetState(d)->currentLink = 1;
  gHighlightColour = 0x00FF00FF;
  RedrawAll(d);
  // Wide links: the layer's colour outlined inside in the highlight colour.
  EXPECT_EQ(BoardPixel(d, Pt(196, 150)), kBlue);
  EXPECT_EQ(BoardPixel(d, Pt(198, 150)), 0xFF00FFu);
  // A net deleted elsewhere is forgotten at its next highlight.
  NetState(d)->currentNet = 77;
  SetPortWindowPort(WindowOf(d));
  HighlightCurrentNet(true);
  EXPECT_EQ(NetState(d)->currentNet, 0);
  // The selection flashes in the flash colour.
  Handle object = AddObject(d, {Element(4, Pt(60, 60), 40, 0, 0, 0, 1, 2)}, 1, 0x8000);
  RedrawAll(d);
  gHighlightColour = 0x0000FFFF;
  SetWindowPane(WindowOf(d), kMainPane);
  SetPortWindowPort(WindowOf(d));
  FlashSelection(d);
  FlushWindowDrawing();
  EXPECT_EQ(BoardPixel(d, Pt(60, 60)), 0x00FFFFu);
  (void)object;
}

}  // namespace
