// The project database and the project file: sheets added from their files,
// the file written whole through the safe writer and read back without a new
// analysis, a moved project, removing and moving sheets, and the reader's
// checks of what it takes from a file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "kit/BitStrings.h"
#include "kit/ByteOrder.h"
#include "kit/DataStream.h"
#include "kit/ElementArray.h"
#include "kit/RecordFile.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/database/records/ProjectLink.h"
#include "tests/schematic/support/SheetFixtures.h"

using namespace sheet_fixture;
using testing_platform::ReadWholeFile;
using testing_platform::WriteWholeFile;

class Project : public ::testing::Test {
 protected:
  void SetUp() override { RegisterSheetFileTypes(); }
  void TearDown() override { CloseProjectState(); }

  FSSpec Spec(const std::string& name, const std::string& folder = "") {
    FSSpec spec;
    FSMakeFSSpec(folder.empty() ? scratch_.Path() : folder, name, &spec);
    return spec;
  }
  // The small sheet saved under the name with its own drawing number; its
  // net linked to the other sheets when asked.
  FSSpec SaveSheet(const std::string& name, uint32_t drawingNumber, bool linkedNet = false) {
    SheetRecord* sheet = BuildSmallSheet().sheet;
    sheet->stored.drawingNumber = drawingNumber;
    if (linkedNet) sheet->firstNet->stored.flags[0] |= kNetLinked;
    FSSpec spec = Spec(name);
    EXPECT_TRUE(SafeSaveSchematic(sheet, &spec, false));
    DisposeSheetRecord(sheet);
    return spec;
  }
  // A project of the sheets, written and closed.
  FSSpec MakeProject(int32_t sheets) {
    FSSpec project = Spec("design.SPR");
    EXPECT_TRUE(CreateProject(&project));
    for (int32_t i = 1; i <= sheets; ++i) {
      FSSpec sheet = SaveSheet("sheet" + std::to_string(i) + ".SCM", 100 + i, i % 2 == 0);
      int32_t s = 0;
      EXPECT_EQ(AddSheetToProject(&sheet, nullptr, &s), noErr);
      EXPECT_EQ(s, i);
    }
    EXPECT_EQ(UpdateProjectFile(), noErr);
    CloseProjectState();
    return project;
  }
  // The database as text, for comparing two states of it.
  static std::string Describe() {
    std::string out;
    for (int32_t s = 1; s <= ProjectSheetCount(); ++s) {
      const ProjectSheet& sheet = gProject.sheets[size_t(s)];
      out += "sheet " + std::string(sheet.name) + " " + std::to_string(sheet.drawingNumber) + " " +
             std::to_string(sheet.saveCount) + ":";
      for (const ProjectComponentEntry& c : sheet.components)
        out += " " + std::to_string(c.linkCode) + "/" + std::to_string(c.componentId) + "/" + std::to_string(c.classId);
      out += "\n";
    }
    for (const ProjectNet& net : gProject.nets) {
      out += "net " + net.name + " bus " + std::to_string(net.bus) + " sheets";
      for (int32_t n = 0; n < int32_t(net.sheets.size()) * 8; ++n)
        if (BitTst(net.sheets.data(), n)) out += " " + std::to_string(n);
      out += "\n";
    }
    for (const ProjectBus& bus : gProject.buses) {
      out += "bus " + bus.name + " sheets";
      for (int32_t n = 0; n < int32_t(bus.sheets.size()) * 8; ++n)
        if (BitTst(bus.sheets.data(), n)) out += " " + std::to_string(n);
      out += "\n";
    }
    for (Handle p = gProject.firstPackage; p; p = PackageOf(p)->next) {
      out += "package";
      for (int32_t k = 0; k < PackageOf(p)->sectionCount; ++k)
        out += " " + std::to_string(SectionSheet(PackageOf(p)->sections, k)) + ":" +
               std::to_string(SectionComponentId(PackageOf(p)->sections, k));
      out += "\n";
    }
    return out;
  }

  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
};

