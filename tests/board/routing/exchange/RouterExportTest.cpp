// The router file of the small router board (tests/board/support/
// RouterBoardFixture.h): the hand-written golden files of both dialects, the
// layer limits, the format errors written into the file, the "*NET" form,
// the obstacles' outlines, and a round trip through the results reader and
// the route import.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetStore.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/routing/exchange/RouteCommands.h"
#include "board/routing/exchange/RouteImport.h"
#include "board/routing/exchange/RouterExport.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/BuiltInTables.h"
#include "kit/BitStrings.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Events.h"
#include "tests/board/support/NetFixtures.h"
#include "tests/board/support/RouterBoardFixture.h"
#include "tests/board/support/ShellTestSupport.h"

namespace {

using testing_platform::ReadWholeFile;
using testing_platform::ScriptedPresenter;

// Builds the small router board, exports it with ExportRouterFile and checks the bytes of the
// file, the message boxes and what the export changed in the design. The fixture owns one
// TestBoard at a time, and its Export helper writes to a scratch file and reads it back. Tests
// that need another board drop the old one first, then build, change the design and export, in
// that order. Further tests call the tie pin and arc helpers directly. For the round trip
// ResultsWriter turns an exported file into a results file, and Describe puts the nets into a text
// that can be compared.
constexpr const char* kHeader[] = {"*TRACKER", "*VERSION 5.1", "*GRID 1500", "*VGRID 0", "*USER 60", "*DISPLAY 60"};

std::string Lines(std::initializer_list<std::string> lines) {
  std::string out;
  // The last line gets its line end too, so a text that follows starts on a line of its own.
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

// The texts of the message boxes shown.
std::vector<std::string> Alerts(const ScriptedPresenter& presenter) {
  std::vector<std::string> texts;
  for (const auto& m : presenter.Messages()) texts.push_back(m.request.text);
  return texts;
}

std::string Golden(const std::string& name) { return ReadWholeFile(testing_platform::FixturePath("router/" + name)); }

class RouterExportTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    InitSineTable();
    // The board is made after the base class has set up and dropped in TearDown before the base
    // class cleans up, so it lives wholly inside the shell's set-up.
    board_ = std::make_unique<TestBoard>();
    InstallLogHooks();
    gRatsNestLayer = router_fixture::kRatsLayer;
  }
  void TearDown() override {
    // The Control key changes the form of the nets in the file. It is released here so that a test
    // which holds it down can't affect the next one.
    UserKeyState(kVKControl, false);
    board_.reset();
    ShellTest::TearDown();
  }
  DesignRecord* Design() { return board_->Design(); }
  // Exports the current design; the file's bytes.
  std::string Export(bool tracker, bool expectWritten = true) {
    // The bytes are read whatever the export answered. A caller that expects a refusal passes
    // false and gets back what was in the file before.
    FSSpec spec{};
    FSMakeFSSpecFromPath(scratch_.File("board.TBS"), &spec);
    EXPECT_EQ(ExportRouterFile(&spec, tracker), expectWritten);
    return ReadWholeFile(scratch_.File("board.TBS"));
  }
  static std::string Reference(Handle object) {
    Str255 text;
    // The name is looked up in the current design's label pool, so the object must belong to the
    // current design.
    GetNameEntryPString(HandleAs<DesignObject>(object)->refDes, gCurrentDesign->labelPool, text);
    return PStrToString(text);
  }
  std::unique_ptr<TestBoard> board_;
};

TEST_F(RouterExportTest, GoldenFilesOfBothDialects) {
  for (bool tracker : {true, false}) {
    // Assigning the new board directly would construct it before the old one is destroyed. The
    // reset puts the destruction first.
    board_.reset();
    board_ = std::make_unique<TestBoard>();
    // The second argument adds a third routing layer, which Trailblazer takes and Tracker refuses.
    router_fixture::Board b = router_fixture::BuildBoard(Design(), !tracker);
    ScriptedPresenter presenter;  // nothing to tell
    EXPECT_EQ(Export(tracker), Golden(tracker ? "tracker.TBS" : "trailblazer.TBS"));
    EXPECT_TRUE(presenter.Clean()) << presenter.Report();

    // What the export changed stays in the design, which must be saved again.
    EXPECT_TRUE(BitTst(Design()->designFlags, 0));
    EXPECT_EQ(Reference(b.mh), "#HDW1");
    std::vector<Handle> order;
    for (Handle h = Design()->objectListHead; h; h = HandleAs<DesignObject>(h)->next) order.push_back(h);
    // The object list itself is put in order, not just the text of the file: the handles are now
    // linked in the order in which the export wants them.
    EXPECT_EQ(order, (std::vector<Handle>{b.area, b.mh, b.j1, b.keepIn, b.r10, b.u1, b.u2}));
    const DesignElement* outline = HandleAs<DesignElement>(HandleAs<DesignObject>(b.keepIn)->elements);
    const int16_t kinds[] = {56, 58, 58, 56};
    // Points are given as v, h. The four elements run round the outline, each starting where the
    // one before it ends, apart from a gap of 5: the first ends at (0, 5000), the second starts at
    // (5, 5000). So small a gap is accepted.
    const Point starts[] = {Pt(0, 0), Pt(5, 5000), Pt(4000, 5000), Pt(4000, 0)};
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(outline[k].kind, kinds[k]) << k;
      EXPECT_EQ(outline[k].point.v, starts[k].v) << k;
      EXPECT_EQ(outline[k].point.h, starts[k].h) << k;
    }
    // param[1] is the horizontal way from the element's start: from (4000, 5000) to (4000, 0) it
    // is -5000.
    EXPECT_EQ(outline[2].param[1], -5000);
  }
}

