// The sheet file: round trips, the other byte order, the versions refused,
// and the decisions the format leaves open, each shown by a small fixture.
#include <gtest/gtest.h>

#include <cstring>

#include "kit/ByteOrder.h"
#include "platform/core/Strings.h"
#include "platform/testing/ScriptedPresenter.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetTextStyles.h"
#include "schematic/database/texts/SheetTexts.h"
#include "tests/schematic/support/SheetFixtures.h"

using namespace sheet_fixture;

namespace {

class SheetFile : public ::testing::Test {
 protected:
  void TearDown() override {
    for (SheetRecord* s : made_) DisposeSheetRecord(s);
  }
  SheetRecord* Keep(SheetRecord* s) {
    made_.push_back(s);
    return s;
  }
  SheetRecord* Read(const std::string& bytes) {
    SheetRecord* sheet = nullptr;
    OSErr err = ReadSheetBytes(bytes, &sheet);
    EXPECT_EQ(err, noErr) << SheetDamageReason();
    return sheet ? Keep(sheet) : nullptr;
  }
  std::string SmallFile() { return WriteSheetBytes(Keep(BuildSmallSheet().sheet)); }

  testing_platform::ScriptedPresenter presenter_;
  std::vector<SheetRecord*> made_;
};

TEST_F(SheetFile, ASheetWrittenReadAndWrittenAgainGivesTheSameBytes) {
  std::string first = SmallFile();
  ASSERT_GT(first.size(), size_t(kSheetBodyStart));
  SheetRecord* read = Read(first);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(FirstDifference(WriteSheetBytes(read), first), "same");
}

TEST_F(SheetFile, TheRecordsReadBackAreTheRecordsWritten) {
  SmallSheet small = BuildSmallSheet();
  Keep(small.sheet);
  std::string bytes = WriteSheetBytes(small.sheet);
  SheetRecord* read = Read(bytes);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(DescribeSheet(read), DescribeSheet(small.sheet));
  // Pins are linked to their components again, buses to their members.
  SheetNetNode* pin = read->firstNet->firstNode;
  EXPECT_EQ(+(pin->component), read->firstComponent);
  EXPECT_EQ(+(read->firstNet->bus), read->firstBus);
  EXPECT_EQ(SectionsOf(PackageOf(read->firstPackage)->sections)[0].component, read->firstComponent);
}

}  // namespace

namespace {

// ---- Golden bytes -------------------------------------------------------------------------

// The small sheet's file, field by field, at the offsets the format gives:
// tag 0-31, stored part 32-379, zeros to 1024, directory 1024-1117, then the
// sections one after the other.
TEST_F(SheetFile, TheSmallSheetsBytesFollowTheLayoutFieldByField) {
  SmallSheet small = BuildSmallSheet();
  Keep(small.sheet);
  std::string b = WriteSheetBytes(small.sheet);
  // Tag.
  EXPECT_EQ(Word(b, 0), 864);
  EXPECT_EQ(Word(b, 2), 0xFFFF);
  EXPECT_EQ(Long(b, 4), 0x51434544u);  // "QCED", first character most significant
  EXPECT_EQ(Long(b, 8), 0x4C454144u);  // "LEAD"
  EXPECT_EQ(Long(b, 12), 32u);
  // Stored part.
  const int32_t s = 32;
  EXPECT_EQ(Long(b, s + 0), 348u);
  EXPECT_EQ(Long(b, s + 8), 1024u);
  EXPECT_EQ(Long(b, s + 16), 0x01234567u);
  EXPECT_EQ(Word(b, s + 20), 2);
  EXPECT_EQ(Word(b, s + 22), 864);
  EXPECT_EQ(Word(b, s + 36), 1);     // line width
  EXPECT_EQ(Word(b, s + 38), 9);     // grid
  EXPECT_EQ(Word(b, s + 40), 18);    // custom grid
  EXPECT_EQ(uint8_t(b[s + 44]), 1);  // grid lock
  EXPECT_EQ(b.substr(s + 64, 2), std::string("\x01N", 2));
  EXPECT_EQ(b.substr(s + 72, 2), std::string("\x01U", 2));
  EXPECT_EQ(Long(b, s + 320), 1u);
  EXPECT_EQ(Word(b, s + 344), 2);
  EXPECT_EQ(b.substr(380, 644), std::string(644, '\0'));
  // Directory: the sections in their order, each right after the one before.
  const int32_t d = 1024;
  const int32_t pool = 1118;                                     // pool block: length 4096 + 4096 bytes
  const int32_t components = pool + 4 + 4096;                    // 5218
  const int32_t styles = components + 32 + 4 + 4 + 2 + 26 + 38;  // one LINE, one NODE
  const int32_t texts = styles + 20 + 2 * 28 + 2 * 6;            // head, 2 entries, 2 x "\x05Arial"
  const int32_t nets = texts + 28;
  const int32_t buses = nets + 28 + 4 + 2 + 2 * 12 + 2 + (34 + 4 + 4) + (34 + 4);
  const int32_t packages = buses + 26 + 4 + 12 + 4;
  const int32_t names = packages + 20 + (4 + 6) + (4 + 1) + 14 + 4;
  const int32_t end = names + 4 + 10;
  ASSERT_EQ(Word(b, styles + 20 + 2 * 28), 0x4105) << "a font name other than Arial changes the layout";
  EXPECT_EQ(Long(b, d + 62), uint32_t(pool));
  EXPECT_EQ(Long(b, d + 6), uint32_t(components));
  EXPECT_EQ(Word(b, d + 10), 1);
  EXPECT_EQ(Word(b, d + 12), 32);
  EXPECT_EQ(Long(b, d + 70), uint32_t(styles));
  EXPECT_EQ(Long(b, d + 14), uint32_t(texts));
  EXPECT_EQ(Word(b, d + 18), 1);
  EXPECT_EQ(Word(b, d + 20), 28);
  EXPECT_EQ(Long(b, d + 22), uint32_t(nets));
  EXPECT_EQ(Word(b, d + 26), 1);
  EXPECT_EQ(Word(b, d + 28), 28);
  EXPECT_EQ(Word(b, d + 30), 12);
  EXPECT_EQ(Word(b, d + 32), 34);
  EXPECT_EQ(Long(b, d + 34), uint32_t(buses));
  EXPECT_EQ(Word(b, d + 38), 1);
  EXPECT_EQ(Word(b, d + 40), 26);
  EXPECT_EQ(Word(b, d + 42), 12);
  EXPECT_EQ(Long(b, d + 44), uint32_t(packages));
  EXPECT_EQ(Word(b, d + 48), 1);
  EXPECT_EQ(Word(b, d + 50), 20);
  EXPECT_EQ(Word(b, d + 52), 14);
  EXPECT_EQ(Long(b, d + 54), uint32_t(names));
  EXPECT_EQ(Word(b, d + 58), 1);
  EXPECT_EQ(Word(b, d + 60), 8);
  EXPECT_EQ(Long(b, d + 0), uint32_t(end));
  EXPECT_EQ(Long(b, s + 4), uint32_t(end));
  EXPECT_EQ(Word(b, d + 4), 0);
  EXPECT_EQ(b.substr(d + 66, 4) + b.substr(d + 74, 20), std::string(24, '\0'));
  // Name pool: its block as it stands, header first.
  EXPECT_EQ(Long(b, pool), 4096u);
  EXPECT_EQ(Long(b, pool + 4), kStringPoolMagic);
  EXPECT_EQ(Long(b, pool + 12), 16u + 9u);  // used: "RES" "R1" "NET1"
  EXPECT_EQ(b.substr(pool + 4 + 16, 9), "RESR1NET1");
  // Component: record, entry length, empty block, element count, elements.
  int32_t c = components;
  EXPECT_EQ(Long(b, c + 0), (16u << 10) | 3);  // "RES"
  EXPECT_EQ(Word(b, c + 4), 100);
  EXPECT_EQ(Word(b, c + 12), 100);
  EXPECT_EQ(Word(b, c + 14), 200);
  EXPECT_EQ(Word(b, c + 16), 1);
  EXPECT_EQ(uint8_t(b[c + 18]), kComponentPackaged);
  EXPECT_EQ(Long(b, c + 20), 1u);
  EXPECT_EQ(Long(b, c + 24), 7u);
  EXPECT_EQ(Long(b, c + 28), 0u);
  EXPECT_EQ(Long(b, c + 32), 4u + 2 + 26 + 38);
  EXPECT_EQ(Long(b, c + 36), 0xFFFFFFFFu);
  EXPECT_EQ(Word(b, c + 40), 2);
  int32_t line = c + 42, node = line + 26;
  EXPECT_EQ(Long(b, line), 26u);
  EXPECT_EQ(Word(b, line + 14), 100);  // first point v
  EXPECT_EQ(Word(b, line + 18), 120);  // second point v
  EXPECT_EQ(uint8_t(b[line + 22]), kElementLine);
  EXPECT_EQ(uint8_t(b[line + 23]), 1);
  EXPECT_EQ(Word(b, line + 24), 0);
  EXPECT_EQ(Long(b, node), 38u);
  EXPECT_EQ(uint8_t(b[node + 22]), kElementNode);
  EXPECT_EQ(uint8_t(b[node + 23]), 2);
  EXPECT_EQ(Word(b, node + 24), 6);
  EXPECT_EQ(Word(b, node + 26), 1);        // pin number
  EXPECT_EQ(Word(b, node + 28), 1);        // type: input
  EXPECT_EQ(Word(b, node + 32), 4);        // bit index 40: the high half
  EXPECT_EQ(Long(b, node + 34), 1u << 8);  // and its mask
  // Text styles: the current style, then the list, numbered from 0.
  EXPECT_EQ(FromBigEndian32(Long(b, styles)), 0x00010014u);
  EXPECT_EQ(FromBigEndian32(Long(b, styles + 8)), 2u);
  EXPECT_EQ(Word(b, styles + 20 + 8), 10);       // current style: size
  EXPECT_EQ(Word(b, styles + 20 + 28 + 8), 10);  // list style 0
  EXPECT_EQ(Long(b, styles + 20 + 28 + 12), 0u);
  // Text.
  EXPECT_EQ(Word(b, texts + 0), 10);
  EXPECT_EQ(Long(b, texts + 8), (19u << 10) | 2);  // "R1"
  EXPECT_EQ(Long(b, texts + 12), 0u);
  EXPECT_EQ(int16_t(Word(b, texts + 16)), -1);
  EXPECT_EQ(uint8_t(b[texts + 18]), 0x20);  // flag bytes: low, then high
  EXPECT_EQ(uint8_t(b[texts + 19]), 0x40);
  EXPECT_EQ(Word(b, texts + 20), 1);
  EXPECT_EQ(Long(b, texts + 24), 0u);
  // Net: record, entry length, nodes, wires with their vertex blocks.
  int32_t n = nets;
  EXPECT_EQ(Long(b, n + 0), (21u << 10) | 4);  // "NET1"
  EXPECT_EQ(uint8_t(b[n + 16]), kNetBusMember);
  EXPECT_EQ(Word(b, n + 18), 1);
  EXPECT_EQ(Long(b, n + 24), 1u);
  EXPECT_EQ(Long(b, n + 28), uint32_t(buses - (n + 32)));
  EXPECT_EQ(Word(b, n + 32), 2);
  int32_t pin = n + 34, junction = pin + 12, wires = junction + 12;
  EXPECT_EQ(Word(b, pin + 0), 90);
  EXPECT_EQ(int16_t(Word(b, pin + 4)), -1);  // the pin of component 1
  EXPECT_EQ(Word(b, pin + 6), 1);
  EXPECT_EQ(Word(b, pin + 10), 1);
  EXPECT_EQ(Word(b, junction + 4), 4);
  EXPECT_EQ(Word(b, junction + 6), 2);
  EXPECT_EQ(Word(b, junction + 10), 2);
  EXPECT_EQ(Word(b, wires), 2);
  int32_t w1 = wires + 2, w2 = w1 + 34 + 4 + 4;
  EXPECT_EQ(Word(b, w1 + 8), 90);
  EXPECT_EQ(Word(b, w1 + 12), 60);
  EXPECT_EQ(Long(b, w1 + 16), 1u);
  EXPECT_EQ(Long(b, w1 + 20), 2u);
  EXPECT_EQ(uint8_t(b[w1 + 24]), 2);
  EXPECT_EQ(uint8_t(b[w1 + 25]), 4);
  EXPECT_EQ(Word(b, w1 + 28), 1);
  EXPECT_EQ(Word(b, w1 + 32), 1);
  EXPECT_EQ(Long(b, w1 + 34), 4u);
  EXPECT_EQ(Word(b, w1 + 38), 75);
  EXPECT_EQ(Long(b, w2 + 16), 2u);
  EXPECT_EQ(Long(b, w2 + 20), 0u);
  EXPECT_EQ(uint8_t(b[w2 + 26]), kWireBusEnd);
  EXPECT_EQ(Word(b, w2 + 28), 2);
  EXPECT_EQ(Word(b, w2 + 30), 1);
  EXPECT_EQ(Long(b, w2 + 34), 0xFFFFFFFFu);
  // Bus: record, segments block, member net indexes.
  EXPECT_EQ(b.substr(buses + 2, 6),
            "\x05"
            "BUS:1");
  EXPECT_EQ(Word(b, buses + 20), 1);
  EXPECT_EQ(Word(b, buses + 22), 1);
  EXPECT_EQ(Word(b, buses + 24), 1);
  EXPECT_EQ(Long(b, buses + 26), 12u);
  EXPECT_EQ(Word(b, buses + 30), 30);
  EXPECT_EQ(Word(b, buses + 36), 301);
  EXPECT_EQ(Word(b, buses + 40), 1);
  EXPECT_EQ(Long(b, buses + 42), 1u);
  // Package: record (handles as 0), fields, hidden names, section, pin swaps.
  int32_t p = packages;
  EXPECT_EQ(Word(b, p + 2), 1);
  EXPECT_EQ(b.substr(p + 4, 16), std::string(16, '\0'));
  EXPECT_EQ(Long(b, p + 20), 6u);
  EXPECT_EQ(b.substr(p + 24, 6), "RES\tR1");
  EXPECT_EQ(Long(b, p + 30), 1u);
  EXPECT_EQ(uint8_t(b[p + 34]), 0x80);
  EXPECT_EQ(Long(b, p + 35), 0xFFFF0001u);
  EXPECT_EQ(Long(b, p + 39), 7u);
  EXPECT_EQ(Word(b, p + 47), 0);
  EXPECT_EQ(Long(b, p + 49), 0xFFFFFFFFu);
  // Package name: a block of the record with its link as 0.
  EXPECT_EQ(Long(b, names), 10u);
  EXPECT_EQ(Word(b, names + 4), 1);
  EXPECT_EQ(Long(b, names + 6), 0u);
  EXPECT_EQ(b.substr(names + 10, 4), "\x03GND");
  // Page setup at the stored file length, then the print record.
  EXPECT_EQ(Word(b, end + 0), 1);
  EXPECT_EQ(Word(b, end + 2), 40);
  EXPECT_EQ(int16_t(Word(b, end + 4)), -1);
  EXPECT_EQ(Word(b, end + 6), 0);
  EXPECT_EQ(Long(b, end + 20), 0u);
  EXPECT_EQ(Word(b, end + 24), 75);
  EXPECT_EQ(Long(b, end + 40), 192u);
  EXPECT_EQ(b.substr(end + 44, 4), "CERP");  // the record's signature in memory order
  EXPECT_EQ(b.size(), size_t(end + 44 + 192));
}

// A sheet with nothing in it: the directory ends at 1118 and the name pool
// begins there, followed by the current style; the sections are empty.
TEST_F(SheetFile, AnEmptySheetHasItsSectionsRightAfterTheDirectory) {
  SheetRecord* empty = Keep(NewSheetRecord());
  std::string b = WriteSheetBytes(empty);
  EXPECT_EQ(Long(b, 1024 + 62), 1118u);
  EXPECT_EQ(Long(b, 1024 + 6), 1118u + 4 + 4096);  // components right after the pool
  EXPECT_EQ(Word(b, 1024 + 10), 0);
  SheetRecord* read = Read(b);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(+(read->firstComponent), nullptr);
  EXPECT_NE(+(read->currentTextStyle), nullptr);
}

// ---- The other byte order ---------------------------------------------------------------

TEST_F(SheetFile, TheOtherByteOrderTwinReadsTheSameRecords) {
  std::string little = SmallFile();
  std::string big = TwinOf(little);
  ASSERT_EQ(Word(big, 2), 0);
  SheetRecord* a = Read(little);
  SheetRecord* b = Read(big);
  ASSERT_TRUE(a && b);
  // Styles from the other byte order have their sizes mapped (10 -> 8), and
  // the texts in them are measured anew.
  InitTextStyleRecord(a->currentTextStyle, false);
  for (void* node = FirstNode(a->textStyles); node; node = NextNode(a->textStyles, node))
    InitTextStyleRecord(static_cast<TextStyle*>(node), false);
  for (SheetText* t = a->firstText; t; t = t->next) RecomputeSheetTextBounds(t, a->namePool);
  EXPECT_EQ(DescribeSheet(b), DescribeSheet(a));
}

// Decisions shown on the twin: flag bytes keep their places whatever the
// order (the text's word reads 0x4020 from both files), the NODE mask is a
// 32-bit value in both, the page-setup block's words are converted.
TEST_F(SheetFile, TheTwinKeepsFlagBytesTheNodeMaskAndThePageSetup) {
  SheetRecord* small = Keep(BuildSmallSheet().sheet);
  small->printBlock.windowFrame = Rect{40, 60, 500, 700};
  small->printBlock.scrollPosition = Point{120, 340};
  SheetRecord* b = Read(TwinOf(WriteSheetBytes(small)));
  ASSERT_NE(b, nullptr);
  // The window's frame and scroll position read back in this machine's order.
  const Rect frame = b->printBlock.windowFrame;
  const Point scroll = b->printBlock.scrollPosition;
  EXPECT_EQ(frame.top, 40);
  EXPECT_EQ(frame.left, 60);
  EXPECT_EQ(frame.bottom, 500);
  EXPECT_EQ(frame.right, 700);
  EXPECT_EQ(scroll.v, 120);
  EXPECT_EQ(scroll.h, 340);
  EXPECT_EQ(TextFlagsWord(b->firstText), kTextFlagExpanded | kTextFlagHidden);
  EXPECT_EQ(NodeElementMask(b->firstComponent->lastElement), 1u << 8);
  EXPECT_EQ(SheetElementData(b->firstComponent->lastElement)[kNodeHalfSelector], 4);
  EXPECT_EQ(b->printBlock.length, 40);
  EXPECT_EQ(b->printBlock.outputScale, 75);
  EXPECT_EQ(b->currentTextStyle->size, 8);
  EXPECT_TRUE(TextStyleFlag(b->currentTextStyle, kStyleNotInstalled));
}

// ---- Versions and kinds ------------------------------------------------------------------

TEST_F(SheetFile, TooOldAndTooNewAreToldAndGiveTheSilentCode) {
  struct Row {
    uint16_t tagVersion, storedVersion;
    const char* message;
  } rows[] = {
      {863, 864, kSheetTooOldMessage},
      {865, 864, kSheetTooNewMessage},
      // The tag's version decides, whatever the stored part says.
      {863, 865, kSheetTooOldMessage},
      {865, 863, kSheetTooNewMessage},
  };
  std::string file = SmallFile();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.tagVersion);
    std::string bytes = file;
    PutWord(&bytes, 0, row.tagVersion);
    PutWord(&bytes, 32 + 22, row.storedVersion);
    size_t shown = presenter_.Messages().size();
    SheetRecord* sheet = nullptr;
    EXPECT_EQ(ReadSheetBytes(bytes, &sheet), kErrCancelled);
    EXPECT_EQ(sheet, nullptr);
    ASSERT_EQ(presenter_.Messages().size(), shown + 1);
    EXPECT_EQ(presenter_.Messages().back().request.text, row.message);
  }
}

