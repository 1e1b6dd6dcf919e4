/*
 * Builds sheets and symbol libraries for tests, works on their stored bytes and prints them as
 * comparable text. The small Add helpers append a record to the sheet's lists and reserve its
 * number, and the larger builders combine them, computing a net's bounds after its nodes and wires
 * are in. Walk follows a stored sheet file once and gathers both the offsets that MapSheetFile
 * returns and the conversions that TwinOf applies to a copy. ReadSheetBytes and WriteSheetBytes
 * pass sheets through memory streams, and DescribeSheet and DescribeSymbol turn the results into
 * text.
 */
#include "tests/schematic/support/SheetFixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include "kit/BitStrings.h"
#include "kit/ByteOrder.h"
#include "kit/FailureFrames.h"
#include "kit/StringPool.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Strings.h"
#include "platform/ui/Printing.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/WireShapes.h"

namespace sheet_fixture {

// Copies the bytes because a stored long may lie at an odd offset. The value comes out in host
// order, and at + 4 must not pass the end of the string.
uint32_t Long(const std::string& bytes, int32_t at) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}
// The result is unsigned, so callers that need a signed count cast it to int16_t.
uint16_t Word(const std::string& bytes, int32_t at) {
  uint16_t v = 0;
  std::memcpy(&v, bytes.data() + at, 2);
  return v;
}
void PutLong(std::string* bytes, int32_t at, uint32_t value) { std::memcpy(bytes->data() + at, &value, 4); }
void PutWord(std::string* bytes, int32_t at, uint16_t value) { std::memcpy(bytes->data() + at, &value, 2); }

// The text goes through a Str255, so it can be 255 bytes at most. The result is a token of this
// sheet's pool and means nothing in another pool.
uint32_t Intern(SheetRecord* sheet, const char* text) {
  Str255 s;
  CToPStr(text, s);
  return InternPoolPString(sheet->namePool, s, nullptr);
}

namespace {

TextStyle* SheetStyle(SheetRecord* sheet) { return InternTextStyle(DefaultTextStyle(), sheet->textStyles); }

void Reserve(Handle set, int32_t n) { ReserveNumber(set, n, kMaxSixteenBitNumber); }

}  // namespace

// A node with a component is a pin with one slot, and carries the component both as pointer and as
// ID, which must agree. Without one it is a junction. The net's bounds are left alone, so callers
// run GetSheetNetBounds once the net is complete.
SheetNetNode* AddNode(SheetNet* net, Point at, SheetComponent* pinOf) {
  SheetNetNode* node = NewSheetNetNode(&net->firstNode, &net->lastNode);
  node->net = net;
  node->stored.position = at;
  if (pinOf) {
    node->stored.slotCount = 1;
    node->component = pinOf;
    node->componentId = pinOf->stored.componentId;
  }
  return node;
}

// A wire from node a (slot sa) to node b (slot sb, or an open end).
SheetWire* AddWire(SheetRecord* sheet, SheetNetNode* a, uint8_t sa, SheetNetNode* b, uint8_t sb, Point start, Point end,
                   int16_t number) {
  // The caller picks a number not yet used on the sheet, since texts can name a wire by it. It is
  // reserved in the sheet's set here.
  SheetWire* wire = NewSheetWire();
  wire->start = start;
  wire->end = end;
  wire->startNode = a;
  wire->endNode = b;
  wire->startSlot = sa;
  wire->endSlot = sb;
  wire->number = number;
  Reserve(sheet->wireNumberSet, number);
  // A pin keeps its wire in slot 0 whatever direction the wire leaves in, while a junction uses
  // the direction less one. A junction therefore needs a slot of 1 or more. The wire itself
  // records the direction in both cases.
  a->wireSlots[IsPinNode(a) ? 0 : sa - 1] = wire;
  a->stored.wireCount++;
  if (b) {
    b->wireSlots[IsPinNode(b) ? 0 : sb - 1] = wire;
    b->stored.wireCount++;
  }
  // The bounds are worked out from the ends set above. A caller that adds vertices later has to
  // compute them again.
  GetSheetWireBounds(wire);
  return wire;
}

// Each node element gets a net of its own with one pin node and one wire. The count is passed by
// pointer so that calls for several components go on numbering without a clash.
void WireEachPinToAnOpenEnd(SheetRecord* sheet, SheetComponent* c, int16_t* number) {
  for (SheetElement* e = c->firstElement; e; e = e->next) {
    if (e->head.kind != kElementNode) continue;
    SheetNet* net = NewSheetNet();
    AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
    const Point at = e->head.points[0];
    // The pin's direction serves twice, as the slot the wire leaves from and as the way its open
    // end moves: 30 units from the pin.
    const int16_t d = GetSymbolPinDirection(e);
    SheetNetNode* node = AddNode(net, at, c);
    AddWire(sheet, node, uint8_t(d), nullptr, 0, at, MovedInDirection(at, d, 30), (*number)++);
    GetSheetNetBounds(net);
  }
}

// The ID doubles as the serial, so it should be positive and unused on the sheet. Bounds are not
// set here; builders that need them call SetSheetComponentBounds after adding the elements.
SheetComponent* AddComponent(SheetRecord* sheet, int16_t id, Point at, const char* symbol) {
  SheetComponent* c = NewSheetComponent();
  c->stored.symbolName = Intern(sheet, symbol);
  c->stored.componentId = id;
  c->stored.position = at;
  c->stored.serial = uint32_t(id);
  AppendSheetComponent(c, &sheet->firstComponent, &sheet->lastComponent);
  Reserve(sheet->componentIdSet, id);
  return c;
}

SheetText* AddText(SheetRecord* sheet, int16_t kind, const char* string, int16_t owner) {
  SheetText* t = NewSheetText(&sheet->firstText, &sheet->lastText);
  t->style = SheetStyle(sheet);
  SetSheetTextKind(t, kind);
  t->stored.string = Intern(sheet, string);
  SetSheetTextOwnerId(t, owner);
  // A placeholder box 12 high and 20 wide, the same for all texts. Builders that care where a text
  // lies set the bounds again.
  t->stored.bounds = Rect{10, 20, 22, 40};
  return t;
}

void AppendToPackageNames(SheetRecord* sheet, const std::string& tail) {
  for (Handle h = sheet->firstPackageName; h; h = HandleAs<PackageNameRecord>(h)->next) {
    // The old text is copied out before the block is resized, and the record is looked up again
    // afterwards, because resizing may move the block.
    const std::string text = PackageNameText(h) + tail;
    SetHandleSize(h, std::max<Size>(kPackageNameMinimumSize, Size(kPackageNameHeadSize + 1 + text.size())));
    // The length is a single byte, so the old name and the tail together must stay within 255
    // bytes.
    HandleAs<PackageNameRecord>(h)->name[0] = uint8_t(text.size());
    std::memcpy(HandleAs<PackageNameRecord>(h)->name + 1, text.data(), text.size());
  }
}

