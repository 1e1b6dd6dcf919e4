// The Utilities menu's long runs. "ResequenceProject" renumbers the
// designators and default net names of a project of 10 sheets of 500
// components and 300 nets each (5,000 designators, 3,000 nets), and of 10
// sheets four times as large (20,000 designators, 12,000 nets);
// "ResequenceProjectLinked" the same with every second designator a
// Reference Link (kept shared, each given its own entry in the number
// table); "ResequenceProjectSheets" a project of 10 and of 40 sheets of 500
// components whose sheets were each numbered by themselves, so that every
// sheet names its nets N1, N2 and so on, as the others do: each sheet
// is loaded, renumbered, saved through the safe writer and closed, and the
// project's database follows the files at the end; putting the files back
// and opening the project are not timed. "CompressLibrary" compresses a
// library of 255 symbols of which every second one was deleted; putting the
// file back and opening the library are not timed.
// bench-links: schematic_test_support schematic_editor schematic_database Qt6::Gui
#include <cstring>
#include <map>
#include <random>
#include <tuple>

#include "bench/BenchFiles.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/library/LibraryCompression.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/editor/utilities/UtilityCommands.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

constexpr int32_t kSheets = 10;
enum class ProjectShape { kPlain, kLinked, kNumberedPerSheet };
constexpr int32_t kSymbols = 255;
constexpr uint8_t kReferenceLinkFlag = 0x01;  // component flag 7: the designator is shared
int32_t NetsFor(int32_t components) { return components * 3 / 5; }

void SetPString(uint8_t* field, const std::string& text) {
  field[0] = uint8_t(text.size());
  std::memcpy(field + 1, text.data(), text.size());
}

using ProjectKey = std::tuple<int32_t, int32_t, ProjectShape>;  // sheets, components per sheet, shape

// The sheets' files of the project of a size as first written, by name.
std::vector<std::pair<std::string, std::string>>& SheetFiles(const ProjectKey& key) {
  static std::map<ProjectKey, std::vector<std::pair<std::string, std::string>>> files;
  return files[key];
}

// The project of that many sheets of that many components each; linked:
// every second component's designator is a Reference Link; numbered per
// sheet: every sheet names its nets N1, N2 and so on.
const FSSpec& ProjectSpec(const ProjectKey& key) {
  static std::map<ProjectKey, FSSpec> projects;
  if (projects.count(key)) return projects[key];
  const auto [sheets, components, shape] = key;
  const bool linked = shape == ProjectShape::kLinked;
  const int32_t nets = NetsFor(components);
  const std::string stem =
      "reseq" + std::to_string(sheets) + "x" + std::to_string(components) + "s" + std::to_string(int(shape));
  FSSpec& project = projects[key] = [&] {
    RegisterSheetFileTypes();
    FSSpec spec = bench::SpecOf(bench::PathIn(stem + ".SPR"));
    if (!CreateProject(&spec)) std::exit(1);
    std::mt19937 random(52);
    for (int32_t i = 1; i <= sheets; ++i) {
      SheetRecord* sheet = NewSheetRecord();
      SetPString(sheet->stored.refDesPrefix, "U");
      SetPString(sheet->stored.netNamePrefix, "N");
      sheet->stored.drawingNumber = uint32_t(5000 + i);
      for (int16_t id = 1; id <= components; ++id) {
        SheetComponent* part =
            sheet_fixture::AddComponent(sheet, id, Point{int16_t(id % 40 * 50), int16_t(id / 40 * 50)}, "SYM");
        if (linked && id % 2) part->stored.componentFlags[0] |= kReferenceLinkFlag;
        const char* prefixes[] = {"R", "C", "U", "L"};
        std::string designator = prefixes[random() % 4] + std::to_string(1 + random() % 9000);
        sheet_fixture::AddText(sheet, kTextRefDes, designator.c_str(), id);
      }
      for (int32_t n = 0; n < nets; ++n) {
        SheetNet* net = NewSheetNet();
        AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
        std::string name = shape == ProjectShape::kNumberedPerSheet
                               ? "N" + std::to_string(n + 1)
                               : "N" + std::to_string(30000 - n * 7 - i);  // unique on the sheet
        if (n < 20) name = "SHARED" + std::to_string(n);
        unsigned char pname[32] = {uint8_t(name.size())};
        std::memcpy(pname + 1, name.data(), name.size());
        SetSheetNetName(net, sheet->namePool, pname);
        if (n < 20) net->stored.flags[0] |= kNetLinked;
        sheet_fixture::AddNode(net, Point{int16_t(n * 6), 2500}, nullptr);
      }
      const std::string name = stem + "_" + std::to_string(i) + ".SCM";
      FSSpec file = bench::SpecOf(bench::PathIn(name));
      if (!SafeSaveSchematic(sheet, &file, false)) std::exit(1);
      DisposeSheetRecord(sheet);
      SheetFiles(key).emplace_back(name, bench::ReadWholeFile(bench::PathIn(name)));
      int32_t s = 0;
      if (AddSheetToProject(&file, nullptr, &s) != noErr) std::exit(1);
    }
    SetPString(gProject.documentPrefs + 0, "N");
    SetPString(gProject.documentPrefs + 8, "U");
    SetProjectChangeFlags(kProjectAllChanged);
    if (UpdateProjectFile() != noErr) std::exit(1);
    CloseProjectState();
    return spec;
  }();
  return project;
}

void ResequenceProject(benchmark::State& state, const ProjectKey& key) {
  const auto [sheets, components, shape] = key;
  const FSSpec& spec = ProjectSpec(key);
  for (auto _ : state) {
    state.PauseTiming();
    for (const auto& [name, bytes] : SheetFiles(key)) bench::WriteWholeFile(bench::PathIn(name), bytes, false);
    if (!OpenProject(&spec, true)) {
      state.SkipWithError("open failed");
      break;
    }
    state.ResumeTiming();
    ResequenceOptions options;
    options.nets = true;
    ResequenceContext context;
    if (BeginResequence(options, true, &context) != noErr) state.SkipWithError("no table");
    ResequenceRunResult result = ResequenceProjectSheets(&context);
    EndResequence(&context);
    if (result.stoppedSheet) state.SkipWithError("the run stopped");
    state.PauseTiming();
    CloseProjectState();
    state.ResumeTiming();
  }
  state.counters["designators"] = sheets * components;
  state.counters["nets"] = sheets * NetsFor(components);
}
void BM_ResequenceProject(benchmark::State& state) {
  ResequenceProject(state, {kSheets, int32_t(state.range(0)), ProjectShape::kPlain});
}
void BM_ResequenceProjectLinked(benchmark::State& state) {
  ResequenceProject(state, {kSheets, int32_t(state.range(0)), ProjectShape::kLinked});
}
void BM_ResequenceProjectSheets(benchmark::State& state) {
  ResequenceProject(state, {int32_t(state.range(0)), 500, ProjectShape::kNumberedPerSheet});
}
void PerSheet(benchmark::internal::Benchmark* b) { b->ArgName("per_sheet")->Arg(500)->Arg(2000); }

const std::string& FragmentedLibrary() {
  static std::string bytes = [] {
    const std::string path = bench::PathIn("bench.SLB");
    FSSpec spec = bench::SpecOf(path);
    if (CreateSymbolLibraryFile(&spec, nullptr) != noErr || OpenSymbolLibrary(&spec) != noErr) std::exit(1);
    for (int32_t i = 0; i < kSymbols; ++i) {
      LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol(("SYM" + std::to_string(i)).c_str(), 1 + i % 8, 3);
      SymbolSaveState state;
      if (SaveLibrarySymbol(&symbol, &state, nullptr) != noErr) std::exit(1);
      DisposeLibrarySymbol(&symbol);
    }
    // Every second symbol goes (from the last, so the ordinals stay put).
    for (int32_t ordinal = kSymbols - 1; ordinal >= 1; ordinal -= 2) {
      gOpenSymbolLibrary.currentOrdinal = int16_t(ordinal);
      if (DeleteLibrarySymbol() != noErr) std::exit(1);
    }
    CloseSymbolLibrary();
    return bench::ReadWholeFile(path);
  }();
  return bytes;
}

void BM_CompressLibrary(benchmark::State& state) {
  const std::string& bytes = FragmentedLibrary();
  const std::string path = bench::PathIn("bench.SLB");
  FSSpec spec = bench::SpecOf(path);
  for (auto _ : state) {
    state.PauseTiming();
    bench::WriteWholeFile(path, bytes, false);
    CloseSymbolLibrary();
    if (OpenSymbolLibrary(&spec) != noErr) {
      state.SkipWithError("open failed");
      break;
    }
    state.ResumeTiming();
    if (CompressLibrary(&gOpenSymbolLibrary) != noErr) state.SkipWithError("compress failed");
  }
  state.counters["symbols"] = double(gOpenSymbolLibrary.entries.size());
  state.counters["bytes_before"] = double(bytes.size());
  state.counters["bytes_after"] = double(bench::FileSize(path));
  CloseSymbolLibrary();
}

BENCHMARK(BM_ResequenceProject)->Apply(PerSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResequenceProjectLinked)->Apply(PerSheet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ResequenceProjectSheets)->ArgName("sheets")->Arg(10)->Arg(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CompressLibrary)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::RunFileBenchmarks(argc, argv, nullptr); }
