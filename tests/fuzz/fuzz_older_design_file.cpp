// Reads arbitrary bytes as a board design file of the older generation
// (every question answered yes, so that conversion and recovery are taken).
// A design that reads saves in the current format, reads back and saves again
// to the same file; a file that fails half-way leaves nothing behind.
#include "board/database/files/OlderDesignFile.h"
#include "platform/core/Strings.h"
#include "tests/fuzz/BoardFuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InitBoardFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InstallBoardFuzzHooks();
  gCurrentDesign = nullptr;
  fuzz::ZoneLeakWatch watch;
  fuzz::BytesStream file(data, size);
  if (!file.get()) return 0;
  DesignRecord* design = nullptr;
  Str255 title;
  CToPStr("older.QBD", title);
  OpenOlderDesignFromStream(file.get(), title, true, &design);
  if (design) {
    fuzz::CheckDesignRoundTrip(design);
    DisposeDesign(design);
  }
  return 0;
}
