// Reads arbitrary bytes as an ASCII board database into a new design (made
// by the shell, as the editor makes it), and writes whatever was read back
// out through the writer at the Robust level.
#include <QGuiApplication>
#include <cstdlib>

#include "board/database/ascii/AsciiDatabase.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/exports/TextExport.h"
#include "board/database/records/TextRecord.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/designs/DesignCreation.h"
#include "kit/FailureFrames.h"
#include "platform/core/Memory.h"

namespace {

void InstallHooks() {
  ResetShellHooks();  // forgets the messages of the last input
  gNewDesignRecordHook = [](ConstStringPtr name) {
    return NewDesignRecord(name, nullptr, nullptr, nullptr);
  };
  gDisposeDesignHook = DisposeDesign;
  gNewDesignSerialHook = [] { return int32_t(1); };
  gValidateDesignSettingsHook = ValidateDesignSettings;
  gInitViaStacksHook = InitViaStacks;
  gFormatTimeStampHook = [](unsigned char* text) { text[0] = 0; };
}

// The defaults live as long as the process; their name pool is given back
// before the memory manager's tables go at exit.
void DisposeDefaults() {
  if (gDesignDefaults && gDesignDefaults->namePool) DisposeStringPool(gDesignDefaults->namePool);
  if (gDesignDefaults) gDesignDefaults->namePool = 0;
}

}  // namespace

// What lives as long as the process: the font configuration Qt keeps and
// the kit's font-name pool (made by InitTextStyles, grown by every new font
// name), whose handle the memory manager forgets at exit.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\nleak:InitTextStyles\nleak:SetTextStyleFontName\n";
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  static int argc = 1;
  static char name[] = "fuzz";
  static char* argv[] = {name, nullptr};
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  InitMemoryManager(0, 256);
  new QGuiApplication(argc, argv);
  InitTextRecordPool();
  InitTextStyles();
  gDesignDefaults = new DefaultsRecord{};
  FillFactoryDefaults();
  std::atexit(DisposeDefaults);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InstallHooks();
  gCurrentDesign = nullptr;
  if (ImportBoardAsciiBytes(data, int32_t(size), nullptr) == noErr && gCurrentDesign) {
    DesignRecord* design = gCurrentDesign;
    BeginTextExport(0, int64_t(1) << 40);  // no file: every write is counted as lost
    ArmFailureFrame([&] { WriteBoardAscii(design, kAsciiRobust); });
    DisposeDesign(design);
  }
  if (gCurrentDesign) std::abort();  // a failed import leaves no design
  ResetShellHooks();
  return 0;
}
