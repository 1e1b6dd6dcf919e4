// The Edit menu's commands on a whole sheet shown in a window, and the DXF
// export, counted rather than timed on the "rejoined" sheet (every net
// labelled, global nets of shared names) at two sizes, four times apart:
// the comparisons of hilite rectangles and regions, the walks of the
// sheet's lists and the DXF writer's block lookups. A comparison of each
// selected item's rectangle with every region made before it, or a walk of
// every text per deleted wire or per component, would make the larger
// sheet's count grow with the square of the sheet.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetLabelIndex.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/editor/clipboard/SheetClipboard.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/outputs/SheetDxfExport.h"
#include "schematic/editor/tools/SheetSelectionTool.h"
#include "schematic/editor/undo/SheetUndo.h"
#include "schematic/editor/windows/SelectionHilite.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "schematic/outputs/DxfWriter.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/editor/editing/NetInvariants.h"
#include "tests/schematic/support/DesignSheets.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

struct CommandWork {
  uint64_t overlapTests = 0;
  uint64_t walks[kSheetListKinds] = {};
  uint64_t blockLookups = 0;
  size_t selected = 0;  // the hilite's rectangles afterwards
};

const char* const kWalkedLists[kSheetListKinds] = {"text list", "net list", "component list"};

class SelectionWorkTest : public EditorTest {
 protected:
  void TearDown() override {
    SetSheetNetPredecessorsEnabled(true);
    EditorTest::TearDown();
  }
  // A rejoined sheet of that many components (none: an empty sheet) in a
  // window of its own, current.
  SheetRecord* WindowedSheet(int32_t components, const design_test::PairedShape& shape = design_test::kRejoinedShape) {
    return Windowed(
        [&] { return components > 0 ? design_test::BuildPairedSheet(1, components, shape) : NewSheetRecord(); });
  }
  // The sheet `build` makes in a window of its own, current.
  SheetRecord* Windowed(const std::function<SheetRecord*()>& build) {
    SheetWindowPanes panes;
    EXPECT_TRUE(NewSheetWindow("Work", &panes));
    SheetRecord* sheet = build();
    BindSheetToWindow(sheet, panes, false);
    ShowSheetDocument(sheet);
    gCurrentSheet = sheet;
    return sheet;
  }

  // The work of `run` on a fresh sheet of that size, after `before`.
  CommandWork WorkOf(int32_t components, const std::function<void(SheetRecord*)>& before,
                     const std::function<void(SheetRecord*)>& run) {
    SheetRecord* sheet = WindowedSheet(components);
    if (before) before(sheet);
    CommandWork work;
    const uint64_t tests = HiliteOverlapTests(), lookups = DxfBlockLookups();
    uint64_t walks[kSheetListKinds];
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[k] = SheetListWalks(SheetListKind(k));
    run(sheet);
    work.overlapTests = HiliteOverlapTests() - tests;
    work.blockLookups = DxfBlockLookups() - lookups;
    for (int32_t k = 0; k < kSheetListKinds; ++k) work.walks[k] = SheetListWalks(SheetListKind(k)) - walks[k];
    SheetRecord* front = gCurrentSheet ? gCurrentSheet : sheet;
    if (SelectionHilite* hilite = SheetHilite(front)) work.selected = hilite->rects.size();
    return work;
  }

  // The command's work on the sheet of 150 components and on the one of
  // 600: at most four hilite comparisons a hilited rectangle, DXF lookups
  // that grow with the sheet (at most five times as many), and (unless
  // anyWalks) walks of each list that do not grow at all (at most two more
  // on the larger sheet).
  void ExpectLinear(const char* command, const std::function<void(SheetRecord*)>& before,
                    const std::function<void(SheetRecord*)>& run, bool hilited, bool anyWalks = false) {
    const CommandWork small = WorkOf(150, before, run);
    const CommandWork large = WorkOf(600, before, run);
    SCOPED_TRACE(command);
    if (hilited) {
      // What the command selects grows with the sheet.
      EXPECT_GE(small.selected, 150u);
      EXPECT_GE(large.selected, 4 * small.selected - 8);
    }
    for (const CommandWork* work : {&small, &large})
      EXPECT_LE(work->overlapTests, 4 * work->selected + 16)
          << "hilite comparisons for " << work->selected << " rectangles: " << work->overlapTests;
    EXPECT_LE(large.blockLookups, 5 * small.blockLookups + 16)
        << "DXF block lookups: " << small.blockLookups << " and " << large.blockLookups;
    for (int32_t k = 0; k < kSheetListKinds && !anyWalks; ++k)
      EXPECT_LE(large.walks[k], small.walks[k] + 2)
          << kWalkedLists[k] << " walks: " << small.walks[k] << " and " << large.walks[k];
  }
};

