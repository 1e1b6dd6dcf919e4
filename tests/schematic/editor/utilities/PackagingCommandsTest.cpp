// The packaging commands of the Utilities menu as a person gives them: each
// item offered only when its command can act (the reference file, the front
// sheet's selection and packages, the project window), a reference file
// chosen in the file dialog and named by the Close item, automatic packaging
// and unpackaging of the front sheet's selection, and the reference file
// closed on quitting.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testing/Testing.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/packages/PackageReference.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/project/ProjectFile.h"
#include "schematic/database/texts/SheetTexts.h"
#include "tests/schematic/editor/EditorTestSupport.h"
#include "tests/schematic/support/PackageFileFixtures.h"
#include "tests/schematic/support/SheetFixtures.h"

// project/ProjectWindow.h and windows/SheetWindows.h both name the project
// window's kind, so one file cannot include both: the two calls used here.
WindowRef OpenProjectWindow();
void CloseProjectWindow();

namespace {

using package_fixture::DescribePackages;
using package_fixture::Package;

constexpr uint16_t kSelectReference = 801, kCloseReference = 802, kMakePackage = 803, kUnpackage = 806,
                   kAutoPackage = 807;

// One component of the front sheet: its class, flags and pin numbers.
struct PlacedGate {
  uint32_t classId;
  uint8_t flags = 0;  // componentFlags[0]
  std::vector<const char*> pins = {};
};

// A gate of four sections of class 10 (section B's symbol pins 1 and 2 are
// package pins 4 and 5) with two hidden connections, and a resistor of class 20.
const std::vector<Package> kReference = {
    {"7400\tU\tDIP",
     {{10, "1\t1\t2\t2"}, {10, "1\t4\t2\t5"}, {10, "1\t9\t2\t10"}, {10, "1\t12\t2\t13"}},
     {"VCC\t14", "GND\t7"}},
    {"RES\tR\tAXIAL", {{20, ""}}, {}},
};

class PackagingCommandsTest : public EditorTest {
 protected:
  void TearDown() override {
    ClosePackageReference();
    CloseProjectWindow();
    CloseProjectState();
    EditorTest::TearDown();
  }

