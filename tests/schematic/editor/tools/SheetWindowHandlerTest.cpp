// The sheet window's handler driven as a person would: clicks of the bus and
// wire tools in the window, Escape back to the selection tool, and clicks
// that fall outside the drawing area.
#include <gtest/gtest.h>

#include <QAction>
#include <QCursor>
#include <QImage>
#include <QMenu>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Application.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Scrap.h"
#include "platform/ui/TextEdit.h"
#include "schematic/database/ascii/SchematicAsciiImport.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/netsymbols/NetSymbols.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/reports/ReportFormat.h"
#include "schematic/database/reports/ReportGenerator.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/WireConnect.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/clipboard/SheetClipboard.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/dialogs/PartDialogs.h"
#include "schematic/editor/editing/CurrentLibrarySymbol.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/menus/SchematicCommands.h"
#include "schematic/editor/outputs/SheetPrinting.h"
#include "schematic/editor/pintexts/PinTexts.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/tools/SheetPlaceTool.h"
#include "schematic/editor/tools/SheetSelectionTool.h"
#include "schematic/editor/tools/SheetStubDirection.h"
#include "schematic/editor/tools/SheetTextTool.h"
#include "schematic/editor/tools/SheetTools.h"
#include "schematic/editor/tools/SheetWindowHandler.h"
#include "schematic/editor/tools/SheetWireDrag.h"
#include "schematic/editor/undo/SheetUndo.h"
#include "schematic/editor/windows/SelectionHilite.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "schematic/editor/windows/WiringHookup.h"
#include "tests/schematic/editor/editing/NetInvariants.h"
#include "tests/schematic/editor/tools/ToolsTestSupport.h"
#include "tests/support/QtKeyboard.h"
#include "tests/support/WindowPictures.h"
#include "tests/support/XServer.h"

namespace {

class SheetWindowHandlerTest : public SheetWindowTest {
 protected:
  void SetUp() override {
    SheetWindowTest::SetUp();
    // Points land where they are clicked, unless a case locks the grid.
    sheet_->stored.gridLock = 0;
  }

  // Pins 1 and 2 at (100, 100) and (100, 300) wired straight, and pin 3 at
  // (200, 200) wired up to a junction at (100, 200) on that wire.
  SheetNetNode* WiredT() {
    PinComponent(1, Point{100, 100});
    FacingPin(2, Point{100, 300}, Point{100, 310});
    FacingPin(3, Point{200, 200}, Point{210, 200});
    SetSheetTool(sheet_, kWireTool);
    Click(Point{100, 100});
    Click(Point{100, 300});
    Click(Point{200, 200});
    Click(Point{100, 200});
    SetSheetTool(sheet_, kSelectTool);
    Point at{100, 200};
    return FindSheetNetAtPoint(sheet_, &at, true, 4);
  }
  // Two nets, each a wire drawn from a pin at h 100 to a facing pin at h 300:
  // the first along v 100, the second along v row.
  void TwoWiredPairs(int16_t row) {
    PinComponent(1, Point{100, 100});
    FacingPin(2, Point{100, 300}, Point{100, 310});
    PinComponent(3, Point{row, 100});
    FacingPin(4, Point{row, 300}, Point{row, 310});
    SetSheetTool(sheet_, kWireTool);
    Click(Point{100, 100});
    Click(Point{100, 300});
    Click(Point{row, 100});
    Click(Point{row, 300});
    SetSheetTool(sheet_, kSelectTool);
  }
  // The break-out wires take the names D0, D1, ...
  void BreakOutNamesD() {
    StringToPStr("D", sheet_->busMemberSequence.prefix);
    sheet_->busMemberSequence.first = 0;
    sheet_->busMemberSequence.last = 7;
    sheet_->busMemberSequence.step = 1;
    sheet_->busMemberSequence.next = 0;
  }
  // A vertical bus at h 200 (v 150 to 300) and the pin at (200, 300) of a
  // component to its right broken out onto it.
  void BrokenOutPin() {
    SheetComponent* ic = NewSheetComponent();
    ic->stored.componentId = 2;
    AddPin(ic, Point{200, 300}, -1);
    SetSheetComponentBounds(ic, Rect{190, 300, 260, 370});
    AppendSheetComponent(ic, &sheet_->firstComponent, &sheet_->lastComponent);
    SetSheetTool(sheet_, kBusTool);
    Click(Point{150, 200});
    Click(Point{300, 200});
    UserKeyDown(window_, kEscapeKey, 0);
    SetSheetTool(sheet_, kBusBreakOutTool);
    BreakOutNamesD();
    Click(Point{200, 300});
    Click(Point{220, 200});
    SetSheetTool(sheet_, kSelectTool);
  }
  // Nets, components and texts go, for the next case of a table.
  void EmptySheet() {
    while (sheet_->firstNet) RemoveSheetNet(sheet_->firstNet, false, false);
    while (sheet_->firstComponent) {
      SheetComponent* gone = sheet_->firstComponent;
      sheet_->firstComponent = gone->next;
      DisposeSheetComponent(gone);
    }
    sheet_->lastComponent = nullptr;
    while (sheet_->firstText) DeleteSheetText(sheet_->firstText, &sheet_->firstText, &sheet_->lastText);
  }
  // The wire whose one end rests at the point.
  SheetWire* WireEndingAt(Point p) {
    for (SheetNet* net = sheet_->firstNet; net; net = net->next)
      for (SheetNetNode* node = net->firstNode; node; node = node->next)
        for (SheetWire* w : node->wireSlots)
          if (w && (EqualPt(w->start, p) || EqualPt(w->end, p))) return w;
    return nullptr;
  }
  // The wire's points from the end at p to the other end.
  static std::vector<std::pair<int, int>> PointsFrom(SheetWire* w, Point p) {
    std::vector<std::pair<int, int>> points{{w->start.v, w->start.h}};
    for (int16_t i = 0; i < w->vertexCount; ++i) points.emplace_back(WireVertices(w)[i].v, WireVertices(w)[i].h);
    points.emplace_back(w->end.v, w->end.h);
    if (!EqualPt(w->start, p)) std::reverse(points.begin(), points.end());
    return points;
  }
  // A junction alone in a new net.
  SheetNetNode* Junction(Point at) {
    SheetNet* net = NewSheetNet();
    AppendSheetNet(net, &sheet_->firstNet, &sheet_->lastNet);
    SheetNetNode* node = NewSheetNetNode(&net->firstNode, &net->lastNode);
    node->net = net;
    node->stored.position = at;
    node->stored.slotCount = kJunctionSlots;
    return node;
  }
  int32_t ComponentCount() const {
    int32_t n = 0;
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next) ++n;
    return n;
  }
  // A component whose one pin, at pin, leaves to the right.
  SheetComponent* PinComponent(int16_t id, Point pin) {
    SheetComponent* c = NewSheetComponent();
    c->stored.componentId = id;
    c->stored.position = pin;
    AddPin(c, pin, 1);
    SetSheetComponentBounds(c, Rect{int16_t(pin.v - 5), int16_t(pin.h - 20), int16_t(pin.v + 5), pin.h});
    AppendSheetComponent(c, &sheet_->firstComponent, &sheet_->lastComponent);
    return c;
  }
  // A component whose one pin at pin reaches out from its body at body.
  SheetComponent* FacingPin(int16_t id, Point pin, Point body) {
    SheetComponent* c = NewSheetComponent();
    c->stored.componentId = id;
    c->stored.position = pin;
    AppendSheetElement(NewNodeElement(pin, body, 1, 1, 0, 1, 0, false), &c->firstElement, &c->lastElement);
    Rect bounds{std::min(pin.v, body.v), std::min(pin.h, body.h), std::max(pin.v, body.v), std::max(pin.h, body.h)};
    InsetRect(&bounds, body.v == pin.v ? 0 : -5, body.h == pin.h ? 0 : -5);
    SetSheetComponentBounds(c, bounds);
    AppendSheetComponent(c, &sheet_->firstComponent, &sheet_->lastComponent);
    return c;
  }
  // A pin whose 10-point line leaves the body to the right (away 1) or left (-1).
  static void AddPin(SheetComponent* c, Point pin, int16_t away) {
    const Point body{pin.v, int16_t(pin.h - away * 10)};
    AppendSheetElement(NewNodeElement(pin, body, 1, 1, 0, 1, 0, false), &c->firstElement, &c->lastElement);
  }
  // P2, whose pin at (100, 300) reaches right to (100, 310): drawn by its pin
  // alone (no graphic element, its stored bounds empty, as the ASCII import
  // leaves the parts of other writers' sheets), or with a body beyond the pin
  // from (90, 310) to (110, 330).
  SheetComponent* PartP2(bool pinAlone) {
    SheetComponent* p2 = NewSheetComponent();
    p2->stored.componentId = 2;
    p2->stored.position = Point{100, 300};
    if (!pinAlone)
      AppendSheetElement(NewRectElement(kElementRect, Point{90, 310}, Point{110, 330}, 1, 0, 0, false),
                         &p2->firstElement, &p2->lastElement);
    AddPin(p2, Point{100, 300}, -1);
    GetComponentBounds(p2);
    AppendSheetComponent(p2, &sheet_->firstComponent, &sheet_->lastComponent);
    return p2;
  }
  // The first net-symbol tool holds a GND symbol (one pin, at its origin,
  // reaching down) while the object lives.
  struct GroundSymbol {
    static constexpr int16_t kTool = kFirstNetSymbolTool;
    NetSymbolEntry& entry = gNetSymbolTable[NetSymbolIndex(kTool)];
    const NetSymbolEntry saved = entry;
    // Without its pin the case draws the symbol's elements itself.
    explicit GroundSymbol(bool withPin = true) {
      entry = NetSymbolEntry{};
      entry.number = kTool;
      std::strcpy(entry.name, "GND");
      entry.flags = kNetSymbolDefined;
      if (!withPin) return;
      SheetElement* pin = NewNodeElement(Point{0, 0}, Point{18, 0}, 1, 1, 8, 1, 0, false);
      AppendSheetElement(pin, &entry.firstElement, &entry.lastElement);
    }
    ~GroundSymbol() {
      ClearNetSymbolEntry(&entry);
      entry = saved;
    }
  };
  // The names of the sheet's nets, in order.
  std::vector<std::string> NetNames() const {
    std::vector<std::string> names;
    for (SheetNet* net = sheet_->firstNet; net; net = net->next) names.push_back(NetNameOf(net));
    std::sort(names.begin(), names.end());
    return names;
  }
  int32_t BusCount() const {
    int32_t n = 0;
    for (Handle b = sheet_->firstBus; b; b = BusOf(b)->next) ++n;
    return n;
  }
  std::string NetNameOf(const SheetNet* net) const {
    Str255 name;
    GetSheetNetName(net, sheet_->namePool, name);
    return PStrToString(name);
  }
  int32_t NetCount() const {
    int32_t n = 0;
    for (SheetNet* net = sheet_->firstNet; net; net = net->next) ++n;
    return n;
  }
  // Whether the main pane shows ink (a dark pixel) at the sheet point.
  bool InkAt(Point p) const {
    Rect main{};
    GetWindowPaneRect(window_, kMainPane, &main);
    const Point c = Content(p);
    return qGray(GetWindowPaneImage(window_, kMainPane)->pixel(c.h - main.left, c.v - main.top)) < 128;
  }
  // A library of the one symbol AMP opened, AMP current, the place tool chosen.
  void TakeUpAmplifierToPlace() {
    const std::string path = scratch_.Path() + "/AMP.SLB";
    ASSERT_TRUE(sheet_fixture::WriteTestLibrary(path, {"AMP"}));
    FSSpec spec{};
    FSMakeFSSpec(scratch_.Path(), "AMP.SLB", &spec);
    ASSERT_EQ(OpenSymbolLibrary(&spec), noErr);
    ASSERT_TRUE(SelectLibrarySymbol(1));
    ClickPalette(kPlaceSymbolTool);
  }
  // What each case of the wiring tables ends with: nothing drawn across what
  // it does not join, the nets whole, nothing left unanswered, nothing selected.
  void EndWiringCase() {
    EXPECT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    ClearSheetSelection(sheet_);
  }
  // Pin 1 of the amplifier taken up to place, where its symbol holds it.
  static Point AmplifierPin() {
    for (SheetElement* e = gPlacementSymbol.firstElement; e; e = e->next)
      if (e->head.kind == kElementNode) return e->head.points[0];
    return Point{};
  }
  // A part of one pin (FacingPin) with a hidden designator, its id taken as a
  // placed part's is (a replacement takes a free one).
  SheetComponent* DesignatedPart(int16_t id, const char* designator, Point pin, Point body) {
    SheetComponent* c = FacingPin(id, pin, body);
    ReserveNumber(sheet_->componentIdSet, id, kMaxSixteenBitNumber);
    SheetText* t = sheet_fixture::AddText(sheet_, kTextRefDes, designator, id);
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagHidden));
    return c;
  }
  // The net list the board imports, written as File > Export > Report writes
  // it with the shipped format, of this case's sheet or the one given.
  std::string WrittenNetList(SheetRecord* sheet = nullptr) {
    ReportFormat format{};
    FSSpec spec{};
    EXPECT_EQ(FSMakeFSSpecFromPath(std::string(QUORL_CIRCUITEDITOR_SOURCE) + "/Formats/Board.FRM", &spec), noErr);
    EXPECT_EQ(LoadReportFormat(&spec, &format), noErr);
    ReportRequest request;
    request.sheet = sheet ? sheet : sheet_;
    request.selection = kNetListReport;
    request.format = &format;
    request.toMemory = true;
    EXPECT_EQ(FSMakeFSSpecFromPath(scratch_.File("SHEET.NET"), &request.reportFile), noErr);
    ReportOutcome outcome;
    EXPECT_EQ(GenerateReportFiles(request, &outcome), noErr);
    DisposeReportFormat(&format);
    return outcome.texts.empty() ? std::string() : outcome.texts.front();
  }
  // The pins ("U1 1") of the net of the written net list that lists the pin,
  // sorted; none when no net lists it.
  static std::vector<std::string> ListedWith(const std::string& netList, const std::string& pin) {
    std::vector<std::vector<std::string>> nets;
    std::istringstream lines(netList);
    for (std::string line; std::getline(lines, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<std::string> fields{""};
      for (char c : line) {
        if (c == '\t')
          fields.emplace_back();
        else
          fields.back() += c;
      }
      // A net's first pin follows its name; its other pins a tab.
      if (fields.size() != 3) continue;
      if (!fields[0].empty() || nets.empty()) nets.emplace_back();
      nets.back().push_back(fields[1] + " " + fields[2]);
    }
    for (std::vector<std::string>& net : nets)
      if (std::find(net.begin(), net.end(), pin) != net.end()) {
        std::sort(net.begin(), net.end());
        return net;
      }
    return {};
  }
  // Whether the stretch from a to b, clipped to the square of the 2 points of
  // a pin's diamond and a junction's dot around p, keeps some of its length
  // (or its point): a wire drawn so, at any slope, touches what is drawn at p.
  static bool TouchesSquareAround(Point p, Point a, Point b) {
    double from = 0, to = 1;
    const double d[2] = {double(b.v - a.v), double(b.h - a.h)};
    const double low[2] = {p.v - 2.0 - a.v, p.h - 2.0 - a.h}, high[2] = {p.v + 2.0 - a.v, p.h + 2.0 - a.h};
    for (int k = 0; k < 2; ++k) {
      if (d[k] == 0) {
        if (low[k] > 0 || high[k] < 0) return false;
        continue;
      }
      from = std::max(from, std::min(low[k] / d[k], high[k] / d[k]));
      to = std::min(to, std::max(low[k] / d[k], high[k] / d[k]));
    }
    return from <= to;
  }
  // The pins' connection points, nodes and open wire ends of other nets (a
  // pin without a node belongs to none) that a wire of the sheet touches
  // (TouchesSquareAround), the wire's two ends left out, and the level or
  // upright stretches where wires of two nets lie on one another: each looks
  // joined to the wire without being so.
  std::vector<std::string> DrawnAcrossUnjoined() const {
    struct Spot {
      Point at;
      const SheetNet* net;
    };
    std::vector<Spot> spots;
    for (SheetNet* net = sheet_->firstNet; net; net = net->next)
      for (SheetNetNode* node = net->firstNode; node; node = node->next) {
        spots.push_back({node->stored.position, net});
        for (SheetWire* w : node->wireSlots) {
          if (!w || (w->flags[0] & (kWireBridge | kWireBusEnd))) continue;
          if (!w->startNode) spots.push_back({w->start, net});
          if (!w->endNode) spots.push_back({w->end, net});
        }
      }
    const size_t wired = spots.size();
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
      for (SheetElement* e = c->firstElement; e; e = e->next) {
        if (e->head.kind != kElementNode) continue;
        const Point at = e->head.points[0];
        if (std::none_of(spots.begin(), spots.begin() + std::ptrdiff_t(wired),
                         [&](const Spot& s) { return EqualPt(s.at, at); }))
          spots.push_back({at, nullptr});
      }
    std::vector<std::string> found;
    for (SheetNet* net = sheet_->firstNet; net; net = net->next)
      for (SheetWire* w : SheetNetWires(net)) {
        std::vector<Point> points{w->start};
        for (int16_t i = 0; i < w->vertexCount; ++i) points.push_back(WireVertices(w)[i]);
        points.push_back(w->end);
        for (size_t i = 1; i < points.size(); ++i) {
          const Point a = points[i - 1], b = points[i];
          for (const Spot& s : spots) {
            const Point p = s.at;
            if (s.net == net || EqualPt(p, w->start) || EqualPt(p, w->end) || !TouchesSquareAround(p, a, b)) continue;
            found.push_back(std::to_string(p.v) + "," + std::to_string(p.h));
          }
        }
      }
    // Level or upright stretches of two nets' wires lying on one another.
    struct Run {
      Point a, b;
      const SheetNet* net;
    };
    std::vector<Run> runs;
    for (SheetNet* net = sheet_->firstNet; net; net = net->next)
      for (SheetWire* w : SheetNetWires(net))
        for (int16_t i = 0; i <= w->vertexCount; ++i)
          runs.push_back(
              {i == 0 ? w->start : WireVertices(w)[i - 1], i == w->vertexCount ? w->end : WireVertices(w)[i], net});
    for (size_t i = 0; i < runs.size(); ++i)
      for (size_t j = i + 1; j < runs.size(); ++j) {
        const Run &x = runs[i], &y = runs[j];
        if (x.net == y.net) continue;
        const bool level = x.a.v == x.b.v && y.a.v == y.b.v && x.a.v == y.a.v;
        const bool upright = x.a.h == x.b.h && y.a.h == y.b.h && x.a.h == y.a.h;
        auto low = [&](const Run& r) { return level ? std::min(r.a.h, r.b.h) : std::min(r.a.v, r.b.v); };
        auto high = [&](const Run& r) { return level ? std::max(r.a.h, r.b.h) : std::max(r.a.v, r.b.v); };
        if ((level || upright) && std::max(low(x), low(y)) < std::min(high(x), high(y)))
          found.push_back("along " + std::to_string(x.a.v) + "," + std::to_string(x.a.h));
      }
    return found;
  }
  // The mouse moved to the sheet point, and the idle that follows it.
  void MoveMouseTo(Point p) {
    UserMouseMoved(Global(p));
    RunNullEvent();
  }
};

TEST_F(SheetWindowHandlerTest, TheBusToolDrawsSegmentsClickByClick) {
  SetSheetTool(sheet_, kBusTool);
  Click(Point{100, 100});
  EXPECT_TRUE(ToolStateOf(sheet_).editInProgress);
  EXPECT_EQ(BusCount(), 0);
  // Closer than 9 both ways: nothing.
  Click(Point{105, 108});
  EXPECT_EQ(BusCount(), 0);
  // Mostly flat: a horizontal bar from the anchor.
  Click(Point{110, 300});
  ASSERT_EQ(BusCount(), 1);
  Handle bus = sheet_->firstBus;
  ASSERT_EQ(BusOf(bus)->segmentCount, 1);
  const BusSegment first = SegmentsOf(bus)[0];
  EXPECT_EQ(first.rect.top, 100);
  EXPECT_EQ(first.rect.left, 100);
  EXPECT_EQ(first.rect.right - 1, 300);
  EXPECT_FALSE(first.flags[0] & kSegmentDiagonal);
  // Between steep and flat: a 45-degree segment from the new anchor.
  Click(Point{170, 350});
  ASSERT_EQ(BusOf(bus)->segmentCount, 2);
  const BusSegment second = SegmentsOf(bus)[1];
  EXPECT_TRUE(second.flags[0] & kSegmentDiagonal);
  EXPECT_EQ(std::abs(second.rect.bottom - second.rect.top), std::abs(second.rect.right - second.rect.left));
  EXPECT_TRUE(SheetIsModified(sheet_));
  EXPECT_EQ(PStrToString(BusOf(bus)->name), "BUS:1");
  // Escape ends the line and goes back to the selection tool.
  UserKeyDown(window_, kEscapeKey, 0);
  EXPECT_EQ(sheet_->currentTool, kSelectTool);
  EXPECT_FALSE(ToolStateOf(sheet_).editInProgress);
}

TEST_F(SheetWindowHandlerTest, AWireRunsFromPinToPinWithOneBend) {
  PinComponent(1, Point{100, 100});
  PinComponent(2, Point{200, 300});
  SetSheetTool(sheet_, kStraightWireTool);
  // A plain wire cannot start in empty space.
  Click(Point{400, 400});
  EXPECT_FALSE(ToolStateOf(sheet_).editInProgress);
  Click(Point{100, 100});
  ASSERT_TRUE(ToolStateOf(sheet_).editInProgress);
  Click(Point{200, 300});
  EXPECT_FALSE(ToolStateOf(sheet_).editInProgress);
  ASSERT_EQ(NetCount(), 1);
  SheetNet* net = sheet_->firstNet;
  int32_t pins = 0;
  SheetWire* wire = nullptr;
  for (SheetNetNode* node = net->firstNode; node; node = node->next) {
    if (IsPinNode(node)) ++pins;
    if (node->wireSlots[0]) wire = node->wireSlots[0];
  }
  EXPECT_EQ(pins, 2);
  ASSERT_NE(wire, nullptr);
  EXPECT_EQ(wire->vertexCount, 1);
  // Leaving a horizontal pin, the wire runs horizontally first.
  EXPECT_EQ(WireVertices(wire)[0].v, 100);
  EXPECT_EQ(WireVertices(wire)[0].h, 300);
  EXPECT_TRUE(SheetIsModified(sheet_));
}

// Tab tapped through the Qt view while a straight wire is drawn from a
// horizontal pin: the window's idle work reads it held and flips the side of
// the corner, once for the tap (the flip stays in view a moment), and the
// next click draws the stretch vertically first. On the former code the view
// never let Tab into the key state: the stretch ran horizontally first.
TEST_F(SheetWindowHandlerTest, TabThroughTheViewFlipsTheCornerOfTheNextStretch) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  PinComponent(1, Point{100, 100});
  FacingPin(2, Point{200, 300}, Point{200, 310});
  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{100, 100});
  ASSERT_TRUE(ToolStateOf(sheet_).editInProgress);
  const uint8_t leaving = gWireCornerChoice;
  // The corner side is the program's, kept from one wire to the next: the
  // cases after this one find it as they would have.
  struct PutBack {
    uint8_t side;
    ~PutBack() { gWireCornerChoice = side; }
  } putBack{leaving};
  qt_keyboard::WithTheKeyboardInTheView([&](QWindow* window) {
    UserMouseMoved(Global(Point{200, 300}));
    qt_keyboard::Key(window, true, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    RunNullEvent();
    qt_keyboard::Key(window, false, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    RunNullEvent();
  });
  EXPECT_NE(gWireCornerChoice, leaving) << "Tab did not flip the corner";
  EXPECT_FALSE(IsKeyDown(kVKTab));
  ASSERT_TRUE(ToolStateOf(sheet_).editInProgress);
  Click(Point{200, 300});
  EXPECT_FALSE(ToolStateOf(sheet_).editInProgress);
  ASSERT_EQ(NetCount(), 1);
  SheetWire* wire = nullptr;
  for (SheetNetNode* node = sheet_->firstNet->firstNode; node && !wire; node = node->next) wire = node->wireSlots[0];
  ASSERT_NE(wire, nullptr);
  ASSERT_EQ(wire->vertexCount, 1);
  EXPECT_EQ(WireVertices(wire)[0].v, 200) << "the stretch runs vertically first";
  EXPECT_EQ(WireVertices(wire)[0].h, 100);
}

// Tab through the Qt view while a straight wire is drawn flips the side of
// the corner once a tap, also for a tap whose press and release both arrive
// before the window's next idle pass (as an ordinary tap does through the
// window system: the idle work reads the key once a pass), and once a pass
// while held, each flip kept in view for the pause of 12 ticks. On the
// former code a tap before the pass flipped nothing.
TEST_F(SheetWindowHandlerTest, EachTapOfTabFlipsTheCornerOnceAndAHoldOnceAPause) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  PinComponent(1, Point{100, 100});
  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{100, 100});
  ASSERT_TRUE(ToolStateOf(sheet_).editInProgress);
  struct PutBack {
    uint8_t side;
    ~PutBack() { gWireCornerChoice = side; }
  } putBack{gWireCornerChoice};
  // p: Tab pressed, r: let go, '.': an idle pass.
  const struct {
    const char* what;
    const char* steps;
    int flips;
  } rows[] = {
      {"a tap before the pass", "pr..", 1},
      {"two taps, a pass after each", "pr.pr.", 2},
      {"held over a pass", "p.r.", 1},
      {"held over two passes", "p..r.", 2},
      {"no key", "..", 0},
  };
  qt_keyboard::WithTheKeyboardInTheView([&](QWindow* window) {
    UserMouseMoved(Global(Point{200, 300}));
    RunNullEvent();
    for (const auto& row : rows) {
      SCOPED_TRACE(row.what);
      int flips = 0;
      for (const char* step = row.steps; *step; ++step) {
        if (*step != '.') {
          qt_keyboard::Key(window, *step == 'p', Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
          continue;
        }
        const uint8_t before = gWireCornerChoice;
        const auto started = std::chrono::steady_clock::now();
        RunNullEvent();
        if (gWireCornerChoice == before) continue;
        ++flips;
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(200)) << "kept in view";
      }
      EXPECT_EQ(flips, row.flips);
      EXPECT_FALSE(IsKeyDown(kVKTab));
    }
  });
  EXPECT_TRUE(ToolStateOf(sheet_).editInProgress);
  UserKeyDown(window_, kEscapeKey, 0);
}

// The idle passes the X server case watches, through the program's message
// filter: each null event's start, and the passes that flipped the corner
// side. The keyboard's thread reads them while the program's loop runs.
struct CornerPasses {
  std::mutex lock;
  int64_t begun = 0;
  uint8_t side = 0;
  std::vector<int64_t> flips;
  MessageFilter chained = nullptr;
};
CornerPasses gCornerPasses;

bool RecordCornerPass(const EventRecord* event) {
  if (event->what == kNullEvent) {
    std::lock_guard<std::mutex> hold(gCornerPasses.lock);
    ++gCornerPasses.begun;
    if (gWireCornerChoice != gCornerPasses.side) {
      gCornerPasses.flips.push_back(gCornerPasses.begun - 1);
      gCornerPasses.side = gWireCornerChoice;
    }
  }
  return gCornerPasses.chained ? gCornerPasses.chained(event) : true;
}

// Tab through a real X server while a straight wire is drawn: the key's
// press and its release reach the program as two events of the window
// system, 0 to 300 ms apart, while the program's own event loop runs its
// idle passes (every 20 ms; a flip keeps its pass 200 ms). Each tap is read,
// and no pass that begins after the release flips the corner again: a tap
// flips it once, a key held longer than the pause flips it again only in
// passes begun while it is still held. The keyboard waits for the
// program's passes, never for the clock, so a slow host passes as well. On
// the former code the release that came during a flip's pause stayed where
// Qt keeps held-back input, and the passes after it read the key as held: 12
// of the 16 taps flipped the corner twice or three times.
TEST_F(SheetWindowHandlerTest, EachTapOfTabThroughAnXServerFlipsTheCornerOnce) {
  if (!x_server::CaseDisplay()) {
    x_server::PrivateXServer server;
    ASSERT_TRUE(server.Started()) << server.Error();
    std::string error;
    EXPECT_EQ(x_server::RunCaseOnDisplay(server.Display(), &error), 0) << error;
    return;
  }
  // A child of the test program, its Qt on the X server.
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  PinComponent(1, Point{100, 100});
  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{100, 100});
  ASSERT_TRUE(ToolStateOf(sheet_).editInProgress);
  struct PutBack {
    uint8_t side;
    ~PutBack() { gWireCornerChoice = side; }
  } putBack{gWireCornerChoice};
  gCornerPasses.side = gWireCornerChoice;
  gCornerPasses.chained = GetApplicationBlock()->messageFilter;
  GetApplicationBlock()->messageFilter = RecordCornerPass;
  struct Tap {
    int holdMs;
    // The passes begun when the press was sent, and once the X server had the release.
    int64_t pressed = 0, released = 0;
  };
  std::vector<Tap> taps;
  // Held 0 (an instant tap) to 300 ms. A release sent as a pass begins may
  // reach the program just after the pass read the key (let go as it is
  // read): the holds keep clear of the moment the next pass of a held key
  // begins, when a flip's pause ends (200 to 240 ms after the press).
  for (int round = 0; round < 2; ++round)
    for (int hold : {0, 12, 25, 50, 80, 120, 150, 300}) taps.push_back(Tap{hold});
  bool waited = true;
  int64_t end = 0;
  qt_keyboard::WithTheQtViewInPlace([&](QtPresenter& view) {
    MainWindowView* main = qt_keyboard::ShowMainWindow(view);
    QCursor::setPos(main->ToScreen(Global(Point{200, 300})));
    std::thread keyboard([&] {
      x_server::XTestKeyboard keys(x_server::CaseDisplay());
      auto passes = [] {
        std::lock_guard<std::mutex> hold(gCornerPasses.lock);
        return gCornerPasses.begun;
      };
      // Until the program has begun n passes; a minute without one is a
      // program that hangs (a safety net, not a pace).
      auto waitForPasses = [&](int64_t n) {
        for (int64_t seen = passes(), still = 0; seen < n; ++still) {
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
          const int64_t now = passes();
          if (now != seen) still = 0;
          seen = now;
          if (still > 60000) return false;
        }
        return true;
      };
      waited = keys.Ready() && waitForPasses(5);
      for (Tap& tap : taps) {
        if (!waited) break;
        tap.pressed = passes();
        keys.Key("Tab", true);
        std::this_thread::sleep_for(std::chrono::milliseconds(tap.holdMs));
        keys.Key("Tab", false);
        tap.released = passes();
        // Passes enough for the release to be read and a flip's pause to end.
        waited = waitForPasses(tap.released + 3);
      }
      end = passes();
      QMetaObject::invokeMethod(
          main, [&view] { view.QuitEventLoop(); }, Qt::QueuedConnection);
    });
    view.RunEventLoop();
    keyboard.join();
  });
  GetApplicationBlock()->messageFilter = gCornerPasses.chained;
  ASSERT_TRUE(waited) << "the program stopped running its idle passes, or XTest is missing";
  for (size_t i = 0; i < taps.size(); ++i) {
    const Tap& tap = taps[i];
    const int64_t next = i + 1 < taps.size() ? taps[i + 1].pressed : end;
    auto flipsIn = [&](int64_t from, int64_t to) {
      return std::count_if(gCornerPasses.flips.begin(), gCornerPasses.flips.end(),
                           [&](int64_t pass) { return pass >= from && pass <= to; });
    };
    const auto held = flipsIn(tap.pressed, tap.released), late = flipsIn(tap.released + 1, next - 1);
    SCOPED_TRACE("tap " + std::to_string(i) + ", held " + std::to_string(tap.holdMs) + " ms");
    EXPECT_GE(held + late, 1) << "the tap was read";
    EXPECT_LE(late, held == 0 ? 1 : 0) << "flips in passes begun after the release";
  }
  EXPECT_TRUE(ToolStateOf(sheet_).editInProgress);
  UserKeyDown(window_, kEscapeKey, 0);
}

TEST_F(SheetWindowHandlerTest, AWireGoesOnThroughFreeSpaceUntilItLands) {
  PinComponent(1, Point{100, 100});
  PinComponent(2, Point{300, 100});
  SetSheetTool(sheet_, kWireTool);
  Click(Point{100, 100});
  Click(Point{100, 200});
  EXPECT_TRUE(ToolStateOf(sheet_).editInProgress);
  EXPECT_EQ(ToolStateOf(sheet_).anchor.h, 200);
  Click(Point{300, 100});
  EXPECT_FALSE(ToolStateOf(sheet_).editInProgress);
  ASSERT_EQ(NetCount(), 1);
}

TEST_F(SheetWindowHandlerTest, ShapesAreDraggedOnTheGridAndNotMadeWhenDraggedBack) {
  SetSheetTool(sheet_, kRectangleTool);
  sheet_->stored.gridLock = 1;
  sheet_->stored.gridStep = 9;
  sheet_->stored.lineWidth = 2;
  Drag({Point{100, 100}, Point{150, 140}, Point{190, 240}, Point{200, 250}});
  ASSERT_EQ(ComponentCount(), 1);
  SheetComponent* shape = sheet_->firstComponent;
  EXPECT_EQ(shape->stored.componentFlags[0], 0x22);
  EXPECT_EQ(shape->stored.position.v, 99);
  EXPECT_EQ(shape->stored.position.h, 99);
  ASSERT_NE(shape->firstElement, nullptr);
  EXPECT_EQ(shape->firstElement->head.kind, kElementRect);
  EXPECT_EQ(shape->firstElement->head.pen, 2);
  EXPECT_EQ(shape->firstElement->head.points[1].v, 198);
  EXPECT_EQ(shape->firstElement->head.points[1].h, 252);
  EXPECT_TRUE(SheetIsModified(sheet_));
  // An oval dragged away and back to where it began.
  SetSheetTool(sheet_, kOvalTool);
  Drag({Point{300, 300}, Point{350, 400}, Point{300, 300}});
  EXPECT_EQ(ComponentCount(), 1);
}

// A bus line drawn from one bus onto another joins them under the name the
// person keeps; refused, nothing is added and the sheet stays unmodified.
TEST_F(SheetWindowHandlerTest, ABusLineJoinsTheBusItEndsOn) {
  struct JoinCase {
    int16_t choice;        // the surviving-name answer: 1 the first, 2 the second, 0 refuse
    int32_t buses;         // after the line
    const char* name;      // of the bus drawn from
    const char* nextFree;  // the name a new bus takes afterwards
  };
  const JoinCase cases[] = {{1, 1, "BUS:1", "BUS:2"}, {2, 1, "BUS:2", "BUS:1"}, {0, 2, "BUS:1", "BUS:3"}};
  for (const JoinCase& c : cases) {
    SCOPED_TRACE(c.choice);
    static int16_t choice;
    choice = c.choice;
    gSchematicDatabaseHooks.chooseSurvivingName = [](bool buses, const unsigned char*, const unsigned char*) {
      return buses ? choice : int16_t(0);
    };
    SetSheetTool(sheet_, kBusTool);
    Click(Point{100, 100});
    Click(Point{100, 300});
    UserKeyDown(window_, kEscapeKey, 0);
    SetSheetTool(sheet_, kBusTool);
    Click(Point{200, 100});
    Click(Point{200, 300});
    UserKeyDown(window_, kEscapeKey, 0);
    ASSERT_EQ(BusCount(), 2);
    Handle first = sheet_->firstBus;
    ClearSheetModified(sheet_);
    // From the first bus down onto the second.
    SetSheetTool(sheet_, kBusTool);
    Click(Point{100, 200});
    Click(Point{200, 200});
    EXPECT_FALSE(ToolStateOf(sheet_).editInProgress);
    ASSERT_EQ(BusCount(), c.buses);
    EXPECT_EQ(PStrToString(BusOf(first)->name), c.name);
    EXPECT_EQ(SheetIsModified(sheet_), c.choice != 0);
    int32_t segments = 0;
    for (Handle b = sheet_->firstBus; b; b = BusOf(b)->next) segments += BusOf(b)->segmentCount;
    EXPECT_EQ(segments, c.choice ? 3 : 2);
    // The name given up is free again; a refused join keeps both.
    SetSheetTool(sheet_, kBusTool);
    Click(Point{400, 100});
    Click(Point{400, 300});
    UserKeyDown(window_, kEscapeKey, 0);
    EXPECT_EQ(PStrToString(BusOf(sheet_->lastBus)->name), c.nextFree);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    while (sheet_->firstBus) RemoveSheetBus(sheet_->firstBus, false, false);
  }
  gSchematicDatabaseHooks.chooseSurvivingName = nullptr;
}

// A junction dragged takes every wire along, each bending at one new corner;
// a click that does not move changes nothing, a drag back to the start counts.
TEST_F(SheetWindowHandlerTest, AJunctionDragsItsWiresAlong) {
  struct JunctionCase {
    std::vector<Point> path;
    bool modified;
    Point at;  // the junction afterwards
  };
  const JunctionCase cases[] = {
      {{{100, 200}}, false, {100, 200}},
      {{{100, 200}, {130, 230}, {100, 200}}, true, {100, 200}},
      {{{100, 200}, {130, 230}, {150, 220}}, true, {150, 220}},
  };
  for (const JunctionCase& c : cases) {
    SCOPED_TRACE(c.path.size());
    SheetNetNode* node = WiredT();
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->stored.wireCount, 3);
    ClearSheetModified(sheet_);
    Drag(c.path);
    EXPECT_EQ(SheetIsModified(sheet_), c.modified);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    Point at = c.at;
    SheetNetNode* moved = FindSheetNetAtPoint(sheet_, &at, true, 4);
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->stored.wireCount, 3);
    if (EqualPt(c.at, Point{150, 220})) {
      // Each wire leaves along its old direction to the far end's line, then turns to it.
      using Points = std::vector<std::pair<int, int>>;
      EXPECT_EQ(PointsFrom(WireEndingAt(Point{100, 100}), c.at), (Points{{150, 220}, {150, 100}, {100, 100}}));
      EXPECT_EQ(PointsFrom(WireEndingAt(Point{100, 300}), c.at), (Points{{150, 220}, {150, 300}, {100, 300}}));
      EXPECT_EQ(PointsFrom(WireEndingAt(Point{200, 200}), c.at), (Points{{150, 220}, {200, 220}, {200, 200}}));
    } else {
      for (Point far : {Point{100, 100}, Point{100, 300}, Point{200, 200}})
        EXPECT_EQ(WireEndingAt(far)->vertexCount, 0) << far.v << "," << far.h;
    }
    ASSERT_EQ(NetCount(), 1);
    EmptySheet();
  }
}

// A junction or wire-segment drag is undone to the sheet as it was and redone
// to the dragged one, byte for byte.
TEST_F(SheetWindowHandlerTest, AWireOrJunctionDragIsUndoneAndRedoneByteForByte) {
  struct DragCase {
    const char* what;
    std::vector<Point> path;
  };
  const DragCase cases[] = {
      {"junction", {{100, 200}, {130, 230}, {150, 220}}},
      {"segment", {{100, 150}, {120, 150}, {140, 150}}},
  };
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(WiredT(), nullptr);
    const std::string before = sheet_fixture::WriteSheetBytes(sheet_);
    Drag(c.path);
    const std::string after = sheet_fixture::WriteSheetBytes(sheet_);
    ASSERT_NE(before, after);
    ASSERT_EQ(GetSheetUndo(sheet_)->kind, kUndoWireChange);
    for (int round = 0; round < 2; ++round) {
      UndoSheetChange(sheet_);
      EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet_), before), "same");
      EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
      UndoSheetChange(sheet_);
      EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet_), after), "same");
      EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    }
    DisposeSheetUndo(sheet_);
    EmptySheet();
  }
}

TEST_F(SheetWindowHandlerTest, AWireSegmentMovesAcrossItsLengthAndAltAddsCorners) {
  PinComponent(1, Point{100, 100});
  FacingPin(2, Point{100, 300}, Point{100, 310});
  SetSheetTool(sheet_, kWireTool);
  Click(Point{100, 100});
  Click(Point{100, 300});
  SetSheetTool(sheet_, kSelectTool);
  SheetWire* wire = WireEndingAt(Point{100, 100});
  ASSERT_NE(wire, nullptr);
  ClearSheetModified(sheet_);
  // Dragged down and sideways: only the move across counts; the pins stay.
  Drag({Point{100, 200}, Point{120, 230}, Point{140, 250}});
  using Points = std::vector<std::pair<int, int>>;
  wire = WireEndingAt(Point{100, 100});
  ASSERT_NE(wire, nullptr);
  EXPECT_EQ(PointsFrom(wire, Point{100, 100}), (Points{{100, 100}, {140, 100}, {140, 300}, {100, 300}}));
  EXPECT_TRUE(SheetIsModified(sheet_));
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  // Alt on the middle stretch: two corners at the point, nothing moves.
  ClearSheetModified(sheet_);
  Drag({Point{141, 200}}, kEventAlt);
  wire = WireEndingAt(Point{100, 100});
  EXPECT_EQ(PointsFrom(wire, Point{100, 100}),
            (Points{{100, 100}, {140, 100}, {140, 200}, {140, 200}, {140, 300}, {100, 300}}));
  EXPECT_TRUE(SheetIsModified(sheet_));
  EXPECT_EQ(sheet_->currentWire, wire);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
}

// Shift on a segment drag takes along the stretches of other wires lying on
// the grabbed one; the nets' undo cannot give those back, so there is none.
TEST_F(SheetWindowHandlerTest, ShiftDragsTheStretchesOfOtherWiresLyingOnTheSegment) {
  // Two nets, each a wire between facing pins whose middle is dragged onto v 140.
  TwoWiredPairs(180);
  Drag({Point{100, 200}, Point{120, 200}, Point{140, 200}});
  // A drag would not lay the second net's stretch on the first (a wire
  // along another net's is refused): a sheet drawn before has it there.
  SheetWire* second = WireEndingAt(Point{180, 100});
  ASSERT_NE(second, nullptr);
  const bool fromLeft = EqualPt(second->start, Point{180, 100});
  ASSERT_TRUE(InsertSheetWireVertex(second, 1, Point{140, int16_t(fromLeft ? 100 : 300)}));
  ASSERT_TRUE(InsertSheetWireVertex(second, 2, Point{140, int16_t(fromLeft ? 300 : 100)}));
  GetSheetWireBounds(second);
  GetSheetNetBounds(second->startNode->net);
  using Points = std::vector<std::pair<int, int>>;
  ASSERT_EQ(PointsFrom(WireEndingAt(Point{100, 100}), Point{100, 100}),
            (Points{{100, 100}, {140, 100}, {140, 300}, {100, 300}}));
  ASSERT_EQ(PointsFrom(WireEndingAt(Point{180, 100}), Point{180, 100}),
            (Points{{180, 100}, {140, 100}, {140, 300}, {180, 300}}));
  ASSERT_EQ(NetCount(), 2);
  // With Shift the stretch of the other net moves along.
  Drag({Point{140, 200}, Point{150, 200}, Point{160, 200}}, kEventShift);
  EXPECT_EQ(PointsFrom(WireEndingAt(Point{100, 100}), Point{100, 100}),
            (Points{{100, 100}, {160, 100}, {160, 300}, {100, 300}}));
  EXPECT_EQ(PointsFrom(WireEndingAt(Point{180, 100}), Point{180, 100}),
            (Points{{180, 100}, {160, 100}, {160, 300}, {180, 300}}));
  EXPECT_EQ(GetSheetUndo(sheet_)->kind, kUndoNothing);
  EXPECT_EQ(NetCount(), 2);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
}

// A break-out wire's end on the bus: Alt slides it to 9 points before or
// beyond its last corner, and the bar grows to reach it.
TEST_F(SheetWindowHandlerTest, ABusEntrySlidesToTheOtherSideOfItsCorner) {
  BrokenOutPin();
  SheetWire* wire = WireEndingAt(Point{200, 300});
  ASSERT_NE(wire, nullptr);
  ASSERT_TRUE(wire->flags[0] & kWireBusEnd);
  ASSERT_GE(wire->vertexCount, 1);
  const Point corner = WireVertices(wire)[wire->vertexCount - 1];
  const Point end = wire->end;
  const int16_t before = int16_t(corner.v - 9), beyond = int16_t(corner.v + 9);
  ASSERT_TRUE(end.v == before || end.v == beyond);
  const int16_t other = end.v == before ? beyond : before;
  struct SlideCase {
    int16_t mouseV;  // where the mouse is let go along the bus
    int16_t expected;
  };
  // Anywhere on the other side gives the one point 9 beyond; a step back on
  // the same side brings it back.
  const SlideCase cases[] = {
      {int16_t(other + (other - corner.v) * 5), other},
      {int16_t(end.v + (end.v - corner.v) / 9), end.v},
      {int16_t(corner.v + (other - corner.v) / 9), other},
  };
  for (const SlideCase& c : cases) {
    const Point press = wire->end;
    Drag({press, Point{int16_t((press.v + c.mouseV) / 2), 200}, Point{c.mouseV, 200}}, kEventAlt);
    EXPECT_EQ(wire->end.v, c.expected) << c.mouseV;
    EXPECT_EQ(wire->end.h, 200);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  }
}

// With wires resting on it a bus bar moves only across its length, taking
// the wires' entries with it; the secondary button moves it freely.
TEST_F(SheetWindowHandlerTest, ABusSegmentMovesWithItsEntries) {
  BrokenOutPin();
  Handle bus = sheet_->firstBus;
  ASSERT_NE(bus, 0);
  const Rect bar = SegmentsOf(bus)[0].rect;
  SheetWire* wire = WireEndingAt(Point{200, 300});
  const Point end = wire->end;
  ClearSheetModified(sheet_);
  // Across (left) and along (down): only the move across is taken.
  Drag({Point{170, 200}, Point{190, 180}, Point{210, 160}});
  EXPECT_EQ(SegmentsOf(bus)[0].flags[0] & kSegmentSelected, kSegmentSelected);
  EXPECT_EQ(sheet_->selectedSegmentCount, 1);
  EXPECT_EQ(SegmentsOf(bus)[0].rect.left, bar.left - 40);
  EXPECT_EQ(SegmentsOf(bus)[0].rect.top, bar.top);
  EXPECT_EQ(wire->end.h, end.h - 40);
  EXPECT_EQ(wire->end.v, end.v);
  EXPECT_TRUE(SheetIsModified(sheet_));
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  // Shift on the selected bar deselects it.
  Drag({Point{170, 160}}, kEventShift);
  EXPECT_EQ(sheet_->selectedSegmentCount, 0);
  EXPECT_FALSE(SegmentsOf(bus)[0].flags[0] & kSegmentSelected);
  // The secondary button moves it both ways (and the selection tool stays).
  Drag({Point{170, 160}, Point{180, 170}}, 0, kSecondaryButton);
  EXPECT_EQ(SegmentsOf(bus)[0].rect.left, bar.left - 30);
  EXPECT_EQ(SegmentsOf(bus)[0].rect.top, bar.top + 10);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
}

// A bus bar's drag is undone with its entries and its label, and redone,
// byte for byte.
TEST_F(SheetWindowHandlerTest, ABusSegmentDragIsUndoneAndRedoneByteForByte) {
  BrokenOutPin();
  Handle bus = sheet_->firstBus;
  ASSERT_NE(bus, 0);
  SheetText* label = sheet_fixture::AddText(sheet_, kTextBusLabel, "D", 0);
  SetSheetTextOwnerNumber(label, SegmentsOf(bus)[0].number);
  label->stored.bounds = Rect{160, 180, 172, 196};
  const std::string before = sheet_fixture::WriteSheetBytes(sheet_);
  Drag({Point{170, 200}, Point{190, 180}, Point{210, 160}});
  ASSERT_EQ(GetSheetUndo(sheet_)->kind, kUndoBusChange);
  EXPECT_EQ(label->stored.bounds.left, 140);
  // The redo comes back unselected.
  ClearSheetSelection(sheet_);
  const std::string after = sheet_fixture::WriteSheetBytes(sheet_);
  ASSERT_NE(before, after);
  for (int round = 0; round < 2; ++round) {
    UndoSheetChange(sheet_);
    EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet_), before), "same");
    EXPECT_EQ(label->stored.bounds.left, 180);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    UndoSheetChange(sheet_);
    EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet_), after), "same");
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  }
  EXPECT_EQ(GetUndoMenuText(kSheetWindowKind, window_), "Undo Bus Change");
}

// A selected bar's end handle drags that end at 0, 45 or 90 degrees from
// the other; an end too near the other is refused.
TEST_F(SheetWindowHandlerTest, ABusBarsEndDragsAtRightAnglesOrFortyFive) {
  struct EndCase {
    Point to;  // where the second handle is let go
    bool accepted;
    Point end;  // the bar's far end afterwards
    bool diagonal;
  };
  const EndCase cases[] = {
      {{104, 400}, true, {100, 400}, false},   // flat enough: horizontal
      {{100, 105}, false, {100, 300}, false},  // too near the other end
      {{300, 310}, true, {310, 310}, true},    // between: 45 degrees, as long as the move across
      {{300, 120}, true, {300, 100}, false},   // steep: vertical
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.to.h);
    SetSheetTool(sheet_, kBusTool);
    Click(Point{100, 100});
    Click(Point{100, 300});
    UserKeyDown(window_, kEscapeKey, 0);
    Handle bus = sheet_->firstBus;
    ASSERT_NE(bus, Handle{0});
    Click(Point{100, 200});  // selects the bar: its handles show
    ASSERT_EQ(sheet_->currentBus, bus);
    ASSERT_NE(sheet_->anchorEnd.h, kNoSheetPoint.h);
    ClearSheetModified(sheet_);
    Drag({sheet_->anchorEnd, Point{int16_t((sheet_->anchorEnd.v + c.to.v) / 2), c.to.h}, c.to});
    const BusSegment s = SegmentsOf(bus)[0];
    EXPECT_EQ(SheetIsModified(sheet_), c.accepted);
    EXPECT_EQ((s.flags[0] & kSegmentDiagonal) != 0, c.diagonal);
    const Point far = c.diagonal                       ? Point{s.rect.bottom, s.rect.right}
                      : s.rect.right - s.rect.left < 5 ? Point{int16_t(s.rect.bottom - 1), s.rect.left}
                                                       : Point{s.rect.top, int16_t(s.rect.right - 1)};
    EXPECT_EQ(far.v, c.end.v);
    EXPECT_EQ(far.h, c.end.h);
    while (sheet_->firstBus) RemoveSheetBus(sheet_->firstBus, false, false);
  }
}

// Delete takes the bar clicked, also when its number differs from its place
// in its bus (the second bus drawn holds segment number 2 at place 1).
TEST_F(SheetWindowHandlerTest, DeleteTakesTheClickedBusBar) {
  for (int16_t v : {100, 200}) {
    SetSheetTool(sheet_, kBusTool);
    Click(Point{v, 100});
    Click(Point{v, 300});
    UserKeyDown(window_, kEscapeKey, 0);
  }
  ASSERT_EQ(BusCount(), 2);
  Handle first = sheet_->firstBus;
  Click(Point{200, 200});
  ASSERT_EQ(sheet_->currentBus, sheet_->lastBus);
  presenter_.ExpectDialog(kConfirmationDialogId).Hit(1);
  UserKeyDown(window_, kDeleteKey, 0);
  ASSERT_EQ(BusCount(), 1);
  EXPECT_EQ(sheet_->firstBus, first);
  EXPECT_EQ(SegmentsOf(first)[0].rect.top, 100);
}

// The marquee takes components meeting it (a drawn shape only when wholly
// inside), free texts meeting it, bus bars wholly inside; with Alt only texts,
// of every kind.
TEST_F(SheetWindowHandlerTest, AMarqueeSelectsWhatItCovers) {
  // Escape, pressed by earlier cases, is up: it would cancel the marquee.
  UserKeyState(kVKEscape, false);
  SheetComponent* part = PinComponent(1, Point{100, 100});  // bounds 95..105, 80..100
  SetSheetTool(sheet_, kRectangleTool);
  Drag({Point{90, 150}, Point{130, 200}});
  SetSheetTool(sheet_, kSelectTool);
  SheetComponent* shape = sheet_->lastComponent;
  ASSERT_NE(shape, part);
  SheetText* freeText = AddSheetTextOfKind(sheet_, kTextLoose, "NOTE");
  OffsetRect(&freeText->stored.bounds, 85, 110);
  SheetText* refDes = AddSheetTextOfKind(sheet_, kTextRefDes, "R1");
  SetSheetTextOwnerId(refDes, 1);
  OffsetRect(&refDes->stored.bounds, 85, 80);
  struct MarqueeCase {
    std::vector<Point> path;
    uint8_t modifiers;
    bool part, shape, freeText, refDes;
  };
  const MarqueeCase cases[] = {
      // Over the part, half over the shape, over both texts.
      {{{60, 60}, {120, 170}}, 0, true, false, true, false},
      {{{60, 60}, {140, 210}}, 0, true, true, true, false},
      {{{60, 60}, {140, 210}}, kEventAlt, false, false, true, true},
  };
  for (const MarqueeCase& c : cases) {
    SCOPED_TRACE(int(&c - cases));
    Click(Point{250, 250});
    Drag(c.path, c.modifiers);
    EXPECT_EQ((part->stored.componentFlags[0] & kComponentSelected) != 0, c.part);
    EXPECT_EQ((shape->stored.componentFlags[0] & kComponentSelected) != 0, c.shape);
    EXPECT_EQ((TextFlagsWord(freeText) & kTextFlagSelected) != 0, c.freeText);
    EXPECT_EQ((TextFlagsWord(refDes) & kTextFlagSelected) != 0, c.refDes);
    EXPECT_EQ(sheet_->selectedComponentCount, int(c.part) + int(c.shape));
    EXPECT_EQ(sheet_->selectedTextCount, int(c.freeText) + int(c.refDes));
    EXPECT_EQ(sheet_->singleSelectedComponent, c.part && !c.shape ? part : nullptr);
  }
  // A click on a free text selects it alone and drags it.
  Click(Point{250, 250});
  EXPECT_EQ(sheet_->selectedTextCount, 0);
  const Rect was = freeText->stored.bounds;
  const Point grip{int16_t(was.bottom - 1), int16_t((was.left + was.right) / 2)};
  ASSERT_EQ(FindComponentAtPoint(sheet_->firstComponent, grip, 2), nullptr);
  Drag({grip, Point{int16_t(grip.v + 20), int16_t(grip.h + 30)}});
  EXPECT_EQ(sheet_->singleSelectedText, freeText);
  EXPECT_EQ(freeText->stored.bounds.top, was.top + 20);
  EXPECT_EQ(freeText->stored.bounds.left, was.left + 30);
}

// A double click on a wire opens its net's dialog, on a bus bar the bus's;
// cancelled, nothing changes. On nothing it is a plain click.
TEST_F(SheetWindowHandlerTest, DoubleClicksOpenTheNetAndBusDialogs) {
  BrokenOutPin();
  SheetWire* wire = WireEndingAt(Point{200, 300});
  ASSERT_NE(wire, nullptr);
  auto doubleClick = [&](Point at) {
    presenter_.QueueMousePath({Global(at)});
    UserMouseDown(window_, Content(at), kPrimaryButton, 0, 2);
    UpdateWindows();
  };
  ClearSheetModified(sheet_);
  presenter_.ExpectDialog(kItemNameAttributesDialogId).Hit(2);
  doubleClick(Point{200, 260});
  EXPECT_EQ(sheet_->currentWire, wire);
  presenter_.ExpectDialog(kItemNameDialogId).ExpectText(3, "BUS:1").Hit(2);
  doubleClick(Point{170, 200});
  EXPECT_EQ(sheet_->currentBus, sheet_->firstBus);
  EXPECT_FALSE(SheetIsModified(sheet_));
  doubleClick(Point{400, 400});
  EXPECT_EQ(sheet_->currentBus, Handle{0});
  EXPECT_EQ(sheet_->selectedSegmentCount, 0);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
}