namespace {

// ---- Record images built by hand ----

std::string RecordData(const std::string& image, uint8_t kind) {
  Handle h = NewHandle(int32_t(image.size()));
  std::memcpy(HandleData(h), image.data(), image.size());
  StreamRef s = nullptr;
  OpenStream(kStreamBlock, int32_t(h), &s);
  RecordFile rf;
  std::string data;
  if (OpenRecordFileOnStream(s, true, &rf) == noErr) {
    int32_t position = 0, size = 0;
    if (FindRecordById(&rf, kind, &position, &size, true) == noErr && position) {
      Handle out = 0;
      ReadRecordHandle(&rf, position, &out);
      data.assign(HandleData(out), size_t(GetHandleSize(out)));
      DisposeHandle(out);
    }
    CloseRecordFile(&rf, false);
  }
  DisposeHandle(h);
  return data;
}

// The image with the data of the record of that kind replaced (and another
// record of the kind appended when asked).
std::string ReplaceRecord(const std::string& image, uint8_t kind, const std::string& data, bool addCopy = false) {
  Handle h = NewHandle(int32_t(image.size()));
  std::memcpy(HandleData(h), image.data(), image.size());
  StreamRef s = nullptr;
  OpenStream(kStreamBlock, int32_t(h), &s);
  RecordFile rf;
  EXPECT_EQ(OpenRecordFileOnStream(s, false, &rf), noErr);
  int32_t position = 0, size = 0;
  EXPECT_EQ(FindRecordById(&rf, kind, &position, &size, true), noErr);
  if (!addCopy) {
    EXPECT_EQ(FreeRecord(&rf, position), noErr);
  }
  EXPECT_EQ(WriteRecordById(&rf, kind, int32_t(data.size()), data.data(), &position), noErr);
  CloseRecordFile(&rf, false);
  std::string out(HandleData(h), size_t(GetHandleSize(h)));
  DisposeHandle(h);
  return out;
}

// An element array of `count` records of the size, in its stored form.
std::string StoredTable(int32_t elementSize, const std::vector<std::string>& records) {
  ElementArray array = NewElementArray(0, elementSize, -1, 0);
  for (const std::string& r : records) {
    void* record = nullptr;
    AddElement(array, &record);
    std::memset(record, 0, size_t(elementSize));
    std::memcpy(record, r.data(), std::min(r.size(), size_t(elementSize)));
  }
  Handle h = NewHandle(0);
  StreamRef s = nullptr;
  OpenStream(kStreamBlock, int32_t(h), &s);
  WriteElementArray(array, s, nullptr);
  FlushStream(s, false);
  std::string out(HandleData(h), size_t(GetStreamLength(s)));
  CloseStream(s);
  DisposeHandle(h);
  DisposeElementArray(array);
  return out;
}

std::string Le32(uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }

}  // namespace

TEST_F(Project, ReopenedProjectIsReadAsStoredAndRebuiltOnDemand) {
  FSSpec project = MakeProject(3);
  ASSERT_TRUE(OpenProject(&project, false));
  std::string stored = Describe();
  EXPECT_EQ(ProjectSheetCount(), 3);
  EXPECT_NE(stored.find("net NET1 bus 0 sheets 1 2 3 5"), std::string::npos) << stored;
  EXPECT_NE(stored.find("bus BUS:1 sheets 0 1 2"), std::string::npos) << stored;
  EXPECT_NE(stored.find("package 1:1\npackage 2:1\npackage 3:1"), std::string::npos) << stored;
  EXPECT_EQ(gProject.changeFlags, 0);
  CloseProjectState();

  // A sheet changed behind the project's back without a new save count is
  // not seen by an open that reads the database: it was not analysed again.
  SheetRecord* sheet = nullptr;
  FSSpec second = Spec("sheet2.SCM");
  ASSERT_EQ(OpenSchematicFile(&second, 0, &sheet), noErr);
  sheet->firstComponent->stored.classId = 99;
  std::string bytes = WriteSheetBytes(sheet);
  DisposeSheetRecord(sheet);
  WriteWholeFile(FSSpecPath(second), bytes);
  ASSERT_TRUE(OpenProject(&project, false));
  EXPECT_EQ(Describe(), stored);
  CloseProjectState();
  // A forced rebuild analyses every sheet from its file.
  ASSERT_TRUE(OpenProject(&project, true));
  EXPECT_NE(Describe().find("5/1/99"), std::string::npos) << Describe();
  EXPECT_EQ(gProject.changeFlags, kProjectAllChanged);
}

TEST_F(Project, MovedProjectFindsItsSheetsBesideIt) {
  MakeProject(2);
  testing_platform::ScratchFolder other;
  for (const char* name : {"design.SPR", "sheet1.SCM", "sheet2.SCM"})
    WriteWholeFile(other.File(name), ReadWholeFile(scratch_.File(name)));
  for (const char* name : {"sheet1.SCM", "sheet2.SCM"}) std::remove(scratch_.File(name).c_str());
  FSSpec moved = Spec("design.SPR", other.Path());
  ASSERT_TRUE(OpenProject(&moved, false));
  EXPECT_TRUE(presenter_.Messages().empty());
  for (int32_t s = 1; s <= 2; ++s) EXPECT_EQ(gProject.sheets[size_t(s)].folder, other.Path());
  EXPECT_TRUE(gProject.changeFlags & kProjectSheetsChanged);
  EXPECT_EQ(UpdateProjectFile(), noErr);
  CloseProjectState();
  ASSERT_TRUE(OpenProject(&moved, false));
  EXPECT_EQ(gProject.changeFlags, 0);
}

TEST_F(Project, RemovingASheetRenumbersEverything) {
  MakeProject(4);
  FSSpec project = Spec("design.SPR");
  ASSERT_TRUE(OpenProject(&project, false));
  RemoveProjectSheetEntry(2);
  EXPECT_EQ(ProjectSheetCount(), 3);
  EXPECT_STREQ(gProject.sheets[2].name, "sheet3.SCM");
  std::string after = Describe();
  // Sheets 3 and 4 became 2 and 3: link codes 5 and 7, package codes,
  // net bits (sheet 4's linked pair 6, 7 becomes 4, 5) and bus bits.
  EXPECT_NE(after.find("sheet sheet3.SCM 103 1: 5/1/7"), std::string::npos) << after;
  EXPECT_NE(after.find("sheet sheet4.SCM 104 1: 7/1/7"), std::string::npos) << after;
  EXPECT_NE(after.find("package 1:1\npackage 2:1\npackage 3:1\n"), std::string::npos) << after;
  EXPECT_NE(after.find("net NET1 bus 0 sheets 1 3 4 5"), std::string::npos) << after;
  EXPECT_NE(after.find("bus BUS:1 sheets 0 1 2\n"), std::string::npos) << after;
  EXPECT_EQ(gProject.changeFlags, kProjectAllChanged);
  // Written and read back the same.
  ASSERT_EQ(UpdateProjectFile(), noErr);
  CloseProjectState();
  ASSERT_TRUE(OpenProject(&project, false));
  EXPECT_EQ(Describe(), after);
}

