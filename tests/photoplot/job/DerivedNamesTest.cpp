// Files the programs write beside a design under a name made from it, without
// a dialog: the design-rule check's report, the Gerber files of the tools
// after the first, the aperture log, the aperture table file and the WAS-IS
// report. A link planted under such a name is refused and named in the
// message; neither its target nor a file where a dangling one points changes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>

#include "board/routing/checking/DrcReport.h"
#include "board/routing/resequence/Resequence.h"
#include "photoplot/apertures/ApertureFiles.h"
#include "tests/photoplot/support/PhotoplotTestSupport.h"

namespace {

using photoplot_test::PhotoplotTest;

class DerivedNames : public PhotoplotTest {
 protected:
  void SetUp() override {
    PhotoplotTest::SetUp();
    DesignRecord* d = NewDesign();
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(FSMakeFSSpec(scratch_.Path(), "CPU.QBD", &d->fileSpec), noErr);
    StringToPStr("CPU.QBD", gPlotDesignName);
    gDesignDefaults->photoRS274XHeader = 0;
    std::filesystem::create_directory(scratch_.File("elsewhere"));
    testing_platform::WriteWholeFile(scratch_.File("elsewhere/notes.txt"), "precious");
  }
};

TEST_F(DerivedNames, ALinkPlantedUnderANameMadeFromTheDesignIsNeverFollowed) {
  // The first tool's file is chosen in the dialog; it sets the folder of the
  // files that follow.
  files_.SaveFile(scratch_.File("GrbT1_CPU.gbr"));
  ASSERT_TRUE(AskGerberFileName(1, true));
  PutGerberText("M02*\r\n");
  CloseGerberFile();
  ASSERT_TRUE(files_.Clean()) << files_.Report();

  struct Case {
    const char* name;
    std::function<void()> write;
  };
  const Case cases[] = {
      {"DRC_Report",
       [] {
         DrcReportWriter writer;
         if (!CreateDrcReport(&writer)) return;
         WriteDrcConflict(&writer, kDrcPadToPad, Rect{1, 2, 3, 4}, 1);
         FinishDrcReport(&writer);
       }},
      {"GrbT2_CPU.gbr",
       [] {
         if (!AskGerberFileName(2, false)) return;
         PutGerberText("M02*\r\n");
         CloseGerberFile();
       }},
      {"AprtLOG_CPU",
       [this] {
         Capture([] {
           gLogPending = true;
           WriteApertureLog();
         });
       }},
      {"CPU.GAT",
       [this] {
         presenter_.ExpectDialog(kApertureTableDialogId).Hit(kApertureSave).Hit(kApertureCancel);
         RunApertureTableDialog(nullptr);
       }},
      {"CPU.QBD.WIS",
       [] {
         WasIsList list;
         WriteWasIsReport(1, &list);
         FreeWasIsList(&list);
       }},
  };
  const char* const targets[] = {"elsewhere/notes.txt", "elsewhere/planted.txt"};
  for (const Case& c : cases) {
    for (const char* target : targets) {
      SCOPED_TRACE(std::string(c.name) + " -> " + target);
      const std::string link = scratch_.File(c.name);
      std::filesystem::remove(link);
      ASSERT_EQ(::symlink(target, link.c_str()), 0);
      const size_t shown = presenter_.Messages().size();
      c.write();
      EXPECT_EQ(testing_platform::ReadWholeFile(scratch_.File("elsewhere/notes.txt")), "precious");
      EXPECT_FALSE(std::filesystem::exists(scratch_.File("elsewhere/planted.txt")));
      EXPECT_TRUE(std::filesystem::is_symlink(link));
      ASSERT_EQ(presenter_.Messages().size(), shown + 1);
      const std::string& text = presenter_.Messages().back().request.text;
      EXPECT_NE(text.find(link), std::string::npos) << text;
      EXPECT_NE(text.find("symbolic link"), std::string::npos) << text;
    }
    // Without the link the same writer makes its file.
    std::filesystem::remove(scratch_.File(c.name));
    c.write();
    EXPECT_TRUE(std::filesystem::is_regular_file(scratch_.File(c.name))) << c.name;
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace
