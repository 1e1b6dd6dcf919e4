// The board editor's preferences: its records made at the first start and
// read at the next, rewritten when dirty, the factory values when there is no
// file, the remembered places of its file dialogs, and the defaults record's
// values put back in their ranges (the file itself is the suite's,
// tests/suite/settings).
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
#include "tests/support/RecordFileChecks.h"

namespace {

using PreferencesTest = AppShellTest;

using record_file_checks::RecordIds;

FSSpec PrefsSpec() {
  FSSpec spec;
  PreferencesFilePath(&spec);
  return spec;
}

std::string PrefsPath() { return FSSpecPath(PrefsSpec()); }

TEST_F(PreferencesTest, TheFirstStartCreatesTheFileAndTheNextReadsIt) {
  LoadPreferences();
  FSSpec spec = PrefsSpec();
  EXPECT_EQ(FSSpecName(spec), kPreferencesFileName);
  EXPECT_NE(std::string(spec.folder).find("/quorl-suite/Quorl"), std::string::npos);
  EXPECT_EQ(RecordIds(spec), (std::vector<uint8_t>{1, 2, 3, 5, 7}));
  bool shown = false;
  for (const auto& s : presenter_.StatusChanges()) shown |= s.shown && s.text == "Creating a new preferences file.";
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
  files.CancelFileDialog().ExpectFolder(scratch_.File("boards")).ExpectPrompt("Select Lamina document");
  FSSpec spec;
  EXPECT_FALSE(ChooseDesignFile(&spec, true));
  EXPECT_TRUE(files.Clean()) << files.Report();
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
