// Every writer of the schematic side's documents over their own files (a
// sheet's Save and Save All, the project's update, the ECO import's sheet
// save, the packager's Save, the symbol library's save, rename, delete, the
// Device Sorter's save and the compression) asks before it replaces a file
// another copy of a program saved after it was read: Cancel leaves that
// file byte for byte, Replace writes this copy's document, and a write after
// the program's own asks nothing.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <tuple>

#include "kit/FailureFrames.h"
#include "packager/document/PackageDocument.h"
#include "packager/model/StoredPackage.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/library/LibraryCompression.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/editor/eco/EcoImport.h"
#include "schematic/editor/menus/ProjectCommands.h"
#include "symbolutility/mover/LibraryItems.h"
#include "tests/packager/PackagerTestSupport.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

constexpr int32_t kConfirmAlertDialog = 303;
constexpr int16_t kReplaceButton = 1;
constexpr int16_t kCancelButton = 2;
// The first character of a library's first entry name: the other copy renames it.
constexpr long kFirstEntryNameByte = 64 + 5;

class ChangedOnDiskTest;

// One writer: the file it writes, how its document is opened (and changed),
// the write itself (true when it wrote), and the byte the other copy's save
// changes (negative: counted from the end).
struct Writer {
  const char* name;
  const char* file;
  std::function<void(ChangedOnDiskTest&)> open;
  std::function<bool(ChangedOnDiskTest&)> write;
  long changedByte = -1;
};

class ChangedOnDiskTest : public EditorTest, public ::testing::WithParamInterface<std::tuple<int, bool>> {
 public:
  SheetRecord* sheet = nullptr;
  packager::PackageDocument* packages = nullptr;
  EcoImportRun eco;
  int32_t saved = 0;

  void MakeTwoSheetProject() { MakeProject({"a.SCM", "b.SCM"}); }
  void MakeOneSheetProject() { MakeProject({"a.SCM"}); }

  void TearDown() override {
    packager::DisposePackageDocument(packages);
    CloseSymbolLibrary();
    if (gProject.open) {
      for (int32_t s = 1; s <= ProjectSheetCount(); ++s)
        if (SheetRecord* loaded = gProject.sheets[size_t(s)].sheet) ClearSheetModified(loaded);
      SetProjectChangeFlags(0);
      CloseCurrentProject();
    }
    EditorTest::TearDown();
  }

  void OpenSheet() {
    WriteSheetFile("amp.SCM");
    const FSSpec spec = SpecOf("amp.SCM");
    sheet = OpenSheetDocumentInWindow(&spec);
    ASSERT_NE(sheet, nullptr);
    MarkSheetModified(sheet);
  }
  void OpenProjectSheet() {
    MakeTwoSheetProject();
    ASSERT_TRUE(ShowProjectSheet(1, nullptr));
    sheet = gProject.sheets[1].sheet;
    MarkSheetModified(sheet);
  }
  void OpenLibrary() {
    ASSERT_TRUE(sheet_fixture::WriteTestLibrary(scratch_.File("Parts.SLB"), {"NOR", "NAND", "INV"}));
    const FSSpec spec = SpecOf("Parts.SLB");
    ASSERT_EQ(OpenSymbolLibrary(&spec), noErr);
    gOpenSymbolLibrary.currentOrdinal = 1;
  }
  void OpenPackages() {
    const FSSpec spec = SpecOf("parts.qpk");
    ASSERT_EQ(packager::CreatePackageDocument(&spec, &packages), noErr);
    AddPackage();
  }
  void AddPackage() {
    Handle package = packager_test::MakePackage("7400\tDIP14", {{0x100, "", 0}});
    packager::PackageListEntry* entry = packager::NewPackageEntry("", 0, 0);
    packager::SetEntryRecord(entry, packager::SerializePackage(package));
    packager::DisposePackageRecord(package);
    packager::SetEntryName(entry, packager::StoredPackageName(entry->storedForm));
    packager::AppendEntry(packages, entry);
  }
  bool SaveNewSymbol() {
    const std::string name = "NEW" + std::to_string(++saved);
    LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol(name.c_str(), 2, 7);
    SymbolSaveState state;
    const OSErr err = SaveLibrarySymbol(&symbol, &state, nullptr);
    DisposeLibrarySymbol(&symbol);
    return err == noErr;
  }
  // The import loads the sheet (when it is not loaded yet), changes it, saves
  // and unloads it.
  bool EcoSheetSave() {
    if (!gProject.sheets[2].sheet) BeginEcoSheet(2, &eco);
    SheetRecord* loaded = gProject.sheets[2].sheet;
    if (!loaded) return false;
    loaded->stored.lineWidth = uint16_t(loaded->stored.lineWidth + 1);
    MarkSheetModified(loaded);
    return ArmFailureFrame([&] { EndEcoSheet(&eco, false); }) == noErr;
  }

  // Another copy saves the file as the safe writer does (a new file renamed
  // over it) with one byte changed; its bytes.
  std::string SaveByAnotherCopy(const char* file, long changedByte) {
    const std::string path = scratch_.File(file);
    std::string bytes = testing_platform::ReadWholeFile(path);
    EXPECT_FALSE(bytes.empty());
    if (bytes.empty()) return bytes;
    const size_t at = changedByte < 0 ? bytes.size() - size_t(-changedByte) : size_t(changedByte);
    bytes[at] = char(bytes[at] ^ 0x01);
    testing_platform::WriteWholeFile(path + ".other", bytes);
    EXPECT_EQ(std::rename((path + ".other").c_str(), path.c_str()), 0);
    return bytes;
  }
};

const Writer kWriters[] = {
    {"sheet Save", "amp.SCM", [](ChangedOnDiskTest& t) { t.OpenSheet(); },
     [](ChangedOnDiskTest& t) { return SaveDocument(t.sheet, kSheetDocument, false); }},
    {"sheet Save All", "a.SCM", [](ChangedOnDiskTest& t) { t.OpenProjectSheet(); },
     [](ChangedOnDiskTest& t) {
       MarkSheetModified(t.sheet);
       return SaveAllModifiedSheets() == 1;
     }},
    {"project update", "p.SPR", [](ChangedOnDiskTest& t) { t.MakeOneSheetProject(); },
     [](ChangedOnDiskTest&) {
       SetProjectChangeFlags(kProjectAllChanged);
       return UpdateProjectFile() == noErr;
     }},
    {"ECO import's sheet save", "b.SCM",
     [](ChangedOnDiskTest& t) {
       t.MakeTwoSheetProject();
       t.eco.project = true;
       BeginEcoSheet(2, &t.eco);
     },
     [](ChangedOnDiskTest& t) { return t.EcoSheetSave(); }},
    {"packager Save", "parts.qpk", [](ChangedOnDiskTest& t) { t.OpenPackages(); },
     [](ChangedOnDiskTest& t) {
       t.AddPackage();
       return packager::SavePackageFile(t.packages, nullptr) == noErr;
     }},
    {"library symbol save", "Parts.SLB", [](ChangedOnDiskTest& t) { t.OpenLibrary(); },
     [](ChangedOnDiskTest& t) { return t.SaveNewSymbol(); }, kFirstEntryNameByte},
    {"library rename", "Parts.SLB", [](ChangedOnDiskTest& t) { t.OpenLibrary(); },
     [](ChangedOnDiskTest& t) {
       Str255 name;
       StringToPStr("RENAMED" + std::to_string(++t.saved), name);
       return RenameLibrarySymbol(name) == noErr;
     },
     kFirstEntryNameByte},
    {"library delete", "Parts.SLB", [](ChangedOnDiskTest& t) { t.OpenLibrary(); },
     [](ChangedOnDiskTest&) { return DeleteLibrarySymbol() == noErr; }, kFirstEntryNameByte},
    {"Device Sorter save", "Parts.SLB", [](ChangedOnDiskTest& t) { t.OpenLibrary(); },
     [](ChangedOnDiskTest&) {
       SortLibraryEntries(&gOpenSymbolLibrary.entries, kSortByName);
       return SaveSortedLibrary(&gOpenSymbolLibrary) == noErr;
     },
     kFirstEntryNameByte},
    {"library compression", "Parts.SLB", [](ChangedOnDiskTest& t) { t.OpenLibrary(); },
     [](ChangedOnDiskTest&) { return CompressLibrary(&gOpenSymbolLibrary) == noErr; }, kFirstEntryNameByte},
};

TEST_P(ChangedOnDiskTest, AFileAnotherCopySavedIsReplacedOnlyWhenThePersonSaysSo) {
  const Writer& w = kWriters[std::get<0>(GetParam())];
  const bool replace = std::get<1>(GetParam());
  SCOPED_TRACE(w.name);
  w.open(*this);
  ASSERT_FALSE(HasFatalFailure());
  ASSERT_TRUE(presenter_.Clean()) << presenter_.Report();
  const std::string path = scratch_.File(w.file);
  const std::string other = SaveByAnotherCopy(w.file, w.changedByte);

  const std::string question =
      std::string("\"") + w.file + "\" was changed on disk since it was opened or last saved. Replace it with ";
  presenter_.ExpectDialog(kConfirmAlertDialog)
      .Inspect(
          [&](DialogRef d) { EXPECT_EQ(GetDialogItemText(d, 3).rfind(question, 0), 0u) << GetDialogItemText(d, 3); })
      .Hit(replace ? kReplaceButton : kCancelButton);
  EXPECT_EQ(w.write(*this), replace);
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_TRUE(presenter_.Messages().empty()) << "a declined or agreed write says nothing more";
  if (!replace) {
    EXPECT_EQ(testing_platform::ReadWholeFile(path), other) << "Cancel leaves the other copy's file";
    return;
  }
  const std::string written = testing_platform::ReadWholeFile(path);
  EXPECT_NE(written, other);
  // The file is this program's own again: the next write asks nothing.
  EXPECT_TRUE(w.write(*this));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
  EXPECT_NE(testing_platform::ReadWholeFile(path), other);
}