TEST_F(SheetFile, FilesOfOtherKindsAreNotSheets) {
  std::string file = SmallFile();
  std::string otherType = file;
  PutLong(&otherType, 4, 0x51424444);  // "QBDD"
  std::string noTag = file;
  PutLong(&noTag, 8, 0x58585858);
  for (const std::string& bytes : {otherType, noTag, std::string("short"), std::string(40, '\0')}) {
    SheetRecord* sheet = nullptr;
    EXPECT_EQ(ReadSheetBytes(bytes, &sheet), kErrNotSchematic);
    EXPECT_EQ(sheet, nullptr);
  }
}

// ---- Decisions -----------------------------------------------------------------------------

// A text finds its style by the number stored with it, not by its place: with
// the numbers of the two list styles exchanged, the text written with number
// 0 reads the style stored second.
TEST_F(SheetFile, ATextFindsItsStyleByItsStoredNumber) {
  SmallSheet small = BuildSmallSheet();
  Keep(small.sheet);
  TextStyle* large = NewTextStyle(gApplicationZone, DefaultTextStyle());
  SetTextStyleSize(large, 14);
  AppendNode(small.sheet->textStyles, large);
  AddText(small.sheet, kTextLoose, "NOTE", 0)->style = large;
  std::string bytes = WriteSheetBytes(small.sheet);
  int32_t styles = MapSheetFile(bytes).Of("styles");
  int32_t first = styles + 20 + 28, second = first + 28;  // after the current style
  ASSERT_EQ(Long(bytes, first + 12), 0u);
  ASSERT_EQ(Long(bytes, second + 12), 1u);
  PutLong(&bytes, first + 12, 1);
  PutLong(&bytes, second + 12, 0);
  SheetRecord* read = Read(bytes);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->firstText->style->size, 14);  // written with number 0
  EXPECT_EQ(read->lastText->style->size, 10);   // written with number 1
}

// A directory that says a record is larger than this format's: the record is
// read to this format's size and the surplus skipped.
TEST_F(SheetFile, LargerRecordsThanTheFormatsAreReadToItsSize) {
  SmallSheet small = BuildSmallSheet();
  Keep(small.sheet);
  std::string bytes = WriteSheetBytes(small.sheet);
  FileMap map = MapSheetFile(bytes);
  int32_t after = map.Of("component0") + 32;
  bytes.insert(size_t(after), 8, '\xEE');
  PutWord(&bytes, 1024 + 12, 40);
  for (int32_t field : {0, 14, 22, 34, 44, 54, 70}) PutLong(&bytes, 1024 + field, Long(bytes, 1024 + field) + 8);
  PutLong(&bytes, 32 + 4, Long(bytes, 32 + 4) + 8);
  SheetRecord* read = Read(bytes);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(+(read->stored.fileLength), small.sheet->stored.fileLength + 8);
  read->stored.fileLength = small.sheet->stored.fileLength;
  EXPECT_EQ(DescribeSheet(read), DescribeSheet(small.sheet));
}

// A bus member that names no net is told (diagnostic #1) and left out, so
// nothing is written for it.
TEST_F(SheetFile, ABusMemberThatNamesNoNetIsToldAndLeftOut) {
  std::string bytes = SmallFile();
  PutLong(&bytes, MapSheetFile(bytes).Of("bus0.members"), 9);
  SheetRecord* read = Read(bytes);
  ASSERT_NE(read, nullptr);
  ASSERT_FALSE(presenter_.Messages().empty());
  EXPECT_EQ(presenter_.Messages().back().request.text, "A diagnostic error #1 has been detected.");
  EXPECT_EQ(BusOf(read->firstBus)->memberCount, 0);
  EXPECT_EQ(+(read->firstNet->bus), 0u);
  std::string again = WriteSheetBytes(read);
  EXPECT_EQ(Word(again, MapSheetFile(again).Of("bus0") + 20), 0);
}

