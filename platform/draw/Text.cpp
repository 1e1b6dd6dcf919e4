// Text: the port's font settings, measuring, and drawing glyphs at whole-pixel
// positions (each character advances by its whole-pixel width).
#include <QGlyphRun>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "platform/draw/DrawInternal.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/Metafile.h"

using namespace draw_internal;

namespace {

bool Usable(GrafPtr port) { return port && port->priv; }

const FontFace& PortFace(GrafPtr port) { return GetFontFace(port->txFont, port->txSize, port->txFace); }

int32_t NormalAngle(int32_t angle) { return ((angle % 360) + 360) % 360; }

// The nearest quarter turn: 0, 1, 2 or 3.
int32_t QuarterTurns(int32_t angle) { return ((NormalAngle(angle) + 45) / 90) % 4; }

struct Layout {
  QList<quint32> glyphs;
  QList<QPointF> positions;
  int32_t width = 0;
};

Layout LayOut(const FontFace& font, int16_t face, const uint8_t* bytes, int32_t count) {
  Layout layout;
  int32_t extra = FaceExtraWidth(face);
  for (int32_t i = 0; i < count; ++i) {
    uint8_t b = bytes[i];
    if (!font.drawn[b]) continue;
    layout.glyphs.push_back(font.glyph[b]);
    layout.positions.push_back(QPointF(layout.width, 0));
    layout.width += font.width[b] + extra;
  }
  return layout;
}

// On a port with a coordinate scale text is drawn in pixels: the font at its
// size scaled along the glyphs' height, from the pen's pixel (D coordinates),
// stretched along the writing direction when the two scales differ.
struct TextPlace {
  int32_t penX = 0, penY = 0;  // D coordinates of the pen
  int16_t size = 0;            // the font size to draw with
  double stretch = 1.0;        // along the writing direction
};

TextPlace PlaceText(GrafPtr port) {
  TextPlace place;
  place.penX = port->pnLoc.h;
  place.penY = port->pnLoc.v;
  place.size = port->txSize;
  if (!IsRasterPort(port) || !IsScaledRaster(port)) return place;
  RasterMap map = GetRasterMap(port);
  place.penX = map.X(port->pnLoc.h);
  place.penY = map.Y(port->pnLoc.v);
  bool across = QuarterTurns(port->txAngle) % 2 != 0;  // glyph heights run along x
  int32_t up = across ? map.scaleH : map.scaleV, along = across ? map.scaleV : map.scaleH;
  int32_t size = port->txSize > 0 ? port->txSize : 12;
  place.size = int16_t(std::clamp<int64_t>((int64_t(size) * up + 50) / 100, 1, 2048));
  place.stretch = double(along) / double(up);
  return place;
}

// Text coordinates: x along the writing direction from the pen, y down from
// the baseline. The transform that takes them to local coordinates (to
// surface pixels on a port with a coordinate scale).
QTransform TextTransform(GrafPtr port, const TextPlace& place, int32_t angle) {
  QTransform t;
  if (IsRasterPort(port) && IsScaledRaster(port)) {
    RasterMap map = GetRasterMap(port);
    t.translate(place.penX - map.offX, place.penY - map.offY);
  } else {
    t.translate(place.penX, place.penY);
  }
  t.rotate(angle);
  if (port->txBackwards) t.scale(-1, 1);
  if (place.stretch != 1.0) t.scale(place.stretch, 1);
  return t;
}

QRect TextBox(const FontFace& font, int32_t width, bool underlined) {
  int32_t ascent = font.metrics.ascent, descent = font.metrics.descent;
  if (underlined) descent = std::max(descent, 2);
  return QRect(0, -ascent, width, ascent + descent);
}

void DrawGlyphs(QPainter* painter, const FontFace& font, const Layout& layout) {
  if (layout.glyphs.isEmpty()) return;
  QGlyphRun run;
  run.setRawFont(font.raw);
  run.setGlyphIndexes(layout.glyphs);
  run.setPositions(layout.positions);
  painter->drawGlyphRun(QPointF(0, 0), run);
}

// Modes 0-3 of plain, bold, italic and underlined text: straight through the
// port's painter.
void DrawDirect(GrafPtr port, const TextPlace& place, const FontFace& font, const Layout& layout, int32_t mode) {
  QPainter* painter = PortPainter(port);
  if (!painter) return;
  int16_t face = port->txFace;
  bool underlined = face & underline;
  QTransform text = TextTransform(port, place, port->txAngle);
  QTransform base = painter->transform();
  painter->setTransform(text * base);
  uint32_t fore = ForePixel(port), back = BackPixel(port);
  uint32_t color = fore;
  QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
  QRect box = TextBox(font, layout.width, underlined);
  switch (mode & 3) {
    case 0:
      painter->setCompositionMode(QPainter::CompositionMode_Source);
      painter->fillRect(box, QColor::fromRgb(back));
      break;
    case 1:
      break;
    case 2:
      color = 0xFF000000u | ((fore ^ back) & 0x00FFFFFFu);
      composition = QPainter::RasterOp_SourceXorDestination;
      if (color == 0xFF000000u) {
        painter->setTransform(base);
        return;
      }
      break;
    case 3:
      color = back;
      break;
  }
  painter->setCompositionMode(composition);
  painter->setPen(QColor::fromRgb(color));
  DrawGlyphs(painter, font, layout);
  if (underlined && layout.width > 0) painter->fillRect(QRect(0, 1, layout.width, 1), QColor::fromRgb(color));
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
  painter->setTransform(base);
  if (IsRasterPort(port)) {
    // Glyph parts may reach past the box (italic overhangs, accents).
    int32_t extra = font.size / 4 + 1;
    QRect reach = box.adjusted(-extra, -extra, extra, extra);
    QRect surface = (text * BaseTransform(port)).mapRect(QRectF(reach)).toAlignedRect();
    MarkDrawn(port, surface.intersected(GetDeviceClip(port).box));
  }
}

// The not* modes and the outline and shadow faces: the glyphs are drawn into a
// mask first, which then acts as the ink (quarter turns only; on a port whose
// two scales differ the glyphs keep the proportions of the scale along their
// height, unstretched).
void DrawThroughMask(GrafPtr port, const TextPlace& place, const FontFace& font, const Layout& layout, int32_t mode) {
  int16_t face = port->txFace;
  bool framed = face & (outline | shadow);
  int32_t margin = framed ? 2 : 0;
  // The text's box (what the copy modes fill), and around it room for glyph
  // parts that reach past it (italic overhangs, accents).
  QRect box = TextBox(font, layout.width, face & underline).adjusted(-margin, -margin, margin, margin);
  if (box.isEmpty()) return;
  int32_t extra = font.size / 4 + 1;
  QRect area = box.adjusted(-extra, -extra, extra, extra);
  QImage mask(area.size(), QImage::Format_ARGB32_Premultiplied);
  if (mask.isNull()) return;
  mask.fill(0);
  {
    QPainter mp(&mask);
    mp.setRenderHint(QPainter::Antialiasing, false);
    mp.translate(-area.left(), -area.top());
    mp.setPen(Qt::black);
    DrawGlyphs(&mp, font, layout);
    if ((face & underline) && layout.width > 0) mp.fillRect(QRect(0, 1, layout.width, 1), Qt::black);
  }
  int32_t w = area.width(), h = area.height();
  std::vector<uint8_t> glyph(size_t(w) * h), ink(size_t(w) * h);
  for (int32_t y = 0; y < h; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(mask.constScanLine(y));
    for (int32_t x = 0; x < w; ++x) glyph[size_t(y) * w + x] = qAlpha(row[x]) > 127;
  }
  auto at = [&](const std::vector<uint8_t>& g, int32_t x, int32_t y) {
    return x >= 0 && y >= 0 && x < w && y < h && g[size_t(y) * w + x];
  };
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < w; ++x) {
      bool on = at(glyph, x, y);
      if (framed) {
        // Outline: the glyph grown by one pixel, less the glyph; shadow also
        // grows it one pixel further down and right.
        bool grown = false;
        for (int32_t dy = -1; dy <= 2 && !grown; ++dy)
          for (int32_t dx = -1; dx <= 2 && !grown; ++dx) {
            bool reach = (dx <= 1 && dy <= 1) || ((face & shadow) && dx >= 0 && dy >= 0);
            grown = reach && at(glyph, x - dx, y - dy);
          }
        on = grown && !on;
      }
      if (mode & 4) on = !on && box.contains(area.left() + x, area.top() + y);
      ink[size_t(y) * w + x] = on;
    }
  }
  // Into local coordinates: mirror, then quarter turns clockwise, then the pen.
  int32_t turns = QuarterTurns(port->txAngle);
  bool mirror = port->txBackwards;
  auto toLocal = [&](int32_t tx, int32_t ty, int32_t* lx, int32_t* ly) {
    if (mirror) tx = -tx - 1;
    int32_t x = tx, y = ty;
    switch (turns) {
      case 1:
        x = -ty - 1;
        y = tx;
        break;
      case 2:
        x = -tx - 1;
        y = -ty - 1;
        break;
      case 3:
        x = ty;
        y = -tx - 1;
        break;
      default:
        break;
    }
    *lx = x + place.penX;
    *ly = y + place.penY;
  };
  auto localRect = [&](const QRect& r) {
    int32_t ax, ay, bx, by;
    toLocal(r.left(), r.top(), &ax, &ay);
    toLocal(r.right(), r.bottom(), &bx, &by);
    return QRect(std::min(ax, bx), std::min(ay, by), std::abs(bx - ax) + 1, std::abs(by - ay) + 1);
  };
  QRect localArea = localRect(area), localBox = localRect(box);
  int32_t left = localArea.left(), top = localArea.top();
  int32_t lw = localArea.width(), lh = localArea.height();
  std::vector<uint8_t> local(size_t(lw) * lh);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      if (!ink[size_t(y) * w + x]) continue;
      int32_t lx, ly;
      toLocal(area.left() + x, area.top() + y, &lx, &ly);
      local[size_t(ly - top) * lw + (lx - left)] = 1;
    }
  QRegion inkRegion = ShapeRegion([&](SpanSink& s) {
    std::vector<int32_t> xs;
    for (int32_t y = 0; y < lh; ++y) {
      xs.clear();
      for (int32_t x = 0; x < lw;) {
        if (!local[size_t(y) * lw + x]) {
          ++x;
          continue;
        }
        int32_t start = x;
        while (x < lw && local[size_t(y) * lw + x]) ++x;
        xs.push_back(left + start);
        xs.push_back(left + x);
      }
      if (!xs.empty()) s.Band(top + y, top + y + 1, xs.data(), int32_t(xs.size() / 2));
    }
  });
  uint32_t fore = ForePixel(port), back = BackPixel(port);
  auto paint = [&](const QRegion& region, const Ink& ink) {
    if (ink.op == InkOp::kNone || region.isEmpty()) return;
    PixelSink sink(port, ink);
    RegionBands(region, sink);
  };
  Ink fill;
  fill.op = InkOp::kFill;
  switch (mode & 3) {
    case 0: {
      fill.color = back;
      paint(QRegion(localBox).subtracted(inkRegion), fill);
      fill.color = fore;
      paint(inkRegion, fill);
      break;
    }
    case 1:
      fill.color = fore;
      paint(inkRegion, fill);
      break;
    case 2: {
      Ink x;
      x.op = InkOp::kXor;
      x.xorMask = (fore ^ back) & 0x00FFFFFFu;
      if (x.xorMask) paint(inkRegion, x);
      break;
    }
    case 3:
      fill.color = back;
      paint(inkRegion, fill);
      break;
  }
}

}  // namespace

