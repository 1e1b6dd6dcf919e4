/*
 * Runs five small modal dialogs about nets, devices and soldermask options, each with a record on
 * the caller's stack that its procedure fetches back through the dialog's user data. The
 * procedures fill the items at init, check or store input on item hits and settle the result at
 * the end, and the public functions then decide what reaches the caller. They differ in when a
 * change becomes lasting: the net name and misc. attributes dialogs write straight into the
 * caller's memory, while the net data, device and soldermask dialogs work on copies. A procedure
 * that returns 1 for the OK item without ending the dialog itself keeps the dialog open, and
 * returning 0 lets it end.
 */
#include "board/shell/dialogs/NetDeviceDialogs.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/FabTools.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/NameText.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Strings.h"
#include "platform/ui/Dialogs.h"

namespace {

constexpr int32_t kMaxTrackWidth = 1000;

std::string Text(ConstStringPtr s) { return PStrToString(s); }

// The field's text as a length-prefixed string (cut at 255).
void ReadField(DialogRef dialog, int16_t item, unsigned char* out) {
  StringToPStr(GetDialogItemText(dialog, item).substr(0, 255), out);
}

// ---- Net Name Editor (132) ------------------------------------------------------------

struct NetNameRecord {
  uint8_t cancelAllowed;
  // The caller's own buffer, not a copy. It changes with each edit, so it must have room for a
  // full Str255 and stay alive while the dialog runs.
  unsigned char* name;
  Str255 backup;
  uint8_t visible;
  uint8_t ok;
};

int16_t NetNameProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<NetNameRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      // Has to happen before the first edit, because a cancelled dialog restores the name from
      // this backup alone.
      PStrCopy(rec->backup, rec->name);
      SetDialogItemVisible(dialog, 4, false);
      SetCheckBoxItem(dialog, 4, rec->visible ? 1 : 0);
      SetDialogItemVisible(dialog, 2, rec->cancelAllowed != 0);
      EnableDialogItem(dialog, 1, rec->name[0] != 0);
      SetDialogItemText(dialog, kNetNameField, Text(rec->name));
      SelectDialogItemText(dialog, kNetNameField, 0, 32767);
      return 0;
    case kDialogItemHit:
      if (message->item == kNetNameField) {
        std::string text = GetDialogItemText(dialog, kNetNameField).substr(0, 255);
        bool replaced = false;
        for (char& c : text) {
          if (static_cast<unsigned char>(c) < 32) {
            c = '?';
            replaced = true;
          }
        }
        if (replaced) {
          // The selection is taken before the text is rewritten and put back afterwards, so the
          // caret stays where the user was typing. Replacing one character by one "?" keeps the
          // length, so the old positions still fit.
          int16_t first = 0, last = 0;
          GetDialogSelection(dialog, &first, &last);
          SetDialogItemText(dialog, kNetNameField, text);
          SelectDialogItemText(dialog, kNetNameField, first, last);
        }
        // Only the buffer is upper-cased; the field goes on showing the letters as typed.
        StringToPStr(text, rec->name);
        UpperCaseName(rec->name);
        EnableDialogItem(dialog, 1, rec->name[0] != 0);
        return 1;
      }
      if (message->item == 1) {
        // Trimming comes before both checks, so blanks it removes do not count toward the 17
        // characters, and a field of blanks is caught as an empty name.
        TrimBlanks(rec->name);
        if (rec->name[0] == 0) {  // blanks only: no name yet
          EnableDialogItem(dialog, 1, false);
          return 1;
        }
        if (rec->name[0] > kMaxNetNameLength) {
          FlashFieldText(dialog, kNetNameField, "Too Many Char.");
          return 1;
        }
        return 0;
      }
      return 0;
    case kDialogEnd:
      if (message->item == 1) {
        rec->ok = 1;
        UpperCaseName(rec->name);
        rec->visible = 0;
      } else {
        // Reached by whatever item other than 1 ended the dialog, so the edits made in place are
        // undone.
        PStrCopy(rec->name, rec->backup);
      }
      return 0;
    default:
      return 0;
  }
}

// ---- Net Data (520) ---------------------------------------------------------------------

struct NetDataRecord {
  NetRecord* net;
  int16_t width;
  int16_t layer;
  int16_t mode;
  Str255 name;
  uint8_t ok;
};

