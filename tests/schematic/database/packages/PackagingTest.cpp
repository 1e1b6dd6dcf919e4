// Packaging on a sheet: automatic packaging in its two passes, pin swaps
// assigned and restored, the designator a new package takes, unpackaging,
// attaching without pin swaps, choosing a reference file without an index,
// and hidden-name sets that grow with their names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "kit/BitStrings.h"
#include "platform/core/Resources.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "platform/ui/Dialogs.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/packages/PackageReference.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/texts/SheetTexts.h"
#include "tests/schematic/support/PackageFileFixtures.h"
#include "tests/schematic/support/SheetFixtures.h"

using namespace package_fixture;
using sheet_fixture::AddComponent;
using sheet_fixture::AddText;
using testing_platform::ReadWholeFile;
using testing_platform::WriteWholeFile;

namespace {

// Four sections of one class, with empty pin-swap lists and no hidden names, so the fourth gate of
// that class fills the package and a fifth needs another. The tab-separated fields start with the
// package's name and its designator prefix, here U; once the package is on a sheet, field 2 holds
// its full designator.
Package Pkg4(const char* name, uint32_t classId) {
  return {std::string(name) + "\tU\tDIP", {{classId, ""}, {classId, ""}, {classId, ""}, {classId, ""}}, {}};
}

// One component to place: its class, designator and pin numbers.
struct PlacedPart {
  uint32_t classId;
  // Left empty, Place adds no designator text at all, which is a different case from the
  // unnumbered "U?".
  const char* refDes = "";
  // The string at position n becomes a text of kind n + 1, so {"1", "2"} gives texts of kinds 1
  // and 2. The kind stays with the symbol's pin while packaging changes the number shown.
  std::vector<const char*> pins = {};
  bool selected = true;
};

}  // namespace

// Holds one sheet, made current through gCurrentSheet, which the packaging calls work on when
// their project argument is false. Tests that run a table of cases call TearDown and SetUp
// themselves to get a fresh sheet for each case, so both must stay repeatable within one test.
class PackagingOnASheet : public ::testing::Test {
 protected:
  void SetUp() override {
    sheet_ = NewSheetRecord();
    gCurrentSheet = sheet_;
  }
  // The reference file is closed first, and the global pointer is cleared before the record is
  // disposed, so that gCurrentSheet does not point at a freed sheet between two cases.
  void TearDown() override {
    ClosePackageReference();
    gCurrentSheet = nullptr;
    DisposeSheetRecord(sheet_);
  }

  // The file name is fixed, so a second call in the same test replaces the earlier library. A test
  // can also find the file again as lib.QPK after the reference has been closed.
  FSSpec WriteLibrary(const std::vector<Package>& packages, IndexForm form = IndexForm::kCurrent) {
    WriteWholeFile(scratch_.File("lib.QPK"), PackageFileBytes(packages, form).bytes);
    FSSpec spec;
    FSMakeFSSpec(scratch_.Path(), "lib.QPK", &spec);
    return spec;
  }
  void OpenLibrary(const std::vector<Package>& packages) {
    FSSpec spec = WriteLibrary(packages);
    // A failed assertion here leaves this helper but not the test that called it, so the test runs
    // on without an open library and later expectations fail too.
    ASSERT_EQ(OpenPackageReference(true, &spec), noErr);
  }
  // Puts the parts on the sheet with ids counted from 1 in the order given. The numbers in the
  // strings from Packages() are therefore positions in this list: "U1: 0 1" means that the first
  // part sits in the second section.
  std::vector<SheetComponent*> Place(const std::vector<PlacedPart>& parts) {
    std::vector<SheetComponent*> out;
    for (const PlacedPart& p : parts) {
      int16_t id = int16_t(out.size() + 1);
      SheetComponent* c = AddComponent(sheet_, id, Point{int16_t(50 * id), 100}, "GATE");
      c->stored.classId = p.classId;
      if (p.selected) c->stored.componentFlags[0] |= kComponentSelected;
      if (*p.refDes) AddText(sheet_, kTextRefDes, p.refDes, id);
      for (size_t n = 0; n < p.pins.size(); ++n) {
        SheetText* t = AddText(sheet_, int16_t(n + 1), p.pins[n], id);
        SetTextFlagsWord(t, kTextFlagFree);
      }
      out.push_back(c);
    }
    return out;
  }
  // Collects the component's pin texts in the order of the sheet's list. Only kinds above 0 are
  // pins, which keeps the designator out. Since renumbering changes the text and not its place,
  // result n still belongs to the symbol's pin n.
  std::vector<std::string> Pins(SheetComponent* c) {
    std::vector<std::string> pins;
    for (SheetText* t = sheet_->firstText; t; t = t->next)
      if (t->stored.ownerId == c->stored.componentId && t->stored.textKind > 0)
        pins.push_back(SheetTextString(t, sheet_->namePool));
    return pins;
  }
  std::string RefDes(SheetComponent* c) { return GetSheetComponentRefDes(c, sheet_, false); }
  // Each package of the sheet as "designator: the ids of its sections, 0 for empty".
  std::vector<std::string> Packages() { return DescribePackages(sheet_->firstPackage); }
  // Counts the names of the sheet's own list; a sheet that belongs to a project shares the
  // project's lists instead, and those tests look at gProject directly.
  int32_t NameCount() {
    int32_t n = 0;
    for (Handle h = sheet_->firstPackageName; h; h = HandleAs<PackageNameRecord>(h)->next) ++n;
    return n;
  }

  testing_platform::ScratchFolder scratch_;
  // Not renewed by TearDown and SetUp, so messages add up over all the cases of one test, and a
  // test that expects several looks at the last one.
  testing_platform::ScriptedPresenter presenter_;
  SheetRecord* sheet_ = nullptr;
};

