// The reader trusts nothing from the file: each row damages one field of the
// small sheet's file and the file is refused as damaged for that reason,
// leaving nothing allocated; every prefix of the file is refused cleanly.
#include <gtest/gtest.h>

#include <functional>

#include "kit/ByteOrder.h"
#include "platform/testing/ScriptedPresenter.h"
#include "schematic/database/files/SheetDocuments.h"
#include "tests/schematic/support/SheetFixtures.h"

using namespace sheet_fixture;

namespace {

// Both table and prefix tests start from one intact file, built in memory before each test, and
// hand altered or shortened copies of it to ReadSheetBytes. The intact bytes and the map of named
// offsets are never changed by a test, so each damage starts from a known good file. Leaks show as
// a difference in the block count of gApplicationZone, taken before and after reading. The last
// test builds its own file instead, because its fault is written through the records and not
// patched into the bytes.
class SheetFileDamage : public ::testing::Test {
 protected:
  void SetUp() override {
    SheetRecord* small = BuildSmallSheet().sheet;
    file_ = WriteSheetBytes(small);
    DisposeSheetRecord(small);
    // The offsets are taken from the intact bytes. They stay right for the damaged copies because
    // the rows overwrite fields in place and never insert or remove bytes.
    map_ = MapSheetFile(file_);
    // Program-wide state (pools, fonts) exists before blocks are counted.
    SheetRecord* warm = nullptr;
    // A fatal failure in SetUp keeps the test body from running, so no test judges damage against
    // a file that could not be read intact.
    ASSERT_EQ(ReadSheetBytes(file_, &warm), noErr);
    DisposeSheetRecord(warm);
  }
  int32_t At(const std::string& name) const { return map_.Of(name); }

