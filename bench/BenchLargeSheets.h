// The large sheets of the schematic's file and query benchmarks
// (tests/schematic/support/SheetFixtures.h, BuildLargeSheet): components
// joined by nets through junctions, four wire segments for each component.
// A sheet numbers its wires in 16 bits, so the largest is one of 5,000
// components; the benchmarks compare it with one of a quarter of it.
//
//   SheetRecord* sheet = bench::LargeSheet(state.range(0));  // made once, kept
//   ...
//   bench::DisposeLargeSheets();                             // at the end of the run
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>

#include "schematic/database/files/SheetDocuments.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace bench {

constexpr int32_t kLargeSheetWireSegmentsEach = 4;

// The sizes: the largest sheet first, then a quarter of it.
inline void LargeSheetSizes(benchmark::internal::Benchmark* b) { b->ArgName("components")->Arg(5000)->Arg(1250); }

inline std::map<int64_t, SheetRecord*>& LargeSheets() {
  static std::map<int64_t, SheetRecord*> sheets;
  return sheets;
}

// The sheet of that many components, built on first use and kept for the run.
inline SheetRecord* LargeSheet(int64_t components) {
  SheetRecord*& sheet = LargeSheets()[components];
  if (!sheet)
    sheet = sheet_fixture::BuildLargeSheet(int32_t(components), int32_t(components) * kLargeSheetWireSegmentsEach);
  return sheet;
}

// A sheet of packaged gates, two to a package (tests/schematic/support/
// SheetFixtures.h, AddPackagedGates), whose every package hides a name of its
// own besides the one they share, each name a connection of two pins: built
// on first use and kept for the run (gone with the large sheets).
inline std::map<int64_t, SheetRecord*>& OwnNamesSheets() {
  static std::map<int64_t, SheetRecord*> sheets;
  return sheets;
}
inline SheetRecord* OwnNamesSheet(int64_t packages) {
  SheetRecord*& sheet = OwnNamesSheets()[packages];
  if (sheet) return sheet;
  sheet = NewSheetRecord();
  sheet_fixture::AddPackagedGates(sheet, int32_t(2 * packages), 0, "SIG");
  sheet_fixture::AppendToPackageNames(sheet, "\t7\t14");
  return sheet;
}
inline void OwnNamesSizes(benchmark::internal::Benchmark* b) { b->ArgName("packages")->Arg(1000)->Arg(4000); }

inline void DisposeLargeSheets() {
  for (auto& [packages, sheet] : OwnNamesSheets()) DisposeSheetRecord(sheet);
  OwnNamesSheets().clear();
  for (auto& [components, sheet] : LargeSheets()) DisposeSheetRecord(sheet);
  LargeSheets().clear();
}

}  // namespace bench