TEST_F(RouterExportTest, ASortedBoardIsLeftUnchanged) {
  router_fixture::BuildBoard(Design());
  // The first export names the hole "#HDW1", which the second sorts first.
  Export(true);
  Export(true);
  // The first two exports still change the design and set its flag. It must be cleared here, or
  // the check at the end would see their mark and not the third export's.
  MarkDesignClean();
  // The third finds everything in order: nothing to save.
  EXPECT_EQ(Export(true), Golden("tracker.TBS"));
  EXPECT_FALSE(BitTst(Design()->designFlags, 0));
}

TEST_F(RouterExportTest, RoutingLayersOutsideTheDialectsLimitsGiveTheHeaderAlone) {
  // One way of breaking a dialect's limit: layers changes a freshly built design, and alert is the
  // message that must follow.
  struct Case {
    const char* what;
    bool tracker;
    std::function<void(DesignRecord*)> layers;
    std::string alert;
  };
  const Case cases[] = {
      {"none enabled", true, [](DesignRecord* g) { std::memset(g->allowedTraceLayers, 0, 4); },
       "Atleast one [1] layer must be enabled for routing!!"},
      {"three for Tracker", true, [](DesignRecord* g) { BitSet(g->allowedTraceLayers, 3); },
       "TRACKER will not accept more than 2 Route layers!!"},
      {"seventeen for Trailblazer", false,
       [](DesignRecord* g) {
         // Types 5..20 at positions 1..16, and type 5 again at 17: every
         // enabled position counts.
         for (int p = 1; p <= 17; ++p) g->layerAttributes[p - 1] = int16_t(p <= 16 ? p + 4 : 5);
         std::memset(g->allowedTraceLayers, 0xFF, 4);
       },
       "TRAILBLAZER will not accept more than 16 Route layers!!"},
  };
  for (const Case& c : cases) {
    board_.reset();
    board_ = std::make_unique<TestBoard>();
    router_fixture::BuildBoard(Design());
    // This must come after BuildBoard, which sets up the layers that the case then changes.
    c.layers(Design());
    ScriptedPresenter presenter;
    std::string expected = Lines({kHeader[0], kHeader[1], kHeader[2], kHeader[3], kHeader[4], kHeader[5]});
    // 8 is the length of "*TRACKER"; the other five header lines are the same in both dialects.
    if (!c.tracker) expected.replace(0, 8, "*TRAILBLAZER");
    // Export expects true here: the refusal shows in the message and in the file that ends after
    // its header, not in the result.
    EXPECT_EQ(Export(c.tracker), expected) << c.what;
    EXPECT_EQ(Alerts(presenter), std::vector<std::string>{c.alert}) << c.what;
  }
}

TEST_F(RouterExportTest, OneRoutingLayerAndNoObjects) {
  router_fixture::BuildBoard(Design());
  // Bit 1 is the second position, so one routing layer is left. Its traces stay in the design,
  // which is what the check for layer 0 needs.
  BitClr(Design()->allowedTraceLayers, 1);
  const std::string text = Export(true);
  EXPECT_NE(text.find("*LAYER 1\r\n*VIA 1\r\n*START\r\n*LAYER \"Top Signa\" Space 600 600 600\r\n"
                      "*VIA 1 Layer=1 Shape=ROUND  W:3000\r\n*THRU 1 Layer=1 Shape=ROUND W:7500\r\n"),
            std::string::npos)
      << text;
  // A trace on the layer no longer routed goes out on router layer 0.
  EXPECT_NE(text.find(" L:0 W:15 [96000,90000] [126000,120000]\r\n"), std::string::npos) << text;

  board_.reset();
  board_ = std::make_unique<TestBoard>();
  // Layers alone, without objects or nets: the export gets through the layer list and then has no
  // records to write.
  router_fixture::SetLayers(Design());
  // The failure goes into the file as its last text, without a line end, and the export still
  // reports that it wrote the file.
  EXPECT_EQ(Export(true),
            Lines({kHeader[0], kHeader[1], kHeader[2], kHeader[3], kHeader[4], kHeader[5], "*LAYER 2", "*VIA 1",
                   "*START", "*LAYER \"Top Signa\" Space 600 600 600", "*LAYER \"L2\" Space 600 600 600"}) +
                "Failed to build TRACKER records");
}

