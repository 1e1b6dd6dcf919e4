/*
 * Looks things up on a sheet by number, owner or position, taking the first item that passes the
 * test rather than the nearest. Point searches go from cheap bounds checks down to the geometry of
 * a node, segment or pin, and move the caller's point only on a hit. Text finds run over the whole
 * linked list, an owner's group or a ready range, all through the FirstText helpers. Slanted
 * segments are drawn into a hit image; the drawing flags are shared global state, saved on a small
 * stack while that image is in use, so each successful begin needs its end.
 */
#include "schematic/database/queries/SheetQueries.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/HitImage.h"
#include "platform/draw/QuickDraw.h"
#include "schematic/database/connectivity/SheetLayoutIndex.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetLabelIndex.h"
#include "schematic/database/texts/SheetTexts.h"

uint32_t gSheetDrawFlags = kSheetDrawColor | kSheetDrawPinMarkers;

namespace {

// Entries below gFlagDepth are in use and the next push writes at gFlagDepth, which stays between
// 0 and kDrawFlagStackDepth.
uint32_t gFlagStack[kDrawFlagStackDepth];
int32_t gFlagDepth = 0;

// Takes the two ends in any order. A level or upright line gives a rectangle without height or
// width, which holds no point because right and bottom lie outside, so callers grow it before
// testing.
Rect Spanned(Point a, Point b) {
  return Rect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

// The points of a wire in order: start, vertices, end.
Point WirePoint(const SheetWire* wire, int32_t i) {
  // A wire with 2 vertices has points 0 to 3 and therefore segments 1 to 3, where segment n runs
  // from point n - 1 to point n. An index past the last vertex gives the end; a negative one is
  // not allowed for.
  if (i == 0) return wire->start;
  if (i > wire->vertexCount) return wire->end;
  return WireVertices(wire)[i - 1];
}

// Vertical coordinates grow downwards, so a smaller v means up. The longer extent decides a
// slanted line, and a tie goes to the horizontal: from 0, 0 to 10, 10 the answer is right.
int16_t DominantDirection(Point a, Point b) {
  if (a.v == b.v && a.h == b.h) return kDirNone;
  if (a.h == b.h) return b.v < a.v ? kDirUp : kDirDown;
  if (std::abs(b.v - a.v) > std::abs(b.h - a.h)) return b.v > a.v ? kDirDown : kDirUp;
  return b.h < a.h ? kDirLeft : kDirRight;
}

// The pixel test of one call: started at the first shape that needs it.
class PixelTest {
 public:
  explicit PixelTest(Point point) : point_(point) {}
  // Ends the test only if one was begun, since ending it without a begin would pop flags that
  // someone else saved.
  ~PixelTest() {
    if (started_) EndPixelHitTest();
  }
  bool Covers(Point a, Point b, int16_t pen, int16_t tolerance) {
    if (!started_) {
      // On failure started_ stays false, so the segment counts as missed, the next call tries
      // again and the destructor has nothing to undo.
      if (!BeginPixelHitTest(point_)) return false;
      started_ = true;
    }
    // One hit image serves all the segments tested in a call, so the line drawn before must be
    // wiped or it would count as a hit for this one.
    ClearHitBitmap();
    PenSize(pen, pen);
    MoveTo(a.h, a.v);
    LineTo(b.h, b.v);
    PenNormal();
    return TestHitBitmap(tolerance);
  }

 private:
  Point point_;
  bool started_ = false;
};

}  // namespace

// ---- Drawing flags ------------------------------------------------------------------------

bool PushSheetDrawFlags() {
  // A full stack leaves the flags and the depth alone. The caller must then not pop, or it would
  // take back an entry saved by an outer caller.
  if (gFlagDepth >= kDrawFlagStackDepth) return false;
  gFlagStack[gFlagDepth++] = gSheetDrawFlags;
  return true;
}

void PopSheetDrawFlags() {
  if (gFlagDepth > 0) gSheetDrawFlags = gFlagStack[--gFlagDepth];
}

bool BeginPixelHitTest(Point point) {
  // The flags are saved before anything changes, and the failure path below pops them again, so a
  // false return leaves the stack balanced and needs no EndPixelHitTest.
  if (!PushSheetDrawFlags()) return false;
  if (!PrepareHitBitmap(point)) {
    PopSheetDrawFlags();
    return false;
  }
  gSheetDrawFlags &= ~kSheetDrawColor;
  return true;
}

// Call only after BeginPixelHitTest returned true; the pop brings back the flags as they were
// before it, colour included.
void EndPixelHitTest() {
  ReleaseHitBitmap();
  PopSheetDrawFlags();
}

// ---- Directions -----------------------------------------------------------------------------

int16_t GetSymbolPinDirection(const SheetElement* node) {
  // The first point is the connection point, so the direction runs from the second point out to
  // it. With the first at h 0 and the second at h 10 the pin points left. A slanted pin is judged
  // by its horizontal side alone.
  Point a = node->head.points[0], b = node->head.points[1];
  if (a.h == b.h) return a.v < b.v ? kDirUp : kDirDown;
  return a.h < b.h ? kDirLeft : kDirRight;
}

int16_t SheetWireSegmentDirection(const SheetWire* wire, int32_t segment, bool reverse) {
  // Segment 0 or less is read as the first and a number too large as the last, so callers may pass
  // either without knowing the vertex count.
  int32_t n = std::clamp<int32_t>(segment, 1, wire->vertexCount + 1);
  int16_t code = DominantDirection(WirePoint(wire, n - 1), WirePoint(wire, n));
  return reverse ? OppositeDirection(code) : code;
}

// ---- Texts of components ------------------------------------------------------------------

namespace {

// The first text of the list, or of an owner's texts, that passes the test.
template <typename Test>
SheetText* FirstText(SheetText* t, Test test) {
  for (; t; t = t->next)
    if (test(t)) return t;
  return nullptr;
}
template <typename Test>
SheetText* FirstText(const SheetOwnerTexts::Range& texts, Test test) {
  for (SheetText* t : texts)
    if (test(t)) return t;
  return nullptr;
}

// Where an owner's texts are looked for: the whole list, or the owner's own.
SheetText* TextsOf(SheetText* t, int32_t) { return t; }
// Only this form looks up the owner's group; the other two hand back what they were given. That is
// why the tests below still compare the owner: the list form needs it, and a range of another
// owner then finds nothing instead of a wrong text.
SheetOwnerTexts::Range TextsOf(const SheetOwnerTexts& texts, int32_t owner) { return texts.Of(owner); }
SheetOwnerTexts::Range TextsOf(const SheetOwnerTexts::Range& texts, int32_t) { return texts; }

template <typename Texts>
SheetText* RefDesText(const Texts& texts, int32_t componentId) {
  return FirstText(TextsOf(texts, componentId), [componentId](const SheetText* t) {
    return t->stored.textKind == kTextRefDes && !(TextFlagsWord(t) & kTextFlagFree) && t->stored.ownerId == componentId;
  });
}

template <typename Texts>
SheetText* OwnerText(const Texts& texts, int32_t owner, int16_t textKind, bool free) {
  // The masked flag is turned into a bool before it is compared, because the mask's bit need not
  // have the value 1.
  return FirstText(TextsOf(texts, owner), [=](const SheetText* t) {
    return t->stored.textKind == textKind && t->stored.ownerId == owner &&
           ((TextFlagsWord(t) & kTextFlagFree) != 0) == free;
  });
}

// Without a text the number itself is the answer, but a text of blanks alone gives an empty
// string. Only spaces are trimmed, and before the cut, so leading blanks do not use up the 17
// characters: two blanks, A1 and a blank become A1.
std::string PinNumberString(const SheetText* t, StringPool pool, int16_t pinNumber) {
  if (!t) return std::to_string(pinNumber);
  std::string s = SheetTextString(t, pool);
  size_t a = s.find_first_not_of(' ');
  s = a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
  if (s.size() > 17) s.resize(17);
  return s;
}

// Cases 0 and 1 look for the same text kind and are told apart by the attribute flag alone; for
// the interface and spice kinds that flag is ignored.
template <typename Texts>
SheetText* AttributeText(const SheetComponent* component, const Texts& texts, int32_t which) {
  int16_t kind = 0;
  bool attribute = false;
  switch (which) {
    case 0:
      kind = kTextValue;
      break;
    case 1:
      kind = kTextValue, attribute = true;
      break;
    case 2:
      kind = kTextInterface;
      break;
    case 3:
      kind = kTextSpice;
      break;
    default:
      return nullptr;
  }
  const int32_t id = component->stored.componentId;
  return FirstText(TextsOf(texts, id), [=](const SheetText* t) {
    if (t->stored.textKind != kind || t->stored.ownerId != id) return false;
    return kind != kTextValue || ((TextFlagsWord(t) & kTextFlagAttribute) != 0) == attribute;
  });
}

}  // namespace

SheetOwnerTexts::SheetOwnerTexts(SheetText* firstText) {
  // The list walked once, each text's owner noted, then grouped by owner.
  std::vector<std::pair<int32_t, SheetText*>> owned;
  // The two limits start at opposite extremes so that the first text sets both.
  int32_t lastOwner = INT32_MIN;
  firstOwner_ = INT32_MAX;
  for (SheetText* t = firstText; t; t = t->next) {
    owned.emplace_back(t->stored.ownerId, t);
    firstOwner_ = std::min<int32_t>(firstOwner_, t->stored.ownerId);
    lastOwner = std::max<int32_t>(lastOwner, t->stored.ownerId);
  }
  // With no texts starts_ stays empty, which Of takes as the sign that nothing can be found.
  if (owned.empty()) {
    firstOwner_ = 0;
    return;
  }
  // The table gets an entry for every number from the least to the greatest owner, used or not,
  // plus one: owners 3 and 7 alone make 6 entries. Its size follows the spread of the numbers, not
  // the count of texts.
  GroupByOwner(owned, firstOwner_, lastOwner, &starts_, &texts_);
}

SheetOwnerTexts::Range SheetOwnerTexts::Of(int32_t owner) const {
  // The difference is taken in 64 bits because two 32-bit owner numbers can lie further apart than
  // 32 bits hold.
  const int64_t at = int64_t(owner) - firstOwner_;
  // The last entry only marks an end, so it is no owner's start. With owners 3 to 7 and 6 entries,
  // owner 7 is at 4 and passes, while owner 8 is at 5 and is refused. A number in between without
  // texts gets an empty range.
  if (starts_.empty() || at < 0 || at + 1 >= int64_t(starts_.size())) return Range{nullptr, nullptr};
  SheetText* const* base = texts_.data();
  // The range points into texts_, so it must not outlive this object.
  return Range{base + starts_[size_t(at)], base + starts_[size_t(at) + 1]};
}

// Searches from t onwards, so a caller that passes a later text skips those before it. The free
// flag plays no part here.
SheetText* FindComponentNameText(const SheetComponent* component, SheetText* t) {
  const int32_t id = component->stored.componentId;
  return FirstText(t, [id](const SheetText* x) { return x->stored.textKind == kTextName && x->stored.ownerId == id; });
}
SheetText* FindComponentNameText(const SheetComponent* component, const SheetOwnerTexts::Range& ownerTexts) {
  const int32_t id = component->stored.componentId;
  return FirstText(ownerTexts,
                   [id](const SheetText* x) { return x->stored.textKind == kTextName && x->stored.ownerId == id; });
}

SheetOwnerTexts::Range GrowingOwnerTexts::Of(int32_t owner) {
  // Resumes behind the last text taken in, or at the head while none has been. Texts put in before
  // that point would be missed, and last_ must still be in the list when this runs.
  for (SheetText* t = last_ ? last_->next : WalkSheetTexts(sheet_); t; t = t->next) {
    // Adding to an owner's vector may move its storage, which is why a range handed out earlier
    // ends its life at the next call.
    byOwner_[t->stored.ownerId].push_back(t);
    last_ = t;
  }
  auto found = byOwner_.find(owner);
  if (found == byOwner_.end()) return SheetOwnerTexts::Range{nullptr, nullptr};
  return SheetOwnerTexts::Range{found->second.data(), found->second.data() + found->second.size()};
}

SheetText* FindComponentRefDesText(SheetText* t, int32_t componentId) { return RefDesText(t, componentId); }
SheetText* FindComponentRefDesText(const SheetOwnerTexts& texts, int32_t componentId) {
  return RefDesText(texts, componentId);
}
SheetText* FindComponentRefDesText(const SheetOwnerTexts::Range& ownerTexts, int32_t componentId) {
  return RefDesText(ownerTexts, componentId);
}

SheetText* FindOwnerText(SheetText* t, int32_t owner, int16_t textKind, bool free) {
  return OwnerText(t, owner, textKind, free);
}
SheetText* FindOwnerText(const SheetOwnerTexts& texts, int32_t owner, int16_t textKind, bool free) {
  return OwnerText(texts, owner, textKind, free);
}

SheetText* FindOwnerText(const SheetOwnerTexts::Range& ownerTexts, int32_t owner, int16_t textKind, bool free) {
  return OwnerText(ownerTexts, owner, textKind, free);
}

std::string GetOwnerTextString(SheetText* firstText, StringPool pool, int32_t owner, int16_t pinNumber) {
  // The pin number doubles as the text kind: for pin 7 of owner 12 this seeks a free text of kind
  // 7 owned by 12, and answers 7 in decimal when there is none.
  return PinNumberString(OwnerText(firstText, owner, pinNumber, true), pool, pinNumber);
}
std::string GetOwnerTextString(const SheetOwnerTexts& texts, StringPool pool, int32_t owner, int16_t pinNumber) {
  return PinNumberString(OwnerText(texts, owner, pinNumber, true), pool, pinNumber);
}
std::string GetOwnerTextString(const SheetOwnerTexts::Range& ownerTexts, StringPool pool, int32_t owner,
                               int16_t pinNumber) {
  return PinNumberString(OwnerText(ownerTexts, owner, pinNumber, true), pool, pinNumber);
}

SheetText* FindComponentAttributeText(const SheetComponent* component, SheetText* t, int32_t which) {
  return AttributeText(component, t, which);
}
SheetText* FindComponentAttributeText(const SheetComponent* component, const SheetOwnerTexts& texts, int32_t which) {
  return AttributeText(component, texts, which);
}
SheetText* FindComponentAttributeText(const SheetComponent* component, const SheetOwnerTexts::Range& ownerTexts,
                                      int32_t which) {
  return AttributeText(component, ownerTexts, which);
}

// ---- Labels and numbers ---------------------------------------------------------------------

SheetText* FindSheetWireLabelText(const SheetRecord* sheet, const SheetWire* wire) {
  // When an index exists its answer is final: an empty list means no label, and the texts are not
  // walked as well. The fallback matches ownerNumber, the wire's number, not the ownerId used for
  // component texts.
  if (SheetLabelIndex* index = SheetLabelIndex::Of(sheet)) {
    const std::vector<SheetText*>& labels = index->NetLabels(wire->number);
    return labels.empty() ? nullptr : labels.front();
  }
  for (SheetText* t = WalkSheetTexts(sheet); t; t = t->next)
    if (t->stored.textKind == kTextNetLabel && t->stored.ownerNumber == wire->number) return t;
  return nullptr;
}

SheetText* FindBusLabelText(const SheetRecord* sheet, int16_t segmentNumber) {
  if (SheetLabelIndex* index = SheetLabelIndex::Of(sheet)) {
    const std::vector<SheetText*>& labels = index->BusLabels(segmentNumber);
    return labels.empty() ? nullptr : labels.front();
  }
  for (SheetText* t = WalkSheetTexts(sheet); t; t = t->next)
    if (t->stored.textKind == kTextBusLabel && t->stored.ownerNumber == segmentNumber) return t;
  return nullptr;
}

// Wires are reached through the slots of the nodes, and empty slots are passed over. On failure
// *net keeps its old value, so test the returned wire first.
SheetWire* FindSheetWireByNumber(SheetNet* firstNet, int16_t number, SheetNet** net) {
  for (SheetNet* n = firstNet; n; n = n->next)
    for (SheetNetNode* node = n->firstNode; node; node = node->next)
      for (SheetWire* w : node->wireSlots)
        if (w && w->number == number) {
          if (net) *net = n;
          return w;
        }
  return nullptr;
}

// ---- Points ---------------------------------------------------------------------------------

namespace {

uint64_t gSheetNetNodeWalks = 0;

}  // namespace

uint64_t SheetNetNodeWalks() { return gSheetNetNodeWalks; }

SheetNetNode* FindNetNodeAtPoint(const SheetNet* net, Point* point, bool exact, int32_t pinSelector) {
  // The point itself must lie within the net's bounds, even for a loose search; a point 3 off a
  // node but outside the bounds finds nothing. Nets refused here are not counted as walks.
  if (!BoundsHold(net->stored.bounds, *point)) return nullptr;
  ++gSheetNetNodeWalks;
  for (SheetNetNode* node = net->firstNode; node; node = node->next) {
    int16_t slots = node->stored.slotCount;
    // A positive selector is compared with the node's slot count, and a negative one names a
    // component: -12 accepts only pin nodes of component 12.
    bool candidate = pinSelector == 0 || (pinSelector > 0 && slots == pinSelector) ||
                     (pinSelector < 0 && IsPinNode(node) && node->componentId == -pinSelector);
    if (!candidate) continue;
    Point p = node->stored.position;
    bool match =
        exact ? (p.v == point->v && p.h == point->h) : (std::abs(p.v - point->v) < 4 && std::abs(p.h - point->h) < 4);
    // The loose test is strict at 4, so 3 off in both directions hits and 4 off in either misses.
    // Until a match the point is left alone, which lets the callers try net after net with the
    // same one.
    if (match) {
      *point = p;
      return node;
    }
  }
  return nullptr;
}

SheetNetNode* FindSheetNetAtPoint(const SheetRecord* sheet, Point* point, bool exact, int32_t pinSelector) {
  for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next)
    if (SheetNetNode* node = FindNetNodeAtPoint(net, point, exact, pinSelector)) return node;
  return nullptr;
}

