/*
 * Works out which apertures a design needs and fills the aperture table with them.
 * CompileApertureList runs two stages: CollectDesignApertures walks nets and objects and counts
 * uses in gApertureList, then FillApertureTableByUse moves that list into gApertureTable, the most
 * used first. ValidateApertureTable goes the other way: it keeps the table's apertures and works
 * out afresh the layers on which the design uses them. Both walks share the plot marks on ties and
 * links, so they clear them before and after. The sort dialog at the end sets the options these
 * stages read, and its result chooses between all layers and the layer range.
 */
#include "photoplot/job/ApertureCompiler.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "board/database/connectivity/NetStore.h"
#include "board/database/records/DesignRecord.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/support/SessionLog.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "photoplot/apertures/ApertureTable.h"
#include "photoplot/gerber/GerberOptions.h"
#include "photoplot/shapes/GerberLayer.h"
#include "platform/core/Memory.h"
#include "platform/core/Ticks.h"
#include "platform/ui/Alerts.h"

// Entries run from 1 to gApertureListCount; slot 0 stays unused, hence the extra element.
ApertureListEntry gApertureList[kApertureListCapacity + 1] = {};
int32_t gApertureListCount = 0;
// The layer range includes both ends and counts only when the collection is not asked for all
// layers.
int16_t gSortLayerFrom = 1;
int16_t gSortLayerTo = 32;

