// What the pen plot's tests share: the board editing fixture with the plot
// commands installed and the plotter settings at their start values, the
// text the plot writes while a piece of code runs, the fixture design
// "PENPLOT" built in code, and the checks of plot files
// (tests/support/PlotChecks.h: the plot's lines, hp2xx's picture of a file).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "board/database/connectivity/NetStore.h"
#include "board/outputs/hooks/OutputHooks.h"
#include "board/outputs/penplot/PenPlotJob.h"
#include "board/outputs/penplot/PlotChannel.h"
#include "board/outputs/penplot/PlotCurves.h"
#include "board/outputs/penplot/PlotLanguage.h"
#include "board/outputs/penplot/PlotShapes.h"
#include "board/outputs/penplot/PlotText.h"
#include "board/outputs/penplot/PlotterDialogs.h"
#include "board/outputs/penplot/PlotterSettings.h"
#include "board/outputs/reports/ReportOutput.h"
#include "board/shell/app/AppStartup.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/FileMenu.h"
#include "platform/testing/ScriptedFiles.h"
#include "tests/board/support/DesignFixture.h"
#include "tests/board/support/EditingTestSupport.h"
#include "tests/support/PlotChecks.h"

namespace penplot_test {

using editing_test::Element;
using editing_test::Pt;

inline void ResetPlotState() {
  InitPlotterSettings(&gPlotterSettings);
  gPenPlotLineBuffer.clear();
  gPenPlotColumn = 0;
  gPenPlotToolNumber = 0;
  gPenPlotDesignName = "TEST";
  gPenPlotOrigin = Point{0, 0};
  gPlotOutputFailed = false;
  gPlotRangeExceeded = false;
  gPlotToFile = 0;
  gPlotDiscNumber = 1;
  gBoardShellHooks.plotToolsCommand = nullptr;
  gOutputHooks.plotImagingOptions = nullptr;
  gOutputHooks.selectPlotTools = nullptr;
  ResetPlotProgressPoll();
}

using plot_checks::Hp2xxPicture;
using plot_checks::Occurrences;
using plot_checks::PlotLines;
using plot_checks::RenderWithHp2xx;

class PenPlotTest : public editing_test::EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    RegisterBoardFileTypes();
    InstallPenPlotCommands();
    ResetPlotState();
  }
  void TearDown() override {
    ClosePlotFile(false);
    ClosePlotProgress();
    ResetPlotState();
    EditingTest::TearDown();
  }

  // What the plot writes to a file while `write` runs, with output to the
  // file as a plot sets it, from the column given.
  std::string Capture(const std::function<void()>& write, int16_t column = 0) {
    gPenPlotColumn = column;
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File("capture.plt"), &spec);
    gPlotToFile = 1;
    EXPECT_EQ(OpenPlotFile(&spec), noErr);
    gPlotOutputFailed = false;
    write();
    EXPECT_EQ(ClosePlotFile(true), noErr);
    return testing_platform::ReadWholeFile(scratch_.File("capture.plt"));
  }

  // Plot settings of one layer as the plot job sets them: language, ratio,
  // mirror and pen width.
  static void UsePen(int16_t language, int16_t ratio, int16_t pen, bool mirrored = true) {
    gPlotterSettings.plotterLanguage = language;
    gPlotterSettings.outputRatio = ratio;
    gPlotterSettings.mirrored = mirrored ? 1 : 0;
    gPlotterSettings.penWidth = pen;
    gPlotterSettings.strokeStep = int16_t(pen * 3 / 4);
    gPlotterSettings.halfPenWidth = int16_t(pen / 2);
  }

  // A new current design with no windows, its file in the scratch folder.
  DesignRecord* NewDesign(const char* file = "PENPLOT.QBD") {
    DesignRecord* d = NewBareDesign();
    if (d) {
      EXPECT_EQ(FSMakeFSSpec(scratch_.Path(), file, &d->fileSpec), noErr);
      std::memset(d->fabTools, 0, sizeof d->fabTools);
      d->showPlotDialogs = 0;
      d->plotOptionBits = 0;
      SetPlotOptionBit(&d->plotOptionBits, kPlotSinglePenBit, true);
    }
    return d;
  }

  static void EnableTool(DesignRecord* d, int tool, std::initializer_list<int> layers) {
    BitSet(d->fabTools[tool - 1].bits, 0);
    for (int layer : layers) BitSet(d->fabTools[tool - 1].bits, layer);
  }

  // A net with one straight link between two points on the layer, w wide.
  static LinkRecord* AddTrace(DesignRecord* design, Point from, Point to, int16_t width, int16_t layer) {
    NetRecord* net = NewNet(design->netStore);
    EXPECT_NE(net, nullptr);
    StoreLayerSet(net->layers, LoadLayerSet(net->layers) | LayerBit(layer));
    TieRecord* a = InitTieRecord(net->ties);
    a->point = from;
    int32_t ia = int32_t(a->ownIndex);
    TieRecord* b = InitTieRecord(net->ties);
    b->point = to;
    int32_t ib = int32_t(b->ownIndex);
    LinkRecord* link = InitLinkRecord(net->links);
    link->startTie = uint32_t(ia);
    link->endTie = uint32_t(ib);
    link->startPoint = from;
    link->endPoint = to;
    link->start = TrackEnd{width, layer, 0};
    link->end = TrackEnd{width, layer, 0};
    BitSet(link->flags, 3);  // one straight segment
    return link;
  }

  // The fixture design "PENPLOT": tool 1 on layers 2 and 3, tool 2 on
  // layer 3. Layer 2: a round pad with a hole, a square pad, an oblong pad,
  // a rectangular pad, a wide line, a trace and a text; layer 3: a hole, a
  // target, a circle, an arc, a thermal ring, a filled triangle and a drill
  // marker.
  DesignRecord* FixtureDesign() {
    DesignRecord* d = NewDesign();
    EnableTool(d, 1, {2, 3});
    EnableTool(d, 2, {3});
    elements2_ = {Element(1, Pt(1000, 1000), 60, 30, 60), Element(4, Pt(1000, 1300), 50, 0, 50),
                  Element(2, Pt(1300, 1000), 40, 0, 80), Element(5, Pt(1300, 1300), 30, 0, 90),
                  Element(7, Pt(1600, 1000), 30, 300, 0)};
    elements3_ = {Element(12, Pt(1000, 1000), 0, 40),         Element(18, Pt(1000, 1300), 60),
                  Element(49, Pt(1270, 970), 8, 60, 60),      Element(33, Pt(1300, 1300), 10, 0, 0, 0, 180),
                  Element(45, Pt(1600, 1000), 80, 0, 80, 10), Element(55, Pt(1600, 1300), 0, 40, 40, 0, 4)};
    for (DesignElement& e : elements3_) e.layer = 3;
    // The arc: a half circle from 0 degrees over a 60 box; the triangle.
    elements3_[3].param[3] = 0;
    elements3_[3].bounds = editing_test::Box(1270, 1270, 1330, 1330);
    DesignElement triangle = Element(38, Pt(1500, 1500), 10, 80, 80, 0, 0, 3);
    triangle.bounds = editing_test::Box(1500, 1500, 1580, 1580);
    elements3_.push_back(triangle);
    for (const DesignElement& e : elements2_) AddObject(d, {e});
    for (const DesignElement& e : elements3_) AddObject(d, {e});
    AddTrace(d, Pt(700, 700), Pt(700, 1500), 12, 2);
    TextStyle* style = design_fixture::AddStyle(d, 60, 0);
    AddText(d, "PEN 25", Pt(1800, 800), 2, kTextFreeDrawing, 0, true, style);
    return d;
  }

  // Answers the save dialog of one tool's file with a file of the folder.
  testing_platform::FileAnswer& SavePlotAs(const std::string& path) {
    return files_.SaveFile(path).ExpectPrompt("Save Plotter File As:").ExpectFilters({"Plotter File"});
  }

  std::vector<DesignElement> elements2_, elements3_;
  testing_platform::ScratchFolder scratch_{true};
  testing_platform::ScriptedFiles files_{&presenter_};
};

}  // namespace penplot_test
