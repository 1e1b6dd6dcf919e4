// Finding things on a sheet: the net node, wire segment, bus segment or
// component pin under a point with the tolerances of the editor's tools, a
// wire or component by its number, a component's texts by kind, the label of
// a wire or bus, and the direction in which a wire leaves a pin or runs along
// a segment. Slanted wire segments and box bus segments are tested to the
// pixel: the segment is drawn into the hit image around the point.
//
//   Point p = click;
//   int16_t segment = 0;
//   bool last = false;
//   if (SheetWire* w = FindSheetWireAtPoint(sheet, &p, false, &segment, &last, true)) ...
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetRecords.h"

// Direction codes: 1 right, 2 up, 3 left, 4 down, 0 none.
enum : int16_t { kDirNone = 0, kDirRight = 1, kDirUp = 2, kDirLeft = 3, kDirDown = 4 };
inline int16_t OppositeDirection(int16_t code) { return code ? int16_t((code + 1) % 4 + 1) : 0; }

// ---- Drawing flags ------------------------------------------------------------------------

// The drawing-mode word the element drawing reads; the colours are off while a
// pixel test draws.
enum : uint32_t {
  kSheetDrawColor = 0x1,       // the colour table may be used
  kSheetDrawPinMarkers = 0x2,  // a small diamond at each pin's connection point
  kSheetDrawPrinting = 0x4,    // pure white prints black on a printer
  kSheetDrawNetSymbol = 0x8,   // a net symbol is being drawn: Wires colour, no markers
};
extern uint32_t gSheetDrawFlags;
constexpr int32_t kDrawFlagStackDepth = 9;
// False when the stack is full (nothing saved).
bool PushSheetDrawFlags();
void PopSheetDrawFlags();
// Saves the flags, clears 0x01 and makes the hit image around the point the
// port; false when the image cannot be made (nothing changed then).
bool BeginPixelHitTest(Point point);
void EndPixelHitTest();

// ---- Directions -----------------------------------------------------------------------------

int16_t GetSymbolPinDirection(const SheetElement* node);
// Segment n (clamped to 1..vertexCount + 1) of the wire's points.
int16_t SheetWireSegmentDirection(const SheetWire* wire, int32_t segment, bool reverse);

// Items grouped by their owners' numbers, each owner's in the order given:
// owner least + k's items are (*items)[(*starts)[k]] up to (*starts)[k + 1]
// (exclusive); every owner lies in [least, most]. Sorted by counting, two
// passes over the items however many owners there are.
template <class Item>
void GroupByOwner(const std::vector<std::pair<int32_t, Item>>& owned, int32_t least, int32_t most,
                  std::vector<uint32_t>* starts, std::vector<Item>* items) {
  starts->assign(size_t(int64_t(most) - least) + 2, 0);
  for (const auto& entry : owned) ++(*starts)[size_t(int64_t(entry.first) - least) + 1];
  for (size_t i = 1; i < starts->size(); ++i) (*starts)[i] += (*starts)[i - 1];
  items->resize(owned.size());
  std::vector<uint32_t> next(starts->begin(), starts->end() - 1);
  for (const auto& entry : owned) (*items)[next[size_t(int64_t(entry.first) - least)]++] = entry.second;
}

// ---- Texts of components ------------------------------------------------------------------

// The texts of a sheet by owner number, each owner's in list order: made once
// for a pass that asks after the texts of every component (a report, an
// export), whose plain finds would each walk the whole text list. The finds
// below answer the same from it as from the list, while the list is not
// changed.
class SheetOwnerTexts {
 public:
  explicit SheetOwnerTexts(SheetText* firstText);
  struct Range {
    SheetText* const* first;
    SheetText* const* last;
    SheetText* const* begin() const { return first; }
    SheetText* const* end() const { return last; }
  };
  Range Of(int32_t owner) const;

 private:
  std::vector<SheetText*> texts_;  // sorted by owner, each owner's in list order
  // Where each owner's texts begin in texts_, for the owners from firstOwner_
  // on (one more entry: the end of the last), so that a find asks no search.
  int32_t firstOwner_ = 0;
  std::vector<uint32_t> starts_;
};