// The first refusal of the typed values, or null.
const char* NetDataRefusal(DialogRef dialog, NetDataRecord* rec) {
  // The name is brought into its stored form, trimmed and upper case, before it is compared, since
  // otherwise "gnd" would not be recognised as the taken "GND". The cleaned name stays in the
  // record, where NetDataDialog picks it up after OK.
  ReadField(dialog, kNetDataName, rec->name);
  TrimBlanks(rec->name);
  UpperCaseName(rec->name);
  // The net itself is passed along so that keeping its present name is not refused as a duplicate.
  if (NetAlreadyExists(rec->name, rec->net, false)) return "Net name is already in use by different circuit!";
  if (rec->name[0] > kMaxNetNameLength) return "Net name has more than 17 characters!";
  // The range is checked on the 32-bit number before it is narrowed. The field accepts up to
  // 99999, and 66000 cut to 16 bits would become 464 and pass as a valid width.
  const int32_t width = GetDialogItemNumber(dialog, kNetDataWidth);
  if (width < 1 || width > kMaxTrackWidth) return "Specified linewidth is not allowed.";
  rec->width = int16_t(width);
  return nullptr;
}

int16_t NetDataProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<NetDataRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      rec->mode = 1;
      SelectRadioItem(dialog, kNetDataSegment);
      SetDialogItemNumber(dialog, kNetDataWidth, rec->width);
      SetDialogItemText(dialog, kNetDataName, Text(rec->net->name));
      SetDialogItemNumber(dialog, kNetDataLayer, rec->layer);
      return 0;
    case kDialogItemHit:
      switch (message->item) {
        case kNetDataSegment:
        case kNetDataSegment + 1:
        case kNetDataSegment + 2:
          // Items 4, 5 and 6 become modes 1, 2 and 3; item 6, for example, gives 6 - 4 + 1 = 3,
          // the whole net.
          rec->mode = int16_t(message->item - kNetDataSegment + 1);
          SelectRadioItem(dialog, message->item);
          return 1;
        case kNetDataWidth:
          // Only digits are kept; the range is told at OK.
          GetDialogItemNumberInRange(dialog, kNetDataWidth, 0, 99999, false);
          return 1;
        case 1:
          if (const char* refusal = NetDataRefusal(dialog, rec)) {
            // The dialog stays open after the alert, with the typed values still in their fields
            // for correction.
            ShowErrorAlert(std::string_view(refusal));
            return 1;
          }
          rec->ok = 1;
          EndDialogWithItem(dialog, 1);
          return 1;
        case 2:
          EndDialogWithItem(dialog, 2);
          return 1;
        default:
          return 0;
      }
    case kDialogEnd:
      // Runs on Cancel as well as on OK, and before NetDataDialog renames the net. The design
      // pointer was checked there before the dialog opened.
      ClearNetsChangedFlag(gCurrentDesign);
      return 0;
    default:
      return 0;
  }
}

// ---- Device Attributes (133) ------------------------------------------------------------

struct DeviceRecord {
  DeviceAttributeRecord values;
  int16_t lastField;  // the field the length and layer items describe
  uint8_t ok;
};

// Returns a reference so that the one layer item can both show and change the layer of whichever
// text was last typed in. A lastField other than the name field means the reference designator.
int16_t& FieldLayer(DeviceRecord* rec) {
  return rec->lastField == kDeviceNameField ? rec->values.nameLayer : rec->values.referenceLayer;
}

// The letter count shown stops at 17, so a text of 20 characters still reads 17. The layer is
// rewritten only on request, because it changes only when the user moves to the other field.
void ShowFieldFacts(DialogRef dialog, DeviceRecord* rec, bool layerToo) {
  const size_t length = GetDialogItemText(dialog, rec->lastField).size();
  SetDialogItemNumber(dialog, kDeviceLetters, int32_t(length > 17 ? 17 : length));
  if (layerToo) SetDialogItemNumber(dialog, kDeviceTextLayer, FieldLayer(rec));
}

int16_t DeviceProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<DeviceRecord*>(GetDialogUserData(dialog));
  DeviceAttributeRecord& v = rec->values;
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      rec->lastField = kDeviceRefField;
      SetDialogItemText(dialog, kDeviceNameField, Text(v.footprintName));
      SetDialogItemText(dialog, kDeviceRefField, Text(v.referenceDesignator));
      SetCheckBoxItem(dialog, kDeviceNameVisible, v.nameVisible ? 1 : 0);
      SetCheckBoxItem(dialog, kDeviceRefVisible, v.referenceVisible ? 1 : 0);
      ShowFieldFacts(dialog, rec, true);
      SelectDialogItemText(dialog, kDeviceRefField, 0, 32767);
      return 1;
    case kDialogItemHit:
      switch (message->item) {
        case kDeviceNameField:
        case kDeviceRefField: {
          // Must be worked out before lastField is overwritten, or the switch between the two
          // fields would go unnoticed and the layer item would keep the other text's layer.
          const bool other = rec->lastField != message->item;
          rec->lastField = message->item;
          ShowFieldFacts(dialog, rec, other);
          return 1;
        }
        case kDeviceTextLayer:
          // Goes directly into the layer of the current text in the record, without waiting for
          // OK. EditDeviceAttributesDialog hands these layers back even after a cancel.
          TakeGuardedDialogNumber(dialog, kDeviceTextLayer, 1, kDataLayerCount, &FieldLayer(rec));
          return 1;
        case kDeviceNameVisible:
        case kDeviceRefVisible: {
          uint8_t& flag = message->item == kDeviceNameVisible ? v.nameVisible : v.referenceVisible;
          ToggleCheckBox(dialog, message->item, &flag);
          return 1;
        }
        case 1: {
          // The reference is checked in a local string first, so a refused one leaves the record's
          // designator as it was. Only the reference is held to 17 characters here; the footprint
          // name is limited just by the 255 of ReadField.
          Str255 reference;
          ReadField(dialog, kDeviceRefField, reference);
          TrimBlanks(reference);
          if (reference[0] > kMaxNetNameLength) {
            FlashTooLongText(dialog, kDeviceRefField, kMaxNetNameLength);
            return 1;
          }
          ReadField(dialog, kDeviceNameField, v.footprintName);
          TrimBlanks(v.footprintName);
          // Follows the trimming, so that blanks at the ends disappear instead of turning into
          // underscores; "U 1" becomes "U_1".
          UnderscoreNameBlanks(reference);
          PStrCopy(v.referenceDesignator, reference);
          rec->ok = 1;
          return 0;
        }
        default:
          return 0;
      }
    default:
      return 0;
  }
}

// ---- Misc. Attributes (134) ---------------------------------------------------------------

struct MiscRecord {
  // Points at the caller's record, so texts and check boxes change there at once. The ok flag
  // reports how the dialog ended and does not protect the earlier values.
  MiscAttributeRecord* values;
  uint8_t ok;
};

int16_t MiscProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<MiscRecord*>(GetDialogUserData(dialog));
  MiscAttributeRecord& v = *rec->values;
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      SetDialogItemText(dialog, kMiscAttributesField, Text(v.attributes));
      SetCheckBoxItem(dialog, kMiscAttributesVisible, v.attributesVisible ? 1 : 0);
      SetDialogItemText(dialog, kMiscClassIdField, std::to_string(v.classId));
      SetCheckBoxItem(dialog, kMiscElectricDevice, v.electricDevice ? 1 : 0);
      SetDialogItemText(dialog, kMiscValueField, Text(v.value));
      SetCheckBoxItem(dialog, kMiscValueVisible, v.valueVisible ? 1 : 0);
      return 0;
    case kDialogItemHit:
      if (message->item == kMiscAttributesField) {
        ReadField(dialog, kMiscAttributesField, v.attributes);
        return 1;
      }
      if (message->item == kMiscValueField) {
        ReadField(dialog, kMiscValueField, v.value);
        return 1;
      }
      if (message->item == kMiscAttributesVisible || message->item == kMiscValueVisible ||
          message->item == kMiscElectricDevice) {
        // Binding a reference to the chosen flag lets one toggle call serve three boxes. The
        // electric device flag is the remaining case, so a further box added to the condition
        // above also needs its own branch here.
        uint8_t& box = message->item == kMiscAttributesVisible ? v.attributesVisible
                       : message->item == kMiscValueVisible    ? v.valueVisible
                                                               : v.electricDevice;
        ToggleCheckBox(dialog, message->item, &box);
        return 1;
      }
      return 0;
    case kDialogEnd:
      if (message->item == 1) {
        rec->ok = 1;
        // The class ID is the one field left alone until OK. Text that is no number gives 0, and
        // -5 also ends as 0.
        Str255 classId;
        ReadField(dialog, kMiscClassIdField, classId);
        int32_t number = 0;
        v.classId = StringToNum(classId, &number) ? Clamp16(number) : 0;
        if (v.classId < 0) v.classId = 0;
        TrimBlanks(v.value);
        TrimBlanks(v.attributes);
      }
      return 0;
    default:
      return 0;
  }
}

// ---- Soldermask construction options (170) ------------------------------------------------

struct SolderMaskRecord {
  // In the order of items 4, 5 and 6: include vias, include line graphics, exclude selected.
  // SolderMaskOptionsDialog fills and reads the array in this same order.
  uint8_t switches[3];
  uint8_t ok;
};