SheetNetNode* FindSheetNetAtPointIndexed(const SheetRecord* sheet, Point* point, bool exact, int32_t pinSelector) {
  std::vector<SheetNet*> nets;
  // The index only proposes nets; each is still put to the full test, and the first that passes
  // wins, so the order in which they are given matters.
  SheetNetsNear(sheet, *point, &nets);
  for (SheetNet* net : nets)
    if (SheetNetNode* node = FindNetNodeAtPoint(net, point, exact, pinSelector)) return node;
  return nullptr;
}

GrowingPinNodes::GrowingPinNodes(const SheetRecord* sheet) : sheet_(sheet) {
  // Bounds are not looked at while gathering, since Wired checks them when asked and they may have
  // changed by then.
  for (const SheetNet* net = WalkSheetNets(sheet); net; net = net->next) {
    ++gSheetNetNodeWalks;
    for (const SheetNetNode* node = net->firstNode; node; node = node->next) Add(net, node);
  }
}

// The key packs the component into the upper 32 bits, then v and h in 16 bits each, cut to
// unsigned so that a negative coordinate cannot spill into the other fields. Nodes sharing a
// component and position each add an entry. The net is kept by pointer and must stay alive.
void GrowingPinNodes::Add(const SheetNet* net, const SheetNetNode* node) {
  // A node of another kind, or of an id no selector of a pin asks after, is
  // never the answer.
  if (IsPinNode(node) && node->componentId > 0) nets_.emplace(Key(node->componentId, node->stored.position), net);
}

