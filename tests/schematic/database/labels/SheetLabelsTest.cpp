// Wire and bus labels: placed beside their wires and segments, renamed with
// their net or bus, and the labels of a set of numbers copied or taken out.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "platform/core/Strings.h"
#include "platform/testing/ScriptedPresenter.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/labels/SheetLabels.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetLabelIndex.h"
#include "schematic/database/texts/SheetTexts.h"
#include "tests/schematic/support/SheetFixtures.h"

using namespace sheet_fixture;

namespace {

class SheetLabels : public ::testing::Test {
 protected:
  void SetUp() override { sheet_ = NewSheetRecord(); }
  void TearDown() override { DisposeSheetRecord(sheet_); }

  testing_platform::ScriptedPresenter presenter_;
  SheetRecord* sheet_ = nullptr;
};

// ---- Labels ---------------------------------------------------------------------------------

TEST_F(SheetLabels, AWireLabelStandsBesideTheWiresStartTurnedWithIt) {
  SheetWire wire{};
  wire.start = Point{100, 200};
  wire.end = Point{40, 200};
  SheetText* label = AddText(sheet_, kTextNetLabel, "CLK", 0);
  const struct {
    uint8_t slot;
    bool vertical;
    int32_t bottomAbove, rightOf;  // the label's bottom and right against the start
  } rows[] = {{2, true, 8, 0}, {1, false, 0, -1}, {3, false, 0, 8}};
  for (const auto& row : rows) {
    SCOPED_TRACE(int(row.slot));
    wire.startSlot = row.slot;
    PositionSheetWireLabel(sheet_, &wire, label);
    const Rect& r = label->stored.bounds;
    EXPECT_EQ((TextFlagsWord(label) & kTextFlagRotated90) != 0, row.vertical);
    EXPECT_EQ(wire.start.v - r.bottom, row.bottomAbove);
    if (row.slot == 1) {
      EXPECT_EQ(r.left, wire.start.h + 10);
    } else {
      EXPECT_EQ(wire.start.h - r.right, row.rightOf);
    }
  }
  // Vertical labels are taller than wide.
  wire.startSlot = 4;
  PositionSheetWireLabel(sheet_, &wire, label);
  EXPECT_GT(label->stored.bounds.bottom - label->stored.bounds.top,
            label->stored.bounds.right - label->stored.bounds.left);
  EXPECT_EQ(label->stored.bounds.top, wire.start.v + 10);
}

TEST_F(SheetLabels, ABusLabelIsCentredOverAHorizontalSegment) {
  Handle bus = NewSheetBus();
  BusSegment segment{};
  segment.rect = Rect{50, 100, 52, 301};
  segment.number = 4;
  AddBusSegment(bus, segment);
  SheetText* label = AddText(sheet_, kTextBusLabel, "BUS:1", 0);
  PositionBusLabel(sheet_, bus, 1, label, true);
  const Rect& r = label->stored.bounds;
  EXPECT_EQ(r.bottom, 50);
  EXPECT_LE(std::abs((r.left + r.right) / 2 - 200), 1);
  EXPECT_FALSE(TextFlagsWord(label) & kTextFlagRotated90);
  DisposeSheetBus(bus);
}

TEST_F(SheetLabels, LabelsOfASetOfNumbersAreCopiedOrTakenOutInReverseOrder) {
  for (int16_t n : {1, 2, 3}) SetSheetTextOwnerNumber(AddText(sheet_, kTextNetLabel, "N", 0), n);
  SetSheetTextOwnerNumber(AddText(sheet_, kTextBusLabel, "B", 0), 1);
  Handle set = NewNumberSet();
  ReserveNumber(set, 1, 10);
  ReserveNumber(set, 3, 10);
  SheetText* copies = CopyLabelTextsOfSet(set, sheet_->firstText, false);
  ASSERT_NE(copies, nullptr);
  EXPECT_EQ(copies->stored.ownerNumber, 3);
  EXPECT_EQ(copies->next->stored.ownerNumber, 1);
  EXPECT_EQ(copies->next->next, nullptr);
  DisposeTextList(copies);
  SheetText* taken = ExtractLabelTextsOfSet(set, false, &sheet_->firstText, &sheet_->lastText);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->stored.ownerNumber, 3);
  EXPECT_EQ(taken->next->stored.ownerNumber, 1);
  int32_t left = 0;
  for (SheetText* t = sheet_->firstText; t; t = t->next) ++left;
  EXPECT_EQ(left, 2);
  EXPECT_EQ(sheet_->lastText->stored.textKind, kTextBusLabel);
  DisposeTextList(taken);
  DisposeHandle(set);
}

TEST(SheetLabelNames, RenamingANetRenamesItsWireLabelsAndTheNameOfANetSymbolOnIt) {
  testing_platform::ScriptedPresenter presenter;
  SmallSheet small = BuildSmallSheet();
  SheetRecord* sheet = small.sheet;
  // Component 1 becomes a ground symbol whose pin 1 rests on the pin node.
  small.component->stored.componentFlags[0] = kComponentNetSymbol;
  small.component->lastElement->head.points[0] = small.pin->stored.position;
  SheetText* name = AddText(sheet, kTextName, "GND", 1);
  SheetText* label = AddText(sheet, kTextNetLabel, "GND", 0);
  SetSheetTextOwnerNumber(label, small.pinWire->number);
  SheetText* other = AddText(sheet, kTextNetLabel, "GND", 0);
  SetSheetTextOwnerNumber(other, 77);  // a wire of no net here
  PlaceSheetNetLabel(sheet, "GND", "AGND", small.net);
  EXPECT_EQ(SheetTextString(name, sheet->namePool), "AGND");
  EXPECT_EQ(PoolStringOf(small.component->stored.symbolName, sheet->namePool), "AGND");
  EXPECT_EQ(SheetTextString(label, sheet->namePool), "AGND");
  EXPECT_EQ(SheetTextString(other, sheet->namePool), "GND");
  DisposeSheetRecord(sheet);
}

// The rename through the sheet's label index (a pass that renames many nets)
// changes exactly the texts the walk of the whole list changes: the net's
// wire labels of the old name (two on one wire too), the names of a net
// symbol attached to it and of one whose pin 1 merely rests on its junction;
// not a label of the old name on a wire of no net here, nor of another name,
// nor the name of a net symbol off the net.
TEST(SheetLabelNames, TheLabelIndexRenamesWhatTheWalkOfEveryTextRenames) {
  testing_platform::ScriptedPresenter presenter;
  for (const bool indexed : {false, true}) {
    SCOPED_TRACE(indexed ? "through the index" : "walking every text");
    SmallSheet small = BuildSmallSheet();
    SheetRecord* sheet = small.sheet;
    small.component->stored.componentFlags[0] = kComponentNetSymbol;
    small.component->lastElement->head.points[0] = small.pin->stored.position;
    auto symbol = [&](int16_t id, Point pin1) {
      SheetComponent* c = AddComponent(sheet, id, pin1, "GND");
      c->stored.componentFlags[0] = kComponentNetSymbol;
      SetSheetComponentBounds(c, Rect{pin1.v, pin1.h, int16_t(pin1.v + 10), int16_t(pin1.h + 10)});
      AppendSheetElement(NewNodeElement(pin1, pin1, 1, 1, 0, 0, 0, false), &c->firstElement, &c->lastElement);
      return AddText(sheet, kTextName, "GND", id);
    };
    auto label = [&](const char* text, int16_t wire) {
      SheetText* t = AddText(sheet, kTextNetLabel, text, 0);
      SetSheetTextOwnerNumber(t, wire);
      return t;
    };
    std::optional<SheetLabelIndex> index;
    if (indexed) index.emplace(sheet);
    // Texts that come after the index was made are taken in as well.
    const struct {
      SheetText* text;
      const char* after;
    } rows[] = {
        {AddText(sheet, kTextName, "GND", 1), "AGND"},
        {label("GND", small.pinWire->number), "AGND"},
        {label("GND", small.pinWire->number), "AGND"},
        {label("GND", small.busWire->number), "AGND"},
        {symbol(2, small.junction->stored.position), "AGND"},
        {symbol(3, Point{500, 500}), "GND"},
        {label("GND", 77), "GND"},
        {label("VCC", small.pinWire->number), "VCC"},
    };
    PlaceSheetNetLabel(sheet, "GND", "AGND", small.net);
    for (const auto& row : rows) EXPECT_EQ(SheetTextString(row.text, sheet->namePool), row.after);
    EXPECT_EQ(PoolStringOf(small.component->stored.symbolName, sheet->namePool), "AGND");
    EXPECT_EQ(PoolStringOf(sheet->lastComponent->stored.symbolName, sheet->namePool), "GND");
    DisposeSheetRecord(sheet);
  }
}

TEST(SheetLabelNames, RenamingABusRenamesAndPlacesItsLabels) {
  testing_platform::ScriptedPresenter presenter;
  SmallSheet small = BuildSmallSheet();
  SheetRecord* sheet = small.sheet;
  SheetText* label = AddText(sheet, kTextBusLabel, "BUS:1", 0);
  SetSheetTextOwnerNumber(label, 1);
  PlaceBusNameLabel(sheet, "BUS:1", "DATA", small.bus, false);
  EXPECT_EQ(SheetTextString(label, sheet->namePool), "DATA");
  EXPECT_EQ(label->stored.bounds.bottom, 30);  // over the bar at v 30
  DisposeSheetRecord(sheet);
}

}  // namespace
