// Reads arbitrary bytes as a stored net symbol (a record of kind 7 of the
// schematic editor's preferences). A symbol that reads is written again and
// must read back to the same bytes; nothing is left behind.
#include <cstring>
#include <string>

#include "schematic/database/netsymbols/NetSymbols.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

std::string Write(const NetSymbolEntry& entry) {
  StoredNetSymbolHeader header{};
  header.number = entry.number;
  header.version = entry.version;
  std::memcpy(header.name, entry.name, sizeof header.name);
  header.flags = entry.flags;
  header.simulationOutput = entry.simulationOutput;
  Handle bytes = NewHandle(0);
  FUZZ_CHECK(bytes != 0);
  StreamRef out = nullptr;
  FUZZ_CHECK(OpenStream(kStreamBlock, int32_t(bytes), &out) == noErr);
  FUZZ_CHECK(WriteNetSymbol(out, entry, &header) == noErr);
  SetStreamPosition(out, 0);
  FUZZ_CHECK(WriteStream(out, &header, sizeof header) == noErr);
  std::string s(HandleData(bytes), size_t(GetHandleSize(bytes)));
  CloseStream(out);
  DisposeHandle(bytes);
  return s;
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
