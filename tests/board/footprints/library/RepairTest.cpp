// Re-packing and recovery: dead blocks reclaimed, damaged entries dropped,
// footprints with faulty texts mended, deleted footprints brought back,
// libraries of both byte orders recovered whole, and a walk over damaged
// bytes that always ends.
#include <cstddef>
#include <filesystem>
#include <random>
#include <utility>

#include "board/footprints/library/LibraryRepair.h"
#include "board/shell/support/SessionLog.h"
#include "platform/core/Files.h"
#include "tests/board/support/LibraryFixture.h"

namespace {

using namespace library_test;
using testing_platform::ReadWholeFile;
using testing_platform::WriteWholeFile;

constexpr const char* kCopyBeforeCompress =
    "To insure against loss of data, you should always make a copy of the library before "
    "compressing it!";
constexpr const char* kCopyBeforeRecovery =
    "To insure against loss of data, you should always make a copy of the library before "
    "attempting Recovery!";

class Repair : public LibraryTest {
 protected:
  void Proceed(const char* question) { presenter_.ExpectDialog(kConfirmDialogId).ExpectText(3, question).Hit(1); }
  // Every footprint of the current channel loads.
  void ExpectAllLoad() {
    for (PlbEntry* e = Channel()->directoryHead; e; e = e->next) {
      LoadedSymbol s{};
      EXPECT_TRUE(LoadLibrarySymbol(e, &s)) << Name(e->stored.name);
      EXPECT_GT(s.elementCount, 0);
      FreeLoadedSymbol(&s, true);
    }
  }
  int32_t BlockBytes(const std::string& path) { return int32_t(ReadWholeFile(path).size()) - kPlbFirstBlockOffset; }
  void SetUp() override {
    LibraryTest::SetUp();
    logFolder_ = scratch_.File("logs");
    ASSERT_EQ(MakeFolder(logFolder_), noErr);
    SetSessionLogFolder(logFolder_);
    InitApplicationLog();
  }
  void TearDown() override {
    InitApplicationLog();  // closes the log before its folder goes
    SetSessionLogFolder("");
    LibraryTest::TearDown();
  }
  std::string LogText() const { return ReadWholeFile(logFolder_ + "/" + gApplicationLogName); }
  // Footprint n's first text names a style its block lacks and its second
  // text's string lies outside the block's strings.
  static void SpoilTexts(std::string& bytes, int n) {
    const size_t block = size_t(Get<int32_t>(bytes, size_t(kPlbDirectoryOffset + (n - 1) * kPlbEntrySize + 32)));
    const FootprintBlockHeader h = Get<FootprintBlockHeader>(bytes, block);
    ASSERT_EQ(h.textCount, 2);
    const size_t texts = block + size_t(h.blockSize - h.poolSize - 2 * kStoredTextSize);
    const uint32_t style = 99, token = (4000u << 10) | 2u;
    std::memcpy(bytes.data() + texts + offsetof(StoredTextRecord, styleNumber), &style, 4);
    std::memcpy(bytes.data() + texts + kStoredTextSize + offsetof(StoredTextRecord, token), &token, 4);
  }
  // The texts of the current channel's footprint n, with whether each has the default style.
  std::vector<std::pair<std::string, bool>> Texts(int16_t n) {
    PlbEntry* e = Channel()->directoryHead;
    for (int16_t i = 1; e && i < n; ++i) e = e->next;
    std::vector<std::pair<std::string, bool>> out;
    LoadedSymbol s{};
    if (!e || !LoadLibrarySymbol(e, &s)) return out;
    for (TextRecord* t = s.textHead; t; t = t->next) {
      Str255 text;
      GetTextString(t, s.stringPool, text);
      out.push_back({PStrToString(text), t->style == s.defaultStyle});
    }
    FreeLoadedSymbol(&s, true);
    return out;
  }
  std::string logFolder_;
};

TEST_F(Repair, RepackingHalvesTheBlocksOfFootprintsSavedTwice) {
  std::string path = scratch_.File("Twice.PLB");
  WriteNumberedLibrary(path, 3);
  ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  int32_t once = BlockBytes(path);
  for (PlbEntry* e = Channel()->directoryHead; e; e = e->next) {
    TestFootprint again(4, 2, e->stored.classId);
    PlbEntry* entry = e;
    ASSERT_TRUE(SaveFootprintToLibrary(again.Get(), nullptr, e->stored, &entry));
  }
  EXPECT_EQ(BlockBytes(path), 2 * once);
  Proceed(kCopyBeforeCompress);
  EXPECT_TRUE(CompressFootprintLibrary());
  EXPECT_EQ(BlockBytes(path), once);
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"FP1", "FP2", "FP3"}));
  EXPECT_TRUE(ChannelHasLibrary(Channel()));
  ExpectAllLoad();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// A Re-Pack that cannot write the packed library (a full disk) names the
