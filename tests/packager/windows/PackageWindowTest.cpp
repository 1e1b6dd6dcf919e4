// The package window driven as a person would: the form shows and takes the
// package's fields, the shape's captions follow it, rows are selected and
// deleted, and closing an incomplete package asks before it goes.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <cstring>

#include "packager/app/PackagerApp.h"
#include "packager/shell/PackagerShell.h"
#include "packager/windows/PackageListWindow.h"
#include "packager/windows/PackageWindow.h"
#include "packager/windows/RowWindow.h"
#include "platform/core/Resources.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/TextEdit.h"
#include "platform/ui/ViewSupport.h"
#include "tests/packager/PackagerTestSupport.h"
#include "tests/packager/windows/WindowTestSupport.h"
#include "tests/support/QtKeyboard.h"

using namespace packager;
using namespace packager_test;

namespace {

class PackageWindowTest : public PackagerWindowTest {
 protected:
  void SetUp() override {
    PackagerWindowTest::SetUp();
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File("w.qpk"), &spec);
    ASSERT_EQ(CreatePackageDocument(&spec, &document_), noErr);
    Handle package =
        MakePackage("DIP14\tU\tHDIP\t14\t300", {{7400, "1\t4\t2\t5", 2}, {7402, "", 0}}, {"VCC\t14", "GND\t7"});
    entry_ = NewPackageEntry("DIP14", SerializePackage(package), 0);
    DisposePackageRecord(package);
    AppendEntry(document_, entry_);
    AddOpenDocument(document_);
    gCurrentDocument = document_;
    OpenPackageListWindow(document_);
  }
  // The package's window with every section deleted (nullptr when that failed).
  WindowRef OpenPackageWithoutSections() {
    WindowRef w = OpenPackageWindow(entry_);
    if (!w) return nullptr;
    SendCommand(w, kSelectAllCommand, 0);
    SendCommand(w, kDeleteRowsCommand, 0);
    EXPECT_EQ(packager::PackageOf(PackageWindowPackage(w))->sectionCount, 0);
    return w;
  }
  void Type(WindowRef w, const std::string& keys) {
    for (char c : keys) UserKeyDown(w, int16_t(uint8_t(c)), 0);
    UpdateWindows();
  }
  PackageDocument* document_ = nullptr;
  PackageListEntry* entry_ = nullptr;
};

TEST(PackageWindowRules, KeysAndShapes) {
  struct Key {
    int16_t field, key;
    bool control;
    int32_t length, selected;
    bool accepted;
  } keys[] = {
      {2, 'A', false, 0, 0, true},  {2, ',', false, 0, 0, false},  {4, '.', false, 0, 0, false},
      {2, '.', false, 0, 0, true},  {2, 'A', false, 17, 0, false}, {2, 'A', false, 17, 1, true},
      {4, 'A', false, 8, 0, false}, {2, 'c', true, 0, 0, false},   {2, 13, false, 17, 0, true},
      {2, 127, false, 0, 0, false}, {2, 8, false, 17, 0, true},
  };
  for (const Key& k : keys)
    EXPECT_EQ(FormKeyAccepted(k.field, k.key, k.control, k.length, k.selected), k.accepted) << k.field << " " << k.key;
  EXPECT_EQ(ShapeIndex("hdip"), 6);
  EXPECT_EQ(ShapeIndex("CUSTOM"), 0);
  EXPECT_EQ(ShapeCaption(6, 0), "Pin Count");
  EXPECT_EQ(ShapeCaption(6, 1), "Row Space");
  EXPECT_EQ(ShapeCaption(6, 2), "");
  EXPECT_EQ(ShapeCaption(0, 1), "SP{}");
}

TEST_F(PackageWindowTest, TheFormEditsThePackageAndCommitsIntoTheList) {
  WindowRef w = OpenPackageWindow(entry_);
  ASSERT_TRUE(w);
  EXPECT_EQ(GetWTitle(w), "DIP14");
  EXPECT_EQ(PackageWindowFieldText(w, 2), "DIP14");
  EXPECT_EQ(PackageWindowFieldText(w, 7), "HDIP");
  EXPECT_EQ(PackageWindowFieldText(w, 9), "Pin Count");
  UpdateWindows();
  QImage picture = WindowPicture(w);
  Save(picture, "package-window.png");
  // The shape field: its text replaced by typing, kept in upper case; captions follow.
  ClickContent(w, Point{59, 200});
  // TAB goes round the six fields back to the shape, its text selected.
  for (int i = 0; i < 6; ++i) UserKeyDown(w, kTabKey, 0);
  EXPECT_EQ(PackageWindowFieldText(w, 7), "HDIP");
  Type(w, "fltpk,");  // the comma is refused
  EXPECT_EQ(GetTabField(HandleText(packager::PackageOf(PackageWindowPackage(w))->fieldStrings), 3), "FLTPK");
  EXPECT_EQ(PackageWindowFieldText(w, 9), "Style");
  EXPECT_EQ(PackageWindowFieldText(w, 12), "");
  // The hidden connections' list, a row selected and deleted.
  ClickContent(w, Point{110, 200});
  EXPECT_EQ(PackageWindowList(w), kConnectionList);
  ClickContent(w, Point{int16_t(120 + 3), 20});
  SendCommand(w, kDeleteRowsCommand, 0);
  EXPECT_EQ(CountHiddenConnections(PackageWindowPackage(w)), 1);
  EXPECT_EQ(GetHiddenConnectionNet(GetHiddenConnection(PackageWindowPackage(w), 1)), "GND");
  EXPECT_TRUE(DocumentHasChanges(document_));
  // Deactivation commits into the entry.
  UserActivateWindow(static_cast<WindowRef>(document_->listWindow));
  UpdateWindows();
  Handle stored = GetEntryRecord(entry_);
  ASSERT_TRUE(stored);
  EXPECT_EQ(StoredTextFields(stored), "DIP14\tU\tFLTPK\t14\t300");
  EXPECT_TRUE(entry_->flags & kEntryModified);
  EXPECT_TRUE(ClosePackageWindow(entry_, true));
  EXPECT_EQ(entry_->packageWindow, nullptr);
}

TEST_F(PackageWindowTest, ClosingAPackageWithoutSectionsAsksAndRemovesIt) {
  WindowRef w = OpenPackageWithoutSections();
  ASSERT_TRUE(w);
  presenter_.ExpectDialog(kConfirmProceedDialogId)
      .ExpectText(2, "A package must have a valid component section.  If you proceed, the package will be deleted.")
      .Hit(1);
  EXPECT_FALSE(ClosePackageWindow(entry_, true));  // Cancel keeps it open
  EXPECT_EQ(document_->entryCount, 1);
  presenter_.ExpectDialog(kConfirmProceedDialogId).Hit(3);
  EXPECT_TRUE(ClosePackageWindow(entry_, true));
  EXPECT_EQ(document_->entryCount, 0);
}

// Ctrl let go while a shortcut's dialog was up, where the view never heard
// of it: closing the unfinished package's window still asks before it
// deletes the package (Ctrl held skips the question), and Cancel keeps it.
class CtrlLetGoBehindADialog : public PackageWindowTest,
                               public ::testing::WithParamInterface<qt_keyboard::StrayRelease> {};

