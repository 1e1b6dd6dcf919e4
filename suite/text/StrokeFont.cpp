#include "board/shell/settings/BuiltInTables.h"

#include <cstdlib>
#include <cstring>

#include "kit/BitStrings.h"
#include "kit/TextStyle.h"
#include "platform/core/Memory.h"
#include "platform/core/Resources.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"

// ---- Integer sine ------------------------------------------------------------------

int16_t gSineTable[kSineTableSize];

namespace {

// sin(k degrees) x 1000 for k = 0..90 and the two guards. These values bind:
// entries 13, 27 and 43 are one above the truncated sine.
constexpr int16_t kSineValues[kSineTableSize] = {
    0,   17,  34,  52,  69,  87,  104, 121, 139, 156, 173, 190, 207, 225, 241,  258,  275, 292, 309,
    325, 342, 358, 374, 390, 406, 422, 438, 454, 469, 484, 500, 515, 529, 544,  559,  573, 587, 601,
    615, 629, 642, 656, 669, 682, 694, 707, 719, 731, 743, 754, 766, 777, 788,  798,  809, 819, 829,
    838, 848, 857, 866, 874, 882, 891, 898, 906, 913, 920, 927, 933, 939, 945,  951,  956, 961, 965,
    970, 974, 978, 981, 984, 987, 990, 992, 994, 996, 997, 998, 999, 999, 1000, 1001, 1001};

int16_t ScaleBySine(int16_t amplitude, int32_t index) {
  return int16_t(int32_t(amplitude) * gSineTable[index] / 1000);
}

}  // namespace

void InitSineTable() { std::memcpy(gSineTable, kSineValues, sizeof gSineTable); }

void IntSine(int16_t amplitude, int32_t angle, int16_t* result) {
  int32_t s = angle % 360;
  int32_t n = s < 0 ? -s : s;
  bool negate = false;
  if (n > 180) {
    n -= 180;
    negate = true;
  }
  if (n > 90) n = 180 - n;
  int32_t value = ScaleBySine(amplitude, n);
  if (negate) value = -value;
  if (s < 0) value = -value;
  *result = int16_t(value);
}

void IntCosine(int16_t amplitude, int32_t angle, int16_t* result) {
  int32_t n = angle % 360;
  if (n < 0) n = -n;
  if (n > 180) n = 360 - n;
  int32_t value = n <= 90 ? ScaleBySine(amplitude, 90 - n) : -ScaleBySine(amplitude, n - 90);
  *result = int16_t(value);
}

// ---- Stroke font -------------------------------------------------------------------

StrokeGlyph gStrokeFont[kStrokeGlyphCount];

