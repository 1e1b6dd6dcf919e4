// Flattening a project of 10 sheets of 500 components with four pins each
// (5,000 components, 20,000 pins) and writing its net list and parts list;
// and the same grown four times, in the two ways projects grow: 10 sheets of
// 2,000 components, and 40 sheets of 500.
// On every sheet the parts stand in 10 columns, in pairs: pin k of a part is
// wired to pin k of its partner (2-pin nets), and pin 4's nets end on net
// symbols of names that every sheet uses, so the database joins every
// sheet's net of a name into one (7,750 nets in all for 10 sheets of 500).
// "Flatten" builds the database; "NetList" and "PartsList" build it and write
// the report through the safe writer, with the layout the board editor
// imports. "packaged:1" is the shape of a design of integrated circuits:
// every pair of parts is the two sections of one package, whose pins 8 and 16
// are connected by default to GND and VCC, so those two nets hold a pin of
// every package of the design.
// bench-links: schematic_test_support schematic_database Qt6::Gui
#include <string>
#include <tuple>
#include <vector>

#include "bench/BenchFiles.h"
#include "bench/BenchReports.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/design/DesignDatabase.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/reports/ReportGenerator.h"
#include "tests/schematic/support/DesignSheets.h"

namespace {

constexpr int32_t kColumns = 10;
constexpr int32_t kPins = 4;

// The project of the run's size (sheets, components a sheet) and shape is
// the open one; another closes it and builds its own.
void BuildProject(const benchmark::State& state) {
  static std::tuple<int64_t, int64_t, int64_t> built{0, 0, 0};
  const int32_t sheets = int32_t(state.range(0)), rows = int32_t(state.range(1)) / kColumns;
  const bool packaged = state.range(2) != 0;
  if (built == std::tuple<int64_t, int64_t, int64_t>{sheets, state.range(1), state.range(2)}) return;
  if (std::get<0>(built)) CloseProjectState();
  built = {sheets, state.range(1), state.range(2)};
  const std::string stem =
      "bench" + std::to_string(sheets) + "x" + std::to_string(state.range(1)) + (packaged ? "p" : "");
  FSSpec project = bench::SpecOf(bench::PathIn(stem + ".SPR"));
  SetUpProjectState(project);
  for (int32_t s = 1; s <= sheets; ++s) {
    design_test::DesignSheet sheet;
    std::vector<std::vector<SheetComponent*>> parts(kColumns);
    for (int32_t c = 0; c < kColumns; ++c)
      for (int32_t r = 0; r < rows; ++r) {
        const std::string name = "U" + std::to_string((s - 1) * kColumns * rows + c * rows + r + 1);
        const Point at{int16_t(100 + 60 * r), int16_t(200 + 300 * c)};
        parts[size_t(c)].push_back(sheet.PartAt(at, name.c_str(), "QUAD", {1, 2, 3, 4}));
      }
    for (int32_t c = 0; c < kColumns; ++c)
      for (int32_t r = 0; r < rows; r += 2)
        for (int16_t k = 1; k <= kPins; ++k) {
          const int16_t column = int16_t(200 + 300 * c - 20 - 6 * k);
          const bool linked = k == kPins;
          const std::string name = (linked ? "L" : "N" + std::to_string(s) + "_") + std::to_string(c) + "_" +
                                   std::to_string(r) + "_" + std::to_string(k);
          sheet.NetAt(column, name.c_str(), {{parts[size_t(c)][size_t(r)], k}, {parts[size_t(c)][size_t(r + 1)], k}},
                      linked);
        }
    if (packaged)
      for (int32_t c = 0; c < kColumns; ++c)
        for (int32_t r = 0; r < rows; r += 2) {
          const std::string fields =
              "QUAD2\tP" + std::to_string(((s - 1) * kColumns * rows + c * rows + r) / 2 + 1) + "\tSO16\t16";
          sheet.Package(fields.c_str(), {parts[size_t(c)][size_t(r)], parts[size_t(c)][size_t(r + 1)]},
                        {"GND\t8", "VCC\t16"});
        }
    FSSpec file = bench::SpecOf(bench::PathIn(stem + "s" + std::to_string(s) + ".SCM"));
    int32_t n = 0;
    if (AddSheetToProject(&file, sheet.sheet, &n) != noErr) std::exit(1);
  }
}

void BM_Flatten(benchmark::State& state) {
  BuildProject(state);
  for (auto _ : state) {
    DesignDatabase db;
    if (BuildDesignDatabase(nullptr, false, nullptr, &db) != noErr) state.SkipWithError("build failed");
    state.counters["components"] = double(db.components.size());
    state.counters["nets"] = double(db.netNameIndex.size());
    DisposeDesignDatabase(&db);
  }
}

void Report(benchmark::State& state, int16_t kind, const ReportKindSections& format, const char* name) {
  BuildProject(state);
  bench::MeasureReport(state, nullptr, kind, format, bench::PathIn(name), "bench.SPR");
}
void BM_NetList(benchmark::State& state) { Report(state, kNetListReport, bench::NetListFormat(), "bench.NET"); }
void BM_PartsList(benchmark::State& state) { Report(state, kPartsListReport, bench::PartsListFormat(), "bench.PRT"); }

// The first size, then four times as many components a sheet, then four
// times as many sheets; the same three packaged.
void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"sheets", "components", "packaged"})
      ->Args({10, 500, 0})
      ->Args({10, 2000, 0})
      ->Args({40, 500, 0})
      ->Args({10, 500, 1})
      ->Args({10, 2000, 1})
      ->Args({40, 500, 1});
}

BENCHMARK(BM_Flatten)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NetList)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PartsList)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunFileBenchmarks(argc, argv, CloseProjectState); }
