// The schematic sheet in memory: the sheet record with its lists, number sets
// and name pool, and the records that hang from it: placed symbols
// (SheetComponent) with their graphic elements (SheetElement), texts
// (SheetText), packages (SheetPackage with their ComponentSection entries) and
// package names. Nets, junction nodes and wires are connectivity/SheetNets.h's,
// buses connectivity/SheetBuses.h's.
//
// Several records carry a stored part: the bytes that a sheet file keeps as
// they are. Each stored part is a packed struct of its own with its size and
// file offsets asserted; a record that holds pointers keeps the stored part as
// a member (or converts field by field where the stored form has a 32-bit slot
// for a pointer), so no memory image with a 64-bit pointer reaches a file.
// Flag bytes are numbered the Toolbox way (kit/BitStrings.h) and are never
// byte-swapped.
//
// Every string of a sheet lives in the sheet's name pool and is named by its
// token (offset << 10 | length). The lists are head/tail pairs:
//
//   SheetComponent* c = NewSheetComponent();
//   if (!c) RaiseFailure(kErrNoMemory);
//   AppendSheetComponent(c, &sheet->firstComponent, &sheet->lastComponent);
//   SheetText* t = NewSheetText(&sheet->firstText, &sheet->lastText);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/Files.h"
#include "platform/core/Memory.h"

struct SheetNet;
struct SheetNetNode;
struct SheetWire;

// ---- Sheet file constants the records share ------------------------------------------

constexpr uint16_t kSheetFileVersion = 864;
constexpr int32_t kStoredSheetSize = 348;
constexpr int32_t kStoredSheetFileOffset = 32;
constexpr int32_t kSheetDirectoryOffset = 1024;
constexpr int32_t kDocumentPreferencesSize = 256;

// Empty bounds: any union replaces them.
constexpr Rect kEmptySheetRect = {32767, 32767, -32768, -32768};

// ---- The stored part of a sheet ------------------------------------------------------

#pragma pack(push, 2)
struct StoredSheetPart {
  uint32_t storedSize;       //   0: 348
  uint32_t fileLength;       //   4: end of the last section (the page setup follows)
  uint32_t directoryOffset;  //   8: 1024
  uint32_t saveCount;        //  12
  uint32_t drawingNumber;    //  16
  uint16_t storedFlags;      //  20: value 1 is written clear by every save
  uint16_t version;          //  22: 864
  uint8_t reserved24[8];     //  24
  int16_t customScale;       //  32
  int16_t customTextSize;    //  34
  int16_t lineWidth;         //  36
  int16_t gridStep;          //  38
  int16_t customGrid;        //  40
  uint8_t reserved42[2];     //  42
  uint8_t gridLock;          //  44
  uint8_t showGrid;          //  45
  uint8_t showRulers;        //  46
  uint8_t showPageBreaks;    //  47
  uint8_t reserved48[16];    //  48
  // The 256-byte document-preferences block runs from netNamePrefix to the end
  // of reserved81.
  uint8_t netNamePrefix[8];      //  64: length-prefixed, at most 7 characters
  uint8_t refDesPrefix[8];       //  72: length-prefixed, at most 7 characters
  uint8_t printBlackAndWhite;    //  80
  uint8_t reserved81[239];       //  81
  uint32_t lastComponentSerial;  // 320
  uint8_t plotterMode;           // 324: nonzero, File > Print plots the sheet on the pen plotter
  uint8_t reserved325[3];        // 325
  // The Pen Plotter Output values: offsets in thousandths of an inch,
  // alignments in hundredths of a percent (words of the "W10" group).
  int16_t plotOffsetY;     // 328
  int16_t plotOffsetX;     // 330
  int16_t plotAlignX;      // 332
  int16_t plotAlignY;      // 334
  uint8_t reserved336[8];  // 336
  int16_t mediaSize;       // 344: 1..5, ANSI A to E
  int16_t landscape;       // 346: nonzero, the page is turned
};
#pragma pack(pop)
static_assert(sizeof(StoredSheetPart) == kStoredSheetSize);
static_assert(offsetof(StoredSheetPart, fileLength) == 4);
static_assert(offsetof(StoredSheetPart, directoryOffset) == 8);
static_assert(offsetof(StoredSheetPart, saveCount) == 12);
static_assert(offsetof(StoredSheetPart, drawingNumber) == 16);
static_assert(offsetof(StoredSheetPart, storedFlags) == 20);
static_assert(offsetof(StoredSheetPart, version) == 22);
static_assert(offsetof(StoredSheetPart, customScale) == 32);
static_assert(offsetof(StoredSheetPart, customGrid) == 40);
static_assert(offsetof(StoredSheetPart, gridLock) == 44);
static_assert(offsetof(StoredSheetPart, showPageBreaks) == 47);
static_assert(offsetof(StoredSheetPart, netNamePrefix) == 64);
static_assert(offsetof(StoredSheetPart, refDesPrefix) == 72);
static_assert(offsetof(StoredSheetPart, printBlackAndWhite) == 80);
static_assert(offsetof(StoredSheetPart, lastComponentSerial) == 320);
static_assert(offsetof(StoredSheetPart, plotterMode) == 324);
static_assert(offsetof(StoredSheetPart, plotOffsetY) == 328);
static_assert(offsetof(StoredSheetPart, plotAlignY) == 334);
static_assert(offsetof(StoredSheetPart, mediaSize) == 344);
static_assert(offsetof(StoredSheetPart, landscape) == 346);
static_assert(offsetof(StoredSheetPart, lastComponentSerial) - offsetof(StoredSheetPart, netNamePrefix) ==
              kDocumentPreferencesSize);