int16_t SolderMaskProc(DialogRef dialog, const DialogMessage* message) {
  auto* rec = static_cast<SolderMaskRecord*>(GetDialogUserData(dialog));
  switch (message->kind) {
    case kDialogInit:
      rec->ok = 0;
      for (int16_t i = 0; i < 3; ++i) SetCheckBoxItem(dialog, int16_t(4 + i), rec->switches[i] ? 1 : 0);
      return 0;
    case kDialogItemHit:
      if (message->item >= 4 && message->item <= 6) {
        // Item 5, for example, is switches[1], the line graphics. The test above keeps the index
        // within 0..2.
        uint8_t& on = rec->switches[message->item - 4];
        ToggleCheckBox(dialog, message->item, &on);
        return 1;
      }
      return 0;
    case kDialogEnd:
      rec->ok = message->item == 1 ? 1 : 0;
      return 0;
    default:
      return 0;
  }
}

// Adapts the editor to the one-argument form that the connectivity hook takes. The visibility flag
// is a throwaway, and the Cancel button stays hidden.
void EditNetNameWithoutCancel(unsigned char* name) {
  uint8_t visible = 0;
  EditNetNameDialog(0, 0, name, &visible);
}

}  // namespace

int16_t EditNetNameDialog(uint8_t cancelAllowed, uint8_t, unsigned char* name, uint8_t* visible) {
  if (!name) return 0;
  NetNameRecord rec{};
  rec.cancelAllowed = cancelAllowed;
  rec.name = name;
  // A caller without a visibility flag may pass null: the box then starts from 0 and nothing is
  // written back.
  rec.visible = visible ? *visible : 0;
  const int16_t item = RunModalDialog(kNetNameEditorDialogId, kBoardDialogFlags, NetNameProc, &rec);
  if (rec.ok && visible) *visible = rec.visible;
  return item;
}

bool NetDataDialog(const NetDataStart& start, int16_t* width, int16_t* mode) {
  // NetDataProc uses both pointers without checking them, so this test has to come before the
  // dialog runs.
  if (!gCurrentDesign || !start.net) return false;
  NetDataRecord rec{};
  rec.net = start.net;
  rec.width = start.width;
  rec.layer = start.layer;
  RunModalDialog(kNetDataDialogId, kBoardDialogFlags, NetDataProc, &rec);
  if (!rec.ok) return false;
  // The net's generated number (if it held one) goes with its old name.
  ReleaseNetNumber(start.net);
  // Stands between releasing and reserving on purpose: both calls receive only the net, so the
  // release must still see the old name and the reservation the new one.
  CopyNameMax17(rec.name, start.net->name);
  ReserveNetNumber(start.net);
  if (width) *width = rec.width;
  if (mode) *mode = rec.mode;
  return true;
}

bool EditDeviceAttributesDialog(DeviceAttributeRecord* record) {
  if (!record) return false;
  DeviceRecord rec{};
  // The dialog edits this copy, which is what lets a cancel drop the changed visibility flags and
  // names while still passing on the layers.
  rec.values = *record;
  RunModalDialog(kDeviceAttributesDialogId, kBoardDialogFlags, DeviceProc, &rec);
  if (!rec.ok) {
    // The text layers change as they are typed.
    record->referenceLayer = rec.values.referenceLayer;
    record->nameLayer = rec.values.nameLayer;
    return false;
  }
  *record = rec.values;
  return true;
}

bool EditMiscAttributesDialog(MiscAttributeRecord* record) {
  if (!record) return false;
  MiscRecord rec{record, 0};
  RunModalDialog(kMiscAttributesDialogId, kBoardDialogFlags, MiscProc, &rec);
  return rec.ok != 0;
}

bool SolderMaskOptionsDialog(uint8_t* includeVias, uint8_t* includeLineGraphics, uint8_t* excludeSelected) {
  if (!includeVias || !includeLineGraphics || !excludeSelected) return false;
  SolderMaskRecord rec{{*includeVias, *includeLineGraphics, *excludeSelected}, 0};
  RunModalDialog(kSolderMaskOptionsDialogId, kBoardDialogFlags, SolderMaskProc, &rec);
  if (!rec.ok) return false;
  *includeVias = rec.switches[0];
  *includeLineGraphics = rec.switches[1];
  *excludeSelected = rec.switches[2];
  return true;
}

void InstallNetNameEditor() { gDatabaseHooks.connectivity.editNetName = EditNetNameWithoutCancel; }
