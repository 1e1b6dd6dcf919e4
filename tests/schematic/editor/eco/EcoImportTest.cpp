// File > Import ECO...: an unchanged round trip says no changes are needed,
// the options dialog starts from the file and remembers a preview, backups
// of the project's sheets lie beside them and put every file back byte for
// byte, and changes no step carried out are listed as failed.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kit/EcoContext.h"
#include "kit/files/ChangedOnDisk.h"
#include "platform/core/Strings.h"
#include "schematic/database/eco/EcoSteps.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/editor/eco/EcoExport.h"
#include "schematic/editor/eco/EcoImport.h"
#include "schematic/editor/eco/EcoLog.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "schematic/editor/menus/ProjectCommands.h"
#include "schematic/editor/textwindows/TextLogView.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/editor/eco/EcoLogLines.h"
#include "tests/schematic/support/DesignSheets.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

using design_test::DesignSheet;

// The two-button question of ConfirmAlert.
constexpr int32_t kConfirmAlertDialog = 303;

// A length-prefixed copy that lives as long as the expression using it.
struct EcoTestName {
  explicit EcoTestName(const char* text) { StringToPStr(text, bytes); }
  operator ConstStringPtr() const { return bytes; }
  Str255 bytes;
};
EcoTestName EcoPStr(const char* text) { return EcoTestName(text); }

class EcoImportTest : public EditorTest {
 protected:
  void TearDown() override {
    CloseEcoLog();
    gEcoLastImport = EcoRememberedImport{};
    if (gProject.open) {
      for (int32_t s = 1; s <= ProjectSheetCount(); ++s)
        if (SheetRecord* sheet = gProject.sheets[size_t(s)].sheet) ClearSheetModified(sheet);
      CloseCurrentProject();
    }
    EditorTest::TearDown();
  }
  // A two-resistor sheet saved under the name and opened in its window; with
  // an ECO file name, exported there too.
  SheetRecord* OpenSheet(const char* name, const char* first, const char* second, const char* net,
                         const char* eco = nullptr) {
    const FSSpec spec = SpecOf(name);
    if (!design_test::SaveTwoResistorSheet(spec, first, second, net)) return nullptr;
    SheetRecord* sheet = OpenSheetDocumentInWindow(&spec);
    if (sheet && eco) {
      files_.SaveFile(eco);
      EXPECT_EQ(DoMenuCommandId(nullptr, kExportEcoCommand), 1);
    }
    return sheet;
  }
  // chg.ECO: the parts of amp.SCM with R2 named second and the net named net;
  // then amp.SCM (R1, R2 on OUT) opened in its window.
  SheetRecord* OpenSheetAndChanges(const char* second, const char* net) {
    SheetRecord* other = OpenSheet("chg.SCM", "R1", second, net, "chg.ECO");
    if (!other) return nullptr;
    CloseSheetWindow(static_cast<WindowRef>(other->window));
    return OpenSheet("amp.SCM", "R1", "R2", "OUT");
  }
};

TEST_F(EcoImportTest, AnUnchangedRoundTripSaysNoChangesAreNeeded) {
  SheetRecord* sheet = OpenSheet("amp.SCM", "R1", "R2", "OUT", "amp.ECO");
  ASSERT_NE(sheet, nullptr);
  const std::string before = testing_platform::ReadWholeFile(scratch_.File("amp.SCM"));

  files_.OpenFile("amp.ECO").ExpectFilters({"ECO Files", "All Files"});
  presenter_.ExpectDialog(kEcoOptionsDialogId)
      .ExpectValue(kEcoItemNamesMatch, 1)
      .ExpectValue(kEcoItemFootprintsMatch, 1)
      .ExpectEnabled(kEcoItemUpdateNames, false)
      .Inspect([](DialogRef d) {
        EXPECT_EQ(GetDialogItemText(d, kEcoItemSource)
                      .rfind("ECO SOURCE DESIGN:\r\n  Name:   amp\r\n  Kind:   Schematic\r\n  Rev:    ", 0),
                  0u);
      })
      .Hit(kEcoItemImport);
  EXPECT_EQ(DoMenuCommandId(nullptr, kImportEcoCommand), 1);
  EXPECT_TRUE(files_.Clean()) << files_.Report();
  const std::vector<std::string> lines = EcoLogLines();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "ECO SOURCE DESIGN:");
  EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
            (std::vector<std::string>{"No changes necessary!", "", "Done."}));
  EXPECT_FALSE(SheetIsModified(sheet));
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("amp.SCM")), before);
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(EcoImportTest, AModifiedSheetIsOfferedASaveFirst) {
  const struct {
    const char* shows;
    int16_t answer;  // 1 Yes, 2 No
    bool savedAfter;
  } cases[] = {{"Yes saves the sheet before the import", 1, true},
               {"No imports into the sheet as it stands", 2, false}};
  for (const auto& k : cases) {
    SheetRecord* sheet = OpenSheet("amp.SCM", "R1", "R2", "OUT", "amp.ECO");
    ASSERT_NE(sheet, nullptr);
    MarkSheetModified(sheet);
    files_.OpenFile("amp.ECO");
    presenter_.ExpectDialog(kEcoOptionsDialogId).Hit(kEcoItemImport);
    presenter_.ExpectDialog(kConfirmAlertDialog).ExpectText(3, kEcoSaveSheetQuestion).Hit(k.answer);
    EXPECT_EQ(DoMenuCommandId(nullptr, kImportEcoCommand), 1);
    EXPECT_EQ(SheetIsModified(sheet), !k.savedAfter) << k.shows;
    EXPECT_EQ(EcoLogLines().back(), "Done.") << k.shows;
    EXPECT_TRUE(files_.Clean()) << files_.Report();
    CloseEcoLog();
    ClearSheetModified(sheet);
    CloseSheetWindow(static_cast<WindowRef>(sheet->window));
  }
}