// library and the cause, and leaves the file as it was.
TEST_F(Repair, ARepackThatCannotBeWrittenNamesTheLibrary) {
  std::string path = scratch_.File("Full.PLB");
  WriteNumberedLibrary(path, 3);
  ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  const std::string before = testing_platform::ReadWholeFile(path);
  Proceed(kCopyBeforeCompress);
  {
    // The scratch file's start is written; the disk fills after it.
    testing_platform::FailingWrites full(1, true);
    EXPECT_FALSE(CompressFootprintLibrary());
  }
  ASSERT_FALSE(presenter_.Messages().empty());
  EXPECT_EQ(presenter_.Messages().back().request.text,
            "\"" + FSSpecPath(Channel()->fileSpec) + "\" could not be written. The disk is full.");
  EXPECT_EQ(testing_platform::ReadWholeFile(path), before);
}

// A library another program (or another copy of this one) wrote since it was
// opened is not replaced by the copy held here without a question: Cancel
// leaves the other's file, Replace writes, for Re-Pack and for a save alike.
TEST_F(Repair, ALibraryChangedOnDiskIsReplacedOnlyWhenTheUserSaysSo) {
  const std::string path = scratch_.File("Shared.PLB");
  const std::string question =
      "\"Shared.PLB\" was changed on disk since it was opened or last saved. Replace it with the "
      "library as this program holds it?";
  struct Case {
    const char* write;
    int16_t answer;  // 1 Replace, 2 Cancel
  };
  const Case cases[] = {{"repack", 2}, {"repack", 1}, {"save", 2}, {"save", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.write) + (c.answer == 1 ? " replaced" : " cancelled"));
    WriteNumberedLibrary(path, 3);
    ASSERT_TRUE(OpenOn(kChannelExternal1, path));
    // Someone else's library takes the name (a save of theirs: a new file).
    const std::string theirs = scratch_.File("theirs.PLB");
    WriteNumberedLibrary(theirs, 2);
    std::filesystem::rename(theirs, path);
    const std::string saved = ReadWholeFile(path);
    if (std::string(c.write) == "repack") {
      Proceed(kCopyBeforeCompress);
      presenter_.ExpectDialog(kConfirmDialogId).ExpectText(3, question).Hit(c.answer);
      EXPECT_EQ(CompressFootprintLibrary(), true);
    } else {
      presenter_.ExpectDialog(kConfirmDialogId).ExpectText(3, question).Hit(c.answer);
      TestFootprint again(4, 2, Channel()->directoryHead->stored.classId);
      PlbEntry* entry = Channel()->directoryHead;
      EXPECT_EQ(SaveFootprintToLibrary(again.Get(), nullptr, entry->stored, &entry), c.answer == 1);
    }
    EXPECT_EQ(ReadWholeFile(path) == saved, c.answer == 2);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    // Once written (or left), the next write of the same change asks nothing.
    if (c.answer == 1) {
      ASSERT_EQ(RewriteChannelLibrary(Channel(), DirectoryEntries(Channel()->directoryHead), 0, -1, nullptr), noErr);
      EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    }
    CloseLibraryChannel();
  }
}

TEST_F(Repair, RepackingDropsAnEntryWhoseBlockIsDamaged) {
  std::string path = scratch_.File("Hurt.PLB");
  WriteNumberedLibrary(path, 3);
  std::string bytes = ReadWholeFile(path);
  size_t block = size_t(Get<int32_t>(bytes, kPlbDirectoryOffset + kPlbEntrySize + 32));
  bytes[block + 20] = 'X';  // FP2's tag
  WriteWholeFile(path, bytes);
  ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  Proceed(kCopyBeforeCompress);
  EXPECT_TRUE(CompressFootprintLibrary());
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"FP1", "FP3"}));
  EXPECT_EQ(Shown().back(),
            "One or more Damaged Footprints were dropped from library. Check the log file for more "
            "info.");
  ExpectAllLoad();
  // No entry points into the new file's other blocks.
  std::string after = ReadWholeFile(path);
  for (const StoredPlbEntry& e : DirectoryEntries(Channel()->directoryHead)) {
    FootprintBlockHeader h = Get<FootprintBlockHeader>(after, size_t(e.blockOffset));
    EXPECT_EQ(+h.tag, kSymbolBlockTag);
  }
}

