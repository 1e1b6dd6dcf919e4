#include "board/database/files/FileSniffing.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "board/database/records/ShellHooks.h"

bool HeadBytesHoldKeyword(const void* bytes, size_t count, const char* keyword) {
  const size_t keywordLength = keyword ? std::strlen(keyword) : 0;
  if (keywordLength == 0) return false;
  char head[kSniffedHeadBytes] = {};
  count = std::min<size_t>(count, sizeof head);
  std::memcpy(head, bytes, count);
  for (size_t i = 0; i < count; ++i)
    if (head[i] >= 'a' && head[i] <= 'z') head[i] = char(head[i] - 'a' + 'A');
  return std::search(head, head + count, keyword, keyword + keywordLength) != head + count;
}

bool ReadFileHeadBytes(const FSSpec* spec, const char* keyword) {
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
    if (gShowErrorCodeAlertHook) gShowErrorCodeAlertHook(err);
    return false;
  }
  return HeadBytesHoldKeyword(head, size_t(std::max(0, count)), keyword);
}

void StripFileSuffix(const char* suffix, char* name) {
  if (!name) return;
  const size_t length = std::strlen(name);
  const size_t suffixLength = suffix ? std::strlen(suffix) : 0;
  if (suffixLength == 0) {
    if (char* dot = std::strchr(name, '.')) *dot = 0;
    return;
  }
  if (length <= suffixLength) return;
  for (size_t i = 0; i < suffixLength; ++i)
    if (std::toupper(uint8_t(name[length - suffixLength + i])) != std::toupper(uint8_t(suffix[i])))
      return;
  name[length - suffixLength] = 0;
}
