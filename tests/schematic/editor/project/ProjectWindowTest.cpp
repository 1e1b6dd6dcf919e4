// The project window as a person uses it: the list of sheets with their
// marks, selecting, showing, dragging a sheet to another place and removing
// one with the Delete key. The picture is checked for what it must show; with
// QUORL_SCREENSHOT_DIR set it is also written there as a PNG file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QImage>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Events.h"
#include "platform/ui/ViewSupport.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/editor/project/ProjectWindow.h"
#include "tests/support/WindowPictures.h"

namespace {

std::vector<int32_t> gShown;
bool ShowSheet(int32_t s) {
  gShown.push_back(s);
  return true;
}

}  // namespace

class ProjectWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FSSpec spec;
    FSMakeFSSpec("/nonexistent-folder", "Amplifier.SPR", &spec);
    SetUpProjectState(spec);
    for (const char* name :
         {"input stage.SCM", "power supply.SCM", "output.SCM", "a sheet with a very long file name indeed.SCM"}) {
      ProjectSheet sheet;
      std::snprintf(sheet.name, sizeof sheet.name, "%s", name);
      sheet.folder = "/nonexistent-folder";
      gProject.sheets.push_back(std::move(sheet));
    }
    // Sheet 2 is loaded and modified, sheet 3 loaded and shown in a window.
    for (int32_t s : {2, 3}) {
      SheetRecord* sheet = NewSheetRecord();
      sheet->projectSheetNumber = int16_t(s);
      gProject.sheets[size_t(s)].sheet = sheet;
    }
    MarkSheetModified(gProject.sheets[2].sheet);
    Rect other{300, 10, 400, 200};
    sheetWindow_ = NewDocumentWindow(&other, "output.SCM", false, 100, kWindowCloseBox, nullptr, nullptr);
    gProject.sheets[3].sheet->window = sheetWindow_;
    gShown.clear();
    static const ProjectWindowActions actions = {ShowSheet, nullptr};
    HandProjectWindowActions(&actions);
    window_ = OpenProjectWindow();
    ASSERT_NE(window_, nullptr);
    Redraw();
  }
  void TearDown() override {
    CloseProjectWindow();
    for (int32_t s = 1; s <= ProjectSheetCount(); ++s)
      if (SheetRecord* sheet = gProject.sheets[size_t(s)].sheet) sheet->window = nullptr;
    DisposeWindow(sheetWindow_);
    CloseProjectState();
    HandProjectWindowActions(nullptr);
  }

  static void Redraw() {
    UpdateWindows();
    FlushWindowDrawing();
  }
  // The window's content as shown: the list pane and the header above it.
  QImage Picture() const { return window_pictures::WithChildren(window_, 0xFFFFFFFF); }
  // Content point of list row n (from 1) at x.
  static Point RowPoint(int32_t n, int16_t x = 60) {
    return Point{int16_t(kProjectHeaderHeight + (n - 1) * kProjectRowHeight + 7), x};
  }
  Point Global(Point content) const {
    Rect b;
    GetWindowBounds(window_, &b);
    return Point{int16_t(b.top + content.v), int16_t(b.left + content.h)};
  }
  void Click(Point content, uint8_t clicks = 1) {
    presenter_.QueueMousePath({Global(content)});
    UserMouseDown(window_, content, kPrimaryButton, 0, clicks);
    Redraw();
  }
  static bool Dark(const QImage& image, int x, int y) { return (image.pixel(x, y) & 0xFF) < 0x80; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (int32_t s = 1; s <= ProjectSheetCount(); ++s) names.push_back(gProject.sheets[size_t(s)].name);
    return names;
  }

  testing_platform::ScriptedPresenter presenter_;
  WindowRef window_ = nullptr;
  WindowRef sheetWindow_ = nullptr;
};

TEST_F(ProjectWindowTest, ShowsEverySheetWithItsMarks) {
  Click(RowPoint(2));
  QImage picture = Picture();
  if (const char* dir = std::getenv("QUORL_SCREENSHOT_DIR"))
    picture.save(QString::fromUtf8(dir) + "/project-window.png");
  Rect b;
  GetWindowBounds(window_, &b);
  EXPECT_EQ(b.right - b.left, kProjectWindowWidth);
  EXPECT_EQ(GetWTitle(window_), "Amplifier.SPR");
  // The header's words are drawn.
  int dark = 0;
  for (int x = 0; x < 250; ++x)
    for (int y = 0; y < kProjectHeaderHeight - 1; ++y) dark += Dark(picture, x, y);
  EXPECT_GT(dark, 40);
  // Marks: row, column (0 shown, 1 loaded, 2 modified) and whether filled.
  // Row 2 is selected and drawn inverted: its filled marks show light.
  struct Mark {
    int32_t row, column;
    bool filled;
  } marks[] = {{1, 0, false}, {1, 1, false}, {1, 2, false}, {2, 0, true},  {2, 1, false},
               {2, 2, false}, {3, 0, true},  {3, 1, true},  {3, 2, false}, {4, 1, false}};
  const int lefts[3] = {181, 203, 225};
  for (const Mark& m : marks) {
    int x = lefts[m.column] + 5, y = kProjectHeaderHeight + (m.row - 1) * kProjectRowHeight + 7;
    EXPECT_EQ(Dark(picture, x, y), m.filled) << m.row << "/" << m.column;
  }
  // The long name is cut before the marks: nothing is drawn between it and them.
  for (int x = 172; x < 180; ++x)
    for (int y = 0; y < kProjectRowHeight; ++y)
      EXPECT_FALSE(Dark(picture, x, kProjectHeaderHeight + 3 * kProjectRowHeight + y)) << x;
}

