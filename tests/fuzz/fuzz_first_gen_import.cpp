// Replays arbitrary bytes as a first-generation ("Ply-1") design into a new
// design, and writes the design back out through the counting pass of the
// saver.
#include <cstdlib>
#include <cstring>

#include "board/database/files/DesignFile.h"
#include "tests/fuzz/BoardFuzzSupport.h"
#include "board/database/files/FirstGenImport.h"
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
  gFirstGenTools = FirstGenToolSettings();
  Str255 title;
  CToPStr("board.PLY", title);
  DesignRecord* design = NewDesignRecord(title, nullptr, nullptr, nullptr);
  if (!design) return 0;
  Handle h = NewHandle(Size(size));
  if (h) {
    if (size) std::memcpy(HandleData(h), data, size);
    StreamRef s = nullptr;
    if (OpenStream(kStreamBlock, int32_t(h), &s) == noErr) {
      ImportFirstGenDesign(s, title);
      ValidateDesignSettings(design);
      StreamRef counter = nullptr;
      if (OpenStream(kStreamCount, 0, &counter) == noErr) {
        DesignDirectory dir;
        PresetDesignDirectory(&dir);
        ArmFailureFrame([&] { WriteDesignBody(design, counter, &dir, false); });
        CloseStream(counter);
      }
      CloseStream(s);
    }
    DisposeHandle(h);
  }
  DisposeDesign(design);
  return 0;
}
