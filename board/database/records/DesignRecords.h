// The records of a board design: placed objects with their 36-byte drawing
// elements, and nets with their stores of ties (connection nodes: pins and
// vias) and links (trace segments with their corners); their initial values,
// constructors and byte-order conversions.
//
// Integers are in the machine's order; "bits" fields are bit strings numbered
// from the most significant bit of their first byte (kit/BitStrings.h), never
// converted. Handles are 32-bit, so records that hold them keep their stored
// sizes: the object, net, tie and link stores hold these records byte for
// byte, and the design files write them as they stand (a handle read back from
// a file means nothing and is replaced by the reader).
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/database/records/ElementKinds.h"
#include "kit/ElementArray.h"
#include "kit/StringPool.h"
#include "platform/core/Memory.h"
#include "platform/core/Types.h"

// Board coordinates are 16-bit mils within 0..32000. A union of bounds starts
// from the empty bounds; the zero rectangle is (0, 0, 0, 0).
constexpr int16_t kBoardLimit = 32000;
constexpr Rect kEmptyBounds{32000, 32000, -32000, -32000};  // top, left, bottom, right
constexpr Rect kZeroRect{0, 0, 0, 0};
constexpr Point kZeroPoint{0, 0};
constexpr Point kNoPoint{-1, -1};

constexpr int32_t kElementSize = 36;
constexpr int32_t kLegacyElementSize = 28;
constexpr int32_t kObjectSize = 66;
constexpr int32_t kStoredObjectSize = 46;
constexpr int32_t kNetRecordSize = 50;
constexpr int32_t kTieRecordSize = 48;
constexpr int32_t kLinkRecordSize = 66;
constexpr int32_t kCornerSize = 10;
constexpr int32_t kStoredTextSize = 32;
constexpr int32_t kNetNameMax = 17;

// A 16-bit value whose bit n is 0x8000 >> n, stored as a 2-byte bit string
// (so BitTst(bytes, n) on the result equals the value's bit n), and back.
inline void StoreBitWord(uint8_t bytes[2], uint16_t value) {
  bytes[0] = uint8_t(value >> 8);
  bytes[1] = uint8_t(value);
}
inline uint16_t LoadBitWord(const uint8_t bytes[2]) { return uint16_t((bytes[0] << 8) | bytes[1]); }

// Tie kinds: 1 is a pin; every other kind reads as a via. New ties are 4.
constexpr int16_t kTiePin = 1;
constexpr int16_t kTieVia = 4;

#pragma pack(push, 2)

// The drawing primitive of objects, via stacks and footprints. Read by ReadObjects
// (files/DesignFile.cpp) and written by WriteObjectsSection (files/DesignFileSave.cpp), in
// footprint libraries read by ParseSymbolBlock and written by BuildFootprintBlock
// (board/footprints/library/LibraryFile.cpp); in the ASCII form read by ElementNumber and
// AppendWorkingElement through BoardAsciiActions (ascii/AsciiReader.cpp) and written by
// WriteElementFields (ascii/AsciiWriter.cpp).
struct DesignElement {
  int16_t param[4];  // shape parameters by kind (PARAM1..PARAM4)
  int16_t pinIndex;  // PININDEX
  uint8_t flags[2];  // bits (FLAGS)
  int16_t kind;      // TYPEINDEX: an ElementKind
  int16_t layer;     // data layer 1..32
  Point point;       // XYPT
  Rect bounds;       // BOUNDS
  int32_t net;       // slot of the net a pin belongs to, 0 none
  int32_t tie;       // slot of the pin's tie in that net, 0 none
};
static_assert(sizeof(DesignElement) == 36);
static_assert(offsetof(DesignElement, pinIndex) == 8);
static_assert(offsetof(DesignElement, flags) == 10);
static_assert(offsetof(DesignElement, kind) == 12);
static_assert(offsetof(DesignElement, layer) == 14);
static_assert(offsetof(DesignElement, point) == 16);
static_assert(offsetof(DesignElement, bounds) == 20);
static_assert(offsetof(DesignElement, net) == 28);
static_assert(offsetof(DesignElement, tie) == 32);

