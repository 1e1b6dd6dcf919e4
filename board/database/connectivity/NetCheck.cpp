#include "board/database/connectivity/NetCheck.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/ConnectivityInternal.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkConnect.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/connectivity/RatLines.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/FabTools.h"
#include "board/database/records/ShellHooks.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "platform/core/Strings.h"
#include "platform/ui/Events.h"

namespace {

constexpr int32_t kMaxRecheckPieces = 40;

// Set while a NetPinsKept lives: a pin joined to nothing stays, and so does
// a net of one pin, under its own name.
bool gKeepingPins = false;
// Set while a OnePinNetsKept lives: a net of one pin is checked as under a
// NetPinsKept; pins of larger nets are checked as ever.
bool gKeepingOnePinNets = false;

LinkRecord* L(const NetRecord* net, int32_t index) { return GetNetLink(index, net); }

std::string NameOf(const NetRecord* net) {
  return std::string(reinterpret_cast<const char*>(net->name + 1), size_t(NetNameLength(net)));
}

void WriteDesignLog(const std::string& message) {
  Str255 text;
  StringToPStr(std::string_view(message).substr(0, 255), text);
  if (gDatabaseHooks.shell.writeLogEntry) gDatabaseHooks.shell.writeLogEntry(text, 0);
}

bool EmptyArea(const Rect& r) { return r.left >= r.right || r.top >= r.bottom; }

bool IsVia(const TieRecord* t) { return t->kind != kTiePin; }
bool PadShown(const TieRecord* t) { return BitTst(t->viaFlags, kTiePadShownBit); }
bool Forced(const TieRecord* t) { return BitTst(t->viaFlags, kTieForcedBit); }

Rect TieRect(const TieRecord* t) {
  if (PadShown(t) && gCurrentDesign && t->viaStack >= 0 && t->viaStack < kViaStackCount) {
    Rect r = gCurrentDesign->viaStackRects[t->viaStack];
    r.top = int16_t(r.top + t->point.v);
    r.bottom = int16_t(r.bottom + t->point.v);
    r.left = int16_t(r.left + t->point.h);
    r.right = int16_t(r.right + t->point.h);
    return r;
  }
  return PointRect(t->point, 5);
}

// The layer of the link at its end on the tie.
int16_t LayerAtTie(const LinkRecord* l, int32_t tie) {
  return l->startTie == uint32_t(tie) ? l->start.layer : l->end.layer;
}

bool ZeroLength(const LinkRecord* l) { return LinkCornerCount(l) == 0 && SamePoint(l->startPoint, l->endPoint); }

bool SameTwoTies(const LinkRecord* a, const LinkRecord* b) {
  return (a->startTie == b->startTie && a->endTie == b->endTie) ||
         (a->startTie == b->endTie && a->endTie == b->startTie);
}

// The first segment of the link on which the point lies exactly.
int32_t SegmentAt(const LinkRecord* link, Point p) {
  int32_t n = LinkCornerCount(link);
  TrackCorner a, b;
  for (int32_t k = 1; k <= n + 1; ++k) {
    GetLinkVertex(link, k - 1, &a);
    GetLinkVertex(link, k, &b);
    int64_t dv = b.point.v - a.point.v, dh = b.point.h - a.point.h;
    int64_t pv = p.v - a.point.v, ph = p.h - a.point.h;
    if (dv * ph - dh * pv != 0) continue;
    if (p.v < std::min(a.point.v, b.point.v) || p.v > std::max(a.point.v, b.point.v)) continue;
    if (p.h < std::min(a.point.h, b.point.h) || p.h > std::max(a.point.h, b.point.h)) continue;
    return k;
  }
  return 0;
}

void MakeCurrent(const NetRecord* net, int32_t link) {
  if (!gCurrentDesign) return;
  int32_t n = NetIndexOf(gCurrentDesign->netStore, net);
  if (n > 0) SetCurrentNetLink(n, link);
}

enum class Overlap { kNone, kIdentical, kSecondEndsOnFirst, kFirstEndsOnSecond, kPart };

// Walks both links from their common start while they run together: where
// they part, or where one of them ends (at).
Overlap ClassifyLinkOverlap(const LinkRecord* first, const LinkRecord* second, Point* at) {
  if (!SamePoint(first->startPoint, second->startPoint)) return Overlap::kNone;
  int32_t m = LinkCornerCount(first) + 1, k = LinkCornerCount(second) + 1;
  Point c = first->startPoint;
  int32_t i = 1, j = 1;
  bool advanced = false;
  TrackCorner fi, sj;
  while (i <= m && j <= k) {
    GetLinkVertex(first, i, &fi);
    GetLinkVertex(second, j, &sj);
    int64_t fv = fi.point.v - c.v, fh = fi.point.h - c.h;
    int64_t sv = sj.point.v - c.v, sh = sj.point.h - c.h;
    if (fv == 0 && fh == 0) {
      ++i;
      continue;
    }
    if (sv == 0 && sh == 0) {
      ++j;
      continue;
    }
    if (fv * sh - fh * sv != 0 || fv * sv + fh * sh <= 0) break;  // they part here
    if (fi.track.layer != sj.track.layer) break;
    int64_t lf = fv * fv + fh * fh, ls = sv * sv + sh * sh;
    advanced = true;
    if (lf == ls) {
      c = fi.point;
      ++i;
      ++j;
    } else if (lf < ls) {
      c = fi.point;
      ++i;
    } else {
      c = sj.point;
      ++j;
    }
  }
  *at = c;
  if (!advanced) return Overlap::kNone;
  bool firstEnded = i > m, secondEnded = j > k;
  if (firstEnded && secondEnded) return Overlap::kIdentical;
  if (secondEnded) return Overlap::kSecondEndsOnFirst;
  if (firstEnded) return Overlap::kFirstEndsOnSecond;
  return Overlap::kPart;
}

// The tie at the free end of a link, made (a via with one connection on the
// link's end layer) when it has none.
int32_t EndTieOrNewVia(NetRecord* net, int32_t linkIndex) {
  LinkRecord* l = L(net, linkIndex);
  if (l->endTie && GetNetTie(int32_t(l->endTie), net)) return int32_t(l->endTie);
  Point p = l->endPoint;
  int16_t layer = l->end.layer;
  int32_t via = NewNetTie(net, p);
  if (!via) return 0;
  TieRecord* t = GetNetTie(via, net);
  t->connectionCount = 1;
  StoreLayerSet(t->linkLayers, LayerBit(layer));
  L(net, linkIndex)->endTie = uint32_t(via);
  NoteNetChange();
  return via;
}

// Cuts `cut` at the point onto the tie and deletes its doubled first part;
// gives the remainder.
int32_t CutOffDoubledPart(NetRecord* net, int32_t cut, int32_t tie, Point at) {
  int32_t segment = SegmentAt(L(net, cut), at);
  if (segment == 0) return 0;
  int32_t rest = SplitLinkAtNewTie(net, cut, &tie, at, segment);
  if (!rest) return 0;
  DeleteLink(net, cut, 0);
  return rest;
}

// A link other than linkIndex that leaves the tie in the link's start
// direction (reversed to start there when it ended there; *reversed tells).
int32_t FindLinkLeavingAlike(NetRecord* net, int32_t linkIndex, int32_t tie, bool* reversed) {
  *reversed = false;
  const LinkRecord* l = L(net, linkIndex);
  int16_t angle = l->startAngle;
  if (angle == kNoAngle) return 0;
  std::vector<int32_t> links;
  LinksAtTie(net, tie, &links);
  for (int32_t other : links) {
    if (other == linkIndex) continue;
    LinkRecord* o = L(net, other);
    if (o->startTie == uint32_t(tie) && o->startAngle == angle) return other;
    if (o->endTie == uint32_t(tie) && o->endAngle == angle) {
      ReverseLink(o);
      *reversed = true;
      return other;
    }
  }
  return 0;
}

// Whether the point, under the pen of segment k (from a to b), lies beyond
// the piece's own start or end (in the square end of its first or last
// segment). The piece ends on a tie there: a cut would only turn it back
// onto the tie beside that one, and the next check would turn the new piece
// back onto the first, a link more every time.
bool BeyondPieceEnd(const LinkRecord* piece, int32_t k, Point a, Point b, Point p) {
  int64_t dv = b.v - a.v, dh = b.h - a.h;
  int64_t along = (p.v - a.v) * dv + (p.h - a.h) * dh, length = dv * dv + dh * dh;
  if (k == 1 && along < 0) return true;
  return k == LinkCornerCount(piece) + 1 && along > length;
}

int16_t LowestLayer(uint32_t set) {
  for (int16_t layer = 1; layer <= 32; ++layer)
    if (set & LayerBit(layer)) return layer;
  return 0;
}

}  // namespace

