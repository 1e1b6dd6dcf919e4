/*
 * Checks the stored form of a package: one block with a head, a table of class-ID entries, the
 * text fields, the sections and the hidden connections, in that order. SevenZeroSevenNine builds
 * such a block by hand, and the tests hold the serializer, the byte swapping, the loader and the
 * form check against it. Other tests cover renaming, what counts as a complete package, and
 * running out of memory. SerializePackage returns a handle of its own, so package and stored form
 * are disposed separately.
 */
#include <gtest/gtest.h>

#include "packager/model/StoredPackage.h"
#include "platform/testing/Testing.h"
#include "tests/packager/PackagerTestSupport.h"

using namespace packager;
using namespace packager_test;

namespace {

// Sections 7, 0, 7, 9: the section of class 0 is not stored; two class-ID
// entries lead to the heads of the first 7 and of the 9.
std::string SevenZeroSevenNine() {
  std::string fields = "DIP14\tU\tHDIP";
  // The head is four 16-bit numbers: 3 sections, 1 hidden connection, 2 class-ID entries and the
  // 12 bytes of the fields.
  std::string head = LE16(3) + LE16(1) + LE16(2) + LE16(uint16_t(fields.size()));
  // The sections start after the 8-byte head, two 8-byte entries and the fields: 8 + 16 + 12 = 36.
  // The 9 follows the first section (8 bytes and "1\t4") and the second (8 bytes), at 36 + 11 + 8
  // = 55.
  int32_t sections = 8 + 16 + int32_t(fields.size());
  int32_t nine = sections + 8 + 3 + 8;
  // An entry's distance runs from the entry's own start to a section head: 36 - 8 = 28 and 55 - 16
  // = 39. The negative number behind it leads from the entry back to the start of the record.
  std::string table = LE32(0) + LE16(uint16_t(sections - 8)) + LE16(uint16_t(-8)) + LE32(0) +
                      LE16(uint16_t(nine - 16)) + LE16(uint16_t(-16));
  std::string body = LE32(7) + LE16(1) + LE16(3) + "1\t4" + LE32(7) + LE16(0) + LE16(0) + LE32(9) + LE16(0) + LE16(0);
  std::string hidden = LE16(6) + "VCC\t14";
  return head + table + fields + body + hidden;
}

}  // namespace

TEST(StoredPackage, SerializeWritesTheRecordLayout) {
  Handle package =
      MakePackage("DIP14\tU\tHDIP", {{7, "1\t4", 1}, {0, "", 0}, {7, "", 3}, {9, "", 0}}, {"VCC\t14", "GND"});
  Handle stored = SerializePackage(package);
  ASSERT_TRUE(stored);
  // Three things are dropped or put right on the way: the section of class 0, the connection "GND"
  // that has no pin, and the pair count 3 of a section without pair text, which is stored as 0.
  EXPECT_EQ(Bytes(stored), SevenZeroSevenNine());
  EXPECT_EQ(StoredClassIds(stored), (std::vector<uint32_t>{7, 7, 9}));
  EXPECT_EQ(StoredPackageName(stored), "DIP14");
  EXPECT_TRUE(StoredPackageHasNames(stored));

  // To file order and back: every number big-endian, then the same bytes.
  SwapStoredPackage(stored, true);
  std::string file = Bytes(stored);
  EXPECT_EQ(file.substr(0, 8), Be16(3) + Be16(1) + Be16(2) + Be16(12));
  // The last argument tells the check which byte order to expect; true stands for the big-endian
  // file order.
  EXPECT_TRUE(IsWellFormedStoredPackage(reinterpret_cast<const uint8_t*>(file.data()), int32_t(file.size()), true));
  SwapStoredPackage(stored, false);
  EXPECT_EQ(Bytes(stored), SevenZeroSevenNine());

  // Loading gives the stored sections and connections back in their order.
  Handle loaded = LoadPackageRecord(stored);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(packager::PackageOf(loaded)->sectionCount, 3);
  EXPECT_EQ(HandleText(SectionAt(loaded, 1)->pinSwaps), "1\t4");
  EXPECT_EQ(Handle(SectionAt(loaded, 2)->pinSwaps), 0u);
  EXPECT_EQ(CountHiddenConnections(loaded), 1);
  Handle again = SerializePackage(loaded);
  EXPECT_EQ(Bytes(again), Bytes(stored));
  DisposeHandle(again);
  DisposePackageRecord(loaded);
  DisposeHandle(stored);
  DisposePackageRecord(package);
}