// A library's symbols, each told from the others by its class and its number
// of pins, so that an entry that points at another's block shows.
struct HeldSymbol {
  const char* name;
  int32_t pins;
  uint32_t classId;
};
constexpr HeldSymbol kHeldSymbols[] = {{"NOR", 1, 11}, {"NAND", 3, 12}, {"INV", 2, 13}};
constexpr HeldSymbol kNewHeldSymbol = {"NEW", 4, 14};

std::string HeldSymbolText(const std::string& name, int32_t pins, uint32_t classId) {
  return name + " pins " + std::to_string(pins) + " class " + std::to_string(classId);
}

// Every entry of the file as a reader that never saw it reads it: its name,
// pins and class, or why it does not read.
std::vector<std::string> LibraryAsRead(const FSSpec& spec) {
  SymbolLibrary library;
  library.spec = spec;
  if (OSErr err = ReadSymbolLibraryFile(&spec, &library.header, &library.entries))
    return {"the library does not open: " + std::to_string(err)};
  library.open = true;
  std::vector<std::string> out;
  for (size_t i = 0; i < library.entries.size(); ++i) {
    LibrarySymbolRecord symbol{};
    const OSErr err = ReadLibrarySymbol(library, int16_t(i + 1), &symbol);
    int32_t pins = 0;
    for (const SheetElement* e = symbol.firstElement; e; e = e->next) pins += e->head.kind == kElementNode;
    const std::string name = PStrToString(library.entries[i].stored.name);
    out.push_back(err ? name + " does not read: " + std::to_string(err) : HeldSymbolText(name, pins, symbol.classId));
    DisposeLibrarySymbol(&symbol);
  }
  return out;
}

class LibraryReplaceTest : public EditorTest {
 public:
  void TearDown() override {
    CloseSymbolLibrary();
    EditorTest::TearDown();
  }
  FSSpec LibrarySpec() const {
    FSSpec spec{};
    FSMakeFSSpec(scratch_.Path(), "Parts.SLB", &spec);
    return spec;
  }
  static bool Save(const HeldSymbol& s, SymbolSaveState* state) {
    LibrarySymbolRecord symbol = sheet_fixture::BuildTestSymbol(s.name, s.pins, s.classId);
    const OSErr err = SaveLibrarySymbol(&symbol, state, nullptr);
    DisposeLibrarySymbol(&symbol);
    return err == noErr;
  }
  // The library of the three symbols, the last saved twice (its first block
  // is left behind for a compression to drop), open as this copy's library.
  void OpenLibrary() {
    const FSSpec spec = LibrarySpec();
    ASSERT_EQ(CreateSymbolLibraryFile(&spec, nullptr), noErr);
    ASSERT_EQ(OpenSymbolLibrary(&spec), noErr);
    SymbolSaveState state;
    for (const HeldSymbol& s : kHeldSymbols) {
      state = SymbolSaveState{};
      ASSERT_TRUE(Save(s, &state));
    }
    ASSERT_TRUE(Save(kHeldSymbols[2], &state));
  }
  // Another copy of a program opens the library and does something to it;
  // this copy keeps its library as it held it.
  void ByAnotherCopy(const std::function<OSErr()>& change) {
    const SymbolLibrary mine = gOpenSymbolLibrary;
    CloseSymbolLibrary();
    const FSSpec spec = LibrarySpec();
    ASSERT_EQ(OpenSymbolLibrary(&spec), noErr);
    EXPECT_EQ(change(), noErr);
    CloseSymbolLibrary();
    gOpenSymbolLibrary = mine;
  }
};