bool GrowingPinNodes::Wired(int32_t componentId, Point point) const {
  // Negating such an id gives the selector it would stand for: 0 asks for any node, and -4 becomes
  // 4, nodes with four slots. The point is a copy, so the caller's does not move.
  if (componentId <= 0) return FindSheetNetAtPoint(sheet_, &point, true, -componentId) != nullptr;
  // The walk's answer: a net holding such a node whose bounds hold the point.
  auto [first, last] = nets_.equal_range(Key(componentId, point));
  for (auto at = first; at != last; ++at)
    if (BoundsHold(at->second->stored.bounds, point)) return true;
  return false;
}

int16_t HitTestSheetWire(const SheetWire* wire, bool thin, Point* point, Point* segmentStart, Point* segmentEnd,
                         int16_t* direction, bool snap) {
  // Keeps the point as given on entry and costs nothing until a slanted segment calls for it; the
  // hit image is then released on whichever return is taken.
  PixelTest pixels(*point);
  for (int32_t n = 1; n <= wire->vertexCount + 1; ++n) {
    Point a = WirePoint(wire, n - 1), b = WirePoint(wire, n);
    Rect r = Spanned(a, b);
    // Two coinciding ends count as vertical, so a segment of no length never reaches the slanted
    // branch.
    bool vertical = a.h == b.h, horizontal = !vertical && a.v == b.v;
    if (thin) {
      // Right and bottom lie outside a rectangle, so without the extra 1 an upright or level
      // segment could never be hit.
      r.bottom += 1, r.right += 1;
    } else if (vertical) {
      // For a segment at h 100 from v 50 to 80 this accepts h 97 to 103 and v 49 to 80, the lower
      // bound of 81 being outside. The level case below is the same with the axes exchanged.
      r = Rect{int16_t(r.top - 1), int16_t(r.left - 3), int16_t(r.bottom + 1), int16_t(r.right + 4)};
    } else if (horizontal) {
      r = Rect{int16_t(r.top - 3), int16_t(r.left - 1), int16_t(r.bottom + 4), int16_t(r.right + 1)};
    } else {
      InsetRect(&r, -3, -3);
    }
    if (!PtInRect(*point, &r)) continue;
    int16_t dir = kDirNone;
    if (vertical) {
      point->h = a.h;
      // The area reaches one point past the start of the span, so the point is brought back onto
      // the segment: v 49 becomes 50 in the example above.
      point->v = std::clamp(point->v, std::min(a.v, b.v), std::max(a.v, b.v));
      if (snap) {
        // Ends attract from up to 3 points away: on a segment from 50 to 80, 77 goes to 80 and 76
        // stays. The start is tried first and so wins on a very short segment.
        if (std::abs(point->v - a.v) < 4)
          point->v = a.v;
        else if (std::abs(point->v - b.v) < 4)
          point->v = b.v;
      }
      dir = a.v == b.v ? kDirNone : (b.v < a.v ? kDirUp : kDirDown);
    } else if (horizontal) {
      point->v = a.v;
      point->h = std::clamp(point->h, std::min(a.h, b.h), std::max(a.h, b.h));
      if (snap) {
        if (std::abs(point->h - a.h) < 4)
          point->h = a.h;
        else if (std::abs(point->h - b.h) < 4)
          point->h = b.h;
      }
      dir = b.h < a.h ? kDirLeft : kDirRight;
    } else {
      // A point exactly on an end is accepted without drawing. Elsewhere the drawn line decides,
      // and a miss moves on to the next segment. Unlike the straight cases, a hit here leaves the
      // point where it was, even with snap set.
      bool atEnd = (point->v == a.v && point->h == a.h) || (point->v == b.v && point->h == b.h);
      if (!atEnd && !pixels.Covers(a, b, 1, thin ? 0 : 2)) continue;
      dir = DominantDirection(a, b);
    }
    // The optional results are written only on a hit; after a return of 0 they hold what the
    // caller put there.
    if (segmentStart) *segmentStart = a;
    if (segmentEnd) *segmentEnd = b;
    if (direction) *direction = dir;
    return int16_t(n);
  }
  return 0;
}

