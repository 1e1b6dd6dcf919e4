// Telling what a file is by its first bytes, and cutting suffixes off names.
//
//   if (ReadFileHeadBytes(&spec, "*QUORL_LAMINA_LAYOUT", ShowErrorCode)) ... an ASCII design
//   StripFileSuffix(".QBD", name);  // "board.qbd" becomes "board"
#pragma once

#include <cstddef>

#include "platform/core/Files.h"

constexpr int32_t kSniffedHeadBytes = 512;

// Shows the code of a file error the way the calling program shows them.
using SniffErrorProc = void (*)(OSErr code);

// True when the keyword occurs in the file's first 512 bytes, the file's
// lower-case letters read as upper case (so the keyword is given in capitals).
// A shorter file is read as far as it goes. Any other error is handed to
// showError (when given) and gives false.
bool ReadFileHeadBytes(const FSSpec* spec, const char* keyword, SniffErrorProc showError);
// The same test on bytes already read (at most the first 512 count).
bool HeadBytesHoldKeyword(const void* bytes, size_t count, const char* keyword);

// What the first bytes of a file hold, for a reader of text in single bytes:
// nothing; text (no byte below 32 but tab, line feed, vertical tab, form
// feed and carriage return); UTF-16 text (a byte-order mark, or a zero in
// every other byte while the bytes between are text); or anything else.
enum class TextHead { kEmpty, kText, kUtf16, kOther };
TextHead ClassifyTextHead(const void* bytes, size_t count);
// The same on a file's first 512 bytes; kOther when it cannot be read.
TextHead ClassifyFileTextHead(const FSSpec* spec);

// With a suffix: cuts the name before it when the name ends with it (compared
// without regard to case) and is longer. With an empty suffix: cuts the name
// at its first "." (a name without one stays). True when it cut.
bool StripFileSuffix(const char* suffix, char* name);