namespace draw_internal {

void DrawTextBytes(GrafPtr port, const uint8_t* bytes, int32_t count) {
  TextPlace place = PlaceText(port);
  const FontFace& font = GetFontFace(port->txFont, place.size, port->txFace);
  if (!font.valid || count <= 0) return;
  Layout layout = LayOut(font, port->txFace, bytes, count);
  if (layout.width <= 0 && layout.glyphs.isEmpty()) return;
  int32_t mode = BaseMode(port->txMode);
  bool throughMask = (mode & 4) || (port->txFace & (outline | shadow));
  int32_t dx, dy;
  MetafileRecorder* recorder = throughMask || mode != srcOr || port->txBackwards || port->txAngle % 90 != 0
                                   ? nullptr
                                   : ShapeRecorder(port, &dx, &dy);
  if (recorder) {
    // A string of its own, which other programs read as text. Its height is
    // given in pixels of a 96 per inch screen, as readers take it: the
    // size in points (one point a unit here) times 96 / 72.
    MetafileRecorder::TextFont f;
    f.face = GetFontNameString(port->txFont);
    f.pixelHeight = (int32_t(place.size > 0 ? place.size : 12) * 96 + 36) / 72;
    f.bold = port->txFace & bold;
    f.italic = port->txFace & italic;
    f.underline = port->txFace & underline;
    recorder->Text(place.penX + dx, place.penY + dy, std::string(reinterpret_cast<const char*>(bytes), size_t(count)),
                   f, port->txAngle, ForePixel(port) & 0xFFFFFF);
    return;
  }
  if (throughMask && IsRasterPort(port))
    DrawThroughMask(port, place, font, layout, mode);
  else
    DrawDirect(port, place, font, layout, mode & 3);
}

}  // namespace draw_internal

