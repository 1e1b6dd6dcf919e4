// The library channels: opening, switching and closing, the footprint menu,
// selecting, deleting and the purge question, the save guard, the preview,
// handed-over libraries and the File menu in library mode.
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/footprints/hooks/FootprintHooks.h"
#include "board/footprints/library/LibraryCommands.h"
#include "board/shell/app/MenuAdjust.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/FileMenu.h"
#include "tests/board/support/LibraryFixture.h"

namespace {

using namespace library_test;
using testing_platform::ReadWholeFile;
using testing_platform::WriteWholeFile;

// Adds two helpers to the library fixture that the tests below share. Each test writes its library
// files to the scratch folder, opens them on a channel, and then checks the same result from
// several sides: the channel record, the directory, the footprint menu and, where it matters, the
// bytes on disk.
class Channels : public LibraryTest {
 protected:
  // Writes the file and returns its path without opening it. Footprints are named by prefix and a
  // number from 1, so ("Two.PLB", 3, "B") yields B1, B2 and B3. Different prefixes let a test tell
  // from the menu alone which library is showing.
  std::string Library(const std::string& name, int footprints, const std::string& prefix = "FP") {
    std::string path = scratch_.File(name);
    WriteNumberedLibrary(path, footprints, prefix);
    return path;
  }
  // Item numbers are 1-based, like the ordinals. A missing menu also gives false, so a negative
  // check says something only beside a positive one for another item.
  static bool Checked(int16_t item) {
    MenuRef menu = GetMenuHandle(kFootprintMenuId);
    return menu && IsMenuItemChecked(menu, item);
  }
};

TEST_F(Channels, OpeningListsTheFootprintsAndOpeningItAgainReadsNothing) {
  std::string path = Library("Passives.PLB", 3);
  ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  EXPECT_EQ(Name(Channel()->libraryName), "Passives");
  EXPECT_EQ(MenuItems(), (std::vector<std::string>{"FP1", "FP2", "FP3"}));
  EXPECT_EQ(GetMenuTitle(GetMenuHandle(kFootprintMenuId)), "Passives");
  // Command IDs run from 6401 for the first item, so item 3 carries 6400 + 3 = 6403.
  EXPECT_EQ(GetMenuItemCommandID(GetMenuHandle(kFootprintMenuId), 3), 6403);
  // Nothing has been selected by hand here: opening by itself checks the first item, sets ordinal
  // 1 and loads that footprint's symbol.
  EXPECT_TRUE(Checked(1));
  EXPECT_EQ(Channel()->selectedOrdinal, 1);
  ASSERT_NE(Channel()->loadedSymbol, nullptr);
  EXPECT_TRUE(gMenuFlags & kFootprintMenuFlag);
  // The menu is on the bar.
  bool onBar = false;
  for (MenuRef m : GetMenuBarMenus()) onBar = onBar || GetMenuID(m) == kFootprintMenuId;
  EXPECT_TRUE(onBar);

  // The same file (in another case of its name) is not read again.
  WriteWholeFile(path, "not a library any more");
  // The file now holds text that is no library, so a second read could not produce the three names
  // counted below.
  FSSpec again = SpecOf(scratch_.File("passives.plb"));
  // The folder is copied from the open channel's spec, which leaves the case of the file name as
  // the only difference between the two specs.
  std::memcpy(again.folder, Channel()->fileSpec.folder, sizeof again.folder);
  EXPECT_TRUE(OpenFootprintLibrary(&again));
  EXPECT_EQ(DirectoryNames().size(), 3u);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(Channels, AnEmptyLibraryGivesOneDisabledItem) {
  std::string path = scratch_.File("New PCB Library.PLB");
  FSSpec spec = SpecOf(path);
  // Making the file does not put it on a channel here; the test opens it in a separate step.
  NewLibraryFile(&spec);
  ASSERT_TRUE(OpenOn(kChannelExternal2, path));
  // EMPTY is a placeholder in the menu and not a directory entry. It still has the first command
  // ID, 6401, but no entry is selected behind it, so it must stay disabled.
  EXPECT_EQ(MenuItems(), std::vector<std::string>{"EMPTY"});
  MenuRef menu = GetMenuHandle(kFootprintMenuId);
  EXPECT_FALSE(IsMenuItemEnabled(menu, 1));
  EXPECT_EQ(GetMenuItemCommandID(menu, 1), 6401);
  EXPECT_EQ(Channel()->selectedEntry, nullptr);
  // Showing the menus keeps it disabled; a library's footprints stay enabled.
  SetMenuAdjustHook(nullptr, AdjustMenus);
  AdjustMenuBar(false);
  EXPECT_FALSE(IsMenuItemEnabled(GetMenuHandle(kFootprintMenuId), 1));
  // Opening on the other channel fills the same menu again, so the disabled state of the
  // placeholder must not carry over to the real items.
  EXPECT_TRUE(OpenOn(kChannelExternal1, Library("Passives.PLB", 2)));
  AdjustMenuBar(false);
  EXPECT_TRUE(IsMenuItemEnabled(GetMenuHandle(kFootprintMenuId), 1));
  EXPECT_TRUE(IsMenuItemEnabled(GetMenuHandle(kFootprintMenuId), 2));
  // The adjust hook is global and outlives the test, so it is taken out again.
  SetMenuAdjustHook(nullptr, nullptr);
}

TEST_F(Channels, SelectionIsCutToTheCountAndZeroChangesNothing) {
  ASSERT_TRUE(OpenOn(kChannelExternal1, Library("Ics.PLB", 4)));
  // The ordinal, the check mark and the loaded symbol have to move together. Each step therefore
  // also checks that the mark has left the item that had it before.
  SelectChannelFootprint(3, true);
  EXPECT_EQ(Channel()->selectedOrdinal, 3);
  EXPECT_TRUE(Checked(3));
  EXPECT_FALSE(Checked(1));
  // With four footprints, 99 is cut to 4.
  SelectChannelFootprint(99, true);
  EXPECT_EQ(Channel()->selectedOrdinal, 4);
  EXPECT_TRUE(Checked(4));
  EXPECT_FALSE(Checked(3));
  // Zero is not raised to 1: the selection stays on 4.
  SelectChannelFootprint(0, true);
  EXPECT_EQ(Channel()->selectedOrdinal, 4);
  // The footprint menu's command selects through the dispatcher's hook.
  InstallFootprintLibraries();
  ASSERT_TRUE(gBoardShellHooks.selectChannelFootprint);
  // The hook takes a 1-based ordinal too, so 2 means FP2. Both the directory entry and the loaded
  // symbol must name it, since the selection covers the two.
  gBoardShellHooks.selectChannelFootprint(2);
  EXPECT_EQ(Name(Channel()->selectedEntry->stored.name), "FP2");
  EXPECT_EQ(Name(Channel()->loadedSymbol->name), "FP2");
}

TEST_F(Channels, DeletingKeepsTheDirectoryAndTheFileInStep) {
  std::string path = Library("Three.PLB", 3);
  ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  // The last: its predecessor becomes the tail and, reselected, the selection.
  SelectChannelFootprint(3, false);
  DeleteSelectedFootprint(true);
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"FP1", "FP2"}));
  EXPECT_EQ(Name(Channel()->directoryTail->stored.name), "FP2");
  EXPECT_EQ(Channel()->selectedOrdinal, 2);
  EXPECT_EQ(Channel()->header.symbolCount, 2);
  // The footprint count is a 16-bit value at byte 16 of the file. Reading it from disk shows that
  // the deletion was written out and not just made in memory.
  EXPECT_EQ(Get<uint16_t>(ReadWholeFile(path), 16), 2);
  // Through File > Save As in library mode, after the question.
  SelectChannelFootprint(1, false);
  // The answer has to be queued before the command runs, and it is matched by the full text of the
  // question, which opens with the selected footprint's name. The answer No leaves both remaining
  // entries.
  Answer("FP1...Are you sure you wish to delete this item from the current library?", false);
  DeleteLibraryFootprintCommand();
  EXPECT_EQ(DirectoryNames().size(), 2u);
  Answer("FP1...Are you sure you wish to delete this item from the current library?", true);
  DeleteLibraryFootprintCommand();
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"FP2"});
  EXPECT_EQ(Channel()->selectedOrdinal, 1);  // its successor
  EXPECT_EQ(MenuItems(), std::vector<std::string>{"FP2"});
  // The only one: an empty directory.
  DeleteSelectedFootprint(true);
  // With the last entry gone, the tail, the selection and the header's count must all be reset
  // together, or the channel would still refer to an entry that no longer exists.
  EXPECT_TRUE(DirectoryNames().empty());
  EXPECT_EQ(Channel()->directoryTail, nullptr);
  EXPECT_EQ(Channel()->header.symbolCount, 0);
  EXPECT_EQ(Channel()->selectedEntry, nullptr);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(Channels, ARenameOrDeleteThatCannotBeWrittenChangesNothing) {
  std::string path = Library("Stuck.PLB", 2);
  ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  // Taken before the writes start to fail, so that it holds the intact file for the byte
  // comparison at the end.
  const std::string before = ReadWholeFile(path);
  // Declared after the library has been written and opened, so the rename and the deletion below
  // are what meet the full disk.
  testing_platform::FailingWrites failing(0, true);
  SelectChannelFootprint(1, false);
  // The dialog is scripted before the rename opens it: the new name goes into item 3, then item 1
  // is hit.
  presenter_.ExpectDialog(kFootprintNameDialogId).Paste(3, "NEWNAME").Hit(1);
  RenameLibraryFootprint();
  DeleteSelectedFootprint(true);
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"FP1", "FP2"}));
  // FP1 is the head of the directory and the entry being renamed. A flag left set here would mark
  // a change that never reached the file.
  EXPECT_FALSE(EntryFlag(Channel()->directoryHead, kEntryNameChanged));
  EXPECT_EQ(MenuItems(), (std::vector<std::string>{"FP1", "FP2"}));
  EXPECT_EQ(ReadWholeFile(path), before);
  // Each failure is reported once, by the library's name and the cause.
  const std::string message = "\"" + FSSpecPath(Channel()->fileSpec) + "\" could not be written. The disk is full.";
  // Two operations fail, the rename and the deletion, so two messages are due. The single dialog
  // counted below is the rename's own.
  ASSERT_EQ(presenter_.Messages().size(), 2u);
  for (const auto& m : presenter_.Messages()) EXPECT_EQ(m.request.text, message);
  EXPECT_TRUE(presenter_.Dialogs().size() == 1);
}

