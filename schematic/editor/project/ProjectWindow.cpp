/*
 * Draws the project's sheet list, turns mouse and key messages into selecting, showing, moving and
 * removing sheets, and keeps the window's place and height. ProjectWindowHandler receives the
 * window's messages: updates go to DrawList and DrawRow, clicks to MouseDown, which selects a row
 * and then either calls the showSheet action or tracks a drag. The sheet entries and the selected
 * row live in gProject, so a change to them needs InvalProjectWindowRow before the list shows it.
 * Rows count from 1; 0 means no selection or, in InvalProjectWindowRow, the whole list.
 */
#include "schematic/editor/project/ProjectWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/Strings.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/editor/project/ProjectSheets.h"

namespace {

constexpr int16_t kProjectHeaderKind = 104;
constexpr int16_t kListTextSize = 9;
constexpr int16_t kNameLeft = 40, kNameWidth = 130;
constexpr int16_t kNumberLeft = 7;
// Same order as the marks array in DrawRow: shown in a window, held in memory, modified.
constexpr int16_t kMarkLefts[3] = {181, 203, 225};
constexpr int16_t kMarkWidth = 10, kMarkHeight = 8;
constexpr int16_t kMinWindowHeight = 100, kMaxWindowHeight = 5000;
constexpr int16_t kFirstWindowHeight = 180;
constexpr int16_t kFrameRoom = 4, kTitleRoom = 26;

// Null while the project window is closed; sizing and invalidating then do nothing.
WindowRef gWindow = nullptr;
WindowRef gHeader = nullptr;
const ProjectWindowActions* gActions = nullptr;

void DrawText(int16_t h, int16_t v, const std::string& text) {
  unsigned char p[256];
  StringToPStr(text, p);
  MoveTo(h, v);
  DrawString(p);
}

// The text cut to the width, with an ellipsis where it was cut.
std::string Truncated(std::string text, int16_t width) {
  auto widthOf = [](const std::string& t) { return TextWidth(t.data(), 0, int16_t(t.size())); };
  if (widthOf(text) <= width) return text;
  // One byte in the Windows Latin code page. When even one character beside it is too wide, the
  // loop empties the text and the ellipsis alone is returned.
  const std::string ellipsis = "\x85";
  while (!text.empty() && widthOf(text + ellipsis) > width) text.pop_back();
  return text + ellipsis;
}

// Has to run before DrawRow, because Truncated measures names in the port's current font.
void SetListFont() {
  TextFont(applFont);
  TextSize(kListTextSize);
  TextFace(0);
}

void DrawRow(int32_t n, bool front) {
  Rect row = ProjectRowRect(n);
  EraseRect(&row);
  const ProjectSheet& entry = gProject.sheets[size_t(n)];
  int16_t baseline = int16_t(row.bottom - 4);
  DrawText(kNumberLeft, baseline, std::to_string(n));
  DrawText(kNameLeft, baseline, Truncated(entry.name, kNameWidth));
  const SheetRecord* sheet = entry.sheet;
  const bool marks[3] = {sheet && sheet->window, sheet != nullptr, sheet && SheetIsModified(sheet)};
  for (int k = 0; k < 3; ++k) {
    Rect mark{int16_t(row.top + 3), kMarkLefts[k], int16_t(row.top + 3 + kMarkHeight),
              int16_t(kMarkLefts[k] + kMarkWidth)};
    if (marks[k])
      PaintRect(&mark);
    else
      FrameRect(&mark);
  }
  // Inverting comes last, since it flips the pixels already drawn for the row.
  if (front && gProject.selectedRow == n) InvertRect(&row);
}

void DrawList(const Rect& area) {
  SetListFont();
  bool front = FrontWindow() == gWindow;
  // Only rows touching the area are drawn. An area from 20 to 50 gives first = 20 / 15 + 1 = 2 and
  // last = (50 + 14) / 15 = 4, as row 4 covers 45 to 60.
  int32_t first = std::max(1, area.top / kProjectRowHeight + 1);
  int32_t last = std::min(ProjectSheetCount(), (area.bottom + kProjectRowHeight - 1) / kProjectRowHeight);
  for (int32_t n = first; n <= last; ++n) DrawRow(n, front);
}

uint8_t HeaderHandler(WindowRef, const WindowMessage* message) {
  if (message->kind != kUpdateMessage) return 0;
  Rect all{0, 0, kProjectHeaderHeight, kProjectListWidth};
  EraseRect(&all);
  SetListFont();
  DrawText(4, 11, "Sheet");
  DrawText(40, 11, "File Name");
  DrawText(175, 11, "Vis  Mem  Mod");
  MoveTo(0, kProjectHeaderHeight - 1);
  LineTo(kProjectListWidth, kProjectHeaderHeight - 1);
  return 1;
}

void Select(int32_t row) {
  if (gProject.selectedRow == row) return;
  int32_t old = gProject.selectedRow;
  gProject.selectedRow = row;
  if (old) InvalProjectWindowRow(old);
  if (row) InvalProjectWindowRow(row);
  UpdateWindows();
}

// The 2-pixel line that shows the gap a dragged row would go to (drawn twice to erase).
void DrawGapLine(int32_t gap) {
  SetPortWindowPort(gWindow);
  SetWindowPane(gWindow, kMainPane);
  // Gap g is the lower edge of row g, and gap 0 the top of the list: gap 3 is drawn from 44 to 46.
  Rect line{int16_t(gap * kProjectRowHeight - 1), 0, int16_t(gap * kProjectRowHeight + 1), kProjectListWidth};
  PenMode(patXor);
  PaintRect(&line);
  // Back to copy mode, or later drawing in this port would be XORed too.
  PenMode(patCopy);
}

// Follows the mouse while the button is down; nothing shows until it leaves
// the row. Released over a gap, the row moves there.
void TrackProjectRowDrag(int32_t row) {
  const int32_t count = ProjectSheetCount();
  int32_t shown = -1;
  bool left = false;
  Point where{};
  while (StillDown()) {
    GetMouse(&where);
    // Once the mouse has left the row, the drag stays live even when it comes back over it.
    if (!left && where.v >= (row - 1) * kProjectRowHeight && where.v < row * kProjectRowHeight) continue;
    left = true;
    // Picks the nearest row edge: v = 52 gives 59 / 15 = 3, v = 53 gives 60 / 15 = 4. The clamp
    // keeps a mouse above or below the list at its first or last gap.
    int32_t gap = std::clamp((where.v + 7) / kProjectRowHeight, 0, count);
    if (gap == shown) continue;
    if (shown >= 0) DrawGapLine(shown);
    DrawGapLine(gap);
    shown = gap;
    FlushWindowDrawing();
  }
  // A second XOR removes the line still on screen before the list changes.
  if (shown >= 0) DrawGapLine(shown);
  if (!left) return;
  GetMouse(&where);
  int32_t gap = std::clamp((where.v + 7) / kProjectRowHeight, 0, count);
  // A row moving down leaves its old place, so the gap number is already its new number: row 2 to
  // gap 4 becomes row 4. Moving up, it lands just after the gap: row 4 to gap 1 becomes row 2. The
  // gaps on either side of the row give the row itself, and nothing moves.
  int32_t target = gap < row ? gap + 1 : gap;
  if (target != row && target >= 1) {
    MoveProjectSheet(row, target);
    InvalProjectWindowRow(0);
  }
}

void MouseDown(const WindowMessage* message) {
  int32_t row = message->where.v / kProjectRowHeight + 1;
  // The test for a negative v is needed because the division rounds towards zero: -5 / 15 + 1
  // would name row 1.
  if (message->where.v < 0 || row > ProjectSheetCount()) {
    Select(0);
    return;
  }
  Select(row);
  if (message->kind == kDoubleClickMessage) {
    if (gActions && gActions->showSheet) gActions->showSheet(row);
    // Showing the sheet may have loaded it and given it a window, which changes the row's marks.
    InvalProjectWindowRow(row);
    return;
  }
  TrackProjectRowDrag(row);
}

}  // namespace

