/*
 * Keeps the strings of a sheet's texts in its name pool, sizes and anchors their boxes, and works
 * out automatic designators and net names. A text holds pool tokens, not characters, so a changed
 * string goes through SetSheetTextString, which interns it and resizes the box from the text's
 * style. Texts with title-block codes keep their source in altString and show the expanded string,
 * so that they can be expanded again. Automatic numbers come from bit sets in which bit n - 1
 * stands for number n. The sets are filled from the sheet and, for a project sheet, from the open
 * project, and the lowest clear bit gives the next number.
 */
#include "schematic/database/texts/SheetTexts.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <unordered_map>
#include <vector>

#include "kit/TextStyle.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Strings.h"
#include "platform/draw/Fonts.h"
#include "schematic/database/connectivity/SheetLayoutIndex.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/ProjectLink.h"

namespace {

// Strips blanks only; tabs stay. A string of nothing but blanks has to return early, since substr
// from npos would throw.
std::string Trim(std::string_view s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string_view::npos) return {};
  size_t b = s.find_last_not_of(' ');
  return std::string(s.substr(a, b - a + 1));
}

}  // namespace

// A null pool or a token of length 0 reads as the empty string, so callers need no test of their
// own for a text without a string.
std::string PoolStringOf(uint32_t token, StringPool pool) {
  if (!pool || PoolTokenLength(token) == 0) return {};
  // As a zero-terminated copy would read: up to a zero byte.
  const std::string_view text = PoolTokenText(token, pool);
  return std::string(text.substr(0, text.find('\0')));
}

namespace {

std::string PoolString(uint32_t token, StringPool pool) { return PoolStringOf(token, pool); }

// Strings are cut to 255 bytes. An empty string gets token 0 without touching the pool, so a 0
// means failure only when the string was not empty; AddSheetText and CompactNamePool tell the two
// cases apart that way.
uint32_t Intern(StringPool pool, std::string_view s) {
  if (s.empty()) return 0;
  return InternPoolText(pool, s.data(), int16_t(std::min<size_t>(s.size(), 255)), nullptr);
}

// The two flags add up: both set means 270 degrees.
int32_t TextRotation(const SheetText* text) {
  uint16_t f = TextFlagsWord(text);
  return ((f & kTextFlagRotated90) ? 90 : 0) + ((f & kTextFlagRotated180) ? 180 : 0);
}

// The suffix must be given in upper case, as it is compared with an upper-case copy; the name
// itself keeps its case. "Amp.scm" without ".SCM" becomes "Amp".
std::string StripSuffix(std::string name, const char* suffix) {
  std::string upper = UpperAscii(name);
  size_t n = std::char_traits<char>::length(suffix);
  if (upper.size() >= n && upper.compare(upper.size() - n, n, suffix) == 0) name.resize(name.size() - n);
  return name;
}

const char* const kDays[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};
const char* const kMonths[] = {"January", "February", "March",     "April",   "May",      "June",
                               "July",    "August",   "September", "October", "November", "December"};

// The replacement of each code, in the order they are expanded.
std::string CodeReplacement(const SheetRecord* sheet, int32_t code) {
  // A sheet without a date of its own, or no sheet at all, shows the present time, so its text can
  // change with each refresh.
  std::time_t when = sheet && sheet->sheetDate ? std::time_t(sheet->sheetDate) : std::time(nullptr);
  std::tm t{};
  localtime_r(&when, &t);
  char buffer[128];
  bool project = sheet && sheet->projectSheetNumber > 0;
  switch (code) {
    case 0:
      // tm_mon counts from 0 and tm_year from 1900: month 2, day 7 and year 105 print as 3/7/05.
      std::snprintf(buffer, sizeof buffer, "%d/%d/%02d", t.tm_mon + 1, t.tm_mday, t.tm_year % 100);
      return buffer;
    case 1:
      std::snprintf(buffer, sizeof buffer, "%s, %s %d, %d", kDays[t.tm_wday], kMonths[t.tm_mon], t.tm_mday,
                    t.tm_year + 1900);
      return buffer;
    case 2:
      // A sheet that is on no project counts as sheet 1 of 1.
      return project ? std::to_string(sheet->projectSheetNumber) : "1";
    case 3:
      return project && OpenProjectLink() ? std::to_string(OpenProjectLink()->sheetCount()) : "1";
    case 4:
      return sheet ? StripSuffix(PStrToString(sheet->fileSpec.name), ".SCM") : "";
    default:
      // The blank, unlike an empty string, keeps a text made of this code alone from expanding to
      // nothing, which ExpandTitleFieldText would take for "no code found".
      return project && OpenProjectLink() ? StripSuffix(OpenProjectLink()->fileName(), ".SPR") : " ";
  }
}

// The position in this table is the code CodeReplacement switches on, so the two must keep the
// same order, and ExpandTitleFields must loop over as many entries. The keys are in upper case
// because they are looked up in an upper-case copy.
const char* const kTitleCodes[] = {"\\DATS", "\\DATL", "\\SHT#", "\\TOT#", "\\FILE", "\\PROJ"};

// A free text of the designator kind is treated like a loose one here, and CountsAsSheetDesignator
// leaves it out of the numbering for the same flag.
bool ExpandsTitleFields(const SheetText* text) {
  uint16_t f = TextFlagsWord(text);
  return (text->stored.textKind == kTextRefDes && (f & kTextFlagFree)) || text->stored.textKind == kTextLoose;
}

}  // namespace

