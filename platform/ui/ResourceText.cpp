/*
 * Breaks text into lines, a line into words and quoted texts, and a word into a bounded number.
 * Each function works on its arguments alone, so nothing carries over between calls. Failure is a
 * false return; only the tokenizer adds a reason.
 */
#include "platform/ui/ResourceText.h"

#include <cstdint>

#include "platform/core/Strings.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Clears tokens first, but a failure leaves those read before the bad one in place. A quoted text
// ends at its quote, so "a"b gives two tokens.
bool TokenizeResourceLine(std::string_view line, std::vector<ResourceToken>& tokens, std::string& error,
                          size_t maxText) {
  tokens.clear();
  size_t i = 0;
  while (i < line.size()) {
    char c = line[i];
    if (c == ' ' || c == '\t' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '#') break;
    ResourceToken token;
    if (c == '"') {
      token.quoted = true;
      ++i;
      std::string raw;  // UTF-8 not yet converted
      bool closed = false;
      while (i < line.size()) {
        char d = line[i++];
        if (d == '"') {
          closed = true;
          break;
        }
        if (d != '\\') {
          raw += d;
          continue;
        }
        // A backslash ending the line leaves closed false, so it is reported as a missing closing
        // quote.
        if (i >= line.size()) break;
        char e = line[i++];
        if (e == '"' || e == '\\') {
          raw += e;
        } else if (e == 'n') {
          raw += '\n';
        } else if (e == 't') {
          raw += '\t';
        } else if (e == 'x' && i + 1 < line.size() && HexDigit(line[i]) >= 0 && HexDigit(line[i + 1]) >= 0) {
          // The escape is already a Windows-1252 byte, so the UTF-8 gathered so far is converted
          // first and the byte bypasses conversion: \x41 appends 4 * 16 + 1 = 65, an A.
          token.text += Utf8ToWin1252(raw);
          raw.clear();
          token.text += char(HexDigit(line[i]) * 16 + HexDigit(line[i + 1]));
          i += 2;
        } else {
          error = "bad escape in text";
          return false;
        }
      }
      if (!closed) {
        error = "text without its closing quote";
        return false;
      }
      token.text += Utf8ToWin1252(raw);
      if (token.text.size() > maxText) {
        error = "text longer than " + std::to_string(maxText) + " bytes";
        return false;
      }
    } else {
      // A # inside a word is kept: a#b is one word.
      while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
        if (line[i] == '"') {
          error = "quote inside a word";
          return false;
        }
        token.text += line[i++];
      }
    }
    tokens.push_back(std::move(token));
  }
  return true;
}

bool ParseResourceInt(std::string_view word, int64_t lo, int64_t hi, int64_t& out) {
  // The 19 characters include any sign, leaving a signed number at most 18 digits.
  if (word.empty() || word.size() > 19) return false;
  size_t i = 0;
  bool negative = false;
  if (word[0] == '-' || word[0] == '+') {
    negative = word[0] == '-';
    i = 1;
    if (word.size() == 1) return false;
  }
  int64_t v = 0;
  for (; i < word.size(); ++i) {
    if (word[i] < '0' || word[i] > '9') return false;
    // Nineteen digits can pass the largest 64-bit value; such a number is
    // beyond every range asked for, so it is refused before it overflows.
    if (v > (INT64_MAX - (word[i] - '0')) / 10) return false;
    v = v * 10 + (word[i] - '0');
  }
  // v lies in 0..INT64_MAX here, so negating it cannot overflow.
  if (negative) v = -v;
  if (v < lo || v > hi) return false;
  out = v;
  return true;
}

// Empty lines are kept, but a final LF adds none: "a\n\nb\n" gives "a", "" and "b".
std::vector<std::string> SplitResourceLines(std::string_view text) {
  std::vector<std::string> lines;
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string line(text.substr(pos, end - pos));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = end + 1;
  }
  return lines;
}
