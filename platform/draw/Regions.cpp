// Regions: sets of pixels held as QRegion.
#include <algorithm>
#include <new>

#include "platform/core/Coordinates.h"
#include "platform/draw/DrawInternal.h"

using namespace draw_internal;

// Keeps pixel sets as heap-allocated Region objects that wrap a QRegion, and maps each operation
// onto Qt's region algebra. The caller owns what NewRgn returns, which is null when memory runs
// out, and gives it back through DisposeRgn. Null handles are tolerated: operations then do
// nothing, and queries answer as for an empty region, except that EqualRgn gives false even for
// two nulls.
RgnHandle NewRgn() { return new (std::nothrow) Region; }

void DisposeRgn(RgnHandle rgn) { delete rgn; }

void CopyRgn(RgnHandle src, RgnHandle dst) {
  if (src && dst) dst->rgn = src->rgn;
}

void SetEmptyRgn(RgnHandle rgn) {
  if (rgn) rgn->rgn = QRegion();
}

void SetRectRgn(RgnHandle rgn, int16_t left, int16_t top, int16_t right, int16_t bottom) {
  if (!rgn) return;
  if (right <= left || bottom <= top)
    rgn->rgn = QRegion();
  else
    rgn->rgn = QRegion(QRect(left, top, int(right) - left, int(bottom) - top));
}

void RectRgn(RgnHandle rgn, const Rect* r) {
  if (rgn && r) SetRectRgn(rgn, r->left, r->top, r->right, r->bottom);
}

void OffsetRgn(RgnHandle rgn, int16_t dh, int16_t dv) {
  if (rgn) rgn->rgn.translate(dh, dv);
}

// Works one axis at a time: the horizontal step's result is the input of the vertical one.
void InsetRgn(RgnHandle rgn, int16_t dh, int16_t dv) {
  if (!rgn) return;
  rgn->rgn = MorphRegion(MorphRegion(rgn->rgn, dh, true), dv, false);
}

void SectRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  if (a && b && dst) dst->rgn = a->rgn.intersected(b->rgn);
}

void UnionRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  if (a && b && dst) dst->rgn = a->rgn.united(b->rgn);
}

void DiffRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  if (a && b && dst) dst->rgn = a->rgn.subtracted(b->rgn);
}

void XorRgn(RgnHandle a, RgnHandle b, RgnHandle dst) {
  if (a && b && dst) dst->rgn = a->rgn.xored(b->rgn);
}

bool PtInRgn(Point pt, RgnHandle rgn) { return rgn && rgn->rgn.contains(QPoint(pt.h, pt.v)); }

bool RectInRgn(const Rect* r, RgnHandle rgn) {
  if (!r || !rgn || EmptyRect(r)) return false;
  return rgn->rgn.intersects(QRect(r->left, r->top, int(r->right) - r->left, int(r->bottom) - r->top));
}

bool EqualRgn(RgnHandle a, RgnHandle b) {
  if (!a || !b) return false;
  // The same pixels, whatever the decomposition into rectangles.
  return a->rgn.xored(b->rgn).isEmpty();
}

bool EmptyRgn(RgnHandle rgn) { return !rgn || rgn->rgn.isEmpty(); }

void GetRegionBounds(RgnHandle rgn, Rect* bounds) {
  if (!bounds) return;
  if (!rgn || rgn->rgn.isEmpty()) {
    *bounds = {0, 0, 0, 0};
    return;
  }
  // QRect's bottom() and right() are the last pixels inside, while a Rect ends one past them,
  // hence the + 1: ten rows from 0 have bottom() 9 and give 10.
  QRect b = rgn->rgn.boundingRect();
  *bounds = {Clamp16(b.top()), Clamp16(b.left()), Clamp16(b.bottom() + 1), Clamp16(b.right() + 1)};
}
