// The passes over a whole sheet (the ASCII export and import, the design
// database, the net list, the ECO state) find each component's texts, each
// net's labels, each pin's net and each member net's bus from indexes made
// once a pass: the walks of the sheet's text, net, component and bus lists and
// the builds of the sheet's layout index they make do not grow with the sheet. Counted, not timed: a
// walk per component, per net or per pin that came back would make the work
// grow with the square of the sheet.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/EcoContext.h"
#include "schematic/database/ascii/SchematicAsciiImport.h"
#include "schematic/database/ascii/SchematicAsciiWriter.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetLayoutIndex.h"
#include "schematic/database/design/DesignDatabase.h"
#include "schematic/database/eco/EcoCollect.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/reports/ReportGenerator.h"
#include "schematic/database/texts/SheetTexts.h"
#include "tests/schematic/support/DesignSheets.h"

namespace {

// The work a pass did: the walks begun of each list, the searches of the bus
// list by name, and the index builds.
struct Work {
  uint64_t walks[kSheetListKinds] = {};
  uint64_t busSearches = 0;
  uint64_t layoutBuilds = 0;
};

const char* const kListNames[kSheetListKinds] = {"text list", "net list", "component list"};

struct Pass {
  const char* name;
  std::function<bool(SheetRecord*)> run;
};

bool Export(SheetRecord* sheet) {
  std::string text;
  return FormatSchematicAscii(sheet, AsciiExportOptions{}, &text) == noErr && !text.empty();
}

int32_t CountNets(const SheetRecord* sheet) {
  int32_t n = 0;
  for (const SheetNet* net = sheet->firstNet; net; net = net->next) ++n;
  return n;
}

// The sheet written and read back (the writing counts too: it makes no
// walk); with split, the second net of every pair is written under the
// first one's name, so that the reading continues that net with a piece
// that does not hang together with it and splits it off again under an
// automatic name. Either way the sheet read has the nets of the sheet written.
bool ReadBack(SheetRecord* sheet, bool split) {
  std::string text;
  if (FormatSchematicAscii(sheet, AsciiExportOptions{}, &text) != noErr) return false;
  for (size_t at = 0; split && (at = text.find("_2\"\r\n", at)) != std::string::npos;) text[++at] = '1';
  AsciiInput input;
  input.bytes = reinterpret_cast<const uint8_t*>(text.data());
  input.length = int32_t(text.size());
  AsciiImportResult result;
  if (!ImportSchematicAscii(input, "paired.ASC", &result)) return false;
  const bool whole = CountNets(result.sheet) == CountNets(sheet);
  DisposeSheetRecord(result.sheet);
  return whole;
}
bool Import(SheetRecord* sheet) { return ReadBack(sheet, false); }
bool ImportSplitting(SheetRecord* sheet) { return ReadBack(sheet, true); }

bool Flatten(SheetRecord* sheet) {
  DesignDatabase db;
  const bool built = BuildDesignDatabase(sheet, false, nullptr, &db) == noErr && db.ComponentCount() > 0;
  DisposeDesignDatabase(&db);
  return built;
}

// The net list's text: the design database built, its rules checked, its
// nets sorted and written.
bool NetList(SheetRecord* sheet) {
  DesignDatabase db;
  if (BuildDesignDatabase(sheet, false, nullptr, &db) != noErr) return false;
  ReportKindSections format;
  format.sections[kSectionFirstPin] =
      std::vector<int16_t>{kFieldNetName, '\t', kFieldRefDes, '\t', kFieldPinNumber, '\r'};
  format.sections[kSectionPins] = std::vector<int16_t>{'\t', kFieldRefDes, '\t', kFieldPinNumber, '\r'};
  ReportJob job;
  job.db = &db;
  job.kind = kNetListReport;
  job.sections = &format;
  const bool written = RunReportKind(&job) == noErr && !job.output.empty();
  DisposeDesignDatabase(&db);
  return written;
}

bool CollectEco(SheetRecord* sheet) {
  EcoContext state{};
  InitEcoContext(&state, kEcoWithPools);
  bool ruleErrors = false;
  const bool collected = CollectDesignStateForEco(sheet, true, &state, &ruleErrors, EcoCollectSink{}) == noErr;
  DisposeEcoContext(&state);
  return collected && !ruleErrors;
}

const Pass kPasses[] = {
    {"ASCII export", Export},     {"ASCII import", Import}, {"ASCII import splitting nets", ImportSplitting},
    {"design database", Flatten}, {"net list", NetList},    {"ECO state", CollectEco},
};

// The sheets the passes run on: every net of a name of its own; global nets
// of two names, so that the import joins and splits most of them again,
// renaming their labels, with pins named by their pin-number texts; and every
// pair of parts the two sections of a package, whose designators the import
// writes into each section; and a sheet of buses (BuildBusSheet), whose
// member nets each name their bus.
struct Shape {
  const char* name;
  design_test::PairedShape shape;
  bool buses = false;
};
const Shape kShapes[] = {
    {"distinct nets", {}},
    {"rejoined labelled nets", {2, true, true}},
    {"packaged pairs", {0, false, false, true}},
    {"buses", {}, true},
};

// The work of one pass over a sheet of that many components.
Work WorkOf(const Pass& pass, const Shape& shape, int32_t components) {
  SheetRecord* sheet =
      shape.buses ? design_test::BuildBusSheet(components) : design_test::BuildPairedSheet(1, components, shape.shape);
  gCurrentSheet = sheet;
  Work work;
  uint64_t walks[kSheetListKinds];
  for (int32_t k = 0; k < kSheetListKinds; ++k) walks[k] = SheetListWalks(SheetListKind(k));
  const uint64_t busSearches = BusNameSearches();
  const uint64_t builds = SheetLayoutIndexBuilds();
  EXPECT_TRUE(pass.run(sheet)) << pass.name << " on " << shape.name;
  for (int32_t k = 0; k < kSheetListKinds; ++k) work.walks[k] = SheetListWalks(SheetListKind(k)) - walks[k];
  work.busSearches = BusNameSearches() - busSearches;
  work.layoutBuilds = SheetLayoutIndexBuilds() - builds;
  gCurrentSheet = nullptr;
  DisposeSheetRecord(sheet);
  return work;
}

TEST(PassWorkTest, WalksAndIndexBuildsDoNotGrowWithTheSheet) {
  for (const Shape& shape : kShapes)
    for (const Pass& pass : kPasses) {
      const Work small = WorkOf(pass, shape, 40), large = WorkOf(pass, shape, 400);
      for (int32_t k = 0; k < kSheetListKinds; ++k)
        EXPECT_EQ(large.walks[k], small.walks[k]) << pass.name << " on " << shape.name << ": " << kListNames[k];
      EXPECT_EQ(large.busSearches, small.busSearches) << pass.name << " on " << shape.name << ": bus list";
      EXPECT_EQ(large.layoutBuilds, small.layoutBuilds) << pass.name << " on " << shape.name;
      EXPECT_LE(large.layoutBuilds, 2u) << pass.name << " on " << shape.name;
    }
}

// The shape the import must split: its sheet read back has more nets than
// it had, every one named, and the labels of a piece split off carry the
// piece's new name.
TEST(PassWorkTest, TheRejoinedShapeIsSplitOnImportWithItsLabelsRenamed) {
  SheetRecord* sheet = design_test::BuildPairedSheet(1, 400, kShapes[1].shape);
  gCurrentSheet = sheet;
  std::string text;
  ASSERT_EQ(FormatSchematicAscii(sheet, AsciiExportOptions{}, &text), noErr);
  AsciiInput input;
  input.bytes = reinterpret_cast<const uint8_t*>(text.data());
  input.length = int32_t(text.size());
  AsciiImportResult result;
  ASSERT_TRUE(ImportSchematicAscii(input, "rejoined.ASC", &result));
  EXPECT_EQ(CountNets(result.sheet), CountNets(sheet));
  int32_t renamed = 0;
  for (const SheetText* t = result.sheet->firstText; t; t = t->next) {
    if (t->stored.textKind != kTextNetLabel) continue;
    const std::string label = PoolStringOf(t->stored.string, result.sheet->namePool);
    SheetNet* net = nullptr;
    ASSERT_TRUE(FindSheetWireByNumber(result.sheet->firstNet, t->stored.ownerNumber, &net)) << label;
    EXPECT_EQ(label, PoolStringOf(net->stored.name, result.sheet->namePool));
    // The sheet has no net-name prefix: an automatic name is a number.
    if (label.find_first_not_of("0123456789") == std::string::npos) ++renamed;
  }
  // 40 global nets of two names: all but two were split off and renamed.
  EXPECT_EQ(renamed, 38);
  DisposeSheetRecord(result.sheet);
  gCurrentSheet = nullptr;
  DisposeSheetRecord(sheet);
}

}  // namespace
