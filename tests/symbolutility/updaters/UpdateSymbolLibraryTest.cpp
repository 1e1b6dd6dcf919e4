// File > Update Library... as a person meets it: the messages for files that
// are not old libraries, the name offered, the refusal to write over the
// original, and the question for a damaged item.
#include <gtest/gtest.h>

#include "platform/core/Resources.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "symbolutility/updaters/LibraryUpdater.h"
#include "symbolutility/updaters/UpdaterCommands.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/symbolutility/updaters/OldLibraryFixtures.h"
#include "tests/symbolutility/updaters/OldSheetFixtures.h"

using namespace old_library;
using testing_platform::ReadWholeFile;
using testing_platform::WriteWholeFile;

namespace {

std::vector<uint8_t> ToBytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Each test gets its own scratch folder, scripted dialogs and scripted file prompts. A test writes
// files through Write, scripts the answers it wants, runs the command, and then looks at the
// recorded messages and at the files left in the folder.
class UpdateSymbolLibraryCommand : public ::testing::Test {
 protected:
  // The confirmation dialog's layout is the utility's own.
  void SetUp() override {
    // The resource program is state shared beyond this fixture, so the earlier value is kept here
    // and put back by TearDown. Without that, later tests in the same run would look up their
    // resources under "symbolutility".
    previous_ = ResourceProgram();
    SetResourceProgram("symbolutility");
  }
  void TearDown() override { SetResourceProgram(previous_); }
  // Puts the bytes in the scratch folder and returns a spec for them. A failure is reported with
  // EXPECT because gtest's ASSERT macros return without a value and so cannot be used in a
  // function that returns one.
  FSSpec Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteWholeFile(scratch_.File(name), std::string(bytes.begin(), bytes.end()));
    FSSpec spec{};
    EXPECT_EQ(FSMakeFSSpecFromPath(scratch_.File(name), &spec), noErr);
    return spec;
  }
  // Counts the entries by reading the file with the reader for today's libraries, so a count also
  // shows that the written file is readable. If it is not, the damage reason is added to the
  // failure.
  size_t NewEntries(const std::string& name) {
    FSSpec spec{};
    EXPECT_EQ(FSMakeFSSpecFromPath(scratch_.File(name), &spec), noErr);
    PlbHeader header{};
    std::vector<SymbolLibraryEntry> entries;
    EXPECT_EQ(ReadSymbolLibraryFile(&spec, &header, &entries), noErr) << LibraryDamageReason();
    return entries.size();
  }
  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
  // Takes the address of presenter_, which therefore has to stay declared above it: members are
  // constructed in order of declaration and destroyed in reverse.
  testing_platform::ScriptedFiles files_{&presenter_};
  std::string previous_;
};

// Each message names the file. Only a file that reads as a library of today
// is already updated: an old header with a newer version, a sheet or a
// damaged library under a library's name is not.
TEST_F(UpdateSymbolLibraryCommand, FilesThatHoldNothingToUpdateAreToldByNameWithoutADialog) {
  FSSpec today{};
  ASSERT_EQ(FSMakeFSSpecFromPath(scratch_.File("Today.SLB"), &today), noErr);
  ASSERT_EQ(NewSymbolLibrary(&today), noErr);
  std::string damaged = ReadWholeFile(scratch_.File("Today.SLB"));
  damaged.resize(damaged.size() + 40, '\0');  // the header's length no longer the file's
  // A real sheet is saved under a library's name, so a check that went by the extension alone
  // would give the wrong message. The record in memory is disposed of once the file exists, as the
  // cases need only the file.
  sheet_fixture::SmallSheet small = sheet_fixture::BuildSmallSheet();
  FSSpec sheet{};
  ASSERT_EQ(FSMakeFSSpecFromPath(scratch_.File("Sheet.SLB"), &sheet), noErr);
  ASSERT_TRUE(SafeSaveSchematic(small.sheet, &sheet, true));
  DisposeSheetRecord(small.sheet);
  // The first four cases build an old library of the given version; with 848 and no items the
  // complaint is about the missing items and no longer about the kind of file. For the others
  // version is 0 and the bytes come from the files prepared above, so their empty flag has no
  // effect.
  const struct {
    const char* name;
    uint16_t version;  // an old library's bytes of that version, or none (0)
    bool empty;
    std::string message;
  } cases[] = {{"Old.SLB", 799, false, kNotOldLibraryMessage},
               {"Old.SLB", 849, false, kNotOldLibraryMessage},
               {"Old.SLB", 863, false, kNotOldLibraryMessage},
               {"Old.SLB", 848, true, kLibraryHasNoItemsMessage},
               {"Today.SLB", 0, false, kAlreadyUpdatedMessage},
               {"Sheet.SLB", 0, false, kNotOldLibraryMessage},
               {"Damaged.SLB", 0, false, "The library is damaged and cannot be read"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name + std::to_string(c.version));
    std::vector<OldItem> items;
    if (!c.empty) items.push_back(TwoPinItem("A", 1, false));
    // For "Today.SLB" and "Sheet.SLB" this writes a file's own bytes back over it, which leaves
    // the content as it was and yields the spec. "Old.SLB" is replaced in each case that uses it.
    FSSpec spec = c.version ? Write(c.name, LibraryBytes(c.version, items))
                  : std::string(c.name) == "Damaged.SLB"
                      ? Write(c.name, std::vector<uint8_t>(damaged.begin(), damaged.end()))
                      : Write(c.name, ToBytes(ReadWholeFile(scratch_.File(c.name))));
    // Messages pile up in the presenter over the whole loop, so the count before the call is what
    // shows that this case added exactly one. The ASSERT also guards the back() below from an
    // empty list.
    size_t shown = presenter_.Messages().size();
    UpdateSymbolLibrary(&spec);
    ASSERT_EQ(presenter_.Messages().size(), shown + 1);
    const std::string& text = presenter_.Messages().back().request.text;
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix: the message must open with the quoted path.
    EXPECT_EQ(text.rfind("\"" + FSSpecPath(spec) + "\" could not be updated. ", 0), 0u) << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
  }
  // The refusal has to come before the user is asked where to save, so no file dialog may have
  // been opened for these cases.
  EXPECT_TRUE(files_.FileDialogs().empty());
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(UpdateSymbolLibraryCommand, TheOriginalIsNeverTheNewFile) {
  const std::vector<uint8_t> old = LibraryBytes(848, {TwoPinItem("A", 1, false)});
  FSSpec spec = Write("Parts.SLB", old);
  // The scripted user picks the original itself, although the dialog offers another name:
  // "Parts.SLB" leads to "Parts.v36.SLB", with the version put before the extension.
  files_.SaveFile(scratch_.File("Parts.SLB")).ExpectPrompt("Create Library:").ExpectName("Parts.v36.SLB");
  UpdateSymbolLibrary(&spec);
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, "\"" + FSSpecPath(spec) + "\": " + kSaveOverOriginalMessage);
  // Comparing every byte shows that the original was not truncated or opened for writing before
  // the refusal.
  EXPECT_EQ(ReadWholeFile(scratch_.File("Parts.SLB")), std::string(old.begin(), old.end()));
  EXPECT_TRUE(files_.Failures().empty());
}

TEST_F(UpdateSymbolLibraryCommand, ADamagedItemIsAskedAboutByName) {
  OldItem bad = TwoPinItem("BROKEN", 2, false);
  bad.elements[0].data = {1, 2, 3};  // a RECT with data words
  FSSpec spec = Write("Old.SLB", LibraryBytes(848, {TwoPinItem("A", 1, false), bad}));
  // The answers are scripted before the command runs, since both the file prompt and the question
  // come up inside UpdateSymbolLibrary.
  files_.SaveFile(scratch_.File("New.SLB"));
  presenter_.ExpectDialog(kConfirmationDialogId)
      .ExpectText(3, "The item named \"BROKEN\" is damaged.  Continue updating?")
      .ExpectText(1, "Continue")
      .Hit(1);
  UpdateSymbolLibrary(&spec);
  // Two items went in and one comes out: choosing Continue leaves out "BROKEN" and still writes
  // the library with "A".
  EXPECT_EQ(NewEntries("New.SLB"), 1u);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();

  // Cancelled: nothing is written.
  files_.SaveFile(scratch_.File("Other.SLB"));
  presenter_.ExpectDialog(kConfirmationDialogId).Hit(2);
  UpdateSymbolLibrary(&spec);
  FSSpec other{};
  ASSERT_EQ(FSMakeFSSpecFromPath(scratch_.File("Other.SLB"), &other), noErr);
  EXPECT_FALSE(FSpExists(&other));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(UpdateSymbolLibraryCommand, OldLibrariesAreToldByTheirContents) {
  FSSpec current{};
  ASSERT_EQ(FSMakeFSSpecFromPath(scratch_.File("Current.SLB"), &current), noErr);
  ASSERT_EQ(CreateSymbolLibraryFile(&current, nullptr), noErr);
  // The Write calls run while the table is being built, so all of its files exist before the loop
  // starts.
  const struct {
    const char* what;
    FSSpec spec;
    OldFileKind kind;
  } cases[] = {
      {"an old library of any name", Write("old.dat", LibraryBytes(816, {}, 0)), OldFileKind::oldLibrary},
      {"a library of today", current, OldFileKind::none},
      {"a file of 22 bytes", Write("Short.SLB", std::vector<uint8_t>(22, 0)), OldFileKind::none},
      {"an old sheet of any name", Write("sheet.dat", old_sheet::SheetBytes(old_sheet::SmallSheet(816))),
       OldFileKind::oldSheet},
  };
  for (const auto& c : cases) {
    // Starts as something other than noErr, so the check below passes only if the call itself
    // reports success. For the missing file further down it starts as noErr for the same reason,
    // the other way round.
    OSErr err = 1;
    EXPECT_EQ(ClassifyOldFile(&c.spec, &err), c.kind) << c.what;
    EXPECT_EQ(err, noErr) << c.what;
  }
  FSSpec missing{};
  ASSERT_EQ(FSMakeFSSpecFromPath(scratch_.File("Missing.SLB"), &missing), noErr);
  OSErr err = noErr;
  // The kind is none here as it is for a readable file of another sort; the error code is what
  // tells the two apart.
  EXPECT_EQ(ClassifyOldFile(&missing, &err), OldFileKind::none);
  EXPECT_NE(err, noErr);
}

}  // namespace
