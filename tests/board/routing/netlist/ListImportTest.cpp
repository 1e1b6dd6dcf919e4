// The parts-list and net-list imports on the hand-written lists of
// tests/fixtures/lists: parts made from library channels and generators,
// nets joined in each merge mode, and the messages of every refusal.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "board/database/connectivity/NetIndex.h"
#include "board/database/connectivity/NetMerge.h"
#include "board/database/connectivity/RatLines.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/routing/netlist/NetListCommands.h"
#include "board/routing/netlist/NetListImport.h"
#include "board/routing/netlist/PartsListImport.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "platform/core/BitArrays.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Events.h"
#include "tests/board/support/FootprintFixture.h"

namespace {

using editing_test::Pt;
using footprint_test::FootprintTest;

class ListImportTest : public FootprintTest {
 protected:
  void SetUp() override {
    FootprintTest::SetUp();
    if (g_) DisposeDesign(g_);  // one design at a time
    g_ = Design(0, 2);
    gLibraryChannelIndex = kChannelInternal;
    // EXT1 holds CONN3, EXT2 holds SOCKET2 (and a CONN3 that EXT1 hides).
    library_test::TestFootprint three(3, 1), two(2, 1);
    library_test::WriteLibrary(scratch_.File("ext1.plb"), {{"CONN3", &three.Get()}});
    library_test::WriteLibrary(scratch_.File("ext2.plb"), {{"SOCKET2", &two.Get()}, {"CONN3", &two.Get()}});
    ASSERT_TRUE(OpenOn(kChannelExternal1, scratch_.File("ext1.plb")));
    ASSERT_TRUE(OpenOn(kChannelExternal2, scratch_.File("ext2.plb")));
    UseChannel(kChannelInternal);
    gDesignDefaults->netListMergeMode = kNetListRevise;
    gDesignDefaults->defaultTraceWidth = 12;
    gDatabaseHooks.connectivity.ratLineWidth = [] { return int16_t(gDesignDefaults->defaultTraceWidth); };
    DefaultHookReports().clear();
    DefaultHookAlerts().clear();
    // Questions go to the shell's question box, which the presenter answers.
    gDatabaseHooks.shell.confirmAlert = [](ConstStringPtr m, ConstStringPtr a, ConstStringPtr b) -> int16_t {
      return ConfirmAlert(m, a, b);
    };
  }

  static FSSpec Fixture(const std::string& name) {
    FSSpec spec{};
    EXPECT_EQ(FSMakeFSSpecFromPath(testing_platform::FixturePath("lists/" + name), &spec), 0);
    return spec;
  }
  bool ImportParts(const std::string& name) {
    FSSpec spec = Fixture(name);
    int32_t before = -1;
    return ImportPartsListFile(&spec, &before);
  }
  bool ImportNets(const std::string& name, int16_t mode) {
    gDesignDefaults->netListMergeMode = mode;
    FSSpec spec = Fixture(name);
    return ImportNetListFile(&spec);
  }

