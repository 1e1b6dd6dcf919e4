// Help > Quick Ref (6800) hands the page in the "Help" folder beside the
// program to the desktop's viewer; a missing page, and a desktop where no
// browser could open it, are told with a stop alert.
#include "tests/board/support/AppShellSupport.h"

namespace {

class HelpFileTest : public AppShellTest {
 protected:
  void SetUp() override {
    AppShellTest::SetUp();
    saved_ = gAppFolderSpec;
    FSMakeFSSpec(scratch_.Path(), "", &gAppFolderSpec);
  }
  void TearDown() override {
    gAppFolderSpec = saved_;
    AppShellTest::TearDown();
  }
  FSSpec saved_{};
};

TEST_F(HelpFileTest, TheShippedPageIsHandedToTheDesktop) {
  ASSERT_EQ(MakeFolder(scratch_.File("Help")), noErr);
  testing_platform::WriteWholeFile(scratch_.File("Help/W_LAQuickRef.html"), "<html></html>");
  EXPECT_EQ(DoMenuCommandId(nullptr, 6800), 1);
  ASSERT_EQ(presenter_.DesktopOpens().size(), 1u);
  EXPECT_EQ(presenter_.DesktopOpens()[0], scratch_.File("Help/W_LAQuickRef.html"));
  EXPECT_TRUE(presenter_.Messages().empty());
}

TEST_F(HelpFileTest, AMissingPageAndNoBrowserAreToldWithAStopAlert) {
  EXPECT_EQ(DoMenuCommandId(nullptr, 6800), 1);
  EXPECT_TRUE(presenter_.DesktopOpens().empty());
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.icon, kErrorMessageIcon);
  EXPECT_NE(presenter_.Messages()[0].request.text.find("W_LAQuickRef.html\" is missing"), std::string::npos);

  ASSERT_EQ(MakeFolder(scratch_.File("Help")), noErr);
  testing_platform::WriteWholeFile(scratch_.File("Help/W_LAQuickRef.html"), "<html></html>");
  presenter_.SetDesktopOpenFails(true);
  EXPECT_EQ(DoMenuCommandId(nullptr, 6800), 1);
  ASSERT_EQ(presenter_.Messages().size(), 2u);
  const MessageBoxRequest& told = presenter_.Messages()[1].request;
  EXPECT_EQ(told.icon, kErrorMessageIcon);
  EXPECT_EQ(told.text.rfind("No web browser could open the quick-reference page", 0), 0u);
  EXPECT_NE(told.text.find(scratch_.File("Help/W_LAQuickRef.html")), std::string::npos);
}

}  // namespace
