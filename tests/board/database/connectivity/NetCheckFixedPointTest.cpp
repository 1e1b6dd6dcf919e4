// The full net check settles: on generated boards, clean or damaged at random
// in the ways that files from elsewhere and interrupted edits damage them, a
// second CheckAllNets changes nothing (the same nets, ties, links and corners
// in the same slots), and the connections that the ties and links record are
// those that the copper implies.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/ConnectivityInternal.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/ShellHooks.h"
#include "kit/BitStrings.h"
#include "tests/board/support/BoardGenerator.h"
#include "tests/board/support/DesignFixture.h"

namespace {

// ---- What a design holds ----------------------------------------------------------------

std::vector<int32_t> Slots(ElementArray array) {
  // A null array gives an empty list, and the index carries the walk's position from one call to
  // the next.
  std::vector<int32_t> out;
  int32_t index = 0;
  while (array && NextUsedElement(array, &index, nullptr)) out.push_back(index);
  return out;
}

std::vector<Handle> FixedPointObjects(DesignRecord* g) {
  std::vector<Handle> out;
  for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next) out.push_back(h);
  return out;
}

// The bytes are cast to int so that they print as numbers, not characters, and the dots keep 1,12
// apart from 11,2.
std::string Bytes(const void* p, size_t n) {
  std::ostringstream s;
  for (size_t i = 0; i < n; ++i) s << std::hex << int(static_cast<const uint8_t*>(p)[i]) << ".";
  return s.str();
}

std::string Where(Point p) { return std::to_string(p.v) + "," + std::to_string(p.h); }
std::string Track(const TrackEnd& t) {
  return "w" + std::to_string(t.width) + "l" + std::to_string(t.layer) + "f" + std::to_string(t.flags);
}

// Every net, tie, link and corner in its slot, and every pin element's
// references: what a second check must leave as the first left it. (The
// scratch values of the searches are left out.)
std::string Snapshot(DesignRecord* g) {
  // Slot numbers are written along with the contents, so a record that only moved to another slot
  // counts as a change.
  std::ostringstream s;
  for (int32_t n : Slots(g->netStore)) {
    const NetRecord* net = GetNet(g->netStore, n);
    // The name's text starts after its first byte, and its length comes from NetNameLength instead
    // of a terminator.
    s << "net " << n << " " << std::string(reinterpret_cast<const char*>(net->name + 1), size_t(NetNameLength(net)))
      << " f" << Bytes(net->flags, 2) << " y" << Bytes(net->layers, 4) << " b"
      << Where(Point{net->bounds.top, net->bounds.left}) << "-" << Where(Point{net->bounds.bottom, net->bounds.right})
      << "\n";
    for (int32_t t : Slots(net->ties)) {
      const TieRecord* tie = GetNetTie(t, net);
      s << " t" << t << " k" << tie->kind << " s" << tie->viaStack << " y" << Bytes(tie->linkLayers, 8) << " f"
        << Bytes(tie->viaFlags, 4) << " o" << tie->ownIndex << " @" << Where(tie->point) << " c" << tie->connectionCount
        << " ob" << tie->object << " e" << tie->element << " th" << Bytes(tie->thermalTabs, 2) << "\n";
    }
    for (int32_t l : Slots(net->links)) {
      const LinkRecord* link = GetNetLink(l, net);
      s << " l" << l << " r" << link->reference << " f" << Bytes(link->flags, 2) << " " << link->startTie << "-"
        << link->endTie << " a" << link->startAngle << "/" << link->endAngle << " b"
        << Where(Point{link->bounds.top, link->bounds.left}) << "-"
        << Where(Point{link->bounds.bottom, link->bounds.right}) << " o" << link->ownIndex << ":";
      // Vertex 0 is the start, the corners follow, and the count plus one is the end. A link with
      // 2 corners therefore writes vertices 0 to 3, one without corners its two ends.
      for (int32_t k = 0; k <= LinkCornerCount(link) + 1; ++k) {
        TrackCorner v;
        GetLinkVertex(link, k, &v);
        s << " " << Where(v.point) << Track(v.track);
      }
      s << "\n";
    }
  }
  for (Handle h : FixedPointObjects(g)) {
    const auto* o = HandleAs<DesignObject>(h);
    for (int32_t k = 1; k <= o->elementCount; ++k) {
      const DesignElement* e = ObjectElement(h, k);
      // Elements without references write nothing, so a pin that loses both shows up as a line
      // gone.
      if (e->net || e->tie) s << "pin " << o->number << "." << k << " " << e->net << "/" << e->tie << "\n";
    }
  }
  return s.str();
}

// The lines of two snapshots that differ, the first few of each.
std::string Difference(const std::string& a, const std::string& b) {
  std::istringstream sa(a), sb(b);
  std::vector<std::string> la, lb;
  for (std::string line; std::getline(sa, line);) la.push_back(line);
  for (std::string line; std::getline(sb, line);) lb.push_back(line);
  // Lines are looked up whole, whatever their position or net. A change of order alone, or of how
  // often a line repeats, gives an empty text, so equality is decided on the snapshots themselves.
  std::multiset<std::string> ma(la.begin(), la.end()), mb(lb.begin(), lb.end());
  std::string out;
  int shown = 0;
  std::string lastNet;
  for (const std::string& line : la) {
    // Tie and link lines do not name their net; the heading seen last is shown beside them.
    if (line.rfind("net ", 0) == 0) lastNet = line;
    // The counter goes up just for lines that are missing from the other side, so the limit of 12
    // applies to differences, not to lines read.
    if (!mb.count(line) && shown++ < 12) out += "- " + line + "   [" + lastNet + "]\n";
  }
  shown = 0;
  for (const std::string& line : lb)
    if (!ma.count(line) && shown++ < 12) out += "+ " + line + "\n";
  return out;
}

// ---- Connectivity ------------------------------------------------------------------------

