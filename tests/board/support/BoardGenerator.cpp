#include "tests/board/support/BoardGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "board/database/connectivity/AutoThermals.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignServices.h"
#include "board/database/records/FabTools.h"
#include "board/database/records/MasterReferenceTable.h"
#include "board/database/records/TextRecord.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Strings.h"

namespace board_generator {
namespace {

// ---- Sizes (mils) ------------------------------------------------------------------------

constexpr int32_t kChannel = 160;  // routing channel between two rows of parts
constexpr int32_t kPartGap = 40;   // between two parts of a row
constexpr int32_t kMargin = 400;   // board edge to the first part, left and right
constexpr int32_t kEdgeToChannel = 100;
constexpr int32_t kPinSpacing = 50;     // least distance along a channel between routed pins
constexpr int32_t kGroundKeepOut = 60;  // around the thermal via of a surface-mount ground pad
constexpr int32_t kFanoutDepth = 30;    // fan-out via, into the channel from its edge
constexpr int32_t kJog = 30;            // 45-degree jog from a stub onto a track
constexpr int32_t kTrackWidth = 10;
constexpr int32_t kWideTrack = 16;
constexpr int32_t kRatWidth = 2;
constexpr Point kBoardOrigin{600, 600};
constexpr int32_t kBoardMax = 31400;  // the board stays inside the coordinate range
constexpr int16_t kTextHeight = 50;
constexpr int16_t kSmallViaStack = 1;
constexpr int16_t kThermalViaStack = 2;

Point Pt(int32_t v, int32_t h) { return Point{int16_t(v), int16_t(h)}; }

Rect Around(Point p, int32_t halfH, int32_t halfV) {
  return Rect{int16_t(p.v - halfV), int16_t(p.h - halfH), int16_t(p.v + halfV), int16_t(p.h + halfH)};
}

Rect Span(Point a, Point b, int32_t grow) {
  return Rect{int16_t(std::min(a.v, b.v) - grow), int16_t(std::min(a.h, b.h) - grow),
              int16_t(std::max(a.v, b.v) + grow), int16_t(std::max(a.h, b.h) + grow)};
}

void Unite(Rect* acc, const Rect& r) {
  acc->top = std::min(acc->top, r.top);
  acc->left = std::min(acc->left, r.left);
  acc->bottom = std::max(acc->bottom, r.bottom);
  acc->right = std::max(acc->right, r.right);
}

void Offset(Rect* r, Point by) {
  r->top = int16_t(r->top + by.v);
  r->bottom = int16_t(r->bottom + by.v);
  r->left = int16_t(r->left + by.h);
  r->right = int16_t(r->right + by.h);
}

// ---- Footprints -------------------------------------------------------------------------

// A pad of a footprint: faces tells which channel its trace leaves into
// (-1 the one above the part, +1 the one below, 0 none).
struct PadSpec {
  Point at;
  int16_t kind;
  int16_t width;
  int16_t hole;  // 0: surface mount
  int16_t length;
  int8_t faces;
  bool ground;
  bool dogBone = false;  // a ground ball reaching its via between the balls
};

struct Footprint {
  std::string name;
  std::string prefix;
  std::vector<PadSpec> pads;
  std::vector<DesignElement> art;  // silk, around the origin
  int32_t halfV = 0, halfH = 0;    // what the part takes in its row
  int32_t weight = 1;
  int32_t group = 1;  // the most parts of the kind placed together

  int32_t Elements() const { return int32_t(pads.size() + art.size()); }
  // Thermal reliefs its ground pins get (the through-hole ones).
  int32_t Thermals() const {
    return int32_t(std::count_if(pads.begin(), pads.end(), [](const PadSpec& p) { return p.ground && p.hole > 1; }));
  }
};

DesignElement SilkLine(int32_t v, int32_t h, int32_t dv, int32_t dh, int16_t width = 8) {
  DesignElement e;
  SetElement(&e, width, int16_t(dh), int16_t(dv), 0, 0, 0, kLineKind, kSilkLayer, Pt(v, h),
             Span(Pt(v, h), Pt(v + dv, h + dh), width / 2));
  return e;
}

DesignElement SilkBox(int32_t top, int32_t left, int32_t bottom, int32_t right, int16_t width = 8) {
  DesignElement e;
  SetElement(&e, width, int16_t(right - left), int16_t(bottom - top), 0, 0, 0, kRectFrameKind, kSilkLayer,
             Pt(top, left), Span(Pt(top, left), Pt(bottom, right), width / 2));
  return e;
}

DesignElement SilkCircle(int32_t v, int32_t h, int32_t radius, int16_t width = 8) {
  DesignElement e;
  SetElement(&e, width, int16_t(2 * radius), int16_t(2 * radius), 0, 0, 0, kOvalFrameKind, kSilkLayer,
             Pt(v - radius, h - radius), Span(Pt(v - radius, h - radius), Pt(v + radius, h + radius), width / 2));
  return e;
}

DesignElement SilkArc(Rect oval, int16_t start, int16_t sweep, int16_t width = 8) {
  DesignElement e;
  SetElement(&e, width, 0, 0, start, sweep, 0, kArcKind, kSilkLayer, Pt(oval.top, oval.left), oval);
  return e;
}

PadSpec Pad(int32_t v, int32_t h, int16_t kind, int16_t width, int16_t hole, int16_t length, int8_t faces,
            bool ground = false) {
  return PadSpec{Pt(v, h), kind, width, hole, length, faces, ground};
}

// Dual in-line: pins 1..n/2 along the bottom row, the rest back along the top;
// the last pin of the bottom row is ground.
Footprint Dip(int n) {
  Footprint f{"DIP" + std::to_string(n), "U"};
  int m = n / 2;
  for (int i = 0; i < m; ++i)
    f.pads.push_back(Pad(150, -(m - 1) * 50 + 100 * i, i == 0 ? 4 : 1, 60, 35, 60, +1, i == m - 1));
  for (int i = 0; i < m; ++i) f.pads.push_back(Pad(-150, (m - 1) * 50 - 100 * i, 1, 60, 35, 60, -1));
  f.art = {SilkBox(-100, -m * 50, 100, m * 50),
           SilkArc(Rect{-30, int16_t(-m * 50 - 30), 30, int16_t(-m * 50 + 30)}, 0, 180)};
  f.halfV = 184;
  f.halfH = m * 50 + 6;
  return f;
}

// Small outline and thin-shrink packages: two rows of tall pads.
Footprint SmallOutline(const std::string& name, int n, int16_t pitch, int16_t padWidth, int16_t padLength, int32_t row,
                       int32_t body) {
  Footprint f{name, "U"};
  int m = n / 2;
  int32_t first = -(m - 1) * pitch / 2;
  for (int i = 0; i < m; ++i) f.pads.push_back(Pad(row, first + pitch * i, 6, padWidth, 0, padLength, +1, i == m - 1));
  for (int i = 0; i < m; ++i) f.pads.push_back(Pad(-row, -first - pitch * i, 6, padWidth, 0, padLength, -1));
  int32_t halfBody = -first + padWidth / 2 + 12;
  f.art = {SilkBox(-body, -halfBody, body, halfBody, 6), SilkCircle(body - 22, -halfBody + 22, 8, 6)};
  f.halfV = row + padLength / 2 + 4;
  f.halfH = halfBody + 4;
  return f;
}

// Quad flat pack: n/4 pads a side, the top and bottom ones routed, a few on
// the sides ground (their thermal vias go outwards into the room kept beside).
Footprint Qfp(int n) {
  Footprint f{"QFP" + std::to_string(n), "U"};
  int q = n / 4;
  int32_t first = -(q - 1) * 20 / 2;
  int32_t body = -first + 30, row = body + 45;
  for (int i = 0; i < q; ++i)  // left side, top to bottom
    f.pads.push_back(Pad(first + 20 * i, -row, 5, 11, 0, 60, 0, i % 8 == 3));
  for (int i = 0; i < q; ++i)  // bottom, left to right
    f.pads.push_back(Pad(row, first + 20 * i, 6, 11, 0, 60, +1));
  for (int i = 0; i < q; ++i)  // right side, bottom to top
    f.pads.push_back(Pad(-first - 20 * i, row, 5, 11, 0, 60, 0, i % 8 == 3));
  for (int i = 0; i < q; ++i)  // top, right to left
    f.pads.push_back(Pad(-row, -first - 20 * i, 6, 11, 0, 60, -1));
  f.art = {SilkLine(-body, -body, 0, 2 * body), SilkLine(-body, body, 2 * body, 0), SilkLine(body, body, 0, -2 * body),
           SilkLine(body, -body, -2 * body, 0), SilkCircle(-body + 30, -body + 30, 10, 6)};
  f.halfV = row + 35;
  f.halfH = row + 95;  // room for the thermal vias of the side pins
  return f;
}

// Ball grid array at 50 mils: the top and bottom rows routed, every other
// inner ball ground (through a via between the balls), the rest unconnected.
Footprint Bga(int side) {
  Footprint f{"BGA" + std::to_string(side * side), "U"};
  int32_t first = -(side - 1) * 25;
  for (int r = 0; r < side; ++r) {
    for (int c = 0; c < side; ++c) {
      bool inner = r > 0 && r < side - 1 && c > 0 && c < side - 1;
      bool ground = inner && (r + c) % 2 == 0;
      int8_t faces = int8_t(r == 0 ? -1 : (r == side - 1 ? +1 : 0));
      PadSpec ball = Pad(first + 50 * r, first + 50 * c, 1, 25, 0, 25, faces, ground);
      ball.dogBone = ground;
      f.pads.push_back(ball);
    }
  }
  int32_t body = -first + 40;
  f.art = {SilkBox(-body, -body, body, body, 6), SilkLine(-body, -body + 40, 40, -40, 6)};
  f.halfV = body + 4;
  f.halfH = body + 4;
  return f;
}

// Two-terminal chips standing on end, so that both pads face a channel.
Footprint Chip(const std::string& name, const std::string& prefix, int16_t size, int32_t row) {
  Footprint f{name, prefix};
  f.pads = {Pad(-row, 0, 6, size, 0, size, -1), Pad(row, 0, 6, size, 0, size, +1)};
  int32_t side = size / 2 + 14;
  f.art = {SilkLine(-row + size / 2, -side, 2 * row - size, 0, 6),
           SilkLine(-row + size / 2, side, 2 * row - size, 0, 6)};
  f.halfV = row + size / 2 + 4;
  f.halfH = side + 6;
  return f;
}

Footprint Sot23() {
  Footprint f{"SOT23", "Q"};
  f.pads = {Pad(45, -37, 6, 30, 0, 40, +1), Pad(45, 37, 6, 30, 0, 40, +1), Pad(-45, 0, 6, 30, 0, 40, -1)};
  f.art = {SilkLine(-25, -60, 0, 40, 6), SilkLine(-25, 20, 0, 40, 6), SilkLine(25, -60, 0, 120, 6)};
  f.halfV = 70;
  f.halfH = 66;
  return f;
}

// Two-row pin header: odd pins along the top, even along the bottom; pin 2 ground.
Footprint Header(int columns) {
  Footprint f{"HDR2X" + std::to_string(columns), "J"};
  int32_t first = -(columns - 1) * 50;
  for (int i = 0; i < columns; ++i) {
    f.pads.push_back(Pad(-50, first + 100 * i, i == 0 ? 4 : 1, 66, 40, 66, -1));
    f.pads.push_back(Pad(50, first + 100 * i, 1, 66, 40, 66, +1, i == 0));
  }
  f.art = {SilkBox(-100, -columns * 50, 100, columns * 50)};
  f.halfV = 104;
  f.halfH = columns * 50 + 6;
  return f;
}

// A regulator: three oval pads below its tab; the middle one ground.
Footprint To220() {
  Footprint f{"TO220", "VR"};
  for (int i = 0; i < 3; ++i) f.pads.push_back(Pad(80, -100 + 100 * i, 3, 70, 45, 110, i == 1 ? 0 : +1, i == 1));
  f.art = {SilkBox(-200, -200, 10, 200), SilkLine(-150, -200, 0, 400)};
  f.halfV = 204;
  f.halfH = 206;
  return f;
}

Footprint RadialCap() {
  Footprint f{"CAPR200", "C"};
  f.pads = {Pad(-50, 0, 4, 60, 35, 60, -1), Pad(50, 0, 1, 60, 35, 60, 0, true)};
  f.art = {SilkCircle(0, 0, 125, 6), SilkLine(-60, -95, 0, 30, 6), SilkLine(-75, -80, 30, 0, 6)};
  f.halfV = 132;
  f.halfH = 132;
  return f;
}

Footprint Crystal() {
  Footprint f{"HC49", "Y"};
  f.pads = {Pad(0, -96, 1, 60, 32, 60, -1), Pad(0, 96, 1, 60, 32, 60, +1)};
  f.art = {SilkBox(-90, -225, 90, 225)};
  f.halfV = 94;
  f.halfH = 229;
  return f;
}

Footprint TestPoint() {
  Footprint f{"TP70", "TP"};
  f.pads = {Pad(0, 0, 1, 70, 40, 70, +1)};
  f.halfV = 40;
  f.halfH = 40;
  return f;
}

const std::vector<Footprint>& Catalogue() {
  static const std::vector<Footprint> parts = [] {
    std::vector<Footprint> all;
    auto add = [&](Footprint f, int32_t weight, int32_t group) {
      f.weight = weight;
      f.group = group;
      all.push_back(std::move(f));
    };
    add(Chip("R0402", "R", 25, 22), 30, 8);
    add(Chip("C0603", "C", 36, 34), 20, 8);
    add(Chip("R0805", "R", 50, 45), 10, 6);
    add(Sot23(), 6, 4);
    add(SmallOutline("SOIC8", 8, 50, 24, 80, 110, 75), 5, 4);
    add(SmallOutline("SOIC14", 14, 50, 24, 80, 110, 75), 5, 4);
    add(SmallOutline("SOIC16", 16, 50, 24, 80, 110, 75), 3, 3);
    add(SmallOutline("TSSOP20", 20, 26, 14, 60, 115, 85), 8, 4);
    add(SmallOutline("TSSOP28", 28, 26, 14, 60, 115, 85), 4, 3);
    add(Qfp(64), 3, 2);
    add(Qfp(144), 2, 2);
    add(Bga(16), 2, 1);
    add(Dip(14), 2, 4);
    add(Dip(16), 1, 4);
    add(Header(10), 1, 1);
    add(To220(), 1, 2);
    add(RadialCap(), 2, 3);
    add(Crystal(), 1, 1);
    add(TestPoint(), 1, 6);
    return all;
  }();
  return parts;
}

// ---- The board --------------------------------------------------------------------------

struct Part {
  const Footprint* footprint;
  int32_t row = 0;
  Point origin{};
  Handle object = 0;
};

// A pin that a trace leaves from into a channel.
struct ChannelPin {
  int32_t h;
  int32_t part;
  int32_t pad;  // 0-based
};

struct Channel {
  int32_t top = 0, bottom = 0;  // its edges
  std::vector<ChannelPin> pins;
  std::vector<int32_t> keepOut;  // h of surface-mount ground pads facing it
};

class Builder {
 public:
  Builder(DesignRecord* design, const Options& options) : g_(design), options_(options), random_(options.seed) {}

  bool Run(Summary* summary);

 private:
  void PrepareDesign();
  bool PlanParts(int32_t* fiducials);
  bool PlaceParts();
  void MakeObjects(int32_t fiducials);
  Handle NewObject(const std::string& name, const std::string& refDes, const std::string& footprint,
                   const std::vector<DesignElement>& elements, bool withText);
  TextRecord* AddText(const std::string& text, int16_t type, int16_t object, Point topLeft);
  bool MakeSignalNets();
  void RouteRun(const Channel& channel, const std::vector<ChannelPin>& run);
  void MakePlaneNet();
  void AddExchangeData();
  int32_t NewNamedNet(const std::string& name);
  int32_t PinTie(int32_t net, const Part& part, int32_t pad);
  int32_t NewLink(int32_t net, int32_t a, int32_t b, int16_t width, int16_t layer, const std::vector<Point>& path);
  void FinishNet(int32_t net);

  DesignRecord* g_;
  Options options_;
  Random random_;
  std::vector<Part> parts_;
  std::vector<int32_t> rowTop_, rowBottom_;
  Rect outline_{};
  std::vector<Channel> channels_;
  TextStyle* textStyle_ = nullptr;
  std::map<std::string, int32_t> refCounts_;
  int32_t signalNets_ = 0;
  int32_t netNumber_ = 0;
  int32_t objectNumber_ = 0;
  Summary made_;
};

bool Builder::Run(Summary* summary) {
  PrepareDesign();
  int32_t fiducials = 0;
  if (!PlanParts(&fiducials) || !PlaceParts()) return false;
  MakeObjects(fiducials);
  if (!MakeSignalNets()) return false;
  MakePlaneNet();
  if (options_.exchangeReady) AddExchangeData();
  RebuildNetNumbers();
  ComputeDesignNetLayers();
  RebuildTextLayerSet();

  // Counted from the records, as a reader of the design would.
  made_.outline = outline_;
  for (Handle h = g_->objectListHead; h; h = HandleAs<DesignObject>(h)->next) {
    ++made_.objects;
    made_.elements += HandleAs<DesignObject>(h)->elementCount;
  }
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(g_->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    ++made_.nets;
    int32_t t = 0;
    void* q = nullptr;
    while (NextUsedElement(net->ties, &t, &q)) {
      ++made_.ties;
      if (static_cast<TieRecord*>(q)->kind == kTiePin)
        ++made_.pins;
      else
        ++made_.vias;
    }
    int32_t l = 0;
    while (NextUsedElement(net->links, &l, &q)) {
      auto* link = static_cast<LinkRecord*>(q);
      ++made_.links;
      made_.corners += LinkCornerCount(link);
      if (link->start.layer == gRatsNestLayer) ++made_.ratLines;
    }
  }
  if (summary) *summary = made_;
  return options_.nets <= 0 || made_.nets == options_.nets;
}

// Via stacks, layer types, fabrication tools, the plane layer's label and a
// text style, where the design has none yet.
void Builder::PrepareDesign() {
  gCurrentDesign = g_;
  if (gRatsNestLayer < 1 || gRatsNestLayer > 32) gRatsNestLayer = 20;
  if (g_->viaStackMarker == 0) {
    g_->viaStackMarker = 1;
    g_->viaStackCount = 1;
    DesignElement pad;
    SetElement(&pad, 50, 35, 50, 10, 0, 0, kRoundPadKind, kCommonPadLayer, Pt(0, 0), Rect{-25, -25, 25, 25});
    for (int s = 0; s < kViaStackCount; ++s) {
      for (int l = 0; l < 32; ++l) {
        g_->viaStacks[s][l] = pad;
        if (l != kCommonPadLayer - 1) g_->viaStacks[s][l].kind = kNoElementKind;
      }
      g_->viaStackRects[s] = Rect{-25, -25, 25, 25};
    }
  }
  // A small via for fan-outs, and the same with a thermal relief on the
  // plane layer for the plane's surface-mount pins.
  if (g_->viaStackCount <= 1) {
    g_->viaStackCount = 3;
    for (int s = 1; s <= 2; ++s) {
      for (int l = 0; l < 32; ++l) g_->viaStacks[s][l].kind = kNoElementKind;
      SetElement(&g_->viaStacks[s][kCommonPadLayer - 1], 20, 10, 20, 0, 0, 0, kRoundPadKind, kCommonPadLayer, Pt(0, 0),
                 Rect{-10, -10, 10, 10});
      g_->viaStackRects[s] = Rect{-10, -10, 10, 10};
    }
    SetElement(&g_->viaStacks[kThermalViaStack][kPlaneLayer - 1], 36, 10, 36, 8, 0, 0, kSpokePadRoundKind, kPlaneLayer,
               Pt(0, 0), Rect{-18, -18, 18, 18});
    g_->viaStackRects[kThermalViaStack] = Rect{-18, -18, 18, 18};
  }
  bool typed = std::any_of(std::begin(g_->layerAttributes), std::end(g_->layerAttributes),
                           [](int16_t code) { return code != 0; });
  if (!typed) {
    for (int16_t n = 1; n <= kDataLayerCount; ++n) {
      g_->layerAttributes[n - 1] = DefaultLayerType(n);
      DefaultFabToolSet(n, &g_->fabTools[n - 1]);
      DefaultCheckToolSet(n, &g_->checkTools[n - 1]);
    }
  }
  if (g_->padGap <= 0) g_->padGap = 12;
  std::memset(g_->visibleLayers, 0xFF, sizeof g_->visibleLayers);
  Str255 label;
  CToPStr("GND", label);
  InternNameEntry(label, &g_->dataLayerNames[kPlaneLayer - 1], g_->labelPool);

  textStyle_ = static_cast<TextStyle*>(NewListNode(g_->textStyles));
  CopyTextStyleParts(DefaultTextStyle(), textStyle_, 7);
  SetTextStyleSize(textStyle_, kTextHeight);
  AppendNode(g_->textStyles, textStyle_);
}

// The parts, in groups of one kind, until the elements are used up; what is
// left below the smallest part becomes fiducials.
bool Builder::PlanParts(int32_t* fiducials) {
  const std::vector<Footprint>& kinds = Catalogue();
  int32_t left = options_.elements - 4 - 4;  // the outline's four lines, four mounting holes
  if (left < 0) return false;
  for (;;) {
    int32_t total = 0;
    std::vector<const Footprint*> fitting;
    for (const Footprint& f : kinds) {
      int32_t cost = f.Elements() + f.Thermals();
      // Near the end only small parts, so that few fiducials remain.
      if (cost <= left && (left >= 60 || cost <= 5)) {
        fitting.push_back(&f);
        total += f.weight;
      }
    }
    if (fitting.empty()) break;
    int32_t pick = random_.Below(total);
    const Footprint* f = fitting.back();
    for (const Footprint* c : fitting) {
      if (pick < c->weight) {
        f = c;
        break;
      }
      pick -= c->weight;
    }
    int32_t count = 1 + random_.Below(f->group);
    for (int32_t i = 0; i < count && f->Elements() + f->Thermals() <= left; ++i) {
      parts_.push_back(Part{f});
      left -= f->Elements() + f->Thermals();
    }
  }
  *fiducials = left;
  return !parts_.empty();
}

// Rows of parts from left to right, spread over the row's width; a routing
// channel above every row and below the last.
bool Builder::PlaceParts() {
  double area = 0;
  for (const Part& p : parts_)
    area += double(2 * p.footprint->halfH + kPartGap) * double(2 * p.footprint->halfV + kChannel + 40);
  // Four by three, or as wide as the coordinate range allows.
  int32_t width = std::min(int32_t(std::sqrt(area * 4.0 / 3.0) * 1.02), kBoardMax - kBoardOrigin.h - 2 * kMargin);
  // Parts of one height share rows, as on a real board (and the rows stay low).
  std::stable_sort(parts_.begin(), parts_.end(),
                   [](const Part& a, const Part& b) { return a.footprint->halfV > b.footprint->halfV; });
  std::vector<std::vector<int32_t>> rows(1);
  int32_t x = 0;
  for (int32_t i = 0; i < int32_t(parts_.size()); ++i) {
    int32_t w = 2 * parts_[size_t(i)].footprint->halfH;
    if (!rows.back().empty() && x + w > width) {
      rows.emplace_back();
      x = 0;
    }
    rows.back().push_back(i);
    x += w + kPartGap;
  }
  int32_t v = kBoardOrigin.v + kEdgeToChannel + kChannel;
  int32_t left = kBoardOrigin.h + kMargin;
  for (size_t r = 0; r < rows.size(); ++r) {
    int32_t half = 0, used = 0;
    for (int32_t i : rows[r]) {
      half = std::max(half, parts_[size_t(i)].footprint->halfV);
      used += 2 * parts_[size_t(i)].footprint->halfH;
    }
    // The last row keeps the usual gap; the others are spread to the width.
    int32_t gaps = int32_t(rows[r].size()) - 1;
    int32_t gap = (r + 1 < rows.size() && gaps > 0) ? std::max(kPartGap, (width - used) / gaps) : kPartGap;
    int32_t h = left;
    for (int32_t i : rows[r]) {
      Part& part = parts_[size_t(i)];
      part.row = int32_t(r);
      part.origin = Pt(v + half, h + part.footprint->halfH);
      h += 2 * part.footprint->halfH + gap;
    }
    rowTop_.push_back(v);
    rowBottom_.push_back(v + 2 * half);
    v += 2 * half + kChannel;
  }
  int32_t bottom = v + kEdgeToChannel, right = left + width + kMargin;
  if (bottom > kBoardMax || right > kBoardMax) return false;
  outline_ = Rect{kBoardOrigin.v, kBoardOrigin.h, int16_t(bottom), int16_t(right)};
  channels_.resize(rows.size() + 1);
  for (size_t c = 0; c < channels_.size(); ++c) {
    channels_[c].top = c == 0 ? kBoardOrigin.v + kEdgeToChannel : rowBottom_[c - 1];
    channels_[c].bottom = channels_[c].top + kChannel;
  }
  return true;
}

Handle Builder::NewObject(const std::string& name, const std::string& refDes, const std::string& footprint,
                          const std::vector<DesignElement>& elements, bool withText) {
  Handle object = NewObjectHeader(&g_->objectListHead, &g_->objectListTail);
  if (!object) return 0;
  int16_t number = int16_t(++objectNumber_);
  Rect bounds = kEmptyBounds;
  uint32_t layers = 0;
  bool layered = false;
  for (const DesignElement& e : elements) {
    AppendElement(object, &e);
    Unite(&bounds, e.bounds);
    layers |= LayerBit(e.layer);
    layered = layered || IsElementLayered(e.kind);
  }
  auto* o = HandleAs<DesignObject>(object);
  o->number = number;
  o->bounds = bounds;
  o->datum = elements.empty() ? Pt(0, 0) : elements.front().point;
  StoreLayerSet(o->layers, layers);
  BitPut(o->flags, 2, !layered);
  BitArraySet(g_->objectNumberPool, number - 1);
  Str255 s;
  CToPStr(name.c_str(), s);
  InternNameEntry(s, &HandleAs<DesignObject>(object)->name, g_->labelPool);
  CToPStr(refDes.c_str(), s);
  InternNameEntry(s, &HandleAs<DesignObject>(object)->refDes, g_->labelPool);
  CToPStr(footprint.c_str(), s);
  InternNameEntry(s, &HandleAs<DesignObject>(object)->footprint, g_->labelPool);
  if (withText) AddText(refDes, kTextRefDes, number, Pt(bounds.top - kTextHeight - 6, bounds.left));
  return object;
}

// Text bounds as the stroke font of the style's height gives them.
TextRecord* Builder::AddText(const std::string& string, int16_t type, int16_t object, Point topLeft) {
  TextRecord* text = NewTextRecord(&g_->textListHead, &g_->textListTail);
  if (!text) return nullptr;
  Str255 s;
  CToPStr(string.c_str(), s);
  InternTextString(s, text, g_->labelPool);
  text->style = textStyle_;
  text->stored.pinNode = type;
  text->stored.objectIndex = object;
  text->stored.layer = kSilkLayer;
  text->stored.vectorLineWidth = 6;
  SetTextFlag(text, kTextVector, true);
  int32_t width = int32_t(string.size()) * kTextHeight * 7 / 10 + 2;
  text->stored.bounds = Rect{topLeft.v, topLeft.h, int16_t(topLeft.v + kTextHeight), int16_t(topLeft.h + width)};
  ++made_.texts;
  return text;
}

void Builder::MakeObjects(int32_t fiducials) {
  // The board outline and the mounting holes in its corners.
  const Rect& b = outline_;
  std::vector<DesignElement> edge;
  int32_t height = b.bottom - b.top, width = b.right - b.left;
  DesignElement line;
  auto edgeLine = [&](int32_t v, int32_t h, int32_t dv, int32_t dh) {
    SetElement(&line, 10, int16_t(dh), int16_t(dv), 0, 0, 0, kLineKind, kOutlineLayer, Pt(v, h),
               Span(Pt(v, h), Pt(v + dv, h + dh), 5));
    edge.push_back(line);
  };
  edgeLine(b.top, b.left, 0, width);
  edgeLine(b.top, b.right, height, 0);
  edgeLine(b.bottom, b.right, 0, -width);
  edgeLine(b.bottom, b.left, -height, 0);
  NewObject("BOARD", "", "", edge, false);
  Point corners[4] = {Pt(b.top + 180, b.left + 180), Pt(b.top + 180, b.right - 180), Pt(b.bottom - 180, b.left + 180),
                      Pt(b.bottom - 180, b.right - 180)};
  for (int i = 0; i < 4; ++i) {
    DesignElement hole;
    SetElement(&hole, 125, 125, 0, 0, 0, 0, kHoleKind, kToolingLayer, corners[i], Around(corners[i], 63, 63));
    NewObject("MH" + std::to_string(i + 1), "MH" + std::to_string(i + 1), "HOLE125", {hole}, false);
  }
  // The parts, each with its reference designator above it.
  for (Part& part : parts_) {
    const Footprint& f = *part.footprint;
    std::vector<DesignElement> elements;
    int16_t pin = 0;
    for (const PadSpec& spec : f.pads) {
      DesignElement pad;
      Point at = Pt(part.origin.v + spec.at.v, part.origin.h + spec.at.h);
      int32_t halfH = spec.width / 2, halfV = spec.width / 2;
      if (spec.kind == kOvalPadHKind || spec.kind == kRectPadHKind) halfH = spec.length / 2;
      if (spec.kind == kOvalPadVKind || spec.kind == kRectPadVKind) halfV = spec.length / 2;
      SetElement(&pad, spec.width, spec.hole, spec.length, 0, ++pin, 0, spec.kind,
                 spec.hole > 1 ? kCommonPadLayer : kTopPadLayer, at, Around(at, halfH, halfV));
      elements.push_back(pad);
    }
    for (DesignElement e : f.art) {
      e.point = Pt(e.point.v + part.origin.v, e.point.h + part.origin.h);
      Offset(&e.bounds, part.origin);
      elements.push_back(e);
    }
    std::string ref = f.prefix + std::to_string(++refCounts_[f.prefix]);
    part.object = NewObject(ref, ref, f.name, elements, true);
  }
  // Fiducials down the left margin take up the elements that are left.
  for (int32_t i = 0; i < fiducials; ++i) {
    Point at = Pt(b.top + 500 + 160 * i, b.left + 200);
    DesignElement pad;
    SetElement(&pad, 40, 0, 40, 0, 1, 0, kRoundPadKind, kTopPadLayer, at, Around(at, 20, 20));
    NewObject("FID" + std::to_string(i + 1), "FID" + std::to_string(i + 1), "FID40", {pad}, false);
  }
  AddText("QUORL TEST BOARD  " + std::to_string(options_.elements) + " ELEMENTS", kTextFreeDrawing, 0,
          Pt(b.bottom - 90, b.left + 400));
  AddText("REV A", kTextFreeDrawing, 0, Pt(b.bottom - 90, b.right - 700));
}

int32_t Builder::NewNamedNet(const std::string& name) {
  NetRecord* net = NewNet(g_->netStore);
  if (!net) return 0;
  StringToPStr(name.substr(0, size_t(kNetNameMax)), net->name);
  return int32_t(net->ownIndex);
}

int32_t Builder::PinTie(int32_t netIndex, const Part& part, int32_t pad) {
  DesignElement* e = ObjectElement(part.object, pad + 1);
  NetRecord* net = GetNet(g_->netStore, netIndex);
  int32_t tie = NewNetTie(net, e->point);
  TieRecord* t = GetNetTie(tie, net);
  t->kind = kTiePin;
  t->object = part.object;
  t->element = uint32_t(pad + 1);
  e = ObjectElement(part.object, pad + 1);
  e->net = netIndex;
  e->tie = tie;
  return tie;
}

int32_t Builder::NewLink(int32_t netIndex, int32_t a, int32_t b, int16_t width, int16_t layer,
                         const std::vector<Point>& path) {
  NetRecord* net = GetNet(g_->netStore, netIndex);
  LinkRecord* link = InitLinkRecord(net->links);
  if (!link) return 0;
  int32_t index = int32_t(link->ownIndex);
  int16_t number = TakeLinkNumber();
  link = GetNetLink(index, net);
  link->reference = number;
  if (number == 0) BitSet(link->flags, kLinkUnnumberedBit);
  link->startTie = uint32_t(a);
  link->endTie = uint32_t(b);
  link->startPoint = path.front();
  link->endPoint = path.back();
  link->start = link->end = TrackEnd{width, layer, 0};
  for (size_t k = 1; k + 1 < path.size(); ++k) SetLinkCorners(link, kAppendCorner, path[k], false);
  SetLinkWorkMark(link, layer == gRatsNestLayer);
  ComputeLinkBounds(link);
  UpdateLinkAngles(link);
  return index;
}

// Connection counts, layer sets, pads shown where layers meet, bounds.
void Builder::FinishNet(int32_t netIndex) {
  NetRecord* net = GetNet(g_->netStore, netIndex);
  ComputeNetLayers(net);
  int32_t t = 0;
  void* p = nullptr;
  while (NextUsedElement(net->ties, &t, &p)) {
    auto* tie = static_cast<TieRecord*>(p);
    if (tie->kind != kTiePin && !BitTst(tie->viaFlags, kTieForcedBit))
      SetViaPadShown(tie, TieJoinsLayers(net, t, true, false));
  }
  ComputeNetBoundsOf(net);
}

// Removes points that repeat the one before and corners that go on in the
// same direction, so that the path is what link normalisation leaves.
std::vector<Point> CleanPath(const std::vector<Point>& in) {
  std::vector<Point> out;
  for (Point p : in) {
    if (!out.empty() && out.back().v == p.v && out.back().h == p.h) continue;
    if (out.size() >= 2) {
      Point a = out[out.size() - 2], b = out.back();
      int32_t d1v = b.v - a.v, d1h = b.h - a.h, d2v = p.v - b.v, d2h = p.h - b.h;
      if (int64_t(d1v) * d2h == int64_t(d1h) * d2v && int64_t(d1v) * d2v + int64_t(d1h) * d2h > 0) out.pop_back();
    }
    out.push_back(p);
  }
  return out;
}

// From a stub end at `from` (which faces the track from above or below) along
// the track at v to the stub end at `to`: a jog at 45 degrees onto the track
// and another off it.
std::vector<Point> TrackPath(Point from, Point to, int32_t v) {
  int32_t dh = to.h - from.h, s = dh > 0 ? 1 : -1;
  int32_t jog = std::min({kJog, std::abs(dh) / 2, std::abs(v - from.v), std::abs(v - to.v)});
  int32_t sa = v > from.v ? 1 : -1, sb = v > to.v ? 1 : -1;
  return CleanPath(
      {from, Pt(v - sa * jog, from.h), Pt(v, from.h + s * jog), Pt(v, to.h - s * jog), Pt(v - sb * jog, to.h), to});
}

// The nets of one run of pins along a channel: a chain from pin to pin in
// order, the links taking turns on the top and bottom layers, so that on
// each layer the traces of a channel lie side by side and never cross.
void Builder::RouteRun(const Channel& channel, const std::vector<ChannelPin>& run) {
  ++signalNets_;
  std::string name = signalNets_ % 7 == 0 ? "SIG" + std::to_string(signalNets_) : "N:" + std::to_string(++netNumber_);
  int32_t net = NewNamedNet(name);
  if (!net) return;
  int16_t width = int16_t(signalNets_ % 10 == 0 ? kWideTrack : kTrackWidth);
  int32_t firstLayer = random_.Below(2);
  size_t n = run.size();
  std::vector<int16_t> layer(n - 1);
  std::vector<bool> routed(n - 1);
  for (size_t k = 0; k + 1 < n; ++k) {
    layer[k] = ((int32_t(k) + firstLayer) % 2) ? kBottomLayer : kTopLayer;
    routed[k] = !random_.Percent(options_.unroutedPercent);
  }
  std::vector<int32_t> pinTie(n), start(n);
  std::vector<Point> at(n);
  std::vector<int32_t> faces(n);
  for (size_t i = 0; i < n; ++i) {
    const Part& part = parts_[size_t(run[i].part)];
    const PadSpec& spec = part.footprint->pads[size_t(run[i].pad)];
    pinTie[i] = start[i] = PinTie(net, part, run[i].pad);
    at[i] = ObjectElement(part.object, run[i].pad + 1)->point;
    faces[i] = spec.faces;
    // A surface-mount pad reaches the bottom layer through a via at the
    // channel's edge; every trace of the pin then leaves from the via.
    bool bottom = (i > 0 && routed[i - 1] && layer[i - 1] == kBottomLayer) ||
                  (i + 1 < n && routed[i] && layer[i] == kBottomLayer);
    if (spec.hole <= 1 && bottom) {
      Point via = Pt(faces[i] > 0 ? channel.top + kFanoutDepth : channel.bottom - kFanoutDepth, at[i].h);
      start[i] = NewNetTie(GetNet(g_->netStore, net), via);
      GetNetTie(start[i], GetNet(g_->netStore, net))->viaStack = kSmallViaStack;
      NewLink(net, pinTie[i], start[i], width, kTopLayer, {at[i], via});
      at[i] = via;
    }
  }
  int32_t middle = (channel.top + channel.bottom) / 2;
  for (size_t k = 0; k + 1 < n; ++k) {
    if (!routed[k]) {
      Point a = ObjectElement(parts_[size_t(run[k].part)].object, run[k].pad + 1)->point;
      Point b = ObjectElement(parts_[size_t(run[k + 1].part)].object, run[k + 1].pad + 1)->point;
      NewLink(net, pinTie[k], pinTie[k + 1], kRatWidth, gRatsNestLayer, {a, b});
      continue;
    }
    int32_t offset = layer[k] == kTopLayer ? 0 : 10;
    int32_t track;
    if (faces[k] > 0 && faces[k + 1] > 0)
      track = channel.top + 70 + offset;
    else if (faces[k] < 0 && faces[k + 1] < 0)
      track = channel.bottom - 70 - offset;
    else
      track = middle - 10 + 2 * offset;
    NewLink(net, start[k], start[k + 1], width, layer[k], TrackPath(at[k], at[k + 1], track));
  }
  FinishNet(net);
}

// Nets are runs of neighbouring pins along the channels. The pins of each
// channel are thinned to a least spacing; every channel gets its share of the
// nets asked for, and each net two pins or more.
bool Builder::MakeSignalNets() {
  for (int32_t i = 0; i < int32_t(parts_.size()); ++i) {
    const Part& part = parts_[size_t(i)];
    const Footprint& f = *part.footprint;
    for (int32_t k = 0; k < int32_t(f.pads.size()); ++k) {
      const PadSpec& spec = f.pads[size_t(k)];
      if (spec.faces == 0) continue;
      Channel& c = channels_[size_t(part.row + (spec.faces > 0 ? 1 : 0))];
      int32_t h = part.origin.h + spec.at.h;
      if (spec.ground) {
        if (spec.hole <= 1) c.keepOut.push_back(h);
        continue;
      }
      c.pins.push_back(ChannelPin{h, i, k});
    }
  }
  int32_t available = 0, most = 0;
  for (Channel& c : channels_) {
    std::stable_sort(c.pins.begin(), c.pins.end(), [](const ChannelPin& a, const ChannelPin& b) { return a.h < b.h; });
    std::vector<ChannelPin> kept;
    for (const ChannelPin& pin : c.pins) {
      if (!kept.empty() && pin.h - kept.back().h < kPinSpacing) continue;
      bool near = std::any_of(c.keepOut.begin(), c.keepOut.end(),
                              [&](int32_t h) { return std::abs(h - pin.h) < kGroundKeepOut; });
      if (!near) kept.push_back(pin);
    }
    c.pins = std::move(kept);
    available += int32_t(c.pins.size());
    most += int32_t(c.pins.size()) / 2;
  }
  int32_t wanted = options_.nets > 0 ? options_.nets - 1 : available / 3;
  if (wanted > most || wanted < 1 || available == 0) return false;

  // Each channel's share, the rounding handed to the channels with room.
  std::vector<int32_t> share(channels_.size());
  int32_t given = 0;
  for (size_t c = 0; c < channels_.size(); ++c) {
    share[c] = std::min<int32_t>(int32_t(int64_t(wanted) * int64_t(channels_[c].pins.size()) / available),
                                 int32_t(channels_[c].pins.size()) / 2);
    given += share[c];
  }
  for (size_t c = 0; given < wanted; c = (c + 1) % channels_.size()) {
    if (share[c] < int32_t(channels_[c].pins.size()) / 2) {
      ++share[c];
      ++given;
    }
  }
  for (size_t c = 0; c < channels_.size(); ++c) {
    const Channel& channel = channels_[c];
    int32_t nets = share[c], pins = int32_t(channel.pins.size());
    if (nets == 0) continue;
    // Sizes: two pins each, the spare pins shared out to nets (up to eight
    // pins) or left unconnected between them.
    std::vector<int32_t> size(size_t(nets), 2);
    int32_t spare = pins - 2 * nets, unconnected = 0;
    while (spare-- > 0) {
      int32_t pick = random_.Below(nets);
      if (random_.Percent(60) && size[size_t(pick)] < 8)
        ++size[size_t(pick)];
      else
        ++unconnected;
    }
    std::vector<int32_t> gapAfter(size_t(nets) + 1, 0);
    for (int32_t u = 0; u < unconnected; ++u) ++gapAfter[size_t(random_.Below(nets + 1))];
    size_t next = size_t(gapAfter[0]);
    for (int32_t k = 0; k < nets; ++k) {
      std::vector<ChannelPin> run(channel.pins.begin() + long(next),
                                  channel.pins.begin() + long(next + size_t(size[size_t(k)])));
      RouteRun(channel, run);
      next += size_t(size[size_t(k)] + gapAfter[size_t(k) + 1]);
    }
  }
  return true;
}

// The ground plane: every ground pin, joined pin to pin by rat lines in the
// order of the rows (the plane itself carries the current), then the thermal
// reliefs and thermal vias that the program gives a plane net's pins.
void Builder::MakePlaneNet() {
  int32_t net = NewNamedNet("GND");
  if (!net) return;
  BitSet(GetNet(g_->netStore, net)->flags, kNetPlaneBit);
  made_.planeNet = net;
  std::vector<std::pair<int32_t, int32_t>> pins;  // part, pad
  for (int32_t i = 0; i < int32_t(parts_.size()); ++i) {
    const Footprint& f = *parts_[size_t(i)].footprint;
    for (int32_t k = 0; k < int32_t(f.pads.size()); ++k)
      if (f.pads[size_t(k)].ground) pins.emplace_back(i, k);
  }
  // Row by row, every other row from right to left.
  std::stable_sort(pins.begin(), pins.end(), [&](const auto& a, const auto& b) {
    const Part &pa = parts_[size_t(a.first)], &pb = parts_[size_t(b.first)];
    if (pa.row != pb.row) return pa.row < pb.row;
    return (pa.row % 2 == 0) ? pa.origin.h < pb.origin.h : pa.origin.h > pb.origin.h;
  });
  int32_t previous = 0;
  Point last{};
  for (const auto& [part, pad] : pins) {
    int32_t tie = PinTie(net, parts_[size_t(part)], pad);
    Point here = ObjectElement(parts_[size_t(part)].object, pad + 1)->point;
    if (previous) NewLink(net, previous, tie, kRatWidth, gRatsNestLayer, {last, here});
    previous = tie;
    last = here;
    // A surface-mount ground pad reaches the plane through a via of its own:
    // between the balls of a ball grid, else just beyond the pad's outer end.
    const PadSpec& spec = parts_[size_t(part)].footprint->pads[size_t(pad)];
    if (spec.hole <= 1) {
      int32_t reach = spec.length / 2 + 29;
      Point between = spec.dogBone      ? Pt(here.v + 25, here.h + 25)
                      : spec.faces != 0 ? Pt(here.v + spec.faces * reach, here.h)
                                        : Pt(here.v, here.h + (spec.at.h > 0 ? reach : -reach));
      int32_t via = NewNetTie(GetNet(g_->netStore, net), between);
      TieRecord* t = GetNetTie(via, GetNet(g_->netStore, net));
      t->viaStack = kSmallViaStack;
      SetViaPadShown(t, true);
      NewLink(net, tie, via, 8, kTopLayer, {here, between});
    }
  }
  // Counts and layer sets, the dog-bone vias' pads still shown: the thermal
  // placement takes the via a pin's copper leads to.
  ComputeNetLayers(GetNet(g_->netStore, net));
  {
    NetIndexScope scope;  // the placement asks for the ties at a point of every pin
    PlaceNetThermals(g_->netStore, net, kPlaneLayer, false);
  }
  FinishNet(net);
  for (const auto& [part, pad] : pins)
    if (parts_[size_t(part)].footprint->pads[size_t(pad)].hole > 1) ++made_.thermals;
}

// A master reference for every device with pads, and a hidden pin-number
// text just above each of its pads.
void Builder::AddExchangeData() {
  if (!g_->masterReferenceTable) return;
  MasterReferenceAppender add(g_->masterReferenceTable);
  for (Handle h = g_->objectListHead; h; h = HandleAs<DesignObject>(h)->next) {
    const int16_t number = HandleAs<DesignObject>(h)->number;
    bool pads = false;
    for (int32_t k = 1; k <= HandleAs<DesignObject>(h)->elementCount; ++k) {
      const DesignElement e = *ObjectElement(h, k);
      if (!IsElementLayered(e.kind) || e.pinIndex < 1) continue;
      pads = true;
      if (TextRecord* t =
              AddText(std::to_string(e.pinIndex), e.pinIndex, number, Pt(e.point.v - kTextHeight - 10, e.point.h))) {
        SetTextFlag(t, kTextNodeAttrib, true);
        SetTextFlag(t, kTextNotVisible, true);
      }
    }
    if (!pads) continue;
    const uint32_t pair[2] = {g_->designSerial, uint32_t(number)};
    HandleAs<DesignObject>(h)->serialIndex = add.Add(pair, 1);
  }
  add.Finish();
}

}  // namespace

bool GenerateBoard(DesignRecord* design, const Options& options, Summary* summary) {
  if (!design || options.elements < 8) return false;
  Builder builder(design, options);
  StringPoolIndexing indexing;  // every object's names are interned
  return builder.Run(summary);
}

int32_t DeleteEveryOtherPinLink(DesignRecord* design, int32_t netIndex) {
  NetRecord* net = GetNet(design->netStore, netIndex);
  if (!net) return 0;
  std::vector<int32_t> chain;
  int32_t l = 0;
  void* p = nullptr;
  while (NextUsedElement(net->links, &l, &p)) {
    const auto* link = static_cast<const LinkRecord*>(p);
    const TieRecord* a = GetNetTie(int32_t(link->startTie), net);
    const TieRecord* b = GetNetTie(int32_t(link->endTie), net);
    if (a && b && a->kind == kTiePin && b->kind == kTiePin) chain.push_back(l);
  }
  int32_t deleted = 0;
  for (size_t k = 1; k < chain.size(); k += 2, ++deleted) DeleteLink(net, chain[k], 0);
  return deleted;
}

void UseCopperTools(DesignRecord* design) {
  for (LayerSet6& tool : design->fabTools) std::memset(tool.bits, 0, sizeof tool.bits);
  for (int16_t layer : {kCommonPadLayer, kTopLayer, kTopPadLayer}) BitSet(design->fabTools[0].bits, layer);
  for (int16_t layer : {kCommonPadLayer, kBottomLayer}) BitSet(design->fabTools[1].bits, layer);
  BitSet(design->fabTools[0].bits, 0);
  BitSet(design->fabTools[1].bits, 0);
}

}  // namespace board_generator
