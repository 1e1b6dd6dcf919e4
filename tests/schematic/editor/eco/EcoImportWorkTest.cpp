// The ECO import of a design's changes (the comparison with the file and
// every change step, as File > Import ECO... runs them) finds what each step
// looks up through indexes made once a step: the walks of the sheet's text,
// net and component lists it begins, the builds of the sheet's layout index
// and the bytes interning searches without an index do not grow with the
// sheet. Counted, not timed, on sheets of two sizes for each kind of change:
// a walk per part, net, pin or text changed that came back would make the
// import grow with the square of the sheet.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kit/EcoContext.h"
#include "kit/FailureFrames.h"
#include "kit/StringPool.h"
#include "schematic/database/connectivity/SheetLayoutIndex.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/eco/EcoCollect.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/eco/EcoImport.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/support/DesignSheets.h"

namespace {

// Labels on every net and pin-number texts on every pin, so that the renames
// rename labels and the pins are named by their texts.
constexpr design_test::PairedShape kEcoWorkShape{0, true, true};

// Every fourth part's designator "U" becomes "X".
void RelabelQuarter(SheetRecord* sheet) {
  int32_t n = 0;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next, ++n) {
    SheetText* t = FindComponentRefDesText(sheet->firstText, c->stored.componentId);
    if (t && n % 4 == 0) SetSheetTextString(t, sheet->namePool, "X" + std::to_string(n + 1));
  }
}

// One net in fifteen takes a new name.
void RenameFifteenth(SheetRecord* sheet) {
  int32_t n = 0;
  for (SheetNet* net = sheet->firstNet; net; net = net->next, ++n)
    if (n % 15 == 0) SetSheetNetNameToken(net, sheet_fixture::Intern(sheet, ("M" + std::to_string(n)).c_str()));
}

// On every tenth pair the second net takes the first one's name: one net of
// four pins in the design.
void JoinTenthPairs(SheetRecord* sheet) {
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    const std::string name = PoolStringOf(net->stored.name, sheet->namePool);
    const size_t pair = name.find('_');
    if (name.size() < 3 || name.compare(name.size() - 2, 2, "_2") != 0 || pair == std::string::npos) continue;
    if (std::stoi(name.substr(pair + 1)) % 10 != 0) continue;
    SetSheetNetNameToken(net, sheet_fixture::Intern(sheet, (name.substr(0, name.size() - 1) + "1").c_str()));
  }
}

// A grown sheet: the components of the size and extra tenths more, changed.
SheetRecord* EcoWorkSheet(int32_t components, int32_t extra, void (*change)(SheetRecord*)) {
  SheetRecord* sheet = design_test::BuildPairedSheet(1, components + components * extra / 10, kEcoWorkShape);
  StringPoolIndexing indexing;
  if (change) change(sheet);
  return sheet;
}

// The design state of the sheet, as the export writes it.
std::string EcoWorkFile(SheetRecord* sheet) {
  EcoContext state{};
  InitEcoContext(&state, kEcoWithPools);
  bool ruleErrors = false;
  std::string bytes;
  if (CollectDesignStateForEco(sheet, true, &state, &ruleErrors, EcoCollectSink{}) == noErr && !ruleErrors) {
    Handle block = NewHandle(0);
    StreamRef stream = nullptr;
    OpenStream(kStreamBlock, int32_t(block), &stream);
    if (WriteEcoStream(stream, &state) == noErr)
      bytes.assign(reinterpret_cast<const char*>(HandleData(block)), size_t(GetStreamLength(stream)));
    CloseStream(stream);
    DisposeHandle(block);
  }
  DisposeEcoContext(&state);
  return bytes;
}

std::vector<std::string> EcoWorkParts(SheetRecord* sheet) {
  EcoContext state{};
  InitEcoContext(&state, kEcoWithPools);
  bool ruleErrors = false;
  EXPECT_EQ(CollectDesignStateForEco(sheet, true, &state, &ruleErrors, EcoCollectSink{}), noErr);
  EXPECT_FALSE(ruleErrors);
  std::vector<std::string> parts = design_test::EcoStateParts(state);
  DisposeEcoContext(&state);
  return parts;
}

