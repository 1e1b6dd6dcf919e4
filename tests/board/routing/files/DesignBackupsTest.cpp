// Backups of the design file (the first copy and the numbered backups) and
// the settings taken from another design file.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "board/database/files/DesignFile.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/window/DesignWindow.h"
#include "board/routing/files/DesignBackups.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "platform/core/SafeWrite.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Events.h"
#include "platform/ui/Folders.h"
#include "tests/board/support/EditingTestSupport.h"

namespace {

using testing_platform::ReadWholeFile;
using testing_platform::WriteWholeFile;

constexpr const char* kOldDesign = "the design as it was";

class DesignBackupsTest : public editing_test::EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    design_ = NewDesignWindow(10);
    gCurrentDesign = design_;
    Use("board.QBD");
  }
  // The design's file becomes this one, holding the old contents.
  void Use(const char* name) {
    ASSERT_EQ(FSMakeFSSpec(scratch_.Path(), name, &design_->fileSpec), 0);
    WriteWholeFile(scratch_.File(name), kOldDesign);
    // As if the design were read from it: its save replaces it without asking.
    RememberDesignFileIdentity(design_);
  }
  std::string File(const std::string& name) { return ReadWholeFile(scratch_.File(name)); }
  bool Exists(const std::string& name) {
    FSSpec spec;
    return FSMakeFSSpec(scratch_.Path(), name, &spec) == 0 && FSpExists(&spec);
  }
  // A saved design file (not the old contents).
  bool IsSavedDesign(const std::string& name) {
    const std::string bytes = File(name);
    return bytes.size() > 100 && bytes != kOldDesign;
  }

  testing_platform::ScratchFolder scratch_;
  DesignRecord* design_ = nullptr;
};

TEST_F(DesignBackupsTest, BackupsRotateAsTheBackupCountSays) {
  // Three backups present; each row: the count kept, then what BACKUP1..3
  // hold afterwards ("" none; "design" the file before the save).
  struct Case {
    int16_t keep;
    const char* after[3];
    bool saved;
  } cases[] = {
      {3, {"design", "one", "two"}, true},
      {2, {"design", "one", ""}, true},
      {1, {"design", "", ""}, true},
      {0, {"", "", ""}, false},
  };
  for (const Case& c : cases) {
    Use("board.QBD");
    for (int n = 1; n <= 3; ++n)
      WriteWholeFile(scratch_.File(BackupFileName("board.QBD", int16_t(n))), n == 1 ? "one" : n == 2 ? "two" : "three");
    ViewState(design_)->backupsMade = 3;
    gDesignDefaults->backupsToKeep = c.keep;
    ASSERT_TRUE(RotateBackups(design_)) << c.keep;
    for (int n = 1; n <= 3; ++n) {
      const std::string name = BackupFileName("board.QBD", int16_t(n));
      const std::string expected = std::string(c.after[n - 1]) == "design" ? kOldDesign : c.after[n - 1];
      EXPECT_EQ(Exists(name), !expected.empty()) << c.keep << " " << name;
      EXPECT_EQ(File(name), expected) << c.keep << " " << name;
    }
    // With a count of 0 the design is not saved by the rotation.
    EXPECT_EQ(IsSavedDesign("board.QBD"), c.saved) << c.keep;
    EXPECT_LE(ViewState(design_)->backupsMade, std::max<int16_t>(c.keep, 0)) << c.keep;
  }
}

TEST_F(DesignBackupsTest, TwoDesignsInOneFolderKeepTheirOwnBackups) {
  EXPECT_EQ(BackupFileName("board.QBD", 1), "board.BACKUP1.qbd");
  EXPECT_EQ(BackupFileName("Panel.qbd", 3), "Panel.BACKUP3.qbd");
  EXPECT_EQ(BackupFileName("notes", 2), "notes.BACKUP2.qbd");
  gDesignDefaults->backupsToKeep = 3;
  Use("a.QBD");
  ASSERT_TRUE(RotateBackups(design_));
  Use("b.QBD");
  ASSERT_TRUE(RotateBackups(design_));
  EXPECT_EQ(File("a.BACKUP1.qbd"), kOldDesign);
  EXPECT_EQ(File("b.BACKUP1.qbd"), kOldDesign);
  EXPECT_TRUE(IsSavedDesign("a.QBD"));
  EXPECT_TRUE(IsSavedDesign("b.QBD"));
}