// Makes gates / 2 packages of two gates each, so an odd last gate is not built. The packages share
// the hidden name GND; with ownNames each also gets a name of its own, made of that prefix and the
// package's number.
void AddPackagedGates(SheetRecord* sheet, int32_t gates, int32_t selectedPackages, const char* ownNames) {
  StringPoolIndexing indexing;
  Handle name = NewPackageNameRecord(&sheet->firstPackageName, &sheet->lastPackageName);
  // The 4 bytes after the head are the length byte and the three letters of GND.
  SetHandleSize(name, Size(kPackageNameHeadSize + 4));
  HandleAs<PackageNameRecord>(name)->index = 1;
  std::memcpy(HandleAs<PackageNameRecord>(name)->name, "\x03GND", 4);
  for (int32_t k = 0; k < gates / 2; ++k) {
    if (ownNames) {
      const std::string own = ownNames + std::to_string(k + 1);
      Handle h = NewPackageNameRecord(&sheet->firstPackageName, &sheet->lastPackageName);
      SetHandleSize(h, std::max<Size>(kPackageNameMinimumSize, Size(kPackageNameHeadSize + 1 + own.size())));
      // A name's index is one more than its bit in a package's hidden set. GND has index 1 and bit
      // 0, and package k has index k + 2 and bit k + 1.
      HandleAs<PackageNameRecord>(h)->index = int16_t(k + 2);
      HandleAs<PackageNameRecord>(h)->name[0] = uint8_t(own.size());
      std::memcpy(HandleAs<PackageNameRecord>(h)->name + 1, own.data(), own.size());
    }
    const std::string designator = "U" + std::to_string(k + 1);
    const std::string fields = "7400\t" + designator + "\tDIP";
    Handle package = NewSheetPackage(&sheet->firstPackage, &sheet->lastPackage);
    PackageOf(package)->packageFields = NewHandle(Size(fields.size()));
    std::memcpy(HandleData(PackageOf(package)->packageFields), fields.data(), fields.size());
    PackageOf(package)->sectionCount = 2;
    PackageOf(package)->sections = NewHandleClear(Size(2 * sizeof(ComponentSection)));
    // The set must reach bit k + 1. For k = 200 that is bit 201 in byte 25, and (200 + 2) / 8 + 1
    // gives the 26 bytes needed. The cleared block leaves the names of other packages unset.
    PackageOf(package)->hiddenNames = NewHandleClear(ownNames ? std::max(16, (k + 2) / 8 + 1) : 16);
    BitSet(HandleData(PackageOf(package)->hiddenNames), 0);
    if (ownNames) BitSet(HandleData(PackageOf(package)->hiddenNames), k + 1);
    for (int32_t g = 0; g < 2; ++g) {
      const int32_t i = 2 * k + g;
      const int16_t id = int16_t(i + 1);
      // Gates fill rows of 200, 32 apart, with rows 50 apart. Gate 203 lands at v 90, h 136. A
      // body is 24 wide, which leaves 8 between neighbours.
      const Point at{int16_t(40 + (i / 200) * 50), int16_t(40 + (i % 200) * 32)};
      SheetComponent* c = AddComponent(sheet, id, at, "7400");
      SetSheetComponentBounds(c, Rect{int16_t(at.v - 10), int16_t(at.h - 12), int16_t(at.v + 10), int16_t(at.h + 12)});
      c->stored.classId = 7;
      c->stored.componentFlags[0] |= kComponentPackaged;
      // Selection is by package, so both gates are marked. The sheet's counter has to move with
      // the flags, as nothing here counts them again.
      if (k < selectedPackages) {
        c->stored.componentFlags[0] |= kComponentSelected;
        ++sheet->selectedComponentCount;
      }
      SectionsOf(PackageOf(package)->sections)[g].component = c;
      SectionsOf(PackageOf(package)->sections)[g].classId = 7;
      // The two gates share the package's designator and differ in the suffix: U1.A and U1.B.
      SetTextFlagsWord(AddText(sheet, kTextRefDes, (designator + (g ? ".B" : ".A")).c_str(), id), kTextFlagHidden);
    }
  }
}

// Parts without pins, nets or packages, each with a designator text. Part i has ID i + 1 and
// designator R followed by the same number, and the first `selected` of them are marked.
void AddDesignatedParts(SheetRecord* sheet, int32_t parts, int32_t selected) {
  StringPoolIndexing indexing;
  for (int32_t i = 0; i < parts; ++i) {
    const int16_t id = int16_t(i + 1);
    const Point at{int16_t(40 + (i / 200) * 50), int16_t(40 + (i % 200) * 32)};
    SheetComponent* c = AddComponent(sheet, id, at, "RES");
    SetSheetComponentBounds(c, Rect{int16_t(at.v - 10), int16_t(at.h - 12), int16_t(at.v + 10), int16_t(at.h + 12)});
    if (i < selected) {
      c->stored.componentFlags[0] |= kComponentSelected;
      ++sheet->selectedComponentCount;
    }
    AddText(sheet, kTextRefDes, ("R" + std::to_string(i + 1)).c_str(), id);
  }
}

// Each bar is one net: a row of up to 200 junctions wired left to right, with one part wired above
// and one below each junction. The selected block is the first blockJunctions junctions of the
// first blockBars bars, with both parts at each.
void AddPartsOnBars(SheetRecord* sheet, int32_t parts, int32_t blockBars, int32_t blockJunctions) {
  StringPoolIndexing indexing;
  CurrentSheetFor current(sheet);
  StringToPStr("N", sheet->stored.netNamePrefix);
  constexpr int32_t kJunctionsABar = 200;
  // Links between junctions and wires to parts draw on one count. 400 parts make 200 junctions on
  // one bar, so 199 links and 400 part wires, 599 in all.
  int16_t wires = 0;
  SheetNet* bar = nullptr;
  SheetNetNode* before = nullptr;
  for (int32_t i = 0; i < parts; ++i) {
    // Two parts share a junction. Part 403 belongs to junction 201, which is the second on the
    // second bar (b = 1, j = 1), at v 90, h 56.
    const int32_t junctionIndex = i / 2, b = junctionIndex / kJunctionsABar, j = junctionIndex % kJunctionsABar;
    const Point at{int16_t(40 + 50 * b), int16_t(40 + 16 * j)};
    // A new bar begins at the first part of its first junction. The finished bar gets its bounds
    // now that its wires are in, and the last one gets them after the loop.
    if (j == 0 && i % 2 == 0) {
      if (bar) GetSheetNetBounds(bar);
      bar = NewSheetNet();
      AppendSheetNet(bar, &sheet->firstNet, &sheet->lastNet);
      Str255 name;
      StringToPStr("N" + std::to_string(b + 1), name);
      SetSheetNetName(bar, sheet->namePool, name);
      ReserveSheetNetNumber(bar);
      // Cleared so that the new bar's first junction is not wired back to the last junction of the
      // bar before.
      before = nullptr;
    }
    if (i % 2 == 0) {
      SheetNetNode* junction = AddNode(bar, at, nullptr);
      if (before) AddWire(sheet, before, kDirRight, junction, kDirLeft, before->stored.position, at, ++wires);
      before = junction;
    }
    // The part above the junction, then the one below.
    const int16_t side = i % 2 ? 1 : -1;
    // For a bar at v 40 the upper pin is at 30 and its body spans 18 to 28; the lower pin is at 50
    // and its body spans 52 to 62. The next bar's upper bodies start at 68, so the rows stay
    // apart.
    const Point pin{int16_t(at.v + 10 * side), at.h}, inner{int16_t(at.v + 12 * side), at.h};
    const int16_t id = int16_t(i + 1);
    SheetComponent* part = AddComponent(sheet, id, inner, "PART");
    AppendSheetElement(NewNodeElement(pin, inner, 1, 1, 0, 1, 0, false), &part->firstElement, &part->lastElement);
    const int16_t top = side > 0 ? inner.v : int16_t(inner.v - 10), bottom = int16_t(top + 10);
    SetSheetComponentBounds(part, Rect{top, int16_t(at.h - 4), bottom, int16_t(at.h + 4)});
    if (b < blockBars && j < blockJunctions) {
      part->stored.componentFlags[0] |= kComponentSelected;
      ++sheet->selectedComponentCount;
    }
    SheetText* designator = AddText(sheet, kTextRefDes, ("R" + std::to_string(id)).c_str(), id);
    designator->stored.bounds = Rect{top, int16_t(at.h + 5), bottom, int16_t(at.h + 15)};
    // After the step above, `before` is this part's own junction, for the odd part as well as the
    // even one. The wire leaves it towards the part and enters the pin from the opposite side.
    AddWire(sheet, before, side > 0 ? kDirDown : kDirUp, AddNode(bar, pin, part), side > 0 ? kDirUp : kDirDown, at, pin,
            ++wires);
  }
  if (bar) GetSheetNetBounds(bar);
}

