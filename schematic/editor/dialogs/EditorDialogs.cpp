/*
 * Runs modal questions about names, numbers, nets and sheets. A public call packs its inputs into
 * a record on its own stack and hands the address to RunModalDialog with one of the procedures
 * below. The procedure finds the record again through GetDialogUserData, fills the items on
 * kDialogInit, follows the input on kDialogItemHit and writes the answers into the record on
 * kDialogEnd. The caller's data mostly changes after the dialog has ended with item 1; the symbol
 * name and cross-sheet questions report a cancel as an empty name instead. Three globals outlive
 * the dialogs and carry search settings and the request for the sheet list.
 */
#include "schematic/editor/dialogs/EditorDialogs.h"

#include <algorithm>
#include <cstdio>

#include "platform/core/Strings.h"
#include "platform/ui/Events.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "suite/dialogs/CommonDialogs.h"

// SymbolNameProc writes this only when a find ends with item 1, so a cancelled find keeps the
// former choice.
bool gSearchAllLibraries = false;
// Read here only to decide what is selected when a find opens; SymbolNameProc does not store the
// new name in it.
std::string gLastSearchedSymbolName;
// ItemNameProc raises this and RunItemNameDialog does not lower it, so a caller must clear it to
// tell a new request from an old one.
bool gSheetsRequested = false;

namespace {

constexpr uint32_t kEditorDialogFlags = kCommonDialogFlags;

// The edit item's text cut to the limit (shown cut); the text kept.
std::string LimitedItemText(DialogRef dialog, int16_t item, size_t limit) {
  std::string text = GetDialogItemText(dialog, item);
  // Writing back only after a cut leaves a text within the limit untouched while the person types.
  // With a limit of 17, a pasted text of 20 characters loses its last 3.
  if (text.size() > limit) {
    text.resize(limit);
    SetDialogItemText(dialog, item, text);
  }
  return text;
}

// Blanks are spaces and tabs. For " CLK\t" first is 1 and last is 3, so three characters from
// index 1 are kept.
std::string Trimmed(std::string_view s) {
  size_t first = s.find_first_not_of(" \t");
  // A text of blanks only must leave here, because substr would throw on a start of npos.
  if (first == std::string_view::npos) return {};
  size_t last = s.find_last_not_of(" \t");
  return std::string(s.substr(first, last - first + 1));
}

// ---- AskConfirmation (1043) ------------------------------------------------------------

struct ConfirmRecord {
  // The views borrow the caller's text, which has to stay alive until the modal dialog has ended.
  std::string_view message, first, second;
};

int16_t ConfirmProc(DialogRef dialog, const DialogMessage* message) {
  auto* r = static_cast<ConfirmRecord*>(GetDialogUserData(dialog));
  if (message->kind == kDialogInit) {
    SetDialogItemText(dialog, 3, r->message);
    // An empty view means the caller gave no word for the button, so the default stands in.
    SetDialogItemText(dialog, 1, r->first.empty() ? "Confirm" : r->first);
    SetDialogItemText(dialog, 2, r->second.empty() ? "Cancel" : r->second);
  }
  return 0;
}

// ---- AskNumber (1041) ----------------------------------------------------------------------

struct NumberRecord {
  std::string_view prompt, unit;
  // The largest number the field accepts; value goes in as the number shown and comes out changed
  // only when item 1 ends the dialog.
  int32_t maximum;
  int32_t value;
};

int16_t NumberProc(DialogRef dialog, const DialogMessage* message) {
  auto* r = static_cast<NumberRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      SetDialogItemText(dialog, 4, r->prompt);
      SetDialogItemText(dialog, 5, r->unit);
      SetDialogItemNumber(dialog, 3, r->value);
      // The range from 0 to 32767 covers the whole text, so the first key typed replaces the
      // number shown.
      SelectDialogItemText(dialog, 3, 0, 32767);
      EnableDialogItem(dialog, 1, r->value != 0);
      return 0;
    case kDialogItemHit:
      if (message->item != 3) return 0;
      // The number read here only switches button 1; it is not stored, so that Cancel has nothing
      // to undo.
      EnableDialogItem(dialog, 1, GuardedDialogNumber(dialog, 3, 0, r->maximum) != 0);
      return 1;
    case kDialogEnd:
      if (message->item == 1) r->value = GuardedDialogNumber(dialog, 3, 0, r->maximum);
      return 0;
    default:
      return 0;
  }
}

