// The Project menu as a person uses it: a project is made, sheet files are
// added several at a time, sheets are shown from the project window (and in
// a window that changes sheets), purged, removed and saved, and the project
// closes, asking to save, and opens again from its file.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Events.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/dialogs/SettingsDialogs.h"
#include "schematic/editor/eco/EcoImport.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "schematic/editor/menus/ProjectCommands.h"
#include "schematic/editor/project/ProjectSheets.h"
#include "schematic/editor/project/ProjectWindow.h"
#include "schematic/editor/tools/SheetTools.h"
#include "suite/library/LibraryFolders.h"
#include "tests/schematic/editor/EditorTestSupport.h"

namespace {

constexpr int32_t kSaveQuestionDialog = 1042;
constexpr int32_t kDialogOfQuestion = kConfirmationDialogId;

class ProjectCommandsTest : public EditorTest {
 protected:
  void TearDown() override {
    if (gProject.open) {
      for (int32_t s = 1; s <= ProjectSheetCount(); ++s)
        if (SheetRecord* sheet = gProject.sheets[size_t(s)].sheet) ClearSheetModified(sheet);
      CloseCurrentProject();
    }
    EditorTest::TearDown();
  }
  // A click on a row of the project window chooses its sheet; a double click shows it.
  void ClickRow(int32_t row, uint8_t clicks = 1) {
    WindowRef window = ProjectWindow();
    const Point content{int16_t(kProjectHeaderHeight + (row - 1) * kProjectRowHeight + 7), 60};
    Rect b;
    GetWindowBounds(window, &b);
    presenter_.QueueMousePath({Point{int16_t(b.top + content.v), int16_t(b.left + content.h)}});
    UserMouseDown(window, content, kPrimaryButton, 0, clicks);
  }
  void DoubleClickRow(int32_t row) { ClickRow(row, 2); }
  // The texts the status window showed since the case began.
  std::vector<std::string> StatusTexts() const {
    std::vector<std::string> texts;
    for (const StatusMessageState& s : presenter_.StatusChanges())
      if (s.shown) texts.push_back(s.text);
    return texts;
  }
  static std::vector<std::string> SheetNames() {
    std::vector<std::string> names;
    for (int32_t s = 1; s <= ProjectSheetCount(); ++s) names.push_back(gProject.sheets[size_t(s)].name);
    return names;
  }
};

TEST_F(ProjectCommandsTest, AProjectIsMadeFilledShownClosedAndOpenedAgain) {
  MakeProject({"a.SCM", "b.SCM", "c.SCM"});
  EXPECT_EQ(SheetNames(), (std::vector<std::string>{"a.SCM", "b.SCM", "c.SCM"}));
  ASSERT_NE(ProjectWindow(), nullptr);
  EXPECT_EQ(GetWTitle(ProjectWindow()), "p.SPR");
  EXPECT_FALSE(ItemOf(402).enabled);  // its window is in front already

  // A double click shows the sheet in its own window, in front and current;
  // a second one brings the same window forward.
  DoubleClickRow(2);
  SheetRecord* b = gProject.sheets[2].sheet;
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->window, nullptr);
  EXPECT_EQ(GetWTitle(static_cast<WindowRef>(b->window)), "b");
  EXPECT_EQ(gCurrentSheet, b);
  EXPECT_EQ(ItemOf(406).text, "Purge \"b\"");
  EXPECT_EQ(ItemOf(402).text, "Show project window");
  SelectWindow(ProjectWindow());
  DoubleClickRow(2);
  EXPECT_EQ(gCurrentSheet, b);
  EXPECT_EQ(GetWindowList().size(), 2u);

  // The sheet's window changes over to sheet 3; sheet 2 stays loaded. The
  // tool chosen in the window stays chosen.
  WindowRef window = static_cast<WindowRef>(b->window);
  b->currentTool = kWireTool;
  ASSERT_TRUE(ShowProjectSheet(3, window));
  SheetRecord* c = gProject.sheets[3].sheet;
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(c->currentTool, kWireTool);
  EXPECT_EQ(c->window, window);
  EXPECT_EQ(b->window, nullptr);
  EXPECT_EQ(gProject.sheets[2].sheet, b);
  EXPECT_EQ(GetWTitle(window), "c");

