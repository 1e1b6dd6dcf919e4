// The custom chip-carrier, BGA and PGA pattern dialogs driven as a person
// would: units, lengths held to their range, the checks at OK, and what
// reaches the pattern record.
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>

#include "board/shell/dialogs/PatternDialogs.h"
#include "tests/board/support/AppShellSupport.h"

namespace {

class PatternDialogs : public AppShellTest {
 protected:
  static CustomChipCarrierPattern Chip() {
    CustomChipCarrierPattern p{};
    p.pin1Offset = 0;
    p.verticalCount = 10;
    p.horizontalCount = 12;
    p.verticalPitch = 50;
    p.horizontalPitch = 50;
    p.verticalSpan = 600;
    p.horizontalSpan = 700;
    p.padLength = 80;
    p.padWidth = 30;
    p.drill = 0;
    return p;
  }
  static GridArrayPattern Array() {
    GridArrayPattern p{};
    p.viaLayer = 5;
    p.padLayer = 4;
    p.pinsPerEdge = 10;
    p.padDiameter = 30;
    p.viaDiameter = 25;
    p.drill = 12;
    p.pitch = 50;
    p.spare = 1.5;
    return p;
  }
  std::vector<std::string> Alerts() const {
    std::vector<std::string> texts;
    for (const auto& m : presenter_.Messages()) texts.push_back(m.request.text);
    return texts;
  }
};

TEST_F(PatternDialogs, MillimetresShowTwoDecimalsAndLengthsAreHeldInMils) {
  CustomChipCarrierPattern p = Chip();
  presenter_.ExpectDialog(kCustomChipDialogId)
      .ExpectValue(kChipMils, 1)
      .ExpectText(kChipVerticalPitch, "50.00")
      .Hit(kChipMetric)
      .ExpectText(kChipVerticalPitch, "1.27")
      .ExpectText(kChipVerticalSpan, "15.24")
      .Type(kChipHorizontalPitch, "0.635")  // typing "0" and "0." on the way is fine
      .ExpectText(kChipHorizontalPitch, "0.635")
      .Hit(kChipMils)
      .ExpectText(kChipHorizontalPitch, "25.00")
      .Paste(kChipPadLength, "5000")
      .ExpectText(kChipPadLength, "4000.00")
      .Paste(kChipVerticalSpan, "-3")
      .ExpectText(kChipVerticalSpan, "0.00")
      .Paste(kChipVerticalCount, "2000")
      .ExpectText(kChipVerticalCount, "1000")
      .Paste(kChipPin1Offset, "3")
      .Paste(kChipDrill, "20")
      .Hit(1);
  EXPECT_TRUE(CustomChipPatternDialog(&p));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_DOUBLE_EQ(p.horizontalPitch, 25.0);
  EXPECT_DOUBLE_EQ(p.padLength, 4000.0);
  EXPECT_DOUBLE_EQ(p.verticalSpan, 0.0);
  EXPECT_EQ(p.verticalCount, 1000);
  EXPECT_EQ(p.pin1Offset, 3);
  EXPECT_DOUBLE_EQ(p.drill, 20.0);
  EXPECT_EQ(p.metric, 0);
}

// In millimetres the limit is still 4000 mils: a typed 5000 mm is not taken
// as five metres of pad.
TEST_F(PatternDialogs, TheLimitHoldsInMilsWhateverTheUnits) {
  CustomChipCarrierPattern p = Chip();
  p.metric = 1;
  p.drill = 10;
  presenter_.ExpectDialog(kCustomChipDialogId)
      .Paste(kChipPadLength, "5000")
      .ExpectText(kChipPadLength, "101.60")
      .Hit(1);
  EXPECT_TRUE(CustomChipPatternDialog(&p));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_DOUBLE_EQ(p.padLength, 4000.0);
}

TEST_F(PatternDialogs, TheChipDrillMustLieInsideThePadAndCancelKeepsTheRecord) {
  CustomChipCarrierPattern p = Chip();
  const CustomChipCarrierPattern before = p;
  presenter_.ExpectDialog(kCustomChipDialogId)
      .Paste(kChipVerticalPitch, "40")
      .Hit(1)  // drill 0
      .Paste(kChipDrill, "30")
      .Hit(1)  // as wide as the pad
      .ExpectOpen()
      .Escape();
  EXPECT_FALSE(CustomChipPatternDialog(&p));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"Drill dimension is bad.", "Drill dimension is bad."}));
  EXPECT_EQ(std::memcmp(&p, &before, sizeof p), 0);
}

TEST_F(PatternDialogs, ABgaIsRefusedForItsDrillAndItsPinsPerEdge) {
  GridArrayPattern p = Array();
  p.drill = 25;  // equal to the via
  presenter_.ExpectDialog(kCustomBgaDialogId)
      .Hit(1)
      .Paste(kBgaDrill, "1")
      .Hit(1)
      .Paste(kBgaDrill, "12")
      .Paste(kArrayPinsPerEdge, "51")
      .Hit(1)
      .Paste(kArrayPinsPerEdge, "1")
      .Hit(1)
      .Paste(kArrayPinsPerEdge, "50")
      .Paste(kArrayPadLayer, "40")
      .ExpectText(kArrayPadLayer, "32")
      .Toggle(kBgaStagger)
      .ExpectEnabled(kBgaViaOn45, false)
      .Hit(1);
  EXPECT_TRUE(CustomBgaPatternDialog(&p));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(Alerts(), (std::vector<std::string>{"Drill Hole dimension is bad.", "Drill Hole dimension is bad.",
                                                "Maximum Number of pins per edge is limited to 50!",
                                                "Number of pins per edge must be greater than 1 !"}));
  EXPECT_EQ(p.pinsPerEdge, 50);
  EXPECT_EQ(p.padLayer, 32);
  EXPECT_EQ(p.stagger, 1);
  EXPECT_DOUBLE_EQ(p.drill, 12.0);
  EXPECT_DOUBLE_EQ(p.spare, 1.5);
}

// A PGA's drill goes through its pad: it is measured against the pad, and
// the via values are carried through untouched.
TEST_F(PatternDialogs, APgaDrillIsMeasuredAgainstThePad) {
  GridArrayPattern p = Array();
  p.pga = 0;     // whatever the stored kind says
  p.drill = 28;  // larger than the via, smaller than the pad
  presenter_.ExpectDialog(kCustomPgaDialogId)
      .ExpectText(kPgaDrill, "28.00")
      .Hit(kArrayMetric)
      .ExpectText(kArrayPitch, "1.27")
      .Toggle(kPgaStagger)
      .Hit(1);
  EXPECT_TRUE(CustomPgaPatternDialog(&p));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_EQ(p.metric, 1);
  EXPECT_EQ(p.stagger, 1);
  EXPECT_DOUBLE_EQ(p.viaDiameter, 25.0);
  EXPECT_EQ(p.viaLayer, 5);
}

// Lengths are written and read with a decimal point in every locale.
TEST_F(PatternDialogs, LengthsIgnoreTheLocalesDecimalComma) {
  const char* previous = std::setlocale(LC_NUMERIC, nullptr);
  const std::string saved = previous ? previous : "C";
  if (!std::setlocale(LC_NUMERIC, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale here";
  EXPECT_EQ(FormatPatternLength(50, true), "1.27");
  GridArrayPattern p = Array();
  presenter_.ExpectDialog(kCustomPgaDialogId).Paste(kArrayPitch, "62.5").ExpectText(kArrayPitch, "62.5").Hit(1);
  const bool ok = CustomPgaPatternDialog(&p);
  std::setlocale(LC_NUMERIC, saved.c_str());
  EXPECT_TRUE(ok);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_DOUBLE_EQ(p.pitch, 62.5);
}

// A refusal at OK is told, the fields show the record again (a drill typed as
// "0" comes back as "0.00") and the dialog stays open; Escape then leaves the
// caller's record as it was.
TEST_F(PatternDialogs, ARefusalAtOkShowsTheRecordAgainAndKeepsTheDialogOpen) {
  struct Case {
    const char* what;
    int32_t dialogId;
    int16_t drill;
    const char* message;
  };
  const std::vector<Case> cases = {
      {"chip", kCustomChipDialogId, kChipDrill, "Drill dimension is bad."},
      {"bga", kCustomBgaDialogId, kBgaDrill, "Drill Hole dimension is bad."},
      {"pga", kCustomPgaDialogId, kPgaDrill, "Drill Hole dimension is bad."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const size_t alertsBefore = presenter_.Messages().size();
    presenter_.ExpectDialog(c.dialogId)
        .Paste(c.drill, "0")
        .ExpectText(c.drill, "0")
        .Hit(1)
        .ExpectOpen()
        .ExpectText(c.drill, "0.00")
        .Escape();
    bool taken = true;
    bool unchanged = false;
    if (c.dialogId == kCustomChipDialogId) {
      CustomChipCarrierPattern p = Chip();
      const CustomChipCarrierPattern before = p;
      taken = CustomChipPatternDialog(&p);
      unchanged = std::memcmp(&p, &before, sizeof p) == 0;
    } else {
      GridArrayPattern p = Array();
      const GridArrayPattern before = p;
      taken = c.dialogId == kCustomBgaDialogId ? CustomBgaPatternDialog(&p) : CustomPgaPatternDialog(&p);
      unchanged = std::memcmp(&p, &before, sizeof p) == 0;
    }
    EXPECT_FALSE(taken);
    EXPECT_TRUE(unchanged);
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    ASSERT_EQ(presenter_.Messages().size(), alertsBefore + 1);
    EXPECT_EQ(presenter_.Messages().back().request.text, c.message);
  }
}

}  // namespace
