/*
 * Shows one package for editing: a form of text fields in a pane at the top and, below it, a
 * scrolling list of either its sections or its hidden connections. Opening loads the entry's
 * stored record into a working record, and edits go there. CommitPackageWindow serializes it back
 * to the entry on deactivation and on closing. Form edits travel from the edit record to the form
 * and then to the working record through CommitFormField. Focus is either in the form or in the
 * rows and decides what keys and menu commands act on. Messages reach the shared state through
 * StateOf, for the window and its pane alike.
 */
#include "packager/windows/PackageWindow.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "packager/forms/FieldForm.h"
#include "packager/model/PackageModel.h"
#include "packager/model/StoredPackage.h"
#include "packager/shell/PackagerShell.h"
#include "packager/windows/PackageListWindow.h"
#include "packager/windows/RowTracking.h"
#include "packager/windows/RowWindow.h"
#include "platform/core/Strings.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Scrap.h"
#include "platform/ui/TextEdit.h"

namespace packager {

// Made by OpenPackageWindow and deleted by ClosePackageWindow; the entry's packageWindow points to
// it in between, so an entry has at most one window.
struct PackageWindowState {
  PackageListEntry* entry = nullptr;
  // The working record, owned here. The entry's stored record stays unchanged until
  // CommitPackageWindow replaces it.
  Handle package = 0;
  WindowRef window = nullptr;
  WindowRef formPane = nullptr;
  // True when keys go to the edit record, false when the rows have the focus. SetFocus clears the
  // row selection when it turns this on.
  bool formFocused = true;
  FieldForm* form = nullptr;
  TEHandle edit = nullptr;
  // Set by edits to the working record and cleared once they are stored in the entry or thrown
  // away by a revert.
  bool modified = false;
  // The form entry that the edit record is attached to, numbered from 1 like the entries in
  // kFields.
  int16_t currentField = 2;
  // The last result of ShapeIndex. It starts at -1, which ShapeIndex never returns, so the first
  // UpdateShapeCaptions always fills the captions, even for an unknown shape (0).
  int shapeIndex = -1;
  PackageList currentList = kSectionList;
  // While a section is moved with the secondary button: its row and the row
  // whose edge marks the drop place (-1 when none is marked).
  int32_t moveSource = -1, moveMark = -1;
};

namespace {

// Differs from kPackageWindowKind so that StateOf can tell the pane from the window and step up to
// the parent.
constexpr int16_t kFormPaneKind = 105;
constexpr int16_t kFormHeight = 120;
constexpr int16_t kContentWidth = 412, kContentHeight = 244;
constexpr int16_t kCascade = 18;
constexpr int16_t kRowTextSize = 10;
// These and the pop-ups below are form entry numbers from 1; index the entries vector with the
// number less one.
constexpr int16_t kSectionsRadio = 17, kConnectionsRadio = 18;
constexpr int16_t kShapePopUp = 8, kStylePopUp = 11;
// Menu IDs are multiples of 100, because ChooseShapeOrStyle splits a command into its hundreds
// (the menu) and the remainder (the item).
constexpr int16_t kShapeMenuId = 700, kFlatPackMenuId = 1000;
// Flat pack styles are numbered from 21 in the field while their menu items start at 1: item 3
// stands for style "23".
constexpr int kFlatPackStyleOffset = 20;

// Ties a form entry to its text field in the package record, with the longest text that may be
// typed and whether it is stored in upper case.
struct FieldMap {
  int16_t entry;
  int textField;
  int32_t limit;
  bool upper;
};
// CommitFormField, OpenPackageWindow and FormKeyAccepted all go through this table, so an editable
// entry missing here would be neither loaded nor stored, and typing in it would have no length
// limit.
constexpr FieldMap kFields[] = {
    {2, kPackageNameField, 17, false},
    {4, kDesignatorPrefixField, 8, true},
    {7, kShapeField, 56, true},
    {10, 4, 56, false},
    {13, 5, 56, false},
    {15, 6, 56, false},
};

// The order counts: a shape's place plus one is its row in kCaptions, chooses its style menu and
// gives its item in the shape menu. Names must be in upper case, since ShapeIndex raises just the
// typed side.
const char* const kShapes[] = {"ARRY",  "CCP",  "EURO", "FLTPK", "HDBS", "HDIP",    "HEDGCON", "HSMDIP", "HSOT",
                               "PADPR", "PADS", "TOS",  "VDBS",  "VDIP", "VEDGCON", "VSMDIP",  "VSOT"};
// Row 0 serves a shape that is not in kShapes; rows 1 to 17 follow the order of kShapes. An empty
// caption leaves its label blank.
const char* const kCaptions[18][3] = {
    {"PN{}", "SP{}", "HT{}"},
    {"Horiz. Pins", "Spacing", "Vert. Pins"},
    {"Style", "", ""},
    {"Style", "Hole Size", ""},
    {"Style", "", ""},
    {"Pin Count", "Hole Size", ""},
    {"Pin Count", "Row Space", ""},
    {"Pin Count", "Spacing", "Pin Width"},
    {"Pin Count", "Row Space", ""},
    {"Pin Count", "Row Space", ""},
    {"Pad Size", "Hole Size", "Spacing"},
    {"Pad Size", "Hole Size", ""},
    {"Pin Count", "Hole Size", ""},
    {"Pin Count", "Hole Size", ""},
    {"Pin Count", "Row Space", ""},
    {"Pin Count", "Spacing", "Pin Width"},
    {"Pin Count", "Row Space", ""},
    {"Pin Count", "Row Space", ""},
};
// The label entries that stand before the fields 10, 13 and 15, whose captions depend on the
// shape.
constexpr int16_t kCaptionEntries[3] = {9, 12, 14};

// Zero until the first package window measures the row font. Drawing and mouse tracking divide by
// the height, so it must be set before a window is shown.
int16_t gRowHeight = 0, gRowBaseline = 0;
// The section and connection clipboard: a package record holding copied rows.
Handle gRowClipboard = 0;

// Null for an entry that is not an editable field; callers must test for it.
const FieldMap* FieldOf(int16_t entry) {
  for (const FieldMap& f : kFields)
    if (f.entry == entry) return &f;
  return nullptr;
}

// Accepts the package window or its form pane and gives null for a null window or one of another
// kind, so the procedures can be handed either.
PackageWindowState* StateOf(WindowRef window) {
  if (!window) return nullptr;
  if (GetWindowKind(window) == kFormPaneKind) window = GetWindowParent(window);
  return window && GetWindowKind(window) == kPackageWindowKind ? static_cast<PackageWindowState*>(GetWRefCon(window))
                                                               : nullptr;
}

// Null while the entry has no open window.
PackageWindowState* StateOf(PackageListEntry* entry) { return static_cast<PackageWindowState*>(entry->packageWindow); }

// The zero afterwards matters: a handle other than zero is what Paste takes as rows to paste.
void ClearRowClipboard() {
  DisposePackageRecord(gRowClipboard);
  gRowClipboard = 0;
}

// Used both for measuring the row height and for drawing, so that the two agree.
void SetRowFont() {
  TextFont(applFont);
  TextSize(kRowTextSize);
  TextFace(0);
}

int32_t RowCount(PackageWindowState* s) {
  return s->currentList == kSectionList ? PackageOf(s->package)->sectionCount : CountHiddenConnections(s->package);
}

// Rows count from 0 here while sections and hidden connections count from 1, hence row + 1. The
// selection is kept in the records' own flags rather than in the window state.
bool RowSelected(PackageWindowState* s, int32_t row) {
  if (s->currentList == kSectionList) {
    PackageSection* section = SectionAt(s->package, row + 1);
    return section && (section->flags & kSectionSelected);
  }
  Handle node = GetHiddenConnection(s->package, row + 1);
  return node && (HandleAs<HiddenConnection>(node)->flags[1] & kHiddenSelected);
}

// A row number past the end is ignored, and nothing is redrawn; callers invalidate after their
// last change.
void SelectRow(PackageWindowState* s, int32_t row, bool select) {
  if (s->currentList == kSectionList) {
    if (PackageSection* section = SectionAt(s->package, row + 1)) {
      if (select)
        section->flags |= kSectionSelected;
      else
        section->flags &= ~kSectionSelected;
    }
    return;
  }
  if (Handle node = GetHiddenConnection(s->package, row + 1)) {
    uint8_t& flags = HandleAs<HiddenConnection>(node)->flags[1];
    flags = select ? uint8_t(flags | kHiddenSelected) : uint8_t(flags & ~kHiddenSelected);
  }
}

// Works on the current list, so it must run before currentList changes if the old list's selection
// is to go.
void DeselectRows(PackageWindowState* s) {
  for (int32_t r = 0; r < RowCount(s); ++r) SelectRow(s, r, false);
}

int32_t CountSelectedRows(PackageWindowState* s) {
  int32_t n = 0;
  for (int32_t r = 0; r < RowCount(s); ++r) n += RowSelected(s, r);
  return n;
}

std::string RowText(PackageWindowState* s, int32_t row) {
  if (s->currentList == kSectionList) {
    PackageSection* section = SectionAt(s->package, row + 1);
    char head[64];
    // Rows are lettered from A: row 0 is (A) and row 25 is (Z), the last one that the limit of 26
    // sections allows.
    std::snprintf(head, sizeof head, "(%c)   Class ID: %11d", char('A' + row), int32_t(section->classId));
    std::string text = head;
    if (section->pairCount) {
      text += "   Pin Swaps: ";
      std::string swaps = HandleText(section->pinSwaps);
      // The swaps are one tab-separated text with two fields to a pair: pair 3 is in fields 5 and
      // 6.
      for (int p = 1; p <= section->pairCount; ++p)
        text += "(" + ::GetTabField(swaps, 2 * p - 1) + "," + ::GetTabField(swaps, 2 * p) + ")  ";
    }
    return text;
  }
  Handle node = GetHiddenConnection(s->package, row + 1);
  std::string net = GetHiddenConnectionNet(node);
  return net.empty() ? "Unnamed Net" : net;
}

// One signed number serves both lists in calls to the row windows: section row 0 is 1, connection
// row 0 is -1. DeleteSelectedRows follows the same rule.
int RowNumberOf(PackageWindowState* s, int32_t row) {
  return s->currentList == kSectionList ? int(row + 1) : -int(row + 1);
}

void OpenSelectedRowWindows(PackageWindowState* s) {
  int32_t count = CountSelectedRows(s);
  // A true answer means that the windows are not to be opened.
  if (ConfirmOpenWindows(count)) return;
  for (int32_t r = 0; r < RowCount(s); ++r)
    if (RowSelected(s, r)) OpenRowWindow(s->window, s->package, RowNumberOf(s, r), GetWTitle(s->window));
}

// Also sets the scrolling extent again from the row count, so call it after rows are added or
// removed. An empty list still gets an extent one pixel high.
void InvalidateRows(PackageWindowState* s) {
  InvalWindowPane(s->window, kMainPane);
  Rect extent{0, 0, int16_t(std::max<int32_t>(1, RowCount(s) * gRowHeight)), kContentWidth};
  SetWindowExtent(s->window, &extent);
}

void DrawRows(PackageWindowState* s, const Rect& area) {
  SetRowFont();
  bool front = FrontWindow() == s->window;
  // Draws just the rows that touch the area. With rows 12 high and an area from 30 to 50, it
  // starts at row 2 (top 24) and stops at row 5 (top 60).
  for (int32_t row = std::max<int32_t>(0, area.top / gRowHeight); row < RowCount(s); ++row) {
    Rect r{int16_t(row * gRowHeight), 0, int16_t((row + 1) * gRowHeight), 2000};
    if (r.top > area.bottom) break;
    EraseRect(&r);
    Str255 text;
    MoveTo(2, int16_t(r.bottom - gRowBaseline));
    // A Str255 holds 255 characters at most, so longer text is cut before the conversion.
    StringToPStr(RowText(s, row).substr(0, 255), text);
    DrawString(text);
    if (s->currentList == kConnectionList) {
      std::string all = GetHiddenConnectionText(GetHiddenConnection(s->package, row + 1));
      std::string pins;
      // The pins start at tab field 2 of the connection's text; a separator goes before each one
      // but the first.
      for (int n = 2; HasTabField(all, n); ++n) pins += (n > 2 ? ",  " : "") + ::GetTabField(all, n);
      // The pins begin in a column set by the width of 19 sample characters, so they line up
      // whatever the length of the net name.
      MoveTo(int16_t(TextWidth("12345678901234567  ", 0, 19) + 2), int16_t(r.bottom - gRowBaseline));
      StringToPStr(pins.substr(0, 255), text);
      DrawString(text);
    }
    // The selection shows in the front window alone, which is why activation and deactivation both
    // invalidate the pane.
    if (front && RowSelected(s, row)) InvertRect(&r);
    if (row == s->moveSource) InvertRect(&r);
  }
  if (s->moveMark >= 0) {
    // A 2-pixel line on the edge of the marked row that faces the source.
    int16_t edge = int16_t((s->moveMark + (s->moveMark > s->moveSource ? 1 : 0)) * gRowHeight);
    // With rows 12 high, dragging row 1 down to row 3 draws from 46 to 48, the bottom of row 3;
    // dragging row 3 up to row 1 draws from 12 to 14, the top of row 1.
    Rect line{int16_t(s->moveMark > s->moveSource ? edge - 2 : edge), 0,
              int16_t(s->moveMark > s->moveSource ? edge : edge + 2), 2000};
    InvertRect(&line);
  }
}

// Reads the shape from the form and not from the record, so StoreEditText must have run first when
// the shape field is being edited.
void UpdateShapeCaptions(PackageWindowState* s) {
  int index = ShapeIndex(GetFormFieldText(s->form, 7));
  // Typing that leaves the shape index as it was, such as one unknown name after another, causes
  // no redraw.
  if (index == s->shapeIndex) return;
  s->shapeIndex = index;
  for (int k = 0; k < 3; ++k) SetFormFieldText(s->form, kCaptionEntries[k], ShapeCaption(index, k));
  // Shapes 2, 3 and 4 (CCP, EURO, FLTPK) get menus 800, 900 and 1000. Other shapes get 0, which
  // makes PopUpFormMenu do nothing.
  int16_t styleMenu = (index >= 2 && index <= 4) ? int16_t((index + 6) * 100) : 0;
  s->form->entries[10].menuId = styleMenu;  // entry 11, the style pop-up
  if (s->formPane) InvalWindowPane(s->formPane, kMainPane);
}

void MarkModified(PackageWindowState* s) { s->modified = true; }

// Takes the edited text into the form and then, trimmed and raised to upper case where the table
// says so, into the working record. The form keeps the text as typed, so a blank at the end does
// not vanish while the person is still typing.
void CommitFormField(PackageWindowState* s) {
  const FieldMap* f = FieldOf(s->currentField);
  if (!f) return;
  StoreEditText(s->edit, s->form, s->currentField);
  std::string value = TrimBlanks(GetFormFieldText(s->form, s->currentField));
  if (f->upper) value = UpperAscii(value);
  SetPackageTextField(s->package, f->textField, value);
  // The name is also the window title, and the row windows carry it in theirs, so both follow each
  // keystroke.
  if (s->currentField == 2) {
    SetWTitle(s->window, value.empty() ? kUnnamedPackage : value);
    RetitleRowWindows(s->window, GetWTitle(s->window));
  }
  if (s->currentField == 7) UpdateShapeCaptions(s);
  MarkModified(s);
}

// Does not store the field being left: code that changes the edit text must call CommitFormField
// before the focus moves on.
void FocusField(PackageWindowState* s, int16_t field, bool selectAll) {
  s->currentField = field;
  AttachEditToField(s->edit, s->form, GetWindowPort(s->formPane), field);
  if (selectAll) TESetSelect(0, TEGetTextLength(s->edit), s->edit);
  InvalWindowPane(s->formPane, kMainPane);
}

void SetFocus(PackageWindowState* s, bool form) {
  if (s->formFocused == form) return;
  s->formFocused = form;
  // Rows lose their selection when the form takes over, so Cut, Copy and Delete have one clear
  // target. Code that selects rows calls SetFocus(s, false) first for the same reason.
  if (form) {
    DeselectRows(s);
    InvalidateRows(s);
    if (FrontWindow() == s->window) TEActivate(s->edit);
  } else {
    TEDeactivate(s->edit);
  }
  InvalWindowPane(s->formPane, kMainPane);
}

void SwitchPackageList(PackageWindowState* s, PackageList list, bool focusList) {
  if (list != s->currentList) {
    // The old list's selection is cleared while currentList still names it; otherwise its flags
    // would stay set and show again on switching back.
    if (!s->formFocused) DeselectRows(s);
    s->currentList = list;
    InvalWindowPane(s->formPane, kMainPane);
    ScrollWindowTo(s->window, 0, 0);
    InvalidateRows(s);
  }
  if (focusList) SetFocus(s, false);
}

// Draws a 10-pixel circle with the caption 14 pixels from the left; when on, an inset of 3 leaves
// a dot 4 pixels wide.
void DrawRadio(PackageWindowState* s, int16_t entry, bool on) {
  Rect r = GetFormEntryRect(s->form, entry);
  Rect circle{int16_t(r.top + 1), r.left, int16_t(r.top + 11), int16_t(r.left + 10)};
  EraseRect(&r);
  FrameOval(&circle);
  if (on) {
    Rect dot = circle;
    InsetRect(&dot, 3, 3);
    PaintOval(&dot);
  }
  Rect text{r.top, int16_t(r.left + 14), r.bottom, r.right};
  const std::string& caption = s->form->entries[size_t(entry - 1)].text;
  TextFont(s->form->entries[size_t(entry - 1)].font);
  TextSize(8);
  TETextBox(caption.data(), int32_t(caption.size()), &text, teFlushLeft, kTETextBoxNoWrap);
}

// A shape or a style chosen from the form's pop-ups (command = menu id + item).
void ChooseShapeOrStyle(PackageWindowState* s, uint16_t command) {
  // Command 705 gives group 700 and item 5. A menu of 100 items or more would run into the next
  // group.
  int group = command / 100 * 100, item = command - group;
  SetFocus(s, true);
  if (group == kShapeMenuId) {
    // Item 1 puts in a prefix for the person to complete, so the caret goes to its end and the
    // focus stays in the field; other items are complete and move on to the next field.
    std::string text = item == 1 ? std::string("\\F.") : GetMenuItemText(GetMenuHandle(kShapeMenuId), int16_t(item));
    FocusField(s, 7, false);
    TESetText(text.data(), int32_t(text.size()), s->edit);
    TESetSelect(int32_t(text.size()), int32_t(text.size()), s->edit);
    CommitFormField(s);
    if (item != 1) FocusField(s, NextEditableField(s->form, 7), true);
    return;
  }
  // A style is stored as plain digits: item 3 gives "3", or "23" from the flat pack menu.
  std::string number = std::to_string(item + (group == kFlatPackMenuId ? kFlatPackStyleOffset : 0));
  FocusField(s, 10, false);
  TESetText(number.data(), int32_t(number.size()), s->edit);
  CommitFormField(s);
  FocusField(s, NextEditableField(s->form, 10), true);
}

// Pops up the shape or style menu of a pop-up entry, its current item marked.
void PopUpFormMenu(PackageWindowState* s, int16_t entry) {
  int16_t menuId = s->form->entries[size_t(entry - 1)].menuId;
  MenuRef menu = menuId ? GetMenuHandle(menuId) : nullptr;
  if (!menu) return;
  int16_t marked = 0;
  if (menuId == kShapeMenuId) {
    // The first listed shape is item 3 of the menu: ARRY has index 1 and so marks item 3. An
    // unknown shape marks nothing.
    if (s->shapeIndex > 0) marked = int16_t(s->shapeIndex + 2);
  } else {
    std::string text = GetFormFieldText(s->form, 10);
    int number = std::atoi(text.c_str()) - (menuId == kFlatPackMenuId ? kFlatPackStyleOffset : 0);
    int shown = number + (menuId == kFlatPackMenuId ? kFlatPackStyleOffset : 0);
    // The text must be exactly the number a menu choice would write, so "05" or "5x" marks nothing
    // although atoi reads 5 from both.
    if (number >= 1 && number <= CountMenuItems(menu) && text == std::to_string(shown)) marked = int16_t(number);
  }
  if (marked) CheckMenuItem(menu, marked, true);
  Rect r = GetFormEntryRect(s->form, entry);
  Point where{r.bottom, r.left};
  LocalToGlobal(&where);
  uint16_t chosen = PopUpMenuSelect(menu, where);
  // The mark is taken off again because the menu belongs to the menu ID and not to this window; it
  // would otherwise still be there at the next pop-up.
  if (marked) CheckMenuItem(menu, marked, false);
  if (chosen) ChooseShapeOrStyle(s, chosen);
}

uint8_t FormPaneProc(WindowRef pane, const WindowMessage* message) {
  PackageWindowState* s = StateOf(pane);
  if (!s) return 0;
  switch (message->kind) {
    case kIdleMessage:
      if (s->formFocused) TEIdle(s->edit);
      return 1;
    case kUpdateMessage: {
      EraseRect(&message->updateRect);
      // The two captions stand as radio buttons in this window.
      FieldForm shown = *s->form;
      shown.entries[kSectionsRadio - 1].kind = kFormRule;
      shown.entries[kSectionsRadio - 1].size = 0;
      shown.entries[kConnectionsRadio - 1].kind = kFormRule;
      shown.entries[kConnectionsRadio - 1].size = 0;
      DrawFormEntries(&shown, message->updateRect);
      DrawRadio(s, kSectionsRadio, s->currentList == kSectionList);
      DrawRadio(s, kConnectionsRadio, s->currentList == kConnectionList);
      // The edit text is drawn last because the erase and the form entries would cover it.
      TEUpdate(&message->updateRect, s->edit);
      return 1;
    }
    case kMouseDownMessage:
    case kDoubleClickMessage: {
      int16_t hit = FormEntryAtPoint(s->form, message->where);
      if (hit == kSectionsRadio || hit == kConnectionsRadio) {
        // Changes the list but leaves the focus where it is: a person typing in a field can look
        // at the other list and go on typing.
        SwitchPackageList(s, hit == kSectionsRadio ? kSectionList : kConnectionList, false);
        return 1;
      }
      if (hit == kShapePopUp || hit == kStylePopUp) {
        PopUpFormMenu(s, hit);
        return 1;
      }
      if (hit && s->form->entries[size_t(hit - 1)].kind == kFormField) {
        SetFocus(s, true);
        // The field must be attached before TEClick, which places the caret in whatever text the
        // edit record holds.
        if (hit != s->currentField) FocusField(s, hit, false);
        TEActivate(s->edit);
        TEClick(message->where, message->shiftDown, s->edit);
      }
      return 1;
    }
    default:
      return 0;
  }
}

void FormKey(PackageWindowState* s, const WindowMessage* message) {
  if (HandleDeleteKey(s->window, message->key, false)) return;
  // Return acts as Tab and moves to the next field.
  int16_t key = message->key == kReturnKey ? int16_t(kTabKey) : message->key;
  int32_t start = 0, end = 0;
  TEGetSelection(s->edit, &start, &end);
  // The selected length counts as free space, because the typed character replaces the selection.
  if (!FormKeyAccepted(s->currentField, key, message->controlDown, TEGetTextLength(s->edit), end - start)) {
    MessageBeep(0);
    return;
  }
  if (key == kTabKey) {
    FocusField(s, NextEditableField(s->form, s->currentField), true);
    return;
  }
  TEKey(key, s->edit);
  // Commits after each key, so the record, the title and the captions stay current and no edit
  // waits for the field to be left.
  CommitFormField(s);
}

// The row under a point while the button is held: the list's ends hold.
int32_t DraggedRow(PackageWindowState* s, Point where) {
  // Negative positions are tested apart because integer division rounds toward zero and would give
  // -1 for a point a whole row above the list.
  int32_t row = where.v < 0 ? 0 : where.v / gRowHeight;
  return std::min<int32_t>(row, RowCount(s) - 1);
}

// The secondary button moves the pressed section to where it is released:
// below the marked row when moved down, above it when moved up.
void MoveSection(PackageWindowState* s, int32_t source) {
  s->moveSource = source;
  s->moveMark = -1;
  InvalWindowPane(s->window, kMainPane);
  while (StillDown()) {
    Point where;
    GetMouse(&where);
    AutoScrollWindow(s->window, where);
    int32_t row = DraggedRow(s, where);
    // Over its own row the section has no drop place, so letting go there changes nothing.
    int32_t mark = row == source ? -1 : row;
    // Redraws only when the mark has moved, not on each pass of the loop.
    if (mark == s->moveMark) continue;
    s->moveMark = mark;
    InvalWindowPane(s->window, kMainPane);
  }
  int32_t mark = s->moveMark;
  // Cleared before the redraw, or the source row and the line would stay inverted.
  s->moveSource = s->moveMark = -1;
  if (mark >= 0) {
    // Rows become section numbers from 1: row 0 dropped on row 2 is a move from 1 to 3.
    // SectionMoved gets the same pair, so both must be called with the numbers from before the
    // move.
    MovePackageSection(s->package, int(source + 1), int(mark + 1));
    SectionMoved(s->window, int(source + 1), int(mark + 1));
    MarkModified(s);
  }
  InvalidateRows(s);
}

void TrackRows(PackageWindowState* s, const WindowMessage* message) {
  SetFocus(s, false);
  int32_t row = message->where.v / gRowHeight;
  // The first click of a double click has already set the selection, so the second one just opens
  // it.
  if (message->clickCount > 1) {
    OpenSelectedRowWindows(s);
    return;
  }
  if (row >= RowCount(s)) {
    // A click below the last row clears the selection unless Shift or Control is held.
    if (!message->shiftDown && !message->controlDown) DeselectRows(s);
    InvalidateRows(s);
    return;
  }
  // Only sections can be moved; in the connection list the secondary button selects like the
  // primary one.
  if (message->button == kSecondaryButton && s->currentList == kSectionList) {
    MoveSection(s, row);
    return;
  }
  // The tracking code knows nothing of packages: it reads and sets the selection, finds rows,
  // scrolls and redraws through these five functions.
  RowList rows{
      [s] {
        std::vector<bool> selected;
        for (int32_t r = 0; r < RowCount(s); ++r) selected.push_back(RowSelected(s, r));
        return selected;
      },
      [s](const std::vector<bool>& selected) {
        for (int32_t r = 0; r < RowCount(s) && size_t(r) < selected.size(); ++r) SelectRow(s, r, selected[size_t(r)]);
      },
      [s](Point where, bool dragging) -> int32_t {
        // A press outside the rows is -1, while a drag is held to the nearest end of the list.
        if (!dragging) return where.v >= 0 && where.v / gRowHeight < RowCount(s) ? where.v / gRowHeight : -1;
        return DraggedRow(s, where);
      },
      [s](Point where) { AutoScrollWindow(s->window, where); },
      [s] { InvalWindowPane(s->window, kMainPane); },
  };
  TrackRowSelection(rows, message->where, message->shiftDown, message->controlDown);
  InvalidateRows(s);
}

// The selected rows of the current list into a new package record.
Handle CopySelectedRows(PackageWindowState* s) {
  // Gives all the selected rows or nothing: at the first failure the partial copy is disposed and
  // 0 returned. With no row selected the result is an empty record, not 0. The caller owns the
  // record.
  gOperationAborted = false;
  Handle copy = NewPackageRecord();
  if (!copy) {
    gOperationAborted = true;
    return 0;
  }
  for (int32_t r = 0; r < RowCount(s) && !gOperationAborted; ++r) {
    if (!RowSelected(s, r)) continue;
    if (s->currentList == kSectionList) {
      PackageSection section;
      if (!CopyPackageSection(s->package, r + 1, &section) || !InsertPackageSection(copy, &section, 0))
        gOperationAborted = true;
    } else {
      Handle node = DuplicateHiddenConnection(GetHiddenConnection(s->package, r + 1));
      if (!node)
        gOperationAborted = true;
      else
        AppendHiddenConnection(copy, node);
    }
  }
  if (gOperationAborted) {
    DisposePackageRecord(copy);
    return 0;
  }
  return copy;
}

void PasteRows(PackageWindowState* s, Handle from) {
  // A copied record holds rows of one kind, so a hidden connection in it means that the rows are
  // connections. The source must not be the window's own record: appending to the list being
  // walked would keep giving new nodes to copy.
  bool connections = PackageOf(from)->firstHiddenConnection != 0;
  // The list is switched before the rows are deselected, since DeselectRows works on the current
  // list. Focus goes to the rows because the pasted ones will be selected.
  SwitchPackageList(s, connections ? kConnectionList : kSectionList, true);
  DeselectRows(s);
  bool added = connections;
  if (!connections) {
    const int offered = PackageOf(from)->sectionCount;
    int n = 1;
    for (; n <= offered && PackageOf(s->package)->sectionCount < kMaxSections; ++n) {
      PackageSection section;
      if (!CopyPackageSection(from, n, &section)) break;
      section.flags |= kSectionSelected;
      if (!InsertPackageSection(s->package, &section, 0)) {
        // The copied section holds its own pin swap handle. The record takes it when the insertion
        // succeeds, so it is disposed here only after a failure.
        if (section.pinSwaps) DisposeHandle(section.pinSwaps);
        break;
      }
      added = true;
    }
    // The sections beyond 26 are not pasted, and the person is told so.
    if (n <= offered && PackageOf(s->package)->sectionCount >= kMaxSections) {
      const int dropped = offered - n + 1;
      ShowInfoMessage(
          std::string(kTooManySectionsText) + " " +
          (dropped == 1 ? std::string("1 pasted section was") : std::to_string(dropped) + " pasted sections were") +
          " not added.");
    }
  } else {
    for (Handle node = PackageOf(from)->firstHiddenConnection; node; node = HandleAs<HiddenConnection>(node)->next) {
      Handle copy = DuplicateHiddenConnection(node);
      if (!copy) break;
      HandleAs<HiddenConnection>(copy)->flags[1] |= kHiddenSelected;
      AppendHiddenConnection(s->package, copy);
    }
  }
  if (added) MarkModified(s);
  InvalidateRows(s);
}

void DeleteSelectedRows(PackageWindowState* s) {
  if (s->currentList == kSectionList) {
    // Goes from the last to the first, so deleting a section leaves the numbers still to be
    // visited as they were: with 2 and 4 selected, 4 goes first and 2 is still 2.
    for (int n = PackageOf(s->package)->sectionCount; n >= 1; --n)
      if (SectionAt(s->package, n)->flags & kSectionSelected) {
        RowDeleted(s->window, n);
        DeletePackageSection(s->package, n);
      }
  } else {
    // Two passes: the row windows are told while the numbers still fit the list, and then the
    // nodes are unlinked.
    for (int n = CountHiddenConnections(s->package); n >= 1; --n)
      if (HandleAs<HiddenConnection>(GetHiddenConnection(s->package, n))->flags[1] & kHiddenSelected)
        RowDeleted(s->window, -n);
    for (Handle node = PackageOf(s->package)->firstHiddenConnection; node;) {
      // Read before the node is disposed, as the link goes with it.
      const Handle next = HandleAs<HiddenConnection>(node)->next;
      if (HandleAs<HiddenConnection>(node)->flags[1] & kHiddenSelected) {
        UnlinkHiddenConnection(s->package, node);
        DisposeHiddenConnection(node);
      }
      node = next;
    }
  }
  MarkModified(s);
  InvalidateRows(s);
}

bool AdjustPackageWindowMenus(MenuAdjustRecord* record);

uint8_t PackageWindowProc(WindowRef window, const WindowMessage* message);

void DoPackageWindowCommand(PackageWindowState* s, uint16_t command) {
  // Taken before the commands run, because several of them move the focus.
  bool form = s->formFocused;
  switch (command) {
    case kCutRowsCommand:
    case kCopyRowsCommand:
      // Old copies go first: Paste prefers gRowClipboard to text, so rows left from an earlier
      // copy would win over the text copied now.
      ClearPackagerClipboards();
      if (form) {
        TECopy(s->edit);
        PutScrapText(Win1252ToUtf8(TEGetScrapText()));
        if (command == kCutRowsCommand) {
          TEDelete(s->edit);
          CommitFormField(s);
        }
        return;
      }
      gRowClipboard = CopySelectedRows(s);
      if (!gRowClipboard) {
        ReportInsufficientMemory();
        return;
      }
      // Rows are deleted only once the copy exists, so a cut that runs out of memory loses
      // nothing.
      if (command == kCutRowsCommand) DeleteSelectedRows(s);
      return;
    case kPasteRowsCommand:
      // Copied rows are pasted even when the form has the focus; PasteRows then moves the focus to
      // the list.
      if (gRowClipboard) {
        PasteRows(s, gRowClipboard);
      } else if (form) {
        const FieldMap* f = FieldOf(s->currentField);
        int16_t field = s->currentField;
        // The filter tests each character alone, with length 0; the length limit is handed over
        // separately.
        if (PasteScrapIntoField(
                s->edit, [field](uint8_t c) { return FormKeyAccepted(field, c, false, 0, 0); }, f ? f->limit : 255))
          CommitFormField(s);
      }
      return;
    case kDeleteRowsCommand:
      if (form) {
        TEDelete(s->edit);
        CommitFormField(s);
      } else {
        DeleteSelectedRows(s);
      }
      return;
    case kSelectAllCommand:
      SetFocus(s, false);
      for (int32_t r = 0; r < RowCount(s); ++r) SelectRow(s, r, true);
      InvalidateRows(s);
      return;
    case kDuplicateCommand: {
      if (form) return;
      // Goes through a record of its own instead of gRowClipboard, so duplicating leaves the
      // person's clipboard as it was.
      Handle copy = CopySelectedRows(s);
      if (!copy) {
        ReportInsufficientMemory();
        return;
      }
      PasteRows(s, copy);
      DisposePackageRecord(copy);
      return;
    }
    case kCreateCommand:
      // A package of 26 sections takes no other: it is left as it is.
      if (s->currentList == kSectionList && PackageOf(s->package)->sectionCount >= kMaxSections) {
        ShowInfoMessage(kTooManySectionsText);
        return;
      }
      SetFocus(s, false);
      // With the others deselected and the new row selected, OpenSelectedRowWindows below opens
      // just the new one.
      DeselectRows(s);
      if (s->currentList == kSectionList) {
        PackageSection section{kSectionSelected, 0, 0, 0};
        if (!InsertPackageSection(s->package, &section, 0)) {
          gOperationAborted = true;
          ReportInsufficientMemory();
          InvalidateRows(s);
          return;
        }
      } else if (Handle node = NewHiddenConnection("")) {
        HandleAs<HiddenConnection>(node)->flags[1] |= kHiddenSelected;
        AppendHiddenConnection(s->package, node);
      }
      MarkModified(s);
      InvalidateRows(s);
      OpenSelectedRowWindows(s);
      return;
    case kOpenEditorCommand:
      if (!form) OpenSelectedRowWindows(s);
      return;
    case kRevertPackageCommand: {
      PackageListEntry* entry = s->entry;
      if (!ConfirmDiscardChanges(EntryName(entry))) return;
      // Kept before the revert, which can close this window through DiscardPackageWindow and
      // delete s. Nothing after RevertEntry may use s.
      PackageDocument* document = entry->document;
      RevertEntry(entry);
      RedrawPackageList(document);
      return;
    }
    default:
      return;
  }
}

uint8_t PackageWindowProc(WindowRef window, const WindowMessage* message) {
  PackageWindowState* s = StateOf(window);
  if (!s) return 0;
  switch (message->kind) {
    case kIdleMessage:
      if (s->formFocused) TEIdle(s->edit);
      return 0;
    case kCloseBoxMessage:
      ClosePackageWindow(s->entry, true);
      return 1;
    case kActivateMessage:
      if (message->activating) {
        gCurrentDocument = s->entry->document;
        if (s->formFocused) TEActivate(s->edit);
      } else {
        TEDeactivate(s->edit);
        // Leaving the window stores its changes in the entry, even those of a package still
        // lacking sections or names; the question about deleting it is put on closing.
        CommitPackageWindow(s->entry, false);
      }
      InvalWindowPane(window, kMainPane);
      return 0;
    case kUpdateMessage:
      if (message->pane != kMainPane) return 0;
      EraseRect(&message->updateRect);
      DrawRows(s, message->updateRect);
      return 1;
    case kMouseDownMessage:
    case kDoubleClickMessage:
      if (message->pane != kMainPane) return 0;
      TrackRows(s, message);
      return 1;
    case kKeyMessage:
      if (!s->formFocused) {
        if (message->key == kTabKey) {
          SetFocus(s, true);
          // Tab returns to the field that was last edited, with its text selected.
          FocusField(s, s->currentField, true);
          return 1;
        }
        return HandleDeleteKey(window, message->key, true) ? 1 : 0;
      }
      FormKey(s, message);
      return 1;
    case kCommandMessage:
      DoPackageWindowCommand(s, uint16_t(message->command));
      return 0;
    default:
      return 0;
  }
}

bool AdjustPackageWindowMenus(MenuAdjustRecord* record) {
  PrepareMenuItem(record);
  PackageWindowState* s = StateOf(record->window);
  if (!s) {
    FinishMenuItem(record);
    return true;
  }
  int32_t start = 0, end = 0;
  TEGetSelection(s->edit, &start, &end);
  // What counts as a selection follows the focus: a stretch of text in the form, or at least one
  // row in the list.
  bool selected = s->formFocused ? end > start : CountSelectedRows(s) > 0;
  switch (record->command) {
    case kCutRowsCommand:
    case kCopyRowsCommand:
    case kDeleteRowsCommand:
      record->enabled = selected;
      break;
    case kPasteRowsCommand:
      record->enabled = gRowClipboard || (s->formFocused && TEGetScrapLength() > 0);
      break;
    case kSelectAllCommand:
      record->enabled = RowCount(s) > 0;
      break;
    case kDuplicateCommand:
    case kOpenEditorCommand:
      record->enabled = !s->formFocused && selected;
      break;
    case kCreateCommand:
      record->enabled = 1;
      StringToPStr(s->currentList == kSectionList ? "Create New Section" : "Create New Net", record->itemText);
      break;
    case kRevertPackageCommand:
      // Changes can be in three places: already stored in the entry, in this window's working
      // record, or still in an open row window.
      record->enabled = (s->entry->flags & kEntryModified) || s->modified || RowWindowsModified(s->window);
      break;
    default:
      if (!AdjustCommonMenuItem(record)) record->enabled = 0;
  }
  FinishMenuItem(record);
  return true;
}

void CommitWithoutDeletion(PackageListEntry* entry) { CommitPackageWindow(entry, false); }

// Closing for a revert discards what the window holds.
void DiscardPackageWindow(PackageListEntry* entry) {
  PackageWindowState* s = StateOf(entry);
  if (!s) return;
  // The row windows are closed without asking and modified is cleared after that, so the commit
  // inside ClosePackageWindow finds nothing to store.
  CloseRowWindows(s->window, false);
  s->modified = false;
  ClosePackageWindow(entry, false);
}

// Lets the document code commit, discard and test package windows without knowing their state
// type.
const EntryWindows kEntryWindows = {CommitWithoutDeletion, DiscardPackageWindow, PackageWindowHasChanges};

}  // namespace

// For code that changes the package's rows from outside this window, such as a row window: marks
// the change and redraws with the new row count.
void PackageRowsChanged(WindowRef packageWindow) {
  if (PackageWindowState* s = StateOf(packageWindow)) {
    s->modified = true;
    InvalidateRows(s);
  }
}

void InstallPackageWindowHooks() {
  HandEntryWindows(&kEntryWindows);
  HandSectionClipboardFreeing(ClearRowClipboard);
  // The hooks may be installed more than once, but the release at exit is registered a single
  // time.
  static bool released = false;
  if (!released) {
    released = true;
    ReleaseAtExit(ClearRowClipboard);
  }
}

// Brings an open window to the front or builds a new one. Returns null when the record can't be
// loaded or the window can't be made; the entry then still has no window.
WindowRef OpenPackageWindow(PackageListEntry* entry) {
  if (PackageWindowState* s = StateOf(entry)) {
    SelectWindow(s->window);
    return s->window;
  }
  Handle stored = GetEntryRecord(entry);
  Handle package = stored ? LoadPackageRecord(stored) : 0;
  if (!package) {
    gOperationAborted = true;
    ReportInsufficientMemory();
    return nullptr;
  }
  // Guarantees a text handle, so reading and setting the fields needs no test for a record without
  // strings.
  if (!PackageOf(package)->fieldStrings) PackageOf(package)->fieldStrings = NewTextHandle("");
  auto* s = new PackageWindowState;
  s->entry = entry;
  s->package = package;
  s->form = BuildPackageFieldForm(kPackageFormLayout);
  // Placement: cascaded from another window of the document.
  Rect frame;
  GetDefaultDocumentRect(&frame);
  if (WindowRef list = static_cast<WindowRef>(entry->document->listWindow)) {
    Rect other;
    GetWindowBounds(list, &other);
    Rect moved{int16_t(other.top + kCascade), int16_t(other.left + kCascade),
               int16_t(other.top + kCascade + kContentHeight), int16_t(other.left + kCascade + kContentWidth)};
    Rect fitted = moved;
    // The cascaded place is used only if it fits the desktop unchanged; if fitting had to move or
    // shrink it, the default place stands.
    if (FitRectToDesktop(&fitted) && std::memcmp(&fitted, &moved, sizeof moved) == 0) frame = moved;
  }
  frame.right = int16_t(frame.left + kContentWidth);
  frame.bottom = int16_t(frame.top + kContentHeight);
  std::string name = TrimBlanks(GetPackageTextField(package, kPackageNameField));
  s->window = NewDocumentWindow(&frame, name.empty() ? kUnnamedPackage : name, false, kPackageWindowKind,
                                kWindowCloseBox | kWindowGrowBox | kWindowVerticalScrollBar, PackageWindowProc, s);
  if (!s->window || !s->form) {
    // The entry does not point to s yet, so releasing what was made is enough.
    if (s->window) DisposeWindow(s->window);
    DisposeFieldForm(s->form);
    DisposePackageRecord(package);
    delete s;
    return nullptr;
  }
  entry->packageWindow = s;
  SetPortWindowPort(s->window);
  SetRowFont();
  // Measured once for all package windows, with this window's port and the row font current. It
  // must come before InvalidateRows and ShowWindow, which need the height.
  if (!gRowHeight) {
    FontInfo info;
    GetFontInfo(&info);
    gRowHeight = int16_t(info.ascent + info.descent + info.leading);
    gRowBaseline = info.descent;
  }
  // Keeps the top 120 pixels free for the form pane, so rows scroll beneath it and row 0 starts at
  // 0 in the main pane.
  SetWindowDrawingInset(s->window, 0, kFormHeight);
  Rect paneBounds{0, 0, kFormHeight, kContentWidth};
  s->formPane = NewChildWindow(s->window, &paneBounds, kFormPaneKind, FormPaneProc, s);
  for (const FieldMap& f : kFields)
    SetFormFieldFromTabField(s->form, f.entry, HandleText(PackageOf(package)->fieldStrings), f.textField);
  // Needs the fields loaded by the loop above, because the shape decides the captions and the
  // style menu.
  UpdateShapeCaptions(s);
  // TENew ties the edit record to the current port, so the pane's port has to be set first.
  SetPortWindowPort(s->formPane);
  Rect none{0, 0, 0, 0};
  s->edit = TENew(&none, &none);
  FocusField(s, 2, true);
  SetMenuAdjustHook(s->window, AdjustPackageWindowMenus);
  InvalidateRows(s);
  ShowWindow(s->window);
  SelectWindow(s->window);
  return s->window;
}

bool PackageWindowHasChanges(PackageListEntry* entry) {
  PackageWindowState* s = StateOf(entry);
  return s && (s->modified || RowWindowsModified(s->window));
}

// Stores the working record in its entry. With deleteWhenInvalid set, a package without sections
// or names is not stored, because the caller is about to remove the entry.
void CommitPackageWindow(PackageListEntry* entry, bool deleteWhenInvalid) {
  PackageWindowState* s = StateOf(entry);
  if (!s) return;
  // Edits in open row windows are brought into the working record first; otherwise they would be
  // missing from what is serialized.
  if (CommitRowWindows(s->window)) s->modified = true;
  if (!s->modified && !deleteWhenInvalid) return;
  bool valid =
      PackageOf(s->package)->sectionCount > 0 && PackageHasNames(HandleText(PackageOf(s->package)->fieldStrings));
  if (!deleteWhenInvalid || valid) {
    Handle stored = SerializePackage(s->package);
    if (!stored) {
      gOperationAborted = true;
      ReportInsufficientMemory();
      // The entry keeps its earlier record and modified stays set, so the next commit tries again.
      return;
    }
    SetEntryRecord(entry, stored);
    SetEntryName(entry, TrimBlanks(GetPackageTextField(s->package, kPackageNameField)));
    RedrawPackageList(entry->document);
    s->modified = false;
  }
}

// Returns false when the person keeps the window open, and true when it is closed or was not open.
// Without ask no question is put, and an incomplete package is kept.
bool ClosePackageWindow(PackageListEntry* entry, bool ask) {
  PackageWindowState* s = StateOf(entry);
  if (!s) return true;
  if (!ask) CommitRowWindows(s->window);
  // Row windows go before the validity test, since closing them can still change the sections, and
  // before the package record they work on is disposed.
  if (!CloseRowWindows(s->window, ask)) return false;
  bool proceed = false;
  if (ask) {
    bool hasSections = PackageOf(s->package)->sectionCount > 0;
    bool hasNames = PackageHasNames(HandleText(PackageOf(s->package)->fieldStrings));
    if (!hasSections || !hasNames) {
      proceed = ConfirmProceed(!hasSections ? "A package must have a valid component section.  If you proceed, the "
                                              "package will be deleted."
                                            : "A package must have a valid name and reference designator prefix.  "
                                              "If you proceed, the package will be deleted.");
      if (!proceed) {
        SelectWindow(s->window);
        return false;
      }
    }
  }
  CommitPackageWindow(entry, proceed);
  // Kept for the calls at the end, when RemoveEntry has taken the entry away.
  PackageDocument* document = entry->document;
  TEDispose(s->edit);
  DisposeWindow(s->window);
  DisposeFieldForm(s->form);
  DisposePackageRecord(s->package);
  delete s;
  // Cleared before RemoveEntry, so that the entry no longer leads to the deleted state.
  entry->packageWindow = nullptr;
  if (proceed) {
    RemoveEntry(document, entry);
    RedrawPackageList(document);
  }
  return true;
}

// The record still belongs to the window and is disposed with it; callers must not keep or dispose
// it.
Handle PackageWindowPackage(WindowRef window) {
  PackageWindowState* s = StateOf(window);
  return s ? s->package : 0;
}

// Zero until the first package window has been opened.
int16_t PackageWindowRowHeight() { return gRowHeight; }

PackageList PackageWindowList(WindowRef window) {
  PackageWindowState* s = StateOf(window);
  return s ? s->currentList : kSectionList;
}

std::string PackageWindowFieldText(WindowRef window, int16_t entry) {
  PackageWindowState* s = StateOf(window);
  if (!s) return {};
  // The field being edited is read from the edit record, which holds the newest text; the others
  // are read from the form.
  if (entry == s->currentField) return TEGetText(s->edit);
  return GetFormFieldText(s->form, entry);
}

// The rule for typed keys and, character by character, for pasted text.
bool FormKeyAccepted(int16_t field, int16_t key, bool control, int32_t length, int32_t selected) {
  if (key == kReturnKey) key = kTabKey;
  // These editing keys pass before the range test, which would refuse their codes as control
  // characters, and also pass in a full field.
  if (key == kBackspaceKey || key == kTabKey || key == kRightArrowKey || key == kLeftArrowKey) return true;
  if (key == ',' || control || key < 32 || key == kDeleteKey || key > 255) return false;
  const FieldMap* f = FieldOf(field);
  // In the name field, limited to 17, a full text with nothing selected gives 18 and is refused;
  // with 3 characters selected it gives 15 and is accepted.
  if (f && length - selected + 1 > f->limit) return false;
  if (field == 4 && key == '.') return false;
  return true;
}

// Returns the place in kShapes counted from 1, or 0 if there is no match. The whole name must
// match, in either case: "fltpk" gives 4, "FLT" gives 0.
int ShapeIndex(const std::string& shape) {
  for (int i = 0; i < int(sizeof kShapes / sizeof kShapes[0]); ++i) {
    std::string a = shape, b = kShapes[i];
    if (a.size() != b.size()) continue;
    bool same = true;
    for (size_t c = 0; c < a.size(); ++c) same = same && UpperAscii(a[c]) == b[c];
    if (same) return i + 1;
  }
  return 0;
}

// Takes a ShapeIndex result, where 0 gives the general captions, and k from 0 to 2; anything
// outside gives an empty text.
std::string ShapeCaption(int shapeIndex, int k) {
  if (shapeIndex < 0 || shapeIndex > 17 || k < 0 || k > 2) return {};
  return kCaptions[shapeIndex][k];
}

}  // namespace packager
