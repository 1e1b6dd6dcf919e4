// Text records: every free text, pin number and name, reference designator,
// attribute and net name shown on a board or footprint. A text lives in one
// owner's list (a design, the footprint editor, the footprint generators'
// buffer), keeps its string in the owner's string pool and its style in the
// owner's style list.
#pragma once

#include <cstddef>

#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/Memory.h"

// Text types (pinNode below 0).
enum : int16_t {
  kTextRefDes = -1,       // OBJREFDESFLG
  kTextAttribute = -2,    // OBJATTRIB
  kTextFreeDrawing = -3,  // FREEDWGTEXT
  kTextObjectName = -4,   // OBJNAMETYP
  kTextNetName = -5,      // NETNAME
  kTextFootprint = -6,    // FTPRNTDEF
};

// Flag bits (Toolbox numbering of the two flag bytes).
enum : int32_t {
  kTextSelected = 0,    // also the removal mark of the purge
  kTextNodeAttrib = 1,  // the pad's pin-number text (clear: its pin-name text)
  kTextNotVisible = 2,
  kTextObjAttrib = 3,
  kTextVertical = 4,  // characters stacked top to bottom
  kTextRot90 = 5,
  kTextRot180 = 6,
  kTextSelected2 = 7,
  kTextDrawLeft = 14,  // mirrored
  kTextVector = 15,    // drawn with the stroke font
};

#pragma pack(push, 2)
// The 32 bytes that design and library files hold for a text. Read by ReadTexts
// (board/database/files/DesignFile.cpp) and written by WriteTexts
// (board/database/files/DesignFileSave.cpp), in footprint libraries read by ParseSymbolBlock and
// written by BuildFootprintBlock (board/footprints/library/LibraryFile.cpp); in the ASCII form read
// by TextStart and TextNumber through BoardAsciiActions (board/database/ascii/AsciiReader.cpp) and
// written by WriteText (board/database/ascii/AsciiWriter.cpp).
struct StoredTextRecord {
  Rect bounds;
  uint32_t token;  // offset << 10 | length in the owner's pool
  uint32_t spare;
  int16_t pinNode;
  uint8_t flags[2];
  int16_t objectIndex;
  int16_t layer;
  int16_t vectorLineWidth;
  int16_t reserved;
  uint32_t styleNumber;
};
#pragma pack(pop)
static_assert(sizeof(StoredTextRecord) == 32);
static_assert(offsetof(StoredTextRecord, token) == 8);
static_assert(offsetof(StoredTextRecord, pinNode) == 16);
static_assert(offsetof(StoredTextRecord, flags) == 18);
static_assert(offsetof(StoredTextRecord, styleNumber) == 28);

// In memory a text is its two links and its stored fields.
struct TextRecord {
  TextRecord* next;
  TextStyle* style;
  StoredTextRecord stored;
};
static_assert(offsetof(TextRecord, stored) == 2 * sizeof(void*));

// The program-wide pool the records come from, and the live count.
extern FixedPool gTextRecordPool;
extern int32_t gTextRecordCount;
// Block size of the pool: the memory form (two pointers and 32 stored bytes).
constexpr int32_t kTextRecordBlockSize = int32_t(sizeof(TextRecord));
// Makes gTextRecordPool (pages of 8192 bytes); false without memory.
bool InitTextRecordPool();

bool IsTextSelected(const TextRecord* text);
bool TextFlag(const TextRecord* text, int32_t bit);
void SetTextFlag(TextRecord* text, int32_t bit, bool on);
// 0, 90, 180 or 270 from the rotation bits.
int16_t TextRotation(const TextRecord* text);
void SetTextRotation(TextRecord* text, int16_t degrees);

void InitTextRecord(TextRecord* text);
// A new record appended at *tail (made but not linked when head is null);
// null when the pool is exhausted.
TextRecord* NewTextRecord(TextRecord** head, TextRecord** tail);
// Unlinks and frees the text; previous is the text before it, or null to search.
void DeleteTextRecord(TextRecord* text, TextRecord** head, TextRecord** tail, TextRecord* previous = nullptr);
// Unlinks node; previous is the node before it, or null to search.
void UnlinkListNode(TextRecord* node, TextRecord* previous, TextRecord** head, TextRecord** tail);
void FreeTextList(TextRecord* head);

void GetTextString(const TextRecord* text, StringPool pool, unsigned char* out);
void InternTextString(const unsigned char* string, TextRecord* text, StringPool pool);

// The style the text is measured and drawn with (its own, else the default).
TextStyle* TextStyleOf(const TextRecord* text);
void ComputeTextBounds(TextRecord* text, StringPool pool);
Point GetTextAnchor(const TextRecord* text);
void ReanchorText(TextRecord* text, Point anchor);
void RecomputeTextBounds(TextRecord* text, StringPool pool);
// The keep point: UpdateTextRecord leaves the top-left corner where it was.
constexpr Point kKeepTextPoint = {-1, -1};
void UpdateTextRecord(TextRecord* text, StringPool pool, Point topLeft, const unsigned char* string);