// The parts of an ECO file with their connections.
std::vector<std::string> PartsOfEcoFile(const FSSpec& file) {
  EcoContext state{};
  if (ReadEcoFile(&file, &state, false) != noErr) return {"unreadable"};
  std::vector<std::string> parts = design_test::EcoStateParts(state);
  DisposeEcoContext(&state);
  return parts;
}

TEST_F(EcoImportTest, ARelabelAndANetRenameAreAppliedAndTheSheetThenExportsAsTheFile) {
  // The file: the same parts with R2 relabelled R9 and the net renamed SIG.
  SheetRecord* sheet = OpenSheetAndChanges("R9", "SIG");
  ASSERT_NE(sheet, nullptr);
  files_.OpenFile("chg.ECO");
  presenter_.ExpectDialog(kEcoOptionsDialogId).Hit(kEcoItemImport);
  EXPECT_EQ(DoMenuCommandId(nullptr, kImportEcoCommand), 1);
  const std::vector<std::string> lines = EcoLogLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "ECO completed successfully!"), lines.end())
      << testing::PrintToString(lines);
  EXPECT_TRUE(SheetIsModified(sheet)) << "kept in memory, not saved";

  files_.SaveFile("again.ECO");
  EXPECT_EQ(DoMenuCommandId(nullptr, kExportEcoCommand), 1);
  EXPECT_EQ(PartsOfEcoFile(SpecOf("again.ECO")), PartsOfEcoFile(SpecOf("chg.ECO")));
  EXPECT_EQ(PartsOfEcoFile(SpecOf("chg.ECO")), (std::vector<std::string>{"R1 SIG:1", "R9 SIG:2"}));
  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

TEST_F(EcoImportTest, APreviewListsTheChangesLeavesTheSheetAndLendsItsOptionsToTheNextImport) {
  SheetRecord* sheet = OpenSheetAndChanges("R9", "OUT");
  ASSERT_NE(sheet, nullptr);
  const std::string before = testing_platform::ReadWholeFile(scratch_.File("amp.SCM"));

  files_.OpenFile("chg.ECO");
  presenter_.ExpectDialog(kEcoOptionsDialogId).Hit(kEcoItemComponentsOnly).Hit(kEcoItemPreview);
  EXPECT_EQ(DoMenuCommandId(nullptr, kImportEcoCommand), 1);
  const std::vector<std::string> lines = EcoLogLines();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Components to be Relabeled:"), lines.end())
      << testing::PrintToString(lines);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(lines.back(), "Done.");
  for (const char* result : {"ECO completed successfully!", "No changes necessary!", "All ECO changes failed."})
    EXPECT_EQ(std::find(lines.begin(), lines.end(), result), lines.end()) << result;
  EXPECT_FALSE(SheetIsModified(sheet));
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("amp.SCM")), before);

  // The same file again: the preview's options, without the preview.
  files_.OpenFile("chg.ECO");
  presenter_.ExpectDialog(kEcoOptionsDialogId).ExpectValue(kEcoItemComponentsOnly, 1).Hit(kEcoItemCancel);
  EXPECT_EQ(DoMenuCommandId(nullptr, kImportEcoCommand), 1);
  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

TEST_F(EcoImportTest, ADesignWithRuleErrorsIsNotChangedAndSaysWhy) {
  // The file: a sound sheet's state. The sheet then gets a second R1.
  ASSERT_NE(OpenSheet("amp.SCM", "R1", "R2", "OUT", "amp.ECO"), nullptr);
  ASSERT_NE(OpenSheet("twin.SCM", "R1", "R1", "OUT"), nullptr);
  const std::string before = testing_platform::ReadWholeFile(scratch_.File("twin.SCM"));

  files_.OpenFile("amp.ECO");
  presenter_.ExpectDialog(kEcoOptionsDialogId).Hit(kEcoItemImport);
  EXPECT_EQ(DoMenuCommandId(nullptr, kImportEcoCommand), 1);
  const std::vector<std::string> lines = EcoLogLines();
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(lines.end() - 5, lines.end()),
            (std::vector<std::string>{"Reference designator used more than once:  R1", "", kEcoImportRuleFailureLine,
                                      "", "Done."}));
  EXPECT_EQ(presenter_.Beeps(), 1);
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("twin.SCM")), before);
}

// An ECO file cut short, wherever the cut falls, stops the import with a
// message that names the file and says what is wrong in words; the sheet is
// left as it was.
TEST_F(EcoImportTest, ACutEcoFileIsNamedInItsMessageAndChangesNothing) {
  ASSERT_NE(OpenSheet("amp.SCM", "R1", "R2", "OUT", "amp.ECO"), nullptr);
  const std::string whole = testing_platform::ReadWholeFile(scratch_.File("amp.ECO"));
  const std::string before = testing_platform::ReadWholeFile(scratch_.File("amp.SCM"));
  const FSSpec cut = SpecOf("cut.ECO");
  for (size_t length : {size_t(10), size_t(60), whole.size() / 3, whole.size() / 2, whole.size() - 9}) {
    SCOPED_TRACE(length);
    testing_platform::WriteWholeFile(FSSpecPath(cut), whole.substr(0, length));
    EcoContext header{};
    const bool headerReads = ReadEcoFile(&cut, &header, true) == noErr;
    DisposeEcoContext(&header);
    files_.OpenFile("cut.ECO");
    if (headerReads) presenter_.ExpectDialog(kEcoOptionsDialogId).Hit(kEcoItemImport);
    const size_t shown = presenter_.Messages().size();
    EXPECT_EQ(DoMenuCommandId(nullptr, kImportEcoCommand), 1);
    ASSERT_EQ(presenter_.Messages().size(), shown + 1);
    const std::string& text = presenter_.Messages().back().request.text;
    EXPECT_EQ(text.rfind("\"" + FSSpecPath(cut) + "\" could not be ", 0), 0u) << text;
    EXPECT_EQ(text.find("error code"), std::string::npos) << text;
    EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("amp.SCM")), before);
    CloseEcoLog();
  }
}

