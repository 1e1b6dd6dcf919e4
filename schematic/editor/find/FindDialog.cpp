// The Find dialog (1009): its pop-ups are buttons that show the entry
// chosen and open the menu of their string list; of the field pop-ups (4, 5)
// and the "contents" label (6) only the one in use is shown, and likewise of
// the comparisons (7, 8) and the empty label (9).
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/Resources.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"
#include "schematic/editor/find/Find.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {

// The menus of the pop-ups, made while the dialog runs.
enum : int16_t { kFirstFindMenuId = 1120 };

// Entries count from 1: entry n is string strings + n - 1, and count bounds both the menu that is
// made and the choice that is accepted.
struct PopUpList {
  int16_t item;     // the button
  int32_t strings;  // the first string of its list
  int16_t count;
};
constexpr PopUpList kWhat{kFindWhatItem, 2000, 4};
constexpr PopUpList kSymbolFields{kFindSymbolFieldItem, 2010, 7};
constexpr PopUpList kWireFields{kFindWireFieldItem, 2020, 2};
constexpr PopUpList kTextComparisons{kFindTextComparisonItem, 2030, 4};
constexpr PopUpList kNumberComparisons{kFindNumberComparisonItem, 2040, 4};
// The position here also fixes the menu id: list i gets kFirstFindMenuId + i, so the number
// comparisons, at place 4, get 1124. MakeMenus and DisposeMenus both count on this order.
constexpr PopUpList kLists[] = {kWhat, kSymbolFields, kWireFields, kTextComparisons, kNumberComparisons};

// For instance entry 4 of kSymbolFields reads string 2010 + 4 - 1 = 2013.
std::string ListString(const PopUpList& list, int16_t entry) {
  std::string s;
  GetResourceString(list.strings + entry - 1, s);
  return s;
}

constexpr size_t kListCount = sizeof kLists / sizeof kLists[0];
MenuRef gFindMenus[kListCount];

// Lists are matched by their button, which is different for each. A list outside kLists would fall
// back to place 0, the menu of kWhat.
size_t IndexOf(const PopUpList& list) {
  for (size_t i = 0; i < kListCount; ++i)
    if (kLists[i].item == list.item) return i;
  return 0;
}

void MakeMenus() {
  for (size_t i = 0; i < kListCount; ++i) {
    const PopUpList& list = kLists[i];
    MenuRef menu = NewMenu(int16_t(kFirstFindMenuId + i), ListString(list, 1));
    // The entry number is also the item's command, which is what PopUp reads back. A menu that
    // could not be made is stored as null, and its button then offers no choice.
    for (int16_t entry = 1; menu && entry <= list.count; ++entry)
      AppendMenuItem(menu, ListString(list, entry), uint16_t(entry));
    gFindMenus[i] = menu;
  }
}

void DisposeMenus() {
  for (size_t i = 0; i < kListCount; ++i) {
    if (gFindMenus[i]) DisposeMenu(int16_t(kFirstFindMenuId + i));
    // Cleared so that a later PopUp finds no menu rather than one already disposed of.
    gFindMenus[i] = nullptr;
  }
}

// The entry chosen from the pop-up under the button; 0 for none.
int16_t PopUp(DialogRef dialog, const PopUpList& list) {
  MenuRef menu = gFindMenus[IndexOf(list)];
  if (!menu) return 0;
  Rect r;
  GetDialogItemRect(dialog, list.item, &r);
  const int16_t entry = int16_t(PopUpMenuSelect(menu, Point{r.bottom, r.left}));
  // Anything outside the list becomes 0, which the dialog's handlers take as "nothing changed".
  return entry >= 1 && entry <= list.count ? entry : 0;
}

// fieldEntry has a different meaning for symbols and for wires (entry 2 is the symbol name or the
// net priority), so what must be tested along with it.
bool NumberComparison() {
  const FindState& f = gFindState;
  return (f.what == kFindSymbols && f.fieldEntry == kFindClassId) ||
         (f.what == kFindWires && f.fieldEntry == kFindNetPriority);
}

// Item 1 is Find. Unterminated wires are searched without a text, so an empty field doesn't
// disable the button for them.
void EnableFind(DialogRef dialog) {
  EnableDialogItem(dialog, 1,
                   gFindState.what == kFindUnterminatedWires || !GetDialogItemText(dialog, kFindTextItem).empty());
}

// A number comparison keeps the search text a whole number.
void KeepNumber(DialogRef dialog) {
  // An empty field is left alone so that it can be cleared while typing; EnableFind keeps the Find
  // button disabled until something is entered.
  if (!NumberComparison() || GetDialogItemText(dialog, kFindTextItem).empty()) return;
  GetDialogItemNumberInRange(dialog, kFindTextItem, -2147483647, 2147483646, true);
}

