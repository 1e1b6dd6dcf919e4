/*
 * Builds strips from descriptor lists, finds their cells by id or by point, and draws them by
 * copying from an offscreen picture into the owner's port. A strip holds only an index into one
 * program-wide table, whose records count the strips using each picture. Attaching a picture finds
 * or loads its record, and releasing the last use disposes of it. Lookups go through ImageOf, so a
 * strip without a picture draws nothing but still answers cell queries.
 */
#include "kit/ImageStrip.h"

#include <algorithm>
#include <cstring>

#include "kit/BitStrings.h"
#include "kit/ElementArray.h"
#include "platform/core/Memory.h"
#include "platform/draw/Geometry.h"

namespace {

// A record of the shared image table. The picture is a port pointer, so the
// record holds 16 bytes instead of 12; element slots are aligned to 4.
#pragma pack(push, 4)
struct SharedImage {
  int32_t resourceId;
  int32_t refCount;
  GrafPtr picture;
};
#pragma pack(pop)

ElementArray gImageTable = 0;

// CopyBits colours the copy with the port's fore and back colours, so this back colour marks a
// highlighted cell.
constexpr PackedColor kHighlightBack = 0x09808080;
constexpr PackedColor kDefaultBack = kPackedWhite;

void DisposeSharedImage(ElementArray array, int32_t index, ElementWalk* walk) {
  auto* image = static_cast<SharedImage*>(walk->element);
  DisposeOffscreenPort(image->picture);
  image->picture = nullptr;
}

// The table lives as long as the program, with the pictures still shared.
void ReleaseImageTable() {
  DisposeElementArray(gImageTable);
  // With the table gone ImageOf gives null, so a strip disposed of later touches no freed record.
  gImageTable = 0;
}

ElementArray ImageTable() {
  if (!gImageTable) {
    ReleaseAtExit(ReleaseImageTable);
    gImageTable = NewElementArray(gApplicationZone, sizeof(SharedImage), 0, 0);
    if (gImageTable) {
      SetElementArrayDisposer(gImageTable, DisposeSharedImage);
      // Index 0 means none: fill it with a dummy.
      void* dummy = nullptr;
      // Index 0 is taken up here so that real pictures get indexes above 0, which ImageOf
      // requires.
      AddElement(gImageTable, &dummy);
      if (dummy) std::memset(dummy, 0, sizeof(SharedImage));
    }
  }
  return gImageTable;
}

SharedImage* ImageOf(const ImageStrip* strip) {
  if (!strip || strip->imageIndex <= 0 || !gImageTable) return nullptr;
  if (IsElementFree(gImageTable, strip->imageIndex)) return nullptr;
  return static_cast<SharedImage*>(ElementPointer(gImageTable, strip->imageIndex));
}

bool IsEmpty(const Rect& r) { return r.bottom <= r.top || r.right <= r.left; }

// Toolbox bit numbers count from the high-order end, so bit 0 is 0x80 of the style byte.
bool DrawsCells(const ImageStrip* strip) { return BitTst(&strip->style, kStripDrawsCells); }

// Saves what drawing changes in the owner's port, and restores it.
class PortStateSaver {
 public:
  // The previous port is noted before the switch, while colours and pen are read after it because
  // they belong to the owner's port. The destructor must therefore restore them before it switches
  // back.
  explicit PortStateSaver(GrafPtr port) : previous_(GetPort()) {
    SetPort(port);
    fore_ = GetForeColorPacked();
    back_ = GetBackColorPacked();
    GetPenState(&pen_);
  }
  ~PortStateSaver() {
    ForeColorPacked(fore_);
    BackColorPacked(back_);
    SetPenState(&pen_);
    SetPort(previous_);
  }

 private:
  GrafPtr previous_;
  PackedColor fore_, back_;
  PenState pen_;
};

}  // namespace

