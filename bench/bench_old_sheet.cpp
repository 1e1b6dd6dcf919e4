// Updating an old sheet of 5,000 and of 20,000 components (two pins each,
// joined in pairs by nets of one wire, a name text each): "Update" reads the
// old file's bytes into a sheet of today and saves it with the utility's safe
// save (class records and text blocks written back, flushed to disk).
// "UpdateRenamed" is the same sheet as people drew it before names were upper
// case: every net named in lower case with a label showing its name, so that
// every net is renamed and every label follows its net. Beside them the floor
// for a file of that size: its bytes read from the file system.
// bench-links: symbolutility_lib schematic_editor schematic_database quorl_suite kit platform_ui platform_draw
// platform_core Qt6::Gui
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "kit/TextStyle.h"
#include "schematic/database/files/SheetDocuments.h"
#include "symbolutility/updaters/SheetUpdater.h"
#include "tests/symbolutility/updaters/OldSheetFixtures.h"

namespace {

// The old sheet of that many components, written once; renamed: its nets are
// named in lower case and each has a label.
const std::string& OldPath(int32_t components, bool renamed) {
  static std::map<std::pair<int32_t, bool>, std::string> paths;
  std::string& path = paths[{components, renamed}];
  if (path.empty()) {
    path = bench::PathIn("old" + std::to_string(components) + (renamed ? "r" : "") + ".SCM");
    const std::vector<uint8_t> bytes = old_sheet::SheetBytes(old_sheet::PairedSheet(components, renamed));
    if (!bench::WriteWholeFile(path, std::string(bytes.begin(), bytes.end()), false)) std::exit(1);
  }
  return path;
}

void Update(benchmark::State& state, bool renamed) {
  InitTextStyles();
  const std::string& path = OldPath(int32_t(state.range(0)), renamed);
  const std::string old = bench::ReadWholeFile(path);
  FSSpec target = bench::SpecOf(bench::PathIn("new.SCM"));
  for (auto _ : state) {
    const std::vector<uint8_t> bytes(old.begin(), old.end());
    SheetRecord* sheet = nullptr;
    OldSheetExtras extras;
    if (ReadOldSheet(bytes, &sheet, &extras) != noErr) {
      state.SkipWithError("the old sheet was refused");
      break;
    }
    if (!SaveOldSheet(sheet, extras, &target)) state.SkipWithError("the sheet was not saved");
    DisposeSheetRecord(sheet);
  }
  bench::CountBytes(state, path);
}
void BM_Update(benchmark::State& state) { Update(state, false); }
void BM_UpdateRenamed(benchmark::State& state) { Update(state, true); }

void BM_ReadBytes(benchmark::State& state) { bench::MeasureReadFloor(state, OldPath(int32_t(state.range(0)), true)); }

void Sizes(benchmark::internal::Benchmark* b) { b->ArgName("components")->Arg(5000)->Arg(20000); }

BENCHMARK(BM_Update)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_UpdateRenamed)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytes)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunFileBenchmarks(argc, argv, nullptr); }
