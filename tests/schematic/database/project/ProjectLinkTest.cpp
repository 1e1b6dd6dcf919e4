// The sheets of an open project, through the project's link, name things
// over the whole project: a
// component placed on sheet 2 takes the designator after those of sheet 1
// and of the project's packages, an automatic net name is new over every
// loaded sheet, title-block codes show the project's sheet count and name,
// and the project's component table follows placing and removing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Strings.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/packages/PackageReference.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/records/ProjectLink.h"
#include "schematic/database/texts/SheetTexts.h"
#include "tests/schematic/support/SheetFixtures.h"

using namespace sheet_fixture;

namespace {

class ProjectLinking : public ::testing::Test {
 protected:
  void SetUp() override {
    FSSpec project;
    FSMakeFSSpec(scratch_.Path(), "design.SPR", &project);
    SetUpProjectState(project);
    SetProjectPrefixes("N", "U");
    for (int32_t i = 1; i <= 2; ++i) {
      SheetRecord* sheet = NewSheetRecord();
      ASSERT_NE(sheet, nullptr);
      // The sheets' own prefixes differ from the project's: the project's count.
      StringToPStr("S", sheet->stored.netNamePrefix);
      StringToPStr("X", sheet->stored.refDesPrefix);
      FSSpec spec;
      FSMakeFSSpec(scratch_.Path(), "sheet" + std::to_string(i) + ".SCM", &spec);
      int32_t s = 0;
      ASSERT_EQ(AddSheetToProject(&spec, sheet, &s), noErr);
      sheets_.push_back(sheet);
    }
    symbol_ = BuildTestSymbol("RES", 2, 5);
    ComputeSymbolBounds(&symbol_);
  }
  void TearDown() override {
    DisposeLibrarySymbol(&symbol_);
    CloseProjectState();
    EXPECT_EQ(OpenProjectLink(), nullptr) << "a closed project is linked no longer";
  }

  // A fresh project of two sheets for the next row of a table.
  void Restart() {
    TearDown();
    sheets_.clear();
    SetUp();
  }
  static void SetProjectPrefixes(const char* net, const char* refDes) {
    StringToPStr(net, gProject.documentPrefs);
    StringToPStr(refDes, gProject.documentPrefs +
                             (offsetof(StoredSheetPart, refDesPrefix) - offsetof(StoredSheetPart, netNamePrefix)));
  }
  void AddNet(SheetRecord* sheet, const char* name) {
    SheetNet* net = NewSheetNet();
    AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
    SetSheetNetNameToken(net, Intern(sheet, name));
  }
  void AddProjectPackage(const char* designator) {
    Handle p = NewSheetPackage(&gProject.firstPackage, &gProject.lastPackage);
    ASSERT_TRUE(p);
    const std::string fields = std::string("7400\t") + designator;
    Handle h = NewHandle(Size(fields.size()));
    ASSERT_TRUE(h);
    std::memcpy(HandleData(h), fields.data(), fields.size());
    PackageOf(p)->packageFields = h;
  }
  std::string RefDes(SheetComponent* c, int32_t s) { return GetSheetComponentRefDes(c, sheets_[size_t(s - 1)], false); }

  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
  std::vector<SheetRecord*> sheets_;  // freed with the project
  LibrarySymbolRecord symbol_{};
};

TEST_F(ProjectLinking, AComponentOnSheetTwoTakesTheDesignatorAfterThoseOfSheetOneAndThePackages) {
  const struct {
    std::vector<const char*> sheetOne, sheetTwo, packages;
    const char* placed;
  } rows[] = {
      {{}, {}, {}, "U1"},
      {{"U1", "U2", "U3"}, {}, {}, "U4"},
      {{"U1", "U3"}, {"U2"}, {}, "U4"},
      {{"U2.A", "U1"}, {}, {"U3"}, "U4"},
      {{"U1"}, {}, {"U2", "U4"}, "U3"},
      {{"X1", "u1"}, {}, {}, "U2"},  // the sheet's own prefix X is no project designator
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.placed);
    Restart();
    for (const char* d : row.sheetOne) AddText(sheets_[0], kTextRefDes, d, 99);
    for (const char* d : row.sheetTwo) AddText(sheets_[1], kTextRefDes, d, 98);
    for (const char* d : row.packages) AddProjectPackage(d);
    SheetComponent* c = PlaceSymbolOnSheet(sheets_[1], &symbol_, Point{100, 100}, PlacementOptions{});
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(RefDes(c, 2), row.placed);
  }
}

TEST_F(ProjectLinking, AnEmptyPrefixTakesTheProjectsPrefixOnEverySheet) {
  AddText(sheets_[0], kTextRefDes, "U1", 99);
  EXPECT_EQ(MakeAutoSheetRefDes(sheets_[1], ""), "U2");
  // Packages of the project list, with no sheet given, count the sheets too.
  EXPECT_EQ(MakeAutoSheetRefDes(nullptr, "U"), "U2");
  // A sheet outside the project keeps its own prefix and its own designators.
  SheetRecord* loose = NewSheetRecord();
  StringToPStr("X", loose->stored.refDesPrefix);
  EXPECT_EQ(MakeAutoSheetRefDes(loose, ""), "X1");
  EXPECT_EQ(MakeAutoSheetRefDes(loose, "U"), "U1");
  DisposeSheetRecord(loose);
}

