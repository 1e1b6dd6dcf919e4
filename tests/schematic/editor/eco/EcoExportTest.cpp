// File > Export > ECO... driven as a person would: the file it writes read
// back by the ECO reader of the kit (the one the board editor reads with), a
// design with rule errors refused with the log left open, a failed write
// leaving the older file whole, and the temporary log going with the log.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kit/DataStream.h"
#include "kit/EcoContext.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"
#include "schematic/database/eco/EcoCollect.h"
#include "schematic/editor/dialogs/ProgressDialogs.h"
#include "schematic/editor/eco/EcoExport.h"
#include "schematic/editor/eco/EcoLog.h"
#include "schematic/editor/textwindows/TextLogView.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/editor/eco/EcoLogLines.h"
#include "tests/schematic/support/DesignSheets.h"

namespace {

using design_test::DesignSheet;

// The ECO log files of this process in the user's private folder (those of
// other processes, a test's child killed while its log was open among them,
// are not this case's).
std::vector<std::string> LogFilesLeft() {
  std::vector<std::string> names;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  DIR* dir = runtime ? opendir(runtime) : nullptr;
  if (!dir) return names;
  const std::string mine = "ZQ_ECO-" + std::to_string(::getpid());
  while (dirent* e = readdir(dir))
    if (const std::string name = e->d_name; name == mine + ".LOG" || name.rfind(mine + "-", 0) == 0)
      names.push_back(name);
  closedir(dir);
  return names;
}

class EcoExportTest : public EditorTest {
 protected:
  void TearDown() override {
    CloseEcoLog();
    EditorTest::TearDown();
  }
  // The sheet saved as amp.SCM and opened in its window.
  void OpenDesign(DesignSheet& design) {
    const FSSpec spec = SpecOf("amp.SCM");
    ASSERT_TRUE(SafeSaveSchematic(design.sheet, &spec, false));
    design.Dispose();
    ASSERT_NE(OpenSheetDocumentInWindow(&spec), nullptr);
  }
  // A sound design saved as amp.SCM and opened in its window.
  void OpenSoundDesign() {
    const FSSpec spec = SpecOf("amp.SCM");
    ASSERT_TRUE(design_test::SaveTwoResistorSheet(spec, "R1", "R2", "OUT"));
    ASSERT_NE(OpenSheetDocumentInWindow(&spec), nullptr);
  }
};

TEST_F(EcoExportTest, TheWrittenFileReadsBackWithTheSheetsState) {
  OpenSoundDesign();
  const size_t delaysBefore = presenter_.Delays().size();
  files_.SaveFile("amp.ECO").ExpectPrompt("Save ECO file as:").ExpectName("amp.ECO").ExpectFilters({"ECO Files"});
  EXPECT_EQ(DoMenuCommandId(nullptr, kExportEcoCommand), 1);
  EXPECT_TRUE(files_.Clean()) << files_.Report();
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_EQ(gEcoLog.window, nullptr) << "a successful export closes its log";
  EXPECT_TRUE(LogFilesLeft().empty());
  // The progress dialog stays up with its bar full for half a second.
  std::vector<int32_t> progressPauses;
  for (size_t i = delaysBefore; i < presenter_.Delays().size(); ++i)
    if (presenter_.Delays()[i].dialogId == kProgressDialogId) progressPauses.push_back(presenter_.Delays()[i].ticks);
  EXPECT_EQ(progressPauses, std::vector<int32_t>{30});

  EcoContext read{};
  const FSSpec file = SpecOf("amp.ECO");
  ASSERT_EQ(ReadEcoFile(&file, &read, false), noErr);
  Str255 text;
  GetPoolPString(read.sourceName, read.pool, text);
  EXPECT_EQ(PStrToString(text), "amp");
  EXPECT_EQ(read.sourceKind, kEcoSourceSchematic);
  EXPECT_NE(read.sourceTime, 0u);
  std::vector<std::string> parts;
  for (EcoComponent* c = read.components; c; c = c->next) {
    Str255 name, value;
    GetEcoComponentName(&read, c->number, name);
    GetEcoComponentValue(&read, c->number, value);
    parts.push_back(PStrToString(name) + "/" + PStrToString(value));
  }
  std::sort(parts.begin(), parts.end());
  EXPECT_EQ(parts, (std::vector<std::string>{"R1/RES", "R2/RES"}));
  ASSERT_NE(read.nets, Handle(0));
  GetPoolPString(EcoNetOf(read.nets)->nameToken, read.pool, text);
  EXPECT_EQ(PStrToString(text), "OUT");
  EXPECT_EQ(LastEcoAttributeIndex(read.connections), 1);
  DisposeEcoContext(&read);
}

TEST_F(EcoExportTest, RuleErrorsWriteNoFileAndLeaveTheLogShown) {
  DesignSheet design;
  SheetComponent* r1 = design.Part("R1", "RES", {1});
  design.Part("R1", "RES", {2});
  design.Text(r1, kTextInterface, "SH{RC0805}", 0);
  OpenDesign(design);
  testing_platform::WriteWholeFile(scratch_.File("amp.ECO"), "older");
  files_.SaveFile("amp.ECO");
  ExportSchematicEco();
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("amp.ECO")), "older");
  ASSERT_NE(gEcoLog.window, nullptr);
  EXPECT_EQ(GetWTitle(gEcoLog.window), "amp.LOG");
  EXPECT_EQ(FrontWindow(), gEcoLog.window);
  const std::vector<std::string> expected = {"ECO Export:  amp.ECO",
                                             "",
                                             "",
                                             "Collecting current design state information...",
                                             "",
                                             "Design Rule Errors:",
                                             "Reference designator used more than once:  R1",
                                             "Component has no footprint specification:  R1",
                                             "",
                                             kEcoRuleFailureLine};
  EXPECT_EQ(EcoLogLines(), expected);
  EXPECT_EQ(LogFilesLeft().size(), 1u);
  CloseEcoLog();
  EXPECT_TRUE(LogFilesLeft().empty());
}

TEST_F(EcoExportTest, AFailedWriteKeepsTheOlderFile) {
  OpenSoundDesign();
  testing_platform::WriteWholeFile(scratch_.File("amp.ECO"), "older");
  files_.SaveFile("amp.ECO");
  {
    testing_platform::FailingWrites full(0, true);
    ExportSchematicEco();
  }
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("amp.ECO")), "older");
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_NE(MessageTexts()[0].find("amp.ECO"), std::string::npos) << MessageTexts()[0];
  EXPECT_TRUE(LogFilesLeft().empty());
}

TEST_F(EcoExportTest, DecliningTheHardLinkQuestionKeepsTheFileAndSaysNothing) {
  OpenSoundDesign();
  testing_platform::WriteWholeFile(scratch_.File("amp.ECO"), "older");
  ASSERT_EQ(::link(scratch_.File("amp.ECO").c_str(), scratch_.File("other.ECO").c_str()), 0);
  SetHardLinkQuestion([](const std::string&, int64_t) { return false; });
  files_.SaveFile("amp.ECO");
  ExportSchematicEco();
  SetHardLinkQuestion(nullptr);
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("amp.ECO")), "older");
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts()[0];
  EXPECT_TRUE(LogFilesLeft().empty());
}

TEST_F(EcoExportTest, SaveAsKeepsACopyOfTheLogAndAnUnsavedLogAsksOnClose) {
  FSSpec eco = SpecOf("amp.ECO");
  ASSERT_EQ(OpenEcoLog("amp", &eco), noErr);
  ShowEcoLog();
  WriteEcoLogLine("ECO Export:  ", "amp.ECO", true);
  // Cancel keeps the window; Save writes the copy through the safe writer.
  presenter_.ExpectDialog(1042).Hit(2);
  EXPECT_FALSE(RequestWindowClose(gEcoLog.window));
  ASSERT_NE(gEcoLog.window, nullptr);
  files_.SaveFile("kept.TXT").ExpectPrompt("Save ECO Log as:").ExpectName("amp.LOG").ExpectFolder(scratch_.Path());
  EXPECT_EQ(DoMenuCommandId(nullptr, kSaveSheetAsCommand), 1);
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("kept.TXT")), "ECO Export:  amp.ECO\r\n");
  EXPECT_FALSE(gEcoLog.unsaved);
  EXPECT_TRUE(RequestWindowClose(gEcoLog.window)) << "a saved log closes without a question";
  EXPECT_EQ(gEcoLog.window, nullptr);
  EXPECT_TRUE(LogFilesLeft().empty());
  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

// A log whose temporary file cannot be read back is not saved as an empty
// file over the chosen one: the failure is told and the log stays unsaved.
TEST_F(EcoExportTest, AnUnreadableLogIsNotSavedOverTheChosenFile) {
  FSSpec eco = SpecOf("amp.ECO");
  ASSERT_EQ(OpenEcoLog("amp", &eco), noErr);
  WriteEcoLogLine("ECO Export:  ", "amp.ECO", true);
  ASSERT_EQ(FlushStream(gEcoLog.stream, false), noErr);
  ASSERT_EQ(SetStreamBuffer(gEcoLog.stream, 0), noErr);
  ASSERT_EQ(::truncate(FSSpecPath(gEcoLog.file).c_str(), 0), 0);
  testing_platform::WriteWholeFile(scratch_.File("kept.TXT"), "older");
  files_.SaveFile("kept.TXT");
  EXPECT_FALSE(SaveEcoLogAs());
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("kept.TXT")), "older");
  EXPECT_TRUE(gEcoLog.unsaved);
  ASSERT_EQ(MessageTexts().size(), 1u);
  EXPECT_NE(MessageTexts()[0].find(FSSpecName(gEcoLog.file)), std::string::npos) << MessageTexts()[0];
  std::string text = "left";
  EXPECT_NE(EcoLogText(&text), noErr);
  EXPECT_EQ(text, "");
}

TEST_F(EcoExportTest, TheSourceBlockNamesTheDesignItsKindAndRevision) {
  EcoContext state{};
  InitEcoContext(&state, kEcoWithPools);
  Str255 name;
  StringToPStr("amp", name);
  SetEcoSourceHeader(&state, name, 0, kEcoSourceBoard);
  std::string text;
  LogEcoSource(&state, &text);
  EXPECT_EQ(text, "ECO SOURCE DESIGN:\r\n  Name:   amp\r\n  Kind:   PCB\r\n  Rev:    Unknown\r\n\r\n");
  DisposeEcoContext(&state);
}

}  // namespace
