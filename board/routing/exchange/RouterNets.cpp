// The router file's nets (the "*Seg" and "*NET" forms) and obstacles.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/routing/exchange/RouteLayers.h"
#include "board/routing/exchange/RouterExport.h"
#include "board/routing/exchange/RouterExportInternal.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "kit/ElementArray.h"
#include "platform/core/Strings.h"

using namespace router_export;

namespace {

// Writes each net in one of two text forms, then the outlines of area and keep-in objects. The
// *Seg form lists a net's pins, vias and links in turn; the *NET form walks from each pin back to
// one chosen pin and writes a connection for each. Both remember the router layer and trace width
// last written and write them again on a change, so the two variables are reset before each link
// or connection. Router layer numbers must have been assigned earlier in the export. Keep-in
// outlines are put in order in the design itself before they are written.
constexpr int32_t kNoLayer = 65535;  // no router layer written yet

// The writer's state: the router layer and trace width last written.
int32_t gCurrentRouterLayer = kNoLayer;
// 0 means no width is written yet, which is how WriteSegPoint tells a link's first width from a
// change.
int16_t gCurrentTraceWidth = 0;

bool IsObject(Handle object) { return object && IsValidHandle(object) && GetHandleSize(object) >= kObjectSize; }

std::string NetNameText(const NetRecord& net) {
  return std::string(reinterpret_cast<const char*>(net.name + 1), size_t(NetNameLength(&net)));
}

// Horizontal comes first, although Point holds v first: h 10, v 20 gives [600,1200].
std::string PointText(Point p) { return "[" + Units(p.h) + "," + Units(p.v) + "]"; }

// The vertices of a link: the start, its corners, the end.
std::vector<TrackCorner> Vertices(const LinkRecord* link) {
  const int32_t corners = LinkCornerCount(link);
  std::vector<TrackCorner> out(size_t(corners) + 2);
  for (int32_t k = 0; k <= corners + 1; ++k) GetLinkVertex(link, k, &out[size_t(k)]);
  return out;
}

// The same link walked from its end: every segment keeps its track, which
// each vertex carries for the segment that arrives at it.
std::vector<TrackCorner> Reversed(const std::vector<TrackCorner>& v) {
  // Needs at least one vertex, or the index would wrap round; Vertices gives two or more.
  const size_t last = v.size() - 1;
  std::vector<TrackCorner> out(v.size());
  for (size_t j = 0; j <= last; ++j) {
    out[j].point = v[last - j].point;
    // For vertices 0 to 3 the points run 3, 2, 1, 0 and the tracks 3, 3, 2, 1: the segment between
    // 3 and 2 had its track on 3 and now arrives at 2.
    out[j].track = v[j == 0 ? last : last + 1 - j].track;
  }
  return out;
}

// Gives slot numbers rather than pointers, so callers fetch each record anew; a null store gives
// none.
std::vector<int32_t> UsedSlots(ElementArray store) {
  std::vector<int32_t> slots;
  int32_t n = 0;
  void* p = nullptr;
  while (store && NextUsedElement(store, &n, &p)) slots.push_back(n);
  return slots;
}

// ---- *Seg ---------------------------------------------------------------------------------------

struct SegLine {
  std::string lastPoint;
  // Points since the last continuation mark; the point repeated for a new width is not counted.
  int32_t counter = 0;
};

// Writes layer and width only when they change. Points A and B at width 10 and C at width 20, all
// on layer 1, give L:1 W:10 A B on one line and L:1 W:20 B C on the next, so the second run starts
// where the first ended.
void WriteSegPoint(Point point, int16_t width, int16_t layer, SegLine* line) {
  const int32_t k = RouterLayerOf(layer);
  if (k != gCurrentRouterLayer) {
    gCurrentRouterLayer = k;
    Put(" L:" + Number(k));
  }
  if (width != gCurrentTraceWidth) {
    // A new width begins a new line at the point written last.
    if (gCurrentTraceWidth != 0) {
      EndLine();
      Put(" L:" + Number(gCurrentRouterLayer));
    }
    gCurrentTraceWidth = width;
    Put(" W:" + Number(width) + line->lastPoint);
  }
  // Tested before a point is written, so a link that ends on its fourth point gets no trailing
  // mark.
  if (line->counter == 4) {
    line->counter = 0;
    Put(" &\r\n\n");
    FlushTextOutput();
  }
  line->lastPoint = " " + PointText(point);
  Put(line->lastPoint);
  ++line->counter;
}

// The reset makes the link's first point state its layer and width, whatever the previous link
// ended with.
void WriteSegLink(const LinkRecord* link) {
  gCurrentTraceWidth = 0;
  gCurrentRouterLayer = kNoLayer;
  SegLine line;
  for (const TrackCorner& v : Vertices(link)) WriteSegPoint(v.point, v.track.width, v.track.layer, &line);
  Put(" ");
  EndLine();
}

// Takes the width at the end of the first usable link; a net without links gets 10.
int16_t FirstLinkWidth(const NetRecord& net) {
  for (int32_t l : UsedSlots(net.links))
    if (const LinkRecord* link = GetNetLink(l, &net)) return link->end.width;
  return 10;
}

void WriteNetHead(const char* keyword, const NetRecord& net) {
  // These values serve the head line only, as WriteSegLink and WriteNetConnection reset both
  // before their first point.
  gCurrentTraceWidth = FirstLinkWidth(net);
  gCurrentRouterLayer = 0;
  Put(std::string(keyword) + " \"" + NetNameText(net) + "\" W:" + Number(gCurrentTraceWidth));
  EndLine();
}

// ---- *NET ---------------------------------------------------------------------------------------

// The reference (cut to 8 characters) and pin number of a pin tie; false when
// the pin is not found.
bool PinName(const TieRecord& tie, std::string* name) {
  Handle object = 0;
  int16_t pin = 0;
  Point at{};
  if (!FindTiePin(tie, &object, &pin, &at)) return false;
  *name = ObjectReferenceText(object).substr(0, 8) + "." + Number(pin);
  return true;
}

void PutLayer(int16_t layer) {
  const int32_t k = RouterLayerOf(layer);
  if (k == gCurrentRouterLayer) return;
  gCurrentRouterLayer = k;
  Put(" L:" + Number(k));
}

void PutWidth(int16_t width) {
  if (width == gCurrentTraceWidth) return;
  gCurrentTraceWidth = width;
  Put(" W:" + Number(width));
}

// The links that lead from every tie toward the first pin: a breadth-first
// walk from it over the links that have both ends.
std::unordered_map<int32_t, int32_t> LinksTowardFirstPin(const NetRecord& net, int32_t firstPin) {
  std::unordered_map<int32_t, std::vector<int32_t>> linksAt;
  for (int32_t l : UsedSlots(net.links)) {
    const LinkRecord* link = GetNetLink(l, &net);
    if (!link || !link->startTie || !link->endTie) continue;
    // Filed under both ends, so the walk can cross a link in either direction.
    linksAt[int32_t(link->startTie)].push_back(l);
    linksAt[int32_t(link->endTie)].push_back(l);
  }
  // The map is also the visited set: emplace refuses a tie already reached, so loops end and each
  // tie keeps the link of a shortest way, counted in links. With pin A first, link 1 to tie B and
  // link 2 on to pin C, it holds A 0, B 1, C 2. Ties not joined to the first pin are absent.
  std::unordered_map<int32_t, int32_t> toward{{firstPin, 0}};
  std::deque<int32_t> queue{firstPin};
  while (!queue.empty()) {
    const int32_t tie = queue.front();
    queue.pop_front();
    for (int32_t l : linksAt[tie]) {
      const LinkRecord* link = GetNetLink(l, &net);
      const int32_t other = int32_t(link->startTie) == tie ? int32_t(link->endTie) : int32_t(link->startTie);
      if (toward.emplace(other, l).second) queue.push_back(other);
    }
  }
  return toward;
}

// Follows the map one link at a time, each step one link nearer to the first pin. A single link
// with one corner at h 10, v 20, on router layer 1 with width 10, gives U2.3 L:1 W:10 & and on the
// next line [600,1200] U1.1. A pin with no way gives just the two names.
void WriteNetConnection(const NetRecord& net, int32_t pinTie, int32_t firstPin, const std::string& firstName,
                        const std::unordered_map<int32_t, int32_t>& toward) {
  const TieRecord* start = GetNetTie(pinTie, &net);
  std::string name;
  if (!start || !PinName(*start, &name)) return;
  Put(name);
  gCurrentRouterLayer = kNoLayer;
  gCurrentTraceWidth = 0;
  // Links that do not reach the first pin leave the connection unrouted.
  auto step = toward.find(pinTie);
  int32_t tie = pinTie;
  while (step != toward.end() && tie != firstPin) {
    const LinkRecord* link = GetNetLink(step->second, &net);
    if (!link) break;
    std::vector<TrackCorner> v = Vertices(link);
    // A vertex's track belongs to the segment arriving at it, so a link stored the other way is
    // turned round before its tracks are read.
    if (int32_t(link->startTie) != tie) v = Reversed(v);
    const int32_t next = int32_t(link->startTie) == tie ? int32_t(link->endTie) : int32_t(link->startTie);
    // Corners only; the far end is either the first pin, written by name, or a tie whose point is
    // written below.
    for (size_t c = 1; c + 1 < v.size(); ++c) {
      PutLayer(v[c].track.layer);
      PutWidth(v[c].track.width);
      // Breaks the line before corners 1, 5, 9 and so on, counted anew for each link.
      if ((c - 1) % 4 == 0) {
        Put(" &");
        EndLine();
      }
      Put(" " + PointText(v[c].point));
    }
    const TrackCorner& end = v.back();
    if (next == firstPin) {
      PutLayer(end.track.layer);
      PutWidth(end.track.width);
      break;
    }
    // A tie on the way: its point, then the next link's start.
    if (gCurrentRouterLayer == kNoLayer) PutLayer(end.track.layer);
    Put(" &");
    EndLine();
    Put(PointText(end.point));
    tie = next;
    step = toward.find(tie);
    const LinkRecord* following = step != toward.end() ? GetNetLink(step->second, &net) : nullptr;
    TrackCorner first{};
    if (following) {
      std::vector<TrackCorner> w = Vertices(following);
      if (int32_t(following->startTie) != tie) w = Reversed(w);
      first = w.front();
      PutLayer(first.track.layer);
    }
    const TieRecord* via = GetNetTie(tie, &net);
    // The mark goes after the next link's layer and before its width.
    if (via && BitTst(via->viaFlags, 7)) Put(" V:1 ");
    if (following) PutWidth(first.track.width);
  }
  Put(" " + firstName);
  EndLine();
}

void ClearLinkMarks(const NetRecord& net) {
  for (int32_t l : UsedSlots(net.links))
    if (LinkRecord* link = GetNetLink(l, &net)) {
      link->tempReference = 0;
      BitClr(link->flags, 1);
    }
}

// ---- Obstacles ----------------------------------------------------------------------------------

const char* ObstacleName(int16_t kind) {
  static const char* const kNames[] = {"OUTLINE", "AVOID", "NOVIA", "KEEPOUT", "TEXT", "COMP OUTLINE", "DETAIL"};
  return kind >= 1 && kind <= 7 ? kNames[kind - 1] : nullptr;
}

// The horizontal distance is the first argument, unlike in Point, which starts with v.
Point Offset(Point p, int32_t dh, int32_t dv) { return Point{int16_t(p.v + dv), int16_t(p.h + dh)}; }

// The point of the oval in the bounds at the angle.
Point OvalPoint(const Rect& bounds, int16_t angle) {
  // Uses the full bounds, without the line width inset of ArcToPoints; the result serves only to
  // match the ends of keep-in pieces.
  const Point centre = RectCentre(&bounds);
  Point p{};
  PointOnCircle(centre, int16_t(centre.h - bounds.left), int16_t(centre.v - bounds.top), angle, &p);
  return p;
}

// Strings the elements together in list order, so pieces must already follow the outline. An end
// shared by two lines appears twice, as does a rectangle's closing corner; WriteObstacle drops
// such repeats.
std::vector<Point> OutlinePoints(Handle object) {
  std::vector<Point> points;
  for (const DesignElement& e : ObjectElementsOf(object)) {
    const Rect& b = e.bounds;
    switch (e.kind) {
      case kRectFrameKind:
        for (Point p : {Point{b.top, b.left}, Point{b.top, b.right}, Point{b.bottom, b.right}, Point{b.bottom, b.left},
                        Point{b.top, b.left}})
          points.push_back(p);
        break;
      case kOvalFrameKind:
        ArcToPoints(b, 0, 360, e.param[0], &points);
        break;
      case kTickedLineKind:
      case kTickedLineRightKind:
      case kTickedLineLeftKind:
        points.push_back(e.point);
        points.push_back(Offset(e.point, e.param[1], e.param[2]));
        break;
      case kTickedArcInKind:
      case kTickedArcOutKind:
        // For these kinds param[3] is the start angle and pinIndex the sweep.
        ArcToPoints(b, e.param[3], e.pinIndex, e.param[0], &points);
        break;
      default:
        break;
    }
  }
  if (points.size() > 1) points.push_back(points.front());
  return points;
}

void WriteObstacle(const std::string& name, int32_t layer, int16_t width, const std::vector<Point>& points) {
  Put("*OBS " + name + " L:" + Number(layer) + " W:" + Units(width));
  EndLine();
  bool first = true;
  Point previous{};
  for (Point p : points) {
    // Compares with the point last written, not with the first, so the point that closes an
    // outline is kept.
    if (!first && p.h == previous.h && p.v == previous.v) continue;
    if (!first) {
      Put("&");
      EndLine();
    }
    Put("[" + Units(p.h) + ", " + Units(p.v) + "] ");
    first = false;
    previous = p;
  }
  EndLine();
}

// One ticked line or arc of a keep-in outline.
struct OutlinePiece {
  Point start, end;
  // Names a slot in the design; OrderKeepInOutline trades contents between slots and leaves this
  // number as it is.
  int16_t element;  // 1-based place in the object's element list
};

bool Near(Point a, Point b, int32_t half) { return std::abs(a.h - b.h) <= half && std::abs(a.v - b.v) <= half; }

// Points into the object's own block, so writing through it changes the design. The index must lie
// between 1 and the element count.
DesignElement* ElementAt(Handle object, int16_t index) {
  return HandleAs<DesignElement>(HandleAs<DesignObject>(object)->elements) + (index - 1);
}

// Turns an element round without moving what it covers. A line from h 0 with param[1] 100 becomes
// one from h 100 with -100; an arc from 0 sweeping 90 becomes one from 90 sweeping -90. The right
// and left line kinds trade with the direction.
void ReverseOutlineElement(DesignElement* e) {
  // Relies on the ticked line kinds lying together in value; any other kind is treated as an arc.
  if (e->kind >= kTickedLineKind && e->kind <= kTickedLineLeftKind) {
    e->point = Offset(e->point, e->param[1], e->param[2]);
    e->param[1] = int16_t(-e->param[1]);
    e->param[2] = int16_t(-e->param[2]);
    if (e->kind == kTickedLineRightKind)
      e->kind = kTickedLineLeftKind;
    else if (e->kind == kTickedLineLeftKind)
      e->kind = kTickedLineRightKind;
  } else {
    e->param[3] = int16_t(e->param[3] + e->pinIndex);
    e->pinIndex = int16_t(-e->pinIndex);
  }
}

}  // namespace

