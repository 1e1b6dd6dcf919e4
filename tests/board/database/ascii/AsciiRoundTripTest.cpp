// Round trips of the ASCII board database: a design built in code, written,
// read back and written again gives the same text at every level and the
// same design; saved as a design file from the ASCII and opened again it is
// still the same design.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/database/ascii/AsciiDatabase.h"
#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/DesignServices.h"
#include "board/database/records/FabTools.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "tests/board/database/ascii/AsciiTestSupport.h"

namespace {

using ascii_test::Dump;
using ascii_test::WriteToString;

// Nets built record by record, as the editor leaves them.
int32_t AddNet(DesignRecord* g, const char* name) {
  NetRecord* net = NewNet(g->netStore);
  StringToPStr(name, net->name);
  return NetIndexOf(g->netStore, net);
}

// k counts from 1: for k = 3 the loop takes two steps past the head, for k = 1 none. The walk does
// not check for the end of the list, so k must not exceed the number of objects.
Handle NthObject(DesignRecord* g, int k) {
  Handle h = g->objectListHead;
  while (--k > 0) h = HandleAs<DesignObject>(h)->next;
  return h;
}

// Joins both directions: the tie names the object and element, and the element names the net and
// tie. Dump prints the tie an element points to, so a pin joined from one side only would show
// there. The tie also takes over the element's point, which AddAsciiLink later copies into the
// link.
int32_t AddPin(DesignRecord* g, int32_t net, int object, int32_t element) {
  Handle h = NthObject(g, object);
  TieRecord* tie = InitTieRecord(GetNet(g->netStore, net)->ties);
  int32_t index = int32_t(tie->ownIndex);
  DesignElement* e = ObjectElement(h, element);
  tie->kind = kTiePin;
  tie->object = h;
  tie->element = uint32_t(element);
  tie->point = e->point;
  e->net = net;
  e->tie = index;
  return index;
}

int32_t AddVia(DesignRecord* g, int32_t net, Point point, int16_t stack) {
  TieRecord* tie = InitTieRecord(GetNet(g->netStore, net)->ties);
  tie->point = point;
  tie->viaStack = stack;
  return int32_t(tie->ownIndex);
}

// Both ties must exist with their points set, because the link's end points are copied from them
// here. endFlags goes to the end alone; the start is given flags of 0.
int32_t AddAsciiLink(DesignRecord* g, int32_t net, int32_t a, int32_t b, int16_t layer, int16_t width,
                     const std::vector<TrackCorner>& corners, int16_t endFlags = 0) {
  NetRecord* n = GetNet(g->netStore, net);
  LinkRecord* link = InitLinkRecord(n->links);
  int32_t index = int32_t(link->ownIndex);
  link->startTie = uint32_t(a);
  link->endTie = uint32_t(b);
  link->startPoint = GetNetTie(a, n)->point;
  link->endPoint = GetNetTie(b, n)->point;
  link->start = TrackEnd{width, layer, 0};
  link->end = TrackEnd{width, layer, endFlags};
  if (!corners.empty()) {
    link->cornerCount = int16_t(corners.size());
    // Sized and filled as count times kCornerSize bytes, which relies on a TrackCorner in the
    // vector having the layout of a stored corner. A link without corners gets no handle here.
    link->corners = NewHandleInZone(gApplicationZone, int32_t(corners.size()) * kCornerSize, false);
    std::memcpy(HandleData(link->corners), corners.data(), corners.size() * kCornerSize);
  }
  // Three times the index, so link 2 carries 6: a reader that filled in the slot number instead of
  // the number from the text would differ in the dump.
  link->tempReference = uint32_t(index * 3);
  ComputeLinkBounds(link);
  UpdateLinkAngles(link);
  return index;
}

// designs_ owns what a test builds or reads: BuildDesign and Import add to it, and TearDown frees
// it even when an assertion ends the test early. A design obtained in another way has to be added
// by the test itself.
class AsciiRoundTrip : public ::testing::Test {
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
    // Each design must be in the list once only, or it would be freed twice. gCurrentDesign may
    // still point at one of them, so it is cleared right after.
    for (DesignRecord* g : designs_) design_fixture::FreeBareDesign(g);
    gCurrentDesign = nullptr;
    ResetShellHooks();
  }

