/*
 * Lays surface pads round the four sides of a chip body, either from a table of built-in styles or
 * from a stored custom pattern. The built-in path runs through MakeChipCarrierRing, which lays two
 * columns and then two rows; the row generator calls back into ChipCarrierPinNumber for the text
 * of each pad. That number is worked out from gPadNumberCounter, so the counter must be 0 when a
 * ring starts and the sides must keep their order. The custom path places its pads itself, already
 * counter-clockwise, and numbers them with CustomPinNumber without touching the counter.
 */
#include "board/footprints/generators/ChipCarriers.h"

#include <algorithm>
#include <vector>

#include "board/footprints/generators/GeneratedPads.h"
#include "board/footprints/generators/GeneratorState.h"
#include "board/footprints/generators/InLineGenerators.h"
#include "board/shell/settings/GeneratorSettings.h"
#include "platform/core/Strings.h"

namespace {

struct StyleEntry {
  // The offsets centre the sides on each other: in style 1 the bottom row runs from 50 to 200,
  // whose middle, 125, is half of the 250 between the columns. The pitch is not kept here, since
  // ChipCarrierGeometry derives it from the style number.
  int16_t style, a, b, x, y, o1, o2, half;
};
constexpr StyleEntry kStyles[] = {
    {1, 4, 4, 250, 250, 50, 200, 28},    {2, 4, 4, 300, 300, 75, 225, 45},       {3, 3, 6, 250, 250, 0, 175, 45},
    {4, 5, 4, 300, 350, 75, 275, 45},    {5, 5, 4, 300, 400, 75, 300, 55},       {6, 5, 5, 350, 350, 75, 275, 45},
    {7, 5, 6, 375, 340, 63, 271, 42},    {8, 5, 7, 340, 340, 20, 270, 44},       {9, 6, 6, 400, 400, 75, 325, 45},
    {10, 6, 8, 400, 400, 25, 325, 47},   {11, 7, 7, 450, 450, 75, 375, 43},      {12, 9, 5, 350, 550, 75, 475, 45},
    {13, 9, 7, 450, 550, 75, 475, 45},   {14, 11, 11, 650, 650, 75, 575, 50},    {15, 13, 13, 750, 750, 75, 675, 50},
    {16, 17, 17, 950, 950, 75, 875, 50}, {17, 21, 21, 1150, 1150, 75, 1075, 50}, {21, 8, 8, 470, 470, 94, 376, 50},
    {22, 11, 9, 615, 615, 147, 508, 50}, {23, 11, 11, 615, 615, 107, 508, 50},   {24, 18, 18, 900, 900, 107, 793, 50},
};

const StyleEntry* FindStyle(int16_t style) {
  for (const StyleEntry& e : kStyles)
    if (e.style == style) return &e;
  return nullptr;
}

// Where pin 1 sits: on the left side or on the top side, the n-th position
// counted counter-clockwise along that side.
struct PinOne {
  bool top;
  int16_t nth;
};
PinOne PinOneOf(int16_t style) {
  switch (style) {
    case 4:
    case 5:
      return {true, 2};
    case 6:
    case 7:
    case 8:
    case 9:
    case 10:
      return {false, 3};
    case 11:
      return {false, 4};
    case 12:
      return {true, 3};
    case 13:
      return {true, 4};
    case 14:
      return {false, 6};
    case 15:
    case 22:
    case 23:
      return {false, 7};
    case 16:
      return {false, 9};
    case 17:
    case 24:
      return {false, 11};
    case 21:
      return {false, 6};
    default:
      return {false, 2};
  }
}

}  // namespace

ChipCarrierShape ChipCarrierGeometry(int16_t style) {
  const StyleEntry* e = FindStyle(style);
  // Only the table entry falls back to style 1; the pitch below still follows the number asked
  // for, so style 30 gets style 1's counts and spans at pitch 40.
  if (!e) e = FindStyle(1);
  return ChipCarrierShape{e->a, e->b, int16_t(style > 20 ? 40 : 50), e->x, e->y, e->o1, e->o2};
}

int16_t ChipCarrierPadLength(int16_t style) {
  const StyleEntry* e = FindStyle(style);
  // A style without an entry gets 37 here, not the 28 of style 1, although its positions are style
  // 1's.
  return e ? e->half : 37;
}

