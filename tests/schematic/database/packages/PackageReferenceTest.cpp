// The package reference file: files written byte by byte from the layout
// (with and without an index, with an index of the older layout, with an
// unsorted index), found by class through the stored chains or an index
// built in memory, the index rebuilt into a writable file, packages loaded,
// and damaged records, chains and indexes refused without running on.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/ByteOrder.h"
#include "platform/testing/Testing.h"
#include "schematic/database/packages/PackageReference.h"
#include "schematic/database/records/SheetRecords.h"
#include "tests/schematic/support/PackageFileFixtures.h"

using namespace package_fixture;
using testing_platform::ReadWholeFile;
using testing_platform::WriteWholeFile;

namespace {

// Copies the four bytes out first because positions in the file need not be aligned for a 32-bit
// read. The caller makes sure that at + 4 lies within the bytes.
uint32_t BE32At(const std::string& bytes, size_t at) {
  uint32_t v;
  std::memcpy(&v, bytes.data() + at, 4);
  return FromBigEndian32(v);
}

// The handle is a bare array of 32-bit positions with no count, so the number comes from its size:
// 12 bytes are 3 positions. A null handle gives an empty list.
std::vector<int32_t> Positions(Handle h) {
  std::vector<int32_t> out;
  if (!h) return out;
  const uint32_t* p = HandleAs<uint32_t>(h);
  for (Size i = 0; i < GetHandleSize(h) / 4; ++i) out.push_back(int32_t(p[i]));
  return out;
}

// Makes one section for each class given, in that order and with repeats kept, all with the same
// single pin swap.
Package Pkg(std::string fields, std::vector<uint32_t> classes, std::vector<std::string> hidden = {}) {
  Package p{std::move(fields), {}, std::move(hidden)};
  for (uint32_t c : classes) p.sections.push_back({c, "1\t2"});
  return p;
}

}  // namespace

// Holds one open package file and its index for each test. Tests that dispose of the index
// themselves set index_ back to 0, so that TearDown does not dispose of it a second time.
class PackageReferenceFile : public ::testing::Test {
 protected:
  void TearDown() override {
    DisposePackageIndex(index_);
    ClosePackageReferenceFile(&state_);
  }

  // Using the same default name each time replaces the previous file, so the cases of a loop can
  // share one folder.
  FSSpec Write(const std::string& bytes, const std::string& name = "lib.QPK") {
    WriteWholeFile(scratch_.File(name), bytes);
    FSSpec spec;
    FSMakeFSSpec(scratch_.Path(), name, &spec);
    return spec;
  }
  // Opens the bytes and reads the index.
  void Open(const std::string& bytes, bool readOnly) {
    spec_ = Write(bytes);
    ASSERT_EQ(OpenPackageReferenceFile(&spec_, readOnly, &state_), noErr);
    ASSERT_EQ(ReadPackageIndex(&state_, &index_), noErr);
  }
  void Reopen(bool readOnly) {
    DisposePackageIndex(index_);
    index_ = 0;
    ASSERT_EQ(ClosePackageReferenceFile(&state_), noErr);
    ASSERT_EQ(OpenPackageReferenceFile(&spec_, readOnly, &state_), noErr);
    ASSERT_EQ(ReadPackageIndex(&state_, &index_), noErr);
  }
  // The handle of positions belongs to the caller and is freed here once its contents are copied.
  // Whatever comes back is returned even if an error was expected, so a test can check that a
  // failed search yields nothing.
  std::vector<int32_t> Find(uint32_t classId, OSErr expected = noErr) {
    Handle h = 0;
    EXPECT_EQ(FindPackagesByClassId(&state_, index_, classId, &h), expected);
    std::vector<int32_t> out = Positions(h);
    DisposeHandle(h);
    return out;
  }

  testing_platform::ScratchFolder scratch_;
  FSSpec spec_{};
  PackageReferenceState state_{};
  ElementArray index_ = 0;
};

namespace {

// Three packages of class 10 and one whose sections are 10, 20, 10.
const std::vector<Package> kLibrary = {
    Pkg("A\tU\tDIP", {10}),
    Pkg("B\tU\tDIP", {30}),
    Pkg("C\tU\tDIP", {10, 20, 10}),
    Pkg("D\tU\tDIP", {10}),
};

}  // namespace

TEST_F(PackageReferenceFile, EveryFormOfIndexFindsTheClassesInFileOrder) {
  struct Case {
    const char* what;
    IndexForm form;
    bool readOnly;
  } cases[] = {
      {"stored chains", IndexForm::kCurrent, true},
      {"no index, read-only: built in memory", IndexForm::kNone, true},
      {"older index, read-only: built in memory", IndexForm::kOld, true},
      {"unsorted index, read-only: built in memory", IndexForm::kUnsorted, true},
      {"no index, writable", IndexForm::kNone, false},
      {"older index, writable: rebuilt on opening", IndexForm::kOld, false},
      {"unsorted index, writable", IndexForm::kUnsorted, false},
  };
  // Every form of file has to give the same answers, whether the search follows chains stored in
  // the file or an index made on opening.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PackageFile file = PackageFileBytes(kLibrary, c.form);
    Open(file.bytes, c.readOnly);
    const std::vector<int32_t>& at = file.packagePositions;
    // Package C has two sections of class 10 but appears once. The order is that of the file: A,
    // C, D.
    EXPECT_EQ(Find(10), (std::vector<int32_t>{at[0], at[2], at[3]}));
    EXPECT_EQ(Find(20), (std::vector<int32_t>{at[2]}));
    EXPECT_EQ(Find(30), (std::vector<int32_t>{at[1]}));
    // A class that no package has is not an error: Find still expects noErr, and the list is
    // empty.
    EXPECT_TRUE(Find(40).empty());
    DisposePackageIndex(index_);
    index_ = 0;
    ClosePackageReferenceFile(&state_);
  }
}

TEST_F(PackageReferenceFile, ClosingAWritableFileLinksTheChainsAndWritesTheIndex) {
  for (IndexForm form : {IndexForm::kNone, IndexForm::kOld, IndexForm::kUnsorted}) {
    PackageFile file = PackageFileBytes(kLibrary, form);
    Open(file.bytes, false);
    // The index in memory is dropped before closing, so the file must end up with its chains and
    // index without it.
    DisposePackageIndex(index_);
    index_ = 0;
    ASSERT_EQ(ClosePackageReferenceFile(&state_), noErr);
    std::string bytes = ReadWholeFile(scratch_.File("lib.QPK"));
    // Each class-ID entry links to the next entry of its class, in file order.
    for (const Chain& chain : ExpectedChains(kLibrary, file.packagePositions))
      for (size_t i = 0; i < chain.entries.size(); ++i)
        EXPECT_EQ(BE32At(bytes, size_t(chain.entries[i])), i + 1 < chain.entries.size() ? chain.entries[i + 1] : 0)
            << "class " << chain.classId;
    // The root names an index of three classes, which a read-only opening uses.
    uint32_t indexPosition = BE32At(bytes, size_t(file.rootPosition));
    // The first word of the root is the position of the index record's data and the second its
    // class count; kLibrary has the classes 10, 20 and 30.
    EXPECT_NE(indexPosition, 0u);
    EXPECT_EQ(BE32At(bytes, size_t(file.rootPosition) + 4), 3u);
    // Positions point at a record's data, and the byte with the record's id lies 6 bytes before
    // it.
    EXPECT_EQ(bytes[indexPosition - 6], char(kPackageIndexId));
    EXPECT_EQ(BE32At(bytes, indexPosition), 3u);
    ASSERT_EQ(OpenPackageReferenceFile(&spec_, true, &state_), noErr);
    ASSERT_EQ(ReadPackageIndex(&state_, &index_), noErr);
    // The search below cannot show which index was used, since one built in memory gives the same
    // answers. Only the reference value of the array tells them apart.
    EXPECT_NE(GetElementArrayRefValue(index_), 0x4D454D31) << "the stored index is used";
    EXPECT_EQ(Find(10),
              (std::vector<int32_t>{file.packagePositions[0], file.packagePositions[2], file.packagePositions[3]}));
    DisposePackageIndex(index_);
    index_ = 0;
    ClosePackageReferenceFile(&state_);
  }
}

TEST_F(PackageReferenceFile, AWritableFileWithoutRootGetsOneAndAnEmptyFileNoIndex) {
  PackageFile file = PackageFileBytes({}, IndexForm::kNone, false);
  Open(file.bytes, false);
  // With no packages there is nothing to index, and reading the index still succeeds.
  EXPECT_EQ(index_, ElementArray(0));
  // The root already exists after opening, before anything is closed.
  EXPECT_NE(state_.rootPosition, 0);
  // Kept in a local because the state is closed before the file's bytes are examined.
  int32_t root = state_.rootPosition;
  DisposePackageIndex(index_);
  index_ = 0;
  ASSERT_EQ(ClosePackageReferenceFile(&state_), noErr);
  std::string bytes = ReadWholeFile(scratch_.File("lib.QPK"));
  EXPECT_EQ(bytes[size_t(root) - 6], char(kPackageRootId));
  // Both words of the root are 0: no index position and no classes.
  EXPECT_EQ(BE32At(bytes, size_t(root)), 0u);
  EXPECT_EQ(BE32At(bytes, size_t(root) + 4), 0u);
  EXPECT_EQ(bytes.find(std::string(1, char(kPackageIndexId)) + "\x06"), std::string::npos);
}

TEST_F(PackageReferenceFile, ARootCountThatDoesNotMatchLeadsToTheFirstIndexRecord) {
  PackageFile file = PackageFileBytes(kLibrary, IndexForm::kCurrent);
  std::string bytes = file.bytes;
  // The root names the package record instead, with a wrong count.
  std::string wrong = BE32(uint32_t(file.packagePositions[0])) + BE32(7);
  // Replaces the root's 8 bytes, position and count. The position is that of a real record but of
  // the wrong kind, and the count of 7 does not match the three classes.
  bytes.replace(size_t(file.rootPosition), 8, wrong);
  Open(bytes, true);
  // The corrected position and count are held in the state only, as the file is opened read-only.
  EXPECT_EQ(state_.root.indexPosition, uint32_t(file.indexPosition));
  EXPECT_EQ(state_.root.indexCount, 3u);
  EXPECT_NE(GetElementArrayRefValue(index_), 0x4D454D31);
  EXPECT_EQ(Find(20), (std::vector<int32_t>{file.packagePositions[2]}));
}