  // The shown sheets took drawing numbers of their own on loading, which
  // the first Save all changes writes; after it nothing needs saving.
  EXPECT_EQ(DoMenuCommandId(nullptr, 405), 1);
  EXPECT_TRUE(MessageTexts().empty());
  EXPECT_FALSE(SheetIsModified(c));
  EXPECT_EQ(DoMenuCommandId(nullptr, 405), 1);
  ASSERT_FALSE(MessageTexts().empty());
  EXPECT_EQ(MessageTexts().back(), kNothingToSaveMessage);

  EXPECT_EQ(DoMenuCommandId(nullptr, 403), 1);
  EXPECT_FALSE(gProject.open);
  EXPECT_EQ(ProjectWindow(), nullptr);
  EXPECT_TRUE(GetWindowList().empty());

  // Opening forgets what an ECO preview lent to the next import.
  gEcoLastImport = EcoRememberedImport{true, 0x13, nullptr, "p.ECO"};
  files_.OpenFile("p.SPR").ExpectPrompt("Open Project").ExpectFilters({kProjectFilesDescription, "All Files"});
  EXPECT_EQ(DoMenuCommandId(nullptr, 402), 1);
  EXPECT_FALSE(gEcoLastImport.valid);
  ASSERT_TRUE(files_.Clean()) << files_.Report();
  ASSERT_TRUE(gProject.open);
  EXPECT_EQ(SheetNames(), (std::vector<std::string>{"a.SCM", "b.SCM", "c.SCM"}));
  EXPECT_NE(ProjectWindow(), nullptr);
}

TEST_F(ProjectCommandsTest, ACancelledSaveQuestionKeepsTheProjectAndPurgeAndRemoveTakeTheWindow) {
  MakeProject({"a.SCM", "b.SCM", "c.SCM"});
  ASSERT_TRUE(ShowProjectSheet(1, nullptr));
  SheetRecord* a = gProject.sheets[1].sheet;
  MarkSheetModified(a);
  presenter_.ExpectDialog(kSaveQuestionDialog).Hit(2);
  EXPECT_FALSE(CloseCurrentProject());
  EXPECT_TRUE(gProject.open);
  EXPECT_EQ(gProject.sheets[1].sheet, a);
  EXPECT_NE(ProjectWindow(), nullptr);

  // Purge sheet from the sheet's window: asked, discarded, unloaded, the
  // window gone; the project keeps the sheet.
  presenter_.ExpectDialog(kSaveQuestionDialog).Hit(3);
  EXPECT_EQ(DoMenuCommandId(nullptr, 406), 1);
  EXPECT_EQ(gProject.sheets[1].sheet, nullptr);
  EXPECT_EQ(ProjectSheetCount(), 3);
  EXPECT_EQ(GetWindowList().size(), 1u);

  // Remove Sheet from a shown sheet's window takes the window with the sheet,
  // and the file no longer lists it.
  ASSERT_TRUE(ShowProjectSheet(2, nullptr));
  MarkSheetModified(gProject.sheets[2].sheet);
  presenter_.ExpectDialog(kSaveQuestionDialog).Hit(3);
  EXPECT_EQ(DoMenuCommandId(nullptr, 410), 1);
  EXPECT_EQ(SheetNames(), (std::vector<std::string>{"a.SCM", "c.SCM"}));
  EXPECT_EQ(GetWindowList().size(), 1u);
  EXPECT_EQ(gCurrentSheet, nullptr);
  CloseProject();
  CloseProjectWindow();
  FSSpec project = SpecOf("p.SPR");
  ASSERT_TRUE(OpenProject(&project, false));
  EXPECT_EQ(SheetNames(), (std::vector<std::string>{"a.SCM", "c.SCM"}));
  for (const testing_platform::ShownDialog& d : presenter_.Dialogs()) EXPECT_FALSE(d.unexpected) << d.id;
}

TEST_F(ProjectCommandsTest, PurgeAllAsksFirstAndAnOpenSheetJoinsByAddWindow) {
  MakeProject({"a.SCM"});
  LoadAllProjectSheets();
  ASSERT_NE(gProject.sheets[1].sheet, nullptr);
  ClearSheetModified(gProject.sheets[1].sheet);
  presenter_.ExpectDialog(kDialogOfQuestion).ExpectText(3, kPurgeAllQuestion).ExpectText(1, "Purge").Hit(2);
  EXPECT_EQ(DoMenuCommandId(nullptr, 407), 1);
  EXPECT_NE(gProject.sheets[1].sheet, nullptr);
  presenter_.ExpectDialog(kDialogOfQuestion).Hit(1);
  EXPECT_EQ(DoMenuCommandId(nullptr, 407), 1);
  EXPECT_EQ(gProject.sheets[1].sheet, nullptr);

  WriteSheetFile("loose.SCM");
  FSSpec loose = SpecOf("loose.SCM");
  SheetRecord* open = OpenSheetDocumentInWindow(&loose);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(ItemOf(409).text, "Add \"loose\"");
  EXPECT_EQ(DoMenuCommandId(nullptr, 409), 1);
  EXPECT_EQ(open->projectSheetNumber, 2);
  EXPECT_EQ(SheetNames(), (std::vector<std::string>{"a.SCM", "loose.SCM"}));
}

