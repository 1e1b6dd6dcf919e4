// Sheet texts: title-block codes, attribute fields, the name separator, the
// compaction of a name pool, and the automatic net names, reference
// designators and section designators, as tables of cases.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/core/Strings.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/texts/SheetTexts.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/schematic/support/TestProjectLink.h"

using namespace sheet_fixture;

namespace {

// Checks how a sheet's texts are made, shown, packed and named, with tables of inputs beside the
// results expected. Each test gets a new sheet record whose prefixes are R for designators and N
// for nets, so automatic names in the tests build on those two letters unless a test sets another.
// Texts and net names are read through the sheet's name pool, which is why the pool is passed
// along with the text in so many calls. Tests that put the sheet in a project install a project
// link for their own duration and set the sheet number back to 0 before the sheet is disposed.
class SheetTexts : public ::testing::Test {
 protected:
  void SetUp() override {
    sheet_ = NewSheetRecord();
    StringToPStr("R", sheet_->stored.refDesPrefix);
    StringToPStr("N", sheet_->stored.netNamePrefix);
  }
  void TearDown() override { DisposeSheetRecord(sheet_); }
  void Designators(std::initializer_list<const char*> names) {
    for (const char* n : names) AddText(sheet_, kTextRefDes, n, 1);
  }

  testing_platform::ScriptedPresenter presenter_;
  SheetRecord* sheet_ = nullptr;
};

// ---- Creating texts -----------------------------------------------------------------------

int32_t CountSheetTexts(const SheetRecord* sheet) {
  // The list itself is walked rather than a stored count read, so a record left linked after a
  // failed creation shows up.
  int32_t n = 0;
  for (const SheetText* t = sheet->firstText; t; t = t->next) ++n;
  return n;
}

TEST_F(SheetTexts, ANewTextTakesTheCurrentStyleAndIsMeasuredAtThePoint) {
  const struct {
    // The last row covers an empty string at a negative row: it must still give a text with a
    // style and a box.
    Point at;
    const char* string;
  } rows[] = {{{40, 60}, "GND"}, {{0, 0}, "A longer text"}, {{-12, 7}, ""}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.string);
    SheetText* t = AddSheetText(sheet_, row.at, row.string);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(sheet_->lastText, t);
    EXPECT_EQ(SheetTextString(t, sheet_->namePool), row.string);
    ASSERT_NE(t->style, nullptr);
    EXPECT_TRUE(TextStylesMatch(t->style, sheet_->currentTextStyle, 7));
    // The measured box is taken to start at (0, 0), so its bottom and right serve as height and
    // width; the stored box is the same size moved to the requested point.
    const Rect measured = ComputeSheetTextBounds(t, sheet_->namePool);
    EXPECT_EQ(t->stored.bounds.top, row.at.v);
    EXPECT_EQ(t->stored.bounds.left, row.at.h);
    EXPECT_EQ(t->stored.bounds.bottom - t->stored.bounds.top, measured.bottom);
    EXPECT_EQ(t->stored.bounds.right - t->stored.bounds.left, measured.right);
  }
}

TEST_F(SheetTexts, ANewTextThatCannotBeMadeWholeLeavesNoText) {
  // Placed at row 0 while the attempts below use row 10, so the last check can tell from the top
  // of the last text's box which text is at the end of the list.
  AddSheetText(sheet_, Point{0, 0}, "KEPT");
  const int32_t before = CountSheetTexts(sheet_);
  {
    // No memory for the text record.
    testing_platform::FailingAllocation failing(0, true);
    // The allocation failure lasts only for this block; the count after it runs with memory
    // available again.
    EXPECT_EQ(AddSheetText(sheet_, Point{10, 10}, "NEW"), nullptr);
  }
  EXPECT_EQ(CountSheetTexts(sheet_), before);
  // A name pool at the end of what its tokens can address takes no new string.
  ASSERT_EQ(GrowStringPool(sheet_->namePool, kMaxPoolSize + 64), noErr);
  // The pool has been grown past the limit first, so the refusal comes from the limit and not from
  // a lack of room. With 2 bytes left below it, the 3 characters of "NEW" do not fit.
  PoolHeader(sheet_->namePool)->used = kMaxPoolSize - 2;
  EXPECT_EQ(AddSheetText(sheet_, Point{10, 10}, "NEW"), nullptr);
  EXPECT_EQ(CountSheetTexts(sheet_), before) << "no text without its string";
  EXPECT_EQ(sheet_->lastText->stored.bounds.top, 0) << "the last text is the old one";
}

// ---- Title-block codes ----------------------------------------------------------------

TEST_F(SheetTexts, TitleBlockCodesExpandInAnyCaseEveryTimeTheyOccur) {
  // 13 December 2026, noon local time.
  std::tm t{};
  // The tm fields count years from 1900 and months from 0, so 126 and 11 mean December 2026. A
  // tm_isdst of -1 lets mktime work out daylight time itself.
  t.tm_year = 126, t.tm_mon = 11, t.tm_mday = 13, t.tm_hour = 12, t.tm_isdst = -1;
  sheet_->sheetDate = int64_t(std::mktime(&t));
  StringToPStr("AMP.SCM", sheet_->fileSpec.name);
  // Outside a project the sheet counts as 1 of 1 and the project name shows as a single space. A
  // source without a known code gives an empty result, not its own text back, and the file name
  // loses its extension.
  const struct {
    const char* source;
    const char* shown;
  } rows[] = {
      {"DATE \\DATS", "DATE 12/13/26"},
      {"\\dats", "12/13/26"},
      {"\\DATL", "Sunday, December 13, 2026"},
      {"Sheet \\SHT# of \\TOT#", "Sheet 1 of 1"},
      {"\\FILE / \\file", "AMP / AMP"},
      {"[\\PROJ]", "[ ]"},
      {"no code", ""},
      {"\\XYZ", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(ExpandTitleFields(sheet_, row.source), row.shown) << row.source;
}

TEST_F(SheetTexts, OnTheThirdSheetOfFiveTheCodesShowThreeAndFiveAndTheSourceIsKept) {
  sheet_->projectSheetNumber = 3;
  TestProjectLink project;
  project.link.sheetCount = [] { return int32_t(5); };
  project.link.fileName = [] { return std::string("Radio.spr"); };
  // The text gets the free flag on the next line because a designator text is otherwise left
  // unexpanded.
  SheetText* t = AddText(sheet_, kTextRefDes, "\\SHT# / \\TOT# \\PROJ", 0);
  SetTextFlagsWord(t, kTextFlagFree);
  ExpandTitleFieldText(sheet_, t);
  EXPECT_EQ(SheetTextString(t, sheet_->namePool), "3 / 5 Radio");
  // The pattern must survive the expansion: the refresh below works from it to turn 3 into 4,
  // which could not be done from the shown string "3 / 5 Radio".
  EXPECT_EQ(GetSheetTextSource(t, sheet_->namePool), "\\SHT# / \\TOT# \\PROJ");
  EXPECT_TRUE(TextFlagsWord(t) & kTextFlagExpanded);
  sheet_->projectSheetNumber = 4;
  RefreshTitleBlockTexts(sheet_);
  EXPECT_EQ(SheetTextString(t, sheet_->namePool), "4 / 5 Radio");
  sheet_->projectSheetNumber = 0;  // the sheet is disposed outside a project
}

TEST_F(SheetTexts, OnlyFreeAndLooseTextsExpandTheirCodes) {
  // Both texts hold the same code and differ in kind, so the kind alone decides here; the loose
  // one becomes "1" since the sheet is in no project.
  SheetText* refDes = AddText(sheet_, kTextRefDes, "\\SHT#", 1);
  SheetText* loose = AddText(sheet_, kTextLoose, "\\SHT#", 0);
  ExpandTitleFieldText(sheet_, refDes);
  ExpandTitleFieldText(sheet_, loose);
  EXPECT_EQ(SheetTextString(refDes, sheet_->namePool), "\\SHT#");
  EXPECT_EQ(SheetTextString(loose, sheet_->namePool), "1");
}

// ---- Attribute fields and the separator -----------------------------------------------------

TEST_F(SheetTexts, AttributeFieldsAreFoundByKeyInAnyCase) {
  // Blanks around a value are trimmed, and removal takes key, braces and value but leaves the
  // neighbours: "MF{Ti}pn{Sn74}X" becomes "MF{Ti}X". Without a closing brace the value runs to the
  // end of the string.
  const struct {
    const char* key;
    const char* string;
    const char* value;
    const char* removed;
  } rows[] = {
      {"pn", "PN{ 74HC00 }", "74HC00", ""}, {"PN", "MF{Ti}pn{Sn74}X", "Sn74", "MF{Ti}X"},
      {"PN", "PN{}MF{x}", "", "PN{}MF{x}"},  // an empty value counts as absent
      {"PN", "MF{x}", "", "MF{x}"},         {"PN", "PN{open to the end", "open to the end", ""},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.string);
    EXPECT_EQ(GetAttributeField(row.key, row.string), row.value);
    EXPECT_EQ(RemoveAttributeField(row.key, row.string), row.removed);
  }
}

TEST_F(SheetTexts, TheNameSeparatorSplitsAndJoinsNodeLabels) {
  std::string joined = JoinNameWithSeparator("CLK", "IN");
  EXPECT_EQ(joined, std::string("CLK\x1BIN"));
  EXPECT_EQ(JoinNameWithSeparator("CLK", ""), "CLK");
  std::string name, attributes;
  // The literal is broken after the separator because a hex escape swallows every hex digit that
  // follows, and the A of "A=1" is one.
  SplitNameAtSeparator(
      "ABCDEFGHIJKLMNOPQRSTU\x1B"
      "A=1",
      &name, &attributes);
  // The name is cut to 17 characters, so the 21 letters end at Q. The cut applies without a
  // separator too, and the attributes are then cleared of what the previous call left there.
  EXPECT_EQ(name, "ABCDEFGHIJKLMNOPQ");
  EXPECT_EQ(attributes, "A=1");
  SplitNameAtSeparator("ABCDEFGHIJKLMNOPQRSTU", &name, &attributes);
  EXPECT_EQ(name, "ABCDEFGHIJKLMNOPQ");
  EXPECT_EQ(attributes, "");
}

// ---- Name pools ------------------------------------------------------------------------------

TEST_F(SheetTexts, CompactingAPoolKeepsOnlyStringsInUseLongestFirstInAStableOrder) {
  SheetText* a = AddText(sheet_, kTextLoose, "AB", 0);
  SheetText* b = AddText(sheet_, kTextLoose, "ABCD", 0);
  SheetText* c = AddText(sheet_, kTextLoose, "XY", 0);
  Intern(sheet_, "UNUSED STRING THAT GOES");
  // The pool and both ends of the list go in by address, since the texts are relinked by length:
  // AB, ABCD, XY becomes ABCD, AB, XY, with the equal lengths AB and XY keeping their order.
  ASSERT_EQ(CompactNamePool(&sheet_->namePool, &sheet_->firstText, &sheet_->lastText), noErr);
  EXPECT_EQ(sheet_->firstText, b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(a->next, c);
  EXPECT_EQ(sheet_->lastText, c);
  EXPECT_EQ(SheetTextString(a, sheet_->namePool), "AB");
  EXPECT_EQ(SheetTextString(c, sheet_->namePool), "XY");
  // "AB" shares the bytes of "ABCD".
  EXPECT_EQ(PoolUsed(sheet_->namePool), kStringPoolHeaderSize + 4 + 2);
}

// ---- Automatic names -----------------------------------------------------------------------

TEST_F(SheetTexts, DesignatorsSplitIntoPrefixAndNumber) {
  // The number is the run of digits right after the prefix; what follows it, such as the A of
  // "R7A" or the ".B" of "J1.B", goes to neither part.
  const struct {
    const char* designator;
    const char* prefix;
    const char* number;
  } rows[] = {{"U12", "U", "12"}, {"R7A", "R", "7"}, {"TP", "TP", ""}, {"J1.B", "J", "1"}};
  for (const auto& row : rows) {
    std::string prefix, number;
    SplitSheetRefDesPrefix(row.designator, &prefix, &number);
    EXPECT_EQ(prefix, row.prefix) << row.designator;
    EXPECT_EQ(number, row.number) << row.designator;
  }
}

TEST_F(SheetTexts, OnlyCanonicalNumbersOfThePrefixAreTaken) {
  // A section suffix is ignored, so "R2.A" takes 2, and case does not matter, so "r5" takes 5. A
  // blank, a minus sign or a further letter after the prefix disqualifies the name, leaving 3, 7
  // and 6 free.
  Handle set = NewNumberSet();
  for (const char* d : {"R1", "R01", "R2.A", "R 3", "R4000", "r5", "RX6", "R-7", "R4096", "C8"})
    CollectSheetDesignatorNumbers(set, "R", d);
  const struct {
    int32_t n;
    bool taken;
  } rows[] = {{1, true},  {2, true},  {3, false},   {4000, true}, {5, true},
              {6, false}, {7, false}, {4096, true}, {8, false}};
  for (const auto& row : rows) EXPECT_EQ(NumberInUse(set, row.n), row.taken) << row.n;
  DisposeHandle(set);
}

TEST_F(SheetTexts, TheNextDesignatorIsTheLowestFreeNumberWithTheCallersPrefix) {
  Designators({"R1", "R2", "R3", "U1", "C7"});
  EXPECT_EQ(MakeAutoSheetRefDes(sheet_, "R"), "R4");
  // With only C7 present the answer is C1: gaps are filled from the bottom instead of counting on
  // from the highest number.
  EXPECT_EQ(MakeAutoSheetRefDes(sheet_, "C"), "C1");
  EXPECT_EQ(MakeAutoSheetRefDes(sheet_, "u"), "u2");  // compared upper-cased, the caller's case kept
  // An empty prefix falls back on the sheet's own, so U1 being taken gives U2.
  StringToPStr("U", sheet_->stored.refDesPrefix);
  EXPECT_EQ(MakeAutoSheetRefDes(sheet_, ""), "U2");
}

// A pass that places many parts keeps the numbers: each answer is the one
// the sheet's texts give at that moment, as long as every designator a
// placed part ends up with is told.
TEST_F(SheetTexts, KeptDesignatorNumbersGiveWhatTheSheetsTextsGive) {
  Designators({"R1", "R3", "U1"});
  AutoSheetRefDes kept(sheet_);
  // The placed name often differs from the offered one. After R2 is placed, R4 is next, but the
  // part takes R7, so 4 stays free until "R4.A" claims it. X9 then leaves the R numbers as they
  // were.
  const struct {
    const char* prefix;
    const char* placed;  // the designator the part then takes
  } rows[] = {{"R", "R2"}, {"R", "R7"}, {"r", "R4.A"}, {"C", "C1"}, {"R", "X9"}, {"", "U2"}, {"C", "c3"}};
  StringToPStr("U", sheet_->stored.refDesPrefix);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.placed);
    const std::string given = kept.Make(row.prefix);
    EXPECT_EQ(given, MakeAutoSheetRefDes(sheet_, row.prefix));
    AddText(sheet_, kTextRefDes, row.placed, 9);
    kept.Placed(row.placed);
    EXPECT_EQ(kept.Make(row.prefix), MakeAutoSheetRefDes(sheet_, row.prefix));
  }
}