void SelectAll(SheetRecord* sheet) { SelectAllInSheet(sheet, kSheetWindowKind, false); }

TEST_F(SelectionWorkTest, SelectAllAndDragSelectCompareEachRectangleWithAFewOthers) {
  ExpectLinear("Select All", nullptr, SelectAll, true);
  ExpectLinear(
      "drag-select", nullptr,
      [](SheetRecord* sheet) {
        SelectInSheetRect(sheet, Rect{-32000, -32000, 32000, 32000}, false);
      },
      true);
}

TEST_F(SelectionWorkTest, DeleteOfEverythingFindsTheWiresLabelsWithoutAWalkPerWire) {
  ExpectLinear(
      "Delete", SelectAll,
      [](SheetRecord* sheet) {
        DeleteSheetSelection(sheet, false);
        EXPECT_EQ(sheet->firstComponent, nullptr);
        EXPECT_EQ(sheet->firstNet, nullptr);
      },
      false);
}

TEST_F(SelectionWorkTest, PasteOfAWholeSheetAndUndoOfItsMoveHiliteInLinearWork) {
  SheetRecord* pasted = nullptr;
  ExpectLinear(
      "Paste",
      [&](SheetRecord* sheet) {
        SelectAll(sheet);
        ASSERT_TRUE(CopySheetSelection(sheet, kSheetWindowKind, false));
        pasted = WindowedSheet(0);
      },
      [&](SheetRecord*) { EXPECT_TRUE(PasteSheetScrap(pasted, kSheetWindowKind)); }, true, true);
  ClearSheetScrap();
  ExpectLinear(
      "Undo of a move",
      [](SheetRecord* sheet) {
        SelectAll(sheet);
        MoveSheetSelection(sheet, 9, 0);
        ClearSheetSelection(sheet);
      },
      [](SheetRecord* sheet) {
        ASSERT_NE(GetSheetUndo(sheet), nullptr);
        UndoSheetChange(sheet);
      },
      true);
}

// A whole sheet whose global nets take ten names in turn (so that nets of
// one name lie apart on it, and join when pasted) pasted into an empty sheet
// window, at 150 and 600 components: each pasted net that a
// join takes away finds the net before it in the list without a walk from the
// list's head (a walk for each join made the paste grow with the square of
// the sheet).
TEST_F(SelectionWorkTest, PastedNetsThatJoinLeaveTheNetListWithoutAWalkFromItsHead) {
  constexpr design_test::PairedShape kTenNames{10, true, false};
  {
    uint64_t steps[2] = {}, joins[2] = {};
    for (int32_t size : {0, 1}) {
      SheetRecord* sheet = WindowedSheet(size ? 600 : 150, kTenNames);
      SelectAll(sheet);
      ASSERT_TRUE(CopySheetSelection(sheet, kSheetWindowKind, false));
      SheetRecord* into = WindowedSheet(0);
      const uint64_t searched = SheetNetUnlinkSearchSteps(), unlinked = SheetNetsUnlinked();
      ASSERT_TRUE(PasteSheetScrap(into, kSheetWindowKind));
      steps[size] = SheetNetUnlinkSearchSteps() - searched;
      joins[size] = SheetNetsUnlinked() - unlinked;
      EXPECT_EQ(editing_test::NetInvariantFaults(into), "");
      ClearSheetScrap();
    }
    EXPECT_GE(joins[0], 5u);
    EXPECT_GE(joins[1], 4 * joins[0]);
    EXPECT_LE(steps[1], 5 * steps[0] + 16)
        << "nets passed: " << steps[0] << " and " << steps[1] << " for " << joins[0] << " and " << joins[1] << " joins";
  }
}