void FormatBoardPoint(Point point, unsigned char* text) {
  std::string s = "H: " + std::to_string(point.h) + " V: " + std::to_string(point.v);
  StringToPStr(s, text);
}

// ---- Ties
// ---------------------------------------------------------------------------------

bool MergeCoincidentTies(NetRecord* net, const Rect& area) {
  if (!net || !net->ties) return false;
  bool merged = false;
  std::vector<int32_t> inArea, here;
  TiesInRect(net, area, &inArea);
  for (int32_t a : inArea) {
    TieRecord* ta = GetNetTie(a, net);
    if (!ta) continue;  // merged away already
    TiesAtPoint(net, ta->point, &here);
    for (int32_t b : here) {
      if (b == a) continue;
      ta = GetNetTie(a, net);
      TieRecord* tb = GetNetTie(b, net);
      if (!ta || !tb) continue;
      bool take = false;
      if (!IsVia(ta)) {
        DesignElement pad;
        int32_t index;
        Handle object;
        bool singleLayer = GetTiePinElement(ta, &pad, &index, &object) && pad.param[1] < 2;
        if (Forced(tb)) {
          take = false;
        } else if (!IsVia(tb)) {
          // Another element's pin is never swallowed: its element would keep
          // references to a tie that no longer exists.
          take = false;
        } else if (singleLayer) {
          take = !TieHasSeveralLayers(tb) && FirstTieLayer(tb) == FirstTieLayer(ta);
        } else {
          take = true;
        }
      } else if (PadShown(ta)) {
        if (IsVia(tb)) take = !Forced(tb) || (Forced(ta) && ta->viaStack == tb->viaStack);
      } else if (IsVia(tb) && tb->viaStack == ta->viaStack && !Forced(tb)) {
        uint32_t sa = LoadLayerSet(ta->linkLayers), sb = LoadLayerSet(tb->linkLayers);
        if (sa == sb || (sa & sb)) {
          take = true;
          StoreLayerSet(ta->linkLayers, sa | sb);
        }
      }
      if (!take) continue;
      RetargetLinkEnds(net, b, a);
      // B is never a pin; an element that still names it (a pin turned into
      // a via) lets go of it.
      DeleteTieAndLinks(net, b, false, true);
      merged = true;
    }
  }
  return merged;
}

