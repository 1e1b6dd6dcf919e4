// The Device Mover's and Sorter's work on library items: copies checked
// against capacity, disk space and the source file; removal with
// compression; sorting and moving rows; saving a reordered library with
// edited class IDs. Every change is one new file: a failing write leaves the
// library and its state as they were.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "symbolutility/mover/LibraryItems.h"
#include "tests/schematic/support/SheetFixtures.h"

using namespace sheet_fixture;
using testing_platform::ReadWholeFile;
using testing_platform::WriteWholeFile;

namespace {

// Makes small libraries in a scratch folder, runs copy, remove, sort, move and save on their
// in-memory state, and checks the outcome in memory and, where a file is written, on disk as well.
// Make writes a library and passes it to Open, which fills a SymbolLibrary; the calls under test
// then work on that object and its file together. Tests of refusals take the file's bytes first
// and compare them after the call, so that order matters. Item lists and entries count from 0,
// while ordinals and ReadLibrarySymbol count from 1.
std::string NameOf(const SymbolLibraryEntry& e) {
  return std::string(reinterpret_cast<const char*>(e.stored.name + 1), e.stored.name[0]);
}

std::vector<std::string> Names(const SymbolLibrary& lib) {
  std::vector<std::string> out;
  for (const SymbolLibraryEntry& e : lib.entries) out.push_back(NameOf(e));
  return out;
}

class LibraryItems : public ::testing::Test {
 protected:
  // GoogleTest runs TearDown even when a failed ASSERT has ended the test body early, so the close
  // is not skipped.
  void TearDown() override { CloseSymbolLibrary(); }
  // A library of the names, opened into a pane's state.
  SymbolLibrary Make(const std::string& file, std::initializer_list<const char*> names) {
    const std::string path = scratch_.File(file);
    EXPECT_TRUE(WriteTestLibrary(path, names));
    return Open(path);
  }
  // The checks are EXPECT because ASSERT cannot be used in a function that returns a value. After
  // a failed read the caller still gets a library marked open, so later failures may only follow
  // from this one.
  SymbolLibrary Open(const std::string& path) {
    FSSpec spec{};
    EXPECT_EQ(FSMakeFSSpecFromPath(path, &spec), noErr);
    SymbolLibrary lib;
    lib.spec = spec;
    EXPECT_EQ(ReadSymbolLibraryFile(&spec, &lib.header, &lib.entries), noErr) << LibraryDamageReason();
    lib.open = true;
    lib.name = file_name(path);
    return lib;
  }
  // A path without a slash comes back whole: rfind then gives npos, and npos + 1 wraps to 0.
  static std::string file_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }
  // Every symbol of the library reads whole.
  static void ExpectReadable(const SymbolLibrary& lib) {
    for (size_t i = 0; i < lib.entries.size(); ++i) {
      LibrarySymbolRecord s{};
      // Entry i is symbol i + 1. The record is disposed of in the same round, so none outlives the
      // loop.
      EXPECT_EQ(ReadLibrarySymbol(lib, int16_t(i + 1), &s), noErr) << i << LibraryDamageReason();
      EXPECT_TRUE(SymbolHasElements(&s));
      DisposeLibrarySymbol(&s);
    }
  }
  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
};

TEST_F(LibraryItems, CopiedItemsReadWholeInTheOtherLibrary) {
  SymbolLibrary left = Make("Left.SLB", {"NAND", "NOR", "INV"});
  SymbolLibrary right = Make("Right.SLB", {"RES"});
  const std::string leftBytes = ReadWholeFile(scratch_.File("Left.SLB"));
  int32_t copied = 0;
  ASSERT_EQ(CopyLibraryItems(left, {0, 2}, &right, &copied), noErr);
  EXPECT_EQ(copied, 2);
  EXPECT_EQ(Names(right), (std::vector<std::string>{"RES", "NAND", "INV"}));
  // The appended item is numbered on from those already there: position 2 holds ordinal 3.
  EXPECT_EQ(right.entries[2].ordinal, 3);
  ExpectReadable(right);
  EXPECT_EQ(Names(Open(scratch_.File("Right.SLB"))), Names(right));  // the file says the same
  EXPECT_EQ(ReadWholeFile(scratch_.File("Left.SLB")), leftBytes);
}