// Random blocks or the whole of 24 random sheets (global nets of one to four
// names) copied or cut and pasted into their sheet or into an empty one: the sheets save
// the same bytes whether the nets that joins take away find the net before
// them kept or by a walk from the list's head, as before.
TEST_F(SelectionWorkTest, RandomPastesSaveTheSameSheetsWithThePredecessorsKeptOrWalked) {
  int32_t pastes = 0;
  auto pasted = [&](uint32_t seed, bool kept) {
    std::mt19937 random(seed);
    SetSheetNetPredecessorsEnabled(kept);
    const design_test::PairedShape shape{int32_t(1 + random() % 4), random() % 2 == 0, false};
    SheetRecord* sheet = WindowedSheet(int32_t(100 + random() % 300), shape);
    Rect all = sheet->firstComponent->stored.bounds;
    for (SheetComponent* c = sheet->firstComponent; c; c = c->next) UnionRect(&all, &c->stored.bounds, &all);
    const int32_t height = all.bottom - all.top, width = all.right - all.left;
    const int16_t top = int16_t(all.top - 5 + int32_t(random() % uint32_t(height / 2 + 1)));
    const int16_t left = int16_t(all.left - 5 + int32_t(random() % uint32_t(width / 2 + 1)));
    const Rect block{top, left, int16_t(top + height / 2 + random() % uint32_t(height)),
                     int16_t(left + width / 2 + random() % uint32_t(width))};
    if (random() % 2) SelectInSheetRect(sheet, block, false);
    if (!sheet->selectedComponentCount) SelectAll(sheet);
    const bool cut = random() % 2 == 0;
    EXPECT_TRUE(cut ? CutSheetSelection(sheet, kSheetWindowKind, false)
                    : CopySheetSelection(sheet, kSheetWindowKind, false));
    SheetRecord* into = random() % 2 ? sheet : WindowedSheet(0);
    // A paste into its own sheet may be refused where a pasted pin would come
    // to rest on a wire it is not joined to; either way alike.
    std::string outcome = PasteSheetScrap(into, kSheetWindowKind) ? "pasted" : "refused";
    if (random() % 2) outcome += PasteSheetScrap(into, kSheetWindowKind) ? " pasted" : " refused";
    pastes += outcome.find("pasted") != std::string::npos;
    SetSheetNetPredecessorsEnabled(true);
    EXPECT_EQ(editing_test::NetInvariantFaults(into), "");
    // A new sheet's file carries what differs from window to window: its
    // nets are compared in list order, by name, flags, nodes and wires.
    std::string bytes = outcome + "\n" + sheet_fixture::WriteSheetBytes(sheet);
    for (SheetNet* net = into->firstNet; into != sheet && net; net = net->next) {
      Str255 name;
      GetSheetNetName(net, into->namePool, name);
      int32_t nodes = 0;
      for (SheetNetNode* node = net->firstNode; node; node = node->next) ++nodes;
      bytes += PStrToString(name) + " " + std::to_string(net->stored.flags[0]) + " " + std::to_string(nodes) + " " +
               std::to_string(SheetNetWires(net).size()) + "\n";
    }
    ClearSheetScrap();
    return bytes;
  };
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    const std::string walked = pasted(seed, false);
    const std::string kept = pasted(seed, true);
    ASSERT_GT(walked.size(), 1000u);
    EXPECT_TRUE(walked == kept) << "seed " << seed << ": " << sheet_fixture::FirstDifference(walked, kept);
  }
  // Most sheets take their pastes (every paste into an empty sheet does).
  EXPECT_GE(pastes, 24);
}

// Delete and Cut of every fifth part of a sheet of parts each wired to a
// ground symbol of its own, at 150 and 600 parts: each net the deletion
// empties, its part and symbol gone, leaves the net list with the net before
// it known instead of found by a walk from the list's head (a walk for each
// emptied net made both grow with the square of the sheet).
TEST_F(SelectionWorkTest, DeleteAndCutOfGroundedPartsLeaveTheNetListWithoutAWalkFromItsHead) {
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "Cut" : "Delete");
    uint64_t steps[2] = {}, unlinks[2] = {};
    for (int32_t size : {0, 1}) {
      const int32_t parts = size ? 600 : 150;
      SheetRecord* sheet = WindowedSheet(0);
      sheet_fixture::AddGroundedParts(sheet, parts, 5);
      ASSERT_EQ(editing_test::NetInvariantFaults(sheet), "");
      const uint64_t searched = SheetNetUnlinkSearchSteps(), unlinked = SheetNetsUnlinked();
      if (cut)
        ASSERT_TRUE(CutSheetSelection(sheet, kSheetWindowKind, false));
      else
        DeleteSheetSelection(sheet, false);
      steps[size] = SheetNetUnlinkSearchSteps() - searched;
      unlinks[size] = SheetNetsUnlinked() - unlinked;
      int32_t components = 0, nets = 0;
      for (SheetComponent* c = sheet->firstComponent; c; c = c->next) ++components;
      for (SheetNet* net = sheet->firstNet; net; net = net->next) ++nets;
      // Each selected part went with its symbol and its net.
      EXPECT_EQ(components, 2 * (parts - parts / 5));
      EXPECT_EQ(nets, parts - parts / 5);
      EXPECT_EQ(editing_test::NetInvariantFaults(sheet), "");
      ClearSheetScrap();
    }
    EXPECT_GE(unlinks[0], 30u);
    EXPECT_GE(unlinks[1], 4 * unlinks[0]);
    EXPECT_LE(steps[1], 5 * steps[0] + 16) << "nets passed: " << steps[0] << " and " << steps[1] << " for "
                                           << unlinks[0] << " and " << unlinks[1] << " nets unlinked";
  }
}

