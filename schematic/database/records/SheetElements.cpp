/*
 * Builds, lists, moves, measures and reads back the graphic elements of a component. An element is
 * one block whose size follows from its dataWords, so allocation, copy and disposal agree only
 * while that count stays unchanged. The constructors fill the points, pen, flags and data first
 * and compute the bounds last, because GetSheetElementBounds reads all of these. Bounds are built
 * with 32-bit sides and clamped to 16 bits at the end. Stored blocks take another path:
 * ElementFromStoredBlock checks the lengths and the kind before it allocates, and keeps the bounds
 * that were stored.
 */
#include "schematic/database/records/SheetElements.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kit/ByteOrder.h"
#include "platform/core/Coordinates.h"
#include "platform/draw/Geometry.h"
#include "schematic/database/records/SheetPools.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Rounds down where plain division rounds toward zero: -1 by 90 gives -1, not 0. ArcBounds needs
// this to find the quadrant of a negative angle.
int32_t FloorDiv(int32_t a, int32_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

// A rectangle with 32-bit sides while it is being built.
struct WideRect {
  int32_t top, left, bottom, right;
  void Unite(const WideRect& o) {
    top = std::min(top, o.top);
    left = std::min(left, o.left);
    bottom = std::max(bottom, o.bottom);
    right = std::max(right, o.right);
  }
  void Grow(int32_t by) {
    top -= by;
    left -= by;
    bottom += by;
    right += by;
  }
  void Offset(int32_t dv, int32_t dh) {
    top += dv;
    bottom += dv;
    left += dh;
    right += dh;
  }
  // Clamping comes last, so that pen widths and margins added near the edge of the 16-bit range
  // cannot wrap to the other side.
  Rect Narrow() const { return Rect{Clamp16(top), Clamp16(left), Clamp16(bottom), Clamp16(right)}; }
};

WideRect Spanned(int32_t v1, int32_t h1, int32_t v2, int32_t h2) {
  return WideRect{std::min(v1, v2), std::min(h1, h2), std::max(v1, v2), std::max(h1, h2)};
}

struct WidePoint {
  int32_t v, h;
};

// The point at distance r from the centre at a QuickDraw angle (0 up,
// clockwise), on an oval of half-axes rv and rh.
WidePoint OnOval(double cv, double ch, double rv, double rh, double degrees) {
  // v grows downwards, so the cosine is subtracted: 0 degrees gives (cv - rv, ch) and 90 degrees
  // gives (cv, ch + rh).
  double a = degrees * kPi / 180.0;
  return WidePoint{int32_t(std::lround(cv - rv * std::cos(a))), int32_t(std::lround(ch + rh * std::sin(a)))};
}

// The LINE bounds of two points already moved up and left by w/2.
WideRect LineBounds(WidePoint a, WidePoint b, int32_t w) {
  WideRect r = Spanned(a.v, a.h, b.v, b.h);
  r.right += w;
  r.bottom += w;
  // A line from (5, 10) to (5, 20), v first, with pen 1 spans 5..6 by 10..21 here, and the margin
  // of 2 makes it 3..8 by 8..23.
  r.Grow(w == 1 ? 2 : 1);
  return r;
}

WideRect ArrowBounds(const SheetElement* e, int32_t w) {
  int32_t half = w / 2;
  const Point* p = e->head.points;
  WidePoint tail{p[0].v - half, p[0].h - half};
  WidePoint tip{p[1].v - half, p[1].h - half};
  WideRect bounds = LineBounds(tail, tip, w);
  // Without its two data words the arrow has no head size or angle to read, and the shaft's bounds
  // are the answer.
  if (e->head.dataWords < 2) return bounds;
  int32_t headLength = SheetElementData(e)[0];
  int32_t headAngle = SheetElementData(e)[1];
  int32_t dv = tip.v - tail.v, dh = tip.h - tail.h;
  int32_t length = int32_t(std::floor(std::sqrt(double(dv) * dv + double(dh) * dh) + 0.5));
  // A shaft shorter than the head adds no head to the bounds; the length was rounded to the
  // nearest whole number for this comparison.
  if (length < headLength) return bounds;
  // PtToAngle measures angles relative to its rectangle's shape, so the rectangle must be a square
  // to give the true direction. It is centred on the tip and reaches just as far as the tail.
  int32_t r = std::max(std::abs(dh), std::abs(dv));
  Rect square{Clamp16(tip.v - r), Clamp16(tip.h - r), Clamp16(tip.v + r), Clamp16(tip.h + r)};
  int16_t angle = 0;
  PtToAngle(&square, Point{Clamp16(tail.v), Clamp16(tail.h)}, &angle);
  WideRect head = Spanned(tip.v, tip.h, tip.v, tip.h);
  // The two barbs run back from the tip on either side of the shaft. With the tail straight left
  // of the tip the angle is 270, and a head angle of 23 puts the barbs at 247 and 293 degrees.
  for (int32_t side : {-1, 1}) {
    WidePoint q = OnOval(tip.v, tip.h, headLength, headLength, angle + side * headAngle);
    head.Unite(Spanned(q.v, q.h, q.v, q.h));
  }
  head.Grow(1);
  bounds.Unite(head);
  return bounds;
}

WideRect ArcBounds(const SheetElement* e, int32_t w, bool filled) {
  const Point* p = e->head.points;
  double cv = (p[0].v + p[1].v) / 2.0, ch = (p[0].h + p[1].h) / 2.0;
  double rv = (p[1].v - p[0].v) / 2.0, rh = (p[1].h - p[0].h) / 2.0;
  // An arc without its two data words is measured as a quarter from 0 to 90 degrees.
  int32_t start = e->head.dataWords >= 2 ? SheetElementData(e)[0] : 0;
  int32_t sweep = e->head.dataWords >= 2 ? SheetElementData(e)[1] : 90;
  // More than a full turn covers nothing new, and the limit keeps the loop below to five steps at
  // most.
  sweep = std::clamp(sweep, -360, 360);
  WidePoint at = OnOval(cv, ch, rv, rh, start);
  WideRect bounds = Spanned(at.v, at.h, at.v, at.h);
  WidePoint centre{int32_t(std::lround(cv)), int32_t(std::lround(ch))};
  int32_t end = start + sweep, step = sweep >= 0 ? 1 : -1;
  // Between two neighbouring multiples of 90 degrees the oval runs one way in v and in h, so the
  // box of a piece's two ends holds the whole piece. Start 45 and sweep 180 stop at 90, 180 and
  // 225. A sweep of 0 leaves the bounds at the starting point.
  for (int32_t current = start; current != end;) {
    // The next multiple of 90 degrees strictly on the way, else the end.
    int32_t below = FloorDiv(current, 90);
    // Going down from a multiple itself must step a whole quadrant, or the loop would never move:
    // 90 leads to 0, while 100 leads to 90.
    int32_t next = step > 0 ? (below + 1) * 90 : (below * 90 == current ? below - 1 : below) * 90;
    if ((step > 0 && next > end) || (step < 0 && next < end)) next = end;
    WidePoint to = OnOval(cv, ch, rv, rh, next);
    bounds.Unite(Spanned(at.v, at.h, to.v, to.h));
    // A filled arc is a wedge, so its straight sides to the centre count as well.
    if (filled) bounds.Unite(Spanned(to.v, to.h, centre.v, centre.h));
    at = to;
    current = next;
  }
  // The pen adds its width at the right and bottom, and the shift by half of it centres the stroke
  // on the curve.
  bounds.right += w;
  bounds.bottom += w;
  bounds.Offset(-(w / 2), -(w / 2));
  return bounds;
}

WideRect ShapeBounds(WideRect r, int32_t w, bool filled) {
  // Sides 10 and 20 with pen 3 become 10 and 23, then 9 and 22 after the shift by 1; a fill widens
  // them to 8 and 23.
  r.right += w;
  r.bottom += w;
  r.Offset(-(w / 2), -(w / 2));
  if (filled) r.Grow(1);
  return r;
}

WideRect PolyBounds(SheetElement* e, int32_t w, bool filled) {
  int32_t n = e->head.dataWords / 2;
  const int16_t* data = SheetElementData(e);
  // The vertices decide: the element's two points are rewritten here as the corners of the box
  // around them. With no vertices the points stay and are measured as they are.
  if (n > 0) {
    WideRect g = Spanned(data[0], data[1], data[0], data[1]);
    for (int32_t i = 1; i < n; ++i) g.Unite(Spanned(data[2 * i], data[2 * i + 1], data[2 * i], data[2 * i + 1]));
    e->head.points[0] = Point{Clamp16(g.top), Clamp16(g.left)};
    e->head.points[1] = Point{Clamp16(g.bottom), Clamp16(g.right)};
  }
  const Point* p = e->head.points;
  return ShapeBounds(Spanned(p[0].v, p[0].h, p[1].v, p[1].h), w, filled);
}

WideRect NodeBounds(const SheetElement* e) {
  const Point* p = e->head.points;
  WideRect r = Spanned(p[0].v, p[0].h, p[1].v, p[1].h);
  r.Grow(2);
  r.right += 1;
  r.bottom += 1;
  int32_t k = e->head.pen;
  // A thick pen widens only a level or upright node, and only across its direction: pen 4 on a
  // level one adds 2 above and 2 below. A slanted node or a single point keeps the plain margin.
  if (k >= 3) {
    if (p[0].v == p[1].v && p[0].h != p[1].h) {
      r.top -= k - 2;
      r.bottom += k - 2;
    } else if (p[0].h == p[1].h && p[0].v != p[1].v) {
      r.left -= k - 2;
      r.right += k - 2;
    }
  }
  return r;
}

Point SpannedTopLeft(Point a, Point b) { return Point{std::min(a.v, b.v), std::min(a.h, b.h)}; }
Point SpannedBottomRight(Point a, Point b) { return Point{std::max(a.v, b.v), std::max(a.h, b.h)}; }

}  // namespace

