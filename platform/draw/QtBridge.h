// The Qt side of the drawing layer: ports on Qt surfaces, the image behind a
// port, and regions as QRegion.
#pragma once

#include <QImage>
#include <QRegion>

#include "platform/draw/QuickDraw.h"

class QPaintDevice;
class QPainter;

// A region: the pixels of a QRegion, in local coordinates.
struct Region {
  QRegion rgn;
};

// Makes port draw on an image the caller owns (a window's backing image).
// The image is kept in Format_RGB32 (another format is converted in place);
// portRect and portBounds become (0, 0, height, width); the rest of the state
// is the Toolbox's initial one (wide-open clip, 1 x 1 black patCopy pen,
// srcOr text in the system font, black on white). The image must outlive the
// port or be replaced with AttachPortImage. kErrInvalidParameter for a null or
// empty image.
OSErr OpenPortOnImage(GrafPtr port, QImage* image);
// Puts another image under an open image port (a window whose backing image
// was reallocated); portRect and portBounds keep their top-left and take the
// new size. The pen, clip and colours are kept.
void AttachPortImage(GrafPtr port, QImage* image);
// Makes port draw on any other paint device (a printer page, a recorder):
// portRect is the given rectangle, which maps onto the device from its
// top-left corner, scale device units per local unit. Shapes are drawn with
// Qt's own geometry there (no pixels are read back); the xor modes are
// passed on as raster operations, which some devices ignore.
OSErr OpenPortOnDevice(GrafPtr port, QPaintDevice* device, const Rect* portRect, double scale = 1.0);
// The same with a painter already active on the device, which the port draws
// with and never ends (a document of several pages, whose painter must stay
// active from its first page to its last).
OSErr OpenPortOnPainter(GrafPtr port, QPainter* painter, const Rect* portRect, double scale = 1.0);
// For a device port whose drawing is shown at a further scale (a recording
// that is replayed scaled), the pixels per device unit it is shown at, per
// axis (1 at first). 8 x 8 patterns then keep one pattern bit per shown pixel
// (not scaled with the drawing), and pens and frames thinner than a shown
// pixel are drawn one pixel wide.
void SetPortShownScale(GrafPtr port, double scaleH, double scaleV);

// The image behind an image or offscreen port, complete (the port's painter is
// ended first); null for a device port. Keep a copy with QImage::copy(): a
// shallow copy would be detached by the next drawing.
const QImage* PortImage(GrafPtr port);

// A bitmap resource ("bitmaps/<id>.png" through LoadResource) as an image in
// Format_RGB32; false when there is none or it does not decode. oneBit tells
// whether the picture holds only black and white.
bool LoadBitmapResourceImage(int32_t resourceId, QImage* image, bool* oneBit);
