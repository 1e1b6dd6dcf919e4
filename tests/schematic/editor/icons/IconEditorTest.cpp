// The icon editor: its turns, Clear, the cells under the mouse, the drags
// that paint or erase, the icon clipboard between images of different sizes,
// and dialog 1028 driven as a person would (and shown through Qt once, for a
// screenshot with QUORL_SCREENSHOTS set).
#include <gtest/gtest.h>

#include <QImage>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Resources.h"
#include "platform/qt/QtPresenter.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Presenter.h"
#include "schematic/editor/icons/IconEditor.h"
#include "tests/schematic/editor/QtDialogShot.h"
#include "tests/support/DialogLayoutChecks.h"

using testing_platform::ScriptedPresenter;

namespace {

// A net symbol's image: 23 x 19, rows of 4 bytes, all background (1 bits).
class IconEditorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = ResourceProgram();
    SetResourceProgram("circuiteditor");
    DisposeIconClipboard();
    image_ = NewImage(23, 19, 4);
    ASSERT_TRUE(BuildIconImage(&icon_, image_, 23, 19, 4));
  }
  void TearDown() override {
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    DisposeIconImage(&icon_);
    DisposeHandle(image_);
    DisposeIconClipboard();
    SetResourceProgram(previous_);
  }
  static Handle NewImage(int16_t, int16_t height, int16_t rowBytes) {
    Handle h = NewHandle(int32_t(rowBytes) * height);
    std::memset(HandleData(h), 0xFF, size_t(rowBytes) * height);
    return h;
  }
  std::vector<std::pair<int16_t, int16_t>> InkCells(const IconRecord& icon) const {
    std::vector<std::pair<int16_t, int16_t>> cells;
    for (int16_t r = 0; r < icon.height; ++r)
      for (int16_t c = 0; c < icon.width; ++c)
        if (IconBitIsInk(&icon, IconBitNumber(&icon, r, c))) cells.push_back({r, c});
    return cells;
  }
  // The ink pixels of the preview image.
  size_t PreviewInk() const {
    GrafPtr saved = GetPort();
    SetPort(icon_.image);
    size_t n = 0;
    for (int16_t v = 0; v < icon_.height; ++v)
      for (int16_t h = 0; h < icon_.width; ++h) n += GetPixel(h, v) ? 1 : 0;
    SetPort(saved);
    return n;
  }
  void Ink(int16_t row, int16_t column) { DrawIconEditorCell(&icon_, IconBitNumber(&icon_, row, column)); }
  // The centre of a cell in the grid's coordinates.
  Point CellCentre(int16_t row, int16_t column) const {
    return Point{int16_t(icon_.gridRect.top + 2 + 9 * row + 4), int16_t(icon_.gridRect.left + 2 + 9 * column + 4)};
  }

  ScriptedPresenter presenter_;
  std::string previous_;
  Handle image_ = 0;
  IconRecord icon_;
};

TEST_F(IconEditorTest, RecordSizesGridAndPreviewAndRefusesShortBlocks) {
  EXPECT_EQ(icon_.gridRect.bottom - icon_.gridRect.top, 19 * 9 + 3);
  EXPECT_EQ(icon_.gridRect.right - icon_.gridRect.left, 23 * 9 + 3);
  EXPECT_EQ(icon_.previewRect.bottom - icon_.previewRect.top, 21);
  EXPECT_EQ(icon_.previewRect.right - icon_.previewRect.left, 25);
  EXPECT_EQ(icon_.colour, kPackedBlack);
  IconRecord other;
  Handle shortBlock = NewImage(23, 18, 4);  // one row short
  EXPECT_FALSE(BuildIconImage(&other, shortBlock, 23, 19, 4));
  EXPECT_FALSE(BuildIconImage(&other, image_, 40, 19, 4));  // 40 pixels need 5 bytes a row
  EXPECT_FALSE(BuildIconImage(&other, image_, 0, 19, 4));
  EXPECT_EQ(other.bits, Handle(0));
  DisposeHandle(shortBlock);
}

TEST_F(IconEditorTest, TurnsMoveEveryPixelRoundWithinTheImage) {
  struct Row {
    int16_t code;
    std::pair<int16_t, int16_t> from, to;
    int16_t cycle;  // applications that bring the image back
  } rows[] = {
      {kIconRotateLeft, {3, 0}, {3, 22}, 23},
      {kIconRotateRight, {3, 22}, {3, 0}, 23},
      {kIconRotateUp, {0, 5}, {18, 5}, 19},
      {kIconRotateDown, {18, 5}, {0, 5}, 19},
  };
  for (const Row& r : rows) {
    TransformIconBits(&icon_, kIconClear);
    Ink(r.from.first, r.from.second);
    Ink(10, 10);
    TransformIconBits(&icon_, r.code);
    const auto once = InkCells(icon_);
    EXPECT_NE(std::find(once.begin(), once.end(), r.to), once.end()) << r.code;
    EXPECT_EQ(once.size(), 2u) << r.code;
    for (int16_t n = 1; n < r.cycle; ++n) TransformIconBits(&icon_, r.code);
    const std::vector<std::pair<int16_t, int16_t>> back = {std::min(r.from, {10, 10}), std::max(r.from, {10, 10})};
    EXPECT_EQ(InkCells(icon_), back) << r.code;
  }
  // The spare bit at the end of every row stays as it was.
  const uint8_t* data = reinterpret_cast<const uint8_t*>(HandleData(icon_.bits));
  for (int r = 0; r < 19; ++r) EXPECT_EQ(data[r * 4 + 2] & 0x01, 0x01) << r;
}

TEST_F(IconEditorTest, ClearMakesEveryPixelBackground) {
  Ink(0, 0);
  Ink(18, 22);
  TransformIconBits(&icon_, kIconClear);
  EXPECT_TRUE(InkCells(icon_).empty());
  const uint8_t* data = reinterpret_cast<const uint8_t*>(HandleData(icon_.bits));
  for (int i = 0; i < 76; ++i) EXPECT_EQ(data[i], 0xFF) << i;
}

TEST_F(IconEditorTest, CellsAreHitInsideTheGridOnly) {
  struct Row {
    const char* what;
    Point at;
    int32_t bit;
  } rows[] = {
      {"first cell", {2, 2}, 0},
      {"first cell's gap", {10, 10}, 0},
      {"second column", {2, 11}, 1},
      {"second row", {11, 2}, 32},
      {"last cell", {int16_t(2 + 9 * 18 + 7), int16_t(2 + 9 * 22 + 7)}, 32 * 18 + 22},
      {"the frame", {1, 5}, -1},
      {"left of the grid", {5, -1}, -1},
      {"below the grid", {int16_t(19 * 9 + 2), 5}, -1},
  };
  for (const Row& r : rows) EXPECT_EQ(IconEditorHitCell(&icon_, r.at), r.bit) << r.what;
  IconEditorHitCell(&icon_, Point{11, 20});
  EXPECT_EQ(icon_.hitRow, 1);
  EXPECT_EQ(icon_.hitColumn, 2);
}

TEST_F(IconEditorTest, ADragPaintsOrErasesAsItsFirstCellSays) {
  // Row 4: ink in columns 1 and 3; a drag from column 1 to 5 erases both
  // and paints nothing.
  Ink(4, 1);
  Ink(4, 3);
  const Point origin{500, 300};  // where the grid's (0, 0) is on the screen
  auto global = [&](Point p) { return Point{int16_t(p.v + origin.v), int16_t(p.h + origin.h)}; };
  std::vector<Point> path;
  for (int16_t c = 1; c <= 5; ++c) path.push_back(global(CellCentre(4, c)));
  // The press holds the button; the path's end releases it.
  UserMouseMoved(path.front());
  UserKeyState(kVKLeftButton, true);
  presenter_.QueueMousePath(path);
  TrackIconEditorCells(&icon_, CellCentre(4, 1), origin);
  EXPECT_TRUE(InkCells(icon_).empty());
  // From a background cell the same drag paints every cell it passes.
  UserKeyState(kVKLeftButton, true);
  presenter_.QueueMousePath(path);
  // Each cell is shown as it is painted, the preview with it.
  std::vector<size_t> shown;
  TrackIconEditorCells(&icon_, CellCentre(4, 1), origin, [&] {
    shown.push_back(InkCells(icon_).size());
    EXPECT_EQ(PreviewInk(), InkCells(icon_).size()) << "the preview is current";
  });
  EXPECT_EQ(InkCells(icon_), (std::vector<std::pair<int16_t, int16_t>>{{4, 1}, {4, 2}, {4, 3}, {4, 4}, {4, 5}}));
  EXPECT_EQ(shown, (std::vector<size_t>{1, 2, 3, 4, 5}));
}

