/*
 * Takes a placement's attributes through two dialogs in turn, each working on a local record of
 * its own. The caller's struct is written only after both are accepted, so a cancel in the second
 * also drops the answers of the first.
 */
#include "board/footprints/placement/PlacementAttributes.h"

#include "board/database/records/BoardPredicates.h"
#include "board/footprints/hooks/FootprintHooks.h"
#include "board/shell/dialogs/NetDeviceDialogs.h"
#include "platform/core/Strings.h"

bool AskPlacementAttributes(DeviceAttributes* a) {
  if (!a) return false;
  DeviceAttributeRecord device{};
  PStrCopy(device.referenceDesignator, a->referenceDesignator);
  PStrCopy(device.footprintName, a->name);
  device.referenceVisible = a->referenceVisible;
  device.nameVisible = a->nameVisible;
  // Placement puts the labels on the layers of its own rules.
  device.referenceLayer = device.nameLayer = 1;
  if (!EditDeviceAttributesDialog(&device)) return false;
  MiscAttributeRecord misc{};
  // The class ID travels as 16 bits here and is widened again on the way back.
  misc.classId = int16_t(a->classId);
  PStrCopy(misc.value, a->value);
  PStrCopy(misc.attributes, a->attributes);
  misc.valueVisible = a->valueVisible;
  misc.attributesVisible = a->attributesVisible;
  if (!EditMiscAttributesDialog(&misc)) return false;
  // Reference designators are kept upper case.
  UpperCaseName(device.referenceDesignator);
  // Nothing below can fail, so the answers are taken over together.
  PStrCopy(a->referenceDesignator, device.referenceDesignator);
  PStrCopy(a->name, device.footprintName);
  a->referenceVisible = device.referenceVisible;
  a->nameVisible = device.nameVisible;
  a->classId = misc.classId;
  PStrCopy(a->value, misc.value);
  PStrCopy(a->attributes, misc.attributes);
  a->attributesVisible = misc.attributesVisible;
  return true;
}