struct Groups {
  // A disjoint-set forest: a node that is its own parent is the root and stands for its group.
  // Which node becomes root depends on the order of the joins, so roots must not be compared
  // between two forests.
  std::vector<int32_t> parent;
  explicit Groups(size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
  // Climbs to the root and shortens the path on the way: with 0 under 1 and 1 under 2, Find(0)
  // hangs 0 directly under 2 and returns 2.
  int32_t Find(int32_t a) {
    while (parent[size_t(a)] != a) a = parent[size_t(a)] = parent[size_t(parent[size_t(a)])];
    return a;
  }
  // Hangs one root under the other; when both nodes already share a root this sets the root to
  // itself and changes nothing.
  void Join(int32_t a, int32_t b) { parent[size_t(Find(a))] = Find(b); }
};

// The pins of a net as groups: each pin (by object and element) with the
// smallest pin of its group.
using PinGroups = std::map<std::pair<uint32_t, uint32_t>, std::pair<uint32_t, uint32_t>>;

// The pin a tie is (object and element, copied out of the packed record).
std::pair<uint32_t, uint32_t> PinOf(const TieRecord* t) {
  uint32_t object = t->object, element = t->element;
  return {object, element};
}

// Node i of the groups must be the tie in ties[i]; further nodes may follow. Naming a group by its
// smallest pin instead of its root makes results from different forests comparable: pins (3,1) and
// (2,4) in one group both map to (2,4).
PinGroups GroupsOfPins(const NetRecord* net, Groups& groups, const std::vector<int32_t>& ties) {
  std::map<int32_t, std::pair<uint32_t, uint32_t>> first;
  PinGroups out;
  for (size_t i = 0; i < ties.size(); ++i) {
    const TieRecord* t = GetNetTie(ties[i], net);
    // Vias and pin ties without an object still connect others through the forest, but get no
    // entry of their own.
    if (t->kind != kTiePin || !t->object) continue;
    auto pin = PinOf(t);
    auto [it, fresh] = first.emplace(groups.Find(int32_t(i)), pin);
    if (!fresh) it->second = std::min(it->second, pin);
  }
  // A second pass is needed because the smallest pin of a group may come after others of the
  // group. A pin named by two ties has one entry, from the later tie.
  for (size_t i = 0; i < ties.size(); ++i) {
    const TieRecord* t = GetNetTie(ties[i], net);
    if (t->kind == kTiePin && t->object) out[PinOf(t)] = first[groups.Find(int32_t(i))];
  }
  return out;
}

// The groups that the links' tie references make.
PinGroups RecordedGroups(const NetRecord* net) {
  std::vector<int32_t> ties = Slots(net->ties);
  // Slots in use may have gaps, while the forest's nodes are numbered without them, so this maps a
  // tie's slot to its node.
  std::map<int32_t, int32_t> at;
  for (size_t i = 0; i < ties.size(); ++i) at[ties[i]] = int32_t(i);
  Groups groups(ties.size());
  for (int32_t l : Slots(net->links)) {
    const LinkRecord* link = GetNetLink(l, net);
    // An end whose reference is 0 or names a slot not in use joins nothing.
    if (at.count(int32_t(link->startTie)) && at.count(int32_t(link->endTie)))
      groups.Join(at[int32_t(link->startTie)], at[int32_t(link->endTie)]);
  }
  return GroupsOfPins(net, groups, ties);
}

// Whether the point lies under the segment drawn with the width, beside
// it rather than beyond one of its ends.
bool UnderSegment(Point p, Point a, Point b, int16_t width) {
  // The differences are taken in int and kept as double, so long segments do not overflow 16 bits.
  double dv = b.v - a.v, dh = b.h - a.h, length = dv * dv + dh * dh;
  // t is where the point projects onto the segment, 0 at a and 1 at b. For a = 0,0, b = 0,400, p =
  // 3,200 and width 10, t is 0.5 and the distance 3, within the half width of 5. A segment without
  // length would divide by zero, so its t is 0 and the distance is that to the point.
  double t = length == 0 ? 0 : ((p.v - a.v) * dv + (p.h - a.h) * dh) / length;
  if (t < 0 || t > 1) return false;
  double ev = a.v + t * dv - p.v, eh = a.h + t * dh - p.h;
  // Squares are compared, which saves the root; dividing by 2.0 keeps the half unit of odd widths.
  // A point exactly on the edge counts as under the trace.
  return ev * ev + eh * eh <= (width / 2.0) * (width / 2.0);
}

// The groups that the copper makes, found from the geometry alone: a trace
// is one piece of copper; a trace end joins whatever lies on its point (a
// via, a junction, a pad - from whatever layer: a pad reached from a layer it
// is not on is the wrong-layer report's business - or the end of another
// trace of its layer); a via with its pad shown joins every trace that runs
// over its centre; rat lines join their ends.
PinGroups CopperGroups(const NetRecord* net) {
  std::vector<int32_t> ties = Slots(net->ties), links = Slots(net->links);
  size_t n = ties.size();
  // Ties take nodes 0 to n - 1 and links the nodes after them: with 10 ties, the third link is
  // node 12. The stored tie references of the links are not read here, which keeps this result
  // independent of RecordedGroups.
  Groups groups(n + links.size());
  struct End {
    Point at;
    int16_t layer;
    int32_t node;
  };
  std::vector<End> ends;
  for (size_t j = 0; j < links.size(); ++j) {
    const LinkRecord* link = GetNetLink(links[j], net);
    int32_t node = int32_t(n + j);
    // Both ends carry the link's one node, so whatever joins either end is joined through the
    // trace.
    ends.push_back(End{link->startPoint, link->start.layer, node});
    ends.push_back(End{link->endPoint, link->end.layer, node});
    for (size_t i = 0; i < n; ++i) {
      const TieRecord* t = GetNetTie(ties[i], net);
      // Pins and vias without a shown pad are not joined by a trace passing over them; they need a
      // trace end on their point, which the loop over the ends below handles.
      if (t->kind == kTiePin || !BitTst(t->viaFlags, kTiePadShownBit)) continue;
      for (int32_t k = 1; k <= LinkCornerCount(link) + 1; ++k) {
        TrackCorner a, b;
        GetLinkVertex(link, k - 1, &a);
        GetLinkVertex(link, k, &b);
        // A segment takes its layer and width from the vertex it arrives at, so b's track counts
        // and not a's. Rat lines are no copper and join nothing along their way.
        if (b.track.layer != gRatsNestLayer && UnderSegment(t->point, a.point, b.point, b.track.width))
          groups.Join(int32_t(i), node);
      }
    }
  }
  for (const End& e : ends) {
    // The layer is left out of this test on purpose: a tie on the point joins the end from
    // whatever layer it comes.
    for (size_t i = 0; i < n; ++i)
      if (SamePoint(GetNetTie(ties[i], net)->point, e.at)) groups.Join(int32_t(i), e.node);
    // Two ends on one point need the same layer, unless one of them belongs to a rat line. An end
    // also meets itself here, which joins a node to itself and changes nothing.
    for (const End& o : ends)
      if (SamePoint(o.at, e.at) && (o.layer == e.layer || o.layer == gRatsNestLayer || e.layer == gRatsNestLayer))
        groups.Join(o.node, e.node);
  }
  return GroupsOfPins(net, groups, ties);
}

// Pins of every net by the net's name: the groups the records make and those
// the copper makes.
std::map<std::string, PinGroups> AllGroups(DesignRecord* g, bool copper) {
  // The key is the name, not the slot, so the maps can be compared after a check; where two nets
  // share a name, the later slot's groups stand.
  std::map<std::string, PinGroups> out;
  for (int32_t n : Slots(g->netStore)) {
    const NetRecord* net = GetNet(g->netStore, n);
    std::string name(reinterpret_cast<const char*>(net->name + 1), size_t(NetNameLength(net)));
    out[name] = copper ? CopperGroups(net) : RecordedGroups(net);
  }
  return out;
}

// ---- Damage ------------------------------------------------------------------------------

class Damage {
 public:
  // The offset keeps this sequence from starting at the very seed the board was generated with,
  // while a given seed still repeats the same damage.
  Damage(DesignRecord* g, uint32_t seed) : g_(g), random_(seed + 7919) {}

