// Reads arbitrary bytes as a schematic sheet file (both byte orders come
// from the bytes' own file tag). A sheet that reads writes, reads back and
// writes again to the same bytes; a file refused half-way leaves nothing
// behind.
#include <string>

#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/QuietPresenter.h"

namespace {

std::string Write(SheetRecord* sheet) {
  fuzz::WrittenBytes out;
  FUZZ_CHECK(out.get() && WriteSheetToStream(sheet, out.get()) == noErr);
  return out.Bytes();
}

SheetRecord* Read(const std::string& bytes) {
  fuzz::BytesStream in(bytes);
  SheetRecord* sheet = nullptr;
  if (!in.get() || OpenSchematicStream(in.get(), nullptr, 0, 0, &sheet) != noErr) return nullptr;
  return sheet;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartOffscreenApplication();
  SetPresenter(new fuzz::QuietPresenter);  // answers the reports of damage at once
  // Program-wide state (fonts, pools) exists before the leak watch starts.
  DisposeSheetRecord(NewSheetRecord());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ZoneLeakWatch watch;
  SheetRecord* sheet = Read(std::string(reinterpret_cast<const char*>(data), size));
  if (!sheet) return 0;
  std::string written = Write(sheet);
  DisposeSheetRecord(sheet);
  SheetRecord* again = Read(written);
  FUZZ_CHECK(again != nullptr);
  FUZZ_CHECK(Write(again) == written);
  DisposeSheetRecord(again);
  return 0;
}