namespace {

constexpr int16_t kLineStyle = 7;  // a line width, stored as a round draw code
// Collecting starts no further tie, link or object once the list holds 290 entries. An object
// already begun goes on while the count is at most 297, and CountUse itself refuses new entries at
// the list's capacity.
constexpr int32_t kStopBeforeItem = 290;
constexpr int32_t kStopInsideObject = 297;

bool NoPositiveThermals() { return gDesignDefaults && gDesignDefaults->photoNoPositiveThermals; }
int16_t LineDrawFlag() { return gCombineFlashDraw ? kFlashCode : kDrawCode; }
// Sizes above this are left out of the table; without a defaults record the limit is 400.
int32_t SizeLimit() { return gDesignDefaults ? gDesignDefaults->photoApertureLimit : 400; }

// The apertures an element may use: alternatives any of which it matches,
// the first of them the one a new list entry takes.
struct Candidates {
  ApertureListEntry entries[3];
  int count = 0;
  // Does not check the array's bound. The callers here add at most two alternatives, and the order
  // matters because a new list entry is made from the first.
  void Add(int16_t first, int16_t second, int16_t style, int16_t draw) {
    entries[count++] = ApertureListEntry{first, second, style, draw, 0, 0};
  }
};

// A thermal without positive thermals: the pad's own shape (the spokes are
// a separate round draw code).
void ConvertedThermal(const DesignElement& e, Candidates* c) {
  int16_t a = e.param[0], b = e.param[2];
  switch (e.kind) {
    case kSpokePadRoundKind:
      c->Add(a, b, kStyleRound, kFlashCode);
      return;
    case kSpokePadSquareKind:
      c->Add(a, b, kStyleSquare, kFlashCode);
      return;
    case kSpokePadOvalKind:
    case kSpokePadRectKind: {
      bool round = e.kind == kSpokePadOvalKind;
      // The smaller size goes first and the style carries the direction: an oval with a = 60 and b
      // = 40 becomes 40, 60 in kStyleOvalH, while a = 40 and b = 60 becomes 40, 60 in kStyleOvalV.
      if (a == b)
        c->Add(a, b, round ? kStyleRound : kStyleSquare, kFlashCode);
      else if (b < a)
        c->Add(b, a, round ? kStyleOvalH : kStyleRectH, kFlashCode);
      else
        c->Add(a, b, round ? kStyleOvalV : kStyleRectV, kFlashCode);
      return;
    }
    default:
      c->Add(a, b, e.kind, kFlashCode);
      return;
  }
}

// The extents of a rectangle or oval element: style pairs for equal, taller
// and wider shapes.
void Extents(const DesignElement& e, int16_t square, int16_t wide, int16_t tall, Candidates* c) {
  // The extents may be negative, so their absolute values count. For -50 by 20 the first candidate
  // is 20, 50 in the wide style; the second is 50, 20 in the square or round style, which serves
  // only where such an entry already exists.
  int16_t dx = int16_t(std::abs(e.param[1])), dy = int16_t(std::abs(e.param[2]));
  if (dx == dy)
    c->Add(dx, dy, square, kFlashCode);
  else if (dx < dy)
    c->Add(dx, dy, tall, kFlashCode);
  else
    c->Add(dy, dx, wide, kFlashCode);
  // The others it matches as well.
  if (dx != dy) c->Add(dx, dy, square, kFlashCode);
}

Candidates ElementCandidates(const DesignElement& e) {
  Candidates c;
  const int16_t a = e.param[0];
  const bool thermal = IsGapPadKind(e.kind);
  // The conversion has to come before the flashed pad test: a thermal that passes that test would
  // otherwise keep its own kind as its style.
  if (thermal && NoPositiveThermals()) {
    ConvertedThermal(e, &c);
    return c;
  }
  if (IsFlashedPadKind(e.kind)) {
    // The element's kind serves directly as the aperture style here, so the two numberings have to
    // agree for flashed pads.
    c.Add(a, e.param[2], e.kind, kFlashCode);
    return c;
  }
  switch (e.kind) {
    case kRectFrameKind:
      // A rectangle frame is drawn with a square aperture of the line's width, unlike the other
      // outlines, which take a round one.
      c.Add(a, a, kStyleSquare, LineDrawFlag());
      break;
    case kLineKind:
    case kOvalFrameKind:
    case kArcKind:
    case kArcWedgeKind:
    case kTriangleFrameKind:
    case kTriangleFilledKind:
    case kLinePadKind:
    case kTickedLineKind:
    case kTickedLineRightKind:
    case kTickedLineLeftKind:
    case kTickedArcInKind:
    case kTickedArcOutKind:
      c.Add(a, a, kStyleRound, LineDrawFlag());
      break;
    case kRectFilledKind:
      Extents(e, kStyleSquare, kStyleRectH, kStyleRectV, &c);
      break;
    case kOvalFilledKind:
      Extents(e, kStyleRound, kStyleOvalH, kStyleOvalV, &c);
      break;
    case kMarkerKind:
      // Markers take a fixed round draw aperture of 5, whatever their parameters and whether or
      // not flash and draw are combined.
      c.Add(5, 5, kStyleRound, kDrawCode);
      break;
    // Other kinds yield no candidate, so CountUse skips them.
    default:
      break;
  }
  return c;
}

bool SameAperture(const ApertureListEntry& a, const ApertureListEntry& b) {
  // Use count and layers are left out of the comparison: they describe how an aperture is used,
  // not which one it is.
  return a.firstSize == b.firstSize && a.secondSize == b.secondSize && a.style == b.style && a.drawFlag == b.drawFlag;
}

// A layer number outside 1 to 32, such as 0, counts as all layers.
uint32_t LayerSetOf(int16_t layer) { return (layer >= 1 && layer <= 32) ? LayerBit(layer) : kAllLayers; }

// Counts a use of the aperture: the entry that holds one of the candidates
// (searched from the last), or a new one of the first candidate.
void CountUse(const Candidates& c, int16_t layer, const DesignElement* element) {
  // The entries form the outer loop, so the latest entry that matches any candidate takes the use,
  // even when an earlier entry matches the first candidate.
  for (int32_t i = gApertureListCount; i >= 1; --i)
    for (int k = 0; k < c.count; ++k)
      if (SameAperture(gApertureList[i], c.entries[k])) {
        gApertureList[i].useCount += 1;
        gApertureList[i].layers |= LayerSetOf(layer);
        return;
      }
  // With the list full, uses of entries already in it are still counted above; only new apertures
  // are dropped.
  if (c.count == 0 || gApertureListCount >= kApertureListCapacity) return;
  ApertureListEntry entry = c.entries[0];
  entry.useCount = 1;
  entry.layers = LayerSetOf(layer);
  // A size below 1 is reported, with the element's record in the log when the use came from an
  // element; uses from ties and links pass no element.
  if (entry.firstSize < 1 || entry.secondSize < 1) {
    ShowErrorAlert("Bad apert dimension");
    if (element) DumpElementRecord(*element, 0);
  }
  gApertureList[++gApertureListCount] = entry;
}

int32_t CornerCount(const LinkRecord* link) {
  // The count is cut to what the block really holds, so a stored count of 10 over a block with
  // room for 8 corners gives 8 and no read runs past its end. ElementCount does the same for
  // elements.
  if (!link->corners || link->cornerCount <= 0) return 0;
  return std::min<int32_t>(link->cornerCount, GetHandleSize(link->corners) / kCornerSize);
}

int32_t ElementCount(const DesignObject* o) {
  return o->elements ? std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / kElementSize) : 0;
}

bool Marked(const TrackEnd& t) { return (t.flags & kTrackPlottedMask) != 0; }
// Sets the mark by OR, which leaves the track's other flags as they are.
void Mark(TrackEnd* t) { t->flags = int16_t(t->flags | kTrackPlottedMask); }

// Walks the nets of the design: each net's ties, then its links.
template <typename TieVisit, typename LinkVisit>
void WalkNets(DesignRecord* design, TieVisit&& tieVisit, LinkVisit&& linkVisit) {
  void* p = nullptr;
  // A visitor that returns false ends the whole walk, not just its net. Each index starts at 0 and
  // NextUsedElement moves it on together with the pointer.
  for (int32_t n = 0; design->netStore && NextUsedElement(design->netStore, &n, &p);) {
    auto* net = static_cast<NetRecord*>(p);
    void* q = nullptr;
    for (int32_t t = 0; net->ties && NextUsedElement(net->ties, &t, &q);)
      if (!tieVisit(static_cast<TieRecord*>(q))) return;
    for (int32_t l = 0; net->links && NextUsedElement(net->links, &l, &q);)
      if (!linkVisit(static_cast<LinkRecord*>(q))) return;
    IdleSpinCursor();
  }
}

std::string PointText(Point p) { return std::to_string(p.h) + ", " + std::to_string(p.v); }

}  // namespace

// Writes one element to the session log as a block of lines; a level of 1 or more writes nothing.
void DumpElementRecord(const DesignElement& e, int16_t level) {
  if (level >= 1) return;
  auto log = [](const std::string& text) { WriteLogEntry(text, false); };
  log("*Var1 " + std::to_string(e.param[0]) + " " + std::to_string(e.param[1]) + " " + std::to_string(e.param[2]) +
      " " + std::to_string(e.param[3]));
  log("*NodeIndex " + std::to_string(e.pinIndex));
  // The two flag bytes are logged as one number, the first one high: 1 and 2 give 258.
  log("*Flags " + std::to_string((e.flags[0] << 8) | e.flags[1]));
  log("*typecode " + std::to_string(e.kind));
  log("*layer " + std::to_string(e.layer));
  log("*XyPt " + PointText(e.point));
  // Point takes the vertical value first while PointText prints the horizontal one first, so the
  // log reads left, top and then right, bottom.
  log("*bounds " + PointText(Point{e.bounds.top, e.bounds.left}) + " " +
      PointText(Point{e.bounds.bottom, e.bounds.right}));
  log("----- END ELEMT ---");
}

void AddApertureUse(int16_t firstSize, int16_t secondSize, int16_t style, int16_t layer) {
  // Styles 1 to 6 are flashes with both sizes; kLineStyle uses firstSize for both and ignores
  // secondSize, which is why callers pass 0 there. Any other style is dropped without a count.
  Candidates c;
  if (style >= 1 && style <= 6)
    c.Add(firstSize, secondSize, style, kFlashCode);
  else if (style == kLineStyle)
    c.Add(firstSize, firstSize, kStyleRound, LineDrawFlag());
  else
    return;
  CountUse(c, layer, nullptr);
}

