/*
 * Creates, links, copies and frees bus blocks, and keeps each bus's two side blocks, its member
 * nets and its segments, in step with their counts. Wires refer to a segment by number, not by
 * place, so joining two segments renumbers the wires before one of them goes. Removing the last
 * segment removes the bus too, after which its handle is dead. Names and numbers are looked up in
 * and reserved on gCurrentSheet, so that sheet must be the right one before naming, searching or
 * removing; the scrap variants work on gScrapSheet and leave number sets alone.
 */
#include "schematic/database/connectivity/SheetBuses.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

#include "kit/ByteOrder.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/ProjectLink.h"

namespace {

// The stored count matters only while a segment block exists; without one the bus counts as having
// no segments, whatever the record says.
int32_t SegmentCount(Handle bus) {
  SheetBus* b = BusOf(bus);
  return b->segments ? b->segmentCount : 0;
}

// The distinct wires of the bus's member nets.
std::vector<SheetWire*> MemberWires(Handle bus) {
  std::vector<SheetWire*> wires;
  // A wire can turn up in the slots of more than one node, so the set keeps it to one entry;
  // CountBusSegmentWires would otherwise count it twice.
  std::unordered_set<SheetWire*> seen;
  SheetBus* b = BusOf(bus);
  for (int32_t m = 0; m < b->memberCount && b->members; ++m) {
    SheetNet* net = MembersOf(bus)[m];
    if (!net) continue;
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      for (SheetWire* wire : node->wireSlots)
        if (wire && seen.insert(wire).second) wires.push_back(wire);
  }
  return wires;
}

void InvalidateRect(const Rect& r) {
  // With no hook installed, nothing is redrawn and the caller is not told.
  if (gSchematicDatabaseHooks.invalSheetRect) gSchematicDatabaseHooks.invalSheetRect(&r);
}

}  // namespace

Handle NewSheetBus() {
  Handle bus = NewHandleClear(sizeof(SheetBus));
  if (bus) BusOf(bus)->priority = 1;
  return bus;
}

void DisposeSheetBus(Handle bus) {
  // The two side blocks go first, because their handles can be read only while the bus block still
  // exists.
  if (!IsValidHandle(bus)) return;
  DisposeHandle(BusOf(bus)->members);
  DisposeHandle(BusOf(bus)->segments);
  DisposeHandle(bus);
}

void DisposeBusList(Handle first) {
  while (IsValidHandle(first)) {
    // The link is read before the block that holds it is freed.
    Handle next = BusOf(first)->next;
    DisposeSheetBus(first);
    first = next;
  }
}

void AppendSheetBus(Handle bus, Handle* first, Handle* last) {
  BusOf(bus)->next = 0;
  if (*last)
    BusOf(*last)->next = bus;
  else
    *first = bus;
  *last = bus;
}

// Either finds the predecessor itself or trusts the one passed in. A previous of 0 means the bus
// should be first; when it is not, the list stays unchanged.
void UnlinkSheetBus(Handle bus, Handle previous, Handle* first, Handle* last) {
  if (!bus) return;
  if (previous == kSearchPreviousBus) {
    previous = 0;
    Handle at = *first;
    while (at && at != bus) {
      previous = at;
      at = BusOf(at)->next;
    }
    // The walk reached the end without meeting the bus: it is not in this list, so neither end may
    // change.
    if (!at) return;
  }
  Handle next = BusOf(bus)->next;
  if (previous)
    BusOf(previous)->next = next;
  else if (*first == bus)
    *first = next;
  else
    return;
  // When the only bus goes, previous is 0, so both ends of the list become empty together.
  if (*last == bus) *last = previous;
  BusOf(bus)->next = 0;
}

