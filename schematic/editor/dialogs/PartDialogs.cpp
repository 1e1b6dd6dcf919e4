/*
 * Runs the dialogs that edit a pin's node information and an item's component information. The
 * public functions copy the caller's record, run the dialog on the copy and assign it back only
 * when the procedure has marked it confirmed. Button 1 is examined while the dialog is still open,
 * where a 1 returned from the procedure refuses the input and keeps the person in the dialog. The
 * fields are stored afterwards, on kDialogEnd. In the component dialog several texts share one
 * edit field, so the text on show must be saved before another replaces it.
 */
#include "schematic/editor/dialogs/PartDialogs.h"

#include <algorithm>
#include <cstdlib>

#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {

constexpr uint32_t kPartDialogFlags = kCommonDialogFlags;
constexpr size_t kMaxPinAttributes = 235;
constexpr size_t kMaxComponentText = 254;
constexpr int32_t kRefusedPinTicks = 90;

// For texts that are not on screen yet; Limited does the same for a dialog item.
std::string Cut(std::string s, size_t limit) {
  if (s.size() > limit) s.resize(limit);
  return s;
}

std::string Trim(const std::string& s) {
  size_t first = s.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// The edit item's text, cut to the limit in place.
std::string Limited(DialogRef dialog, int16_t item, size_t limit) {
  std::string text = GetDialogItemText(dialog, item);
  if (text.size() > limit) {
    text.resize(limit);
    SetDialogItemText(dialog, item, text);
  }
  return text;
}

// ---- Node information (1001) ---------------------------------------------------------------

int16_t NodeInfoProc(DialogRef dialog, const DialogMessage* message) {
  auto* r = static_cast<NodeInfoRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      SetDialogItemText(dialog, 3, r->pinNumber);
      SetDialogItemText(dialog, 4, r->pinLabel);
      SetDialogItemText(dialog, 5, r->attributes);
      SetCheckBoxItem(dialog, 6, r->numberVisible ? 1 : 0);
      SetCheckBoxItem(dialog, 7, r->labelVisible ? 1 : 0);
      EnableDialogItem(dialog, 3, !r->numberFixed);
      // A fixed pin number sits in a disabled field, so the selection starts in the label instead.
      SelectDialogItemText(dialog, r->numberFixed ? 4 : 3, 0, 32767);
      return 0;
    case kDialogItemHit:
      switch (message->item) {
        case 3:
        case 4:
          // The returned text is not needed here; the call only holds the field to its limit, and
          // storing waits for kDialogEnd.
          Limited(dialog, message->item, kMaxSchematicNameLength);
          return 1;
        case 5:
          Limited(dialog, 5, kMaxPinAttributes);
          return 1;
        case 1: {
          // A fixed number cannot have changed, and without a check function any number is
          // accepted.
          if (r->numberFixed || !r->checkPinNumber) return 0;
          std::string typed = GetDialogItemText(dialog, 3);
          // The check gets the same trimmed, upper case form that kDialogEnd stores, so the number
          // tested is the number kept.
          PinNumberCheck check = r->checkPinNumber(NormalizedSchematicName(typed));
          if (check == kPinNumberFree) return 0;
          // The refusal is shown in the field itself for kRefusedPinTicks. The typed text was
          // saved before this and returns afterwards exactly as typed, selected for correction.
          SetDialogItemText(dialog, 3, check == kPinNumberInUse ? "In Use" : "Illegal");
          SelectDialogItemText(dialog, 3, 0, 32767);
          Delay(kRefusedPinTicks);
          SetDialogItemText(dialog, 3, typed);
          SelectDialogItemText(dialog, 3, 0, 32767);
          return 1;
        }
        default:
          return 0;
      }
    case kDialogEnd:
      if (message->item != 1) return 0;
      if (!r->numberFixed) r->pinNumber = NormalizedSchematicName(Limited(dialog, 3, kMaxSchematicNameLength));
      // Unlike the pin number, the label keeps its letter case and its blanks.
      r->pinLabel = Limited(dialog, 4, kMaxSchematicNameLength);
      r->attributes = Limited(dialog, 5, kMaxPinAttributes);
      r->numberVisible = GetDialogItemValue(dialog, 6) != 0;
      r->labelVisible = GetDialogItemValue(dialog, 7) != 0;
      r->confirmed = true;
      return 0;
    default:
      return 0;
  }
}