int16_t ChipCarrierPinNumber(int16_t style, int16_t n) {
  const ChipCarrierShape g = ChipCarrierGeometry(style);
  const int32_t a = g.a, b = g.b, total = 2 * a + 2 * b;
  // This also keeps every index into the gap table below within 1 to total.
  if (n < 1 || n > total) return n;
  // Positions counted counter-clockwise from the top of the left side: down
  // the left side, along the bottom, up the right side, back along the top.
  std::vector<bool> gap(size_t(total + 1), false);
  // Sides two and three are walked away from or towards the corner differently, hence the mirrored
  // terms. Style 21 has 8 pads a side and its gaps fall at 5, 13, 20 and 28, which leaves 28 of
  // the 32 positions numbered.
  const int32_t skip = style == 21 ? 5 : style == 24 ? 10 : 0;
  if (skip) {
    gap[size_t(skip)] = true;                        // left side, from the top
    gap[size_t(a + skip)] = true;                    // bottom, from the left
    gap[size_t(a + b + (a - skip + 1))] = true;      // right side, from the top
    gap[size_t(2 * a + b + (b - skip + 1))] = true;  // top, from the left
  }
  const PinOne one = PinOneOf(style);
  // The top side comes last in the walk, after both columns and the bottom: style 4 has 5 and 4
  // pads a side, so its pin 1 is at 2 * 5 + 4 + 2 = 16 of 18.
  const int32_t first = one.top ? 2 * a + b + one.nth : one.nth;
  int32_t ccw = 0;
  // Generation order and the walk agree on the left and top sides but swap the bottom and right
  // ones. In style 1 the fifth pad made is the lowest on the right, position 4 + 4 + 1 = 9.
  if (n <= a)
    ccw = n;
  else if (n <= 2 * a)
    ccw = a + b + (n - a);
  else if (n <= 2 * a + b)
    ccw = a + (n - 2 * a);
  else
    ccw = 2 * a + b + (n - 2 * a - b);
  if (gap[size_t(ccw)]) return -1;
  int32_t number = 0;
  // Counts the numbered positions from pin 1 up to this pad, wrapping from total back to 1. In
  // style 1 pin 1 is at position 2, so the second pad made gets 1 and the first, reached last,
  // gets 16.
  for (int32_t step = 0, at = first; step < total; ++step, at = at % total + 1) {
    if (!gap[size_t(at)]) ++number;
    if (at == ccw) break;
  }
  return int16_t(number);
}

void MakeChipCarrierRing(Handle object, Point p, int16_t style, int16_t w, int32_t length, int16_t layer,
                         int16_t windowKind, bool outline) {
  const ChipCarrierShape g = ChipCarrierGeometry(style);
  const RowNumbering numbering{true, style};
  MakeVerticalRows(object, p, g.pitch, g.a, w, 0, length, g.x, kRectPadHKind, layer, windowKind, false, false,
                   numbering);
  const Rect columns = HandleAs<DesignObject>(object)->bounds;
  // The row routine puts its second row above the first, so this starts the bottom row and the top
  // one follows at g.y less.
  const Point q{int16_t(p.v + g.o2), int16_t(p.h + g.o1)};
  MakeHorizontalRows(object, q, g.pitch, g.b, w, 0, length, g.y, kRectPadVKind, layer, windowKind, false, false,
                     numbering);
  DesignObject* o = HandleAs<DesignObject>(object);
  Rect all = o->bounds;
  all.left = std::min(all.left, columns.left);
  all.top = std::min(all.top, columns.top);
  all.right = std::max(all.right, columns.right);
  all.bottom = std::max(all.bottom, columns.bottom);
  o->bounds = all;
  if (outline && o->elementCount > 0) {
    // Moving in by a whole pad length from the outer edges puts the frame at the inner ends of the
    // pads.
    AppendBodyShape(object, kRectFrameKind, InsetWide(Widen(all), length, length), 1);
    // The object's bounds stay those taken before the frame was added.
    HandleAs<DesignObject>(object)->bounds = all;
  }
}

void MakeChipCarrier(Point p, Point extent, Handle object, bool outline, bool pointsGiven, int16_t hole, int16_t layer,
                     int16_t windowKind) {
  (void)hole;  // chip-carrier pads never have holes
  const int16_t style = gChipCarrierStyle;
  // Given points set only the pad length; the positions still come from the style.
  const int32_t half = pointsGiven ? extent.h : ChipCarrierPadLength(style);
  MakeChipCarrierRing(object, p, style, gSoicPadWidth, 2 * half, layer, windowKind, outline);
  SetNameValues(style, 0, 0);
}

void MakeFlatPack(Point p, Point extent, Handle object, bool outline, bool pointsGiven, int16_t hole, int16_t layer,
                  int16_t windowKind) {
  // The sum must be stored, not just passed on, because MakeChipCarrier reads its style from the
  // setting.
  gChipCarrierStyle = int16_t(gChipCarrierStyle + 20);
  MakeChipCarrier(p, extent, object, outline, pointsGiven, hole, layer, windowKind);
}

int32_t CustomPinNumber(int32_t offset, int32_t total, int32_t index) {
  if (total <= 0) return index;
  // The pad just after the offset becomes pin 1: with offset 3 of 16, index 4 gives 17 % 16 = 1
  // and index 3 gives 0, read as 16. An offset above the total makes the remainder negative, which
  // the next line lifts back into range.
  int64_t n = (int64_t(total) - offset + index) % total;
  if (n < 0) n += total;
  return n == 0 ? total : int32_t(n);
}

void MakeCustomChipCarrier(const CustomChipCarrierPattern& pattern, Point p, int16_t windowKind, Handle object,
                           int16_t layer, bool outline) {
  const int32_t length = RoundPatternValue(pattern.padLength);
  const int32_t w = RoundPatternValue(pattern.padWidth);
  int32_t drill = RoundPatternValue(pattern.drill);
  // The hole has to stay smaller than both sides of the pad, so the tighter side wins: a 60 by 20
  // pad with drill 30 ends up with 19.
  if (length <= drill) drill = length - 1;
  if (w <= drill) drill = w - 1;
  if (drill < 0) drill = 0;
  const int32_t a = std::max<int32_t>(pattern.verticalCount, 0);
  const int32_t b = std::max<int32_t>(pattern.horizontalCount, 0);
  const int32_t total = 2 * a + 2 * b;
  // Counts the outline as well, so a pattern that is too large is refused before its first pad is
  // made.
  CheckElementCount(object, int64_t(total) + 1);
  const double vPitch = pattern.verticalPitch, hPitch = pattern.horizontalPitch;
  const double vSpan = pattern.verticalSpan, hSpan = pattern.horizontalSpan;
  // Centres the pads along the side: 4 pads at pitch 50 on a span of 300 start (300 - 150) / 2 =
  // 75 from the corner.
  const double vInset = (vSpan - (a - 1) * vPitch) / 2;
  const double hInset = (hSpan - (b - 1) * hPitch) / 2;
  int32_t index = 0;
  auto pad = [&](double h, double v, int16_t kind) {
    ++index;
    // Rounding happens once for each position, so a fractional pitch does not drift: pitch 19.7
    // gives 0, 20, 39, 59.
    const int32_t ph = p.h + RoundPatternValue(h), pv = p.v + RoundPatternValue(v);
    const WideRect bounds = kind == kRectPadHKind ? CentredBox(ph, pv, length, w) : CentredBox(ph, pv, w, length);
    // The element keeps its place in generation order as pin index; only the text below carries
    // the shifted pin number.
    AppendGeneratedElement(object, w, drill, length, 0, int16_t(index), 0, kind, layer, ph, pv, bounds);
    Str255 text;
    NumToString(CustomPinNumber(pattern.pin1Offset, total, index), text);
    AddGeneratedPadText(object, windowKind, int16_t(index), text);
  };
  for (int32_t i = 0; i < a; ++i) pad(0, i * vPitch + vInset, kRectPadHKind);
  for (int32_t i = 0; i < b; ++i) pad(i * hPitch + hInset, vSpan, kRectPadVKind);
  // The right and top sides run backwards to carry on the counter-clockwise order that
  // CustomPinNumber relies on.
  for (int32_t i = 0; i < a; ++i) pad(hSpan, (vSpan - vInset) - i * vPitch, kRectPadHKind);
  for (int32_t i = 0; i < b; ++i) pad((hSpan - hInset) - i * hPitch, 0, kRectPadVKind);
  SetNameValues(0, 0, 0);
  if (total <= 0) return;
  const Rect bounds = UnionElementBounds(object);
  if (outline) {
    // The extra 15 leaves a gap between the frame and the inner ends of the pads.
    AppendBodyShape(object, kRectFrameKind, InsetWide(Widen(bounds), length + 15, length + 15), 1);
    HandleAs<DesignObject>(object)->bounds = bounds;
  }
}
