// Basic types of the platform layer: result codes, handles, strings, geometry.
#pragma once

#include <cstddef>
#include <cstdint>

using SInt8 = int8_t;
using UInt8 = uint8_t;
using SInt16 = int16_t;
using UInt16 = uint16_t;
using SInt32 = int32_t;
using UInt32 = uint32_t;
using Byte = uint8_t;
using Boolean = uint8_t;

// A result code: 0 success, else one of the codes below or a file-system code.
using OSErr = int32_t;

// A four-character code held as a 32-bit number, first character most significant.
using OSType = uint32_t;

constexpr OSType FourCC(const char (&s)[5]) {
  return (OSType(uint8_t(s[0])) << 24) | (OSType(uint8_t(s[1])) << 16) | (OSType(uint8_t(s[2])) << 8) |
         OSType(uint8_t(s[3]));
}

// A plain (non-relocatable) block.
using Ptr = char*;

// A relocatable block: a 32-bit reference into the master-pointer table.
// 0 is no block. HandleData() gives the block's current address.
using Handle = uint32_t;

// Sizes of blocks and counts of bytes.
using Size = int32_t;

// Length-prefixed strings: a length byte and at most 255 bytes of text.
using Str255 = unsigned char[256];
using Str63 = unsigned char[64];
using Str31 = unsigned char[32];
using StringPtr = unsigned char*;
using ConstStringPtr = const unsigned char*;

#pragma pack(push, 2)
struct Point {
  int16_t v;
  int16_t h;
};
struct Rect {
  int16_t top;
  int16_t left;
  int16_t bottom;
  int16_t right;
};
#pragma pack(pop)
static_assert(sizeof(Point) == 4);
static_assert(sizeof(Rect) == 8);

// Result codes shared by every program.
enum : OSErr {
  noErr = 0,
  kErrFileNotFound = 2,
  kErrPathNotFound = 3,
  kErrTooManyOpenFiles = 4,
  kErrAccessDenied = 5,   // also: a write to a file opened read-only
  kErrInvalidHandle = 6,  // not a file stream, or file not open
  kErrNoMemory = 8,
  kErrWriteFault = 29,
  kErrReadFault = 30,  // a read from a counting stream
  kErrSharingViolation = 32,
  kErrEndOfFile = 38,
  kErrFileExists = 80,
  kErrInvalidParameter = 87,  // also: an invalid size
  kErrDiskFull = 112,
  kErrInvalidName = 123,
  kErrNegativeSeek = 131,
  kErrFileTooLarge = 223,     // 2 GB or more: beyond the 32-bit positions of the files
  kErrCancelled = 995,        // cancelled by the user, or already reported
  kErrDeviceIO = 1117,        // the disk reported an input/output error
  kErrNotOwnFile = 1307,      // a file the program adds to belongs to another user
  kErrNotRegularFile = 1920,  // a folder, pipe, socket or device where a file belongs
  kErrLinkRefused = 1921,     // a symbolic link where a link is not followed
};
