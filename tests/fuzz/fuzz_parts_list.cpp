// Reads arbitrary bytes as a parts list into a new design, generating the
// parts' footprints as the program does. Every part stays inside the board's
// coordinates, every name fits its field, and nothing is left behind.
#include "tests/fuzz/ListFuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InitListFuzzing();
  // Fonts and pools the first generated pad loads stay for the program.
  if (DesignRecord* design = fuzz::NewListDesign()) {
    fuzz::ImportPartsBytes("PART LIST\tX\t1\t1\nR\tR1\t\t\tPADS\n");
    DisposeDesign(design);
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The parts are blocks of the application zone until the design goes.
  fuzz::ZoneLeakWatch watch;
  DesignRecord* design = fuzz::NewListDesign();
  if (!design) return 0;
  {
    fuzz::ImportPartsBytes(std::string(reinterpret_cast<const char*>(data), size));
    for (Handle o = design->objectListHead; o; o = HandleAs<DesignObject>(o)->next) {
      const DesignObject* object = HandleAs<DesignObject>(o);
      FUZZ_CHECK(object->refDes.length <= kReferenceMax);
      if (object->elementCount > 0) {
        FUZZ_CHECK(object->bounds.left >= -32000 && object->bounds.right <= 32000);
        FUZZ_CHECK(object->bounds.top >= -32000 && object->bounds.bottom <= 32000);
      }
    }
  }
  DisposeDesign(design);
  return 0;
}
