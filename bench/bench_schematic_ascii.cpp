// Writing and reading the ASCII schematic database of a sheet of 5,000
// components and 20,000 wire segments (a sheet numbers its wires in 16 bits,
// so none four times as large exists), and, to see how the cost grows, of one
// a quarter of it: 1,250 components and 5,000 wire segments. "Export" is the whole text through the
// safe writer, flushed to disk ("ExportReduced" with shared element
// definitions); "Read" hands every record of the file to a procedure that
// keeps nothing; "Import" builds a new sheet from the file (its disposal is
// not timed). Beside them the floor for a file of that size: its bytes read
// from the file system. "MergeNetPaths" merges, and chains into paths, the
// 5,000 PATH segments of one net: a backbone written in 2,500 overlapping
// pieces with 2,500 teeth ending on it; "ImportNetPaths" imports that net
// whole (its wires built from the paths); both again on a comb of a quarter
// of that (625 pieces and teeth). "ImportPinNet" imports a net whose file lists
// only its pins, as a ground net of another program's file does: 8,000
// one-pin parts strewn over a grid, one PIN record each and a LABEL on every
// twentieth pin, so the net is wired pin to nearest pin, its groups are
// joined and its labels find their wires; again with 2,000 pins.
// "ExportOwnNames" and "ImportOwnNames" write and import a sheet of packaged
// gates whose every package hides a connection of its own besides a shared
// one (bench/BenchLargeSheets.h, OwnNamesSheet): 1,000 and 4,000 packages.
// "ImportCombNet" imports a ground net written as junctions and wires: 300
// combs of 55 teeth (16,500 one-pin parts, 33,000 wired nodes and 32,700
// wires, near the most a sheet's 16-bit wire numbers allow), read into a net
// per comb; again with 75 combs.
// bench-links: schematic_test_support schematic_database Qt6::Gui
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchFiles.h"
#include "bench/BenchLargeSheets.h"
#include "platform/core/Testing.h"
#include "schematic/database/ascii/AsciiPathSegments.h"
#include "schematic/database/ascii/SchematicAsciiImport.h"
#include "schematic/database/ascii/SchematicAsciiReader.h"
#include "schematic/database/ascii/SchematicAsciiWriter.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/wiring/NetPaths.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

// The sheet of the run's size, the current sheet.
SheetRecord* Sheet(const benchmark::State& state) {
  SheetRecord* sheet = bench::LargeSheet(state.range(0));
  gCurrentSheet = sheet;
  return sheet;
}

// The sheet's text, written once.
const std::string& WrittenSheet(const benchmark::State& state) {
  static std::map<int64_t, std::string> paths;
  std::string& path = paths[state.range(0)];
  if (path.empty()) {
    path = bench::PathIn("sheet" + std::to_string(state.range(0)) + ".ASC");
    FSSpec spec = bench::SpecOf(path);
    if (!ExportSchematicAscii(Sheet(state), &spec, AsciiExportOptions{})) std::exit(1);
  }
  return path;
}

void Export(benchmark::State& state, bool reduce) {
  std::string path = bench::PathIn("export.ASC");
  FSSpec spec = bench::SpecOf(path);
  AsciiExportOptions options;
  options.reduceElements = reduce;
  for (auto _ : state)
    if (!ExportSchematicAscii(Sheet(state), &spec, options)) state.SkipWithError("export failed");
  bench::CountBytes(state, path);
}
void BM_Export(benchmark::State& state) { Export(state, false); }
void BM_ExportReduced(benchmark::State& state) { Export(state, true); }

int16_t Ignore(const AsciiRecord&, void*) { return 0; }

void BM_Read(benchmark::State& state) {
  FSSpec spec = bench::SpecOf(WrittenSheet(state));
  for (auto _ : state)
    if (!AsciiDrawingImport(&spec, Ignore, nullptr, nullptr)) state.SkipWithError("read failed");
  bench::CountBytes(state, WrittenSheet(state));
}

// Times each import of the benchmark (not the disposal of its sheet); a
// failed one ends the run with its line and message.
template <typename ImportOnce>
void TimeImports(benchmark::State& state, ImportOnce importOnce) {
  for (auto _ : state) {
    AsciiImportResult result;
    if (!importOnce(&result)) {
      const std::string why = "import failed at line " + std::to_string(result.errorLine) + ": " +
                              AsciiImportErrorText(result.errorCode) + " (" + result.errorLineText + ")";
      state.SkipWithError(why.c_str());
      break;
    }
    state.PauseTiming();
    DisposeSheetRecord(result.sheet);
    state.ResumeTiming();
  }
}

// Imports the text (kept by the caller) as a file of that name.
void TimeTextImports(benchmark::State& state, const std::string& text, const char* name) {
  AsciiInput input;
  input.bytes = reinterpret_cast<const uint8_t*>(text.data());
  input.length = int32_t(text.size());
  TimeImports(state, [&](AsciiImportResult* result) { return ImportSchematicAscii(input, name, result); });
}

void BM_Import(benchmark::State& state) {
  FSSpec spec = bench::SpecOf(WrittenSheet(state));
  TimeImports(state, [&](AsciiImportResult* result) { return ImportSchematicAsciiFile(&spec, result); });
  bench::CountBytes(state, WrittenSheet(state));
}

// The comb of that many pieces: piece i of the backbone runs along y = 1000
// from 10 i to 10 i + 20, tooth i from (10 i + 5, 1000) up to (10 i + 5, 990).
std::vector<std::vector<Point>> CombPaths(int64_t pieces) {
  std::vector<std::vector<Point>> paths;
  for (int32_t i = 0; i < pieces; ++i) {
    int16_t x = int16_t(10 * i % 30000);
    paths.push_back({Point{1000, x}, Point{1000, int16_t(x + 20)}});
    paths.push_back({Point{1000, int16_t(x + 5)}, Point{990, int16_t(x + 5)}});
  }
  return paths;
}

