/*
 * Builds schematic sheets in memory from parts, nets, wires, buses and packages, and can save the
 * small ones as files. DesignSheet carries the record together with the next component and wire
 * numbers, which its methods and the bus builder advance. Parts have to be placed before their
 * nets, because a net finds its pins by looking through the parts' elements. The Build functions
 * hand the record to the caller, while the Save functions dispose of it once the save has been
 * tried. Two further functions turn an ECO state into text that tests can compare.
 */
#include "tests/schematic/support/DesignSheets.h"

#include "schematic/database/eco/EcoSteps.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "platform/core/Strings.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace design_test {

DesignSheet::DesignSheet() { sheet = NewSheetRecord(); }

// Returns the first point of the first NODE element with this pin number. An unknown pin gives (0,
// 0), so a net drawn to it would run to the sheet's origin instead of failing.
Point DesignSheet::PinPoint(const SheetComponent* component, int16_t pin) {
  for (const SheetElement* e = component->firstElement; e; e = e->next)
    if (e->head.kind == kElementNode && SheetElementData(e)[kNodePinNumber] == pin) return e->head.points[0];
  return Point{0, 0};
}

// The id about to be given sets the height: the first part stands at v = 100, the second at 200.
// PartAt draws from the same ids, so its parts move later ones down. Ids up to 327 keep the
// coordinate within 16 bits.
SheetComponent* DesignSheet::Part(const char* refDes, const char* symbol, std::initializer_list<int16_t> pins) {
  return PartAt(Point{int16_t(100 * nextId), 100}, refDes, symbol, pins);
}

SheetComponent* DesignSheet::PartAt(Point at, const char* refDes, const char* symbol,
                                    std::initializer_list<int16_t> pins) {
  const int16_t id = nextId++;
  SheetComponent* c = sheet_fixture::AddComponent(sheet, id, at, symbol);
  // Each pin takes 10 units of height, with 10 more below the last. Two pins on a part at v = 100
  // lie at 110 and 120, and the body ends at 130.
  SetSheetComponentBounds(c, Rect{at.v, at.h, int16_t(at.v + 10 * int16_t(pins.size()) + 10), int16_t(at.h + 40)});
  int16_t k = 1;
  for (int16_t pin : pins) {
    // A pin's height follows from its place in the list, not from its number: the list {7, 3} puts
    // pin 7 above pin 3.
    const Point p{int16_t(at.v + 10 * k++), at.h};
    AppendSheetElement(NewNodeElement(p, Point{p.v, int16_t(p.h - 10)}, 1, pin, 0, 0, pin % 64, false),
                       &c->firstElement, &c->lastElement);
  }
  // An empty designator leaves the part without a REFDES text, as the connector in SaveLinkSheet
  // needs. The pointer itself must not be null.
  if (*refDes) sheet_fixture::AddText(sheet, kTextRefDes, refDes, id);
  return c;
}

SheetNet* DesignSheet::Net(const char* name, std::initializer_list<std::pair<SheetComponent*, int16_t>> pins,
                           bool global) {
  // Every net runs down a column of its own left of the parts.
  int16_t nets = 0;
  // Counting the nets already on the sheet spaces the columns 4 apart: the first net runs at h =
  // 90, the second at 86. Parts placed by Part stand at h = 100, so these columns pass left of
  // them.
  for (SheetNet* n = sheet->firstNet; n; n = n->next) ++nets;
  return NetAt(int16_t(90 - 4 * nets), name, pins, global);
}

// Adds the named net and a node for each pin, then picks the wiring by the number of pins. The
// pins must already exist on their parts. A global net needs at least one pin, as its junction is
// placed level with the first, and only its first two pins get wires; a local net is wired for one
// to three.
SheetNet* DesignSheet::NetAt(int16_t column, const char* name,
                             std::initializer_list<std::pair<SheetComponent*, int16_t>> pins, bool global) {
  SheetNet* net = NewSheetNet();
  AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
  Str255 pname;
  StringToPStr(name, pname);
  SetSheetNetName(net, sheet->namePool, pname);
  // The pins from the top down, each with its stub's end to the left.
  std::vector<std::pair<SheetNetNode*, Point>> ends;
  for (const auto& [component, pin] : pins) {
    const Point p = PinPoint(component, pin);
    ends.emplace_back(sheet_fixture::AddNode(net, p, component), p);
  }
  // The wiring below relies on this order, not on the caller's: with the highest pin first, the
  // vertical pieces leave a junction upwards or downwards as their side numbers say.
  std::sort(ends.begin(), ends.end(), [](const auto& a, const auto& b) { return a.second.v < b.second.v; });
  // Sides are numbered 1 right, 2 up, 3 left and 4 down. A wire arrives at its second node from
  // the left, because the column lies left of the pins; without a second node the end is open and
  // its side is 0. The index 0x7FFF puts each corner behind those already there, so corners are
  // listed from start to end. The bounds are taken last so that they include them.
  auto wire = [&](SheetNetNode* a, uint8_t sa, SheetNetNode* b, Point from, Point to,
                  std::initializer_list<Point> corners) {
    SheetWire* w = sheet_fixture::AddWire(sheet, a, sa, b, b ? 3 : 0, from, to, nextWire);
    ++nextWire;
    for (Point corner : corners) InsertSheetWireVertex(w, 0x7FFF, corner);
    GetSheetWireBounds(w);
    return w;
  };
  if (global) {
    // A junction level with the first pin joins the pins and a wire whose
    // open end carries the net symbol.
    const Point first = ends[0].second;
    const Point at{first.v, column};
    SheetNetNode* junction = sheet_fixture::AddNode(net, at, nullptr);
    junction->stored.slotCount = kJunctionSlots;
    wire(junction, 1, ends[0].first, at, first, {});
    // The second pin is reached down the column and then to the right. With the column at 86 and
    // pins at (110, 100) and (120, 100), the junction is (110, 86) and the corner (120, 86).
    if (ends.size() > 1) wire(junction, 4, ends[1].first, at, ends[1].second, {Point{ends[1].second.v, column}});
    wire(junction, 3, nullptr, at, Point{at.v, int16_t(column - 10)}, {})->flags[0] |= kWireNetSymbolEnd;
  } else if (ends.size() == 1) {
    const Point p = ends[0].second;
    wire(ends[0].first, 3, nullptr, p, Point{p.v, column}, {});
  } else if (ends.size() == 2) {
    const Point a = ends[0].second, b = ends[1].second;
    // One wire makes three sides of a box. For pins at (110, 100) and (210, 100) with the column
    // at 90, it turns at (110, 90) and (210, 90).
    wire(ends[0].first, 3, ends[1].first, a, b, {Point{a.v, column}, Point{b.v, column}});
  } else if (ends.size() == 3) {
    const Point top = ends[0].second, middle = ends[1].second, bottom = ends[2].second;
    // The junction sits level with the middle pin, so that pin gets a straight wire and the other
    // two need one corner each.
    const Point at{middle.v, column};
    SheetNetNode* junction = sheet_fixture::AddNode(net, at, nullptr);
    junction->stored.slotCount = kJunctionSlots;
    wire(junction, 1, ends[1].first, at, middle, {});
    wire(junction, 2, ends[0].first, at, top, {Point{top.v, column}});
    wire(junction, 4, ends[2].first, at, bottom, {Point{bottom.v, column}});
  }
  GetSheetNetBounds(net);
  return net;
}

SheetText* DesignSheet::Text(SheetComponent* component, int16_t kind, const char* string, uint16_t flags) {
  SheetText* t = sheet_fixture::AddText(sheet, kind, string, component->stored.componentId);
  SetTextFlagsWord(t, flags);
  return t;
}

