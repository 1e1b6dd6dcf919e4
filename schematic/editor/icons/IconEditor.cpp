/*
 * Edits a one-bit image through a working copy: BuildIconImage copies the pixel rows into an
 * IconRecord, the dialog changes that copy, and EditIconImage writes it back only on OK. The bits
 * are what counts; the offscreen port is a picture of them that RenderIconImage must renew after a
 * change, because the preview is copied from it while the grid is drawn from the bits. Copy and
 * Paste go through one clipboard shared by all records, which outlives them.
 */
#include "schematic/editor/icons/IconEditor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/draw/Geometry.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "schematic/database/netsymbols/NetSymbols.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {

// Limits rowBytes as well as both sides. The largest grid is then 256 x 9 + 3 = 2307 across, which
// fits the 16-bit rectangles.
constexpr int16_t kMaxIconSide = 256;

// Kept from the first Copy until the program ends.
Handle gIconClipboard = 0;

int32_t IconBytes(const IconRecord* icon) { return int32_t(icon->rowBytes) * icon->height; }

uint8_t* IconData(const IconRecord* icon) { return reinterpret_cast<uint8_t*>(HandleData(icon->bits)); }

// Ink is a cleared bit, so painting masks the bit out and erasing sets it. Bit 10 is in byte 1
// under mask 0x20. The offscreen image is not touched.
void SetIconBit(IconRecord* icon, int32_t bit, bool ink) {
  uint8_t& byte = IconData(icon)[bit / 8];
  const uint8_t mask = uint8_t(0x80 >> (bit % 8));
  byte = ink ? uint8_t(byte & ~mask) : uint8_t(byte | mask);
}

// The image's pixels at true size into the one-bit bitmap.
void RenderIconImage(const IconRecord* icon) {
  if (!icon->image) return;
  GrafPtr saved = GetPort();
  SetPort(icon->image);
  Rect all{0, 0, icon->height, icon->width};
  // The whole image is erased first, so only ink pixels need painting and pixels that were erased
  // disappear.
  EraseRect(&all);
  ForeColorPacked(kPackedBlack);
  for (int16_t r = 0; r < icon->height; ++r)
    for (int16_t c = 0; c < icon->width; ++c)
      if (IconBitIsInk(icon, IconBitNumber(icon, r, c))) {
        Rect pixel{r, c, int16_t(r + 1), int16_t(c + 1)};
        PaintRect(&pixel);
      }
  FlushPort(icon->image);
  SetPort(saved);
}

// ---- The dialog ----------------------------------------------------------------------------

void DrawGridPicture(const Rect&, void* data) {
  auto* icon = static_cast<const IconRecord*>(data);
  // A shallow copy: it shares the bits and the port with the real record and must not be disposed
  // of. Only its rectangles are moved, to put the grid at the picture's (0, 0).
  IconRecord at = *icon;
  OffsetRect(&at.gridRect, int16_t(-icon->gridRect.left), int16_t(-icon->gridRect.top));
  // An empty rectangle makes DrawIconEditor leave out the preview; DrawPreviewPicture leaves out
  // the grid the same way.
  at.previewRect = Rect{};
  DrawIconEditor(&at);
}

void DrawPreviewPicture(const Rect&, void* data) {
  auto* icon = static_cast<const IconRecord*>(data);
  IconRecord at = *icon;
  OffsetRect(&at.previewRect, int16_t(-icon->previewRect.left), int16_t(-icon->previewRect.top));
  at.gridRect = Rect{};
  DrawIconEditor(&at);
}

void RedrawIconDialog(DialogRef dialog, IconRecord* icon) {
  DrawDialogItemPicture(dialog, kIconGridItem, DrawGridPicture, icon);
  DrawDialogItemPicture(dialog, kIconPreviewItem, DrawPreviewPicture, icon);
}

int16_t IconEditorDialogProc(DialogRef dialog, const DialogMessage* message) {
  auto* icon = static_cast<IconRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit: {
      // The grid and the preview take the places of their items.
      Rect grid, preview;
      GetDialogItemRect(dialog, kIconGridItem, &grid);
      GetDialogItemRect(dialog, kIconPreviewItem, &preview);
      // The rectangles move but keep their size. From here on gridRect is in the dialog's
      // coordinates, so a click's point can be tested against it directly.
      OffsetRect(&icon->gridRect, int16_t(grid.left - icon->gridRect.left), int16_t(grid.top - icon->gridRect.top));
      OffsetRect(&icon->previewRect, int16_t(preview.left - icon->previewRect.left),
                 int16_t(preview.top - icon->previewRect.top));
      RedrawIconDialog(dialog, icon);
      return 0;
    }
    case kDialogUpdate:
      RedrawIconDialog(dialog, icon);
      return 0;
    case kDialogClick: {
      if (message->item != kIconGridItem) return 0;
      // GetMouse reads global points while no window's port is current: the
      // press gives the place of the dialog's (0, 0) among them.
      GrafPtr saved = GetPort();
      SetPort(icon->image);
      Point mouse{};
      GetMouse(&mouse);
      SetPort(saved);
      // With the mouse at v 310, h 420 and the click at v 40, h 60, the origin is v 270, h 360;
      // subtracting it from later mouse points gives dialog coordinates again.
      const Point origin{int16_t(mouse.v - message->where.v), int16_t(mouse.h - message->where.h)};
      TrackIconEditorCells(icon, message->where, origin, [dialog, icon] { RedrawIconDialog(dialog, icon); });
      RedrawIconDialog(dialog, icon);
      return 1;
    }
    case kDialogItemHit:
      switch (message->item) {
        // Hits on the two pictures are only marked as handled; painting is done in kDialogClick.
        case kIconGridItem:
        case kIconPreviewItem:
          return 1;
        case kIconRotateLeft:
        case kIconRotateRight:
        case kIconRotateUp:
        case kIconRotateDown:
        case kIconClear:
          TransformIconBits(icon, message->item);
          RedrawIconDialog(dialog, icon);
          return 1;
        case kIconCopy:
          CopyIconBits(icon);
          return 1;
        case kIconPaste:
          if (PasteIconBits(icon)) RedrawIconDialog(dialog, icon);
          return 1;
        default:
          return 0;
      }
    case kDialogEnd:
      icon->accepted = message->item == 1 ? 1 : 0;
      return 0;
    default:
      return 0;
  }
}

}  // namespace

bool BuildIconImage(IconRecord* icon, Handle image, int16_t width, int16_t height, int16_t rowBytes) {
  *icon = IconRecord{};
  // The third test also turns away a rowBytes of zero or less, since width is at least 1. A width
  // of 23 needs at least 3 bytes a row.
  if (!image || width < 1 || height < 1 || width > kMaxIconSide || height > kMaxIconSide ||
      int32_t(rowBytes) * 8 < width || rowBytes > kMaxIconSide)
    return false;
  const int32_t bytes = int32_t(rowBytes) * height;
  if (GetHandleSize(image) < bytes) return false;
  icon->bits = NewHandle(bytes);
  if (!icon->bits) return false;
  std::memcpy(HandleData(icon->bits), HandleData(image), size_t(bytes));
  icon->width = width;
  icon->height = height;
  icon->rowBytes = rowBytes;
  // For 23 x 19 pixels the grid is 210 wide and 174 high: 2 before the first cell, 9 for each cell
  // with its gap, and 1 for the far frame.
  icon->gridRect = Rect{0, 0, int16_t(height * kIconCellPitch + 3), int16_t(width * kIconCellPitch + 3)};
  icon->previewRect = Rect{0, 0, int16_t(height + 2), int16_t(width + 2)};
  Rect bounds{0, 0, height, width};
  if (NewOffscreenPort(&icon->image, 1, &bounds) != noErr) {
    // Frees the copied bits and resets the record, so a failure leaves the caller nothing to
    // dispose of.
    DisposeIconImage(icon);
    return false;
  }
  RenderIconImage(icon);
  return true;
}

void DisposeIconImage(IconRecord* icon) {
  if (icon->image) DisposeOffscreenPort(icon->image);
  DisposeHandle(icon->bits);
  *icon = IconRecord{};
}

int32_t IconBitNumber(const IconRecord* icon, int16_t row, int16_t column) {
  // Padding bits at the end of a row are counted too: with 4 bytes a row, row 2, column 5 is bit
  // 32 x 2 + 5 = 69.
  return int32_t(icon->rowBytes) * 8 * row + column;
}