// The first pass takes packages whose sections can be filled completely, the second takes what is
// left. With two gates of class 10, BIG needs three and is passed over although it comes first,
// while SMALL's two sections are filled: "U1: 1 2". In the last case part 1 is unselected and part
// 2 has class 0, so part 3 alone is packaged.
TEST_F(PackagingOnASheet, AutomaticPackagingFillsWholePackagesFirstThenPartlyFilledOnes) {
  struct Case {
    const char* what;
    std::vector<Package> library;
    std::vector<PlacedPart> parts;
    std::vector<std::string> packages;
  } cases[] = {
      {"four gates make one package", {Pkg4("7400", 10)}, {{10}, {10}, {10}, {10}}, {"U1: 1 2 3 4"}},
      {"a fifth gate goes into a second package in the second pass",
       {Pkg4("7400", 10)},
       {{10}, {10}, {10}, {10}, {10}},
       {"U1: 1 2 3 4", "U2: 5 0 0 0"}},
      {"only B-class parts: the A section stays empty", {{"MIX\tU\tDIP", {{1, ""}, {2, ""}}, {}}}, {{2}}, {"U1: 0 1"}},
      {"a whole package is preferred to a partial fit earlier in the chain",
       {{"BIG\tU\tDIP", {{10, ""}, {10, ""}, {10, ""}}, {}}, {"SMALL\tU\tDIP", {{10, ""}, {10, ""}}, {}}},
       {{10}, {10}},
       {"U1: 1 2"}},
      {"unselected, classless and packaged parts are left",
       {Pkg4("7400", 10)},
       {{10, "", {}, false}, {0}, {10}},
       {"U1: 3 0 0 0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The framework has already run SetUp once, so that sheet is given back before a new one is
    // made. Without the renewal, ids and designators would carry on from the case before instead
    // of starting at 1 and U1.
    TearDown();
    SetUp();
    OpenLibrary(c.library);
    Place(c.parts);
    AutoPackage(false);
    EXPECT_EQ(Packages(), c.packages);
    for (SheetComponent* x = sheet_->firstComponent; x; x = x->next) {
      int32_t section = 0;
      bool packaged = FindPackageOfComponent(x, 0, &section) != 0;
      // The flag and the section's link are two records of the same fact, so they are compared for
      // every component, including those that were left out.
      EXPECT_EQ((x->stored.componentFlags[0] & kComponentPackaged) != 0, packaged) << x->stored.componentId;
    }
  }
}

// The packages gathered once by their sections' links answer as the search
// of the list does, for packaged and other components alike, and a
// component two packages link is the first one's.
TEST_F(PackagingOnASheet, PackagesGatheredBySectionAnswerAsTheSearchOfTheList) {
  OpenLibrary({Pkg4("7400", 10)});
  // Four gates fill U1, the fifth starts U2, and the sixth is unselected and stays in no package,
  // so the comparison below meets full, partly filled and absent cases.
  std::vector<SheetComponent*> parts = Place({{10}, {10}, {10}, {10}, {10}, {10, "", {}, false}});
  AutoPackage(false);
  // A second package that links the first part again, behind the others.
  Handle twice = NewSheetPackage(&sheet_->firstPackage, &sheet_->lastPackage);
  PackageOf(twice)->sectionCount = 1;
  PackageOf(twice)->sections = NewHandleClear(sizeof(ComponentSection));
  SectionsOf(PackageOf(twice)->sections)[0].component = parts[0];
  // Built after the extra link is in place, because the packages are gathered once and a link set
  // later would be missed.
  const PackageSectionIndex packages(0);
  for (SheetComponent* x : parts) {
    // Both start at -1, so for a component in no package the two searches must also agree on what
    // they do with the section number.
    int32_t listed = -1, gathered = -1;
    EXPECT_EQ(packages.Find(x, &gathered), FindPackageOfComponent(x, 0, &listed)) << x->stored.componentId;
    EXPECT_EQ(gathered, listed) << x->stored.componentId;
  }
  int32_t section = 0;
  EXPECT_NE(packages.Find(parts[0], &section), twice);
}

TEST_F(PackagingOnASheet, PackagedComponentsTakeTheDesignatorAndSectionLetter) {
  OpenLibrary({Pkg4("7400", 10)});
  // The "?" stands for a number not yet given. Packaging replaces the whole text with the
  // package's designator, and since the package has more than one section, a dot and the section's
  // letter follow it.
  std::vector<SheetComponent*> c = Place({{10, "U?"}, {10, "U?"}});
  AutoPackage(false);
  EXPECT_EQ(RefDes(c[0]), "U1.A");
  EXPECT_EQ(RefDes(c[1]), "U1.B");
  // The symbol's name, "GATE" when it was placed, now reads as the first field of the package.
  EXPECT_EQ(GetSheetComponentSymbolName(c[0], sheet_->namePool), "7400");
}

// A section's pairs are written as the packager writes them, the symbol's
// (unpackaged) pin first and the package's pin second.
TEST_F(PackagingOnASheet, PinSwapsRenumberEachSectionAndRestoreItsPins) {
  struct Case {
    const char* what;
    std::string swaps;
    std::vector<const char*> pins;
    std::vector<std::string> packaged;
  } cases[] = {
      {"a pair exchanges two pins instead of making them equal", "1\t2\t2\t1", {"1", "2"}, {"2", "1"}},
      {"symbol pins become package pins", "1\t4\t2\t5\t3\t6", {"1", "2", "3"}, {"4", "5", "6"}},
      {"an op-amp's 3, 2 and 1 on the package's 5, 6 and 7", "3\t5\t2\t6\t1\t7", {"1", "2", "3"}, {"7", "6", "5"}},
      {"a rotation of three pins", "1\t2\t2\t3\t3\t1", {"1", "2", "3"}, {"2", "3", "1"}},
      {"pin numbers match without regard to case", "a\tX1", {"A"}, {"X1"}},
  };
  // The pairs have to be matched against the pins as they were before the section was applied.
  // Taken one after another on {"1", "2"}, the pairs 1 to 2 and 2 to 1 would give {"2", "2"} and
  // then {"1", "1"}, and unpackaging could not tell the two pins apart again.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    OpenLibrary({{"PART\tU\tDIP", {{10, c.swaps}}, {}}});
    std::vector<SheetComponent*> parts = Place({{10, "U?", c.pins}});
    AutoPackage(false);
    EXPECT_EQ(Pins(parts[0]), c.packaged);
    UnpackageSymbols(false);
    // The expected pins are put in upper case because the last case spells its symbol pin "a" in
    // the list while the sheet must show "A" again. Digits are not changed by this.
    std::vector<std::string> original(c.pins.begin(), c.pins.end());
    for (std::string& p : original)
      for (char& ch : p) ch = char(std::toupper(static_cast<unsigned char>(ch)));
    EXPECT_EQ(Pins(parts[0]), original);
  }
  // Checked once after the loop, which covers all the cases, as the presenter outlives the sheets.
  EXPECT_TRUE(presenter_.Messages().empty());
}

TEST_F(PackagingOnASheet, APinMissingFromTheSymbolIsToldAndTheOthersStillChange) {
  // The list holds the pairs 1 to 5 and 9 to 6. Pin 1 becomes 5, pin 2 is in no pair and keeps its
  // number, and pin 9 is not on the symbol, which gives the one message.
  OpenLibrary({{"PART\tU\tDIP", {{10, "1\t5\t9\t6"}}, {}}});
  std::vector<SheetComponent*> parts = Place({{10, "U?", {"1", "2"}}});
  AutoPackage(false);
  EXPECT_EQ(Pins(parts[0]), (std::vector<std::string>{"5", "2"}));
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  // The message names the component by "U?", the designator it had before it was packaged, so the
  // text has to be made with the old designator.
  EXPECT_EQ(presenter_.Messages()[0].request.text, "Unable to find pin 9 in U?");
}

// A designator is kept when its prefix is the package's and no package holds it; otherwise the
// lowest free number is taken. In the fourth case U7 belongs to a package and U1 to an unpackaged
// component, so the new package becomes U2: designators of loose components count as taken too.
TEST_F(PackagingOnASheet, ANewPackageTakesAFreeDesignatorOfItsComponentsOrTheNextFreeOne) {
  struct Case {
    const char* what;
    std::vector<PlacedPart> parts;  // the first is packaged; the others stand on the sheet
    const char* otherPackage;       // the designator of a package already on the sheet, or ""
    const char* designator;
  } cases[] = {
      {"its component's designator of the package's prefix", {{10, "U7"}}, "", "U7"},
      {"the prefix compared without regard to case", {{10, "u7"}}, "", "u7"},
      {"another prefix: the next free designator", {{10, "R3"}, {99, "U1", {}, false}}, "", "U2"},
      {"taken by another package: the next free designator", {{10, "U7"}, {99, "U1", {}, false}}, "U7", "U2"},
      {"no designator at all", {{10}}, "", "U1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    OpenLibrary({{"PART\tU\tDIP", {{10, ""}}, {}}});
    std::vector<SheetComponent*> parts = Place(c.parts);
    if (*c.otherPackage) {
      // This package has no sections; its fields alone are enough to make the designator taken.
      // The handle starts empty and the text is appended to it, with the designator as field 2.
      Handle other = NewSheetPackage(&sheet_->firstPackage, &sheet_->lastPackage);
      PackageOf(other)->packageFields = NewHandle(0);
      std::string fields = std::string("OTHER\t") + c.otherPackage;
      PtrAndHand(fields.data(), PackageOf(other)->packageFields, Size(fields.size()));
    }
    AutoPackage(false);
    int32_t section = 0;
    Handle package = FindPackageOfComponent(parts[0], 0, &section);
    ASSERT_NE(package, Handle(0));
    EXPECT_EQ(GetTabField(PackageOf(package)->packageFields, 2), c.designator);
    // A package with a single section adds no letter, so the component reads "U7" and not "U7.A".
    EXPECT_EQ(RefDes(parts[0]), c.designator);
  }
}

TEST_F(PackagingOnASheet, UnpackagingTheLastSectionFreesThePackageAndItsUnusedNames) {
  OpenLibrary({{"PART\tU\tDIP", {{10, "1\t3"}, {10, "1\t4"}}, {"VCC\t8", "GND\t4"}},
               {"OTHER\tR\tAXIAL", {{20, ""}}, {"GND\t4"}}});
  // Parts 1 and 3 share class 10 and fill PART's two sections, and part 2 goes into OTHER. GND on
  // pin 4 is hidden by both packages but held once, which makes two names in the list rather than
  // three.
  std::vector<SheetComponent*> parts = Place({{10, "U?", {"1"}}, {20, "R?"}, {10, "U?", {"1"}}});
  AutoPackage(false);
  ASSERT_EQ(Packages(), (std::vector<std::string>{"U1: 1 3", "R1: 2"}));
  EXPECT_EQ(NameCount(), 2);
  // One section out: the package stays.
  parts[1]->stored.componentFlags[0] &= uint8_t(~kComponentSelected);
  // With parts 2 and 3 deselected, unpackaging touches part 1 alone and leaves its section empty,
  // shown as 0.
  parts[2]->stored.componentFlags[0] &= uint8_t(~kComponentSelected);
  UnpackageSymbols(false);
  EXPECT_EQ(Packages(), (std::vector<std::string>{"U1: 0 3", "R1: 2"}));
  EXPECT_EQ(Pins(parts[0]), (std::vector<std::string>{"1"}));
  EXPECT_EQ(RefDes(parts[0]), "U1") << "the component keeps the package's designator";
  EXPECT_FALSE(parts[0]->stored.componentFlags[0] & kComponentPackaged);
  // The last section out: the package goes, and VCC with it; GND stays for R1.
  parts[0]->stored.componentFlags[0] &= uint8_t(~kComponentSelected);
  parts[2]->stored.componentFlags[0] |= kComponentSelected;
  UnpackageSymbols(false);
  EXPECT_EQ(Packages(), (std::vector<std::string>{"R1: 2"}));
  ASSERT_EQ(NameCount(), 1);
  // The first byte is the length and the text follows it, so the string is built from name + 1.
  // The count asserted just before makes sure that there is a first record to read.
  const uint8_t* name = HandleAs<PackageNameRecord>(sheet_->firstPackageName)->name;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(name + 1), name[0]), "GND\t4");
  // The designator stays on the component even now that its package is gone; only the section
  // letter is dropped.
  EXPECT_EQ(RefDes(parts[2]), "U1");
}