TEST_F(LibraryItems, AFullLibraryTakesNoMoreItemsAndTheOthersAreStillTried) {
  SymbolLibrary left = Make("Left.SLB", {"A", "B", "C"});
  SymbolLibrary right = Make("Right.SLB", {"R"});
  // 254 entries: the one stored item and 253 names without one.
  std::vector<SymbolLibraryEntry> entries = right.entries;
  while (entries.size() < 254) entries.push_back(entries.back()), entries.back().stored.blockOffset = 0;
  // The padded directory goes to the file as well as to memory, so the copy below starts from a
  // library that is consistent in both and has room for exactly one more entry.
  ASSERT_EQ(WriteLibraryDirectory(&right, entries), noErr);
  int32_t copied = 0;
  ASSERT_EQ(CopyLibraryItems(left, {0, 1, 2}, &right, &copied), noErr);
  EXPECT_EQ(copied, 1);
  EXPECT_EQ(right.entries.size(), 255u);
  EXPECT_EQ(NameOf(right.entries.back()), "A");
  // Two messages for three items: A fills entry 255, then B and C are each refused by themselves.
  // The call still returns noErr, so a caller learns of the shortfall from the count. The size is
  // asserted because the next line indexes the list.
  ASSERT_EQ(presenter_.Messages().size(), 2u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, kLibraryAtCapacityMessage);
}

