/*
 * Orders and matches names so that digit runs compare by value rather than character by character,
 * putting R2 before R10. Two functions build keys that callers can compare as plain strings, and
 * the comparers walk or split both names directly, returning -1, 0 or 1. The rules differ in
 * letter case, in zero padding and in how much of the name counts, so one ordering cannot stand in
 * for another. Nothing is kept between calls.
 */
#include "kit/text/NaturalOrder.h"

#include <cctype>
#include <cstdint>

#include "platform/core/Strings.h"

namespace {

constexpr size_t kPaddedDigits = 8;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

struct SplitName {
  std::string letters;
  uint64_t number = 0;
  std::string suffix;
};

SplitName Split(std::string_view name) {
  SplitName s;
  size_t i = 0;
  while (i < name.size() && !IsDigit(name[i])) s.letters += UpperAscii(name[i++]);
  while (i < name.size() && IsDigit(name[i])) {
    // Digits are taken only while the number is below 10^12, so it stops at 13 significant digits
    // and cannot overflow; later digits are skipped but still consumed, which keeps them out of
    // the suffix.
    if (s.number < 1000000000000ull) s.number = s.number * 10 + uint64_t(name[i] - '0');
    ++i;
  }
  while (i < name.size() && !IsDigit(name[i])) s.suffix += UpperAscii(name[i++]);
  return s;
}

}  // namespace

std::string NaturalKey(std::string_view name) {
  std::string key;
  for (size_t i = 0; i < name.size();) {
    if (!IsDigit(name[i])) {
      key += UpperAscii(name[i++]);
      continue;
    }
    size_t end = i;
    while (end < name.size() && IsDigit(name[end])) ++end;
    std::string_view run = name.substr(i, end - i);
    if (run.size() <= kPaddedDigits) {
      key.append(kPaddedDigits - run.size(), '0');
      key.append(run);
    } else {
      // Leading zeros go first, keeping at least one digit, so 000000012 gets the same key as 12:
      // 00000012.
      size_t first = 0;
      while (first + 1 < run.size() && run[first] == '0') ++first;
      std::string_view digits = run.substr(first);
      if (digits.size() <= kPaddedDigits) {
        key.append(kPaddedDigits - digits.size(), '0');
        key.append(digits);
      } else {
        const size_t length = std::min<size_t>(digits.size(), 99);
        // A colon sorts just after 9, which puts these numbers behind the padded ones. The
        // two-digit length then ranks them by size before their digits do: 123456789 becomes
        // :09123456789.
        key += ':';
        key += char('0' + length / 10);
        key += char('0' + length % 10);
        key.append(digits);
      }
    }
    i = end;
  }
  const size_t begin = key.find_first_not_of(' ');
  if (begin == std::string::npos) return std::string();
  return key.substr(begin, key.find_last_not_of(' ') - begin + 1);
}

// Letters decide first, then the number, then the suffix up to the next digit. A result of 0 does
// not mean identical text: R1 and r01 tie.
int CompareNamesNatural(std::string_view a, std::string_view b) {
  const SplitName x = Split(a), y = Split(b);
  if (int c = x.letters.compare(y.letters)) return c < 0 ? -1 : 1;
  if (x.number != y.number) return x.number < y.number ? -1 : 1;
  if (int c = x.suffix.compare(y.suffix)) return c < 0 ? -1 : 1;
  return 0;
}

// An empty search text matches every name when partial, otherwise only an empty name.
bool MatchFindText(std::string_view searchText, std::string_view name, bool partial) {
  std::string upper(name);
  for (char& c : upper) c = UpperAscii(c);
  std::string search(searchText);
  for (char& c : search) c = UpperAscii(c);
  return partial ? upper.find(search) != std::string::npos : upper == search;
}

int CompareLabelsNatural(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    unsigned char ca = static_cast<unsigned char>(a[i]), cb = static_cast<unsigned char>(b[j]);
    if (std::isdigit(ca) && std::isdigit(cb)) {
      size_t si = i, sj = j;
      while (si < a.size() && a[si] == '0') ++si;
      while (sj < b.size() && b[sj] == '0') ++sj;
      size_t ei = si, ej = sj;
      while (ei < a.size() && std::isdigit(static_cast<unsigned char>(a[ei]))) ++ei;
      while (ej < b.size() && std::isdigit(static_cast<unsigned char>(b[ej]))) ++ej;
      // With leading zeros skipped, the longer run is the larger number, so runs of any length
      // compare without conversion. A run of zeros has length 0 and sorts before other numbers.
      if (ei - si != ej - sj) return ei - si < ej - sj ? -1 : 1;
      int c = a.compare(si, ei - si, b, sj, ej - sj);
      if (c) return c < 0 ? -1 : 1;
      i = ei;
      j = ej;
      continue;
    }
    int la = uint8_t(LowerAscii(char(ca))), lb = uint8_t(LowerAscii(char(cb)));
    if (la != lb) return la < lb ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

namespace {

// The bytes of WidenDigitRuns(text), one at a time.
class WidenedBytes {
 public:
  explicit WidenedBytes(std::string_view text) : text_(text) {}
  // The next byte, or -1 past the end.
  int Next() {
    if (zeros_ > 0) {
      --zeros_;
      return '0';
    }
    if (at_ >= text_.size()) return -1;
    // A run is measured only on reaching its first digit; without the runEnd_ test its remaining
    // digits would be padded again.
    if (at_ >= runEnd_ && IsAsciiDigit(text_[at_])) {
      runEnd_ = at_;
      while (runEnd_ < text_.size() && IsAsciiDigit(text_[runEnd_])) ++runEnd_;
      if (runEnd_ - at_ < 10) {
        // One zero is returned right here, hence the minus one: for 7, eight more follow and then
        // the digit, ten characters in all.
        zeros_ = int(10 - (runEnd_ - at_)) - 1;
        return '0';
      }
    }
    return static_cast<unsigned char>(text_[at_++]);
  }

 private:
  static bool IsAsciiDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
  std::string_view text_;
  size_t at_ = 0;
  size_t runEnd_ = 0;  // the end of the digit run being given out
  int zeros_ = 0;      // zeros still to give before it
};

}  // namespace

// Gives the order of the two WidenDigitRuns keys without building them. The end marker -1 is below
// every byte, so a prefix sorts first.
int CompareWidenedDigitRuns(std::string_view a, std::string_view b) {
  WidenedBytes x(a), y(b);
  for (;;) {
    const int p = x.Next(), q = y.Next();
    if (p != q) return p < q ? -1 : 1;
    if (p < 0) return 0;
  }
}

std::string WidenDigitRuns(std::string_view s) {
  std::string key;
  for (size_t i = 0; i < s.size();) {
    if (!std::isdigit(static_cast<unsigned char>(s[i]))) {
      key += s[i++];
      continue;
    }
    size_t end = i;
    while (end < s.size() && std::isdigit(static_cast<unsigned char>(s[end]))) ++end;
    if (end - i < 10) key.append(10 - (end - i), '0');
    key.append(s, i, end - i);
    i = end;
  }
  return key;
}