// A placed device or named area. A relocatable block of the application zone, linked to the next
// object of the design's list through `next`. Its stored form is read by ReadObjects
// (files/DesignFile.cpp) and written by WriteObjectsSection (files/DesignFileSave.cpp); in the
// ASCII form read by ComponentStart, ObjectNumber, ObjectName and ComponentEnd through
// BoardAsciiActions (ascii/AsciiReader.cpp) and written by WriteComponent (ascii/AsciiWriter.cpp).
struct DesignObject {
  uint32_t absoluteIndex;  // ABSINDX (the ECO index); 0 when made
  int16_t number;          // OBJINDX, unique in the design
  int16_t group;           // OBJGRPINDX
  uint8_t flags[2];        // bits (OBJFLAGS=)
  Rect bounds;             // OBJBOUNDS
  uint8_t layers[4];       // layers its elements use; layer n is bit n - 1
  int32_t serialIndex;     // entry in the design's master-reference table
  NameEntry name;          // OBJNAME=, in the design's label pool
  NameEntry refDes;        // OBJREFDES=
  NameEntry footprint;     // OBJFTPRNT=
  int16_t classId;         // OBJCLASID=
  Point datum;             // OBJDATUM=
  int16_t elementCount;    // QTYELMNTS=
  Handle elements;         // elementCount x 36-byte DesignElement, none when empty
  Handle next;             // next object of the list
  int32_t clipReference;   // CLIPREF
  int16_t tempIndex;       // TMPINDX
};
static_assert(sizeof(DesignObject) == 66);
static_assert(offsetof(DesignObject, number) == 4);
static_assert(offsetof(DesignObject, group) == 6);
static_assert(offsetof(DesignObject, flags) == 8);
static_assert(offsetof(DesignObject, bounds) == 10);
static_assert(offsetof(DesignObject, layers) == 18);
static_assert(offsetof(DesignObject, serialIndex) == 22);
static_assert(offsetof(DesignObject, name) == 26);
static_assert(offsetof(DesignObject, refDes) == 32);
static_assert(offsetof(DesignObject, footprint) == 38);
static_assert(offsetof(DesignObject, classId) == 44);
static_assert(offsetof(DesignObject, datum) == 46);
static_assert(offsetof(DesignObject, elementCount) == 50);
static_assert(offsetof(DesignObject, elements) == 52);
static_assert(offsetof(DesignObject, next) == 56);
static_assert(offsetof(DesignObject, clipReference) == 60);
static_assert(offsetof(DesignObject, tempIndex) == 64);
// The stored form of an object: its 46 bytes from number to datum.
constexpr size_t kStoredObjectOffset = offsetof(DesignObject, number);
static_assert(offsetof(DesignObject, elementCount) - kStoredObjectOffset == kStoredObjectSize);

// A net: an element of the design's net store. Read by ReadNets (files/DesignFile.cpp) and written
// by WriteNetsSection (files/DesignFileSave.cpp); in the ASCII form read by NetStart and NetEnd
// through BoardAsciiActions (ascii/AsciiReader.cpp) and written by WriteNets
// (ascii/AsciiWriter.cpp).
struct NetRecord {
  uint32_t absoluteIndex;  // ABSINDX (the ECO index); 0 when made
  unsigned char name[18];  // length-prefixed, at most 17 characters
  uint8_t flags[2];        // bits (NETFLAGS=)
  uint8_t layers[4];       // layers its links use; layer n is bit n - 1
  Rect bounds;             // NETBOUNDS
  int16_t priority;        // NETPRIORITY=
  uint32_t ownIndex;       // its slot in the net store
  ElementArray ties;       // 48-byte TieRecords; slot 0 a dummy
  ElementArray links;      // 66-byte LinkRecords; slot 0 a dummy
};
static_assert(sizeof(NetRecord) == 50);
static_assert(offsetof(NetRecord, name) == 4);
static_assert(offsetof(NetRecord, flags) == 22);
static_assert(offsetof(NetRecord, layers) == 24);
static_assert(offsetof(NetRecord, bounds) == 28);
static_assert(offsetof(NetRecord, priority) == 36);
static_assert(offsetof(NetRecord, ownIndex) == 38);
static_assert(offsetof(NetRecord, ties) == 42);
static_assert(offsetof(NetRecord, links) == 46);

// A connection node of a net: a pin (kind 1) or a via (any other kind). Read by ReadNets
// (files/DesignFile.cpp) and written by WriteNetsSection (files/DesignFileSave.cpp); in the ASCII
// form read by TieNumber and TieSet through BoardAsciiActions (ascii/AsciiReader.cpp) and written
// by WriteTie (ascii/AsciiWriter.cpp).
struct TieRecord {
  int16_t kind;             // 1 pin (PINCONN), else a via (VIACONN); 4 when made
  int16_t viaStack;         // VSTACKREF=
  uint8_t linkLayers[8];    // bits: layers of the links that meet here
  uint8_t viaFlags[4];      // bits (VIAFLAGS=); bit 3: the via spans several layers
  uint32_t ownIndex;        // its slot in the tie store (VIAREF=)
  Point point;              // VIAXYPT=
  int16_t connectionCount;  // links that end here (CONNCNT)
  uint32_t tempReference;   // TMPREF
  uint32_t object;          // a pin's object: its handle in memory, its number in files
  uint32_t element;         // index of the pin's element in the object (ELMTREF=)
  uint8_t thermalTabs[2];   // bits (THERMTABS=); 0x8888 when made
  uint32_t workValues[2];   // 0 when made
};
static_assert(sizeof(TieRecord) == 48);
static_assert(offsetof(TieRecord, viaStack) == 2);
static_assert(offsetof(TieRecord, linkLayers) == 4);
static_assert(offsetof(TieRecord, viaFlags) == 12);
static_assert(offsetof(TieRecord, ownIndex) == 16);
static_assert(offsetof(TieRecord, point) == 20);
static_assert(offsetof(TieRecord, connectionCount) == 24);
static_assert(offsetof(TieRecord, tempReference) == 26);
static_assert(offsetof(TieRecord, object) == 30);
static_assert(offsetof(TieRecord, element) == 34);
static_assert(offsetof(TieRecord, thermalTabs) == 38);
static_assert(offsetof(TieRecord, workValues) == 40);

// The width, layer and flags of a trace from one vertex on.
struct TrackEnd {
  int16_t width;  // W:
  int16_t layer;  // L:
  int16_t flags;  // F:
};
static_assert(sizeof(TrackEnd) == 6);

// A trace segment chain from one tie to another. Read by ReadNets (files/DesignFile.cpp) and
// written by WriteNetsSection (files/DesignFileSave.cpp); in the ASCII form read by LinkNumber
// through BoardAsciiActions (ascii/AsciiReader.cpp) and written by WriteLink
// (ascii/AsciiWriter.cpp).
struct LinkRecord {
  int16_t reference;       // LNKREF (the link number); 0 when made
  uint8_t flags[2];        // bits (VF:)
  uint32_t startTie;       // VS:
  Point startPoint;        // LNKSPT
  TrackEnd start;          // 10, 3, 0 when made
  uint32_t endTie;         // VE:
  Point endPoint;          // ENDPT
  TrackEnd end;            // 10, 3, 0 when made
  int16_t startAngle;      // LSANGLE=
  int16_t endAngle;        // LEANGLE=
  Rect bounds;             // LNKBNDS
  int16_t cornerCount;     // QTYOFPTS=
  uint32_t tempReference;  // LNKTMPREF
  uint32_t ownIndex;       // its slot in the link store (LNKINDEX)
  Handle corners;          // cornerCount x 10-byte TrackCorner, none without corners
  uint32_t workValues[2];  // 0 when made
};
static_assert(sizeof(LinkRecord) == 66);
static_assert(offsetof(LinkRecord, flags) == 2);
static_assert(offsetof(LinkRecord, startTie) == 4);
static_assert(offsetof(LinkRecord, startPoint) == 8);
static_assert(offsetof(LinkRecord, start) == 12);
static_assert(offsetof(LinkRecord, endTie) == 18);
static_assert(offsetof(LinkRecord, endPoint) == 22);
static_assert(offsetof(LinkRecord, end) == 26);
static_assert(offsetof(LinkRecord, startAngle) == 32);
static_assert(offsetof(LinkRecord, endAngle) == 34);
static_assert(offsetof(LinkRecord, bounds) == 36);
static_assert(offsetof(LinkRecord, cornerCount) == 44);
static_assert(offsetof(LinkRecord, tempReference) == 46);
static_assert(offsetof(LinkRecord, ownIndex) == 50);
static_assert(offsetof(LinkRecord, corners) == 54);
static_assert(offsetof(LinkRecord, workValues) == 58);