// ---- Texts ---------------------------------------------------------------------------------

std::string SheetTextString(const SheetText* text, StringPool pool) { return PoolString(text->stored.string, pool); }

// For an expanded text the source is in altString, while stored.string holds only what is shown.
// Reading the shown string instead would lose the codes.
std::string GetSheetTextSource(const SheetText* text, StringPool pool) {
  if (TextFlagsWord(text) & kTextFlagExpanded) return PoolString(text->stored.altString, pool);
  return SheetTextString(text, pool);
}

int32_t SheetTextFirstLineLength(const SheetText* text, StringPool pool) {
  std::string s = SheetTextString(text, pool);
  size_t at = s.find(kNameSeparator);
  return int32_t(at == std::string::npos ? s.size() : at);
}

// Returns a size as a box at the origin: bottom is the height and right the width. Unless it is
// free, a text of a kind above 0 is measured only up to the name separator, so attributes after it
// add no width.
Rect ComputeSheetTextBounds(const SheetText* text, StringPool pool) {
  std::string s = SheetTextString(text, pool);
  if (text->stored.textKind > 0 && !(TextFlagsWord(text) & kTextFlagFree))
    s.resize(size_t(SheetTextFirstLineLength(text, pool)));
  TextStyle* style = text->style ? text->style : DefaultTextStyle();
  TextStyleMetrics m{};
  GetTextStyleMetrics(style, &m);
  int32_t width = MeasureFontText(style->fontNumber, style->size, style->face, s.data(), int32_t(s.size())) + 2;
  // The face bit 0x02 gets the width of one more "I" as room at the end of the line.
  if (style->face & 0x02) width += MeasureFontText(style->fontNumber, style->size, style->face, "I", 1);
  int32_t height = m.ascent + m.descent + m.leading;
  // A quarter turn swaps the sides. The flag is set for 270 degrees as well, while a half turn
  // alone leaves width and height as they are.
  if (TextFlagsWord(text) & kTextFlagRotated90) std::swap(width, height);
  return Rect{0, 0, int16_t(height), int16_t(width)};
}

// The top left corner stays and the box grows or shrinks to the right and downwards. For a rotated
// text this can move the anchor; RecomputeSheetTextBounds is the one that holds the anchor still.
void SetSheetTextString(SheetText* text, StringPool pool, std::string_view string) {
  text->stored.string = Intern(pool, string);
  Rect r = ComputeSheetTextBounds(text, pool);
  Rect& b = text->stored.bounds;
  b = Rect{b.top, b.left, int16_t(b.top + r.bottom), int16_t(b.left + r.right)};
}

// Returns null, with no text left on the sheet, when the style, the record or the string cannot be
// stored. The point becomes the top left corner of the box, not the baseline.
SheetText* AddSheetText(SheetRecord* sheet, Point point, std::string_view string) {
  TextStyle* style =
      InternTextStyle(sheet->currentTextStyle ? sheet->currentTextStyle : DefaultTextStyle(), sheet->textStyles);
  SheetText* text = style ? NewSheetText(&sheet->firstText, &sheet->lastText) : nullptr;
  if (!text) return nullptr;
  text->style = style;
  // An empty box at the point must be there first, because SetSheetTextString measures from the
  // top left corner it finds.
  text->stored.bounds = Rect{point.v, point.h, point.v, point.h};
  SetSheetTextString(text, sheet->namePool, string);
  // A pool that cannot grow leaves the token 0: no text that lost its string is kept.
  if (!string.empty() && text->stored.string == 0) {
    DeleteSheetText(text, &sheet->firstText, &sheet->lastText);
    return nullptr;
  }
  return text;
}