int32_t ElementKindDataWords(uint8_t kind) {
  switch (kind) {
    case kElementLine:
    case kElementRect:
    case kElementOval:
      return 0;
    case kElementArrow:
    case kElementRoundRect:
    case kElementArc:
      return 2;
    case kElementNode:
      return kNodeDataWords;
    default:
      // POLY gets -1 too, because its count varies; a caller must tell it from an unknown kind by
      // the kind itself.
      return -1;
  }
}

int32_t SheetElementBlockSize(int16_t dataWords) {
  // A negative count is sized as a bare head.
  return int32_t(sizeof(SheetElement)) + 2 * std::max<int32_t>(dataWords, 0);
}

SheetElement* NewSheetElementBlock(uint8_t kind, int16_t dataWords) {
  if (dataWords < 0) return nullptr;
  auto* e = static_cast<SheetElement*>(AllocSheetElementBlock(SheetElementBlockSize(dataWords), true));
  if (!e) return nullptr;
  e->head.kind = kind;
  e->head.pen = 1;
  e->head.dataWords = dataWords;
  return e;
}

SheetElement* NewRectElement(int16_t kind, Point a, Point b, int16_t pen, int16_t cornerWidth, int16_t cornerHeight,
                             bool filled) {
  uint8_t k = uint8_t(std::abs(kind));
  SheetElement* e = NewSheetElementBlock(k, k == kElementRoundRect ? 2 : 0);
  if (!e) return nullptr;
  // The pen is kept in one byte and is at least 1: 0 becomes 1 and 300 becomes 255.
  e->head.pen = uint8_t(std::clamp<int16_t>(pen, 1, 255));
  // The order of a LINE's ends carries its slope. Sorted into corners, a line from (20, 0) up to
  // (0, 20) would turn into the one from (0, 0) to (20, 20).
  if (kind < 0) {
    e->head.points[0] = a;
    e->head.points[1] = b;
  } else {
    e->head.points[0] = SpannedTopLeft(a, b);
    e->head.points[1] = SpannedBottomRight(a, b);
  }
  if (k == kElementRoundRect) {
    SheetElementData(e)[0] = cornerWidth;
    SheetElementData(e)[1] = cornerHeight;
  }
  if (filled) e->head.elementFlags[0] |= kElementFilled;
  GetSheetElementBounds(e);
  return e;
}

