// Opening a project of 50 sheets of 500 components each (2,000 wire segments
// a sheet, and 50 nets of each sheet linked across the project by name), and
// projects four times as large in the two ways projects grow: 200 such
// sheets, and 50 sheets of 2,000 components (8,000 wire segments, 200 linked
// nets a sheet).
// "OpenFromFile" reads the database as the project file stores it and reads
// each sheet file's header to see that it has not changed; "OpenRebuilt"
// (the open with Control held) analyses every sheet from its file again.
// Closing the project is not timed. "Save" writes the whole project image
// through the safe writer.
// bench-links: schematic_test_support schematic_database Qt6::Gui
#include <map>
#include <string>
#include <utility>

#include "bench/BenchFiles.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/project/ProjectFile.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

// A sheet's wire segments and linked nets for each component.
constexpr int32_t kWireSegmentsEach = 4;
constexpr int32_t kComponentsALinkedNet = 10;

int32_t Sheets(const benchmark::State& state) { return int32_t(state.range(0)); }

// The project's file of the run's size (sheets, components a sheet), made
// once with its sheets beside it.
const FSSpec& ProjectSpec(const benchmark::State& state) {
  static std::map<std::pair<int64_t, int64_t>, FSSpec> projects;
  const int32_t sheets = Sheets(state), components = int32_t(state.range(1));
  auto found = projects.find({sheets, components});
  if (found != projects.end()) return found->second;
  {
    RegisterSheetFileTypes();
    const std::string stem = "bench" + std::to_string(sheets) + "x" + std::to_string(components);
    FSSpec spec = bench::SpecOf(bench::PathIn(stem + ".SPR"));
    if (!CreateProject(&spec)) std::exit(1);
    for (int32_t i = 1; i <= sheets; ++i) {
      SheetRecord* sheet = sheet_fixture::BuildLargeSheet(components, components * kWireSegmentsEach);
      sheet->stored.drawingNumber = uint32_t(1000 + i);
      int32_t n = 0;
      for (SheetNet* net = sheet->firstNet; net && n < components / kComponentsALinkedNet; net = net->next, ++n) {
        std::string name = "NET" + std::to_string(n);
        unsigned char pname[32] = {uint8_t(name.size())};
        std::memcpy(pname + 1, name.data(), name.size());
        SetSheetNetName(net, sheet->namePool, pname);
        net->stored.flags[0] |= kNetLinked;
      }
      FSSpec file = bench::SpecOf(bench::PathIn(stem + "s" + std::to_string(i) + ".SCM"));
      if (!SafeSaveSchematic(sheet, &file, false)) std::exit(1);
      DisposeSheetRecord(sheet);
      int32_t s = 0;
      if (AddSheetToProject(&file, nullptr, &s) != noErr) std::exit(1);
    }
    if (UpdateProjectFile() != noErr) std::exit(1);
    CloseProjectState();
    return projects[{sheets, components}] = spec;
  }
}

void Open(benchmark::State& state, bool rebuild) {
  const FSSpec& spec = ProjectSpec(state);
  for (auto _ : state) {
    if (!OpenProject(&spec, rebuild) || ProjectSheetCount() != Sheets(state)) {
      state.SkipWithError("open failed");
      break;
    }
    state.PauseTiming();
    CloseProjectState();
    state.ResumeTiming();
  }
  state.counters["sheets"] = Sheets(state);
}
void BM_OpenFromFile(benchmark::State& state) { Open(state, false); }
void BM_OpenRebuilt(benchmark::State& state) { Open(state, true); }

void BM_Save(benchmark::State& state) {
  const FSSpec& spec = ProjectSpec(state);
  if (!OpenProject(&spec, false)) state.SkipWithError("open failed");
  for (auto _ : state) {
    SetProjectChangeFlags(kProjectAllChanged);
    if (UpdateProjectFile() != noErr) state.SkipWithError("save failed");
  }
  CloseProjectState();
  bench::CountBytes(state, FSSpecPath(spec));
}

// The first size, then four times as many sheets, then four times as many
// components a sheet.
void Sizes(benchmark::internal::Benchmark* b) {
  b->ArgNames({"sheets", "components"})->Args({50, 500})->Args({200, 500})->Args({50, 2000});
}

BENCHMARK(BM_OpenFromFile)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRebuilt)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunFileBenchmarks(argc, argv, nullptr); }
