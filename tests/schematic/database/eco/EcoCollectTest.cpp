// The schematic's ECO state gathered from sheets made in code: what goes into
// the context (names, footprint values, instance keys, nets, default
// connections) and the rule errors that keep the context empty.
#include "schematic/database/eco/EcoCollect.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"
#include "schematic/database/eco/EcoSteps.h"
#include "tests/schematic/support/DesignSheets.h"

namespace {

using design_test::DesignSheet;

// The context read back as text: "R1 RES 0805\t\t\t keys:1 N1:1 N2:2*" where *
// marks a default connection.
std::map<std::string, std::string> Describe(const EcoContext& state) {
  std::map<std::string, std::string> out;
  // Keyed by designator, the result does not depend on the order of the component list; two
  // components of one name would leave only the later one's text.
  for (EcoComponent* c = state.components; c; c = c->next) {
    Str255 name, value, package;
    GetEcoComponentName(&state, c->number, name);
    GetEcoComponentValue(&state, c->number, value);
    package[0] = 0;
    // A zero token means no package text. The length byte cleared above then leaves an empty
    // string, where the buffer would otherwise be read uninitialised.
    if (c->packageToken) GetPoolPString(c->packageToken, state.pool, package);
    int32_t keys = 0;
    // The pins of all components share one list, so ownership is tested by pointer; each match
    // adds 1.
    for (EcoPin* p = state.pins; p; p = p->next) keys += p->component == c;
    std::string text = PStrToString(value) + " " + PStrToString(package) + " keys:" + std::to_string(keys) +
                       design_test::EcoConnectionsText(state, c->number);
    out[PStrToString(name)] = text;
  }
  return out;
}

// What one collection gave, copied out so that it outlives the context it came from.
struct CollectedState {
  OSErr err = noErr;
  bool ruleErrors = false;
  std::vector<std::string> log;
  std::map<std::string, std::string> state;
  uint32_t revision = 0;
};

CollectedState Collect(SheetRecord* sheet, bool checkFootprints) {
  CollectedState result;
  EcoContext state{};
  InitEcoContext(&state, kEcoWithPools);
  EcoCollectSink sink;
  // The view is copied into a string at once, since the text behind it need not last beyond the
  // call.
  sink.logLine = [&](std::string_view line, bool) { result.log.emplace_back(line); };
  result.err = CollectDesignStateForEco(sheet, checkFootprints, &state, &result.ruleErrors, sink);
  // Describe reads names out of the context's pool, so it and the time must be taken before the
  // context is disposed.
  result.state = Describe(state);
  result.revision = state.sourceTime;
  DisposeEcoContext(&state);
  return result;
}

TEST(EcoCollectTest, ASoundSheetFillsTheContext) {
  DesignSheet sheet;
  SheetComponent* r1 = sheet.Part("R1", "RES", {1, 2});
  SheetComponent* r2 = sheet.Part("R2", "RES", {1, 2});
  // The footprint value has four fields parted by tabs: SH comes first, PN second, HT fourth. A
  // missing one keeps its tab, so R1 gives "RC0805", "2" and two empty fields, R2 "RC0805", two
  // empty fields and "3".
  sheet.Text(r1, kTextInterface, "SH{RC0805} PN{2}", 0);
  sheet.Text(r2, kTextInterface, "SH{RC0805} HT{3}", 0);
  sheet.Net("N1", {{r1, 1}, {r2, 2}});
  sheet.Net("N2", {{r1, 2}});
  sheet.sheet->sheetDate = 1000;
  const CollectedState c = Collect(sheet.sheet, true);
  ASSERT_EQ(c.err, noErr);
  EXPECT_FALSE(c.ruleErrors);
  EXPECT_EQ(c.log, std::vector<std::string>{"Collecting current design state information..."});
  const std::map<std::string, std::string> expected = {
      {"R1", "RES RC0805\t2\t\t keys:1 N1:1 N2:2"},
      {"R2", "RES RC0805\t\t\t3 keys:1 N1:2"},
  };
  EXPECT_EQ(c.state, expected);
  EXPECT_EQ(c.revision, uint32_t(1000 + kEcoSeconds1904To1970));
  sheet.Dispose();
}

TEST(EcoCollectTest, APackageIsOneComponentWithAKeyPerSectionAndMarkedDefaults) {
  DesignSheet sheet;
  SheetComponent* a = sheet.Part("U1.A", "NAND", {1, 2});
  SheetComponent* b = sheet.Part("U1.B", "NAND", {4, 5});
  sheet.Net("IN", {{a, 2}, {b, 4}});
  // The package's fields replace the sections' own: the component is U1 with value 7400, not NAND.
  // Pins 7 and 14 are on no drawn section and reach their nets only through the default entries.
  sheet.Package("7400\tU1\tDIP14\t14", {a, b}, {"GND\t7", "VCC\t14"});
  const CollectedState c = Collect(sheet.sheet, true);
  ASSERT_EQ(c.err, noErr);
  EXPECT_FALSE(c.ruleErrors);
  ASSERT_EQ(c.state.size(), 1u);
  // Pins come in the database's order of their number texts.
  EXPECT_EQ(c.state.at("U1"), "7400 DIP14\t14\t\t keys:2 VCC:14* IN:2 IN:4 GND:7*");
  sheet.Dispose();
}

TEST(EcoCollectTest, RuleErrorsAreListedOnceEachAndKeepTheContextEmpty) {
  const struct {
    const char* shows;
    bool checkFootprints;
    std::vector<std::string> errors;
  } cases[] = {
      {"a repeated designator, listed once; a part without one, named by its symbol",
       false,
       {"Component has no reference designator:  TP", "Reference designator used more than once:  R1"}},
      {"footprints checked as well",
       true,
       {"Component has no reference designator:  TP", "Component has no footprint specification:  TP",
        "Reference designator used more than once:  R1", "Component has no footprint specification:  R1",
        "Component has no footprint specification:  R1"}},
  };
  for (const auto& k : cases) {
    DesignSheet sheet;
    // The first two parts share a designator. With footprints checked, the repeat is reported once
    // but the missing footprint twice, once for each part. The lines of the unnamed part come
    // first although it is added last.
    SheetComponent* first = sheet.Part("R1", "RES", {1});
    sheet.Part("R1", "RES", {2});
    sheet.Part("", "TP", {1});
    sheet.Net("N", {{first, 1}});
    const CollectedState c = Collect(sheet.sheet, k.checkFootprints);
    // Broken rules are no failure of the call: it still returns noErr and reports them through the
    // flag and the log.
    ASSERT_EQ(c.err, noErr) << k.shows;
    EXPECT_TRUE(c.ruleErrors) << k.shows;
    std::vector<std::string> expected = {"Collecting current design state information...", "", kEcoHeadingRuleErrors};
    expected.insert(expected.end(), k.errors.begin(), k.errors.end());
    // The whole log is compared, so an extra, missing or reordered line fails the case.
    EXPECT_EQ(c.log, expected) << k.shows;
    EXPECT_TRUE(c.state.empty()) << k.shows;
    sheet.Dispose();
  }
}

TEST(EcoCollectTest, TwoDefaultConnectionsOfOnePinToDifferentNetsAreRefused) {
  DesignSheet sheet;
  SheetComponent* a = sheet.Part("U2.A", "NAND", {1});
  // Both entries claim pin 7, one for GND and one for AGND.
  sheet.Package("7400\tU2\tDIP14", {a}, {"GND\t7", "AGND\t7"});
  const CollectedState c = Collect(sheet.sheet, true);
  ASSERT_EQ(c.err, noErr);
  EXPECT_TRUE(c.ruleErrors);
  EXPECT_EQ(c.log.back(), "Package contains multiple default connections for pin:  U2  pin  7");
  sheet.Dispose();
}

TEST(EcoCollectTest, ACancelInTheCollectionIsReturned) {
  DesignSheet sheet;
  sheet.Part("R1", "RES", {1});
  EcoContext state{};
  InitEcoContext(&state, kEcoWithPools);
  EcoCollectSink sink;
  // The callback leaves by raising a failure. The test arms no frame of its own, so the collection
  // has to catch it and turn it into its return code.
  sink.progress = [](bool, bool) { RaiseFailure(kErrCancelled); };
  // Starts as true so that the check below proves the call clears it even when it is cancelled.
  bool ruleErrors = true;
  EXPECT_EQ(CollectDesignStateForEco(sheet.sheet, true, &state, &ruleErrors, sink), kErrCancelled);
  EXPECT_FALSE(ruleErrors);
  // The context remains the caller's to dispose after a cancelled collection too.
  DisposeEcoContext(&state);
  sheet.Dispose();
}

}  // namespace
