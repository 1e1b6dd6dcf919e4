// Shapes on device ports (printer pages, recorders): Qt's own geometry with
// brushes standing for the transfer modes. No pixels are read back there.
#include <QBrush>
#include <QPainter>

#include "platform/draw/DrawInternal.h"

namespace draw_internal {

namespace {

QBrush PatternBrush(const uint8_t* pat, uint32_t one, uint32_t zero) {
  QImage texture(8, 8, QImage::Format_ARGB32_Premultiplied);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) texture.setPixel(x, y, (pat[y] & (0x80 >> x)) ? one : zero);
  return QBrush(texture);
}

}  // namespace

void VectorFill(GrafPtr port, GrafVerb verb, const QPainterPath& path) {
  if (path.isEmpty()) return;
  QPainter* painter = PortPainter(port);
  if (!painter) return;
  QBrush brush;
  QPainter::CompositionMode composition = QPainter::CompositionMode_SourceOver;
  if (verb == kQDGrafVerbInvert) {
    brush = QBrush(Qt::white);
    composition = QPainter::RasterOp_NotDestination;
  } else {
    Ink ink;
    if (verb == kQDGrafVerbErase)
      ink = MakeInk(port, patCopy, port->bkPat);
    else if (verb == kQDGrafVerbFill)
      ink = MakeInk(port, patCopy, port->fillPat);
    else
      ink = MakeInk(port, port->pnMode, port->pnPat);
    switch (ink.op) {
      case InkOp::kNone:
        return;
      case InkOp::kFill:
        brush = QBrush(QColor::fromRgb(ink.color));
        break;
      case InkOp::kXor:
        brush = QBrush(QColor::fromRgb(0xFF000000u | ink.xorMask));
        composition = QPainter::RasterOp_SourceXorDestination;
        break;
      case InkOp::kPatCopy:
        brush = PatternBrush(ink.pat, ink.color, ink.color2);
        break;
      case InkOp::kPatFill:
        brush = PatternBrush(ink.pat, ink.color, 0);
        break;
      case InkOp::kPatXor:
        brush = PatternBrush(ink.pat, 0xFF000000u | ink.xorMask, 0xFF000000u);
        composition = QPainter::RasterOp_SourceXorDestination;
        break;
    }
  }
  painter->setCompositionMode(composition);
  painter->setBrushOrigin(0, 0);
  painter->fillPath(path, brush);
  painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
}

}  // namespace draw_internal
