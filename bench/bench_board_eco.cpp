// The board's engineering-change import and the resequencing of its
// reference designators, on generated boards (bench/BenchSupport.h) of 10,000
// and 40,000 elements made ready for an exchange (every device with a master
// reference and a pin-number text on each pad):
//
//   EcoComparison/<elements>: the board's own state gathered (devices sorted,
//     nets checked, every device and connected pad added) and compared with
//     the state of a file (DiffEcoStates), which is the part of the import the
//     shared kit does;
//   EcoComparisonOtherKeys/<elements>: the same with every key of the file
//     other than the board's, as a sheet's state meets a board made of its
//     lists alone: the parts pair by designators and connections (parts
//     without connections relabelled together, and parts of one connection
//     to a renamed net, cannot be told apart: the counters leave them out);
//   EcoComparisonLikeParts/<parts>: the same for a board of that many
//     capacitors between VCC and GND, as made of the lists, and a sheet's
//     state of them with every one renumbered (none keeping its designator);
//     EcoComparisonLikePartsHalf/<parts> with half of them renumbered (the
//     other half keeping theirs). The renumbered ones cannot be told apart
//     (the counter "undecided" counts the board's);
//   EcoComparisonSplitGround/<parts>: the same for a board of that many
//     resistors, each between a net of its own and GND, and a sheet's state
//     with the ground split: half of them moved to AGND keeping their
//     designators, the other half renumbered on GND (every renumbered one is
//     relabelled: the counter "relabels");
//   EcoImport/<elements>: the whole import of that file into a fresh copy of
//     the board (ApplyBoardEco: the state, the comparison and every change
//     step), the file being what a user's back-and-forth with the schematic
//     makes: one part in a hundred deleted, a quarter of the rest relabelled,
//     one net in fifteen renamed, one connected pin in fifty moved to the
//     next net and two in a hundred onto a net of their own;
//   EcoImportBigNet/<elements>: the same on a board whose one net holds a
//     pin of nearly every part (the generated board with the import of a file
//     that moves one pin of each part without one onto the ground net, saved
//     and opened again), the file being a back-and-forth on that net
//     (eco_changes::BigNetBackAndForth: parts with a ground pin deleted, parts
//     added with one, pins moved on and off it and onto nets of their own);
//   EcoImportJoinNets/<nets>: the import of a file that joins that many small
//     nets of a generated board into its biggest net (every pin of each moved
//     onto it, as a schematic whose small nets were all renamed to its ground
//     net makes), on a board of eleven elements per net joined (11,000 and
//     44,000 elements);
//   Resequence/<elements>: every reference designator of a fresh copy of the
//     board renumbered by position (tiles of 1000 swept row by row from the
//     top left), and the WAS-IS report appended beside the design.
//
// The counters give what the runs changed: relabels, net changes and the
// changes the import told; the pairs of the WAS-IS list.
// bench-links: board_test_support board_routing board_editing board_shell Qt6::Gui resources_common
// resources_boardeditor
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "board/database/files/DesignFile.h"
#include "board/routing/eco/BoardEco.h"
#include "board/routing/hooks/RoutingHooks.h"
#include "board/routing/resequence/Resequence.h"
#include "board/shell/designs/DesignBounds.h"
#include "kit/EcoContext.h"
#include "tests/board/support/EcoChanges.h"

