// The hand-written ASCII databases of tests/fixtures/ascii: each reads into
// the design it describes.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/database/ascii/AsciiDatabase.h"
#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/files/DesignFile.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "tests/board/database/ascii/AsciiTestSupport.h"
#include "tests/board/support/ConnectivityCheck.h"

namespace {

class AsciiFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetShellHooks();
    ResetConnectivityHooks();
    InitTextRecordPool();
    InitTextStyles();
    ascii_test::InstallBareDesignHooks();
    gCurrentDesign = nullptr;
    gRatsNestLayer = 20;
  }
  void TearDown() override {
    while (gCurrentDesign) design_fixture::FreeBareDesign(gCurrentDesign);
    ResetShellHooks();
  }

  DesignRecord* ImportFixture(const std::string& name) {
    FSSpec spec;
    EXPECT_EQ(FSMakeFSSpecFromPath(testing_platform::FixturePath("ascii/" + name), &spec), noErr);
    EXPECT_EQ(ImportBoardAscii(&spec), noErr);
    return gCurrentDesign;
  }
};

std::string Label(DesignRecord* g, const NameEntry& entry) { return ascii_test::Name(entry, g->labelPool); }

std::vector<Handle> FixtureObjects(DesignRecord* g) {
  std::vector<Handle> out;
  for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next) out.push_back(h);
  return out;
}

std::vector<TextRecord*> Texts(DesignRecord* g) {
  std::vector<TextRecord*> out;
  for (TextRecord* t = g->textListHead; t; t = t->next) out.push_back(t);
  return out;
}

std::string TextString(DesignRecord* g, const TextRecord* t) {
  Str255 s;
  GetTextString(t, g->labelPool, s);
  return PStrToString(s);
}

TEST_F(AsciiFixture, EveryRecordKindReadsIntoTheDesign) {
  DesignRecord* g = ImportFixture("full.ASC");
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(DefaultHookReports().empty()) << DefaultHookReports().front();

  // Settings, in any order and spread over lines.
  EXPECT_EQ(+(g->designSerial), 4242u);
  EXPECT_EQ(+(g->docVersion), 2);
  EXPECT_EQ(ascii_test::R(g->windowFrame), "(20,10,600,800)");
  EXPECT_EQ(+(g->toolLineWidth), 15);
  EXPECT_EQ(+(g->snapToGridFlag), 1);
  EXPECT_EQ(+(g->gridShown), 0);  // "no": keywords in any case
  EXPECT_EQ(+(g->plotCompensation[1]), -4);
  EXPECT_EQ(+(g->defaultViaOD), 60);
  EXPECT_EQ(+(g->windowSettings.customPlaceGrid), 200);
  EXPECT_EQ(+(g->windowSettings.customPadWidth[1]), 113);
  EXPECT_EQ(+(g->windowSettings.customScale), 12);
  EXPECT_EQ(+(g->padGap), 11);
  EXPECT_EQ(+(g->printSettings.origin.h), 5);
  EXPECT_EQ(+(g->printSettings.vSize), 8500);
  EXPECT_EQ(+(g->minimumAnnularRing), 8);
  EXPECT_EQ(ascii_test::Bits(g->visibleLayers, 32), "0.1.2.3.9.");  // 40 is no layer
  EXPECT_EQ(+(g->datums[2].v), 6);
  EXPECT_EQ(+(g->masterReferenceSerial), 98998u);  // 99000, less the two references made
  EXPECT_EQ(+(g->layerAttributes[31]), 26);
  EXPECT_EQ(ascii_test::Bits(g->allowedTraceLayers, 32), "2.5.");
  EXPECT_EQ(+(g->drillSymbolSizeLimit), 50);
  EXPECT_EQ(+(g->singleTextPassPlot), 1);
  EXPECT_EQ(+(g->fileVersion), 818);
  EXPECT_TRUE(BitTst(g->designFlags, 0)) << "an import is an unsaved change";

  // Tools and labels: a line with a set rebuilds the tool, "0" empties it.
  EXPECT_EQ(ascii_test::Bits(g->fabTools[0].bits, 33), "0.1.11.");
  EXPECT_EQ(Label(g, g->fabToolNames[0]), "Top Legend");
  EXPECT_EQ(ascii_test::Bits(g->fabTools[2].bits, 33), "0.");
  EXPECT_EQ(Label(g, g->fabToolNames[3]), "Inner Signal 1");
  EXPECT_EQ(ascii_test::Bits(g->checkTools[0].bits, 33), "0.1.2.3.");
  EXPECT_EQ(Label(g, g->checkToolNames[1]), "Board Bottom");
  EXPECT_EQ(Label(g, g->dataLayerNames[0]), "Top_Silk");
  EXPECT_EQ(Label(g, g->dataLayerNames[1]), "Common Pads");
  EXPECT_EQ(Label(g, g->dataLayerNames[2]), "*END") << "a word after a label number";

  // Via stacks: a slot line keeps the fields the line before set.
  EXPECT_EQ(+(g->viaStackMarker), 1);
  EXPECT_EQ(+(g->viaStackCount), 2);
  EXPECT_EQ(+(g->viaStacks[0][1].kind), 1);
  EXPECT_EQ(+(g->viaStacks[0][2].kind), 1);
  EXPECT_EQ(+(g->viaStacks[0][2].layer), 3);
  EXPECT_EQ(+(g->viaStacks[0][2].param[1]), 35);
  EXPECT_EQ(+(g->viaStacks[1][3].kind), 2);
  EXPECT_EQ(ascii_test::R(g->viaStackRects[1]), "(-30,-30,30,30)");

  // Colours: the first (black-and-white) and the third (colour) style.
  const LayerDisplaySettings& d = g->layerDisplayTable;
  EXPECT_EQ(+(d.displayMode), 2);
  EXPECT_EQ(+(d.entries[1].modes[0].pattern), 2);
  EXPECT_EQ(+(d.entries[3].modes[0].pattern), 4);
  EXPECT_EQ(+(d.entries[3].modes[2].colour), 33488896);
  EXPECT_EQ(+(d.entries[4].modes[2].pattern), 5);

  // Components: the tooling object first, numbers, names, elements, pins.
  std::vector<Handle> objects = FixtureObjects(g);
  ASSERT_EQ(objects.size(), 3u);
  auto* drill = HandleAs<DesignObject>(objects[0]);
  auto* r1 = HandleAs<DesignObject>(objects[1]);
  auto* q7 = HandleAs<DesignObject>(objects[2]);
  EXPECT_EQ(Label(g, drill->name), "DRILL TEMPLATE");
  EXPECT_TRUE(BitTst(drill->flags, 2)) << "no element carries a layer";
  EXPECT_EQ(Label(g, r1->name), "R1 \"body\"");
  EXPECT_EQ(+(r1->number), 1);
  EXPECT_EQ(+(q7->number), 7);
  EXPECT_EQ(+(r1->tempIndex), 1) << "the record's position replaces TMPINDX";
  EXPECT_EQ(+(r1->absoluteIndex), 501u);
  EXPECT_EQ(+(r1->group), 2);
  EXPECT_EQ(ascii_test::Bits(r1->layers, 32), "0.1.");
  ASSERT_EQ(+(r1->elementCount), 4);
  const DesignElement* e = HandleAs<DesignElement>(r1->elements);
  EXPECT_EQ(+(e[2].kind), 8);
  EXPECT_EQ(ascii_test::Bits(e[2].flags, 16), "1.15.");
  EXPECT_EQ(+(e[3].layer), 2) << "LAYER= 40 gives layer 2";
  EXPECT_EQ(ascii_test::Dump(g).find("BAD"), std::string::npos);
  EXPECT_EQ(+(e[0].net), 1);
  EXPECT_EQ(+(e[1].net), 2);
  EXPECT_TRUE(BitTst(g->objectNumberPool ? HandleData(g->objectNumberPool) : nullptr, 6));

  // Nets: names, pins found by the file's net and tie numbers, vias, corners.
  ASSERT_EQ(ascii_test::Slots(g->netStore).size(), 2u);
  NetRecord* gnd = GetNet(g->netStore, 1);
  NetRecord* n3 = GetNet(g->netStore, 2);
  EXPECT_EQ(PStrToString(gnd->name), "GND");
  EXPECT_EQ(PStrToString(n3->name), "N:3");
  EXPECT_TRUE(BitTst(HandleData(g->netNumberPool), 2));
  EXPECT_EQ(+(gnd->ownIndex), 1u);
  EXPECT_EQ(+(n3->ownIndex), 2u);
  ASSERT_EQ(ascii_test::Slots(gnd->ties).size(), 3u);
  EXPECT_EQ(+(GetNetTie(1, gnd)->object), objects[1]);
  EXPECT_EQ(+(GetNetTie(3, gnd)->object), objects[2]);
  EXPECT_EQ(+(GetNetTie(2, gnd)->kind), kTieVia);
  EXPECT_EQ(+(GetNetTie(2, gnd)->viaStack), 1);
  EXPECT_EQ(+(GetNetTie(2, gnd)->connectionCount), 2);
  EXPECT_EQ(+(GetNetTie(1, n3)->object), objects[1]);
  EXPECT_EQ(+(GetNetTie(1, n3)->element), 2u);
  LinkRecord* second = GetNetLink(2, gnd);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(+(second->startTie), 2u);
  EXPECT_EQ(+(second->endTie), 3u);
  // Its second corner lies on the straight run to the end, with the end's
  // width: the import's check removes it; the first, where the width
  // changes, stays.
  ASSERT_EQ(+(second->cornerCount), 1);
  const TrackCorner* corners = HandleAs<TrackCorner>(second->corners);
  EXPECT_EQ(+(corners[0].track.width), 16);
  EXPECT_EQ(+(corners[0].point.h), 150);  // "[ h , v ]"
  EXPECT_EQ(+(corners[0].point.v), 300);
  EXPECT_EQ(+(second->end.width), 20);
  EXPECT_EQ(+(GetNetLink(1, n3)->startTie), 1u);
  EXPECT_EQ(+(GetNetLink(1, n3)->endTie), 2u);

  // Texts and styles: a text before any style gets the import's default.
  std::vector<TextRecord*> texts = Texts(g);
  ASSERT_EQ(texts.size(), 5u);
  EXPECT_EQ(TextString(g, texts[0]), "early text");
  ASSERT_NE(+(texts[0]->style), nullptr);
  EXPECT_EQ(+(texts[0]->style->size), 90);
  EXPECT_EQ(+(texts[1]->style->size), 120);
  EXPECT_EQ(TextRotation(texts[1]), 90);
  EXPECT_EQ(+(texts[1]->stored.vectorLineWidth), 10) << "0 gives 10";
  EXPECT_EQ(+(texts[2]->stored.pinNode), 1);
  EXPECT_EQ(+(texts[2]->stored.layer), 1) << "0 gives layer 1";
  EXPECT_EQ(+(texts[2]->style->size), 80);
  EXPECT_EQ(+(texts[2]->style->face), kFaceBold | kFaceItalic);
  EXPECT_EQ(+(texts[3]->stored.pinNode), kTextNetName);
  EXPECT_EQ(ascii_test::Bits(texts[3]->stored.flags, 16), "0.2.3.4.5.6.14.15.");
  EXPECT_EQ(+(texts[4]->stored.pinNode), kTextAttribute);
  EXPECT_EQ(+(texts[4]->style), +(texts[2]->style)) << "an unknown style number: the default then";
  char font[256];
  GetTextStyleFontName(texts[2]->style, font);
  EXPECT_STREQ(font, "Courier New");
  ASSERT_NE(+(g->defaultStyle), nullptr);
  EXPECT_EQ(+(g->defaultStyle->size), 90);
}

