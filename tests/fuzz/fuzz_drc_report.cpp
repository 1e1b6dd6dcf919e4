// DRC reports from the input: every record the reader gives lies whole within
// the file and has a text of at most 127 characters; browsing the report
// forward and back (and removing a problem, which rewrites the file) never
// reads past the file, loops or crashes.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "board/routing/checking/DrcReport.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

DesignRecord* Design() {
  static DesignRecord* design = [] {
    auto* d = static_cast<DesignRecord*>(std::calloc(1, sizeof(DesignRecord)));
    std::strncpy(d->fileSpec.folder, fuzz::ScratchFolder().c_str(), sizeof d->fileSpec.folder - 1);
    return d;
  }();
  return design;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitMemoryManager(0, 256);
  fuzz::StartOffscreenApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool remove = data[0] & 1;
  FSSpec spec = fuzz::ScratchFile(kDrcReportName, data + 1, size - 1);
  const int32_t length = int32_t(size - 1);

  int16_t file = 0;
  FUZZ_CHECK(FSpOpenDF(&spec, fsRdPerm, &file) == noErr);
  int32_t count = 0;
  DrcRecord record;
  while (ReadDrcRecord(file, count, &record)) {
    FUZZ_CHECK((count + 1) * kDrcRecordSize <= length);
    FUZZ_CHECK(record.text[0] <= kDrcTextMax);
    ++count;
  }
  FUZZ_CHECK(count == length / kDrcRecordSize);
  FSClose(file);
  if (count == 0) return 0;

  DesignRecord* design = Design();
  gCurrentDesign = design;
  FUZZ_CHECK(OpenDrcReport());
  int32_t steps = 0;
  Str255 text;
  do {
    GetDrcProblemDetails(text);
    FUZZ_CHECK(text[0] <= kDrcTextMax);
    FUZZ_CHECK(++steps <= count);
  } while (ShowNextDrcProblem(0) == 0);
  FUZZ_CHECK(steps == count && !IsDrcReportOpen(design));
  if (remove) {
    FUZZ_CHECK(OpenDrcReport());
    while (ShowNextDrcProblem(0) == 0 && DrcState(design)->currentRecord < count / 2) {
    }
    if (IsDrcReportOpen(design)) {
      FUZZ_CHECK(RemoveDrcProblem());
      FUZZ_CHECK(int32_t(fuzz::FileBytes(spec).size()) == length);
      while (ShowPrevDrcProblem(0) == 0) {
      }
    }
  }
  EndDrcReport(design);
  gCurrentDesign = nullptr;
  return 0;
}
