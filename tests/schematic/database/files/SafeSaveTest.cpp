// Saving sheets: one temporary file and a rename, always; a save that fails
// anywhere leaves the old file, the save count, the project's count and the
// modified bit as they were; the page setup is written in the same save, and
// a page-setup change alone keeps the file's date.
#include <gtest/gtest.h>

#include <optional>

#include <filesystem>

#include "kit/BitStrings.h"
#include "platform/core/Strings.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Printing.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/schematic/support/TestProjectLink.h"

using namespace sheet_fixture;

namespace {

// Copy of the scratch folder's path at namespace scope. RemoveTemporaryFiles is static and is
// called from probe lambdas that capture nothing, so neither can reach scratch_.
std::string gScratch;
// The (sheet number, save count) pairs handed to the project link, in call order. Both the order
// and the number of entries matter: a save that fails after counting shows up as two entries, one
// up and one back.
std::vector<std::pair<int16_t, uint32_t>> gProjectCounts;

// Fixture for saves into a scratch folder of its own. It stands in for the project through
// project_, whose sheetSaveCount hook records into gProjectCounts, and it keeps the sheets the
// tests build or read in made_, so that TearDown disposes of them even when an ASSERT ends a test
// early.
class SafeSave : public ::testing::Test {
 protected:
  void SetUp() override {
    gScratch = scratch_.Path();
    gProjectCounts.clear();
    project_.emplace();
    project_->link.sheetSaveCount = [](int16_t n, uint32_t count) { gProjectCounts.push_back({n, count}); };
  }
  void TearDown() override {
    // An ASSERT that fails leaves its test before the line that clears the probe. Cleared here
    // too, the probe can't fire during a save of a later test.
    gSheetSaveProbe = nullptr;
    project_.reset();
    // Sheets made project sheets here hold packages of their own, which a
    // project sheet's disposal leaves to its project.
    for (SheetRecord* s : made_) {
      s->projectSheetNumber = 0;
      DisposeSheetRecord(s);
    }
  }
  FSSpec Spec(const std::string& name) {
    FSSpec spec;
    FSMakeFSSpec(scratch_.Path(), name, &spec);
    return spec;
  }
  std::string Bytes(const std::string& name) { return testing_platform::ReadWholeFile(scratch_.File(name)); }
  // Counts what a save left behind in the scratch folder. It goes by the .tmp ending alone, so a
  // test must not give a sheet file that ending.
  int TemporaryFiles() const {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.Path()))
      if (entry.path().filename().string().ends_with(".tmp")) ++n;
    return n;
  }
  // Each sheet goes into made_, so a test must not dispose of it itself, or TearDown would dispose
  // of it a second time.
  SheetRecord* Small() {
    SheetRecord* sheet = BuildSmallSheet().sheet;
    made_.push_back(sheet);
    return sheet;
  }
  // A sheet saved once into name, then changed (a second text) and modified.
  SheetRecord* SavedThenChanged(const std::string& name, std::string* oldBytes) {
    SheetRecord* sheet = Small();
    FSSpec spec = Spec(name);
    EXPECT_TRUE(SafeSaveSchematic(sheet, &spec, false));
    *oldBytes = Bytes(name);
    // The sheet in memory now differs from the file by one text, so a later comparison with
    // oldBytes can tell an untouched file from a rewritten one.
    AddText(sheet, kTextLoose, "CHANGED", 0);
    MarkSheetModified(sheet);
    return sheet;
  }
  static void RemoveTemporaryFiles() {
    for (const auto& entry : std::filesystem::directory_iterator(gScratch))
      if (entry.path().filename().string().ends_with(".tmp")) std::filesystem::remove(entry.path());
  }

  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
  std::vector<SheetRecord*> made_;
  // The project the sheets made project sheets here belong to.
  std::optional<TestProjectLink> project_;
};

TEST_F(SafeSave, ASavedSheetTakesTheFileAndIsNoLongerModified) {
  SheetRecord* sheet = Small();
  sheet->stored.storedFlags = 0x0003;
  MarkSheetModified(sheet);
  FSSpec spec = Spec("small.SCM");
  ASSERT_TRUE(SafeSaveSchematic(sheet, &spec, false));
  EXPECT_FALSE(SheetIsModified(sheet));
  EXPECT_EQ(FSSpecName(sheet->fileSpec), "small.SCM");
  EXPECT_EQ(+(sheet->stored.saveCount), 1u);
  // storedFlags: the value 1 is what every save clears; the other bits stay.
  EXPECT_EQ(sheet->stored.storedFlags, 0x0002);
  EXPECT_EQ(TemporaryFiles(), 0);
  std::string bytes = Bytes("small.SCM");
  // The page setup follows the sections in the file the save wrote.
  uint32_t end = Long(bytes, 36);
  EXPECT_EQ(bytes.size(), size_t(end) + 40 + 4 + sizeof(TPrint));
  EXPECT_EQ(Word(bytes, int32_t(end) + 24), 75);
  EXPECT_EQ(sheet->printBlock.flags & kPrintBlockMustWrite, 0);
}

// A round trip: what was read must write the same bytes. The count goes from 0 to 1 in the first
// save, is read back as 1 and becomes 2 in the second, so that field is the one difference to
// expect.
TEST_F(SafeSave, ASheetSavedReadAndSavedAgainDiffersOnlyInItsSaveCount) {
  SheetRecord* sheet = Small();
  FSSpec first = Spec("first.SCM"), second = Spec("second.SCM");
  ASSERT_TRUE(SafeSaveSchematic(sheet, &first, false));
  SheetRecord* read = nullptr;
  ASSERT_EQ(OpenSchematicFile(&first, 0, &read), noErr);
  made_.push_back(read);
  ASSERT_TRUE(SafeSaveSchematic(read, &second, false));
  std::string a = Bytes("first.SCM"), b = Bytes("second.SCM");
  EXPECT_EQ(Long(a, 32 + 12), 1u);
  EXPECT_EQ(Long(b, 32 + 12), 2u);
  // Puts the second file's count back to 1. With the known difference gone, the remaining bytes
  // have to match exactly.
  PutLong(&b, 32 + 12, 1);
  EXPECT_EQ(FirstDifference(a, b), "same");
}

// Moves the failure one step further each round until a save gets through, so every point at which
// a write can fail is tried. The sheet and the file are the same ones throughout, which also shows
// that failed saves don't add up: the save that succeeds counts up by one, not by one for each
// attempt.
TEST_F(SafeSave, FailingWritesLeaveTheOldFileAndTheCounters) {
  std::string oldBytes;
  SheetRecord* sheet = SavedThenChanged("small.SCM", &oldBytes);
  sheet->projectSheetNumber = 2;
  FSSpec spec = Spec("small.SCM");
  uint32_t count = sheet->stored.saveCount;
  bool saved = false;
  int failures = 0;
  // The limit of 200 only keeps the loop finite. If no save succeeds by then, the check of saved
  // after the loop fails.
  for (int32_t after = 0; after < 200 && !saved; ++after) {
    gProjectCounts.clear();
    {
      // The failure is confined to this block, so the checks below run with writes working again.
      testing_platform::FailingWrites failing(after, true);
      saved = SafeSaveSchematic(sheet, &spec, false);
    }
    if (saved) break;
    ++failures;
    ASSERT_EQ(FirstDifference(Bytes("small.SCM"), oldBytes), "same") << "after " << after;
    ASSERT_EQ(TemporaryFiles(), 0);
    ASSERT_TRUE(SheetIsModified(sheet));
    ASSERT_EQ(uint32_t(sheet->stored.saveCount), count);
    // The project's entry was counted up and put back.
    ASSERT_EQ(gProjectCounts.size(), 2u);
    EXPECT_EQ(gProjectCounts[0].second, count + 1);
    EXPECT_EQ(gProjectCounts[1].second, count);
  }
  EXPECT_TRUE(saved);
  // Guards against a loop that proves nothing: had the first round saved, none of the checks
  // inside would have run.
  EXPECT_GT(failures, 0);
  EXPECT_FALSE(SheetIsModified(sheet));
  EXPECT_EQ(+(sheet->stored.saveCount), count + 1);
  ASSERT_FALSE(presenter_.Messages().empty());
  EXPECT_EQ(presenter_.Messages().front().request.text,
            "\"" + scratch_.File("small.SCM") + "\" could not be saved. The disk is full. " + kSaveAsHint);
}

// Here the new bytes are written completely and only the last step fails. The count and
// storedFlags must come back as well, since by then the save has already prepared them for the new
// file.
TEST_F(SafeSave, AFailedRenameLeavesTheOldFileAndTheSheetModified) {
  std::string oldBytes;
  SheetRecord* sheet = SavedThenChanged("small.SCM", &oldBytes);
  uint32_t count = sheet->stored.saveCount;
  uint16_t flags = sheet->stored.storedFlags;
  FSSpec spec = Spec("small.SCM");
  // The temporary file is gone when its rename comes.
  gSheetSaveProbe = [](int32_t point) {
    if (point == kSheetProbeBeforeRename) RemoveTemporaryFiles();
  };
  EXPECT_FALSE(SafeSaveSchematic(sheet, &spec, false));
  EXPECT_EQ(FirstDifference(Bytes("small.SCM"), oldBytes), "same");
  EXPECT_TRUE(SheetIsModified(sheet));
  EXPECT_EQ(+(sheet->stored.saveCount), count);
  EXPECT_EQ(sheet->stored.storedFlags, flags);
  EXPECT_EQ(presenter_.Messages().size(), 1u);
  // With the probe gone, the same call on the same sheet succeeds, so a failed rename leaves
  // nothing behind that stands in the way of a second try.
  gSheetSaveProbe = nullptr;
  EXPECT_TRUE(SafeSaveSchematic(sheet, &spec, false));
  EXPECT_FALSE(SheetIsModified(sheet));
}

TEST_F(SafeSave, ShortSpaceIsRefusedAndNeverWritesStraightIntoTheTarget) {
  std::string oldBytes;
  SheetRecord* sheet = SavedThenChanged("small.SCM", &oldBytes);
  FSSpec spec = Spec("small.SCM");
  std::string counted = WriteSheetBytes(sheet);
  int64_t length = Long(counted, 36);
  // The space asked for is the length of the sections rounded down to 1024, plus 2048. For a
  // length of 5000 that is 4 * 1024 + 2048 = 6144. The result is between 1025 and 2048 bytes above
  // the length, whatever the remainder.
  int64_t need = length / 1024 * 1024 + 2048;
  {
    // Fewer free bytes than needed, though enough with the old file's bytes
    // counted in: refused all the same.
    ASSERT_GT(int64_t(oldBytes.size()) + need - 1, need);
    testing_platform::FixedFreeBytes tight(need - 1);
    EXPECT_FALSE(SafeSaveSchematic(sheet, &spec, false));
  }
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, "\"" + FSSpecPath(spec) + "\": " + kNoVolumeSpaceMessage);
  EXPECT_EQ(FirstDifference(Bytes("small.SCM"), oldBytes), "same");
  EXPECT_EQ(TemporaryFiles(), 0);
  EXPECT_TRUE(SheetIsModified(sheet));
  {
    // Exactly the needed number of bytes is enough. Together with the refusal at one byte less,
    // this pins the limit from both sides.
    testing_platform::FixedFreeBytes exact(need);
    EXPECT_TRUE(SafeSaveSchematic(sheet, &spec, false));
  }
}

// A save goes over the sheet more than once, and the passes must agree on where the sections lie.
// The probe adds a text once the temporary file exists, so the later pass no longer fits the
// earlier one and the save has to stop before the rename.
TEST_F(SafeSave, SectionsThatMoveBetweenThePassesFailTheSave) {
  std::string oldBytes;
  SheetRecord* sheet = SavedThenChanged("small.SCM", &oldBytes);
  uint32_t count = sheet->stored.saveCount;
  // Static, because the probe lambda captures nothing and can only reach the sheet through storage
  // that outlives the call.
  static SheetRecord* disturbed;
  disturbed = sheet;
  gSheetSaveProbe = [](int32_t point) {
    if (point == kSheetProbeTemporaryMade) AddText(disturbed, kTextLoose, "LATE", 0);
  };
  FSSpec spec = Spec("small.SCM");
  EXPECT_FALSE(SafeSaveSchematic(sheet, &spec, false));
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(
      presenter_.Messages()[0].request.text,
      "\"" + FSSpecPath(spec) + "\" could not be saved. A diagnostic error #14 has been detected. " + kSaveAsHint);
  EXPECT_EQ(FirstDifference(Bytes("small.SCM"), oldBytes), "same");
  EXPECT_EQ(TemporaryFiles(), 0);
  EXPECT_TRUE(SheetIsModified(sheet));
  EXPECT_EQ(uint32_t(sheet->stored.saveCount), count);
}

// The third argument asks for a new name. For a project sheet the result is a copy: the sheet
// keeps its own file and is still modified, as page.SCM has not received the changes. The
// project's count goes up all the same, once, with no entry taking it back.
TEST_F(SafeSave, AProjectSheetSavedAsACopyStaysModifiedAndKeepsItsFile) {
  SheetRecord* sheet = Small();
  FSSpec original = Spec("page.SCM"), copy = Spec("page copy.SCM");
  sheet->projectSheetNumber = 3;
  sheet->fileSpec = original;
  MarkSheetModified(sheet);
  ASSERT_TRUE(SafeSaveSchematic(sheet, &copy, true));
  EXPECT_TRUE(SheetIsModified(sheet));
  EXPECT_EQ(FSSpecName(sheet->fileSpec), "page.SCM");
  ASSERT_EQ(gProjectCounts.size(), 1u);
  EXPECT_EQ(gProjectCounts[0], std::make_pair(int16_t(3), 1u));
}

