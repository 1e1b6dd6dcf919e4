// The Device Mover as a person meets it: both panes opened, the Copy button's
// title and state following the active list and its selection, items copied
// to the other library and removed after the question, the free space shown
// in whole kilobytes or tenths of a megabyte.
#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "platform/core/Resources.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "symbolutility/mover/DeviceMover.h"
#include "symbolutility/mover/DeviceSorter.h"
#include "symbolutility/shell/UtilityShell.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

std::vector<std::string> NamesIn(const std::string& path) {
  FSSpec spec{};
  EXPECT_EQ(FSMakeFSSpecFromPath(path, &spec), noErr);
  PlbHeader header{};
  std::vector<SymbolLibraryEntry> entries;
  EXPECT_EQ(ReadSymbolLibraryFile(&spec, &header, &entries), noErr);
  std::vector<std::string> names;
  for (const SymbolLibraryEntry& e : entries)
    names.push_back(std::string(reinterpret_cast<const char*>(e.stored.name + 1), e.stored.name[0]));
  return names;
}

class DeviceMover : public ::testing::Test {
 protected:
  // The program's idle moments serve the Mover, as at start-up.
  void SetUp() override {
    previous_ = ResourceProgram();
    SetResourceProgram("symbolutility");
    UtilityCommands commands;
    PutMoverCommands(&commands);
    HandUtilityCommands(commands);
    GetApplicationBlock()->messageFilter = HandleUtilityEvent;
  }
  void TearDown() override {
    CloseDeviceMover();
    GetApplicationBlock()->messageFilter = nullptr;
    HandUtilityCommands(UtilityCommands{});
    SetResourceProgram(previous_);
  }
  // File > "Device Mover...": the Mover is shown and the command is over at
  // once; the person's actions reach it at the idle moments that follow,
  // until "Close" puts it away.
  void RunDeviceMover() {
    OpenDeviceMover();
    ASSERT_TRUE(DeviceMoverDialog());
    for (int i = 0; i < 20 && DeviceMoverDialog(); ++i) RunNullEvent();
    EXPECT_FALSE(DeviceMoverDialog()) << "closed by its Close button";
  }
  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
  testing_platform::ScriptedFiles files_{&presenter_};
  std::string previous_;
};

TEST_F(DeviceMover, ItemsAreCopiedToTheOtherLibraryAndRemoved) {
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch_.File("Left.SLB"), {"NAND", "NOR", "INV"}));
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch_.File("Right.SLB"), {"RES"}));
  files_.ChooseFile(scratch_.File("Left.SLB"));
  files_.ChooseFile(scratch_.File("Right.SLB"));
  presenter_.ExpectDialog(kDeviceMoverDialogId)
      .ExpectEnabled(11, false)
      .ExpectEnabled(12, false)
      .Hit(4)
      .ExpectText(2, "Left")
      .PickRow(1, 0)
      .ExpectText(11, ">> Copy >>")
      .ExpectEnabled(11, false)  // one pane only
      .ExpectEnabled(12, true)
      .Hit(9)
      .ExpectText(7, "Right")
      .PickRow(1, 0)
      .PickRow(1, 2, kControlDown)
      .ExpectEnabled(11, true)
      .Hit(11)
      .PickRow(6, 0)
      .ExpectText(11, "<< Copy <<")
      .Hit(12)
      .Hit(13);
  presenter_.ExpectDialog(kConfirmationDialogId).ExpectText(3, kRemoveItemsQuestion).ExpectText(1, "Remove").Hit(1);
  RunDeviceMover();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(files_.Failures().empty());
  EXPECT_EQ(NamesIn(scratch_.File("Right.SLB")), (std::vector<std::string>{"NAND", "INV"}));
  EXPECT_EQ(NamesIn(scratch_.File("Left.SLB")), (std::vector<std::string>{"NAND", "NOR", "INV"}));
}

TEST_F(DeviceMover, FreeSpaceIsInKilobytesBelowAMegabyte) {
  const struct {
    int64_t bytes;
    const char* text;
  } cases[] = {{1048575, "1023K available"}, {1048576, "1.0 MB available"}, {5 * 1048576 + 943718, "5.9 MB available"}};
  for (const auto& c : cases) EXPECT_EQ(FreeSpaceText(c.bytes), c.text) << c.bytes;
}

TEST_F(DeviceMover, OneLibraryCannotBeOpenInBothLists) {
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch_.File("Left.SLB"), {"NAND", "NOR"}));
  files_.ChooseFile(scratch_.File("Left.SLB"));
  files_.ChooseFile(scratch_.File("Left.SLB"));
  presenter_.ExpectDialog(kDeviceMoverDialogId).Hit(4).ExpectText(2, "Left").Hit(9).ExpectText(7, "").Hit(13);
  RunDeviceMover();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, kLibraryInBothListsMessage);
}

