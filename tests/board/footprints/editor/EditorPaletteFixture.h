// A footprint editor window with its tool palette and status bar, and the
// means to click their cells and to read back what they show: a cell lit
// (inverted against its bitmap), a shape cell framed, a layer cell crossed out.
#pragma once

#include <string>
#include <vector>

#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/footprints/editor/FootprintPalette.h"
#include "tests/board/support/FootprintEditorFixture.h"

namespace editor_palette_test {

using editing_test::Pt;

class EditorPaletteTest : public editor_test::FootprintEditorTest {
 protected:
  void SetUp() override {
    FootprintEditorTest::SetUp();
    // The commands the panes issue are recorded, not carried out.
    savedHandler_ = GetCommandHandler();
    SetCommandHandler([](WindowRef, MenuCommandRecord* record) -> uint8_t {
      Commands()->push_back(record->command);
      return 1;
    });
    Commands() = &commands_;
    UseExternalChannel();
    WorkingLibraryChannel()->placementRotation = 1;
    editor_ = NewFootprintEditorRecord(nullptr);
    ASSERT_NE(editor_, nullptr);
    // Wide enough for the status bar's layer cells.
    Rect frame = editing_test::Box(40, 60, 740, 560);
    SetWindowBounds(editor_->window, &frame);
    SelectWindow(editor_->window);
    Redraw();
  }
  void TearDown() override {
    SetCommandHandler(savedHandler_);
    Commands() = nullptr;
    FootprintEditorTest::TearDown();
  }

  CommandHandler savedHandler_ = nullptr;

  WindowRef PaletteWindow() const { return editor_->toolPaletteWindow; }
  WindowRef StatusWindow() const { return editor_->statusBarWindow; }

  // A click at a point of a child window (its own pixels).
  void ClickChild(WindowRef child, int h, int v, uint8_t modifiers = 0, uint8_t clicks = 1) {
    Rect b;
    GetWindowBounds(child, &b);
    Point content{int16_t(b.top + v), int16_t(b.left + h)};
    presenter_.QueueMousePath({Global(content)});
    UserMouseDown(editor_->window, content, kPrimaryButton, modifiers, clicks);
    UserMouseUp(Global(content), kPrimaryButton);
    Redraw();
  }
  Point Global(Point content) {
    Rect w;
    GetWindowBounds(editor_->window, &w);
    return Point{int16_t(w.top + content.v), int16_t(w.left + content.h)};
  }
  static Rect CellRect(ImageStrip* strip, int16_t cell) {
    Rect r{0, 0, 0, 0};
    if (strip) GetStripEntryRect(strip, cell, &r);
    return r;
  }
  bool OnPage(int16_t cell) {
    Rect r = CellRect(editor_->toolPaletteStrip, cell);
    return r.left < r.right;
  }
  void ClickCell(int16_t cell, uint8_t modifiers = 0) {
    Rect r = CellRect(editor_->toolPaletteStrip, cell);
    ASSERT_LT(r.left, r.right) << "cell " << cell << " is not on page " << editor_->palettePage;
    ClickChild(PaletteWindow(), (r.left + r.right) / 2, (r.top + r.bottom) / 2, modifiers);
  }
  // Goes to a page the way a person does: tabs forward, page turns back.
  void ShowPage(int16_t page) {
    for (int guard = 0; editor_->palettePage != page && guard < 4; ++guard) {
      const int16_t shown = editor_->palettePage;
      if (page == kEditorMainPage)
        ClickCell(shown == kEditorPadsPage ? kEditorHomeCell : kEditorPageBackCell);
      else if (shown == kEditorMainPage)
        ClickCell(kEditorPadsPage);
      else if (shown == kEditorPadsPage)
        ClickCell(page);
      else
        ClickCell(kEditorPageBackCell);
    }
    ASSERT_EQ(editor_->palettePage, page);
  }

  // A pixel of a child window, and the same pixel of the bitmap it is drawn from.
  static bool Black(uint32_t pixel) { return (pixel & 0xFFFFFF) == 0; }
  static bool ChildBlack(WindowRef child, int h, int v) {
    return Black(GetWindowPaneImage(child, kMainPane)->pixel(h, v));
  }
  static bool BitmapBlack(int16_t id, int h, int v) {
    QImage bitmap;
    bool oneBit = false;
    EXPECT_TRUE(LoadBitmapResourceImage(id, &bitmap, &oneBit));
    return Black(bitmap.pixel(h, v));
  }
  // Lit: inverted against the bitmap inside the cell, away from its frame.
  bool Lit(int16_t cell) {
    Rect r = CellRect(editor_->toolPaletteStrip, cell);
    if (r.left >= r.right) return false;
    int h = r.left + 4, v = r.top + 4;
    return ChildBlack(PaletteWindow(), h, v) != BitmapBlack(editor_->palettePage, h, v);
  }
  // Framed: the cell's edge differs from its inside (the XOR frame).
  bool Framed(int16_t cell) {
    Rect r = CellRect(editor_->toolPaletteStrip, cell);
    if (r.left >= r.right) return false;
    int h = r.left, v = (r.top + r.bottom) / 2;
    bool edgeInverted = ChildBlack(PaletteWindow(), h, v) != BitmapBlack(editor_->palettePage, h, v);
    return edgeInverted != Lit(cell);
  }
  // The palette against its page's bitmap, with only the lit cell inverted.
  int PixelsDifferingFromPage(int16_t page, int16_t lit) {
    QImage bitmap;
    bool oneBit = false;
    EXPECT_TRUE(LoadBitmapResourceImage(page, &bitmap, &oneBit));
    Rect except = CellRect(editor_->toolPaletteStrip, lit);
    const QImage* palette = GetWindowPaneImage(PaletteWindow(), kMainPane);
    int differing = 0;
    for (int y = 0; y < bitmap.height(); ++y)
      for (int x = 0; x < 48; ++x) {
        bool inside = x >= except.left && x < except.right && y >= except.top && y < except.bottom;
        if ((Black(bitmap.pixel(x, y)) != Black(palette->pixel(x, y))) != inside) ++differing;
      }
    // Below the page nothing of a longer page is left.
    for (int y = bitmap.height(); y < 202; ++y)
      for (int x = 0; x < 48; ++x) differing += Black(palette->pixel(x, y));
    return differing;
  }

  // ---- The status bar
  void ClickStatus(int h, int v, uint8_t modifiers = 0, uint8_t clicks = 1) {
    ClickChild(StatusWindow(), h, v, modifiers, clicks);
  }
  // A double click as a person makes it: a click, then the second press.
  void DoubleClickStatus(int h, int v) {
    ClickStatus(h, v);
    ClickStatus(h, v, 0, 2);
  }
  void ClickStatusCell(int16_t cell, uint8_t modifiers = 0) {
    Rect r = CellRect(editor_->statusBarStrip, cell);
    ASSERT_LT(r.left, r.right);
    ClickStatus((r.left + r.right) / 2, (r.top + r.bottom) / 2, modifiers);
  }
  bool StatusLit(int16_t cell) {
    Rect r = CellRect(editor_->statusBarStrip, cell);
    int h = r.left + 3, v = r.top + 3;
    return ChildBlack(StatusWindow(), h, v) != BitmapBlack(kEditorStatusBarBitmap, h, v);
  }
  std::string LitRotationCells() {
    std::string lit;
    for (int16_t cell = 1; cell <= 6; ++cell)
      if (StatusLit(cell)) lit += char('0' + cell);
    return lit;
  }
  void ClickLayer(int16_t layer, uint8_t modifiers) {
    ClickStatus(320 + (layer - 1) / 2 * 17 + 8, (layer - 1) % 2 * 17 + 8, modifiers);
  }
  // The bar across a hidden layer's cell: the status bar differs there from
  // the same cells drawn with every layer shown.
  bool Crossed(int16_t layer) {
    editing_test::Canvas canvas(600, 40);
    EraseRect(&canvas.port()->portRect);
    const uint8_t all[4] = {0xFF, 0xFF, 0xFF, 0xFF};
    DrawLayerCells(kEditorLayerCellsOrigin, editor_->displaySettings.layers, all);
    Rect cell = LayerCellRect(kEditorLayerCellsOrigin, layer);
    int differing = 0;
    for (int h = cell.left + 3; h < cell.right - 4; ++h)
      differing += (GetWindowPaneImage(StatusWindow(), kMainPane)->pixel(h, cell.top + 2) & 0xFFFFFF) !=
                   canvas.At(h, cell.top + 2);
    return differing > 0;
  }
  // The status bar's idle pass as the editor's idle pass runs it.
  void IdleStatusBar() {
    GrafPtr saved = GetPort();
    SetPortWindowPort(StatusWindow());
    WindowMessage m{};
    m.kind = kIdleMessage;
    FootprintInfoPaletteProc(StatusWindow(), &m);
    SetPort(saved);
  }
  void MoveMouseToStatus(int h, int v) {
    Rect b;
    GetWindowBounds(StatusWindow(), &b);
    UserMouseMoved(Global(Point{int16_t(b.top + v), int16_t(b.left + h)}));
  }

  // ---- The content
  Point ContentOf(Point board) { return ContentPoint(editor_, board); }
  // The zoom tool's press at from, dragged through to to; the band's result.
  uint8_t ZoomDrag(Point from, Point to, uint8_t modifiers = 0) {
    if (!editor_->zoomToolActive) ClickStatusCell(8);
    const Point middle{int16_t((from.v + to.v) / 2), int16_t((from.h + to.h) / 2)};
    presenter_.QueueMousePath(
        {Global(ContentOf(from)), Global(ContentOf(middle)), Global(ContentOf(to)), Global(ContentOf(to))});
    const uint8_t zoomedBefore = editor_->zoomed;
    editor_->zoomed = 0;
    UserMouseDown(editor_->window, ContentOf(from), kPrimaryButton, modifiers, 1);
    Redraw();
    const uint8_t applied = editor_->zoomed;
    if (!applied) editor_->zoomed = zoomedBefore;
    return applied;
  }
  int16_t WindowScale() {
    int16_t h = 0, v = 0;
    GetWindowScale(editor_->window, &h, &v);
    return h;
  }
  Point VisibleOrigin() {
    Rect visible;
    GetWindowVisibleRect(editor_->window, &visible);
    return Point{visible.top, visible.left};
  }

  static std::vector<int32_t>*& Commands() {
    static std::vector<int32_t>* commands = nullptr;
    return commands;
  }

  FootprintEditorRecord* editor_ = nullptr;
  std::vector<int32_t> commands_;
};

}  // namespace editor_palette_test
