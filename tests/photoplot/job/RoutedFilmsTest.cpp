// The films of a routed board as gerbv reads them: the generated 200-net
// board with every connection a rat line, routed, photoplotted with the top
// copper tool (through pads, top traces, surface-mount pads) and the bottom
// one (through pads, bottom traces). gerbv's own RS-274X export of each film
// gives its flashes and draws; every trace drawn on a film ends on copper
// flashed on that film (a pad of that side, or a via, which both films
// flash), so no trace stops under a pad of the other side, and a change of
// layer shows on both films.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>

#include "board/routing/router/Autorouter.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "photoplot/job/ApertureCompiler.h"
#include "tests/board/support/BoardGenerator.h"
#include "tests/photoplot/support/PhotoplotTestSupport.h"

namespace {

using photoplot_test::PhotoplotTest;

// A film as gerbv exports it: its flashes (centre and the aperture's reach
// from it) and the ends of its traces: gerbv writes every drawn segment as a
// move and a draw, so a trace's end is a point that one segment alone ends
// at (a trace's corners join two), in mils.
struct Film {
  struct Flash {
    double x, y, reach;
  };
  std::vector<Flash> flashes;
  std::vector<std::pair<int64_t, int64_t>> traceEnds;
};

// gerbv writes %FSLAX36Y36*% in inches, an aperture as %ADDnnC,d*% or
// %ADDnnR,wXh*% (or O), a selection as G54Dnn, and a record as
// G01X...Y...Dnn, each coordinate given.
Film ReadExport(const std::string& text) {
  Film film;
  std::map<int, double> reach;
  std::map<std::pair<int64_t, int64_t>, int32_t> segmentsAt;
  std::istringstream in(text);
  std::string line;
  int current = 0;
  std::pair<int64_t, int64_t> from{0, 0};
  while (std::getline(in, line)) {
    int code = 0, op = 0;
    double w = 0, h = 0;
    long long x = 0, y = 0;
    char shape = 0;
    if (std::sscanf(line.c_str(), "%%ADD%d%c,%lfX%lf", &code, &shape, &w, &h) >= 3) {
      reach[code] = 1000 * std::max(w, h) / 2;
    } else if (std::sscanf(line.c_str(), "G54D%d", &code) == 1) {
      current = code;
    } else if (std::sscanf(line.c_str(), "G01X%lldY%lldD%d", &x, &y, &op) == 3) {
      const std::pair<int64_t, int64_t> at{std::llround(x / 1000.0), std::llround(y / 1000.0)};
      if (op == 3) film.flashes.push_back({double(at.first), double(at.second), reach[current]});
      if (op == 1 && at != from) {  // a dot drawn in place is copper of its own
        ++segmentsAt[from];
        ++segmentsAt[at];
      }
      from = at;
    }
  }
  for (const auto& [at, count] : segmentsAt)
    if (count == 1) film.traceEnds.push_back(at);
  return film;
}

class RoutedFilms : public PhotoplotTest {
 protected:
  void SetUp() override {
    PhotoplotTest::SetUp();
    UseRs274XFilms();
  }
  void TearDown() override {
    FreeLinkRouteBuffers();
    PhotoplotTest::TearDown();
  }
};

TEST_F(RoutedFilms, EveryTraceEndsOnCopperItsFilmFlashes) {
  if (!tool_run::Have("gerbv")) GTEST_FAIL() << "scripts/setup.sh installs gerbv";
  DesignRecord* g = NewDesign();
  ASSERT_NE(g, nullptr);
  board_generator::Options options;
  options.elements = 3000;
  options.nets = 200;
  options.unroutedPercent = 100;
  ASSERT_TRUE(board_generator::GenerateBoard(g, options));
  ASSERT_EQ(FSMakeFSSpec(scratch_.Path(), "ROUTED.QBD", &g->fileSpec), noErr);
  g->datums[1] = Point{0, 0};
  board_generator::UseCopperTools(g);
  gCurrentDesign = g;
  gTraceAvoidance = 1;
  RunRouter();
  ASSERT_GT(gRouterRunCounts.attempted - gRouterRunCounts.stopped, 100);

  CompileApertureList(true);
  presenter_.ExpectDialog(kConfirmDialogId).Hit(1);
  presenter_.ExpectDialog(kPlotOriginDialogId).Hit(kPlotOriginOk);
  presenter_.ExpectDialog(kConfirmDialogId).Hit(2);
  files_.SaveFile(scratch_.File("GrbT1_ROUTED.gbr"));
  DoGeneratePhotoplotCommand(kDesignWindowKind);
  ASSERT_TRUE(files_.Clean()) << files_.Report();

  for (const char* name : {"GrbT1_ROUTED.gbr", "GrbT2_ROUTED.gbr"}) {
    SCOPED_TRACE(name);
    const std::string path = scratch_.File(name), exported = path + ".gbx";
    tool_run::Run run = tool_run::RunTool(
        "gerbv", {"-x", "rs274x", "-o", QString::fromStdString(exported), QString::fromStdString(path)});
    ASSERT_EQ(run.exitCode, 0) << run.errors;
    EXPECT_EQ(run.errors, "");
    const Film film = ReadExport(testing_platform::ReadWholeFile(exported));
    ASSERT_GT(film.flashes.size(), 100u);
    ASSERT_FALSE(film.traceEnds.empty());
    std::string open;
    for (auto [x, y] : film.traceEnds) {
      bool onCopper = false;
      for (const Film::Flash& f : film.flashes)
        onCopper = onCopper || std::hypot(f.x - double(x), f.y - double(y)) <= f.reach + 1;
      if (!onCopper) open += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
    EXPECT_EQ(open, "") << "of " << film.traceEnds.size() << " trace ends";
  }
}

}  // namespace