// A footprint whose elements read but whose texts name a missing style or a
// string outside its pool is mended and kept; a damaged block is dropped.
TEST_F(Repair, RepackingMendsTextsAndDropsWhatCanNotBeRepaired) {
  std::string path = scratch_.File("Texts.PLB");
  WriteNumberedLibrary(path, 3);
  std::string bytes = ReadWholeFile(path);
  SpoilTexts(bytes, 2);
  size_t third = size_t(Get<int32_t>(bytes, kPlbDirectoryOffset + 2 * kPlbEntrySize + 32));
  bytes[third + 20] = 'X';  // FP3's tag
  WriteWholeFile(path, bytes);
  ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  Proceed(kCopyBeforeCompress);
  EXPECT_TRUE(CompressFootprintLibrary());
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"FP1", "FP2"}));
  ExpectAllLoad();
  EXPECT_EQ(Texts(2), (std::vector<std::pair<std::string, bool>>{{"T1", true}}));
  EXPECT_EQ(Texts(1), (std::vector<std::pair<std::string, bool>>{{"T1", false}, {"T2", false}}));
  const std::string log = LogText();
  EXPECT_NE(log.find("FP2 was repaired: 1 text naming a missing style now in the default style and 1 text "
                     "with a string outside the footprint's strings dropped."),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("FP3 was dropped because it can not be repaired."), std::string::npos) << log;
  EXPECT_EQ(log.find("is defective"), std::string::npos) << log;
}

TEST_F(Repair, RecoveryMendsTexts) {
  std::string path = scratch_.File("Found.PLB");
  WriteNumberedLibrary(path, 2);
  std::string bytes = ReadWholeFile(path);
  SpoilTexts(bytes, 2);
  WriteWholeFile(path, bytes);
  ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  Proceed(kCopyBeforeRecovery);
  EXPECT_TRUE(RecoverFootprintLibrary());
  EXPECT_EQ(DirectoryNames().size(), 2u);
  ExpectAllLoad();
  EXPECT_EQ(Texts(2), (std::vector<std::pair<std::string, bool>>{{"T1", true}}));
  EXPECT_NE(LogText().find("Recovered footprint 2 was repaired: "), std::string::npos) << LogText();
}

TEST_F(Repair, NothingIsDoneWithoutEntriesOrWithoutRoom) {
  std::string path = scratch_.File("None.PLB");
  WriteNumberedLibrary(path, 0);
  ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  EXPECT_TRUE(RecoverFootprintLibrary());  // asks nothing
  EXPECT_TRUE(CompressFootprintLibrary());
  WriteNumberedLibrary(scratch_.File("Some.PLB"), 2);
  ASSERT_TRUE(OpenOn(kChannelExternal1, scratch_.File("Some.PLB")));
  std::string bytes = ReadWholeFile(scratch_.File("Some.PLB"));
  {
    testing_platform::FixedFreeBytes little(80239);
    Proceed(kCopyBeforeRecovery);
    EXPECT_TRUE(RecoverFootprintLibrary());
    EXPECT_EQ(Shown().back(), "You Must Have At Least 80K Free on the Disk!");
  }
  {
    testing_platform::FixedFreeBytes less(int64_t(bytes.size()) - 1);
    Proceed(kCopyBeforeCompress);
    EXPECT_TRUE(CompressFootprintLibrary());
    EXPECT_EQ(Shown().back(),
              "You Must Have At Least " + std::to_string(bytes.size() + 80000) + " Free space on Disk!");
  }
  EXPECT_EQ(ReadWholeFile(scratch_.File("Some.PLB")), bytes);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(Repair, RecoveryBringsBackDeletedFootprintsUnderTheFirstEntrysName) {
  std::string path = scratch_.File("Lost.PLB");
  WriteNumberedLibrary(path, 3);
  ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  SelectChannelFootprint(2, false);
  DeleteSelectedFootprint(false);
  ASSERT_EQ(DirectoryNames().size(), 2u);
  Proceed(kCopyBeforeRecovery);
  EXPECT_TRUE(RecoverFootprintLibrary());
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"FP1", "FP1", "FP1"}));
  EXPECT_EQ(FSSpecName(Channel()->fileSpec), "Lost.PLB");
  // The second block is the deleted footprint's, with its own class.
  SelectChannelFootprint(2, false);
  ASSERT_NE(Channel()->loadedSymbol, nullptr);
  EXPECT_EQ(Channel()->loadedSymbol->classId, 8);
  ExpectAllLoad();
}

TEST_F(Repair, ALibraryOfBothByteOrdersRecoversWhole) {
  std::string path = scratch_.File("Mixed.PLB");
  WriteNumberedLibrary(path, 2, "OLD");
  WriteWholeFile(path, ToBigEndian(ReadWholeFile(path)));
  ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  TestFootprint fresh(5, 1, 40);
  Str255 name;
  CToPStr("NEW", name);
  PlbEntry* entry = nullptr;
  ASSERT_TRUE(SaveFootprintToLibrary(fresh.Get(), name, ViewEntry(), &entry));
  Proceed(kCopyBeforeRecovery);
  EXPECT_TRUE(RecoverFootprintLibrary());
  std::vector<bool> little;
  for (PlbEntry* e = Channel()->directoryHead; e; e = e->next) little.push_back(EntryFlag(e, kEntryLittleEndian));
  EXPECT_EQ(little, (std::vector<bool>{false, false, true}));
  ExpectAllLoad();
}