// With the project window in front, File > Open shows the sheet chosen in it
// (without one it asks for a sheet file), Page Setup > Project sets up the
// project's print record and output scale and Edit > Project Settings the
// project's prefixes, also from a project sheet with the sheet's style of
// new texts; all of it is in the project file when the project opens again.
TEST_F(ProjectCommandsTest, TheProjectWindowsOpenPageSetupAndSettingsActOnTheProject) {
  MakeProject({"a.SCM", "b.SCM"});
  ASSERT_EQ(FrontWindow(), ProjectWindow());
  EXPECT_EQ(ItemOf(kOpenSheetCommand).text, "Open Schematic...");
  files_.CancelFileDialog().ExpectKind(kOpenFileDialog);
  EXPECT_EQ(DoMenuCommandId(nullptr, kOpenSheetCommand), 1);
  ClickRow(2);
  EXPECT_EQ(ItemOf(kOpenSheetCommand).text, "Open \"b.SCM\"");
  EXPECT_EQ(DoMenuCommandId(nullptr, kOpenSheetCommand), 1);
  SheetRecord* b = gProject.sheets[2].sheet;
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(FrontWindow(), b->window);
  EXPECT_EQ(gCurrentSheet, b);

  // The output scale is asked for (the preferences' option), starting at the stored one.
  SelectWindow(ProjectWindow());
  EXPECT_EQ(ItemOf(kSchematicPageSetupCommand).text, "Project...");
  gSchematicPrefs->drawingOptions |= kAskOutputScale;
  files_.ConfirmPageSetup();
  presenter_.ExpectDialog(kAskNumberDialogId).ExpectText(3, "100").Paste(3, "150").Hit(1);
  EXPECT_EQ(DoMenuCommandId(nullptr, kSchematicPageSetupCommand), 1);
  int16_t scale = 0;
  Handle record = GetProjectPrintRecord(&scale);
  EXPECT_NE(record, Handle(0));
  if (record) DisposeHandle(record);
  EXPECT_EQ(scale, 150);
  EXPECT_TRUE(ProjectPageSetupMustBeWritten());
  files_.ConfirmPageSetup();
  presenter_.ExpectDialog(kAskNumberDialogId).ExpectText(3, "150").Hit(1);
  EXPECT_EQ(DoMenuCommandId(nullptr, kSchematicPageSetupCommand), 1);

  // From the project window the settings have no text style to edit.
  EXPECT_EQ(ItemOf(kSettingsCommand).text, "Project Settings...");
  presenter_.ExpectDialog(kDocumentSettingsDialogId).ExpectEnabled(9, false).Paste(6, "pwr").Hit(1);
  EXPECT_EQ(DoMenuCommandId(nullptr, kSettingsCommand), 1);
  EXPECT_EQ(PStrToString(gProject.documentPrefs), "PWR");
  EXPECT_NE(gProject.changeFlags & kProjectDocumentPrefsChanged, 0);
  // From a project sheet, the project's block with the sheet's style.
  SelectWindow(static_cast<WindowRef>(b->window));
  ClearSheetModified(b);
  presenter_.ExpectDialog(kDocumentSettingsDialogId)
      .ExpectText(6, "PWR")
      .ExpectEnabled(9, true)
      .Paste(4, "U")
      .Paste(9, "14")
      .Hit(1);
  EXPECT_EQ(DoMenuCommandId(nullptr, kSettingsCommand), 1);
  EXPECT_EQ(PStrToString(gProject.documentPrefs + kSettingsRefDesPrefix), "U");
  EXPECT_EQ(b->currentTextStyle->size, 14);
  EXPECT_TRUE(SheetIsModified(b));
  EXPECT_EQ(MakeAutoSheetNetName(b).rfind("PWR", 0), 0u) << "the project's prefix names the nets";

  presenter_.ExpectDialog(kSaveQuestionDialog).Hit(3);
  EXPECT_EQ(DoMenuCommandId(nullptr, 403), 1);
  ASSERT_FALSE(gProject.open);
  files_.OpenFile("p.SPR");
  EXPECT_EQ(DoMenuCommandId(nullptr, 402), 1);
  ASSERT_TRUE(gProject.open);
  EXPECT_EQ(PStrToString(gProject.documentPrefs), "PWR");
  record = GetProjectPrintRecord(&scale);
  EXPECT_NE(record, Handle(0));
  if (record) DisposeHandle(record);
  EXPECT_EQ(scale, 150);
  EXPECT_TRUE(files_.Clean()) << files_.Report();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// A new project takes the preferences' document settings, so that its
// sheets name nets and parts as a sheet outside a project does.
TEST_F(ProjectCommandsTest, ANewProjectTakesThePreferencesPrefixes) {
  StringToPStr("SIG", gSchematicPrefs->documentSettings.netNamePrefix);
  MakeProject({"a.SCM"});
  EXPECT_EQ(std::memcmp(gProject.documentPrefs, &gSchematicPrefs->documentSettings, sizeof gProject.documentPrefs), 0);
  SheetRecord* a = nullptr;
  ASSERT_EQ(LoadProjectSheet(1, &a), noErr);
  SheetRecord* plain = NewUntitledSheet();
  ASSERT_NE(plain, nullptr);
  EXPECT_EQ(MakeAutoSheetNetName(plain).rfind("SIG", 0), 0u);
  EXPECT_EQ(MakeAutoSheetNetName(a).rfind("SIG", 0), 0u);
}

// Sheet files that moved: the first is asked for by its name ("Please find"),
// a file of another name is refused and asked again, and the next one is
// found in the folder where the first was. Opening shows "Analyzing
// Sheets..." while it reads the sheets.
TEST_F(ProjectCommandsTest, ASheetFileThatMovedIsAskedForByItsName) {
  MakeProject({"a.SCM", "b.SCM", "c.SCM"});
  EXPECT_EQ(DoMenuCommandId(nullptr, 403), 1);
  std::filesystem::create_directory(scratch_.File("moved"));
  for (const char* name : {"b.SCM", "c.SCM"})
    std::filesystem::rename(scratch_.File(name), scratch_.File(std::string("moved/") + name));
  WriteSheetFile("other.SCM");
  files_.OpenFile("p.SPR");
  files_.OpenFile(scratch_.File("other.SCM"))
      .ExpectPrompt("Please find \"b.SCM\"")
      .ExpectFilters({"Schematic Files", "All Files"});
  files_.OpenFile(scratch_.File("moved/b.SCM")).ExpectPrompt("Please find \"b.SCM\"");
  EXPECT_EQ(DoMenuCommandId(nullptr, 402), 1);
  EXPECT_TRUE(files_.Clean()) << files_.Report();
  ASSERT_TRUE(gProject.open);
  EXPECT_EQ(SheetNames(), (std::vector<std::string>{"a.SCM", "b.SCM", "c.SCM"}));
  EXPECT_EQ(gProject.sheets[2].folder, scratch_.File("moved"));
  EXPECT_EQ(gProject.sheets[3].folder, scratch_.File("moved"));
  const std::vector<std::string> status = StatusTexts();
  EXPECT_NE(std::find(status.begin(), status.end(), "Analyzing Sheets..."), status.end());
  EXPECT_FALSE(GetStatusMessageState().shown);
  SheetRecord* b = nullptr;
  EXPECT_EQ(LoadProjectSheet(2, &b), noErr);
  if (b) ClearSheetModified(b);

  // Kept in the file: the next open asks nothing; a file gone for good is
  // asked for, and removed from the project when the person cannot find it.
  EXPECT_EQ(DoMenuCommandId(nullptr, 403), 1);
  std::filesystem::remove(scratch_.File("moved/c.SCM"));
  files_.OpenFile("p.SPR");
  files_.CancelFileDialog().ExpectPrompt("Please find \"c.SCM\"");
  presenter_.AnswerMessage(2);
  EXPECT_EQ(DoMenuCommandId(nullptr, 402), 1);
  EXPECT_TRUE(files_.Clean()) << files_.Report();
  ASSERT_FALSE(MessageTexts().empty());
  EXPECT_EQ(MessageTexts().back(), "Unable to find \"c.SCM\".");
  EXPECT_EQ(SheetNames(), (std::vector<std::string>{"a.SCM", "b.SCM"}));
}

// Opening a project makes its folder a library folder when it holds a library.
TEST_F(ProjectCommandsTest, AProjectsFolderWithALibraryBecomesALibraryFolder) {
  MakeProject({"a.SCM"});
  EXPECT_EQ(DoMenuCommandId(nullptr, 403), 1);
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch_.File("Parts.SLB"), {"RES"}));
  const FSSpec project = SpecOf("p.SPR");
  EXPECT_LT(FindFolderMenuItem(&gSymbolLibraryFolders, &project), 1);
  files_.OpenFile("p.SPR");
  EXPECT_EQ(DoMenuCommandId(nullptr, 402), 1);
  ASSERT_TRUE(gProject.open);
  EXPECT_GE(FindFolderMenuItem(&gSymbolLibraryFolders, &project), 1);
}

