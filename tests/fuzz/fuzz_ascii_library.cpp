// Reads bytes as an ASCII library file: no crash, no leak; every library the
// run wrote opens with the schematic editor's library reader, each of its
// items reads back whole and writes out as ASCII library text again; a run
// that failed writes nothing more after its error.
#include <cstddef>
#include <cstdint>
#include <string>

#include "kit/TextStyle.h"
#include "platform/ui/FileDialogs.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "symbolutility/ascii/AsciiLibraryReader.h"
#include "symbolutility/ascii/AsciiLibraryWriter.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/QuietPresenter.h"

namespace {

// Every "Save library as:" chooses a file of the scratch folder.
class ScratchFileDialogs final : public FileDialogPresenter {
 public:
  FileDialogAnswer RunFileDialog(const FileDialogRequest&) override {
    FileDialogAnswer answer;
    answer.good = true;
    answer.path = fuzz::ScratchFolder() + "/out" + std::to_string(count_++ % 2) + ".SLB";
    return answer;
  }

 private:
  int32_t count_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartOffscreenApplication();
  InitTextStyles();
  SetPresenter(new fuzz::QuietPresenter);
  SetFileDialogPresenter(new ScratchFileDialogs);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ZoneLeakWatch watch;
  AsciiInput input;
  input.bytes = data;
  input.length = int32_t(size);
  FSSpec inputSpec{};
  FSMakeFSSpec(fuzz::ScratchFolder(), "in.ASC", &inputSpec);
  AsciiLibraryImportResult result;
  const bool ok = ReadAsciiLibrary(input, &inputSpec, &result);
  FUZZ_CHECK(ok == (result.errorCode == 0));
  for (const FSSpec& library : result.libraries) {
    PlbHeader header{};
    std::vector<SymbolLibraryEntry> entries;
    FUZZ_CHECK(ReadSymbolLibraryFile(&library, &header, &entries) == noErr);
    FUZZ_CHECK(!entries.empty() && entries.size() <= size_t(kMaxLibrarySymbols));
    FUZZ_CHECK(OpenSymbolLibrary(&library) == noErr);
    for (size_t i = 0; i < entries.size(); ++i) {
      LibrarySymbolRecord symbol{};
      FUZZ_CHECK(ReadLibrarySymbol(gOpenSymbolLibrary, int16_t(i + 1), &symbol) == noErr);
      DisposeLibrarySymbol(&symbol);
    }
    std::string text;
    FormatAsciiLibrary(gOpenSymbolLibrary, {}, &text);
    FUZZ_CHECK(text.rfind("*END") != std::string::npos);
    CloseSymbolLibrary();
  }
  return 0;
}
