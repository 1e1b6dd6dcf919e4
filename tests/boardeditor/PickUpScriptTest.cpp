// The real board editor under scripts on the selection fixture board:
// fetching a device by its reference designator and putting it down
// elsewhere (its traces become rat lines), turning it from the status bar on
// the way, and switching layers and library channels from the status bar;
// the saved design is read back and checked here.
//
// The window opens at scale 10 without rulers: a board point (v, h) lies at
// the content pixel (50 + h / 10, 37 + v / 10). The status bar's cells lie
// at their own pixels plus (50, 1).
#include <gtest/gtest.h>

#include <string>

#include "board/database/connectivity/NetStore.h"
#include "kit/BitStrings.h"
#include "tests/board/support/BoardScriptFixture.h"
#include "tests/board/support/ConnectivityCheck.h"

namespace {

using connectivity_check::P;

class PickUpScriptTest : public board_script::BoardScriptTest {
 protected:
  std::pair<int, std::string> Run(const std::string& script) { return BoardScriptTest::Run(script, {"board.QBD"}); }
  DesignRecord* Saved() { return BoardScriptTest::Saved("board.QBD"); }
  static const DesignElement& Pad(DesignRecord* g, int16_t object, int32_t n) {
    return HandleAs<DesignElement>(HandleAs<DesignObject>(Object(g, object))->elements)[n - 1];
  }
  // The net's links: "v,h ... v,h rat|trace" each.
  static std::string Links(DesignRecord* g, const char* name) {
    int32_t index = 0;
    void* p = nullptr;
    NetRecord* net = nullptr;
    while (NextUsedElement(g->netStore, &index, &p))
      if (PStrToString(static_cast<NetRecord*>(p)->name) == name) net = static_cast<NetRecord*>(p);
    if (!net) return "no net";
    std::string out;
    int32_t l = 0;
    while (net->links && NextUsedElement(net->links, &l, &p)) {
      auto* link = static_cast<LinkRecord*>(p);
      out +=
          (out.empty() ? "" : "; ") + connectivity_check::LinkPath(link) + (LinkWorkMarked(link) ? " rat" : " trace");
    }
    return out;
  }
};

TEST_F(PickUpScriptTest, GetTurnAndPutDownASavedDevice) {
  auto [code, errors] =
      Run("expect-window 264 1\n"
          "# Utilities > Dynamic Place > Get Device..., typed in lower case with blanks\n"
          "dialog 136\n"
          "  expect-text 4 \"GET Device\"\n"
          "  type 3 \" u1 \"\n"
          "  hit 1\n"
          "end\n"
          "choose 3721\n"
          "idle 2\n"
          "# a quarter turn from the status bar's 90-degree cell\n"
          "click 264 139 24\n"
          "idle 2\n"
          "# down at (2500, 4000)\n"
          "click 264 450 287\n"
          "command 2205\n"
          "quit\n");
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Saved();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(P(Pad(g, 1, 1).point), "2500,4000");
  EXPECT_EQ(P(Pad(g, 1, 2).point), "2400,4000");  // turned: 100 to the right became 100 up
  EXPECT_EQ(Links(g, "N1"), "2400,4000 1000,2000 rat");
  EXPECT_EQ(Links(g, "N2"), "2500,4000 3000,1000 rat");
  EXPECT_EQ(Links(g, "N3"), "1000,2100 2000,2100 2000,1100 3000,1100 trace");
  EXPECT_EQ(connectivity_check::ConnectivityProblems(g), "");
}

TEST_F(PickUpScriptTest, GetFindsNothingForAnUnknownReferenceAndPutsNothingDown) {
  auto [code, errors] =
      Run("expect-window 264 1\n"
          "dialog 136\n"
          "  type 3 \"U9\"\n"
          "  hit 1\n"
          "end\n"
          "choose 3721\n"
          "click 264 450 287\n"
          "command 2205\n"
          "quit\n");
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Saved();
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(P(Pad(g, 1, 1).point), "1000,1000");
  EXPECT_EQ(Links(g, "N1"), "1000,1100 1300,1100 1300,2000 1000,2000 trace");
}

TEST_F(PickUpScriptTest, LayersAndChannelsSwitchFromTheStatusBar) {
  auto [code, errors] =
      Run("expect-window 264 1\n"
          "# Ctrl on layer 3's cell hides it\n"
          "click 264 412 9 ctrl\n"
          "# the TO tool of the pads page (channel INT), then layer 5 from its cell\n"
          "click 264 13 32\n"
          "click 264 38 72\n"
          "click 264 429 9\n"
          "click 264 450 287\n"
          "# channel EXT1 (no library open there), and INT again: its cell\n"
          "click 264 64 17\n"
          "click 264 64 7\n"
          "click 264 350 287\n"
          "command 2205\n"
          "quit\n");
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Saved();
  ASSERT_NE(g, nullptr);
  EXPECT_FALSE(BitTst(g->visibleLayers, 2));
  EXPECT_TRUE(BitTst(g->visibleLayers, 4));
  int devices = 0;
  for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next) {
    const DesignObject* o = HandleAs<DesignObject>(h);
    if (o->number <= 3) continue;
    ++devices;
    SCOPED_TRACE(o->number);
    EXPECT_EQ(o->datum.v, 2500);
    for (int16_t i = 0; i < o->elementCount; ++i) {
      const DesignElement& e = HandleAs<DesignElement>(o->elements)[i];
      if (e.kind >= 1 && e.kind <= 6) {
        EXPECT_EQ(e.layer, 5);
      }
    }
  }
  EXPECT_EQ(devices, 2);
  EXPECT_EQ(connectivity_check::ConnectivityProblems(g), "");
}

}  // namespace
