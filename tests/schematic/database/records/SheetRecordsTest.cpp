// Sheet records: number sets, components, elements and their bounds, texts,
// text styles, packages and the error texts.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "kit/BitStrings.h"
#include "kit/RecordFile.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Strings.h"
#include "platform/testing/ScriptedPresenter.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetTextStyles.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

// ---- Number sets -------------------------------------------------------------------------

TEST(NumberSets, AFullSetGrowsSoTheNextNumberFollowsIt) {
  // A new set has 128 bits and numbers start at 1, so the loop below takes exactly the numbers
  // that fit before the set has to grow.
  Handle set = NewNumberSet();
  ASSERT_EQ(BitArrayBits(set), 128);
  for (int32_t n = 1; n <= 128; ++n) ASSERT_EQ(TakeLowestNumber(set, kMaxSixteenBitNumber), n);
  EXPECT_EQ(TakeLowestNumber(set, kMaxSixteenBitNumber), 129);
  // A released number is the lowest free one again, so it is handed out before 130.
  ReleaseNumber(set, 7);
  EXPECT_EQ(TakeLowestNumber(set, kMaxSixteenBitNumber), 7);
  DisposeHandle(set);
}

// With every number from 1 up to the limit reserved, the next request returns 0. That can stand
// for "none left" because 0 itself is never a number of a set, as the next test checks.
TEST(NumberSets, ASetHoldsNothingBeyondItsLimit) {
  Handle set = NewNumberSet();
  for (int32_t n = 1; n <= kMaxSixteenBitNumber; ++n) ASSERT_TRUE(ReserveNumber(set, n, kMaxSixteenBitNumber));
  EXPECT_EQ(TakeLowestNumber(set, kMaxSixteenBitNumber), 0);
  DisposeHandle(set);
}

TEST(NumberSets, NumbersFromFilesReserveOnlyWithinTheirRange) {
  Handle set = NewNumberSet();
  // The rows sit on both sides of each end of the range: 0 and 1, the limit and the limit plus
  // one. The last row is the largest 32-bit value; it has to be refused before the set grows for
  // it, or the size check after the loop would fail.
  struct Row {
    int32_t n;
    bool reserved;
  } rows[] = {{0, false},         {-1, false}, {1, true}, {kMaxAutoBusNumber, true}, {kMaxAutoBusNumber + 1, false},
              {2147483647, false}};
  for (const Row& row : rows) EXPECT_EQ(ReserveNumber(set, row.n, kMaxAutoBusNumber), row.reserved) << row.n;
  // The largest number held costs its bits and no more.
  EXPECT_LE(BitArrayBits(set), kMaxAutoBusNumber + 8 * 1024);
  DisposeHandle(set);
}

// ---- Components and elements ---------------------------------------------------------------

TEST(SheetComponents, ANewComponentHasEmptyBounds) {
  // The empty bounds are inside out, with the largest 16-bit value at top and left and the
  // smallest at bottom and right. Widening them by minimum and maximum with a first rectangle
  // therefore yields that rectangle: min(32767, 10) is 10 and max(-32768, 20) is 20.
  SheetComponent* c = NewSheetComponent();
  const Rect& b = c->stored.bounds;
  EXPECT_EQ(b.top, 32767);
  EXPECT_EQ(b.left, 32767);
  EXPECT_EQ(b.bottom, -32768);
  EXPECT_EQ(b.right, -32768);
  DisposeSheetComponent(c);
}

TEST(SheetComponents, UnlinkingTheLastMovesTheTailBackAndTheOnlyEmptiesTheList) {
  ComponentLink head{}, tail{};
  SheetComponent* a = NewSheetComponent();
  SheetComponent* b = NewSheetComponent();
  AppendSheetComponent(a, &head, &tail);
  AppendSheetComponent(b, &head, &tail);
  // b is the last of two, so its removal has to bring the tail back to a, while the head stays as
  // it is.
  UnlinkSheetComponent(b, SearchPredecessor<SheetComponent>(), &head, &tail);
  EXPECT_EQ(head, a);
  EXPECT_EQ(tail, a);
  // a is now the first and only component and has no predecessor, hence nullptr. Both ends of the
  // list must become null, not just the head.
  UnlinkSheetComponent(a, nullptr, &head, &tail);
  EXPECT_EQ(head, nullptr);
  EXPECT_EQ(tail, nullptr);
  // Unlinking only takes a component out of the list; disposing of it remains the caller's task.
  DisposeSheetComponent(a);
  DisposeSheetComponent(b);
}

TEST(SheetComponents, ADuplicateMovesItsNameIntoTheOtherPoolAndForgetsItsSerial) {
  // A pool name has meaning only together with its pool, which is why the copy's name is read back
  // through the second pool below.
  StringPool from = NewStringPool(gApplicationZone, 256), to = NewStringPool(gApplicationZone, 256);
  SheetComponent* c = NewSheetComponent();
  // A Pascal string: the length byte 5, then the five letters. The literal is split because a hex
  // escape takes every hex digit that follows, so "\x05DIODE" would begin with the single
  // character 0x5D.
  c->stored.symbolName = InternPoolPString(from,
                                           reinterpret_cast<const unsigned char*>("\x05"
                                                                                  "DIODE"),
                                           nullptr);
  c->stored.componentId = 9;
  c->stored.serial = 4;
  AppendSheetElement(NewRectElement(kElementOval, Point{0, 0}, Point{4, 4}, 1, 0, 0, true), &c->firstElement,
                     &c->lastElement);
  SheetComponent* copy = DuplicateSheetComponent(c, from, to, true);
  ASSERT_NE(copy, nullptr);
  // The unary plus passes a plain value to the macro, which would otherwise bind a reference to
  // the field itself. The source had 9 and 4 here, so zeros show that neither number was carried
  // over.
  EXPECT_EQ(+(copy->stored.componentId), 0);
  EXPECT_EQ(+(copy->stored.serial), 0u);
  Str255 name;
  GetPoolPString(copy->stored.symbolName, to, name);
  EXPECT_EQ(PStrToString(name), "DIODE");
  ASSERT_NE(+(copy->firstElement), nullptr);
  // The elements must be copied and not shared, as both components are disposed of separately
  // below.
  EXPECT_NE(+(copy->firstElement), c->firstElement);
  EXPECT_EQ(copy->firstElement->head.kind, kElementOval);
  DisposeSheetComponent(c);
  DisposeSheetComponent(copy);
  DisposeStringPool(from);
  DisposeStringPool(to);
}

TEST(SheetElements, ANodeStoresTheHalfOfItsIdentifierAndItsMask) {
  // half is 0 for bit indexes 0 to 31 and 4 for 32 to 63, and the mask holds the bit index modulo
  // 32. Index 40 gives half 4 and bit 40 - 32 = 8. The rows 31, 32 and 63 check the edges of the
  // two halves.
  struct Row {
    int16_t bitIndex;
    int16_t half;
    uint32_t mask;
  } rows[] = {{40, 4, 1u << 8}, {5, 0, 1u << 5}, {31, 0, 1u << 31}, {32, 4, 1u}, {63, 4, 1u << 31}};
  for (const Row& row : rows) {
    SheetElement* e = NewNodeElement(Point{0, 0}, Point{0, 10}, 1, 3, 0x08, 1, row.bitIndex, false);
    EXPECT_EQ(SheetElementData(e)[kNodeHalfSelector], row.half) << row.bitIndex;
    EXPECT_EQ(NodeElementMask(e), row.mask) << row.bitIndex;
    // The stored size is the same for every bit index, since only the values of the data words
    // change.
    EXPECT_EQ(StoredElementSize(e), 26 + 12);
    DisposeSheetElement(e);
  }
}

