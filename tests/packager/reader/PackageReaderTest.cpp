// The files the packager writes are read by the schematic editor's package
// reader: every package found by each of its class IDs, in file order, and
// loaded with its fields, sections, pin swaps and hidden connections; a sheet
// packaged from such a file takes each section's pins as the packager wrote
// them; and the reader's own fixture files open in the packager with their
// packages.
#include <gtest/gtest.h>

#include <map>

#include "packager/document/PackageDocument.h"
#include "packager/file/PackagingFile.h"
#include "packager/text/PackageText.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/packages/PackageReference.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/database/texts/SheetTexts.h"
#include "tests/packager/PackagerTestSupport.h"
#include "tests/schematic/support/PackageFileFixtures.h"
#include "tests/schematic/support/SheetFixtures.h"

using namespace packager_test;
using testing_platform::ScratchFolder;
using testing_platform::WriteWholeFile;

namespace {

// One package in plain values, from which the test both builds the file and checks what the reader
// returns.
struct Expected {
  std::string fields;
  std::vector<SectionSpec> sections;
  std::vector<std::string> hidden;
};

// The packages overlap on purpose: class 7400 appears twice in the first and once in the third,
// and 7402 in the same two, so a lookup has to return several packages and yet name a package
// once.
const std::vector<Expected>& Packages() {
  static const std::vector<Expected> packages = {
      {"DIP14\tU\tHDIP\t14\t300", {{7400, "1\t4\t2\t5", 2}, {7400, "", 0}, {7402, "3\t9", 1}}, {"VCC\t14", "GND\t7"}},
      {"SO8\tIC", {{555, "", 0}}, {}},
      {"QUAD\tU\tFLTPK\t21", {{7402, "", 0}, {7400, "8\t1", 1}}, {"VCC\t1\t2"}},
  };
  return packages;
}

}  // namespace

TEST(PackageReaderReadsThePackagersFiles, EveryPackageByEveryClass) {
  ScratchFolder folder;
  FSSpec spec;
  FSMakeFSSpecFromPath(folder.File("parts.qpk"), &spec);
  std::vector<Handle> stored;
  for (const Expected& e : Packages()) {
    Handle package = MakePackage(e.fields, e.sections, e.hidden);
    // The stored form is a block of its own, so the record it came from can go at once; the stored
    // forms are needed until the file is written.
    stored.push_back(packager::SerializePackage(package));
    packager::DisposePackageRecord(package);
  }
  std::vector<int32_t> positions;
  // Writing fills in where each package lies in the file, in the order of the stored forms. The
  // lookups and loads below use these positions as keys.
  ASSERT_EQ(packager::WritePackagingFile(&spec, stored, &positions), noErr);
  for (Handle h : stored) DisposeHandle(h);

  PackageReferenceState state{};
  ASSERT_EQ(OpenPackageReferenceFile(&spec, true, &state), noErr);
  ElementArray index = 0;
  ASSERT_EQ(ReadPackageIndex(&state, &index), noErr);
  // The wanted answer for each class is the list of package positions in file order. Comparing
  // with the last position added is enough to keep out repeats, because the packages are visited
  // in order: 7400 gives the first position once, then the third.
  std::map<uint32_t, std::vector<int32_t>> expected;
  for (size_t p = 0; p < Packages().size(); ++p)
    for (const SectionSpec& s : Packages()[p].sections)
      if (expected[s.classId].empty() || expected[s.classId].back() != positions[p])
        expected[s.classId].push_back(positions[p]);
  for (const auto& [classId, want] : expected) {
    Handle found = 0;
    ASSERT_EQ(FindPackagesByClassId(&state, index, classId, &found), noErr) << classId;
    ASSERT_TRUE(found) << classId;
    std::vector<int32_t> got;
    // The answer is a bare array of 32-bit positions without a count, so its length comes from the
    // handle's size divided by 4.
    for (size_t i = 0; i < size_t(GetHandleSize(found)) / 4; ++i) got.push_back(int32_t(HandleAs<uint32_t>(found)[i]));
    EXPECT_EQ(got, want) << classId;
    DisposeHandle(found);
  }
  for (size_t p = 0; p < Packages().size(); ++p) {
    const Expected& e = Packages()[p];
    Handle package = 0;
    ASSERT_EQ(LoadPackage(&state, positions[p], &package), noErr);
    SheetPackage* sp = HandleAs<SheetPackage>(package);
    EXPECT_EQ(packager::HandleText(sp->packageFields), e.fields);
    ASSERT_EQ(sp->sectionCount, int16_t(e.sections.size()));
    for (size_t s = 0; s < e.sections.size(); ++s) {
      const ComponentSection& section = HandleAs<ComponentSection>(HandleAs<SheetPackage>(package)->sections)[s];
      EXPECT_EQ(section.classId, e.sections[s].classId);
      EXPECT_EQ(packager::HandleText(section.pinSwaps), e.sections[s].pinSwaps);
      // A section without pair text must come back with the count 0, whatever count its
      // specification names.
      EXPECT_EQ(section.pinSwapCount, e.sections[s].pinSwaps.empty() ? 0 : e.sections[s].pairs);
    }
    std::string name;
    // The device name is the first text field, and it can be read by position without loading the
    // package.
    ASSERT_EQ(GetPackageDeviceName(&state, positions[p], &name), noErr);
    EXPECT_EQ(name, GetTabField(e.fields, 1));
    DisposeSheetPackage(package, true);
  }
  DisposePackageIndex(index);
  EXPECT_EQ(ClosePackageReferenceFile(&state), noErr);
}

// The packager's text of a dual op-amp, its second section's pairs written
// as the packager writes them (the op-amp's pin 3 on the package's 5, 2 on
// 6, 1 on 7), made a packaging file by the packager: two op-amps packaged
// from it on a sheet take the package's pins section by section, and give
// them back when unpackaged.
TEST(PackageReaderReadsThePackagersFiles, ASheetPackagedFromThePackagersTextTakesThePinsAsWritten) {
  // The header line is followed by two hidden connections, marked by a backslash, and two sections
  // of class 358. The first section has no pairs and so leaves the symbol's pin numbers alone; the
  // second maps 3 to 5, 2 to 6 and 1 to 7.
  const std::string text = "LM358,U,VDIP,8,300\r\n\t\\+5V,8\r\n\t\\GND,4\r\n\t358,0\r\n\t358,3\t3,5\t2,6\t1,7\r\n";
  std::vector<Handle> stored;
  packager::PackageTextSink sink;
  // The sink owns the package it is handed, so it stores the bytes and disposes the record.
  // Returning true lets the parser go on.
  sink.package = [](void* user, Handle package) {
    static_cast<std::vector<Handle>*>(user)->push_back(packager::SerializePackage(package));
    packager::DisposePackageRecord(package);
    return true;
  };
  sink.error = [](void*, int16_t code, int32_t line, const std::string& at) {
    ADD_FAILURE() << "error " << code << " on line " << line << ": " << at;
  };
  sink.user = &stored;
  ASSERT_TRUE(packager::ParsePackageText(text, sink));
  ASSERT_EQ(stored.size(), 1u);
  ScratchFolder folder;
  FSSpec spec;
  FSMakeFSSpecFromPath(folder.File("AMP.QPK"), &spec);
  std::vector<int32_t> positions;
  ASSERT_EQ(packager::WritePackagingFile(&spec, stored, &positions), noErr);
  DisposeHandle(stored[0]);

  testing_platform::ScriptedPresenter presenter;
  // AutoPackage is given neither a file nor a sheet, so the reference must be open and
  // gCurrentSheet set before it is called.
  ASSERT_EQ(OpenPackageReference(true, &spec), noErr);
  SheetRecord* sheet = NewSheetRecord();
  gCurrentSheet = sheet;
  std::vector<SheetComponent*> opAmps;
  // Each symbol needs the class ID of the sections, the selected flag, a designator still open
  // ("U?") and three pin texts. A pin's number serves as the kind of its text, and the component's
  // id ties the texts to their owner.
  for (int16_t id : {1, 2}) {
    SheetComponent* c = sheet_fixture::AddComponent(sheet, id, Point{int16_t(100 * id), 100}, "OPAMP");
    c->stored.classId = 358;
    c->stored.componentFlags[0] |= kComponentSelected;
    sheet_fixture::AddText(sheet, kTextRefDes, "U?", id);
    for (int16_t pin = 1; pin <= 3; ++pin)
      SetTextFlagsWord(sheet_fixture::AddText(sheet, pin, std::to_string(pin).c_str(), id), kTextFlagFree);
    opAmps.push_back(c);
  }
  // Collects a component's pin texts in the order of the sheet's list, which is the order they
  // were added in: pins 1, 2, 3. The kind above 0 keeps the designator text out.
  auto pins = [sheet](const SheetComponent* c) {
    std::vector<std::string> out;
    for (SheetText* t = sheet->firstText; t; t = t->next)
      if (t->stored.ownerId == c->stored.componentId && t->stored.textKind > 0)
        out.push_back(SheetTextString(t, sheet->namePool));
    return out;
  };
  AutoPackage(false);
  // Both symbols fit into one package: the second one gets section B of U1 and with it the pairs
  // of the second section line.
  EXPECT_EQ(GetSheetComponentRefDes(opAmps[1], sheet, false), "U1.B");
  EXPECT_EQ(pins(opAmps[0]), (std::vector<std::string>{"1", "2", "3"}));
  // The list stays in the order of the symbol's pins 1, 2, 3, which the pairs 1,7 and 2,6 and 3,5
  // turn into 7, 6, 5.
  EXPECT_EQ(pins(opAmps[1]), (std::vector<std::string>{"7", "6", "5"}));
  UnpackageSymbols(false);
  for (const SheetComponent* c : opAmps) EXPECT_EQ(pins(c), (std::vector<std::string>{"1", "2", "3"}));
  // The first message is read just when the check fails, as gtest evaluates the streamed text only
  // then; with an empty list there would be no element 0.
  EXPECT_TRUE(presenter.Messages().empty()) << presenter.Messages()[0].request.text;
  ClosePackageReference();
  // The global is cleared before the sheet is disposed, so that it does not point to a record that
  // is gone.
  gCurrentSheet = nullptr;
  DisposeSheetRecord(sheet);
}

