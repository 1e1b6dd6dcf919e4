// What the routing and checking tests share: the editing tests' program-wide
// set-up with a small board built in code (TestBoard) made current, a via
// stack of round pads 50 wide on the copper layers, fabrication tools, and
// the design's file in a scratch folder (the DRC report is written beside it).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/routing/checking/DesignRuleCheck.h"
#include "board/routing/checking/DrcReport.h"
#include "platform/core/Files.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/EditingTestSupport.h"
#include "tests/board/support/NetFixtures.h"

namespace routing_test {

using editing_test::Element;

class RoutingTest : public editing_test::EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    SetUpBoardAgain();
  }
  // A new empty board in place of the old one.
  void SetUpBoardAgain() {
    board_.reset();
    board_ = std::make_unique<TestBoard>();
    DesignRecord* d = board_->Design();
    d->viaStackCount = 1;
    for (int16_t layer = 1; layer <= 32; ++layer) {
      DesignElement& slot = d->viaStacks[0][layer - 1];
      if (layer == 2 || layer == 3 || layer == 6)
        SetElement(&slot, 50, 28, 50, 10, 0, 0, kRoundPadKind, layer, Pt(0, 0), Rect{-25, -25, 25, 25});
      else
        slot.kind = kNoElementKind;
    }
    d->defaultViaOD = 50;
    d->defaultViaID = 28;
    std::memset(d->fabTools, 0, sizeof d->fabTools);
    UseTool(1, {2, 3, 4});
    ASSERT_EQ(FSMakeFSSpec(scratch_.Path(), "board.qbd", &d->fileSpec), 0);
  }
  void TearDown() override {
    if (board_) EndDrcReport(board_->Design());
    board_.reset();
    EditingTest::TearDown();
  }

  // Tool n (1..30) on, holding the layers.
  void UseTool(int16_t n, std::vector<int16_t> layers) {
    LayerSet6& set = board_->Design()->fabTools[n - 1];
    std::memset(set.bits, 0, sizeof set.bits);
    BitSet(set.bits, 0);
    for (int16_t l : layers) BitSet(set.bits, l);
  }

  // A device of the elements; its bounds and layer set from them.
  Handle AddDevice(std::vector<DesignElement> elements) {
    DesignRecord* d = board_->Design();
    Handle h = NewObjectHeader(&d->objectListHead, &d->objectListTail);
    Rect all = kEmptyBounds;
    for (DesignElement& e : elements) {
      AppendElement(h, &e);
      all.top = std::min(all.top, e.bounds.top);
      all.left = std::min(all.left, e.bounds.left);
      all.bottom = std::max(all.bottom, e.bounds.bottom);
      all.right = std::max(all.right, e.bounds.right);
      BitSet(HandleAs<DesignObject>(h)->layers, e.layer - 1);
    }
    HandleAs<DesignObject>(h)->bounds = all;
    return h;
  }
  // A round pad of the width on the layer.
  static DesignElement Pad(Point p, int16_t width = 60, int16_t layer = 2) {
    return Element(1, p, width, 0, 0, 0, 1, layer);
  }

  // The records of the report beside the design.
  std::vector<DrcRecord> ReportRecords() {
    std::vector<DrcRecord> out;
    FSSpec spec;
    if (!MakeDrcReportSpec(board_->Design(), &spec)) return out;
    int16_t ref = 0;
    if (FSpOpenDF(&spec, fsRdPerm, &ref) != 0) return out;
    DrcRecord r;
    for (int32_t i = 0; ReadDrcRecord(ref, i, &r); ++i) out.push_back(r);
    FSClose(ref);
    return out;
  }
  bool ReportExists() {
    FSSpec spec;
    return MakeDrcReportSpec(board_->Design(), &spec) && FSpExists(&spec);
  }
  std::string LastMessage() {
    const auto& m = presenter_.Messages();
    return m.empty() ? std::string() : m.back().request.text;
  }

  testing_platform::ScratchFolder scratch_;
  std::unique_ptr<TestBoard> board_;
};

}  // namespace routing_test