TEST(SheetElements, ALineKeepsItsTwoPointsAndARectangleIsPutInOrder) {
  // The line's kind is passed negated but stored positive. Its points stay in the order given,
  // here from the lower right to the upper left.
  SheetElement* line = NewRectElement(-kElementLine, Point{50, 60}, Point{10, 20}, 1, 0, 0, false);
  EXPECT_EQ(line->head.kind, kElementLine);
  EXPECT_EQ(line->head.points[0].v, 50);
  EXPECT_EQ(line->head.points[1].h, 20);
  // The same two points as for the line, now sorted into corners: the smaller coordinates (10, 20)
  // go to the first point and the larger (50, 60) to the second.
  SheetElement* rect = NewRectElement(kElementRect, Point{50, 60}, Point{10, 20}, 1, 0, 0, false);
  EXPECT_EQ(rect->head.points[0].v, 10);
  EXPECT_EQ(rect->head.points[1].h, 60);
  // The two 18s become the element's extra data, two words after the head.
  SheetElement* rounded = NewRectElement(kElementRoundRect, Point{0, 0}, Point{10, 10}, 1, 18, 18, false);
  EXPECT_EQ(rounded->head.dataWords, 2);
  EXPECT_EQ(SheetElementData(rounded)[0], 18);
  for (SheetElement* e : {line, rect, rounded}) DisposeSheetElement(e);
}

TEST(SheetElements, BoundsFollowThePenAndTheFill) {
  // Each row makes its element while the table is being built, and the loop disposes of it after
  // the comparison.
  struct Row {
    const char* what;
    SheetElement* element;
    // Given as top, left, bottom, right, while a point is v, h. For the line of pen 1 from (10,10)
    // to (10,30), the box with the pen's width is 10, 10, 11, 31; grown by 2 on each side it is 8,
    // 8, 13, 33. The pin of pen 4 starts from that same result and gains 2 more above and below:
    // 6, 8, 15, 33.
    Rect bounds;
  } rows[] = {
      {"line of pen 1: grown by 2", NewRectElement(-kElementLine, Point{10, 10}, Point{10, 30}, 1, 0, 0, false),
       Rect{8, 8, 13, 33}},
      {"line of pen 2: moved up by 1, grown by 1",
       NewRectElement(-kElementLine, Point{10, 10}, Point{10, 30}, 2, 0, 0, false), Rect{8, 8, 12, 32}},
      {"rectangle", NewRectElement(kElementRect, Point{10, 10}, Point{20, 30}, 1, 0, 0, false), Rect{10, 10, 21, 31}},
      {"filled rectangle: one point larger", NewRectElement(kElementRect, Point{10, 10}, Point{20, 30}, 1, 0, 0, true),
       Rect{9, 9, 22, 32}},
      {"arrow shorter than its head: the line's bounds", NewArrowElement(Point{10, 10}, Point{10, 15}, 1, 10, 23),
       Rect{8, 8, 13, 18}},
      {"pin of pen 1: grown by 2, right and bottom + 1",
       NewNodeElement(Point{10, 10}, Point{10, 30}, 1, 1, 0, 1, 0, false), Rect{8, 8, 13, 33}},
      {"pin of pen 4, horizontal: grown across by 2 more",
       NewNodeElement(Point{10, 10}, Point{10, 30}, 4, 1, 0, 1, 0, false), Rect{6, 8, 15, 33}},
  };
  for (const Row& row : rows) {
    const Rect& b = row.element->head.bounds;
    // The four sides are compared in one expectation so that a failure prints the whole rectangle
    // along with the row's description.
    EXPECT_TRUE(b.top == row.bounds.top && b.left == row.bounds.left && b.bottom == row.bounds.bottom &&
                b.right == row.bounds.right)
        << row.what << ": " << b.top << "," << b.left << "," << b.bottom << "," << b.right;
    DisposeSheetElement(row.element);
  }
}

TEST(SheetElements, APolygonOfOnePointHasBoundsAroundIt) {
  // Four bytes hold exactly one point of two 16-bit coordinates. The test disposes of this handle
  // itself at the end, after the element, so the element has to work from its own copy of the
  // vertices.
  Handle vertex = NewHandle(4);
  *HandleAs<Point>(vertex) = Point{40, 50};
  SheetElement* poly = NewPolyElement(1, vertex, 1, false);
  EXPECT_EQ(poly->head.dataWords, 2);
  // Even a single point gets bounds one unit high and wide: 40 to 41 and 50 to 51.
  EXPECT_EQ(poly->head.bounds.top, 40);
  EXPECT_EQ(poly->head.bounds.left, 50);
  EXPECT_EQ(poly->head.bounds.bottom, 41);
  EXPECT_EQ(poly->head.bounds.right, 51);
  // The offset has to reach the vertices in the data words too, not just the head. They lie as v,
  // then h: 40 + 5 and 50 - 5 both come to 45.
  OffsetSheetElement(poly, Point{5, -5});
  EXPECT_EQ(SheetElementData(poly)[0], 45);
  EXPECT_EQ(SheetElementData(poly)[1], 45);
  DisposeSheetElement(poly);
  DisposeHandle(vertex);
}

TEST(SheetElements, TheArcsBoundsCoverItsQuarters) {
  // A quarter from 12 o'clock to 3 o'clock of the oval (0,0)-(100,100): the
  // upper right quarter, with the pen's width at right and bottom.
  SheetElement* arc = NewArcElement(Point{0, 0}, Point{100, 100}, 0, 90, 1, false);
  EXPECT_EQ(arc->head.bounds.top, 0);
  EXPECT_EQ(arc->head.bounds.left, 50);
  // The quarter itself ends at the oval's centre, 50, and at its right edge, 100. Pen 1 adds one
  // to each, giving 51 and 101.
  EXPECT_EQ(arc->head.bounds.bottom, 51);
  EXPECT_EQ(arc->head.bounds.right, 101);
  DisposeSheetElement(arc);
}

TEST(SheetElements, ArrowHeadsFollowThePen) {
  // The head gets longer and narrower as the pen widens, up to pen 4. Pen 9 shows that wider pens
  // keep the shape of pen 4.
  struct Row {
    int16_t pen, size, angle;
  } rows[] = {{1, 10, 23}, {2, 13, 21}, {3, 19, 19}, {4, 26, 17}, {9, 26, 17}};
  for (const Row& row : rows) {
    // Zero occurs nowhere in the table, so an output that is not filled in fails the comparison.
    int16_t size = 0, angle = 0;
    GetArrowHeadShape(row.pen, &size, &angle);
    EXPECT_EQ(size, row.size);
    EXPECT_EQ(angle, row.angle);
  }
}

TEST(SheetElements, DescriptionsMakeTheirKindsAndNothingElse) {
  SheetElement *head = nullptr, *tail = nullptr;
  // The braces zero the whole description, so whatever is not set below reaches each call as 0.
  SheetElementDescription d{};
  d.pen = 1;
  d.b = Point{10, 10};
  // All nine elements are appended to one list through head and tail, and this one description is
  // reused for them with only its kind changing.
  for (int16_t kind : {1, 2, 3, 4, 5, 6, 7, 8, 65}) {
    d.kind = kind;
    d.vertexCount = 2;
    EXPECT_NE(NewElementFromStored(&head, &tail, d), nullptr) << kind;
  }
  d.kind = 9;
  EXPECT_EQ(NewElementFromStored(&head, &tail, d), nullptr);
  // The refused kind 9 must not have touched the list: the tail is still the element made last,
  // from kind 65, which is stored as an ordinary polygon. Four points of two words each make its 8
  // data words.
  EXPECT_EQ(tail->head.kind, kElementPoly);
  EXPECT_EQ(tail->head.dataWords, 8);  // kind 65: an empty four-point polygon
  DisposeSheetElementList(head);
}

// ---- Text styles -------------------------------------------------------------------------

TEST(SheetTextStyles, SizesFromTheOtherByteOrderAreMapped) {
  // 11 is not one of the listed point sizes and maps to 8 just as 10 does, while 0 stays 0.
  struct Row {
    int16_t from, to;
  } rows[] = {{9, 7}, {10, 8}, {12, 10}, {14, 12}, {18, 14}, {24, 18}, {11, 8}, {0, 0}};
  for (const Row& row : rows) {
    TextStyle* style = NewTextStyle(gApplicationZone, nullptr);
    // The size has to be set before the record is initialised, since it is that call which maps
    // it.
    SetTextStyleSize(style, row.from);
    InitTextStyleRecord(style, true);
    EXPECT_EQ(style->size, row.to) << row.from;
    EXPECT_TRUE(TextStyleFlag(style, kStyleNotInstalled));
    DisposeTextStyle(style);
  }
}

