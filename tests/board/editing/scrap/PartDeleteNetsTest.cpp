// Edit > Delete and Cut of parts on the board and the nets of the parts left:
// every pin left in a net stays in it, joined again by rat lines where only
// the part's copper or rat lines joined it, and a net left with one pin
// keeps it under its own name; only a net left with no pin goes. A part cut
// and pasted into the design it was cut from goes back on the nets it left.
// A small divider board built in code, routed with traces or joined by rat
// lines:
//
//      R1 (1000,1000)-(1000,1100)   +5V: R1.1 U1.8     N:1: U1.1 U1.2
//      R2 (1400,1000)-(1400,1100)   MID: R2.1 to R1.2, to U1.3 and to C1.1
//      C1 (1800,1000)-(1800,1100)   GND: R2.2 U1.4 C1.2, a chain
//      U1 pins 1-4 (1000..1300,2000), pins 5-8 (1300..1000,2300)
//
// Points are (v, h).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <numeric>
#include <string>
#include <tuple>
#include <vector>

#include "board/database/ascii/AsciiDatabase.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/FabTools.h"
#include "board/database/records/MasterReferenceTable.h"
#include "board/editing/commands/ScrapCommands.h"
#include "board/editing/commands/SelectionCommands.h"
#include "board/editing/devices/DeviceReferences.h"
#include "board/editing/scrap/Scrap.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/validation/DesignValidation.h"
#include "board/editing/window/DesignWindow.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Testing.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Events.h"
#include "tests/board/database/ascii/AsciiTestSupport.h"
#include "tests/board/support/ConnectivityCheck.h"
#include "tests/board/support/CreationHooks.h"
#include "tests/board/support/DesignSnapshot.h"
#include "tests/board/support/EcoBoards.h"
#include "tests/board/support/EditingTestSupport.h"
#include "tests/board/support/SelectionFixture.h"

namespace {

using selection_fixture::At;

// A part of round pads at the points (pad n at points[n - 1]) on the pad
// layer, with its reference designator.
Handle AddPadsPart(DesignRecord* g, int16_t number, const char* reference, const std::vector<Point>& points) {
  Handle object = NewObjectHeader(&g->objectListHead, &g->objectListTail);
  Rect all = kEmptyBounds;
  int16_t pin = 0;
  for (Point p : points) {
    DesignElement e;
    SetElement(&e, selection_fixture::kPadWidth, 35, 0, 0, ++pin, 0, kRoundPadKind, selection_fixture::kPadLayer, p,
               Rect{int16_t(p.v - 30), int16_t(p.h - 30), int16_t(p.v + 30), int16_t(p.h + 30)});
    AppendElement(object, &e);
    all = Rect{std::min(all.top, e.bounds.top), std::min(all.left, e.bounds.left),
               std::max(all.bottom, e.bounds.bottom), std::max(all.right, e.bounds.right)};
  }
  DesignObject* o = HandleAs<DesignObject>(object);
  o->number = number;
  o->bounds = all;
  o->datum = points.front();
  StoreLayerSet(o->layers, LayerBit(selection_fixture::kPadLayer));
  Str255 name;
  CToPStr(reference, name);
  InternNameEntry(name, &HandleAs<DesignObject>(object)->refDes, g->labelPool);
  BitArraySet(g->objectNumberPool, number - 1);
  return object;
}

// The divider board: its parts, and whether its connections are traces or rat lines.
struct DividerBoard {
  Handle r1 = 0, r2 = 0, c1 = 0, u1 = 0;
  int16_t ratsLayer = 0;

  void Build(DesignRecord* g, bool routed) {
    std::memset(g->visibleLayers, 0xFF, 4);
    DrawFields(g)->currentLayer = selection_fixture::kPadLayer;
    g->snapToGridFlag = 0;
    ratsLayer = FindLayerSlot(g->layerAttributes, kRatsNestLayerType, 1);
    r1 = AddPadsPart(g, 1, "R1", {At(1000, 1000), At(1000, 1100)});
    r2 = AddPadsPart(g, 2, "R2", {At(1400, 1000), At(1400, 1100)});
    c1 = AddPadsPart(g, 3, "C1", {At(1800, 1000), At(1800, 1100)});
    u1 = AddPadsPart(g, 4, "U1",
                     {At(1000, 2000), At(1100, 2000), At(1200, 2000), At(1300, 2000), At(1300, 2300), At(1200, 2300),
                      At(1100, 2300), At(1000, 2300)});
    Net(g, routed, "+5V", {{r1, 1}, {u1, 8}}, {{0, 1}});
    Net(g, routed, "MID", {{r2, 1}, {r1, 2}, {u1, 3}, {c1, 1}}, {{0, 1}, {0, 2}, {0, 3}});
    Net(g, routed, "GND", {{r2, 2}, {u1, 4}, {c1, 2}}, {{0, 1}, {1, 2}});
    Net(g, routed, "N:1", {{u1, 1}, {u1, 2}}, {{0, 1}});
    // Each part's keys, as the parts list or an engineering change gives them.
    for (Handle part : {r1, r2, c1, u1}) AssignMasterReference(part, &g->masterReferenceSerial);
    selection_fixture::StoreObjectLayerUnion(g);
    ComputeDesignNetLayers();
  }

