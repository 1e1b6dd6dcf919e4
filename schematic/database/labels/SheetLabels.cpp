/*
 * Places, renames, copies and extracts the text labels of wires and buses on a sheet. Placement
 * turns a label, measures it and then sets its bounds from the geometry of its wire or bus
 * segment. Renaming picks texts that read the old name and then checks that they belong to the
 * given net or bus, so equal names elsewhere stay as they are. Net labels keep their bounds when
 * renamed here, while bus labels are placed again. The last two functions select labels by a bit
 * set of owner numbers and return them as a separate chain.
 */
#include "schematic/database/labels/SheetLabels.h"

#include <unordered_set>
#include <vector>

#include "platform/core/BitArrays.h"
#include "platform/draw/Geometry.h"
#include "schematic/database/connectivity/SheetLayoutIndex.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetLabelIndex.h"
#include "schematic/database/texts/SheetTexts.h"

namespace {

constexpr uint16_t kRotationFlags = kTextFlagRotated270 | kTextFlagRotated90 | kTextFlagRotated180;

// Clears all three rotation bits first, so an earlier turn cannot mix with the new one; the other
// text flags are kept. Vertical is stored as the 90 and 180 bits together, not as the 270 bit.
void Turn(SheetText* label, bool vertical) {
  uint16_t f = uint16_t(TextFlagsWord(label) & ~kRotationFlags);
  if (vertical) f |= kTextFlagRotated90 | kTextFlagRotated180;  // 270
  SetTextFlagsWord(label, f);
}

// Sets only the bounds; height and width must have been measured after the label was turned.
void MoveTo(SheetText* label, int32_t top, int32_t left, int32_t height, int32_t width) {
  label->stored.bounds = Rect{int16_t(top), int16_t(left), int16_t(top + height), int16_t(left + width)};
}

void Invalidate(const Rect& r) {
  if (gSchematicDatabaseHooks.invalSheetRect && !EmptyRect(&r)) gSchematicDatabaseHooks.invalSheetRect(&r);
}

// Owner numbers start at 1 and bits at 0, so owner 3 is tested at bit 2. Numbers below 1 are
// turned away before they could give a negative bit index.
bool Selected(Handle set, const SheetText* t, bool busLabels) {
  int16_t kind = busLabels ? kTextBusLabel : kTextNetLabel;
  int32_t n = t->stored.ownerNumber;
  return t->stored.textKind == kind && n >= 1 && BitArrayTest(set, n - 1);
}

}  // namespace

// The old and the new bounds are both invalidated, so the label is erased where it was and drawn
// where it goes; a wire in the scrap skips both. Turning comes before measuring so that the
// measurement sees the new rotation flags.
void PositionSheetWireLabel(SheetRecord* sheet, const SheetWire* wire, SheetText* label) {
  bool scrap = (wire->flags[0] & kWireInScrap) != 0;
  if (!scrap) Invalidate(label->stored.bounds);
  // The start slot chooses the side even for a label at the wire's far end.
  int32_t slot = wire->startSlot;
  Turn(label, slot == 2 || slot == 4);
  Rect r = ComputeSheetTextBounds(label, sheet->namePool);
  int32_t h = r.bottom - r.top, w = r.right - r.left;
  // At the end, the label sits beyond the point and is centred on it. With slot 1, the end at v
  // 100, h 200 and a label 12 high and 40 wide, top is 94 and left 206. Slot 2 puts it above, 3 to
  // the left, and any other value below.
  if (IsSheetWireLabelAtEnd(wire)) {
    Point p = wire->end;
    switch (slot) {
      case 1:
        MoveTo(label, p.v - h / 2, p.h + 6, h, w);
        break;
      case 2:
        MoveTo(label, p.v - h - 4, p.h - w / 2, h, w);
        break;
      case 3:
        MoveTo(label, p.v - h / 2, p.h - w - 2, h, w);
        break;
      default:
        MoveTo(label, p.v + 4, p.h - w / 2, h, w);
        break;
    }
  } else {
    // At the start, the label lies alongside the wire instead of centred on the point. With slot
    // 1, the start at v 100, h 200 and a height of 12, it spans v 88 to 100 and begins at h 210;
    // slots 2 and 4 put its right edge on the point's h.
    Point p = wire->start;
    switch (slot) {
      case 1:
        MoveTo(label, p.v - h, p.h + 10, h, w);
        break;
      case 2:
        MoveTo(label, p.v - h - 8, p.h - w, h, w);
        break;
      case 3:
        MoveTo(label, p.v - h, p.h - w - 8, h, w);
        break;
      default:
        MoveTo(label, p.v + 10, p.h - w, h, w);
        break;
    }
  }
  if (!scrap) Invalidate(label->stored.bounds);
}

// The segment index counts from 1; an index outside the bus leaves the label untouched and
// invalidates nothing.
void PositionBusLabel(SheetRecord* sheet, Handle bus, int32_t segmentIndex, SheetText* label, bool inScrap) {
  if (segmentIndex < 1 || segmentIndex > BusOf(bus)->segmentCount) return;
  const BusSegment& s = SegmentsOf(bus)[segmentIndex - 1];
  Point a{s.rect.top, s.rect.left}, b{s.rect.bottom, s.rect.right};
  if (!inScrap) Invalidate(label->stored.bounds);
  // A segment rectangle more than 4 wide counts as horizontal and gets its label centred above it:
  // left 50, right 150 and a label 40 wide give left 80. A narrower one counts as vertical, with
  // the label turned, centred along its height and ending at its left edge.
  int32_t d = b.h - a.h;
  Turn(label, d <= 4);
  Rect r = ComputeSheetTextBounds(label, sheet->namePool);
  int32_t h = r.bottom - r.top, w = r.right - r.left;
  if (d > 4)
    MoveTo(label, a.v - h, a.h + d / 2 - w / 2, h, w);
  else
    MoveTo(label, a.v + (b.v - a.v) / 2 - h / 2, a.h - w, h, w);
  if (!inScrap) Invalidate(label->stored.bounds);
}

namespace {

bool Reads(const SheetText* t, StringPool pool, const std::string& name) { return SheetTextString(t, pool) == name; }

// Whether the net symbol's NAME texts follow the net: its pin 1 lies on a
// node of it (the first node there of any net), found through the sheet's
// layout index or by walking the nets.
bool NetSymbolOnNet(SheetRecord* sheet, const SheetComponent* c, const SheetNet* net, bool indexed) {
  // A null component is accepted and answers false, so callers may pass on a failed lookup.
  if (!c || !(c->stored.componentFlags[0] & kComponentNetSymbol)) return false;
  SheetElement* pin = FindSheetComponentPin(sheet, c, 1, std::string());
  if (!pin) return false;
  Point at = pin->head.points[0];
  SheetNetNode* node =
      indexed ? FindSheetNetAtPointIndexed(sheet, &at, true, 0) : FindSheetNetAtPoint(sheet, &at, true, 0);
  return node && node->net == net;
}

// The text is set first because the component then takes over the text's resulting string value,
// which keeps the two in step.
void RenameNetSymbolText(SheetRecord* sheet, SheetText* t, SheetComponent* c, const std::string& newName) {
  SetSheetTextString(t, sheet->namePool, newName);
  c->stored.symbolName = t->stored.string;
}

// PlaceSheetNetLabel through the sheet's label index: the labels of the
// net's wires and the NAME texts of the net symbols whose pin 1 lies where
// the net has a node (attached to it, or whose pin search area, its bounds
// grown by 72, holds a node of it: the area the pin lookups of the sheet
// search), rather than every text of the sheet. Each text is renamed or not
// as the walk of the whole list would, whatever the order: a rename depends
// only on the text itself.
void PlaceIndexedNetLabel(SheetRecord* sheet, SheetLabelIndex* index, const std::string& oldName,
                          const std::string& newName, const SheetNet* net) {
  // Sets are used because a wire between two nodes of the net is met twice, and a symbol can be
  // near several nodes; each is then handled once.
  std::unordered_set<int16_t> wires;
  std::unordered_set<const SheetComponent*> symbols;
  std::vector<SheetComponent*> near;
  for (const SheetNetNode* node = net->firstNode; node; node = node->next) {
    for (const SheetWire* w : node->wireSlots)
      if (w) wires.insert(w->number);
    if (node->component && (node->component->stored.componentFlags[0] & kComponentNetSymbol))
      symbols.insert(node->component);
    SheetComponentsNear(sheet, node->stored.position, &near);
    for (SheetComponent* c : near)
      if (c->stored.componentFlags[0] & kComponentNetSymbol) symbols.insert(c);
  }
  // The loop runs over a copy of the index's list, so a rename that alters the index cannot
  // disturb it.
  for (int16_t number : wires)
    for (SheetText* t : std::vector<SheetText*>(index->NetLabels(number)))
      if (Reads(t, sheet->namePool, oldName)) SetSheetTextString(t, sheet->namePool, newName);
  for (const SheetComponent* symbol : symbols) {
    SheetComponent* c = const_cast<SheetComponent*>(symbol);
    bool onNet = false, asked = false;
    for (SheetText* t : std::vector<SheetText*>(index->Names(c->stored.componentId))) {
      if (!Reads(t, sheet->namePool, oldName)) continue;
      // The pin lookup waits until a text reads the old name and is then made once per symbol, its
      // answer serving the remaining texts.
      if (!asked) onNet = NetSymbolOnNet(sheet, c, net, true), asked = true;
      if (onNet) RenameNetSymbolText(sheet, t, c, newName);
    }
  }
}

}  // namespace

