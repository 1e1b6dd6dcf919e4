// The repairs of settings read from files: a design's and the defaults
// record's fields out of their ranges get their repair values.
#include "board/shell/settings/SettingsRepair.h"

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "board/database/records/DesignRunState.h"
#include "board/shell/settings/DefaultsRecord.h"

// True only when all 32 bits of the set are clear.
bool EmptyLayerSet(const uint8_t set[4]) { return !set[0] && !set[1] && !set[2] && !set[3]; }

namespace {

bool InRange(int32_t value, int32_t low, int32_t high) { return value >= low && value <= high; }

// Keeps a value within the inclusive limits and otherwise returns the repair value, which need not
// be the nearest limit. The caller's macro names T, stripping the reference that decltype yields
// for an array element.
template <typename T>
T Repaired(T field, int32_t low, int32_t high, int32_t value) {
  return InRange(int32_t(field), low, high) ? field : T(value);
}

// Fields of the packed record are read and written by value.
#define Repair(field, low, high, value) \
  (field) = Repaired<std::remove_cvref_t<decltype(field)>>((field), (low), (high), (value))

// The settings a design and the defaults record both hold, under the same
// names: the defaults' values become a new design's.
template <typename Settings>
void RepairSharedSettings(Settings* r) {
  // A gap of 600, for example, becomes 10 and not 500.
  Repair(r->padGap, -500, 500, 10);
  Repair(r->minimumAnnularRing, 0, INT16_MAX, 7);
  Repair(r->defaultViaLayer, 1, 32, 2);
  // Mode and size limit are repaired as a pair: mode 2 with a limit of 0 becomes mode 1 with 40,
  // although the mode alone was in range.
  if (!InRange(r->drillSymbolMode, 0, 2) || r->drillSymbolSizeLimit < 1) {
    r->drillSymbolMode = 1;
    r->drillSymbolSizeLimit = 40;
  }
  Repair(r->textSettings[0], 0, 88, 1);
  Repair(r->textSize, 1, INT16_MAX, 90);
  Repair(r->toolLineWidth, 1, 1000, 20);
  Repair(r->trackGridStep, 1, 1000, 100);
  Repair(r->placeGridStep, 1, 1000, 100);
  ValidateWindowSettings(&r->windowSettings);
}

}  // namespace

void ValidateDesignSettings(DesignRecord* g) {
  if (!g) return;
  DesignDrawFields* draw = DrawFields(g);
  Repair(draw->currentLayer, 1, 32, 2);
  Repair(g->viewScale, 2, INT16_MAX, 10);
  Repair(draw->currentScale, 2, INT16_MAX, 10);
  // A set with no layer at all becomes all 32 layers; a set with even one layer is left as it is.
  if (EmptyLayerSet(g->visibleLayers)) std::memset(g->visibleLayers, 0xFF, 4);
  if (EmptyLayerSet(g->visibleLayers2)) std::memset(g->visibleLayers2, 0xFF, 4);
  RepairSharedSettings(g);
}

// Reached through RepairSharedSettings for both designs and the defaults record, so a limit
// changed here affects both. Each field is judged alone.
void ValidateWindowSettings(WindowSettings* settings) {
  if (!settings) return;
  WindowSettings& w = *settings;
  Repair(w.customPlaceGrid, 1, 1000, 100);
  for (int i = 0; i < 2; ++i) {
    Repair(w.customPadWidth[i], 1, 1000, 100);
    Repair(w.customLineWidth[i], 1, 1000, 100);
    Repair(w.customHoleSize[i], 1, 1000, 100);
  }
  Repair(w.toRadius, 1, 1000, 100);
  Repair(w.toLeads, 1, 1000, 3);
  // Both ends are allowed, so 360 stays 360 and is not folded to 0.
  Repair(w.toStartAngle, 0, 360, 0);
  Repair(w.toStepAngle, 0, 360, 90);
  Repair(w.icPins, 1, 1000, 7);
  Repair(w.icPadWidth, 1, 1000, 50);
  Repair(w.icRowSpacing, 1, 1000, 300);
  Repair(w.soicPins, 1, 1000, 7);
  Repair(w.soicPadWidth, 1, 1000, 37);
  Repair(w.soicRowSpacing, 1, 1000, 250);
  Repair(w.customTextSize, 1, 1000, 90);
  for (int i = 0; i < 2; ++i) {
    Repair(w.customSpacing[i], 1, 5000, 400);
    Repair(w.customSmtPadWidth[i], 1, 5000, 100);
    Repair(w.customSmtPadLength[i], 1, 5000, 100);
    Repair(w.customSmtPadSpace[i], 1, 5000, 400);
  }
  // The lower limit is 10 here, so 5 becomes 10, while a design's viewScale of 5 is kept.
  Repair(w.customScale, 10, 1000, 10);
  Repair(w.unshownValues[0], 1, 1000, 100);
  Repair(w.unshownValues[1], 1, 1000, 50);
  Repair(w.unshownValues[2], 1, 1000, 20);
  Repair(w.soicPadSpace, 1, 1000, 20);
  Repair(w.icPadSpace, 1, 1000, 20);
  Repair(w.customTraceGrid, 1, 1000, 100);
}

// ReadDefaultsRecord calls this straight after copying stored bytes over the defaults.
void ValidateDefaultsRecord(DefaultsRecord* d) {
  if (!d) return;
  RepairSharedSettings(d);
  Repair(d->defaultViaOD, 1, INT16_MAX, 50);
  Repair(d->defaultViaID, 0, INT16_MAX, 35);
  Repair(d->routeLineWidth, 1, 1000, 15);
  Repair(d->defaultTraceWidth, 1, 1000, 10);
  Repair(d->netListLayer, 1, 32, 15);
  Repair(d->backupsToKeep, 0, 3, 3);
  // The upper limit is the largest int32_t, so only a negative interval is replaced.
  Repair(d->backupInterval, 0, INT32_MAX, 36000);
  double suppress = d->textSuppressBelow;
  // The negated test also catches NaN, which fails every comparison; asking for below 0 or above
  // 1000 would let it through.
  if (!(suppress >= 0 && suppress <= 1000)) d->textSuppressBelow = 5.0;
}
