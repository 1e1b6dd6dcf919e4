// Library symbols placed as components: designators from placeholders, a
// plain graphic without one, placements that fail leaving the sheet as it
// was, and the geometry of rotating, mirroring and scaling.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/schematic/support/TestProjectLink.h"

using namespace sheet_fixture;

namespace {

// Places library symbols on an empty sheet, attaches packages to the resulting components, and
// turns, mirrors, moves and scales points, elements, texts and whole components. SetUp gives each
// test its own sheet and a two-pin symbol named RES, with its bounds computed before any
// placement. The placement tests then check the returned component together with what the sheet
// shares among its components: the text list, the name pool and the set of component ids. The
// geometry tests mostly work on loose elements and texts and dispose of those themselves, while
// TearDown frees the symbol before the sheet.
class LibrarySymbols : public ::testing::Test {
 protected:
  void SetUp() override {
    sheet_ = NewSheetRecord();
    symbol_ = BuildTestSymbol("RES", 2, 5);
    ComputeSymbolBounds(&symbol_);
  }
  void TearDown() override {
    DisposeLibrarySymbol(&symbol_);
    DisposeSheetRecord(sheet_);
  }
  // Follows the next links, so a null list counts as 0. Tests compare counts taken before and
  // after a step to see how many texts it added or left behind.
  int32_t Count(SheetText* t) {
    int32_t n = 0;
    for (; t; t = t->next) ++n;
    return n;
  }
  std::string RefDes(SheetComponent* c) { return GetSheetComponentRefDes(c, sheet_, false); }

