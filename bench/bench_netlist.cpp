// The schematic's lists coming onto a board, and the rat lines:
//
//   ImportPartsList/<parts>: a parts list (half 14-pin in-line packages, half
//     pad pairs) read into a new design, every footprint generated, labelled
//     and given its master reference; 10,000 to 40,000 parts show whether the
//     time grows with the list or faster;
//   ImportNetList/<nets>: a net list (one net of 2,000 pins, the others of
//     three) over as many parts as it needs, read in "Revise" mode: pins
//     joined, each net's rat lines rebuilt; the parts are spread over the
//     board first; 10,000 to 200,000 nets;
//   NetListJoin/<nets> and NetListGather/<nets>: a board whose parts an
//     earlier list tied into that many nets of three pins (and one more),
//     then a list in "Revise" mode that names the pins of all of them on one
//     net: a net of the board that takes the others in one merge per net
//     (Join), or a net the list makes that takes their pins from them one at
//     a time (Gather); 1,000 and 4,000 nets;
//   ReconnectRatLines/<elements>: every net of a generated board rebuilt
//     (Nets > Reconnect Nets); the counters give the pins and the rat lines.
// bench-links: board_test_support board_routing board_footprints board_editing board_shell
// bench-links: Qt6::Gui resources_common resources_boardeditor
#include <algorithm>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/connectivity/RatLines.h"
#include "board/editing/texts/PadTexts.h"
#include "board/footprints/creation/InternalFootprint.h"
#include "board/routing/netlist/NetListImport.h"
#include "board/routing/netlist/PartsListImport.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/settings/GeneratorSettings.h"
#include "kit/FailureFrames.h"