// Lays out four-pin parts and chains them in groups of ten. Neighbours are joined from pin 3 to
// pin 1 by nets named N and a running number from firstNumber, some also from pin 4 to pin 2 by
// nets named D, and the first part of a group gets a GND symbol.
void AddWiredNamedParts(SheetRecord* sheet, int32_t parts, int32_t selected, int32_t firstNumber) {
  StringPoolIndexing indexing;
  CurrentSheetFor current(sheet);
  StringToPStr("N", sheet->stored.netNamePrefix);
  // Pins 1 and 2 are on the left and 3 and 4 on the right, with odd pins above even ones. Pin 3 of
  // a part at (40, 40) ends at v 35, h 52, level with pin 1 of the next part at h 60.
  auto pinEnd = [](const SheetComponent* c, int pin) {
    const Point at = c->stored.position;
    return Point{int16_t(at.v + (pin % 2 ? -5 : 5)), int16_t(at.h + (pin <= 2 ? -12 : 12))};
  };
  std::vector<SheetComponent*> made;
  for (int32_t i = 0; i < parts; ++i) {
    const int16_t id = int16_t(i + 1);
    const Point at{int16_t(40 + (i / 200) * 50), int16_t(40 + (i % 200) * 32)};
    SheetComponent* c = AddComponent(sheet, id, at, "QUAD");
    AppendSheetElement(NewRectElement(kElementRect, Point{int16_t(at.v - 10), int16_t(at.h - 8)},
                                      Point{int16_t(at.v + 10), int16_t(at.h + 8)}, 1, 0, 0, false),
                       &c->firstElement, &c->lastElement);
    for (int16_t pin = 1; pin <= 4; ++pin) {
      const Point end = pinEnd(c, pin);
      // The pin line runs from its outer end, 12 from the centre, 4 inwards to the rectangle's
      // edge at 8.
      AppendSheetElement(
          NewNodeElement(end, Point{end.v, int16_t(end.h + (pin <= 2 ? 4 : -4))}, 1, pin, 0, 0, 0, false),
          &c->firstElement, &c->lastElement);
    }
    SetSheetComponentBounds(c, Rect{int16_t(at.v - 10), int16_t(at.h - 12), int16_t(at.v + 10), int16_t(at.h + 12)});
    if (i < selected) {
      c->stored.componentFlags[0] |= kComponentSelected;
      ++sheet->selectedComponentCount;
    }
    SheetText* designator = AddText(sheet, kTextRefDes, ("U" + std::to_string(i + 1)).c_str(), id);
    designator->stored.bounds = Rect{int16_t(at.v - 22), int16_t(at.h - 8), int16_t(at.v - 10), int16_t(at.h + 8)};
    made.push_back(c);
  }
  int16_t wires = 0, symbols = 0;
  // Starts one low because the number is raised before use, so the first automatic net is named N
  // and firstNumber itself.
  int32_t automatic = firstNumber - 1, given = 0;
  auto net = [&](const std::string& name, uint8_t flags) {
    SheetNet* n = NewSheetNet();
    AppendSheetNet(n, &sheet->firstNet, &sheet->lastNet);
    Str255 text;
    StringToPStr(name, text);
    SetSheetNetName(n, sheet->namePool, text);
    n->stored.flags[0] |= flags;
    ReserveSheetNetNumber(n);
    return n;
  };
  // The label shows the net's name and sits in a box 12 high on top of the wire's start. It
  // belongs to the wire by number, so the owner ID handed to AddText is 0. The wire must already
  // have its number and ends.
  auto label = [&](SheetNet* n, const SheetWire* w) {
    SheetText* t = AddText(sheet, kTextNetLabel, PoolStringOf(n->stored.name, sheet->namePool).c_str(), 0);
    SetSheetTextOwnerNumber(t, w->number);
    t->stored.bounds = Rect{int16_t(w->start.v - 12), w->start.h, w->start.v, int16_t(w->start.h + 24)};
  };
  // Pin `from` of part a wired right to pin `to` of part b, labelled.
  auto join = [&](SheetNet* n, SheetComponent* a, int from, SheetComponent* b, int to) {
    // Both parts must lie in the same row. Then the two pins are level and a straight wire from
    // right to left slot fits.
    const Point start = pinEnd(a, from), end = pinEnd(b, to);
    SheetWire* w = AddWire(sheet, AddNode(n, start, a), kDirRight, AddNode(n, end, b), kDirLeft, start, end, ++wires);
    label(n, w);
    GetSheetNetBounds(n);
  };
  // Ten divides the 200 parts of a row, so a group does not run over into the next row. 25 parts
  // make groups of 10, 10 and 5, and a single part left over gets neither nets nor a symbol.
  for (int32_t first = 0; first + 1 < parts; first += 10) {
    const int32_t last = std::min(first + 9, parts - 1);
    for (int32_t i = first; i < last; ++i) {
      join(net("N" + std::to_string(++automatic), 0), made[size_t(i)], 3, made[size_t(i + 1)], 1);
      // Applies at offsets 0, 4 and 8 of a group, so a full group has nine N nets and three D
      // nets.
      if ((i - first) % 4 == 0) join(net("D" + std::to_string(++given), 0), made[size_t(i)], 4, made[size_t(i + 1)], 2);
    }
    // The GND symbol 15 below the first part's lower left pin.
    SheetComponent* part = made[size_t(first)];
    const Point pin = pinEnd(part, 2), at{int16_t(pin.v + 15), pin.h};
    // Symbol IDs follow on from the part IDs: with 25 parts the three symbols are 26, 27 and 28.
    // The parts are all made before this loop, so the numbers cannot meet.
    const int16_t id = int16_t(parts + ++symbols);
    SheetComponent* symbol = AddComponent(sheet, id, at, "GND");
    symbol->stored.componentFlags[0] |= kComponentNetSymbol;
    AppendSheetElement(NewNodeElement(at, Point{int16_t(at.v + 4), at.h}, 1, 1, 0, 0, 0, false), &symbol->firstElement,
                       &symbol->lastElement);
    AppendSheetElement(NewRectElement(-kElementLine, Point{int16_t(at.v + 4), int16_t(at.h - 6)},
                                      Point{int16_t(at.v + 4), int16_t(at.h + 6)}, 1, 0, 0, false),
                       &symbol->firstElement, &symbol->lastElement);
    SetSheetComponentBounds(symbol, Rect{at.v, int16_t(at.h - 6), int16_t(at.v + 5), int16_t(at.h + 6)});
    SheetText* name = AddText(sheet, kTextName, "GND", id);
    name->stored.bounds = Rect{int16_t(at.v + 5), int16_t(at.h - 10), int16_t(at.v + 17), int16_t(at.h + 10)};
    // Each group has a separate net record under the same name GND. The net's flag for a net
    // symbol end and the wire's flag below describe the same fact and have to be set together.
    SheetNet* ground = net("GND", kNetTransparent | kNetHasNetSymbolEnd);
    SheetWire* w =
        AddWire(sheet, AddNode(ground, pin, part), kDirDown, AddNode(ground, at, symbol), kDirUp, pin, at, ++wires);
    w->flags[0] |= kWireNetSymbolEnd;
    GetSheetNetBounds(ground);
  }
}

// Pairs each part with a GND symbol 20 units below it, joined by one wire on an unnamed net. Parts
// take the odd IDs and symbols the even ones, so part i has 2i + 1 and its symbol 2i + 2.
void AddGroundedParts(SheetRecord* sheet, int32_t parts, int32_t step) {
  for (int32_t i = 0; i < parts; ++i) {
    const Point at{int16_t(40 + (i / 200) * 40), int16_t(40 + (i % 200) * 16)};
    const Point ground{int16_t(at.v + 20), at.h};
    SheetComponent* part = AddComponent(sheet, int16_t(2 * i + 1), at, "PART");
    AppendSheetElement(NewNodeElement(at, Point{int16_t(at.v - 5), at.h}, 1, 1, 0, 0, 0, false), &part->firstElement,
                       &part->lastElement);
    SheetComponent* symbol = AddComponent(sheet, int16_t(2 * i + 2), ground, "GND");
    AppendSheetElement(NewNodeElement(ground, Point{int16_t(ground.v + 5), ground.h}, 1, 1, 0, 0, 0, false),
                       &symbol->firstElement, &symbol->lastElement);
    symbol->stored.componentFlags[0] |= kComponentNetSymbol;
    SheetNet* net = NewSheetNet();
    AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
    SheetNetNode* from = AddNode(net, at, part);
    SheetNetNode* to = AddNode(net, ground, symbol);
    // Slot 4 faces down and slot 2 faces up, so the wire leaves the part downwards and enters the
    // symbol from above.
    AddWire(sheet, from, 4, to, 2, at, ground, int16_t(i + 1));
    GetSheetNetBounds(net);
    // A step of 3 selects parts 0, 3, 6 and so on, without their symbols. A step of 0 would divide
    // by zero.
    if (i % step == 0) {
      part->stored.componentFlags[0] |= kComponentSelected;
      ++sheet->selectedComponentCount;
    }
  }
}