  testing_platform::ScriptedPresenter presenter_;
  std::string file_;
  FileMap map_;
};

struct DamageRow {
  // Compared as text with SheetDamageReason(), so rewording a reason in the reader means rewording
  // it here too.
  const char* reason;
  // Header and directory fields have fixed offsets; section fields are looked up in the map, since
  // their place depends on the sizes of the sections before them.
  std::function<void(std::string&, const FileMap&)> damage;
};

TEST_F(SheetFileDamage, EachDamagedFieldIsRefusedForItsReason) {
  // For one-byte fields such as an element's kind or a wire's slot, where PutWord would also
  // change the neighbouring byte.
  auto byte = [](std::string& b, int32_t at, uint8_t v) { b[size_t(at)] = char(v); };
  // The stored file length: the field 4 bytes into the stored part, which starts at 32. The page
  // setup and print record lie after it, so it is smaller than file_.size().
  const int32_t end = int32_t(Long(file_, 36));
  // Each value must pass the other checks and fail only the one named. Node 0 of the net stores
  // -1, the pin of component 1: -9 names an absent component, while 0 is refused as an id. Wire 0
  // ends in slot 4 of node 2 and wire 1 starts in that node, so giving wire 1 slot 4 makes two
  // wires share it. A bus name of 18 characters is one too many, because its length byte takes the
  // first of the 18 bytes.
  const DamageRow rows[] = {
      {"the stored part is not 348 bytes", [](std::string& b, const FileMap&) { PutLong(&b, 32, 349); }},
      {"the sheet data end outside the file",
       [](std::string& b, const FileMap&) { PutLong(&b, 36, uint32_t(b.size() + 1)); }},
      {"the directory lies outside the sheet data",
       [end](std::string& b, const FileMap&) { PutLong(&b, 40, uint32_t(end)); }},
      {"the stored part's version differs from the tag's",
       [](std::string& b, const FileMap&) { PutWord(&b, 54, 865); }},
      {"the directory's end differs from the stored file length",
       [end](std::string& b, const FileMap&) { PutLong(&b, 1024, uint32_t(end - 1)); }},
      {"a record size in the directory is below the format's",
       [](std::string& b, const FileMap&) { PutWord(&b, 1024 + 12, 31); }},
      {"a section lies outside the sheet data",
       [end](std::string& b, const FileMap&) { PutLong(&b, 1024 + 14, uint32_t(end + 1)); }},
      // Class records said to start inside the header (at its stored part's
      // length, 348, whose skip lands short of the end).
      {"a section lies outside the sheet data",
       [](std::string& b, const FileMap&) {
         PutLong(&b, 1024, 32);
         // The count of class records must be set as well. With a count of 0, an end that differs
         // from the stored file length is refused for that difference, as in the earlier row.
         PutWord(&b, 1024 + 4, 1);
       }},
      {"the page setup is longer than its 40 bytes",
       [](std::string& b, const FileMap& m) { PutWord(&b, m.Of("pageSetup") + 2, 41); }},
      {"the name pool is damaged", [](std::string& b, const FileMap& m) { PutLong(&b, m.Of("pool") + 4, 0); }},
      {"a token lies outside the name pool",
       [](std::string& b, const FileMap& m) { PutLong(&b, m.Of("component0"), (4000u << 10) | 3); }},
      {"an id or number is 0 or less",
       [](std::string& b, const FileMap& m) { PutWord(&b, m.Of("component0") + 16, 0); }},
      {"a component entry's length disagrees with its elements",
       [](std::string& b, const FileMap& m) {
         // The small sheet's entry length is 4 + 2 + 26 + 38 = 70: empty block, element count, a
         // LINE and a NODE. It becomes 72 while the elements stay as they are.
         PutLong(&b, m.Of("component0.length"), Long(b, m.Of("component0.length")) + 2);
       }},
      {"an element is shorter than 26 bytes",
       [](std::string& b, const FileMap& m) { PutLong(&b, m.Of("component0.element0"), 25); }},
      {"an element's data words do not fit its block",
       [](std::string& b, const FileMap& m) { PutWord(&b, m.Of("component0.element0") + 24, 1); }},
      {"an element's data words do not fit its kind",
       [](std::string& b, const FileMap& m) { PutWord(&b, m.Of("component0.element1") + 24, 5); }},
      {"an element is of no known kind",
       [byte](std::string& b, const FileMap& m) { byte(b, m.Of("component0.element0") + 22, 9); }},
      {"the text styles are damaged", [](std::string& b, const FileMap& m) { PutLong(&b, m.Of("styles"), 0); }},
      {"the text styles section holds no style",
       [](std::string& b, const FileMap& m) { PutLong(&b, m.Of("styles") + 8, 0); }},
      {"a text names a style that the sheet does not have",
       [](std::string& b, const FileMap& m) { PutLong(&b, m.Of("text0") + 24, 9); }},
      {"a token lies outside the name pool",
       [](std::string& b, const FileMap& m) { PutLong(&b, m.Of("text0") + 12, (40u << 10) | 2); }},
      {"a net entry's length disagrees with its nodes and wires",
       [](std::string& b, const FileMap& m) { PutLong(&b, m.Of("net0.length"), Long(b, m.Of("net0.length")) + 2); }},
      {"a node index lies outside its net",
       [](std::string& b, const FileMap& m) { PutWord(&b, m.Of("net0.node0") + 10, 3); }},
      {"two nodes of a net have one index",
       [](std::string& b, const FileMap& m) { PutWord(&b, m.Of("net0.node1") + 10, 1); }},
      {"a pin node names a component that is not on the sheet",
       [](std::string& b, const FileMap& m) { PutWord(&b, m.Of("net0.node0") + 4, uint16_t(-9)); }},
      {"an id or number is 0 or less",
       [](std::string& b, const FileMap& m) { PutWord(&b, m.Of("net0.node0") + 4, 0); }},
      {"a node's slot count is neither a junction's nor a pin's",
       [](std::string& b, const FileMap& m) { PutWord(&b, m.Of("net0.node1") + 4, 3); }},
      {"a node's wire count disagrees with its wires",
       [](std::string& b, const FileMap& m) { PutWord(&b, m.Of("net0.node1") + 6, 3); }},
      {"a wire names a node outside its net",
       [](std::string& b, const FileMap& m) { PutLong(&b, m.Of("net0.wire0") + 20, 3); }},
      {"a wire rests in no node", [](std::string& b, const FileMap& m) { PutLong(&b, m.Of("net0.wire1") + 16, 0); }},
      {"a wire slot lies outside 1 to 4",
       [byte](std::string& b, const FileMap& m) { byte(b, m.Of("net0.wire0") + 25, 5); }},
      {"a wire slot lies outside 1 to 4",
       [byte](std::string& b, const FileMap& m) { byte(b, m.Of("net0.wire0") + 24, 5); }},
      {"two wires take one slot of a node",
       [byte](std::string& b, const FileMap& m) { byte(b, m.Of("net0.wire1") + 24, 4); }},
      {"an id or number is 0 or less",
       [](std::string& b, const FileMap& m) { PutWord(&b, m.Of("net0.wire0") + 28, 0); }},
      {"a vertex count does not fit its block",
       [](std::string& b, const FileMap& m) { PutWord(&b, m.Of("net0.wire0") + 32, 2); }},
      {"a vertex count does not fit its block",
       [](std::string& b, const FileMap& m) { PutWord(&b, m.Of("net0.wire0") + 32, uint16_t(-1)); }},
      {"a bus name is longer than its 18-byte field",
       [byte](std::string& b, const FileMap& m) { byte(b, m.Of("bus0") + 2, 18); }},
      {"a bus's counts are below 0",
       [](std::string& b, const FileMap& m) { PutWord(&b, m.Of("bus0") + 20, uint16_t(-1)); }},
      {"a bus's segments do not fit their block",
       [](std::string& b, const FileMap& m) { PutWord(&b, m.Of("bus0") + 22, 2); }},
      {"an id or number is 0 or less",
       [](std::string& b, const FileMap& m) { PutWord(&b, m.Of("bus0.segments") + 4 + 10, 0); }},
      {"a package has more than 26 sections",
       [](std::string& b, const FileMap& m) { PutWord(&b, m.Of("package0") + 2, 27); }},
      {"a package-name block is shorter than its name",
       [byte](std::string& b, const FileMap& m) { byte(b, m.Of("packageName0") + 4 + 6, 200); }},
  };
  for (const DamageRow& row : rows) {
    SCOPED_TRACE(row.reason);
    // A fresh copy for each row, so that damages do not add up and an earlier fault cannot hide a
    // later one.
    std::string bytes = file_;
    row.damage(bytes, map_);
    // Counted just before the read, so a difference afterwards comes from this row alone.
    int32_t blocks = MemPoolBlockCount(gApplicationZone);
    SheetRecord* sheet = nullptr;
    EXPECT_EQ(ReadSheetBytes(bytes, &sheet), kErrSheetDamaged);
    // The reason is fetched without naming a read, so it is checked before the next row reads
    // again.
    EXPECT_STREQ(SheetDamageReason(), row.reason);
    EXPECT_EQ(sheet, nullptr);
    EXPECT_EQ(MemPoolBlockCount(gApplicationZone), blocks) << "a refused file left blocks behind";
  }
}

// Each prefix of the file: refused while the sections are cut, read (without
// page setup until it is whole) from the stored file length on.
TEST_F(SheetFileDamage, EveryPrefixIsRefusedOrReadWhole) {
  const size_t end = Long(file_, 36);
  int32_t blocks = MemPoolBlockCount(gApplicationZone);
  // The whole file is left out: its print record is complete, and the check for a missing one
  // would fail.
  for (size_t n = 0; n < file_.size(); ++n) {
    SheetRecord* sheet = nullptr;
    OSErr err = ReadSheetBytes(file_.substr(0, n), &sheet);
    if (n < end) {
      // The error code is left open because a prefix too short to hold the tag is refused as
      // kErrNotSchematic, not as damaged.
      ASSERT_NE(err, noErr) << "prefix " << n;
      ASSERT_EQ(sheet, nullptr);
    } else {
      // Fatal, since the next lines use the sheet.
      ASSERT_EQ(err, noErr) << "prefix " << n;
      // Even a prefix one byte short of the whole file, with most of the print record present,
      // must read as having none.
      EXPECT_EQ(+(sheet->printBlock.printRecord), 0u) << "prefix " << n;
      DisposeSheetRecord(sheet);
    }
  }
  EXPECT_EQ(MemPoolBlockCount(gApplicationZone), blocks);
}

// Two buses that name one net would leave the net's link with one of them and
// a pointer to it in the other: such a file is damaged.
TEST_F(SheetFileDamage, ANetNamedByTwoBusesIsRefused) {
  SmallSheet small = BuildSmallSheet();
  Handle second = DuplicateSheetBus(small.bus);
  // name[0] is the length byte, so name[5] is the last character of "BUS:1". The copy becomes
  // "BUS:2", which leaves the shared net as the only fault.
  BusOf(second)->name[5] = '2';
  // The copy joins the sheet's own list, so it is written with the sheet and needs no disposal of
  // its own here.
  AppendSheetBus(second, &small.sheet->firstBus, &small.sheet->lastBus);
  std::string bytes = WriteSheetBytes(small.sheet);
  DisposeSheetRecord(small.sheet);
  SheetRecord* sheet = nullptr;
  EXPECT_EQ(ReadSheetBytes(bytes, &sheet), kErrSheetDamaged);
  EXPECT_STREQ(SheetDamageReason(), "a net is a member of more than one bus");
}

}  // namespace