// Copy A holds the library; copy B sorts it, compresses it, renames or
// deletes a symbol in it and saves; then A writes it (a symbol saved, a
// rename, a delete, its own sort or compression) and the person answers
// Replace. The file is A's library then: every entry reads its own symbol,
// whatever B did to where the blocks lie.
TEST_F(LibraryReplaceTest, ReplacingALibraryAnotherCopyRearrangedKeepsEveryEntryWithItsOwnSymbol) {
  const struct {
    const char* name;
    std::function<OSErr()> change;
  } others[] = {
      {"sorts",
       [] {
         SortLibraryEntries(&gOpenSymbolLibrary.entries, kSortByName);
         return SaveSortedLibrary(&gOpenSymbolLibrary);
       }},
      {"compresses", [] { return CompressLibrary(&gOpenSymbolLibrary); }},
      {"renames",
       [] {
         gOpenSymbolLibrary.currentOrdinal = 1;
         Str255 name;
         StringToPStr("OTHER", name);
         return RenameLibrarySymbol(name);
       }},
      {"deletes",
       [] {
         gOpenSymbolLibrary.currentOrdinal = 1;
         return DeleteLibrarySymbol();
       }},
  };
  const struct {
    const char* name;
    std::function<bool()> write;
    std::vector<std::string> result;  // A's library as read back
  } writers[] = {
      {"a symbol saved",
       [] {
         SymbolSaveState state;
         return Save(kNewHeldSymbol, &state);
       },
       {"NOR pins 1 class 11", "NAND pins 3 class 12", "INV pins 2 class 13", "NEW pins 4 class 14"}},
      {"a rename",
       [] {
         gOpenSymbolLibrary.currentOrdinal = 2;
         Str255 name;
         StringToPStr("NAND2", name);
         return RenameLibrarySymbol(name) == noErr;
       },
       {"NOR pins 1 class 11", "NAND2 pins 3 class 12", "INV pins 2 class 13"}},
      {"a delete",
       [] {
         gOpenSymbolLibrary.currentOrdinal = 1;
         return DeleteLibrarySymbol() == noErr;
       },
       {"NAND pins 3 class 12", "INV pins 2 class 13"}},
      {"its own sort",
       [] {
         SortLibraryEntries(&gOpenSymbolLibrary.entries, kSortByName);
         return SaveSortedLibrary(&gOpenSymbolLibrary) == noErr;
       },
       {"INV pins 2 class 13", "NAND pins 3 class 12", "NOR pins 1 class 11"}},
      {"its own compression",
       [] { return CompressLibrary(&gOpenSymbolLibrary) == noErr; },
       {"NOR pins 1 class 11", "NAND pins 3 class 12", "INV pins 2 class 13"}},
  };
  for (const auto& other : others) {
    for (const auto& writer : writers) {
      SCOPED_TRACE(std::string("the other copy ") + other.name + ", then " + writer.name);
      OpenLibrary();
      ASSERT_FALSE(HasFatalFailure());
      const std::string held = testing_platform::ReadWholeFile(scratch_.File("Parts.SLB"));
      ByAnotherCopy(other.change);
      ASSERT_FALSE(HasFatalFailure());
      ASSERT_NE(testing_platform::ReadWholeFile(scratch_.File("Parts.SLB")), held);
      presenter_.ExpectDialog(kConfirmAlertDialog)
          .ExpectText(3,
                      "\"Parts.SLB\" was changed on disk since it was opened or last saved. Replace it with "
                      "the library as this program holds it?")
          .Hit(kReplaceButton);
      EXPECT_TRUE(writer.write());
      EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
      EXPECT_TRUE(presenter_.Messages().empty()) << presenter_.Messages().front().request.text;
      EXPECT_EQ(LibraryAsRead(LibrarySpec()), writer.result);
      // What this copy holds is what the file holds: its own reads agree.
      std::vector<std::string> own;
      for (size_t i = 0; i < gOpenSymbolLibrary.entries.size(); ++i) {
        LibrarySymbolRecord symbol{};
        EXPECT_EQ(ReadLibrarySymbol(gOpenSymbolLibrary, int16_t(i + 1), &symbol), noErr);
        int32_t pins = 0;
        for (const SheetElement* e = symbol.firstElement; e; e = e->next) pins += e->head.kind == kElementNode;
        own.push_back(HeldSymbolText(PStrToString(symbol.name), pins, symbol.classId));
        DisposeLibrarySymbol(&symbol);
      }
      EXPECT_EQ(own, writer.result);
      EXPECT_TRUE(testing_platform::ReadWholeFile(scratch_.File("Parts.SLB")) ==
                  std::string(gOpenSymbolLibrary.bytes.begin(), gOpenSymbolLibrary.bytes.end()))
          << "the library holds the bytes it wrote";
      CloseSymbolLibrary();
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryWriter, ChangedOnDiskTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(kWriters))), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<int, bool>>& info) {
                           std::string name = kWriters[std::get<0>(info.param)].name;
                           for (char& c : name)
                             if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name + (std::get<1>(info.param) ? "_Replace" : "_Cancel");
                         });

}  // namespace