// Puts at least one record of each main kind on a sheet: component, text, net with pin and
// junction, bent wire, bus wire, bus, package, package name and print record. The pointers
// returned beside the sheet point at the sheet's own records and are good only while it lives.
SmallSheet BuildSmallSheet() {
  SmallSheet s;
  SheetRecord* sheet = s.sheet = NewSheetRecord();
  // The four bytes all differ, so a swapped or shifted byte shows up in a comparison.
  sheet->stored.drawingNumber = 0x01234567;
  sheet->stored.storedFlags = 0x0002;
  sheet->stored.customGrid = 18;
  StringToPStr("N", sheet->stored.netNamePrefix);
  StringToPStr("U", sheet->stored.refDesPrefix);
  sheet->stored.mediaSize = 2;
  sheet->stored.lastComponentSerial = 1;

  SheetComponent* c = s.component = AddComponent(sheet, 1, Point{100, 200}, "RES");
  // Assigns the flag byte instead of adding to it, so packaged is the only flag set. The package
  // below names this component in return, with the same class 7.
  c->stored.componentFlags[0] = kComponentPackaged;
  c->stored.classId = 7;
  SetSheetComponentBounds(c, Rect{100, 200, 120, 210});
  AppendSheetElement(NewRectElement(-kElementLine, Point{100, 205}, Point{120, 205}, 1, 0, 0, false), &c->firstElement,
                     &c->lastElement);
  AppendSheetElement(NewNodeElement(Point{100, 205}, Point{90, 205}, 2, 1, 0x01, 1, 40, false), &c->firstElement,
                     &c->lastElement);
  s.refDes = AddText(sheet, kTextRefDes, "R1", 1);
  SetTextFlagsWord(s.refDes, kTextFlagExpanded | kTextFlagHidden);

  SheetNet* net = s.net = NewSheetNet();
  AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
  // The literal is a Pascal string: the escape stops at N, which is no hex digit, so the length
  // byte is 4 and the four letters follow.
  SetSheetNetName(net, sheet->namePool, reinterpret_cast<const unsigned char*>("\x04NET1"));
  net->stored.priority = 1;
  s.pin = AddNode(net, Point{90, 205}, c);
  s.junction = AddNode(net, Point{60, 205}, nullptr);
  s.pinWire = AddWire(sheet, s.pin, 2, s.junction, 4, Point{90, 205}, Point{60, 205}, 1);
  // The vertex at v 75 lies on the straight line between v 90 and v 60. The wire keeps its course
  // but now has vertex data. AddWire computed the bounds without it, so they are computed again.
  InsertSheetWireVertex(s.pinWire, 0x7FFF, Point{75, 205});
  GetSheetWireBounds(s.pinWire);
  // An open-ended wire running up from the junction to v 30, where the bus bar lies. Its
  // busSegment of 1 must match the number given to the bar's segment below.
  s.busWire = AddWire(sheet, s.junction, 2, nullptr, 0, Point{60, 205}, Point{30, 205}, 2);
  s.busWire->flags[0] = kWireBusEnd;
  s.busWire->busSegment = 1;
  GetSheetNetBounds(net);

  Handle bus = s.bus = NewSheetBus();
  BusSegment segment;
  Rect bar{30, 100, 31, 300};
  MakeBusSegmentRect(&bar);
  InitBusSegment(&segment, bar);
  // The bus segment's number is reserved by hand, as there is no Add helper for buses that would
  // do it.
  segment.number = 1;
  Reserve(sheet->busSegmentNumberSet, 1);
  AddBusSegment(bus, segment);
  AppendSheetBus(bus, &sheet->firstBus, &sheet->lastBus);
  // The sheet is made current only while the bus is being named, and the earlier one is put back
  // so that the caller's current sheet is unchanged.
  SheetRecord* outer = gCurrentSheet;
  gCurrentSheet = sheet;
  NameNewBus(bus, false);
  gCurrentSheet = outer;
  AddNetToBus(bus, net);

  Handle package = NewSheetPackage(&sheet->firstPackage, &sheet->lastPackage);
  // The six bytes are RES, a tab and R1. There is no closing zero, so the block's size is the
  // text's length.
  Handle fields = NewHandle(6);
  std::memcpy(HandleData(fields), "RES\tR1", 6);
  PackageOf(package)->packageFields = fields;
  // One byte is enough here: bit 0 stands for the name record with index 1, made below.
  Handle hidden = NewHandleClear(1);
  BitSet(HandleData(hidden), 0);
  PackageOf(package)->hiddenNames = hidden;
  Handle sections = NewHandleClear(sizeof(ComponentSection));
  SectionsOf(sections)[0].component = c;
  SectionsOf(sections)[0].classId = 7;
  PackageOf(package)->sections = sections;
  PackageOf(package)->sectionCount = 1;
  Handle name = NewPackageNameRecord(&sheet->firstPackageName, &sheet->lastPackageName);
  SetHandleSize(name, kPackageNameHeadSize + 4);
  HandleAs<PackageNameRecord>(name)->index = 1;
  std::memcpy(HandleAs<PackageNameRecord>(name)->name, "\x03GND", 4);

  Handle print = NewPrintRecord();
  SetSheetPrintRecord(sheet, print, 75);
  return s;
}

// Places components 100 to a row, 60 apart, and chains each to the next by a net until the wire
// segments are used up. At least one component is needed when wires are asked for, because the
// first net starts from it.
SheetRecord* BuildLargeSheet(int32_t components, int32_t wireSegments) {
  SheetRecord* sheet = NewSheetRecord();
  std::vector<SheetComponent*> parts;
  for (int32_t i = 0; i < components; ++i) {
    Point at{int16_t(100 + (i / 100) * 60), int16_t(100 + (i % 100) * 60)};
    SheetComponent* c = AddComponent(sheet, int16_t(i + 1), at, "RES");
    AppendSheetElement(NewRectElement(kElementRect, at, Point{int16_t(at.v + 20), int16_t(at.h + 10)}, 1, 0, 0, false),
                       &c->firstElement, &c->lastElement);
    AppendSheetElement(NewNodeElement(at, Point{int16_t(at.v - 10), at.h}, 1, 1, 0, 1, 0, false), &c->firstElement,
                       &c->lastElement);
    AppendSheetElement(
        NewNodeElement(Point{int16_t(at.v + 20), at.h}, Point{int16_t(at.v + 30), at.h}, 1, 2, 0, 1, 1, false),
        &c->firstElement, &c->lastElement);
    AddText(sheet, kTextRefDes, ("R" + std::to_string(i + 1)).c_str(), int16_t(i + 1));
    parts.push_back(c);
  }
  // Nets join pin 2 of one component to pin 1 of the next, each through a
  // chain of junctions, until the wire segments are spent.
  int32_t nets = std::max(1, components - 1);
  // Rounded up, so the early nets take the full share. 25 segments over 10 nets give 3 each: eight
  // nets use 24, the ninth gets 1 and the tenth is not built.
  int32_t perNet = std::max(1, (wireSegments + nets - 1) / nets);
  int32_t number = 0;
  for (int32_t n = 0; n < nets && number < wireSegments; ++n) {
    SheetNet* net = NewSheetNet();
    AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
    SheetComponent* from = parts[size_t(n)];
    SheetComponent* to = parts[size_t(std::min(n + 1, components - 1))];
    const Point pin2{int16_t(from->stored.position.v + 20), from->stored.position.h};
    SheetNetNode* previous = AddNode(net, pin2, from);
    uint8_t previousSlot = 4;
    for (int32_t k = 0; k < perNet && number < wireSegments; ++k) {
      // A net ends when its share is used or when the sheet's total is about to be, so a net cut
      // short still reaches its second component.
      bool last = k == perNet - 1 || number + 1 == wireSegments;
      Point at{int16_t(previous->stored.position.v + 5), previous->stored.position.h};
      // With a single component both ends would be the same part, so the chain ends in a junction
      // instead. Junctions in between are placed 5 below the node before.
      SheetNetNode* next = last && to != from ? AddNode(net, to->stored.position, to) : AddNode(net, at, nullptr);
      AddWire(sheet, previous, previousSlot, next, 2, previous->stored.position, next->stored.position,
              int16_t(++number));
      previous = next;
      previousSlot = 4;
    }
    GetSheetNetBounds(net);
  }
  return sheet;
}

// ---- The layout walk ---------------------------------------------------------------------

int32_t FileMap::Of(const std::string& name) const {
  // Gives -1 for a name the walk did not note, which cannot be mistaken for an offset in the file.
  auto found = at.find(name);
  return found == at.end() ? -1 : found->second;
}

namespace {

// One conversion of the twin: the template at an offset.
struct Conversion {
  // Counted from the start of the file. In the template L is a long, W a word and B a byte left as
  // it is, and a number repeats the letter before it: "LW7B2L3" covers 4 + 14 + 2 + 12 = 32 bytes.
  int32_t at;
  std::string templ;
};

// Reads a stored sheet file in host byte order from its directory onwards. It changes nothing in
// the bytes and only records offsets and templates, so lengths and counts stay readable for the
// whole walk.
struct Walk {
  FileMap map;
  std::vector<Conversion> conversions;
  // Refers to the caller's string, which must outlive the walk.
  const std::string& b;
  explicit Walk(const std::string& bytes) : b(bytes) {}

  // An empty template notes the place without a conversion, for text and for parts that TwinOf
  // converts in its own way.
  void Note(const std::string& name, int32_t at, const std::string& templ) {
    map.at[name] = at;
    if (!templ.empty()) conversions.push_back({at, templ});
  }
  // A handle block at `at` whose data converts with `each` repeated; returns its end.
  int32_t BlockAt(const std::string& name, int32_t at, const std::string& dataTempl) {
    // The length does not count its own four bytes. Zero or a negative length means no data
    // follows, and the walk goes on right after the long.
    int32_t length = int32_t(Long(b, at));
    Note(name, at, "L");
    if (length <= 0) return at + 4;
    if (!dataTempl.empty()) conversions.push_back({at + 4, dataTempl});
    return at + 4 + length;
  }
  static std::string Repeat(const std::string& templ, int32_t n) {
    std::string out;
    for (int32_t i = 0; i < n; ++i) out += templ;
    return out;
  }

  // Goes section by section and trusts the offsets, counts and lengths it finds, so the input must
  // be a well-formed file.
  void Run() {
    Note("tag", 0, "");
    Note("stored", 32, "");
    int32_t fileLength = int32_t(Long(b, 36));
    const int32_t d = 1024;
    Note("directory", d, "");
    // A section's directory entry is a long with its file offset and, four bytes on, a word with
    // its record count: texts use 14 and 18, nets 22 and 26.
    auto dl = [&](int32_t off) { return int32_t(Long(b, d + off)); };
    auto dw = [&](int32_t off) { return int32_t(Word(b, d + off)); };
    // Name pool: length and the 16-byte header.
    int32_t pool = dl(62);
    Note("pool", pool, "L");
    conversions.push_back({pool + 4, "L3W"});
    // Components.
    int32_t at = dl(6);
    // A component takes 32 bytes, a long, a block with its own length, a count word and then the
    // elements. Only the walk tells where the next one starts, since blocks and elements vary in
    // size.
    for (int32_t i = 0, n = dw(10); i < n; ++i) {
      std::string c = "component" + std::to_string(i);
      Note(c, at, "LW7B2L3");
      at += 32;
      Note(c + ".length", at, "L");
      at += 4;
      int32_t block = int32_t(Long(b, at));
      Note(c + ".block", at, "L");
      at += 4 + (block > 0 ? block : 0);
      int32_t elements = Word(b, at);
      Note(c + ".count", at, "W");
      at += 2;
      for (int32_t e = 0; e < elements; ++e) {
        // An element's length includes its head, so adding it to the element's start gives the
        // next one. The 26-byte head has the kind at offset 22 and the number of data words at 24.
        int32_t length = int32_t(Long(b, at));
        uint8_t kind = uint8_t(b[size_t(at + 22)]);
        int16_t words = int16_t(Word(b, at + 24));
        // A node element's data is four words and a long. The data of other kinds is plain words,
        // as many as the head states.
        std::string data = kind == kElementNode ? "W4L" : Repeat("W", words);
        Note(c + ".element" + std::to_string(e), at, "LB2W8B2W" + data);
        at += length;
      }
    }
    // Text styles: the node list's head stays big-endian; the 28-byte entries convert.
    int32_t styles = dl(70);
    Note("styles", styles, "");
    // The count is read as big-endian because the list's head is stored that way even here, and
    // TwinOf must leave it alone.
    int32_t count = int32_t(FromBigEndian32(Long(b, styles + 8)));
    for (int32_t i = 0; i < count; ++i) conversions.push_back({styles + 20 + 28 * i, "B4LW2L"});
    // Texts.
    at = dl(14);
    // Texts have no variable part, so they follow each other every 28 bytes, the size the template
    // adds up to.
    for (int32_t i = 0, n = dw(18); i < n; ++i, at += 28) Note("text" + std::to_string(i), at, "W4L2WB2W2L");
    // Nets.
    at = dl(22);
    for (int32_t i = 0, n = dw(26); i < n; ++i) {
      std::string net = "net" + std::to_string(i);
      Note(net, at, "L2W4B2W2B2L");
      at += 28;
      Note(net + ".length", at, "L");
      at += 4;
      // The node count stands after the net's 28 bytes and its length long. After the 12-byte
      // nodes comes the wire count, whose place depends on the number of nodes.
      int32_t nodes = Word(b, at);
      Note(net + ".nodes", at, "W");
      at += 2;
      for (int32_t k = 0; k < nodes; ++k, at += 12) Note(net + ".node" + std::to_string(k), at, "W4B2W");
      int32_t wires = Word(b, at);
      Note(net + ".wires", at, "W");
      at += 2;
      for (int32_t k = 0; k < wires; ++k) {
        std::string w = net + ".wire" + std::to_string(k);
        // The vertex count is the last word of the 34-byte wire. A vertex is two words, so 3
        // vertices convert as 6.
        int16_t vertices = int16_t(Word(b, at + 32));
        Note(w, at, "W8L2B4W3");
        at += 34;
        at = BlockAt(w + ".vertices", at, Repeat("W", 2 * vertices));
      }
    }
    // Buses.
    at = dl(34);
    for (int32_t i = 0, n = dw(38); i < n; ++i) {
      std::string bus = "bus" + std::to_string(i);
      // The bus has 20 bytes that keep their order, then three words, of which the first two count
      // members and segments. The segments come as a block with a length, but the member longs
      // have none, so their count alone says where the next bus starts.
      int16_t members = int16_t(Word(b, at + 20));
      int16_t segments = int16_t(Word(b, at + 22));
      Note(bus, at, "B20W3");
      at += 26;
      at = BlockAt(bus + ".segments", at, Repeat("W4B2W", segments));
      Note(bus + ".members", at, Repeat("L", members));
      at += 4 * members;
    }
    // Packages.
    at = dl(44);
    for (int32_t i = 0, n = dw(48); i < n; ++i) {
      std::string p = "package" + std::to_string(i);
      // The 14-byte sections stand together first, and their pin swap blocks follow in the same
      // order. That is why the sections are walked twice.
      int16_t sections = int16_t(Word(b, at + 2));
      Note(p, at, "B2WL4");
      at += 20;
      at = BlockAt(p + ".fields", at, "");
      at = BlockAt(p + ".hidden", at, "");
      for (int32_t k = 0; k < sections; ++k, at += 14) Note(p + ".section" + std::to_string(k), at, "L3W");
      for (int32_t k = 0; k < sections; ++k) at = BlockAt(p + ".swaps" + std::to_string(k), at, "");
    }
    // Package names: the block and the record's index word.
    at = dl(54);
    for (int32_t i = 0, n = dw(58); i < n; ++i) {
      // The length counts from after its own long, so the index word that the template covers is
      // already part of it.
      Note("packageName" + std::to_string(i), at, "LW");
      at += 4 + int32_t(Long(b, at));
    }
    // Page setup.
    if (int32_t(b.size()) >= fileLength + 40) {
      // The page setup lies beyond the length stored in the file, and is mapped only when at least
      // its 40 bytes are there.
      Note("pageSetup", fileLength, "W10B4WB14");
      int32_t record = int32_t(Long(b, fileLength + 40));
      Note("printRecord", fileLength + 40, "L");
      // The template covers 4 + 8 + 24 = 36 bytes, so a shorter print record gets no conversion.
      if (record >= 36) conversions.push_back({fileLength + 44, "LW4L6"});
    }
  }
};

}  // namespace

FileMap MapSheetFile(const std::string& bytes) {
  Walk walk(bytes);
  walk.Run();
  return walk.map;
}

// Gives the same sheet in the other byte order. The walk reads the original bytes, and the changes
// go into a copy, so no length is read after it has been swapped.
std::string TwinOf(const std::string& bytes) {
  Walk walk(bytes);
  walk.Run();
  std::string twin = bytes;
  // The tag's two bytes after its first word are cleared in the twin. The stored sheet record and
  // the directory have swap routines of their own, which is why the walk notes them without
  // templates.
  SwapByTemplate(twin.data(), "WB2L3");
  twin[2] = twin[3] = 0;
  SwapSheetRecord(twin.data() + 32, kStoredSheetSize);
  SwapSheetDirectory(twin.data() + 1024);
  for (const Conversion& c : walk.conversions) SwapByTemplate(twin.data() + c.at, c.templ.c_str());
  return twin;
}

