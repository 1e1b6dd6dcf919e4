#include "board/footprints/generators/InLineGenerators.h"

#include "board/footprints/generators/ChipCarriers.h"
#include "board/footprints/generators/GeneratedPads.h"
#include "board/footprints/generators/GeneratorState.h"
#include "board/shell/settings/GeneratorSettings.h"
#include "platform/core/Strings.h"

namespace {

bool IsSquareKind(int16_t kind) { return kind == kRoundPadKind || kind == kSquarePadKind; }

// The bounds of a row pad by the kind made: W by W for round and square
// pads, L wide for the lying pads, L tall for the standing ones.
WideRect RowPadBounds(int16_t kind, int32_t h, int32_t v, int32_t w, int32_t length) {
  if (IsSquareKind(kind)) return CentredBox(h, v, w, w);
  if (kind == kOvalPadHKind || kind == kRectPadHKind) return CentredBox(h, v, length, w);
  return CentredBox(h, v, w, length);
}

// One numbered pad of a row: the counter goes up first; round and square
// pads are as long as they are wide.
void RowPad(Handle object, int32_t h, int32_t v, int16_t kind, int16_t w, int16_t hole, int32_t length,
            const WideRect& bounds, int16_t layer, int16_t windowKind, const unsigned char* name) {
  ++gPadNumberCounter;
  const int16_t pin = NextPinIndex(windowKind, gPadNumberCounter, true);
  AppendGeneratedElement(object, w, hole, IsSquareKind(kind) ? w : length, 0, pin, 0, kind, layer, h, v, bounds);
  Str255 text;
  if (name) {
    PStrCopy(text, name);
  } else {
    PadNumberString(gPadNumberCounter, text);
  }
  AddGeneratedPadText(object, windowKind, pin, text);
}

// The text of a row pad: the counter, or the chip-carrier pin number.
void RowPadWithNumbering(Handle object, int32_t h, int32_t v, int16_t kind, int16_t w, int16_t hole, int32_t length,
                         int16_t layer, int16_t windowKind, const RowNumbering& numbering) {
  const WideRect bounds = RowPadBounds(kind, h, v, w, length);
  if (!numbering.chipCarrier) return RowPad(object, h, v, kind, w, hole, length, bounds, layer, windowKind, nullptr);
  Str255 text;
  NumToString(ChipCarrierPinNumber(numbering.style, int16_t(gPadNumberCounter + 1)), text);
  RowPad(object, h, v, kind, w, hole, length, bounds, layer, windowKind, text);
}

bool HasElements(Handle object) { return HandleAs<DesignObject>(object)->elementCount > 0; }

// A rectangle outline over the object's whole bounds.
void WholeOutline(Handle object) {
  if (!HasElements(object)) return;
  AppendBodyShape(object, kRectFrameKind, Widen(UnionElementBounds(object)), 1);
  UnionElementBounds(object);
}

}  // namespace