// ---- AskSymbolName (1008) -------------------------------------------------------------------

int16_t SymbolNameProc(DialogRef dialog, const DialogMessage* message) {
  // The user data is the caller's own request and not a working copy, so whatever is written here
  // reaches the caller directly.
  auto* r = static_cast<SymbolNameRequest*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      SetDialogItemText(dialog, 4, r->message);
      SetDialogItemText(dialog, 3, r->name);
      SetDialogItemVisible(dialog, 5, r->findMode);
      if (r->findMode) {
        SetDialogItemText(dialog, 1, "Find");
        SetCheckBoxItem(dialog, 5, gSearchAllLibraries ? 1 : 0);
        // AskSymbolName has already cut the name to 17 characters, so the length fits 16 bits.
        int16_t end = int16_t(r->name.size());
        // A name other than the last one searched gets an empty selection at its end: "NAND" opens
        // with 4 to 4, ready to be extended. The name searched last is selected whole, ready to be
        // replaced.
        if (r->name != gLastSearchedSymbolName)
          SelectDialogItemText(dialog, 3, end, end);
        else
          SelectDialogItemText(dialog, 3, 0, 32767);
      } else {
        SelectDialogItemText(dialog, 3, 0, 32767);
      }
      EnableDialogItem(dialog, 1, !r->name.empty());
      return 0;
    case kDialogItemHit:
      if (message->item != 3) return 0;
      EnableDialogItem(dialog, 1, !LimitedItemText(dialog, 3, kMaxSchematicNameLength).empty());
      return 1;
    case kDialogEnd:
      if (message->item == 1) {
        r->name = LimitedItemText(dialog, 3, kMaxSchematicNameLength);
        // Outside find mode item 5 is hidden and was never set from the option, so reading it
        // would overwrite the option with a meaningless value.
        if (r->findMode) gSearchAllLibraries = GetDialogItemValue(dialog, 5) != 0;
      } else {
        // An empty name is how a cancel is reported, since AskSymbolName returns whether the name
        // is empty.
        r->name.clear();
      }
      return 0;
    default:
      return 0;
  }
}

// ---- Media size (1002) -------------------------------------------------------------------------

struct MediaRecord {
  int16_t media, orientation;
};

int16_t MediaProc(DialogRef dialog, const DialogMessage* message) {
  auto* r = static_cast<MediaRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      // Radio items 3 to 8 stand for media 0 to 5. The clamp keeps a bad value inside the group: 9
      // selects item 8 and -1 selects item 3.
      SelectRadioItem(dialog, int16_t(3 + std::clamp<int16_t>(r->media, 0, 5)));
      SelectRadioItem(dialog, r->orientation ? 11 : 10);
      return 0;
    case kDialogEnd:
      // Reverses the mapping made at kDialogInit: item 5 gives media 2. This runs whichever item
      // ended the dialog, which is harmless because RunMediaSizeDialog drops the record unless
      // that was item 1.
      for (int16_t item = 3; item <= 8; ++item)
        if (GetDialogItemValue(dialog, item)) r->media = int16_t(item - 3);
      r->orientation = GetDialogItemValue(dialog, 11) ? 1 : 0;
      return 0;
    default:
      return 0;
  }
}

// ---- Net symbol information (1029) ------------------------------------------------------------

int16_t NetSymbolProc(DialogRef dialog, const DialogMessage* message) {
  // The user data is a bare flags word here, the working copy held by RunNetSymbolInfoDialog.
  auto* flags = static_cast<uint16_t*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      SetCheckBoxItem(dialog, 3, (*flags & 0x1) ? 1 : 0);
      return 0;
    case kDialogEnd:
      // Replaces bit 0x1 alone and carries the other bits over: 0x6 with the box set becomes 0x7,
      // and 0x7 with it clear becomes 0x6.
      if (message->item == 1) *flags = uint16_t((*flags & ~0x1u) | (GetDialogItemValue(dialog, 3) ? 0x1 : 0));
      return 0;
    default:
      return 0;
  }
}

// ---- Signal information (1004, 1010) ---------------------------------------------------------

constexpr size_t kMaxAttributesLength = 250;
constexpr int16_t kLinkToOtherSheetsItem = 12;  // dialog 1010 only

