// The connectivity engine on a board-sized design: the full check and
// cleanup of every net (CheckAllNets), and a merge of two nets followed by
// the split of the merged net back into its two groups (MergeNets,
// SplitNetIntoGroups), on synthetic boards of 10,000 nets with 10,000 and
// with 100,000 links.
//
// The board: 9,990 signal nets, each a chain of traces between two device
// pins through vias (every trace has one corner; consecutive traces on
// layers 2 and 3, so every via joins two layers and stays), in a cell of its
// own; and 10 power nets sharing half of the links, each a long serpentine
// chain of the same kind across the board. With 10,000 links every signal
// net has one trace and every power net one; with 100,000 links the signal
// nets have 5 and the power nets 5,005 each. The board is clean, so every
// check does the same work: the time per link of the two sizes shows how the
// engine scales (with nets ten times and 5,000 times larger).
// bench-links: board_database kit platform_ui platform_draw platform_core
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRunState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetMerge.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/ShellHooks.h"
#include "kit/StringPool.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"

namespace {

constexpr int32_t kNets = 10000;
constexpr int32_t kPowerNets = 10;

struct Board {
  std::unique_ptr<DesignRecord> design;
  std::vector<int32_t> powerNets;
  int32_t links = 0;
};

Point Pt(int v, int h) { return Point{int16_t(v), int16_t(h)}; }

int32_t AddPin(DesignRecord* d, int32_t net, Point p) {
  Handle h = NewObjectHeader(&d->objectListHead, &d->objectListTail);
  DesignElement e;
  SetElement(&e, 20, 0, 0, 0, 1, 0, 1, 2, p,
             Rect{int16_t(p.v - 10), int16_t(p.h - 10), int16_t(p.v + 10), int16_t(p.h + 10)});
  AppendElement(h, &e);
  auto* o = HandleAs<DesignObject>(h);
  o->bounds = e.bounds;
  NetRecord* n = GetNet(d->netStore, net);
  int32_t tie = NewNetTie(n, p);
  TieRecord* t = GetNetTie(tie, n);
  t->kind = kTiePin;
  t->object = h;
  t->element = 1;
  DesignElement* pad = ObjectElement(h, 1);
  pad->net = net;
  pad->tie = tie;
  return tie;
}

void AddTrace(NetRecord* net, int32_t a, int32_t b, int16_t layer,
              std::initializer_list<Point> corners) {
  LinkRecord* link = InitLinkRecord(net->links);
  link->reference = TakeLinkNumber();
  link->startTie = uint32_t(a);
  link->endTie = uint32_t(b);
  link->startPoint = GetNetTie(a, net)->point;
  link->endPoint = GetNetTie(b, net)->point;
  link->start = link->end = TrackEnd{10, layer, 0};
  for (Point c : corners) SetLinkCorners(link, kAppendCorner, c, false);
  ComputeLinkBounds(link);
  UpdateLinkAngles(link);
}

// A chain of `count` traces from a pin through vias to a pin. The vias lie on
// a square wave of step 20 along h, in rows of 1,400 traces 60 apart; the
// trace from one row to the next goes round between the rows.
constexpr int32_t kRow = 1400;
Point ChainPoint(int v0, int h0, int32_t k) {
  int32_t row = k / kRow, i = k % kRow;
  return Pt(v0 + 60 * row + (i % 2) * 20, h0 + 20 * i);
}

void AddChain(DesignRecord* d, int32_t netIndex, int v0, int h0, int32_t count) {
  int32_t previous = AddPin(d, netIndex, ChainPoint(v0, h0, 0));
  for (int32_t k = 0; k < count; ++k) {
    Point from = ChainPoint(v0, h0, k), to = ChainPoint(v0, h0, k + 1);
    int32_t end =
        k + 1 == count ? AddPin(d, netIndex, to) : NewNetTie(GetNet(d->netStore, netIndex), to);
    NetRecord* net = GetNet(d->netStore, netIndex);
    int16_t layer = int16_t(2 + (k & 1));
    if ((k + 1) % kRow != 0) {
      AddTrace(net, previous, end, layer, {Pt(from.v, to.h)});
    } else {
      int between = v0 + 60 * (k / kRow) + 40;
      AddTrace(net, previous, end, layer, {Pt(between, from.h), Pt(between, to.h)});
    }
    previous = end;
  }
}

std::unique_ptr<Board> BuildBoard(int32_t totalLinks) {
  auto board = std::make_unique<Board>();
  board->design = std::make_unique<DesignRecord>();
  DesignRecord* d = board->design.get();
  std::memset(d, 0, sizeof *d);
  d->netStore = NewElementArray(nullptr, kNetRecordSize, 0, 0);
  NewNet(d->netStore);  // slot 0
  d->netNumberPool = BitArrayNew(128);
  d->linkNumberPool = BitArrayNew(128);
  d->labelPool = NewStringPool(nullptr, 1024);
  std::memset(d->visibleLayers, 0xFF, 4);
  DrawFields(d)->currentLayer = 2;
  for (auto& r : d->viaStackRects) r = Rect{-8, -8, 8, 8};
  gCurrentDesign = d;
  int32_t signalNets = kNets - kPowerNets;
  int32_t perSignal = std::max<int32_t>(1, totalLinks / 2 / signalNets);
  int32_t perPower = std::max<int32_t>(1, (totalLinks - perSignal * signalNets) / kPowerNets);
  for (int32_t s = 0; s < signalNets; ++s) {
    NetRecord* net = NewNet(d->netStore);
    int32_t index = int32_t(net->ownIndex);
    std::string name = "S" + std::to_string(s);
    StringToPStr(name, net->name);
    AddChain(d, index, (s / 100) * 280 + 20, (s % 100) * 320 + 20, perSignal);
    board->links += perSignal;
  }
  for (int32_t p = 0; p < kPowerNets; ++p) {
    NetRecord* net = NewNet(d->netStore);
    int32_t index = int32_t(net->ownIndex);
    std::string name = "PWR" + std::to_string(p);
    StringToPStr(name, net->name);
    AddChain(d, index, 28200 + 360 * p, 100, perPower);
    board->powerNets.push_back(index);
    board->links += perPower;
  }
  RebuildNetNumbers();
  CheckAllNets();  // once, so that every later check finds the same clean board
  return board;
}

Board& TheBoard(int32_t links) {
  static std::map<int32_t, std::unique_ptr<Board>> boards;
  auto& board = boards[links];
  if (!board) board = BuildBoard(links);
  gCurrentDesign = board->design.get();
  return *board;
}

int32_t CountLinks(DesignRecord* d) {
  int32_t total = 0, n = 0;
  void* p = nullptr;
  while (NextUsedElement(d->netStore, &n, &p))
    total += CountElements(static_cast<NetRecord*>(p)->links) - 1;
  return total;
}

void BM_CheckAllNets(benchmark::State& state) {
  Board& board = TheBoard(int32_t(state.range(0)));
  for (auto _ : state) {
    CheckAllNets();
    DefaultHookLogEntries().clear();
  }
  int32_t links = CountLinks(board.design.get());
  state.counters["nets"] = double(CountElements(board.design->netStore) - 1);
  state.counters["links"] = double(links);
  state.counters["ns_per_link"] = benchmark::Counter(
      double(links), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Merges the second power net into the first and splits the result into its
// two groups again (the absorbed part comes back under a generated name).
void BM_MergeSplitCycle(benchmark::State& state) {
  Board& board = TheBoard(int32_t(state.range(0)));
  DesignRecord* d = board.design.get();
  int32_t keep = board.powerNets[0], other = board.powerNets[1];
  for (auto _ : state) {
    if (!MergeNets(d->netStore, keep, other, false, nullptr, nullptr)) {
      state.SkipWithError("merge failed");
      break;
    }
    SplitNetIntoGroups(d->netStore, keep, false);
    // The split-off part is the net that is not the kept one and holds the
    // other chain's pins: the last net of the store.
    int32_t n = 0, last = 0;
    while (NextUsedElement(d->netStore, &n, nullptr)) last = n;
    other = last;
    DefaultHookLogEntries().clear();
  }
  board.powerNets[1] = other;
  NetRecord* net = GetNet(d->netStore, keep);
  state.counters["net_links"] = double(net ? CountElements(net->links) - 1 : 0);
}

BENCHMARK(BM_CheckAllNets)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeSplitCycle)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  InitMemoryManager(0x18000, 256);
  // For comparison: every lookup inside a net by walking its stores.
  if (std::getenv("QUORL_BENCH_NO_NET_INDEX")) SetNetIndexEnabled(false);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