// With a label index only the net's surroundings are visited; without one the whole text list is
// walked. Both paths apply the same ownership test, so a change to one must be made in the other.
// The net must not be null.
void PlaceSheetNetLabel(SheetRecord* sheet, const std::string& oldName, const std::string& newName,
                        const SheetNet* net) {
  if (SheetLabelIndex* index = SheetLabelIndex::Of(sheet)) {
    PlaceIndexedNetLabel(sheet, index, oldName, newName, net);
    return;
  }
  for (SheetText* t = WalkSheetTexts(sheet); t; t = t->next) {
    if (!Reads(t, sheet->namePool, oldName)) continue;
    if (t->stored.textKind == kTextNetLabel) {
      // A label belongs to the net when its owner number equals that of a wire in some node's
      // slots; empty slots are skipped.
      bool ours = false;
      for (const SheetNetNode* node = net->firstNode; node && !ours; node = node->next)
        for (const SheetWire* w : node->wireSlots)
          if (w && w->number == t->stored.ownerNumber) ours = true;
      if (ours) SetSheetTextString(t, sheet->namePool, newName);
    } else if (t->stored.textKind == kTextName) {
      SheetComponent* c = FindSheetComponentById(WalkSheetComponents(sheet), t->stored.ownerId);
      if (NetSymbolOnNet(sheet, c, net, false)) RenameNetSymbolText(sheet, t, c, newName);
    }
  }
}

// The text's owner number leads to its bus and to the segment index there; a label of another bus,
// or one without a segment, is passed over. The new name is set before placing, since placing
// measures the string.
void PlaceBusNameLabel(SheetRecord* sheet, const std::string& oldName, const std::string& newName, Handle bus,
                       bool inScrap) {
  for (SheetText* t = WalkSheetTexts(sheet); t; t = t->next) {
    if (t->stored.textKind != kTextBusLabel || SheetTextString(t, sheet->namePool) != oldName) continue;
    int16_t index = 0;
    if (FindBusAtPoint(sheet, Point{0, 0}, t->stored.ownerNumber, &index, false) != bus || !index) continue;
    SetSheetTextString(t, sheet->namePool, newName);
    PositionBusLabel(sheet, bus, index, t, inScrap);
  }
}

// Copies are put at the front, so the chain is in reverse order: texts 1, 2, 3 come back as 3, 2,
// 1. The originals stay linked. If one copy fails, those already made are disposed of, so null
// means either no match or a failed copy.
SheetText* CopyLabelTextsOfSet(Handle numberSet, SheetText* firstText, bool busLabels) {
  SheetText* chain = nullptr;
  for (SheetText* t = firstText; t; t = t->next) {
    if (!Selected(numberSet, t, busLabels)) continue;
    SheetText* copy = DuplicateSheetText(t);
    if (!copy) {
      DisposeTextList(chain);
      return nullptr;
    }
    copy->next = chain;
    chain = copy;
  }
  return chain;
}

// Moves the texts themselves out of the list, without copying, and returns them in reverse order;
// the caller's head and tail are passed along for the unlinking to update.
SheetText* ExtractLabelTextsOfSet(Handle numberSet, bool busLabels, SheetText** head, SheetText** tail) {
  SheetText* chain = nullptr;
  SheetText* previous = nullptr;
  for (SheetText* t = *head; t;) {
    // The successor is read first because extracting a text overwrites its next pointer with the
    // chain.
    SheetText* next = t->next;
    if (Selected(numberSet, t, busLabels)) {
      UnlinkSheetText(t, previous, head, tail);
      t->next = chain;
      chain = t;
    } else {
      // Advances only past texts that stay; after a removal the same text still precedes the next
      // one.
      previous = t;
    }
    t = next;
  }
  return chain;
}