// A new library that cannot be made is told by its name and the cause.
TEST_F(Channels, ANewLibraryThatCannotBeMadeNamesTheFile) {
  // The folder "missing" is not created in this test, so the library file has nowhere to go.
  const std::string path = scratch_.File("missing/New.PLB");
  FSSpec spec = SpecOf(path);
  NewLibraryFile(&spec);
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  const std::string& text = presenter_.Messages()[0].request.text;
  const std::string opening = "\"" + FSSpecPath(spec) + "\" could not be created. ";
  // Searching backwards from position 0 can match only at the start, so this is a prefix test. The
  // cause after the prefix is left open, except that it must not be a bare error code.
  EXPECT_EQ(text.rfind(opening, 0), 0u) << text;
  EXPECT_EQ(text.find("error code"), std::string::npos) << text;
}

TEST_F(Channels, ChannelsKeepTheirOwnLibraries) {
  // The prefixes A and B show which channel's library has filled the menu after each switch.
  ASSERT_TRUE(OpenOn(kChannelExternal1, Library("One.PLB", 2, "A")));
  ASSERT_TRUE(OpenOn(kChannelExternal2, Library("Two.PLB", 3, "B")));
  EXPECT_EQ(MenuItems(), (std::vector<std::string>{"B1", "B2", "B3"}));
  SwitchLibraryChannel(kChannelExternal1);
  EXPECT_EQ(gLibraryChannelIndex, kChannelExternal1);
  EXPECT_EQ(MenuItems(), (std::vector<std::string>{"A1", "A2"}));
  SelectChannelFootprint(2, true);
  SwitchLibraryChannel(kChannelInternal);
  // A channel without a library empties the menu and clears its flag. Closing such a channel is no
  // error but returns false.
  EXPECT_TRUE(MenuItems().empty());
  EXPECT_FALSE(gMenuFlags & kFootprintMenuFlag);
  EXPECT_FALSE(CloseLibraryChannel());  // INT has no library
  SwitchLibraryChannel(kChannelExternal1);
  EXPECT_EQ(Channel()->selectedOrdinal, 2);  // kept in its slot
  // A menu bar installed for a tool gets the footprint menu back.
  gCurrentDesign = NewBareDesign();
  InstallFootprintLibraries();
  // Installing a tool's menu bar must leave the current channel's footprints in the menu and the
  // menu on the bar.
  InstallMenuBarForTool(0, 0, 0);
  EXPECT_EQ(MenuItems(), (std::vector<std::string>{"A1", "A2"}));
  bool onBar = false;
  for (MenuRef m : GetMenuBarMenus()) onBar = onBar || GetMenuID(m) == kFootprintMenuId;
  EXPECT_TRUE(onBar);
  // Closing the external channels leaves the current one current.
  CloseExternalLibraryChannels();
  // Both external libraries are closed, yet the index still says EXT1. EXT2 has to be made current
  // before its state can be checked through Channel().
  EXPECT_EQ(gLibraryChannelIndex, kChannelExternal1);
  EXPECT_FALSE(ChannelHasLibrary(Channel()));
  UseChannel(kChannelExternal2);
  EXPECT_FALSE(ChannelHasLibrary(Channel()));
  EXPECT_TRUE(MenuItems().empty());
}

