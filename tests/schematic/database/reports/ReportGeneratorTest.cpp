// The report walks over a small drawn sheet: net, wire, parts and pin lists
// written by hand-made formats and compared with reports written by hand
// from the format's rules; the width and break, backspaces, bracket items,
// warnings, and a report that never destroys the previous one.
#include "schematic/database/reports/ReportGenerator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/ascii/SchematicAsciiWriter.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/texts/SheetTexts.h"
#include "tests/schematic/support/DesignSheets.h"
#include "tests/schematic/support/NetListReport.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

using design_test::DesignSheet;

using report_test::BoardNetList;
using report_test::kCrChar;
using report_test::kTabChar;
using report_test::Words;

constexpr int kBsChar = 8;

// Compiles a format file of that text written into the folder.
ReportFormat CompileFormat(const testing_platform::ScratchFolder& folder, const char* name, const char* text) {
  // A value is returned, so gtest's ASSERT macros cannot be used here; after a failed EXPECT the
  // code goes on and the result may be empty. The caller disposes it with DisposeReportFormat.
  testing_platform::WriteWholeFile(folder.File(name), text);
  FSSpec spec{};
  ReportFormat format{};
  EXPECT_EQ(FSMakeFSSpecFromPath(folder.File(name), &spec), noErr);
  EXPECT_EQ(LoadReportFormat(&spec, &format), noErr);
  return format;
}

// Three parts on three nets, with gaps that the tests rely on: U1 has no value, its pin 2 is on no
// net, and LONE has a single pin. The job is kept as a member, so a test can look at its counters
// after a run.
class ReportGeneratorTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SheetComponent* r1 = sheet_.Part("R1", "RES", {1, 2});
    SheetComponent* r2 = sheet_.Part("R2", "RES", {1, 2});
    SheetComponent* u1 = sheet_.Part("U1", "7400", {1, 2, 3});
    sheet_.Text(r1, kTextValue, "10K", 0);
    sheet_.Text(r2, kTextValue, "1K", 0);
    sheet_.Text(r1, kTextInterface, "SH{RC0805}", 0);
    sheet_.Text(r2, kTextInterface, "SH{RC0805}", 0);
    sheet_.Text(u1, kTextInterface, "SH{DIP14}", 0);
    sheet_.PinText(u1, 2, "B\x1BIO{I}", false);  // label, separator, attributes
    // The order of entry differs from the order of names: SIG becomes net 0, GND net 1 and LONE
    // net 2 in the database. This lets the tests tell sorting from plain entry order.
    sheet_.Net("SIG", {{r1, 1}, {r2, 1}, {u1, 1}});
    sheet_.Net("GND", {{r1, 2}, {u1, 3}}, true);
    sheet_.Net("LONE", {{r2, 2}});
    ASSERT_EQ(BuildDesignDatabase(sheet_.sheet, false, nullptr, &db_), noErr);
  }
  void TearDown() override {
    DisposeDesignDatabase(&db_);
    sheet_.Dispose();
  }

  // Runs one kind on the fixture's database and returns the text. The job keeps a pointer to the
  // sections, so they must outlive the run. Output and write position are not cleared here: a
  // second run in the same test has to reset them or assign a new job first.
  std::string Run(int16_t kind, const ReportKindSections& sections, bool ruleChecks = true) {
    job_.db = &db_;
    job_.kind = kind;
    job_.sections = &sections;
    job_.ruleChecks = ruleChecks;
    job_.drawingName = "DESIGN.SCM";
    job_.referenceNet = db_.FindFirstNetByName("GND");
    if (ruleChecks) {
      db_.MarkDuplicateComponents(false, false);
      db_.MarkDuplicateNetNames(false);
    }
    EXPECT_EQ(RunReportKind(&job_), noErr);
    return job_.output;
  }

  DesignSheet sheet_;
  DesignDatabase db_;
  ReportJob job_;
};

// The first pin of a net comes with the net's name and later pins start with a tab, so a blank
// name means the same net. U1 pin 2, on no net, is missing from the list.
TEST_F(ReportGeneratorTest, NetListRunsNetsByNameWithTheirPins) {
  EXPECT_EQ(Run(kNetListReport, BoardNetList()),
            "NET LIST\tDESIGN.SCM\t1\tA\r\n"
            "GND\tR1\t2\r\n"
            "\tU1\t3\r\n"
            "LONE\tR2\t2\r\n"
            "SIG\tR1\t1\r\n"
            "\tR2\t1\r\n"
            "\tU1\t1\r\n"
            "/END.\r\n");
}

