// Adding sheets to the open project from files and from open sheets, loading
// them and unloading them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Strings.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/design/DesignDatabase.h"
#include "schematic/database/eco/EcoCollect.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/project/ProjectSheets.h"
#include "tests/schematic/support/DesignSheets.h"
#include "tests/schematic/support/SheetFixtures.h"

class ProjectSheetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterSheetFileTypes();
    FSSpec project = Spec("p.SPR");
    ASSERT_TRUE(CreateProject(&project));
  }
  void TearDown() override {
    CloseProjectState();
    while (!OpenSheets().empty()) DisposeSheetRecord(OpenSheets().front());
  }
  FSSpec Spec(const std::string& name, const std::string& folder = "") {
    FSSpec spec;
    FSMakeFSSpec(folder.empty() ? scratch_.Path() : folder, name, &spec);
    return spec;
  }
  FSSpec SaveSheet(const std::string& name, uint32_t drawingNumber, const std::string& folder = "") {
    SheetRecord* sheet = sheet_fixture::BuildSmallSheet().sheet;
    sheet->stored.drawingNumber = drawingNumber;
    FSSpec spec = Spec(name, folder);
    EXPECT_TRUE(SafeSaveSchematic(sheet, &spec, false));
    DisposeSheetRecord(sheet);
    return spec;
  }
  std::string LastMessage() const {
    return presenter_.Messages().empty() ? "" : presenter_.Messages().back().request.text;
  }
  // The project's engineering change collected: the net names it finds used
  // more than once, sorted.
  static std::vector<std::string> NetNamesUsedTwice() {
    std::vector<std::string> twice;
    EcoCollectSink sink;
    sink.logLine = [&twice](std::string_view line, bool) {
      if (line.substr(0, std::strlen(kEcoRuleNetTwice)) == kEcoRuleNetTwice)
        twice.emplace_back(line.substr(std::strlen(kEcoRuleNetTwice)));
    };
    EcoContext state{};
    InitEcoContext(&state, kEcoWithPools);
    bool ruleErrors = false;
    EXPECT_EQ(CollectDesignStateForEco(nullptr, false, &state, &ruleErrors, sink), noErr);
    DisposeEcoContext(&state);
    std::sort(twice.begin(), twice.end());
    return twice;
  }
  // A sheet drawn on its own (sheet_fixture::AddWiredNamedParts: automatic
  // nets N1 to N9, nets D1 to D3 the person named, a GND net symbol), saved.
  FSSpec SaveSheetDrawnAlone(const std::string& name, uint32_t drawingNumber, uint8_t automaticNetFlags = 0) {
    SheetRecord* sheet = NewSheetRecord();
    sheet_fixture::AddWiredNamedParts(sheet, 10, 0);
    sheet->stored.drawingNumber = drawingNumber;
    for (SheetNet* net = sheet->firstNet; net; net = net->next)
      if (PoolStringOf(net->stored.name, sheet->namePool)[0] == 'N') net->stored.flags[0] |= automaticNetFlags;
    FSSpec spec = Spec(name);
    EXPECT_TRUE(SafeSaveSchematic(sheet, &spec, false));
    DisposeSheetRecord(sheet);
    return spec;
  }

  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
};

TEST_F(ProjectSheetsTest, FilesThatCannotBeAddedAreTold) {
  FSSpec good = SaveSheet("a.SCM", 1);
  testing_platform::WriteWholeFile(scratch_.File("junk.SCM"), "not a sheet at all");
  FSSpec junk = Spec("junk.SCM");
  AddSheetsFromFiles({junk});
  EXPECT_EQ(LastMessage(),
            "\"" + FSSpecPath(junk) + "\": Unable to add the file because it does not appear to be a Schematic Sheet.");
  EXPECT_EQ(ProjectSheetCount(), 0);
  // Several files: one message after them all. A file of a name already in
  // the project (from another folder) is not added.
  testing_platform::ScratchFolder other;
  FSSpec sameName = SaveSheet("a.SCM", 2, other.Path());
  size_t before = presenter_.Messages().size();
  AddSheetsFromFiles({good, junk, sameName});
  EXPECT_EQ(ProjectSheetCount(), 1);
  EXPECT_EQ(presenter_.Messages().size(), before + 1);
  EXPECT_EQ(LastMessage(), kSomeFilesNotAddedMessage);
  // The project file holds the sheet.
  CloseProjectState();
  FSSpec project = Spec("p.SPR");
  ASSERT_TRUE(OpenProject(&project, false));
  EXPECT_EQ(ProjectSheetCount(), 1);
}