TEST_F(RouterExportTest, TheSaveDialogsOfferTheDesignsNameWithoutItsExtension) {
  router_fixture::BuildBoard(Design(), true);
  ScriptedPresenter presenter;
  testing_platform::ScriptedFiles files(&presenter);
  // The expected dialogs are scripted before the command runs, because the command asks for the
  // file name while it is being carried out.
  files.SaveFile(scratch_.File("untitled.TBS"))
      .ExpectPrompt("Save As Trailblazer Doc")
      .ExpectName("Untitled")
      .ExpectFilters({"Trailblazer Doc"});
  // 2239 is the Trailblazer command and 2240 the Tracker one. The board has three routing layers,
  // so only the first gives a complete file.
  RouterExportCommand(2239);
  // A design with a file: the router file is not offered the design file's
  // own name.
  FSMakeFSSpecFromPath(scratch_.File("board.QBD"), &Design()->fileSpec);
  files.SaveFile(scratch_.File("board.TBS"))
      .ExpectPrompt("Save As Tracker Doc")
      .ExpectName("board")
      .ExpectFilters({"Tracker Doc"});
  RouterExportCommand(2240);
  EXPECT_TRUE(files.Clean()) << files.Report();
  // rfind with position 0 can match only at the very start, so this checks the first line without
  // searching the rest.
  EXPECT_EQ(ReadWholeFile(scratch_.File("untitled.TBS")).rfind("*TRAILBLAZER\r\n", 0), 0u);
  // Three routing layers are too many for Tracker: the header alone.
  EXPECT_EQ(ReadWholeFile(scratch_.File("board.TBS")).size(), 69u);
  EXPECT_EQ(Alerts(presenter), std::vector<std::string>{"TRACKER will not accept more than 2 Route layers!!"});
}

TEST_F(RouterExportTest, AVolumeTooFullLeavesTheOldFileAndSaysSo) {
  router_fixture::BuildBoard(Design());
  testing_platform::WriteWholeFile(scratch_.File("board.TBS"), "the old file");
  ScriptedPresenter presenter;
  {
    // The shortage holds until the end of this block, so both the export and the reading back
    // happen under it.
    testing_platform::FixedFreeBytes full(1500);
    // The old contents must come back whole: an export that fails for want of space may not have
    // cut or replaced the file.
    EXPECT_EQ(Export(true, false), "the old file");
  }
  EXPECT_EQ(Alerts(presenter), std::vector<std::string>{"An error in the output document has "
                                                        "occurred and it is not complete!!"});
}

TEST_F(RouterExportTest, ALongFileNameIsCutOnlyWhenTheUserAgrees) {
  router_fixture::BuildBoard(Design());
  const std::string name = "a-router-file-with-a-long-name.TBS";  // 34 characters
  FSSpec spec{};
  FSMakeFSSpecFromPath(scratch_.File(name), &spec);
  // "NO" comes first because the file must not exist after it. After "YES" it would be there from
  // the earlier pass and the check would tell nothing.
  for (int16_t answer : {2, 1}) {  // "NO", then "YES"
    ScriptedPresenter presenter;
    presenter.ExpectDialog(kConfirmDialogId)
        .ExpectText(3,
                    "The number of characters has been reduced to * "
                    "a-router-file-with-a-long-nam * for this operation. Do you wish to "
                    "continue?")
        .Hit(answer);
    EXPECT_EQ(ExportRouterFile(&spec, true), answer == 1);
    EXPECT_TRUE(presenter.Clean()) << presenter.Report();
    // A refusal leaves no file behind, while agreement leaves one that this spec finds.
    EXPECT_EQ(FSpExists(&spec), answer == 1);
  }
}

TEST_F(RouterExportTest, LongAndReservedReferencesAreMarkedInTheFile) {
  router_fixture::Board b = router_fixture::BuildBoard(Design());
  // Eight characters are just allowed, nine are not. The period in "U1.A" is reserved, since it
  // parts the reference from the pin number in names such as U1.2.
  design_fixture::Intern(Design(), "ABCDEFGH", &HandleAs<DesignObject>(b.r10)->refDes);
  design_fixture::Intern(Design(), "U2345678X", &HandleAs<DesignObject>(b.u2)->refDes);
  design_fixture::Intern(Design(), "U1.A", &HandleAs<DesignObject>(b.u1)->refDes);
  ScriptedPresenter presenter;
  const std::string text = Export(true);
  // Two references are wrong but one message is shown. The details stand in the file, beside the
  // components they concern.
  EXPECT_EQ(Alerts(presenter), std::vector<std::string>{"Format errors were detected!! Examine "
                                                        "the output file for specific error "
                                                        "comments."});
  EXPECT_NE(text.find("*COMP ABCDEFGH [60000, 90000] Rot=0 Symbol=1\r\n"), std::string::npos);
  EXPECT_NE(text.find("*COMP U1.A [60000, 60000] Rot=0 Symbol=4\r\n>>>>>>U1.A<<<<<<<  -- Reference "
                      "designator contains reserved characters!!\r\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("*COMP >>>>>>U2345678X<<<<<<< MORE THAN EIGHT CHARACTERS NOT ALLOWED in TB "
                      "Format!!!! [120000, 60000] Rot=0 Symbol=4\r\n\r\n*Seg"),
            std::string::npos)
      << text;
}

TEST_F(RouterExportTest, ControlWritesEachPinsConnectionBackToTheFirstPin) {
  // The new tie joins pin 1 of J1 to VCC without a link. Its line below, "J1.1 U1.2", therefore
  // has no layer and no width, while U2.2, which has a link, gets "L:0 W:10".
  router_fixture::Board b = router_fixture::BuildBoard(Design());
  // A pin that no link reaches gets its connection, unrouted.
  cad_fixture::AddTie(Design(), b.vcc, kTiePin, b.j1, 1, Pt(2000, 3000));
  UserKeyState(kVKControl, true);
  const std::string text = Export(true);
  // Cuts out the text from the first "*NET" up to the first "*OBS", so the nets are compared whole
  // and nothing around them matters.
  const std::string nets = text.substr(text.find("*NET"), text.find("*OBS") - text.find("*NET"));
  // U1.1 is the first pin of GND, so the line starts at U2.1 and ends there. In SIG1 the trace
  // changes at [96000,90000] from layer 2 to layer 1 through a via, and from width 20 to 10. A "&"
  // carries a connection on to the next line.
  EXPECT_EQ(nets,
            "*NET \"GND\" W:12\r\n"
            "U2.1 L:1 W:12 &\r\n"
            " [117000,57000] [105000,57000] [102000,54000] [78000,54000] &\r\n"
            " [75000,57000] [63000,57000] U1.1\r\n"
            "\r\n"
            "*NET \"SIG1\" W:10\r\n"
            "J1.2 L:2 W:20 &\r\n"
            " [126000,120000] &\r\n"
            "[96000,90000] L:1 V:1  W:10 R10.2\r\n"
            "\r\n"
            "*NET \"VCC\" W:10\r\n"
            "U2.2 L:0 W:10 U1.2\r\n"
            "J1.1 U1.2\r\n"
            "\r\n");
}

TEST_F(RouterExportTest, ADeviceWithoutReferenceIsReportedAndItsPinLeftOut) {
  router_fixture::Board b = router_fixture::BuildBoard(Design());
  // An empty name entry takes the reference away. The bounds set next are top, left, bottom,
  // right, and the first two come back in the log as V: 970 and H: 1970.
  HandleAs<DesignObject>(b.u2)->refDes = NameEntry{};
  HandleAs<DesignObject>(b.u2)->bounds = Rect{970, 1970, 1130, 2030};
  ScriptedPresenter presenter;
  presenter.ExpectDialog(kConfirmDialogId).Hit(1);  // "Bal. To Log": the rest goes to the log
  const std::string text = Export(true);
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  // The trace follows straight after "P:U1.1": the pin of the nameless device has no line, but the
  // trace that leads to it is kept.
  EXPECT_NE(text.find("*Seg \"GND\" W:12\r\nP:U1.1\r\n L:1"), std::string::npos) << text;
  EXPECT_NE(ApplicationLogText().find("Device at H: 1970 V: 970 lacks a valid Reference Designator. Please fix this!"),
            std::string::npos)
      << ApplicationLogText();
}

TEST_F(RouterExportTest, TiePinsAreFoundByElementOrByPoint) {
  router_fixture::Board b = router_fixture::BuildBoard(Design());
  TieRecord tie{};
  tie.kind = kTiePin;
  tie.object = b.j1;
  Handle object = 0;
  int16_t pin = 0;
  Point at{};
  // Elements count from 1. Elements 1 and 2 are pins, 3 is the silk line, so element 4 is pin 3:
  // the pin number counts pins only and not elements.
  tie.element = 4;  // the thermal pad: the third router pin after the line
  ASSERT_TRUE(FindTiePin(tie, &object, &pin, &at));
  EXPECT_EQ(pin, 3);
  tie.element = 3;  // the silk line is no pin
  EXPECT_FALSE(FindTiePin(tie, &object, &pin, &at));
  // Element 0 means that no element is known, and the pin is then looked for by its point. The
  // match is exact: one unit off, as in the last check, finds nothing.
  tie.element = 0;
  tie.point = Pt(2000, 3200);
  ASSERT_TRUE(FindTiePin(tie, &object, &pin, &at));
  EXPECT_EQ(pin, 2);
  tie.point = Pt(2001, 3200);
  EXPECT_FALSE(FindTiePin(tie, &object, &pin, &at));
}

// ---- Obstacles ---------------------------------------------------------------------------------

TEST_F(RouterExportTest, ArcsAreSteppedByTheirRadius) {
  // step is the angle in degrees between two points, which gets smaller as the radius grows;
  // points counts both ends of the arc.
  struct Case {
    int16_t radius;
    int16_t start, sweep;
    int32_t step;
    size_t points;
  };
  const Case cases[] = {
      {3000, 0, 360, 8, 46},                           // a whole circle ends on its start
      {150, 0, 360, 24, 16},   {151, 0, 360, 16, 24},  // 22 steps end at 352: the end point is added
      {3000, 90, -100, 8, 14},                         // 12 steps back to 354, then -10
      {6000, 450, 30, 4, 9},
  };
  for (const Case& c : cases) {
    // The line width of 20 insets the oval by 10 on every side.
    const int16_t half = int16_t(c.radius + 10);
    const Rect bounds{int16_t(5000 - half), int16_t(8000 - half), int16_t(5000 + half), int16_t(8000 + half)};
    std::vector<Point> points;
    ArcToPoints(bounds, c.start, c.sweep, 20, &points);
    ASSERT_EQ(points.size(), c.points) << c.radius << " " << c.sweep;
    // Brings the start into 0..359, also for a negative one: 450 becomes 90. Seven steps of 4
    // degrees then reach 118, and the end at 120 makes the ninth point.
    const int32_t first = ((c.start % 360) + 360) % 360;
    const int32_t direction = c.sweep < 0 ? -1 : 1;
    Point expected{};
    // The last point is left out of the loop and checked on its own, because the final step may be
    // shorter than the others: from 354 to 350 it is 4 degrees and not 8.
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      PointOnCircle(Pt(5000, 8000), c.radius, c.radius, int16_t(first + direction * c.step * int32_t(i)), &expected);
      EXPECT_EQ(points[i].h, expected.h) << i;
      EXPECT_EQ(points[i].v, expected.v) << i;
    }
    PointOnCircle(Pt(5000, 8000), c.radius, c.radius, int16_t(first + c.sweep), &expected);
    EXPECT_EQ(points.back().h, expected.h);
    EXPECT_EQ(points.back().v, expected.v);
  }
}

TEST_F(RouterExportTest, AKeepInWithAWideGapIsRefusedAndWrittenAsItStands) {
  router_fixture::Board b = router_fixture::BuildBoard(Design());
  // The line from D to A stops 300 short of A.
  DesignElement* e = HandleAs<DesignElement>(HandleAs<DesignObject>(b.keepIn)->elements);
  // param[2] is the vertical way: from v 4000 the line now runs 3700 up to v 300, where 4000 would
  // close the outline.
  e[3].param[2] = -3700;
  ScriptedPresenter presenter;
  const std::string text = Export(true);
  EXPECT_EQ(Alerts(presenter), std::vector<std::string>{"Can not process Obstacles with gaps or "
                                                        "overlaps greater than 0.2 inches. "});
  // The file has 60 units for one of the design. The small gap of 5 shows as the step from 0 to
  // 300, the wide one of 300 as the step from 18000 to 0. Neither is closed once the outline is
  // refused.
  EXPECT_NE(text.find("*OBS KEEPIN L:1 W:600\r\n[0, 0] &\r\n[300000, 0] &\r\n[300000, 300] &\r\n"
                      "[300000, 240000] &\r\n[0, 240000] &\r\n[0, 18000] &\r\n[0, 0] \r\n"),
            std::string::npos)
      << text;
}

TEST_F(RouterExportTest, AnOvalAreaGivesItsPointsOnItsLayer) {
  // BuildObjects and not BuildBoard, since an obstacle is all that is looked at.
  router_fixture::Board b = router_fixture::BuildObjects(Design());
  DesignElement* e = HandleAs<DesignElement>(HandleAs<DesignObject>(b.area)->elements);
  e->kind = kOvalFrameKind;  // an oval in the same bounds, radius 200 x 100 less the width
  e->pinIndex = 3;
  e->layer = 2;
  const std::string text = Export(true);
  const size_t at = text.find("*OBS NOVIA L:2 W:600\r\n");
  ASSERT_NE(at, std::string::npos) << text;
  std::vector<Point> points;
  // The 10 is the line width, which the file gives as W:600. The points come from the same
  // function the export is measured by, so the check is about layer, scale and layout, not about
  // the arc itself.
  ArcToPoints(e->bounds, 0, 360, 10, &points);
  std::string expected = "*OBS NOVIA L:2 W:600\r\n";
  Point previous{-1, -1};
  for (size_t i = 0; i < points.size(); ++i) {
    // Neighbouring points can fall on the same whole coordinates. The file gives such a point
    // once, although the count at the end includes the repeats.
    if (points[i].h == previous.h && points[i].v == previous.v) continue;
    // The starting value of -1 marks that nothing has been written yet, so "&" stands between
    // points and not before the first.
    if (previous.h != -1) expected += "&\r\n";
    expected += "[" + std::to_string(points[i].h * 60) + ", " + std::to_string(points[i].v * 60) + "] ";
    previous = points[i];
  }
  // The two extra characters take in the line end, which proves that no further "&" follows the
  // last point.
  EXPECT_EQ(text.substr(at, expected.size() + 2), expected + "\r\n");
  EXPECT_EQ(points.size(), 24u);  // radius 195: 16 degrees, 22 steps and the end
}

// ---- Round trip ----------------------------------------------------------------------------------

// The router's part in a round trip, done by hand: every trace of the
// exported "*Seg" sections comes back as a routed connection between pins,
// chained through the vias on its way, in the results file's own form.
class ResultsWriter {
 public:
  explicit ResultsWriter(const std::string& exported) { Read(exported); }

  // Builds one connection for each trace that has an end on a pin. Where it ends on a via instead,
  // the next unused trace at that via is added, and so on until a pin is reached. Pin U1.1 to a
  // via and the via to R1.2 thus become one connection from U1.1 to R1.2.
  std::string Results() const {
    std::string out = "*TRACKER\r\n*USER 60\r\n";
    for (const NetText& net : nets_) {
      std::vector<bool> used(net.links.size(), false);
      std::string connections;
      for (size_t i = 0; i < net.links.size(); ++i) {
        if (used[i]) continue;
        std::vector<Vertex> path = net.links[i];
        // A trace may be drawn towards its pin. It is turned so that the chain starts on one.
        if (!pins_.count(Key(path.front().at))) path = Reverse(path);
        // Both ends are off the pins. The trace stays unused, so that a chain from another trace
        // can still take it up, earlier or later in the loop.
        if (!pins_.count(Key(path.front().at))) continue;  // not from a pin: reached from one
        used[i] = true;
        std::vector<Vertex> chain = path;
        std::vector<std::string> viaKeys;
        while (!pins_.count(Key(chain.back().at)) && net.vias.count(Key(chain.back().at))) {
          viaKeys.push_back(Key(chain.back().at));
          size_t next = 0;
          for (next = 0; next < net.links.size(); ++next) {
            if (used[next]) continue;
            const auto& l = net.links[next];
            // Either end may lie on the via, since traces have no fixed direction; the wrong way
            // round is put right below.
            if (Key(l.front().at) == Key(chain.back().at) || Key(l.back().at) == Key(chain.back().at)) break;
          }
          // No trace is left at this via. Connection then looks up a pin where there is none and
          // throws, so the board's chains must all end on pins.
          if (next == net.links.size()) break;
          used[next] = true;
          std::vector<Vertex> more = net.links[next];
          if (Key(more.front().at) != Key(chain.back().at)) more = Reverse(more);
          // The first vertex is left out because it is the via, already the last one in the chain.
          chain.insert(chain.end(), more.begin() + 1, more.end());
        }
        connections += Connection(chain, viaKeys);
      }
      if (!connections.empty()) out += "*NET \"" + net.name + "\" W:" + net.width + "\r\n" + connections;
    }
    return out + "*END\r\n";
  }