TEST_F(DesignBackupsTest, AFailedSaveGivesTheDesignItsFileBack) {
  gDesignDefaults->backupsToKeep = 3;
  WriteWholeFile(scratch_.File("board.BACKUP1.qbd"), "one");
  {
    testing_platform::FailingWrites full(0, true);
    EXPECT_FALSE(RotateBackups(design_));
  }
  EXPECT_EQ(File("board.QBD"), kOldDesign);
  EXPECT_FALSE(Exists("board.BACKUP1.qbd"));
  EXPECT_EQ(File("board.BACKUP2.qbd"), "one");

  Use("first.QBD");
  {
    testing_platform::FailingWrites full(0, true);
    EXPECT_FALSE(MakeFirstBackup(design_));
  }
  EXPECT_EQ(File("first.QBD"), kOldDesign);
  EXPECT_FALSE(Exists("org_first.QBD"));
}

TEST_F(DesignBackupsTest, TheFirstCopyKeepsTheFileBeforeItIsFirstOverwritten) {
  EXPECT_EQ(FirstCopyName("board.QBD", 0), "org_board.QBD");
  EXPECT_EQ(FirstCopyName("abcdefghijklmnopqrstuvwxyz0123.QBD", 1), "!org_abcdefghijklmnopqrstuvwxyz");
  ASSERT_TRUE(MakeFirstBackup(design_));
  EXPECT_EQ(File("org_board.QBD"), kOldDesign);
  EXPECT_TRUE(IsSavedDesign("board.QBD"));
  EXPECT_NE(uint32_t(ViewState(design_)->firstChangeTick), 0u);
  // A second first copy while the earlier one is there: "!" in front.
  Use("board.QBD");
  ASSERT_TRUE(MakeFirstBackup(design_));
  EXPECT_EQ(File("!org_board.QBD"), kOldDesign);
  EXPECT_EQ(File("org_board.QBD"), kOldDesign);
  // A design whose file has gone is not backed up.
  std::remove(scratch_.File("board.QBD").c_str());
  EXPECT_FALSE(MakeFirstBackup(design_));
}

TEST_F(DesignBackupsTest, SettingsComeFromAnotherDesignFile) {
  // The other design, saved with settings of its own.
  DesignRecord* other = NewDesignWindow(10);
  gCurrentDesign = other;
  other->toolLineWidth = 77;
  other->gridShown = 1;
  other->placeGridStep = 250;
  other->trackGridStep = 5;  // not among the settings that travel
  other->defaultViaOD = 66;
  other->minimumAnnularRing = 9;
  other->windowSettings.customPlaceGrid = 123;
  other->drillSymbolMode = 2;
  other->settingsCopyValue = 4242;
  Str255 label;
  CToPStr("TOP COPPER X", label);
  InternNameEntry(label, &other->dataLayerNames[3], other->labelPool);
  FSSpec otherSpec;
  ASSERT_EQ(FSMakeFSSpec(scratch_.Path(), "other.QBD", &otherSpec), 0);
  ASSERT_TRUE(SaveDesignFile(other, &otherSpec));

  gCurrentDesign = design_;
  design_->trackGridStep = 25;
  ASSERT_TRUE(CopySettingsFromDesign(&otherSpec));
  EXPECT_EQ(int32_t(design_->toolLineWidth), 77);
  EXPECT_EQ(int32_t(design_->gridShown), 1);
  EXPECT_EQ(int32_t(design_->placeGridStep), 250);
  EXPECT_EQ(int32_t(design_->trackGridStep), 25);
  EXPECT_EQ(int32_t(design_->defaultViaOD), 66);
  EXPECT_EQ(int32_t(design_->minimumAnnularRing), 9);
  EXPECT_EQ(int32_t(design_->windowSettings.customPlaceGrid), 123);
  EXPECT_EQ(int32_t(design_->drillSymbolMode), 2);
  EXPECT_EQ(int32_t(design_->settingsCopyValue), 4242);
  Str255 copied;
  GetNameEntryPString(design_->dataLayerNames[3], design_->labelPool, copied);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(copied + 1), copied[0]), "TOP COPPER X");
  EXPECT_NE(design_->viaStackMarker, 0);

  // A file that is not a design is told and changes nothing.
  WriteWholeFile(scratch_.File("junk.QBD"), "not a design at all");
  FSSpec junk;
  ASSERT_EQ(FSMakeFSSpec(scratch_.Path(), "junk.QBD", &junk), 0);
  design_->toolLineWidth = 5;
  EXPECT_FALSE(CopySettingsFromDesign(&junk));
  EXPECT_EQ(int32_t(design_->toolLineWidth), 5);
}

