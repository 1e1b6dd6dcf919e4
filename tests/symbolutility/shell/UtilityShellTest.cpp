// The utility's shell: the menu rules by the type of the front window, the
// command road into the rooms' command table, and documents handed over or
// dropped, each reaching the conversion its type or contents asks for.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/ViewSupport.h"
#include "platform/ui/Windows.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "symbolutility/shell/UtilityShell.h"

using testing_platform::WriteWholeFile;

namespace {

// Drives the shell through its menu, command, document and drop entry points and checks which
// handler each one reaches. SetUp fills a UtilityCommands table with lambdas that only log their
// call through Record, and hands it to the shell; the tests then compare the log with the expected
// calls in order. The log sits at namespace scope because lambdas without captures can reach it
// there, so it is shared by the tests and must be emptied before each one.
std::vector<std::string> gCalls;

void Record(const char* what, const FSSpec* file) {
  gCalls.push_back(std::string(what) + (file ? " " + FSSpecName(*file) : std::string()));
}

class UtilityShell : public ::testing::Test {
 protected:
  void SetUp() override {
    gCalls.clear();
    commands_.updateSchematicFile = [](const FSSpec* f) { Record("sheet", f); };
    commands_.updateSymbolLibrary = [](const FSSpec* f) { Record("old library", f); };
    commands_.importAsciiLibrary = [](const FSSpec* f) { Record("ascii", f); };
    commands_.sortLibraryDevices = [](const FSSpec* f) { Record("sort", f); };
    commands_.openDeviceMover = [] { Record("mover", nullptr); };
    // Logs the command number as text, so a test can see that the number arrived unchanged: 1102
    // is logged as "1102".
    commands_.sortCommand = [](WindowRef, uint16_t c) { Record(std::to_string(c).c_str(), nullptr); };
    HandUtilityCommands(commands_);
  }
  // Windows go first, then an empty table replaces the recorders so that nothing run later logs
  // through them. The presenter is checked here, which covers each test of the fixture.
  void TearDown() override {
    for (WindowRef w : GetWindowList()) DisposeWindow(w);
    HandUtilityCommands(UtilityCommands{});
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  }
  FSSpec Spec(const std::string& name) {
    FSSpec spec{};
    // The file need not exist: the tests also make specs for names that were never written, and
    // those must give noErr too.
    EXPECT_EQ(FSMakeFSSpecFromPath(scratch_.File(name), &spec), noErr);
    return spec;
  }
  // The enabled state the rules give each command with that window in front.
  static std::vector<int> Enabled(int16_t frontType) {
    // Type 0 stands for no window at all.
    if (frontType) {
      Rect bounds{40, 40, 200, 300};
      NewDocumentWindow(&bounds, "front", true, frontType, 0, nullptr, nullptr);
    }
    std::vector<int> states;
    unsigned char text[256] = {};
    // The order of these commands is the order of the columns in the expected rows below; change
    // both together.
    for (uint16_t command : {200, 208, 250, 255, 300, 301, 302, 305}) {
      MenuAdjustRecord r{};
      r.itemText = text;
      r.command = command;
      // Each item starts enabled, so a 0 in the result was put there by the rules.
      r.enabled = 1;
      AdjustUtilityMenus(&r);
      states.push_back(r.enabled);
    }
    // Leaves no window behind, since the next row would otherwise find this one still open.
    for (WindowRef w : GetWindowList()) DisposeWindow(w);
    return states;
  }