// storedFlags: the value that every save writes clear; the other bits are kept.
constexpr uint16_t kStoredFlagClearedBySave = 0x0001;

// The converted groups of the stored part (offset, template); the bytes
// outside them are kept as they are.
struct StoredSheetGroup {
  int32_t offset;
  const char* templ;
};
inline constexpr StoredSheetGroup kStoredSheetGroups[] = {{0, "L5W2"}, {32, "W5"}, {64, "B16"}, {320, "LB4W10"}};
// Converts the groups that lie wholly within the first count bytes.
void SwapSheetRecord(void* stored, int32_t count);

// ---- The page-setup block -------------------------------------------------------------

#pragma pack(push, 2)
struct SheetPrintBlock {
  uint16_t version;        //  0: 1
  uint16_t length;         //  2: 40
  int16_t marker;          //  4: -1; 0 means that the sheet has no page setup
  uint16_t flags;          //  6: kPrintBlockMustWrite, kPrintBlockWindowChanged
  Rect windowFrame;        //  8: the sheet window's content rectangle (all 0: none kept)
  Point scrollPosition;    // 16: the top-left of the window's visible area
  Handle printRecord;      // 20: no meaning in a file (written as 0)
  int16_t outputScale;     // 24: percent, 0 means 100
  uint8_t reserved26[14];  // 26
};
#pragma pack(pop)
static_assert(sizeof(SheetPrintBlock) == 40);
static_assert(offsetof(SheetPrintBlock, marker) == 4);
static_assert(offsetof(SheetPrintBlock, flags) == 6);
static_assert(offsetof(SheetPrintBlock, windowFrame) == 8);
static_assert(offsetof(SheetPrintBlock, scrollPosition) == 16);
static_assert(offsetof(SheetPrintBlock, printRecord) == 20);
static_assert(offsetof(SheetPrintBlock, outputScale) == 24);

constexpr uint16_t kPrintBlockMustWrite = 0x0001;
// The window's frame or scroll position changed since the block was read.
constexpr uint16_t kPrintBlockWindowChanged = 0x0002;

// ---- Watched fields ------------------------------------------------------------------------

// The point lookups of the wire tool keep an index of where the components and
// nets of a sheet lie (connectivity/SheetLayoutIndex.h). It stays right only
// if it hears of every change to what it indexes: the component and net lists
// and the bounds of components and nets (and the nets' names, from which the
// index keeps the automatic net numbers). Those fields can therefore not be
// written unseen: a list link is a WatchedLink, whose every assignment moves
// gSheetLayoutCount and whose address is no plain pointer-to-pointer, and the
// bounds and names are read-only to all but their setters
// (SetSheetComponentBounds, SetSheetNetBounds, SetSheetNetNameToken), which
// move the count as well; so do the frees of components, nets and sheet
// records. Whatever moved the count makes the index build itself again at
// its next lookup, unless the change was one the index took in itself (the
// net list's append and unlink, a net's bounds or name).
extern uint64_t gSheetLayoutCount;

template <typename T>
class WatchedLink {
 public:
  WatchedLink() = default;
  WatchedLink(const WatchedLink& other) : p_(other.p_) { ++gSheetLayoutCount; }
  WatchedLink& operator=(T* p) {
    p_ = p;
    ++gSheetLayoutCount;
    return *this;
  }
  WatchedLink& operator=(const WatchedLink& other) { return *this = other.p_; }
  operator T*() const { return p_; }
  T* operator->() const { return p_; }
  T* get() const { return p_; }

 private:
  T* p_;
};