TEST_F(AsciiFixture, TheSmallestFileMakesADesignWithDefaults) {
  DesignRecord* g = ImportFixture("minimal.ASC");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(+(g->objectListHead), 0u);
  EXPECT_EQ(+(g->textListHead), nullptr);
  ASSERT_NE(+(g->textStyles), nullptr);
  ASSERT_NE(+(g->defaultStyle), nullptr);
  EXPECT_EQ(+(g->defaultStyle->size), 90);
  EXPECT_EQ(+(g->viewScale), 2) << "kept within 2..100";
}

TEST_F(AsciiFixture, AVersion816FileHasItsPatternsRenumbered) {
  gStandardPatternIndex = 12;
  DesignRecord* g = ImportFixture("version816.ASC");
  ASSERT_NE(g, nullptr);
  const LayerDisplaySettings& d = g->layerDisplayTable;
  EXPECT_EQ(+(d.entries[1].modes[0].pattern), 5);  // 3
  EXPECT_EQ(+(d.entries[2].modes[0].pattern), 2);  // 9
  EXPECT_EQ(+(d.entries[3].modes[0].pattern), 1);  // 20: beyond the table
  EXPECT_EQ(+(d.entries[1].modes[2].pattern), 4);  // 13
  EXPECT_EQ(+(d.entries[0].modes[2].pattern), 3);  // 12, the general entry
  EXPECT_EQ(+(d.entries[5].modes[1].pattern), 0);  // 0
  EXPECT_EQ(gStandardPatternIndex, 3);
  // No file of its own: the first save proposes the upgraded name beside the source.
  EXPECT_EQ(g->fileSpec.name[0], 0);
  FSSpec proposal{};
  ASSERT_TRUE(GetDesignSaveProposal(g, &proposal));
  EXPECT_EQ(PStrToString(proposal.name), "version816(2_5).QBD");
  EXPECT_EQ(+(g->fileVersion), 818);
  gStandardPatternIndex = 0;
  design_fixture::FreeBareDesign(g);

  // Any other version changes neither.
  DesignRecord* other = ImportFixture("full.ASC");
  ASSERT_NE(other, nullptr);
  FSSpec otherProposal{};
  ASSERT_TRUE(GetDesignSaveProposal(other, &otherProposal));
  EXPECT_EQ(PStrToString(otherProposal.name), "full.QBD");
  EXPECT_EQ(+(other->layerDisplayTable.entries[1].modes[0].pattern), 2);
}

