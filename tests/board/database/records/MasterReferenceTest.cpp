// Adding master references in bulk: records point at their pairs, what the
// table held before stays, and the pair data ends at its exact size.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/database/records/DesignServices.h"
#include "kit/ElementArray.h"
#include "platform/core/Memory.h"

namespace {

std::vector<uint32_t> PairsOf(ElementArray table, int32_t index) {
  auto* record = static_cast<MasterReference*>(ElementPointer(table, index));
  std::vector<uint32_t> values(record->length / 4);
  std::memcpy(values.data(), HandleData(MasterReferencePairData(table)) + record->offset,
              record->length);
  return values;
}

TEST(MasterReferenceAppender, RecordsFollowWhatTheTableHeldAndTheDataEndsExact) {
  ElementArray table = NewMasterReferenceArray();
  ASSERT_NE(table, 0);
  int32_t first = 0;
  {
    MasterReferenceAppender add(table);
    const uint32_t pair[2] = {7, 99};
    first = add.Add(pair, 1);
  }
  ASSERT_EQ(GetHandleSize(MasterReferencePairData(table)), 8);

  // A second appender goes on behind it; the data grows in steps, not per pair.
  MasterReferenceAppender add(table);
  std::vector<int32_t> indices;
  for (uint32_t n = 0; n < 1000; ++n) {
    const uint32_t pairs[4] = {n, n + 1, n + 2, n + 3};
    indices.push_back(add.Add(pairs, n % 2 + 1));
  }
  EXPECT_GT(GetHandleSize(MasterReferencePairData(table)), 8 + 1500 * 8);  // room ahead
  add.Finish();
  EXPECT_EQ(GetHandleSize(MasterReferencePairData(table)), 8 + 1500 * 8);
  EXPECT_EQ(PairsOf(table, first), (std::vector<uint32_t>{7, 99}));
  EXPECT_EQ(PairsOf(table, indices[0]), (std::vector<uint32_t>{0, 1}));
  EXPECT_EQ(PairsOf(table, indices[999]), (std::vector<uint32_t>{999, 1000, 1001, 1002}));
  auto* last = static_cast<MasterReference*>(ElementPointer(table, indices[999]));
  EXPECT_EQ(last->offset, uint32_t(8 + 1500 * 8 - 16));
  add.Finish();  // a second finish changes nothing
  EXPECT_EQ(add.Add(nullptr, 0), 0);  // nor is anything added after it
  DisposeMasterReferenceTable(table);
}

TEST(MasterReferenceAppender, ARecordHoldsAtMostWhatItsLengthCanSay) {
  ElementArray table = NewMasterReferenceArray();
  ASSERT_NE(table, 0);
  std::vector<uint32_t> many(2 * 10000, 5);
  MasterReferenceAppender add(table);
  int32_t index = add.Add(many.data(), 10000);
  add.Finish();
  auto* record = static_cast<MasterReference*>(ElementPointer(table, index));
  EXPECT_EQ(record->length, 65528);
  EXPECT_EQ(GetHandleSize(MasterReferencePairData(table)), 65528);
  DisposeMasterReferenceTable(table);
}

}  // namespace
