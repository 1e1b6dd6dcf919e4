// A sheet built in code for the editing tests, current while a case runs,
// with the wiring code's questions reaching the editor's dialogs (answered
// through the scripted presenter) and the preferences at their defaults
// (automatic rerouting off). Parts have a 40 x 40 body left of one pin.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Resources.h"
#include "platform/core/Strings.h"
#include "platform/testing/ScriptedPresenter.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/windows/WiringHookup.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace editing_test {

// A net of the sheet with that name.
inline SheetNet* AddNamedNet(SheetRecord* sheet, const char* name) {
  SheetNet* net = NewSheetNet();
  AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
  Str255 s;
  CToPStr(name, s);
  SetSheetNetName(net, sheet->namePool, s);
  return net;
}
// A part whose pin stands at `pin` (a 40 x 40 body left of it), its node in the net.
inline SheetComponent* AddPinPart(SheetRecord* sheet, int16_t id, Point pin, SheetNet* net, SheetNetNode** node) {
  SheetComponent* c = sheet_fixture::AddComponent(sheet, id, pin, "PART");
  Point a{int16_t(pin.v - 20), int16_t(pin.h - 50)}, b{int16_t(pin.v + 20), int16_t(pin.h - 10)};
  AppendSheetElement(NewRectElement(kElementRect, a, b, 1, 0, 0, false), &c->firstElement, &c->lastElement);
  AppendSheetElement(NewNodeElement(pin, Point{pin.v, int16_t(pin.h - 10)}, 1, 1, 0, 0, 0, false), &c->firstElement,
                     &c->lastElement);
  GetComponentBounds(c);
  *node = sheet_fixture::AddNode(net, pin, c);
  return c;
}
// Parts A (id 1, pin at (100, 100), designator "U1") and B (id 2, pin at
// (150, 300)) joined by wire 1 of net "N1" with corners at (100, 200) and
// (150, 200).
struct WiredPair {
  SheetComponent* a = nullptr;
  SheetComponent* b = nullptr;
  SheetNet* net = nullptr;
  SheetWire* wire = nullptr;
};
inline WiredPair BuildWiredPair(SheetRecord* sheet) {
  WiredPair pair;
  pair.net = AddNamedNet(sheet, "N1");
  SheetNetNode *pa, *pb;
  pair.a = AddPinPart(sheet, 1, Point{100, 100}, pair.net, &pa);
  pair.b = AddPinPart(sheet, 2, Point{150, 300}, pair.net, &pb);
  sheet_fixture::AddText(sheet, kTextRefDes, "U1", 1);
  pair.wire = sheet_fixture::AddWire(sheet, pa, 1, pb, 1, Point{100, 100}, Point{150, 300}, 1);
  InsertSheetWireVertex(pair.wire, 0x7FFF, Point{100, 200});
  InsertSheetWireVertex(pair.wire, 0x7FFF, Point{150, 200});
  GetSheetWireBounds(pair.wire);
  GetSheetNetBounds(pair.net);
  return pair;
}

class EditingSheet : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = ResourceProgram();
    SetResourceProgram("circuiteditor");
    InstallWiringHooks();
    InstallEditingHooks();
    SetPreferenceDefaults();
    gSchematicPrefs->drawingOptions &= uint16_t(~kAutoReroute);
    sheet_ = NewSheetRecord();
    gCurrentSheet = sheet_;
  }
  void TearDown() override {
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    gCurrentSheet = nullptr;
    if (sheet_) DisposeSheetRecord(sheet_);
    gSchematicDatabaseHooks.runNetNameDialog = nullptr;
    gSchematicDatabaseHooks.runBusMembersDialog = nullptr;
    gSchematicDatabaseHooks.runCrossSheetDialog = nullptr;
    gSchematicDatabaseHooks.askConfirmation = nullptr;
    gSchematicDatabaseHooks.shiftKeyDown = nullptr;
    gSchematicDatabaseHooks.beepIfWarningsOn = nullptr;
    gSchematicDatabaseHooks.automaticNetNames = nullptr;
    gSchematicDatabaseHooks.deleteNetSymbolComponent = nullptr;
    ResetSchematicPreferences();
    SetResourceProgram(previous_);
  }
  // A fresh empty sheet in place of the case's.
  void RenewSheet() {
    DisposeSheetRecord(sheet_);
    gCurrentSheet = sheet_ = NewSheetRecord();
  }

  SheetNet* Net(const char* name) { return AddNamedNet(sheet_, name); }
  // A part whose pin stands at `pin`, its node in the net.
  SheetComponent* Part(int16_t id, Point pin, SheetNet* net, SheetNetNode** node) {
    return AddPinPart(sheet_, id, pin, net, node);
  }
  // The wired pair of BuildWiredPair on the case's sheet.
  void BuildPair() {
    const WiredPair pair = BuildWiredPair(sheet_);
    a_ = pair.a;
    b_ = pair.b;
    net_ = pair.net;
    wire_ = pair.wire;
  }
  // A horizontal bus "D" at v = 400 from h 100 to 500 (segment 1) with a
  // member net per wire end given, each wire from the pin of a part 50 above.
  Handle BuildBus(const std::vector<int16_t>& entries, std::vector<SheetWire*>* wires) {
    Handle bus = NewSheetBus();
    Rect bar{400, 100, 400, 500};
    MakeBusSegmentRect(&bar);
    BusSegment segment;
    InitBusSegment(&segment, bar);
    segment.number = int16_t(TakeLowestNumber(sheet_->busSegmentNumberSet, kMaxSixteenBitNumber));
    AddBusSegment(bus, segment);
    StringToPStr("D", BusOf(bus)->name);
    AppendSheetBus(bus, &sheet_->firstBus, &sheet_->lastBus);
    int16_t number = 10;
    for (int16_t h : entries) {
      SheetNet* net = Net(("D" + std::to_string(h)).c_str());
      SheetNetNode* pin;
      Part(int16_t(20 + number), Point{350, h}, net, &pin);
      SheetWire* w = sheet_fixture::AddWire(sheet_, pin, 4, nullptr, 0, Point{350, h}, Point{400, h}, number++);
      w->flags[0] |= kWireBusEnd;
      w->busSegment = segment.number;
      GetSheetWireBounds(w);
      net->stored.flags[0] |= kNetBusMember;
      AddNetToBus(bus, net);
      net->bus = bus;
      wires->push_back(w);
    }
    return bus;
  }
  void Select(SheetComponent* c) {
    c->stored.componentFlags[0] |= kComponentSelected;
    sheet_->selectedComponentCount++;
    sheet_->singleSelectedComponent = sheet_->selectedComponentCount == 1 ? c : nullptr;
  }

  testing_platform::ScriptedPresenter presenter_;
  SheetRecord* sheet_ = nullptr;
  SheetComponent* a_ = nullptr;
  SheetComponent* b_ = nullptr;
  SheetNet* net_ = nullptr;
  SheetWire* wire_ = nullptr;

 private:
  std::string previous_;
};

}  // namespace editing_test
