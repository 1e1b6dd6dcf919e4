#include "board/database/records/DesignRecord.h"

DesignRecord* gCurrentDesign = nullptr;
