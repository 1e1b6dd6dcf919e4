/*
 * Drives a package document through creating, saving, reopening, reverting, duplicating, importing
 * and pasting, against a real file in a scratch folder. The fixture holds one document at a time:
 * Add appends entries to its list, Names reads that list back, and Reopen replaces the document
 * with what the file holds. A check made before Reopen is thus about memory, one made after it
 * about the file. Two tests repeat an operation while an injected failure moves on step by step,
 * and the last fixture test counts list steps instead of measuring time.
 */
#include <gtest/gtest.h>

#include "packager/document/PackageDocument.h"
#include "packager/file/PackagingFile.h"
#include "packager/text/PackageText.h"
#include "packager/windows/PackageListWindow.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "tests/packager/PackagerTestSupport.h"

using namespace packager;
using namespace packager_test;
using testing_platform::ReadWholeFile;
using testing_platform::ScratchFolder;

namespace {

// The save hands the names of dropped packages to TakeDropped, which has no fixture to write to,
// so they collect here. They add up over the saves of one test until SetUp clears them for the
// next.
std::vector<std::string> gDropped;
void TakeDropped(const std::string& name) { gDropped.push_back(name); }

struct DocumentTest : ::testing::Test {
  testing_platform::ScriptedPresenter presenter;  // the error alerts
  ScratchFolder folder;
  FSSpec spec{};
  PackageDocument* document = nullptr;

  void SetUp() override {
    gDropped.clear();
    FSMakeFSSpecFromPath(folder.File("parts.qpk"), &spec);
  }
  void TearDown() override { DisposePackageDocument(document); }
  // The package record is needed only until it is serialized. The returned handle is not disposed
  // of here; Add passes it on to a list entry.
  static Handle Stored(const std::string& fields, const std::vector<SectionSpec>& sections) {
    Handle package = MakePackage(fields, sections);
    Handle stored = SerializePackage(package);
    DisposePackageRecord(package);
    return stored;
  }
  // The record goes in before the name, because the name is read back from entry->storedForm. That
  // keeps the listed name equal to the first TAB field of the record.
  void Add(const std::string& fields, const std::vector<SectionSpec>& sections) {
    PackageListEntry* entry = NewPackageEntry("", 0, 0);
    SetEntryRecord(entry, Stored(fields, sections));
    SetEntryName(entry, StoredPackageName(entry->storedForm));
    AppendEntry(document, entry);
  }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (PackageListEntry* e = document->firstEntry; e; e = e->next) names.push_back(EntryName(e));
    return names;
  }
  // The pointer is cleared before the file is opened, so a failed open cannot leave TearDown a
  // document that is already disposed of.
  void Reopen() {
    DisposePackageDocument(document);
    document = nullptr;
    ASSERT_EQ(OpenPackageDocument(&spec, &document), noErr);
  }
};

TEST_F(DocumentTest, SaveAndReopenKeepTheListInOrder) {
  ASSERT_EQ(CreatePackageDocument(&spec, &document), noErr);
  EXPECT_FALSE(DocumentHasChanges(document));
  Add("DIP14\tU\tHDIP\t14\t300", {{7400, "1\t4", 1}});
  Add("SO8\tIC", {{555, "", 0}});
  Add("R\tR", {{1, "", 0}});
  EXPECT_TRUE(DocumentHasChanges(document));
  ASSERT_EQ(SavePackageFile(document, TakeDropped), noErr);
  EXPECT_FALSE(DocumentHasChanges(document));
  // All three packages have a name and a section, so the save leaves none out.
  EXPECT_TRUE(gDropped.empty());
  Reopen();
  EXPECT_EQ(Names(), (std::vector<std::string>{"DIP14", "SO8", "R"}));
  EXPECT_EQ(document->entryCount, 3);
  EXPECT_EQ(document->firstEntry->storedForm, 0u);  // loaded on demand
  Handle stored = GetEntryRecord(document->firstEntry);
  ASSERT_TRUE(stored);
  EXPECT_EQ(StoredTextFields(stored), "DIP14\tU\tHDIP\t14\t300");

  // Removing a stored package takes it out of the file at the next save only.
  std::string before = ReadWholeFile(folder.File("parts.qpk"));
  // EntryAt counts from 0, so 1 is SO8, the middle entry.
  RemoveEntry(document, EntryAt(document, 1));
  EXPECT_EQ(ReadWholeFile(folder.File("parts.qpk")), before);
  EXPECT_TRUE(DocumentHasChanges(document));
  ASSERT_EQ(SavePackageFile(document, TakeDropped), noErr);
  Reopen();
  EXPECT_EQ(Names(), (std::vector<std::string>{"DIP14", "R"}));
}

