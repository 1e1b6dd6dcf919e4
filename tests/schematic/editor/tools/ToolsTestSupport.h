// What the tools' tests share: the editor started with one untitled sheet in
// its window, in front and current, put away again after the case.
#pragma once

#include <gtest/gtest.h>

#include "schematic/editor/tools/SheetTools.h"
#include "tests/schematic/editor/EditorTestSupport.h"

class SheetWindowTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    sheet_ = NewUntitledSheet();
    ASSERT_NE(sheet_, nullptr);
    window_ = static_cast<WindowRef>(sheet_->window);
    gCurrentSheet = sheet_;
    UpdateWindows();
  }
  void TearDown() override {
    gCurrentSheet = nullptr;
    EditorTest::TearDown();
  }

  SheetRecord* sheet_ = nullptr;
  WindowRef window_ = nullptr;
};
