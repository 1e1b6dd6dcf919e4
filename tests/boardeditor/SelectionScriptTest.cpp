// The real board editor under scripts on a small design: selecting by click
// and by rubber band, dragging, rotating by a quarter turn and by a free
// angle, mirroring, exchanging sides, undoing and redoing, saving; the saved
// design is then read back here and checked against the rules worked out by
// hand (and, for the free angle, by the rule's own formula).
//
// The fixture (tests/board/support/SelectionFixture.h) is built and saved by
// the test. Its window opens at scale 10 without rulers: a board point
// (v, h) lies at the content pixel (50 + h / 10, 37 + v / 10).
#include <gtest/gtest.h>
#include <unistd.h>

#include <QDateTime>
#include <QProcess>
#include <atomic>
#include <cmath>
#include <string>

#include "board/database/connectivity/NetStore.h"
#include "board/database/files/DesignFile.h"
#include "board/database/records/ShellHooks.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "platform/core/Resources.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/BoardScriptFixture.h"
#include "tests/board/support/ConnectivityCheck.h"
#include "tests/board/support/CreationHooks.h"
#include "tests/board/support/SelectionFixture.h"

#ifndef QUORL_BOARDEDITOR
#define QUORL_BOARDEDITOR "boardeditor"
#endif

namespace {

using connectivity_check::P;
using selection_fixture::At;
using testing_platform::ScratchFolder;
using testing_platform::WriteWholeFile;

class SelectionScriptTest : public board_script::BoardScriptTest {
 protected:
  std::pair<int, std::string> Run(const std::string& script) { return BoardScriptTest::Run(script, {"board.QBD"}); }
  DesignRecord* Saved() { return BoardScriptTest::Saved("board.QBD"); }
  static const DesignElement& Element(DesignRecord* g, int16_t object, int32_t n) {
    return HandleAs<DesignElement>(HandleAs<DesignObject>(Object(g, object))->elements)[n - 1];
  }
  static std::string Path(DesignRecord* g, const char* net) {
    NetRecord* n = nullptr;
    int32_t index = 0;
    void* p = nullptr;
    while (NextUsedElement(g->netStore, &index, &p))
      if (PStrToString(static_cast<NetRecord*>(p)->name) == net) n = static_cast<NetRecord*>(p);
    if (!n) return "no net";
    return connectivity_check::LinkPath(GetNetLink(1, n));
  }
  static TextRecord* ReferenceText(DesignRecord* g, int16_t object) {
    for (TextRecord* t = g->textListHead; t; t = t->next)
      if (t->stored.pinNode == kTextRefDes && t->stored.objectIndex == object) return t;
    return nullptr;
  }