// A field of a stored record that its setter alone writes: it reads as const,
// so an assignment, an OffsetRect on its address or a copy of the whole record
// does not compile.
#define SHEET_WATCHED(type, name) \
  union {                         \
    const type name;              \
    type name##Written_;          \
  }

// ---- Components ---------------------------------------------------------------------------

// componentFlags byte 0.
enum : uint8_t {
  kComponentSelected = 0x80,
  kComponentPlainGraphic = 0x20,
  kComponentPackaged = 0x10,
  kComponentNetSymbol = 0x08,
  kComponentOffPage = 0x04,  // a net symbol that links its net to the other sheets (CONNECT)
  kComponentDrawnOnSheet = 0x02,
};

// The stored component record. Read by SheetReader::ReadComponents and written by
// SheetWriter::WriteComponents (files/SheetFileRead.cpp, files/SheetFileWrite.cpp); in the ASCII
// form read by Import::Place (ascii/SchematicAsciiImport.cpp) and written by Writer::Components
// (ascii/SchematicAsciiWriter.cpp).
#pragma pack(push, 2)
struct StoredSheetComponent {
  uint32_t symbolName;          //  0: token in the sheet's name pool
  SHEET_WATCHED(Rect, bounds);  //  4: graphics without the pins
  Point position;               // 12: the symbol's origin on the sheet
  int16_t componentId;          // 16: 1 or more, unique on its sheet
  uint8_t componentFlags[2];    // 18
  uint32_t serial;              // 20
  uint32_t classId;             // 24
  uint32_t link;                // 28: in memory only; written as 0
};
#pragma pack(pop)
static_assert(sizeof(StoredSheetComponent) == 32);
static_assert(offsetof(StoredSheetComponent, bounds) == 4);
static_assert(offsetof(StoredSheetComponent, position) == 12);
static_assert(offsetof(StoredSheetComponent, componentId) == 16);
static_assert(offsetof(StoredSheetComponent, componentFlags) == 18);
static_assert(offsetof(StoredSheetComponent, serial) == 20);
static_assert(offsetof(StoredSheetComponent, classId) == 24);
static_assert(offsetof(StoredSheetComponent, link) == 28);
constexpr const char* kStoredComponentTemplate = "LW7B2L3";

struct SheetElement;

struct SheetComponent {
  WatchedLink<SheetComponent> next;
  SheetElement* firstElement;
  SheetElement* lastElement;
  uint32_t workLink;  // 0 whenever the component is in a list
  uint32_t spare;
  StoredSheetComponent stored;
};

// ---- Graphic elements -------------------------------------------------------------------

enum SheetElementKind : uint8_t {
  kElementLine = 1,
  kElementArrow = 2,
  kElementRect = 3,
  kElementOval = 4,
  kElementRoundRect = 5,
  kElementArc = 6,
  kElementPoly = 7,
  kElementNode = 8,
  kElementEmptyPoly = 65,  // only in element descriptions: an empty four-point POLY
};

// elementFlags.
enum : uint8_t {
  kElementFilled = 0x01,  // byte 0
  kElementDashed = 0x80,  // byte 1, LINE only
};

// The element block from its offset 4 on: what a file holds after the block
// length that stands in the place of the link.
#pragma pack(push, 2)
struct SheetElementHead {
  uint8_t elementFlags[2];  //  4
  Rect bounds;              //  6
  Point points[2];          // 14
  uint8_t kind;             // 22
  uint8_t pen;              // 23
  int16_t dataWords;        // 24
};
#pragma pack(pop)
static_assert(sizeof(SheetElementHead) == 22);
constexpr int32_t kElementHeadFileOffset = 4;  // the head's place in a stored block
static_assert(offsetof(SheetElementHead, bounds) + kElementHeadFileOffset == 6);
static_assert(offsetof(SheetElementHead, points) + kElementHeadFileOffset == 14);
static_assert(offsetof(SheetElementHead, kind) + kElementHeadFileOffset == 22);
static_assert(offsetof(SheetElementHead, pen) + kElementHeadFileOffset == 23);
static_assert(offsetof(SheetElementHead, dataWords) + kElementHeadFileOffset == 24);
// A stored element block: length word, head, then 2 x dataWords bytes of data.
constexpr int32_t kStoredElementHeadSize = 26;