  // A design with something of everything the format carries, already in the
  // state the validation after an import leaves a design in.
  DesignRecord* BuildDesign(bool holes = false) {
    DesignRecord* g = design_fixture::MakeBareDesign();
    designs_.push_back(g);
    design_fixture::Options options;
    // Four objects, because the pins below sit on objects 1 to 4 and pairCounts has four entries;
    // no nets, because they are added by hand further down.
    options.objects = 4;
    options.nets = 0;
    design_fixture::PopulateDesign(g, options);
    gCurrentDesign = g;
    if (holes) {
      // A net and a tie deleted before the nets that stay leave free slots.
      NetRecord* gone = GetNet(g->netStore, AddNet(g, "GONE"));
      DeleteNet(g->netStore, &gone, false);
    }
    int32_t gnd = AddNet(g, "GND");
    int32_t a = AddPin(g, gnd, 1, 1);
    if (holes) DeleteTieAndLinks(GetNet(g->netStore, gnd), AddVia(g, gnd, Point{500, 500}, 0), true, false);
    int32_t via = AddVia(g, gnd, Point{0, 100}, 1);
    int32_t b = AddPin(g, gnd, 2, 1);
    AddAsciiLink(g, gnd, a, via, 2, 12, {});
    // End flags, and corners with the same and other flags, widths and points.
    AddAsciiLink(g, gnd, via, b, 3, 10,
                 {TrackCorner{Point{0, 150}, TrackEnd{10, 3, 1}}, TrackCorner{Point{100, 150}, TrackEnd{14, 3, 0}}}, 1);
    int32_t vcc = AddNet(g, "VCC");
    // The two AddPin calls are arguments of one call, so C++ leaves open which runs first and
    // which pin gets the lower tie index. The tests compare the design only with copies of itself,
    // so either order will do.
    AddAsciiLink(g, vcc, AddPin(g, vcc, 3, 1), AddPin(g, vcc, 4, 1), 2, 20, {});
    int32_t numbered = AddNet(g, "N:7");
    AddAsciiLink(g, numbered, AddPin(g, numbered, 1, 2), AddPin(g, numbered, 3, 2), 3, 10,
                 {TrackCorner{Point{60, 0}, TrackEnd{10, 3, 0}}, TrackCorner{Point{60, 400}, TrackEnd{10, 3, 0}}});

    g->docVersion = 3;
    g->toolLineWidth = 20;
    g->snapToGridFlag = 1;
    g->gridShown = 1;
    g->usePlaceGrid = 1;
    g->vectorFont = 1;
    g->plotOrigin = Point{100, 200};
    g->plotCompensation[0] = -3;
    g->plotCompensation[1] = 4;
    g->defaultViaOD = 50;
    g->defaultViaID = 35;
    g->windowSettings.gridStyle = 1;
    // The 33 numbers start 2 bytes into windowSettings, where a 4-byte value need not be aligned,
    // hence memcpy. Dump reads them from the same place. The values tell their position: i = 0
    // gives 100, i = 5 gives 100 + 35 - 1000 = -865 to cover a negative number, i = 32 gives 324.
    auto* menu = reinterpret_cast<uint8_t*>(&g->windowSettings) + 2;
    for (int i = 0; i < 33; ++i) {
      int32_t value = i == 26 ? 25 : 100 + 7 * i - (i == 5 ? 1000 : 0);  // 26: the view scale
      std::memcpy(menu + 4 * i, &value, 4);
    }
    g->padGap = 12;
    g->printSettings = PrintSettings{};
    g->printSettings.scale = 2;
    g->printSettings.printerType = 1;
    g->printSettings.origin = Point{5, 6};
    g->printSettings.mirror = 1;
    g->printSettings.printMode = 3;
    g->printSettings.sheetType = 4;
    g->printSettings.hSize = 10000;
    g->printSettings.vSize = 7500;
    g->minimumAnnularRing = 7;
    std::memset(g->visibleLayers2, 0, 4);
    BitSet(g->visibleLayers2, 4);
    g->drawLayersMode = 1;
    g->datumsShown = 1;
    g->datums[1] = Point{-5, 7};
    g->datums[2] = Point{300, 400};
    for (int i = 0; i < 22; ++i) g->statistics1[i] = uint8_t(i * 11);
    for (int i = 0; i < 72; ++i) g->statistics2[i] = uint8_t(i * 3);
    // Byte 50 holds a length of 4 and the four characters follow it, among them a quote and a
    // backslash, the two characters that the text form escapes in names.
    g->statistics2[50] = 4;
    std::memcpy(g->statistics2 + 51, "S\"1\\", 4);

    for (int16_t n = 1; n <= 32; ++n) {
      DefaultFabToolSet(n, &g->fabTools[n - 1]);
      DefaultCheckToolSet(n, &g->checkTools[n - 1]);
      g->layerAttributes[n - 1] = DefaultLayerType(n);
    }
    BitSet(g->fabTools[0].bits, 0);
    BitSet(g->fabTools[4].bits, 0);  // on, and without layers below
    // Bit 0 is the top bit of the first byte, so the mask 0x80 keeps the on bit and drops the rest
    // of that byte, while the five bytes after it are cleared. Of the bits 0 to 32 that Dump looks
    // at, only bit 0 is left.
    std::memset(g->fabTools[4].bits + 1, 0, 5);
    std::memset(g->fabTools[4].bits, g->fabTools[4].bits[0] & 0x80, 1);
    design_fixture::Intern(g, "Top \"Copper\" \\ 1", &g->fabToolNames[0]);
    design_fixture::Intern(g, "Gnd Plane", &g->fabToolNames[6]);
    design_fixture::Intern(g, "X-Ray", &g->checkToolNames[2]);
    // This name reads like the keyword that closes the text, so a reader that took keywords from
    // inside quoted names would stop too early.
    design_fixture::Intern(g, "*END", &g->dataLayerNames[5]);
    BitSet(g->allowedTraceLayers, 2);
    BitSet(g->allowedTraceLayers, 5);
    g->defaultDrillLayer = 26;
    g->defaultOutlineLayer = 10;
    g->defaultPowerMaskLayer = 10;
    g->defaultSolderMaskLayer = 16;
    g->drillSymbolMode = 1;
    g->drillSymbolSizeLimit = 40;
    g->hideThermalRats = 1;
    g->showPlotDialogs = 1;
    LayerDisplaySettings& d = g->layerDisplayTable;
    d.displayMode = kDisplayColour;
    d.gridColour = kColourBlack;
    d.colourBackground = kColourWhite;
    d.bwBackground = kColourBlack;
    for (int n = 1; n <= 32; ++n) {
      // Only modes 0 and 2 are filled, the two that Dump compares. The remainders vary the values
      // between layers: n = 7 gives 1 and 2 in mode 0, and red with 1 and 0 in mode 2.
      d.entries[n].modes[0] = LayerDrawStyle{kColourBlack, kColourWhite, int16_t(n % 3), int16_t(n % 5)};
      d.entries[n].modes[2] = LayerDrawStyle{n % 2 ? kColourRed : kColourCyan, kColourWhite, 1, int16_t(n % 7)};
    }

    g->viaStackMarker = 1;
    g->viaStackCount = 2;
    DesignElement pad;
    // A slot holds the pad of the layer one above its index: slots 1, 2 and 5 take layers 2, 3 and
    // 6. The rectangle of a stack is that of its largest pad, so stack 0 gets -30 to 30 and not
    // -25 to 25.
    SetElement(&pad, 50, 35, 50, 10, 0, 0, kRoundPadKind, 2, Point{0, 0}, Rect{-25, -25, 25, 25});
    g->viaStacks[0][1] = pad;
    SetElement(&pad, 60, 30, 60, 0, 0, 0x4000, kOvalPadHKind, 3, Point{0, 0}, Rect{-30, -30, 30, 30});
    g->viaStacks[0][2] = pad;
    SetElement(&pad, 40, 20, 40, 0, 0, 0, kRoundPadKind, 6, Point{0, 0}, Rect{-20, -20, 20, 20});
    g->viaStacks[1][5] = pad;
    g->viaStackRects[0] = Rect{-30, -30, 30, 30};
    g->viaStackRects[1] = Rect{-20, -20, 20, 20};

    // Names that need escapes, and pin texts of the first device.
    design_fixture::Intern(g, "DEV\"1\\x", &HandleAs<DesignObject>(g->objectListHead)->name);
    TextStyle* style = static_cast<TextStyle*>(FirstNode(g->textStyles));
    TextRecord* number = design_fixture::AddText(g, "1", 1, 1, 2, style, Rect{0, 0, 10, 10});
    SetTextFlag(number, kTextNodeAttrib, true);
    design_fixture::AddText(g, "VCC", 1, 1, 2, style, Rect{0, 12, 10, 40});
    TextRecord* turned =
        design_fixture::AddText(g, "turned \"quoted\" \\ text", kTextAttribute, 2, 5, style, Rect{100, 100, 140, 112});
    SetTextRotation(turned, 270);
    for (int32_t bit : {kTextVertical, kTextVector, kTextDrawLeft, kTextSelected2, kTextObjAttrib})
      SetTextFlag(turned, bit, true);
    turned->stored.vectorLineWidth = 14;
    design_fixture::AddText(g, "REF", kTextFootprint, 3, 1, style, Rect{0, 0, 9, 9});
    design_fixture::AddText(g, std::string(250, 'L').c_str(), kTextFreeDrawing, 0, 7, style, Rect{0, 0, 9, 900});

    // A master-reference record of its own for every object, in list order
    // (as a reader makes them), holding 2, 1, 0 and 3 pairs.
    DisposeMasterReferenceTable(g->masterReferenceTable);
    g->masterReferenceTable = NewMasterReferenceTable();
    const int pairCounts[] = {2, 1, 0, 3};
    int16_t k = 0;
    for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next) {
      // The third object gets no pairs, so its list is still 0 when it is handed over and there is
      // nothing to dispose of. The numbers differ across objects, as k lowers them by 10 and q by
      // at most 2.
      Handle list = 0;
      for (int q = 0; q < pairCounts[k]; ++q)
        AppendPairToHandle(&list, g->designSerial, uint32_t(0x7FFF0000 - 10 * k - q));
      HandleAs<DesignObject>(h)->serialIndex = AddMasterReferenceEntry(g->masterReferenceTable, list);
      if (list) DisposeHandle(list);
      auto* o = HandleAs<DesignObject>(h);
      o->tempIndex = ++k;
      o->clipReference = 1000 + k;
      o->absoluteIndex = uint32_t(77 * k);
    }
    // The net check reaches its fixed point in a second pass (a via's pad is
    // shown once the first pass has marked it as joining layers).
    ValidateBoardAsciiDesign(g);
    ValidateBoardAsciiDesign(g);
    gCurrentDesign = nullptr;
    return g;
  }

  DesignRecord* Import(const std::string& text, OSErr* code = nullptr) {
    DesignRecord* before = gCurrentDesign;
    OSErr err = ImportBoardAsciiBytes(text.data(), int32_t(text.size()), nullptr);
    if (code) *code = err;
    if (err) return nullptr;
    EXPECT_NE(gCurrentDesign, before);
    designs_.push_back(gCurrentDesign);
    return gCurrentDesign;
  }

  testing_platform::ScratchFolder scratch_;
  std::vector<DesignRecord*> designs_;
};