// The pin number itself serves as the text's kind. The free flag is what tells a pin-number text
// from a pin-label text of the same pin.
SheetText* DesignSheet::PinText(SheetComponent* component, int16_t pin, const char* string, bool numberText) {
  return Text(component, pin, string, numberText ? kTextFlagFree : 0);
}

Handle DesignSheet::Package(const char* fields, std::initializer_list<SheetComponent*> sections,
                            std::initializer_list<const char*> names) {
  Handle package = NewSheetPackage(&sheet->firstPackage, &sheet->lastPackage);
  // The fields are stored as bare bytes without a closing zero, so the handle's size is their
  // length.
  Handle text = NewHandle(Size(std::strlen(fields)));
  std::memcpy(HandleData(text), fields, std::strlen(fields));
  PackageOf(package)->packageFields = text;
  // The 16 bytes hold 128 bits, one for each name, so a package takes at most 128 names here.
  Handle hidden = NewHandleClear(16);
  Handle entries = NewHandleClear(Size(sizeof(ComponentSection) * sections.size()));
  int32_t i = 0;
  for (SheetComponent* c : sections) {
    // The section table only points to the components; the flag on each component has to be set as
    // well for the two sides to agree.
    c->stored.componentFlags[0] |= kComponentPackaged;
    SectionsOf(entries)[i++].component = c;
  }
  PackageOf(package)->sections = entries;
  PackageOf(package)->sectionCount = int16_t(sections.size());
  int16_t index = 1;
  for (const char* n : names) {
    Handle record = NewPackageNameRecord(&sheet->firstPackageName, &sheet->lastPackageName);
    const size_t length = std::strlen(n);
    // The record needs room for its head, a length byte and the characters: a name of 5 takes 6
    // bytes after the head. Resizing can move the block, so it comes before the writes and the
    // pointer is fetched anew for each. The length must fit in one byte.
    SetHandleSize(record, Size(kPackageNameHeadSize + 1 + length));
    HandleAs<PackageNameRecord>(record)->index = index;
    HandleAs<PackageNameRecord>(record)->name[0] = uint8_t(length);
    std::memcpy(HandleAs<PackageNameRecord>(record)->name + 1, n, length);
    // Name indexes count from 1 but bits from 0, so name 3 sets bit 2.
    BitSet(HandleData(hidden), index - 1);
    ++index;
  }
  PackageOf(package)->hiddenNames = hidden;
  return package;
}

// Takes the first filled wire slot of the first node that has one, and returns null for a net
// without wires. The text belongs to the wire by its number, not to the net.
SheetText* DesignSheet::Label(SheetNet* net) {
  const SheetWire* wire = nullptr;
  for (const SheetNetNode* node = net->firstNode; node && !wire; node = node->next)
    for (const SheetWire* w : node->wireSlots)
      if (w && !wire) wire = w;
  if (!wire) return nullptr;
  SheetText* t =
      sheet_fixture::AddText(sheet, kTextNetLabel, PoolStringOf(net->stored.name, sheet->namePool).c_str(), 0);
  SetSheetTextOwnerNumber(t, wire->number);
  // The label rests on the wire's start: for a start at (110, 100) it spans v 98 to 110 and h 110
  // to 140.
  const Point at = wire->start;
  t->stored.bounds = Rect{int16_t(at.v - 12), int16_t(at.h + 10), at.v, int16_t(at.h + 40)};
  return t;
}

void DesignSheet::Dispose() {
  // The global is cleared before the record goes, so that it cannot point to a disposed sheet. A
  // different current sheet is left alone.
  if (gCurrentSheet == sheet) gCurrentSheet = nullptr;
  DisposeSheetRecord(sheet);
  sheet = nullptr;
}

SheetRecord* BuildPairedSheet(int32_t s, int32_t components, const PairedShape& shape) {
  constexpr int32_t kRows = 250;
  StringPoolIndexing indexing;  // every part's and net's names are interned
  DesignSheet sheet;
  std::vector<SheetComponent*> parts;
  for (int32_t i = 0; i < components; ++i) {
    // Parts fill a column before the next one begins: part 251 has row 1 and column 1 and stands
    // at (160, 500). The even row count keeps both parts of a pair in one column.
    const int32_t r = i % kRows, c = i / kRows;
    std::string name = "U" + std::to_string((s - 1) * components + i + 1);
    // Dividing and multiplying by 2 gives both parts of a pair the first one's number: on sheet 1,
    // i = 2 and i = 3 become U3.A and U3.B.
    if (shape.packaged) name = "U" + std::to_string((s - 1) * components + i / 2 * 2 + 1) + (i % 2 ? ".B" : ".A");
    const Point at{int16_t(100 + 60 * r), int16_t(200 + 300 * c)};
    SheetComponent* part = sheet.PartAt(at, name.c_str(), "QUAD", {1, 2, 3, 4});
    sheet.Text(part, kTextInterface, "SH{SO8}", 0);
    for (int16_t pin = 1; shape.pinTexts && pin <= 4; ++pin)
      sheet.PinText(part, pin, std::to_string(pin).c_str(), true);
    parts.push_back(part);
  }
  // With an odd number of parts the last one stays without nets or a package.
  for (int32_t i = 0; i + 1 < components; i += 2) {
    SheetComponent *a = parts[size_t(i)], *b = parts[size_t(i + 1)];
    const int16_t x = a->stored.position.h;
    const int32_t pair = i / 2;
    std::vector<SheetNet*> nets;
    for (int16_t k = 1; k <= 2; ++k) {
      const std::string name = "N" + std::to_string(s) + "_" + std::to_string(pair) + "_" + std::to_string(k);
      // The two local nets run 26 and 32 left of the parts and the global one 38, so the vertical
      // wires of a pair do not lie on each other.
      nets.push_back(sheet.NetAt(int16_t(x - 20 - 6 * k), name.c_str(), {{a, k}, {b, k}}, false));
    }
    if (pair % 5 == 0) {
      // Pair 500 is the sheet's global net 100. It is named G100 normally, but G0 when globalNames
      // is 100.
      const int32_t global = shape.globalNames > 0 ? pair / 5 % shape.globalNames : pair / 5;
      nets.push_back(sheet.NetAt(int16_t(x - 38), ("G" + std::to_string(global)).c_str(), {{a, 3}, {b, 3}}, true));
    }
    for (SheetNet* net : nets)
      if (shape.labels) sheet.Label(net);
    if (shape.packaged) {
      const std::string designator = "U" + std::to_string((s - 1) * components + i + 1);
      sheet.Package(("LM358\t" + designator).c_str(), {a, b}, {});
    }
  }
  sheet.sheet->stored.drawingNumber = uint32_t(1000 + s);
  // Only the DesignSheet wrapper ends here. It has no destructor, so the record lives on for the
  // caller.
  return sheet.sheet;
}

