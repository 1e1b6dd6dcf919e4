/*
 * Decodes elements, text styles and texts of old big-endian files into the records of the current
 * schematic database. An OldRecordReader moves through bytes in memory and checks what is left
 * before it touches them. The reading functions leave it just past their record, so calls in the
 * file's order walk through an item. Damage is noted in one shared reason string and raised as a
 * failure, so callers need an armed failure frame. Texts take two steps: the raw record first,
 * then strings and style once the pool and the style list exist.
 */
#include "symbolutility/updaters/OldRecords.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/FailureFrames.h"
#include "kit/NodeList.h"
#include "platform/draw/Geometry.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetTextStyles.h"

namespace {

// Kept apart from the failure itself, so that the reason outlasts the frame that was left. The
// next damage overwrites it.
std::string gOldDamage;

// What the old programs showed for the characters 128 to 255.
constexpr uint8_t kOldCharacters[128] = {
    32,  65,  67,  32,  32,  32,  32,  97,  97,  97,  97,  97,  97,  99,  101, 101,  // 0x80
    101, 101, 105, 105, 105, 105, 110, 111, 111, 111, 111, 111, 117, 117, 117, 117,  // 0x90
    116, 42,  52,  51,  54,  56,  55,  115, 114, 103, 50,  101, 117, 61,  34,  79,   // 0xA0
    53,  43,  44,  46,  121, 109, 100, 119, 80,  112, 98,  57,  48,  94,  39,  111,  // 0xB0
    63,  49,  108, 118, 102, 120, 106, 92,  124, 59,  32,  32,  32,  79,  81,  113,  // 0xC0
    45,  95,  91,  123, 93,  125, 47,  86,  121, 32,  32,  32,  32,  32,  32,  32,   // 0xD0
    32,  32,  32,  87,  69,  82,  84,  89,  85,  73,  83,  68,  70,  71,  72,  74,   // 0xE0
    75,  76,  32,  90,  88,  66,  78,  77,  32,  32,  104, 107, 32,  32,  32,  32,   // 0xF0
};

}  // namespace

// The pointer leads into the shared string and holds until another reason is noted.
const char* OldRecordDamageReason() { return gOldDamage.c_str(); }

void NoteOldRecordDamage(const char* reason) { gOldDamage = reason; }

// Does not return. The library updater tells a damaged item from other errors by kErrEndOfFile, so
// the code must stay the same on both sides.
void OldRecordDamaged(const char* reason) {
  gOldDamage = reason;
  RaiseFailure(kErrEndOfFile);
  std::abort();  // old records are read inside a failure frame
}

// Comparing with the bytes left, instead of adding to the position, keeps a huge count from
// wrapping round.
void OldRecordReader::Need(size_t count) {
  if (count > Left()) OldRecordDamaged("a record runs past the end of the file");
}
// An offset equal to the size is allowed: it is the end, where reading even one byte then fails.
void OldRecordReader::Seek(size_t at) {
  if (at > size_) OldRecordDamaged("an offset lies past the end of the file");
  at_ = at;
}
void OldRecordReader::Skip(size_t count) {
  Need(count);
  at_ += count;
}
uint8_t OldRecordReader::Byte() {
  Need(1);
  return data_[at_++];
}
uint16_t OldRecordReader::Word() {
  Need(2);
  uint16_t w = uint16_t(data_[at_] << 8 | data_[at_ + 1]);
  at_ += 2;
  return w;
}
uint32_t OldRecordReader::Long() {
  // The high word is read in a statement of its own, because two Word() calls in one expression
  // could run in either order.
  uint32_t high = Word();
  return high << 16 | Word();
}
void OldRecordReader::Take(void* to, size_t count) {
  Need(count);
  // An empty vector may hand in a null pointer, which memcpy must not get even for 0 bytes.
  if (count) std::memcpy(to, data_ + at_, count);
  at_ += count;
}

uint8_t TranslateOldCharacter(uint8_t c) { return c < 128 ? c : kOldCharacters[c - 128]; }

bool TranslateOldText(std::string* text) {
  bool changed = false;
  for (char& c : *text) {
    uint8_t t = TranslateOldCharacter(uint8_t(c));
    if (t != uint8_t(c)) changed = true, c = char(t);
  }
  return changed;
}

// Bits 0 and 1 stay, bits 2 to 4 move up to 4 to 6, and the rest are dropped: 0x05 becomes 0x11.
int32_t StoredFaceFromOldFace(uint8_t face) { return (face & 0x03) | ((face & 0x1C) << 2); }

SheetElement* ReadOldElement(OldRecordReader* in, bool oldestLayout) {
  uint32_t length = in->Long();
  // This minimum keeps the subtraction below from wrapping and makes sure that the kind at 22 and
  // the word count at 24 lie in the block.
  if (length < uint32_t(kStoredElementHeadSize)) OldRecordDamaged("an element is shorter than 26 bytes");
  if (length - uint32_t(kElementHeadFileOffset) > in->Left())
    OldRecordDamaged("an element runs past the end of the file");
  std::vector<uint8_t> rest(in->Here(), in->Here() + (length - kElementHeadFileOffset));
  in->Skip(rest.size());
  // The oldest NODE may hold fewer than its six data words: room for them
  // first, so that the block reads as a NODE of today.
  constexpr size_t kKindAt = 22 - kElementHeadFileOffset, kWordsAt = 24 - kElementHeadFileOffset;
  bool grown = false;
  if (oldestLayout && rest[kKindAt] == kElementNode) {
    int16_t words = int16_t(rest[kWordsAt] << 8 | rest[kWordsAt + 1]);
    // The words claimed must be in the block before it is resized. A node with 4 words needs 26 +
    // 8 = 34 bytes and becomes one of 26 + 12 = 38; the count and length are changed to match.
    if (words >= 0 && words < kNodeDataWords && kStoredElementHeadSize + 2 * size_t(words) <= length) {
      rest.resize(kStoredElementHeadSize - kElementHeadFileOffset + 2 * kNodeDataWords, 0);
      rest[kWordsAt] = 0;
      rest[kWordsAt + 1] = uint8_t(kNodeDataWords);
      length = uint32_t(kStoredElementHeadSize + 2 * kNodeDataWords);
      grown = true;
    } else if (words >= 0 && words < kNodeDataWords) {
      OldRecordDamaged("an element's data words do not fit its block");
    }
  }
  const char* damage = nullptr;
  SheetElement* e = ElementFromStoredBlock(rest.data(), length, true, &damage);
  if (damage) OldRecordDamaged(damage);
  if (!e) RaiseFailure(kErrNoMemory);
  int16_t* data = SheetElementData(e);
  if (oldestLayout && e->head.kind == kElementNode) {
    e->head.elementFlags[0] &= uint8_t(~0x01);
    e->head.pen = 1;
    // A grown node may have added zeros for its mask, so it gets fixed values; a full one keeps
    // what was stored.
    if (grown) data[kNodeMask] = 0, data[kNodeMask + 1] = 1;
    data[kNodeHalfSelector] = 0;
    // One chained expression maps each old code once: 0 to 1, 1 to 8, -1 to 0. Separate steps
    // would carry 0 through 1 on to 8.
    int16_t& code = data[kNodePinType];
    code = code == 0 ? 1 : code == 1 ? 8 : code == -1 ? 0 : code;
  }
  // The words of each pair change places, 1 2 3 4 becoming 2 1 4 3; an odd last word stays where
  // it is.
  if (e->head.kind == kElementPoly)
    for (int32_t i = 0; i + 1 < e->head.dataWords; i += 2) std::swap(data[i], data[i + 1]);
  e->head.elementFlags[1] |= 0x40;  // flag 0x4000: the element was converted
  return e;
}

TextStyle* ReadOldTextStyle(OldRecordReader* in) {
  size_t start = in->Position();
  uint32_t total = in->Long();
  constexpr uint32_t kFixed = 4 + 10 + 1;  // the length, the fields, the name's length byte
  // The total counts its own 4 bytes. The minimum is tested first so that total - 4 cannot wrap.
  if (total < kFixed || total - 4 > in->Left()) OldRecordDamaged("a text style's length disagrees with the file");
  in->Skip(2);
  int16_t size = int16_t(in->Word());
  uint8_t face = in->Byte();
  in->Skip(3);
  int16_t number = int16_t(in->Word());
  uint8_t name[256];
  name[0] = in->Byte();
  // With 15 fixed bytes, a record of 21 has room for a name of up to 6.
  if (kFixed + name[0] > total) OldRecordDamaged("a text style's font name runs past its record");
  in->Take(name + 1, name[0]);
  in->Seek(start + total);
  // The style is made after the last damage check, so a damaged record leaves no style behind.
  TextStyle* style = NewDefaultTextStyle();
  if (!style) RaiseFailure(kErrNoMemory);
  if (name[0]) SetTextStyleFontName(style, name);
  SetTextStyleSize(style, size > 0 ? size : 9);
  SetTextStyleFace(style, TextFaceFromStored(StoredFaceFromOldFace(face)));
  style->value = number;
  return style;
}

OldTextRecord ReadOldTextRecord(OldRecordReader* in, size_t recordSize) {
  size_t start = in->Position();
  in->Skip(recordSize);  // the whole record is there before a field is taken
  in->Seek(start);
  OldTextRecord t{};
  t.word0 = in->Word();
  t.ownerId = int16_t(in->Word());
  in->Take(t.flags, 2);
  t.ownerNumber = int16_t(in->Word());
  t.kind = int16_t(in->Word());
  t.length = in->Word();
  t.styleNumber = int16_t(in->Word());
  t.size = int16_t(in->Word());
  t.face = in->Byte();
  in->Skip(1);
  t.bounds.top = int16_t(in->Word());
  t.bounds.left = int16_t(in->Word());
  t.bounds.bottom = int16_t(in->Word());
  t.bounds.right = int16_t(in->Word());
  // A shorter record leaves both offsets 0; FillTextFromOld then takes word0 as the string's
  // offset.
  if (recordSize >= kOldTextRecordSize) {
    t.stringOffset = in->Long();
    t.secondOffset = in->Long();
  }
  in->Seek(start + recordSize);
  return t;
}

void FillTextFromOld(const OldTextRecord& old, bool version800, int32_t base, uint32_t poolLength, SheetText* text) {
  // A token holds the pool offset above a 10-bit length: base 16, offset 20 and length 5 give 36
  // << 10 | 5 = 36869. A length of 0 gives token 0 whatever the offset. The offset is compared
  // first so that poolLength - offset cannot wrap.
  auto token = [&](uint32_t offset, uint16_t length) -> uint32_t {
    uint32_t n = length & 0x3FF;
    if (n == 0) return 0;
    if (offset > poolLength || n > poolLength - offset) OldRecordDamaged("a text's string lies outside the name pool");
    return (uint32_t(base) + offset) << 10 | n;
  };
  StoredSheetText& s = text->stored;
  std::memset(&s, 0, sizeof s);
  // The flags go in before TextFlagsWord reads them; they decide about the second string and the
  // shift below.
  std::memcpy(s.textFlags, old.flags, 2);
  const uint16_t flags = TextFlagsWord(text);
  s.string = token(version800 ? old.word0 : old.stringOffset, old.length);
  if (!version800 && (flags & kTextFlagExpanded)) s.altString = token(old.secondOffset, old.word0);
  SetSheetTextKind(text, old.kind);
  SetSheetTextOwnerId(text, old.ownerId);
  SetSheetTextOwnerNumber(text, old.ownerNumber);
  s.bounds = old.bounds;
  // The box moves by one unit in a direction that turns with the text. Without rotation it moves
  // down, so top 10 and bottom 20 become 11 and 21.
  int16_t dh = 0, dv = 1;
  if (flags & kTextFlagRotated90)
    dh = -1, dv = 0;
  else if (flags & kTextFlagRotated180)
    dh = 0, dv = -1;
  else if (flags & kTextFlagRotated270)
    dh = 1, dv = 0;
  OffsetRect(&s.bounds, dh, dv);
}

// Returns where the bytes begin in the pool, which the caller must add to old string offsets. The
// sum is taken in 64 bits so that the size check cannot overflow.
int32_t AppendOldPoolBytes(StringPool pool, const uint8_t* bytes, size_t count) {
  int32_t base = PoolUsed(pool);
  if (count == 0) return base;
  if (int64_t(base) + int64_t(count) > kMaxPoolSize) OldRecordDamaged("the name pool is too large");
  if (GrowStringPool(pool, base + int32_t(count)) != noErr) RaiseFailure(kErrNoMemory);
  // The data pointer is fetched after the growth, since a handle's data may move when it grows.
  std::memcpy(HandleData(pool) + base, bytes, count);
  PoolHeader(pool)->used = base + int32_t(count);
  return base;
}

// One more than the highest number, and 0 for an empty list. Gaps are not filled: 0, 2 and 5 give
// 6.
int32_t FreeOldStyleNumber(TextStyleList list) {
  int32_t n = 0;
  for (void* node = FirstNode(list); node; node = NextNode(list, node))
    n = std::max(n, static_cast<TextStyle*>(node)->value + 1);
  return n;
}

// Returns false when the text has the style its record names, and true when one was chosen or made
// for it, which tells ReadOldItem to recompute the bounds.
bool ChooseOldTextStyle(TextStyleList list, bool hasStyles, const OldTextRecord& old, const TextStyle* defaultStyle,
                        TextStyle** fallback, SheetText* text) {
  if (hasStyles) {
    text->style = FindTextStyleByNumber(list, old.styleNumber);
    if (text->style) return false;
    // One fallback serves all texts of the item whose style number is missing, so the list grows
    // by one style at most here.
    if (!*fallback) {
      *fallback = NewTextStyle(gApplicationZone, defaultStyle);
      if (!*fallback) RaiseFailure(kErrNoMemory);
      (*fallback)->value = FreeOldStyleNumber(list);
      AppendNode(list, *fallback);
    }
    text->style = *fallback;
    return true;
  }
  text->style = nullptr;
  for (void* node = FirstNode(list); node && !text->style; node = NextNode(list, node)) {
    TextStyle* s = static_cast<TextStyle*>(node);
    // Without stored styles, texts share a style by size and face. Sizes of 9 with faces 0, 1 and
    // 0 make two styles, and the third text reuses the first.
    if (s->size == old.size && s->face == old.face) text->style = s;
  }
  if (!text->style) {
    TextStyle* s = NewDefaultTextStyle();
    if (!s) RaiseFailure(kErrNoMemory);
    SetTextStyleSize(s, old.size > 0 ? old.size : 9);
    SetTextStyleFace(s, old.face);
    s->value = FreeOldStyleNumber(list);
    AppendNode(list, s);
    text->style = s;
  }
  return true;
}
