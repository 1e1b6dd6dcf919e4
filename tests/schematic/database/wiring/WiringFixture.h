// A sheet built in code for the wiring tests: components with one pin each,
// nets of pin nodes and junctions, wires with corners, and the questions the
// wiring code asks answered by the test.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "platform/testing/ScriptedPresenter.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/database/wiring/WiringHooks.h"

namespace wiring_test {

class WiringSheet : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A component whose one pin stands at the point, its wire leaving in direction d.
  SheetComponent* Component(Point pin, int16_t d);
  SheetNet* Net(const char* name = "");
  SheetNetNode* Pin(SheetNet* net, SheetComponent* component);
  SheetNetNode* Junction(SheetNet* net, Point at);
  // A wire from a (slot sa) through the corners to b (slot sb), or to an open end.
  SheetWire* Wire(SheetNetNode* a, uint8_t sa, SheetNetNode* b, uint8_t sb, Point start, Point end,
                  std::initializer_list<Point> corners = {});
  SheetWire* Bridge(SheetNetNode* from, uint8_t slot, bool arrow = false);
  // A bus of one horizontal bar along row v from h 0 to `length`, its segment numbered.
  Handle Bus(int16_t v, int16_t length, int16_t segmentNumber);
  std::string Name(const SheetNet* net) const;
  int32_t NetCount() const;
  int32_t WireCount(const SheetNet* net) const;
  int32_t NodeCount(const SheetNet* net) const;
  std::string LabelOf(const SheetWire* wire) const;

  SheetRecord* sheet_ = nullptr;
  testing_platform::ScriptedPresenter presenter_;
  int16_t nextComponent_ = 1;
  int16_t nextWire_ = 1;
};

}  // namespace wiring_test