SheetRecord* BuildBusSheet(int32_t components) {
  constexpr int32_t kGroupsPerColumn = 15, kHalf = kBusGroupParts / 2, kDataWidth = 32, kAddressWidth = 16;
  static_assert(kDataWidth + kAddressWidth == 3 * kHalf, "pins 1 to 3 of a half reach its two bars");
  StringPoolIndexing indexing;  // every part's, net's and label's names are interned
  DesignSheet sheet;
  SheetRecord* record = sheet.sheet;
  const int32_t groups = components / kBusGroupParts;
  std::vector<SheetComponent*> parts;
  for (int32_t i = 0; i < groups * kBusGroupParts; ++i) {
    const int32_t group = i / kBusGroupParts;
    // Groups stack 15 to a column: group 16 takes rows 32 to 63 of column 1. The lowest row, 479,
    // lies at v = 28,840, still within 16 bits.
    const int32_t row = group % kGroupsPerColumn * kBusGroupParts + i % kBusGroupParts;
    const Point at{int16_t(100 + 60 * row), int16_t(200 + 300 * (group / kGroupsPerColumn))};
    SheetComponent* part = sheet.PartAt(at, ("U" + std::to_string(i + 1)).c_str(), "MEM", {1, 2, 3, 4});
    sheet.Text(part, kTextInterface, "SH{SO8}", 0);
    parts.push_back(part);
  }
  int16_t nextSegment = 1;
  for (int32_t g = 0; g < groups; ++g) {
    SheetComponent* const* group = &parts[size_t(g * kBusGroupParts)];
    const int16_t x = group[0]->stored.position.h;
    // Pin k (0 to 47) of half h: pin k % 3 + 1 of the half's part k / 3.
    auto pinOf = [&](int32_t h, int32_t k) { return std::pair{group[h * kHalf + k / 3], int16_t(k % 3 + 1)}; };
    struct Width {
      const char* name;
      const char* member;
      int32_t first, count;
      int16_t bar;  // the bars' left edge
    };
    for (const Width& w : {Width{"DATA", "D", 0, kDataWidth, int16_t(x - 30)},
                           Width{"ADDR", "A", kDataWidth, kAddressWidth, int16_t(x - 45)}}) {
      const std::string busName = w.name + std::to_string(g);
      Handle bus = NewSheetBus();
      StringToPStr(busName, BusOf(bus)->name);
      int16_t segments[2];
      for (int32_t h = 0; h < 2; ++h) {
        // An entry meets the bar 9 above its pin, so the bar has to begin more than 9 above the
        // first pin; 10 is enough. The lower end reaches 5 below the last pin.
        const int16_t top = int16_t(DesignSheet::PinPoint(pinOf(h, w.first).first, pinOf(h, w.first).second).v - 10);
        const int32_t last = w.first + w.count - 1;
        const int16_t bottom = int16_t(DesignSheet::PinPoint(pinOf(h, last).first, pinOf(h, last).second).v + 5);
        Rect bar{top, w.bar, bottom, w.bar};
        MakeBusSegmentRect(&bar);
        BusSegment segment;
        InitBusSegment(&segment, bar);
        // Segment numbers run on through the whole sheet, not per bus, because wires and labels
        // refer to a segment by number alone. Each is also reserved in the sheet's set so that it
        // counts as taken.
        segment.number = segments[h] = nextSegment++;
        ReserveNumber(record->busSegmentNumberSet, segment.number, kMaxSixteenBitNumber);
        AddBusSegment(bus, segment);
        SheetText* label = sheet_fixture::AddText(record, kTextBusLabel, busName.c_str(), 0);
        SetSheetTextOwnerNumber(label, segment.number);
        label->stored.bounds = Rect{int16_t(top - 12), int16_t(w.bar - 40), top, w.bar};
      }
      AppendSheetBus(bus, &record->firstBus, &record->lastBus);
      for (int32_t m = 0; m < w.count; ++m) {
        const std::string name = busName + "_" + w.member + std::to_string(m);
        SheetNet* net = NewSheetNet();
        AppendSheetNet(net, &record->firstNet, &record->lastNet);
        Str255 pname;
        StringToPStr(name, pname);
        SetSheetNetName(net, record->namePool, pname);
        net->stored.priority = BusOf(bus)->priority;
        // One node and one entry wire are made in each half, with no wire between them. A group's
        // 48 nets thus use 96 wire numbers, and 340 groups use 32,640.
        for (int32_t h = 0; h < 2; ++h) {
          const auto [part, pin] = pinOf(h, w.first + m);
          const Point p = DesignSheet::PinPoint(part, pin);
          SheetNetNode* node = sheet_fixture::AddNode(net, p, part);
          // Left from the pin to a corner, then slanted onto the bar.
          SheetWire* entry =
              sheet_fixture::AddWire(record, node, 3, nullptr, 0, p, Point{int16_t(p.v - 9), w.bar}, sheet.nextWire++);
          // For a pin at (110, 200) the data bar is at h = 170: the wire runs left to (110, 179),
          // then slants 9 up and 9 left to (101, 170).
          InsertSheetWireVertex(entry, 0x7FFF, Point{p.v, int16_t(w.bar + 9)});
          GetSheetWireBounds(entry);
          entry->flags[0] |= kWireBusEnd;
          entry->busSegment = segments[h];
          SheetText* label = sheet_fixture::AddText(record, kTextNetLabel, name.c_str(), 0);
          SetSheetTextOwnerNumber(label, entry->number);
          label->stored.bounds = Rect{int16_t(p.v - 12), int16_t(w.bar + 12), p.v, int16_t(w.bar + 42)};
        }
        AddNetToBus(bus, net);
        GetSheetNetBounds(net);
      }
    }
  }
  record->stored.drawingNumber = 2001;
  return record;
}

namespace {

// Two resistors with footprints, pin 1 of the first and pin secondPin of the
// second on the net; a drawing number of 0 keeps the one the sheet was given.
bool SaveResistorPair(const FSSpec& file, uint32_t drawingNumber, const char* first, const char* second,
                      int16_t secondPin, const char* net, bool global) {
  DesignSheet design;
  if (drawingNumber) design.sheet->stored.drawingNumber = drawingNumber;
  SheetComponent* a = design.Part(first, "RES", {1, 2});
  SheetComponent* b = design.Part(second, "RES", {1, 2});
  design.Text(a, kTextInterface, "SH{RC0805}", 0);
  design.Text(b, kTextInterface, "SH{RC0805}", 0);
  design.Net(net, {{a, 1}, {b, secondPin}}, global);
  // The result is kept while the sheet is disposed of, so a failed save frees it as well.
  const bool saved = SafeSaveSchematic(design.sheet, &file, false);
  design.Dispose();
  return saved;
}

}  // namespace

// Joins pin 1 of the first resistor to pin 2 of the second; the drawing number 0 leaves the
// sheet's own in place.
bool SaveTwoResistorSheet(const FSSpec& file, const char* first, const char* second, const char* net) {
  return SaveResistorPair(file, 0, first, second, 2, net, false);
}

bool SaveSpanningSheet(const FSSpec& file, uint32_t drawingNumber, const char* first, const char* second,
                       const char* net, bool global) {
  return SaveResistorPair(file, drawingNumber, first, second, 1, net, global);
}