void CollectDesignApertures(bool allLayers) {
  gApertureListCount = 0;
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  // Marks left by an earlier walk would make ties and tracks look counted already, so they go
  // first.
  ClearPlotMarks();
  auto inRange = [allLayers](int16_t layer) { return allLayers || (layer >= gSortLayerFrom && layer <= gSortLayerTo); };
  const bool noPositive = NoPositiveThermals();
  auto full = [] { return gApertureListCount >= kStopBeforeItem; };
  WalkNets(
      design,
      [&](TieRecord* tie) {
        if (full()) return false;
        // The range check on viaStack protects the index into viaStacks below; a tie already
        // marked or without a via stack is passed over and the walk goes on.
        if (BitTst(tie->viaFlags, kTiePlottedBit) || !BitTst(tie->viaFlags, kTieViaStackBit) || tie->viaStack < 0 ||
            tie->viaStack >= kViaStackCount)
          return true;
        for (int16_t layer = 1; layer <= 32; ++layer) {
          if (!inRange(layer)) continue;
          // Layers count from 1, the stack's pads from 0.
          const DesignElement& pad = design->viaStacks[tie->viaStack][layer - 1];
          if (pad.kind <= kNoElementKind) continue;
          if (!noPositive) {
            AddApertureUse(pad.param[0], pad.param[2], pad.kind, layer);
          } else {
            // Without positive thermals, each pad of the stack counts as a round flash of its
            // first size. A thermal pad also needs a line for its spokes, at least 1 wide so that
            // a zero width does not enter the list.
            AddApertureUse(pad.param[0], pad.param[0], kStyleRound, layer);
            if (pad.kind >= kSpokePadRoundKind && pad.kind <= kSpokePadRectKind)
              AddApertureUse(std::max<int16_t>(pad.param[3], 1), 0, kLineStyle, layer);
          }
        }
        BitSet(tie->viaFlags, kTiePlottedBit);
        return true;
      },
      [&](LinkRecord* link) {
        if (full()) return false;
        // A straight link has one track, held in link->end, so its corners are not looked at.
        if (BitTst(link->flags, kLinkStraightBit)) {
          if (inRange(link->end.layer)) AddApertureUse(link->end.width, 0, kLineStyle, link->end.layer);
          return true;
        }
        TrackCorner* corners = link->corners ? HandleAs<TrackCorner>(link->corners) : nullptr;
        for (int32_t i = 0, n = CornerCount(link); i < n; ++i) {
          TrackEnd& t = corners[i].track;
          // Each corner's track has its own width and layer. Only tracks in range are marked, and
          // a marked one is not counted again.
          if (!inRange(t.layer) || Marked(t)) continue;
          AddApertureUse(t.width, 0, kLineStyle, t.layer);
          Mark(&t);
        }
        if (inRange(link->end.layer) && !Marked(link->end)) {
          AddApertureUse(link->end.width, 0, kLineStyle, link->end.layer);
          Mark(&link->end);
        }
        return true;
      });
  for (Handle h = design->objectListHead; h && !full();) {
    const DesignObject* o = HandleAs<DesignObject>(h);
    // The next handle is read before the elements are handled, so the loop does not need o after
    // the calls below.
    Handle next = o->next;
    const DesignElement* es = o->elements ? HandleAs<DesignElement>(o->elements) : nullptr;
    for (int32_t i = ElementCount(o) - 1; i >= 0 && gApertureListCount <= kStopInsideObject; --i) {
      // The element is copied, and the array pointer is fetched again at the end of each pass,
      // because the calls between may show an alert or write to the log; a block that moved
      // meanwhile would leave the old pointer stale.
      DesignElement e = es[i];
      if (!inRange(e.layer)) continue;
      const bool thermal = IsGapPadKind(e.kind);
      if (thermal && noPositive) AddApertureUse(std::max<int16_t>(e.param[3], 1), 0, kLineStyle, e.layer);
      CountUse(ElementCandidates(e), e.layer, &e);
      es = HandleAs<DesignElement>(HandleAs<DesignObject>(h)->elements);
    }
    IdleSpinCursor();
    h = next;
  }
  gApertureListCount = std::min(gApertureListCount, kApertureListCapacity);
  const int32_t limit = SizeLimit();
  // Oversized apertures stay in the list with a use count of 0, which FillApertureTableByUse takes
  // as nothing to place. With a limit of 400, a size of 400 stays and 401 goes.
  for (int32_t i = 1; i <= gApertureListCount; ++i)
    if (gApertureList[i].firstSize > limit || gApertureList[i].secondSize > limit) gApertureList[i].useCount = 0;
  ClearPlotMarks();
}

