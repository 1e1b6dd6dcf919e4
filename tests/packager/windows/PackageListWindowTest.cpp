// The package list window driven as a person would: what it shows, clicks
// and menu commands on the selection, finding, and what happens when memory
// runs short. With QUORL_SCREENSHOT_DIR set the window is also written there
// as a PNG file to be looked at.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>

#include "packager/app/PackagerApp.h"
#include "packager/shell/PackagerShell.h"
#include "packager/windows/PackageListWindow.h"
#include "platform/core/Resources.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Application.h"
#include "platform/ui/Events.h"
#include "platform/ui/ViewSupport.h"
#include "tests/packager/PackagerTestSupport.h"
#include "tests/packager/windows/WindowTestSupport.h"

using namespace packager;
using namespace packager_test;

namespace {

class ListWindowTest : public PackagerWindowTest {
 protected:
  // A packaging file of the named packages (each with one section of class
  // 100 + its number), opened in its list window.
  PackageDocument* Open(const std::vector<std::string>& names) {
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File("lib.qpk"), &spec);
    PackageDocument* document = nullptr;
    EXPECT_EQ(CreatePackageDocument(&spec, &document), noErr);
    for (size_t i = 0; i < names.size(); ++i) {
      Handle package = MakePackage(names[i] + "\tU", {{uint32_t(100 + i), "", 0}});
      PackageListEntry* entry = NewPackageEntry(names[i], SerializePackage(package), 0);
      DisposePackageRecord(package);
      AppendEntry(document, entry);
    }
    EXPECT_EQ(SavePackageFile(document, nullptr), noErr);
    DisposePackageDocument(document);
    ChooseAndOpenPackageFile(&spec, true);
    return gCurrentDocument;
  }
  // Names P0, P1, ... for a list of n packages.
  static std::vector<std::string> Numbered(int n) {
    std::vector<std::string> names;
    for (int i = 0; i < n; ++i) names.push_back("P" + std::to_string(i));
    return names;
  }
  static WindowRef ListWindow(PackageDocument* d) { return static_cast<WindowRef>(d->listWindow); }
  static std::vector<std::string> Selected(PackageDocument* d) {
    std::vector<std::string> names;
    for (PackageListEntry* e = d->firstEntry; e; e = e->next)
      if (e->flags & kEntrySelected) names.push_back(EntryName(e));
    return names;
  }
  static std::vector<std::string> Names(PackageDocument* d) {
    std::vector<std::string> names;
    for (PackageListEntry* e = d->firstEntry; e; e = e->next) names.push_back(EntryName(e));
    return names;
  }
  void Click(PackageDocument* d, int row, uint8_t modifiers = 0) {
    ClickContent(ListWindow(d), Point{int16_t(row * RowHeight(d) + 2), 10}, modifiers);
  }
  static int16_t RowHeight(PackageDocument* d) {
    // 14 rows and the count pane's room at open
    Rect content;
    GetWindowPaneRect(ListWindow(d), kMainPane, &content);
    return int16_t((content.bottom - content.top - 17) / 14);
  }
};

TEST_F(ListWindowTest, ShowsTheNamesAndTheSelection) {
  PackageDocument* d = Open({"DIP14", "SO8", "TO220", "R0805", "C0603"});
  ASSERT_TRUE(d);
  WindowRef w = ListWindow(d);
  ASSERT_TRUE(w);
  EXPECT_EQ(GetWTitle(w), "lib.qpk");
  EXPECT_EQ(GetWindowKind(w), kPackageListWindowKind);
  Click(d, 1);
  EXPECT_EQ(Selected(d), (std::vector<std::string>{"SO8"}));
  Click(d, 3, kShiftDown);
  EXPECT_EQ(Selected(d), (std::vector<std::string>{"SO8", "TO220", "R0805"}));
  Click(d, 2, kControlDown);
  EXPECT_EQ(Selected(d), (std::vector<std::string>{"SO8", "R0805"}));
  Click(d, 10);  // below the last entry: nothing
  EXPECT_TRUE(Selected(d).empty());
  Click(d, 2);
  UpdateWindows();
  const QImage* image = GetWindowPaneImage(w, kMainPane);
  ASSERT_TRUE(image);
  QImage picture = WindowPicture(w);
  Save(picture, "package-list.png");
  // The count pane across the bottom says how many packages there are.
  int countDark = 0;
  for (int y = picture.height() - 14; y < picture.height(); ++y)
    for (int x = 4; x < 70; ++x) countDark += qGray(picture.pixel(x, y)) < 128;
  EXPECT_GT(countDark, 20);
  int16_t h = RowHeight(d);
  auto dark = [&](int row) {
    int count = 0;
    for (int y = row * h; y < (row + 1) * h; ++y)
      for (int x = 0; x < 60; ++x) count += qGray(image->pixel(x, y)) < 128;
    return count;
  };
  EXPECT_GT(dark(0), 0);           // a name in black
  EXPECT_GT(dark(2), 60 * h / 2);  // the selected row inverted
  EXPECT_EQ(dark(7), 0);           // no entry there
}

