// The route import: the routed connections of an external router's results
// file become nets, links, corners and vias of the current design. The file
// is read by RouteFileParse (RouteResults.h), which hands every record to
// ApplyRouteRecord; router layers are mapped onto the design's enabled
// routing layers.
#pragma once

#include <cstdint>

#include "board/routing/exchange/RouteResults.h"
#include "platform/core/Files.h"

// How the import treats the design's existing traces.
enum : int16_t {
  kRouteReplaceTraces = 1,  // "Replace Existing Traces"
  kRouteAppendTraces = 2,   // "Append To Existing Traces"
};

struct RouteImportOptions {
  bool autoThermals;  // "Auto-Thermal Placement"
  int16_t mergeMode;  // kRouteReplaceTraces or kRouteAppendTraces
};

constexpr int32_t kRouteLayerMapSize = 17;

// The state of one import.
struct RouteImportRecord {
  int16_t layerCount;                    // router layers mapped (1..16)
  int16_t layerMap[kRouteLayerMapSize];  // design layer by router layer 0..16
  int16_t currentLayer;                  // router layer of the next corner
  int32_t currentWidth;                  // width of the next corner
  Handle startDevice;
  int16_t startPad;  // element index of the start pin
  Handle endDevice;
  int16_t endPad;
  int32_t currentLink;  // slot of the link being built
  int32_t currentNet;   // slot of the net of that link
};

// The route import's state while a file is read (null otherwise).
extern RouteImportRecord* gRouteImport;

// Fills the layer map of the import from the current design's layer order
// and its enabled routing layers; false when none is enabled or more than 16.
bool BuildRouteLayerMap(RouteImportRecord* import);

// Applies one record of the results file to the current design; false stops
// the reading (after the record's report).
bool ApplyRouteRecord(int16_t code, RouteParseContext* context);

// The whole import of the file into the current design with the options.
// True when the file was read and applied to its end.
bool ImportRouteFile(const FSSpec* file, const RouteImportOptions& options);
