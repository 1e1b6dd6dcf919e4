// The router results reader: its keywords over the tokens of AsciiLexer, and
// the actions of RouteResults.y that fill the parse context and deliver its
// records.
//
// Nothing read is trusted: words and quoted strings are cut at the token
// text's size and names at 255 bytes, numbers saturate at the 32-bit range,
// every value slot handed up by the parser is checked against its pool, and a
// unit divisor that is not positive stops the parse.
#include <algorithm>
#include <cstring>
#include <new>
#include <string_view>
#include <vector>

#include "RouteResultsTables.h"
#include "board/routing/exchange/RouteResults.h"
#include "kit/parsing/AsciiLexer.h"
#include "kit/parsing/YaccParse.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"

// Turns the text of a router results file into numbered records and hands each one to the caller's
// procedure as soon as it is complete. RouteFileParse sets up one context and one reader state,
// publishes both through globals, and runs the parser, which pulls tokens from RouteLexer and
// calls RouteActions for grammar rules. The actions move names, ids, refs and points through
// two-entry pools, collect the fields of a record in the context's slots and names, and pass it on
// through Deliver. Slots keep their values between records, so the order in which actions write,
// clear and deliver them decides what a record contains. One stop flag, shared by lexer, actions
// and Deliver, ends the reading.
RouteParseContext* gRouteParseContext = nullptr;

namespace {

constexpr int32_t kBufferSize = 512;
constexpr int32_t kEndOfInput = -1;
constexpr int32_t kLineTextMax = 255;
constexpr int32_t kDefaultUnit = 60;
constexpr int64_t kWidthFactor = 60;

// Lives on the stack of RouteFileParse for one file. The lexer holds the address of stop, so the
// object must stay where it is until the parse is over.
struct ReaderState {
  uint8_t* buffer = nullptr;
  AsciiLexer lexer;
  // Set by a refused record, a syntax error, a full name pool or a bad unit; once set, Deliver
  // passes nothing on.
  bool stop = false;
  RouteRecordProc deliver = nullptr;
};

ReaderState* gReader = nullptr;

// ---- Keywords -----------------------------------------------------------------------------------

struct Keyword {
  const char* text;
  int32_t token;
  // True for words that remain keywords while the context's restricted flag is on; other words
  // then read as names.
  bool restricted;
};

#define K(text, name) \
  Keyword { text, kRouteResultsToken##name, false }
#define R(text, name) \
  Keyword { text, kRouteResultsToken##name, true }
// clang-format off
const Keyword kKeywords[] = {
    K("*BACKUPINTERVAL", BACKUPINTERVAL), K("*BACKUPSWEEP", BACKUPSWEEP), K("*CENTER", CENTER),
    K("*COMMENT", COMMENT), K("*COMP", COMP), K("*CONN", CONN), K("*DEBUG", DEBUG),
    K("*DISPLAY", DISPLAY), K("*END", END), K("*GRID", GRID), K("*HEIGHT", HEIGHT),
    K("*INCH", INCH), K("*LAYER", STARLAYER), K("*MASSTECK", MASSTECK), K("*MULTIVIA", MULTIVIA),
    K("*NET", NET), K("*NOTE", NOTE), K("*OBS", OBS), K("*OFFGRID", OFFGRID),
    K("*PACKAGE", PACKAGE), K("*PLACE", PLACE), K("*SEG", SEG), K("*START", START),
    K("*STRATEGY", STRATEGY), K("*SYMBOL", SYMBOL), K("*TEXT", STARTEXT), K("*THRU", THRU),
    K("*TIMEUSED", TIMEUSED), K("*TRACKER", TRACKER), K("*TRAILBLAZER", TRAILBLAZER),
    K("*USER", USER), K("*VERSION", VERSION), K("*VGRID", VGRID), K("*VIA", STARVIA),
    K("*VIAS", VIAS), K("*WIDTH", WIDTH),
    R("L:", L), R("LATCHED", LATCHED), R("LOCKED", LOCKED), R("MAX:", MAX), R("MIN:", MIN),
    R("NETLEV:", NETLEV), R("NORECON", NORECON), R("NORIPUP", NORIPUP), R("NOROUTE", NOROUTE),
    R("NOSHARE", NOSHARE), R("NOSHOVE", NOSHOVE), R("P:", P), R("RECON", RECON),
    R("RIPUP", RIPUP), R("ROUTE", ROUTE), R("SHARE", SHARE), R("SHOVE", SHOVE), R("V:", V),
    R("W:", W), R("WT:", WT),
    K("ALIGN", ALIGN), K("ANYNET", ANYNET), K("ARC:", ARC), K("ASSIGN", ASSIGN),
    K("ATTEMP", ATTEMP), K("ATTEMPS", ATTEMPS), K("AVOID", AVOID),
    K("BACKGROUNDCOLOR:", BACKGROUNDCOLOR), K("BETWEEN:", BETWEEN), K("BOX", BOX), K("CDE", CDE),
    K("CDETAIL", CDETAIL), K("CINNER", CINNER), K("CKEEPIN", CKEEPIN), K("CKEEPOUT", CKEEPOUT),
    K("CLASSIFY", CLASSIFY), K("CLUSTERPL", CLUSTERPL), K("CLUSTERS", CLUSTERS),
    K("CNAME", CNAME), K("COLOR:", COLOR), K("COMPNAMECOLOR:", COMPNAMECOLOR),
    K("COMPOUTLINECOLOR:", COMPOUTLINECOLOR), K("COST:", COST), K("COUTER", COUTER),
    K("CRNW:", CRNW), K("DIAG:", DIAG), K("DIR:", DIR), K("DISABLE", DISABLE),
    K("DISBURSE", DISBURSE), K("DONE", DONE), K("DOWN", DOWN), K("ECO", ECO),
    K("EDGECOLOR:", EDGECOLOR), K("ENABLE", ENABLE), K("ENABLED", ENABLED), K("FAST", FAST),
    K("GATESWAP", GATESWAP), K("H:", H), K("HEUR", HEUR), K("ITERATIONS", ITERATIONS),
    K("KEEPIN", KEEPIN), K("KEEPOUT", KEEPOUT), K("KEY", KEY), K("LAYER", LAYERWORD),
    K("LAYER=", LAYEREQ), K("LEFT", LEFT), K("LIMIT", LIMIT), K("M:", M), K("MAX", MAXWORD),
    K("MAZE", MAZE), K("NEAREST", NEAREST), K("NETNUMBER:", NETNUMBER), K("NEXT", NEXT),
    K("NO", NO), K("NONET", NONET), K("NOTVISIBLE", NOTVISIBLE), K("NOVIA", NOVIA),
    K("NULL", NULLWORD), K("OBLONG", OBLONG), K("OFF", OFF), K("ON", ON), K("OPTIONS:", OPTIONS),
    K("OUTLINE", OUTLINE), K("OVAL", OVAL), K("PARTIAL", PARTIAL), K("PASS", PASS),
    K("PINNAME", PINNAME), K("PINNUMBER:", PINNUMBER), K("PNAME", PNAME),
    K("PRIMARY:", PRIMARY), K("PROXPL", PROXPL), K("R:", R), K("RATIO:", RATIO), K("RECT", RECT),
    K("REROUTE", REROUTE), K("RETRY", RETRY), K("RIGHT", RIGHT), K("ROT=", ROT),
    K("ROUND", ROUND), K("SDETAIL", SDETAIL), K("SECONDARY:", SECONDARY), K("SHAPE=", SHAPE),
    K("SNAME", SNAME), K("SPACE", SPACE), K("SQUARE", SQUARE), K("STATIC", STATIC),
    K("SWAPCOMP", SWAPCOMP), K("SWAPPIN", SWAPPIN), K("SYM=", SYM), K("SYMBOL=", SYMBOLEQ),
    K("TEXT", TEXTWORD), K("THRU=", THRUEQ), K("UP", UP), K("VIA", VIAWORD),
    K("VIAREDUCE", VIAREDUCE), K("VISIBLE", VISIBLE), K("WHITEBACKGROUND", WHITEBACKGROUND),
    K("XOFF:", XOFF), K("YES", YES), K("YOFF:", YOFF),
};
// clang-format on
#undef K
#undef R

// The table above is grouped for reading, not sorted, so a copy is sorted once on first use. It is
// not changed afterwards, which keeps the pointers returned by FindKeyword valid.
const std::vector<Keyword>& SortedKeywords() {
  static const std::vector<Keyword> sorted = [] {
    std::vector<Keyword> list(std::begin(kKeywords), std::end(kKeywords));
    // Comparing through string_view orders the text itself; comparing the char pointers would
    // order addresses and break the binary search.
    std::sort(list.begin(), list.end(),
              [](const Keyword& a, const Keyword& b) { return std::string_view(a.text) < std::string_view(b.text); });
    return list;
  }();
  return sorted;
}

// Binary search over the half-open range low to high; the word must already be in upper case, as
// the keywords are. Null means it is not a keyword.
const Keyword* FindKeyword(std::string_view upper) {
  const auto& list = SortedKeywords();
  size_t low = 0, high = list.size();
  while (low < high) {
    size_t mid = (low + high) / 2;
    std::string_view text(list[mid].text);
    if (text == upper) return &list[mid];
    if (text < upper)
      low = mid + 1;
    else
      high = mid;
  }
  return nullptr;
}

// Turns a keyword's token back into its spelling, so that shapes and obstacle kinds can travel in
// a record as names. An unknown token gives an empty string.
const char* KeywordText(int32_t token) {
  for (const Keyword& k : kKeywords)
    if (k.token == token) return k.text;
  return "";
}

// ---- Records ------------------------------------------------------------------------------------

void Deliver(int16_t code) {
  RouteParseContext& c = *gRouteParseContext;
  // After a stop no further record goes out, even if the action that is running still tries to
  // deliver one.
  if (gReader->stop) return;
  c.recordCode = code;
  // A missing procedure counts as a refusal. The flag set here makes RouteActions return 1 at its
  // end.
  if (!gReader->deliver || !gReader->deliver(code, &c)) gReader->stop = true;
}

// ---- Pools --------------------------------------------------------------------------------------

int32_t Take(uint8_t* inUse) {
  for (int32_t i = 0; i < 2; ++i)
    if (!(*inUse & (1u << i))) {
      *inUse |= uint8_t(1u << i);
      return i;
    }
  return -1;
}

// The range is tested before the shift, so -1 and other stray values from the parser simply count
// as not held.
bool Held(uint8_t inUse, int32_t slot) { return slot >= 0 && slot < 2 && (inUse & (1u << slot)); }

void Free(uint8_t* inUse, int32_t slot) {
  if (slot >= 0 && slot < 2) *inUse &= uint8_t(~(1u << slot));
}

// Copies a name pool entry (an empty string for none) and frees it.
void TakeName(int32_t slot, unsigned char* out) {
  RouteParseContext& c = *gRouteParseContext;
  out[0] = 0;
  if (!Held(c.namesInUse, slot)) return;
  // The length byte is copied along with the text, hence the added 1; the target must have room
  // for a full Str255.
  std::memcpy(out, c.namePool[slot], size_t(c.namePool[slot][0]) + 1);
  Free(&c.namesInUse, slot);
}

// Every NAME token occupies one of only two pool entries, so an action that has no use for a name
// must still release it here, or a later NameToken finds the pool full and stops the reading.
void DropName(int32_t slot) {
  Str255 ignored;
  TakeName(slot, ignored);
}

// A pool entry copied out by value, usable after its slot is free again. The defaults, 0 and an
// empty name, stand for an absent or invalid slot.
struct IdValue {
  int32_t number = 0;
  bool hasNumber = false;
  Str255 name = {0};
};

IdValue TakeId(int32_t slot) {
  RouteParseContext& c = *gRouteParseContext;
  IdValue v;
  if (!Held(c.idsInUse, slot)) return v;
  v.number = c.idPool[slot].number;
  v.hasNumber = c.idPool[slot].hasNumber;
  // An id owns its name entry, so taking the id releases both. A stored -1 leaves the name empty.
  TakeName(c.idPool[slot].name, v.name);
  Free(&c.idsInUse, slot);
  return v;
}

// A ref as a number (0 when a name) and a name (empty when a number).
IdValue TakeRef(int32_t slot) {
  RouteParseContext& c = *gRouteParseContext;
  IdValue v;
  if (!Held(c.refsInUse, slot)) return v;
  if (c.refPool[slot].isName) {
    TakeName(c.refPool[slot].value, v.name);
  } else {
    v.number = c.refPool[slot].value;
    v.hasNumber = true;
  }
  Free(&c.refsInUse, slot);
  return v;
}

RouteFilePoint TakePoint(int32_t slot) {
  RouteParseContext& c = *gRouteParseContext;
  if (!Held(c.pointsInUse, slot)) return {0, 0};
  // Freeing only clears the in-use bit, so the coordinates can still be read on the next line.
  Free(&c.pointsInUse, slot);
  return c.pointPool[slot];
}

void CopyPString(const unsigned char* from, unsigned char* to) { std::memcpy(to, from, size_t(from[0]) + 1); }

// A Pascal string's length is one byte, so anything past 255 bytes is cut off before the
// conversion.
void SetName(unsigned char* to, std::string_view text) { StringToPStr(text.substr(0, 255), to); }

// ---- Units --------------------------------------------------------------------------------------

int32_t Saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Sets the divisor for the unit; false when it is not a positive number.
bool SetUnits(int32_t unit) {
  RouteParseContext& c = *gRouteParseContext;
  c.userUnit = unit;
  if (c.userValue <= 0) return false;
  // The product is formed in 64 bits because 1000 times a large unit overflows 32. Unit 60 with a
  // user value of 1000 gives the divisor 60; unit 1 with 2000 gives 0 and is refused, which keeps
  // Scale from dividing by zero.
  int64_t divisor = int64_t(1000) * unit / c.userValue;
  if (divisor <= 0 || divisor > INT32_MAX) return false;
  c.unitDivisor = int32_t(divisor);
  return true;
}

// Divides a file value by the unit divisor, rounding a positive half up: with divisor 60, 150
// gives 2 remainder 30 and becomes 3, while 149 becomes 2.
int32_t Scale(int64_t v) {
  int64_t d = gRouteParseContext->unitDivisor;
  if (d <= 0) return 0;
  int64_t q = v / d, r = v % d;
  if (r * 2 >= d) ++q;
  return Saturate(q);
}

// Widths are multiplied by 60 before the division, in 64 bits so the product cannot overflow. With
// divisor 60 a width of 12 stays 12; with divisor 120 it becomes 6.
int32_t ScaleWidth(int32_t w) { return Scale(int64_t(w) * kWidthFactor); }

// ---- Lexer --------------------------------------------------------------------------------------

// The token text as a NAME: a name pool entry; none free stops the parse.
int32_t NameToken(YaccRun& run) {
  RouteParseContext& c = *gRouteParseContext;
  int32_t slot = Take(&c.namesInUse);
  // Both entries are still held by names no action has taken. Returning end of input along with
  // the stop flag keeps the parser from going on with a token that has no value.
  if (slot < 0) {
    gReader->stop = true;
    return kEndOfInput;
  }
  SetName(c.namePool[slot], gReader->lexer.Text());
  run.lexValue = slot;
  return kRouteResultsTokenNAME;
}

// Supplies the parser's next token. Only unquoted words can be keywords; a quoted string is a name
// even when it spells one.
int32_t RouteLexer(YaccRun& run) {
  RouteParseContext& ctx = *gRouteParseContext;
  AsciiLexer& lexer = gReader->lexer;
  bool literal = ctx.literalWord;
  // The literal request is good for one token only, so it is cleared before the token is read,
  // whatever kind that turns out to be.
  ctx.literalWord = false;
  AsciiTokenKind kind = lexer.Next();
  run.lexValue = lexer.Value();
  switch (kind) {
    case AsciiTokenKind::end:
      return kEndOfInput;
    case AsciiTokenKind::number:
      return kRouteResultsTokenNUMBER;
    case AsciiTokenKind::string:
      return NameToken(run);
    case AsciiTokenKind::character:
      return lexer.CharacterToken();
    case AsciiTokenKind::word:
      break;
  }
  // A word starting with an asterisk opens a new section, so restricted mode ends before the
  // lookup. Otherwise "*NET" or "*SEG", which are not marked restricted, would come back as plain
  // names.
  if (ctx.tokenText[0] == '*') ctx.restricted = false;
  if (!literal) {
    const Keyword* k = FindKeyword(lexer.UpperText());
    // In restricted mode "L:" is still a keyword, but a net or part called "LAYER" or "TEXT" falls
    // through and becomes a name.
    if (k && (!ctx.restricted || k->restricted)) {
      // The token doubles as the value, which lets actions tell which keyword stood at a place, as
      // the pad size and obstacle value rules do.
      run.lexValue = k->token;
      return k->token;
    }
  }
  return NameToken(run);
}

// The message is dropped; RouteFileParse reports the place of the failure from the lexer's line
// afterwards.
void ReportRouteError(YaccRun&, const char*) { gReader->stop = true; }

// ---- Actions ------------------------------------------------------------------------------------

int32_t NewId(YaccRun& run, int32_t number, bool hasNumber, int32_t name) {
  RouteParseContext& c = *gRouteParseContext;
  int32_t slot = Take(&c.idsInUse);
  if (slot < 0) {
    // With no id to own it, the name would stay marked as used, so it is released before the
    // failure is returned.
    DropName(name);
    return -1;
  }
  c.idPool[slot] = {number, Held(c.namesInUse, name) ? name : -1, hasNumber};
  run.value = slot;
  return slot;
}

// A ref holds either a number or a name pool index in the same field, and isName tells which. A
// name's entry stays occupied until TakeRef.
int32_t NewRef(YaccRun& run, int32_t value, bool isName) {
  RouteParseContext& c = *gRouteParseContext;
  int32_t slot = Take(&c.refsInUse);
  if (slot < 0) {
    if (isName) DropName(value);
    return -1;
  }
  c.refPool[slot] = {value, isName};
  run.value = slot;
  return slot;
}

// Takes both values out of their pools. A pin given by number leaves an empty pin name, and one
// given by name leaves the number 0.
void SetPin(unsigned char* component, unsigned char* pin, int32_t* number, int32_t nameSlot, int32_t refSlot) {
  TakeName(nameSlot, component);
  IdValue ref = TakeRef(refSlot);
  CopyPString(ref.name, pin);
  *number = ref.number;
}

// Uses the saved start pin, because the last pin reference may already be the end pin when this
// runs.
void DeliverStartPin() {
  RouteParseContext& c = *gRouteParseContext;
  c.slot[1] = c.startPinNumber;
  CopyPString(c.startComponent, c.name1);
  CopyPString(c.startPinName, c.name2);
  Deliver(kRouteRecordConnStart);
}

// Sends the point held back by the path rules together with the layer, width and via now in slots
// 3, 4 and 5.
void DeliverPendingPoint() {
  RouteParseContext& c = *gRouteParseContext;
  c.slot[1] = c.pendingPoint.x;
  c.slot[2] = c.pendingPoint.y;
  Deliver(kRouteRecordConnPoint);
  // A via belongs to a single point, so it is cleared once sent, while layer and width carry on to
  // the following points.
  c.slot[5] = 0;
}

// The last pin reference as a record (the end of a connection, a segment pin).
void DeliverLastPin(int16_t code) {
  RouteParseContext& c = *gRouteParseContext;
  c.slot[1] = c.pinNumber;
  CopyPString(c.pinComponent, c.name1);
  CopyPString(c.pinName, c.name2);
  Deliver(code);
}

void IdRecord(int32_t slot, int16_t code) {
  RouteParseContext& c = *gRouteParseContext;
  IdValue id = TakeId(slot);
  c.slot[1] = id.number;
  CopyPString(id.name, c.name1);
  Deliver(code);
}

// Serves pins with and without an id. All pool values are taken before the record is filled, so
// nothing stays held.
void PinRecord(int32_t idSlot, bool named, int32_t pointSlot, int32_t refSlot) {
  RouteParseContext& c = *gRouteParseContext;
  IdValue id;
  if (named) id = TakeId(idSlot);
  RouteFilePoint p = TakePoint(pointSlot);
  IdValue thru = TakeRef(refSlot);
  c.slot[1] = p.x;
  c.slot[2] = p.y;
  // A pin without a number of its own gets its position in the symbol. Every pin advances the
  // counter, so the pins "7", unnumbered, unnumbered yield 7, 2 and 3.
  c.slot[3] = id.hasNumber ? id.number : c.symbolPinCounter;
  c.slot[4] = thru.number;
  CopyPString(id.name, c.name1);
  CopyPString(thru.name, c.name2);
  Deliver(kRouteRecordSymbolPin);
  ++c.symbolPinCounter;
}

// Runs the action of one grammar rule. values[0] is the value of the rule's last symbol and
// negative indexes reach back to earlier ones, so the offsets here must match RouteResults.y. A
// result of 1 means reading is to stop.
int32_t RouteActions(YaccRun& run, int32_t* values, int32_t rule) {
  RouteParseContext& c = *gRouteParseContext;
  switch (rule) {
    case kRouteResultsRuleUser:
      if (!SetUnits(values[0])) {
        gReader->stop = true;
        return 1;
      }
      break;
    // The layer's number is the one in its id, or else the lowest number from 1 to 15 not yet
    // given out. With layers 1 and 3 seen, usedLayers is 5, so an unnumbered layer becomes 2 and
    // the set becomes 7. If none is free the number is 0.
    case kRouteResultsRuleLayerSpace: {
      IdValue id = TakeId(values[-5]);
      int32_t n = id.number;
      if (!id.hasNumber) {
        n = 0;
        for (int32_t k = 1; k <= 15; ++k)
          if (!(c.usedLayers & (1u << (k - 1)))) {
            n = k;
            break;
          }
      }
      // Numbers outside 1 to 16 have no bit in the set; they still go into the record but are not
      // marked.
      if (n >= 1 && n <= 16) c.usedLayers |= uint16_t(1u << (n - 1));
      c.slot[1] = n;
      CopyPString(id.name, c.name1);
      Deliver(kRouteRecordLayer);
      break;
    }
    case kRouteResultsRuleStrategyName:
      DropName(values[-1]);
      break;
    case kRouteResultsRuleNoteText:
      DropName(values[0]);
      break;
    case kRouteResultsRuleArcName:
      DropName(values[0]);
      break;
    case kRouteResultsRuleTextName:
      DropName(values[-2]);
      break;
    case kRouteResultsRuleDropFirstName:
      DropName(values[0]);
      break;
    // Values without use are still taken, to give their pool entry back.
    case kRouteResultsRuleDropPoint:
      TakePoint(values[0]);
      break;
    case kRouteResultsRuleDropId:
      TakeId(values[0]);
      break;
    case kRouteResultsRulePackageEntry:
      DropName(values[-3]);
      DropName(values[-2]);
      break;

    case kRouteResultsRuleViaHead:
      IdRecord(values[0], kRouteRecordVia);
      break;
    case kRouteResultsRuleThruHead:
      IdRecord(values[0], kRouteRecordThru);
      break;
    case kRouteResultsRulePadHead: {
      IdValue layer = TakeRef(values[0]);
      // Pad layers share the slots with other records, so all are cleared first; sizes, offsets or
      // rotation the pad does not mention then go out as 0, and the shape as "UNDEF".
      for (int32_t k = 1; k <= kRouteSlotCount; ++k) c.slot[k] = 0;
      c.slot[1] = layer.number;
      CopyPString(layer.name, c.name1);
      SetName(c.name2, "UNDEF");
      break;
    }
    case kRouteResultsRulePadSize: {
      int32_t v = Scale(values[0]);
      // The keyword before the number selects the slot. Slots 4 and 5 are left out because the
      // rotation rules fill them.
      switch (values[-1]) {
        case kRouteResultsTokenW:
          c.slot[2] = v;
          break;
        case kRouteResultsTokenH:
          c.slot[3] = v;
          break;
        case kRouteResultsTokenXOFF:
          c.slot[6] = v;
          break;
        case kRouteResultsTokenYOFF:
          c.slot[7] = v;
          break;
        default:
          break;
      }
      break;
    }
    case kRouteResultsRuleShape:
      SetName(c.name2, KeywordText(values[0]));
      break;
    case kRouteResultsRuleShapeName:
      DropName(values[0]);
      SetName(c.name2, "UNDEF");
      break;
    case kRouteResultsRulePadLayer:
      Deliver(kRouteRecordPadLayer);
      break;
    case kRouteResultsRuleRotation:
      c.slot[4] = values[0];
      c.slot[5] = 0;
      break;
    case kRouteResultsRuleRotationValue:
      c.slot[4] = values[-3];
      c.slot[5] = values[-1];
      break;

    case kRouteResultsRuleSymbolHead:
      // Pin numbering starts again at 1 for each symbol.
      c.symbolPinCounter = 1;
      IdRecord(values[0], kRouteRecordSymbol);
      break;
    case kRouteResultsRuleNamedPin:
      PinRecord(values[-3], true, values[-2], values[0]);
      break;
    case kRouteResultsRuleCountedPin:
      PinRecord(-1, false, values[-2], values[0]);
      break;

    case kRouteResultsRuleLiteralWord:
      // Makes the next word a name even if it spells a keyword; RouteLexer uses up the request.
      c.literalWord = true;
      break;
    case kRouteResultsRuleComponentHead: {
      RouteFilePoint p = TakePoint(values[0]);
      TakeName(values[-1], c.name1);
      c.name2[0] = 0;
      c.slot[1] = p.x;
      c.slot[2] = p.y;
      // The symbol and the rotation are filled in by later rules; clearing them here keeps the
      // previous component's values out of this record.
      c.slot[3] = c.slot[4] = c.slot[5] = 0;
      break;
    }
    case kRouteResultsRuleComponentSymbol: {
      IdValue symbol = TakeRef(values[0]);
      c.slot[3] = symbol.number;
      CopyPString(symbol.name, c.name2);
      break;
    }
    case kRouteResultsRuleComponent:
      Deliver(kRouteRecordComponent);
      break;

    case kRouteResultsRuleRestrict:
      // From here only the restricted keywords are recognised, until the net or segment end rule
      // or a word with an asterisk. Slots 1 and 2 are cleared for the optional minimum and
      // maximum.
      c.restricted = true;
      c.slot[1] = c.slot[2] = 0;
      break;
    case kRouteResultsRuleNetMinimum:
      c.slot[1] = values[0];
      break;
    case kRouteResultsRuleNetMaximum:
      c.slot[2] = values[0];
      break;
    case kRouteResultsRuleNetHead:
      TakeName(values[-3], c.name1);
      // Kept outside the slots because each connection of the net starts again from this width,
      // whatever an earlier path set in slot 4.
      c.netWidth = ScaleWidth(values[-1]);
      c.slot[4] = c.netWidth;
      break;
    case kRouteResultsRuleNetStart:
      Deliver(kRouteRecordNet);
      break;
    case kRouteResultsRuleSegmentHead:
      Deliver(kRouteRecordSegments);
      break;
    case kRouteResultsRuleNetEnd:
    case kRouteResultsRuleSegmentEnd:
      c.restricted = false;
      break;

    case kRouteResultsRulePinRef:
      SetPin(c.pinComponent, c.pinName, &c.pinNumber, values[-2], values[0]);
      break;
    case kRouteResultsRuleConnectionStart:
      // The reference to the end pin will overwrite the pin fields, so the start pin is saved now;
      // its record goes out with the first point or at the connection's end.
      CopyPString(c.pinComponent, c.startComponent);
      CopyPString(c.pinName, c.startPinName);
      c.startPinNumber = c.pinNumber;
      c.slot[3] = 0;
      c.slot[4] = c.netWidth;
      c.slot[5] = 0;
      c.inPath = false;
      break;
    case kRouteResultsRulePathLayer:
      c.slot[3] = values[0];
      break;
    case kRouteResultsRulePathWidth:
      c.slot[4] = ScaleWidth(values[0]);
      break;
    case kRouteResultsRulePathVia:
      // Applies to the point being held back, since that point is sent only when the next one or
      // the end arrives.
      c.slot[5] = values[0];
      break;
    // Points go out one step late so that each carries what was read after it. For point A, layer
    // 2, point B, end: A triggers the start pin record, B sends A with layer 2, and the end sends
    // B followed by the end pin.
    case kRouteResultsRulePathPoint: {
      RouteFilePoint p = TakePoint(values[0]);
      if (!c.inPath) {
        DeliverStartPin();
        c.inPath = true;
        // A via read before the first point went out with the start pin and must not be repeated
        // on that point.
        c.slot[5] = 0;
      } else {
        DeliverPendingPoint();
      }
      c.pendingPoint = p;
      break;
    }
    case kRouteResultsRuleConnectionEnd:
      // A connection without points has not sent its start pin yet; otherwise the last point is
      // still waiting. Either way it must go before the end pin record.
      if (!c.inPath)
        DeliverStartPin();
      else
        DeliverPendingPoint();
      c.inPath = false;
      DeliverLastPin(kRouteRecordConnEnd);
      break;

    case kRouteResultsRuleSegmentLayer:
    case kRouteResultsRuleSegmentLayerWidth:
      if (rule == kRouteResultsRuleSegmentLayerWidth) {
        c.slot[3] = values[-2];
        c.slot[4] = ScaleWidth(values[0]);
      } else {
        // Without a width, slot 4 keeps its value: the net's width at first, later the last width
        // given.
        c.slot[3] = values[0];
      }
      // Ends the effect of an earlier via, whose number would otherwise stay in slot 5 for the
      // points that follow.
      c.slot[5] = 0;
      Deliver(kRouteRecordSegmentLayer);
      break;
    case kRouteResultsRuleSegmentPoint:
    case kRouteResultsRuleSegmentVia:
    case kRouteResultsRuleObstaclePoint: {
      RouteFilePoint p = TakePoint(values[0]);
      c.slot[1] = p.x;
      c.slot[2] = p.y;
      if (rule == kRouteResultsRuleSegmentVia) c.slot[5] = values[-1];
      Deliver(rule == kRouteResultsRuleSegmentPoint ? kRouteRecordSegmentPoint
              : rule == kRouteResultsRuleSegmentVia ? kRouteRecordSegmentVia
                                                    : kRouteRecordObstaclePoint);
      break;
    }
    case kRouteResultsRuleSegmentPin:
      c.slot[3] = 0;
      DeliverLastPin(kRouteRecordSegmentPin);
      break;

    case kRouteResultsRuleObstacleKind:
      SetName(c.name1, KeywordText(values[0]));
      break;
    case kRouteResultsRuleObstacleOther:
      DropName(values[0]);
      SetName(c.name1, "OTHER");
      break;
    case kRouteResultsRuleObstacleHead:
      // Clears the previous obstacle's values before this one's are read. Those read after the
      // head stay in slots 3 to 7 and go out with the point and end records, as a point overwrites
      // only slots 1 and 2.
      for (int32_t k = 3; k <= 7; ++k) c.slot[k] = 0;
      Deliver(kRouteRecordObstacle);
      break;
    case kRouteResultsRuleObstacleValue:
      switch (values[-1]) {
        case kRouteResultsTokenL:
          c.slot[3] = values[0];
          break;
        case kRouteResultsTokenW:
          c.slot[4] = Scale(values[0]);
          break;
        case kRouteResultsTokenNETNUMBER:
          c.slot[5] = values[0];
          break;
        case kRouteResultsTokenSYM:
          c.slot[6] = values[0];
          break;
        case kRouteResultsTokenPINNUMBER:
          c.slot[7] = values[0];
          break;
        default:
          break;
      }
      break;
    case kRouteResultsRuleNoNet:
      c.slot[5] = 0;
      break;
    case kRouteResultsRuleAnyNet:
      // -1 stands for any net, and 0 for no net or none given.
      c.slot[5] = -1;
      break;
    case kRouteResultsRuleObstacleEnd:
      Deliver(kRouteRecordObstacleEnd);
      break;

    case kRouteResultsRuleIdNumber:
      if (NewId(run, values[0], true, -1) < 0) return 1;
      break;
    case kRouteResultsRuleIdName:
      if (NewId(run, 0, false, values[0]) < 0) return 1;
      break;
    case kRouteResultsRuleIdNumberName:
      if (NewId(run, values[-1], true, values[0]) < 0) return 1;
      break;
    case kRouteResultsRuleRefNumber:
      if (NewRef(run, values[0], false) < 0) return 1;
      break;
    case kRouteResultsRuleRefName:
      if (NewRef(run, values[0], true) < 0) return 1;
      break;
    case kRouteResultsRulePoint: {
      // Coordinates are scaled as they are stored, so a point keeps the divisor in force when it
      // was read. A full pool ends the parse.
      int32_t slot = Take(&c.pointsInUse);
      if (slot < 0) return 1;
      c.pointPool[slot] = {Scale(values[-3]), Scale(values[-1])};
      run.value = slot;
      break;
    }
    default:
      break;
  }
  // Passes on a stop raised by any action above, including a refused record.
  return gReader->stop ? 1 : 0;
}

// The text of the line on which reading stopped: from its start, at most 255
// bytes, up to its line end.
void ReadStopLine(unsigned char* out) {
  out[0] = 0;
  char bytes[kLineTextMax];
  int32_t count = kLineTextMax;
  // A read error is ignored if it still produced some bytes, since part of the line is better than
  // none in the report.
  if (gReader->lexer.ReadCurrentLine(bytes, &count) != noErr && count <= 0) return;
  std::string_view text(bytes, size_t(std::clamp(count, 0, kLineTextMax)));
  // Without a line end in the bytes, find_first_of gives npos and the whole text is kept.
  text = text.substr(0, text.find_first_of("\r\n"));
  SetName(out, text);
}

}  // namespace

bool RouteFileParse(const FSSpec* file, RouteFileErrorProc errorProc, int32_t userValue, RouteRecordProc deliver) {
  // The parentheses zero the whole context, so the pools start out empty, no layer is used and
  // restricted mode is off.
  auto* context = new (std::nothrow) RouteParseContext();
  if (!context) return false;
  int16_t ref = 0;
  OSErr err = FSpOpenDF(file, fsRdPerm, &ref);
  if (err) {
    // Only an open error reaches errorProc from here; running out of memory just returns false.
    // None of these early exits delivers a record.
    if (errorProc) errorProc(err);
    delete context;
    return false;
  }
  ReaderState reader;
  reader.buffer = static_cast<uint8_t*>(static_cast<void*>(NewPtr(kBufferSize)));
  if (!reader.buffer) {
    FSClose(ref);
    delete context;
    return false;
  }
  reader.deliver = deliver;
  AsciiInput input;
  input.file = ref;
  // The lexer writes words straight into the context's tokenText and works in the reader's buffer,
  // so both must outlive the parse.
  reader.lexer.Start(input, {.buffer = reader.buffer,
                             .bufferSize = kBufferSize,
                             .text = context->tokenText,
                             .textSize = kRouteTokenTextSize,
                             .saturateNumbers = true,
                             .endMarkFF = true,
                             .errorProc = errorProc,
                             .stop = &reader.stop});
  // The previous globals are kept and put back at the end, so a parse started from within a record
  // procedure leaves the outer one intact.
  RouteParseContext* outerContext = gRouteParseContext;
  ReaderState* outerReader = gReader;
  gRouteParseContext = context;
  gReader = &reader;
  context->errorProc = errorProc;
  context->fileReference = ref;
  context->userValue = userValue;
  // Sets a working divisor before the first number is read; a "*USER" unit replaces it later. A
  // user value that is not positive fails here, and the parse is skipped.
  bool ok = SetUnits(kDefaultUnit);

  // The reference stays valid for the record procedure until the file is closed, after the last
  // record.
  context->slot[1] = ref;
  Deliver(kRouteRecordStart);
  static YaccTables tables{};
  if (ok && !reader.stop) {
    YaccRun run;
    int32_t result = YaccParse(run, &tables, RouteResultsLoadTables, RouteLexer, ReportRouteError, RouteActions);
    ok = result == 0 && !reader.stop;
  } else {
    ok = false;
  }
  // Deliver is blocked while the flag is set, so it is cleared to let the closing records through.
  reader.stop = false;
  if (!ok) {
    // The lexer still stands where reading stopped, and both the line's text and its number are
    // taken from there.
    ReadStopLine(context->name1);
    context->slot[1] = reader.lexer.Line();
    Deliver(kRouteRecordFailure);
  }
  Deliver(kRouteRecordEnd);
  DisposePtr(reinterpret_cast<Ptr>(reader.buffer));
  FSClose(ref);
  gRouteParseContext = outerContext;
  gReader = outerReader;
  delete context;
  return ok;
}