// In memory: the link, the head and the data words right after the struct
// (SheetElementData). The block is sizeof(SheetElement) + 2 x dataWords bytes.
struct SheetElement {
  SheetElement* next;
  SheetElementHead head;
};
inline int16_t* SheetElementData(SheetElement* e) { return reinterpret_cast<int16_t*>(e + 1); }
inline const int16_t* SheetElementData(const SheetElement* e) { return reinterpret_cast<const int16_t*>(e + 1); }
// The bytes a stored block of the element takes: 26 + 2 x dataWords.
inline int32_t StoredElementSize(const SheetElement* e) {
  return kStoredElementHeadSize + 2 * int32_t(e->head.dataWords);
}
// The data words a kind holds; -1 for POLY (any even count) and for kinds
// that do not exist.
int32_t ElementKindDataWords(uint8_t kind);

// NODE data words.
enum : int32_t {
  kNodePinNumber = 0,
  kNodePinType = 1,
  kNodePinValue = 2,
  kNodeHalfSelector = 3,  // 0 or 4: which half of the 64-bit pin set
  kNodeMask = 4,          // words 4-5: the 32-bit mask, in memory order
  kNodeDataWords = 6,
};

// ---- Texts --------------------------------------------------------------------------------

enum SheetTextKind : int16_t {
  kTextRefDes = -1,
  kTextValue = -2,
  kTextLoose = -3,
  kTextName = -4,
  kTextNetLabel = -5,
  kTextBusLabel = -6,
  kTextSpice = -7,
  kTextInterface = -8,
};

// textFlags as the little-endian word of its two bytes (byte 0 the low bits,
// byte 1 the high bits) in every file, whatever its byte order.
enum : uint16_t {
  kTextFlagSelected = 0x0080,
  kTextFlagFree = 0x0040,
  kTextFlagHidden = 0x0020,
  kTextFlagAttribute = 0x0010,
  kTextFlagRotated270 = 0x0008,
  kTextFlagRotated90 = 0x0004,
  kTextFlagRotated180 = 0x0002,
  kTextFlagExpanded = 0x4000,      // string is the expansion of altString
  kTextFlagFontReplaced = 0x1000,  // in memory while loading only
};

// The stored text record. Read by SheetReader::ReadTexts and written by SheetWriter::WriteTexts
// (files/SheetFileRead.cpp, files/SheetFileWrite.cpp); in the ASCII form read by Import::Text,
// Import::PinText and Import::Place (ascii/SchematicAsciiImport.cpp) and written by
// Writer::TextElement and Writer::FreeTexts (ascii/SchematicAsciiWriter.cpp).
#pragma pack(push, 2)
struct StoredSheetText {
  Rect bounds;                          //  0
  uint32_t string;                      //  8
  uint32_t altString;                   // 12
  SHEET_WATCHED(int16_t, textKind);     // 16: SetSheetTextKind
  uint8_t textFlags[2];                 // 18
  SHEET_WATCHED(int16_t, ownerId);      // 20: SetSheetTextOwnerId
  SHEET_WATCHED(int16_t, ownerNumber);  // 22: SetSheetTextOwnerNumber
  uint32_t styleNumber;                 // 24: meaningful only in files
};
#pragma pack(pop)
static_assert(sizeof(StoredSheetText) == 28);
static_assert(offsetof(StoredSheetText, string) == 8);
static_assert(offsetof(StoredSheetText, altString) == 12);
static_assert(offsetof(StoredSheetText, textKind) == 16);
static_assert(offsetof(StoredSheetText, textFlags) == 18);
static_assert(offsetof(StoredSheetText, ownerId) == 20);
static_assert(offsetof(StoredSheetText, ownerNumber) == 22);
static_assert(offsetof(StoredSheetText, styleNumber) == 24);
constexpr const char* kStoredTextTemplate = "W4L2WB2W2L";

struct SheetText {
  SheetText* next;
  TextStyle* style;  // a member of the owning sheet's style list
  StoredSheetText stored;
};

uint16_t TextFlagsWord(const SheetText* text);
void SetTextFlagsWord(SheetText* text, uint16_t flags);
// The only writers of a text's kind and owners, and of its whole stored part
// (records/SheetLabelIndex.h hears of each change).
void SetSheetTextKind(SheetText* text, int16_t kind);
void SetSheetTextOwnerId(SheetText* text, int16_t ownerId);
void SetSheetTextOwnerNumber(SheetText* text, int16_t ownerNumber);
void SetStoredSheetText(SheetText* text, const StoredSheetText& from);

// ---- Packages -----------------------------------------------------------------------------

// A package's sections: at most this many.
constexpr int16_t kMaxPackageSections = 26;
constexpr uint8_t kPackageMark = 0x80;  // packageFlags byte 0