  Handle Part(const std::string& reference) {
    for (Handle o = g_->objectListHead; o; o = HandleAs<DesignObject>(o)->next)
      if (Entry(g_, HandleAs<DesignObject>(o)->refDes) == reference) return o;
    return 0;
  }
  int PadCount(Handle part) { return int(footprint_test::FootprintTest::Pads(g_, part).size()); }
  std::string Text(Handle part, int16_t kind) {
    for (TextRecord* t = g_->textListHead; t; t = t->next)
      if (t->stored.objectIndex == HandleAs<DesignObject>(part)->number && t->stored.pinNode == kind) {
        Str255 s;
        GetTextString(t, g_->labelPool, s);
        return PStrToString(s);
      }
    return "none";
  }
  // "REF-pin" of every pin tie of the named net, sorted.
  std::vector<std::string> NetPins(const std::string& name) {
    std::vector<std::string> out;
    NetRecord* net = NetNamed(name);
    if (!net) return out;
    int32_t index = 0;
    void* p = nullptr;
    while (NextUsedElement(net->ties, &index, &p)) {
      auto* t = static_cast<TieRecord*>(p);
      if (t->kind != kTiePin) continue;
      const Handle o = Handle(t->object);
      const DesignElement* e = ObjectElement(o, int32_t(t->element));
      out.push_back(Entry(g_, HandleAs<DesignObject>(o)->refDes) + "-" + PinText(g_, o, e->pinIndex));
      EXPECT_EQ(e->net, int32_t(net->ownIndex)) << "the pad knows its net";
      EXPECT_EQ(e->tie, index) << "and its tie";
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  NetRecord* NetNamed(const std::string& name) {
    int32_t index = 0;
    void* p = nullptr;
    while (NextUsedElement(g_->netStore, &index, &p))
      if (PStrToString(static_cast<NetRecord*>(p)->name) == name) return static_cast<NetRecord*>(p);
    return nullptr;
  }
  std::set<std::string> NetNames() {
    std::set<std::string> out;
    int32_t index = 0;
    void* p = nullptr;
    while (NextUsedElement(g_->netStore, &index, &p)) out.insert(PStrToString(static_cast<NetRecord*>(p)->name));
    return out;
  }
  // The net's rat lines: each joins two of its ties, with the work mark, and
  // together they reach every pin (a tree: pins - 1 lines without traces).
  void ExpectRatTree(const std::string& name, int16_t width) {
    NetRecord* net = NetNamed(name);
    ASSERT_NE(net, nullptr) << name;
    const int32_t pins = CountElements(net->ties) - 1;
    int32_t lines = 0, index = 0;
    void* p = nullptr;
    std::map<uint32_t, uint32_t> parent;
    std::function<uint32_t(uint32_t)> root = [&](uint32_t x) {
      while (parent.count(x) && parent[x] != x) x = parent[x];
      return x;
    };
    while (NextUsedElement(net->links, &index, &p)) {
      auto* l = static_cast<LinkRecord*>(p);
      EXPECT_TRUE(LinkWorkMarked(l));
      // The link's fields are packed: read by value.
      const uint32_t startTie = l->startTie, endTie = l->endTie;
      EXPECT_EQ(int32_t(l->start.width), int32_t(width));
      EXPECT_EQ(int32_t(l->start.layer), int32_t(FindLayerSlot(g_->layerAttributes, 30, 1)));
      parent.emplace(startTie, startTie);
      parent.emplace(endTie, endTie);
      parent[root(startTie)] = root(endTie);
      ++lines;
    }
    EXPECT_EQ(lines, pins - 1) << name;
    std::set<uint32_t> roots;
    for (auto& [tie, up] : parent) roots.insert(root(tie));
    if (pins > 1) {
      EXPECT_EQ(roots.size(), 1u) << name << " is one tree";
    }
  }

  DesignRecord* g_ = nullptr;
};

// ---- Parts lists ------------------------------------------------------------------------

TEST_F(ListImportTest, ThePartsOfAListAreMadeFromGeneratorsAndLibraries) {
  for (const char* file : {"demo_crlf.prt", "demo_lf.prt", "demo_cr.prt"}) {
    SCOPED_TRACE(file);
    if (g_) DisposeDesign(g_);  // one design at a time
    g_ = Design(0, 2);
    ASSERT_TRUE(ImportParts(file));
    EXPECT_EQ(CountObjects(g_), 7);
    // Generated: 14 pins from "VDIP 14", a pad pair, one pad.
    EXPECT_EQ(PadCount(Part("U1")), 14);
    EXPECT_EQ(PadCount(Part("U2")), 14);
    EXPECT_EQ(PadCount(Part("R1")), 2);
    EXPECT_EQ(PadCount(Part("TP1")), 1);
    // The footprint description keeps the keyword and the sizes as read.
    EXPECT_EQ(Entry(g_, HandleAs<DesignObject>(Part("U1"))->footprint), "VDIP\t14\t\t");
    EXPECT_EQ(Entry(g_, HandleAs<DesignObject>(Part("R1"))->footprint), "PADPR\t60\t30\t400");
    // "\F.CONN3" comes from EXT1; SOCKET2 is only in EXT2.
    EXPECT_EQ(PadCount(Part("J1")), 3);
    EXPECT_EQ(PadCount(Part("J2")), 2);
    // An unknown footprint becomes a placeholder marked for replacement.
    const Handle unknown = Part("U3");
    ASSERT_NE(unknown, Handle(0));
    EXPECT_TRUE(BitTst(HandleAs<DesignObject>(unknown)->flags, 3));
    EXPECT_FALSE(BitTst(HandleAs<DesignObject>(Part("U1"))->flags, 3));
    // Every part has its name and reference texts, and a master reference.
    for (const char* ref : {"U1", "U2", "R1", "TP1", "J1", "J2", "U3"}) {
      const Handle part = Part(ref);
      ASSERT_NE(part, Handle(0)) << ref;
      EXPECT_EQ(Text(part, kTextRefDes), ref);
      EXPECT_TRUE(BitTst(HandleAs<DesignObject>(part)->flags, 9)) << "imported";
      const int32_t serial = HandleAs<DesignObject>(part)->serialIndex;  // packed
      EXPECT_NE(serial, 0);
    }
    EXPECT_EQ(Text(Part("U1"), kTextObjectName), "74HC00");
    EXPECT_EQ(Entry(g_, HandleAs<DesignObject>(Part("R1"))->name), "RESISTOR");
    EXPECT_EQ(PStrToString(ViewState(g_)->sourceName), "DEMO");
    EXPECT_EQ(ViewState(g_)->sourceRevision, 2);
    // The placeholder is told at the end, with the name no library holds.
    EXPECT_EQ(DefaultHookReports(),
              (std::vector<std::string>{"1 part of the list got a placeholder footprint, which stands in until a "
                                        "footprint replaces it.",
                                        "No open library or library folder holds the footprint \"NOSUCHPART\"; it was "
                                        "named for U3."}));
    DefaultHookReports().clear();
  }
}

// Parts whose footprint no library holds, or whose line names none, get a
// placeholder each, and the end of the import says how many and for which
// names ("VDIP 8" typed in one field is no keyword); a "/END." line ends the
// list as it ends a net list, instead of becoming a part "?Ref".
TEST_F(ListImportTest, PlaceholdersAreToldAtTheEndAndTheEndLineEndsTheList) {
  std::string list = "PART LIST\tROAD\t1\t1\r";
  list += "RES\tR1\t\t\tVDIP 8\r";
  list += "RES\tR2\t\t\tVDIP 8\r";
  list += "OPAMP\tU1\t\t\tVDIP 8\r";
  list += "CAP\tC1\t\t\t\r";
  list += "DIODE\tD1\t\t\tPADPR\t60\t30\t400\r";
  // More parts of one name than a message holds: the rest are counted.
  for (int k = 1; k <= 60; ++k) list += "CONN\tJ" + std::to_string(k) + "\t\t\tNOSUCH\r";
  list += "/END.\r";
  list += "AFTER\tR99\t\t\tPADS\r";
  ImportFile file;
  OpenImportMemory(reinterpret_cast<const uint8_t*>(list.data()), int32_t(list.size()), &file);
  ASSERT_TRUE(ReadPartsList(&file, nullptr));
  EXPECT_EQ(CountObjects(g_), 65);
  EXPECT_EQ(Part("R99"), Handle(0));
  EXPECT_EQ(Part("?REF"), Handle(0));
  EXPECT_EQ(Part("?Ref"), Handle(0));
  for (const char* ref : {"R1", "R2", "U1", "C1", "J60"}) {
    ASSERT_NE(Part(ref), Handle(0)) << ref;
    EXPECT_TRUE(BitTst(HandleAs<DesignObject>(Part(ref))->flags, 3)) << ref;
  }
  const std::vector<std::string>& reports = DefaultHookReports();
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[0],
            "64 parts of the list got a placeholder footprint, which stands in until a footprint "
            "replaces it.");
  EXPECT_EQ(reports[1],
            "No open library or library folder holds the footprint \"VDIP 8\" (a footprint "
            "generator's sizes go in the fields after \"VDIP\"); it was named for R1, R2, U1.");
  EXPECT_EQ(reports[2], "No footprint is named for C1.");
  const std::string head =
      "No open library or library folder holds the footprint \"NOSUCH\"; it was named for J1, J2, ";
  EXPECT_EQ(reports[3].substr(0, head.size()), head);
  EXPECT_LE(reports[3].size(), 255u);
  EXPECT_NE(reports[3].find(" more."), std::string::npos) << reports[3];
}

// A first board's parts: the pads each footprint keyword gives its pins
// (width and height of the pad, and the pitch along its first row).
TEST_F(ListImportTest, EachPartHasThePadSizesItsListGives) {
  ASSERT_TRUE(ImportParts("first_board.prt"));
  struct Case {
    const char* ref;
    size_t pads;
    int width, height, pitch;  // pitch 0: a single row is not measured
  };
  const Case table[] = {
      {"U1", 14, 50, 50, 100},  // VDIP 14: round pads of 50 at 100
      {"U2", 8, 27, 27, 50},    // VSOT 8: 27 square at 50
      {"R1", 2, 60, 60, 0},     // PADPR 60 30 400
  };
  for (const Case& c : table) {
    SCOPED_TRACE(c.ref);
    const Handle part = Part(c.ref);
    ASSERT_NE(part, Handle(0));
    std::vector<DesignElement> pads;
    for (const DesignElement& e : Elements(part))
      if (IsPadKind(e.kind)) pads.push_back(e);
    ASSERT_EQ(pads.size(), c.pads);
    // Bounds lie half the size each side of the centre: an odd size loses one.
    for (const DesignElement& e : pads) {
      EXPECT_NEAR(e.bounds.right - e.bounds.left, c.width, 1);
      EXPECT_NEAR(e.bounds.bottom - e.bounds.top, c.height, 1);
    }
    if (c.pitch) {
      EXPECT_EQ(pads[1].point.v - pads[0].point.v, c.pitch);
    }
    // No two pads of a part touch.
    for (size_t i = 0; i < pads.size(); ++i)
      for (size_t j = i + 1; j < pads.size(); ++j) {
        Rect grown = pads[i].bounds, common;
        InsetRect(&grown, -1, -1);
        EXPECT_FALSE(SectRect(&grown, &pads[j].bounds, &common)) << i << " and " << j;
      }
  }
}

// Through-hole parts keep their pads on the common pad layer; the pads of a
// surface-mount part lie on the top pads only, never in the bottom copper.
// Object numbers are 16-bit: when they run out, the import says which part
// was the first it could not make and stops there, instead of leaving the
// rest of the list out without a word.
TEST_F(ListImportTest, AListLongerThanTheDesignHoldsSaysWhereItStopped) {
  if (!g_->objectNumberPool) g_->objectNumberPool = BitArrayNew(128);
  for (int32_t n = 0; n < 32766; ++n) ASSERT_TRUE(BitArraySet(g_->objectNumberPool, n));
  ASSERT_TRUE(ImportParts("first_board.prt"));
  EXPECT_NE(Part("U1"), Handle(0)) << "the last free number is used";
  EXPECT_EQ(Part("U2"), Handle(0));
  EXPECT_EQ(Part("R1"), Handle(0));
  EXPECT_EQ(Part("J1"), Handle(0));
  const std::vector<std::string> expected = {
      "Line 3: the design holds no more parts (at most 32767 objects); U2 and the parts after "
      "it have not been made."};
  EXPECT_EQ(DefaultHookReports(), expected);
}

TEST_F(ListImportTest, SurfaceMountPadsGoOnTheTopPadsAndThroughHolePadsOnTheCommonLayer) {
  ASSERT_TRUE(ImportParts("first_board.prt"));
  const int16_t topPads = FindLayerSlot(g_->layerAttributes, 4, 1);
  ASSERT_EQ(g_->layerAttributes[topPads - 1], 4) << "the design has a top pads layer";
  ASSERT_NE(topPads, 2);
  const std::pair<const char*, int16_t> table[] = {{"U1", 2}, {"U2", topPads}, {"R1", 2}, {"J1", 2}};
  for (const auto& [ref, layer] : table) {
    SCOPED_TRACE(ref);
    const Handle part = Part(ref);
    ASSERT_NE(part, Handle(0));
    int pads = 0;
    for (const DesignElement& e : Elements(part)) {
      if (!IsPadKind(e.kind)) continue;
      EXPECT_EQ(e.layer, layer);
      ++pads;
    }
    EXPECT_GT(pads, 0);
  }
}

TEST_F(ListImportTest, LongFieldsAreCutWithTheirMessagesAndOversizedPartsRefused) {
  Answer("R.3  -- Reference designator contains reserved characters!! Do you wish to continue?", true);
  ASSERT_TRUE(ImportParts("limits.prt"));
  // The empty line ended the list before R99.
  EXPECT_EQ(Part("R99"), Handle(0));
  EXPECT_NE(Part("REFERENCE_18_CHAR"), Handle(0));
  EXPECT_EQ(Entry(g_, HandleAs<DesignObject>(Part("R1"))->name), "A_VERY_LONG_PART_")
      << "the name is cut to 17 for its text";
  EXPECT_NE(Part("R.3"), Handle(0));
  EXPECT_EQ(Part("U9"), Handle(0));
  EXPECT_EQ(Part("J9"), Handle(0));
  EXPECT_TRUE(BitTst(HandleAs<DesignObject>(Part("U8"))->flags, 3));
  const std::vector<std::string> expected = {
      "A Footprint with the name -> A_VERY_LONG_PART_NAME_X <- has been trimmed to 20 characters "
      "to allow processing to continue. Please correct Input file.",
      "A Reference Designator REFERENCE_18_CHARS has been trimmed to 17 characters to permit Parts "
      "List processing to continue. Please correct Input file.",
      "Line 5: the part U9 asks for a pin count 1000000 that does not fit on the board; it has not "
      "been made.",
      "Line 6: the part J9 asks for a contact count 400 at pitch 100 that does not fit on the "
      "board; it has not been made.",
      "A footprint name [ THIS_FOOTPRINT_NAME_IS_TOO_LONG ] has been trimmed to 20 characters to "
      "permit Parts List processing to continue. Please correct Input file.",
      "1 part of the list got a placeholder footprint, which stands in until a footprint "
      "replaces it.",
      "No open library or library folder holds the footprint \"THIS_FOOTPRINT_NAME_\"; it was "
      "named for U8.",
  };
  EXPECT_EQ(DefaultHookReports(), expected);
}

TEST_F(ListImportTest, NoToTheReservedCharacterQuestionEndsTheImport) {
  Answer("R.3  -- Reference designator contains reserved characters!! Do you wish to continue?", false);
  EXPECT_FALSE(ImportParts("limits.prt"));
  EXPECT_EQ(CountObjects(g_), 2) << "the lines before it stay";
}

TEST_F(ListImportTest, AListOfAnotherSourceAsksBeforeItIsRead) {
  ASSERT_TRUE(ImportParts("demo_lf.prt"));
  ASSERT_TRUE(ImportNets("demo.net", kNetListRevise));
  // limits.prt: another schematic, another number, an older revision.
  Answer(
      "The schematic source name does not match the previous input source name. Do you wish "
      "to continue?",
      true);
  Answer(
      "The schematic source name does match, however it was not the source of the previous "
      "input. Do you wish to continue?",
      true);
  Answer(
      "This Parts List comes from a schematic whose revison level is older than that of the "
      "PCB Layout!. ARE YOU POSITIVE\xC9 that you wish to continue?",
      false);
  const int before = CountObjects(g_);
  EXPECT_FALSE(ImportParts("limits.prt"));
  EXPECT_EQ(CountObjects(g_), before);
}

TEST_F(ListImportTest, AHeaderThatIsNoPartsListIsRefused) {
  FSSpec spec = Fixture("demo.net");
  int32_t before = 0;
  EXPECT_FALSE(ImportPartsListFile(&spec, &before));
  EXPECT_EQ(DefaultHookAlerts(),
            std::vector<std::string>{"In \"demo.net\": File Header on first line does not match -- PART LIST --"});
  EXPECT_EQ(CountObjects(g_), 0);
}

// ---- Net lists ---------------------------------------------------------------------------

TEST_F(ListImportTest, ANetListJoinsThePinsAndLaysATreeOfRatLines) {
  ASSERT_TRUE(ImportParts("demo_crlf.prt"));
  ASSERT_TRUE(ImportNets("demo.net", kNetListRevise));
  EXPECT_EQ(NetNames(), (std::set<std::string>{"VCC", "GND", "N:3", "N:4"}));
  EXPECT_EQ(NetPins("VCC"), (std::vector<std::string>{"TP1-1", "U1-14", "U2-14"}));
  EXPECT_EQ(NetPins("GND"), (std::vector<std::string>{"U1-7", "U2-7"}));
  EXPECT_EQ(NetPins("N:3"), (std::vector<std::string>{"R1-1", "U1-1", "U2-1"}));
  EXPECT_EQ(NetPins("N:4"), (std::vector<std::string>{"R1-2", "U1-3"}));
  for (const char* net : {"VCC", "GND", "N:3", "N:4"}) ExpectRatTree(net, 12);
  EXPECT_TRUE(BitTst(g_->designFlags, 0));
  EXPECT_TRUE(DefaultHookAlerts().empty());
}

TEST_F(ListImportTest, EachMergeModeFinishesTheNetsItsOwnWay) {
  struct ModeCase {
    int16_t mode;
    std::set<std::string> nets;
    std::vector<std::string> vcc;
    std::vector<std::string> n3;
    int16_t width;  // of the rat lines: rebuilt (defaults) or as laid (8)
  };
  const std::vector<ModeCase> cases = {
      // Revise: GND is not in the new list and goes; VCC loses TP1.
      {kNetListRevise, {"VCC", "N:3", "N:4"}, {"U1-14", "U2-14"}, {"R1-1", "U1-1", "U2-1", "U2-2"}, 12},
      // Add: the listed nets lose unlisted pins, GND stays as it was.
      {kNetListAdd, {"VCC", "GND", "N:3", "N:4"}, {"U1-14", "U2-14"}, {"R1-1", "U1-1", "U2-1", "U2-2"}, 12},
      // Replace: every old net is purged first.
      {kNetListReplace, {"VCC", "N:3", "N:4"}, {"U1-14", "U2-14"}, {"R1-1", "U1-1", "U2-1", "U2-2"}, 12},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.mode);
    if (g_) DisposeDesign(g_);  // one design at a time
    g_ = Design(0, 2);
    ASSERT_TRUE(ImportParts("demo_lf.prt"));
    ASSERT_TRUE(ImportNets("demo.net", kNetListRevise));
    Answer(
        "This Net List comes from a schematic whose revison level is greater than that of the "
        "PCB Layout!. Do you wish to continue?",
        true);
    ASSERT_TRUE(ImportNets("revised.net", c.mode));
    EXPECT_EQ(NetNames(), c.nets);
    EXPECT_EQ(NetPins("VCC"), c.vcc);
    EXPECT_EQ(NetPins("N:3"), c.n3);
    ExpectRatTree("N:3", c.width);
    ExpectRatTree("VCC", c.width);
  }
}

TEST_F(ListImportTest, TheDeleteModesKeepTheRatLinesAsTheyWereLaid) {
  ASSERT_TRUE(ImportParts("demo_lf.prt"));
  ASSERT_TRUE(ImportNets("demo.net", kNetListRevise));
  for (int16_t mode : {kNetListDelete, kNetListDeleteNets}) {
    SCOPED_TRACE(mode);
    const std::string name = mode == kNetListDelete ? "N:5" : "N:6";
    const std::string list = "NET LIST\tDEMO\t1\t2\n" + name + "\tU1\t" + name.substr(2) + "\n\tU2\t" + name.substr(2) +
                             "\n\tR1\t2\n/END.\n";
    gDesignDefaults->netListMergeMode = mode;
    ImportFile file;
    OpenImportMemory(reinterpret_cast<const uint8_t*>(list.data()), int32_t(list.size()), &file);
    ASSERT_TRUE(ReadNetList(&file));
    // The list's chain: one 8-wide rat line from each pin to the next.
    ExpectRatTree(name, kListRatLineWidth);
  }
}

// A schematic names a power net once for its drawn wires and once for the
// hidden power pins of its packages: the net is one net on the board with
// every pin of both groups, in every mode, and the pins of the later group
// are never taken from it (traces and all) when the first group is finished.
TEST_F(ListImportTest, ANetNamedTwiceInOneListIsOneNetInEveryMode) {
  const std::string list =
      "NET LIST\tDEMO\t1\t2\nVCC\tU1\t14\nGND\tU1\t7\n\tU2\t7\nN:3\tU1\t1\n\tR1\t1\n"
      "\tU2\t1\nVCC\tU2\t14\n\tTP1\t1\nN:4\tR1\t2\n\tU1\t3\n/END.\n";
  for (int16_t mode :
       {kNetListReplace, kNetListAdd, kNetListAppend, kNetListRevise, kNetListDelete, kNetListDeleteNets}) {
    SCOPED_TRACE(mode);
    if (g_) DisposeDesign(g_);  // one design at a time
    g_ = Design(0, 2);
    ASSERT_TRUE(ImportParts("demo_lf.prt"));
    ASSERT_TRUE(ImportNets("demo.net", kNetListRevise));
    // A trace between two pins of the later group, on the top copper.
    NetRecord* vcc = NetNamed("VCC");
    ASSERT_NE(vcc, nullptr);
    const int32_t vccIndex = int32_t(vcc->ownIndex);
    int32_t u2 = 0, tp1 = 0, index = 0;
    void* p = nullptr;
    while (NextUsedElement(vcc->ties, &index, &p)) {
      auto* t = static_cast<TieRecord*>(p);
      const std::string ref = Entry(g_, HandleAs<DesignObject>(Handle(t->object))->refDes);
      if (ref == "U2") u2 = index;
      if (ref == "TP1") tp1 = index;
    }
    ASSERT_TRUE(u2 && tp1);
    const int16_t copper = FindLayerSlot(g_->layerAttributes, 30, 1) == 1 ? 2 : 1;
    const int32_t trace = AddNewLink(g_->netStore, vccIndex, u2, tp1, 20, copper);
    ASSERT_NE(trace, 0);
    SetLinkWorkMark(GetNetLink(trace, GetNet(g_->netStore, vccIndex)), false);  // not a rat line
    gDesignDefaults->netListMergeMode = mode;
    ImportFile file;
    OpenImportMemory(reinterpret_cast<const uint8_t*>(list.data()), int32_t(list.size()), &file);
    ASSERT_TRUE(ReadNetList(&file));
    EXPECT_EQ(NetPins("VCC"), (std::vector<std::string>{"TP1-1", "U1-14", "U2-14"}));
    vcc = NetNamed("VCC");
    ASSERT_NE(vcc, nullptr);
    bool traceKept = false;
    index = 0;
    while (NextUsedElement(vcc->links, &index, &p)) {
      auto* l = static_cast<LinkRecord*>(p);
      const int32_t width = l->start.width, layer = l->start.layer;  // packed
      traceKept = traceKept || (width == 20 && layer == copper);
    }
    // Replace purges every old net, traces and all, before the list.
    EXPECT_EQ(traceKept, mode != kNetListReplace) << "the routed trace of the later group stays";
    int vccNets = 0;
    for (const std::string& name : NetNames()) vccNets += name == "VCC";
    EXPECT_EQ(vccNets, 1);
  }
}

// The first list into a board without nets is taken whole, whatever mode is
// stored: a net of one pin and a net named twice arrive with every pin, and
// the stored mode stays for the next import.
TEST_F(ListImportTest, TheFirstListIntoABoardWithoutNetsBringsEveryNetAndPin) {
  ASSERT_TRUE(ImportParts("demo_lf.prt"));
  DefaultHookReports().clear();
  const std::string list =
      "NET LIST\tDEMO\t1\t2\nVCC\tU1\t14\nGND\tU1\t7\n\tU2\t7\nLONELY\tR1\t2\n"
      "VCC\tU2\t14\n\tTP1\t1\nGND\tU1\t1\n/END.\n";
  testing_platform::WriteWholeFile(scratch_.File("first.net"), list);
  gDesignDefaults->netListMergeMode = kNetListRevise;
  FSSpec spec{};
  ASSERT_EQ(FSMakeFSSpecFromPath(scratch_.File("first.net"), &spec), 0);
  ASSERT_TRUE(ImportNetListFile(&spec)) << ::testing::PrintToString(DefaultHookAlerts());
  EXPECT_EQ(NetNames(), (std::set<std::string>{"VCC", "GND", "LONELY"}));
  EXPECT_EQ(NetPins("VCC"), (std::vector<std::string>{"TP1-1", "U1-14", "U2-14"}));
  EXPECT_EQ(NetPins("GND"), (std::vector<std::string>{"U1-1", "U1-7", "U2-7"}));
  EXPECT_EQ(NetPins("LONELY"), (std::vector<std::string>{"R1-2"}));
  EXPECT_EQ(gDesignDefaults->netListMergeMode, kNetListRevise);
  // The net of one pin is kept and, having no connection, told as incomplete.
  EXPECT_EQ(DefaultHookAlerts(), std::vector<std::string>{"Net List import operation has left some incomplete nets. "
                                                          "Check Schematic source and/or Run Validate Database."});
  // The next list revises the nets the first one brought.
  ASSERT_TRUE(ImportNets("demo.net", kNetListRevise));
  EXPECT_EQ(NetNamed("LONELY"), nullptr);
}

// A revised list that names a net of one pin (U2 deleted on the sheet leaves
// GND on U1's pin 7 alone) keeps it with that pin, told as incomplete as the
// first list's net of one pin is; a net it does not name still goes.
TEST_F(ListImportTest, ARevisedListKeepsTheNetOfOnePinItNames) {
  ASSERT_TRUE(ImportParts("demo_lf.prt"));
  ASSERT_TRUE(ImportNets("demo.net", kNetListRevise));
  DefaultHookAlerts().clear();
  const std::string list = "NET LIST\tDEMO\t1\t2\nVCC\tU1\t14\n\tTP1\t1\nGND\tU1\t7\nN:3\tU1\t1\n\tR1\t1\n/END.\n";
  testing_platform::WriteWholeFile(scratch_.File("revised-one.net"), list);
  FSSpec spec{};
  ASSERT_EQ(FSMakeFSSpecFromPath(scratch_.File("revised-one.net"), &spec), 0);
  ASSERT_TRUE(ImportNetListFile(&spec)) << ::testing::PrintToString(DefaultHookAlerts());
  EXPECT_EQ(NetNames(), (std::set<std::string>{"VCC", "GND", "N:3"}));
  EXPECT_EQ(NetPins("GND"), (std::vector<std::string>{"U1-7"}));
  EXPECT_EQ(DefaultHookAlerts(), std::vector<std::string>{"Net List import operation has left some incomplete nets. "
                                                          "Check Schematic source and/or Run Validate Database."});
}

// A list whose one net names the pins of many small nets of the board: NET0
// of the board takes them in (a merge per net), or a net the list makes
// takes their pins from them one at a time, at two sizes four times apart.
// The one net ends with every pin, the small nets go, and the records of the
// nets' stores walked (indexes built, walks without one, merges) grow with
// the list, not with the one net once per pin or per net.
TEST_F(ListImportTest, OneNetTakingManySmallNetsCostsWorkInProportion) {
  struct Work {
    uint64_t records = 0;
    std::set<std::string> nets;
    size_t pins = 0;
  };
  auto pin = [](int k) { return "\tR" + std::to_string(k / 2 + 1) + "\t" + std::to_string(k % 2 + 1) + "\n"; };
  auto read = [](const std::string& list, bool parts) {
    ImportFile file;
    OpenImportMemory(reinterpret_cast<const uint8_t*>(list.data()), int32_t(list.size()), &file);
    int32_t before = 0;
    return parts ? ReadPartsList(&file, &before) : ReadNetList(&file);
  };
  auto run = [&](int nets, bool join) {
    if (g_) DisposeDesign(g_);  // one design at a time
    g_ = Design(0, 2);
    std::string parts = "PART LIST\tDEMO\t1\t1\n";
    const int count = (3 * (nets + 1) + 1) / 2;
    for (int k = 1; k <= count; ++k) parts += "R\tR" + std::to_string(k) + "\t\t\tPADPR\t60\t30\t400\n";
    EXPECT_TRUE(read(parts, true));
    // In rows, apart.
    int k = 0;
    for (Handle o = g_->objectListHead; o; o = HandleAs<DesignObject>(o)->next, ++k)
      OffsetObjectElements(Point{int16_t(-20000 + (k / 40) * 300), int16_t(-20000 + (k % 40) * 600)}, o, nullptr,
                           nullptr, nullptr);
    std::string before = "NET LIST\tDEMO\t1\t1\n", after = before;
    for (int n = 0; n <= nets; ++n)
      for (int p = 3 * n; p < 3 * n + 3; ++p) {
        before += (p == 3 * n ? "NET" + std::to_string(n) : std::string()) + pin(p);
        after += (p == 0 ? "NET0" : p == 3 && !join ? "GATHERED" : std::string()) + pin(p);
      }
    EXPECT_TRUE(read(before + "/END.\n", false));
    gDesignDefaults->netListMergeMode = kNetListRevise;
    Work work;
    work.records = NetRecordsWalked() + MergedNetRecordsWalked();
    EXPECT_TRUE(read(after + "/END.\n", false));
    work.records = NetRecordsWalked() + MergedNetRecordsWalked() - work.records;
    work.nets = NetNames();
    work.pins = NetPins(join ? "NET0" : "GATHERED").size();
    return work;
  };
  for (bool join : {true, false}) {
    SCOPED_TRACE(join ? "join" : "gather");
    const Work small = run(100, join), large = run(400, join);
    for (auto [work, nets] : {std::pair{small, 100}, std::pair{large, 400}}) {
      const std::set<std::string> left =
          join ? std::set<std::string>{"NET0"} : std::set<std::string>{"NET0", "GATHERED"};
      EXPECT_EQ(work.nets, left);
      EXPECT_EQ(work.pins, size_t(join ? 3 * (nets + 1) : 3 * nets));
    }
    if (!join) {
      EXPECT_EQ(NetPins("NET0"), (std::vector<std::string>{"R1-1", "R1-2", "R2-1"}));
    }
    // Four times the list, four times the work (with room for rounding),
    // where a walk of the one net per pin would make it sixteen.
    EXPECT_LE(large.records, 5 * small.records) << small.records << " " << large.records;
  }
  EXPECT_TRUE(DefaultHookAlerts().empty()) << ::testing::PrintToString(DefaultHookAlerts());
}

TEST_F(ListImportTest, APinOfAnotherNetIsTakenByANewNetAndMergedIntoAnOldOne) {
  ASSERT_TRUE(ImportParts("demo_lf.prt"));
  ASSERT_TRUE(ImportNets("demo.net", kNetListRevise));
  // A new net claims U1 pin 1 from N:3; an existing one (GND) claims U2 pin 1.
  const std::string list = "NET LIST\tDEMO\t1\t2\nNEW\tU1\t1\n\tU2\t4\nGND\tU1\t7\n\tU2\t1\n/END.\n";
  ImportFile file;
  OpenImportMemory(reinterpret_cast<const uint8_t*>(list.data()), int32_t(list.size()), &file);
  gDesignDefaults->netListMergeMode = kNetListAppend;
  ASSERT_TRUE(ReadNetList(&file));
  EXPECT_EQ(NetPins("NEW"), (std::vector<std::string>{"U1-1", "U2-4"}));
  const std::vector<std::string>& log = DefaultHookLogEntries();
  EXPECT_NE(std::find(log.begin(), log.end(),
                      "The Net N:3 has been disconected from pin 1 on device U1 due to conflict "
                      "with Net NEW."),
            log.end());
  // GND took all of N:3 with it (the merge keeps the listed net's name).
  EXPECT_EQ(NetNamed("N:3"), nullptr);
  const std::vector<std::string> gnd = NetPins("GND");
  EXPECT_NE(std::find(gnd.begin(), gnd.end(), "U2-1"), gnd.end());
  EXPECT_NE(std::find(gnd.begin(), gnd.end(), "R1-1"), gnd.end());
}

TEST_F(ListImportTest, ANetLeftWithoutPinsCarriesOnInTheNetItIsMergedWith) {
  // NEW takes both of GND's pins, which leaves GND a net without ties; GND's
  // own line then names a pin of N:4, so GND and N:4 are merged and N:4 goes
  // on under the name the question leaves.
  static int16_t answer = 0;
  const struct Restore {
    decltype(gDatabaseHooks.connectivity.askCombineChoice) saved = gDatabaseHooks.connectivity.askCombineChoice;
    ~Restore() { gDatabaseHooks.connectivity.askCombineChoice = saved; }
  } restore;
  gDatabaseHooks.connectivity.askCombineChoice = [](ConstStringPtr, ConstStringPtr, ConstStringPtr) { return answer; };
  const struct {
    int16_t answer;
    const char* survivor;
    const char* gone;
  } cases[] = {{1, "GND", "N:4"}, {2, "N:4", "GND"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.survivor);
    if (g_) DisposeDesign(g_);
    g_ = Design(0, 2);
    DefaultHookAlerts().clear();
    answer = 1;
    ASSERT_TRUE(ImportParts("demo_lf.prt"));
    ASSERT_TRUE(ImportNets("demo.net", kNetListRevise));
    answer = c.answer;
    const std::string list = "NET LIST\tDEMO\t1\t2\nNEW\tU1\t7\n\tU2\t7\nGND\tR1\t2\n/END.\n";
    ImportFile file;
    OpenImportMemory(reinterpret_cast<const uint8_t*>(list.data()), int32_t(list.size()), &file);
    gDesignDefaults->netListMergeMode = kNetListAppend;
    EXPECT_TRUE(ReadNetList(&file));
    EXPECT_TRUE(DefaultHookAlerts().empty()) << DefaultHookAlerts().front();
    EXPECT_EQ(NetPins("NEW"), (std::vector<std::string>{"U1-7", "U2-7"}));
    EXPECT_EQ(NetPins(c.survivor), (std::vector<std::string>{"R1-2", "U1-3"}));
    EXPECT_EQ(NetNamed(c.gone), nullptr);
    EXPECT_EQ(NetPins("VCC"), (std::vector<std::string>{"TP1-1", "U1-14", "U2-14"}));
    ExpectRatTree(c.survivor, 12);
  }
}

TEST_F(ListImportTest, RefusalsStopTheImportWithTheirMessages) {
  ASSERT_TRUE(ImportParts("demo_lf.prt"));
  // A run stopped half-way says so after its refusal, with the line; the
  // design keeps its changed mark (edits made before the import are not
  // dropped on close without a question) and a later save asks first.
  struct Refusal {
    const char* file;
    std::string alert;
    int stoppedAt;  // 0: refused before anything was applied
  };
  const std::vector<Refusal> cases = {
      {"unknown_part.net", "Matching REF Designator Not Found -- U7 --", 3},
      {"unknown_pin.net", "Pin Number Not Found -- NET:VCC: U2 -- 99 --", 3},
      {"no_net_name.net", "Line 2: the connection of U1 14 names no net.", 2},
      {"wrong_header.net", "File Header on first line does not match -- NET List --", 0},
  };
  for (const Refusal& r : cases) {
    SCOPED_TRACE(r.file);
    DefaultHookAlerts().clear();
    BitClr(g_->designFlags, kDesignDamagedBit);
    BitSet(g_->designFlags, 0);  // an edit before the import
    EXPECT_FALSE(ImportNets(r.file, kNetListRevise));
    // Each names the list's file.
    std::vector<std::string> alerts{"In \"" + std::string(r.file) + "\": " + r.alert};
    if (r.stoppedAt)
      alerts.push_back("The net list import stopped at line " + std::to_string(r.stoppedAt) + " of \"" + r.file +
                       "\". The nets read before it are in the design but unfinished (rat lines as "
                       "read, unlisted pins kept). The design stays marked changed: check it or "
                       "close it without saving.");
    EXPECT_EQ(DefaultHookAlerts(), alerts);
    EXPECT_TRUE(BitTst(g_->designFlags, 0));
    EXPECT_EQ(BitTst(g_->designFlags, kDesignDamagedBit), r.stoppedAt != 0) << "a later save asks first";
  }
}

// A net list cut short (no "/END." line before its end or an empty line) is
// refused before anything of it is applied: read from a file or from memory,
// the nets and the design's changed mark stay as they were.
TEST_F(ListImportTest, ANetListWithoutItsEndLineIsRefusedWhole) {
  ASSERT_TRUE(ImportParts("demo_lf.prt"));
  ASSERT_TRUE(ImportNets("demo.net", kNetListRevise));
  const std::vector<std::string> n3 = NetPins("N:3");
  ASSERT_EQ(n3, (std::vector<std::string>{"R1-1", "U1-1", "U2-1"}));
  const std::string whole = testing_platform::ReadWholeFile(testing_platform::FixturePath("lists/demo.net"));
  const std::string cut = whole.substr(0, whole.find("\tU2\t1\r"));  // U2 pin 1 left out
  const std::string gap = whole.substr(0, whole.find("N:4")) + "\r\n" + whole.substr(whole.find("N:4"));
  const std::string refusal =
      "The net list is incomplete: it has no \"/END.\" line, so it was cut short. Nothing of it "
      "was applied.";
  for (const std::string& list : {cut, gap}) {
    for (bool fromFile : {true, false}) {
      SCOPED_TRACE(std::string(fromFile ? "file " : "memory ") + std::to_string(list.size()));
      DefaultHookAlerts().clear();
      BitClr(g_->designFlags, 0);
      gDesignDefaults->netListMergeMode = kNetListAdd;
      bool imported = true;
      if (fromFile) {
        testing_platform::WriteWholeFile(scratch_.File("cut.net"), list);
        FSSpec spec{};
        ASSERT_EQ(FSMakeFSSpecFromPath(scratch_.File("cut.net"), &spec), 0);
        imported = ImportNetListFile(&spec);
      } else {
        ImportFile file;
        OpenImportMemory(reinterpret_cast<const uint8_t*>(list.data()), int32_t(list.size()), &file);
        imported = ReadNetList(&file);
      }
      EXPECT_FALSE(imported);
      EXPECT_EQ(DefaultHookAlerts(), std::vector<std::string>{(fromFile ? "In \"cut.net\": " : "") + refusal});
      EXPECT_EQ(NetPins("N:3"), n3);
      EXPECT_FALSE(BitTst(g_->designFlags, 0));
    }
  }
  // With its end line the same list goes in.
  ImportFile file;
  const std::string ended = cut + "/END.\r\n";
  OpenImportMemory(reinterpret_cast<const uint8_t*>(ended.data()), int32_t(ended.size()), &file);
  EXPECT_TRUE(ReadNetList(&file));
  EXPECT_EQ(NetPins("N:3"), (std::vector<std::string>{"R1-1", "U1-1"}));
}

// A list whose file fails while it is read (its handle gone under the
// reader, as a failing disk would leave it) is told once by the file's name
// and the cause in words, never as a bare code, and gives false.
TEST_F(ListImportTest, AReadErrorInsideAListNamesTheFileAndTheCause) {
  ASSERT_TRUE(ImportParts("demo_lf.prt"));
  struct Case {
    const char* fixture;
    std::function<bool(ImportFile*)> read;
  };
  const std::vector<Case> cases = {
      {"demo_lf.prt", [](ImportFile* f) { return ReadPartsList(f, nullptr); }},
      {"demo.net", [](ImportFile* f) { return ReadNetList(f); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string path = scratch_.File(c.fixture);
    testing_platform::WriteWholeFile(
        path, testing_platform::ReadWholeFile(testing_platform::FixturePath(std::string("lists/") + c.fixture)));
    FSSpec spec{};
    ASSERT_EQ(FSMakeFSSpecFromPath(path, &spec), noErr);
    ImportFile file;
    ASSERT_EQ(OpenImportFile(&spec, &file), noErr);
    ASSERT_EQ(FSClose(file.refNum), noErr);
    const size_t shown = presenter_.Messages().size();
    EXPECT_FALSE(c.read(&file));
    CloseImportFile(&file);
    ASSERT_EQ(presenter_.Messages().size(), shown + 1);
    const std::string& text = presenter_.Messages().back().request.text;
    const std::string opening = "\"" + path + "\" could not be read. ";
    EXPECT_EQ(text.substr(0, opening.size()), opening) << text;
    EXPECT_GT(text.size(), opening.size() + 4) << "the cause follows";
    EXPECT_EQ(text.find("error code"), std::string::npos) << text;
    EXPECT_TRUE(DefaultHookErrorCodes().empty());
  }
}

// Long lists are polled for Escape every hundred lines: held down, the
// parts list stops with the parts before that line made and says so, and the
// net list stops as a failed run does (what was read stays, unfinished, the
// design marked changed, and the user told where). Not held, both go through.
TEST_F(ListImportTest, EscapeStopsALongListAtItsPollAndTellsWhatItLeft) {
  const int lines = kImportPollLines + kImportPollLines / 2;
  std::string parts = "PART LIST\tDEMO\t1\t2\r", nets = "NET LIST\tDEMO\t1\t2\r";
  for (int i = 1; i <= lines; ++i) {
    parts += "74HC00\tU" + std::to_string(i) + "\tQUAD NAND\t\tVDIP\t14\r";
    // Two pins a net: a net of one pin is no net once finished.
    if (i % 2)
      nets += "N" + std::to_string(i) + "\tU" + std::to_string(i) + "\t1\r";
    else
      nets += "\tU" + std::to_string(i - 1) + "\t2\r";
  }
  nets += "/END.\r";
  auto read = [](const std::string& bytes, const std::function<bool(ImportFile*)>& reader) {
    ImportFile file;
    OpenImportMemory(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), &file);
    return reader(&file);
  };
  auto partsReader = [](ImportFile* f) { return ReadPartsList(f, nullptr); };
  auto netsReader = [](ImportFile* f) { return ReadNetList(f); };
  // The lines before the poll's line, after the header: what a stop keeps.
  const int kept = kImportPollLines - 2;
  auto madeNets = [this] {
    int count = 0;
    for (const std::string& name : NetNames()) count += name.rfind("N", 0) == 0 && name != "N:0";
    return count;
  };

  UserKeyState(kVKEscape, true);
  const bool partsDone = read(parts, partsReader);
  UserKeyState(kVKEscape, false);
  EXPECT_FALSE(partsDone);
  EXPECT_EQ(CountObjects(g_), kept);
  EXPECT_NE(Part("U" + std::to_string(kept)), Handle(0));
  EXPECT_EQ(Part("U" + std::to_string(kept + 1)), Handle(0));
  EXPECT_EQ(DefaultHookReports(), std::vector<std::string>{"Line " + std::to_string(kImportPollLines) +
                                                           ": the import was stopped (Escape); the parts before this "
                                                           "line have been made, this line and the rest have not."});

  DisposeDesign(g_);
  g_ = Design(0, 2);
  DefaultHookReports().clear();
  ASSERT_TRUE(read(parts, partsReader));
  EXPECT_EQ(CountObjects(g_), lines);
  EXPECT_TRUE(DefaultHookReports().empty());

  DefaultHookAlerts().clear();
  UserKeyState(kVKEscape, true);
  const bool netsDone = read(nets, netsReader);
  UserKeyState(kVKEscape, false);
  EXPECT_FALSE(netsDone);
  EXPECT_EQ(madeNets(), kept / 2);
  ASSERT_EQ(DefaultHookAlerts().size(), 1u);
  EXPECT_EQ(
      DefaultHookAlerts()[0].rfind("The net list import stopped at line " + std::to_string(kImportPollLines) + ".", 0),
      0u)
      << DefaultHookAlerts()[0];
  EXPECT_TRUE(BitTst(g_->designFlags, 0)) << "the design stays marked changed";

  DisposeDesign(g_);
  g_ = Design(0, 2);
  ASSERT_TRUE(read(parts, partsReader));
  DefaultHookAlerts().clear();
  ASSERT_TRUE(read(nets, netsReader));
  EXPECT_EQ(madeNets(), lines / 2);
  EXPECT_TRUE(DefaultHookAlerts().empty());
}

TEST_F(ListImportTest, LongNetNamesAreCutAndNetNumbersStayInThePool) {
  ASSERT_TRUE(ImportParts("demo_lf.prt"));
  DefaultHookReports().clear();
  ASSERT_TRUE(ImportNets("long_names.net", kNetListRevise));
  EXPECT_EQ(NetPins("NET_NAME_18_CHARS"), (std::vector<std::string>{"U1-5", "U2-5"}));
  EXPECT_EQ(NetPins("N:99999999"), (std::vector<std::string>{"U1-6", "U2-6"}));
  EXPECT_EQ(
      DefaultHookReports(),
      std::vector<std::string>{"A Net Name [ NET_NAME_18_CHARSX ] has been trimmed to 17 characters to permit Net "
                               "List processing to continue. Please correct Input file."});
  // A new generated name still comes from the pool's own range.
  NetRecord* fresh = NewNet(g_->netStore);
  ASSERT_NE(fresh, nullptr);
  AssignNetNumberName(fresh, false);
  EXPECT_EQ(PStrToString(fresh->name), "N:1");
}

TEST_F(ListImportTest, ReconnectNetsAsksThenMovesEveryRatLineToTheCurrentLayer) {
  ASSERT_TRUE(ImportParts("demo_lf.prt"));
  gDesignDefaults->defaultTraceWidth = 16;
  ASSERT_TRUE(ImportNets("demo.net", kNetListRevise));  // 16-wide lines on the rats nest layer
  gDesignDefaults->defaultTraceWidth = 12;
  DrawFields(g_)->currentLayer = 5;
  Answer(
      "All rats lines will be moved to layer 5 and their track widths set to 12 . Do you wish "
      "to continue?",
      false);
  EXPECT_FALSE(ReconnectNetsCommand());
  ExpectRatTree("VCC", 16);
  Answer(
      "All rats lines will be moved to layer 5 and their track widths set to 12 . Do you wish "
      "to continue?",
      true);
  EXPECT_TRUE(ReconnectNetsCommand());
  for (const char* net : {"VCC", "GND", "N:3", "N:4"}) {
    NetRecord* n = NetNamed(net);
    int32_t index = 0;
    void* p = nullptr;
    while (NextUsedElement(n->links, &index, &p)) {
      EXPECT_EQ(static_cast<LinkRecord*>(p)->start.layer, 5) << net;
      EXPECT_EQ(static_cast<LinkRecord*>(p)->start.width, 12) << net;
    }
  }
}

}  // namespace