// Keeps the pointer, not a copy, so the caller's structure must outlive its use here.
void HandProjectWindowActions(const ProjectWindowActions* actions) { gActions = actions; }
const ProjectWindowActions* ProjectWindowActionsInUse() { return gActions; }

WindowRef ProjectWindow() { return gWindow; }

Rect ProjectRowRect(int32_t n) {
  return Rect{int16_t((n - 1) * kProjectRowHeight), 0, int16_t(n * kProjectRowHeight), kProjectListWidth};
}

void InvalProjectWindowRow(int32_t n) {
  if (!gWindow || !IsWindowVisible(gWindow)) return;
  if (n == 0) {
    InvalWindowPane(gWindow, kMainPane);
    return;
  }
  Rect row = ProjectRowRect(n);
  SetPortWindowPort(gWindow);
  SetWindowPane(gWindow, kMainPane);
  InvalWindowRect(gWindow, &row);
}

void SizeProjectWindow() {
  if (!gWindow) return;
  int32_t height = kProjectHeaderHeight + ProjectSheetCount() * kProjectRowHeight;
  // Five sheets need 14 + 5 * 15 = 89 pixels and get the minimum of 100; six get 104.
  height = std::clamp<int32_t>(height, kMinWindowHeight, kMaxWindowHeight);
  SizeWindow(gWindow, kProjectWindowWidth, int16_t(height), true);
}

WindowRef OpenProjectWindow() {
  // A second call returns the existing window without moving it or bringing it forward.
  if (gWindow) return gWindow;
  Rect client;
  GetMDIClientRect(&client);
  Rect bounds{kTitleRoom, int16_t(client.right - kFrameRoom - kProjectWindowWidth),
              int16_t(kTitleRoom + kFirstWindowHeight), int16_t(client.right - kFrameRoom)};
  // The place the project remembers, when it lies wholly inside the window area.
  Rect stored;
  bool storedPlace = GetProjectWindowRect(&stored);
  if (storedPlace) {
    // The width is fixed, so only the stored left edge counts; it is set before the test so that
    // the real right edge is checked against the window area.
    stored.right = int16_t(stored.left + kProjectWindowWidth);
    storedPlace = stored.top >= client.top && stored.left >= client.left && stored.bottom <= client.bottom &&
                  stored.right <= client.right && stored.bottom > stored.top;
  }
  if (storedPlace) bounds = stored;
  std::string title = FSSpecName(gProject.file);
  gWindow = NewDocumentWindow(&bounds, title, false, kProjectWindowKind, kWindowCloseBox | kWindowGrowBox,
                              ProjectWindowHandler, nullptr);
  if (!gWindow) return nullptr;
  SetWindowMinimumSize(gWindow, kProjectWindowWidth, kMinWindowHeight);
  // Sheet files dragged here from the desktop join the project.
  AcceptDroppedFiles(gWindow, true);
  // List coordinates start below the header, which is why ProjectRowRect can put row 1 at 0.
  SetWindowDrawingInset(gWindow, 0, kProjectHeaderHeight);
  Rect header{0, 0, kProjectHeaderHeight, kProjectListWidth};
  gHeader = NewChildWindow(gWindow, &header, kProjectHeaderKind, HeaderHandler, nullptr);
  SizeProjectWindow();
  // SizeProjectWindow may have changed the height, so the actual bounds are recorded. The
  // must-write mark is cleared after that, so that opening at the stored place does not itself
  // count as a change.
  if (storedPlace) {
    GetWindowBounds(gWindow, &stored);
    SetProjectWindowRect(stored);
    ClearProjectPageSetupMustWrite();
  }
  ShowWindow(gWindow);
  SelectWindow(gWindow);
  return gWindow;
}

void CloseProjectWindow() {
  if (gWindow) DisposeWindow(gWindow);
  // The header is a child of the window and is not disposed of separately; both pointers are
  // cleared so that OpenProjectWindow builds a new pair.
  gWindow = gHeader = nullptr;
}

// The sheet is closed before the entry goes, so a refusal returns with the list unchanged. Its
// window is read beforehand, because the record cannot be used after CloseSheet. Title blocks
// follow the removal, since later sheets take new numbers and the total drops.
bool RemoveSheetFromProject(int32_t s) {
  if (s == 0) s = gProject.selectedRow;
  if (s < 1 || s > ProjectSheetCount()) return false;
  if (SheetRecord* sheet = gProject.sheets[size_t(s)].sheet) {
    // The sheet's packages belong to the project: the sheet lets go of them.
    WindowRef window = static_cast<WindowRef>(sheet->window);
    if (!CloseSheet(sheet, kCloseAsking)) return false;
    gProject.sheets[size_t(s)].sheet = nullptr;
    // The window showed the sheet just freed: it goes with it.
    if (window) DisposeWindow(window);
  }
  RemoveProjectSheetEntry(s);
  SizeProjectWindow();
  InvalProjectWindowRow(0);
  RefreshProjectTitleBlocks();
  UpdateProjectFile();
  return true;
}

uint8_t ProjectWindowHandler(WindowRef window, const WindowMessage* message) {
  switch (message->kind) {
    case kUpdateMessage:
      if (message->pane != kMainPane) return 0;
      EraseRect(&message->updateRect);
      DrawList(message->updateRect);
      return 1;
    case kFrameChangedMessage: {
      Rect bounds;
      GetWindowBounds(window, &bounds);
      SetProjectWindowRect(bounds);
      return 1;
    }
    case kActivateMessage:
      // The selection is dropped when the window loses activation, so a later Delete cannot act on
      // a row chosen earlier.
      if (!message->activating) {
        gProject.selectedRow = 0;
        InvalProjectWindowRow(0);
      }
      return 1;
    case kMouseDownMessage:
    case kDoubleClickMessage:
      if (message->pane != kMainPane) return 0;
      MouseDown(message);
      return 1;
    case kKeyMessage:
      // With no row selected the key is reported as not handled. With one selected it counts as
      // handled even if the removal is refused.
      if (gProject.selectedRow &&
          (message->key == kBackspaceKey || message->key == kDeleteKey || message->key == kClearKey)) {
        RemoveSheetFromProject(0);
        return 1;
      }
      return 0;
    case kCloseBoxMessage:
      // Closing the window closes the project: the editor's part.
      if (gActions && gActions->closeProject) {
        gActions->closeProject();
      } else {
        (void)window;
        CloseProjectWindow();
      }
      return 1;
    default:
      return 0;
  }
}
