/*
 * Keeps the state of dialogs apart from their drawing: a DialogRecord owns a copy of its layout,
 * the presenter shows it, and the DialogUser functions take what the person does. Input becomes a
 * DialogMessage that goes to the dialog's procedure first; what it leaves unhandled mostly falls
 * to DefaultDialogHandler or DefaultKey. Ending only marks the record and keeps the chosen item,
 * so results can be read until DisposeDialog frees it. RunModalDialog does the whole sequence in
 * one call, while a modeless dialog is created, shown and disposed by separate calls.
 */
#include "platform/ui/Dialogs.h"

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <new>
#include <string>
#include <vector>

#include "platform/ui/Events.h"
#include "platform/ui/KitInternal.h"
#include "platform/ui/Presenter.h"

// State of one dialog. After ClampSelection, 0 <= selFirst <= selLast <= the length of the
// keyboard item's text. endItem counts only once ended is set; GetDialogEndItem gives 0 before
// that. The window pointer may go stale, so it is read through GetDialogWindow.
struct DialogRecord {
  DialogLayout layout;
  uint32_t flags = 0;
  DialogProc proc = nullptr;
  void* userData = nullptr;
  int16_t keyboardItem = 0;  // edit item with the keyboard selection, 0 none
  int16_t selFirst = 0;      // selection in the keyboard item: [selFirst, selLast)
  int16_t selLast = 0;
  bool initialising = false;
  bool ending = false;   // inside the procedure's kDialogEnd
  bool forcing = false;  // the end cannot be refused
  bool ended = false;
  int16_t endItem = 0;
  bool modeless = false;           // shown with ShowModelessDialog
  WindowRecord* window = nullptr;  // its window while shown modeless
};

