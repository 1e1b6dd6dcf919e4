// A small board for the tests of selecting, moving, rotating and undoing, built
// in code into a design record that has its lists (as NewDesignRecord makes
// it): three devices with two through-hole pads each on the top pad layer
// (layer 8), a silk line on layer 1 and a reference text each, three nets
// between them whose traces have two corners, a free text, a master reference
// per device. The design's current layer is the top pad layer, every layer is
// visible and the place grid is 50 with snapping off.
//
//      U1 (1000,1000)-(1000,1100)        U2 (1000,2000)-(1000,2100)
//      N1: U1.2 -> (1300,1100) -> (1300,2000) -> U2.1
//      N2: U1.1 -> (1000,800) -> (3000,800) -> U3.1
//      N3: U2.2 -> (2000,2100) -> (2000,1100) -> U3.2
//      U3 (3000,1000)-(3000,1100)        "NOTE" at (500,500)
//
// Points are (v, h), as QuickDraw stores them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignRunState.h"
#include "board/database/records/MasterReferenceTable.h"
#include "board/database/records/TextRecord.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Strings.h"

namespace selection_fixture {

constexpr int16_t kPadLayer = 8;   // the role of top pads in the default layer roles
constexpr int16_t kSilkLayer = 1;  // top silk; layer 7 is the bottom one
constexpr int16_t kPadWidth = 60;

struct Board {
  Handle u1 = 0, u2 = 0, u3 = 0;
  int32_t n1 = 0, n2 = 0, n3 = 0;
  TextRecord* note = nullptr;
};

inline Point At(int v, int h) { return Point{int16_t(v), int16_t(h)}; }

inline TextRecord* AddText(DesignRecord* g, const char* string, int16_t type, int16_t object, Rect bounds) {
  TextRecord* text = NewTextRecord(&g->textListHead, &g->textListTail);
  Str255 s;
  CToPStr(string, s);
  InternTextString(s, text, g->labelPool);
  text->style = g->defaultStyle;
  text->stored.pinNode = type;
  text->stored.objectIndex = object;
  text->stored.layer = kSilkLayer;
  text->stored.bounds = bounds;
  return text;
}

// The design's union of its objects' layer sets, after devices were added.
inline void StoreObjectLayerUnion(DesignRecord* g) {
  uint32_t objects = 0;
  for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next)
    objects |= LoadLayerSet(HandleAs<DesignObject>(h)->layers);
  StoreLayerSet(g->objectLayerSet, objects);
}

// A device of two pads at a and a + (0, 100), with its silk line and text.
inline Handle AddDevice(DesignRecord* g, int16_t number, const char* reference, Point a) {
  Handle object = NewObjectHeader(&g->objectListHead, &g->objectListTail);
  Rect all = kEmptyBounds;
  for (int16_t pin = 1; pin <= 2; ++pin) {
    const Point p = At(a.v, a.h + 100 * (pin - 1));
    DesignElement e;
    SetElement(&e, kPadWidth, 35, 0, 0, pin, 0, kRoundPadKind, kPadLayer, p,
               Rect{int16_t(p.v - 30), int16_t(p.h - 30), int16_t(p.v + 30), int16_t(p.h + 30)});
    AppendElement(object, &e);
    all.top = std::min(all.top, e.bounds.top);
    all.left = std::min(all.left, e.bounds.left);
    all.bottom = std::max(all.bottom, e.bounds.bottom);
    all.right = std::max(all.right, e.bounds.right);
  }
  DesignElement silk;
  const Point s = At(a.v - 50, a.h - 50);
  SetElement(&silk, 5, 200, 0, 90, 0, 0, kLineKind, kSilkLayer, s,
             Rect{int16_t(s.v - 5), int16_t(s.h - 5), int16_t(s.v + 5), int16_t(s.h + 205)});
  AppendElement(object, &silk);
  all.top = std::min(all.top, silk.bounds.top);
  all.left = std::min(all.left, silk.bounds.left);
  all.right = std::max(all.right, silk.bounds.right);
  DesignObject* o = HandleAs<DesignObject>(object);
  o->number = number;
  o->bounds = all;
  o->datum = a;
  StoreLayerSet(o->layers, LayerBit(kPadLayer) | LayerBit(kSilkLayer));
  Str255 name;
  CToPStr(reference, name);
  InternNameEntry(name, &HandleAs<DesignObject>(object)->refDes, g->labelPool);
  CToPStr("DIP2", name);
  InternNameEntry(name, &HandleAs<DesignObject>(object)->footprint, g->labelPool);
  BitArraySet(g->objectNumberPool, number - 1);
  const uint32_t pair[2] = {g->designSerial, --g->masterReferenceSerial};
  HandleAs<DesignObject>(object)->serialIndex = AddMasterReferencePairs(g->masterReferenceTable, pair, 1);
  AddText(g, reference, kTextRefDes, number, Rect{int16_t(a.v - 90), a.h, int16_t(a.v - 75), int16_t(a.h + 30)});
  return object;
}

inline int32_t ConnectPin(NetRecord* net, int32_t netIndex, Handle object, int32_t element) {
  DesignElement* pad = ObjectElement(object, element);
  const int32_t tie = NewNetTie(net, pad->point);
  TieRecord* t = GetNetTie(tie, net);
  t->kind = kTiePin;
  t->object = object;
  t->element = uint32_t(element);
  pad = ObjectElement(object, element);
  pad->net = netIndex;
  pad->tie = tie;
  return tie;
}

// A net from one pad to another through the corners.
inline int32_t AddNet(DesignRecord* g, const char* name, Handle a, int32_t padA, Handle b, int32_t padB,
                      std::vector<Point> corners) {
  NetRecord* net = NewNet(g->netStore);
  const int32_t index = int32_t(net->ownIndex);
  StringToPStr(name, net->name);
  const int32_t ta = ConnectPin(GetNet(g->netStore, index), index, a, padA);
  const int32_t tb = ConnectPin(GetNet(g->netStore, index), index, b, padB);
  net = GetNet(g->netStore, index);
  LinkRecord* link = InitLinkRecord(net->links);
  const int32_t linkIndex = int32_t(link->ownIndex);
  link->reference = TakeLinkNumber();
  link->startTie = uint32_t(ta);
  link->endTie = uint32_t(tb);
  link->startPoint = GetNetTie(ta, net)->point;
  link = GetNetLink(linkIndex, net);
  link->endPoint = GetNetTie(tb, net)->point;
  link->start = link->end = TrackEnd{12, kPadLayer, 0};
  for (Point c : corners) SetLinkCorners(link, kAppendCorner, c, false);
  ComputeLinkBounds(link);
  UpdateLinkAngles(link);
  ComputeNetLayers(net);
  ComputeNetBoundsOf(net);
  return index;
}

// Fills the design (made current meanwhile) and gives its parts.
inline Board Build(DesignRecord* g) {
  DesignRecord* previous = gCurrentDesign;
  gCurrentDesign = g;
  Board b;
  std::memset(g->visibleLayers, 0xFF, 4);
  DrawFields(g)->currentLayer = kPadLayer;
  g->placeGridStep = 50;
  g->trackGridStep = 25;
  g->snapToGridFlag = 0;
  g->viewOrigin = Point{0, 0};
  g->viewScale = 10;
  b.u1 = AddDevice(g, 1, "U1", At(1000, 1000));
  b.u2 = AddDevice(g, 2, "U2", At(1000, 2000));
  b.u3 = AddDevice(g, 3, "U3", At(3000, 1000));
  b.n1 = AddNet(g, "N1", b.u1, 2, b.u2, 1, {At(1300, 1100), At(1300, 2000)});
  b.n2 = AddNet(g, "N2", b.u1, 1, b.u3, 1, {At(1000, 800), At(3000, 800)});
  b.n3 = AddNet(g, "N3", b.u2, 2, b.u3, 2, {At(2000, 2100), At(2000, 1100)});
  b.note = AddText(g, "NOTE", kTextFreeDrawing, 0, Rect{500, 500, 515, 560});
  StoreObjectLayerUnion(g);
  StoreLayerSet(g->textLayerSet, LayerBit(kSilkLayer));
  ComputeDesignNetLayers();
  gCurrentDesign = previous ? previous : g;
  return b;
}

}  // namespace selection_fixture
