// The report format compiler: a line-oriented lexer over the format file,
// the grammar of ReportFormat.y run by ParseRun, and actions that build the
// sections' code words and the custom reports. Errors are counted and
// appended to the format file as comment lines, through the safe writer (the
// whole file is written anew with them), once the compilation has ended.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ReportFormatTables.h"
#include "kit/FailureFrames.h"
#include "kit/files/FileSniffing.h"
#include "kit/parsing/YaccParse.h"
#include "platform/core/Memory.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/database/reports/ReportFormat.h"

namespace {

// Kept in byte order because LookupReportKeyword halves the table: '_' sorts after the capitals,
// so the underscore words stand last, and INCLUDE comes before INCLUDE1. A new word goes in at its
// sorted place and kReportKeywordCount rises with it. _SORT and _SORTBY are two spellings of one
// token.
constexpr ReportKeyword kKeywords[kReportKeywordCount] = {
    {"ATRIB", kFieldKeyword, kFieldAttributes},
    {"BS", kControlKeyword, 8},
    {"CLASS", kFieldKeyword, kFieldClass},
    {"CR", kControlKeyword, 13},
    {"DATE", kFieldKeyword, kFieldDate},
    {"DRAWING", kFieldKeyword, kFieldDrawing},
    {"EDGE", kFieldKeyword, kFieldEdge},
    {"HEIGHT", kFieldKeyword, kFieldHeight},
    {"INCLUDE", kFieldKeyword, kFieldInclude},
    {"INCLUDE1", kFieldKeyword, kFieldInclude1},
    {"INCLUDE2", kFieldKeyword, -1035},
    {"INCLUDE3", kFieldKeyword, -1036},
    {"INCLUDE4", kFieldKeyword, kFieldInclude4},
    {"ITMNUM", kFieldKeyword, kFieldItemNumber},
    {"LF", kControlKeyword, 10},
    {"NETNAM", kFieldKeyword, kFieldNetName},
    {"NETNUM", kFieldKeyword, kFieldNetNumber},
    {"NETUSER1", kFieldKeyword, kFieldNetUser1},
    {"NETUSER2", kFieldKeyword, -1040},
    {"NETUSER3", kFieldKeyword, -1041},
    {"NETUSER4", kFieldKeyword, -1042},
    {"NETUSER5", kFieldKeyword, -1043},
    {"NETUSER6", kFieldKeyword, -1044},
    {"NETUSER7", kFieldKeyword, -1045},
    {"NETUSER8", kFieldKeyword, -1046},
    {"NETUSER9", kFieldKeyword, kFieldNetUser9},
    {"NETXNF", kFieldKeyword, kFieldNetXnf},
    {"PINCNT", kFieldKeyword, kFieldPinCount},
    {"PINDELAY", kFieldKeyword, kFieldPinDelay},
    {"PINIO", kFieldKeyword, kFieldPinIO},
    {"PINLAB", kFieldKeyword, kFieldPinLabel},
    {"PINNUM", kFieldKeyword, kFieldPinNumber},
    {"PINNUM2", kFieldKeyword, kFieldPinNumber2},
    {"PINUSER1", kFieldKeyword, kFieldPinUser1},
    {"PINUSER2", kFieldKeyword, -1053},
    {"PINUSER3", kFieldKeyword, kFieldPinUser3},
    {"PINXNF", kFieldKeyword, kFieldPinXnf},
    {"PRIORITY", kFieldKeyword, kFieldPriority},
    {"PRTNAM", kFieldKeyword, kFieldPartName},
    {"REFDES", kFieldKeyword, kFieldRefDes},
    {"REFDES2", kFieldKeyword, kFieldRefDes2},
    {"REPORTNAME", kFieldKeyword, kFieldReportName},
    {"SHAPE", kFieldKeyword, kFieldShape},
    {"SP", kControlKeyword, 32},
    {"SPCING", kFieldKeyword, kFieldSpacing},
    {"SPICE", kFieldKeyword, kFieldSpice},
    {"TB", kControlKeyword, 9},
    {"TIME", kFieldKeyword, kFieldTime},
    {"USER1", kFieldKeyword, kFieldUser1},
    {"USER2", kFieldKeyword, -1016},
    {"USER3", kFieldKeyword, -1017},
    {"USER4", kFieldKeyword, -1018},
    {"USER5", kFieldKeyword, -1019},
    {"USER6", kFieldKeyword, -1020},
    {"USER7", kFieldKeyword, -1021},
    {"USER8", kFieldKeyword, -1022},
    {"USER9", kFieldKeyword, kFieldUser9},
    {"VALUE", kFieldKeyword, kFieldValue},
    {"WARNING", kFieldKeyword, kFieldWarning},
    {"_BREAK", kSectionKeyword, kReportFormatTokenKW_BREAK},
    {"_COMBO", kReportKindKeyword, kReportFormatTokenKW_COMBO},
    {"_ENDCOMBO", kSectionKeyword, kReportFormatTokenKW_ENDCOMBO},
    {"_FIRSTPIN", kSectionKeyword, kReportFormatTokenKW_FIRSTPIN},
    {"_FIRSTWIRE", kSectionKeyword, kReportFormatTokenKW_FIRSTWIRE},
    {"_FOOTER", kSectionKeyword, kReportFormatTokenKW_FOOTER},
    {"_HEADER", kSectionKeyword, kReportFormatTokenKW_HEADER},
    {"_KANJI", kReportKindKeyword, kReportFormatTokenKW_KANJI},
    {"_NETLIST", kReportKindKeyword, kReportFormatTokenKW_NETLIST},
    {"_ONLYCOMBO", kSectionKeyword, kReportFormatTokenKW_ONLYCOMBO},
    {"_PART", kSectionKeyword, kReportFormatTokenKW_PART},
    {"_PARTLIST", kReportKindKeyword, kReportFormatTokenKW_PARTLIST},
    {"_PINLIST", kReportKindKeyword, kReportFormatTokenKW_PINLIST},
    {"_PINS", kSectionKeyword, kReportFormatTokenKW_PINS},
    {"_PINSORT", kSectionKeyword, kReportFormatTokenKW_PINSORT},
    {"_SORT", kSectionKeyword, kReportFormatTokenKW_SORT},
    {"_SORTBY", kSectionKeyword, kReportFormatTokenKW_SORT},
    {"_SUFFIX", kSectionKeyword, kReportFormatTokenKW_SUFFIX},
    {"_TERMINATOR", kSectionKeyword, kReportFormatTokenKW_TERMINATOR},
    {"_WARNING", kSectionKeyword, kReportFormatTokenKW_WARNING},
    {"_WIDTH", kSectionKeyword, kReportFormatTokenKW_WIDTH},
    {"_WIRELIST", kReportKindKeyword, kReportFormatTokenKW_WIRELIST},
    {"_WIRES", kSectionKeyword, kReportFormatTokenKW_WIRES},
};

// The keyword tokens keep the numbers of the keyword table.
static_assert(kReportFormatTokenKW_NETLIST == 257 && kReportFormatTokenKW_WARNING == 277);
static_assert(kReportFormatTokenDATA == 278 && kReportFormatTokenEOL == 279);
static_assert(kReportFormatTokenBAD_KIND_LINE == 280 && kReportFormatTokenBAD_SECTION_LINE == 281);
static_assert(kReportFormatTokenKW_KANJI == 282);

// What a keyword token carries as its value: the report kind of a kind
// keyword, the section of a section keyword (-1 for the others).
int32_t KeywordTokenValue(int32_t token) {
  // Kinds and sections share the numbers: 0 is the net list as well as the header. The grammar
  // rule that matched tells Act which of the two it holds. _SUFFIX, _ONLYCOMBO, _ENDCOMBO and
  // _KANJI fall to -1.
  switch (token) {
    case kReportFormatTokenKW_NETLIST:
      return kNetListReport;
    case kReportFormatTokenKW_PARTLIST:
      return kPartsListReport;
    case kReportFormatTokenKW_WIRELIST:
      return kWireListReport;
    case kReportFormatTokenKW_PINLIST:
      return kPinListReport;
    case kReportFormatTokenKW_COMBO:
      return kCustomReportKind;
    case kReportFormatTokenKW_HEADER:
      return kSectionHeader;
    case kReportFormatTokenKW_FOOTER:
      return kSectionFooter;
    case kReportFormatTokenKW_FIRSTPIN:
      return kSectionFirstPin;
    case kReportFormatTokenKW_PINS:
      return kSectionPins;
    case kReportFormatTokenKW_TERMINATOR:
      return kSectionTerminator;
    case kReportFormatTokenKW_WIDTH:
      return kSectionWidth;
    case kReportFormatTokenKW_BREAK:
      return kSectionBreak;
    case kReportFormatTokenKW_FIRSTWIRE:
      return kSectionFirstWire;
    case kReportFormatTokenKW_WIRES:
      return kSectionWires;
    case kReportFormatTokenKW_SORT:
      return kSectionSort;
    case kReportFormatTokenKW_PINSORT:
      return kSectionPinSort;
    case kReportFormatTokenKW_PART:
      return kSectionPart;
    case kReportFormatTokenKW_WARNING:
      return kSectionWarning;
    default:
      return -1;
  }
}

// Indexed by FormatError, with an empty text at 0 because the codes start at 1. A new code needs
// its text at the same place.
const char* const kErrorTexts[] = {
    "",
    "Unknown keyword.",
    "Illegal control character.",
    "Unknown data token.",
    "Premature end-of-line.",
    "Unbalanced number of braces or brackets.",
    "Too many parameters in a Conditional or Justification item.",
    "Illegal use of underscore (_).",
    "Unknown justification type. Expected \"R\" or \"L\".",
    "Justification size cannot exceed 500.",
    "Illegal justification size.",
    "Unknown conditional type. Expected \"D\" or \"U\".",
    "Illegal format (Syntax Error).",
    "Illegal COMBO name.",
    "Illegal data.",
    "The COMBO references a report template that has not been defined.",
    "Report Type keyword expected.",
    "Data Section keyword expected.",
    "Illegal Conditional Target.",
};

// Besides choosing the message, a value is the number of a bit in errorMask, so it has to stay
// below 32. Codes 1, 16 and 17 also travel as the values of the bad-line tokens.
enum FormatError : int32_t {
  kErrUnknownKeyword = 1,
  kErrControlCharacter = 2,
  kErrUnknownDataToken = 3,
  kErrPrematureEndOfLine = 4,
  kErrUnbalanced = 5,
  kErrTooManyParameters = 6,
  kErrUnderscore = 7,
  kErrJustificationType = 8,
  kErrJustificationTooWide = 9,
  kErrJustificationSize = 10,
  kErrConditionalType = 11,
  kErrSyntax = 12,
  kErrComboName = 13,
  kErrIllegalData = 14,
  kErrComboUndefinedKind = 15,
  kErrReportKindExpected = 16,
  kErrSectionExpected = 17,
  kErrConditionalTarget = 18,
};

// Tells Lex how to read the next line. LexKeywordLine switches to kDataLine after a keyword,
// LexData goes back to kExpectSection at the end of the line, and Act corrects the mode for
// keywords that take no data.
enum LexerMode : int32_t { kExpectReportKind = 0, kExpectSection = 1, kDataLine = 2 };

constexpr int32_t kEnd = -1;  // end of the file (a byte 255 is a character like any other)
constexpr int32_t kCR = 13;
constexpr int32_t kLF = 10;
// Longest keyword worth keeping; longer words are read whole and are unknown.
constexpr size_t kLongestKeyword = 15;

bool IsBlank(int32_t c) { return c == ' ' || c == '\t' || c == kCR; }
bool IsLetterOrDigit(int32_t c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The compilation of one file: the input, the mode and counts, the format
// being built, the brackets and the current report's code words.
struct FormatCompileState {
  // Input.
  int16_t refNum = 0;
  unsigned char buffer[4096];
  int32_t bufferFill = 0, bufferAt = 0;
  bool atEnd = false;
  OSErr readError = noErr;
  // One character of push-back. The end of the file can itself be pushed back, so the empty mark
  // is -2, one below kEnd.
  int32_t pushed = kEnd - 1;  // none
  // The last byte read was a CR, so an LF right after it belongs to the same line end.
  bool crSeen = false;
  // line counts as characters are taken and given back; tokenLine is where the current token
  // began, the number the error lines quote.
  int32_t line = 1, tokenLine = 1;
  std::string lineEnd;  // the file's own, for the appended error lines

  int32_t mode = kExpectReportKind;
  int32_t errorCount = 0;
  std::string appended;  // error lines for the end of the file
  // Set once a kind has a section with code words. A custom report may name such kinds, and a
  // format without one is refused at the end.
  uint8_t defined[kReportKindCount] = {};
  uint8_t onlyCombo[kReportKindCount] = {};
  ReportFormat format{};
  bool lastBlank = false;

  // Brackets.
  int32_t depth = 0;
  // The field that serves as the target when an item names none. Depth 0 is outside brackets and
  // its entry stays 0.
  std::vector<int16_t> firstField{0};  // by depth
  int32_t parameter = 0;               // 0 content, 1-3 after each underscore
  bool contentClosed = false;          // the content's end-of-line token was given
  int16_t target = 0, bracketMode = 0, pad = kDefaultPadCharacter;
  uint32_t errorMask = 0;

  int32_t kind = kNetListReport;
  int32_t section = 0;
  Handle currentReport = 0;
  std::vector<int16_t> codes;  // the current section's code words
  // Length of codes up to the last word that was no plain blank; a '<' cuts back to it.
  size_t mark = 0;

  // ---- Characters ----

  int32_t ReadByte() {
    if (bufferAt == bufferFill) {
      if (atEnd) return kEnd;
      int32_t count = sizeof buffer;
      OSErr err = FSRead(refNum, &count, buffer);
      if (err && err != kErrEndOfFile) readError = err;
      // The end-of-file code can come with a last piece of data, so the count is still used and
      // the end is given once the buffer is empty.
      if (err) atEnd = true;
      bufferFill = count;
      bufferAt = 0;
      if (count == 0) return kEnd;
    }
    return buffer[bufferAt++];
  }

  // Makes CR, LF and CR LF one CR, so the lexer knows a single line end: A, CR, LF, B comes out as
  // A, CR, B.
  int32_t GetFormatChar() {
    int32_t c;
    if (pushed >= kEnd) {
      c = pushed;
      pushed = kEnd - 1;
    } else {
      c = ReadByte();
      if (c == kLF && crSeen) c = ReadByte();
      // Taken before LF is turned into CR. Otherwise the second of two LFs would be swallowed, and
      // an empty line with it.
      crSeen = c == kCR;
      if (c == kLF) c = kCR;
    }
    if (c == kCR) ++line;
    return c;
  }

  void UngetFormatChar(int32_t c) {
    // The line will be counted again when the character is taken again.
    if (c == kCR) --line;
    pushed = c;
  }

  int32_t SkipFormatLine() {
    int32_t c;
    do c = GetFormatChar();
    while (c != kCR && c != kEnd);
    return c;
  }

  // ---- Errors ----

  void ReportFormatError(int32_t code) {
    if (code == 0) return;
    if (depth > 0) {
      // Inside brackets a code is told once per item, as a bad parameter of several characters
      // would otherwise give a line for each. Too wide also silences the size error: "600x" gives
      // one line.
      uint32_t bit = 1u << code;
      if (errorMask & bit) return;
      errorMask |= bit;
      if (code == kErrJustificationTooWide) errorMask |= 1u << kErrJustificationSize;
    }
    ++errorCount;
    char text[160];
    std::snprintf(text, sizeof text, "<<<<ERROR: %s -> Line %d.", ReportFormatErrorText(code), int(tokenLine));
    // The leading line end starts a fresh line even when the file's last one is not ended. The
    // text begins with '<', so the next compilation skips it as a comment.
    appended += lineEnd + text + lineEnd;
  }

  // ---- Code words ----

  void EmitFormatCode(int16_t code) {
    codes.push_back(code);
    // Plain blanks do not move mark. In "AB  <note" the codes are A, B and two blanks with mark at
    // 2, so the comment takes the blanks away. An escaped blank starts with a backslash and is
    // kept.
    if (!lastBlank) mark = codes.size();
  }

  Handle CodesHandle() {
    Handle h = NewHandle(Size(codes.size() * sizeof(int16_t)));
    if (!h) RaiseFailure(kErrNoMemory);
    std::memcpy(HandleData(h), codes.data(), codes.size() * sizeof(int16_t));
    return h;
  }

  // Moves the collected codes into the slot of kind and section. A section given twice is joined,
  // so AB and then CD store ABCD, and an empty one removes what was there. For a custom report
  // nothing is stored, and the codes are dropped.
  void StoreFormatSection() {
    if (kind < kReportKindCount) {
      Handle& slot = reinterpret_cast<Handle*>(HandleData(format.sections))[kind * kReportSectionCount + section];
      if (codes.empty()) {
        DisposeHandle(slot);
        slot = 0;
      } else if (!slot) {
        Handle made = CodesHandle();
        // The slot's address is worked out again because CodesHandle allocates, which may move the
        // block that slot refers into.
        reinterpret_cast<Handle*>(HandleData(format.sections))[kind * kReportSectionCount + section] = made;
        defined[kind] = 1;
      } else {
        if (PtrAndHand(codes.data(), slot, Size(codes.size() * sizeof(int16_t))) != noErr) RaiseFailure(kErrNoMemory);
        defined[kind] = 1;
      }
    }
    codes.clear();
    mark = 0;
  }

  // ---- Custom reports ----

  enum class TextUse { kName, kSuffix, kMember };

  // The text of a custom report's name, suffix or member line, from the
  // codes of its data line. Returns false when an error was reported.
  bool ComboText(TextUse use, unsigned char* text, int32_t* include) {
    text[0] = 0;
    *include = 0;
    bool special = false;
    for (int16_t code : codes) {
      if (code >= 32 && code <= 255) {
        // Byte 0 is the length; characters past the 63rd are dropped without an error.
        if (text[0] < 63) text[++text[0]] = uint8_t(code);
        continue;
      }
      // REPORTNAME replaces whatever text came before it, and what follows is not looked at.
      if (code == kFieldReportName) {
        std::memset(text, 0, 64);
        text[0] = 1;
        text[1] = kReportNameMarker;
        special = true;
        break;
      }
      // INCLUDE2 is -1035, so include is -1034 + 1035 + 1 = 2 and the name becomes ZQ_RPTMP.002.
      if (code <= kFieldInclude1 && code >= kFieldInclude4) {
        *include = kFieldInclude1 - code + 1;
        std::memset(text, 0, 64);
        text[0] = uint8_t(std::snprintf(reinterpret_cast<char*>(text + 1), 63, kReportTempNameFormat, int(*include)));
        special = true;
        break;
      }
      ReportFormatError(kErrIllegalData);
      std::memset(text, 0, 64);
      return false;
    }
    // A report's name must be plain text, while a member may take either special name and a suffix
    // may take neither.
    if (use == TextUse::kName) {
      if (special || codes.empty()) {
        ReportFormatError(kErrComboName);
        return false;
      }
      return true;
    }
    if (codes.empty() || (use == TextUse::kSuffix && special)) {
      ReportFormatError(kErrIllegalData);
      return false;
    }
    // Output names and suffixes become file names in the report's folder as
    // they stand: nothing that leaves the folder or is not a plain name.
    if (!special && !IsBareFileName(text)) {
      ReportFormatError(kErrIllegalData);
      return false;
    }
    return true;
  }

  static bool IsBareFileName(const unsigned char* text) {
    std::string name(reinterpret_cast<const char*>(text + 1), text[0]);
    // ".." is refused wherever it stands, so "a..b" fails too, and so does 255 below, the mark of
    // the report's own name.
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
    for (unsigned char c : name)
      if (c < 32 || c == 127 || c == 255 || c == '/' || c == '\\') return false;
    return true;
  }

  void StartCustomReport() {
    Handle report = NewHandleClear(sizeof(CustomReport));
    if (!report) RaiseFailure(kErrNoMemory);
    // Added at the end, because FindCustomReport counts in definition order.
    if (!format.customReports) {
      format.customReports = report;
    } else {
      Handle last = format.customReports;
      while (HandleAs<CustomReport>(last)->next) last = HandleAs<CustomReport>(last)->next;
      HandleAs<CustomReport>(last)->next = report;
    }
    // Set before the name is checked, so that after a bad name the lines that follow are still
    // checked and their errors told.
    currentReport = report;
    int32_t include = 0;
    unsigned char name[64] = {};
    if (ComboText(TextUse::kName, name, &include)) std::memcpy(HandleAs<CustomReport>(report)->name, name, sizeof name);
  }

  void AddSuffix() {
    int32_t include = 0;
    unsigned char suffix[64] = {};
    if (currentReport && ComboText(TextUse::kSuffix, suffix, &include))
      std::memcpy(HandleAs<CustomReport>(currentReport)->suffix, suffix, sizeof suffix);
  }

  void AddMember(int32_t memberKind) {
    int32_t include = 0;
    ReportMember member{};
    if (!currentReport || !ComboText(TextUse::kMember, member.name, &include)) return;
    member.kind = int16_t(memberKind + kReportMemberKindBase);
    // An include of 1 sets 0x8000 and one of 3 sets 0x2000; 0 means no temporary file.
    if (include) HandleAs<CustomReport>(currentReport)->includeMask |= uint16_t(0x8000u >> (include - 1));
    Handle members = HandleAs<CustomReport>(currentReport)->members;
    if (!members) {
      members = NewHandle(0);
      if (!members) RaiseFailure(kErrNoMemory);
      HandleAs<CustomReport>(currentReport)->members = members;
    }
    if (PtrAndHand(&member, members, sizeof member) != noErr) RaiseFailure(kErrNoMemory);
  }

  // ---- Brackets ----

  void ResetParameters() {
    // Runs on opening and on closing. An inner item that closes puts the outer one back in its
    // content with the defaults.
    parameter = 0;
    contentClosed = false;
    target = 0;
    bracketMode = 0;
    pad = kDefaultPadCharacter;
    errorMask = 0;
  }

  void OpenBracket() {
    ++depth;
    // The vector grows with the deepest nesting; the entry is cleared as an earlier item at this
    // depth may have left its field.
    if (firstField.size() <= size_t(depth)) firstField.resize(size_t(depth) + 1);
    firstField[size_t(depth)] = 0;
    ResetParameters();
    EmitFormatCode(kReportCodeOpenBracket);
  }

  // The first "]" of an item still in its content ends the content (the
  // caller reads the "]" again); the next closes the item.
  int32_t CloseBracketItem() {
    if (parameter == 0 && !contentClosed) {
      contentClosed = true;
      return kReportFormatTokenEOL;
    }
    // An item without a target takes its first field: "[{VALUE}]" ends as -2001, -1008, 0, 32,
    // print when defined. "[{REFDES}_10_R]" ends as -2001, 10, 1, 32, right-justified in 10. With
    // neither, the size error is told.
    int16_t itemTarget = target ? target : firstField[size_t(depth)];
    if (!itemTarget) ReportFormatError(kErrJustificationSize);
    EmitFormatCode(kReportCodeCloseBracket);
    EmitFormatCode(itemTarget);
    EmitFormatCode(bracketMode);
    EmitFormatCode(pad);
    --depth;
    ResetParameters();
    return ']';
  }

  // A negative target is a field code and makes the item conditional; otherwise it counts as a
  // justification, also while nothing is given.
  int32_t TargetError() const { return target < 0 ? kErrConditionalTarget : kErrJustificationSize; }
  int32_t ModeError() const { return target < 0 ? kErrConditionalType : kErrJustificationType; }

  // A field or character met in a bracket's parameters.
  void ParameterCharacter(int32_t c) {
    if (parameter == 1) {
      if (c >= '0' && c <= '9' && target >= 0) {
        // Capped at 501, which is enough to be too wide and keeps int16_t from overflowing: "6000"
        // goes 6, 60, 501, 501.
        target = int16_t(std::min<int32_t>(target * 10 + (c - '0'), kMaxJustifyWidth + 1));
        if (target > kMaxJustifyWidth)
          ReportFormatError(kErrJustificationTooWide);
        else if (target == 0)
          ReportFormatError(kErrJustificationSize);
      } else {
        ReportFormatError(TargetError());
      }
    } else if (parameter == 2) {
      int32_t u = UpperAscii(char(c));
      if (target >= 0 && (u == 'L' || u == 'R'))
        bracketMode = u == 'L' ? kJustifyLeft : kJustifyRight;
      else if (target < 0 && (u == 'D' || u == 'U'))
        bracketMode = u == 'D' ? kPrintWhenDefined : kPrintWhenUndefined;
      else
        ReportFormatError(ModeError());
    } else {
      pad = int16_t(c);
    }
  }

  // ---- The lexer ----

  int32_t Lex(int32_t* value) {
    *value = 0;
    // After a failed read the parser is told the input has ended; LoadReportFormat then raises the
    // error.
    if (readError) return 0;
    return mode == kDataLine ? LexData(value) : LexKeywordLine(value);
  }

  std::string ReadWord() {
    std::string word;
    int32_t c = GetFormatChar();
    while (IsLetterOrDigit(c)) {
      // Keeps 16 characters, one more than kLongestKeyword, so a long word cannot be cut down to
      // one that matches. Capitals make the keywords independent of case.
      if (word.size() < kLongestKeyword + 1) word += UpperAscii(char(c));
      c = GetFormatChar();
    }
    UngetFormatChar(c);
    return word;
  }

  // Gives one token for a line: what follows the keyword on its line is skipped, and its data
  // starts on the next line.
  int32_t LexKeywordLine(int32_t* value) {
    for (;;) {
      int32_t c = GetFormatChar();
      while (c == ' ' || c == '\t' || c == kCR) c = GetFormatChar();
      tokenLine = line;
      if (c == kEnd) {
        // A custom report left open at the end gets an _ENDCOMBO. The end is pushed back; Act then
        // sets kind to the net list, so the next call returns 0.
        if (kind == kCustomReportKind) {
          UngetFormatChar(c);
          return kReportFormatTokenKW_ENDCOMBO;
        }
        return 0;
      }
      if (c == '<') {
        SkipFormatLine();
        continue;
      }
      // Stands if the line is not accepted: Act reports the value, an error code, when the parser
      // reduces the bad line.
      int32_t token = mode == kExpectReportKind ? kReportFormatTokenBAD_KIND_LINE : kReportFormatTokenBAD_SECTION_LINE;
      *value = mode == kExpectReportKind ? kErrReportKindExpected : kErrSectionExpected;
      bool accepted = false;
      if (c == '_') {
        ReportKeyword keyword = LookupReportKeyword(("_" + ReadWord()).c_str());
        // A kind keyword also ends the sections of the report before it, so it is taken in both
        // modes; a section keyword needs an open report.
        if (keyword.keywordClass == kReportKindKeyword ||
            (keyword.keywordClass == kSectionKeyword && mode == kExpectSection)) {
          token = keyword.code;
          *value = KeywordTokenValue(token);
          accepted = true;
        } else if (keyword.keywordClass == kNotReportKeyword) {
          *value = kErrUnknownKeyword;
        }
      } else {
        UngetFormatChar(c);
      }
      SkipFormatLine();
      if (accepted) mode = kDataLine;
      return token;
    }
  }

  // Gives the items of a data line. Bracket parameters are worked in here and yield no token, so
  // the loop goes on until there is something for the parser.
  int32_t LexData(int32_t* value) {
    for (;;) {
      tokenLine = line;
      int32_t c = GetFormatChar();
      lastBlank = IsBlank(c);
      if (c == kCR || c == kEnd) {
        // Outside brackets the line end ends the data. The end of the file is pushed back for
        // LexKeywordLine, which decides what it closes.
        if (depth == 0) {
          mode = kExpectSection;
          if (c == kEnd) UngetFormatChar(c);
          return kReportFormatTokenEOL;
        }
        // The items still open are closed one after the other, as if "]" stood here: the line end
        // is pushed back and met again until depth is 0.
        ReportFormatError(kErrUnbalanced);
        int32_t token = CloseBracketItem();
        UngetFormatChar(c);
        return token;
      }
      switch (c) {
        case '<': {
          // A comment takes the plain blanks before it along. Its line end is pushed back, as it
          // still ends the data.
          codes.resize(mark);
          UngetFormatChar(SkipFormatLine());
          continue;
        }
        case '@':
          SkipFormatLine();
          // The data goes on with the next line. Moving mark past the blanks before '@' keeps them
          // from being cut by a '<' further on.
          mark = codes.size();
          continue;
        case '\\': {
          int32_t next = GetFormatChar();
          if (next == kCR || next == kEnd) {
            ReportFormatError(kErrPrematureEndOfLine);
            UngetFormatChar(next);
            continue;
          }
          // A literal character 0 is the code word of the character 0.
          if (Character(next == 0 ? kReportCodeNul : next, value)) return kReportFormatTokenDATA;
          continue;
        }
        case '[':
          if (parameter == 1 || parameter == 2) {
            ReportFormatError(parameter == 1 ? TargetError() : ModeError());
            continue;
          }
          return '[';
        case ']':
          if (depth == 0) break;
          if (parameter == 0 && !contentClosed) UngetFormatChar(c);
          return CloseBracketItem();
        case '_':
          if (depth == 0) {
            ReportFormatError(kErrUnderscore);
            continue;
          }
          if (parameter == 3) {
            ReportFormatError(kErrTooManyParameters);
            continue;
          }
          // In "[{REFDES}_10_R_*]" the first underscore ends the content and gives the parser its
          // token; the next two just move from target 10 to mode R and from there to pad '*'.
          if (parameter++ == 0) {
            contentClosed = true;
            return kReportFormatTokenEOL;
          }
          continue;
        case '{':
          if (Field(value)) return kReportFormatTokenDATA;
          continue;
        case '^':
          if (Control(value)) return kReportFormatTokenDATA;
          continue;
        default:
          // Raw control characters other than the tab are skipped unless they are escaped or
          // written with '^'.
          if (c < 32 && c != '\t') continue;
          break;
      }
      if (Character(c, value)) return kReportFormatTokenDATA;
    }
  }

  // An ordinary character: a data item outside brackets and in content.
  bool Character(int32_t c, int32_t* value) {
    if (depth == 0 || parameter == 0) {
      *value = c;
      return true;
    }
    ParameterCharacter(c);
    return false;
  }

  bool Field(int32_t* value) {
    std::string word = ReadWord();
    int32_t close = GetFormatChar();
    if (close != '}') {
      ReportFormatError(kErrUnbalanced);
      UngetFormatChar(close);
      return false;
    }
    ReportKeyword keyword = LookupReportKeyword(word.c_str());
    if (keyword.keywordClass != kFieldKeyword) {
      ReportFormatError(kErrUnknownDataToken);
      return false;
    }
    if (depth == 0 || parameter == 0) {
      if (depth > 0 && firstField[size_t(depth)] == 0) firstField[size_t(depth)] = keyword.code;
      *value = keyword.code;
      return true;
    }
    if (parameter == 1) {
      // In "[{VALUE}_{REFDES}_U]" the target becomes -1002 and the mode -1. After digits or
      // another field it is an error.
      if (target != 0)
        ReportFormatError(kErrConditionalTarget);
      else
        target = keyword.code;
    } else if (parameter == 2) {
      ReportFormatError(ModeError());
    }
    return false;
  }

  bool Control(int32_t* value) {
    int32_t pair[2];
    // Takes two characters; the first that is no letter or digit is pushed back, so a line end is
    // not lost.
    for (int32_t& c : pair) {
      c = GetFormatChar();
      if (!IsLetterOrDigit(c)) {
        UngetFormatChar(c);
        ReportFormatError(kErrControlCharacter);
        return false;
      }
    }
    int32_t code = 0;
    if (pair[0] >= '0' && pair[0] <= '9' && pair[1] >= '0' && pair[1] <= '9') {
      code = (pair[0] - '0') * 10 + (pair[1] - '0');
      // "^10" is character 10 and "^00" the code word 256, since 0 is not a valid code word.
      if (code == 0) code = kReportCodeNul;
    } else {
      char word[3] = {UpperAscii(char(pair[0])), UpperAscii(char(pair[1])), 0};
      ReportKeyword keyword = LookupReportKeyword(word);
      if (keyword.keywordClass != kControlKeyword) {
        ReportFormatError(kErrControlCharacter);
        return false;
      }
      code = keyword.code;
    }
    if (depth == 0 || parameter == 0) {
      *value = code;
      return true;
    }
    if (parameter == 1) ReportFormatError(TargetError());
    if (parameter == 2) ReportFormatError(ModeError());
    return false;
  }

  // ---- Actions ----

  int32_t Act(int32_t rule, const int32_t* top, int32_t* result) {
    // top[0] is the value of the rule's last symbol and top[-1] that of the one before: a section
    // rule finds its section at top[-1], behind the data line.
    switch (rule) {
      case kReportFormatRuleKanji:
        mode = kExpectReportKind;
        break;
      case kReportFormatRulePartListHead:
      case kReportFormatRuleNetListHead:
      case kReportFormatRulePinListHead:
      case kReportFormatRuleWireListHead:
        mode = kExpectSection;
        kind = top[0];
        break;
      case kReportFormatRulePartSection:
      case kReportFormatRuleNetSection:
      case kReportFormatRulePinSection:
      case kReportFormatRuleWireSection:
      case kReportFormatRuleCommonSection:
        section = top[-1];
        StoreFormatSection();
        break;
      case kReportFormatRuleOnlyCombo:
        mode = kExpectSection;
        if (kind < kReportKindCount) onlyCombo[kind] = 1;
        break;
      case kReportFormatRuleBadKindLine:
      case kReportFormatRuleBadSectionLine:
      case kReportFormatRuleComboBadLine:
        ReportFormatError(top[0]);
        break;
      case kReportFormatRuleComboKeyword:
        // From here on the end of the file yields an _ENDCOMBO.
        kind = kCustomReportKind;
        break;
      case kReportFormatRuleComboHead:
        StartCustomReport();
        codes.clear();
        mark = 0;
        break;
      case kReportFormatRuleMemberKind:
        // The kind has to be defined higher up in the file, since defined holds what was stored so
        // far.
        if (top[0] < 0 || top[0] >= kReportKindCount || !defined[top[0]]) ReportFormatError(kErrComboUndefinedKind);
        break;
      case kReportFormatRuleComboMember:
        AddMember(top[-1]);
        codes.clear();
        mark = 0;
        break;
      case kReportFormatRuleComboSuffix:
        AddSuffix();
        codes.clear();
        mark = 0;
        break;
      case kReportFormatRuleComboEnd:
        mode = kExpectReportKind;
        // Leaves the custom kind, or the end of the file would yield _ENDCOMBO again and again.
        kind = kNetListReport;
        currentReport = 0;
        break;
      case kReportFormatRuleDataLine:
      case kReportFormatRuleEmptyDataLine:
        mode = kExpectSection;
        break;
      case kReportFormatRuleDataItem:
        EmitFormatCode(int16_t(top[0]));
        break;
      case kReportFormatRuleOpenBracket:
        OpenBracket();
        break;
      case kReportFormatRuleBracketContent:
        // The content ends with the same token as a data line. Back in kDataLine, the parameters
        // and the "]" are not taken for a keyword line.
        mode = kDataLine;
        break;
      default:
        break;
    }
    (void)result;
    return 0;
  }

  // The line end the file uses (the first one met), for the error lines.
  void FindLineEnd() {
    // Stays when the first piece of the file has no CR, or an LF before one.
    lineEnd = "\n";
    int32_t count = sizeof buffer;
    OSErr err = FSRead(refNum, &count, buffer);
    if (err && err != kErrEndOfFile) {
      readError = err;
      return;
    }
    for (int32_t i = 0; i < count; ++i) {
      if (buffer[i] == kCR) {
        lineEnd = i + 1 < count && buffer[i + 1] == kLF ? "\r\n" : "\r";
        break;
      }
      if (buffer[i] == kLF) break;
    }
    // The piece read here is handed on to ReadByte, as the file's position is already behind it.
    bufferFill = count;
    atEnd = err == kErrEndOfFile;
  }
};

int32_t ReportFormatLexer(void* user, int32_t* value) { return static_cast<FormatCompileState*>(user)->Lex(value); }
void ReportFormatSyntaxError(const char*, void* user) {
  static_cast<FormatCompileState*>(user)->ReportFormatError(kErrSyntax);
}
int32_t ReportFormatAction(int32_t rule, int32_t* top, void* user, int32_t* result) {
  return static_cast<FormatCompileState*>(user)->Act(rule, top, result);
}

// The file anew: its old contents, then the error lines.
OSErr AppendErrorLines(const FSSpec* spec, const std::string& lines) {
  SafeWrite write;
  OSErr err = BeginSafeWrite(spec, &write);
  if (err) return err;
  err = CopyIntoSafeWrite(spec, &write);
  if (!err) {
    int32_t count = int32_t(lines.size());
    err = FSWrite(write.refNum, &count, lines.data());
  }
  if (err) {
    AbandonSafeWrite(&write);
    return err;
  }
  return CommitSafeWrite(&write);
}

// The error lines an alert shows of a file they are not written into.
constexpr int32_t kShownErrorLines = 20;

// Why compile errors are not appended to the file: "" when they may be, for
// a format text (a name ending in ".FRM", no NUL byte) its owner may write.
// Anything else was chosen by mistake (a library, a sheet) or is kept from
// changes, and is never written into.
std::string WhyErrorsAreNotWritten(const FSSpec* spec) {
  std::string name = FSSpecName(*spec);
  if (!StripFileSuffix(".FRM", name.data())) return "its name does not end in .FRM";
  int16_t refNum = 0;
  if (FSpOpenDF(spec, fsRdPerm, &refNum)) return "it cannot be read again";
  char chunk[4096];
  bool nul = false;
  for (;;) {
    int32_t count = sizeof chunk;
    OSErr err = FSRead(refNum, &count, chunk);
    // Searched before err is looked at, because the last bytes can come together with the
    // end-of-file code.
    if (std::memchr(chunk, 0, size_t(count))) nul = true;
    if (err || nul || count == 0) break;
  }
  FSClose(refNum);
  if (nul) return "it is not a format text";
  struct stat st;
  // The access call alone does not do: for the superuser it grants writing to a file whose owner
  // bit is off.
  if (::stat(FSSpecPath(*spec).c_str(), &st) != 0 || !(st.st_mode & S_IWUSR) ||
      ::access(FSSpecPath(*spec).c_str(), W_OK) != 0)
    return "it is read-only";
  return "";
}

}  // namespace

const ReportKeyword* ReportKeywords() { return kKeywords; }

// Binary search, so the table must be sorted as strcmp orders it. The word is compared as it
// stands; the lexer has already made it upper-case.
ReportKeyword LookupReportKeyword(const char* word) {
  int32_t low = 0, high = kReportKeywordCount - 1;
  while (low <= high) {
    int32_t middle = (low + high) / 2;
    int order = std::strcmp(word, kKeywords[middle].text);
    if (order == 0) return kKeywords[middle];
    if (order < 0)
      high = middle - 1;
    else
      low = middle + 1;
  }
  return ReportKeyword{"", kNotReportKeyword, 0};
}

const char* ReportFormatErrorText(int32_t code) {
  if (code < 1 || code >= int32_t(std::size(kErrorTexts))) return "";
  return kErrorTexts[code];
}

// Compiles inside a failure frame, then tells the errors, and last hands over or frees the format.
// Errors in the file are no failure of the call: the result is cleared and err stays 0, so callers
// test sections.
OSErr LoadReportFormat(const FSSpec* spec, ReportFormat* result) {
  ClearReportFormat(result);
  int16_t refNum = 0;
  OSErr err = FSpOpenDF(spec, fsRdPerm, &refNum);
  if (err) return err;

  auto* compiler = new (std::nothrow) FormatCompileState;
  if (!compiler) {
    FSClose(refNum);
    return kErrNoMemory;
  }
  compiler->refNum = refNum;
  int32_t parsed = 0;
  err = ArmFailureFrame([&] {
    compiler->format.sections = NewHandleClear(kReportSectionHandles * Size(sizeof(Handle)));
    if (!compiler->format.sections) RaiseFailure(kErrNoMemory);
    compiler->FindLineEnd();
    ParseTables tables;
    if (!LoadParseTables(tables, ReportFormatLoadTables, kParseDefaultDepth)) RaiseFailure(kErrNoMemory);
    // The state's vectors and strings throw when memory runs out; this turns it into the code the
    // frame returns.
    try {
      parsed = ParseRun(tables, ReportFormatLexer, ReportFormatSyntaxError, ReportFormatAction, compiler);
    } catch (const std::bad_alloc&) {
      RaiseFailure(kErrNoMemory);
    }
    if (compiler->readError) RaiseFailure(compiler->readError);
  });
  FSClose(refNum);
  (void)parsed;

  std::string unwritten;
  bool appended = false;
  if (!compiler->appended.empty()) {
    unwritten = WhyErrorsAreNotWritten(spec);
    if (unwritten.empty()) {
      // A file that cannot take them shows them as one that may not.
      if (OSErr written = AppendErrorLines(spec, compiler->appended))
        unwritten = "it could not be written (" + SchematicErrorText(written) + ")";
      else
        appended = true;
    }
  }
  if (compiler->errorCount > 0) {
    char count[80];
    std::snprintf(count, sizeof count, "There were %d errors found in the format file", int(compiler->errorCount));
    std::string text = count;
    // The file is named, and whether it was changed.
    if (appended) text += " \"" + FSSpecName(*spec) + "\". " + kErrorsAppendedTail;
    if (!unwritten.empty()) {
      // The errors are shown here instead, as the lines the file would have got.
      text += " \"" + FSSpecName(*spec) + "\". They were not written into it, as " + unwritten + ":";
      const std::string& lines = compiler->appended;
      int32_t shown = 0;
      for (size_t at = 0; at < lines.size();) {
        // A CR LF gives an empty piece between its two characters, and so do the doubled line ends
        // between messages; the test end > at skips them.
        size_t end = lines.find_first_of("\r\n", at);
        if (end == std::string::npos) end = lines.size();
        if (end > at) {
          if (++shown > kShownErrorLines) {
            text += "\n...";
            break;
          }
          text += "\n" + lines.substr(at, end - at);
        }
        at = end + 1;
      }
    }
    ShowAlertMessage(kStopAlert, text);
  }

  ReportFormat& format = compiler->format;
  bool valid = false;
  // One error is enough to refuse the format, even when the parser went on to the end.
  if (!err && compiler->errorCount == 0) {
    for (int32_t kind = 0; kind < kReportKindCount; ++kind) {
      format.offered[kind] = compiler->defined[kind] && !compiler->onlyCombo[kind];
      valid = valid || compiler->defined[kind];
    }
    if (!valid) ShowAlertMessage(kStopAlert, "This file does not contain a valid report format!");
  }
  if (valid) {
    char name[256];
    // The name in spec is a Pascal string: byte 0 is the length, 255 at most, so 256 bytes hold it
    // with the closing 0.
    std::memcpy(name, spec->name + 1, spec->name[0]);
    name[spec->name[0]] = 0;
    StripFileSuffix(".FRM", name);
    size_t length = std::min<size_t>(std::strlen(name), 63);
    format.name[0] = uint8_t(length);
    std::memcpy(format.name + 1, name, length);
    *result = format;
  } else {
    DisposeReportFormat(&format);
  }
  // Frees the state and its buffers, not the handles: they now belong to *result or were disposed
  // of above.
  delete compiler;
  return err;
}