// A net-symbol tool draws a wire that ends in its symbol: from a pin to a
// click in free space (the symbol placed there), or from the symbol placed
// at the first click to a pin; either way the net takes the symbol's name.
TEST_F(SheetWindowHandlerTest, ANetSymbolToolWiresAPinToItsSymbol) {
  GroundSymbol ground;
  constexpr int16_t kGroundTool = GroundSymbol::kTool;
  struct SymbolCase {
    bool fromPin;  // else from free space to the pin
  };
  for (const SymbolCase c : {SymbolCase{true}, SymbolCase{false}}) {
    SCOPED_TRACE(c.fromPin);
    SheetComponent* part = PinComponent(1, Point{100, 100});
    SetSheetTool(sheet_, kGroundTool);
    const int32_t before = ComponentCount();
    Click(c.fromPin ? Point{100, 100} : Point{100, 300});
    EXPECT_TRUE(ToolStateOf(sheet_).editInProgress);
    Click(c.fromPin ? Point{100, 300} : Point{100, 100});
    EXPECT_FALSE(ToolStateOf(sheet_).editInProgress);
    ASSERT_EQ(ComponentCount(), before + 1);
    SheetComponent* symbol = sheet_->lastComponent;
    EXPECT_TRUE(symbol->stored.componentFlags[0] & kComponentNetSymbol);
    ASSERT_EQ(NetCount(), 1);
    SheetNet* net = sheet_->firstNet;
    Str255 name;
    GetSheetNetName(net, sheet_->namePool, name);
    EXPECT_EQ(PStrToString(name), "GND");
    int32_t pins = 0;
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      pins += IsPinNode(node) && (node->component == part || node->component == symbol);
    EXPECT_EQ(pins, 2);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    SetSheetTool(sheet_, kSelectTool);
    EmptySheet();
  }
}

// Every net a person draws has a name. A wire from pin to pin joins no named
// net, so its net takes the next automatic name (N:1, then N:2); so does a
// wire that goes on through free space before it lands on a pin. A wire that
// lands on a drawn wire joins that net and its name; the ground symbol, a bus
// break-out and the net-name tool give their own names; with automatic names
// off the person is asked for the name as the wire lands.
TEST_F(SheetWindowHandlerTest, EveryNetDrawnHasAName) {
  GroundSymbol ground;
  auto wire = [this](std::initializer_list<Point> clicks) {
    SetSheetTool(sheet_, kWireTool);
    for (Point p : clicks) Click(p);
    SetSheetTool(sheet_, kSelectTool);
  };
  const struct {
    const char* what;
    std::function<void()> draw;
    std::vector<std::string> names;
  } cases[] = {
      {"pin to pin",
       [&] {
         PinComponent(1, Point{100, 100});
         FacingPin(2, Point{100, 300}, Point{100, 310});
         wire({Point{100, 100}, Point{100, 300}});
       },
       {"N:1"}},
      {"pin through free space to pin",
       [&] {
         PinComponent(1, Point{100, 100});
         PinComponent(2, Point{300, 100});
         wire({Point{100, 100}, Point{100, 200}, Point{300, 100}});
       },
       {"N:1"}},
      {"two pairs of pins", [&] { TwoWiredPairs(200); }, {"N:1", "N:2"}},
      {"pin to a drawn wire", [&] { ASSERT_NE(WiredT(), nullptr); }, {"N:1"}},
      {"pin to the ground symbol",
       [&] {
         PinComponent(1, Point{100, 100});
         SetSheetTool(sheet_, GroundSymbol::kTool);
         Click(Point{100, 100});
         Click(Point{100, 300});
         SetSheetTool(sheet_, kSelectTool);
       },
       {"GND"}},
      {"pin broken out onto a bus", [&] { BrokenOutPin(); }, {"D0"}},
      {"pin to pin, automatic names off",
       [&] {
         gSchematicPrefs->namingOptions &= uint16_t(~kAutoNetNames);
         PinComponent(1, Point{100, 100});
         FacingPin(2, Point{100, 300}, Point{100, 310});
         presenter_.ExpectDialog(kItemNameAttributesDialogId).ExpectText(3, "N:1").Paste(3, "clk").Hit(1);
         wire({Point{100, 100}, Point{100, 300}});
         gSchematicPrefs->namingOptions |= kAutoNetNames;
       },
       {"CLK"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.draw();
    EXPECT_EQ(NetNames(), c.names);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    EmptySheet();
    while (sheet_->firstBus) RemoveSheetBus(sheet_->firstBus, false, false);
    RebuildSheetNetNumberMap(sheet_);
  }
}

// Nets drawn from pin to pin carry default names, so Utilities > Resequence
// with "Renumber Default Net Names" (and the designators left alone)
// numbers them anew from the first new number.
TEST_F(SheetWindowHandlerTest, DrawnNetsAreRenumberedByTheResequencer) {
  TwoWiredPairs(200);
  ASSERT_EQ(NetNames(), (std::vector<std::string>{"N:1", "N:2"}));
  presenter_.ExpectDialog(1025).Toggle(3).Toggle(8).Type(9, "40").Hit(1);
  EXPECT_EQ(DoMenuCommandId(nullptr, 814), 1);
  EXPECT_EQ(NetNames(), (std::vector<std::string>{"N:40", "N:41"}));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// A click on the net-name tool asks, in Signal Information with "Use
// Arrows", for the name the tool hangs on nets. A click on a free pin then
// starts a net of that name with an arrow bridge; a click on a wire of
// another net names that net too (both bridged, so they may share the name)
// and the bridge is turned out of the new junction by the drag. Alt takes the
// tool up again with its name; Cancel keeps the name it had.
TEST_F(SheetWindowHandlerTest, TheNetNameToolAsksItsNameAndHangsItOnPinsAndWires) {
  PinComponent(1, Point{100, 100});
  FacingPin(3, Point{300, 100}, Point{300, 90});
  FacingPin(4, Point{300, 300}, Point{300, 310});
  SetSheetTool(sheet_, kWireTool);
  Click(Point{300, 100});
  Click(Point{300, 300});
  ASSERT_EQ(NetCount(), 1);
  SheetNet* wired = sheet_->firstNet;
  gLabelName[0] = 0;
  gBridgeArrow = false;
  ClickPalette(kFirstPageButton + 1);
  presenter_.ExpectDialog(kItemNameDialogId)
      .ExpectText(9, "Net Name")
      .ExpectVisible(2, true)
      .ExpectVisible(10, true)
      .ExpectVisible(4, false)
      .ExpectVisible(8, false)
      .ExpectEnabled(1, false)
      .Paste(3, " clk ")
      .Toggle(10)
      .Hit(1);
  ClickPalette(kNetNameTool);
  EXPECT_EQ(sheet_->currentTool, kNetNameTool);
  EXPECT_EQ(PStrToString(gLabelName), "CLK");
  EXPECT_TRUE(gBridgeArrow);

  // The free pin: a net of its own named CLK, its bridge leaving the pin to the right.
  Click(Point{100, 100});
  ASSERT_EQ(NetCount(), 2);
  SheetNet* pinNet = sheet_->lastNet;
  EXPECT_EQ(NetNameOf(pinNet), "CLK");
  SheetWire* bridge = sheet_->currentWire;
  ASSERT_NE(bridge, nullptr);
  EXPECT_TRUE(bridge->flags[0] & kWireBridge);
  EXPECT_TRUE(bridge->flags[1] & kWireArrowBridge);
  EXPECT_EQ(bridge->end.h, 100 + 28);
  EXPECT_EQ(bridge->end.v, 100);

  // The wire at (300, 200): a junction there, the wire's net named CLK and a
  // bridge dragged downwards out of the junction.
  Drag({Point{300, 200}, Point{340, 200}});
  EXPECT_EQ(NetNameOf(wired), "CLK");
  Point at{300, 200};
  SheetNetNode* junction = FindSheetNetAtPoint(sheet_, &at, true, kJunctionSlots);
  ASSERT_NE(junction, nullptr);
  SheetWire* down = junction->wireSlots[3];
  ASSERT_NE(down, nullptr);
  EXPECT_TRUE(down->flags[0] & kWireBridge);
  EXPECT_EQ(down->end.v, 300 + 28);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");

  // Alt: no question, the same name.
  ClickPalette(kNetNameTool, kEventAlt);
  EXPECT_EQ(sheet_->currentTool, kNetNameTool);
  // Cancel: the name stays.
  presenter_.ExpectDialog(kItemNameDialogId).ExpectText(3, "CLK").ExpectValue(10, 1).Paste(3, "DATA").Hit(2);
  ClickPalette(kNetNameTool);
  EXPECT_EQ(PStrToString(gLabelName), "CLK");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  gLabelName[0] = 0;
  gBridgeArrow = false;
}

TEST_F(SheetWindowHandlerTest, AStubTurnsOnlyIntoFreeSlots) {
  SheetNetNode* node = Junction(Point{100, 100});
  CreateSheetWire(node->stored.position, node->net, node, 3, false);
  // Pressed at the node, turned to the left (taken), then up, and released.
  presenter_.QueueMousePath({Global(Point{100, 100}), Global(Point{100, 40}), Global(Point{40, 100})});
  // The button goes down where a double click of the symbol tool does nothing.
  SetSheetTool(sheet_, kPlaceSymbolTool);
  UserMouseDown(window_, Content(Point{100, 100}), kPrimaryButton, 0, 2);
  SetSheetTool(sheet_, kSelectTool);
  TrackWireStubDirection(sheet_, node->stored.position, node->net, node, false);
  ASSERT_NE(node->wireSlots[1], nullptr);
  EXPECT_EQ(sheet_->currentWire, node->wireSlots[1]);
  EXPECT_EQ(node->wireSlots[1]->end.v, 100 - 28);
  EXPECT_EQ(node->wireSlots[0], nullptr);
  sheet_->currentWire = nullptr;
  sheet_->currentNet = nullptr;
}

TEST_F(SheetWindowHandlerTest, SpaceTurnsTheArrowOfTheCurrentStub) {
  SheetNetNode* node = Junction(Point{100, 100});
  SheetWire* stub = CreateSheetWire(node->stored.position, node->net, node, 1, false);
  ASSERT_NE(stub, nullptr);
  ASSERT_TRUE(stub->flags[0] & kWireBridge);
  sheet_->currentWire = stub;
  UserKeyDown(window_, ' ', 0);
  EXPECT_TRUE(stub->flags[1] & kWireArrowBridge);
  UserKeyDown(window_, ' ', 0);
  EXPECT_FALSE(stub->flags[1] & kWireArrowBridge);
  // A plain wire has no arrow to turn.
  stub->flags[0] &= uint8_t(~kWireBridge);
  UserKeyDown(window_, ' ', 0);
  EXPECT_FALSE(stub->flags[1] & kWireArrowBridge);
  sheet_->currentWire = nullptr;
}

// A resistor wired to an IC, and two IC pins broken out onto a bus, drawn
// with the tools; the picture shows the palette and the tool strip beside it.
TEST_F(SheetWindowHandlerTest, PictureOfAWiredSheet) {
  SheetComponent* r = PinComponent(1, Point{100, 100});
  AppendSheetElement(NewRectElement(kElementRect, Point{92, 50}, Point{108, 90}, 1, 0, 0, false), &r->firstElement,
                     &r->lastElement);
  SetSheetComponentBounds(r, Rect{92, 50, 108, 100});
  SheetComponent* ic = NewSheetComponent();
  ic->stored.componentId = 2;
  ic->stored.position = Point{140, 310};
  for (int16_t v : {160, 200, 240}) AddPin(ic, Point{v, 300}, -1);
  AppendSheetElement(NewRectElement(kElementRect, Point{140, 310}, Point{260, 370}, 1, 0, 0, false), &ic->firstElement,
                     &ic->lastElement);
  SetSheetComponentBounds(ic, Rect{140, 300, 260, 370});
  AppendSheetComponent(ic, &sheet_->firstComponent, &sheet_->lastComponent);
  // The break-out wires take the names D0, D1, ...
  StringToPStr("D", sheet_->busMemberSequence.prefix);
  sheet_->busMemberSequence.first = 0;
  sheet_->busMemberSequence.last = 7;
  sheet_->busMemberSequence.step = 1;

  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{100, 100});
  Click(Point{160, 300});
  SetSheetTool(sheet_, kBusTool);
  Click(Point{180, 200});
  Click(Point{330, 200});
  UserKeyDown(window_, kEscapeKey, 0);
  for (int16_t v : {200, 240}) {
    SetSheetTool(sheet_, kBusBreakOutTool);
    sheet_->busMemberSequence.next = int16_t(v == 200 ? 0 : 1);
    Click(Point{v, 300});
    Click(Point{int16_t(v + 20), 200});
    EXPECT_FALSE(ToolStateOf(sheet_).editInProgress) << v;
  }
  ASSERT_EQ(BusCount(), 1);
  Handle bus = sheet_->firstBus;
  EXPECT_EQ(BusOf(bus)->segmentCount, 1);
  ASSERT_EQ(BusOf(bus)->memberCount, 2);
  Str255 name;
  GetSheetNetName(MembersOf(bus)[0], sheet_->namePool, name);
  EXPECT_EQ(PStrToString(name), "D0");
  GetSheetNetName(MembersOf(bus)[1], sheet_->namePool, name);
  EXPECT_EQ(PStrToString(name), "D1");
  // The break-out wire's last stretch meets the bus at 45 degrees.
  for (SheetNet* net = sheet_->firstNet; net; net = net->next)
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      for (SheetWire* wire : node->wireSlots)
        if (wire && (wire->flags[0] & kWireBusEnd)) {
          ASSERT_GE(wire->vertexCount, 1);
          const Point last = WireVertices(wire)[wire->vertexCount - 1];
          EXPECT_EQ(wire->end.h, 200);
          EXPECT_EQ(std::abs(wire->end.v - last.v), std::abs(wire->end.h - last.h));
        }
  SetSheetTool(sheet_, kFirstPageButton + 1);
  // The parts were put on the sheet behind the window's back: all of it is drawn again.
  InvalWindowPane(window_, kAllPanes);
  UpdateWindows();
  QImage shown = window_pictures::WithChildren(window_, 0xFFFFFFFF);
  if (const char* out = std::getenv("QUORL_SCREENSHOT_DIR"))
    shown.save(QString::fromStdString(std::string(out) + "/wired-sheet.png"));
  // The wire from the resistor runs along v 100 to the IC's column (red
  // and green low in the wire colour, high on the background).
  const Point onWire = Content(Point{100, 250}), offWire = Content(Point{110, 250});
  EXPECT_LT((shown.pixel(onWire.h, onWire.v) >> 8) & 0xFF, 0x80u);
  EXPECT_GT((shown.pixel(offWire.h, offWire.v) >> 8) & 0xFF, 0x80u);
}

TEST_F(SheetWindowHandlerTest, ArrowKeysNudgeTheSelectionUpToTheDrawingAreasEdge) {
  // Its bounds touch the left edge (the pin at h 20, the body reaching to 0).
  SheetComponent* c = PinComponent(1, Point{100, 20});
  c->stored.componentFlags[0] |= kComponentSelected;
  sheet_->selectedComponentCount = 1;
  sheet_->singleSelectedComponent = c;
  RebuildSheetHilite(sheet_);
  struct NudgeCase {
    int16_t key;
    Point expected;  // the component's position after the key
  };
  const NudgeCase cases[] = {
      {kLeftArrowKey, {100, 20}},  // against the edge: stays
      {kRightArrowKey, {100, 21}}, {kLeftArrowKey, {100, 20}}, {kLeftArrowKey, {100, 20}},
      {kUpArrowKey, {99, 20}},     {kDownArrowKey, {100, 20}},
  };
  for (const NudgeCase& n : cases) {
    UserKeyDown(window_, n.key, 0);
    EXPECT_EQ(c->stored.position.v, n.expected.v) << n.key;
    EXPECT_EQ(c->stored.position.h, n.expected.h) << n.key;
  }
  // Other tools leave the arrows alone.
  SetSheetTool(sheet_, kBusTool);
  c->stored.componentFlags[0] |= kComponentSelected;
  sheet_->selectedComponentCount = 1;
  UserKeyDown(window_, kRightArrowKey, 0);
  EXPECT_EQ(c->stored.position.h, 20);
}

TEST_F(SheetWindowHandlerTest, AClickSelectsAComponentAndADragStopsAtTheEdge) {
  SheetComponent* c = PinComponent(1, Point{200, 200});  // bounds 195..205, 180..200
  Drag({Point{200, 190}, Point{230, 210}, Point{250, 240}});
  EXPECT_TRUE(c->stored.componentFlags[0] & kComponentSelected);
  EXPECT_EQ(sheet_->selectedComponentCount, 1);
  EXPECT_EQ(c->stored.position.v, 250);
  EXPECT_EQ(c->stored.position.h, 250);
  EXPECT_TRUE(SheetIsModified(sheet_));
  // Far past the left and top edges: the bounds stop on them.
  Drag({Point{250, 240}, Point{-300, -300}});
  EXPECT_EQ(c->stored.bounds.left, 0);
  EXPECT_EQ(c->stored.bounds.top, 0);
  // A click on nothing clears the selection.
  Click(Point{300, 500});
  EXPECT_EQ(sheet_->selectedComponentCount, 0);
  EXPECT_FALSE(c->stored.componentFlags[0] & kComponentSelected);
}

// A click, a double click and a Shift-click move nothing and mark nothing
// changed, whatever they land on and wherever the grid's lines fall (every
// part of the shipped example lies off its 9-point grid): the drag begins at
// the press's own point, rounded as every later point is. A drag still moves
// by the mouse's travel, a part landing on the grid.
TEST_F(SheetWindowHandlerTest, AClickMovesNothingAndADragLandsAPartOnTheGrid) {
  enum What { kPart, kText, kJunction, kWire, kBusBar, kBusEnd, kStub, kBusEntry };
  enum How { kClick, kDoubleClick, kShiftClick, kAltClick, kDrag };
  struct ClickCase {
    const char* name;
    What what;
    int16_t grid;
    Point at;     // the part's place, or the text's top left corner
    Point press;  // where the mouse goes down
    How how;
    Point travel;  // a drag's
  };
  const ClickCase cases[] = {
      {"part off the odd grid", kPart, 9, {100, 100}, {100, 90}, kClick, {}},
      {"part off the odd grid, double click", kPart, 9, {100, 100}, {100, 90}, kDoubleClick, {}},
      {"part off the odd grid, Shift", kPart, 9, {100, 100}, {100, 90}, kShiftClick, {}},
      {"part on the odd grid", kPart, 9, {99, 99}, {103, 85}, kClick, {}},
      {"part on the even grid, half a step off", kPart, 10, {100, 100}, {103, 85}, kClick, {}},
      {"part on the even grid, double click", kPart, 10, {100, 100}, {103, 85}, kDoubleClick, {}},
      {"part off the even grid", kPart, 10, {104, 96}, {100, 85}, kClick, {}},
      {"part off the odd grid, dragged", kPart, 9, {100, 100}, {100, 90}, kDrag, {27, 18}},
      {"part on the even grid, dragged", kPart, 10, {100, 100}, {103, 85}, kDrag, {20, 30}},
      {"text off the grid", kText, 10, {103, 104}, {108, 123}, kClick, {}},
      {"text off the grid, double click", kText, 9, {103, 104}, {108, 123}, kDoubleClick, {}},
      {"beside a junction", kJunction, 9, {}, {102, 201}, kClick, {}},
      {"beside a wire", kWire, 9, {}, {102, 150}, kClick, {}},
      {"a bus bar off the grid", kBusBar, 10, {}, {101, 203}, kClick, {}},
      {"beside a bus bar's end", kBusEnd, 9, {}, {101, 302}, kClick, {}},
      {"a stub at a junction, Alt", kStub, 9, {}, {101, 85}, kAltClick, {}},
      {"a bus entry's end, Alt", kBusEntry, 9, {}, {}, kAltClick, {}},
  };
  for (const ClickCase& c : cases) {
    SCOPED_TRACE(c.name);
    EmptySheet();
    while (sheet_->firstBus) RemoveSheetBus(sheet_->firstBus, false, false);
    sheet_->stored.gridLock = 0;  // what the case builds lands where it is clicked
    SheetComponent* part = nullptr;
    if (c.what == kPart) {
      part = PinComponent(1, c.at);  // its body 20 to the left of its pin
    } else if (c.what == kText) {
      SheetText* t = sheet_fixture::AddText(sheet_, kTextLoose, "NOTE", 0);
      t->stored.bounds = Rect{c.at.v, c.at.h, int16_t(c.at.v + 12), int16_t(c.at.h + 36)};
    } else if (c.what == kJunction || c.what == kWire) {
      WiredT();  // its junction at (100, 200) on the wire along v 100
    } else if (c.what == kStub) {
      SheetNetNode* node = Junction(Point{100, 100});
      CreateSheetWire(node->stored.position, node->net, node, 3, false);  // to the left
    } else if (c.what == kBusEntry) {
      BrokenOutPin();
      // Its end 9 before its corner along the bus: a press level with the
      // corner once sent it 9 beyond.
      SheetWire* entry = WireEndingAt(Point{200, 300});
      ASSERT_NE(entry, nullptr);
      const Point corner = WireVertices(entry)[entry->vertexCount - 1];
      if (entry->end.v > corner.v) Drag({entry->end, Point{int16_t(corner.v - 30), 200}}, kEventAlt);
      ASSERT_EQ(entry->end.v, corner.v - 9);
    } else {
      SetSheetTool(sheet_, kBusTool);
      Click(Point{100, 100});
      Click(Point{100, 300});
      UserKeyDown(window_, kEscapeKey, 0);
      SetSheetTool(sheet_, kSelectTool);
      if (c.what == kBusEnd) Click(Point{101, 200});  // the bar selected: its handles show
    }
    sheet_->stored.gridLock = 1;
    sheet_->stored.gridStep = c.grid;
    ClearSheetModified(sheet_);
    DisposeSheetUndo(sheet_);
    const std::string before = sheet_fixture::WriteSheetBytes(sheet_);
    Point press = c.press;
    if (c.what == kBusEntry) {
      // On the entry's last stretch, level with its corner.
      SheetWire* entry = WireEndingAt(Point{200, 300});
      const Point corner = WireVertices(entry)[entry->vertexCount - 1];
      press = Point{corner.v, int16_t(corner.h + (entry->end.h < corner.h ? -2 : 2))};
    }
    switch (c.how) {
      case kClick:
        Click(c.press);
        break;
      case kAltClick:
        Drag({press}, kEventAlt);
        break;
      case kShiftClick:
        Drag({c.press}, kEventShift);
        break;
      case kDoubleClick:
        Click(c.press);
        if (c.what == kPart) presenter_.ExpectDialog(kComponentInfoDialogId).Hit(2);
        presenter_.QueueMousePath({Global(c.press)});
        UserMouseDown(window_, Content(c.press), kPrimaryButton, 0, 2);
        UpdateWindows();
        break;
      case kDrag:
        Drag({c.press, Point{int16_t(c.press.v + c.travel.v), int16_t(c.press.h + c.travel.h)}});
        break;
    }
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    // What the click selected goes; the bar whose handle was clicked stays selected.
    if (c.what != kBusEnd) ClearSheetSelection(sheet_);
    if (c.how == kDrag) {
      Point landed{int16_t(c.at.v + c.travel.v), int16_t(c.at.h + c.travel.h)};
      RoundPointToGrid(&landed, c.grid);
      EXPECT_EQ(part->stored.position.v, landed.v);
      EXPECT_EQ(part->stored.position.h, landed.h);
      EXPECT_TRUE(SheetIsModified(sheet_));
      continue;
    }
    if (part) {
      EXPECT_EQ(part->stored.position.v, c.at.v);
      EXPECT_EQ(part->stored.position.h, c.at.h);
    }
    EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet_), before), "same");
    EXPECT_FALSE(SheetIsModified(sheet_));
    EXPECT_EQ(GetSheetUndo(sheet_)->kind, kUndoNothing);
    ClearSheetSelection(sheet_);
  }
  sheet_->stored.gridLock = 0;
}

// A sheet saved with its parts selected (Select All, then Save As) opens
// with nothing selected: Cut, Copy and Clear are off, a drag moves the one
// part it grabs, and Delete then takes that part alone.
TEST_F(SheetWindowHandlerTest, ASheetSavedWithItsPartsSelectedOpensWithNothingSelected) {
  TwoWiredPairs(200);  // parts at h 100 and 300 on rows v 100 and 200, each pair wired
  ASSERT_EQ(SendCommand(window_, kSelectAllCommand, 0), 1);
  ASSERT_EQ(sheet_->selectedComponentCount, 4);
  files_.SaveFile(scratch_.File("PICKED.SCM"));
  ASSERT_EQ(SendCommand(window_, kSaveSheetAsCommand, 0), 1);
  ASSERT_EQ(SendCommand(window_, kCloseSheetCommand, 0), 1);
  files_.OpenFile(scratch_.File("PICKED.SCM"));
  ASSERT_EQ(DoMenuCommandId(nullptr, kOpenSheetCommand), 1);
  ASSERT_TRUE(files_.Clean()) << files_.Report();
  sheet_ = gCurrentSheet;
  ASSERT_NE(sheet_, nullptr);
  window_ = static_cast<WindowRef>(sheet_->window);
  UpdateWindows();
  auto flagged = [&] {
    int32_t n = 0;
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
      n += (c->stored.componentFlags[0] & kComponentSelected) != 0;
    for (SheetNet* net = sheet_->firstNet; net; net = net->next)
      for (SheetNetNode* node = net->firstNode; node; node = node->next)
        n += (node->stored.flags[0] & kNodeSelected) != 0;
    for (SheetText* t = sheet_->firstText; t; t = t->next) n += (TextFlagsWord(t) & kTextFlagSelected) != 0;
    return n;
  };
  EXPECT_EQ(flagged(), 0);
  EXPECT_EQ(sheet_->selectedComponentCount, 0);
  Rect hilite{};
  GetHiliteBounds(SheetHilite(sheet_), &hilite);
  EXPECT_TRUE(EmptyRect(&hilite));
  for (uint16_t command : {uint16_t(302), uint16_t(303), uint16_t(305)})
    EXPECT_FALSE(ItemOf(command).enabled) << command;
  // The part of the pin at (100, 100), its body to the left, dragged up 30.
  auto placeOf = [&](int16_t id) {
    const SheetComponent* c = FindSheetComponentById(sheet_->firstComponent, id);
    return c ? std::make_pair(int(c->stored.position.v), int(c->stored.position.h)) : std::make_pair(-1, -1);
  };
  Drag({Point{100, 90}, Point{85, 90}, Point{70, 90}});
  EXPECT_EQ(placeOf(1), std::make_pair(70, 100));
  EXPECT_EQ(placeOf(2), std::make_pair(100, 300));
  EXPECT_EQ(placeOf(3), std::make_pair(200, 100));
  EXPECT_EQ(placeOf(4), std::make_pair(200, 300));
  EXPECT_EQ(sheet_->selectedComponentCount, 1);
  UserKeyDown(window_, kDeleteKey, 0);
  EXPECT_EQ(ComponentCount(), 3);
  EXPECT_EQ(placeOf(1), std::make_pair(-1, -1));
  EXPECT_EQ(NetCount(), 1);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
}

TEST_F(SheetWindowHandlerTest, DoubleClicksEditPinTextsAndComponentTexts) {
  SheetComponent* c = PinComponent(4, Point{200, 200});  // body 180..200, pin end at 200
  c->stored.symbolName = InternPoolText(sheet_->namePool, "BUF", 3, nullptr);
  auto doubleClick = [&](Point at) {
    presenter_.QueueMousePath({Global(at)});
    UserMouseDown(window_, Content(at), kPrimaryButton, 0, 2);
    UpdateWindows();
  };
  presenter_.ExpectDialog(kNodeInfoDialogId).ExpectText(3, "1").Paste(4, "OUT").Toggle(7).Hit(1);
  doubleClick(Point{200, 200});
  SheetText* label = nullptr;
  for (SheetText* t = sheet_->firstText; t; t = t->next)
    if (t->stored.ownerId == 4 && t->stored.textKind == 1 && !(TextFlagsWord(t) & kTextFlagFree)) label = t;
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(SheetTextString(label, sheet_->namePool), "OUT");
  EXPECT_FALSE(TextFlagsWord(label) & kTextFlagHidden);
  EXPECT_TRUE(SheetIsModified(sheet_));
  // On the body: the item dialog; its value becomes a text below the body.
  presenter_.ExpectDialog(kComponentInfoDialogId).ExpectText(3, "BUF").Paste(5, "2K2").Toggle(10).Hit(1);
  doubleClick(Point{200, 190});
  SheetText* value = nullptr;
  for (SheetText* t = sheet_->firstText; t; t = t->next)
    if (t->stored.ownerId == 4 && t->stored.textKind == kTextValue) value = t;
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(SheetTextString(value, sheet_->namePool), "2K2");
  EXPECT_EQ(value->stored.bounds.top, c->stored.bounds.bottom + 4);
  // Text > Hide/Show text hides the pin labels of the whole sheet.
  presenter_.ExpectDialog(kHideShowTextDialogId).Toggle(4).Hit(10);
  EXPECT_EQ(SendCommand(window_, kHideShowTextCommand, 0), 1);
  EXPECT_TRUE(TextFlagsWord(label) & kTextFlagHidden);
  EXPECT_FALSE(TextFlagsWord(value) & kTextFlagHidden);
}

TEST_F(SheetWindowHandlerTest, ClicksOutsideTheDrawingAreaOrWithTheOtherButton) {
  SetSheetTool(sheet_, kBusTool);
  // Small enough that the pane shows past the drawing area's right edge.
  SetWindowScale(window_, 10, 10);
  UpdateWindows();
  Rect visible;
  GetWindowVisibleRect(window_, &visible);
  ASSERT_GT(visible.right, 3340);
  Click(Point{100, 3330});
  EXPECT_FALSE(ToolStateOf(sheet_).editInProgress);
  Click(Point{100, 3300});
  EXPECT_TRUE(ToolStateOf(sheet_).editInProgress);
  // The secondary button makes the selection tool current first.
  Click(Point{100, 3200}, kSecondaryButton);
  EXPECT_EQ(sheet_->currentTool, kSelectTool);
}

// ---- The place tool's drag image -------------------------------------------------------------

// While the place tool is current the library symbol follows the mouse as
// its drawing in XOR, where a click would place it; moved on, it leaves the
// sheet exactly as it was, and the click places the symbol where it was shown.
TEST_F(SheetWindowHandlerTest, ThePlacedSymbolsImageFollowsTheMouseAndGoesWithoutATrace) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  ASSERT_NO_FATAL_FAILURE(TakeUpAmplifierToPlace());
  ASSERT_EQ(sheet_->currentTool, kPlaceSymbolTool);
  UpdateWindows();
  const QImage before = GetWindowPaneImage(window_, kMainPane)->copy();
  auto ink = [&](Point p) { return InkAt(p); };
  auto moveTo = [&](Point p) { MoveMouseTo(p); };
  // The symbol placed at (200, 300), its pin's end: the 40 x 30 body from
  // 10 above, the line 35 below the pin, the pin reaching 10 to the left.
  moveTo(Point{200, 300});
  struct Probe {
    Point at;
    bool ink;
  };
  const Probe probes[] = {
      {{190, 315}, true},  {{210, 300}, true},  {{235, 315}, true},  {{200, 295}, true},
      {{210, 315}, false}, {{185, 315}, false}, {{200, 285}, false},
  };
  for (const Probe& p : probes) EXPECT_EQ(ink(p.at), p.ink) << p.at.v << "," << p.at.h;
  // Moved on: drawn at the new place, the old place as it was.
  moveTo(Point{300, 500});
  EXPECT_TRUE(ink(Point{290, 515}));
  EXPECT_FALSE(ink(Point{190, 315}));
  // Taken away (the mouse leaves the drawing): every pixel as before.
  UserMouseMoved(Point{0, 0});
  RunNullEvent();
  EXPECT_TRUE(*GetWindowPaneImage(window_, kMainPane) == before);
  // The click places the symbol where its image showed it.
  moveTo(Point{200, 300});
  Click(Point{200, 300});
  ASSERT_EQ(ComponentCount(), 1);
  EXPECT_EQ(sheet_->firstComponent->stored.position.v, 200);
  EXPECT_EQ(sheet_->firstComponent->stored.position.h, 300);
  EXPECT_EQ(sheet_->firstComponent->firstElement->head.points[0].v, 190);
  EXPECT_EQ(sheet_->firstComponent->firstElement->head.points[0].h, 300);

  // Below 50 % it goes as the XOR outline of its drawing: a frame whose top
  // row is drawn whole, taken away without a trace.
  UserMouseMoved(Point{0, 0});
  RunNullEvent();
  UserKeyDown(window_, '1', kEventControl);  // Layout > 25% scale
  UpdateWindows();
  const QImage small = GetWindowPaneImage(window_, kMainPane)->copy();
  moveTo(Point{600, 1200});
  const QImage* now = GetWindowPaneImage(window_, kMainPane);
  int left = now->width(), top = now->height(), right = -1, bottom = -1;
  for (int y = 0; y < now->height(); ++y)
    for (int x = 0; x < now->width(); ++x)
      if (now->pixel(x, y) != small.pixel(x, y))
        left = std::min(left, x), right = std::max(right, x), top = std::min(top, y), bottom = std::max(bottom, y);
  ASSERT_GT(right, left + 4);
  ASSERT_GT(bottom, top + 4);
  for (int x = left; x <= right; ++x) EXPECT_NE(now->pixel(x, top), small.pixel(x, top)) << x;
  EXPECT_EQ(now->pixel((left + right) / 2, (top + bottom) / 2), small.pixel((left + right) / 2, (top + bottom) / 2));
  UserMouseMoved(Point{0, 0});
  RunNullEvent();
  EXPECT_TRUE(*GetWindowPaneImage(window_, kMainPane) == small);
  SetSheetTool(sheet_, kSelectTool);
  CloseSymbolLibrary();
}

// ---- The symbol tool's keys ------------------------------------------------------------------

TEST_F(SheetWindowHandlerTest, TheSymbolToolsKeysFindAndStepThroughTheLibrary) {
  const std::string path = scratch_.Path() + "/FIND.SLB";
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(path, {"7400", "LM358", "74HC00", "NE555"}));
  FSSpec spec{};
  FSMakeFSSpec(scratch_.Path(), "FIND.SLB", &spec);
  ASSERT_EQ(OpenSymbolLibrary(&spec), noErr);
  ASSERT_TRUE(SelectLibrarySymbol(1));
  const bool searchAll = gSearchAllLibraries;
  gSearchAllLibraries = false;
  SetSheetTool(sheet_, kPlaceSymbolTool);
  // A character asks for the text, prefilled with it; the first name holding it (case ignored) is chosen.
  presenter_.ExpectDialog(kSymbolNameDialogId)
      .ExpectText(4, "Find Library Symbol")
      .ExpectText(3, "h")
      .Paste(3, "hc")
      .Hit(1);
  UserKeyDown(window_, 'h', 0);
  EXPECT_EQ(gOpenSymbolLibrary.currentOrdinal, 3);
  struct KeyCase {
    int16_t key;
    int16_t ordinal;  // the current entry afterwards
  };
  const KeyCase cases[] = {
      {kUpArrowKey, 2},   {kDownArrowKey, 3}, {kDownArrowKey, 4},
      {kDownArrowKey, 4}, {kReturnKey, 3},  // the text again from the first entry
  };
  for (const KeyCase& c : cases) {
    UserKeyDown(window_, c.key, 0);
    EXPECT_EQ(gOpenSymbolLibrary.currentOrdinal, c.ordinal) << c.key;
  }
  // Tab searches on after the current entry: "74" finds 74HC00 after 7400, then nothing (a beep) after it.
  gLastSearchedSymbolName = "74";
  ASSERT_TRUE(SelectLibrarySymbol(1));
  UserKeyDown(window_, kTabKey, 0);
  EXPECT_EQ(gOpenSymbolLibrary.currentOrdinal, 3);
  UserKeyDown(window_, kTabKey, 0);
  EXPECT_EQ(gOpenSymbolLibrary.currentOrdinal, 3);
  // Cancelled, nothing changes.
  presenter_.ExpectDialog(kSymbolNameDialogId).Hit(2);
  UserKeyDown(window_, 'L', 0);
  EXPECT_EQ(gOpenSymbolLibrary.currentOrdinal, 3);
  gSearchAllLibraries = searchAll;
  CloseSymbolLibrary();
}

// ---- The text tool --------------------------------------------------------------------------

class SheetTextToolTest : public SheetWindowHandlerTest {
 protected:
  void Type(const std::string& keys) {
    for (char k : keys) UserKeyDown(window_, int16_t(uint8_t(k)), 0);
    UpdateWindows();
  }
  int32_t TextCount() const {
    int32_t n = 0;
    for (SheetText* t = sheet_->firstText; t; t = t->next) ++n;
    return n;
  }
  std::string BoxText() { return TEGetText(SheetTextBoxRecord(sheet_)); }
};

TEST_F(SheetTextToolTest, TypedTextBecomesAFreeTextWhenTheBoxIsCommitted) {
  struct Case {
    const char* how;
    std::function<void()> commit;
  };
  const Case cases[] = {
      {"a click away from the box",
       [this] {
         Click(Point{350, 150});
       }},
      {"another tool", [this] { SetSheetTool(sheet_, kSelectTool); }},
      {"Escape", [this] { UserKeyDown(window_, kEscapeKey, 0); }},
      {"the window deactivated",
       [this] {
         WindowMessage m{};
         m.kind = kActivateMessage;
         m.activating = 0;
         SheetWindowHandler(window_, &m);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    EmptySheet();
    SetSheetTool(sheet_, kTextTool);
    Click(Point{200, 300});
    ASSERT_TRUE(SheetTextBoxOpen(sheet_));
    Type("R12\r");  // Return is ignored: one line
    EXPECT_EQ(BoxText(), "R12");
    EXPECT_EQ(TextCount(), 0);
    c.commit();
    EXPECT_FALSE(SheetTextBoxOpen(sheet_));
    ASSERT_EQ(TextCount(), 1);
    SheetText* t = sheet_->firstText;
    EXPECT_EQ(t->stored.textKind, kTextLoose);
    EXPECT_EQ(SheetTextString(t, sheet_->namePool), "R12");
    EXPECT_EQ(t->stored.bounds.top, 200);
    EXPECT_EQ(t->stored.bounds.left, 300);
    EXPECT_EQ(t->stored.ownerId, 0);
    EXPECT_TRUE(SheetIsModified(sheet_));
  }
  // A box left empty leaves nothing behind.
  EmptySheet();
  SetSheetTool(sheet_, kTextTool);
  Click(Point{200, 300});
  ASSERT_TRUE(SheetTextBoxOpen(sheet_));
  Click(Point{350, 120});
  EXPECT_FALSE(SheetTextBoxOpen(sheet_));
  EXPECT_EQ(TextCount(), 0);
}

TEST_F(SheetTextToolTest, AClickOnAFreeTextReopensItUnlessItIsTurned) {
  SetSheetTool(sheet_, kTextTool);
  Click(Point{200, 300});
  Type("AB");
  Click(Point{350, 150});
  ASSERT_EQ(TextCount(), 1);
  const Rect at = sheet_->firstText->stored.bounds;
  // The click lands in the text: it leaves the sheet for a box at its place.
  Click(Point{int16_t(at.top + 2), int16_t(at.left + 2)});
  ASSERT_TRUE(SheetTextBoxOpen(sheet_));
  EXPECT_EQ(TextCount(), 0);
  EXPECT_EQ(BoxText(), "AB");
  TESetSelect(2, 2, SheetTextBoxRecord(sheet_));
  Type("C");
  SetSheetTool(sheet_, kSelectTool);
  ASSERT_EQ(TextCount(), 1);
  EXPECT_EQ(SheetTextString(sheet_->firstText, sheet_->namePool), "ABC");
  EXPECT_EQ(sheet_->firstText->stored.bounds.top, at.top);
  EXPECT_EQ(sheet_->firstText->stored.bounds.left, at.left);
  // A turned text stays where it is; the click opens an empty box.
  SetTextFlagsWord(sheet_->firstText, uint16_t(TextFlagsWord(sheet_->firstText) | kTextFlagRotated90));
  SetSheetTool(sheet_, kTextTool);
  Click(Point{int16_t(at.top + 2), int16_t(at.left + 2)});
  ASSERT_TRUE(SheetTextBoxOpen(sheet_));
  EXPECT_EQ(BoxText(), "");
  EXPECT_EQ(TextCount(), 1);
}

TEST_F(SheetTextToolTest, EditCommandsAndTextAttributesActOnTheBox) {
  SetSheetTool(sheet_, kTextTool);
  // In text mode without a box there is nothing to paste into: Paste is
  // disabled, and a command sent all the same does nothing.
  EXPECT_FALSE(ItemOf(kPasteCommand).enabled);
  EXPECT_EQ(SendCommand(window_, kPasteCommand, 0), 1);
  EXPECT_EQ(TextCount(), 0);
  Click(Point{200, 300});
  EXPECT_TRUE(ItemOf(kPasteCommand).enabled);
  Type("ABC");
  TEHandle te = SheetTextBoxRecord(sheet_);
  // Cut, Copy and Clear follow the box's selection.
  EXPECT_FALSE(ItemOf(kCopyCommand).enabled);
  TESetSelect(0, 3, te);
  EXPECT_TRUE(ItemOf(kCopyCommand).enabled);
  EXPECT_TRUE(ItemOf(kCutCommand).enabled);
  EXPECT_EQ(SendCommand(window_, kCopyCommand, 0), 1);
  EXPECT_EQ(TEGetScrapText(), "ABC");
  EXPECT_EQ(SendCommand(window_, kCutCommand, 0), 1);
  EXPECT_EQ(BoxText(), "");
  EXPECT_EQ(SendCommand(window_, kPasteCommand, 0), 1);
  EXPECT_EQ(SendCommand(window_, kPasteCommand, 0), 1);
  EXPECT_EQ(BoxText(), "ABCABC");
  TESetSelect(0, 3, te);
  EXPECT_EQ(SendCommand(window_, kClearCommand, 0), 1);
  EXPECT_EQ(BoxText(), "ABC");
  const Rect before = SheetTextBoxBounds(sheet_);
  // A size goes to the box, not to the style of new texts.
  const int16_t newTexts = sheet_->currentTextStyle->size;
  ApplyTextAttribute(kSheetWindowKind, 24, 2, false);
  EXPECT_EQ(SheetTextBoxStyle(sheet_)->size, 24);
  EXPECT_EQ(sheet_->currentTextStyle->size, newTexts);
  // The box takes the taller line.
  const Rect after = SheetTextBoxBounds(sheet_);
  EXPECT_GT(after.bottom - after.top, before.bottom - before.top);
  SetSheetTool(sheet_, kSelectTool);
  ASSERT_EQ(TextCount(), 1);
  EXPECT_EQ(SheetTextString(sheet_->firstText, sheet_->namePool), "ABC");
  EXPECT_EQ(sheet_->firstText->style->size, 24);
}

}  // namespace

namespace {

// The main pane as the window shows it now.
QImage MainPaneNow(WindowRef window) {
  UpdateWindows();
  FlushWindowDrawing();
  const QImage* pane = GetWindowPaneImage(window, kMainPane);
  return pane ? pane->copy() : QImage();
}

// The main pane drawn again whole (Edit > Redraw Window).
QImage MainPaneRedrawn(WindowRef window) {
  InvalFrontWindowPanes(true, true);
  return MainPaneNow(window);
}

// A wire selected alone: Edit offers Cut, Copy and Delete (not Paste);
// Edit > Delete and the Delete key take it off the sheet while it blinks, and
// the window then shows what a whole redraw shows (the pins' stubs whole).
TEST_F(SheetWindowHandlerTest, AWireSelectedAloneIsDeletedThroughTheMenuOrTheKeyAndRedrawn) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  PinComponent(1, Point{100, 100});
  FacingPin(2, Point{100, 300}, Point{100, 310});
  testing_platform::FixedTicks ticks(1000);
  struct Way {
    const char* what;
    std::function<void()> act;
  };
  const Way ways[] = {
      {"Edit > Delete", [&] { EXPECT_EQ(DoMenuCommandId(nullptr, kClearCommand), 1); }},
      {"the Delete key", [&] { UserKeyDown(window_, kDeleteKey, 0); }},
  };
  for (const Way& way : ways) {
    SCOPED_TRACE(way.what);
    SetSheetTool(sheet_, kWireTool);
    Click(Point{100, 100});
    Click(Point{100, 300});
    SetSheetTool(sheet_, kSelectTool);
    MainPaneRedrawn(window_);
    Click(Point{100, 200});
    ASSERT_NE(sheet_->currentWire, nullptr);
    // The selected wire blinks while the mouse rests.
    for (int i = 0; i < 3; ++i) {
      ticks.Advance(10);
      RunNullEvent();
    }
    EXPECT_TRUE(ItemOf(kCutCommand).enabled);
    EXPECT_TRUE(ItemOf(kCopyCommand).enabled);
    EXPECT_TRUE(ItemOf(kClearCommand).enabled);
    EXPECT_FALSE(ItemOf(kPasteCommand).enabled);
    way.act();
    EXPECT_EQ(sheet_->firstNet, nullptr);
    EXPECT_TRUE(SheetIsModified(sheet_));
    const QImage after = MainPaneNow(window_);
    EXPECT_TRUE(after == MainPaneRedrawn(window_));
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// A wire drawn from the middle of one named net's wire to the middle of
// another's asks which name survives; Cancel refuses the wire, and the
// window then shows what a whole redraw shows: no junction dots where the
// wire would have tapped the two (they stayed drawn until a scroll).
TEST_F(SheetWindowHandlerTest, ACancelledChoiceOfTheSurvivingNameLeavesNoJunctionDrawn) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  TwoWiredPairs(200);
  ASSERT_EQ(NetCount(), 2);
  const char* names[] = {"CLK", "DATA"};
  int n = 0;
  for (SheetNet* net = sheet_->firstNet; net; net = net->next) {
    Str255 name;
    StringToPStr(names[n++], name);
    SetSheetNetName(net, sheet_->namePool, name);
  }
  MainPaneRedrawn(window_);
  const std::string before = sheet_fixture::WriteSheetBytes(sheet_);
  // The windows behind the question are drawn while it is up, as on the screen.
  presenter_.ExpectDialog(kSurvivingNameDialogId)
      .ExpectText(1, "You are combining two Nets.")
      .Inspect([](DialogRef) {
        UpdateWindows();
        FlushWindowDrawing();
      })
      .Hit(2);
  SetSheetTool(sheet_, kWireTool);
  Click(Point{100, 200});
  Click(Point{200, 200});
  UserKeyDown(window_, kEscapeKey, 0);
  SetSheetTool(sheet_, kSelectTool);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(NetCount(), 2);
  EXPECT_EQ(sheet_fixture::FirstDifference(sheet_fixture::WriteSheetBytes(sheet_), before), "same");
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  const QImage after = MainPaneNow(window_);
  EXPECT_TRUE(after == MainPaneRedrawn(window_));
  // Beside each wire, where a dot would show: blank.
  for (Point beside : {Point{98, 200}, Point{202, 200}}) EXPECT_FALSE(InkAt(beside)) << beside.v << "," << beside.h;
}

// A part copied with its wire, whose open end the paste's offset (36 down,
// 36 right) lands on another net's wire: the wire stays out of the paste, so
// nothing of the pasted part looks joined where it is not. With the
// preference "Make pasted Reference Designators unique" the copy of "#2"
// gets a designator of its own.
TEST_F(SheetWindowHandlerTest, APastedWireNeverEndsUnjoinedOnAnotherNet) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  gSchematicPrefs->namingOptions |= kUniquePastedRefDes;
  PinComponent(2, Point{100, 100});  // bounds 95..105, 80..100
  SheetText* refDes = AddSheetTextOfKind(sheet_, kTextRefDes, "#2");
  SetSheetTextOwnerId(refDes, 2);
  OffsetRect(&refDes->stored.bounds, 80, 80);
  // Its wire runs out to (100, 200) and stops there, open.
  SetSheetTool(sheet_, kWireTool);
  Click(Point{100, 100});
  Click(Point{100, 200});
  UserKeyDown(window_, kEscapeKey, 0);
  // Another net crosses (136, 236), where the copy's open end will land
  // (across the copy's wire: one run along it the paste steps past).
  PinComponent(3, Point{50, 236});
  FacingPin(4, Point{300, 236}, Point{310, 236});
  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{50, 236});
  Click(Point{300, 236});
  SetSheetTool(sheet_, kSelectTool);
  ASSERT_EQ(NetCount(), 2);
  Click(Point{100, 90});
  ASSERT_EQ(sheet_->selectedComponentCount, 1);
  UserKeyDown(window_, 'C', kEventControl);
  UserKeyDown(window_, 'V', kEventControl);
  gSchematicPrefs->namingOptions &= uint16_t(~kUniquePastedRefDes);
  ASSERT_EQ(ComponentCount(), 4);
  SheetComponent* copy = sheet_->lastComponent;
  EXPECT_EQ(copy->stored.position.h, 136);
  EXPECT_EQ(copy->stored.position.v, 136);
  // Every wire's open end lies off the other nets' copper; the crossing net
  // still joins only its own two pins.
  for (SheetNet* net = sheet_->firstNet; net; net = net->next)
    for (SheetWire* w : SheetNetWires(net))
      for (Point end : {w->startNode ? kNoSheetPoint : w->start, w->endNode ? kNoSheetPoint : w->end})
        EXPECT_FALSE(end.h == 236 && end.v > 50 && end.v < 300) << end.v << "," << end.h;
  EXPECT_EQ(NetCount(), 2);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  // The copy's designator is its own.
  SheetText* copied = FindComponentRefDesText(sheet_->firstText, copy->stored.componentId);
  ASSERT_NE(copied, nullptr);
  EXPECT_NE(SheetTextString(copied, sheet_->namePool), "#2");
  EXPECT_EQ(SheetTextString(copied, sheet_->namePool).substr(0, 1), "#");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// The tool strip's mirror turns what the tool is about to place, not the
// sheet: the place tool's library symbol (its drag image and the part the
// click places) and a net-symbol tool's symbol, whose outline follows the
// mouse as the place tool's does and goes without a trace.
TEST_F(SheetWindowHandlerTest, TheSymbolAboutToBePlacedIsMirroredAndDraggedByItsTool) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  auto ink = [&](Point p) { return InkAt(p); };
  auto moveTo = [&](Point p) { MoveMouseTo(p); };
  auto mirror = [&] {
    ClickCell(kSheetToolStripKind, ToolStripCells(), kMirrorHorizontalEntry);
    moveTo(Point{200, 300});
  };

  // The library symbol: its body right of the pin's end at (200, 300), the
  // pin reaching 10 to the left; mirrored, the body lies left, the pin right.
  ASSERT_NO_FATAL_FAILURE(TakeUpAmplifierToPlace());
  moveTo(Point{200, 300});
  EXPECT_TRUE(ink(Point{190, 315}));
  EXPECT_FALSE(ink(Point{190, 285}));
  mirror();
  EXPECT_TRUE(ink(Point{190, 285}));
  EXPECT_TRUE(ink(Point{200, 305}));
  EXPECT_FALSE(ink(Point{190, 315}));
  EXPECT_FALSE(SheetIsModified(sheet_));
  Click(Point{200, 300});
  ASSERT_EQ(ComponentCount(), 1);
  EXPECT_LE(sheet_->firstComponent->stored.bounds.right, 305);
  EXPECT_LT(sheet_->firstComponent->stored.bounds.left, 270);
  UserMouseMoved(Point{0, 0});
  RunNullEvent();
  SetSheetTool(sheet_, kSelectTool);
  CloseSymbolLibrary();
  EmptySheet();
  MainPaneRedrawn(window_);

  // A net symbol of a pin line from its origin 18 to the right ending in a
  // bar: dragged by its tool, mirrored to the left, placed as mirrored.
  GroundSymbol bar(false);
  constexpr int16_t kBarTool = GroundSymbol::kTool;
  NetSymbolEntry& entry = bar.entry;
  AppendSheetElement(NewNodeElement(Point{0, 0}, Point{0, 18}, 1, 1, 8, 1, 0, false), &entry.firstElement,
                     &entry.lastElement);
  AppendSheetElement(NewRectElement(kElementRect, Point{-8, 18}, Point{8, 21}, 1, 0, 0, false), &entry.firstElement,
                     &entry.lastElement);
  ClickPalette(kFirstPageButton + 2);
  ClickPalette(kBarTool);
  ASSERT_EQ(sheet_->currentTool, kBarTool);
  const QImage empty = GetWindowPaneImage(window_, kMainPane)->copy();
  moveTo(Point{200, 300});
  EXPECT_TRUE(ink(Point{200, 310}));
  EXPECT_TRUE(ink(Point{195, 318}));
  EXPECT_FALSE(ink(Point{195, 282}));
  mirror();
  EXPECT_TRUE(ink(Point{195, 282}));
  EXPECT_FALSE(ink(Point{195, 318}));
  UserMouseMoved(Point{0, 0});
  RunNullEvent();
  EXPECT_TRUE(*GetWindowPaneImage(window_, kMainPane) == empty);
  // Placed in free space and wired to a pin: the bar lies left as shown.
  PinComponent(1, Point{200, 100});
  moveTo(Point{200, 300});
  Click(Point{200, 300});
  Click(Point{200, 100});
  SheetComponent* symbol = nullptr;
  for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
    if (c->stored.componentFlags[0] & kComponentNetSymbol) symbol = c;
  ASSERT_NE(symbol, nullptr);
  EXPECT_LE(symbol->stored.bounds.right, 300);
  EXPECT_LE(symbol->stored.bounds.left, 282);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  // Another tool chosen and this one again: the symbol as its editor made it.
  SetSheetTool(sheet_, kSelectTool);
  ClickPalette(kBarTool);
  moveTo(Point{300, 300});
  EXPECT_TRUE(ink(Point{295, 318}));
  UserMouseMoved(Point{0, 0});
  RunNullEvent();
  SetSheetTool(sheet_, kSelectTool);
}