TEST_F(ProjectSheetsTest, AnOpenSheetJoinsWithADrawingNumberOfItsOwn) {
  FSSpec first = SaveSheet("a.SCM", 7);
  AddSheetsFromFiles({first});
  FSSpec second = SaveSheet("b.SCM", 7);
  SheetRecord* open = OpenSchematicDocument(&second);
  ASSERT_NE(open, nullptr);
  ASSERT_TRUE(AddFileToProject(open));
  EXPECT_EQ(open->projectSheetNumber, 2);
  const uint32_t given = open->stored.drawingNumber;  // a packed field: compared through a copy
  EXPECT_NE(given, 7u);
  EXPECT_TRUE(SheetIsModified(open));
  EXPECT_EQ(gProject.sheets[2].sheet, open);
  // Another sheet of an existing name is refused.
  testing_platform::ScratchFolder other;
  FSSpec again = SaveSheet("b.SCM", 9, other.Path());
  SheetRecord* twin = OpenSchematicDocument(&again);
  ASSERT_NE(twin, nullptr);
  EXPECT_FALSE(AddFileToProject(twin));
  EXPECT_EQ(LastMessage(), kSheetNameInProjectMessage);
  EXPECT_EQ(ProjectSheetCount(), 2);
  gProject.sheets[2].sheet = nullptr;  // the open sheets go with the test
  open->projectSheetNumber = 0;
  open->firstPackage = open->lastPackage = open->firstPackageName = open->lastPackageName = 0;
}

TEST_F(ProjectSheetsTest, LoadingAndUnloadingKeepTheDatabase) {
  AddSheetsFromFiles({SaveSheet("a.SCM", 11), SaveSheet("b.SCM", 12)});
  ASSERT_EQ(ProjectSheetCount(), 2);
  // Sheet 2's file now carries sheet 1's drawing number: loaded, it gets a new one.
  SaveSheet("b.SCM", 11);
  SheetRecord* sheet = nullptr;
  ASSERT_EQ(LoadProjectSheet(2, &sheet), noErr);
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->projectSheetNumber, 2);
  EXPECT_EQ(sheet->firstPackage, gProject.firstPackage);
  const uint32_t loaded = sheet->stored.drawingNumber;  // a packed field: compared through a copy
  EXPECT_NE(loaded, 11u);
  EXPECT_EQ(gProject.sheets[2].drawingNumber, loaded);
  SheetRecord* again = nullptr;
  EXPECT_EQ(LoadProjectSheet(2, &again), noErr);
  EXPECT_EQ(again, sheet);
  // Unloaded without touching the database: the changed sheet waits.
  ASSERT_TRUE(CloseProjectSheets(2, kCloseDiscarding | kCloseKeepDatabase));
  EXPECT_EQ(gProject.sheets[2].sheet, nullptr);
  EXPECT_TRUE(gProject.settings.flags & kProjectSheetsWaiting);
  EXPECT_EQ(gProject.sheetsToAnalyse[0], 0x40);
  // The next unload brings it up to date.
  ASSERT_TRUE(CloseProjectSheets(0, kCloseDiscarding));
  EXPECT_EQ(gProject.sheetsToAnalyse[0], 0);
  EXPECT_FALSE(gProject.settings.flags & kProjectSheetsWaiting);
  // A sheet whose file is gone is not loaded.
  std::remove(scratch_.File("a.SCM").c_str());
  EXPECT_EQ(LoadProjectSheet(1, &sheet), 995);
}

TEST_F(ProjectSheetsTest, TheDesignDatabaseLoadsSheetsItCollectsAndClosesThemAgain) {
  AddSheetsFromFiles({SaveSheet("a.SCM", 11), SaveSheet("b.SCM", 12)});
  ASSERT_EQ(ProjectSheetCount(), 2);
  SheetRecord* shown = nullptr;
  ASSERT_EQ(LoadProjectSheet(2, &shown), noErr);
  InstallDesignSheetHooks();
  DesignDatabase db;
  ASSERT_EQ(BuildDesignDatabase(nullptr, false, nullptr, &db), noErr);
  // Both sheets' R1 (the small sheet's package) are components of their own.
  EXPECT_EQ(db.components.size(), 2u);
  EXPECT_EQ(gProject.sheets[1].sheet, nullptr) << "loaded for the collection, closed again";
  EXPECT_EQ(gProject.sheets[2].sheet, shown) << "a sheet that was loaded stays";
  DisposeDesignDatabase(&db);
  gSchematicDatabaseHooks.loadDesignSheet = nullptr;
  gSchematicDatabaseHooks.closeDesignSheet = nullptr;
}

TEST_F(ProjectSheetsTest, APackageChangedWhileItsSheetWasNotLoadedIsWrittenIntoItAtLoad) {
  AddSheetsFromFiles({SaveSheet("a.SCM", 11), SaveSheet("b.SCM", 12)});
  ASSERT_EQ(ProjectSheetCount(), 2);
  // Sheet 2's package is given designator R9 while no sheet is loaded:
  // its component is marked to be refreshed.
  Handle package = gProject.firstPackage;
  while (package && SectionSheet(PackageOf(package)->sections, 0) != 2) package = PackageOf(package)->next;
  ASSERT_NE(package, Handle(0));
  const std::string fields = "RES\tR9";
  SetHandleSize(PackageOf(package)->packageFields, Size(fields.size()));
  std::memcpy(HandleData(PackageOf(package)->packageFields), fields.data(), fields.size());
  gCurrentSheet = nullptr;
  ASSERT_EQ(AttachPackageSections(package, true, false), noErr);
  const uint16_t id = SectionComponentId(PackageOf(package)->sections, 0);
  EXPECT_TRUE(TestProjectComponentFlag(2, id, kComponentRefreshPackageTexts));
  SheetRecord* first = nullptr;
  SheetRecord* second = nullptr;
  ASSERT_EQ(LoadProjectSheet(1, &first), noErr);
  ASSERT_EQ(LoadProjectSheet(2, &second), noErr);
  EXPECT_EQ(GetSheetComponentRefDes(first->firstComponent, first, false), "R1");
  EXPECT_FALSE(SheetIsModified(first));
  EXPECT_EQ(GetSheetComponentRefDes(second->firstComponent, second, false), "R9");
  EXPECT_TRUE(SheetIsModified(second));
  EXPECT_FALSE(TestProjectComponentFlag(2, id, kComponentRefreshPackageTexts));
  ASSERT_TRUE(CloseProjectSheets(0, kCloseDiscarding | kCloseKeepDatabase));
}

TEST_F(ProjectSheetsTest, TheEditorsSheetsNameComponentsAndNetsOverTheWholeProject) {
  // Both sheets hold R1 on net NET1.
  AddSheetsFromFiles({SaveSheet("a.SCM", 11), SaveSheet("b.SCM", 12)});
  ASSERT_EQ(ProjectSheetCount(), 2);
  InstallDesignSheetHooks();
  StringToPStr("NET", gProject.documentPrefs);
  SheetRecord* first = nullptr;
  SheetRecord* second = nullptr;
  ASSERT_EQ(LoadProjectSheet(1, &first), noErr);
  ASSERT_EQ(LoadProjectSheet(2, &second), noErr);
  sheet_fixture::AddText(first, kTextRefDes, "R2", 77);
  EXPECT_EQ(MakeAutoSheetRefDes(second, "R"), "R3") << "R2 stands on sheet 1";
  EXPECT_EQ(MakeAutoSheetNetName(second), "NET2");
  // A component placed on sheet 2 joins sheet 2's table of the project.
  LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol("AMP", 1, 9);
  ComputeSymbolBounds(&symbol);
  SheetComponent* c = PlaceSymbolOnSheet(second, &symbol, Point{200, 200}, PlacementOptions{});
  DisposeLibrarySymbol(&symbol);
  ASSERT_NE(c, nullptr);
  const int32_t at = FindProjectComponent(2, uint16_t(c->stored.componentId));
  ASSERT_GE(at, 0);
  const uint32_t classId = gProject.sheets[2].components[size_t(at)].classId;  // a packed field: no reference
  EXPECT_EQ(classId, 9u);
  // Sheet 1 unloaded: its package's R1 still counts, its loose R2 no more.
  ASSERT_TRUE(CloseProjectSheets(1, kCloseDiscarding | kCloseKeepDatabase));
  EXPECT_EQ(MakeAutoSheetRefDes(second, "R"), "R2");
  ASSERT_TRUE(CloseProjectSheets(0, kCloseDiscarding | kCloseKeepDatabase));
  gSchematicDatabaseHooks.loadDesignSheet = nullptr;
  gSchematicDatabaseHooks.closeDesignSheet = nullptr;
}

// Two sheets drawn on their own, each with automatic nets N1 to N9, person
// named nets D1 to D3 and a GND net symbol. The second, joining the project
// from its file or from its open window, gives its automatic names the next
// numbers the project has free (N10 to N18), its labels with them, and is
// left loaded to be saved; the first is only read. The names the person gave
// stay, and so does the net symbol's: the project's engineering change then
// finds only the person's names used twice.
TEST_F(ProjectSheetsTest, ASheetJoiningRenumbersTheAutomaticNetNamesAnotherSheetHas) {
  auto sorted = [](std::vector<std::string> names) {
    std::sort(names.begin(), names.end());
    return names;
  };
  auto automatic = [](int32_t from) {
    std::vector<std::string> names;
    for (int32_t n = from; n < from + 9; ++n) names.push_back("N" + std::to_string(n));
    return names;
  };
  const std::vector<std::string> given = {"D1", "D2", "D3"};
  for (bool fromWindow : {false, true}) {
    SCOPED_TRACE(fromWindow ? "from its open window" : "from its file");
    const std::string road = fromWindow ? "w" : "f";
    CloseProjectState();
    FSSpec project = Spec(road + ".SPR");
    ASSERT_TRUE(CreateProject(&project));
    StringToPStr("N", gProject.documentPrefs);
    const FSSpec a = SaveSheetDrawnAlone(road + "a.SCM", 11), b = SaveSheetDrawnAlone(road + "b.SCM", 12);
    AddSheetsFromFiles({a});
    SheetRecord* second = nullptr;
    if (fromWindow) {
      second = OpenSchematicDocument(&b);
      ASSERT_NE(second, nullptr);
      ASSERT_TRUE(AddFileToProject(second));
    } else {
      AddSheetsFromFiles({b});
      second = gProject.sheets[2].sheet;
      ASSERT_NE(second, nullptr) << "renumbered, it stays loaded to be saved";
    }
    EXPECT_TRUE(SheetIsModified(second));
    EXPECT_EQ(gProject.sheets[1].sheet, nullptr) << "the other sheet is read, not loaded";
    std::vector<std::string> nets, labels;
    for (const SheetNet* net = WalkSheetNets(second); net; net = net->next)
      nets.push_back(PoolStringOf(net->stored.name, second->namePool));
    for (const SheetText* t = WalkSheetTexts(second); t; t = t->next)
      if (t->stored.textKind == kTextNetLabel) labels.push_back(SheetTextString(t, second->namePool));
    std::vector<std::string> named = automatic(10);
    named.insert(named.end(), given.begin(), given.end());
    EXPECT_EQ(sorted(labels), sorted(named));
    named.push_back("GND");
    EXPECT_EQ(sorted(nets), sorted(named));
    // The project's engineering change: only the names the person gave twice.
    InstallDesignSheetHooks();
    EXPECT_EQ(NetNamesUsedTwice(), given);
    gSchematicDatabaseHooks.loadDesignSheet = nullptr;
    gSchematicDatabaseHooks.closeDesignSheet = nullptr;
    if (fromWindow) {  // the open sheet goes with the test
      gProject.sheets[2].sheet = nullptr;
      second->projectSheetNumber = 0;
      second->firstPackage = second->lastPackage = second->firstPackageName = second->lastPackageName = 0;
    } else {
      ASSERT_TRUE(CloseProjectSheets(0, kCloseDiscarding | kCloseKeepDatabase));
    }
  }
}

// Two sheets of a project, each with an automatic name the other has: both
// drawn on their own with automatic nets N1 to N9 (the second's renumbering
// as it joined thrown away with its changes, as when it is purged without
// saving, or its file drawn again outside the project); or the second's N5
// joined to the other sheets, linked by an off-page connector or named by a
// net symbol. Whenever the sheets come together, whichever of them are
// loaded (the lists' build behind an engineering change, or Load all
// sheets), the later sheet gives way to the earlier, and a sheet to a net
// joined by name: its names take the next numbers free, its labels with
// them, and it is left loaded and marked changed to be saved; the other
// keeps its names and stays as it was. Only the names the person gave twice
// are refused, and the sheets come together again without a change.
TEST_F(ProjectSheetsTest, SheetsComingTogetherGiveUpTheAutomaticNamesAnotherSheetHolds) {
  enum class Second { kDrawnAlone, kLinkedN5, kSymbolN5 };
  using Names = std::pair<std::vector<std::string>, std::vector<std::string>>;  // nets, labels
  auto numbered = [](std::vector<int32_t> numbers) {
    std::vector<std::string> names;
    for (int32_t n : numbers) names.push_back("N" + std::to_string(n));
    return names;
  };
  const std::vector<std::string> alone = numbered({1, 2, 3, 4, 5, 6, 7, 8, 9});
  const Names aloneNames{alone, alone},
      movedNames{numbered({10, 11, 12, 13, 14, 15, 16, 17, 18}), numbered({10, 11, 12, 13, 14, 15, 16, 17, 18})},
      n5MovedNames{numbered({1, 2, 3, 4, 6, 7, 8, 9, 10}), numbered({1, 2, 3, 4, 6, 7, 8, 9, 10})}, n5Names{{"N5"}, {}};
  enum Loaded { kNone = 0, kFirst = 1, kSecond = 2 };
  struct Row {
    const char* what;
    Second second;
    int loaded;    // before the sheets come together
    bool loadAll;  // Load all sheets, else the lists' build
    int32_t givesWay;
    Names first, secondNames;
  };
  const std::vector<Row> rows = {
      {"lists, none loaded", Second::kDrawnAlone, kNone, false, 2, aloneNames, movedNames},
      {"lists, second loaded", Second::kDrawnAlone, kSecond, false, 2, aloneNames, movedNames},
      {"lists, first loaded", Second::kDrawnAlone, kFirst, false, 2, aloneNames, movedNames},
      {"Load all sheets", Second::kDrawnAlone, kNone, true, 2, aloneNames, movedNames},
      {"lists, N5 linked", Second::kLinkedN5, kNone, false, 1, n5MovedNames, n5Names},
      {"lists, N5 a net symbol's", Second::kSymbolN5, kNone, false, 1, n5MovedNames, n5Names},
      {"Load all sheets, N5 a net symbol's", Second::kSymbolN5, kNone, true, 1, n5MovedNames, n5Names},
  };
  // Sheet s's automatic net names and its labels of them (from memory, else
  // from its file), in order of number.
  auto automaticNames = [](int32_t s) {
    SheetRecord* read = nullptr;
    const SheetRecord* sheet = gProject.sheets[size_t(s)].sheet;
    if (!sheet) {
      FSSpec spec;
      if (!GetProjectSheetFileSpec(s, &spec) || OpenSchematicFile(&spec, 0, &read) != noErr)
        return Names{{"unreadable"}, {}};
      sheet = read;
    }
    auto automatic = [](const std::string& name) {
      return name.size() > 1 && name[0] == 'N' && std::isdigit(static_cast<unsigned char>(name[1]));
    };
    Names names;
    for (const SheetNet* net = WalkSheetNets(sheet); net; net = net->next)
      if (std::string name = PoolStringOf(net->stored.name, sheet->namePool); automatic(name))
        names.first.push_back(name);
    for (const SheetText* t = WalkSheetTexts(sheet); t; t = t->next)
      if (std::string name = SheetTextString(t, sheet->namePool);
          t->stored.textKind == kTextNetLabel && automatic(name))
        names.second.push_back(name);
    if (read) DisposeSheetRecord(read);
    for (auto* list : {&names.first, &names.second})
      std::sort(list->begin(), list->end(), [](const std::string& x, const std::string& y) {
        return std::stoi(x.substr(1)) < std::stoi(y.substr(1));
      });
    return names;
  };
  const std::vector<std::string> given = {"D1", "D2", "D3"};
  InstallDesignSheetHooks();
  // A row that stops early leaves the others to run.
  auto run = [&](const Row& row, size_t i) {
    const std::string stem = "t" + std::to_string(i);
    CloseProjectState();
    FSSpec project = Spec(stem + ".SPR");
    ASSERT_TRUE(CreateProject(&project));
    StringToPStr("N", gProject.documentPrefs);
    FSSpec second = Spec(stem + "b.SCM");
    if (row.second == Second::kDrawnAlone) {
      second = SaveSheetDrawnAlone(stem + "b.SCM", 12);
    } else if (row.second == Second::kSymbolN5) {
      ASSERT_TRUE(design_test::SaveSpanningSheet(second, 12, "R1", "R2", "N5", true));
    } else {
      ASSERT_TRUE(design_test::SaveLinkSheet(second, 12, "R1", design_test::LinkShape::kAtConnector, true));
      SheetRecord* sheet = nullptr;
      ASSERT_EQ(OpenSchematicFile(&second, 0, &sheet), noErr);
      Str255 name;
      StringToPStr("N5", name);
      SetSheetNetName(sheet->firstNet, sheet->namePool, name);
      ASSERT_TRUE(SafeSaveSchematic(sheet, &second, false));
      DisposeSheetRecord(sheet);
    }
    AddSheetsFromFiles({SaveSheetDrawnAlone(stem + "a.SCM", 11), second});
    ASSERT_EQ(ProjectSheetCount(), 2);
    ASSERT_TRUE(CloseProjectSheets(0, kCloseDiscarding));
    ASSERT_EQ(automaticNames(2).first, row.second == Second::kDrawnAlone ? alone : std::vector<std::string>{"N5"});
    SheetRecord* loaded = nullptr;
    for (int32_t s : {1, 2})
      if (row.loaded & s) {
        ASSERT_EQ(LoadProjectSheet(s, &loaded), noErr);
      }
    if (row.loadAll) {
      LoadAllProjectSheets();
    } else {
      EXPECT_EQ(NetNamesUsedTwice(), row.second == Second::kDrawnAlone ? given : std::vector<std::string>{});
    }
    const int32_t keeps = 3 - row.givesWay;
    const SheetRecord* renamed = gProject.sheets[size_t(row.givesWay)].sheet;
    ASSERT_NE(renamed, nullptr) << "loaded, to be saved";
    EXPECT_TRUE(SheetIsModified(renamed));
    const SheetRecord* kept = gProject.sheets[size_t(keeps)].sheet;
    EXPECT_EQ(kept != nullptr, row.loadAll || (row.loaded & keeps));
    if (kept) {
      EXPECT_FALSE(SheetIsModified(kept));
    }
    for (int32_t again = 0; again < 2; ++again) {
      if (again) {
        EXPECT_EQ(NetNamesUsedTwice(), row.second == Second::kDrawnAlone ? given : std::vector<std::string>{})
            << "together again";
      }
      EXPECT_EQ(automaticNames(1), row.first);
      EXPECT_EQ(automaticNames(2), row.secondNames);
    }
  };
  for (size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].what);
    run(rows[i], i);
    ASSERT_TRUE(CloseProjectSheets(0, kCloseDiscarding | kCloseKeepDatabase));
  }
  gSchematicDatabaseHooks.loadDesignSheet = nullptr;
  gSchematicDatabaseHooks.closeDesignSheet = nullptr;
}

TEST_F(ProjectSheetsTest, ALoadedSheetsTitleBlockShowsItsPlaceInTheProject) {
  InstallDesignSheetHooks();
  // A sheet read expands its title block again through the hook the circuit
  // editor installs at start-up: installed here, so that the case does not
  // rely on one run before it.
  auto* const refresh = gSchematicDatabaseHooks.refreshTitleBlockTexts;
  gSchematicDatabaseHooks.refreshTitleBlockTexts = RefreshTitleBlockTexts;
  SheetRecord* sheet = sheet_fixture::BuildSmallSheet().sheet;
  sheet->stored.drawingNumber = 12;
  SheetText* t = sheet_fixture::AddText(sheet, kTextLoose, "Sheet \\SHT# of \\TOT#", 0);
  ExpandTitleFieldText(sheet, t);
  ASSERT_EQ(SheetTextString(t, sheet->namePool), "Sheet 1 of 1") << "outside the project";
  FSSpec b = Spec("b.SCM");
  ASSERT_TRUE(SafeSaveSchematic(sheet, &b, false));
  DisposeSheetRecord(sheet);
  AddSheetsFromFiles({SaveSheet("a.SCM", 11), b, SaveSheet("c.SCM", 13)});
  ASSERT_EQ(ProjectSheetCount(), 3);
  SheetRecord* second = nullptr;
  ASSERT_EQ(LoadProjectSheet(2, &second), noErr);
  SheetText* shown = second->firstText;
  while (shown && shown->stored.textKind != kTextLoose) shown = shown->next;
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(SheetTextString(shown, second->namePool), "Sheet 2 of 3");
  EXPECT_EQ(GetSheetTextSource(shown, second->namePool), "Sheet \\SHT# of \\TOT#");
  ASSERT_TRUE(CloseProjectSheets(0, kCloseDiscarding | kCloseKeepDatabase));
  gSchematicDatabaseHooks.loadDesignSheet = nullptr;
  gSchematicDatabaseHooks.closeDesignSheet = nullptr;
  gSchematicDatabaseHooks.refreshTitleBlockTexts = refresh;
}