TEST(PackageListFind, MatchRules) {
  struct Case {
    const char* candidate;
    const char* text;
    FindMode mode;
    bool match;
  } cases[] = {
      {"ABAB", "AB", FindMode::kEnding, true},      {"ABA", "AB", FindMode::kEnding, false},
      {"AB", "ab", FindMode::kMatching, true},      {"ABC", "ab", FindMode::kMatching, false},
      {"312", "12", FindMode::kContaining, true},   {"DIP14", "dip", FindMode::kBeginning, true},
      {"XDIP", "dip", FindMode::kBeginning, false}, {"", "", FindMode::kContaining, false},
  };
  for (const Case& c : cases) EXPECT_EQ(MatchFindText(c.candidate, c.text, c.mode), c.match) << c.candidate;
}

TEST_F(ListWindowTest, FindByNameAndClassIdFromTheSelection) {
  PackageDocument* d = Open({"ABA", "ABAB", "X", "ZAB"});
  gFindSettings = {FindField::kName, FindMode::kEnding, "AB"};
  EXPECT_TRUE(FindPackage(d, true));
  EXPECT_EQ(Selected(d), (std::vector<std::string>{"ABAB"}));
  EXPECT_TRUE(FindPackage(d, true));
  EXPECT_EQ(Selected(d), (std::vector<std::string>{"ZAB"}));
  EXPECT_FALSE(FindPackage(d, true));  // no wrapping round
  EXPECT_EQ(Selected(d), (std::vector<std::string>{"ZAB"}));
  gFindSettings = {FindField::kClassId, FindMode::kContaining, "02"};
  DoPackageListCommand(d, kSelectAllCommand);
  Click(d, 0);
  EXPECT_TRUE(FindPackage(d, true));
  EXPECT_EQ(Selected(d), (std::vector<std::string>{"X"}));  // class 102
  presenter_.ExpectDialog(kFindDialogId).ExpectText(5, "02").PickRow(3, 0).PickRow(4, 3).Type(5, "").Hit(2);
  EXPECT_FALSE(FindPackage(d, false));
}

TEST_F(ListWindowTest, DuplicatePasteAndCut) {
  PackageDocument* d = Open({"ABCDEFGHIJKLMNOPQ", "SIXTEENCHARSNAME"});
  DoPackageListCommand(d, kSelectAllCommand);
  DoPackageListCommand(d, kDuplicateCommand);
  EXPECT_EQ(Names(d), (std::vector<std::string>{"ABCDEFGHIJKLMNOPQ", "SIXTEENCHARSNAME", "ABCDEFGHIJKLMNOPQ",
                                                "SIXTEENCHARSNAME+"}));
  EXPECT_EQ(Selected(d), (std::vector<std::string>{"ABCDEFGHIJKLMNOPQ", "SIXTEENCHARSNAME+"}));
  EXPECT_EQ(StoredPackageName(GetEntryRecord(EntryAt(d, 3))), "SIXTEENCHARSNAME+");
  DoPackageListCommand(d, kCopyRowsCommand);
  DoPackageListCommand(d, kPasteRowsCommand);
  DoPackageListCommand(d, kPasteRowsCommand);
  EXPECT_EQ(d->entryCount, 8);
  EXPECT_EQ(Selected(d).size(), 2u);
  // Cut of packages never saved disposes them; of stored ones, keeps them for Save.
  DoPackageListCommand(d, kSelectAllCommand);
  DoPackageListCommand(d, kCutRowsCommand);
  EXPECT_EQ(d->entryCount, 0);
  int removed = 0;
  for (PackageListEntry* e = d->firstRemovedEntry; e; e = e->next) ++removed;
  EXPECT_EQ(removed, 2);
  EXPECT_TRUE(DocumentHasChanges(d));
}

