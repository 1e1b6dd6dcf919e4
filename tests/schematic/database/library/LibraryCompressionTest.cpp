// Compressing a symbol library: the blocks no entry names go, the named ones
// keep their bytes, packed from the old file's last to its first; a damaged
// block size, a full disk, a failing write or a kill at any step leaves the
// library as it was or compressed.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>

#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/library/LibraryCompression.h"
#include "tests/schematic/support/SheetFixtures.h"

using namespace sheet_fixture;
using testing_platform::ReadWholeFile;
using testing_platform::WriteWholeFile;

namespace {

int gCompressKillAt = -1;

class LibraryCompression : public ::testing::Test {
 protected:
  void SetUp() override { path_ = scratch_.File("Parts.SLB"); }
  void TearDown() override {
    gCompressLibraryProbe = nullptr;
    for (LibrarySymbolRecord& s : symbols_) DisposeLibrarySymbol(&s);
    CloseSymbolLibrary();
  }
  FSSpec Spec() {
    FSSpec spec{};
    EXPECT_EQ(FSMakeFSSpecFromPath(path_, &spec), noErr);
    return spec;
  }
  void Open() {
    CloseSymbolLibrary();
    FSSpec spec = Spec();
    ASSERT_EQ(OpenSymbolLibrary(&spec), noErr) << LibraryDamageReason();
  }
  OSErr Save(const char* name, int32_t pins) {
    symbols_.push_back(BuildTestSymbol(name, pins, 5));
    SymbolSaveState state;
    return SaveLibrarySymbol(&symbols_.back(), &state, nullptr);
  }
  int64_t FileLength() { return int64_t(ReadWholeFile(path_).size()); }
  // RES, GATE and CAP saved, RES saved again (its block now the last), CAP
  // deleted: two dead blocks, and the live ones out of directory order.
  // *dead is their length.
  void Fragmented(int64_t* dead) {
    FSSpec spec = Spec();
    ASSERT_EQ(CreateSymbolLibraryFile(&spec, nullptr), noErr);
    Open();
    ASSERT_EQ(Save("RES", 2), noErr);
    const int64_t firstRes = FileLength() - kSymbolBlocksOffset;
    ASSERT_EQ(Save("GATE", 3), noErr);
    const int64_t beforeCap = FileLength();
    ASSERT_EQ(Save("CAP", 4), noErr);
    const int64_t cap = FileLength() - beforeCap;
    gOpenSymbolLibrary.currentOrdinal = 1;
    ASSERT_EQ(Save("RES", 2), noErr);  // the same name: a new entry (no ordinal given)
    // Delete the first RES entry (the old block) and CAP.
    gOpenSymbolLibrary.currentOrdinal = 1;
    ASSERT_EQ(DeleteLibrarySymbol(), noErr);
    gOpenSymbolLibrary.currentOrdinal = 2;
    ASSERT_EQ(DeleteLibrarySymbol(), noErr);
    *dead = firstRes + cap;
  }
  // Every symbol of the library on disk, read back and described in directory order.
  std::vector<std::string> Described() {
    PlbHeader header{};
    std::vector<SymbolLibraryEntry> entries;
    FSSpec spec = Spec();
    std::vector<std::string> out;
    OSErr err = ReadSymbolLibraryFile(&spec, &header, &entries);
    if (err) return {"unreadable: " + std::string(LibraryDamageReason())};
    StreamRef stream = nullptr;
    EXPECT_EQ(OpenFileStream(&spec, fsRdPerm, &stream), noErr);
    for (const SymbolLibraryEntry& e : entries) {
      LibrarySymbolRecord s{};
      err = ReadLibrarySymbolFromStream(stream, e.stored, &s);
      out.push_back(err ? "damaged" : DescribeSymbol(s));
      DisposeLibrarySymbol(&s);
    }
    CloseFileStream(stream, false);
    return out;
  }
  int TemporaryFiles() const {
    int n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(scratch_.Path()))
      if (entry.path().filename().string().ends_with(".tmp")) ++n;
    return n;
  }

  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
  std::string path_;
  std::deque<LibrarySymbolRecord> symbols_;
};