// The pin number counts router elements only, while tie.element counts all of them: in a list of
// line, pad, pad, a tie with element 3 is pin 2. BuildSymbolPins filters by the same test, so the
// number fits the pin's place in the symbol.
bool FindTiePin(const TieRecord& tie, Handle* object, int16_t* pin, Point* point) {
  const Handle h = Handle(tie.object);
  if (!IsObject(h)) return false;
  const std::vector<DesignElement> elements = ObjectElementsOf(h);
  int16_t number = 0;
  for (size_t k = 0; k < elements.size(); ++k) {
    if (!IsRouterElementKind(elements[k].kind)) continue;
    ++number;
    const bool byIndex = tie.element >= 1 && tie.element == k + 1;
    const bool byPoint = tie.element < 1 && elements[k].point.h == tie.point.h && elements[k].point.v == tie.point.v;
    if (byIndex || byPoint) {
      *object = h;
      *pin = number;
      *point = elements[k].point;
      return true;
    }
  }
  return false;
}

// Pins come first, then vias, then links, and an empty line closes the net even when it has none
// of them.
void WriteSegNets() {
  DesignRecord* g = gCurrentDesign;
  for (int32_t n : UsedSlots(g->netStore)) {
    IdleSpinCursor();
    const NetRecord* net = GetNet(g->netStore, n);
    if (!net) continue;
    WriteNetHead("*Seg", *net);
    const std::vector<int32_t> ties = UsedSlots(net->ties);
    for (int32_t t : ties) {
      const TieRecord* tie = GetNetTie(t, net);
      Handle object = 0;
      int16_t pin = 0;
      Point at{};
      if (!tie || tie->kind != kTiePin || !FindTiePin(*tie, &object, &pin, &at)) continue;
      const std::string reference = ObjectReferenceText(object);
      // Without a reference the pin has no name to write, so it is left out and the device is
      // reported by its place.
      if (!reference.empty()) {
        Put("P:" + reference + "." + Number(pin));
        EndLine();
        continue;
      }
      const Rect& bounds = HandleAs<DesignObject>(object)->bounds;
      Str255 where;
      FormatBoardPoint(Point{bounds.top, bounds.left}, where);
      ReportOrLogMessage("Device at " + PStrToString(where) + " lacks a valid Reference Designator. Please fix this!");
    }
    for (int32_t t : ties) {
      const TieRecord* tie = GetNetTie(t, net);
      if (!tie || tie->kind <= kTiePin || !BitTst(tie->viaFlags, 7)) continue;
      Put("V:1 [" + Units(tie->point.h) + "," + Units(tie->point.v) + "]");
      EndLine();
    }
    for (int32_t l : UsedSlots(net->links)) {
      const LinkRecord* link = GetNetLink(l, net);
      // A link with a free end is not written.
      if (link && link->startTie && link->endTie) WriteSegLink(link);
    }
    EndLine();
  }
}

