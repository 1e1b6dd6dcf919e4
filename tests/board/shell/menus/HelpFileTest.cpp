// Help > Quick Ref (6800) opens the page in the "Help" folder beside the
// program through the desktop's handler of file URLs, never a shell command.
#include <QDesktopServices>
#include <QObject>
#include <QUrl>

#include "tests/board/support/AppShellSupport.h"

class UrlCatcher : public QObject {
  Q_OBJECT
 public:
  std::vector<QUrl> urls;
 public slots:
  void Open(const QUrl& url) { urls.push_back(url); }
};

namespace {

using HelpFileTest = AppShellTest;

TEST_F(HelpFileTest, QuickRefOpensThePageBesideTheProgramAsAFileUrl) {
  UrlCatcher catcher;
  QDesktopServices::setUrlHandler("file", &catcher, "Open");
  FSSpec saved = gAppFolderSpec;
  FSMakeFSSpec(scratch_.Path(), "", &gAppFolderSpec);
  // Missing page: told as a missing file, nothing opened.
  EXPECT_EQ(DoMenuCommandId(nullptr, 6800), 1);
  EXPECT_TRUE(catcher.urls.empty());
  EXPECT_EQ(presenter_.Messages().size(), 1u);

  ASSERT_EQ(MakeFolder(scratch_.File("Help")), noErr);
  testing_platform::WriteWholeFile(scratch_.File("Help/W_LAQuickRef.html"), "<html></html>");
  EXPECT_EQ(DoMenuCommandId(nullptr, 6800), 1);
  ASSERT_EQ(catcher.urls.size(), 1u);
  EXPECT_TRUE(catcher.urls[0].isLocalFile());
  EXPECT_EQ(catcher.urls[0].toLocalFile().toStdString(), scratch_.File("Help/W_LAQuickRef.html"));
  QDesktopServices::unsetUrlHandler("file");
  gAppFolderSpec = saved;
}

}  // namespace

#include "HelpFileTest.moc"
