// Tooling objects: the objects the outputs draw before all others (the
// solder mask, the drill template and the ground and power mask, by name, and
// every object with flag bit 5). The readers of designs and the data
// validation keep them at the front of the object list.
#pragma once

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"

bool IsToolingObject(DesignRecord* design, const DesignObject* object);
// Moves the tooling objects to the front of the object list, each group in
// the order it had, so that a list already in that order stays as it is.
void MarkToolingObjects(DesignRecord* design);