TEST_F(IconEditorTest, ClipboardMovesNoMoreThanBothHold) {
  // Paste before any Copy changes nothing.
  Ink(0, 0);
  EXPECT_FALSE(PasteIconBits(&icon_));
  EXPECT_EQ(InkCells(icon_).size(), 1u);

  // A small image copied first sizes the clipboard: 2 rows of 1 byte.
  Handle smallImage = NewImage(8, 2, 1);
  reinterpret_cast<uint8_t*>(HandleData(smallImage))[0] = 0x0F;  // four ink pixels
  IconRecord small;
  ASSERT_TRUE(BuildIconImage(&small, smallImage, 8, 2, 1));
  CopyIconBits(&small);
  EXPECT_EQ(IconClipboardSize(), 2);
  // Pasting into the large image changes its first two bytes only.
  std::vector<uint8_t> before(76);
  std::memcpy(before.data(), HandleData(icon_.bits), 76);
  ASSERT_TRUE(PasteIconBits(&icon_));
  const uint8_t* after = reinterpret_cast<const uint8_t*>(HandleData(icon_.bits));
  EXPECT_EQ(after[0], 0x0F);
  EXPECT_EQ(after[1], 0xFF);
  for (int i = 2; i < 76; ++i) EXPECT_EQ(after[i], before[i]) << i;
  // Copying the large image fills the small clipboard and no more.
  CopyIconBits(&icon_);
  EXPECT_EQ(IconClipboardSize(), 2);

  // The other way round: a large clipboard pastes two bytes into the small image.
  DisposeIconClipboard();
  TransformIconBits(&icon_, kIconClear);
  Ink(0, 7);
  CopyIconBits(&icon_);
  EXPECT_EQ(IconClipboardSize(), 76);
  ASSERT_TRUE(PasteIconBits(&small));
  EXPECT_EQ(InkCells(small), (std::vector<std::pair<int16_t, int16_t>>{{0, 7}}));
  EXPECT_EQ(GetHandleSize(small.bits), 2);
  DisposeIconImage(&small);
  DisposeHandle(smallImage);
}

TEST_F(IconEditorTest, DialogEditsTheImageAndCancelKeepsIt) {
  using dialog_checks::ExpectLayoutItems;
  const DialogItemKind B = kButtonDialogItem, U = kUserDialogItem;
  ExpectLayoutItems({kIconEditorDialogId,
                     {{1, B}, {2, B}, {3, U}, {4, U}, {5, B}, {6, B}, {7, B}, {8, B}, {9, B}, {10, B}, {11, B}}});
  // A click on cell (2, 3), then ">>": the ink lands on (2, 4).
  auto clickCell = [this](int16_t row, int16_t column) {
    return [this, row, column](DialogRef d) {
      Rect grid;
      GetDialogItemRect(d, kIconGridItem, &grid);
      const Point where{int16_t(grid.top + 2 + 9 * row + 4), int16_t(grid.left + 2 + 9 * column + 4)};
      const Point global{int16_t(where.v + 1000), int16_t(where.h + 1000)};
      UserMouseMoved(global);
      UserKeyState(kVKLeftButton, true);
      presenter_.QueueMousePath({global});
      DialogUserMouseDown(d, kIconGridItem, where, 0);
    };
  };
  const QImage* grid = nullptr;
  int16_t gridInk = 0;
  presenter_.ExpectDialog(kIconEditorDialogId)
      .Inspect(clickCell(2, 3))
      .Hit(kIconRotateRight)
      .Inspect([&](DialogRef d) {
        grid = GetDialogItemPicture(d, kIconGridItem);
        ASSERT_NE(grid, nullptr);
        // The painted cell (2, 4) is black, the one it left white.
        gridInk = int16_t(qGray(grid->pixel(2 + 9 * 4 + 4, 2 + 9 * 2 + 4)) < 64);
        EXPECT_GT(qGray(grid->pixel(2 + 9 * 3 + 4, 2 + 9 * 2 + 4)), 192);
        const QImage* preview = GetDialogItemPicture(d, kIconPreviewItem);
        ASSERT_NE(preview, nullptr);
        EXPECT_LT(qGray(preview->pixel(1 + 4, 1 + 2)), 64);
        EXPECT_GT(qGray(preview->pixel(1 + 3, 1 + 2)), 192);
      })
      .Hit(1);
  ASSERT_TRUE(EditIconImage(image_, 23, 19, 4));
  EXPECT_EQ(gridInk, 1);
  IconRecord check;
  ASSERT_TRUE(BuildIconImage(&check, image_, 23, 19, 4));
  EXPECT_EQ(InkCells(check), (std::vector<std::pair<int16_t, int16_t>>{{2, 4}}));
  DisposeIconImage(&check);

  presenter_.ExpectDialog(kIconEditorDialogId).Hit(kIconClear).Hit(2);
  EXPECT_FALSE(EditIconImage(image_, 23, 19, 4));
  ASSERT_TRUE(BuildIconImage(&check, image_, 23, 19, 4));
  EXPECT_EQ(InkCells(check).size(), 1u);
  DisposeIconImage(&check);
}

TEST_F(IconEditorTest, ADragInTheDialogPaintsThenErasesTheCellsItCrosses) {
  // Where the grid lies in the dialog.
  Rect grid{};
  presenter_.ExpectDialog(kIconEditorDialogId)
      .Inspect([&](DialogRef d) { GetDialogItemRect(d, kIconGridItem, &grid); })
      .Hit(2);
  EditIconImage(image_, 23, 19, 4);
  ASSERT_FALSE(EmptyRect(&grid));
  auto cell = [&](int16_t row, int16_t column) {
    return Point{int16_t(grid.top + 2 + 9 * row + 4), int16_t(grid.left + 2 + 9 * column + 4)};
  };
  // Along row 5 from column 2 to 6, back over column 4, then down column 6
  // to row 7: every cell crossed is painted once.
  const std::vector<Point> paint{cell(5, 2), cell(5, 3), cell(5, 4), cell(5, 5),
                                 cell(5, 6), cell(5, 4), cell(6, 6), cell(7, 6)};
  // From a painted cell the drag erases: (5, 3) to (5, 5), and only those.
  const std::vector<Point> erase{cell(5, 3), cell(5, 4), cell(5, 5)};
  presenter_.ExpectDialog(kIconEditorDialogId)
      .Drag(kIconGridItem, paint)
      .Inspect([](DialogRef d) {
        const QImage* preview = GetDialogItemPicture(d, kIconPreviewItem);
        ASSERT_NE(preview, nullptr);
        EXPECT_LT(qGray(preview->pixel(1 + 6, 1 + 7)), 64) << "the preview shows the drag's end";
      })
      .Drag(kIconGridItem, erase)
      .Hit(1);
  ASSERT_TRUE(EditIconImage(image_, 23, 19, 4));
  IconRecord check;
  ASSERT_TRUE(BuildIconImage(&check, image_, 23, 19, 4));
  EXPECT_EQ(InkCells(check), (std::vector<std::pair<int16_t, int16_t>>{{5, 2}, {5, 6}, {6, 6}, {7, 6}}));
  DisposeIconImage(&check);
}

TEST_F(IconEditorTest, QtDialogShowsGridPreviewAndButtonsInside) {
  Presenter* previous = GetPresenter();
  InstallQtPresenter();
  for (int16_t c = 0; c < 23; ++c) Ink(int16_t(c % 19), c);  // a diagonal
  std::memcpy(HandleData(image_), HandleData(icon_.bits), 76);
  qt_dialog_shot::WhenShown("icon-editor.png");
  EXPECT_FALSE(EditIconImage(image_, 23, 19, 4));
  SetPresenter(previous);
}

}  // namespace