TEST_P(CtrlLetGoBehindADialog, ClosingAnUnfinishedPackageStillAsks) {
  WindowRef w = OpenPackageWithoutSections();
  ASSERT_TRUE(w);
  EXPECT_TRUE(qt_keyboard::LetGoOfCtrlBehindAModalBoxInTheView(GetParam()));
  presenter_.ExpectDialog(kConfirmProceedDialogId)
      .ExpectText(2, "A package must have a valid component section.  If you proceed, the package will be deleted.")
      .Hit(1);
  UserCloseBox(w);
  UpdateWindows();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(document_->entryCount, 1) << "the package was deleted without the question";
  EXPECT_TRUE(IsValidWindow(w)) << "Cancel keeps the window";
  presenter_.ExpectDialog(kConfirmProceedDialogId).Hit(3);
  EXPECT_TRUE(ClosePackageWindow(entry_, true));
}

INSTANTIATE_TEST_SUITE_P(StrayRelease, CtrlLetGoBehindADialog,
                         ::testing::Values(qt_keyboard::StrayRelease::kToTheBlockedWindow,
                                           qt_keyboard::StrayRelease::kToTheModalBox));

TEST(RowWindowRules, Keys) {
  struct Key {
    bool classId;
    int16_t key;
    bool control;
    int32_t length, selected;
    bool accepted;
  } keys[] = {
      {true, '7', false, 0, 0, true},   {true, 'a', false, 0, 0, false},  {true, '1', false, 10, 0, false},
      {true, '1', false, 10, 2, true},  {false, 'a', false, 16, 0, true}, {false, 'a', false, 17, 0, false},
      {false, ',', false, 0, 0, false}, {false, 127, false, 0, 0, false}, {false, 13, false, 17, 0, true},
      {false, 'v', true, 0, 0, false},
  };
  for (const Key& k : keys)
    EXPECT_EQ(RowKeyAccepted(k.classId, k.key, k.control, k.length, k.selected), k.accepted) << k.key;
}

TEST_F(PackageWindowTest, RowWindowsEditASectionAndAConnection) {
  WindowRef w = OpenPackageWindow(entry_);
  ASSERT_TRUE(w);
  // Section B: its class ID replaced, a pin-swap pair typed, lower case stored upper.
  ClickContent(w, Point{int16_t(120 + 15 + 3), 20});  // the second row
  SendCommand(w, kOpenEditorCommand, 0);
  WindowRef row = FrontWindow();
  ASSERT_EQ(GetWindowKind(row), kRowWindowKind);
  EXPECT_EQ(GetWTitle(row), "DIP14  (Section B)");
  EXPECT_EQ(RowWindowFieldText(row, 0), "7402");
  Type(row, "74x10");  // the letter is refused
  EXPECT_EQ(RowWindowFieldText(row, 0), "7410");
  UserKeyDown(row, kTabKey, 0);
  Type(row, "a1");
  UserKeyDown(row, kTabKey, 0);
  Type(row, "b2");
  UserKeyDown(row, kReturnKey, 0);  // the last field: a new row
  Type(row, "9");                   // a pair with one pin is dropped
  UpdateWindows();
  Save(WindowPicture(row), "row-window.png");
  UserCloseBox(row);
  UpdateWindows();
  PackageSection* b = SectionAt(PackageWindowPackage(w), 2);
  ASSERT_TRUE(b);
  EXPECT_EQ(uint32_t(b->classId), 7410u);
  EXPECT_EQ(HandleText(b->pinSwaps), "A1\tB2");
  EXPECT_EQ(b->pairCount, 1);
  // A new hidden connection without pins asks before it goes.
  ClickContent(w, Point{110, 200});
  SendCommand(w, kCreateCommand, 0);
  row = FrontWindow();
  ASSERT_EQ(GetWindowKind(row), kRowWindowKind);
  EXPECT_EQ(GetWTitle(row), "DIP14  (Unnamed)");
  Type(row, "vdd");
  EXPECT_EQ(GetWTitle(row), "DIP14  (vdd)");
  presenter_.ExpectDialog(kConfirmProceedDialogId)
      .ExpectText(2, "A net item must have a valid pin number.  If you proceed, the net item will be deleted.")
      .Hit(3);
  UserCloseBox(row);
  UpdateWindows();
  EXPECT_EQ(CountHiddenConnections(PackageWindowPackage(w)), 2);
  Save(WindowPicture(w), "package-window-rows.png");
}

