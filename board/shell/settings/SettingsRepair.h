// The repairs of settings read from files: a design's settings after it is
// read and the defaults record read from the preferences file get their
// fields that are out of range back to their repair values, so that no value
// read from a file reaches a count, a size or a loop unchecked.
//
//   LoadDefaultsFrom(file, gDesignDefaults);
//   ValidateDefaultsRecord(gDesignDefaults);
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"

struct DefaultsRecord;
struct WindowSettings;

// Repairs the settings of a design after it has been read: fields out of
// their range get their repair values.
void ValidateDesignSettings(DesignRecord* design);
// The custom values of the tool menus back in their ranges (part of the above).
void ValidateWindowSettings(WindowSettings* settings);
// The same repairs on the defaults record read from the preferences file (its
// values reach every new design), with those of its own fields that the
// program uses as counts or sizes.
void ValidateDefaultsRecord(DefaultsRecord* defaults);

// Whether a layer set (layer n is bit n - 1) holds no layer.
bool EmptyLayerSet(const uint8_t set[4]);
