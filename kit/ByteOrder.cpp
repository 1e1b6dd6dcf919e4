/*
 * Reverses the bytes of record fields in place, guided by a template of field letters with
 * optional counts. WalkTemplate parses the template for both SwapByTemplate and TemplateSize, so
 * the bytes swapped over and the size reported agree. Swapping twice restores the record.
 */
#include "kit/ByteOrder.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Strings.h"

namespace {

void Reverse(uint8_t* p, int n) { std::reverse(p, p + n); }

int32_t FieldWidth(char letter) {
  switch (letter) {
    case 'L':
      return 4;
    case 'W':
      return 2;
    case 'F':
      return 8;
    default:
      return 1;
  }
}

// Walks a template, calling run(letter, count) for each pending run.
template <typename Run>
void WalkTemplate(const char* templ, Run&& run) {
  // A run is held back until the next letter or the end, because its count follows the letter:
  // "W3L" runs W with 3, then L with 1, 10 bytes in all.
  char letter = 0;
  int32_t count = 0;
  const char* p = templ;
  for (;;) {
    char c = *p++;
    while (c >= '0' && c <= '9') {
      int32_t n = 0;
      while (c >= '0' && c <= '9') {
        // Further digits are dropped once n has nine, so it cannot overflow 32 bits.
        if (n < 100000000) n = n * 10 + (c - '0');
        c = *p++;
      }
      count = n;
    }
    if (c == 0) {
      if (letter) run(letter, count);
      return;
    }
    if (c == ' ') continue;
    if (letter) run(letter, count);
    letter = UpperAscii(c);
    count = 1;
  }
}

}  // namespace

void SwapTemplateRun(uint8_t** cursor, char letter, int32_t count) {
  letter = UpperAscii(letter);
  int32_t width = FieldWidth(letter);
  // A count of 0 leaves the cursor where it is.
  if (count <= 0) return;
  // One-byte fields, which include unknown letters, are only stepped over.
  if (width > 1)
    for (int32_t i = 0; i < count; ++i) Reverse(*cursor + i * width, width);
  *cursor += count * width;
}

void SwapByTemplate(void* record, const char* templ) {
  auto* cursor = static_cast<uint8_t*>(record);
  WalkTemplate(templ, [&](char letter, int32_t count) { SwapTemplateRun(&cursor, letter, count); });
}

int32_t TemplateSize(const char* templ) {
  int32_t size = 0;
  WalkTemplate(templ, [&](char letter, int32_t count) { size += FieldWidth(letter) * count; });
  return size;
}

void SwapWord(void* p) { Reverse(static_cast<uint8_t*>(p), 2); }
void SwapLong(void* p) { Reverse(static_cast<uint8_t*>(p), 4); }

void SwapWords(void* p, int32_t length) {
  auto* b = static_cast<uint8_t*>(p);
  // An odd last byte stays untouched: length 5 swaps two pairs.
  for (int32_t i = 0; i + 2 <= length; i += 2) Reverse(b + i, 2);
}
void SwapLongs(void* p, int32_t length) {
  auto* b = static_cast<uint8_t*>(p);
  for (int32_t i = 0; i + 4 <= length; i += 4) Reverse(b + i, 4);
}
