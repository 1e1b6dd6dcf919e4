/*
 * Draws a sheet's elements, components and texts with QuickDraw calls, in colours chosen from the
 * shared settings and the current draw flags. A component sets the net symbol flag for its own
 * elements and passes them one by one to the element drawing, which picks a colour, sets the pen
 * and branches on the kind. Texts take their own path through the text style and the rotation
 * flags. Arrow and pin geometry is computed apart from the drawing, so it can be had without
 * drawing anything. Shifted coordinates are clamped back to 16 bits.
 */
#include "schematic/editor/drawing/ElementDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/Coordinates.h"
#include "platform/draw/Geometry.h"
#include "schematic/database/records/SheetElements.h"

// The colours repeat the table in SetDefaultSheetColors, so a changed default belongs in both
// places.
SheetDrawingSettings gSheetDrawingSettings = {
    {0x0200FF00, 0x07000000, 0x01FF0000, 0x030000FF, 0x07000000, 0x0BFFFFFF, 0x09808080, 0x05FF00FF}, true, 50};

namespace {

constexpr double kPi = 3.14159265358979323846;

bool OnPrinterPort() {
  GrafPtr port = GetPort();
  return port && port->portKind == kPortOnDevice;
}

// A QuickDraw pen hangs below and to the right of its point, so moving up and left by half its
// size centres the stroke. A pen of 3 at 10 is moved to 9 and covers 9 to 11.
Point Moved(Point p, int32_t by) { return Point{Clamp16(p.v - by), Clamp16(p.h - by)}; }

// The point at distance r from the centre at a QuickDraw angle (0 up, clockwise).
Point AtAngle(Point centre, double r, double degrees) {
  // Vertical coordinates grow downwards, hence the minus before the cosine. At 90 degrees and r =
  // 10 the point lies 10 to the right of the centre.
  double a = degrees * kPi / 180.0;
  return Point{Clamp16(int32_t(std::lround(centre.v - r * std::cos(a)))),
               Clamp16(int32_t(std::lround(centre.h + r * std::sin(a))))};
}

// The rectangle of a RECT, OVAL, RNDRECT or ARC: right and bottom grown by the
// pen, moved up and left by half of it.
Rect ShapeRect(const SheetElement* e) {
  // Framing draws inside the rectangle, so it is widened until the stroke is centred on the corner
  // points. With a pen of 3, points at 10 and 20 give 9 and 22: the strokes cover 9 to 11 and 19
  // to 21.
  int32_t w = e->head.pen, half = w / 2;
  const Point* p = e->head.points;
  return Rect{Clamp16(p[0].v - half), Clamp16(p[0].h - half), Clamp16(p[1].v + w - half), Clamp16(p[1].h + w - half)};
}

void DrawArrow(const SheetElement* e, int16_t w) {
  int16_t half = int16_t(w / 2);
  Point tail = Moved(e->head.points[0], half);
  Point head[4];
  Point shaftEnd;
  bool hasHead = GetArrowGeometry(e, head, &shaftEnd);
  PenSize(w, w);
  MoveTo(tail.h, tail.v);
  LineTo(shaftEnd.h, shaftEnd.v);
  // Without a head GetArrowGeometry has set the shaft's end to the tip, so the line just drawn is
  // the whole arrow.
  if (!hasHead) return;
  PenSize(1, 1);
  // Lines between OpenPoly and ClosePoly are recorded, not drawn; the head appears with PaintPoly.
  PolyHandle poly = OpenPoly();
  MoveTo(head[0].h, head[0].v);
  for (int i = 1; i < 4; ++i) LineTo(head[i].h, head[i].v);
  ClosePoly();
  PaintPoly(poly);
  KillPoly(poly);
}

void DrawPoly(const SheetElement* e, int16_t w, bool filled) {
  // The data holds the points as pairs of words, the vertical coordinate first, so 8 words make 4
  // points.
  int32_t n = e->head.dataWords / 2;
  const int16_t* data = SheetElementData(e);
  int16_t half = int16_t(w / 2);
  if (n <= 0) return;
  if (n < 2) {
    MoveTo(Clamp16(data[1] - half), Clamp16(data[0] - half));
    return;
  }
  PolyHandle poly = OpenPoly();
  MoveTo(Clamp16(data[1] - half), Clamp16(data[0] - half));
  for (int32_t i = 1; i < n; ++i) LineTo(Clamp16(data[2 * i + 1] - half), Clamp16(data[2 * i] - half));
  ClosePoly();
  // Filled before it is framed, so that the outline lies on top of the filling.
  if (filled) PaintPoly(poly);
  PenSize(w, w);
  FramePoly(poly);
  KillPoly(poly);
}

void DrawPin(const SheetElement* e, bool filled) {
  Rect dot;
  Point lineEnd;
  GetPinGeometry(e, &dot, &lineEnd);
  Point start = e->head.points[0];
  PenSize(1, 1);
  MoveTo(lineEnd.h, lineEnd.v);
  LineTo(start.h, start.v);
  // Draws a small diamond that reaches 2 units from the pin's start on each side. The relative
  // lines end where they began, and pins of net symbols go without it.
  if ((gSheetDrawFlags & kSheetDrawPinMarkers) && !(gSheetDrawFlags & kSheetDrawNetSymbol)) {
    MoveTo(start.h, start.v);
    Move(0, 2);
    Line(2, -2);
    Line(-2, -2);
    Line(-2, 2);
    Line(2, 2);
  }
  // The dot is empty when the pin has no room or no size for one; the line then already reaches
  // the pin's end.
  if (EmptyRect(&dot)) return;
  if (filled)
    PaintOval(&dot);
  else
    FrameOval(&dot);
}

// The string of a text as drawing shows it: up to the first ESC for texts of
// positive kind unless they are free-standing.
void TextString(const SheetText* text, StringPool pool, unsigned char* s) {
  GetPoolPString(text->stored.string, pool, s, 256);
  // Cutting just lowers the length byte: an ESC at position 5 leaves 4 characters, and one at
  // position 1 leaves an empty string.
  if (text->stored.textKind > 0 && !(TextFlagsWord(text) & kTextFlagFree)) {
    for (int i = 1; i <= s[0]; ++i)
      if (s[i] == 27) {
        s[0] = uint8_t(i - 1);
        break;
      }
  }
}

}  // namespace

void SetDefaultSheetColors(PackedColor colors[kSheetColorCount]) {
  static constexpr PackedColor kDefaults[kSheetColorCount] = {0x0200FF00, 0x07000000, 0x01FF0000, 0x030000FF,
                                                              0x07000000, 0x0BFFFFFF, 0x09808080, 0x05FF00FF};
  // The size is taken from the table, because the array parameter is really a pointer and its
  // sizeof would be that of a pointer.
  std::memcpy(colors, kDefaults, sizeof(kDefaults));
}

PackedColor SheetDrawColor(int16_t index) {
  // The hilite bit overrides whatever colour index comes with it. An index outside the table falls
  // back to the symbol colour.
  if (index & kSheetHiliteBit) index = kSheetColorHilite;
  if (index < 0 || index >= kSheetColorCount) index = kSheetColorSymbols;
  const SheetDrawingSettings& s = gSheetDrawingSettings;
  if (s.colorMode && (gSheetDrawFlags & kSheetDrawColor)) {
    PackedColor c = s.colors[index];
    // White would not show on paper, so it prints black. Both the printing flag and a printer port
    // are needed, which keeps white on screen.
    if ((gSheetDrawFlags & kSheetDrawPrinting) && OnPrinterPort() && PackedColorToRGB(c) == 0xFFFFFF)
      return kPackedBlack;
    return c;
  }
  if (index == kSheetColorBackground) return kPackedWhite;
  if (index == kSheetColorHilite) return s.colors[kSheetColorHilite];
  return kPackedBlack;
}

void SetSheetDrawColor(int16_t index) { ForeColorPacked(SheetDrawColor(index)); }

PackedColor SheetBackColor() {
  const SheetDrawingSettings& s = gSheetDrawingSettings;
  // A coloured background is not carried over to the printer; paper stays white.
  bool printing = (gSheetDrawFlags & kSheetDrawPrinting) && OnPrinterPort();
  if (s.colorMode && (gSheetDrawFlags & kSheetDrawColor) && !printing) return s.colors[kSheetColorBackground];
  return kPackedWhite;
}

void SetSheetBackColor() { BackColorPacked(SheetBackColor()); }

bool GetArrowGeometry(const SheetElement* e, Point head[4], Point* shaftEnd) {
  int16_t half = int16_t(e->head.pen / 2);
  Point tail = Moved(e->head.points[0], half);
  Point tip = Moved(e->head.points[1], half);
  // Set to the tip first, so a caller that gets false back can still draw the shaft in full.
  if (shaftEnd) *shaftEnd = tip;
  int32_t h = e->head.dataWords >= 2 ? SheetElementData(e)[0] : 0;
  int32_t a = e->head.dataWords >= 2 ? SheetElementData(e)[1] : 0;
  int32_t dv = tail.v - tip.v, dh = tail.h - tip.h;
  int32_t length = int32_t(std::floor(std::sqrt(double(dv) * dv + double(dh) * dh) + 0.5));
  // A shaft shorter than the head gets no head, and a zero length has no direction to turn one to.
  if (length < h || length == 0) return false;
  int32_t r = std::max(std::abs(dh), std::abs(dv));
  // PtToAngle measures relative to the rectangle's shape, so a square around the tip is needed for
  // a true angle.
  Rect square{Clamp16(tip.v - r), Clamp16(tip.h - r), Clamp16(tip.v + r), Clamp16(tip.h + r)};
  int16_t angle = 0;
  PtToAngle(&square, tail, &angle);
  head[0] = tip;
  // The corners lie h from the tip, a degrees to either side of the shaft. With the tail straight
  // left of the tip the angle is 270, so a = 20 puts them at 250 and 290.
  head[1] = AtAngle(tip, h, angle - a);
  head[2] = AtAngle(tip, h, angle + a);
  head[3] = tip;
  // The shaft stops inside the head so that a thick pen does not blunt the tip. The division comes
  // first: h = 10 gives 6.
  if (shaftEnd) *shaftEnd = AtAngle(tip, (h / 3) * 2, angle);
  return true;
}

int16_t GetPinGeometry(const SheetElement* e, Rect* dotOut, Point* lineEndOut) {
  Point start = e->head.points[0], end = e->head.points[1];
  // The pen field gives the dot's size here: k = 3 makes a dot 5 across, with its top left corner
  // 2 from the middle.
  int32_t k = e->head.pen, d = 2 * k - 1, r = k - 1;
  int16_t direction = 0;
  // Directions tell where the end lies from the start: 1 left, 2 below, 3 right, 4 above. A
  // slanted or zero-length pin keeps 0 and gets no dot.
  if (start.v == end.v && start.h != end.h)
    direction = start.h < end.h ? 3 : 1;
  else if (start.h == end.h && start.v != end.v)
    direction = start.v < end.v ? 2 : 4;
  Rect dot{0, 0, 0, 0};
  Point lineEnd = end;
  if (direction != 0 && k > 1) {
    int32_t top = 0, left = 0;
    int32_t ev = end.v, eh = end.h;
    bool tooShort = false;
    switch (direction) {
      case 1:
        // The line stops at the dot's near edge. With k = 3 and the end at 10, the dot covers 11
        // to 15 and the line ends at 15.
        eh = end.h + d;
        top = ev - r, left = end.h + 1;
        tooShort = eh + 3 >= start.h;
        break;
      case 2:
        ev = end.v - d;
        top = ev, left = eh - r;
        tooShort = start.v >= top - 3;
        break;
      case 3:
        eh = end.h - d;
        top = ev - r, left = eh;
        tooShort = start.h >= left - 3;
        break;
      default:
        ev = end.v + d;
        top = end.v + 1, left = eh - r;
        tooShort = ev + 3 >= start.v;
        break;
    }
    // More than 3 units of line must remain beside the dot; otherwise the pin keeps its full line
    // and no dot.
    if (!tooShort) {
      dot = Rect{Clamp16(top), Clamp16(left), Clamp16(top + d), Clamp16(left + d)};
      lineEnd = Point{Clamp16(ev), Clamp16(eh)};
    }
  }
  if (dotOut) *dotOut = dot;
  if (lineEndOut) *lineEndOut = lineEnd;
  return direction;
}

namespace {

// The element's drawing in its own colour, or in the colour of `colorIndex`.
void DrawElementIn(SheetElement* e, bool outlineOnly, bool xorMode, int16_t colorIndex) {
  PenNormal();
  if (xorMode) PenMode(srcXor);
  uint8_t savedFlags = e->head.elementFlags[0];
  // The flag is cleared in the element itself and put back after the switch, so no branch may
  // return early.
  if (outlineOnly) e->head.elementFlags[0] &= uint8_t(~kElementFilled);
  bool netSymbol = (gSheetDrawFlags & kSheetDrawNetSymbol) != 0;
  // A negative index asks for the default: wire colour for a net symbol, otherwise pin or symbol
  // colour by kind.
  if (colorIndex < 0)
    colorIndex = netSymbol ? kSheetColorWires : (e->head.kind == kElementNode ? kSheetColorPins : kSheetColorSymbols);
  SetSheetDrawColor(colorIndex);
  bool filled = (e->head.elementFlags[0] & kElementFilled) != 0;
  int16_t w = e->head.pen;
  const int16_t* data = SheetElementData(e);
  switch (e->head.kind) {
    case kElementLine: {
      Point a = Moved(e->head.points[0], w / 2), b = Moved(e->head.points[1], w / 2);
      PenSize(w, w);
      MoveTo(a.h, a.v);
      LineTo(b.h, b.v);
      break;
    }
    case kElementArrow:
      DrawArrow(e, w);
      break;
    case kElementRect:
    case kElementOval:
    case kElementRoundRect: {
      Rect r = ShapeRect(e);
      int16_t cw = e->head.dataWords >= 2 ? data[0] : 0, ch = e->head.dataWords >= 2 ? data[1] : 0;
      PenSize(w, w);
      if (e->head.kind == kElementRect)
        filled ? PaintRect(&r) : FrameRect(&r);
      else if (e->head.kind == kElementOval)
        filled ? PaintOval(&r) : FrameOval(&r);
      else
        filled ? PaintRoundRect(&r, cw, ch) : FrameRoundRect(&r, cw, ch);
      break;
    }
    case kElementArc: {
      Rect r = ShapeRect(e);
      // An arc without data is drawn as a quarter from 0 to 90 degrees.
      int16_t start = e->head.dataWords >= 2 ? data[0] : 0, sweep = e->head.dataWords >= 2 ? data[1] : 90;
      PenSize(w, w);
      filled ? PaintArc(&r, start, sweep) : FrameArc(&r, start, sweep);
      break;
    }
    case kElementPoly:
      DrawPoly(e, w, filled);
      break;
    case kElementNode:
      DrawPin(e, filled);
      break;
    default:
      break;
  }
  e->head.elementFlags[0] = savedFlags;
  // Ends the XOR mode and the pen size set above, so they do not leak into later drawing.
  PenNormal();
}

}  // namespace

void DrawSheetElement(SheetElement* e, bool outlineOnly, bool xorMode) {
  if (e) DrawElementIn(e, outlineOnly, xorMode, -1);
}

void DrawSheetComponent(SheetComponent* component) {
  if (!component) return;
  bool netSymbol = (component->stored.componentFlags[0] & kComponentNetSymbol) != 0;
  // The net symbol flag must hold for this component alone, so the push and the pop have to stay
  // paired.
  PushSheetDrawFlags();
  if (netSymbol) gSheetDrawFlags |= kSheetDrawNetSymbol;
  for (SheetElement* e = component->firstElement; e; e = e->next) DrawSheetElement(e, false, false);
  PopSheetDrawFlags();
}

int16_t CurrentPortScalePercent() {
  int16_t h = 100, v = 100;
  GetPortScale(GetPort(), &h, &v);
  return h;
}

void DrawSheetText(SheetText* text, StringPool pool) {
  if (!text || !pool) return;
  // Text below the limit is skipped entirely: with a limit of 50, a port at 49 percent draws none
  // and one at 50 does.
  if (CurrentPortScalePercent() < gSheetDrawingSettings.smallestTextScale) return;
  TextStyle* style = text->style ? text->style : DefaultTextStyle();
  if (!style) return;
  TextStyleMetrics metrics{};
  GetTextStyleMetrics(style, &metrics);
  int16_t ascent = metrics.ascent;
  unsigned char s[256];
  TextString(text, pool, s);
  uint16_t flags = TextFlagsWord(text);
  bool hidden = (flags & kTextFlagHidden) != 0;
  if (hidden) {
    // Hidden text is still drawn, but in the background colour.
    SetSheetDrawColor(kSheetColorBackground);
  } else {
    switch (text->stored.textKind) {
      case kTextBusLabel:
        SetSheetDrawColor(kSheetColorBusses);
        break;
      case kTextNetLabel:
        SetSheetDrawColor(kSheetColorWires);
        break;
      case kTextLoose:
        SetSheetDrawColor(kSheetColorText);
        break;
      default:
        SetSheetDrawColor(kSheetColorSymbols);
        break;
    }
  }
  // The two bits add up, so both together mean 270.
  int16_t rotation = int16_t(((flags & kTextFlagRotated90) ? 90 : 0) + ((flags & kTextFlagRotated180) ? 180 : 0));
  const Rect& b = text->stored.bounds;
  Point pen;
  // Finds where the baseline starts: the corner where the turned text begins, moved in by the
  // ascent. Upright text with its top at 100 and an ascent of 9 starts at 109 on the left edge; at
  // 180 degrees it starts on the right edge, 9 above the bottom.
  switch (rotation) {
    case 90:
      pen = Point{b.top, Clamp16(b.right - ascent)};
      break;
    case 180:
      pen = Point{Clamp16(b.bottom - ascent), b.right};
      break;
    case 270:
      pen = Point{b.bottom, Clamp16(b.left + ascent)};
      break;
    default:
      pen = Point{Clamp16(b.top + ascent), b.left};
      break;
  }
  SetTextAngle(rotation);
  TextFont(style->fontNumber);
  TextSize(style->size);
  TextFace(style->face);
  TextMode(srcOr);
  MoveTo(pen.h, pen.v);
  DrawText(s + 1, 0, s[0]);
  // The angle belongs to the port's state, so it is reset or later text would come out turned.
  SetTextAngle(0);
  if (hidden) SetSheetDrawColor(kSheetColorText);
}
