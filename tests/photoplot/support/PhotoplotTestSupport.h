// What the photoplotter's tests share: the board editing fixture with the
// photoplotter's resources and file types, the Gerber output's state put
// back to its start values around every test, the text a writer sends to a
// file, small designs built in code, and gerbv as the independent reader of
// the files written (its picture of a file, and what it says on standard
// error), its pictures compared with the shared picture checks
// (tests/support/PictureChecks.h).
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <QStringList>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "board/database/connectivity/NetDrawing.h"
#include "board/database/connectivity/NetStore.h"
#include "board/shell/app/AppStartup.h"
#include "photoplot/apertures/ApertureDialog.h"
#include "photoplot/apertures/ApertureTable.h"
#include "photoplot/gerber/GerberHeader.h"
#include "photoplot/gerber/GerberOptions.h"
#include "photoplot/gerber/GerberShapes.h"
#include "photoplot/gerber/GerberStream.h"
#include "photoplot/hooks/PhotoplotHooks.h"
#include "photoplot/job/PhotoplotJob.h"
#include "photoplot/shapes/GerberLayer.h"
#include "platform/core/Resources.h"
#include "platform/testing/ScriptedFiles.h"
#include "tests/board/support/EditingTestSupport.h"
#include "tests/support/PictureChecks.h"
#include "tests/support/PlotChecks.h"
#include "tests/support/ToolRun.h"

namespace photoplot_test {

using editing_test::Box;
using editing_test::Element;
using editing_test::Pt;
using picture_checks::InkBounds;
using picture_checks::InkFarFrom;
using picture_checks::IsInk;
using plot_checks::Occurrences;

// Every start value the Gerber output and the aperture table have at the
// start of the program.
inline void ResetPhotoplotState() {
  InitApertureTable(&gApertureTable);
  gApertureDialogTable = gApertureTable;
  gSingleApertureMode = false;
  gFillPadCenters = false;
  gGerberToFile = true;
  gCombineFlashDraw = false;
  gGerberTerse = true;
  gPlotOrigin = Point{0, 0};
  gPlotFile = nullptr;
  gPlotOutputFailed = false;
  gDcodePending = false;
  gPendingDcodeLine[0] = 0;
  gPlotLineBuffer[0] = 0;
  gGerberWritingOn = false;
  gPlotColumn = 0;
  gPlotFreeBytes = 0;
  gPlotDiscNumber = 1;
  gPlotToolNumber = 1;
  gPlotSpec = FSSpec{};
  StringToPStr("TEST", gPlotDesignName);
  gRS274XOutput = false;
  gGerberPolarity = 0;
  ResetGerberModalXY();
  SetPenFromSize(10);
  gElementMatches = gSpokeMatch = false;
  gMatchMode = true;
  gAperturePosition = kFirstAperturePosition;
  gSelectedPosition = kFirstAperturePosition;
  gLogPending = false;
  gPhotoplotHooks.selectOutputTools = nullptr;
  gPhotoplotHooks.photoplotMenuBar = nullptr;
}

// What gerbv made of some files: its exit code, what it wrote on standard
// error, and its picture.
struct GerbvPicture {
  int exitCode = -1;
  std::string errors;
  QImage image;
};

// The window gerbv draws: board mils from (left, top) to (right, bottom),
// one pixel a mil. Board v grows downwards and Gerber Y upwards, and the
// board datum is the design's second datum point.
struct BoardWindow {
  int left, top, right, bottom;
};

inline GerbvPicture RenderWithGerbv(const std::vector<std::string>& files, const std::string& png, BoardWindow w,
                                    Point datum = Point{0, 0}) {
  GerbvPicture result;
  // Gerber X = h - datum h, Y = datum v - v; the window's lower left corner
  // is (left, bottom) on the board.
  double x0 = (w.left - datum.h) / 1000.0, y0 = (datum.v - w.bottom) / 1000.0;
  double wi = (w.right - w.left) / 1000.0, hi = (w.bottom - w.top) / 1000.0;
  char origin[64], window[64];
  std::snprintf(origin, sizeof origin, "--origin=%.3fx%.3f", x0, y0);
  std::snprintf(window, sizeof window, "--window_inch=%.3fx%.3f", wi, hi);
  QStringList args{
      "-x",      "png", "-o",       QString::fromStdString(png), "--dpi=1000", "-B", "0", origin, window, "-b",
      "#FFFFFF", "-f",  "#000000FF"};
  for (const std::string& f : files) args << QString::fromStdString(f);
  tool_run::Run run = tool_run::RunTool("gerbv", args);
  result.exitCode = run.exitCode;
  result.errors = run.errors;
  result.image.load(QString::fromStdString(png));
  return result;
}

// The coordinates (X, Y) of the records of a code ("D0[12]" moves and
// draws, "D03" flashes), in order.
inline std::vector<std::pair<int, int>> RecordPoints(const std::string& text, const std::string& code) {
  std::vector<std::pair<int, int>> points;
  std::regex record("X(-?\\d+)Y(-?\\d+)" + code);
  for (std::sregex_iterator it(text.begin(), text.end(), record), end; it != end; ++it)
    points.emplace_back(std::stoi((*it)[1]), std::stoi((*it)[2]));
  return points;
}

// The RS-274X header a reader makes of the last aperture listing of a log:
// the apertures an RS-274-D file selects, by the sizes and shapes listed.
inline std::string HeaderFromListing(std::string log) {
  size_t last = log.rfind("<<<<<<<< APERTURE TABLE");
  if (last != std::string::npos) log = log.substr(last);
  std::string header = "%FSLAX23Y23*%\r\n%MOIN*%\r\n";
  std::regex line("D(\\d+)\t(\\d+)H\t(\\d+)V\t([A-Za-z ]+)\t");
  auto inches = [](const std::string& mils) {
    char text[16];
    std::snprintf(text, sizeof text, "%.3f", std::stoi(mils) / 1000.0);
    return std::string(text);
  };
  for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it) {
    std::string code = (*it)[1], h = inches((*it)[2]), v = inches((*it)[3]), name = (*it)[4];
    std::string shape = name == "Round" ? "C," + h : (name == "Oval" ? "O," : "R,") + h + "X" + v;
    header += "%ADD" + code + shape + "*%\r\n";
  }
  return header;
}