#pragma pack(push, 2)
// The package record, a relocatable block whose 20 bytes are stored as they stand (the handle
// fields written as 0: they mean nothing in a file). Read by SheetReader::ReadPackage and written
// by SheetWriter::WritePackages (files/SheetFileRead.cpp, files/SheetFileWrite.cpp); in the ASCII
// form read by Import::ComponentHead (ascii/SchematicAsciiImport.cpp) and written by
// Writer::Components (ascii/SchematicAsciiWriter.cpp).
struct SheetPackage {
  uint8_t packageFlags[2];  //  0
  int16_t sectionCount;     //  2
  Handle packageFields;     //  4: tab-separated field strings
  Handle sections;          //  8: sectionCount ComponentSection entries
  Handle next;              // 12: next package of the list
  Handle hiddenNames;       // 16: bit set of package-name indexes - 1; none possible
};

// A section as a file holds it. Read by SheetReader::ReadPackage and written by
// SheetWriter::WritePackages (files/SheetFileRead.cpp, files/SheetFileWrite.cpp); in the ASCII form
// read by Import::Section (ascii/SchematicAsciiImport.cpp) and written by Writer::Components
// (ascii/SchematicAsciiWriter.cpp).
struct StoredComponentSection {
  uint32_t component;     //  0: 0xFFFF << 16 | componentId when filled, -1 when empty
  uint32_t classId;       //  4
  uint32_t pinSwaps;      //  8: no meaning in a file (written as 0)
  uint16_t pinSwapCount;  // 12
};
#pragma pack(pop)
static_assert(sizeof(SheetPackage) == 20);
static_assert(offsetof(SheetPackage, sectionCount) == 2);
static_assert(offsetof(SheetPackage, packageFields) == 4);
static_assert(offsetof(SheetPackage, sections) == 8);
static_assert(offsetof(SheetPackage, next) == 12);
static_assert(offsetof(SheetPackage, hiddenNames) == 16);
static_assert(sizeof(StoredComponentSection) == 14);
static_assert(offsetof(StoredComponentSection, classId) == 4);
static_assert(offsetof(StoredComponentSection, pinSwaps) == 8);
static_assert(offsetof(StoredComponentSection, pinSwapCount) == 12);
constexpr const char* kPackageRecordTemplate = "B2WL4";
constexpr const char* kComponentSectionTemplate = "L3W";
constexpr uint32_t kEmptySectionReference = 0xFFFFFFFF;

// A section in memory: its component link is a pointer.
struct ComponentSection {
  SheetComponent* component;  // none when no component fills the section
  uint32_t classId;
  Handle pinSwaps;  // none possible
  uint16_t pinSwapCount;
};

// In a project's package list the link is a code instead: the sheet number
// x 2 + 1 in the low 16 bits (always odd, which no component's address is)
// and the component id in the high 16; the code 1 names no sheet yet.
inline bool IsCodedSection(const ComponentSection& section) {
  const uintptr_t link = reinterpret_cast<uintptr_t>(section.component);
  return (link & 1) && link <= 0xFFFFFFFFu;
}
// The sheet a coded section names, 0 for a direct reference or none.
inline int32_t CodedSectionSheet(const ComponentSection& section) {
  return IsCodedSection(section) ? int32_t((reinterpret_cast<uintptr_t>(section.component) & 0xFFFF) >> 1) : 0;
}
inline uint16_t CodedSectionComponentId(const ComponentSection& section) {
  return uint16_t(reinterpret_cast<uintptr_t>(section.component) >> 16);
}

// The package-name record: a relocatable block of at least 8 bytes: index, link, then the
// length-prefixed name. Read by SheetReader::ReadPackageNames and written by
// SheetWriter::WritePackageNames (files/SheetFileRead.cpp, files/SheetFileWrite.cpp); in the ASCII
// form read by Import::HiddenPin (ascii/SchematicAsciiImport.cpp) and written by Writer::Components
// (ascii/SchematicAsciiWriter.cpp).
#pragma pack(push, 2)
struct PackageNameRecord {
  int16_t index;    // 0: 1 or more, unique in its list
  Handle next;      // 2
  uint8_t name[2];  // 6: length-prefixed; the block grows to hold it
};
#pragma pack(pop)
static_assert(offsetof(PackageNameRecord, next) == 2);
static_assert(offsetof(PackageNameRecord, name) == 6);
constexpr int32_t kPackageNameHeadSize = 6;
constexpr int32_t kPackageNameMinimumSize = 8;

// ---- The sheet record ----------------------------------------------------------------------

// sheetState byte 0.
constexpr uint8_t kSheetModified = 0x80;
constexpr uint8_t kSheetNetsChanged = 0x10;  // a net or bus was renamed: the project's links follow

struct SheetRecord {
  void* window;     // none for a sheet held without a window
  FSSpec fileSpec;  // all zero for an untitled sheet
  SheetPrintBlock printBlock;
  int64_t sheetDate;  // seconds since 1970; 0 for a new sheet
  // The file as it was read or last saved: a save over a file someone else
  // changed since asks first. All zero when none was read or saved.
  FileIdentity fileIdentity;
  int16_t viewScale;
  int16_t projectSheetNumber;  // 0 outside a project
  uint8_t sheetState[2];
  WatchedLink<SheetComponent> firstComponent;
  WatchedLink<SheetComponent> lastComponent;
  Handle firstPackage, lastPackage;
  Handle firstPackageName, lastPackageName;
  WatchedLink<SheetNet> firstNet;
  WatchedLink<SheetNet> lastNet;
  Handle firstBus, lastBus;
  SheetText* firstText;
  SheetText* lastText;
  TextStyleList textStyles;
  TextStyle* currentTextStyle;  // standalone, not a member of textStyles
  StringPool namePool;
  Handle componentIdSet;
  Handle netNumberSet;
  Handle wireNumberSet;
  Handle busSegmentNumberSet;
  Handle busNumberSet;
  // The editor's work in progress that the connectivity code reads and clears.
  SheetNet* currentNet;
  SheetWire* currentWire;
  Handle currentBus;
  int16_t currentSegment;
  // Where the stretch being drawn starts and ends: a node, or a pin
  // (component) that holds no node yet; the end may also be open. Directions
  // below 1 are for the wiring code to choose; -1 ends on a bus.
  Point wireStartPoint, wireEndPoint;
  SheetNetNode* wireStartNode;
  SheetNetNode* wireEndNode;
  SheetComponent* wireStartComponent;
  SheetComponent* wireEndComponent;
  int16_t wireStartDirection, wireEndDirection;
  // The names given to nets entering a bus: prefix and a number running from
  // first towards last by step; next -1 when no sequence runs.
  struct BusMemberSequence {
    uint8_t prefix[18];
    int32_t first, last, next, step;
  } busMemberSequence;
  uint8_t placingNetSymbol;  // the editor is placing a net symbol at a wire end
  int16_t currentTool;       // the editor's tool number
  // The editor's selection: how many components, texts, removable texts and
  // bus segments are selected, the one component and text when exactly one
  // of the kind is, and the anchor points of the wire or segment edited.
  int16_t selectedComponentCount, selectedTextCount, selectedRemovableTextCount, selectedSegmentCount;
  SheetComponent* singleSelectedComponent;
  SheetText* singleSelectedText;
  Point anchorStart, anchorEnd;
  uint8_t shownModifiedMark;  // the mark the project window shows last
  StoredSheetPart stored;     // the last member: it runs to the record's end
};

// ---- Records freed --------------------------------------------------------------------------

enum class SheetRecordKind : uint8_t;  // hooks/SchematicDatabaseHooks.h

// Every routine that frees a part, a text, a net, a node or a wire of a sheet
// calls this first, with the kind (hooks/SchematicDatabaseHooks.h) and the
// record: the fields of the current sheet (whose records the edits free) and
// of the scrap that name it are cleared (ForgetSheetRecord), then every entry
// of gSheetRecordFrees drops what it keeps of it. An edit that frees the wire
// a window shows as its current one, or a node the wire being drawn starts
// at, leaves nothing behind that draws, reroutes or extends it.
void SheetRecordFreeing(SheetRecordKind kind, const void* record);
// Clears the sheet's fields that name the record: the current net and wire,
// the nodes and parts the stretch being drawn starts and ends at, the one
// selected part and text.
void ForgetSheetRecord(SheetRecord* sheet, const void* record);

// ---- Walks of a sheet's lists -------------------------------------------------------------

// Every walk of a sheet's texts, nets or components starts from the head one
// of these hands out, and is counted: a pass over a whole sheet walks each
// list a fixed number of times, never once per net, component or pin, which
// would make it grow with the square of the sheet (the tests count).
//
//   for (SheetText* t = WalkSheetTexts(sheet); t; t = t->next) ...
enum SheetListKind : int32_t { kSheetTextList, kSheetNetList, kSheetComponentList, kSheetListKinds };
extern uint64_t gSheetListWalks[kSheetListKinds];
inline SheetText* WalkSheetTexts(const SheetRecord* sheet) {
  ++gSheetListWalks[kSheetTextList];
  return sheet->firstText;
}
inline SheetNet* WalkSheetNets(const SheetRecord* sheet) {
  ++gSheetListWalks[kSheetNetList];
  return sheet->firstNet;
}
inline SheetComponent* WalkSheetComponents(const SheetRecord* sheet) {
  ++gSheetListWalks[kSheetComponentList];
  return sheet->firstComponent;
}
// How many walks of the kind of list were begun so far.
inline uint64_t SheetListWalks(SheetListKind kind) { return gSheetListWalks[kind]; }
inline bool SheetIsModified(const SheetRecord* sheet) { return (sheet->sheetState[0] & kSheetModified) != 0; }
inline bool SheetHasFile(const SheetRecord* sheet) { return sheet->fileSpec.name[0] != 0; }

