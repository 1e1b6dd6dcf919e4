// Reads arbitrary bytes as an older footprint library: its kind, header and
// directory, and converts every footprint it names into a current block.
#include "board/footprints/library/OldLibrary.h"
#include "tests/fuzz/FootprintFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitFootprintFuzzing();
  std::vector<uint8_t> image(data, data + size);
  if (ClassifyOldLibrary(image) != OldLibraryKind::kConvertible) return 0;
  OldFootprintLibraryHeader header;
  int16_t layerTable[32];
  ReadOldLibraryHeader(image, &header, layerTable);
  std::vector<StoredPlbEntry> entries;
  if (ReadOldFootprintDirectory(image, header, layerTable, &entries) != noErr) return 0;
  if (image.size() < size_t(kOldLibraryMinimumSize)) image.resize(size_t(kOldLibraryMinimumSize), 0);
  for (StoredPlbEntry& entry : entries) {
    LibraryFootprint footprint;
    if (ConvertLibrarySymbol(image, header.version, &entry, &footprint) != noErr) continue;
    if (footprint.elementCount > 0 && footprint.elementCount * kElementSize < kSymbolBlockSizeLimit)
      WriteAndReadBack(footprint);
    FreeConvertedFootprint(&footprint);
  }
  return 0;
}
