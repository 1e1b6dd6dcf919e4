// Find: symbols, wires and texts of a sheet, of the project's loaded sheets
// or of every project sheet, by a field, a comparison and a search text.
// What is found becomes the sheet's selection and is scrolled into view;
// "Find next" continues after it. Nothing (more) found: a beep, and the next
// search starts from the beginning again.
//
//   FindNext(true);                  // Utilities > Find... (the dialog first)
//   FindNext(false);                 // Utilities > Find next
//   FindNetWireByName("\pCLK");      // another dialog's jump to a named net
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/ui/Dialogs.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetRecords.h"

// Utilities > "Find..." and "Find next".
enum : uint16_t { kFindCommand = 808, kFindNextCommand = 809 };

// What is searched.
enum : int16_t {
  kFindSymbols = 1,
  kFindWires = 2,
  kFindUnterminatedWires = 3,
  kFindText = 4,
};
// Fields of symbols (1-based entries of their pop-up) and of wires.
enum : int16_t {
  kFindRefDes = 1,
  kFindSymbolName = 2,
  kFindValue = 3,
  kFindClassId = 4,
  kFindAttributes = 5,
  kFindInterface = 6,
  kFindSpice = 7,
};
enum : int16_t { kFindNetName = 1, kFindNetPriority = 2 };
// Text comparisons and number comparisons.
enum : int16_t { kFindContains = 1, kFindIs = 2, kFindBeginsWith = 3, kFindEndsWith = 4 };
enum : int16_t { kFindEqual = 1, kFindLess = 2, kFindGreater = 3, kFindNotEqual = 4 };

// The Find dialog and its items.
enum : int16_t {
  kFindDialogId = 1009,
  kFindWhatItem = 3,
  kFindSymbolFieldItem = 4,
  kFindWireFieldItem = 5,
  kFindContentsItem = 6,
  kFindTextComparisonItem = 7,
  kFindNumberComparisonItem = 8,
  kFindNoComparisonItem = 9,
  kFindWhoseItem = 10,
  kFindTextItem = 11,
  kFindCurrentSheetItem = 12,
  kFindLoadedSheetsItem = 13,
  kFindAllSheetsItem = 14,
};

struct FindState {
  DialogRef dialog;
  SheetRecord* searchSheet;  // none: no search under way
  // Where the walk resumes in the search sheet.
  SheetText* nextText;
  SheetComponent* nextComponent;
  SheetNet* nextNet;
  SheetNetNode* nextNode;
  int16_t nextSlot;
  bool positioned;            // the resume position belongs to the search sheet
  int16_t projectSheetIndex;  // the search sheet's place in the project, 0 none
  int16_t comparisonPopup;    // the item shown: 7, 8 or 9
  int16_t fieldPopup;         // the item shown: 4, 5 or 6
  int16_t what;
  int16_t fieldEntry;
  int16_t comparisonEntry;
  int16_t scope;  // the radio item: 12, 13 or 14
  bool searchSetUp;
  bool confirmed;
  bool openedBySearch;
  bool frontIsProject;
  char searchText[256];
};
extern FindState gFindState;

// The find state as the program starts: Symbols by reference designator,
// "contains", the current sheet.
void InitFindState();
// Clears the resume position; with all, the search sheet and its place too.
void ResetFind(bool all);

// The candidate against the search text (both upper-cased) by the
// comparison: contains, is, begins with, ends with (the candidate's end).
bool MatchFindText(std::string_view candidate);
// The number against the search text read as a decimal number.
bool MatchFindNumber(int32_t n);

// One search step (the dialog first when asked or when no search is set
// up); what it finds is selected in its window. True when something was found.
bool FindNext(bool showDialog);
// Dialog 1009; true when closed with Find.
bool RunFindDialog();
// Selects the first wire of the current sheet's net of that name (a
// length-prefixed name), leaving the person's find settings as they were.
bool FindNetWireByName(const unsigned char* name);
// Hands the reset and the net-wire selection down to the editing code (start-up).
void InstallFind();

// The least of a sheet's selection that Find needs until the sheet's own
// selection exists: every selected flag of the sheet cleared, no current
// wire or net, the hilite emptied.
void ClearFindSelection(SheetRecord* sheet);