// Serves both dialog 1004 and dialog 1010; the record's show flags and hasAttributes decide which
// items appear and, at the end, which are read back.
int16_t ItemNameProc(DialogRef dialog, const DialogMessage* message) {
  auto* r = static_cast<ItemNameRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit: {
      SetDialogItemVisible(dialog, 2, r->showCancel);
      SetDialogItemVisible(dialog, 4, r->showVisible);
      SetDialogItemVisible(dialog, 5, r->showSectionOption);
      SetDialogItemVisible(dialog, 6, r->showSheets);
      SetDialogItemVisible(dialog, 10, r->showArrows);
      SetDialogItemVisible(dialog, kLinkToOtherSheetsItem, r->hasAttributes && r->showLink);
      SetCheckBoxItem(dialog, kLinkToOtherSheetsItem, r->linked ? 1 : 0);
      SetCheckBoxItem(dialog, 4, r->visible ? 1 : 0);
      SetCheckBoxItem(dialog, 10, r->useArrows ? 1 : 0);
      SetDialogItemText(dialog, 9, r->isBus ? "Bus Name" : "Net Name");
      // The caption and the number field appear or vanish together, depending on whether the
      // record holds a real priority.
      bool priority = r->priority != kNoPriority;
      SetDialogItemText(dialog, 7, r->isBus ? "Std Priority" : "Priority");
      SetDialogItemVisible(dialog, 7, priority);
      SetDialogItemVisible(dialog, 8, priority);
      if (priority) SetDialogItemNumber(dialog, 8, r->priority);
      SetDialogItemText(dialog, 3, r->name);
      if (r->hasAttributes) SetDialogItemText(dialog, 11, r->attributes);
      SelectDialogItemText(dialog, 3, 0, 32767);
      EnableDialogItem(dialog, 1, !r->name.empty());
      return 0;
    }
    case kDialogItemHit:
      switch (message->item) {
        case 3:
          EnableDialogItem(dialog, 1, !LimitedItemText(dialog, 3, kMaxSchematicNameLength).empty());
          return 1;
        case 8:
          // Called for its effect on the field while typing; the value is read again at
          // kDialogEnd.
          GuardedDialogNumber(dialog, 8, -32000, 32000, true);
          return 1;
        case 11:
          LimitedItemText(dialog, 11, kMaxAttributesLength);
          return 1;
        case 6:
          // Ending with item 6 makes kDialogEnd return early, so the edits are dropped and
          // RunItemNameDialog returns false. This flag is then what sets the request apart from a
          // plain Cancel.
          gSheetsRequested = true;
          EndDialogWithItem(dialog, 6);
          return 1;
        default:
          return 0;
      }
    case kDialogEnd:
      if (message->item != 1) return 0;
      // The limit is applied to the raw text before trimming, so blanks typed in front count
      // towards the 17 characters.
      r->name = NormalizedSchematicName(LimitedItemText(dialog, 3, kMaxSchematicNameLength));
      if (r->hasAttributes) r->attributes = LimitedItemText(dialog, 11, kMaxAttributesLength);
      // The range ends short of kNoPriority, which is -32767, so a number typed within it cannot
      // be mistaken for a missing priority.
      if (r->priority != kNoPriority) r->priority = int16_t(GuardedDialogNumber(dialog, 8, -32000, 32000, true));
      // Options that were not shown are not read, so their fields keep what the caller put in
      // them.
      if (r->showVisible) r->visible = GetDialogItemValue(dialog, 4) != 0;
      if (r->showSectionOption) r->sectionOnly = GetDialogItemValue(dialog, 5) != 0;
      if (r->showArrows) r->useArrows = GetDialogItemValue(dialog, 10) != 0;
      if (r->hasAttributes && r->showLink) r->linked = GetDialogItemValue(dialog, kLinkToOtherSheetsItem) != 0;
      // RunItemNameDialog looks at this field and not at the item that ended the dialog, so it
      // must be set on this path alone.
      r->confirmed = true;
      return 0;
    default:
      return 0;
  }
}

// ---- Bus members (1014) ----------------------------------------------------------------------

struct BusMembersRecord {
  // Borrowed from the caller and only read; name is the working copy that goes back on OK.
  const BusMembersRequest* request;
  std::string name;
};

// Clears the list and appends in vector order, so that a row's index is also its index in rows.
// The callers depend on that match.
void FillRows(DialogRef dialog, int16_t item, const std::vector<std::string>& rows) {
  DeleteDialogListRows(dialog, item, 0, 0);
  for (const std::string& row : rows) SetDialogListRowText(dialog, item, -1, row);
}