TEST_F(DesignBackupsTest, GetPrefsFromDesignFileThroughTheFileMenu) {
  DesignRecord* other = NewDesignWindow(10);
  gCurrentDesign = other;
  other->windowSettings.customPlaceGrid = 321;
  other->padGap = 17;
  FSSpec otherSpec;
  ASSERT_EQ(FSMakeFSSpec(scratch_.Path(), "other.QBD", &otherSpec), 0);
  ASSERT_TRUE(SaveDesignFile(other, &otherSpec));
  SelectWindow(WindowOf(design_));
  gCurrentDesign = design_;

  SetCommandHandler(DoMenuCommand);
  InstallDesignFileServices();
  testing_platform::ScriptedFiles files(&presenter_);
  files.OpenFile(scratch_.File("other.QBD"));
  DoMenuCommandId(WindowOf(design_), 2222);
  SetMenuGroupHandler(2200, nullptr);
  SetCommandHandler(nullptr);
  EXPECT_TRUE(files.Clean()) << files.Report();
  // The settings survive the dispatcher's write-back of its working copy.
  EXPECT_EQ(int32_t(design_->windowSettings.customPlaceGrid), 321);
  EXPECT_EQ(int32_t(design_->padGap), 17);
}

std::vector<std::string> gHardLinkAsked;
bool AnswerHardLinks(const std::string& path, int64_t) {
  gHardLinkAsked.push_back(path);
  return true;
}

// A backup copies the design file and saves the design over it as Save does:
// a private file with its own group stays so (and so is its copy), a design
// opened through a link keeps the link and its real file is saved, and a file
// with other names is saved only after the hard-link question. Each for the
// first copy and for a numbered backup.
TEST_F(DesignBackupsTest, BackupsKeepWhatSaveKeeps) {
  namespace fs = std::filesystem;
  const bool root = ::geteuid() == 0;
  const gid_t other = 65534;
  gDesignDefaults->backupsToKeep = 3;
  SetHardLinkQuestion(AnswerHardLinks);
  for (bool first : {true, false}) {
    SCOPED_TRACE(first ? "first copy" : "numbered backup");
    auto backUp = [&] { return first ? MakeFirstBackup(design_) : RotateBackups(design_); };
    const std::string copyName = first ? "org_board.QBD" : "board.BACKUP1.qbd";
    auto fresh = [&] {
      for (const auto& entry : fs::directory_iterator(scratch_.Path())) fs::remove_all(entry.path());
      Use("board.QBD");
    };

    // Private, with a group of its own.
    fresh();
    ASSERT_EQ(::chmod(scratch_.File("board.QBD").c_str(), 0640), 0);
    if (root) {
      ASSERT_EQ(::chown(scratch_.File("board.QBD").c_str(), uid_t(-1), other), 0);
    }
    ASSERT_TRUE(backUp());
    for (const std::string& name : {std::string("board.QBD"), copyName}) {
      struct stat st;
      ASSERT_EQ(::stat(scratch_.File(name).c_str(), &st), 0) << name;
      EXPECT_EQ(st.st_mode & 0777u, 0640u) << name;
      if (root) {
        EXPECT_EQ(st.st_gid, other) << name;
      }
    }
    EXPECT_EQ(File(copyName), kOldDesign);

    // Opened through a link: the link stays, its real file is saved.
    fresh();
    fs::create_directory(scratch_.File("real"));
    fs::rename(scratch_.File("board.QBD"), scratch_.File("real/board.QBD"));
    fs::create_symlink("real/board.QBD", scratch_.File("board.QBD"));
    ASSERT_TRUE(backUp());
    EXPECT_TRUE(fs::is_symlink(scratch_.File("board.QBD")));
    EXPECT_TRUE(IsSavedDesign("real/board.QBD"));
    EXPECT_EQ(File(copyName), kOldDesign);
    EXPECT_FALSE(fs::is_symlink(scratch_.File(copyName)));

    // Another name of the same file: asked about, and that name keeps the old
    // contents.
    fresh();
    fs::create_hard_link(scratch_.File("board.QBD"), scratch_.File("also.QBD"));
    gHardLinkAsked.clear();
    ASSERT_TRUE(backUp());
    EXPECT_EQ(gHardLinkAsked, std::vector<std::string>{scratch_.File("board.QBD")});
    EXPECT_TRUE(IsSavedDesign("board.QBD"));
    EXPECT_EQ(File("also.QBD"), kOldDesign);
    EXPECT_EQ(File(copyName), kOldDesign);
  }
  SetHardLinkQuestion(nullptr);
}