bool CheckTie(NetRecord* net, int32_t tieIndex, int16_t, Rect* invalRect, int16_t) {
  TieRecord* tie = GetNetTie(tieIndex, net);
  if (!tie) return false;
  UpdateTieConnections(net, tieIndex);
  tie = GetNetTie(tieIndex, net);
  if (tie->viaStack < 0 || tie->viaStack >= kViaStackCount) tie->viaStack = 0;
  Rect rect = TieRect(tie);
  auto joinRect = [&] {
    if (invalRect) UniteRect(invalRect, rect);
  };
  int32_t count = std::min<int32_t>(tie->connectionCount, 3);
  std::vector<int32_t> links;
  if (count <= 0) {
    if (gKeepingPins && !IsVia(tie)) return false;
    DeleteTieAndLinks(net, tieIndex, true, true);
    joinRect();
    return true;
  }
  switch (count) {
    case 1:
      if (!IsVia(tie)) return false;
      if (Forced(tie)) {
        SetViaPadShown(tie, true);
        return false;
      }
      joinRect();
      LinksAtTie(net, tieIndex, &links);
      for (int32_t index : links) {
        LinkRecord* l = L(net, index);
        const uint32_t oldStart = l->startTie, oldEnd = l->endTie;
        if (l->startTie == uint32_t(tieIndex)) l->startTie = 0;
        if (l->endTie == uint32_t(tieIndex)) l->endTie = 0;
        NoteLinkEndsMoved(net, index, oldStart, oldEnd);
        if (l->startTie == 0 && l->endTie == 0) DeleteLink(net, index, 0);
      }
      DeleteTieAndLinks(net, tieIndex, true, true);
      return true;
    case 2: {
      if (IsVia(tie) && Forced(tie)) {
        SetViaPadShown(tie, true);
        return false;
      }
      LinksAtTie(net, tieIndex, &links);
      if (links.size() < 2) {
        tie->connectionCount = int16_t(tie->connectionCount - 1);
        return false;
      }
      int32_t first = links[0], second = links[1];
      if (LayerAtTie(L(net, first), tieIndex) == LayerAtTie(L(net, second), tieIndex)) {
        if (!IsVia(tie)) return false;
        int16_t status = 0;
        uint8_t changed = 0, joined = 0;
        Rect ignored = kNoBounds;
        RemoveViaBetweenLinks(net, first, second, tieIndex, &status, &rect, invalRect ? invalRect : &ignored, &changed,
                              &joined);
        return joined != 0;
      }
      TieLinkLayers(net, tieIndex);
      tie = GetNetTie(tieIndex, net);
      SetViaPadShown(tie, IsVia(tie) && TieJoinsLayers(net, tieIndex, true, false));
      return false;
    }
    default:
      SetViaPadShown(tie, TieHasSeveralLayers(tie));
      return false;
  }
  return false;
}

void MergeDuplicatePinTies(NetRecord* net) {
  if (!net || !net->ties) return;
  std::vector<int32_t> here;
  int32_t a = 0;
  void* p = nullptr;
  while (NextUsedElement(net->ties, &a, &p)) {
    const TieRecord* ta = static_cast<const TieRecord*>(p);
    if (ta->kind != kTiePin) continue;
    TiesAtPoint(net, ta->point, &here);
    for (int32_t b : here) {
      if (b <= a) continue;
      ta = GetNetTie(a, net);
      const TieRecord* tb = GetNetTie(b, net);
      if (!tb || tb->kind != kTiePin || tb->object != ta->object || tb->element != ta->element) continue;
      RetargetLinkEnds(net, b, a);
      // The element stays a pin: when it named the tie that goes, it names
      // the one that stays.
      DesignElement* e = ObjectElement(Handle(tb->object), int32_t(tb->element));
      if (e && e->tie == b) e->tie = a;
      DeleteTieAndLinks(net, b, false, true);
    }
  }
}

// ---- Links
// ---------------------------------------------------------------------------------

bool MergeOverlappingLinks(NetRecord* net, int32_t* first, int32_t* second) {
  if (!net || !first || !second || *first == *second) return false;
  int32_t tie = L(net, *first) ? int32_t(L(net, *first)->startTie) : 0;
  if (NormalizeLink(net, *second, false) == kLinkDeleted) return false;
  LinkRecord* f = L(net, *first);
  LinkRecord* s = L(net, *second);
  if (!f || !s) return false;
  if (s->startTie != uint32_t(tie) && s->endTie == uint32_t(tie)) ReverseLink(s);
  if (s->startTie != uint32_t(tie)) return false;
  if (ZeroLength(f) || ZeroLength(s)) {
    if (ZeroLength(f) && ZeroLength(s) && SameTwoTies(f, s)) {
      DeleteLink(net, *second, 0);
      return true;
    }
    return false;
  }
  Point at;
  switch (ClassifyLinkOverlap(f, s, &at)) {
    case Overlap::kNone:
      return false;
    case Overlap::kIdentical:
      MakeCurrent(net, *first);
      if (SameTwoTies(f, s)) {
        DeleteLink(net, *second, 0);
        return true;
      }
      return false;
    case Overlap::kSecondEndsOnFirst: {
      int32_t x = EndTieOrNewVia(net, *second);
      if (!x) return false;
      int32_t rest = CutOffDoubledPart(net, *first, x, at);
      if (!rest) return false;
      *first = rest;
      MakeCurrent(net, rest);
      return true;
    }
    case Overlap::kFirstEndsOnSecond: {
      int32_t x = EndTieOrNewVia(net, *first);
      if (!x) return false;
      int32_t rest = CutOffDoubledPart(net, *second, x, at);
      if (!rest) return false;
      *second = rest;
      MakeCurrent(net, *first);
      return true;
    }
    case Overlap::kPart: {
      int32_t segment = SegmentAt(s, at);
      if (segment == 0) return false;
      int32_t secondRest = 0;
      int32_t x = SplitLinkAtPoint(net, second, at, segment, &secondRest, true, 0);
      if (!x) return false;
      int32_t rest = CutOffDoubledPart(net, *first, x, at);
      if (!rest) return true;
      *first = rest;
      MakeCurrent(net, rest);
      return true;
    }
  }
  return false;
}

bool SplitNetByConnectivity(NetRecord* net, int32_t* linkIndex) {
  if (!net || !linkIndex || *linkIndex < 1) return false;
  LinkRecord* l = L(net, *linkIndex);
  if (!l || (l->startTie == 0 && l->endTie == 0)) return false;
  if (l->startTie && !GetNetTie(int32_t(l->startTie), net)) {
    l->startTie = 0;
    NoteNetChange();
  }
  if (NormalizeLink(net, *linkIndex, false) == kLinkDeleted) return true;
  bool merged = false;
  for (int side = 0; side < 2; ++side) {
    l = L(net, *linkIndex);
    if (!l) break;
    int32_t t = int32_t(side == 0 ? l->startTie : l->endTie);
    const TieRecord* tie = GetNetTie(t, net);
    if (!tie || BitTst(tie->viaFlags, kTieMovingBit)) continue;
    bool turned = l->startTie != uint32_t(t);
    if (turned) ReverseLink(l);
    bool otherTurned = false;
    int32_t other = FindLinkLeavingAlike(net, *linkIndex, t, &otherTurned);
    if (other) {
      bool sameLayer = L(net, *linkIndex)->start.layer == L(net, other)->start.layer;
      if ((sameLayer || IsKeyDown(kVKShift)) && MergeOverlappingLinks(net, linkIndex, &other)) {
        merged = true;
        continue;
      }
    }
    // Nothing merged: the links keep the directions they had, so that a
    // check of a clean net leaves every record as it was.
    if (LinkRecord* o = otherTurned ? L(net, other) : nullptr) ReverseLink(o);
    if (LinkRecord* self = turned ? L(net, *linkIndex) : nullptr) ReverseLink(self);
  }
  return merged;
}

void RecheckMarkedLinks(int32_t linkIndex, NetRecord* net) {
  if (!net) return;
  LinkRecord* link = L(net, linkIndex);
  if (!link || LinkWorkMarked(link)) return;
  BitClr(link->flags, kLinkRecheckBit);
  std::vector<int32_t> pieces{linkIndex};
  auto addPiece = [&](int32_t piece) {
    if (int32_t(pieces.size()) < kMaxRecheckPieces)
      pieces.push_back(piece);
    else
      pieces.back() = piece;
  };
  Rect bounds = link->bounds;
  std::vector<int32_t> ties;
  TiesInRect(net, bounds, &ties);
  bool cut = false;
  for (int32_t t : ties) {
    const TieRecord* tie = GetNetTie(t, net);
    if (!tie) continue;
    SpinBoardBusyCursor();
    bool viaPad = IsVia(tie) && PadShown(tie);
    int16_t padLayer = 0;
    if (!viaPad) {
      DesignElement e;
      int32_t index;
      Handle object;
      if (IsVia(tie) || !GetTiePinElement(tie, &e, &index, &object)) continue;
      padLayer = e.layer;
    }
    Point at = tie->point;
    for (size_t k = 0; k < pieces.size(); ++k) {
      LinkRecord* piece = L(net, pieces[k]);
      if (!piece) continue;
      Point tried = at, snap;
      TrackCorner a, b;
      int16_t angle;
      uint8_t nearEnd;
      // A tie on the piece's own end needs no cut (and the piece is not
      // turned round for it).
      if (SamePoint(at, piece->startPoint) || SamePoint(at, piece->endPoint)) continue;
      int32_t segment = FindLinkSegmentAtPoint(piece, true, &tried, &a, &b, &snap, &angle, false, viaPad, &nearEnd);
      if (!segment) continue;
      int32_t n = LinkCornerCount(piece);
      bool turned = false;
      if (segment == n + 1 && n > 0) {
        ReverseLink(piece);
        turned = true;
        tried = at;
        segment = FindLinkSegmentAtPoint(piece, true, &tried, &a, &b, &snap, &angle, false, viaPad, &nearEnd);
      }
      if (!segment || (!viaPad && b.track.layer != padLayer) || BeyondPieceEnd(piece, segment, a.point, b.point, at)) {
        if (turned) ReverseLink(piece);  // no cut: it keeps its direction
        continue;
      }
      int32_t tieIndex = t;
      int32_t made = SplitLinkAtNewTie(net, pieces[k], &tieIndex, at, segment);
      cut = true;
      if (made) {
        BitClr(L(net, made)->flags, kLinkRecheckBit);
        addPiece(made);
      }
    }
  }
  if (!cut) {
    SplitNetByConnectivity(net, &linkIndex);
    return;
  }
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->links, &index, &p)) {
    auto* l = static_cast<LinkRecord*>(p);
    if (!BitTst(l->flags, kLinkRecheckBit)) continue;
    BitClr(l->flags, kLinkRecheckBit);
    int32_t survivor = index;
    SplitNetByConnectivity(net, &survivor);
  }
  if (gCurrentDesign) NetState(gCurrentDesign)->currentLink = 0;
}

