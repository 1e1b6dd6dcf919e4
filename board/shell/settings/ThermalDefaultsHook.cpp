/*
 * Gives the design database its thermal settings through a hook, so each call reads the defaults
 * record afresh.
 */
#include "board/shell/settings/ThermalDefaultsHook.h"

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/shell/settings/DefaultsRecord.h"

void ReadDesignThermalDefaults(ThermalDefaults* defaults) {
  if (!defaults) return;
  // Factory values go in first, so the early return without a defaults record still leaves all
  // three fields set.
  defaults->connectPlanes = false;
  defaults->gap = 10;
  defaults->trackWidth = 15;
  if (!gDesignDefaults) return;
  defaults->connectPlanes = gDesignDefaults->autoConnectPlanes != 0;
  defaults->gap = gDesignDefaults->minGap < 2 ? int16_t(10) : gDesignDefaults->minGap;
  defaults->trackWidth = gDesignDefaults->routeLineWidth;
}

void InstallThermalDefaultsHook() { gDatabaseHooks.connectivity.thermalDefaults = ReadDesignThermalDefaults; }
