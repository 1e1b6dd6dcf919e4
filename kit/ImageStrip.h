// Image strips: palettes of clickable cells drawn from one picture (a bitmap
// resource) with a list of cell rectangles and ids. Pictures are shared
// between strips through a program-wide table with reference counts, so that
// several windows with the same palette hold one copy.
#pragma once

#include <cstddef>

#include "platform/core/Types.h"
#include "platform/draw/QuickDraw.h"

// A descriptor item: a 32-bit code and 8 bytes. Code 0 ends the list; the code
// "imag" names the picture (offset at bytes 4-7, vertical first; resource id at
// bytes 10-11); any other code is a cell whose id is the code's low 16 bits and
// whose rectangle is bytes 4-11 (an empty rectangle also ends the list).
#pragma pack(push, 2)
struct StripDescriptor {
  int32_t code;
  int16_t a, b, c, d;
};
struct StripCell {
  Rect rect;
  int16_t id;
  int16_t unused;
};
#pragma pack(pop)
static_assert(sizeof(StripDescriptor) == 12);
static_assert(sizeof(StripCell) == 12);

constexpr int32_t kStripImageCode = 0x696D6167;  // "imag"

// Style bits (Toolbox numbering of the style byte).
enum : int32_t { kStripDrawsCells = 0 };

struct ImageStrip {
  GrafPtr owner;       // the port the strip draws in
  Rect bounds;         // union of the cells and the image rectangle
  Rect imageRect;      // where the picture lies
  int32_t imageIndex;  // in the shared image table, -1 for none
  int16_t cellCount;
  uint8_t shown;
  uint8_t style;
  StripCell cells[1];  // cellCount of them
};

// Descriptor helpers for static lists.
constexpr StripDescriptor StripImage(int16_t v, int16_t h, int16_t resourceId) {
  return {kStripImageCode, v, h, 0, resourceId};
}
constexpr StripDescriptor StripCellItem(int16_t id, int16_t top, int16_t left, int16_t bottom, int16_t right) {
  return {int32_t(uint16_t(id)) | 0x10000, top, left, bottom, right};
}
constexpr StripDescriptor StripEnd() { return {0, 0, 0, 0, 0}; }

ImageStrip* BuildImageStrip(GrafPtr owner, const StripDescriptor* descriptor, bool shown);
void DisposeImageStrip(ImageStrip* strip);
void AttachStripImage(ImageStrip* strip, int32_t resourceId, Point offset);
void ReleaseStripImages(ImageStrip* strip);
void ComputeImageStripBounds(ImageStrip* strip);
int32_t FindStripEntry(const ImageStrip* strip, int16_t id);
void GetStripEntryRect(const ImageStrip* strip, int16_t id, Rect* rect);
int32_t FindStripEntryAt(const ImageStrip* strip, Point pt);
void DrawImageStrip(ImageStrip* strip, Rect* clip);
void DrawStripEntry(ImageStrip* strip, int16_t id, bool highlighted);

// The shared picture of a strip (null for none) and the number of strips that
// hold it; for tests and the palettes' own drawing.
GrafPtr StripPicture(const ImageStrip* strip);
int32_t StripPictureUseCount(const ImageStrip* strip);