// The copy keeps the name and the segment numbers of the original without reserving anything, and
// the member nets still link to the original. Giving the copy numbers of its own is up to the
// caller.
Handle DuplicateSheetBus(Handle bus) {
  Handle copy = HandToHand(bus);
  if (!copy) return 0;
  SheetBus* c = BusOf(copy);
  c->next = 0;
  Handle members = BusOf(bus)->members, segments = BusOf(bus)->segments;
  // Cleared so that the copy never shares blocks with the original, which would free them twice
  // when both are disposed of.
  c->members = c->segments = 0;
  Handle m = members ? HandToHand(members) : 0;
  Handle s = segments ? HandToHand(segments) : 0;
  if ((members && !m) || (segments && !s)) {
    DisposeHandle(m);
    DisposeHandle(s);
    DisposeHandle(copy);
    return 0;
  }
  // The record is reached through its handle again, as a relocatable block may have moved while
  // the two side blocks were copied.
  BusOf(copy)->members = m;
  BusOf(copy)->segments = s;
  return copy;
}

int32_t AddBusSegment(Handle bus, const BusSegment& segment) {
  int32_t n = SegmentCount(bus);
  // segmentCount is a signed 16-bit field, so a full bus is refused with the same 0 as a lack of
  // memory.
  if (n >= 32767) return 0;
  Handle segments = BusOf(bus)->segments;
  if (!segments) {
    segments = NewHandle(sizeof(BusSegment));
    if (!segments) return 0;
    BusOf(bus)->segments = segments;
  } else if (SetHandleSize(segments, Size(sizeof(BusSegment)) * (n + 1)) != noErr) {
    return 0;
  }
  SegmentsOf(bus)[n] = segment;
  BusOf(bus)->segmentCount = int16_t(n + 1);
  return n + 1;
}

void RemoveBusSegment(Handle bus, int32_t n, bool scrap) {
  int32_t count = SegmentCount(bus);
  if (count < 1) return;
  n = std::clamp(n, 1, count);
  SheetRecord* owner = scrap ? gScrapSheet : gCurrentSheet;
  // The number is read and given back before the records close up over it; afterwards this place
  // holds the next segment.
  if (!scrap && owner) ReleaseNumber(owner->busSegmentNumberSet, SegmentsOf(bus)[n - 1].number);
  if (count == 1) {
    DisposeHandle(BusOf(bus)->segments);
    BusOf(bus)->segments = 0;
    BusOf(bus)->segmentCount = 0;
    // The bus itself is freed here, so a caller that may be removing the last segment must not
    // touch the handle afterwards.
    RemoveSheetBus(bus, true, scrap);
    return;
  }
  BusSegment* s = SegmentsOf(bus);
  std::memmove(s + n - 1, s + n, sizeof(BusSegment) * size_t(count - n));
  SetHandleSize(BusOf(bus)->segments, Size(sizeof(BusSegment)) * (count - 1));
  BusOf(bus)->segmentCount = int16_t(count - 1);
}

void InitBusSegment(BusSegment* segment, const Rect& rect) {
  std::memset(segment, 0, sizeof *segment);
  segment->rect = rect;
  // The two points may come in either order, hence the absolute extents. A rectangle of 9 by 9 is
  // diagonal, one of 9 by 8 is straight.
  if (std::abs(rect.bottom - rect.top) > 8 && std::abs(rect.right - rect.left) > 8)
    segment->flags[0] |= kSegmentDiagonal;
}

void MakeBusSegmentRect(Rect* rect) {
  Rect r{std::min(rect->top, rect->bottom), std::min(rect->left, rect->right), std::max(rect->top, rect->bottom),
         std::max(rect->left, rect->right)};
  // A line from top 10 to bottom 30 at left 5 becomes top 10, left 5, bottom 31, right 7. The
  // extra point at the far end makes the drawn end point count as inside, since PtInRect leaves
  // out the bottom and right edges.
  if (r.bottom - r.top > 4) {
    r.right = int16_t(r.left + 2);
    r.bottom = int16_t(r.bottom + 1);
  } else {
    r.bottom = int16_t(r.top + 2);
    r.right = int16_t(r.right + 1);
  }
  *rect = r;
}

int32_t FindBusMemberIndex(const SheetNet* net, Handle bus) {
  // kBusNotOnSheet is a marker, not a block, so it has to be turned away before BusOf follows it.
  if (!bus || bus == kBusNotOnSheet || !BusOf(bus)->members) return 0;
  for (int32_t m = 0; m < BusOf(bus)->memberCount; ++m)
    if (MembersOf(bus)[m] == net) return m + 1;
  return 0;
}

// A net already listed but without the link only gets its link and flag back, which keeps the list
// free of duplicates. A net listed in another bus is not taken out of that one here.
int32_t AddNetToBus(Handle bus, SheetNet* net) {
  if (net->bus == bus) return 0;
  int32_t at = FindBusMemberIndex(net, bus);
  if (!at) {
    int32_t n = BusOf(bus)->members ? BusOf(bus)->memberCount : 0;
    Handle members = BusOf(bus)->members;
    if (!members) {
      members = NewHandle(sizeof(SheetNet*));
      if (!members) return -1;
      BusOf(bus)->members = members;
    } else if (GetHandleSize(members) < Size(sizeof(SheetNet*)) * (n + 1) &&
               SetHandleSize(members, Size(sizeof(SheetNet*)) * (n + 1)) != noErr) {
      // Room made beforehand (the list may hold more than it counts) is used
      // without asking for memory.
      return -1;
    }
    MembersOf(bus)[n] = net;
    BusOf(bus)->memberCount = int16_t(n + 1);
    at = n + 1;
  }
  net->bus = bus;
  net->stored.flags[0] |= kNetBusMember;
  return at;
}

void RemoveNetFromBus(Handle bus, SheetNet* net) {
  int32_t at = FindBusMemberIndex(net, bus);
  if (!at) return;
  // Once the last member goes, the block goes as well, so the room is kept only while at least one
  // member remains.
  int32_t n = BusOf(bus)->memberCount;
  if (n == 1) {
    DisposeHandle(BusOf(bus)->members);
    BusOf(bus)->members = 0;
    BusOf(bus)->memberCount = 0;
    return;
  }
  SheetNet** m = MembersOf(bus);
  std::memmove(m + at - 1, m + at, sizeof(SheetNet*) * size_t(n - at));
  // The list keeps its room: a net that joins next takes the place without
  // asking for memory again.
  BusOf(bus)->memberCount = int16_t(n - 1);
}

void RenumberBusSegmentInWires(Handle bus, int16_t from, int16_t to, bool markedOnly) {
  // Only wires of member nets are reached, so a net must still be a member when its wires are to
  // follow a segment's new number.
  for (SheetWire* wire : MemberWires(bus))
    if (wire->busSegment == from && (!markedOnly || (wire->flags[0] & kWireBusToolMark))) wire->busSegment = to;
}

bool ParseAutoBusNumber(Handle bus, int32_t* n) {
  *n = 0;
  const uint8_t* name = BusOf(bus)->name;
  int32_t length = std::min<int32_t>(name[0], kMaxBusNameLength);
  // "BUS:" takes four characters, so an automatic name has at least one more. The prefix itself is
  // checked only by the comparison at the end.
  if (length < 5) return false;
  // The decimal value of the characters from the fifth on; the name is
  // automatic when "BUS:%d" of that value gives it back exactly.
  int64_t value = 0;
  bool negative = false;
  for (int32_t i = 5; i <= length; ++i) {
    uint8_t c = name[i];
    if (i == 5 && c == '-') {
      negative = true;
      continue;
    }
    if (c < '0' || c > '9') return false;
    value = value * 10 + (c - '0');
    // Stopping here keeps the value within 32 bits for the formatting below.
    if (value > INT32_MAX) return false;
  }
  if (negative) value = -value;
  char formatted[32];
  std::snprintf(formatted, sizeof formatted, "BUS:%d", int32_t(value));
  // For "BUS:12" the value 12 gives the same text back. "BUS:007" gives "BUS:7" and fails on
  // length, while "BUS:-" gives "BUS:0", which has the right length but other characters.
  if (std::strlen(formatted) != size_t(length) || std::memcmp(formatted, name + 1, size_t(length)) != 0) return false;
  *n = int32_t(value);
  return true;
}

