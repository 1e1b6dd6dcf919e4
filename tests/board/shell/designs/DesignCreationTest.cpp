// Design records: creation, disposal, serials, the repair of settings, via
// stacks, the clipboard documents and the library channel buffers.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "board/database/records/DesignRunState.h"
#include "board/database/records/DesignServices.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/designs/LibraryChannels.h"
#include "kit/BitStrings.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/DesignFileSupport.h"

namespace {

using DesignCreation = DesignFileTest;

// These tests check how design records, scrap documents and library channel buffers are made,
// repaired and released, mostly by comparing fields and globals with literal values. NewNamed
// turns a C string into a length-prefixed one and passes null for the other three arguments; the
// record it returns also becomes gCurrentDesign, which argument-free calls such as
// ViaStackLayerSet then read. A test that makes a record must dispose of it, because the window
// count and memory footprint are program-wide. Defaults and channel globals changed along the way
// are put back by hand at the end of the test.
DesignRecord* NewNamed(const char* name) {
  Str255 s;
  CToPStr(name, s);
  return NewDesignRecord(s, nullptr, nullptr, nullptr);
}

// Pins the starting values of a new record field by field, then checks that disposal takes back
// the window count and the current design. A deliberate change to a default has to be repeated
// here.
TEST_F(DesignCreation, ANewRecordStartsWithItsListsAndTheDefaults) {
  int16_t open = gOpenDesignWindows;
  DesignRecord* g = NewNamed("ABCDEFGHIJKLMNOPQRSTUVWXYZ0123");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(gCurrentDesign, g);
  EXPECT_EQ(gOpenDesignWindows, open + 1);
  // Thirty characters go in and the first 17, A to Q, are kept; the rest are cut without an error.
  EXPECT_EQ(PStrToString(g->name), "ABCDEFGHIJKLMNOPQ");  // 17 characters
  // The unary plus makes a temporary, so the macro's reference parameters bind to a copy of the
  // value and not to the field itself. Small integer types are also promoted to int and so print
  // as numbers.
  EXPECT_EQ(+(g->guard), kDesignGuard);
  EXPECT_EQ(+(g->storedSize), uint32_t(kStoredDesignSize));
  EXPECT_EQ(+(g->fileVersion), kDesignFileVersion);
  EXPECT_EQ(+(g->docVersion), 818);
  EXPECT_NE(+(g->designSerial), 0u);
  EXPECT_EQ(+(g->viewScale), 10);
  EXPECT_EQ(+(g->sheetFrameWidth), 32000);
  EXPECT_EQ(+(g->sheetFrameHeight), 32000);
  // Compared as one block of six 16-bit words, so both the order and the packing of settingsWords
  // matter.
  const int16_t words[6] = {3, 7, 3, 8, 9, 8};
  EXPECT_EQ(std::memcmp(g->settingsWords, words, sizeof words), 0);
  DesignDrawFields* draw = DrawFields(g);
  EXPECT_EQ(+(draw->currentLayer), 2);
  EXPECT_EQ(+(draw->currentScale), 10);
  EXPECT_EQ(+(draw->findKind), 4);
  EXPECT_EQ(+(draw->paletteCell), 1);
  EXPECT_EQ(+(draw->menuBarWord), 1300);
  // An empty selection is stored as kEmptyBounds rather than as a zero rectangle, so that the
  // first union with real bounds yields just those bounds.
  EXPECT_EQ(+(EditFields(g)->selectionBounds.top), kEmptyBounds.top);
  EXPECT_EQ(+(EditFields(g)->selectionBounds.right), kEmptyBounds.right);
  EXPECT_EQ(+(g->logEnabled), 1);
  EXPECT_EQ(GetHandleSize(g->objectNumberPool), 16);
  EXPECT_EQ(GetHandleSize(g->fourthNumberPool), 16);
  EXPECT_EQ(PoolCapacity(g->labelPool), 1024);
  EXPECT_EQ(g->defaultStyle->size, 90);
  EXPECT_EQ(CountElements(g->netStore), 1);              // the dummy net
  EXPECT_EQ(CountElements(g->masterReferenceTable), 2);  // the dummy and the empty first entry
  // From the factory defaults.
  EXPECT_EQ(+(g->defaultViaOD), 50);
  EXPECT_EQ(+(g->layerDisplayTable.displayMode), kDisplayColour);
  const uint8_t pattern[8] = {0xEE, 0xDD, 0xBB, 0x77, 0xEE, 0xDD, 0xBB, 0x77};
  EXPECT_EQ(std::memcmp(g->selectionPattern, pattern, 8), 0);
  // One via stack in use; every stack has the 50/35 pad on layer 2 only.
  EXPECT_EQ(+(g->viaStackMarker), 1);
  EXPECT_EQ(+(g->viaStackCount), 1);
  // The loop covers all 16 stacks although the count is 1. Index l is the layer less one, so l ==
  // 1 is layer 2, the one element with a kind; the sizes 50 and 35 are present even in elements of
  // kind 0.
  for (int s = 0; s < 16; ++s)
    for (int l = 0; l < 32; ++l) {
      const DesignElement& e = g->viaStacks[s][l];
      EXPECT_EQ(e.kind, l == 1 ? 1 : 0);
      EXPECT_EQ(e.param[0], 50);
      EXPECT_EQ(e.param[1], 35);
    }
  // Half of the 50-unit pad lies on either side of the origin, giving -25 to 25. The last stack is
  // checked because unused stacks get their bounds too.
  EXPECT_EQ(+(g->viaStackRects[15].top), -25);
  EXPECT_EQ(+(g->viaStackRects[15].right), 25);
  // Layer n is the bit 0x80000000 >> (n - 1), so layer 2 alone gives 0x40000000.
  EXPECT_EQ(ViaStackLayerSet(), 0x40000000u);  // layer 2
  DisposeDesign(g);
  EXPECT_EQ(gOpenDesignWindows, open);
  EXPECT_EQ(gCurrentDesign, nullptr);
}

// An all-zero view set in the defaults is read as "show all 32 layers", in both visibility masks;
// a set with some bit on is copied as it stands.
TEST_F(DesignCreation, ANewDesignShowsEveryLayerUntilTheDefaultsSayOtherwise) {
  std::memset(gDesignDefaults->viewLayers, 0, 4);  // the factory value
  DesignRecord* g = NewNamed("Empty view");
  ASSERT_NE(g, nullptr);
  for (int layer = 1; layer <= 32; ++layer) {
    EXPECT_TRUE(BitTst(g->visibleLayers, layer - 1)) << layer;
    EXPECT_TRUE(BitTst(g->visibleLayers2, layer - 1)) << layer;
  }
  DisposeDesign(g);
  // 0xC0 sets the two highest bits, which are layers 1 and 2.
  const uint8_t chosen[4] = {0xC0, 0, 0, 0};
  std::memcpy(gDesignDefaults->viewLayers, chosen, 4);
  g = NewNamed("Chosen view");
  EXPECT_EQ(std::memcmp(g->visibleLayers, chosen, 4), 0) << "a chosen view set is kept";
  DisposeDesign(g);
  // The defaults record outlives this test, so the factory value goes back in.
  std::memset(gDesignDefaults->viewLayers, 0, 4);
}

TEST_F(DesignCreation, DisposingAFilledDesignFreesEverything) {
  // Pools made with the first design stay after its disposal. Without this warm-up they would be
  // missing from the first footprint and would look like a leak.
  DesignRecord* warm = BuildDesign();  // the program-wide pools are made
  DisposeDesign(warm);
  Footprint before;
  DesignRecord* g = BuildDesign();
  // Shows that the filled design really took blocks from the zone; otherwise the equal footprints
  // below would prove nothing.
  EXPECT_GT(MemPoolBlockCount(gApplicationZone), before.zoneBlocks);
  DisposeDesign(g);
  EXPECT_EQ(Footprint(), before);
}

// Moves the point of failure one step further on each round until creation succeeds, so the
// clean-up after each partly built record is tried in turn. The limit of 200 ends the loop if
// creation never succeeds, and the check on made then fails.
TEST_F(DesignCreation, NoMemoryForANewRecordLeavesNothing) {
  DisposeDesign(NewNamed("warm"));
  Footprint before;
  bool made = false;
  int failures = 0;
  for (int32_t after = 0; after < 200 && !made; ++after) {
    DesignRecord* g = nullptr;
    {
      // The inner block ends the forced failure before the footprint is compared or the record is
      // disposed of.
      testing_platform::FailingAllocation failing(after, true);
      g = NewNamed("X");
    }
    if (g) {
      made = true;
      DisposeDesign(g);
    } else {
      ++failures;
      EXPECT_EQ(Footprint(), before) << "after " << after;
    }
  }
  EXPECT_TRUE(made);
  // At least six rounds must fail, which shows that the sweep went through several stages of the
  // build and did not succeed at once.
  EXPECT_GT(failures, 5);
}

TEST_F(DesignCreation, SerialsAreNeverZeroAndCarryTheTicks) {
  testing_platform::FixedTicks ticks(0x12345);
  for (int i = 0; i < 20; ++i) {
    // Held as a signed value, so the check for greater than zero rules out a set top bit as well
    // as zero.
    int32_t serial = NewDesignSerial();
    EXPECT_GT(serial, 0);
    // The low ten bits of the serial are those of the tick count: 0x12345 & 0x3FF is 0x345.
    EXPECT_EQ(serial & 0x3FF, 0x345);
  }
}

// All cases run in order on one record, so a repair that fails can also upset the cases after it.
// The "stays" cases mark the edges of a range: a spacing of 5000 is kept while 5001 becomes 400,
// and a pad gap of -500 is kept while 501 becomes 10.
TEST_F(DesignCreation, ValidateDesignSettingsRepairsWhatIsOutOfRange) {
  DesignRecord* g = NewNamed("V");
  struct Case {
    const char* what;
    std::function<void(DesignRecord*)> damage;
    std::function<bool(DesignRecord*)> repaired;
  } cases[] = {
      {"layer 0", [](auto* d) { DrawFields(d)->currentLayer = 0; },
       [](auto* d) { return DrawFields(d)->currentLayer == 2; }},
      {"view scale 1", [](auto* d) { d->viewScale = 1; }, [](auto* d) { return d->viewScale == 10; }},
      {"drawing scale 0", [](auto* d) { DrawFields(d)->currentScale = 0; },
       [](auto* d) { return DrawFields(d)->currentScale == 10; }},
      {"stepping angle 400", [](auto* d) { d->windowSettings.toStepAngle = 400; },
       [](auto* d) { return d->windowSettings.toStepAngle == 90; }},
      {"pad gap 501", [](auto* d) { d->padGap = 501; }, [](auto* d) { return d->padGap == 10; }},
      {"pad gap -500 stays", [](auto* d) { d->padGap = -500; }, [](auto* d) { return d->padGap == -500; }},
      {"annular ring -1", [](auto* d) { d->minimumAnnularRing = -1; },
       [](auto* d) { return d->minimumAnnularRing == 7; }},
      {"via layer 33", [](auto* d) { d->defaultViaLayer = 33; }, [](auto* d) { return d->defaultViaLayer == 2; }},
      {"no visible layers", [](auto* d) { std::memset(d->visibleLayers, 0, 4); },
       [](auto* d) { return LoadBitWord(d->visibleLayers) == 0xFFFF; }},
      {"drill symbol mode 3",
       [](auto* d) {
         // Both fields are changed together, because repairing the mode also sets the size limit:
         // 3 and 7 come back as 1 and 40.
         d->drillSymbolMode = 3;
         d->drillSymbolSizeLimit = 7;
       },
       [](auto* d) { return d->drillSymbolMode == 1 && d->drillSymbolSizeLimit == 40; }},
      {"text setting 89", [](auto* d) { d->textSettings[0] = 89; }, [](auto* d) { return d->textSettings[0] == 1; }},
      {"line width 1001", [](auto* d) { d->toolLineWidth = 1001; }, [](auto* d) { return d->toolLineWidth == 20; }},
      {"IC pins 0", [](auto* d) { d->windowSettings.icPins = 0; },
       [](auto* d) { return d->windowSettings.icPins == 7; }},
      {"SOIC space 0", [](auto* d) { d->windowSettings.soicRowSpacing = 0; },
       [](auto* d) { return d->windowSettings.soicRowSpacing == 250; }},
      {"spacing 5001", [](auto* d) { d->windowSettings.customSpacing[1] = 5001; },
       [](auto* d) { return d->windowSettings.customSpacing[1] == 400; }},
      {"spacing 5000 stays", [](auto* d) { d->windowSettings.customSpacing[1] = 5000; },
       [](auto* d) { return d->windowSettings.customSpacing[1] == 5000; }},
      {"custom scale 9", [](auto* d) { d->windowSettings.customScale = 9; },
       [](auto* d) { return d->windowSettings.customScale == 10; }},
      {"unshown values 0", [](auto* d) { std::memset(d->windowSettings.unshownValues, 0, 12); },
       [](auto* d) {
         // The three values have different defaults, so a repair that wrote one number to all of
         // them would fail.
         auto& v = d->windowSettings.unshownValues;
         return v[0] == 100 && v[1] == 50 && v[2] == 20;
       }},
      {"custom trace grid 0", [](auto* d) { d->windowSettings.customTraceGrid = 0; },
       [](auto* d) { return d->windowSettings.customTraceGrid == 100; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.damage(g);
    ValidateDesignSettings(g);
    EXPECT_TRUE(c.repaired(g));
  }
  DisposeDesign(g);
}

TEST_F(DesignCreation, ViaStacksAreGivenOnceAndTheirBoundsFollowTheElements) {
  DesignRecord* g = NewNamed("S");
  // Index [3][5] is the fourth stack on layer 6. It is out of use until viaStackCount reaches 4.
  g->viaStacks[3][5].kind = kOvalPadHKind;
  g->viaStacks[3][5].bounds = Rect{-40, -10, 10, 60};
  g->viaStackCount = 4;
  // A count above zero makes this call leave the stacks alone; the oval pad set above would
  // otherwise be overwritten.
  InitViaStacks(g);  // has stacks: nothing
  EXPECT_EQ(+(g->viaStacks[3][5].kind), 2);
  Rect r;
  // The union of the layer 2 pad (-25, -25, 25, 25) and the oval (-40, -10, 10, 60), in the order
  // top, left, bottom, right. Top and right come from the oval, left and bottom from the round
  // pad.
  ViaStackBounds(g, 3, &r);
  EXPECT_EQ(r.top, -40);
  EXPECT_EQ(r.left, -25);
  EXPECT_EQ(r.bottom, 25);
  EXPECT_EQ(r.right, 60);
  EXPECT_EQ(ViaStackLayerSet(), 0x40000000u | (0x80000000u >> 5));  // layers 2 and 6
  g->viaStackCount = 3;
  EXPECT_EQ(ViaStackLayerSet(), 0x40000000u);  // stack 4 is not in use
  DisposeDesign(g);
}

TEST_F(DesignCreation, ResetDesignStatisticsClearsItsBlockOnly) {
  uint8_t bytes[kStatisticsBlockSize + 2];
  std::memset(bytes, 0x5A, sizeof bytes);
  // The block starts one byte into the buffer, so a guard byte on either side shows a write before
  // or past kStatisticsBlockSize.
  ResetDesignStatistics(bytes + 1);
  EXPECT_EQ(bytes[0], 0x5A);
  for (int i = 1; i <= kStatisticsBlockSize; ++i) ASSERT_EQ(bytes[i], 0) << i;
  EXPECT_EQ(bytes[kStatisticsBlockSize + 1], 0x5A);
}

TEST_F(DesignCreation, TheTwoScrapDocumentsHaveListsOfTheirOwn) {
  ASSERT_TRUE(NewScrapDocument());
  auto* a = HandleAs<ScrapDocument>(gScrapDocument);
  auto* b = HandleAs<ScrapDocument>(gWorkScrap);
  EXPECT_EQ(+(a->referencePoint.h), 0);
  EXPECT_EQ(+(a->frame.top), kEmptyBounds.top);
  EXPECT_EQ(+(a->framePattern[0]), 0xAA);
  EXPECT_EQ(+(a->objectListHead), 0u);
  EXPECT_EQ(GetHandleSize(a->copiedObjectNumbers), 16);
  // The two documents must not share these handles: the loop below frees them once per document,
  // and a shared one would be freed twice.
  EXPECT_NE(+(a->textStyles), b->textStyles);
  EXPECT_NE(+(a->copiedObjectNumbers), b->copiedObjectNumbers);
  EXPECT_NE(+(a->copiedNetNumbers), b->copiedNetNumbers);
  EXPECT_EQ(+(b->bounds.left), kEmptyBounds.left);
  // The inner handles go first, because s points into the block that the last DisposeHandle
  // releases.
  for (Handle* scrap : {&gScrapDocument, &gWorkScrap}) {
    auto* s = HandleAs<ScrapDocument>(*scrap);
    DisposeHandle(s->copiedObjectNumbers);
    DisposeHandle(s->copiedNetNumbers);
    DisposeTextStyleList(s->textStyles);
    DisposeHandle(*scrap);
    *scrap = 0;
  }
}

TEST_F(DesignCreation, LibraryChannelBuffersStartWithRotationOneAndCopyByChannel) {
  InitLibraryChannels();
  // These are copies of the four global handles. Disposing through them leaves the globals
  // unchanged, which is why those are zeroed separately at the end.
  Handle buffers[4] = {gLibraryChannel, gLibraryChannelSlots[0], gLibraryChannelSlots[1], gLibraryChannelSlots[2]};
  for (Handle h : buffers) {
    ASSERT_TRUE(IsValidHandle(h));
    EXPECT_EQ(GetHandleSize(h), kLibraryChannelSize);
    auto* c = HandleAs<LibraryChannel>(h);
    EXPECT_EQ(+(c->placementRotation), 1);
    EXPECT_EQ(+(c->fileRef), 0);
    EXPECT_EQ(c->directoryHead, nullptr);
  }
  gLibraryChannelIndex = 2;
  WorkingLibraryChannel()->selectedOrdinal = 7;
  // Copies the working buffer into the slot named by gLibraryChannelIndex, here slot 2.
  SaveLibraryChannelBuffer();
  EXPECT_EQ(HandleAs<LibraryChannel>(gLibraryChannelSlots[2])->selectedOrdinal, 7);
  gLibraryChannelIndex = 1;
  // Slot 1 still holds its starting values, so loading it replaces the 7 in the working buffer
  // with 0.
  LoadLibraryChannelBuffer();
  EXPECT_EQ(WorkingLibraryChannel()->selectedOrdinal, 0);
  gLibraryChannelIndex = 3;  // no such channel: nothing
  // Valid indexes are 0 to 2. With index 3 neither call may copy anything, so the 4 written here
  // has to survive both the save and the load.
  WorkingLibraryChannel()->placementRotation = 4;
  SaveLibraryChannelBuffer();
  LoadLibraryChannelBuffer();
  EXPECT_EQ(WorkingLibraryChannel()->placementRotation, 4);
  gLibraryChannelIndex = 0;
  for (Handle& h : buffers) DisposeHandle(h);
  gLibraryChannel = 0;
  for (Handle& h : gLibraryChannelSlots) h = 0;
}

}  // namespace