// A save builds the file's class-ID index anew: a file longer than 2048
// bytes shows "Updating Index..." in the status window while it does, and
// hides it again; a small one says nothing.
TEST_F(ListWindowTest, SavingALongFileShowsUpdatingIndex) {
  auto shown = [this] {
    std::vector<std::string> texts;
    for (const StatusMessageState& s : presenter_.StatusChanges())
      if (s.shown) texts.push_back(s.text + " at " + std::to_string(s.position));
    return texts;
  };
  FSSpec small;
  FSMakeFSSpecFromPath(scratch_.File("small.qpk"), &small);
  PackageDocument* empty = nullptr;
  ASSERT_EQ(CreatePackageDocument(&small, &empty), noErr);
  DisposePackageDocument(empty);
  EXPECT_TRUE(shown().empty());
  Open(Numbered(120));
  EXPECT_EQ(shown(), (std::vector<std::string>{"Updating Index... at 2"}));
  EXPECT_FALSE(GetStatusMessageState().shown);
}

TEST_F(ListWindowTest, CopyWithoutMemoryStopsAndSaysSo) {
  PackageDocument* d = Open({"A", "B", "C", "D"});
  DoPackageListCommand(d, kSelectAllCommand);
  int stopped = 0;
  for (int32_t after = 0;; ++after) {
    bool done;
    size_t messages = presenter_.Messages().size();
    {
      testing_platform::FailingAllocation failing(after);
      DoPackageListCommand(d, kCopyRowsCommand);
      done = !gOperationAborted;
    }
    if (done) {
      ASSERT_TRUE(gPackageListClipboard);
      EXPECT_EQ(CountEntries(gPackageListClipboard), 4);  // none left out
      break;
    }
    ++stopped;
    EXPECT_EQ(gPackageListClipboard, nullptr);
    ASSERT_EQ(presenter_.Messages().size(), messages + 1);
    EXPECT_EQ(presenter_.Messages().back().request.text, kInsufficientMemoryText);
    ASSERT_LT(after, 100);
  }
  EXPECT_GT(stopped, 0);
}

TEST_F(ListWindowTest, OpeningManyPackageWindowsAsksOrRefuses) {
  std::vector<std::string> names;
  for (int i = 0; i < 17; ++i) names.push_back("P" + std::to_string(i));
  PackageDocument* d = Open(names);
  DoPackageListCommand(d, kSelectAllCommand);
  EXPECT_TRUE(ConfirmOpenWindows(17));
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages().back().request.text, "You cannot open that many windows!");
  presenter_.ExpectDialog(kConfirmDialogId).ExpectText(3, "Are you sure you want to open 8 windows?").Hit(2);
  EXPECT_TRUE(ConfirmOpenWindows(8));
  EXPECT_FALSE(ConfirmOpenWindows(7));
}

