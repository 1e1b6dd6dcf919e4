/*
 * Judges a file by its first 512 bytes, by a keyword or by the kind of text they hold, and cuts
 * suffixes off names. The file versions read one head, close the file and pass the bytes to the
 * memory versions, so both follow the same rules.
 */
#include "kit/files/FileSniffing.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "platform/core/Strings.h"

bool HeadBytesHoldKeyword(const void* bytes, size_t count, const char* keyword) {
  const size_t keywordLength = keyword ? std::strlen(keyword) : 0;
  // An empty keyword would be found in any bytes, so it is refused.
  if (keywordLength == 0) return false;
  char head[kSniffedHeadBytes] = {};
  count = std::min<size_t>(count, sizeof head);
  std::memcpy(head, bytes, count);
  for (size_t i = 0; i < count; ++i) head[i] = UpperAscii(head[i]);
  return std::search(head, head + count, keyword, keyword + keywordLength) != head + count;
}

bool ReadFileHeadBytes(const FSSpec* spec, const char* keyword, SniffErrorProc showError) {
  if (!spec) return false;
  int16_t file = 0;
  OSErr err = FSpOpenDF(spec, fsRdPerm, &file);
  char head[kSniffedHeadBytes] = {};
  int32_t count = sizeof head;
  if (!err) {
    err = FSRead(file, &count, head);
    FSClose(file);
    if (err == kErrEndOfFile) err = 0;  // a short file is read as far as it goes
  }
  if (err) {
    if (showError) showError(err);
    return false;
  }
  return HeadBytesHoldKeyword(head, size_t(std::max(0, count)), keyword);
}

TextHead ClassifyTextHead(const void* bytes, size_t count) {
  const auto* b = static_cast<const uint8_t*>(bytes);
  if (!b || count == 0) return TextHead::kEmpty;
  if (count >= 2 && ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF))) return TextHead::kUtf16;
  // Bytes from 128 up count as text too.
  auto text = [](uint8_t c) { return c >= 32 || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; };
  // Zeros at even offsets are big-endian text, at odd offsets little-endian: 41 00 42 00 keeps
  // oddZeros, while 41 00 01 00 loses it at the 01 and is kOther. A single byte shows no pattern,
  // hence the count of 2.
  bool all = true, evenZeros = count >= 2, oddZeros = count >= 2;
  for (size_t i = 0; i < count; ++i) {
    all = all && text(b[i]);
    const bool zero = b[i] == 0;
    if (i % 2 == 0) {
      evenZeros = evenZeros && zero;
      oddZeros = oddZeros && text(b[i]);
    } else {
      oddZeros = oddZeros && zero;
      evenZeros = evenZeros && text(b[i]);
    }
  }
  if (all) return TextHead::kText;
  return evenZeros || oddZeros ? TextHead::kUtf16 : TextHead::kOther;
}

TextHead ClassifyFileTextHead(const FSSpec* spec) {
  int16_t file = 0;
  if (!spec || FSpOpenDF(spec, fsRdPerm, &file)) return TextHead::kOther;
  char head[kSniffedHeadBytes];
  int32_t count = sizeof head;
  const OSErr err = FSRead(file, &count, head);
  FSClose(file);
  if (err && err != kErrEndOfFile) return TextHead::kOther;
  return ClassifyTextHead(head, size_t(std::max(0, count)));
}

bool StripFileSuffix(const char* suffix, char* name) {
  if (!name) return false;
  const size_t length = std::strlen(name);
  const size_t suffixLength = suffix ? std::strlen(suffix) : 0;
  if (suffixLength == 0) {
    // "a.b.c" becomes "a", and a name that starts with a dot becomes empty.
    char* dot = std::strchr(name, '.');
    if (dot) *dot = 0;
    return dot != nullptr;
  }
  // A name that is nothing but the suffix stays whole.
  if (length <= suffixLength) return false;
  for (size_t i = 0; i < suffixLength; ++i)
    if (UpperAscii(name[length - suffixLength + i]) != UpperAscii(suffix[i])) return false;
  name[length - suffixLength] = 0;
  return true;
}