// A wire ends on a pin, a junction or another wire's open end when the click
// that ends it comes within a few pixels of it, the same number of pixels at
// every zoom, and stays open (out of the net) beyond. The wire comes from a
// pin at (100, 160) along v 100 towards the target at (100, 100); the click
// lands offset pixels right of the target's pixel.
TEST_F(SheetWindowHandlerTest, AWireEndsOnWhatItsClickComesWithinAFewPixelsOfAtEveryZoom) {
  enum Target { kPinTarget, kJunctionTarget, kOpenEndTarget };
  const Point target{100, 100};
  // The components whose pins the target joins.
  auto build = [&](Target kind) -> std::vector<int32_t> {
    SetSheetTool(sheet_, kStraightWireTool);
    switch (kind) {
      case kPinTarget:
        PinComponent(2, target);
        return {2};
      case kJunctionTarget:
        // Wires up, down and left of a junction; its right side is free.
        FacingPin(3, Point{60, 100}, Point{50, 100});
        FacingPin(4, Point{140, 100}, Point{150, 100});
        PinComponent(5, Point{100, 40});
        Click(Point{60, 100});
        Click(Point{140, 100});
        Click(Point{100, 40});
        Click(target);
        return {3, 4, 5};
      case kOpenEndTarget:
        PinComponent(6, Point{100, 40});
        Click(Point{100, 40});
        Click(target);
        UserKeyDown(window_, kEscapeKey, 0);
        return {6};
    }
    return {};
  };
  // The components whose pins share a net with the pin of component 1.
  auto joinedToStart = [&]() {
    std::vector<int32_t> ids;
    for (SheetNet* net = sheet_->firstNet; net; net = net->next) {
      bool start = false;
      std::vector<int32_t> here;
      for (SheetNetNode* node = net->firstNode; node; node = node->next)
        if (IsPinNode(node)) {
          start |= node->componentId == 1;
          if (node->componentId != 1) here.push_back(node->componentId);
        }
      if (start) ids = here;
    }
    std::sort(ids.begin(), ids.end());
    return ids;
  };
  for (int16_t zoom : {50, 100, 200})
    for (Target kind : {kPinTarget, kJunctionTarget, kOpenEndTarget})
      for (int16_t offset = 0; offset <= 12; ++offset) {
        SCOPED_TRACE("zoom " + std::to_string(zoom) + "%, target " + std::to_string(kind) + ", " +
                     std::to_string(offset) + " px");
        EmptySheet();
        SetViewScale(100, kSheetWindowKind);
        FacingPin(1, Point{100, 160}, Point{100, 170});
        const std::vector<int32_t> targetPins = build(kind);
        SetSheetTool(sheet_, kSelectTool);
        SetViewScale(zoom, kSheetWindowKind);
        ASSERT_EQ(sheet_->viewScale, zoom);
        SetSheetTool(sheet_, kStraightWireTool);
        Click(Point{100, 160});
        ASSERT_TRUE(ToolStateOf(sheet_).editInProgress);
        const Point pixel = Content(target);
        Rect b;
        GetWindowBounds(window_, &b);
        const Point at{pixel.v, int16_t(pixel.h + offset)};
        presenter_.QueueMousePath({Point{int16_t(b.top + at.v), int16_t(b.left + at.h)}});
        UserMouseDown(window_, at, kPrimaryButton, 0, 1);
        UpdateWindows();
        const bool within = offset <= kWireTargetPixels;
        EXPECT_EQ(ToolStateOf(sheet_).editInProgress, !within);
        UserKeyDown(window_, kEscapeKey, 0);
        EXPECT_EQ(joinedToStart(), within ? targetPins : std::vector<int32_t>{});
        EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
        EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
      }
  SetViewScale(100, kSheetWindowKind);
}

// A part copied without the part its wire leads to is pasted without that
// wire, which would end in free space: wired straight to another pin, or
// through a junction whose other wires stay behind. Copied with it, the wire
// comes along.
TEST_F(SheetWindowHandlerTest, APastedPartBringsNoWireThatWouldEndInFreeSpace) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  struct Case {
    const char* name;
    bool junction;       // a third pin wired to the middle of the wire
    bool bothCopied;     // the part at the wire's other end copied too
    int32_t pastedNets;  // nets the paste adds
  };
  const Case cases[] = {
      {"to another pin", false, false, 0},
      {"through a junction", true, false, 0},
      {"with the other part", false, true, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EmptySheet();
    PinComponent(2, Point{100, 100});  // bounds 95..105, 80..100
    FacingPin(3, Point{100, 200}, Point{100, 220});
    SetSheetTool(sheet_, kWireTool);
    Click(Point{100, 100});
    Click(Point{100, 200});
    if (c.junction) {
      FacingPin(4, Point{160, 150}, Point{170, 150});
      Click(Point{160, 150});
      Click(Point{100, 150});
    }
    SetSheetTool(sheet_, kSelectTool);
    ASSERT_EQ(NetCount(), 1);
    Click(Point{100, 90});
    if (c.bothCopied) Drag({Point{100, 215}}, kEventShift);
    ASSERT_EQ(sheet_->selectedComponentCount, c.bothCopied ? 2 : 1);
    UserKeyDown(window_, 'C', kEventControl);
    UserKeyDown(window_, 'V', kEventControl);
    EXPECT_EQ(NetCount(), 1 + c.pastedNets);
    // No wire end lies open: each rests on a pin or a junction.
    for (SheetNet* net = sheet_->firstNet; net; net = net->next)
      for (SheetWire* w : SheetNetWires(net)) {
        EXPECT_NE(w->startNode, nullptr) << w->start.v << "," << w->start.h;
        EXPECT_NE(w->endNode, nullptr) << w->end.v << "," << w->end.h;
      }
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  }
}

// A stretch whose corner falls on a pin's connection point would be drawn
// through the pin's diamond, looking joined: it turns the other way instead,
// and when that way turns on a pin too it is not drawn and the person is
// told; the wire stays open at its last point.
TEST_F(SheetWindowHandlerTest, AStretchNeverTurnsOnAPinItDoesNotJoin) {
  FacingPin(1, Point{100, 160}, Point{100, 170});
  PinComponent(2, Point{100, 100});
  for (int16_t zoom : {50, 100, 200}) {
    SCOPED_TRACE("zoom " + std::to_string(zoom));
    while (sheet_->firstNet) RemoveSheetNet(sheet_->firstNet, false, false);
    SetViewScale(zoom, kSheetWindowKind);
    UpdateWindows();
    SetSheetTool(sheet_, kStraightWireTool);
    Click(Point{100, 160});
    // Leaving its pin horizontally the stretch would turn at (100, 100), on
    // pin 2: it runs down first and turns at (140, 160).
    Click(Point{140, 100});
    EXPECT_TRUE(ToolStateOf(sheet_).editInProgress);
    UserKeyDown(window_, kEscapeKey, 0);
    UpdateWindows();
    ASSERT_EQ(NetCount(), 1);
    int32_t pins = 0;
    for (SheetNetNode* node = sheet_->firstNet->firstNode; node; node = node->next) pins += IsPinNode(node);
    EXPECT_EQ(pins, 1);
    for (SheetWire* w : SheetNetWires(sheet_->firstNet)) {
      ASSERT_EQ(w->vertexCount, 1);
      EXPECT_EQ(WireVertices(w)[0].v, 140);
      EXPECT_EQ(WireVertices(w)[0].h, 160);
    }
    // Nothing drawn between the pins along v 100.
    EXPECT_FALSE(InkAt(Point{100, 130}));
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  }
  // With a pin at the other corner too the stretch is refused.
  while (sheet_->firstNet) RemoveSheetNet(sheet_->firstNet, false, false);
  FacingPin(3, Point{140, 160}, Point{150, 160});
  SetViewScale(100, kSheetWindowKind);
  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{100, 160});
  const size_t messages = presenter_.Messages().size();
  Click(Point{140, 100});
  ASSERT_EQ(presenter_.Messages().size(), messages + 1);
  EXPECT_EQ(presenter_.Messages().back().request.text, kWireTurnsOnWireEndMessage);
  EXPECT_TRUE(ToolStateOf(sheet_).editInProgress);
  EXPECT_EQ(ToolStateOf(sheet_).anchor.h, 160);
  EXPECT_EQ(NetCount(), 0);
  UserKeyDown(window_, kEscapeKey, 0);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// A stretch drawn across a pin's connection point, a junction or another
// wire's open end that it does not end at would look joined to it without
// being so, and the net list would leave it out. A stretch with a corner
// turns the other way instead; a straight one is refused and the person told
// where to click, whichever way the wire is then ended. From U1's pin at
// (100, 100), leaving right, along v 100 across the point (100, 200) of each
// kind (or 2 points beside it, a pin's diamond touching the line): straight,
// or turning towards v 140; to U2's pin at h 300, or to free space 8 px
// beyond the point, ended by Escape or by a double click there. The same
// for a stretch that runs along another net's wire, crossing none of its
// points: it is drawn over that wire without being joined to it (on the
// former code the net list put U1 with U2 alone, R2 and R3 in a net apart).
TEST_F(SheetWindowHandlerTest, AStretchNeverRunsAcrossAPointItDoesNotJoin) {
  enum Crossed { kFreePin, kPinBeside, kWiredPin, kJunction, kOpenEnd, kAlongAWire };
  enum Ending { kClickOnAPin, kEscape, kDoubleClick };
  const Point crossed{100, 200};
  auto part = [&](int16_t id, const char* designator, Point pin, Point body) {
    FacingPin(id, pin, body);
    sheet_fixture::AddText(sheet_, kTextRefDes, designator, id);
  };
  auto build = [&](Crossed kind) {
    part(1, "U1", Point{100, 100}, Point{100, 90});
    SetSheetTool(sheet_, kStraightWireTool);
    switch (kind) {
      case kFreePin:
        // R2's pin hangs down onto the line.
        part(3, "R2", crossed, Point{90, 200});
        break;
      case kPinBeside:
        // R2's pin reaches up to 2 points below the line: its diamond touches it.
        part(3, "R2", Point{102, 200}, Point{112, 200});
        break;
      case kWiredPin:
        // The same pin wired down to R3's.
        part(3, "R2", crossed, Point{90, 200});
        part(4, "R3", Point{160, 200}, Point{170, 200});
        Click(crossed);
        Click(Point{160, 200});
        break;
      case kJunction:
        // R2 wired down to R3 across the line, where R4's wire, coming down
        // at h 180 and turning onto the line, joins it in a T.
        part(3, "R2", Point{40, 200}, Point{30, 200});
        part(4, "R3", Point{160, 200}, Point{170, 200});
        part(5, "R4", Point{60, 180}, Point{50, 180});
        Click(Point{40, 200});
        Click(Point{160, 200});
        Click(Point{60, 180});
        Click(crossed);
        break;
      case kOpenEnd:
        // R2's wire comes down onto the line and ends there.
        part(3, "R2", Point{40, 200}, Point{30, 200});
        Click(Point{40, 200});
        Click(crossed);
        UserKeyDown(window_, kEscapeKey, 0);
        break;
      case kAlongAWire:
        // R2's wire comes down onto the line at h 150, runs along it and
        // goes up again at h 190 to R3: its ends and nodes lie off the line.
        part(3, "R2", Point{40, 150}, Point{30, 150});
        part(4, "R3", Point{40, 190}, Point{30, 190});
        Click(Point{40, 150});
        Click(Point{100, 150});
        Click(Point{100, 190});
        Click(Point{40, 190});
        break;
    }
    SetSheetTool(sheet_, kSelectTool);
  };
  for (int16_t zoom : {50, 100, 200})
    for (Crossed kind : {kFreePin, kPinBeside, kWiredPin, kJunction, kOpenEnd, kAlongAWire})
      for (Ending ending : {kClickOnAPin, kEscape, kDoubleClick})
        for (bool straight : {true, false}) {
          SCOPED_TRACE("zoom " + std::to_string(zoom) + "%, crossed " + std::to_string(kind) + ", ending " +
                       std::to_string(ending) + (straight ? ", straight" : ", turning"));
          EmptySheet();
          SetViewScale(100, kSheetWindowKind);
          build(kind);
          ASSERT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
          const int16_t beyond = int16_t(crossed.h + 8 * 100 / zoom);
          const Point end{straight ? int16_t(100) : int16_t(140), ending == kClickOnAPin ? int16_t(300) : beyond};
          if (ending == kClickOnAPin) part(2, "U2", end, Point{end.v, int16_t(end.h + 10)});
          SetViewScale(zoom, kSheetWindowKind);
          ASSERT_EQ(sheet_->viewScale, zoom);
          SetSheetTool(sheet_, kStraightWireTool);
          Click(Point{100, 100});
          ASSERT_TRUE(ToolStateOf(sheet_).editInProgress);
          const size_t messages = presenter_.Messages().size();
          Click(end);
          if (ending == kEscape) UserKeyDown(window_, kEscapeKey, 0);
          if (ending == kDoubleClick) {
            presenter_.QueueMousePath({Global(end)});
            UserMouseDown(window_, Content(end), kPrimaryButton, 0, 2);
            UpdateWindows();
          }
          EXPECT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
          const std::vector<std::string> withU1 = ListedWith(WrittenNetList(), "U1 1");
          if (straight) {
            // Refused, and told (once a click), the wire open at U1 until Escape.
            EXPECT_EQ(withU1, std::vector<std::string>{});
            EXPECT_GT(presenter_.Messages().size(), messages);
            for (size_t m = messages; m < presenter_.Messages().size(); ++m)
              EXPECT_EQ(presenter_.Messages()[m].request.text,
                        kind == kAlongAWire ? kWireRunsAlongWireMessage : kWireRunsAcrossWireEndMessage);
            EXPECT_EQ(ToolStateOf(sheet_).editInProgress, ending != kEscape);
          } else {
            // Down first, then along v 140.
            EXPECT_EQ(presenter_.Messages().size(), messages);
            const std::vector<std::string> expected =
                ending == kClickOnAPin ? std::vector<std::string>{"U1 1", "U2 1"} : std::vector<std::string>{"U1 1"};
            EXPECT_EQ(withU1, expected);
          }
          UserKeyDown(window_, kEscapeKey, 0);
          EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
          EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
        }
  SetViewScale(100, kSheetWindowKind);
}

// A wire drawn from a pin along the pin's own wire and on past that wire's
// open end runs across a point of its own net: it is drawn, and takes the
// old wire into it.
TEST_F(SheetWindowHandlerTest, AStretchAlongItsOwnWirePastItsOpenEndIsDrawn) {
  FacingPin(1, Point{100, 100}, Point{100, 90});
  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{100, 100});
  Click(Point{100, 200});
  UserKeyDown(window_, kEscapeKey, 0);
  SetSheetTool(sheet_, kStraightWireTool);
  const size_t messages = presenter_.Messages().size();
  Click(Point{100, 100});
  Click(Point{100, 260});
  EXPECT_EQ(presenter_.Messages().size(), messages);
  UserKeyDown(window_, kEscapeKey, 0);
  ASSERT_EQ(NetCount(), 1);
  const std::vector<SheetWire*> wires = SheetNetWires(sheet_->firstNet);
  ASSERT_EQ(wires.size(), 1u);
  EXPECT_EQ(std::max(wires[0]->start.h, wires[0]->end.h), 260);
  EXPECT_EQ(wires[0]->vertexCount, 0);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// Escape ends a wire whose rubber line follows the mouse onto a pin: the
// line goes with it, so nothing is left drawn onto the pin's diamond.
TEST_F(SheetWindowHandlerTest, EscapeLeavesNoRubberLineOnThePinTheMouseIsOn) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  FacingPin(1, Point{100, 160}, Point{100, 170});
  PinComponent(2, Point{60, 80});
  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{100, 160});
  Click(Point{140, 130});
  ASSERT_TRUE(ToolStateOf(sheet_).editInProgress);
  // The rubber line runs across from (140, 130) to h 80, then up to the pin.
  MoveMouseTo(Point{60, 80});
  UpdateWindows();
  ASSERT_TRUE(InkAt(Point{140, 100}));
  ASSERT_TRUE(InkAt(Point{100, 80}));
  UserKeyDown(window_, kEscapeKey, 0);
  UpdateWindows();
  EXPECT_FALSE(InkAt(Point{140, 100}));
  EXPECT_FALSE(InkAt(Point{100, 80}));
  EXPECT_FALSE(InkAt(Point{70, 80}));
}

}  // namespace

namespace {

// A part drawn by its pin alone (a pin and no graphic element, its stored
// bounds empty, as the ASCII import leaves the parts of other writers'
// sheets) is drawn, wired, selected, moved, turned and deleted in the window
// as a part with a body is, and counts in the sheet's content: U1's pin at
// (100, 100) reaching left, P2's at (100, 300) reaching right to (100, 310),
// P2 drawn by its pin alone or with a body beyond the pin. Each row wires
// straight between the pins (either way round) and reads the written net
// list, or selects P2 with a marquee round it or a click on it and deletes
// it with the Delete key, drags it 40 points down and right, or turns it
// with the tool strip; the selection is lit, and the window then shows what
// a whole redraw shows. Once the pin alone was found nowhere (its search
// area was its empty bounds grown): the window never drew it, a wire ended
// on it was left open and the net list left P2 out, no click or marquee took
// P2, and the sheet's content left it out.
TEST_F(SheetWindowHandlerTest, APartDrawnByItsPinAloneIsWiredSelectedAndChangedAsAPartWithABody) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  UserKeyState(kVKEscape, false);  // Escape, pressed by earlier cases, is up: it would cancel the marquee
  enum Action { kWireToIt, kWireFromIt, kMarqueeAndDelete, kClickAndDelete, kDragToMove, kClickAndTurn };
  const Point u1Pin{100, 100}, p2Pin{100, 300}, onPin{100, 305};
  for (bool pinAlone : {true, false})
    for (Action action : {kWireToIt, kWireFromIt, kMarqueeAndDelete, kClickAndDelete, kDragToMove, kClickAndTurn}) {
      SCOPED_TRACE(std::string(pinAlone ? "pin alone" : "with a body") + ", action " + std::to_string(action));
      EmptySheet();
      ClearSheetSelection(sheet_);
      FacingPin(1, u1Pin, Point{100, 90});
      sheet_fixture::AddText(sheet_, kTextRefDes, "U1", 1);
      SheetComponent* p2 = PartP2(pinAlone);
      ASSERT_EQ(EmptyRect(&p2->stored.bounds), pinAlone);
      // P2's designator above its pin (a turn keeps it in the drawing area).
      OffsetRect(&sheet_fixture::AddText(sheet_, kTextRefDes, "P2", 2)->stored.bounds, 280, 60);
      Rect content{};
      GetSheetContentBounds(sheet_, &content, false);
      EXPECT_TRUE(PtInRect(onPin, &content));
      content = SheetContentBounds(sheet_);  // what a print tiles
      EXPECT_TRUE(PtInRect(onPin, &content));
      MainPaneRedrawn(window_);
      EXPECT_TRUE(InkAt(onPin));
      const Point grip{100, 308};  // on the pin's line (and on the body's edge)
      switch (action) {
        case kWireToIt:
        case kWireFromIt:
          SetSheetTool(sheet_, kStraightWireTool);
          Click(action == kWireToIt ? u1Pin : p2Pin);
          Click(action == kWireToIt ? p2Pin : u1Pin);
          SetSheetTool(sheet_, kSelectTool);
          EXPECT_EQ(ListedWith(WrittenNetList(), "U1 1"), (std::vector<std::string>{"P2 1", "U1 1"}));
          EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
          continue;
        case kMarqueeAndDelete:
          Click(Point{250, 250});
          Drag({Point{80, 280}, Point{120, 340}});
          break;
        case kClickAndDelete:
        case kClickAndTurn:
          Click(grip);
          break;
        case kDragToMove:
          Drag({grip, Point{120, 328}, Point{140, 348}});
          break;
      }
      EXPECT_EQ(sheet_->selectedComponentCount, 1);
      EXPECT_NE(p2->stored.componentFlags[0] & kComponentSelected, 0);
      Rect lit{};
      GetHiliteBounds(SheetHilite(sheet_), &lit);
      // Lit: the pin, or the body (which alone the bounds of a part with one hold).
      const Point shown = pinAlone ? (action == kDragToMove ? Point{140, 345} : onPin) : Point{100, 320};
      const int16_t moved = action == kDragToMove ? 40 : 0;
      EXPECT_TRUE(
          PtInRect(Point{int16_t(shown.v + (pinAlone ? 0 : moved)), int16_t(shown.h + (pinAlone ? 0 : moved))}, &lit))
          << lit.top << "," << lit.left << " " << lit.bottom << "," << lit.right;
      const SheetElement* pin = p2->lastElement;
      switch (action) {
        case kMarqueeAndDelete:
        case kClickAndDelete:
          UserKeyDown(window_, kDeleteKey, 0);
          ASSERT_EQ(ComponentCount(), 1);
          EXPECT_EQ(sheet_->firstComponent->stored.componentId, 1);
          break;
        case kDragToMove:
          EXPECT_TRUE(EqualPt(pin->head.points[0], Point{140, 340}));
          EXPECT_TRUE(EqualPt(pin->head.points[1], Point{140, 350}));
          break;
        case kClickAndTurn:
          ClickCell(kSheetToolStripKind, ToolStripCells(), kRotateRightEntry);
          // Upright now.
          EXPECT_EQ(pin->head.points[0].h, pin->head.points[1].h);
          EXPECT_NE(pin->head.points[0].v, pin->head.points[1].v);
          break;
        default:
          break;
      }
      const QImage after = MainPaneNow(window_);
      EXPECT_TRUE(after == MainPaneRedrawn(window_));
      // The selection's hilite inverts the pin; let go, the pin is drawn where
      // it now is, and nowhere else.
      Click(Point{250, 250});
      if (action == kDragToMove || action == kClickAndTurn) {
        const Point middle{int16_t((pin->head.points[0].v + pin->head.points[1].v) / 2),
                           int16_t((pin->head.points[0].h + pin->head.points[1].h) / 2)};
        EXPECT_TRUE(InkAt(middle));
      }
      if (action != kClickAndTurn) {
        EXPECT_FALSE(InkAt(onPin));
      }
      EXPECT_TRUE(MainPaneNow(window_) == MainPaneRedrawn(window_));
    }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace

namespace {

// The texts a person makes appear on a part drawn by its pin alone land
// beside its pin, as those of a part with a body land beside the body: P2's
// pin at (100, 300) reaching right to (100, 310), alone or with a body beyond
// it. A double click on P2 opens its item dialog, where the designator, the
// name and the value are typed and shown; or Text > Hide/Show text shows the
// names, which gives P2 a name text. The designator goes left above the part
// (right edge 2 left of it, bottom 10 above it), the name above it (left edge
// 4 right of its left), the value below it (top 4 below it); each is drawn in
// the window, inside the drawing area. Once the texts of a part of a pin alone
// were placed by its empty bounds: near (32767, 32767) or above the sheet's
// top, outside the drawing area.
TEST_F(SheetWindowHandlerTest, TextsShownOnAPartDrawnByItsPinAloneLandBesideThePart) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  enum Route { kItemDialog, kHideShowNames };
  const Point p2Pin{100, 300};
  for (bool pinAlone : {true, false})
    for (Route route : {kItemDialog, kHideShowNames}) {
      SCOPED_TRACE(std::string(pinAlone ? "pin alone" : "with a body") +
                   (route == kItemDialog ? ", item dialog" : ", Hide/Show text"));
      EmptySheet();
      ClearSheetSelection(sheet_);
      SheetComponent* p2 = PartP2(pinAlone);
      ASSERT_EQ(EmptyRect(&p2->stored.bounds), pinAlone);
      p2->stored.symbolName = InternPoolText(sheet_->namePool, "CONN", 4, nullptr);
      MainPaneRedrawn(window_);
      // What the texts go beside: the pin's line and its drawn bounds, or the body.
      const SheetElement* pin = p2->lastElement;
      Rect part = p2->stored.bounds;
      if (pinAlone) {
        part = pin->head.bounds;
        for (const Point p : pin->head.points)
          part = Rect{std::min(part.top, p.v), std::min(part.left, p.h), std::max(part.bottom, p.v),
                      std::max(part.right, p.h)};
      }
      if (route == kItemDialog) {
        presenter_.ExpectDialog(kComponentInfoDialogId)
            .ExpectText(3, "CONN")
            .Paste(4, "P2")
            .Toggle(8)
            .Toggle(9)
            .Paste(5, "10K")
            .Toggle(10)
            .Hit(1);
        const Point onPart{100, 308};  // on the pin's line, clear of its end (and on the body's edge)
        presenter_.QueueMousePath({Global(onPart)});
        UserMouseDown(window_, Content(onPart), kPrimaryButton, 0, 2);
        UpdateWindows();
      } else {
        presenter_.ExpectDialog(kHideShowTextDialogId).Hit(kScopeAllText).Toggle(1).Hit(kShowTexts);
        EXPECT_EQ(SendCommand(window_, kHideShowTextCommand, 0), 1);
      }
      ASSERT_TRUE(presenter_.Clean()) << presenter_.Report();
      SheetText *refDes = nullptr, *name = nullptr, *value = nullptr;
      for (SheetText* t = sheet_->firstText; t; t = t->next) {
        if (t->stored.ownerId != 2) continue;
        if (t->stored.textKind == kTextRefDes) refDes = t;
        if (t->stored.textKind == kTextName) name = t;
        if (t->stored.textKind == kTextValue) value = t;
      }
      ASSERT_NE(name, nullptr);
      EXPECT_EQ(SheetTextString(name, sheet_->namePool), "CONN");
      EXPECT_EQ(name->stored.bounds.bottom, part.top - 10);
      EXPECT_EQ(name->stored.bounds.left, part.left + 4);
      std::vector<SheetText*> shown{name};
      if (route == kItemDialog) {
        ASSERT_NE(refDes, nullptr);
        ASSERT_NE(value, nullptr);
        EXPECT_EQ(refDes->stored.bounds.bottom, part.top - 10);
        EXPECT_EQ(refDes->stored.bounds.right, part.left - 2);
        EXPECT_EQ(value->stored.bounds.top, part.bottom + 4);
        EXPECT_EQ(value->stored.bounds.left, part.left);
        shown.push_back(refDes);
        shown.push_back(value);
      }
      UpdateWindows();
      for (SheetText* t : shown) {
        const Rect& r = t->stored.bounds;
        SCOPED_TRACE(SheetTextString(t, sheet_->namePool));
        EXPECT_FALSE(TextFlagsWord(t) & kTextFlagHidden);
        // Next to the pin, inside the drawing area.
        EXPECT_TRUE(r.top >= kDrawingArea.top && r.left >= kDrawingArea.left && r.bottom <= kDrawingArea.bottom &&
                    r.right <= kDrawingArea.right)
            << r.top << "," << r.left << " " << r.bottom << "," << r.right;
        EXPECT_LT(std::max(std::abs(r.top - p2Pin.v), std::abs(r.bottom - p2Pin.v)), 60);
        EXPECT_LT(std::max(std::abs(r.left - p2Pin.h), std::abs(r.right - p2Pin.h)), 80);
        bool ink = false;
        for (int16_t v = r.top; v < r.bottom && !ink; ++v)
          for (int16_t h = r.left; h < r.right && !ink; ++h) ink = InkAt(Point{v, h});
        EXPECT_TRUE(ink);
      }
      EXPECT_TRUE(MainPaneNow(window_) == MainPaneRedrawn(window_));
    }
}

// A pin's connection point or a wire's open end brought to rest on a wire's
// middle, a junction, a free pin or another wire's open end of another net
// would be drawn joined without being so (the net list leaves the part out):
// a part dragged, nudged by the arrow keys, turned, placed from the library
// or pasted, or a wire's open end or a junction dragged, is refused with a message and
// everything stays as it was, not marked changed. One grid step beside the
// point (not touching) the move is made as before, and a drag is undone. R2's
// pin (or its wire's open end, or its net's junction) comes to rest at the point (100, 200) or 10
// points below it, each way bringing it up from below.
TEST_F(SheetWindowHandlerTest, APinNeverComesToRestOnWhatItIsNotJoinedTo) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  enum Target { kWireMiddle, kJunction, kFreePin, kOpenEnd };
  enum Way { kDrag, kKeys, kTurn, kPlace, kPaste, kWireEnd, kJunctionDrag };
  const Point target{100, 200};
  auto part = [&](int16_t id, const char* designator, Point pin, Point body) {
    FacingPin(id, pin, body);
    SheetText* t = sheet_fixture::AddText(sheet_, kTextRefDes, designator, id);
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagHidden));
  };
  // R2: its pin at pin, its pin line to the body at 10 points down (or
  // right), the body 20 points on.
  auto r2 = [&](Point pin, bool across) {
    const Point body = across ? Point{pin.v, int16_t(pin.h + 10)} : Point{int16_t(pin.v + 10), pin.h};
    part(7, "R2", pin, body);
    SheetComponent* c = sheet_->lastComponent;
    const Point far =
        across ? Point{int16_t(pin.v + 5), int16_t(pin.h + 30)} : Point{int16_t(pin.v + 30), int16_t(pin.h + 5)};
    const Point near = across ? Point{int16_t(pin.v - 5), body.h} : Point{body.v, int16_t(pin.h - 5)};
    AppendSheetElement(NewRectElement(kElementRect, near, far, 1, 0, 0, false), &c->firstElement, &c->lastElement);
    GetComponentBounds(c);
    return c;
  };
  auto build = [&](Target kind) {
    part(1, "U1", Point{100, 100}, Point{100, 90});
    part(2, "U2", Point{100, 300}, Point{100, 310});
    SetSheetTool(sheet_, kStraightWireTool);
    if (kind == kWireMiddle || kind == kJunction) {
      Click(Point{100, 100});
      Click(Point{100, 300});
    }
    if (kind == kJunction || kind == kOpenEnd) {
      // U3's wire comes down onto the point: a T on U1's wire, or an open end.
      part(3, "U3", Point{40, 200}, Point{30, 200});
      Click(Point{40, 200});
      Click(target);
      if (kind == kOpenEnd) UserKeyDown(window_, kEscapeKey, 0);
    }
    if (kind == kFreePin) part(5, "U5", target, Point{90, 200});
    SetSheetTool(sheet_, kSelectTool);
  };
  TakeUpAmplifierToPlace();
  const Point ampPin = AmplifierPin();
  SetSheetTool(sheet_, kSelectTool);
  for (Target kind : {kWireMiddle, kJunction, kFreePin, kOpenEnd})
    for (Way way : {kDrag, kKeys, kTurn, kPlace, kPaste, kWireEnd, kJunctionDrag})
      for (int16_t off : {0, 10}) {
        SCOPED_TRACE("target " + std::to_string(kind) + ", way " + std::to_string(way) + ", off " +
                     std::to_string(off));
        EmptySheet();
        build(kind);
        const Point at{int16_t(target.v + off), target.h};
        auto shifted = [](Point p, int v, int h) { return Point{int16_t(p.v + v), int16_t(p.h + h)}; };
        SheetComponent* mover = nullptr;
        Point start{};
        switch (way) {
          case kDrag:
            mover = r2(start = shifted(at, 40, 0), false);
            break;
          case kKeys:
            mover = r2(start = shifted(at, 3, 0), false);
            break;
          case kTurn:
            mover = r2(start = shifted(at, 20, -20), true);
            break;
          case kPaste:
            mover = r2(start = shifted(at, -36, -36), false);
            break;
          case kWireEnd:
            // R2's wire runs left from its pin 20 points below and stops
            // open there, below the point.
            part(7, "R2", shifted(at, 20, 40), shifted(at, 20, 50));
            start = shifted(at, 20, 0);
            SetSheetTool(sheet_, kStraightWireTool);
            Click(shifted(at, 20, 40));
            Click(start);
            UserKeyDown(window_, kEscapeKey, 0);
            SetSheetTool(sheet_, kSelectTool);
            break;
          case kJunctionDrag:
            // R8 wired to R2 across, and R9 up to the junction in between, 20
            // points below the point.
            part(7, "R2", shifted(at, 20, 40), shifted(at, 20, 50));
            part(8, "R8", shifted(at, 20, -40), shifted(at, 20, -50));
            part(9, "R9", shifted(at, 50, 0), shifted(at, 60, 0));
            start = shifted(at, 20, 0);
            SetSheetTool(sheet_, kStraightWireTool);
            Click(shifted(at, 20, -40));
            Click(shifted(at, 20, 40));
            Click(shifted(at, 50, 0));
            Click(start);
            SetSheetTool(sheet_, kSelectTool);
            break;
          case kPlace:
            break;
        }
        const std::string before = WrittenNetList();
        const std::vector<std::string> withU1 = ListedWith(before, "U1 1");
        if (mover) Click(shifted(start, way == kTurn ? 0 : 20, way == kTurn ? 20 : 0));
        sheet_->sheetState[0] &= uint8_t(~kSheetModified);
        const int32_t components = ComponentCount();
        const size_t messages = presenter_.Messages().size();
        switch (way) {
          case kDrag:
            Drag({shifted(start, 20, 0), shifted(start, 0, 0), shifted(at, 20, 0)});
            break;
          case kKeys:
            for (int n = 0; n < 3; ++n) UserKeyDown(window_, kUpArrowKey, 0);
            break;
          case kTurn: {
            const Point centre = shifted(start, 0, 20);
            const int16_t code =
                EqualPt(RotatePointAbout(start, centre, kRotate90), at) ? int16_t(kRotate90) : int16_t(kRotateMinus90);
            ASSERT_TRUE(EqualPt(RotatePointAbout(start, centre, code), at));
            TransformPlacementOrSelection(sheet_, code);
            break;
          }
          case kPlace:
            ClickPalette(kPlaceSymbolTool);
            Click(shifted(at, -ampPin.v, -ampPin.h));
            SetSheetTool(sheet_, kSelectTool);
            break;
          case kPaste:
            UserKeyDown(window_, 'C', kEventControl);
            UserKeyDown(window_, 'V', kEventControl);
            break;
          case kWireEnd:
            // Its stretch grabbed and dragged up by 20: the open end with it.
            Drag({shifted(start, 0, 10), shifted(start, -10, 10), shifted(at, 0, 10)});
            break;
          case kJunctionDrag:
            Drag({start, shifted(start, -10, 0), at});
            break;
        }
        auto junctionAt = [&](Point p) { return FindSheetNetAtPoint(sheet_, &p, true, 4) != nullptr; };
        // The pin that came to rest (or would have): the mover's, or the new part's.
        const bool adds = way == kPlace || way == kPaste;
        // A paste goes on 36 points to the next place, which is clear.
        const bool steps = way == kPaste && off == 0;
        const bool refused = off == 0 && !steps;
        if (refused) {
          // Each of the three nudges is refused.
          EXPECT_EQ(presenter_.Messages().size(), messages + (way == kKeys ? 3 : 1));
          if (presenter_.Messages().size() > messages) {
            EXPECT_EQ(presenter_.Messages().back().request.text, kRestsOnUnjoinedMessage);
          }
          EXPECT_FALSE(SheetIsModified(sheet_));
          EXPECT_EQ(ComponentCount(), components);
          if (mover) {
            EXPECT_TRUE(EqualPt(mover->firstElement->head.points[0], start));
          }
          if (way == kWireEnd) {
            SheetWire* w = WireEndingAt(start);
            EXPECT_TRUE(w && w->vertexCount == 0);
          }
          if (way == kJunctionDrag) {
            EXPECT_TRUE(junctionAt(start));
          }
          EXPECT_EQ(WrittenNetList(), before);
        } else {
          EXPECT_EQ(presenter_.Messages().size(), messages);
          EXPECT_EQ(ComponentCount(), components + (adds ? 1 : 0));
          if (way == kWireEnd) {
            EXPECT_NE(WireEndingAt(at), nullptr);
          } else if (way == kJunctionDrag) {
            EXPECT_TRUE(junctionAt(at));
          } else {
            SheetComponent* rested = adds ? sheet_->lastComponent : mover;
            const Point pin = rested->firstElement->head.kind == kElementNode
                                  ? rested->firstElement->head.points[0]
                                  : shifted(rested->stored.position, ampPin.v, ampPin.h);
            EXPECT_TRUE(EqualPt(pin, steps ? shifted(at, 36, 36) : at)) << pin.v << "," << pin.h;
          }
          EXPECT_EQ(ListedWith(WrittenNetList(), "U1 1"), withU1);
          if (way == kDrag) {
            // Undo gives the part back where it was.
            UndoSheetChange(sheet_);
            EXPECT_TRUE(EqualPt(mover->firstElement->head.points[0], start));
          }
        }
        // R2 joins nothing more (its pin holds the dragged wire alone, or its
        // net through the junction).
        const std::vector<std::string> withR2 = ListedWith(WrittenNetList(), "R2 1");
        if (way == kJunctionDrag) {
          EXPECT_EQ(withR2, (std::vector<std::string>{"R2 1", "R8 1", "R9 1"}));
        } else {
          EXPECT_TRUE(withR2.empty() || withR2 == std::vector<std::string>{"R2 1"}) << withR2.size();
        }
        EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
        EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
        ClearSheetSelection(sheet_);
      }
  SetSheetTool(sheet_, kSelectTool);
  CloseSymbolLibrary();
}

// What the sheet draws, sorted: each part's designator and pin, each wire's
// points (from the end that sorts first) and each junction.
std::vector<std::string> DrawnSheet(SheetRecord* sheet) {
  std::vector<std::string> drawn;
  auto point = [](Point p) { return std::to_string(p.v) + "," + std::to_string(p.h); };
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
    drawn.push_back(GetSheetComponentRefDes(c, sheet, false) + " " + point(c->firstElement->head.points[0]));
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      if (!IsPinNode(node)) drawn.push_back("junction " + point(node->stored.position));
    for (SheetWire* w : SheetNetWires(net)) {
      std::vector<std::string> points{point(w->start)};
      for (int16_t i = 0; i < w->vertexCount; ++i) points.push_back(point(WireVertices(w)[i]));
      points.push_back(point(w->end));
      std::vector<std::string> back(points.rbegin(), points.rend());
      std::string line = "wire";
      for (const std::string& q : std::min(points, back)) line += " " + q;
      drawn.push_back(line);
    }
  }
  std::sort(drawn.begin(), drawn.end());
  return drawn;
}

// Cut then Paste puts a wired part back exactly where it was, with its
// wires joined as they were: the drawing and the net list are as before the
// cut. Its wire to a part left behind is joined again to that part's pin
// (free, or holding another wire), or to the junction it ended on (which
// the cut keeps, fixed, for it: also when the junction is left with one
// wire, to U1, as two parts are cut). Pasted a second time, 36 points on, the
// wire would end in free space where it was joined: it is left out, and the
// message says so. The former code dropped that wire from the cut's scrap,
// so the part came back joined to nothing (the net list empty, or without
// it), without a word.
TEST_F(SheetWindowHandlerTest, CutThenPasteGivesAWiredPartBackJoinedAsItWas) {
  RunNullEvent();
  SelectWindow(window_);
  // A part whose pin at pin reaches out of its body at body; the body a box
  // 20 points on, where a click selects the part.
  auto part = [&](int16_t id, const char* designator, Point pin, Point body) {
    SheetComponent* c = FacingPin(id, pin, body);
    const int16_t dv = int16_t(body.v - pin.v), dh = int16_t(body.h - pin.h);
    const Point far{int16_t(body.v + 2 * dv + (dh ? 5 : 0)), int16_t(body.h + 2 * dh + (dv ? 5 : 0))};
    const Point near{int16_t(body.v - (dh ? 5 : 0)), int16_t(body.h - (dv ? 5 : 0))};
    AppendSheetElement(NewRectElement(kElementRect, Point{std::min(near.v, far.v), std::min(near.h, far.h)},
                                      Point{std::max(near.v, far.v), std::max(near.h, far.h)}, 1, 0, 0, false),
                       &c->firstElement, &c->lastElement);
    GetComponentBounds(c);
    SheetText* t = sheet_fixture::AddText(sheet_, kTextRefDes, designator, id);
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagHidden));
    ReserveNumber(sheet_->componentIdSet, id, kMaxSixteenBitNumber);  // as a placed part's
    return Point{int16_t(body.v + dv), int16_t(body.h + dh)};         // inside the body
  };
  enum Wiring { kPinToPin, kToAJunction, kToAPinHoldingAWire, kTwoCutAtAJunction };
  for (Wiring wiring : {kPinToPin, kToAJunction, kToAPinHoldingAWire, kTwoCutAtAJunction}) {
    SCOPED_TRACE("wiring " + std::to_string(wiring));
    EmptySheet();
    part(1, "U1", Point{100, 100}, Point{100, 90});
    Point cut = part(2, "U2", Point{100, 300}, Point{100, 310});
    Point alsoCut = cut;
    SetSheetTool(sheet_, kStraightWireTool);
    Click(Point{100, 100});
    Click(Point{100, 300});
    if (wiring == kToAJunction || wiring == kTwoCutAtAJunction) {
      // U3 wired up to a junction in the middle of U1's wire; U3 is cut
      // (and U2 with it, the junction keeping U1's wire alone).
      cut = part(3, "U3", Point{200, 200}, Point{210, 200});
      Click(Point{200, 200});
      Click(Point{100, 200});
    } else if (wiring == kToAPinHoldingAWire) {
      // U3 wired to U1's pin too, which then holds two wires.
      part(3, "U3", Point{200, 100}, Point{210, 100});
      Click(Point{200, 100});
      Click(Point{100, 100});
    }
    SetSheetTool(sheet_, kSelectTool);
    const std::string netList = WrittenNetList();
    const std::vector<std::string> drawn = DrawnSheet(sheet_);
    ASSERT_FALSE(ListedWith(netList, "U1 1").empty());
    const size_t messages = presenter_.Messages().size();
    Click(cut);
    if (wiring == kTwoCutAtAJunction) Drag({alsoCut}, kEventShift);
    // The cut parts' pins, and where the cut set the scrap's origin.
    std::vector<std::pair<std::string, Point>> cutPins;
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
      if (c->stored.componentFlags[0] & kComponentSelected)
        cutPins.emplace_back(GetSheetComponentRefDes(c, sheet_, false), c->firstElement->head.points[0]);
    UserKeyDown(window_, 'X', kEventControl);
    const Point cutOrigin = gSheetScrap.origin;
    ASSERT_NE(DrawnSheet(sheet_), drawn);
    UserKeyDown(window_, 'V', kEventControl);
    EXPECT_EQ(presenter_.Messages().size(), messages);
    EXPECT_EQ(WrittenNetList(), netList);
    EXPECT_EQ(DrawnSheet(sheet_), drawn);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    // Once more: 36 points on, the wire to what stayed is left out, and said.
    UserKeyDown(window_, 'V', kEventControl);
    EXPECT_EQ(presenter_.Messages().size(), messages + 1);
    const std::string said = presenter_.Messages().size() > messages ? presenter_.Messages().back().request.text : "";
    EXPECT_EQ(said.rfind(wiring == kTwoCutAtAJunction ? "The paste left out 2 wires: the wire from "
                                                      : "The paste left out the wire from ",
                         0),
              0u)
        << said;
    EXPECT_NE(said.find(wiring == kToAJunction || wiring == kTwoCutAtAJunction ? " to a junction, " : " to U1 pin 1, "),
              std::string::npos)
        << said;
    EXPECT_EQ(ListedWith(WrittenNetList(), "U1 1"), ListedWith(netList, "U1 1"));
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    // And at a click near the drawing area's left edge, 200 points right of
    // where that wire, left out, would begin: the paste lands at the click.
    const Point clicked{400, 100};
    Click(clicked);
    UserKeyDown(window_, 'V', kEventControl);
    EXPECT_EQ(presenter_.Messages().size(), messages + 2);
    const Point landed = SnapScrapPoint(sheet_->stored.gridStep, clicked);
    for (const auto& [part, pin] : cutPins) {
      const Point expected{int16_t(pin.v + landed.v - cutOrigin.v), int16_t(pin.h + landed.h - cutOrigin.h)};
      int32_t found = 0;
      for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
        found +=
            (c->stored.componentFlags[0] & kComponentSelected) && EqualPt(c->firstElement->head.points[0], expected);
      EXPECT_EQ(found, 1) << part << " expected at " << expected.v << "," << expected.h;
    }
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    ClearSheetSelection(sheet_);
  }
}

// The example's sheet (examples/AMP.ASC), its library's two symbols drawn
// in it: R1 wired up to the +5V symbol, R2 down to the GND symbol, both to
// the junction MID with U1's pin 3, U1's follower wire from pin 2 to pin 1.
// R3 (with the shared GND) is wired to the GND symbol too, at a junction on
// its pin.
std::string ExampleSheetAscii(bool sharedGround) {
  std::string text =
      "*QUORL_VODEVAVORE\r\n*VERSION        03.60\r\n*PLATFORM       WINDOWS\r\n*UNITS          72\r\n"
      "*GRID           9\r\n*NET_PREFIX     \"N:\"\r\n*REF_PREFIX     \"U\"\r\n"
      "*STYLE (1) \"Arial\" SIZE=10\r\n"
      "*DECAL (1) \"RES\"\r\n   RECT [1,0,9,20]\r\n"
      "   NODE [5,-10] [5,0]\r\n      PINNUMBER [8,-8] \"1\"\r\n"
      "   NODE [5,30] [5,20]\r\n      PINNUMBER [8,28] \"2\"\r\n"
      "*DECAL (2) \"OPAMP\"\r\n   POLY [0,0] [0,40] [40,20] [0,0]\r\n"
      "   NODE [-10,10] [0,10]\r\n      PINNUMBER [-9,8] \"3\"\r\n"
      "   NODE [-10,30] [0,30]\r\n      PINNUMBER [-9,28] \"2\"\r\n"
      "   NODE [50,20] [40,20]\r\n      PINNUMBER [42,18] \"1\"\r\n"
      "*DECAL (3) \"+5V\"\r\n   NODE [0,10] [0,0]\r\n   LINE [-6,0] [6,0]\r\n"
      "*DECAL (4) \"GND\"\r\n   NODE [0,-10] [0,0]\r\n   LINE [-6,0] [6,0]\r\n"
      "*COMP \"R1\" DECAL=1 [100,100] INDEX=1\r\n*COMP \"R2\" DECAL=1 [100,200] INDEX=2\r\n"
      "*COMP \"U1\" DECAL=2 [200,150] INDEX=3\r\n";
  if (sharedGround) text += "*COMP \"R3\" DECAL=1 [40,200] INDEX=6\r\n";
  text +=
      "*NETSYMBOL DECAL=3 [105,60] INDEX=4\r\n*NETSYMBOL DECAL=4 [105,260] INDEX=5\r\n"
      "*NET \"+5V\"\r\n   (1:\"1\") [105,80] (NETSYM:4)\r\n"
      "*NET \"GND\"\r\n   (2:\"2\") [105,240] (NETSYM:5)\r\n";
  if (sharedGround) text += "   (6:\"2\") [45,250] (NETSYM:5)\r\n";
  return text +
         "*NET \"MID\"\r\n   JUNCTION (1) [105,160]\r\n   (1:\"2\") [105,150] (J:1)\r\n"
         "   (2:\"1\") [105,170] (J:1)\r\n   (3:\"3\") [170,160] (J:1)\r\n"
         "*NET \"\"\r\n   (3:\"2\") [180,180] [180,200] [270,200] [270,170] (3:\"1\")\r\n*END\r\n";
}

// Cut then Paste of the example's parts, clicked and cut in the sheet window
// with Ctrl+X and put back with Ctrl+V: the drawing and the net list come
// back as they were, with one symbol of each name. A resistor's net symbol,
// wired to it alone, goes with it (the sheet shows none of it until the
// paste) and comes back with it; one wired to a part left behind (R3, with
// the shared GND) stays, keeping R3 on GND, and the wire to it comes back.
// Delete takes what the cut takes: the symbol wired to the part alone goes
// with it, the shared one stays with R3. An ASCII export between the cut and
// the paste (which tidies the sheet's nets first) keeps the junction MID the
// cut kept for the wire back. The former code's cut took the symbol into the
// scrap and left it on the sheet too: the paste back was refused (its pin
// would lie on the one left), and Delete left the symbol wired to nothing.
TEST_F(SheetWindowHandlerTest, CutThenPasteGivesTheExamplesPartsBackWithOneSymbolEach) {
  struct Row {
    const char* name;
    std::vector<Point> clicks;  // on the parts' bodies, the later ones with Shift
    bool sharedGround;
    bool del;          // Delete instead of Cut (and no paste)
    bool exportAscii;  // File > Export > ASCII Database... between the cut and the paste
    int32_t symbolsLeft;
  };
  const Point r1{110, 105}, r2{210, 105}, r3{210, 45}, u1{170, 215};
  const Row rows[] = {
      {"R1", {r1}, false, false, false, 1},
      {"R2", {r2}, false, false, false, 1},
      {"R1 and R2", {r1, r2}, false, false, false, 0},
      {"U1", {u1}, false, false, false, 2},
      {"R2 sharing GND with R3", {r2}, true, false, false, 2},
      {"R2 and R3 sharing GND", {r2, r3}, true, false, false, 1},
      {"R2, an export between", {r2}, false, false, true, 1},
      {"R2 deleted", {r2}, false, true, false, 1},
      {"R2 sharing GND deleted", {r2}, true, true, false, 2},
  };
  auto symbols = [](const SheetRecord* sheet) {
    int32_t n = 0;
    for (const SheetComponent* c = sheet->firstComponent; c; c = c->next)
      n += (c->stored.componentFlags[0] & kComponentNetSymbol) != 0;
    return n;
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    testing_platform::WriteWholeFile(scratch_.File("AMP.ASC"), ExampleSheetAscii(row.sharedGround));
    FSSpec spec{};
    ASSERT_EQ(FSMakeFSSpec(scratch_.Path(), "AMP.ASC", &spec), noErr);
    presenter_.ExpectDialog(1043).Hit(1);  // opened as an untitled drawing: Proceed
    sheet_ = OpenSheetDocumentInWindow(&spec);
    ASSERT_NE(sheet_, nullptr);
    window_ = static_cast<WindowRef>(sheet_->window);
    ASSERT_NE(window_, nullptr);
    gCurrentSheet = sheet_;
    sheet_->stored.gridLock = 0;
    SelectWindow(window_);
    UpdateWindows();
    const std::string netList = WrittenNetList();
    const std::vector<std::string> drawn = DrawnSheet(sheet_);
    ASSERT_EQ(symbols(sheet_), 2);
    ASSERT_EQ(ListedWith(netList, "R2 1"), (std::vector<std::string>{"R1 2", "R2 1", "U1 3"}));
    const size_t messages = presenter_.Messages().size();
    Click(row.clicks.front());
    for (size_t k = 1; k < row.clicks.size(); ++k) Drag({row.clicks[k]}, kEventShift);
    ASSERT_EQ(sheet_->selectedComponentCount, int16_t(row.clicks.size()));
    // R3, left behind, keeps the GND it shares with the part cut or deleted
    // (the net list written in between, as File > Export > Report writes it).
    const bool r3Stays = row.sharedGround && !EqualPt(row.clicks.back(), r3);
    if (row.del)
      UserKeyDown(window_, kDeleteKey, 0);
    else
      UserKeyDown(window_, 'X', kEventControl);
    EXPECT_EQ(symbols(sheet_), row.symbolsLeft);
    EXPECT_EQ(WrittenNetList().find("GND\tR3\t2\r\n") != std::string::npos, r3Stays);
    if (row.del) {
      // R2 is gone, MID joins R1 and U1 still.
      EXPECT_EQ(ListedWith(WrittenNetList(), "R1 2"), (std::vector<std::string>{"R1 2", "U1 3"}));
    } else {
      if (row.exportAscii) {
        presenter_.ExpectDialog(1037).Hit(1);
        files_.SaveFile(scratch_.File("BETWEEN.ASC"));
        EXPECT_EQ(DoMenuCommandId(nullptr, 223), 1);
        // The file holds the junction kept as the junction it is, and reads.
        FSSpec written{};
        ASSERT_EQ(FSMakeFSSpec(scratch_.Path(), "BETWEEN.ASC", &written), noErr);
        AsciiImportResult read;
        EXPECT_TRUE(ImportSchematicAsciiFile(&written, &read)) << read.errorCode;
        if (read.sheet) DisposeSheetRecord(read.sheet);
      }
      UserKeyDown(window_, 'V', kEventControl);
      EXPECT_EQ(presenter_.Messages().size(), messages);
      EXPECT_EQ(symbols(sheet_), 2);
      EXPECT_EQ(WrittenNetList(), netList);
      EXPECT_EQ(DrawnSheet(sheet_), drawn);
    }
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    EXPECT_TRUE(files_.Clean()) << files_.Report();
    ClearSheetSelection(sheet_);
    ClearSheetModified(sheet_);
    CloseSheetWindow(window_);
  }
  sheet_ = nullptr;
  window_ = nullptr;
}

// Copy and Paste, again and again, into the sheet the copy came from: each
// copy lands clear of the sheet's copper, joined as the copied parts were
// (a net of its own each, of their two pins), going on 36 points at a time
// past the places where a pin of it would lie on a wire (U1's pin 36 points
// on lies on the copied wire's level stretch, and each copy's pin on the
// one before). The former code refused the first paste already, and every
// later one.
TEST_F(SheetWindowHandlerTest, CopiesPastedOneAfterAnotherLandClearAndJoinedAsCopied) {
  RunNullEvent();
  SelectWindow(window_);
  FacingPin(1, Point{100, 100}, Point{100, 90});
  FacingPin(2, Point{136, 300}, Point{136, 310});
  for (int16_t id : {1, 2}) {
    SheetText* t = sheet_fixture::AddText(sheet_, kTextRefDes, id == 1 ? "U1" : "U2", id);
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagHidden));
  }
  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{100, 100});
  Click(Point{136, 100});
  Click(Point{136, 300});
  SetSheetTool(sheet_, kSelectTool);
  UserKeyDown(window_, 'A', kEventControl);
  UserKeyDown(window_, 'C', kEventControl);
  const size_t messages = presenter_.Messages().size();
  for (int copies = 1; copies <= 3; ++copies) {
    SCOPED_TRACE("copy " + std::to_string(copies));
    UserKeyDown(window_, 'V', kEventControl);
    EXPECT_EQ(presenter_.Messages().size(), messages);
    // Each copy 72 points on from the one before (the step between them
    // lands U1's copy on the wire of the one before).
    const int16_t on = int16_t(72 * copies);
    const Point pins[2] = {Point{int16_t(100 + on), int16_t(100 + on)}, Point{int16_t(136 + on), int16_t(300 + on)}};
    int32_t found = 0;
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
      for (const Point& pin : pins) found += EqualPt(c->firstElement->head.points[0], pin);
    EXPECT_EQ(found, 2);
    // The net list: the copied net and one of two pins for each copy.
    const std::string netList = WrittenNetList();
    int32_t nets = 0;
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next) {
      const std::vector<std::string> with = ListedWith(netList, GetSheetComponentRefDes(c, sheet_, false) + " 1");
      EXPECT_EQ(with.size(), 2u) << GetSheetComponentRefDes(c, sheet_, false);
      ++nets;
    }
    EXPECT_EQ(nets, 2 * (copies + 1));
    EXPECT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ClearSheetSelection(sheet_);
}

