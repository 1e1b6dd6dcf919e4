// Reader of XDLG layout files (the format is described in docs/resources.md):
//
//   dialog <width> <height> "<title>"
//   <number> <kind> <left> <top> <width> <height> "<text>" [option ...]
//
// The text is our own resource, but it is still read as untrusted input: every
// number is range-checked and nothing is allocated from a count in the file.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Resources.h"
#include "platform/core/Strings.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/ResourceText.h"

namespace {

// Bounds both the memory a layout can take and the search for duplicate numbers, which compares
// each new item with the ones before it.
constexpr size_t kMaxLayoutItems = 1000;
constexpr size_t kMaxLayoutText = 255;

using Token = ResourceToken;

bool Tokenize(std::string_view line, std::vector<Token>& tokens, std::string& error) {
  return TokenizeResourceLine(line, tokens, error, kMaxLayoutText);
}

// Leaves out untouched on failure. The bounds are 32-bit, so a value that passed them survives the
// narrowing from 64 bits.
bool ParseInt(std::string_view word, int32_t lo, int32_t hi, int32_t& out) {
  int64_t value = 0;
  if (!ParseResourceInt(word, lo, hi, value)) return false;
  out = int32_t(value);
  return true;
}

// The match is exact, so "Button" is refused; kind is left as it was when no word fits.
bool KindFromWord(std::string_view word, DialogItemKind& kind) {
  static const struct {
    const char* word;
    DialogItemKind kind;
  } kKinds[] = {
      {"button", kButtonDialogItem}, {"check", kCheckBoxDialogItem}, {"radio", kRadioDialogItem},
      {"edit", kEditDialogItem},     {"static", kStaticDialogItem},  {"group", kGroupDialogItem},
      {"list", kListDialogItem},     {"user", kUserDialogItem},      {"picture", kPictureDialogItem},
      {"icon", kIconDialogItem},
  };
  for (const auto& k : kKinds) {
    if (word == k.word) {
      kind = k.kind;
      return true;
    }
  }
  return false;
}

// Needs item.kind to be set already, because options such as "multi" count for one kind only: on a
// button it is reported as unknown, just as a misspelt word is.
bool ParseOption(const Token& token, DialogItem& item, std::string& error) {
  std::string_view word = token.text;
  if (token.quoted) {
    error = "a second text on the line";
    return false;
  }
  size_t eq = word.find('=');
  // With no '=' the position is npos and the whole word becomes the name. "group=3" gives "group"
  // and "3", while "group=" keeps hasValue true with an empty value, so it goes to the number
  // check and not to the plain words.
  std::string_view name = word.substr(0, eq);
  std::string_view value = eq == std::string_view::npos ? std::string_view() : word.substr(eq + 1);
  bool hasValue = eq != std::string_view::npos;
  int32_t n = 0;
  if (!hasValue) {
    if (name == "disabled") {
      item.enabled = false;
    } else if (name == "hidden") {
      item.visible = false;
    } else if (name == "multi" && item.kind == kListDialogItem) {
      item.listOptions |= kListMultipleRows;
    } else if (name == "checks" && item.kind == kListDialogItem) {
      item.listOptions |= kListCheckMarks;
    } else if (name == "multiline" && item.kind == kEditDialogItem) {
      item.multiline = true;
    } else {
      error = "unknown option '" + std::string(name) + "'";
      return false;
    }
    return true;
  }
  if (name == "value" && (item.kind == kCheckBoxDialogItem || item.kind == kRadioDialogItem)) {
    if (!ParseInt(value, 0, 1, n)) {
      error = "value must be 0 or 1";
      return false;
    }
    item.value = int16_t(n);
  } else if (name == "group" && item.kind == kRadioDialogItem) {
    if (!ParseInt(value, 0, 32767, n)) {
      error = "bad group number";
      return false;
    }
    item.group = int16_t(n);
  } else {
    error = "unknown option '" + std::string(name) + "'";
    return false;
  }
  return true;
}

}  // namespace