// True when no store of the design has a free slot (so that a reader, which
// fills its stores from slot 1 on, gives every record the same index).
bool Compact(DesignRecord* g) {
  // Slots come in rising order, so the last one equals their number only when 1 to n are all
  // taken: slots 1, 2, 3 pass, slots 1, 3 fail because 3 is not 2. An empty store passes.
  auto compact = [](ElementArray array) {
    std::vector<int32_t> slots = ascii_test::Slots(array);
    return slots.empty() || slots.back() == int32_t(slots.size());
  };
  if (!compact(g->netStore)) return false;
  for (int32_t n : ascii_test::Slots(g->netStore)) {
    NetRecord* net = GetNet(g->netStore, n);
    if (!compact(net->ties) || !compact(net->links)) return false;
  }
  return true;
}

TEST_F(AsciiRoundTrip, WrittenReadAndWrittenAgainGivesTheSameTextAndDesign) {
  for (int16_t level : {kAsciiRobust, kAsciiStandard, kAsciiMinimum}) {
    SCOPED_TRACE(level);
    DesignRecord* original = BuildDesign();
    // Ties are written by slot number, so the two texts can agree only if the reader gives the
    // records the slots they had.
    ASSERT_TRUE(Compact(original));
    bool complete = false;
    std::string first = WriteToString(original, level, scratch_, &complete);
    ASSERT_TRUE(complete);
    DesignRecord* read = Import(first);
    ASSERT_NE(read, nullptr) << (DefaultHookReports().empty() ? "" : DefaultHookReports().back());
    std::string second = WriteToString(read, level, scratch_);
    // The statistics and the label pool are written at Robust alone, so the texts of the other two
    // levels are compared whole.
    if (level == kAsciiRobust)
      EXPECT_EQ(ascii_test::WithoutReadOnlyParts(first), ascii_test::WithoutReadOnlyParts(second));
    else
      EXPECT_EQ(first, second);
    EXPECT_EQ(Dump(original, level == kAsciiRobust), Dump(read, level == kAsciiRobust));
    EXPECT_TRUE(DefaultHookReports().empty()) << DefaultHookReports().front();
  }
}