// ---- The check
// ------------------------------------------------------------------------------

namespace {

// Every link and tie of the net (the area of a check of a whole net).
constexpr Rect kWholeBoard{INT16_MIN, INT16_MIN, INT16_MAX, INT16_MAX};

// A free link end that lies on a tie of its net is connected to that tie: the
// copper meets there, and a reference that was lost (cleared because it named
// no tie) would otherwise leave the pad out of the net.
void AttachFreeEnds(NetRecord* net, int32_t linkIndex) {
  std::vector<int32_t> here;
  for (int side = 0; side < 2; ++side) {
    LinkRecord* l = L(net, linkIndex);
    if ((side == 0 ? l->startTie : l->endTie) != 0) continue;
    TiesAtPoint(net, side == 0 ? l->startPoint : l->endPoint, &here);
    if (here.empty()) continue;
    // The record is packed: its ends are reached by name, never by address.
    const uint32_t oldStart = l->startTie, oldEnd = l->endTie;
    if (side == 0)
      l->startTie = uint32_t(here.front());
    else
      l->endTie = uint32_t(here.front());
    NoteLinkEndsMoved(net, linkIndex, oldStart, oldEnd);
  }
}

// What a round of the check can change in a net: its ties, its links and
// their corners (the scratch values of the searches left out).
uint64_t NetFingerprint(const NetRecord* net) {
  uint64_t hash = 1469598103934665603ull;
  auto mix = [&](const void* bytes, size_t n) {
    for (size_t i = 0; i < n; ++i) {
      hash ^= static_cast<const uint8_t*>(bytes)[i];
      hash *= 1099511628211ull;
    }
  };
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->ties, &index, &p)) {
    TieRecord tie = *static_cast<const TieRecord*>(p);
    tie.tempReference = 0;
    tie.workValues[0] = tie.workValues[1] = 0;
    mix(&index, sizeof index);
    mix(&tie, sizeof tie);
  }
  index = 0;
  while (NextUsedElement(net->links, &index, &p)) {
    LinkRecord link = *static_cast<const LinkRecord*>(p);
    mix(LinkCorners(&link), size_t(LinkCornerCount(&link)) * kCornerSize);
    link.corners = 0;  // where the corners are kept is no change
    link.tempReference = 0;
    link.workValues[0] = link.workValues[1] = 0;
    mix(&index, sizeof index);
    mix(&link, sizeof link);
  }
  return hash;
}

// Whether the net holds exactly one pin tie, and that tie names a part.
bool OnlyPinOfAPart(const NetRecord* net) {
  const TieRecord* only = nullptr;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->ties, &index, &p)) {
    const auto* tie = static_cast<const TieRecord*>(p);
    if (tie->kind != kTiePin) continue;
    if (only) return false;
    only = tie;
  }
  return only && only->object != 0;
}

// One round of the check's passes over the links and ties in the area.
void CheckNetRound(NetRecord* net, bool inScrap, bool recheck, bool snapEnds, bool whole, const Rect& area,
                   Rect* invalid) {
  auto linkIn = [&](const LinkRecord* l) { return whole || RectsIntersect(l->bounds, area); };
  MergeCoincidentTies(net, area);

  // Pass 1: clean each link, split it at its layer changes, mark it.
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(net->links, &index, &p)) {
    SpinBoardBusyCursor();
    auto* l = static_cast<LinkRecord*>(p);
    if (!linkIn(l)) continue;
    if (LinkCornerCount(l) == 0 && l->startTie == l->endTie) {
      DeleteLink(net, index, 0);
      continue;
    }
    if (!inScrap) {
      SyncLinkEndTies(net, l);
      if (snapEnds) SnapLinkEndsToTies(net, l);
    }
    AttachFreeEnds(net, index);
    int16_t result = NormalizeLink(net, index, false);
    if (result == kLinkDeleted) continue;
    if (result == kLinkMultiLayer) {
      int32_t piece = index;
      SplitLinkAtLayerChanges(net, &piece, nullptr, 0);
    }
    if (LinkRecord* still = L(net, index)) BitSet(still->flags, kLinkRecheckBit);
  }
  // Pass 2: free links go; marked links are cut over ties of the net.
  index = 0;
  while (NextUsedElement(net->links, &index, &p)) {
    SpinBoardBusyCursor();
    auto* l = static_cast<LinkRecord*>(p);
    if (!linkIn(l)) continue;
    if (l->startTie == 0 && l->endTie == 0) {
      DeleteLink(net, index, 0);
      continue;
    }
    if (recheck && BitTst(l->flags, kLinkRecheckBit)) RecheckMarkedLinks(index, net);
  }
  // Pass 3: doubled traces.
  index = 0;
  while (NextUsedElement(net->links, &index, &p)) {
    SpinBoardBusyCursor();
    auto* l = static_cast<LinkRecord*>(p);
    BitClr(l->flags, kLinkRecheckBit);
    if (!linkIn(l)) continue;
    int32_t survivor = index;
    SplitNetByConnectivity(net, &survivor);
  }
  // Pass 4: ties.
  index = 0;
  while (NextUsedElement(net->ties, &index, &p)) {
    SpinBoardBusyCursor();
    auto* t = static_cast<TieRecord*>(p);
    if (!whole && !PointInRect(t->point, area)) continue;
    if (t->ownIndex != uint32_t(index)) t->ownIndex = uint32_t(index);
    CheckTie(net, index, 0, invalid, 0);
  }
  ComputeNetLayers(net);
}

// Rounds enough for any net seen so far (a round that changes nothing ends
// the check); the bound only keeps a pathological net from holding the
// check forever.
constexpr int32_t kMostRounds = 12;

uint64_t gCheckedRecordsWalked = 0;

}  // namespace

uint64_t CheckedNetRecordsWalked() { return gCheckedRecordsWalked; }

int16_t CheckNet(NetRecord** netRef, bool inScrap, bool recheck, bool snapEnds, const Rect& given) {
  if (!netRef || !*netRef) return 0;
  NetRecord* net = *netRef;
  if (!net->ties || !net->links) return 0;
  ElementArray store = inScrap ? gScrapNetStore : (gCurrentDesign ? gCurrentDesign->netStore : 0);
  NetIndexScope scope;
  // While nets of one pin are kept, a net whose only pin tie names a part is
  // checked keeping its pin (one walk of its ties, which ends at a second pin).
  std::optional<NetPinsKept> onePin;
  if (gKeepingOnePinNets && !gKeepingPins && !inScrap && OnlyPinOfAPart(net)) onePin.emplace();
  if (store) LockElementArray(store);
  // A check of the whole net takes every link and tie: the stored bounds may
  // be stale (read from a file, or left by an edit), and a link or tie outside
  // them would only be met by the next check.
  bool whole = EmptyArea(given);
  Rect area = whole ? kWholeBoard : given;
  Rect invalid = kNoBounds;

  // The passes until a round changes nothing: a pass can leave work for an
  // earlier one (a join at a via makes a trace that runs over another via, a
  // cut makes doubled traces), and a check must leave a net that the next
  // check finds clean.
  uint64_t before = NetFingerprint(net);
  for (int32_t round = 0; round < kMostRounds; ++round) {
    gCheckedRecordsWalked += uint64_t(CountElements(net->ties)) + uint64_t(CountElements(net->links));
    CheckNetRound(net, inScrap, recheck, snapEnds, whole, area, &invalid);
    uint64_t after = NetFingerprint(net);
    if (after == before) break;
    before = after;
  }

  int32_t index = 0;
  void* p = nullptr;
  int32_t pins = 0;
  while (pins < 3 && NextUsedElement(net->ties, &index, &p))
    if (static_cast<const TieRecord*>(p)->kind == kTiePin) ++pins;
  int32_t linkCount = CountElements(net->links) - 1;

  if (pins == 0 || (pins == 1 && linkCount <= 0 && !gKeepingPins)) {
    WriteDesignLog("Net with name " + NameOf(net) + " was deleted because it had " +
                   (pins == 0 ? "no member pins." : "ONE member pin."));
    UniteRect(&invalid, net->bounds);
    if (!inScrap) {
      InvalidateBoardRect(invalid);
      if (gCurrentDesign) {
        DesignNetState* state = NetState(gCurrentDesign);
        if (state->currentNet >= 1 && GetDesignNet(state->currentNet) == net)
          state->currentNet = state->currentLink = 0;
      }
    }
    if (store) UnlockElementArray(store);
    DeleteNet(store, netRef, inScrap);
    *netRef = nullptr;
    return -1;
  }

  BitClr(net->flags, kNetCheckedBit1);
  BitClr(net->flags, kNetCheckedBit3);
  if (pins == 1 && !inScrap && !gKeepingPins && !(net->name[0] > 0 && net->name[1] == '?')) {
    // A net of one pin with traces is a fragment: it gives its generated
    // number back and is marked with "?" once (a name that has the mark
    // already keeps it, so repeated checks do not pile marks up).
    std::string name = NameOf(net);
    ReleaseNetNumber(net);
    WriteDesignLog("Net fragment  " + name + " was renamed to ?" + name + " .");
    std::string marked = ("?" + name).substr(0, size_t(kNetNameMax));
    StringToPStr(marked, net->name);
  }
  ComputeNetBoundsOf(net);
  ComputeNetLayers(net);
  if (!inScrap && invalid.left < invalid.right) InvalidateBoardRect(invalid);
  if (store) UnlockElementArray(store);
  return 0;
}

NetPinsKept::NetPinsKept() : was_(gKeepingPins) { gKeepingPins = true; }
NetPinsKept::~NetPinsKept() { gKeepingPins = was_; }
OnePinNetsKept::OnePinNetsKept() : was_(gKeepingOnePinNets) { gKeepingOnePinNets = true; }
OnePinNetsKept::~OnePinNetsKept() { gKeepingOnePinNets = was_; }