TEST_F(Project, MovingASheetRotatesItsNumbers) {
  MakeProject(4);
  FSSpec project = Spec("design.SPR");
  ASSERT_TRUE(OpenProject(&project, false));
  MoveProjectSheet(4, 2);  // sheet 4 (net linked) becomes 2; 2 and 3 move down
  std::vector<std::string> names;
  for (int32_t s = 1; s <= 4; ++s) names.push_back(gProject.sheets[size_t(s)].name);
  EXPECT_EQ(names, (std::vector<std::string>{"sheet1.SCM", "sheet4.SCM", "sheet2.SCM", "sheet3.SCM"}));
  std::string after = Describe();
  // Linked on old 2 and 4, now on 3 and 2: pairs (2,3) and (4,5).
  EXPECT_NE(after.find("net NET1 bus 0 sheets 1 2 3 4 5 7"), std::string::npos) << after;
  EXPECT_NE(after.find("sheet sheet4.SCM 104 1: 5/1/7"), std::string::npos) << after;
  EXPECT_EQ(gProject.selectedRow, 2);
}

TEST_F(Project, NetsOfOneNameStandInBusOrderAndLeaveWithTheirLastSheet) {
  FSSpec project = Spec("p.SPR");
  SetUpProjectState(project);
  gProject.sheets.resize(4);
  RegisterProjectNet("A", 2, 1, false);
  RegisterProjectNet("A", -1, 1, true);
  RegisterProjectNet("A", 0, 1, false);
  int32_t first = 0;
  for (int32_t bus : {-1, 0, 2}) {
    int32_t i = FindProjectNet("A", bus, &first);
    ASSERT_GE(i, 0);
    EXPECT_EQ(gProject.nets[size_t(i)].bus, bus);
    EXPECT_EQ(i, bus == -1 ? 0 : bus == 0 ? 1 : 2);
  }
  EXPECT_LT(FindProjectNet("A", 1, &first), 0);
  // Linked on sheets 1 and 3: one entry with both pairs.
  RegisterProjectNet("B", -1, 3, true);
  RegisterProjectNet("B", -1, 1, true);
  int32_t b = FindProjectNet("B", -1, &first);
  EXPECT_TRUE(NetUsedOnSheet(b, 1) && NetUsedOnSheet(b, 3) && ProjectNetSheetState(b, 0));
  UnregisterProjectNetName("B", -1, 1);
  b = FindProjectNet("B", -1, &first);
  ASSERT_GE(b, 0);
  EXPECT_FALSE(NetUsedOnSheet(b, 1));
  EXPECT_TRUE(NetUsedOnSheet(b, 3));
  UnregisterProjectNetName("B", -1, 3);
  EXPECT_LT(FindProjectNet("B", -1, &first), 0);
}

TEST_F(Project, SheetSetsGrowWithTheSheetCount) {
  SetUpProjectState(Spec("p.SPR"));
  struct Case {
    int32_t sheets, netBytes, busBytes;
  } cases[] = {{1, 16, 16}, {64, 16, 16}, {128, 32, 16}, {200, 52, 28}};
  for (const Case& c : cases) {
    gProject.sheets.resize(size_t(c.sheets) + 1);
    EXPECT_EQ(ProjectBitSetSize(true), c.netBytes) << c.sheets;
    EXPECT_EQ(ProjectBitSetSize(false), c.busBytes) << c.sheets;
  }
}

TEST_F(Project, NoWayOfAddingGoesPastTheSheetLimit) {
  FSSpec sheet = SaveSheet("one.SCM", 5);
  SetUpProjectState(Spec("p.SPR"));
  gProject.sheets.resize(size_t(kMaxProjectSheets) + 1);
  int32_t s = 0;
  EXPECT_EQ(AddSheetToProject(&sheet, nullptr, &s), kErrProjectFull);
  EXPECT_EQ(ProjectSheetCount(), kMaxProjectSheets);
  // Nor does a file that claims more.
  gProject.sheets.resize(1);
}