// A random third of the sheet's parts selected (with someNetSymbols, first
// made net symbols, one in eight), and a random quarter of its junctions.
void SelectAtRandom(SheetRecord* sheet, std::mt19937& random, bool someNetSymbols) {
  sheet->selectedComponentCount = 0;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) {
    if (someNetSymbols && random() % 8 == 0) c->stored.componentFlags[0] |= kComponentNetSymbol;
    c->stored.componentFlags[0] &= uint8_t(~kComponentSelected);
    if (random() % 3 == 0) {
      c->stored.componentFlags[0] |= kComponentSelected;
      ++sheet->selectedComponentCount;
    }
  }
  for (SheetNet* net = sheet->firstNet; net; net = net->next)
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      if (!IsPinNode(node) && random() % 4 == 0) node->stored.flags[0] |= kNodeSelected;
}

// The selection deleted with its wiring, deleted without (Shift held) or
// cut, at random.
void DeleteOrCutAtRandom(SheetRecord* sheet, std::mt19937& random) {
  const uint32_t how = random() % 3;
  if (how == 2)
    EXPECT_TRUE(CutSheetSelection(sheet, kSheetWindowKind, false));
  else
    DeleteSheetSelection(sheet, how == 1);
}

// Random selections of 24 random sheets deleted (with their wiring or, Shift
// held, without) or cut: sheets of grounded parts selected as a benchmark
// selects them, and rejoined sheets and sheets of buses with random parts
// selected, some parts net symbols and some junctions (and bus segments)
// selected. The sheets save the same bytes
// whether the nets the deletion empties or joins find the net before them
// kept or by a walk from the list's head, as before.
TEST_F(SelectionWorkTest, RandomDeletesSaveTheSameSheetsWithThePredecessorsKeptOrWalked) {
  auto deleted = [&](uint32_t seed, bool kept) {
    std::mt19937 random(seed);
    SetSheetNetPredecessorsEnabled(kept);
    SheetRecord* sheet = nullptr;
    const uint32_t kind = random() % 3;
    if (kind == 0) {
      sheet = WindowedSheet(0);
      sheet->stored.drawingNumber = seed;  // a new sheet's own is unique
      sheet_fixture::AddGroundedParts(sheet, int32_t(50 + random() % 300), int32_t(1 + random() % 5));
    } else {
      if (kind == 1) {
        const design_test::PairedShape shape{int32_t(1 + random() % 4), random() % 2 == 0, false};
        sheet = WindowedSheet(int32_t(100 + random() % 300), shape);
      } else {
        const int32_t parts = design_test::kBusGroupParts * int32_t(1 + random() % 6);
        sheet = Windowed([&] { return design_test::BuildBusSheet(parts); });
        sheet->stored.drawingNumber = seed;
        for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next)
          for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n)
            if (random() % 2) {
              SegmentsOf(bus)[n].flags[0] |= kSegmentSelected;
              BusOf(bus)->flags[0] |= kSegmentSelected;
              ++sheet->selectedSegmentCount;
            }
      }
      SelectAtRandom(sheet, random, true);
    }
    DeleteOrCutAtRandom(sheet, random);
    SetSheetNetPredecessorsEnabled(true);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet), "");
    ClearSheetScrap();
    return sheet_fixture::WriteSheetBytes(sheet);
  };
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    const std::string walked = deleted(seed, false);
    const std::string kept = deleted(seed, true);
    ASSERT_GT(walked.size(), 1000u);
    EXPECT_TRUE(walked == kept) << "seed " << seed << ": " << sheet_fixture::FirstDifference(walked, kept);
  }
}

