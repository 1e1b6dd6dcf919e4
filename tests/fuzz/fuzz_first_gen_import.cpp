// Replays arbitrary bytes as a first-generation ("Ply-1") design into a new
// design, which then saves as a design file, reads back and saves again to
// the same file.
#include "board/database/files/FirstGenImport.h"
#include "platform/core/Strings.h"
#include "tests/fuzz/BoardFuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InitBoardFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InstallBoardFuzzHooks();
  gFirstGenTools = FirstGenToolSettings();
  fuzz::ZoneLeakWatch watch;
  Str255 title;
  CToPStr("board.PLY", title);
  DesignRecord* design = NewDesignRecord(title, nullptr, nullptr, nullptr);
  if (!design) return 0;
  {
    fuzz::BytesStream file(data, size);
    if (file.get()) {
      ImportFirstGenDesign(file.get(), title);
      ValidateDesignSettings(design);
      fuzz::CheckDesignRoundTrip(design);
    }
  }
  DisposeDesign(design);
  return 0;
}