TEST_F(EcoImportTest, TheOptionsStartFromTheFileAndAPreviewIsRemembered) {
  const struct {
    const char* shows;
    EcoRememberedImport last;
    bool fileByName;
    uint16_t options;
  } cases[] = {
      {"a first import matches names and footprints", {}, false, 0x03},
      {"a file written by name leaves footprints out", {}, true, 0x01},
      {"a preview of the same file gives its options back", {true, 0x1C, nullptr, "/x.ECO"}, false, 0x0C},
      {"an import that was no preview is not remembered", {true, 0x0C, nullptr, "/x.ECO"}, false, 0x03},
      {"another file starts afresh", {true, 0x1C, nullptr, "/y.ECO"}, false, 0x03},
  };
  for (const auto& k : cases) {
    gEcoLastImport = k.last;
    EXPECT_EQ(InitialEcoOptions(nullptr, "/x.ECO", k.fileByName), k.options) << k.shows;
  }
}

TEST_F(EcoImportTest, TheDialogAsksBeforeMatchingIsTurnedOffAndPreviewEndsIt) {
  EcoOptionsRecord record{0x03, false, "source"};
  // Names off: asked; the first answer keeps the dialog, the second proceeds.
  presenter_.ExpectDialog(kEcoOptionsDialogId)
      .Hit(kEcoItemNamesMatch)
      .ExpectEnabled(kEcoItemUpdateNames, true)
      .Hit(kEcoItemImport)
      .ExpectOpen()
      .Hit(kEcoItemImport);
  presenter_.ExpectDialog(kConfirmAlertDialog).ExpectText(3, kEcoNamesOffQuestion).Hit(2);
  presenter_.ExpectDialog(kConfirmAlertDialog).Hit(1);
  EXPECT_TRUE(RunEcoOptionsDialog(&record));
  EXPECT_EQ(record.options, kEcoOptionFootprintsMatch);
  presenter_.ExpectDialog(kEcoOptionsDialogId).Hit(kEcoItemComponentsOnly).Hit(kEcoItemPreview);
  EXPECT_TRUE(RunEcoOptionsDialog(&record));
  EXPECT_EQ(record.options, kEcoOptionFootprintsMatch | kEcoOptionComponentsOnly | kEcoOptionPreview);
  presenter_.ExpectDialog(kEcoOptionsDialogId).Hit(kEcoItemCancel);
  EXPECT_FALSE(RunEcoOptionsDialog(&record));
  for (const testing_platform::ShownDialog& d : presenter_.Dialogs()) EXPECT_FALSE(d.unexpected) << d.id;
}

TEST_F(EcoImportTest, BackupsLieBesideTheSheetsAndPutEveryFileBackExactly) {
  MakeProject({"a.SCM", "b.SCM"});
  const std::string a = testing_platform::ReadWholeFile(scratch_.File("a.SCM"));
  const std::string b = testing_platform::ReadWholeFile(scratch_.File("b.SCM"));
  // Someone's file of the backup's name stays untouched.
  testing_platform::WriteWholeFile(scratch_.File("ZQ_ECOBK.001"), "not ours");
  const EcoSheetSet set = CollectProjectSheetSet();
  EcoBackupTable backups;
  presenter_.ExpectDialog(kConfirmAlertDialog).ExpectText(3, kEcoUnloadedSheetsQuestion).Hit(1);
  EXPECT_EQ(BackupSheetsForEco(set, &backups, false), noErr);
  EXPECT_EQ(BackupSheetsForEco(set, &backups, true), noErr);
  ASSERT_EQ(backups.made, (std::vector<bool>{false, true, true}));
  EXPECT_EQ(FSSpecName(backups.copies[1]), "ZQ_ECOBK.001-1");
  EXPECT_EQ(FSSpecName(backups.copies[2]), "ZQ_ECOBK.002");
  EXPECT_EQ(std::string(backups.copies[2].folder), scratch_.Path());
  EXPECT_EQ(testing_platform::ReadWholeFile(FSSpecPath(backups.copies[1])), a);

  // What an import half way through leaves: a sheet file rewritten, which
  // the import notes as its own.
  testing_platform::WriteWholeFile(scratch_.File("b.SCM"), "half done");
  backups.known[2] = CurrentFileIdentity(SpecOf("b.SCM"));
  RevertProjectFromBackups(set, &backups);
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("a.SCM")), a);
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("b.SCM")), b);
  DeleteEcoBackups(&backups);
  const FSSpec second = SpecOf("ZQ_ECOBK.002");
  EXPECT_FALSE(FSpExists(&second));
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("ZQ_ECOBK.001")), "not ours");
}

