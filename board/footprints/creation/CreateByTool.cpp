/*
 * Makes one object, or a placeholder text, from the current tool and a start and end point.
 * CreateByTool reads the tool state into a Creation, sets the globals the generators use and runs
 * Dispatch inside a failure frame. Dispatch picks a routine by element kind; it checks sizes or
 * lets the user drag first, and then MakeObject begins the object, lets the routine add elements,
 * names it and finishes it. A refusal thus happens before an object exists, and a failure raised
 * later is undone by UndoPartialCreation.
 */
#include "board/footprints/creation/CreateByTool.h"

#include <algorithm>
#include <cstdlib>

#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRunState.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/state/EditingState.h"
#include "board/footprints/creation/DragPreviews.h"
#include "board/footprints/creation/InternalFootprint.h"
#include "board/footprints/creation/ToolObjects.h"
#include "board/footprints/generators/ChipCarriers.h"
#include "board/footprints/generators/GeneratedPads.h"
#include "board/footprints/generators/GeneratorState.h"
#include "board/footprints/generators/InLineGenerators.h"
#include "board/footprints/generators/KindNames.h"
#include "board/footprints/generators/ToAndArrayGenerators.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/GeneratorSettings.h"
#include "kit/BitStrings.h"
#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Events.h"

// Read by PlaceholderText alone, which stores it in the objectIndex of the new text; the option
// below goes into its reserved field.
int16_t gPlaceholderTextType = 0;
int16_t gPlaceholderTextOption = 0;
// Not owned here. While it points to a list with entries, the placeholder footprint is made from
// those pins and gets no name; the list must live until the creation has returned.
const std::vector<std::string>* gPlaceholderPinNames = nullptr;