void ReserveBusNumber(Handle bus) {
  int32_t n = 0;
  if (gCurrentSheet && ParseAutoBusNumber(bus, &n)) ReserveNumber(gCurrentSheet->busNumberSet, n, kMaxAutoBusNumber);
}

void ReleaseBusNumber(Handle bus) {
  int32_t n = 0;
  if (gCurrentSheet && ParseAutoBusNumber(bus, &n)) ReleaseNumber(gCurrentSheet->busNumberSet, n);
}

void RebuildBusNumberMap(SheetRecord* sheet) {
  if (!sheet) return;
  // ReserveBusNumber marks numbers on gCurrentSheet, so the sheet being rebuilt has to be current
  // while the loop runs.
  CurrentSheetFor current(sheet);
  BitArrayClearAll(sheet->busNumberSet);
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next) ReserveBusNumber(bus);
}

namespace {

uint64_t gBusNameSearches = 0;

// The name looked for, upper-cased.
void WantedBusName(const unsigned char* name, Str255 wanted) {
  std::memcpy(wanted, name, size_t(name[0]) + 1);
  PStrToUpper(wanted);
}

// The bus's own name as it is compared: cut to the longest a bus name is, upper-cased.
void OwnBusName(Handle bus, Str255 own) {
  std::memcpy(own, BusOf(bus)->name, size_t(std::min<int32_t>(BusOf(bus)->name[0], kMaxBusNameLength)) + 1);
  own[0] = uint8_t(std::min<int32_t>(own[0], kMaxBusNameLength));
  PStrToUpper(own);
}

// The length goes in explicitly, as the name is counted and not ended by a zero.
std::string NameKey(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

}  // namespace

Handle FindBusByName(const unsigned char* name, Handle except) {
  if (!gCurrentSheet) return 0;
  ++gBusNameSearches;
  Str255 wanted;
  WantedBusName(name, wanted);
  for (Handle bus = gCurrentSheet->firstBus; bus; bus = BusOf(bus)->next) {
    if (bus == except) continue;
    Str255 own;
    OwnBusName(bus, own);
    if (PStrEqual(own, wanted)) return bus;
  }
  return 0;
}

uint64_t BusNameSearches() { return gBusNameSearches; }

void BusNameIndex::Add(Handle bus) {
  Str255 own;
  OwnBusName(bus, own);
  // emplace leaves an entry that is already there alone, so of two buses with one name the first
  // added keeps it, like the first match in a list walk.
  byName_.emplace(NameKey(own), bus);
}

Handle BusNameIndex::Find(const unsigned char* name) const {
  // The wanted name is not cut to the longest bus name, while the keys are: a name of 18
  // characters finds nothing, even if its first 17 match a bus.
  Str255 wanted;
  WantedBusName(name, wanted);
  auto found = byName_.find(NameKey(wanted));
  return found == byName_.end() ? 0 : found->second;
}

void RemoveSheetBus(Handle bus, bool releaseProject, bool scrap) {
  SheetRecord* owner = scrap ? gScrapSheet : gCurrentSheet;
  if (owner) {
    // A net still naming the bus would keep a link to a freed block.
    for (SheetNet* net = WalkSheetNets(owner); net; net = net->next)
      if (net->bus == bus) {
        net->bus = 0;
        net->stored.flags[0] &= uint8_t(~kNetBusMember);
      }
    if (!scrap) {
      if (owner->currentBus == bus) {
        owner->currentBus = 0;
        owner->currentSegment = 0;
      }
      // The project and the number set are told while the bus is still whole: ReleaseBusNumber
      // reads the number out of its name.
      if (const ProjectLink* project = OpenProjectLink(); releaseProject && project) project->releaseBus(bus, owner);
      CurrentSheetFor current(owner);
      ReleaseBusNumber(bus);
    }
    // Without an owner sheet this is skipped and the block is only freed, so such a bus must not
    // be in a list.
    UnlinkSheetBus(bus, kSearchPreviousBus, &owner->firstBus, &owner->lastBus);
  }
  DisposeSheetBus(bus);
}

void NameNewBus(Handle bus, bool ask) {
  (void)ask;
  if (!gCurrentSheet) return;
  Handle numbers = gCurrentSheet->busNumberSet;
  // A number whose name another bus carries already stays taken: that bus
  // holds it.
  int32_t n = 0;
  for (;;) {
    n = TakeLowestNumber(numbers, kMaxAutoBusNumber);
    // No number is left up to kMaxAutoBusNumber, and the bus keeps the name it had.
    if (!n) return;
    Str255 name;
    char text[32];
    std::snprintf(text, sizeof text, "BUS:%d", int(n));
    CToPStr(text, name);
    // If 1 is free in the set but another bus is called "BUS:1", the round ends without a name and
    // the next one takes 2. Each round uses up a number, so the loop ends.
    if (!FindBusByName(name, bus)) {
      std::memcpy(BusOf(bus)->name, name, size_t(name[0]) + 1);
      break;
    }
  }
  ReserveBusNumber(bus);
}

BusSegmentWires CountBusSegmentWires(Handle bus, int32_t n, bool skipMarked, bool collectEnds) {
  BusSegmentWires result;
  int32_t count = SegmentCount(bus);
  if (count < 1) return result;
  n = std::clamp(n, 1, count);
  // A copy, so that bar stays valid whatever happens to the segment block.
  BusSegment segment = SegmentsOf(bus)[n - 1];
  if (segment.flags[0] & kSegmentDiagonal) return result;
  const Rect& bar = segment.rect;
  // A bar as wide as it is tall is treated as horizontal.
  bool vertical = bar.bottom - bar.top > bar.right - bar.left;
  auto unite = [&](Point p) {
    Rect& b = result.bounds;
    b.top = std::min(b.top, p.v);
    b.left = std::min(b.left, p.h);
    b.bottom = std::max(b.bottom, p.v);
    b.right = std::max(b.right, p.h);
  };
  for (SheetWire* wire : MemberWires(bus)) {
    if (wire->busSegment != segment.number) continue;
    // Marked wires are counted here too; skipMarked only keeps them from setting inside and from
    // narrowing the span.
    result.count++;
    if (collectEnds) unite(wire->end);
    if (!PtInRect(wire->end, &bar) || (skipMarked && (wire->flags[0] & kWireBusToolMark))) continue;
    result.inside = true;
    unite(wire->end);
    Rect& span = result.span;
    // Only the direction across the bar is narrowed. For a bar from left 100 to right 102 with
    // wires starting at 40, 70 and 160, the span runs from 70 to 160: the nearest start on each
    // side.
    if (vertical) {
      if (wire->start.h < bar.left)
        span.left = std::max(span.left, wire->start.h);
      else
        span.right = std::min(span.right, wire->start.h);
    } else {
      if (wire->start.v < bar.top)
        span.top = std::max(span.top, wire->start.v);
      else
        span.bottom = std::min(span.bottom, wire->start.v);
    }
  }
  return result;
}

namespace {

bool Inside(const Rect& inner, const Rect& outer) {
  return inner.top >= outer.top && inner.left >= outer.left && inner.bottom <= outer.bottom &&
         inner.right <= outer.right;
}

Rect Union(const Rect& a, const Rect& b) {
  return Rect{std::min(a.top, b.top), std::min(a.left, b.left), std::max(a.bottom, b.bottom),
              std::max(a.right, b.right)};
}

SheetText* BusLabel(SheetRecord* owner, int16_t number) {
  // The search covers the owner's texts and returns the first label with the segment's number;
  // without an owner there is none.
  for (SheetText* t = owner ? WalkSheetTexts(owner) : nullptr; t; t = t->next)
    if (t->stored.textKind == kTextBusLabel && t->stored.ownerNumber == number) return t;
  return nullptr;
}

// Merges segment x into segment y (0-based indexes of the bus).
void MergeSegmentInto(Handle bus, int32_t x, int32_t y, bool scrap, Rect* changed) {
  SheetRecord* owner = scrap ? gScrapSheet : gCurrentSheet;
  // Both records are copied first, because their numbers and rectangles are needed while the bus
  // changes.
  BusSegment sx = SegmentsOf(bus)[x], sy = SegmentsOf(bus)[y];
  if (changed) *changed = Union(*changed, Union(sx.rect, sy.rect));
  if (SheetText* label = BusLabel(owner, sx.number)) {
    // A segment keeps one label: the label of x moves to y only when y has none, otherwise it is
    // deleted, its area redrawn first while its bounds can still be read.
    if (!BusLabel(owner, sy.number)) {
      SetSheetTextOwnerNumber(label, sy.number);
    } else {
      if (!scrap) InvalidateRect(label->stored.bounds);
      DeleteSheetText(label, &owner->firstText, &owner->lastText);
    }
  }
  // This must come before the removal, which frees the number of x: wires still carrying it would
  // point at no segment, or later at a new one given the same number.
  RenumberBusSegmentInWires(bus, sx.number, sy.number, false);
  SegmentsOf(bus)[y].flags[0] |= uint8_t(sx.flags[0] & (kSegmentSelected | kSegmentToolMark3));
  // The editor's current segment follows the merge.
  if (owner && owner->currentBus == bus) {
    // The current segment counts from 1, x and y from 0. Merging x = 1 into y = 3 with segment 2
    // current first gives 4, then 3, which is where the surviving segment lands once x is gone.
    int32_t current = owner->currentSegment;
    if (current == x + 1) current = y + 1;
    if (current > x + 1) --current;
    owner->currentSegment = int16_t(current);
  }
  RemoveBusSegment(bus, x + 1, scrap);
}

}  // namespace

void MergeOverlappingBusSegments(Handle bus, bool scrap, Rect* changed) {
  int32_t i = 0;
  // The count is read again on each pass, as merging shortens the list. A merge needs two
  // segments, so one remains and the bus itself is never removed here.
  while (i < SegmentCount(bus)) {
    bool mergedAway = false;
    for (int32_t j = i + 1; j < SegmentCount(bus);) {
      BusSegment a = SegmentsOf(bus)[i], b = SegmentsOf(bus)[j];
      Rect common;
      if (((a.flags[0] | b.flags[0]) & kSegmentDiagonal) || !SectRect(&a.rect, &b.rect, &common)) {
        ++j;
        continue;
      }
      if (Inside(b.rect, a.rect)) {
        MergeSegmentInto(bus, j, i, scrap, changed);
        // j stays put, because the segment after the removed one has moved into its place.
        continue;
      }
      if (Inside(a.rect, b.rect)) {
        MergeSegmentInto(bus, i, j, scrap, changed);
        // Segment i is gone and its successor now stands at i, so the outer loop must look at the
        // same index again.
        mergedAway = true;
        break;
      }
      // Two thin bars on the same line that overlap only in part become one bar over both. Bars
      // that cross, or lie side by side with different edges, stay apart.
      bool verticalPair = a.rect.right - a.rect.left < 5 && b.rect.right - b.rect.left < 5 &&
                          a.rect.left == b.rect.left && a.rect.right == b.rect.right;
      bool horizontalPair = a.rect.bottom - a.rect.top < 5 && b.rect.bottom - b.rect.top < 5 &&
                            a.rect.top == b.rect.top && a.rect.bottom == b.rect.bottom;
      if (verticalPair || horizontalPair) {
        SegmentsOf(bus)[i].rect = Union(a.rect, b.rect);
        MergeSegmentInto(bus, j, i, scrap, changed);
        continue;
      }
      ++j;
    }
    if (!mergedAway) ++i;
  }
}

// The template covers just the 26 stored bytes, 20 plain ones and three words, so the handles
// behind them are not touched.
void SwapSheetBusRecord(void* record) { SwapByTemplate(record, kStoredBusTemplate); }

void SwapBusSegments(void* segments, int32_t count) {
  auto* bytes = static_cast<uint8_t*>(segments);
  // count is in bytes, not records: 30 bytes swap two records of 12 and leave the last 6 as they
  // are.
  for (int32_t at = 0; at + int32_t(sizeof(BusSegment)) <= count; at += int32_t(sizeof(BusSegment)))
    SwapByTemplate(bytes + at, kBusSegmentTemplate);
}