 private:
  void Net(DesignRecord* g, bool routed, const char* name, const std::vector<std::pair<Handle, int32_t>>& pads,
           const std::vector<std::pair<size_t, size_t>>& joins) {
    eco_boards::AddJoinedNet(g, name, pads, joins, routed ? selection_fixture::kPadLayer : 0, ratsLayer);
  }
};

class PartDeleteNetsTest : public editing_test::EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    ASSERT_TRUE(NewScrapDocument());
    InstallSelectionCommands();
    SetCommandHandler(DoMenuCommand);
  }
  void TearDown() override {
    SetCommandHandler(nullptr);
    EditingTest::TearDown();
  }

  void MakeBoard(bool routed) {
    design_ = NewDesignWindow(10);
    gCurrentDesign = design_;
    board_.Build(design_, routed);
    gCurrentDesign = design_;
  }
  // A rubber band around the part selects it, as a person draws one.
  void SelectPart(Handle part) {
    gCurrentDesign = design_;
    gClickCtrl = gClickShift = 0;
    gAllLayersClick = 1;
    Rect around = HandleAs<DesignObject>(part)->bounds;
    InsetRect(&around, -20, -20);
    SelectionContext context = NewSelectionContext(design_, Point{around.top, around.left});
    EditFields(design_)->selectionBounds = around;
    SelectObjectsInBand(&context);
  }
  void Command(uint16_t id, bool ctrl = false) {
    SelectWindow(WindowOf(design_));
    gCurrentDesign = design_;
    if (ctrl) UserKeyState(kVKControl, true);
    DoMenuCommandId(WindowOf(design_), id);
    if (ctrl) UserKeyState(kVKControl, false);
    Redraw();
  }

  // "<pad>" as "R1.2": the part's designator and the pad's number.
  std::string PadName(Handle object, uint32_t element) const {
    Str255 reference;
    GetNameEntryPString(HandleAs<DesignObject>(object)->refDes, design_->labelPool, reference);
    return std::string(reinterpret_cast<const char*>(reference + 1), reference[0]) + "." + std::to_string(element);
  }
  // Every net in slot order: its name, its pins (sorted), whether one group
  // of links joins them all, and its rat lines and traces; a rat line not on
  // the rats-nest layer is told.
  std::string Nets() const {
    std::string out;
    int32_t n = 0;
    void* p = nullptr;
    while (NextUsedElement(design_->netStore, &n, &p)) {
      const auto* net = static_cast<const NetRecord*>(p);
      std::vector<int32_t> parent(size_t(CountElements(net->ties)) + 1);
      std::iota(parent.begin(), parent.end(), 0);
      std::function<int32_t(int32_t)> root = [&](int32_t x) {
        return parent[size_t(x)] == x ? x : root(parent[size_t(x)]);
      };
      int rats = 0, traces = 0;
      int32_t l = 0;
      void* q = nullptr;
      while (NextUsedElement(net->links, &l, &q)) {
        const auto* link = static_cast<const LinkRecord*>(q);
        if (LinkWorkMarked(link)) {
          ++rats;
          if (link->start.layer != board_.ratsLayer)
            out += "(a rat line on layer " + std::to_string(link->start.layer) + ") ";
        } else {
          ++traces;
        }
        if (link->startTie && link->endTie) parent[size_t(root(int32_t(link->startTie)))] = root(int32_t(link->endTie));
      }
      std::vector<std::string> pins;
      std::vector<int32_t> roots;
      int32_t t = 0;
      while (NextUsedElement(net->ties, &t, &q)) {
        const auto* tie = static_cast<const TieRecord*>(q);
        if (tie->kind != kTiePin) continue;
        pins.push_back(PadName(Handle(tie->object), tie->element));
        roots.push_back(root(t));
      }
      std::sort(pins.begin(), pins.end());
      out += std::string(reinterpret_cast<const char*>(net->name + 1), NetNameLength(net)) + ":";
      for (const std::string& pin : pins) out += " " + pin;
      if (pins.size() > 1)
        out += std::all_of(roots.begin(), roots.end(), [&](int32_t r) { return r == roots.front(); }) ? " joined"
                                                                                                      : " apart";
      out += " (" + std::to_string(rats) + " rat, " + std::to_string(traces) + " trace)\n";
    }
    return out;
  }
  // The nets of the name, in slot order.
  std::vector<const NetRecord*> NetsNamed(const std::string& name) const {
    std::vector<const NetRecord*> nets;
    int32_t n = 0;
    void* p = nullptr;
    while (NextUsedElement(design_->netStore, &n, &p)) {
      const auto* net = static_cast<const NetRecord*>(p);
      if (std::string(reinterpret_cast<const char*>(net->name + 1), NetNameLength(net)) == name) nets.push_back(net);
    }
    return nets;
  }
  // The links of the net of the name, in slot order (none for no such net).
  std::vector<const LinkRecord*> LinksOf(const std::string& name) const {
    std::vector<const LinkRecord*> links;
    for (const NetRecord* net : NetsNamed(name)) {
      int32_t l = 0;
      void* q = nullptr;
      while (NextUsedElement(net->links, &l, &q)) links.push_back(static_cast<const LinkRecord*>(q));
    }
    return links;
  }
  // "rat" or "trace" and the link's vertices less the point, read from the
  // end that gives the smaller text (a merge of doubled traces may keep
  // either).
  static std::string PathFrom(const LinkRecord* link, Point from) {
    std::vector<std::string> vertices;
    for (int32_t k = 0; k <= LinkCornerCount(link) + 1; ++k) {
      TrackCorner v;
      GetLinkVertex(link, k, &v);
      vertices.push_back(connectivity_check::P(Point{int16_t(v.point.v - from.v), int16_t(v.point.h - from.h)}));
    }
    std::vector<std::string> reversed(vertices.rbegin(), vertices.rend());
    std::string path = LinkWorkMarked(link) ? "rat" : "trace";
    for (const std::string& v : std::min(vertices, reversed)) path += " " + v;
    return path;
  }
  // Every net's links, each as PathFrom gives it, sorted.
  std::string Copper() const {
    std::string out;
    int32_t n = 0;
    void* p = nullptr;
    while (NextUsedElement(design_->netStore, &n, &p)) {
      const auto* net = static_cast<const NetRecord*>(p);
      std::vector<std::string> links;
      int32_t l = 0;
      void* q = nullptr;
      while (NextUsedElement(net->links, &l, &q))
        links.push_back(PathFrom(static_cast<const LinkRecord*>(q), Point{0, 0}));
      std::sort(links.begin(), links.end());
      out += std::string(reinterpret_cast<const char*>(net->name + 1), NetNameLength(net)) + ":";
      for (const std::string& link : links) out += " [" + link + "]";
      out += "\n";
    }
    return out;
  }
  // The part's keys: its master-reference pairs, "serial:number" each.
  std::string Keys(Handle part) const {
    const Handle pairs =
        GetMasterReferencePairs(design_->masterReferenceTable, HandleAs<DesignObject>(part)->serialIndex);
    if (!pairs) return "none";
    std::string out;
    const auto* words = HandleAs<uint32_t>(pairs);
    for (Size k = 0; k + 1 < GetHandleSize(pairs) / Size(sizeof(uint32_t)); k += 2)
      out += (k ? " " : "") + std::to_string(words[k]) + ":" + std::to_string(int32_t(words[k + 1]));
    DisposeHandle(pairs);
    return out;
  }
  // The part of the design bearing the designator (the last one), or none.
  Handle Part(const std::string& reference) const {
    Handle found = 0;
    for (Handle h = design_->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
      Str255 name;
      GetNameEntryPString(HandleAs<DesignObject>(h)->refDes, design_->labelPool, name);
      if (design_snapshot::Name(name) == reference) found = h;
    }
    return found;
  }
  // A click of the selection tool at the point, as a hand gives it.
  void Click(Point at) {
    InstallEditingProcs();
    ToolMode(design_) = kToolSelect;
    SelectWindow(WindowOf(design_));
    gCurrentDesign = design_;
    presenter_.QueueMousePath({BoardToGlobal(design_, at)});
    UserMouseDown(WindowOf(design_), BoardToContent(design_, at), kPrimaryButton, 0, 1);
    Redraw();
  }
  // Nets() of the design with the part's designator read as another.
  std::string NetsReading(const std::string& from, const std::string& to) const {
    std::string nets = Nets();
    for (size_t at = nets.find(from + "."); at != std::string::npos; at = nets.find(from + ".", at + to.size()))
      nets.replace(at, from.size(), to);
    return nets;
  }
  // J1, two pads at (2600,1000) and (2600,1100), whose net LOOP runs from
  // its pad 1 down to a via at (2800,1000), across on the bottom trace
  // layer to a via at (2800,1100) and up to its pad 2: the vias and the
  // trace between them lie outside the part and join only its pins. With
  // j2, LOOP also holds J2's one pad at (2600,1500), a rat line from J1's
  // pad 2.
  Handle AddLoopPart(bool j2 = false) {
    const Handle j1 = AddPadsPart(design_, 5, "J1", {At(2600, 1000), At(2600, 1100)});
    AssignMasterReference(j1, &design_->masterReferenceSerial);
    NetRecord* net = NewNet(design_->netStore);
    const int32_t index = int32_t(net->ownIndex);
    StringToPStr("LOOP", net->name);
    const int32_t pad1 = selection_fixture::ConnectPin(net, index, j1, 1);
    const int32_t viaA = NewNetTie(GetNet(design_->netStore, index), At(2800, 1000));
    const int32_t viaB = NewNetTie(GetNet(design_->netStore, index), At(2800, 1100));
    const int32_t pad2 = selection_fixture::ConnectPin(GetNet(design_->netStore, index), index, j1, 2);
    constexpr int16_t kBottomTraceLayer = 6;
    for (const auto& [a, b, layer] :
         {std::tuple(pad1, viaA, selection_fixture::kPadLayer), std::tuple(viaA, viaB, kBottomTraceLayer),
          std::tuple(viaB, pad2, selection_fixture::kPadLayer)}) {
      uint8_t existed = 0;
      const int32_t l = AddLink(design_->netStore, index, &existed, a, b, 12, layer);
      LinkRecord* link = GetNetLink(l, GetNet(design_->netStore, index));
      link->reference = TakeLinkNumber();
      ComputeLinkBounds(link);
      UpdateLinkAngles(link);
    }
    if (j2) {
      const Handle part = AddPadsPart(design_, 6, "J2", {At(2600, 1500)});
      AssignMasterReference(part, &design_->masterReferenceSerial);
      const int32_t pad = selection_fixture::ConnectPin(GetNet(design_->netStore, index), index, part, 1);
      uint8_t existed = 0;
      const int32_t l = AddLink(design_->netStore, index, &existed, pad2, pad, 10, board_.ratsLayer);
      LinkRecord* link = GetNetLink(l, GetNet(design_->netStore, index));
      SetLinkWorkMark(link, true);
      ComputeLinkBounds(link);
      UpdateLinkAngles(link);
    }
    net = GetNet(design_->netStore, index);
    ComputeNetLayers(net);
    ComputeNetBoundsOf(net);
    ReserveNetNumber(net);
    CheckNet(&net, false, false, false, kZeroRect);
    selection_fixture::StoreObjectLayerUnion(design_);
    ComputeDesignNetLayers();
    return j1;
  }
  // The copper of the net of the name seen from the part's pad 1: each
  // trace's path and each via's point less the pad's point, sorted (rat
  // lines aside).
  std::string CopperFrom(const std::string& name, Handle part) const {
    const Point pad = ObjectElement(part, 1)->point;
    std::vector<std::string> items;
    for (const NetRecord* net : NetsNamed(name)) {
      int32_t t = 0;
      void* q = nullptr;
      while (NextUsedElement(net->ties, &t, &q)) {
        const Point at = static_cast<const TieRecord*>(q)->point;
        if (static_cast<const TieRecord*>(q)->kind != kTiePin)
          items.push_back("via " + connectivity_check::P(Point{int16_t(at.v - pad.v), int16_t(at.h - pad.h)}));
      }
    }
    for (const LinkRecord* link : LinksOf(name))
      if (!LinkWorkMarked(link)) items.push_back(PathFrom(link, pad));
    std::sort(items.begin(), items.end());
    std::string out;
    for (const std::string& item : items) out += "[" + item + "] ";
    return out;
  }
  // What the design log took since the mark.
  std::vector<std::string> LoggedSince(size_t mark) const {
    const std::vector<std::string>& log = DefaultHookLogEntries();
    return std::vector<std::string>(log.begin() + std::ptrdiff_t(std::min(mark, log.size())), log.end());
  }

  DesignRecord* design_ = nullptr;
  DividerBoard board_;
};

