/*
 * Converts text between length-prefixed strings, C strings, std::string and UTF-8, and reads and
 * writes numbers in it. A length-prefixed string keeps its length in byte 0 and its text from byte
 * 1, so text that enters one is cut at 255 bytes. The functions share no changing state; the two
 * code-page conversions share one table, read forwards by one and searched backwards by the other.
 * Comparisons without case fold through UpperAscii, so bytes above 127 must match exactly.
 */
#include "platform/core/Strings.h"

#include <charconv>
#include <cstring>

// A null src gives an empty string. The text moves before the length byte is stored, so src and
// dst may be the same buffer; storing the length first would overwrite the first character.
void CToPStr(const char* src, unsigned char* dst) {
  size_t n = src ? std::strlen(src) : 0;
  if (n > 255) n = 255;
  std::memmove(dst + 1, src, n);
  dst[0] = uint8_t(n);
}

void StringToPStr(std::string_view src, unsigned char* dst) {
  size_t n = src.size() > 255 ? 255 : src.size();
  std::memmove(dst + 1, src.data(), n);
  dst[0] = uint8_t(n);
}

// The length is read before anything moves, so the conversion also works in place. A full string
// needs 255 bytes and the terminator.
void PToCStr(const unsigned char* src, char* dst) {
  size_t n = src[0];
  std::memmove(dst, src + 1, n);
  dst[n] = 0;
}

std::string PStrToString(const unsigned char* src) {
  return std::string(reinterpret_cast<const char*>(src + 1), src[0]);
}

void PStrCopy(unsigned char* dst, const unsigned char* src) { std::memmove(dst, src, size_t(src[0]) + 1); }

void PStrCat(unsigned char* dst, const unsigned char* src) {
  // With 250 bytes in dst and 10 in src, room is 5: five bytes are added and the length stops at
  // 255 instead of wrapping.
  size_t room = 255 - dst[0];
  size_t n = src[0] < room ? src[0] : room;
  std::memmove(dst + 1 + dst[0], src + 1, n);
  dst[0] = uint8_t(dst[0] + n);
}

void PStrCatC(unsigned char* dst, const char* src) {
  unsigned char tmp[256];
  CToPStr(src, tmp);
  PStrCat(dst, tmp);
}

bool PStrEqual(const unsigned char* a, const unsigned char* b) {
  return a[0] == b[0] && std::memcmp(a + 1, b + 1, a[0]) == 0;
}

bool PStrEqualNoCase(const unsigned char* a, const unsigned char* b) {
  if (a[0] != b[0]) return false;
  for (int i = 1; i <= a[0]; ++i)
    if (UpperAscii(char(a[i])) != UpperAscii(char(b[i]))) return false;
  return true;
}

void PStrToUpper(unsigned char* s) {
  for (int i = 1; i <= s[0]; ++i) s[i] = uint8_t(UpperAscii(char(s[i])));
}

std::string UpperAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = UpperAscii(c);
  return out;
}

std::string TrimBlanks(std::string_view text) {
  size_t a = text.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  size_t b = text.find_last_not_of(' ');
  return std::string(text.substr(a, b - a + 1));
}

// For "  ab" and a line feed, length is 5, first stops at 3 and last at 4, so two bytes move to
// the front. A name of blanks alone leaves first one past last, and the length becomes 0.
void TrimBlanks(unsigned char* name) {
  auto trimmed = [](unsigned char c) { return c == ' ' || c == '\n'; };
  int length = name[0];
  int first = 1;
  while (first <= length && trimmed(name[first])) ++first;
  int last = length;
  while (last >= first && trimmed(name[last])) --last;
  int kept = last - first + 1;
  if (kept > 0 && first > 1) std::memmove(name + 1, name + first, size_t(kept));
  name[0] = uint8_t(kept > 0 ? kept : 0);
}

bool EndsWithNoCase(std::string_view text, std::string_view ending) {
  if (text.size() < ending.size()) return false;
  std::string_view tail = text.substr(text.size() - ending.size());
  for (size_t i = 0; i < ending.size(); ++i)
    if (UpperAscii(tail[i]) != UpperAscii(ending[i])) return false;
  return true;
}

void NumToString(int32_t n, unsigned char* dst) {
  std::string text = std::to_string(n);
  StringToPStr(text, dst);
}

// *n is written even when the result is false: "12x" stores 12 and returns false.
bool StringToNum(const unsigned char* src, int32_t* n) {
  int i = 1, end = src[0];
  while (i <= end && src[i] == ' ') ++i;
  bool negative = false;
  if (i <= end && (src[i] == '-' || src[i] == '+')) negative = src[i++] == '-';
  int64_t value = 0;
  int digits = 0;
  while (i <= end && src[i] >= '0' && src[i] <= '9') {
    // Digits past 2^32 are consumed but no longer added, which keeps value far from 64-bit
    // overflow and still beyond the clamp below. "99999999999" stops growing at 9999999999 and
    // gives INT32_MAX.
    if (value < 0x100000000LL) value = value * 10 + (src[i] - '0');
    ++i;
    ++digits;
  }
  while (i <= end && src[i] == ' ') ++i;
  if (negative) value = -value;
  if (value > INT32_MAX) value = INT32_MAX;
  if (value < INT32_MIN) value = INT32_MIN;
  *n = int32_t(value);
  return digits > 0 && i > end;
}

namespace {
// Code points of 0x80..0x9F in Windows-1252; 0 where the byte is undefined.
const char16_t kHigh1252[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Handles code points up to 0xFFFF, enough for the table above. 0x20AC becomes the bytes E2 82 AC.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += char(cp);
  } else if (cp < 0x800) {
    out += char(0xC0 | (cp >> 6));
    out += char(0x80 | (cp & 0x3F));
  } else {
    out += char(0xE0 | (cp >> 12));
    out += char(0x80 | ((cp >> 6) & 0x3F));
    out += char(0x80 | (cp & 0x3F));
  }
}
}  // namespace

std::string Win1252ToUtf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (unsigned char c : bytes) {
    uint32_t cp = c;
    // An undefined byte keeps its own value as the code point, so 0x81 becomes U+0081.
    if (c >= 0x80 && c < 0xA0) cp = kHigh1252[c - 0x80] ? kHigh1252[c - 0x80] : c;
    AppendUtf8(out, cp);
  }
  return out;
}

std::string Utf8ToWin1252(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (size_t i = 0; i < utf8.size();) {
    unsigned char c = utf8[i];
    uint32_t cp;
    size_t len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c & 0xE0) == 0xC0) {
      cp = c & 0x1F;
      len = 2;
    } else if ((c & 0xF0) == 0xE0) {
      cp = c & 0x0F;
      len = 3;
    } else if ((c & 0xF8) == 0xF0) {
      cp = c & 0x07;
      len = 4;
    } else {
      // A byte that cannot start a sequence costs one '?' and one step, and decoding resumes at
      // the next byte.
      out += '?';
      ++i;
      continue;
    }
    // A sequence cut off by the end of the text becomes a single '?', and its remaining bytes are
    // not looked at.
    if (i + len > utf8.size()) {
      out += '?';
      break;
    }
    for (size_t k = 1; k < len; ++k) cp = (cp << 6) | (uint8_t(utf8[i + k]) & 0x3F);
    i += len;
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) {
      out += char(cp);
      continue;
    }
    char mapped = '?';
    for (int k = 0; k < 32; ++k)
      if (kHigh1252[k] && kHigh1252[k] == cp) mapped = char(0x80 + k);
    out += mapped;
  }
  return out;
}

double TextToDoubleC(std::string_view text, size_t* used) {
  size_t i = 0;
  // from_chars skips no blanks and takes no leading '+', so both are consumed here first.
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r' ||
                             text[i] == '\v' || text[i] == '\f'))
    ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  double value = 0;
  // from_chars is the C rules by definition: no locale is consulted.
  auto [end, error] = std::from_chars(text.data() + i, text.data() + text.size(), value, std::chars_format::general);
  if (end == text.data() + i) {
    if (used) *used = 0;
    return 0;
  }
  // The count starts at the beginning of text and so includes the blanks and sign: "  -1.5mm"
  // gives -1.5 and 6.
  if (used) *used = size_t(end - text.data());
  (void)error;  // out of range: from_chars leaves value 0; the text still was a number
  return negative ? -value : value;
}