TEST_F(PackageWindowTest, ShapeAndStylePopUps) {
  WindowRef w = OpenPackageWindow(entry_);
  ASSERT_TRUE(w);
  presenter_.ChoosePopUp(706);  // FLTPK
  ClickContent(w, Point{58, 290});
  EXPECT_EQ(PackageWindowFieldText(w, 7), "FLTPK");
  EXPECT_EQ(PackageWindowFieldText(w, 9), "Style");
  presenter_.ChoosePopUp(1002);  // "40  Mini Flat Pack"
  ClickContent(w, Point{85, 135});
  EXPECT_EQ(PackageWindowFieldText(w, 10), "22");
  presenter_.ChoosePopUp(701);  // Custom
  ClickContent(w, Point{58, 290});
  EXPECT_EQ(PackageWindowFieldText(w, 7), "\\F.");
  EXPECT_EQ(PackageWindowFieldText(w, 9), "PN{}");
  EXPECT_EQ(presenter_.PopUps(), (std::vector<int16_t>{700, 1000, 700}));
  EXPECT_EQ(GetTabField(HandleText(packager::PackageOf(PackageWindowPackage(w))->fieldStrings), 4), "22");
}

// Paste in a row window puts the text scrap into the current field as far
// as the field takes it: cut at a refused or control character, shortened to
// the field's limit; what was pasted reaches the section at the commit.
TEST_F(PackageWindowTest, PasteInARowWindowKeepsWhatTheFieldTakes) {
  WindowRef w = OpenPackageWindow(entry_);
  ASSERT_TRUE(w);
  ClickContent(w, Point{int16_t(120 + PackageWindowRowHeight() + 2), 20});  // section B
  SendCommand(w, kOpenEditorCommand, 0);
  WindowRef row = FrontWindow();
  ASSERT_EQ(GetWindowKind(row), kRowWindowKind);
  struct Step {
    int16_t command;  // first: 0, TAB to the next field, or Create for a new row
    const char* scrap;
    int16_t field;  // 0: the class ID
    const char* text;
  } steps[] = {
      {0, "12345678901234", 0, "1234567890"},                      // the class ID's ten digits
      {kTabKey, "p1,p2", 1, "p1"},                                 // cut at the comma
      {kTabKey, "abcdefghijklmnopqrstu", 2, "abcdefghijklmnopq"},  // 17 characters
      {kCreateCommand, "\tX", 3, ""},                              // a control character first
  };
  for (const Step& step : steps) {
    if (step.command == kTabKey) UserKeyDown(row, kTabKey, 0);
    if (step.command == kCreateCommand) SendCommand(row, kCreateCommand, 0);
    SetPort(GetWindowPort(row));
    Rect box{0, 0, 20, 300};
    TEHandle te = TENew(&box, &box);
    TESetText(step.scrap, int32_t(std::strlen(step.scrap)), te);
    TESetSelect(0, int32_t(std::strlen(step.scrap)), te);
    TECopy(te);
    TEDispose(te);
    SendCommand(row, kPasteRowsCommand, 0);
    EXPECT_EQ(RowWindowFieldText(row, step.field), step.text) << step.scrap;
  }
  UserCloseBox(row);
  UpdateWindows();
  PackageSection* b = SectionAt(PackageWindowPackage(w), 2);
  ASSERT_TRUE(b);
  EXPECT_EQ(uint32_t(b->classId), 1234567890u);
  EXPECT_EQ(b->pairCount, 1);
  EXPECT_EQ(HandleText(b->pinSwaps), "P1\tABCDEFGHIJKLMNOPQ");
}

// Dragging over the rows with the primary button follows the package list's
// rules: a plain drag selects the row under the mouse, Shift selects from the
// farther end of the selection (rows that leave the range are deselected),
// Ctrl sets the rows passed over as the first one toggled.
TEST_F(PackageWindowTest, DraggingOverRowsSelects) {
  Handle package = MakePackage("RES\tR", {{1, "", 0}, {2, "", 0}, {3, "", 0}, {4, "", 0}});
  PackageListEntry* entry = NewPackageEntry("RES", SerializePackage(package), 0);
  DisposePackageRecord(package);
  AppendEntry(document_, entry);
  WindowRef w = OpenPackageWindow(entry);
  ASSERT_TRUE(w);
  Rect bounds;
  GetWindowBounds(w, &bounds);
  const int rh = PackageWindowRowHeight();
  auto at = [&](int row) { return Point{int16_t(bounds.top + 120 + row * rh + 2), int16_t(bounds.left + 20)}; };
  struct Drag {
    uint8_t modifiers;
    std::vector<int> path;  // rows, the press first
    std::vector<bool> selected;
  } drags[] = {
      {0, {0, 1, 2, 2}, {false, false, true, false}},
      {kEventShift, {3, 1, 0, 0}, {true, true, true, false}},
      {kEventControl, {1, 2, 2}, {true, false, false, false}},
  };
  for (const Drag& d : drags) {
    std::vector<Point> path;
    for (int r : d.path) path.push_back(at(r));
    presenter_.QueueMousePath(path);
    UserMouseDown(w, Point{int16_t(120 + d.path[0] * rh + 2), 20}, kPrimaryButton, d.modifiers, 1);
    UpdateWindows();
    UserModifierKeys(0);  // the person lets go of Shift or Ctrl with the button
    std::vector<bool> selected;
    for (int n = 1; n <= 4; ++n) selected.push_back(SectionAt(PackageWindowPackage(w), n)->flags & kSectionSelected);
    EXPECT_EQ(selected, d.selected) << int(d.modifiers);
  }
}

// The secondary button moves a section: dropped on a row above the source it
// lands above that row, below it below; released on the source it stays, and
// released past the last row it lands as on the last row (as a drag over the
// rows counts it). A section's row window follows its section, and the order
// reaches the file.
TEST_F(PackageWindowTest, TheSecondaryButtonMovesSections) {
  Handle package = MakePackage("RES\tR\tVDIP\t2\t300", {{1, "", 0}, {2, "", 0}, {3, "", 0}});
  PackageListEntry* entry = NewPackageEntry("RES", SerializePackage(package), 0);
  DisposePackageRecord(package);
  AppendEntry(document_, entry);
  WindowRef w = OpenPackageWindow(entry);
  ASSERT_TRUE(w);
  ClickContent(w, Point{int16_t(120 + 2 * PackageWindowRowHeight() + 2), 20});  // section C
  SendCommand(w, kOpenEditorCommand, 0);
  WindowRef row = FrontWindow();
  ASSERT_EQ(GetWTitle(row), "RES  (Section C)");
  UserActivateWindow(w);
  Rect bounds;
  GetWindowBounds(w, &bounds);
  const int rh = PackageWindowRowHeight();
  auto rowPoint = [&](int row) { return Point{int16_t(bounds.top + 120 + row * rh + 2), int16_t(bounds.left + 20)}; };
  auto order = [&] {
    std::vector<uint32_t> ids;
    for (int n = 1; n <= packager::PackageOf(PackageWindowPackage(w))->sectionCount; ++n)
      ids.push_back(uint32_t(SectionAt(PackageWindowPackage(w), n)->classId));
    return ids;
  };
  struct Move {
    int from, to;  // rows
    std::vector<uint32_t> order;
    const char* rowTitle;  // of the window opened on class ID 3
  } moves[] = {
      {2, 0, {3, 1, 2}, "RES  (Section A)"},   // C onto A: above it
      {0, 0, {3, 1, 2}, "RES  (Section A)"},   // on the source: nothing
      {0, 2, {1, 2, 3}, "RES  (Section C)"},   // A onto C: below it
      {1, 20, {1, 3, 2}, "RES  (Section B)"},  // past the last row
  };
  for (const Move& m : moves) {
    presenter_.QueueMousePath({rowPoint(m.from), rowPoint(m.to), rowPoint(m.to)}, kSecondaryButton);
    UserMouseDown(w, Point{int16_t(120 + m.from * rh + 2), 20}, kSecondaryButton, 0, 1);
    UpdateWindows();
    EXPECT_EQ(order(), m.order) << m.from << " to " << m.to;
    EXPECT_EQ(GetWTitle(row), m.rowTitle) << m.from << " to " << m.to;
  }
  EXPECT_TRUE(PackageWindowHasChanges(entry));
  // The row window edits the section it shows, wherever that went.
  UserActivateWindow(row);
  Type(row, "7");
  UserCloseBox(row);
  UpdateWindows();
  EXPECT_EQ(order(), (std::vector<uint32_t>{1, 7, 2}));
  ASSERT_TRUE(ClosePackageWindow(entry, true));
  ASSERT_EQ(SavePackageFile(document_, nullptr), noErr);
  PackageDocument* reopened = nullptr;
  ASSERT_EQ(OpenPackageDocument(&document_->spec, &reopened), noErr);
  Handle stored = GetEntryRecord(EntryAt(reopened, 1));
  ASSERT_TRUE(stored);
  EXPECT_EQ(StoredClassIds(stored), (std::vector<uint32_t>{1, 7, 2}));
  DisposePackageDocument(reopened);
}