SheetElement* NewArrowElement(Point a, Point b, int16_t pen, int16_t headSize, int16_t headAngle) {
  SheetElement* e = NewSheetElementBlock(kElementArrow, 2);
  if (!e) return nullptr;
  e->head.pen = uint8_t(std::clamp<int16_t>(pen, 1, 255));
  e->head.points[0] = a;
  e->head.points[1] = b;
  SheetElementData(e)[0] = headSize;
  SheetElementData(e)[1] = headAngle;
  GetSheetElementBounds(e);
  return e;
}

SheetElement* NewArcElement(Point a, Point b, int16_t startAngle, int16_t arcAngle, int16_t pen, bool filled) {
  SheetElement* e = NewSheetElementBlock(kElementArc, 2);
  if (!e) return nullptr;
  e->head.pen = uint8_t(std::clamp<int16_t>(pen, 1, 255));
  e->head.points[0] = SpannedTopLeft(a, b);
  e->head.points[1] = SpannedBottomRight(a, b);
  SheetElementData(e)[0] = startAngle;
  SheetElementData(e)[1] = arcAngle;
  if (filled) e->head.elementFlags[0] |= kElementFilled;
  GetSheetElementBounds(e);
  return e;
}

SheetElement* NewPolyElement(int16_t n, Handle vertices, int16_t pen, bool filled) {
  // Each vertex takes two words, and 2 x 16383 = 32766 is the highest even count a 16-bit
  // dataWords can hold.
  if (n < 0 || n > 16383) return nullptr;
  SheetElement* e = NewSheetElementBlock(kElementPoly, int16_t(2 * n));
  if (!e) return nullptr;
  e->head.pen = uint8_t(std::clamp<int16_t>(pen, 1, 255));
  if (vertices && IsValidHandle(vertices)) {
    // A vertex is 4 bytes. A handle shorter than n vertices fills only the first ones, and the
    // others stay zero from the allocation; a longer one is cut at n.
    int32_t bytes = std::min<int32_t>(GetHandleSize(vertices), 4 * n);
    std::memcpy(SheetElementData(e), HandleData(vertices), size_t(std::max(bytes, 0)));
  }
  if (filled) e->head.elementFlags[0] |= kElementFilled;
  GetSheetElementBounds(e);
  return e;
}

SheetElement* NewNodeElement(Point a, Point b, int16_t pen, int16_t pinNumber, int16_t pinFlags, int16_t pinValue,
                             int16_t bitIndex, bool filled) {
  SheetElement* e = NewSheetElementBlock(kElementNode, kNodeDataWords);
  if (!e) return nullptr;
  e->head.pen = uint8_t(std::clamp<int16_t>(pen, 1, 255));
  e->head.points[0] = a;
  e->head.points[1] = b;
  int16_t* data = SheetElementData(e);
  data[kNodePinNumber] = pinNumber;
  data[kNodePinType] = pinFlags;
  data[kNodePinValue] = pinValue;
  // Bit index 37 gives half selector 4 and the mask 1 << 5, which is 32.
  data[kNodeHalfSelector] = bitIndex > 31 ? 4 : 0;
  SetNodeElementMask(e, uint32_t(1) << (bitIndex & 31));
  if (filled) e->head.elementFlags[0] |= kElementFilled;
  GetSheetElementBounds(e);
  return e;
}

SheetElement* NewElementFromStored(SheetElement** head, SheetElement** tail, const SheetElementDescription& d) {
  SheetElement* e = nullptr;
  switch (d.kind) {
    case kElementLine:
      // The negated kind makes NewRectElement keep the line's ends in their order.
      e = NewRectElement(-d.kind, d.a, d.b, d.pen, 0, 0, d.filled);
      break;
    case kElementRect:
    case kElementOval:
    case kElementRoundRect:
      e = NewRectElement(d.kind, d.a, d.b, d.pen, d.cornerWidth, d.cornerHeight, d.filled);
      break;
    case kElementArrow:
      e = NewArrowElement(d.a, d.b, d.pen, d.headSize, d.headAngle);
      break;
    case kElementArc:
      e = NewArcElement(d.a, d.b, d.startAngle, d.arcAngle, d.pen, d.filled);
      break;
    case kElementPoly:
      e = NewPolyElement(d.vertexCount, d.vertices, d.pen, d.filled);
      break;
    case kElementNode:
      e = NewNodeElement(d.a, d.b, d.pen, d.pinNumber, d.pinFlags, d.pinValue, d.bitIndex, d.filled);
      break;
    case kElementEmptyPoly:
      // This kind becomes an ordinary POLY of four zero vertices; the description's own vertices
      // and points are not used.
      e = NewPolyElement(4, 0, d.pen, d.filled);
      break;
    default:
      return nullptr;
  }
  // The list is touched only once the element exists, so a failure leaves it as it was.
  if (e) AppendSheetElement(e, head, tail);
  return e;
}

SheetElement* CopySheetElement(const SheetElement* element, SheetElement** head, SheetElement** tail) {
  if (!element) return nullptr;
  int32_t size = SheetElementBlockSize(element->head.dataWords);
  auto* copy = static_cast<SheetElement*>(AllocSheetElementBlock(size, false));
  if (!copy) return nullptr;
  std::memcpy(copy, element, size_t(size));
  // The byte copy brought the original's link along, which would tie the copy into the original's
  // list.
  copy->next = nullptr;
  if (head && tail) AppendSheetElement(copy, head, tail);
  return copy;
}

SheetElement* AppendSheetElement(SheetElement* element, SheetElement** head, SheetElement** tail) {
  if (!element || !head || !tail) return nullptr;
  SheetElement* previous = *tail;
  element->next = nullptr;
  // A null tail is what marks an empty list, so head and tail must be kept in step by whoever
  // changes the list elsewhere.
  if (previous)
    previous->next = element;
  else
    *head = element;
  *tail = element;
  return previous;
}

void DisposeSheetElement(SheetElement* element) {
  // Nothing is unlinked here: an element still in a list must be taken out of it by the caller.
  if (element) FreeSheetElementBlock(element, SheetElementBlockSize(element->head.dataWords));
}

void DisposeSheetElementList(SheetElement* first) {
  while (first) {
    // The link is read before the block that holds it is given back.
    SheetElement* next = first->next;
    DisposeSheetElement(first);
    first = next;
  }
}

void OffsetSheetElement(SheetElement* element, Point offset) {
  if (!element) return;
  for (Point& p : element->head.points) {
    p.v = int16_t(p.v + offset.v);
    p.h = int16_t(p.h + offset.h);
  }
  // OffsetRect takes the horizontal distance first, while a Point holds the vertical one first.
  OffsetRect(&element->head.bounds, offset.h, offset.v);
  // The vertices must move with the points, since the next bounds calculation derives the points
  // from them and would otherwise put the polygon back.
  if (element->head.kind == kElementPoly) {
    int16_t* data = SheetElementData(element);
    for (int32_t i = 0; i + 1 < element->head.dataWords; i += 2) {
      data[i] = int16_t(data[i] + offset.v);
      data[i + 1] = int16_t(data[i + 1] + offset.h);
    }
  }
}

void GetSheetElementBounds(SheetElement* e) {
  if (!e) return;
  int32_t w = e->head.pen;
  bool filled = (e->head.elementFlags[0] & kElementFilled) != 0;
  const Point* p = e->head.points;
  WideRect r;
  switch (e->head.kind) {
    case kElementLine: {
      int32_t half = w / 2;
      r = LineBounds(WidePoint{p[0].v - half, p[0].h - half}, WidePoint{p[1].v - half, p[1].h - half}, w);
      break;
    }
    case kElementArrow:
      r = ArrowBounds(e, w);
      break;
    case kElementRect:
    case kElementOval:
    case kElementRoundRect:
      // The points are taken as top left and bottom right without sorting, which is how
      // NewRectElement stores them for a positive kind.
      r = ShapeBounds(WideRect{p[0].v, p[0].h, p[1].v, p[1].h}, w, filled);
      break;
    case kElementArc:
      r = ArcBounds(e, w, filled);
      break;
    case kElementPoly:
      r = PolyBounds(e, w, filled);
      break;
    case kElementNode:
      r = NodeBounds(e);
      break;
    default:
      return;
  }
  e->head.bounds = r.Narrow();
}

