// The package window driven as a person would: the form shows and takes the
// package's fields, the shape's captions follow it, rows are selected and
// deleted, and closing an incomplete package asks before it goes.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>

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
#include "platform/ui/ViewSupport.h"
#include "tests/packager/PackagerTestSupport.h"
#include "tests/packager/windows/WindowTestSupport.h"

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
    Handle package = MakePackage("DIP14\tU\tHDIP\t14\t300", {{7400, "1\t4\t2\t5", 2}, {7402, "", 0}}, {"VCC\t14", "GND\t7"});
    entry_ = NewPackageEntry("DIP14", SerializePackage(package), 0);
    DisposePackageRecord(package);
    AppendEntry(document_, entry_);
    AddOpenDocument(document_);
    gCurrentDocument = document_;
    OpenPackageListWindow(document_);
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
      {2, 'A', false, 0, 0, true},   {2, ',', false, 0, 0, false},  {4, '.', false, 0, 0, false},
      {2, '.', false, 0, 0, true},   {2, 'A', false, 17, 0, false}, {2, 'A', false, 17, 1, true},
      {4, 'A', false, 8, 0, false},  {2, 'c', true, 0, 0, false},   {2, 13, false, 17, 0, true},
      {2, 127, false, 0, 0, false},  {2, 8, false, 17, 0, true},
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
  EXPECT_EQ(GetTabField(HandleText(PackageOf(PackageWindowPackage(w))->fieldStrings), 3), "FLTPK");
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
  WindowRef w = OpenPackageWindow(entry_);
  ASSERT_TRUE(w);
  SendCommand(w, kSelectAllCommand, 0);
  SendCommand(w, kDeleteRowsCommand, 0);
  EXPECT_EQ(PackageOf(PackageWindowPackage(w))->sectionCount, 0);
  presenter_.ExpectDialog(kConfirmProceedDialogId)
      .ExpectText(2, "A package must have a valid component section.  If you proceed, the package will be deleted.")
      .Hit(1);
  EXPECT_FALSE(ClosePackageWindow(entry_, true));  // Cancel keeps it open
  EXPECT_EQ(document_->entryCount, 1);
  presenter_.ExpectDialog(kConfirmProceedDialogId).Hit(3);
  EXPECT_TRUE(ClosePackageWindow(entry_, true));
  EXPECT_EQ(document_->entryCount, 0);
}

TEST(RowWindowRules, Keys) {
  struct Key {
    bool classId;
    int16_t key;
    bool control;
    int32_t length, selected;
    bool accepted;
  } keys[] = {
      {true, '7', false, 0, 0, true},   {true, 'a', false, 0, 0, false}, {true, '1', false, 10, 0, false},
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
  EXPECT_EQ(GetTabField(HandleText(PackageOf(PackageWindowPackage(w))->fieldStrings), 4), "22");
}

// A shape whose styles the resources do not list (CCP) shows no style pop-up to
// click: the place is blank, as for a shape without styles, and a click there
// opens nothing; EURO's is drawn.
TEST_F(PackageWindowTest, AStylePopUpIsShownOnlyWithItsMenu) {
  WindowRef w = OpenPackageWindow(entry_);
  ASSERT_TRUE(w);
  auto styleArea = [&](uint16_t shape) {
    presenter_.ChoosePopUp(shape);
    ClickContent(w, Point{58, 290});
    UpdateWindows();
    return WindowPicture(w).copy(100, 78, 71, 15);
  };
  const QImage euro = styleArea(705), vdip = styleArea(716), ccp = styleArea(704);
  EXPECT_EQ(PackageWindowFieldText(w, 7), "CCP");
  EXPECT_NE(euro, vdip);
  EXPECT_EQ(ccp, vdip);
  ClickContent(w, Point{85, 135});
  EXPECT_EQ(presenter_.PopUps(), (std::vector<int16_t>{700, 700, 700}));
}

}  // namespace