SheetWire* FindSheetWireAtPoint(const SheetRecord* sheet, Point* point, bool thin, int16_t* segment, bool* lastSegment,
                                bool snap) {
  // *lastSegment is both question and answer, so the wish must be read before the next line clears
  // it.
  bool wantLast = lastSegment && *lastSegment;
  if (lastSegment) *lastSegment = false;
  for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next) {
    if (!BoundsHold(net->stored.bounds, *point)) continue;
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      for (SheetWire* w : node->wireSlots) {
        if (!w || !BoundsHold(w->bounds, *point)) continue;
        // Works on a copy because a hit may still be turned down below, and the search must then
        // go on from the original point.
        Point p = *point;
        int16_t hit = HitTestSheetWire(w, thin, &p, nullptr, nullptr, nullptr, snap);
        if (!hit) continue;
        bool last = (w->flags[0] & kWireBusEnd) && hit == w->vertexCount + 1;
        // Refusing the last segment skips this wire but not the search, so another wire under the
        // same point can still be found.
        if (last && !wantLast) continue;
        *point = p;
        if (segment) *segment = hit;
        if (lastSegment) *lastSegment = last;
        return w;
      }
  }
  return nullptr;
}

PinSource ComponentPins(const SheetRecord* sheet, const SheetComponent* component) {
  // The symbol text list stays null because the sheet is given, and the search then walks the
  // sheet's texts. A caller holding the component's texts can set ownerTexts to avoid that walk.
  return PinSource{component->firstElement, nullptr, sheet->namePool, component->stored.componentId, sheet};
}