TEST_F(Project, SheetNamesMustNameAFileOfTheProjectFolder) {
  struct Case {
    const char* name;
    bool good;
  } cases[] = {
      {"main.SCM", true},         {"../outside.SCM", false}, {"..", false}, {".", false}, {"sub/x.SCM", false},
      {"back\\slash.SCM", false}, {"tab\tname.SCM", false},  {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckProjectSheetName(c.name).empty(), c.good) << c.name;
  EXPECT_TRUE(CheckProjectSheetName(std::string(69, 'a')).empty());
  EXPECT_EQ(CheckProjectSheetName(std::string(70, 'a')),
            "The name of \"" + std::string(70, 'a') + "\" is too long for a project (at most 69 characters).");
  // A file of such a name is not added.
  SetUpProjectState(Spec("p.SPR"));
  FSSpec longName = Spec(std::string(70, 'b'));
  int32_t s = 0;
  EXPECT_EQ(AddSheetToProject(&longName, nullptr, &s), kErrProjectSheetName);
  EXPECT_EQ(ProjectSheetCount(), 0);
}

// Sheet tables written by hand: names as a crafted or older file holds them.
TEST_F(Project, CraftedSheetEntriesAreRefusedAsDamaged) {
  FSSpec project = MakeProject(1);
  const std::string image = ReadWholeFile(FSSpecPath(project));
  auto entry = [](const std::string& nameBytes) {
    std::string e(104, '\0');
    e.replace(0, std::min<size_t>(nameBytes.size(), 104), nameBytes.substr(0, 104));
    return e;
  };
  auto settingsOfVersion = [&](uint16_t version) {
    std::string data = RecordData(image, kProjectSettingsRecord);
    std::memcpy(data.data(), &version, 2);
    return data;
  };
  struct Case {
    const char* shows;
    std::string entryBytes;
    uint16_t version;
    const char* reason;
  } cases[] = {
      {"a name into the parent folder", entry(std::string("../../etc/x.SCM") + '\0'), 864,
       "a sheet name is not a file of the project's folder"},
      {"a name with a separator", entry(std::string("sub/x.SCM") + '\0'), 864,
       "a sheet name is not a file of the project's folder"},
      {"a name without its zero", entry(std::string(70, 'n')), 864, "a sheet name has no terminating zero"},
      {"an older name whose length byte runs past the field",
       entry(std::string(6, '\0') + char(200) + std::string(63, 'o')), 863, "a sheet name runs past its field"},
      {"an older name of 64 characters", entry(std::string(6, '\0') + char(64) + std::string(63, 'o')), 863,
       "a sheet name runs past its field"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    std::string table = StoredTable(104, {std::string(104, '\0'), c.entryBytes}) + Le32(0xFFFFFFFF);
    std::string crafted = ReplaceRecord(image, kProjectSheetTableRecord, table);
    crafted = ReplaceRecord(crafted, kProjectSettingsRecord, settingsOfVersion(c.version));
    WriteWholeFile(FSSpecPath(project), crafted);
    size_t before = presenter_.Messages().size();
    EXPECT_FALSE(OpenProject(&project, false));
    EXPECT_FALSE(gProject.open);
    EXPECT_STREQ(ProjectDamageReason(), c.reason);
    ASSERT_EQ(presenter_.Messages().size(), before + 1);
    EXPECT_EQ(presenter_.Messages().back().request.text,
              "\"" + FSSpecPath(project) + "\" could not be opened. " + kProjectDamagedMessage);
  }
  // An older name that fits is taken as a C string.
  std::string older = entry(std::string(6, '\0') + char(10) + "sheet1.SCM");
  std::memcpy(older.data() + 74, "\x65\0\0\0\x01\0\0\0", 8);
  std::string table = StoredTable(104, {std::string(104, '\0'), older}) + Le32(0xFFFFFFFF);
  std::string crafted = ReplaceRecord(ReplaceRecord(image, kProjectSheetTableRecord, table), kProjectSettingsRecord,
                                      settingsOfVersion(863));
  WriteWholeFile(FSSpecPath(project), crafted);
  ASSERT_TRUE(OpenProject(&project, false));
  EXPECT_STREQ(gProject.sheets[1].name, "sheet1.SCM");
  EXPECT_EQ(gProject.settings.version, 864);
}

// A project written where the bytes of a number run the other way (its
// settings say so) is read, analysed afresh, and written in this machine's
// order at the next save.
TEST_F(Project, ABigEndianProjectFileIsReadAndRebuilt) {
  FSSpec project = MakeProject(3);
  ASSERT_TRUE(OpenProject(&project, false));
  const Rect frame{40, 50, 400, 600};
  SetProjectWindowRect(frame);
  ASSERT_EQ(SaveProjectPrintRecord(), noErr);
  const std::string stored = Describe();
  CloseProjectState();
  const std::string image = ReadWholeFile(FSSpecPath(project));
  // The page setup with an output scale, its words turned as its machine wrote them.
  std::string pageSetup = RecordData(image, kProjectPageSetupRecord);
  ASSERT_GE(pageSetup.size(), sizeof(SheetPrintBlock));
  SheetPrintBlock block;
  std::memcpy(&block, pageSetup.data(), sizeof block);
  block.outputScale = 75;
  SwapByTemplate(&block, "W10");
  SwapWord(&block.outputScale);
  std::memcpy(pageSetup.data(), &block, sizeof block);
  auto expectPageSetup = [&] {
    Rect got{};
    ASSERT_TRUE(GetProjectWindowRect(&got));
    EXPECT_EQ(std::vector<int16_t>({got.top, got.left, got.bottom, got.right}),
              std::vector<int16_t>({frame.top, frame.left, frame.bottom, frame.right}));
    SheetPrintBlock kept;
    std::memcpy(&kept, gProject.pageSetup.data(), sizeof kept);
    EXPECT_EQ(kept.version, 1);
    EXPECT_EQ(kept.length, sizeof kept);
    EXPECT_EQ(kept.outputScale, 75);
  };

  // The settings: the version word turned, the native-order flag cleared,
  // the alias block's length turned.
  std::string settings = RecordData(image, kProjectSettingsRecord);
  ASSERT_GE(settings.size(), sizeof(ProjectSettings) + 4);
  SwapByTemplate(settings.data(), kProjectSettingsSwapTemplate);
  settings[2] = char(uint8_t(settings[2]) & ~kProjectNativeOrder);
  std::reverse(settings.begin() + sizeof(ProjectSettings), settings.begin() + sizeof(ProjectSettings) + 4);
  // The sheet table through a turned stream, each entry turned by its template.
  ElementArray array = NewElementArray(0, sizeof(ProjectSheetEntry), -1, 0);
  for (int32_t s = 0; s <= 3; ++s) {
    void* record = nullptr;
    AddElement(array, &record);
    ProjectSheetEntry entry{};
    if (s > 0) {
      const std::string name = "sheet" + std::to_string(s) + ".SCM";
      std::memcpy(entry.name, name.c_str(), name.size() + 1);
      entry.drawingNumber = uint32_t(100 + s);
      entry.saveCount = 1;
      SwapByTemplate(&entry, kProjectSheetEntrySwapTemplate);
    }
    std::memcpy(record, &entry, sizeof entry);
  }
  Handle h = NewHandle(0);
  StreamRef out = nullptr;
  OpenStream(kStreamBlock, int32_t(h), &out);
  SetStreamSwapped(out, true);
  WriteElementArray(array, out, nullptr);
  for (int32_t s = 1; s <= 3; ++s) WriteStreamLong(out, -1);  // no folder alias
  FlushStream(out, false);
  const std::string table(HandleData(h), size_t(GetStreamLength(out)));
  CloseStream(out);
  DisposeHandle(h);
  DisposeElementArray(array);
  WriteWholeFile(FSSpecPath(project),
                 ReplaceRecord(ReplaceRecord(ReplaceRecord(image, kProjectSettingsRecord, settings),
                                             kProjectSheetTableRecord, table),
                               kProjectPageSetupRecord, pageSetup));

  ASSERT_TRUE(OpenProject(&project, false)) << ProjectDamageReason();
  EXPECT_EQ(gProject.settings.version, 864);
  EXPECT_EQ(Describe(), stored);
  expectPageSetup();
  EXPECT_EQ(UpdateProjectFile(), noErr);
  CloseProjectState();
  // Written again in this machine's order: read as stored.
  const std::string rewritten = RecordData(ReadWholeFile(FSSpecPath(project)), kProjectSettingsRecord);
  ASSERT_FALSE(rewritten.empty());
  EXPECT_NE(uint8_t(rewritten[2]) & kProjectNativeOrder, 0);
  ASSERT_TRUE(OpenProject(&project, false));
  EXPECT_EQ(Describe(), stored);
  expectPageSetup();
}

TEST_F(Project, TablesOfAnotherElementSizeAreDamaged) {
  FSSpec project = MakeProject(2);
  const std::string image = ReadWholeFile(FSSpecPath(project));
  struct Case {
    uint8_t kind;
    std::string data;
    const char* reason;
  } cases[] = {
      {kProjectSheetTableRecord, StoredTable(100, {"", "", ""}), "the sheet table is damaged"},
      {kProjectNetTableRecord, StoredTable(18, {""}), "the net table is damaged"},
      {kProjectBusTableRecord, StoredTable(12, {""}), "the bus table is damaged"},
      {kProjectComponentTablesRecord, Le32(0xFFFFFFFF) + StoredTable(12, {""}), "a component table is damaged"},
      {kProjectNetTableRecord, StoredTable(16, {std::string("\x00\x01\x00\x00\x05\x00", 6)}) + Le32(0xFFFFFFFF),
       "a net name lies outside the name pool"},
      {kProjectPackagesRecord, Le32(12) + std::string(12, '\0'), "a package block is not 20 bytes"},
      {kProjectPackagesRecord, Le32(20) + std::string(2, '\0') + std::string("\x1B\x00", 2) + std::string(16, '\0'),
       "a package has more than 26 sections"},
      {kProjectPackagesRecord,
       Le32(20) + std::string(2, '\0') + std::string("\x02\x00", 2) + std::string(16, '\0') + Le32(0xFFFFFFFF) +
           Le32(14) + std::string(14, '\0') + Le32(0xFFFFFFFF),
       "a package's section block does not hold its sections"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reason);
    WriteWholeFile(FSSpecPath(project), ReplaceRecord(image, c.kind, c.data));
    EXPECT_FALSE(OpenProject(&project, false));
    EXPECT_STREQ(ProjectDamageReason(), c.reason);
    EXPECT_FALSE(gProject.open);
  }
}

TEST_F(Project, EveryPrefixOfAProjectFileIsRefusedOrRebuilt) {
  FSSpec project = MakeProject(2);
  const std::string image = ReadWholeFile(FSSpecPath(project));
  // A prefix that still holds the settings and the sheet table opens by
  // analysing the sheets again; every other one is refused.
  int32_t opened = 0;
  for (size_t n = 0; n < image.size(); n += 13) {
    WriteWholeFile(FSSpecPath(project), image.substr(0, n));
    if (OpenProject(&project, false)) {
      ++opened;
      EXPECT_EQ(ProjectSheetCount(), 2) << n;
      EXPECT_EQ(gProject.changeFlags, kProjectAllChanged) << n;
      CloseProjectState();
    }
    EXPECT_FALSE(gProject.open);
  }
  EXPECT_LT(opened * 2, int32_t(image.size() / 13));
}

TEST_F(Project, DuplicateRecordsAreLeftOutWithoutWritingAtOpen) {
  FSSpec project = MakeProject(2);
  std::string image = ReadWholeFile(FSSpecPath(project));
  std::string doubled = ReplaceRecord(image, kProjectNetTableRecord, "junk that is never read", true);
  WriteWholeFile(FSSpecPath(project), doubled);
  ASSERT_TRUE(OpenProject(&project, false));
  // The first copy is read, the database rebuilt, the file left alone.
  EXPECT_EQ(ReadWholeFile(FSSpecPath(project)), doubled);
  EXPECT_EQ(gProject.changeFlags, kProjectAllChanged);
  ASSERT_EQ(UpdateProjectFile(), noErr);
  std::string written = ReadWholeFile(FSSpecPath(project));
  EXPECT_EQ(written.find("junk that is never read"), std::string::npos);
}

TEST_F(Project, ChangeBitsRewriteOnlyTheirRecords) {
  FSSpec project = MakeProject(2);
  const std::string before = ReadWholeFile(FSSpecPath(project));
  ASSERT_TRUE(OpenProject(&project, false));
  SetProjectComponentClass(1, 1, 55);
  // The new class in memory, every record but 1 and 6 copied as it stands.
  gProject.settings.zero8[0] = 0;
  ASSERT_EQ(UpdateProjectFile(), noErr);
  const std::string after = ReadWholeFile(FSSpecPath(project));
  for (uint8_t kind : {2, 3, 4, 5, 7, 8}) EXPECT_EQ(RecordData(after, kind), RecordData(before, kind)) << int(kind);
  EXPECT_NE(RecordData(after, 6), RecordData(before, 6));
  EXPECT_EQ(gProject.changeFlags, 0);
}

// A write that fails at any point of a save (a full disk, a kill) leaves the
// project file as it was, or as the save makes it: never a damaged one.
TEST_F(Project, FailedWriteAtAnyPointLeavesTheOldOrTheNewProject) {
  FSSpec project = MakeProject(2);
  const std::string before = ReadWholeFile(FSSpecPath(project));
  FSSpec third = SaveSheet("sheet3.SCM", 103);
  for (int32_t n = 0;; ++n) {
    SCOPED_TRACE(n);
    ASSERT_TRUE(OpenProject(&project, false));
    int32_t s = 0;
    ASSERT_EQ(AddSheetToProject(&third, nullptr, &s), noErr);
    OSErr err;
    {
      testing_platform::FailingWrites failing(n, true);
      err = UpdateProjectFile();
    }
    CloseProjectState();
    std::string now = ReadWholeFile(FSSpecPath(project));
    ASSERT_TRUE(OpenProject(&project, false));
    EXPECT_EQ(ProjectSheetCount(), err ? 2 : 3);
    CloseProjectState();
    if (!err) break;
    EXPECT_EQ(now, before);
    ASSERT_LT(n, 50);
  }
}

TEST_F(Project, HiddenNameSetsGrowPastTheirFirst128Names) {
  SetUpProjectState(Spec("p.SPR"));
  gProject.sheets.resize(2);
  // The project knows 199 package names already; a sheet's first name is new.
  for (int32_t i = 1; i <= 199; ++i) {
    Handle h = NewPackageNameRecord(&gProject.firstPackageName, &gProject.lastPackageName);
    SetHandleSize(h, kPackageNameHeadSize + 4);
    HandleAs<PackageNameRecord>(h)->index = int16_t(i);
    std::string text = "N" + std::to_string(i % 100) + char('a' + i / 100);
    HandleAs<PackageNameRecord>(h)->name[0] = 3;
    std::memcpy(HandleAs<PackageNameRecord>(h)->name + 1, text.data(), 3);
  }
  SmallSheet small = BuildSmallSheet();
  Handle packages = small.sheet->firstPackage, names = small.sheet->firstPackageName;
  small.sheet->firstPackage = small.sheet->lastPackage = 0;
  small.sheet->firstPackageName = small.sheet->lastPackageName = 0;
  MergePackagesIntoProject(packages, names, 1);
  Handle hidden = PackageOf(gProject.firstPackage)->hiddenNames;
  ASSERT_GE(GetHandleSize(hidden), 25);
  for (int32_t n = 0; n < int32_t(GetHandleSize(hidden)) * 8; ++n)
    EXPECT_EQ(BitTst(HandleData(hidden), n), n == 199) << n;
  DisposeSheetRecord(small.sheet);
}

// A sheet whose packages each hide a name of their own joins the project: its
// names are found and added through an index of the project's list, walked
// once however many they are, and each package hides the shared name and its
// own under the project's indexes (the project knows the shared one already).
TEST_F(Project, MergingManyNamesWalksTheProjectsNameListOnce) {
  const int32_t packages[2] = {20, 80};
  uint64_t walks[2] = {};
  for (int32_t size : {0, 1}) {
    SetUpProjectState(Spec("p.SPR"));
    gProject.sheets.resize(2);
    Handle known = NewPackageNameRecord(&gProject.firstPackageName, &gProject.lastPackageName);
    SetHandleSize(known, kPackageNameHeadSize + 4);
    HandleAs<PackageNameRecord>(known)->index = 1;
    std::memcpy(HandleAs<PackageNameRecord>(known)->name, "\x03GND", 4);
    SheetRecord* sheet = NewSheetRecord();
    sheet_fixture::AddPackagedGates(sheet, 2 * packages[size], 0, "SIG");
    Handle list = sheet->firstPackage, names = sheet->firstPackageName;
    sheet->firstPackage = sheet->lastPackage = 0;
    sheet->firstPackageName = sheet->lastPackageName = 0;
    walks[size] = gPackageNameListWalks;
    MergePackagesIntoProject(list, names, 1);
    walks[size] = gPackageNameListWalks - walks[size];
    int16_t expected = 1;
    for (Handle h = gProject.firstPackageName; h; h = HandleAs<PackageNameRecord>(h)->next, ++expected) {
      EXPECT_EQ(HandleAs<PackageNameRecord>(h)->index, expected);
      EXPECT_EQ(PackageNameText(h), expected == 1 ? "GND" : "SIG" + std::to_string(expected - 1));
    }
    EXPECT_EQ(expected, packages[size] + 2);
    int32_t k = 0;
    for (Handle p = gProject.firstPackage; p; p = PackageOf(p)->next, ++k) {
      Handle hidden = PackageOf(p)->hiddenNames;
      for (int32_t n = 0; n < int32_t(GetHandleSize(hidden)) * 8; ++n)
        EXPECT_EQ(BitTst(HandleData(hidden), n), n == 0 || n == k + 1) << k;
    }
    EXPECT_EQ(k, packages[size]);
    DisposeSheetRecord(sheet);
    CloseProjectState();
  }
  EXPECT_EQ(walks[1], walks[0]);
}

// A sheet that leaves takes its packages along and, through the packaging
// code, the package names no package uses any more.
TEST_F(Project, ASheetThatLeavesTakesItsPackagesAndTheirNames) {
  auto names = [] {
    int32_t n = 0;
    for (Handle h = gProject.firstPackageName; h; h = HandleAs<PackageNameRecord>(h)->next) ++n;
    return n;
  };
  struct Case {
    bool purging;
    bool namesLeft;
  };
  for (const Case& c : {Case{false, true}, Case{true, false}}) {
    SCOPED_TRACE(c.purging);
    FSSpec project = MakeProject(2);
    ASSERT_TRUE(OpenProject(&project, true));
    ASSERT_NE(gProject.firstPackage, 0u);
    ASSERT_GT(names(), 0);
    gSchematicDatabaseHooks.purgeProjectPackageNames = nullptr;
    if (c.purging) gSchematicDatabaseHooks.purgeProjectPackageNames = [] { PurgeUnusedPackageNames(kProjectPackages); };
    RemoveProjectSheetEntry(1);
    RemoveProjectSheetEntry(1);
    gSchematicDatabaseHooks.purgeProjectPackageNames = nullptr;
    EXPECT_EQ(gProject.firstPackage, 0u);
    EXPECT_EQ(names() > 0, c.namesLeft);
    CloseProjectState();
  }
}

TEST_F(Project, ProblemSheetsAreRemovedOrTheOpenIsGivenUp) {
  FSSpec project = MakeProject(3);
  std::remove(scratch_.File("sheet2.SCM").c_str());
  WriteWholeFile(scratch_.File("sheet3.SCM"), "not a sheet at all");
  // Cancel: no project.
  presenter_.AnswerMessage(1);
  EXPECT_FALSE(OpenProject(&project, false));
  EXPECT_FALSE(gProject.open);
  ASSERT_FALSE(presenter_.Messages().empty());
  EXPECT_EQ(presenter_.Messages().back().request.text, "Unable to find \"sheet2.SCM\".");
  EXPECT_EQ(presenter_.Messages().back().request.buttons, (std::vector<std::string>{"Cancel", "Remove"}));
  // Remove both: the rest is analysed again.
  presenter_.AnswerMessage(2);
  presenter_.AnswerMessage(2);
  ASSERT_TRUE(OpenProject(&project, false));
  EXPECT_EQ(presenter_.Messages().back().request.text,
            "Unable to use \"sheet3.SCM\" in the project. It does not appear to be a Schematic file.");
  EXPECT_EQ(ProjectSheetCount(), 1);
  EXPECT_STREQ(gProject.sheets[1].name, "sheet1.SCM");
  EXPECT_EQ(gProject.changeFlags, kProjectAllChanged);
}

TEST_F(Project, ALockedProjectFileIsNotWritten) {
  FSSpec project = MakeProject(1);
  ASSERT_TRUE(OpenProject(&project, false));
  const std::string before = ReadWholeFile(FSSpecPath(project));
  ::chmod(FSSpecPath(project).c_str(), 0444);
  SetProjectChangeFlags(kProjectAllChanged);
  EXPECT_EQ(UpdateProjectFile(), kErrAccessDenied);
  EXPECT_EQ(presenter_.Messages().back().request.text, "\"" + FSSpecPath(project) + "\": " + kProjectLockedMessage);
  EXPECT_EQ(gProject.changeFlags, kProjectAllChanged);
  EXPECT_EQ(ReadWholeFile(FSSpecPath(project)), before);
}

TEST_F(Project, SheetSavesAndEditsReachTheDatabase) {
  FSSpec project = MakeProject(2);
  ASSERT_TRUE(OpenProject(&project, false));
  ASSERT_EQ(OpenProjectLink(), &kOpenProjectLink) << "an open project links the sheets to it";
  SheetRecord* sheet = nullptr;
  FSSpec first = Spec("sheet1.SCM");
  ASSERT_EQ(OpenSchematicFile(&first, 1, &sheet), noErr);
  gProject.sheets[1].sheet = sheet;
  uint32_t saved = gProject.sheets[1].saveCount;
  ASSERT_TRUE(SafeSaveSchematic(sheet, &first, false));
  EXPECT_EQ(gProject.sheets[1].saveCount, saved + 1);
  EXPECT_TRUE(gProject.changeFlags & kProjectSheetsChanged);
  EXPECT_EQ(OpenProjectLink()->sheetOfFile(&first), 1);
  // The bus of sheet 1 taken out: the project's bus keeps sheet 2 only.
  ReleaseProjectBus(sheet->firstBus, sheet);
  int32_t bus = FindProjectBus("BUS:1");
  ASSERT_GE(bus, 0);
  EXPECT_FALSE(BusUsedOnSheet(bus, 1));
  EXPECT_TRUE(BusUsedOnSheet(bus, 2));
}

TEST_F(Project, NetQueriesAcrossBuses) {
  SetUpProjectState(Spec("p.SPR"));
  gProject.sheets.resize(4);
  RegisterProjectNet("D0", -1, 1, true);
  RegisterProjectNet("D0", 0, 2, true);
  RegisterProjectNet("D0", 1, 3, false);
  EXPECT_TRUE(ProjectNetExists("D0"));
  EXPECT_EQ(CollectSheetsOfProjectNet("D0", 0), (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(CollectSheetsOfProjectNet("D0", 1), std::vector<int32_t>{2});
  EXPECT_TRUE(CollectSheetsOfProjectNet("D0", 5).empty());
  RegisterProjectNet("CLK", -1, 1, true);
  EXPECT_FALSE(ProjectNetExists("CLK"));
}

TEST_F(Project, ASheetOpenOnItsOwnMustBeClosedFirst) {
  FSSpec project = MakeProject(2);
  FSSpec second = Spec("sheet2.SCM");
  SheetRecord* open = OpenSchematicDocument(&second);
  ASSERT_NE(open, nullptr);
  EXPECT_FALSE(OpenProject(&project, false));
  EXPECT_EQ(presenter_.Messages().back().request.text,
            "\"sheet2.SCM\" must be closed before the project can be opened.");
  EXPECT_FALSE(gProject.open);
  DisposeSheetRecord(open);
  ASSERT_TRUE(OpenProject(&project, false));
}

// A loaded project sheet shares the project's package list, whose sections
// name their parts by codes: its file keeps the packages with a section on
// it, those sections filled, so that the sheet analysed again from its file
// (as after it leaves memory with changes saved, or at an open whose sheets
// were saved since the project file was written) gives its packages back.
TEST_F(Project, ASavedProjectSheetKeepsItsPackagesForTheNextAnalysis) {
  FSSpec project = MakeProject(2);
  ASSERT_TRUE(OpenProject(&project, false));
  auto packages = [] {
    std::string all = Describe();
    std::vector<std::string> lines;
    for (size_t at = all.find("package"); at != std::string::npos; at = all.find("package", at + 1))
      lines.push_back(all.substr(at, all.find('\n', at) - at));
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  const std::vector<std::string> stored = {"package 1:1", "package 2:1"};
  ASSERT_EQ(packages(), stored);
  FSSpec first = Spec("sheet1.SCM");
  SheetRecord* sheet = nullptr;
  ASSERT_EQ(OpenSchematicFile(&first, 1, &sheet), noErr);
  gProject.sheets[1].sheet = sheet;
  SharePackageLists();
  ASSERT_TRUE(SafeSaveSchematic(sheet, &first, false));

  // The file holds sheet 1's own package, its section filled with its part.
  SheetRecord* alone = nullptr;
  ASSERT_EQ(OpenSchematicFile(&first, 0, &alone), noErr);
  int32_t count = 0;
  for (Handle p = alone->firstPackage; p; p = PackageOf(p)->next, ++count) {
    ASSERT_EQ(PackageOf(p)->sectionCount, 1);
    EXPECT_EQ(SectionsOf(PackageOf(p)->sections)[0].component, alone->firstComponent);
  }
  EXPECT_EQ(count, 1);
  DisposeSheetRecord(alone);

  // The sheet leaves memory and is analysed again from its file.
  gProject.sheets[1].sheet = nullptr;
  DisposeSheetRecord(sheet);
  gProject.sheetsToAnalyse.assign(gProject.sheetsToAnalyse.size(), 0);
  gProject.sheetsToAnalyse[0] |= 0x80;
  UpdateProjectDatabase(true);
  EXPECT_EQ(packages(), stored);
  ASSERT_EQ(UpdateProjectFile(), noErr);
  CloseProjectState();
  ASSERT_TRUE(OpenProject(&project, false));
  EXPECT_EQ(packages(), stored) << "as the project file keeps them";
  CloseProjectState();
  // An open that analyses every sheet again from its file.
  ASSERT_TRUE(OpenProject(&project, true));
  EXPECT_EQ(packages(), stored);
}