namespace {

// Pins of the in-line packages: 14 in the parts list's own benchmark; 40
// under a net list, so that 200,000 nets find their pins on fewer parts than
// a design numbers (32,767).
constexpr int kListDipPins = 14;
constexpr int kNetDipPins = 40;

// The parts a net list of that many nets needs.
int PartsFor(int nets) { return (nets * 3 + 2000) / ((kNetDipPins + 2) / 2) + 2; }

std::string PartsList(int parts, int dipPins) {
  std::string list = "PART LIST\tBENCH\t1\t1\n";
  for (int k = 1; k <= parts; ++k)
    list += k % 2 ? "IC\tU" + std::to_string(k) + "\t\t\tVDIP\t" + std::to_string(dipPins) + "\n"
                  : "R\tR" + std::to_string(k) + "\t\t\tPADPR\t60\t30\t400\n";
  return list;
}

// Every pin of the parts list in order, as "reference\tpin".
std::vector<std::string> Pins(int parts) {
  std::vector<std::string> pins;
  for (int k = 1; k <= parts; ++k) {
    const int count = k % 2 ? kNetDipPins : 2;
    const std::string ref = (k % 2 ? "U" : "R") + std::to_string(k);
    for (int p = 1; p <= count; ++p) pins.push_back(ref + "\t" + std::to_string(p));
  }
  return pins;
}

std::string NetList(int nets) {
  std::vector<std::string> pins = Pins(PartsFor(nets));
  std::string list = "NET LIST\tBENCH\t1\t1\n";
  size_t next = 0;
  for (int n = 1; n <= nets && next < pins.size(); ++n) {
    const int count = n == 1 ? 2000 : 3;
    for (int k = 0; k < count && next < pins.size(); ++k)
      list += (k == 0 ? "NET" + std::to_string(n) : std::string()) + "\t" + pins[next++] + "\n";
  }
  return list + "/END.\n";
}

DesignRecord* NewDesign() {
  Str255 name;
  CToPStr("LISTS", name);
  DesignRecord* g = NewDesignRecord(name, nullptr, nullptr, nullptr);
  g->snapToGridFlag = 0;
  return g;
}

bool ReadParts(const std::string& list) {
  ImportFile file;
  OpenImportMemory(reinterpret_cast<const uint8_t*>(list.data()), int32_t(list.size()), &file);
  int32_t before = 0;
  return ReadPartsList(&file, &before);
}

// The parts in rows over the board, at most 400 apart, as close as the
// board's coordinates need for many parts (their texts stay: the nets do not
// read them).
void Spread(DesignRecord* g) {
  int count = 0;
  for (Handle o = g->objectListHead; o; o = HandleAs<DesignObject>(o)->next) ++count;
  int columns = 1;
  while (columns * columns < count) ++columns;
  const int step = std::min(400, 60000 / columns);
  int k = 0;
  for (Handle o = g->objectListHead; o; o = HandleAs<DesignObject>(o)->next, ++k)
    OffsetObjectElements(Point{int16_t(-30000 + (k / columns) * step), int16_t(-30000 + (k % columns) * step)}, o,
                         nullptr, nullptr, nullptr);
}

void BM_ImportPartsList(benchmark::State& state) {
  const std::string list = PartsList(int(state.range(0)), kListDipPins);
  for (auto _ : state) {
    state.PauseTiming();
    DesignRecord* g = NewDesign();
    state.ResumeTiming();
    if (!ReadParts(list)) {
      state.SkipWithError("the parts list was not read");
      break;
    }
    state.PauseTiming();
    int objects = 0;
    for (Handle o = g->objectListHead; o; o = HandleAs<DesignObject>(o)->next) ++objects;
    state.counters["parts"] = objects;
    DisposeDesign(g);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportPartsList)->Arg(10000)->Arg(20000)->Arg(40000)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ImportNetList(benchmark::State& state) {
  const std::string parts = PartsList(PartsFor(int(state.range(0))), kNetDipPins);
  const std::string nets = NetList(int(state.range(0)));
  gDesignDefaults->netListMergeMode = kNetListRevise;
  for (auto _ : state) {
    state.PauseTiming();
    DesignRecord* g = NewDesign();
    ReadParts(parts);
    Spread(g);
    ImportFile file;
    OpenImportMemory(reinterpret_cast<const uint8_t*>(nets.data()), int32_t(nets.size()), &file);
    state.ResumeTiming();
    if (!ReadNetList(&file)) {
      state.SkipWithError("the net list was not read");
      break;
    }
    state.PauseTiming();
    int32_t count = 0, ties = 0, links = 0, n = 0;
    void* p = nullptr;
    while (NextUsedElement(g->netStore, &n, &p)) {
      ++count;
      ties += CountElements(static_cast<NetRecord*>(p)->ties) - 1;
      links += CountElements(static_cast<NetRecord*>(p)->links) - 1;
    }
    state.counters["nets"] = count;
    state.counters["pins"] = ties;
    state.counters["ratLines"] = links;
    DisposeDesign(g);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_ImportNetList)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(100000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The nets of three pins, NET0 to NET<nets>, of the pins in order.
std::string SmallNets(const std::vector<std::string>& pins, int nets) {
  std::string list = "NET LIST\tBENCH\t1\t1\n";
  for (int n = 0; n <= nets; ++n)
    for (int k = 0; k < 3; ++k)
      list += (k == 0 ? "NET" + std::to_string(n) : std::string()) + "\t" + pins[size_t(3 * n + k)] + "\n";
  return list + "/END.\n";
}

// NET0 as it is, and the pins of NET1 to NET<nets> on one net: NET0 itself
// (join) or a net of a new name (gather).
std::string OneNetTakingAll(const std::vector<std::string>& pins, int nets, bool join) {
  std::string list = "NET LIST\tBENCH\t1\t1\n";
  for (int k = 0; k < 3; ++k) list += (k == 0 ? std::string("NET0") : std::string()) + "\t" + pins[size_t(k)] + "\n";
  for (int k = 3; k < 3 * (nets + 1); ++k)
    list += (k == 3 && !join ? std::string("GATHERED") : std::string()) + "\t" + pins[size_t(k)] + "\n";
  return list + "/END.\n";
}

bool ReadNets(const std::string& list) {
  ImportFile file;
  OpenImportMemory(reinterpret_cast<const uint8_t*>(list.data()), int32_t(list.size()), &file);
  return ReadNetList(&file);
}

void TimeOneNetTakingAll(benchmark::State& state, bool join) {
  const int nets = int(state.range(0));
  const int parts = (3 * (nets + 1)) / ((kNetDipPins + 2) / 2) + 2;
  const std::string partsList = PartsList(parts, kNetDipPins);
  const std::vector<std::string> pins = Pins(parts);
  const std::string before = SmallNets(pins, nets);
  const std::string after = OneNetTakingAll(pins, nets, join);
  for (auto _ : state) {
    state.PauseTiming();
    DesignRecord* g = NewDesign();
    ReadParts(partsList);
    Spread(g);
    if (!ReadNets(before)) {
      state.SkipWithError("the first net list was not read");
      break;
    }
    gDesignDefaults->netListMergeMode = kNetListRevise;
    state.ResumeTiming();
    if (!ReadNets(after)) {
      state.SkipWithError("the net list was not read");
      break;
    }
    state.PauseTiming();
    int32_t count = 0, ties = 0, n = 0;
    void* p = nullptr;
    while (NextUsedElement(g->netStore, &n, &p)) {
      ++count;
      ties += CountElements(static_cast<NetRecord*>(p)->ties) - 1;
    }
    state.counters["nets"] = count;
    state.counters["ties"] = ties;
    DisposeDesign(g);
    state.ResumeTiming();
  }
}

void BM_NetListJoin(benchmark::State& state) { TimeOneNetTakingAll(state, true); }
BENCHMARK(BM_NetListJoin)->ArgName("nets")->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_NetListGather(benchmark::State& state) { TimeOneNetTakingAll(state, false); }
BENCHMARK(BM_NetListGather)->ArgName("nets")->Arg(1000)->Arg(4000)->Unit(benchmark::kMillisecond);

void BM_ReconnectRatLines(benchmark::State& state) {
  DesignRecord* g = bench::Board(state.range(0));
  for (auto _ : state) ReconnectRatLines(g->netStore, 0, 20);
  int32_t pins = 0, rats = 0, n = 0;
  void* p = nullptr;
  while (NextUsedElement(g->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t t = 0, l = 0;
    void* q = nullptr;
    while (NextUsedElement(net->ties, &t, &q)) pins += static_cast<TieRecord*>(q)->kind == kTiePin;
    while (NextUsedElement(net->links, &l, &q)) rats += LinkWorkMarked(static_cast<LinkRecord*>(q));
  }
  state.counters["pins"] = pins;
  state.counters["ratLines"] = rats;
}
BENCHMARK(BM_ReconnectRatLines)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  return bench::Main(argc, argv, [] {
    InitFailureFrames(0);
    InitPadTextPlacement();
    InstallInternalFootprintTexts();
    InitGeneratorSettings();
  });
}
