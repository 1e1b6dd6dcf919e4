// The design-rule check and the autorouter on generated boards
// (bench/BenchSupport.h):
//
//   DesignRuleCheck/<elements>/<nets based>: the raster check of the whole
//     board of 10,000 and of 100,000 elements with two fabrication tools on
//     (top copper with the through pads, bottom copper with them), in layer
//     mode (0) and in Nets Based Mode (1), the report written; the counters
//     give the violations found and the tiles;
//   Autoroute/<nets>/<elements>: a generated board of that many nets (pins on
//     through-hole and top pads, two routing layers) with every connection
//     left a rat line, routed over all nets with trace avoidance; the counters
//     give the links routed (the plane net's traces to its vias among them),
//     the rat lines and the completion rate (those laid as traces), the same
//     for the signal nets' rat lines alone (the generator's own routing counts
//     these: the plane net's rat lines, pin to pin, stand for the plane layer
//     that joins the pins, and it leaves them rat lines) with the plane net's
//     left, those the grid search laid, what was left by kind (an end at a via
//     already too close to a pad, an end no trace can leave, blocked further
//     on), the share of the grid searches' points whose room they worked out,
//     and the design-rule violations of the board before the run and of the
//     result;
//   AutorouteColumns/<nets>: the columns board of the scripted runs (every
//     net detours round a device), 300 units between columns.
// bench-links: board_test_support board_routing board_editing board_shell Qt6::Gui
// bench-links: resources_common resources_boardeditor
#include "bench/BenchSupport.h"
#include "board/editing/state/EditingState.h"
#include "board/routing/checking/DesignRuleCheck.h"
#include "board/routing/router/Autorouter.h"
#include "board/routing/router/RouteGrid.h"
#include "board/routing/router/RouteSearch.h"
#include "kit/BitStrings.h"
#include "tests/board/support/RoutingBoards.h"

namespace {

void UseTools(DesignRecord* design) {
  board_generator::UseCopperTools(design);
  FSMakeFSSpec(bench::Folder(), "board.qbd", &design->fileSpec);
}

int32_t ReportCount() { return int32_t(bench::FileSize(bench::PathIn("DRC_Report")) / kDrcRecordSize); }

// The report's records by class.
void CountClasses(benchmark::State& state) {
  std::string bytes = bench::ReadWholeFile(bench::PathIn("DRC_Report"));
  int counts[4] = {};
  for (size_t at = 0; at + kDrcRecordSize <= bytes.size(); at += kDrcRecordSize) {
    int16_t cls = 0;
    std::memcpy(&cls, bytes.data() + at + 4, 2);
    if (cls >= 1 && cls <= 3) ++counts[cls];
  }
  state.counters["pad_pad"] = counts[1];
  state.counters["via"] = counts[2];
  state.counters["trace"] = counts[3];
}

void BM_DesignRuleCheck(benchmark::State& state) {
  DesignRecord* design = bench::Board(state.range(0));
  UseTools(design);
  DrcState(design)->netsBasedDrc = uint8_t(state.range(1));
  for (auto _ : state) {
    if (state.range(1))
      RunNetsBasedDRC(kEmptyBounds);
    else
      RunDRC(kEmptyBounds);
  }
  state.counters["violations"] = ReportCount();
  CountClasses(state);
}
BENCHMARK(BM_DesignRuleCheck)
    ->ArgNames({"elements", "nets_based"})
    ->ArgsProduct({{10000, 100000}, {0, 1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The rat lines of the design's signal nets and of its plane nets (those the
// plane layer carries: the generator leaves them rat lines on a routed board).
struct RatLineCounts {
  int32_t signal = 0;
  int32_t plane = 0;
};
RatLineCounts CountRatLines(DesignRecord* design) {
  RatLineCounts counts;
  void* p = nullptr;
  for (int32_t n = 0; design->netStore && NextUsedElement(design->netStore, &n, &p);) {
    auto* net = static_cast<NetRecord*>(p);
    const bool plane = BitTst(net->flags, kNetPlaneBit);
    void* q = nullptr;
    for (int32_t l = 0; net->links && NextUsedElement(net->links, &l, &q);)
      if (LinkWorkMarked(static_cast<LinkRecord*>(q))) ++(plane ? counts.plane : counts.signal);
  }
  return counts;
}

// Links routed, completion (of the rat lines, those laid as traces; and of
// the signal nets' alone, as the generator counts its own routing) and the
// check of the result, per run.
void Report(benchmark::State& state, DesignRecord* design, const RatLineCounts& before) {
  const RouterRunCounts& r = gRouterRunCounts;
  state.counters["links"] = double(r.attempted);
  state.counters["connections"] = double(r.connections);
  state.counters["completed_percent"] =
      r.connections ? 100.0 * double(r.connections - r.unrouted) / double(r.connections) : 0.0;
  state.counters["grid"] = r.gridRouted;
  state.counters["left_via_end"] = r.viaEnds;
  state.counters["left_shut_end"] = r.shutEnds;
  state.counters["left_blocked"] = r.unrouted - r.viaEnds - r.shutEnds;
  state.counters["grid_points_worked_out_percent"] =
      gGridRouteCounts.gridPoints
          ? 100.0 * double(gGridRouteCounts.pointsWorkedOut) / double(gGridRouteCounts.gridPoints)
          : 0.0;
  const RatLineCounts after = CountRatLines(design);
  state.counters["signal_connections"] = before.signal;
  state.counters["signal_completed_percent"] =
      before.signal ? 100.0 * double(before.signal - after.signal) / double(before.signal) : 0.0;
  state.counters["plane_left"] = after.plane;
  UseTools(design);
  RunDRC(kEmptyBounds);
  state.counters["violations"] = ReportCount();
}

void BM_Autoroute(benchmark::State& state) {
  int64_t violationsBefore = 0;
  RatLineCounts before;
  DesignRecord* design = nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    if (design) DisposeDesign(design);
    Str255 name;
    CToPStr("ROUTE", name);
    design = NewDesignRecord(name, nullptr, nullptr, nullptr);
    board_generator::Options options;
    options.nets = int32_t(state.range(0));
    options.elements = int32_t(state.range(1));
    options.unroutedPercent = 100;  // every connection a rat line
    if (!board_generator::GenerateBoard(design, options)) {
      state.SkipWithError("no board");
      break;
    }
    gCurrentDesign = design;
    UseTools(design);
    RunDRC(kEmptyBounds);
    violationsBefore = ReportCount();
    before = CountRatLines(design);
    gTraceAvoidance = 1;
    gGridRouteCounts = GridRouteCounts{};
    state.ResumeTiming();
    RunRouter();
  }
  if (design) {
    Report(state, design, before);
    state.counters["violations_before"] = double(violationsBefore);
    FreeLinkRouteBuffers();
    DisposeDesign(design);
  }
}
BENCHMARK(BM_Autoroute)
    ->ArgNames({"nets", "elements"})
    ->Args({200, 3000})
    ->Args({400, 4000})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_AutorouteColumns(benchmark::State& state) {
  RatLineCounts before;
  DesignRecord* design = nullptr;
  for (auto _ : state) {
    state.PauseTiming();
    if (design) DisposeDesign(design);
    Str255 name;
    CToPStr("COLUMNS", name);
    design = NewDesignRecord(name, nullptr, nullptr, nullptr);
    int nets = int(state.range(0));
    int perRow = 90;
    for (int row = 0; row * perRow < nets; ++row)
      routing_boards::BuildColumns(design, std::min(perRow, nets - row * perRow), int16_t(1000 + 1500 * row), 1000,
                                   300);
    gCurrentDesign = design;
    before = CountRatLines(design);
    gTraceAvoidance = 1;
    gGridRouteCounts = GridRouteCounts{};
    state.ResumeTiming();
    RunRouter();
  }
  if (design) {
    Report(state, design, before);
    FreeLinkRouteBuffers();
    DisposeDesign(design);
  }
}
BENCHMARK(BM_AutorouteColumns)->ArgName("nets")->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) { return bench::Main(argc, argv); }