// Delete of one of the two segments of every bus of a sheet of buses, at 128
// and 512 parts (8 and 32 buses): each segment's labels are found among the
// sheet's labels kept by segment number, and the nets its wires leave are
// tidied, without a walk of the sheet's texts or nets per segment (which
// made a deletion of many segments grow with the square of the sheet). The
// labels of the segments deleted go, the others stay.
TEST_F(SelectionWorkTest, DeleteOfManyBusSegmentsWalksNoListPerSegment) {
  uint64_t walks[2][kSheetListKinds] = {};
  for (int32_t size : {0, 1}) {
    SheetRecord* sheet = Windowed([&] { return design_test::BuildBusSheet(size ? 512 : 128); });
    std::set<int16_t> going;
    for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next) {
      SegmentsOf(bus)[0].flags[0] |= kSegmentSelected;
      BusOf(bus)->flags[0] |= kSegmentSelected;
      ++sheet->selectedSegmentCount;
      going.insert(SegmentsOf(bus)[0].number);
    }
    ASSERT_EQ(going.size(), size ? 32u : 8u);
    auto labels = [&](bool ofGoing) {
      int32_t n = 0;
      for (SheetText* t = sheet->firstText; t; t = t->next)
        n += t->stored.textKind == kTextBusLabel && going.count(t->stored.ownerNumber) == size_t(ofGoing);
      return n;
    };
    const int32_t staying = labels(false);
    ASSERT_GE(labels(true), int32_t(going.size()));
    ASSERT_GE(staying, int32_t(going.size()));
    // The index of the sheet's labels finds each segment's label as the walk does.
    std::vector<SheetText*> walked;
    for (int16_t number : going) walked.push_back(FindBusLabelText(sheet, number));
    {
      SheetLabelIndex index(sheet);
      std::vector<SheetText*> indexed;
      for (int16_t number : going) indexed.push_back(FindBusLabelText(sheet, number));
      EXPECT_EQ(indexed, walked);
    }
    uint64_t before[kSheetListKinds];
    for (int32_t k = 0; k < kSheetListKinds; ++k) before[k] = SheetListWalks(SheetListKind(k));
    DeleteSheetSelection(sheet, false);
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k)) - before[k];
    EXPECT_EQ(labels(true), 0);
    EXPECT_EQ(labels(false), staying);
    int32_t segments = 0;
    for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next) segments += BusOf(bus)->segmentCount;
    EXPECT_EQ(segments, int32_t(going.size()));
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet), "");
  }
  for (int32_t k = 0; k < kSheetListKinds; ++k)
    EXPECT_LE(walks[1][k], walks[0][k] + 2) << kWalkedLists[k] << " walks: " << walks[0][k] << " and " << walks[1][k];
}

// A project of two rejoined sheets (a part of every ten a net symbol, which
// the project's tables leave out), each in a window of its own, the second
// current; the project closes with the case.
class ProjectSelectionWorkTest : public SelectionWorkTest {
 protected:
  void TearDown() override {
    CloseProject();
    SelectionWorkTest::TearDown();
  }
  std::vector<SheetRecord*> OpenProject(int32_t components) {
    CloseProject();
    FSSpec spec{};
    FSMakeFSSpec(scratch_.Path(), "work.SPR", &spec);
    SetUpProjectState(spec);
    sheets_.clear();
    for (int32_t s = 1; s <= 2; ++s) {
      SheetRecord* sheet = WindowedSheet(components);
      int32_t n = 0;
      for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
        if (++n % 10 == 0) c->stored.componentFlags[0] |= kComponentNetSymbol;
      FSMakeFSSpec(scratch_.Path(), "work" + std::to_string(s) + ".SCM", &spec);
      EXPECT_EQ(AddSheetToProject(&spec, sheet, &n), noErr);
      sheets_.push_back(sheet);
    }
    SetProjectChangeFlags(0);
    return sheets_;
  }
  // The windows close (their sheets stay in the project), then the project
  // with its sheets.
  void CloseProject() {
    for (SheetRecord* sheet : sheets_) {
      ClearSheetModified(sheet);
      CloseSheetWindow(static_cast<WindowRef>(sheet->window));
    }
    sheets_.clear();
    CloseProjectState();
    gCurrentSheet = nullptr;
  }
  std::vector<SheetRecord*> sheets_;
};

// An entry of a project's table of parts as the test compares it.
std::string DescribeEntries(const std::vector<ProjectComponentEntry>& table) {
  std::string s;
  for (const ProjectComponentEntry& e : table)
    s += std::to_string(e.linkCode) + ":" + std::to_string(e.componentId) + ":" + std::to_string(e.classId) + ":" +
         std::to_string(e.flags[0]) + "." + std::to_string(e.flags[1]) + " ";
  return s;
}

