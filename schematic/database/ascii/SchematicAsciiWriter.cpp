// The ASCII schematic database writer; see SchematicAsciiWriter.h.
//
// Decals and element definitions are shared by their written form: two
// elements (or texts, or decals) that would be written alike are one
// definition. Coordinates inside definitions and decals are relative to the
// component's position.
#include "schematic/database/ascii/SchematicAsciiWriter.h"

#include "schematic/database/ascii/AsciiLines.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/TextStyle.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Memory.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetTextStyles.h"
#include "schematic/database/texts/SheetTexts.h"

namespace {

using Output = AsciiOutput;

constexpr int32_t kWrapColumn = 70;
constexpr int32_t kListWrapColumn = 72;
constexpr uint8_t kComponentRefLink = 0x01;
constexpr uint8_t kComponentTransparent = 0x02;
constexpr uint8_t kNetSymbolOffPage = 0x04;
constexpr uint8_t kComponentKindFlags = kComponentPlainGraphic | kComponentPackaged | kComponentNetSymbol;
constexpr uint8_t kPackagePinSwapsUnavailable = 0x80;

// Numbers by 64-bit keys, a key possibly more than once, searched from the
// key's slot on. Each slot has a 16-bit tag of its key (0: empty) apart from
// its entry: the tags of a sheet's tens of thousands of decals stay in the
// cache, and an entry is read only when its tag matches.
class FlatIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  explicit FlatIndex(size_t expected = 0) { Resize(expected); }
  // The first number under key that accept takes, else kNone.
  template <typename Accept>
  uint32_t Find(uint64_t key, Accept accept) const {
    const uint64_t mixed = Mixed(key);
    const uint16_t tag = Tag(mixed);
    for (size_t i = size_t(mixed >> shift_); tags_[i] != 0; i = (i + 1) & mask_) {
      if (tags_[i] == tag && entries_[i].key == key && accept(entries_[i].value)) return entries_[i].value;
    }
    return kNone;
  }
  void Add(uint64_t key, uint32_t value) {
    if (2 * (count_ + 1) > tags_.size()) Resize(tags_.size());
    Put(key, value);
    ++count_;
  }

 private:
  struct Entry {
    uint64_t key;
    uint32_t value;
  };
  static uint64_t Mixed(uint64_t key) { return key * 0x9E3779B97F4A7C15ull; }
  // The low bits of the mixed key (its slot comes from the high ones), never 0.
  static uint16_t Tag(uint64_t mixed) { return uint16_t(mixed | 1); }
  void Put(uint64_t key, uint32_t value) {
    const uint64_t mixed = Mixed(key);
    size_t i = size_t(mixed >> shift_);
    while (tags_[i] != 0) i = (i + 1) & mask_;
    tags_[i] = Tag(mixed);
    entries_[i] = Entry{key, value};
  }
  // Room for twice expected entries or more, those held put in again.
  void Resize(size_t expected) {
    int bits = 6;
    while ((size_t(1) << bits) < 2 * expected + 2) ++bits;
    std::vector<uint16_t> oldTags = std::move(tags_);
    std::vector<Entry> oldEntries = std::move(entries_);
    tags_.assign(size_t(1) << bits, 0);
    entries_.resize(tags_.size());
    mask_ = tags_.size() - 1;
    shift_ = 64 - bits;
    for (size_t i = 0; i < oldTags.size(); ++i)
      if (oldTags[i] != 0) Put(oldEntries[i].key, oldEntries[i].value);
  }

  std::vector<uint16_t> tags_;
  std::vector<Entry> entries_;
  size_t mask_ = 0;
  size_t count_ = 0;
  int shift_ = 0;
};

// The sheet's names as they stand while its text is made (the writing
// changes none): a name is found by its token without the pool's checks
// each time, as PoolStringOf gives it, up to a zero byte.
class PoolNames {
 public:
  PoolNames() = default;
  explicit PoolNames(StringPool pool) {
    if (pool && CheckStringPool(pool) == noErr) bytes_ = std::string_view(HandleData(pool), size_t(PoolUsed(pool)));
  }
  std::string_view Of(uint32_t token) const {
    const size_t offset = PoolTokenOffset(token), length = size_t(PoolTokenLength(token));
    if (length == 0 || offset < size_t(kStringPoolHeaderSize) || offset >= bytes_.size()) return {};
    const std::string_view text = bytes_.substr(offset, length);
    return text.substr(0, text.find('\0'));
  }

 private:
  std::string_view bytes_;
};

// Writes into a scratch output and gives its text: how definitions and
// decals are compared.
template <typename Write>
std::string Rendered(int32_t indent, Write write) {
  Output scratch;
  scratch.SetIndent(indent);
  scratch.PadTo(indent);
  write(scratch);
  return scratch.Take();
}

class Writer {
 public:
  Writer(SheetRecord* sheet, const AsciiExportOptions& options)
      : sheet_(sheet),
        pool_(sheet->namePool),
        version_(std::min(options.version, kAsciiVersion36)),
        reduce_(options.reduceElements),
        texts_(nullptr) {}

  OSErr Run(std::string* text);
  // What Run writes goes to the sink as it is made (text is left empty).
  // With sinkKeepsPieces, as AsciiOutput::SetSink.
  void SetSink(std::function<void(std::string_view)> sink, bool sinkKeepsPieces = false) {
    out_.SetSink(std::move(sink), sinkKeepsPieces);
  }

 private:
  void Header();
  void Styles();
  void Definitions();
  void Decals();
  void Components();
  void NetSymbols();
  void Symbols();
  void Buses();
  OSErr Nets();
  void FreeTexts();

  // The package-name records whose index the set holds, in list order: the
  // set's bits read a word at a time, and the records of each index found
  // through the list gathered once by index, so that a package costs its own
  // set and names, not a test of every name of the list.
  std::vector<Handle> HiddenNameRecords(Handle hiddenNames);

