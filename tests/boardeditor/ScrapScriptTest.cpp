// The real board editor under scripts: cut, copy, paste and delete through
// the Edit menu's command ids on the selection fixture board, the designs
// saved and read back. A board point (v, h) lies at the content pixel
// (50 + h / 10, 37 + v / 10).
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "board/database/connectivity/NetStore.h"
#include "tests/board/support/BoardScriptFixture.h"
#include "tests/board/support/ConnectivityCheck.h"
#include "tests/board/support/DesignSnapshot.h"
#include "tests/board/support/SelectionFixture.h"

namespace {

using connectivity_check::ConnectivityProblems;
using design_snapshot::Snapshot;

class ScrapScriptTest : public board_script::BoardScriptTest {
 protected:
  // The fixture board as built, in the snapshot's terms.
  std::string Original() {
    Str255 name;
    CToPStr("board", name);
    DesignRecord* g = NewDesignRecord(name, nullptr, nullptr, nullptr);
    selection_fixture::Build(g);
    const std::string text = Snapshot(g);
    DisposeDesign(g);
    return text;
  }
  int Devices(DesignRecord* g) {
    int n = 0;
    for (Handle h = g->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) ++n;
    return n;
  }
  static constexpr const char* kPrologue =
      "expect-window 264 1\n"
      "click 264 446 26\n";  // the top pad layer becomes current
};

TEST_F(ScrapScriptTest, CutAndPasteOfEverythingSavesTheBoardAsItWas) {
  const std::string original = Original();
  auto [code, errors] = Run(std::string(kPrologue) +
                                "command 2307\n"  // Select All Visible Layers
                                "command 2302\n"  // Cut
                                "command 2321\n"  // Paste > Normal
                                "command 2205\n"
                                "quit\n",
                            {"board.QBD"});
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Saved("board.QBD");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Snapshot(g), original);
  EXPECT_EQ(ConnectivityProblems(g), "");
}

TEST_F(ScrapScriptTest, ACopyPastedIntoAnotherDesignKeepsItsConnections) {
  const std::string original = Original();
  SaveEmptyDesign("other.QBD");
  auto [code, errors] = Run(std::string(kPrologue) +
                                "command 2307\n"
                                "command 2351\n"  // Copy > To Internal
                                "file \"other.QBD\"\n"
                                "command 2202\n"  // Open: the other design comes to the front
                                "expect-window 264 2\n"
                                "command 2321\n"
                                "command 2205\n"
                                "quit\n",
                            {"board.QBD"});
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Saved("other.QBD");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Devices(g), 3);
  // The copy stands whole about 500 right and 500 down of the original (its
  // reference point stepped by 500 and put on the other design's grid).
  Point offset{0, 0};
  for (Handle h = g->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next)
    if (HandleAs<DesignObject>(h)->number == 1) {
      offset = HandleAs<DesignObject>(h)->datum;
      offset.v = int16_t(offset.v - 1000);
      offset.h = int16_t(offset.h - 1000);
    }
  EXPECT_GE(offset.v, 500);
  EXPECT_LT(offset.v, 500 + g->placeGridStep);
  EXPECT_EQ(offset.v, offset.h);
  EXPECT_EQ(Snapshot(g, offset), original);
  EXPECT_EQ(ConnectivityProblems(g), "");
}

TEST_F(ScrapScriptTest, ACutWithCtrlLeavesTheTracesAndDeleteKeepsTheScrap) {
  auto [code, errors] = Run(std::string(kPrologue) +
                                "click 264 150 139\n"  // U1
                                "hold ctrl\n"
                                "command 2302\n"  // Cut with Ctrl: the traces stay
                                "release ctrl\n"
                                "click 264 250 135\n"  // U2
                                "command 2305\n"       // Delete
                                "command 2321\n"       // Paste: U1 comes back, not U2
                                "command 2205\n"
                                "quit\n",
                            {"board.QBD"});
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Saved("board.QBD");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(Devices(g), 2);
  bool u1 = false, u2 = false;
  for (Handle h = g->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    Str255 ref;
    GetNameEntryPString(HandleAs<DesignObject>(h)->refDes, g->labelPool, ref);
    u1 |= design_snapshot::Name(ref) == "U1";
    u2 |= design_snapshot::Name(ref) == "U2";
  }
  EXPECT_TRUE(u1);
  EXPECT_FALSE(u2);
  // N2's trace from U1's first pin kept its corners through the cut.
  std::string traces;
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(g->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t l = 0;
    void* q = nullptr;
    while (NextUsedElement(net->links, &l, &q))
      traces += connectivity_check::LinkPath(static_cast<LinkRecord*>(q)) + "\n";
  }
  EXPECT_NE(traces.find("1000,800 3000,800"), std::string::npos) << traces;
  // N2 and N3 keep the pins of U3 that the cut and the delete left them.
  std::set<std::string> names;
  n = 0;
  while (NextUsedElement(g->netStore, &n, &p)) names.insert(design_snapshot::Name(static_cast<NetRecord*>(p)->name));
  EXPECT_TRUE(names.count("N2") && names.count("N3")) << ::testing::PrintToString(names);
  EXPECT_EQ(ConnectivityProblems(g, connectivity_check::kPinsKept), "");
}

// A copied trace pasted between two pins that have no net yet: N1's trace
// (U1.2 to U2.1, 900 to the right through two corners) is clicked, copied,
// and pasted at U4's first pin, 900 left of U5's; the two pins become one
// net with a name of its own.
TEST_F(ScrapScriptTest, ATracePastedBetweenTwoUnconnectedPinsMakesThemOneNet) {
  SaveBoard("board.QBD", [](DesignRecord* g) {
    selection_fixture::Build(g);
    selection_fixture::AddDevice(g, 4, "U4", selection_fixture::At(2500, 2500));
    selection_fixture::AddDevice(g, 5, "U5", selection_fixture::At(2500, 3400));
    selection_fixture::StoreObjectLayerUnion(g);
  });
  auto [code, errors] = Run(std::string(kPrologue) +
                                "click 264 200 167\n"  // N1's trace at (1300, 1500)
                                "command 2351\n"       // Copy > To Internal: the trace
                                "click 264 300 287\n"  // U4's first pin (2500, 2500)
                                "command 2321\n"       // Paste > Normal
                                "command 2205\n"
                                "quit\n",
                            {"board.QBD"});
  ASSERT_EQ(code, 0) << errors;
  DesignRecord* g = Saved("board.QBD");
  ASSERT_NE(g, nullptr);
  const Handle u4 = Object(g, 4), u5 = Object(g, 5);
  ASSERT_NE(u4, 0u);
  ASSERT_NE(u5, 0u);
  const int32_t net = HandleAs<DesignElement>(HandleAs<DesignObject>(u4)->elements)[0].net;
  ASSERT_GT(net, 0);
  EXPECT_EQ(HandleAs<DesignElement>(HandleAs<DesignObject>(u5)->elements)[0].net, net);
  const NetRecord* joined = GetNet(g->netStore, net);
  ASSERT_NE(joined, nullptr);
  ASSERT_GT(joined->name[0], 0);
  EXPECT_NE(joined->name[1], '?');
  std::string paths;
  int32_t l = 0;
  void* q = nullptr;
  while (NextUsedElement(joined->links, &l, &q))
    paths += connectivity_check::LinkPath(static_cast<LinkRecord*>(q)) + "\n";
  EXPECT_EQ(paths, "2500,2500 2800,2500 2800,3400 2500,3400\n");
  EXPECT_EQ(ConnectivityProblems(g), "");
}

}  // namespace
