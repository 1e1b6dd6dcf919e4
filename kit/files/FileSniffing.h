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

// With a suffix: cuts the name before it when the name ends with it (compared
// without regard to case) and is longer. With an empty suffix: cuts the name
// at its first "." (a name without one stays). True when it cut.
bool StripFileSuffix(const char* suffix, char* name);