TEST_F(Channels, AVersion800LibraryAsksBeforeItIsOpened) {
  std::string current = Library("Current.PLB", 1, "C");
  std::string old = Library("Old.PLB", 2, "O");
  std::string bytes = ReadWholeFile(old);
  // The version is in the first two bytes of the file. Overwriting them with 800 turns an ordinary
  // library into one that raises the question.
  uint16_t v800 = 800;
  std::memcpy(bytes.data(), &v800, 2);
  WriteWholeFile(old, bytes);
  ASSERT_TRUE(OpenOn(kChannelExternal1, current));
  Answer("WARNING:  If you open this library, it will no longer be usable under version 3.2!", false);
  // The question comes before the channel gives up its library: after No, the name and the menu
  // are still those of Current.
  EXPECT_FALSE(OpenOn(kChannelExternal1, old));
  EXPECT_EQ(Name(Channel()->libraryName), "Current");
  EXPECT_EQ(MenuItems(), std::vector<std::string>{"C1"});
  Answer("WARNING:  If you open this library, it will no longer be usable under version 3.2!", true);
  // The same call with Yes replaces Current on the channel, so the menu goes from C1 to O1 and O2.
  EXPECT_TRUE(OpenOn(kChannelExternal1, old));
  EXPECT_EQ(MenuItems(), (std::vector<std::string>{"O1", "O2"}));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(Channels, SavingFromTheEditorNeedsALibraryOnAnExternalChannel) {
  int saves = 0;
  // The hook's lambda captures nothing, so it reaches the local count through a static pointer.
  // The pointer is assigned in a separate statement because a static initializer would run only
  // once, and a repeated run would keep the address of an old local.
  static int* counter = nullptr;
  counter = &saves;
  gFootprintHooks.saveSymbolToLibrary = [](bool) {
    ++*counter;
    return true;
  };
  // The guard looks at the channel first and at its library second. That is why this call and the
  // one on EXT2 are refused with different messages.
  EXPECT_FALSE(SaveEditorToLibrary(false));
  EXPECT_EQ(Shown().back(),
            "The Contents of this edit window can only be saved to a Library which is open on "
            "either EXT1 or EXT2.");
  UseChannel(kChannelExternal2);
  EXPECT_FALSE(SaveEditorToLibrary(true));
  EXPECT_EQ(Shown().back(),
            "The Contents of this edit window can not be saved because there is no Open Library "
            "connected to the current channel.");
  // Neither refusal may have reached the save hook.
  EXPECT_EQ(saves, 0);
  ASSERT_TRUE(OpenOn(kChannelExternal2, Library("Target.PLB", 1)));
  EXPECT_TRUE(SaveEditorToLibrary(false));
  EXPECT_EQ(saves, 1);
}

TEST_F(Channels, ThePreviewFitsTheFootprintIntoTheBox) {
  LoadedSymbol s{};
  s.elements = NewHandle(2 * kElementSize);
  // This points straight into the handle's block, so the checks after the fitting read the scaled
  // elements in place.
  auto* e = reinterpret_cast<DesignElement*>(HandleData(s.elements));
  e[0] = Element(1, Pt(500, 500), 60, 30, 0, 0, 1, 2);  // bounds 469..531
  e[1] = Element(7, Pt(600, 2469), 10, 0, 0, 0, 0, 21);
  // The order is top, left, bottom, right. The right edge of 2531, less the left edge of 469 of
  // the first element, gives the width of 2062. The height is only 610 - 469 = 141, so the width
  // decides the scale.
  e[1].bounds = Rect{590, 2400, 610, 2531};
  s.elementCount = 2;
  FitLoadedSymbolToPreview(&s, kChannelPreviewBox, kChannelPreviewOrigin);
  // Width 2062: divisor 2062 x 10 / 42 = 490.
  EXPECT_EQ(e[0].bounds.left, 4);
  // The leftmost edge is subtracted, the rest is multiplied by 10, divided by 490 and rounded, and
  // the left margin of 4 is added. For 500 that is 31 x 10 = 310, 310 / 490 = 0.63, rounded to 1,
  // so 5.
  EXPECT_EQ(e[0].point.h, int16_t(std::lround(310.0 / 490) + 4));
  EXPECT_EQ(e[0].param[0], int16_t(std::lround(600.0 / 490)));  // 1
  // (2531 - 469) x 10 = 20620, and 20620 / 490 = 42.08 rounds to 42, giving 46 with the margin.
  // The divisor was cut from 490.95 to 490, which makes the quotient slightly too large, so the
  // check against the box's right edge matters.
  EXPECT_EQ(e[1].bounds.right, int16_t(std::lround(20620.0 / 490) + 4));
  EXPECT_LE(e[1].bounds.right, kChannelPreviewBox.right);
  EXPECT_EQ(e[0].bounds.top, 190);
  // A small footprint is never enlarged more than 10 / 8.
  DesignElement small = Element(1, Pt(0, 0), 8);
  small.bounds = Rect{0, 0, 16, 16};
  // With the divisor 8 a size of 16 becomes 16 x 10 / 8 = 20.
  ScaleElementForPreview(&small, 8, Point{0, 0});
  EXPECT_EQ(small.bounds.right, 20);
  FreeLoadedSymbol(&s, true);
}

TEST_F(Channels, ALibraryHandedOverOpensOnExt1) {
  std::string path = Library("Handed.PLB", 2);
  ASSERT_TRUE(OpenOn(kChannelExternal1, Library("Before.PLB", 1, "X")));
  // INT is made current while EXT1 still holds Before, so the handover has to change the channel
  // and also replace the library it finds there.
  UseChannel(kChannelInternal);
  FSSpec spec = SpecOf(path);
  OpenHandedLibrary(&spec);
  EXPECT_EQ(gLibraryChannelIndex, kChannelExternal1);
  EXPECT_EQ(Name(Channel()->libraryName), "Handed");
  // The slot is read directly as well as through Channel(), so that an update reaching only one of
  // the two would show.
  EXPECT_EQ(Name(HandleAs<LibraryChannel>(gLibraryChannelSlots[1])->libraryName), "Handed");
  EXPECT_EQ(MenuItems(), (std::vector<std::string>{"FP1", "FP2"}));
}

TEST_F(Channels, CloseInLibraryModeClosesTheLibraryAndEndsTheMode) {
  ASSERT_TRUE(OpenOn(kChannelExternal1, Library("Mode.PLB", 2)));
  gCurrentDesign = NewBareDesign();
  InstallFootprintLibraries();
  // Set by hand, because opening a library does not start library mode.
  Channel()->editingLibrary = 1;
  // In library mode command 2203 acts on the library: its file is closed, the symbol is dropped,
  // the menu is emptied and the mode ends, in the current channel and in its slot.
  DoFileMenu(kDesignWindowKind, 2203, nullptr);
  EXPECT_FALSE(ChannelHasLibrary(Channel()));
  EXPECT_EQ(Channel()->editingLibrary, 0);
  EXPECT_EQ(Channel()->loadedSymbol, nullptr);
  EXPECT_TRUE(MenuItems().empty());
  EXPECT_EQ(HandleAs<LibraryChannel>(gLibraryChannelSlots[1])->fileRef, 0);
  EXPECT_EQ(Channel()->placementRotation, 1);
}

// Library mode comes with a library a person makes on EXT1 or EXT2 (Libs >
// New...): File > New then makes a footprint. A library opened (Libs >
// Open...) or handed over by the desktop is there to place from, as is one
// whose cell is chosen; INT and a channel without a library stay out of it;
// leaving the channel or closing the library ends it.
int gNewFootprintRequests = 0;

// Each row of the table gives a way to reach a channel, whether a library should then be open
// there, and whether library mode should be on. The rows run through one loop that starts from
// cleared channels, so no row depends on an earlier one.
TEST_F(Channels, OnlyALibraryMadeOnAnExternalChannelIsWorkedOn) {
  InstallFootprintLibraries();
  // The lambda can count without a capture because the counter is at namespace level.
  gBoardShellHooks.newFootprintEditor = [] { ++gNewFootprintRequests; };
  gCurrentDesign = NewBareDesign();
  const std::string existing = Library("Kept.PLB", 2);
  enum How { kMade, kOpened, kCellChosen, kHanded, kMadeLeftAndBack };
  struct Case {
    const char* what;
    int16_t channel;
    How how;
    bool withLibrary;
    bool libraryMode;
  } cases[] = {
      {"made on EXT1", kChannelExternal1, kMade, true, true},
      {"made on EXT2", kChannelExternal2, kMade, true, true},
      {"opened on EXT2", kChannelExternal2, kOpened, true, false},
      {"EXT1's cell chosen", kChannelExternal1, kCellChosen, true, false},
      {"made on EXT1, INT's cell chosen and EXT1's again", kChannelExternal1, kMadeLeftAndBack, true, false},
      {"EXT2's cell chosen without a library", kChannelExternal2, kCellChosen, false, false},
      {"INT's cell chosen", kChannelInternal, kCellChosen, false, false},
      {"handed over", kChannelExternal1, kHanded, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ClearChannels();
    gNewFootprintRequests = 0;
    FSSpec spec = SpecOf(existing);
    switch (c.how) {
      case kMade:
        UseChannel(c.channel);
        // The file selector's reply and the prompt it must show are queued before the command that
        // opens it.
        files_.SaveFile(scratch_.File("New.PLB")).ExpectPrompt("Create Library:");
        EXPECT_EQ(DoLibraryCommand(6601), 1);
        break;
      case kOpened:
        UseChannel(c.channel);
        files_.OpenFile(existing).ExpectPrompt("Select Library");
        EXPECT_EQ(DoLibraryCommand(6602), 1);
        break;
      case kCellChosen:
        if (c.withLibrary) {
          ASSERT_TRUE(OpenOn(c.channel, existing));
        }
        // The test first moves to a different channel, so that the hook makes a real switch: by
        // way of EXT1 when INT is the target, otherwise by way of INT.
        UseChannel(c.channel == kChannelInternal ? kChannelExternal1 : kChannelInternal);
        EXPECT_EQ(Channel()->editingLibrary, 0);
        gBoardEditingHooks.switchLibraryChannel(c.channel);
        break;
      case kHanded:
        // No channel is chosen beforehand; the handover itself must end on EXT1, which the index
        // check after the switch confirms.
        OpenHandedLibrary(&spec);
        break;
      case kMadeLeftAndBack:
        UseChannel(c.channel);
        files_.SaveFile(scratch_.File("New.PLB")).ExpectPrompt("Create Library:");
        EXPECT_EQ(DoLibraryCommand(6601), 1);
        EXPECT_EQ(Channel()->editingLibrary, 1);
        // Leaving the channel ends the mode at once, and coming back does not restore it, although
        // the library is still open. The row therefore expects a library but no library mode.
        gBoardEditingHooks.switchLibraryChannel(kChannelInternal);
        EXPECT_EQ(Channel()->editingLibrary, 0);
        gBoardEditingHooks.switchLibraryChannel(c.channel);
        break;
    }
    ASSERT_EQ(gLibraryChannelIndex, c.channel);
    EXPECT_EQ(ChannelHasLibrary(Channel()), c.withLibrary);
    EXPECT_EQ(Channel()->editingLibrary, c.libraryMode ? 1 : 0);
    // The current channel and its slot must agree on the mode, or a later switch could bring back
    // a stale value.
    EXPECT_EQ(HandleAs<LibraryChannel>(gLibraryChannelSlots[c.channel])->editingLibrary, Channel()->editingLibrary);
    if (c.libraryMode) {
      // In library mode File > New must ask for exactly one new footprint; the counter was reset
      // at the start of the row.
      DoFileMenu(kDesignWindowKind, 2201, nullptr);
      EXPECT_EQ(gNewFootprintRequests, 1);
      // Closed however (Close All closes the channels one by one), the
      // library takes its mode with it.
      CloseLibraryChannel();
      EXPECT_EQ(Channel()->editingLibrary, 0);
    }
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  gBoardShellHooks.newFootprintEditor = nullptr;
  // Hooks are global. This one goes back to the value a fresh BoardEditingHooks has, so later
  // tests do not run with the one installed here.
  gBoardEditingHooks.switchLibraryChannel = BoardEditingHooks{}.switchLibraryChannel;
}

// ---- The purge question of the placement preparation --------------------------------------

class Purge : public Channels {
 protected:
  // A library whose footprint `damaged` (1-based) has a block without its tag.
  std::string DamagedLibrary(int count, int damaged) {
    std::string path = Library("Purge.PLB", count);
    std::string bytes = ReadWholeFile(path);
    // Entries are of fixed size and follow one another, so footprint 2 starts one kPlbEntrySize
    // after the directory's start.
    size_t entry = size_t(kPlbDirectoryOffset + (damaged - 1) * kPlbEntrySize);
    // The entry holds the file offset of its footprint's block as a 32-bit value at byte 32.
    size_t block = size_t(Get<int32_t>(bytes, entry + 32));
    // Only the block is changed. The directory stays intact, so the library opens and lists every
    // footprint, and the damage comes to light when the block is read.
    bytes[block + 20] = 'X';
    WriteWholeFile(path, bytes);
    return path;
  }
  void Open(const std::string& path, int damagedFirst) {
    (void)damagedFirst;
    // ASSERT_TRUE returns without a value when it fails, so it can be used only in a function
    // returning void.
    ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  }
  static constexpr const char* kQuestion = "Do you wish to purge this damaged library object from the current library?";
};

TEST_F(Purge, NoOnTheLastFootprintEndsTheQuestion) {
  Open(DamagedLibrary(2, 2), 0);
  SelectChannelFootprint(2, true);
  FreePlacementBuffer();
  Answer(kQuestion, false);
  // The damaged block raises the question here. After No the selection would move to the next
  // footprint, but 2 is the last of two, so it is cleared instead, and the check mark goes with
  // it.
  PrepareChannelPlacement(nullptr);
  EXPECT_EQ(Channel()->selectedEntry, nullptr);
  EXPECT_FALSE(Checked(2));
  // Idle ticks after it ask nothing (an unexpected question would be a failure).
  for (int i = 0; i < 3; ++i) PrepareChannelPlacement(nullptr);
  EXPECT_TRUE(PlacementBufferEmpty());
  // No removes nothing: the damaged footprint stays in the directory.
  EXPECT_EQ(DirectoryNames().size(), 2u);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  // Choosing a sound footprint places it again.
  SelectChannelFootprint(1, true);
  PrepareChannelPlacement(nullptr);
  EXPECT_FALSE(PlacementBufferEmpty());
  // The description is \F. and the footprint's name, followed by three tabs.
  EXPECT_EQ(PStrToString(gPlacementBuffer.description), "\\F.FP1\t\t\t");
  EXPECT_EQ(gPlacementBuffer.elementCount, 4);
  // Layers count down from the top bit: layer 1 is 0x80, and layer 2 is one bit lower at 0x40.
  EXPECT_EQ(gPlacementBuffer.elementLayers[0], 0x40);  // layer 2
  EXPECT_EQ(gPlacementBuffer.textLayers[0], 0x80);     // layer 1
}

TEST_F(Purge, NoMovesOnAndYesDeletes) {
  Open(DamagedLibrary(3, 1), 1);
  FreePlacementBuffer();
  Answer(kQuestion, false);
  PrepareChannelPlacement(nullptr);
  // This time a footprint follows the damaged one, so No moves the selection from 1 to 2.
  EXPECT_EQ(Channel()->selectedOrdinal, 2);
  PrepareChannelPlacement(nullptr);  // the next one reads
  EXPECT_FALSE(PlacementBufferEmpty());
  FreePlacementBuffer();
  // The earlier No is not remembered. Choosing the damaged footprint again and preparing it brings
  // the question back, this time answered with Yes.
  SelectChannelFootprint(1, true);
  FreePlacementBuffer();
  Answer(kQuestion, true);
  PrepareChannelPlacement(nullptr);
  // Yes deletes the entry from the directory and rebuilds the menu, so both lists start at FP2.
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"FP2", "FP3"}));
  EXPECT_EQ(MenuItems(), (std::vector<std::string>{"FP2", "FP3"}));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace
