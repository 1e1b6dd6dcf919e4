// The colour chooser: the colour a person picks, the 16 custom colours the
// chooser keeps between calls (as Windows colour references), scripted
// answers, and the Qt view's chooser, which leaves no settings file behind.
#include <gtest/gtest.h>

#include <QApplication>
#include <QColorDialog>
#include <QFile>
#include <QPointer>
#include <QTimer>
#include <cstdlib>
#include <filesystem>

#include "platform/qt/QtPresenter.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/ui/ColorChooser.h"

namespace {

// Custom colours back to white after each test.
class ColorChooserTest : public ::testing::Test {
 protected:
  void TearDown() override {
    ColorRef white[kCustomColorCount];
    for (auto& c : white) c = 0x00FFFFFF;
    SetCustomColors(white);
  }
};

TEST_F(ColorChooserTest, PackedColoursBecomeWindowsColourReferences) {
  struct Case {
    PackedColor packed;
    ColorRef expected;
  } cases[] = {
      {kPackedWhite, 0x00FFFFFF}, {kPackedBlack, 0x00000000}, {kPackedRed, 0x000000FF},
      {kPackedGreen, 0x0000FF00}, {kPackedBlue, 0x00FF0000},  {kPackedYellow, 0x0000FFFF},
      {0x00BBBBBB, 0x00BBBBBB},   {0x00800000, 0x00000080},   {0x00008080, 0x00808000},
  };
  for (const auto& c : cases) EXPECT_EQ(PackedColorToColorRef(c.packed), c.expected) << std::hex << c.packed;
}

TEST_F(ColorChooserTest, TheCustomColoursAreKeptFromOneChoiceToTheNext) {
  testing_platform::ScriptedPresenter presenter;
  ColorRef stored[kCustomColorCount];
  for (int i = 0; i < kCustomColorCount; ++i) stored[i] = ColorRef(i * 0x010203);
  SetCustomColors(stored);

  // The person adds a custom colour and picks another colour.
  presenter.ChooseColor(0x00FF80).ExpectPrompt("Choose a color.").ExpectColor(0xFF0000).SetCustomColor(3, 0x123456);
  const RGBColor red{0xFFFF, 0, 0};
  RGBColor chosen{};
  EXPECT_TRUE(GetColor("Choose a color.", red, &chosen));
  EXPECT_EQ(chosen.red, 0);
  EXPECT_EQ(chosen.green, 0xFFFF);
  EXPECT_EQ(chosen.blue, 0x8080);
  ASSERT_EQ(presenter.ColorChoosers().size(), 1u);
  // The chooser showed the stored colours as RGB.
  EXPECT_EQ(presenter.ColorChoosers()[0].request.customColors[1], 0x030201u);

  ColorRef after[kCustomColorCount];
  GetCustomColors(after);
  for (int i = 0; i < kCustomColorCount; ++i) EXPECT_EQ(after[i], i == 3 ? 0x00563412u : stored[i]) << i;

  // The next call shows the colour added; a cancel keeps what the person
  // changed and gives back the colour it was given, to the last bit.
  presenter.CancelColorChooser().SetCustomColor(15, 0xABCDEF);
  const RGBColor odd{0x1234, 0x5678, 0x9ABC};
  EXPECT_FALSE(GetColor("Choose a color.", odd, &chosen));
  EXPECT_EQ(presenter.ColorChoosers()[1].request.customColors[3], 0x123456u);
  EXPECT_EQ((std::vector<int>{chosen.red, chosen.green, chosen.blue}), (std::vector<int>{0x1234, 0x5678, 0x9ABC}));
  GetCustomColors(after);
  EXPECT_EQ(after[15], 0x00EFCDABu);
  // Chosen unchanged, the colour keeps its 16-bit components too.
  presenter.ChooseColor(0x12569A);
  EXPECT_TRUE(GetColor("Choose a color.", odd, &chosen));
  EXPECT_EQ(chosen.blue, 0x9ABC);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();

  // A chooser nobody answers is a failure, and cancelled.
  EXPECT_FALSE(GetColor("Choose a color.", red, &chosen));
  EXPECT_TRUE(presenter.ColorChoosers().back().unexpected);
  EXPECT_FALSE(presenter.Clean());
}

// Acts on the colour dialog once it is on screen (it runs modally).
void WhenColorDialogShown(std::function<void(QColorDialog*)> act) {
  auto* poll = new QTimer;
  auto tries = std::make_shared<int>(0);
  QObject::connect(poll, &QTimer::timeout, [poll, tries, act] {
    auto* dialog = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
    if (dialog && dialog->isVisible()) {
      act(dialog);
    } else if (++*tries < 500) {
      return;
    } else {
      ADD_FAILURE() << "no colour dialog was shown";
    }
    poll->stop();
    poll->deleteLater();
  });
  poll->start(10);
}

TEST_F(ColorChooserTest, TheQtChooserShowsTheRequestAndLeavesNoSettingsFileBehind) {
  KeepQtSettingsAway();
  QtPresenter view;
  Presenter* previous = SetPresenter(&view);
  ColorRef stored[kCustomColorCount];
  for (int i = 0; i < kCustomColorCount; ++i) stored[i] = 0x00102030;
  SetCustomColors(stored);

  QString title;
  QColor shownFirst, shownCustom;
  bool native = true;
  WhenColorDialogShown([&](QColorDialog* d) {
    title = d->windowTitle();
    shownFirst = d->currentColor();
    shownCustom = QColorDialog::customColor(0);
    native = !d->testOption(QColorDialog::DontUseNativeDialog);
    // The person adds a custom colour and picks blue.
    QColorDialog::setCustomColor(5, QColor(1, 2, 3));
    d->setCurrentColor(QColor(0, 0, 255));
    d->accept();
  });
  RGBColor chosen{};
  EXPECT_TRUE(GetColor("Choose a color.", RGBColor{0xFFFF, 0x8080, 0}, &chosen));
  EXPECT_EQ(title, QStringLiteral("Choose a color."));
  EXPECT_EQ(shownFirst, QColor(255, 128, 0));
  EXPECT_EQ(shownCustom, QColor(0x30, 0x20, 0x10));
  EXPECT_FALSE(native);
  EXPECT_EQ((std::vector<int>{chosen.red, chosen.green, chosen.blue}), (std::vector<int>{0, 0, 0xFFFF}));
  ColorRef after[kCustomColorCount];
  GetCustomColors(after);
  EXPECT_EQ(after[5], 0x00030201u);

  WhenColorDialogShown([](QColorDialog* d) { d->reject(); });
  EXPECT_FALSE(GetColor("Choose a color.", RGBColor{0, 0, 0}, &chosen));
  SetPresenter(previous);

  // Qt keeps the custom colours in a settings file of its own when it can:
  // nothing of it lands in the configuration folder.
  const char* config = std::getenv("XDG_CONFIG_HOME");
  ASSERT_TRUE(config);
  EXPECT_FALSE(std::filesystem::exists(std::string(config) + "/QtProject.conf"));
}

}  // namespace
