// What the tests of the tooling constructions share: a design window holding
// the report board (tests/board/support/ReportFixture.h) with its object
// numbers taken from the design's pool and its drilled vias connected, and
// ways to find and read back the objects the constructions make.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/outputs/tooling/ToolingInternal.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "kit/BitStrings.h"
#include "platform/core/BitArrays.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/AppShellSupport.h"
#include "tests/board/support/ReportFixture.h"

class ToolingTest : public AppShellTest {
 protected:
  void TearDown() override {
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    AppShellTest::TearDown();
  }
  DesignRecord* OpenBoard() {
    EXPECT_EQ(DoMenuCommandId(nullptr, 2201), 1);
    DesignRecord* design = gCurrentDesign;
    board_ = report_fixture::BuildBoard(design);
    for (Handle h : Objects()) BitArraySet(design->objectNumberPool, Object(h)->number - 1);
    // The drilled vias end a trace each.
    ForEachRecord<NetRecord>(design->netStore, [](NetRecord* net, int32_t) {
      ForEachRecord<TieRecord>(net->ties, [](TieRecord* tie, int32_t) {
        if (tie->kind == kTieVia && BitTst(tie->viaFlags, kViaDrilledBit)) tie->connectionCount = 1;
      });
    });
    return design;
  }
  DesignRecord* OpenEmptyDesign() {
    EXPECT_EQ(DoMenuCommandId(nullptr, 2201), 1);
    return gCurrentDesign;
  }

  static DesignObject* Object(Handle h) { return HandleAs<DesignObject>(h); }
  static std::vector<Handle> Objects() {
    std::vector<Handle> out;
    for (Handle h = gCurrentDesign->objectListHead; IsValidHandle(h); h = Object(h)->next) out.push_back(h);
    return out;
  }
  static std::string Name(Handle h) {
    Str255 buffer;
    return std::string(ToolingObjectName(gCurrentDesign, Object(h), buffer));
  }
  static std::vector<Handle> Named(const std::string& name) {
    std::vector<Handle> out;
    for (Handle h : Objects())
      if (Name(h) == name) out.push_back(h);
    return out;
  }
  static std::vector<DesignElement> Elements(Handle h) {
    const DesignObject* o = Object(h);
    if (!IsValidHandle(o->elements)) return {};
    const DesignElement* e = HandleAs<DesignElement>(o->elements);
    return std::vector<DesignElement>(e, e + o->elementCount);
  }
  // The numbers of the object pool in use, as a bit string.
  static std::vector<bool> PoolBits() {
    std::vector<bool> bits;
    for (int32_t n = 0; n < 64; ++n) bits.push_back(BitArrayTest(gCurrentDesign->objectNumberPool, n));
    return bits;
  }
  // Every object's number is its own and marked in the pool.
  static void ExpectNumbersUnique() {
    std::vector<int16_t> seen;
    for (Handle h : Objects()) {
      const int16_t n = Object(h)->number;
      EXPECT_TRUE(BitArrayTest(gCurrentDesign->objectNumberPool, n - 1)) << Name(h) << " " << n;
      for (int16_t m : seen) EXPECT_NE(m, n) << Name(h);
      seen.push_back(n);
    }
  }
  // Queues the answer to a two-button question (1 the first button).
  void Answer(const char* question, int16_t button) { Answer(presenter_, question, button); }
  static void Answer(testing_platform::ScriptedPresenter& presenter, const char* question, int16_t button) {
    presenter.ExpectDialog(kConfirmDialogId).ExpectText(3, question).Hit(button);
  }
  // Whether the presenter showed the message box.
  static bool Shown(const testing_platform::ScriptedPresenter& presenter, const std::string& text) {
    for (const auto& m : presenter.Messages())
      if (m.request.text == text) return true;
    return false;
  }
  // The texts of the message boxes shown (the questions are dialogs).
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> out;
    for (const auto& m : presenter_.Messages()) out.push_back(m.request.text);
    return out;
  }

  // The texts of the message boxes shown since the first `from`.
  std::vector<std::string> MessagesSince(size_t from) const {
    const std::vector<std::string> all = MessageTexts();
    return std::vector<std::string>(all.begin() + std::min(from, all.size()), all.end());
  }
  // Closes the design and its window, for a loop that opens another.
  static void CloseDesigns() {
    while (WindowRef w = FindWindowOfKind(nullptr, kDesignWindowKind, kFindHiddenWindows)) DisposeDesignWindow(w);
    while (gCurrentDesign) DisposeDesign(gCurrentDesign);
  }

  report_fixture::Board board_;
};

// The same with scripted print dialogs and a scratch folder for the files.
class PrintingTest : public ToolingTest {
 protected:
  void SetUp() override {
    ToolingTest::SetUp();
    files_ = std::make_unique<testing_platform::ScriptedFiles>(&presenter_);
  }
  void TearDown() override {
    EXPECT_TRUE(files_->Clean()) << files_->Report();
    files_.reset();
    ToolingTest::TearDown();
  }
  testing_platform::ScratchFolder scratch_;
  std::unique_ptr<testing_platform::ScriptedFiles> files_;
};