// A net of n pins gives n-1 wires, each starting at the pin where the last one ended: SIG has
// R1.1-R2.1 and then R2.1-U1.1. LONE has no second end and still gets a line, with "--" in place
// of the missing part and of the missing pin.
TEST_F(ReportGeneratorTest, WireListJoinsEachPinToThePreviousOne) {
  ReportKindSections s;
  s.sections[kSectionFirstWire] = Words(
      {kFieldNetName, " ", kFieldRefDes, ".", kFieldPinNumber, "-", kFieldRefDes2, ".", kFieldPinNumber2, kCrChar});
  s.sections[kSectionWires] =
      Words({"  ", kFieldRefDes, ".", kFieldPinNumber, "-", kFieldRefDes2, ".", kFieldPinNumber2, kCrChar});
  EXPECT_EQ(Run(kWireListReport, s),
            "GND R1.2-U1.3\r\n"
            "LONE R2.2---.--\r\n"
            "SIG R1.1-R2.1\r\n"
            "  R2.1-U1.1\r\n");
}

TEST_F(ReportGeneratorTest, PartsListSortedByTheSortFieldWithJustifiedItems) {
  ReportKindSections s;
  s.sections[kSectionHeader] = Words({"PART LIST", kCrChar});
  // The sort section holds the field to order by. Compared as plain characters, 10K would come
  // before 1K; the expected order shows that the numbers count, with the empty value of U1 in
  // front.
  s.sections[kSectionSort] = Words({kFieldValue});
  // Item number right-justified in 3 with "0", the value left-justified in 4.
  s.sections[kSectionPart] =
      Words({kReportCodeOpenBracket, kFieldItemNumber, kReportCodeCloseBracket, 3, 1, '0', " ", kFieldRefDes, " ",
             kReportCodeOpenBracket, kFieldValue, kReportCodeCloseBracket, 4, -1, '.', "|", kFieldShape, kCrChar});
  // Item 1 in width 3 becomes 001, and 1K in width 4 becomes 1K.. with the dot as pad. The missing
  // value of U1 is padded too, to four dots, so the columns stay aligned.
  EXPECT_EQ(Run(kPartsListReport, s),
            "PART LIST\r\n"
            "001 U1 ....|DIP14\r\n"
            "002 R2 1K..|RC0805\r\n"
            "003 R1 10K.|RC0805\r\n");
}

// A bracket whose target is a field is printed depending on that field: mode 0 prints it when the
// field has a value, mode -1 when it is empty. U1 pin 2 is on no net, so the number is dropped, nc
// appears, and its IO attribute adds /I, which gives 2=nc/I.
TEST_F(ReportGeneratorTest, PinListWithConditionalItemsAndTheReferenceNetFirst) {
  ReportKindSections s;
  // Pins sort by the reported net number, and a pin without a net comes first. For U1 this gives
  // pin 2, then 3 on net 0, then 1 on net 1.
  s.sections[kSectionPinSort] = Words({kFieldNetNumber});
  s.sections[kSectionFirstPin] = Words({kFieldRefDes, ":"});
  // NETNUM only when the pin is on a net; "nc" when it is not; the pin's IO attribute.
  const std::vector<int16_t> pin = Words({" ",
                                          kFieldPinNumber,
                                          "=",
                                          kReportCodeOpenBracket,
                                          kFieldNetNumber,
                                          kReportCodeCloseBracket,
                                          kFieldNetNumber,
                                          0,
                                          ' ',
                                          kReportCodeOpenBracket,
                                          "nc",
                                          kReportCodeCloseBracket,
                                          kFieldNetName,
                                          -1,
                                          ' ',
                                          kReportCodeOpenBracket,
                                          "/",
                                          kFieldPinIO,
                                          kReportCodeCloseBracket,
                                          kFieldPinIO,
                                          0,
                                          ' '});
  // The section for the first pin replaces the one for later pins and does not add to it, so the
  // pin's own words are appended here; otherwise the first pin of each part would be lost.
  s.sections[kSectionFirstPin]->insert(s.sections[kSectionFirstPin]->end(), pin.begin(), pin.end());
  s.sections[kSectionPins] = pin;
  s.sections[kSectionTerminator] = Words({kCrChar});
  // GND is net 1 in the database (SIG was entered first) and reports as 0; SIG takes 1.
  EXPECT_EQ(Run(kPinListReport, s),
            "R1: 2=0 1=1\r\n"
            "R2: 1=1 2=2\r\n"
            "U1: 2=nc/I 3=0 1=1\r\n");
}

TEST_F(ReportGeneratorTest, WarningsFollowTheRuleChecks) {
  ReportKindSections s = BoardNetList();
  s.sections[kSectionHeader].reset();
  s.sections[kSectionFirstPin].reset();
  s.sections[kSectionPins].reset();
  s.sections[kSectionFooter].reset();
  s.sections[kSectionWarning] = Words({"* ", kFieldWarning, kCrChar});
  EXPECT_EQ(Run(kNetListReport, s), "* Net contains only one pin:  LONE\r\n");
  EXPECT_EQ(job_.warnings, 1);
  // A new job clears the text, the write position and the warning count; with the rule checks off
  // the same net then gives no line.
  ReportJob quiet;
  job_ = quiet;
  EXPECT_EQ(Run(kNetListReport, s, false), "");
}

// A line break goes in front of a section that would pass the width, here 32. In SIG, 4 columns
// plus an item of 20 make 24 and fit; the next item would reach 44, so U1-1 starts a new line. The
// first pin of each net writes just the name, so R1 does not show in the output.
TEST_F(ReportGeneratorTest, AnOverflowingSectionGetsTheBreakInFrontOfIt) {
  ReportKindSections s;
  s.sections[kSectionWidth] = Words({"32"});
  s.sections[kSectionHeader] = Words({"0123456789012345678901234567890", kCrChar});  // 31 columns: fits
  s.sections[kSectionFirstPin] = Words({kFieldNetName, "="});
  s.sections[kSectionPins] = Words({kFieldRefDes, "-", kFieldPinNumber, "_______________", ","});
  // The backspace removes the comma after the last item before the line ends.
  s.sections[kSectionTerminator] = Words({kBsChar, kCrChar});
  EXPECT_EQ(Run(kNetListReport, s),
            "0123456789012345678901234567890\r\n"
            "GND=U1-3_______________\r\n"
            "LONE\r\n"  // the terminator's backspace takes back the "="
            "SIG=R2-1_______________,\r\n"
            "U1-1_______________\r\n");
}

TEST_F(ReportGeneratorTest, WidthIsAPlainDecimalNumberOfAtLeast32) {
  // Numbers below 32 are raised to 32, so 10 gives 32. Text that is no plain decimal number, is
  // empty, starts with 0 or overflows gives the default of 80.
  const struct {
    const char* text;
    int32_t width;
  } cases[] = {{"100", 100}, {"10", 32}, {"0100", 80}, {"1e2", 80}, {"", 80}, {"99999999999", 80}};
  for (const auto& c : cases) {
    ReportKindSections s;
    s.sections[kSectionWidth] = Words({c.text});
    ReportJob job;
    job.sections = &s;
    InitReportWidth(&job);
    EXPECT_EQ(job.width, c.width) << '"' << c.text << '"';
  }
}

TEST_F(ReportGeneratorTest, ACancelledOrFailedReportKeepsThePreviousFile) {
  testing_platform::ScratchFolder folder;
  FSSpec spec{};
  ASSERT_EQ(FSMakeFSSpecFromPath(folder.File("DESIGN.NET"), &spec), noErr);
  testing_platform::WriteWholeFile(folder.File("DESIGN.NET"), "previous report\r\n");

  ReportKindSections s = BoardNetList();
  job_.db = &db_;
  job_.sections = &s;
  // The failure is raised at the third poll, when the report is already under way, and has to come
  // back as WriteReport's result.
  int32_t polls = 0;
  job_.poll = [&] {
    if (++polls == 3) RaiseFailure(kErrCancelled);
  };
  EXPECT_EQ(WriteReport(&spec, &job_), kErrCancelled);
  EXPECT_EQ(testing_platform::ReadWholeFile(folder.File("DESIGN.NET")), "previous report\r\n");

  job_ = ReportJob{};
  job_.db = &db_;
  job_.sections = &s;
  {
    // Writes fail while this object lives. The braces end it before the file is read back and
    // before the next attempt, which must succeed.
    testing_platform::FailingWrites full(0, true);
    EXPECT_NE(WriteReport(&spec, &job_), noErr);
  }
  EXPECT_EQ(testing_platform::ReadWholeFile(folder.File("DESIGN.NET")), "previous report\r\n");

  job_ = ReportJob{};
  job_.db = &db_;
  job_.sections = &s;
  EXPECT_EQ(WriteReport(&spec, &job_), noErr);
  EXPECT_EQ(testing_platform::ReadWholeFile(folder.File("DESIGN.NET")).substr(0, 9), "NET LIST\t");
}