// The criteria are ranked, not combined: a pin number other than 0 makes name and point
// irrelevant, and a name that is not empty makes the point irrelevant.
SheetElement* FindSymbolPinElement(const PinSource& pins, int16_t pinNumber, const std::string& name, Point point,
                                   bool exact, int16_t* direction) {
  SheetElement* found = nullptr;
  std::string upperName = UpperAscii(name);
  for (SheetElement* e = pins.elements; e && !found; e = e->next) {
    if (e->head.kind != kElementNode) continue;
    int16_t pin = SheetElementData(e)[kNodePinNumber];
    if (pinNumber) {
      if (pin == pinNumber) found = e;
    } else if (!name.empty()) {
      // A pin without a text is compared by its number in decimal, so the name 7 finds pin 7.
      // Without ownerTexts this walks the text list once per pin.
      const std::string text =
          pins.ownerTexts
              ? GetOwnerTextString(*pins.ownerTexts, pins.pool, pins.owner, pin)
              : GetOwnerTextString(pins.sheet ? WalkSheetTexts(pins.sheet) : pins.texts, pins.pool, pins.owner, pin);
      if (UpperAscii(text) == upperName) found = e;
    } else if (PtInRect(point, &e->head.bounds)) {
      // The element's bounds must hold the point even for an exact search. The loose test then
      // allows 2 points off the connection point in each direction, not 3.
      Point c = e->head.points[0];
      if (exact ? (c.v == point.v && c.h == point.h) : (std::abs(c.v - point.v) < 3 && std::abs(c.h - point.h) < 3))
        found = e;
    }
  }
  // Written after every search, as none when no pin was found.
  if (direction) *direction = found ? GetSymbolPinDirection(found) : int16_t(kDirNone);
  return found;
}

