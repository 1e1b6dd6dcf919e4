// Old symbol libraries made into libraries of today: items of every old
// version converted and opened by the library reader of today; damaged items
// skipped or the run cancelled; the original never written; a failing write
// at any point leaves the chosen file as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "symbolutility/updaters/LibraryUpdater.h"
#include "symbolutility/updaters/OldRecords.h"
#include "tests/symbolutility/updaters/OldLibraryFixtures.h"

using namespace old_library;
using testing_platform::ReadWholeFile;
using testing_platform::WriteWholeFile;

namespace {

// Builds old libraries as bytes in memory, converts them and reads the result with the reader of
// today. Update chains the steps in the order they need: the header check supplies the version,
// the directory read supplies the entries, and UpdateLibraryItems turns both into New.SLB.
// ReadBack then opens that file and keeps its symbols in symbols_ until they are disposed of. The
// question about a damaged item is answered by RecordAndAnswer, which shares two globals with the
// tests: the names asked about and the answer to give. Tests of headers, directories and
// truncation call the single steps directly.
std::vector<std::string> gAskedItems;
bool gContinueDamaged = true;
// True skips the damaged item and goes on; false ends the run with kErrCancelled.
bool RecordAndAnswer(const std::string& name) {
  gAskedItems.push_back(name);
  return gContinueDamaged;
}

class LibraryUpdater : public ::testing::Test {
 protected:
  // Both globals outlive a test, so a cancelling answer left by one would otherwise reach the
  // next.
  void SetUp() override {
    gAskedItems.clear();
    gContinueDamaged = true;
  }
  void TearDown() override {
    for (LibrarySymbolRecord& s : symbols_) DisposeLibrarySymbol(&s);
  }
  FSSpec Spec(const std::string& name) {
    FSSpec spec{};
    EXPECT_EQ(FSMakeFSSpecFromPath(scratch_.File(name), &spec), noErr);
    return spec;
  }
  // Converts the old bytes into New.SLB; the code of the run.
  OSErr Update(const std::vector<uint8_t>& old, int32_t* converted = nullptr) {
    bool isOld = false;
    OldLibraryHeader header;
    CheckOldLibraryHeader(old, &isOld, &header);
    EXPECT_TRUE(isOld);
    std::vector<StoredLibraryEntry> entries;
    OSErr err = ReadOldLibraryDirectory(old, header, &entries);
    // A refused directory ends the run here, before New.SLB is named or touched.
    if (err) return err;
    FSSpec spec = Spec("New.SLB");
    return UpdateLibraryItems(old, &spec, entries, header.version, RecordAndAnswer, converted);
  }
  // The new library opened with the reader of today; each of its symbols read.
  void ReadBack(SymbolLibrary* lib) {
    lib->spec = Spec("New.SLB");
    // A failed ASSERT leaves only ReadBack, not the test that called it, so the caller goes on
    // with whatever was read so far.
    ASSERT_EQ(ReadSymbolLibraryFile(&lib->spec, &lib->header, &lib->entries), noErr) << LibraryDamageReason();
    lib->open = true;
    for (size_t i = 0; i < lib->entries.size(); ++i) {
      // The record joins the list before it is read, so TearDown disposes of it even when the read
      // fails. Records are appended: symbols_[0] is the new library's first symbol only if the
      // list was empty before.
      symbols_.emplace_back();
      ASSERT_EQ(ReadLibrarySymbol(*lib, int16_t(i + 1), &symbols_.back()), noErr) << LibraryDamageReason();
    }
  }
  static std::string Text(const LibrarySymbolRecord& s, const SheetText* t) {
    char buffer[256];
    GetPoolCString(t->stored.string, s.namePool, buffer, sizeof buffer);
    return buffer;
  }
  testing_platform::ScratchFolder scratch_;
  std::vector<LibrarySymbolRecord> symbols_;
};

struct VersionCase {
  const char* what;
  uint16_t version;
  uint32_t type;
  bool oldestItem;  // the item in the oldest layout (version 800, or entry flag 0x02)
};

TEST_F(LibraryUpdater, EveryOldVersionConvertsIntoALibraryTheReaderOpens) {
  const VersionCase cases[] = {
      {"version 800, typed 0", 800, 0, true},
      {"version 816, typed 0", 816, 0, false},
      {"version 832", 832, 0x5143454C, false},
      {"version 848", 848, 0x5143454C, false},
      {"version 848 with an item of the oldest layout", 848, 0x5143454C, true},
  };
  for (const VersionCase& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one fixture object, so the last case's records are released here. Clearing
    // the list afterwards keeps TearDown from disposing of them a second time and puts this case's
    // first symbol at index 0.
    for (LibrarySymbolRecord& s : symbols_) DisposeLibrarySymbol(&s);
    symbols_.clear();
    OldItem a = TwoPinItem("NAND", 1234, c.oldestItem);
    // In version 800 each item has the oldest layout and needs no mark. In a later version the
    // entry's flag says so, which lets the last case mix an oldest item with a newer one in one
    // library.
    if (c.version != 800 && c.oldestItem) a.entryFlags = kOldEntryOldestLayout;
    OldItem b = TwoPinItem("RES", 77, c.version == 800);
    int32_t converted = 0;
    ASSERT_EQ(Update(LibraryBytes(c.version, {a, b}, c.type), &converted), noErr) << OldRecordDamageReason();
    EXPECT_EQ(converted, 2);
    SymbolLibrary lib;
    ReadBack(&lib);
    ASSERT_EQ(lib.entries.size(), 2u);
    EXPECT_EQ(lib.entries[0].stored.classId, 1234u);
    EXPECT_EQ(lib.entries[1].stored.classId, 77u);
    EXPECT_TRUE(lib.entries[0].stored.flags & kEntryLittleEndian);
    // The old flag must not survive into the new entry, where the item is no longer in the old
    // layout.
    EXPECT_FALSE(lib.entries[0].stored.flags & kOldEntryOldestLayout);
    const LibrarySymbolRecord& s = symbols_[0];
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(s.name + 1), s.name[0]), "NAND");
    EXPECT_EQ(s.classId, 1234u);
    EXPECT_EQ(s.pinNumbering, 2);
    EXPECT_EQ(s.grid, 10);
    // Elements: the body, two pins, the POLY with its words exchanged; every one marked converted.
    std::vector<const SheetElement*> e;
    for (const SheetElement* x = s.firstElement; x; x = x->next) e.push_back(x);
    // Asserted because fixed positions are used below: 0 is the body, 1 and 2 the pins, 3 the
    // POLY.
    ASSERT_EQ(e.size(), 4u);
    for (const SheetElement* x : e) EXPECT_TRUE(x->head.elementFlags[1] & 0x40);
    EXPECT_EQ(e[1]->head.kind, kElementNode);
    const int16_t* pin1 = SheetElementData(e[1]);
    const int16_t* pin2 = SheetElementData(e[2]);
    EXPECT_EQ(pin1[kNodePinNumber], 1);
    EXPECT_EQ(pin2[kNodePinNumber], 2);
    // Pin codes of the oldest layout move up by one on conversion, -1 to 0 and 0 to 1.
    if (c.oldestItem) {
      EXPECT_EQ(pin1[kNodePinType], 1);  // was code 0
      EXPECT_EQ(pin2[kNodePinType], 0);  // code -1
      EXPECT_EQ(e[1]->head.pen, 1);
      EXPECT_EQ(NodeElementMask(e[1]), NodeElementMask(e[2]));
    } else {
      EXPECT_EQ(pin1[kNodePinType], 1);
    }
    const int16_t* poly = SheetElementData(e[3]);
    EXPECT_EQ(poly[0], 6);
    EXPECT_EQ(poly[1], 5);
    EXPECT_EQ(poly[2], 8);
    EXPECT_EQ(poly[3], 7);
    // Texts: their strings from the pool, each with a style of the block.
    ASSERT_TRUE(s.firstText && s.firstText->next);
    EXPECT_EQ(Text(s, s.firstText), "U?");
    EXPECT_EQ(Text(s, s.firstText->next), "NAND");
    EXPECT_EQ(s.firstText->stored.bounds.top, 11);  // moved one point down, unturned
    if (!c.oldestItem) {
      EXPECT_EQ(s.firstText->next->style->size, 12);
    }
    // The header counts the code blocks behind the pool.
    std::string bytes = ReadWholeFile(scratch_.File("New.SLB"));
    SymbolBlockHeader h;
    std::memcpy(&h, bytes.data() + lib.entries[0].stored.blockOffset, sizeof h);
    EXPECT_EQ(uint16_t(h.modelTextLength), c.oldestItem ? 1 : 0);   // block 1: the 0xFF put in front
    EXPECT_EQ(uint16_t(h.modelCodeLength), c.oldestItem ? 12 : 0);  // block 2: the standard code block
    EXPECT_EQ(uint16_t(h.staticQuarter), c.oldestItem ? 1 : 3);
  }
}