// The front sheet, and the editor's scrap document (none until the editor
// makes it); routines with a scrap flag work on the scrap.
extern SheetRecord* gCurrentSheet;
extern SheetRecord* gScrapSheet;

// The work of routines that act on the current sheet, done for another one.
class CurrentSheetFor {
 public:
  explicit CurrentSheetFor(SheetRecord* sheet) : outer_(gCurrentSheet) { gCurrentSheet = sheet; }
  ~CurrentSheetFor() { gCurrentSheet = outer_; }
  CurrentSheetFor(const CurrentSheetFor&) = delete;
  CurrentSheetFor& operator=(const CurrentSheetFor&) = delete;

 private:
  SheetRecord* outer_;
};

// ---- Components, texts, elements ----------------------------------------------------------

// A zero-filled component from the component pool with empty bounds; none
// when the pool is exhausted.
SheetComponent* NewSheetComponent();
// Frees its elements and the block.
void DisposeSheetComponent(SheetComponent* component);
// A copy with the id cleared when asked, the serial always cleared, the symbol
// name re-interned from one pool into the other and every element copied;
// none when memory is short (nothing is left behind).
SheetComponent* DuplicateSheetComponent(const SheetComponent* component, StringPool fromPool, StringPool toPool,
                                        bool clearId);
using ComponentLink = WatchedLink<SheetComponent>;
void AppendSheetComponent(SheetComponent* component, ComponentLink* head, ComponentLink* tail);
// predecessor kSearchPredecessor: found from the head. The tail moves back
// when the last component goes.
void UnlinkSheetComponent(SheetComponent* component, SheetComponent* predecessor, ComponentLink* head,
                          ComponentLink* tail);
// The only writers of a component's bounds and of its whole stored part.
void SetSheetComponentBounds(SheetComponent* component, const Rect& bounds);
void SetStoredSheetComponent(StoredSheetComponent* stored, const StoredSheetComponent& from);
void DisposeSheetComponentList(SheetComponent* first);

// A zero-filled text from the text pool, appended when a list is given.
// Texts leave a list through the unlink and delete routines (or go with the
// whole list), never by hand, so that a sheet's label index hears of it.
SheetText* NewSheetText(SheetText** head, SheetText** tail);
SheetText* DuplicateSheetText(const SheetText* text);
void UnlinkSheetText(SheetText* text, SheetText* predecessor, SheetText** head, SheetText** tail);
void DeleteSheetText(SheetText* text, SheetText** head, SheetText** tail);
void DisposeTextList(SheetText* first);
void DisposeSheetText(SheetText* text);

// The predecessor argument that asks the unlink routines to search for it.
template <typename T>
inline T* SearchPredecessor() {
  return reinterpret_cast<T*>(intptr_t(-1));
}

// ---- Packages and package names ----------------------------------------------------------

// Reports internal error -24100 and gives none when memory is short.
Handle NewSheetPackage(Handle* head, Handle* tail);
Handle NewPackageNameRecord(Handle* head, Handle* tail);
// Appends a package-name record read from a file (its link is cleared first).
void AppendPackageNameRecord(Handle record, Handle* head, Handle* tail);
// The text of a package-name record (no further than its block reaches).
std::string PackageNameText(Handle record);
// The index of the text in the package-name list; when missing, a new record
// at the tail with the lowest index no record of the list takes (however
// many it holds). 0 when memory is short (nothing added).
int16_t FindOrAddPackageNameIn(const std::string& text, Handle* head, Handle* tail);
// The same for a pass that finds or adds many names in one list: the list's
// texts and the indexes its records take are gathered once, not walked for
// each name. Meanwhile names join the list only through it (one appended
// otherwise is noticed at the tail, and the list gathered again) and none
// leave it.
class PackageNameIndex {
 public:
  int16_t FindOrAdd(const std::string& text, Handle* head, Handle* tail);

