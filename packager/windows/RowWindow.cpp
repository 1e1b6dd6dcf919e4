/*
 * Opens and runs the windows that edit one row of a package: a component section with its pin-swap
 * pairs, or a hidden connection with its net name and pins. Each window has a state in gRows,
 * found again from the window or its head pane, and one text-edit record that moves between the
 * head field and the row fields. Typing goes from that record into the forms, and a commit writes
 * the forms into the package handle and tells the package window. Deleting or moving rows
 * renumbers the open windows, so a state's row number has to stay in step with the package.
 */
#include "packager/windows/RowWindow.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "packager/forms/FieldForm.h"
#include "packager/model/PackageModel.h"
#include "packager/shell/PackagerShell.h"
#include "packager/windows/PackageWindow.h"
#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Scrap.h"
#include "platform/ui/TextEdit.h"

namespace packager {
namespace {

constexpr int16_t kHeadPaneKind = 106;
constexpr int16_t kRowWidth = 230, kRowHeightAtOpen = 173;
constexpr int16_t kHeadHeight = 58;
constexpr int16_t kInputRowHeight = 17;
constexpr int16_t kCascade = 18;
// Limits in characters, used both for single keys and for pasted text.
constexpr int32_t kClassIdLimit = 10, kNameLimit = 17;

// State of one open row window. It frees its forms and edit record when disposed, but not the
// package, which it merely points to.
struct RowWindowState {
  WindowRef packageWindow = nullptr;
  Handle package = 0;
  // Positive for a section, negative for a hidden connection, both counted from 1: 3 is the third
  // section, -3 the third connection. It becomes 0 once the row has been deleted.
  int rowNumber = 0;
  WindowRef window = nullptr;
  WindowRef headPane = nullptr;
  FieldForm* head = nullptr;
  FieldForm* rows = nullptr;
  // The one edit record for all fields; currentField tells whose text it holds, so that text must
  // be stored before the record moves on.
  TEHandle edit = nullptr;
  int16_t currentField = 0;  // 0 the head's field 2, k field k of the rows
  int16_t rowCount = 0;
  // Set when the forms hold input that has not yet been written to the package.
  bool modified = false;
  std::string packageTitle;
};

std::vector<RowWindowState*> gRows;

bool IsSection(const RowWindowState* s) { return s->rowNumber > 0; }
int16_t FieldsPerRow(const RowWindowState* s) { return IsSection(s) ? 2 : 1; }

// Messages may arrive for the head pane as well as for the window, so a pane is first traced to
// its parent. Returns null for a window without a state, which callers must check.
RowWindowState* StateOf(WindowRef window) {
  if (window && GetWindowKind(window) == kHeadPaneKind) window = GetWindowParent(window);
  for (RowWindowState* s : gRows)
    if (s->window == window) return s;
  return nullptr;
}

// Appends one blank input row by building a single-row form and copying its entries, shifted down,
// to the rows form. With two rows present, the new entries move down 2 * 17 = 34 and the extent
// grows to 51.
void AddInputRow(RowWindowState* s) {
  FieldForm* row = BuildPackageFieldForm(IsSection(s) ? kPairRowLayout : kPinRowLayout);
  for (FormEntry e : row->entries) {
    e.rect.top = int16_t(e.rect.top + s->rowCount * kInputRowHeight);
    e.rect.bottom = int16_t(e.rect.bottom + s->rowCount * kInputRowHeight);
    InsertFormEntry(s->rows, e, 0);
  }
  DisposeFieldForm(row);
  ++s->rowCount;
  Rect extent{0, 0, int16_t(s->rowCount * kInputRowHeight), kRowWidth};
  SetWindowExtent(s->window, &extent);
  InvalWindowPane(s->window, kMainPane);
}

std::string Title(const RowWindowState* s) {
  std::string what;
  if (IsSection(s)) {
    // Section 1 is "A", section 3 is "C".
    what = std::string("Section ") + char('A' + s->rowNumber - 1);
  } else {
    // Read from the form rather than the package, so the title follows a net name while it is
    // being typed.
    std::string net = TrimBlanks(GetFormFieldText(s->head, 2));
    what = net.empty() ? "Unnamed" : net;
  }
  return s->packageTitle + "  (" + what + ")";
}

// Expects one blank row to exist already: each stored item fills the last row and then adds
// another, so a blank row is left at the end for new input.
void FillRowForm(RowWindowState* s) {
  if (IsSection(s)) {
    PackageSection* section = SectionAt(s->package, s->rowNumber);
    std::string swaps = HandleText(section->pinSwaps);
    for (int i = 1; i <= section->pairCount; ++i) {
      // Pair i occupies fields 2i-1 and 2i, both in the tab-separated text and in the form; the
      // second pair is fields 3 and 4.
      SetFormFieldText(s->rows, int16_t(2 * i - 1), ::GetTabField(swaps, 2 * i - 1));
      SetFormFieldText(s->rows, int16_t(2 * i), ::GetTabField(swaps, 2 * i));
      AddInputRow(s);
    }
    SetFormFieldText(s->head, 2, section->classId ? std::to_string(section->classId) : std::string());
  } else {
    std::string text = GetHiddenConnectionText(GetHiddenConnection(s->package, -s->rowNumber));
    // The first tab field is the net name, so pin k is tab field k + 1: with "GND", "7", "14" the
    // pins 7 and 14 go to row fields 1 and 2.
    for (int k = 1; HasTabField(text, k + 1); ++k) {
      SetFormFieldText(s->rows, int16_t(k), ::GetTabField(text, k + 1));
      AddInputRow(s);
    }
    SetFormFieldText(s->head, 2, ::GetTabField(text, 1));
  }
}

// Moves the edit record to another field. The old field's text is stored first, while currentField
// still names it; otherwise the input would be lost or land in the wrong field.
void Attach(RowWindowState* s, int16_t field, bool selectAll) {
  if (s->currentField == 0)
    StoreEditText(s->edit, s->head, 2);
  else
    StoreEditText(s->edit, s->rows, s->currentField);
  s->currentField = field;
  if (field == 0)
    AttachEditToField(s->edit, s->head, GetWindowPort(s->headPane), 2);
  else
    AttachEditToField(s->edit, s->rows, GetWindowPort(s->window), field);
  if (selectAll) TESetSelect(0, TEGetTextLength(s->edit), s->edit);
  InvalWindowPane(s->window, kMainPane);
  InvalWindowPane(s->headPane, kMainPane);
}

// Called after each edit, so the form holds the current text and the window counts as modified.
// Only a connection needs a new title, as its net name is part of it.
void KeepEditText(RowWindowState* s) {
  if (s->currentField == 0) {
    StoreEditText(s->edit, s->head, 2);
    if (!IsSection(s)) SetWTitle(s->window, Title(s));
  } else {
    StoreEditText(s->edit, s->rows, s->currentField);
  }
  s->modified = true;
}

// The row's removal, as the package window's Delete would do it.
void DeleteRow(RowWindowState* s) {
  if (IsSection(s)) {
    DeletePackageSection(s->package, s->rowNumber);
  } else {
    Handle node = GetHiddenConnection(s->package, -s->rowNumber);
    UnlinkHiddenConnection(s->package, node);
    DisposeHiddenConnection(node);
  }
}

// Writes the forms to the package. With deleteWhenInvalid a row without a class ID, or an invalid
// connection, is deleted instead; that case must run even when nothing was modified, since the
// user may have agreed to drop an untouched invalid row.
void CommitRow(RowWindowState* s, bool deleteWhenInvalid) {
  if (!s->modified && !deleteWhenInvalid) return;
  if (s->currentField == 0)
    StoreEditText(s->edit, s->head, 2);
  else
    StoreEditText(s->edit, s->rows, s->currentField);
  std::string headText = UpperAscii(TrimBlanks(GetFormFieldText(s->head, 2)));
  bool removed = false;
  if (IsSection(s)) {
    uint32_t classId = uint32_t(std::strtoul(headText.c_str(), nullptr, 10));
    if (classId == 0 && deleteWhenInvalid) {
      DeleteRow(s);
      removed = true;
    } else {
      std::string swaps;
      uint16_t pairs = 0;
      for (int16_t r = 0; r < s->rowCount; ++r) {
        std::string a = UpperAscii(TrimBlanks(GetFormFieldText(s->rows, int16_t(2 * r + 1))));
        std::string b = UpperAscii(TrimBlanks(GetFormFieldText(s->rows, int16_t(2 * r + 2))));
        // A pair with one blank half is dropped and the rest close up: rows 1/2, 3/blank and 4/5
        // are stored as 1, 2, 4, 5 with a pair count of 2.
        if (a.empty() || b.empty()) continue;
        swaps += (pairs ? "\t" : "") + a + "\t" + b;
        ++pairs;
      }
      Handle text = swaps.empty() ? 0 : NewTextHandle(swaps);
      PackageSection* section = SectionAt(s->package, s->rowNumber);
      // The section owns its swap text, so the old handle is released before the new one replaces
      // it. Without any pair the handle is 0 and the count is 0 too.
      if (section->pinSwaps) DisposeHandle(section->pinSwaps);
      section->pinSwaps = text;
      section->pairCount = text ? pairs : 0;
      section->classId = classId;
    }
  } else {
    std::string text = headText;
    for (int16_t r = 1; r <= s->rowCount; ++r) {
      std::string pin = UpperAscii(TrimBlanks(GetFormFieldText(s->rows, r)));
      // Blank pin rows are skipped, so the stored text has no empty fields between pins.
      if (!pin.empty()) text += "\t" + pin;
    }
    Handle node = GetHiddenConnection(s->package, -s->rowNumber);
    // The text is set before the validity check, because the check looks at the node and not at
    // the form.
    SetHiddenConnectionText(node, text);
    if (deleteWhenInvalid && !IsValidHiddenConnection(node)) {
      DeleteRow(s);
      removed = true;
    }
  }
  s->modified = false;
  if (removed) {
    // The number is saved first, as RowDeleted needs it to renumber the other windows. With 0 in
    // its place this state matches neither test there and stays alive for the caller, which
    // disposes it itself.
    int row = s->rowNumber;
    WindowRef packageWindow = s->packageWindow;
    s->rowNumber = 0;  // gone: renumbering leaves it alone
    RowDeleted(packageWindow, row);
  }
  PackageRowsChanged(s->packageWindow);
}

// Leaves gRows first, so that messages sent while the window is being destroyed find no state.
// Nothing is committed here, and the state must not be used afterwards.
void DisposeRowWindow(RowWindowState* s) {
  gRows.erase(std::remove(gRows.begin(), gRows.end(), s), gRows.end());
  TEDispose(s->edit);
  DisposeWindow(s->window);
  DisposeFieldForm(s->head);
  DisposeFieldForm(s->rows);
  delete s;
}

// True when the close was refused.
bool CloseRowWindow(RowWindowState* s, bool ask) {
  bool proceed = false;
  // Without asking, proceed stays false: changes are committed, but an invalid row is kept.
  if (ask) {
    if (s->currentField == 0)
      StoreEditText(s->edit, s->head, 2);
    else
      StoreEditText(s->edit, s->rows, s->currentField);
    std::string headText = TrimBlanks(GetFormFieldText(s->head, 2));
    const char* question = nullptr;
    if (IsSection(s)) {
      if (std::strtoul(headText.c_str(), nullptr, 10) == 0)
        question = "A component section must have a non-zero Class ID.  If you proceed, the section will be deleted.";
    } else if (headText.empty()) {
      question = "A net item must have a valid net name.  If you proceed, the net item will be deleted.";
    } else {
      bool anyPin = false;
      for (int16_t r = 1; r <= s->rowCount; ++r) anyPin = anyPin || !TrimBlanks(GetFormFieldText(s->rows, r)).empty();
      if (!anyPin) question = "A net item must have a valid pin number.  If you proceed, the net item will be deleted.";
    }
    if (question) {
      proceed = ConfirmProceed(question);
      if (!proceed) {
        SelectWindow(s->window);
        return true;
      }
    }
  }
  CommitRow(s, proceed);
  DisposeRowWindow(s);
  return false;
}

// Return and TAB both move to the next field. They differ in the last one: with three pin-swap
// rows, Return in field 6 adds a fourth row and goes to field 7, while TAB goes back to the head
// field.
void RowKey(RowWindowState* s, int16_t key, bool control) {
  if (HandleDeleteKey(s->window, key, false)) return;
  bool wasReturn = key == kReturnKey;
  if (wasReturn) key = kTabKey;
  int32_t start = 0, end = 0;
  TEGetSelection(s->edit, &start, &end);
  if (!RowKeyAccepted(IsSection(s) && s->currentField == 0, key, control, TEGetTextLength(s->edit), end - start)) {
    MessageBeep(0);
    return;
  }
  if (key != kTabKey) {
    TEKey(key, s->edit);
    KeepEditText(s);
    return;
  }
  int16_t fields = int16_t(s->rowCount * FieldsPerRow(s));
  if (s->currentField == 0) {
    Attach(s, 1, true);
  } else if (s->currentField < fields) {
    Attach(s, int16_t(s->currentField + 1), true);
  } else if (wasReturn) {
    AddInputRow(s);
    Attach(s, int16_t(fields + 1), true);
  } else {
    Attach(s, 0, true);
  }
}

void DrawArea(FieldForm* form, const Rect& area, TEHandle edit, bool focused) {
  DrawFormEntries(form, area);
  if (focused) TEUpdate(&area, edit);
}

uint8_t HeadPaneProc(WindowRef pane, const WindowMessage* message) {
  RowWindowState* s = StateOf(pane);
  if (!s) return 0;
  switch (message->kind) {
    case kUpdateMessage:
      EraseRect(&message->updateRect);
      DrawArea(s->head, message->updateRect, s->edit, s->currentField == 0);
      return 1;
    case kMouseDownMessage:
    case kDoubleClickMessage: {
      int16_t hit = FormEntryAtPoint(s->head, message->where);
      if (hit == 2) {
        // The record is moved before TEClick, so the click places the caret in the text of the
        // field that was hit.
        if (s->currentField != 0) Attach(s, 0, false);
        TEClick(message->where, message->shiftDown, s->edit);
      }
      return 1;
    }
    default:
      return 0;
  }
}

uint8_t RowWindowProc(WindowRef window, const WindowMessage* message) {
  RowWindowState* s = StateOf(window);
  if (!s) return 0;
  switch (message->kind) {
    case kIdleMessage:
      TEIdle(s->edit);
      return 0;
    case kCloseBoxMessage:
      // This may dispose the state, so nothing may touch it afterwards.
      CloseRowWindow(s, true);
      return 1;
    case kActivateMessage:
      if (message->activating)
        TEActivate(s->edit);
      else
        TEDeactivate(s->edit);
      return 0;
    case kUpdateMessage: {
      if (message->pane != kMainPane) return 0;
      Rect area = message->updateRect;
      InsetRect(&area, -2, -2);
      FillRect(&area, &qd.gray);
      DrawArea(s->rows, message->updateRect, s->edit, s->currentField != 0);
      return 1;
    }
    case kMouseDownMessage:
    case kDoubleClickMessage: {
      if (message->pane != kMainPane) return 0;
      int16_t hit = FormEntryAtPoint(s->rows, message->where);
      if (hit) {
        if (hit != s->currentField) Attach(s, hit, false);
        TEClick(message->where, message->shiftDown, s->edit);
      }
      return 1;
    }
    case kKeyMessage:
      RowKey(s, message->key, message->controlDown);
      return 1;
    case kCommandMessage:
      switch (message->command) {
        case kCutRowsCommand:
        case kCopyRowsCommand:
          ClearPackagerClipboards();
          TECopy(s->edit);
          PutScrapText(Win1252ToUtf8(TEGetScrapText()));
          if (message->command == kCutRowsCommand) TEDelete(s->edit);
          KeepEditText(s);
          return 1;
        case kDeleteRowsCommand:
          TEDelete(s->edit);
          KeepEditText(s);
          return 1;
        case kPasteRowsCommand: {
          bool classId = IsSection(s) && s->currentField == 0;
          // Pasted characters pass the same filter as typed ones. Length and selection are given
          // as 0 so that the filter judges the character alone; the length limit is passed
          // separately.
          if (PasteScrapIntoField(
                  s->edit, [classId](uint8_t c) { return RowKeyAccepted(classId, c, false, 0, 0); },
                  classId ? kClassIdLimit : kNameLimit))
            KeepEditText(s);
          return 1;
        }
        case kCreateCommand: {
          AddInputRow(s);
          // Goes to the first field of the new row: with four rows now present, field 7 for a
          // section and field 4 for a connection.
          Attach(s, int16_t((s->rowCount - 1) * FieldsPerRow(s) + 1), true);
          return 1;
        }
        default:
          return 0;
      }
    default:
      return 0;
  }
}

bool AdjustRowWindowMenus(MenuAdjustRecord* record) {
  PrepareMenuItem(record);
  RowWindowState* s = StateOf(record->window);
  int32_t start = 0, end = 0;
  // Without a state both ends stay 0, which leaves Cut, Copy and Delete disabled.
  if (s) TEGetSelection(s->edit, &start, &end);
  switch (record->command) {
    case kCutRowsCommand:
    case kCopyRowsCommand:
    case kDeleteRowsCommand:
      record->enabled = end > start;
      break;
    case kPasteRowsCommand:
      record->enabled = TEGetScrapLength() > 0;
      break;
    case kCreateCommand:
      record->enabled = 1;
      StringToPStr(s && IsSection(s) ? "Create Pin-Swap Field" : "Create Pin Field", record->itemText);
      break;
    default:
      if (!AdjustCommonMenuItem(record)) record->enabled = 0;
  }
  FinishMenuItem(record);
  return true;
}

}  // namespace

// Opens the window of a row, or brings it to the front if it is already open, so that a row never
// has two windows with competing input. Returns null when the window cannot be created.
WindowRef OpenRowWindow(WindowRef packageWindow, Handle package, int rowNumber, const std::string& packageTitle) {
  for (RowWindowState* s : gRows)
    if (s->packageWindow == packageWindow && s->rowNumber == rowNumber) {
      SelectWindow(s->window);
      return s->window;
    }
  auto* s = new RowWindowState;
  s->packageWindow = packageWindow;
  s->package = package;
  s->rowNumber = rowNumber;
  s->packageTitle = packageTitle;
  s->head = BuildPackageFieldForm(rowNumber > 0 ? kSectionHeadLayout : kConnectionHeadLayout);
  s->rows = new FieldForm;
  Rect frame;
  GetWindowBounds(packageWindow, &frame);
  frame = Rect{int16_t(frame.top + kCascade), int16_t(frame.left + kCascade),
               int16_t(frame.top + kCascade + kRowHeightAtOpen), int16_t(frame.left + kCascade + kRowWidth)};
  for (RowWindowState* other : gRows)
    if (other->packageWindow == packageWindow) {
      Rect b;
      GetWindowBounds(other->window, &b);
      Rect moved{int16_t(b.top + kCascade), int16_t(b.left + kCascade), int16_t(b.top + kCascade + kRowHeightAtOpen),
                 int16_t(b.left + kCascade + kRowWidth)};
      Rect fitted = moved;
      // A place 18 down and right of another row window of the same package is taken only if it
      // fits the desktop unchanged. The last one that fits wins; if none does, the place beside
      // the package window stays.
      if (FitRectToDesktop(&fitted) && std::memcmp(&fitted, &moved, sizeof moved) == 0) frame = moved;
    }
  s->window = NewDocumentWindow(&frame, "", false, kRowWindowKind,
                                kWindowCloseBox | kWindowGrowBox | kWindowVerticalScrollBar, RowWindowProc, s);
  if (!s->window) {
    DisposeFieldForm(s->head);
    DisposeFieldForm(s->rows);
    delete s;
    return nullptr;
  }
  // Registered before the head pane, rows and title are set up, because the window procedures find
  // their state through this list.
  gRows.push_back(s);
  SetWindowDrawingInset(s->window, 0, kHeadHeight);
  Rect headBounds{0, 0, kHeadHeight, kRowWidth};
  s->headPane = NewChildWindow(s->window, &headBounds, kHeadPaneKind, HeadPaneProc, s);
  // FillRowForm needs this first blank row, and the title and edit record below need the filled
  // head field.
  AddInputRow(s);
  FillRowForm(s);
  SetWTitle(s->window, Title(s));
  SetPortWindowPort(s->headPane);
  Rect none{0, 0, 0, 0};
  s->edit = TENew(&none, &none);
  // Attach is not used here: it would first store the new record's text over the head field just
  // filled.
  AttachEditToField(s->edit, s->head, GetWindowPort(s->headPane), 2);
  TESetSelect(0, TEGetTextLength(s->edit), s->edit);
  SetMenuAdjustHook(s->window, AdjustRowWindowMenus);
  ShowWindow(s->window);
  SelectWindow(s->window);
  return s->window;
}

// Writes modified rows without deleting invalid ones, so no row is renumbered. Returns whether
// there was anything to write.
bool CommitRowWindows(WindowRef packageWindow) {
  bool any = false;
  for (RowWindowState* s : std::vector<RowWindowState*>(gRows))
    if (s->packageWindow == packageWindow && s->modified) {
      CommitRow(s, false);
      any = true;
    }
  return any;
}

bool RowWindowsModified(WindowRef packageWindow) {
  for (RowWindowState* s : gRows)
    if (s->packageWindow == packageWindow && s->modified) return true;
  return false;
}

// False means that a close was refused; windows closed before that stay closed. Note that
// CloseRowWindow returns the opposite sense.
bool CloseRowWindows(WindowRef packageWindow, bool ask) {
  for (RowWindowState* s : std::vector<RowWindowState*>(gRows)) {
    // Walks a copy, as closing changes gRows. A state may have gone since the copy was made, so it
    // is looked up before it is read.
    if (std::find(gRows.begin(), gRows.end(), s) == gRows.end() || s->packageWindow != packageWindow) continue;
    if (CloseRowWindow(s, ask)) return false;
  }
  return true;
}

// Closes the deleted row's window without committing its input and moves later rows of the same
// kind one nearer to zero. Deleting section 2 turns 3 into 2; deleting connection -2 turns -3 into
// -2.
void RowDeleted(WindowRef packageWindow, int rowNumber) {
  for (RowWindowState* s : std::vector<RowWindowState*>(gRows)) {
    if (s->packageWindow != packageWindow) continue;
    if (s->rowNumber == rowNumber) {
      DisposeRowWindow(s);
    } else if ((rowNumber > 0 && s->rowNumber > rowNumber) || (rowNumber < 0 && s->rowNumber < rowNumber)) {
      s->rowNumber += rowNumber > 0 ? -1 : 1;
      SetWTitle(s->window, Title(s));
    }
  }
}

// Follows a section moved within the list, with the ones between shifting by one. From 2 to 4: 2
// becomes 4, 3 becomes 2 and 4 becomes 3. Connection windows are left alone.
void SectionMoved(WindowRef packageWindow, int from, int to) {
  for (RowWindowState* s : gRows) {
    if (s->packageWindow != packageWindow || s->rowNumber <= 0) continue;
    int n = s->rowNumber;
    if (n == from)
      n = to;
    else if (from < to && n > from && n <= to)
      --n;
    else if (to < from && n >= to && n < from)
      ++n;
    if (n == s->rowNumber) continue;
    s->rowNumber = n;
    SetWTitle(s->window, Title(s));
  }
}

void RetitleRowWindows(WindowRef packageWindow, const std::string& packageTitle) {
  for (RowWindowState* s : gRows)
    if (s->packageWindow == packageWindow) {
      s->packageTitle = packageTitle;
      SetWTitle(s->window, Title(s));
    }
}

// Editing and movement keys pass before the length test, so a full field can still be left or
// shortened.
bool RowKeyAccepted(bool classIdField, int16_t key, bool control, int32_t length, int32_t selected) {
  if (key == kReturnKey) key = kTabKey;
  if (key == kBackspaceKey || key == kTabKey || key == kRightArrowKey || key == kLeftArrowKey) return true;
  if (key == ',' || key == kDeleteKey || control || key < 32 || key > 255) return false;
  // Typing replaces the selection, so that part does not count: a 17-character name refuses
  // another key, but accepts it with one character selected.
  if (length - selected + 1 > (classIdField ? kClassIdLimit : kNameLimit)) return false;
  if (classIdField && !(key >= '0' && key <= '9')) return false;
  return true;
}

std::string RowWindowFieldText(WindowRef rowWindow, int16_t field) {
  RowWindowState* s = StateOf(rowWindow);
  if (!s) return {};
  // The field being edited is read from the edit record, which holds its live text; the others are
  // read from the forms.
  if (field == s->currentField) return TEGetText(s->edit);
  return field == 0 ? GetFormFieldText(s->head, 2) : GetFormFieldText(s->rows, field);
}

}  // namespace packager