// Each row: a part deleted (or cut) on the routed or the unrouted board,
// with Ctrl held or not, and the nets it leaves.
struct PartDeleteRow {
  const char* what;
  bool routed;
  Handle DividerBoard::*part;
  uint16_t command;
  bool ctrl;
  std::string nets;
  std::vector<std::string> logged;
};

TEST_F(PartDeleteNetsTest, ThePinsLeftInEachNetStayInItJoinedWhereOnlyThePartJoinedThem) {
  const std::vector<PartDeleteRow> rows = {
      {"R2 deleted from the rat lines: MID's three pins, each joined only through R2's pin, joined again by two "
       "rat lines; GND's chain keeps its own",
       false,
       &DividerBoard::r2,
       kEditDeleteCommand,
       false,
       "+5V: R1.1 U1.8 joined (1 rat, 0 trace)\nMID: C1.1 R1.2 U1.3 joined (2 rat, 0 trace)\n"
       "GND: C1.2 U1.4 joined (1 rat, 0 trace)\nN:1: U1.1 U1.2 joined (1 rat, 0 trace)\n",
       {}},
      {"R2 deleted from the traces: the traces ending on its pads go, rat lines join what they joined",
       true,
       &DividerBoard::r2,
       kEditDeleteCommand,
       false,
       "+5V: R1.1 U1.8 joined (0 rat, 1 trace)\nMID: C1.1 R1.2 U1.3 joined (2 rat, 0 trace)\n"
       "GND: C1.2 U1.4 joined (0 rat, 1 trace)\nN:1: U1.1 U1.2 joined (0 rat, 1 trace)\n",
       {}},
      {"R2 cut from the traces: the same, the cut part in the scrap",
       true,
       &DividerBoard::r2,
       kEditCutCommand,
       false,
       "+5V: R1.1 U1.8 joined (0 rat, 1 trace)\nMID: C1.1 R1.2 U1.3 joined (2 rat, 0 trace)\n"
       "GND: C1.2 U1.4 joined (0 rat, 1 trace)\nN:1: U1.1 U1.2 joined (0 rat, 1 trace)\n",
       {}},
      {"R2 deleted with Ctrl held: its pin of three traces stays as a via that joins them, the trace on its other pin "
       "stays",
       true,
       &DividerBoard::r2,
       kEditDeleteCommand,
       true,
       "+5V: R1.1 U1.8 joined (0 rat, 1 trace)\nMID: C1.1 R1.2 U1.3 joined (0 rat, 3 trace)\n"
       "GND: C1.2 U1.4 joined (0 rat, 2 trace)\nN:1: U1.1 U1.2 joined (0 rat, 1 trace)\n",
       {}},
      {"R1 deleted with Ctrl held: +5V keeps U1's pin and its trace under its own name",
       true,
       &DividerBoard::r1,
       kEditDeleteCommand,
       true,
       "+5V: U1.8 (0 rat, 1 trace)\nMID: C1.1 R2.1 U1.3 joined (0 rat, 3 trace)\n"
       "GND: C1.2 R2.2 U1.4 joined (0 rat, 2 trace)\nN:1: U1.1 U1.2 joined (0 rat, 1 trace)\n",
       {}},
      {"R1 deleted from the rat lines: +5V keeps U1's pin alone",
       false,
       &DividerBoard::r1,
       kEditDeleteCommand,
       false,
       "+5V: U1.8 (0 rat, 0 trace)\nMID: C1.1 R2.1 U1.3 joined (2 rat, 0 trace)\n"
       "GND: C1.2 R2.2 U1.4 joined (2 rat, 0 trace)\nN:1: U1.1 U1.2 joined (1 rat, 0 trace)\n",
       {}},
      {"U1 deleted from the traces: N:1, which only U1's pins held, goes; GND's chain through U1 is joined again",
       true,
       &DividerBoard::u1,
       kEditDeleteCommand,
       false,
       "+5V: R1.1 (0 rat, 0 trace)\nMID: C1.1 R1.2 R2.1 joined (0 rat, 2 trace)\n"
       "GND: C1.2 R2.2 joined (1 rat, 0 trace)\n",
       {"Net with name N:1 was deleted because it had no member pins."}},
  };
  for (const PartDeleteRow& row : rows) {
    SCOPED_TRACE(row.what);
    MakeBoard(row.routed);
    SelectPart(board_.*row.part);
    const size_t mark = DefaultHookLogEntries().size();
    Command(row.command, row.ctrl);
    EXPECT_EQ(Nets(), row.nets);
    EXPECT_EQ(LoggedSince(mark), row.logged);
    gCurrentDesign = design_;
    EXPECT_EQ(connectivity_check::ConnectivityProblems(design_, connectivity_check::kPinsKept), "");
    if (row.command == kEditCutCommand) {
      const ScrapDocument* scrap = ScrapOf(gScrapDocument);
      ASSERT_NE(scrap->objectListHead, 0u);
      Str255 reference;
      GetNameEntryPString(HandleAs<DesignObject>(scrap->objectListHead)->refDes, scrap->labelPool, reference);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(reference + 1), reference[0]), "R2");
    }
    CloseDesignWindow(WindowOf(design_), true);
  }
}

