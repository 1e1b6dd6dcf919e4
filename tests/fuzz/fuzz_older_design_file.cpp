// Reads arbitrary bytes as a board design file of the older generation
// (every question answered yes, so that conversion and recovery are taken),
// and writes whatever was read back out through the counting pass of the
// saver.
#include <cstdlib>
#include <cstring>

#include "board/database/files/DesignFile.h"
#include "tests/fuzz/BoardFuzzSupport.h"
#include "board/database/files/OlderDesignFile.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/designs/DesignCreation.h"
#include "kit/FailureFrames.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitBoardFuzzing();
  InstallBoardFuzzHooks();
  gCurrentDesign = nullptr;
  Handle h = NewHandle(Size(size));
  if (!h) return 0;
  if (size) std::memcpy(HandleData(h), data, size);
  StreamRef s = nullptr;
  if (OpenStream(kStreamBlock, int32_t(h), &s) == noErr) {
    DesignRecord* design = nullptr;
    Str255 title;
    CToPStr("older.QBD", title);
    OpenOlderDesignFromStream(s, title, true, &design);
    if (design) {
      StreamRef counter = nullptr;
      if (OpenStream(kStreamCount, 0, &counter) == noErr) {
        DesignDirectory dir;
        PresetDesignDirectory(&dir);
        ArmFailureFrame([&] { WriteDesignBody(design, counter, &dir, false); });
        CloseStream(counter);
      }
      DisposeDesign(design);
    }
    CloseStream(s);
  }
  DisposeHandle(h);
  return 0;
}