// The copies keep their sheets' permissions; a copy that cannot be put back
// is kept and named in the log, and a sheet that cannot be loaded again is
// told while the others are still reloaded.
TEST_F(EcoImportTest, ACopyThatCannotBePutBackIsKeptAndNamedAndTheOtherSheetsReload) {
  MakeProject({"a.SCM", "b.SCM"});
  ASSERT_EQ(::chmod(scratch_.File("a.SCM").c_str(), 0600), 0);
  ASSERT_EQ(::chmod(scratch_.File("b.SCM").c_str(), 0640), 0);
  const std::string a = testing_platform::ReadWholeFile(scratch_.File("a.SCM"));
  const FSSpec eco = SpecOf("p.ECO");
  ASSERT_EQ(OpenEcoLog("p", &eco), noErr);
  EcoSheetSet set = CollectProjectSheetSet();
  EcoBackupTable backups;
  presenter_.ExpectDialog(kConfirmAlertDialog).Hit(1);
  ASSERT_EQ(BackupSheetsForEco(set, &backups, false), noErr);
  ASSERT_EQ(BackupSheetsForEco(set, &backups, true), noErr);
  ASSERT_EQ(backups.made, (std::vector<bool>{false, true, true}));
  for (const auto& [copy, mode] : {std::pair{1, 0600u}, std::pair{2, 0640u}}) {
    struct stat st {};
    ASSERT_EQ(::stat(FSSpecPath(backups.copies[size_t(copy)]).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777u, mode) << copy;
  }

  // Something now stands in a.SCM's place that the copy cannot replace.
  ASSERT_EQ(::unlink(scratch_.File("a.SCM").c_str()), 0);
  ASSERT_EQ(::mkdir(scratch_.File("a.SCM").c_str(), 0700), 0);
  set.loaded = {0, 1, 1};
  set.shown = {0, 1, 1};
  const size_t before = EcoLogLines().size();
  RevertProjectFromBackups(set, &backups);
  DeleteEcoBackups(&backups);
  const std::vector<std::string> all = EcoLogLines();
  ASSERT_GE(all.size(), before);
  const std::vector<std::string> lines(all.begin() + std::ptrdiff_t(before), all.end());
  const std::vector<std::string> expected = {"Could not restore " + scratch_.File("a.SCM") +
                                                 "; its pre-ECO copy is kept as " + scratch_.File("ZQ_ECOBK.001") + ".",
                                             "Could not reload " + scratch_.File("a.SCM") + "."};
  EXPECT_EQ(lines, expected);
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("ZQ_ECOBK.001")), a);
  EXPECT_EQ(gProject.sheets[1].sheet, nullptr);
  ASSERT_NE(gProject.sheets[2].sheet, nullptr);
  EXPECT_NE(gProject.sheets[2].sheet->window, nullptr);
}

TEST_F(EcoImportTest, AnImportThatFailsHalfWayLeavesEverySheetFileAsItWas) {
  ASSERT_TRUE(design_test::SaveTwoResistorSheet(SpecOf("a.SCM"), "R1", "R2", "IN"));
  ASSERT_TRUE(design_test::SaveTwoResistorSheet(SpecOf("b.SCM"), "R3", "R4", "OUT"));
  MakeProject({"a.SCM", "b.SCM"});
  files_.SaveFile("p.ECO");
  EXPECT_EQ(DoMenuCommandId(nullptr, kExportEcoCommand), 1);
  const FSSpec eco = SpecOf("p.ECO");
  ASSERT_TRUE(FSpExists(&eco));
  const std::string a = testing_platform::ReadWholeFile(scratch_.File("a.SCM"));
  const std::string b = testing_platform::ReadWholeFile(scratch_.File("b.SCM"));

  files_.OpenFile("p.ECO");
  presenter_.ExpectDialog(kEcoOptionsDialogId).Hit(kEcoItemImport);
  presenter_.ExpectDialog(kConfirmAlertDialog).ExpectText(3, kEcoUnloadedSheetsQuestion).Hit(1);
  {
    // The disk fills up while the sheets are copied.
    testing_platform::FailingWrites full(0, true);
    EXPECT_EQ(DoMenuCommandId(nullptr, kImportEcoCommand), 1);
  }
  EXPECT_EQ(MessageTexts().size(), 1u) << "the failure is told";
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("a.SCM")), a);
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("b.SCM")), b);
  for (const char* name : {"ZQ_ECOBK.001", "ZQ_ECOBK.002"}) {
    const FSSpec copy = SpecOf(name);
    EXPECT_FALSE(FSpExists(&copy)) << name;
  }
  EXPECT_EQ(gProject.sheets[1].sheet, nullptr);
  EXPECT_EQ(gProject.sheets[2].sheet, nullptr);
  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

// A backup of the import's own, or its record of them, that cannot be made
// is what the message names and calls the import's, not the ECO file.
TEST_F(EcoImportTest, ABackupThatCannotBeMadeIsNamedAsTheImportsOwn) {
  ASSERT_TRUE(design_test::SaveTwoResistorSheet(SpecOf("a.SCM"), "R1", "R2", "IN"));
  ASSERT_TRUE(design_test::SaveTwoResistorSheet(SpecOf("b.SCM"), "R3", "R4", "OUT"));
  MakeProject({"a.SCM", "b.SCM"});
  files_.SaveFile("p.ECO");
  EXPECT_EQ(DoMenuCommandId(nullptr, kExportEcoCommand), 1);
  const std::string record = FSSpecPath(EcoJournalSpec(SpecOf("p.SPR")));
  // The messages of one import with that many FSWrite calls succeeding (-1: all).
  auto importWith = [&](int32_t writes) {
    const size_t before = MessageTexts().size();
    files_.OpenFile("p.ECO");
    presenter_.ExpectDialog(kEcoOptionsDialogId).Hit(kEcoItemImport);
    presenter_.ExpectDialog(kConfirmAlertDialog).ExpectText(3, kEcoUnloadedSheetsQuestion).Hit(1);
    {
      std::optional<testing_platform::FailingWrites> full;
      if (writes >= 0) full.emplace(writes, true);
      EXPECT_EQ(DoMenuCommandId(nullptr, kImportEcoCommand), 1);
    }
    const std::vector<std::string> all = MessageTexts();
    return std::vector<std::string>(all.begin() + std::ptrdiff_t(before), all.end());
  };
  struct Row {
    const char* what;
    std::string file;   // the path the message names
    std::string cause;  // and what it says of it
    std::function<std::vector<std::string>()> run;
  } rows[] = {
      {"the record on a full disk", record, "The disk is full. It is the ECO import's record of its backups.",
       [&] { return importWith(0); }},
      {"a copy on a full disk", scratch_.File("ZQ_ECOBK.001"),
       "The disk is full. It is the ECO import's backup of " + scratch_.File("a.SCM") + ".",
       [&] {
         // The record is written first, in writes of its own: the first
         // failing write past them is the copy's.
         std::vector<std::string> told;
         for (int32_t writes = 1; writes < 64; ++writes) {
           told = importWith(writes);
           if (told.size() != 1 || told[0].find(record) == std::string::npos) break;
         }
         return told;
       }},
      {"the record's name taken by a link", record, "It is the ECO import's record of its backups.",
       [&] {
         EXPECT_EQ(::symlink(scratch_.File("elsewhere").c_str(), record.c_str()), 0);
         return importWith(-1);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::vector<std::string> told = row.run();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("\"" + row.file + "\" could not be written. ", 0), 0u) << told[0];
    EXPECT_NE(told[0].find(row.cause), std::string::npos) << told[0];
    EXPECT_EQ(told[0].find("p.ECO"), std::string::npos) << told[0];
    for (const char* name : {"ZQ_ECOBK.001", "ZQ_ECOBK.002"}) {
      const FSSpec copy = SpecOf(name);
      EXPECT_FALSE(FSpExists(&copy)) << name;
    }
    ::unlink(record.c_str());
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    EXPECT_TRUE(files_.Clean()) << files_.Report();
  }
}

TEST_F(EcoImportTest, ASheetTheImportLoadsIsSavedWhenChangedAndUnloadedAgain) {
  MakeProject({"a.SCM", "b.SCM"});
  ASSERT_TRUE(ShowProjectSheet(1, nullptr));
  SheetRecord* first = gProject.sheets[1].sheet;
  CloseSheetWindow(static_cast<WindowRef>(first->window));
  ASSERT_EQ(gProject.sheets[1].sheet, first) << "loaded, without a window";
  const std::string b = testing_platform::ReadWholeFile(scratch_.File("b.SCM"));
  EcoImportRun run;
  run.project = true;

  // Loaded before: shown while processed, then loaded without a window again.
  BeginEcoSheet(1, &run);
  EXPECT_EQ(gCurrentSheet, first);
  ASSERT_NE(run.openedWindow, nullptr);
  EXPECT_FALSE(run.loadedByImport);
  EndEcoSheet(&run, false);
  EXPECT_EQ(gProject.sheets[1].sheet, first);
  EXPECT_EQ(first->window, nullptr);

  // Not loaded: a change is saved and the sheet unloaded; a failed run saves nothing.
  for (const bool failed : {true, false}) {
    BeginEcoSheet(2, &run);
    SheetRecord* second = gProject.sheets[2].sheet;
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(run.loadedByImport);
    EXPECT_EQ(gCurrentSheet, second);
    second->stored.drawingNumber += 7;
    MarkSheetModified(second);
    EndEcoSheet(&run, failed);
    EXPECT_EQ(gProject.sheets[2].sheet, nullptr);
    EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("b.SCM")) == b, failed) << failed;
  }
  EXPECT_EQ(run.sheetNumber, 0);
}