TEST(SheetTextStyles, PurgingMergesEqualStylesAndDropsTheUnused) {
  // Four texts cover the four outcomes of a purge: a style that is kept, an equal one merged into
  // it, a SPICE text put back to the standard style, and a style from outside the list replaced by
  // a matching one.
  SheetRecord* sheet = NewSheetRecord();
  TextStyle* a = NewTextStyle(gApplicationZone, DefaultTextStyle());
  TextStyle* b = NewTextStyle(gApplicationZone, DefaultTextStyle());  // equal to a
  TextStyle* unused = NewTextStyle(gApplicationZone, DefaultTextStyle());
  SetTextStyleSize(a, 14);
  SetTextStyleSize(b, 14);
  SetTextStyleSize(unused, 30);
  for (TextStyle* s : {a, b, unused}) AppendNode(sheet->textStyles, s);
  SheetText* t1 = sheet_fixture::AddText(sheet, kTextLoose, "A", 0);
  SheetText* t2 = sheet_fixture::AddText(sheet, kTextLoose, "B", 0);
  SheetText* spice = sheet_fixture::AddText(sheet, kTextSpice, "S", 0);
  SheetText* current = sheet_fixture::AddText(sheet, kTextLoose, "C", 0);
  t1->style = a;
  t2->style = b;
  // This text is given the 14 point style a, yet the purge must leave it with the size of the
  // default style.
  spice->style = a;
  current->style = sheet->currentTextStyle;  // not a member of the list
  PurgeUnusedTextStyles(sheet->textStyles, sheet->firstText);
  NumberTextStyles(sheet->textStyles);
  EXPECT_EQ(+(t1->style), a);
  // Of two equal styles the one earlier in the list survives, and the text that used the later one
  // is pointed to it.
  EXPECT_EQ(+(t2->style), a);
  EXPECT_EQ(spice->style->size, DefaultTextStyle()->size);
  // The sheet's current style is not in the list, so a text may not go on pointing at it; it ends
  // up with another style that matches.
  EXPECT_NE(+(current->style), sheet->currentTextStyle);
  EXPECT_TRUE(TextStylesMatch(current->style, sheet->currentTextStyle, 7));
  EXPECT_EQ(NodeCount(sheet->textStyles), 2);  // the standard style and a
  // Looking up each style by its number must lead back to the same node. Two styles sharing a
  // number would fail here, as one lookup cannot return both.
  for (void* n = FirstNode(sheet->textStyles); n; n = NextNode(sheet->textStyles, n))
    EXPECT_EQ(FindTextStyleByNumber(sheet->textStyles, static_cast<TextStyle*>(n)->value), n);
  DisposeSheetRecord(sheet);
}

// ---- Packages and errors -------------------------------------------------------------------

TEST(SheetPackages, ListsAreBuiltThroughTheirLinksAndFreedWhole) {
  // Counted before the first allocation, so the comparison at the end covers everything made in
  // between, nested handles included.
  int32_t blocks = MemPoolBlockCount(gApplicationZone);
  Handle head = 0, tail = 0, namesHead = 0, namesTail = 0;
  Handle a = NewSheetPackage(&head, &tail);
  Handle b = NewSheetPackage(&head, &tail);
  EXPECT_EQ(head, a);
  EXPECT_EQ(+(PackageOf(a)->next), b);
  EXPECT_EQ(tail, b);
  // The sections are cleared because only the second one gets a pinSwaps handle; the first keeps a
  // zero handle instead of leftover bytes that disposal could take for a block.
  PackageOf(b)->sections = NewHandleClear(2 * sizeof(ComponentSection));
  PackageOf(b)->sectionCount = 2;
  // This block can be reached only through the second section of the second package, so a disposal
  // that stops short of it leaves the block count too high.
  SectionsOf(PackageOf(b)->sections)[1].pinSwaps = NewHandle(8);
  Handle n = NewPackageNameRecord(&namesHead, &namesTail);
  EXPECT_EQ(GetHandleSize(n), kPackageNameMinimumSize);
  DisposePackageLists(head, namesHead);
  EXPECT_EQ(MemPoolBlockCount(gApplicationZone), blocks);
}

// A package-name list of the texts and indexes, as a file may hold them: gaps, an index taken twice,
// a text twice, records without an index.
Handle NameListOf(const std::vector<std::pair<std::string, int16_t>>& names, Handle* tail) {
  Handle head = 0;
  *tail = 0;
  for (const auto& [text, index] : names) {
    Handle h = NewPackageNameRecord(&head, tail);
    // The size is set before any pointer into the record is taken, as resizing a handle can move
    // its block. A short name still gets the minimum size; a longer one needs the head, a length
    // byte and its text.
    SetHandleSize(h, std::max<Size>(kPackageNameMinimumSize, Size(kPackageNameHeadSize + 1 + text.size())));
    HandleAs<PackageNameRecord>(h)->index = index;
    HandleAs<PackageNameRecord>(h)->name[0] = uint8_t(text.size());
    std::memcpy(HandleAs<PackageNameRecord>(h)->name + 1, text.data(), text.size());
  }
  return head;
}

// Copies texts and indexes out in list order, so comparing two results also compares the order of
// the records.
std::vector<std::pair<std::string, int16_t>> NamesIn(Handle head) {
  std::vector<std::pair<std::string, int16_t>> out;
  for (Handle h = head; h; h = HandleAs<PackageNameRecord>(h)->next)
    out.emplace_back(PackageNameText(h), HandleAs<PackageNameRecord>(h)->index);
  return out;
}

// Random lists and random runs of names found or added: the index kept for a
// run answers and adds as a walk of the list for each name does, also when a
// name is appended behind its back.
TEST(SheetPackages, ANameIndexFindsAndAddsAsTheWalkOfTheListDoes) {
  // The fixed seed gives the same lists and queries on every run, so a failing round can be
  // repeated.
  std::mt19937 random(88);
  auto below = [&](int32_t n) { return int32_t(random() % uint32_t(n)); };
  // Name 9 is as long as a name may be; a query for name 7, longer, is cut to it.
  auto text = [](int32_t n) { return n == 9 ? std::string(255, 'L') : "N" + std::to_string(n) + "\t14"; };
  // Query 7 is 300 letters long and, once cut to 255, equals name 9. The lists themselves hold the
  // ordinary text for 7, so only queries are ever too long.
  auto query = [&](int32_t n) { return n == 7 ? std::string(300, 'L') : text(n); };
  int32_t cases = 0, differ = 0, added = 0;
  for (int32_t round = 0; round < 500; ++round) {
    std::vector<std::pair<std::string, int16_t>> start;
    // Up to 29 records draw from 40 names and from indexes -3 to 41, so repeated names, repeated
    // indexes and values below 1 all turn up.
    for (int32_t k = below(30); k > 0; --k) start.emplace_back(text(below(40)), int16_t(below(45) - 3));
    Handle walkedTail = 0, indexedTail = 0;
    Handle walked = NameListOf(start, &walkedTail);
    Handle indexed = NameListOf(start, &indexedTail);
    PackageNameIndex index;
    for (int32_t k = 0; k < 60; ++k) {
      // Queries range over 80 names while the starting lists use only the first 40, so a run both
      // finds and adds.
      const std::string name = query(below(80));
      // This happens for about one name in twenty. Numbers from 100 up cannot meet a query, which
      // stays below 80. The second list is changed without going through the index, which has to
      // take the new record into account when it next adds.
      if (below(20) == 0) {  // appended by another hand, to both
        const std::string other = text(100 + k);
        FindOrAddPackageNameIn(other, &walked, &walkedTail);
        FindOrAddPackageNameIn(other, &indexed, &indexedTail);
      }
      const int16_t before = FindOrAddPackageNameIn(name, &walked, &walkedTail);
      const int16_t now = index.FindOrAdd(name, &indexed, &indexedTail);
      ++cases;
      // Differences are counted and checked once at the end, so a fault does not print thousands
      // of failures.
      differ += before != now;
    }
    added += int32_t(NamesIn(walked).size() - start.size());
    EXPECT_EQ(NamesIn(indexed), NamesIn(walked)) << "round " << round;
    DisposePackageLists(0, walked);
    DisposePackageLists(0, indexed);
  }
  EXPECT_EQ(cases, 30000);
  EXPECT_EQ(differ, 0);
  // Keeps the comparison meaningful: had nearly every query merely found a name, adding would
  // hardly have been tested.
  EXPECT_GT(added, 5000);
}

// The index of a run walks its list once, however many names it finds or adds.
TEST(SheetPackages, ANameIndexWalksItsListOnce) {
  // Two very different run lengths must show the same single walk.
  for (int32_t names : {20, 80}) {
    Handle tail = 0;
    Handle head = NameListOf({{"GND", 1}, {"VCC", 2}}, &tail);
    // The counter is global and keeps running, so only its increase during this run is compared.
    const uint64_t walks = gPackageNameListWalks;
    PackageNameIndex index;
    // GND and VCC hold 1 and 2, so the first new name gets 3 and name k gets k + 3.
    for (int32_t k = 0; k < names; ++k) EXPECT_EQ(index.FindOrAdd("N" + std::to_string(k), &head, &tail), k + 3);
    EXPECT_EQ(index.FindOrAdd("VCC", &head, &tail), 2);
    EXPECT_EQ(gPackageNameListWalks - walks, 1u) << names;
    DisposePackageLists(0, head);
  }
}

TEST(SchematicErrors, CodesShowTheirWordsAndOnlyAnUnknownOneItsNumber) {
  struct Row {
    // The number in a diagnostic text is -24095 minus the code: -24096 gives 1, -24109 gives 14
    // and -24130 gives 35. -24131 lies just past that range and is shown with its own code
    // instead.
    OSErr code;
    const char* text;
  } rows[] = {
      {0, ""},
      {kErrCancelled, ""},
      {-24096, "A diagnostic error #1 has been detected."},
      {-24109, "A diagnostic error #14 has been detected."},
      {-24130, "A diagnostic error #35 has been detected."},
      {-24131, "An unexpected error occurred (error code -24131)."},
      {kErrEndOfFile, "The file ends too early: it is truncated or damaged."},
      {kErrNotSymbolLibrary, "It is not a symbol library of this version."},
      {kErrLibraryDamaged, "The library is damaged and cannot be read (the header counts too much)."},
      {kErrProjectDamaged, "The project file is damaged."},
      {kErrNotRecordFile, "It is not a file of the kind expected (its header is short or not ours)."},
  };
  // The words noted here appear in brackets in the text for a damaged library, so they must be set
  // before the loop asks for it.
  NoteLibraryDamage("the header counts too much");
  for (const Row& row : rows) EXPECT_EQ(SchematicErrorText(row.code), row.text) << row.code;
}

// The window position and page set-up written back on close: a file or
// folder that may not be written keeps quiet, another failure names the file.
TEST(SchematicErrors, ViewStateNotKeptIsQuietForAFileThatMayNotBeWritten) {
  // Has to exist before the reports are made, as it collects their messages for the checks below.
  testing_platform::ScriptedPresenter presenter;
  FSSpec spec;
  FSMakeFSSpec("/somewhere", "Amp.SCM", &spec);
  for (OSErr quiet : {kErrAccessDenied, kErrNotOwnFile, noErr}) ReportViewStateNotKept(quiet, spec);
  EXPECT_TRUE(presenter.Messages().empty());
  ReportViewStateNotKept(kErrDiskFull, spec);
  ASSERT_EQ(presenter.Messages().size(), 1u);
  // Three parts in a fixed order: the file's path, the reason taken from the error code, and what
  // was lost.
  EXPECT_EQ(presenter.Messages()[0].request.text,
            "\"/somewhere/Amp.SCM\" could not be written. The disk is full. The window position and page set-up "
            "were not kept.");
}

TEST(SheetIds, TwoIdsInARowDiffer) {
  uint32_t a = NewUniqueSheetId(), b = NewUniqueSheetId();
  EXPECT_NE(a, b);
  // The top bit stays clear, so an id is never negative when read as a signed 32-bit number.
  EXPECT_EQ(a & 0x80000000u, 0u);
  EXPECT_EQ(b & 0x80000000u, 0u);
}

}  // namespace
