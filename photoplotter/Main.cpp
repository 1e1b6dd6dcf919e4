// The photoplotter: the platform starts the program, and the board editor's
// application main brings it up with the photoplotter's start callback
// (PhotoplotterStart.h), which installs the hooks of the libraries it uses.
#include "board/shell/app/AppStartup.h"
#include "photoplot/app/PhotoplotCommands.h"
#include "photoplotter/PhotoplotterStart.h"
#include "platform/core/Resources.h"
#include "platform/qt/QtApplication.h"

namespace {

int PhotoplotterMain() {
  SetResourceBaseProgram("boardeditor");
  return AppMainFor(kPhotoplotterProgram, kPhotoplotterName, PhotoplotStartCallback);
}

}  // namespace

int main(int argc, char** argv) {
  return StartApplication(argc, argv, kPhotoplotterProgram, kPhotoplotterIconId, PhotoplotterMain);
}
