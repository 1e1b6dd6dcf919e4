/*
 * Makes, compares, copies and stores text styles. Font names are interned in one pool, so styles
 * share a font when their tokens are equal, and a style keeps the token of a missing font while
 * the application font stands in. The setters only mark metrics stale; GetTextStyleMetrics
 * measures when asked and caches the result. A list is saved as fixed entries followed by font
 * names, and reading builds new styles from those names. The pool, spare list and default style
 * come from InitTextStyles, which many functions here call first.
 */
#include "kit/TextStyle.h"

#include <cstring>

#include "kit/BitStrings.h"
#include "kit/ByteOrder.h"
#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"
#include "platform/draw/Fonts.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Menus.h"

namespace {

// A nonzero pool is also the sign that InitTextStyles has run.
StringPool gFontPool = 0;
// Styles given up through AddGlobalTextStyle, reused by NewDefaultTextStyle before it allocates.
TextStyleList gSpareStyles = nullptr;
TextStyle* gDefaultStyle = nullptr;

// What a list reader builds while its entry procedure runs.
TextStyleList gReadTarget = nullptr;

void MarkStale(TextStyle* style) { BitSet(style->flags, kStyleMetricsStale); }

// A number without a name gives 0, the same value as "not yet known", so EnsureToken asks again
// next time.
uint32_t TokenOfFontNumber(int16_t number) {
  Str255 name;
  GetFontName(number, name);
  if (name[0] == 0) return 0;
  return InternPoolPString(gFontPool, name, nullptr);
}

// Sets font number and token; marks the metrics stale when the number changes.
void SetFont(TextStyle* style, int16_t number, uint32_t token) {
  if (style->fontNumber != number) MarkStale(style);
  style->fontNumber = number;
  style->fontToken = token;
}

void EnsureToken(TextStyle* style) {
  if (!style->fontToken) style->fontToken = TokenOfFontNumber(style->fontNumber);
}

void ConvertStoredStyle(void* data, int32_t count) {
  auto* bytes = static_cast<uint8_t*>(data);
  // The count is in bytes and a partial entry at the end is left alone: 60 bytes convert the
  // entries at 0 and 28 and skip the last 4.
  for (int32_t i = 0; i + int32_t(sizeof(StoredTextStyle)) <= count; i += int32_t(sizeof(StoredTextStyle)))
    SwapByTemplate(bytes + i, kStoredTextStyleTemplate);
}

// Writes each style's font name after all entries.
OSErr WriteNameEntry(NodeList list, void* node, StreamRef stream) {
  if (!node) return noErr;
  auto* stored = static_cast<StoredTextStyle*>(NodeData(list, node));
  Str255 name;
  GetPoolPString(stored->fontToken, gFontPool, name, 256);
  // The length byte goes out with the letters, so a six-letter name takes 7 bytes.
  return WriteStream(stream, name, int32_t(name[0]) + 1);
}

// Reads each style's font name and makes the style it belongs to.
OSErr ReadNameEntry(NodeList list, void* node, StreamRef stream) {
  // The memcpy below takes a whole StoredTextStyle from the node, so a list with entries of
  // another size is refused.
  if (NodeDataSize(list) != int32_t(sizeof(StoredTextStyle))) return kErrInvalidParameter;
  if (!node) return noErr;
  Str255 name;
  OSErr err = ReadStreamExactly(stream, name, 1);
  // The length byte is at most 255, so the name fits a Str255.
  if (!err) err = ReadStreamExactly(stream, name + 1, name[0]);
  if (err) return err;
  StoredTextStyle stored;
  std::memcpy(&stored, NodeData(list, node), sizeof stored);
  auto* style = static_cast<TextStyle*>(NewListNode(gReadTarget));
  if (!style) return kErrNoMemory;
  AppendNode(gReadTarget, style);
  style->value = stored.value;
  style->size = stored.size;
  style->face = TextFaceFromStored(stored.face);
  // The result is ignored on purpose of the format: a missing font is no read error, only a flag
  // on the style.
  SetTextStyleFontName(style, name);
  // Size and face were set past their setters, and SetFont marks only a changed number, so the
  // flag is set here.
  MarkStale(style);
  return noErr;
}

}  // namespace

// Bold and underline, 5, become 1 | (4 << 2) = 17.
int32_t StoredTextFace(int16_t face) { return (face & 3) | ((face & 0x1C) << 2); }
// 17 becomes 1 | 4 = 5 again. Stored bits 2 and 3 would fall on bits 0 and 1 after the shift; the
// mask drops them.
int16_t TextFaceFromStored(int32_t stored) { return int16_t((stored & 3) | ((stored >> 2) & 0x1C)); }

