// The ASCII database in the editor as a person meets it: File > Export >
// ASCII Database... asks for the version before the file name and writes the
// front sheet; opening an ASCII file asks first and imports it into a new
// untitled sheet window; a failed import tells the message and the line.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/testing/Testing.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/editor/dialogs/ProgressDialogs.h"
#include "schematic/editor/eco/EcoLog.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "schematic/editor/utilities/AsciiCommands.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/editor/eco/EcoLogLines.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

constexpr uint16_t kExportAsciiCommand = 223;
constexpr int32_t kOptionsDialog = 1037;
constexpr int32_t kErrorDialog = 1022;
constexpr int32_t kQuestionDialog = 1043;

class AsciiCommandsTest : public EditorTest {
 protected:
  void TearDown() override {
    gAsciiExportOptions = AsciiExportOptions{};
    EditorTest::TearDown();
  }
};

TEST_F(AsciiCommandsTest, ExportAsksTheVersionThenTheFileAndWritesTheFrontSheet) {
  NewUntitledSheet();
  // Cancelled options end the command before the file dialog.
  presenter_.ExpectDialog(kOptionsDialog).Hit(2);
  EXPECT_EQ(DoMenuCommandId(nullptr, kExportAsciiCommand), 1);
  EXPECT_TRUE(files_.FileDialogs().empty());

  // The rows show the versions, the current one selected; the choice is kept.
  presenter_.ExpectDialog(kOptionsDialog)
      .Inspect([](DialogRef d) {
        EXPECT_EQ(CountDialogListRows(d, 3), 3);
        EXPECT_EQ(GetDialogListRowText(d, 3, 1), "Versions 3.4/3.5");
        EXPECT_EQ(NextSelectedDialogListRow(d, 3, 0), 2);
        EXPECT_EQ(GetDialogItemValue(d, 4), 0);
      })
      .PickRow(3, 0)
      .Toggle(4)
      .Hit(1);
  files_.SaveFile(scratch_.File("out.ASC")).ExpectName("Untitled.ASC");
  EXPECT_EQ(DoMenuCommandId(nullptr, kExportAsciiCommand), 1);
  const std::string text = testing_platform::ReadWholeFile(scratch_.File("out.ASC"));
  EXPECT_EQ(text.rfind("*QUORL_VODEVAVORE\r\n\r\n*VERSION        03.30\r\n", 0), 0u) << text;
  EXPECT_EQ(gAsciiExportOptions.version, kAsciiVersion33);
  EXPECT_TRUE(gAsciiExportOptions.reduceElements);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(AsciiCommandsTest, OpeningAnAsciiFileAsksAndImportsItIntoAnUntitledSheet) {
  testing_platform::WriteWholeFile(scratch_.File("in.ASC"),
                                   "*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*DRAWING_NUMBER 77\r\n*END\r\n");
  FSSpec spec = SpecOf("in.ASC");
  presenter_.ExpectDialog(kQuestionDialog)
      .ExpectText(3, "The document \"in.ASC\" is an ASCII file, and will be opened as an Untitled drawing.")
      .Hit(2);
  EXPECT_EQ(OpenSheetDocumentInWindow(&spec), nullptr);
  presenter_.ExpectDialog(kQuestionDialog).Hit(1);
  SheetRecord* sheet = OpenSheetDocumentInWindow(&spec);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(uint32_t(sheet->stored.drawingNumber), 77u);
  EXPECT_FALSE(SheetHasFile(sheet));
  EXPECT_NE(sheet->window, nullptr);
  EXPECT_TRUE(SheetIsModified(sheet)) << "untitled: closing it asks to save what was read";
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// The import reads under its progress window ("Reading:" and the file's
// name); Cancel there stops it with no sheet left and nothing told.
testing_platform::FixedTicks* gImportTicks = nullptr;

TEST_F(AsciiCommandsTest, CancelInTheImportsProgressWindowLeavesNoSheet) {
  std::string text = "*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*PLATFORM WINDOWS\r\n*DECAL (1) LINE [0,0] [5,0]\r\n";
  for (int i = 1; i <= 200; ++i)
    text += "*COMP \"R" + std::to_string(i) + "\" DECAL=1 [" + std::to_string(10 * i) + ",0]\r\n";
  testing_platform::WriteWholeFile(scratch_.File("big.ASC"), text + "*END\r\n");
  FSSpec spec = SpecOf("big.ASC");
  // Time passes between records, so the window gets its passes.
  testing_platform::FixedTicks ticks(1000);
  gImportTicks = &ticks;
  gSchematicDatabaseHooks.asciiImportPoll = [](int32_t done, int32_t total) {
    gImportTicks->Advance(20);
    return PollAsciiImport(done, total);
  };
  presenter_.ExpectDialog(kQuestionDialog).Hit(1);
  presenter_.ExpectDialog(kAsciiImportProgressDialog)
      .ExpectText(5, "Reading:")
      .ExpectText(3, "big.ASC")
      .Wait()
      .Hit(2)
      .Wait();
  const size_t before = OpenSheets().size();
  const size_t messages = presenter_.Messages().size();
  EXPECT_EQ(OpenSheetDocumentInWindow(&spec), nullptr);
  EXPECT_EQ(OpenSheets().size(), before);
  EXPECT_EQ(presenter_.Messages().size(), messages);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();

  // Read to its end, the same file opens.
  presenter_.ExpectDialog(kQuestionDialog).Hit(1);
  presenter_.ExpectDialog(kAsciiImportProgressDialog);
  SheetRecord* sheet = OpenSheetDocumentInWindow(&spec);
  ASSERT_NE(sheet, nullptr);
  int components = 0;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) ++components;
  EXPECT_EQ(components, 200);
  gSchematicDatabaseHooks.asciiImportPoll = PollAsciiImport;
  gImportTicks = nullptr;
}

// The import's window gets its pass (and memory its check, an allocation)
// once a tick of the clock, or after every few hundred records within one
// tick: a file of 1,000 parts read within one tick polls once per 256
// records, not after every one; read while the clock runs, a tick a record,
// it polls after every record, so that Cancel answers as soon as it did.
testing_platform::FixedTicks* gPollTicks = nullptr;
uint32_t gTicksARecord = 0;
uint64_t gRecordsPolled = 0;

TEST_F(AsciiCommandsTest, TheImportsWindowIsPolledOnceATickNotAfterEveryRecord) {
  std::string text = "*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*PLATFORM WINDOWS\r\n*DECAL (1) LINE [0,0] [5,0]\r\n";
  for (int i = 1; i <= 1000; ++i)
    text += "*COMP \"R" + std::to_string(i) + "\" DECAL=1 [" + std::to_string(10 * (i % 100)) + "," +
            std::to_string(10 * (i / 100)) + "]\r\n";
  testing_platform::WriteWholeFile(scratch_.File("polls.ASC"), text + "*END\r\n");
  FSSpec spec = SpecOf("polls.ASC");
  testing_platform::FixedTicks ticks(1000);
  gPollTicks = &ticks;
  gSchematicDatabaseHooks.asciiImportPoll = [](int32_t done, int32_t total) {
    ++gRecordsPolled;
    gPollTicks->Advance(gTicksARecord);
    return PollAsciiImport(done, total);
  };
  const uint32_t cases[] = {0, 1};
  for (uint32_t ticksARecord : cases) {
    SCOPED_TRACE(ticksARecord);
    gTicksARecord = ticksARecord;
    gRecordsPolled = 0;
    presenter_.ExpectDialog(kAsciiImportProgressDialog);
    const uint64_t before = ProgressPolls();
    AsciiImportResult result;
    ASSERT_TRUE(ImportAsciiWithProgress(&spec, &result));
    const uint64_t polls = ProgressPolls() - before;
    EXPECT_GE(gRecordsPolled, 1000u);
    if (ticksARecord == 0) {
      EXPECT_GE(polls, gRecordsPolled / 256);
      EXPECT_LE(polls, gRecordsPolled / 256 + 2);
    } else {
      EXPECT_EQ(polls, gRecordsPolled);
    }
    int components = 0;
    for (SheetComponent* comp = result.sheet->firstComponent; comp; comp = comp->next) ++components;
    EXPECT_EQ(components, 1000);
    DisposeSheetRecord(result.sheet);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  }
  gSchematicDatabaseHooks.asciiImportPoll = PollAsciiImport;
  gPollTicks = nullptr;
}

// A file the import refuses: the dialog names the file and says what is
// wrong, with the line's text and number. A net whose wires cannot be built
// (five slanting wires meet at one point, more than a junction holds) is
// told at the net's head, not as a lack of memory ("There is not enough
// memory.", which it once said).
TEST_F(AsciiCommandsTest, AFailedImportTellsTheFileTheMessageAndTheLine) {
  struct Case {
    std::string body;
    std::string message, lineText;
    int line;
  } cases[] = {
      {"*UNITS 0\r\n", "Value specified for UNITS is not allowed. Must be greater than zero.", "*UNITS 0", 3},
      {"*NET \"FAN\"\r\n PATH [200,200] [210,210]\r\n PATH [200,200] [190,210]\r\n PATH [200,200] [210,190]\r\n"
       " PATH [200,200] [190,190]\r\n PATH [200,200] [220,230]\r\n",
       "More wires of the net meet at one point than a junction can hold.", "*NET \"FAN\"", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lineText);
    testing_platform::WriteWholeFile(scratch_.File("bad.ASC"),
                                     "*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n" + c.body + "*END\r\n");
    FSSpec spec = SpecOf("bad.ASC");
    presenter_.ExpectDialog(kQuestionDialog).Hit(1);
    presenter_.ExpectDialog(kErrorDialog)
        .ExpectText(3, "\"" + scratch_.File("bad.ASC") + "\" could not be imported. " + c.message)
        .ExpectText(4, c.lineText)
        .ExpectText(5, "Error encountered on or before line " + std::to_string(c.line) + ".")
        .Hit(1);
    const size_t before = OpenSheets().size();
    EXPECT_EQ(OpenSheetDocumentInWindow(&spec), nullptr);
    EXPECT_EQ(OpenSheets().size(), before);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  }
}

TEST_F(AsciiCommandsTest, ADecalNamingALibrarySymbolIsReadFromTheLibraries) {
  // The libraries of the file's folder, known as a sheet's folder is.
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch_.File("Parts.SLB"), {"CAP", "RES"}));
  testing_platform::WriteWholeFile(scratch_.File("lib.ASC"),
                                   "*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*PLATFORM WINDOWS\r\n"
                                   "*DECAL (1) \"res\"\r\n*COMP \"R7\" DECAL=1 [200,100] INDEX=4\r\n"
                                   "*DECAL (2) \"NONE\"\r\n*END\r\n");
  FSSpec spec = SpecOf("lib.ASC");
  ListFolderLibraries(&gSymbolLibraryFolders, &spec, 3);
  presenter_.ExpectDialog(kQuestionDialog).Hit(1);
  presenter_.ExpectDialog(kErrorDialog)
      .ExpectText(3, "\"" + scratch_.File("lib.ASC") +
                         "\" could not be imported. The library reference for the decal could not be found.")
      .Hit(1);
  EXPECT_EQ(OpenSheetDocumentInWindow(&spec), nullptr);  // "NONE" is in no library

  testing_platform::WriteWholeFile(scratch_.File("lib.ASC"),
                                   "*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*PLATFORM WINDOWS\r\n"
                                   "*DECAL (1) \"res\"\r\n*COMP \"R7\" DECAL=1 [200,100] INDEX=4\r\n*END\r\n");
  presenter_.ExpectDialog(kQuestionDialog).Hit(1);
  SheetRecord* sheet = OpenSheetDocumentInWindow(&spec);
  ASSERT_NE(sheet, nullptr);
  SheetComponent* c = sheet->firstComponent;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->stored.componentId, 4);
  EXPECT_EQ(GetSheetComponentSymbolName(c, sheet->namePool), "RES");  // the library's exact name
  EXPECT_EQ(c->stored.classId, 3u);
  int nodes = 0;
  for (SheetElement* e = c->firstElement; e; e = e->next) nodes += e->head.kind == kElementNode ? 1 : 0;
  EXPECT_EQ(nodes, 1);
  EXPECT_EQ(GetSheetComponentRefDes(c, sheet, false), "R7");
  EXPECT_EQ(c->next, nullptr);  // nothing of the library's placement is left on the sheet
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// A library of one symbol RES whose one pin is moved right by shift (within
// the symbol's body, so that its bounds stay as they are).
void WriteShiftedRes(const std::string& path, int16_t shift) {
  FSSpec spec{};
  ASSERT_EQ(FSMakeFSSpecFromPath(path, &spec), noErr);
  ASSERT_EQ(CreateSymbolLibraryFile(&spec, nullptr), noErr);
  ASSERT_EQ(OpenSymbolLibrary(&spec), noErr);
  LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol("RES", 1, 3);
  for (SheetElement* e = symbol.firstElement; e; e = e->next)
    if (e->head.kind == kElementNode)
      for (Point& p : e->head.points) p.h = int16_t(p.h + shift);
  SymbolSaveState state;
  EXPECT_EQ(SaveLibrarySymbol(&symbol, &state, nullptr), noErr);
  DisposeLibrarySymbol(&symbol);
  CloseSymbolLibrary();
}

// Where the imported component's body (its rectangle) begins, left to right:
// the symbol is placed by its pin, so a pin moved right moves the body left.
int16_t BodyLeftOf(const SheetComponent* c) {
  for (const SheetElement* e = c ? c->firstElement : nullptr; e; e = e->next)
    if (e->head.kind == kElementRect) return e->head.points[0].h;
  return -1;
}

// Two libraries hold a symbol RES, one with its pin 5 further right: the
// import takes the first of the name in the order the folders became known
// (each folder's libraries as the Libs menu lists them), whichever library
// is open, and its log names the library taken and the other. With the
// sheet's folder known first, its own RES is taken, though the other is open.
TEST_F(AsciiCommandsTest, OfTwoLibrarySymbolsOfTheNameTheFirstKnownIsTakenAndTheLogSaysWhich) {
  ASSERT_EQ(::mkdir(scratch_.File("open").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(scratch_.File("sheet").c_str(), 0700), 0);
  WriteShiftedRes(scratch_.File("open/Moved.SLB"), 5);
  WriteShiftedRes(scratch_.File("sheet/Parts.SLB"), 0);
  ASSERT_FALSE(HasFatalFailure());
  testing_platform::WriteWholeFile(scratch_.File("sheet/s.ASC"),
                                   "*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*PLATFORM WINDOWS\r\n"
                                   "*DECAL (1) \"RES\"\r\n*COMP \"R1\" DECAL=1 [200,100] INDEX=1\r\n*END\r\n");
  FSSpec sheetFile{}, moved{}, parts{};
  ASSERT_EQ(FSMakeFSSpecFromPath(scratch_.File("sheet/s.ASC"), &sheetFile), noErr);
  ASSERT_EQ(FSMakeFSSpecFromPath(scratch_.File("open/Moved.SLB"), &moved), noErr);
  ASSERT_EQ(FSMakeFSSpecFromPath(scratch_.File("sheet/Parts.SLB"), &parts), noErr);
  const struct {
    const char* what;
    bool sheetFolderFirst;
    int16_t bodyLeft;
    std::string taken, other;
  } rows[] = {
      {"the open library's folder known first", false, 200 - 5, FSSpecPath(moved), FSSpecPath(parts)},
      {"the sheet's folder known first", true, 200, FSSpecPath(parts), FSSpecPath(moved)},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    ResetLibraryFolders(&gSymbolLibraryFolders);
    if (row.sheetFolderFirst) ListFolderLibraries(&gSymbolLibraryFolders, &sheetFile, 3);
    ASSERT_EQ(OpenSymbolLibrary(&moved), noErr);
    NoteSymbolLibraryOpened(&gSymbolLibraryFolders);
    presenter_.ExpectDialog(kQuestionDialog).Hit(1);
    SheetRecord* sheet = OpenSheetDocumentInWindow(&sheetFile);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(BodyLeftOf(sheet->firstComponent), row.bodyLeft);
    const std::vector<std::string> lines = EcoLogLines();
    EXPECT_EQ(lines, (std::vector<std::string>{kAsciiImportLogHead + FSSpecPath(sheetFile),
                                               "line 4: symbol RES taken from " + row.taken +
                                                   "; another of the name that differs is in " + row.other}));
    CloseEcoLog();
    CloseSymbolLibrary();
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  }
  ResetLibraryFolders(&gSymbolLibraryFolders);
}

// An import whose notes are mostly of one kind: 25 parts whose four pins
// have no pin-number text, each wired from its last pin, between two nets
// whose names are cut. The log lists the two cut names where they come, and
// sums up the 25 pin notes with their count and their first 10, in place of
// the first; on the former code it listed all 27 notes.
TEST_F(AsciiCommandsTest, ANoteOfAKindThatComesManyTimesIsSummedUpWithItsFirstFew) {
  std::string text =
      "*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*PLATFORM WINDOWS\r\n"
      "*DECAL (1) \"QUAD\" RECT [10,-5,40,35]\r\n"
      "  NODE [0,0] [10,0]\r\n  NODE [0,10] [10,10]\r\n  NODE [0,20] [10,20]\r\n  NODE [0,30] [10,30]\r\n";
  const int parts = 25;
  for (int i = 1; i <= parts; ++i)
    text += "*COMP \"U" + std::to_string(i) + "\" DECAL=1 [100," + std::to_string(100 * i) +
            "] INDEX=" + std::to_string(i) + "\r\n";
  for (int i = 1; i <= parts; ++i) {
    const std::string name = i == 1       ? "FIRST_NET_NAME_TOO_LONG"
                             : i == parts ? "LAST_NET_NAME_TOO_LONG"
                                          : "N" + std::to_string(i);
    text += "*NET \"" + name + "\" (" + std::to_string(i) + ":\"\") [60," + std::to_string(100 * i + 30) +
            "] (UNTERMINATED)\r\n";
  }
  text += "*END\r\n";
  testing_platform::WriteWholeFile(scratch_.File("many.ASC"), text);
  FSSpec spec = SpecOf("many.ASC");
  presenter_.ExpectDialog(kQuestionDialog).Hit(1);
  ASSERT_NE(OpenSheetDocumentInWindow(&spec), nullptr);
  const std::vector<std::string> lines = EcoLogLines();
  ASSERT_EQ(lines.size(), 1u + 1 + 1 + kAsciiNotesShownOfAKind + 1) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0], kAsciiImportLogHead + FSSpecPath(spec));
  EXPECT_EQ(lines[1], "net name cut to 17 characters: FIRST_NET_NAME_TOO_LONG");
  EXPECT_EQ(lines[2], "pin \"\" taken where the wire lines up: 25 notes, the first 10 of them follow");
  for (size_t i = 0; i < kAsciiNotesShownOfAKind; ++i)
    EXPECT_NE(
        lines[3 + i].find(": pin \"\" of U" + std::to_string(i + 1) + " (component " + std::to_string(i + 1) +
                          ") may be any of its 4 pins without a pin number; took pin 4, which the wire lines up with"),
        std::string::npos)
        << lines[3 + i];
  EXPECT_EQ(lines.back(), "net name cut to 17 characters: LAST_NET_NAME_TOO_LONG");
  CloseEcoLog();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// An import that took no guess and cut nothing opens no log.
TEST_F(AsciiCommandsTest, AnImportWithoutNotesOpensNoLog) {
  testing_platform::WriteWholeFile(scratch_.File("plain.ASC"),
                                   "*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*DRAWING_NUMBER 7\r\n*END\r\n");
  FSSpec spec = SpecOf("plain.ASC");
  presenter_.ExpectDialog(kQuestionDialog).Hit(1);
  ASSERT_NE(OpenSheetDocumentInWindow(&spec), nullptr);
  EXPECT_EQ(gEcoLog.window, nullptr);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace
