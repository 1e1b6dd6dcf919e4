/*
 * Gives devices their entries in the design's master-reference table and finds a device by its
 * designator. AssignMasterReference and FindDeviceByReference work on gCurrentDesign, so
 * RepairMasterReferences makes its own design current while it runs and then puts the previous one
 * back.
 */
#include "board/editing/devices/DeviceReferences.h"

#include "board/database/records/MasterReferenceTable.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/support/NameText.h"
#include "kit/StringPool.h"

#include <cstring>

bool AssignMasterReference(Handle object, uint32_t* counter) {
  DesignRecord* design = gCurrentDesign;
  if (!design || !counter || !IsValidHandle(object) || !design->masterReferenceTable) return false;
  // A counter of 5000 gives the number 4999. The counter is stored only once the table has taken
  // the pair, so a failure uses up no number.
  const uint32_t number = *counter - 1;
  const uint32_t pair[2] = {design->designSerial, number};
  const int32_t index = AddMasterReferencePairs(design->masterReferenceTable, pair, 1);
  if (index < 1) return false;
  *counter = number;
  HandleAs<DesignObject>(object)->serialIndex = index;
  return true;
}

int32_t RepairMasterReferences(DesignRecord* design) {
  if (!design || !design->masterReferenceTable) return 0;
  DesignRecord* previous = gCurrentDesign;
  gCurrentDesign = design;
  int32_t repaired = 0;
  for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    if (!IsObjectFlag2Clear(h)) continue;
    const int32_t index = HandleAs<DesignObject>(h)->serialIndex;
    Handle pairs = GetMasterReferencePairs(design->masterReferenceTable, index);
    // The pairs are fetched only to learn whether the entry exists, and the returned handle must
    // be disposed here.
    if (pairs) {
      DisposeHandle(pairs);
      continue;
    }
    if (AssignMasterReference(h, &design->masterReferenceSerial)) ++repaired;
  }
  gCurrentDesign = previous;
  return repaired;
}

Handle FindDeviceByReference(ConstStringPtr text) {
  DesignRecord* design = gCurrentDesign;
  if (!design || !text) return 0;
  Str255 wanted;
  std::memcpy(wanted, text, size_t(text[0]) + 1);
  UpperCaseName(wanted);
  TrimBlanks(wanted);
  if (wanted[0] == 0) return 0;
  auto same = [&wanted](const unsigned char* name) {
    return name[0] == wanted[0] && std::memcmp(name + 1, wanted + 1, wanted[0]) == 0;
  };
  Str255 name;
  // A designator stored exactly as asked wins over one that only matches
  // once blanks and case are set aside, wherever that one stands.
  for (Handle h = WalkDesignObjects(design); IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    GetNameEntryPString(HandleAs<DesignObject>(h)->refDes, design->labelPool, name);
    // Comparing lengths before trimming keeps designators with extra blanks out of this pass. With
    // "r1" stored ahead of "R1", asking for "r1" finds the second device, since the request is
    // upper-cased.
    if (name[0] != wanted[0]) continue;
    TrimBlanks(name);
    if (same(name)) return h;
  }
  for (Handle h = WalkDesignObjects(design); IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    GetNameEntryPString(HandleAs<DesignObject>(h)->refDes, design->labelPool, name);
    UpperCaseName(name);
    TrimBlanks(name);
    if (same(name)) return h;
  }
  return 0;
}