TEST_F(ProjectLinking, AutomaticNetNamesAreNewOverEveryLoadedSheet) {
  const struct {
    std::vector<const char*> sheetOne, sheetTwo;
    const char* next;
  } rows[] = {
      {{}, {}, "N1"},
      {{"N1", "N2"}, {"N4"}, "N3"},
      {{"N1", "N2", "N3"}, {}, "N4"},
      {{"S1", "CLK"}, {"N2"}, "N1"},  // the sheets' own prefix and other names take nothing
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.next);
    Restart();
    for (const char* n : row.sheetOne) AddNet(sheets_[0], n);
    for (const char* n : row.sheetTwo) AddNet(sheets_[1], n);
    EXPECT_EQ(MakeAutoSheetNetName(sheets_[1]), row.next);
    EXPECT_EQ(MakeAutoSheetNetName(sheets_[0]), row.next);
  }
}

TEST_F(ProjectLinking, AnUnloadedSheetsNamesAreNotCounted) {
  AddNet(sheets_[0], "N1");
  AddText(sheets_[0], kTextRefDes, "U1", 99);
  gProject.sheets[1].sheet = nullptr;  // as when sheet 1 is closed
  EXPECT_EQ(MakeAutoSheetNetName(sheets_[1]), "N1");
  EXPECT_EQ(MakeAutoSheetRefDes(sheets_[1], ""), "U1");
  gProject.sheets[1].sheet = sheets_[0];
}

TEST_F(ProjectLinking, TitleBlockCodesShowTheProjectsSheetCountAndName) {
  const struct {
    int32_t sheet;
    const char* source;
    const char* shown;
  } rows[] = {
      {1, "\\SHT# OF \\TOT#", "1 OF 2"},
      {2, "Sheet \\sht# of \\tot#", "Sheet 2 of 2"},
      {2, "[\\PROJ]", "[design]"},
  };
  for (const auto& row : rows)
    EXPECT_EQ(ExpandTitleFields(sheets_[size_t(row.sheet - 1)], row.source), row.shown) << row.source;
  // A text that shows the codes follows the project when it gains a sheet.
  SheetText* t = AddText(sheets_[1], kTextLoose, "\\SHT#/\\TOT#", 0);
  ExpandTitleFieldText(sheets_[1], t);
  EXPECT_EQ(SheetTextString(t, sheets_[1]->namePool), "2/2");
  FSSpec third;
  FSMakeFSSpec(scratch_.Path(), "sheet3.SCM", &third);
  SheetRecord* sheet = NewSheetRecord();
  int32_t s = 0;
  ASSERT_EQ(AddSheetToProject(&third, sheet, &s), noErr);
  RefreshTitleBlockTexts(sheets_[1]);  // as reading or saving the sheet does
  EXPECT_EQ(SheetTextString(t, sheets_[1]->namePool), "2/3");
  EXPECT_EQ(GetSheetTextSource(t, sheets_[1]->namePool), "\\SHT#/\\TOT#");
}

TEST_F(ProjectLinking, PlacingAndRemovingComponentsKeepsTheProjectsComponentTable) {
  const struct {
    uint8_t flags;
    bool registered;
  } rows[] = {{0, true}, {kComponentNetSymbol, false}, {kComponentPlainGraphic, false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(int(row.flags));
    SetProjectChangeFlags(0);
    symbol_.componentFlags[0] = row.flags;
    SheetComponent* c = PlaceSymbolOnSheet(sheets_[1], &symbol_, Point{100, 100}, PlacementOptions{});
    ASSERT_NE(c, nullptr);
    const uint16_t id = uint16_t(c->stored.componentId);
    const int32_t at = FindProjectComponent(2, id);
    EXPECT_EQ(at >= 0, row.registered);
    if (at >= 0) {
      const ProjectComponentEntry entry = gProject.sheets[2].components[size_t(at)];  // packed: compared by value
      EXPECT_EQ(uint32_t(entry.classId), 5u);
      EXPECT_EQ(int(entry.linkCode), 5);
      EXPECT_TRUE(gProject.changeFlags & kProjectComponentsChanged);
    }
    EXPECT_LT(FindProjectComponent(1, id), 0) << "only the sheet it stands on";
    SetProjectChangeFlags(0);
    RemoveComponentFromSheet(sheets_[1], c);
    EXPECT_LT(FindProjectComponent(2, id), 0);
    EXPECT_EQ((gProject.changeFlags & kProjectComponentsChanged) != 0, row.registered);
    DisposeSheetComponent(c);
  }
  EXPECT_TRUE(gProject.sheets[2].components.empty());
}

}  // namespace