// A corner of a link: its point and the trace from there on. Read by ReadCorners
// (files/DesignFile.cpp) and written by WriteNetsSection (files/DesignFileSave.cpp); in the ASCII
// form read by CornersStart, VertexValue, CornerEnd and CornersEnd through BoardAsciiActions
// (ascii/AsciiReader.cpp) and written by WriteLink (ascii/AsciiWriter.cpp).
struct TrackCorner {
  Point point;
  TrackEnd track;
};
static_assert(sizeof(TrackCorner) == 10);
static_assert(offsetof(TrackCorner, track) == 4);

#pragma pack(pop)

// ---- Statistics -------------------------------------------------------------

// Counts per kind of record. Constructors raise both sets (dummy records
// included); the store operations that delete records lower the record counts.
struct DesignRecordCounts {
  int32_t objects;
  int32_t nets;
  int32_t ties;
  int32_t links;
};
extern DesignRecordCounts gRecordCounts;      // records in existence
extern DesignRecordCounts gRecordStatistics;  // records made, as the statistics show them

// ---- Byte-order conversion ---------------------------------------------------
// Each converts every whole record that lies within count bytes at data, so
// that it can serve as a stream's conversion procedure. Converting twice
// restores the bytes.

void SwapObjectHeader(void* data, int32_t count);   // stored object, 46 bytes
void SwapBoardElement(void* data, int32_t count);   // DesignElement, 36 bytes
void SwapLegacyElement(void* data, int32_t count);  // element of the older format, 28 bytes
void SwapNetRecord(void* data, int32_t count);      // NetRecord, 50 bytes
void SwapTieRecord(void* data, int32_t count);      // TieRecord, 48 bytes
void SwapLinkRecord(void* data, int32_t count);     // LinkRecord, 66 bytes
void SwapLinkCorner(void* data, int32_t count);     // TrackCorner, 10 bytes
void SwapTextRecord(void* data, int32_t count);     // stored text record, 32 bytes
void SwapNameTable(void* data, int32_t count);      // NameEntry table, 6 bytes an entry
// The 1218-byte layer display block (LayerDisplaySettings): its 18-byte head,
// each 36-byte layer entry and its 12-byte tail, as far as count reaches.
void SwapLayerTable(void* data, int32_t count);

// ---- Constructors ------------------------------------------------------------

// A new object (66 bytes, application zone) with its initial values, appended
// at the tail of the list (or made its head when the list is empty), counted.
// 0 when memory is short; the list is then unchanged.
Handle NewObjectHeader(Handle* listHead, Handle* listTail);

// Appends a copy of the element to the object's element block (made when
// absent, else grown by one element) and counts it. On failure the session log
// is told, the result is false and the object is unchanged. The object is
// left unlocked.
bool AppendElement(Handle object, const DesignElement* element);
// The same on a bare element block and count, without messages.
bool AppendElementToHandle(Handle* elements, const DesignElement* element, int16_t* count);

// Fills every field; flags bit n is 0x8000 >> n of the value. Net and tie 0.
void SetElement(DesignElement* element, int16_t param1, int16_t param2, int16_t param3, int16_t param4,
                int16_t pinIndex, uint16_t flags, int16_t kind, int16_t layer, Point point, Rect bounds);

// A new net in the store: initialised by InitNetRecord, its slot as own index,
// counted. None when the store cannot grow or the initialisation fails (the
// slot is then given back). The pointer is valid until the store changes.
NetRecord* NewNet(ElementArray netStore);
// Name "** N/C **", flags and layers 0, empty bounds, priority and absolute
// index 0, a new tie store and a new link store, each with its dummy slot 0.
// False when a store cannot be made (nothing is then left allocated).
bool InitNetRecord(NetRecord* net);
// A new tie in the store with its initial values (a via of kind 4, thermal
// tabs 0x8888) and its slot as own index, counted. When the store cannot
// grow, "Could not allocate tie record." is reported and none is returned.
TieRecord* InitTieRecord(ElementArray tieStore);
// A new link in the store with its initial values (width 10 and layer 3 at
// both ends) and its slot as own index, counted. None when the store cannot
// grow or there is no store.
LinkRecord* InitLinkRecord(ElementArray linkStore);
