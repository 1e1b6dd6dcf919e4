// Compresses arbitrary bytes opened as the symbol library. A library that
// does not open, or whose named blocks do not fit the file, is left byte for
// byte as it was; a compressed one reads back with the same directory (names,
// flags, classes in the same places) and every entry's block holding the
// bytes its old block held, and it is exactly as long as those blocks.
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/core/Testing.h"
#include "platform/ui/Presenter.h"
#include "schematic/database/library/LibraryCompression.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/QuietPresenter.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartOffscreenApplication();
  SetPresenter(new fuzz::QuietPresenter);
  platform_testing_hooks::SetDiskFlushes(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ZoneLeakWatch watch;
  const std::string before(reinterpret_cast<const char*>(data), size);
  FSSpec spec = fuzz::ScratchFile("Fuzz.SLB", data, size);
  CloseSymbolLibrary();
  if (OpenSymbolLibrary(&spec) != noErr) return 0;
  const std::vector<SymbolLibraryEntry> old = gOpenSymbolLibrary.entries;
  const OSErr err = CompressLibrary(&gOpenSymbolLibrary);
  const std::string after = fuzz::FileBytes(spec);
  if (err) {
    FUZZ_CHECK(after == before);
    CloseSymbolLibrary();
    return 0;
  }
  PlbHeader header{};
  std::vector<SymbolLibraryEntry> entries;
  FUZZ_CHECK(ReadSymbolLibraryFile(&spec, &header, &entries) == noErr);
  FUZZ_CHECK(entries.size() == old.size());
  // A block's length is read in the byte order of the first entry naming it,
  // as the compression reads it (two entries may name one block in both orders).
  std::map<uint32_t, uint32_t> oldLengths;  // old offset -> length
  for (const SymbolLibraryEntry& e : old) {
    if (!e.stored.blockOffset || oldLengths.count(e.stored.blockOffset)) continue;
    uint32_t length = 0;
    std::memcpy(&length, before.data() + e.stored.blockOffset, 4);
    if (!(e.stored.flags & kEntryLittleEndian)) length = __builtin_bswap32(length);
    oldLengths[e.stored.blockOffset] = length;
  }
  std::map<uint32_t, uint32_t> lengths;  // new offset -> length, from the block ends
  int64_t packed = kSymbolBlocksOffset;
  for (size_t i = 0; i < entries.size(); ++i) {
    const StoredLibraryEntry& was = old[i].stored;
    const StoredLibraryEntry& now = entries[i].stored;
    FUZZ_CHECK(std::memcmp(was.name, now.name, sizeof was.name) == 0 && was.flags == now.flags &&
               was.classId == now.classId && (was.blockOffset == 0) == (now.blockOffset == 0));
    if (!was.blockOffset) continue;
    const uint32_t length = oldLengths.at(was.blockOffset);
    FUZZ_CHECK(after.compare(now.blockOffset, length, before, was.blockOffset, length) == 0);
    if (lengths.emplace(now.blockOffset, length).second) packed += length;
  }
  FUZZ_CHECK(int64_t(after.size()) == packed);
  CloseSymbolLibrary();
  return 0;
}
