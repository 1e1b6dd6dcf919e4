/*
 * Turns the reader's parsed records into sheet elements, texts and text styles. Coordinates and
 * sizes are multiplied by scale_ and narrowed to 16 bits by a check that throws AsciiBuildStop
 * instead of wrapping. A NODE leaves its attributes in a member that later texts pick up, so a
 * node's texts must be built after its element and before the next element. Nothing here empties
 * pinNumbers_, so pins stay taken until the caller clears it.
 */
#include "schematic/database/ascii/AsciiBuilding.h"

#include "schematic/database/ascii/SchematicAsciiImport.h"  // the error codes

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetTextStyles.h"
#include "schematic/database/texts/SheetTexts.h"

namespace {

constexpr int32_t kAttributesMax = 255;
constexpr int32_t kMaxDot = 10;
constexpr int32_t kMaxBitIndex = 63;
constexpr int32_t kMaxPins = 128;

}  // namespace

int16_t AsciiBuilding::Range(int64_t v) const {
  // The argument is 64-bit so that sums of 32-bit values reach this test unwrapped; 32767 passes
  // and 32768 throws.
  if (v < INT16_MIN || v > INT16_MAX) throw AsciiBuildStop{kAsciiImportOutOfRange};
  return int16_t(v);
}

int16_t AsciiBuilding::ScaleValue(int32_t v) const { return Range(int64_t(std::trunc(scale_ * v))); }

Point AsciiBuilding::ScalePoint(AsciiPoint p, bool withOffset, AsciiPoint extra) const {
  int64_t h = int64_t(p.h) + extra.h, v = int64_t(p.v) + extra.v;
  // The offset is added in file units, before scaling, and the result is cut toward zero: h 10
  // with offset 5 at scale 0.5 gives 7.5, stored as 7.
  if (withOffset && offsetOn_) {
    h += offset_.h;
    v += offset_.v;
  }
  return Point{Range(int64_t(std::trunc(scale_ * double(v)))), Range(int64_t(std::trunc(scale_ * double(h))))};
}

TextStyle* AsciiBuilding::NewStyle(const AsciiRecord& r) const {
  // Scaling comes first, so a size beyond 16 bits throws, while at scale 1 a size of 300 is
  // clamped to 127 and 0 to 1.
  const int16_t size = int16_t(std::clamp<int32_t>(ScaleValue(r.value), 1, 127));
  TextStyle* style = NewTextStyle(gApplicationZone, DefaultTextStyle());
  if (!style) throw AsciiBuildStop{kAsciiImportNoMemory};
  unsigned char name[256];
  StringToPStr(r.text.substr(0, 255), name);
  SetTextStyleFontName(style, name);
  SetTextStyleSize(style, size);
  SetTextStyleFace(style, int16_t(r.value2 & 0x7F));
  style->value = r.number;
  if (!windows_ && convertOtherPlatformStyles_) InitTextStyleRecord(style, true);
  return style;
}

SheetElement* AsciiBuilding::NewElement(const AsciiRecord& r) {
  // Otherwise the attributes of an earlier NODE would be joined to this element's texts.
  nodeAttributes_.clear();
  SheetElementDescription d{};
  d.kind = r.elementKind;
  d.pen = ScalePen(r.pen);
  d.a = ScalePoint(r.points[0], false);
  d.b = ScalePoint(r.points[1], false);
  d.filled = (r.elementFlags[0] & kAsciiFilled) != 0;
  Handle vertices = 0;
  switch (r.elementKind) {
    case kElementArrow: {
      int16_t size = 0, angle = 0;
      GetArrowHeadShape(d.pen, &size, &angle);
      // A negative parameter selects the default head for the scaled pen; the angle is
      // range-checked but not scaled.
      d.headSize = r.params[0] < 0 ? size : ScaleValue(r.params[0]);
      d.headAngle = r.params[1] < 0 ? angle : Range(r.params[1]);
      break;
    }
    case kElementRoundRect:
      d.cornerWidth = ScaleTextSize(r.params[0]);
      d.cornerHeight = ScaleTextSize(r.params[1]);
      break;
    case kElementArc:
      d.startAngle = Range(r.params[0]);
      d.arcAngle = Range(r.params[1]);
      break;
    case kElementPoly: {
      if (r.vertices.size() < 2) return nullptr;  // two make a LINE already; fewer make nothing
      // More points than an element holds is refused, never cut to 16 bits.
      if (r.vertices.size() > kAsciiMaxVertices) throw AsciiBuildStop{kAsciiImportOutOfRange};
      std::vector<Point> scaled;
      for (const AsciiPoint& v : r.vertices) scaled.push_back(ScalePoint(v, false));
      // The handle only carries the points into NewElementFromStored and is disposed before the
      // null test after that call can throw.
      vertices = NewHandle(Size(scaled.size() * sizeof(Point)));
      if (!vertices) throw AsciiBuildStop{kAsciiImportNoMemory};
      std::memcpy(HandleData(vertices), scaled.data(), scaled.size() * sizeof(Point));
      d.vertexCount = int16_t(r.vertices.size());
      d.vertices = vertices;
      break;
    }
    case kElementNode: {
      // The pen holds the dot plus one: at scale 1 a dot of 3 gives 4. The test for less than 1
      // also catches 32767 + 1, which the cast turns negative.
      d.pen = r.dot > 0 || r.pen > 0 ? int16_t(ScaleValue(r.dot) + 1) : 1;
      if (d.pen > kMaxDot || d.pen < 1) throw AsciiBuildStop{kAsciiImportOutOfRange};
      if (r.identifier > kMaxBitIndex) throw AsciiBuildStop{kAsciiImportOutOfRange};
      d.pinFlags = Range(r.pinType);
      d.pinValue = Range(std::max(r.pinValue, 1));
      d.bitIndex = int16_t(std::max(r.identifier, 0));
      // With 1, 2 and 4 taken the pin becomes 3; with 1 to 128 taken the search reaches 129 and
      // throws.
      int16_t pin = 1;
      while (pinNumbers_.count(pin)) ++pin;
      if (pin > kMaxPins) throw AsciiBuildStop{kAsciiImportTooManyPins};
      pinNumbers_.insert(pin);
      d.pinNumber = pin;
      nodePin_ = pin;
      nodeAttributes_ = r.pinAttributes.substr(0, kAttributesMax);
      break;
    }
    default:
      break;
  }
  SheetElement* head = nullptr;
  SheetElement* tail = nullptr;
  SheetElement* e = NewElementFromStored(&head, &tail, d);
  if (vertices) DisposeHandle(vertices);
  if (!e) throw AsciiBuildStop{kAsciiImportNoMemory};
  e->head.elementFlags[0] |= r.elementFlags[0];
  e->head.elementFlags[1] |= r.elementFlags[1];
  return e;
}

// A text with its attributes applied, its string interned and its anchor at
// the (scaled) point.
SheetText* AsciiBuilding::NewTextIn(int16_t kind, const AsciiTextAttributes& a, SheetText** head, SheetText** tail,
                                    bool withOffset, int16_t owner, TextStyleList styles, StringPool pool,
                                    TextStyle* fallback) {
  SheetText* t = NewSheetText(head, tail);
  if (!t) throw AsciiBuildStop{kAsciiImportNoMemory};
  SetSheetTextKind(t, kind);
  SetSheetTextOwnerId(t, owner);
  uint16_t flags = a.flags;
  if (a.rotation == kAsciiRotationVertical) {
    flags |= kTextFlagRotated270;
  } else {
    // A rotation of 270 sets both bits, which the writer adds up again as 90 + 180.
    if (a.rotation == 90 || a.rotation == 270) flags |= kTextFlagRotated90;
    if (a.rotation >= 180) flags |= kTextFlagRotated180;
  }
  SetTextFlagsWord(t, flags);
  int32_t number = a.style > 0 ? a.style : 1;
  t->style = FindTextStyleByNumber(styles, number);
  if (!t->style) {
    // Set before the throw, so that the text is not left without a style when the build stops.
    t->style = fallback;
    throw AsciiBuildStop{kAsciiImportUndefinedStyle};
  }
  std::string string = a.string.substr(0, 255);
  if (kind > 0 && !(flags & kTextFlagFree) && !nodeAttributes_.empty())
    string = JoinNameWithSeparator(string, nodeAttributes_);
  // The record's own string is tested, not the joined one, so a label made of attributes alone is
  // hidden.
  if (kind > 0 && !(flags & kTextFlagFree) && a.string.empty())
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagHidden));
  // The box starts at the origin and is moved only once flags, style and string are set: a target
  // h of 100 and an anchor h of 12 shift it by 88.
  t->stored.bounds = Rect{0, 0, 0, 0};
  SetSheetTextString(t, pool, string.substr(0, 255));
  Point target = ScalePoint(a.anchor, withOffset);
  Point anchor = DefaultTextAnchor(t);
  OffsetRect(&t->stored.bounds, int16_t(target.h - anchor.h), int16_t(target.v - anchor.v));
  return t;
}