void StdText(int16_t byteCount, const void* textBuf) {
  GrafPtr port = qd.thePort;
  if (!Usable(port) || !textBuf) return;
  int32_t count = byteCount;
  if (count < 0) count = int32_t(strnlen(static_cast<const char*>(textBuf), 32767));
  if (count == 0) return;
  const uint8_t* bytes = static_cast<const uint8_t*>(textBuf);
  const FontFace& font = PortFace(port);
  int32_t width = MeasureBytes(font, port->txFace, bytes, count);
  if (port->pnVis >= 0) DrawTextBytes(port, bytes, count);
  // The pen moves along the writing direction.
  int32_t step = port->txBackwards ? -width : width;
  switch (QuarterTurns(port->txAngle)) {
    case 0:
      port->pnLoc.h = int16_t(port->pnLoc.h + step);
      break;
    case 1:
      port->pnLoc.v = int16_t(port->pnLoc.v + step);
      break;
    case 2:
      port->pnLoc.h = int16_t(port->pnLoc.h - step);
      break;
    case 3:
      port->pnLoc.v = int16_t(port->pnLoc.v - step);
      break;
  }
}

namespace {

void CallText(int16_t byteCount, const void* textBuf) {
  GrafPtr port = qd.thePort;
  if (!port) return;
  if (port->grafProcs && port->grafProcs->textProc)
    port->grafProcs->textProc(byteCount, textBuf);
  else
    StdText(byteCount, textBuf);
}

}  // namespace

