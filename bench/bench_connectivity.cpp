// The connectivity engine on a generated board of 10,000 and of 100,000
// elements (bench/BenchSupport.h): the full check and cleanup of every net
// (CheckAllNets; the board is clean, so every check does the same work and
// the figure is the check's steady cost), the wrong-layer report of every
// pin that Verify Current Design runs before it (CheckPinLayers; the ground
// plane net grows with the board, and each of its pins looks up the links
// at its tie), a merge of the ground plane net
// with the largest signal net followed by the split of the merged net back
// into its two groups (MergeNets, SplitNetIntoGroups), and the hit tests that
// a click runs (the trace, the tie and the pin under a point) at 1,024
// points, half on copper of the board and half anywhere on it.
//
//   BM_SplitIntoManyGroups/<elements>: the ground plane net (its pins joined
//     pin to pin by rat lines) with every other rat line deleted falls into
//     a group for each pair of pins, each of which keeps its pins: the split
//     of that one net into all its groups, each new net named; 5,000 and
//     20,000 elements (the board generated untimed each time).
// bench-links: board_test_support board_shell Qt6::Gui
#include <cstdlib>
#include <vector>

#include "bench/BenchSupport.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetMerge.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/DesignRunState.h"

namespace {

int32_t CountLinks(DesignRecord* d) {
  int32_t total = 0, n = 0;
  void* p = nullptr;
  while (NextUsedElement(d->netStore, &n, &p)) total += CountElements(static_cast<NetRecord*>(p)->links) - 1;
  return total;
}

void BM_CheckAllNets(benchmark::State& state) {
  DesignRecord* design = bench::Board(state.range(0));
  for (auto _ : state) {
    CheckAllNets();
    DefaultHookLogEntries().clear();
  }
  int32_t links = CountLinks(design);
  state.counters["nets"] = double(CountElements(design->netStore) - 1);
  state.counters["links"] = double(links);
  state.counters["ns_per_link"] =
      benchmark::Counter(double(links), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_CheckPinLayers(benchmark::State& state) {
  DesignRecord* design = bench::Board(state.range(0));
  for (auto _ : state) {
    CheckPinLayers();
    DefaultHookReports().clear();
  }
  int32_t pins = 0;
  for (Handle h = design->objectListHead; h; h = HandleAs<DesignObject>(h)->next)
    for (int32_t k = 1; k <= HandleAs<DesignObject>(h)->elementCount; ++k)
      if (const DesignElement* e = ObjectElement(h, k); e && e->net > 0) ++pins;
  state.counters["pins"] = double(pins);
  state.counters["ns_per_pin"] =
      benchmark::Counter(double(pins), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// The net with the most links other than `except` (0 for none).
int32_t LargestNet(DesignRecord* design, int32_t except) {
  int32_t best = 0, most = -1, n = 0;
  void* p = nullptr;
  while (NextUsedElement(design->netStore, &n, &p)) {
    int32_t links = CountElements(static_cast<NetRecord*>(p)->links);
    if (n != except && links > most) {
      best = n;
      most = links;
    }
  }
  return best;
}

std::vector<bool> UsedNets(DesignRecord* design) {
  std::vector<bool> used;
  int32_t n = 0;
  while (NextUsedElement(design->netStore, &n, nullptr)) {
    used.resize(size_t(n) + 1);
    used[size_t(n)] = true;
  }
  return used;
}

// Merges the largest signal net into the largest net (the ground plane net,
// joined pin to pin by rat lines) and splits the result into its two groups
// again (one of them comes back under a generated name, in a slot of its
// own).
void BM_MergeSplitCycle(benchmark::State& state) {
  DesignRecord* design = bench::Board(state.range(0));
  int32_t keep = LargestNet(design, 0), other = LargestNet(design, keep);
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<bool> before = UsedNets(design);
    before[size_t(other)] = false;
    state.ResumeTiming();
    if (!MergeNets(design->netStore, keep, other, false, nullptr, nullptr)) {
      state.SkipWithError("merge failed");
      break;
    }
    SplitNetIntoGroups(design->netStore, keep, false);
    state.PauseTiming();
    std::vector<bool> after = UsedNets(design);
    for (size_t n = 1; n < after.size(); ++n)
      if (after[n] && (n >= before.size() || !before[n])) other = int32_t(n);
    // The split may leave either group in the kept slot: the larger one is
    // kept next time, so that every cycle does the same work.
    if (CountElements(GetNet(design->netStore, other)->links) > CountElements(GetNet(design->netStore, keep)->links))
      std::swap(keep, other);
    DefaultHookLogEntries().clear();
    state.ResumeTiming();
  }
  NetRecord* net = GetNet(design->netStore, keep);
  state.counters["kept_links"] = double(net ? CountElements(net->links) - 1 : 0);
}

// 1,024 points of the board: every other one on copper (a trace's first
// corner or end, a tie, a pad), the others anywhere inside the outline.
std::vector<Point> ProbePoints(DesignRecord* design) {
  std::vector<Point> copper;
  Rect outline = kEmptyBounds;
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(design->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t t = 0;
    void* q = nullptr;
    while (NextUsedElement(net->ties, &t, &q)) {
      Point at = static_cast<TieRecord*>(q)->point;
      copper.push_back(at);
      outline.top = std::min(outline.top, at.v);
      outline.left = std::min(outline.left, at.h);
      outline.bottom = std::max(outline.bottom, at.v);
      outline.right = std::max(outline.right, at.h);
    }
    int32_t l = 0;
    while (NextUsedElement(net->links, &l, &q)) {
      TrackCorner first;
      GetLinkVertex(static_cast<LinkRecord*>(q), 1, &first);
      copper.push_back(first.point);
    }
  }
  board_generator::Random random(11);
  std::vector<Point> points;
  for (int i = 0; i < 1024; ++i) {
    if (i % 2 == 0) {
      points.push_back(copper[size_t(random.Below(int32_t(copper.size())))]);
    } else {
      points.push_back(Point{int16_t(outline.top + random.Below(outline.bottom - outline.top)),
                             int16_t(outline.left + random.Below(outline.right - outline.left))});
    }
  }
  return points;
}

template <class Test>
void HitTests(benchmark::State& state, Test test) {
  DesignRecord* design = bench::Board(state.range(0));
  DrawFields(design)->currentLayer = board_generator::kTopLayer;
  std::vector<Point> points = ProbePoints(design);
  int64_t hits = 0;
  for (auto _ : state) {
    hits = 0;
    for (Point p : points) hits += test(p) ? 1 : 0;
  }
  state.SetItemsProcessed(state.iterations() * int64_t(points.size()));
  state.counters["hits"] = double(hits);
}

void BM_HitTestTrace(benchmark::State& state) {
  HitTests(state, [](Point p) {
    int32_t segment = 0;
    LinkRecord* link = nullptr;
    NetRecord* net = nullptr;
    return FindLinkAtPoint(&p, false, &segment, true, &link, &net) != 0;
  });
}

void BM_HitTestTie(benchmark::State& state) {
  HitTests(state, [](Point p) {
    TieRecord* tie = nullptr;
    int32_t net = 0;
    return FindTieNearPoint(&p, false, false, 0, 0, nullptr, &tie, &net, 0) != 0;
  });
}

void BM_HitTestPin(benchmark::State& state) {
  HitTests(state, [](Point p) {
    int16_t angle = 0;
    int32_t element = 0, net = 0, tie = 0;
    Rect bounds;
    Handle object = 0;
    return FindPinAtPoint(&p, false, &angle, &element, &net, &tie, &bounds, &object, 0);
  });
}

void BM_SplitIntoManyGroups(benchmark::State& state) {
  int32_t made = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DesignRecord* design = bench::NewGeneratedDesign(int32_t(state.range(0)));
    gCurrentDesign = design;
    const int32_t plane = LargestNet(design, 0);
    board_generator::DeleteEveryOtherPinLink(design, plane);
    const int32_t before = CountElements(design->netStore);
    state.ResumeTiming();
    SplitNetIntoGroups(design->netStore, plane, false);
    state.PauseTiming();
    made = CountElements(design->netStore) - before;
    DefaultHookLogEntries().clear();
    DisposeDesign(design);
    gCurrentDesign = nullptr;
    state.ResumeTiming();
  }
  state.counters["new_nets"] = double(made);
}

BENCHMARK(BM_CheckAllNets)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckPinLayers)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MergeSplitCycle)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SplitIntoManyGroups)
    ->ArgName("elements")
    ->Arg(5000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK(BM_HitTestTrace)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitTestTie)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HitTestPin)->Apply(bench::BoardSizes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  // For comparison: every lookup inside a net by walking its stores.
  if (std::getenv("QUORL_BENCH_NO_NET_INDEX")) SetNetIndexEnabled(false);
  return bench::Main(argc, argv);
}
