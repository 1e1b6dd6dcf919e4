// Plays the records of an enhanced metafile into a device context that keeps
// what a drawing program needs to read back at each record: the objects of the
// handle table (pens, brushes, fonts), the ones selected, the colours and
// modes, the current position and the path being built.
//
//   std::vector<MetafileRecord> records;
//   if (!ReadMetafileRecords(emf, &records)) ...;           // not a metafile
//   MetafileContext dc(MetafileHandleCount(records.front()));
//   for (const MetafileRecord& r : records) {
//     ... look at dc before the record ...
//     if (!PlayMetafileRecord(&dc, r)) ...;                  // damaged record
//   }
//
// Every count a record carries is checked against the record's size before a
// byte after it is read; a record that does not hold what it says is damaged.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/draw/Metafile.h"

// Record types the player and its readers know, beside Metafile.h's.
enum : uint32_t {
  kEmrPolyBezier = 2,
  kEmrPolygon = 3,
  kEmrPolyline = 4,
  kEmrPolyBezierTo = 5,
  kEmrPolylineTo = 6,
  kEmrPolyPolyline = 7,
  kEmrSetTextAlign = 22,
  kEmrSetTextColor = 24,
  kEmrSetBkColor = 25,
  kEmrMoveToEx = 27,
  kEmrSaveDC = 33,
  kEmrRestoreDC = 34,
  kEmrCreatePen = 38,
  kEmrEllipse = 42,
  kEmrRectangle = 43,
  kEmrRoundRect = 44,
  kEmrArc = 45,
  kEmrChord = 46,
  kEmrPie = 47,
  kEmrLineTo = 54,
  kEmrArcTo = 55,
  kEmrSetArcDirection = 57,
  kEmrBeginPath = 59,
  kEmrEndPath = 60,
  kEmrCloseFigure = 61,
  kEmrFillPath = 62,
  kEmrStrokeAndFillPath = 63,
  kEmrStrokePath = 64,
  kEmrFlattenPath = 65,
  kEmrAbortPath = 68,
  kEmrExtCreateFontIndirectW = 82,
  kEmrExtTextOutA = 83,
  kEmrExtTextOutW = 84,
  kEmrPolyBezier16 = 85,
  kEmrPolygon16 = 86,
  kEmrPolyline16 = 87,
  kEmrPolyBezierTo16 = 88,
  kEmrPolylineTo16 = 89,
  kEmrPolyPolyline16 = 90,
  kEmrPolyPolygon16 = 91,
  kEmrExtCreatePen = 95,
};

// Pen styles (the low bits of a pen's style), pen types and brush styles.
enum : uint32_t {
  kPenSolid = 0,
  kPenNull = 5,
  kPenInsideFrame = 6,
  kPenStyleMask = 0x0F,
  kPenTypeMask = 0x000F0000,
  kPenGeometric = 0x00010000,
  kBrushSolid = 0,
  kBrushHollow = 1,
  kBrushHatched = 2,
  kBrushPattern = 3,
};
// Text alignment bits and arc directions.
enum : uint32_t {
  kTextAlignUpdateCp = 1,
  kTextAlignRight = 2,
  kTextAlignCenter = 6,
  kTextAlignHorizontalMask = 6,
  kTextAlignBottom = 8,
  kTextAlignBaseline = 24,
  kTextAlignVerticalMask = 24,
  kArcCounterClockwise = 1,
  kArcClockwise = 2,
};
// Point types of a path.
enum : uint8_t {
  kPathCloseFigure = 1,
  kPathLineTo = 2,
  kPathBezierTo = 4,
  kPathMoveTo = 6,
};

struct MetafilePoint {
  int32_t x, y;
};

struct MetafilePen {
  uint32_t style = kPenSolid;  // style bits with the pen type
  int32_t width = 1;
  uint32_t color = 0;                 // 0x00BBGGRR
  bool extended = false;              // made by EMR_EXTCREATEPEN
  uint32_t brushStyle = kBrushSolid;  // an extended pen's brush
};
struct MetafileBrush {
  uint32_t style = kBrushSolid;
  uint32_t color = 0;
};
struct MetafileFont {
  int32_t height = 0, width = 0, escapement = 0, weight = 400;
  bool italic = false, underline = false, strikeOut = false;
  std::string faceName;  // Latin-1
};

struct MetafileObject {
  enum Kind : uint8_t { kNone, kPen, kBrush, kFont } kind = kNone;
  MetafilePen pen;
  MetafileBrush brush;
  MetafileFont font;
};

// The drawing state a record changes; SaveDC keeps copies of it.
struct MetafileState {
  MetafilePen pen;      // black, width 1
  MetafileBrush brush;  // white
  MetafileFont font;
  uint32_t textColor = 0;
  uint32_t backColor = 0xFFFFFF;
  uint32_t backMode = 2;   // opaque
  uint32_t textAlign = 0;  // top, left, no update
  uint32_t arcDirection = kArcCounterClockwise;
  MetafilePoint position{0, 0};
};

struct MetafileContext {
  explicit MetafileContext(uint32_t handleCount);

  std::vector<MetafileObject> objects;  // the handle table; slot 0 is the metafile's
  MetafileState state;
  std::vector<MetafileState> saved;
  // The path: its points and their types, while open and after its end.
  bool pathOpen = false;
  std::vector<MetafilePoint> pathPoints;
  std::vector<uint8_t> pathTypes;
};

// The handle count the header of a metafile declares (at least 1).
uint32_t MetafileHandleCount(const MetafileRecord& header);

// Plays one record into the context. False when the record is too short for
// what it holds or names a handle outside the table; the context is left as
// it was then. Records the player does not know change nothing.
bool PlayMetafileRecord(MetafileContext* dc, const MetafileRecord& record);

// Turns the path's Bézier pieces into lines (each cubic into 8 chords).
void FlattenMetafilePath(MetafileContext* dc);

// Readers of a record's body; false when the body is shorter than the read.
bool MetafileWord(const MetafileRecord& r, size_t at, uint32_t* value);
bool MetafileInt(const MetafileRecord& r, size_t at, int32_t* value);
// The points of an EMR_POLY... record (32-bit, or 16-bit when short is set)
// after its bounds: the count word checked against the body's size.
bool MetafilePolyPoints(const MetafileRecord& r, bool shortPoints, std::vector<MetafilePoint>* points);
// The polygon counts and points of an EMR_POLYPOLY... record; every count
// checked, their sum equal to the point count.
bool MetafilePolyPolyPoints(const MetafileRecord& r, bool shortPoints, std::vector<uint32_t>* counts,
                            std::vector<MetafilePoint>* points);