// Select All and Delete, and Select All and Cut, of a project sheet of 150
// and of 600 parts: the project's table loses them in one walk of it (a
// removal a part, each moving down every entry after it, made the deletion
// grow with the square of the sheet).
TEST_F(ProjectSelectionWorkTest, DeleteOfAWholeProjectSheetTakesItsPartsOutOfTheTableInOneWalk) {
  for (const bool cut : {false, true}) {
    SCOPED_TRACE(cut ? "Cut" : "Delete");
    uint64_t passed[2] = {};
    for (int32_t size : {0, 1}) {
      SheetRecord* sheet = OpenProject(size ? 600 : 150)[1];
      const int32_t s = sheet->projectSheetNumber;
      const size_t parts = gProject.sheets[size_t(s)].components.size();
      EXPECT_EQ(parts, size_t(size ? 540 : 135));
      const std::string other = DescribeEntries(gProject.sheets[size_t(3 - s)].components);
      SelectAll(sheet);
      const uint64_t before = ProjectComponentEntriesPassed();
      if (cut)
        ASSERT_TRUE(CutSheetSelection(sheet, kSheetWindowKind, false));
      else
        DeleteSheetSelection(sheet, false);
      passed[size] = ProjectComponentEntriesPassed() - before;
      EXPECT_EQ(sheet->firstComponent, nullptr);
      EXPECT_TRUE(gProject.sheets[size_t(s)].components.empty());
      EXPECT_EQ(DescribeEntries(gProject.sheets[size_t(3 - s)].components), other) << "the other sheet's table";
      EXPECT_TRUE(gProject.changeFlags & kProjectComponentsChanged);
      ClearSheetScrap();
    }
    EXPECT_GE(passed[0], 135u);
    EXPECT_LE(passed[1], 5 * passed[0] + 16) << "entries passed: " << passed[0] << " and " << passed[1];
  }
}

// Random selections of 24 project sheets deleted (with their wiring or,
// Shift held, without) or cut: the project's table afterwards holds the
// entries of the parts left on the sheet, as they were (flags and classes
// included) and in their order, as the removal of one part after another
// left it; the other sheet's table is untouched.
TEST_F(ProjectSelectionWorkTest, RandomDeletesLeaveTheTableOfThePartsLeftAsItWas) {
  int32_t taken = 0;
  for (uint32_t seed = 1; seed <= 24; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const std::vector<SheetRecord*> sheets = OpenProject(int32_t(40 + random() % 200));
    SheetRecord* sheet = sheets[random() % 2];
    gCurrentSheet = sheet;
    const int32_t s = sheet->projectSheetNumber;
    std::vector<ProjectComponentEntry>& table = gProject.sheets[size_t(s)].components;
    for (ProjectComponentEntry& e : table) {
      e.classId = random() % 50;
      e.flags[0] = uint8_t(random());
      e.flags[1] = uint8_t(random());
    }
    const std::vector<ProjectComponentEntry> before = table;
    const std::string other = DescribeEntries(gProject.sheets[size_t(3 - s)].components);
    SelectAtRandom(sheet, random, false);
    DeleteOrCutAtRandom(sheet, random);
    ClearSheetScrap();
    std::set<int16_t> left;
    for (SheetComponent* c = sheet->firstComponent; c; c = c->next) left.insert(c->stored.componentId);
    std::vector<ProjectComponentEntry> expected;
    for (const ProjectComponentEntry& e : before)
      if (left.count(int16_t(e.componentId))) expected.push_back(e);
    ASSERT_LT(expected.size(), before.size());
    taken += int32_t(before.size() - expected.size());
    EXPECT_EQ(DescribeEntries(table), DescribeEntries(expected));
    EXPECT_EQ(DescribeEntries(gProject.sheets[size_t(3 - s)].components), other) << "the other sheet's table";
    EXPECT_TRUE(gProject.changeFlags & kProjectComponentsChanged);
    EXPECT_EQ(editing_test::NetInvariantFaults(sheet), "");
  }
  EXPECT_GT(taken, 24 * 10);
}

TEST_F(SelectionWorkTest, DxfExportFindsEachComponentsTextsAndBlockWithoutAWalk) {
  const std::string path = scratch_.File("work.dxf");
  ExpectLinear(
      "DXF export", nullptr,
      [&](SheetRecord* sheet) {
        FSSpec spec{};
        FSMakeFSSpecFromPath(path, &spec);
        EXPECT_TRUE(ExportSheetDxf(sheet, &spec));
      },
      false);
}

}  // namespace
