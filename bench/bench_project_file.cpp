// Opening a project of 50 sheets of 500 components each (2,000 wire segments
// a sheet, and 50 nets of each sheet linked across the project by name).
// "OpenFromFile" reads the database as the project file stores it and reads
// each sheet file's header to see that it has not changed; "OpenRebuilt"
// (the open with Control held) analyses every sheet from its file again.
// Closing the project is not timed. "Save" writes the whole project image
// through the safe writer.
// bench-links: schematic_test_support schematic_database Qt6::Gui
#include "bench/BenchFiles.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/project/ProjectFile.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

constexpr int32_t kSheets = 50;
constexpr int32_t kComponents = 500;
constexpr int32_t kWireSegments = 2000;
constexpr int32_t kLinkedNets = 50;

// The project's file, made once with its sheets beside it.
const FSSpec& ProjectSpec() {
  static FSSpec project = [] {
    RegisterSheetFileTypes();
    FSSpec spec = bench::SpecOf(bench::PathIn("bench.SPR"));
    if (!CreateProject(&spec)) std::exit(1);
    for (int32_t i = 1; i <= kSheets; ++i) {
      SheetRecord* sheet = sheet_fixture::BuildLargeSheet(kComponents, kWireSegments);
      sheet->stored.drawingNumber = uint32_t(1000 + i);
      int32_t n = 0;
      for (SheetNet* net = sheet->firstNet; net && n < kLinkedNets; net = net->next, ++n) {
        std::string name = "NET" + std::to_string(n);
        unsigned char pname[32] = {uint8_t(name.size())};
        std::memcpy(pname + 1, name.data(), name.size());
        SetSheetNetName(net, sheet->namePool, pname);
        net->stored.flags[0] |= kNetLinked;
      }
      FSSpec file = bench::SpecOf(bench::PathIn("sheet" + std::to_string(i) + ".SCM"));
      if (!SafeSaveSchematic(sheet, &file, false)) std::exit(1);
      DisposeSheetRecord(sheet);
      int32_t s = 0;
      if (AddSheetToProject(&file, nullptr, &s) != noErr) std::exit(1);
    }
    if (UpdateProjectFile() != noErr) std::exit(1);
    CloseProjectState();
    return spec;
  }();
  return project;
}

void Open(benchmark::State& state, bool rebuild) {
  const FSSpec& spec = ProjectSpec();
  for (auto _ : state) {
    if (!OpenProject(&spec, rebuild) || ProjectSheetCount() != kSheets) {
      state.SkipWithError("open failed");
      break;
    }
    state.PauseTiming();
    CloseProjectState();
    state.ResumeTiming();
  }
  state.counters["sheets"] = kSheets;
}
void BM_OpenFromFile(benchmark::State& state) { Open(state, false); }
void BM_OpenRebuilt(benchmark::State& state) { Open(state, true); }

void BM_Save(benchmark::State& state) {
  const FSSpec& spec = ProjectSpec();
  if (!OpenProject(&spec, false)) state.SkipWithError("open failed");
  for (auto _ : state) {
    SetProjectChangeFlags(kProjectAllChanged);
    if (UpdateProjectFile() != noErr) state.SkipWithError("save failed");
  }
  CloseProjectState();
  bench::CountBytes(state, FSSpecPath(spec));
}

BENCHMARK(BM_OpenFromFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OpenRebuilt)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Save)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunFileBenchmarks(argc, argv, nullptr); }
