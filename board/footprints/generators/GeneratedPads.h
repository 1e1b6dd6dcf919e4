// What every footprint generator builds with: one checked way to append an
// element to the footprint being made, the pads with their pin-number texts,
// the body outlines, and the pad-ID and dimensioning warnings.
//
// Generators work out positions and sizes 32 bits wide and hand them here;
// nothing narrower than the design's 16-bit coordinates is ever stored
// unchecked. A footprint that would reach beyond the board's coordinate range
// or hold more elements than a footprint may is refused: the refusal is shown
// and the creation is unwound (RaiseFailure with kErrCancelled), so that its
// owner discards what was made. A failed allocation unwinds with kErrNoMemory.
//
//   ++gPadNumberCounter;
//   MakePad(h, v, w, hole, kRoundPadKind, gap, layer, gPadNumberCounter, kDesignWindowKind, object,
//           last);
//   UnionElementBounds(object);
//   AppendBodyShape(object, kRectFrameKind, body, 1);
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignServices.h"
#include "platform/core/Memory.h"
#include "platform/core/Types.h"

// The most elements one footprint may have (an object counts them in 16 bits).
constexpr int32_t kMaxFootprintElements = 32000;
// Generated coordinates and sizes stay within this far of the origin.
constexpr int32_t kFootprintCoordinateLimit = kBoardLimit;

constexpr const char kFootprintOutOfRangeMessage[] =
    "This footprint cannot be made: it would reach beyond the board's coordinates (-32000 to "
    "32000). Check the footprint's settings.";
constexpr const char kFootprintTooManyMessage[] =
    "This footprint cannot be made: it would have more than 32000 elements. Check the "
    "footprint's settings.";
constexpr const char kImproperDimensioningMessage[] = "Improper dimensioning!";

// A 32-bit value held to the 16-bit range of points.
inline int16_t ClampToInt16(int32_t x) { return int16_t(x < -32768 ? -32768 : x > 32767 ? 32767 : x); }

// A rectangle of a generator, 32 bits wide.
struct WideRect {
  int32_t left, top, right, bottom;
};
WideRect Widen(const Rect& r);
// The rectangle about (h, v) of the width and height, the halves truncated
// (an odd size loses one unit on the far side).
WideRect CentredBox(int32_t h, int32_t v, int32_t width, int32_t height);

// Appends an element, every value checked (see above). Raises on refusal.
void AppendGeneratedElement(Handle object, int32_t p1, int32_t p2, int32_t p3, int32_t p4, int16_t pinIndex,
                            uint16_t flags, int16_t kind, int16_t layer, int32_t h, int32_t v, const WideRect& bounds);
// Refuses the footprint when the object would hold more than the most
// elements a footprint may have after `more` further ones.
void CheckElementCount(Handle object, int64_t more);
// Refuses the footprint being made: shows the message and unwinds with
// kErrCancelled (returns only when no failure frame is armed).
void RefuseFootprint(const char* message);
// floor(x + 0.5) of a length from a stored pattern; a value that is not a
// number or lies far outside the board refuses the footprint (0 when no
// frame is armed to unwind to).
int32_t RoundPatternValue(double x);

// The pin index of a new pad: in the footprint editor the lowest free pin
// number plus 1 (taken when asked); elsewhere the number itself.
int16_t NextPinIndex(int16_t windowKind, int16_t number, bool take);
// The number in decimal; in the footprint editor behind gPadNumberPrefix.
void PadNumberString(int16_t number, unsigned char* out);
// The pad-number text of the last element of the object (hidden, with an
// empty pin name) in the texts of the window kind. Raises when it cannot be had.
void AddGeneratedPadText(Handle object, int16_t windowKind, int16_t pinIndex, ConstStringPtr number);

// One pad of the kind at (h, v): W, hole ID, pad kind, gap (PARAM4; spoke and
// thermal pads take at least 1), layer. Its pin index comes from
// NextPinIndex (taken), its text from the pad number. With last, the name
// values become (W, ID, L) and the object's bounds the union of its elements.
void MakePad(int32_t h, int32_t v, int16_t w, int16_t id, int16_t kind, int16_t gap, int16_t layer, int16_t padNumber,
             int16_t windowKind, Handle object, bool last);
// One surface pad of a pad pair: kRectPadVKind, W gSmtPadWidth, L gSmtPadLength,
// no hole, gap 0.
void MakeSurfacePad(int32_t h, int32_t v, int16_t layer, int16_t padNumber, int16_t windowKind, Handle object,
                    bool last);

// The union of the object's element bounds becomes its bounds; the empty
// bounds when it has none. Returns them.
Rect UnionElementBounds(Handle object);
// A body shape: kRectFrameKind or kOvalFrameKind over the rectangle, PARAM1 10,
// PARAM2 and PARAM3 its width and height, point its top-left corner.
void AppendBodyShape(Handle object, int16_t kind, const WideRect& r, int16_t layer);
// The rectangle moved in by dh on the left and right and dv at the top and
// bottom (negative values move it out).
WideRect InsetWide(const WideRect& r, int32_t dh, int32_t dv);

// "Improper dimensioning!"
void AlertImproperDimensioning();
