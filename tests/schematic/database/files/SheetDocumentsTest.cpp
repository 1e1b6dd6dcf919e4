// Sheet documents without windows: open, save, save as, save all, close, the
// open dialog's filters and the page setup of a sheet.
#include <gtest/gtest.h>

#include "platform/core/Strings.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Printing.h"
#include "schematic/database/files/SheetDocuments.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/schematic/support/TestProjectLink.h"

using namespace sheet_fixture;

namespace {

// Fixture for sheets opened as documents, with file dialogs answered by files_ and messages caught
// by presenter_. A test scripts a dialog before the call that shows it. OpenSheets, gCurrentSheet,
// the hooks and the dialog folder are shared by the whole program, so SetUp and TearDown bring
// them back to a known state.
class SheetDocuments : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSheetFileTypes();
    // Sets both the folder and the filter, as a dialog remembers them from one use to the next and
    // one test would otherwise start with the choice of another.
    SetDialogFolder(0, scratch_.Path(), 1);
  }
  void TearDown() override {
    // Takes back the hooks a test installed, so that the next test starts with none of these
    // document hooks set.
    gSchematicDatabaseHooks.documents = SchematicDatabaseHooks::Documents{};
    // Sheets made project sheets here hold packages of their own, which a
    // project sheet's disposal leaves to its project.
    for (SheetRecord* sheet : OpenSheets()) sheet->projectSheetNumber = 0;
    while (!OpenSheets().empty()) DisposeSheetRecord(OpenSheets().front());
  }
  FSSpec Spec(const std::string& name) {
    FSSpec spec;
    FSMakeFSSpec(scratch_.Path(), name, &spec);
    return spec;
  }
  // A small sheet saved into the file, opened as a document.
  SheetRecord* OpenSaved(const std::string& name) {
    // Built, saved, disposed of and opened again, so the sheet returned comes from the file, has
    // that file as its own and is unmodified. It is null if the opening fails.
    SheetRecord* sheet = BuildSmallSheet().sheet;
    FSSpec spec = Spec(name);
    EXPECT_TRUE(SafeSaveSchematic(sheet, &spec, false));
    DisposeSheetRecord(sheet);
    return OpenSchematicDocument(&spec);
  }

  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
  // Takes the presenter's address, so presenter_ must stay declared before it: members are
  // constructed in the order of declaration and destroyed in reverse.
  testing_platform::ScriptedFiles files_{&presenter_};
};

TEST_F(SheetDocuments, OpeningASheetTwiceBringsTheOpenOneForward) {
  SheetRecord* a = OpenSaved("a.SCM");
  SheetRecord* b = OpenSaved("b.SCM");
  ASSERT_TRUE(a && b);
  EXPECT_EQ(gCurrentSheet, b);
  FSSpec spec = Spec("a.SCM");
  // The file is recognised as that of an open sheet, so the same record comes back and the list
  // stays at two. Reading it again would give two sheets that could each overwrite the other's
  // changes.
  EXPECT_EQ(OpenSchematicDocument(&spec), a);
  EXPECT_EQ(gCurrentSheet, a);
  EXPECT_EQ(OpenSheets().size(), 2u);
  EXPECT_EQ(FindSheetWindowByFile(&spec, nullptr), a);
}

TEST_F(SheetDocuments, AFileThatCannotBeOpenedIsTold) {
  testing_platform::WriteWholeFile(scratch_.File("junk.SCM"), "not a sheet at all, not even close");
  FSSpec junk = Spec("junk.SCM"), missing = Spec("missing.SCM");
  EXPECT_EQ(OpenSchematicDocument(&junk), nullptr);
  EXPECT_EQ(OpenSchematicDocument(&missing), nullptr);
  ASSERT_EQ(presenter_.Messages().size(), 2u);
  EXPECT_EQ(presenter_.Messages()[0].request.text,
            "\"" + FSSpecPath(junk) + "\" could not be opened. The file does not appear to be a Schematic Sheet.");
  EXPECT_EQ(presenter_.Messages()[1].request.text,
            "\"" + FSSpecPath(missing) + "\" could not be opened. The file was not found.");
  EXPECT_TRUE(OpenSheets().empty());
}

// Lets an allocation fail later and later until the opening reports short memory. Which allocation
// leads to the message isn't fixed, so rounds that open the sheet or end otherwise just go on to
// the next, and the test fails only if 40 rounds never bring it.
TEST_F(SheetDocuments, ShortMemoryWhileOpeningIsToldWithItsMessage) {
  SheetRecord* sheet = BuildSmallSheet().sheet;
  FSSpec spec = Spec("a.SCM");
  ASSERT_TRUE(SafeSaveSchematic(sheet, &spec, false));
  DisposeSheetRecord(sheet);
  bool told = false;
  for (int32_t after = 0; after < 40 && !told; ++after) {
    SheetRecord* opened = nullptr;
    {
      testing_platform::FailingAllocation failing(after, true);
      opened = OpenSchematicDocument(&spec);
    }
    if (opened) {
      // Without this the next round would find the file already open and bring that sheet forward
      // instead of reading the file, so no failure could be met.
      DisposeSheetRecord(opened);
      continue;
    }
    told = !presenter_.Messages().empty() && presenter_.Messages().back().request.text == kNoMemoryToLoadMessage;
  }
  EXPECT_TRUE(told);
}

TEST_F(SheetDocuments, SavingAnUntitledSheetAsksForAName) {
  SheetRecord* sheet = BuildSmallSheet().sheet;
  ShowSheetDocument(sheet);
  files_.SaveFile("first").ExpectPrompt("Save as:").ExpectName("Untitled").ExpectFilters({"Schematic Files"});
  ASSERT_TRUE(SaveDocument(sheet, kSheetDocument, false));
  EXPECT_TRUE(files_.Clean()) << files_.Report();
  // The name was given as "first": the extension is added by the save. The other way round, Save
  // As below offers the name without it.
  EXPECT_EQ(FSSpecName(sheet->fileSpec), "first.SCM");
  // A sheet with a file saves without asking; Save As offers its name.
  EXPECT_TRUE(SaveDocument(sheet, kSheetDocument, false));
  files_.SaveFile("second.SCM").ExpectName("first");
  EXPECT_TRUE(SaveDocument(sheet, kSheetDocument, true));
  EXPECT_EQ(FSSpecName(sheet->fileSpec), "second.SCM");
  std::string folder;
  GetDialogFolder(0, &folder, nullptr);
  EXPECT_EQ(folder, scratch_.Path());
}

// The name chosen belongs to a file that sheet a has open. Saving there would leave two open
// sheets with one file, so the call returns false, the file's bytes stay as they were and b keeps
// its own file.
TEST_F(SheetDocuments, SaveAsOntoAFileOpenInAnotherSheetSavesNothing) {
  SheetRecord* a = OpenSaved("a.SCM");
  SheetRecord* b = OpenSaved("b.SCM");
  std::string before = testing_platform::ReadWholeFile(scratch_.File("a.SCM"));
  files_.SaveFile("a.SCM");
  EXPECT_FALSE(SaveDocument(b, kSheetDocument, true));
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("a.SCM")), before);
  EXPECT_EQ(FSSpecName(b->fileSpec), "b.SCM");
  (void)a;
}

TEST_F(SheetDocuments, AProjectSheetIsSavedAsACopy) {
  SheetRecord* sheet = OpenSaved("page.SCM");
  sheet->projectSheetNumber = 1;
  files_.SaveFile("page copy.SCM").ExpectName("page copy");
  EXPECT_TRUE(SaveDocument(sheet, kSheetDocument, true));
  EXPECT_EQ(FSSpecName(sheet->fileSpec), "page.SCM");
}

TEST_F(SheetDocuments, KindsWithoutTheirWritersSaveNothing) {
  SheetRecord* sheet = OpenSaved("a.SCM");
  EXPECT_FALSE(SaveDocument(sheet, kAsciiDocument, false));  // no export options yet
  EXPECT_FALSE(SaveDocument(sheet, SheetDocumentKind(7), false));
  // Both kinds give up before showing a dialog, so nobody is asked for a name that would then go
  // unused.
  EXPECT_TRUE(files_.FileDialogs().empty());
  static int exported = 0;
  // With the hook installed the DXF kind becomes available. The hook gets the file chosen in the
  // dialog, and the name offered there is the sheet's own with its extension replaced, a.SCM
  // becoming a.DXF.
  gSchematicDatabaseHooks.documents.exportDxf = [](SheetRecord*, const FSSpec* file) {
    ++exported;
    return FSSpecName(*file) == "a.DXF";
  };
  files_.SaveFile("a.DXF").ExpectName("a.DXF").ExpectFilters({"DXF Files"});
  EXPECT_TRUE(SaveDocument(sheet, kDxfDocument, false));
  EXPECT_EQ(exported, 1);
}