// Writes one net, GND, with a junction and a part for each tooth. Junctions are joined only within
// a comb, so the net falls into as many unconnected pieces as there are combs.
std::string CombNetAscii(int32_t combs, int32_t teeth) {
  std::string text =
      "*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*PLATFORM WINDOWS\r\n*UNITS 72\r\n*STYLE (1) \"Arial\"\r\n"
      "*DECAL (1) \"PIN\"\r\n NODE [0,0] [0,10]\r\n  PINNUMBER [3,5] \"1\"\r\n";
  // Takes the horizontal value first, the other way round from Point, whose first member is v.
  auto point = [](int32_t h, int32_t v) { return "[" + std::to_string(h) + "," + std::to_string(v) + "]"; };
  const int32_t count = combs * teeth;
  for (int32_t k = 0; k < count; ++k)
    text += "*COMP \"P" + std::to_string(k + 1) + "\" DECAL=1 " +
            point(100 + 20 * (k % teeth), 130 + 60 * (k / teeth)) + " INDEX=" + std::to_string(k + 1) + "\r\n";
  text += "*NET \"GND\"\r\n";
  // Junctions are listed in a pass of their own, so they all stand in the text before the lines
  // that refer to them.
  for (int32_t k = 0; k < count; ++k)
    text +=
        "   JUNCTION (" + std::to_string(k + 1) + ") " + point(100 + 20 * (k % teeth), 100 + 60 * (k / teeth)) + "\r\n";
  for (int32_t k = 0; k < count; ++k) {
    const std::string j = std::to_string(k + 1);
    text += "   (J:" + j + ") (" + j + ":\"1\")\r\n";
    // k is the number of the junction before, as numbers start at 1. With 3 teeth, junctions 1-2-3
    // and 4-5-6 are chained, and 3 is not joined to 4.
    if (k % teeth) text += "   (J:" + std::to_string(k) + ") (J:" + j + ")\r\n";
  }
  return text + "*END\r\n";
}

// Writes rows of 200 four-pin parts, each with a small net of its own, and ties every fifth part
// to a junction. With rail those junctions form one GND net over all rows; without it each row has
// its own net G1, G2 and so on.
std::string QuadPartsAscii(int32_t parts, bool rail) {
  std::string text =
      "*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*PLATFORM WINDOWS\r\n"
      "*DECAL (1) \"QUAD\" RECT [10,-5,40,35]\r\n"
      "  NODE [0,0] [10,0]\r\n  NODE [0,10] [10,10]\r\n  NODE [0,20] [10,20]\r\n  NODE [0,30] [10,30]\r\n";
  // Gives a point relative to part i, with parts 100 apart both ways. Part 201 with (50, 10) gives
  // [150,110].
  auto at = [](int32_t i, int32_t dx, int32_t dy) {
    return "[" + std::to_string(100 * (i % 200) + dx) + "," + std::to_string(100 * (i / 200) + dy) + "]";
  };
  for (int32_t i = 0; i < parts; ++i)
    text +=
        "*COMP \"U" + std::to_string(i + 1) + "\" DECAL=1 " + at(i, 0, 0) + " INDEX=" + std::to_string(i + 1) + "\r\n";
  for (int32_t i = 0; i < parts; ++i) {
    const std::string id = std::to_string(i + 1);
    // Each of these nets starts and ends at the same part, going out through two corners 50 to the
    // right of its origin.
    text += "*NET \"A" + id + "\" (" + id + ":\"\") " + at(i, 50, 0) + " " + at(i, 50, 10) + " (" + id + ":\"\")\r\n";
  }
  if (rail) text += "*NET \"GND\"\r\n";
  for (int32_t i = 0; i < parts; i += 5) {
    // Junctions are numbered along the row, or along the whole rail.
    const int32_t number = rail ? i / 5 + 1 : i % 200 / 5 + 1;
    const std::string j = std::to_string(number);
    if (!rail && i % 200 == 0) text += "*NET \"G" + std::to_string(i / 200 + 1) + "\"\r\n";
    text += "  JUNCTION (" + j + ") " + at(i, 60, 30) + "\r\n  (J:" + j + ") (" + std::to_string(i + 1) + ":\"\")\r\n";
    // A junction is joined to the one before it by a line dropping to 70 below the row. A row's
    // first junction has none before it; on a rail it is joined to the first of the row above, 200
    // / 5 = 40 numbers back, so 41 goes to 1.
    if (i % 200 != 0)
      text +=
          "  (J:" + std::to_string(number - 1) + ") " + at(i - 5, 60, 70) + " " + at(i, 60, 70) + " (J:" + j + ")\r\n";
    else if (rail && i > 0)
      text += "  (J:" + std::to_string(number - 40) + ") (J:" + j + ")\r\n";
  }
  return text + "*END\r\n";
}

// Compares the common length first and the sizes after it, so a string that only continues the
// other is reported by lengths. Bytes are cast to unsigned to print as two digits.
std::string FirstDifference(const std::string& a, const std::string& b) {
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i)
    if (a[i] != b[i]) {
      char t[96];
      std::snprintf(t, sizeof t, "offset %zu: %02x against %02x", i, uint8_t(a[i]), uint8_t(b[i]));
      return t;
    }
  if (a.size() != b.size()) return "lengths " + std::to_string(a.size()) + " and " + std::to_string(b.size());
  return "same";
}

// ---- Reading and writing in memory ----------------------------------------------------------

OSErr ReadSheetBytes(const std::string& bytes, SheetRecord** sheet) {
  // The stream works on this block, so it is closed before the block is disposed of. The sheet is
  // read only if the stream opened, and the first error is what the caller gets.
  Handle block = NewHandle(Size(bytes.size()));
  std::memcpy(HandleData(block), bytes.data(), bytes.size());
  StreamRef stream = nullptr;
  OSErr err = OpenStream(kStreamBlock, int32_t(block), &stream);
  if (!err) err = OpenSchematicStream(stream, nullptr, 0, 0, sheet);
  if (stream) CloseStream(stream);
  DisposeHandle(block);
  return err;
}

// Returns an empty string when opening or writing fails, so a test should check for that before
// comparing. The length comes from the stream, and the bytes are copied while the block still
// exists.
std::string WriteSheetBytes(SheetRecord* sheet) {
  Handle block = NewHandle(0);
  StreamRef stream = nullptr;
  std::string bytes;
  if (OpenStream(kStreamBlock, int32_t(block), &stream) == noErr && WriteSheetToStream(sheet, stream) == noErr)
    bytes.assign(HandleData(block), size_t(GetStreamLength(stream)));
  if (stream) CloseStream(stream);
  DisposeHandle(block);
  return bytes;
}

// ---- The dump --------------------------------------------------------------------------------

namespace {

std::string PoolText(SheetRecord* sheet, uint32_t token) {
  Str255 s;
  GetPoolPString(token, sheet->namePool, s);
  return "\"" + PStrToString(s) + "\"";
}

std::string RectText(const Rect& r) {
  char t[64];
  std::snprintf(t, sizeof t, "(%d,%d,%d,%d)", r.top, r.left, r.bottom, r.right);
  return t;
}

std::string PointText(Point p) {
  char t[32];
  std::snprintf(t, sizeof t, "(%d,%d)", p.v, p.h);
  return t;
}

std::string Hex(const void* data, size_t n) {
  std::string out;
  char t[4];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(t, sizeof t, "%02x", static_cast<const uint8_t*>(data)[i]);
    out += t;
  }
  return out;
}

std::string StyleText(TextStyle* style) {
  if (!style) return "none";
  char font[256];
  GetTextStyleFontName(style, font);
  return std::string(font) + "/" + std::to_string(style->size) + "/" + std::to_string(style->face) + "#" +
         std::to_string(style->value);
}

// Bit n stands for number n + 1, so the dump shows the numbers as the sheet uses them: bits 0 and
// 2 print as 1 and 3.
std::string SetBits(Handle set) {
  std::string out;
  for (int32_t n = 0; n < BitArrayBits(set); ++n)
    if (BitArrayTest(set, n)) out += std::to_string(n + 1) + " ";
  return out;
}

}  // namespace

