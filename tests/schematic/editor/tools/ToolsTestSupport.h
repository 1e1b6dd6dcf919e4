// What the tools' tests share: the editor started with one untitled sheet in
// its window, in front and current, put away again after the case.
#pragma once

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/Events.h"
#include "schematic/editor/tools/SheetPalette.h"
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

  static WindowRef PaneOfKind(WindowRef window, int16_t kind) {
    for (WindowRef child : GetChildWindows(window))
      if (GetWindowKind(child) == kind) return child;
    return nullptr;
  }
  // A click at the centre of a cell of a pane (given by its kind).
  void ClickCell(int16_t paneKind, const std::vector<PaneCell>& cells, int16_t id, uint8_t modifiers = 0,
                 uint8_t clicks = 1) {
    WindowRef pane = PaneOfKind(window_, paneKind);
    ASSERT_NE(pane, nullptr);
    Rect cell{};
    for (const PaneCell& c : cells)
      if (c.id == id) cell = c.rect;
    ASSERT_LT(cell.left, cell.right) << "no cell " << id;
    Rect b;  // in the window's content
    GetWindowBounds(pane, &b);
    Rect w;
    GetWindowBounds(window_, &w);
    const Point content{int16_t(b.top + (cell.top + cell.bottom) / 2), int16_t(b.left + (cell.left + cell.right) / 2)};
    presenter_.QueueMousePath({Point{int16_t(w.top + content.v), int16_t(w.left + content.h)}});
    UserMouseDown(window_, content, kPrimaryButton, modifiers, clicks);
    UpdateWindows();
  }
  void ClickPalette(int16_t id, uint8_t modifiers = 0, uint8_t clicks = 1) {
    ClickCell(kSheetPaletteKind, PalettePageCells(ToolStateOf(sheet_).palettePage), id, modifiers, clicks);
  }
  // The content pixel showing a sheet point.
  Point Content(Point sheet) const {
    Rect main, visible;
    GetWindowPaneRect(window_, kMainPane, &main);
    GetWindowVisibleRect(window_, &visible);
    int16_t sh = 100, sv = 100;
    GetWindowScale(window_, &sh, &sv);
    return Point{int16_t(main.top + (sheet.v - visible.top) * sv / 100),
                 int16_t(main.left + (sheet.h - visible.left) * sh / 100)};
  }
  Point Global(Point sheet) const {
    const Point content = Content(sheet);
    Rect b;
    GetWindowBounds(window_, &b);
    return Point{int16_t(b.top + content.v), int16_t(b.left + content.h)};
  }
  void Click(Point sheet, uint16_t button = kPrimaryButton) {
    presenter_.QueueMousePath({Global(sheet)}, button);
    UserMouseDown(window_, Content(sheet), button, 0, 1);
    UpdateWindows();
  }
  // A press at the first point, moved through the others, released at the last.
  void Drag(std::vector<Point> path, uint8_t modifiers = 0, uint16_t button = kPrimaryButton) {
    std::vector<Point> global;
    for (Point p : path) global.push_back(Global(p));
    presenter_.QueueMousePath(global, button);
    UserMouseDown(window_, Content(path.front()), button, modifiers, 1);
    UpdateWindows();
  }

  SheetRecord* sheet_ = nullptr;
  WindowRef window_ = nullptr;
};