  // The entries handed to the shell: each records its call.
  UtilityCommands commands_;
  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
};

TEST_F(UtilityShell, MenuRulesFollowTheFrontWindow) {
  struct Row {
    const char* front;
    int16_t type;
    std::vector<int> enabled;  // File, Exit, 250, 255, Edit, Undo, Cut, Delete
  };
  const Row rows[] = {
      {"nothing", 0, {1, 1, 1, 1, 0, 0, 0, 0}},
      {"the Device Mover", kUtilityDialogWindowType, {0, 0, 0, 0, 1, 0, 1, 1}},
      {"the Device Sorter", kDeviceSorterWindowType, {1, 1, 0, 0, 0, 0, 0, 0}},
  };
  for (const Row& row : rows) EXPECT_EQ(Enabled(row.type), row.enabled) << row.front;
}

TEST_F(UtilityShell, CommandsReachTheirRooms) {
  struct Row {
    uint16_t command;
    uint8_t handled;
    std::vector<std::string> calls;
  };
  // The second column is the shell's answer: 0 leaves the command to the kit, 1 means it is dealt
  // with. 299 is answered with 1 although no handler is called.
  const Row rows[] = {
      {kUtilityExitCommand, 0, {}},  // the kit's standard quit
      {kDeviceMoverCommand, 1, {"mover"}},
      {1102, 1, {"1102"}},
      {299, 1, {}},
  };
  for (const Row& row : rows) {
    // Emptied for each row, because the comparison is with the whole log.
    gCalls.clear();
    MenuCommandRecord record{};
    record.kind = kMenuCommandKind;
    record.command = row.command;
    EXPECT_EQ(DispatchUtilityCommand(nullptr, &record), row.handled) << row.command;
    EXPECT_EQ(gCalls, row.calls) << row.command;
  }
}

TEST_F(UtilityShell, DocumentsHandedOverGoByTypeAndContents) {
  FSSpec current = Spec("current.SLB");
  ASSERT_EQ(CreateSymbolLibraryFile(&current, nullptr), noErr);
  // Forty bytes of 3 do not make a library of today, so this file goes to the old library
  // conversion, while the one just created goes to sorting. The extension alone does not separate
  // the two.
  WriteWholeFile(scratch_.File("old.slb"), std::string(40, '\x03'));
  // A single letter is no valid sheet or ASCII library, so this file and parts.asc are told by
  // their extensions.
  WriteWholeFile(scratch_.File("a.SCM"), "x");
  WriteWholeFile(scratch_.File("parts.asc"), "x");
  WriteWholeFile(scratch_.File("design.SPR"), "x");
  for (const char* name : {"current.SLB", "old.slb", "a.SCM", "parts.asc", "design.SPR"}) {
    FSSpec spec = Spec(name);
    EXPECT_TRUE(OpenUtilityDocuments(&spec));
  }
  // Five files give four calls: design.SPR has no conversion, yet handing it over is still
  // answered with true.
  EXPECT_EQ(gCalls,
            (std::vector<std::string>{"sort current.SLB", "old library old.slb", "sheet a.SCM", "ascii parts.asc"}));
}

// A file handed over that the utility cannot take is named in one message
// with what is wrong; none is passed over without a word.
TEST_F(UtilityShell, AHandedOverFileItCannotTakeIsNamedWithWhatIsWrong) {
  ::mkdir(scratch_.File("folder.SLB").c_str(), 0755);
  WriteWholeFile(scratch_.File("design.SPR"), "a project");
  WriteWholeFile(scratch_.File("notes.txt"), "a text");
  const struct {
    const char* name;
    const char* says;
  } cases[] = {
      {"missing.SLB", "\" could not be opened. The file was not found."},
      {"folder.SLB", "\" could not be opened. It is not a regular file (a folder, a pipe or a device)."},
      {"design.SPR", "\" could not be opened. It is not a schematic sheet, a symbol library or an ASCII library."},
      {"notes.txt", "\" could not be opened. It is not a schematic sheet, a symbol library or an ASCII library."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const size_t before = presenter_.Messages().size();
    FSSpec spec = Spec(c.name);
    EXPECT_TRUE(OpenUtilityDocuments(&spec));
    ASSERT_EQ(presenter_.Messages().size(), before + 1);
    // The expected text puts the opening quote and full path in front; each case's text begins
    // with the closing quote.
    EXPECT_EQ(presenter_.Messages().back().request.text, "\"" + FSSpecPath(spec) + c.says);
  }
  EXPECT_TRUE(gCalls.empty());
}

TEST_F(UtilityShell, DroppedFilesAreConvertedByTheirContents) {
  // Static so that the classifier below can read it without a capture, while the loop changes its
  // answer between calls.
  static OldFileKind kind = OldFileKind::none;
  commands_.classifyOldFile = [](const FSSpec*, OSErr*) { return kind; };
  // The table was already handed over in SetUp, before the classifier was set, so it is handed
  // over again.
  HandUtilityCommands(commands_);
  FSSpec spec = Spec("dropped");
  for (OldFileKind k : {OldFileKind::oldLibrary, OldFileKind::none, OldFileKind::oldSheet}) {
    kind = k;
    EXPECT_TRUE(UpdateDroppedFile(&spec, kMainFrameWindow, 1, 1));
  }
  // Three drops give two calls: the kind none converts nothing, though the drop is still answered
  // with true. It sits in the middle to show that the sheet after it is still converted.
  EXPECT_EQ(gCalls, (std::vector<std::string>{"old library dropped", "sheet dropped"}));
  ASSERT_FALSE(presenter_.StatusChanges().empty());
  EXPECT_EQ(presenter_.StatusChanges().front().text, "Updating \"dropped\"...");
  EXPECT_EQ(presenter_.StatusChanges().back().text, "");
}

}  // namespace
