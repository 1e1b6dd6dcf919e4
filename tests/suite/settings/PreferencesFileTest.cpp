// The preferences file: creation with its records at the first start, reading
// at the next, rewriting of dirty records, the unreadable case, and the
// remembered places of the file dialogs.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <limits>
#include <set>

#include "board/shell/designs/DesignCreation.h"
#include "board/shell/menus/FileMenu.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/StringPool.h"
#include "tests/board/support/AppShellSupport.h"

namespace {

using PreferencesTest = AppShellTest;

// The ids of the records in the file, in file order.
std::vector<uint8_t> RecordIds(const FSSpec& spec) {
  std::vector<uint8_t> ids;
  RecordFile file{};
  if (OpenRecordFile(&spec, true, &file)) return ids;
  int32_t position = 0, size = 0;
  uint8_t id = 0;
  for (;;) {
    id = 0;  // any record
    if (NextRecord(&file, &position, &size, &id) != noErr || !position) break;
    if (id != kFreeRecordId) ids.push_back(id);
  }
  CloseRecordFile(&file, false);
  return ids;
}

FSSpec PrefsSpec() {
  FSSpec spec;
  PreferencesFilePath(&spec);
  return spec;
}

TEST_F(PreferencesTest, TheFirstStartCreatesTheFileAndTheNextReadsIt) {
  LoadPreferences();
  FSSpec spec = PrefsSpec();
  EXPECT_EQ(FSSpecName(spec), kPreferencesFileName);
  EXPECT_NE(std::string(spec.folder).find("/quorl-suite/Quorl"), std::string::npos);
  EXPECT_EQ(RecordIds(spec), (std::vector<uint8_t>{1, 2, 3, 5, 7}));
  bool shown = false;
  for (const auto& s : presenter_.StatusChanges())
    shown |= s.shown && s.text == "Creating a new preferences file.";
  EXPECT_TRUE(shown);
  ASSERT_NE(gPreferencesFile, nullptr);  // stays open
  EXPECT_EQ(gPrefsDirty, 0);

  gDesignDefaults->beepLevel = 2;
  gDesignDefaults->windowSettings.customScale = 55;
  MarkPreferencesDirty(kPrefsDefaultsBit | kPrefsNamePoolBit | kPrefsTextStyleBit);
  SavePreferences();
  EXPECT_EQ(gPreferencesFile, nullptr);
  std::vector<uint8_t> ids = RecordIds(spec);
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 1), 1);  // the old record 1 is gone
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 6), 1);  // the text style now
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 7), 1);

  // After the file is closed, changes only collect dirty bits.
  gDesignDefaults->beepLevel = 1;
  MarkPreferencesDirty(kPrefsDefaultsBit);
  SavePreferences();

  StringPool before = gDesignDefaults->namePool;
  LoadPreferences();  // the next start: factory values, then the file
  EXPECT_EQ(gDesignDefaults->beepLevel, 2);
  EXPECT_EQ(gDesignDefaults->windowSettings.customScale, 55);
  // The name pool comes from record 7, never from the stale slot of record 1.
  EXPECT_EQ(CheckStringPool(gDesignDefaults->namePool), noErr);
  EXPECT_NE(gDesignDefaults->namePool, 0);
  (void)before;
  EXPECT_TRUE(MessageShown("Unable to open or create the preferences file.") == false);
}

TEST_F(PreferencesTest, UnreadablePreferencesGiveTheMessageAndTheFactoryValues) {
  FSSpec spec = PrefsSpec();
  // Something that is no file stands where the preferences belong.
  ASSERT_EQ(MakeFolder(FSSpecPath(spec)), noErr);
  gDesignDefaults->defaultViaOD = 777;
  LoadPreferences();
  EXPECT_TRUE(MessageShown("Unable to open or create the preferences file."));
  EXPECT_EQ(gPreferencesFile, nullptr);
  EXPECT_EQ(gDesignDefaults->defaultViaOD, 50);  // the factory value
  MarkPreferencesDirty(kPrefsDefaultsBit);
  WritePreferenceRecords();  // nothing is open: nothing happens
  EXPECT_EQ(gPrefsDirty, kPrefsDefaultsBit);
}

TEST_F(PreferencesTest, AStaleDuplicateRecordIsFreedWhenTheRecordIsRewritten) {
  LoadPreferences();
  // A record 1 left over beside the real one (an earlier write that was cut short).
  int32_t position = 0;
  ASSERT_EQ(WriteRecordById(gPreferencesFile, kPrefsDefaultsRecord, 8, "stale!!!", &position),
            noErr);
  MarkPreferencesDirty(kPrefsDefaultsBit);
  SavePreferences();
  std::vector<uint8_t> ids = RecordIds(PrefsSpec());
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 1), 1);
}

TEST_F(PreferencesTest, RememberedLocationsSurviveARestartAndLeadTheFileDialogs) {
  LoadPreferences();
  ASSERT_EQ(MakeFolder(scratch_.File("boards")), noErr);
  testing_platform::WriteWholeFile(scratch_.File("boards/a.QBD"), "x");
  FSSpec chosen;
  FSMakeFSSpecFromPath(scratch_.File("boards/a.QBD"), &chosen);
  RememberDialogLocation(kDesignFileLocation, &chosen, 12);
  RememberDialogLocation(kDesignFileLocation, &chosen, 0);  // 0 keeps the filter
  EXPECT_TRUE(gPrefsDirty & kPrefsLocationsBit);
  SavePreferences();
  ResetPreferences();
  LoadPreferences();
  FSSpec recalled;
  int16_t filter = 0;
  RecallDialogLocation(kDesignFileLocation, &recalled, &filter);
  EXPECT_EQ(FSSpecPath(recalled), scratch_.File("boards/a.QBD"));
  EXPECT_EQ(filter, 0);  // filter indices are not stored: the dialog takes its first
  RecallDialogLocation(kTrackerLocation, &recalled, &filter);
  EXPECT_TRUE(IsEmptyFileSpec(recalled));
  EXPECT_EQ(filter, 1);

  testing_platform::ScriptedFiles files(&presenter_);
  files.CancelFileDialog().ExpectFolder(scratch_.File("boards")).ExpectPrompt(
      "Select Lamina document");
  FSSpec spec;
  EXPECT_FALSE(ChooseDesignFile(&spec, true));
  EXPECT_TRUE(files.Clean()) << files.Report();
}

TEST_F(PreferencesTest, StoredLocationCountsAreCheckedOnReading) {
  FSSpec a;
  FSMakeFSSpecFromPath(scratch_.File("x.QBD"), &a);
  for (int16_t slot = 0; slot < kDialogLocationCount; ++slot) RememberDialogLocation(slot, &a, 1);
  Handle flat = FlattenDialogLocations();
  ASSERT_NE(flat, 0);
  // A count above 13 restores 13 slots; a count of 0 none.
  HandleAs<int16_t>(flat)[0] = 20;
  UnflattenDialogLocations(flat);
  int restored = 0;
  for (const DialogLocation& l : gDialogLocations) restored += l.alias != 0;
  EXPECT_EQ(restored, kDialogLocationCount);
  HandleAs<int16_t>(flat)[0] = 0;
  UnflattenDialogLocations(flat);
  FSSpec recalled;
  int16_t filter = 0;
  RecallDialogLocation(0, &recalled, &filter);
  EXPECT_TRUE(IsEmptyFileSpec(recalled));
  EXPECT_EQ(filter, 1);
  // A block cut short keeps what was whole.
  HandleAs<int16_t>(flat)[0] = 13;
  SetHandleSize(flat, GetHandleSize(flat) / 2);
  UnflattenDialogLocations(flat);
  restored = 0;
  for (const DialogLocation& l : gDialogLocations) restored += l.alias != 0;
  EXPECT_GT(restored, 0);
  EXPECT_LT(restored, kDialogLocationCount);
  DisposeHandle(flat);
}

std::string PrefsPath() { return FSSpecPath(PrefsSpec()); }

std::vector<std::string> FolderEntries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A damaged, empty or cut-short preferences file is not silently replaced: it
// is kept beside the new one and the user is told, once.
TEST_F(PreferencesTest, ADamagedFileIsKeptAsABackupAndTheUserToldOnce) {
  LoadPreferences();  // a good file to damage
  SavePreferences();
  const std::string good = testing_platform::ReadWholeFile(PrefsPath());
  ASSERT_GT(good.size(), 3066u);
  std::string otherKind = good;
  otherKind[6] = 'x';  // the record file's kind: not "pref"
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a record file", "these are not the preferences"},
      {"cut inside record 1", good.substr(0, 2000)},
      {"a record file of another kind", otherKind},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    std::string backup = std::string(kPreferencesFileName) + ".damaged" +
                         (n > 1 ? "-" + std::to_string(n) : "");
    testing_platform::WriteWholeFile(PrefsPath(), c.bytes);
    size_t before = presenter_.Messages().size();
    gDesignDefaults->beepLevel = 1;
    LoadPreferences();
    ASSERT_EQ(presenter_.Messages().size(), before + 1);
    EXPECT_EQ(presenter_.Messages().back().request.text,
              "The preferences file was damaged. It was kept as \"" + backup +
                  "\", and a new preferences file with the factory settings was made.");
    EXPECT_EQ(testing_platform::ReadWholeFile(PrefsSpec().folder + std::string("/") + backup),
              c.bytes);
    EXPECT_EQ(RecordIds(PrefsSpec()), (std::vector<uint8_t>{1, 2, 3, 5, 7}));
    EXPECT_EQ(gDesignDefaults->beepLevel, 2);  // the factory value
    SavePreferences();
    LoadPreferences();  // the next start: nothing to tell
    EXPECT_EQ(presenter_.Messages().size(), before + 1);
    SavePreferences();
  }
}

// A file of a later version holds records this version does not know: it is
// never written over, and the program runs on its factory values.
TEST_F(PreferencesTest, ANewerFileIsLeftAloneAndTheFactoryValuesUsed) {
  LoadPreferences();
  gDesignDefaults->beepLevel = 1;
  MarkPreferencesDirty(kPrefsDefaultsBit);
  SavePreferences();
  std::string newer = testing_platform::ReadWholeFile(PrefsPath());
  newer[5] = char(newer[5] + 1);  // the big-endian version word at 4
  testing_platform::WriteWholeFile(PrefsPath(), newer);
  LoadPreferences();
  EXPECT_TRUE(MessageShown(
      "The preferences file was written by a newer version of this program. This copy runs "
      "with the factory settings and leaves the file as it is."));
  EXPECT_EQ(gDesignDefaults->beepLevel, 2);  // the factory value
  EXPECT_EQ(gPreferencesFile, nullptr);
  MarkPreferencesDirty(0xFF);
  SavePreferences();
  EXPECT_TRUE(testing_platform::ReadWholeFile(PrefsPath()) == newer);
  EXPECT_EQ(FolderEntries(PrefsSpec().folder),
            (std::vector<std::string>{std::string(".") + kPreferencesFileName + ".lock",
                                      kPreferencesFileName}));
}

// Two running copies never share one preferences file: the one that does not
// hold it reads it and never writes it.
TEST_F(PreferencesTest, AnotherCopyHoldingTheFileReadsItButNeverWritesIt) {
  LoadPreferences();
  gDesignDefaults->beepLevel = 1;
  MarkPreferencesDirty(kPrefsDefaultsBit);
  SavePreferences();
  const std::string kept = testing_platform::ReadWholeFile(PrefsPath());
  std::string lockPath =
      PrefsSpec().folder + std::string("/.") + kPreferencesFileName + ".lock";
  int other = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);  // the other copy

  LoadPreferences();
  EXPECT_TRUE(MessageShown(
      "Another running copy of this program is using the preferences file. Settings changed in "
      "this copy are not kept."));
  EXPECT_EQ(gDesignDefaults->beepLevel, 1);  // read all the same
  gDesignDefaults->beepLevel = 0;
  MarkPreferencesDirty(kPrefsDefaultsBit);
  SavePreferences();
  EXPECT_TRUE(testing_platform::ReadWholeFile(PrefsPath()) == kept);
  ::close(other);

  // Once the other copy has ended, the file is this copy's again.
  LoadPreferences();
  gDesignDefaults->beepLevel = 0;
  MarkPreferencesDirty(kPrefsDefaultsBit);
  SavePreferences();
  EXPECT_FALSE(testing_platform::ReadWholeFile(PrefsPath()) == kept);
}

// Values of the defaults record from a damaged or foreign file are put back
// in their ranges, as a design file's are; the factory values pass unchanged.
TEST_F(PreferencesTest, ValuesOutOfRangeAreRepairedOnReading) {
  FillFactoryDefaults();
  DefaultsRecord factory = *gDesignDefaults;
  ValidateDefaultsRecord(&factory);
  // The values no menu shows are 0 in the factory record and get their design
  // values (as every design read from a file does); nothing else changes.
  std::memcpy(factory.windowSettings.unshownValues, gDesignDefaults->windowSettings.unshownValues,
              sizeof factory.windowSettings.unshownValues);
  EXPECT_EQ(std::memcmp(&factory, gDesignDefaults, sizeof factory), 0);

  LoadPreferences();
  gDesignDefaults->trackGridStep = 2000000000;  // drawing would step past every coordinate
  gDesignDefaults->placeGridStep = -5;
  gDesignDefaults->windowSettings.customScale = 5000;
  gDesignDefaults->defaultViaLayer = 99;
  gDesignDefaults->textSuppressBelow = std::numeric_limits<double>::quiet_NaN();
  gDesignDefaults->beepLevel = 1;
  MarkPreferencesDirty(kPrefsDefaultsBit);
  SavePreferences();
  LoadPreferences();
  // Packed fields are compared by value.
  EXPECT_EQ(int32_t{gDesignDefaults->trackGridStep}, 100);
  EXPECT_EQ(int32_t{gDesignDefaults->placeGridStep}, 100);
  EXPECT_EQ(int32_t{gDesignDefaults->windowSettings.customScale}, 10);
  EXPECT_EQ(int32_t{gDesignDefaults->defaultViaLayer}, 2);
  EXPECT_EQ(double{gDesignDefaults->textSuppressBelow}, 5.0);
  EXPECT_EQ(int32_t{gDesignDefaults->beepLevel}, 1);  // in range: as stored
}

// The file is written whole through the safe writer: a save that fails
// leaves the file as it was and keeps the changes to be written; a file
// reached through a link (a folder of settings kept elsewhere) stays a link.
TEST_F(PreferencesTest, SavesReplaceTheFileWholeOrNotAtAll) {
  LoadPreferences();
  SavePreferences();
  std::string real = scratch_.File("dotfiles.PRF");
  ASSERT_EQ(::rename(PrefsPath().c_str(), real.c_str()), 0);
  ASSERT_EQ(::symlink(real.c_str(), PrefsPath().c_str()), 0);
  const std::string before = testing_platform::ReadWholeFile(real);

  LoadPreferences();
  gDesignDefaults->beepLevel = 1;
  MarkPreferencesDirty(kPrefsDefaultsBit | kPrefsTextStyleBit);
  {
    testing_platform::FailingWrites failing(0, true);
    WritePreferenceRecords();
  }
  EXPECT_EQ(gPrefsDirty, kPrefsDefaultsBit | kPrefsTextStyleBit);
  EXPECT_TRUE(testing_platform::ReadWholeFile(real) == before);
  SavePreferences();
  EXPECT_TRUE(std::filesystem::is_symlink(PrefsPath()));
  std::vector<uint8_t> ids = RecordIds(PrefsSpec());
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 6), 1);
  LoadPreferences();
  EXPECT_EQ(gDesignDefaults->beepLevel, 1);
}

}  // namespace
