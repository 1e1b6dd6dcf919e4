// Shapes on device ports (printer pages, recorders): Qt's own geometry with
// brushes standing for the transfer modes. No pixels are read back there.
#include <cmath>

#include <QBrush>
#include <QPainter>
#include <QPainterPath>

#include "platform/draw/DrawInternal.h"
#include "platform/draw/Metafile.h"

namespace draw_internal {

namespace {

// An 8 x 8 pattern with one bit per pixel finally shown: the brush is scaled
// back from the painter's units to pixels, so that scaled drawing does not
// scale the pattern (its bits stay whole pixels, whatever the scale).
QBrush PatternBrush(GrafPtr port, const uint8_t* pat, uint32_t one, uint32_t zero) {
  QImage texture(8, 8, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) texture.setPixel(x, y, (pat[y] & (0x80 >> x)) ? one : zero);
  QBrush brush(texture);
  brush.setTransform(QTransform::fromScale(DeviceUnitsPerPixelH(port), DeviceUnitsPerPixelV(port)));
  return brush;
}

}  // namespace

namespace {

// The brush and raster operation of a verb in the port's pen, colours and
// patterns; false when the verb draws nothing.
bool VerbBrush(GrafPtr port, GrafVerb verb, QBrush* brush, QPainter::CompositionMode* composition) {
  *composition = QPainter::CompositionMode_SourceOver;
  if (verb == kQDGrafVerbInvert) {
    *brush = QBrush(Qt::white);
    *composition = QPainter::RasterOp_NotDestination;
    return true;
  }
  Ink ink;
  if (verb == kQDGrafVerbErase)
    ink = MakeInk(port, patCopy, port->bkPat);
  else if (verb == kQDGrafVerbFill)
    ink = MakeInk(port, patCopy, port->fillPat);
  else
    ink = MakeInk(port, port->pnMode, port->pnPat);
  switch (ink.op) {
    case InkOp::kNone:
      return false;
    case InkOp::kFill:
      *brush = QBrush(QColor::fromRgb(ink.color));
      break;
    case InkOp::kXor:
      *brush = QBrush(QColor::fromRgb(0xFF000000u | ink.xorMask));
      *composition = QPainter::RasterOp_SourceXorDestination;
      break;
    case InkOp::kPatCopy:
      *brush = PatternBrush(port, ink.pat, ink.color, ink.color2);
      break;
    case InkOp::kPatFill:
      *brush = PatternBrush(port, ink.pat, ink.color, 0);
      break;
    case InkOp::kPatXor:
      *brush = PatternBrush(port, ink.pat, 0xFF000000u | ink.xorMask, 0xFF000000u);
      *composition = QPainter::RasterOp_SourceXorDestination;
      break;
  }
  return true;
}

// Fills with the verb's brush: draw gets the painter, set up, and the brush.
template <typename Draw>
void FillWith(GrafPtr port, GrafVerb verb, Draw&& draw) {
  QPainter* painter = PortPainter(port);
  if (!painter) return;
  QBrush brush;
  QPainter::CompositionMode composition;
  if (!VerbBrush(port, verb, &brush, &composition)) return;
  if (composition != QPainter::CompositionMode_SourceOver) painter->setCompositionMode(composition);
  painter->setBrushOrigin(0, 0);
  draw(painter, brush);
  if (composition != QPainter::CompositionMode_SourceOver)
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

}  // namespace

MetafileRecorder* ShapeRecorder(GrafPtr port, int32_t* dx, int32_t* dy) {
  const PortPrivate* p = port->priv;
  if (!p || p->image || !p->device) return nullptr;
  auto* recorder = dynamic_cast<MetafileRecorder*>(p->device);
  if (!recorder || !recorder->ShapeRecords()) return nullptr;
  if (p->shownScaleH != 1.0 || p->shownScaleV != 1.0) return nullptr;
  const QTransform t = BaseTransform(port);
  if (t.type() > QTransform::TxTranslate || t.dx() != std::round(t.dx()) || t.dy() != std::round(t.dy()))
    return nullptr;
  *dx = int32_t(t.dx());
  *dy = int32_t(t.dy());
  return recorder;
}

void VectorFill(GrafPtr port, GrafVerb verb, const QPainterPath& path) {
  if (path.isEmpty()) return;
  FillWith(port, verb, [&](QPainter* painter, const QBrush& brush) { painter->fillPath(path, brush); });
}

void VectorFillRect(GrafPtr port, GrafVerb verb, const QRectF& rect) {
  if (!(rect.width() > 0) || !(rect.height() > 0)) return;
  FillWith(port, verb, [&](QPainter* painter, const QBrush& brush) { painter->fillRect(rect, brush); });
}

void VectorFillOval(GrafPtr port, GrafVerb verb, const QRectF& rect) {
  if (!(rect.width() > 0) || !(rect.height() > 0)) return;
  FillWith(port, verb, [&](QPainter* painter, const QBrush& brush) {
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    const PortPrivate* p = port->priv;
    if (p->shownScaleH == 1.0 && p->shownScaleV == 1.0 && brush.style() == Qt::SolidPattern) {
      // Drawn straight onto its pixels: the oval of the whole pixels its
      // rectangle covers, which Qt fills without making a path of it.
      QTransform base = painter->transform();
      QRectF onDevice = base.mapRect(rect);
      QRect pixels(QPoint(qRound(onDevice.left()), qRound(onDevice.top())),
                   QPoint(qRound(onDevice.right()) - 1, qRound(onDevice.bottom()) - 1));
      if (pixels.width() > 0 && pixels.height() > 0) {
        painter->setTransform(QTransform());
        painter->drawEllipse(pixels);
        painter->setTransform(base);
      }
    } else {
      QPainterPath path;
      path.addEllipse(rect);
      painter->fillPath(path, brush);
    }
    painter->setBrush(Qt::NoBrush);
  });
}

}  // namespace draw_internal
