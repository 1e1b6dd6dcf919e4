// The small board of the CAD part-list and net-list tests, built in code into
// a design record that has its lists and stores (a bare design of
// DesignFixture.h, or one the shell made). The golden files in
// tests/fixtures/cad are written by hand from it:
//
//   datum 2 at h 500, v 1000; output x = h - 500, y = 1000 - v
//   layer types: 3 top pads (4), 5 (5), 21 bottom pads (21), 26, 27;
//   layer 26 labelled "Fab Detail", layer 27 without a label
//
//   C1 "CAP" "CK05", attributes "25V" (flag 3), "10uF", "X7R"
//     e1 kind 1 hole 35 pin 1 layer 3 (v 1100, h 600)   net SIGNAL_INPUT
//     e2 kind 1 hole 35 pin 2 layer 3 (v 1100, h 700)   net GND
//   R2 "RES" "0805", pin-number text only for pin 1 ("A")
//     e1 kind 2 pin 1 layer 3  (v 1200, h 600)   no net reference
//     e2 kind 2 pin 2 layer 21 (v 1200, h 800)   net R2B
//     e3 kind 12 (carries no layer)
//   U1 "IC" "SO8", attribute "LM358", pin 1 named "IN+" and numbered "1"
//     e1 kind 1 param2 1 pin 1 layer 5 (v 1300, h 900)
//     e2 kind 45 pin -1 layer 26 (v 1300, h 1000)
//     e3 kind 46 pin 2 layer 27 (v 1400, h 1000)
//     e4 kind 1 pin 1 layer 21 (v 1300, h 900)
//   LOGO "wDrawing" "ART": only a kind-12 element (object flag 2 set)
//
//   nets in slot order:
//   1 GND: pin C1 element 2; pin R2 found by its point (v 1200, h 600);
//          via with flag 7 at (v 1150, h 650); via without it
//   2 SIGNAL_INPUT: pin C1 element 1; pin U1 found by point (v 1300, h 900),
//          which is e4 (searched from the last element); pin R2 at
//          (v 1250, h 650), where no pad is
//   3 N3: a pin tie without an object
//   4 R2B: pin R2 element 2
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/TextRecord.h"
#include "kit/BitStrings.h"
#include "kit/ElementArray.h"
#include "kit/StringPool.h"
#include "platform/core/Files.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "tests/board/support/DesignFixture.h"