TEST(PackageReaderReadsThePackagersFiles, TheReadersFixturesOpenHere) {
  using package_fixture::IndexForm;
  std::vector<package_fixture::Package> packages = package_fixture::ManyPackages(12, 3, 5);
  // Adds a package with hidden connections, whose text follows the sections in the stored record.
  packages.push_back({"HIDDEN\tU\tHDIP", {{9, "1\t2"}}, {"VCC\t14", "GND\t7"}});
  // The list of packages must come out the same whatever form of index the file carries, including
  // no index.
  for (IndexForm form : {IndexForm::kNone, IndexForm::kCurrent, IndexForm::kOld, IndexForm::kUnsorted}) {
    ScratchFolder folder;
    package_fixture::PackageFile file = package_fixture::PackageFileBytes(packages, form);
    WriteWholeFile(folder.File("fixture.qpk"), file.bytes);
    FSSpec spec;
    FSMakeFSSpecFromPath(folder.File("fixture.qpk"), &spec);
    packager::PackageDocument* document = nullptr;
    ASSERT_EQ(packager::OpenPackageDocument(&spec, &document), noErr) << int(form);
    // The loop below steps through the entries and the fixture's packages together, so the counts
    // have to agree before packages[i] is used.
    ASSERT_EQ(document->entryCount, int32_t(packages.size()));
    size_t i = 0;
    for (packager::PackageListEntry* e = document->firstEntry; e; e = e->next, ++i) {
      EXPECT_EQ(packager::EntryName(e), GetTabField(packages[i].fields, 1));
      EXPECT_EQ(e->position, file.packagePositions[i]);
      // The record is not disposed here; the loop leaves it with the entry, and the document is
      // disposed as a whole afterwards.
      Handle stored = packager::GetEntryRecord(e);
      ASSERT_TRUE(stored);
      std::vector<uint32_t> ids;
      for (const auto& s : packages[i].sections) ids.push_back(s.classId);
      EXPECT_EQ(packager::StoredClassIds(stored), ids);
    }
    packager::DisposePackageDocument(document);
  }
}
