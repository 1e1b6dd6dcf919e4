/*
 * Compiles report format texts with LoadReportFormat and checks the code words, custom reports,
 * alerts and error lines that result. The fixture writes a text into a scratch folder, loads it
 * into format_ and reads the file back, so after_ shows what was appended and alerts_ holds the
 * messages of that load alone. Small helpers turn sections and members into vectors that can be
 * compared whole. A text with errors still loads with noErr; what gives it away is an empty
 * format_, the alert and, where the file may be written, the lines at its end.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Memory.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/reports/ReportFormat.h"

namespace {

using Codes = std::vector<int16_t>;

// Returns a copy of a section's code words. A section that is absent gives an empty vector, so
// tests that must know it is absent ask ReportSection directly.
Codes SectionCodes(const ReportFormat& format, int kind, int section) {
  Handle h = ReportSection(format, kind, section);
  if (!h) return {};
  const int16_t* codes = HandleAs<int16_t>(h);
  return Codes(codes, codes + GetHandleSize(h) / 2);
}

// Goes through unsigned char so that bytes from 0x80 up stay positive. Negative words stand for
// fields and brackets, and a sign-extended 0xFF would become -1.
Codes Text(const char* text) {
  Codes codes;
  for (const char* p = text; *p; ++p) codes.push_back(int16_t(static_cast<unsigned char>(*p)));
  return codes;
}

// Takes the left side by value and extends that copy, so expected sections can be written as a sum
// of texts and codes.
Codes operator+(Codes a, const Codes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The first byte is the length and the text follows it without a terminator, so it may also hold
// bytes such as 0xFF.
std::string Str(const unsigned char* text) { return std::string(reinterpret_cast<const char*>(text + 1), text[0]); }

// The members lie back to back in one block, so their count is the block's size divided by the
// size of one. A report without a block has none.
std::vector<ReportMember> Members(Handle report) {
  Handle block = HandleAs<CustomReport>(report)->members;
  if (!block) return {};
  const ReportMember* m = HandleAs<ReportMember>(block);
  return std::vector<ReportMember>(m, m + GetHandleSize(block) / Size(sizeof(ReportMember)));
}

class ReportFormatCompilerTest : public ::testing::Test {
 protected:
  void TearDown() override { DisposeReportFormat(&format_); }

  // Compiles a copy of the text; the file as the compiler left it is in after_.
  OSErr Compile(const std::string& text, const std::string& name = "TEST.FRM") {
    // Releases the previous result first, since loading fills the same format_ again.
    DisposeReportFormat(&format_);
    path_ = scratch_.File(name);
    testing_platform::WriteWholeFile(path_, text);
    return CompileAgain();
  }
  // Loads the file at path_ as it now stands, without writing it or releasing format_. Callers
  // therefore come with an empty format_, either disposed of or left empty by a compile that
  // failed.
  OSErr CompileAgain() {
    FSSpec spec;
    EXPECT_EQ(FSMakeFSSpecFromPath(path_, &spec), noErr);
    // The presenter keeps the messages of the whole test. Remembering how many there were lets
    // alerts_ take only the new ones.
    size_t shown = presenter_.Messages().size();
    OSErr err = LoadReportFormat(&spec, &format_);
    alerts_.clear();
    for (size_t i = shown; i < presenter_.Messages().size(); ++i)
      alerts_.push_back(presenter_.Messages()[i].request.text);
    // Read back after every load, whatever it returned, so tests can also prove that a file was
    // left alone.
    after_ = testing_platform::ReadWholeFile(path_);
    return err;
  }

  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
  ReportFormat format_{};
  std::string path_, after_;
  std::vector<std::string> alerts_;
};

TEST_F(ReportFormatCompilerTest, KeywordTableIsSortedAndEveryEntryIsFound) {
  const ReportKeyword* table = ReportKeywords();
  for (int i = 0; i < kReportKeywordCount; ++i) {
    if (i > 0) {
      // Strictly less, so two entries with the same text fail as well as two in the wrong order.
      EXPECT_LT(std::strcmp(table[i - 1].text, table[i].text), 0) << table[i].text;
    }
    ReportKeyword found = LookupReportKeyword(table[i].text);
    EXPECT_EQ(found.keywordClass, table[i].keywordClass) << table[i].text;
    EXPECT_EQ(found.code, table[i].code) << table[i].text;
  }
  // Near misses on purpose: the empty text, a lone underscore, "_HEAD" as the beginning of a
  // keyword, and "NETNAME" and "ATRIB1" as keywords with one character too many. A lookup by
  // prefix would accept some of them.
  for (const char* unknown : {"", "A", "ZZZ", "_", "_HEAD", "NETNAME", "ATRIB1"})
    EXPECT_EQ(LookupReportKeyword(unknown).keywordClass, kNotReportKeyword) << unknown;
  EXPECT_STREQ(ReportFormatErrorText(12), "Illegal format (Syntax Error).");
  EXPECT_STREQ(ReportFormatErrorText(19), "");
}

// Every keyword of the language in one file, with the code words each
// section must hold (written out from the keyword table of the format).
TEST_F(ReportFormatCompilerTest, EveryKeywordCompilesToItsCodes) {
  // The working directory is noted here and compared at the end, as loading a format must not
  // leave it changed.
  char before[PATH_MAX];
  ASSERT_NE(getcwd(before, sizeof before), nullptr);
  // _PINS occurs under both _NETLIST and _PINLIST and belongs to the kind in force at that point.
  // _SORTBY and _SORT lead to the same section. {value}, {refdes}, ^sp and the justification l
  // show that fields, control characters and modes may be in lower case.
  const std::string text =
      "< every keyword once\n"
      "_KANJI\n"
      "_NETLIST   words after a keyword are ignored\n"
      "_HEADER\n"
      "{ATRIB}{CLASS}{DATE}{DRAWING}{EDGE}{HEIGHT}{INCLUDE}{INCLUDE1}{INCLUDE2}{INCLUDE3}"
      "{INCLUDE4}{ITMNUM}{NETNAM}{NETNUM}{NETUSER1}{NETUSER2}{NETUSER3}{NETUSER4}{NETUSER5}"
      "{NETUSER6}{NETUSER7}{NETUSER8}{NETUSER9}{NETXNF}{PINCNT}{PINDELAY}{PINIO}{PINLAB}"
      "{PINNUM}{PINNUM2}{PINUSER1}{PINUSER2}{PINUSER3}{PINXNF}{PRIORITY}{PRTNAM}{REFDES}"
      "{REFDES2}{REPORTNAME}{SHAPE}{SPCING}{SPICE}{TIME}{USER1}{USER2}{USER3}{USER4}{USER5}"
      "{USER6}{USER7}{USER8}{USER9}{value}{WARNING}\n"
      "_FIRSTPIN\n"
      "^BS^CR^LF^SP^TB^00^65^sp\n"
      "_PINS\n"
      "  a\\_b\\[c\\<d]  < a trailing comment\n"
      "_TERMINATOR\n"
      "x@ the rest of this line is skipped\n"
      "y\n"
      "_WIDTH\n"
      "100\n"
      "_BREAK\n"
      "^CR\n"
      "_WARNING\n"
      "!{WARNING}\n"
      "_FOOTER\n"
      "END\n"
      "_ONLYCOMBO\n"
      "_PARTLIST\n"
      "_SORTBY\n"
      "{REFDES}\n"
      "_PART\n"
      "[{PRTNAM}_8_R_0][{refdes}][none_{VALUE}_U][{SHAPE}_12_l]\n"
      "_WIRELIST\n"
      "_FIRSTWIRE\n"
      "{REFDES}-{REFDES2}\n"
      "_WIRES\n"
      "[[{PINNUM}]{PINNUM2}_3]\n"
      "_PINLIST\n"
      "_SORT\n"
      "{REFDES}\n"
      "_PINSORT\n"
      "{NETNAM}\n"
      "_PINS\n"
      "{PINNUM}\n"
      "_COMBO\n"
      "Nets and parts\n"
      "_NETLIST\n"
      "{REPORTNAME}\n"
      "_PARTLIST\n"
      "{INCLUDE3}\n"
      "_WIRELIST\n"
      "wires.txt\n"
      "_SUFFIX\n"
      "RPT\n"
      "_ENDCOMBO\n"
      "_COMBO\n"
      "Open at the end\n"
      "_PINLIST\n"
      "pins.txt\n";
  ASSERT_EQ(Compile(text, "Every.FRM"), noErr);
  EXPECT_TRUE(alerts_.empty()) << alerts_.front();
  EXPECT_EQ(after_, text);  // nothing appended
  ASSERT_NE(format_.sections, 0u);
  EXPECT_EQ(Str(format_.name), "Every");

  // One negative word for each field, in the order of the text; the line break after each line of
  // the file adds no code.
  EXPECT_EQ(SectionCodes(format_, kNetListReport, kSectionHeader),
            (Codes{-1009, -1007, -1026, -1028, -1032, -1014, -1029, -1034, -1035, -1036, -1037, -1024, -1000, -1030,
                   -1039, -1040, -1041, -1042, -1043, -1044, -1045, -1046, -1047, -1038, -1012, -1050, -1049, -1004,
                   -1003, -1006, -1052, -1053, -1054, -1051, -1048, -1001, -1002, -1005, -1033, -1011, -1013, -1010,
                   -1027, -1015, -1016, -1017, -1018, -1019, -1020, -1021, -1022, -1023, -1008, -1025}));
  // Control characters become their character codes, and two digits are read as a decimal number,
  // so ^65 is 65. ^00 becomes 256, the word used for the character 0.
  EXPECT_EQ(SectionCodes(format_, kNetListReport, kSectionFirstPin), (Codes{8, 13, 10, 32, 9, 256, 65, 32}));
  // Leading blanks are kept, while those before the trailing comment are dropped. The escaped
  // underscore, bracket and < are plain text, and so is a closing bracket with none open.
  EXPECT_EQ(SectionCodes(format_, kNetListReport, kSectionPins), Text("  a_b[c<d]"));
  // The @ drops the rest of its line, and the next line joins on directly: "x" and "y" give "xy".
  EXPECT_EQ(SectionCodes(format_, kNetListReport, kSectionTerminator), Text("xy"));
  EXPECT_EQ(SectionCodes(format_, kNetListReport, kSectionWidth), Text("100"));
  EXPECT_EQ(SectionCodes(format_, kNetListReport, kSectionBreak), (Codes{13}));
  EXPECT_EQ(SectionCodes(format_, kNetListReport, kSectionWarning), Text("!") + Codes{-1025});
  EXPECT_EQ(SectionCodes(format_, kNetListReport, kSectionFooter), Text("END"));
  EXPECT_EQ(SectionCodes(format_, kPartsListReport, kSectionSort), (Codes{-1002}));
  // -2000 opens a bracket and -2001 ends its content; then come target, mode and fill.
  // [{PRTNAM}_8_R_0] ends in 8, 1, '0'. [{refdes}] names no target, so its own field -1002 is
  // used, with mode 0 and a blank, 32. In [none_{VALUE}_U] the field -1008 is the target and U
  // gives -1, the same word as for L.
  EXPECT_EQ(SectionCodes(format_, kPartsListReport, kSectionPart),
            (Codes{-2000, -1001, -2001, 8, 1, '0', -2000, -1002, -2001, -1002, 0, 32} + Codes{-2000} + Text("none") +
             Codes{-2001, -1008, -1, 32, -2000, -1011, -2001, 12, -1, 32}));
  EXPECT_EQ(SectionCodes(format_, kWireListReport, kSectionFirstWire), (Codes{-1002, '-', -1005}));
  // Brackets nest. The inner one closes first with its own field as target and the defaults,
  // -1003, 0, 32; the outer one then closes with the width 3.
  EXPECT_EQ(SectionCodes(format_, kWireListReport, kSectionWires),
            (Codes{-2000, -2000, -1003, -2001, -1003, 0, 32, -1006, -2001, 3, 0, 32}));
  EXPECT_EQ(SectionCodes(format_, kPinListReport, kSectionSort), (Codes{-1002}));
  EXPECT_EQ(SectionCodes(format_, kPinListReport, kSectionPinSort), (Codes{-1000}));
  EXPECT_EQ(SectionCodes(format_, kPinListReport, kSectionPins), (Codes{-1003}));
  for (int kind = 0; kind < kReportKindCount; ++kind)
    for (int section = 0; section < kReportSectionCount; ++section) {
      // Whatever the compiler produces must also pass CheckReportCodes; sections that were not
      // given are skipped.
      Handle h = ReportSection(format_, kind, section);
      if (h) {
        EXPECT_TRUE(CheckReportCodes(HandleAs<int16_t>(h), int32_t(GetHandleSize(h) / 2)));
      }
    }
  // The net list is offered only inside custom reports.
  EXPECT_EQ(std::vector<uint8_t>(format_.offered, format_.offered + 4), (std::vector<uint8_t>{0, 1, 1, 1}));

  ASSERT_NE(format_.customReports, 0u);
  const CustomReport* both = HandleAs<CustomReport>(format_.customReports);
  EXPECT_EQ(Str(both->name), "Nets and parts");
  EXPECT_EQ(Str(both->suffix), "RPT");
  // A single bit is set, and {INCLUDE3} is the only include among this report's members.
  EXPECT_EQ(both->includeMask, 0x2000);
  std::vector<ReportMember> members = Members(format_.customReports);
  ASSERT_EQ(members.size(), 3u);
  // The members keep the order of the text, and their kinds run from 100 for the net list to 103
  // for the pin list.
  EXPECT_EQ(members[0].kind, 100);
  // A member line of {REPORTNAME} is kept as the one-byte name 0xFF, and {INCLUDE3} as a file name
  // ending in .003.
  EXPECT_EQ(Str(members[0].name), "\xFF");
  EXPECT_EQ(members[1].kind, 101);
  EXPECT_EQ(Str(members[1].name), "ZQ_RPTMP.003");
  EXPECT_EQ(members[2].kind, 102);
  EXPECT_EQ(Str(members[2].name), "wires.txt");
  // A custom report left open at the end of the file is closed.
  ASSERT_NE(both->next, 0u);
  Handle open = both->next;
  EXPECT_EQ(Str(HandleAs<CustomReport>(open)->name), "Open at the end");
  ASSERT_EQ(Members(open).size(), 1u);
  EXPECT_EQ(Members(open)[0].kind, 103);
  // The report closed by the end of the file is the last one, so it must end the chain.
  EXPECT_EQ(HandleAs<CustomReport>(open)->next, 0u);

  char now[PATH_MAX];
  ASSERT_NE(getcwd(now, sizeof now), nullptr);
  EXPECT_STREQ(now, before);
}

TEST_F(ReportFormatCompilerTest, SectionsGivenTwiceJoinAndAnEmptyLineRemovesThem) {
  // The second _HEADER adds "cd" to "ab" instead of replacing it, while the blank line under the
  // second _FOOTER takes away the "z" given before.
  ASSERT_EQ(Compile("_NETLIST\n_HEADER\nab\n_FOOTER\nz\n_HEADER\ncd\n_FOOTER\n\n_PARTLIST\n_PART\n{REFDES}\n"), noErr);
  EXPECT_EQ(SectionCodes(format_, kNetListReport, kSectionHeader), Text("abcd"));
  EXPECT_EQ(ReportSection(format_, kNetListReport, kSectionFooter), 0u);
  EXPECT_EQ(std::vector<uint8_t>(format_.offered, format_.offered + 4), (std::vector<uint8_t>{1, 1, 0, 0}));
  EXPECT_EQ(Str(format_.name), "TEST");
}

// What compiles is what the stored form takes back: an escaped character 0
// is the code of the character 0, and a justification given before the
// target falls back to the content's field stays as given.
TEST_F(ReportFormatCompilerTest, EscapedZeroAndModesBeforeAFieldTargetStayRunnable) {
  static const char text[] = "_PARTLIST\n_PART\na\\\0b[{VALUE}__R_\\\0][{VALUE}__L]\n";
  // The length is passed because the text contains NUL characters, at which a string made from the
  // pointer alone would stop. One is subtracted for the literal's own terminator.
  ASSERT_EQ(Compile(std::string(text, sizeof text - 1)), noErr);
  const Codes codes = SectionCodes(format_, kPartsListReport, kSectionPart);
  // Both escaped NULs become 256, one as text and one as the fill. The empty width between the two
  // underscores makes the content's field, -1008, the target, while R and L still give 1 and -1.
  EXPECT_EQ(codes, (Codes{'a', 256, 'b', -2000, -1008, -2001, -1008, 1, 256, -2000, -1008, -2001, -1008, -1, 32}));
  EXPECT_TRUE(CheckReportCodes(codes.data(), int32_t(codes.size())));
  // The stored form and the format loaded from it are separate from format_, so each is disposed
  // of here; TearDown only releases format_.
  Handle stored = SaveReportFormatToPrefs(format_);
  ReportFormat back{};
  EXPECT_EQ(LoadReportFormatFromPrefs(stored, &back), noErr);
  DisposeHandle(stored);
  DisposeReportFormat(&back);
}

TEST_F(ReportFormatCompilerTest, AFormatOnlyForCustomReportsOffersNoPlainKind) {
  // _ONLYCOMBO stops the parts list from being offered by itself, but its sections are still
  // compiled, as the custom report needs them.
  ASSERT_EQ(
      Compile("_PARTLIST\n_ONLYCOMBO\n_PART\n{REFDES}\n_COMBO\nParts\n_PARTLIST\nparts.txt\n_ENDCOMBO\n", "combo"),
      noErr);
  ASSERT_NE(format_.sections, 0u);
  EXPECT_EQ(std::vector<uint8_t>(format_.offered, format_.offered + 4), (std::vector<uint8_t>{0, 0, 0, 0}));
  ASSERT_NE(format_.customReports, 0u);
  EXPECT_EQ(Str(HandleAs<CustomReport>(format_.customReports)->name), "Parts");
  EXPECT_EQ(Str(format_.name), "combo");  // a name without the extension stays whole
}

TEST_F(ReportFormatCompilerTest, AFileWithoutADefinedKindIsRefused) {
  // The blank line leaves _HEADER without content, so no kind is defined. This is not one of the
  // numbered compile errors: the load returns noErr and the alert has its own wording.
  ASSERT_EQ(Compile("_NETLIST\n_HEADER\n\n"), noErr);
  EXPECT_EQ(format_.sections, 0u);
  EXPECT_EQ(alerts_, (std::vector<std::string>{"This file does not contain a valid report format!"}));
}

// Each compile error, with the lines the compiler appends to the file.
struct ErrorCase {
  const char* what;
  // Written to the file as it stands and also used as the expected start of the file after
  // compiling.
  std::string text;
  std::vector<std::pair<int, int>> errors;  // code, line
};

// Builds the text the compiler is expected to append. Each error has a line end before and after
// it, which leaves a blank line between two of them; end is a parameter because the compiler
// follows the file's own line ends.
std::string ErrorLines(const std::vector<std::pair<int, int>>& errors, const std::string& end = "\n") {
  std::string lines;
  for (auto [code, line] : errors)
    lines += end + "<<<<ERROR: " + ReportFormatErrorText(code) + " -> Line " + std::to_string(line) + "." + end;
  return lines;
}

TEST_F(ReportFormatCompilerTest, ErrorsAreAppendedToTheFileAndTheFormatIsDiscarded) {
  const std::string net = "_NETLIST\n_HEADER\n";
  const ErrorCase cases[] = {
      {"unknown section keyword", net + "x\n_FOO\n", {{1, 4}}},
      {"unknown report kind keyword", "_NONE\n" + net + "x\n", {{1, 1}}},
      {"control character not two letters or digits", net + "a^Q!\n", {{2, 3}}},
      {"control character not known", net + "a^QQ\n", {{2, 3}}},
      {"unknown field", net + "{NOPE}\n", {{3, 3}}},
      {"backslash at the end of the line", net + "ab\\\n", {{4, 3}}},
      {"bracket left open", net + "[{REFDES}\n", {{5, 3}}},
      {"field left open", net + "{REFDES\n", {{5, 3}}},
      {"fourth underscore", net + "[{REFDES}_4_R_0_]\n", {{6, 3}}},
      {"underscore outside brackets", net + "a_b\n", {{7, 3}}},
      {"unknown justification", net + "[{REFDES}_4_X]\n", {{8, 3}}},
      {"bracket in the mode", net + "[{REFDES}_4_[]\n", {{8, 3}}},
      {"width above 500", net + "[{REFDES}_5000]\n", {{9, 3}}},
      {"width 0", net + "[{REFDES}_0]\n", {{10, 3}}},
      {"width not a number", net + "[{REFDES}_x]\n", {{10, 3}}},
      {"no target at all", net + "[abc]\n", {{10, 3}}},
      {"unknown conditional", net + "[abc_{VALUE}_R]\n", {{11, 3}}},
      {"section of another kind", net + "x\n_PART\ny\n", {{12, 4}}},
      {"empty file", "", {{12, 1}}},
      {"comments only", "< nothing\n< here\n", {{12, 3}}},
      {"second target", net + "[abc_{VALUE}{REFDES}]\n", {{18, 3}}},
      {"digit after a field target", net + "[abc_{VALUE}5]\n", {{18, 3}}},
      {"report kind expected", "_HEADER\nx\n" + net + "y\n", {{16, 1}, {16, 2}}},
      {"section expected", "_NETLIST\nHEADER\nx\n_HEADER\ny\n", {{17, 2}, {17, 3}}},
      {"empty custom report name", net + "x\n_COMBO\n\n_NETLIST\nout\n_ENDCOMBO\n", {{13, 5}}},
      {"custom report named by a field", net + "x\n_COMBO\n{REPORTNAME}\n_NETLIST\nout\n_ENDCOMBO\n", {{13, 5}}},
      {"member line empty", net + "x\n_COMBO\nC\n_NETLIST\n\n_ENDCOMBO\n", {{14, 7}}},
      {"member line with a field", net + "x\n_COMBO\nC\n_NETLIST\n{REFDES}\n_ENDCOMBO\n", {{14, 7}}},
      {"suffix from a field", net + "x\n_COMBO\nC\n_SUFFIX\n{INCLUDE2}\n_ENDCOMBO\n", {{14, 7}}},
      {"member of a kind defined later", "_COMBO\nC\n_PARTLIST\nout\n_ENDCOMBO\n" + net + "x\n", {{15, 3}}},
      {"bracket in the width", net + "[{REFDES}_[4]\n", {{10, 3}}},
      {"control character in the width", net + "[{REFDES}_^TB]\n", {{10, 3}}},
      {"field as the mode", net + "[{REFDES}_4_{VALUE}]\n", {{8, 3}}},
      {"bad line inside a custom report", net + "x\n_COMBO\nC\nFOO\n_NETLIST\nout\n_ENDCOMBO\n", {{17, 6}}},
      {"_KANJI after a definition", net + "x\n_KANJI\n", {{12, 4}}},
      {"several errors in one bracket count once", net + "[{REFDES}_x_y_z_w_v]\n", {{10, 3}, {8, 3}, {6, 3}}},
      {"errors on two lines", net + "{NOPE}\n_FOOTER\na_\n", {{3, 3}, {7, 5}}},
  };
  for (const ErrorCase& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Compile(c.text), noErr);
    EXPECT_EQ(format_.sections, 0u);
    EXPECT_EQ(format_.customReports, 0u);
    // Compares the whole file, so the original text must be untouched and nothing but the expected
    // lines may follow it.
    EXPECT_EQ(after_, c.text + ErrorLines(c.errors));
    EXPECT_EQ(alerts_,
              (std::vector<std::string>{"There were " + std::to_string(c.errors.size()) +
                                        " errors found in the format file \"TEST.FRM\". " + kErrorsAppendedTail}));
  }
}

// Output names and suffixes become file names beside the report as they
// stand: only bare names are taken.
TEST_F(ReportFormatCompilerTest, OutputNamesAndSuffixesAreBareFileNames) {
  const std::string head = "_NETLIST\n_HEADER\nx\n_COMBO\nC\n";
  // Each name is tried as an output name and as a suffix. "a\\\\b" reaches the file with two
  // backslashes, an escaped one, so the name that is checked contains a single backslash.
  for (const char* name : {"../up", "sub/out.net", "..", ".", "a\\\\b", "a..b"}) {
    SCOPED_TRACE(name);
    ASSERT_EQ(Compile(head + "_NETLIST\n" + name + "\n_ENDCOMBO\n"), noErr);
    EXPECT_EQ(format_.sections, 0u);
    EXPECT_NE(after_.find(ErrorLines({{14, 7}})), std::string::npos) << after_;
    ASSERT_EQ(Compile(head + "_SUFFIX\n" + name + "\n_ENDCOMBO\n"), noErr);
    EXPECT_EQ(format_.sections, 0u);
    EXPECT_NE(after_.find(ErrorLines({{14, 7}})), std::string::npos) << after_;
  }
  // Single dots are accepted, inside a name and at the start of a suffix; only the forms in the
  // list above are turned away.
  ASSERT_EQ(Compile(head + "_NETLIST\nout.net\n_SUFFIX\n.NET\n_ENDCOMBO\n"), noErr);
  ASSERT_NE(format_.customReports, 0u);
  EXPECT_EQ(Str(Members(format_.customReports)[0].name), "out.net");
  EXPECT_EQ(Str(HandleAs<CustomReport>(format_.customReports)->suffix), ".NET");
}

TEST_F(ReportFormatCompilerTest, AppendedLinesFollowTheFilesLineEndsAndAreCommentsNextTime) {
  const std::string text = "_NETLIST\r\n_HEADER\r\n{NOPE}\r\n";
  ASSERT_EQ(Compile(text), noErr);
  const std::string once = text + ErrorLines({{3, 3}}, "\r\n");
  EXPECT_EQ(after_, once);
  ASSERT_EQ(CompileAgain(), noErr);
  EXPECT_EQ(after_, once + ErrorLines({{3, 3}}, "\r\n"));
  EXPECT_EQ(alerts_, (std::vector<std::string>{"There were 1 errors found in the format file \"TEST.FRM\". " +
                                               std::string(kErrorsAppendedTail)}));
  // Mended, the file compiles with its old error lines in it.
  testing_platform::WriteWholeFile(path_, "_NETLIST\r\n_HEADER\r\n{NETNAM}\r\n" + ErrorLines({{3, 3}}, "\r\n"));
  // The file was rewritten directly, so it is loaded with CompileAgain; the failed load before has
  // left format_ empty.
  ASSERT_EQ(CompileAgain(), noErr);
  EXPECT_TRUE(alerts_.empty());
  EXPECT_EQ(SectionCodes(format_, kNetListReport, kSectionHeader), (Codes{-1000}));
  // Lone carriage returns end lines too, and are what the error lines use then.
  ASSERT_EQ(Compile("_NETLIST\r_HEADER\r_\r"), noErr);
  EXPECT_EQ(after_, "_NETLIST\r_HEADER\r_\r" + ErrorLines({{7, 3}}, "\r"));
}

// Errors go into a format text its owner may write, and nowhere else: a file
// chosen by mistake (another name, NUL bytes) or a read-only one is left byte
// for byte and the errors are shown instead; a read-only format that compiles
// is used.
TEST_F(ReportFormatCompilerTest, ErrorsAreWrittenOnlyIntoAWritableFormatText) {
  FSSpec missing;
  FSMakeFSSpecFromPath(scratch_.File("MISSING.FRM"), &missing);
  // A file that cannot be found is reported through the return value, unlike errors in the text,
  // which leave it at noErr.
  EXPECT_EQ(LoadReportFormat(&missing, &format_), kErrFileNotFound);
  EXPECT_EQ(format_.sections, 0u);

  const std::string bad = "_NETLIST\n_HEADER\n{NOPE}\n";
  const std::string good = "_NETLIST\n_HEADER\nx\n";
  const struct {
    const char* name;
    // The binary case passes the length 5 because its literal contains a NUL. Those bytes sit in a
    // comment line, which shows that the whole file is checked for being text and not only the
    // parts that compile.
    std::string text;
    mode_t mode;
    const char* why;  // nullptr: the errors are appended
  } cases[] = {
      {"OWN.FRM", bad, 0644, nullptr},
      {"lower.frm", bad, 0644, nullptr},
      {"Parts.SLB", bad, 0644, "its name does not end in .FRM"},
      {"BINARY.FRM", bad + std::string("< \0\x01\n", 5), 0644, "it is not a format text"},
      {"LOCKED.FRM", bad, 0444, "it is read-only"},
      {"READONLY.FRM", good, 0444, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Done by hand because this loop calls CompileAgain directly: the mode has to be set between
    // writing the file and loading it.
    DisposeReportFormat(&format_);
    path_ = scratch_.File(c.name);
    testing_platform::WriteWholeFile(path_, c.text);
    // Comes after the writing, since a file of mode 0444 could not be opened for writing by an
    // ordinary user.
    ASSERT_EQ(chmod(path_.c_str(), c.mode), 0);
    ASSERT_EQ(CompileAgain(), noErr);
    if (c.text == good) {
      EXPECT_NE(format_.sections, 0u) << "a read-only format that compiles is used";
      EXPECT_TRUE(alerts_.empty());
      EXPECT_EQ(after_, c.text);
      continue;
    }
    EXPECT_EQ(format_.sections, 0u);
    // Must hold before alerts_[0] is read below.
    ASSERT_EQ(alerts_.size(), 1u);
    if (!c.why) {
      EXPECT_EQ(after_, c.text + ErrorLines({{3, 3}}));
      EXPECT_EQ(alerts_[0],
                std::string("There were 1 errors found in the format file \"") + c.name + "\". " + kErrorsAppendedTail);
      continue;
    }
    // When the file may not be written, the alert carries the error lines itself, after the
    // reason, so the errors are not lost.
    EXPECT_EQ(after_, c.text) << "left byte for byte";
    EXPECT_EQ(alerts_[0], std::string("There were 1 errors found in the format file \"") + c.name +
                              "\". They were not written into it, as " + c.why + ":\n" +
                              "<<<<ERROR: " + ReportFormatErrorText(3) + " -> Line 3.");
  }
}

}  // namespace
