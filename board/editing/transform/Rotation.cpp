/*
 * Turns or mirrors the selected objects, texts and moving net points of the current design, by a
 * free angle or by a fixed step. The step comes from the working library channel or from a
 * recorded rotation, and both paths end in RotateSelection. That method shifts the centre to the
 * origin, turns everything there, shifts it back, then gathers the new bounds, redraws and records
 * the undo. The fixed steps only swap and negate coordinates about the origin and ignore any
 * centre passed to them, so the shift has to come first. Free angles work in polar form and round
 * to whole units.
 */
#include "board/editing/transform/Rotation.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/state/Undo.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "platform/core/Coordinates.h"
#include "platform/draw/Geometry.h"

namespace {

constexpr Point kOrigin{0, 0};
constexpr int16_t kObjectMargin = 11;
constexpr int16_t kTieMargin = 25;

// Angles modulo 360; the remainder keeps the dividend's sign.
int16_t Mod360(int32_t degrees) { return int16_t(degrees % 360); }

// Steps 2 to 6 about the origin.
Point MapByStep(Point p, int16_t step) {
  // Widened to 32 bits because negating -32768 gives 32768, which does not fit a coordinate;
  // Clamp16 then holds the result in range.
  const int32_t h = p.h, v = p.v;
  switch (step) {
    case kRotateQuarter:
      // Points are written v first and v grows downward, so this quarter runs counterclockwise on
      // the screen: h 10, v 0 (right of the origin) becomes h 0, v -10 (above it).
      return Point{Clamp16(-h), Clamp16(v)};
    case kRotateHalf:
      return Point{Clamp16(-v), Clamp16(-h)};
    case kRotateQuarterBack:
      return Point{Clamp16(h), Clamp16(-v)};
    case kMirrorLeftRight:
      return Point{p.v, Clamp16(-h)};
    case kMirrorTopBottom:
      return Point{Clamp16(-v), p.h};
    default:
      return p;
  }
}

// Relies on the mapping steps being consecutive values from kRotateQuarter to kMirrorTopBottom; a
// step added between them needs its own case in MapByStep, or it leaves points where they are.
bool IsMappingStep(int16_t step) { return step >= kRotateQuarter && step <= kMirrorTopBottom; }

// Takes any two opposite corners in either order, which lets callers map corners without tracking
// which one ends up top left.
Rect RectOfPoints(Point a, Point b) {
  return Rect{std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
}

void Normalise(Rect* r) { *r = RectOfPoints(Point{r->top, r->left}, Point{r->bottom, r->right}); }

// Two opposite corners are enough, since the fixed steps keep sides square. Top 0, left 0, bottom
// 10, right 30 under kRotateQuarter gives the corners v 0, h 0 and v -30, h 10, hence top -30,
// left 0, bottom 0, right 10.
void MapRect(Rect* r, int16_t step) {
  *r = RectOfPoints(MapByStep(Point{r->top, r->left}, step), MapByStep(Point{r->bottom, r->right}, step));
}

// The delta (dX, dY) of an element after a step: the vector mapped like a point.
void MapDelta(int16_t* dX, int16_t* dY, int16_t step) {
  // The steps are linear about the origin, so a difference of two points maps exactly as a point
  // does; this would not hold if MapByStep added an offset.
  const Point mapped = MapByStep(Point{*dY, *dX}, step);
  *dX = mapped.h;
  *dY = mapped.v;
}

bool InKinds(int16_t kind, std::initializer_list<int16_t> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

// Kinds whose bounds are only shifted under a free angle: their shape stays upright while their
// point travels round the centre.
bool IsPadLikeOrArea(int16_t kind) {
  return IsFlashedPadKind(kind) ||
         InKinds(kind, {kRectFrameKind, kHoleKind, kOvalFrameKind, kRectFilledKind, kOvalFilledKind});
}
bool IsLineKind(int16_t kind) {
  return InKinds(kind, {kLineKind, kLinePadKind, kTickedLineKind, kTickedLineRightKind, kTickedLineLeftKind});
}
bool IsBoxKind(int16_t kind) {
  return InKinds(kind, {kRectFrameKind, kOvalFrameKind, kRectFilledKind, kOvalFilledKind});
}
bool IsTriangleKind(int16_t kind) { return kind == kTriangleFrameKind || kind == kTriangleFilledKind; }

// For line kinds param holds the width, the delta from the point to the far end, and an angle in
// whole degrees. The references write straight into the element, so the old point is kept in
// before until the end.
void RotateElementByAngle(DesignElement* e, Point centre, double angle) {
  const Point before = e->point;
  Point p1 = before;
  RotatePointByAngle(centre, &p1, angle);
  int16_t& w = e->param[0];
  int16_t& dX = e->param[1];
  int16_t& dY = e->param[2];
  int16_t& sa = e->param[3];
  if (IsLineKind(e->kind)) {
    // The far end is turned as a point of its own and the delta is taken again from the two
    // rounded ends, so both ends land on whole units. With the centre at 0, 0 and a turn of 90
    // degrees, a line from h 10, v 0 with dX 20 runs from h 0, v 10 to h 0, v 30, giving dX 0 and
    // dY 20.
    Point far{Clamp16(int32_t(before.v) + dY), Clamp16(int32_t(before.h) + dX)};
    RotatePointByAngle(centre, &far, angle);
    sa = Mod360(int32_t(std::floor(RadToDeg(angle) + 0.5)) + sa);
    e->bounds = OutsetRect(RectOfPoints(p1, far), w);
    dX = Clamp16(int32_t(far.h) - p1.h);
    dY = Clamp16(int32_t(far.v) - p1.v);
  } else if (IsPadLikeOrArea(e->kind)) {
    OffsetRect(&e->bounds, int16_t(p1.h - before.h), int16_t(p1.v - before.v));
  }
  e->point = p1;
}

void RotateElementByStep(DesignElement* e, int16_t step) {
  e->point = MapByStep(e->point, step);
  MapRect(&e->bounds, step);
  // A copy of the kind from before the step. The tests below use it, so that changing e->kind in
  // one line does not trigger the next.
  const int16_t kind = e->kind;
  int16_t& w = e->param[0];
  int16_t& dX = e->param[1];
  int16_t& dY = e->param[2];
  int16_t& sa = e->param[3];
  const bool quarter = step == kRotateQuarter || step == kRotateQuarterBack;
  const bool mirror = step == kMirrorLeftRight || step == kMirrorTopBottom;
  // A box keeps its point at the top left and its delta positive, so both are rebuilt after
  // mapping. Point v 2, h 3 with dX 10, dY 4 under kRotateQuarter has its point at v -3, h 2 and
  // its far corner at v -13, h 6; it is stored as point v -13, h 2 with dX 4, dY 10.
  if (IsBoxKind(kind)) {
    int16_t ddX = dX, ddY = dY;
    MapDelta(&ddX, &ddY, step);
    const Point far{Clamp16(int32_t(e->point.v) + ddY), Clamp16(int32_t(e->point.h) + ddX)};
    const Rect r = RectOfPoints(e->point, far);
    e->point = Point{r.top, r.left};
    dX = int16_t(r.right - r.left);
    dY = int16_t(r.bottom - r.top);
  } else if (IsLineKind(kind)) {
    // Unlike a box, a line keeps its signed delta, so its start remains its start.
    MapDelta(&dX, &dY, step);
    sa = Mod360(360 - sa);
    if (mirror && (kind == kTickedLineRightKind || kind == kTickedLineLeftKind))
      e->kind = kind == kTickedLineRightKind ? kTickedLineLeftKind : kTickedLineRightKind;
  } else if (IsArcKind(kind)) {
    // Arc angles grow clockwise here, so the counterclockwise quarter subtracts 90: 30 becomes
    // -60. The quarter back subtracts 270 and gives -240, the same direction as 120. Negative
    // values are normal, as Mod360 keeps the sign.
    switch (step) {
      case kRotateQuarter:
        sa = Mod360(sa - 90);
        break;
      case kRotateHalf:
        sa = Mod360(sa + 180);
        break;
      case kRotateQuarterBack:
        sa = Mod360(sa - 270);
        break;
      case kMirrorLeftRight:
        sa = Clamp16(-int32_t(sa));
        // For arcs pinIndex carries a signed quantity that reverses when the arc is mirrored; the
        // plain rotations leave it alone.
        e->pinIndex = Clamp16(-int32_t(e->pinIndex));
        break;
      case kMirrorTopBottom:
        sa = Mod360(180 - sa);
        e->pinIndex = Clamp16(-int32_t(e->pinIndex));
        break;
    }
  } else if (IsTriangleKind(kind)) {
    MapDelta(&dX, &dY, step);
    if (step == kRotateQuarter) sa = Mod360(sa - 90);
    if (step == kRotateQuarterBack) sa = Mod360(sa - 270);
  } else if (quarter) {
    // Oval and rectangle pads lying and standing exchange; spokes and
    // thermals exchange their width and length.
    if (kind == kOvalPadHKind) e->kind = kOvalPadVKind;
    // Testing e->kind here instead of the copy would turn a pad that has just become standing back
    // into a lying one.
    if (kind == kOvalPadVKind) e->kind = kOvalPadHKind;
    if (kind == kRectPadHKind) e->kind = kRectPadVKind;
    if (kind == kRectPadVKind) e->kind = kRectPadHKind;
    // Only the quarter turns reach this; half turns and mirrors leave these pads' kind and sizes
    // as they are.
    if (IsGapPadKind(kind)) std::swap(w, dY);
  }
}

LibraryChannel* Channel() { return WorkingLibraryChannel(); }

}  // namespace

double DegToRad(double degrees) { return degrees / kDegreesPerRadian; }
double RadToDeg(double radians) { return radians * kDegreesPerRadian; }

// Converts to radius and angle about the centre, adds the turn and converts back. Since v grows
// downward, a positive angle turns clockwise on the screen. Each call rounds to whole units, so
// many small turns can drift from one large turn.
void RotatePointByAngle(Point centre, Point* point, double angle) {
  if (!point || (point->h == centre.h && point->v == centre.v)) return;
  const double dh = double(point->h) - centre.h, dv = double(point->v) - centre.v;
  const double r = std::sqrt(dh * dh + dv * dv);
  // atan(dv / dh), which is a quarter turn either way when dh is 0.
  double t = dh != 0 ? std::atan(dv / dh) : std::atan2(dv, 0.0);
  // atan covers only the right half plane, so points left of the centre need the half turn added.
  // For h -10, v 0 about the origin t becomes a half turn, and a quarter more brings the point to
  // h 0, v -10.
  if (dh < 0) t += kHalfTurn;
  point->h = Clamp16(int64_t(centre.h) + int64_t(std::floor(std::cos(angle + t) * r + 0.5)));
  point->v = Clamp16(int64_t(centre.v) + int64_t(std::floor(std::sin(angle + t) * r + 0.5)));
}

// The centre and angle count only for kRotateFree. For the mapping steps the caller must already
// have moved the centre to the origin.
void RotatePointByStep(Point* point, int16_t step, Point centre, double angle) {
  if (!point) return;
  if (step == kRotateFree) {
    if (angle != 0.0) RotatePointByAngle(centre, point, angle);
  } else if (IsMappingStep(step)) {
    *point = MapByStep(*point, step);
  }
}

void RotateRectByStep(Rect* rect, int16_t step, Point centre, double angle) {
  if (!rect) return;
  if (step == kRotateFree) {
    if (angle == 0.0) return;
    // Only the top left corner is turned, and the whole rectangle follows its displacement; width
    // and height stay the same at any angle.
    Point corner{rect->top, rect->left};
    RotatePointByAngle(centre, &corner, angle);
    OffsetRect(rect, int16_t(corner.h - rect->left), int16_t(corner.v - rect->top));
    Normalise(rect);
  } else if (IsMappingStep(step)) {
    MapRect(rect, step);
  }
}

void RotateElement(DesignElement* element, int16_t step, Point centre, double angle) {
  if (!element) return;
  if (step == kRotateFree) {
    if (angle != 0.0) RotateElementByAngle(element, centre, angle);
  } else if (IsMappingStep(step)) {
    RotateElementByStep(element, step);
  }
}

// A free angle only moves the text's box and leaves its direction flags alone; the fixed steps map
// the box and, except for kMirrorTopBottom, also adjust the flags or the rotation.
void RotateTextRecord(TextRecord* text, int16_t step, Point centre, double angle) {
  if (!text) return;
  Rect& b = text->stored.bounds;
  switch (step) {
    case kRotateFree:
      RotateRectByStep(&b, step, centre, angle);
      return;
    case kRotateQuarter:
    case kRotateQuarterBack:
      MapRect(&b, step);
      // A vertical text loses its flag for a quarter in either direction. Other texts get 270 or
      // 90 added, 270 being the same direction as a turn back by 90; the sum is passed on without
      // reduction to 360.
      if (TextFlag(text, kTextVertical))
        SetTextFlag(text, kTextVertical, false);
      else
        SetTextRotation(text, int16_t(TextRotation(text) + (step == kRotateQuarter ? 270 : 90)));
      return;
    case kRotateHalf:
      MapRect(&b, step);
      SetTextFlag(text, kTextRot180, !TextFlag(text, kTextRot180));
      return;
    case kMirrorLeftRight:
      // The sides swap order when mirrored: left 10 and right 40 become -8 and -38, and Normalise
      // then stores left -38, right -8.
      b.left = Clamp16(2 - int32_t(b.left));
      b.right = Clamp16(2 - int32_t(b.right));
      SetTextFlag(text, kTextDrawLeft, !TextFlag(text, kTextDrawLeft));
      Normalise(&b);
      return;
    case kMirrorTopBottom:
      b.top = Clamp16(2 - int32_t(b.top));
      b.bottom = Clamp16(2 - int32_t(b.bottom));
      Normalise(&b);
      return;
    default:
      return;
  }
}

void RotateObject(Handle object, int16_t step, Point centre, double angle) {
  if (!IsValidHandle(object)) return;
  auto* o = HandleAs<DesignObject>(object);
  // Bounded by both the stored count and the handle's real size, so a count larger than the data
  // cannot run past the end of the block.
  const int32_t count =
      IsValidHandle(o->elements) ? std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / kElementSize) : 0;
  if (count <= 0) {
    // Without elements there is nothing to take the bounds from.
    RotateRectByStep(&o->bounds, step, centre, angle);
  } else {
    // The bounds are rebuilt from the turned elements rather than turned themselves, so they stay
    // tight around what the object now contains.
    Rect all = kEmptyBounds;
    auto* elements = HandleAs<DesignElement>(o->elements);
    for (int32_t e = count - 1; e >= 0; --e) {
      RotateElement(&elements[e], step, centre, angle);
      AddToBounds(&all, elements[e].bounds);
    }
    o->bounds = all;
  }
  RotatePointByStep(&o->datum, step, centre, angle);
}

// ---- The selection -----------------------------------------------------------------------

int16_t ChannelRotationStep() {
  // A missing channel or a stored value outside 1 to 6 reads as kRotateFree, so callers need no
  // check of their own.
  LibraryChannel* channel = Channel();
  if (!channel || channel->placementRotation < 1 || channel->placementRotation > 6) return kRotateFree;
  return channel->placementRotation;
}

void SetChannelRotationStep(int16_t step) {
  if (LibraryChannel* channel = Channel()) channel->placementRotation = step;
}

// Keeps the raw stored value, not the one ChannelRotationStep would report, so the destructor puts
// back exactly what was there. The destructor looks the channel up again, so the working channel
// should stay the same for the object's lifetime.
ScopedChannelRotation::ScopedChannelRotation(int16_t step) {
  LibraryChannel* channel = Channel();
  saved_ = channel ? channel->placementRotation : int16_t(kRotateFree);
  SetChannelRotationStep(step);
}

ScopedChannelRotation::~ScopedChannelRotation() { SetChannelRotationStep(saved_); }

void RotateSelection(int16_t windowKind, Rect* bounds, int16_t step, int16_t angle, Point centre) {
  DesignRecord* design = gCurrentDesign;
  // The test reads the channel's step, not the step argument. A caller that passes a fixed step
  // with angle 0 needs the channel set to a step other than kRotateFree, which
  // ScopedChannelRotation can do for the length of the call.
  if (angle == 0 && ChannelRotationStep() == kRotateFree) return;
  if (windowKind != kDesignWindowKind || !design || !bounds) return;
  // Saved after the early returns and restored on the last line; a return added in between would
  // have to restore the cursor too.
  const int16_t cursor = GetAppCursor();
  SetAppCursor(kWatchCursor);
  FocusDesignWindow();
  const double radians = DegToRad(angle);
  InvalidateDesignArea(design, *bounds);
  // Snapped before use, and it is this snapped centre that goes into the undo record, so a repeat
  // turns about the same point.
  SnapToGrid(&centre, false);
  MarkSelectedPinTies(design);

  // The first shift collects the old area in before and the last one the new area in after;
  // scratch takes the positions near the origin, which are not redrawn.
  Rect before = kEmptyBounds, after = kEmptyBounds, scratch = kEmptyBounds;
  // Centre at the origin.
  const Point toOrigin{int16_t(-centre.v), int16_t(-centre.h)};
  // With the centre at h 100, v 50, a point at h 110, v 50 goes to h 10, v 0, a kRotateQuarter
  // takes it to h 0, v -10, and the shift back to h 100, v 40. Objects, net points and texts must
  // all make the same three moves, or they come apart.
  OffsetSelectedObjects(design, toOrigin, &before, &scratch);
  TransformMovingNetPoints(
      design, [toOrigin](Point* p) { AddPt(toOrigin, p); }, &before, &scratch);
  OffsetMovingTexts(design, toOrigin, &before, &scratch);

  // Turn.
  TransformMovingNetPoints(
      design, [step, radians](Point* p) { RotatePointByStep(p, step, kOrigin, radians); }, nullptr, nullptr);
  // Lets a text turn along with its selected object even if the text itself is not selected. The
  // index is cast to uint16_t, so -1 reads entry 65535, and the vector has to be long enough for
  // that.
  const std::vector<bool> numbers = SelectedObjectNumbers(design);
  for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next)
    if (BitTst(HandleAs<DesignObject>(h)->flags, 0)) RotateObject(h, step, kOrigin, radians);
  for (TextRecord* t = design->textListHead; t; t = t->next)
    if (TextFlag(t, kTextSelected2) || numbers[uint16_t(t->stored.objectIndex)])
      RotateTextRecord(t, step, kOrigin, radians);

  // Back, gathering the new selection bounds.
  OffsetSelectedObjects(design, centre, &scratch, &after);
  TransformMovingNetPoints(
      design, [centre](Point* p) { AddPt(centre, p); }, &scratch, &after);
  OffsetMovingTexts(design, centre, &scratch, &after);
  Rect selection = kEmptyBounds;
  for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    const DesignObject* o = HandleAs<DesignObject>(h);
    if (!BitTst(o->flags, 0)) continue;
    AddToBounds(&selection, OutsetRect(o->bounds, kObjectMargin));
  }
  // A tie is a single point and would give an empty rectangle, so the margin gives it an area: at
  // h 100, v 50 it covers h 75 to 125 and v 25 to 75.
  ForEachDesignTie(design, [&](TieRecord* tie) {
    if (BitTst(tie->viaFlags, kTieMovingBit))
      AddToBounds(&selection, OutsetRect(RectOfPoints(tie->point, tie->point), kTieMargin));
  });
  for (TextRecord* t = design->textListHead; t; t = t->next)
    if (TextFlag(t, kTextSelected2)) AddToBounds(&selection, t->stored.bounds);
  if (EmptyRect(&selection)) selection = kEmptyBounds;

  InvalidateDesignArea(design, before);
  InvalidateDesignArea(design, after);
  InvalidateDesignArea(design, selection);
  if (!EmptyRect(&selection)) InvalidateDesignArea(design, OutsetRect(selection, 20));
  *bounds = selection;
  // Both copies and the caller's bounds must agree, since the next command starts from the stored
  // selection bounds.
  EditFields(design)->selectionBounds = selection;
  EditState(design)->selectionFrame = selection;
  MarkDesignChanged();
  // RepeatRecordedRotation reads these same three values back, so a new parameter of the rotation
  // must be added in both places.
  UndoParameters undo{};
  undo.point = centre;
  undo.step = step;
  undo.angle = angle;
  RecordUndo(kUndoRotation, undo);
  SetAppCursor(cursor);
}

void IncrementalRotate(int16_t windowKind, Rect* bounds) {
  if (!bounds || EmptyRect(bounds)) return;
  const int16_t step = ChannelRotationStep();
  int16_t angle = 0;
  // Fixed steps turn about the middle of the bounds with angle 0; for a free turn both values are
  // replaced below.
  Point centre = RectCentre(bounds);
  if (step == kRotateFree) {
    ShowErrorAlert(
        std::string_view("This  incremental  rotation method should only be used to rotate copper tracks & round "
                         "pads."));
    // The last angle and centre are offered as the starting values of the question.
    if (LibraryChannel* channel = Channel()) {
      angle = channel->incrementalAngle;
      centre = channel->incrementalCentre;
    }
    // When this answers false nothing is turned and the channel keeps its earlier values. The hook
    // is called without a check, so it must be installed by then.
    if (!gBoardEditingHooks.askIncrementalRotation(&angle, &centre)) return;
    if (LibraryChannel* channel = Channel()) {
      channel->incrementalAngle = angle;
      channel->incrementalCentre = centre;
    }
  }
  RotateSelection(windowKind, bounds, step, angle, centre);
}

void IncrementalRotateSelection(int16_t windowKind) {
  DesignRecord* design = gCurrentDesign;
  if (windowKind != kDesignWindowKind || !design) return;
  // Works on a copy, written back afterwards; if the rotation returns early the copy is unchanged
  // and so are the stored bounds.
  Rect bounds = EditFields(design)->selectionBounds;
  IncrementalRotate(windowKind, &bounds);
  EditFields(design)->selectionBounds = bounds;
}

void RepeatRotation(int16_t windowKind, Rect* bounds, const RotationRecord& rotation) {
  RotateSelection(windowKind, bounds, rotation.step, rotation.angle, rotation.centre);
}

void RepeatRecordedRotation(int16_t windowKind) {
  DesignRecord* design = gCurrentDesign;
  UndoParameters undo;
  // undo is not initialised, so it may be read only after GetUndoParameters has succeeded; the
  // order of the tests ensures this.
  if (windowKind != kDesignWindowKind || !design || !GetUndoParameters(design, &undo)) return;
  Rect bounds = EditFields(design)->selectionBounds;
  // Turns the present selection about the recorded centre, not its own middle, so a selection
  // elsewhere swings round that point. RotateSelection records this turn as an undo step again.
  RepeatRotation(windowKind, &bounds, RotationRecord{undo.point, undo.step, undo.angle});
  EditFields(design)->selectionBounds = bounds;
}