  // The lines that open every script: the design is there, the current
  // layer becomes the top pad layer (its cell in the status bar).
  static constexpr const char* kPrologue =
      "expect-window 264 1\n"
      "expect-title 264 \"board.QBD\"\n"
      "click 264 446 26\n";
};

TEST_F(SelectionScriptTest, ClickDragBandAndAQuarterTurnAreSaved) {
  auto [code, errors] = Run(std::string(kPrologue) +
                            "# U1 by a click on its first pad below the trace that leaves it, then\n"
                            "# dragged by (200, 200)\n"
                            "click 264 150 139\n"
                            "drag 264 150 139 170 159\n"
                            "# a band round U1 and U2: (900, 900) to (1200, 2300)\n"
                            "drag 264 140 127 280 157\n"
                            "# a quarter turn (rotation cell 2) about the band's centre\n"
                            "click 264 139 24\n"
                            "command 2317\n"
                            "command 2205\n"
                            "quit\n");
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Saved();
  ASSERT_NE(g, nullptr);
  // The quarter turn about (v 1050, h 1600): h' = 1600 + (v - 1050), v' = 2650 - h.
  EXPECT_EQ(P(Element(g, 1, 1).point), "1450,1750");
  EXPECT_EQ(P(Element(g, 1, 2).point), "1350,1750");
  EXPECT_EQ(P(Element(g, 2, 1).point), "650,1550");
  EXPECT_EQ(P(Element(g, 2, 2).point), "550,1550");
  EXPECT_EQ(P(HandleAs<DesignObject>(Object(g, 1))->datum), "1450,1750");
  EXPECT_EQ(P(Element(g, 3, 1).point), "3000,1000") << "U3 was not selected";
  // Both ends of N1 turned, so its corners did; N2 and N3 kept theirs.
  EXPECT_EQ(Path(g, "N1"), "1350,1750 1550,1850 650,1850 650,1550");
  EXPECT_EQ(Path(g, "N2"), "1450,1750 1000,800 3000,800 3000,1000");
  EXPECT_EQ(Path(g, "N3"), "550,1550 2000,2100 2000,1100 3000,1100");
  // U1's reference text turned with it: rotation 270, bounds turned.
  TextRecord* ref = ReferenceText(g, 1);
  ASSERT_NE(ref, nullptr);
  EXPECT_EQ(TextRotation(ref), 270);
  EXPECT_EQ(P(Point{ref->stored.bounds.top, ref->stored.bounds.left}), "1420,1660");
  EXPECT_EQ(connectivity_check::ConnectivityProblems(g), "");
}

// The free rotation of a point by the rule: the angle in radians is degrees
// / 57.295827908797776, each coordinate rounded with floor(x + 0.5).
Point Turned(Point centre, Point p, double degrees) {
  const double dh = p.h - centre.h, dv = p.v - centre.v;
  const double a = degrees / 57.295827908797776;
  const double r = std::hypot(dh, dv);
  double t = dh != 0 ? std::atan(dv / dh) : (dv > 0 ? M_PI / 2 : -M_PI / 2);
  if (dh < 0) t += 3.14159;
  return Point{int16_t(centre.v + std::floor(std::sin(a + t) * r + 0.5)),
               int16_t(centre.h + std::floor(std::cos(a + t) * r + 0.5))};
}

TEST_F(SelectionScriptTest, AFreeAngleAndAMirrorUndoneAndRedoneAreSaved) {
  auto [code, errors] = Run(std::string(kPrologue) +
                            "# U3 by a click, then a free angle (rotation cell 1) of 30 degrees\n"
                            "# about its first pad, (3000, 1000)\n"
                            "click 264 150 339\n"
                            "click 264 139 9\n"
                            "dialog 613\n"
                            "  paste 3 \"1000\"\n"
                            "  paste 4 \"3000\"\n"
                            "  paste 10 \"30\"\n"
                            "  hit 2\n"
                            "end\n"
                            "command 2317\n"
                            "# a mirror (cell 5), undone, redone and undone again\n"
                            "click 264 196 9\n"
                            "command 2317\n"
                            "command 2301\n"
                            "command 2301\n"
                            "command 2301\n"
                            "command 2205\n"
                            "quit\n");
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Saved();
  ASSERT_NE(g, nullptr);
  const Point centre = At(3000, 1000);
  EXPECT_EQ(P(Element(g, 3, 1).point), "3000,1000") << "the centre stays";
  EXPECT_EQ(P(Element(g, 3, 2).point), P(Turned(centre, At(3000, 1100), 30)));
  EXPECT_EQ(P(Element(g, 3, 2).point), "3050,1087");
  // The silk line: both ends turn, its start angle grows by 30.
  const DesignElement& silk = Element(g, 3, 3);
  const Point start = Turned(centre, At(2950, 950), 30), end = Turned(centre, At(2950, 1150), 30);
  EXPECT_EQ(P(silk.point), P(start));
  EXPECT_EQ(silk.param[1], end.h - start.h);
  EXPECT_EQ(silk.param[2], end.v - start.v);
  EXPECT_EQ(silk.param[3], 120);
  // N3 ends on U3's second pin; its corners stayed.
  EXPECT_EQ(Path(g, "N3"), "1000,2100 2000,2100 2000,1100 3050,1087");
  EXPECT_EQ(connectivity_check::ConnectivityProblems(g), "");
}

TEST_F(SelectionScriptTest, ASideExchangeUndoneAndRedoneIsSaved) {
  auto [code, errors] = Run(std::string(kPrologue) +
                            "click 264 250 135\n"
                            "command 2318\n"
                            "command 2301\n"
                            "command 2301\n"
                            "command 2205\n"
                            "quit\n");
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Saved();
  ASSERT_NE(g, nullptr);
  // U2's pads went to the bottom pad layer and mirrored about h 2050; its
  // silk line and reference text went to the bottom silk layer.
  EXPECT_EQ(Element(g, 2, 1).layer, 9);
  EXPECT_EQ(P(Element(g, 2, 1).point), "1000,2100");
  EXPECT_EQ(P(Element(g, 2, 2).point), "1000,2000");
  EXPECT_EQ(Element(g, 2, 3).layer, 7);
  EXPECT_EQ(ReferenceText(g, 2)->stored.layer, 7);
  EXPECT_NE(LoadLayerSet(HandleAs<DesignObject>(Object(g, 2))->layers) & LayerBit(9), 0u);
  EXPECT_EQ(Element(g, 1, 1).layer, 8) << "U1 stayed on top";
  EXPECT_EQ(Path(g, "N1"), "1000,1100 1300,1100 1300,2000 1000,2100");
  EXPECT_EQ(Path(g, "N3"), "1000,2000 2000,2100 2000,1100 3000,1100");
  EXPECT_EQ(connectivity_check::ConnectivityProblems(g), "");
}

// A Ctrl+double-click on one of a part's pads opens "Device Attributes" on
// that part; its new reference designator is saved with the part and its
// reference text. On the blank inside of a part, where no pad or line of it
// lies, the same click finds nothing to open.
TEST_F(SelectionScriptTest, ACtrlDoubleClickOnAPadOpensTheDevicesAttributes) {
  auto [code, errors] = Run(std::string(kPrologue) +
                            "dialog 133\n"
                            "  expect-text 4 \"U1\"\n"
                            "  paste 4 \"U9\"\n"
                            "  hit 1\n"
                            "end\n"
                            "click 264 150 139 ctrl double\n"
                            "click 264 255 137 ctrl double\n"
                            "command 2205\n"
                            "quit\n");
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Saved();
  ASSERT_NE(g, nullptr);
  Str255 reference;
  GetNameEntryPString(HandleAs<DesignObject>(Object(g, 1))->refDes, g->labelPool, reference);
  EXPECT_EQ(PStrToString(reference), "U9");
  Str255 text;
  GetTextString(ReferenceText(g, 1), g->labelPool, text);
  EXPECT_EQ(PStrToString(text), "U9");
  GetNameEntryPString(HandleAs<DesignObject>(Object(g, 2))->refDes, g->labelPool, reference);
  EXPECT_EQ(PStrToString(reference), "U2");
}

// Presses that a hand lets go a pixel or two from where they went down, on
// U1's first pad, on N1's middle segment and on the board beside U1, move
// nothing and mark nothing changed: the program quits without a question (a
// save question would find no answer and fail the run), and the design file
// is as it was. On the former code the click on the pad marked the design
// changed and the drifts moved U1 and the segment.
TEST_F(SelectionScriptTest, ClicksWhoseHandDriftsChangeNothingAndQuitAsksNothing) {
  const std::string before = testing_platform::ReadWholeFile(scratch_.File("board.QBD"));
  auto [code, errors] = Run(std::string(kPrologue) +
                            "click 264 150 139\n"
                            "drag 264 150 139 152 140\n"
                            "drag 264 200 167 201 169\n"
                            "drag 264 155 137 153 137\n"
                            "expect-item 2205 disabled\n"
                            "quit\n");
  EXPECT_EQ(code, 0) << errors;
  EXPECT_TRUE(testing_platform::ReadWholeFile(scratch_.File("board.QBD")) == before) << "the file changed";
}

}  // namespace
