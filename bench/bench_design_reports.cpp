// Flattening a project of 10 sheets of 500 components with four pins each
// (5,000 components, 20,000 pins) and writing its net list and parts list.
// On every sheet the parts stand in 10 columns of 50, in pairs: pin k of a
// part is wired to pin k of its partner (2-pin nets), and pin 4's nets end on
// net symbols of names that every sheet uses, so the database joins ten
// sheets' nets into one (7,750 nets in all). "Flatten" builds the database;
// "NetList" and "PartsList" build it and write the report through the safe
// writer, with the layout the board editor imports.
// bench-links: schematic_test_support schematic_database Qt6::Gui
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "bench/BenchReports.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/design/DesignDatabase.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/reports/ReportGenerator.h"
#include "tests/schematic/support/DesignSheets.h"

namespace {

constexpr int32_t kSheets = 10;
constexpr int32_t kColumns = 10;
constexpr int32_t kRows = 50;
constexpr int32_t kPins = 4;

void BuildProject() {
  static bool built = false;
  if (built) return;
  built = true;
  FSSpec project = bench::SpecOf(bench::PathIn("bench.SPR"));
  SetUpProjectState(project);
  for (int32_t s = 1; s <= kSheets; ++s) {
    design_test::DesignSheet sheet;
    std::vector<std::vector<SheetComponent*>> parts(kColumns);
    for (int32_t c = 0; c < kColumns; ++c)
      for (int32_t r = 0; r < kRows; ++r) {
        const std::string name = "U" + std::to_string((s - 1) * kColumns * kRows + c * kRows + r + 1);
        const Point at{int16_t(100 + 60 * r), int16_t(200 + 300 * c)};
        parts[size_t(c)].push_back(sheet.PartAt(at, name.c_str(), "QUAD", {1, 2, 3, 4}));
      }
    for (int32_t c = 0; c < kColumns; ++c)
      for (int32_t r = 0; r < kRows; r += 2)
        for (int16_t k = 1; k <= kPins; ++k) {
          const int16_t column = int16_t(200 + 300 * c - 20 - 6 * k);
          const bool linked = k == kPins;
          const std::string name = (linked ? "L" : "N" + std::to_string(s) + "_") + std::to_string(c) + "_" +
                                   std::to_string(r) + "_" + std::to_string(k);
          sheet.NetAt(column, name.c_str(), {{parts[size_t(c)][size_t(r)], k}, {parts[size_t(c)][size_t(r + 1)], k}},
                      linked);
        }
    FSSpec file = bench::SpecOf(bench::PathIn("sheet" + std::to_string(s) + ".SCM"));
    int32_t n = 0;
    if (AddSheetToProject(&file, sheet.sheet, &n) != noErr) std::exit(1);
  }
}

void BM_Flatten(benchmark::State& state) {
  BuildProject();
  for (auto _ : state) {
    DesignDatabase db;
    if (BuildDesignDatabase(nullptr, false, nullptr, &db) != noErr) state.SkipWithError("build failed");
    state.counters["components"] = double(db.components.size());
    state.counters["nets"] = double(db.netNameIndex.size());
    DisposeDesignDatabase(&db);
  }
}

void Report(benchmark::State& state, int16_t kind, const ReportKindSections& format, const char* name) {
  BuildProject();
  bench::MeasureReport(state, nullptr, kind, format, bench::PathIn(name), "bench.SPR");
}
void BM_NetList(benchmark::State& state) { Report(state, kNetListReport, bench::NetListFormat(), "bench.NET"); }
void BM_PartsList(benchmark::State& state) { Report(state, kPartsListReport, bench::PartsListFormat(), "bench.PRT"); }

BENCHMARK(BM_Flatten)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetList)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartsList)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunFileBenchmarks(argc, argv, CloseProjectState); }
