// The label index follows the sheet's texts as a pass changes them: texts
// appended after it was asked are taken in, a text that leaves the list or is
// freed is gone from it, a changed kind or owner moves a text to its new
// place, and each wire's labels stay in list order.
#include <gtest/gtest.h>

#include <vector>

#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/records/SheetLabelIndex.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

SheetText* WireLabel(SheetRecord* sheet, int16_t wire) {
  SheetText* t = sheet_fixture::AddText(sheet, kTextNetLabel, "N", 0);
  SetSheetTextOwnerNumber(t, wire);
  return t;
}

using Texts = std::vector<SheetText*>;

TEST(SheetLabelIndexTest, FollowsTheTextsAsAPassChangesThem) {
  SheetRecord* sheet = NewSheetRecord();
  SheetText* a = WireLabel(sheet, 1);
  SheetText* name = sheet_fixture::AddText(sheet, kTextName, "GND", 4);
  SheetText* loose = sheet_fixture::AddText(sheet, kTextLoose, "note", 0);
  {
    SheetLabelIndex index(sheet);
    EXPECT_EQ(SheetLabelIndex::Of(sheet), &index);
    EXPECT_EQ(index.NetLabels(1), Texts{a});
    EXPECT_EQ(index.Names(4), Texts{name});
    EXPECT_TRUE(index.NetLabels(2).empty());

    // Appended after the first question.
    SheetText* b = WireLabel(sheet, 1);
    SheetText* c = WireLabel(sheet, 2);
    EXPECT_EQ(index.NetLabels(1), (Texts{a, b}));
    EXPECT_EQ(index.NetLabels(2), Texts{c});

    // A text turned into a label, a label given another wire: in list order.
    SetSheetTextKind(loose, kTextNetLabel);
    SetSheetTextOwnerNumber(loose, 1);
    SetSheetTextOwnerNumber(a, 2);
    EXPECT_EQ(index.NetLabels(1), (Texts{loose, b}));
    EXPECT_EQ(index.NetLabels(2), (Texts{a, c}));

    // Gone from the list, and the last text met gone: the rest is met again.
    DeleteSheetText(b, &sheet->firstText, &sheet->lastText);
    EXPECT_EQ(index.NetLabels(1), Texts{loose});
    DeleteSheetText(c, &sheet->firstText, &sheet->lastText);
    SheetText* d = WireLabel(sheet, 2);
    EXPECT_EQ(index.NetLabels(2), (Texts{a, d}));
    SetSheetTextOwnerId(name, 5);
    EXPECT_TRUE(index.Names(4).empty());
    EXPECT_EQ(index.Names(5), Texts{name});
  }
  EXPECT_EQ(SheetLabelIndex::Of(sheet), nullptr);
  DisposeSheetRecord(sheet);
}

// Asked after the texts of an owner, it keeps them all by owner from then
// on; and a text deleted while it lives is unlinked after the text it knows
// comes before it: the list stays whole wherever the texts go from.
TEST(SheetLabelIndexTest, KeepsTextsByOwnerAndWhatComesBeforeEach) {
  SheetRecord* sheet = NewSheetRecord();
  Texts all;
  for (int16_t k = 0; k < 8; ++k) all.push_back(sheet_fixture::AddText(sheet, kTextValue, "v", int16_t(1 + k % 3)));
  {
    SheetLabelIndex index(sheet);
    EXPECT_EQ(index.Owned(2), (Texts{all[1], all[4], all[7]}));
    EXPECT_TRUE(index.Owned(0).empty());
    SheetText* late = sheet_fixture::AddText(sheet, kTextRefDes, "R1", 2);
    SetSheetTextOwnerId(all[0], 2);
    EXPECT_EQ(index.Owned(2), (Texts{all[0], all[1], all[4], all[7], late}));
    all.push_back(late);
    // The first, two together in the middle, and the last.
    for (size_t gone : {size_t(0), size_t(4), size_t(5), size_t(8)}) {
      EXPECT_NE(SheetLabelIndex::PredecessorIn(all[gone], &sheet->firstText), SearchPredecessor<SheetText>());
      DeleteSheetText(all[gone], &sheet->firstText, &sheet->lastText);
      all[gone] = nullptr;
    }
    Texts left;
    for (SheetText* t : all)
      if (t) left.push_back(t);
    Texts listed;
    for (SheetText* t = sheet->firstText; t; t = t->next) listed.push_back(t);
    EXPECT_EQ(listed, left);
    EXPECT_EQ(sheet->lastText, left.back());
    EXPECT_EQ(index.Owned(2), (Texts{all[1], all[7]}));
    // A text of another list is not its to tell.
    SheetText* other = nullptr;
    SheetText* otherTail = nullptr;
    SheetText* alone = NewSheetText(&other, &otherTail);
    EXPECT_EQ(SheetLabelIndex::PredecessorIn(alone, &other), SearchPredecessor<SheetText>());
    DisposeTextList(other);
  }
  DisposeSheetRecord(sheet);
}

}  // namespace