// An import killed between two sheets' saves leaves one sheet changed, its
// copy from before beside it and the import's record naming the copy. The
// next open of the project, or the next import, tells and offers the revert;
// the copies and the record go with the answer. A file under a copy's name
// that the record does not name is not the import's.
TEST_F(EcoImportTest, CopiesLeftByAnImportCutShortAreSettledAtTheNextOpenOrImport) {
  for (const bool atImport : {false, true}) {
    for (const bool restore : {false, true}) {
      SCOPED_TRACE(std::string(atImport ? "import" : "open") + (restore ? ", restore" : ", keep"));
      MakeProject({"a.SCM", "b.SCM"});
      const std::string before = testing_platform::ReadWholeFile(scratch_.File("b.SCM"));
      // What the import had done when it was killed: the copy made and
      // recorded, b.SCM saved changed and that save noted.
      testing_platform::WriteWholeFile(scratch_.File("ZQ_ECOBK.002"), before);
      EcoJournal record{EcoJournalStage::kReady, {EcoJournalCopy{2, "ZQ_ECOBK.002"}}, {EcoJournalSave{2}}};
      ASSERT_EQ(EcoFileDigest(SpecOf("ZQ_ECOBK.002"), &record.copies[0].size, &record.copies[0].digest), noErr);
      SheetRecord* changed = nullptr;
      FSSpec b = SpecOf("b.SCM");
      ASSERT_EQ(OpenSchematicFile(&b, 0, &changed), noErr);
      changed->stored.lineWidth = uint16_t(changed->stored.lineWidth + 1);
      ASSERT_TRUE(SafeSaveSchematic(changed, &b, false));
      DisposeSheetRecord(changed);
      const std::string after = testing_platform::ReadWholeFile(scratch_.File("b.SCM"));
      ASSERT_NE(after, before);
      ASSERT_EQ(EcoFileDigest(b, &record.saves[0].size, &record.saves[0].digest), noErr);
      ASSERT_EQ(WriteEcoJournal(EcoJournalSpec(SpecOf("p.SPR")), record), noErr);
      testing_platform::WriteWholeFile(scratch_.File("ZQ_ECOBK.001"), "someone's own");

      presenter_.ExpectDialog(kConfirmAlertDialog).ExpectText(3, kEcoLeftBackupsQuestion).Hit(restore ? 1 : 2);
      if (atImport) {
        files_.CancelFileDialog();
        EXPECT_EQ(DoMenuCommandId(nullptr, kImportEcoCommand), 1);
      } else {
        ASSERT_TRUE(CloseCurrentProject());
        const FSSpec project = SpecOf("p.SPR");
        ASSERT_TRUE(OpenProjectWithWindow(&project));
      }
      EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
      EXPECT_TRUE(files_.Clean()) << files_.Report();
      EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("b.SCM")), restore ? before : after);
      for (const FSSpec& gone : {SpecOf("ZQ_ECOBK.002"), EcoJournalSpec(SpecOf("p.SPR"))})
        EXPECT_FALSE(FSpExists(&gone)) << FSSpecName(gone);
      EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("ZQ_ECOBK.001")), "someone's own");
      // Settled: nothing is asked again.
      ASSERT_TRUE(CloseCurrentProject());
      const FSSpec project = SpecOf("p.SPR");
      ASSERT_TRUE(OpenProjectWithWindow(&project));
      EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
      ASSERT_TRUE(CloseCurrentProject());
      for (const char* name : {"a.SCM", "b.SCM", "p.SPR", "ZQ_ECOBK.001"}) std::remove(scratch_.File(name).c_str());
    }
  }
}

TEST_F(EcoImportTest, ModifiedSheetsMustBeSavedAndADeclineCancels) {
  MakeProject({"a.SCM"});
  ASSERT_TRUE(ShowProjectSheet(1, nullptr));
  MarkSheetModified(gProject.sheets[1].sheet);
  const EcoSheetSet set = CollectProjectSheetSet();
  EcoBackupTable backups;
  presenter_.ExpectDialog(kConfirmAlertDialog).ExpectText(3, kEcoSaveModifiedQuestion).Hit(2);
  EXPECT_EQ(BackupSheetsForEco(set, &backups, false), kErrCancelled);
  presenter_.ExpectDialog(kConfirmAlertDialog).Hit(1);
  EXPECT_EQ(BackupSheetsForEco(set, &backups, false), noErr);
  EXPECT_FALSE(SheetIsModified(gProject.sheets[1].sheet));
}

TEST_F(EcoImportTest, ChangesWithoutTheirDoneMarkAreListedAsFailed) {
  EcoContext current{}, file{};
  InitEcoContext(&current, kEcoWithPools);
  InitEcoContext(&file, kEcoWithPools);
  const int32_t r5 = AddEcoComponentName(&current, EcoPStr("R5"), EcoPStr("RES"));
  EcoComponent* gone = AddEcoComponent(&current, uint16_t(r5), EcoPStr(""));
  gone->marks = kEcoMarkDeleted;
  const int32_t r6 = AddEcoComponentName(&current, EcoPStr("R6"), EcoPStr("RES"));
  EcoComponent* done = AddEcoComponent(&current, uint16_t(r6), EcoPStr(""));
  done->marks = kEcoMarkDeleted | 0x400;
  Handle vcc = AddEcoNet(&current, EcoPStr("VCC"));
  EcoNetOf(vcc)->marks = kEcoNetDeleted;
  const int32_t k = AddEcoAttribute(&current, vcc, uint16_t(r5), EcoPStr("2"));
  EcoAttributePointer(&current, k)->flags = 0x01;
  const int32_t u1 = AddEcoComponentName(&file, EcoPStr("U1"), EcoPStr("OPAMP"));
  Handle gnd = AddEcoNet(&file, EcoPStr("GND"));
  const int32_t f = AddEcoAttribute(&file, gnd, uint16_t(u1), EcoPStr("1"));
  EcoAttributePointer(&file, f)->flags = 0x04;

  FSSpec eco = SpecOf("x.ECO");
  ASSERT_EQ(OpenEcoLog("x", &eco), noErr);
  bool failed = false;
  LogFailedEcoChanges(&current, &file, true, &failed);
  EXPECT_TRUE(failed);
  EXPECT_EQ(EcoLogLines(), (std::vector<std::string>{"", "Failed Changes:", "Failed to Delete Component:  R5"}));
  LogFailedEcoChanges(&current, &file, false, &failed);
  const std::vector<std::string> lines = EcoLogLines();
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 3, lines.end()),
            (std::vector<std::string>{"Failed to Delete Component:  R5", "Failed to Delete Net:  VCC",
                                      "Failed to Disconnect Pin:  R5  pin  2  from  VCC",
                                      "Failed to Connect Pin:  U1  pin  1  to  GND"}));
  DisposeEcoContext(&current);
  DisposeEcoContext(&file);
}