// A copied wired pair whose wire, pasted at the first place 36 points on,
// would run through a third part's free pin, through another net's open
// end, or along another net's wire (each drawn joined, not joined) goes on
// to the next clear place, 72 points on, where its wire runs clear: the
// copy joins its own two pins and the other part stays out of its net.
TEST_F(SheetWindowHandlerTest, APastedWireNeverRunsAcrossWhatItDoesNotJoin) {
  struct Row {
    const char* name;
    std::vector<Point> wire;  // another part's pin (X3, the first point), then the wire drawn from it
  };
  // The copy's wire at the first place runs level at v 136 from h 136 to 236.
  const Row rows[] = {
      {"a free pin", {Point{136, 186}}},
      {"an open end", {Point{250, 186}, Point{136, 186}}},
      {"along a wire", {Point{60, 150}, Point{136, 150}, Point{136, 220}}},
  };
  RunNullEvent();
  SelectWindow(window_);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    EmptySheet();
    auto designate = [&](int16_t id, const char* designator) {
      ReserveNumber(sheet_->componentIdSet, id, kMaxSixteenBitNumber);
      SheetText* t = sheet_fixture::AddText(sheet_, kTextRefDes, designator, id);
      SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagHidden));
    };
    FacingPin(1, Point{100, 100}, Point{100, 90});
    FacingPin(2, Point{100, 200}, Point{100, 210});
    designate(1, "U1");
    designate(2, "U2");
    SetSheetTool(sheet_, kStraightWireTool);
    Click(Point{100, 100});
    Click(Point{100, 200});
    SetSheetTool(sheet_, kSelectTool);
    UserKeyDown(window_, 'A', kEventControl);
    UserKeyDown(window_, 'C', kEventControl);
    ClearSheetSelection(sheet_);
    const Point pin = row.wire.front();
    FacingPin(3, pin, Point{int16_t(pin.v + (pin.v > 136 ? 10 : -10)), pin.h});
    designate(3, "X3");
    if (row.wire.size() > 1) {
      SetSheetTool(sheet_, kStraightWireTool);
      for (Point p : row.wire) Click(p);
      UserKeyDown(window_, kEscapeKey, 0);
      SetSheetTool(sheet_, kSelectTool);
    }
    ASSERT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
    const std::string before = WrittenNetList();
    const size_t messages = presenter_.Messages().size();
    UserKeyDown(window_, 'V', kEventControl);
    EXPECT_EQ(presenter_.Messages().size(), messages);
    ASSERT_EQ(ComponentCount(), 5);
    // The copies of U1 and U2 (the last two parts) 72 points on.
    std::vector<Point> pasted;
    std::string where;
    for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
      if (c->stored.componentFlags[0] & kComponentSelected) {
        pasted.push_back(c->firstElement->head.points[0]);
        where += std::to_string(pasted.back().v) + "," + std::to_string(pasted.back().h) + " ";
      }
    EXPECT_EQ(where, "172,172 172,272 ");
    EXPECT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
    // X3 lies in the net it lay in before; the copy's net holds its two pins.
    const std::string after = WrittenNetList();
    EXPECT_EQ(ListedWith(after, "X3 1"), ListedWith(before, "X3 1"));
    int32_t copiedNets = 0;
    for (SheetNet* net = sheet_->firstNet; net; net = net->next) {
      int32_t pins = 0;
      for (SheetNetNode* node = net->firstNode; node; node = node->next)
        pins += IsPinNode(node) &&
                std::any_of(pasted.begin(), pasted.end(), [&](Point p) { return EqualPt(p, node->stored.position); });
      copiedNets += pins == 2;
    }
    EXPECT_EQ(copiedNets, 1);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
    ClearSheetSelection(sheet_);
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// On a sheet where every place the paste would go on to lies on a wire (a
// wire running through each of them), the paste is refused: the
// message says where it would have landed first, that the next places are
// taken too, and that a click on a free spot places it; the sheet is as it
// was. A click on a free spot and Paste then put the copy there.
TEST_F(SheetWindowHandlerTest, APasteWithNoClearPlaceSaysWhereAndAClickPlacesIt) {
  RunNullEvent();
  SelectWindow(window_);
  // R7, its pin at (27, 27) reaching up out of a box below it.
  SheetComponent* r7 = FacingPin(7, Point{27, 27}, Point{37, 27});
  AppendSheetElement(NewRectElement(kElementRect, Point{37, 22}, Point{57, 32}, 1, 0, 0, false), &r7->firstElement,
                     &r7->lastElement);
  GetComponentBounds(r7);
  // A wire through each of (27 + 36k, 27 + 36k), k = 1 to 10, from the pin
  // of a part 20 points left of it to an open end 20 points right of it.
  for (int16_t k = 1; k <= 10; ++k) {
    const int16_t at = int16_t(27 + 36 * k);
    FacingPin(int16_t(10 + k), Point{at, int16_t(at - 20)}, Point{at, int16_t(at - 30)});
    SetSheetTool(sheet_, kStraightWireTool);
    Click(Point{at, int16_t(at - 20)});
    Click(Point{at, int16_t(at + 20)});
    UserKeyDown(window_, kEscapeKey, 0);
  }
  SetSheetTool(sheet_, kSelectTool);
  Click(Point{48, 27});
  ASSERT_TRUE(r7->stored.componentFlags[0] & kComponentSelected);
  UserKeyDown(window_, 'C', kEventControl);
  const Point origin = gSheetScrap.origin;
  const std::string netList = WrittenNetList();
  const int32_t components = ComponentCount();
  sheet_->sheetState[0] &= uint8_t(~kSheetModified);
  const size_t messages = presenter_.Messages().size();
  UserKeyDown(window_, 'V', kEventControl);
  ASSERT_EQ(presenter_.Messages().size(), messages + 1);
  const std::string& said = presenter_.Messages().back().request.text;
  EXPECT_EQ(said, PasteNowhereMessage(Point{int16_t(origin.v + 36), int16_t(origin.h + 36)}, kPasteTries));
  EXPECT_NE(said.find("paste again"), std::string::npos);
  EXPECT_EQ(ComponentCount(), components);
  EXPECT_FALSE(SheetIsModified(sheet_));
  EXPECT_EQ(WrittenNetList(), netList);
  // A click on a free spot on the grid, and the paste lands there.
  const Point spot{27, 405};
  Click(spot);
  UserKeyDown(window_, 'V', kEventControl);
  EXPECT_EQ(presenter_.Messages().size(), messages + 1);
  ASSERT_EQ(ComponentCount(), components + 1);
  const Point pin = sheet_->lastComponent->firstElement->head.points[0];
  EXPECT_TRUE(EqualPt(pin, Point{int16_t(spot.v + 27 - origin.v), int16_t(spot.h + 27 - origin.h)}))
      << pin.v << "," << pin.h;
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ClearSheetSelection(sheet_);
}

// A resistor dragged across a wire so that both its pins rest on it would
// short its own pins in the drawing and join neither in the net list: the
// drag is refused and the resistor stays where it was.
TEST_F(SheetWindowHandlerTest, APartMovedAcrossAWireDoesNotShortItsOwnPins) {
  RunNullEvent();
  SelectWindow(window_);
  auto designate = [&](int16_t id, const char* designator) {
    SheetText* t = sheet_fixture::AddText(sheet_, kTextRefDes, designator, id);
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagHidden));
  };
  FacingPin(1, Point{40, 400}, Point{30, 400});
  designate(1, "X1");
  FacingPin(2, Point{200, 400}, Point{210, 400});
  designate(2, "X2");
  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{40, 400});
  Click(Point{200, 400});
  SetSheetTool(sheet_, kSelectTool);
  // R3 upright beside the wire, its pins at v 80 and 120, h 440.
  SheetComponent* r3 = NewSheetComponent();
  r3->stored.componentId = 3;
  r3->stored.position = Point{80, 440};
  AppendSheetElement(NewNodeElement(Point{80, 440}, Point{90, 440}, 1, 1, 0, 1, 0, false), &r3->firstElement,
                     &r3->lastElement);
  AppendSheetElement(NewNodeElement(Point{120, 440}, Point{110, 440}, 1, 2, 0, 1, 1, false), &r3->firstElement,
                     &r3->lastElement);
  AppendSheetElement(NewRectElement(kElementRect, Point{90, 435}, Point{110, 445}, 1, 0, 0, false), &r3->firstElement,
                     &r3->lastElement);
  GetComponentBounds(r3);
  AppendSheetComponent(r3, &sheet_->firstComponent, &sheet_->lastComponent);
  designate(3, "R3");
  const std::string before = WrittenNetList();
  sheet_->sheetState[0] &= uint8_t(~kSheetModified);
  const size_t messages = presenter_.Messages().size();
  Drag({Point{100, 440}, Point{100, 420}, Point{100, 400}});
  ASSERT_EQ(presenter_.Messages().size(), messages + 1);
  EXPECT_EQ(presenter_.Messages().back().request.text, kRestsOnUnjoinedMessage);
  EXPECT_EQ(r3->stored.position.h, 440);
  EXPECT_FALSE(SheetIsModified(sheet_));
  const std::string after = WrittenNetList();
  EXPECT_EQ(after, before);
  EXPECT_EQ(ListedWith(after, "X1 1"), (std::vector<std::string>{"X1 1", "X2 1"}));
  EXPECT_EQ(ListedWith(after, "R3 1"), std::vector<std::string>{});
  EXPECT_EQ(ListedWith(after, "R3 2"), std::vector<std::string>{});
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// A sheet drawn before such moves were refused may hold a pin already lying
// on a wire it is not joined to: the arrow keys take it off again (the first
// two nudges still touch the wire, as it did), and once off, a nudge back
// onto the wire is refused.
TEST_F(SheetWindowHandlerTest, APinAlreadyLyingOnAWireItIsNotJoinedToCanBeNudgedOff) {
  RunNullEvent();
  SelectWindow(window_);
  FacingPin(1, Point{100, 100}, Point{90, 100});
  FacingPin(2, Point{300, 100}, Point{310, 100});
  SetSheetTool(sheet_, kStraightWireTool);
  Click(Point{100, 100});
  Click(Point{300, 100});
  SetSheetTool(sheet_, kSelectTool);
  // R2's pin on the middle of that wire, its body to the right.
  SheetComponent* r2 = FacingPin(7, Point{200, 100}, Point{200, 110});
  const std::string before = WrittenNetList();
  Click(Point{200, 108});
  ASSERT_TRUE(r2->stored.componentFlags[0] & kComponentSelected);
  const size_t messages = presenter_.Messages().size();
  for (int n = 0; n < 3; ++n) UserKeyDown(window_, kRightArrowKey, 0);
  EXPECT_EQ(presenter_.Messages().size(), messages);
  EXPECT_TRUE(EqualPt(r2->firstElement->head.points[0], Point{200, 103}));
  // Back by one: 2 points from the wire, touching it again.
  UserKeyDown(window_, kLeftArrowKey, 0);
  ASSERT_EQ(presenter_.Messages().size(), messages + 1);
  EXPECT_EQ(presenter_.Messages().back().request.text, kRestsOnUnjoinedMessage);
  EXPECT_TRUE(EqualPt(r2->firstElement->head.points[0], Point{200, 103}));
  EXPECT_EQ(WrittenNetList(), before);
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ClearSheetSelection(sheet_);
}

// A wire that a move stretches or carries along would be drawn across a
// pin's connection point, a junction or an open end of another net, along
// another net's wire, or turning on another net's wire corner (drawn as a
// plain crossing), looking joined without being so while the net list leaves
// it out: the move is refused with a message and everything stays as it was,
// not marked changed. One grid step beside it the move is made as before,
// with nothing said, and the moved wire's net joins nothing more. The point
// (100, 200) is a free pin, a junction, an open end or the corner of another
// net's wire (arms up and right); the way of moving is a drag of a part, an
// arrow key, a quarter turn (each stretching a straight wire from R2's pin to
// R8's on a slant through the point, or, for the corner, carrying an L-shaped
// wire whole with R2 and R8 onto it), a drag of a wire's segment (its arm
// stretched through the point) or of a junction (its wire turned and
// stretched through the point), or Replace Selection (the amplifier's pin
// 1 put above the point, the wire of R2's pin moved to it through the point);
// the step is 10 points down (across a slant or a corner) or right (across an
// upright arm). A slant is checked as a level wire is: it is refused also when
// it passes within 2 points of the point in both coordinates (the pin's
// diamond, the junction's dot): R8 put 1, 3, 5 or 8 points further right, the
// slant passes within 0.23 to 1.94 points of it in both coordinates (0.3 to 2.7
// points square to the wire); put 10 points right, 2.2 to 2.4 points (3.1 to
// 3.4 square), the move is made. An arrow key moves R2's pin 1 point, and the
// slant's middle half that: its rows start at the nearest place above where the
// slant is clear of the point, and the one press brings the slant within the 2
// points (or, where the move is made, beside them). On the former code every
// exact row and every slanted row within the 2 points was let through without a
// word.
TEST_F(SheetWindowHandlerTest, WhatAMoveStretchesNeverRunsAcrossWhatItDoesNotJoin) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  enum Target { kFreePin, kJunction, kOpenEnd, kCorner };
  enum Way { kDrag, kKeys, kTurn, kSegmentDrag, kJunctionDrag, kReplace };
  const Point target{100, 200};
  auto shifted = [](Point p, int v, int h) { return Point{int16_t(p.v + v), int16_t(p.h + h)}; };
  // Edit > Replace Selection puts the amplifier's pin 1 where R2 stands.
  constexpr uint16_t kReplaceSelection = 312;
  TakeUpAmplifierToPlace();
  SetSheetTool(sheet_, kSelectTool);
  const Point ampPin = AmplifierPin();
  auto part = [&](int16_t id, const char* designator, Point pin, Point body) {
    return DesignatedPart(id, designator, pin, body);
  };
  // A part whose pin faces right, its body 10 to 30 points left of the pin:
  // grabbed 20 points left of it.
  auto leftBodied = [&](int16_t id, const char* designator, Point pin) {
    SheetComponent* c = part(id, designator, pin, shifted(pin, 0, -10));
    AppendSheetElement(NewRectElement(kElementRect, shifted(pin, -5, -30), shifted(pin, 5, -10), 1, 0, 0, false),
                       &c->firstElement, &c->lastElement);
    GetComponentBounds(c);
    return c;
  };
  auto build = [&](Target kind) {
    SetSheetTool(sheet_, kStraightWireTool);
    switch (kind) {
      case kFreePin:
        part(5, "U5", target, Point{90, 200});
        break;
      case kJunction:
        // U3's wire comes down onto U1's wire to U2 in a T.
        part(1, "U1", Point{100, 100}, Point{100, 90});
        part(2, "U2", Point{100, 300}, Point{100, 310});
        part(3, "U3", Point{40, 200}, Point{30, 200});
        Click(Point{100, 100});
        Click(Point{100, 300});
        Click(Point{40, 200});
        Click(target);
        break;
      case kOpenEnd:
        part(3, "U3", Point{40, 200}, Point{30, 200});
        Click(Point{40, 200});
        Click(target);
        UserKeyDown(window_, kEscapeKey, 0);
        break;
      case kCorner:
        // U3's wire comes down onto the point and turns right there to U6.
        part(3, "U3", Point{40, 200}, Point{30, 200});
        part(6, "U6", Point{100, 260}, Point{100, 270});
        Click(Point{40, 200});
        Click(target);
        Click(Point{100, 260});
        break;
    }
    SetSheetTool(sheet_, kSelectTool);
  };
  auto wire = [&](Point from, Point to) {
    SetSheetTool(sheet_, kStraightWireTool);
    Click(from);
    Click(to);
    SetSheetTool(sheet_, kSelectTool);
  };
  auto junctionAt = [&](Point p) { return FindSheetNetAtPoint(sheet_, &p, true, 4) != nullptr; };
  // How far right of where the slant would run through the point R8 stands:
  // within the 2 points below kBeyond.
  constexpr int16_t kBeyond = 10;
  const struct { int16_t off, miss; } rows[] = {{0, 0}, {0, 1}, {0, 3}, {0, 5}, {0, 8}, {0, kBeyond}, {10, 0}};
  for (Target kind : {kFreePin, kJunction, kOpenEnd, kCorner})
    for (Way way : {kDrag, kKeys, kTurn, kSegmentDrag, kJunctionDrag, kReplace})
      for (const auto [off, miss] : rows) {
        // A turn carries no wire whole: it meets the corner in no row.
        if (kind == kCorner && way == kTurn) continue;
        const bool slant = (way == kDrag || way == kKeys || way == kTurn) && kind != kCorner;
        if (miss && !slant) continue;
        const bool refused = off == 0 && miss < kBeyond;
        SCOPED_TRACE("target " + std::to_string(kind) + ", way " + std::to_string(way) + ", off " +
                     std::to_string(off) + ", miss " + std::to_string(miss));
        EmptySheet();
        ClearSheetSelection(sheet_);
        build(kind);
        ASSERT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
        const bool upright = way == kSegmentDrag || way == kJunctionDrag || way == kReplace;
        const Point at = upright ? shifted(target, 0, off) : shifted(target, off, 0);
        const bool carried = kind == kCorner && !upright;
        SheetComponent* r2 = nullptr;
        Point before{}, after{};  // R2's pin, or the point that shows the moved wire
        Point grab{};
        int16_t code = 0;
        switch (way) {
          case kDrag:
          case kKeys:
          case kTurn: {
            if (carried) {
              // An L from R2's pin 60 left of its corner to R8's pin 60 below it.
              const Point corner = way == kDrag ? shifted(at, 120, 0) : shifted(at, 1, 0);
              r2 = leftBodied(7, "R2", shifted(corner, 0, -60));
              part(8, "R8", shifted(corner, 60, 0), shifted(corner, 70, 0));
              wire(shifted(corner, 0, -60), shifted(corner, 60, 0));
              ASSERT_NE(WireEndingAt(shifted(corner, 60, 0)), nullptr);
              ASSERT_EQ(PointsFrom(WireEndingAt(shifted(corner, 60, 0)), shifted(corner, 60, 0)),
                        (std::vector<std::pair<int, int>>{
                            {corner.v + 60, corner.h}, {corner.v, corner.h}, {corner.v, corner.h - 60}}));
              before = shifted(corner, 0, -60);
              after = shifted(at, 0, -60);
              grab = shifted(before, 0, -20);
              Click(grab);
              Drag({shifted(corner, 67, 3)}, kEventShift);
              break;
            }
            // R2's pin comes to rest about 60 up and left of the point, R8's
            // pin as far down and right of it: the wire between them runs
            // through it.
            const Point wanted = shifted(at, -60, -60);
            after = wanted;
            if (way == kDrag) before = Point{int16_t(at.v + 60), wanted.h};
            if (way == kKeys) {
              // One press down from the nearest place above that leaves the
              // slant to R8 clear of the point.
              const Point q = shifted(at, 60, 60 + miss);
              int16_t k = 1;
              while (TouchesSquareAround(target, shifted(wanted, -k, 0), q)) ++k;
              before = shifted(wanted, -k, 0);
            }
            if (way == kTurn) {
              // About R2's centre, 15 left of its pin: the turn that brings
              // the pin up.
              for (int16_t c : {int16_t(kRotate90), int16_t(kRotateMinus90)}) {
                const Point d = RotatePointAbout(Point{0, 15}, Point{0, 0}, c);
                if (d.v > 0) code = c, before = shifted(wanted, -d.v, 15 - d.h);
              }
            }
            r2 = leftBodied(7, "R2", before);
            if (way == kTurn) {
              // Where the turn takes the pin, about the centre the turn finds.
              const Rect b = ComponentExtent(r2);
              Point centre{int16_t((b.top + b.bottom) / 2), int16_t((b.left + b.right) / 2)};
              SnapWiringPoint(&centre);
              after = RotatePointAbout(before, centre, code);
            }
            const Point q{int16_t(2 * at.v - after.v), int16_t(2 * at.h - after.h + miss)};
            part(8, "R8", q, shifted(q, 0, 10));
            // The slant a move brings: through the point, or within the 2
            // points of it in both coordinates, or beyond them.
            ASSERT_EQ(TouchesSquareAround(target, after, q), refused);
            if (way == kKeys) {
              ASSERT_FALSE(TouchesSquareAround(target, before, q));
            }
            // Drawn level from beside R8, R2 put where the move starts.
            const Point drawn{q.v, before.h};
            auto carry = [&](Point from, Point to) {
              if (EqualPt(from, to)) return;
              Click(shifted(from, 0, -20));
              MoveSheetSelection(sheet_, int16_t(to.h - from.h), int16_t(to.v - from.v));
              ClearSheetSelection(sheet_);
            };
            carry(before, drawn);
            wire(drawn, q);
            carry(drawn, before);
            ASSERT_TRUE(EqualPt(r2->firstElement->head.points[0], before));
            grab = shifted(before, 0, -20);
            Click(grab);
            break;
          }
          case kSegmentDrag:
            // From R2's pin 80 below the point up to v 120, right 60 and down
            // to R8's pin: the level stretch dragged up to v 60.
            r2 = part(7, "R2", shifted(at, 80, 0), shifted(at, 90, 0));
            part(8, "R8", shifted(at, 80, 60), shifted(at, 90, 60));
            SetSheetTool(sheet_, kStraightWireTool);
            Click(shifted(at, 80, 0));
            Click(shifted(at, 20, 0));
            Click(shifted(at, 20, 60));
            Click(shifted(at, 80, 60));
            SetSheetTool(sheet_, kSelectTool);
            before = shifted(at, 20, 0);
            after = shifted(at, -40, 0);
            break;
          case kJunctionDrag:
            // R2's pin 40 below the point, wired right to R8 through a
            // junction 60 right of it, and R9 below the junction: the junction
            // dragged up 80 turns the wire to R2 up through the point.
            r2 = part(7, "R2", shifted(at, 40, 0), shifted(at, 40, -10));
            part(8, "R8", shifted(at, 40, 120), shifted(at, 40, 130));
            part(9, "R9", shifted(at, 100, 60), shifted(at, 110, 60));
            SetSheetTool(sheet_, kStraightWireTool);
            Click(shifted(at, 40, 0));
            Click(shifted(at, 40, 120));
            Click(shifted(at, 100, 60));
            Click(shifted(at, 40, 60));
            SetSheetTool(sheet_, kSelectTool);
            ASSERT_TRUE(junctionAt(shifted(at, 40, 60)));
            before = shifted(at, 40, 60);
            after = shifted(at, -40, 60);
            break;
          case kReplace:
            // R2's pin 40 below the point, wired down to R8's; the
            // amplifier's pin 1 comes 80 above the point, and the wire's
            // start moves there, up through the point.
            before = shifted(at, 40, 0);
            after = shifted(at, -80, 0);
            r2 = part(7, "R2", before, shifted(before, -10, 0));
            r2->stored.position = shifted(after, -ampPin.v, -ampPin.h);
            part(8, "R8", shifted(at, 80, 0), shifted(at, 90, 0));
            wire(before, shifted(at, 80, 0));
            Click(shifted(before, -8, 0));
            ASSERT_TRUE(r2->stored.componentFlags[0] & kComponentSelected);
            break;
        }
        ASSERT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
        const std::string netList = WrittenNetList();
        sheet_->sheetState[0] &= uint8_t(~kSheetModified);
        const size_t messages = presenter_.Messages().size();
        switch (way) {
          case kDrag:
            Drag({grab, shifted(grab, (after.v - before.v) / 2, 0), shifted(grab, after.v - before.v, 0)});
            break;
          case kKeys:
            UserKeyDown(window_, carried ? kUpArrowKey : kDownArrowKey, 0);
            break;
          case kTurn:
            TransformPlacementOrSelection(sheet_, code);
            break;
          case kSegmentDrag:
            Drag({shifted(before, 0, 30), shifted(before, -30, 30), shifted(after, 0, 30)});
            break;
          case kJunctionDrag:
            Drag({before, shifted(before, -40, 0), after});
            break;
          case kReplace:
            EXPECT_EQ(SendCommand(window_, kReplaceSelection, 0), 1);
            break;
        }
        // Where the moved thing is: R2's pin, the segment's corner, the junction.
        auto standsAt = [&](Point p) {
          if (way == kJunctionDrag) return junctionAt(p);
          if (way == kReplace) {
            SheetWire* w = WireEndingAt(shifted(at, 80, 0));
            return w && PointsFrom(w, shifted(at, 80, 0)).back() == std::pair<int, int>{p.v, p.h};
          }
          if (way == kSegmentDrag) {
            SheetWire* w = WireEndingAt(shifted(at, 80, 0));
            return w && w->vertexCount >= 1 && PointsFrom(w, shifted(at, 80, 0))[1] == std::pair<int, int>{p.v, p.h};
          }
          return EqualPt(r2->firstElement->head.points[0], p);
        };
        if (refused) {
          EXPECT_EQ(presenter_.Messages().size(), messages + 1);
          const std::string told =
              presenter_.Messages().size() > messages ? presenter_.Messages().back().request.text : std::string();
          EXPECT_TRUE(told == kMoveRunsWireAcrossMessage || told == kMoveRunsWireAlongMessage) << told;
          EXPECT_FALSE(SheetIsModified(sheet_));
          EXPECT_TRUE(standsAt(before));
          EXPECT_EQ(WrittenNetList(), netList);
        } else {
          EXPECT_EQ(presenter_.Messages().size(), messages);
          EXPECT_TRUE(standsAt(after));
          // R2 stays with its own net alone.
          const std::vector<std::string> withR2 = ListedWith(WrittenNetList(), "R2 1");
          if (way == kJunctionDrag) {
            EXPECT_EQ(withR2, (std::vector<std::string>{"R2 1", "R8 1", "R9 1"}));
          } else {
            EXPECT_EQ(withR2, (std::vector<std::string>{"R2 1", "R8 1"}));
          }
        }
        EndWiringCase();
      }
  SetSheetTool(sheet_, kSelectTool);
  CloseSymbolLibrary();
}

// A bus bar dragged across its length takes its entries along: the last
// corner of each moves with it and the stretch before that corner grows. One
// that would grow across a free pin or the open end of another net's wire is
// refused, and the bar and its entry stay as they were; one grid step below
// that point the bar moves. The former code moved it without a word.
TEST_F(SheetWindowHandlerTest, ABusBarNeverStretchesItsEntriesAcrossWhatTheyDoNotJoin) {
  enum Target { kFreePin, kOpenEnd };
  for (Target kind : {kFreePin, kOpenEnd})
    for (int16_t off : {0, 10}) {
      SCOPED_TRACE("target " + std::to_string(kind) + ", off " + std::to_string(off));
      while (sheet_->firstBus) RemoveSheetBus(sheet_->firstBus, false, false);
      EmptySheet();
      BrokenOutPin();
      Handle bus = sheet_->firstBus;
      ASSERT_NE(bus, 0);
      SheetWire* entry = WireEndingAt(Point{200, 300});
      ASSERT_NE(entry, nullptr);
      ASSERT_GE(entry->vertexCount, 1);
      const std::vector<std::pair<int, int>> shape = PointsFrom(entry, Point{200, 300});
      // The stretch from the pin to the entry's corner, level: 20 beyond
      // the corner the bar's drag (40 left) takes it across the point.
      const Point corner{int16_t(shape[shape.size() - 2].first), int16_t(shape[shape.size() - 2].second)};
      ASSERT_EQ(corner.v, 200);
      const Point at{int16_t(corner.v + off), int16_t(corner.h - 20)};
      if (kind == kFreePin) {
        FacingPin(5, at, Point{int16_t(at.v - 10), at.h});
      } else {
        // U3's wire comes up onto the point and ends there.
        FacingPin(3, Point{int16_t(at.v + 60), at.h}, Point{int16_t(at.v + 70), at.h});
        SetSheetTool(sheet_, kStraightWireTool);
        Click(Point{int16_t(at.v + 60), at.h});
        Click(at);
        UserKeyDown(window_, kEscapeKey, 0);
        SetSheetTool(sheet_, kSelectTool);
      }
      sheet_fixture::AddText(sheet_, kTextRefDes, "U5", kind == kFreePin ? 5 : 3);
      ASSERT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
      const Rect bar = SegmentsOf(bus)[0].rect;
      const std::string netList = WrittenNetList();
      ClearSheetModified(sheet_);
      const size_t messages = presenter_.Messages().size();
      Drag({Point{170, 200}, Point{170, 180}, Point{170, 160}});
      if (off == 0) {
        EXPECT_EQ(presenter_.Messages().size(), messages + 1);
        if (presenter_.Messages().size() > messages) {
          EXPECT_EQ(presenter_.Messages().back().request.text, kMoveRunsWireAcrossMessage);
        }
        EXPECT_EQ(SegmentsOf(bus)[0].rect.left, bar.left);
        EXPECT_EQ(PointsFrom(entry, Point{200, 300}), shape);
        EXPECT_FALSE(SheetIsModified(sheet_));
        EXPECT_EQ(WrittenNetList(), netList);
      } else {
        EXPECT_EQ(presenter_.Messages().size(), messages);
        EXPECT_EQ(SegmentsOf(bus)[0].rect.left, bar.left - 40);
        EXPECT_EQ(ListedWith(WrittenNetList(), "U5 1").size(), kind == kFreePin ? 0u : 1u);
      }
      EndWiringCase();
    }
}