TEST_F(LibraryCompression, DeadBlocksGoAndTheLiveOnesArePackedFromTheOldLastToTheOldFirst) {
  int64_t dead = 0;
  Fragmented(&dead);
  const std::vector<std::string> before = Described();
  const int64_t oldLength = FileLength();
  const PlbHeader oldHeader = gOpenSymbolLibrary.header;
  ASSERT_EQ(gOpenSymbolLibrary.entries.size(), 2u);
  // GATE's block lies before the second RES block.
  const uint32_t resBlock = gOpenSymbolLibrary.entries[1].stored.blockOffset;
  const uint32_t gateBlock = gOpenSymbolLibrary.entries[0].stored.blockOffset;
  ASSERT_LT(gateBlock, resBlock);
  const uint32_t resLength = uint32_t(oldLength - resBlock);
  const std::string oldBytes = ReadWholeFile(path_);

  ASSERT_EQ(CompressLibrary(&gOpenSymbolLibrary), noErr) << LibraryDamageReason();

  EXPECT_EQ(FileLength(), oldLength - dead);
  const PlbHeader compressed = gOpenSymbolLibrary.header;  // packed fields: compared through copies
  const uint32_t endOffset = compressed.endOffset, stamp = compressed.creationTime, oldStamp = oldHeader.creationTime;
  EXPECT_EQ(endOffset, uint32_t(oldLength - dead));
  EXPECT_EQ(stamp, oldStamp);  // the same library
  EXPECT_EQ(Described(), before);
  // The last block of the old file comes first.
  EXPECT_EQ(uint32_t(gOpenSymbolLibrary.entries[1].stored.blockOffset), uint32_t(kSymbolBlocksOffset));
  EXPECT_EQ(uint32_t(gOpenSymbolLibrary.entries[0].stored.blockOffset), uint32_t(kSymbolBlocksOffset) + resLength);
  const std::string newBytes = ReadWholeFile(path_);
  EXPECT_TRUE(newBytes.substr(kSymbolBlocksOffset, resLength) == oldBytes.substr(resBlock, resLength));
  // The directory in memory is the one on disk.
  PlbHeader header{};
  std::vector<SymbolLibraryEntry> entries;
  FSSpec spec = Spec();
  ASSERT_EQ(ReadSymbolLibraryFile(&spec, &header, &entries), noErr);
  ASSERT_EQ(entries.size(), gOpenSymbolLibrary.entries.size());
  for (size_t i = 0; i < entries.size(); ++i) {
    EXPECT_EQ(std::memcmp(&entries[i].stored, &gOpenSymbolLibrary.entries[i].stored, sizeof entries[i].stored), 0);
    EXPECT_EQ(gOpenSymbolLibrary.entries[i].ordinal, i + 1);
  }
  EXPECT_EQ(TemporaryFiles(), 0);
  // A compressed library has nothing more to drop (its blocks swap places again).
  ASSERT_EQ(CompressLibrary(&gOpenSymbolLibrary), noErr);
  EXPECT_EQ(FileLength(), int64_t(newBytes.size()));
  EXPECT_EQ(Described(), before);
}

// The old file stays whole beside the copy until the rename, so the room for
// the whole copy, and never less than 64 KB, is asked for before anything is
// written.
TEST_F(LibraryCompression, ADiskWithoutRoomForTheCopyIsRefusedBeforeAnythingIsWritten) {
  int64_t dead = 0;
  Fragmented(&dead);
  int64_t packed = 0;
  ASSERT_EQ(CompressedLibrarySize(gOpenSymbolLibrary, &packed), noErr);
  EXPECT_EQ(packed, FileLength() - dead);
  const std::string before = ReadWholeFile(path_);
  const struct {
    int64_t freeBytes;
    bool compressed;
  } rows[] = {{65535, false}, {65536, true}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.freeBytes);
    WriteWholeFile(path_, before);
    Open();
    size_t messages = presenter_.Messages().size();
    testing_platform::FixedFreeBytes fixed(row.freeBytes);
    OSErr err = CompressLibrary(&gOpenSymbolLibrary);
    EXPECT_EQ(err == noErr, row.compressed);
    EXPECT_EQ(FileLength(), row.compressed ? packed : int64_t(before.size()));
    if (!row.compressed) {
      ASSERT_EQ(presenter_.Messages().size(), messages + 1);
      EXPECT_EQ(presenter_.Messages().back().request.text, kCompressNoRoomMessage);
      EXPECT_TRUE(ReadWholeFile(path_) == before);
    }
  }
}

