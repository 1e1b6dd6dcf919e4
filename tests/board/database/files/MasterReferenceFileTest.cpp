// The master references of a design file: read in either byte order, and an
// open that would lose them (damaged entries, no memory for the pairs) refused.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/database/files/DesignFile.h"
#include "board/database/records/MasterReferenceTable.h"
#include "board/database/records/ShellHooks.h"
#include "tests/board/database/files/ForeignDesignFile.h"
#include "tests/board/support/DesignFileSupport.h"

namespace {

// Every used entry of a table with its pairs, in slot order.
std::vector<std::vector<uint32_t>> TableContents(ElementArray table) {
  std::vector<std::vector<uint32_t>> out;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(table, &index, &p)) {
    Handle pairs = GetMasterReferencePairs(table, index);
    std::vector<uint32_t> values{uint32_t(index)};
    uint32_t a = 0, b = 0;
    for (int32_t n = 1; GetPairFromHandle(pairs, n, &a, &b); ++n) {
      values.push_back(a);
      values.push_back(b);
    }
    if (pairs) DisposeHandle(pairs);
    out.push_back(values);
  }
  return out;
}

TEST_F(DesignFileTest, MasterReferencesReadTheSameFromEitherByteOrder) {
  const std::string little = SaveFixture("little.QBD");
  Write("big.QBD", foreign_design::ToBigEndian(little));
  const std::vector<std::vector<uint32_t>> expected = {{1},
                                                       {2, 0x11110000u, 0x11110001u, 0x11110002u, 0x11110003u},
                                                       {3, 0x11110004u, 0x11110005u, 0x11110006u, 0x11110007u}};
  for (const char* name : {"little.QBD", "big.QBD"}) {
    SCOPED_TRACE(name);
    DesignRecord* g = Open(name);
    ASSERT_NE(g, nullptr);
    EXPECT_EQ(TableContents(g->masterReferenceTable), expected);
    DisposeDesign(g);
  }
}

TEST_F(DesignFileTest, ADamagedMasterReferenceEntryRefusesTheOpenInEitherByteOrder) {
  std::string little = SaveFixture("board.QBD");
  // The pair data is cut to one pair: the second and third entries now reach
  // past it.
  const size_t count = foreign_design::FindLandmarks(little).masterReferenceCount;
  ASSERT_EQ(GetLong(little, count), 32u);
  PutLong(little, count, 8);
  Write("little.QBD", little);
  Write("big.QBD", foreign_design::ToBigEndian(little));
  for (const char* name : {"little.QBD", "big.QBD"}) {
    SCOPED_TRACE(name);
    DefaultHookAlerts().clear();
    Footprint before;
    OSErr code = noErr;
    EXPECT_EQ(Open(name, &code), nullptr);
    EXPECT_EQ(code, kErrCancelled);
    EXPECT_EQ(Footprint(), before) << "the refused file left something open";
    ASSERT_EQ(DefaultHookAlerts().size(), 1u);
    EXPECT_EQ(DefaultHookAlerts()[0], kDamagedMasterReferenceMessage);
  }
}

TEST_F(DesignFileTest, AnOpenWithoutMemoryForTheReferencesFailsAndNeverLosesThem) {
  SaveFixture("board.QBD");
  bool refused = false;
  for (int32_t after = 0; after < 3000 && !refused; ++after) {
    DefaultHookAlerts().clear();
    Footprint before;
    OSErr code = noErr;
    DesignRecord* g = nullptr;
    {
      testing_platform::FailingAllocation failing(after);
      g = Open("board.QBD", &code);
    }
    if (g) {
      // Whatever failed on the way, an open design holds every reference.
      ASSERT_EQ(TableContents(g->masterReferenceTable).size(), 3u) << "failing after " << after;
      ASSERT_EQ(GetHandleSize(MasterReferencePairData(g->masterReferenceTable)), 32);
      DisposeDesign(g);
      continue;
    }
    EXPECT_EQ(Footprint(), before) << "failing after " << after;
    for (const std::string& alert : DefaultHookAlerts())
      if (alert == kMasterReferenceMemoryMessage) {
        refused = true;
        EXPECT_EQ(code, kErrCancelled);
      }
  }
  EXPECT_TRUE(refused) << "no allocation of the pair data was made to fail";
}

}  // namespace
