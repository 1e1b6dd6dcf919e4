// QuickDraw-style drawing: ports, pens, patterns, transfer modes, shapes,
// polygons, regions, text, offscreen ports and one-bit bitmaps, CopyBits.
//
// Every drawing call acts on the current port (SetPort). Coordinates are the
// port's local coordinates: integers, with the Toolbox rules
//   - a rectangle covers pixels left..right-1 and top..bottom-1;
//   - the pen is a rectangle of the pen size hanging below and to the right
//     of its location; a line paints the union of the pen rectangle at every
//     point of the line from one end to the other, both ends included;
//   - Frame* draws inside the shape with the pen size; ovals are inscribed
//     in their rectangle (a pixel belongs to an oval when its centre does);
//   - arcs start at 12 o'clock and run clockwise in degrees, with angles
//     scaled to the rectangle (45 lies on the top-right corner); a negative
//     arc angle runs counterclockwise;
//   - polygons fill by the even-odd rule; a pixel belongs when its centre does;
//   - 8 x 8 patterns (bit 7 of each byte leftmost) are aligned to the local
//     coordinates: pixel (h, v) takes bit h mod 8 of row v mod 8, so the
//     phase on the pixels moves with SetOrigin.
// Nothing is antialiased. On an image port, shapes and copies are turned into
// exact rows of pixels here and written into the port's image (Qt's own scan
// conversion follows other inclusion rules, and a QPainter call per shape
// costs more than the shape); text goes through the port's QPainter, which
// stays open while drawing goes on (see FlushPort). A device port (a printer
// page, a recorder) draws everything through its QPainter.
//
// Transfer modes (Toolbox numbering; pen modes 0-7 act as 8-15): the pattern,
// glyph or source pixel is the "ink" (black source pixels and 1 bits ink);
// copy puts the fore colour where there is ink and the back colour elsewhere,
// or puts the fore colour where there is ink, xor changes the pixels under
// ink to pixel XOR (fore XOR back), bic puts the back colour where there is
// ink; the not* forms invert the ink first. With black on white, xor inverts,
// and drawing the same thing twice in xor restores every pixel. Modes outside
// 0..15 act as copy.
//
// One-bit ports (depth 1) hold only black and white: a fore colour other than
// white draws black, a back colour other than black is white. Read back with
// GetBitmapBits, a drawn (black) pixel is a 0 bit and a white one a 1 bit.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/Types.h"
#include "platform/draw/Geometry.h"

// ---- Colours -------------------------------------------------------------
// A packed colour 0x0PRRGGBB: a top byte 1..6 names a preset colour (red,
// green, blue, cyan, magenta, yellow) whatever the low bytes hold; any other
// value is the RGB colour of its low 24 bits (0x07000000 black, 0x0BFFFFFF white).
using PackedColor = uint32_t;
constexpr PackedColor kPackedRed = 0x01FF0000;
constexpr PackedColor kPackedGreen = 0x0200FF00;
constexpr PackedColor kPackedBlue = 0x030000FF;
constexpr PackedColor kPackedCyan = 0x0400FFFF;
constexpr PackedColor kPackedMagenta = 0x05FF00FF;
constexpr PackedColor kPackedYellow = 0x06FFFF00;
constexpr PackedColor kPackedBlack = 0x07000000;
constexpr PackedColor kPackedWhite = 0x0BFFFFFF;
// The colour as 0x00RRGGBB.
uint32_t PackedColorToRGB(PackedColor color);

// 16-bit colour components, as the Toolbox gives them (0xFFFF full).
struct RGBColor {
  uint16_t red;
  uint16_t green;
  uint16_t blue;
};

// ---- Patterns and modes ---------------------------------------------------
struct Pattern {
  uint8_t pat[8];
};

enum : int16_t {
  srcCopy = 0,
  srcOr = 1,
  srcXor = 2,
  srcBic = 3,
  notSrcCopy = 4,
  notSrcOr = 5,
  notSrcXor = 6,
  notSrcBic = 7,
  patCopy = 8,
  patOr = 9,
  patXor = 10,
  patBic = 11,
  notPatCopy = 12,
  notPatOr = 13,
  notPatXor = 14,
  notPatBic = 15,
};

// Text face bits.
enum : int16_t {
  normal = 0,
  bold = 1,
  italic = 2,
  underline = 4,
  outline = 8,
  shadow = 16,
};

