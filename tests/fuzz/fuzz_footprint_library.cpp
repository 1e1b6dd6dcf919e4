// Reads arbitrary bytes as a footprint library: the header, the directory and
// every footprint it names (in the byte order each entry says), and writes
// each footprint read back out as a block.
#include "board/footprints/library/LibraryFile.h"
#include "tests/fuzz/FootprintFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitFootprintFuzzing();
  Handle h = NewHandle(Size(size));
  if (!h) return 0;
  if (size) std::memcpy(HandleData(h), data, size);
  StreamRef stream = nullptr;
  if (OpenStream(kStreamBlock, int32_t(h), &stream) == noErr) {
    bool recognised = false, versionOk = false;
    PlbHeader header{};
    bool big = false;
    if (SniffPlbFile(stream, &recognised, &versionOk) == noErr && recognised &&
        ReadPlbHeader(stream, &header, &big) == noErr) {
      PlbEntry* head = nullptr;
      PlbEntry* tail = nullptr;
      if (ReadPlbDirectory(stream, &head, &tail, header.symbolCount, big) == noErr) {
        PlbDirectoryIsSound(header, head, GetStreamLength(stream));
        for (PlbEntry* e = head; e; e = e->next) {
          LoadedSymbol s{};
          if (ReadLibraryFootprint(stream, e, 1, &s) == noErr) WriteAndReadBack(FootprintOf(s));
          FreeLoadedSymbol(&s, true);
        }
      }
      FreePlbDirectory(head);
    }
    CloseStream(stream);
  }
  DisposeHandle(h);
  return 0;
}
