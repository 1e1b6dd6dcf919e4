// The router file: the current design written for an external autorouter as
// one text file in one of two dialects, "*TRACKER" (at most 2 routing layers)
// and "*TRAILBLAZER" (at most 16). The file declares the routing layers, one
// via, the pad stacks with their pad shapes, one symbol per distinct pin
// pattern, every component with its symbol, the nets with their pins, vias
// and traces, and the obstacles drawn by area and keep-in objects. The
// router's results come back through the route import (RouteImport.h).
//
//   FSSpec spec = ...;                       // chosen in the save dialog
//   ExportRouterFile(&spec, true);           // a Tracker file
//
// Coordinates, pad and via sizes, obstacle widths and the grid are written as
// the design value times 60 ("*USER 60"); trace widths as stored. Lines end
// with CR LF.
//
// The export changes the design, and marks it changed when it did: the object
// list is sorted by reference designator and the net store by net name, objects
// without pads that hold holes get "#HDW" reference designators, and keep-in
// outlines are put in order (elements exchanged and reversed).
#pragma once

#include <cstdint>
#include <vector>

#include "board/database/records/DesignRecords.h"
#include "platform/core/Files.h"
#include "platform/core/Memory.h"
#include "platform/core/Types.h"

constexpr OSType kTrackerCreator = FourCC("TKR ");
constexpr OSType kTrailblazerCreator = FourCC("TBZ ");
constexpr int32_t kRouterUnits = 60;  // file units per mil

// ---- Export lists -------------------------------------------------------------------------------
// Each a 16-bit count and a block that grows by one entry per append; an
// append that finds no memory (or a full count) returns false and leaves the
// list as it was.

#pragma pack(push, 2)
// Shape numbers by router layer: word k (1..32) the shape on router layer k, 0
// none; word 0 stays zero.
struct ExportPadstack {
  int16_t word[33];
};
struct ExportSymbolPin {
  Point offset;      // from the symbol's first pin
  int16_t padstack;  // 1-based, 0 when its append failed
};
struct ExportSymbol {
  int16_t pinCount;
  Handle pins;  // pinCount ExportSymbolPin
};
struct ExportComponent {
  Point firstPin;
  uint8_t zero[2];
  int16_t symbol;
  Handle object;
};
#pragma pack(pop)
static_assert(sizeof(ExportPadstack) == 66);
static_assert(sizeof(ExportSymbolPin) == 6);
static_assert(sizeof(ExportComponent) == 12);

struct ExportList {
  int16_t count = 0;
  Handle block = 0;
};

// A symbol's pin list while it is built.
struct ExportPinList {
  int16_t count = 0;
  Handle block = 0;
};

extern ExportList gExportPadShapes;   // DesignElement copies; shape n is entry n - 1
extern ExportList gExportPadstacks;   // ExportPadstack
extern ExportList gExportSymbols;     // ExportSymbol
extern ExportList gExportComponents;  // ExportComponent

// Router layer by layer number (index 1..32; 0 not routed).
extern int16_t gRouterLayerNumbers[33];

// Frees the four lists (every symbol's pin list too) and sets the counts to 0.
void DisposeExportLists();

bool AppendPadShape(const DesignElement& shape, ExportList* list);
bool AppendPadstack(const ExportPadstack& stack, ExportList* list);
bool AppendExportSymbol(const ExportSymbol& symbol, ExportList* list);
bool AppendSymbolPin(const ExportSymbolPin& pin, ExportPinList* list);
bool AppendExportComponent(const ExportComponent& component, ExportList* list);

// True with the 1-based number of the first listed shape of the same kind and
// PARAM1 to PARAM4 (for the arc kinds 33, 34, 59 and 60 also PININDEX).
bool FindPadShape(const DesignElement& element, int16_t* number, const ExportList& list);
bool PadstacksEqual(const ExportPadstack& a, const ExportPadstack& b);
bool FindPadstack(const ExportPadstack& stack, int16_t* number, const ExportList& list);
// The first symbol with the same pins (pad stack and offset, in order).
bool FindExportSymbol(const ExportPinList& pins, int16_t* number, const ExportList& list);

// The pins of the object (its router elements in element order) with their
// pad stacks, offsets from the first pin and that pin's point; shapes and pad
// stacks are found or appended. False when the object has no pins.
bool BuildSymbolPins(Handle object, ExportPinList* pins, Point* firstPin);
// The symbol and component lists of the current design (see the header
// comment on "#HDW"). False only when the design has no objects.
bool BuildExportSymbols();

// ---- The file ------------------------------------------------------------------------------------

// Writes the whole file into the file (made or replaced through the safe
// writer). False when nothing was written: the name question declined, the
// file could not be made, or not every line reached it (the user was told).
bool ExportRouterFile(const FSSpec* file, bool tracker);
// Writes every record of the file through the text export (TextExport.h)
// that is open; the design is the current one.
void WriteRouterFile(bool tracker);

// ---- Nets and obstacles -------------------------------------------------------------------------

// The object and 1-based router pin number of a pin tie, and the pin's point:
// by the tie's element index when it has one, else the router pin at the
// tie's point. False when the tie's object has no such pin.
bool FindTiePin(const TieRecord& tie, Handle* object, int16_t* pin, Point* point);
// The nets as "*Seg" sections (links as point lists) ...
void WriteSegNets();
// ... or as "*NET" sections (one connection from every pin back to the net's
// first pin along its links), chosen with the Control key held.
void WriteNetSections();
// The "*OBS" records of the area and keep-in objects.
void WriteObstacles();
// Chains the keep-in object's ticked lines and arcs end to start, reversing
// and exchanging elements in the design; false with the alert when a gap or
// overlap is wider than 0.2 inches (and, without a message, when there is no
// memory for the table).
bool OrderKeepInOutline(Handle object);
// Appends the points of an arc of the oval in the bounds, inset by half the
// line width, from the start angle through the sweep (degrees clockwise from
// twelve o'clock).
void ArcToPoints(const Rect& bounds, int16_t start, int16_t sweep, int16_t lineWidth, std::vector<Point>* points);
