// Utilities > "Sort Current Library" on a library of the EXT1 channel: the
// directory in natural order, in memory and in the file.
#include <gtest/gtest.h>

#include "board/routing/checks/FindByName.h"
#include "board/routing/checks/LibrarySort.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/LibraryFixture.h"

namespace {

using library_test::TestFootprint;

class LibrarySortTest : public library_test::LibraryTest {};

TEST_F(LibrarySortTest, FootprintsSortByLettersNumberAndSuffixAndTheFileKeepsTheOrder) {
  const std::string path = scratch_.File("mixed.plb");
  TestFootprint a(2), b(3), c(4), d(5), e(6);
  library_test::WriteLibrary(
      path, {{"SO8", &a.Get()}, {"DIP14", &b.Get()}, {"DIP8A", &c.Get()}, {"DIP8", &d.Get()}, {"CAP", &e.Get()}});
  ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  SortCurrentLibrary();
  const std::vector<std::string> sorted{"CAP", "DIP8", "DIP8A", "DIP14", "SO8"};
  EXPECT_EQ(DirectoryNames(), sorted);
  EXPECT_EQ(MenuItems(), sorted);
  EXPECT_EQ(Channel()->selectedOrdinal, 1);
  int16_t ordinal = 0;
  for (PlbEntry* entry = Channel()->directoryHead; entry; entry = entry->next) EXPECT_EQ(entry->ordinal, ++ordinal);
  // Read again from the file: the same order, and each footprint is still
  // its own (DIP14 has three pads).
  CloseLibraryChannel();
  ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  EXPECT_EQ(DirectoryNames(), sorted);
  ASSERT_TRUE(SelectChannelFootprint(4, false));
  LoadedSymbol symbol{};
  ASSERT_TRUE(LoadLibrarySymbol(Channel()->selectedEntry, &symbol));
  EXPECT_EQ(symbol.elementCount, 3);
  FreeLoadedSymbol(&symbol, true);
}

// A sort that cannot be written says which library and why, in words, and
// leaves the directory as it was.
TEST_F(LibrarySortTest, ASortOnAFullDiskNamesTheLibraryInWords) {
  const std::string path = scratch_.File("full.plb");
  TestFootprint a(2), b(3);
  library_test::WriteLibrary(path, {{"SO8", &a.Get()}, {"CAP", &b.Get()}});
  ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  {
    testing_platform::FailingWrites failing(0, true);
    SortCurrentLibrary();
  }
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"SO8", "CAP"}));
  ASSERT_FALSE(presenter_.Messages().empty());
  const std::string text = presenter_.Messages().back().request.text;
  EXPECT_EQ(text, "\"" + path + "\" could not be written. The disk is full.");
}

}  // namespace