TEST_F(ProjectWindowTest, ClicksSelectAndDoubleClicksShow) {
  Click(RowPoint(3));
  EXPECT_EQ(gProject.selectedRow, 3);
  Click(RowPoint(4));
  EXPECT_EQ(gProject.selectedRow, 4);
  Click(RowPoint(6));  // below the last row
  EXPECT_EQ(gProject.selectedRow, 0);
  Click(RowPoint(1), 2);
  EXPECT_EQ(gShown, std::vector<int32_t>{1});
}

TEST_F(ProjectWindowTest, DraggingARowMovesTheSheet) {
  // Row 4 dragged onto the gap above row 2 becomes sheet 2.
  Point from = RowPoint(4), to{int16_t(kProjectHeaderHeight + kProjectRowHeight), 60};
  presenter_.QueueMousePath({Global(from), Global(RowPoint(3)), Global(to), Global(to)});
  UserMouseDown(window_, from, kPrimaryButton, 0, 1);
  Redraw();
  EXPECT_EQ(Names(), (std::vector<std::string>{"input stage.SCM", "a sheet with a very long file name indeed.SCM",
                                               "power supply.SCM", "output.SCM"}));
  EXPECT_EQ(gProject.sheets[3].sheet->projectSheetNumber, 3);
  EXPECT_EQ(gProject.sheets[4].sheet->projectSheetNumber, 4);
  // A press that never leaves its row moves nothing.
  Click(RowPoint(1));
  EXPECT_EQ(Names()[0], "input stage.SCM");
}

TEST_F(ProjectWindowTest, DeleteRemovesTheSelectedSheetAndTheWindowFollows) {
  Rect before, after;
  GetWindowBounds(window_, &before);
  Click(RowPoint(1));
  UserKeyDown(window_, kDeleteKey, 0);
  Redraw();
  EXPECT_EQ(Names(), (std::vector<std::string>{"power supply.SCM", "output.SCM",
                                               "a sheet with a very long file name indeed.SCM"}));
  EXPECT_EQ(gProject.sheets[1].sheet->projectSheetNumber, 1);
  EXPECT_EQ(gProject.selectedRow, 0);
  // Without a selection the key does nothing.
  UserKeyDown(window_, kBackspaceKey, 0);
  EXPECT_EQ(ProjectSheetCount(), 3);
  // The window is as high as its list (never below 100 pixels).
  for (int32_t i = 0; i < 8; ++i) gProject.sheets.push_back(ProjectSheet{});
  SizeProjectWindow();
  GetWindowBounds(window_, &after);
  EXPECT_EQ(after.bottom - after.top, kProjectHeaderHeight + 11 * kProjectRowHeight);
  EXPECT_EQ(before.bottom - before.top, 100);
}

// A window moved by the person is put back there when the project opens
// again, and saving its place leaves the project file's time alone.
class ProjectWindowPlace : public ::testing::Test {
 protected:
  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
};

TEST_F(ProjectWindowPlace, TheWindowOpensWhereItWasLeft) {
  FSSpec spec;
  FSMakeFSSpec(scratch_.Path(), "place.SPR", &spec);
  ASSERT_TRUE(CreateProject(&spec));
  WindowRef window = OpenProjectWindow();
  Rect moved{60, 40, 160, 292};
  UserWindowFrame(window, &moved);
  EXPECT_TRUE(ProjectPageSetupMustBeWritten());
  struct stat before;
  ASSERT_EQ(::stat(FSSpecPath(spec).c_str(), &before), 0);
  ::usleep(20000);
  ASSERT_EQ(SaveProjectPrintRecord(), noErr);
  struct stat after;
  ASSERT_EQ(::stat(FSSpecPath(spec).c_str(), &after), 0);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  CloseProjectWindow();
  CloseProjectState();
  ASSERT_TRUE(OpenProject(&spec, false));
  window = OpenProjectWindow();
  Rect bounds;
  GetWindowBounds(window, &bounds);
  EXPECT_EQ(bounds.top, 60);
  EXPECT_EQ(bounds.left, 40);
  EXPECT_FALSE(ProjectPageSetupMustBeWritten());
  CloseProjectWindow();
  CloseProjectState();
}
