// The Project menu as a person uses it: a project is made, sheet files are
// added several at a time, sheets are shown from the project window (and in
// a window that changes sheets), purged, removed and saved, and the project
// closes, asking to save, and opens again from its file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Events.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/eco/EcoImport.h"
#include "schematic/editor/menus/ProjectCommands.h"
#include "schematic/editor/project/ProjectSheets.h"
#include "schematic/editor/project/ProjectWindow.h"
#include "schematic/editor/tools/SheetTools.h"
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
  void DoubleClickRow(int32_t row) {
    WindowRef window = ProjectWindow();
    const Point content{int16_t(kProjectHeaderHeight + (row - 1) * kProjectRowHeight + 7), 60};
    Rect b;
    GetWindowBounds(window, &b);
    presenter_.QueueMousePath({Point{int16_t(b.top + content.v), int16_t(b.left + content.h)}});
    UserMouseDown(window, content, kPrimaryButton, 0, 2);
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

}  // namespace