TEST(StoredPackage, RenamingMovesTheSectionsAndTheirDistances) {
  Handle package = MakePackage("ABCDE\tU", {{7, "", 0}, {9, "", 0}});
  Handle stored = SerializePackage(package);
  std::string before = Bytes(stored);
  // The fields stand before the sections, so a name of another length moves the section heads, and
  // the distances in the class-ID entries must follow. Comparing with a record built under the new
  // name covers both.
  ASSERT_TRUE(RenameStoredPackage(stored, "ABCDEF"));
  Handle expected = MakePackage("ABCDEF\tU", {{7, "", 0}, {9, "", 0}});
  Handle built = SerializePackage(expected);
  EXPECT_EQ(Bytes(stored), Bytes(built));
  EXPECT_EQ(HandleAs<StoredPackageHead>(stored)->stringsLength, 8);
  EXPECT_EQ(StoredClassIds(stored), (std::vector<uint32_t>{7, 9}));
  DisposeHandle(built);
  DisposePackageRecord(expected);
  DisposeHandle(stored);
  DisposePackageRecord(package);
}

TEST(StoredPackage, NamesAndSectionsDecideWhatIsStored) {
  struct Case {
    const char* what;
    std::string fields;
    std::vector<SectionSpec> sections;
    bool hasNames;
  } cases[] = {
      {"complete", "P\tU", {{1, "", 0}}, true},
      {"no section", "P\tU", {}, false},
      {"only a section of class 0", "P\tU", {{0, "", 0}}, false},
      {"blank prefix", "P\t ", {{1, "", 0}}, false},
      {"no fields", "", {{1, "", 0}}, false},
  };
  for (const Case& c : cases) {
    Handle package = MakePackage(c.fields, c.sections);
    // An incomplete package is still stored; it is StoredPackageHasNames that tells it apart. A
    // package with just a section of class 0 counts as having none, since that section is not
    // stored.
    Handle stored = SerializePackage(package);
    ASSERT_TRUE(stored) << c.what;
    EXPECT_EQ(StoredPackageHasNames(stored), c.hasNames) << c.what;
    DisposeHandle(stored);
    DisposePackageRecord(package);
  }
}

TEST(StoredPackage, DamagedFormsAreRefused) {
  std::string good = SevenZeroSevenNine();
  // Every length short of the whole record must be refused, the empty one included.
  for (size_t cut = 0; cut < good.size(); ++cut)
    EXPECT_FALSE(IsWellFormedStoredPackage(reinterpret_cast<const uint8_t*>(good.data()), int32_t(cut), false)) << cut;
  std::string lost = good;
  // The low byte of the distance goes from 28 to 3, which leads to byte 8 + 3 = 11, inside the
  // entry table.
  lost[8 + 4] = 3;  // the first entry's distance no longer meets a section head
  EXPECT_FALSE(IsWellFormedStoredPackage(reinterpret_cast<const uint8_t*>(lost.data()), int32_t(lost.size()), false));
  std::string many = good;
  // The section count goes from 3 to 27, one more than a package may have.
  many[0] = 27;
  EXPECT_FALSE(IsWellFormedStoredPackage(reinterpret_cast<const uint8_t*>(many.data()), int32_t(many.size()), false));
}

TEST(StoredPackage, SerializingWithoutMemoryGivesNothing) {
  Handle package = MakePackage("P\tU", {{1, "", 0}});
  {
    testing_platform::FailingAllocation failing(0, true);
    EXPECT_EQ(SerializePackage(package), 0u);
  }
  DisposePackageRecord(package);
}