namespace {

// The font-name pool and the spare and default styles live as long as the program.
void ReleaseTextStyles() {
  DisposeTextStyleList(gSpareStyles);
  DisposeTextStyle(gDefaultStyle);
  DisposeStringPool(gFontPool);
  gSpareStyles = nullptr;
  gDefaultStyle = nullptr;
  gFontPool = 0;
}

}  // namespace

void InitTextStyles() {
  if (gFontPool) return;
  ReleaseAtExit(ReleaseTextStyles);
  // The kit's font menu: the names of the installed fonts.
  if (MenuRef fonts = NewMenu(kKitFontMenuId, kKitFontMenuTitle)) AppendResMenu(fonts, "fonts");
  // The pool must be set before the default style is made: NewTextStyle calls InitTextStyles
  // again, which returns early only because gFontPool is nonzero, and it interns the font's name
  // in that pool.
  gFontPool = NewStringPool(gApplicationZone, 256);
  gSpareStyles = NewTextStyleList(gApplicationZone);
  gDefaultStyle = NewTextStyle(gApplicationZone, nullptr);
}

// Hands out the shared style itself, not a copy, so a change to it shows in later results of
// NewDefaultTextStyle. Null before InitTextStyles has run.
TextStyle* DefaultTextStyle() { return gDefaultStyle; }

bool TextStyleFlag(const TextStyle* style, int32_t bit) { return BitTst(style->flags, bit); }

// Without a source the style starts as standard style 2. The source's value field is not copied.
// Gives null when memory runs out.
TextStyle* NewTextStyle(Zone zone, const TextStyle* source) {
  InitTextStyles();
  auto* style = reinterpret_cast<TextStyle*>(NewPtrInZone(zone, sizeof(TextStyle), true));
  if (!style) return nullptr;
  if (source)
    CopyTextStyleParts(source, style, 1 | 2 | 4);
  else
    SetStandardTextStyle(style, 2);
  // The setters mark only a change from what the block already holds, so a source equal to it
  // would otherwise pass as measured.
  MarkStale(style);
  return style;
}

// The style must not be linked in a list any more, or the list would point at freed memory.
void DisposeTextStyle(TextStyle* style) { DisposePtr(reinterpret_cast<Ptr>(style)); }

TextStyle* NewDefaultTextStyle() {
  InitTextStyles();
  auto* style = static_cast<TextStyle*>(TakeFirstNode(gSpareStyles, false));
  if (!style) return NewTextStyle(gSpareStyles->zone, gDefaultStyle);
  // A spare style still holds its last user's value, flags and metrics.
  std::memset(style, 0, sizeof *style);
  CopyTextStyleParts(gDefaultStyle, style, 1 | 2 | 4);
  MarkStale(style);
  return style;
}

// The spare list takes the style over and may hand it out again, so the caller must stop using it.
// Null is ignored.
void AddGlobalTextStyle(TextStyle* style) {
  InitTextStyles();
  if (style) PushNode(gSpareStyles, style);
}

TextStyleList NewTextStyleList(Zone zone) { return NewNodeList(zone, 32, 0); }

void DisposeTextStyleList(TextStyleList list) { DisposeNodeList(list, true); }

// Codes 2 and 4 give the application font at 10 and 12; 1, 3 and 5 the fixed-pitch font at 8, 10
// and 12; 6 the system font with its size and face; 7 the same but plain. Other codes give the
// application font at 8.
void SetStandardTextStyle(TextStyle* style, int16_t code) {
  InitTextStyles();
  int16_t font = GetAppFont(), size = 8, face = 0;
  switch (code) {
    case 1:
      font = GetFixedPitchFont();
      size = 8;
      break;
    case 2:
      size = 10;
      break;
    case 3:
      font = GetFixedPitchFont();
      size = 10;
      break;
    case 4:
      size = 12;
      break;
    case 5:
      font = GetFixedPitchFont();
      size = 12;
      break;
    case 6:
      font = GetSysFont();
      size = GetSysFontSize();
      face = GetSysFontFace();
      break;
    case 7:
      font = GetSysFont();
      size = GetSysFontSize();
      break;
    default:
      break;
  }
  SetFont(style, font, TokenOfFontNumber(font));
  // The flag may be left from an earlier name that was not found.
  BitClr(style->flags, kStyleNotInstalled);
  SetTextStyleSize(style, size);
  SetTextStyleFace(style, face);
}

// Takes a Pascal string. A null or empty name chooses the application font and counts as success;
// false means only that the named font is not installed.
bool SetTextStyleFontName(TextStyle* style, const unsigned char* name) {
  InitTextStyles();
  if (!name || name[0] == 0) {
    int16_t app = GetAppFont();
    SetFont(style, app, TokenOfFontNumber(app));
    BitClr(style->flags, kStyleNotInstalled);
    return true;
  }
  uint32_t token = InternPoolPString(gFontPool, name, nullptr);
  int16_t number = 0;
  if (GetFNum(name, &number)) {
    SetFont(style, number, token);
    BitClr(style->flags, kStyleNotInstalled);
    return true;
  }
  // The name is kept so that the document keeps asking for its own font.
  SetFont(style, GetAppFont(), token);
  // The number is now the application font's but the token still names the wanted font, so
  // matching, copying and saving go by the wanted name.
  BitSet(style->flags, kStyleNotInstalled);
  return false;
}

void SetTextStyleSize(TextStyle* style, int16_t size) {
  // An unchanged size keeps the cached metrics valid.
  if (style->size == size) return;
  style->size = size;
  MarkStale(style);
}

void SetTextStyleFace(TextStyle* style, int16_t face) {
  if (style->face == face) return;
  style->face = face;
  MarkStale(style);
}

// The buffer must have room for 256 bytes. The style is not const because its token may be filled
// in here.
void GetTextStyleFontName(TextStyle* style, char* buffer) {
  InitTextStyles();
  EnsureToken(style);
  GetPoolCString(style->fontToken, gFontPool, buffer, 256);
}

void GetTextStyleMetrics(TextStyle* style, TextStyleMetrics* metrics) {
  // Without a style the current port's font is measured, or the application font at 12 when there
  // is no port; nothing is cached.
  if (!style) {
    FontMetrics m{};
    GrafPtr port = GetPort();
    if (port)
      GetFontMetrics(port->txFont, port->txSize, port->txFace, &m);
    else
      GetFontMetrics(GetAppFont(), 12, 0, &m);
    *metrics = {m.ascent, m.descent, m.widMax, m.leading, m.internalLeading, 0};
    return;
  }
  if (BitTst(style->flags, kStyleMetricsStale)) {
    FontMetrics m{};
    GetFontMetrics(style->fontNumber, style->size, style->face, &m);
    style->ascent = m.ascent;
    style->descent = m.descent;
    style->widMax = m.widMax;
    style->leading = m.leading;
    style->internalLeading = m.internalLeading;
    BitClr(style->flags, kStyleMetricsStale);
  }
  *metrics = {style->ascent, style->descent, style->widMax, style->leading, style->internalLeading, style->reserved};
}

bool TextStylesMatch(TextStyle* a, TextStyle* b, int32_t mask) {
  // A style matches itself under any mask, even 8 with a bold face, and two nulls match.
  if (a == b) return true;
  if (!a || !b) return false;
  if ((mask & 8) && (a->face != 0 || b->face != 0)) return false;
  if (mask & 1) {
    EnsureToken(a);
    EnsureToken(b);
    // Tokens are compared, not numbers: two different missing fonts share the application font's
    // number but must not match.
    if (a->fontToken != b->fontToken) return false;
  }
  if ((mask & 2) && a->size != b->size) return false;
  if ((mask & 4) && a->face != b->face) return false;
  return true;
}

TextStyle* FindTextStyle(TextStyleList list, TextStyle* style) {
  for (void* node = FirstNode(list); node; node = NextNode(list, node)) {
    auto* candidate = static_cast<TextStyle*>(node);
    if (TextStylesMatch(candidate, style, 7)) return candidate;
  }
  return nullptr;
}

// The result belongs to the list. A match is returned as it is, with its own value; null means
// memory ran out.
TextStyle* InternTextStyle(TextStyle* style, TextStyleList list) {
  if (TextStyle* found = FindTextStyle(list, style)) return found;
  auto* copy = static_cast<TextStyle*>(NewListNode(list));
  if (!copy) return nullptr;
  CopyTextStyleParts(style, copy, 1 | 2 | 4);
  // CopyTextStyleParts leaves the value alone.
  copy->value = style->value;
  MarkStale(copy);
  PushNode(list, copy);
  return copy;
}

void CopyTextStyleParts(const TextStyle* source, TextStyle* dest, int32_t mask) {
  if (mask & 1) {
    SetFont(dest, source->fontNumber, source->fontToken);
    // The flag describes the number and token just copied, so it travels with them.
    BitPut(dest->flags, kStyleNotInstalled, BitTst(source->flags, kStyleNotInstalled));
  }
  if (mask & 2) SetTextStyleSize(dest, source->size);
  // 4 wins over 8. With 8 the source's bits are flipped in the destination: 3 with source 1 gives
  // 2, while a plain source clears the face to 0.
  if (mask & 4)
    SetTextStyleFace(dest, source->face);
  else if (mask & 8)
    SetTextStyleFace(dest, source->face ? int16_t(dest->face ^ source->face) : int16_t(0));
}

void ApplyTextStyleSpec(const TextStyleSpec* spec, TextStyle* style) {
  // Parts the spec does not flag keep the system font's values.
  SetStandardTextStyle(style, 6);
  if (BitTst(spec->flags, 0)) {
    // Made unsigned for the comparisons: a field of -2 reads as 0xFFFE. Both special numbers
    // return early, so the spec's size and face are then ignored.
    uint16_t number = uint16_t(spec->fontNumber);
    if (number == 0xFFFE) {
      SetStandardTextStyle(style, 7);
      return;
    }
    if (number == 0xFFFF) return;
    Str255 name;
    GetFontName(spec->fontNumber, name);
    SetTextStyleFontName(style, name);  // an unknown number gives the application font
  }
  if (BitTst(spec->flags, 2)) SetTextStyleSize(style, spec->size);
  if (BitTst(spec->flags, 1)) SetTextStyleFace(style, spec->face);
}

// Overwrites the value fields; the numbers follow list order only until the list changes.
void NumberTextStyles(TextStyleList list) {
  int32_t number = 0;
  for (void* node = FirstNode(list); node; node = NextNode(list, node)) static_cast<TextStyle*>(node)->value = number++;
}

TextStyle* FindTextStyleByNumber(TextStyleList list, int32_t number) {
  for (void* node = FirstNode(list); node; node = NextNode(list, node))
    if (static_cast<TextStyle*>(node)->value == number) return static_cast<TextStyle*>(node);
  return nullptr;
}

OSErr WriteTextStyleList(TextStyleList list, StreamRef stream) {
  InitTextStyles();
  TextStyleList stored = NewNodeList(gApplicationZone, 32, 0);
  if (!stored) return kErrNoMemory;
  OSErr err = noErr;
  for (void* node = FirstNode(list); node && !err; node = NextNode(list, node)) {
    auto* style = static_cast<TextStyle*>(node);
    // WriteNameEntry finds the name by the token alone, so it must be known before the entry is
    // made.
    EnsureToken(style);
    void* entry = AppendNode(stored, nullptr);
    if (!entry) {
      err = kErrNoMemory;
      break;
    }
    // Zeroing keeps the unused bytes and the font number 0 in the file.
    StoredTextStyle s{};
    s.fontToken = style->fontToken;
    s.face = StoredTextFace(style->face);
    s.size = style->size;
    s.value = style->value;
    std::memcpy(NodeData(stored, entry), &s, sizeof s);
  }
  if (!err) {
    stored->value = list ? list->value : 0;
    err = WriteNodeList(stored, stream, WriteNameEntry);
  }
  DisposeNodeList(stored, true);
  return err;
}

OSErr ReadTextStyleList(TextStyleList* out, Zone zone, StreamRef stream) {
  InitTextStyles();
  *out = nullptr;
  TextStyleList result = NewTextStyleList(zone);
  if (!result) return kErrNoMemory;
  TextStyleList stored = nullptr;
  // ReadNameEntry finds the list it fills through gReadTarget. The former target is put back
  // afterwards, so a read begun inside another does not disturb it.
  TextStyleList outer = gReadTarget;
  gReadTarget = result;
  OSErr err = ReadNodeList(gApplicationZone, &stored, stream, ReadNameEntry, ConvertStoredStyle);
  gReadTarget = outer;
  // The stored list can exist even when reading failed, so it is released before the error is
  // looked at.
  if (stored) {
    result->value = stored->value;
    DisposeNodeList(stored, true);
  }
  if (err) {
    // Styles read before the error go with the list, and the caller's pointer stays null.
    DisposeTextStyleList(result);
    return err;
  }
  *out = result;
  return noErr;
}
