#include "board/outputs/tooling/Masks.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <vector>

#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/TextRecord.h"
#include "board/footprints/editor/FootprintEditorRecord.h"
#include "board/outputs/hooks/OutputHooks.h"
#include "board/outputs/tooling/ToolingInternal.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "kit/ElementArray.h"

namespace {

constexpr uint16_t kClearFlags = 0x8000 >> kElementClearBit;
// A link flag bit: the link is a thermal connection.
constexpr int32_t kThermalLinkBit = 9;

bool IsRoundPadKind(int16_t k) {
  return k == kRoundPadKind || k == kOvalPadHKind || k == kOvalPadVKind || k == kHoleKind || k == kSpokePadRoundKind ||
         k == kSpokePadOvalKind || k == kThermalRoundKind || k == kThermalOvalKind;
}
bool IsSquarePadKind(int16_t k) {
  return k == kSquarePadKind || k == kRectPadHKind || k == kRectPadVKind || k == kSpokePadSquareKind ||
         k == kSpokePadRectKind || k == kThermalSquareKind || k == kThermalRectKind;
}
bool IsLineOrArcKind(int16_t k) {
  return k == kLineKind || k == kArcKind || k == kArcWedgeKind || k == kTriangleFrameKind || k == kTriangleFilledKind ||
         k == kLinePadKind || (k >= kTickedLineKind && k <= kTickedArcOutKind);
}

// An oval or a rectangle filling the box.
DesignElement BoxShape(int16_t kind, int16_t pen, Rect box, int16_t layer, uint16_t flags) {
  DesignElement e;
  SetElement(&e, pen, int16_t(box.right - box.left), int16_t(box.bottom - box.top), 0, 0, flags, kind, layer,
             Point{box.top, box.left}, box);
  return e;
}

Rect OffsetBy(Rect r, Point at) {
  return Rect{int16_t(r.top + at.v), int16_t(r.left + at.h), int16_t(r.bottom + at.v), int16_t(r.right + at.h)};
}

// The via's stack rectangle around its point, grown by the clearance; false
// for a via that is not drilled and connected.
bool ViaBox(const DesignRecord* design, const TieRecord& tie, int16_t clearance, Rect* box) {
  if (tie.kind != kTieVia || tie.connectionCount < 1 || !BitTst(tie.viaFlags, kViaDrilledBit)) return false;
  const int16_t stack = tie.viaStack;
  const Rect r = stack >= 0 && stack < kViaStackCount ? design->viaStackRects[stack] : Rect{};
  *box = GrownRect(OffsetBy(r, tie.point), clearance);
  return true;
}

// The elements of the objects on the source layer, each object's from last
// to first; skip decides which objects take part.
template <typename Skip, typename Visit>
void ForEachSourceElement(Handle objects, int16_t source, Skip&& skip, Visit&& visit) {
  for (Handle h = objects; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    IdleSpinCursor();
    const DesignObject* o = HandleAs<DesignObject>(h);
    if (skip(o) || !IsValidHandle(o->elements)) continue;
    for (int32_t i = o->elementCount; i-- > 0;) {
      const DesignElement e = HandleAs<DesignElement>(HandleAs<DesignObject>(h)->elements)[i];
      if (e.layer == source && !visit(e)) return;
    }
  }
}

// The segments of a link: from the start point to each corner with that
// corner's width and layer, then to the end point with the end's.
template <typename Visit>
bool ForEachSegment(const LinkRecord& link, Visit&& visit) {
  Point from = link.startPoint;
  const int32_t corners =
      IsValidHandle(link.corners) ? std::min<int32_t>(link.cornerCount, GetHandleSize(link.corners) / kCornerSize) : 0;
  for (int32_t k = 0; k < corners; ++k) {
    const TrackCorner c = HandleAs<TrackCorner>(link.corners)[k];
    if (!visit(from, c.point, c.track)) return false;
    from = c.point;
  }
  return visit(from, link.endPoint, link.end);
}

}  // namespace

