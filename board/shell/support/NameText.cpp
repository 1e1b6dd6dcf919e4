#include "board/shell/support/NameText.h"

#include <cstring>

namespace {
bool IsTrimmed(unsigned char c) { return c == ' ' || c == '\n'; }
}  // namespace

void TrimBlanks(unsigned char* name) {
  int length = name[0];
  int first = 1;
  while (first <= length && IsTrimmed(name[first])) ++first;
  int last = length;
  while (last >= first && IsTrimmed(name[last])) --last;
  int kept = last - first + 1;
  if (kept > 0 && first > 1) std::memmove(name + 1, name + first, size_t(kept));
  name[0] = uint8_t(kept > 0 ? kept : 0);
}

void UnderscoreNameBlanks(unsigned char* name) {
  TrimBlanks(name);
  for (int i = 1; i <= name[0]; ++i)
    if (name[i] == ' ') name[i] = '_';
}

bool LimitStringLength(unsigned char* string, int maximum) {
  if (maximum < 0) maximum = 0;
  if (string[0] <= maximum) return false;
  string[0] = uint8_t(maximum);
  return true;
}
