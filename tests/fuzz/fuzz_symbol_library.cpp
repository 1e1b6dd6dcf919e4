// Reads arbitrary bytes as a symbol library: the header and directory, then
// every entry's symbol. A symbol that reads is written into a block again
// (relative to its own origin) and the block read back must give the same
// block once more; a symbol refused half-way leaves nothing behind.
#include <cstring>
#include <string>
#include <vector>

#include "platform/ui/Presenter.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

class QuietPresenter final : public Presenter {
 public:
  void RunModalDialog(DialogRef) override {}
  int16_t ShowMessageBox(const MessageBoxRequest&) override { return 1; }
  void StatusMessageChanged(const StatusMessageState&) override {}
  void Delay(int32_t) override {}
};

// The block as a one-symbol library of its own, read back.
std::vector<uint8_t> RoundTrip(const std::vector<uint8_t>& block, uint8_t flags) {
  std::string library(size_t(kSymbolBlocksOffset), '\0');
  library.append(reinterpret_cast<const char*>(block.data()), block.size());
  fuzz::BytesStream in(library);
  StoredLibraryEntry entry{};
  entry.blockOffset = uint32_t(kSymbolBlocksOffset);
  entry.flags = flags;
  LibrarySymbolRecord again{};
  std::vector<uint8_t> rewritten;
  FUZZ_CHECK(in.get() && ReadLibrarySymbolFromStream(in.get(), entry, &again) == noErr);
  FUZZ_CHECK(BuildSymbolBlock(&again, Point{0, 0}, &rewritten) == noErr);
  DisposeLibrarySymbol(&again);
  return rewritten;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartOffscreenApplication();
  SetPresenter(new QuietPresenter);
  // Program-wide state (fonts, styles, pools) exists before the leak watch starts.
  LibrarySymbolRecord warm{};
  warm.defaultStyle = NewDefaultTextStyle();
  std::vector<uint8_t> block;
  BuildSymbolBlock(&warm, Point{0, 0}, &block);
  DisposeLibrarySymbol(&warm);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ZoneLeakWatch watch;
  fuzz::BytesStream in(std::string(reinterpret_cast<const char*>(data), size));
  if (!in.get()) return 0;
  PlbHeader header{};
  std::vector<SymbolLibraryEntry> entries;
  if (ReadSymbolLibraryDirectory(in.get(), &header, &entries) != noErr) return 0;
  for (const SymbolLibraryEntry& e : entries) {
    LibrarySymbolRecord symbol{};
    if (ReadLibrarySymbolFromStream(in.get(), e.stored, &symbol) == noErr && symbol.defaultStyle) {
      std::vector<uint8_t> block;
      FUZZ_CHECK(BuildSymbolBlock(&symbol, Point{0, 0}, &block) == noErr);
      std::vector<uint8_t> once = RoundTrip(block, kEntryLittleEndian);
      FUZZ_CHECK(RoundTrip(once, kEntryLittleEndian) == once);
    }
    DisposeLibrarySymbol(&symbol);
  }
  return 0;
}