namespace cad_fixture {

constexpr const char* kDesignPath = "/boards/demo.QBD";
constexpr const char* kStamp = "2024-03-07 @ 09:05";

inline void FixedStamp(unsigned char* text) { CToPStr(kStamp, text); }

struct Board {
  Handle c1 = 0, r2 = 0, u1 = 0, logo = 0;
  int32_t gnd = 0, signal = 0, n3 = 0, r2b = 0;
};

inline Handle AddObject(DesignRecord* g, int16_t number, const char* name, const char* ref, const char* footprint,
                        bool layered) {
  Handle object = NewObjectHeader(&g->objectListHead, &g->objectListTail);
  EXPECT_NE(object, 0u);
  HandleAs<DesignObject>(object)->number = number;
  design_fixture::Intern(g, name, &HandleAs<DesignObject>(object)->name);
  design_fixture::Intern(g, ref, &HandleAs<DesignObject>(object)->refDes);
  design_fixture::Intern(g, footprint, &HandleAs<DesignObject>(object)->footprint);
  // Object flag 2: none of its elements carries a layer.
  BitPut(HandleAs<DesignObject>(object)->flags, 2, !layered);
  return object;
}

inline void AddPad(Handle object, int16_t kind, int16_t hole, int16_t pin, int16_t layer, Point at) {
  DesignElement e;
  SetElement(&e, 60, hole, 0, 0, pin, 0, kind, layer, at,
             Rect{int16_t(at.v - 30), int16_t(at.h - 30), int16_t(at.v + 30), int16_t(at.h + 30)});
  EXPECT_TRUE(AppendElement(object, &e));
}

inline void AddText(DesignRecord* g, const char* string, int16_t node, int16_t object,
                    std::initializer_list<int32_t> flags) {
  TextRecord* t = design_fixture::AddText(g, string, node, object, 1, nullptr, Rect{0, 0, 10, 40});
  ASSERT_NE(t, nullptr);
  for (int32_t bit : flags) SetTextFlag(t, bit, true);
}

inline int32_t AddNet(DesignRecord* g, const char* name) {
  NetRecord* net = NewNet(g->netStore);
  EXPECT_NE(net, nullptr);
  StringToPStr(name, net->name);
  return int32_t(net->ownIndex);
}

inline NetRecord* NetAt(DesignRecord* g, int32_t net) {
  return static_cast<NetRecord*>(ElementPointer(g->netStore, net));
}

// A tie of the net: a pin of the object (element 0: found by the point) or,
// without an object, a via; the element, when given, points back at it.
inline int32_t AddTie(DesignRecord* g, int32_t net, int16_t kind, Handle object, int32_t element, Point at,
                      bool thermalVia = false) {
  TieRecord* tie = InitTieRecord(NetAt(g, net)->ties);
  EXPECT_NE(tie, nullptr);
  int32_t index = int32_t(tie->ownIndex);
  tie->kind = kind;
  tie->point = at;
  tie->object = object;
  tie->element = uint32_t(element);
  if (thermalVia) BitSet(tie->viaFlags, 7);
  if (object && element > 0) design_fixture::SetPin(object, element, net, index);
  return index;
}

inline Point At(int v, int h) { return Point{int16_t(v), int16_t(h)}; }

// Fills the design (its object list and net store empty).
inline Board BuildBoard(DesignRecord* g) {
  Board b;
  FSMakeFSSpecFromPath(kDesignPath, &g->fileSpec);
  g->datums[1] = At(1000, 500);
  g->layerAttributes[3 - 1] = 4;
  g->layerAttributes[5 - 1] = 5;
  g->layerAttributes[21 - 1] = 21;
  g->layerAttributes[26 - 1] = 26;
  g->layerAttributes[27 - 1] = 27;
  design_fixture::Intern(g, "Fab Detail", &g->dataLayerNames[26 - 1]);
  g->dataLayerNames[27 - 1] = NameEntry{};

  b.c1 = AddObject(g, 1, "CAP", "C1", "CK05", true);
  AddPad(b.c1, 1, 35, 1, 3, At(1100, 600));
  AddPad(b.c1, 1, 35, 2, 3, At(1100, 700));
  b.r2 = AddObject(g, 2, "RES", "R2", "0805", true);
  AddPad(b.r2, 2, 0, 1, 3, At(1200, 600));
  AddPad(b.r2, 2, 0, 2, 21, At(1200, 800));
  AddPad(b.r2, 12, 30, 0, 0, At(1200, 700));
  b.u1 = AddObject(g, 3, "IC", "U1", "SO8", true);
  AddPad(b.u1, 1, 1, 1, 5, At(1300, 900));
  AddPad(b.u1, 45, 0, -1, 26, At(1300, 1000));
  AddPad(b.u1, 46, 0, 2, 27, At(1400, 1000));
  AddPad(b.u1, 1, 0, 1, 21, At(1300, 900));
  b.logo = AddObject(g, 4, "LOGO", "wDrawing", "ART", false);
  AddPad(b.logo, 12, 0, 0, 0, At(2000, 2000));

  AddText(g, "C1", kTextRefDes, 1, {});
  AddText(g, "25V", kTextAttribute, 1, {kTextObjAttrib});
  AddText(g, "10uF", kTextAttribute, 1, {});
  AddText(g, "X7R", kTextAttribute, 1, {});
  AddText(g, "1", 1, 1, {kTextNodeAttrib});
  AddText(g, "2", 2, 1, {kTextNodeAttrib});
  AddText(g, "A", 1, 2, {kTextNodeAttrib});
  AddText(g, "IN+", 1, 3, {});
  AddText(g, "1", 1, 3, {kTextNodeAttrib});
  AddText(g, "LM358", kTextAttribute, 3, {});
  AddText(g, "ART", kTextAttribute, 4, {});

  b.gnd = AddNet(g, "GND");
  AddTie(g, b.gnd, kTiePin, b.c1, 2, At(1100, 700));
  AddTie(g, b.gnd, kTiePin, b.r2, 0, At(1200, 600));
  AddTie(g, b.gnd, kTieVia, 0, 0, At(1150, 650), true);
  AddTie(g, b.gnd, kTieVia, 0, 0, At(1160, 660));
  b.signal = AddNet(g, "SIGNAL_INPUT");
  AddTie(g, b.signal, kTiePin, b.c1, 1, At(1100, 600));
  AddTie(g, b.signal, kTiePin, b.u1, 0, At(1300, 900));
  AddTie(g, b.signal, kTiePin, b.r2, 0, At(1250, 650));
  b.n3 = AddNet(g, "N3");
  AddTie(g, b.n3, kTiePin, 0, 0, At(0, 0));
  b.r2b = AddNet(g, "R2B");
  AddTie(g, b.r2b, kTiePin, b.r2, 2, At(1200, 800));
  return b;
}

}  // namespace cad_fixture