void FillApertureTableByUse() {
  // Each round finds the highest use count and places every entry that has it, in list order:
  // counts 5, 9, 5 place entry 2, then 1, then 3. The counts are spent on the way, so another fill
  // needs a new collection first.
  const int16_t top = ApertureTopPosition();
  int16_t next = kFirstAperturePosition + 1;
  int32_t remaining = gApertureListCount;
  // An upper bound on the rounds; each round uses up at least one entry, so the other conditions
  // normally end the loop.
  int64_t guard = int64_t(top) * gApertureListCount;
  while (next <= top && remaining > 0 && guard > 0) {
    int32_t highest = 0;
    for (int32_t i = 1; i <= gApertureListCount; ++i) highest = std::max(highest, gApertureList[i].useCount);
    // Entries over the size limit still count in remaining, so this test is what ends the loop
    // when only they are left.
    if (highest <= 0) break;
    for (int32_t i = 1; i <= gApertureListCount && next <= top; ++i) {
      ApertureListEntry& entry = gApertureList[i];
      if (entry.useCount != highest) continue;
      ApertureEntry stored{entry.firstSize, entry.secondSize, entry.style, entry.drawFlag, entry.layers};
      bool keep = true;
      // List styles are turned into the styles the table holds. Several can end as the same one,
      // 13 and 19 both as kStyleOvalH for instance, and a style not accepted here takes no
      // position.
      switch (entry.style) {
        case kLineStyle:
          stored.style = kStyleRound, stored.drawFlag = LineDrawFlag();
          break;
        case 13:
        case 19:
          stored.style = kStyleOvalH, stored.drawFlag = kFlashCode;
          break;
        case 14:
        case 20:
          stored.style = kStyleOvalV, stored.drawFlag = kFlashCode;
          break;
        case 15:
          stored.style = kStyleRound, stored.drawFlag = kFlashCode;
          break;
        default:
          keep = (entry.style >= kStyleRound && entry.style <= kStyleRectV) ||
                 (entry.style >= kStyleThermalRound && entry.style <= kStyleThermalRect) ||
                 (entry.style >= kStyleRingRound && entry.style <= kStyleRingRect);
          break;
      }
      if (keep) {
        // Because of that, an equal aperture may already be in the table; then only its layers
        // grow and no position is used. The search includes the first position, which is filled
        // before this runs, and 0 means no match.
        int16_t same = 0;
        for (int16_t p = int16_t(next - 1); p >= kFirstAperturePosition && !same; --p) {
          const ApertureEntry& e = ApertureAt(gApertureTable, p);
          if (e.firstSize == stored.firstSize && e.secondSize == stored.secondSize && e.style == stored.style &&
              e.drawFlag == stored.drawFlag)
            same = p;
        }
        if (same)
          ApertureAt(gApertureTable, same).layers |= stored.layers;
        else
          ApertureAt(gApertureTable, next++) = stored;
      }
      // Entries that were dropped or merged are used up as well, or the next round would find the
      // same highest count again.
      entry.useCount = 0;
      --remaining;
    }
    --guard;
    IdleSpinCursor();
  }
}

