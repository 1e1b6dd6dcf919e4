// Reads arbitrary bytes as a project file with one sheet file beside it, and
// analyses that sheet when the project asks for it (or when the input's
// first byte forces a rebuild): the project reader and the sheet analysis
// both meet what the bytes hold. Input: a flag byte (bit 0: rebuild), the
// project image's length (16 bits, little-endian), the image, then the bytes
// of the sheet file "s.SCM". A project that opens is written, opened again
// and written again to the same image; nothing is left behind.
#include <algorithm>
#include <string>

#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/project/ProjectFile.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/QuietPresenter.h"

namespace {

std::string WholeImage() {
  Handle image = 0;
  FUZZ_CHECK(BuildProjectImage(0, kProjectAllChanged, &image) == noErr);
  std::string bytes(HandleData(image), size_t(GetHandleSize(image)));
  DisposeHandle(image);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartOffscreenApplication();
  SetPresenter(new fuzz::QuietPresenter);  // answers the reports of damage at once
  RegisterSheetFileTypes();
  DisposeSheetRecord(NewSheetRecord());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ZoneLeakWatch watch;
  fuzz::InputBytes input{data, size};
  bool rebuild = input.Byte() & 1;
  size_t length = std::min<size_t>(input.Word(), size - std::min(size, input.at));
  FSSpec project = fuzz::ScratchFile("p.SPR", data + input.at, length);
  fuzz::ScratchFile("s.SCM", data + input.at + length, size - input.at - length);
  if (!OpenProject(&project, rebuild)) {
    FUZZ_CHECK(!gProject.open);
    return 0;
  }
  std::string written = WholeImage();
  CloseProjectState();
  project = fuzz::ScratchFile("p.SPR", written.data(), written.size());
  FUZZ_CHECK(OpenProject(&project, false));
  FUZZ_CHECK(WholeImage() == written);
  CloseProjectState();
  return 0;
}
