#include "platform/qt/QtApplication.h"

#include <QApplication>
#include <QSessionManager>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/core/Resources.h"
#include "platform/qt/QtFileDialogs.h"
#include "platform/qt/QtPresenter.h"
#include "platform/testing/ScriptRunner.h"
#include "platform/ui/Application.h"

int StartApplication(int argc, char** argv, std::string_view programName, int16_t iconId,
                     int (*appMain)()) {
  const char* script = std::getenv("QUORL_SCRIPT");
  const bool scripted = script && *script;
  if (scripted) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  QApplication::setApplicationName(
      QString::fromUtf8(programName.data(), qsizetype(programName.size())));
  QApplication::setQuitOnLastWindowClosed(false);
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i]);
  SetResourceProgram(std::string(programName));
  RecordApplicationStart(programName, iconId, arguments);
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
      QuitHook canQuit = GetApplicationBlock()->canQuitHook;
      if (canQuit && manager.allowsInteraction() && !canQuit()) manager.cancel();
    });
    status = appMain();
    InstallQtPresenter()->DestroyMainWindow();
  }
  StopSingleInstanceServer();
  return status;
}