void WriteNetSections() {
  DesignRecord* g = gCurrentDesign;
  for (int32_t n : UsedSlots(g->netStore)) {
    IdleSpinCursor();
    const NetRecord* net = GetNet(g->netStore, n);
    if (!net || UsedSlots(net->ties).empty()) continue;
    WriteNetHead("*NET", *net);
    ClearLinkMarks(*net);
    // Becomes the first pin tie met going through the links in slot order, start before end. If
    // the links touch no pin it stays 0, and only the head and an empty line are written for the
    // net.
    int32_t firstPin = 0;
    for (int32_t l : UsedSlots(net->links)) {
      const LinkRecord* link = GetNetLink(l, net);
      for (uint32_t end : {link->startTie, link->endTie}) {
        const TieRecord* tie = end ? GetNetTie(int32_t(end), net) : nullptr;
        if (!firstPin && tie && tie->kind == kTiePin) firstPin = int32_t(end);
      }
      if (firstPin) break;
    }
    std::string firstName;
    const TieRecord* first = firstPin ? GetNetTie(firstPin, net) : nullptr;
    if (first && PinName(*first, &firstName)) {
      const std::unordered_map<int32_t, int32_t> toward = LinksTowardFirstPin(*net, firstPin);
      for (int32_t t : UsedSlots(net->ties)) {
        const TieRecord* tie = GetNetTie(t, net);
        if (t != firstPin && tie && tie->kind == kTiePin) WriteNetConnection(*net, t, firstPin, firstName, toward);
      }
    }
    EndLine();
    ClearLinkMarks(*net);
  }
}

void WriteObstacles() {
  DesignRecord* g = gCurrentDesign;
  for (Handle object : DesignObjects()) {
    const uint8_t* flags = HandleAs<DesignObject>(object)->flags;
    const bool keepIn = BitTst(flags, 6);
    if (!keepIn && !BitTst(flags, 7)) continue;
    IdleSpinCursor();
    // Must come before the elements are copied, since it rearranges them in the design.
    if (keepIn) OrderKeepInOutline(object);
    const std::vector<DesignElement> elements = ObjectElementsOf(object);
    if (elements.empty()) continue;
    // The first element speaks for the whole object: pinIndex picks an area's name, layer its
    // layer and param[0] the width.
    const DesignElement& first = elements.front();
    const char* kind = keepIn ? "KEEPIN" : ObstacleName(first.pinIndex);
    if (!kind) continue;
    const std::vector<Point> points = OutlinePoints(object);
    // Counts enabled types in the same order as NumberRouterLayers, so k is the router layer
    // number. With types 5, 7 and 20 enabled, an area on the layer of type 7 goes out with L:2, a
    // keep-in with L:1, L:2 and L:3.
    int32_t k = 0;
    for (int16_t code = 5; code <= 20; ++code) {
      const int16_t p = RoutingLayerPosition(g, code);
      if (!RoutingLayerEnabled(g, p)) continue;
      ++k;
      if (keepIn || first.layer == p) WriteObstacle(kind, k, first.param[0], points);
    }
  }
}

// For each piece, finds a later one that begins or ends where it stops, turns that one round if
// needed and brings it to the next slot. The last piece is compared only with the first, to see
// that the outline closes. An object without such pieces gives true.
bool OrderKeepInOutline(Handle object) {
  std::vector<OutlinePiece> pieces;
  try {
    const std::vector<DesignElement> elements = ObjectElementsOf(object);
    for (size_t k = 0; k < elements.size(); ++k) {
      const DesignElement& e = elements[k];
      if (e.kind >= kTickedLineKind && e.kind <= kTickedLineLeftKind)
        pieces.push_back({e.point, Offset(e.point, e.param[1], e.param[2]), int16_t(k + 1)});
      else if (e.kind == kTickedArcInKind || e.kind == kTickedArcOutKind)
        pieces.push_back(
            {OvalPoint(e.bounds, e.param[3]), OvalPoint(e.bounds, int16_t(e.param[3] + e.pinIndex)), int16_t(k + 1)});
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  const size_t n = pieces.size();
  for (size_t i = 0; i < n; ++i) {
    const bool last = i + 1 == n;
    size_t found = n;
    bool atEnd = false;
    // The window widens by 10 up to 250 to each side, so a close neighbour is taken before a
    // farther one whatever their order; a gap of 34 is met at 40.
    for (int32_t half = 10; half <= 250 && found == n; half += 10) {
      const Point around = pieces[i].end;
      for (size_t j = last ? 0 : i + 1; j < n && found == n; ++j) {
        // The start is tested first, so a piece that fits with both ends is not reversed.
        if (Near(pieces[j].start, around, half)) {
          found = j;
        } else if (Near(pieces[j].end, around, half)) {
          found = j;
          atEnd = true;
        }
        if (last) break;
      }
    }
    if (found == n) {
      ShowErrorAlert("Can not process Obstacles with gaps or overlaps greater than 0.2 inches. ");
      return false;
    }
    if (atEnd) {
      ReverseOutlineElement(ElementAt(object, pieces[found].element));
      // Later searches read the table and not the design, so it has to be turned along with the
      // element.
      std::swap(pieces[found].start, pieces[found].end);
      gDesignChangedByExport = true;
    }
    if (!last && found != i + 1) {
      // The contents trade slots in both the design and the table, while elements of other kinds
      // keep their places.
      std::swap(*ElementAt(object, pieces[found].element), *ElementAt(object, pieces[i + 1].element));
      std::swap(pieces[found].start, pieces[i + 1].start);
      std::swap(pieces[found].end, pieces[i + 1].end);
      gDesignChangedByExport = true;
    }
  }
  return true;
}

void ArcToPoints(const Rect& bounds, int16_t start, int16_t sweep, int16_t lineWidth, std::vector<Point>* points) {
  // Half the line width comes off each side: bounds of 200 by 200 with width 20 leave an oval from
  // 10 to 190, with centre 100 and radius 90.
  const int16_t inset = int16_t(lineWidth / 2);
  const Rect oval{inset, inset, int16_t(bounds.bottom - bounds.top - inset),
                  int16_t(bounds.right - bounds.left - inset)};
  const Point centre = RectCentre(&oval);
  const int16_t radiusH = int16_t(centre.h - oval.left), radiusV = int16_t(centre.v - oval.top);
  const int32_t r = std::max(radiusH, radiusV);
  // Degrees between points, finer for larger ovals: radius 90 gives 24, radius 600 gives 12.
  const int32_t step = r > 5000 ? 4 : r > 2000 ? 8 : r > 1000 ? 10 : r > 500 ? 12 : r > 200 ? 14 : r > 150 ? 16 : 24;
  int32_t a = start % 360;
  if (a < 0) a += 360;
  // Whole steps only: a sweep of 90 from 0 at step 24 gives 3, so points at 0, 24, 48 and 72, and
  // the test after the loop adds 90.
  const int32_t n = std::abs(sweep / step);
  const int32_t endAngle = (a + sweep) % 360;
  const int32_t direction = sweep < 0 ? -step : step;
  const Point at{int16_t(centre.v + bounds.top), int16_t(centre.h + bounds.left)};
  Point p{};
  for (int32_t i = 0; i <= n; ++i) {
    PointOnCircle(at, radiusH, radiusV, int16_t(a + i * direction), &p);
    points->push_back(p);
  }
  auto normal = [](int32_t angle) { return ((angle % 360) + 360) % 360; };
  // Both angles are brought into 0 to 359 before they are compared, as 360 and 0 are the same
  // point. A full circle at step 24 is back at its start after 15 steps and gets no extra point.
  if (normal(a + n * direction) != normal(endAngle)) {
    PointOnCircle(at, radiusH, radiusV, int16_t(endAngle), &p);
    points->push_back(p);
  }
}