bool SaveLinkSheet(const FSSpec& file, uint32_t drawingNumber, const char* refDes, LinkShape shape, bool linked) {
  DesignSheet design;
  SheetRecord* sheet = design.sheet;
  sheet->stored.drawingNumber = drawingNumber;
  SheetComponent* part = design.PartAt(Point{100, 300}, refDes, "RES", {1});
  SheetNet* net = NewSheetNet();
  AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
  Str255 name;
  StringToPStr("NET1", name);
  SetSheetNetName(net, sheet->namePool, name);
  // These points must agree with PartAt, which puts the first pin 10 below the part's top: parts
  // at (100, 300) and (100, 150) give the pin and the connector.
  const Point pin{110, 300}, corner{110, 200}, connector{110, 150}, onBus{150, 200};
  SheetNetNode* pinNode = sheet_fixture::AddNode(net, pin, part);
  const bool bus = shape == LinkShape::kBusMember || shape == LinkShape::kBoth;
  const bool atConnector = shape == LinkShape::kAtConnector || shape == LinkShape::kBoth;
  SheetNetNode* connectorNode = nullptr;
  if (atConnector) {
    SheetComponent* c = design.PartAt(Point{100, 150}, "", "NET1", {1});
    // PartAt lays a body to the right of its pins, where the wire from the resistor arrives, so
    // the bounds are replaced.
    SetSheetComponentBounds(c, Rect{100, 110, 120, 150});  // its body left of its pin
    c->stored.componentFlags[0] |= kComponentNetSymbol | kComponentOffPage;
    connectorNode = sheet_fixture::AddNode(net, connector, c);
    net->stored.flags[0] |= kNetTransparent | kNetHasNetSymbolEnd;
  }
  // The wire names its segment by number before the bus exists. The number 1 has to match the
  // segment made further down.
  auto toBus = [&](SheetWire* w) {
    w->flags[0] |= kWireBusEnd;
    w->busSegment = 1;
    net->stored.flags[0] |= kNetBusMember;
  };
  switch (shape) {
    case LinkShape::kNeither:
      sheet_fixture::AddWire(sheet, pinNode, 3, nullptr, 0, pin, corner, 1);
      break;
    case LinkShape::kBusMember: {
      SheetWire* w = sheet_fixture::AddWire(sheet, pinNode, 3, nullptr, 0, pin, onBus, 1);
      InsertSheetWireVertex(w, 0x7FFF, corner);
      GetSheetWireBounds(w);
      toBus(w);
      break;
    }
    case LinkShape::kAtConnector:
      sheet_fixture::AddWire(sheet, pinNode, 3, connectorNode, 1, pin, connector, 1)->flags[0] |= kWireNetSymbolEnd;
      break;
    case LinkShape::kBoth: {
      SheetNetNode* junction = sheet_fixture::AddNode(net, corner, nullptr);
      sheet_fixture::AddWire(sheet, pinNode, 3, junction, 1, pin, corner, 1);
      sheet_fixture::AddWire(sheet, junction, 3, connectorNode, 1, corner, connector, 2)->flags[0] |= kWireNetSymbolEnd;
      toBus(sheet_fixture::AddWire(sheet, junction, 4, nullptr, 0, corner, onBus, 3));
      break;
    }
  }
  if (bus) {
    Handle data = NewSheetBus();
    // The bar lies at v = 150 from h = 100 to 300, so the wire's end at (150, 200) falls on it.
    Rect bar{150, 100, 150, 300};
    MakeBusSegmentRect(&bar);
    BusSegment segment;
    InitBusSegment(&segment, bar);
    segment.number = 1;
    ReserveNumber(sheet->busSegmentNumberSet, 1, kMaxSixteenBitNumber);
    AddBusSegment(data, segment);
    StringToPStr("DATA", BusOf(data)->name);
    AppendSheetBus(data, &sheet->firstBus, &sheet->lastBus);
    AddNetToBus(data, net);
    net->bus = data;
  }
  if (linked) net->stored.flags[0] |= kNetLinked;
  GetSheetNetBounds(net);
  const bool saved = SafeSaveSchematic(sheet, &file, false);
  design.Dispose();
  return saved;
}

// Goes through the whole connection table and keeps the entries of one component. The last index
// is inclusive. Each entry begins with a space so that the text can follow a name directly; a
// component without connections gives an empty string.
std::string EcoConnectionsText(const EcoContext& state, uint16_t component) {
  std::string text;
  const int32_t last = LastEcoAttributeIndex(state.connections);
  for (int32_t i = 0; i <= last; ++i) {
    const EcoConnection* k = EcoAttributePointer(&state, i);
    if (k->component != component) continue;
    text += " " + EcoNetNameText(&state, k->net) + ":" + EcoPoolText(&state, k->pinNameToken);
    if (k->flags & kEcoPinDefaultConnection) text += "*";
  }
  return text;
}

std::vector<std::string> EcoStateParts(const EcoContext& state) {
  std::vector<std::string> parts;
  for (const EcoComponent* c = state.components; c; c = c->next)
    parts.push_back(EcoComponentNameText(&state, c->number) + EcoConnectionsText(state, c->number));
  // Sorting makes the result independent of the order in which the state lists its components. The
  // connections within each string keep their table order.
  std::sort(parts.begin(), parts.end());
  return parts;
}

}  // namespace design_test
