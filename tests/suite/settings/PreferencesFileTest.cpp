// The preferences file of a program: made at the first start and read at the
// next, records rewritten in memory and the file written whole or not at all,
// a damaged file kept aside, a newer file and one another copy holds left
// alone; and the remembered places of the file dialogs and the text style as
// records.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/FailureFrames.h"
#include "platform/core/Memory.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Folders.h"
#include "suite/settings/DialogLocations.h"
#include "suite/settings/PreferencesFile.h"
#include "tests/support/RecordFileChecks.h"

namespace {

using testing_platform::ReadWholeFile;
using testing_platform::WriteWholeFile;

// A small program's preferences: record 1 holds one value, record 2 a name.
constexpr const char kFileName[] = "Test.PRF";
int32_t gValue = 0;
std::string gName;

void WriteRecords(PreferencesFile* file) {
  ReplacePreferenceRecord(file, 1, &gValue, sizeof gValue);
  ReplacePreferenceRecord(file, 2, gName.data(), int32_t(gName.size()));
}

void ReadRecords(PreferencesFile* file) {
  if (Handle data = ReadPreferenceRecord(file, 1)) {
    if (GetHandleSize(data) == sizeof gValue) std::memcpy(&gValue, HandleData(data), sizeof gValue);
    DisposeHandle(data);
  }
  if (Handle data = ReadPreferenceRecord(file, 2)) {
    gName.assign(HandleData(data), size_t(GetHandleSize(data)));
    DisposeHandle(data);
  }
}

constexpr PreferenceRecordHooks kHooks{WriteRecords, ReadRecords};

class PreferencesFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitFailureFrames(0);
    Factory();
  }
  void TearDown() override {
    ClosePreferencesFile(&prefs_);
    MarkPreferencesDirty(0);
  }
  static void Factory() {
    gValue = 7;
    gName = "factory";
    MarkPreferencesDirty(0);
  }
  FSSpec Spec() const {
    FSSpec spec;
    PreferencesFilePath("Quorl", kFileName, &spec);
    return spec;
  }
  std::string Path() const { return FSSpecPath(Spec()); }
  // The program's start: its factory values, then the file.
  void Load() {
    ClosePreferencesFile(&prefs_);
    Factory();
    LoadPreferencesFile(&prefs_, Spec(), kHooks);
  }
  // The program's save: the dirty records into the image, the image to disk.
  OSErr Save() {
    if (!PreferencesFileOpen(&prefs_) || gPrefsDirty == 0) return noErr;
    OSErr err = OSErr(ArmFailureFrame([&] {
      if (gPrefsDirty & 1) ReplacePreferenceRecord(&prefs_, 1, &gValue, sizeof gValue);
      if (OSErr written = WritePreferencesImage(&prefs_)) RaiseFailure(written);
    }));
    if (!err) MarkPreferencesDirty(0);
    return err;
  }
  // The ids of the records in the file, in file order.
  std::vector<uint8_t> RecordIds() const { return record_file_checks::RecordIds(Spec()); }
  bool MessageShown(const std::string& text) const {
    for (const auto& m : presenter_.Messages())
      if (m.request.text == text) return true;
    return false;
  }
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(Spec().folder))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  testing_platform::ScratchFolder scratch_{true};
  testing_platform::ScriptedPresenter presenter_;
  PreferencesFile prefs_{FourCC("pref")};
};

TEST_F(PreferencesFileTest, TheFirstStartMakesTheFileAndTheNextReadsIt) {
  Load();
  EXPECT_EQ(FSSpecName(Spec()), kFileName);
  EXPECT_NE(std::string(Spec().folder).find("/quorl-suite/Quorl"), std::string::npos);
  EXPECT_EQ(RecordIds(), (std::vector<uint8_t>{1, 2}));
  bool shown = false;
  for (const auto& s : presenter_.StatusChanges()) shown |= s.shown && s.text == "Creating a new preferences file.";
  EXPECT_TRUE(shown);
  EXPECT_TRUE(PreferencesFileOpen(&prefs_));  // stays open
  EXPECT_EQ(gPrefsDirty, 0);

  gValue = 42;
  MarkPreferencesDirty(1);
  MarkPreferencesDirty(4);
  EXPECT_EQ(gPrefsDirty, 5);
  ASSERT_EQ(Save(), noErr);
  EXPECT_EQ(gPrefsDirty, 0);
  ClosePreferencesFile(&prefs_);
  EXPECT_FALSE(PreferencesFileOpen(&prefs_));
  std::vector<uint8_t> ids = RecordIds();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 1), 1);  // the old record 1 is gone

  Load();  // the next start: factory values, then the file
  EXPECT_EQ(gValue, 42);
  EXPECT_EQ(gName, "factory");
  EXPECT_TRUE(presenter_.Messages().empty());
}

