// Reads arbitrary bytes as a stored net symbol (a record of kind 7 of the
// schematic editor's preferences). A symbol that reads is written again and
// must read back to the same bytes; nothing is left behind.
#include <string>

#include "schematic/database/netsymbols/NetSymbols.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::string Write(const NetSymbolEntry& entry) {
  std::string bytes;
  FUZZ_CHECK(NetSymbolBytes(entry, &bytes));
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ZoneLeakWatch watch;
  if (size > (1u << 20)) return 0;
  NetSymbolEntry entry{};
  if (ReadNetSymbol(data, int32_t(size), &entry, kReadNetSymbolAll) != noErr) {
    FUZZ_CHECK(entry.firstElement == nullptr && entry.image == 0);
    return 0;
  }
  std::string first = Write(entry);
  NetSymbolEntry again{};
  FUZZ_CHECK(ReadNetSymbol(reinterpret_cast<const uint8_t*>(first.data()), int32_t(first.size()), &again,
                           kReadNetSymbolAll) == noErr);
  FUZZ_CHECK(Write(again) == first);
  ClearNetSymbolEntry(&entry);
  ClearNetSymbolEntry(&again);
  return 0;
}