 private:
  // layer and width belong to the segment that arrives at the point. Those of a trace's first
  // vertex describe no segment, and Connection doesn't write them.
  struct Vertex {
    std::pair<int, int> at;  // x, y
    int layer, width;
  };
  struct NetText {
    std::string name, width;
    std::set<std::string> vias;
    std::vector<std::vector<Vertex>> links;
  };
  static std::string Key(std::pair<int, int> p) { return std::to_string(p.first) + "," + std::to_string(p.second); }
  // The same trace from its other end: each vertex carries the track of the
  // segment that arrives at it.
  static std::vector<Vertex> Reverse(const std::vector<Vertex>& v) {
    // With A, B on layer 1 and C on layer 2, the result is C, B on layer 2 and A on layer 1: the
    // segment from C to B is the one that was kept at C.
    std::vector<Vertex> out;
    for (size_t j = 0; j < v.size(); ++j) {
      Vertex w = v[v.size() - 1 - j];
      // Vertex j of the result is v[size - 1 - j], and the segment that now arrives at it was
      // stored one place further on, in v[size - j]. The first has no such neighbour and keeps its
      // own.
      const Vertex& track = v[j == 0 ? v.size() - 1 : v.size() - j];
      w.layer = track.layer;
      w.width = track.width;
      out.push_back(w);
    }
    return out;
  }
  std::string Connection(const std::vector<Vertex>& chain, const std::vector<std::string>& vias) const {
    // Ends on a pin are written by name, so both must be in pins_; at() throws otherwise.
    std::string text = pins_.at(Key(chain.front().at));
    for (size_t k = 1; k < chain.size(); ++k) {
      text += " L:" + std::to_string(chain[k].layer) + " W:" + std::to_string(chain[k].width);
      // The last vertex gives its layer and width but no point: the pin name written after the
      // loop takes its place.
      if (k + 1 == chain.size()) break;
      text += " [" + Key(chain[k].at) + "]";
      // "V:1" goes after its point, because the reader gives a point the via that is written
      // behind it.
      if (std::find(vias.begin(), vias.end(), Key(chain[k].at)) != vias.end()) text += " V:1";
    }
    return text + " " + pins_.at(Key(chain.back().at)) + "\r\n";
  }
  // Goes through the export once, line by line, and relies on its order: symbols before
  // components, components before the pins that use them, and a "*Seg" line before its pins, vias
  // and traces. A pin's place is not written in the file but worked out from the component and its
  // symbol.
  void Read(const std::string& text) {
    // Pin offsets by symbol number, in the order of the file, so pin n is entry n - 1.
    std::map<int, std::vector<std::pair<int, int>>> symbols;
    std::map<std::string, std::pair<std::pair<int, int>, int>> components;
    int symbol = 0;
    std::smatch m;
    const std::regex point(R"re(\[(-?\d+), ?(-?\d+)\])re");
    std::istringstream lines(text);
    std::string line;
    // These three outlast a line, since a trace can run over several lines and a layer or width
    // holds until the next one is given.
    bool inLink = false;
    int layer = 0, width = 0;
    while (std::getline(lines, line)) {
      // getline takes off only the "\n". A "\r" left behind would make the whole-line matches
      // below fail.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (std::regex_match(line, m, std::regex(R"re(\*SYMBOL (\d+))re"))) {
        symbol = std::stoi(m[1]);
      } else if (std::regex_search(line, m, std::regex(R"re(^\[(-?\d+), (-?\d+)\] Thru=)re"))) {
        symbols[symbol].push_back({std::stoi(m[1]), std::stoi(m[2])});
      } else if (std::regex_match(line, m, std::regex(R"re(\*COMP (\S+) \[(-?\d+), (-?\d+)\] Rot=0 Symbol=(\d+))re"))) {
        // Only Rot=0 is matched, which is why a pin's place can be a plain sum of the component's
        // place and the offset.
        components[m[1]] = {{std::stoi(m[2]), std::stoi(m[3])}, std::stoi(m[4])};
      } else if (std::regex_match(line, m, std::regex(R"re(\*Seg "(.*)" W:(\d+))re"))) {
        nets_.push_back(NetText{m[1], m[2], {}, {}});
      } else if (std::regex_match(line, m, std::regex(R"re(P:(\S+)\.(\d+))re"))) {
        const auto& c = components.at(m[1]);
        const auto& offset = symbols.at(c.second).at(size_t(std::stoi(m[2]) - 1));
        // With a component at [60000,60000] and an offset of [3000,0], the key would be
        // "63000,60000", the form in which a trace's end is looked up.
        pins_[Key({c.first.first + offset.first, c.first.second + offset.second})] =
            std::string(m[1]) + "." + std::string(m[2]);
      } else if (std::regex_match(line, m, std::regex(R"re(V:1 \[(-?\d+),(-?\d+)\])re"))) {
        nets_.back().vias.insert(std::string(m[1]) + "," + std::string(m[2]));
      } else if (!nets_.empty() &&
                 (line.rfind(" L:", 0) == 0 || line.rfind("\n", 0) == 0 || line.rfind(" [", 0) == 0)) {
        // One trace: its points with the layer and width written before them;
        // a point written again after a width change is the same vertex.
        if (!inLink) nets_.back().links.emplace_back();
        inLink = true;
        std::istringstream items(line);
        std::string item;
        while (items >> item) {
          if (item.rfind("L:", 0) == 0)
            layer = std::stoi(item.substr(2));
          else if (item.rfind("W:", 0) == 0)
            width = std::stoi(item.substr(2));
          else if (std::regex_match(item, m, point)) {
            auto& link = nets_.back().links.back();
            std::pair<int, int> at{std::stoi(m[1]), std::stoi(m[2])};
            // A repeated point is dropped, but the layer and width read just before it stay in
            // force and go to the next vertex: "W:10 [0,0] [5,0] W:20 [5,0] [9,0]" gives the last
            // vertex width 20.
            if (link.empty() || link.back().at != at) link.push_back(Vertex{at, layer, width});
          }
        }
        // A space at the end of the line marks the end of a trace. Without it the next trace line
        // goes on filling the same link.
        if (line.size() > 1 && line.back() == ' ') inLink = false;  // the trace ends
      }
    }
  }
  std::map<std::string, std::string> pins_;  // "x,y" -> "ref.pin"
  std::vector<NetText> nets_;
};