// A file whose nets hold pins that nothing joins (MID, three pins with no
// trace or rat line; GND, whose third pin no link reaches), as an earlier
// version wrote such nets: each pin stays in its net, and the pins are joined
// by rat lines on the rats-nest layer as the net-list import lays them
// (nearest first: R1.2 at (1000,1400) and R2.1 at (1400,1000) lie 800 apart,
// U1.3 at (2000,1200) 800 from R2.1 and 1200 from R1.2; points are (h,v)),
// instead of leaving their nets in the check (MID went, with its pins, and
// R2's pin 2 left GND). Written again and read back, the nets stay as they
// are.
TEST_F(AsciiFixture, PinsThatNothingJoinsStayInTheirNetsJoinedByRatLines) {
  DesignRecord* g = ImportFixture("unjoined.ASC");
  ASSERT_NE(g, nullptr);
  const std::map<std::string, std::string> nets = {{"GND", "R2.2 U1.1 U1.2 joined (1 rat, 1 trace, 0 via)"},
                                                   {"MID", "R1.2 R2.1 U1.3 joined (2 rat, 0 trace, 0 via)"},
                                                   {"OUT", "R1.1 (0 rat, 0 trace, 0 via)"}};
  EXPECT_EQ(connectivity_check::JoinedNets(g), nets);
  std::vector<std::string> ratLines;
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(g->netStore, &n, &p)) {
    const auto* net = static_cast<const NetRecord*>(p);
    int32_t l = 0;
    void* q = nullptr;
    while (NextUsedElement(net->links, &l, &q)) {
      const auto* link = static_cast<const LinkRecord*>(q);
      if (!LinkWorkMarked(link)) continue;
      std::string a = std::to_string(link->startPoint.h) + "," + std::to_string(link->startPoint.v);
      std::string b = std::to_string(link->endPoint.h) + "," + std::to_string(link->endPoint.v);
      ratLines.push_back(std::min(a, b) + " " + std::max(a, b) + " on " + std::to_string(link->start.layer));
    }
  }
  std::sort(ratLines.begin(), ratLines.end());
  EXPECT_EQ(ratLines, (std::vector<std::string>{"1000,1400 1400,1000 on 20", "1400,1000 2000,1200 on 20",
                                                "1400,1400 2000,1100 on 20"}));
  EXPECT_EQ(connectivity_check::ConnectivityProblems(g), "");
  testing_platform::ScratchFolder scratch;
  const std::string text = ascii_test::WriteToString(g, kAsciiRobust, scratch);
  design_fixture::FreeBareDesign(g);
  ASSERT_EQ(ImportBoardAsciiBytes(text.data(), int32_t(text.size()), nullptr), noErr);
  EXPECT_EQ(connectivity_check::JoinedNets(gCurrentDesign), nets);
}

}  // namespace
