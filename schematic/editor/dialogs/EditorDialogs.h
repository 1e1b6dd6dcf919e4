// The schematic editor's modal dialogs that other parts of the editor call
// with a record of their own: the record's inputs are shown, the person
// edits, and only OK copies the edits back (Cancel leaves the record as it
// was, except where a dialog says otherwise). Texts are Windows-1252 bytes.
//
//   ItemNameRecord r;
//   r.name = "CLK";
//   r.showCancel = r.showVisible = true;
//   if (RunItemNameDialog(r)) RenameNet(net, r.name);
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Memory.h"
#include "platform/ui/Dialogs.h"

enum : int32_t {
  kNodeInfoDialogId = 1001,
  kMediaSizeDialogId = 1002,
  kItemNameDialogId = 1004,
  kItemNameAttributesDialogId = 1010,
  kSymbolNameDialogId = 1008,
  kBusMembersDialogId = 1014,
  kCrossSheetDialogId = 1015,
  kSheetListDialogId = 1016,
  kNetSymbolInfoDialogId = 1029,
  kAskNumberDialogId = 1041,
  kConfirmationDialogId = 1043,
};

// The longest net, bus, pin and symbol name.
constexpr size_t kMaxSchematicNameLength = 17;

// Names as the sheet keeps them: blanks trimmed at both ends, upper case.
std::string NormalizedSchematicName(std::string_view name);

// ---- Questions ----------------------------------------------------------------------------

// The message with a caution icon; the buttons read first (or "Confirm") and
// second (or "Cancel"). True when the first button ended it.
bool AskConfirmation(std::string_view message, std::string_view first = {}, std::string_view second = {});

// A number within 0..maximum, shown with its prompt and unit; OK stays
// disabled while it is 0. *value changes only on OK.
bool AskNumber(std::string_view prompt, std::string_view unit, int32_t maximum, int32_t* value);

// A symbol's name (at most 17 characters; button 1 only while it is not
// empty) with the caller's message. In find mode button 1 reads "Find" and
// the "Search all libraries" option shows and is kept. OK stores the name;
// Cancel empties it. True when the name is not empty.
struct SymbolNameRequest {
  std::string name;
  std::string message;
  bool findMode = false;
};
bool AskSymbolName(SymbolNameRequest& request);
// The editor's search-all-libraries option, and the last name searched.
extern bool gSearchAllLibraries;
extern std::string gLastSearchedSymbolName;

// ---- Sheet settings ---------------------------------------------------------------------------

// Media 0 none, 1..5 A to E; orientation 0 landscape, 1 portrait.
bool RunMediaSizeDialog(int16_t* media, int16_t* orientation);

// Bit 0x1 of the net symbol's flags: show its name when placed. The value
// byte comes back unchanged.
bool RunNetSymbolInfoDialog(uint8_t* value, uint16_t* flags);

// ---- Nets and buses ---------------------------------------------------------------------------

constexpr int16_t kNoPriority = -32767;

// What the Signal Information dialog shows and gives back.
struct ItemNameRecord {
  int16_t priority = kNoPriority;  // kNoPriority: not shown
  bool visible = false;
  bool isBus = false;
  bool showCancel = false;
  bool showVisible = false;
  bool showSheets = false;
  bool showSectionOption = false;
  bool hasAttributes = false;  // dialog 1010 with the attributes' field
  // Dialog 1010's "Link to other sheets" (item 12): shown for a net of a
  // project sheet that an off-page connector ends (the only nets whose link
  // lasts); linked is in and out.
  bool showLink = false;
  bool linked = false;
  bool showArrows = false;
  bool useArrows = false;
  bool sectionOnly = false;  // out
  bool confirmed = false;    // out
  std::string name;          // at most 17 characters
  std::string attributes;    // at most 250 characters
};
bool RunItemNameDialog(ItemNameRecord& record);
// Set by the "Sheets" button of the Signal Information dialog: the caller
// runs LocateOnSheetsDialog next.
extern bool gSheetsRequested;

// The bus's member nets by name, on this sheet and, with "Display all
// sheets", on every sheet of the project. A double click or OK takes the
// name (trimmed, upper case). *name changes only on OK.
struct BusMembersRequest {
  std::string busName;
  std::vector<std::string> sheetMembers;
  std::vector<std::string> projectMembers;
  bool projectSheet = false;  // "Display all sheets" is offered
};
bool RunBusMembersDialog(const BusMembersRequest& request, std::string* name);

// The external nets of one other sheet of the project.
struct ExternalNetSheet {
  int16_t sheetNumber;
  std::vector<std::string> nets;
};
// The other sheets that have external nets, one row each; choosing a sheet
// lists its nets and a net enables Connect. *name is the net chosen, empty
// when cancelled; with no other sheet having external nets the person is
// told so and the dialog does not open.
void RunCrossSheetDialog(const std::vector<ExternalNetSheet>& sheets, std::string* name);

// One row of the sheet list: a project sheet's number and file name.
struct ProjectSheetRow {
  int16_t number;
  std::string fileName;
};
// The sheets that hold the net or bus; the number of the one chosen, 0 when
// cancelled.
int16_t LocateOnSheetsDialog(std::string_view name, bool isBus, const std::vector<ProjectSheetRow>& sheets);
// Every sheet of the project with the current one selected; the number of
// the one chosen, 0 when cancelled.
int16_t ChooseProjectSheetDialog(int16_t current, const std::vector<ProjectSheetRow>& sheets);