// The texts of a sheet by owner for a pass that only adds texts at the end of
// the list and changes strings (sections given their designators): the texts
// added since the last look are taken in first, so that no find walks the
// whole list however many texts the pass adds. A range it gives holds until
// the next look.
class GrowingOwnerTexts {
 public:
  explicit GrowingOwnerTexts(const SheetRecord* sheet) : sheet_(sheet) {}
  SheetOwnerTexts::Range Of(int32_t owner);

 private:
  const SheetRecord* sheet_;
  SheetText* last_ = nullptr;  // the last text taken in
  std::unordered_map<int32_t, std::vector<SheetText*>> byOwner_;
};

// Each find below also takes the owner's texts already found (an owner's
// texts of SheetOwnerTexts or GrowingOwnerTexts, or of the sheet's label
// index), and answers the same from them as from the list.
SheetText* FindComponentNameText(const SheetComponent* component, SheetText* firstText);
SheetText* FindComponentNameText(const SheetComponent* component, const SheetOwnerTexts::Range& ownerTexts);
SheetText* FindComponentRefDesText(SheetText* firstText, int32_t componentId);
SheetText* FindComponentRefDesText(const SheetOwnerTexts& texts, int32_t componentId);
SheetText* FindComponentRefDesText(const SheetOwnerTexts::Range& ownerTexts, int32_t componentId);
// The text of the kind and owner whose free-text flag is `free`.
SheetText* FindOwnerText(SheetText* firstText, int32_t owner, int16_t textKind, bool free);
SheetText* FindOwnerText(const SheetOwnerTexts& texts, int32_t owner, int16_t textKind, bool free);
// The same among the owner's texts already found (texts.Of(owner)).
SheetText* FindOwnerText(const SheetOwnerTexts::Range& ownerTexts, int32_t owner, int16_t textKind, bool free);
// The pin-number text of the pin (kind = pin number, free), trimmed and cut
// to 17; the number in decimal when there is none.
std::string GetOwnerTextString(SheetText* firstText, StringPool pool, int32_t owner, int16_t pinNumber);
std::string GetOwnerTextString(const SheetOwnerTexts& texts, StringPool pool, int32_t owner, int16_t pinNumber);
std::string GetOwnerTextString(const SheetOwnerTexts::Range& ownerTexts, StringPool pool, int32_t owner,
                               int16_t pinNumber);
// which 0 VALUE, 1 ATTRIBUTE, 2 INTERFACE, 3 SPICE; other values find nothing.
SheetText* FindComponentAttributeText(const SheetComponent* component, SheetText* firstText, int32_t which);
SheetText* FindComponentAttributeText(const SheetComponent* component, const SheetOwnerTexts& texts, int32_t which);
SheetText* FindComponentAttributeText(const SheetComponent* component, const SheetOwnerTexts::Range& ownerTexts,
                                      int32_t which);

// ---- Labels and numbers ---------------------------------------------------------------------

// The first label of the wire, or of the bus segment, in list order: a
// living SheetLabelIndex of the sheet answers instead of a walk of its texts.
SheetText* FindSheetWireLabelText(const SheetRecord* sheet, const SheetWire* wire);
SheetText* FindBusLabelText(const SheetRecord* sheet, int16_t segmentNumber);
// The wire of that number and its net, from firstNet on.
SheetWire* FindSheetWireByNumber(SheetNet* firstNet, int16_t number, SheetNet** net);

// ---- Points ---------------------------------------------------------------------------------

// PtInRect's test (left and top inside, right and bottom outside) inline: the
// point lookups test the bounds of every net and wire of the sheet per click.
inline bool BoundsHold(const Rect& r, Point p) {
  return p.h >= r.left && p.h < r.right && p.v >= r.top && p.v < r.bottom;
}

// The node at the point: exact, or less than 4 points off both ways;
// pinSelector 0 any node, 1 pins, 4 junctions, -id pins of that component.
// The point becomes the node's position.
SheetNetNode* FindSheetNetAtPoint(const SheetRecord* sheet, Point* point, bool exact, int32_t pinSelector);
// The same in one net (none when its bounds do not hold the point).
SheetNetNode* FindNetNodeAtPoint(const SheetNet* net, Point* point, bool exact, int32_t pinSelector);
// How many walks of a net's nodes the finds of a node at a point (the two
// above, and GrowingPinNodes for them) began so far (the tests count): a pass
// that asks after every pin of a sheet must not walk a net's nodes per pin.
uint64_t SheetNetNodeWalks();