// A file whose data end at the stored file length opens without page setup.
TEST_F(SheetFile, AFileEndingWithItsSectionsHasNoPageSetup) {
  std::string bytes = SmallFile();
  bytes.resize(Long(bytes, 32 + 4));
  SheetRecord* read = Read(bytes);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->printBlock.marker, 0);
  EXPECT_EQ(+(read->printBlock.printRecord), 0u);
}

TEST_F(SheetFile, ClassRecordsAfterTheSectionsArePassedOverAndDroppedBySaving) {
  SheetRecord* sheet = Keep(BuildSmallSheet().sheet);
  SheetWriteExtras extras;
  extras.classRecords = {{0, 0, 0, 7, 1, 2}, {0, 0, 0, 9}};
  extras.textBlocks[sheet->firstComponent] = {5, 6, 7};
  gSheetWriteExtras = &extras;
  const std::string kept = WriteSheetBytes(sheet);
  gSheetWriteExtras = nullptr;
  const uint32_t fileLength = Long(kept, 32 + 4), sectionsEnd = Long(kept, 1024);
  EXPECT_EQ(Word(kept, 1024 + 4), 2);
  EXPECT_EQ(fileLength - sectionsEnd, 8u + 6u + 8u + 4u) << "each a length, a link word and its bytes";
  SheetRecord* read = Read(kept);
  ASSERT_NE(read, nullptr);
  const std::string saved = WriteSheetBytes(read);
  EXPECT_EQ(Long(saved, 1024), Long(saved, 32 + 4));
  EXPECT_EQ(Word(saved, 1024 + 4), 0);

  // Records that do not end exactly at the stored length are damage.
  const struct {
    const char* what;
    size_t at;
    uint32_t value;
    bool word;
  } cases[] = {{"one record more counted", 1024 + 4, 3, true},
               {"a record longer than the rest", sectionsEnd, 400, false},
               {"a record shorter than its link and key", sectionsEnd, 4, false}};
  for (const auto& c : cases) {
    std::string bytes = kept;
    if (c.word) {
      const uint16_t w = uint16_t(c.value);
      std::memcpy(bytes.data() + c.at, &w, 2);
    } else {
      std::memcpy(bytes.data() + c.at, &c.value, 4);
    }
    SheetRecord* refused = nullptr;
    EXPECT_EQ(ReadSheetBytes(bytes, &refused), kErrSheetDamaged) << c.what;
    EXPECT_EQ(refused, nullptr) << c.what;
  }
}

}  // namespace