SheetElement* FindSheetComponentPin(const SheetRecord* sheet, const SheetComponent* component, int16_t pinNumber,
                                    const std::string& name) {
  // The point and the exact flag are only fillers here, so pass a pin number or a name to search
  // by.
  return FindSymbolPinElement(ComponentPins(sheet, component), pinNumber, name, Point{0, 0}, true, nullptr);
}

SheetElement* FindPinNearComponent(const SheetRecord* sheet, const SheetComponent* component, Point* point, bool exact,
                                   int16_t* direction) {
  // The pins are looked for in the component's extent grown by 72: the
  // graphics' bounds, or the pins of a part drawn by its pins alone.
  Rect r = ComponentExtent(component);
  InsetRect(&r, -72, -72);
  // Returns before the pins are searched, so *direction keeps its old value here.
  if (!PtInRect(*point, &r)) return nullptr;
  SheetElement* e = FindSymbolPinElement(ComponentPins(sheet, component), 0, std::string(), *point, exact, direction);
  if (e) *point = e->head.points[0];
  return e;
}

namespace {

// Whether the point may lie in the component's search area: the exact answer
// for an area within the 16-bit range, else true (the full test decides).
// Every click walks all components, so the common refusal stays inline.
inline bool MayHoldPin(const Rect& bounds, Point p) {
  // Reckoned in 32 bits, since the 16-bit coordinates could wrap around: a left of -32700 less 72
  // is -32772, below the 16-bit range, and the component is then left to the full test.
  const int32_t left = bounds.left - 72, right = bounds.right + 72, top = bounds.top - 72, bottom = bounds.bottom + 72;
  if (left < INT16_MIN || right > INT16_MAX || top < INT16_MIN || bottom > INT16_MAX) return true;
  return BoundsHold(Rect{int16_t(top), int16_t(left), int16_t(bottom), int16_t(right)}, p);
}

}  // namespace

