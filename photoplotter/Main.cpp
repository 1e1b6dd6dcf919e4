// The photoplotter: the platform starts the program, and the board editor's
// application main brings it up with the photoplotter's start callback
// (photoplot/app/PhotoplotCommands.h).
#include "board/editing/window/DesignWindow.h"
#include "board/outputs/reports/ReportExport.h"
#include "board/shell/app/AppStartup.h"
#include "photoplot/app/PhotoplotCommands.h"
#include "platform/core/Resources.h"
#include "platform/qt/QtApplication.h"

namespace {

// The editing code draws the design windows and the report code answers the
// export dialog; they install their procedures once the shell has its own.
void InstallEditing() {
  InstallEditingProcs();
  InstallReportCommands();
}

int PhotoplotterMain() {
  SetResourceBaseProgram("boardeditor");
  gProgramStartHook = InstallEditing;
  return AppMainFor(kPhotoplotterProgram, kPhotoplotterName, PhotoplotStartCallback);
}

}  // namespace

int main(int argc, char** argv) {
  return StartApplication(argc, argv, kPhotoplotterProgram, kPhotoplotterIconId, PhotoplotterMain);
}