// A count field holds 65,535 texts: a sheet with more is not saved rather
// than written with a count that loses some.
TEST_F(SafeSave, MoreRecordsThanACountHoldsAreNotSaved) {
  std::string oldBytes;
  SheetRecord* sheet = SavedThenChanged("small.SCM", &oldBytes);
  TextStyle* style = sheet->firstText->style;
  // The sheet already holds two texts, the small sheet's and the added one, so this makes 65,537.
  // Kept in 16 bits, that count would read back as 1.
  for (int32_t i = 0; i < 0xFFFF; ++i) NewSheetText(&sheet->firstText, &sheet->lastText)->style = style;
  FSSpec spec = Spec("small.SCM");
  EXPECT_FALSE(SafeSaveSchematic(sheet, &spec, false));
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, "\"" + FSSpecPath(spec) +
                                                       "\" could not be saved. The sheet holds more records than a "
                                                       "sheet file can keep. " +
                                                       kSaveAsHint);
  EXPECT_EQ(FirstDifference(Bytes("small.SCM"), oldBytes), "same");
  EXPECT_TRUE(SheetIsModified(sheet));
}

// ---- The page setup alone -------------------------------------------------------------------

TEST_F(SafeSave, APageSetupChangeAloneKeepsTheSectionsAndTheFileDate) {
  SheetRecord* sheet = Small();
  FSSpec spec = Spec("small.SCM");
  ASSERT_TRUE(SafeSaveSchematic(sheet, &spec, false));
  std::string before = Bytes("small.SCM");
  uint32_t end = Long(before, 36);
  // An old date that a file written just now can't have by itself, so finding it again after the
  // rewrite shows that it was carried over.
  ASSERT_EQ(FSpSetModifiedTime(&spec, 1000000), noErr);
  SetSheetPrintRecord(sheet, NewPrintRecord(), 150);
  ASSERT_EQ(SavePrintRecordInSheetFile(sheet), noErr);
  std::string after = Bytes("small.SCM");
  EXPECT_EQ(after.substr(0, end), before.substr(0, end));
  EXPECT_EQ(Word(after, int32_t(end) + 24), 150);
  int64_t modified = 0;
  ASSERT_EQ(FSpGetFileTimes(&spec, &modified, nullptr), noErr);
  EXPECT_EQ(modified, 1000000);
  EXPECT_EQ(sheet->printBlock.flags & kPrintBlockMustWrite, 0);
  EXPECT_EQ(TemporaryFiles(), 0);
}

// Fails the rewrite at both ends, first at the write and then at the rename. Each time
// kPrintBlockMustWrite has to stay set, since it is what tells a later save or close that the page
// setup still has to reach the file.
TEST_F(SafeSave, AFailedPageSetupRewriteLeavesTheFileAndTheRequest) {
  SheetRecord* sheet = Small();
  FSSpec spec = Spec("small.SCM");
  ASSERT_TRUE(SafeSaveSchematic(sheet, &spec, false));
  std::string before = Bytes("small.SCM");
  SetSheetPrintRecord(sheet, NewPrintRecord(), 150);
  {
    testing_platform::FailingWrites failing(0, true);
    EXPECT_EQ(SavePrintRecordInSheetFile(sheet), kErrDiskFull);
  }
  EXPECT_EQ(FirstDifference(Bytes("small.SCM"), before), "same");
  EXPECT_NE(sheet->printBlock.flags & kPrintBlockMustWrite, 0);
  gSheetSaveProbe = [](int32_t point) {
    if (point == kSheetProbeBeforeRename) RemoveTemporaryFiles();
  };
  // Only that an error comes back is checked here, not which one, unlike the full disk above.
  EXPECT_NE(SavePrintRecordInSheetFile(sheet), noErr);
  gSheetSaveProbe = nullptr;
  EXPECT_EQ(FirstDifference(Bytes("small.SCM"), before), "same");
  EXPECT_NE(sheet->printBlock.flags & kPrintBlockMustWrite, 0);
  EXPECT_EQ(TemporaryFiles(), 0);
}

// The page setup rewritten into a file of the other byte order follows the
// file's order, so the file reads back with it.
TEST_F(SafeSave, APageSetupRewrittenIntoAFileOfTheOtherOrderFollowsItsOrder) {
  SheetRecord* sheet = Small();
  std::string twin = TwinOf(WriteSheetBytes(sheet));
  testing_platform::WriteWholeFile(scratch_.File("twin.SCM"), twin);
  FSSpec spec = Spec("twin.SCM");
  SheetRecord* read = nullptr;
  ASSERT_EQ(OpenSchematicFile(&spec, 0, &read), noErr);
  made_.push_back(read);
  SetSheetPrintRecord(read, NewPrintRecord(), 150);
  ASSERT_EQ(SavePrintRecordInSheetFile(read), noErr);
  SheetRecord* again = nullptr;
  ASSERT_EQ(OpenSchematicFile(&spec, 0, &again), noErr);
  made_.push_back(again);
  // The scale shows whether the order was followed: 150 is 0x0096, and written the wrong way round
  // it would read back as 0x9600.
  EXPECT_EQ(again->printBlock.outputScale, 150);
  EXPECT_NE(+(again->printBlock.printRecord), 0u);
}

}  // namespace
