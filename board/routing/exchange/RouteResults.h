// The reader of an external router's results file (the same family of text
// as the router file the board editor writes for it). The text is parsed by
// the grammar RouteResults.y and turned into a flat stream of numbered
// records, each handed at once to a record procedure (the route import).
// The reader knows nothing of the design.
#pragma once

#include <cstdint>

#include "platform/core/Files.h"
#include "platform/core/Types.h"

// Record codes.
enum : int16_t {
  kRouteRecordLayer = 1,          // "*LAYER" id "SPACE" ...
  kRouteRecordStart = 2,          // before parsing: slot 1 the file reference
  kRouteRecordEnd = 3,            // after parsing, always
  kRouteRecordFailure = 4,        // slot 1 the line number, name 1 the line's text
  kRouteRecordSymbol = 10,        // "*SYMBOL" id
  kRouteRecordSymbolPin = 11,     // each pin of a symbol
  kRouteRecordComponent = 20,     // "*COMP"
  kRouteRecordNet = 30,           // net head of "*NET"
  kRouteRecordConnStart = 31,     // start pin of a connection
  kRouteRecordConnPoint = 32,     // each point of a connection
  kRouteRecordConnEnd = 33,       // end pin of a connection
  kRouteRecordSegments = 40,      // net head of "*SEG"
  kRouteRecordSegmentPin = 41,    // "P:" pin reference
  kRouteRecordSegmentVia = 42,    // "V:" number point
  kRouteRecordSegmentLayer = 43,  // "L:" layer ["W:" width]
  kRouteRecordSegmentPoint = 44,  // each point after it
  kRouteRecordObstacle = 50,      // "*OBS" kind
  kRouteRecordObstaclePoint = 51,
  kRouteRecordObstacleEnd = 52,
  kRouteRecordThru = 60,      // "*THRU" id
  kRouteRecordVia = 61,       // "*VIA" id
  kRouteRecordPadLayer = 62,  // each pad layer of a via or thru
};

constexpr int32_t kRouteTokenTextSize = 768;
constexpr int32_t kRouteSlotCount = 7;

// A point of the file, scaled to design units.
struct RouteFilePoint {
  int32_t x;
  int32_t y;
};

using RouteFileErrorProc = void (*)(OSErr error);

// One parse's state; the record's fields are what a record procedure reads.
struct RouteParseContext {
  int16_t recordCode;
  int32_t slot[kRouteSlotCount + 1];  // slots 1..7 (slot[0] unused)
  Str255 name1;
  Str255 name2;
  RouteFileErrorProc errorProc;
  int16_t fileReference;
  int32_t userValue;
  int32_t unitDivisor;
  char tokenText[kRouteTokenTextSize];  // the last word or quoted string, zero-terminated
  // Pools of symbol values: two entries each, with an in-use set.
  Str255 namePool[2];
  uint8_t namesInUse;
  struct IdEntry {
    int32_t number;
    int32_t name;  // name pool index, -1 none
    bool hasNumber;
  } idPool[2];
  uint8_t idsInUse;
  struct RefEntry {
    int32_t value;
    bool isName;
  } refPool[2];
  uint8_t refsInUse;
  RouteFilePoint pointPool[2];
  uint8_t pointsInUse;
  uint16_t usedLayers;  // bit n-1: layer n given out
  bool inPath;
  int16_t symbolPinCounter;
  bool literalWord;
  bool restricted;
  // The last pin reference and the start pin of the connection being read.
  Str255 pinComponent;
  Str255 pinName;
  int32_t pinNumber;
  Str255 startComponent;
  Str255 startPinName;
  int32_t startPinNumber;
  int32_t netWidth;
  RouteFilePoint pendingPoint;
  // Unscaled "*USER" unit, for the divisor.
  int32_t userUnit;
};

extern RouteParseContext* gRouteParseContext;

// Gets every record as it is made; false stops the reading.
using RouteRecordProc = bool (*)(int16_t code, RouteParseContext* context);

// Reads the file to its end and delivers its records (2 first, 3 last, 4
// before 3 when the parse failed). True when it was read without error and
// no record was refused.
bool RouteFileParse(const FSSpec* file, RouteFileErrorProc errorProc, int32_t userValue, RouteRecordProc deliver);
