// Reads arbitrary bytes as the stored compiled report format (record 4 of the
// schematic editor's preferences). A format that reads has only runnable code
// words; stored again and read back, it stores as the same bytes. A refused
// one leaves nothing behind.
#include <string>

#include "schematic/database/reports/ReportFormat.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::string Stored(const ReportFormat& format) {
  Handle h = SaveReportFormatToPrefs(format);
  FUZZ_CHECK(h != 0);
  std::string bytes(HandleData(h), size_t(GetHandleSize(h)));
  DisposeHandle(h);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ZoneLeakWatch watch;
  if (size > (1u << 20)) return 0;
  Handle input = NewHandle(Size(size));
  FUZZ_CHECK(input != 0);
  if (size) std::memcpy(HandleData(input), data, size);
  ReportFormat format{};
  OSErr err = LoadReportFormatFromPrefs(input, &format);
  DisposeHandle(input);
  if (err) {
    FUZZ_CHECK(format.sections == 0 && format.customReports == 0);
    return 0;
  }
  for (int32_t kind = 0; kind < kReportKindCount; ++kind)
    for (int32_t section = 0; section < kReportSectionCount; ++section) {
      Handle codes = ReportSection(format, kind, section);
      if (codes) FUZZ_CHECK(CheckReportCodes(HandleAs<int16_t>(codes), int32_t(GetHandleSize(codes) / 2)));
    }
  std::string first = Stored(format);
  Handle again = NewHandle(Size(first.size()));
  FUZZ_CHECK(again != 0);
  std::memcpy(HandleData(again), first.data(), first.size());
  ReportFormat back{};
  FUZZ_CHECK(LoadReportFormatFromPrefs(again, &back) == noErr);
  DisposeHandle(again);
  FUZZ_CHECK(Stored(back) == first);
  DisposeReportFormat(&format);
  DisposeReportFormat(&back);
  return 0;
}
