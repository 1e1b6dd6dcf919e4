// Board design files of the older generations: files written before the file
// tag existed (up to version 818 without a tag). The reader tells the
// generation from the first word, refuses what it cannot convert, asks before
// converting, reads the older layout (always big-endian) and converts every
// record into the current form, tolerating damaged records. The result is an
// ordinary design, which is saved in the current format.
//
// The converted design gets no file: its first save asks for a name, so the
// older file is never overwritten by a save (the conversion notice asks for a
// new name too). It starts marked as modified.
//
// The reader never trusts the file: every count, size and offset is checked
// against what is left to read before anything is allocated or read. A read
// that fails goes through the I/O check: the code is shown with the system's
// text; at the end of the file the user may choose recovery, which keeps what
// the section read so far and goes on with the next section; otherwise the
// read ends (result 1). Either way the design keeps what was read and gets
// the usual fix-ups, so that it is always a consistent design.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/TextRecord.h"
#include "kit/DataStream.h"
#include "kit/TextStyle.h"
#include "platform/core/Files.h"

// An unknown or newer version (16-bit, unlike the codes of the current reader).
constexpr OSErr kErrOlderDesignUnknown = 0x2712;
// The read ended on a failure that was reported (the design keeps what was
// read); also the answer No to the locked-file question.
constexpr OSErr kErrOlderReadEnded = 1;

constexpr uint16_t kOldestLegacyVersion = 768;    // below: unknown
constexpr uint16_t kFirstConvertedVersion = 802;  // 768..801 must be upgraded elsewhere
constexpr int16_t kMasterReferenceGeneration = 4;

constexpr int32_t kLegacyStoredBlockSize = 17150;
constexpr int32_t kLegacyDirectorySize = 42;
constexpr int32_t kLegacyObjectSize = 42;
constexpr int32_t kLegacyTextSize = 30;
constexpr int32_t kLegacyNetSize = 34;
constexpr int32_t kLegacyTieSize = 16;
constexpr int32_t kLegacyLinkSize = 44;
// A link with more corners whose bytes run past the labels is damaged.
constexpr int16_t kLegacyCornerLimit = 500;
// The converted block fills this much of the stored block.
constexpr int32_t kConvertedStoredSize = 22318;

// Offsets in the older stored block that the reader takes by name.
constexpr int32_t kLegacyStoredSizeAt = 2;      // u32
constexpr int32_t kLegacyLabelCountAt = 66;     // u32: label bytes of the design
constexpr int32_t kLegacyNameTablesAt = 16518;  // three tables of 32 NameEntry

// Conversion templates of the older records.
constexpr const char* kLegacyDirectoryTemplate = "LWLWLWL6";
constexpr const char* kLegacyObjectTemplate = "W2B2W4B4LLWLWLW2";
constexpr const char* kLegacyTextTemplate = "LWB2W5B2W5";
constexpr const char* kLegacyNetTemplate = "B24W5";
constexpr const char* kLegacyTieTemplate = "WB2W4B4";
constexpr const char* kLegacyLinkTemplate = "WB2LW5LW5B2W5";

#pragma pack(push, 2)

struct LegacyDirectory {
  uint32_t objectsOffset;  //  0
  uint16_t objectCount;    //  4
  uint32_t textsOffset;    //  6
  uint16_t textCount;      // 10
  uint32_t netsOffset;     // 12
  uint16_t netCount;       // 16
  uint32_t labelsOffset;   // 18
  uint32_t further[5];     // 22
};
static_assert(sizeof(LegacyDirectory) == kLegacyDirectorySize);
static_assert(offsetof(LegacyDirectory, textsOffset) == 6);
static_assert(offsetof(LegacyDirectory, netsOffset) == 12);
static_assert(offsetof(LegacyDirectory, labelsOffset) == 18);

struct LegacyText {
  uint32_t labelOffset;  //  0  in the older labels
  int16_t objectNumber;  //  4
  uint8_t flags[2];      //  6
  int16_t further;       //  8
  int16_t type;          // 10
  uint16_t lengthWord;   // 12  low 10 bits: the label's length
  int16_t fontNumber;    // 14
  int16_t size;          // 16
  uint8_t face;          // 18  Toolbox face bits
  uint8_t reserved19;    // 19
  Rect bounds;           // 20
  int16_t layer;         // 28
};
static_assert(sizeof(LegacyText) == kLegacyTextSize);
static_assert(offsetof(LegacyText, face) == 18);
static_assert(offsetof(LegacyText, bounds) == 20);
static_assert(offsetof(LegacyText, layer) == 28);

struct LegacyNet {
  unsigned char name[18];
  uint8_t flags[2];   // 18
  uint8_t layers[4];  // 20
  Rect bounds;        // 24
  int16_t priority;   // 32
};
static_assert(sizeof(LegacyNet) == kLegacyNetSize);
static_assert(offsetof(LegacyNet, bounds) == 24);

struct LegacyTie {
  int16_t kind;           //  0  below 0: a pin whose element index is the magnitude
  uint8_t viaStack;       //  2
  uint8_t viaFlags;       //  3  bits 0..7 of the via flags
  Point point;            //  4
  int16_t connections;    //  8  a pin: its object number, negative when unconnected
  uint16_t tieNumber;     // 10  the number links name the tie by
  uint8_t linkLayers[4];  // 12  the first four bytes of the link layers
};
static_assert(sizeof(LegacyTie) == kLegacyTieSize);
static_assert(offsetof(LegacyTie, point) == 4);
static_assert(offsetof(LegacyTie, tieNumber) == 10);

struct LegacyLink {
  int16_t reference;    //  0
  uint8_t flags[2];     //  2
  uint32_t startTie;    //  4  older tie number
  Point startPoint;     //  8
  TrackEnd start;       // 12
  uint32_t endTie;      // 18
  Point endPoint;       // 22
  TrackEnd end;         // 26
  int8_t startAngle;    // 32
  int8_t endAngle;      // 33
  Rect bounds;          // 34
  int16_t cornerCount;  // 42  the 10-byte corners follow the link
};
static_assert(sizeof(LegacyLink) == kLegacyLinkSize);
static_assert(offsetof(LegacyLink, endTie) == 18);
static_assert(offsetof(LegacyLink, startAngle) == 32);
static_assert(offsetof(LegacyLink, bounds) == 34);
static_assert(offsetof(LegacyLink, cornerCount) == 42);

#pragma pack(pop)

// The name and generation of an older version word: 768 "1.0 thru 1.04" and
// 769 "1.05 thru 1.09" (0), 770..799 "1.1 thru 1.1s" (1), 800 "1.2 thru
// 1.2d" (2), 801 "1.2e thru 1.2k" (3), 802 "2.0" (4), 803..818 "2.x" (4:
// the layout of 802 with its master-reference section). False outside
// 768..818.
bool LegacyDesignVersion(uint16_t version, std::string* name, int16_t* generation);

// Converts the groups of an older stored block that lie within count bytes.
void SwapLegacyStoredDesign(void* block, int32_t count);
// Maps a converted older block (17150 bytes; a shorter one padded with 0)
// into the first 22318 bytes of the design's stored block; names move up by
// the label base (the label bytes the design's pool held before the read);
// a name outside the file's labels (labelCount bytes) becomes empty.
// The layer display block and the fill pattern stay as the design had them
// (a new design has those of the defaults). Then the place grids become 100,
// the version 818 and the stored size 22318; a serial is given when 0.
void ConvertLegacyStoredDesign(const uint8_t* old, DesignRecord* design, int32_t labelBase, uint32_t labelCount);
// Fills a text from an older one: its style (font by number, size, face)
// merged into the list, bounds, label token (label base + offset, shifted,
// with the length; 0 for a label outside the file's labels), type, flags,
// object number, layer, further word and vector line width 10.
void ConvertLegacyText(TextStyleList styles, TextRecord* text, const LegacyText* old, int32_t labelBase,
                       uint32_t labelCount);

// ---- Reading ------------------------------------------------------------------------

// The entry the design file reader hands files without a valid tag to. Shows
// its refusals and questions itself; the caller shows nothing. Results:
// kErrOlderDesignUnknown for an unknown or newer version; 0 when the user
// declines the conversion or the file must first be upgraded elsewhere; 1
// when the user declines to open a locked file; the open's code (shown) when
// the file cannot be opened; otherwise ReadLegacyDesign's result.
OSErr OpenOlderDesign(const FSSpec* spec, bool newWindow);
// What a file without a valid tag is when it cannot be a design of any
// generation, as a sentence: shorter than any design's head (truncated), a
// current design's head cut short or damaged, an ASCII database whose head
// is damaged, or no design at all (a first word that is no version of the
// older generations). "" when it may be an older design (or cannot be read:
// the reader then tells why).
std::string UnreadableDesignHeadCause(const FSSpec* spec);
// Reads the file into a new design named after the file (or into the current
// design when newWindow is false and there is one), which becomes current.
// 0 on success; 1 when a failure ended the read; 8 when no design could be had.
OSErr ReadLegacyDesign(const FSSpec* spec, bool newWindow, bool readOnly, int16_t generation);

// The same two on a stream (positioned anywhere). The design read, if any,
// goes to *design.
OSErr OpenOlderDesignFromStream(StreamRef stream, ConstStringPtr name, bool newWindow, DesignRecord** design);
OSErr ReadLegacyDesignFromStream(StreamRef stream, ConstStringPtr name, bool newWindow, int16_t generation,
                                 DesignRecord** design);
