// The layout of the board design file, its byte-order conversions and the
// text-style bookkeeping of a save. The master-reference table's stored form
// has tests of its own (records/MasterReferenceTableTest.cpp).
#include <gtest/gtest.h>

#include <cstring>

#include "board/database/files/DesignFile.h"
#include "board/database/records/DesignServices.h"
#include "board/database/records/ShellHooks.h"
#include "kit/BitStrings.h"
#include "kit/ByteOrder.h"
#include "kit/FailureFrames.h"
#include "tests/board/support/DesignFixture.h"

namespace {

// Every test gets its own bare design. The shell hooks are reset both before and after, so a hook
// installed in one test cannot reach the next.
class DesignFileFormat : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetShellHooks();
    InitTextRecordPool();
    design_ = design_fixture::MakeBareDesign();
  }
  void TearDown() override {
    design_fixture::FreeBareDesign(design_);
    ResetShellHooks();
  }

  // The whole file as WriteDesignBody writes it: a counting pass, then the
  // pass that writes into a block.
  std::string WriteBody(DesignDirectory* dir) {
    // The directory has to be preset before the counting pass, because that pass fills it in. The
    // directory is stored ahead of the sections it points to, so the second pass can only write it
    // correctly from offsets that are already known.
    PresetDesignDirectory(dir);
    StreamRef counter = nullptr;
    EXPECT_EQ(OpenStream(kStreamCount, 0, &counter), noErr);
    // ArmFailureFrame runs the body and gives back the code of a raised failure, 0 when nothing
    // was raised. The last argument is false in the counting pass and true in the pass that relies
    // on the directory's offsets.
    EXPECT_EQ(ArmFailureFrame([&] { WriteDesignBody(design_, counter, dir, false); }), 0);
    int32_t length = GetStreamLength(counter);
    CloseStream(counter);
    Handle block = NewHandle(0);
    StreamRef out = nullptr;
    EXPECT_EQ(OpenStream(kStreamBlock, int32_t(block), &out), noErr);
    EXPECT_EQ(ArmFailureFrame([&] { WriteDesignBody(design_, out, dir, true); }), 0);
    CloseStream(out);
    std::string bytes(HandleData(block), size_t(GetHandleSize(block)));
    DisposeHandle(block);
    // Both passes must produce the same number of bytes, otherwise the offsets gathered while
    // counting would not fit the bytes written.
    EXPECT_EQ(int32_t(bytes.size()), length);
    return bytes;
  }

  DesignRecord* design_ = nullptr;
};

uint32_t LongAt(const std::string& b, size_t at) {
  // The copy through memcpy allows any offset, aligned or not. The value comes out in this
  // machine's order, and the caller must keep at + 4 within the string.
  uint32_t v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

TEST_F(DesignFileFormat, TheFileStartsWithTagBlockDirectoryAndNumberPools) {
  design_fixture::PopulateDesign(design_);
  DesignDirectory dir;
  std::string bytes = WriteBody(&dir);
  // The tag: version 818, this machine's order, type QBDD.
  EXPECT_EQ(bytes.substr(0, 12), std::string("\x32\x03\xFF\xFF"
                                             "DDBQ"
                                             "DAEL",
                                             12));
  // The stored block starts at 32 and is 22322 bytes long, so it ends at 32 + 22322 = 22354, which
  // is where the directory begins.
  EXPECT_EQ(LongAt(bytes, 32), 22322u);      // the stored block's size word
  EXPECT_EQ(LongAt(bytes, 32 + 8), 22354u);  // the directory's offset
  // The unary plus hands EXPECT_EQ a plain value instead of a reference to the field inside the
  // record. The same form is used for record fields throughout these tests.
  EXPECT_EQ(+(design_->directoryOffset), 22354u);
  DesignDirectory stored;
  std::memcpy(&stored, bytes.data() + 22354, sizeof stored);
  EXPECT_EQ(std::memcmp(&stored, &dir, sizeof dir), 0);
  EXPECT_EQ(+(dir.objectHeaderSize), 46u);
  EXPECT_EQ(+(dir.textRecordSize), 32);
  EXPECT_EQ(+(dir.netRecordSize), 50);
  EXPECT_EQ(+(dir.tieRecordSize), 48);
  EXPECT_EQ(+(dir.linkRecordSize), 66);
  // A pool is stored as a length word and then its bytes, here 4 + 16 = 20. The directory takes 66
  // bytes, from 22354 to 22420.
  EXPECT_EQ(LongAt(bytes, 22420), 16u);  // the object-number pool follows the directory
  // Sections in the order they are written, each where the directory says.
  EXPECT_EQ(+(dir.labelPoolOffset), 22420u + 3 * (4 + 16));
  EXPECT_LT(+(dir.labelPoolOffset), +(dir.objectsOffset));
  EXPECT_LT(+(dir.objectsOffset), +(dir.textStylesOffset));
  EXPECT_LT(+(dir.textStylesOffset), +(dir.textsOffset));
  // Text records lie one after another without length words, so the nets start exactly 32 bytes
  // per text further on.
  EXPECT_EQ(+(dir.netsOffset), +(dir.textsOffset) + 32 * dir.textCount);
  EXPECT_LT(+(dir.netsOffset), +(dir.masterRefOffset));
  EXPECT_EQ(+(dir.objectCount), 3u);
  // The hole left by the deleted net is not counted.
  EXPECT_EQ(+(dir.netCount), 3u);                           // two nets and the one after the hole
  // An object's 46-byte header is followed by the element count at +46, then by the first
  // element's length word at +50 and its record.
  EXPECT_EQ(LongAt(bytes, +(dir.objectsOffset) + 46), 4u);  // the first object's elements
  EXPECT_EQ(LongAt(bytes, +(dir.objectsOffset) + 50), 36u);
  // The explicit length 8 is needed because the literal holds zero bytes, at which a plain C
  // string would end.
  EXPECT_EQ(bytes.substr(dir.netsOffset, 8), std::string("\xFF\xFF\xFF\xFE\x00\x00\x00\x48", 8));
}

TEST_F(DesignFileFormat, ASecondPassThatDisagreesRaisesTheSectionCode) {
  design_fixture::PopulateDesign(design_);
  DesignDirectory dir;
  WriteBody(&dir);
  // The directory still describes the design without this text. One more text record moves the
  // sections behind the texts by at least 32 bytes, and the checking pass must raise a code
  // instead of storing offsets that point to the wrong place. The check works on a counting stream
  // too, so no block is needed here.
  design_fixture::AddText(design_, "MORE", kTextFreeDrawing, 0, 1, nullptr, Rect{0, 0, 1, 1});
  StreamRef counter = nullptr;
  ASSERT_EQ(OpenStream(kStreamCount, 0, &counter), noErr);
  EXPECT_EQ(ArmFailureFrame([&] { WriteDesignBody(design_, counter, &dir, true); }), kErrSectionMoved);
  CloseStream(counter);
}

TEST_F(DesignFileFormat, StoredBlockConversionTouchesNumbersOnly) {
  // The block is a part of the design record itself, not a copy. Writing through design_ therefore
  // changes the block, and converting the block changes the fields.
  uint8_t* block = StoredDesignBlock(design_);
  // Neighbouring bytes differ by 7 (modulo 256), so a swap of bytes that should stay in place
  // shows up in the comparison.
  for (int i = 0; i < kStoredDesignSize; ++i) block[i] = uint8_t(i * 7 + 3);
  std::vector<uint8_t> before(block, block + kStoredDesignSize);
  design_->designSerial = 0x01020304;
  design_->viewScale = 0x0A0B;
  design_->viaStacks[2][3].net = 0x11223344;
  design_->layerDisplayTable.entries[5].modes[1].colour = 0x55667788;
  design_->checkToolNames[31].length = 0x0102;
  design_->drillSymbolMode = 0x0304;
  design_->printSettings.vSize = 0x0A0B0C0D;
  // The copy is taken again after the fields are set, so that the final comparison covers these
  // values as well.
  std::memcpy(before.data(), block, before.size());
  SwapStoredDesign(block, kStoredDesignSize);
  EXPECT_EQ(+(design_->designSerial), 0x04030201u);
  EXPECT_EQ(+(design_->viewScale), 0x0B0A);
  EXPECT_EQ(+(design_->viaStacks[2][3].net), 0x44332211);
  EXPECT_EQ(uint32_t(design_->layerDisplayTable.entries[5].modes[1].colour), 0x88776655u);
  EXPECT_EQ(+(design_->checkToolNames[31].length), 0x0201);
  EXPECT_EQ(+(design_->drillSymbolMode), 0x0403);
  EXPECT_EQ(+(design_->printSettings.vSize), 0x0D0C0B0A);
  // Bit sets and byte strings stay.
  size_t at = StoredDesignOffset();
  // The offsets count from the start of the design record, while the block begins at
  // StoredDesignOffset, hence the subtraction. The first byte of each set is compared.
  for (size_t field :
       {offsetof(DesignRecord, designFlags), offsetof(DesignRecord, fabTools), offsetof(DesignRecord, visibleLayers),
        offsetof(DesignRecord, selectionPattern), offsetof(DesignRecord, textLayerSet)})
    EXPECT_EQ(block[field - at], before[field - at]) << field;
  // The flags of the first via stack lie at byte 2040 of the block.
  EXPECT_EQ(std::memcmp(design_->viaStacks[0][0].flags, before.data() + 2030 + 10, 2), 0);
  // The conversion is its own inverse: a second run must restore the whole block.
  SwapStoredDesign(block, kStoredDesignSize);
  EXPECT_EQ(std::memcmp(block, before.data(), before.size()), 0);
  // A short block converts only the groups it holds.
  SwapStoredDesign(block, 30);
  EXPECT_EQ(+(design_->designSerial), 0x04030201u);
  EXPECT_EQ(+(design_->viewScale), 0x0A0B);
}

TEST_F(DesignFileFormat, DirectoryConversionCoversItsFields) {
  DesignDirectory d;
  std::memset(&d, 0, sizeof d);
  // Each value is a small number with its bytes reversed, as 0x01000000 becomes 1 and 0x4200
  // becomes 0x42. Long and short fields are mixed, so a field taken at the wrong width or place
  // gives a wrong number.
  d.objectsOffset = 0x01000000;
  d.textRecordSize = 0x0100;
  d.netsOffset = 0x02000000;
  d.linkRecordSize = 0x4200;
  d.textStylesOffset = 0x03000000;
  d.reserved56 = 0x0500;
  // This field has no byte order to convert and must come through unchanged.
  d.zero[0] = 9;
  SwapDesignDirectory(&d, sizeof d);
  EXPECT_EQ(+(d.objectsOffset), 1u);
  EXPECT_EQ(+(d.textRecordSize), 1);
  EXPECT_EQ(+(d.netsOffset), 2u);
  EXPECT_EQ(+(d.linkRecordSize), 0x42);
  EXPECT_EQ(+(d.textStylesOffset), 3u);
  EXPECT_EQ(+(d.reserved56), 5);
  EXPECT_EQ(+(d.zero[0]), 9);
}

TEST_F(DesignFileFormat, ForeignTextSizesConvert) {
  TextStyle* style = NewTextStyle(gApplicationZone, nullptr);
  // Apart from 12 and 14, the results are three quarters of the size with halves rounded up: 11
  // gives 8.25 and so 8, 90 gives 67.5 and so 68, and 1 gives 0.75 and so 1. Sizes 12 and 14 end
  // one higher than that rule, at 10 and 12 instead of 9 and 11.
  struct {
    int16_t from, to;
  } cases[] = {{9, 7}, {10, 8}, {12, 10}, {14, 12}, {18, 14}, {0, 0}, {1, 1}, {11, 8}, {20, 15}, {90, 68}};
  for (auto c : cases) {
    SetTextStyleSize(style, c.from);
    EXPECT_EQ(ConvertForeignTextSize(0, style, false), 0);
    EXPECT_EQ(+(style->size), c.to) << c.from;
  }
  EXPECT_FALSE(TextStyleFlag(style, kStyleNotInstalled));
  // The last argument decides whether the style is marked as not installed. The size is converted
  // once more by this call but no longer looked at.
  ConvertForeignTextSize(0, style, true);
  EXPECT_TRUE(TextStyleFlag(style, kStyleNotInstalled));
  DisposeTextStyle(style);
}

TEST_F(DesignFileFormat, MergeKeepsOneStyleOfEachKindThatTextsUse) {
  TextStyleList list = design_->textStyles;
  TextStyle* a = design_fixture::AddStyle(design_, 11, 0);
  TextStyle* twin = design_fixture::AddStyle(design_, 11, 0);
  design_fixture::AddStyle(design_, 14, kFaceItalic);  // used by no text
  Rect r{0, 0, 1, 1};
  TextRecord* t1 = design_fixture::AddText(design_, "A", kTextFreeDrawing, 0, 1, twin, r);
  TextRecord* t2 = design_fixture::AddText(design_, "B", kTextFreeDrawing, 0, 1, nullptr, r);
  TextRecord* t3 = design_fixture::AddText(design_, "C", kTextFreeDrawing, 0, 1, a, r);
  // This style lives on the stack and is in no list, so the merge has to give the text a style
  // from the list in its place.
  TextStyle own{};
  CopyTextStyleParts(DefaultTextStyle(), &own, 1);
  SetTextStyleSize(&own, 33);
  TextRecord* t4 = design_fixture::AddText(design_, "D", kTextFreeDrawing, 0, 1, &own, r);

  // The merge comes before the numbering, so that only the styles that remain receive numbers.
  MergeTextStyles(list, design_->textListHead);
  NumberTextStyles(list);
  EXPECT_EQ(t1->style, a);
  EXPECT_EQ(t3->style, a);
  ASSERT_EQ(NodeCount(list), 3);  // a, the standard style and a copy of t4's own
  EXPECT_EQ(FirstNode(list), a);
  EXPECT_TRUE(TextStylesMatch(t2->style, DefaultTextStyle(), 7));
  EXPECT_EQ(t4->style->size, 33);
  EXPECT_NE(t4->style, &own);
  // After NumberTextStyles, value holds the style's number, and looking up that number must lead
  // back to the very same node.
  for (TextRecord* t : {t1, t2, t3, t4}) EXPECT_EQ(FindTextStyleByNumber(list, t->style->value), t->style);

  // Use counts: the style of most texts comes first.
  CountTextStyleUse(list, design_->textListHead);
  EXPECT_EQ(FirstNode(list), a);
  EXPECT_EQ(+(a->value), 2);
  // With t1 and t3 moved over, the standard style has three users and a has none, so the list must
  // be put in a new order.
  t1->style = t2->style;
  t3->style = t2->style;
  CountTextStyleUse(list, design_->textListHead);
  EXPECT_EQ(FirstNode(list), t2->style);
  EXPECT_EQ(t2->style->value, 3);
}

TEST_F(DesignFileFormat, TextLayerSetIsRebuiltFromTheTexts) {
  Rect r{0, 0, 1, 1};
  // RebuildTextLayerSet takes no argument and works on the current design.
  gCurrentDesign = design_;
  TextRecord* odd = design_fixture::AddText(design_, "X", kTextFreeDrawing, 0, 40, nullptr, r);
  design_fixture::AddText(design_, "Y", kTextFreeDrawing, 0, 9, nullptr, r);
  TextRecord* net = design_fixture::AddText(design_, "N", kTextNetName, 0, 32, nullptr, r);
  RebuildTextLayerSet();
  // Layer 40 does not exist, so the text is moved to layer 1.
  EXPECT_EQ(odd->stored.layer, 1);
  EXPECT_TRUE(TextFlag(net, kTextNotVisible));
  // Layer n is bit n - 1: bit 0 comes from the text moved to layer 1, bit 8 from layer 9 and bit
  // 31 from layer 32. The net name counts for the set although it is flagged as not visible.
  EXPECT_TRUE(BitTst(design_->textLayerSet, 0));
  EXPECT_TRUE(BitTst(design_->textLayerSet, 8));
  EXPECT_TRUE(BitTst(design_->textLayerSet, 31));
  EXPECT_FALSE(BitTst(design_->textLayerSet, 1));
}

}  // namespace