int16_t CheckNetKeepingPins(NetRecord** net, const Rect& area) {
  // Put back however the check ends (a failure frame unwinds through it).
  NetPinsKept kept;
  return CheckNet(net, false, false, false, area);
}

bool FindPlaneLayerForNet(NetRecord* net, int16_t* layerOut) {
  if (layerOut) *layerOut = 2;
  if (!net || !gCurrentDesign) return false;
  Str255 name;
  CopyNameMax17(net->name, name);
  UpperCaseName(name);
  for (int16_t layer = 1; layer <= 32; ++layer) {
    Str255 label;
    GetNameEntryPString(gCurrentDesign->dataLayerNames[layer - 1], gCurrentDesign->labelPool, label);
    UpperCaseName(label);
    if (label[0] > 0 && PStrEqual(label, name)) {
      BitSet(net->flags, kNetPlaneBit);
      if (layerOut) *layerOut = layer;
      return true;
    }
  }
  BitClr(net->flags, kNetPlaneBit);
  return false;
}

namespace {

// Clears every element's reference to a net or tie that does not exist; the
// objects of the list, in a set.
std::unordered_set<Handle> ClearStaleElementLinks(Handle firstObject, ElementArray netStore) {
  std::unordered_set<Handle> objects;
  for (Handle h = firstObject; IsValidHandle(h) && GetHandleSize(h) >= kObjectSize;) {
    if (!objects.insert(h).second) break;  // a damaged list that loops
    auto* o = HandleAs<DesignObject>(h);
    for (int32_t k = 1; k <= o->elementCount; ++k) {
      DesignElement* e = ObjectElement(h, k);
      if (!e) break;
      bool keep = false;
      if (IsElementLayered(e->kind)) {
        NetRecord* net = GetNet(netStore, e->net);
        keep = net && GetNetTie(e->tie, net);
      }
      if (!keep) e->net = e->tie = 0;
    }
    h = o->next;
  }
  return objects;
}

}  // namespace

