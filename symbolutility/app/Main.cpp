// The symbol-library utility: the platform starts the program, and the
// utility's main brings it up and runs it (symbolutility/app/UtilityApp.h).
#include "platform/qt/QtApplication.h"
#include "symbolutility/app/UtilityApp.h"
#include "symbolutility/shell/UtilityShell.h"

int main(int argc, char** argv) {
  return StartApplication(argc, argv, kUtilityProgram, kUtilityIconId, SymbolUtilityMain);
}