  void ElementText(Output& o, const SheetElement* e, const SheetComponent* c);
  void TextElement(Output& o, const SheetText* t, Point offset);
  void TextAttributes(Output& o, const SheetText* t, Point offset);
  void DecalReference(Output& o, const SheetComponent* c, bool withIndex);
  std::vector<int32_t> DecalNumbers(const SheetComponent* c);
  // What makes two decals alike: the transparency, class, symbol name and
  // contents (with shared definitions their numbers in order, else the
  // written lines in any order). The lines are kept as written, in order.
  struct DecalForm {
    bool transparent = false;
    uint32_t classId = 0;
    std::string_view name;         // in the sheet's pool
    std::vector<int32_t> numbers;  // with shared definitions
    Output lines;
    std::vector<std::string_view> elementLines;  // each element's or text's lines, in order
    std::vector<std::string_view> nodeLines;     // the NODEs' among them
    std::vector<std::string_view> sorted;        // elementLines in order of their text, once compared
    uint64_t hash = 0;
  };
  // The form's lines are written into lines when given, else into its own.
  void MakeDecalForm(const SheetComponent* c, DecalForm* form, Output* lines = nullptr);
  // "*DECAL (n)" and what follows it on its line.
  void DecalHead(int32_t number, std::string_view name, uint32_t classId, bool transparent);
  static bool SameDecal(DecalForm& a, DecalForm& b);
  const std::vector<const SheetText*>& DecalTexts(const SheetComponent* c);
  SheetOwnerTexts::Range TextsOfComponent(const SheetComponent* c);
  const SheetText* PinText(const SheetComponent* c, int32_t pin, bool pinNumber);
  void NumberPinsAsRead(const SheetComponent* c, const std::vector<std::string_view>* nodeLines,
                        const std::vector<std::string_view>* writerNodeLines);
  std::string_view PinName(const SheetComponent* c, size_t node);
  void WireEnd(Output& o, const SheetNetNode* node, const std::unordered_map<const SheetNetNode*, int32_t>& junctions);

  SheetRecord* sheet_;
  StringPool pool_;
  PoolNames poolNames_;  // made when the writing begins
  const AsciiPoolText poolText_ = [this](uint32_t token) { return poolNames_.Of(token); };
  int32_t version_;
  bool reduce_;
  Output out_;
  // Texts by owner id (made when the writing begins); the first net-name and
  // bus label by wire and segment number.
  SheetOwnerTexts texts_;
  // The package-name records of each index with their places in the list,
  // gathered at the first package that hides names.
  std::unordered_map<int32_t, std::vector<std::pair<size_t, Handle>>> namesByIndex_;
  bool namesGathered_ = false;
  const SheetComponent* textsOf_ = nullptr;  // the component whose texts are at hand
  SheetOwnerTexts::Range componentTexts_{nullptr, nullptr};
  bool componentPinTexts_ = false;  // whether any of them is a pin's (of a kind from 0 up)
  // The first label of each wire or segment number (numbers are 16 bits).
  class Labels {
   public:
    void Add(int32_t number, const SheetText* t) {
      if (number < 0) {
        negative_.emplace(number, t);
        return;
      }
      if (size_t(number) >= byNumber_.size())
        byNumber_.resize(std::max(size_t(number) + 1, 2 * byNumber_.size()), nullptr);
      if (!byNumber_[size_t(number)]) byNumber_[size_t(number)] = t;
    }
    const SheetText* Of(int32_t number) const {
      if (number >= 0) return size_t(number) < byNumber_.size() ? byNumber_[size_t(number)] : nullptr;
      auto found = negative_.find(number);
      return found == negative_.end() ? nullptr : found->second;
    }

   private:
    std::vector<const SheetText*> byNumber_;
    std::unordered_map<int32_t, const SheetText*> negative_;
  };
  Labels wireLabels_, segmentLabels_;
  // Shared element and text definitions by written form, and each
  // component's list of them.
  std::map<std::string, int32_t> definitions_;
  std::unordered_map<const SheetComponent*, std::vector<int32_t>> elementNumbers_, textNumbers_;
  // What the writing makes of each component: its decal's number, and for
  // its NODEs in order the pin number the reader gives each (the NODEs of its
  // decal counted in the order they are built; 0: not in its decal) and,
  // once a wire end asks, the name it is written by.
  struct Written {
    const SheetComponent* component = nullptr;
    int32_t decal = 0;
    uint32_t firstPin = 0;  // where its NODEs stand in placeAsRead_ and pinNameAt_
    uint32_t pins = 0;
    bool named = false;
  };
  // By component id (a component whose id another has, or none, kept in
  // writtenElse_), made as first asked.
  std::vector<Written> written_;
  size_t components_ = 0;  // on the sheet, and the highest id among them
  int32_t lastComponentId_ = 0;
  std::unordered_map<const SheetComponent*, Written> writtenElse_;
  Written& WrittenOf(const SheetComponent* c);
  bool NamePinsByPlace(const SheetComponent* c, const Written& w);
  // Every component's NODEs, a component's side by side.
  std::vector<int16_t> placeAsRead_;
  uint32_t placesUsed_ = 0;
  // Where each NODE's name stands in pinNameText_ (from and to), once named.
  std::vector<std::pair<uint32_t, uint32_t>> pinNameAt_;
  std::string pinNameText_;
  std::vector<std::string> names_;  // PinName's scratch: a component's names
  std::vector<bool> byPlace_;       // PinName's scratch: the pins written by their place
  // A decal's texts, where each of its lines begins and which are NODEs,
  // while its form is made.
  std::vector<const SheetText*> decalTexts_;
  std::vector<size_t> lineStarts_;
  std::vector<bool> nodeLine_;
  // A net's junction numbers and wires, while it is written.
  std::unordered_map<const SheetNetNode*, int32_t> junctions_;
  std::vector<const SheetWire*> netWires_;
  std::unordered_set<const SheetWire*> seenWires_;
};

Point Negated(Point p) { return Point{int16_t(-p.v), int16_t(-p.h)}; }