TEST_F(LibraryItems, TheDestinationVolumeMustHaveMoreThan16383BytesFree) {
  const struct {
    int64_t free;
    int32_t copied;
  } cases[] = {{16383, 0}, {16384, 1}};
  for (const auto& c : cases) {
    SymbolLibrary left = Make("Left.SLB", {"A"});
    SymbolLibrary right = Make("Right.SLB", {"R"});
    // Declared inside the loop, after the libraries are made, so each case has its own figure and
    // the object is gone before the next round writes its files.
    testing_platform::FixedFreeBytes free(c.free);
    // Starts at -1 so that the case expecting 0 also proves the count was written.
    int32_t copied = -1;
    EXPECT_EQ(CopyLibraryItems(left, {0}, &right, &copied), noErr);
    EXPECT_EQ(copied, c.copied) << c.free;
    EXPECT_EQ(right.entries.size(), size_t(1 + c.copied));
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(LibraryItems, AnItemWhoseStoredLengthPassesTheFileIsNotCopied) {
  SymbolLibrary left = Make("Left.SLB", {"A", "B"});
  SymbolLibrary right = Make("Right.SLB", {"R"});
  // A's header claims more bytes than the file holds.
  std::string bytes = ReadWholeFile(scratch_.File("Left.SLB"));
  // 0x00100000 is 1,048,576 bytes, far beyond the small test file. The block's first four bytes
  // hold its length, so this overwrites A's length and nothing else.
  uint32_t huge = 0x00100000;
  std::memcpy(bytes.data() + left.entries[0].stored.blockOffset, &huge, 4);
  // The left library is not opened again: its entries in memory still look sound, and the bad
  // length can be noticed only by reading the block from the file during the copy.
  WriteWholeFile(scratch_.File("Left.SLB"), bytes);
  int32_t copied = 0;
  EXPECT_EQ(CopyLibraryItems(left, {0, 1}, &right, &copied), noErr);
  EXPECT_EQ(copied, 1);
  EXPECT_EQ(Names(right), (std::vector<std::string>{"R", "B"}));
  ExpectReadable(right);
}

TEST_F(LibraryItems, AFailingWriteLeavesTheDestinationAsItWas) {
  SymbolLibrary left = Make("Left.SLB", {"A", "B"});
  SymbolLibrary right = Make("Right.SLB", {"R"});
  const std::string before = ReadWholeFile(scratch_.File("Right.SLB"));
  bool done = false;
  for (int32_t after = 0; after < 50 && !done; ++after) {
    // Each round works on a fresh copy of the state, so an entry count changed by one failed
    // attempt could not carry over into the next.
    SymbolLibrary copy = right;
    OSErr err;
    {
      // The inner braces end the simulated failure before the file is read back for comparison.
      // Raising the number moves the failure one step later each round, until a copy gets through.
      testing_platform::FailingWrites failing(after);
      err = CopyLibraryItems(left, {0, 1}, &copy);
    }
    if (err == noErr) {
      done = true;
      EXPECT_EQ(copy.entries.size(), 3u);
      break;
    }
    EXPECT_EQ(ReadWholeFile(scratch_.File("Right.SLB")), before) << after;
    EXPECT_EQ(copy.entries.size(), 1u) << after;
  }
  // Guards the loop itself: if all 50 rounds failed, the checks inside would pass without a
  // successful copy ever being seen.
  EXPECT_TRUE(done);
}

TEST_F(LibraryItems, RemovedItemsLeaveTheFileWithTheirBytes) {
  SymbolLibrary lib = Make("Lib.SLB", {"A", "B", "C"});
  const int64_t before = int64_t(ReadWholeFile(scratch_.File("Lib.SLB")).size());
  ASSERT_EQ(RemoveLibraryItems(&lib, {0, 2}), noErr);
  EXPECT_EQ(Names(lib), std::vector<std::string>{"B"});
  EXPECT_LT(int64_t(ReadWholeFile(scratch_.File("Lib.SLB")).size()), before);
  // Opened afresh from disk, so B's offset is tested as the file records it after the bytes before
  // and after it have gone.
  ExpectReadable(Open(scratch_.File("Lib.SLB")));
}

TEST_F(LibraryItems, SortingAndMovingRenumberTheEntries) {
  SymbolLibrary lib = Make("Lib.SLB", {"R10", "R9", "R100"});
  SortLibraryEntries(&lib.entries, kSortByName);
  // Digits compare as numbers: 9, 10, 100. A plain character comparison would give R10, R100, R9.
  EXPECT_EQ(Names(lib), (std::vector<std::string>{"R9", "R10", "R100"}));
  lib.entries[0].stored.classId = uint32_t(-5);
  lib.entries[1].stored.classId = 7;
  lib.entries[2].stored.classId = 2;
  SortLibraryEntries(&lib.entries, kSortByClassId);
  // Class IDs compare as signed numbers: R9 has -5, R100 has 2 and R10 has 7. Compared unsigned,
  // -5 would be 4294967291 and R9 would come last.
  EXPECT_EQ(Names(lib), (std::vector<std::string>{"R9", "R100", "R10"}));
  MoveLibraryEntry(&lib.entries, 0, 99);  // dragged below the last row
  EXPECT_EQ(Names(lib), (std::vector<std::string>{"R100", "R10", "R9"}));
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(lib.entries[i].ordinal, i + 1);
}

TEST_F(LibraryItems, ASavedOrderKeepsEachItemsByteOrderAndTakesTheEditedClassIds) {
  // One item stored big-endian (a bare header) and one of today.
  SymbolLibrary lib = Make("Lib.SLB", {"TODAY"});
  // The first four bytes are the block length, 32, and the next four the class ID, 5, both with
  // the high byte first.
  std::vector<uint8_t> big = {0, 0, 0, 32, 0, 0, 0, 5};
  big.resize(32, 0);
  LibraryWriter w;
  StreamRef source = nullptr;
  ASSERT_EQ(OpenFileStream(&lib.spec, fsRdPerm, &source), noErr);
  ASSERT_EQ(BeginLibraryWrite(kSymbolLibraryLayout, &lib.spec, lib.header, source, int32_t(lib.header.endOffset), &w),
            noErr);
  CloseFileStream(source, false);
  int32_t at = 0;
  ASSERT_EQ(AppendLibraryBlock(&w, big.data(), 32, &at), noErr);
  // Both entries start as copies of TODAY's; the second is then pointed at the appended block,
  // loses its flags and so counts as big-endian, and has its first letter changed, which makes it
  // BODAY at the same length.
  std::vector<StoredLibraryEntry> stored = {lib.entries[0].stored, lib.entries[0].stored};
  stored[1].blockOffset = uint32_t(at);
  stored[1].flags = 0;
  stored[1].name[1] = 'B';
  ASSERT_EQ(FinishLibraryWrite(&w, stored.data(), 2), noErr);
  lib = Open(scratch_.File("Lib.SLB"));
  lib.entries[1].stored.classId = 9;
  lib.entries[0].stored.classId = 0x01020304;
  // Moving the entry after the class IDs are edited shows that each ID travels with its item and
  // not with its row.
  MoveLibraryEntry(&lib.entries, 1, 0);
  ASSERT_EQ(SaveSortedLibrary(&lib), noErr);
  SymbolLibrary saved = Open(scratch_.File("Lib.SLB"));
  ASSERT_EQ(saved.entries.size(), 2u);
  EXPECT_EQ(NameOf(saved.entries[0])[0], 'B');
  std::string bytes = ReadWholeFile(scratch_.File("Lib.SLB"));
  // The class ID lies four bytes into the block. 9 must be stored as 00 00 00 09, still high byte
  // first; the explicit length of 4 keeps the leading zero bytes in the string.
  EXPECT_EQ(bytes.substr(saved.entries[0].stored.blockOffset + 4, 4), std::string("\0\0\0\x09", 4));
  uint32_t classId = 0;
  std::memcpy(&classId, bytes.data() + saved.entries[1].stored.blockOffset + 4, 4);
  EXPECT_EQ(classId, 0x01020304u);
  LibrarySymbolRecord s{};
  EXPECT_EQ(ReadLibrarySymbol(saved, 2, &s), noErr) << LibraryDamageReason();
  EXPECT_EQ(s.classId, 0x01020304u);
  DisposeLibrarySymbol(&s);
}

TEST_F(LibraryItems, AFileChangedSinceItWasReadIsNeitherReadFromNorWrittenOver) {
  // Each way a library's file can change behind the program: another stamp
  // (another library written there) or cut short.
  const struct {
    const char* what;
    bool cut;
  } cases[] = {{"another library's stamp", false}, {"cut short", true}};
  for (const auto& c : cases) {
    SymbolLibrary left = Make("Left.SLB", {"A"});
    SymbolLibrary right = Make("Right.SLB", {"R", "S"});
    const std::string leftPath = scratch_.File("Left.SLB"), rightPath = scratch_.File("Right.SLB");
    // Makes memory and file disagree. The cut drops the last byte before endOffset; the other case
    // leaves the file alone and raises the stamp in memory, which gives the same mismatch as a
    // replaced file. Returns the bytes as they now stand, for the comparison after each refusal.
    auto change = [&](SymbolLibrary* lib, const std::string& path) {
      if (c.cut)
        WriteWholeFile(path, ReadWholeFile(path).substr(0, lib->header.endOffset - 1));
      else
        lib->header.creationTime += 1;
      return ReadWholeFile(path);
    };
    const std::string rightChanged = change(&right, rightPath);
    EXPECT_EQ(CopyLibraryItems(left, {0}, &right), kErrLibraryDamaged) << c.what;
    EXPECT_EQ(ReadWholeFile(rightPath), rightChanged) << c.what;
    EXPECT_EQ(right.entries.size(), 2u) << c.what;
    EXPECT_EQ(SaveSortedLibrary(&right), kErrLibraryDamaged) << c.what;
    EXPECT_EQ(ReadWholeFile(rightPath), rightChanged) << c.what;

    // The destination is written anew so that the source is the one library out of step in the
    // second half.
    SymbolLibrary fresh = Make("Right.SLB", {"R"});
    const std::string freshBytes = ReadWholeFile(rightPath);
    change(&left, leftPath);
    EXPECT_EQ(CopyLibraryItems(left, {0}, &fresh), kErrLibraryDamaged) << c.what;
    EXPECT_EQ(ReadWholeFile(rightPath), freshBytes) << c.what;
    EXPECT_EQ(fresh.entries.size(), 1u) << c.what;
  }
  // Three refusals per case, a copy to a changed destination, a save over it and a copy from a
  // changed source, make six messages for the two cases.
  EXPECT_EQ(presenter_.Messages().size(), 3 * std::size(cases)) << "each refusal is told";
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace
