// Replays arbitrary bytes as a first-generation ("Ply-1") design into a new
// design, creating through creation by tool and the footprint generators as
// the program does; the design then saves as a design file, reads back and
// saves again to the same file.
#include "board/database/files/FirstGenImport.h"
#include "board/database/records/DesignRunState.h"
#include "board/editing/texts/PadTexts.h"
#include "board/footprints/creation/FirstGenCreation.h"
#include "board/footprints/creation/InternalFootprint.h"
#include "board/shell/settings/GeneratorSettings.h"
#include "platform/core/Strings.h"
#include "tests/fuzz/BoardFuzzSupport.h"

namespace {

// Measuring texts keeps the fonts it loaded for the program: a pad with its
// number text made once in a scratch design loads them before any input is
// watched for blocks left behind.
void MakeAPadOnce() {
  Str255 title;
  CToPStr("scratch", title);
  DesignRecord* design = NewDesignRecord(title, nullptr, nullptr, nullptr);
  if (!design) return;
  FirstGenToolSettings tools;
  tools.padWidth = 60;
  tools.padHole = 30;
  DrawFields(design)->currentToolKind = 1;
  CreateFirstGenElementByTool(design, Point{100, 100}, Point{0, 0}, false, tools);
  DisposeDesign(design);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InitBoardFuzzing();
  InitPadTextPlacement();
  InstallInternalFootprintTexts();
  InitGeneratorSettings();
  MakeAPadOnce();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InstallBoardFuzzHooks();
  gFirstGenTools = FirstGenToolSettings();
  InitGeneratorSettings();
  InstallFirstGenCreation();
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
