// The symbol-library utility. For now it starts the platform (its resources, the single
// instance, the display or a script) and quits; its start-up comes with the
// code it starts.
#include "platform/qt/QtApplication.h"

namespace {

constexpr int16_t kIconId = 128;

int SymbolUtilityMain() { return 0; }

}  // namespace

int main(int argc, char** argv) {
  return StartApplication(argc, argv, "symbolutility", kIconId, SymbolUtilityMain);
}