void TextFont(int16_t font) {
  if (qd.thePort) qd.thePort->txFont = font;
}
void TextFace(int16_t face) {
  if (qd.thePort) qd.thePort->txFace = face;
}
void TextMode(int16_t mode) {
  if (qd.thePort) qd.thePort->txMode = mode;
}
void TextSize(int16_t size) {
  if (qd.thePort) qd.thePort->txSize = size;
}
void SetTextAngle(int16_t angle) {
  if (qd.thePort) qd.thePort->txAngle = angle;
}
void SetTextBackwards(bool backwards) {
  if (qd.thePort) qd.thePort->txBackwards = backwards ? 1 : 0;
}

void DrawChar(char ch) { CallText(1, &ch); }

void DrawString(ConstStringPtr s) {
  if (s && s[0]) CallText(s[0], s + 1);
}

void DrawText(const void* textBuf, int16_t firstByte, int16_t byteCount) {
  if (!textBuf || firstByte < 0 || byteCount == 0) return;
  CallText(byteCount, static_cast<const char*>(textBuf) + firstByte);
}

int16_t CharWidth(char ch) { return TextWidth(&ch, 0, 1); }

int16_t StringWidth(ConstStringPtr s) {
  if (!s) return 0;
  return TextWidth(s + 1, 0, s[0]);
}

int16_t TextWidth(const void* textBuf, int16_t firstByte, int16_t byteCount) {
  GrafPtr port = qd.thePort;
  if (!Usable(port) || !textBuf || firstByte < 0 || byteCount <= 0) return 0;
  const uint8_t* bytes = static_cast<const uint8_t*>(textBuf) + firstByte;
  int32_t w = MeasureBytes(PortFace(port), port->txFace, bytes, byteCount);
  return int16_t(std::min(w, 32767));
}

void GetFontInfo(FontInfo* info) {
  if (!info) return;
  GrafPtr port = qd.thePort;
  FontMetrics m;
  if (port)
    GetFontMetrics(port->txFont, port->txSize, port->txFace, &m);
  else
    GetFontMetrics(systemFont, 0, 0, &m);
  info->ascent = m.ascent;
  info->descent = m.descent;
  info->widMax = m.widMax;
  info->leading = m.leading;
}