TEST_F(Repair, ADirectoryDamagedOnOpeningIsRecovered) {
  std::string path = scratch_.File("Count.PLB");
  WriteNumberedLibrary(path, 2);
  std::string bytes = ReadWholeFile(path);
  uint16_t count = 200;
  std::memcpy(bytes.data() + 16, &count, 2);
  WriteWholeFile(path, bytes);
  Answer("This Library has a damaged directory. Do you wish to attempt recovery?", true);
  Answer("This is a long procedure. Do you wish to proceed?", true);
  Proceed(kCopyBeforeRecovery);
  ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  EXPECT_EQ(DirectoryNames().size(), 2u);
  EXPECT_EQ(Get<uint16_t>(ReadWholeFile(path), 16), 2);
  ExpectAllLoad();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(Repair, TheMaintenanceDialogChoosesAndEscapeCancels) {
  presenter_.ExpectDialog(kLibraryMaintenanceDialogId).Escape();
  EXPECT_EQ(LibraryMaintenanceDialog(), 0);
  presenter_.ExpectDialog(kLibraryMaintenanceDialogId).Hit(2);
  EXPECT_EQ(LibraryMaintenanceDialog(), 1);
  presenter_.ExpectDialog(kLibraryMaintenanceDialogId).Hit(3);
  EXPECT_EQ(LibraryMaintenanceDialog(), 2);
  // Undelete/Recover on a library whose blocks are all gone: nothing is written.
  std::string path = scratch_.File("Gone.PLB");
  WriteNumberedLibrary(path, 1);
  ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  std::string bytes = ReadWholeFile(path);
  std::string wiped =
      bytes.substr(0, size_t(kPlbFirstBlockOffset)) + std::string(bytes.size() - size_t(kPlbFirstBlockOffset), '\x55');
  WriteWholeFile(path, wiped);
  presenter_.ExpectDialog(kLibraryMaintenanceDialogId).Hit(3);
  Answer("This is a long procedure. Do you wish to proceed?", true);
  Proceed(kCopyBeforeRecovery);
  RunLibraryMaintenance();
  EXPECT_EQ(Shown().back(), "Unable to recover anything from this Library file!");
  EXPECT_EQ(ReadWholeFile(path), wiped);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

// ---- The walk over damaged bytes -------------------------------------------------------------

TEST_F(Repair, TheRecoveryWalkAlwaysEndsAndReadsOnlyWhatIsThere) {
  TestFootprint a(3, 1);
  std::string good = scratch_.File("Good.PLB");
  WriteLibrary(good, {{"A", &a.Get()}});
  const std::string bytes = ReadWholeFile(good);
  const std::string block = bytes.substr(size_t(kPlbFirstBlockOffset));
  auto blocks = [](const std::string& b) {
    return FindRecoverableBlocks(reinterpret_cast<const uint8_t*>(b.data()), int32_t(b.size()));
  };
  std::string head(size_t(kPlbFirstBlockOffset), '\0');
  // A tagged header whose size runs past the file, then a real block.
  std::string liar(32, '\0');
  int32_t huge = 900000;
  std::memcpy(liar.data(), &huge, 4);
  std::memcpy(liar.data() + 20, "*BL*", 4);
  std::string withLiar = head + liar + block;
  auto found = blocks(withLiar);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].offset, kPlbFirstBlockOffset + 32);
  EXPECT_FALSE(found[0].bigEndian);
  // The tag alone near the end of the file, and a tagged header of size 0.
  std::string tail = head + std::string(10, '\0') + "*BL*";
  EXPECT_TRUE(blocks(tail).empty());
  std::string zero = head + liar;
  std::memset(zero.data() + kPlbFirstBlockOffset, 0, 4);
  EXPECT_TRUE(blocks(zero + block).size() == 1);
  // Random bytes with tags sprinkled in: the walk ends and every block it
  // takes lies inside the bytes.
  std::mt19937 random(27);
  for (int round = 0; round < 50; ++round) {
    std::string noise = head;
    for (int i = 0; i < 4000; ++i) noise += char(random());
    for (int i = 0; i < 20; ++i) {
      size_t at = size_t(kPlbFirstBlockOffset) + random() % 3990;
      std::memcpy(noise.data() + at, (i % 2) ? "*BL*" : "*LB*", 4);
    }
    if (round % 5 == 0) noise += block;
    for (const RecoveredBlock& r : blocks(noise)) {
      EXPECT_GE(r.offset, kPlbFirstBlockOffset);
      EXPECT_LE(int64_t(r.offset) + r.size, int64_t(noise.size()));
    }
  }
}

}  // namespace
