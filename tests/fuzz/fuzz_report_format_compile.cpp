// Compiles arbitrary bytes as a report format file. The file keeps its bytes
// in front of whatever error lines are appended to it; a format that compiles
// has only runnable code words and survives its stored form; nothing is left
// behind either way.
#include <string>

#include "platform/core/Testing.h"
#include "platform/ui/Presenter.h"
#include "schematic/database/reports/ReportFormat.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/QuietPresenter.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartOffscreenApplication();
  // Error lines are written through the safe writer, and their count told.
  platform_testing_hooks::SetDiskFlushes(false);
  SetPresenter(new fuzz::QuietPresenter);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > (1u << 16)) return 0;
  fuzz::ZoneLeakWatch watch;
  FSSpec spec = fuzz::ScratchFile("FUZZ.FRM", data, size);
  const std::string before(reinterpret_cast<const char*>(data), size);
  ReportFormat format{};
  FUZZ_CHECK(LoadReportFormat(&spec, &format) == noErr);
  const std::string after = fuzz::FileBytes(spec);
  FUZZ_CHECK(after.compare(0, before.size(), before) == 0);
  if (!format.sections) {
    FUZZ_CHECK(format.customReports == 0);
    return 0;
  }
  FUZZ_CHECK(after == before);  // a format that compiled had no errors to append
  Handle stored = SaveReportFormatToPrefs(format);
  FUZZ_CHECK(stored != 0);
  ReportFormat back{};
  FUZZ_CHECK(LoadReportFormatFromPrefs(stored, &back) == noErr);
  DisposeHandle(stored);
  DisposeReportFormat(&back);
  DisposeReportFormat(&format);
  return 0;
}