// The anchor is the start of the baseline, found from the box by going one ascent in from the side
// where the tops of the letters are. Unrotated, a box with top 100 and left 50 and an ascent of 9
// gives v 109, h 50.
Point DefaultTextAnchor(const SheetText* text) {
  TextStyleMetrics m{};
  GetTextStyleMetrics(text->style ? text->style : DefaultTextStyle(), &m);
  const Rect& r = text->stored.bounds;
  int16_t a = m.ascent;
  switch (TextRotation(text)) {
    case 90:
      return Point{r.top, int16_t(r.right - a)};
    case 180:
      return Point{int16_t(r.bottom - a), r.right};
    case 270:
      return Point{r.bottom, int16_t(r.left + a)};
    default:
      return Point{int16_t(r.top + a), r.left};
  }
}

// Moves the box by the distance between its present anchor and the wanted one; its size does not
// change.
void ReanchorSheetText(SheetText* text, Point anchor) {
  const Point now = DefaultTextAnchor(text);
  Rect& b = text->stored.bounds;
  b = Rect{int16_t(b.top + anchor.v - now.v), int16_t(b.left + anchor.h - now.h), int16_t(b.bottom + anchor.v - now.v),
           int16_t(b.right + anchor.h - now.h)};
}

void RecomputeSheetTextBounds(SheetText* text, StringPool pool) {
  // The anchor has to be read before the box is resized. Take a text turned by 180 degrees from h
  // 50 to 90 whose width becomes 60: the box first runs from 50 to 110, the anchor moves from 90
  // to 110, and the shift back by 20 leaves 30 to 90.
  const Point anchor = DefaultTextAnchor(text);
  const Rect size = ComputeSheetTextBounds(text, pool);
  Rect& b = text->stored.bounds;
  b = Rect{b.top, b.left, int16_t(b.top + size.bottom), int16_t(b.left + size.right)};
  ReanchorSheetText(text, anchor);
}

// ---- Title-block codes ----------------------------------------------------------------

std::string ExpandTitleFields(const SheetRecord* sheet, std::string_view string) {
  // Codes match in any case through the upper-case copy. Each replacement is made in both strings,
  // so a position found in one holds for the other.
  std::string kept(string), upper = UpperAscii(string);
  bool changed = false;
  for (int32_t code = 0; code < 6; ++code) {
    const std::string key = kTitleCodes[code];
    if (upper.find(key) == std::string::npos) continue;
    const std::string with = CodeReplacement(sheet, code);
    // The search goes on after the inserted text. A file name that itself contained the code would
    // otherwise be expanded without end.
    for (size_t at = upper.find(key); at != std::string::npos; at = upper.find(key, at + with.size())) {
      kept.replace(at, key.size(), with);
      upper.replace(at, key.size(), UpperAscii(with));
      changed = true;
    }
  }
  // An empty result tells the callers that there was nothing to expand, and they then leave the
  // text alone.
  if (!changed) return {};
  if (kept.size() > 255) kept.resize(255);
  return kept;
}

void ExpandTitleFieldText(SheetRecord* sheet, SheetText* text) {
  if (!ExpandsTitleFields(text)) return;
  // On a text already expanded this reads the kept source, so a second call does not take the
  // shown string for the source.
  std::string source = GetSheetTextSource(text, sheet->namePool);
  std::string shown = ExpandTitleFields(sheet, source);
  if (shown.empty()) return;
  text->stored.altString = Intern(sheet->namePool, source);
  SetTextFlagsWord(text, uint16_t(TextFlagsWord(text) | kTextFlagExpanded));
  SetSheetTextString(text, sheet->namePool, shown);
}

// Expands the source anew, so a changed date, sheet number or file name shows. Texts never
// expanded are left alone, even if they contain a code.
void RefreshTitleBlockText(SheetRecord* sheet, SheetText* text) {
  if (!(TextFlagsWord(text) & kTextFlagExpanded)) return;
  std::string shown = ExpandTitleFields(sheet, GetSheetTextSource(text, sheet->namePool));
  if (!shown.empty()) SetSheetTextString(text, sheet->namePool, shown);
}

void RefreshTitleBlockTexts(SheetRecord* sheet) {
  for (SheetText* t = WalkSheetTexts(sheet); t; t = t->next) RefreshTitleBlockText(sheet, t);
}

// ---- Attribute fields -----------------------------------------------------------------

namespace {

void FindAttributeFieldIn(std::string_view key, std::string_view s, int32_t* start, int32_t* length) {
  *start = 0;
  *length = 0;
  // The field's two-letter key in upper case and its brace, made without a
  // string of its own: a design's flattening asks this of every component.
  char k[3];
  size_t n0 = 0;
  // Letters of the key after the second are ignored; a shorter key would not fit the fixed offset
  // of 3 below.
  for (char c : key.substr(0, 2)) k[n0++] = UpperAscii(c);
  k[n0++] = '{';
  size_t at = s.find(std::string_view(k, n0));
  if (at == std::string::npos) return;
  // Skips the two letters and the brace, so a field that is found starts at 3 or later and a start
  // of 0 can mean "none". In "AB{12}" the key "ab" gives start 3 and length 2.
  size_t from = at + 3;
  size_t close = s.find('}', from);
  // A field without a closing brace runs to the end of the string. An empty one, "AB{}", counts as
  // absent.
  size_t n = (close == std::string::npos ? s.size() : close) - from;
  if (n == 0) return;
  *start = int32_t(from);
  *length = int32_t(n);
}

}  // namespace

void FindAttributeField(std::string_view key, std::string_view string, int32_t* start, int32_t* length) {
  FindAttributeFieldIn(key, UpperAscii(string), start, length);
}

std::string GetAttributeField(std::string_view key, std::string_view string) {
  return GetAttributeField(key, string, UpperAscii(string));
}

// upperString must be the upper-case form of string with the same length, since the place found in
// one is cut from the other. A caller that asks for several keys can make it once and pass it each
// time.
std::string GetAttributeField(std::string_view key, std::string_view string, std::string_view upperString) {
  int32_t start = 0, length = 0;
  FindAttributeFieldIn(key, upperString, &start, &length);
  return start ? Trim(string.substr(size_t(start), size_t(length))) : std::string();
}

// Takes out the key and both braces with the value. For "Q;AB{12}R" the start is 5 and the length
// 2, so six characters go from position 2 on and "Q;R" remains. With no such field the string
// comes back unchanged.
std::string RemoveAttributeField(std::string_view key, std::string_view string) {
  int32_t start = 0, length = 0;
  FindAttributeField(key, string, &start, &length);
  std::string out(string);
  if (!start) return out;
  size_t end = size_t(start + length);
  if (end < out.size()) ++end;  // the closing brace
  out.erase(size_t(start - 3), end - size_t(start - 3));
  return out;
}

// ---- The name separator ----------------------------------------------------------------

std::string JoinNameWithSeparator(std::string_view name, std::string_view attributes) {
  // Without attributes no separator is written, so the plain name is stored as it is.
  std::string out(name);
  if (!attributes.empty()) out += kNameSeparator, out += attributes;
  return out;
}

void SplitNameAtSeparator(std::string_view string, std::string* name, std::string* attributes) {
  // Only the first separator splits; later ones stay in the attributes. The name is cut to 17
  // characters, so a longer joined name does not come back whole. The name is written before the
  // attributes are read, so the string passed in must not be a view of *name.
  size_t at = string.find(kNameSeparator);
  *name = std::string(string.substr(0, std::min<size_t>(at, 17)));
  *attributes = at == std::string_view::npos ? std::string() : std::string(string.substr(at + 1));
}

// ---- Name pools ------------------------------------------------------------------------------