// The rat lines that join what a deleted part joined run pin to pin,
// nearest first: of the pins R2's pin joined, R1.2 (1000,1100) and C1.1
// (1800,1000) lie 900 apart, U1.3 (1200,2000) 1100 from R1.2 and 1600 from
// C1.1: the two shortest lines join the three.
TEST_F(PartDeleteNetsTest, TheRatLinesThatJoinWhatAPartJoinedRunNearestFirst) {
  MakeBoard(false);
  SelectPart(board_.r2);
  Command(kEditDeleteCommand);
  std::vector<std::string> lines;
  for (const LinkRecord* link : LinksOf("MID")) {
    std::string a = connectivity_check::P(link->startPoint), b = connectivity_check::P(link->endPoint);
    if (b < a) std::swap(a, b);
    lines.push_back(a + " " + b);
  }
  std::sort(lines.begin(), lines.end());
  EXPECT_EQ(lines, (std::vector<std::string>{"1000,1100 1200,2000", "1000,1100 1800,1000"}));
  CloseDesignWindow(WindowOf(design_), true);
}

// Parts deleted by the design's own passes (the validation's purge of broken
// devices, the placement's DELETE of duplicate outlines, tooling templates
// replaced) leave the other parts' nets as a Delete with Ctrl held does: the
// deleted pins become vias that keep their traces, and every pin left stays
// in its net under the net's name.
TEST_F(PartDeleteNetsTest, PartsThePassesDeleteTakeOnlyThemselves) {
  struct Row {
    const char* what;
    bool routed;
    Handle DividerBoard::*part;
    std::string nets;
  };
  const std::vector<Row> rows = {
      {"R2 from the traces: its pads' traces meet at vias", true, &DividerBoard::r2,
       "+5V: R1.1 U1.8 joined (0 rat, 1 trace)\nMID: C1.1 R1.2 U1.3 joined (0 rat, 3 trace)\n"
       "GND: C1.2 U1.4 joined (0 rat, 2 trace)\nN:1: U1.1 U1.2 joined (0 rat, 1 trace)\n"},
      {"R2 from the rat lines", false, &DividerBoard::r2,
       "+5V: R1.1 U1.8 joined (1 rat, 0 trace)\nMID: C1.1 R1.2 U1.3 joined (3 rat, 0 trace)\n"
       "GND: C1.2 U1.4 joined (2 rat, 0 trace)\nN:1: U1.1 U1.2 joined (1 rat, 0 trace)\n"},
      {"R1 from the rat lines: +5V keeps U1's pin under its name (it was renamed ?+5V)", false, &DividerBoard::r1,
       "+5V: U1.8 (1 rat, 0 trace)\nMID: C1.1 R2.1 U1.3 joined (3 rat, 0 trace)\n"
       "GND: C1.2 R2.2 U1.4 joined (2 rat, 0 trace)\nN:1: U1.1 U1.2 joined (1 rat, 0 trace)\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MakeBoard(row.routed);
    BitSet(HandleAs<DesignObject>(board_.*row.part)->flags, 0);  // selected
    const size_t mark = DefaultHookLogEntries().size();
    DeleteSelectedRecords(design_);
    EXPECT_EQ(Nets(), row.nets);
    EXPECT_EQ(LoggedSince(mark), std::vector<std::string>{});
    gCurrentDesign = design_;
    EXPECT_EQ(connectivity_check::ConnectivityProblems(design_, connectivity_check::kPinsKept), "");
    CloseDesignWindow(WindowOf(design_), true);
  }
}

// What a part's deletion left of its nets stays on the roads that follow it
// and change no member of a net: the validation's net step, the ASCII board
// database written and read back, the design saved and opened again, a drag
// of the stub trace that a net of one pin kept, a segment drawn on from its
// free end. +5V keeps U1's pin 8, alone or with its trace, under its own
// name: no road deletes it or renames it as a fragment.
TEST_F(PartDeleteNetsTest, ANetOfOnePinThatADeletionLeftStaysOnEveryRoadAfterIt) {
  // Each road gives the design that holds its result.
  struct Road {
    const char* what;
    std::function<DesignRecord*()> walk;
  };
  const uint8_t kNetStep[4] = {0x04, 0, 0, 0};  // Validating Net records
  testing_platform::ScratchFolder scratch;
  const std::vector<Road> roads = {
      {"Validate Current Design",
       [&] {
         gValidateRequested = 1;
         ValidateDesignDataWith(design_, kNetStep);
         return design_;
       }},
      {"the ASCII board database written and read",
       [&] {
         const std::string text = ascii_test::WriteToString(design_, kAsciiRobust, scratch);
         DesignRecord* read = NewBareDesign();
         EXPECT_TRUE(ParseBoardAsciiBytes(text.data(), int32_t(text.size()), nullptr, read));
         ValidateBoardAsciiDesign(read);
         return read;
       }},
      {"a drag of +5V's trace half-way along, 100 down",
       [&] {
         InstallEditingProcs();
         ToolMode(design_) = kToolSelect;
         const Point from = At(1000, 1650), to = At(1100, 1650);
         presenter_.QueueMousePath(
             {BoardToGlobal(design_, from), BoardToGlobal(design_, to), BoardToGlobal(design_, to)});
         UserMouseDown(WindowOf(design_), BoardToContent(design_, from), kPrimaryButton, 0, 1);
         Redraw();
         gCurrentDesign = design_;
         // Where +5V has a trace, its grabbed segment runs 100 lower now.
         std::vector<std::string> paths;
         for (const LinkRecord* link : LinksOf("+5V")) paths.push_back(connectivity_check::LinkPath(link));
         if (!paths.empty()) {
           EXPECT_EQ(paths, std::vector<std::string>{"1000,1000 1100,1000 1100,2300 1000,2300"});
         }
         return design_;
       }},
      {"a segment drawn on from +5V's free end with the trace tool",
       [&] {
         InstallEditingProcs();
         ToolMode(design_) = kToolTrace;
         for (const Point at : {At(1000, 1000), At(1300, 1000)}) {
           presenter_.QueueMousePath({BoardToGlobal(design_, at)});
           UserMouseDown(WindowOf(design_), BoardToContent(design_, at), kPrimaryButton, 0, 1);
           Redraw();
         }
         UserKeyDown(WindowOf(design_), kEscapeKey, 0);
         UserKeyState(kVKEscape, false);  // let go, as a hand does
         Redraw();
         ToolMode(design_) = kToolSelect;
         gCurrentDesign = design_;
         return design_;
       }},
      {"the design saved and opened again",
       [&] {
         InstallCreationHooks();
         DesignRecord* read = ascii_test::SavedAndOpenedAgain(design_, scratch);
         EXPECT_NE(read, nullptr);
         return read ? read : design_;
       }},
  };
  struct Start {
    const char* what;
    bool routed, ctrl;
    std::string nets;
  };
  const std::vector<Start> starts = {
      {"R1 deleted from the rat lines", false, false,
       "+5V: U1.8 (0 rat, 0 trace)\nMID: C1.1 R2.1 U1.3 joined (2 rat, 0 trace)\n"
       "GND: C1.2 R2.2 U1.4 joined (2 rat, 0 trace)\nN:1: U1.1 U1.2 joined (1 rat, 0 trace)\n"},
      {"R1 deleted from the traces with Ctrl held", true, true,
       "+5V: U1.8 (0 rat, 1 trace)\nMID: C1.1 R2.1 U1.3 joined (0 rat, 3 trace)\n"
       "GND: C1.2 R2.2 U1.4 joined (0 rat, 2 trace)\nN:1: U1.1 U1.2 joined (0 rat, 1 trace)\n"},
  };
  for (const Start& start : starts) {
    for (const Road& road : roads) {
      SCOPED_TRACE(std::string(start.what) + ", then " + road.what);
      MakeBoard(start.routed);
      SelectPart(board_.r1);
      Command(kEditDeleteCommand, start.ctrl);
      ASSERT_EQ(Nets(), start.nets);
      const size_t mark = DefaultHookLogEntries().size();
      DesignRecord* window = design_;
      design_ = road.walk();
      EXPECT_EQ(Nets(), start.nets);
      if (design_ != window) DisposeDesign(design_);
      design_ = window;
      for (const std::string& line : LoggedSince(mark)) {
        EXPECT_EQ(line.find("+5V"), std::string::npos) << line;
      }
      CloseDesignWindow(WindowOf(design_), true);
    }
  }
}

// A part cut and pasted back into the design it was cut from, where the
// first paste after a cut puts it, with or without Ctrl held, from the
// routed and the unrouted board: every pin is back on the net it left, the
// copied traces and rat lines join the pins they joined, the rat lines the
// cut laid in their stead go, and the part has its keys again (the
// engineering changes pair parts by them). Nothing is renamed or logged.
TEST_F(PartDeleteNetsTest, APartCutAndPastedBackGoesBackOnItsNetsWithItsKeys) {
  for (Handle DividerBoard::*part : {&DividerBoard::r1, &DividerBoard::r2, &DividerBoard::c1, &DividerBoard::u1})
    for (bool routed : {false, true})
      for (bool ctrl : {false, true}) {
        MakeBoard(routed);
        const std::string reference = PadName(board_.*part, 1).substr(0, 2);
        SCOPED_TRACE(reference + (routed ? " from the traces" : " from the rat lines") + (ctrl ? ", Ctrl held" : ""));
        const std::string nets = Nets(), copper = Copper(), snapshot = design_snapshot::Snapshot(design_),
                          keys = Keys(board_.*part);
        SelectPart(board_.*part);
        Command(kEditCutCommand, ctrl);
        ASSERT_EQ(Part(reference), 0u);
        const size_t mark = DefaultHookLogEntries().size();
        Command(kPasteNormalCommand);
        gCurrentDesign = design_;
        EXPECT_EQ(Nets(), nets);
        EXPECT_EQ(Copper(), copper);
        // With Ctrl the traces stayed, and the pasted copies went as their
        // doubles: a trace may now run the other way.
        if (!ctrl) {
          EXPECT_EQ(design_snapshot::Snapshot(design_), snapshot);
        }
        ASSERT_NE(Part(reference), 0u);
        EXPECT_EQ(Keys(Part(reference)), keys);
        EXPECT_EQ(LoggedSince(mark), std::vector<std::string>{});
        EXPECT_EQ(connectivity_check::ConnectivityProblems(design_, connectivity_check::kPinsKept), "");
        CloseDesignWindow(WindowOf(design_), true);
      }
}

// R2 cut from the routed board and pasted elsewhere (a click on an empty
// spot first): its pins go back on MID and GND, its traces come along, free
// at the ends that joined other pins, and a rat line joins each pin to the
// nearest pin of its net (MID's other pins keep the rat lines the cut laid).
TEST_F(PartDeleteNetsTest, APartCutAndPastedElsewhereGoesBackOnItsNetsJoinedByRatLines) {
  MakeBoard(true);
  SelectPart(board_.r2);
  Command(kEditCutCommand);
  Click(At(3000, 1000));
  Command(kPasteNormalCommand);
  gCurrentDesign = design_;
  EXPECT_EQ(Nets(),
            "+5V: R1.1 U1.8 joined (0 rat, 1 trace)\nMID: C1.1 R1.2 R2.1 U1.3 joined (3 rat, 3 trace)\n"
            "GND: C1.2 R2.2 U1.4 joined (1 rat, 2 trace)\nN:1: U1.1 U1.2 joined (0 rat, 1 trace)\n");
  // R2 stands below C1 now, about 1600 lower than it stood: its pins are
  // nearest C1's, one on each net.
  const Handle r2 = Part("R2");
  ASSERT_NE(r2, 0u);
  const Point pin1 = ObjectElement(r2, 1)->point, pin2 = ObjectElement(r2, 2)->point;
  EXPECT_GE(pin1.v, 3000);
  std::vector<std::string> rats;
  for (const char* net : {"MID", "GND"})
    for (const LinkRecord* link : LinksOf(net))
      if (LinkWorkMarked(link)) rats.push_back(connectivity_check::LinkPath(link));
  for (const std::string& line :
       {"1800,1000 " + connectivity_check::P(pin1), "1800,1100 " + connectivity_check::P(pin2)})
    EXPECT_NE(std::find(rats.begin(), rats.end(), line), rats.end())
        << line << " in " << ::testing::PrintToString(rats);
  EXPECT_EQ(connectivity_check::ConnectivityProblems(design_, connectivity_check::kPinsKept), "");
  CloseDesignWindow(WindowOf(design_), true);
}

// Only the paste that puts the cut part back into the design it was cut
// from restores it. A paste into another design gives the part's nets
// generated names there (a net of one pin and a trace a fragment's), as a
// copy does, and leaves the paste back to come; a second paste into the
// design is a second part, relabelled, with keys and nets of its own.
TEST_F(PartDeleteNetsTest, OnlyThePasteBackIntoItsDesignRestoresACutPart) {
  gDesignDefaults->relabelAfterPaste = 1;
  MakeBoard(true);
  const std::string nets = Nets(), keys = Keys(board_.r2);
  const std::string copy = nets + "?N:2: R2.1 (0 rat, 3 trace)\n?N:3: R2.2 (0 rat, 1 trace)\n";
  DesignRecord* source = design_;
  // On the place grid, the cut's origin and a click near it are one point.
  design_->snapToGridFlag = 1;
  design_->placeGridStep = 50;
  SelectPart(board_.r2);
  Command(kEditCutCommand);
  const Point origin = ScrapOf(gScrapDocument)->referencePoint;
  // Another board of the same parts and nets takes a copy.
  MakeBoard(true);
  DesignRecord* other = design_;
  Command(kPasteNormalCommand);
  gCurrentDesign = other;
  EXPECT_EQ(NetsReading("#5", "R2"), copy);
  // Back where it was cut from: a click there, then Paste.
  design_ = source;
  Click(origin);
  Command(kPasteNormalCommand);
  gCurrentDesign = design_;
  EXPECT_EQ(Nets(), nets);
  EXPECT_EQ(Keys(Part("R2")), keys);
  Command(kPasteNormalCommand);
  gCurrentDesign = design_;
  const Handle second = Part("#5");
  ASSERT_NE(second, 0u);
  EXPECT_NE(Keys(second), keys);
  EXPECT_EQ(NetsReading("#5", "R2"), copy);
  EXPECT_EQ(connectivity_check::ConnectivityProblems(design_, connectivity_check::kPinsKept), "");
  CloseDesignWindow(WindowOf(other), true);
  CloseDesignWindow(WindowOf(source), true);
}

// A part put back whose keys another part took meanwhile (an engineering
// change that made the cut part anew, say) takes new keys: no two parts of
// a design may be paired as one. It goes back on its nets all the same.
TEST_F(PartDeleteNetsTest, APartPutBackWhoseKeysAnotherPartTookTakesNewOnes) {
  MakeBoard(true);
  const std::string nets = Nets(), keys = Keys(board_.r2);
  const Handle pairs =
      GetMasterReferencePairs(design_->masterReferenceTable, HandleAs<DesignObject>(board_.r2)->serialIndex);
  ASSERT_NE(pairs, 0u);
  SelectPart(board_.r2);
  Command(kEditCutCommand);
  HandleAs<DesignObject>(board_.c1)->serialIndex = AddMasterReferenceEntry(design_->masterReferenceTable, pairs);
  DisposeHandle(pairs);
  ASSERT_EQ(Keys(board_.c1), keys);
  Command(kPasteNormalCommand);
  gCurrentDesign = design_;
  ASSERT_NE(Part("R2"), 0u);
  EXPECT_NE(Keys(Part("R2")), keys);
  EXPECT_EQ(Nets(), nets);
  CloseDesignWindow(WindowOf(design_), true);
}

// A paste back that runs out of memory at any allocation leaves the design
// sound (every pin and its tie naming each other, the nets as the check
// keeps them), and says so when it could not paste everything; run to its
// end it puts the part back.
TEST_F(PartDeleteNetsTest, APasteBackThatRunsOutOfMemoryLeavesTheDesignSound) {
  MakeBoard(true);
  const std::string nets = Nets();
  CloseDesignWindow(WindowOf(design_), true);
  for (int32_t after = 0;; ++after) {
    ASSERT_LT(after, 5000) << "the paste never ran to its end";
    MakeBoard(true);
    SelectPart(board_.r2);
    Command(kEditCutCommand);
    bool failed = true;
    const size_t messages = presenter_.Messages().size();
    {
      testing_platform::FailingAllocation fail(after);
      Command(kPasteNormalCommand);
      // Still armed: the paste made fewer allocations than that.
      for (int32_t k = 0; k <= after && failed; ++k) failed = !platform_testing_hooks::AllocationShouldFail();
    }
    gCurrentDesign = design_;
    EXPECT_EQ(connectivity_check::ConnectivityProblems(design_, connectivity_check::kPinsKept), "")
        << "failing allocation " << after;
    if (failed && Nets() != nets) {
      ASSERT_GT(presenter_.Messages().size(), messages) << "failing allocation " << after << "\n" << Nets();
      EXPECT_EQ(presenter_.Messages().back().request.text, kPasteFailedMessage) << "failing allocation " << after;
    }
    CloseDesignWindow(WindowOf(design_), true);
    if (failed) continue;
    MakeBoard(true);
    SelectPart(board_.r2);
    Command(kEditCutCommand);
    Command(kPasteNormalCommand);
    gCurrentDesign = design_;
    EXPECT_EQ(Nets(), nets);
    CloseDesignWindow(WindowOf(design_), true);
    break;
  }
}

// A copy of parts taken with their nets (Ctrl held) from the unrouted
// board and pasted beside them keeps the rat lines between the parts copied,
// and none to a pin not copied along, which would end nowhere (the ASCII
// board database wrote them "VE: 0"): R2 copied alone brings no net (its
// nets' one pin each, joined to nothing, goes as any such net does); R1
// and R2 copied together keep MID's rat line between them.
TEST_F(PartDeleteNetsTest, ACopyPastedCarriesNoRatLineEndingNowhere) {
  struct Row {
    const char* what;
    Rect band;
    std::string pasted;
  };
  const std::vector<Row> rows = {
      {"R2 alone", Rect{1350, 950, 1450, 1150}, ""},
      {"R1 and R2", Rect{950, 950, 1450, 1150}, "N:3: #5.2 #6.1 joined (1 rat, 0 trace)\n"},
  };
  testing_platform::ScratchFolder scratch;
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MakeBoard(false);
    const std::string nets = Nets();
    gCurrentDesign = design_;
    gClickCtrl = gClickShift = 0;
    gAllLayersClick = 1;
    SelectionContext context = NewSelectionContext(design_, Point{row.band.top, row.band.left});
    EditFields(design_)->selectionBounds = row.band;
    SelectObjectsInBand(&context);
    ASSERT_GT(EditState(design_)->selectedCount, 0);
    Command(kCopyInternalCommand, true);
    Command(kPasteNormalCommand);
    gCurrentDesign = design_;
    EXPECT_EQ(Nets(), nets + row.pasted);
    const std::string text = ascii_test::WriteToString(design_, kAsciiRobust, scratch);
    EXPECT_EQ(text.find("VS: 0 "), std::string::npos);
    EXPECT_EQ(text.find("VE: 0 "), std::string::npos);
    EXPECT_EQ(connectivity_check::ConnectivityProblems(design_, connectivity_check::kPinsKept), "");
    CloseDesignWindow(WindowOf(design_), true);
  }
}

