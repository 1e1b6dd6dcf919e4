// A small and a dense design shown in a design window as a person sees them:
// at the normal scale, zoomed in, and in black and white. The pictures are
// checked for what they must show; with QUORL_SCREENSHOT_DIR set they are
// also written there as PNG files to be looked at.
#include <cstdlib>

#include "board/database/connectivity/LinkGeometry.h"
#include "tests/board/support/EditingTestSupport.h"

namespace {

using namespace editing_test;

class Screenshots : public EditingTest {
 protected:
  static void Save(const QImage& image, const char* name) {
    const char* dir = std::getenv("QUORL_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    image.save(QString::fromUtf8(dir) + "/" + name);
  }

  static TextStyle* Style(DesignRecord* d, int16_t size) {
    auto* style = static_cast<TextStyle*>(NewListNode(d->textStyles));
    CopyTextStyleParts(DefaultTextStyle(), style, 7);
    SetTextStyleSize(style, size);
    AppendNode(d->textStyles, style);
    return style;
  }

  // A link through the corners on the layer.
  static void Trace(DesignRecord* d, std::vector<Point> points, int16_t layer, int16_t width) {
    NetRecord* net = NewNet(d->netStore);
    int32_t index = int32_t(net->ownIndex);
    LinkRecord* link = InitLinkRecord(net->links);
    link->startPoint = points.front();
    link->endPoint = points.back();
    link->start = TrackEnd{width, layer, 0};
    link->end = TrackEnd{width, layer, 0};
    Rect bounds = kEmptyBounds;
    for (Point p : points) {
      Rect r{int16_t(p.v - width), int16_t(p.h - width), int16_t(p.v + width), int16_t(p.h + width)};
      UnionRect(&bounds, &r, &bounds);
    }
    link->bounds = bounds;
    int n = int(points.size()) - 2;
    if (n > 0) {
      link->cornerCount = int16_t(n);
      link->corners = NewHandleInZone(gApplicationZone, n * kCornerSize, true);
      for (int i = 0; i < n; ++i)
        HandleAs<TrackCorner>(link->corners)[i] = TrackCorner{points[size_t(i + 1)], TrackEnd{width, layer, 0}};
    }
    net = GetNet(d->netStore, index);
    net->bounds = bounds;
    BitSet(net->layers, layer - 1);
  }

  // A dual-in-line device of pins pins at (h, v): pads on layer 2, outline on 1.
  static void Dip(DesignRecord* d, int h, int v, int pins, const char* ref, TextStyle* style, bool vectorText) {
    std::vector<DesignElement> elements;
    int perSide = pins / 2;
    for (int i = 0; i < perSide; ++i) {
      int16_t kind = i == 0 ? int16_t(4) : int16_t(1);
      elements.push_back(Element(kind, Pt(v + 300, h + 100 * i), 60, 35, 0, 0, int16_t(i + 1), 2));
      elements.push_back(Element(1, Pt(v, h + 100 * i), 60, 35, 0, 0, int16_t(pins - i), 2));
    }
    int width = 100 * (perSide - 1);
    elements.push_back(Element(8, Pt(v + 60, h - 60), 8, int16_t(width + 120), 180, 0, 0, 1, 0));
    elements.back().bounds = Box(h - 70, v + 50, h + width + 70, v + 250);
    elements.push_back(Element(33, Pt(v + 150, h - 60), 8, 0, 0, 0, 180, 1, 0));
    elements.back().bounds = Box(h - 90, v + 120, h - 30, v + 180);
    Handle object = NewObjectHeader(&d->objectListHead, &d->objectListTail);
    Rect bounds = kEmptyBounds;
    for (const DesignElement& e : elements) {
      AppendElement(object, &e);
      UnionRect(&bounds, &e.bounds, &bounds);
    }
    DesignObject* o = HandleAs<DesignObject>(object);
    o->number = int16_t(CountObjects(d));
    o->bounds = bounds;
    BitSet(o->layers, 0);
    BitSet(o->layers, 1);
    AddText(d, ref, Pt(v + 110, h), 1, kTextRefDes, o->number, vectorText, style);
  }

  void Populate(DesignRecord* d, bool dense) {
    std::memset(d->visibleLayers, 0xFF, 4);
    d->gridShown = 1;
    d->windowSettings.gridStyle = 0;
    d->placeGridStep = 100;
    ViewState(d)->rulerOrigin = Pt(0, 0);
    TextStyle* small = Style(d, 60);
    TextStyle* big = Style(d, 120);
    // The board outline on layer 1 (silk) and a mounting hole and targets.
    AddObject(
        d, {Element(7, Pt(200, 200), 15, 6600, 0, 0, 0, 1, 0), Element(7, Pt(200, 6800), 15, 0, 4300, 0, 0, 1, 0),
            Element(7, Pt(4500, 6800), 15, -6600, 0, 0, 0, 1, 0), Element(7, Pt(4500, 200), 15, 0, -4300, 0, 0, 1, 0),
            Element(12, Pt(500, 500), 1, 160, 0, 0, 0, 2, 90), Element(18, Pt(4200, 6500), 150, 0, 0, 0, 0, 26, 120)});
    for (Handle h = d->objectListHead; h; h = HandleAs<DesignObject>(h)->next) {
      // Line elements' bounds: their extent.
      DesignObject* o = HandleAs<DesignObject>(h);
      DesignElement* e = HandleAs<DesignElement>(o->elements);
      for (int i = 0; i < o->elementCount; ++i)
        if (e[i].kind == kLineKind) {
          Point a = e[i].point, b{int16_t(a.v + e[i].param[2]), int16_t(a.h + e[i].param[1])};
          e[i].bounds =
              Box(std::min(a.h, b.h) - 10, std::min(a.v, b.v) - 10, std::max(a.h, b.h) + 10, std::max(a.v, b.v) + 10);
        }
      o->bounds = Box(0, 0, 7000, 4700);
    }
    Dip(d, 1000, 900, 14, "U1", big, false);
    Dip(d, 2200, 2600, 8, "U2", big, true);
    // Thermal and spoke pads, a square thermal, an area and markers.
    AddObject(d,
              {Element(45, Pt(3400, 4200), 90, 35, 90, 12, 1, 3), Element(47, Pt(3400, 4500), 90, 35, 90, 12, 2, 3),
               Element(40, Pt(3400, 4800), 70, 30, 70, 10, 3, 3), Element(27, Pt(3000, 5200), 1, 900, 500, 0, 0, 4, 0),
               Element(55, Pt(900, 5500), 1, 0, 0, 60, 5, 27), Element(55, Pt(900, 5700), 1, 0, 0, 60, 12, 27)});
    for (Handle h = d->objectListHead; h; h = HandleAs<DesignObject>(h)->next) {
      DesignObject* o = HandleAs<DesignObject>(h);
      DesignElement* e = HandleAs<DesignElement>(o->elements);
      for (int i = 0; i < o->elementCount; ++i)
        if (e[i].kind == kRectFilledKind) e[i].bounds = Box(5200, 3000, 6100, 3500);
      Rect all = kEmptyBounds;
      for (int i = 0; i < o->elementCount; ++i) UnionRect(&all, &e[i].bounds, &all);
      o->bounds = all;
      for (int i = 0; i < o->elementCount; ++i)
        if (e[i].layer >= 1 && e[i].layer <= 32) BitSet(o->layers, e[i].layer - 1);
    }
    StoreBitWord(HandleAs<DesignObject>(d->objectListTail)->flags, 0x0100);  // an area: pattern 7
    Trace(d, {Pt(1200, 1000), Pt(1200, 1800), Pt(2000, 2600), Pt(2600, 2600)}, 3, 25);
    Trace(d, {Pt(900, 1600), Pt(700, 1800), Pt(700, 3300), Pt(2600, 3300)}, 20, 15);
    AddText(d, "QUORL TEST BOARD", Pt(4150, 600), 1, kTextFreeDrawing, 0, true, big);
    AddText(d, "Rev. A", Pt(4150, 2800), 1, kTextFreeDrawing, 0, false, small);
    if (dense) PopulateDense(d, small);
    RebuildTextLayerSet();
  }

  // The small design zoomed in (scale 25: four board units a pixel), in
  // colour, scrolled so that U1 is near the top left corner.
  DesignRecord* ZoomedSmallDesign() {
    DesignRecord* d = NewDesignWindow(25, Box(20, 40, 820, 580));
    d->layerDisplayTable.displayMode = kDisplayColour;
    Populate(d, false);
    ScrollWindowTo(WindowOf(d), 700, 600);
    RedrawAll(d);
    return d;
  }

  // U1's pin 14: a ring (60 across) round a hole (35 across, several pixels
  // wide when zoomed in); the layer-3 trace past U2, 25 wide.
  static void ExpectPinAndTrace(DesignRecord* d, uint32_t ring, uint32_t trace) {
    for (int dh : {-24, 24}) EXPECT_EQ(BoardPixel(d, Pt(900, 1000 + dh)), ring) << dh;
    for (int dh : {-12, 0, 8, -36, 36}) EXPECT_EQ(BoardPixel(d, Pt(900, 1000 + dh)), 0xFFFFFFu) << dh;
    for (int dh : {-8, 0, 8}) EXPECT_EQ(BoardPixel(d, Pt(2300, 2600 + dh)), trace) << dh;
    for (int dh : {-16, 16}) EXPECT_EQ(BoardPixel(d, Pt(2300, 2600 + dh)), 0xFFFFFFu) << dh;
  }

  void PopulateDense(DesignRecord* d, TextStyle* small) {
    // Rows of devices right of the first ones, and a bus of traces between them.
    int n = 0;
    for (int row = 0; row < 4; ++row)
      for (int col = 0; col < 2; ++col) {
        std::string ref = "U" + std::to_string(10 + n++);
        Dip(d, 4300 + col * 1150, 900 + row * 850, 16, ref.c_str(), small, n % 2 == 0);
      }
    for (int i = 0; i < 14; ++i)
      Trace(d, {Pt(int16_t(700 + 200 * i), 3550), Pt(int16_t(700 + 200 * i), 4000), Pt(int16_t(900 + 200 * i), 4200)},
            i % 2 ? int16_t(3) : int16_t(20), 12);
  }
};

TEST_F(Screenshots, SmallAndDenseDesignsAtTheNormalScale) {
  for (bool dense : {false, true}) {
    SCOPED_TRACE(dense);
    DesignRecord* d = NewDesignWindow(10, Box(20, 40, 820, 580));
    d->layerDisplayTable.displayMode = kDisplayColour;
    Populate(d, dense);
    RedrawAll(d);
    QImage picture = WindowPicture(WindowOf(d));
    Save(picture, dense ? "design-dense.png" : "design-small.png");
    // The pads of layer 2 in their colour of the colour mode.
    uint32_t padColour = PackedColorToRGB(PackedColor(d->layerDisplayTable.entries[2].modes[kDisplayColour].colour));
    EXPECT_EQ(BoardPixel(d, Pt(900, 1025)), padColour);  // the ring of U1's pin 14
    EXPECT_EQ(BoardPixel(d, Pt(900, 1000)), 0xFFFFFFu);  // its hole
    CloseDesignWindow(WindowOf(d), true);
  }
}

TEST_F(Screenshots, ZoomedInPadsHolesAndTracesShowAtTheirSize) {
  DesignRecord* d = ZoomedSmallDesign();
  Save(WindowPicture(WindowOf(d)), "design-small-zoomed.png");
  Rect visible;
  GetWindowVisibleRect(WindowOf(d), &visible);
  EXPECT_EQ(visible.left, 700);
  EXPECT_EQ(visible.top, 600);
  EXPECT_EQ(visible.right - visible.left, MainImage(d).width() * 4);
  const auto& entries = d->layerDisplayTable.entries;
  uint32_t padColour = PackedColorToRGB(PackedColor(entries[2].modes[kDisplayColour].colour));
  uint32_t traceColour = PackedColorToRGB(PackedColor(entries[3].modes[kDisplayColour].colour));
  ASSERT_NE(traceColour, padColour);
  ExpectPinAndTrace(d, padColour, traceColour);
}

TEST_F(Screenshots, BlackAndWhiteDrawsEveryLayerInBlackOnWhite) {
  DesignRecord* d = ZoomedSmallDesign();
  d->layerDisplayTable.displayMode = kDisplayBlackWhite;
  SetPortWindowPort(WindowOf(d));
  BackColorPacked(kPackedWhite);
  RedrawAll(d);
  Save(WindowPicture(WindowOf(d)), "design-small-bw.png");
  ExpectPinAndTrace(d, 0x000000u, 0x000000u);
  const QImage& picture = MainImage(d);
  int other = 0, black = 0;
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      uint32_t c = picture.pixel(x, y) & 0xFFFFFFu;
      black += c == 0;
      other += c != 0 && c != 0xFFFFFFu;
    }
  EXPECT_EQ(other, 0);
  EXPECT_GT(black, 1000);
}

}  // namespace