int16_t BusMembersProc(DialogRef dialog, const DialogMessage* message) {
  auto* r = static_cast<BusMembersRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      SetDialogItemText(dialog, 6, r->request->busName);
      SetDialogItemVisible(dialog, 5, r->request->projectSheet);
      FillRows(dialog, 3, r->request->sheetMembers);
      SetDialogItemText(dialog, 4, r->name);
      EnableDialogItem(dialog, 1, !r->name.empty());
      return 0;
    case kDialogItemHit:
      switch (message->item) {
        case 3: {
          int32_t row = NextSelectedDialogListRow(dialog, 3, 0);
          // A click that leaves no row selected keeps the name already in the field.
          if (row < 0) return 1;
          SetDialogItemText(dialog, 4, GetDialogListRowText(dialog, 3, row));
          EnableDialogItem(dialog, 1, true);
          // The row's text has to be in item 4 before this call, because kDialogEnd takes the name
          // from that field and not from the list.
          if (message->clickCount == 2) EndDialogWithItem(dialog, 1);
          return 1;
        }
        case 4: {
          // Once the person types, the text need not match the chosen row any more, so the row is
          // deselected.
          SelectDialogListRow(dialog, 3, -1, false);
          EnableDialogItem(dialog, 1, !LimitedItemText(dialog, 4, kMaxSchematicNameLength).empty());
          return 1;
        }
        case 5: {
          // A value of 0 now means the box is about to be set, so the project's members are
          // listed. Returning 0 leaves the toggle to the dialog, and the name in item 4 stays.
          bool all = GetDialogItemValue(dialog, 5) == 0;  // toggled after this message
          FillRows(dialog, 3, all ? r->request->projectMembers : r->request->sheetMembers);
          return 0;
        }
        default:
          return 0;
      }
    case kDialogEnd:
      // The field is not checked against the list, so a name that appears in neither list can be
      // returned too.
      if (message->item == 1) r->name = NormalizedSchematicName(LimitedItemText(dialog, 4, kMaxSchematicNameLength));
      return 0;
    default:
      return 0;
  }
}

// ---- Cross-sheet connection (1015) -----------------------------------------------------------

struct CrossSheetRecord {
  // Row i of list 3 stands for element i here; the pointers lead into the vector given to
  // RunCrossSheetDialog.
  const std::vector<const ExternalNetSheet*>* sheets;
  std::string name;
  const ExternalNetSheet* shown = nullptr;
};

// The index must be a valid row of the sheet list. Refilling list 4 drops its selection, so button
// 1 goes off until a net is chosen again.
void ShowSheetNets(DialogRef dialog, CrossSheetRecord* r, size_t index) {
  r->shown = (*r->sheets)[index];
  FillRows(dialog, 4, r->shown->nets);
  EnableDialogItem(dialog, 1, false);
}

int16_t CrossSheetProc(DialogRef dialog, const DialogMessage* message) {
  auto* r = static_cast<CrossSheetRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit: {
      DeleteDialogListRows(dialog, 3, 0, 0);
      for (const ExternalNetSheet* s : *r->sheets) SetDialogListRowText(dialog, 3, -1, std::to_string(s->sheetNumber));
      EnableDialogItem(dialog, 1, false);
      // The first sheet holding a net of the given name is chosen with it.
      for (size_t i = 0; i < r->sheets->size(); ++i) {
        const auto& nets = (*r->sheets)[i]->nets;
        auto found = std::find(nets.begin(), nets.end(), r->name);
        // An empty name means that no earlier connection is given, so nothing is preselected.
        if (r->name.empty() || found == nets.end()) continue;
        // The order matters: ShowSheetNets refills list 4 and disables button 1, so the net is
        // selected and the button enabled after it. If the name is the third net of the second
        // sheet, row 1 is selected here and row 2 in list 4.
        SelectDialogListRow(dialog, 3, int32_t(i), true);
        ShowSheetNets(dialog, r, i);
        SelectDialogListRow(dialog, 4, int32_t(found - nets.begin()), true);
        EnableDialogItem(dialog, 1, true);
        break;
      }
      return 0;
    }
    case kDialogItemHit:
      if (message->item == 3) {
        int32_t row = NextSelectedDialogListRow(dialog, 3, 0);
        // With no sheet selected, the nets already listed remain.
        if (row >= 0) ShowSheetNets(dialog, r, size_t(row));
        return 1;
      }
      if (message->item == 4) {
        bool chosen = NextSelectedDialogListRow(dialog, 4, 0) >= 0;
        EnableDialogItem(dialog, 1, chosen);
        if (chosen && message->clickCount == 2) EndDialogWithItem(dialog, 1);
        return 1;
      }
      return 0;
    case kDialogEnd: {
      int32_t row = NextSelectedDialogListRow(dialog, 4, 0);
      // Any ending other than item 1 with a net selected gives an empty name, which lets
      // RunCrossSheetDialog copy the name without testing how the dialog ended.
      r->name = message->item == 1 && row >= 0 ? GetDialogListRowText(dialog, 4, row) : std::string();
      return 0;
    }
    default:
      return 0;
  }
}