// Three sheets for three cases: "one" belongs to the project and is modified, "two" belongs to it
// but is unchanged, and "loose" is modified but in no project. Only the first is saved, so the
// result is 1 and loose stays modified.
TEST_F(SheetDocuments, SaveAllSavesTheModifiedProjectSheets) {
  SheetRecord* one = OpenSaved("one.SCM");
  SheetRecord* two = OpenSaved("two.SCM");
  SheetRecord* loose = OpenSaved("loose.SCM");
  one->projectSheetNumber = 2;
  two->projectSheetNumber = 1;
  MarkSheetModified(one);
  MarkSheetModified(loose);
  EXPECT_EQ(SaveAllModifiedSheets(), 1);
  EXPECT_FALSE(SheetIsModified(one));
  EXPECT_TRUE(SheetIsModified(loose));
  const auto& status = presenter_.StatusChanges();
  // One status text for the one sheet saved, then the change that takes the status away again.
  ASSERT_EQ(status.size(), 2u);
  EXPECT_EQ(status[0].text, "Saving \"one.SCM\"");
  EXPECT_FALSE(status[1].shown);
  (void)two;
}

// Load all sheets loads a project's sheets without windows: Save all
// changes saves those too, in the project's order, or a quit after it would
// still ask about them (and an ECO import, which saves all first, would stop).
TEST_F(SheetDocuments, SaveAllSavesTheModifiedProjectSheetsLoadedWithoutAWindow) {
  SheetRecord* shown = OpenSaved("shown.SCM");
  shown->projectSheetNumber = 2;
  FSSpec spec = Spec("loaded.SCM");
  SheetRecord* loaded = BuildSmallSheet().sheet;
  ASSERT_TRUE(SafeSaveSchematic(loaded, &spec, false));
  loaded->projectSheetNumber = 1;
  // Indexed by the project's sheet number, which starts at 1, so slot 0 stays unused. Static,
  // since the link's lambda captures nothing.
  static SheetRecord* sheets[3];
  sheets[1] = loaded;
  sheets[2] = shown;
  TestProjectLink project;
  project.link.sheetCount = [] { return int32_t(2); };
  project.link.loadedSheet = [](int32_t s) { return sheets[s]; };
  // The sheets are marked in the opposite order to their project numbers, so the saving order
  // checked below can't come from the order of marking.
  MarkSheetModified(shown);
  MarkSheetModified(loaded);
  EXPECT_EQ(SaveAllModifiedSheets(), 2);
  EXPECT_FALSE(SheetIsModified(shown));
  EXPECT_FALSE(SheetIsModified(loaded));
  std::vector<std::string> saving;
  for (const auto& change : presenter_.StatusChanges())
    if (change.shown) saving.push_back(change.text);
  EXPECT_EQ(saving, (std::vector<std::string>{"Saving \"loaded.SCM\"", "Saving \"shown.SCM\""}));
  // Out of the project again, so that its disposal frees its own packages.
  loaded->projectSheetNumber = 0;
  DisposeSheetRecord(loaded);
}

