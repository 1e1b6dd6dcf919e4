/*
 * Carries values between the click code's records and the board editor's dialogs. Each function
 * fills a working copy, runs its dialog on that and copies the result back, returning false when
 * the user cancels or no record was given.
 */
#include "board/editing/clicks/ClickDialogs.h"

#include "board/editing/dialogs/TextDialogs.h"
#include "board/shell/dialogs/NetDeviceDialogs.h"
#include "platform/core/Strings.h"

bool NetNameForDoubleClick(bool cancelAllowed, unsigned char* name, uint8_t* show) {
  uint8_t visible = show ? *show : 0;
  if (EditNetNameDialog(cancelAllowed ? 1 : 0, 0, name, &visible) != 1) return false;
  if (show) *show = visible;
  return true;
}

bool DeviceAttributesForDoubleClick(DeviceAttributeEdit* a) {
  if (!a) return false;
  DeviceAttributeRecord r{};
  r.carried = a->carried;
  PStrCopy(r.referenceDesignator, a->reference);
  PStrCopy(r.footprintName, a->footprint);
  r.referenceVisible = a->referenceVisible;
  r.nameVisible = a->footprintVisible;
  r.referenceLayer = a->referenceLayer;
  r.nameLayer = a->footprintLayer;
  const bool confirmed = EditDeviceAttributesDialog(&r);
  // Both layers go back before the result is tested, so they follow the dialog's record even on
  // cancel; strings and visibilities are taken over only when confirmed.
  a->referenceLayer = r.referenceLayer;
  a->footprintLayer = r.nameLayer;
  if (!confirmed) return false;
  PStrCopy(a->reference, r.referenceDesignator);
  PStrCopy(a->footprint, r.footprintName);
  a->referenceVisible = r.referenceVisible;
  a->footprintVisible = r.nameVisible;
  return true;
}

bool LabelTextForDoubleClick(TextRecord* text, StringPool pool, int16_t maximum, bool upperCase) {
  if (!text) return false;
  Str255 string;
  GetTextString(text, pool, string);
  // The layer is edited in a local, so a cancelled dialog leaves the record as it was.
  int16_t layer = text->stored.layer;
  if (!EditLabelTextDialog(string, maximum, upperCase, &layer)) return false;
  InternTextString(string, text, pool);
  text->stored.layer = layer;
  return true;
}
