#include "board/database/DesignRecord.h"

DesignRecord* gCurrentDesign = nullptr;