// Holds a status note until more than 30 ticks, about half a second, have passed since startTicks;
// work that took longer adds no wait.
void WaitTicksSince(uint32_t startTicks) {
  // A tick count that stands still (fixed by a test) ends the wait after a
  // second of real time instead of never.
  auto stop = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  while (TickCount() <= startTicks + 30 && std::chrono::steady_clock::now() < stop)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void CompileApertureList(bool allLayers) {
  // The table is reset even without a design, so the caller then gets the initial table rather
  // than the previous one.
  InitApertureTable(&gApertureTable);
  if (!gCurrentDesign) return;
  ShowStatusNote("Compiling list of needed apertures.");
  uint32_t ticks = TickCount();
  CollectDesignApertures(allLayers);
  WaitTicksSince(ticks);
  ShowStatusNote("Organizing the list of apertures.");
  ticks = TickCount();
  FillApertureTableByUse();
  WaitTicksSince(ticks);
  HideStatusNote();
}

bool MatchElementAperture(int16_t first, int16_t second, int16_t style, int16_t draw, int16_t layer) {
  // Searches from the last position down and stops above the first, which is reserved. All four
  // values have to be equal, and only the first match found receives the layer.
  for (int16_t p = kLastAperturePosition; p > kFirstAperturePosition; --p) {
    ApertureEntry& e = ApertureAt(gApertureTable, p);
    if (e.firstSize == first && e.secondSize == second && e.style == style && e.drawFlag == draw) {
      e.layers |= LayerSetOf(layer);
      return true;
    }
  }
  return false;
}

void ValidateApertureTable() {
  DesignRecord* design = gCurrentDesign;
  ClearPlotMarks();
  ShowStatusNote("Validating Current Table of apertures against design.");
  // Layers start empty, so an aperture that still has none afterwards matched nothing in the
  // design. The first position gets all layers here because the matching does not reach it.
  for (int16_t p = kFirstAperturePosition + 1; p <= kLastAperturePosition; ++p)
    ApertureAt(gApertureTable, p).layers = 0;
  ApertureAt(gApertureTable, kFirstAperturePosition).layers = kAllLayers;
  if (design) {
    auto line = [](const TrackEnd& t) { MatchElementAperture(t.width, t.width, kStyleRound, LineDrawFlag(), t.layer); };
    WalkNets(
        design,
        [&](TieRecord* tie) {
          if (BitTst(tie->viaFlags, kTiePlottedBit) || !BitTst(tie->viaFlags, kTieViaStackBit) || tie->viaStack < 0 ||
              tie->viaStack >= kViaStackCount)
            return true;
          // The via is matched by the width of its stack's rectangle, as a round flash on all 32
          // layers: left -20 and right 40 give 60.
          const Rect& r = design->viaStackRects[tie->viaStack];
          int16_t width = int16_t(r.right - r.left);
          if (width > 0)
            for (int16_t layer = 1; layer <= 32; ++layer)
              MatchElementAperture(width, width, kStyleRound, kFlashCode, layer);
          BitSet(tie->viaFlags, kTiePlottedBit);
          return true;
        },
        [&](LinkRecord* link) {
          // Here the mark on link->end stands for the whole link, corners included; the corners'
          // own marks are neither read nor set.
          if (Marked(link->end)) return true;
          if (!BitTst(link->flags, kLinkStraightBit)) {
            TrackCorner* corners = link->corners ? HandleAs<TrackCorner>(link->corners) : nullptr;
            for (int32_t i = 0, n = CornerCount(link); i < n; ++i) line(corners[i].track);
          }
          line(link->end);
          Mark(&link->end);
          return true;
        });
    for (Handle h = design->objectListHead; h; h = HandleAs<DesignObject>(h)->next) {
      const DesignObject* o = HandleAs<DesignObject>(h);
      const DesignElement* es = o->elements ? HandleAs<DesignElement>(o->elements) : nullptr;
      for (int32_t i = 0, n = ElementCount(o); i < n; ++i) {
        const DesignElement& e = es[i];
        const bool thermal = IsGapPadKind(e.kind);
        if (thermal && NoPositiveThermals())
          MatchElementAperture(e.param[3], e.param[3], kStyleRound, kDrawCode, e.layer);
        Candidates c = ElementCandidates(e);
        // The alternatives are tried in order and the first one in the table takes the layer. A
        // filled rectangle of 50 by 20 asks for 20, 50 in kStyleRectH before 50, 20 in
        // kStyleSquare.
        for (int k = 0; k < c.count; ++k) {
          const ApertureListEntry& a = c.entries[k];
          if (MatchElementAperture(a.firstSize, a.secondSize, a.style, a.drawFlag, e.layer)) break;
        }
      }
      IdleSpinCursor();
    }
  }
  HideStatusNote();
  ClearPlotMarks();
}

// ---- Dialog 429 "Aperture Sorting Options" ----------------------------------------------

namespace {

// The dialog's own copy of the layer choice, written back only on Proceed. The other options go
// straight into gCombineFlashDraw and the defaults record as they are clicked.
struct SortDialogRecord {
  bool allLayers;
  int16_t first, last;
};

void ShowSortOptions(DialogRef d, const SortDialogRecord& rec) {
  DefaultsRecord* defaults = gDesignDefaults;
  // The check box shows the opposite of the flag: checked means flash and draw codes stay
  // separate.
  SetCheckBoxItem(d, kSortSeparateCodes, gCombineFlashDraw ? 0 : 1);
  SelectRadioItem(d, rec.allLayers ? kSortAllLayers : kSortLayerRange);
  if (!defaults) return;
  SetCheckBoxItem(d, kSortNoPositiveThermals, defaults->photoNoPositiveThermals ? 1 : 0);
  int32_t limit = defaults->photoApertureLimit;
  // A stored limit that has no button, such as 300, is replaced by 400 in the defaults too, so the
  // record and the button shown agree.
  if (limit != 250 && limit != 400 && limit != 8000) defaults->photoApertureLimit = limit = 400;
  SelectRadioItem(d, limit == 250 ? kSortLimit250 : limit == 8000 ? kSortLimit8000 : kSortLimit400);
  int16_t top = defaults->photoTopDCode;
  // Unlike the limit, another top code is only shown as the 240 button and stays unchanged in the
  // defaults.
  SelectRadioItem(d, top == 33 ? kSortMax24 : top == 73 ? kSortMax64 : kSortMax240);
}

}  // namespace

int16_t ApertureSortOptionsProc(DialogRef d, const DialogMessage* m) {
  auto* rec = static_cast<SortDialogRecord*>(GetDialogUserData(d));
  DefaultsRecord* defaults = gDesignDefaults;
  switch (m->kind) {
    case kDialogInit:
      SetDialogItemNumber(d, kSortFirstLayer, rec->first);
      SetDialogItemNumber(d, kSortLastLayer, rec->last);
      ShowSortOptions(d, *rec);
      return 0;
    case kDialogItemHit:
      switch (m->item) {
        case kSortProceed:
          // Proceed is left to the dialog runner, which gives the item back to
          // RunApertureSortDialog; option clicks handled here return 1 instead.
          return 0;
        case kSortSeparateCodes:
          gCombineFlashDraw = !gCombineFlashDraw;
          break;
        case kSortAllLayers:
        case kSortLayerRange:
          rec->allLayers = m->item == kSortAllLayers;
          break;
        case kSortFirstLayer:
        case kSortLastLayer:
          // A number outside 1 to 32 is not taken over and the record keeps its last value, but
          // touching either field still switches to the layer range.
          if (GetDialogItemNumberInRange(d, m->item, 1, 32, false))
            (m->item == kSortFirstLayer ? rec->first : rec->last) = int16_t(GetDialogItemNumber(d, m->item));
          rec->allLayers = false;
          break;
        case kSortMax24:
        case kSortMax64:
        case kSortMax240:
          if (defaults) {
            // D-codes for apertures start at D10, so a top code of 33 gives 24 of them, 73 gives
            // 64 and 249 gives 240.
            defaults->photoTopDCode = m->item == kSortMax24 ? 33 : m->item == kSortMax64 ? 73 : 249;
            defaults->photoSequentialDCodes = m->item == kSortMax24 ? 0 : 1;
          }
          break;
        case kSortLimit250:
        case kSortLimit400:
        case kSortLimit8000:
          if (defaults)
            defaults->photoApertureLimit = m->item == kSortLimit250 ? 250 : m->item == kSortLimit400 ? 400 : 8000;
          break;
        case kSortNoPositiveThermals:
          if (defaults) defaults->photoNoPositiveThermals = defaults->photoNoPositiveThermals ? 0 : 1;
          break;
        default:
          return 0;
      }
      ShowSortOptions(d, *rec);
      return 1;
    default:
      return 0;
  }
}

bool RunApertureSortDialog(bool* allLayers) {
  // The dialog opens on all layers each time, with the range last accepted in the two fields.
  SortDialogRecord rec{true, gSortLayerFrom, gSortLayerTo};
  int16_t item = RunModalDialog(kApertureSortDialogId, kBoardDialogFlags, ApertureSortOptionsProc, &rec);
  if (item != kSortProceed) return false;
  gSortLayerFrom = rec.first;
  gSortLayerTo = rec.last;
  // A reversed range such as 8 to 3 would match no layer, so it is taken as all layers; the
  // numbers themselves are kept for the next time.
  if (!rec.allLayers && gSortLayerTo < gSortLayerFrom) rec.allLayers = true;
  if (allLayers) *allLayers = rec.allLayers;
  return true;
}