SheetComponent* FindSymbolPinAtPointIndexed(const SheetRecord* sheet, Point* point, bool exact, SheetElement** pin,
                                            int16_t* direction) {
  std::vector<SheetComponent*> components;
  SheetComponentsNear(sheet, *point, &components);
  for (SheetComponent* c : components)
    if (SheetElement* e = FindPinNearComponent(sheet, c, point, exact, direction)) {
      if (pin) *pin = e;
      return c;
    }
  if (pin) *pin = nullptr;
  return nullptr;
}

SheetComponent* FindSymbolPinAtPoint(const SheetRecord* sheet, SheetComponent* first, Point* point, bool exact,
                                     SheetElement** pin, int16_t* direction) {
  for (SheetComponent* c = first; c; c = c->next) {
    // Must never refuse a component that FindPinNearComponent would accept, so its margin of 72
    // has to be kept equal to the one there.
    if (!MayHoldPin(ComponentExtent(c), *point)) continue;
    if (SheetElement* e = FindPinNearComponent(sheet, c, point, exact, direction)) {
      if (pin) *pin = e;
      return c;
    }
  }
  if (pin) *pin = nullptr;
  return nullptr;
}

Handle FindBusAtPoint(const SheetRecord* sheet, Point point, int16_t segmentNumber, int16_t* segmentIndex, bool thin) {
  PixelTest pixels(point);
  // Three modes: a positive number is matched alone and the point ignored, 0 tests the point with
  // a margin of 2, and a negative number tests it with no margin.
  int16_t grow = segmentNumber == 0 ? 2 : 0;
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next) {
    int16_t count = BusOf(bus)->segmentCount;
    for (int16_t i = 0; i < count; ++i) {
      BusSegment s = SegmentsOf(bus)[i];
      bool hit = false;
      if (segmentNumber > 0) {
        hit = s.number == segmentNumber;
      } else if (!(s.flags[0] & kSegmentDiagonal)) {
        Rect r = s.rect;
        InsetRect(&r, int16_t(-grow), int16_t(-grow));
        hit = PtInRect(point, &r);
      } else if (!thin) {
        // A diagonal segment uses its rectangle as the two ends of a line, which need not be in
        // order, so Spanned sorts them for the bounds test while the line is drawn between the
        // ends as stored.
        Point a{s.rect.top, s.rect.left}, b{s.rect.bottom, s.rect.right};
        Rect r = Spanned(a, b);
        InsetRect(&r, int16_t(-grow), int16_t(-grow));
        // The bounds test comes first so that only segments near the point are drawn, with a pen
        // of 2. A thin search never gets here and so cannot hit diagonal segments by position.
        hit = PtInRect(point, &r) && pixels.Covers(a, b, 2, segmentNumber == 0 ? 1 : 0);
      }
      if (hit) {
        if (segmentIndex) *segmentIndex = int16_t(i + 1);
        return bus;
      }
    }
  }
  if (segmentIndex) *segmentIndex = 0;
  return 0;
}
