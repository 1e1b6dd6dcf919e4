// Automatic placement of newly imported parts (bench/BenchSupport.h):
//
//   AutoPlace/<parts>: that many parts of mixed sizes (40 to 900 units a
//     side), piled at one point as an import leaves them, spread over the
//     whole design area; the counter gives the parts placed.
// bench-links: board_test_support board_routing board_editing board_shell Qt6::Gui
// bench-links: resources_common resources_boardeditor
#include <random>

#include "bench/BenchSupport.h"
#include "board/routing/placement/AutoPlace.h"

namespace {

DesignRecord* PiledParts(int32_t count) {
  Str255 name;
  CToPStr("PLACE", name);
  DesignRecord* design = NewDesignRecord(name, nullptr, nullptr, nullptr);
  std::mt19937 random{uint32_t(count)};
  std::uniform_int_distribution<int> size(40, 900);
  for (int32_t i = 0; i < count; ++i) {
    Handle h = NewObjectHeader(&design->objectListHead, &design->objectListTail);
    DesignElement pad{};
    pad.kind = 5;
    pad.layer = 1;
    pad.bounds = Rect{20000, 20000, int16_t(20000 + size(random)), int16_t(20000 + size(random))};
    pad.point = Point{pad.bounds.top, pad.bounds.left};
    AppendElement(h, &pad);
    DesignObject* o = HandleAs<DesignObject>(h);
    o->number = int16_t(i + 1);
    o->bounds = pad.bounds;
  }
  gCurrentDesign = design;
  return design;
}

void BM_AutoPlace(benchmark::State& state) {
  int32_t placed = 0;
  for (auto _ : state) {
    state.PauseTiming();
    DesignRecord* design = PiledParts(int32_t(state.range(0)));
    state.ResumeTiming();
    placed = AutoPlaceParts(Rect{0, 0, 32000, 32000}, 0, 0);
    state.PauseTiming();
    DisposeDesign(design);
    state.ResumeTiming();
  }
  state.counters["placed"] = placed;
}
BENCHMARK(BM_AutoPlace)->ArgName("parts")->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return bench::Main(argc, argv); }