TEST_F(PackageReferenceFile, DamagedChainsStopInsteadOfRunningOn) {
  PackageFile file = PackageFileBytes(kLibrary, IndexForm::kCurrent);
  std::vector<Chain> chains = ExpectedChains(kLibrary, file.packagePositions);
  const Chain& tens = chains[0];
  // The damage below is aimed at the chain of class 10, so the test stops here if the fixture
  // lists another class first.
  ASSERT_EQ(tens.classId, 10u);
  // An entry is 8 bytes long: its first four link to the next entry of the class, and the two at
  // offset 6 lead back to the data of its record. The back offset is signed, so 0x8000 is -32768.
  struct Case {
    const char* what;
    size_t at;
    std::string bytes;
  } cases[] = {
      {"a link back to the first entry (a cycle)", size_t(tens.entries[1]), BE32(uint32_t(tens.entries[0]))},
      {"a link to itself", size_t(tens.entries[1]), BE32(uint32_t(tens.entries[1]))},
      {"a link past the end of the file", size_t(tens.entries[1]), BE32(0x7FFFFFF0)},
      {"a link into the middle of a record", size_t(tens.entries[1]), BE32(uint32_t(tens.entries[2] + 3))},
      {"a back offset that misses the record's data", size_t(tens.entries[1]) + 6, BE16(uint16_t(-4))},
      {"a back offset leading before the file", size_t(tens.entries[1]) + 6, BE16(0x8000)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = file.bytes;
    // Overwrites as many bytes as it puts in, so no other position in the file moves.
    bytes.replace(c.at, c.bytes.size(), c.bytes);
    Open(bytes, true);
    // The second entry is the damaged one, so the search has already met the sound entry of
    // package A. It must still return nothing rather than part of the list.
    EXPECT_TRUE(Find(10, kErrSheetDamaged).empty());
    EXPECT_EQ(Find(30), (std::vector<int32_t>{file.packagePositions[1]})) << "other classes are still found";
    DisposePackageIndex(index_);
    index_ = 0;
    ClosePackageReferenceFile(&state_);
  }
}

TEST_F(PackageReferenceFile, LoadedPackagesHoldTheirFieldsSectionsAndHiddenConnectionsInFileOrder) {
  // Longer than the 255 characters a name with a one-byte length can hold.
  std::string longName(300, 'N');
  Package p{
      "74HC00\tU\tDIP\t14\t300\t100", {{7, "1\t3\t2\t4"}, {9, ""}, {7, "5\t6"}}, {"VCC\t14", "", "GND\t7", longName}};
  PackageFile file = PackageFileBytes({p}, IndexForm::kNone);
  Open(file.bytes, true);
  Handle package = 0;
  ASSERT_EQ(LoadPackage(&state_, file.packagePositions[0], &package), noErr);
  SheetPackage* loaded = PackageOf(package);
  // Fields are counted from 1 and separated by tabs, so the sixth and last is "100".
  EXPECT_EQ(GetTabField(loaded->packageFields, 1), "74HC00");
  EXPECT_EQ(GetTabField(loaded->packageFields, 6), "100");
  ASSERT_EQ(loaded->sectionCount, 3);
  // Pins are swapped in pairs, so the four pins of the first section make 2 and the two of the
  // last make 1. An empty swap string gives no pairs and no handle.
  struct Want {
    uint32_t classId;
    const char* swaps;
    uint16_t pairs;
  } want[] = {{7, "1\t3\t2\t4", 2}, {9, nullptr, 0}, {7, "5\t6", 1}};
  for (int32_t k = 0; k < 3; ++k) {
    ComponentSection& s = SectionsOf(loaded->sections)[k];
    // Loading fills in the class ID only; the component itself is not attached.
    EXPECT_EQ(s.component, nullptr);
    EXPECT_EQ(s.classId, want[k].classId);
    EXPECT_EQ(s.pinSwapCount, want[k].pairs);
    // The swap string is compared over the full size of its handle, so an added terminator or a
    // stray byte would fail the test.
    if (want[k].swaps)
      EXPECT_EQ(std::string(HandleData(s.pinSwaps), size_t(GetHandleSize(s.pinSwaps))), want[k].swaps);
    else
      EXPECT_EQ(s.pinSwaps, Handle(0));
  }
  // Empty connections are left out; a long one is cut to 255.
  std::vector<std::string> chain;
  for (Handle h = loaded->hiddenNames; h; h = HandleAs<PackageNameRecord>(h)->next) {
    const uint8_t* name = HandleAs<PackageNameRecord>(h)->name;
    EXPECT_EQ(HandleAs<PackageNameRecord>(h)->index, 0);
    // The first byte of a name is its length, and the text follows it.
    chain.emplace_back(reinterpret_cast<const char*>(name + 1), name[0]);
  }
  EXPECT_EQ(chain, (std::vector<std::string>{"VCC\t14", "GND\t7", longName.substr(0, 255)}));
  DisposeSheetPackage(package, true);

  std::string name;
  EXPECT_EQ(GetPackageDeviceName(&state_, file.packagePositions[0], &name), noErr);
  EXPECT_EQ(name, "74HC00");
  Handle ids = 0;
  int32_t count = 0;
  ASSERT_EQ(GetPackageClassIds(&state_, file.packagePositions[0], &ids, &count), noErr);
  ASSERT_EQ(count, 3);
  // One ID for each section in order, so class 7 is listed twice.
  EXPECT_EQ(HandleAs<uint32_t>(ids)[0], 7u);
  EXPECT_EQ(HandleAs<uint32_t>(ids)[1], 9u);
  EXPECT_EQ(HandleAs<uint32_t>(ids)[2], 7u);
  DisposeHandle(ids);
}

TEST_F(PackageReferenceFile, NamesAndClassesOfPackagesThatHaveNoneOrCannotBeRead) {
  PackageFile file = PackageFileBytes({Pkg("  BLANKS  \tU", {}), Pkg("X\tU", {5})}, IndexForm::kNone);
  Open(file.bytes, true);
  Handle ids = 0;
  // Starts at 7 to show that the count is set to 0 for a package without sections.
  int32_t count = 7;
  EXPECT_EQ(GetPackageClassIds(&state_, file.packagePositions[0], &ids, &count), noErr);
  EXPECT_EQ(ids, Handle(0));
  EXPECT_EQ(count, 0);
  std::string name;
  EXPECT_EQ(GetPackageDeviceName(&state_, file.packagePositions[0], &name), noErr);
  // Blanks around the device name are removed.
  EXPECT_EQ(name, "BLANKS");
  // Three ways to miss a package: a real record of another kind, a position 2 bytes into a
  // package's data, and one far past the end of the file.
  for (int32_t unreadable : {file.rootPosition, file.packagePositions[1] + 2, 0x7FFFFF00}) {
    EXPECT_NE(GetPackageDeviceName(&state_, unreadable, &name), noErr);
    // In the first round this replaces the "BLANKS" left from above, so a caller never goes on
    // with the name of another package after an error.
    EXPECT_EQ(name, "?");
  }
}

TEST_F(PackageReferenceFile, TheFieldWalkRefusesCountsAndLengthsBeyondTheRecord) {
  Package p{"N\tU", {{7, "1\t2"}}, {"VCC\t1"}};
  std::string good = PackageRecordBytes(p);
  // head 0..7, one entry 8..15, fields 16..18, section head 19..26, swaps 27..29, hidden 30..
  struct Case {
    // The four 16-bit values of the head are the section count at 0, the hidden connection count
    // at 2, the class-ID count at 4 and the length of the field strings at 6. The length of the
    // pin swaps is the last two bytes of the section head, at 25.
    const char* what;
    size_t at;
    std::string bytes;
  } cases[] = {
      {"27 sections", 0, BE16(27)},
      {"more sections than the record holds", 0, BE16(2)},
      {"more hidden connections than the record holds", 2, BE16(3)},
      {"more class-ID entries than the record holds", 4, BE16(900)},
      {"field strings past the end", 6, BE16(0xFFFF)},
      {"pin swaps past the end", 25, BE16(0xFFF0)},
      {"a hidden connection past the end", 30, BE16(200)},
      {"bytes after the last field", good.size(), "xx"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string bytes = good;
    // The length is limited to what lies behind c.at. Most cases overwrite two bytes, while the
    // last one starts at the very end, where 0 bytes are replaced and "xx" is appended.
    bytes.replace(c.at, std::min(c.bytes.size(), bytes.size() - std::min(c.at, bytes.size())), c.bytes);
    Handle record = NewHandle(Size(bytes.size()));
    std::memcpy(HandleData(record), bytes.data(), bytes.size());
    EXPECT_EQ(WalkPackageRecordFields(record, nullptr, SwapPackageFieldProc, false), kErrSheetDamaged);
    DisposeHandle(record);
  }
  // Every cut of a good record is refused, never read past.
  for (size_t n = 0; n < good.size(); ++n) {
    // The handle is exactly n bytes long, so the walk has nothing but the handle's size to tell it
    // where the record ends. A length of 0 is tried too.
    Handle record = NewHandle(Size(n));
    std::memcpy(HandleData(record), good.data(), n);
    EXPECT_EQ(WalkPackageRecordFields(record, nullptr, SwapPackageFieldProc, false), kErrSheetDamaged) << n;
    DisposeHandle(record);
  }
}

TEST_F(PackageReferenceFile, ConvertingToFileOrderAndBackGivesTheSameBytes) {
  Package p{"N\tU", {{7, "1\t2"}, {8, ""}}, {"VCC\t1", "GND\t2"}};
  std::string stored = PackageRecordBytes(p);
  Handle record = NewHandle(Size(stored.size()));
  std::memcpy(HandleData(record), stored.data(), stored.size());
  // With false the walk goes from file order to memory order, after which the counts in the head
  // can be read directly.
  ASSERT_EQ(WalkPackageRecordFields(record, nullptr, SwapPackageFieldProc, false), noErr);
  PackageRecordHead head;
  std::memcpy(&head, HandleData(record), sizeof head);
  EXPECT_EQ(head.sectionCount, 2);
  EXPECT_EQ(head.hiddenCount, 2);
  EXPECT_EQ(head.classIdCount, 2);
  // With true the record starts out in memory order, so the walk has to work from counts and
  // lengths that it is itself turning back into file order. A count used in the wrong order would
  // lead it astray.
  ASSERT_EQ(WalkPackageRecordFields(record, nullptr, SwapPackageFieldProc, true), noErr);
  EXPECT_EQ(std::string(HandleData(record), stored.size()), stored);
  DisposeHandle(record);
}

TEST_F(PackageReferenceFile, AWalkStopsWhenItsProcedureSaysSo) {
  std::string stored = PackageRecordBytes(Pkg("N\tU", {1, 2, 3}));
  Handle record = NewHandle(Size(stored.size()));
  std::memcpy(HandleData(record), stored.data(), stored.size());
  std::vector<int16_t> kinds;
  // The lambda captures nothing, so it can be passed as a plain procedure; the list of kinds
  // travels through the user pointer. It swaps each field itself, as it takes the place of
  // SwapPackageFieldProc in this walk.
  auto proc = [](void* field, int32_t length, int16_t kind, void* user) {
    SwapPackageFieldProc(field, length, kind, nullptr);
    static_cast<std::vector<int16_t>*>(user)->push_back(kind);
    return kind == kSectionHeadField;
  };
  EXPECT_EQ(WalkPackageRecordFields(record, &kinds, proc, false), noErr);
  // The head, three class-ID entries, the field strings and the first section head. The pin swaps
  // and the other two sections are not visited, and stopping early is not an error.
  EXPECT_EQ(kinds, (std::vector<int16_t>{0, 1, 1, 1, 2, 3}));
  DisposeHandle(record);
}

TEST_F(PackageReferenceFile, ClosingAfterADeletionCompactsTheFileAndIndexesWhatIsLeft) {
  PackageFile file = PackageFileBytes(kLibrary, IndexForm::kCurrent);
  Open(file.bytes, false);
  // As the packager deletes a package: its record freed, the index dropped.
  ASSERT_EQ(FreeRecord(&state_.file, file.packagePositions[0]), noErr);
  FreePackageFileRoot(&state_);
  // Asks the closing call to compact the file; the root was freed above so that the old index is
  // not kept.
  state_.compactionWanted = 1;
  DisposePackageIndex(index_);
  index_ = 0;
  ASSERT_EQ(ClosePackageReferenceFile(&state_), noErr);
  std::string bytes = ReadWholeFile(scratch_.File("lib.QPK"));
  // The file is smaller even though a new index was written into it.
  EXPECT_LT(bytes.size(), file.bytes.size());
  ASSERT_EQ(OpenPackageReferenceFile(&spec_, true, &state_), noErr);
  ASSERT_EQ(ReadPackageIndex(&state_, &index_), noErr);
  EXPECT_NE(GetElementArrayRefValue(index_), 0x4D454D31) << "the rebuilt index is stored";
  std::vector<std::string> names;
  // Compaction moves the records, so the old positions no longer apply and the packages are
  // recognized by name.
  for (int32_t at : Find(10)) {
    std::string name;
    EXPECT_EQ(GetPackageDeviceName(&state_, at, &name), noErr);
    names.push_back(name);
  }
  EXPECT_EQ(names, (std::vector<std::string>{"C", "D"}));
  EXPECT_EQ(Find(30).size(), 1u);
}

// Rebuilding the index of a large file writes the class-ID entries in file
// order: the file is written a buffer at a time, not once for each package
// (a write that fails after so many leaves the file as the fault found it,
// and the rebuild says so). What is written is the same as the index written
// into the file's bytes in memory.
TEST_F(PackageReferenceFile, RebuildingTheIndexWritesTheFileABufferAtATime) {
  // Two sizes, because the limit on writes below grows with the bytes of the file and not with the
  // number of packages.
  for (int32_t packages : {40, 400}) {
    SCOPED_TRACE(packages);
    const std::vector<Package> library = ManyPackages(packages, 4, 50);
    const PackageFile file = PackageFileBytes(library, IndexForm::kNone);
    // Enough for every 4 KB of the file once, and the index, root and close.
    const int32_t writes = int32_t(file.bytes.size() / 4096) + 4;
    // The limit is worked out from the size before opening: a file of 40,000 bytes gives 40,000 /
    // 4096 = 9, plus 4, so 13 writes.
    spec_ = Write(file.bytes);
    ASSERT_EQ(OpenPackageReferenceFile(&spec_, false, &state_), noErr);
    {
      // Lets that many writes through and fails all later ones, so the closing call succeeds only
      // if it stays within the limit. The block ends before the file is written again.
      testing_platform::FailingWrites limit(writes, true);
      EXPECT_EQ(ClosePackageReferenceFile(&state_), noErr);
    }
    const std::string inPlace = ReadWholeFile(scratch_.File("lib.QPK"));
    // Puts the original bytes back, so that the second way of building the index starts from the
    // same file as the first.
    WriteWholeFile(scratch_.File("lib.QPK"), file.bytes);
    ASSERT_EQ(WritePackageIndexIntoFile(&spec_), noErr);
    // Compares with == inside EXPECT_TRUE, so a failure prints the message and not two whole
    // binary files.
    EXPECT_TRUE(inPlace == ReadWholeFile(scratch_.File("lib.QPK")))
        << "the index written in place and in memory differ";
    // Two equal files could both be wrong, so the links are also checked against the expected
    // chains. ASSERT stops at the first bad link.
    for (const Chain& chain : ExpectedChains(library, file.packagePositions))
      for (size_t i = 0; i + 1 < chain.entries.size(); ++i)
        ASSERT_EQ(BE32At(inPlace, size_t(chain.entries[i])), uint32_t(chain.entries[i + 1])) << chain.classId;
  }
}