TEST_F(ReportGeneratorTest, IncludedTextIsCopiedInAndAMissingOneCancels) {
  ReportKindSections s;
  // Field codes run downwards, so kFieldInclude1 - 1 is the second include.
  s.sections[kSectionHeader] = Words({"<", kFieldInclude1, ">", kReportCodeOpenBracket, kFieldInclude1 - 1,
                                      kReportCodeCloseBracket, 0, 0, ' ', kCrChar});
  // Returning false cancels the report. The second include would get false here, so a successful
  // run shows that the bracketed one was never asked for.
  job_.include = [](int16_t code, std::string* text) {
    if (code != kFieldInclude1) return false;
    *text = "first member\r\n";
    return true;
  };
  EXPECT_EQ(Run(kPartsListReport, s), "<first member\r\n>\r\n") << "inside brackets an include is ignored";
  job_.output.clear();
  job_.writePosition = 0;
  job_.include = [](int16_t, std::string*) { return false; };
  EXPECT_EQ(RunReportKind(&job_), kErrCancelled);
}

TEST_F(ReportGeneratorTest, FieldValuesOfTheRecord) {
  ReportRecord record;
  // The \V in the Spice text is replaced by this value, so that field comes out as R1 1 2 10K.
  record.fields[kDbFieldSpice] = "R1 1 2 \\V";
  record.fields[kDbFieldValue] = "10K";
  record.pinAttributes = "XF{fast} U2{two}";
  record.netNumber = -1;
  record.itemNumber = 7;
  const struct {
    int code;
    const char* value;
  } cases[] = {
      {kFieldSpice, "R1 1 2 10K"}, {kFieldPinXnf, "fast"},  {kFieldPinUser1 - 1, "two"},
      {kFieldNetNumber, ""},       {kFieldItemNumber, "7"}, {kFieldDate, "Tuesday, March 5, 2024"},
      {kFieldTime, "12:07 PM"},
  };
  ReportKindSections s;
  ReportJob job;
  job.sections = &s;
  // The tm fields are set by hand with nothing to normalise them, so the weekday must fit the
  // date: month 2 is March, year 124 is 2024 and weekday 2 is Tuesday.
  job.now.tm_wday = 2;
  job.now.tm_mon = 2;
  job.now.tm_mday = 5;
  job.now.tm_year = 124;
  job.now.tm_hour = 12;
  job.now.tm_min = 7;
  for (const auto& c : cases) {
    s.sections[kSectionPart] = Words({c.code});
    job.output.clear();
    job.writePosition = 0;
    // The section is written straight from the record, without a database or a walk, so one field
    // code at a time can be checked.
    EmitReportSection(&job, &record, kSectionPart);
    EXPECT_EQ(job.output, c.value) << "code " << c.code;
  }
  EXPECT_EQ(ReportBaseName("board.scm"), "board");
  EXPECT_EQ(ReportBaseName("all.SPR"), "all");
  EXPECT_EQ(ReportBaseName("notes.txt"), "notes.txt");
}