// Whether a component's pin at a point is wired, for a pass that asks it of
// many pins while it wires some of them (Quick connect's Attach All): the pin
// nodes of the sheet by component and position, gathered in one walk of the
// nets, then the pass's own pin nodes as it tells of them. Wired(id, point)
// is FindSheetNetAtPoint(sheet, &point, true, -id) != nullptr as long as the
// pass adds no net and removes, moves or renumbers no node, and tells Add of
// every pin node it appends; the nets' bounds are read as they stand at each
// question, so the pass may grow or measure them again. Ids of 0 or less
// (whose selector asks after other nodes than pins) are walked for as before.
class GrowingPinNodes {
 public:
  explicit GrowingPinNodes(const SheetRecord* sheet);
  bool Wired(int32_t componentId, Point point) const;
  void Add(const SheetNet* net, const SheetNetNode* node);

 private:
  static uint64_t Key(int32_t componentId, Point point) {
    return (uint64_t(uint32_t(componentId)) << 32) | (uint32_t(uint16_t(point.v)) << 16) | uint16_t(point.h);
  }
  const SheetRecord* sheet_;
  std::unordered_multimap<uint64_t, const SheetNet*> nets_;  // a pin node's net by its component and position
};

// The 1-based segment of the wire hit (0 none), with its ends and direction.
int16_t HitTestSheetWire(const SheetWire* wire, bool thin, Point* point, Point* segmentStart, Point* segmentEnd,
                         int16_t* direction, bool snap);
// The wire hit; a wire that ends on a bus offers its last segment only when
// *lastSegment is set on entry; on return *lastSegment says whether that was hit.
SheetWire* FindSheetWireAtPoint(const SheetRecord* sheet, Point* point, bool thin, int16_t* segment, bool* lastSegment,
                                bool snap);
// Where the pins of a search lie: a component's elements with the sheet's
// texts, or a symbol's elements and texts (owner 0).
struct PinSource {
  SheetElement* elements;
  SheetText* texts;  // a symbol's
  StringPool pool;
  int32_t owner;
  const SheetRecord* sheet = nullptr;  // a component's
  // The component's texts already found, searched instead of the sheet's list.
  const SheetOwnerTexts::Range* ownerTexts = nullptr;
};
PinSource ComponentPins(const SheetRecord* sheet, const SheetComponent* component);
// The component's NODE of the pin number, or with a pin-number text equal to
// name (an exact search, no point).
SheetElement* FindSheetComponentPin(const SheetRecord* sheet, const SheetComponent* component, int16_t pinNumber,
                                    const std::string& name);

// A NODE by pin number, else by pin-number text (any case), else at the
// point (its connection point within 3 points both ways unless exact).
SheetElement* FindSymbolPinElement(const PinSource& pins, int16_t pinNumber, const std::string& name, Point point,
                                   bool exact, int16_t* direction);
// The component's pin at the point when the point lies in the component's
// extent (ComponentExtent: its bounds, or the pins of a part drawn by its pins
// alone) grown by 72; the point moves onto the pin. Sets *direction whenever
// the pins were searched.
SheetElement* FindPinNearComponent(const SheetRecord* sheet, const SheetComponent* component, Point* point, bool exact,
                                   int16_t* direction);
// The component from firstComponent whose pin lies at the point (searched in
// components whose extent grown by 72 holds it); the point moves onto the pin.
SheetComponent* FindSymbolPinAtPoint(const SheetRecord* sheet, SheetComponent* firstComponent, Point* point, bool exact,
                                     SheetElement** pin, int16_t* direction);

// FindSheetNetAtPoint, and FindSymbolPinAtPoint from the sheet's first
// component, with the same answers, through the sheet's layout index
// (connectivity/SheetLayoutIndex.h): only the nets and components near the
// point are tested. For the wire tool, which looks up the points of one sheet
// click after click while the sheet changes a little at each.
SheetNetNode* FindSheetNetAtPointIndexed(const SheetRecord* sheet, Point* point, bool exact, int32_t pinSelector);
SheetComponent* FindSymbolPinAtPointIndexed(const SheetRecord* sheet, Point* point, bool exact, SheetElement** pin,
                                            int16_t* direction);
// The bus and 1-based segment: by number when segmentNumber > 0, else at the
// point (grown by 2 when segmentNumber is 0; box segments along their line).
Handle FindBusAtPoint(const SheetRecord* sheet, Point point, int16_t segmentNumber, int16_t* segmentIndex, bool thin);