// J1's pins are joined only by copper outside it: a trace from each pad to
// a via beside it, and a trace between the two vias (net LOOP). The cut
// leaves that copper joined to no pin, LOOP with no pin at all or with J2's
// alone (joined to J1 by a rat line); the vias and their trace go with the
// part into the scrap, with Ctrl held too (copper left joined to no pin is
// not kept), and come back with it: pasted back where it stood, LOOP is as
// it was; pasted elsewhere, the loop comes along, moved as the part is, and
// a rat line joins J2 to it. (They went with the cut, and the pasted pins
// were joined by a rat line.)
TEST_F(PartDeleteNetsTest, ACutPartTakesTheCopperThatJoinedOnlyItsPinsAlong) {
  struct Row {
    const char* what;
    bool j2, ctrl, elsewhere;
  };
  const std::vector<Row> rows = {{"put back", false, false, false},
                                 {"put back, Ctrl held", false, true, false},
                                 {"pasted elsewhere", false, false, true},
                                 {"pasted elsewhere, Ctrl held", false, true, true},
                                 {"with J2, put back", true, false, false},
                                 {"with J2, put back, Ctrl held", true, true, false},
                                 {"with J2, pasted elsewhere", true, false, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    MakeBoard(true);
    const Handle j1 = AddLoopPart(row.j2);
    const std::string nets = Nets(), copper = Copper(), loop = CopperFrom("LOOP", j1);
    ASSERT_EQ(loop, "[trace 0,0 200,0] [trace 0,100 200,100] [trace 200,0 200,100] [via 200,0] [via 200,100] ");
    SelectPart(j1);
    Command(kEditCutCommand, row.ctrl);
    ASSERT_EQ(Part("J1"), 0u);
    EXPECT_EQ(CopperFrom("LOOP", Part(row.j2 ? "J2" : "C1")), "");
    if (row.elsewhere) Click(At(3400, 2600));
    Command(kPasteNormalCommand);
    gCurrentDesign = design_;
    const Handle back = Part("J1");
    ASSERT_NE(back, 0u);
    EXPECT_EQ(SamePoint(ObjectElement(back, 1)->point, At(2600, 1000)), !row.elsewhere);
    EXPECT_EQ(Nets(), nets);
    EXPECT_EQ(CopperFrom("LOOP", back), loop);
    if (!row.elsewhere) {
      EXPECT_EQ(Copper(), copper);
    }
    EXPECT_EQ(connectivity_check::ConnectivityProblems(design_, connectivity_check::kPinsKept), "");
    CloseDesignWindow(WindowOf(design_), true);
  }
}

// A cut of J1 that runs out of memory at any allocation leaves the design
// as it was and says so, or is whole: then the paste back puts J1 and its
// loop back as they were.
TEST_F(PartDeleteNetsTest, ACutThatTakesStrandedCopperAndRunsOutOfMemoryLeavesTheDesignAsItWas) {
  int refused = 0;
  for (int32_t after = 0;; ++after) {
    ASSERT_LT(after, 5000) << "the cut never ran to its end";
    MakeBoard(true);
    const Handle j1 = AddLoopPart(true);
    const std::string nets = Nets(), copper = Copper();
    SelectPart(j1);
    const size_t messages = presenter_.Messages().size();
    bool failed = true;
    {
      testing_platform::FailingAllocation fail(after);
      Command(kEditCutCommand);
      // Still armed: the cut made fewer allocations than that.
      for (int32_t k = 0; k <= after && failed; ++k) failed = !platform_testing_hooks::AllocationShouldFail();
    }
    gCurrentDesign = design_;
    if (Part("J1")) {
      ++refused;
      EXPECT_EQ(Nets(), nets) << "failing allocation " << after;
      EXPECT_EQ(Copper(), copper) << "failing allocation " << after;
      ASSERT_GT(presenter_.Messages().size(), messages) << "failing allocation " << after;
      EXPECT_EQ(presenter_.Messages().back().request.text, kCutFailedMessage) << "failing allocation " << after;
    } else {
      Command(kPasteNormalCommand);
      gCurrentDesign = design_;
      EXPECT_EQ(Nets(), nets) << "failing allocation " << after;
      EXPECT_EQ(Copper(), copper) << "failing allocation " << after;
    }
    EXPECT_EQ(connectivity_check::ConnectivityProblems(design_, connectivity_check::kPinsKept), "")
        << "failing allocation " << after;
    CloseDesignWindow(WindowOf(design_), true);
    if (!failed) break;
  }
  EXPECT_GT(refused, 5);
}

// A copy of that cut part carries the loop too: pasted a second time after
// the paste back, its net takes a generated name (LOOP's is taken), and
// pasted into another board, which holds no LOOP, the name stays. (The
// copies were two fragments of one pin and one trace each.)
TEST_F(PartDeleteNetsTest, ACopyOfACutPartCarriesTheCopperThatJoinedOnlyItsPins) {
  gDesignDefaults->relabelAfterPaste = 1;
  MakeBoard(true);
  DesignRecord* source = design_;
  const Handle j1 = AddLoopPart();
  const std::string nets = Nets(), loop = CopperFrom("LOOP", j1);
  SelectPart(j1);
  Command(kEditCutCommand);
  Command(kPasteNormalCommand);
  gCurrentDesign = design_;
  ASSERT_EQ(Nets(), nets);
  Command(kPasteNormalCommand);
  gCurrentDesign = design_;
  const Handle second = Part("#6");
  ASSERT_NE(second, 0u);
  EXPECT_EQ(Nets(), nets + "N:2: #6.1 #6.2 joined (0 rat, 3 trace)\n");
  EXPECT_EQ(CopperFrom("N:2", second), loop);
  EXPECT_EQ(connectivity_check::ConnectivityProblems(design_, connectivity_check::kPinsKept), "");
  MakeBoard(true);
  DesignRecord* other = design_;
  const std::string others = Nets();
  Command(kPasteNormalCommand);
  gCurrentDesign = other;
  ASSERT_NE(Part("J1"), 0u);
  EXPECT_EQ(Nets(), others + "LOOP: J1.1 J1.2 joined (0 rat, 3 trace)\n");
  EXPECT_EQ(CopperFrom("LOOP", Part("J1")), loop);
  EXPECT_EQ(connectivity_check::ConnectivityProblems(design_, connectivity_check::kPinsKept), "");
  CloseDesignWindow(WindowOf(other), true);
  CloseDesignWindow(WindowOf(source), true);
}

// A net the cut took whole gives up its name; a net that takes the name
// meanwhile (MID renamed LOOP, say) is another: the paste back brings J1's
// loop under a name of its own, and does not join J1's pins to that net.
TEST_F(PartDeleteNetsTest, ANetThatTookTheNameOfOneTheCutTookWholeIsNotJoinedByThePasteBack) {
  MakeBoard(true);
  const Handle j1 = AddLoopPart();
  const std::string loop = CopperFrom("LOOP", j1);
  SelectPart(j1);
  Command(kEditCutCommand);
  gCurrentDesign = design_;
  Str255 mid, renamed;
  CToPStr("MID", mid);
  CToPStr("LOOP", renamed);
  NetRecord* net = FindNetByName(mid);
  ASSERT_NE(net, nullptr);
  std::memcpy(net->name, renamed, size_t(renamed[0]) + 1);
  const std::string nets = Nets();
  Command(kPasteNormalCommand);
  gCurrentDesign = design_;
  const Handle back = Part("J1");
  ASSERT_NE(back, 0u);
  EXPECT_EQ(Nets(), nets + "N:2: J1.1 J1.2 joined (0 rat, 3 trace)\n");
  EXPECT_EQ(CopperFrom("N:2", back), loop);
  EXPECT_EQ(connectivity_check::ConnectivityProblems(design_, connectivity_check::kPinsKept), "");
  CloseDesignWindow(WindowOf(design_), true);
}

// A design closed after a cut is no longer the one the scrap came from,
// even for a design made afterwards in its place: there the part pastes as
// a copy does.
TEST_F(PartDeleteNetsTest, ACutFromAClosedDesignPastesAsACopy) {
  MakeBoard(true);
  const std::string nets = Nets();
  const DesignRecord* closed = design_;
  SelectPart(board_.r2);
  Command(kEditCutCommand);
  CloseDesignWindow(WindowOf(design_), true);
  // Made as the closed one was, the new design's record may stand where
  // the closed one's stood.
  MakeBoard(true);
  SCOPED_TRACE(design_ == closed ? "at the closed design's place" : "elsewhere");
  Command(kPasteNormalCommand);
  gCurrentDesign = design_;
  EXPECT_EQ(NetsReading("#5", "R2"), nets + "?N:2: R2.1 (0 rat, 3 trace)\n?N:3: R2.2 (0 rat, 1 trace)\n");
  CloseDesignWindow(WindowOf(design_), true);
}

// Delete with Ctrl held keeps the copper of the part's pads, not its rat
// lines: on the unrouted board no rat line is left ending where a deleted
// pad stood (the ASCII board database writes none from or to no tie, "VS: 0"
// or "VE: 0"), and the pins the part joined are joined again pin to pin.
TEST_F(PartDeleteNetsTest, ADeleteWithCtrlLeavesNoRatLineEndingNowhere) {
  struct Row {
    Handle DividerBoard::*part;
    std::string nets;
  };
  const std::vector<Row> rows = {
      {&DividerBoard::r2,
       "+5V: R1.1 U1.8 joined (1 rat, 0 trace)\nMID: C1.1 R1.2 U1.3 joined (2 rat, 0 trace)\n"
       "GND: C1.2 U1.4 joined (1 rat, 0 trace)\nN:1: U1.1 U1.2 joined (1 rat, 0 trace)\n"},
      {&DividerBoard::r1,
       "+5V: U1.8 (0 rat, 0 trace)\nMID: C1.1 R2.1 U1.3 joined (2 rat, 0 trace)\n"
       "GND: C1.2 R2.2 U1.4 joined (2 rat, 0 trace)\nN:1: U1.1 U1.2 joined (1 rat, 0 trace)\n"},
      {&DividerBoard::u1,
       "+5V: R1.1 (0 rat, 0 trace)\nMID: C1.1 R1.2 R2.1 joined (2 rat, 0 trace)\n"
       "GND: C1.2 R2.2 joined (1 rat, 0 trace)\n"},
  };
  testing_platform::ScratchFolder scratch;
  for (const Row& row : rows) {
    MakeBoard(false);
    SCOPED_TRACE(PadName(board_.*row.part, 1));
    SelectPart(board_.*row.part);
    Command(kEditDeleteCommand, true);
    EXPECT_EQ(Nets(), row.nets);
    const std::string text = ascii_test::WriteToString(design_, kAsciiRobust, scratch);
    EXPECT_NE(text.find("*WIRE VS: "), std::string::npos);
    EXPECT_EQ(text.find("VS: 0 "), std::string::npos);
    EXPECT_EQ(text.find("VE: 0 "), std::string::npos);
    gCurrentDesign = design_;
    EXPECT_EQ(connectivity_check::ConnectivityProblems(design_, connectivity_check::kPinsKept), "");
    CloseDesignWindow(WindowOf(design_), true);
  }
}

}  // namespace