void RowPadKinds(RowFamily family, int16_t requested, int16_t* padKind, int16_t* pin1Kind) {
  // Round and square pads keep their shape everywhere; oblong ones turn
  // across the row, and pin 1 takes the partner kind. Per family, the pads
  // and pin 1 for the requested shapes: oval and rectangular lying, oval and
  // rectangular standing, and any other.
  struct Pair {
    int16_t pads, pin1;
  };
  static constexpr Pair kOblong[5][5] = {
      // Vertical rows
      {{kOvalPadHKind, kRectPadHKind},
       {kRectPadHKind, kOvalPadHKind},
       {kRectPadHKind, kOvalPadHKind},
       {kRectPadHKind, kOvalPadHKind},
       {kRectPadHKind, kOvalPadHKind}},
      // Horizontal rows
      {{kRectPadVKind, kOvalPadVKind},
       {kRectPadVKind, kOvalPadVKind},
       {kOvalPadVKind, kRectPadVKind},
       {kRectPadVKind, kOvalPadVKind},
       {kRectPadVKind, kOvalPadVKind}},
      // Vertical D connector
      {{kOvalPadHKind, kRectPadHKind},
       {kRectPadHKind, kOvalPadHKind},
       {kOvalPadHKind, kRectPadHKind},
       {kOvalPadHKind, kRectPadHKind},
       {kOvalPadHKind, kRectPadHKind}},
      // Horizontal D connector
      {{kOvalPadVKind, kRectPadVKind},
       {kOvalPadVKind, kRectPadVKind},
       {kOvalPadVKind, kRectPadVKind},
       {kRectPadVKind, kOvalPadVKind},
       {kOvalPadVKind, kRectPadVKind}},
      // EURO rows
      {{kRectPadVKind, kOvalPadVKind},
       {kRectPadVKind, kOvalPadVKind},
       {kOvalPadVKind, kRectPadVKind},
       {kRectPadVKind, kOvalPadVKind},
       {kRectPadVKind, kOvalPadVKind}},
  };
  Pair pair{};
  if (requested == kRoundPadKind || requested == kSquarePadKind) {
    pair = requested == kRoundPadKind ? Pair{kRoundPadKind, kSquarePadKind} : Pair{kSquarePadKind, kRoundPadKind};
  } else {
    const int column = requested == kOvalPadHKind   ? 0
                       : requested == kRectPadHKind ? 1
                       : requested == kOvalPadVKind ? 2
                       : requested == kRectPadVKind ? 3
                                                    : 4;
    pair = kOblong[int(family)][column];
  }
  *padKind = pair.pads;
  *pin1Kind = pair.pin1;
}

namespace {

// Two rows of n pads: vertical rows run down from P, the second S to the
// right and back up; horizontal rows run right from P, the second S above
// and back to the left. The body outline lies between the rows with a notch
// of W at the pin-1 end.
void MakeRows(bool vertical, Handle object, Point p, int32_t pitch, int32_t n, int16_t w, int16_t hole, int32_t length,
              int32_t spacing, int16_t padShape, int16_t layer, int16_t windowKind, bool markPin1, bool outline,
              const RowNumbering& numbering) {
  int16_t kind = 0, pin1Kind = 0;
  RowPadKinds(vertical ? RowFamily::vertical : RowFamily::horizontal, padShape, &kind, &pin1Kind);
  CheckElementCount(object, 2 * int64_t(n) + 2);
  auto pad = [&](int32_t i, bool second, int16_t padKind) {
    const int32_t along = i * pitch;
    const int32_t h = vertical ? p.h + (second ? spacing : 0) : p.h + along;
    const int32_t v = vertical ? p.v + along : p.v - (second ? spacing : 0);
    RowPadWithNumbering(object, h, v, padKind, w, hole, length, layer, windowKind, numbering);
  };
  for (int32_t i = 0; i < n; ++i) pad(i, false, i == 0 && markPin1 ? pin1Kind : kind);
  for (int32_t i = n - 1; i >= 0; --i) pad(i, true, kind);
  const Rect bounds = UnionElementBounds(object);
  if (!outline || !HasElements(object)) return;
  const WideRect body = InsetWide(Widen(bounds), vertical ? length : 0, vertical ? 0 : length);
  AppendBodyShape(object, kRectFrameKind, body, 1);
  const WideRect middle =
      vertical ? InsetWide(body, (body.right - body.left) / 3, 0) : InsetWide(body, 0, (body.bottom - body.top) / 3);
  AppendBodyShape(object, kRectFrameKind,
                  vertical ? WideRect{middle.left, middle.top, middle.right, middle.top + w}
                           : WideRect{middle.left, middle.top, middle.left + w, middle.bottom},
                  1);
  HandleAs<DesignObject>(object)->bounds = bounds;
}

}  // namespace

void MakeVerticalRows(Handle object, Point p, int32_t pitch, int32_t n, int16_t w, int16_t hole, int32_t length,
                      int32_t spacing, int16_t padShape, int16_t layer, int16_t windowKind, bool markPin1, bool outline,
                      RowNumbering numbering) {
  MakeRows(true, object, p, pitch, n, w, hole, length, spacing, padShape, layer, windowKind, markPin1, outline,
           numbering);
}

void MakeHorizontalRows(Handle object, Point p, int32_t pitch, int32_t n, int16_t w, int16_t hole, int32_t length,
                        int32_t spacing, int16_t padShape, int16_t layer, int16_t windowKind, bool markPin1,
                        bool outline, RowNumbering numbering) {
  MakeRows(false, object, p, pitch, n, w, hole, length, spacing, padShape, layer, windowKind, markPin1, outline,
           numbering);
}

void MakeDualInLine(Point p, int16_t variant, Handle object, bool outline, int16_t hole, int16_t layer,
                    int16_t windowKind) {
  const bool smallOutline = variant == kSoicVKind || variant == kSoicHKind;
  const bool vertical = variant == kDipVKind || variant == kSmDipVKind || variant == kSoicVKind;
  const int32_t pitch = smallOutline ? gSoicPadSpace : gIcPadSpace;
  const int32_t n = smallOutline ? gSoicPinsPerSide : gIcPinsPerSide;
  const int16_t w = smallOutline ? gSoicPadWidth : gIcPadWidth;
  // The small outlines take their pad length from the ICs menu too, unless
  // a parts list gave the length of its pads.
  const int32_t length = smallOutline && gSoicPadLength > 0 ? int32_t(gSoicPadLength) : 2 * int32_t(gIcPadWidth);
  const int32_t spacing = smallOutline ? gSoicRowSpacing : gIcRowSpacing;
  const int16_t padHole = smallOutline ? 0 : hole;
  if (vertical)
    MakeVerticalRows(object, p, pitch, n, w, padHole, length, spacing, gGeneratorPadShape, layer, windowKind,
                     !smallOutline, outline, RowNumbering{});
  else
    MakeHorizontalRows(object, p, pitch, n, w, padHole, length, spacing, gGeneratorPadShape, layer, windowKind,
                       !smallOutline, outline, RowNumbering{});
  SetNameValues(2 * n, spacing, w);
}

namespace {

// The two rows of a D connector: k + 1 pads, then k, the second row moved
// across by `across` and along by 55; bounds `across`-wise L by W.
void DbRows(Handle object, Point p, int32_t pitch, int32_t pins, int16_t w, int16_t hole, int32_t length,
            int32_t across, int16_t kind, int16_t pin1Kind, bool markPin1, int16_t layer, int16_t windowKind,
            bool vertical) {
  const int32_t k = pins / 2;
  CheckElementCount(object, 2 * int64_t(k) + 2);
  auto pad = [&](int32_t along, int32_t side, int16_t padKind) {
    const int32_t h = vertical ? p.h + side : p.h + along;
    const int32_t v = vertical ? p.v + along : p.v + side;
    const WideRect bounds = vertical ? CentredBox(h, v, length, w) : CentredBox(h, v, w, length);
    RowPad(object, h, v, padKind, w, hole, length, bounds, layer, windowKind, nullptr);
  };
  for (int32_t i = 0; i <= k; ++i) pad(pitch * i, 0, i == 0 && markPin1 ? pin1Kind : kind);
  for (int32_t i = 0; i < k; ++i) pad(pitch * i + 55, across, kind);
}

}  // namespace

namespace {

void MakeDbRows(Handle object, Point p, int32_t pitch, int32_t pins, int16_t w, int16_t hole, int32_t length,
                int32_t offset, int16_t padShape, int16_t layer, int16_t windowKind, bool markPin1, bool outline,
                bool mirrored, bool vertical) {
  int16_t kind = 0, pin1Kind = 0;
  RowPadKinds(vertical ? RowFamily::verticalDb : RowFamily::horizontalDb, padShape, &kind, &pin1Kind);
  DbRows(object, p, pitch, pins, w, hole, length, mirrored ? -offset : offset, kind, pin1Kind, markPin1, layer,
         windowKind, vertical);
  UnionElementBounds(object);
  if (outline) WholeOutline(object);
}

}  // namespace

void MakeDbVertical(Handle object, Point p, int32_t pitch, int32_t pins, int16_t w, int16_t hole, int32_t length,
                    int32_t offset, int16_t padShape, int16_t layer, int16_t windowKind, bool markPin1, bool outline,
                    bool mirrored) {
  MakeDbRows(object, p, pitch, pins, w, hole, length, offset, padShape, layer, windowKind, markPin1, outline, mirrored,
             true);
}

void MakeDbHorizontal(Handle object, Point p, int32_t pitch, int32_t pins, int16_t w, int16_t hole, int32_t length,
                      int32_t offset, int16_t padShape, int16_t layer, int16_t windowKind, bool markPin1, bool outline,
                      bool mirrored) {
  MakeDbRows(object, p, pitch, pins, w, hole, length, offset, padShape, layer, windowKind, markPin1, outline, mirrored,
             false);
}

void MakeDbConnector(Point p, int16_t variant, bool mirrored, bool outline, Handle object, int16_t hole, int16_t layer,
                     int16_t windowKind) {
  constexpr int32_t kPitch = 109, kLength = 112, kOffset = 112;
  constexpr int16_t kWidth = 56;
  if (variant == kDConnectorVKind || variant == kDConnectorMirroredVKind)
    MakeDbVertical(object, p, kPitch, gConnectorPins, kWidth, hole, kLength, kOffset, kOvalPadHKind, layer, windowKind,
                   true, outline, mirrored);
  else
    MakeDbHorizontal(object, p, kPitch, gConnectorPins, kWidth, hole, kLength, kOffset, gGeneratorPadShape, layer,
                     windowKind, true, outline, mirrored);
  SetNameValues(gConnectorPins, 0, 0);
}

void MakeEuroConnector(Handle object, Point p, int32_t pitch, int32_t pinsPerRow, int16_t w, int16_t hole,
                       int32_t length, int32_t spacing, int16_t padShape, int16_t layer, int16_t windowKind,
                       bool markPin1, bool outline, int16_t style) {
  int16_t kind = 0, pin1Kind = 0;
  RowPadKinds(RowFamily::euro, padShape, &kind, &pin1Kind);
  CheckElementCount(object, 3 * int64_t(pinsPerRow) + 1);
  // Row letter, its offset upwards in row spacings, and what its names count from.
  struct Row {
    char letter;
    int32_t up;
    int32_t base;
    bool shown;
  };
  const Row rows[3] = {{'A', 0, 0, style >= 1 && style <= 3},
                       {'B', 1, 32, style == 1 || style == 3},
                       {'C', 2, style == 2 ? 32 : 64, style == 2 || style == 3}};
  for (const Row& row : rows) {
    if (!row.shown) continue;
    for (int32_t i = 0; i < pinsPerRow; ++i) {
      const int32_t h = p.h + pitch * i, v = p.v - row.up * spacing;
      const int16_t padKind = row.letter == 'A' && i == 0 && markPin1 ? pin1Kind : kind;
      Str255 name, digits;
      name[0] = 1;
      name[1] = uint8_t(row.letter);
      NumToString(int32_t(gPadNumberCounter) + 1 - row.base, digits);
      PStrCat(name, digits);
      RowPad(object, h, v, padKind, w, hole, length, CentredBox(h, v, w, length), layer, windowKind, name);
    }
  }
  UnionElementBounds(object);
  if (outline) WholeOutline(object);
}

void MakeEuro(Point p, int16_t style, bool outline, Handle object, int16_t hole, int16_t layer, int16_t windowKind) {
  MakeEuroConnector(object, p, 100, 32, 60, hole, 60, 100, gGeneratorPadShape, layer, windowKind, true, outline, style);
  SetNameValues(style, hole, 0);
}