namespace {

// What one creation works with.
struct Creation {
  // Tools that drag treat e as an offset from s, not as a position. Snapping changes s, and
  // CreateByTool hands the changed point back to its caller.
  Point s, e;           // start point and end point (or extent)
  // Routines copy this before WarnPadIdModified, which takes the address of the hole and may
  // change it.
  int16_t hole;         // the working hole
  CreationToolState t;  // the tool of the target
  int16_t target;       // 264, 265 or 266
  int16_t windowKind;   // as called (266 creations are called for 264)
  bool names;           // kind names are made (design and internal footprint)
  bool draw, pointsGiven, outline;
};

// A footprint window gets its values from the editor's object, a design window from
// gCurrentDesign. Without that source the result is false and nothing is created.
bool ReadToolState(int16_t windowKind, CreationToolState* t) {
  if (windowKind == kFootprintWindowKind) return gEditorCreation && gEditorCreation->readToolState(t);
  DesignRecord* g = gCurrentDesign;
  if (!g) return false;
  t->elementKind = ToolElementKind(g);
  // The pad kind chosen in the tool palette; 0 when the tool has no pad choice, so users of it
  // need a fallback.
  t->padShape = ViewState(g)->paletteSubValue;
  t->layer = DrawFields(g)->currentLayer;
  t->gridStep = g->placeGridStep;
  t->lineWidth = ClampToInt16(g->toolLineWidth);
  t->settings = g->windowSettings;
  t->padGap = g->padGap;
  t->minimumRing = g->minimumAnnularRing;
  t->pool = g->labelPool;
  return true;
}

void Snap(Point* p) { SnapToGrid(p, false); }

bool Begin(const Creation& c, Handle* object) { return BeginToolObject(c.target, object); }
void Finish(const Creation& c, Handle object) { FinishToolObject(c.target, object, gCreationPool, c.draw); }
// Reads gFootprintNameValues, so it can run only after the elements are made: PadPair, for one,
// sets those values while it fills the object.
void Name(const Creation& c, int16_t kind) {
  if (c.names) FootprintKindName(kind, gFootprintNameValues, gGeneratedName);
}

// Begins the target's object, lets fill make its elements, names it by the
// kind (none for 0) and finishes it; false when no object could be had.
template <typename Fill>
bool MakeObject(Creation& c, int16_t nameKind, Fill fill) {
  // An object that was begun is finished even if fill added nothing, since fill has no way to
  // report a refusal. Checks that can refuse belong before this call; a failure raised inside fill
  // leaves through the frame in CreateByTool.
  Handle object = 0;
  if (!Begin(c, &object)) return false;
  fill(object);
  if (nameKind) Name(c, nameKind);
  Finish(c, object);
  return true;
}

// One element made from 32-bit values; the object's bounds become its bounds.
void AddSingleElement(Handle object, int32_t p1, int32_t p2, int32_t p3, int32_t p4, int16_t pin, uint16_t flags,
                      int16_t kind, int16_t layer, Point at, const WideRect& bounds) {
  // The meaning of the numbers depends on the kind. Lines pass width and the two offsets, holes
  // their size twice. Arcs put the start angle in p4 and the sweep in pin, and areas use pin for
  // the obstacle kind.
  AppendGeneratedElement(object, p1, p2, p3, p4, pin, flags, kind, layer, at.h, at.v, bounds);
  UnionElementBounds(object);
}

// Sorts the two points and widens on all sides, in 32 bits so that points near the 16-bit limits
// do not wrap. Points h 20, v 10 and h 40, v 5 with grow 3 give left 17, top 2, right 43, bottom
// 13.
WideRect Around(Point a, Point b, int32_t grow) {
  return WideRect{std::min<int32_t>(a.h, b.h) - grow, std::min<int32_t>(a.v, b.v) - grow,
                  std::max<int32_t>(a.h, b.h) + grow, std::max<int32_t>(a.v, b.v) + grow};
}

// ---- Pads, holes, targets, points -----------------------------------------------------------

bool SinglePad(Creation& c, int16_t kind) {
  int16_t hole = c.hole;
  WarnPadIdModified(gPadSize, &hole, c.t.minimumRing);
  // Only gap pads need a hole smaller than the pad; other kinds are made whatever the hole is.
  if (IsGapPadKind(kind) && hole >= gPadSize) return false;
  return MakeObject(c, kind, [&](Handle object) {
    // Counted inside the fill, so a refused pad uses up no number.
    ++gPadNumberCounter;
    Snap(&c.s);
    MakePad(c.s.h, c.s.v, gPadSize, hole, kind, c.t.padGap, c.t.layer, gPadNumberCounter, c.target, object, true);
  });
}

bool Hole(Creation& c) {
  return MakeObject(c, kNoElementKind, [&](Handle object) {
    Snap(&c.s);
    // The hole is 0 whenever the surface-mount tool is set, and the creation still counts as done.
    if (c.hole == 0) return;  // an empty object
    // The bounds reach half the hole plus 1 in each direction: a hole of 35 gives 17 + 1 = 18.
    AddSingleElement(object, c.hole, c.hole, 0, 0, 0, 0, kHoleKind, c.t.layer, c.s, Around(c.s, c.s, c.hole / 2 + 1));
  });
}

bool Target(Creation& c) {
  int16_t hole = 1;
  WarnPadIdModified(gPadSize, &hole, c.t.minimumRing);
  if (hole >= gPadSize) return false;
  // With Shift, one target on every layer.
  const bool everyLayer = IsKeyDown(kVKShift);
  return MakeObject(c, kNoElementKind, [&](Handle object) {
    Snap(&c.s);
    const int16_t first = everyLayer ? 1 : c.t.layer, last = everyLayer ? 32 : c.t.layer;
    // The last argument is true for the final layer only, as it is for the last pad in PadPair.
    for (int16_t layer = first; layer <= last; ++layer)
      MakePad(c.s.h, c.s.v, gPadSize, hole, kTargetKind, c.t.padGap, layer, 1, c.target, object, layer == last);
  });
}

bool PointElement(Creation& c) {
  return MakeObject(c, kNoElementKind, [&](Handle object) {
    // Goes on layer 32 whatever the current layer is.
    AddSingleElement(object, 0, 0, 0, 0, 0, 0, kPointElementKind, 32, c.s, Around(c.s, c.s, 1));
  });
}

// ---- Lines, shapes, frames, arcs, triangles --------------------------------------------------

bool Line(Creation& c, int16_t kind) {
  // An offset from the start. The test for zero is made on the offset as dragged, before the end
  // is snapped.
  Point d = c.e;
  if (!c.pointsGiven) {
    Snap(&c.s);
    DragLine(c.s, &d, c.t.lineWidth, c.windowKind);
  }
  if (d.h == 0 && d.v == 0) return false;
  return MakeObject(c, kNoElementKind, [&](Handle object) {
    Point a = c.s;
    Snap(&a);
    // The end is built from the snapped start and then snapped itself, so both ends lie on the
    // grid; the clamp keeps the sum within 16 bits.
    Point b{ClampToInt16(a.v + d.v), ClampToInt16(a.h + d.h)};
    Snap(&b);
    const bool flagged = kind != kLineKind;
    // Ticked lines get a fixed margin of 50, plain ones half their width plus 1.
    const WideRect bounds = Around(a, b, flagged ? 50 : c.t.lineWidth / 2 + 1);
    int32_t dh = b.h - a.h, dv = b.v - a.v;
    // A horizontal line runs left to right, a vertical one top to bottom, a
    // slanted one left to right.
    if (!flagged && (dh < 0 || (dh == 0 && dv < 0))) {
      // With the start at h 100, v 0 and the end at h 40, v 10 the offsets are -60 and 10; the
      // line is stored from the end with 60 and -10. Ticked kinds skip this and keep the direction
      // in which they were drawn.
      a = b;
      dh = -dh;
      dv = -dv;
    }
    AddSingleElement(object, c.t.lineWidth, dh, dv, 0, 0, flagged ? 1 : 0, kind, c.t.layer, a, bounds);
    if (flagged) BitSet(HandleAs<DesignObject>(object)->flags, kObjectFlaggedToolBit);
  });
}

// The dragged (or given) rectangle of a shape tool, validated against the
// line width and snapped; false when nothing is to be made.
bool ShapeRect(Creation& c, bool oval, WideRect* r, int16_t* lineWidth) {
  Point d = c.e;
  if (!c.pointsGiven)
    DrawGeneratorPreview(oval ? kOvalFrameKind : kRectFrameKind, &c.s, &d, c.t.lineWidth, c.windowKind);
  if (d.h == 0 && d.v == 0) return false;
  // Either side shorter than the line width is refused with an alert, measured before snapping.
  if (std::abs(d.h) < c.t.lineWidth || std::abs(d.v) < c.t.lineWidth) {
    AlertImproperDimensioning();
    return false;
  }
  *lineWidth = c.t.gridStep > 0 ? int16_t(std::min<int32_t>(c.t.lineWidth, c.t.gridStep)) : c.t.lineWidth;
  // Snaps the size and not the far corner. The start is used as it is.
  Snap(&d);
  const Point far{ClampToInt16(c.s.v + d.v), ClampToInt16(c.s.h + d.h)};
  *r = Around(c.s, far, 0);
  return true;
}

// Indexed by gObstacleKind. Shape reads it for 1 to 5 only, so entry 0 just keeps the numbers in
// line.
constexpr const char* kAreaNames[] = {"", "OUTLINE", "AVOID", "NOVIA", "KEEPOUT", "TEXT"};

bool Shape(Creation& c, int16_t kind) {
  const bool oval = kind == kOvalFrameKind || kind == kOvalFilledKind || kind == kAreaOvalKind;
  WideRect r{};
  int16_t lineWidth = 0;
  if (!ShapeRect(c, oval, &r, &lineWidth)) return false;
  return MakeObject(c, kNoElementKind, [&](Handle object) {
    const bool area = kind == kAreaRectKind || kind == kAreaOvalKind;
    int16_t made = kind;  // an area's outline is an ordinary rectangle or oval
    if (kind == kAreaRectKind) made = kRectFrameKind;
    if (kind == kAreaOvalKind) made = kOvalFrameKind;
    int16_t obstacle = 0;
    // An area tool with an obstacle kind outside 1 to 5 makes a plain outline without name or area
    // bit.
    if (area && gObstacleKind >= 1 && gObstacleKind <= 5) {
      obstacle = gObstacleKind;
      BitSet(HandleAs<DesignObject>(object)->flags, kObjectAreaBit);
      Str255 name;
      CToPStr(kAreaNames[obstacle], name);
      // Interned into a local first; the object is looked up again afterwards, so no pointer into
      // it is held across the call.
      NameEntry entry;
      InternNameEntry(name, &entry, gCreationPool);
      HandleAs<DesignObject>(object)->name = entry;
    }
    AddSingleElement(object, lineWidth, r.right - r.left, r.bottom - r.top, 0, obstacle, 0, made, c.t.layer,
                     Point{int16_t(r.top), int16_t(r.left)}, r);
  });
}

bool Frame(Creation& c, int16_t kind) {
  WideRect r{};
  int16_t lineWidth = 0;
  // The arc frame is dragged with an oval preview, the line frame with a rectangle.
  if (!ShapeRect(c, kind == kArcFrameKind, &r, &lineWidth)) return false;
  return MakeObject(c, kNoElementKind, [&](Handle object) {
    if (kind == kLineFrameKind) {
      // Top left to right, right side down, bottom right to left, left side up.
      const Point corners[5] = {{int16_t(r.top), int16_t(r.left)},
                                {int16_t(r.top), int16_t(r.right)},
                                {int16_t(r.bottom), int16_t(r.right)},
                                {int16_t(r.bottom), int16_t(r.left)},
                                {int16_t(r.top), int16_t(r.left)}};
      // All four sides run the same way round with the same kind, which keeps the ticks on the
      // same side of the path all round.
      for (int i = 0; i < 4; ++i) {
        const Point a = corners[i], b = corners[i + 1];
        AppendGeneratedElement(object, lineWidth, b.h - a.h, b.v - a.v, 0, 0, 1, kTickedLineLeftKind, c.t.layer, a.h,
                               a.v, Around(a, b, 50));
      }
    } else {
      // Four quarter arcs, each given the rectangle of the whole oval and told apart by their
      // start angle.
      for (int16_t start : {0, 90, 180, 270})
        AppendGeneratedElement(object, lineWidth, 0, 0, start, 90, 0, kTickedArcOutKind, c.t.layer, r.left, r.top, r);
    }
    // Done once after the last piece, so the bounds take in all of them.
    UnionElementBounds(object);
    BitSet(HandleAs<DesignObject>(object)->flags, kObjectFlaggedToolBit);
  });
}

// The end and rectangle of an arc or triangle dragged from the snapped
// start; false when nothing is to be made: no move, or a drag smaller than
// the line width (in either direction, or with `both` in both).
bool DraggedFigure(Creation& c, int16_t kind, bool both, Point* end, Rect* r, int16_t* startAngle) {
  // Arcs and triangles come from a drag in every case: the given end point is not read here. The
  // end begins at the start point, so a drag without movement is recognised by the two being
  // equal.
  Snap(&c.s);
  *end = c.s;
  *r = Rect{0, 0, 0, 0};
  if (kind == kTriangleFrameKind || kind == kTriangleFilledKind)
    DragTriangle(c.s, end, r, kind == kTriangleFilledKind, c.t.lineWidth, c.windowKind);
  else
    DragArc(c.s, end, r, startAngle, kind == kArcWedgeKind, c.t.lineWidth, c.windowKind);
  if (end->h == c.s.h && end->v == c.s.v) return false;
  const bool narrowH = std::abs(end->h - c.s.h) < c.t.lineWidth;
  const bool narrowV = std::abs(end->v - c.s.v) < c.t.lineWidth;
  // With a line width of 10, a drag of 50 by 4 is too narrow for an arc, but allowed for a
  // triangle, which is refused only if both directions are too small.
  if (both ? narrowH && narrowV : narrowH || narrowV) {
    AlertImproperDimensioning();
    return false;
  }
  return true;
}

bool Arc(Creation& c, int16_t kind) {
  Point end;
  Rect r;
  int16_t startAngle = 0;
  if (!DraggedFigure(c, kind, false, &end, &r, &startAngle)) return false;
  return MakeObject(c, kNoElementKind, [&](Handle object) {
    // Ticked arcs have their bounds widened by 50 on every side, the same margin as ticked lines.
    const bool flagged = kind == kTickedArcInKind || kind == kTickedArcOutKind;
    AddSingleElement(object, c.t.lineWidth, 0, 0, startAngle, 90, flagged ? 1 : 0, kind, c.t.layer, c.s,
                     InsetWide(Widen(r), flagged ? -50 : 0, flagged ? -50 : 0));
    if (flagged) BitSet(HandleAs<DesignObject>(object)->flags, kObjectFlaggedToolBit);
  });
}

bool Triangle(Creation& c, int16_t kind) {
  Point end;
  Rect r;
  int16_t unused = 0;
  if (!DraggedFigure(c, kind, true, &end, &r, &unused)) return false;
  return MakeObject(c, kNoElementKind, [&](Handle object) {
    // Stored as the start and the offset to the dragged end; the rectangle from the drag serves as
    // bounds.
    AddSingleElement(object, c.t.lineWidth, end.h - c.s.h, end.v - c.s.v, 0, 0, 0, kind, c.t.layer, c.s, Widen(r));
  });
}

// ---- Pad pairs and the placeholder text -------------------------------------------------------

bool PadPair(Creation& c, int16_t kind) {
  int16_t hole = c.hole;
  const bool throughHole = kind == kPadPairKind;
  if (throughHole) WarnPadIdModified(gPadSize, &hole, c.t.minimumRing);
  return MakeObject(c, kind, [&](Handle object) {
    Snap(&c.s);
    int16_t shape = c.t.padShape;
    // Covers a tool without a pad choice, whose shape is 0, and any kind outside the flat range
    // from round to standing rectangle.
    if (shape < kRoundPadKind || shape > kRectPadVKind) shape = kRoundPadKind;
    const int32_t space = throughHole ? gPadPairSpace : gSmtPadSpace;
    for (int i = 0; i < 2; ++i) {
      ++gPadNumberCounter;
      // The first pad sits on the start point and the second one space to its right, with
      // consecutive pad numbers.
      const int32_t h = c.s.h + i * space;
      if (throughHole)
        MakePad(h, c.s.v, gPadSize, hole, shape, c.t.padGap, c.t.layer, gPadNumberCounter, c.target, object, i == 1);
      else
        MakeSurfacePad(h, c.s.v, c.t.layer, gPadNumberCounter, c.target, object, i == 1);
    }
    // The body lies between the pads.
    const int16_t width = throughHole ? gPadSize : gSmtPadWidth;
    // Taken before the body is added. If the pads are 60 wide and their bounds run from -30 to
    // 230, the inset of 60 puts the body at 30 to 170, just between them. The bounds are then set
    // to those of the pads again.
    const Rect bounds = UnionElementBounds(object);
    AppendBodyShape(object, kRectFrameKind, InsetWide(Widen(bounds), width, 0), 1);
    HandleAs<DesignObject>(object)->bounds = bounds;
    // Read later by Name, once this fill has returned.
    SetNameValues(width, throughHole ? hole : 0, space);
  });
}

bool PlaceholderText(Creation& c) {
  DesignRecord* g = gCurrentDesign;
  // Text records belong to a design, so neither an internal footprint nor an editor window can
  // take one.
  if (c.target != kDesignWindowKind || !g) return false;
  TextRecord* text = NewTextRecord(&g->textListHead, &g->textListTail);
  // Leaves through the failure frame of CreateByTool, which undoes the creation and returns false.
  if (!text) RaiseFailure(kErrNoMemory);
  TextStyle style{};
  CopyTextStyleParts(g->defaultStyle ? g->defaultStyle : DefaultTextStyle(), &style, 1 | 2 | 4);
  SetTextStyleSize(&style, g->textSize);
  SetTextStyleFace(&style, 0);
  text->style = g->textStyles ? InternTextStyle(&style, g->textStyles) : nullptr;
  Str255 mark;
  CToPStr("?", mark);
  InternTextString(mark, text, gCreationPool);
  // Follows the style and the string because the size of the text depends on both; the bounds are
  // moved to the start point afterwards.
  ComputeTextBounds(text, gCreationPool);
  OffsetRect(&text->stored.bounds, c.s.h, ClampToInt16(c.s.v - g->textSize));
  text->stored.pinNode = kTextFreeDrawing;
  text->stored.layer = c.t.layer;
  text->stored.objectIndex = gPlaceholderTextType;
  text->stored.reserved = gPlaceholderTextOption;
  return true;
}

// ---- Generators ------------------------------------------------------------------------------

// The variant of the dual-in-line tools: vertical or horizontal rows by the
// tool, small outlines for the surface-mount tool, surface-mount
// dual-in-line whenever the pitch is 50 (the pitch wins).
int16_t DualInLineVariant(int16_t kind) {
  // Only the direction is taken from the kind. A kSoicHKind tool with the surface-mount flag off
  // and a pitch other than 50 gives kDipHKind.
  const bool vertical = kind == kDipVKind || kind == kSmDipVKind || kind == kSoicVKind;
  if (gIcPadSpace == 50) return vertical ? kSmDipVKind : kSmDipHKind;
  if (gSurfaceMountTool) return vertical ? kSoicVKind : kSoicHKind;
  return vertical ? kDipVKind : kDipHKind;
}

bool IsDualInLineKind(int16_t kind) {
  // Relies on the small-outline and surface-mount kinds having consecutive numbers from
  // kSmDipVKind to kSoicHKind.
  return kind == kDipVKind || kind == kDipHKind || (kind >= kSmDipVKind && kind <= kSoicHKind);
}
bool IsDbKind(int16_t kind) {
  return kind == kDConnectorVKind || kind == kDConnectorHKind || kind == kDConnectorMirroredVKind ||
         kind == kDConnectorMirroredHKind;
}

// The current design's layer types (none: every slot's type unknown).
const int16_t* LayerAttributes() {
  // Kept static because a pointer to it is returned.
  static const int16_t kNoAttributes[32] = {};
  return gCurrentDesign ? gCurrentDesign->layerAttributes : kNoAttributes;
}

bool Generator(Creation& c, int16_t kind) {
  int16_t hole = c.hole;
  // The hole against the generator's pad: the dual-in-line packages are made
  // whatever it comes to, the connectors and TOs only with a hole smaller
  // than their pad.
  int16_t padSize = 0;
  if (IsDualInLineKind(kind)) {
    WarnPadIdModified(gIcPadWidth, &hole, c.t.minimumRing);
  } else if (IsDbKind(kind) || kind == kToPackageKind || kind == kEuroConnectorKind) {
    padSize = kind == kEuroConnectorKind ? 60 : gPadSize;
    WarnPadIdModified(padSize, &hole, c.t.minimumRing);
    if (hole >= padSize) return false;
  } else if (kind == kChipCarrierKind && gChipCarrierStyle == -1 && !gDesignDefaults) {
    // The custom style reads its sizes from gDesignDefaults, so it is refused here, before the
    // fill below uses that pointer.
    return false;
  }
  // The placeholder the engineering-change import asks for has no name.
  const bool pinList = kind == kPlaceholderFootprintKind && gPlaceholderPinNames && !gPlaceholderPinNames->empty();
  return MakeObject(c, pinList ? int16_t(kNoElementKind) : kind, [&](Handle object) {
    Snap(&c.s);
    const int16_t layer = c.t.layer, target = c.target;
    // The custom forms of the TO package and chip carrier are tested ahead of the standard ones,
    // which share their kind and would otherwise catch them.
    if (IsDualInLineKind(kind)) {
      MakeDualInLine(c.s, DualInLineVariant(kind), object, c.outline, hole, layer, target);
    } else if (IsDbKind(kind)) {
      MakeDbConnector(c.s, kind, gConnectorMirrored != 0, c.outline, object, hole, layer, target);
    } else if (kind == kToPackageKind && gToCustom) {
      MakeCustomTo(c.s, object, c.t.settings, hole, layer, target);
    } else if (kind == kToPackageKind) {
      StandardToFront(c.s, object, hole, layer, target);
    } else if (kind == kEuroConnectorKind) {
      MakeEuro(c.s, gEuroStyle, c.outline, object, hole, layer, target);
    } else if (kind == kChipCarrierKind && gChipCarrierStyle == -1) {
      MakeCustomChipCarrier(gDesignDefaults->chipCarrier, c.s, target, object, layer, c.outline);
    } else if (kind == kChipCarrierKind) {
      MakeChipCarrier(c.s, c.e, object, c.outline, c.pointsGiven, hole, layer, target);
    } else if (kind == kFlatPackKind) {
      MakeFlatPack(c.s, c.e, object, c.outline, c.pointsGiven, hole, layer, target);
    } else if (pinList) {
      MakePlaceholderFootprint(c.s, target, object, *gPlaceholderPinNames, LayerAttributes());
    } else if (kind == kPlaceholderFootprintKind) {
      MakeUnknownFootprint(c.s, object, hole, layer, target, c.outline, LayerAttributes());
    }
  });
}

// The corner and extent of a drag-sized footprint: dragged out, or given.
void DraggedArea(Creation& c, Point* corner, Point* extent) {
  // Turns a drag in any direction into a top-left corner and a positive size. A start at v 100, h
  // 100 with an offset of v -40, h 30 gives the corner v 60, h 100 and the size 40 by 30.
  Point d = c.e;
  if (!c.pointsGiven) DrawGeneratorPreview(kRectFrameKind, &c.s, &d, c.t.lineWidth, c.windowKind);
  *corner =
      Point{std::min<int16_t>(c.s.v, ClampToInt16(c.s.v + d.v)), std::min<int16_t>(c.s.h, ClampToInt16(c.s.h + d.h))};
  *extent = Point{ClampToInt16(std::abs(int32_t(d.v))), ClampToInt16(std::abs(int32_t(d.h)))};
}

bool EdgeConnector(Creation& c, int16_t kind) {
  Point corner, d;
  DraggedArea(c, &corner, &d);
  if (d.h < c.t.lineWidth || d.v < c.t.lineWidth || c.t.gridStep < 1) {
    AlertImproperDimensioning();
    return false;
  }
  // A line wider than the grid step is cut to the step plus 2: width 50 on a step of 25 gives 27,
  // while width 20 stays 20.
  const int16_t fingerWidth = c.t.lineWidth > c.t.gridStep ? ClampToInt16(c.t.gridStep + 2) : c.t.lineWidth;
  return MakeObject(c, kind, [&](Handle object) {
    MakeEdgeConnector(object, corner, d, kind, fingerWidth, c.t.gridStep, c.t.layer, c.target);
  });
}

bool PadArray(Creation& c) {
  Point corner, d;
  DraggedArea(c, &corner, &d);
  // A click without a drag makes the grid array from the defaults, but only in a footprint window;
  // elsewhere nothing is made.
  if (d.h == 0 && d.v == 0) {
    if (c.target != kFootprintWindowKind || !gDesignDefaults) return false;
    return MakeObject(c, kNoElementKind, [&](Handle object) {
      MakeGridArray(gDesignDefaults->gridArray, corner, c.target, object, c.outline);
    });
  }
  if (d.h < gPadSize || d.v < c.t.lineWidth || c.t.gridStep < 1) {
    AlertImproperDimensioning();
    return false;
  }
  // Limits the pad to seven tenths of the step so that neighbours keep a gap: a step of 50 allows
  // 35, even if the tool asks for 60.
  int16_t padSize = ClampToInt16(std::min<int32_t>(gPadSize, c.t.gridStep * 7 / 10));
  int16_t hole = c.hole;
  WarnPadIdModified(padSize, &hole, c.t.minimumRing);
  if (hole >= padSize) return false;
  // The minimum of 2 is applied after the hole test, so it cannot make an unsuitable hole pass.
  padSize = std::max<int16_t>(padSize, 2);
  return MakeObject(c, kPadArrayKind, [&](Handle object) {
    MakePadArray(object, corner, d, c.t.gridStep, padSize, hole, c.t.padShape, c.t.padGap, c.t.layer, c.target);
  });
}

bool Dispatch(Creation& c) {
  const int16_t kind = c.t.elementKind;
  // Flashed pads are recognised by a predicate and have no cases below.
  if (IsFlashedPadKind(kind)) return SinglePad(c, kind);
  switch (kind) {
    case kNoElementKind:
      // No tool kind still makes an object, only an empty one, and reports success. A kind without
      // a case returns false.
      return MakeObject(c, kNoElementKind, [](Handle) {});
    case kLineKind:
    case kTickedLineKind:
    case kTickedLineRightKind:
    case kTickedLineLeftKind:
      return Line(c, kind);
    case kRectFrameKind:
    case kRectFilledKind:
    case kAreaRectKind:
    case kOvalFrameKind:
    case kOvalFilledKind:
    case kAreaOvalKind:
      return Shape(c, kind);
    case kDipVKind:
    case kDipHKind:
    case kSmDipVKind:
    case kSmDipHKind:
    case kSoicVKind:
    case kSoicHKind:
    case kDConnectorVKind:
    case kDConnectorHKind:
    case kDConnectorMirroredVKind:
    case kDConnectorMirroredHKind:
    case kToPackageKind:
    case kChipCarrierKind:
    case kFlatPackKind:
    case kEuroConnectorKind:
    case kPlaceholderFootprintKind:
      return Generator(c, kind);
    case kPlaceholderTextKind:
      return PlaceholderText(c);
    case kHoleKind:
      return Hole(c);
    case kTargetKind:
      return Target(c);
    case kEdgeConnectorHKind:
    case kEdgeConnectorVKind:
      return EdgeConnector(c, kind);
    case kPadArrayKind:
      return PadArray(c);
    case kArcKind:
    case kArcWedgeKind:
    case kTickedArcInKind:
    case kTickedArcOutKind:
      return Arc(c, kind);
    case kPadPairKind:
    case kSmtPadPairKind:
      return PadPair(c, kind);
    case kTriangleFrameKind:
    case kTriangleFilledKind:
      return Triangle(c, kind);
    case kPointElementKind:
      return PointElement(c);
    case kLineFrameKind:
    case kArcFrameKind:
      return Frame(c, kind);
    default:
      return false;
  }
}

// What a failed creation made is taken away again.
void UndoPartialCreation(const Creation& c, Handle tailBefore, TextRecord* textTailBefore) {
  if (c.target == kInternalFootprintKind) {
    // Discarded only while it is still being built; a finished internal footprint is left alone.
    if (gInternalFootprint.building) DiscardInternalFootprint();
    return;
  }
  DesignRecord* g = gCurrentDesign;
  if (c.target != kDesignWindowKind || !g) return;
  // Records after the old tail are the new ones. If there was no tail the list was empty, so
  // everything in it is new.
  TextRecord* t = textTailBefore ? textTailBefore->next : g->textListHead;
  while (t) {
    // Read before the record is deleted, since the link goes with it.
    TextRecord* next = t->next;
    DeleteTextRecord(t, &g->textListHead, &g->textListTail);
    t = next;
  }
  // Removes the last object if the tail has changed since the creation began, so an older object
  // is never taken.
  if (g->objectListTail && g->objectListTail != tailBefore) DiscardDesignObject(g, g->objectListTail);
}

}  // namespace

bool CreateByTool(Point* start, Point* end, int16_t windowKind, bool toInternal, bool draw, bool pointsGiven,
                  bool outline, const EditorCreation* editor) {
  if (!start || !end) return false;
  // The editor's share for this creation only: a creation the editor's own
  // routines start inside it finds it as well.
  struct EditorShare {
    const EditorCreation* kept = gEditorCreation;
    // Runs on every way out, including the early return below, and so puts back the share of an
    // enclosing creation.
    ~EditorShare() { gEditorCreation = kept; }
  } share;
  if (windowKind == kFootprintWindowKind) gEditorCreation = editor;
  Creation c{};
  c.s = *start;
  c.e = *end;
  c.hole = gSurfaceMountTool ? 0 : gHoleSize;
  if (!ReadToolState(windowKind, &c.t)) return false;
  c.windowKind = windowKind;
  c.target = toInternal ? int16_t(kInternalFootprintKind) : windowKind;
  // Depends on the calling window and not the target, because internal footprints are called for
  // the design window and need names too.
  c.names = windowKind == kDesignWindowKind;
  c.draw = draw;
  c.pointsGiven = pointsGiven;
  c.outline = outline;
  // These four must be set before Dispatch: the code it calls takes pad shape, step, target and
  // pool from the globals, not from the Creation.
  gGeneratorPadShape = c.t.padShape;
  gGeneratorStep = c.t.gridStep;
  gCreationTarget = c.target;
  gCreationPool = c.t.pool;
  DesignRecord* g = gCurrentDesign;
  // Both tails are noted before anything is made; UndoPartialCreation tells new entries from old
  // ones by them.
  const Handle tailBefore = g ? g->objectListTail : 0;
  TextRecord* const textTailBefore = g ? g->textListTail : nullptr;
  bool created = false;
  // A failure raised anywhere below comes back as a code other than 0, while an ordinary refusal
  // gives code 0 with created still false and leaves nothing to undo.
  const int32_t code = ArmFailureFrame([&] { created = Dispatch(c); });
  if (code != 0) {
    UndoPartialCreation(c, tailBefore, textTailBefore);
    created = false;
  }
  // Interning may leave a different pool in the global, so it is stored back in the design, after
  // a failure as well.
  if (c.target == kDesignWindowKind && g && gCreationPool) g->labelPool = gCreationPool;
  *start = c.s;
  return created;
}