// The standard patterns by number: 0 white, 1 black, 2 gray, 3 light gray,
// 4 dark gray, 5 horizontal lines, 6 vertical lines, 7 diagonal lines
// (11 22 44 88 ...), 8 the other diagonal, 9 cross-hatch, 10 diagonal
// cross-hatch. False (and black) for other numbers.
bool GetStandardPattern(int16_t index, Pattern* pat);

// ---- Regions and polygons -------------------------------------------------
struct Region;  // a set of pixels in local coordinates (QRegion, see QtBridge.h)
using RgnHandle = Region*;

struct Polygon {
  Rect polyBBox;
  std::vector<Point> polyPoints;
};
using PolyHandle = Polygon*;

// ---- Ports -----------------------------------------------------------------
enum GrafVerb : int16_t {
  kQDGrafVerbFrame = 0,
  kQDGrafVerbPaint = 1,
  kQDGrafVerbErase = 2,
  kQDGrafVerbInvert = 3,
  kQDGrafVerbFill = 4,
};

struct GrafPort;
using GrafPtr = GrafPort*;

// The drawing bottlenecks. A port whose grafProcs is set sends its drawing
// through the procedures there (a null slot takes the standard one); the
// standard procedures below draw into the current port. Lines: the pen moves
// to newPt after lineProc returns. Text: the procedure draws (and the standard
// one advances the pen); a byte count of -1 means a zero-terminated string.
struct QDProcs {
  void (*textProc)(int16_t byteCount, const void* textBuf);
  void (*lineProc)(Point newPt);
  void (*rectProc)(GrafVerb verb, const Rect* r);
  void (*ovalProc)(GrafVerb verb, const Rect* r);
  void (*rRectProc)(GrafVerb verb, const Rect* r, int16_t ovalWidth, int16_t ovalHeight);
  void (*arcProc)(GrafVerb verb, const Rect* r, int16_t startAngle, int16_t arcAngle);
  void (*polyProc)(GrafVerb verb, PolyHandle poly);
  void (*rgnProc)(GrafVerb verb, RgnHandle rgn);
  void (*bitsProc)(GrafPtr srcPort, const Rect* srcRect, const Rect* dstRect, int16_t mode, RgnHandle maskRgn);
};
void SetStdProcs(QDProcs* procs);
void StdText(int16_t byteCount, const void* textBuf);
void StdLine(Point newPt);
void StdRect(GrafVerb verb, const Rect* r);
void StdOval(GrafVerb verb, const Rect* r);
void StdRRect(GrafVerb verb, const Rect* r, int16_t ovalWidth, int16_t ovalHeight);
void StdArc(GrafVerb verb, const Rect* r, int16_t startAngle, int16_t arcAngle);
void StdPoly(GrafVerb verb, PolyHandle poly);
void StdRgn(GrafVerb verb, RgnHandle rgn);
void StdBits(GrafPtr srcPort, const Rect* srcRect, const Rect* dstRect, int16_t mode, RgnHandle maskRgn);

// What kind of surface a port draws on.
enum : int16_t {
  kPortOnImage = 0,    // a QImage the caller owns (a window's backing image)
  kPortOffscreen = 1,  // an image the port owns (NewOffscreenPort)
  kPortOnDevice = 2,   // any other QPaintDevice (a printer page, a recorder)
};

struct PortPrivate;

// A drawing port. The fields are the port's state and may be read and set
// directly; the functions below set them on the current port.
struct GrafPort {
  Rect portRect;      // the port's area in local coordinates
  Rect portBounds;    // local coordinates of the surface's pixels (top-left is pixel 0, 0)
  RgnHandle clipRgn;  // local coordinates; wide open at first
  Pattern bkPat;      // Erase*
  Pattern fillPat;    // Fill* (set from their argument)
  Point pnLoc;
  Point pnSize;
  int16_t pnMode;
  Pattern pnPat;
  int16_t pnVis;  // drawing shows while >= 0 (HidePen / ShowPen)
  int16_t txFont;
  int16_t txFace;
  int16_t txMode;
  int16_t txSize;       // 0: 12
  int16_t txAngle;      // degrees clockwise; 0, 90, 180 and 270 are exact
  Boolean txBackwards;  // text mirrored along its writing direction
  PackedColor fgColor;
  PackedColor bkColor;
  QDProcs* grafProcs;
  int16_t portKind;   // kPortOnImage, kPortOffscreen, kPortOnDevice
  int16_t portDepth;  // 1 or 32
  PortPrivate* priv;
};

