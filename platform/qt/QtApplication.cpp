/*
 * Wraps a program's own main function in the set-up and tear-down that Qt needs. Environment
 * variables are settled first, since Qt reads them while the application object is made. Then the
 * name, arguments and icon are recorded, and control splits: a scripted run is driven by a
 * ScriptRunner, any other gets the Qt presenters. Both ways meet again to settle the clipboard
 * before the application object goes out of scope.
 */
#include "platform/qt/QtApplication.h"

#include <QApplication>
#include <QDialog>
#include <QSessionManager>
#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/Resources.h"
#include "platform/qt/Icons.h"
#include "platform/qt/QtFileDialogs.h"
#include "platform/qt/QtPresenter.h"
#include "platform/testing/ScriptRunner.h"
#include "platform/ui/Application.h"
#include "platform/ui/Scrap.h"

int StartApplication(int argc, char** argv, std::string_view programName, int16_t iconId, int (*appMain)()) {
  const char* script = std::getenv("QUORL_SCRIPT");
  const bool scripted = script && *script;
  // Must come before the QApplication, which picks its platform plugin as it is made; a value
  // already set is overwritten.
  if (scripted) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  PrepareDisplayScaling();
  QApplication app(argc, argv);
  KeepNumbersLocaleIndependent();
  const QString name = QString::fromUtf8(programName.data(), qsizetype(programName.size()));
  QApplication::setApplicationName(name);
  // The desktop matches the windows to the menu entry "quorl-<program>.desktop".
  QGuiApplication::setDesktopFileName(QStringLiteral("quorl-") + name);
  QApplication::setQuitOnLastWindowClosed(false);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  SetResourceProgram(std::string(programName));
  RecordApplicationStart(programName, iconId, arguments);
  QApplication::setWindowIcon(KitApplicationIcon(iconId));
  int status = 0;
  if (scripted) {
    testing_platform::ScriptRunner runner(script);
    std::string error;
    if (!runner.Load(&error)) {
      std::fprintf(stderr, "%s\n", error.c_str());
      StopSingleInstanceServer();
      return 2;
    }
    runner.Begin();
    status = runner.Finish(appMain());
  } else {
    InstallQtPresenters();
    QObject::connect(&app, &QGuiApplication::commitDataRequest, [](QSessionManager& manager) {
      // The hook is read at each request, so a program may set it late. It is called when the
      // session manager allows interaction, and the logout is cancelled if it returns false;
      // without a hook the logout goes ahead.
      QuitHook canQuit = GetApplicationBlock()->canQuitHook;
      if (canQuit && manager.allowsInteraction() && !canQuit()) manager.cancel();
    });
    status = appMain();
    InstallQtPresenter()->DestroyMainWindow();
  }
  // What the program offers on the clipboard is settled while its drawing
  // still works: the application's teardown may hand it over.
  SettleScrapOffer();
  StopSingleInstanceServer();
  return status;
}

void PrepareDisplayScaling() {
  QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);
  const char* factor = std::getenv("QT_SCALE_FACTOR");
  if (!factor || !*factor) return;
  char* end = nullptr;
  double value = std::strtod(factor, &end);  // the C locale: nothing is adopted yet
  // Text without a leading number, zero, negative values and NaN leave the variable as it was.
  if (end == factor || !(value > 0) || value != value) return;
  // Halves round up and the result is at least 1: 1.5 gives 2, 1.25 gives 1, 0.3 gives 1.
  double whole = std::max(1.0, std::floor(value + 0.5));
  if (whole != value) ::setenv("QT_SCALE_FACTOR", std::to_string(int(whole)).c_str(), 1);
}

void KeepNumbersLocaleIndependent() { std::setlocale(LC_NUMERIC, "C"); }

bool CancelFrontModalBox() {
  auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
  if (!box) return false;
  // QDialog's own done: a dialog view's reject would only ask its procedure.
  box->QDialog::done(QDialog::Rejected);
  return true;
}