void BM_MergeNetPaths(benchmark::State& state) {
  const std::vector<std::vector<Point>> comb = CombPaths(state.range(0));
  for (auto _ : state) {
    ElementArray segments = NewSegmentArray();
    for (const std::vector<Point>& points : comb) {
      Handle path = NewNetPath(points);
      AppendPathSegments(segments, path);
      DisposeHandle(path);
    }
    std::vector<Point> crossings = MergePathSegments(segments);
    Handle first = 0;
    if (!ChainPathSegments(segments, crossings, &first)) state.SkipWithError("out of memory");
    DisposeNetPaths(first);
    DisposeElementArray(segments);
  }
  state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}

void BM_ImportNetPaths(benchmark::State& state) {
  std::string text = "*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*NET \"COMB\"\r\n";
  for (const std::vector<Point>& points : CombPaths(state.range(0))) {
    text += "PATH";
    for (Point p : points) text += " [" + std::to_string(p.h) + "," + std::to_string(p.v) + "]";
    text += "\r\n";
  }
  text += "*END\r\n";
  TimeTextImports(state, text, "comb.ASC");
  state.SetItemsProcessed(state.iterations() * 2 * state.range(0));
}

// A sheet of one-pin parts on a grid of 40 a step, each moved by up to 15
// either way, and one net listing every pin and a label on every twentieth.
std::string PinNetText(int64_t pins) {
  std::string text = "*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*UNITS 72\r\n*STYLE (1) \"Arial\"\r\n";
  text += "*DECAL (1) \"PIN\"\r\n NODE [0,0] [0,-10]\r\n  PINNUMBER [3,-5] \"1\"\r\n";
  const int32_t columns = int32_t(std::sqrt(double(pins))) + 1;
  uint32_t seed = 12345;
  auto jitter = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return int32_t((seed >> 16) % 31) - 15;
  };
  std::vector<Point> at;
  for (int32_t i = 0; i < pins; ++i) {
    const int32_t h = 100 + 40 * (i % columns) + jitter(), v = 100 + 40 * (i / columns) + jitter();
    at.push_back(Point{int16_t(v), int16_t(h)});
    text += "*COMP \"P" + std::to_string(i + 1) + "\" DECAL=1 [" + std::to_string(h) + "," + std::to_string(v) +
            "] INDEX=" + std::to_string(i + 1) + "\r\n";
  }
  text += "*NET \"GND\"\r\n";
  for (int32_t i = 0; i < pins; ++i) text += " PIN (" + std::to_string(i + 1) + ":\"1\")\r\n";
  for (int32_t i = 0; i < pins; i += 20)
    text += " LABEL [" + std::to_string(at[size_t(i)].h) + "," + std::to_string(at[size_t(i)].v) + "]\r\n";
  return text + "*END\r\n";
}

void BM_ImportPinNet(benchmark::State& state) {
  TimeTextImports(state, PinNetText(state.range(0)), "pins.ASC");
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ImportCombNet(benchmark::State& state) {
  constexpr int32_t kTeeth = 55;
  TimeTextImports(state, sheet_fixture::CombNetAscii(int32_t(state.range(0)), kTeeth), "combs.ASC");
  state.SetItemsProcessed(state.iterations() * state.range(0) * (2 * kTeeth - 1));  // wires
}

void BM_ReadBytes(benchmark::State& state) { bench::MeasureReadFloor(state, WrittenSheet(state)); }

void BM_ExportOwnNames(benchmark::State& state) {
  SheetRecord* sheet = bench::OwnNamesSheet(state.range(0));
  gCurrentSheet = sheet;
  std::string path = bench::PathIn("ownNames.ASC");
  FSSpec spec = bench::SpecOf(path);
  for (auto _ : state)
    if (!ExportSchematicAscii(sheet, &spec, AsciiExportOptions{})) state.SkipWithError("export failed");
  bench::CountBytes(state, path);
}

void BM_ImportOwnNames(benchmark::State& state) {
  const std::string path = bench::PathIn("ownNames" + std::to_string(state.range(0)) + ".ASC");
  FSSpec spec = bench::SpecOf(path);
  gCurrentSheet = bench::OwnNamesSheet(state.range(0));
  if (!ExportSchematicAscii(gCurrentSheet, &spec, AsciiExportOptions{})) std::exit(1);
  int64_t names = 0;
  TimeImports(state, [&](AsciiImportResult* result) {
    if (!ImportSchematicAsciiFile(&spec, result)) return false;
    names = 0;
    for (Handle h = result->sheet->firstPackageName; h; h = HandleAs<PackageNameRecord>(h)->next) ++names;
    return true;
  });
  if (names != state.range(0) + 1) state.SkipWithError("not every package's own name came back");
  state.counters["names"] = double(names);
  bench::CountBytes(state, path);
}

void CombSizes(benchmark::internal::Benchmark* b) { b->ArgName("pieces")->Arg(2500)->Arg(625); }

BENCHMARK(BM_Export)->Apply(bench::LargeSheetSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportReduced)->Apply(bench::LargeSheetSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Read)->Apply(bench::LargeSheetSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Import)->Apply(bench::LargeSheetSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytes)->Apply(bench::LargeSheetSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeNetPaths)->Apply(CombSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportNetPaths)->Apply(CombSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportOwnNames)->Apply(bench::OwnNamesSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportOwnNames)->Apply(bench::OwnNamesSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportPinNet)->ArgName("pins")->Arg(8000)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ImportCombNet)->ArgName("combs")->Arg(300)->Arg(75)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunFileBenchmarks(argc, argv, bench::DisposeLargeSheets); }