Rect ComponentExtent(const SheetComponent* c) {
  const Rect& stored = c->stored.bounds;
  if (!EmptyRect(&stored)) return stored;
  // The start value must have left beyond right: the test after the loop takes that as the sign
  // that no pin was met.
  Rect pins = kEmptySheetRect;
  auto unite = [&pins](const Rect& r) {
    // An inverted rectangle holds nothing and would spoil the union; one of zero width or height
    // still counts, as a straight pin has such a one.
    if (r.left > r.right || r.top > r.bottom) return;
    pins = Rect{std::min(pins.top, r.top), std::min(pins.left, r.left), std::max(pins.bottom, r.bottom),
                std::max(pins.right, r.right)};
  };
  for (const SheetElement* e = c->firstElement; e; e = e->next) {
    if (e->head.kind != kElementNode) continue;
    const Point a = e->head.points[0], b = e->head.points[1];
    // The pin's ends are united apart from its bounds, so that a pin counts even while its bounds
    // are inverted.
    unite(Rect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)});
    unite(e->head.bounds);
  }
  if (pins.left > pins.right) {
    const Point at = c->stored.position;
    pins = Rect{at.v, at.h, at.v, at.h};
  }
  return pins;
}

void GetArrowHeadShape(int16_t pen, int16_t* size, int16_t* angle) {
  switch (pen) {
    case 1:
      *size = 10, *angle = 23;
      break;
    case 2:
      *size = 13, *angle = 21;
      break;
    case 3:
      *size = 19, *angle = 19;
      break;
    default:
      *size = 26, *angle = 17;
      break;
  }
}

uint32_t NodeElementMask(const SheetElement* element) {
  uint32_t mask = 0;
  // The mask lies across two 16-bit data words, so it is copied bytewise rather than read through
  // a 32-bit pointer, which would need its alignment.
  std::memcpy(&mask, SheetElementData(element) + kNodeMask, 4);
  return mask;
}

void SetNodeElementMask(SheetElement* element, uint32_t mask) {
  std::memcpy(SheetElementData(element) + kNodeMask, &mask, 4);
}

void SwapStoredElementCallback(void* bytes, int32_t count) {
  auto* b = static_cast<uint8_t*>(bytes);
  // Offsets from the block's offset 4: flags 0-1 kept, 2-17 words, kind and
  // pen 18-19 kept, 20 to the end words.
  if (count >= 18) SwapWords(b + 2, 16);
  // Only whole words are converted: a count of 25 leaves 5 bytes, of which 4 are swapped and the
  // last stays.
  if (count > 20) SwapWords(b + 20, (count - 20) & ~1);
}

SheetElement* ElementFromStoredBlock(uint8_t* rest, uint32_t length, bool swapped, const char** damage) {
  *damage = nullptr;
  if (length < uint32_t(kStoredElementHeadSize)) {
    *damage = "an element is shorter than 26 bytes";
    return nullptr;
  }
  // The length also counts the 4 bytes before `rest`, so it is reduced here, while the checks
  // against the full head size use it whole.
  int32_t restSize = int32_t(length) - kElementHeadFileOffset;
  if (swapped) SwapStoredElementCallback(rest, restSize);
  SheetElementHead head;
  std::memcpy(&head, rest, sizeof head);
  // The count must be checked before any data is copied. Two data words need a length of 26 + 4 =
  // 30; a longer block passes, and its surplus is ignored.
  if (head.dataWords < 0 || kStoredElementHeadSize + 2 * int64_t(head.dataWords) > int64_t(length)) {
    *damage = "an element's data words do not fit its block";
    return nullptr;
  }
  int32_t want = ElementKindDataWords(head.kind);
  if (want < 0 && head.kind != kElementPoly) {
    *damage = "an element is of no known kind";
    return nullptr;
  }
  // A POLY's words are v and h pairs, so an odd count cannot be right.
  if ((want >= 0 && head.dataWords != want) || (head.kind == kElementPoly && (head.dataWords & 1))) {
    *damage = "an element's data words do not fit its kind";
    return nullptr;
  }
  SheetElement* element = NewSheetElementBlock(head.kind, head.dataWords);
  if (!element) return nullptr;
  // The whole stored head replaces the defaults of the new block, pen and bounds included.
  element->head = head;
  std::memcpy(SheetElementData(element), rest + sizeof head, size_t(head.dataWords) * 2);
  // Converted word by word, the halves of a NODE's 32-bit mask from the
  // other byte order stand exchanged: put them back in place.
  if (swapped && head.kind == kElementNode) {
    int16_t* data = SheetElementData(element);
    // A mask of 0x00010002 reads as 0x00020001 after the word conversion alone; the exchange
    // restores it.
    std::swap(data[kNodeMask], data[kNodeMask + 1]);
  }
  return element;
}