ImageStrip* BuildImageStrip(GrafPtr owner, const StripDescriptor* descriptor, bool shown) {
  // This pass must skip and stop exactly as the filling pass below does, since its count sizes the
  // block: 3 cells take 36 bytes after the fixed fields.
  int32_t cells = 0;
  for (const StripDescriptor* d = descriptor; d && d->code != 0; ++d) {
    if (d->code == kStripImageCode) continue;
    Rect r{d->a, d->b, d->c, d->d};
    if (IsEmpty(r)) break;
    ++cells;
  }
  size_t bytes = offsetof(ImageStrip, cells) + sizeof(StripCell) * size_t(std::max(cells, 1));
  auto* strip = reinterpret_cast<ImageStrip*>(NewPtrInZone(gApplicationZone, Size(bytes), true));
  if (!strip) return nullptr;
  strip->owner = owner;
  strip->imageIndex = -1;
  strip->shown = shown ? 1 : 0;
  int32_t n = 0;
  for (const StripDescriptor* d = descriptor; d && d->code != 0; ++d) {
    if (d->code == kStripImageCode) {
      // The strip needs a zeroed block here: attaching releases any earlier picture and computes
      // the bounds while cellCount is still unset. The bounds are computed again once the cells
      // are in.
      AttachStripImage(strip, int32_t(uint16_t(d->d)), Point{d->a, d->b});
      continue;
    }
    Rect r{d->a, d->b, d->c, d->d};
    if (IsEmpty(r)) break;
    strip->cells[n].rect = r;
    // StripCellItem sets bit 16 so that id 0 gives the code 0x10000, which does not end the list;
    // the low half gives back the id 0.
    strip->cells[n].id = int16_t(d->code & 0xFFFF);
    ++n;
  }
  strip->cellCount = int16_t(n);
  ComputeImageStripBounds(strip);
  return strip;
}

void DisposeImageStrip(ImageStrip* strip) {
  if (!strip) return;
  ReleaseStripImages(strip);
  DisposePtr(reinterpret_cast<Ptr>(strip));
}

// Safe to repeat, since the index becomes -1 and a second call finds no record to count down. The
// strip's bounds stay as they were.
void ReleaseStripImages(ImageStrip* strip) {
  SharedImage* image = ImageOf(strip);
  if (image && --image->refCount <= 0) DisposeElement(gImageTable, strip->imageIndex);
  strip->imageIndex = -1;
}

// The old picture is released first, so if loading fails the strip is left with none. Attaching
// the same picture again loads it anew when this strip was its only user.
void AttachStripImage(ImageStrip* strip, int32_t resourceId, Point offset) {
  ReleaseStripImages(strip);
  ElementArray table = ImageTable();
  if (!table) return;
  int32_t found = -1;
  for (int32_t index = 0;;) {
    void* p = nullptr;
    if (!NextUsedElement(table, &index, &p)) break;
    if (static_cast<SharedImage*>(p)->resourceId == resourceId) {
      found = index;
      break;
    }
  }
  // A match on the dummy at index 0 does not count as found.
  if (found > 0) {
    static_cast<SharedImage*>(ElementPointer(table, found))->refCount++;
  } else {
    GrafPtr picture = nullptr;
    if (NewOffscreenPortFromBitmap(&picture, resourceId) != noErr) return;
    void* p = nullptr;
    found = AddElement(table, &p);
    if (found < 0) {
      // No record owns the new picture yet, so it has to be disposed of here.
      DisposeOffscreenPort(picture);
      return;
    }
    *static_cast<SharedImage*>(p) = {resourceId, 1, picture};
  }
  strip->imageIndex = found;
  const Rect& size = static_cast<SharedImage*>(ElementPointer(table, found))->picture->portRect;
  // The picture's size is placed at the origin and then shifted: 32 high and 100 wide with offset
  // v 10, h 5 gives top 10, left 5, bottom 42, right 105.
  strip->imageRect = {0, 0, int16_t(size.bottom - size.top), int16_t(size.right - size.left)};
  if (offset.h || offset.v) OffsetRect(&strip->imageRect, offset.h, offset.v);
  ComputeImageStripBounds(strip);
}

