// The file tag: the 32-byte header at the start of the suite's document files.
// It names the file's type and format version and tells a reader the byte
// order of everything after it. Tags are written in memory order
// (little-endian); a big-endian tag (marker 0) is converted on reading, and
// the caller then flags its stream swapped so that later records convert too.
#pragma once

#include "kit/DataStream.h"

// Short header, unknown byte-order marker or wrong tag: a file of another kind.
constexpr OSErr kErrBadFileTag = 0x20002B5C;

constexpr OSType kFileTagCode = FourCC("LEAD");
constexpr int32_t kFileTagSize = 32;

#pragma pack(push, 2)
struct FileTag {
  uint16_t version;    // the file format's version
  uint16_t byteOrder;  // 0xFFFF in files written here; 0 in big-endian files
  OSType fileType;     // four characters, the first in the most significant byte
  OSType tag;          // kFileTagCode
  int32_t headerSize;  // offset of the file's body
  uint8_t reserved[16];
};
#pragma pack(pop)
static_assert(sizeof(FileTag) == 32);
static_assert(offsetof(FileTag, byteOrder) == 2);
static_assert(offsetof(FileTag, fileType) == 4);
static_assert(offsetof(FileTag, tag) == 8);
static_assert(offsetof(FileTag, headerSize) == 12);
static_assert(offsetof(FileTag, reserved) == 16);

// Conversion of the first 16 bytes of a big-endian tag.
constexpr const char* kFileTagTemplate = "WB2L3";

// Seeks to 0 and writes the tag; the seek's or the write's code.
OSErr WriteFileTag(StreamRef stream, OSType fileType, uint16_t version);
// Reads and checks the tag and leaves the stream at the body. The swapped flag
// tells whether the file is in the other byte order; the stream's own flag is
// left alone. Type and version are the caller's to judge.
OSErr ReadFileTag(StreamRef stream, OSType* fileType, uint16_t* version, Boolean* swapped);
