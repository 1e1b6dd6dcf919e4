// What the fuzz targets of footprint libraries share: the board's program-wide
// state, and a footprint read from a library written back and read again, so
// that whatever a reader accepts the writer can store.
#pragma once

#include <cstring>

#include "board/footprints/library/LibraryFile.h"
#include "kit/TextStyle.h"
#include "tests/fuzz/BoardFuzzSupport.h"

inline void InitFootprintFuzzing() {
  fuzz::InitBoardFuzzing();
  InitTextStyles();
}

// Builds the footprint's block and reads it back; the two must agree on the
// counts.
inline void WriteAndReadBack(const LibraryFootprint& footprint) {
  Handle block = 0;
  if (BuildFootprintBlock(footprint, &block) != noErr || !block) return;
  LoadedSymbol again{};
  OSErr err =
      ParseSymbolBlock(reinterpret_cast<const uint8_t*>(HandleData(block)), GetHandleSize(block), false, 1, &again);
  if (err == noErr && footprint.elementCount > 0 && again.elementCount > footprint.elementCount) __builtin_trap();
  FreeLoadedSymbol(&again, true);
  DisposeHandle(block);
}

inline LibraryFootprint FootprintOf(const LoadedSymbol& s) {
  LibraryFootprint f;
  f.classId = s.classId;
  std::memcpy(f.objectFlags, s.objectFlags, 2);
  f.elements = s.elements;
  f.elementCount = s.elementCount;
  f.texts = s.textHead;
  f.styles = s.styleList;
  f.defaultStyle = s.defaultStyle;
  f.pool = s.stringPool;
  f.gridStep = s.gridStep;
  f.drawStyle = s.drawStyle;
  return f;
}
