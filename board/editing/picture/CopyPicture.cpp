/*
 * Renders the selection twice with the same draw routine, once into a metafile and once into a PNG
 * image. CopyPictureAsMetafile picks the maker for the window kind, both makers go through
 * MakePicture, and the two strings it fills reach the clipboard together. The drawing code works
 * on the current port and the global gZoomScale, so both are swapped around each drawing pass and
 * put back afterwards.
 */
#include "board/editing/picture/CopyPicture.h"
#include "board/editing/hooks/BoardEditingHooks.h"

#include <algorithm>

#include <QBuffer>
#include <QImage>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetDrawing.h"
#include "board/database/records/DesignRunState.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/designs/DesignState.h"
#include "platform/draw/Metafile.h"
#include "platform/draw/QtBridge.h"
#include "platform/ui/Scrap.h"

namespace {

// The PNG rendering is at most this many pixels along its longer side.
constexpr double kRenderingSide = 2000.0;

// Zero width or height counts as empty, as do inverted bounds: left 10 with right 10 is empty.
bool EmptyArea(const Rect& r) { return r.right <= r.left || r.bottom <= r.top; }

// Draws the picture with a port on the device, its top-left corner the
// area's.
template <typename Draw>
void DrawOnDevice(QPaintDevice* device, const Rect& area, double scale, Draw&& draw) {
  GrafPtr saved = GetPort();
  GrafPort port{};
  if (OpenPortOnDevice(&port, device, &area, scale) != noErr) return;
  SetPort(&port);
  // The zoom is pinned for the pass, so the picture's result does not vary with the window's
  // current zoom.
  const int16_t zoom = gZoomScale;
  gZoomScale = 10;
  draw();
  gZoomScale = zoom;
  FlushPort(&port);
  ClosePort(&port);
  // The port is a local of this function, so it must not stay current after the return.
  SetPort(saved);
}

// The metafile of what draw puts into the selection, with the comment
// first, and its PNG rendering.
template <typename Draw>
void MakePicture(const Rect& selection, std::string* emf, std::string* png, Draw&& draw) {
  // With nothing selected the picture holds the comment alone.
  const Rect area = EmptyArea(selection) ? Rect{0, 0, 1, 1} : selection;
  MetafileRecorder recorder(area);
  recorder.Comment(kPictureComment, sizeof kPictureComment);
  if (!EmptyArea(selection)) DrawOnDevice(&recorder, area, 1.0, draw);
  *emf = recorder.Finish();
  const double width = area.right - area.left, height = area.bottom - area.top;
  const double scale = std::min(1.0, kRenderingSide / std::max(width, height));
  // An area of 10000 by 3 gets scale 0.2 and becomes 2000 by 1: its height of 0.6 truncates to 0
  // and is raised to 1.
  QImage image(std::max(1, int(width * scale)), std::max(1, int(height * scale)), QImage::Format_RGB32);
  // The metafile is already stored here, so a failed image costs only the PNG.
  if (image.isNull()) return;
  // A new QImage has uninitialised pixels, so the background must be painted first.
  image.fill(Qt::white);
  if (!EmptyArea(selection)) DrawOnDevice(&image, area, scale, draw);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  png->assign(bytes.constData(), size_t(bytes.size()));
}

}  // namespace

void DrawDesignToPicture(bool, DesignRecord* design) {
  if (!design) return;
  const Rect area = EditFields(design)->selectionBounds;
  if (EmptyArea(area)) return;
  ResetPen();
  for (int16_t layer = 32; layer >= 1; --layer) DrawDesignLayerPlain(design, layer, area);
  ResetPen();
}

bool MakeDesignPicture(DesignRecord* design, std::string* emf, std::string* png) {
  emf->clear();
  png->clear();
  if (!design) return false;
  MakePicture(EditFields(design)->selectionBounds, emf, png, [design] { DrawDesignToPicture(false, design); });
  // True means there was a design, even if nothing was selected or the PNG stayed empty.
  return true;
}

bool MakeFootprintPicture(std::string* emf, std::string* png) {
  emf->clear();
  png->clear();
  Rect selection{};
  // Both hooks are tested before the selection is asked for, since the drawing hook is called
  // later without a check.
  if (!gBoardEditingHooks.footprintPictureSelection || !gBoardEditingHooks.drawFootprintPicture ||
      !gBoardEditingHooks.footprintPictureSelection(&selection))
    return false;
  MakePicture(selection, emf, png, [] { gBoardEditingHooks.drawFootprintPicture(); });
  return true;
}

void CopyPictureAsMetafile(int16_t windowKind) {
  std::string emf, png;
  bool made = false;
  if (windowKind == kDesignWindowKind)
    made = MakeDesignPicture(gCurrentDesign, &emf, &png);
  else if (windowKind == kFootprintWindowKind)
    made = MakeFootprintPicture(&emf, &png);
  // Another window kind leaves made false; an empty PNG alone does not stop the copy.
  if (!made || emf.empty()) return;
  PutScrapPicture(emf, png);
}