TEST_F(PreferencesFileTest, WithoutAFileThereTheFactoryValuesStayAndNothingIsWritten) {
  // Something that is no file stands where the preferences belong.
  ASSERT_EQ(MakeFolder(Path()), noErr);
  gValue = 99;
  ClosePreferencesFile(&prefs_);
  LoadPreferencesFile(&prefs_, Spec(), kHooks);
  EXPECT_TRUE(MessageShown("Unable to open or create the preferences file."));
  EXPECT_FALSE(PreferencesFileOpen(&prefs_));
  EXPECT_EQ(gValue, 99);  // nothing was read
  // No preferences folder at all: the same message, and nothing anywhere else.
  LoadPreferencesFile(&prefs_, FSSpec{}, kHooks);
  EXPECT_FALSE(PreferencesFileOpen(&prefs_));
  int told = 0;
  for (const auto& m : presenter_.Messages())
    told += m.request.text == "Unable to open or create the preferences file.";
  EXPECT_EQ(told, 2);
}

TEST_F(PreferencesFileTest, AStaleDuplicateRecordIsFreedWhenTheRecordIsRewritten) {
  Load();
  // A record 1 left over beside the real one (an earlier write that was cut short).
  int32_t position = 0;
  ASSERT_EQ(WriteRecordById(prefs_.records, 1, 8, "stale!!!", &position), noErr);
  MarkPreferencesDirty(1);
  ASSERT_EQ(Save(), noErr);
  std::vector<uint8_t> ids = RecordIds();
  EXPECT_EQ(std::count(ids.begin(), ids.end(), 1), 1);
}

// A damaged, empty or cut-short preferences file is not silently replaced: it
// is kept beside the new one and the user is told, once.
TEST_F(PreferencesFileTest, ADamagedFileIsKeptAsABackupAndTheUserToldOnce) {
  gName = std::string(3000, 'n');  // a record 2 long enough to be cut inside
  ClosePreferencesFile(&prefs_);
  LoadPreferencesFile(&prefs_, Spec(), kHooks);
  ClosePreferencesFile(&prefs_);
  const std::string good = ReadWholeFile(Path());
  ASSERT_GT(good.size(), 3000u);
  std::string otherKind = good;
  otherKind[6] = 'x';  // the record file's kind: not "pref"
  struct Case {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"not a record file", "these are not the preferences"},
      {"cut inside a record", good.substr(0, 2000)},
      {"a record file of another kind", otherKind},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ++n;
    std::string backup = std::string(kFileName) + ".damaged" + (n > 1 ? "-" + std::to_string(n) : "");
    WriteWholeFile(Path(), c.bytes);
    size_t before = presenter_.Messages().size();
    Load();
    ASSERT_EQ(presenter_.Messages().size(), before + 1);
    EXPECT_EQ(presenter_.Messages().back().request.text,
              "The preferences file was damaged. It was kept as \"" + backup +
                  "\", and a new preferences file with the factory settings was made.");
    EXPECT_EQ(ReadWholeFile(Spec().folder + std::string("/") + backup), c.bytes);
    EXPECT_EQ(RecordIds(), (std::vector<uint8_t>{1, 2}));
    EXPECT_EQ(gValue, 7);  // the factory value
    Load();                // the next start: nothing to tell
    EXPECT_EQ(presenter_.Messages().size(), before + 1);
  }
}

