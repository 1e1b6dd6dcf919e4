// The board editor: the platform starts the program, and the shell's
// application main brings it up and runs it (board/shell/app/AppStartup.h).
//
// A termination request from the system (SIGTERM, SIGINT, SIGHUP: the session
// ends, a service manager stops the program) quits the program as the main
// window's close box does, so preferences are saved and a changed design is
// offered for saving, instead of the program vanishing mid-session. A modal
// box open at the time (a message, a dialog, a file dialog) is ended as
// cancelled first, and so is each further one until the program is back
// between events, where the quit goes on.
#include <fcntl.h>
#include <unistd.h>

#include <QSocketNotifier>
#include <QTimer>
#include <csignal>
#include <cstring>
#include <memory>

#include "board/shell/app/AppStartup.h"
#include "platform/qt/QtApplication.h"
#include "platform/ui/Events.h"

#include "board/shell/hooks/BoardShellHooks.h"
#include "boardeditor/BoardEditorHooks.h"

namespace {

int gSignalPipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  const char byte = 1;
  // Only async-signal-safe work here: the event loop reads the pipe.
  ssize_t ignored = ::write(gSignalPipe[1], &byte, 1);
  (void)ignored;
}

int BoardEditorMain() {
  std::unique_ptr<QSocketNotifier> notifier;
  if (::pipe2(gSignalPipe, O_CLOEXEC | O_NONBLOCK) == 0) {
    notifier = std::make_unique<QSocketNotifier>(gSignalPipe[0], QSocketNotifier::Read);
    QSocketNotifier* watch = notifier.get();
    QObject::connect(watch, &QSocketNotifier::activated, [watch] {
      char bytes[16];
      while (::read(gSignalPipe[0], bytes, sizeof bytes) > 0) {
      }
      if (KitDispatchDepth() == 0) {
        UserQuitRequest();
        return;
      }
      // Inside a modal box or a drag: the boxes are cancelled until the
      // program is back between events.
      auto* wait = new QTimer(watch);
      QObject::connect(wait, &QTimer::timeout, [wait] {
        if (KitDispatchDepth() > 0) {
          CancelFrontModalBox();
          return;
        }
        wait->deleteLater();
        wait->stop();
        UserQuitRequest();
      });
      CancelFrontModalBox();
      wait->start(50);
    });
    struct sigaction action {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
  }
  gBoardShellHooks.programStart = InstallBoardEditorHooks;
  return AppMain();
}

}  // namespace

int main(int argc, char** argv) {
  return StartApplication(argc, argv, kBoardEditorProgram, kBoardEditorIconId, BoardEditorMain);
}