// The format shipped with the program for the board editor's import,
// compiled and run over the sheet: a blank name continues a net, and a part's
// line carries its footprint with the footprint's three parameters. A line
// far past 80 characters stays whole.
TEST_F(ReportGeneratorTest, TheShippedBoardFormatWritesTheBoardEditorsNetAndPartsLists) {
  testing_platform::ScratchFolder folder;
  testing_platform::ScriptedPresenter presenter;
  // The text is compiled from a copy in the scratch folder, as compiling can append error lines to
  // the format file; the shipped file stays untouched.
  const std::string text = testing_platform::ReadWholeFile(QUORL_SHIPPED_FORMATS "/Board.FRM");
  ASSERT_FALSE(text.empty());
  ReportFormat format = CompileFormat(folder, "Board.FRM", text.c_str());
  ASSERT_NE(format.sections, 0u);
  EXPECT_TRUE(presenter.Messages().empty()) << "no errors in the shipped format";
  EXPECT_EQ(testing_platform::ReadWholeFile(folder.File("Board.FRM")), text) << "no error lines appended";
  // Both sets of sections are taken out before the format is disposed and are used afterwards, so
  // they must not depend on its handles.
  const ReportKindSections nets = SectionsOfFormat(format, kNetListReport);
  const ReportKindSections parts = SectionsOfFormat(format, kPartsListReport);
  EXPECT_EQ(format.offered[kNetListReport], 1);
  EXPECT_EQ(format.offered[kPartsListReport], 1);
  EXPECT_EQ(format.offered[kWireListReport], 0);
  DisposeReportFormat(&format);
  EXPECT_FALSE(nets.Has(kSectionWarning)) << "no rule-check line may enter the lists";
  EXPECT_FALSE(parts.Has(kSectionWarning));

  DesignSheet sheet;
  SheetComponent* r1 = sheet.Part("R1", "RES", {1, 2});
  SheetComponent* u1 = sheet.Part("U1", "LM358", {1, 2, 3, 4, 8});
  const std::string longValue(120, 'K');
  sheet.Text(r1, kTextValue, longValue.c_str(), 0);
  sheet.Text(r1, kTextInterface, "SH{PADPR} PN{60} SP{35} HT{400}", 0);
  sheet.Text(u1, kTextInterface, "SH{VDIP} PN{8} SP{300}", 0);
  sheet.Net("+5V", {{u1, 8}, {r1, 1}}, true);
  sheet.Net("GND", {{u1, 4}}, true);
  sheet.Net("OUT", {{u1, 1}, {u1, 2}, {r1, 2}});
  DesignDatabase db;
  ASSERT_EQ(BuildDesignDatabase(sheet.sheet, false, nullptr, &db), noErr);
  auto run = [&](int16_t kind, const ReportKindSections& sections) {
    ReportJob job;
    job.db = &db;
    job.kind = kind;
    job.sections = &sections;
    job.drawingName = "AMP.SCM";
    job.referenceNet = db.FindFirstNetByName("GND");
    EXPECT_EQ(RunReportKind(&job), noErr);
    return job.output;
  };
  EXPECT_EQ(run(kNetListReport, nets),
            "NET LIST\tAMP.SCM\t1\t1\r\n"
            "+5V\tR1\t1\r\n"
            "\tU1\t8\r\n"
            "GND\tU1\t4\r\n"
            "OUT\tR1\t2\r\n"
            "\tU1\t1\r\n"
            "\tU1\t2\r\n"
            "/END.\r\n");
  // Missing fields leave their tabs in place, so the columns keep their position: U1 has no value,
  // and without HT its line ends in a tab.
  EXPECT_EQ(run(kPartsListReport, parts),
            "PART LIST\tAMP.SCM\t1\t1\r\n"
            "RES\tR1\t" +
                longValue +
                "\t\tPADPR\t60\t35\t400\r\n"
                "LM358\tU1\t\t\tVDIP\t8\t300\t\r\n"
                "/END.\r\n");
  DisposeDesignDatabase(&db);
  sheet.Dispose();
}

// A custom report whose first member keeps the net list for INCLUDE1 and
// whose second writes the parts list with it under the report's own name.
TEST_F(ReportGeneratorTest, ACustomReportCarriesOneMembersTextIntoTheNext) {
  testing_platform::ScratchFolder folder;
  testing_platform::ScriptedPresenter presenter;
  ReportFormat format = CompileFormat(folder, "COMBO.FRM",
                                      "_NETLIST\n"
                                      "_FIRSTPIN\n"
                                      "{NETNAM}:{REFDES}.{PINNUM}\n"
                                      "_PINS\n"
                                      ",{REFDES}.{PINNUM}\n"
                                      "_TERMINATOR\n"
                                      "^CR\n"
                                      "_PARTLIST\n"
                                      "_PART\n"
                                      "{REFDES}^CR\n"
                                      "_FOOTER\n"
                                      "NETS^CR{INCLUDE1}\n"
                                      "_COMBO\n"
                                      "Both\n"
                                      "_NETLIST\n"
                                      "{INCLUDE1}\n"
                                      "_PARTLIST\n"
                                      "{REPORTNAME}\n"
                                      "_ENDCOMBO\n");
  ASSERT_NE(format.customReports, 0u);

  ReportRequest request;
  request.sheet = sheet_.sheet;
  // Selection -1 picks the first custom report, while a kind's own number picks that kind.
  request.selection = -1;
  request.format = &format;
  ASSERT_EQ(FSMakeFSSpecFromPath(folder.File("DESIGN.RPT"), &request.reportFile), noErr);
  ReportOutcome outcome;
  // The net list runs first and its text is kept in memory as INCLUDE1. The parts list then goes
  // to the requested file, since its member name is {REPORTNAME}, and its footer copies the kept
  // text in after NETS.
  EXPECT_EQ(GenerateReportFiles(request, &outcome), noErr);
  EXPECT_EQ(outcome.files, std::vector<std::string>{folder.File("DESIGN.RPT")});
  EXPECT_EQ(testing_platform::ReadWholeFile(folder.File("DESIGN.RPT")),
            "R1\r\nR2\r\nU1\r\nNETS\r\n"
            "GND:R1.2,U1.3\r\n"
            "LONE:R2.2\r\n"
            "SIG:R1.1,R2.1,U1.1\r\n");
  // No temporary file of a fixed name was made beside the report.
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder.Path()))
    names.push_back(entry.path().filename().string());
  // A directory iterator gives no fixed order, so the names are sorted before comparing. COMBO.FRM
  // is there because the format was compiled in this folder.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"COMBO.FRM", "DESIGN.RPT"}));

  // A kind the format leaves empty ends the report as cancelled; the old report stays.
  request.selection = kWireListReport;
  EXPECT_EQ(GenerateReportFiles(request, &outcome), kErrCancelled);
  EXPECT_TRUE(outcome.emptyTemplate);
  EXPECT_EQ(testing_platform::ReadWholeFile(folder.File("DESIGN.RPT")).substr(0, 4), "R1\r\n");
  DisposeReportFormat(&format);
}

// A member's file name comes from the format and is written beside the report
// without asking: a link planted under that name is refused, never followed.
TEST_F(ReportGeneratorTest, AMembersOwnFileIsNeverWrittenThroughALink) {
  testing_platform::ScratchFolder folder;
  testing_platform::ScriptedPresenter presenter;
  ReportFormat format = CompileFormat(folder, "TWO.FRM",
                                      "_PARTLIST\n"
                                      "_PART\n"
                                      "{REFDES}^CR\n"
                                      "_COMBO\n"
                                      "Two files\n"
                                      "_PARTLIST\n"
                                      "PARTS.TXT\n"
                                      "_ENDCOMBO\n");
  ASSERT_NE(format.customReports, 0u);
  ReportRequest request;
  request.sheet = sheet_.sheet;
  request.selection = -1;
  request.format = &format;
  ASSERT_EQ(FSMakeFSSpecFromPath(folder.File("DESIGN.RPT"), &request.reportFile), noErr);
  ReportOutcome outcome;
  ASSERT_EQ(GenerateReportFiles(request, &outcome), noErr);
  EXPECT_EQ(testing_platform::ReadWholeFile(folder.File("PARTS.TXT")), "R1\r\nR2\r\nU1\r\n");

  testing_platform::ScratchFolder elsewhere;
  testing_platform::WriteWholeFile(elsewhere.File("victim"), "someone's file");
  // The plain file has to go first, since create_symlink fails when the name is taken. Its first
  // argument is the target, the second the link.
  std::filesystem::remove(folder.File("PARTS.TXT"));
  std::filesystem::create_symlink(elsewhere.File("victim"), folder.File("PARTS.TXT"));
  // Three things are checked: the run fails, the target keeps its text, and the link is still a
  // link, so it was not replaced by a new file either.
  EXPECT_NE(GenerateReportFiles(request, &outcome), noErr);
  EXPECT_EQ(testing_platform::ReadWholeFile(elsewhere.File("victim")), "someone's file");
  EXPECT_TRUE(std::filesystem::is_symlink(folder.File("PARTS.TXT")));
  DisposeReportFormat(&format);
}

// A custom report that cannot make its files ends with its reason and leaves
// the previous report as it was: a member including INCLUDE1-4 before any
// member kept that text, and a report whose members keep text only.
TEST_F(ReportGeneratorTest, ACustomReportThatWritesNothingSaysWhy) {
  struct Case {
    const char* combo;
    // Number of the include that no earlier member had kept, or 0 when that was not the reason.
    int16_t missingInclude;
    // True when no member of the report writes a file.
    bool noOutput;
  };
  // In the first case the parts list is the one member and its footer asks for INCLUDE2, which
  // nothing has filled, so 2 is reported. In the second the net list goes to INCLUDE1 and no
  // further member puts it into a file.
  const Case cases[] = {
      {"_COMBO\nLost\n_PARTLIST\n{REPORTNAME}\n_ENDCOMBO\n", 2, false},
      {"_COMBO\nKept only\n_NETLIST\n{INCLUDE1}\n_ENDCOMBO\n", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.combo);
    testing_platform::ScratchFolder folder;
    testing_platform::ScriptedPresenter presenter;
    const std::string text = std::string(
                                 "_NETLIST\n_FIRSTPIN\n{NETNAM}^CR\n_PARTLIST\n_PART\n{REFDES}^CR\n"
                                 "_FOOTER\n{INCLUDE2}\n") +
                             c.combo;
    ReportFormat format = CompileFormat(folder, "BAD.FRM", text.c_str());
    ASSERT_NE(format.customReports, 0u);
    testing_platform::WriteWholeFile(folder.File("DESIGN.RPT"), "previous");
    ReportRequest request;
    request.sheet = sheet_.sheet;
    request.selection = -1;
    request.format = &format;
    ASSERT_EQ(FSMakeFSSpecFromPath(folder.File("DESIGN.RPT"), &request.reportFile), noErr);
    ReportOutcome outcome;
    EXPECT_EQ(GenerateReportFiles(request, &outcome), kErrCancelled);
    EXPECT_EQ(outcome.missingInclude, c.missingInclude);
    EXPECT_EQ(outcome.noOutput, c.noOutput);
    EXPECT_TRUE(outcome.files.empty());
    EXPECT_EQ(testing_platform::ReadWholeFile(folder.File("DESIGN.RPT")), "previous");
    DisposeReportFormat(&format);
  }
}

// The progress bar's length is what a run advances: the database's steps and
// every member's walk, for each kind and for a custom report of two members.
TEST_F(ReportGeneratorTest, AReportAdvancesItsProgressBarExactlyToItsEnd) {
  testing_platform::ScratchFolder folder;
  testing_platform::ScriptedPresenter presenter;
  ReportFormat format = CompileFormat(folder, "ALL.FRM",
                                      "_NETLIST\n_FIRSTPIN\n{NETNAM}^CR\n"
                                      "_WIRELIST\n_FIRSTWIRE\n{REFDES}^CR\n"
                                      "_PARTLIST\n_PART\n{REFDES}^CR\n"
                                      "_PINLIST\n_FIRSTPIN\n{PINNUM}^CR\n"
                                      "_COMBO\nBoth\n_NETLIST\n{REPORTNAME}\n_PINLIST\nPINS.TXT\n_ENDCOMBO\n");
  // A net or wire list adds 5 steps and a parts or pin list 3 on this sheet. The net list alone
  // gives 2 + 5 + 3 = 10; the custom report has both a net list and a pin list and gives 2 + 5 + 3
  // + 3 = 13, as the database's steps count once.
  const struct {
    int16_t selection;
    int32_t steps;  // 2, the kinds' walks, 3 for the one sheet
  } cases[] = {{kNetListReport, 10}, {kWireListReport, 10}, {kPartsListReport, 8}, {kPinListReport, 8}, {-1, 13}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.selection);
    ReportRequest request;
    request.sheet = sheet_.sheet;
    request.selection = c.selection;
    request.format = &format;
    request.toMemory = true;
    int32_t advanced = 0;
    request.progress = [&advanced](bool, bool advance) { advanced += advance ? 1 : 0; };
    ASSERT_EQ(FSMakeFSSpecFromPath(folder.File("DESIGN.RPT"), &request.reportFile), noErr);
    EXPECT_EQ(ReportProgressSteps(request, 1), c.steps);
    ReportOutcome outcome;
    ASSERT_EQ(GenerateReportFiles(request, &outcome), noErr);
    EXPECT_EQ(advanced, c.steps);
  }
  DisposeReportFormat(&format);
}

// A net that reached the sheet without a name (an older file, an import, a
// wire left unfinished) leaves the editor with the next automatic name,
// whichever writes the sheet out: the sheet file, the ASCII database and the
// net list the board imports all name it alike (N:1 being taken, N:2 and
// N:3), and the net label that showed its empty name shows the new one.
TEST(UnnamedNetsWritten, EveryWriterGivesThemTheNextAutomaticNames) {
  testing_platform::ScratchFolder folder;
  testing_platform::ScriptedPresenter presenter;
  enum Writer { kSheetFile, kAsciiDatabase, kNetList };
  for (Writer writer : {kSheetFile, kAsciiDatabase, kNetList}) {
    SCOPED_TRACE(writer);
    // A new sheet is drawn for each writer, because writing gives the nets their names in memory
    // and a second writer would find none unnamed.
    DesignSheet design;
    StringToPStr("N:", design.sheet->stored.netNamePrefix);
    SheetComponent* r1 = design.Part("R1", "RES", {1, 2});
    SheetComponent* r2 = design.Part("R2", "RES", {1, 2});
    SheetComponent* u1 = design.Part("U1", "7400", {1, 2});
    // N:1 is in use already, so numbering for the two unnamed nets has to go on with 2.
    design.Net("N:1", {{r1, 1}, {r2, 1}});
    SheetNet* labelled = design.Net("", {{r1, 2}, {u1, 1}});
    design.Net("", {{r2, 2}, {u1, 2}});
    // The label is tied to a wire by number and not to the net, so some wire of the unnamed net
    // has to be found; the search ends with the first node that has one.
    SheetWire* wire = nullptr;
    for (SheetNetNode* node = labelled->firstNode; node && !wire; node = node->next)
      for (SheetWire* w : node->wireSlots)
        if (w) wire = w;
    ASSERT_NE(wire, nullptr);
    SheetText* label = sheet_fixture::AddText(design.sheet, kTextNetLabel, "", 0);
    SetSheetTextOwnerNumber(label, wire->number);
    FSSpec spec{};
    ASSERT_EQ(FSMakeFSSpecFromPath(folder.File("DESIGN.OUT"), &spec), noErr);
    std::string written;
    if (writer == kSheetFile) {
      ASSERT_TRUE(SafeSaveSchematic(design.sheet, &spec, false));
      SheetRecord* read = nullptr;
      ASSERT_EQ(OpenSchematicFile(&spec, 0, &read), noErr);
      for (SheetNet* net = read->firstNet; net; net = net->next) {
        Str255 name;
        GetSheetNetName(net, read->namePool, name);
        written += PStrToString(name) + ";";
      }
      for (SheetText* t = read->firstText; t; t = t->next)
        if (t->stored.textKind == kTextNetLabel) written += "label " + SheetTextString(t, read->namePool);
      DisposeSheetRecord(read);
    } else if (writer == kAsciiDatabase) {
      // The current sheet is switched to this design for the export and put back afterwards, so
      // that later code finds it as it was.
      SheetRecord* outer = gCurrentSheet;
      gCurrentSheet = design.sheet;
      EXPECT_TRUE(ExportSchematicAscii(design.sheet, &spec, AsciiExportOptions{}));
      gCurrentSheet = outer;
      std::istringstream lines(testing_platform::ReadWholeFile(folder.File("DESIGN.OUT")));
      // Cuts out the name with its quotes. In *NET "N:1" the quotes are at 5 and 9, so substr
      // takes 9 - 4 = 5 characters from 5 on.
      for (std::string line; std::getline(lines, line);)
        if (line.rfind("*NET ", 0) == 0) written += line.substr(5, line.find('"', 6) - 4) + ";";
    } else {
      written = report_test::BoardNetListOf(design.sheet);
    }
    const std::map<Writer, std::string> expected{{kSheetFile, "N:1;N:2;N:3;label N:2"},
                                                 {kAsciiDatabase, "\"N:1\";\"N:2\";\"N:3\";"},
                                                 {kNetList,
                                                  "NET LIST\tDESIGN.SCM\t1\tA\r\n"
                                                  "N:1\tR1\t1\r\n\tR2\t1\r\n"
                                                  "N:2\tR1\t2\r\n\tU1\t1\r\n"
                                                  "N:3\tR2\t2\r\n\tU1\t2\r\n"
                                                  "/END.\r\n"}};
    EXPECT_EQ(written, expected.at(writer));
    // The sheet in memory carries the names it was written with.
    EXPECT_EQ(SheetTextString(label, design.sheet->namePool), "N:2");
    // Naming the nets changes the sheet, so it has to count as modified after an export or a net
    // list. The saving writer is exempt, as its sheet has just gone to disk.
    EXPECT_TRUE(SheetIsModified(design.sheet) || writer == kSheetFile);
    design.Dispose();
  }
}

}  // namespace
