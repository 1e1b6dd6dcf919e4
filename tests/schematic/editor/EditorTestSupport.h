// What the schematic editor's drawing tests share: the offscreen canvas of
// tests/support, and a fixture that puts the drawing flags and the drawing
// settings back as it found them.
#pragma once

#include <gtest/gtest.h>

#include "schematic/editor/drawing/ElementDrawing.h"
#include "tests/support/Canvas.h"

namespace editor_test {

using test_canvas::Canvas;

class DrawingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    savedFlags_ = gSheetDrawFlags;
    savedSettings_ = gSheetDrawingSettings;
  }
  void TearDown() override {
    gSheetDrawFlags = savedFlags_;
    gSheetDrawingSettings = savedSettings_;
  }

 private:
  uint32_t savedFlags_ = 0;
  SheetDrawingSettings savedSettings_{};
};

}  // namespace editor_test