class PhotoplotTest : public editing_test::EditingTest {
 protected:
  void SetUp() override {
    EditingTest::SetUp();
    SetResourceProgram("photoplotter");
    SetResourceBaseProgram("boardeditor");
    RegisterBoardFileTypes();
    RegisterPhotoplotFileTypes();
    ResetPhotoplotState();
  }
  void TearDown() override {
    ResetPhotoplotState();
    EditingTest::TearDown();
  }

  // Films with the RS-274X header and D-codes in sequence from the table's
  // first position (up to 249), as gerbv reads them alone.
  static void UseRs274XFilms() {
    gDesignDefaults->photoRS274XHeader = 1;
    gDesignDefaults->photoSequentialDCodes = 1;
    gDesignDefaults->photoTopDCode = 249;
  }

  // What the writers send to a file while `write` runs: the output state as
  // the job sets it, with plenty of room on the volume.
  std::string Capture(const std::function<void()>& write) {
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File("capture.gbr"), &spec);
    PlotOutputFile file;
    EXPECT_EQ(BeginPlotOutput(&file, &spec), noErr);
    gPlotFile = &file;
    gPlotSpec = spec;
    gPlotFreeBytes = int64_t(1) << 30;
    gGerberWritingOn = true;
    gPlotOutputFailed = false;
    write();
    EXPECT_EQ(FinishPlotOutput(&file, true), noErr);
    gPlotFile = nullptr;
    return testing_platform::ReadWholeFile(scratch_.File("capture.gbr"));
  }

  // A new current design with no windows.
  DesignRecord* NewDesign() {
    DesignRecord* d = NewBareDesign();
    if (d) d->datums[1] = Point{0, 0};
    return d;
  }

  // Makes a Gerber text file of its own and has gerbv read it: no complaint
  // and a picture.
  GerbvPicture Gerbv(const std::string& gerberPath, BoardWindow window) {
    return RenderWithGerbv({gerberPath}, gerberPath + ".png", window);
  }

  // Every Gerber file under the scratch folder is read by gerbv without a
  // word; an RS-274-D file with the apertures of the log beside it.
  void ExpectGerbvReadsEveryFile() {
    namespace fs = std::filesystem;
    for (const auto& entry : fs::recursive_directory_iterator(scratch_.Path())) {
      if (entry.path().extension() != ".gbr") continue;
      std::string path = entry.path().string();
      std::string text = testing_platform::ReadWholeFile(path);
      if (text.find("%FS") == std::string::npos) {
        std::string log;
        for (const auto& other : fs::directory_iterator(entry.path().parent_path()))
          if (other.path().filename().string().rfind("AprtLOG_", 0) == 0)
            log = testing_platform::ReadWholeFile(other.path().string());
        path = path + ".with_listing";
        testing_platform::WriteWholeFile(path, HeaderFromListing(log) + text);
      }
      GerbvPicture p = RenderWithGerbv({path}, path + ".png", BoardWindow{0, 0, 100, 100});
      EXPECT_EQ(p.exitCode, 0) << entry.path();
      EXPECT_EQ(p.errors, "") << entry.path();
    }
  }

  // An aperture at a table position on every layer.
  static void SetAperture(int16_t position, int16_t first, int16_t second, int16_t style, int16_t draw,
                          uint32_t layers = kAllLayers) {
    ApertureAt(gApertureTable, position) = ApertureEntry{first, second, style, draw, layers};
  }

  // A net with one link between two points: a trace on the layer, w wide,
  // through the corners.
  static LinkRecord* AddTrace(DesignRecord* design, Point from, Point to, int16_t width, int16_t layer,
                              std::vector<TrackCorner> corners = {}) {
    NetRecord* net = NewNet(design->netStore);
    EXPECT_NE(net, nullptr);
    StoreLayerSet(net->layers, LoadLayerSet(net->layers) | LayerBit(layer));
    for (const TrackCorner& c : corners)
      StoreLayerSet(net->layers, LoadLayerSet(net->layers) | LayerBit(c.track.layer));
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
    if (corners.empty()) {
      BitSet(link->flags, kLinkStraightBit);
    } else {
      link->cornerCount = int16_t(corners.size());
      link->corners = NewHandleInZone(gApplicationZone, int32_t(corners.size()) * kCornerSize, true);
      std::memcpy(HandleAs<TrackCorner>(link->corners), corners.data(), corners.size() * sizeof(TrackCorner));
    }
    return link;
  }

  // A via of the stack at the point: a net with one via tie.
  static TieRecord* AddVia(DesignRecord* design, Point at, int16_t stack) {
    NetRecord* net = NewNet(design->netStore);
    EXPECT_NE(net, nullptr);
    TieRecord* tie = InitTieRecord(net->ties);
    tie->kind = kTieVia;
    tie->viaStack = stack;
    tie->point = at;
    BitSet(tie->viaFlags, kTieViaStackBit);
    return tie;
  }
  // The pad of a via stack on a layer.
  static void SetViaPad(DesignRecord* design, int16_t stack, int16_t layer, DesignElement pad) {
    pad.layer = layer;
    design->viaStacks[stack][layer - 1] = pad;
  }

  testing_platform::ScratchFolder scratch_{true};
  testing_platform::ScriptedFiles files_{&presenter_};
};

}  // namespace photoplot_test
