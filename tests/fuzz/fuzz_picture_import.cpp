// Reads arbitrary bytes as a picture of another program. A picture that
// reads holds only elements an element block can hold (every point counted
// in its data words, a POLY within its limit) and texts of at most 255
// characters; one refused leaves nothing made and nothing allocated behind.
#include <string>

#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/picture/PictureImport.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartOffscreenApplication();
  // Program-wide state (fonts, the default style, the text pool) exists
  // before the leak watch starts.
  InitTextStyles();
  DisposeSheetText(NewSheetText(nullptr, nullptr));
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ZoneLeakWatch watch;
  PictureImport picture;
  std::string problem;
  const bool ok = ImportMetafile(std::string(reinterpret_cast<const char*>(data), size), true, &picture, &problem);
  if (!ok) FUZZ_CHECK(!problem.empty() && !PictureImportMadeSomething(picture));
  for (const SheetElement* e = picture.firstElement; e; e = e->next) {
    FUZZ_CHECK(e->head.kind >= kElementLine && e->head.kind <= kElementPoly);
    if (e->head.kind == kElementPoly)
      FUZZ_CHECK(e->head.dataWords >= 4 && e->head.dataWords <= 2 * kMaxPicturePolyPoints);
  }
  for (const SheetText* t = picture.firstText; t; t = t->next) {
    const std::string s = SheetTextString(t, picture.pool);
    FUZZ_CHECK(!s.empty() && s.size() <= 255 && t->style != nullptr);
  }
  DisposePictureImport(&picture);
  return 0;
}