// The scroll bar moves the list by whole rows: a line is a row, a page the
// visible rows, the thumb the nearest row; the top row stays within 0 and the
// last top row, which shows the last entry whole above the count pane. A drag
// that leaves the rows scrolls a row at a time and the row under the mouse is
// selected.
TEST_F(ListWindowTest, ScrollsByRowsAndWhileDragging) {
  const std::vector<std::string> names = Numbered(40);
  PackageDocument* d = Open(names);
  ASSERT_TRUE(d);
  WindowRef w = ListWindow(d);
  const int32_t rh = RowHeight(d), v = d->visibleRows, last = 40 - v - 1;
  ASSERT_EQ(v, 13);  // 14 rows at open: rows topRow..topRow + 13
  struct Step {
    int16_t part;
    int32_t thumb, top;
  } steps[] = {
      {kScrollLineDown, 0, 1},     {kScrollPageDown, 0, 1 + v}, {kScrollThumb, 7, 7},
      {kScrollLineUp, 0, 6},       {kScrollPageUp, 0, 0},       {kScrollLineUp, 0, 0},
      {kScrollThumb, 30000, last}, {kScrollLineDown, 0, last},  {kScrollPageUp, 0, last - v},
  };
  for (const Step& step : steps) {
    UserScrollBar(w, kVerticalScrollBar, step.part, step.thumb);
    EXPECT_EQ(GetWindowTopRow(w), step.top) << step.part << " " << step.thumb;
  }
  UserScrollBar(w, kVerticalScrollBar, kScrollThumb, 30000);
  Rect content;
  GetWindowPaneRect(w, kMainPane, &content);
  EXPECT_LE((40 - GetWindowTopRow(ListWindow(d))) * rh, content.bottom - content.top - 17)
      << "the last entry lies above the count pane";
  // A drag from the first shown row to below the rows: one row per step.
  UserScrollBar(w, kVerticalScrollBar, kScrollThumb, 0);
  Rect bounds;
  GetWindowBounds(w, &bounds);
  Point inside{int16_t(bounds.top + 2), int16_t(bounds.left + 10)};
  Point below{int16_t(bounds.top + (v + 1) * rh + 5), int16_t(bounds.left + 10)};
  presenter_.QueueMousePath({inside, below, below, below, below, below});
  UserMouseDown(w, Point{2, 10}, kPrimaryButton, 0, 1);
  UpdateWindows();
  EXPECT_EQ(GetWindowTopRow(ListWindow(d)), 4);
  EXPECT_EQ(Selected(d), (std::vector<std::string>{names[size_t(4 + v)]}));
  Save(WindowPicture(w), "package-list-scrolled.png");
}

// A list far longer than 16-bit pixels reach scrolls to its end: the last
// entry is drawn whole and clicked as any other; Find brings the package it
// selects into view, from the top of the list.
TEST_F(ListWindowTest, AListOf5000PackagesScrollsToItsEndAndFindRevealsTheLast) {
  const int n = 5000;
  PackageDocument* d = Open(Numbered(n));
  ASSERT_TRUE(d);
  WindowRef w = ListWindow(d);
  const int32_t v = d->visibleRows, last = n - v - 1;
  const int16_t h = RowHeight(d);
  ScrollBarState bar;
  GetWindowScrollBar(w, kVerticalScrollBar, &bar);
  EXPECT_EQ(bar.maximum, last);
  UserScrollBar(w, kVerticalScrollBar, kScrollThumb, bar.maximum);
  EXPECT_EQ(GetWindowTopRow(ListWindow(d)), last);
  UserScrollBar(w, kVerticalScrollBar, kScrollPageDown, 0);
  EXPECT_EQ(GetWindowTopRow(ListWindow(d)), last);
  UpdateWindows();
  const QImage* image = GetWindowPaneImage(w, kMainPane);
  ASSERT_TRUE(image);
  int dark = 0;
  for (int y = v * h; y < (v + 1) * h; ++y)
    for (int x = 0; x < 40; ++x) dark += qGray(image->pixel(x, y)) < 128;
  EXPECT_GT(dark, 0) << "the last entry is drawn in the last shown row";
  Click(d, v);
  EXPECT_EQ(Selected(d), (std::vector<std::string>{"P4999"}));

  UserScrollBar(w, kVerticalScrollBar, kScrollThumb, 0);
  Click(d, 0);
  gFindSettings = {FindField::kName, FindMode::kMatching, "P4999"};
  EXPECT_TRUE(FindPackage(d, true));
  EXPECT_EQ(Selected(d), (std::vector<std::string>{"P4999"}));
  EXPECT_LE(GetWindowTopRow(ListWindow(d)), n - 1);
  EXPECT_GE(GetWindowTopRow(ListWindow(d)) + v, n - 1) << "the found package is shown";
  EXPECT_EQ(GetWindowTopRow(w), GetWindowTopRow(ListWindow(d)));
  gFindSettings = {FindField::kName, FindMode::kMatching, "P2500"};
  UserScrollBar(w, kVerticalScrollBar, kScrollThumb, 0);
  Click(d, 0);
  EXPECT_TRUE(FindPackage(d, true));
  EXPECT_LE(GetWindowTopRow(ListWindow(d)), 2500);
  EXPECT_GE(GetWindowTopRow(ListWindow(d)) + v, 2500);
  gFindSettings = {};
}

}  // namespace