// A file of a later version holds records this version does not know: it is
// never written over, and the program runs on its factory values.
TEST_F(PreferencesFileTest, ANewerFileIsLeftAloneAndTheFactoryValuesUsed) {
  Load();
  gValue = 1;
  MarkPreferencesDirty(1);
  ASSERT_EQ(Save(), noErr);
  ClosePreferencesFile(&prefs_);
  std::string newer = ReadWholeFile(Path());
  newer[5] = char(newer[5] + 1);  // the big-endian version word at 4
  WriteWholeFile(Path(), newer);
  Load();
  EXPECT_TRUE(
      MessageShown("The preferences file was written by a newer version of this program. This copy runs "
                   "with the factory settings and leaves the file as it is."));
  EXPECT_EQ(gValue, 7);  // the factory value
  EXPECT_FALSE(PreferencesFileOpen(&prefs_));
  MarkPreferencesDirty(0xFF);
  EXPECT_EQ(Save(), noErr);  // nothing open: nothing written
  EXPECT_TRUE(ReadWholeFile(Path()) == newer);
  // The lock, the lock of this program's name beside it, and the file.
  EXPECT_EQ(FolderEntries(),
            (std::vector<std::string>{std::string(".") + kFileName + ".lock",
                                      std::string(".") + kFileName + ".lock." + GetApplicationName(), kFileName}));
}

// Two running copies never share one preferences file: the one that does not
// hold it reads it and never writes it.
TEST_F(PreferencesFileTest, AnotherCopyHoldingTheFileReadsItButNeverWritesIt) {
  Load();
  gValue = 1;
  MarkPreferencesDirty(1);
  ASSERT_EQ(Save(), noErr);
  ClosePreferencesFile(&prefs_);
  const std::string kept = ReadWholeFile(Path());
  std::string lockPath = Spec().folder + std::string("/.") + kFileName + ".lock";
  int other = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);  // the other copy

  Load();
  EXPECT_TRUE(
      MessageShown("Another running copy of this program is using the preferences file. Settings changed in "
                   "this copy are not kept."));
  EXPECT_EQ(gValue, 1);  // read all the same
  EXPECT_FALSE(PreferencesFileOpen(&prefs_));
  gValue = 0;
  MarkPreferencesDirty(1);
  EXPECT_EQ(Save(), noErr);
  EXPECT_TRUE(ReadWholeFile(Path()) == kept);
  ::close(other);

  // Once the other copy has ended, the file is this copy's again.
  Load();
  gValue = 0;
  MarkPreferencesDirty(1);
  ASSERT_EQ(Save(), noErr);
  EXPECT_FALSE(ReadWholeFile(Path()) == kept);
}

