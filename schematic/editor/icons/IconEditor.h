// The icon editor: a net symbol's one-bit image (23 x 19 pixels, rows of 4
// bytes, a 0 bit is ink) shown magnified as a grid of cells that the mouse
// paints or erases, with a preview at true size, buttons that turn the image
// round by a pixel or a row, Clear, and Copy and Paste through an icon
// clipboard of its own that lives until the program ends.
//
//   if (EditNetSymbolIcon(record->netSymbol)) MarkSymbolModified(record, false);
//
// The record's routines are the dialog's, open for tests and for the
// net-symbol editor that shows the image elsewhere:
//
//   IconRecord icon;
//   if (BuildIconImage(&icon, image, 23, 19, 4)) { ... ; DisposeIconImage(&icon); }
#pragma once

#include <cstdint>
#include <functional>

#include "platform/core/Memory.h"
#include "platform/core/Types.h"
#include "platform/draw/QuickDraw.h"

enum : int32_t { kIconEditorDialogId = 1028 };

// The buttons of dialog 1028, which are also TransformIconBits' codes.
enum : int16_t {
  kIconGridItem = 3,
  kIconPreviewItem = 4,
  kIconRotateLeft = 5,
  kIconRotateRight = 6,
  kIconRotateUp = 7,
  kIconRotateDown = 8,
  kIconClear = 9,
  kIconCopy = 10,
  kIconPaste = 11,
};

constexpr int16_t kIconCellPitch = 9;  // cells 9 apart: 8 painted and a gap

struct IconRecord {
  GrafPtr image = nullptr;            // one-bit offscreen bitmap of the image's size: the preview
  Handle bits = 0;                    // copy of the image's pixel rows, edited in place
  Rect gridRect{};                    // height x 9 + 3 by width x 9 + 3
  Rect previewRect{};                 // height + 2 by width + 2
  PackedColor colour = kPackedBlack;  // of painted cells
  int16_t width = 0, height = 0;
  int16_t rowBytes = 0;
  int16_t hitRow = -1, hitColumn = -1;
  uint8_t accepted = 0;
};

// The record for an image block of height rows of rowBytes bytes (width
// pixels each): its bits copied, the grid and preview at (0, 0). False, with
// nothing kept, when the block is too small for that size, the size is not
// sensible or memory is short.
bool BuildIconImage(IconRecord* icon, Handle image, int16_t width, int16_t height, int16_t rowBytes);
void DisposeIconImage(IconRecord* icon);

// Pixel (row, column) is bit rowBytes x 8 x row + column, numbered from the
// top bit of each byte; true for a 0 bit (ink).
bool IconBitIsInk(const IconRecord* icon, int32_t bit);
int32_t IconBitNumber(const IconRecord* icon, int16_t row, int16_t column);

// The bit of the cell under the point (in gridRect's coordinates; the grid
// rectangle shrunk by 2 counts), or -1; notes the cell as the last hit.
int32_t IconEditorHitCell(IconRecord* icon, Point point);
// Toggles the bit (its cell drawn again when the dialog shows).
void DrawIconEditorCell(IconRecord* icon, int32_t bit);
// A press at the point of the grid and the drag that follows (StillDown and
// GetMouse): the first cell is toggled, then every cell passed whose bit
// still equals the first cell's old bit, so one drag either paints or erases.
// origin is the place of the point's (0, 0) in GetMouse's coordinates.
// cellChanged, when given, runs after each toggle (the dialog shows the cell
// at once); the preview image is current then.
void TrackIconEditorCells(IconRecord* icon, Point point, Point origin, const std::function<void()>& cellChanged = {});
// kIconRotateLeft/Right turn every row by one pixel within the width,
// kIconRotateUp/Down the rows by one, kIconClear makes every pixel
// background.
void TransformIconBits(IconRecord* icon, int16_t code);

// The icon clipboard: made with the image's size by the first Copy. Copy and
// Paste move no more bytes than the clipboard and the image both hold; Paste
// before any Copy changes nothing (false).
void CopyIconBits(const IconRecord* icon);
bool PasteIconBits(IconRecord* icon);
// The clipboard's size in bytes (0 before the first Copy).
int32_t IconClipboardSize();
// Frees the clipboard (the program's end does; the next Copy makes it anew).
void DisposeIconClipboard();

// Draws the grid (a black frame, ink cells painted in the colour) and the
// preview (a black frame round the image at true size) into the current port,
// at gridRect and previewRect.
void DrawIconEditor(const IconRecord* icon);

// Dialog 1028 on the image block: on OK the edited bits go back into it.
// True when OK was chosen.
bool EditIconImage(Handle image, int16_t width, int16_t height, int16_t rowBytes);
// The icon editor on net symbol number's image; nothing (false) when it has none.
bool EditNetSymbolIcon(int16_t number);