// "New..." in one list on the file the other list holds is refused before
// the empty library would take its place; in its own list the person
// replaces it knowingly.
TEST_F(DeviceMover, ANewLibraryIsNotMadeOverTheOtherList) {
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch_.File("Left.SLB"), {"NAND", "NOR"}));
  const std::string before = testing_platform::ReadWholeFile(scratch_.File("Left.SLB"));
  files_.ChooseFile(scratch_.File("Left.SLB"));
  files_.SaveFile(scratch_.File("Left.SLB")).ExpectPrompt("Create Library:");
  presenter_.ExpectDialog(kDeviceMoverDialogId)
      .Hit(4)
      .ExpectText(2, "Left")
      .Hit(10)
      .ExpectText(7, "")
      .ExpectText(2, "Left")
      .Hit(13);
  RunDeviceMover();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, kLibraryInBothListsMessage);
  EXPECT_TRUE(testing_platform::ReadWholeFile(scratch_.File("Left.SLB")) == before) << "not emptied";
}

// The preview box shows the one selected item, shrunk into the box within its
// frame; two selected rows, or a list opened anew, show the frame alone.
TEST_F(DeviceMover, OneSelectedItemIsPreviewedInsideItsFrame) {
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch_.File("Left.SLB"), {"NAND", "NOR"}));
  files_.ChooseFile(scratch_.File("Left.SLB"));
  files_.ChooseFile(scratch_.File("Left.SLB"));
  struct Seen {
    int frame = 0, inside = 0;
  };
  std::vector<Seen> seen;
  auto look = [&](DialogRef dialog) {
    const QImage* picture = GetDialogItemPicture(dialog, 14);
    Seen s;
    if (picture && !picture->isNull())
      for (int y = 0; y < picture->height(); ++y)
        for (int x = 0; x < picture->width(); ++x) {
          if (qGray(picture->pixel(x, y)) >= 128) continue;
          const bool border = x <= 1 || y <= 1 || x >= picture->width() - 2 || y >= picture->height() - 2;
          (border ? s.frame : s.inside) += 1;
        }
    seen.push_back(s);
  };
  presenter_.ExpectDialog(kDeviceMoverDialogId)
      .Inspect(look)
      .Hit(4)
      .PickRow(1, 0)
      .Inspect(look)
      .PickRow(1, 1, kControlDown)
      .Inspect(look)
      .PickRow(1, 1)
      .Inspect(look)
      .Hit(4)
      .Inspect(look)
      .Hit(13);
  RunDeviceMover();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  ASSERT_EQ(seen.size(), 5u);
  for (const Seen& s : seen) EXPECT_GT(s.frame, 100) << "the frame is drawn";
  EXPECT_EQ(seen[0].inside, 0);
  EXPECT_GT(seen[1].inside, 0) << "one row: its item";
  EXPECT_EQ(seen[2].inside, 0) << "two rows: no preview";
  EXPECT_GT(seen[3].inside, 0);
  EXPECT_EQ(seen[4].inside, 0) << "a library opened anew clears it";
}

// The Mover stays open beside the menus: the command returns with it shown in
// front, the menu rules of a dialog in front hold, each idle moment hands it
// what the person did, and quitting closes it.
TEST_F(DeviceMover, ItStaysOpenBesideTheMenusUntilClosedOrQuit) {
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch_.File("Left.SLB"), {"NAND", "NOR"}));
  ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch_.File("Right.SLB"), {"RES"}));
  files_.ChooseFile(scratch_.File("Left.SLB"));
  files_.ChooseFile(scratch_.File("Right.SLB"));
  presenter_.ExpectDialog(kDeviceMoverDialogId).Hit(4).Wait().Hit(9).ExpectText(7, "Right");
  MenuCommandRecord command{};
  command.kind = kMenuCommandKind;
  command.command = kDeviceMoverCommand;
  EXPECT_EQ(DispatchUtilityCommand(nullptr, &command), 1);
  DialogRef mover = DeviceMoverDialog();
  ASSERT_TRUE(mover);
  EXPECT_TRUE(IsModelessDialog(mover));
  EXPECT_EQ(FrontUtilityWindowType(nullptr), kUtilityDialogWindowType);
  auto enabled = [](uint16_t id) {  // as the kit adjusts a menu: its title first
    bool on = false;
    for (uint16_t c : {uint16_t(kUtilityFileMenu), id}) {
      unsigned char text[256] = {};
      MenuAdjustRecord r{};
      r.itemText = text;
      r.command = c;
      r.enabled = 1;
      AdjustUtilityMenus(&r);
      on = r.enabled != 0;
    }
    return on;
  };
  EXPECT_FALSE(enabled(kDeviceMoverCommand)) << "one Mover at a time";
  EXPECT_FALSE(enabled(kUtilityExitCommand));
  EXPECT_TRUE(enabled(kUtilityDeleteCommand));
  EXPECT_EQ(GetDialogItemText(mover, 2), "") << "nothing reached it before an idle moment";
  RunNullEvent();
  EXPECT_EQ(GetDialogItemText(mover, 2), "Left");
  EXPECT_EQ(GetDialogItemText(mover, 7), "");
  RunNullEvent();
  EXPECT_EQ(GetDialogItemText(mover, 7), "Right");
  // Quitting closes it, as it closes every window.
  EXPECT_TRUE(CloseUtilityWindows());
  EXPECT_FALSE(DeviceMoverDialog());
  EXPECT_EQ(FrontUtilityWindowType(nullptr), 0);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  const testing_platform::ShownDialog* shown = presenter_.LastDialog(kDeviceMoverDialogId);
  ASSERT_TRUE(shown);
  EXPECT_TRUE(shown->modeless);
  EXPECT_EQ(shown->passes, 2);
}

}  // namespace
