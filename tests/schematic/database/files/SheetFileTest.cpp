// The sheet file: round trips, the other byte order, the versions refused,
// and the decisions the format leaves open, each shown by a small fixture.
#include <gtest/gtest.h>

#include <cstring>

#include "kit/ByteOrder.h"
#include "platform/core/Strings.h"
#include "platform/testing/ScriptedPresenter.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetTextStyles.h"
#include "tests/schematic/database/support/SheetFixtures.h"

using namespace sheet_fixture;

namespace {

class SheetFile : public ::testing::Test {
 protected:
  void TearDown() override {
    for (SheetRecord* s : made_) DisposeSheetRecord(s);
  }
  SheetRecord* Keep(SheetRecord* s) {
    made_.push_back(s);
    return s;
  }
  SheetRecord* Read(const std::string& bytes) {
    SheetRecord* sheet = nullptr;
    OSErr err = ReadSheetBytes(bytes, &sheet);
    EXPECT_EQ(err, noErr) << SheetDamageReason();
    return sheet ? Keep(sheet) : nullptr;
  }
  std::string SmallFile() { return WriteSheetBytes(Keep(BuildSmallSheet().sheet)); }

  testing_platform::ScriptedPresenter presenter_;
  std::vector<SheetRecord*> made_;
};

TEST_F(SheetFile, ASheetWrittenReadAndWrittenAgainGivesTheSameBytes) {
  std::string first = SmallFile();
  ASSERT_GT(first.size(), size_t(kSheetBodyStart));
  SheetRecord* read = Read(first);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(FirstDifference(WriteSheetBytes(read), first), "same");
}

TEST_F(SheetFile, TheRecordsReadBackAreTheRecordsWritten) {
  SmallSheet small = BuildSmallSheet();
  Keep(small.sheet);
  std::string bytes = WriteSheetBytes(small.sheet);
  SheetRecord* read = Read(bytes);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(DescribeSheet(read), DescribeSheet(small.sheet));
  // Pins are linked to their components again, buses to their members.
  SheetNetNode* pin = read->firstNet->firstNode;
  EXPECT_EQ(pin->component, read->firstComponent);
  EXPECT_EQ(read->firstNet->bus, read->firstBus);
  EXPECT_EQ(SectionsOf(PackageOf(read->firstPackage)->sections)[0].component, read->firstComponent);
}

}  // namespace