 private:
  std::unordered_map<std::string, int16_t> byText_;  // the first record of each text
  std::vector<bool> taken_;                          // by index
  size_t lowest_ = 0;                                // the lowest index none takes
  Handle tail_ = 0;
  bool gathered_ = false;
};
// Every walk of a package-name list by the two above, counted (the tests
// count: a pass walks a list a fixed number of times, never once per name).
extern uint64_t gPackageNameListWalks;
// Frees the package with its fields, sections and their pin swaps, and its names set.
void DisposeSheetPackage(Handle package);
// Frees every package of the list and every package-name record of the other.
void DisposePackageLists(Handle firstPackage, Handle firstPackageName);
inline SheetPackage* PackageOf(Handle h) { return HandleAs<SheetPackage>(h); }
inline ComponentSection* SectionsOf(Handle sections) { return HandleAs<ComponentSection>(sections); }

void SwapPackageRecord(void* record, int32_t count);
void SwapPackageEntries(void* entries, int32_t count);
void SwapPackageNameIndex(void* record, int32_t count);

// ---- Sheets ---------------------------------------------------------------------------------

// A new sheet: a new drawing number, line width 1, grid lock on, grid 9, view
// scale 100, empty lists, five empty number sets, an empty style list, a
// current style copied from the program's default, an empty name pool of 4096
// bytes; none when memory is short. (Closing a sheet is files/SheetDocuments.h's.)
SheetRecord* NewSheetRecord();

// A 31-bit identity that differs from the last one issued.
uint32_t NewUniqueSheetId();

// Sets the modified bit of the sheet (none: the current sheet).
void MarkSheetModified(SheetRecord* sheet);
void ClearSheetModified(SheetRecord* sheet);

// 0 and 995 show nothing; -24096..-24130 show "A diagnostic error #%d has
// been detected." with the magnitude less 24095; other codes their cause.
void ReportSchematicError(OSErr code);
// The text ReportSchematicError shows for a code ("" for 0 and 995): the
// schematic files' own codes in words (a damaged sheet or library with what
// was found wrong), then the file system's; only a code without words of its
// own is called unexpected, with its number.
std::string SchematicErrorText(OSErr code);
// A file the person handed over, opened or chose that could not be used:
// the stop alert names it, says what could not be done ("opened", "read",
// "written") and why (the cause given, else SchematicErrorText's). 0 and 995
// show nothing.
void ReportSchematicFileError(OSErr code, const FSSpec& file, std::string_view failed, std::string_view cause = {});
// The window position and page set-up written back when a document closes
// are view state, not the person's work: a file or folder that may not be
// written (a document only looked at) keeps quiet; another failure says,
// naming the file, that they were not kept.
void ReportViewStateNotKept(OSErr code, const FSSpec& file);
// What a failed save adds to its message: the document is still open and
// can be kept elsewhere.
inline constexpr const char kSaveAsHint[] =
    "The document is still open: use Save As to keep it under another name or in another folder.";
// The cursor shows the next watch when more than 13 ticks passed.
void SpinBusyCursor();

// Result codes of the sheet file.
constexpr OSErr kErrSheetTooOld = 0x20002710;    // version below 864
constexpr OSErr kErrSheetTooNew = 0x20002711;    // version above 864
constexpr OSErr kErrNotSchematic = 0x20002712;   // wrong file type, or no valid tag
constexpr OSErr kErrSheetDamaged = 0x20002713;   // a record that cannot be as it says
constexpr OSErr kErrSheetTooLarge = 0x20002714;  // more records than a count field holds
constexpr OSErr kErrSheetSectionMoved = -24109;  // the two passes of a save disagree
constexpr OSErr kErrBusMemberMissing = -24096;   // a bus member names no net
constexpr OSErr kErrPackageNoMemory = -24100;    // no memory for a package record
// What was wrong with the last file refused as damaged ("" before any).
const char* SheetDamageReason();
void NoteSheetDamage(const char* reason);

// Result codes of the symbol library (kept here with the sheet's, so that
// every message of the schematic files words them alike).
constexpr OSErr kErrNotSymbolLibrary = 0x20002720;  // not a library, or another version
constexpr OSErr kErrLibraryDamaged = 0x20002721;    // a header, entry or block that cannot be
constexpr OSErr kErrLibraryFull = 0x20002722;       // 255 entries
constexpr OSErr kErrSymbolTooMuchText = 0x20002723;
constexpr OSErr kErrSymbolNoGraphics = 0x20002724;
// What was wrong with the last library or symbol refused as damaged.
const char* LibraryDamageReason();
void NoteLibraryDamage(const char* reason);
// The project file's: a record that cannot be as it says.
constexpr OSErr kErrProjectDamaged = 0x20002AF9;

// The first component from there with that id.
SheetComponent* FindSheetComponentById(SheetComponent* first, int32_t id);
