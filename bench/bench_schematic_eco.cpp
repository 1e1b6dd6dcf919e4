// The engineering-change exchange of a sheet of 2,000 components and about
// 3,000 nets (40 rows by 50 columns of six-pin parts with designators,
// footprints and pin numbers; the first half of the columns wired, each wire
// a net of its own), and of one four times as large (200 columns): the export
// (the state gathered, checked and written) and the import's comparison
// against a file of the same design with a quarter of the parts relabelled
// and one net in fifteen renamed (the state gathered, the file read and the
// two states compared, which marks every change the steps then carry out),
// and the whole import of those changes into a fresh copy of the sheet (the
// comparison and every change step). "GroundNet" imports a file whose one
// net GND, which the sheet lacks, takes the bottom pin of every part of the
// unwired half (1,000 and 4,000 pins): the connect step wires them into one.
// "MergeNets" imports a file that puts every sixth small wired net (about 500
// and 2,000) on one net GND: the sheet either lacks GND (one net is renamed,
// the others merged into it one by one) or has it as the large ground net of
// the unwired half (every one merged into it).
// bench-links: schematic_test_support schematic_editor schematic_database platform_testing Qt6::Gui
// bench-links: resources_common resources_circuiteditor
#include <benchmark/benchmark.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchSheetGrid.h"
#include "kit/EcoContext.h"
#include "kit/FailureFrames.h"
#include "schematic/database/eco/EcoCollect.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/eco/EcoImport.h"

namespace {

constexpr int32_t kRows = 40;

// The grid with what the exchange needs: a designator, a footprint and pin
// numbers on every part, a name on every net; with changed, the relabels and
// net renames of the file side.
SheetRecord* BuildEcoSheet(int64_t columns, bool changed) {
  bench::GridSheet grid = bench::BuildGridSheet(kRows, int32_t(columns), kRows, int32_t(columns / 2));
  SheetRecord* sheet = grid.sheet;
  const int32_t relabels = int32_t(grid.parts.size() / 4);
  int32_t n = 0;
  for (SheetComponent* part : grid.parts) {
    const int16_t id = part->stored.componentId;
    const std::string refDes = (changed && n < relabels ? "X" : "R") + std::to_string(n + 1);
    sheet_fixture::AddText(sheet, kTextRefDes, refDes.c_str(), id);
    sheet_fixture::AddText(sheet, kTextInterface, "SH{RC0805}", id);
    for (int16_t pin = 1; pin <= 6; ++pin) {
      SheetText* t = sheet_fixture::AddText(sheet, pin, std::to_string(pin).c_str(), id);
      SetTextFlagsWord(t, kTextFlagFree);
    }
    ++n;
  }
  n = 0;
  for (SheetNet* net = sheet->firstNet; net; net = net->next, ++n) {
    const std::string name = (changed && n % 15 == 0 ? "M" : "N") + std::to_string(n + 1);
    SetSheetNetNameToken(net, sheet_fixture::Intern(sheet, name.c_str()));
  }
  return sheet;
}

SheetRecord* Original(int64_t columns) {
  static std::map<int64_t, SheetRecord*> sheets;
  SheetRecord*& sheet = sheets[columns];
  if (!sheet) sheet = BuildEcoSheet(columns, false);
  return sheet;
}

void Sizes(benchmark::internal::Benchmark* b) { b->ArgName("columns")->Arg(50)->Arg(200); }

// The state of the sheet, written to a block; the block's bytes.
std::string ExportBytes(SheetRecord* sheet) {
  EcoContext state{};
  InitEcoContext(&state, kEcoWithPools);
  bool ruleErrors = false;
  if (CollectDesignStateForEco(sheet, true, &state, &ruleErrors, EcoCollectSink{}) || ruleErrors) std::abort();
  Handle block = NewHandle(0);
  StreamRef stream = nullptr;
  OpenStream(kStreamBlock, int32_t(block), &stream);
  if (WriteEcoStream(stream, &state)) std::abort();
  const std::string bytes(reinterpret_cast<const char*>(HandleData(block)), size_t(GetStreamLength(stream)));
  CloseStream(stream);
  DisposeHandle(block);
  DisposeEcoContext(&state);
  return bytes;
}

void BM_EcoExport(benchmark::State& state) {
  SheetRecord* sheet = Original(state.range(0));
  size_t bytes = 0;
  for (auto _ : state) bytes = ExportBytes(sheet).size();
  state.counters["file_bytes"] = double(bytes);
}
BENCHMARK(BM_EcoExport)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_EcoImportComparison(benchmark::State& state) {
  SheetRecord* changed = BuildEcoSheet(state.range(0), true);
  const std::string file = ExportBytes(changed);
  DisposeSheetRecord(changed);
  SheetRecord* sheet = Original(state.range(0));
  int32_t relabels = 0, netChanges = 0;
  for (auto _ : state) {
    EcoContext current{}, read{};
    InitEcoContext(&current, kEcoWithPools);
    bool ruleErrors = false;
    if (CollectDesignStateForEco(sheet, true, &current, &ruleErrors, EcoCollectSink{}) || ruleErrors) std::abort();
    Handle block = NewHandle(Size(file.size()));
    std::memcpy(HandleData(block), file.data(), file.size());
    StreamRef stream = nullptr;
    OpenStream(kStreamBlock, int32_t(block), &stream);
    if (ReadEcoStream(stream, &read, false)) std::abort();
    CloseStream(stream);
    DisposeHandle(block);
    read.flags |= kEcoCompareValues | kEcoComparePackages;
    DiffEcoStates(&current, &read, 0);
    relabels = netChanges = 0;
    for (EcoComponent* c = current.components; c; c = c->next) relabels += (c->marks & kEcoMarkRelabelled) != 0;
    for (Handle net = current.nets; net; net = EcoNetOf(net)->next)
      netChanges += (EcoNetOf(net)->marks & (kEcoNetRenamed | kEcoNetMerged)) != 0;
    DisposeEcoContext(&current);
    DisposeEcoContext(&read);
  }
  state.counters["relabels"] = relabels;
  state.counters["net_changes"] = netChanges;
}
BENCHMARK(BM_EcoImportComparison)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// Imports the file's changes into a fresh copy of the sheet, each run (the
// copy's building and disposal not timed); the changes made in all.
// With nets, the sheet's nets after the last import.
template <typename Build>
int64_t TimeAppliedImports(benchmark::State& state, const std::string& file, Build build, int64_t* nets = nullptr) {
  int64_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    SheetRecord* sheet = build();
    state.ResumeTiming();
    EcoImportRun run;
    run.single = sheet;
    run.options = kEcoOptionNamesMatch | kEcoOptionFootprintsMatch;
    InitEcoContext(&run.current, kEcoWithPools);
    bool ruleErrors = false;
    if (CollectDesignStateForEco(sheet, true, &run.current, &ruleErrors, EcoCollectSink{}) || ruleErrors) std::abort();
    Handle block = NewHandle(Size(file.size()));
    std::memcpy(HandleData(block), file.data(), file.size());
    StreamRef stream = nullptr;
    OpenStream(kStreamBlock, int32_t(block), &stream);
    if (ReadEcoStream(stream, &run.file, false)) std::abort();
    CloseStream(stream);
    DisposeHandle(block);
    run.file.flags |= kEcoCompareValues | kEcoComparePackages;
    DiffEcoStates(&run.current, &run.file, 0);
    if (ArmFailureFrame([&] { ProcessEcoSheets(&run); })) std::abort();
    made += run.changesMade;
    state.PauseTiming();
    if (nets) *nets = 0;
    for (SheetNet* net = sheet->firstNet; nets && net; net = net->next) ++*nets;
    DisposeEcoContext(&run.current);
    DisposeEcoContext(&run.file);
    DisposeSheetRecord(sheet);
    state.ResumeTiming();
  }
  return made;
}

int64_t TimeAppliedImports(benchmark::State& state, const std::string& file) {
  return TimeAppliedImports(state, file, [&] { return BuildEcoSheet(state.range(0), false); });
}