// A pass that also takes designators away: a number is free again once no
// designator of the sheet holds it, nor one the rest of the project holds
// (here a package's R5 and, as a loaded sheet, this very sheet, which the
// kept numbers count apart), exactly as a fresh collection finds it.
TEST_F(SheetTexts, KeptDesignatorNumbersFreeANumberWhenItsLastHolderLeaves) {
  for (bool project : {false, true}) {
    SCOPED_TRACE(project ? "project sheet" : "sheet");
    // The fixture has already made a sheet, so it is disposed before SetUp replaces it; each round
    // starts with a fresh one and TearDown disposes the last.
    DisposeSheetRecord(sheet_);
    SetUp();
    // Static so that the callback below can reach the sheet without capturing it.
    static SheetRecord* loaded;
    loaded = sheet_;
    TestProjectLink link;
    if (project) {
      sheet_->projectSheetNumber = 1;
      link.link.collectDesignators = [](Handle set, const std::string& prefix, const SheetRecord* except) {
        // The sheet is skipped when the caller names it as the exception. Counting it here as well
        // would keep its numbers taken after their last text had gone.
        if (except != loaded) CollectSheetRefDesNumbers(set, prefix, loaded);
        CollectSheetDesignatorNumbers(set, prefix, "R5");
      };
    }
    std::vector<SheetText*> texts;
    for (const char* d : {"R1", "R2", "R2", "R3", "R5", "U1", "r4.B"})
      texts.push_back(AddText(sheet_, kTextRefDes, d, 1));
    AutoSheetRefDes kept(sheet_);
    EXPECT_EQ(kept.Make("R"), MakeAutoSheetRefDes(sheet_, "R"));
    // R2 is held twice: removing the first leaves 1 to 5 taken and R6 on offer, and only removing
    // the second brings R2 back. Later "r4.B" goes and R2 is placed, which makes R4 the lowest
    // free number.
    const struct {
      size_t text;         // the text taken away, in the order of the rows
      const char* placed;  // then a designator placed ("" none)
    } rows[] = {{1, ""}, {2, ""}, {0, "R1"}, {4, ""}, {6, "R2"}, {5, ""}, {3, "U9"}};
    for (const auto& row : rows) {
      // Read before the text is deleted, because Removed needs the name afterwards.
      const std::string leaving = SheetTextString(texts[row.text], sheet_->namePool);
      SCOPED_TRACE(leaving);
      DeleteSheetText(texts[row.text], &sheet_->firstText, &sheet_->lastText);
      kept.Removed(leaving);
      if (*row.placed) {
        AddText(sheet_, kTextRefDes, row.placed, 2);
        kept.Placed(row.placed);
      }
      for (const char* prefix : {"R", "U", ""})
        EXPECT_EQ(kept.Make(prefix), MakeAutoSheetRefDes(sheet_, prefix)) << prefix;
    }
    sheet_->projectSheetNumber = 0;
  }
}

TEST_F(SheetTexts, DesignatorsBeyond4095StillCountSoR4096IsNotGivenTwice) {
  // If numbers above 4095 were dropped, the answer would be R4096, which one of these texts
  // already holds.
  for (int32_t n = 1; n <= 5000; ++n) AddText(sheet_, kTextRefDes, ("R" + std::to_string(n)).c_str(), 1);
  EXPECT_EQ(MakeAutoSheetRefDes(sheet_, "R"), "R5001");
}

TEST_F(SheetTexts, FreeTextsAreNoDesignators) {
  SheetText* t = AddText(sheet_, kTextRefDes, "R1", 0);
  // The flag is all that sets this text apart from a designator, and with it R1 stays available.
  SetTextFlagsWord(t, kTextFlagFree);
  EXPECT_EQ(MakeAutoSheetRefDes(sheet_, "R"), "R1");
}

TEST_F(SheetTexts, AProjectSheetCountsTheDesignatorsOfTheWholeProject) {
  sheet_->projectSheetNumber = 2;
  TestProjectLink project;
  // The sheet has no texts of its own here, so the numbers 1 to 3 can come only from the link.
  project.link.collectDesignators = [](Handle set, const std::string& prefix, const SheetRecord*) {
    for (const char* d : {"R1", "R2", "R3"}) CollectSheetDesignatorNumbers(set, prefix, d);
  };
  EXPECT_EQ(MakeAutoSheetRefDes(sheet_, "R"), "R4");
  sheet_->projectSheetNumber = 0;
}

TEST_F(SheetTexts, TheNextNetNameIsTheLowestFreeNumber) {
  for (const char* name : {"N1", "N2", "N4", "CLK"}) {
    SheetNet* net = NewSheetNet();
    AppendSheetNet(net, &sheet_->firstNet, &sheet_->lastNet);
    // N1, N2 and N4 are taken and CLK lacks the prefix, so the gap at 3 is the answer.
    SetSheetNetNameToken(net, Intern(sheet_, name));
  }
  EXPECT_EQ(MakeAutoSheetNetName(sheet_), "N3");
}

TEST_F(SheetTexts, SectionDesignatorsTakeALetterFromTwoSectionsOn) {
  // Sections count from 1, so section 2 of 3 gets B. A count of 1 or 0 leaves the designator bare.
  const struct {
    int32_t count, section;
    const char* designator;
  } rows[] = {{3, 1, "U5.A"}, {3, 2, "U5.B"}, {3, 3, "U5.C"}, {1, 1, "U5"}, {0, 1, "U5"}};
  for (const auto& row : rows)
    EXPECT_EQ(SectionRefDes("U5", row.count, row.section), row.designator) << row.count << "/" << row.section;
}

}  // namespace