// The programs of the suite share the preferences: the notice of the one
// that does not hold them names the one that does, by the lock of its name.
TEST_F(PreferencesFileTest, TheNoticeNamesTheProgramThatHoldsThePreferences) {
  Load();
  ClosePreferencesFile(&prefs_);
  const std::string lockPath = Spec().folder + std::string("/.") + kFileName + ".lock";
  // An earlier holder's name lock that nobody holds any more says nothing.
  const int stale = ::open((lockPath + ".Quorl-Old").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(stale, 0);
  ::close(stale);
  const int other = ::open(lockPath.c_str(), O_RDWR | O_CLOEXEC);
  const int name = ::open((lockPath + ".Quorl-Lamina").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(other, 0);
  ASSERT_GE(name, 0);
  ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);
  ASSERT_EQ(::flock(name, LOCK_EX | LOCK_NB), 0);
  Load();
  EXPECT_TRUE(
      MessageShown("Quorl-Lamina is running and holds the preferences file. Settings "
                   "changed in " +
                   GetApplicationName() + " are not kept; change them in Quorl-Lamina."))
      << presenter_.Messages().back().request.text;
  EXPECT_FALSE(PreferencesFileOpen(&prefs_));
  ::close(name);
  ::close(other);
}

// The file is written whole through the safe writer: a save that fails
// leaves the file as it was; a file reached through a link (a folder of
// settings kept elsewhere) stays a link.
TEST_F(PreferencesFileTest, SavesReplaceTheFileWholeOrNotAtAll) {
  Load();
  ClosePreferencesFile(&prefs_);
  std::string real = scratch_.File("dotfiles.PRF");
  ASSERT_EQ(::rename(Path().c_str(), real.c_str()), 0);
  ASSERT_EQ(::symlink(real.c_str(), Path().c_str()), 0);
  const std::string before = ReadWholeFile(real);

  Load();
  gValue = 1;
  MarkPreferencesDirty(1);
  {
    testing_platform::FailingWrites failing(0, true);
    EXPECT_NE(Save(), noErr);
  }
  EXPECT_EQ(gPrefsDirty, 1);
  EXPECT_TRUE(ReadWholeFile(real) == before);
  ASSERT_EQ(Save(), noErr);
  ClosePreferencesFile(&prefs_);
  EXPECT_TRUE(std::filesystem::is_symlink(Path()));
  Load();
  EXPECT_EQ(gValue, 1);
}

// ---- Records the programs share ----------------------------------------------------------

TEST_F(PreferencesFileTest, RememberedLocationsAreStoredWithTheirCountCheckedOnReading) {
  DialogLocation slots[4] = {};
  WriteWholeFile(scratch_.File("x.DOC"), "x");
  FSSpec a;
  FSMakeFSSpecFromPath(scratch_.File("x.DOC"), &a);
  RememberLocation(&slots[1], &a, 12);
  RememberLocation(&slots[1], &a, 0);  // 0 keeps the filter
  FSSpec recalled;
  int16_t filter = 0;
  RecallLocation(&slots[1], &recalled, &filter);
  EXPECT_EQ(FSSpecPath(recalled), scratch_.File("x.DOC"));
  EXPECT_EQ(filter, 12);
  RecallLocation(&slots[2], &recalled, &filter);
  EXPECT_TRUE(IsEmptyFileSpec(recalled));
  EXPECT_EQ(filter, 1);
  RecallLocation(nullptr, &recalled, &filter);  // no such slot
  EXPECT_TRUE(IsEmptyFileSpec(recalled));
  for (DialogLocation& slot : slots) RememberLocation(&slot, &a, 1);

  Handle flat = FlattenDialogLocations(slots, 4);
  ASSERT_NE(flat, 0);
  auto restored = [&] {
    int n = 0;
    for (const DialogLocation& l : slots) n += l.alias != 0;
    return n;
  };
  // Filter indices are not stored: the dialog takes its first.
  UnflattenDialogLocations(slots, 4, flat);
  EXPECT_EQ(restored(), 4);
  EXPECT_EQ(slots[1].filterIndex, 0);
  // A count above the table's restores the table's; a count of 0 none.
  HandleAs<int16_t>(flat)[0] = 20;
  UnflattenDialogLocations(slots, 4, flat);
  EXPECT_EQ(restored(), 4);
  HandleAs<int16_t>(flat)[0] = 0;
  UnflattenDialogLocations(slots, 4, flat);
  EXPECT_EQ(restored(), 0);
  // A block cut short keeps what was whole.
  HandleAs<int16_t>(flat)[0] = 4;
  SetHandleSize(flat, GetHandleSize(flat) / 2);
  UnflattenDialogLocations(slots, 4, flat);
  EXPECT_GT(restored(), 0);
  EXPECT_LT(restored(), 4);
  ClearDialogLocations(slots, 4);
  EXPECT_EQ(restored(), 0);
  DisposeHandle(flat);
}

TEST_F(PreferencesFileTest, ATextStyleIsStoredAsAListOfOneAndReadBack) {
  TextStyle* style = NewTextStyle(gApplicationZone, nullptr);
  ASSERT_NE(style, nullptr);
  SetStandardTextStyle(style, 0);
  SetTextStyleSize(style, 14);
  style->face = 1;
  Handle flat = FlattenTextStyle(style);
  ASSERT_NE(flat, 0);
  TextStyle* back = UnflattenTextStyle(flat);
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->size, 14);
  EXPECT_TRUE(TextStylesMatch(back, style, 7));  // font, size and face
  DisposeTextStyle(back);
  // Damaged bytes hold no style.
  SetHandleSize(flat, 3);
  EXPECT_EQ(UnflattenTextStyle(flat), nullptr);
  EXPECT_EQ(UnflattenTextStyle(0), nullptr);
  EXPECT_EQ(FlattenTextStyle(nullptr), 0);
  DisposeHandle(flat);
  DisposeTextStyle(style);
}

}  // namespace