TEST_F(AsciiRoundTrip, ReferencesFollowRecordsIntoTheSlotsOfTheNewStores) {
  // Free slots in the net and tie stores: the reader fills its stores from
  // slot 1 on, and every reference follows its record.
  DesignRecord* original = BuildDesign(true);
  // Without a gap in some store the test would prove nothing about references that move.
  ASSERT_FALSE(Compact(original));
  std::string first = WriteToString(original, kAsciiRobust, scratch_);
  DesignRecord* read = Import(first);
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(Compact(read));
  // The texts may differ here because slot numbers move; the dumps must not, as they name ties by
  // position.
  EXPECT_EQ(Dump(original), Dump(read));
  // Once compact, the text stays the same.
  std::string second = WriteToString(read, kAsciiRobust, scratch_);
  DesignRecord* again = Import(second);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(ascii_test::WithoutReadOnlyParts(second),
            ascii_test::WithoutReadOnlyParts(WriteToString(again, kAsciiRobust, scratch_)));
}

TEST_F(AsciiRoundTrip, SavedAsDesignFileFromTheAsciiAndOpenedAgainItIsTheOriginal) {
  DesignRecord* original = BuildDesign();
  DesignRecord* read = Import(WriteToString(original, kAsciiRobust, scratch_));
  ASSERT_NE(read, nullptr);
  DesignRecord* reopened = ascii_test::SavedAndOpenedAgain(read, scratch_);
  ASSERT_NE(reopened, nullptr);
  // SavedAndOpenedAgain, unlike Import, leaves the new design to its caller, so it is added here
  // to be freed.
  designs_.push_back(reopened);
  // The design file keeps no absolute, temporary or clipboard index of objects.
  EXPECT_EQ(Dump(original, true, false), Dump(reopened, true, false));
}

}  // namespace