OSErr CompactNamePool(StringPool* pool, SheetText** head, SheetText** tail, SheetComponent* components,
                      SheetNet* nets) {
  // Copies the strings still in use to a fresh pool and drops the old one. The new tokens are
  // gathered in vectors first and the records changed only once those copies have succeeded, so
  // running out of memory there leaves the old pool and its tokens in force. After success, tokens
  // of the old pool kept elsewhere no longer hold.
  StringPool old = *pool;
  int16_t quantum = old ? PoolHeader(old)->quantum : kMinPoolQuantum;
  StringPool fresh = NewStringPool(gApplicationZone, quantum);
  if (!fresh) return kErrNoMemory;
  // Longest strings first, so that a shorter one found inside a longer one
  // shares its bytes; equal lengths keep their order.
  std::vector<SheetText*> texts;
  for (SheetText* t = *head; t; t = t->next) texts.push_back(t);
  std::stable_sort(texts.begin(), texts.end(), [](const SheetText* a, const SheetText* b) {
    return PoolTokenLength(a->stored.string) > PoolTokenLength(b->stored.string);
  });
  bool failed = false;
  auto copy = [&](uint32_t token) {
    std::string s = PoolString(token, old);
    uint32_t fresh_token = Intern(fresh, s);
    // An empty string rightly gives token 0; only a lost string is a failure.
    if (!s.empty() && !fresh_token) failed = true;
    return fresh_token;
  };
  std::vector<uint32_t> strings, alts;
  for (SheetText* t : texts) {
    strings.push_back(copy(t->stored.string));
    bool expanded = TextFlagsWord(t) & kTextFlagExpanded;
    // Without the expanded flag altString is not read as a token anywhere here, so its value is
    // carried over untouched.
    alts.push_back(expanded ? copy(t->stored.altString) : t->stored.altString);
  }
  std::vector<uint32_t> names;
  for (SheetComponent* c = components; c; c = c->next) names.push_back(copy(c->stored.symbolName));
  if (failed) {
    DisposeStringPool(fresh);
    return kErrNoMemory;
  }
  // The old pool must still exist here, as the nets' strings are read from it.
  for (SheetNet* n = nets; n; n = n->next) CopySheetNetStrings(n, old, fresh);
  *head = *tail = nullptr;
  // The list is linked again in the sorted order, so the texts end up longest string first and not
  // in the order they had.
  for (size_t i = 0; i < texts.size(); ++i) {
    SheetText* t = texts[i];
    t->stored.string = strings[i];
    t->stored.altString = alts[i];
    t->next = nullptr;
    if (*tail)
      (*tail)->next = t;
    else
      *head = t;
    *tail = t;
  }
  size_t i = 0;
  // Walks the components in the same order as the loop that filled names, which is what pairs each
  // with its own token.
  for (SheetComponent* c = components; c; c = c->next) c->stored.symbolName = names[i++];
  if (old) DisposeStringPool(old);
  *pool = fresh;
  return noErr;
}

// ---- Automatic names -----------------------------------------------------------------------

void SplitSheetRefDesPrefix(std::string_view designator, std::string* prefix, std::string* number) {
  // Splits at the first digit and takes just that run of digits: "R12A" gives "R" and "12", and
  // the "A" is dropped. A designator without digits is all prefix. As the prefix is written first,
  // the designator must not be a view of *prefix.
  size_t digit = designator.find_first_of("0123456789");
  if (digit == std::string_view::npos) {
    *prefix = std::string(designator);
    number->clear();
    return;
  }
  *prefix = std::string(designator.substr(0, digit));
  size_t end = designator.find_first_not_of("0123456789", digit);
  *number = std::string(designator.substr(digit, end == std::string_view::npos ? std::string_view::npos : end - digit));
}

// Returns 0 for a designator that is not exactly the prefix and a plain number. The prefix must be
// in upper case. A section after the dot is ignored: for "R", both "r12" and "R12.B" give 12,
// while "R012", "R12X" and "R" give 0.
int32_t SheetDesignatorNumber(std::string_view prefix, std::string_view designator) {
  std::string d(designator.substr(0, designator.find('.')));
  if (d.size() <= prefix.size()) return 0;
  if (UpperAscii(d.substr(0, prefix.size())) != prefix) return 0;
  std::string number = d.substr(prefix.size());
  // The limit of six digits also keeps stoi from throwing on a number too large for an int.
  if (number.size() > 6 || number[0] == '0' || number.find_first_not_of("0123456789") != std::string::npos) return 0;
  int32_t n = std::stoi(number);
  return n >= 1 && n <= kMaxDesignatorNumber ? n : 0;
}

// R1 sets bit 0 and R12 bit 11. Designators that appear twice set the same bit, so the set tells
// whether a number is taken but not how often.
void CollectSheetDesignatorNumbers(Handle set, std::string_view prefix, std::string_view designator) {
  // Every canonical number counts (not only those below 4096): a sheet with
  // R1..R5000 must not be given a second R4096.
  if (int32_t n = SheetDesignatorNumber(prefix, designator)) BitArraySet(set, n - 1);
}

bool CountsAsSheetDesignator(const SheetText* t) {
  return t->stored.textKind == kTextRefDes && !(TextFlagsWord(t) & kTextFlagFree);
}

void CollectSheetRefDesNumbers(Handle set, std::string_view prefix, const SheetRecord* sheet) {
  for (const SheetText* t = WalkSheetTexts(sheet); t; t = t->next)
    if (CountsAsSheetDesignator(t)) CollectSheetDesignatorNumbers(set, prefix, SheetTextString(t, sheet->namePool));
}

