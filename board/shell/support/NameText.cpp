/*
 * Edits names in place; byte 0 is the length, text starts at byte 1.
 */
#include "board/shell/support/NameText.h"

#include <cstring>

void UnderscoreNameBlanks(unsigned char* name) {
  TrimBlanks(name);
  for (int i = 1; i <= name[0]; ++i)
    if (name[i] == ' ') name[i] = '_';
}

bool LimitStringLength(unsigned char* string, int maximum) {
  if (maximum < 0) maximum = 0;
  if (string[0] <= maximum) return false;
  // Only the length byte changes; the cut characters remain behind it.
  string[0] = uint8_t(maximum);
  return true;
}
