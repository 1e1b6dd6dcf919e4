// The board of the manufacturing-report tests, built in code into a design
// record that has its lists and stores (a bare design of DesignFixture.h, or
// one the shell made). The golden files in tests/fixtures/reports are written
// by hand from it. Points are (v, h) in mils; the board datum is datum 2 at
// (v 16000, h 1000), so a relative X is h - 1000 and Y = 16000 - v.
//
//   layer types: 2 common pads (3), 3 top pads (4), 5 top traces (5),
//                21 bottom pads (21), 31 drill (27)
//
//   1 U1 "LM358" "DIP8", datum (11000, 2000): kind-1 pads OD 60 hole 35 on
//     layer 2; pins 1..4 at h 2000, v 11000..11300, pins 5..8 at h 2300,
//     v 11300..11000; pin-number texts "1".."8"; reference text "U1"
//   2 R1 "10K" "0805": kind-2 pads 50 x 50, no hole; pin 1 on layer 3 at
//     (12000, 14000), pin 2 on layer 5 at (12000, 14100); texts "1", "2"
//   3 C1 "100nF" "0603": kind-2 pads 40 x 40 on layer 21; pin 1 at
//     (13000, 5000) named "A1", pin 2 at (12900, 5000) named "A2"
//   4 J1 "HEADER" "HDR3", no reference designator name (reference text
//     " J1 "), no pin names: kind-1 pads OD 70 hole 40 on layer 2, pins 1..3
//     at v 15000, h 8000, 8100, 8200
//   5 LOGO "ART": one kind-7 line, no pads
//   6 DRILL TEMPLATE: kind-55 symbols (PARAM4 the hole) in this order:
//     U1 pin 1 (35), J1 pin 1 (40), via (11500, 3000) (20), U1 pins 2..8 (35),
//     J1 pins 2 and 3 (40), via (16500, 500) (20); then a symbol of size 0
//     and a kind-7 line, which no report lists
//
//   via stack 1: its data-layer-2 pad OD 50, hole 20
//   nets in slot order:
//   1 GND: U1 element 4; C1 by its point (12900, 5000); a drilled via (flag 7)
//          at (11500, 3000); a via without flag 7 at (11600, 3000); a drilled
//          via at (16500, 500), below and left of the datum
//   2 VCC: U1 element 8; R1 element 1; J1 element 1
//   3 OUT_SIGNAL_LONG: U1 element 1; R1 element 2; C1 by its point (13000, 5000)
//   4 N4: a pin tie without an object
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/TextRecord.h"
#include "kit/BitStrings.h"
#include "platform/core/Strings.h"
#include "tests/board/support/CadFixture.h"
#include "tests/board/support/DesignFixture.h"

namespace report_fixture {

using cad_fixture::At;

constexpr Point kDatum{16000, 1000};
constexpr const char* kStamp = "2024-03-07 @ 09:05";
inline void FixedStamp(unsigned char* text) { CToPStr(kStamp, text); }

// A pad of the picture: its centre, its size and whether it is drilled.
struct PadShape {
  Point at;
  int16_t kind;  // 1 round, 2 square
  int16_t width, height;
  int16_t hole;  // 0: none
};

inline Rect Around(Point at, int half) {
  return Rect{int16_t(at.v - half), int16_t(at.h - half), int16_t(at.v + half), int16_t(at.h + half)};
}

inline void AddElement(Handle object, int16_t kind, int16_t p1, int16_t p2, int16_t p4, int16_t pin, int16_t layer,
                       Point at, int half) {
  DesignElement e;
  SetElement(&e, p1, p2, 0, p4, pin, 0, kind, layer, at, Rect{});
  e.bounds = Around(at, half);
  ASSERT_TRUE(AppendElement(object, &e));
}

inline void SetBounds(Handle object, Rect bounds, Point datum) {
  HandleAs<DesignObject>(object)->bounds = bounds;
  HandleAs<DesignObject>(object)->datum = datum;
}

inline void PinText(DesignRecord* g, const char* text, int16_t pin, int16_t object) {
  cad_fixture::AddText(g, text, pin, object, {kTextNodeAttrib});
}

struct Board {
  Handle u1 = 0, r1 = 0, c1 = 0, j1 = 0, logo = 0, drill = 0;
};

// Points of the via ties.
constexpr Point kVia{11500, 3000};
constexpr Point kPlainVia{11600, 3000};
constexpr Point kOutsideVia{16500, 500};

inline Point U1Pin(int pin) { return pin <= 4 ? At(11000 + 100 * (pin - 1), 2000) : At(11300 - 100 * (pin - 5), 2300); }
inline Point J1Pin(int pin) { return At(15000, 8000 + 100 * (pin - 1)); }

// Fills the design (its object list and net store empty) and names it. For a
// design file, pass forFile: a design file keeps a pin tie only with the
// element it names, so the two C1 ties name theirs (the same pads the point
// finds) and the pin tie without an object is left out.
inline Board BuildBoard(DesignRecord* g, const char* name = "REPORTS", bool forFile = false) {
  Board b;
  CToPStr(name, g->name);
  g->datums[1] = kDatum;
  g->layerAttributes[2 - 1] = 3;
  g->layerAttributes[3 - 1] = 4;
  g->layerAttributes[5 - 1] = 5;
  g->layerAttributes[21 - 1] = 21;
  g->layerAttributes[31 - 1] = 27;
  DesignElement viaPad;
  SetElement(&viaPad, 50, 20, 0, 0, 0, 0, kRoundPadKind, 2, At(0, 0), Around(At(0, 0), 25));
  g->viaStacks[1][2 - 1] = viaPad;

  b.u1 = cad_fixture::AddObject(g, 1, "LM358", "U1", "DIP8", true);
  for (int pin = 1; pin <= 8; ++pin) AddElement(b.u1, 1, 60, 35, 0, int16_t(pin), 2, U1Pin(pin), 30);
  SetBounds(b.u1, Rect{10970, 1970, 11330, 2330}, At(11000, 2000));
  b.r1 = cad_fixture::AddObject(g, 2, "10K", "R1", "0805", true);
  AddElement(b.r1, 2, 50, 0, 0, 1, 3, At(12000, 14000), 25);
  AddElement(b.r1, 2, 50, 0, 0, 2, 5, At(12000, 14100), 25);
  SetBounds(b.r1, Rect{11975, 13975, 12025, 14125}, At(12000, 14000));
  b.c1 = cad_fixture::AddObject(g, 3, "100nF", "C1", "0603", true);
  AddElement(b.c1, 2, 40, 0, 0, 1, 21, At(13000, 5000), 20);
  AddElement(b.c1, 2, 40, 0, 0, 2, 21, At(12900, 5000), 20);
  SetBounds(b.c1, Rect{12880, 4980, 13020, 5020}, At(13000, 5000));
  b.j1 = cad_fixture::AddObject(g, 4, "HEADER", "", "HDR3", true);
  for (int pin = 1; pin <= 3; ++pin) AddElement(b.j1, 1, 70, 40, 0, int16_t(pin), 2, J1Pin(pin), 35);
  SetBounds(b.j1, Rect{14965, 7965, 15035, 8235}, J1Pin(1));
  b.logo = cad_fixture::AddObject(g, 5, "LOGO", "", "ART", false);
  AddElement(b.logo, 7, 10, 100, 0, 0, 1, At(10200, 1200), 5);
  SetBounds(b.logo, Rect{10195, 1195, 10205, 1305}, At(10200, 1200));

  b.drill = cad_fixture::AddObject(g, 6, "DRILL TEMPLATE", "", "", false);
  auto mark = [&](Point at, int16_t hole) { AddElement(b.drill, 55, 40, hole, hole, 0, 31, at, 20); };
  mark(U1Pin(1), 35);
  mark(J1Pin(1), 40);
  mark(kVia, 20);
  for (int pin = 2; pin <= 8; ++pin) mark(U1Pin(pin), 35);
  mark(J1Pin(2), 40);
  mark(J1Pin(3), 40);
  mark(kOutsideVia, 20);
  mark(At(10500, 1500), 0);
  AddElement(b.drill, 7, 10, 0, 35, 0, 31, At(10600, 1500), 5);
  SetBounds(b.drill, Rect{10480, 480, 16520, 8220}, At(0, 0));

  cad_fixture::AddText(g, "U1", kTextRefDes, 1, {});
  for (int pin = 1; pin <= 8; ++pin) PinText(g, std::to_string(pin).c_str(), int16_t(pin), 1);
  cad_fixture::AddText(g, "R1", kTextRefDes, 2, {});
  PinText(g, "1", 1, 2);
  PinText(g, "2", 2, 2);
  cad_fixture::AddText(g, "C1", kTextRefDes, 3, {});
  PinText(g, "A1", 1, 3);
  PinText(g, "A2", 2, 3);
  cad_fixture::AddText(g, " J1 ", kTextRefDes, 4, {});

  auto via = [&](int32_t net, Point at, bool drilled) {
    int32_t tie = cad_fixture::AddTie(g, net, kTieVia, 0, 0, at, drilled);
    static_cast<TieRecord*>(ElementPointer(cad_fixture::NetAt(g, net)->ties, tie))->viaStack = 1;
  };
  int32_t gnd = cad_fixture::AddNet(g, "GND");
  cad_fixture::AddTie(g, gnd, kTiePin, b.u1, 4, U1Pin(4));
  cad_fixture::AddTie(g, gnd, kTiePin, b.c1, forFile ? 2 : 0, At(12900, 5000));
  via(gnd, kVia, true);
  via(gnd, kPlainVia, false);
  via(gnd, kOutsideVia, true);
  int32_t vcc = cad_fixture::AddNet(g, "VCC");
  cad_fixture::AddTie(g, vcc, kTiePin, b.u1, 8, U1Pin(8));
  cad_fixture::AddTie(g, vcc, kTiePin, b.r1, 1, At(12000, 14000));
  cad_fixture::AddTie(g, vcc, kTiePin, b.j1, 1, J1Pin(1));
  int32_t out = cad_fixture::AddNet(g, "OUT_SIGNAL_LONG");
  cad_fixture::AddTie(g, out, kTiePin, b.u1, 1, U1Pin(1));
  cad_fixture::AddTie(g, out, kTiePin, b.r1, 2, At(12000, 14100));
  cad_fixture::AddTie(g, out, kTiePin, b.c1, forFile ? 1 : 0, At(13000, 5000));
  int32_t n4 = cad_fixture::AddNet(g, "N4");
  if (!forFile) cad_fixture::AddTie(g, n4, kTiePin, 0, 0, At(0, 0));
  return b;
}

// Every pad of the board's copper: the devices' pads and the drilled vias.
inline std::vector<PadShape> CopperPads() {
  std::vector<PadShape> pads;
  for (int pin = 1; pin <= 8; ++pin) pads.push_back({U1Pin(pin), 1, 60, 60, 35});
  pads.push_back({At(12000, 14000), 2, 50, 50, 0});
  pads.push_back({At(12000, 14100), 2, 50, 50, 0});
  pads.push_back({At(13000, 5000), 2, 40, 40, 0});
  pads.push_back({At(12900, 5000), 2, 40, 40, 0});
  for (int pin = 1; pin <= 3; ++pin) pads.push_back({J1Pin(pin), 1, 70, 70, 40});
  pads.push_back({kVia, 1, 50, 50, 20});
  pads.push_back({kOutsideVia, 1, 50, 50, 20});
  return pads;
}

}  // namespace report_fixture