// The pop-ups and labels of what, field and comparison as the state says.
void ShowChoices(DialogRef dialog) {
  FindState& f = gFindState;
  SetDialogItemText(dialog, kFindWhatItem, ListString(kWhat, f.what));
  // The item chosen is kept in the state because the lines below show, hide and fill the field
  // items by it. Text search has no field to choose, so it gets the label.
  f.fieldPopup = f.what == kFindSymbols ? kFindSymbolFieldItem
                 : f.what == kFindWires ? kFindWireFieldItem
                                        : kFindContentsItem;
  for (int16_t item : {kFindSymbolFieldItem, kFindWireFieldItem, kFindContentsItem})
    SetDialogItemVisible(dialog, item, item == f.fieldPopup);
  if (f.fieldPopup != kFindContentsItem)
    SetDialogItemText(dialog, f.fieldPopup,
                      ListString(f.what == kFindSymbols ? kSymbolFields : kWireFields, f.fieldEntry));
  const bool unterminated = f.what == kFindUnterminatedWires;
  // NumberComparison reads what and fieldEntry, so both must be up to date before this point;
  // comparisonEntry is then an entry of the list picked here.
  f.comparisonPopup = unterminated         ? kFindNoComparisonItem
                      : NumberComparison() ? kFindNumberComparisonItem
                                           : kFindTextComparisonItem;
  for (int16_t item : {kFindTextComparisonItem, kFindNumberComparisonItem, kFindNoComparisonItem})
    SetDialogItemVisible(dialog, item, item == f.comparisonPopup);
  if (!unterminated)
    SetDialogItemText(dialog, f.comparisonPopup,
                      ListString(NumberComparison() ? kNumberComparisons : kTextComparisons, f.comparisonEntry));
  for (int16_t item : {kFindWhoseItem, kFindContentsItem, kFindTextItem}) EnableDialogItem(dialog, item, !unterminated);
  // A text typed for a name may not be a number once the field has changed to a class id or a
  // priority, so it is checked again here, before EnableFind looks at the field.
  KeepNumber(dialog);
  EnableFind(dialog);
}

// Fits the remembered scope to the front window: a scope that makes no sense there is replaced in
// the state before its radio button is selected.
void ShowScope(DialogRef dialog) {
  FindState& f = gFindState;
  WindowRef front = FrontWindow();
  f.frontIsProject = front && GetWindowKind(front) == kProjectWindowKind;
  const SheetRecord* frontSheet = front ? SheetOfWindow(front) : nullptr;
  if (f.frontIsProject) {
    // With the project window in front there is no current sheet to search, so a remembered
    // "current sheet" becomes "loaded sheets".
    EnableDialogItem(dialog, kFindCurrentSheetItem, false);
    if (f.scope == kFindCurrentSheetItem) f.scope = kFindLoadedSheetsItem;
  } else if (!frontSheet || frontSheet->projectSheetNumber == 0) {
    // Without a sheet window in front, or with a sheet that has no number in a project, the
    // project-wide scopes have nothing to go through.
    EnableDialogItem(dialog, kFindLoadedSheetsItem, false);
    EnableDialogItem(dialog, kFindAllSheetsItem, false);
    f.scope = kFindCurrentSheetItem;
  }
  SelectRadioItem(dialog, f.scope);
}

// Choices go into gFindState as they are made, and the text and the scope when the dialog ends;
// RunFindDialog's confirmed tells whether Find closed it.
int16_t FindDialogProc(DialogRef dialog, const DialogMessage* message) {
  FindState& f = gFindState;
  switch (message->kind) {
    case kDialogInit:
      SetDialogItemText(dialog, kFindTextItem, f.searchText);
      ShowScope(dialog);
      ShowChoices(dialog);
      return 0;
    case kDialogItemHit: {
      const int16_t item = message->item;
      int16_t entry = 0;
      // Choosing the entry already shown falls through to the last branch, so the field and the
      // comparison are kept.
      if (item == kFindWhatItem && (entry = PopUp(dialog, kWhat)) != 0 && entry != f.what) {
        f.what = entry;
        // The field lists differ in length, 7 for symbols and 2 for wires, so an old entry could
        // lie outside the new list; both start again at 1.
        f.fieldEntry = 1;
        f.comparisonEntry = 1;
      } else if (item == kFindSymbolFieldItem || item == kFindWireFieldItem) {
        const bool wasNumber = NumberComparison();
        if ((entry = PopUp(dialog, item == kFindSymbolFieldItem ? kSymbolFields : kWireFields)) != 0)
          f.fieldEntry = entry;
        // Entry 4 is "ends with" among texts but "not equal" among numbers, so the comparison goes
        // back to 1 when the kind changes. From one text field to another it stays.
        if (NumberComparison() != wasNumber) f.comparisonEntry = 1;
      } else if (item == kFindTextComparisonItem || item == kFindNumberComparisonItem) {
        if ((entry = PopUp(dialog, item == kFindTextComparisonItem ? kTextComparisons : kNumberComparisons)) != 0)
          f.comparisonEntry = entry;
      } else if (item >= kFindCurrentSheetItem && item <= kFindAllSheetsItem) {
        f.scope = item;
        return 0;
      } else if (item == kFindTextItem) {
        KeepNumber(dialog);
        EnableFind(dialog);
        return 0;
      } else {
        return 0;
      }
      ShowChoices(dialog);
      return 1;
    }
    case kDialogEnd: {
      const std::string text = GetDialogItemText(dialog, kFindTextItem);
      // At most 255 bytes are kept, leaving room for the closing zero; a longer text is cut.
      const size_t n = std::min(text.size(), sizeof f.searchText - 1);
      std::memcpy(f.searchText, text.data(), n);
      f.searchText[n] = 0;
      for (int16_t item = kFindCurrentSheetItem; item <= kFindAllSheetsItem; ++item)
        if (GetDialogItemValue(dialog, item)) f.scope = item;
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

bool RunFindDialog() {
  // The menus must exist before the dialog runs, since PopUp looks them up in gFindMenus, and they
  // go as soon as it has closed.
  MakeMenus();
  const int16_t ended = RunModalDialog(kFindDialogId, kCommonDialogFlags, FindDialogProc, nullptr);
  DisposeMenus();
  gFindState.confirmed = ended == 1;
  return gFindState.confirmed;
}