// Every shape with styles shows its style pop-up (a shape without styles
// leaves the place blank); the CCP styles are the board side's chip-carrier
// styles, so an item's number is the style stored.
TEST_F(PackageWindowTest, StylePopUpsOfTheStyledShapes) {
  WindowRef w = OpenPackageWindow(entry_);
  ASSERT_TRUE(w);
  auto styleArea = [&](uint16_t shape) {
    presenter_.ChoosePopUp(shape);
    ClickContent(w, Point{58, 290});
    UpdateWindows();
    return WindowPicture(w).copy(100, 78, 71, 15);
  };
  const QImage vdip = styleArea(716);
  EXPECT_NE(styleArea(705), vdip);  // EURO
  EXPECT_NE(styleArea(704), vdip);  // CCP
  EXPECT_EQ(PackageWindowFieldText(w, 7), "CCP");
  struct Choice {
    uint16_t command;
    const char* text;
    const char* stored;
  } choices[] = {{801, "16  .250 Sq LCC", "1"}, {812, "28  .550 Rt LCC", "12"}, {817, "84  1.150 Sq LCC", "17"}};
  for (const Choice& c : choices) {
    EXPECT_EQ(GetMenuItemText(GetMenuHandle(800), int16_t(c.command - 800)), c.text);
    presenter_.ChoosePopUp(c.command);
    ClickContent(w, Point{85, 135});
    EXPECT_EQ(PackageWindowFieldText(w, 10), c.stored) << c.text;
  }
  EXPECT_EQ(CountMenuItems(GetMenuHandle(800)), 17);
  EXPECT_EQ(presenter_.PopUps(), (std::vector<int16_t>{700, 700, 700, 800, 800, 800}));
  UpdateWindows();
  Save(WindowPicture(w), "package-window-ccp.png");
  CommitPackageWindow(entry_, false);
  Handle stored = LoadPackageRecord(GetEntryRecord(entry_));
  ASSERT_TRUE(stored);
  EXPECT_EQ(GetTabField(HandleText(packager::PackageOf(stored)->fieldStrings), 3), "CCP");
  EXPECT_EQ(GetTabField(HandleText(packager::PackageOf(stored)->fieldStrings), 4), "17");
  DisposePackageRecord(stored);
}

}  // namespace