// ---- Item information (1005, 1006) -----------------------------------------------------------

struct ComponentWork {
  ComponentInfoRecord record;
  // Names the entry of texts that the edit field, item 7, currently holds. It has to change
  // together with the field, or a text would be saved into the wrong entry.
  int16_t shownText = kUserText;
};

// Reads a decimal number of at most 32 bits; blank text counts as 0. On failure *id keeps its
// value.
bool ParseClassId(const std::string& text, uint32_t* id) {
  std::string t = Trim(text);
  if (t.empty()) {
    *id = 0;
    return true;
  }
  char* end = nullptr;
  unsigned long long v = std::strtoull(t.c_str(), &end, 10);
  // Anything left after the digits fails, as in "12x". A number too large for strtoull comes back
  // as its maximum and fails the range test. The minus sign needs its own test because strtoull
  // accepts it and wraps the value around.
  if (*end != '\0' || v > 0xFFFFFFFFull || t[0] == '-') return false;
  *id = uint32_t(v);
  return true;
}

void UpdateComponentOk(DialogRef dialog, const ComponentWork* w) {
  // Only a packaged component must have a text in item 4; otherwise button 1 is left as it is.
  if (w->record.hasComponent && w->record.packaged)
    EnableDialogItem(dialog, 1, !Trim(GetDialogItemText(dialog, 4)).empty());
}

void ShowComponentText(DialogRef dialog, ComponentWork* w, int16_t which) {
  // The outgoing text is saved while shownText still names its entry; changing shownText first
  // would put it over the text about to be shown.
  w->record.texts[w->shownText] = Limited(dialog, 7, kMaxComponentText);
  w->shownText = which;
  SetDialogItemText(dialog, 7, w->record.texts[which]);
  // The check box belongs to the user text alone, so it is disabled while another text is shown.
  EnableDialogItem(dialog, 11, which == kUserText);
}

int16_t ComponentProc(DialogRef dialog, const DialogMessage* message) {
  auto* w = static_cast<ComponentWork*>(GetDialogUserData(dialog));
  ComponentInfoRecord& r = w->record;
  switch (message->kind) {
    case kDialogInit:
      if (r.hasComponent) {
        SetDialogItemText(dialog, 3, r.deviceName);
        SetDialogItemText(dialog, 4, r.refDes);
        SetCheckBoxItem(dialog, 8, r.deviceVisible ? 1 : 0);
        SetCheckBoxItem(dialog, 9, r.refDesVisible ? 1 : 0);
        SetCheckBoxItem(dialog, 13, (r.flags & kComponentRefLink) ? 1 : 0);
        // A packaged component has its device name and class ID locked and its link option hidden;
        // kDialogEnd leaves the name and the link flag alone to match.
        if (r.packaged) {
          EnableDialogItem(dialog, 3, false);
          EnableDialogItem(dialog, 6, false);
          SetDialogItemVisible(dialog, 13, false);
        }
      }
      SetDialogItemText(dialog, 5, r.value);
      SetDialogItemText(dialog, 6, std::to_string(r.classId));
      SetCheckBoxItem(dialog, 10, r.valueVisible ? 1 : 0);
      SetCheckBoxItem(dialog, 11, r.userVisible ? 1 : 0);
      SetCheckBoxItem(dialog, 12, (r.flags & kComponentTransparent) ? 1 : 0);
      SelectRadioItem(dialog, 14);
      SetDialogItemText(dialog, 7, r.texts[kUserText]);
      // Has to come after item 4 is filled, because the button depends on what that field holds.
      UpdateComponentOk(dialog, w);
      return 0;
    case kDialogItemHit:
      switch (message->item) {
        case 3:
          Limited(dialog, 3, kMaxSchematicNameLength);
          return 1;
        case 4:
          Limited(dialog, 4, kMaxSchematicNameLength);
          UpdateComponentOk(dialog, w);
          return 1;
        case 5:
        case 7:
          Limited(dialog, message->item, kMaxComponentText);
          return 1;
        case 14:
        case 15:
        case 16:
          SelectRadioItem(dialog, message->item);
          // Radio items 14 to 16 map to the entries 0 to 2 of texts.
          ShowComponentText(dialog, w, int16_t(message->item - 14));
          return 1;
        case 1: {
          uint32_t id = 0;
          // Text that is no valid number is selected for retyping and the dialog stays open.
          if (!ParseClassId(GetDialogItemText(dialog, 6), &id)) {
            SelectDialogItemText(dialog, 6, 0, 32767);
            return 1;
          }
          // A changed ID needs a confirmation, which holding Control skips. An unchanged one
          // passes without a question.
          if (id != r.classId && !(message->modifiers & kControlDown) &&
              !AskConfirmation("Are you sure you want to modify the Class ID?", "Yes"))
            return 1;
          return 0;
        }
        default:
          return 0;
      }
    case kDialogEnd: {
      if (message->item != 1) return 0;
      // The text on show has been saved only if the person switched away from it, so it is
      // collected here before the trimming below.
      w->record.texts[w->shownText] = Limited(dialog, 7, kMaxComponentText);
      if (r.hasComponent) {
        if (!r.packaged) r.deviceName = Trim(Limited(dialog, 3, kMaxSchematicNameLength));
        r.refDes = Trim(Limited(dialog, 4, kMaxSchematicNameLength));
        r.deviceVisible = GetDialogItemValue(dialog, 8) != 0;
        r.refDesVisible = GetDialogItemValue(dialog, 9) != 0;
        if (!r.packaged)
          r.flags = uint8_t((r.flags & ~kComponentRefLink) | (GetDialogItemValue(dialog, 13) ? kComponentRefLink : 0));
      }
      r.value = Trim(Limited(dialog, 5, kMaxComponentText));
      uint32_t id = r.classId;
      // A failed parse keeps the former class ID.
      if (ParseClassId(GetDialogItemText(dialog, 6), &id)) r.classId = id;
      r.valueVisible = GetDialogItemValue(dialog, 10) != 0;
      r.userVisible = GetDialogItemValue(dialog, 11) != 0;
      r.flags =
          uint8_t((r.flags & ~kComponentTransparent) | (GetDialogItemValue(dialog, 12) ? kComponentTransparent : 0));
      for (std::string& t : r.texts) t = Trim(t);
      r.confirmed = true;
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

bool RunNodeInfoDialog(NodeInfoRecord& record) {
  NodeInfoRecord working = record;
  working.confirmed = false;
  working.pinNumber = Cut(working.pinNumber, kMaxSchematicNameLength);
  working.pinLabel = Cut(working.pinLabel, kMaxSchematicNameLength);
  working.attributes = Cut(working.attributes, kMaxPinAttributes);
  RunModalDialog(kNodeInfoDialogId, kPartDialogFlags, NodeInfoProc, &working);
  // On a cancel the caller's record is not touched at all, its confirmed field included, so the
  // return value is what tells the outcome.
  if (!working.confirmed) return false;
  record = working;
  return true;
}

bool RunComponentDialog(ComponentInfoRecord& record) {
  ComponentWork work;
  work.record = record;
  work.record.confirmed = false;
  // The choice of dialog follows hasComponent, which ComponentProc also tests before it fills or
  // reads back the component's own items.
  int32_t id = record.hasComponent ? kComponentInfoDialogId : kComponentInfoNoComponentDialogId;
  RunModalDialog(id, kPartDialogFlags, ComponentProc, &work);
  if (!work.record.confirmed) return false;
  record = work.record;
  return true;
}