  FSSpec WriteReference() {
    const auto file = package_fixture::PackageFileBytes(kReference, package_fixture::IndexForm::kCurrent);
    testing_platform::WriteWholeFile(scratch_.File("parts.QPK"), file.bytes);
    return SpecOf("parts.QPK");
  }
  // A new sheet window in front holding the parts, ids from 1, each with an
  // unnumbered designator.
  SheetRecord* FrontSheet(const std::vector<PlacedGate>& parts) {
    SheetRecord* sheet = NewUntitledSheet();
    int16_t id = 1;
    for (const PlacedGate& p : parts) {
      SheetComponent* c = sheet_fixture::AddComponent(sheet, id, Point{100, int16_t(60 * id)}, "GATE");
      c->stored.classId = p.classId;
      c->stored.componentFlags[0] = p.flags;
      sheet_fixture::AddText(sheet, kTextRefDes, p.classId == 20 ? "R?" : "U?", id);
      for (size_t n = 0; n < p.pins.size(); ++n)
        SetTextFlagsWord(sheet_fixture::AddText(sheet, int16_t(n + 1), p.pins[n], id), kTextFlagFree);
      ++id;
    }
    return sheet;
  }
  static std::vector<SheetComponent*> Components(SheetRecord* sheet) {
    std::vector<SheetComponent*> out;
    for (SheetComponent* c = sheet->firstComponent; c; c = c->next) out.push_back(c);
    return out;
  }
  static void Select(SheetRecord* sheet, const std::vector<int16_t>& ids) {
    for (SheetComponent* c : Components(sheet)) {
      bool on = std::find(ids.begin(), ids.end(), c->stored.componentId) != ids.end();
      c->stored.componentFlags[0] = on ? uint8_t(c->stored.componentFlags[0] | kComponentSelected)
                                       : uint8_t(c->stored.componentFlags[0] & ~kComponentSelected);
    }
  }
  // Items 801 to 807 as "+" enabled and "-" disabled.
  std::string Offered() {
    std::string out;
    for (uint16_t id = kSelectReference; id <= kAutoPackage; ++id) out += ItemOf(id).enabled ? '+' : '-';
    return out;
  }
  // Each component as "designator pins... [packaged]".
  static std::vector<std::string> Described(SheetRecord* sheet) {
    std::vector<std::string> out;
    for (SheetComponent* c : Components(sheet)) {
      std::string line = GetSheetComponentRefDes(c, sheet, false);
      for (SheetText* t = sheet->firstText; t; t = t->next)
        if (t->stored.ownerId == c->stored.componentId && t->stored.textKind > 0)
          line += " " + SheetTextString(t, sheet->namePool);
      if (c->stored.componentFlags[0] & kComponentPackaged) line += " packaged";
      out.push_back(line);
    }
    return out;
  }
};

TEST_F(PackagingCommandsTest, EachItemIsOfferedOnlyWhenItsCommandCanAct) {
  const FSSpec reference = WriteReference();
  struct Case {
    const char* what;
    std::vector<int16_t> selected;
    bool reference;
    bool packages;
    const char* offered;  // 801..807
  } cases[] = {
      {"nothing selected", {}, false, false, "+------"},
      {"nothing selected, a reference file open", {}, true, false, "++-----"},
      {"one packageable component without a reference file", {1}, false, false, "+----+-"},
      {"one packageable component with a reference file", {1}, true, false, "+++--++"},
      {"one packageable component on a sheet with packages", {1}, false, true, "+--+-+-"},
      {"a component without a class", {4}, true, true, "++---++"},
      {"a net symbol", {5}, true, true, "++---++"},
      {"an already packaged component", {6}, true, true, "++---++"},
      {"two components", {1, 2}, true, true, "++--+++"},
      {"three components", {1, 2, 3}, true, false, "++---++"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SheetRecord* sheet = FrontSheet({{10}, {10}, {20}, {0}, {10, kComponentNetSymbol}, {10, kComponentPackaged}});
    Select(sheet, c.selected);
    if (c.packages) NewSheetPackage(&sheet->firstPackage, &sheet->lastPackage);
    if (c.reference)
      ASSERT_EQ(OpenPackageReference(true, &reference), noErr);
    else
      ClosePackageReference();
    EXPECT_EQ(Offered(), c.offered);
    EXPECT_EQ(ItemOf(kCloseReference).text, c.reference ? "Close \"parts.QPK\"" : "Close Reference File");
    EXPECT_EQ(ItemOf(kUnpackage).text, "Unpackage");
    EXPECT_EQ(ItemOf(kAutoPackage).text, "Auto Package");
  }
  // A command given while its item is disabled does nothing: no dialog, no package.
  SheetRecord* sheet = FrontSheet({{10, kComponentNetSymbol}});
  Select(sheet, {1});
  EXPECT_EQ(DoMenuCommandId(nullptr, kMakePackage), 1);
  EXPECT_EQ(sheet->firstPackage, Handle(0));
  EXPECT_TRUE(presenter_.Dialogs().empty());
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(PackagingCommandsTest, TheProjectWindowOffersUnpackagingAlwaysAndAutomaticPackagingWithAReferenceFile) {
  const FSSpec reference = WriteReference();
  FSSpec project = SpecOf("p.SPR");
  ASSERT_TRUE(CreateProject(&project));
  ASSERT_NE(OpenProjectWindow(), nullptr);
  EXPECT_EQ(Offered(), "+----+-");
  EXPECT_EQ(ItemOf(kUnpackage).text, "Unpackage Project");
  EXPECT_EQ(ItemOf(kAutoPackage).text, "Auto Package Project");
  ASSERT_EQ(OpenPackageReference(true, &reference), noErr);
  EXPECT_EQ(Offered(), "++---++");
}

TEST_F(PackagingCommandsTest, AChosenReferenceFilePackagesTheSelectionAndUnpackagingRestoresIt) {
  WriteReference();
  SheetRecord* sheet = FrontSheet({{10, 0, {"1", "2"}}, {10, 0, {"1", "2"}}, {20}, {0}, {10, kComponentNetSymbol}});
  files_.OpenFile(scratch_.File("parts.QPK")).ExpectPrompt("Open Package File");
  EXPECT_EQ(DoMenuCommandId(nullptr, kSelectReference), 1);
  ASSERT_TRUE(PackageReferenceIsOpen(&gPackageReference));
  const MenuItemState close = ItemOf(kCloseReference);
  EXPECT_TRUE(close.enabled);
  EXPECT_EQ(close.text, "Close \"parts.QPK\"");

  // The resistor fills its whole package in the first pass, the two gates
  // share one in the second.
  Select(sheet, {1, 2, 3, 4, 5});
  EXPECT_EQ(DoMenuCommandId(nullptr, kAutoPackage), 1);
  EXPECT_EQ(DescribePackages(sheet->firstPackage), (std::vector<std::string>{"R1: 3", "U1: 1 2 0 0"}));
  EXPECT_EQ(Described(sheet),
            (std::vector<std::string>{"U1.A 1 2 packaged", "U1.B 4 5 packaged", "R1 packaged", "U?", "U?"}));
  EXPECT_TRUE(SheetIsModified(sheet));

  // One section out: the package keeps the other.
  Select(sheet, {2});
  EXPECT_EQ(DoMenuCommandId(nullptr, kUnpackage), 1);
  EXPECT_EQ(DescribePackages(sheet->firstPackage), (std::vector<std::string>{"R1: 3", "U1: 1 0 0 0"}));
  EXPECT_EQ(Described(sheet)[1], "U1 1 2");

  // Everything out: no package is left and every pin is the symbol's again.
  Select(sheet, {1, 2, 3, 4, 5});
  EXPECT_EQ(DoMenuCommandId(nullptr, kUnpackage), 1);
  EXPECT_TRUE(DescribePackages(sheet->firstPackage).empty());
  EXPECT_EQ(Described(sheet), (std::vector<std::string>{"U1 1 2", "U1 1 2", "R1", "U?", "U?"}));
  EXPECT_EQ(sheet->firstPackageName, Handle(0));

  EXPECT_EQ(DoMenuCommandId(nullptr, kCloseReference), 1);
  EXPECT_FALSE(PackageReferenceIsOpen(&gPackageReference));
  EXPECT_FALSE(ItemOf(kCloseReference).enabled);
  EXPECT_EQ(ItemOf(kCloseReference).text, "Close Reference File");
  EXPECT_TRUE(files_.Clean()) << files_.Report();
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(PackagingCommandsTest, QuittingClosesTheReferenceFile) {
  const FSSpec reference = WriteReference();
  ASSERT_EQ(OpenPackageReference(true, &reference), noErr);
  EXPECT_TRUE(QuitSchematicApp(true));
  EXPECT_FALSE(PackageReferenceIsOpen(&gPackageReference));
}

}  // namespace