TEST_F(PackagingOnASheet, WithoutPinSwapsOrAReferenceFileNothingChanges) {
  OpenLibrary({{"PART\tU\tDIP", {{10, "1\t2"}, {10, "1\t2"}}, {}}});
  // The second part is unselected so that automatic packaging leaves the second section empty for
  // it to be attached to later.
  std::vector<SheetComponent*> parts = Place({{10, "U?", {"1"}}, {10, "U?", {"1"}, false}});
  AutoPackage(false);
  // Closed before the pin-swap lists are taken away, so that they cannot be fetched again from the
  // file.
  ClosePackageReference();
  Handle package = sheet_->firstPackage;
  ASSERT_NE(package, Handle(0));
  // As a package read back from a sheet file: no pin-swap lists.
  for (int32_t k = 0; k < 2; ++k) {
    DisposeHandle(SectionsOf(PackageOf(package)->sections)[k].pinSwaps);
    // A zero handle marks a list that was not loaded, which differs from a list that is present
    // but empty. It must be zeroed after the disposal, or the section would keep a dead handle.
    SectionsOf(PackageOf(package)->sections)[k].pinSwaps = 0;
  }
  parts[0]->stored.componentFlags[0] &= uint8_t(~kComponentSelected);
  parts[1]->stored.componentFlags[0] |= kComponentSelected;
  // Sections are numbered from 1 here: 2 is the second section, the one lettered B. The call has
  // to refuse before it changes anything, hence the checks that the link and the packaged flag are
  // as they were.
  EXPECT_FALSE(PackageSelectedComponent(package, 2, false));
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text,
            "Unable to locate required information.  Please open the appropriate Package Reference File.");
  EXPECT_EQ(Packages(), (std::vector<std::string>{"U1: 1 0"}));
  EXPECT_FALSE(parts[1]->stored.componentFlags[0] & kComponentPackaged);
  // Unpackaging without them leaves the component packaged and says so.
  parts[1]->stored.componentFlags[0] &= uint8_t(~kComponentSelected);
  parts[0]->stored.componentFlags[0] |= kComponentSelected;
  UnpackageSymbols(false);
  EXPECT_EQ(Packages(), (std::vector<std::string>{"U1: 1 0"}));
  EXPECT_EQ(presenter_.Messages().back().request.text,
            "Some symbols could not be unpackaged because the necessary information was unavailable.");
  // With the reference file open again the pin swaps are found and attaching works.
  FSSpec spec;
  FSMakeFSSpec(scratch_.Path(), "lib.QPK", &spec);
  ASSERT_TRUE(SelectPackageFileSpec(&spec));
  EXPECT_FALSE(PinSwapsUnavailable(package));
  parts[0]->stored.componentFlags[0] &= uint8_t(~kComponentSelected);
  parts[1]->stored.componentFlags[0] |= kComponentSelected;
  // The same call as the one refused above now succeeds. Section 2 turns pin 1 into 2, and the
  // component gets the letter B.
  EXPECT_TRUE(PackageSelectedComponent(package, 2, false));
  EXPECT_EQ(Packages(), (std::vector<std::string>{"U1: 1 2"}));
  EXPECT_EQ(Pins(parts[1]), (std::vector<std::string>{"2"}));
  EXPECT_EQ(RefDes(parts[1]), "U1.B");
}

