// Reads arbitrary bytes as a board design file (both byte orders come from
// the bytes' own file tag). A design that reads saves, reads back and saves
// again to the same file; a file that fails half-way leaves nothing behind.
#include "tests/fuzz/BoardFuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InitBoardFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InstallBoardFuzzHooks();
  fuzz::ZoneLeakWatch watch;
  fuzz::BytesStream file(data, size);
  DesignRecord* design = nullptr;
  if (file.get() && OpenDesignFromStream(file.get(), nullptr, &design) == noErr && design) {
    fuzz::CheckDesignRoundTrip(design);
    DisposeDesign(design);
  }
  return 0;
}
