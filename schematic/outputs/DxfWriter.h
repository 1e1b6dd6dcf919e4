// The DXF writer: turns drawing calls into entities of an ASCII DXF drawing
// file (release 12 layout). Nothing is converted object by object: the sheet's
// ordinary drawing code draws into a port whose drawing procedures are the
// writer's (InstallDxfDrawingProcs), so a DXF file shows what the screen
// shows. The writer keeps the drawing's extents while it writes and puts the
// HEADER section, the tables and the predefined blocks in front of the body
// when it finishes; the file is written whole through the safe writer then,
// so a failed export leaves the old file as it was.
//
//   DxfWriter writer;
//   if (!DxfBeginWriter(&page, 72, &file, &writer)) return false;
//   DxfBeginBlock(&writer, 1); ... draw ... DxfEndBlock(&writer);
//   GrafPtr port = InstallDxfDrawingProcs(); ... draw into it ... DisposeDxfPort(port);
//   OSErr err = DxfFinish(&writer);
#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/SafeWrite.h"
#include "platform/draw/QuickDraw.h"

// The writer's flags.
enum : uint16_t {
  kDxfEntitiesStarted = 0x1,
  kDxfInBlock = 0x2,
  kDxfCentredPen = 0x10,
};

struct DxfBlockEntry {
  int32_t number;
  Rect bounds;  // empty at first
  bool inserted;
};

struct DxfArcPair {
  int32_t start, end;  // DXF degrees
};

struct DxfWriter {
  SafeWrite file;  // the new file, open from begin to finish
  bool fileOpen = false;
  std::string body;       // blocks, entities and the end of file
  std::string header;     // collected while finishing
  bool toHeader = false;  // writes go to the header
  double scale = 1.0;     // 1 / units per inch
  double height = 0.0;    // scale x page bottom
  double textScale = 1.0;
  Rect page{};
  Rect extents{};
  std::vector<DxfArcPair> arcs;  // numbered from 1 in order of first use
  std::vector<DxfBlockEntry> blocks;
  std::unordered_map<int32_t, size_t> firstBlock;  // the place in blocks of each number's first block
  uint16_t flags = 0;
  std::vector<Point> lastFramedPolygon;  // so that the paint after it is not written twice
  OSErr error = 0;                       // the first write error
};

// The writer drawing procedures write to while it is open.
extern DxfWriter* gDxfWriter;

enum DxfEntityKind : int16_t {
  kDxfLine = 1,
  kDxfRect = 2,
  kDxfRoundRect = 3,
  kDxfOval = 4,
  kDxfArc = 5,
  kDxfPolygon = 6,
  kDxfText = 7,
  kDxfInsert = 8,
};

// One drawing call, in sheet points. Line: p1 to p2. Shapes: rect. Text:
// p1 the start, size {-ascent, width}. Insert: p1 the position, block the
// block's number.
struct DxfEntity {
  int16_t kind = kDxfLine;
  bool fill = false;
  bool mirrored = false;
  Point p1{}, p2{};
  Rect rect{};
  int16_t cornerWidth = 0, cornerHeight = 0;
  int16_t penWidth = 1;
  int16_t angle1 = 0, angle2 = 0;  // arc: start and arc angle; text: rotation
  std::vector<Point> points;       // polygon
  std::string text;                // text bytes
  Point size{};                    // text: {-ascent, width}
  int32_t block = 0;               // insert
};

// Clears the writer, sets the scale and page, and starts the file through the
// safe writer; false (the cause shown) when it cannot be made. The writer
// becomes current and pen strokes are centred.
bool DxfBeginWriter(const Rect* page, int32_t unitsPerInch, const FSSpec* file, DxfWriter* writer);
// Puts the header in front of the body and writes the file; the writer is no
// longer current. 0 or the error (shown).
OSErr DxfFinish(DxfWriter* writer);
// Ends the writer without a file (the old file stays).
void DxfAbandon(DxfWriter* writer);

void DxfBeginBlock(DxfWriter* writer, int32_t number);
// How many blocks the inserts have looked up so far (each insert finds its
// block by its number, not by a search of the blocks): for tests that an
// export's work grows with the sheet.
uint64_t DxfBlockLookups();
void DxfEndBlock(DxfWriter* writer);
void DxfInsertBlock(DxfWriter* writer, int32_t number, Point position);
void DxfWriteEntity(DxfWriter* writer, const DxfEntity& entity);
// Set on the current writer; returns the previous value.
double DxfSetTextScale(double value);

// The texts of the misordered block calls.
inline constexpr const char kDxfNestedBlockMessage[] = "ERROR: Nested blocks not allowed.";
inline constexpr const char kDxfBlockInEntitiesMessage[] = "ERROR: Blocks cannot be defined in the Entities section.";
inline constexpr const char kDxfNoBlockBeginMessage[] = "ERROR: No matching \"BlockBegin\" for a \"BlockEnd\".";

// An offscreen port whose drawing procedures write to the current writer.
GrafPtr InstallDxfDrawingProcs();
void DisposeDxfPort(GrafPtr port);
