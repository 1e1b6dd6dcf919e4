// Runs the recovery walk over arbitrary bytes taken as a damaged footprint
// library, and reads every block it accepts.
#include "board/footprints/library/LibraryFile.h"
#include "board/footprints/library/LibraryRepair.h"
#include "tests/fuzz/FootprintFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitFootprintFuzzing();
  // The walk starts where the first block of a library goes: the input is
  // what follows the directory.
  std::vector<uint8_t> bytes(size_t(kPlbFirstBlockOffset), 0);
  bytes.insert(bytes.end(), data, data + size);
  for (const RecoveredBlock& block : FindRecoverableBlocks(bytes.data(), int32_t(bytes.size()))) {
    if (block.offset < kPlbFirstBlockOffset || size_t(block.offset) + size_t(block.size) > bytes.size())
      __builtin_trap();
    LoadedSymbol s{};
    SymbolBlockMends mends;
    if (ParseSymbolBlock(bytes.data() + block.offset, block.size, block.bigEndian, 1, &s, &mends) != noErr)
      __builtin_trap();  // the walk takes only blocks that read, their texts mended if need be
    if (block.mend != (mends.restyledTexts + mends.droppedTexts > 0)) __builtin_trap();
    WriteAndReadBack(FootprintOf(s));
    FreeLoadedSymbol(&s, true);
  }
  return 0;
}