TEST_F(DocumentTest, IncompletePackagesAreNamedBeforeTheyAreDropped) {
  ASSERT_EQ(CreatePackageDocument(&spec, &document), noErr);
  Add("KEEP\tU", {{1, "", 0}});
  Add("NOSECTION\tU", {});
  Add("\tU", {{2, "", 0}});
  ASSERT_EQ(SavePackageFile(document, TakeDropped), noErr);
  EXPECT_EQ(gDropped, (std::vector<std::string>{"NOSECTION", kUnnamedPackage}));
  // The save takes dropped packages out of the open list too, not just out of the file.
  EXPECT_EQ(Names(), (std::vector<std::string>{"KEEP"}));
  Reopen();
  EXPECT_EQ(Names(), (std::vector<std::string>{"KEEP"}));
}

// Only OLD is in the file when the failures start; NEW exists in memory alone. A half-done save
// would show as changed bytes, a lost entry or a cleared change mark.
TEST_F(DocumentTest, AFailedSaveKeepsTheFileAndTheChanges) {
  ASSERT_EQ(CreatePackageDocument(&spec, &document), noErr);
  Add("OLD\tU", {{1, "", 0}});
  ASSERT_EQ(SavePackageFile(document, TakeDropped), noErr);
  std::string before = ReadWholeFile(folder.File("parts.qpk"));
  Add("NEW\tU", {{2, "", 0}});
  int failures = 0;
  // Each round lets the injected failure come one write later, until a save gets through. The
  // ASSERT_LT at the end keeps the loop from running on if that never happens.
  for (int32_t after = 0;; ++after) {
    const size_t shown = presenter.Messages().size();
    OSErr err;
    {
      // The failure is in force for this block only, so the checks below read the file normally.
      testing_platform::FailingWrites failing(after);
      err = SavePackageFile(document, TakeDropped);
    }
    if (err == noErr) break;
    ++failures;
    // One stop alert names the file and what could not be done with it.
    ASSERT_EQ(presenter.Messages().size(), shown + 1) << err;
    const std::string& text = presenter.Messages().back().request.text;
    EXPECT_NE(text.find("parts.qpk"), std::string::npos) << text;
    EXPECT_NE(text.find("saved"), std::string::npos) << text;
    EXPECT_EQ(ReadWholeFile(folder.File("parts.qpk")), before);
    EXPECT_TRUE(DocumentHasChanges(document));
    EXPECT_EQ(Names(), (std::vector<std::string>{"OLD", "NEW"}));
    ASSERT_LT(after, 50);
  }
  // Had the very first save succeeded, the checks in the loop would never have run.
  EXPECT_GT(failures, 0);
  EXPECT_FALSE(DocumentHasChanges(document));
  Reopen();
  EXPECT_EQ(Names(), (std::vector<std::string>{"OLD", "NEW"}));
}

TEST_F(DocumentTest, OpeningAndRevertingNeverWrite) {
  ASSERT_EQ(CreatePackageDocument(&spec, &document), noErr);
  Add("A\tU", {{1, "", 0}});
  ASSERT_EQ(SavePackageFile(document, TakeDropped), noErr);
  std::string before = ReadWholeFile(folder.File("parts.qpk"));
  Reopen();
  Add("B\tU", {{2, "", 0}});
  // An empty name reads back as kUnnamedPackage. The revert has to undo this change to A as well
  // as drop B.
  SetEntryName(document->firstEntry, "");
  EXPECT_EQ(EntryName(document->firstEntry), kUnnamedPackage);
  ASSERT_EQ(RevertPackageFile(document), noErr);
  EXPECT_EQ(Names(), (std::vector<std::string>{"A"}));
  EXPECT_FALSE(DocumentHasChanges(document));
  DisposePackageDocument(document);
  document = nullptr;
  // Compared after the document is disposed of, so that a write on closing would show as well.
  EXPECT_EQ(ReadWholeFile(folder.File("parts.qpk")), before);
}

TEST_F(DocumentTest, DuplicatesAndRevertedEntries) {
  ASSERT_EQ(CreatePackageDocument(&spec, &document), noErr);
  Add("A\tU", {{1, "", 0}});
  ASSERT_EQ(SavePackageFile(document, TakeDropped), noErr);
  PackageListEntry* stored = document->firstEntry;
  PackageListEntry* copy = DuplicatePackageEntry(stored);
  ASSERT_TRUE(copy);
  EXPECT_EQ(stored->storedForm, 0u);  // released again
  // The copy has no record in the file yet, hence position 0 and the modified mark.
  EXPECT_EQ(copy->position, 0);
  EXPECT_TRUE(copy->flags & kEntryModified);
  AppendEntry(document, copy);
  // The name is held twice, in the stored form and in the list entry, so a rename sets both.
  ASSERT_TRUE(RenameStoredPackage(copy->storedForm, "A+"));
  SetEntryName(copy, "A+");
  SetEntryRecord(stored, Stored("CHANGED\tU", {{3, "", 0}}));
  SetEntryName(stored, "CHANGED");
  // The result tells whether the entry left the list. It is false here, since the file still has A
  // to go back to, and the entry stays usable.
  EXPECT_FALSE(RevertEntry(stored));
  EXPECT_EQ(EntryName(stored), "A");
  EXPECT_TRUE(RevertEntry(copy));  // never stored: gone
  EXPECT_EQ(Names(), (std::vector<std::string>{"A"}));
  EXPECT_FALSE(DocumentHasChanges(document));
}

TEST_F(DocumentTest, LoadingWithoutMemoryFailsWholeOrLeavesNoPackageOut) {
  ASSERT_EQ(CreatePackageDocument(&spec, &document), noErr);
  for (int i = 0; i < 5; ++i) Add("P" + std::to_string(i) + "\tU", {{uint32_t(i + 1), "", 0}});
  ASSERT_EQ(SavePackageFile(document, TakeDropped), noErr);
  DisposePackageDocument(document);
  document = nullptr;
  int failures = 0;
  for (int32_t after = 0;; ++after) {
    OSErr err;
    {
      testing_platform::FailingAllocation failing(after);
      err = OpenPackageDocument(&spec, &document);
    }
    if (err == noErr) break;
    ++failures;
    // A failed load leaves no document behind, so there is nothing to dispose of before the next
    // try.
    EXPECT_EQ(document, nullptr);
    EXPECT_NE(err, noErr) << after;
    ASSERT_LT(after, 200);
  }
  EXPECT_GT(failures, 0);
  // A load that skipped a package for want of memory and still returned noErr would show here as a
  // count below 5.
  EXPECT_EQ(document->entryCount, 5);  // the first success left none out
  EXPECT_FALSE(gOperationAborted);
}

// Loading a file, converting a text, copying and pasting append package
// after package: they find the list's end once, not once for each package,
// so the entries stepped over are at most those the list held before.
TEST_F(DocumentTest, AppendingManyPackagesFindsTheListEndOnce) {
  // Walking to the end for each append would cost 0 + 1 + ... + 199 = 19900 steps for 200
  // packages. The limits below, 0 and n, rule that out at both sizes.
  for (int32_t n : {20, 200}) {
    SCOPED_TRACE(n);
    DisposePackageDocument(document);
    document = nullptr;
    ASSERT_EQ(CreatePackageDocument(&spec, &document), noErr);
    for (int32_t i = 0; i < n; ++i) Add("P" + std::to_string(i) + "\tU", {{uint32_t(100 + i % 7), "", 0}});
    ASSERT_EQ(SavePackageFile(document, TakeDropped), noErr);
    // The step counter belongs to no single document, so each measurement takes the difference
    // around one operation.
    uint64_t before = EntryListEndSteps();
    Reopen();
    EXPECT_EQ(EntryListEndSteps() - before, 0u) << "loading";
    ASSERT_EQ(CountEntries(document), n);
    EXPECT_EQ(EntryName(EntryAt(document, n - 1)), "P" + std::to_string(n - 1));

    FSSpec text{}, converted{};
    FSMakeFSSpecFromPath(folder.File("parts.txt"), &text);
    FSMakeFSSpecFromPath(folder.File("converted.qpk"), &converted);
    ASSERT_EQ(WritePackageTextFile(document, &text), noErr);
    PackageDocument* imported = NewUnsavedPackageDocument(&converted);
    before = EntryListEndSteps();
    EXPECT_TRUE(ImportPackageText(&text, imported));
    EXPECT_EQ(EntryListEndSteps() - before, 0u) << "converting";
    EXPECT_EQ(CountEntries(imported), n);
    DisposePackageDocument(imported);

    for (PackageListEntry* e = document->firstEntry; e; e = e->next) e->flags |= kEntrySelected;
    before = EntryListEndSteps();
    PackageDocument* copy = CopySelectedEntries(document);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(EntryListEndSteps() - before, 0u) << "copying";
    before = EntryListEndSteps();
    EXPECT_TRUE(PasteEntries(copy, document));
    // One walk over the n entries already there is allowed; the pasted ones must follow without
    // another.
    EXPECT_LE(EntryListEndSteps() - before, uint64_t(n)) << "pasting after the list's own entries";
    DisposePackageDocument(copy);
    ASSERT_EQ(CountEntries(document), 2 * n);
    EXPECT_EQ(document->entryCount, 2 * n);
    // Pasted entries keep their order behind the old ones: for n = 20 they take places 20 to 39,
    // as P0 to P19.
    EXPECT_EQ(EntryName(EntryAt(document, n)), "P0");
    EXPECT_EQ(EntryName(EntryAt(document, 2 * n - 1)), "P" + std::to_string(n - 1));
  }
}

// The extension starts at the first dot, so parts.lib.txt loses both of its endings. A dot in
// first place belongs to the name, so .hidden gets a second one.
TEST(PackageDocumentNames, ReplaceExtension) {
  EXPECT_EQ(ReplaceExtension("parts.lib.txt", "qpk"), "parts.qpk");
  EXPECT_EQ(ReplaceExtension(".hidden", "TXT"), ".hidden.TXT");
  EXPECT_EQ(ReplaceExtension("plain", "qpk"), "plain.qpk");
}

}  // namespace