namespace {

std::vector<DialogRef>& OpenDialogs() {
  static std::vector<DialogRef> dialogs;
  return dialogs;
}

// A binary search, so items must be sorted by number with no number twice. ParseDialogLayout
// leaves them so; a layout built by hand for NewDialogFromLayout has to keep the same order. The
// pointer goes into the dialog's own layout and lasts no longer than that.
DialogItem* FindItem(DialogRef d, int16_t number) {
  if (!d) return nullptr;
  auto& items = d->layout.items;
  auto it =
      std::lower_bound(items.begin(), items.end(), number, [](const DialogItem& a, int16_t n) { return a.number < n; });
  if (it == items.end() || it->number != number) return nullptr;
  return &*it;
}

DialogItem* FindList(DialogRef d, int16_t number) {
  DialogItem* item = FindItem(d, number);
  return item && item->kind == kListDialogItem ? item : nullptr;
}

// An item a person can reach: present, shown and enabled.
DialogItem* Reachable(DialogRef d, int16_t number) {
  DialogItem* item = FindItem(d, number);
  return item && item->visible && item->enabled ? item : nullptr;
}

int16_t TextLength(const DialogItem& item) { return int16_t(item.text.size()); }

// Pulls both ends into the text, the second not before the first: with a text of 5 characters, 3
// to 32767 becomes 3 to 5, and 4 to 1 becomes 4 to 4. Without a keyboard item both become 0.
void ClampSelection(DialogRef d) {
  DialogItem* item = FindItem(d, d->keyboardItem);
  int16_t len = item ? TextLength(*item) : 0;
  d->selFirst = std::clamp<int16_t>(d->selFirst, 0, len);
  d->selLast = std::clamp<int16_t>(d->selLast, d->selFirst, len);
}

void SetText(DialogItem& item, std::string_view text) { item.text.assign(text.substr(0, size_t(kMaxDialogItemText))); }

void SelectWhole(DialogRef d, int16_t item) {
  d->keyboardItem = item;
  d->selFirst = 0;
  d->selLast = 32767;
  ClampSelection(d);
}

DialogMessage Message(uint8_t kind, int16_t item) {
  DialogMessage m{};
  m.kind = kind;
  m.item = item;
  return m;
}

// A row outside the list means no particular row: deselecting it clears the whole selection,
// selecting it does nothing. In a list without kListMultipleRows, selecting a row first clears the
// others.
void SelectRow(DialogItem& list, int32_t row, bool select) {
  if (row < 0 || row >= int32_t(list.rows.size())) {
    if (!select)
      for (auto& r : list.rows) r.selected = false;
    return;
  }
  if (select && !(list.listOptions & kListMultipleRows))
    for (auto& r : list.rows) r.selected = false;
  list.rows[size_t(row)].selected = select;
}

// The default handling of a key: see DialogUserKey.
bool DefaultKey(DialogRef d, const DialogMessage& m, bool editText) {
  // Return and Escape count as handled even when the button cannot be reached, so a disabled
  // button does not let the key go elsewhere. False tells the caller that the key is still to be
  // dealt with.
  int16_t key = m.key;
  DialogItem* edit = FindItem(d, d->keyboardItem);
  // The program may have hidden or disabled the item since it got the keyboard; typing must not
  // change it then.
  if (edit && (!edit->visible || !edit->enabled)) edit = nullptr;
  if (key == kReturnKey && !(edit && edit->multiline)) {
    // Goes through the same path as a click, so the procedure sees kDialogItemHit and can take it
    // over.
    if (Reachable(d, 1) && FindItem(d, 1)->kind == kButtonDialogItem) DialogUserClickItem(d, 1);
    return true;
  }
  if (key == kEscapeKey) {
    if (Reachable(d, 2) && FindItem(d, 2)->kind == kButtonDialogItem) DialogUserClickItem(d, 2);
    return true;
  }
  if (key == kTabKey || key == kShiftTabKey) {
    if (!editText) return false;  // the view moves its own focus and tells the model
    bool back = key == kShiftTabKey || (m.modifiers & kShiftDown);
    std::vector<int16_t> edits;
    for (const auto& item : d->layout.items)
      if (item.kind == kEditDialogItem && item.visible && item.enabled) edits.push_back(item.number);
    if (edits.empty()) return true;
    auto at = std::find(edits.begin(), edits.end(), d->keyboardItem);
    size_t index;
    // With edit items 4, 7 and 9, Tab from 9 gives (2 + 1) % 3 = 0, item 4, and Shift-Tab from 4
    // gives (0 + 2) % 3 = 2, item 9. Adding the size less one steps back without going below zero
    // in an unsigned type.
    if (at == edits.end())
      index = back ? edits.size() - 1 : 0;
    else
      index = (size_t(at - edits.begin()) + (back ? edits.size() - 1 : 1)) % edits.size();
    SelectWhole(d, edits[index]);
    return true;
  }
  if (!editText || !edit) return false;
  ClampSelection(d);
  std::string text = edit->text;
  size_t first = size_t(d->selFirst), last = size_t(d->selLast);
  bool changed = true;
  if (key == kBackspaceKey) {
    if (first == last && first > 0) --first;
    text.erase(first, last - first);
  } else if (key == kDeleteKey || key == kClearKey) {
    if (first == last && last < text.size()) ++last;
    text.erase(first, last - first);
  } else if (key == kLeftArrowKey || key == kRightArrowKey) {
    // An arrow first collapses a selection to its left or right edge and moves the caret only when
    // nothing is selected: with 2 to 5 selected, Left gives 2 and Right gives 5.
    size_t caret = key == kLeftArrowKey ? (first == last && first > 0 ? first - 1 : first)
                                        : (first == last && last < text.size() ? last + 1 : last);
    d->selFirst = d->selLast = int16_t(caret);
    return true;
  } else if ((key >= 32 && key < 256 && key != kDeleteKey) || (key == kReturnKey && edit->multiline)) {
    std::string insert = key == kReturnKey ? std::string("\r\n") : std::string(1, char(key));
    // The size is worked out with the selection already taken off, so typing over a selection
    // still works in a full field. Otherwise the key is swallowed and no message is sent.
    if (text.size() - (last - first) + insert.size() > size_t(kMaxDialogItemText)) return true;
    text.replace(first, last - first, insert);
    first += insert.size();
  } else {
    changed = false;
  }
  if (!changed) return false;
  edit->text = std::move(text);
  d->selFirst = d->selLast = int16_t(first);
  // Text and caret are stored before the message goes out, so a procedure that reads the item on
  // kDialogItemHit gets the new contents.
  DispatchDialogMessage(d, Message(kDialogItemHit, edit->number));
  return true;
}

}  // namespace

// ---- Running ----------------------------------------------------------------

DialogRef NewDialogFromLayout(const DialogLayout& layout, uint32_t flags, DialogProc proc, void* userData) {
  // Running out of memory gives a null result instead of an exception; the record is freed if the
  // copy of the layout or the list entry fails.
  DialogRef d = new (std::nothrow) DialogRecord;
  if (!d) return nullptr;
  try {
    d->layout = layout;
    OpenDialogs().push_back(d);
  } catch (const std::bad_alloc&) {
    delete d;
    return nullptr;
  }
  d->flags = flags;
  d->proc = proc;
  d->userData = userData;
  d->initialising = true;
  // Sent when the fields are filled and the dialog is in the open list, so the procedure may
  // already use the item functions and FrontDialog. It may also end the dialog here.
  DispatchDialogMessage(d, Message(kDialogInit, 0));
  d->initialising = false;
  return d;
}

DialogRef GetNewDialog(int32_t id, uint32_t flags, DialogProc proc, void* userData) {
  DialogLayout layout;
  std::string error;
  try {
    if (!LoadDialogLayout(id, layout, &error)) {
      // A missing or broken layout is a fault of the program's resources: say so.
      std::fprintf(stderr, "dialog %d cannot be created: %s\n", int(id), error.c_str());
      return nullptr;
    }
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
  return NewDialogFromLayout(layout, flags, proc, userData);
}

void DisposeDialog(DialogRef d) {
  if (!d) return;
  // The window and the presenter are dealt with while the record still exists, since
  // GetDialogWindow reads it; the delete comes last.
  if (d->modeless) {
    GetPresenter()->ModelessDialogClosed(d);
    if (WindowRef w = GetDialogWindow(d)) DisposeWindow(w);
  }
  auto& open = OpenDialogs();
  open.erase(std::remove(open.begin(), open.end(), d), open.end());
  delete d;
}

// Returns the item that ended the dialog, or 0 when it could not be created. Values the caller
// wants from the items have to be taken by the procedure, for example at kDialogEnd into userData,
// because the dialog is gone on return.
int16_t RunModalDialog(int32_t id, uint32_t flags, DialogProc proc, void* userData) {
  DialogRef d = GetNewDialog(id, flags, proc, userData);
  if (!d) return 0;
  {
    kit_internal::ModalScope modal;
    GetPresenter()->RunModalDialog(d);
  }
  // The presenter can come back with the dialog still open; it then ends as item 2, the one Escape
  // and the close box use, and the procedure cannot refuse.
  if (!d->ended) ForceEndDialog(d, 2);
  int16_t item = d->endItem;
  DisposeDialog(d);
  return item;
}

// ---- Modeless dialogs -------------------------------------------------------------

namespace {

// The window of a modeless dialog hands the dialog what reaches it.
uint8_t ModelessDialogWindowProc(WindowRef window, const WindowMessage* m) {
  DialogRef d = GetDialogFromWindow(window);
  if (!d) return 0;
  switch (m->kind) {
    case kCloseBoxMessage:
      DialogUserCloseBox(d);
      return 1;
    case kKeyMessage: {
      uint8_t modifiers =
          (m->shiftDown ? kShiftDown : 0) | (m->controlDown ? kControlDown : 0) | (m->optionDown ? kAltDown : 0);
      DialogUserKey(d, m->key, modifiers, true);
      return 1;
    }
    default:
      return 0;
  }
}

}  // namespace

void ShowModelessDialog(DialogRef d) {
  if (!d || d->modeless || d->ended) return;
  d->modeless = true;
  // Centred in the client area, a third of the way down.
  Rect client;
  GetMDIClientRect(&client);
  const int32_t width = std::max<int32_t>(d->layout.width, 1);
  const int32_t height = std::max<int32_t>(d->layout.height, 1);
  // In a client area of 800 by 600 a dialog of 300 by 150 lands at left 250 and top 150. One
  // larger than the area starts at 0, so its top left corner stays in view.
  const int32_t left = std::max<int32_t>(0, (client.right - client.left - width) / 2);
  const int32_t top = std::max<int32_t>(0, (client.bottom - client.top - height) / 3);
  Rect bounds{int16_t(top), int16_t(left), int16_t(std::min<int32_t>(top + height, 32767)),
              int16_t(std::min<int32_t>(left + width, 32767))};
  d->window = kit_internal::NewDialogWindow(&bounds, d->layout.title, ModelessDialogWindowProc, d);
  GetPresenter()->ShowModelessDialog(d);
}

void ModalDialog(DialogRef d) {
  if (!d || !d->modeless || d->ended) return;
  GetPresenter()->ServeModelessDialog(d);
}

bool IsModelessDialog(DialogRef d) { return d && d->modeless; }

WindowRecord* GetDialogWindow(DialogRef d) {
  if (!d || !d->modeless || !IsValidWindow(d->window)) return nullptr;
  // The record may have gone (disposed with every window) and its place taken.
  if (GetWindowProc(d->window) != ModelessDialogWindowProc || GetWRefCon(d->window) != d) return nullptr;
  return d->window;
}

DialogRef GetDialogFromWindow(WindowRecord* window) {
  if (!IsValidWindow(window) || GetWindowProc(window) != ModelessDialogWindowProc) return nullptr;
  // The pointer is only compared with the open list and not read through, so a value left from a
  // disposed dialog gives null.
  auto* d = static_cast<DialogRef>(GetWRefCon(window));
  auto& open = OpenDialogs();
  return std::find(open.begin(), open.end(), d) != open.end() ? d : nullptr;
}

int32_t GetDialogId(DialogRef d) { return d ? d->layout.id : 0; }
uint32_t GetDialogFlags(DialogRef d) { return d ? d->flags : 0; }
void* GetDialogUserData(DialogRef d) { return d ? d->userData : nullptr; }
// Needs a dialog, unlike the getters around it, as a reference cannot stand for none. It stays
// good until the dialog is disposed.
const DialogLayout& GetDialogLayout(DialogRef d) { return d->layout; }
// The newest dialog not yet disposed, by creation and not by window order; it may already have
// ended.
DialogRef FrontDialog() { return OpenDialogs().empty() ? nullptr : OpenDialogs().back(); }

bool DialogHasEnded(DialogRef d) { return d && d->ended; }
int16_t GetDialogEndItem(DialogRef d) { return d && d->ended ? d->endItem : 0; }

int16_t SendDialogMessage(DialogRef d, const DialogMessage& m) {
  if (!d || !d->proc) return 0;
  return d->proc(d, &m) ? 1 : 0;
}

void DispatchDialogMessage(DialogRef d, const DialogMessage& m) {
  if (!d || d->ended) return;
  // The procedure may end the dialog and still answer that it did not handle the message, so ended
  // is looked at again before the default handling.
  if (!SendDialogMessage(d, m) && !d->ended) DefaultDialogHandler(d, &m);
}

// A procedure can call this itself to get the default effect first and then add its own, answering
// non-zero so that the default does not run twice.
int16_t DefaultDialogHandler(DialogRef d, const DialogMessage* m) {
  if (!d || !m || d->ended) return 0;
  switch (m->kind) {
    case kDialogInit: {
      // The procedure may already have put the keyboard selection somewhere.
      if (FindItem(d, d->keyboardItem)) return 0;
      for (const auto& item : d->layout.items) {
        if (item.kind == kEditDialogItem && item.visible && item.enabled) {
          SelectWhole(d, item.number);
          return 1;
        }
      }
      return 0;
    }
    case kDialogCloseBox:
      EndDialogWithItem(d, 2);
      return 1;
    case kDialogItemHit: {
      DialogItem* item = FindItem(d, m->item);
      if (!item) return 0;
      if (item->kind == kButtonDialogItem && (item->number == 1 || item->number == 2)) {
        EndDialogWithItem(d, item->number);
        return 1;
      }
      if (item->kind == kCheckBoxDialogItem) {
        // Toggling is the default, so a procedure that sets the value itself must answer that it
        // handled the hit, or the value flips back.
        item->value = item->value ? 0 : 1;
        return 1;
      }
      if (item->kind == kRadioDialogItem) {
        SelectRadioItem(d, item->number);
        return 1;
      }
      return 0;
    }
    case kDialogKey:
      return DefaultKey(d, *m, true) ? 1 : 0;
    default:
      return 0;
  }
}

namespace {

// An ended modeless dialog leaves the screen; the program disposes it.
void MarkEnded(DialogRef d, int16_t item) {
  d->ended = true;
  d->endItem = item;
  if (WindowRef w = GetDialogWindow(d)) HideWindow(w);
}

}  // namespace

// The procedure is asked with kDialogEnd, and a non-zero answer keeps the dialog open. The ending
// flag makes a call from inside that message do nothing, which stops endless recursion.
void EndDialogWithItem(DialogRef d, int16_t item) {
  if (!d || d->ended || d->ending) return;
  d->ending = true;
  int16_t kept = SendDialogMessage(d, Message(kDialogEnd, item));
  d->ending = false;
  if (kept && !d->forcing) return;
  MarkEnded(d, item);
}

void ForceEndDialog(DialogRef d, int16_t item) {
  if (!d || d->ended) return;
  d->forcing = true;
  // Without this a forced end from inside the procedure's own kDialogEnd would be turned away by
  // the ending test.
  d->ending = false;
  EndDialogWithItem(d, item);
  d->forcing = false;
  if (!d->ended) MarkEnded(d, item);  // the procedure's end message was still running further up
}

// ---- Items ------------------------------------------------------------------

void SetDialogItemText(DialogRef d, int16_t number, std::string_view text) {
  DialogItem* item = FindItem(d, number);
  if (!item) return;
  SetText(*item, text);
  if (number == d->keyboardItem) ClampSelection(d);
}

std::string GetDialogItemText(DialogRef d, int16_t number) {
  DialogItem* item = FindItem(d, number);
  return item ? item->text : std::string();
}

void SetDialogItemNumber(DialogRef d, int16_t number, int32_t n) { SetDialogItemText(d, number, std::to_string(n)); }

int32_t GetDialogItemNumber(DialogRef d, int16_t number) {
  DialogItem* item = FindItem(d, number);
  if (!item) return 0;
  // Reads leading blanks, one sign and the digits up to the first other character: " -12abc" gives
  // -12, and a text without digits gives 0.
  const std::string& t = item->text;
  size_t i = 0;
  while (i < t.size() && (t[i] == ' ' || t[i] == '\t')) ++i;
  bool negative = false;
  if (i < t.size() && (t[i] == '-' || t[i] == '+')) negative = t[i++] == '-';
  int64_t v = 0;
  for (; i < t.size() && t[i] >= '0' && t[i] <= '9'; ++i) {
    v = v * 10 + (t[i] - '0');
    // The cap is one above INT32_MAX so that -2147483648 can still be read, and it keeps v from
    // overflowing on a long run of digits.
    if (v > int64_t(INT32_MAX) + 1) v = int64_t(INT32_MAX) + 1;
  }
  if (negative) v = -v;
  return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

void SelectDialogItemText(DialogRef d, int16_t number, int16_t first, int16_t last) {
  DialogItem* item = FindItem(d, number);
  if (!item || item->kind != kEditDialogItem) return;
  d->keyboardItem = number;
  d->selFirst = first;
  d->selLast = last;
  ClampSelection(d);
}

void EnableDialogItem(DialogRef d, int16_t number, bool enable) {
  if (DialogItem* item = FindItem(d, number)) item->enabled = enable;
}
bool IsDialogItemEnabled(DialogRef d, int16_t number) {
  DialogItem* item = FindItem(d, number);
  return item && item->enabled;
}
void SetDialogItemVisible(DialogRef d, int16_t number, bool visible) {
  if (DialogItem* item = FindItem(d, number)) item->visible = visible;
}
bool IsDialogItemVisible(DialogRef d, int16_t number) {
  DialogItem* item = FindItem(d, number);
  return item && item->visible;
}

void SetCheckBoxItem(DialogRef d, int16_t number, int16_t value) {
  DialogItem* item = FindItem(d, number);
  if (!item) return;
  // Turning a radio button on has to clear the rest of its group; turning one off touches that
  // button alone.
  if (item->kind == kRadioDialogItem && value) {
    SelectRadioItem(d, number);
    return;
  }
  item->value = value ? 1 : 0;
}

int16_t GetDialogItemValue(DialogRef d, int16_t number) {
  DialogItem* item = FindItem(d, number);
  return item ? item->value : 0;
}

void SelectRadioItem(DialogRef d, int16_t number) {
  DialogItem* item = FindItem(d, number);
  if (!item || item->kind != kRadioDialogItem) return;
  for (auto& other : d->layout.items)
    if (other.kind == kRadioDialogItem && other.group == item->group) other.value = 0;
  item->value = 1;
}

void GetDialogItemRect(DialogRef d, int16_t number, Rect* rect) {
  if (!rect) return;
  DialogItem* item = FindItem(d, number);
  *rect = item ? item->rect : Rect{};
}

void SetDialogItemPicture(DialogRef d, int16_t number, const QImage& picture) {
  DialogItem* item = FindItem(d, number);
  if (!item || (item->kind != kUserDialogItem && item->kind != kPictureDialogItem)) return;
  item->picture = picture.isNull() ? nullptr : std::make_shared<const QImage>(picture);
}

const QImage* GetDialogItemPicture(DialogRef d, int16_t number) {
  DialogItem* item = FindItem(d, number);
  return item && item->picture ? item->picture.get() : nullptr;
}

DialogItemKind GetDialogItemKind(DialogRef d, int16_t number) {
  DialogItem* item = FindItem(d, number);
  return item ? item->kind : DialogItemKind(0);
}

int16_t GetDialogKeyboardItem(DialogRef d) { return d ? d->keyboardItem : 0; }

void GetDialogSelection(DialogRef d, int16_t* first, int16_t* last) {
  if (first) *first = d ? d->selFirst : 0;
  if (last) *last = d ? d->selLast : 0;
}

// Checks a number field while it is being typed in: keeps the leading digits, corrects the text
// where needed and answers whether the number is in range. With 1 to 50, "75x" becomes "50" and
// the answer is true.
bool GetDialogItemNumberInRange(DialogRef d, int16_t number, int32_t minimum, int32_t maximum, bool isSigned) {
  DialogItem* item = FindItem(d, number);
  if (!item) return false;
  const std::string original = item->text;
  // The number: an optional leading minus (signed fields) and digits.
  size_t end = 0;
  if (isSigned && !original.empty() && original[0] == '-') end = 1;
  while (end < original.size() && original[end] >= '0' && original[end] <= '9') ++end;
  std::string text = original.substr(0, end);
  bool negative = !text.empty() && text[0] == '-';
  // Ten digits are enough for any 32-bit number and cannot overflow the 64-bit sum below; a minus
  // sign gets an extra place.
  if (text.size() > (negative ? 11u : 10u)) text.resize(negative ? 11 : 10);

  auto rewrite = [&](const std::string& t, bool selectWhole) {
    // An unchanged text is not stored again, which leaves the caret where the person put it.
    if (t != original) SetText(*item, t);
    if (selectWhole) {
      SelectWhole(d, number);
    } else if (t != original && d->keyboardItem == number) {
      d->selFirst = d->selLast = int16_t(t.size());
    }
  };

  if (text == "-") {  // on the way to a negative number
    rewrite(text, false);
    return false;
  }
  // An emptied field, or 0 where minimum is below 1, is replaced by this and selected whole, so
  // that the next digit typed replaces it.
  int64_t fill = (isSigned && minimum < 0) ? 0 : minimum;
  int64_t value = 0;
  for (char c : text)
    if (c != '-') value = value * 10 + (c - '0');
  if (negative) value = -value;
  if (text.empty() || (value == 0 && minimum < 1)) {
    rewrite(std::to_string(fill), true);
    return fill >= minimum && fill <= maximum;
  }
  int64_t guarded = value;
  // A number below a minimum of 2 or more stays as typed, since more digits may follow: with 10 to
  // 99, "3" is kept and answers false, and "35" then answers true.
  if (guarded > maximum)
    guarded = maximum;
  else if (guarded < minimum && minimum < 2)
    guarded = minimum;
  rewrite(guarded != value ? std::to_string(guarded) : text, false);
  return guarded >= minimum && guarded <= maximum;
}

// ---- Lists ------------------------------------------------------------------

void DeleteDialogListRows(DialogRef d, int16_t number, int32_t first, int32_t count) {
  DialogItem* list = FindList(d, number);
  if (!list) return;
  auto& rows = list->rows;
  // A count of 0 means every row, whatever first is.
  if (count == 0) {
    rows.clear();
    return;
  }
  if (first < 0 || first >= int32_t(rows.size()) || count < 0) return;
  // Added in 64 bits so that a huge count cannot overflow; with 5 rows, first 3 and count 10
  // remove rows 3 and 4.
  int32_t last = std::min<int64_t>(int64_t(first) + count, int64_t(rows.size()));
  rows.erase(rows.begin() + first, rows.begin() + last);
}

void SetDialogListRowText(DialogRef d, int16_t number, int32_t row, std::string_view text) {
  DialogItem* list = FindList(d, number);
  if (!list) return;
  auto& rows = list->rows;
  // A row outside the list appends one: with 3 rows, row 10 makes row 3. A full list drops the
  // text without notice.
  if (row < 0 || row >= int32_t(rows.size())) {
    if (int32_t(rows.size()) >= kMaxDialogListRows) return;
    rows.emplace_back();
    row = int32_t(rows.size()) - 1;
  }
  rows[size_t(row)].text.assign(text.substr(0, size_t(kMaxDialogItemText)));
}

void SetDialogListRowFlag(DialogRef d, int16_t number, int32_t row, bool checked) {
  DialogItem* list = FindList(d, number);
  if (!list || row < 0 || row >= int32_t(list->rows.size())) return;
  list->rows[size_t(row)].checked = checked;
}

void SetDialogListDrawing(DialogRef d, int16_t number, bool on) {
  if (DialogItem* list = FindList(d, number)) list->listDrawing = on;
}

void SetDialogListOptions(DialogRef d, int16_t number, uint16_t options) {
  DialogItem* list = FindList(d, number);
  if (!list) return;
  list->listOptions = options;
  if (!(options & kListMultipleRows)) {  // keep at most the first selected row
    bool seen = false;
    for (auto& r : list->rows) {
      if (r.selected && seen) r.selected = false;
      seen = seen || r.selected;
    }
  }
}

void SelectDialogListRow(DialogRef d, int16_t number, int32_t row, bool select) {
  if (DialogItem* list = FindList(d, number)) SelectRow(*list, row, select);
}

int32_t NextSelectedDialogListRow(DialogRef d, int16_t number, int32_t fromRow) {
  DialogItem* list = FindList(d, number);
  if (!list) return -1;
  // To walk the whole selection, start at 0 and pass the last answer plus one until -1 comes back.
  for (int32_t r = std::max(fromRow, 0); r < int32_t(list->rows.size()); ++r)
    if (list->rows[size_t(r)].selected) return r;
  return -1;
}

int32_t CountDialogListRows(DialogRef d, int16_t number) {
  DialogItem* list = FindList(d, number);
  return list ? int32_t(list->rows.size()) : 0;
}

std::string GetDialogListRowText(DialogRef d, int16_t number, int32_t row) {
  DialogItem* list = FindList(d, number);
  if (!list || row < 0 || row >= int32_t(list->rows.size())) return std::string();
  return list->rows[size_t(row)].text;
}

bool GetDialogListRowFlag(DialogRef d, int16_t number, int32_t row) {
  DialogItem* list = FindList(d, number);
  return list && row >= 0 && row < int32_t(list->rows.size()) && list->rows[size_t(row)].checked;
}

// ---- The person's side --------------------------------------------------------

void DialogShown(DialogRef d) {
  if (!d || d->ended) return;
  DialogMessage m = Message(kDialogActivate, 0);
  m.activating = 1;
  DispatchDialogMessage(d, m);
  DispatchDialogMessage(d, Message(kDialogUpdate, 0));
}

bool DialogUserMouseDown(DialogRef d, int16_t item, Point where, uint8_t modifiers, const Point* global) {
  if (!d || d->ended) return false;
  // Hidden or disabled items take no click of their own; the procedure hears of it as item 0.
  if (item && !Reachable(d, item)) item = 0;
  if (global) UserMouseHeld(*global, kPrimaryButton);
  DialogMessage m = Message(kDialogClick, item);
  m.clickCount = 1;
  m.where = where;
  m.modifiers = modifiers;
  // A click has no default handling, so the procedure is asked directly. True means that it took
  // the press or that the dialog has ended.
  return SendDialogMessage(d, m) != 0 || d->ended;
}

bool DialogUserClickItem(DialogRef d, int16_t number, uint8_t modifiers) {
  if (!d || d->ended) return false;
  DialogItem* item = Reachable(d, number);
  if (!item) return false;
  DialogMessage m = Message(kDialogItemHit, number);
  m.clickCount = 1;
  m.modifiers = modifiers;
  DispatchDialogMessage(d, m);
  return true;
}

bool DialogUserKey(DialogRef d, int16_t key, uint8_t modifiers, bool editText) {
  if (!d || d->ended) return false;
  DialogMessage m = Message(kDialogKey, d->keyboardItem);
  m.key = key;
  m.modifiers = modifiers;
  if (SendDialogMessage(d, m)) return true;
  if (d->ended) return true;
  // Called directly and not through DispatchDialogMessage, which would go on with editText true;
  // with false, a view that edits text itself gets Tab and typing back.
  return DefaultKey(d, m, editText);
}

bool DialogUserEditText(DialogRef d, int16_t number, std::string_view text, int16_t first, int16_t last) {
  if (!d || d->ended) return false;
  DialogItem* item = Reachable(d, number);
  if (!item || item->kind != kEditDialogItem) return false;
  SetText(*item, text);
  d->keyboardItem = number;
  d->selFirst = first;
  d->selLast = last;
  ClampSelection(d);
  DispatchDialogMessage(d, Message(kDialogItemHit, number));
  return true;
}

bool DialogUserFocusItem(DialogRef d, int16_t number, bool selectAll) {
  if (!d || d->ended) return false;
  DialogItem* item = Reachable(d, number);
  if (!item || item->kind != kEditDialogItem) return false;
  if (selectAll) {
    SelectWhole(d, number);
  } else if (d->keyboardItem != number) {
    // The caret goes to the end when the item gets the keyboard; an item that has it already keeps
    // its selection.
    d->keyboardItem = number;
    d->selFirst = d->selLast = TextLength(*item);
  }
  return true;
}

void DialogUserSelectText(DialogRef d, int16_t number, int16_t first, int16_t last) {
  if (!d || d->ended || number != d->keyboardItem) return;
  d->selFirst = first;
  d->selLast = last;
  ClampSelection(d);
}

bool DialogUserPickListRow(DialogRef d, int16_t number, int32_t row, int16_t clickCount, uint8_t modifiers) {
  if (!d || d->ended) return false;
  DialogItem* list = Reachable(d, number);
  if (!list || list->kind != kListDialogItem) return false;
  if (row < 0 || row >= int32_t(list->rows.size())) return false;  // below the last row
  // Control toggles the one row and leaves the others, only in a list that takes several.
  if ((list->listOptions & kListMultipleRows) && (modifiers & kControlDown)) {
    SelectRow(*list, row, !list->rows[size_t(row)].selected);
  } else {
    SelectRow(*list, -1, false);  // a plain click selects that row alone
    SelectRow(*list, row, true);
  }
  DialogMessage m = Message(kDialogItemHit, number);
  m.clickCount = uint8_t(std::clamp<int16_t>(clickCount, 1, 2));
  m.modifiers = modifiers;
  DispatchDialogMessage(d, m);
  return true;
}

void DialogUserCloseBox(DialogRef d) {
  if (!d || d->ended) return;
  // Unless the procedure handles it, this ends the dialog as item 2, which the procedure can still
  // refuse at kDialogEnd.
  DispatchDialogMessage(d, Message(kDialogCloseBox, 0));
}

void DialogUserCommand(DialogRef d, int32_t command) {
  if (!d || d->ended) return;
  DialogMessage m = Message(kDialogCommand, 0);
  m.command = command;
  DispatchDialogMessage(d, m);
}
