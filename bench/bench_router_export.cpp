// The router file of a generated board of 20,000 and of 100,000 elements
// (bench/BenchSupport.h) in the Trailblazer dialect, written through the safe
// writer as File > Export does once the file is chosen: the sort of the
// devices and nets, the symbols, the nets in the *Seg form and the
// obstacles. Beside it, the floor of a file of that size: its bytes read from
// the file system.
// bench-links: board_routing board_test_support board_shell resources_common resources_boardeditor Qt6::Gui
#include "bench/BenchSupport.h"
#include "board/routing/exchange/RouterExport.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Presenter.h"

namespace {

// Answers every dialog and message with its first button and waits for
// nothing: what the export tells of the board (the board of 100,000 elements
// has more devices than the sort takes) must not stop the measurement.
// QUORL_BENCH_MESSAGES=1 prints what was told.
class SilentPresenter final : public Presenter {
 public:
  void RunModalDialog(DialogRef dialog) override {
    if (std::getenv("QUORL_BENCH_MESSAGES")) std::fprintf(stderr, "dialog %d\n", int(GetDialogId(dialog)));
    DialogUserClickItem(dialog, 1);
  }
  int16_t ShowMessageBox(const MessageBoxRequest& request) override {
    if (std::getenv("QUORL_BENCH_MESSAGES")) std::fprintf(stderr, "%s\n", request.text.c_str());
    return 1;
  }
  void StatusMessageChanged(const StatusMessageState&) override {}
  void Delay(int32_t) override {}
};

void Sizes(benchmark::internal::Benchmark* b) { b->ArgName("elements")->Arg(20000)->Arg(100000); }

void BM_Export(benchmark::State& state) {
  bench::Board(state.range(0));
  const std::string path = bench::PathIn("board.TBS");
  FSSpec spec = bench::SpecOf(path);
  for (auto _ : state)
    if (!ExportRouterFile(&spec, false)) state.SkipWithError("export failed");
  bench::CountBytes(state, path);
}

void BM_ReadBytes(benchmark::State& state) {
  bench::Board(state.range(0));
  const std::string path = bench::PathIn("floor.TBS");
  FSSpec spec = bench::SpecOf(path);
  if (!ExportRouterFile(&spec, false)) state.SkipWithError("export failed");
  bench::MeasureReadFloor(state, path);
}

BENCHMARK(BM_Export)->Apply(Sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytes)->Apply(Sizes)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  static SilentPresenter presenter;
  return bench::Main(argc, argv, [] { SetPresenter(&presenter); });
}
