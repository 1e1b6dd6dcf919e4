// The library file dialogs: their titles and filters, the folder they start
// in and the folder they remember.
#include <gtest/gtest.h>

#include "platform/core/Strings.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/FileDialogs.h"
#include "schematic/editor/libraries/LibraryFileDialogs.h"
#include "tests/support/LibraryFolderChecks.h"

namespace {

// Both tests pass the fixture's one slot_ to the dialog functions. It starts zeroed, and TearDown
// clears it so that no folder chosen in one test carries into the next.
class LibraryFileDialogs : public ::testing::Test {
 protected:
  void SetUp() override { RegisterSymbolLibraryFileType(); }
  void TearDown() override { ClearDialogLocations(&slot_, 1); }

  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
  // files_ keeps the address of presenter_, so presenter_ must be declared first: members are
  // built in order and destroyed in reverse.
  testing_platform::ScriptedFiles files_{&presenter_};
  DialogLocation slot_{};
};

TEST_F(LibraryFileDialogs, OpenLibraryOffersLibraryFilesAndRemembersTheFolder) {
  std::string folder = library_folder_checks::NewFolder(scratch_, "libs");
  testing_platform::WriteWholeFile(folder + "/Parts.SLB", "x");
  files_.OpenFile(folder + "/Parts.SLB").ExpectPrompt("Open Library").ExpectFilters({"Library Files", "All Files"});
  FSSpec spec{};
  ASSERT_TRUE(ChooseLibraryFile(&slot_, &spec));
  EXPECT_EQ(PStrToString(spec.name), "Parts.SLB");
  // The next dialog starts where the last one chose.
  files_.CancelFileDialog().ExpectFolder(folder);
  // The same slot_ as in the first call carries the folder over. A cancelled dialog returns false.
  EXPECT_FALSE(ChooseLibraryFile(&slot_, &spec));
  EXPECT_TRUE(files_.Failures().empty());
}

TEST_F(LibraryFileDialogs, CreateLibraryOffersTheNameGiven) {
  std::string folder = library_folder_checks::NewFolder(scratch_, "new");
  FSSpec spec{};
  // The name is input as well as output: what stands in spec.name is proposed in the dialog, and
  // after success spec.folder holds the chosen folder.
  StringToPStr("Mine.SLB", spec.name);
  files_.SaveFile(folder + "/Mine.SLB")
      .ExpectPrompt("Create Library:")
      .ExpectName("Mine.SLB")
      .ExpectFilters({"Library Files"});
  ASSERT_TRUE(ChooseNewLibraryFile(&slot_, &spec));
  EXPECT_EQ(std::string(spec.folder), folder);
  EXPECT_TRUE(files_.Failures().empty());
}

}  // namespace