struct QDGlobals {
  GrafPtr thePort;
  Pattern white;
  Pattern black;
  Pattern gray;
  Pattern ltGray;
  Pattern dkGray;
};
extern QDGlobals qd;

void SetPort(GrafPtr port);
void GetPort(GrafPtr* port);
GrafPtr GetPort();

// An offscreen port of depth 1 (a one-bit bitmap) or 32 (colour; any other
// depth above 1 gives 32) whose portRect and portBounds are bounds, erased to
// white. kErrInvalidParameter for an empty rectangle or another depth than
// 1..32, kErrNoMemory when the image cannot be had (at most 32767 pixels a
// side). *port is null on failure.
OSErr NewOffscreenPort(GrafPtr* port, int16_t depth, const Rect* bounds);
// An offscreen port holding bitmap resource id ("bitmaps/<id>.png"): depth 1
// for a black-and-white picture, else 32; portRect (0, 0, height, width).
// kErrFileNotFound when there is no such resource or it is not an image.
OSErr NewOffscreenPortFromBitmap(GrafPtr* port, int32_t resourceId);
// Frees an offscreen port (the current port becomes none when it was this one).
void DisposeOffscreenPort(GrafPtr port);
// Ends a port made with OpenPortOnImage or OpenPortOnDevice (its memory
// stays the caller's); the current port becomes none when it was this one.
void ClosePort(GrafPtr port);

// Ends the port's QPainter, so that the surface is complete and its image may
// be shown, copied or read. On an image port drawing may go on (the painter
// opens again when next needed; the reading calls of this layer flush by
// themselves). On a device port it ends the page or recording: drawing after
// it starts the device anew.
void FlushPort(GrafPtr port);

// A coordinate scale for a port drawing on an image (an image or offscreen
// port): scaleH pixels per 100 local units across and scaleV down, each
// 1..1000 (100, one pixel per unit, is the start). portRect and portBounds
// keep their top-left and take the local size the image covers (rounded up);
// portBounds' top-left stays the local point at pixel (0, 0). Shapes are still
// turned into exact rows of pixels: every edge of a shape (rectangle sides,
// polygon and line end points, the rectangles of regions and of the clip) is
// moved to the pixel edge nearest its scaled place (halves to the left and
// upwards), so that a span of units [a, b) covers the pixels whose centres
// lie in (a, b] scaled, as Qt's aliased fills place scaled edges. Rectangles
// that meet cover pixels that meet, and a shape drawn and erased, or drawn
// twice in xor, leaves no trace.
//   - A shape smaller than a pixel may cover no pixel; a pen, though, is at
//     least one pixel each way. Lines use the pen scaled (whole pixels, at
//     least one) from their mapped end points; a pen thinner than a pixel
//     takes the pixel holding the middle of the pen's area, so that a line
//     stays within the pixels its area touches (what invalidating the area
//     redraws). Frames run from the mapped outer edge to the mapped edge inset
//     by the pen, at least one pixel in.
//   - 8 x 8 patterns keep one bit per pixel, anchored at the pixel of local 0.
//   - Text is drawn at its size scaled (the scale along the glyphs' height)
//     from the mapped pen location; widths, metrics and the pen's advance stay
//     in local units.
//   - CopyBits maps its destination rectangle (and a scaled source's
//     rectangle) the same way; GetPixel reads the first pixel of the unit at
//     (h, v), or the next one when the unit covers none.
// kErrInvalidParameter for a port that does not draw on an image or a scale
// out of range (nothing changes).
OSErr SetPortScale(GrafPtr port, int16_t scaleH, int16_t scaleV);
// 100, 100 for a port without a scale (and for a null port).
void GetPortScale(GrafPtr port, int16_t* scaleH, int16_t* scaleV);

// Moves the local coordinate system: portRect's top-left becomes (h, v) and
// portBounds moves with it; the clip region and the pen location keep their
// numbers.
void SetOrigin(int16_t h, int16_t v);
void PortSize(int16_t width, int16_t height);
void ClipRect(const Rect* r);
void SetClip(RgnHandle rgn);  // copies rgn
void GetClip(RgnHandle rgn);  // copies the clip region into rgn

// Where a port drew: the smallest rectangle of surface pixels (portBounds
// coordinates relative to pixel 0, 0) changed since the last call, which
// clears it; false when nothing was drawn.
bool TakePortDirtyRect(GrafPtr port, Rect* surfaceRect);

// Row tracking of a port drawing on an image, for a caller that draws and
// clears the same image over and over (a scratch bitmap): the port keeps, per
// row of its surface, the columns that every drawing since the last
// WhitenDrawnRows lies within (shapes their exact spans, text and copies
// their rectangle). Tracking starts with every row whole, so the first
// whitening clears the whole surface, whatever it held.
//   - TrackPortRows turns it on or off (false for a port without an image).
//   - PortDrawnRows gives the rows [*top, *bottom) that may hold drawing and,
//     per surface row y, the columns [first[y], end[y]) (end <= first: none);
//     false when the port does not track.
//   - WhitenDrawnRows sets those pixels white and forgets them (the port's
//     drawn rectangle is not told: it is no drawing).
//     Every pixel drawn since the last whitening is white after it, so that
//     with the image white at the start it is the same as erasing the whole
//     image to white, at the cost of what was drawn.
bool TrackPortRows(GrafPtr port, bool on);
bool PortDrawnRows(GrafPtr port, int32_t* top, int32_t* bottom, const int32_t** first, const int32_t** end);
void WhitenDrawnRows(GrafPtr port);

// ---- Colours of the current port ---------------------------------------------
void ForeColorPacked(PackedColor color);
void BackColorPacked(PackedColor color);
PackedColor GetForeColorPacked();
PackedColor GetBackColorPacked();
void RGBForeColor(const RGBColor* color);
void RGBBackColor(const RGBColor* color);
void GetForeColor(RGBColor* color);

// ---- Pen ---------------------------------------------------------------------
struct PenState {
  Point pnLoc;
  Point pnSize;
  int16_t pnMode;
  Pattern pnPat;
};

void PenSize(int16_t width, int16_t height);
void PenMode(int16_t mode);
void PenPat(const Pattern* pat);
void BackPat(const Pattern* pat);
// Pen 1 x 1, patCopy, black pattern (location and visibility unchanged).
void PenNormal();
// While hidden (more HidePen than ShowPen calls) nothing is drawn, but the
// pen still moves and regions and polygons still record.
void HidePen();
void ShowPen();
void GetPen(Point* pt);
void GetPenState(PenState* state);
void SetPenState(const PenState* state);
void MoveTo(int16_t h, int16_t v);
void Move(int16_t dh, int16_t dv);
void LineTo(int16_t h, int16_t v);
void Line(int16_t dh, int16_t dv);

// ---- Shapes --------------------------------------------------------------------
// Frame and Paint use the pen mode and pattern; Erase copies the back pattern
// (back colour for 0 bits, fore colour for 1 bits); Invert inverts every RGB
// bit; Fill copies the given pattern.
void FrameRect(const Rect* r);
void PaintRect(const Rect* r);
void EraseRect(const Rect* r);
void InvertRect(const Rect* r);
void FillRect(const Rect* r, const Pattern* pat);

void FrameOval(const Rect* r);
void PaintOval(const Rect* r);
void EraseOval(const Rect* r);

// ovalWidth and ovalHeight are the corner ovals' sizes (at most the rectangle's).
void FrameRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight);
void PaintRoundRect(const Rect* r, int16_t ovalWidth, int16_t ovalHeight);

// FrameArc draws the part of the oval's frame inside the wedge; the others
// the wedge of the oval. An arc angle of 360 or more is the whole oval.
void FrameArc(const Rect* r, int16_t startAngle, int16_t arcAngle);
void PaintArc(const Rect* r, int16_t startAngle, int16_t arcAngle);
void InvertArc(const Rect* r, int16_t startAngle, int16_t arcAngle);

// ---- Polygons --------------------------------------------------------------------
// OpenPoly starts recording (and hides the pen): each LineTo/Line adds its end
// point, the first one also the pen location it starts from. ClosePoly ends it
// and shows the pen. FramePoly draws the lines between consecutive points (not
// closing), as one shape; the others fill the closed polygon.
PolyHandle OpenPoly();
void ClosePoly();
void KillPoly(PolyHandle poly);
void OffsetPoly(PolyHandle poly, int16_t dh, int16_t dv);
void FramePoly(PolyHandle poly);
void PaintPoly(PolyHandle poly);
void ErasePoly(PolyHandle poly);
void InvertPoly(PolyHandle poly);
void FillPoly(PolyHandle poly, const Pattern* pat);

// ---- Regions -----------------------------------------------------------------------
RgnHandle NewRgn();
void DisposeRgn(RgnHandle rgn);
// OpenRgn starts recording on the current port (and hides the pen): the
// outlines that FrameRect, FrameOval, FrameRoundRect, FrameRgn, FramePoly and
// LineTo/Line draw are gathered; CloseRgn makes dst the pixels they enclose
// (overlapping outlines combine by the even-odd rule) and shows the pen.
void OpenRgn();
void CloseRgn(RgnHandle dst);
void CopyRgn(RgnHandle src, RgnHandle dst);
void SetEmptyRgn(RgnHandle rgn);
void SetRectRgn(RgnHandle rgn, int16_t left, int16_t top, int16_t right, int16_t bottom);
void RectRgn(RgnHandle rgn, const Rect* r);
void OffsetRgn(RgnHandle rgn, int16_t dh, int16_t dv);
// Shrinks by dh and dv on every side (grows when negative).
void InsetRgn(RgnHandle rgn, int16_t dh, int16_t dv);
void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst);
bool PtInRgn(Point pt, RgnHandle rgn);
bool RectInRgn(const Rect* r, RgnHandle rgn);
bool EqualRgn(RgnHandle a, RgnHandle b);
bool EmptyRgn(RgnHandle rgn);
void GetRegionBounds(RgnHandle rgn, Rect* bounds);
// FrameRgn draws the pixels of the region that are not in the region shrunk
// by the pen size.
void FrameRgn(RgnHandle rgn);
void PaintRgn(RgnHandle rgn);
void EraseRgn(RgnHandle rgn);
void InvertRgn(RgnHandle rgn);
void FillRgn(RgnHandle rgn, const Pattern* pat);

// ---- Pixels ---------------------------------------------------------------------------
// CopyBits copies srcRect of srcPort (its local coordinates) onto dstRect of
// dstPort, scaled (nearest pixel) when the sizes differ, through the mode
// (low three bits; the ink is the source's darkness; the fore and back colours
// are the destination port's), inside the destination's clip region and, when
// given, maskRgn (destination local coordinates). With black fore and white
// back colours srcCopy copies the pixels unchanged. Source pixels outside the
// source's surface are skipped. Source and destination may be the same port.
void CopyBits(GrafPtr srcPort, GrafPtr dstPort, const Rect* srcRect, const Rect* dstRect, int16_t mode,
              RgnHandle maskRgn);
// Shifts the pixels inside r of the current port by (dh, dv), erases what is
// uncovered and sets updateRgn (when given) to it.
void ScrollRect(const Rect* r, int16_t dh, int16_t dv, RgnHandle updateRgn);

// Rows of a one-bit port as the Toolbox numbers bits: each row is
// GetBitmapRowBytes bytes (the width rounded up to 16 bits), bit 7 of byte 0
// is the leftmost pixel, a drawn (black) pixel is 0 and a white one 1 (the bits
// past the width are 1). Copies at most byteCount bytes, whole bitmap from the
// top row; returns the bytes copied (0 for a port that is not one-bit).
int32_t GetBitmapRowBytes(GrafPtr port);
int32_t GetBitmapBits(GrafPtr port, int32_t byteCount, void* bits);

// The pixel at (h, v) of the current port: GetPixel is true when it is not
// white. Outside the surface: false, and white.
bool GetPixel(int16_t h, int16_t v);
void GetCPixel(int16_t h, int16_t v, RGBColor* color);

// ---- Text ---------------------------------------------------------------------------
// Fonts are numbered by the font table (Fonts.h). Text is drawn with its
// baseline's left end at the pen location (turned by txAngle), in the text
// mode (pattern modes act as their source forms), and the pen advances by the
// width along the writing direction. Widths are whole pixels, the sum of the
// characters' widths (no kerning). Bytes are Windows-1252; bytes below 32
// have no width and draw nothing.
void TextFont(int16_t font);
void TextFace(int16_t face);
void TextMode(int16_t mode);
void TextSize(int16_t size);
// Text angle in degrees clockwise (0, 90, 180, 270), and the mirror flag.
void SetTextAngle(int16_t angle);
void SetTextBackwards(bool backwards);

void DrawChar(char ch);
void DrawString(ConstStringPtr s);
void DrawText(const void* textBuf, int16_t firstByte, int16_t byteCount);
int16_t CharWidth(char ch);
int16_t StringWidth(ConstStringPtr s);
int16_t TextWidth(const void* textBuf, int16_t firstByte, int16_t byteCount);

struct FontInfo {
  int16_t ascent;
  int16_t descent;
  int16_t widMax;
  int16_t leading;
};
// The metrics of the current port's font, size and face.
void GetFontInfo(FontInfo* info);
