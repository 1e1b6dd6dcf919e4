// The reader of the ASCII schematic database: a text form of one sheet (or,
// in the library form, of symbol items) in a keyword language. The reader
// cuts the text into tokens, runs the language's grammar (SchematicAscii.y)
// on the suite's parse engine and hands what it reads, record by record, to a
// record procedure; the import builds a sheet from them. Any error stops the
// reading and arrives as a last record naming the line on or before which it
// was found.
//
//   int16_t OnRecord(const AsciiRecord& record, void* user) {
//     switch (record.kind) { case kAsciiStyleRecord: ...; }
//     return 0;  // or an import error code, which stops the reading
//   }
//   bool ok = AsciiDrawingImport(&spec, OnRecord, ReportFileError, &importState);
//
// Nothing read is trusted: strings are cut at 255 characters, numbers
// saturate at the 32-bit range, list values outside 16 bits and lists that
// grow past what a record can hold stop the reading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/parsing/AsciiLexer.h"
#include "platform/core/Files.h"

// Record kinds, in the order the reader hands them over.
enum AsciiRecordKind : int16_t {
  kAsciiStartRecord = 1,         // text: the file name
  kAsciiEndRecord = 2,           // the reading is over
  kAsciiHeaderRecord = 3,        // number: 1 for the plain header, 2 for the "_DS" one
  kAsciiVersionRecord = 4,       // library: the library form; number.value: the version
  kAsciiUnitsRecord = 5,         // number
  kAsciiLogicRecord = 6,         // number: class, value: option bits, value2: STATIC=,
                                 // numbers, numbers2
  kAsciiStyleRecord = 7,         // number, value: size, value2: face bits, text: font
  kAsciiElementRecord = 8,       // number: definition (0 in a decal), element fields
  kAsciiTextRecord = 9,          // number: definition (0 in a decal), textKind, attributes
  kAsciiPinTextRecord = 10,      // attributes (flags 0x0040 for a pin number)
  kAsciiLabelRecord = 11,        // textKind -6 (bus segment) or -5 (wire), attributes
  kAsciiDecalRecord = 12,        // number, text: symbol name, value: class ID,
                                 // flag: transparent, points[0]: offset
  kAsciiElementListRecord = 13,  // numbers
  kAsciiComponentRecord = 14,    // text: designator, text2: package fields, flag:
                                 // pin swaps unavailable
  kAsciiSectionRecord = 15,      // placement
  kAsciiSwapPairRecord = 16,     // text, text2: the two pins
  kAsciiHiddenNetRecord = 17,    // text: net name
  kAsciiHiddenPinRecord = 18,    // text: a pin, "" at the end of the list
  kAsciiSymbolRecord = 19,       // text: designator ("" without), placement
  kAsciiNetSymbolRecord = 20,    // placement
  kAsciiBusRecord = 21,          // text: name, number: priority (1 when absent)
  kAsciiBusSegmentRecord = 22,   // points[0], points[1]
  kAsciiNetRecord = 23,          // text: name, number: priority (-32767 when absent),
                                 // text2: bus name, attributes.string: attribute text
  kAsciiJunctionRecord = 24,     // number, points[0]
  kAsciiWireRecord = 25,         // vertices, ends[0], ends[1]
  kAsciiPinRecord = 26,          // ends[0]
  kAsciiPathRecord = 27,         // vertices
  kAsciiNetLabelRecord = 28,     // points[0], points[1]: label position (-32767 when
                                 // absent), attributes
  kAsciiFreeTextRecord = 29,     // attributes (textKind -3)
  kAsciiDecalEndRecord = 30,
  kAsciiNetEndRecord = 31,
  kAsciiUnusedSectionRecord = 32,  // value: class ID
  kAsciiPinSwapsEndRecord = 33,    // flag: apply
  kAsciiGridRecord = 34,           // number
  kAsciiDrawingNumberRecord = 35,  // number
  kAsciiComponentEndRecord = 36,
  kAsciiBusEndRecord = 37,
  kAsciiOffsetRecord = 38,  // points[0]
  kAsciiItemHeadRecord = 39,
  kAsciiItemOpenRecord = 40,      // text: the item's name, value: class ID, flag:
                                  // transparent, number: ACTION= (0 when absent)
  kAsciiItemEndRecord = 41,       // text: the item's last LOGICTEXT: block
  kAsciiNetPrefixRecord = 42,     // text
  kAsciiRefPrefixRecord = 43,     // text
  kAsciiPlatformRecord = 44,      // number: 0 MAC, 1 WINDOWS
  kAsciiSheetElementRecord = 45,  // as kAsciiElementRecord
  kAsciiErrorRecord = 100,        // number: line, value: error code, text: the line
};

// Reader errors (negative codes; positive ones are the record procedure's).
enum : int16_t {
  kAsciiErrorFormat = -1,    // "Illegal file format." (syntax error)
  kAsciiErrorOverflow = -2,  // "Parser Overflow." (no free value slot)
  kAsciiErrorWord = -3,      // "Unrecognized word."
  kAsciiErrorMemory = -4,    // "Insufficient memory."
};
// The import's range error, which the reader raises for list values that do
// not fit 16 bits.
constexpr int16_t kAsciiErrorRange = 14;