bool MakeSolderMask(int16_t windowKind, int16_t sourceLayer, int16_t destinationLayer, int16_t clearance) {
  ToolingWindow w;
  if (!ToolingWindowOf(windowKind, &w)) return false;
  DesignRecord* design = w.design;
  // One object holds at most INT16_MAX elements: a board with more openings
  // gets its mask in as many objects as it needs, all made or none.
  std::vector<std::unique_ptr<ToolingObject>> parts;
  parts.push_back(std::make_unique<ToolingObject>(design));
  if (!parts.back()->Begin()) return false;
  uint8_t* options = design ? design->solderMaskOptions : w.editor->solderMaskOptions;
  if (gOutputHooks.solderMaskOptions) {
    uint8_t edited[3] = {options[0], options[1], options[2]};
    if (!gOutputHooks.solderMaskOptions(edited)) return false;
    std::copy(edited, edited + 3, options);
  }
  parts.back()->TakeNumber();

  bool outOfMemory = false;
  auto add = [&](const DesignElement& e) {
    if (parts.back()->elementCount() >= INT16_MAX && design) {
      auto next = std::make_unique<ToolingObject>(design);
      if (next->Begin()) {
        next->TakeNumber();
        parts.push_back(std::move(next));
      } else {
        outOfMemory = true;
      }
    }
    if (!outOfMemory && !parts.back()->Add(e)) outOfMemory = true;
    return !outOfMemory;
  };
  // Selected devices are left out, whatever the third option says; in the
  // footprint editor, whose footprint is its one object, selected elements.
  ForEachSourceElement(
      w.objects, sourceLayer,
      [&](const DesignObject* o) { return outOfMemory || (design && BitTst(o->flags, kObjectSelectedBit)); },
      [&](const DesignElement& e) {
        if (!design && BitTst(e.flags, kElementSelectedBit)) return true;
        const Rect box = GrownRect(e.bounds, clearance);
        if (IsRoundPadKind(e.kind)) return add(BoxShape(kOvalFilledKind, clearance, box, destinationLayer, 0));
        if (IsSquarePadKind(e.kind)) return add(BoxShape(kRectFilledKind, clearance, box, destinationLayer, 0));
        if (e.kind == kLinePadKind || (e.kind == kLineKind && options[kMaskLineGraphics])) {
          DesignElement line;
          SetElement(&line, int16_t(e.param[0] + 2 * clearance), e.param[1], e.param[2], 0, 0, 0, kLineKind,
                     destinationLayer, e.point, box);
          return add(line);
        }
        return true;
      });
  if (!outOfMemory && design && options[kMaskAllVias]) {
    ForEachRecord<NetRecord>(design->netStore, [&](NetRecord* net, int32_t) {
      ForEachRecord<TieRecord>(net->ties, [&](TieRecord* tie, int32_t) {
        Rect box;
        if (!outOfMemory && ViaBox(design, *tie, clearance, &box))
          add(BoxShape(kOvalFilledKind, clearance, box, destinationLayer, 0));
      });
    });
  }
  if (outOfMemory) {
    // A mask missing openings would reach the board maker as if it were whole.
    for (auto& part : parts) part->Discard();
    ShowErrorAlert(kSolderMaskMemoryMessage);
    return false;
  }
  if (parts.front()->elementCount() == 0) {
    parts.front()->Discard();
    ShowErrorAlert(kEmptySolderMaskMessage);
    return false;
  }
  if (!design) return JoinEditorTooling(parts.front().get(), kSolderMaskMemoryMessage);
  for (auto& part : parts) {
    part->Fill(kSolderMaskName, destinationLayer, {kObjectNotPartBit});
    part->LinkAtEnd();
  }
  return true;
}

bool MakePlaneMask(int16_t windowKind, int16_t sourceLayer, int16_t destinationLayer, int16_t clearance) {
  ToolingWindow w;
  if (!ToolingWindowOf(windowKind, &w)) return false;
  DesignRecord* design = w.design;
  if (!design) {
    ShowErrorAlert(kPlaneMaskInEditorMessage);
    return false;
  }
  // The shapes are gathered first and the objects made at the end: one object
  // holds at most INT16_MAX elements, so a larger mask is made in as many
  // objects as it needs. Every part is a plane object, whose dark shapes the
  // plot writes before the clear shapes of any plane object, so the clears
  // of every part cut the one plane.
  std::vector<std::unique_ptr<ToolingObject>> parts;
  parts.push_back(std::make_unique<ToolingObject>(design));
  if (!parts.back()->Begin()) return false;
  const bool addVias = ConfirmAlert(kMaskViasQuestion, "ADD", "NO") == 1;
  parts.back()->TakeNumber();
  // The plane covers the board outline template.
  Handle outline = 0;
  for (Handle h = w.objects; IsValidHandle(h) && !outline; h = HandleAs<DesignObject>(h)->next) {
    const DesignObject* o = HandleAs<DesignObject>(h);
    if (BitTst(o->flags, kObjectOutlineBit)) outline = h;
  }
  if (!outline) {
    ShowErrorAlert(kNoOutlineMessage);
    return false;
  }

  bool outOfMemory = false;
  std::vector<DesignElement> shapes;
  auto add = [&](const DesignElement& e) {
    try {
      shapes.push_back(e);
    } catch (const std::bad_alloc&) {
      outOfMemory = true;
    }
    return !outOfMemory;
  };
  auto clear = [&](int16_t kind, Rect box) {
    return add(BoxShape(kind, clearance, box, destinationLayer, kClearFlags));
  };
  ForEachSourceElement(
      w.objects, sourceLayer, [&](const DesignObject*) { return outOfMemory; },
      [&](const DesignElement& e) {
        const Rect box = GrownRect(e.bounds, clearance);
        if (IsRoundPadKind(e.kind)) return clear(kOvalFilledKind, box);
        if (IsSquarePadKind(e.kind)) return clear(kRectFilledKind, box);
        if (IsLineOrArcKind(e.kind)) {
          DesignElement line = e;
          line.param[0] = int16_t(e.param[0] + 2 * clearance);
          StoreBitWord(line.flags, kClearFlags);
          line.layer = destinationLayer;
          line.bounds = box;
          line.net = line.tie = 0;
          return add(line);
        }
        return true;
      });

  ForEachRecord<NetRecord>(design->netStore, [&](NetRecord* net, int32_t) {
    if (outOfMemory) return;
    const bool onSource = sourceLayer >= 1 && sourceLayer <= 32 && BitTst(net->layers, sourceLayer - 1);
    if (!onSource && !addVias) return;
    const bool hideThermals = IsThermalRatHidden(net);
    const ElementArray ties = net->ties, links = net->links;
    if (addVias) {
      ForEachRecord<TieRecord>(ties, [&](TieRecord* tie, int32_t) {
        Rect box;
        if (!outOfMemory && ViaBox(design, *tie, clearance, &box)) clear(kOvalFilledKind, box);
      });
    }
    ForEachRecord<LinkRecord>(links, [&](LinkRecord* link, int32_t) {
      if (outOfMemory || (hideThermals && BitTst(link->flags, kThermalLinkBit))) return;
      ForEachSegment(*link, [&](Point from, Point to, const TrackEnd& track) {
        if (track.layer != sourceLayer) return true;
        Rect span{std::min(from.v, to.v), std::min(from.h, to.h), std::max(from.v, to.v), std::max(from.h, to.h)};
        DesignElement line;
        SetElement(&line, int16_t(track.width + 2 * clearance), int16_t(to.h - from.h), int16_t(to.v - from.v), 0, 0,
                   kClearFlags, kLineKind, destinationLayer, from, GrownRect(span, clearance));
        return add(line);
      });
    });
  });

  for (TextRecord* text = design->textListHead; text && !outOfMemory; text = text->next) {
    if (TextFlag(text, kTextNotVisible) || text->stored.layer != sourceLayer) continue;
    clear(kRectFilledKind, GrownRect(text->stored.bounds, clearance));
  }

  // The plane itself: dark over the outline and over every tooling object
  // after it.
  const size_t clears = shapes.size();
  for (Handle h = outline; IsValidHandle(h) && !outOfMemory; h = HandleAs<DesignObject>(h)->next) {
    const DesignObject* o = HandleAs<DesignObject>(h);
    if (h != outline && !BitTst(o->flags, kObjectToolingBit)) continue;
    add(BoxShape(kRectFilledKind, 10, o->bounds, destinationLayer, 0));
  }
  const size_t darks = shapes.size() - clears;
  if (darks >= size_t(INT16_MAX)) outOfMemory = true;  // never on a board of 32 by 32 inches

  // The first object takes the dark shapes after as many clear ones as fit;
  // the rest of the clear shapes fill further objects.
  size_t next = 0;
  auto fillPart = [&](size_t clearCount, bool withDarks) {
    for (size_t k = 0; k < clearCount && !outOfMemory; ++k)
      if (!parts.back()->Add(shapes[next++])) outOfMemory = true;
    for (size_t k = clears; withDarks && k < shapes.size() && !outOfMemory; ++k)
      if (!parts.back()->Add(shapes[k])) outOfMemory = true;
  };
  if (!outOfMemory) fillPart(std::min(clears, size_t(INT16_MAX) - darks), true);
  while (!outOfMemory && next < clears) {
    auto part = std::make_unique<ToolingObject>(design);
    if (!part->Begin()) {
      outOfMemory = true;
      break;
    }
    part->TakeNumber();
    parts.push_back(std::move(part));
    fillPart(std::min(clears - next, size_t(INT16_MAX)), false);
  }

  if (outOfMemory) {
    // A plane missing clearances would short every pad it covers.
    for (auto& part : parts) part->Discard();
    ShowErrorAlert(kPlaneMaskMemoryMessage);
    return false;
  }
  for (auto& part : parts) {
    part->Fill(kPlaneMaskName, destinationLayer, {kObjectToolingBit, kObjectNotPartBit});
    part->LinkAtEnd();
  }
  return true;
}
