// The preferences file: creation with its records at the first start, reading
// at the next, rewriting of dirty records, the unreadable case, and the
// remembered places of the file dialogs.
#include <sys/stat.h>

#include <set>

#include "board/shell/menus/FileMenu.h"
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

}  // namespace
