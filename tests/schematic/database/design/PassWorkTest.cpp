// The passes over a whole sheet (the ASCII export and import, the design
// database, the ECO state) find each component's texts and each net's
// neighbours from indexes made once a pass: the walks of the whole text list
// and the builds of the sheet's layout index they make do not grow with the
// sheet. Counted, not timed: a search per component or per net that came
// back would make the work grow with the square of the sheet.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kit/EcoContext.h"
#include "schematic/database/ascii/SchematicAsciiImport.h"
#include "schematic/database/ascii/SchematicAsciiWriter.h"
#include "schematic/database/connectivity/SheetLayoutIndex.h"
#include "schematic/database/design/DesignDatabase.h"
#include "schematic/database/eco/EcoCollect.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/queries/SheetQueries.h"
#include "tests/schematic/support/DesignSheets.h"

namespace {

struct Work {
  uint64_t textWalks = 0;
  uint64_t layoutBuilds = 0;
};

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

bool CollectEco(SheetRecord* sheet) {
  EcoContext state{};
  InitEcoContext(&state, kEcoWithPools);
  bool ruleErrors = false;
  const bool collected = CollectDesignStateForEco(sheet, true, &state, &ruleErrors, EcoCollectSink{}) == noErr;
  DisposeEcoContext(&state);
  return collected && !ruleErrors;
}

const Pass kPasses[] = {
    {"ASCII export", Export},
    {"ASCII import", Import},
    {"ASCII import splitting nets", ImportSplitting},
    {"design database", Flatten},
    {"ECO state", CollectEco},
};

// The work of one pass over a sheet of that many components.
Work WorkOf(const Pass& pass, int32_t components) {
  SheetRecord* sheet = design_test::BuildPairedSheet(1, components);
  gCurrentSheet = sheet;
  Work work;
  const uint64_t walks = SheetTextWalks(), builds = SheetLayoutIndexBuilds();
  EXPECT_TRUE(pass.run(sheet)) << pass.name;
  work.textWalks = SheetTextWalks() - walks;
  work.layoutBuilds = SheetLayoutIndexBuilds() - builds;
  gCurrentSheet = nullptr;
  DisposeSheetRecord(sheet);
  return work;
}

TEST(PassWorkTest, WalksAndIndexBuildsDoNotGrowWithTheSheet) {
  for (const Pass& pass : kPasses) {
    const Work small = WorkOf(pass, 40), large = WorkOf(pass, 400);
    EXPECT_EQ(large.textWalks, small.textWalks) << pass.name;
    EXPECT_EQ(large.layoutBuilds, small.layoutBuilds) << pass.name;
    EXPECT_LE(large.layoutBuilds, 2u) << pass.name;
  }
}

}  // namespace
