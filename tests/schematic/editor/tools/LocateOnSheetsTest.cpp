// The Sheet List's Locate, reached as a person reaches it: a double click on
// a bus or a wire of a project sheet opens its Signal Information, whose
// "Sheets" lists the project's sheets that hold it; the sheet chosen comes
// forward and becomes current, with the bus of that name current, or the
// net's first net symbol selected, or else the net's wire found.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/Strings.h"
#include "platform/ui/Events.h"
#include "platform/ui/ViewSupport.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/drawing/SheetDrawing.h"
#include "tests/schematic/editor/tools/ToolsTestSupport.h"

namespace {

class LocateOnSheets : public SheetWindowTest {
 protected:
  void SetUp() override {
    SheetWindowTest::SetUp();
    // Sheet 2 holds a net symbol named after the small sheet's net NET1;
    // sheets 1 and 3 are the small sheet as it is. All three hold BUS:1.
    sheet_fixture::SmallSheet b = sheet_fixture::BuildSmallSheet();
    SheetComponent* symbol = sheet_fixture::AddComponent(b.sheet, 2, Point{300, 400}, "NET1");
    symbol->stored.componentFlags[0] = kComponentNetSymbol;
    AppendSheetElement(NewRectElement(kElementRect, Point{300, 400}, Point{310, 420}, 1, 0, 0, false),
                       &symbol->firstElement, &symbol->lastElement);
    SetSheetComponentBounds(symbol, Rect{300, 400, 310, 420});
    const FSSpec spec = SpecOf("B.SCM");
    ASSERT_TRUE(SafeSaveSchematic(b.sheet, &spec, false));
    DisposeSheetRecord(b.sheet);
    MakeProject({"A.SCM", "B.SCM", "C.SCM"});
  }
  // Project sheet n in front in its window, which the clicks then go to.
  void Show(int16_t n) {
    gSchematicDatabaseHooks.documents.showProjectSheet(n);
    sheet_ = gProject.sheets[size_t(n)].sheet;
    ASSERT_NE(sheet_, nullptr);
    window_ = static_cast<WindowRef>(sheet_->window);
    ASSERT_NE(window_, nullptr);
    UpdateWindows();
  }
  void DoubleClick(Point at) {
    presenter_.QueueMousePath({Global(at)});
    UserMouseDown(window_, Content(at), kPrimaryButton, 0, 2);
    UpdateWindows();
  }
};

TEST_F(LocateOnSheets, TheChosenSheetComesForwardWithTheBusOrNetFound) {
  struct LocateCase {
    const char* what;
    Point at;        // on sheet 1: the bus bar, or the net's wire
    int32_t dialog;  // its Signal Information
    const char* caption;
    int16_t sheet;  // the one chosen in the list
  };
  const LocateCase cases[] = {
      {"bus", {31, 150}, kItemNameDialogId, "Sheets containing bus \"BUS:1\":", 3},
      {"net symbol", {75, 205}, kItemNameAttributesDialogId, "Sheets containing net \"NET1\":", 2},
      {"wire", {75, 205}, kItemNameAttributesDialogId, "Sheets containing net \"NET1\":", 3},
  };
  for (const LocateCase& c : cases) {
    SCOPED_TRACE(c.what);
    Show(1);
    presenter_.ExpectDialog(c.dialog).ExpectVisible(6, true).Hit(6);
    presenter_.ExpectDialog(kSheetListDialogId)
        .ExpectText(4, c.caption)
        .ExpectEnabled(1, false)
        .PickRow(3, c.sheet - 1)
        .ExpectEnabled(1, true)
        .Hit(1);
    DoubleClick(c.at);
    SheetRecord* found = gProject.sheets[size_t(c.sheet)].sheet;
    ASSERT_NE(found, nullptr);
    ASSERT_NE(found->window, nullptr);
    EXPECT_EQ(FrontWindow(), found->window);
    EXPECT_EQ(gCurrentSheet, found);
    if (std::string(c.what) == "bus") {
      ASSERT_NE(found->currentBus, Handle(0));
      EXPECT_EQ(PStrToString(BusOf(found->currentBus)->name), "BUS:1");
      EXPECT_EQ(found->currentSegment, 1);
      EXPECT_EQ(found->selectedComponentCount, 0);
      // The current segment shows its anchor handles: both painted solid (in
      // the hilite colour, on the white sheet).
      Point anchors[2];
      AnchorsFromBusSegment(&SegmentsOf(found->currentBus)[0], anchors);
      EXPECT_EQ(found->anchorStart.h, anchors[0].h);
      EXPECT_EQ(found->anchorEnd.v, anchors[1].v);
      UpdateWindows();
      FlushWindowDrawing();
      const QImage* pane = GetWindowPaneImage(static_cast<WindowRef>(found->window), kMainPane);
      ASSERT_NE(pane, nullptr);
      Rect visible{};
      GetWindowVisibleRect(static_cast<WindowRef>(found->window), &visible);
      for (const Point& a : anchors)
        for (int16_t dv : {-2, 2})
          for (int16_t dh : {-2, 2})
            EXPECT_NE(pane->pixel(a.h + dh - visible.left, a.v + dv - visible.top) & 0xFFFFFFu, 0xFFFFFFu)
                << a.h + dh << "," << a.v + dv;
    } else if (std::string(c.what) == "net symbol") {
      ASSERT_NE(found->singleSelectedComponent, nullptr);
      EXPECT_EQ(found->singleSelectedComponent->stored.componentId, 2);
      EXPECT_TRUE(found->singleSelectedComponent->stored.componentFlags[0] & kComponentSelected);
      EXPECT_EQ(found->selectedComponentCount, 1);
    } else {
      ASSERT_NE(found->currentWire, nullptr);
      ASSERT_NE(found->currentNet, nullptr);
      Str255 name;
      GetSheetNetName(found->currentNet, found->namePool, name);
      EXPECT_EQ(PStrToString(name), "NET1");
    }
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  }
}

}  // namespace