// A text naming a style the item's list lacks takes the default style and is
// measured anew in it; a text whose style is there keeps its stored width.
TEST_F(LibraryUpdater, ATextWhoseStyleIsMissingIsMeasuredAnew) {
  OldItem item = TwoPinItem("NAND", 1234, false);
  // Only the second text is changed; the first keeps a style that is in the list and serves as the
  // comparison.
  item.texts[1].style = 5;
  ASSERT_EQ(Update(LibraryBytes(848, {item}, 0x5143454C)), noErr) << OldRecordDamageReason();
  SymbolLibrary lib;
  ReadBack(&lib);
  const LibrarySymbolRecord& s = symbols_[0];
  ASSERT_TRUE(s.firstText && s.firstText->next);
  const SheetText* restyled = s.firstText->next;
  const Rect measured = ComputeSheetTextBounds(restyled, s.namePool);
  // If the measured width happened to be 40, a kept width and a new one would look alike and the
  // test would prove nothing.
  ASSERT_NE(measured.right, 40) << "the fixture's width must differ from the measured one";
  // The measured box's right edge serves as its width, so its left edge is taken to be 0.
  EXPECT_EQ(restyled->stored.bounds.right - restyled->stored.bounds.left, measured.right);
  EXPECT_EQ(s.firstText->stored.bounds.right - s.firstText->stored.bounds.left, 40);
}

TEST_F(LibraryUpdater, AnItemWithAFirstCodeBlockButNoSecondGetsTheStandardOne) {
  OldItem item = TwoPinItem("OP", 5, false);
  item.block1 = {1, 2, 3};
  ASSERT_EQ(Update(LibraryBytes(848, {item})), noErr) << OldRecordDamageReason();
  SymbolLibrary lib;
  ReadBack(&lib);
  std::string bytes = ReadWholeFile(scratch_.File("New.SLB"));
  uint32_t at = lib.entries[0].stored.blockOffset;
  SymbolBlockHeader h;
  std::memcpy(&h, bytes.data() + at, sizeof h);
  // The three bytes are kept as they are: this item is not in the oldest layout, so nothing is put
  // in front of them.
  ASSERT_EQ(uint16_t(h.modelTextLength), 3);
  ASSERT_EQ(uint16_t(h.modelCodeLength), 12);
  // The two code blocks close the item: 3 bytes of the first and 12 of the second, so the first
  // starts 15 bytes before the end.
  EXPECT_EQ(bytes.substr(at + h.blockLength - 15, 3), std::string("\1\2\3", 3));
  // Without a count, substr runs to the end of the file, so this also checks that nothing follows
  // the item's block. The explicit 12 keeps the zero bytes in the expected string.
  EXPECT_EQ(bytes.substr(at + h.blockLength - 12), std::string("\0\0\x20\x6F\0\x04\x30\xBC\0\x05\x4E\x75", 12));
}