void CollectSheetNetNumbers(Handle set, SheetRecord* sheet) {
  // The automatic numbers are read with the sheet's own prefix and pool.
  CurrentSheetFor current(sheet);
  for (const SheetNet* net = WalkSheetNets(sheet); net; net = net->next) {
    int32_t n = 0;
    // Numbers below 1 are passed over, as they would give a negative bit.
    if (ParseAutoNetNumber(net, &n) && n >= 1) BitArraySet(set, n - 1);
  }
}

namespace {

// The lowest clear bit + 1, or one past the set.
int32_t NextFreeNumber(Handle set) {
  // With 1 and 2 taken, bit 2 is the first clear one and the answer is 3; a full set of 128 bits
  // gives 129.
  int32_t n = BitArrayFindFree(set);
  if (n < 0) n = BitArrayBits(set);
  return n + 1;
}

}  // namespace

namespace {

// No sheet at all counts as the project, so a caller can ask for a name without having a sheet.
bool OnProject(const SheetRecord* sheet) { return !sheet || sheet->projectSheetNumber > 0; }

}  // namespace

// A prefix from the caller wins, then the open project's, then the sheet's own. A project sheet
// whose project is not open falls back to its own prefix; the result can be empty.
std::string GivenRefDesPrefix(const SheetRecord* sheet, std::string_view prefix) {
  std::string given(prefix);
  if (given.empty()) {
    if (OnProject(sheet) && OpenProjectLink())
      given = OpenProjectLink()->refDesPrefix();
    else if (sheet)
      given = PStrToString(sheet->stored.refDesPrefix);
  }
  return given;
}

namespace {

// The numbers the designators of the (upper-case) prefix take, over the
// sheet and, for a project sheet or none, the project; none when memory is short.
Handle RefDesNumbers(const SheetRecord* sheet, const std::string& upper) {
  // The caller owns the set and must dispose of it; 0 means that memory was short.
  Handle set = BitArrayNew(128);
  if (!set) return 0;
  // The sheet's own designators always count, whether or not the project
  // holds the sheet loaded.
  if (sheet) CollectSheetRefDesNumbers(set, upper, sheet);
  if (OnProject(sheet) && OpenProjectLink()) OpenProjectLink()->collectDesignators(set, upper, nullptr);
  return set;
}

}  // namespace

// Counts numbers without regard to case but keeps the prefix as given: "r" on a sheet with R1
// gives "r2". Nothing is reserved, so the designator has to be on the sheet before the next call,
// or the same one is returned. Empty when memory is short.
std::string MakeAutoSheetRefDes(const SheetRecord* sheet, std::string_view prefix) {
  const std::string given = GivenRefDesPrefix(sheet, prefix);
  Handle set = RefDesNumbers(sheet, UpperAscii(given));
  if (!set) return {};
  const int32_t n = NextFreeNumber(set);
  DisposeHandle(set);
  return given + std::to_string(n);
}

// The map owns the bit sets. The elsewhere set exists only for prefixes collected with a project
// open.
AutoSheetRefDes::~AutoSheetRefDes() {
  for (auto& [prefix, numbers] : sets_) {
    DisposeHandle(numbers.taken);
    if (numbers.elsewhere) DisposeHandle(numbers.elsewhere);
  }
}

// Collects the numbers of a prefix at its first use and answers from that set afterwards. The
// number handed out is not marked here: the caller reports it through Placed, or the next call
// gives it again. When memory is short the result is empty and nothing is stored, so a later call
// tries again.
std::string AutoSheetRefDes::Make(std::string_view prefix) {
  const std::string given = GivenRefDesPrefix(sheet_, prefix);
  const std::string upper = UpperAscii(given);
  auto found = sets_.find(upper);
  if (found == sets_.end()) {
    // The numbers RefDesNumbers collects, the sheet's own counted by holder
    // and the rest of the project's kept apart, so that a designator taken
    // away frees its number exactly when a new collection would.
    Numbers numbers;
    numbers.taken = BitArrayNew(128);
    if (!numbers.taken) return {};
    if (sheet_)
      for (const SheetText* t = WalkSheetTexts(sheet_); t; t = t->next)
        if (CountsAsSheetDesignator(t))
          if (const int32_t n = SheetDesignatorNumber(upper, SheetTextString(t, sheet_->namePool))) {
            BitArraySet(numbers.taken, n - 1);
            // holders is indexed by the number itself, not by its bit, so slot 0 stays unused and
            // number n needs n + 1 slots.
            if (numbers.holders.size() <= size_t(n)) numbers.holders.resize(size_t(n) + 1);
            ++numbers.holders[size_t(n)];
          }
    if (OnProject(sheet_) && OpenProjectLink()) {
      numbers.elsewhere = BitArrayNew(128);
      if (!numbers.elsewhere) {
        // The set is not in the map yet, so the destructor would not free it.
        DisposeHandle(numbers.taken);
        return {};
      }
      OpenProjectLink()->collectDesignators(numbers.elsewhere, upper, sheet_);
      // taken is the union of both sets, so that Make has just one to search; elsewhere stays as
      // it was for Removed to consult.
      for (int32_t bit = 0, bits = BitArrayBits(numbers.elsewhere); bit < bits; ++bit)
        if (BitArrayTest(numbers.elsewhere, bit)) BitArraySet(numbers.taken, bit);
    }
    found = sets_.emplace(upper, numbers).first;
  }
  return given + std::to_string(NextFreeNumber(found->second.taken));
}

// Updates only the prefixes already collected. A prefix not yet met needs nothing, since its first
// Make reads the designators off the sheet.
void AutoSheetRefDes::Placed(std::string_view designator) {
  for (auto& [prefix, numbers] : sets_)
    if (const int32_t n = SheetDesignatorNumber(prefix, designator)) {
      BitArraySet(numbers.taken, n - 1);
      if (numbers.holders.size() <= size_t(n)) numbers.holders.resize(size_t(n) + 1);
      ++numbers.holders[size_t(n)];
    }
}

void AutoSheetRefDes::Removed(std::string_view designator) {
  for (auto& [prefix, numbers] : sets_) {
    const int32_t n = SheetDesignatorNumber(prefix, designator);
    // Skips designators with another prefix and numbers no holder is known for, which also keeps
    // the count from going below zero.
    if (!n || numbers.holders.size() <= size_t(n) || numbers.holders[size_t(n)] == 0) continue;
    // A number is free again when its last holder goes and no other sheet has it. With two texts
    // named R3 the first removal leaves the count at 1 and the bit set; the second clears bit 2,
    // unless elsewhere has it.
    if (--numbers.holders[size_t(n)] == 0 && !(numbers.elsewhere && BitArrayTest(numbers.elsewhere, n - 1)))
      BitArrayClear(numbers.taken, n - 1);
  }
}

namespace {

// The one object whose numbers are in force, or null. It does not own it.
const ProjectNetNumbers* gHeldNetNumbers = nullptr;

}  // namespace

// Does nothing when another object already holds numbers, or when the sheet is on no open project,
// so a nested pass leaves the outer one in charge. The sheet must outlive the object, as the
// destructor uses it again.
ProjectNetNumbers::ProjectNetNumbers(const SheetRecord* sheet) {
  if (gHeldNetNumbers || !sheet || sheet->projectSheetNumber <= 0 || !OpenProjectLink()) return;
  numbers_ = BitArrayNew(128);
  if (!numbers_) return;  // short of memory: each name reads the project
  OpenProjectLink()->collectNetNumbers(numbers_, sheet);
  sheet_ = sheet;
  gHeldNetNumbers = this;
  SetSheetAutoNetNumbersBeside(sheet, numbers_);
}

ProjectNetNumbers::~ProjectNetNumbers() {
  if (gHeldNetNumbers == this) {
    // The set is withdrawn from the sheet before it is disposed of below; in the other order the
    // sheet would be left with a dead handle.
    SetSheetAutoNetNumbersBeside(sheet_, 0);
    gHeldNetNumbers = nullptr;
  }
  if (numbers_) DisposeHandle(numbers_);
}

// Compares the sheet itself: numbers held for one sheet are of no use to another, whose own
// numbers are among them.
bool ProjectNetNumbers::HeldFor(const SheetRecord* sheet) {
  return gHeldNetNumbers && sheet && gHeldNetNumbers->sheet_ == sheet;
}

std::string MakeAutoSheetNetName(SheetRecord* sheet) {
  const unsigned char* prefix = SheetNetNamePrefix(sheet);
  const bool project = sheet->projectSheetNumber > 0;
  // A sheet on its own: the index keeps its lowest free number (a set of all
  // its numbers for every new name would grow with the square of the nets).
  // So it does for a project sheet while the other sheets' numbers are held
  // for a pass (they are counted as taken beside the sheet's own).
  if (!project || !OpenProjectLink() || ProjectNetNumbers::HeldFor(sheet))
    return PStrToString(prefix) + std::to_string(LowestFreeSheetAutoNetNumber(sheet));
  // Reached only for a project sheet with its project open and no numbers held. The set is built
  // for this one name and dropped again. Without memory for it the name is empty.
  Handle set = BitArrayNew(128);
  if (!set) return {};
  SetSheetAutoNetNumbers(sheet, set);
  if (project && OpenProjectLink()) OpenProjectLink()->collectNetNumbers(set, nullptr);
  std::string name = PStrToString(prefix) + std::to_string(NextFreeNumber(set));
  DisposeHandle(set);
  return name;
}

// Gives each unnamed net the next free automatic name, then fills the empty labels and symbol
// names that belong to those nets. Returns how many nets were named; with none unnamed, no sheet
// or no memory it returns 0 and the sheet is not marked as modified.
int32_t NameUnnamedSheetNets(SheetRecord* sheet) {
  if (!sheet) return 0;
  std::vector<SheetNet*> unnamed;
  for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next)
    if (IsSheetNetUnnamed(net)) unnamed.push_back(net);
  if (unnamed.empty()) return 0;
  Handle set = BitArrayNew(128);
  if (!set) return 0;
  SetSheetAutoNetNumbers(sheet, set);
  if (sheet->projectSheetNumber > 0 && OpenProjectLink()) OpenProjectLink()->collectNetNumbers(set, nullptr);
  const std::string prefix = PStrToString(SheetNetNamePrefix(sheet));
  // The numbers are handed out from one cursor, so naming many nets at once
  // costs no more than one pass over the set.
  std::unordered_map<int16_t, SheetNet*> byWire;
  std::unordered_map<int16_t, SheetNet*> bySymbol;
  {
    CurrentSheetFor current(sheet);
    // The cursor only moves up. With 1, 2 and 4 taken, three nets get 3, 5 and 6.
    int32_t n = 1;
    for (SheetNet* net : unnamed) {
      while (n - 1 < BitArrayBits(set) && BitArrayTest(set, n - 1)) ++n;
      // Marking the number is what makes the cursor move on for the next net.
      BitArraySet(set, n - 1);
      Str255 name;
      StringToPStr(prefix + std::to_string(n), name);
      SetSheetNetName(net, sheet->namePool, name);
      ReserveSheetNetNumber(net);
      // Notes which net each wire and net symbol now belongs to, so that the texts can be filled
      // in one walk instead of searching the nets for every text. Wire numbers and component ids
      // are separate ranges, hence two maps.
      for (const SheetNetNode* node = net->firstNode; node; node = node->next) {
        for (const SheetWire* w : node->wireSlots)
          if (w) byWire[w->number] = net;
        if (node->component && (node->component->stored.componentFlags[0] & kComponentNetSymbol))
          bySymbol[node->component->stored.componentId] = net;
      }
    }
  }
  DisposeHandle(set);
  for (SheetText* t = WalkSheetTexts(sheet); t; t = t->next) {
    // Only texts without a string are filled; one that already shows something keeps it.
    if (PoolTokenLength(t->stored.string) != 0) continue;
    const bool label = t->stored.textKind == kTextNetLabel;
    if (!label && t->stored.textKind != kTextName) continue;
    const auto& owners = label ? byWire : bySymbol;
    // A net label finds its net by the number of its wire, a symbol's name by the id of its
    // component. Texts whose owner is on no newly named net are left empty.
    const auto owner = owners.find(label ? t->stored.ownerNumber : t->stored.ownerId);
    if (owner == owners.end()) continue;
    Str255 name;
    GetSheetNetName(owner->second, sheet->namePool, name);
    SetSheetTextString(t, sheet->namePool, PStrToString(name));
    if (!label)
      if (SheetComponent* c = FindSheetComponentById(WalkSheetComponents(sheet), t->stored.ownerId))
        c->stored.symbolName = t->stored.string;
  }
  MarkSheetModified(sheet);
  return int32_t(unnamed.size());
}

// Sections count from 1: section 2 of 4 turns "U3" into "U3.B", as 64 + 2 is the code of B. A part
// with fewer than two sections keeps the plain designator. SheetDesignatorNumber cuts at the dot,
// so the number still counts.
std::string SectionRefDes(std::string_view designator, int32_t sectionCount, int32_t section) {
  std::string out(designator);
  if (sectionCount >= 2) out += '.', out += char(64 + section);
  return out;
}