// A library of one block of 100,000 bytes (its contents copied as they are)
// and a dead one before it, written byte by byte.
std::string LargeLibrary(uint32_t blockLength, uint32_t deadLength) {
  std::string b(size_t(kSymbolBlocksOffset), '\0');
  const uint32_t at = uint32_t(kSymbolBlocksOffset) + deadLength;
  PutWord(&b, 0, kSymbolLibraryVersion);
  PutLong(&b, 2, 22);
  PutLong(&b, 6, 123456789);
  PutWord(&b, 10, 0xFFFF);
  PutLong(&b, 12, at + blockLength);
  PutWord(&b, 16, 1);
  PutLong(&b, 18, kSymbolLibraryType);
  PutLong(&b, 64, at);
  b[68] = 3;
  std::memcpy(&b[69], "BIG", 3);
  b[86] = char(kEntryLittleEndian);
  b.append(deadLength, 'd');
  std::string block(blockLength, 'x');
  PutLong(&block, 0, blockLength);
  return b + block;
}

TEST_F(LibraryCompression, ALibraryLargerThan64KNeedsRoomForAllOfIt) {
  const uint32_t blockLength = 100000;
  WriteWholeFile(path_, LargeLibrary(blockLength, 500));
  const std::string before = ReadWholeFile(path_);
  const int64_t packed = int64_t(kSymbolBlocksOffset) + blockLength;
  for (int64_t freeBytes : {packed - 1, packed}) {
    SCOPED_TRACE(freeBytes);
    WriteWholeFile(path_, before);
    Open();
    testing_platform::FixedFreeBytes fixed(freeBytes);
    OSErr err = CompressLibrary(&gOpenSymbolLibrary);
    EXPECT_EQ(err == noErr, freeBytes == packed);
    const std::string after = ReadWholeFile(path_);
    if (err) {
      EXPECT_TRUE(after == before);
    } else {
      ASSERT_EQ(int64_t(after.size()), packed);
      EXPECT_TRUE(after.substr(kSymbolBlocksOffset) == before.substr(kSymbolBlocksOffset + 500));
    }
  }
}