TEST_F(LibraryUpdater, HeadersTellOldLibrariesFromOthers) {
  // Kept in a variable because the 22-byte case needs both of its iterators from the same vector.
  const std::vector<uint8_t> empty848 = LibraryBytes(848, {});
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    bool old;
  } cases[] = {
      {"version 848", LibraryBytes(848, {}), true},
      {"version 816 typed 0", LibraryBytes(816, {}, 0), true},
      {"version 832 typed 0", LibraryBytes(832, {}, 0), false},
      {"version 849", LibraryBytes(849, {}), false},
      {"version 799", LibraryBytes(799, {}), false},
      {"another type", LibraryBytes(848, {}, 0x51434544), false},
      {"22 bytes", std::vector<uint8_t>(empty848.begin(), empty848.begin() + 22), false},
  };
  for (const Case& c : cases) {
    // Starts as the opposite of what is expected, so a check that leaves it unset fails in each
    // case.
    bool old = !c.old;
    OldLibraryHeader header;
    CheckOldLibraryHeader(c.bytes, &old, &header);
    EXPECT_EQ(old, c.old) << c.what;
  }
}

TEST_F(LibraryUpdater, MoreItemsThanALibraryHoldsAreRefusedWhole) {
  std::vector<uint8_t> old = LibraryBytes(848, {TwoPinItem("A", 1, false)});
  // The entry count is stored high byte first, so 1 and 0 mean 256, one more than the 255 a
  // library holds.
  old[16] = 1;  // 256 entries
  old[17] = 0;
  // 64 bytes of header and 256 entries of 30 bytes make 7744. The directory is then complete, so
  // the refusal comes from the count and not from a short file.
  old.resize(64 + 256 * 30, 0);
  bool isOld = false;
  OldLibraryHeader header;
  CheckOldLibraryHeader(old, &isOld, &header);
  std::vector<StoredLibraryEntry> entries;
  EXPECT_EQ(ReadOldLibraryDirectory(old, header, &entries), kErrLibraryFull);
  EXPECT_TRUE(entries.empty());
}

TEST_F(LibraryUpdater, ADamagedItemIsSkippedOrCancelsTheRun) {
  OldItem bad = TwoPinItem("BROKEN", 2, false);
  bad.texts[1].offset = 40;  // its name lies outside the pool
  std::vector<uint8_t> old = LibraryBytes(848, {TwoPinItem("GOOD", 1, false), bad, TwoPinItem("ALSO", 3, false)});
  int32_t converted = 0;
  // A skipped item is no error for the run; it shows in the count, 2 of 3, and in the one name
  // asked about.
  ASSERT_EQ(Update(old, &converted), noErr);
  EXPECT_EQ(gAskedItems, std::vector<std::string>{"BROKEN"});
  EXPECT_EQ(converted, 2);
  SymbolLibrary lib;
  ReadBack(&lib);
  ASSERT_EQ(lib.entries.size(), 2u);  // no entry points at the damaged item's old bytes
  // The third item closes the gap and becomes entry 1, with its own class ID.
  EXPECT_EQ(lib.entries[1].stored.classId, 3u);

  // Cancelled: the file already under the chosen name stays as it was.
  const std::string before = ReadWholeFile(scratch_.File("New.SLB"));
  // The same bytes go to the same New.SLB again, but now the question is answered with no. GOOD
  // comes before the damaged item, so the run stops with work already done, and none of it may
  // reach the file.
  gContinueDamaged = false;
  EXPECT_EQ(Update(old), kErrCancelled);
  EXPECT_EQ(ReadWholeFile(scratch_.File("New.SLB")), before);
}

TEST_F(LibraryUpdater, EveryTruncationIsRefusedCleanly) {
  const std::vector<uint8_t> whole = LibraryBytes(848, {TwoPinItem("NAND", 1, false), TwoPinItem("OR", 2, false)});
  for (size_t n = 23; n < whole.size(); ++n) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + long(n));
    bool isOld = false;
    OldLibraryHeader header;
    CheckOldLibraryHeader(cut, &isOld, &header);
    std::vector<StoredLibraryEntry> entries;
    // A cut inside the directory is refused there, and no item is left to try.
    if (ReadOldLibraryDirectory(cut, header, &entries) != noErr) continue;
    // The last item is cut short: refused as damaged, never converted half.
    size_t converted = 0, damaged = 0;
    // Each entry is a copy, because the conversion takes a pointer to it and may change it.
    for (StoredLibraryEntry entry : entries) {
      std::vector<uint8_t> block;
      OSErr err = ConvertLibraryItem(cut, &entry, header.version, &block);
      ASSERT_TRUE(err == noErr || err == kErrEndOfFile) << n << ": " << err;
      (err ? damaged : converted) += 1;
      // An output block exists exactly when the conversion succeeded, so no caller can pick up
      // half an item.
      EXPECT_EQ(block.empty(), err != noErr) << n;
    }
    EXPECT_EQ(converted + damaged, 2u) << n;
    // With only the last byte missing, the first item still converts and the second fails; shorter
    // cuts may damage both.
    EXPECT_GE(damaged, 1u) << n;
  }
}

TEST_F(LibraryUpdater, AFailingWriteAnywhereLeavesTheChosenFileAsItWas) {
  const std::vector<uint8_t> old = LibraryBytes(848, {TwoPinItem("NAND", 1, false), TwoPinItem("OR", 2, false)});
  // The old contents are plain text, not a library, so even a partial overwrite would show in the
  // comparison.
  WriteWholeFile(scratch_.File("New.SLB"), "what was there");
  bool succeeded = false;
  for (int32_t after = 0; after < 100 && !succeeded; ++after) {
    OSErr err;
    {
      // The failure object lives only inside these braces and is gone before the file is compared.
      testing_platform::FailingWrites failing(after);
      err = Update(old);
    }
    if (err == noErr) {
      succeeded = true;
      break;
    }
    EXPECT_EQ(ReadWholeFile(scratch_.File("New.SLB")), "what was there") << after;
  }
  // Without one round that succeeds, the loop would end after 100 failures and the read back below
  // would have no library to open.
  EXPECT_TRUE(succeeded);
  SymbolLibrary lib;
  ReadBack(&lib);
  EXPECT_EQ(lib.entries.size(), 2u);
}

TEST_F(LibraryUpdater, TheNameOfferedNeverIsTheOldFile) {
  const struct {
    const char* old;
    const char* proposed;
  } cases[] = {
      {"Parts.SLB", "Parts.v36.SLB"}, {"Parts.slb", "Parts.SLB"},     {"Parts", "Parts.SLB"},
      {"Parts.v36.SLB", "Parts.SLB"}, {"Parts.OLD", "Parts.OLD.SLB"},
  };
  // Parts.SLB gets .v36 because the plain proposal would be its own name; Parts.v36.SLB loses it
  // for the same reason. An extension that is not a library's stays, as in Parts.OLD.SLB.
  for (const auto& c : cases) EXPECT_EQ(ProposedUpdateName(c.old, ".SLB"), c.proposed) << c.old;
}

TEST(OldCharacters, TheTableGivesThePlainCharacter) {
  // The Z ends the escape before it, as it is no hex digit. 0xA5 becomes 8 and 0x80 a space, while
  // A and Z stay.
  std::string name = "A\xA5Z\x80";
  EXPECT_TRUE(TranslateOldText(&name));
  EXPECT_EQ(name, "A8Z ");
  std::string plain = "PLAIN";
  // The result tells whether the text was changed, so plain letters give false.
  EXPECT_FALSE(TranslateOldText(&plain));
  // Character codes: 32 is a space and 53 the digit 5.
  EXPECT_EQ(TranslateOldCharacter(0xFF), 32);
  EXPECT_EQ(TranslateOldCharacter(0xB0), 53);
}

}  // namespace
