// The shell's reading of the defaults record for automatic thermals
// (gDatabaseHooks.connectivity.thermalDefaults of the design database): the plane-connection switch,
// the router and design-rule gap (below 2 it reads as 10) and the router
// track width, as gDesignDefaults holds them at the call.
#pragma once

struct ThermalDefaults;

// Fills the record from gDesignDefaults; the factory values without one.
void ReadDesignThermalDefaults(ThermalDefaults* defaults);
// Points gDatabaseHooks.connectivity.thermalDefaults at ReadDesignThermalDefaults (start-up calls it).
void InstallThermalDefaultsHook();
