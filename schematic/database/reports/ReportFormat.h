// The compiled report format: what a report format file (".FRM") becomes, and
// what the report generator runs. A format holds, per report kind (net list,
// parts list, wire list, pin list), up to thirteen sections of 16-bit code
// words, and a list of custom reports that combine several kinds into one
// output. One compiled format is current (gReportFormat); the preferences keep
// it from one run to the next in their stored form.
//
//   ReportFormat format;
//   OSErr err = LoadReportFormat(&spec, &format);  // errors in the file are appended to it
//   if (err == noErr && format.sections) {
//     DisposeReportFormat(&gReportFormat);
//     gReportFormat = format;                       // copied whole
//   }
//   Handle codes = ReportSection(gReportFormat, kNetListReport, kSectionHeader);
//
// A stored format read back (LoadReportFormatFromPrefs) is checked whole: the
// counts, every block's size, every Str63 and every section's code words
// (CheckReportCodes), so the generator may trust what it runs.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/core/Files.h"
#include "platform/core/Types.h"

// Report kinds: the first index of the section block. Kind 4 exists only
// while the compiler reads a custom report.
enum ReportKind : int16_t {
  kNetListReport = 0,
  kPartsListReport = 1,
  kWireListReport = 2,
  kPinListReport = 3,
  kCustomReportKind = 4,
};
constexpr int32_t kReportKindCount = 4;

// Sections: the second index of the section block.
enum ReportSection : int16_t {
  kSectionHeader = 0,
  kSectionFooter = 1,
  kSectionFirstPin = 2,
  kSectionPins = 3,
  kSectionTerminator = 4,
  kSectionWidth = 5,
  kSectionBreak = 6,
  kSectionFirstWire = 7,
  kSectionWires = 8,
  kSectionSort = 9,
  kSectionPinSort = 10,
  kSectionPart = 11,
  kSectionWarning = 12,
};
constexpr int32_t kReportSectionCount = 13;
constexpr int32_t kReportSectionHandles = kReportKindCount * kReportSectionCount;  // 52

// Code words of a section. 1-255 are literal characters, 256 the character 0.
constexpr int16_t kReportCodeNul = 256;
constexpr int16_t kReportCodeOpenBracket = -2000;
// Closes the innermost bracket item; target, mode and pad follow.
constexpr int16_t kReportCodeCloseBracket = -2001;

// Field codes (-1000 to -1054).
enum ReportField : int16_t {
  kFieldNetName = -1000,     // NETNAM
  kFieldPartName = -1001,    // PRTNAM
  kFieldRefDes = -1002,      // REFDES
  kFieldPinNumber = -1003,   // PINNUM
  kFieldPinLabel = -1004,    // PINLAB
  kFieldRefDes2 = -1005,     // REFDES2
  kFieldPinNumber2 = -1006,  // PINNUM2
  kFieldClass = -1007,       // CLASS
  kFieldValue = -1008,       // VALUE
  kFieldAttributes = -1009,  // ATRIB
  kFieldSpice = -1010,       // SPICE
  kFieldShape = -1011,       // SHAPE
  kFieldPinCount = -1012,    // PINCNT
  kFieldSpacing = -1013,     // SPCING
  kFieldHeight = -1014,      // HEIGHT
  kFieldUser1 = -1015,       // USER1 .. USER9: -1015 .. -1023
  kFieldUser9 = -1023,
  kFieldItemNumber = -1024,  // ITMNUM
  kFieldWarning = -1025,     // WARNING
  kFieldDate = -1026,        // DATE
  kFieldTime = -1027,        // TIME
  kFieldDrawing = -1028,     // DRAWING
  kFieldInclude = -1029,     // INCLUDE
  kFieldNetNumber = -1030,   // NETNUM
  kFieldEdge = -1032,        // EDGE
  kFieldReportName = -1033,  // REPORTNAME
  kFieldInclude1 = -1034,    // INCLUDE1 .. INCLUDE4: -1034 .. -1037
  kFieldInclude4 = -1037,
  kFieldNetXnf = -1038,    // NETXNF
  kFieldNetUser1 = -1039,  // NETUSER1 .. NETUSER9: -1039 .. -1047
  kFieldNetUser9 = -1047,
  kFieldPriority = -1048,  // PRIORITY
  kFieldPinIO = -1049,     // PINIO
  kFieldPinDelay = -1050,  // PINDELAY
  kFieldPinXnf = -1051,    // PINXNF
  kFieldPinUser1 = -1052,  // PINUSER1 .. PINUSER3: -1052 .. -1054
  kFieldPinUser3 = -1054,
};
constexpr int16_t kFirstReportField = -1000;
constexpr int16_t kLastReportField = -1054;
// A code the keyword table gives a field (-1031 is none).
constexpr bool IsReportField(int16_t code) {
  return code <= kFirstReportField && code >= kLastReportField && code != -1031;
}

// Bracket item parameters after kReportCodeCloseBracket: target, mode, pad.
// Target: a width 1-500 (justified item) or a field code (conditional item).
constexpr int16_t kMaxJustifyWidth = 500;
enum ReportBracketMode : int16_t {
  kJustifyLeft = -1,
  kJustifyRight = 1,
  kJustifyNone = 0,
  kPrintWhenDefined = 0,     // D
  kPrintWhenUndefined = -1,  // U
};
constexpr int16_t kDefaultPadCharacter = 32;

// A member's output name that stands for the report's own file name.
constexpr uint8_t kReportNameMarker = 255;
// Temporary files of the INCLUDE1-INCLUDE4 members, n from 1 to 4.
constexpr const char kReportTempNameFormat[] = "ZQ_RPTMP.00%d";
constexpr int32_t kReportTempFiles = 4;

#pragma pack(push, 1)
struct ReportFormat {
  Handle sections;       // block of 52 handles (kind x 13 + section), each 0 or code words
  Handle customReports;  // first CustomReport, in definition order; 0 none
  Str63 name;            // the format file's name without its extension
  uint16_t reserved;     // 0
  uint8_t offered[4];    // per kind 0-3: 1 when offered in the Select Report Type dialog
};
static_assert(sizeof(ReportFormat) == 78);

struct CustomReport {
  Handle next;
  Str63 name;            // shown in the Select Report Type dialog
  Str63 suffix;          // the report file's extension (_SUFFIX)
  uint16_t includeMask;  // bit n (0x8000 >> n): a member writes temporary file n + 1
  Handle members;        // ReportMember block, in definition order; 0 none
};
static_assert(sizeof(CustomReport) == 138);
static_assert(offsetof(CustomReport, suffix) == 68);
static_assert(offsetof(CustomReport, includeMask) == 132);
static_assert(offsetof(CustomReport, members) == 134);

struct ReportMember {
  int16_t kind;  // report kind + 100
  Str63 name;    // a bare file name, "ZQ_RPTMP.00n", or the one byte 255 (the report's name)
};
static_assert(sizeof(ReportMember) == 66);
#pragma pack(pop)

constexpr int16_t kReportMemberKindBase = 100;

// A stored format that cannot be as it says (a count, a size, a string or a
// code word out of its range).
constexpr OSErr kErrReportFormatDamaged = 0x20002730;

// The current format; cleared at start, replaced whole by each good compilation.
extern ReportFormat gReportFormat;

// The code-word handle of a section, 0 when the format does not define it
// (also for kinds or sections out of range, or no format).
Handle ReportSection(const ReportFormat& format, int32_t kind, int32_t section);
// The custom report of a selection -n (the n-th in definition order); null for
// a selection of 0 or more, or past the last report.
const CustomReport* FindCustomReport(const ReportFormat& format, int32_t selection);

// Compiles one format file. Errors in the file are appended to it as comment
// lines ("<<<<ERROR: ... -> Line n."), counted and told with the file's name
// and that the file was changed; then, as when the file defines no report
// kind, *format comes back cleared (sections 0) and the result is 0. Only a
// format text (a name ending in ".FRM", no NUL byte) whose owner may write it
// is written into: for any other file, and when the writing fails, the alert
// shows the error lines instead and why, and the file stays as it is; a
// read-only format that compiles is used. A file that cannot be read gives
// its error code. The process's current folder is left alone.
OSErr LoadReportFormat(const FSSpec* spec, ReportFormat* format);
inline constexpr const char kErrorsAppendedTail[] =
    "They were added to the end of the file as comment lines: the file was changed.";

// The compiler's keyword table: class 1 report kinds and class 2 sections
// (tokens, the code is the token number), class 3 fields (the code is the
// field code), class 4 control characters after "^" (the code is the
// character). Class 0: not a keyword.
enum ReportKeywordClass : uint8_t {
  kNotReportKeyword = 0,
  kReportKindKeyword = 1,
  kSectionKeyword = 2,
  kFieldKeyword = 3,
  kControlKeyword = 4,
};
struct ReportKeyword {
  const char* text;
  ReportKeywordClass keywordClass;
  int16_t code;
};
constexpr int32_t kReportKeywordCount = 82;
// The table in the order of its texts (byte order).
const ReportKeyword* ReportKeywords();
// The entry of an upper-case word, or one of class 0.
ReportKeyword LookupReportKeyword(const char* word);
// The message of a compile error code 1-18 ("" for others).
const char* ReportFormatErrorText(int32_t code);

// The preferences keep the current format as their record 4, rewritten when
// this dirty bit is set; the Select Format File dialog remembers its folder
// in this dialog folder slot.
constexpr uint8_t kReportFormatPrefsRecord = 4;
constexpr uint16_t kReportFormatPrefsBit = 0x08;
constexpr int16_t kReportFormatDialogSlot = 2;
// The format files' type, for the file dialogs (".FRM").
constexpr OSType kReportFormatFileType = FourCC("FRMT");
void RegisterReportFormatFileType();

// The Select Format File dialog, in the folder remembered in its slot (kept
// after a choice): the chosen file is compiled and a failure shown; a format
// that came back replaces gReportFormat and marks the preferences' record to
// be written. A cancelled dialog, errors in the file or a file without a
// report kind leave the current format as it is.
void ChooseReportFormatFile();

// Frees every section handle, the section block and every custom report with
// its member block, then clears the record.
void DisposeReportFormat(ReportFormat* format);
void ClearReportFormat(ReportFormat* format);

// The stored form (preferences record 4) in a new handle; 0 when no format is
// loaded or the handle could not be had.
Handle SaveReportFormatToPrefs(const ReportFormat& format);
// Rebuilds a format from its stored form, checked whole. On any fault the
// partial format is disposed, *format is cleared and the fault's code returned.
OSErr LoadReportFormatFromPrefs(Handle stored, ReportFormat* format);

// True when count code words are runnable: known codes only (literals 1-256,
// fields -1000 to -1054), brackets opened and closed in pairs, each close
// followed by its three parameters (target a width 1-500 or a field code,
// mode -1, 0 or 1, pad 1-256).
bool CheckReportCodes(const int16_t* codes, int32_t count);
