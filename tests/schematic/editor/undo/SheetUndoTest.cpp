// The sheet's one level of undo: every recorded edit undone gives the sheet
// it changed back, undone again gives the edit's result byte for byte, an
// edit without undo of its own empties the record, and the Edit menu names
// what Undo will do.
#include <gtest/gtest.h>

#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/undo/SheetUndo.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/editor/editing/EditingFixture.h"

namespace {

class SheetUndo : public editing_test::EditingSheet {
 protected:
  void SetUp() override {
    EditingSheet::SetUp();
    InstallSheetUndo();
  }
  void TearDown() override {
    EditingSheet::TearDown();
    HandSheetUndoKeeping(nullptr);
    gSheetDisposals.Remove("undo");
    gSheetRecordFrees.Remove("undo");
  }
  std::string Bytes() { return sheet_fixture::WriteSheetBytes(sheet_); }
};

struct SelectionEdit {
  const char* name;
  int16_t kind;
  int16_t dh, dv;  // a move
  int16_t code;    // or a transform about (297, 306)
};

TEST_F(SheetUndo, UndoGivesBackTheSheetAndUndoAgainTheEditByteForByte) {
  const SelectionEdit kEdits[] = {
      {"move", kUndoMove, 18, 27, 0},
      {"rotate", kUndoRotateFlip, 0, 0, kRotate90},
      {"rotate back", kUndoRotateFlip, 0, 0, kRotateMinus90},
      {"mirror", kUndoRotateFlip, 0, 0, kMirrorHorizontal},
  };
  for (const SelectionEdit& e : kEdits) {
    SCOPED_TRACE(e.name);
    RenewSheet();
    BuildPair();
    Select(a_);
    auto edit = [&] {
      if (e.kind == kUndoMove)
        MoveSheetSelection(sheet_, e.dh, e.dv);
      else
        ASSERT_TRUE(TransformSheetSelection(sheet_, Point{297, 306}, e.code));
    };
    // The first edit and its undo leave the marks of what moved; from then on they stay.
    edit();
    UndoSheetChange(sheet_);
    UndoSheetChange(sheet_);
    UndoSheetChange(sheet_);
    const std::string before = Bytes();
    edit();
    const std::string after = Bytes();
    ASSERT_NE(before, after);
    EXPECT_EQ(GetSheetUndo(sheet_)->kind, e.kind);
    EXPECT_EQ(GetSheetUndo(sheet_)->flags & kUndoRedoState, 0u);
    UndoSheetChange(sheet_);
    EXPECT_EQ(sheet_fixture::FirstDifference(Bytes(), before), "same");
    EXPECT_EQ(GetSheetUndo(sheet_)->flags & kUndoRedoState, kUndoRedoState);
    UndoSheetChange(sheet_);
    EXPECT_EQ(sheet_fixture::FirstDifference(Bytes(), after), "same");
    EXPECT_EQ(GetSheetUndo(sheet_)->kind, e.kind);
  }
}

TEST_F(SheetUndo, UndoSelectsWhatTheEditMovedEvenAfterTheSelectionChanged) {
  BuildPair();
  Select(b_);
  MoveSheetSelection(sheet_, 9, 0);  // b_ carries a mark from here on
  ClearSheetSelection(sheet_);
  Select(a_);
  const Point at = a_->stored.position;
  MoveSheetSelection(sheet_, 0, 18);
  ClearSheetSelection(sheet_);
  const Point bAt = b_->stored.position;
  UndoSheetChange(sheet_);
  EXPECT_EQ(a_->stored.position.v, at.v);
  EXPECT_EQ(b_->stored.position.h, bAt.h);  // only what the last move moved goes back
  EXPECT_EQ(sheet_->selectedComponentCount, 1);
  EXPECT_EQ(sheet_->singleSelectedComponent, a_);
}

TEST_F(SheetUndo, AWireChangeSwapsTheNetWithItsNumbersAndLabelsBothWays) {
  BuildPair();
  SheetText* label = sheet_fixture::AddText(sheet_, kTextNetLabel, "N1", 0);
  SetSheetTextOwnerNumber(label, wire_->number);
  sheet_fixture::AddText(sheet_, kTextLoose, "NOTE", 0);
  const std::string before = Bytes();
  ASSERT_TRUE(RecordSheetWireChange(sheet_, net_));
  // The edit: a corner moves, the label goes, the wire takes another number.
  WireVertices(wire_)[0].h = 250;
  WireVertices(wire_)[1].h = 250;
  GetSheetWireBounds(wire_);
  GetSheetNetBounds(net_);
  DeleteSheetText(label, &sheet_->firstText, &sheet_->lastText);
  ReleaseNumber(sheet_->wireNumberSet, wire_->number);
  wire_->number = 7;
  ASSERT_TRUE(ReserveNumber(sheet_->wireNumberSet, wire_->number, kMaxSixteenBitNumber));
  NoteSheetWireChangeResult(sheet_, net_, net_->stored.bounds);
  const std::string after = Bytes();
  ASSERT_NE(before, after);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    UndoSheetChange(sheet_);
    EXPECT_EQ(sheet_fixture::FirstDifference(Bytes(), before), "same");
    UndoSheetChange(sheet_);
    EXPECT_EQ(sheet_fixture::FirstDifference(Bytes(), after), "same");
  }
  EXPECT_EQ(GetSheetUndo(sheet_)->kind, kUndoWireChange);
  // Short of memory at any allocation, the redo (which gives the labels
  // leaving the sheet styles of their own) either runs whole or changes
  // nothing, keeps its record and says so.
  UndoSheetChange(sheet_);
  ASSERT_EQ(sheet_fixture::FirstDifference(Bytes(), before), "same");
  int32_t refused = 0;
  for (int32_t at = 0;; ++at) {
    SCOPED_TRACE(at);
    const size_t messages = presenter_.Messages().size();
    const bool met = RunFailingAt(at, [&] { UndoSheetChange(sheet_); });
    if (presenter_.Messages().size() > messages) {
      ++refused;
      EXPECT_EQ(presenter_.Messages().back().request.text, "There is not enough memory.");
      EXPECT_EQ(sheet_fixture::FirstDifference(Bytes(), before), "same");
      EXPECT_EQ(GetSheetUndo(sheet_)->kind, kUndoWireChange);
      EXPECT_TRUE(GetSheetUndo(sheet_)->flags & kUndoRedoState);
    } else {
      EXPECT_EQ(sheet_fixture::FirstDifference(Bytes(), after), "same");
      UndoSheetChange(sheet_);
      ASSERT_EQ(sheet_fixture::FirstDifference(Bytes(), before), "same");
    }
    if (!met) break;
  }
  EXPECT_GT(refused, 0);
}

TEST_F(SheetUndo, AnEditWithoutUndoOfItsOwnOrANetGoneEmptiesTheRecord) {
  BuildPair();
  ASSERT_TRUE(RecordSheetWireChange(sheet_, net_));
  MarkSheetModified(sheet_, true, false);
  EXPECT_EQ(GetSheetUndo(sheet_)->kind, kUndoNothing);
  EXPECT_EQ(GetSheetUndo(sheet_)->savedNet, nullptr);
  // A net that left the sheet without the record hearing of it is not put back.
  ASSERT_TRUE(RecordSheetWireChange(sheet_, net_));
  SheetNet* gone = net_;
  UnlinkSheetNet(gone, nullptr, &sheet_->firstNet, &sheet_->lastNet);
  const std::string before = Bytes();
  UndoSheetChange(sheet_);
  EXPECT_EQ(Bytes(), before);
  AppendSheetNet(gone, &sheet_->firstNet, &sheet_->lastNet);
}

// The net a wire change left, freed by a later edit that kept the record,
// is let go at once: Undo finds it gone and changes nothing, also when a net
// made afterwards stands in the sheet's list (in the freed net's block, when
// the pool hands that out again). The former record kept the freed net, and
// its Undo put the saved copy in the place of whatever net then held that
// address.
TEST_F(SheetUndo, ANetTheRecordActsOnFreedByALaterEditIsLetGo) {
  BuildPair();
  ASSERT_TRUE(RecordSheetWireChange(sheet_, net_));
  {
    CurrentSheetFor current(sheet_);
    RemoveSheetNet(net_, false, false);
  }
  EXPECT_EQ(GetSheetUndo(sheet_)->liveNet, nullptr);
  SheetNet* later = NewSheetNet();
  ASSERT_NE(later, nullptr);
  AppendSheetNet(later, &sheet_->firstNet, &sheet_->lastNet);
  const std::string before = Bytes();
  UndoSheetChange(sheet_);
  EXPECT_EQ(sheet_fixture::FirstDifference(Bytes(), before), "same");
  EXPECT_EQ(GetSheetUndo(sheet_)->kind, kUndoNothing);
}

class SheetUndoMenu : public EditorTest {};

TEST_F(SheetUndoMenu, TheEditMenuNamesTheUndoAndTheRedoANewScaleReplacesItAndAnEditWithoutUndoDisablesIt) {
  SheetRecord* sheet = NewUntitledSheet();
  SheetComponent* c = sheet_fixture::AddComponent(sheet, 1, Point{100, 100}, "PART");
  EXPECT_EQ(ItemOf(kUndoCommand).text, "Undo");
  EXPECT_FALSE(ItemOf(kUndoCommand).enabled);
  c->stored.componentFlags[0] |= kComponentSelected;
  sheet->selectedComponentCount = 1;
  MoveSheetSelection(sheet, 9, 0);
  EXPECT_EQ(ItemOf(kUndoCommand).text, "Undo Move");
  EXPECT_TRUE(ItemOf(kUndoCommand).enabled);
  EXPECT_EQ(DoMenuCommandId(nullptr, kUndoCommand), 1);
  EXPECT_EQ(c->stored.position.h, 100);
  EXPECT_EQ(ItemOf(kUndoCommand).text, "Redo Move");
  EXPECT_EQ(DoMenuCommandId(nullptr, kUndoCommand), 1);
  EXPECT_EQ(c->stored.position.h, 109);
  EXPECT_EQ(ItemOf(kUndoCommand).text, "Undo Move");
  // Another view scale: the move's undo gives way to the view left.
  EXPECT_EQ(DoMenuCommandId(nullptr, 603), 1);
  EXPECT_EQ(ItemOf(kUndoCommand).text, "Undo Zoom");
  EXPECT_EQ(DoMenuCommandId(nullptr, kUndoCommand), 1);
  EXPECT_EQ(sheet->viewScale, 100);
  EXPECT_EQ(c->stored.position.h, 109) << "the move stays";
  MoveSheetSelection(sheet, 9, 0);
  EXPECT_TRUE(ItemOf(kUndoCommand).enabled);
  MarkSheetModified(sheet, true, true);
  EXPECT_EQ(ItemOf(kUndoCommand).text, "Undo");
  EXPECT_FALSE(ItemOf(kUndoCommand).enabled);
}

TEST_F(SheetUndoMenu, UndoOfAZoomGoesBackToTheViewAndRedoToTheZoomedOne) {
  SheetRecord* sheet = NewUntitledSheet();
  WindowRef window = static_cast<WindowRef>(sheet->window);
  ScrollWindowTo(window, 90, 60);
  Rect before{};
  GetWindowVisibleRect(window, &before);
  // As the magnifier zooms: the old view recorded after the zoom.
  SetWindowScale(window, 200, 200);
  ScrollWindowTo(window, 900, 600);
  Rect zoomed{};
  GetWindowVisibleRect(window, &zoomed);
  ASSERT_NE(zoomed.left, before.left);
  RecordSheetZoom(sheet, 100, Point{before.top, before.left});
  EXPECT_EQ(ItemOf(kUndoCommand).text, "Undo Zoom");
  struct View {
    int16_t scale;
    Rect visible;
  };
  for (const View& view : {View{100, before}, View{200, zoomed}, View{100, before}}) {
    SCOPED_TRACE(view.scale);
    EXPECT_EQ(DoMenuCommandId(nullptr, kUndoCommand), 1);
    int16_t h = 0, v = 0;
    GetWindowScale(window, &h, &v);
    EXPECT_EQ(h, view.scale);
    EXPECT_EQ(sheet->viewScale, view.scale);
    Rect visible{};
    GetWindowVisibleRect(window, &visible);
    EXPECT_EQ(visible.left, view.visible.left);
    EXPECT_EQ(visible.top, view.visible.top);
  }
  EXPECT_EQ(ItemOf(kUndoCommand).text, "Redo Zoom");
}

// A project sheet's window closing leaves the sheet loaded: a zoom, which
// undoes a view of that window, goes with it; a move stays the sheet's.
TEST_F(SheetUndoMenu, AZoomGoesWithTheWindowOfAProjectSheetThatClosesAMoveStays) {
  SheetRecord* sheet = NewUntitledSheet();
  ASSERT_TRUE(gProjectSheetWindowClosings.Has("undo"));
  RecordSheetZoom(sheet, 100, Point{0, 0});
  ASSERT_EQ(GetSheetUndo(sheet)->kind, kUndoZoom);
  gProjectSheetWindowClosings.Run(sheet);
  EXPECT_EQ(GetSheetUndo(sheet)->kind, kUndoNothing);
  SheetComponent* c = sheet_fixture::AddComponent(sheet, 1, Point{100, 100}, "PART");
  c->stored.componentFlags[0] |= kComponentSelected;
  sheet->selectedComponentCount = 1;
  MoveSheetSelection(sheet, 9, 0);
  ASSERT_EQ(GetSheetUndo(sheet)->kind, kUndoMove);
  gProjectSheetWindowClosings.Run(sheet);
  EXPECT_EQ(GetSheetUndo(sheet)->kind, kUndoMove);
}

}  // namespace
