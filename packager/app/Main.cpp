// The packaging-file editor: the platform starts the program, and the
// packager's main brings it up and runs it (packager/app/PackagerApp.h).
#include "packager/app/PackagerApp.h"
#include "platform/qt/QtApplication.h"

int main(int argc, char** argv) {
  return StartApplication(argc, argv, "packager", packager::kPackagerIconId, packager::PackagerMain);
}