  testing_platform::ScriptedPresenter presenter_;
  SheetRecord* sheet_ = nullptr;
  LibrarySymbolRecord symbol_{};
};

TEST_F(LibrarySymbols, APlacedSymbolTakesTheNextDesignatorOfItsPlaceholdersPrefix) {
  // The texts name owner 99, a component that is not on the sheet. The designator numbers are
  // therefore taken by the texts alone, and the first free one is U4.
  for (const char* d : {"U1", "U2", "U3"}) AddText(sheet_, kTextRefDes, d, 99);
  int32_t before = Count(sheet_->firstText);
  SheetComponent* c = PlaceSymbolOnSheet(sheet_, &symbol_, Point{100, 200}, PlacementOptions{});
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(RefDes(c), "U4");
  EXPECT_EQ(GetSheetComponentSymbolName(c, sheet_->namePool), "RES");
  // Owner 99 of the texts above reserves no component id, so the ids still start at 1.
  EXPECT_EQ(c->stored.componentId, 1);
  EXPECT_EQ(c->stored.serial, 1u);
  EXPECT_EQ(c->stored.classId, 5u);
  EXPECT_EQ(c->stored.position.v, 100);
  // The elements moved by the position: the rectangle's corner at (100, 200).
  EXPECT_EQ(c->firstElement->head.points[0].v, 100);
  EXPECT_EQ(c->firstElement->head.points[0].h, 200);
  // Two pin texts, the designator (the placeholder), the note and a new NAME.
  EXPECT_EQ(Count(sheet_->firstText), before + 5);
  SheetText* name = FindComponentNameText(c, sheet_->firstText);
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(SheetTextString(name, sheet_->namePool), "RES");
  EXPECT_FALSE(TextFlagsWord(name) & kTextFlagHidden);
  EXPECT_TRUE(SheetIsModified(sheet_));
  // U4 is now among the sheet's texts, so the same placeholder gives U5 the second time.
  SheetComponent* next = PlaceSymbolOnSheet(sheet_, &symbol_, Point{200, 200}, PlacementOptions{});
  EXPECT_EQ(RefDes(next), "U5");
  EXPECT_EQ(next->stored.componentId, 2);
}

TEST_F(LibrarySymbols, APlainGraphicGetsAnEmptyHiddenDesignator) {
  LibrarySymbolRecord logo = BuildTestSymbol("LOGO", 0, 0);
  // The flag has to be set before the symbol is placed, because the placement decides from it
  // whether to number the designator.
  logo.componentFlags[0] = kComponentPlainGraphic;
  ComputeSymbolBounds(&logo);
  SheetComponent* c = PlaceSymbolOnSheet(sheet_, &logo, Point{10, 10}, PlacementOptions{});
  ASSERT_NE(c, nullptr);
  // The text must exist although its string is empty: it is looked up by the component's id, not
  // by what it says.
  SheetText* refDes = FindComponentRefDesText(sheet_->firstText, c->stored.componentId);
  ASSERT_NE(refDes, nullptr);
  EXPECT_EQ(SheetTextString(refDes, sheet_->namePool), "");
  EXPECT_TRUE(TextFlagsWord(refDes) & kTextFlagHidden);
  DisposeLibrarySymbol(&logo);
}

TEST_F(LibrarySymbols, ASymbolWithoutElementsPlacesNothing) {
  LibrarySymbolRecord empty{};
  EXPECT_EQ(PlaceSymbolOnSheet(sheet_, &empty, Point{10, 10}, PlacementOptions{}), nullptr);
  EXPECT_EQ(sheet_->firstComponent, nullptr);
}

TEST_F(LibrarySymbols, AFailedPlacementLeavesNoHalfComponent) {
  PlacementOptions options;
  bool placed = false;
  // Each round lets the failure come one step later, until a placement gets through. The limit of
  // 200 ends the loop if none ever does, and the check after it then fails.
  for (int32_t after = 0; after < 200 && !placed; ++after) {
    SCOPED_TRACE(after);
    int32_t textsBefore = Count(sheet_->firstText);
    {
      // The inner block ends the forced failure before the checks run, so only the placement
      // itself is exposed to it.
      testing_platform::FailingAllocation failing(after, true);
      placed = PlaceSymbolOnSheet(sheet_, &symbol_, Point{0, 0}, options) != nullptr;
    }
    if (placed) break;
    EXPECT_EQ(sheet_->firstComponent, nullptr);
    EXPECT_EQ(Count(sheet_->firstText), textsBefore);
    // The id taken for the failed component must be given back. If it stayed reserved, the round
    // that succeeds would get a later id than the 1 expected at the end.
    EXPECT_FALSE(NumberInUse(sheet_->componentIdSet, 1));
  }
  EXPECT_TRUE(placed);
  EXPECT_EQ(sheet_->firstComponent->stored.componentId, 1);
}

TEST_F(LibrarySymbols, OnlyComponentsWithPinsThatAreNoNetSymbolsJoinTheProject) {
  // Static, so that the lambda below can count without a capture. The value outlives the test,
  // hence the reset to 0 before use.
  static int32_t registered;
  registered = 0;
  TestProjectLink project;
  project.link.registerComponent = [](SheetRecord*, SheetComponent*) { ++registered; };
  sheet_->projectSheetNumber = 1;
  // No elements are added to these components, and they differ only in the flag byte. The single
  // registration expected below is the one with flags 0.
  for (uint8_t flags : {uint8_t(0), uint8_t(kComponentNetSymbol), uint8_t(kComponentPlainGraphic)}) {
    SheetComponent* c = NewSheetComponent();
    c->stored.componentFlags[0] = flags;
    ASSERT_TRUE(AddComponentToSheet(sheet_, c));
  }
  EXPECT_EQ(registered, 1);
  // Ids go to all three components, whether or not they join the project.
  EXPECT_EQ(sheet_->lastComponent->stored.componentId, 3);
  SheetComponent* last = sheet_->lastComponent;
  // Removal unlinks the component and frees its id but does not dispose of it. The caller owns it
  // from here, and TearDown would no longer reach it through the sheet.
  RemoveComponentFromSheet(sheet_, last);
  EXPECT_FALSE(NumberInUse(sheet_->componentIdSet, 3));
  DisposeSheetComponent(last);
  sheet_->projectSheetNumber = 0;
}

// ---- Packages --------------------------------------------------------------------------------

TEST_F(LibrarySymbols, APackagesSectionsTakeLetteredDesignatorsAndItsName) {
  std::vector<SheetComponent*> parts;
  for (int16_t i = 0; i < 3; ++i)
    parts.push_back(PlaceSymbolOnSheet(sheet_, &symbol_, Point{int16_t(100 * i), 0}, PlacementOptions{}));
  // The second round puts the same first part into a package of one section. Its designator goes
  // from U5.A back to plain U5, as a lone section takes no letter.
  for (int32_t sections : {3, 1}) {
    SCOPED_TRACE(sections);
    Handle package = NewSheetPackage(&sheet_->firstPackage, &sheet_->lastPackage);
    Handle fields = NewHandle(12);
    // Tab-separated fields, 11 characters and the closing zero byte making 12. The first field
    // becomes the name 7400; the second gives the designator U5 without the spaces around it.
    std::memcpy(HandleData(fields), "7400\t U5 \tX", 12);
    PackageOf(package)->packageFields = fields;
    Handle table = NewHandleClear(Size(sizeof(ComponentSection) * size_t(sections)));
    // The table only points at the components, which remain in the sheet's own list.
    for (int32_t k = 0; k < sections; ++k) SectionsOf(table)[k].component = parts[size_t(k)];
    PackageOf(package)->sections = table;
    PackageOf(package)->sectionCount = int16_t(sections);
    // The fields, the section table and the count must all be in place by now, since the
    // designators and names are made from them.
    ASSERT_EQ(AttachComponentToPackage(sheet_, package, false), noErr);
    std::vector<std::string> designators;
    for (int32_t k = 0; k < sections; ++k) designators.push_back(RefDes(parts[size_t(k)]));
    EXPECT_EQ(designators,
              sections == 3 ? (std::vector<std::string>{"U5.A", "U5.B", "U5.C"}) : (std::vector<std::string>{"U5"}));
    EXPECT_EQ(GetSheetComponentSymbolName(parts[0], sheet_->namePool), "7400");
    EXPECT_EQ(SheetTextString(FindComponentNameText(parts[0], sheet_->firstText), sheet_->namePool), "7400");
  }
  // A package without field strings changes nothing.
  Handle bare = NewSheetPackage(&sheet_->firstPackage, &sheet_->lastPackage);
  EXPECT_EQ(AttachComponentToPackage(sheet_, bare, false), kErrPackageWithoutFields);
  EXPECT_EQ(RefDes(parts[0]), "U5");
}

// A designator placed left of its part, beside the part's name above it (as
// the ASCII import places them): the section letter makes it longer toward
// the left, so it keeps clear of the name ("U5.A" and "7400", never
// "U5.A7400").
TEST_F(LibrarySymbols, ALongerDesignatorLeftOfItsPartKeepsClearOfTheName) {
  SheetComponent* part = PlaceSymbolOnSheet(sheet_, &symbol_, Point{100, 100}, PlacementOptions{});
  ASSERT_NE(part, nullptr);
  SheetText* refDes = FindComponentRefDesText(sheet_->firstText, part->stored.componentId);
  SheetText* name = FindComponentNameText(part, sheet_->firstText);
  ASSERT_NE(refDes, nullptr);
  ASSERT_NE(name, nullptr);
  // The short string goes in before the text is placed, so the right edge noted below belongs to
  // U1 and can be compared once the string has grown.
  SetSheetTextString(refDes, sheet_->namePool, "U1");
  PlaceTextLeftAboveComponent(part, refDes);
  PlaceTextAboveComponent(part, name);
  const int16_t right = refDes->stored.bounds.right;
  ASSERT_TRUE(MakeSectionRefDes(sheet_, part, "U5.A", "7400"));
  EXPECT_EQ(SheetTextString(refDes, sheet_->namePool), "U5.A");
  EXPECT_EQ(refDes->stored.bounds.right, right);
  EXPECT_LE(refDes->stored.bounds.right, name->stored.bounds.left);
  // A rectangle collapsed to no width would pass the edge checks above, so the width is checked as
  // well.
  EXPECT_GT(refDes->stored.bounds.right - refDes->stored.bounds.left, 0);
}

// ---- Geometry -----------------------------------------------------------------------------

TEST_F(LibrarySymbols, PointsTurnClockwiseAndMirrorAboutTheCentre) {
  const Point c{10, 10};
  // Points are given as v, h with v growing downward. With the centre at (10, 10), the point 10 to
  // the right, (10, 20), turns by 90 to the point 10 below, (20, 10). A horizontal mirror changes
  // only h and a vertical one only v.
  const struct {
    int16_t code;
    Point in, out;
  } rows[] = {{kRotate90, {10, 20}, {20, 10}},
              {kRotate180, {10, 20}, {10, 0}},
              {kRotateMinus90, {10, 20}, {0, 10}},
              {kMirrorHorizontal, {5, 20}, {5, 0}},
              {kMirrorVertical, {5, 20}, {15, 20}}};
  for (const auto& row : rows) {
    Point p = RotatePointAbout(row.in, c, row.code);
    EXPECT_EQ(p.v, row.out.v) << row.code;
    EXPECT_EQ(p.h, row.out.h) << row.code;
  }
}

TEST_F(LibrarySymbols, MirroringAnArcMovesItsStartAngle) {
  // The arc starts at 30 and spans 90, so it ends at 120. A mirror swaps its ends: horizontally
  // the new start is 360 - 120 = 240, vertically 180 - 120 = 60. Turns just add to the start, and
  // 30 - 90 wraps round to 300.
  const struct {
    int16_t code;
    int16_t start;
  } rows[] = {
      {kMirrorHorizontal, 240}, {kMirrorVertical, 60}, {kRotate90, 120}, {kRotate180, 210}, {kRotateMinus90, 300}};
  for (const auto& row : rows) {
    // A new arc for each row, so that one transformation does not build on the last.
    SheetElement* arc = NewArcElement(Point{0, 0}, Point{20, 20}, 30, 90, 1, false);
    TransformSheetElement(arc, Point{10, 10}, row.code);
    EXPECT_EQ(SheetElementData(arc)[0], row.start) << row.code;
    DisposeSheetElement(arc);
  }
}

TEST_F(LibrarySymbols, TextRotationFlagsFollowTheTurns) {
  SheetText t{};
  t.stored.bounds = Rect{0, 0, 12, 40};
  TransformSheetText(&t, Point{20, 20}, kRotate90);
  TransformSheetText(&t, Point{20, 20}, kRotate90);
  // Comparing the whole word shows that the second quarter turn replaced the flag of the first and
  // did not add to it.
  EXPECT_EQ(TextFlagsWord(&t), kTextFlagRotated180);
  SetTextFlagsWord(&t, kTextFlagRotated270);
  TransformSheetText(&t, Point{20, 20}, kRotate90);
  // 270 and 90 make a full turn, which is stored as no rotation flag at all.
  EXPECT_EQ(TextFlagsWord(&t), 0);
  SetTextFlagsWord(&t, kTextFlagRotated90);
  TransformSheetText(&t, Point{20, 20}, kMirrorHorizontal);
  EXPECT_EQ(TextFlagsWord(&t), kTextFlagRotated90);
}

TEST_F(LibrarySymbols, AComponentTurnsWithItsElementsAndMovesWithThem) {
  SheetComponent* c = PlaceSymbolOnSheet(sheet_, &symbol_, Point{100, 100}, PlacementOptions{});
  ASSERT_NE(c, nullptr);
  // Turning about the component's own position leaves that position where it is. The far corner
  // (140, 130) lands on (200 - 140, 200 - 130) = (60, 70) and becomes the first point, so the
  // corners stay in top-left, bottom-right order.
  TransformSheetComponent(c, Point{100, 100}, kRotate180);
  EXPECT_EQ(c->stored.position.v, 100);
  // The rectangle (100, 100)-(140, 130) turned half about its corner.
  EXPECT_EQ(c->firstElement->head.points[0].v, 60);
  EXPECT_EQ(c->firstElement->head.points[0].h, 70);
  // A copy, since the move below changes the stored bounds.
  Rect graphic = c->stored.bounds;
  OffsetSheetComponent(c, Point{5, 7});
  EXPECT_EQ(c->stored.bounds.top, graphic.top + 5);
  EXPECT_EQ(c->stored.position.h, 107);
  EXPECT_EQ(c->firstElement->head.points[0].h, 77);
  Rect all = SheetComponentBounds(c);
  EXPECT_LE(all.top, c->stored.bounds.top);
}

TEST_F(LibrarySymbols, ThePreviewScalesWideSymbolsTo45Points) {
  LibrarySymbolRecord wide{};
  AppendSheetElement(NewRectElement(-kElementLine, Point{0, 0}, Point{0, 100}, 1, 0, 0, false), &wide.firstElement,
                     &wide.lastElement);
  ComputeSymbolBounds(&wide);
  // Taken from the computed bounds and not from the 100 between the points, because the scale
  // follows the bounds.
  int32_t width = wide.elementBounds.right - wide.elementBounds.left;
  SheetElement* preview = PreviewSymbolElements(&wide);
  ASSERT_NE(preview, nullptr);
  double factor = 45.0 / (width + 4);
  // Rounded to the nearest whole point. For a width of 100 the factor is 45 / 104, about 0.433,
  // and the 100 between the points becomes 43.
  EXPECT_EQ(preview->head.points[1].h - preview->head.points[0].h, int16_t(std::floor(100 * factor + 0.5)));
  EXPECT_GE(preview->head.points[0].v, 174);
  // The preview is a list of its own, disposed of separately from the symbol's elements.
  DisposeSheetElementList(preview);
  DisposeLibrarySymbol(&wide);
}

TEST_F(LibrarySymbols, TitleFieldCodesMarkPlaceholders) {
  // The letters count in either case. A lone backslash or an unknown letter gives 0, and so does a
  // valid code on a text without the free flag.
  const struct {
    const char* string;
    bool free;
    int16_t code;
  } rows[] = {{"\\LR", true, 1}, {"\\lR", true, 1}, {"\\N", true, 2},  {"\\n", true, 2},
              {"\\", true, 0},   {"\\X", true, 0},  {"\\LR", false, 0}};
  for (const auto& row : rows) {
    SheetText* t = AddText(sheet_, kTextRefDes, row.string, 0);
    SetTextFlagsWord(t, row.free ? kTextFlagFree : 0);
    EXPECT_EQ(TitleFieldCode(t, sheet_->namePool), row.code) << row.string;
  }
}

}  // namespace