struct AsciiPoint {
  int32_t h = 0;
  int32_t v = 0;
  bool operator==(const AsciiPoint&) const = default;
};

// Text kinds and flags as the records give them.
enum : uint16_t {
  kAsciiTextFree = 0x0040,
  kAsciiTextHidden = 0x0020,
  kAsciiTextAttribute = 0x0010,
};
// ROTATION=VERT.
// The most points a vertex list (POLY, wire, PATH) may hold: a sheet element's
// point count is 16 bits and its record must stay within 64 KB.
constexpr size_t kAsciiMaxVertices = 16383;
constexpr int32_t kAsciiRotationVertical = -1;
constexpr int32_t kAsciiAbsent = -32767;

struct AsciiTextAttributes {
  bool hasAnchor = false;
  AsciiPoint anchor;
  int32_t style = 0;     // STYLE=, 0 when absent
  uint16_t flags = 0;    // the kind's flags, INVISIBLE
  int32_t rotation = 0;  // the angle, kAsciiRotationVertical, 0 when absent
  bool hasString = false;
  std::string string;
};

// One end of a wire, or a PIN.
enum class AsciiEndKind : uint8_t {
  none,
  netSymbol,     // NETSYM: number
  offPage,       // OFFPAGE: number
  junction,      // J: number
  namedPin,      // component (designator) ":" pin
  componentPin,  // number (component id) ":" pin
  bus,           // free ends
  bridge,
  unterminated,
  arrowBridge,
};
struct AsciiEnd {
  AsciiEndKind kind = AsciiEndKind::none;
  int32_t number = 0;
  std::string component;
  std::string pin;
};

// Placement rotation word bits.
constexpr int32_t kAsciiMirrorX = 0x4000;
constexpr int32_t kAsciiMirrorY = 0x2000;

struct AsciiPlacement {
  int32_t decal = 0;
  AsciiPoint position{-1, -1};
  int32_t rotation = 0;  // ROTATION= sum, with kAsciiMirrorX and kAsciiMirrorY
  int32_t index = 0;
  int32_t serial = 0;
  int32_t action = 0;
  bool refLink = false;
};

// Element option bits: elementFlags[0] and [1].
enum : uint8_t {
  kAsciiFilled = 0x01,  // byte 0
  kAsciiDashed = 0x80,  // byte 1
  kAsciiFrameColor = 0x20,
  kAsciiFillColor = 0x10,
  kAsciiBehindCircuit = 0x08,
  kAsciiFrameSelect = 0x04,
};

struct AsciiRecord {
  int16_t kind = 0;
  // The line on or before which the record was found (the last remembered,
  // as an error would name it).
  int32_t line = 0;
  bool library = false;
  bool flag = false;
  int32_t number = 0;
  int32_t value = 0;
  int32_t value2 = 0;
  std::string text;
  std::string text2;
  // Elements: kind 1 LINE .. 8 NODE; pen -1 when absent (DOT= n gives n + 1);
  // points are the two ends or the rectangle's left-top and right-bottom;
  // params: ARROW size and angle, RNDRECT corner width and height (-1 when
  // absent), ARC start and span.
  uint8_t elementKind = 0;
  uint8_t elementFlags[2] = {0, 0};
  int32_t pen = -1;
  AsciiPoint points[2];
  int32_t params[4] = {-1, -1, -1, -1};
  std::vector<AsciiPoint> vertices;
  int32_t pinType = 0;
  int32_t pinValue = 0;     // DELAY=
  int32_t identifier = -1;  // IDENTIFIER=, -1 when absent
  int32_t dot = 0;          // DOT=
  std::string pinAttributes;
  // Texts.
  int16_t textKind = 0;
  AsciiTextAttributes attributes;
  AsciiPlacement placement;
  AsciiEnd ends[2];
  std::vector<int16_t> numbers;
  std::vector<int16_t> numbers2;
};

// Gets each record; 0 goes on, anything else stops the reading with that code.
using AsciiRecordProc = int16_t (*)(const AsciiRecord& record, void* user);
// Gets file errors (opening, reading).
using AsciiFileErrorProc = void (*)(OSErr error);

// Reads the file: records 1, then what the file holds, then 100 when an error
// stopped it, then 2. True when the whole file was read and every record
// accepted.
bool AsciiDrawingImport(const FSSpec* spec, AsciiRecordProc recordProc, AsciiFileErrorProc errorProc, void* user);
// The same from an input already open (a file or bytes in memory).
bool ReadSchematicAscii(const AsciiInput& input, const std::string& name, AsciiRecordProc recordProc,
                        AsciiFileErrorProc errorProc, void* user);

// The message of a reader error ("" for other codes).
const char* AsciiReaderErrorText(int32_t code);