// The file holds one resistor, R9, without connections and with keys of
// its own; the sheet has R1 and R2 on OUT: nothing tells which of them R9
// is. The preview names them as a change that will fail, and the import
// leaves both and says it failed.
TEST_F(EcoImportTest, PartsThatCannotBeToldApartAreNamedAndLeftAsTheyAre) {
  SheetRecord* sheet = OpenSheet("amp.SCM", "R1", "R2", "OUT", "amp.ECO");
  ASSERT_NE(sheet, nullptr);
  {
    const FSSpec eco = SpecOf("amp.ECO");
    EcoContext read{}, file{};
    ASSERT_EQ(ReadEcoFile(&eco, &read, false), noErr);
    InitEcoContext(&file, kEcoWithPools);
    ASSERT_NE(read.components, nullptr);
    Str255 value, package;
    GetEcoComponentValue(&read, read.components->number, value);
    GetPoolPString(read.components->packageToken, read.pool, package);
    const int32_t r9 = AddEcoComponentName(&file, EcoPStr("R9"), value);
    EcoComponent* part = AddEcoComponent(&file, uint16_t(r9), package);
    ASSERT_NE(AddEcoPin(&file, 999, 1, part), nullptr);
    testing_platform::WriteWholeFile(scratch_.File("x.ECO"), "");
    const FSSpec out = SpecOf("x.ECO");
    ASSERT_EQ(WriteEcoFile(&out, &file), noErr);
    DisposeEcoContext(&read);
    DisposeEcoContext(&file);
  }
  const std::string before = testing_platform::ReadWholeFile(scratch_.File("amp.SCM"));
  const std::string failure = "Failed to Match Components:  R1  or  R2  with  R9";
  struct Run {
    int16_t button;
    const char* verdict;  // none for a preview
  };
  for (const Run& run : {Run{kEcoItemPreview, nullptr}, Run{kEcoItemImport, "All ECO changes failed."}}) {
    SCOPED_TRACE(run.button);
    files_.OpenFile("x.ECO");
    presenter_.ExpectDialog(kEcoOptionsDialogId).Hit(run.button);
    EXPECT_EQ(DoMenuCommandId(nullptr, kImportEcoCommand), 1);
    const std::vector<std::string> lines = EcoLogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), failure), lines.end()) << testing::PrintToString(lines);
    for (const char* result : {"ECO completed successfully!", "No changes necessary!", "ECO partially completed."})
      EXPECT_EQ(std::find(lines.begin(), lines.end(), result), lines.end()) << result;
    if (run.verdict) {
      EXPECT_NE(std::find(lines.begin(), lines.end(), run.verdict), lines.end());
    }
    EXPECT_FALSE(SheetIsModified(sheet));
    EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("amp.SCM")), before);
    CloseEcoLog();
    gEcoLastImport = EcoRememberedImport{};
  }
  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

// A part the steps cannot add (more pins than a default symbol numbers, and
// no library symbol) makes the import a failure, never a success, even when
// the other changes were made.
TEST_F(EcoImportTest, APartThatCouldNotBeAddedIsNoSuccess) {
  SheetRecord* other = OpenSheet("chg.SCM", "R1", "R2", "OUT", "chg.ECO");
  ASSERT_NE(other, nullptr);
  CloseSheetWindow(static_cast<WindowRef>(other->window));
  const FSSpec eco = SpecOf("chg.ECO");
  {
    EcoContext file{};
    ASSERT_EQ(ReadEcoFile(&eco, &file, false), noErr);
    const int32_t u1 = AddEcoComponentName(&file, EcoPStr("U1"), EcoPStr("BIG"));
    ASSERT_NE(AddEcoComponent(&file, uint16_t(u1), EcoPStr("DIP")), nullptr);
    Handle bus = AddEcoNet(&file, EcoPStr("BUS"));
    for (int32_t pin = 1; pin <= kMaxDefaultSymbolPins + 1; ++pin)
      ASSERT_GE(AddEcoAttribute(&file, bus, uint16_t(u1), EcoPStr(std::to_string(pin).c_str())), 0);
    ASSERT_EQ(WriteEcoFile(&eco, &file), noErr);
    DisposeEcoContext(&file);
  }
  ASSERT_NE(OpenSheet("amp.SCM", "R1", "R3", "OUT"), nullptr);
  files_.OpenFile("chg.ECO");
  presenter_.ExpectDialog(kEcoOptionsDialogId).Hit(kEcoItemComponentsOnly).Hit(kEcoItemImport);
  EXPECT_EQ(DoMenuCommandId(nullptr, kImportEcoCommand), 1);
  const std::vector<std::string> lines = EcoLogLines();
  for (const char* line : {"Failed to Add Component:  U1", "ECO partially completed."})
    EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line << testing::PrintToString(lines);
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "ECO completed successfully!"), lines.end());
}

// A library of one symbol "RES" with that many numbered pins.
bool WriteResistorLibrary(const std::string& path, int32_t pins) {
  FSSpec spec{};
  if (FSMakeFSSpecFromPath(path, &spec) != noErr || CreateSymbolLibraryFile(&spec, nullptr) != noErr ||
      OpenSymbolLibrary(&spec) != noErr)
    return false;
  LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol("RES", pins, 3);
  SymbolSaveState state;
  const bool saved = SaveLibrarySymbol(&symbol, &state, nullptr) == noErr;
  DisposeLibrarySymbol(&symbol);
  CloseSymbolLibrary();
  return saved;
}

