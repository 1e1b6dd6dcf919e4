// The design-level state and the program-wide editor values that the
// connectivity engine (net, tie and link stores; geometry and hit tests;
// normalisation, check, merge, split and drawing) reads and writes.
//
// The design's current net, link and corner, its nets-changed byte and the
// other net references are the last bytes of the design record's editing
// state; the tool mode, trace width and drawing values are the last bytes of
// its drawing state (the fields that creation and the files set by name sit
// at the start of both areas, DesignRunState.h; the current drawing layer is
// one of those).
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignRunState.h"
#include "kit/ElementArray.h"
#include "platform/core/Types.h"

#pragma pack(push, 2)

// One end of a connection picked by the trace tools.
struct ConnectionEnd {
  Point point;
  int32_t tie;         // the tie there, 0 none
  int32_t net;         // its net, 0 none
  Handle pinObject;    // the device whose pin was picked, 0 none
  int16_t pinElement;  // 1-based element index of that pin
  int16_t direction;   // leaving angle, degrees
};
static_assert(sizeof(ConnectionEnd) == 20);

// The last bytes of DesignRecord::editingState.
struct DesignNetState {
  int32_t currentNet;     // 0 none
  int32_t currentLink;    // within the current net, 0 none
  int16_t currentCorner;  // the selected vertex of the current link
  uint8_t netsChanged;
  uint8_t reserved11;
  int32_t disperseNet;       // the net chosen for dispersal, 0 none
  int16_t pickedPin;         // element index of the last pin a click found
  Rect pickedPinBounds;      // and its bounds
  ConnectionEnd ends[2];     // the two ends of the connection being drawn
  uint8_t hasTraceTemplate;  // the trace tool with template (mode 37) has one
  uint8_t reserved65;
  LinkRecord traceTemplate;  // its corners belong to the template
};
static_assert(sizeof(DesignNetState) <= sizeof(DesignRecord::editingState));

// The last bytes of DesignRecord::drawingState.
struct DesignToolState {
  int16_t toolMode;               // see the tool modes below
  int16_t cornerStyle;            // manual traces: 0 straight, 1 and 2 one corner
  int16_t traceWidth;             // the width of new traces
  int32_t connectionColour;       // links drawn plain, display modes 0 and 1
  int32_t connectionColourMode2;  // and in display mode 2
  int16_t standardPattern;        // the design's standard pattern index
  int16_t layerRemap[32];         // paste with layer remapping: new layer of layer n at
                                  // n - 1
};
static_assert(sizeof(DesignToolState) <= sizeof(DesignRecord::drawingState));

#pragma pack(pop)

// Where the two blocks lie in the record: as far back in their areas as a
// 4-byte boundary of the record allows.
constexpr size_t TailBlockOffset(size_t area, size_t areaSize, size_t blockSize) {
  return ((area + areaSize - blockSize) & ~size_t(3)) - area;
}
constexpr size_t kNetStateOffset =
    TailBlockOffset(offsetof(DesignRecord, editingState), sizeof(DesignRecord::editingState), sizeof(DesignNetState));
constexpr size_t kToolStateOffset =
    TailBlockOffset(offsetof(DesignRecord, drawingState), sizeof(DesignRecord::drawingState), sizeof(DesignToolState));
static_assert(kNetStateOffset + sizeof(DesignNetState) <= sizeof(DesignRecord::editingState));
static_assert(kToolStateOffset + sizeof(DesignToolState) <= sizeof(DesignRecord::drawingState));

inline DesignNetState* NetState(DesignRecord* design) {
  return reinterpret_cast<DesignNetState*>(design->editingState + kNetStateOffset);
}
inline DesignToolState* ToolState(DesignRecord* design) {
  return reinterpret_cast<DesignToolState*>(design->drawingState + kToolStateOffset);
}
// The layer being drawn on (1..32).
inline int16_t CurrentDrawingLayer(DesignRecord* design) { return DrawFields(design)->currentLayer; }

// Tool modes the connectivity engine looks at.
enum : int16_t {
  kToolManualTrace = 8,     // and 39
  kToolPlacingDevice = 9,   // normalisation is off while a device is placed
  kToolTemplateTrace = 37,  // trace tool with template
  kToolManualTrace2 = 39,
};

// Link flag bits (kit bit numbering of the 2-byte flags).
enum : int32_t {
  kLinkRecheckBit = 1,       // to be rechecked; one end moves
  kLinkBothMoveBit = 2,      // both ends move
  kLinkSplitBit = 4,         // cleared on the first part of a split
  kLinkUnnumberedBit = 5,    // holds no number of the link-number pool
  kLinkFirstSegmentBit = 6,  // hit only on its first segment
  kLinkWorkMarkBit = 9,      // rat line, or still to be routed or reconnected
};
// VIAFLAGS bits of ties.
enum : int32_t {
  kTieMovingBit = 0,
  kTieSeveralLayersBit = 3,
  kTieForcedBit = 6,
  kTiePadShownBit = 7,
};
// NETFLAGS bits.
enum : int32_t {
  kNetCheckedBit1 = 1,
  kNetScrapPartBit = 2,
  kNetCheckedBit3 = 3,
  kNetPlaneBit = 6,
};

// ---- Program-wide values
// ---------------------------------------------------------- The data layer of
// rat lines (unrouted connections); 20 until a design sets it.
extern int16_t gRatsNestLayer;
// Set while a click is handled for a tool that accepts any layer.
extern uint8_t gClickMessageFlag;
// The view's zoom: 10 is 1:1; above 10 drawing is scaled by 10 / gZoomScale.
extern int16_t gZoomScale;
// Set while a print job runs.
extern uint8_t gPrinting;
// The editor's standard pen pattern index (the kit's standard patterns).
extern int16_t gStandardPatternIndex;
// The drawing layer cached by the element drawing; ResetPen forgets it.
extern int16_t gCachedDrawLayer;
// A link remembered by the route-file and ASCII imports, and the trace being
// edited with its pending flag; the normalisation clears them.
extern int32_t gTrackedLink;
extern int32_t gEditedLink;
extern uint8_t gEditedLinkPending;
// The net a reconnection works in while gReconnecting is set.
extern int32_t gConnectNet;
extern uint8_t gReconnecting;
// The snap feedback rectangles of the trace tools; segment hit tests reset
// them.
extern Rect gHotRects[2];
// The net store of the clipboard document that the scrap reference names
// (set by the code that owns the scrap documents); 0 when there is none.
extern ElementArray gScrapNetStore;

// A planned connection path: entries {point, layer}, at least two.
struct RoutePathEntry {
  Point point;
  int16_t layer;
};
constexpr int32_t kRoutePathMax = 512;
extern RoutePathEntry gRoutePath[kRoutePathMax];
extern int16_t gRoutePathCount;

// A reference to a block marked by setting its low bit (objects on their way
// to the clipboard document). Handles are table indices whose low bit means
// nothing by itself, so only a value that names no block counts as marked.
inline bool IsMarkedReference(Handle h) { return (h & 1) != 0 && !IsValidHandle(h); }

// The empty bounds that start a union of rectangles in the connectivity code.
constexpr Rect kNoBounds{32767, 32767, -32767, -32767};