namespace {

void Sizes(benchmark::internal::Benchmark* b) { b->ArgName("elements")->Arg(10000)->Arg(40000); }

// A fresh generated board, ready for an exchange, as the current design.
DesignRecord* FreshBoard(int64_t elements) {
  Str255 name;
  CToPStr("BOARD", name);
  DesignRecord* design = NewDesignRecord(name, nullptr, nullptr, nullptr);
  // Every fresh board is the same design, as one opened again: the keys of
  // its parts are those of the files written from another.
  if (design) design->designSerial = 0x51A7;
  if (!design || !board_generator::GenerateBoard(design, board_generator::ExchangeReady(int32_t(elements)))) {
    std::fprintf(stderr, "no board of %d elements\n", int(elements));
    std::exit(1);
  }
  ValidateDesignSettings(design);
  FSMakeFSSpec(bench::Folder(), "board.QBD", &design->fileSpec);
  gCurrentDesign = design;
  return design;
}

// The own state of a fresh board of that many elements with the change made
// to it, written once under the name.
template <typename Change>
const FSSpec& WrittenEcoFile(const std::string& name, int64_t elements, Change change) {
  static std::map<std::string, FSSpec> files;
  auto [it, fresh] = files.try_emplace(name);
  if (fresh) {
    DesignRecord* design = FreshBoard(elements);
    eco_boards::EcoFile file = eco_changes::OwnState(design);
    DisposeDesign(design);
    if (file.components.empty() || !change(&file)) std::exit(1);
    const std::string path = bench::PathIn(name);
    if (!file.Write(path)) std::exit(1);
    it->second = bench::SpecOf(path);
  }
  return it->second;
}

// The board's own state with a user's back-and-forth of changes
// (tests/board/support/EcoChanges.h).
const FSSpec& ChangedFile(int64_t elements) {
  return WrittenEcoFile("changes" + std::to_string(elements) + ".ECO", elements, [](eco_boards::EcoFile* file) {
    eco_changes::BackAndForth(file);
    return true;
  });
}

void ReadFile(const FSSpec& spec, EcoContext* state) {
  if (ReadEcoFile(&spec, state, false)) std::exit(1);
}

// The same changes, every key of the file other than the board's (a
// sheet's state meets a board made of its lists alone so).
const FSSpec& ChangedFileOtherKeys(int64_t elements) {
  return WrittenEcoFile("otherkeys" + std::to_string(elements) + ".ECO", elements, [](eco_boards::EcoFile* file) {
    eco_changes::BackAndForth(file);
    for (eco_boards::Component& part : file->components)
      for (auto& key : part.keys) key.first ^= 0x5A5A;
    return true;
  });
}

// The timed state of the board that make() gives afresh (as the current
// design) for every run, and its comparison with the file.
template <typename Make>
void TimeComparison(benchmark::State& state, const FSSpec& file, Make make) {
  int64_t relabels = 0, netChanges = 0, undecided = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DesignRecord* design = make();
    EcoContext read{};
    ReadFile(file, &read);
    read.flags = kEcoComparePackages;
    state.ResumeTiming();
    if (!BuildBoardEcoState(design)) std::exit(1);
    DiffEcoStates(&gBoardEcoState, &read, 1);
    state.PauseTiming();
    relabels = netChanges = undecided = 0;
    for (EcoComponent* c = gBoardEcoState.components; c; c = c->next) {
      relabels += (c->marks & kEcoMarkRelabelled) != 0;
      undecided += (c->marks & kEcoMarkUndecided) != 0;
    }
    for (Handle net = gBoardEcoState.nets; net; net = EcoNetOf(net)->next)
      netChanges += (EcoNetOf(net)->marks & (kEcoNetRenamed | kEcoNetMerged | kEcoNetSplit)) != 0;
    DisposeBoardEcoState(0);
    DisposeEcoContext(&read);
    DisposeDesign(design);
    state.ResumeTiming();
  }
  state.counters["relabels"] = double(relabels);
  state.counters["net_changes"] = double(netChanges);
  state.counters["undecided"] = double(undecided);
}

void BM_EcoComparison(benchmark::State& state) {
  TimeComparison(state, ChangedFile(state.range(0)), [&] { return FreshBoard(state.range(0)); });
}
BENCHMARK(BM_EcoComparison)->Apply(Sizes)->Unit(benchmark::kMillisecond);