// A block size read from the file that does not fit stops everything.
TEST_F(LibraryCompression, ADamagedBlockSizeLeavesTheLibraryUntouched) {
  int64_t dead = 0;
  Fragmented(&dead);
  const std::string good = ReadWholeFile(path_);
  const uint32_t gateBlock = gOpenSymbolLibrary.entries[0].stored.blockOffset;
  const uint32_t resBlock = gOpenSymbolLibrary.entries[1].stored.blockOffset;
  const struct {
    const char* what;
    std::function<void(std::string*)> damage;
  } rows[] = {
      {"shorter than its header", [&](std::string* b) { PutLong(b, int32_t(gateBlock), 31); }},
      {"past the end of the file",
       [&](std::string* b) { PutLong(b, int32_t(resBlock), uint32_t(b->size()) - resBlock + 1); }},
      {"running into the next block",
       [&](std::string* b) { PutLong(b, int32_t(gateBlock), resBlock - gateBlock + 1); }},
      {"huge", [&](std::string* b) { PutLong(b, int32_t(resBlock), 0xFFFFFFF0); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::string b = good;
    row.damage(&b);
    WriteWholeFile(path_, b);
    Open();
    const auto entries = gOpenSymbolLibrary.entries;
    EXPECT_EQ(CompressLibrary(&gOpenSymbolLibrary), kErrLibraryDamaged);
    EXPECT_TRUE(ReadWholeFile(path_) == b);
    EXPECT_EQ(gOpenSymbolLibrary.entries.size(), entries.size());
    EXPECT_EQ(uint32_t(gOpenSymbolLibrary.entries[1].stored.blockOffset), resBlock);
    EXPECT_EQ(TemporaryFiles(), 0);
  }
}

TEST_F(LibraryCompression, AWriteFailingAnywhereLeavesTheLibraryAsItWas) {
  int64_t dead = 0;
  Fragmented(&dead);
  const std::string before = ReadWholeFile(path_);
  const std::vector<std::string> symbols = Described();
  const PlbHeader header = gOpenSymbolLibrary.header;
  int32_t failures = 0;
  for (int32_t after = 0;; ++after) {
    SCOPED_TRACE(after);
    OSErr err;
    {
      testing_platform::FailingWrites failing(after);
      err = CompressLibrary(&gOpenSymbolLibrary);
    }
    EXPECT_EQ(TemporaryFiles(), 0);
    if (err == noErr) break;
    ++failures;
    EXPECT_TRUE(ReadWholeFile(path_) == before);
    EXPECT_EQ(std::memcmp(&gOpenSymbolLibrary.header, &header, sizeof header), 0);
    ASSERT_LT(after, 100) << "the compression never succeeded";
  }
  EXPECT_GE(failures, 3);  // the directory area, each block, the header
  EXPECT_EQ(FileLength(), int64_t(before.size()) - dead);
  EXPECT_EQ(Described(), symbols);
}

TEST_F(LibraryCompression, AKillAfterAnyStepLeavesTheOldOrTheCompressedLibrary) {
  int64_t dead = 0;
  Fragmented(&dead);
  const std::string before = ReadWholeFile(path_);
  const std::vector<std::string> symbols = Described();
  const int steps[] = {kCompressProbeTemporaryMade, kCompressProbeBlock, kCompressProbeBlock + 1,
                       kCompressProbeCommitted};
  for (int step : steps) {
    SCOPED_TRACE(step);
    WriteWholeFile(path_, before);
    Open();
    gCompressKillAt = step;
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      gCompressLibraryProbe = [](int32_t at) {
        if (at == gCompressKillAt) raise(SIGKILL);
      };
      CompressLibrary(&gOpenSymbolLibrary);
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the compression never got there";
    if (step == kCompressProbeCommitted)
      EXPECT_EQ(FileLength(), int64_t(before.size()) - dead);
    else
      EXPECT_TRUE(ReadWholeFile(path_) == before);
    EXPECT_EQ(Described(), symbols);
    // What a killed compression left is cleared by the next write.
    Open();
    ASSERT_EQ(CompressLibrary(&gOpenSymbolLibrary), noErr);
    EXPECT_EQ(TemporaryFiles(), 0);
  }
}

// The temporary file is the safe writer's own: a file of the user's beside
// the library, whatever its name, is left alone.
TEST_F(LibraryCompression, FilesBesideTheLibraryAreLeftAlone) {
  int64_t dead = 0;
  Fragmented(&dead);
  char name[32];
  std::snprintf(name, sizeof name, "CPT%05u.LIB", unsigned(gOpenSymbolLibrary.header.creationTime % 100000));
  WriteWholeFile(scratch_.File(name), "the user's own file");
  ASSERT_EQ(CompressLibrary(&gOpenSymbolLibrary), noErr);
  EXPECT_EQ(ReadWholeFile(scratch_.File(name)), "the user's own file");
}

TEST_F(LibraryCompression, NothingHappensWithoutAnOpenLibrary) {
  SymbolLibrary none;
  EXPECT_EQ(CompressLibrary(&none), kErrInvalidParameter);
  EXPECT_TRUE(presenter_.Messages().empty());
}

}  // namespace
