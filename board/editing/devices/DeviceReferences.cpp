#include "board/editing/devices/DeviceReferences.h"

#include "board/database/records/MasterReferenceTable.h"
#include "board/shell/designs/DesignState.h"

bool AssignMasterReference(Handle object, uint32_t* counter) {
  DesignRecord* design = gCurrentDesign;
  if (!design || !counter || !IsValidHandle(object) || !design->masterReferenceTable) return false;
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
    if (pairs) {
      DisposeHandle(pairs);
      continue;
    }
    if (AssignMasterReference(h, &design->masterReferenceSerial)) ++repaired;
  }
  gCurrentDesign = previous;
  return repaired;
}