// A net's links (in one direction, with the track of every segment and the
// work mark) and vias, in an order of their own.
std::string Describe(const char* name) {
  Str255 wanted;
  StringToPStr(name, wanted);
  NetRecord* net = FindNetByName(wanted);
  if (!net) return "no net";
  std::vector<std::string> links, vias;
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(net->links, &n, &p)) {
    const auto* link = static_cast<LinkRecord*>(p);
    // Two more than the corners, for the link's two ends.
    std::vector<TrackCorner> v(size_t(LinkCornerCount(link)) + 2);
    for (size_t k = 0; k < v.size(); ++k) GetLinkVertex(link, int32_t(k), &v[k]);
    // Writes the link from either end. Track k belongs to the segment that arrives at vertex k, so
    // backwards it is taken from one vertex further on, as in Reverse.
    auto text = [&](bool backwards) {
      std::string out = LinkWorkMarked(link) ? "rat" : "trace";
      for (size_t k = 0; k < v.size(); ++k) {
        const size_t at = backwards ? v.size() - 1 - k : k;
        const size_t track = backwards ? (k == 0 ? v.size() - 1 : v.size() - k) : (k == 0 ? 1 : k);
        out += " (" + std::to_string(v[at].point.v) + "," + std::to_string(v[at].point.h) + ")";
        if (k > 0) out += " L" + std::to_string(v[track].track.layer) + " W" + std::to_string(v[track].track.width);
      }
      return out;
    };
    // The smaller of the two texts is kept, so a link gives the same text whichever end it was
    // stored from.
    links.push_back(std::min(text(false), text(true)));
  }
  // The count drives the walk through the table and must start from 0 again for the next one.
  n = 0;
  while (NextUsedElement(net->ties, &n, &p)) {
    const auto* tie = static_cast<TieRecord*>(p);
    vias.push_back((tie->kind == kTiePin       ? "pin "
                    : BitTst(tie->viaFlags, 7) ? "via "
                                               : "node ") +
                   std::to_string(tie->point.v) + "," + std::to_string(tie->point.h));
  }
  // Sorting takes out the order of the tables, which an import may fill differently from the
  // hand-built board.
  std::sort(links.begin(), links.end());
  std::sort(vias.begin(), vias.end());
  std::string out;
  for (const std::string& s : links) out += s + "\n";
  for (const std::string& s : vias) out += s + "\n";
  return out;
}

TEST_F(RouterExportTest, AnExportRoutedBackGivesTheSameLinksAndVias) {
  router_fixture::BuildBoard(Design());
  const std::string exported = Export(true);
  std::map<std::string, std::string> before;
  // Taken after the export, which may itself change the design, and before the second board is
  // made, because Describe is given a net's name and no design.
  for (const char* name : {"GND", "SIG1", "VCC"}) before[name] = Describe(name);

  const std::string results = ResultsWriter(exported).Results();
  testing_platform::WriteWholeFile(scratch_.File("routed.ASC"), results);
  TestBoard routed;
  // The second board gets the objects without BuildBoard's links, so the traces compared below
  // have to come from the import.
  router_fixture::BuildObjects(routed.Design());
  // Set again after the new board is made, as SetUp does after making the first.
  gRatsNestLayer = router_fixture::kRatsLayer;
  FSSpec spec{};
  FSMakeFSSpecFromPath(scratch_.File("routed.ASC"), &spec);
  RouteImportRecord record{};
  // ApplyRouteRecord is a plain callback and is handed no import record, so it is reached through
  // this global. The record is local, hence the reset to null once the reading is over.
  gRouteImport = &record;
  // The layer map must be ready before the parse, while records with layers are still to come.
  ASSERT_TRUE(BuildRouteLayerMap(&record));
  ScriptedPresenter presenter;
  EXPECT_TRUE(RouteFileParse(&spec, nullptr, 1000, ApplyRouteRecord)) << results;
  gRouteImport = nullptr;
  // Runs once the whole file is in and before the comparison, so the nets are described in their
  // checked state.
  CheckAllNets();
  EXPECT_TRUE(presenter.Clean()) << presenter.Report();
  for (const char* name : {"GND", "SIG1", "VCC"}) EXPECT_EQ(Describe(name), before[name]) << name << "\n" << results;
}

}  // namespace