namespace {

constexpr StrokeGlyphEntry kEndEntry = {kStrokeEndV, kStrokeEndH};

void FillBlankFont(StrokeGlyph* glyphs) {
  for (int32_t g = 0; g < kStrokeGlyphCount; ++g)
    for (auto& entry : glyphs[g]) entry = kEndEntry;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number of 1 to 3 digits from the front of text; false otherwise.
bool TakeNumber(std::string_view& text, int32_t* value) {
  size_t n = 0;
  int32_t v = 0;
  while (n < text.size() && IsDigit(text[n])) {
    if (++n > 3) return false;
    v = v * 10 + (text[n - 1] - '0');
  }
  if (n == 0) return false;
  text.remove_prefix(n);
  *value = v;
  return true;
}

// A token for a message: quoted, at most 24 characters, unprintable bytes as "?".
std::string Quote(std::string_view token) {
  std::string out = "\"";
  for (size_t i = 0; i < token.size() && i < 24; ++i)
    out += (token[i] >= ' ' && token[i] <= '~') ? token[i] : '?';
  if (token.size() > 24) out += "...";
  return out + "\"";
}

std::string LineMessage(int32_t line, const std::string& what) {
  return "line " + std::to_string(line) + ": " + what;
}

// One entry token: "E", "M<v>,<h>" or "L<v>,<h>". The empty string when it
// is good, else what is wrong with it.
std::string ParseEntry(std::string_view token, bool first, StrokeGlyphEntry* entry) {
  std::string quoted = Quote(token);
  char kind = token[0];
  if (kind == 'E') {
    if (token.size() != 1) return "entry " + quoted + " is not valid (the end entry is \"E\")";
    *entry = kEndEntry;
    return {};
  }
  if (kind != 'M' && kind != 'L')
    return "entry " + quoted + " is not valid (M<v>,<h>, L<v>,<h> or E expected)";
  std::string_view rest = token.substr(1);
  int32_t v = 0, h = 0;
  if (!TakeNumber(rest, &v) || rest.empty() || rest[0] != ',')
    return "entry " + quoted + " is not valid";
  rest.remove_prefix(1);
  if (!TakeNumber(rest, &h) || !rest.empty()) return "entry " + quoted + " is not valid";
  if (v > kStrokeMaxV)
    return "entry " + quoted + ": height " + std::to_string(v) + " is outside 0..13";
  if (kind == 'M') {
    // A move is stored as a negative position: 0 cannot be told from a line
    // and 9 would be the end mark.
    if (h < 1 || h > kStrokeMaxH - 1)
      return "entry " + quoted + ": a move's position " + std::to_string(h) + " is outside 1..8";
    *entry = {int16_t(v), int16_t(-h)};
  } else {
    if (first) return "entry " + quoted + ": a glyph starts with a move";
    if (h > kStrokeMaxH)
      return "entry " + quoted + ": position " + std::to_string(h) + " is outside 0..9";
    *entry = {int16_t(v), int16_t(h)};
  }
  return {};
}

}  // namespace

OSErr ParseStrokeFont(std::string_view text, StrokeGlyph* glyphs, std::string* error) {
  auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return OSErr(kErrInvalidParameter);
  };
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  StrokeGlyph font[kStrokeGlyphCount];
  int32_t count = 0;
  int32_t lineNumber = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);

    // Tokens separated by blanks.
    std::string_view tokens[1 + kStrokeGlyphEntries];
    int32_t tokenCount = 0;
    size_t pos = 0;
    while (pos < line.size()) {
      if (IsBlank(line[pos])) {
        ++pos;
        continue;
      }
      size_t start = pos;
      while (pos < line.size() && !IsBlank(line[pos])) ++pos;
      if (tokenCount == 1 + kStrokeGlyphEntries)
        return fail(LineMessage(lineNumber, "more than 17 entries in the glyph"));
      tokens[tokenCount++] = line.substr(start, pos - start);
    }
    if (tokenCount == 0) continue;

    if (count == kStrokeGlyphCount)
      return fail(LineMessage(lineNumber, "more than 96 glyphs (codes 32 to 127)"));
    int32_t expected = kStrokeFirstCode + count;
    std::string_view codeText = tokens[0];
    int32_t code = 0;
    if (!TakeNumber(codeText, &code) || !codeText.empty())
      return fail(LineMessage(lineNumber, Quote(tokens[0]) + " is not a character code (" +
                                              std::to_string(expected) + " expected)"));
    if (code != expected)
      return fail(LineMessage(lineNumber, "character code " + std::to_string(code) + " where " +
                                              std::to_string(expected) + " is expected"));
    int32_t entries = tokenCount - 1;
    if (entries == 0) return fail(LineMessage(lineNumber, "the glyph has no entries"));

    StrokeGlyph& glyph = font[count];
    bool ended = false;
    for (int32_t k = 0; k < kStrokeGlyphEntries; ++k) glyph[k] = kEndEntry;
    for (int32_t k = 0; k < entries; ++k) {
      std::string problem = ParseEntry(tokens[1 + k], k == 0, &glyph[k]);
      if (!problem.empty()) return fail(LineMessage(lineNumber, problem));
      if (glyph[k].h == kStrokeEndH) ended = true;
    }
    if (!ended) return fail(LineMessage(lineNumber, "the glyph has no end entry \"E\""));
    ++count;
  }
  if (count != kStrokeGlyphCount)
    return fail("96 glyphs (codes 32 to 127) expected, " + std::to_string(count) + " found");
  std::memcpy(glyphs, font, sizeof font);
  return noErr;
}

OSErr InitStrokeFont(std::string* error, const char* resource) {
  std::string text;
  std::string problem;
  OSErr err = noErr;
  if (!LoadResourceFile(resource, text)) {
    err = kErrFileNotFound;
    problem = "there is no such resource";
  } else {
    err = ParseStrokeFont(text, gStrokeFont, &problem);
  }
  if (err) {
    FillBlankFont(gStrokeFont);
    if (error)
      *error =
          std::string("The stroke font (") + resource + ") cannot be loaded: " + problem;
  }
  return err;
}

// ---- Font table --------------------------------------------------------------------

int32_t* gFontTable = nullptr;
int16_t gFontCount = 0;

void BuildFontTable() {
  if (gFontTable) DisposePtr(reinterpret_cast<Ptr>(gFontTable));
  gFontTable = nullptr;
  gFontCount = 0;
  MenuRef menu = GetMenuHandle(kFontMenuId);
  if (!menu) return;
  int16_t count = CountMenuItems(menu);
  if (count <= 0) return;
  auto* table = reinterpret_cast<int32_t*>(NewPtrClear(Size(count) * Size(sizeof(int32_t))));
  if (!table) return;

  TextStyle local{};
  TextStyle* scratch = NewDefaultTextStyle();
  TextStyle* style = scratch ? scratch : &local;
  for (int16_t item = 1; item <= count; ++item) {
    std::string name = GetMenuItemText(menu, item);
    unsigned char pascal[256];
    size_t length = name.size() < 255 ? name.size() : 255;
    pascal[0] = uint8_t(length);
    std::memcpy(pascal + 1, name.data(), length);
    SetTextStyleFontName(style, pascal);
    table[item - 1] = style->fontNumber;
  }
  if (scratch) AddGlobalTextStyle(scratch);
  gFontTable = table;
  gFontCount = count;
}

// ---- Paste layer order -------------------------------------------------------------

LayerRemapDialogProc gLayerRemapDialogProc = nullptr;

void InitLayerOrderIdentity(int16_t* map) {
  for (int16_t i = 1; i <= kLayerMapSize; ++i) map[i - 1] = i;
}

bool IsLayerUnmapped(const int16_t* map, int16_t layer) {
  for (int32_t i = 0; i < kLayerMapSize; ++i)
    if (map[i] == layer) return false;
  return true;
}

int16_t FirstFreeLayer(const int16_t* freeList) {
  for (int32_t j = 0; j < kLayerMapSize; ++j)
    if (freeList[j] > 0) return freeList[j];
  return 0;
}

void RemapPasteLayers(const int16_t* sourceTypes, const int16_t* targetTypes, uint32_t usedLayers,
                      int16_t* map) {
  RemapPasteLayersWithKeys(sourceTypes, targetTypes, usedLayers, map, IsKeyDown(kVKShift),
                           IsKeyDown(kVKControl));
}

void RemapPasteLayersWithKeys(const int16_t* sourceTypes, const int16_t* targetTypes,
                              uint32_t usedLayers, int16_t* map, bool shiftHeld, bool controlHeld) {
  // The most significant bit of a type marks the layer as taken.
  constexpr uint16_t kTaken = 0x8000;
  uint16_t source[kLayerMapSize];
  uint16_t target[kLayerMapSize];
  int16_t freeList[kLayerMapSize];
  for (int32_t k = 0; k < kLayerMapSize; ++k) {
    source[k] = uint16_t(sourceTypes[k]) & ~kTaken;
    target[k] = uint16_t(targetTypes[k]) & ~kTaken;
    map[k] = 0;
    freeList[k] = int16_t(k + 1);
  }

  // Layers the objects use (or every layer with Shift) go by type.
  bool unmatched = false;
  for (int16_t i = 1; i <= kLayerMapSize; ++i) {
    if (source[i - 1] == 0) continue;
    if (!shiftHeld && !BitTst(&usedLayers, i - 1)) continue;
    int16_t found = 0;
    for (int16_t j = 1; j <= kLayerMapSize && !found; ++j)
      if (target[j - 1] == source[i - 1]) found = j;  // a taken one carries the mark
    if (!found) {
      unmatched = true;
      continue;
    }
    map[i - 1] = found;
    freeList[found - 1] = 0;
    source[i - 1] |= kTaken;
    target[found - 1] |= kTaken;
  }

  // What is left keeps its own number while that target layer is free...
  for (int16_t i = 1; i <= kLayerMapSize; ++i) {
    if (map[i - 1] != 0 || (source[i - 1] & kTaken) || !IsLayerUnmapped(map, i)) continue;
    map[i - 1] = i;
    source[i - 1] |= kTaken;
    freeList[i - 1] = 0;
  }
  // ...else takes the lowest free layer.
  for (int16_t i = 1; i <= kLayerMapSize; ++i) {
    if (map[i - 1] != 0) continue;
    int16_t layer = FirstFreeLayer(freeList);
    map[i - 1] = layer;
    if (layer) freeList[layer - 1] = 0;
  }

  if ((unmatched || controlHeld) && gLayerRemapDialogProc) gLayerRemapDialogProc(map);
}