// Follows the path line by line and returns the ID of the first component whose bounds, widened by
// the margin, a line enters. 0 means none, so component IDs must not be 0. A path of fewer than
// two points has no line to test.
int32_t ComponentCrossedByPath(const SheetRecord* sheet, const Point* path, int32_t count, int16_t margin) {
  for (int32_t i = 1; i < count; ++i) {
    int32_t top = std::min(path[i - 1].v, path[i].v), bottom = std::max(path[i - 1].v, path[i].v);
    int32_t left = std::min(path[i - 1].h, path[i].h), right = std::max(path[i - 1].h, path[i].h);
    for (const SheetComponent* c = sheet->firstComponent; c; c = c->next) {
      if (c->stored.componentFlags[0] & 0x02) continue;  // transparent
      const Rect& b = c->stored.bounds;
      // Computed in 32 bits, so a margin on bounds near the 16-bit limit does not wrap.
      int32_t rt = b.top - margin, rb = b.bottom + margin, rl = b.left - margin, rr = b.right + margin;
      // A line of the path is inside when it lies strictly between the edges
      // across it and overlaps the body along it.
      bool rows = top == bottom ? rt < top && top < rb : std::max(top, rt) < std::min(bottom, rb);
      // Touching is not crossing. With a top edge of 100 and a margin of 2, a horizontal line at v
      // 98 is outside and one at v 99 is inside. A line that merely ends on the edge is outside
      // too.
      bool columns = left == right ? rl < left && left < rr : std::max(left, rl) < std::min(right, rr);
      if (rows && columns) return c->stored.componentId;
    }
  }
  return 0;
}

// Writes the sheet in list order as text, so two sheets can be compared with a plain string
// comparison. Linked records appear as component IDs, node positions or names instead of pointers,
// which would differ from run to run.
std::string DescribeSheet(SheetRecord* sheet) {
  std::ostringstream out;
  out << "stored " << Hex(&sheet->stored, sizeof sheet->stored) << "\n";
  const SheetPrintBlock& p = sheet->printBlock;
  // The must-write bit is memory's mark, not the page setup's.
  out << "page " << p.version << " " << p.length << " " << p.marker << " " << (p.flags & ~kPrintBlockMustWrite) << " "
      << p.outputScale;
  if (p.printRecord) out << " " << Hex(HandleData(p.printRecord), size_t(GetHandleSize(p.printRecord)));
  out << "\n";
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) {
    out << "component " << c->stored.componentId << " " << PoolText(sheet, c->stored.symbolName) << " "
        << RectText(c->stored.bounds) << PointText(c->stored.position) << " " << int(c->stored.componentFlags[0]) << "/"
        << int(c->stored.componentFlags[1]) << " " << c->stored.serial << " " << c->stored.classId << "\n";
    for (SheetElement* e = c->firstElement; e; e = e->next)
      out << "  element " << Hex(&e->head, sizeof e->head) << " "
          << Hex(SheetElementData(e), size_t(e->head.dataWords) * 2) << "\n";
  }
  out << "current style " << StyleText(sheet->currentTextStyle) << "\n";
  for (void* node = FirstNode(sheet->textStyles); node; node = NextNode(sheet->textStyles, node))
    out << "style " << StyleText(static_cast<TextStyle*>(node)) << "\n";
  for (SheetText* t = sheet->firstText; t; t = t->next)
    out << "text " << t->stored.textKind << " " << TextFlagsWord(t) << " " << t->stored.ownerId << " "
        << t->stored.ownerNumber << " " << RectText(t->stored.bounds) << " " << PoolText(sheet, t->stored.string) << " "
        << PoolText(sheet, t->stored.altString) << " " << StyleText(t->style) << "\n";
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    out << "net " << PoolText(sheet, net->stored.name) << " " << PoolText(sheet, net->stored.attributes) << " "
        << RectText(net->stored.bounds) << " " << int(net->stored.flags[0]) << "/" << int(net->stored.flags[1]) << " "
        << net->stored.priority << " " << net->stored.reserved20 << " bus "
        << (net->bus ? std::string(reinterpret_cast<char*>(BusOf(net->bus)->name + 1), BusOf(net->bus)->name[0])
                     : "none")
        << "\n";
    // Nodes are numbered from 1 in list order, and the wires below refer to them by these numbers.
    int32_t index = 0;
    std::vector<SheetNetNode*> nodes;
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      nodes.push_back(node);
      out << "  node " << ++index << " " << PointText(node->stored.position) << " " << node->stored.slotCount << " "
          << node->stored.wireCount << " " << int(node->stored.flags[0]) << " pin "
          << (node->component ? node->component->stored.componentId : 0) << "\n";
    }
    // Gives 0 for an open end, whose node is null and so is not in the list.
    auto nodeOf = [&](SheetNetNode* node) {
      for (size_t i = 0; i < nodes.size(); ++i)
        if (nodes[i] == node) return int(i + 1);
      return 0;
    };
    // A wire joining two nodes sits in a slot of both, so it is listed once, where it is first
    // met. The order thus depends on the nodes and their slots, not on wire numbers.
    std::vector<SheetWire*> wires;
    for (SheetNetNode* node : nodes)
      for (SheetWire* w : node->wireSlots)
        if (w && std::find(wires.begin(), wires.end(), w) == wires.end()) wires.push_back(w);
    for (SheetWire* w : wires) {
      out << "  wire " << w->number << " " << nodeOf(w->startNode) << ":" << int(w->startSlot) << " -> "
          << nodeOf(w->endNode) << ":" << int(w->endSlot) << " " << PointText(w->start) << PointText(w->end)
          << RectText(w->bounds) << " " << int(w->flags[0]) << "/" << int(w->flags[1]) << " seg " << w->busSegment
          << " v";
      for (int32_t i = 0; i < w->vertexCount; ++i) out << PointText(WireVertices(w)[i]);
      out << "\n";
    }
  }
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next) {
    SheetBus* b = BusOf(bus);
    // Bus names are length-prefixed, so the string is built from the length byte and not up to a
    // closing zero.
    out << "bus " << std::string(reinterpret_cast<char*>(b->name + 1), b->name[0]) << " " << int(b->flags[0]) << " "
        << b->priority << " segments";
    for (int32_t i = 0; i < b->segmentCount; ++i)
      out << " " << RectText(SegmentsOf(bus)[i].rect) << int(SegmentsOf(bus)[i].flags[0]) << "#"
          << SegmentsOf(bus)[i].number;
    out << " members";
    for (int32_t i = 0; i < BusOf(bus)->memberCount; ++i) out << " " << PoolText(sheet, MembersOf(bus)[i]->stored.name);
    out << "\n";
  }
  for (Handle pk = sheet->firstPackage; pk; pk = PackageOf(pk)->next) {
    SheetPackage* pp = PackageOf(pk);
    out << "package " << int(pp->packageFlags[0]) << " " << pp->sectionCount << " fields "
        << (pp->packageFields ? Hex(HandleData(pp->packageFields), size_t(GetHandleSize(pp->packageFields))) : "none")
        << " hidden "
        << (pp->hiddenNames ? Hex(HandleData(pp->hiddenNames), size_t(GetHandleSize(pp->hiddenNames))) : "none")
        << "\n";
    for (int32_t k = 0; k < pp->sectionCount; ++k) {
      ComponentSection& s = SectionsOf(PackageOf(pk)->sections)[k];
      out << "  section " << (s.component ? s.component->stored.componentId : 0) << " " << s.classId << " "
          << s.pinSwapCount << " "
          << (s.pinSwaps ? Hex(HandleData(s.pinSwaps), size_t(GetHandleSize(s.pinSwaps))) : "none") << "\n";
    }
  }
  for (Handle n = sheet->firstPackageName; n; n = HandleAs<PackageNameRecord>(n)->next)
    out << "package name " << HandleAs<PackageNameRecord>(n)->index << " "
        << PStrToString(HandleAs<PackageNameRecord>(n)->name) << "\n";
  // The number sets come last. They show a number left reserved or not reserved even when the
  // records themselves agree.
  out << "ids " << SetBits(sheet->componentIdSet) << "\nwires " << SetBits(sheet->wireNumberSet) << "\nsegments "
      << SetBits(sheet->busSegmentNumberSet) << "\nnet numbers " << SetBits(sheet->netNumberSet) << "\nbus numbers "
      << SetBits(sheet->busNumberSet) << "\n";
  return out.str();
}

}  // namespace sheet_fixture

