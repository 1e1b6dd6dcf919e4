// Text styles: how text is drawn (a font held by name, a size, face bits) with
// cached metrics, kept in lists that documents store by font name, so that a
// document survives on a machine with other fonts.
#pragma once

#include <cstddef>

#include "kit/DataStream.h"
#include "kit/NodeList.h"
#include "kit/StringPool.h"

// Face bits.
enum : int16_t {
  kFaceBold = 1,
  kFaceItalic = 2,
  kFaceUnderline = 4,
  kFaceOutline = 8,
  kFaceShadow = 16,
};

// Flag bits of a style (Toolbox numbering of the 16-bit field).
enum : int32_t {
  kStyleMetricsStale = 2,  // the metrics must be computed again
  kStyleNotInstalled = 3,  // the named font is missing: the application font stands in
};

// A style is a node of a TextStyleList: a link, then 28 bytes of data.
#pragma pack(push, 2)
struct TextStyle {
  TextStyle* next;
  int32_t value;  // the list owner's value, kept by the stored form
  int16_t ascent;
  int16_t descent;
  int16_t widMax;
  int16_t leading;
  int16_t internalLeading;
  int16_t reserved;    // kept when the metrics are computed again
  uint32_t fontToken;  // the font's name in the font-name pool; 0 not yet known
  int16_t fontNumber;
  int16_t size;
  int16_t face;
  uint8_t flags[2];
};

// The stored entry of a style (the node data of a stored list).
struct StoredTextStyle {
  uint32_t fontToken;  // the writer's token; ignored on reading
  int32_t face;        // face bits 0-1 in bits 0-1, face bits 2-4 in bits 4-6
  int16_t size;
  int16_t fontNumber;  // 0 when stored
  int32_t value;
  uint8_t zero[12];
};
#pragma pack(pop)
static_assert(sizeof(TextStyle) == sizeof(void*) + 28);
static_assert(offsetof(TextStyle, value) == sizeof(void*));
static_assert(sizeof(StoredTextStyle) == 28);
static_assert(offsetof(StoredTextStyle, value) == 12);

// The converted part of a stored entry.
constexpr const char* kStoredTextStyleTemplate = "B4LW2L";

using TextStyleList = NodeList;

// Metrics as GetTextStyleMetrics hands them out: ascent, descent, widest
// character, leading, internal leading and the reserved word.
struct TextStyleMetrics {
  int16_t ascent;
  int16_t descent;
  int16_t widMax;
  int16_t leading;
  int16_t internalLeading;
  int16_t reserved;
};
static_assert(sizeof(TextStyleMetrics) == 12);

// ApplyTextStyleSpec's record.
struct TextStyleSpec {
  uint8_t flags[2];  // bit 0 font by number, bit 1 face, bit 2 size
  int16_t fontNumber;
  int16_t size;
  int16_t face;
};

// The kit's font menu, made by InitTextStyles.
constexpr int16_t kKitFontMenuId = 99;
constexpr const char* kKitFontMenuTitle = "VXFontList";

// Standard sizes of the Font menu.
constexpr int16_t kStandardTextSizes[3] = {8, 10, 12};

void InitTextStyles();
TextStyle* DefaultTextStyle();

TextStyle* NewTextStyle(Zone zone, const TextStyle* source);
void DisposeTextStyle(TextStyle* style);
TextStyle* NewDefaultTextStyle();
void AddGlobalTextStyle(TextStyle* style);
TextStyleList NewTextStyleList(Zone zone);
void DisposeTextStyleList(TextStyleList list);

void SetStandardTextStyle(TextStyle* style, int16_t code);
bool SetTextStyleFontName(TextStyle* style, const unsigned char* name);
void SetTextStyleSize(TextStyle* style, int16_t size);
void SetTextStyleFace(TextStyle* style, int16_t face);
void GetTextStyleFontName(TextStyle* style, char* buffer);
void GetTextStyleMetrics(TextStyle* style, TextStyleMetrics* metrics);
bool TextStyleFlag(const TextStyle* style, int32_t bit);

// Mask 1 font, 2 size, 4 face, 8 both faces plain.
bool TextStylesMatch(TextStyle* a, TextStyle* b, int32_t mask);
TextStyle* FindTextStyle(TextStyleList list, TextStyle* style);
TextStyle* InternTextStyle(TextStyle* style, TextStyleList list);
// Numbers the styles 0, 1, 2, ... in list order (their value field: the numbers
// a document's texts carry in its file).
void NumberTextStyles(TextStyleList list);
// The first style whose number (value field) is number, or null.
TextStyle* FindTextStyleByNumber(TextStyleList list, int32_t number);
// Mask 1 font, 2 size, 4 face, 8 toggle the source's face bits.
void CopyTextStyleParts(const TextStyle* source, TextStyle* dest, int32_t mask);
void ApplyTextStyleSpec(const TextStyleSpec* spec, TextStyle* style);

// Stored face bits from face bits and back.
int32_t StoredTextFace(int16_t face);
int16_t TextFaceFromStored(int32_t stored);

OSErr WriteTextStyleList(TextStyleList list, StreamRef stream);
OSErr ReadTextStyleList(TextStyleList* list, Zone zone, StreamRef stream);
