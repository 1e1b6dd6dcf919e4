// The records of older sheets and symbol libraries (format versions 800 to
// 863), big-endian, read for conversion into the current ones. A reader of an
// old file holds its bytes and walks them with an OldRecordReader, which
// refuses every read past the end with kErrEndOfFile through the failure
// frames, so a count, length or offset taken from the file can never reach
// outside it.
//
//   OSErr err = ArmFailureFrame([&] {
//     OldRecordReader in(bytes.data(), bytes.size());
//     in.Seek(entryOffset);
//     uint16_t flags = in.Word();
//     SheetElement* e = ReadOldElement(&in, oldestLayout);
//     ...
//   });
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "schematic/database/records/SheetRecords.h"

// A bounded big-endian cursor over an old file's bytes.
class OldRecordReader {
 public:
  OldRecordReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t Position() const { return at_; }
  size_t Size() const { return size_; }
  size_t Left() const { return size_ - at_; }
  // Past the end: kErrEndOfFile, and the reason noted.
  void Seek(size_t at);
  void Skip(size_t count);
  uint8_t Byte();
  uint16_t Word();
  uint32_t Long();
  void Take(void* to, size_t count);
  const uint8_t* Here() const { return data_ + at_; }

 private:
  void Need(size_t count);
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// Why the last old record was refused (the text of the damage raised).
const char* OldRecordDamageReason();
// Notes the reason of damage found outside a failure frame.
void NoteOldRecordDamage(const char* reason);
// Notes the reason and raises kErrEndOfFile: an old record that does not hold
// what it says is treated like one that ends early.
[[noreturn]] void OldRecordDamaged(const char* reason);

// Characters 128 to 255 of the old character set become the plain character
// the old programs showed for them; 0 to 127 stay.
uint8_t TranslateOldCharacter(uint8_t c);
// True when any character changed.
bool TranslateOldText(std::string* text);

// The face bits of an old style record in the current arrangement: bits 0x03
// kept, bits 0x1C moved up by two places.
int32_t StoredFaceFromOldFace(uint8_t face);

// Reads one old graphic element (a 32-bit size, then the stored element in
// the big-endian order) into a new element in memory order: in the oldest
// layout a NODE is converted (flag 0x0001 cleared, pen 1, six data words, the
// pin code mapped), every POLY point has its two words exchanged, and every
// element gets flag 0x4000. Damage raises kErrEndOfFile; none when memory is
// short (kErrNoMemory is raised).
SheetElement* ReadOldElement(OldRecordReader* in, bool oldestLayout);

// Reads one old text style record (a 32-bit total length counting itself, the
// size, the face byte, the style number and the font name) into a new style
// of the number; kErrNoMemory is raised when memory is short.
TextStyle* ReadOldTextStyle(OldRecordReader* in);

// The fields of an old text record (34 bytes).
struct OldTextRecord {
  uint16_t word0;  // version 800: the string's pool offset; later the second string's length
  int16_t ownerId;
  uint8_t flags[2];
  int16_t ownerNumber;
  int16_t kind;
  uint16_t length;
  int16_t styleNumber;
  int16_t size;
  uint8_t face;
  Rect bounds;
  uint32_t stringOffset;
  uint32_t secondOffset;
};
constexpr size_t kOldTextRecordSize = 34;
// recordSize bytes (26 in the oldest layout, which ends after the rectangle)
// read; the fields not held stay 0.
OldTextRecord ReadOldTextRecord(OldRecordReader* in, size_t recordSize);

// The text of an old record as a sheet text: the string tokens rebased by
// base on the pool the old pool's bytes were appended to (poolLength of
// them: a string reaching past them is damage), the second string only after
// version 800 with flag 0x4000; the rectangle moved by one point against its
// turn. The style is left to the caller.
void FillTextFromOld(const OldTextRecord& old, bool version800, int32_t base, uint32_t poolLength, SheetText* text);

// Gives an old text its style from the list. With a style section
// (hasStyles) the style of its number; a number the list lacks gets a copy
// of the default style, added to the list once (*fallback, none at first).
// Without one a style of the record's own size and face, found in the list
// or added. True when the text's bounds must be computed anew: it did not
// find the style it named. kErrNoMemory is raised.
bool ChooseOldTextStyle(TextStyleList list, bool hasStyles, const OldTextRecord& old, const TextStyle* defaultStyle,
                        TextStyle** fallback, SheetText* text);
// A style number the list does not use.
int32_t FreeOldStyleNumber(TextStyleList list);

// Appends raw bytes to a pool; the pool's length before them (the base of the
// old offsets). kErrNoMemory is raised when it cannot grow.
int32_t AppendOldPoolBytes(StringPool pool, const uint8_t* bytes, size_t count);