// The tab-separated fields of a text (one, empty, for an empty text).
std::vector<std::string> SplitTabs(const std::string& text) {
  std::vector<std::string> fields;
  for (size_t start = 0;;) {
    size_t tab = text.find('\t', start);
    fields.push_back(text.substr(start, tab - start));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// A handle's text up to its first zero byte.
std::string HandleText(Handle h) {
  std::string text(HandleData(h), size_t(GetHandleSize(h)));
  return text.substr(0, text.find('\0'));
}

void Writer::Header() {
  out_.Text("*QUORL_VODEVAVORE\r\r");
  out_.SetIndent(16);
  out_.Text("*VERSION ");
  out_.PadTo(16);
  char digits[8];
  std::snprintf(digits, sizeof digits, "%04X", unsigned(version_));
  out_.Text(std::string(digits, 2) + "." + std::string(digits + 2, 2));
  out_.Newline();
  // Every target names the platform, though the older ones did not: a file
  // without it is read as the other platform's and its text sizes converted,
  // so each read of our own file would shrink them again (10 becomes 8).
  out_.Text("*PLATFORM ");
  out_.PadTo(16);
  out_.Text("WINDOWS\r");
  if (version_ >= kAsciiVersion34) {
    out_.Text("*DRAWING_NUMBER ");
    out_.Number(int32_t(sheet_->stored.drawingNumber));
    out_.Newline();
  }
  out_.Text("*UNITS ");
  out_.PadTo(16);
  out_.Text("72\r\r");
  if (sheet_->stored.gridStep != 9) {
    out_.Text("*GRID ");
    out_.Number(sheet_->stored.gridStep);
    out_.Newline();
  }
  if (version_ >= kAsciiVersion36) {
    auto prefix = [](const uint8_t* p) {
      return std::string(reinterpret_cast<const char*>(p + 1), std::min<size_t>(p[0], 7));
    };
    out_.Text("*NET_PREFIX  ");
    out_.Quoted(prefix(sheet_->stored.netNamePrefix), false, true);
    out_.Text("*REF_PREFIX  ");
    out_.Quoted(prefix(sheet_->stored.refDesPrefix), false, true);
  }
  out_.Text("\r\r");
}

void Writer::Styles() {
  if (!sheet_->textStyles || !FirstNode(sheet_->textStyles)) return;
  TextStyleList list = sheet_->textStyles;
  PurgeUnusedTextStyles(list, WalkSheetTexts(sheet_));
  NumberStylesMostUsedFirst(list, WalkSheetTexts(sheet_));
  if (!FirstNode(list)) return;
  out_.Banner("TEXT STYLE DEFINITIONS");
  out_.SetIndent(12);
  for (void* node = FirstNode(list); node; node = NextNode(list, node)) {
    auto* style = static_cast<TextStyle*>(node);
    out_.Text("*STYLE ");
    out_.PadTo(12);
    out_.Text("(" + std::to_string(style->value + 1) + ")");
    char font[256] = {};
    GetTextStyleFontName(style, font);
    out_.Quoted(font, true);
    if (style->size != 9) out_.Text(" SIZE=" + std::to_string(style->size));
    out_.Text(AsciiFaceNames(style->face));
    out_.Newline();
  }
}

// ---- Texts ------------------------------------------------------------------------------

void Writer::TextAttributes(Output& o, const SheetText* t, Point offset) {
  WriteAsciiTextParameters(o, t, offset, false, poolText_);
}

void Writer::TextElement(Output& o, const SheetText* t, Point offset) {
  const uint16_t flags = TextFlagsWord(t);
  switch (t->stored.textKind) {
    case kTextInterface:
      o.Text("INTERFACE");
      break;
    case kTextSpice:
      o.Text("SPICE");
      break;
    case kTextName:
      o.Text("NAME");
      break;
    case kTextValue:
      o.Text(flags & kTextFlagAttribute ? "ATTRIBUTE" : "VALUE");
      break;
    default:
      o.Text(flags & kTextFlagFree ? "TEXT" : "REFDES");
      break;
  }
  TextAttributes(o, t, offset);
  o.Newline();
}

// The texts a decal carries: the component's REFDES, TEXT, VALUE,
// ATTRIBUTE, NAME, SPICE and INTERFACE texts.
const std::vector<const SheetText*>& Writer::DecalTexts(const SheetComponent* c) {
  std::vector<const SheetText*>& texts = decalTexts_;
  texts.clear();
  for (const SheetText* t : TextsOfComponent(c)) {
    int16_t kind = t->stored.textKind;
    if (kind == kTextRefDes || kind == kTextValue || kind == kTextName || kind == kTextSpice || kind == kTextInterface)
      texts.push_back(t);
  }
  return texts;
}

// A component's texts, found once for all its pins and texts.
SheetOwnerTexts::Range Writer::TextsOfComponent(const SheetComponent* c) {
  if (c != textsOf_) {
    textsOf_ = c;
    componentTexts_ = texts_.Of(c->stored.componentId);
    componentPinTexts_ = false;
    for (const SheetText* t : componentTexts_) componentPinTexts_ |= t->stored.textKind >= 0;
  }
  return componentTexts_;
}

const SheetText* Writer::PinText(const SheetComponent* c, int32_t pin, bool pinNumber) {
  const SheetOwnerTexts::Range texts = TextsOfComponent(c);
  // Most components of a large sheet have no pin texts: no search per pin.
  if (pin >= 0 && !componentPinTexts_) return nullptr;
  return FindOwnerText(texts, c->stored.componentId, int16_t(pin), pinNumber);
}

// ---- Elements -----------------------------------------------------------------------------

void Writer::ElementText(Output& o, const SheetElement* e, const SheetComponent* c) {
  WriteAsciiElement(o, e, c->stored.position, version_, pool_, 0,
                    [&](int32_t pin, bool number) { return PinText(c, pin, number); });
}

// ---- Definitions and decals -----------------------------------------------------------------

void Writer::Definitions() {
  int32_t next = 1;
  if (sheet_->firstComponent) {
    out_.Newline();
    out_.Banner("ELEMENT DEFINITIONS");
  }
  auto define = [&](const std::string& body) {
    auto [it, added] = definitions_.emplace(body, next);
    if (added) {
      out_.Text("*ELEMENT (" + std::to_string(next) + ")");
      out_.PadTo(15);
      out_.Append(body);
      ++next;
    }
    return it->second;
  };
  for (const SheetComponent* c = WalkSheetComponents(sheet_); c; c = c->next) {
    for (const SheetElement* e = c->firstElement; e; e = e->next) {
      std::string body = Rendered(15, [&](Output& o) { ElementText(o, e, c); }).substr(15);
      elementNumbers_[c].push_back(define(body));
    }
    for (const SheetText* t : DecalTexts(c)) {
      std::string body = Rendered(15, [&](Output& o) { TextElement(o, t, Negated(c->stored.position)); }).substr(15);
      textNumbers_[c].push_back(define(body));
    }
  }
}

// The element and text definitions of a component's decal: its elements in
// order, then its texts' numbers, each once, ascending.
std::vector<int32_t> Writer::DecalNumbers(const SheetComponent* c) {
  std::vector<int32_t> numbers = elementNumbers_[c];
  std::vector<int32_t> texts = textNumbers_[c];
  std::sort(texts.begin(), texts.end());
  texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
  numbers.insert(numbers.end(), texts.begin(), texts.end());
  return numbers;
}

// " ELEMENTS: 1-3,5": runs of consecutive numbers as their ends.
void WriteElementList(Output& o, const std::vector<int32_t>& numbers) {
  o.Text(" ELEMENTS: ");
  o.SetIndent(13);
  for (size_t i = 0; i < numbers.size();) {
    size_t j = i;
    while (j + 1 < numbers.size() && numbers[j + 1] == numbers[j] + 1) ++j;
    if (i > 0) o.Text(",");
    if (o.Column() > kListWrapColumn) o.Indent(true);
    o.Number(numbers[i]);
    if (j > i) o.Text("-" + std::to_string(numbers[j]));
    i = j + 1;
  }
}

// A line's hash: four words of eight bytes at a time, each in a lane of
// its own (a long line is not one chain of multiplications), then a word at
// a time, the last few bytes read as two overlapping halves (no copy of a
// length known only now).
uint64_t LineHash(std::string_view line) {
  constexpr uint64_t kOdd = 0x9E3779B97F4A7C15ull;
  // Lanes of their own constants and shifts: plain multiplications of
  // 64 bits, which vector units without them would only slow.
  uint64_t a = 0x243F6A8885A308D3ull ^ line.size(), b = 0x13198A2E03707344ull, c = 0xA4093822299F31D0ull,
           d = 0x082EFA98EC4E6C89ull;
  size_t i = 0;
  auto word = [&](size_t at) {
    uint64_t w;
    std::memcpy(&w, line.data() + at, 8);
    return w;
  };
  for (; i + 32 <= line.size(); i += 32) {
    a = (a ^ word(i)) * kOdd;
    b = (b ^ word(i + 8)) * 0xC2B2AE3D27D4EB4Full;
    c = (c ^ word(i + 16)) * 0x165667B19E3779F9ull;
    d = (d ^ word(i + 24)) * 0x27D4EB2F165667C5ull;
    a ^= a >> 29;
    b ^= b >> 31;
    c ^= c >> 27;
    d ^= d >> 33;
  }
  uint64_t lanes[4] = {a, b, c, d};
  uint64_t h = lanes[0] ^ (lanes[1] * 3) ^ (lanes[2] * 5) ^ (lanes[3] * 7);
  for (; i + 8 <= line.size(); i += 8) {
    uint64_t word;
    std::memcpy(&word, line.data() + i, 8);
    h = (h ^ word) * kOdd;
    h ^= h >> 29;
  }
  const char* rest = line.data() + i;
  const size_t left = line.size() - i;
  uint64_t last = 0;
  if (left >= 4) {
    uint32_t first4, last4;
    std::memcpy(&first4, rest, 4);
    std::memcpy(&last4, rest + left - 4, 4);
    last = (uint64_t(first4) << 32) | last4;
  } else if (left > 0) {
    last = (uint64_t(uint8_t(rest[0])) << 16) | (uint64_t(uint8_t(rest[left / 2])) << 8) | uint8_t(rest[left - 1]);
  }
  h = (h ^ last) * kOdd;
  return h ^ (h >> 32);
}

// The form's lines are hashed each on its own and the hashes added, so that
// lines written in another order give the same hash without being sorted;
// they are sorted only when two forms of one hash are compared.
void Writer::MakeDecalForm(const SheetComponent* c, DecalForm* form, Output* into) {
  form->transparent = (c->stored.componentFlags[0] & kComponentTransparent) != 0;
  form->classId = c->stored.classId;
  form->name = poolNames_.Of(c->stored.symbolName);
  uint64_t hash = LineHash(form->name) + form->classId * 0xC2B2AE3D27D4EB4Full + (form->transparent ? 1 : 0);
  form->sorted.clear();
  form->elementLines.clear();
  form->nodeLines.clear();
  if (reduce_) {
    form->numbers = DecalNumbers(c);
    for (int32_t n : form->numbers) hash = (hash ^ uint32_t(n)) * 0x9E3779B97F4A7C15ull;
    form->hash = hash;
    return;
  }
  if (!into) form->lines.Clear();
  Output& lines = into ? *into : form->lines;
  const size_t first = lines.View().size();
  lineStarts_.clear();
  nodeLine_.clear();
  auto line = [&](auto write) {
    lineStarts_.push_back(lines.View().size() - first);
    lines.SetIndent(13);
    lines.PadTo(13);
    write(lines);
  };
  for (const SheetElement* e = c->firstElement; e; e = e->next) {
    line([&](Output& o) { ElementText(o, e, c); });
    nodeLine_.push_back(e->head.kind == kElementNode);
  }
  for (const SheetText* t : DecalTexts(c)) line([&](Output& o) { TextElement(o, t, Negated(c->stored.position)); });
  const std::string_view all = lines.View().substr(first);
  for (size_t i = 0; i < lineStarts_.size(); ++i) {
    const std::string_view text =
        all.substr(lineStarts_[i], (i + 1 < lineStarts_.size() ? lineStarts_[i + 1] : all.size()) - lineStarts_[i]);
    hash += LineHash(text);
    form->elementLines.push_back(text);
    if (i < nodeLine_.size() && nodeLine_[i]) form->nodeLines.push_back(text);
  }
  form->hash = hash;
}

bool Writer::SameDecal(DecalForm& a, DecalForm& b) {
  if (a.hash != b.hash || a.transparent != b.transparent || a.classId != b.classId || a.name != b.name ||
      a.numbers != b.numbers)
    return false;
  for (DecalForm* form : {&a, &b}) {
    if (form->sorted.size() == form->elementLines.size()) continue;
    form->sorted = form->elementLines;
    std::sort(form->sorted.begin(), form->sorted.end());
  }
  return a.sorted == b.sorted;
}

Writer::Written& Writer::WrittenOf(const SheetComponent* c) {
  const int32_t id = c->stored.componentId;
  if (id >= 0 && size_t(id) < written_.size()) {
    Written& w = written_[size_t(id)];
    if (w.component == c) return w;
    if (!w.component) {
      w.component = c;
      return w;
    }
  }
  return writtenElse_[c];
}

void Writer::Decals() {
  if (!sheet_->firstComponent) return;
  out_.Newline();
  out_.Banner("DECAL DEFINITIONS");
  // Decals already written, by their form's hash, with the component that
  // wrote each: a hash met again is told from a different form by making the
  // earlier component's form again, so no form is kept (a sheet's decals are
  // mostly each its own, and their lines megabytes).
  FlatIndex written;  // to the number of the decal, the component that wrote it in writers
  std::vector<const SheetComponent*> writers;
  written = FlatIndex(components_);
  written_.assign(size_t(lastComponentId_) + 1, Written{});
  DecalForm form, earlier;
  for (const SheetComponent* c = WalkSheetComponents(sheet_); c; c = c->next) {
    // The decal is written as a new one, its lines where they belong, and
    // taken back when an earlier one is found alike.
    const Output::Mark mark = out_.Hold();
    if (reduce_) {
      MakeDecalForm(c, &form);
    } else {
      const bool transparent = (c->stored.componentFlags[0] & kComponentTransparent) != 0;
      DecalHead(int32_t(writers.size()) + 1, poolNames_.Of(c->stored.symbolName), c->stored.classId, transparent);
      out_.Newline();
      MakeDecalForm(c, &form, &out_);
    }
    int32_t number = int32_t(written.Find(form.hash, [&](uint32_t n) {
      MakeDecalForm(writers[n - 1], &earlier);
      return SameDecal(form, earlier);
    }));
    const bool added = number == int32_t(FlatIndex::kNone);
    if (added) {
      writers.push_back(c);
      number = int32_t(writers.size());
      written.Add(form.hash, uint32_t(number));
    }
    WrittenOf(c).decal = number;
    // The NODE lines of the component that wrote the decal: its own, or
    // those of the earlier component found alike just now.
    NumberPinsAsRead(c, reduce_ ? nullptr : &form.nodeLines, added ? &form.nodeLines : &earlier.nodeLines);
    if (!added) {
      out_.Rewind(mark);
      continue;
    }
    if (reduce_) {
      DecalHead(number, form.name, form.classId, form.transparent);
      if (!form.numbers.empty()) WriteElementList(out_, form.numbers);
    }
    out_.Newline();
    out_.Keep();
  }
}

void Writer::DecalHead(int32_t number, std::string_view name, uint32_t classId, bool transparent) {
  out_.Text("*DECAL (");
  out_.Number(number);
  out_.Text(")");
  out_.PadTo(12);
  if (!name.empty()) out_.Quoted(name, true);
  if (classId != 0) {
    out_.Text(" CLASS=");
    out_.Unsigned(classId);
  }
  if (transparent) out_.Text(" TRANSPARENT");
}

// The pin numbers the reader gives the component's NODEs: it builds the
// decal's NODEs in the order written (a shared definition once) and numbers
// them 1, 2, ... in that order. With nodeLines (the component's NODE lines,
// without shared definitions) each NODE takes the place of its line among
// the NODE lines of the component that wrote the decal (writerNodeLines),
// which may stand in another order.
void Writer::NumberPinsAsRead(const SheetComponent* c, const std::vector<std::string_view>* nodeLines,
                              const std::vector<std::string_view>* writerNodeLines) {
  Written& w = WrittenOf(c);
  w.firstPin = placesUsed_;
  for (const SheetElement* e = c->firstElement; e; e = e->next)
    if (e->head.kind == kElementNode) ++w.pins;
  placesUsed_ += w.pins;
  // Grown in steps rather than per component (each component's stretch
  // is new, and 0 until numbered).
  if (placeAsRead_.size() < placesUsed_) {
    placeAsRead_.resize(std::max<size_t>(placesUsed_, 2 * placeAsRead_.size()), 0);
    pinNameAt_.resize(placeAsRead_.size());
  }
  int16_t* places = placeAsRead_.data() + w.firstPin;
  if (!nodeLines) {
    const std::vector<int32_t>& numbers = elementNumbers_[c];
    std::unordered_map<int32_t, int16_t> placeOf;
    size_t i = 0, node = 0;
    for (const SheetElement* e = c->firstElement; e && i < numbers.size(); e = e->next, ++i) {
      if (e->head.kind != kElementNode) continue;
      places[node++] = placeOf.emplace(numbers[i], int16_t(placeOf.size() + 1)).first->second;
    }
    return;
  }
  if (writerNodeLines == nodeLines) {  // its own decal: each NODE at its own place
    for (size_t k = 0; k < w.pins && k < nodeLines->size(); ++k) places[k] = int16_t(k + 1);
    return;
  }
  // The k-th NODE of a line takes the place of the k-th NODE of that line
  // in the decal.
  std::unordered_map<std::string_view, std::vector<int16_t>> placesOf;
  for (size_t k = 0; k < writerNodeLines->size(); ++k) placesOf[(*writerNodeLines)[k]].push_back(int16_t(k + 1));
  std::unordered_map<std::string_view, size_t> seen;
  for (size_t j = 0; j < w.pins && j < nodeLines->size(); ++j) {
    const std::string_view line = (*nodeLines)[j];
    const auto found = placesOf.find(line);
    const size_t k = seen[line]++;
    places[j] = found != placesOf.end() && k < found->second.size() ? found->second[k] : int16_t(0);
  }
}

// How a wire end names the component's NODE (counted from 0 in element
// order). The reader takes the first pin (in the order it numbers them)
// whose name is the string, in any case: a pin's name is its pin-number
// text, or without one its pin number. So a pin is written by its name when
// no pin before it has the same name, else by "#" and its number, which the
// reader takes when no pin is so named. The names of a component's pins are
// made together, at the first asked.
std::string_view Writer::PinName(const SheetComponent* c, size_t node) {
  Written& w = WrittenOf(c);
  if (!w.named && NamePinsByPlace(c, w)) w.named = true;
  if (!w.named) {
    w.named = true;
    const int16_t* places = placeAsRead_.data() + w.firstPin;
    std::vector<std::string>& names = names_;
    names.assign(w.pins, std::string());
    size_t k = 0;
    for (const SheetElement* e = c->firstElement; e && k < w.pins; e = e->next) {
      if (e->head.kind != kElementNode) continue;
      const int16_t number = SheetElementData(e)[kNodePinNumber];
      if (places[k] >= 1)  // else not in its decal: the old form, which the reader takes as a free pin
        names[k] = PinText(c, number, true) ? GetOwnerTextString(texts_, pool_, c->stored.componentId, number)
                                            : std::to_string(places[k]);
      ++k;
    }
    // A name stands for the pin of the lowest place among those it names
    // (ASCII letters without case); the others, and a pin without a name,
    // are written by their place.
    auto same = [](const std::string& a, const std::string& b) { return a.size() == b.size() && EndsWithNoCase(a, b); };
    std::vector<bool>& byPlace = byPlace_;
    byPlace.assign(w.pins, false);
    if (w.pins <= 32) {  // a few pins: each against the others
      for (size_t j = 0; j < w.pins; ++j) {
        if (places[j] <= 0) continue;
        bool first = !names[j].empty();
        for (size_t i = 0; i < w.pins && first; ++i)
          if (places[i] >= 1 && places[i] < places[j] && same(names[i], names[j])) first = false;
        byPlace[j] = !first;
      }
    } else {  // many: the upper-cased names in order, a name's lowest place first
      std::vector<std::pair<std::string, int16_t>> firstPlace;
      for (size_t j = 0; j < w.pins; ++j)
        if (places[j] >= 1) firstPlace.emplace_back(UpperAscii(names[j]), places[j]);
      std::sort(firstPlace.begin(), firstPlace.end());
      for (size_t j = 0; j < w.pins; ++j) {
        if (places[j] <= 0) continue;
        const std::string upper = UpperAscii(names[j]);
        const auto lowest =
            std::lower_bound(firstPlace.begin(), firstPlace.end(), std::make_pair(upper, int16_t(INT16_MIN)));
        byPlace[j] = names[j].empty() || lowest->second != places[j];
      }
    }
    for (size_t j = 0; j < w.pins; ++j) {
      if (byPlace[j]) names[j] = "#" + std::to_string(places[j]);
      const uint32_t from = uint32_t(pinNameText_.size());
      pinNameText_ += names[j];
      pinNameAt_[w.firstPin + j] = {from, uint32_t(pinNameText_.size())};
    }
  }
  if (node >= w.pins) return {};
  const auto [from, to] = pinNameAt_[w.firstPin + node];
  return std::string_view(pinNameText_).substr(from, to - from);
}

// The names of a component's pins when each is its place (as PinName makes
// them, without its strings): no pin has a pin-number text or a number
// below 0, and every pin has a place of its own. False, naming none,
// otherwise.
bool Writer::NamePinsByPlace(const SheetComponent* c, const Written& w) {
  TextsOfComponent(c);
  if (componentPinTexts_ || w.pins > 32) return false;
  const int16_t* places = placeAsRead_.data() + w.firstPin;
  size_t k = 0;
  for (const SheetElement* e = c->firstElement; e && k < w.pins; e = e->next) {
    if (e->head.kind != kElementNode) continue;
    if (SheetElementData(e)[kNodePinNumber] < 0 || places[k] < 1) return false;
    for (size_t i = 0; i < k; ++i)
      if (places[i] == places[k]) return false;
    ++k;
  }
  for (size_t j = 0; j < w.pins; ++j) {
    char digits[8];
    const size_t length = size_t(std::to_chars(digits, digits + sizeof digits, places[j]).ptr - digits);
    const uint32_t from = uint32_t(pinNameText_.size());
    pinNameText_.append(digits, length);
    pinNameAt_[w.firstPin + j] = {from, uint32_t(pinNameText_.size())};
  }
  return true;
}

// ---- Components ---------------------------------------------------------------------------------

void Writer::DecalReference(Output& o, const SheetComponent* c, bool withIndex) {
  o.Text("DECAL=");
  o.Number(WrittenOf(c).decal);
  o.PointAt(c->stored.position.h, c->stored.position.v);
  if (withIndex) {
    o.Text(" INDEX=");
    o.Number(c->stored.componentId);
  }
  if (version_ >= kAsciiVersion34) {
    o.Text(" SN=");
    o.Unsigned(c->stored.serial);
  }
  if (c->stored.componentFlags[0] & kComponentRefLink) o.Text(" REFLINK");
}

void Writer::Components() {
  bool banner = false;
  auto first = [&] {
    if (!banner) out_.Banner("COMPONENT LIST");
    banner = true;
  };
  for (const SheetComponent* c = WalkSheetComponents(sheet_); c; c = c->next) {
    if (c->stored.componentFlags[0] & kComponentKindFlags) continue;
    first();
    out_.Text("*COMP");
    out_.Quoted(GetSheetComponentRefDes(c, sheet_, false, texts_), true);
    out_.Text(" ");
    DecalReference(out_, c, true);
    out_.Newline();
  }
  // A project sheet shares the project's packages, whose sections name
  // their parts by codes of sheet and id: a section is this sheet's part
  // when its code names this sheet (found by id in a table made once), and
  // a package is written when one of its sections is.
  std::unordered_map<uint16_t, const SheetComponent*> byId;
  auto here = [&](const ComponentSection& section) -> const SheetComponent* {
    if (!IsCodedSection(section)) return section.component;
    if (sheet_->projectSheetNumber <= 0 || CodedSectionSheet(section) != sheet_->projectSheetNumber) return nullptr;
    if (byId.empty())
      for (const SheetComponent* c = WalkSheetComponents(sheet_); c; c = c->next)
        byId.emplace(uint16_t(c->stored.componentId), c);
    auto found = byId.find(CodedSectionComponentId(section));
    return found == byId.end() ? nullptr : found->second;
  };
  for (Handle h = sheet_->firstPackage; h; h = PackageOf(h)->next) {
    SheetPackage* package = PackageOf(h);
    ComponentSection* sections = package->sections ? SectionsOf(package->sections) : nullptr;
    bool onSheet = false;
    for (int32_t i = 0; sections && i < package->sectionCount; ++i) onSheet |= here(sections[i]) != nullptr;
    if (!onSheet) continue;
    first();
    std::vector<std::string> fields;
    if (package->packageFields) fields = SplitTabs(HandleText(package->packageFields));
    out_.Text("*COMP PACKAGE");
    out_.Quoted(fields.size() > 1 ? fields[1] : "", true);
    std::string others = fields.empty() ? "" : fields[0];
    for (size_t i = 2; i < fields.size(); ++i) others += "," + fields[i];
    out_.Quoted(others, true);
    const bool swapsUnavailable = (package->packageFlags[0] & kPackagePinSwapsUnavailable) != 0;
    if (swapsUnavailable) out_.Text(" PINSWAPS: UNAVAILABLE");
    for (int32_t i = 0; i < package->sectionCount; ++i) {
      out_.SetIndent(4);
      out_.Indent(true);
      const ComponentSection& s = sections[i];
      if (const SheetComponent* component = here(s)) {
        DecalReference(out_, component, true);
      } else {
        out_.Text("UNUSED CLASS=" + std::to_string(s.classId));
      }
      if (swapsUnavailable || !s.pinSwaps || s.pinSwapCount == 0) continue;
      out_.SetIndent(7);
      out_.Text(" PINSWAPS:");
      std::vector<std::string> pins = SplitTabs(HandleText(s.pinSwaps));
      for (size_t k = 0; k + 1 < pins.size() && k / 2 < s.pinSwapCount; k += 2) {
        if (out_.Column() >= kWrapColumn) out_.Indent(true);
        out_.Text(" (");
        out_.Quoted(pins[k]);
        out_.Text(",");
        out_.Quoted(pins[k + 1]);
        out_.Text(")");
      }
    }
    // Hidden connections: package names "NET\tPIN\tPIN...", in the list's
    // order, of the records whose index the package's set holds.
    if (package->hiddenNames) {
      for (Handle n : HiddenNameRecords(package->hiddenNames)) {
        const PackageNameRecord* r = HandleAs<PackageNameRecord>(n);
        std::vector<std::string> parts = SplitTabs(std::string(reinterpret_cast<const char*>(r->name + 1), r->name[0]));
        // A name without pins connects nothing, and the language wants one.
        if (parts.size() < 2) continue;
        out_.SetIndent(4);
        out_.Indent(true);
        out_.Text("DEFNET:");
        out_.Quoted(parts[0], true);
        out_.Text(" (");
        for (size_t k = 1; k < parts.size(); ++k) {
          if (k > 1) out_.Text(",");
          out_.Quoted(parts[k]);
        }
        out_.Text(")");
      }
    }
    out_.Newline();
  }
}

std::vector<Handle> Writer::HiddenNameRecords(Handle hiddenNames) {
  std::vector<Handle> records;
  if (!IsValidHandle(hiddenNames)) return records;
  if (!namesGathered_) {
    namesGathered_ = true;
    size_t place = 0;
    for (Handle n = sheet_->firstPackageName; n; n = HandleAs<PackageNameRecord>(n)->next, ++place)
      if (const int16_t index = HandleAs<PackageNameRecord>(n)->index; index >= 1)
        namesByIndex_[index].emplace_back(place, n);
  }
  // Bit n of the set stands for index n + 1.
  std::vector<std::pair<size_t, Handle>> found;
  std::vector<int32_t> bits;
  BitArraySetBits(hiddenNames, &bits);
  for (int32_t b : bits) {
    const auto index = namesByIndex_.find(b + 1);
    if (index != namesByIndex_.end()) found.insert(found.end(), index->second.begin(), index->second.end());
  }
  std::sort(found.begin(), found.end());
  records.reserve(found.size());
  for (const auto& [place, n] : found) records.push_back(n);
  return records;
}

void Writer::NetSymbols() {
  bool any = false;
  for (const SheetComponent* c = WalkSheetComponents(sheet_); c; c = c->next) {
    if (!(c->stored.componentFlags[0] & kComponentNetSymbol)) continue;
    if (!any) {
      out_.Newline();
      out_.Banner("NET SYMBOLS");
    }
    any = true;
    out_.Text("*NETSYMBOL ");
    DecalReference(out_, c, true);
    out_.Newline();
  }
}

void Writer::Symbols() {
  bool any = false;
  for (const SheetComponent* c = WalkSheetComponents(sheet_); c; c = c->next) {
    uint8_t kind = c->stored.componentFlags[0] & kComponentKindFlags;
    if (kind != kComponentPlainGraphic) continue;
    if (!any) {
      out_.Newline();
      out_.Banner("SYMBOLS");
    }
    any = true;
    out_.Text("*SYMBOL");
    std::string designator = GetSheetComponentRefDes(c, sheet_, false, texts_);
    if (!designator.empty()) out_.Quoted(designator, true);
    out_.Text(" ");
    bool hasNode = false;
    for (const SheetElement* e = c->firstElement; e; e = e->next) hasNode |= e->head.kind == kElementNode;
    DecalReference(out_, c, hasNode);
    out_.Newline();
  }
}

// ---- Buses and nets ---------------------------------------------------------------------------

void Writer::Buses() {
  if (!sheet_->firstBus) return;
  out_.Newline();
  out_.Banner("BUS LIST");
  for (Handle h = sheet_->firstBus; h; h = BusOf(h)->next) {
    const SheetBus* bus = BusOf(h);
    out_.Text("*BUS");
    out_.Quoted(
        std::string(reinterpret_cast<const char*>(bus->name + 1), std::min<size_t>(bus->name[0], kMaxBusNameLength)),
        true);
    if (bus->priority != 1) out_.Text(" PRIORITY=" + std::to_string(bus->priority));
    out_.SetIndent(3);
    const BusSegment* segments = bus->segments ? SegmentsOf(h) : nullptr;
    for (int32_t i = 0; segments && i < bus->segmentCount; ++i) {
      const BusSegment& s = segments[i];
      out_.Indent(true);
      const Rect& r = s.rect;
      if (s.flags[0] & kSegmentDiagonal) {
        // The words hold the two ends as drawn: (top, left) and (bottom, right).
        out_.PointAt(r.left, r.top);
        out_.PointAt(r.right, r.bottom);
      } else {
        out_.PointAt(r.left, r.top);
        if (r.right - r.left <= 4)
          out_.PointAt(r.left, r.bottom - 1);
        else
          out_.PointAt(r.right - 1, r.top);
      }
      if (const SheetText* label = segmentLabels_.Of(s.number)) {
        out_.Text(" SHOWNAME");
        TextAttributes(out_, label, Point{0, 0});
      }
      if (i + 1 < bus->segmentCount) out_.Text(",");
    }
    out_.Text("\r\r");
  }
}

void Writer::WireEnd(Output& o, const SheetNetNode* node,
                     const std::unordered_map<const SheetNetNode*, int32_t>& junctions) {
  if (!IsPinNode(node)) {
    auto found = junctions.find(node);
    o.Text("J:");
    o.Number(found == junctions.end() ? 0 : found->second);
    return;
  }
  const SheetComponent* c = node->component;
  if (c && (c->stored.componentFlags[0] & kComponentNetSymbol)) {
    o.Text((c->stored.componentFlags[0] & kNetSymbolOffPage) ? "OFFPAGE:" : "NETSYM:");
    o.Number(c->stored.componentId);
    return;
  }
  o.Number(node->componentId);
  o.Text(":");
  // The pin whose connection point the node is.
  size_t k = 0;
  for (const SheetElement* e = c ? c->firstElement : nullptr; e; e = e->next) {
    if (e->head.kind != kElementNode) continue;
    if (e->head.points[0].h != node->stored.position.h || e->head.points[0].v != node->stored.position.v) {
      ++k;
      continue;
    }
    o.Quoted(PinName(c, k));
    return;
  }
  o.Quoted("");
}

OSErr Writer::Nets() {
  if (!sheet_->firstNet) return noErr;
  if (!sheet_->firstBus) out_.Newline();
  out_.Banner("NET LIST");
  for (const SheetNet* net = WalkSheetNets(sheet_); net; net = net->next) {
    out_.Text("*NET");
    out_.Quoted(poolNames_.Of(net->stored.name), true);
    const SheetBus* bus = (net->bus && net->bus != kBusNotOnSheet) ? BusOf(net->bus) : nullptr;
    if (net->stored.priority != (bus ? bus->priority : 0))
      out_.Text(" PRIORITY=" + std::to_string(net->stored.priority));
    if (bus) {
      out_.Text(" BUS:");
      out_.Quoted(
          std::string(reinterpret_cast<const char*>(bus->name + 1), std::min<size_t>(bus->name[0], kMaxBusNameLength)));
    }
    out_.SetIndent(4);
    const std::string_view attributes = poolNames_.Of(net->stored.attributes);
    if (version_ >= kAsciiVersion36 && !attributes.empty()) {
      out_.Indent(true);
      out_.Text("ATTRIBUTES=");
      out_.Quoted(attributes);
    }
    // Kept from one net to the next (cleared, their room kept).
    std::unordered_map<const SheetNetNode*, int32_t>& junctions = junctions_;
    junctions.clear();
    for (const SheetNetNode* node = net->firstNode; node; node = node->next) {
      if (IsPinNode(node)) continue;
      int32_t n = int32_t(junctions.size()) + 1;
      junctions[node] = n;
      out_.Indent(true);
      out_.Text("JUNCTION (");
      out_.Number(n);
      out_.Text(")");
      out_.PointAt(node->stored.position.h, node->stored.position.v);
    }
    // Every wire once, in the order of the nodes and their slots.
    std::vector<const SheetWire*>& wires = netWires_;
    std::unordered_set<const SheetWire*>& seen = seenWires_;
    wires.clear();
    seen.clear();
    for (const SheetNetNode* node = net->firstNode; node; node = node->next) {
      for (const SheetWire* w : node->wireSlots) {
        if (!w) continue;
        // A net of a few wires is searched, a larger one kept in the set.
        if (wires.size() < 16 ? std::find(wires.begin(), wires.end(), w) == wires.end() : seen.insert(w).second) {
          wires.push_back(w);
          if (wires.size() == 16) seen.insert(wires.begin(), wires.end());
        }
      }
    }
    for (const SheetWire* w : wires) {
      if (!w->startNode && !w->endNode) return kErrAsciiUnconnectedWire;
      // A wire is written from an end that rests in a node.
      const bool reversed = !w->startNode;
      const SheetNetNode* first = reversed ? w->endNode : w->startNode;
      const SheetNetNode* second = reversed ? w->startNode : w->endNode;
      const Point* corners = w->vertices ? WireVertices(w) : nullptr;
      const int32_t vertexCount = corners ? w->vertexCount : 0;
      out_.SetIndent(4);
      out_.Indent(true);
      out_.SetIndent(8);
      out_.Text("(");
      WireEnd(out_, first, junctions);
      out_.Text(")");
      for (int32_t i = 0; i < vertexCount; ++i) {
        const Point p = corners[reversed ? vertexCount - 1 - i : i];
        if (out_.Column() >= kWrapColumn) out_.Indent(true);
        out_.PointAt(p.h, p.v);
      }
      if (second) {
        out_.Text(" (");
        WireEnd(out_, second, junctions);
        out_.Text(")");
      } else {
        Point end = reversed ? w->start : w->end;
        if (out_.Column() >= kWrapColumn) out_.Indent(true);
        out_.PointAt(end.h, end.v);
        const char* kind = "UNTERMINATED";
        if (version_ >= kAsciiVersion36 && (w->flags[1] & kWireArrowBridge))
          kind = "ARROW BRIDGE";
        else if (w->flags[0] & kWireBridge)
          kind = "BRIDGE";
        else if (w->flags[0] & kWireBusEnd)
          kind = "BUS";
        out_.Text(std::string(" (") + kind + ")");
      }
      if (const SheetText* label = wireLabels_.Of(w->number)) {
        out_.Text(" SHOWNAME");
        TextAttributes(out_, label, Point{0, 0});
      }
    }
    out_.Text("\r\r");
  }
  return noErr;
}

void Writer::FreeTexts() {
  bool any = false;
  for (const SheetText* t = WalkSheetTexts(sheet_); t; t = t->next) {
    if (t->stored.textKind != kTextLoose) continue;
    if (!any) out_.Banner("FREE TEXT");
    any = true;
    out_.Text("*TEXT");
    TextAttributes(out_, t, Point{0, 0});
    out_.Newline();
  }
}

OSErr Writer::Run(std::string* text) {
  poolNames_ = PoolNames(pool_);
  size_t texts = 0;
  for (const SheetText* t = WalkSheetTexts(sheet_); t; t = t->next, ++texts) {
    if (t->stored.textKind == kTextNetLabel) wireLabels_.Add(t->stored.ownerNumber, t);
    if (t->stored.textKind == kTextBusLabel) segmentLabels_.Add(t->stored.ownerNumber, t);
  }
  for (const SheetComponent* c = WalkSheetComponents(sheet_); c; c = c->next) {
    ++components_;
    lastComponentId_ = std::max(lastComponentId_, int32_t(c->stored.componentId));
  }
  // What the writing asks for as it goes, megabytes on a large sheet: the
  // texts by owner, and by component its place, its decal's index entry and
  // its pins' (most have a few). Readied at once, those blocks come from
  // memory the heap keeps, not from pages the system makes one at a time as
  // each is first touched; and a second export finds them there again.
  PrepareForBlocks(int64_t(texts) * 48 + int64_t(components_) * 256);
  texts_ = SheetOwnerTexts(WalkSheetTexts(sheet_));
  // Room for more than a sheet's text is likely to take, asked for at once
  // rather than the text being copied as it grows (what is not written is
  // never touched); with a sink, for a piece.
  if (out_.HasSink()) {
    out_.Reserve(1 << 20);
  } else {
    size_t nets = 0;
    for (const SheetNet* net = WalkSheetNets(sheet_); net; net = net->next) ++nets;
    out_.Reserve((components_ * 2 + nets + texts) * 256 + 65536);
  }
  Header();
  Styles();
  if (reduce_) Definitions();
  Decals();
  if (reduce_) out_.Newline();
  Components();
  NetSymbols();
  Symbols();
  Buses();
  if (OSErr err = Nets()) return err;
  FreeTexts();
  out_.Text("\r*END\r");
  out_.Drain();
  *text = out_.Take();
  return noErr;
}

}  // namespace

OSErr FormatSchematicAscii(SheetRecord* sheet, const AsciiExportOptions& options, std::string* text) {
  Writer writer(sheet, options);
  return writer.Run(text);
}

bool ExportSchematicAscii(SheetRecord* sheet, const FSSpec* spec, const AsciiExportOptions& options) {
  if (!sheet || sheet != gCurrentSheet) {
    ReportSchematicError(kErrAsciiNotCurrentSheet);
    return false;
  }
  NameUnnamedSheetNets(sheet);
  // The text goes into the safe write as it is made, a piece at a time,
  // each written while the next is made. A text that cannot be made is
  // reported before a file that cannot be written, as when the whole text
  // was made first.
  SafeWrite write;
  OSErr fileErr = BeginSafeWrite(spec, &write);
  const bool begun = fileErr == noErr;
  // The pieces are written from the writer's own rooms: it outlives the
  // writing of the last (behind waits for it when it goes, first).
  Writer writer(sheet, options);
  SafeWriteBehind behind(&write);
  writer.SetSink(
      [&](std::string_view piece) {
        if (begun) behind.AddKept(piece);
      },
      true);
  std::string rest;
  OSErr err = writer.Run(&rest);
  if (begun) fileErr = behind.Finish();
  if (!err) err = fileErr;
  if (err == noErr) {
    err = CommitSafeWrite(&write);
  } else if (begun) {
    AbandonSafeWrite(&write);
  }
  if (err != noErr) {
    ReportSchematicFileError(err, *spec, "written");
    return false;
  }
  return true;
}