void BM_EcoImportApplied(benchmark::State& state) {
  SheetRecord* changed = BuildEcoSheet(state.range(0), true);
  const std::string file = ExportBytes(changed);
  DisposeSheetRecord(changed);
  state.counters["changes_made"] = double(TimeAppliedImports(state, file));
}
BENCHMARK(BM_EcoImportApplied)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The file puts the bottom pin of every part right of the wired block on one
// net, GND, which the sheet lacks (in the file each pin drops to a junction,
// the junctions of a row are chained and the rows joined at their ends): the
// import's connect step wires 1,000 (4,000) new pins into one net, each to its
// nearest node, and joins the groups that leaves.
// Adds the net GND holding the bottom pin of every part right of the wired
// block: each pin drops to a junction, the junctions of a row are chained and
// the rows joined at their ends.
void AddGroundNet(SheetRecord* sheet, int32_t columns) {
  SheetNet* ground = NewSheetNet();
  AppendSheetNet(ground, &sheet->firstNet, &sheet->lastNet);
  SetSheetNetNameToken(ground, sheet_fixture::Intern(sheet, "GND"));
  std::vector<SheetComponent*> parts;
  for (SheetComponent* part = sheet->firstComponent; part; part = part->next) parts.push_back(part);
  int16_t number = 30000;
  SheetNetNode* rowEnd = nullptr;
  for (int32_t r = 0; r < kRows; ++r) {
    SheetNetNode* previous = nullptr;
    for (int32_t c = columns / 2; c < columns; ++c) {
      SheetComponent* part = parts[size_t(r * columns + c)];
      const Point pin = bench::GridPinEnd(part->stored.position, 5), below = bench::GridAt(pin, 6, 0);
      SheetNetNode* p = sheet_fixture::AddNode(ground, pin, part);
      SheetNetNode* j = sheet_fixture::AddNode(ground, below, nullptr);
      sheet_fixture::AddWire(sheet, p, 4, j, 2, pin, below, --number);
      if (previous) sheet_fixture::AddWire(sheet, previous, 1, j, 3, previous->stored.position, below, --number);
      previous = j;
    }
    if (rowEnd)
      sheet_fixture::AddWire(sheet, rowEnd, 4, previous, 1, rowEnd->stored.position, previous->stored.position,
                             --number);
    rowEnd = previous;
  }
  GetSheetNetBounds(ground);
}

// The file puts the bottom pin of every part right of the wired block on one
// net, GND, which the sheet lacks: the import's connect step wires 1,000
// (4,000) new pins into one net, each to its nearest node, and joins the
// groups that leaves.
void BM_EcoImportGroundNet(benchmark::State& state) {
  const int32_t columns = int32_t(state.range(0));
  SheetRecord* changed = BuildEcoSheet(columns, false);
  AddGroundNet(changed, columns);
  const std::string file = ExportBytes(changed);
  DisposeSheetRecord(changed);
  state.counters["changes_made"] = double(TimeAppliedImports(state, file));
  state.counters["pins"] = double(kRows * (columns - columns / 2));
}
BENCHMARK(BM_EcoImportGroundNet)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The file puts every sixth small net of the sheet (two pins and a wire each,
// spread over the wired block) on GND; with ground the sheet has GND already,
// the large ground net of AddGroundNet, and the file has it too.
void BM_EcoImportMergeNets(benchmark::State& state) {
  const int32_t columns = int32_t(state.range(0));
  const bool ground = state.range(1) != 0;
  auto build = [&] {
    SheetRecord* sheet = BuildEcoSheet(columns, false);
    if (ground) AddGroundNet(sheet, columns);
    return sheet;
  };
  SheetRecord* changed = build();
  // The chosen nets' nodes (with their wires) move into one net record, GND.
  SheetNet* into = ground ? static_cast<SheetNet*>(changed->lastNet) : nullptr;
  int32_t joined = 0, n = 0;
  for (SheetNet* net = changed->firstNet; net; net = net->next, ++n) {
    if (n % 6 != 0 || net == into || !net->firstNode) continue;
    ++joined;
    if (!into) {
      into = net;
      SetSheetNetNameToken(into, sheet_fixture::Intern(changed, "GND"));
      continue;
    }
    for (SheetNetNode* node = net->firstNode; node; node = node->next) node->net = into;
    into->lastNode->next = net->firstNode;
    into->lastNode = net->lastNode;
    net->firstNode = net->lastNode = nullptr;
  }
  const std::string file = ExportBytes(changed);
  DisposeSheetRecord(changed);
  int64_t nets = 0;
  TimeAppliedImports(state, file, build, &nets);
  state.counters["nets_joined"] = joined;
  state.counters["nets_after"] = double(nets);
}
BENCHMARK(BM_EcoImportMergeNets)
    ->ArgNames({"columns", "ground"})
    ->ArgsProduct({{50, 200}, {0, 1}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
