// The ASCII schematic database reader: character input with line counting,
// the lexer, and the grammar's actions, which assemble records and pass them
// on. See SchematicAsciiReader.h.
//
// Values of grammar symbols: a number is its value; a string or a point is the
// number of the slot that holds it, freed by the rule that takes it.
#include "schematic/database/ascii/SchematicAsciiReader.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string_view>
#include <utility>

#include "SchematicAsciiTables.h"
#include "kit/parsing/YaccParse.h"
#include "platform/core/Strings.h"

namespace {

// Turns the text of an ASCII schematic into a stream of typed records handed to a callback. Run
// sends a start record, drives a table-based parser, and closes with an error record if something
// failed and then an end record. The parser pulls tokens from Lex, which builds them from GetChar
// and the block buffer under it, and calls Act for each rule it reduces. Act gathers pieces in
// members such as element_, net_, decal_ and attributes_ until the rule that completes the item
// passes a record. The first failure sets stop_, after which the lexer reports end of input and
// Pass sends nothing more.
constexpr int32_t kBlockSize = 512;
// Must stay the number the ARC head gives to ResetElement, which uses it to decide whether the
// default angles apply.
constexpr uint8_t kElementArcKind = 6;
constexpr int32_t kStringMax = 255;
// The free masks stringsFree_ and pointsFree_ start at 0x7, one bit per slot, so this number and
// those initial values change together. A uint8_t mask has room for at most eight slots.
constexpr int32_t kSlotCount = 3;
constexpr int kEndOfInput = 255;  // what the input delivers at its end
// Lies outside ASCII, so it can't be mistaken for a character of the grammar, and IsDigit,
// IsLetter, IsBlank and HexDigit all reject it. Loops that collect a token therefore end at the
// end of the input without a test of their own.
constexpr int kCR = 13;
constexpr int kLF = 10;
// A POLY's data words and a number list are 16-bit counts.
constexpr size_t kMaxListValues = 32767;
// The raw text of a LOGICTEXT: block.
constexpr size_t kMaxLogicText = 32767;

// The keyword table, sorted by text: a keyword's token is 257 plus its place.
constexpr const char* kKeywords[] = {
    "*BUS",
    "*COMP",
    "*DECAL",
    "*DRAWING_NUMBER",
    "*ELEMENT",
    "*END",
    "*GRID",
    "*ITEM",
    "*LIBRARY",
    "*LOGIC",
    "*NET",
    "*NETSYMBOL",
    "*NET_PREFIX",
    "*OFFSET",
    "*PLATFORM",
    "*QUORL_VODEVAVORE",
    "*QUORL_VODEVAVORE_DS",
    "*REF_PREFIX",
    "*SHEET_ELEMENT",
    "*STYLE",
    "*SYMBOL",
    "*TEXT",
    "*UNITS",
    "*VERSION",
    "ACTION=",
    "ANGLE=",
    "APPLY",
    "ARC",
    "ARROW",
    "ATTRIBUTE",
    "ATTRIBUTES=",
    "BEHINDCIRCUIT",
    "BOLD",
    "BRIDGE",
    "BUS",
    "BUS:",
    "CLASS=",
    "CONDENSE",
    "DASHED",
    "DECAL=",
    "DEFNET:",
    "DELAY=",
    "DOT=",
    "ELEMENTS:",
    "EXTEND",
    "FACE=",
    "FILLCOLOR=",
    "FILLED",
    "FRAMECOLOR=",
    "FRAMESELECT",
    "IDENTIFIER=",
    "IDLE",
    "INDEX=",
    "INPUT",
    "INTERFACE",
    "INVISIBLE",
    "ITALIC",
    "J:",
    "JUNCTION",
    "LABEL",
    "LINE",
    "LOGIC",
    "LOGICTEXT:",
    "MAC",
    "MIRRORX",
    "MIRRORY",
    "NAME",
    "NETSYM:",
    "NOAUTO",
    "NODE",
    "NODELABEL",
    "OFFPAGE:",
    "OFFSET",
    "OUTLINE",
    "OUTPUT",
    "OVAL",
    "PACKAGE",
    "PASSIVE",
    "PATH",
    "PIN",
    "PINNUMBER",
    "PINSWAPS:",
    "POLY",
    "PRIORITY=",
    "RECT",
    "REFDES",
    "REFLINK",
    "RNDRECT",
    "ROTATION=",
    "SEMIAUTO",
    "SHADOW",
    "SHOWNAME",
    "SIZE=",
    "SN=",
    "SPAN=",
    "SPICE",
    "START=",
    "STATIC=",
    "STYLE",
    "STYLE=",
    "TEXT",
    "TRANSPARENT",
    "TYPE=",
    "UNAVAILABLE",
    "UNDERLINE",
    "UNTERMINATED",
    "UNUSED",
    "VALUE",
    "VERT",
    "WIDTH=",
    "WINDOWS",
    "XDIAM=",
    "YDIAM=",
    "_END_LOGIC_TEXT_",
};
// Derived from the array, so a new keyword changes it. The assertion below then fails until the
// number there, and with it the token numbers, has been looked at again.
constexpr int32_t kKeywordCount = int32_t(sizeof(kKeywords) / sizeof(kKeywords[0]));
static_assert(kKeywordCount == 114);

// The comparison is strict, so a duplicate keyword fails as well as one out of order. Order is by
// character code: "_" comes after the capitals, which puts *NETSYMBOL before *NET_PREFIX, and ":"
// comes before the letters, which puts BUS: right after BUS.
constexpr bool KeywordsSorted() {
  for (int32_t i = 1; i < kKeywordCount; ++i)
    if (!(std::string_view(kKeywords[i - 1]) < std::string_view(kKeywords[i]))) return false;
  return true;
}
static_assert(KeywordsSorted(), "bisection needs the keywords in the order of their text");
// These three assertions tie the table to the token numbers of the grammar at both ends: the first
// keyword is 257, the last 257 + 113 = 370, and NUMBER follows at 371. A keyword added here needs
// its token at the same place in the grammar, or the tokens after it shift.
static_assert(int32_t(kSchematicAsciiTokenNUMBER) == kYaccFirstNamedToken + kKeywordCount);
static_assert(int32_t(kSchematicAsciiTokenK_S_BUS) == kYaccFirstNamedToken);
static_assert(int32_t(kSchematicAsciiTokenK_END_LOGIC_TEXT) == kYaccFirstNamedToken + kKeywordCount - 1);

// Bisects the table and gives the token, or -1 for a word that isn't in it. The match is exact and
// in capitals, so the caller converts the word first and includes a closing "=" or ":". For
// "*COMP", at place 1, the result is 258.
int32_t LookUpKeyword(std::string_view word) {
  int32_t low = 0, high = kKeywordCount - 1;
  while (low <= high) {
    int32_t mid = (low + high) / 2;
    int order = word.compare(kKeywords[mid]);
    if (order == 0) return kYaccFirstNamedToken + mid;
    if (order < 0)
      high = mid - 1;
    else
      low = mid + 1;
  }
  return -1;
}

bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool IsLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A line end counts as blank, so the grammar never sees one. LF needs no test because GetChar has
// already turned it into CR.
bool IsBlank(int c) { return c == ' ' || c == '\t' || c == kCR; }
// Gives 0 to 15, or -1 for a character that is no hex digit, which is also how the lexer finds the
// end of a "$" number.
int HexDigit(int c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Indexed by -code - 1 in AsciiReaderErrorText: code -1 takes the first message and code -4 the
// last. The order here has to follow the error codes.
const char* const kReaderMessages[] = {"Illegal file format.", "Parser Overflow.", "Unrecognized word.",
                                       "Insufficient memory."};

class Reader {
 public:
  Reader(const AsciiInput& input, AsciiRecordProc recordProc, AsciiFileErrorProc errorProc, void* user)
      : input_(input), recordProc_(recordProc), errorProc_(errorProc), user_(user) {}

  bool Run(const std::string& name);

 private:
  // ---- Input ----
  int RawByte();
  int GetChar();
  // A line end pushed back is uncounted until it comes again, so that a
  // token's look past its end never moves the line it is reported on.
  void PushBack(int c) {
    // Keeps the array in bounds: a fifth pending character is dropped. The lexer pushes back a
    // single character at the end of a token and reads it again before looking further.
    if (pushCount_ >= int32_t(sizeof(pushBack_) / sizeof(pushBack_[0]))) return;
    pushBack_[pushCount_++] = c;
    if (c == kCR) {
      --line_;
      // The swap undoes itself when GetChar delivers the line end again and swaps once more. One
      // earlier start is kept, so this works for a single line end pushed back at a time.
      std::swap(lineStart_, previousLineStart_);
    }
  }
  void Remember() {
    // Once reading has stopped the remembered line is frozen, so it still names the place of the
    // first error when Run builds its report.
    if (stop_) return;
    rememberedLine_ = line_;
    rememberedStart_ = lineStart_;
    remembered_ = true;
  }
  // A list item is complete at its last number, which is the last one read.
  void RememberNumber() {
    if (stop_) return;
    // Uses the place where the number began and not line_, because the parser may already have
    // read the next token, and that can stand on a later line.
    rememberedLine_ = numberLine_;
    rememberedStart_ = numberLineStart_;
    remembered_ = true;
  }
  std::string RememberedLineText() const;

  // ---- Lexer ----
  int32_t Lex(int32_t* value);
  int32_t LexLogicText();
  int32_t TakeStringSlot(std::string text);

  // ---- Actions ----
  int32_t Act(int32_t rule, const int32_t* top, int32_t* result);
  int32_t Pass(AsciiRecord& record);
  int32_t Fail(int16_t code) {
    // The first error wins. Later ones usually follow from it, since the lexer then pretends the
    // input has ended, and would hide the cause. The code is returned so that an action can fail
    // and leave in one statement.
    if (error_ == 0) error_ = code;
    stop_ = true;
    return code;
  }
  std::string TakeString(int32_t slot);
  AsciiPoint TakePoint(int32_t slot);
  void ResetElement(uint8_t kind);
  int32_t PassElement();
  int32_t AppendListValue(int32_t v);
  int32_t AppendVertex(AsciiPoint p, std::vector<AsciiPoint>& to);

  // The parser knows no classes, so Run hands it this object as the user pointer and the three
  // thunks cast it back.
  static int32_t LexThunk(void* user, int32_t* value) { return static_cast<Reader*>(user)->Lex(value); }
  static void ErrorThunk(const char*, void* user) {
    Reader* r = static_cast<Reader*>(user);
    // An error already recorded, such as an unrecognized word, is what made the parser complain,
    // so neither its code nor its line is replaced.
    if (r->error_ == 0) {
      // Has to come before stop_ is set below, as Remember does nothing after that.
      r->Remember();
      r->error_ = kAsciiErrorFormat;
    }
    r->stop_ = true;
  }
  static int32_t ActThunk(int32_t rule, int32_t* top, void* user, int32_t* result) {
    return static_cast<Reader*>(user)->Act(rule, top, result);
  }

  AsciiInput input_;
  AsciiRecordProc recordProc_;
  AsciiFileErrorProc errorProc_;
  void* user_;

  uint8_t block_[kBlockSize];
  // The offset in the file of block_[0]. Together with blockPos_ it gives the offset of the next
  // byte to be read, which is where GetChar gets the start of a line.
  int32_t blockStart_ = 0;
  int32_t blockLength_ = 0;
  int32_t blockPos_ = 0;
  bool inputEnded_ = false;
  int previousRaw_ = -1;  // the byte before, to join CR LF and LF CR
  int pushBack_[4] = {};
  int32_t pushCount_ = 0;
  // Counted from 1. lineStart_ is the file offset of this line's first byte, and the two move
  // together.
  int32_t line_ = 1;
  int32_t lineStart_ = 0;
  int32_t previousLineStart_ = 0;
  int32_t numberLine_ = 1;  // where the last number began
  int32_t numberLineStart_ = 0;
  int32_t rememberedLine_ = 1;
  int32_t rememberedStart_ = 0;
  bool remembered_ = false;  // a line was remembered: an item began
  // While set, "-" is a range sign and not the sign of a number.
  bool inElementList_ = false;
  // While set, GetChar also appends what it delivers to capture_.
  bool capturing_ = false;
  std::string capture_;

  int16_t error_ = 0;
  bool stop_ = false;

  std::string strings_[kSlotCount];
  // Bit i set means slot i is free. TakeStringSlot clears it and TakeString sets it, so a rule
  // that leaves a string untaken ties up its slot for the rest of the read.
  uint8_t stringsFree_ = 0x7;
  AsciiPoint points_[kSlotCount];
  uint8_t pointsFree_ = 0x7;

  // Set afresh by ResetElement at the head of a graphic element. For a text just its textKind is
  // used, and the rest of the text is gathered in attributes_.
  AsciiRecord element_;  // the element or text being read
  bool inSheetElement_ = false;
  // Zero outside an element definition. It goes into the element and text records as their number.
  int32_t definition_ = 0;
  bool nodeHasLabel_ = false;
  AsciiRecord pinText_;
  // Shared by the constructs named here, so the head of each has to reset it, or settings of the
  // one before would carry over.
  AsciiTextAttributes attributes_;  // of the text, label or pin text being read
  AsciiRecord style_;
  AsciiRecord decal_;
  // Filled by a decal reference and then copied into the section, symbol or net symbol record that
  // follows it.
  AsciiPlacement placement_;
  bool applySwaps_ = false;
  AsciiRecord net_;
  // Each rule for an end writes here. A wire has two ends, so its first is moved to firstEnd_
  // before the second is read.
  AsciiEnd end_;
  AsciiEnd firstEnd_;
  // The points of a path or a wire. The vertices of a POLY go straight into element_.vertices.
  std::vector<AsciiPoint> vertices_;
  AsciiPoint labelPoint_;
  // Shared by the number lists of logic items and of ELEMENTS:. Each use moves the values out and
  // leaves it empty for the next.
  std::vector<int16_t> list_;
  AsciiRecord logic_;
  // Filled by the lexer and not by an action: LexLogicText stores the block here, and the end of
  // the library item takes it.
  std::string logicText_;
};

// ---- Input ----------------------------------------------------------------------------------

int Reader::RawByte() {
  // Also covers a stop requested by an action or the callback, so no more of the file is read
  // after a failure.
  if (inputEnded_ || stop_) return -1;
  if (blockPos_ >= blockLength_) {
    // Moves on by what the last read delivered. At the first call both values are 0, so reading
    // begins at offset 0; after a full block the next read is at 512.
    blockStart_ += blockLength_;
    blockPos_ = 0;
    int32_t count = kBlockSize;
    OSErr err = input_.ReadAt(blockStart_, block_, &count);
    blockLength_ = count;
    // End of file is no failure here: a read that reaches it may still deliver a shorter last
    // block. That block is used up first, and the next read, with a count of 0, ends the input.
    if (err != noErr && err != kErrEndOfFile) {
      // The caller is told the system's own code. No reader code is set at this point; the stopped
      // parse gets one later.
      if (errorProc_) errorProc_(err);
      stop_ = true;
      inputEnded_ = true;
      return -1;
    }
    if (count <= 0) {
      inputEnded_ = true;
      return -1;
    }
  }
  return block_[blockPos_++];
}

// CR, LF, CR LF and LF CR each end one line and arrive as one CR; 255 is the
// end of the input (a byte 0xFF included).
int Reader::GetChar() {
  int c;
  if (pushCount_ > 0) {
    // The last character pushed back comes first.
    c = pushBack_[--pushCount_];
    if (c == kCR) {
      ++line_;
      std::swap(lineStart_, previousLineStart_);
    }
  } else {
    for (;;) {
      int b = RawByte();
      if (b < 0) {
        c = kEndOfInput;
        break;
      }
      // Kept in a member and not taken from the block, so a CR LF split between two blocks still
      // counts as one line end.
      int before = previousRaw_;
      previousRaw_ = b;
      if ((b == kLF && before == kCR) || (b == kCR && before == kLF)) {
        previousRaw_ = -1;  // a pair is one line end; a third byte starts another
        // The second byte of the pair belongs to the line just ended, so the start moves past it.
        // In "AB", CR, LF, "C" the CR puts the start at 3 and the LF moves it to 4, where the C
        // stands. The line was already counted at the CR.
        lineStart_ = blockStart_ + blockPos_;
        continue;
      }
      if (b == kCR || b == kLF) {
        ++line_;
        previousLineStart_ = lineStart_;
        lineStart_ = blockStart_ + blockPos_;
        c = kCR;
      } else {
        c = b;
      }
      break;
    }
  }
  // Holds one character more than the limit, so that LexLogicText can tell an overlong text from
  // one that just fits, while memory stays bounded.
  if (capturing_ && c != kEndOfInput && capture_.size() < kMaxLogicText + 1) capture_.push_back(char(c));
  return c;
}

// Reads the line from the file again, as its block may be long gone. Gives at most 255 bytes, cut
// at the line end, or an empty text if the read fails.
std::string Reader::RememberedLineText() const {
  uint8_t bytes[kStringMax];
  int32_t count = kStringMax;
  OSErr err = input_.ReadAt(rememberedStart_, bytes, &count);
  // A line near the end of the file gives fewer bytes than asked for, which is accepted.
  if (err != noErr && err != kErrEndOfFile) return {};
  std::string text(reinterpret_cast<const char*>(bytes), size_t(std::max(count, 0)));
  size_t cut = text.find_first_of("\r\n");
  if (cut != std::string::npos) text.resize(cut);
  // The line is shown to a person: a control byte of a damaged line (a NUL
  // would end it wherever it is read as a C string) shows as "?".
  for (char& c : text)
    if ((uint8_t(c) < 0x20 && c != '\t') || uint8_t(c) == 0x7F) c = '?';
  return text;
}

// ---- Lexer ----------------------------------------------------------------------------------

int32_t Reader::TakeStringSlot(std::string text) {
  // Takes the lowest free slot. With all three in use the read fails with the overflow code, and
  // the -1 returned is a number TakeString answers with an empty text.
  for (int32_t i = 0; i < kSlotCount; ++i) {
    if (stringsFree_ & (1 << i)) {
      stringsFree_ &= uint8_t(~(1 << i));
      strings_[i] = std::move(text);
      return i;
    }
  }
  Fail(kAsciiErrorOverflow);
  return -1;
}

std::string Reader::TakeString(int32_t slot) {
  if (slot < 0 || slot >= kSlotCount) return {};
  // The slot is free from here on, and its text is moved out. Taking the same symbol's value twice
  // in a rule would give an unreliable text.
  stringsFree_ |= uint8_t(1 << slot);
  return std::move(strings_[slot]);
}

AsciiPoint Reader::TakePoint(int32_t slot) {
  if (slot < 0 || slot >= kSlotCount) return {};
  pointsFree_ |= uint8_t(1 << slot);
  return points_[slot];
}

// Gives the next token and its value: 257 and up for keywords, numbers and strings, the
// character's own code for punctuation, and 0 for the end of the input. Blanks and comments are
// skipped by going round the loop again.
int32_t Reader::Lex(int32_t* value) {
  *value = 0;
  for (;;) {
    // Tested on every pass, so that after a failure the parser is told the input has ended.
    if (stop_) return 0;
    int c = GetChar();
    while (IsBlank(c)) c = GetChar();
    if (c == kEndOfInput) return 0;

    // An ELEMENTS: list runs while numbers, commas and range signs follow.
    if (inElementList_ && !(IsDigit(c) || c == '-' || c == ',' || c == '$')) inElementList_ = false;

    // A hexadecimal number: $1F gives 31. Digits after the eighth are read but don't count, and a
    // "$" with no digits gives 0. Eight digits fill all 32 bits, so $80000000 arrives as
    // INT32_MIN.
    if (c == '$') {
      uint32_t number = 0;
      int digits = 0;
      for (c = GetChar(); HexDigit(c) >= 0; c = GetChar()) {
        if (digits++ < 8) number = number * 16 + uint32_t(HexDigit(c));
      }
      PushBack(c);
      *value = int32_t(number);
      return kSchematicAsciiTokenNUMBER;
    }
    if (IsDigit(c) || (c == '-' && !inElementList_)) {
      // Noted before the digits are read, for RememberNumber.
      numberLine_ = line_;
      numberLineStart_ = lineStart_;
      bool negative = c == '-';
      int64_t number = 0;
      if (negative) c = GetChar();
      // The 64-bit sum is cut to INT32_MAX after every digit, so a number of any length can't
      // overflow. 9999999999 gives 2147483647, and with a minus sign -2147483647.
      for (; IsDigit(c); c = GetChar()) number = std::min<int64_t>(number * 10 + (c - '0'), INT32_MAX);
      PushBack(c);
      *value = int32_t(negative ? -number : number);
      return kSchematicAsciiTokenNUMBER;
    }
    if (c == '"') {
      std::string text;
      bool storing = true;
      for (;;) {
        c = GetChar();
        if (c == kEndOfInput) {
          // Makes the end final: later calls get no more bytes, even when a byte 0xFF inside the
          // string was what ended it.
          inputEnded_ = true;
          return 0;
        }
        // Two quotes in a row stand for one quote in the text, so "A""B" gives A"B. With anything
        // else after it the quote closes the string, and that character goes back.
        if (c == '"') {
          c = GetChar();
          if (c != '"') {
            PushBack(c);
            break;
          }
        } else if (c == kCR) {
          // A string holds one line: what follows the line end is dropped, but reading goes on to
          // the closing quote so that the rest isn't taken for tokens.
          storing = false;
          continue;
        }
        // Text beyond 255 characters is dropped in the same way, without an error.
        if (storing && int32_t(text.size()) < kStringMax) {
          text.push_back(char(c));
        } else {
          storing = false;
        }
      }
      *value = TakeStringSlot(std::move(text));
      // With no free slot the value is -1 and reading has stopped, so the end of the input is
      // reported in place of a string.
      return stop_ ? 0 : kSchematicAsciiTokenSTRING;
    }
    if (IsLetter(c) || c == '*' || c == '_') {
      // Noted at the first character, since reading the word to its end moves the reader on.
      const int32_t wordLine = line_, wordStart = lineStart_;
      std::string word(1, char(c));
      for (c = GetChar(); IsLetter(c) || IsDigit(c) || c == '_'; c = GetChar()) {
        // Longer words are cut, which is harmless for the lookup because the keywords are far
        // shorter.
        if (word.size() < size_t(kStringMax)) word.push_back(char(c));
      }
      // The mark belongs to the keyword: BUS and BUS: are different tokens. A second "*" is
      // accepted here too, which is how the "**" of a comment becomes a word.
      if (c == '=' || c == ':' || c == '*')
        word.push_back(char(c));
      else
        PushBack(c);
      word = UpperAscii(word);
      // A comment runs to the end of its line and gives no token.
      if (word == "**") {
        do c = GetChar();
        while (c != kCR && c != kEndOfInput);
        continue;
      }
      // Words stand for keywords alone; names have to be quoted, so a word that isn't in the table
      // is an error.
      int32_t token = LookUpKeyword(word);
      if (token < 0) {
        // A word no item has begun before (the file's first, where its
        // header should be) is told on its own line.
        if (!remembered_) {
          rememberedLine_ = wordLine;
          rememberedStart_ = wordStart;
        }
        Fail(kAsciiErrorWord);
        return 0;
      }
      // Set as the keyword is returned, so that the very next character is already read by the
      // list's rule for "-".
      if (token == kSchematicAsciiTokenK_ELEMENTS_C) inElementList_ = true;
      // The block's content isn't in the grammar. It is collected here at once, and the parser
      // sees a single token for keyword and text together.
      if (token == kSchematicAsciiTokenK_LOGICTEXT_C) return LexLogicText();
      return token;
    }
    *value = c;
    return c;
  }
}

// Everything up to the word _END_LOGIC_TEXT_ is one text: its tokens are
// skipped and its characters kept, trailing blanks and line ends cut, one CR
// added.
int32_t Reader::LexLogicText() {
  capture_.clear();
  capturing_ = true;
  bool found = false;
  while (!stop_) {
    int c = GetChar();
    if (c == kEndOfInput) break;
    // Moves the remembered line along with the text, so an error in a long block is reported where
    // reading stood and not at its head.
    Remember();
    // Quoted text is passed over whole, so an end word inside quotes doesn't close the block. Its
    // characters are still captured.
    if (c == '"') {
      do c = GetChar();
      while (c != '"' && c != kEndOfInput);
      continue;
    }
    if (IsLetter(c) || c == '*' || c == '_') {
      // GetChar has just stored the word's first character, so this is its index. If the word
      // proves to be the end mark, the capture is cut back to here.
      size_t wordStart = capture_.size() - 1;
      std::string word(1, char(c));
      for (c = GetChar(); IsLetter(c) || IsDigit(c) || c == '_'; c = GetChar())
        if (word.size() < size_t(kStringMax)) word.push_back(char(c));
      PushBack(c);
      capture_.pop_back();  // the pushed-back character comes again
      word = UpperAscii(word);
      if (word == "_END_LOGIC_TEXT_") {
        capture_.resize(wordStart);
        found = true;
        break;
      }
    }
    // The limit applies to the raw text, before the trailing blanks are cut.
    if (capture_.size() > kMaxLogicText) {
      capturing_ = false;
      Fail(kAsciiErrorMemory);
      return 0;
    }
  }
  capturing_ = false;
  // Without its end word the block is unfinished, and the end of the input is reported in its
  // place.
  if (!found) return 0;
  while (!capture_.empty() && IsBlank(uint8_t(capture_.back()))) capture_.pop_back();
  // Added even to an empty block, whose text is then a lone CR.
  capture_.push_back(char(kCR));
  logicText_ = std::move(capture_);
  capture_.clear();
  return kSchematicAsciiTokenK_LOGICTEXT_C;
}

// ---- Actions --------------------------------------------------------------------------------

int32_t Reader::Pass(AsciiRecord& record) {
  // After a read failure there is no error code, so 1 stands in for it and the result is still not
  // 0.
  if (stop_) return error_ ? error_ : 1;
  // The record carries the line remembered for its item, as the reader itself may already be
  // further on.
  record.line = rememberedLine_;
  // A missing callback counts as acceptance, so the file can be parsed for its result alone. A
  // code other than 0 from the callback stops the read and becomes the error that is reported.
  int16_t code = recordProc_ ? recordProc_(record, user_) : 0;
  if (code != 0) return Fail(code);
  return 0;
}

// Clears everything the element before has left, so an option that is missing keeps its default.
// An arc without START= or SPAN= runs from 0 over 90.
void Reader::ResetElement(uint8_t kind) {
  element_ = AsciiRecord();
  element_.elementKind = kind;
  if (kind == kElementArcKind) {
    element_.params[0] = 0;
    element_.params[1] = 90;
  }
  vertices_.clear();
  nodeHasLabel_ = false;
}

int32_t Reader::PassElement() {
  // The grammar's rules are the same for both places; the flag set by the enclosing item decides
  // which kind of record goes out.
  element_.kind = inSheetElement_ ? kAsciiSheetElementRecord : kAsciiElementRecord;
  element_.number = definition_;
  return Pass(element_);
}

int32_t Reader::AppendListValue(int32_t v) {
  // The list holds 16-bit numbers. A larger value is refused, because the cast below would turn it
  // into a different number.
  if (v < INT16_MIN || v > INT16_MAX) return Fail(kAsciiErrorRange);
  if (list_.size() >= kMaxListValues) return Fail(kAsciiErrorMemory);
  list_.push_back(int16_t(v));
  return 0;
}

int32_t Reader::AppendVertex(AsciiPoint p, std::vector<AsciiPoint>& to) {
  // The limit is tested before the point is stored, so a list never grows beyond
  // kAsciiMaxVertices.
  if (to.size() >= kAsciiMaxVertices) return Fail(kAsciiErrorMemory);
  to.push_back(p);
  return 0;
}

// Rules that open an item or a construct: reducing one remembers the line
// the reader stands on, the line an error found later in the item reports.
bool OpensAnItem(int32_t rule) {
  // Built at the first call. A rule that isn't listed leaves the remembered line alone, so its
  // errors are told on the line of the last one that is. Points and rectangles are listed too,
  // which moves the line along within an item that spans several.
  static const std::set<int32_t> kOpening = {
      kSchematicAsciiRuleVersion,
      kSchematicAsciiRuleLibraryVersion,
      kSchematicAsciiRuleUnits,
      kSchematicAsciiRuleGrid,
      kSchematicAsciiRuleOffset,
      kSchematicAsciiRuleDrawingNumber,
      kSchematicAsciiRuleNetPrefix,
      kSchematicAsciiRuleRefPrefix,
      kSchematicAsciiRulePlatformMac,
      kSchematicAsciiRulePlatformWindows,
      kSchematicAsciiRuleLogicHead,
      kSchematicAsciiRuleLibraryLogicHead,
      kSchematicAsciiRuleLogicStatic,
      kSchematicAsciiRuleStyleHead,
      kSchematicAsciiRuleLibraryStyleHead,
      kSchematicAsciiRuleStyleSize,
      kSchematicAsciiRuleDefinitionHead,
      kSchematicAsciiRuleSheetElementHead,
      kSchematicAsciiRuleDecalHead,
      kSchematicAsciiRuleItemHead,
      kSchematicAsciiRuleLineHead,
      kSchematicAsciiRuleArrowHead,
      kSchematicAsciiRuleRectHead,
      kSchematicAsciiRuleOvalHead,
      kSchematicAsciiRuleRoundRectHead,
      kSchematicAsciiRuleArcHead,
      kSchematicAsciiRulePolyHead,
      kSchematicAsciiRuleNodeHead,
      kSchematicAsciiRuleKindName,
      kSchematicAsciiRuleKindRefDes,
      kSchematicAsciiRuleKindText,
      kSchematicAsciiRuleKindValue,
      kSchematicAsciiRuleKindAttribute,
      kSchematicAsciiRuleKindInterface,
      kSchematicAsciiRuleKindSpice,
      kSchematicAsciiRulePinNumberHead,
      kSchematicAsciiRuleNodeLabelHead,
      kSchematicAsciiRulePinAttributes,
      kSchematicAsciiRuleElementsHead,
      kSchematicAsciiRuleDecalName,
      kSchematicAsciiRuleDecalClass,
      kSchematicAsciiRuleDecalTransparent,
      kSchematicAsciiRuleDecalReferenceHead,
      kSchematicAsciiRuleComponentHead,
      kSchematicAsciiRulePackageHead,
      kSchematicAsciiRulePackageHeadNoSwaps,
      kSchematicAsciiRuleUnusedSection,
      kSchematicAsciiRulePinSwapsHead,
      kSchematicAsciiRuleApplyPinSwapsHead,
      kSchematicAsciiRuleHiddenNet,
      kSchematicAsciiRuleHiddenPin,
      kSchematicAsciiRuleBusHead,
      kSchematicAsciiRuleBusHeadPriority,
      kSchematicAsciiRuleNetHead,
      kSchematicAsciiRuleNetPriority,
      kSchematicAsciiRuleNetBus,
      kSchematicAsciiRuleNetAttributes,
      kSchematicAsciiRuleShowName,
      kSchematicAsciiRuleLabelHead,
      kSchematicAsciiRulePathHead,
      kSchematicAsciiRuleFreeTextHead,
      kSchematicAsciiRuleWireStart,
      kSchematicAsciiRulePoint,
      kSchematicAsciiRuleRectangle,
  };
  return kOpening.count(rule) != 0;
}

int32_t Reader::Act(int32_t rule, const int32_t* top, int32_t* result) {
  // Comes before the action, so a record passed or an error raised by this very rule already
  // carries the new line.
  if (OpensAnItem(rule)) Remember();
  // Symbol i of a rule of length n is at top[i - n].
  auto at = [&](int32_t i, int32_t n) { return top[i - n]; };
  AsciiRecord record;
  switch (rule) {
    // ---- Frame and settings ----
    case kSchematicAsciiRuleHeader:
    case kSchematicAsciiRuleHeaderDs:
      record.kind = kAsciiHeaderRecord;
      record.number = rule == kSchematicAsciiRuleHeader ? 1 : 2;
      return Pass(record);
    case kSchematicAsciiRuleVersion:
      record.kind = kAsciiVersionRecord;
      record.number = at(2, 4);
      record.value = at(4, 4);
      return Pass(record);
    case kSchematicAsciiRuleLibraryVersion:
      record.kind = kAsciiVersionRecord;
      record.library = true;
      record.number = at(3, 5);
      record.value = at(5, 5);
      return Pass(record);
    case kSchematicAsciiRulePlatformMac:
    case kSchematicAsciiRulePlatformWindows:
      record.kind = kAsciiPlatformRecord;
      record.number = rule == kSchematicAsciiRulePlatformWindows;
      return Pass(record);
    case kSchematicAsciiRuleUnits:
    case kSchematicAsciiRuleGrid:
    case kSchematicAsciiRuleDrawingNumber:
      record.kind = rule == kSchematicAsciiRuleUnits  ? kAsciiUnitsRecord
                    : rule == kSchematicAsciiRuleGrid ? kAsciiGridRecord
                                                      : kAsciiDrawingNumberRecord;
      record.number = at(2, 2);
      return Pass(record);
    case kSchematicAsciiRuleOffset:
      record.kind = kAsciiOffsetRecord;
      record.points[0] = TakePoint(at(2, 2));
      return Pass(record);
    case kSchematicAsciiRuleNetPrefix:
    case kSchematicAsciiRuleRefPrefix:
      record.kind = rule == kSchematicAsciiRuleNetPrefix ? kAsciiNetPrefixRecord : kAsciiRefPrefixRecord;
      record.text = TakeString(at(2, 2));
      return Pass(record);

    // ---- Logic ----
    case kSchematicAsciiRuleLogicHead:
    case kSchematicAsciiRuleLibraryLogicHead:
      // Starts the item afresh. The options that follow set bits in value, so they can come in any
      // order and repeats do no harm.
      logic_ = AsciiRecord();
      logic_.kind = kAsciiLogicRecord;
      list_.clear();
      return 0;
    case kSchematicAsciiRuleLogicStatic:
      logic_.value2 = at(2, 2);
      return 0;
    case kSchematicAsciiRuleLogicIdle:
      logic_.value |= 2048;
      return 0;
    case kSchematicAsciiRuleLogicNoAuto:
      logic_.value |= 1024;
      return 0;
    case kSchematicAsciiRuleLogicSemiAuto:
      logic_.value |= 512;
      return 0;
    case kSchematicAsciiRuleLogic:
      logic_.number = at(3, 5);
      logic_.numbers = std::move(list_);
      // A moved-from vector may hold anything, so it is emptied explicitly before the next list is
      // appended to it.
      list_.clear();
      return Pass(logic_);
    // The library form has two lists. The first is put away here so that list_ is free for the
    // second, which the closing rule stores in numbers2.
    case kSchematicAsciiRuleLibraryLogicFirst:
      logic_.numbers = std::move(list_);
      list_.clear();
      return 0;
    case kSchematicAsciiRuleLibraryLogic:
      logic_.numbers2 = std::move(list_);
      list_.clear();
      return Pass(logic_);

    // ---- Styles ----
    case kSchematicAsciiRuleStyleHead:
    case kSchematicAsciiRuleLibraryStyleHead:
      style_ = AsciiRecord();
      style_.kind = kAsciiStyleRecord;
      style_.number = at(3, 4);
      // The size a style gets when it has no SIZE=.
      style_.value = 9;
      return 0;
    case kSchematicAsciiRuleStyleSize:
      style_.value = at(2, 2);
      return 0;
    case kSchematicAsciiRuleFaceBold:
    case kSchematicAsciiRuleFaceItalic:
    case kSchematicAsciiRuleFaceUnderline:
    case kSchematicAsciiRuleFaceOutline:
    case kSchematicAsciiRuleFaceShadow:
    case kSchematicAsciiRuleFaceCondense:
    case kSchematicAsciiRuleFaceExtend: {
      // The place in this table is the bit: bold 1, italic 2, underline 4, outline 8, shadow 16,
      // condense 32, extend 64. Bold and underline together give 5. Reordering the table changes
      // the values in the records.
      static constexpr int32_t kFaceRules[] = {kSchematicAsciiRuleFaceBold,      kSchematicAsciiRuleFaceItalic,
                                               kSchematicAsciiRuleFaceUnderline, kSchematicAsciiRuleFaceOutline,
                                               kSchematicAsciiRuleFaceShadow,    kSchematicAsciiRuleFaceCondense,
                                               kSchematicAsciiRuleFaceExtend};
      for (int32_t bit = 0; bit < 7; ++bit)
        if (kFaceRules[bit] == rule) style_.value2 |= 1 << bit;
      return 0;
    }
    case kSchematicAsciiRuleStyle:
    case kSchematicAsciiRuleLibraryStyle:
      style_.text = TakeString(at(2, 3));
      return Pass(style_);

    // ---- Element definitions ----
    case kSchematicAsciiRuleDefinitionHead:
      definition_ = at(3, 4);
      return 0;
    case kSchematicAsciiRuleDefinitionEnd:
      definition_ = 0;
      return 0;
    case kSchematicAsciiRuleSheetElementHead:
      inSheetElement_ = true;
      return 0;
    case kSchematicAsciiRuleSheetElementEnd:
      inSheetElement_ = false;
      return 0;

    // ---- Graphic elements ----
    case kSchematicAsciiRuleLineHead:
      ResetElement(1);
      return 0;
    case kSchematicAsciiRuleArrowHead:
      ResetElement(2);
      return 0;
    case kSchematicAsciiRuleRectHead:
      ResetElement(3);
      return 0;
    case kSchematicAsciiRuleOvalHead:
      ResetElement(4);
      return 0;
    case kSchematicAsciiRuleRoundRectHead:
      ResetElement(5);
      return 0;
    case kSchematicAsciiRuleArcHead:
      ResetElement(6);
      return 0;
    case kSchematicAsciiRulePolyHead:
      ResetElement(7);
      return 0;
    case kSchematicAsciiRuleNodeHead:
      ResetElement(8);
      return 0;
    case kSchematicAsciiRuleEndPoints:
      // Both slots are given back here. A further point could otherwise find none free.
      element_.points[0] = TakePoint(at(1, 2));
      element_.points[1] = TakePoint(at(2, 2));
      return 0;
    case kSchematicAsciiRuleRectangle: {
      // A rectangle goes straight to the element being read.
      element_.points[0] = {at(2, 9), at(4, 9)};
      element_.points[1] = {at(6, 9), at(8, 9)};
      return 0;
    }
    case kSchematicAsciiRuleBounds:
      return 0;
    case kSchematicAsciiRuleWidth:
      element_.pen = at(2, 2);
      return 0;
    case kSchematicAsciiRuleDot:
      element_.dot = at(2, 2);
      // The pen is one more than the dot, so DOT=3 gives a pen of 4. The sum is made in 64 bits
      // and cut, as the dot may be INT32_MAX. WIDTH= sets the same field, so whichever comes last
      // counts.
      element_.pen = int32_t(std::min<int64_t>(int64_t(element_.dot) + 1, INT32_MAX));
      return 0;
    case kSchematicAsciiRuleDashed:
      element_.elementFlags[1] |= kAsciiDashed;
      return 0;
    case kSchematicAsciiRuleFilled:
      element_.elementFlags[0] |= kAsciiFilled;
      return 0;
    case kSchematicAsciiRuleFrameColor:
      element_.elementFlags[1] |= kAsciiFrameColor;
      return 0;
    case kSchematicAsciiRuleFillColor:
      element_.elementFlags[1] |= kAsciiFillColor;
      return 0;
    case kSchematicAsciiRuleBehindCircuit:
      element_.elementFlags[1] |= kAsciiBehindCircuit;
      return 0;
    case kSchematicAsciiRuleFrameSelect:
      element_.elementFlags[1] |= kAsciiFrameSelect;
      return 0;
    case kSchematicAsciiRuleArrowSize:
    case kSchematicAsciiRuleCornerWidth:
    case kSchematicAsciiRuleArcStart:
      // The two parameters are shared by arrow, rounded rectangle and arc; elementKind tells the
      // receiver how to read them.
      element_.params[0] = at(2, 2);
      return 0;
    case kSchematicAsciiRuleArrowAngle:
    case kSchematicAsciiRuleCornerHeight:
    case kSchematicAsciiRuleArcSpan:
      element_.params[1] = at(2, 2);
      return 0;
    case kSchematicAsciiRuleVertex:
      return AppendVertex(TakePoint(at(1, 1)), element_.vertices);
    case kSchematicAsciiRuleTypeInput:
      element_.pinType = 1;
      return 0;
    case kSchematicAsciiRuleTypeOutput:
      element_.pinType = 8;
      return 0;
    case kSchematicAsciiRuleTypePassiveOutput:
      element_.pinType = 10;
      return 0;
    case kSchematicAsciiRuleIdentifier:
      element_.identifier = at(2, 2);
      return 0;
    case kSchematicAsciiRuleDelay:
      element_.pinValue = at(2, 2);
      return 0;
    case kSchematicAsciiRulePinAttributes:
      element_.pinAttributes = TakeString(at(2, 2));
      return 0;
    case kSchematicAsciiRuleLineEnd:
    case kSchematicAsciiRuleArrowEnd:
    case kSchematicAsciiRuleRectEnd:
    case kSchematicAsciiRuleOvalEnd:
    case kSchematicAsciiRuleRoundRectEnd:
      return PassElement();
    case kSchematicAsciiRuleArcEnd:
      if (element_.params[1] < 0) {
        // A negative span runs the other way from its far end.
        int64_t start = (int64_t(element_.params[0]) + element_.params[1]) % 360;
        element_.params[0] = int32_t(start < 0 ? start + 360 : start);
        // INT32_MIN, which $80000000 can deliver, has no positive counterpart, so it is replaced
        // by the largest value.
        element_.params[1] = element_.params[1] == INT32_MIN ? INT32_MAX : -element_.params[1];
      }
      return PassElement();
    case kSchematicAsciiRulePolyEnd:
      // A POLY of two vertices goes out as a line, kind 1, with its ends in points and no
      // vertices, just as a LINE would.
      if (element_.vertices.size() == 2) {
        element_.elementKind = 1;
        element_.points[0] = element_.vertices[0];
        element_.points[1] = element_.vertices[1];
        element_.vertices.clear();
      }
      return PassElement();
    case kSchematicAsciiRuleNodeDone:
      return PassElement();
    case kSchematicAsciiRulePinNumberHead:
    case kSchematicAsciiRuleNodeLabelHead:
      attributes_ = AsciiTextAttributes();
      if (rule == kSchematicAsciiRulePinNumberHead) {
        // A pin number and a node label both end in a pin text record; this flag tells them apart.
        attributes_.flags = kAsciiTextFree;
      } else {
        nodeHasLabel_ = true;
      }
      return 0;
    case kSchematicAsciiRulePinText:
      record.kind = kAsciiPinTextRecord;
      record.attributes = std::move(attributes_);
      return Pass(record);
    case kSchematicAsciiRuleNodeEnd:
      // Attributes need a label to live in, even an empty one.
      if (!element_.pinAttributes.empty() && !nodeHasLabel_) {
        record.kind = kAsciiPinTextRecord;
        return Pass(record);
      }
      return 0;

    // ---- Texts ----
    case kSchematicAsciiRuleKindName:
    case kSchematicAsciiRuleKindRefDes:
    case kSchematicAsciiRuleKindText:
    case kSchematicAsciiRuleKindValue:
    case kSchematicAsciiRuleKindAttribute:
    case kSchematicAsciiRuleKindInterface:
    case kSchematicAsciiRuleKindSpice: {
      struct Kind {
        int32_t rule;
        int16_t kind;
        uint16_t flags;
      };
      // Some kinds share a number and differ in their flags alone: REFDES and TEXT are both -1,
      // VALUE and ATTRIBUTE both -2. A receiver needs both fields.
      static constexpr Kind kKinds[] = {
          {kSchematicAsciiRuleKindName, -4, 0},
          {kSchematicAsciiRuleKindRefDes, -1, 0},
          {kSchematicAsciiRuleKindText, -1, kAsciiTextFree},
          {kSchematicAsciiRuleKindValue, -2, 0},
          {kSchematicAsciiRuleKindAttribute, -2, kAsciiTextAttribute},
          {kSchematicAsciiRuleKindInterface, -8, kAsciiTextHidden},
          {kSchematicAsciiRuleKindSpice, -7, kAsciiTextHidden},
      };
      attributes_ = AsciiTextAttributes();
      for (const Kind& k : kKinds) {
        if (k.rule != rule) continue;
        element_.textKind = k.kind;
        // Assigned and not added, so the kind has to be reduced before INVISIBLE, which adds its
        // bit to these flags.
        attributes_.flags = k.flags;
      }
      return 0;
    }
    case kSchematicAsciiRuleAnchor:
      attributes_.hasAnchor = true;
      attributes_.anchor = TakePoint(at(1, 1));
      return 0;
    case kSchematicAsciiRuleTextStyleNumber:
      attributes_.style = at(2, 2);
      return 0;
    case kSchematicAsciiRuleInvisible:
      attributes_.flags |= kAsciiTextHidden;
      return 0;
    case kSchematicAsciiRuleTextRotation:
      attributes_.rotation = at(2, 2);
      return 0;
    case kSchematicAsciiRuleTextVertical:
      attributes_.rotation = kAsciiRotationVertical;
      return 0;
    case kSchematicAsciiRuleTextString:
      attributes_.hasString = true;
      attributes_.string = TakeString(at(1, 1));
      return 0;
    case kSchematicAsciiRuleTextElement: {
      record.kind = kAsciiTextRecord;
      record.number = definition_;
      record.textKind = element_.textKind;
      record.attributes = std::move(attributes_);
      return Pass(record);
    }
    case kSchematicAsciiRuleFreeTextHead:
    case kSchematicAsciiRuleShowName:
      attributes_ = AsciiTextAttributes();
      return 0;
    case kSchematicAsciiRuleFreeText:
      record.kind = kAsciiFreeTextRecord;
      record.textKind = -3;
      record.attributes = std::move(attributes_);
      return Pass(record);

    // ---- Decals ----
    case kSchematicAsciiRuleDecalHead:
      decal_ = AsciiRecord();
      decal_.kind = kAsciiDecalRecord;
      decal_.number = at(3, 4);
      return 0;
    case kSchematicAsciiRuleDecalName:
      decal_.text = TakeString(at(1, 1));
      return 0;
    case kSchematicAsciiRuleDecalClass:
      decal_.value = at(2, 2);
      return 0;
    case kSchematicAsciiRuleDecalTransparent:
      decal_.flag = true;
      return 0;
    case kSchematicAsciiRuleDecalOffset:
      decal_.points[0] = TakePoint(at(2, 2));
      return 0;
    case kSchematicAsciiRuleDecalOpen:
      return Pass(decal_);
    case kSchematicAsciiRuleElementsHead:
      // Drops anything left in the shared list before the first number arrives.
      list_.clear();
      return 0;
    case kSchematicAsciiRuleElements:
      record.kind = kAsciiElementListRecord;
      record.numbers = std::move(list_);
      list_.clear();
      return Pass(record);
    case kSchematicAsciiRuleDecalEnd:
      record.kind = kAsciiDecalEndRecord;
      return Pass(record);
    case kSchematicAsciiRuleDecalReferenceHead:
      placement_ = AsciiPlacement();
      placement_.decal = at(2, 2);
      return 0;
    case kSchematicAsciiRulePosition:
      placement_.position = TakePoint(at(1, 1));
      return 0;
    case kSchematicAsciiRuleRotation:
      // Added and not assigned, because the mirror bits live in the same field: after MIRRORX a
      // rotation of 90 gives kAsciiMirrorX + 90. The sum is made in 64 bits to avoid signed
      // overflow.
      placement_.rotation = int32_t(int64_t(placement_.rotation) + at(2, 2));
      return 0;
    case kSchematicAsciiRuleMirrorX:
      placement_.rotation |= kAsciiMirrorX;
      return 0;
    case kSchematicAsciiRuleMirrorY:
      placement_.rotation |= kAsciiMirrorY;
      return 0;
    case kSchematicAsciiRuleIndex:
      placement_.index = at(2, 2);
      return 0;
    case kSchematicAsciiRuleSerial:
      placement_.serial = at(2, 2);
      return 0;
    case kSchematicAsciiRuleAction:
      placement_.action = at(2, 2);
      return 0;
    case kSchematicAsciiRuleRefLink:
      placement_.refLink = true;
      return 0;
    // Nothing to send yet: placement_ waits for the rule that uses the reference.
    case kSchematicAsciiRuleDecalReference:
      return 0;

    // ---- Components and packages ----
    case kSchematicAsciiRuleComponentHead:
      record.kind = kAsciiComponentRecord;
      record.text = TakeString(at(3, 3));
      return Pass(record);
    case kSchematicAsciiRulePackageHead:
    case kSchematicAsciiRulePackageHeadNoSwaps: {
      // The two forms have four and six symbols, with the strings in the same places, so the
      // length decides where to look.
      int32_t n = rule == kSchematicAsciiRulePackageHead ? 4 : 6;
      record.kind = kAsciiComponentRecord;
      record.text = TakeString(at(3, n));
      record.text2 = TakeString(at(4, n));
      record.flag = rule == kSchematicAsciiRulePackageHeadNoSwaps;
      return Pass(record);
    }
    case kSchematicAsciiRuleSection:
      record.kind = kAsciiSectionRecord;
      record.placement = placement_;
      return Pass(record);
    case kSchematicAsciiRuleUnusedSection:
      record.kind = kAsciiUnusedSectionRecord;
      record.value = at(3, 3);
      return Pass(record);
    case kSchematicAsciiRulePinSwapsHead:
    case kSchematicAsciiRuleApplyPinSwapsHead:
      applySwaps_ = rule == kSchematicAsciiRuleApplyPinSwapsHead;
      return 0;
    case kSchematicAsciiRuleSwapPair:
      record.kind = kAsciiSwapPairRecord;
      record.text = TakeString(at(2, 5));
      record.text2 = TakeString(at(4, 5));
      return Pass(record);
    case kSchematicAsciiRulePinSwapsEnd:
      record.kind = kAsciiPinSwapsEndRecord;
      record.flag = applySwaps_;
      return Pass(record);
    case kSchematicAsciiRuleHiddenNet:
      record.kind = kAsciiHiddenNetRecord;
      record.text = TakeString(at(2, 2));
      return Pass(record);
    case kSchematicAsciiRuleHiddenPin:
      record.kind = kAsciiHiddenPinRecord;
      record.text = TakeString(at(1, 1));
      return Pass(record);
    case kSchematicAsciiRuleHiddenEnd:
      // The same kind as a hidden pin but with no text, which is how the end of the pins is told.
      record.kind = kAsciiHiddenPinRecord;
      return Pass(record);
    case kSchematicAsciiRuleComponentEnd:
      record.kind = kAsciiComponentEndRecord;
      return Pass(record);
    case kSchematicAsciiRuleSymbol:
    case kSchematicAsciiRuleNamedSymbol:
      record.kind = kAsciiSymbolRecord;
      if (rule == kSchematicAsciiRuleNamedSymbol) record.text = TakeString(at(2, 3));
      record.placement = placement_;
      return Pass(record);
    case kSchematicAsciiRuleNetSymbol:
      record.kind = kAsciiNetSymbolRecord;
      record.placement = placement_;
      return Pass(record);

    // ---- Buses ----
    case kSchematicAsciiRuleBusHead:
    case kSchematicAsciiRuleBusHeadPriority:
      record.kind = kAsciiBusRecord;
      record.text = TakeString(at(2, rule == kSchematicAsciiRuleBusHead ? 2 : 4));
      // A bus without a priority gets 1. A net without one gets kAsciiAbsent, so there the
      // receiver can see that none was given.
      record.number = rule == kSchematicAsciiRuleBusHead ? 1 : at(4, 4);
      return Pass(record);
    case kSchematicAsciiRuleSegment:
      record.kind = kAsciiBusSegmentRecord;
      record.points[0] = TakePoint(at(1, 2));
      record.points[1] = TakePoint(at(2, 2));
      return Pass(record);
    case kSchematicAsciiRuleSegmentLabel:
    case kSchematicAsciiRuleWireLabel:
      record.kind = kAsciiLabelRecord;
      record.textKind = rule == kSchematicAsciiRuleSegmentLabel ? -6 : -5;
      record.attributes = std::move(attributes_);
      return Pass(record);
    case kSchematicAsciiRuleBusEnd:
      record.kind = kAsciiBusEndRecord;
      return Pass(record);

    // ---- Nets ----
    case kSchematicAsciiRuleNetHead:
      // The net's options are gathered in net_, and one record goes out when its head is complete.
      net_ = AsciiRecord();
      net_.kind = kAsciiNetRecord;
      net_.text = TakeString(at(2, 2));
      net_.number = kAsciiAbsent;
      return 0;
    case kSchematicAsciiRuleNetPriority:
      net_.number = at(2, 2);
      return 0;
    case kSchematicAsciiRuleNetBus:
      net_.text2 = TakeString(at(2, 2));
      return 0;
    case kSchematicAsciiRuleNetAttributes:
      net_.attributes.hasString = true;
      net_.attributes.string = TakeString(at(2, 2));
      return 0;
    case kSchematicAsciiRuleNetOpen:
      return Pass(net_);
    case kSchematicAsciiRuleJunction:
      record.kind = kAsciiJunctionRecord;
      record.number = at(3, 5);
      record.points[0] = TakePoint(at(5, 5));
      return Pass(record);
    case kSchematicAsciiRulePin:
      record.kind = kAsciiPinRecord;
      record.ends[0] = std::move(end_);
      return Pass(record);
    case kSchematicAsciiRulePathHead:
      vertices_.clear();
      return 0;
    case kSchematicAsciiRulePathPoint:
      return AppendVertex(TakePoint(at(1, 1)), vertices_);
    case kSchematicAsciiRulePathPointMore:
      return AppendVertex(TakePoint(at(2, 2)), vertices_);
    case kSchematicAsciiRulePath:
      record.kind = kAsciiPathRecord;
      record.vertices = std::move(vertices_);
      vertices_.clear();
      return Pass(record);
    case kSchematicAsciiRuleLabelHead:
      attributes_ = AsciiTextAttributes();
      return 0;
    case kSchematicAsciiRuleLabelPoint:
      labelPoint_ = TakePoint(at(1, 1));
      return 0;
    case kSchematicAsciiRuleLabel:
      record.kind = kAsciiNetLabelRecord;
      record.textKind = -5;
      record.points[0] = labelPoint_;
      // Has to read the anchor before attributes_ is moved out below. Without one, both
      // coordinates are marked absent.
      record.points[1] = attributes_.hasAnchor ? attributes_.anchor : AsciiPoint{kAsciiAbsent, kAsciiAbsent};
      record.attributes = std::move(attributes_);
      return Pass(record);
    case kSchematicAsciiRuleWireStart:
      // Saves the first end before the rule for the second overwrites end_. The wire's record then
      // gets them in the order of the file.
      firstEnd_ = std::move(end_);
      vertices_.clear();
      return 0;
    case kSchematicAsciiRuleWireVertex:
      return AppendVertex(TakePoint(at(2, 2)), vertices_);
    case kSchematicAsciiRuleEndBus:
    case kSchematicAsciiRuleEndBridge:
    case kSchematicAsciiRuleEndUnterminated:
    case kSchematicAsciiRuleEndArrowBridge:
      end_ = AsciiEnd();
      end_.kind = rule == kSchematicAsciiRuleEndBus            ? AsciiEndKind::bus
                  : rule == kSchematicAsciiRuleEndBridge       ? AsciiEndKind::bridge
                  : rule == kSchematicAsciiRuleEndUnterminated ? AsciiEndKind::unterminated
                                                               : AsciiEndKind::arrowBridge;
      return 0;
    case kSchematicAsciiRuleWire:
      record.kind = kAsciiWireRecord;
      record.vertices = std::move(vertices_);
      vertices_.clear();
      record.ends[0] = std::move(firstEnd_);
      record.ends[1] = std::move(end_);
      return Pass(record);
    case kSchematicAsciiRuleEndNetSymbol:
    case kSchematicAsciiRuleEndOffPage:
    case kSchematicAsciiRuleEndJunction:
      end_ = AsciiEnd();
      end_.kind = rule == kSchematicAsciiRuleEndNetSymbol ? AsciiEndKind::netSymbol
                  : rule == kSchematicAsciiRuleEndOffPage ? AsciiEndKind::offPage
                                                          : AsciiEndKind::junction;
      end_.number = at(2, 2);
      return 0;
    case kSchematicAsciiRuleEndNamedPin:
      end_ = AsciiEnd();
      end_.kind = AsciiEndKind::namedPin;
      end_.component = TakeString(at(1, 3));
      end_.pin = TakeString(at(3, 3));
      return 0;
    case kSchematicAsciiRuleEndComponentPin:
      end_ = AsciiEnd();
      end_.kind = AsciiEndKind::componentPin;
      end_.number = at(1, 3);
      end_.pin = TakeString(at(3, 3));
      return 0;
    case kSchematicAsciiRuleNetEnd:
      record.kind = kAsciiNetEndRecord;
      return Pass(record);

    // ---- Points and lists ----
    case kSchematicAsciiRulePoint:
      // Takes the lowest free slot and makes its number the value of the symbol, the one action
      // here that sets a result. A later rule gives the slot back through TakePoint; if none is
      // free, the read fails.
      for (int32_t i = 0; i < kSlotCount; ++i) {
        if (pointsFree_ & (1 << i)) {
          pointsFree_ &= uint8_t(~(1 << i));
          points_[i] = {at(2, 5), at(4, 5)};
          *result = i;
          return 0;
        }
      }
      return Fail(kAsciiErrorOverflow);
    case kSchematicAsciiRuleListNumber:
      RememberNumber();
      return AppendListValue(at(1, 1));
    case kSchematicAsciiRuleListRange: {
      RememberNumber();
      int32_t a = at(1, 3), b = at(3, 3);
      // A range that ends in 0 stands for its first number alone. This has to be tested first, as
      // 0 is below a positive start and the next line would drop it.
      if (b == 0) return AppendListValue(a);
      if (b < a) return 0;
      // Tested before the loop, so a range that can't fit fails at once without filling the list.
      // It also keeps v from passing INT32_MAX. A range 3-6 appends 3, 4, 5 and 6.
      if (a < INT16_MIN || b > INT16_MAX) return Fail(kAsciiErrorRange);
      for (int32_t v = a; v <= b; ++v)
        if (int32_t code = AppendListValue(v)) return code;
      return 0;
    }

    // ---- The library form ----
    case kSchematicAsciiRuleItemHead:
      // A library item uses decal_ for its head, so the rules for name, class and transparency
      // serve both forms.
      decal_ = AsciiRecord();
      record.kind = kAsciiItemHeadRecord;
      return Pass(record);
    case kSchematicAsciiRuleItemAction:
      decal_.number = at(2, 2);
      return 0;
    case kSchematicAsciiRuleItemOpen:
      // The item's name, class, flag and action, as a decal's head carries them.
      record = decal_;
      record.kind = kAsciiItemOpenRecord;
      return Pass(record);
    case kSchematicAsciiRuleItemEnd:
      record.kind = kAsciiItemEndRecord;
      // Hands over the text the lexer stored, then clears it, so an item without a LOGICTEXT:
      // block doesn't get that of the one before.
      record.text = std::move(logicText_);
      logicText_.clear();
      return Pass(record);
    default:
      return 0;
  }
}

bool Reader::Run(const std::string& name) {
  AsciiRecord record;
  record.kind = kAsciiStartRecord;
  record.text = name;
  // The start record goes through Pass, so the callback can refuse the file before any of it is
  // read.
  bool accepted = Pass(record) == 0;
  if (accepted) {
    ParseTables tables;
    int32_t result = 1;
    if (LoadParseTables(tables, SchematicAsciiLoadTables, kParseDefaultDepth))
      result = ParseRun(tables, LexThunk, ErrorThunk, ActThunk, this);
    else
      Fail(kAsciiErrorMemory);
    // The parser's own result isn't enough: a failure ends the token stream, and where the grammar
    // allows an end that could look like a complete file.
    accepted = result == 0 && !stop_ && error_ == 0;
    // A parse that stopped with no code, as after a read failure, is reported as a format error.
    if (!accepted && error_ == 0) error_ = kAsciiErrorFormat;
  }
  if (error_ != 0) {
    AsciiRecord report;
    report.kind = kAsciiErrorRecord;
    report.number = rememberedLine_;
    report.value = error_;
    report.text = RememberedLineText();
    // Sent directly, since Pass sends nothing once reading has stopped. What the callback returns
    // is ignored here and for the end record, which is sent after success and failure alike.
    if (recordProc_) recordProc_(report, user_);
  }
  AsciiRecord end;
  end.kind = kAsciiEndRecord;
  if (recordProc_) recordProc_(end, user_);
  return accepted;
}

}  // namespace

bool ReadSchematicAscii(const AsciiInput& input, const std::string& name, AsciiRecordProc recordProc,
                        AsciiFileErrorProc errorProc, void* user) {
  // A new Reader for each file, so no state carries over from one to the next.
  Reader reader(input, recordProc, errorProc, user);
  return reader.Run(name);
}

bool AsciiDrawingImport(const FSSpec* spec, AsciiRecordProc recordProc, AsciiFileErrorProc errorProc, void* user) {
  // No file is given, so it fails without calling either callback.
  if (!spec) return false;
  int16_t file = 0;
  OSErr err = FSpOpenDF(spec, fsRdPerm, &file);
  if (err != noErr) {
    // If the file doesn't open, this is the only notice: no records are sent, not even the start
    // and end ones.
    if (errorProc) errorProc(err);
    return false;
  }
  AsciiInput input;
  input.file = file;
  bool ok = ReadSchematicAscii(input, FSSpecName(*spec), recordProc, errorProc, user);
  // Reached whether or not the read succeeded, so the file opened above is closed on both paths.
  FSClose(file);
  return ok;
}

const char* AsciiReaderErrorText(int32_t code) {
  // The codes are negative, with the memory code the lowest and the format code the highest. A
  // code outside them, such as one the callback returned, gives an empty text.
  if (code >= kAsciiErrorMemory && code <= kAsciiErrorFormat) return kReaderMessages[-code - 1];
  return "";
}
