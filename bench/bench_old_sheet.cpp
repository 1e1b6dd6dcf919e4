// Updating an old sheet of 5,000 components (two pins each, joined in pairs
// by 2,500 nets of one wire, a name text each): "Update" reads the old file's
// bytes into a sheet of today and saves it with the utility's safe save
// (class records and text blocks written back, flushed to disk). Beside it
// the floor for a file of that size: its bytes read from the file system.
// bench-links: symbolutility_lib schematic_editor schematic_database quorl_suite kit platform_ui platform_draw
// platform_core Qt6::Gui
#include <cstdint>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "kit/TextStyle.h"
#include "schematic/database/files/SheetDocuments.h"
#include "symbolutility/updaters/SheetUpdater.h"
#include "tests/symbolutility/updaters/OldSheetFixtures.h"

namespace {

constexpr int32_t kComponents = 5000;

const std::string& OldPath() {
  static std::string path;
  if (path.empty()) {
    old_sheet::OldSheet s;
    s.classRecords = {{0, 0, 0, 1, 0x4E, 0x75}};
    for (int32_t i = 0; i < kComponents; ++i) {
      const int16_t v = int16_t(100 + (i / 50) * 100), h = int16_t(100 + (i % 50) * 100);
      s.components.push_back({"PART" + std::to_string(i % 40),
                              i % 2 == 0,
                              1,
                              int16_t(i + 1),
                              {v, h},
                              {1, 2},
                              old_sheet::TwoPinElements(false)});
      s.texts.push_back(
          {-4, "PART" + std::to_string(i % 40), int16_t(i + 1), 0, 0, 10, 0, {int16_t(v - 12), h, v, int16_t(h + 40)}});
    }
    s.styles = {{0, 10, 0, "Helvetica"}};
    for (int32_t n = 0; n < kComponents / 2; ++n) {
      const old_sheet::OldComponent& a = s.components[size_t(2 * n)];
      const old_sheet::OldComponent& b = s.components[size_t(2 * n + 1)];
      old_sheet::OldNet net{"N" + std::to_string(n), n % 2 == 0, {}, {}};
      net.nodes = {{1, {int16_t(a.position[0] + 20), int16_t(a.position[1] + 70)}, a.id, 1},
                   {1, {int16_t(b.position[0] + 20), int16_t(b.position[1] - 10)}, b.id, 2}};
      net.wires = {{int16_t(n + 1),
                    1,
                    2,
                    {net.nodes[0].position[0], net.nodes[0].position[1]},
                    {net.nodes[1].position[0], net.nodes[1].position[1]},
                    0,
                    0,
                    {}}};
      s.nets.push_back(net);
    }
    path = bench::PathIn("old.SCM");
    const std::vector<uint8_t> bytes = old_sheet::SheetBytes(s);
    if (!bench::WriteWholeFile(path, std::string(bytes.begin(), bytes.end()), false)) std::exit(1);
  }
  return path;
}

void BM_Update(benchmark::State& state) {
  InitTextStyles();
  const std::string old = bench::ReadWholeFile(OldPath());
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
  bench::CountBytes(state, OldPath());
}

void BM_ReadBytes(benchmark::State& state) { bench::MeasureReadFloor(state, OldPath()); }

BENCHMARK(BM_Update)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunFileBenchmarks(argc, argv, nullptr); }