// Reads line by line into a local result and hands it over only at the end, so a text that fails
// to parse leaves the caller's layout unchanged. The dialog line has to come before the items, and
// the first error stops the reading.
bool ParseDialogLayout(std::string_view text, DialogLayout& layout, std::string* errorOut) {
  DialogLayout result;
  bool haveDialog = false;
  std::string error;
  int lineNumber = 0;
  size_t pos = 0;
  auto fail = [&](const std::string& message) {
    if (errorOut) *errorOut = "line " + std::to_string(lineNumber) + ": " + message;
    return false;
  };
  // A UTF-8 byte-order mark is allowed at the start.
  if (text.substr(0, 3) == "\xEF\xBB\xBF") pos = 3;
  while (pos < text.size()) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    // Steps over the newline; for a last line without one this lands past the end and the loop
    // stops.
    pos = end + 1;
    ++lineNumber;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    std::vector<Token> tokens;
    if (!Tokenize(line, tokens, error)) return fail(error);
    // A line without tokens is skipped but was already counted, so error messages keep the
    // numbering of the file.
    if (tokens.empty()) continue;
    int32_t n[4];
    if (!tokens[0].quoted && tokens[0].text == "dialog") {
      if (haveDialog) return fail("a second dialog line");
      if (tokens.size() != 4 || tokens[3].quoted == false) return fail("expected: dialog <width> <height> \"<title>\"");
      if (!ParseInt(tokens[1].text, 1, 32767, n[0]) || !ParseInt(tokens[2].text, 1, 32767, n[1]))
        return fail("bad dialog size");
      result.width = int16_t(n[0]);
      result.height = int16_t(n[1]);
      result.title = tokens[3].text;
      haveDialog = true;
      continue;
    }
    if (!haveDialog) return fail("items before the dialog line");
    if (tokens.size() < 7) return fail("expected: <number> <kind> <left> <top> <width> <height> \"<text>\"");
    DialogItem item;
    int32_t number = 0;
    if (tokens[0].quoted || !ParseInt(tokens[0].text, 1, 32767, number)) return fail("bad item number");
    item.number = int16_t(number);
    if (tokens[1].quoted || !KindFromWord(tokens[1].text, item.kind))
      return fail("unknown item kind '" + tokens[1].text + "'");
    for (int k = 0; k < 4; ++k) {
      // Left and top may be negative, width and height may not, so the right and bottom edges
      // cannot fall below the 16-bit range.
      int32_t lo = k < 2 ? -32768 : 0;
      if (tokens[2 + k].quoted || !ParseInt(tokens[2 + k].text, lo, 32767, n[k])) return fail("bad rectangle");
    }
    // The sum is made in 32 bits before anything is narrowed: left 32000 with width 1000 gives
    // 33000, which would not fit the rectangle's 16-bit field.
    if (n[0] + n[2] > 32767 || n[1] + n[3] > 32767) return fail("rectangle out of range");
    item.rect.left = int16_t(n[0]);
    item.rect.top = int16_t(n[1]);
    item.rect.right = int16_t(n[0] + n[2]);
    item.rect.bottom = int16_t(n[1] + n[3]);
    if (!tokens[6].quoted) return fail("expected the item text in quotes");
    item.text = tokens[6].text;
    for (size_t t = 7; t < tokens.size(); ++t)
      if (!ParseOption(tokens[t], item, error)) return fail(error);
    if (item.kind == kIconDialogItem && item.text != "stop" && item.text != "caution" && item.text != "note")
      return fail("an icon is \"stop\", \"caution\" or \"note\", not \"" + item.text + "\"");
    if (result.items.size() >= kMaxLayoutItems) return fail("too many items");
    for (const auto& other : result.items)
      if (other.number == item.number) return fail("item " + std::to_string(number) + " twice");
    result.items.push_back(std::move(item));
  }
  if (!haveDialog) {
    lineNumber = 0;
    return fail("no dialog line");
  }
  // FindItem in Dialogs.cpp does a binary search and relies on this order; the Tab key also
  // follows it.
  std::stable_sort(result.items.begin(), result.items.end(),
                   [](const DialogItem& a, const DialogItem& b) { return a.number < b.number; });
  // A radio group holds one selected button at most: the last one marked wins.
  for (size_t i = result.items.size(); i-- > 0;) {
    // The walk goes from the highest number down, so "last" means the highest item number, not the
    // last line of the file. With buttons 3 and 5 of one group both marked, 5 clears 3, and 3 is
    // then passed over because its value is 0.
    const DialogItem& r = result.items[i];
    if (r.kind != kRadioDialogItem || !r.value) continue;
    for (auto& other : result.items)
      if (&other != &r && other.kind == kRadioDialogItem && other.group == r.group) other.value = 0;
  }
  // The text carries no id, so the caller's id is kept through the replacement.
  result.id = layout.id;
  layout = std::move(result);
  return true;
}

bool LoadDialogLayout(int32_t id, DialogLayout& layout, std::string* error) {
  std::string text;
  if (!LoadResource("dialogs", id, "xdlg", text)) {
    if (error) *error = "no layout dialogs/" + std::to_string(id) + ".xdlg";
    return false;
  }
  if (!ParseDialogLayout(text, layout, error)) return false;
  layout.id = id;
  return true;
}