void ValidateNetElementLinks(Handle firstObject, ElementArray netStore) {
  std::unordered_set<Handle> objects = ClearStaleElementLinks(firstObject, netStore);
  int32_t n = 0;
  void* p = nullptr;
  while (netStore && NextUsedElement(netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t t = 0;
    void* q = nullptr;
    while (net->ties && NextUsedElement(net->ties, &t, &q)) {
      auto* tie = static_cast<TieRecord*>(q);
      if (tie->kind != kTiePin) continue;
      Handle object = Handle(tie->object);
      bool keep = objects.count(object) && !IsMarkedReference(object);
      if (keep) {
        DesignElement* e = ObjectElement(object, int32_t(tie->element));
        keep = e && IsElementLayered(e->kind) && e->net == n && e->tie == t;
      }
      if (!keep) {
        tie->object = 0;
        tie->element = 0;
      }
    }
  }
  ResetReportOrLogBatch();
}

void CheckAllNets() {
  LogSessionMessageC("Doing extensive all net Check and Cleanup...", 0);
  if (gDatabaseHooks.connectivity.focusDesignWindow) gDatabaseHooks.connectivity.focusDesignWindow();
  if (!gCurrentDesign || !gCurrentDesign->netStore) return;
  NetIndexScope scope;
  // Two pin ties of one element are made one before the references are
  // validated: the validation keeps the object only on the tie the element
  // names, after which the two would no longer be seen as one pin.
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(gCurrentDesign->netStore, &index, &p)) MergeDuplicatePinTies(static_cast<NetRecord*>(p));
  ValidateNetElementLinks(gCurrentDesign->objectListHead, gCurrentDesign->netStore);
  ComputeDesignNetLayers();
  int32_t nameless = 0;
  index = 0;
  // The whole design's check takes no net's only pin: a net of one pin (what
  // deleting a part or an engineering change left, or what a file holds)
  // keeps it and its name, as the sheet holds it.
  OnePinNetsKept kept;
  while (NextUsedElement(gCurrentDesign->netStore, &index, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    net->name[0] = uint8_t(NetNameLength(net));
    UpperCaseName(net->name);
    if (net->name[0] == 0) {
      // Given after the upper-casing, so that it reads "NoNam<k>".
      std::string name = "NoNam<" + std::to_string(++nameless) + ">";
      StringToPStr(name, net->name);
    }
    int16_t layer;
    FindPlaneLayerForNet(net, &layer);
    // Pins that the net holds and nothing joins (a file written so, or a net
    // an earlier version's engineering change left apart) stay in it, joined
    // by rat lines as the net-list import lays them, instead of leaving it in
    // the tie pass (a net of them all went without a word); ties on one
    // point are one first, as the check makes them.
    if (MergeCoincidentTies(net, kWholeBoard)) net = GetNet(gCurrentDesign->netStore, index);
    if (JoinNetPinsApart(gCurrentDesign->netStore, index, gRatsNestLayer))
      net = GetNet(gCurrentDesign->netStore, index);
    CheckNet(&net, false, true, true, Rect{0, 0, 0, 0});
  }
  // The check deletes ties that no pin of theirs confirms; a pin element that
  // named one of them (while its tie named another element) names nothing now.
  ClearStaleElementLinks(gCurrentDesign->objectListHead, gCurrentDesign->netStore);
  ComputeDesignNetLayers();
}

// ---- Reports
// ---------------------------------------------------------------------------------

void CheckPinLayers() {
  if (!gCurrentDesign) return;
  // The pins come device by device, a net's among the others': each net's
  // links by tie are kept for the whole report (which changes no net), so
  // that a pin does not walk all the links of its net.
  NetIndexKeeping keeping;
  std::unordered_set<Handle> seen;
  for (Handle h = gCurrentDesign->objectListHead;
       IsValidHandle(h) && GetHandleSize(h) >= kObjectSize && seen.insert(h).second;) {
    auto* o = HandleAs<DesignObject>(h);
    Str255 refDes;
    GetNameEntryPString(o->refDes, gCurrentDesign->labelPool, refDes);
    for (int32_t k = o->elementCount; k >= 1; --k) {
      const DesignElement* e = ObjectElement(h, k);
      if (!e || !IsElementValid(e)) continue;
      NetRecord* net = GetDesignNet(e->net);
      const TieRecord* tie = e->tie >= 1 ? GetNetTie(e->tie, net) : nullptr;
      if (!tie) continue;
      uint32_t set = 0;
      bool wrong = TieHasSeveralLayers(tie);
      if (!wrong && LinkLayersAtTie(&set, net, e->tie)) wrong = !LayersShareFabTool(LowestLayer(set), e->layer);
      if (!wrong) continue;
      Str255 where;
      FormatBoardPoint(tie->point, where);
      ReportOrLogMessageC(("Connection to device " + PStrToString(refDes) + " on pin at " + PStrToString(where) +
                           " is from wrong layer!")
                              .c_str());
    }
    h = o->next;
  }
  ResetReportOrLogBatch();
}

int32_t FindThermalSourceTie(NetRecord* net, int32_t pinTie, int16_t layer) {
  const TieRecord* pin = GetNetTie(pinTie, net);
  if (!pin || pin->kind != kTiePin) return 0;
  std::vector<int32_t> links;
  LinksAtTie(net, pinTie, &links);
  const LinkRecord* first = nullptr;
  for (int32_t index : links)
    if (!LinkWorkMarked(L(net, index))) {
      first = L(net, index);
      break;
    }
  if (!first) return 0;
  bool startsHere = first->startTie == uint32_t(pinTie);
  Point far = startsHere ? first->endPoint : first->startPoint;
  const TieRecord* farTie = GetNetTie(int32_t(startsHere ? first->endTie : first->startTie), net);
  if (!SamePoint(far, pin->point) && farTie && farTie->kind == kTieVia && PadShown(farTie))
    return int32_t(startsHere ? first->endTie : first->startTie);

  uint32_t accepted = LayerBit(layer);
  if (gCurrentDesign) {
    const int16_t* order = gCurrentDesign->layerAttributes;
    int16_t code = FindLayerSlotInverse(order, layer, 1);
    if (code == 4) accepted |= LayerBit(FindLayerSlot(order, 5, 1));
    if (code == 21) accepted |= LayerBit(FindLayerSlot(order, 20, 1));
  }
  NumberNetTies(net, 0, 0, 0);
  int32_t label = 0, tieCount = 0;
  int32_t t = 0;
  void* q = nullptr;
  while (NextUsedElement(net->ties, &t, &q)) {
    auto* tie = static_cast<TieRecord*>(q);
    ++tieCount;
    DesignElement e;
    int32_t index;
    Handle object;
    bool unusablePin = tie->kind == kTiePin && !(GetTiePinElement(tie, &e, &index, &object) && IsElementValid(&e));
    if ((IsVia(tie) && PadShown(tie)) || unusablePin) SetTieGroupLabel(tie, --label);
  }
  for (int32_t round = 0; round < tieCount && TieGroupLabel(GetNetTie(pinTie, net)) == 0; ++round) {
    bool changed = false;
    int32_t l = 0;
    while (NextUsedElement(net->links, &l, &q)) {
      const auto* link = static_cast<const LinkRecord*>(q);
      if (LinkWorkMarked(link) || !(accepted & LayerBit(link->end.layer))) continue;
      TieRecord* a = GetNetTie(int32_t(link->startTie), net);
      TieRecord* b = GetNetTie(int32_t(link->endTie), net);
      if (!a || !b) continue;
      int32_t la = TieGroupLabel(a), lb = TieGroupLabel(b);
      if (la == lb) continue;
      if (la == 0) {
        SetTieGroupLabel(a, lb);
      } else if (lb == 0) {
        SetTieGroupLabel(b, la);
      } else {
        NumberNetTies(net, lb, la, 2);
      }
      changed = true;
    }
    if (!changed) break;
  }
  int32_t pinLabel = TieGroupLabel(GetNetTie(pinTie, net));
  if (pinLabel == 0) return 0;
  t = 0;
  while (NextUsedElement(net->ties, &t, &q)) {
    const auto* tie = static_cast<const TieRecord*>(q);
    if (IsVia(tie) && PadShown(tie) && TieGroupLabel(tie) == pinLabel) return t;
  }
  t = 0;
  while (NextUsedElement(net->ties, &t, &q)) {
    const auto* tie = static_cast<const TieRecord*>(q);
    if (t == pinTie || tie->kind != kTiePin || TieGroupLabel(tie) != pinLabel) continue;
    const DesignElement* e = ObjectElement(Handle(tie->object), int32_t(tie->element));
    if (e && e->param[1] > 1) return t;
  }
  return 0;
}