bool IconBitIsInk(const IconRecord* icon, int32_t bit) { return (IconData(icon)[bit / 8] & (0x80 >> (bit % 8))) == 0; }

int32_t IconEditorHitCell(IconRecord* icon, Point point) {
  Rect inside = icon->gridRect;
  InsetRect(&inside, 2, 2);
  if (!PtInRect(point, &inside)) return -1;
  // The gap belongs to the cell before it: with the grid at 0, h 2 to 10 is column 0 and h 11
  // begins column 1.
  const int16_t column = int16_t((point.h - (icon->gridRect.left + 2)) / kIconCellPitch);
  const int16_t row = int16_t((point.v - (icon->gridRect.top + 2)) / kIconCellPitch);
  if (row < 0 || row >= icon->height || column < 0 || column >= icon->width) return -1;
  // Noted only for a real hit; a point outside leaves the previous cell in place.
  icon->hitRow = row;
  icon->hitColumn = column;
  return IconBitNumber(icon, row, column);
}

void DrawIconEditorCell(IconRecord* icon, int32_t bit) { SetIconBit(icon, bit, !IconBitIsInk(icon, bit)); }

void TrackIconEditorCells(IconRecord* icon, Point point, Point origin, const std::function<void()>& cellChanged) {
  const int32_t first = IconEditorHitCell(icon, point);
  if (first < 0) return;
  // Taken before the first toggle and kept for the whole drag; it decides whether the drag paints
  // or erases.
  const bool wasInk = IconBitIsInk(icon, first);
  auto toggle = [&](int32_t bit) {
    DrawIconEditorCell(icon, bit);
    // Without a callback nobody looks at the image during the drag, so it is rendered just once,
    // at the end.
    if (!cellChanged) return;
    RenderIconImage(icon);
    cellChanged();
  };
  toggle(first);
  auto follow = [&]() {
    Point mouse{};
    GrafPtr saved = GetPort();
    // The same port as when the dialog worked out origin, so that both mouse readings are in the
    // same coordinates.
    SetPort(icon->image);
    GetMouse(&mouse);
    SetPort(saved);
    const Point at{int16_t(mouse.v - origin.v), int16_t(mouse.h - origin.h)};
    const int32_t bit = IconEditorHitCell(icon, at);
    // A toggled cell no longer equals wasInk, so resting on it or crossing it again doesn't flip
    // it back.
    if (bit >= 0 && IconBitIsInk(icon, bit) == wasInk) toggle(bit);
  };
  while (StillDown()) follow();
  follow();  // where the button came up
  RenderIconImage(icon);
}

void TransformIconBits(IconRecord* icon, int16_t code) {
  const int16_t w = icon->width, h = icon->height;
  // All pixels are read before any is written: the bits are changed in place, and a turn would
  // otherwise pick up pixels already moved.
  std::vector<bool> ink(size_t(w) * h);
  for (int16_t r = 0; r < h; ++r)
    for (int16_t c = 0; c < w; ++c) ink[size_t(r) * w + c] = IconBitIsInk(icon, IconBitNumber(icon, r, c));
  for (int16_t r = 0; r < h; ++r)
    for (int16_t c = 0; c < w; ++c) {
      int16_t fromRow = r, fromColumn = c;
      switch (code) {
        case kIconRotateLeft:
          // Each pixel fetches its source. At width 23, column 0 takes column 1 and column 22
          // takes (22 + 1) % 23 = 0, so the edge comes round.
          fromColumn = int16_t((c + 1) % w);
          break;
        case kIconRotateRight:
          // Adding w - 1 rather than subtracting 1 keeps the remainder from going negative: column
          // 0 takes column 22.
          fromColumn = int16_t((c + w - 1) % w);
          break;
        case kIconRotateUp:
          fromRow = int16_t((r + 1) % h);
          break;
        case kIconRotateDown:
          fromRow = int16_t((r + h - 1) % h);
          break;
        default:
          break;
      }
      const bool on = code != kIconClear && ink[size_t(fromRow) * w + fromColumn];
      SetIconBit(icon, IconBitNumber(icon, r, c), on);
    }
  // The loop reaches only the pixels within the width; this sets the padding bits at the row ends
  // as well.
  if (code == kIconClear) std::memset(IconData(icon), 0xFF, size_t(IconBytes(icon)));
  RenderIconImage(icon);
}

void CopyIconBits(const IconRecord* icon) {
  // The block is made once and keeps the size of the first image copied; later copies are fitted
  // to it.
  if (!gIconClipboard) {
    gIconClipboard = NewHandle(IconBytes(icon));
    if (!gIconClipboard) return;
    ReleaseAtExit(DisposeIconClipboard);
  }
  const int32_t count = std::min<int32_t>(int32_t(GetHandleSize(gIconClipboard)), IconBytes(icon));
  std::memcpy(HandleData(gIconClipboard), HandleData(icon->bits), size_t(count));
}

bool PasteIconBits(IconRecord* icon) {
  if (!gIconClipboard) return false;
  const int32_t count = std::min<int32_t>(int32_t(GetHandleSize(gIconClipboard)), IconBytes(icon));
  std::memcpy(HandleData(icon->bits), HandleData(gIconClipboard), size_t(count));
  // Paste changes only the bits, so the preview's image must be rendered before the dialog draws
  // again.
  RenderIconImage(icon);
  return true;
}

void DisposeIconClipboard() {
  DisposeHandle(gIconClipboard);
  // A zero handle means "no clipboard": Paste then answers false and the next Copy makes a new
  // one.
  gIconClipboard = 0;
}

int32_t IconClipboardSize() { return gIconClipboard ? int32_t(GetHandleSize(gIconClipboard)) : 0; }

void DrawIconEditor(const IconRecord* icon) {
  ForeColorPacked(kPackedBlack);
  PenNormal();
  if (!EmptyRect(&icon->gridRect)) {
    FrameRect(&icon->gridRect);
    Rect inside = icon->gridRect;
    InsetRect(&inside, 1, 1);
    EraseRect(&inside);
    ForeColorPacked(icon->colour);
    for (int16_t r = 0; r < icon->height; ++r)
      for (int16_t c = 0; c < icon->width; ++c) {
        if (!IconBitIsInk(icon, IconBitNumber(icon, r, c))) continue;
        const int16_t top = int16_t(icon->gridRect.top + 2 + kIconCellPitch * r);
        const int16_t left = int16_t(icon->gridRect.left + 2 + kIconCellPitch * c);
        // With the grid at (0, 0), the cell of row 1, column 2 runs from 11 to 19 down and from 20
        // to 28 across.
        Rect cell{top, left, int16_t(top + 8), int16_t(left + 8)};
        PaintRect(&cell);
      }
    // The preview's frame is drawn in the current colour, so black has to be back before it.
    ForeColorPacked(kPackedBlack);
  }
  if (!EmptyRect(&icon->previewRect) && icon->image) {
    FrameRect(&icon->previewRect);
    Rect from{0, 0, icon->height, icon->width};
    Rect to = icon->previewRect;
    // Takes off the frame, leaving exactly the image's size, so CopyBits doesn't scale.
    InsetRect(&to, 1, 1);
    CopyBits(icon->image, GetPort(), &from, &to, srcCopy, nullptr);
  }
}

bool EditIconImage(Handle image, int16_t width, int16_t height, int16_t rowBytes) {
  IconRecord icon;
  if (!BuildIconImage(&icon, image, width, height, rowBytes)) return false;
  RunModalDialog(kIconEditorDialogId, kCommonDialogFlags, IconEditorDialogProc, &icon);
  // Read before DisposeIconImage, which resets the record and accepted with it.
  const bool accepted = icon.accepted != 0;
  // The block is large enough for this: BuildIconImage refused any smaller than rowBytes x height.
  if (accepted) std::memcpy(HandleData(image), HandleData(icon.bits), size_t(IconBytes(&icon)));
  DisposeIconImage(&icon);
  return accepted;
}

bool EditNetSymbolIcon(int16_t number) {
  Handle image = GetNetSymbolImage(number);
  if (!image) return false;
  return EditIconImage(image, kNetSymbolImageWidth, kNetSymbolImageHeight, int16_t(kNetSymbolImageRowBytes));
}
