// The CAD part-list and net-list exports: every layout byte for byte against
// the golden files of tests/fixtures/cad (written by hand from the layouts),
// the pin whose element is not found, the services run before the lists, and
// exports that run out of room or meet a failing file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/exports/CadExports.h"
#include "board/database/exports/TextExport.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "platform/core/Files.h"
#include "platform/core/Strings.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/CadFixture.h"
#include "tests/board/support/DesignFixture.h"

namespace {

std::string Golden(const std::string& name) {
  return testing_platform::ReadWholeFile(testing_platform::FixturePath("cad/" + name));
}

// The lines of a text, each with its line end.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    while (end < text.size() && text[end] == '\n') ++end;  // CR LF LF is one line end
    out.push_back(text.substr(at, end - at));
    at = end;
  }
  return out;
}

struct ContinuationAnswer {
  bool choose = false;
  std::string path;
};
std::vector<std::string> gProposed;             // names the export proposed
std::vector<std::string> gPrevious;             // the files before
std::vector<ContinuationAnswer> gContinuation;  // answers, in order

bool AnswerContinuation(int16_t kind, const std::string& proposedName, const FSSpec* previous, FSSpec* spec) {
  EXPECT_EQ(kind, kCadNetList);
  gProposed.push_back(proposedName);
  gPrevious.push_back(previous ? FSSpecPath(*previous) : "");
  size_t k = gProposed.size() - 1;
  if (k >= gContinuation.size() || !gContinuation[k].choose) return false;
  return FSMakeFSSpecFromPath(gContinuation[k].path, spec) == noErr;
}

int gCadSpins = 0;
const cad_fixture::Board* gBoard = nullptr;
std::vector<std::string> gHookCalls;

class CadExports : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetShellHooks();
    ResetConnectivityHooks();
    InitTextRecordPool();
    InitTextStyles();
    gCurrentDesign = nullptr;
    gDatabaseHooks.shell.formatTimeStamp = cad_fixture::FixedStamp;
    gDatabaseHooks.sortDevicesByReference = nullptr;
    gDatabaseHooks.checkDuplicateNetNames = nullptr;
    g_ = design_fixture::MakeBareDesign();
    board_ = cad_fixture::BuildBoard(g_);
    gProposed.clear();
    gPrevious.clear();
    gContinuation.clear();
    gHookCalls.clear();
    gCadSpins = 0;
  }
  void TearDown() override {
    gDatabaseHooks.sortDevicesByReference = nullptr;
    gDatabaseHooks.checkDuplicateNetNames = nullptr;
    design_fixture::FreeBareDesign(g_);
    ResetShellHooks();
  }

  // The file the writer makes for the kind and format, with room enough.
  std::string Write(int16_t kind, int16_t format, bool* complete = nullptr) {
    const std::string path = scratch_.File("out.txt");
    testing_platform::WriteWholeFile(path, "");
    FSSpec spec;
    FSMakeFSSpecFromPath(path, &spec);
    int16_t file = 0;
    EXPECT_EQ(FSpOpenDF(&spec, fsRdWrPerm, &file), noErr);
    BeginTextExport(file, int64_t(1) << 40);
    CadExportRecord record{g_, kind, format};
    bool ok = WriteTesterNetlist(&record);
    if (complete) *complete = ok;
    FSClose(file);
    gTextExport.file = 0;
    return testing_platform::ReadWholeFile(path);
  }

  FSSpec Spec(const std::string& name) const {
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File(name), &spec);
    return spec;
  }
  void SetExportName(const std::string& name) { StringToPStr(name, gTextExport.exportName); }

  DesignRecord* g_ = nullptr;
  cad_fixture::Board board_;
  testing_platform::ScratchFolder scratch_;
};

// ---- Every layout, byte for byte ------------------------------------------------------------

TEST_F(CadExports, EveryLayoutMatchesItsGoldenFile) {
  struct Case {
    int16_t kind;
    int16_t format;
    const char* golden;
  };
  const Case cases[] = {
      {kCadPartList, kCadFormatQuorl, "partlist-tab.PRT"},
      {kCadPartList, kCadFormatGerber, "partlist-tab.PRT"},
      {kCadPartList, kCadFormatCalay, "partlist-tab.PRT"},
      {kCadPartList, kCadFormatSciCards, "partlist-tab.PRT"},
      {kCadPartList, kCadFormatComputerVision, "partlist-tab.PRT"},
      {kCadPartList, kCadFormatMultiWire, "partlist-MLTW.PRT"},
      {kCadPartList, kCadFormatHP3070, "partlist-HP3070.PRT"},
      {kCadNetList, kCadFormatQuorl, "netlist-QORL.NET"},
      {kCadNetList, kCadFormatGerber, "netlist-Grb.NET"},
      {kCadNetList, kCadFormatCalay, "netlist-Cly.NET"},
      {kCadNetList, kCadFormatSciCards, "netlist-Sci.NET"},
      {kCadNetList, kCadFormatComputerVision, "netlist-CVis.NET"},
      {kCadNetList, kCadFormatMultiWire, "netlist-MLTW.NET"},
      {kCadNetList, kCadFormatHP3070, "netlist-HP3070.NET"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.golden) + " format " + std::to_string(c.format));
    const std::string expected = Golden(c.golden);
    ASSERT_TRUE(c.format == kCadFormatMultiWire || !expected.empty()) << "missing golden file";
    bool complete = false;
    EXPECT_EQ(Write(c.kind, c.format, &complete), expected);
    EXPECT_TRUE(complete);
  }
  EXPECT_TRUE(DefaultHookAlerts().empty());
  EXPECT_EQ(gCurrentDesign, nullptr) << "the design before comes back";
}

TEST_F(CadExports, TagsAndExtensionsOfTheFormats) {
  const char* tags[] = {"QORL", "Grb", "Cly", "Sci", "CVis", "MLTW", "HP3070", ""};
  for (int16_t f = 0; f <= 7; ++f) EXPECT_STREQ(CadFormatTag(f), tags[f]);
  EXPECT_STREQ(CadFormatTag(-1), "");
  EXPECT_STREQ(CadKindExtension(kCadPartList), ".PRT");
  EXPECT_STREQ(CadKindExtension(kCadNetList), ".NET");
  EXPECT_STREQ(CadKindExtension(3), "");
}

TEST_F(CadExports, OtherKindsAndFormatsWriteNothing) {
  bool complete = false;
  EXPECT_EQ(Write(3, kCadFormatQuorl, &complete), "");
  EXPECT_TRUE(complete);
  EXPECT_EQ(Write(kCadNetList, kCadFormatIPC356), "");
  EXPECT_EQ(Write(kCadPartList, kCadFormatIPC356), "");
  EXPECT_EQ(Write(kCadNetList, -1), "");
  CadExportRecord none{nullptr, kCadNetList, 0};
  EXPECT_FALSE(WriteTesterNetlist(&none));
}

// ---- Pins and fields ------------------------------------------------------------------------

TEST_F(CadExports, APinWhoseElementIsNotFoundHasAnUnknownAccessSide) {
  // The pin before it (U1, the bottom pad found by its point) is BOTTOM; the
  // R2 pin at a point where R2 has no pad must not take that side over.
  std::vector<std::string> lines = Lines(Write(kCadNetList, kCadFormatHP3070));
  ASSERT_GE(lines.size(), 9u);
  EXPECT_EQ(lines[7], "U1\t1\t400\t-300\tSIGNAL_INPUT\tBOTTOM\r\n\n");
  EXPECT_EQ(lines[8], "R2\t??MP\t150\t-250\tSIGNAL_INPUT\tUnknown\r\n\n");
  // Its hole is 0.
  std::vector<std::string> wire = Lines(Write(kCadNetList, kCadFormatMultiWire));
  ASSERT_GE(wire.size(), 8u);
  EXPECT_EQ(wire[7], "2\t150\t-250\t/\tR2-??MP\tSIGNAL_INPUT\t0\r\n\n");

  // A tie that names an element index takes that element, wherever the tie is.
  NetRecord* net = cad_fixture::NetAt(g_, board_.r2b);
  auto* tie = static_cast<TieRecord*>(ElementPointer(net->ties, 1));
  tie->point = cad_fixture::At(0, 0);
  lines = Lines(Write(kCadNetList, kCadFormatHP3070));
  EXPECT_EQ(lines[9], "R2\t??MP\t-500\t1000\tR2B\tBOTTOM\r\n\n");
  // An element index beyond the object's elements finds nothing.
  tie = static_cast<TieRecord*>(ElementPointer(cad_fixture::NetAt(g_, board_.r2b)->ties, 1));
  tie->element = 9;
  lines = Lines(Write(kCadNetList, kCadFormatHP3070));
  EXPECT_EQ(lines[9], "R2\t??MP\t-500\t1000\tR2B\tUnknown\r\n\n");
}

TEST_F(CadExports, PartsWithoutNamesAndDesignsWithoutFiles) {
  // A part without a reference designator is "?REFDESIG" in net lists.
  HandleAs<DesignObject>(board_.c1)->refDes = NameEntry{};
  std::vector<std::string> lines = Lines(Write(kCadNetList, kCadFormatQuorl));
  EXPECT_EQ(lines[1], "GND\t?REFDESIG\t2\r\n");
  // A design without a file is "Untitled" in the headers.
  g_->fileSpec = FSSpec{};
  lines = Lines(Write(kCadNetList, kCadFormatMultiWire));
  EXPECT_EQ(lines[0], "REM: MULTIWIRE FORMAT NETLIST from design : Untitled\r\n");
  lines = Lines(Write(kCadPartList, kCadFormatHP3070));
  EXPECT_EQ(lines[0], "REM: HP3070 FORMAT NETLIST from design : Untitled\r\n\n");
}

TEST_F(CadExports, ADesignWithoutPartsOrNetsWritesOnlyTheFrame) {
  DesignRecord* empty = design_fixture::MakeBareDesign();
  std::swap(g_, empty);
  EXPECT_EQ(Write(kCadPartList, kCadFormatQuorl), "") << "no \"Part List\" line without parts";
  EXPECT_EQ(Write(kCadNetList, kCadFormatGerber), "/A1\r\n/L1\r\n\r\n\r\n/E\r\n");
  EXPECT_EQ(Write(kCadNetList, kCadFormatComputerVision), " \r\n");
  std::swap(g_, empty);
  design_fixture::FreeBareDesign(empty);
}

TEST_F(CadExports, TheRoutingServicesRunFirstAndTheBusyCursorTurns) {
  // The part sort runs before the parts are read: here it puts U1 first.
  gBoard = &board_;
  gDatabaseHooks.sortDevicesByReference = [](DesignRecord* g) {
    gHookCalls.push_back("sort");
    // C1 R2 U1 LOGO becomes U1 C1 R2 LOGO.
    HandleAs<DesignObject>(gBoard->r2)->next = gBoard->logo;
    HandleAs<DesignObject>(gBoard->u1)->next = gBoard->c1;
    g->objectListHead = gBoard->u1;
    return true;
  };
  gDatabaseHooks.checkDuplicateNetNames = [](DesignRecord*) {
    gHookCalls.push_back("nets");
    return false;  // a duplicate does not stop the export
  };
  gDatabaseHooks.shell.idleSpinCursor = [] { ++gCadSpins; };
  std::vector<std::string> lines = Lines(Write(kCadPartList, kCadFormatQuorl));
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1], "IC\tU1\tLM358\t \tSO8\r\n");
  EXPECT_EQ(gHookCalls, std::vector<std::string>{"sort"});
  EXPECT_EQ(gCadSpins, 3) << "once per part written";

  gCadSpins = 0;
  EXPECT_EQ(Write(kCadNetList, kCadFormatQuorl), Golden("netlist-QORL.NET"));
  EXPECT_EQ(gHookCalls, (std::vector<std::string>{"sort", "nets"}));
  EXPECT_EQ(gCadSpins, 4) << "once per net";
}

// ---- Failures -------------------------------------------------------------------------------

TEST_F(CadExports, AWriteThatFailsMakesTheWriterFail) {
  // A file opened read-only: every write fails.
  testing_platform::WriteWholeFile(scratch_.File("locked.NET"), "");
  FSSpec spec = Spec("locked.NET");
  int16_t file = 0;
  ASSERT_EQ(FSpOpenDF(&spec, fsRdPerm, &file), noErr);
  BeginTextExport(file, int64_t(1) << 40);
  CadExportRecord record{g_, kCadNetList, kCadFormatHP3070};
  EXPECT_FALSE(WriteTesterNetlist(&record));
  EXPECT_EQ(+(gTextExport.firstError), kErrAccessDenied);
  FSClose(file);
  gTextExport.file = 0;
}

TEST_F(CadExports, ExportingWritesTheFileAndCutsWhatWasThere) {
  testing_platform::WriteWholeFile(scratch_.File("demoHP3070.NET"), std::string(4000, 'x'));
  FSSpec spec = Spec("demoHP3070.NET");
  SetExportName("demoHP3070.NET");
  CadExportRecord record{g_, kCadNetList, kCadFormatHP3070};
  {
    testing_platform::FixedFreeBytes room(int64_t(1) << 30);
    EXPECT_EQ(ExportCadFile(&record, &spec, AnswerContinuation), noErr);
  }
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("demoHP3070.NET")), Golden("netlist-HP3070.NET"));
  EXPECT_TRUE(DefaultHookAlerts().empty());
  EXPECT_TRUE(DefaultHookErrorCodes().empty());
  EXPECT_TRUE(gProposed.empty());
  EXPECT_EQ(gTextExport.file, 0);

  // A new file is made.
  FSSpec fresh = Spec("parts.PRT");
  record = CadExportRecord{g_, kCadPartList, kCadFormatQuorl};
  {
    testing_platform::FixedFreeBytes room(int64_t(1) << 30);
    EXPECT_EQ(ExportCadFile(&record, &fresh, nullptr), noErr);
  }
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("parts.PRT")), Golden("partlist-tab.PRT"));
}

TEST_F(CadExports, FileErrorsAreShownAndEndTheExport) {
  CadExportRecord record{g_, kCadNetList, kCadFormatQuorl};
  testing_platform::FixedFreeBytes room(int64_t(1) << 30);
  // A target that cannot be opened for writing (a folder of that name).
  ASSERT_EQ(MakeFolder(scratch_.File("taken.NET")), noErr);
  FSSpec folder = Spec("taken.NET");
  EXPECT_EQ(ExportCadFile(&record, &folder, AnswerContinuation), kErrCancelled);
  EXPECT_EQ(DefaultHookErrorCodes(), std::vector<std::string>{"# " + std::to_string(kErrNotRegularFile)});
  // A target in a folder that is not there.
  DefaultHookErrorCodes().clear();
  FSSpec nowhere = Spec("missing/out.NET");
  EXPECT_EQ(ExportCadFile(&record, &nowhere, AnswerContinuation), kErrCancelled);
  EXPECT_EQ(DefaultHookErrorCodes().size(), 1u);
  EXPECT_TRUE(DefaultHookAlerts().empty());
  // A file without write permission (the superuser writes it all the same).
  if (::geteuid() != 0) {
    DefaultHookErrorCodes().clear();
    testing_platform::WriteWholeFile(scratch_.File("locked.NET"), "kept");
    ASSERT_EQ(::chmod(scratch_.File("locked.NET").c_str(), 0444), 0);
    FSSpec locked = Spec("locked.NET");
    EXPECT_EQ(ExportCadFile(&record, &locked, AnswerContinuation), kErrCancelled);
    EXPECT_EQ(DefaultHookErrorCodes(), std::vector<std::string>{"# " + std::to_string(kErrAccessDenied)});
    EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("locked.NET")), "kept");
  }
}

// Writes that fail on the way (the disk fills up behind the budget's back)
// are reported, and the file that was there before stays as it was.
TEST_F(CadExports, AFailingDiskIsReportedNotPassedAsDoneAndTheOldFileKept) {
  testing_platform::WriteWholeFile(scratch_.File("full.NET"), "the previous export");
  FSSpec full = Spec("full.NET");
  SetExportName("full");
  CadExportRecord record{g_, kCadNetList, kCadFormatHP3070};
  testing_platform::FixedFreeBytes room(int64_t(1) << 30);
  {
    testing_platform::FailingWrites failing(0, true);
    EXPECT_EQ(ExportCadFile(&record, &full, AnswerContinuation), kErrCancelled);
  }
  EXPECT_EQ(DefaultHookErrorCodes(), std::vector<std::string>{"# " + std::to_string(kErrDiskFull)});
  EXPECT_EQ(gTextExport.file, 0);
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("full.NET")), "the previous export");
  size_t entries = 0;
  for (const auto& e : std::filesystem::directory_iterator(scratch_.Path())) entries += e.exists();
  EXPECT_EQ(entries, 1u);  // no temporary file left
}

// The QORL net list flushes lines of 10, 10, 7, 19, 7, 10, 13 and 7 bytes: with
// a budget of 1064 the first four reach the file, then the budget is 1018.
constexpr int64_t kFourLines = 1064;
constexpr size_t kFourLinesBytes = 46;

TEST_F(CadExports, AFullVolumeWithoutAnotherFileIsReported) {
  FSSpec spec = Spec("demoQORL.NET");
  SetExportName("demoQORL.NET");
  CadExportRecord record{g_, kCadNetList, kCadFormatQuorl};
  {
    testing_platform::FixedFreeBytes room(kFourLines);
    EXPECT_EQ(ExportCadFile(&record, &spec, AnswerContinuation), kErrCancelled);
  }
  // Each of the four lines left asks for another file; each refusal loses it.
  EXPECT_EQ(gProposed,
            (std::vector<std::string>{"demoQORL-2.NET", "demoQORL-3.NET", "demoQORL-4.NET", "demoQORL-5.NET"}));
  EXPECT_EQ(gPrevious[0], scratch_.File("demoQORL.NET"));
  EXPECT_EQ(DefaultHookAlerts(), std::vector<std::string>{kCadOutputIncomplete});
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("demoQORL.NET")),
            Golden("netlist-QORL.NET").substr(0, kFourLinesBytes));

  // Without a way to ask, the lines are lost the same way.
  DefaultHookAlerts().clear();
  {
    testing_platform::FixedFreeBytes room(100);
    EXPECT_EQ(ExportCadFile(&record, &spec, nullptr), kErrCancelled);
  }
  EXPECT_EQ(DefaultHookAlerts(), std::vector<std::string>{kCadOutputIncomplete});
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("demoQORL.NET")), "");
}

TEST_F(CadExports, AFullVolumeGoesOnInTheNextFile) {
  FSSpec spec = Spec("demoQORL.NET");
  SetExportName("demoQORL.NET");
  gContinuation = {{true, scratch_.File("second.NET")}};
  CadExportRecord record{g_, kCadNetList, kCadFormatQuorl};
  {
    testing_platform::FixedFreeBytes room(kFourLines);
    EXPECT_EQ(ExportCadFile(&record, &spec, AnswerContinuation), noErr);
  }
  EXPECT_EQ(gProposed, std::vector<std::string>{"demoQORL-2.NET"});
  const std::string golden = Golden("netlist-QORL.NET");
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("demoQORL.NET")), golden.substr(0, kFourLinesBytes));
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("second.NET")), golden.substr(kFourLinesBytes));
  EXPECT_TRUE(DefaultHookAlerts().empty());

  // A refused question loses its line; the next line asks again.
  gProposed.clear();
  gContinuation = {{false, ""}, {true, scratch_.File("third.NET")}};
  {
    testing_platform::FixedFreeBytes room(kFourLines);
    EXPECT_EQ(ExportCadFile(&record, &spec, AnswerContinuation), kErrCancelled);
  }
  EXPECT_EQ(gProposed, (std::vector<std::string>{"demoQORL-2.NET", "demoQORL-3.NET"}));
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("third.NET")), golden.substr(kFourLinesBytes + 7));
  EXPECT_EQ(DefaultHookAlerts(), std::vector<std::string>{kCadOutputIncomplete});
}

TEST_F(CadExports, GoingOnInTheSameFileKeepsWhatItHolds) {
  FSSpec spec = Spec("demoQORL.NET");
  SetExportName("demoQORL.NET");
  gContinuation = {{true, scratch_.File("demoQORL.NET")}};
  CadExportRecord record{g_, kCadNetList, kCadFormatQuorl};
  {
    testing_platform::FixedFreeBytes room(kFourLines);
    EXPECT_EQ(ExportCadFile(&record, &spec, AnswerContinuation), noErr);
  }
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("demoQORL.NET")), Golden("netlist-QORL.NET"));
}

TEST_F(CadExports, AContinuationFileThatCannotBeOpenedIsReportedAndItsLineLost) {
  ASSERT_EQ(MakeFolder(scratch_.File("busy.NET")), noErr);
  FSSpec spec = Spec("demoQORL.NET");
  SetExportName("a-name-cut-to-twenty-nine-cha");
  gContinuation = {{true, scratch_.File("busy.NET")}, {true, scratch_.File("rest.NET")}};
  CadExportRecord record{g_, kCadNetList, kCadFormatQuorl};
  {
    testing_platform::FixedFreeBytes room(kFourLines);
    EXPECT_EQ(ExportCadFile(&record, &spec, AnswerContinuation), kErrCancelled);
  }
  EXPECT_EQ(gProposed,
            (std::vector<std::string>{"a-name-cut-to-twenty-nine-cha-2.NET", "a-name-cut-to-twenty-nine-cha-3.NET"}));
  EXPECT_EQ(DefaultHookErrorCodes(), std::vector<std::string>{"# " + std::to_string(kErrNotRegularFile)});
  EXPECT_EQ(DefaultHookAlerts(), std::vector<std::string>{kCadOutputIncomplete});
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("rest.NET")),
            Golden("netlist-QORL.NET").substr(kFourLinesBytes + 7));
}

}  // namespace