TEST_F(SheetDocuments, ClosingAsksThenSavesOrDiscards) {
  SheetRecord* sheet = OpenSaved("a.SCM");
  MarkSheetModified(sheet);
  // No question to ask: nothing may be lost, the sheet stays open.
  EXPECT_FALSE(CloseSheet(sheet, kCloseAsking));
  EXPECT_EQ(OpenSheets().size(), 1u);
  // Static and read when the hook is called, so each assignment below changes the answer to the
  // next question without installing the hook again.
  static SaveChangesAnswer answer;
  gSchematicDatabaseHooks.documents.askSaveChanges = [](SheetRecord*) { return answer; };
  answer = kCancelClose;
  EXPECT_FALSE(CloseSheet(sheet, kCloseAsking));
  // Discarding drops the changes and the pending page setup.
  std::string before = testing_platform::ReadWholeFile(scratch_.File("a.SCM"));
  // Puts a page setup change next to the sheet's changes. An unmodified sheet writes such a change
  // when it closes, so the unchanged bytes below show that discarding covers it too.
  SetSheetPrintRecord(sheet, NewPrintRecord(), 150);
  answer = kDiscardChanges;
  EXPECT_TRUE(CloseSheet(sheet, kCloseAsking));
  EXPECT_TRUE(OpenSheets().empty());
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("a.SCM")), before);
  // Saving writes the changes.
  sheet = OpenSaved("b.SCM");
  AddText(sheet, kTextLoose, "MORE", 0);
  MarkSheetModified(sheet);
  answer = kSaveChanges;
  EXPECT_TRUE(CloseSheet(sheet, kCloseAsking));
  FSSpec spec = Spec("b.SCM");
  SheetRecord* read = nullptr;
  ASSERT_EQ(OpenSchematicFile(&spec, 0, &read), noErr);
  int texts = 0;
  for (SheetText* t = read->firstText; t; t = t->next) ++texts;
  // The small sheet's one text and the one added before closing, both read back from the file.
  EXPECT_EQ(texts, 2);
  DisposeSheetRecord(read);
}

// No hook is installed, so a question would keep the sheet open. The close goes through, which
// shows that a page setup change alone doesn't count as a modification, yet the new scale reaches
// the file and the file keeps its date.
TEST_F(SheetDocuments, AnUnmodifiedSheetWritesItsPageSetupChangeWhenItCloses) {
  SheetRecord* sheet = OpenSaved("a.SCM");
  FSSpec spec = Spec("a.SCM");
  ASSERT_EQ(FSpSetModifiedTime(&spec, 2000000), noErr);
  SetSheetPrintRecord(sheet, NewPrintRecord(), 125);
  int16_t scale = 0;
  EXPECT_NE(GetSheetPrintRecord(sheet, &scale), 0u);
  EXPECT_EQ(scale, 125);
  EXPECT_TRUE(CloseSheet(sheet, kCloseAsking));
  SheetRecord* read = nullptr;
  ASSERT_EQ(OpenSchematicFile(&spec, 0, &read), noErr);
  EXPECT_EQ(+(read->printBlock.outputScale), 125);
  EXPECT_EQ(read->sheetDate, 2000000);
  DisposeSheetRecord(read);
}

// The open dialog remembers its filter by the full list (sheets, ASCII, all
// files): shown without the ASCII filter, the ones after it move up by one.
TEST_F(SheetDocuments, TheOpenDialogKeepsNamingTheSameFilter) {
  // Filter 3 of the full list is "All Files". Without the ASCII filter it is shown as 2, and since
  // the dialog is cancelled the remembered 3 stays, which the next dialog with the full list
  // starts from.
  SetDialogFolder(0, scratch_.Path(), 3);
  files_.CancelFileDialog().ExpectFilters({"Schematic Files", "All Files"}).ExpectFilterIndex(2);
  StandardFileReply reply;
  EXPECT_FALSE(AskSchematicFile(&reply, false));
  testing_platform::WriteWholeFile(scratch_.File("x.ASC"), "");
  files_.OpenFile("x.ASC")
      .ExpectFilters({"Schematic Files", "ASCII Files", "All Files"})
      .ExpectFilterIndex(3)
      .Filter(2);
  EXPECT_TRUE(AskSchematicFile(&reply, true));
  int16_t filter = 0;
  GetDialogFolder(0, nullptr, &filter);
  EXPECT_EQ(filter, 2);
  // The remembered filter is now 2, ASCII, which this dialog doesn't have. It falls back to the
  // first filter, the sheets, rather than to "All Files", which has taken over position 2.
  files_.CancelFileDialog().ExpectFilterIndex(1);
  EXPECT_FALSE(AskSchematicFile(&reply, false));
  EXPECT_TRUE(files_.Clean()) << files_.Report();
}

}  // namespace
