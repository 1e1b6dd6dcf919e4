// What the sheet window's tests share: the fixture whose cases drive the
// window's handler as a person would (clicks, drags and keys through the
// scripted presenter), the parts, wires and buses they build their sheets
// of, the example's sheet, and what they read back (net lists as written,
// the drawing, the window's pixels).
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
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
#include "tests/support/WindowPictures.h"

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
  // A bus bar along v 100 from h 100 to 300, drawn with the bus tool;
  // selected (clicked) when its end handles are to show.
  void BusBarAlongV100(bool selected) {
    SetSheetTool(sheet_, kBusTool);
    Click(Point{100, 100});
    Click(Point{100, 300});
    UserKeyDown(window_, kEscapeKey, 0);
    SetSheetTool(sheet_, kSelectTool);
    if (selected) Click(Point{101, 200});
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
  // Commands the cases choose that the editor's code does not name.
  static constexpr uint16_t kReplaceSelectionCommand = 312;
  static constexpr uint16_t kResequenceCommand = 814;

  // A value a table's rows run through, with the words a failure of the row
  // is traced by.
  template <typename T>
  struct Named {
    T value;
    const char* name;
  };

  // How DrawWire leaves the wire after its last click.
  enum WireEnding { kWireLands, kWireLeftOpen };
  // A wire drawn by clicks with the tool (the straight-wire tool unless told),
  // left open at its last click by Escape when asked; the selection tool
  // taken up again.
  void DrawWire(std::initializer_list<Point> clicks, WireEnding ending = kWireLands, int16_t tool = kStraightWireTool) {
    SetSheetTool(sheet_, tool);
    for (Point p : clicks) Click(p);
    if (ending == kWireLeftOpen) UserKeyDown(window_, kEscapeKey, 0);
    SetSheetTool(sheet_, kSelectTool);
  }

  // The main pane as the window shows it now.
  static QImage MainPaneNow(WindowRef window) {
    UpdateWindows();
    FlushWindowDrawing();
    const QImage* pane = GetWindowPaneImage(window, kMainPane);
    return pane ? pane->copy() : QImage();
  }
  // The main pane drawn again whole (Edit > Redraw Window).
  static QImage MainPaneRedrawn(WindowRef window) {
    InvalFrontWindowPanes(true, true);
    return MainPaneNow(window);
  }

  // What the sheet draws, sorted: each part's designator and pin, each wire's
  // points (from the end that sorts first) and each junction.
  static std::vector<std::string> DrawnSheet(SheetRecord* sheet) {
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

  // The example's sheet (examples/AMP.ASC), its library's two symbols drawn
  // in it: R1 wired up to the +5V symbol, R2 down to the GND symbol, both to
  // the junction MID with U1's pin 3, U1's follower wire from pin 2 to pin 1.
  // R3 (with the shared GND) is wired to the GND symbol too, at a junction on
  // its pin.
  static std::string ExampleSheetAscii(bool sharedGround) {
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
  // The example's sheet written as AMP.ASC in the scratch folder and opened
  // in a window of its own (as an untitled drawing), which becomes this
  // case's sheet: current, in front, its grid unlocked.
  void OpenExampleSheet(bool sharedGround) {
    testing_platform::WriteWholeFile(scratch_.File("AMP.ASC"), ExampleSheetAscii(sharedGround));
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
  }
  // File > Export > ASCII Database... of the front sheet into the file of
  // the scratch folder: it reads again, its nets sound.
  void ExportedAsciiReads(const char* name) {
    presenter_.ExpectDialog(1037).Hit(1);
    files_.SaveFile(scratch_.File(name));
    EXPECT_EQ(DoMenuCommandId(nullptr, kExportAsciiCommand), 1);
    FSSpec written{};
    ASSERT_EQ(FSMakeFSSpec(scratch_.Path(), name, &written), noErr);
    AsciiImportResult read;
    EXPECT_TRUE(ImportSchematicAsciiFile(&written, &read)) << read.errorCode;
    if (!read.sheet) return;
    EXPECT_EQ(editing_test::NetInvariantFaults(read.sheet), "");
    DisposeSheetRecord(read.sheet);
  }
  // The sheet a case opened closed without a question, its selection
  // cleared first.
  void CloseCaseSheet() {
    ClearSheetSelection(sheet_);
    ClearSheetModified(sheet_);
    CloseSheetWindow(window_);
  }
};