// A project copied into a place that may not be written (its files locked)
// is looked at without a word: the open's findings (the project's new
// folder) need no writing. Adding a sheet there, or on a full disk, says
// once that the project file could not be written, not again on closing.
TEST_F(ProjectCommandsTest, AReadOnlyOrFullPlaceSaysSoOnceAndOnlyForAChange) {
  // Sheets of drawing numbers of their own, which loading keeps.
  uint32_t number = 7001;
  for (const char* name : {"a.SCM", "b.SCM", "c.SCM"}) {
    sheet_fixture::SmallSheet small = sheet_fixture::BuildSmallSheet();
    small.sheet->stored.drawingNumber = number++;
    const FSSpec spec = SpecOf(name);
    ASSERT_TRUE(SafeSaveSchematic(small.sheet, &spec, false));
    DisposeSheetRecord(small.sheet);
  }
  MakeProject({"a.SCM", "b.SCM"});
  EXPECT_EQ(DoMenuCommandId(nullptr, 403), 1);
  std::filesystem::create_directory(scratch_.File("copy"));
  for (const char* name : {"a.SCM", "b.SCM", "c.SCM", "p.SPR"}) {
    std::filesystem::copy_file(scratch_.File(name), scratch_.File(std::string("copy/") + name));
    ASSERT_EQ(::chmod(scratch_.File(std::string("copy/") + name).c_str(), 0444), 0);
  }
  const std::string project = testing_platform::ReadWholeFile(scratch_.File("copy/p.SPR"));
  ASSERT_TRUE(MessageTexts().empty()) << MessageTexts().front();

  files_.OpenFile(scratch_.File("copy/p.SPR"));
  EXPECT_EQ(DoMenuCommandId(nullptr, 402), 1);
  ASSERT_TRUE(gProject.open);
  DoubleClickRow(2);
  EXPECT_NE(gProject.sheets[2].sheet, nullptr);
  EXPECT_EQ(DoMenuCommandId(nullptr, 403), 1);
  EXPECT_TRUE(MessageTexts().empty()) << MessageTexts().front();
  EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("copy/p.SPR")), project);

  const std::string locked = "\"" + scratch_.File("copy/p.SPR") + "\": " + kProjectLockedMessage;
  files_.OpenFile(scratch_.File("copy/p.SPR"));
  EXPECT_EQ(DoMenuCommandId(nullptr, 402), 1);
  files_.OpenFiles({scratch_.File("copy/c.SCM")});
  EXPECT_EQ(DoMenuCommandId(nullptr, 408), 1);
  EXPECT_EQ(SheetNames(), (std::vector<std::string>{"a.SCM", "b.SCM", "c.SCM"}));
  EXPECT_EQ(DoMenuCommandId(nullptr, 403), 1);
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{locked});

  // The same on a full disk, where the project was made.
  files_.OpenFile(scratch_.File("p.SPR"));
  EXPECT_EQ(DoMenuCommandId(nullptr, 402), 1);
  {
    testing_platform::FailingWrites full(0, true);
    files_.OpenFiles({scratch_.File("c.SCM")});
    EXPECT_EQ(DoMenuCommandId(nullptr, 408), 1);
    SetProjectWindowRect(Rect{40, 40, 300, 400});  // the view state too
    EXPECT_EQ(DoMenuCommandId(nullptr, 403), 1);
  }
  EXPECT_EQ(MessageTexts(), (std::vector<std::string>{
                                locked, "\"" + scratch_.File("p.SPR") + "\" could not be written. The disk is full."}));
}

}  // namespace
