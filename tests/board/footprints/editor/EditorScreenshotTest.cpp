// The footprint editor window as a person sees it, with its tool palette
// down the left and its status bar along the top, on a small footprint. The
// picture is checked for what it must show; with QUORL_SCREENSHOT_DIR set it
// is also written there as a PNG file to be looked at.
#include <cstdlib>

#include "tests/board/footprints/editor/EditorPaletteFixture.h"

namespace {

using namespace editor_palette_test;

class EditorScreenshot : public EditorPaletteTest {
 protected:
  static void Save(const QImage& image, const char* name) {
    const char* dir = std::getenv("QUORL_SCREENSHOT_DIR");
    if (!dir || !*dir) return;
    image.save(QString::fromUtf8(dir) + "/" + name);
  }
  // An eight-pin footprint: two rows of round pads on layer 2 in a frame on
  // layer 1.
  void AddDip() {
    std::vector<DesignElement> elements;
    for (int16_t pin = 1; pin <= 8; ++pin) {
      const int16_t column = int16_t(pin <= 4 ? pin - 1 : 8 - pin);
      const Point p = Pt(pin <= 4 ? 1300 : 1000, 1000 + column * 100);
      elements.push_back(editing_test::Element(1, p, 60, 0, 0, 0, pin, 2));
    }
    DesignElement frame;
    SetElement(&frame, 10, 400, 400, 0, 0, 0, kRectFrameKind, 1, Pt(900, 920), Rect{900, 920, 1400, 1400});
    elements.push_back(frame);
    AddElements(editor_, elements);
  }
};

TEST_F(EditorScreenshot, TheEditorWindowWithItsPalettes) {
  AddDip();
  std::memset(editor_->visibleLayers, 0xFF, 4);
  ShowPage(kEditorPadsPage);
  ClickCell(23);
  ClickCell(19, kEventShift);
  ClickStatusCell(3);
  ClickLayer(2, 0);
  ASSERT_EQ(ZoomDrag(Pt(850, 850), Pt(1450, 1550)), 1);
  InvalWindowPane(editor_->window, kAllPanes);
  Redraw();
  const QImage picture = WindowPicture(editor_->window);
  Save(picture, "footprint-editor.png");

  // The palette and the status bar lie where the window's panes leave room
  // for them and show their pictures: the pads page with cell 23 lit, the
  // status bar's rotation cell 3 lit, the layer cells in the layers' colours.
  Rect palette, status;
  GetWindowBounds(PaletteWindow(), &palette);
  GetWindowBounds(StatusWindow(), &status);
  EXPECT_EQ(palette.right - palette.left, 48);
  EXPECT_EQ(status.bottom - status.top, 35);
  EXPECT_GE(status.left, palette.right);
  EXPECT_EQ(PixelsDifferingFromPage(kEditorPadsPage, 23) > 0, true);  // the shape frame of 19
  EXPECT_TRUE(Lit(23));
  EXPECT_TRUE(Framed(19));
  EXPECT_EQ(LitRotationCells(), "3");
  auto at = [&](int h, int v) { return picture.pixel(status.left + h, status.top + v) & 0xFFFFFF; };
  for (int16_t layer = 1; layer <= 32; ++layer) {
    LayerDrawStyle style{};
    GetLayerDrawStyle(layer, &style, &editor_->displaySettings.layers, false);
    if (style.pattern != 1) continue;  // patterned cells show two colours
    Rect cell = LayerCellRect(kEditorLayerCellsOrigin, layer);
    EXPECT_EQ(at(cell.left + 2, cell.top + 2), uint32_t(style.colour) & 0xFFFFFF) << layer;
  }
  // The content lies right of the palette and below the status bar, and the
  // zoomed footprint fills much of it: its pads are drawn there.
  Rect main;
  GetWindowPaneRect(editor_->window, kMainPane, &main);
  EXPECT_GE(main.left, palette.right);
  EXPECT_GE(main.top, status.bottom);
  const Point pad = ContentOf(Pt(1000, 1000));
  EXPECT_EQ(picture.pixel(pad.h, pad.v) & 0xFFFFFF, 0u);
}

}  // namespace