TEST_F(EcoImportTest, AnAddedPartTakesTheFirstLibrarySymbolOfItsNameThatNumbersEveryPin) {
  // The file holds R1 and R2 on OUT; the sheet R1 alone: R2 comes. The
  // folder's first library has a "RES" of one pin, its second one of two.
  ASSERT_TRUE(WriteResistorLibrary(scratch_.File("A.SLB"), 1));
  ASSERT_TRUE(WriteResistorLibrary(scratch_.File("B.SLB"), 2));
  SheetRecord* other = OpenSheet("chg.SCM", "R1", "R2", "OUT", "chg.ECO");
  ASSERT_NE(other, nullptr);
  CloseSheetWindow(static_cast<WindowRef>(other->window));
  FSSpec spec = SpecOf("amp.SCM");
  {
    DesignSheet design;
    SheetComponent* r1 = design.Part("R1", "RES", {1, 2});
    design.Text(r1, kTextInterface, "SH{RC0805}", 0);
    design.Net("OUT", {{r1, 1}});
    ASSERT_TRUE(SafeSaveSchematic(design.sheet, &spec, false));
    design.Dispose();
  }
  SheetRecord* sheet = OpenSheetDocumentInWindow(&spec);
  ASSERT_NE(sheet, nullptr);
  ListFolderLibraries(&gSymbolLibraryFolders, &spec, 3);
  files_.OpenFile("chg.ECO");
  presenter_.ExpectDialog(kEcoOptionsDialogId).Hit(kEcoItemImport);
  EXPECT_EQ(DoMenuCommandId(nullptr, kImportEcoCommand), 1);
  const std::vector<std::string> lines = EcoLogLines();
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "Default Symbol used for component:  R2"), lines.end())
      << testing::PrintToString(lines);
  SheetComponent* added = nullptr;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
    if (GetSheetComponentRefDes(c, sheet, false) == "R2") added = c;
  ASSERT_NE(added, nullptr);
  EXPECT_EQ(added->stored.classId, 3u) << "the library's symbol, not the default box" << testing::PrintToString(lines);
  int32_t pins = 0;
  for (const SheetElement* e = added->firstElement; e; e = e->next) pins += e->head.kind == kElementNode ? 1 : 0;
  EXPECT_EQ(pins, 2);
  ResetLibraryFolders(&gSymbolLibraryFolders);
}

void SaveSpanningSheet(const FSSpec& spec, uint32_t drawingNumber, const char* first, const char* second,
                       const char* net, bool global) {
  ASSERT_TRUE(design_test::SaveSpanningSheet(spec, drawingNumber, first, second, net, global));
}

// A net that an import makes span two project sheets is joined across them:
// each sheet gets a connector symbol on SIG, the project's net table has SIG
// linked on both, and the project then exports as the file. The second
// sheet's net was OUT (renamed there) or already a SIG of its own (the
// project knew it before the import, unlinked).
TEST_F(EcoImportTest, ANetThatComesToSpanTwoSheetsGetsAConnectorOnEach) {
  // The file: the same parts on one global net SIG, from a project of its own.
  SaveSpanningSheet(SpecOf("a2.SCM"), 11, "R1", "R2", "SIG", true);
  SaveSpanningSheet(SpecOf("b2.SCM"), 12, "R3", "R4", "SIG", true);
  ExportProjectEco("q.SPR", {"a2.SCM", "b2.SCM"}, "q.ECO");
  EXPECT_EQ(PartsOfEcoFile(SpecOf("q.ECO")),
            (std::vector<std::string>{"R1 SIG:1", "R2 SIG:1", "R3 SIG:1", "R4 SIG:1"}));
  ASSERT_TRUE(CloseCurrentProject());

  for (const char* secondNet : {"OUT", "SIG"}) {
    SCOPED_TRACE(secondNet);
    SaveSpanningSheet(SpecOf("a.SCM"), 11, "R1", "R2", "IN", false);
    SaveSpanningSheet(SpecOf("b.SCM"), 12, "R3", "R4", secondNet, false);
    const FSSpec project = SpecOf("p.SPR");
    FSpDelete(&project);
    MakeProject({"a.SCM", "b.SCM"});
    files_.OpenFile("q.ECO");
    presenter_.ExpectDialog(kEcoOptionsDialogId).Hit(kEcoItemImport);
    presenter_.ExpectDialog(kConfirmAlertDialog).ExpectText(3, kEcoUnloadedSheetsQuestion).Hit(1);
    EXPECT_EQ(DoMenuCommandId(nullptr, kImportEcoCommand), 1);
    const std::vector<std::string> lines = EcoLogLines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "ECO completed successfully!"), lines.end())
        << testing::PrintToString(lines);

    for (const char* name : {"a.SCM", "b.SCM"}) {
      const FSSpec spec = SpecOf(name);
      SheetRecord* sheet = nullptr;
      ASSERT_EQ(OpenSchematicFile(&spec, 0, &sheet), noErr) << name;
      std::vector<std::string> connectors;
      for (const SheetComponent* c = sheet->firstComponent; c; c = c->next)
        if (c->stored.componentFlags[0] & kComponentNetSymbol)
          connectors.push_back(GetSheetComponentSymbolName(c, sheet->namePool));
      EXPECT_EQ(connectors, std::vector<std::string>{"SIG"}) << name;
      DisposeSheetRecord(sheet);
    }
    int32_t first = 0;
    for (int32_t s : {1, 2}) {
      const int32_t entry = FindProjectNet("SIG", kFindFirstOnSheet + s, &first);
      ASSERT_GE(entry, 0) << s;
      EXPECT_TRUE(NetUsedOnSheet(entry, s)) << s;
      EXPECT_TRUE(ProjectNetSheetState(entry, s)) << "linked on sheet " << s;
    }
    files_.SaveFile("again.ECO");
    EXPECT_EQ(DoMenuCommandId(nullptr, kExportEcoCommand), 1);
    EXPECT_EQ(PartsOfEcoFile(SpecOf("again.ECO")), PartsOfEcoFile(SpecOf("q.ECO")));
    EXPECT_TRUE(files_.Clean()) << files_.Report();
    CloseEcoLog();
    ASSERT_TRUE(CloseCurrentProject());
  }
}

}  // namespace