// ---- Sheet list (1016) -------------------------------------------------------------------------

struct SheetListRecord {
  std::string caption;
  std::string button;
  const std::vector<ProjectSheetRow>* rows;
  // Matched against the sheets' numbers, not their positions in rows.
  int16_t selectedNumber;
  // Stays 0 unless item 1 ends the dialog with a row selected, so 0 doubles as the answer for a
  // cancel.
  int16_t chosen = 0;
};

int16_t SheetListProc(DialogRef dialog, const DialogMessage* message) {
  auto* r = static_cast<SheetListRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit: {
      SetDialogItemText(dialog, 4, r->caption);
      SetDialogItemText(dialog, 1, r->button);
      DeleteDialogListRows(dialog, 3, 0, 0);
      for (size_t i = 0; i < r->rows->size(); ++i) {
        const ProjectSheetRow& row = (*r->rows)[i];
        char text[300];
        // The number is padded to two places so that the names line up: sheet 3 with file AMP
        // reads " 3 - AMP". A file name too long for the buffer is cut and still terminated.
        std::snprintf(text, sizeof text, "%2d - %s", int(row.number), row.fileName.c_str());
        SetDialogListRowText(dialog, 3, -1, text);
        if (row.number == r->selectedNumber) SelectDialogListRow(dialog, 3, int32_t(i), true);
      }
      // When no sheet has the number asked for, nothing is selected and button 1 waits for a
      // click.
      EnableDialogItem(dialog, 1, NextSelectedDialogListRow(dialog, 3, 0) >= 0);
      return 0;
    }
    case kDialogItemHit:
      if (message->item != 3) return 0;
      EnableDialogItem(dialog, 1, NextSelectedDialogListRow(dialog, 3, 0) >= 0);
      if (message->clickCount == 2 && NextSelectedDialogListRow(dialog, 3, 0) >= 0) EndDialogWithItem(dialog, 1);
      return 1;
    case kDialogEnd: {
      int32_t row = NextSelectedDialogListRow(dialog, 3, 0);
      // The number comes from the row's record by index, not from the text shown, so the list must
      // keep the order of rows.
      if (message->item == 1 && row >= 0) r->chosen = (*r->rows)[size_t(row)].number;
      return 0;
    }
    default:
      return 0;
  }
}

int16_t RunSheetList(SheetListRecord& record) {
  // The result can be ignored because chosen already tells a choice from a cancel.
  RunModalDialog(kSheetListDialogId, kEditorDialogFlags, SheetListProc, &record);
  return record.chosen;
}

}  // namespace

std::string NormalizedSchematicName(std::string_view name) { return UpperAscii(Trimmed(name)); }

bool AskConfirmation(std::string_view message, std::string_view first, std::string_view second) {
  ConfirmRecord r{message, first, second};
  return RunModalDialog(kConfirmationDialogId, kEditorDialogFlags, ConfirmProc, &r) == 1;
}

bool AskNumber(std::string_view prompt, std::string_view unit, int32_t maximum, int32_t* value) {
  if (!value) return false;
  // The inner max keeps the bounds in order, since std::clamp is undefined when the upper one is
  // below the lower. With a maximum of 25, a value of 40 opens as 25; with a maximum of -5 it
  // opens as 0.
  NumberRecord r{prompt, unit, maximum, std::clamp(*value, 0, std::max(maximum, 0))};
  if (RunModalDialog(kAskNumberDialogId, kEditorDialogFlags, NumberProc, &r) != 1) return false;
  *value = r.value;
  return true;
}

bool AskSymbolName(SymbolNameRequest& request) {
  if (request.name.size() > kMaxSchematicNameLength) request.name.resize(kMaxSchematicNameLength);
  // Covers an ending in which the procedure did not clear the name itself, so a true result always
  // comes from item 1.
  if (RunModalDialog(kSymbolNameDialogId, kEditorDialogFlags, SymbolNameProc, &request) != 1) request.name.clear();
  return !request.name.empty();
}

bool RunMediaSizeDialog(int16_t* media, int16_t* orientation) {
  if (!media || !orientation) return false;
  // The procedure works on copies, so *media and *orientation stay as they were unless item 1 ends
  // the dialog.
  MediaRecord r{*media, *orientation};
  if (RunModalDialog(kMediaSizeDialogId, kEditorDialogFlags, MediaProc, &r) != 1) return false;
  *media = r.media;
  *orientation = r.orientation;
  return true;
}

bool RunNetSymbolInfoDialog(uint8_t* value, uint16_t* flags) {
  (void)value;
  if (!flags) return false;
  uint16_t working = *flags;
  if (RunModalDialog(kNetSymbolInfoDialogId, kEditorDialogFlags, NetSymbolProc, &working) != 1) return false;
  *flags = working;
  return true;
}

bool RunItemNameDialog(ItemNameRecord& record) {
  // The edits go to a copy that replaces the record whole on OK. The cuts below bring the caller's
  // texts within the limits before they are shown.
  ItemNameRecord working = record;
  working.confirmed = false;
  if (working.name.size() > kMaxSchematicNameLength) working.name.resize(kMaxSchematicNameLength);
  if (working.attributes.size() > kMaxAttributesLength) working.attributes.resize(kMaxAttributesLength);
  int32_t id = record.hasAttributes ? kItemNameAttributesDialogId : kItemNameDialogId;
  RunModalDialog(id, kEditorDialogFlags, ItemNameProc, &working);
  if (!working.confirmed) {
    // A record used again may still say confirmed from an earlier OK; the other fields are left
    // alone.
    record.confirmed = false;
    return false;
  }
  record = working;
  return true;
}

bool RunBusMembersDialog(const BusMembersRequest& request, std::string* name) {
  if (!name) return false;
  BusMembersRecord r{&request, *name};
  if (RunModalDialog(kBusMembersDialogId, kEditorDialogFlags, BusMembersProc, &r) != 1) return false;
  *name = r.name;
  return true;
}

void RunCrossSheetDialog(const std::vector<ExternalNetSheet>& sheets, std::string* name) {
  if (!name) return;
  // Holds pointers to the sheets that have nets, so rows count within this list and not within
  // sheets. If sheets 2, 3 and 5 are given and 2 has no nets, row 0 is sheet 3.
  std::vector<const ExternalNetSheet*> withNets;
  for (const ExternalNetSheet& s : sheets)
    if (!s.nets.empty()) withNets.push_back(&s);
  if (withNets.empty()) {
    ShowErrorAlert("There are no external nets on any other sheet.");
    name->clear();
    return;
  }
  CrossSheetRecord r{&withNets, *name};
  RunModalDialog(kCrossSheetDialogId, kEditorDialogFlags, CrossSheetProc, &r);
  *name = r.name;
}

int16_t LocateOnSheetsDialog(std::string_view name, bool isBus, const std::vector<ProjectSheetRow>& sheets) {
  SheetListRecord r;
  char caption[300];
  // A string_view need not end in a zero byte, so its length is passed along with the pointer.
  std::snprintf(caption, sizeof caption,
                isBus ? "Sheets containing bus \"%.*s\":" : "Sheets containing net \"%.*s\":", int(name.size()),
                name.data());
  r.caption = caption;
  r.button = "Locate";
  r.rows = &sheets;
  // No row is preselected unless a sheet has the number 0, so the person normally has to pick one
  // first.
  r.selectedNumber = 0;
  return RunSheetList(r);
}

int16_t ChooseProjectSheetDialog(int16_t current, const std::vector<ProjectSheetRow>& sheets) {
  SheetListRecord r;
  r.caption = "Select a sheet:";
  r.button = "Select";
  r.rows = &sheets;
  r.selectedNumber = current;
  return RunSheetList(r);
}

bool AskSchematicNumber(const char* prompt, const char* unit, int32_t maximum, int32_t* value) {
  // Both texts turn into string views, which measure them up to the zero byte, so neither pointer
  // may be null.
  return AskNumber(prompt, unit, maximum, value);
}