// The import of the file into the sheet in its window, as the command runs
// it on a single sheet with both matching options: the sheet's state
// gathered, the file read and compared, the steps run.
void ImportEcoWorkFile(SheetRecord* sheet, const std::string& file, EcoImportRun* run) {
  run->single = sheet;
  run->options = kEcoOptionNamesMatch | kEcoOptionFootprintsMatch;
  InitEcoContext(&run->current, kEcoWithPools);
  bool ruleErrors = false;
  EXPECT_EQ(CollectDesignStateForEco(sheet, true, &run->current, &ruleErrors, EcoCollectSink{}), noErr);
  EXPECT_FALSE(ruleErrors);
  Handle block = NewHandle(Size(file.size()));
  std::memcpy(HandleData(block), file.data(), file.size());
  StreamRef stream = nullptr;
  OpenStream(kStreamBlock, int32_t(block), &stream);
  EXPECT_EQ(ReadEcoStream(stream, &run->file, false), noErr);
  CloseStream(stream);
  DisposeHandle(block);
  run->file.flags |= kEcoCompareValues | kEcoComparePackages;
  DiffEcoStates(&run->current, &run->file, 0);
  EXPECT_EQ(ArmFailureFrame([&] { ProcessEcoSheets(run); }), 0);
  EXPECT_TRUE(run->changesMade);
  EXPECT_FALSE(run->changeFailed);
  DisposeEcoContext(&run->current);
  DisposeEcoContext(&run->file);
}

// The file's design against the sheet's: which side has more parts, what is
// changed on the file's side, and on the sheet's (before it is imported into,
// joined: the file's joined nets imported first, so that the sheet holds
// them as single nets).
struct EcoWorkChange {
  const char* name;
  int32_t sheetExtra;  // tenths of the size the sheet has beyond it
  int32_t fileExtra;   // and the file
  void (*changeFile)(SheetRecord*);
  bool sheetJoined;
};

const EcoWorkChange kEcoWorkChanges[] = {
    {"parts relabelled and nets renamed", 0, 0,
     [](SheetRecord* s) {
       RelabelQuarter(s);
       RenameFifteenth(s);
     },
     false},
    {"parts added and their pins connected", 0, 1, nullptr, false},
    {"parts and their nets deleted", 1, 0, nullptr, false},
    {"nets merged", 0, 0, JoinTenthPairs, false},
    {"nets split and their pins regrouped", 0, 0, nullptr, true},
};

// The work of one import: walks begun of each list, layout index builds and
// bytes searched without an index.
struct EcoWork {
  uint64_t walks[kSheetListKinds] = {};
  uint64_t layoutBuilds = 0;
  uint64_t poolBytes = 0;
};

const char* const kEcoWorkLists[kSheetListKinds] = {"text list", "net list", "component list"};

class EcoImportWorkTest : public EditorTest {
 protected:
  // The change imported into a sheet of that many components; the sheet
  // then holds the file's design.
  EcoWork Import(const EcoWorkChange& change, int32_t components) {
    SCOPED_TRACE(std::string(change.name) + " at " + std::to_string(components));
    SheetRecord* target = EcoWorkSheet(components, change.fileExtra, change.changeFile);
    const std::string file = EcoWorkFile(target);
    const std::vector<std::string> wanted = EcoWorkParts(target);
    DisposeSheetRecord(target);
    EXPECT_FALSE(file.empty());
    SheetRecord* sheet = EcoWorkSheet(components, change.sheetExtra, nullptr);
    // The sheet in front in its window, as the command finds it.
    SheetWindowPanes panes{};
    EXPECT_TRUE(NewSheetWindow("", &panes));
    BindSheetToWindow(sheet, panes, true);
    if (change.sheetJoined) {
      SheetRecord* joined = EcoWorkSheet(components, 0, JoinTenthPairs);
      EcoImportRun first;
      ImportEcoWorkFile(sheet, EcoWorkFile(joined), &first);
      DisposeSheetRecord(joined);
    }
    EXPECT_NE(EcoWorkParts(sheet), wanted) << "the sides differ";

    EcoWork work;
    uint64_t walks[kSheetListKinds];
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[k] = SheetListWalks(SheetListKind(k));
    const uint64_t builds = SheetLayoutIndexBuilds(), bytes = PoolBytesSearched();
    EcoImportRun run;
    ImportEcoWorkFile(sheet, file, &run);
    for (int32_t k = 0; k < kSheetListKinds; ++k) work.walks[k] = SheetListWalks(SheetListKind(k)) - walks[k];
    work.layoutBuilds = SheetLayoutIndexBuilds() - builds;
    work.poolBytes = PoolBytesSearched() - bytes;

    EXPECT_EQ(EcoWorkParts(sheet), wanted);
    ClearSheetModified(sheet);
    CloseSheetWindow(panes.window);
    return work;
  }
};

TEST_F(EcoImportWorkTest, WalksIndexBuildsAndPoolSearchesDoNotGrowWithTheSheet) {
  for (const EcoWorkChange& change : kEcoWorkChanges) {
    const EcoWork small = Import(change, 40), large = Import(change, 400);
    for (int32_t k = 0; k < kSheetListKinds; ++k)
      EXPECT_EQ(large.walks[k], small.walks[k]) << change.name << ": " << kEcoWorkLists[k];
    EXPECT_EQ(large.layoutBuilds, small.layoutBuilds) << change.name;
    EXPECT_EQ(large.poolBytes, small.poolBytes) << change.name;
  }
}

}  // namespace
