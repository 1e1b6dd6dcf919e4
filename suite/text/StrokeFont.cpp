/*
 * Turns the font's text into the table of vector glyphs in gStrokeFont. InitStrokeFont loads the
 * resource and hands its text to ParseStrokeFont, which cuts it into lines and blank-separated
 * tokens and passes each token after the character code to ParseEntry. Glyphs are gathered in a
 * local table and copied out after the last check, so the caller's table gets a whole font or
 * stays as it was. Faults travel up as message texts, and the line number is added on the way.
 */
#include "suite/text/StrokeFont.h"

#include <cstring>

#include "platform/core/Resources.h"

StrokeGlyph gStrokeFont[kStrokeGlyphCount];

namespace {

constexpr StrokeGlyphEntry kEndEntry = {kStrokeEndV, kStrokeEndH};

void FillBlankFont(StrokeGlyph* glyphs) {
  for (int32_t g = 0; g < kStrokeGlyphCount; ++g)
    for (auto& entry : glyphs[g]) entry = kEndEntry;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A decimal number of 1 to 3 digits from the front of text; false otherwise.
bool TakeNumber(std::string_view& text, int32_t* value) {
  // Text and value change only on success. The limit of three digits keeps v at 999 or less, so it
  // cannot overflow: "1234" fails at its fourth digit, while "12,5" gives 12 and leaves ",5" in
  // text.
  size_t n = 0;
  int32_t v = 0;
  while (n < text.size() && IsDigit(text[n])) {
    if (++n > 3) return false;
    v = v * 10 + (text[n - 1] - '0');
  }
  if (n == 0) return false;
  text.remove_prefix(n);
  *value = v;
  return true;
}

// A token for a message: quoted, at most 24 characters, unprintable bytes as "?".
std::string Quote(std::string_view token) {
  std::string out = "\"";
  for (size_t i = 0; i < token.size() && i < 24; ++i) out += (token[i] >= ' ' && token[i] <= '~') ? token[i] : '?';
  if (token.size() > 24) out += "...";
  return out + "\"";
}

std::string LineMessage(int32_t line, const std::string& what) { return "line " + std::to_string(line) + ": " + what; }

// One entry token: "E", "M<v>,<h>" or "L<v>,<h>". The empty string when it
// is good, else what is wrong with it.
std::string ParseEntry(std::string_view token, bool first, StrokeGlyphEntry* entry) {
  std::string quoted = Quote(token);
  // Needs a token of at least one character, which the splitting in ParseStrokeFont guarantees.
  char kind = token[0];
  if (kind == 'E') {
    if (token.size() != 1) return "entry " + quoted + " is not valid (the end entry is \"E\")";
    *entry = kEndEntry;
    return {};
  }
  if (kind != 'M' && kind != 'L') return "entry " + quoted + " is not valid (M<v>,<h>, L<v>,<h> or E expected)";
  std::string_view rest = token.substr(1);
  int32_t v = 0, h = 0;
  // For "M11,2" this takes 11 and finds the comma, then the second number must use up the rest, so
  // "M11," and "M11,2x" both fail. A minus sign is no digit, so neither number can be negative and
  // only upper limits need a check for lines.
  if (!TakeNumber(rest, &v) || rest.empty() || rest[0] != ',') return "entry " + quoted + " is not valid";
  rest.remove_prefix(1);
  if (!TakeNumber(rest, &h) || !rest.empty()) return "entry " + quoted + " is not valid";
  if (v > kStrokeMaxV) return "entry " + quoted + ": height " + std::to_string(v) + " is outside 0..13";
  if (kind == 'M') {
    // A move is stored as a negative position: 0 cannot be told from a line
    // and 9 would be the end mark.
    if (h < 1 || h > kStrokeMaxH - 1)
      return "entry " + quoted + ": a move's position " + std::to_string(h) + " is outside 1..8";
    *entry = {int16_t(v), int16_t(-h)};
  } else {
    // Only a line is refused as the first entry. E has returned already, so a glyph may end at
    // once, as the space does.
    if (first) return "entry " + quoted + ": a glyph starts with a move";
    if (h > kStrokeMaxH) return "entry " + quoted + ": position " + std::to_string(h) + " is outside 0..9";
    *entry = {int16_t(v), int16_t(h)};
  }
  return {};
}

}  // namespace

OSErr ParseStrokeFont(std::string_view text, StrokeGlyph* glyphs, std::string* error) {
  auto fail = [&](const std::string& message) {
    if (error) *error = message;
    return OSErr(kErrInvalidParameter);
  };
  // A UTF-8 byte order mark would otherwise stick to the first token, or hide a comment line's
  // emptiness, and be refused as a character code.
  if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);

  StrokeGlyph font[kStrokeGlyphCount];
  int32_t count = 0;
  int32_t lineNumber = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A last line without a newline gives npos and takes all that is left; otherwise the newline
    // goes too, so text shrinks on each pass and the loop ends.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++lineNumber;
    // IsBlank does not count a carriage return, so one left from a CRLF line end would become part
    // of the last token.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    size_t hash = line.find('#');
    if (hash != std::string_view::npos) line = line.substr(0, hash);

    // Tokens separated by blanks.
    std::string_view tokens[1 + kStrokeGlyphEntries];
    int32_t tokenCount = 0;
    size_t pos = 0;
    while (pos < line.size()) {
      if (IsBlank(line[pos])) {
        ++pos;
        continue;
      }
      size_t start = pos;
      while (pos < line.size() && !IsBlank(line[pos])) ++pos;
      // The array has room for the code and 17 entries, so the check has to stand before the
      // store.
      if (tokenCount == 1 + kStrokeGlyphEntries)
        return fail(LineMessage(lineNumber, "more than 17 entries in the glyph"));
      tokens[tokenCount++] = line.substr(start, pos - start);
    }
    if (tokenCount == 0) continue;

    if (count == kStrokeGlyphCount) return fail(LineMessage(lineNumber, "more than 96 glyphs (codes 32 to 127)"));
    // Codes must run upward from 32 without a gap: with two glyphs read, count is 2 and the next
    // line must start with 34.
    int32_t expected = kStrokeFirstCode + count;
    std::string_view codeText = tokens[0];
    int32_t code = 0;
    if (!TakeNumber(codeText, &code) || !codeText.empty())
      return fail(LineMessage(
          lineNumber, Quote(tokens[0]) + " is not a character code (" + std::to_string(expected) + " expected)"));
    if (code != expected)
      return fail(LineMessage(lineNumber, "character code " + std::to_string(code) + " where " +
                                              std::to_string(expected) + " is expected"));
    int32_t entries = tokenCount - 1;
    if (entries == 0) return fail(LineMessage(lineNumber, "the glyph has no entries"));

    StrokeGlyph& glyph = font[count];
    bool ended = false;
    // Entries the line does not give must be end entries, so the whole glyph is filled before the
    // parsed ones overwrite its front.
    for (int32_t k = 0; k < kStrokeGlyphEntries; ++k) glyph[k] = kEndEntry;
    for (int32_t k = 0; k < entries; ++k) {
      std::string problem = ParseEntry(tokens[1 + k], k == 0, &glyph[k]);
      if (!problem.empty()) return fail(LineMessage(lineNumber, problem));
      // Moves stop at -8, so -9 can only come from E. Entries after the E are still parsed and
      // kept, which lets the space carry its overbar stroke.
      if (glyph[k].h == kStrokeEndH) ended = true;
    }
    if (!ended) return fail(LineMessage(lineNumber, "the glyph has no end entry \"E\""));
    ++count;
  }
  if (count != kStrokeGlyphCount)
    return fail("96 glyphs (codes 32 to 127) expected, " + std::to_string(count) + " found");
  std::memcpy(glyphs, font, sizeof font);
  return noErr;
}

OSErr InitStrokeFont(std::string* error, const char* resource) {
  std::string text;
  std::string problem;
  OSErr err = noErr;
  if (!LoadResourceFile(resource, text)) {
    err = kErrFileNotFound;
    problem = "there is no such resource";
  } else {
    err = ParseStrokeFont(text, gStrokeFont, &problem);
  }
  if (err) {
    // A failed parse leaves the table alone, so a font from an earlier call would stay in use
    // without this.
    FillBlankFont(gStrokeFont);
    if (error) *error = std::string("The stroke font (") + resource + ") cannot be loaded: " + problem;
  }
  return err;
}