// The design window's idle pass asks for a backup once the interval has
// passed since the first change: the first time the file is kept as its first
// copy, then the numbered backups rotate.
TEST_F(DesignBackupsTest, TheIdlePassKeepsTheFirstCopyThenRotates) {
  testing_platform::FixedTicks ticks(10000);
  InstallDesignFileServices();
  gDesignDefaults->autoBackup = 1;
  gDesignDefaults->backupInterval = 600;
  gDesignDefaults->backupsToKeep = 2;
  for (int round = 1; round <= 2; ++round) {
    Use("board.QBD");
    BitSet(design_->designFlags, kDesignChangedBit);
    ViewState(design_)->firstChangeTick = ticks.Now();
    ticks.Advance(601);
    presenter_.ExpectDialog(303).Hit(1);  // "BACKUP"
    CheckAutomaticBackup(design_);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  }
  EXPECT_EQ(File("org_board.QBD"), kOldDesign);
  EXPECT_EQ(File("board.BACKUP1.qbd"), kOldDesign);
  EXPECT_TRUE(IsSavedDesign("board.QBD"));
  EXPECT_EQ(ViewState(design_)->backupsMade, 1);
  SetMenuGroupHandler(2200, nullptr);
}

// Every design window has idle passes, but the backup question is only ever
// about the design in front, and only while the person works in this
// program: a design behind it, due as well, waits until it is brought
// forward, and is then backed up under its own name; the design in front is
// not saved under a name asked for another.
TEST_F(DesignBackupsTest, OnlyTheDesignInFrontIsAskedAboutWhileTheProgramIsInFront) {
  testing_platform::FixedTicks ticks(10000);
  InstallDesignFileServices();
  gDesignDefaults->autoBackup = 1;
  gDesignDefaults->backupInterval = 600;
  gDesignDefaults->backupsToKeep = 2;
  DesignRecord* untitled = NewDesignWindow(10);  // in front, never saved
  for (DesignRecord* d : {design_, untitled}) {
    BitSet(d->designFlags, kDesignChangedBit);
    ViewState(d)->firstChangeTick = ticks.Now();
  }
  ticks.Advance(601);
  auto idlePass = [&] {
    for (DesignRecord* d : {design_, untitled}) CheckAutomaticBackup(d);
  };

  // The program is behind another one: nobody is asked.
  UserProgramActive(false);
  idlePass();
  EXPECT_TRUE(presenter_.Dialogs().empty());
  UserProgramActive(true);

  // In front: the untitled design is asked about; declined, it waits another
  // interval, and the design behind it is not asked about meanwhile.
  presenter_.ExpectDialog(303).ExpectText(3, "A Backup needs to be performed. Do want to do it now?").Hit(2);  // "NO"
  idlePass();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(File("board.QBD"), kOldDesign);
  EXPECT_FALSE(Exists("org_board.QBD"));

  // The design behind comes forward: now it is asked about and backed up as
  // itself, the untitled one left as it was.
  SelectWindow(WindowOf(design_));
  gCurrentDesign = design_;
  presenter_.ExpectDialog(303).Hit(1);  // "BACKUP"
  idlePass();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(File("org_board.QBD"), kOldDesign);
  EXPECT_TRUE(IsSavedDesign("board.QBD"));
  EXPECT_TRUE(IsEmptyFileSpec(untitled->fileSpec));
  EXPECT_TRUE(BitTst(untitled->designFlags, kDesignChangedBit));
  SetMenuGroupHandler(2200, nullptr);
}

}  // namespace