// R2 and R3, each wired to a part of its own, replaced at once by the
// amplifier (Edit > Replace Selection): their new pins are weighed against
// one another, not only against the sheet. Both new pins at one point (the
// wires moved to them meeting there) would be drawn joined while the net list
// keeps the nets apart: both are left as they were. Or R3's new pin would
// rest on a free pin, so that R3 stays with its wire through the point
// (200, 200), where R2's new pin comes: R2 is left too. One grid step aside
// (R3's pin 10 right, R2's 10 below the wire) R2 is replaced. Whatever is
// replaced or left, the window then shows what a whole redraw shows. On the
// former code both were replaced at the one point, and R2 was put down on
// R3's wire; later R2 was replaced beside R3, left, but not drawn.
TEST_F(SheetWindowHandlerTest, PartsReplacedAtOnceAreWeighedAgainstOneAnother) {
  RunNullEvent();
  SelectWindow(window_);
  enum Case { kPinOnPin, kOnTheWireOfOneLeft };
  constexpr uint16_t kReplaceSelection = 312;
  TakeUpAmplifierToPlace();
  SetSheetTool(sheet_, kSelectTool);
  const Point ampPin = AmplifierPin();
  auto shifted = [](Point p, int v, int h) { return Point{int16_t(p.v + v), int16_t(p.h + h)}; };
  auto part = [&](int16_t id, const char* designator, Point pin, Point body) {
    return DesignatedPart(id, designator, pin, body);
  };
  auto wire = [&](Point from, Point to) {
    SetSheetTool(sheet_, kStraightWireTool);
    Click(from);
    Click(to);
    SetSheetTool(sheet_, kSelectTool);
  };
  // Replaced, R2's new pin lands here (the amplifier's pin 1 put there).
  auto landsAt = [&](SheetComponent* c, Point p) { c->stored.position = shifted(p, -ampPin.v, -ampPin.h); };
  const Point target{200, 200};
  for (Case kind : {kPinOnPin, kOnTheWireOfOneLeft})
    for (int16_t off : {0, 10}) {
      SCOPED_TRACE("case " + std::to_string(kind) + ", off " + std::to_string(off));
      EmptySheet();
      ClearSheetSelection(sheet_);
      // Each part's body on the side away from its wire.
      const Point r2Pin = kind == kPinOnPin ? Point{240, 200} : Point{140, 200}, r3Pin{200, 240};
      const int16_t r3Body = kind == kPinOnPin ? -10 : 10;
      SheetComponent* r2 = part(2, "R2", r2Pin, shifted(r2Pin, -10, 0));
      SheetComponent* r3 = part(3, "R3", r3Pin, shifted(r3Pin, 0, r3Body));
      Point r8Pin{};
      if (kind == kPinOnPin) {
        // R2's wire down from (240, 200) to R8, R3's right to R9: moved to
        // the new pins, both start at the point.
        r8Pin = Point{300, 200};
        part(8, "R8", r8Pin, shifted(r8Pin, 10, 0));
        part(9, "R9", Point{200, 300}, Point{200, 310});
        wire(r2Pin, r8Pin);
        wire(r3Pin, Point{200, 300});
        landsAt(r2, target);
        landsAt(r3, shifted(target, 0, off));
      } else {
        // R3's wire left through the point to R9; its new pin would rest on
        // U5's free pin. R2 above, wired right to R8.
        r8Pin = Point{140, 300};
        part(8, "R8", r8Pin, shifted(r8Pin, 0, 10));
        part(9, "R9", Point{200, 140}, Point{200, 130});
        part(5, "U5", Point{260, 240}, Point{270, 240});
        wire(r2Pin, r8Pin);
        wire(r3Pin, Point{200, 140});
        landsAt(r2, shifted(target, off, 0));
        landsAt(r3, Point{260, 240});
      }
      ASSERT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
      Click(shifted(r2Pin, -8, 0));
      Drag({shifted(r3Pin, 0, r3Body * 8 / 10)}, kEventShift);
      ASSERT_TRUE(r2->stored.componentFlags[0] & kComponentSelected);
      ASSERT_TRUE(r3->stored.componentFlags[0] & kComponentSelected);
      const std::string netList = WrittenNetList();
      const size_t messages = presenter_.Messages().size();
      MainPaneRedrawn(window_);
      EXPECT_EQ(SendCommand(window_, kReplaceSelection, 0), 1);
      // The window shows what the sheet holds, the part left and the one replaced.
      const QImage after = MainPaneNow(window_);
      EXPECT_TRUE(after == MainPaneRedrawn(window_));
      // Where the wire from R8 now starts: R2's pin, old or new.
      SheetWire* w = WireEndingAt(r8Pin);
      ASSERT_NE(w, nullptr);
      const std::pair<int, int> r2Now = PointsFrom(w, r8Pin).back();
      const bool refused = off == 0 || kind == kOnTheWireOfOneLeft;
      EXPECT_EQ(presenter_.Messages().size(), messages + (refused ? 1 : 0));
      if (presenter_.Messages().size() > messages) {
        EXPECT_EQ(presenter_.Messages().back().request.text, kRestsOnUnjoinedMessage);
      }
      if (off == 0) {
        EXPECT_EQ(r2Now, (std::pair<int, int>{r2Pin.v, r2Pin.h}));
        EXPECT_EQ(WrittenNetList(), netList);
      } else {
        const Point landed = kind == kPinOnPin ? target : shifted(target, off, 0);
        EXPECT_EQ(r2Now, (std::pair<int, int>{landed.v, landed.h}));
        EXPECT_EQ(ListedWith(WrittenNetList(), "R8 1"), (std::vector<std::string>{"R2 1", "R8 1"}));
      }
      EndWiringCase();
    }
  SetSheetTool(sheet_, kSelectTool);
  CloseSymbolLibrary();
}

// R2 and R3, wired to each other along v 200, replaced at once by the
// amplifier (Edit > Replace Selection), whose pins come 40 points lower: the
// wire between them goes from new pin to new pin along v 240, and is weighed
// so. Where U5's wire to U6 lies along v 240 it would look joined to it:
// both parts are left as they were, with the message. With that wire one
// grid step lower, or with U7's free pin halfway along the slants from each
// new pin to the other part's old pin (where the wire never lies), both are
// replaced, their net joining nothing more. On the former code the wire was
// weighed as those slants: R2 and R3 were put down along U5's wire without a
// word, and left for U7's pin.
TEST_F(SheetWindowHandlerTest, AWireBetweenTwoPartsReplacedAtOnceIsWeighedAsItWillLie) {
  RunNullEvent();
  SelectWindow(window_);
  enum Case { kAlongAWire, kAlongAWireAStepLower, kFreePinOnTheSlants };
  constexpr uint16_t kReplaceSelection = 312;
  TakeUpAmplifierToPlace();
  SetSheetTool(sheet_, kSelectTool);
  const Point ampPin = AmplifierPin();
  auto wire = [&](Point from, Point to) {
    SetSheetTool(sheet_, kStraightWireTool);
    Click(from);
    Click(to);
    SetSheetTool(sheet_, kSelectTool);
  };
  const Point r2Pin{200, 100}, r3Pin{200, 300};
  for (Case kind : {kAlongAWire, kAlongAWireAStepLower, kFreePinOnTheSlants}) {
    SCOPED_TRACE("case " + std::to_string(kind));
    EmptySheet();
    ClearSheetSelection(sheet_);
    // Each part's body above its pin; replaced, its new pin comes 40 lower.
    SheetComponent* r2 = DesignatedPart(2, "R2", r2Pin, Point{190, 100});
    SheetComponent* r3 = DesignatedPart(3, "R3", r3Pin, Point{190, 300});
    wire(r2Pin, r3Pin);
    for (SheetComponent* c : {r2, r3})
      c->stored.position = Point{int16_t(c->firstElement->head.points[0].v + 40 - ampPin.v),
                                 int16_t(c->firstElement->head.points[0].h - ampPin.h)};
    if (kind == kFreePinOnTheSlants) {
      DesignatedPart(7, "U7", Point{220, 200}, Point{230, 200});
    } else {
      const int16_t v = kind == kAlongAWire ? 240 : 250;
      DesignatedPart(5, "U5", Point{v, 150}, Point{int16_t(v + 10), 150});
      DesignatedPart(6, "U6", Point{v, 250}, Point{int16_t(v + 10), 250});
      wire(Point{v, 150}, Point{v, 250});
    }
    ASSERT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
    Click(Point{192, 100});
    Drag({Point{192, 300}}, kEventShift);
    ASSERT_TRUE(r2->stored.componentFlags[0] & kComponentSelected);
    ASSERT_TRUE(r3->stored.componentFlags[0] & kComponentSelected);
    const std::string netList = WrittenNetList();
    const size_t messages = presenter_.Messages().size();
    EXPECT_EQ(SendCommand(window_, kReplaceSelection, 0), 1);
    // The wire between them, from R3's pin to R2's, old or new.
    const bool refused = kind == kAlongAWire;
    const int16_t down = refused ? 0 : 40;
    const Point r3Now{int16_t(r3Pin.v + down), r3Pin.h};
    SheetWire* between = WireEndingAt(r3Now);
    EXPECT_TRUE(between && (PointsFrom(between, r3Now).back() == std::pair<int, int>{r2Pin.v + down, r2Pin.h}));
    EXPECT_EQ(presenter_.Messages().size(), messages + (refused ? 1 : 0));
    if (refused) {
      const std::string told =
          presenter_.Messages().size() > messages ? presenter_.Messages().back().request.text : std::string();
      EXPECT_TRUE(told == kMoveRunsWireAcrossMessage || told == kMoveRunsWireAlongMessage) << told;
      EXPECT_EQ(WrittenNetList(), netList);
    } else {
      EXPECT_EQ(ListedWith(WrittenNetList(), "R2 1"), (std::vector<std::string>{"R2 1", "R3 1"}));
    }
    EndWiringCase();
  }
  SetSheetTool(sheet_, kSelectTool);
  CloseSymbolLibrary();
}

// The program's loop under the Qt view, let run for a number of idle passes.
struct IdlePassesToRun {
  int left = 0;
  bool (*chained)(const EventRecord*) = nullptr;
  QtPresenter* view = nullptr;
};
IdlePassesToRun gIdlePassesToRun;

bool QuitAfterIdlePasses(const EventRecord* event) {
  if (event->what == kNullEvent && gIdlePassesToRun.left > 0 && --gIdlePassesToRun.left == 0)
    gIdlePassesToRun.view->QuitEventLoop();
  return gIdlePassesToRun.chained ? gIdlePassesToRun.chained(event) : true;
}

// R2 selected with its designator (a band with Alt round the designator, a
// Shift-click on the body), nudged a step and replaced by the amplifier
// through Edit > Replace Selection: the window then shows what a whole
// redraw shows (the amplifier, not R2), with the hilite round the amplifier
// alone; the designator R2 left the sheet with the old part, so nothing
// counts as selected that the hilite does not show; and the nudge can no
// longer be undone, R2 being gone. The former code drew nothing (R2 stayed
// on screen until a redraw, which showed R2's hilite over the amplifier's
// edge), still counted the freed designator selected and kept the undo.
TEST_F(SheetWindowHandlerTest, ReplaceSelectionDrawsTheNewPartWithItsHilite) {
  RunNullEvent();
  SelectWindow(window_);
  TakeUpAmplifierToPlace();
  SetSheetTool(sheet_, kSelectTool);
  // R2's body from (190, 150) to (210, 190), its pin out to the right; the
  // amplifier (40 high, 30 wide) comes at (180, 150).
  SheetComponent* r2 = FacingPin(2, Point{200, 200}, Point{200, 190});
  AppendSheetElement(NewRectElement(kElementRect, Point{190, 150}, Point{210, 190}, 1, 0, 0, false), &r2->firstElement,
                     &r2->lastElement);
  GetComponentBounds(r2);
  r2->stored.position = Point{180, 150};
  ReserveNumber(sheet_->componentIdSet, 2, kMaxSixteenBitNumber);
  SheetText* designator = AddSheetTextOfKind(sheet_, kTextRefDes, "R2");
  SetSheetTextOwnerId(designator, 2);
  OffsetRect(&designator->stored.bounds, 150, 160);
  const Rect d = designator->stored.bounds;
  Drag({Point{int16_t(d.top - 4), int16_t(d.left - 4)}, Point{int16_t(d.bottom + 2), int16_t(d.right + 2)}}, kEventAlt);
  Drag({Point{200, 170}}, kEventShift);
  ASSERT_EQ(sheet_->selectedComponentCount, 1);
  ASSERT_EQ(sheet_->selectedTextCount, 1);
  // Nudged up a step: Undo would move R2 back.
  UserKeyDown(window_, kUpArrowKey, 0);
  ASSERT_EQ(GetSheetUndo(sheet_)->kind, kUndoMove);
  MainPaneRedrawn(window_);
  // Chosen from the Qt view's Edit menu while the program's own loop runs:
  // once it has had its idle passes, the view shows what it shows after
  // Edit > Redraw Window.
  QImage shown, shownRedrawn;
  qt_keyboard::WithTheQtViewInPlace([&](QtPresenter& view) {
    MainWindowView* main = qt_keyboard::ShowMainWindow(view);
    WindowView* pane = main->ViewOf(window_);
    ASSERT_NE(pane, nullptr);
    auto runIdlePasses = [&](const std::function<void()>& first) {
      gIdlePassesToRun = {3, GetApplicationBlock()->messageFilter, &view};
      GetApplicationBlock()->messageFilter = QuitAfterIdlePasses;
      QTimer::singleShot(0, main, first);
      view.RunEventLoop();
      GetApplicationBlock()->messageFilter = gIdlePassesToRun.chained;
      return pane->grab().toImage();
    };
    // The menus are made again as the loop runs: the item is looked up as
    // the person opens the menu.
    bool chosen = false;
    auto choose = [&] {
      QMenu* edit = main->BarMenu(300);
      if (!edit) return;
      Q_EMIT edit->aboutToShow();
      for (QAction* a : edit->actions())
        if (a->text().contains(QStringLiteral("Replace Selection")) && a->isEnabled() && !chosen) {
          chosen = true;
          a->trigger();
        }
    };
    runIdlePasses([] {});  // the window shown, drawn whole once
    shown = runIdlePasses(choose);
    ASSERT_TRUE(chosen) << "Edit > Replace Selection was not offered";
    shownRedrawn = runIdlePasses([] { InvalFrontWindowPanes(true, true); });
  });
  ASSERT_FALSE(shown.isNull());
  EXPECT_TRUE(shown == shownRedrawn) << "the Qt view after the command differs from a whole redraw";
  SheetComponent* amp = sheet_->lastComponent;
  ASSERT_NE(amp, nullptr);
  ASSERT_EQ(GetSheetComponentSymbolName(amp, sheet_->namePool), "AMP");
  const QImage after = MainPaneNow(window_);
  EXPECT_TRUE(after == MainPaneRedrawn(window_));
  const Rect extent = ComponentExtent(amp);
  std::vector<std::vector<int16_t>> hilited;
  for (const Rect& r : SheetHilite(sheet_)->rects) hilited.push_back({r.top, r.left, r.bottom, r.right});
  EXPECT_EQ(hilited, (std::vector<std::vector<int16_t>>{{extent.top, extent.left, extent.bottom, extent.right}}));
  EXPECT_EQ(sheet_->selectedComponentCount, 1);
  EXPECT_EQ(sheet_->singleSelectedComponent, amp);
  EXPECT_EQ(sheet_->selectedTextCount, 0);
  EXPECT_EQ(sheet_->singleSelectedText, nullptr);
  EXPECT_EQ(GetSheetUndo(sheet_)->kind, kUndoNothing);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  CloseSymbolLibrary();
}

// Edit > Reroute with U1's wire to U2 selected ("Reroute Wire") or with U1
// selected ("Reroute Selection"): the router runs it straight along the row
// between the two pins, across the point (100, 200), where the open end of
// another net's wire or the middle of another net's level wire lies (a free
// pin there it goes round, by the part's body). There the route would look
// joined without being so: the wire keeps the path it had (up, across and
// down), the person is told, and the sheet stays unchanged, its undo kept. With what lies there one grid step below
// the row, the wire is rerouted straight, joining nothing more. On the former
// code the current wire was rerouted across without a word, and the selected
// part's wire kept its path without a word.
TEST_F(SheetWindowHandlerTest, AReroutedWireNeverRunsAcrossWhatItDoesNotJoin) {
  RunNullEvent();
  SelectWindow(window_);
  enum Target { kOpenEnd, kAlongWire };
  constexpr uint16_t kReroute = 311;
  auto wire = [&](std::initializer_list<Point> points, bool open) {
    SetSheetTool(sheet_, kStraightWireTool);
    for (Point p : points) Click(p);
    if (open) UserKeyDown(window_, kEscapeKey, 0);
    SetSheetTool(sheet_, kSelectTool);
  };
  auto designate = [&](int16_t id, const char* designator) {
    SheetText* t = sheet_fixture::AddText(sheet_, kTextRefDes, designator, id);
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagHidden));
  };
  for (bool selection : {false, true})
    for (Target kind : {kOpenEnd, kAlongWire})
      for (int16_t off : {0, 10}) {
        SCOPED_TRACE(std::string(selection ? "selection" : "wire") + ", target " + std::to_string(kind) + ", off " +
                     std::to_string(off));
        EmptySheet();
        ClearSheetSelection(sheet_);
        // U1's pin faces right from a body 10 to 30 points left of it.
        SheetComponent* u1 = FacingPin(1, Point{100, 100}, Point{100, 90});
        AppendSheetElement(NewRectElement(kElementRect, Point{95, 70}, Point{105, 90}, 1, 0, 0, false),
                           &u1->firstElement, &u1->lastElement);
        GetComponentBounds(u1);
        designate(1, "U1");
        FacingPin(2, Point{100, 300}, Point{100, 310});
        designate(2, "U2");
        const int16_t v = int16_t(100 + off);
        switch (kind) {
          case kOpenEnd:
            FacingPin(3, Point{160, 200}, Point{170, 200});
            designate(3, "U3");
            wire({Point{160, 200}, Point{v, 200}}, true);
            break;
          case kAlongWire:
            FacingPin(3, Point{160, 180}, Point{170, 180});
            designate(3, "U3");
            FacingPin(4, Point{160, 220}, Point{170, 220});
            designate(4, "U4");
            wire({Point{160, 180}, Point{v, 180}, Point{v, 220}, Point{160, 220}}, false);
            break;
        }
        wire({Point{100, 100}, Point{40, 100}, Point{40, 300}, Point{100, 300}}, false);
        SheetWire* w = WireEndingAt(Point{100, 300});
        ASSERT_NE(w, nullptr);
        const std::vector<std::pair<int, int>> shape = PointsFrom(w, Point{100, 300});
        ASSERT_EQ(shape.size(), 4u);
        ASSERT_EQ(DrawnAcrossUnjoined(), std::vector<std::string>{});
        if (selection) {
          Click(Point{100, 80});
          ASSERT_TRUE(u1->stored.componentFlags[0] & kComponentSelected);
        } else {
          Click(Point{40, 200});
          ASSERT_EQ(sheet_->currentWire, w);
        }
        const std::string netList = WrittenNetList();
        ClearSheetModified(sheet_);
        const size_t messages = presenter_.Messages().size();
        EXPECT_EQ(SendCommand(window_, kReroute, 0), 1);
        w = WireEndingAt(Point{100, 300});
        ASSERT_NE(w, nullptr);
        if (off == 0) {
          EXPECT_EQ(presenter_.Messages().size(), messages + 1);
          if (presenter_.Messages().size() > messages) {
            EXPECT_EQ(presenter_.Messages().back().request.text,
                      kind == kAlongWire ? kRerouteRunsWireAlongMessage : kRerouteRunsWireAcrossMessage);
          }
          EXPECT_EQ(PointsFrom(w, Point{100, 300}), shape);
          EXPECT_FALSE(SheetIsModified(sheet_));
          EXPECT_EQ(WrittenNetList(), netList);
        } else {
          EXPECT_EQ(presenter_.Messages().size(), messages);
          EXPECT_EQ(PointsFrom(w, Point{100, 300}), (std::vector<std::pair<int, int>>{{100, 300}, {100, 100}}));
          EXPECT_EQ(ListedWith(WrittenNetList(), "U1 1"), (std::vector<std::string>{"U1 1", "U2 1"}));
        }
        EndWiringCase();
      }
}

// One press of an arrow key, or one drag, looks at the sheet once: with
// automatic wire rerouting on, the routes of the wires the move stretches
// are weighed against what that look saw, and the sheet's lists of nets and
// parts are walked as often as with rerouting off (the parts once more, for
// the router's own index of their bodies). U1's wire runs up, across and down
// to U2 beside a row of 40 parts; U1 nudged (or dragged) right with rerouting
// off and back with it on takes the straight route. On the former code the
// rerouting walked the nets and the parts again to weigh the routes, and the
// nets once more to tidy them.
TEST_F(SheetWindowHandlerTest, ANudgeOrADragWithReroutingLooksAtTheSheetOnce) {
  RunNullEvent();
  SelectWindow(window_);
  const uint16_t options = gSchematicPrefs->drawingOptions;
  SheetComponent* u1 = FacingPin(1, Point{100, 100}, Point{100, 90});
  AppendSheetElement(NewRectElement(kElementRect, Point{95, 70}, Point{105, 90}, 1, 0, 0, false), &u1->firstElement,
                     &u1->lastElement);
  GetComponentBounds(u1);
  FacingPin(2, Point{100, 300}, Point{100, 310});
  for (int16_t k = 0; k < 40; ++k)
    FacingPin(int16_t(10 + k), Point{400, int16_t(40 + 12 * k)}, Point{410, int16_t(40 + 12 * k)});
  SetSheetTool(sheet_, kStraightWireTool);
  for (Point p : {Point{100, 100}, Point{40, 100}, Point{40, 300}, Point{100, 300}}) Click(p);
  SetSheetTool(sheet_, kSelectTool);
  Click(Point{100, 80});
  ASSERT_TRUE(u1->stored.componentFlags[0] & kComponentSelected);
  struct Walks {
    uint64_t nets, parts;
  };
  auto walksOf = [&](bool rerouting, const std::function<void()>& move) {
    gSchematicPrefs->drawingOptions = rerouting ? uint16_t(options | kAutoReroute) : uint16_t(options & ~kAutoReroute);
    const Walks before{SheetListWalks(kSheetNetList), SheetListWalks(kSheetComponentList)};
    move();
    return Walks{SheetListWalks(kSheetNetList) - before.nets, SheetListWalks(kSheetComponentList) - before.parts};
  };
  for (bool keys : {true, false}) {
    SCOPED_TRACE(keys ? "arrow keys" : "drag");
    const Walks off = walksOf(false, [&] {
      if (keys)
        UserKeyDown(window_, kRightArrowKey, 0);
      else
        Drag({Point{100, 80}, Point{100, 85}, Point{100, 89}});
    });
    ASSERT_NE(u1->firstElement->head.points[0].h, 100);
    const Walks on = walksOf(true, [&] {
      if (keys)
        UserKeyDown(window_, kLeftArrowKey, 0);
      else
        Drag({Point{100, 89}, Point{100, 85}, Point{100, 80}});
    });
    EXPECT_TRUE(EqualPt(u1->firstElement->head.points[0], Point{100, 100}));
    SheetWire* w = WireEndingAt(Point{100, 300});
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(PointsFrom(w, Point{100, 300}), (std::vector<std::pair<int, int>>{{100, 300}, {100, 100}}));
    EXPECT_EQ(on.nets, off.nets);
    EXPECT_EQ(on.parts, off.parts + 1);
  }
  gSchematicPrefs->drawingOptions = options;
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ClearSheetSelection(sheet_);
}

// A pin that already lies on a wire it is not joined to (a sheet drawn
// before such moves were refused) may leave that wire, but not come to rest
// on another: R2's pin on the wire of U1 and U2 dragged 60 points down onto
// the wire of U3 and U4 is refused, and R2 stays where it was, in neither net.
// The former code let it through: drawn on the second wire, left out of its net.
TEST_F(SheetWindowHandlerTest, APinLyingOnOneWireIsNotPutDownOnAnother) {
  RunNullEvent();
  SelectWindow(window_);
  TwoWiredPairs(160);
  for (int16_t id : {1, 2, 3, 4}) sheet_fixture::AddText(sheet_, kTextRefDes, ("U" + std::to_string(id)).c_str(), id);
  SheetComponent* r2 = FacingPin(7, Point{100, 200}, Point{110, 200});
  sheet_fixture::AddText(sheet_, kTextRefDes, "R2", 7);
  const std::string before = WrittenNetList();
  Click(Point{108, 200});
  ASSERT_TRUE(r2->stored.componentFlags[0] & kComponentSelected);
  ClearSheetModified(sheet_);
  const size_t messages = presenter_.Messages().size();
  Drag({Point{108, 200}, Point{138, 200}, Point{168, 200}});
  ASSERT_EQ(presenter_.Messages().size(), messages + 1);
  EXPECT_EQ(presenter_.Messages().back().request.text, kRestsOnUnjoinedMessage);
  EXPECT_TRUE(EqualPt(r2->firstElement->head.points[0], Point{100, 200}));
  EXPECT_FALSE(SheetIsModified(sheet_));
  EXPECT_EQ(WrittenNetList(), before);
  EXPECT_EQ(ListedWith(before, "R2 1"), std::vector<std::string>{});
  // Along its own wire it still moves.
  UserKeyDown(window_, kRightArrowKey, 0);
  EXPECT_EQ(presenter_.Messages().size(), messages + 1);
  EXPECT_TRUE(EqualPt(r2->firstElement->head.points[0], Point{100, 201}));
  EXPECT_EQ(editing_test::NetInvariantFaults(sheet_), "");
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ClearSheetSelection(sheet_);
}

}  // namespace

namespace {

// A part dragged so that its pin comes to rest in the middle of a wire of its
// own net (let through: the pin touches only copper it is joined to), then
// exported through File > Export > ASCII Database... and the file opened
// again: the sheet read back has the same net list. The import once stopped
// on such a sheet with "There is not enough memory.".
TEST_F(SheetWindowHandlerTest, APinDraggedOntoAWireOfItsNetExportsAndOpensAgain) {
  RunNullEvent();  // the start's untitled sheet opens first; this case's stays in front
  SelectWindow(window_);
  ASSERT_NE(WiredT(), nullptr);
  // U3's pin from (200, 200) to (100, 250), on the wire from the junction at
  // (100, 200) to U2's pin at (100, 300).
  Drag({Point{205, 200}, Point{150, 225}, Point{105, 250}});
  SheetComponent* u3 = FindSheetComponentById(sheet_->firstComponent, 3);
  ASSERT_NE(u3, nullptr);
  ASSERT_EQ(u3->stored.position.v, 100);
  ASSERT_EQ(u3->stored.position.h, 250);
  ASSERT_EQ(NetCount(), 1);
  bool inside = false;
  for (SheetWire* w : SheetNetWires(sheet_->firstNet)) {
    Point at{100, 250};
    inside |= !EqualPt(w->start, at) && !EqualPt(w->end, at) &&
              HitTestSheetWire(w, true, &at, nullptr, nullptr, nullptr, false) && EqualPt(at, Point{100, 250});
  }
  ASSERT_TRUE(inside) << "the pin rests inside a wire of its net";
  for (int16_t id = 1; id <= 3; ++id)
    SetSheetTextOwnerId(AddSheetTextOfKind(sheet_, kTextRefDes, "U" + std::to_string(id)), id);
  const std::string listed = WrittenNetList();
  EXPECT_EQ(ListedWith(listed, "U3 1"), (std::vector<std::string>{"U1 1", "U2 1", "U3 1"})) << listed;

  presenter_.ExpectDialog(1037).Hit(1);
  files_.SaveFile(scratch_.File("dragged.ASC"));
  ASSERT_EQ(DoMenuCommandId(nullptr, 223), 1);
  FSSpec spec{};
  FSMakeFSSpec(scratch_.Path(), "dragged.ASC", &spec);
  presenter_.ExpectDialog(1043).Hit(1);
  SheetRecord* read = OpenSheetDocumentInWindow(&spec);
  ASSERT_NE(read, nullptr) << presenter_.Report();
  EXPECT_EQ(WrittenNetList(read), listed);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace
