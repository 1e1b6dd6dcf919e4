/*
 * Shows the directory of one library as a window of rows that can be dragged, sorted by command or
 * opened for their information. The entries are those of the shared gOpenSymbolLibrary, while
 * gSorter keeps the window, the selection, the row metrics and whether anything changed. Changes
 * are made to the entries in memory, and the closing question decides whether SaveSortedLibrary
 * writes them. SorterProc routes the window's messages, and PutMoverCommands hands the shell the
 * entry points of both the sorter and the Device Mover.
 */
#include "symbolutility/mover/DeviceSorter.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "kit/TextStyle.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "symbolutility/mover/DeviceMover.h"
#include "symbolutility/mover/ItemInformation.h"
#include "symbolutility/mover/LibraryItems.h"
#include "symbolutility/shell/UtilityShell.h"

namespace {

constexpr int16_t kStandardStyleForRows = 6;

// The state of the one sorter window. A null window means that no sorter is open, and CloseSorter
// puts every field back to these defaults.
struct SorterState {
  WindowRef window = nullptr;
  int32_t selected = 0;  // from 1; 0 none
  bool changed = false;
  int16_t rowHeight = 16;
  int16_t textSize = 9;
};
SorterState gSorter;

int32_t RowCount() { return int32_t(gOpenSymbolLibrary.entries.size()); }

// Rows count from 1, and the rectangle is given as top, left, bottom, right. At a height of 16,
// row 3 reaches from 32 to 48.
Rect RowRect(int32_t row) {
  return Rect{int16_t((row - 1) * gSorter.rowHeight), 0, int16_t(row * gSorter.rowHeight), kSorterRowWidth};
}

// DrawString takes a length byte followed by the characters, so text beyond 255 bytes is cut off.
void DrawAt(int16_t h, int16_t v, const std::string& text) {
  unsigned char p[256];
  p[0] = uint8_t(std::min<size_t>(text.size(), 255));
  std::memcpy(p + 1, text.data(), p[0]);
  MoveTo(h, v);
  DrawString(p);
}

void DrawRows(const Rect& area) {
  TextFont(applFont);
  TextSize(gSorter.textSize);
  TextFace(0);
  EraseRect(&area);
  for (int32_t row = 1; row <= RowCount(); ++row) {
    Rect r = RowRect(row);
    // Rows wholly outside the area to be updated are skipped.
    if (r.bottom <= area.top || r.top >= area.bottom) continue;
    const StoredLibraryEntry& e = gOpenSymbolLibrary.entries[size_t(row - 1)].stored;
    const int16_t baseline = int16_t(r.bottom - 4);
    DrawAt(kSorterNameLeft, baseline,
           std::string(reinterpret_cast<const char*>(e.name + 1), std::min<size_t>(e.name[0], kMaxSymbolNameLength)));
    DrawAt(kSorterClassLeft, baseline, std::to_string(int32_t(e.classId)));
    // Inverted after the text is drawn, because inverting flips the pixels already there.
    if (row == gSorter.selected) InvertRect(&r);
  }
}

// The window scrolls by whole rows: the extent holds every row; only at its
// end may the top row be cut, so that the last row shows whole.
int32_t VisibleRows() {
  Rect visible;
  GetWindowVisibleRect(gSorter.window, &visible);
  // Only whole rows count: 100 pixels at a height of 16 make 6. The floor of 1 keeps a very low
  // window scrolling.
  return std::max<int32_t>(1, (visible.bottom - visible.top) / gSorter.rowHeight);
}

void UpdateExtent() {
  // A frame change reported before NewDocumentWindow has returned would find no window in the
  // state yet.
  if (!gSorter.window) return;
  Rect pane;
  GetWindowPaneRect(gSorter.window, kMainPane, &pane);
  // Coordinates are 16 bits wide, so the extent stops at 32767.
  Rect extent{0, 0, int16_t(std::min<int32_t>(RowCount() * gSorter.rowHeight, 32767)), int16_t(pane.right - pane.left)};
  SetWindowExtent(gSorter.window, &extent);
}

// The top row counted from 0, as ScrollToRow takes it, unlike the selection, which counts from 1.
int32_t TopRow() {
  Rect visible;
  GetWindowVisibleRect(gSorter.window, &visible);
  return visible.top / gSorter.rowHeight;
}

void ScrollToRow(int32_t top) {
  top = std::clamp<int32_t>(top, 0, std::max<int32_t>(0, RowCount() - 1));
  ScrollWindowTo(gSorter.window, 0, int16_t(std::min<int32_t>(top * gSorter.rowHeight, 32767)));
}

// A line is a row, a page the rows shown less one, the thumb the row nearest
// its position, the wheel by rows (at least one).
void Scroll(const WindowMessage* m) {
  const int32_t top = TopRow();
  if (m->kind == kWheelMessage) {
    int32_t rows = m->amount / gSorter.rowHeight;
    // A small wheel step would otherwise be lost in the division: at a height of 16 an amount of
    // 40 moves 2 rows and an amount of -10 moves 1 row back.
    if (rows == 0 && m->amount) rows = m->amount > 0 ? 1 : -1;
    ScrollToRow(top + rows);
    return;
  }
  // One row less than is shown, so a row of the old page stays in view as long as at least two
  // fit.
  const int32_t page = std::max<int32_t>(1, VisibleRows() - 1);
  switch (m->scrollPart) {
    case kScrollLineUp:
      ScrollToRow(top - 1);
      break;
    case kScrollLineDown:
      ScrollToRow(top + 1);
      break;
    case kScrollPageUp:
      ScrollToRow(top - page);
      break;
    case kScrollPageDown:
      ScrollToRow(top + page);
      break;
    case kScrollThumb:
      // Half a row is added to round to the nearest: at a height of 16 position 39 leads to row 2
      // and position 40 to row 3, counted from 0.
      ScrollToRow((m->amount + gSorter.rowHeight / 2) / gSorter.rowHeight);
      break;
    default:
      break;
  }
}

// Only marks the rows as invalid; DrawRows paints them when the update message comes.
void Redraw() {
  Rect all{0, 0, 32767, kSorterRowWidth};
  InvalWindowRect(gSorter.window, &all);
}

// The row under the point; 0 below the last row.
int32_t RowAt(Point where) {
  // A point above the rows counts as the first row.
  if (where.v < 0) return 1;
  const int32_t row = where.v / gSorter.rowHeight + 1;
  return row > RowCount() ? 0 : row;
}

void Click(Point where) {
  const int32_t row = RowAt(where);
  // A click below the last row gives 0 and so clears the selection.
  gSorter.selected = row;
  Redraw();
  if (!row) return;
  // The row's outline follows the mouse up and down, pinned to the rows.
  // Past the rows shown, the window scrolls towards the mouse.
  Point now = where;
  while (StillDown()) {
    GetMouse(&now);
    AutoScrollWindow(gSorter.window, now);
  }
  // The row's top moves by the distance the mouse travelled, not to the mouse itself, so where in
  // the row it was grabbed makes no difference. It is kept between the first and the last row.
  const int32_t top =
      std::clamp<int32_t>((row - 1) * gSorter.rowHeight + (now.v - where.v), 0, (RowCount() - 1) * gSorter.rowHeight);
  // The nearest row position wins. At a height of 16, row 3 starts at 32: dragged down by 7 it
  // stays row 3, by 20 its top is 52 and it becomes row 4.
  const int32_t target = std::clamp<int32_t>((top + gSorter.rowHeight / 2) / gSorter.rowHeight + 1, 1, RowCount());
  if (target == row) return;
  // The entries count from 0, the rows from 1.
  MoveLibraryEntry(&gOpenSymbolLibrary.entries, row - 1, target - 1);
  gSorter.selected = target;
  gSorter.changed = true;
  Redraw();
}

// True when the window may go.
bool CloseSorter() {
  if (gSorter.changed) {
    // The question takes its name from the open library, so it has to come before
    // CloseSymbolLibrary. A cancel returns with window, menu and library untouched.
    switch (AskSaveChanges(FSSpecName(gOpenSymbolLibrary.spec))) {
      case kCancelClose:
        return false;
      case kSaveChanges:
        // A save that failed (told by the save) keeps the window and its order.
        if (SaveSortedLibrary(&gOpenSymbolLibrary) != noErr) return false;
        break;
      default:
        break;
    }
  }
  DeleteMenu(kUtilitySortMenu);
  DrawMenuBar();
  CloseSymbolLibrary();
  // The window is kept aside and the state reset before it is disposed of, so whatever asks
  // meanwhile finds the sorter closed.
  WindowRef window = gSorter.window;
  gSorter = SorterState{};
  DisposeWindow(window);
  return true;
}

uint8_t SorterProc(WindowRef window, const WindowMessage* m) {
  switch (m->kind) {
    case kUpdateMessage:
      DrawRows(m->updateRect);
      return 1;
    case kMouseDownMessage:
      if (m->pane != kMainPane) return 0;
      Click(m->where);
      return 1;
    case kScrollBarMessage:
    case kWheelMessage:
      if (m->scrollBar != kVerticalScrollBar) return 0;
      Scroll(m);
      return 1;
    case kFrameChangedMessage:
      UpdateExtent();
      return 0;
    case kDoubleClickMessage: {
      const int32_t row = RowAt(m->where);
      if (!row) return 1;
      gSorter.selected = row;
      ShowItemInformation(&gOpenSymbolLibrary.entries, row - 1);
      // The library counts as changed once the information has been shown, so closing will ask
      // whether to save.
      gSorter.changed = true;
      Redraw();
      return 1;
    }
    case kCloseBoxMessage:
      // When the person cancels or the save fails, the window's own closing has to be called off
      // as well.
      if (!CloseSorter()) CancelWindowClose();
      return 1;
    default:
      return DefaultWindowProc(window, m);
  }
}

// The answer of CloseSorter is not passed on. After a cancel or a failed save the sorter is still
// open, which DeviceSorterWindow shows.
void CloseSorterLibrary() {
  if (gSorter.window) CloseSorter();
}

// Gives the message naming who holds the file, or nullptr when neither the Mover nor the sorter
// does.
const char* LibraryHolder(const FSSpec* file) {
  if (DeviceMoverHolds(file)) return kLibraryInMoverMessage;
  if (DeviceSorterHolds(file)) return kLibraryInSorterMessage;
  return nullptr;
}

}  // namespace

WindowRef DeviceSorterWindow() { return gSorter.window; }
int16_t DeviceSorterRowHeight() { return gSorter.rowHeight; }
int32_t DeviceSorterSelection() { return gSorter.selected; }

// The window is tested first because gOpenSymbolLibrary also serves other commands, so its file
// alone does not mean that a sorter is open.
bool DeviceSorterHolds(const FSSpec* file) { return gSorter.window && SameLibraryFile(*file, gOpenSymbolLibrary.spec); }

void SortLibraryDevices(const FSSpec* file) {
  if (gSorter.window || RefuseLibraryInUse(file)) return;
  OSErr err = OpenSymbolLibrary(file);
  if (err) {
    ReportSchematicFileError(err, *file, "opened");
    return;
  }
  // An empty library is turned away because the window needs at least one row: the ranges in Click
  // run up to RowCount().
  if (gOpenSymbolLibrary.entries.empty()) {
    ShowInfoMessage("\"" + FSSpecPath(*file) + "\": " + kLibraryHasNoItemsMessage);
    CloseSymbolLibrary();
    return;
  }
  // Without a style the defaults of SorterState stay, a height of 16 and a text size of 9.
  TextStyle* style = NewDefaultTextStyle();
  if (style) {
    SetStandardTextStyle(style, kStandardStyleForRows);
    TextStyleMetrics metrics{};
    GetTextStyleMetrics(style, &metrics);
    gSorter.rowHeight = int16_t(std::max(8, metrics.ascent + metrics.descent + metrics.leading + 2));
    gSorter.textSize = style->size;
    DisposeTextStyle(style);
  }
  // 10 rows of 16 ask for 210 pixels and 3 rows for the minimum of 200. The window itself opens at
  // no more than 700 high and scrolls for the rest.
  const int32_t height = std::clamp<int32_t>(RowCount() * gSorter.rowHeight + 50, 200, 5000);
  Rect bounds{60, 60, int16_t(60 + std::min<int32_t>(height, 700)), int16_t(60 + kSorterWidth)};
  gSorter.window = NewDocumentWindow(&bounds, FSSpecName(*file), true, kDeviceSorterWindowType,
                                     kWindowCloseBox | kWindowGrowBox | kWindowVerticalScrollBar, SorterProc, nullptr);
  if (!gSorter.window) {
    // Without a window nothing would close the library later, so it is let go here.
    CloseSymbolLibrary();
    ReportSchematicError(kErrNoMemory);
    return;
  }
  SetWindowMinimumSize(gSorter.window, kSorterWidth, 200);
  UpdateExtent();
  if (MenuRef sort = GetMenuHandle(kUtilitySortMenu)) InsertMenu(sort, kUtilityHelpMenu);
  DrawMenuBar();
}

void SortDeviceList(WindowRef, uint16_t command) {
  if (!gSorter.window || (command != kSortByName && command != kSortByClassId)) return;
  // The menu command's number is itself used as the sort key, so the two sets of values must
  // agree.
  SortLibraryEntries(&gOpenSymbolLibrary.entries, LibrarySortKey(command));
  // Row numbers stand for other entries after the sort, so the old selection no longer means
  // anything.
  gSorter.selected = 0;
  gSorter.changed = true;
  Redraw();
}

// Fills the shell's table, through which it reaches the Mover and the sorter.
void PutMoverCommands(UtilityCommands* commands) {
  commands->openDeviceMover = OpenDeviceMover;
  commands->serveDeviceMover = ServeDeviceMover;
  commands->closeDeviceMover = CloseDeviceMover;
  commands->sortLibraryDevices = SortLibraryDevices;
  commands->sortCommand = SortDeviceList;
  commands->closeSorterLibrary = CloseSorterLibrary;
  commands->libraryHolder = LibraryHolder;
}
