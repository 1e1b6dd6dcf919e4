/*
 * Builds a sheet directly from records, so that wiring cases can start from exact geometry without
 * a file or an editor window. SetUp makes the sheet current, the builders hang components, nets,
 * nodes, wires and buses on it, and the query methods read the result back by walking its lists. A
 * case makes a net first, then its nodes, then the wires between them, since each step needs the
 * one before. Component and wire numbers come from counters in the fixture, while the wire-tool
 * state and the hooks belong to the process and are reset around each case.
 */
#include "tests/schematic/database/wiring/WiringFixture.h"

#include <algorithm>
#include <set>

#include "platform/core/Strings.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/WireShapes.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace wiring_test {

namespace {

// The editor's wire-tool state is the process's: each case starts from the
// program's start values (a case before may have drawn a wire that turned
// the corner choice) and leaves them so.
void StartWireToolState() {
  gWireCornerChoice = 0;
  gBusEntryCorner = Point{0, 0};
  gBridgeArrow = false;
  gHighlightedWire = nullptr;
  gLabelName[0] = 0;
}

}  // namespace

void WiringSheet::SetUp() {
  StartWireToolState();
  sheet_ = NewSheetRecord();
  ASSERT_NE(sheet_, nullptr);
  StringToPStr("N", sheet_->stored.netNamePrefix);
  // Makes the new sheet the current one for code that works through the global instead of taking a
  // sheet as an argument.
  gCurrentSheet = sheet_;
}

// The global is cleared before the sheet is disposed of, so it does not point at a freed record.
// The hooks outlive the fixture, and an answer installed by one case would otherwise still be
// called in the next.
void WiringSheet::TearDown() {
  gCurrentSheet = nullptr;
  DisposeSheetRecord(sheet_);
  gSchematicDatabaseHooks.runNetNameDialog = nullptr;
  gSchematicDatabaseHooks.askConfirmation = nullptr;
  gSchematicDatabaseHooks.chooseSurvivingName = nullptr;
  gSchematicDatabaseHooks.automaticNetNames = nullptr;
  gSchematicDatabaseHooks.shiftKeyDown = nullptr;
  gSchematicDatabaseHooks.runCrossSheetDialog = nullptr;
  gSchematicDatabaseHooks.trackWireStubDirection = nullptr;
  StartWireToolState();
}

// For a pin at (0,0) with its wire leaving right, the body side is at (0,-10) and the far side at
// (0,-20). The bounds become top 0, left -20, bottom 1, right -9, which leaves the pin itself
// outside.
SheetComponent* WiringSheet::Component(Point pin, int16_t d) {
  SheetComponent* c = sheet_fixture::AddComponent(sheet_, nextComponent_++, pin, "PART");
  // The pin's body side lies opposite to where its wire leaves.
  Point body = MovedInDirection(pin, OppositeDirection(d), 10);
  AppendSheetElement(NewNodeElement(pin, body, 1, 1, 0, 1, 0, false), &c->firstElement, &c->lastElement);
  Point far = MovedInDirection(body, OppositeDirection(d), 10);
  // Body and far side share a row or a column, so min and max put them in order for either sense
  // of the direction, and the added 1 keeps the rectangle from having no height or width.
  SetSheetComponentBounds(c, Rect{std::min(body.v, far.v), std::min(body.h, far.h),
                                  int16_t(std::max(body.v, far.v) + 1), int16_t(std::max(body.h, far.h) + 1)});
  return c;
}

SheetNet* WiringSheet::Net(const char* name) {
  SheetNet* net = NewSheetNet();
  AppendSheetNet(net, &sheet_->firstNet, &sheet_->lastNet);
  Str255 s;
  CToPStr(name, s);
  SetSheetNetName(net, sheet_->namePool, s);
  ReserveSheetNetNumber(net);
  return net;
}

// The node takes its place from the component, so it stands where Component put the pin.
SheetNetNode* WiringSheet::Pin(SheetNet* net, SheetComponent* component) {
  return sheet_fixture::AddNode(net, component->stored.position, component);
}

// Having no component is what sets a junction apart from a pin node.
SheetNetNode* WiringSheet::Junction(SheetNet* net, Point at) { return sheet_fixture::AddNode(net, at, nullptr); }

SheetWire* WiringSheet::Wire(SheetNetNode* a, uint8_t sa, SheetNetNode* b, uint8_t sb, Point start, Point end,
                             std::initializer_list<Point> corners) {
  while (NumberInUse(sheet_->wireNumberSet, nextWire_)) ++nextWire_;
  // The loop above passes over numbers already taken, for instance by a bridge or a split, which
  // do not advance this counter.
  SheetWire* wire = sheet_fixture::AddWire(sheet_, a, sa, b, sb, start, end, nextWire_++);
  // The largest int16_t as the index places each corner behind those already there, keeping the
  // order of the list.
  for (Point p : corners) InsertSheetWireVertex(wire, 0x7FFF, p);
  // The corners came after the wire was made, so its bounds are worked out again, and then those
  // of the net. The net is reached through the first node, which therefore may not be null; the
  // second may be, for an open end.
  GetSheetWireBounds(wire);
  GetSheetNetBounds(a->net);
  return wire;
}

// Goes through the program's own CreateSheetWire, so the number, flags and label are those the
// wiring code gives, not the fixture's.
SheetWire* WiringSheet::Bridge(SheetNetNode* from, uint8_t slot, bool arrow) {
  return CreateSheetWire(from->stored.position, from->net, from, slot, arrow);
}

Handle WiringSheet::Bus(int16_t v, int16_t length, int16_t segmentNumber) {
  Handle bus = NewSheetBus();
  BusSegment segment;
  Rect bar{v, 0, int16_t(v + 1), length};
  MakeBusSegmentRect(&bar);
  InitBusSegment(&segment, bar);
  // Set after InitBusSegment and before the segment is handed over, because the segment is a local
  // of this method.
  segment.number = segmentNumber;
  AddBusSegment(bus, segment);
  AppendSheetBus(bus, &sheet_->firstBus, &sheet_->lastBus);
  return bus;
}

std::string WiringSheet::Name(const SheetNet* net) const {
  Str255 name;
  GetSheetNetName(net, sheet_->namePool, name);
  return PStrToString(name);
}

int32_t WiringSheet::NetCount() const {
  int32_t n = 0;
  for (SheetNet* net = sheet_->firstNet; net; net = net->next) ++n;
  return n;
}

// A wire between two nodes is met once from each, so the set counts it once. On a pin node only
// slot 0 is taken as a wire. A wire attached to no node of the net is not counted.
int32_t WiringSheet::WireCount(const SheetNet* net) const {
  std::set<const SheetWire*> wires;
  for (SheetNetNode* node = net->firstNode; node; node = node->next)
    for (SheetWire* w : node->wireSlots)
      if (w && !(IsPinNode(node) && w != node->wireSlots[0])) wires.insert(w);
  return int32_t(wires.size());
}

int32_t WiringSheet::NodeCount(const SheetNet* net) const {
  int32_t n = 0;
  for (SheetNetNode* node = net->firstNode; node; node = node->next) ++n;
  return n;
}

// The "(none)" lets a case tell a wire without a label from one whose label is empty.
std::string WiringSheet::LabelOf(const SheetWire* wire) const {
  SheetText* label = FindSheetWireLabelText(wire);
  return label ? SheetTextString(label, sheet_->namePool) : std::string("(none)");
}

}  // namespace wiring_test