TEST_F(PackagingOnASheet, ChoosingAReferenceFileWithoutAnIndexWritesOneIntoIt) {
  std::vector<Package> library = {Pkg4("7400", 10), Pkg4("7404", 20)};
  FSSpec spec = WriteLibrary(library, IndexForm::kNone);
  // What a writable open and close would leave in the file, on a copy.
  WriteWholeFile(scratch_.File("copy.QPK"), ReadWholeFile(scratch_.File("lib.QPK")));
  FSSpec copy;
  FSMakeFSSpec(scratch_.Path(), "copy.QPK", &copy);
  PackageReferenceState writable{};
  ASSERT_EQ(OpenPackageReferenceFile(&copy, false, &writable), noErr);
  ASSERT_EQ(ClosePackageReferenceFile(&writable), noErr);
  // Taken before the file is chosen, since the comparison below needs the identity of the file as
  // it was without an index.
  FileIdentity before;
  ASSERT_EQ(FSpGetFileIdentity(&spec, &before), noErr);

  ASSERT_TRUE(SelectPackageFileSpec(&spec));
  EXPECT_NE(gPackageReference.root.indexPosition, 0u);
  EXPECT_EQ(gPackageReference.root.indexCount, 2u);
  std::string bytes = ReadWholeFile(scratch_.File("lib.QPK"));
  // The stored position lies six bytes behind the id that opens the index, so this offset has to
  // follow any change to what stands between the two.
  EXPECT_EQ(bytes[gPackageReference.root.indexPosition - 6], char(kPackageIndexId));
  EXPECT_EQ(bytes, ReadWholeFile(scratch_.File("copy.QPK")));
  // Through the safe writer: a new file took the name, nothing is left beside it.
  FileIdentity after;
  ASSERT_EQ(FSpGetFileIdentity(&spec, &after), noErr);
  // A different inode shows that the file was replaced as a whole and not rewritten in place.
  EXPECT_NE(after.inode, before.inode);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(scratch_.Path()))
    names.push_back(entry.path().filename().string());
  // A folder is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"copy.QPK", "lib.QPK"}));
}

// A reference file the index cannot be written into (here a full disk) is
// named in a message that says why; it stays as it was and still packages.
TEST_F(PackagingOnASheet, AnIndexThatCannotBeWrittenIsToldAndTheFileStillServes) {
  FSSpec spec = WriteLibrary({Pkg4("7400", 10)}, IndexForm::kNone);
  const std::string before = ReadWholeFile(scratch_.File("lib.QPK"));
  {
    // The inner scope ends the failing writes before the file is read back and used. Choosing the
    // file must succeed all the same, because the index is an addition and the packages can be
    // read without it.
    testing_platform::FailingWrites full(0, true);
    ASSERT_TRUE(SelectPackageFileSpec(&spec));
  }
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, "\"" + scratch_.File("lib.QPK") +
                                                       "\" could not be given its package index. The disk is full. " +
                                                       kPackageIndexNotWrittenTail);
  EXPECT_EQ(ReadWholeFile(scratch_.File("lib.QPK")), before);
  // Position 0 stands for a file without an index, so a failed write must not leave a position
  // behind.
  EXPECT_EQ(gPackageReference.root.indexPosition, 0u);
  std::vector<SheetComponent*> c = Place({{10, "U?"}});
  AutoPackage(false);
  EXPECT_EQ(RefDes(c[0]), "U1.A");
}

TEST_F(PackagingOnASheet, SwappingTwoSectionsExchangesTheirLinksAndPins) {
  OpenLibrary({{"PART\tU\tDIP", {{10, "1\t3"}, {10, "1\t4"}}, {}}});
  std::vector<SheetComponent*> parts = Place({{10, "U?", {"1"}}, {10, "U?", {"1"}}});
  AutoPackage(false);
  ASSERT_EQ(Pins(parts[0]), (std::vector<std::string>{"3"}));
  ASSERT_EQ(Pins(parts[1]), (std::vector<std::string>{"4"}));
  // Acts on the two selected components, which are still selected from Place. The first section's
  // list knows pins 1 and 3, the second's 1 and 4, so the symbol's own pin 1 is what links them:
  // the first component goes from 3 to 4, the second from 4 to 3.
  SwapPackageSections();
  EXPECT_EQ(Packages(), (std::vector<std::string>{"U1: 2 1"}));
  EXPECT_EQ(Pins(parts[0]), (std::vector<std::string>{"4"}));
  EXPECT_EQ(Pins(parts[1]), (std::vector<std::string>{"3"}));
  EXPECT_EQ(RefDes(parts[0]), "U1.B");
  EXPECT_EQ(RefDes(parts[1]), "U1.A");
  // Components of different classes are not swapped.
  parts[1]->stored.classId = 11;
  SwapPackageSections();
  EXPECT_EQ(presenter_.Messages().back().request.text, "The selected symbols are not of the same class.");
  EXPECT_EQ(Packages(), (std::vector<std::string>{"U1: 2 1"}));
}

TEST_F(PackagingOnASheet, HiddenNameSetsGrowWithTheNamesTheyHold) {
  Package big{"BIG\tU\tPGA", {{10, ""}}, {}};
  // Name i is on pin i + 1, so NET150 comes with pin 151 and is the 151st name, which is the index
  // looked up further down.
  for (int32_t i = 0; i < 200; ++i) big.hidden.push_back("NET" + std::to_string(i) + "\t" + std::to_string(i + 1));
  OpenLibrary({big});
  Place({{10}});
  AutoPackage(false);
  ASSERT_EQ(NameCount(), 200);
  Handle package = sheet_->firstPackage;
  ASSERT_NE(package, Handle(0));
  Handle set = PackageOf(package)->hiddenNames;
  // The size is in bytes and each name takes one bit, so 200 names need at least 25 bytes.
  ASSERT_GE(GetHandleSize(set) * 8, 200);
  // Every name has its own index and its bit in the package's set.
  std::vector<bool> seen(201, false);
  for (Handle h = sheet_->firstPackageName; h; h = HandleAs<PackageNameRecord>(h)->next) {
    int16_t index = HandleAs<PackageNameRecord>(h)->index;
    ASSERT_GE(index, 1);
    ASSERT_LE(index, 200);
    EXPECT_FALSE(seen[size_t(index)]);
    seen[size_t(index)] = true;
    // Index n is bit n - 1 of the set, because the indexes start at 1 and the bits at 0.
    EXPECT_TRUE(BitTst(HandleData(set), index - 1)) << index;
  }
  // A name already held is found, not added; the 201st gets index 201.
  EXPECT_EQ(FindOrAddPackageName("NET150\t151", kSheetPackages), 151);
  EXPECT_EQ(FindOrAddPackageName("NEW\t1", kSheetPackages), 201);
  PurgeUnusedPackageNames(kSheetPackages);
  EXPECT_EQ(NameCount(), 200) << "only the name no package holds goes";
}

TEST_F(PackagingOnASheet, FromTheProjectWindowSectionsOnTwoSheetsJoinOneProjectPackage) {
  OpenLibrary({{"PART\tU\tDIP", {{10, "1\t3"}, {10, "1\t4"}}, {"VCC\t8"}}});
  FSSpec project;
  FSMakeFSSpec(scratch_.Path(), "design.SPR", &project);
  SetUpProjectState(project);
  std::vector<SheetRecord*> sheets;
  std::vector<SheetComponent*> gates;
  for (const char* name : {"a.SCM", "b.SCM"}) {
    SheetRecord* sheet = NewSheetRecord();
    SheetComponent* c = AddComponent(sheet, 1, Point{100, 100}, "GATE");
    c->stored.classId = 10;
    AddText(sheet, kTextRefDes, "U?", 1);
    // The pin is added after the designator so that it is the sheet's last text; the checks below
    // read it through lastText.
    SetTextFlagsWord(AddText(sheet, 1, "1", 1), kTextFlagFree);
    FSSpec spec;
    FSMakeFSSpec(scratch_.Path(), name, &spec);
    int32_t s = 0;
    ASSERT_EQ(AddSheetToProject(&spec, sheet, &s), noErr);
    sheets.push_back(sheet);
    gates.push_back(c);
  }
  // None of the gates was marked selected, yet both are packaged: a run from the project window
  // does not depend on the selection as a run on a loose sheet does.
  AutoPackage(true);
  Handle package = gProject.firstPackage;
  ASSERT_NE(package, Handle(0));
  EXPECT_EQ(PackageOf(package)->next, Handle(0));
  Handle sections = PackageOf(package)->sections;
  for (int32_t k = 0; k < 2; ++k) {
    EXPECT_EQ(SectionSheet(sections, k), k + 1) << "the section names its sheet by code";
    // Both gates have id 1 on their own sheets, so the id alone does not identify a component in a
    // project package; the sheet number must be read with it.
    EXPECT_EQ(SectionComponentId(sections, k), 1);
    EXPECT_EQ(sheets[size_t(k)]->firstPackage, package) << "the sheets share the project's list";
    EXPECT_TRUE(gates[size_t(k)]->stored.componentFlags[0] & kComponentPackaged);
    EXPECT_EQ(GetSheetComponentRefDes(gates[size_t(k)], sheets[size_t(k)], false), k == 0 ? "U1.A" : "U1.B");
  }
  EXPECT_EQ(SheetTextString(sheets[0]->lastText, sheets[0]->namePool), "3");
  EXPECT_EQ(SheetTextString(sheets[1]->lastText, sheets[1]->namePool), "4");
  EXPECT_NE(gProject.firstPackageName, Handle(0));

  UnpackageSymbols(true);
  EXPECT_EQ(gProject.firstPackage, Handle(0));
  EXPECT_EQ(gProject.firstPackageName, Handle(0)) << "the hidden name no package holds goes";
  for (int32_t k = 0; k < 2; ++k) {
    EXPECT_FALSE(gates[size_t(k)]->stored.componentFlags[0] & kComponentPackaged);
    EXPECT_EQ(SheetTextString(sheets[size_t(k)]->lastText, sheets[size_t(k)]->namePool), "1");
    EXPECT_EQ(GetSheetComponentRefDes(gates[size_t(k)], sheets[size_t(k)], false), "U1");
  }
  CloseProjectState();
}

// The Select Package dialog, as the circuit editor shows it.
class SelectPackageDialog : public PackagingOnASheet {
 protected:
  void SetUp() override {
    // The base class goes first here and last in TearDown, so the program name is changed and put
    // back while the sheet exists.
    PackagingOnASheet::SetUp();
    previous_ = ResourceProgram();
    SetResourceProgram("circuiteditor");
  }
  void TearDown() override {
    EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
    // The program name is shared by the whole process, so it is restored for the tests that run
    // after this one.
    SetResourceProgram(previous_);
    PackagingOnASheet::TearDown();
  }
  std::string previous_;
};

TEST_F(SelectPackageDialog, ANewPackageIsChosenFromTheReferenceFileByNameThenSection) {
  OpenLibrary({Pkg4("7400", 10), {"7404\tU\tDIP", {{20, ""}}, {}}, {"7408\tU\tDIP", {{10, "1\t3"}, {10, "1\t6"}}, {}}});
  // The class of this part decides what the dialog offers: 7404 has sections of class 20 only and
  // is left out, so two of the library's three packages are listed, and the sections shown first
  // are the four of 7400.
  std::vector<SheetComponent*> parts = Place({{10, "U?", {"1"}}});
  presenter_.ExpectDialog(1011)
      .ExpectText(6, "lib.QPK")
      .ExpectEnabled(5, true)
      .Inspect([](DialogRef d) {
        EXPECT_EQ(CountDialogListRows(d, 3), 2);
        EXPECT_EQ(GetDialogListRowText(d, 3, 0), "7400");
        EXPECT_EQ(GetDialogListRowText(d, 3, 1), "7408");
        EXPECT_EQ(CountDialogListRows(d, 4), 4);
        EXPECT_EQ(GetDialogListRowText(d, 4, 3), "D");
      })
      .PickRow(3, 1)
      .ExpectEnabled(1, true)
      .PickRow(4, 1)
      .Hit(1);
  // The dialog is run by this call, so the script has to be complete before it. Row 1 of the
  // packages is 7408 and row 1 of its sections is B, whose pair turns pin 1 into 6.
  MakePackage(true);
  EXPECT_EQ(Packages(), (std::vector<std::string>{"U1: 0 1"}));
  EXPECT_EQ(Pins(parts[0]), (std::vector<std::string>{"6"}));
  EXPECT_EQ(RefDes(parts[0]), "U1.B");
}

TEST_F(SelectPackageDialog, AttachingOffersTheSheetsPackagesWithAFreeSectionOfTheClass) {
  OpenLibrary({{"7408\tU\tDIP", {{10, "1\t3"}, {10, "1\t6"}}, {}}, {"R\tR\tAXIAL", {{20, ""}}, {}}});
  std::vector<SheetComponent*> parts = Place({{10, "U?", {"1"}}, {20, "R?"}, {10, "U?", {"1"}, false}});
  AutoPackage(false);
  // The whole R package in the first pass, the half-filled 7408 in the second.
  ASSERT_EQ(Packages(), (std::vector<std::string>{"R1: 2", "U1: 1 0"}));
  // Flips the selection of all three: the two packaged parts are deselected and the third, left
  // out so far, becomes the one to attach.
  for (SheetComponent* c : parts) c->stored.componentFlags[0] ^= kComponentSelected;
  presenter_.ExpectDialog(1011)
      .ExpectEnabled(5, false)
      .Inspect([](DialogRef d) {
        EXPECT_EQ(CountDialogListRows(d, 3), 1);
        EXPECT_EQ(GetDialogListRowText(d, 3, 0), "U1");
        EXPECT_EQ(CountDialogListRows(d, 4), 1);
        EXPECT_EQ(GetDialogListRowText(d, 4, 0), "B");
      })
      .DoubleClickRow(4, 0);
  // U1 alone has a free section of class 10, and its list has one row, B, since A is taken. Row 0
  // must therefore lead to the second section, which pin 6 and the letter B confirm.
  MakePackage(false);
  EXPECT_EQ(Packages(), (std::vector<std::string>{"R1: 2", "U1: 1 3"}));
  EXPECT_EQ(Pins(parts[2]), (std::vector<std::string>{"6"}));
  EXPECT_EQ(RefDes(parts[2]), "U1.B");
  // Cancelled: nothing changes and nothing is left loaded.
  presenter_.ExpectDialog(1011).Hit(2);
  MakePackage(false);
  EXPECT_EQ(Packages(), (std::vector<std::string>{"R1: 2", "U1: 1 3"}));
}

// Automatic packaging walks a sheet's texts and components a number of times
// that does not grow with the gates: the gates of a class, the designator
// numbers and each component's texts are kept for the run. Nor does it search
// the sheet's whole pool for each designator, name and pin it stores.
// Unpackaging them all again walks the sheet as few times.
TEST_F(PackagingOnASheet, AutomaticPackagingWalksTheSheetANumberOfTimesThatDoesNotGrow) {
  OpenLibrary({Pkg4("7400", 10), {"PART\tU\tDIP", {{11, "1\t2"}, {10, "2\t1"}}, {}}});
  uint64_t walks[2][kSheetListKinds] = {};
  uint64_t unpackagingWalks[2][kSheetListKinds] = {};
  uint64_t poolBytes[2] = {};
  for (int32_t size : {0, 1}) {
    TearDown();
    SetUp();
    OpenLibrary({Pkg4("7400", 10), {"PART\tU\tDIP", {{11, "1\t2"}, {10, "2\t1"}}, {}}});
    const int32_t gates = size ? 400 : 40;
    std::vector<PlacedPart> parts;
    // Classes 10 and 11 alternate and every third gate asks for U9, so the run has to deal with
    // two classes and with many claims to one designator. U9 goes to the first package made, and
    // the others must get numbers of their own.
    for (int32_t i = 0; i < gates; ++i) parts.push_back({uint32_t(10 + i % 2), i % 3 ? "U?" : "U9", {"1", "2"}});
    std::vector<SheetComponent*> placed = Place(parts);
    // The counters keep running through the process, so the value before the run is stored and
    // then subtracted from the value after it.
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k));
    poolBytes[size] = PoolBytesSearched();
    AutoPackage(false);
    for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k)) - walks[size][k];
    // Equal counts would mean little if the larger run had stopped early, so each gate is checked
    // to have been packaged.
    for (SheetComponent* c : placed) EXPECT_NE(c->stored.componentFlags[0] & kComponentPackaged, 0) << size;
    // Gate 0 has class 10, which is section B in PART, so the letter A shows that it went into a
    // 7400.
    EXPECT_EQ(RefDes(placed[0]), "U9.A");

    for (int32_t k = 0; k < kSheetListKinds; ++k) unpackagingWalks[size][k] = SheetListWalks(SheetListKind(k));
    UnpackageSymbols(false);
    for (int32_t k = 0; k < kSheetListKinds; ++k)
      unpackagingWalks[size][k] = SheetListWalks(SheetListKind(k)) - unpackagingWalks[size][k];
    // The pool bytes were first read before packaging and are subtracted here, so the figure
    // covers packaging and unpackaging together, while the walks are counted apart.
    poolBytes[size] = PoolBytesSearched() - poolBytes[size];
    EXPECT_EQ(sheet_->firstPackage, Handle(0)) << size;
    EXPECT_EQ(sheet_->firstPackageName, Handle(0)) << size;
    for (SheetComponent* c : placed) EXPECT_EQ(c->stored.componentFlags[0] & kComponentPackaged, 0) << size;
    EXPECT_EQ(RefDes(placed[0]), "U9");
    EXPECT_EQ(Pins(placed[0]), (std::vector<std::string>{"1", "2"}));
  }
  // Compared for equality, not against a limit: 400 gates must take exactly as many walks of each
  // list as 40.
  for (int32_t k = 0; k < kSheetListKinds; ++k) EXPECT_EQ(walks[1][k], walks[0][k]) << k;
  for (int32_t k = 0; k < kSheetListKinds; ++k) EXPECT_EQ(unpackagingWalks[1][k], unpackagingWalks[0][k]) << k;
  EXPECT_EQ(poolBytes[1], poolBytes[0]) << "bytes of the pool searched";
}

// Packages that each hide a name of their own besides one they share: the
// run finds and adds them through an index of the sheet's name list, which it
// walks once, not once per name, however many packages there are.
TEST_F(PackagingOnASheet, AutomaticPackagingWalksTheNameListOnceHoweverManyNamesThePackagesHide) {
  uint64_t walks[2] = {};
  const int32_t packages[2] = {20, 80};
  for (int32_t size : {0, 1}) {
    TearDown();
    SetUp();
    std::vector<Package> library;
    std::vector<PlacedPart> parts;
    for (int32_t i = 0; i < packages[size]; ++i) {
      // Each package has one section of a class of its own, so each part fits one package, and as
      // many packages are made as the library holds.
      library.push_back({"P" + std::to_string(i) + "\tU\tDIP",
                         {{uint32_t(10 + i), ""}},
                         {"N" + std::to_string(i) + "\t1", "VCC\t14"}});
      parts.push_back({uint32_t(10 + i), "U?"});
    }
    OpenLibrary(library);
    Place(parts);
    walks[size] = gPackageNameListWalks;
    AutoPackage(false);
    walks[size] = gPackageNameListWalks - walks[size];
    // The names in the order met, each with the next index; each package hides its own and the shared one.
    ASSERT_EQ(NameCount(), packages[size] + 1);
    int16_t expected = 1;
    for (Handle h = sheet_->firstPackageName; h; h = HandleAs<PackageNameRecord>(h)->next, ++expected)
      EXPECT_EQ(HandleAs<PackageNameRecord>(h)->index, expected);
    EXPECT_EQ(PackageNameText(HandleAs<PackageNameRecord>(sheet_->firstPackageName)->next), "VCC\t14");
    int32_t k = 0;
    for (Handle p = sheet_->firstPackage; p; p = PackageOf(p)->next, ++k) {
      Handle set = PackageOf(p)->hiddenNames;
      EXPECT_TRUE(BitTst(HandleData(set), 1)) << k;
      // The first package adds N0 and VCC as indexes 1 and 2, and each later one adds a single
      // name. N3 thus comes after N0, VCC, N1 and N2, has index 5 and is bit 4, which is k + 1; N0
      // alone breaks the pattern with bit 0.
      EXPECT_TRUE(BitTst(HandleData(set), k == 0 ? 0 : k + 1)) << k;
    }
    EXPECT_EQ(k, packages[size]);
  }
  EXPECT_EQ(walks[1], walks[0]);
}

// In a project, from the project window or on one of its sheets, automatic
// packaging gathers the project's designator numbers once for the run
// instead of walking every loaded sheet for each package: a project of four
// times the sheets, each with ten times the gates, is walked four times as
// often.
TEST_F(PackagingOnASheet, AutomaticPackagingInAProjectWalksEachSheetANumberOfTimesThatDoesNotGrow) {
  const std::vector<Package> library = {Pkg4("7400", 10), {"PART\tU\tDIP", {{11, "1\t2"}, {10, "2\t1"}}, {}}};
  for (bool fromProjectWindow : {true, false}) {
    SCOPED_TRACE(fromProjectWindow ? "from the project window" : "on a project sheet");
    uint64_t walks[2][kSheetListKinds] = {};
    const int32_t sheetCount[2] = {2, 8};
    for (int32_t size : {0, 1}) {
      OpenLibrary(library);
      FSSpec project;
      FSMakeFSSpec(scratch_.Path(), "design.SPR", &project);
      SetUpProjectState(project);
      std::vector<SheetRecord*> sheets;
      std::vector<SheetComponent*> gates;
      for (int32_t s = 0; s < sheetCount[size]; ++s) {
        SheetRecord* sheet = NewSheetRecord();
        for (int16_t id = 1; id <= (size ? 100 : 10); ++id) {
          SheetComponent* c = AddComponent(sheet, id, Point{int16_t(50 * id), 100}, "GATE");
          c->stored.classId = uint32_t(10 + id % 2);
          c->stored.componentFlags[0] |= kComponentSelected;
          // Several gates on every sheet ask for U9, so the claims to that number clash between
          // sheets as well as within one.
          AddText(sheet, kTextRefDes, id % 3 ? "U?" : "U9", id);
          SetTextFlagsWord(AddText(sheet, 1, "1", id), kTextFlagFree);
          gates.push_back(c);
        }
        FSSpec spec;
        FSMakeFSSpec(scratch_.Path(), ("s" + std::to_string(s) + ".SCM").c_str(), &spec);
        int32_t number = 0;
        ASSERT_EQ(AddSheetToProject(&spec, sheet, &number), noErr);
        sheets.push_back(sheet);
      }
      for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k));
      {
        // Makes the project's first sheet current for the length of this block, which matters for
        // the run started on a sheet rather than from the project window.
        CurrentSheetFor current(sheets[0]);
        AutoPackage(fromProjectWindow);
      }
      for (int32_t k = 0; k < kSheetListKinds; ++k) walks[size][k] = SheetListWalks(SheetListKind(k)) - walks[size][k];
      // The gates of every sheet are checked in both modes: a run started on one project sheet is
      // expected to take the selected gates of the other sheets too.
      for (SheetComponent* c : gates) EXPECT_NE(c->stored.componentFlags[0] & kComponentPackaged, 0) << size;
      // The numbers are the project's: no two packages on any sheets share one.
      std::set<std::string> designators;
      int32_t packages = 0;
      for (Handle p = gProject.firstPackage; p; p = PackageOf(p)->next, ++packages)
        designators.insert(GetTabField(PackageOf(p)->packageFields, 2));
      // Equal designators fall together in the set, so its size matches the number of packages
      // only if no two share one.
      EXPECT_EQ(int32_t(designators.size()), packages);
      EXPECT_EQ(designators.count("U9"), 1u);
      // The fixture's TearDown does not run between the sizes, so the project and the reference
      // file are closed here before the next round sets them up again.
      CloseProjectState();
      ClosePackageReference();
    }
    // Multiplied crosswise to stay in whole numbers: with 2 and 8 sheets, twice the large count
    // must equal eight times the small one. Ten times the gates on each sheet must add nothing.
    for (int32_t k = 0; k < kSheetListKinds; ++k)
      EXPECT_EQ(walks[1][k] * uint64_t(sheetCount[0]), walks[0][k] * uint64_t(sheetCount[1])) << k;
  }
}
