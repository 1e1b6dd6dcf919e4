// Reads arbitrary bytes as a board design file (both byte orders come from
// the bytes' own file tag), and writes whatever was read back out through the
// counting pass of the saver.
#include <cstdlib>
#include <cstring>

#include "board/database/files/DesignFile.h"
#include "tests/fuzz/BoardFuzzSupport.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/designs/DesignCreation.h"
#include "kit/FailureFrames.h"
#include "platform/core/Memory.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitBoardFuzzing();
  InstallBoardFuzzHooks();
  Handle h = NewHandle(Size(size));
  if (!h) return 0;
  if (size) std::memcpy(HandleData(h), data, size);
  StreamRef s = nullptr;
  if (OpenStream(kStreamBlock, int32_t(h), &s) == noErr) {
    DesignRecord* design = nullptr;
    if (OpenDesignFromStream(s, nullptr, &design) == noErr && design) {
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