  uint32_t Next() { return random_.Next(); }
  int32_t Below(int32_t n) { return random_.Below(n); }
  template <class T>
  T Pick(const std::vector<T>& v) {
    // The list must not be empty, as there would be no index to draw.
    return v[size_t(Below(int32_t(v.size())))];
  }

  // These three look the record up by slot at the time of the call, in the net that ChooseNet
  // picked last. Across calls that add records, hold slot numbers and fetch the pointer
  // afterwards.
  NetRecord* Net() { return GetNet(g_->netStore, net_); }
  LinkRecord* Link(int32_t l) { return GetNetLink(l, Net()); }
  TieRecord* Tie(int32_t t) { return GetNetTie(t, Net()); }

  // A net with links (and a link and tie of it).
  bool ChooseNet() {
    // The net must have at least two links. ChooseNet has to succeed before the other methods are
    // used, since they work on its choice and AnyLink needs a link to pick.
    std::vector<int32_t> nets;
    for (int32_t n : Slots(g_->netStore))
      if (CountElements(GetNet(g_->netStore, n)->links) > 1) nets.push_back(n);
    if (nets.empty()) return false;
    net_ = Pick(nets);
    return true;
  }
  int32_t AnyLink() { return Pick(Slots(Net()->links)); }
  int32_t AnyTie() { return Pick(Slots(Net()->ties)); }
  // A trace (not a rat line), 0 for none.
  int32_t AnyTrace() {
    // A link's kind is told by the layer of its end.
    std::vector<int32_t> traces;
    for (int32_t l : Slots(Net()->links))
      if (Link(l)->end.layer != gRatsNestLayer) traces.push_back(l);
    return traces.empty() ? 0 : Pick(traces);
  }
  int32_t AnyVia() {
    std::vector<int32_t> vias;
    for (int32_t t : Slots(Net()->ties))
      if (Tie(t)->kind != kTiePin) vias.push_back(t);
    return vias.empty() ? 0 : Pick(vias);
  }

  // A copy of a link record in the net, with its own corners and number.
  int32_t CopyLink(int32_t l) {
    // The record and its corners are taken by value before the new record is made, so nothing is
    // read through an old pointer once the net's links have grown.
    LinkRecord copy = *Link(l);
    std::vector<TrackCorner> corners(LinkCorners(Link(l)), LinkCorners(Link(l)) + LinkCornerCount(Link(l)));
    LinkRecord* made = InitLinkRecord(Net()->links);
    int32_t index = int32_t(made->ownIndex);
    copy.ownIndex = uint32_t(index);
    copy.reference = TakeLinkNumber();
    // Without clearing these, the copy would name the original's corner list, and editing the
    // corners of one would change the other.
    copy.corners = 0;
    copy.cornerCount = 0;
    *Link(index) = copy;
    for (const TrackCorner& c : corners) {
      // Appending sets just the point; the whole corner is then written over it so that width,
      // layer and flags come along too.
      SetLinkCorners(Link(index), kAppendCorner, c.point, false);
      LinkCorners(Link(index))[LinkCornerCount(Link(index)) - 1] = c;
    }
    return index;
  }

  DesignRecord* g_;
  board_generator::Random random_;
  // The slot of the net being damaged, 0 until ChooseNet has picked one.
  int32_t net_ = 0;
};

// One way of damaging a net. apply may find nothing suitable in the chosen net and leave it as it
// is.
struct Kind {
  const char* name;
  bool keepsCopper;  // the copper stays as it was: the check must bring back the connections
  std::function<void(Damage&)> apply;
};

// A kind is drawn by its position in this list, so adding, removing or moving an entry changes
// what a given seed does.
const std::vector<Kind>& Kinds() {
  static const std::vector<Kind> kinds = {
      {"stale net bounds", true,
       [](Damage& d) {
         // The top is drawn from 0 to 2999 while the bottom is 200, so most draws give a rectangle
         // turned upside down.
         d.Net()->bounds = Rect{int16_t(d.Below(3000)), 100, 200, 300};
       }},
      {"stale link bounds", true, [](Damage& d) { d.Link(d.AnyLink())->bounds = kZeroRect; }},
      {"link end off its tie", true,
       [](Damage& d) {
         // The tie reference stays, and still tells where the moved end belongs.
         LinkRecord* l = d.Link(d.AnyLink());
         if (d.Below(2))
           l->endPoint = Point{int16_t(l->endPoint.v + 7), int16_t(l->endPoint.h - 3)};
         else
           l->startPoint = Point{int16_t(l->startPoint.v - 11), l->startPoint.h};
       }},
      {"doubled trace", true,
       [](Damage& d) {
         if (int32_t l = d.AnyTrace()) d.CopyLink(l);
       }},
      {"trace split at a via", true,
       [](Damage& d) {
         int32_t l = d.AnyTrace();
         if (!l || LinkCornerCount(d.Link(l)) == 0) return;
         // k counts corners from 1. With corners A, B, C and k = 2, the first part keeps A and
         // ends at B, the second starts at B and keeps C.
         int32_t k = 1 + d.Below(LinkCornerCount(d.Link(l)));
         // The copy must be made while the link still has all its corners; the two are then
         // trimmed from opposite ends.
         int32_t copy = d.CopyLink(l);
         TrackCorner at = LinkCorners(d.Link(l))[k - 1];
         int32_t via = NewNetTie(d.Net(), at.point);
         // The first part ends at corner k, the second starts there.
         LinkRecord* first = d.Link(l);
         first->endTie = uint32_t(via);
         first->endPoint = at.point;
         // A corner's track describes the segment that arrives at it, so it becomes the end track
         // of the part that now stops there.
         first->end = at.track;
         while (LinkCornerCount(first) >= k) RemoveLinkCorner(first, LinkCornerCount(first));
         LinkRecord* second = d.Link(copy);
         // The remaining corners move down after a removal, so taking out number 1 k times removes
         // the first k.
         for (int32_t i = 0; i < k; ++i) RemoveLinkCorner(second, 1);
         second->startTie = uint32_t(via);
         second->startPoint = at.point;
       }},
      {"redundant corners", true,
       [](Damage& d) {
         int32_t l = d.AnyTrace();
         if (!l) return;
         LinkRecord* link = d.Link(l);
         // Vertex 1 is the first corner, or the end point when the link has none.
         TrackCorner first;
         GetLinkVertex(link, 1, &first);
         // Halves are cut to whole units: between 0,0 and 0,101 the middle is 0,50.
         Point mid{int16_t((link->startPoint.v + first.point.v) / 2),
                   int16_t((link->startPoint.h + first.point.h) / 2)};
         switch (d.Below(4)) {
           case 0:  // on the first segment (a point of it when it runs straight or at 45)
             SetLinkCorners(link, 1, mid, false);
             break;
           case 1:  // a corner on its own end point
             SetLinkCorners(link, kAppendCorner, link->endPoint, false);
             break;
           case 2:  // one on its start point
             SetLinkCorners(link, 1, link->startPoint, true);
             break;
           default:  // a corner twice
             if (LinkCornerCount(link) > 0) SetLinkCorners(link, 1, LinkCorners(link)[0].point, false);
         }
       }},
      {"coincident via", true,
       [](Damage& d) {
         int32_t v = d.AnyVia();
         if (!v) return;
         int32_t twin = NewNetTie(d.Net(), d.Tie(v)->point);
         // Stack, flags and layers are copied because vias without pads are merged just when they
         // share a stack and layers.
         d.Tie(twin)->viaStack = d.Tie(v)->viaStack;
         std::memcpy(d.Tie(twin)->viaFlags, d.Tie(v)->viaFlags, 4);
         std::memcpy(d.Tie(twin)->linkLayers, d.Tie(v)->linkLayers, 8);
         for (int32_t l : Slots(d.Net()->links)) {
           LinkRecord* link = d.Link(l);
           // About half of the links that end at the via go over to the twin; those that start
           // there stay, so the two may share the connections.
           if (link->endTie == uint32_t(v) && d.Below(2)) link->endTie = uint32_t(twin);
         }
       }},
      {"reversed link", true, [](Damage& d) { ReverseLink(d.Link(d.AnyLink())); }},
      {"stale counts and flags", true,
       [](Damage& d) {
         TieRecord* t = d.Tie(d.AnyTie());
         // Gives -1 to 5, so the stored count can be negative as well as merely wrong.
         t->connectionCount = int16_t(d.Below(7) - 1);
         StoreLayerSet(t->linkLayers, d.Next());
         if (t->kind != kTiePin && !BitTst(t->viaFlags, kTieForcedBit))
           BitPut(t->viaFlags, kTiePadShownBit, d.Below(2));
         BitPut(t->viaFlags, kTieSeveralLayersBit, d.Below(2));
       }},
      {"trace changing layer without a via", true,
       [](Damage& d) {
         int32_t l = d.AnyTrace();
         if (!l || LinkCornerCount(d.Link(l)) == 0) return;
         LinkRecord* link = d.Link(l);
         int16_t other =
             link->end.layer == board_generator::kTopLayer ? board_generator::kBottomLayer : board_generator::kTopLayer;
         // Corner k keeps its layer, and what follows it changes. With 3 corners and k = 2, corner
         // 3 and the end get the other layer, so the change falls exactly on corner 2, where no
         // via is added.
         int32_t k = 1 + d.Below(LinkCornerCount(link));
         for (int32_t i = k; i < LinkCornerCount(link); ++i) LinkCorners(link)[i].track.layer = other;
         link->end.layer = other;
       }},
      {"pin tie off its pad", true,
       [](Damage& d) {
         TieRecord* t = d.Tie(d.AnyTie());
         // The tie still names its object and element, from which the pad's place can be found
         // again. When the draw gives a via, nothing is damaged.
         if (t->kind == kTiePin) t->point = Point{int16_t(t->point.v + 13), int16_t(t->point.h + 5)};
       }},
      {"zero-length link", true,
       [](Damage& d) {
         int32_t t = d.AnyTie();
         int32_t l = d.CopyLink(d.AnyLink());
         LinkRecord* link = d.Link(l);
         while (LinkCornerCount(link) > 0) RemoveLinkCorner(link, 1);
         // The copy keeps its tracks but begins and ends on one tie, without corners between.
         link->startTie = link->endTie = uint32_t(t);
         link->startPoint = link->endPoint = d.Tie(t)->point;
       }},
      {"reference to a free slot", true,
       [](Damage& d) {
         // The end point is left in place and still lies on the tie, which is what the check can
         // reconnect it by.
         LinkRecord* l = d.Link(d.AnyLink());
         (d.Below(2) ? l->startTie : l->endTie) = 5000u + uint32_t(d.Below(100));
       }},
      // The copper changes: the check must still settle and agree with it.
      {"deleted trace", false, [](Damage& d) { DeleteLink(d.Net(), d.AnyLink(), 0); }},
      {"moved via", false,
       [](Damage& d) {
         // The links keep their end points and references, so the two now contradict each other.
         if (int32_t v = d.AnyVia())
           d.Tie(v)->point = Point{int16_t(d.Tie(v)->point.v + 40), int16_t(d.Tie(v)->point.h - 25)};
       }},
      {"tie far away", false,
       [](Damage& d) {
         // As 16-bit arithmetic that wrapped would leave it.
         TieRecord* t = d.Tie(d.AnyTie());
         // The casts wrap: a v of 5000 gives 35000, stored as -30536.
         t->point = Point{int16_t(t->point.v * 3 + 20000), int16_t(t->point.h * 7)};
       }},
      {"trace across a via", false,
       [](Damage& d) {
         int32_t v = d.AnyVia(), l = d.AnyTrace();
         if (!v || !l) return;
         // A trace from one of the link's ends through the via, and on.
         LinkRecord* link = d.Link(l);
         Point a = link->startPoint, at = d.Tie(v)->point;
         // The start mirrored through the via: from 0,0 over 50,80 it is 100,160.
         Point beyond{int16_t(2 * at.v - a.v), int16_t(2 * at.h - a.h)};
         // The insertions at the front leave the path start, via, beyond, via, and then the
         // corners it had: out across the via and back over the same way.
         SetLinkCorners(link, 1, at, true);
         SetLinkCorners(link, 1, beyond, true);
         SetLinkCorners(link, 1, at, true);
       }},
      {"stray trace", false,
       [](Damage& d) {
         // Both draws may give the same tie, which makes a loop or, without corners, a link of no
         // length.
         int32_t a = d.AnyTie(), b = d.AnyTie();
         int32_t l = d.CopyLink(d.AnyLink());
         LinkRecord* link = d.Link(l);
         while (LinkCornerCount(link) > 0) RemoveLinkCorner(link, 1);
         link->startTie = uint32_t(a);
         link->endTie = uint32_t(b);
         link->startPoint = d.Tie(a)->point;
         link->endPoint = d.Tie(b)->point;
         int16_t layer = d.Below(2) ? board_generator::kTopLayer : board_generator::kBottomLayer;
         link->start.layer = link->end.layer = layer;
         for (int32_t c = d.Below(4); c > 0; --c) {
           // The corners, three at most, lie around the start's v and the end's h, from 100 below
           // to 99 above.
           Point p{int16_t(link->startPoint.v + d.Below(200) - 100), int16_t(link->endPoint.h + d.Below(200) - 100)};
           SetLinkCorners(link, kAppendCorner, p, false);
         }
       }},
      {"corner layers scrambled", false,
       [](Damage& d) {
         int32_t l = d.AnyTrace();
         if (!l) return;
         LinkRecord* link = d.Link(l);
         const int16_t layers[3] = {board_generator::kTopLayer, 5, board_generator::kBottomLayer};
         // Corners draw their layers one by one, so neighbours may agree or the layer may change
         // at several corners of one trace.
         for (int32_t k = 0; k < LinkCornerCount(link); ++k) LinkCorners(link)[k].track.layer = layers[d.Below(3)];
         link->end.layer = layers[d.Below(3)];
       }},
      {"forced or hidden via", true,
       [](Damage& d) {
         if (int32_t v = d.AnyVia()) {
           BitPut(d.Tie(v)->viaFlags, d.Below(2) ? kTieForcedBit : kTiePadShownBit, d.Below(2));
         }
       }},
      {"pin turned into a via", false,
       [](Damage& d) {
         TieRecord* t = d.Tie(d.AnyTie());
         // The tie keeps its object and element, and the element still names the tie, so the
         // removal of such a via has to clear the element as well.
         t->kind = kTieVia;
       }},
      {"a pin twice", true,
       [](Damage& d) {
         int32_t t = d.AnyTie();
         if (d.Tie(t)->kind != kTiePin) return;
         TieRecord copy = *d.Tie(t);
         int32_t twin = NewNetTie(d.Net(), copy.point);
         // The twin is a full copy and names the same object and element; its own index must be
         // set right first, or it would claim the first tie's slot. The element goes on naming the
         // first tie.
         copy.ownIndex = uint32_t(twin);
         *d.Tie(twin) = copy;
         for (int32_t l : Slots(d.Net()->links))
           if (d.Link(l)->startTie == uint32_t(t) && d.Below(2)) d.Link(l)->startTie = uint32_t(twin);
       }},
      {"link without ties", false,
       [](Damage& d) {
         LinkRecord* l = d.Link(d.AnyLink());
         // The end points remain, so the geometry alone tells what the link touches.
         l->startTie = l->endTie = 0;
       }},
      {"pin without its references", false,
       [](Damage& d) {
         TieRecord* t = d.Tie(d.AnyTie());
         // The tie goes on naming the element, so the reference is broken in one direction. Ties
         // without an element are left alone.
         if (DesignElement* e = ObjectElement(Handle(t->object), int32_t(t->element))) e->net = e->tie = 0;
       }},
  };
  return kinds;
}

// ---- The tests ----------------------------------------------------------------------------

class NetCheckSettles : public ::testing::Test {
 protected:
  // These globals outlive a test, so they are set afresh before a board is made. CopperGroups and
  // AnyTrace tell rat lines by gRatsNestLayer.
  void SetUp() override {
    ResetShellHooks();
    ResetConnectivityHooks();
    InitTextRecordPool();
    InitTextStyles();
    gRatsNestLayer = 20;
    gClickMessageFlag = 0;
    gTrackedLink = gEditedLink = 0;
    gEditedLinkPending = 0;
  }
  void TearDown() override {
    for (DesignRecord* g : designs_) design_fixture::FreeBareDesign(g);
    ResetShellHooks();
  }
  DesignRecord* Board(int32_t elements, int32_t nets, uint32_t seed) {
    DesignRecord* g = design_fixture::MakeBareDesign();
    // Registered before it is filled, so TearDown frees the board even when generating it fails.
    designs_.push_back(g);
    board_generator::Options options;
    options.elements = elements;
    options.nets = nets;
    options.seed = seed;
    EXPECT_TRUE(board_generator::GenerateBoard(g, options));
    return g;
  }
  std::vector<DesignRecord*> designs_;
};

TEST_F(NetCheckSettles, AGeneratedBoardIsLeftAsItIs) {
  DesignRecord* g = Board(4000, 400, 7);
  std::string made = Snapshot(g);
  // Compared before the check runs: a disagreement here lies in the generator or in CopperGroups,
  // not in the check.
  std::map<std::string, PinGroups> recorded = AllGroups(g, false);
  EXPECT_EQ(recorded, AllGroups(g, true)) << "the generator's records agree with its copper";
  CheckAllNets();
  std::string after = Snapshot(g);
  // The strings are compared inside EXPECT_TRUE so that a failure prints the differing lines
  // instead of two whole snapshots.
  EXPECT_TRUE(after == made) << Difference(made, after);
  EXPECT_EQ(DefaultHookLogEntries().size(), 1u) << "the check's own line, nothing deleted";
}

TEST_F(NetCheckSettles, OnRandomlyDamagedBoards) {
  const std::vector<Kind>& kinds = Kinds();
  for (uint32_t seed = 1; seed <= 200; ++seed) {
    DesignRecord* g = Board(600, 0, seed);
    // Taken before the damage, as the connections that the check has to bring back where the
    // copper is kept.
    std::map<std::string, PinGroups> intended = AllGroups(g, false);
    Damage damage(g, seed);
    std::string done;
    bool keepsCopper = true;
    for (int32_t count = 1 + damage.Below(7); count > 0; --count) {
      const Kind& kind = kinds[size_t(damage.Below(int32_t(kinds.size())))];
      // Earlier damage may have deleted links; the round ends when no net has two left.
      if (!damage.ChooseNet()) break;
      kind.apply(damage);
      done += std::string(kind.name) + "; ";
      // One kind that changes the copper is enough to give up the comparison with the intended
      // connections.
      keepsCopper = keepsCopper && kind.keepsCopper;
    }
    SCOPED_TRACE("seed " + std::to_string(seed) + ": " + done);
    CheckAllNets();
    std::string once = Snapshot(g);
    CheckAllNets();
    std::string twice = Snapshot(g);
    EXPECT_TRUE(twice == once) << "a second check changed the design\n" << Difference(once, twice);
    std::map<std::string, PinGroups> recorded = AllGroups(g, false);
    EXPECT_EQ(recorded, AllGroups(g, true)) << "the records do not say what the copper does";
    if (keepsCopper) {
      // The one-pin fragments are marked "?": compare by the nets that remain.
      for (auto& [name, pins] : recorded) {
        // A net found as "?N5" is compared with the "N5" it was before. Names that the undamaged
        // board did not have are passed over, and so are nets that are gone.
        std::string plain = name.rfind('?', 0) == 0 ? name.substr(1) : name;
        if (intended.count(plain)) {
          EXPECT_EQ(pins, intended[plain]) << "net " << name;
        }
      }
    }
    // The log is emptied and the board freed within the loop, so neither piles up over 200 seeds.
    // The board is the last one registered, and taking it off the list keeps TearDown from freeing
    // it again.
    DefaultHookLogEntries().clear();
    design_fixture::FreeBareDesign(g);
    designs_.pop_back();
  }
}

}  // namespace
