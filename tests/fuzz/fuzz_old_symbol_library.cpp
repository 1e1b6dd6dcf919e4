// Reads arbitrary bytes as a symbol library of an older version and converts
// it. An input that is no old library, or whose directory does not fit, is
// refused before anything is written; damaged items are skipped. What the
// conversion writes opens with the library reader of today: as many entries
// as items were converted, every symbol reading whole.
#include <string>
#include <vector>

#include "platform/core/Testing.h"
#include "platform/ui/Presenter.h"
#include "symbolutility/updaters/LibraryUpdater.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/QuietPresenter.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartOffscreenApplication();
  SetPresenter(new fuzz::QuietPresenter);
  platform_testing_hooks::SetDiskFlushes(false);
  InitTextStyles();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ZoneLeakWatch watch;
  const std::vector<uint8_t> bytes(data, data + size);
  bool old = false;
  OldLibraryHeader header;
  CheckOldLibraryHeader(bytes, &old, &header);
  if (!old) return 0;
  std::vector<StoredLibraryEntry> entries;
  if (ReadOldLibraryDirectory(bytes, header, &entries) != noErr) return 0;
  FSSpec spec = fuzz::ScratchFile("Updated.SLB", nullptr, 0);
  int32_t converted = 0;
  OSErr err = UpdateLibraryItems(
      bytes, &spec, entries, header.version, [](const std::string&) { return true; }, &converted);
  if (err) return 0;
  SymbolLibrary lib;
  lib.spec = spec;
  FUZZ_CHECK(ReadSymbolLibraryFile(&spec, &lib.header, &lib.entries) == noErr);
  FUZZ_CHECK(int32_t(lib.entries.size()) == converted);
  lib.open = true;
  for (size_t i = 0; i < lib.entries.size(); ++i) {
    LibrarySymbolRecord symbol{};
    FUZZ_CHECK(ReadLibrarySymbol(lib, int16_t(i + 1), &symbol) == noErr);
    DisposeLibrarySymbol(&symbol);
  }
  return 0;
}
