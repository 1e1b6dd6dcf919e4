/*
 * Shows a document's packages as a scrolling list with a count below it, and carries out the
 * editing, finding and opening commands on them. Messages reach the window procedure, which draws,
 * tracks the mouse or hands a command on. The selection is a flag on each entry, so drawing, menu
 * adjusting and commands all walk the same linked list and need no separate record of it. After
 * entries or flags change, the scroll extent and the drawing must be brought up to date. Row
 * metrics are measured once and shared by the list windows, and must exist before rows are laid
 * out.
 */
#include "packager/windows/PackageListWindow.h"

#include <algorithm>
#include <cstring>

#include "packager/model/PackageModel.h"
#include "packager/model/StoredPackage.h"
#include "packager/shell/PackagerShell.h"
#include "packager/windows/PackageWindow.h"
#include "packager/windows/RowTracking.h"
#include "platform/core/Strings.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"

namespace packager {

// Outlives the dialog, so Find Again can repeat the search and the next Find starts from the same
// choices.
FindSettings gFindSettings;

namespace {

constexpr int16_t kCountPaneKind = 104;
constexpr int16_t kCountPaneHeight = 16;
// One more than the pane's height, so the rows end a pixel above it.
constexpr int16_t kCountRoom = 17;
constexpr int16_t kVisibleRowsAtOpen = 14;
constexpr int16_t kCascade = 18;
constexpr int16_t kListTextSize = 10;
constexpr int16_t kCountTextSize = 9;
constexpr int kMaxFindText = 255;

// Zero until the first list window is measured.
int16_t gRowHeight = 0;
int16_t gRowBaseline = 0;  // above the row's bottom

void SetListFont() {
  TextFont(applFont);
  TextSize(kListTextSize);
  TextFace(0);
}

// The window only supplies a port to measure in; later windows reuse the first result.
void MeasureRows(WindowRef window) {
  if (gRowHeight) return;
  SetPortWindowPort(window);
  SetListFont();
  FontInfo info;
  GetFontInfo(&info);
  gRowHeight = int16_t(info.ascent + info.descent + info.leading);
  // Rows are drawn upwards from their bottom edge, so descent and leading together give the
  // baseline's distance from it.
  gRowBaseline = int16_t(info.descent + info.leading);
}

// Valid for list windows only, whose reference value is the document; the count pane goes through
// its parent.
PackageDocument* DocumentOf(WindowRef window) { return static_cast<PackageDocument*>(GetWRefCon(window)); }

WindowRef CountPaneOf(WindowRef window) {
  for (WindowRef child : GetChildWindows(window))
    if (GetWindowKind(child) == kCountPaneKind) return child;
  return nullptr;
}

void PlaceCountPane(WindowRef window) {
  WindowRef pane = CountPaneOf(window);
  if (!pane) return;
  Rect content;
  GetWindowPaneRect(window, kMainPane, &content);
  Rect bounds{int16_t(content.bottom - kCountPaneHeight), 0, content.bottom, int16_t(content.right - content.left)};
  // A child's bounds count from the parent's content corner: in a content area 200 high the pane
  // takes 184 to 200.
  bounds.top = int16_t(content.bottom - content.top - kCountPaneHeight);
  bounds.bottom = int16_t(content.bottom - content.top);
  SetWindowBounds(pane, &bounds);
}

// The list scrolls by whole rows, through the kit's rows scrolling: the
// scroll bar's values are rows, and row topRow + n is drawn n rows below the
// content's top. visibleRows is one less than the rows the list's area above
// the count pane holds, so that rows topRow..topRow + visibleRows fill it; the
// last top row still shows the last entry whole.
int32_t TopRow(const PackageDocument* document) {
  return GetWindowTopRow(static_cast<WindowRef>(document->listWindow));
}

int32_t LastTopRow(const PackageDocument* document) {
  // With 20 entries and visibleRows 13 the last top row is 6, and rows 6 to 19 fill the list.
  return std::max<int32_t>(0, document->entryCount - document->visibleRows - 1);
}

// Has to run whenever the window's size or the number of entries changes. At the opening size, 14
// rows plus the count room, visibleRows becomes 13. A page step is at least one row, even in a
// window too low to hold any.
void UpdateExtent(PackageDocument* document) {
  WindowRef window = static_cast<WindowRef>(document->listWindow);
  Rect content;
  GetWindowPaneRect(window, kMainPane, &content);
  int32_t paneHeight = content.bottom - content.top;
  document->visibleRows = gRowHeight ? (paneHeight - kCountRoom) / gRowHeight - 1 : 0;
  if (document->visibleRows < 0) document->visibleRows = 0;
  SetWindowRowScrolling(window, LastTopRow(document), std::max<int32_t>(1, document->visibleRows));
}

// Makes `top` (kept within 0 and the last top row) the first row shown.
void ScrollListTo(PackageDocument* document, int32_t top) {
  WindowRef window = static_cast<WindowRef>(document->listWindow);
  SetWindowTopRow(window, top);
}

// Row `shown` rows below the top row.
Rect ShownRowRect(WindowRef window, int32_t shown) {
  Rect content;
  GetWindowPaneRect(window, kMainPane, &content);
  // Counted from the content's top: with rows 12 high, row 2 covers 24 to 36.
  return Rect{int16_t(shown * gRowHeight), 0, int16_t((shown + 1) * gRowHeight), int16_t(content.right - content.left)};
}

void DrawRows(WindowRef window, const Rect& area) {
  PackageDocument* document = DocumentOf(window);
  SetListFont();
  // With top row 5, rows 12 high and an area from 24 to 48, first is 7 and last is 9. Taking one
  // row too many at the lower edge does no harm.
  int32_t first = TopRow(document) + std::max<int32_t>(0, area.top / gRowHeight);
  int32_t last = TopRow(document) + area.bottom / gRowHeight;
  bool front = FrontWindow() == window;
  int32_t row = 0;
  // A linked list has no access by number, so the walk starts at the head and counts up to the
  // first row needed.
  for (PackageListEntry* e = document->firstEntry; e && row <= last; e = e->next, ++row) {
    if (row < first) continue;
    Rect r = ShownRowRect(window, row - TopRow(document));
    EraseRect(&r);
    MoveTo(2, int16_t(r.bottom - gRowBaseline));
    DrawString(e->name);
    // Inverting works on the freshly erased row, so drawing it again does not undo the highlight.
    // It shows only in the front window, which is why activation redraws the list.
    if (front && (e->flags & kEntrySelected)) InvertRect(&r);
  }
}

void InvalidateList(PackageDocument* document) {
  WindowRef window = static_cast<WindowRef>(document->listWindow);
  // A document may have no list window open, in which case there is nothing to redraw.
  if (!window) return;
  InvalWindowPane(window, kMainPane);
  if (WindowRef pane = CountPaneOf(window)) InvalWindowPane(pane, kMainPane);
}

uint8_t CountPaneProc(WindowRef pane, const WindowMessage* message) {
  if (message->kind != kUpdateMessage) return 0;
  PackageDocument* document = DocumentOf(GetWindowParent(pane));
  Rect r;
  GetWindowPaneRect(pane, kMainPane, &r);
  // The pane's rectangle is shifted to start at 0,0, the coordinates it draws in.
  Rect local{0, 0, int16_t(r.bottom - r.top), int16_t(r.right - r.left)};
  EraseRect(&local);
  MoveTo(0, 0);
  LineTo(local.right, 0);
  TextFont(applFont);
  TextSize(kCountTextSize);
  std::string text = std::to_string(document->entryCount) + " packages";
  Str255 p;
  StringToPStr(text, p);
  MoveTo(4, 12);
  DrawString(p);
  return 1;
}

// Changes the flags only; the caller has to redraw.
void DeselectAll(PackageDocument* document) {
  for (PackageListEntry* e = document->firstEntry; e; e = e->next) e->flags &= uint16_t(~kEntrySelected);
}

int32_t CountSelected(PackageDocument* document) {
  int32_t n = 0;
  for (PackageListEntry* e = document->firstEntry; e; e = e->next) n += (e->flags & kEntrySelected) != 0;
  return n;
}

// Brings the last selected row into view, about halfway down. With row 30 selected, top row 0 and
// visibleRows 13, the list scrolls to 24. A row already in view does not move the list, but the
// list is redrawn in either case.
void RevealSelection(PackageDocument* document) {
  WindowRef window = static_cast<WindowRef>(document->listWindow);
  if (!window) return;
  // Comes first because entries may have been added, and the scroll limits must allow for them.
  UpdateExtent(document);
  int32_t last = -1, row = 0;
  for (PackageListEntry* e = document->firstEntry; e; e = e->next, ++row)
    if (e->flags & kEntrySelected) last = row;
  if (last >= 0 && (last < TopRow(document) || last > TopRow(document) + document->visibleRows))
    ScrollListTo(document, last - document->visibleRows / 2);
  InvalidateList(document);
}

// The entry row under a point of the list (-1 for none): below the last entry
// is none for a click; while dragging, points above or below the visible rows
// count as the first or last visible row and points past the last entry as
// the last entry.
int32_t RowAt(PackageDocument* document, Point where, bool dragging) {
  int32_t shown = where.v / gRowHeight;
  // Tested apart from the division, which rounds towards zero: -5 / 12 is 0 and would pass for the
  // first row.
  if (where.v < 0) shown = dragging ? 0 : -1;
  if (dragging) shown = std::min<int32_t>(shown, document->visibleRows);
  if (shown < 0) return -1;
  int32_t row = TopRow(document) + shown;
  // In an empty list the dragging case also gives -1, which means no row.
  if (row >= document->entryCount) return dragging ? document->entryCount - 1 : -1;
  return row;
}

// While the button is held: a row at a time towards the mouse when it has
// left the list's rows above or below.
void AutoScrollList(PackageDocument* document, Point where) {
  // May ask for a row before the first or after the last, since ScrollListTo keeps the value
  // within its limits.
  if (where.v < 0)
    ScrollListTo(document, TopRow(document) - 1);
  else if (where.v >= (document->visibleRows + 1) * gRowHeight)
    ScrollListTo(document, TopRow(document) + 1);
}

// Lends the shared row tracking access to this list: reading and setting the selection, finding a
// row, scrolling and redrawing. Element n of the selection vector stands for the nth entry, so the
// list must not change while tracking runs.
void TrackSelection(WindowRef window, const WindowMessage* message) {
  PackageDocument* document = DocumentOf(window);
  RowList rows{
      [document] {
        std::vector<bool> selected;
        for (PackageListEntry* e = document->firstEntry; e; e = e->next) selected.push_back(e->flags & kEntrySelected);
        return selected;
      },
      [document](const std::vector<bool>& selected) {
        size_t row = 0;
        for (PackageListEntry* e = document->firstEntry; e && row < selected.size(); e = e->next, ++row)
          e->flags = selected[row] ? uint16_t(e->flags | kEntrySelected) : uint16_t(e->flags & ~kEntrySelected);
      },
      [document](Point where, bool dragging) { return RowAt(document, where, dragging); },
      [document](Point where) { AutoScrollList(document, where); },
      [document] { InvalidateList(document); },
  };
  TrackRowSelection(rows, message->where, message->shiftDown, message->controlDown);
}

// Names are compared without loading anything. For class IDs the stored record is fetched, and one
// matching section is enough.
bool EntryMatches(PackageListEntry* entry) {
  if (gFindSettings.field == FindField::kName)
    return MatchFindText(EntryName(entry), gFindSettings.text, gFindSettings.mode);
  bool wasLoaded = entry->storedForm != 0;
  Handle stored = GetEntryRecord(entry);
  if (!stored) return false;
  bool found = false;
  // IDs are compared as signed decimal text, so Containing "12" also finds 312.
  for (uint32_t id : StoredClassIds(stored))
    found = found || MatchFindText(std::to_string(int32_t(id)), gFindSettings.text, gFindSettings.mode);
  // Leaves the entry as it was found, so a search does not keep every record in memory.
  if (!wasLoaded) UnloadEntryRecord(entry);
  return found;
}

int16_t FindDialogProc(DialogRef dialog, const DialogMessage* message) {
  switch (message->kind) {
    case kDialogInit:
      SetDialogListRowText(dialog, 3, 0, "Name");
      SetDialogListRowText(dialog, 3, 1, "Class ID");
      SetDialogListRowText(dialog, 4, 0, "Containing");
      SetDialogListRowText(dialog, 4, 1, "Begining with");
      SetDialogListRowText(dialog, 4, 2, "Ending with");
      SetDialogListRowText(dialog, 4, 3, "Matching");
      // List rows count from 0 and the settings from 1, hence the shift by one here and back again
      // when a row is chosen.
      SelectDialogListRow(dialog, 3, int32_t(gFindSettings.field) - 1, true);
      SelectDialogListRow(dialog, 4, int32_t(gFindSettings.mode) - 1, true);
      SetDialogItemText(dialog, 5, gFindSettings.text);
      EnableDialogItem(dialog, 1, !gFindSettings.text.empty());
      return 0;
    case kDialogItemHit:
      if (message->item == 3 || message->item == 4) {
        int32_t row = NextSelectedDialogListRow(dialog, message->item, 0);
        // Without a chosen row the setting keeps its value.
        if (row >= 0) {
          if (message->item == 3)
            gFindSettings.field = FindField(row + 1);
          else
            gFindSettings.mode = FindMode(row + 1);
        }
        return 1;
      }
      if (message->item == 5) {
        std::string text = GetDialogItemText(dialog, 5);
        if (int(text.size()) > kMaxFindText) SetDialogItemText(dialog, 5, text.substr(0, kMaxFindText));
        // Only whole numbers within the class-ID range (the live guard holds them).
        if (gFindSettings.field == FindField::kClassId)
          GetDialogItemNumberInRange(dialog, 5, -2147483647, 2147483646, true);
        EnableDialogItem(dialog, 1, !GetDialogItemText(dialog, 5).empty());
        return 0;
      }
      if (message->item == 1) {
        // An empty text is never stored as the search text.
        if (GetDialogItemText(dialog, 5).empty()) return 1;
        gFindSettings.text = GetDialogItemText(dialog, 5);
      }
      return 0;
    case kDialogCloseBox:
      // Closing counts as item 2, and FindPackage goes on only for item 1.
      EndDialogWithItem(dialog, 2);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

// A document has one list window at most; a second request brings the existing one to the front.
// Returns null when the window cannot be made.
WindowRef OpenPackageListWindow(PackageDocument* document) {
  if (WindowRef existing = static_cast<WindowRef>(document->listWindow)) {
    SelectWindow(existing);
    return existing;
  }
  // Holds off the frame-changed handling, which would otherwise run before the rows are measured
  // and the count pane exists.
  document->creatingWindow = true;
  Rect frame;
  GetDefaultDocumentRect(&frame);
  if (document->next && document->next->listWindow) {
    Rect other;
    GetWindowBounds(static_cast<WindowRef>(document->next->listWindow), &other);
    Rect moved{int16_t(other.top + kCascade), int16_t(other.left + kCascade), int16_t(other.bottom + kCascade),
               int16_t(other.right + kCascade)};
    Rect fitted = moved;
    // The shifted frame is used only if fitting it to the desktop changes nothing; otherwise the
    // default position stands.
    if (FitRectToDesktop(&fitted) && std::memcmp(&fitted, &moved, sizeof moved) == 0) frame = moved;
  }
  WindowRef window =
      NewDocumentWindow(&frame, "", false, kPackageListWindowKind,
                        kWindowCloseBox | kWindowGrowBox | kWindowVerticalScrollBar, PackageListWindowProc, document);
  if (!window) {
    document->creatingWindow = false;
    return nullptr;
  }
  document->listWindow = window;
  MeasureRows(window);
  SetPortWindowPort(window);
  SetListFont();
  // The window is made as wide as twenty digits in the list font, so the font must be set first.
  int16_t width = TextWidth("12345678901234567890", 0, 20);
  SizeWindow(window, width, int16_t(kVisibleRowsAtOpen * gRowHeight + kCountRoom), false);
  SetWindowMinimumSize(window, 64, 64);
  SetWTitle(window, DocumentFileName(document));
  Rect paneBounds{0, 0, kCountPaneHeight, width};
  NewChildWindow(window, &paneBounds, kCountPaneKind, CountPaneProc, document);
  // Replaces the provisional bounds given above, which had put the pane at the top.
  PlaceCountPane(window);
  SetMenuAdjustHook(window, AdjustPackageListMenus);
  // Follows the resizing, whose own message was ignored while creatingWindow was set.
  UpdateExtent(document);
  document->creatingWindow = false;
  ShowWindow(window);
  SelectWindow(window);
  return window;
}

void ClosePackageListWindow(PackageDocument* document) {
  if (document->listWindow) DisposeWindow(static_cast<WindowRef>(document->listWindow));
  // Cleared so that later redraws and closes find no window.
  document->listWindow = nullptr;
}

void RedrawPackageList(PackageDocument* document) {
  if (!document->listWindow) return;
  UpdateExtent(document);
  InvalidateList(document);
}

uint8_t PackageListWindowProc(WindowRef window, const WindowMessage* message) {
  PackageDocument* document = DocumentOf(window);
  switch (message->kind) {
    case kCreatedMessage:
      // Sent while the window is still being created, so the document knows its window before the
      // creating call returns.
      document->listWindow = window;
      return 0;
    case kCloseBoxMessage:
      // Sends the Close command rather than closing here, so the box and the menu item take the
      // same path.
      SendCommand(window, kCloseFileCommand, 0);
      return 1;
    case kActivateMessage:
      // Menu adjusting works on gCurrentDocument, so it has to follow the window being activated.
      if (message->activating) gCurrentDocument = document;
      InvalidateList(document);
      return 0;
    case kFrameChangedMessage:
      if (!document->creatingWindow) {
        PlaceCountPane(window);
        UpdateExtent(document);
        InvalidateList(document);
      }
      return 0;
    case kUpdateMessage:
      if (message->pane != kMainPane) return 0;
      EraseRect(&message->updateRect);
      DrawRows(window, message->updateRect);
      return 1;
    case kMouseDownMessage:
      if (message->pane != kMainPane) return 0;
      TrackSelection(window, message);
      return 1;
    case kDoubleClickMessage:
      if (message->pane != kMainPane) return 0;
      // Acts on the whole selection, so a double click can open several packages.
      DoPackageListCommand(document, kOpenEditorCommand);
      return 1;
    case kKeyMessage:
      return HandleDeleteKey(window, message->key, true) ? 1 : 0;
    case kCommandMessage:
      DoPackageListCommand(document, uint16_t(message->command));
      return 0;  // every command also reaches the application's handler
    default:
      return 0;
  }
}

bool AdjustPackageListMenus(MenuAdjustRecord* record) {
  PrepareMenuItem(record);
  PackageDocument* document = gCurrentDocument;
  int32_t selected = document ? CountSelected(document) : 0;
  bool modifiedSelected = false;
  // Revert needs an entry that is both selected and modified; two entries with one flag each do
  // not enable it.
  if (document)
    for (PackageListEntry* e = document->firstEntry; e; e = e->next)
      modifiedSelected = modifiedSelected || ((e->flags & kEntrySelected) && (e->flags & kEntryModified));
  switch (record->command) {
    case kSelectAllCommand:
    case kCreateCommand:
      record->enabled = 1;
      break;
    case kCutRowsCommand:
    case kCopyRowsCommand:
    case kDeleteRowsCommand:
    case kDuplicateCommand:
    case kOpenEditorCommand:
      record->enabled = selected > 0;
      break;
    case kPasteRowsCommand:
      record->enabled = document && gPackageListClipboard;
      break;
    case kRevertPackageCommand:
      record->enabled = modifiedSelected;
      // The wording follows the number selected, even if only one of them is modified.
      if (selected >= 2) StringToPStr("Revert These Packages", record->itemText);
      break;
    case kFindCommand:
    case kFindAgainCommand:
      record->enabled = document != nullptr;
      break;
    default:
      if (!AdjustCommonMenuItem(record)) record->enabled = 0;
  }
  FinishMenuItem(record);
  return true;
}

// Ignores the case of ASCII letters. An empty candidate matches nothing, not even an empty search
// text.
bool MatchFindText(const std::string& candidate, const std::string& findText, FindMode mode) {
  if (candidate.empty()) return false;
  std::string c = UpperAscii(candidate), f = UpperAscii(findText);
  switch (mode) {
    case FindMode::kContaining:
      return c.find(f) != std::string::npos;
    case FindMode::kBeginning:
      return c.compare(0, f.size(), f) == 0;
    case FindMode::kEnding:
      // The length is tested first because the unsigned subtraction would wrap for a shorter
      // candidate. "R0805" ends with "0805": the comparison starts at 5 - 4 = 1.
      return c.size() >= f.size() && c.compare(c.size() - f.size(), f.size(), f) == 0;
    case FindMode::kMatching:
      return c == f;
  }
  return false;
}

// Find Again skips the dialog unless no text has been set yet. Returns false both when the dialog
// is cancelled and when nothing matches.
bool FindPackage(PackageDocument* document, bool again) {
  if (!again || gFindSettings.text.empty()) {
    if (RunModalDialog(kFindDialogId, 2, FindDialogProc, nullptr) != 1) return false;
  }
  PackageListEntry* start = document->firstEntry;
  for (PackageListEntry* e = document->firstEntry; e; e = e->next)
    if (e->flags & kEntrySelected) {
      // The search begins after the first selected entry, or at the head with none selected. It
      // does not wrap round: with the last entry selected there is nothing left to search.
      start = e->next;
      break;
    }
  for (PackageListEntry* e = start; e; e = e->next) {
    SetCursorByID(kWatchCursor);
    if (!EntryMatches(e)) continue;
    DeselectAll(document);
    e->flags |= kEntrySelected;
    RevealSelection(document);
    return true;
  }
  MessageBeep(0);
  return false;
}

// The caller owns the returned document and frees it with DisposePackageDocument. With nothing
// selected it is empty rather than null; null means memory ran out.
PackageDocument* CopySelectedEntries(PackageDocument* document) {
  gOperationAborted = false;
  // Cleared memory gives an empty entry list to append to.
  auto* copy = reinterpret_cast<PackageDocument*>(NewPtrClear(sizeof(PackageDocument)));
  if (!copy) {
    gOperationAborted = true;
    return nullptr;
  }
  EntryAppender append(copy);
  for (PackageListEntry* e = document->firstEntry; e; e = e->next) {
    if (!(e->flags & kEntrySelected)) continue;
    SetCursorByID(kWatchCursor);
    PackageListEntry* duplicate = DuplicatePackageEntry(e);
    if (!duplicate) {
      gOperationAborted = true;
      DisposePackageDocument(copy);
      return nullptr;
    }
    // The source entry was selected, and its copy must not carry that over.
    duplicate->flags &= uint16_t(~kEntrySelected);
    append(duplicate);
  }
  return copy;
}

// Either all entries are pasted or none. The clipboard's entries are duplicated, so they can be
// pasted again, and the new ones become the selection.
bool PasteEntries(PackageDocument* clipboard, PackageDocument* document) {
  gOperationAborted = false;
  DeselectAll(document);
  std::vector<PackageListEntry*> added;
  EntryAppender append(document);
  for (PackageListEntry* e = clipboard->firstEntry; e; e = e->next) {
    SetCursorByID(kWatchCursor);
    PackageListEntry* duplicate = DuplicatePackageEntry(e);
    if (!duplicate) {
      gOperationAborted = true;
      break;
    }
    duplicate->flags |= kEntrySelected;
    append(duplicate);
    added.push_back(duplicate);
  }
  if (gOperationAborted) {
    // Takes back what was already added, so a failure leaves no partial paste.
    for (PackageListEntry* e : added) RemoveEntry(document, e);
    ReportInsufficientMemory();
  }
  RevealSelection(document);
  return !gOperationAborted;
}

// Works through a copy of its own, so the clipboard keeps its contents.
void DuplicateSelectedEntries(PackageDocument* document) {
  PackageDocument* copies = CopySelectedEntries(document);
  if (!copies) {
    ReportInsufficientMemory();
    return;
  }
  for (PackageListEntry* e = copies->firstEntry; e; e = e->next) {
    std::string name = EntryName(e);
    // A name already at the limit has no room for the "+" and stays as it is.
    if (int(name.size()) >= kMaxPackageName) continue;
    // The name in the list changes only when the stored one did, which keeps the two the same.
    if (RenameStoredPackage(e->storedForm, name + "+")) SetEntryName(e, name + "+");
    e->flags |= kEntryModified;
  }
  PasteEntries(copies, document);
  // PasteEntries made its own duplicates, so these copies can go.
  DisposePackageDocument(copies);
}

void DeleteSelectedEntries(PackageDocument* document) {
  for (PackageListEntry* e = document->firstEntry; e;) {
    // Taken before the entry is removed, after which its link can no longer be read.
    PackageListEntry* next = e->next;
    if (e->flags & kEntrySelected) {
      // The window is committed and closed while its entry still exists.
      CommitEntryWindow(e);
      CloseEntryWindow(e);
      RemoveEntry(document, e);
    }
    e = next;
  }
  RedrawPackageList(document);
}

void CreatePackageEntry(PackageDocument* document) {
  // Leaves the new entry as the only one selected, so the open command at the end opens just that
  // one.
  DeselectAll(document);
  Handle package = NewPackageRecord();
  Handle stored = package ? SerializePackage(package) : 0;
  DisposePackageRecord(package);
  PackageListEntry* entry = stored ? NewPackageEntry("", stored, 0) : nullptr;
  if (!entry) {
    // No entry took over the serialized form, so it is freed here.
    if (stored) DisposeHandle(stored);
    gOperationAborted = true;
    ReportInsufficientMemory();
    return;
  }
  entry->flags |= kEntrySelected;
  AppendEntry(document, entry);
  RevealSelection(document);
  DoPackageListCommand(document, kOpenEditorCommand);
}

// True means the command is one this list handles, even if it was refused, cancelled or short of
// memory.
bool DoPackageListCommand(PackageDocument* document, uint16_t command) {
  switch (command) {
    case kCutRowsCommand:
    case kCopyRowsCommand: {
      // The old clipboard is freed before the copy is made, so a failed copy leaves it empty.
      ClearPackagerClipboards();
      gPackageListClipboard = CopySelectedEntries(document);
      if (!gPackageListClipboard) {
        ReportInsufficientMemory();
        return true;
      }
      // Cut deletes only after the copy has succeeded, so a shortage of memory loses no entries.
      if (command == kCutRowsCommand) DeleteSelectedEntries(document);
      return true;
    }
    case kPasteRowsCommand:
      if (gPackageListClipboard) PasteEntries(gPackageListClipboard, document);
      return true;
    case kDeleteRowsCommand:
      DeleteSelectedEntries(document);
      return true;
    case kSelectAllCommand:
      for (PackageListEntry* e = document->firstEntry; e; e = e->next) e->flags |= kEntrySelected;
      InvalidateList(document);
      return true;
    case kDuplicateCommand:
      DuplicateSelectedEntries(document);
      return true;
    case kCreateCommand:
      CreatePackageEntry(document);
      return true;
    case kOpenEditorCommand: {
      int32_t count = CountSelected(document);
      // True means refused, so no window is opened.
      if (ConfirmOpenWindows(count)) return true;
      for (PackageListEntry* e = document->firstEntry; e; e = e->next)
        if (e->flags & kEntrySelected) OpenPackageWindow(e);
      return true;
    }
    case kRevertPackageCommand: {
      int32_t count = CountSelected(document);
      PackageListEntry* first = nullptr;
      for (PackageListEntry* e = document->firstEntry; e && !first; e = e->next)
        if (e->flags & kEntrySelected) first = e;
      // The question names the package only when exactly one is selected.
      if (!ConfirmDiscardChanges(count == 1 && first ? EntryName(first) : std::string())) return true;
      for (PackageListEntry* e = document->firstEntry; e;) {
        // Fetched first, so the loop does not depend on what RevertEntry does to the entry.
        PackageListEntry* next = e->next;
        if (e->flags & kEntrySelected) RevertEntry(e);
        e = next;
      }
      RedrawPackageList(document);
      return true;
    }
    case kFindCommand:
      FindPackage(document, false);
      return true;
    case kFindAgainCommand:
      FindPackage(document, true);
      return true;
    default:
      return false;
  }
}

}  // namespace packager