void BM_EcoComparisonOtherKeys(benchmark::State& state) {
  TimeComparison(state, ChangedFileOtherKeys(state.range(0)), [&] { return FreshBoard(state.range(0)); });
}
BENCHMARK(BM_EcoComparisonOtherKeys)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// A board of that many parts as the current design, with keys of its own
// (as one made of the lists), each between a net and GND: capacitors C1, C2,
// ... on VCC, or resistors R1, R2, ... each on a net of its own (S1, S2, ...).
DesignRecord* AcrossGroundBoard(int64_t parts, bool resistors) {
  Str255 name;
  CToPStr(resistors ? "RESISTORS" : "CAPS", name);
  DesignRecord* design = NewDesignRecord(name, nullptr, nullptr, nullptr);
  if (!design) std::exit(1);
  design->designSerial = 0x51A7;
  std::vector<std::vector<std::pair<Handle, int32_t>>> own;
  std::vector<std::pair<Handle, int32_t>> vcc, gnd;
  for (int64_t i = 0; i < parts; ++i) {
    const std::string reference = (resistors ? "R" : "C") + std::to_string(i + 1);
    const Point at{int16_t(1000 + 300 * (i / 100)), int16_t(1000 + 300 * (i % 100))};
    const Handle part = eco_boards::AddPart(design, int16_t(i + 1), reference.c_str(), resistors ? "10K" : "100N",
                                            resistors ? "RES400" : "CAP200", at);
    if (resistors)
      own.push_back({{part, 1}});
    else
      vcc.emplace_back(part, 1);
    gnd.emplace_back(part, 2);
  }
  gCurrentDesign = design;
  for (size_t i = 0; i < own.size(); ++i) eco_boards::AddNet(design, "S" + std::to_string(i + 1), own[i]);
  if (!vcc.empty()) eco_boards::AddNet(design, "VCC", vcc);
  eco_boards::AddNet(design, "GND", gnd);
  ValidateDesignSettings(design);
  FSMakeFSSpec(bench::Folder(), resistors ? "resistors.QBD" : "caps.QBD", &design->fileSpec);
  return design;
}
DesignRecord* LikePartsBoard(int64_t parts) { return AcrossGroundBoard(parts, false); }

// The file written under the name with every key other than the board's (a
// sheet's state meets a board made of its lists alone so).
FSSpec WrittenWithOtherKeys(eco_boards::EcoFile* file, const std::string& name) {
  for (eco_boards::Component& part : file->components)
    for (auto& key : part.keys) key.first ^= 0x5A5A;
  const std::string path = bench::PathIn(name);
  if (!file->Write(path)) std::exit(1);
  return bench::SpecOf(path);
}

// The sheet's state of those capacitors, keys of its own, every one
// renumbered from C(parts + 1) on, or with half the capacitors keeping their
// designators and the other half renumbered so.
const FSSpec& LikePartsFile(int64_t parts, bool half) {
  static std::map<std::pair<int64_t, bool>, FSSpec> files;
  auto [it, fresh] = files.try_emplace({parts, half});
  if (fresh) {
    DesignRecord* design = LikePartsBoard(parts);
    eco_boards::EcoFile file = eco_boards::FileOf(design);
    DisposeDesign(design);
    const int64_t kept = half ? parts / 2 : 0;
    auto renumbered = [&](std::string* reference) {
      const int64_t number = std::stoll(reference->substr(1));
      if (number > kept) *reference = "C" + std::to_string(number + parts);
    };
    for (eco_boards::Component& part : file.components) renumbered(&part.reference);
    for (eco_boards::Connection& connection : file.connections) renumbered(&connection.reference);
    it->second = WrittenWithOtherKeys(&file, "caps" + std::to_string(parts) + (half ? "half" : "") + ".ECO");
  }
  return it->second;
}

void LikeSizes(benchmark::internal::Benchmark* b) { b->ArgName("parts")->Arg(1000)->Arg(4000); }

void BM_EcoComparisonLikeParts(benchmark::State& state) {
  TimeComparison(state, LikePartsFile(state.range(0), false), [&] { return LikePartsBoard(state.range(0)); });
}
BENCHMARK(BM_EcoComparisonLikeParts)->Apply(LikeSizes)->Unit(benchmark::kMillisecond);

void BM_EcoComparisonLikePartsHalf(benchmark::State& state) {
  TimeComparison(state, LikePartsFile(state.range(0), true), [&] { return LikePartsBoard(state.range(0)); });
}
BENCHMARK(BM_EcoComparisonLikePartsHalf)->Apply(LikeSizes)->Unit(benchmark::kMillisecond);

// The sheet's state of those resistors, keys of its own, the ground split:
// the first half of the resistors moved from GND to AGND, the other half
// renumbered from R(parts + 1) on, staying on GND.
const FSSpec& SplitGroundFile(int64_t parts) {
  static std::map<int64_t, FSSpec> files;
  auto [it, fresh] = files.try_emplace(parts);
  if (fresh) {
    DesignRecord* design = AcrossGroundBoard(parts, true);
    eco_boards::EcoFile file = eco_boards::FileOf(design);
    DisposeDesign(design);
    auto number = [](const std::string& reference) { return std::stoll(reference.substr(1)); };
    for (eco_boards::Connection& connection : file.connections)
      if (connection.net == "GND" && number(connection.reference) <= parts / 2) connection.net = "AGND";
    auto renumbered = [&](std::string* reference) {
      if (number(*reference) > parts / 2) *reference = "R" + std::to_string(number(*reference) + parts);
    };
    for (eco_boards::Component& part : file.components) renumbered(&part.reference);
    for (eco_boards::Connection& connection : file.connections) renumbered(&connection.reference);
    it->second = WrittenWithOtherKeys(&file, "split" + std::to_string(parts) + ".ECO");
  }
  return it->second;
}

void BM_EcoComparisonSplitGround(benchmark::State& state) {
  TimeComparison(state, SplitGroundFile(state.range(0)), [&] { return AcrossGroundBoard(state.range(0), true); });
}
BENCHMARK(BM_EcoComparisonSplitGround)->Apply(LikeSizes)->Unit(benchmark::kMillisecond);

// The timed import of the file into a board that make() gives afresh (as the
// current design) for every run.
template <typename Make>
void TimeImport(benchmark::State& state, const FSSpec& file, Make make) {
  size_t told = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DesignRecord* design = make();
    EcoContext read{};
    ReadFile(file, &read);
    std::vector<std::string> changes;
    state.ResumeTiming();
    const EcoApplyResult result = ApplyBoardEco(&read, EcoImportOptions{}, &changes);
    state.PauseTiming();
    if (result != EcoApplyResult::kComplete) state.SkipWithError("the import was not complete");
    told = changes.size();
    DisposeEcoContext(&read);
    DisposeDesign(design);
    state.ResumeTiming();
  }
  state.counters["changes"] = double(told);
}

void BM_EcoImport(benchmark::State& state) {
  TimeImport(state, ChangedFile(state.range(0)), [&] { return FreshBoard(state.range(0)); });
}
BENCHMARK(BM_EcoImport)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The board whose one net holds a pin of nearly every part, saved once per
// size, and the file of changes on that net.
struct BigNetBoard {
  FSSpec board{}, changes{};
  int32_t bigNetPins = 0;
};
const BigNetBoard& BigNet(int64_t elements) {
  static std::map<int64_t, BigNetBoard> made;
  auto [it, fresh] = made.try_emplace(elements);
  if (!fresh) return it->second;
  DesignRecord* design = FreshBoard(elements);
  eco_boards::EcoFile onto = eco_changes::OwnState(design);
  const std::string big = eco_changes::BiggestNet(onto);
  eco_changes::OntoOneNet(&onto, big);
  const std::string ontoPath = bench::PathIn("onto" + std::to_string(elements) + ".ECO");
  EcoContext read{};
  if (!onto.Write(ontoPath)) std::exit(1);
  ReadFile(bench::SpecOf(ontoPath), &read);
  if (ApplyBoardEco(&read, EcoImportOptions{}, nullptr) != EcoApplyResult::kComplete) std::exit(1);
  DisposeEcoContext(&read);
  it->second.board = bench::SpecOf(bench::PathIn("bignet" + std::to_string(elements) + ".QBD"));
  if (!SaveDesignFile(design, &it->second.board)) std::exit(1);
  eco_boards::EcoFile file = eco_changes::OwnState(design);
  for (const eco_boards::Connection& c : file.connections) it->second.bigNetPins += c.net == big;
  eco_changes::BigNetBackAndForth(&file, big);
  const std::string path = bench::PathIn("bignet" + std::to_string(elements) + ".ECO");
  if (!file.Write(path)) std::exit(1);
  it->second.changes = bench::SpecOf(path);
  DisposeDesign(design);
  return it->second;
}

void BM_EcoImportBigNet(benchmark::State& state) {
  const BigNetBoard& big = BigNet(state.range(0));
  const RoutingHooks hooks = gRoutingHooks;
  gRoutingHooks.ecoPlacePart = eco_changes::PlaceAddedPart;
  gRoutingHooks.ecoAutoPlace = nullptr;
  TimeImport(state, big.changes, [&] {
    FSSpec board = big.board;
    if (OpenDesignFileChecked(&board) != noErr) std::exit(1);
    return gCurrentDesign;
  });
  gRoutingHooks = hooks;
  state.counters["big_net_pins"] = double(big.bigNetPins);
}
BENCHMARK(BM_EcoImportBigNet)->Apply(Sizes)->Unit(benchmark::kMillisecond);

// The board that the join benchmark joins that many nets of: eleven elements
// (and so a net and a tenth) per net joined.
constexpr int64_t kElementsPerJoinedNet = 11;
DesignRecord* JoinBoard(int64_t nets) { return FreshBoard(nets * kElementsPerJoinedNet); }

// The file that joins that many nets into the biggest.
const FSSpec& JoinedFile(int64_t nets) {
  return WrittenEcoFile(
      "join" + std::to_string(nets) + ".ECO", nets * kElementsPerJoinedNet, [nets](eco_boards::EcoFile* file) {
        return eco_changes::JoinIntoOneNet(file, eco_changes::BiggestNet(*file), int32_t(nets)) == nets;
      });
}

void BM_EcoImportJoinNets(benchmark::State& state) {
  TimeImport(state, JoinedFile(state.range(0)), [&] { return JoinBoard(state.range(0)); });
}
BENCHMARK(BM_EcoImportJoinNets)->ArgName("nets")->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_Resequence(benchmark::State& state) {
  int32_t pairs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DesignRecord* design = FreshBoard(state.range(0));
    std::remove(bench::PathIn("board.QBD.WIS").c_str());
    Rect board{};
    GetBoardBounds(&board);
    const Rect tile{0, 0, 1000, 1000};
    const int32_t columns = (int32_t(board.right) - board.left) / 1000 + 1;
    const int32_t rows = (int32_t(board.bottom) - board.top) / 1000 + 1;
    WasIsList list;
    state.ResumeTiming();
    if (ResequenceScan(Point{board.top, board.left}, tile, true, true, true, columns, rows, &list))
      state.SkipWithError("the scan stopped");
    if (!WriteWasIsReport(1, &list)) state.SkipWithError("no report");
    state.PauseTiming();
    pairs = list.count;
    FreeWasIsList(&list);
    DisposeDesign(design);
    state.ResumeTiming();
  }
  state.counters["pairs"] = pairs;
}
BENCHMARK(BM_Resequence)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::Main(argc, argv); }