void ComputeImageStripBounds(ImageStrip* strip) {
  Rect bounds{0, 0, 0, 0};
  bool any = false;
  auto add = [&](const Rect& r) {
    if (!any) {
      // The first rectangle is taken as it is, so the initial zero rectangle plays no part in the
      // union.
      bounds = r;
      any = true;
    } else {
      UnionRect(&bounds, &r, &bounds);
    }
  };
  for (int32_t i = 0; i < strip->cellCount; ++i) add(strip->cells[i].rect);
  if (ImageOf(strip)) add(strip->imageRect);
  strip->bounds = bounds;
}

// Gives an index into cells, not an id; with duplicate ids the first cell wins.
int32_t FindStripEntry(const ImageStrip* strip, int16_t id) {
  for (int32_t i = 0; i < strip->cellCount; ++i)
    if (strip->cells[i].id == id) return i;
  return -1;
}

void GetStripEntryRect(const ImageStrip* strip, int16_t id, Rect* rect) {
  int32_t i = FindStripEntry(strip, id);
  *rect = i < 0 ? Rect{0, 0, 0, 0} : strip->cells[i].rect;
}

// Gives the cell's id, or -1 for a hidden strip or a miss. Right and bottom edges are outside: a
// cell from 10 to 20 takes 10 through 19, so neighbours sharing an edge never both match.
int32_t FindStripEntryAt(const ImageStrip* strip, Point pt) {
  if (!strip || !strip->shown) return -1;
  for (int32_t i = 0; i < strip->cellCount; ++i) {
    const Rect& r = strip->cells[i].rect;
    if (pt.h >= r.left && pt.h < r.right && pt.v >= r.top && pt.v < r.bottom) return strip->cells[i].id;
  }
  return -1;
}

// The clip is both input and output: it comes back cut down to the picture's rectangle, and an
// empty overlap skips the drawing. It does not limit the copy, which covers the whole picture.
void DrawImageStrip(ImageStrip* strip, Rect* clip) {
  SharedImage* image = ImageOf(strip);
  if (!strip->shown || !strip->owner || !image) return;
  if (clip) {
    Rect visible;
    bool any = SectRect(clip, &strip->imageRect, &visible);
    *clip = visible;
    if (!any) return;
  }
  PortStateSaver saver(strip->owner);
  ForeColorPacked(kPackedBlack);
  BackColorPacked(DrawsCells(strip) ? kDefaultBack : kPackedWhite);
  const Rect& source = image->picture->portRect;
  CopyBits(image->picture, strip->owner, &source, &strip->imageRect, srcCopy, nullptr);
}

void DrawStripEntry(ImageStrip* strip, int16_t id, bool highlighted) {
  SharedImage* image = ImageOf(strip);
  int32_t i = FindStripEntry(strip, id);
  if (!strip->shown || !strip->owner || !image || i < 0) return;
  const Rect& cell = strip->cells[i].rect;
  PortStateSaver saver(strip->owner);
  if (DrawsCells(strip)) {
    // The part of the picture under the cell, in picture coordinates.
    Rect source = cell;
    // With imageRect at top 10, left 5, a cell at top 10, left 25 reads from top 0, left 20. This
    // relies on the picture's portRect starting at 0,0.
    OffsetRect(&source, int16_t(-strip->imageRect.left), int16_t(-strip->imageRect.top));
    ForeColorPacked(kPackedBlack);
    BackColorPacked(highlighted ? kHighlightBack : kDefaultBack);
    CopyBits(image->picture, strip->owner, &source, &cell, srcCopy, nullptr);
  } else {
    // Inverting ignores the highlighted argument: each call toggles the cell, so a second call is
    // needed to bring it back.
    InvertRect(&cell);
  }
}

// The strip's reference keeps the port alive, so the caller must not dispose of it or use it after
// the picture is released.
GrafPtr StripPicture(const ImageStrip* strip) {
  SharedImage* image = ImageOf(strip);
  return image ? image->picture : nullptr;
}

int32_t StripPictureUseCount(const ImageStrip* strip) {
  SharedImage* image = ImageOf(strip);
  return image ? image->refCount : 0;
}
