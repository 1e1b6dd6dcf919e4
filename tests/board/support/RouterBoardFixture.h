// The board of the router-file tests, built in code into a design record that
// has its lists and stores (a bare design of DesignFixture.h, or one the shell
// made). The golden files in tests/fixtures/router are written by hand from
// it. Points are (v, h) in mils; the file writes h x 60, v x 60.
//
//   layer types: 1 routing 5 ("  Top Signal"), 2 routing 6 (no label),
//     3 rats nest 30, 4 routing 7 ("INNER"; enabled only with threeLayers),
//     5 type 4 (shares the router layer of type 5); positions 1 and 2 enabled
//   via stack rectangle 0: (-25, -25, 25, 25)
//
//   objects in list order (the export sorts them: AREA1, H1, J1, KEEP1, R10,
//   U1, U2):
//   U2 "DIP2": kind-1 pads P1 60 hole 35 on layer 2 at (1000, 2000), (1100, 2000)
//   U1 "DIP2": the same at (1000, 1000), (1100, 1000)
//   R10 "0805": kind-5 pads P1 40 P3 80 on layer 1 at (1500, 1000), (1500, 1200)
//   J1 "EDGE": e1 kind 44 P1 20 P3 100 on layer 2 at (2000, 3000); e2 kind 3
//     P1 50 P3 90 on layer 2 at (2000, 3200); e3 a kind-7 line; e4 kind 45
//     P1 60 P4 10 on layer 5 at (2000, 3400)
//   H1 (a mounting hole), object flag 2: one kind-12 hole P2 125 at (500, 4500)
//   AREA1, flags 2 and 7: kind-8 rectangle (3000, 1000, 3200, 1400), PININDEX 4
//     (KEEPOUT), layer 1, P1 10
//   KEEP1, flags 2 and 6: ticked lines of the outline A (0, 0), B (0, 5000),
//     C (4000, 5000), D (4000, 0) drawn out of order and direction:
//     A->B (56), D->C (57), (5, 5000)->C (58), D->A (56), each P1 10
//
//   nets in slot order (the export sorts them: GND, SIG1, VCC):
//   1 VCC: U1 e2, U2 e2; a rat line (work mark, layer 3) width 10
//   2 GND: U1 e1 -> U2 e1 on layer 1 width 12, corners (950, 1050),
//          (950, 1250), (900, 1300), (900, 1700), (950, 1750), (950, 1950)
//   3 SIG1: R10 e2, J1 e2, a via (flag 7) at (1500, 1600); R10 e2 -> via on
//          layer 1 width 10; via -> J1 e2 on layer 2 through the corner
//          (2000, 2100), width 15 to the corner and 20 after it
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "kit/BitStrings.h"
#include "tests/board/support/CadFixture.h"
#include "tests/board/support/DesignFixture.h"

namespace router_fixture {

using cad_fixture::At;

constexpr int16_t kTopLayer = 1;
constexpr int16_t kBottomLayer = 2;
constexpr int16_t kRatsLayer = 3;

struct Board {
  Handle u1 = 0, u2 = 0, r10 = 0, j1 = 0, mh = 0, area = 0, keepIn = 0;
  int32_t vcc = 0, gnd = 0, sig1 = 0;
};

inline void AddElement(Handle object, int16_t kind, int16_t p1, int16_t p2, int16_t p3, int16_t p4, int16_t pin,
                       int16_t layer, Point at, Rect bounds = {}) {
  DesignElement e;
  SetElement(&e, p1, p2, p3, p4, pin, 0, kind, layer, at, bounds);
  ASSERT_TRUE(AppendElement(object, &e));
}

// A link between two ties of the net with the corners; the start carries the
// first segment's track, each corner and the end the track of the segment
// that arrives there.
inline void AddLink(DesignRecord* g, int32_t netIndex, int32_t from, int32_t to,
                    const std::vector<TrackCorner>& corners, TrackEnd last) {
  NetRecord* net = cad_fixture::NetAt(g, netIndex);
  LinkRecord* link = InitLinkRecord(net->links);
  ASSERT_NE(link, nullptr);
  const int32_t index = int32_t(link->ownIndex);
  link->reference = TakeLinkNumber();
  link->startTie = uint32_t(from);
  link->endTie = uint32_t(to);
  link->startPoint = GetNetTie(from, net)->point;
  link->endPoint = GetNetTie(to, net)->point;
  link->start = corners.empty() ? last : corners.front().track;
  link->end = last;
  for (const TrackCorner& c : corners) {
    ASSERT_TRUE(SetLinkCorners(link, LinkCornerCount(link) + 1, c.point, true));
    LinkCorners(link)[LinkCornerCount(link) - 1] = c;
  }
  link = GetNetLink(index, net);
  UpdateLinkAngles(link);
  ComputeLinkBounds(link);
  for (int32_t tie : {from, to}) {
    TieRecord* t = GetNetTie(tie, net);
    ++t->connectionCount;
  }
  ComputeNetLayers(net);
  ComputeNetBoundsOf(net);
}

inline Handle AddDevice(DesignRecord* g, int16_t number, const char* ref, const char* footprint) {
  return cad_fixture::AddObject(g, number, footprint, ref, footprint, true);
}

// The layers and the via (no objects).
inline void SetLayers(DesignRecord* g, bool threeLayers = false) {
  std::memset(g->layerAttributes, 0, sizeof g->layerAttributes);
  g->layerAttributes[0] = 5;
  g->layerAttributes[1] = 6;
  g->layerAttributes[2] = 30;
  g->layerAttributes[3] = 7;
  g->layerAttributes[4] = 4;
  design_fixture::Intern(g, "  Top Signal", &g->dataLayerNames[0]);
  g->dataLayerNames[1] = NameEntry{};
  design_fixture::Intern(g, "INNER", &g->dataLayerNames[3]);
  std::memset(g->allowedTraceLayers, 0, 4);
  BitSet(g->allowedTraceLayers, 0);
  BitSet(g->allowedTraceLayers, 1);
  if (threeLayers) BitSet(g->allowedTraceLayers, 3);
  g->viaStackRects[0] = Rect{-25, -25, 25, 25};
}

// The layers, devices and areas (no nets).
inline Board BuildObjects(DesignRecord* g, bool threeLayers = false) {
  Board b;
  SetLayers(g, threeLayers);
  b.u2 = AddDevice(g, 1, "U2", "DIP2");
  b.u1 = AddDevice(g, 2, "U1", "DIP2");
  for (auto [device, h] : {std::pair{b.u2, 2000}, std::pair{b.u1, 1000}})
    for (int pin = 1; pin <= 2; ++pin) AddElement(device, 1, 60, 35, 0, 0, int16_t(pin), 2, At(900 + 100 * pin, h));
  b.r10 = AddDevice(g, 3, "R10", "0805");
  AddElement(b.r10, 5, 40, 0, 80, 0, 1, 1, At(1500, 1000));
  AddElement(b.r10, 5, 40, 0, 80, 0, 2, 1, At(1500, 1200));
  b.j1 = AddDevice(g, 4, "J1", "EDGE");
  AddElement(b.j1, 44, 20, 0, 100, 0, 1, 2, At(2000, 3000));
  AddElement(b.j1, 3, 50, 0, 90, 0, 2, 2, At(2000, 3200));
  AddElement(b.j1, 7, 10, 400, 0, 0, 0, 1, At(2100, 3000));
  AddElement(b.j1, 45, 60, 0, 0, 10, 3, 5, At(2000, 3400));
  b.mh = cad_fixture::AddObject(g, 5, "HOLE", "H1", "MH", false);
  AddElement(b.mh, 12, 0, 125, 0, 0, 0, 0, At(500, 4500));
  b.area = cad_fixture::AddObject(g, 6, "AREA", "AREA1", "", false);
  BitSet(HandleAs<DesignObject>(b.area)->flags, 7);
  AddElement(b.area, 8, 10, 0, 0, 0, 4, 1, At(3000, 1000), Rect{3000, 1000, 3200, 1400});
  b.keepIn = cad_fixture::AddObject(g, 7, "KEEPIN", "KEEP1", "", false);
  BitSet(HandleAs<DesignObject>(b.keepIn)->flags, 6);
  AddElement(b.keepIn, 56, 10, 5000, 0, 0, 0, 1, At(0, 0));
  AddElement(b.keepIn, 57, 10, 5000, 0, 0, 0, 1, At(4000, 0));
  AddElement(b.keepIn, 58, 10, 0, 3995, 0, 0, 1, At(5, 5000));
  AddElement(b.keepIn, 56, 10, 0, -4000, 0, 0, 1, At(4000, 0));
  return b;
}

// The three nets (the objects must be there).
inline void BuildNets(DesignRecord* g, Board* b) {
  using cad_fixture::AddNet;
  using cad_fixture::AddTie;
  b->vcc = AddNet(g, "VCC");
  const int32_t v1 = AddTie(g, b->vcc, kTiePin, b->u1, 2, At(1100, 1000));
  const int32_t v2 = AddTie(g, b->vcc, kTiePin, b->u2, 2, At(1100, 2000));
  AddLink(g, b->vcc, v1, v2, {}, TrackEnd{10, kRatsLayer, 0});
  NetRecord* vcc = cad_fixture::NetAt(g, b->vcc);
  SetLinkWorkMark(GetNetLink(1, vcc), true);

  b->gnd = AddNet(g, "GND");
  const int32_t g1 = AddTie(g, b->gnd, kTiePin, b->u1, 1, At(1000, 1000));
  const int32_t g2 = AddTie(g, b->gnd, kTiePin, b->u2, 1, At(1000, 2000));
  const TrackEnd top{12, kTopLayer, 0};
  std::vector<TrackCorner> corners;
  for (Point p : {At(950, 1050), At(950, 1250), At(900, 1300), At(900, 1700), At(950, 1750), At(950, 1950)})
    corners.push_back(TrackCorner{p, top});
  AddLink(g, b->gnd, g1, g2, corners, top);

  b->sig1 = AddNet(g, "SIG1");
  const int32_t s1 = AddTie(g, b->sig1, kTiePin, b->r10, 2, At(1500, 1200));
  const int32_t s2 = AddTie(g, b->sig1, kTiePin, b->j1, 2, At(2000, 3200));
  const int32_t via = AddTie(g, b->sig1, kTieVia, 0, 0, At(1500, 1600), true);
  AddLink(g, b->sig1, s1, via, {}, TrackEnd{10, kTopLayer, 0});
  AddLink(g, b->sig1, via, s2, {TrackCorner{At(2000, 2100), TrackEnd{15, kBottomLayer, 0}}},
          TrackEnd{20, kBottomLayer, 0});
}

inline Board BuildBoard(DesignRecord* g, bool threeLayers = false) {
  Board b = BuildObjects(g, threeLayers);
  BuildNets(g, &b);
  return b;
}

}  // namespace router_fixture