namespace sheet_fixture {

bool WriteTestLibrary(const std::string& path, std::initializer_list<const char*> names) {
  return WriteTestLibrary(path, std::vector<std::string>(names.begin(), names.end()));
}

// Creates the library, opens it and saves one small symbol per name, each with one pin and class
// 3. Saving and closing take no library, as they work on the one that is open. False means the
// file could not be made or opened, or some symbol was not saved.
bool WriteTestLibrary(const std::string& path, const std::vector<std::string>& names) {
  FSSpec spec{};
  if (FSMakeFSSpecFromPath(path, &spec) != noErr || CreateSymbolLibraryFile(&spec, nullptr) != noErr ||
      OpenSymbolLibrary(&spec) != noErr)
    return false;
  bool saved = true;
  for (const std::string& name : names) {
    LibrarySymbolRecord symbol = BuildTestSymbol(name.c_str(), 1, 3);
    SymbolSaveState state;
    // The save stands first in the condition so that it still runs after an earlier failure, and
    // one failure keeps the result false.
    saved = SaveLibrarySymbol(&symbol, &state, nullptr) == noErr && saved;
    DisposeLibrarySymbol(&symbol);
  }
  CloseSymbolLibrary();
  return saved;
}

// An error comes back as a single entry with its number, so a comparison with the expected names
// fails and shows the reason.
std::vector<std::string> LibraryEntryNames(const std::string& path) {
  FSSpec spec{};
  PlbHeader header{};
  std::vector<SymbolLibraryEntry> entries;
  std::vector<std::string> names;
  OSErr err = FSMakeFSSpecFromPath(path, &spec);
  if (err == noErr) err = ReadSymbolLibraryFile(&spec, &header, &entries);
  if (err != noErr) return {"(unreadable: " + std::to_string(err) + ")"};
  for (const SymbolLibraryEntry& e : entries) names.push_back(PStrToString(e.stored.name));
  return names;
}

// Makes a symbol with a rectangle, a line below it, numbered pins along the left side and two free
// texts. It has its own string pool and style lists, so it should be released with
// DisposeLibrarySymbol, as WriteTestLibrary does.
LibrarySymbolRecord BuildTestSymbol(const char* name, int32_t pins, uint32_t classId) {
  LibrarySymbolRecord s{};
  s.name[0] = uint8_t(std::strlen(name));
  std::memcpy(s.name + 1, name, s.name[0]);
  s.classId = classId;
  s.grid = 9;
  s.namePool = NewStringPool(gApplicationZone, 256);
  s.textStyles = NewTextStyleList(gApplicationZone);
  // The default style is a record apart from the style list, while the texts below use the one
  // interned in the list.
  s.defaultStyle = NewTextStyle(gApplicationZone, DefaultTextStyle());
  TextStyle* style = InternTextStyle(DefaultTextStyle(), s.textStyles);
  AppendSheetElement(NewRectElement(kElementRect, Point{0, 0}, Point{40, 30}, 1, 0, 0, false), &s.firstElement,
                     &s.lastElement);
  AppendSheetElement(NewRectElement(-kElementLine, Point{45, 0}, Point{45, 30}, 1, 0, 0, false), &s.firstElement,
                     &s.lastElement);
  // Strings are interned in the symbol's own pool, not a sheet's. The box is 12 high and 20 wide
  // from the point given.
  auto text = [&](int16_t kind, const char* string, bool free, Point at) {
    SheetText* t = NewSheetText(&s.firstText, &s.lastText);
    t->style = style;
    SetSheetTextKind(t, kind);
    t->stored.string = InternPoolText(s.namePool, string, int16_t(std::strlen(string)), nullptr);
    if (free) SetTextFlagsWord(t, kTextFlagFree);
    t->stored.bounds = Rect{at.v, at.h, int16_t(at.v + 12), int16_t(at.h + 20)};
  };
  for (int32_t n = 1; n <= pins; ++n) {
    // Pin n starts on the body's left edge at v 10n and runs 10 outwards. The body ends at v 40,
    // so a fifth pin already lies below it.
    Point a{int16_t(10 * n), 0}, b{int16_t(10 * n), -10};
    AppendSheetElement(NewNodeElement(a, b, 1, int16_t(n), 0, 0, int16_t(n - 1), false), &s.firstElement,
                       &s.lastElement);
    // The text's kind is the pin number itself, which ties the label to its pin.
    text(int16_t(n), std::to_string(n).c_str(), true, Point{int16_t(10 * n - 6), -20});
  }
  text(kTextRefDes, "\\LU", true, Point{-20, 0});
  text(kTextRefDes, "NOTE", true, Point{50, 0});
  return s;
}

// The counterpart of DescribeSheet for one symbol. Styles are spelled out by font, size and face,
// and strings by their text, because pool tokens need not agree between two symbols.
std::string DescribeSymbol(const LibrarySymbolRecord& s) {
  std::string out = std::string(reinterpret_cast<const char*>(s.name + 1), s.name[0]) + " class " +
                    std::to_string(s.classId) + " pins " + std::to_string(s.pinNumbering) + " flags " +
                    Hex(s.componentFlags, 2) + " grid " + std::to_string(s.grid) + "\n";
  for (const SheetElement* e = s.firstElement; e; e = e->next)
    out += "element " + Hex(&e->head, sizeof e->head) + " " + Hex(SheetElementData(e), size_t(e->head.dataWords) * 2) +
           "\n";
  out += "default " + (s.defaultStyle ? StyleText(s.defaultStyle) : std::string("none")) + "\n";
  for (void* n = FirstNode(s.textStyles); n; n = NextNode(s.textStyles, n))
    out += "style " + StyleText(static_cast<TextStyle*>(n)) + "\n";
  for (const SheetText* t = s.firstText; t; t = t->next) {
    // Room for a 255-byte pool string and its closing zero.
    char buffer[300] = {};
    GetPoolCString(t->stored.string, s.namePool, buffer, sizeof buffer);
    out += "text " + RectText(t->stored.bounds) + " '" + buffer + "' kind " + std::to_string(t->stored.textKind) +
           " flags " + std::to_string(TextFlagsWord(t)) + " owner " + std::to_string(t->stored.ownerId) + " style " +
           (t->style ? StyleText(t->style) : std::string("none")) + "\n";
  }
  return out;
}

// Converts a symbol library file to the other byte order. Counts, lengths and offsets are read
// from the untouched input while the changes go into the copy, so the order of the conversions
// does not matter.
std::string LibraryTwinOf(const std::string& bytes) {
  std::string twin = bytes;
  auto conv = [&](int32_t at, const char* templ) { SwapByTemplate(twin.data() + at, templ); };
  int32_t count = Word(bytes, 16);
  conv(0, "WL2WLWL");
  for (int32_t i = 0; i < count; ++i) {
    int32_t entry = 64 + 30 * i;
    int32_t block = int32_t(Long(bytes, entry));
    // The flag must describe the converted entry, so the little-endian bit is cleared. It lies in
    // a byte that the entry's template leaves alone.
    twin[size_t(entry + 22)] = char(uint8_t(twin[size_t(entry + 22)]) & ~kEntryLittleEndian);
    conv(entry, "LB20L");
    // An entry with offset 0 has no symbol block, so converting the entry itself is enough.
    if (!block) continue;
    int32_t length = int32_t(Long(bytes, block));
    // These counts sit in the symbol's 32-byte head, and the last is the pool's size in bytes.
    // They are enough to find the parts that follow.
    int32_t elements = Word(bytes, block + 12), texts = Word(bytes, block + 14), pool = Word(bytes, block + 16);
    conv(block, "L2WB2W8");
    int32_t at = block + 32;
    for (int32_t e = 0; e < elements; ++e) {
      int32_t size = int32_t(Long(bytes, at));
      uint8_t kind = uint8_t(bytes[size_t(at + 22)]);
      int16_t words = int16_t(Word(bytes, at + 24));
      std::string data = kind == kElementNode ? "W4L" : std::string(size_t(words), 'W');
      conv(at, ("LB2W8B2W" + data).c_str());
      at += size;
    }
    // The style list's head stays big-endian; its 28-byte entries convert.
    int32_t styles = int32_t(FromBigEndian32(Long(bytes, at + 8)));
    for (int32_t k = 0; k < styles; ++k) conv(at + 20 + 28 * k, "B4LW2L");
    // The pool ends the block and the 28-byte texts stand right before it, so both are found from
    // the end. With a length of 500, a pool of 100 and two texts, the pool is at 400 and the texts
    // at 344 and 372. The size of the style list is not needed.
    int32_t poolAt = block + length - pool;
    for (int32_t k = 0; k < texts; ++k) conv(poolAt - 28 * (texts - k), "W4L2WB2W2L");
    if (pool) conv(poolAt, "L3W");
  }
  return twin;
}

}  // namespace sheet_fixture
