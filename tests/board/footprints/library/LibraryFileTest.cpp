// The footprint library file: the empty library, footprints saved and read
// back, byte-identical rewrites, the other byte order, the limits, failed
// saves, and damaged files refused instead of read.
#include <functional>

#include "tests/board/support/LibraryFixture.h"

namespace {

using namespace library_test;
using testing_platform::ReadWholeFile;
using testing_platform::WriteWholeFile;

// Where the texts of the block at `at` begin: past its elements and its style list.
size_t TextsOffset(const std::string& bytes, size_t at) {
  FootprintBlockHeader h = Get<FootprintBlockHeader>(bytes, at);
  size_t p = at + kSymbolBlockHeaderSize + size_t(h.elementCount) * kElementSize;
  // The style count lies 8 bytes into the list head and is big-endian, unlike the element count
  // above, which is taken in this machine's order.
  int32_t styles = int32_t(FromBigEndian32(Get<uint32_t>(bytes, p + 8)));
  p += sizeof(StoredNodeListHead) + size_t(styles) * sizeof(StoredTextStyle);
  // After the fixed style records comes one length-prefixed string per style: a length byte of 5
  // moves p by 6. The cast to uint8_t keeps a length above 127 from turning negative.
  for (int s = 0; s < styles; ++s) p += size_t(uint8_t(bytes[p])) + 1;
  return p;
}

// Copies the elements out of the handle, so the result outlives FreeLoadedSymbol.
std::vector<DesignElement> Elements(const LoadedSymbol& s) {
  const auto* e = reinterpret_cast<const DesignElement*>(HandleData(s.elements));
  return std::vector<DesignElement>(e, e + s.elementCount);
}

// The strings come out in the order of the text list. Each record only refers to its text, which
// lies in the symbol's pool, so this has to run before the symbol is freed.
std::vector<std::string> Strings(const LoadedSymbol& s) {
  std::vector<std::string> out;
  for (TextRecord* t = s.textHead; t; t = t->next) {
    Str255 text;
    GetTextString(t, s.stringPool, text);
    out.push_back(PStrToString(text));
  }
  return out;
}

// Compares every byte, padding included. An expected element is therefore made by copying a whole
// one and changing its fields, not by filling in a fresh one.
bool SameElement(const DesignElement& a, const DesignElement& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// LibraryWith leaves its library open on the channel, and Load reads from whichever channel is
// current, so the tests can go straight from saving to reading back. A symbol from Load belongs to
// the test, which releases it with FreeLoadedSymbol.
class LibraryFile : public LibraryTest {
 protected:
  // An empty library on EXT1 with the footprints saved into it.
  std::string LibraryWith(std::vector<std::pair<std::string, TestFootprint*>> footprints,
                          const std::string& name = "Parts.PLB") {
    std::string path = scratch_.File(name);
    FSSpec spec = SpecOf(path);
    EXPECT_EQ(CreateEmptyLibraryFile(&spec, nullptr, nullptr), noErr);
    EXPECT_TRUE(OpenOn(kChannelExternal1, path));
    for (auto& [n, footprint] : footprints) {
      Str255 pname;
      CToPStr(n.c_str(), pname);
      // A null entry asks for a new directory entry. Passing an existing one gives that footprint
      // a new block instead, as SavingAgainAppendsABlockAndRenamingKeepsIt does.
      PlbEntry* entry = nullptr;
      EXPECT_TRUE(SaveFootprintToLibrary(footprint->Get(), pname, ViewEntry(), &entry)) << n;
    }
    return path;
  }
  LoadedSymbol Load(int16_t ordinal) {
    LoadedSymbol s{};
    PlbEntry* e = Channel()->directoryHead;
    // Ordinals start at 1, so Load(2) takes one step from the head. If the list is too short, e
    // ends as null, the expectation below fails and the zeroed symbol is returned.
    for (int16_t i = 1; e && i < ordinal; ++i) e = e->next;
    EXPECT_TRUE(e && LoadLibrarySymbol(e, &s)) << "footprint " << ordinal;
    return s;
  }
};

TEST_F(LibraryFile, AnEmptyLibraryIsItsHeaderAndZeros) {
  std::string path = scratch_.File("Empty.PLB");
  FSSpec spec = SpecOf(path);
  PlbHeader header;
  ASSERT_EQ(CreateEmptyLibraryFile(&spec, nullptr, &header), noErr);
  std::string bytes = ReadWholeFile(path);
  ASSERT_EQ(bytes.size(), size_t(21718));
  // The fields follow each other without gaps: version at 0, header length at 2, creation time at
  // 6, a word at 10, end offset at 12, footprint count at 16 and tag at 18. The tag ends at 18 + 4
  // = 22, which is the length stored at 2.
  EXPECT_EQ(Get<uint16_t>(bytes, 0), 817);
  EXPECT_EQ(Get<uint32_t>(bytes, 2), 22u);
  // The unary plus hands the macro a value instead of a reference to the header's field.
  EXPECT_EQ(Get<uint32_t>(bytes, 6), +header.creationTime);
  EXPECT_EQ(Get<uint16_t>(bytes, 10), 0xFFFF);
  EXPECT_EQ(Get<uint32_t>(bytes, 12), 21718u);
  EXPECT_EQ(Get<uint16_t>(bytes, 16), 0);
  EXPECT_EQ(bytes.substr(18, 4), "LDBQ");  // 'QBDL' as a little-endian number
  // The remaining 21718 - 22 = 21696 bytes have to be zero, which covers the whole unused
  // directory.
  EXPECT_EQ(bytes.find_first_not_of('\0', 22), std::string::npos);
}

// The same two footprints go three ways: loaded and compared with their source, rewritten in place
// from the directory, and saved from their loaded form into a second library. The last two compare
// bytes, so any field lost or changed on the way through memory shows up.
TEST_F(LibraryFile, SavedFootprintsReadBackAndTheFileRewritesByteForByte) {
  // The numbers are the element count, the text count and the class ID, as the checks on the first
  // footprint confirm.
  TestFootprint a(4, 2, 7), b(6, 1, 9, "U");
  std::string path = LibraryWith({{"DIP14", &a}, {"SO8", &b}});
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"DIP14", "SO8"}));
  std::string bytes = ReadWholeFile(path);
  EXPECT_EQ(Channel()->header.symbolCount, 2);
  // The end offset has to move with each save, since it must equal the file's size once the blocks
  // are appended.
  EXPECT_EQ(+Channel()->header.endOffset, bytes.size());

  LoadedSymbol first = Load(1);
  EXPECT_EQ(Name(first.name), "DIP14");
  EXPECT_EQ(first.classId, 7);
  EXPECT_EQ(first.objectFlags[0], 0x20);
  EXPECT_EQ(first.gridStep, 25);
  EXPECT_EQ(first.drawStyle, 3);
  ASSERT_EQ(first.elementCount, 4);
  // Stored relative to the origin the footprint had: (1000, 1000).
  const auto* original = reinterpret_cast<const DesignElement*>(HandleData(a.Get().elements));
  for (int i = 0; i < 4; ++i) {
    // Only the position is adjusted in this copy. Every other byte of the element has to come back
    // from the file unchanged.
    DesignElement e = original[i];
    e.point.h = int16_t(e.point.h - 1000);
    e.point.v = int16_t(e.point.v - 1000);
    OffsetRect(&e.bounds, -1000, -1000);
    EXPECT_TRUE(SameElement(Elements(first)[size_t(i)], e)) << i;
  }
  EXPECT_EQ(Strings(first), (std::vector<std::string>{"T1", "T2"}));
  EXPECT_EQ(first.textHead->style->size, 12);
  EXPECT_EQ(first.textHead->stored.bounds.top, 200);
  EXPECT_EQ(first.bounds.left, -31);
  EXPECT_EQ(first.bounds.right, 331);

  // The directory written again is the same file.
  ASSERT_EQ(RewriteChannelLibrary(Channel(), DirectoryEntries(Channel()->directoryHead), 0, -1, nullptr), noErr);
  EXPECT_EQ(ReadWholeFile(path), bytes);

  // Footprints read and saved into another library make the same blocks.
  LoadedSymbol second = Load(2);
  // These copies and the entries of again share the handles and lists of first and second. Nothing
  // may be freed before WriteLibrary has returned, and then only first and second are released,
  // once each.
  std::vector<LoadedSymbol> loaded{first, second};
  std::vector<LibraryFootprint> again(2);
  for (size_t i = 0; i < 2; ++i) {
    again[i].classId = loaded[i].classId;
    std::memcpy(again[i].objectFlags, loaded[i].objectFlags, 2);
    again[i].elements = loaded[i].elements;
    again[i].elementCount = loaded[i].elementCount;
    again[i].texts = loaded[i].textHead;
    again[i].styles = loaded[i].styleList;
    again[i].defaultStyle = loaded[i].defaultStyle;
    again[i].pool = loaded[i].stringPool;
    again[i].gridStep = loaded[i].gridStep;
    again[i].drawStyle = loaded[i].drawStyle;
  }
  std::string copy = scratch_.File("Copy.PLB");
  WriteLibrary(copy, {{"DIP14", &again[0]}, {"SO8", &again[1]}});
  std::string copied = ReadWholeFile(copy);
  // The comparison starts at the first block because the header before it holds a creation time,
  // which may differ between the two files.
  EXPECT_EQ(copied.substr(size_t(kPlbFirstBlockOffset)), bytes.substr(size_t(kPlbFirstBlockOffset)));
  FreeLoadedSymbol(&first, true);
  FreeLoadedSymbol(&second, true);
}

// One library is written in this machine's order and a converted copy in the other. Both are
// opened side by side and have to give the same entries and symbols, and then a save into the
// converted one makes a file with blocks of both orders.
TEST_F(LibraryFile, TheOtherByteOrderReadsTheSame) {
  TestFootprint a(4, 2, 7), b(2, 1, 8);
  std::string little = scratch_.File("Little.PLB");
  WriteLibrary(little, {{"R0805", &a.Get()}, {"C1206", &b.Get()}});
  std::string big = scratch_.File("Big.PLB");
  WriteWholeFile(big, ToBigEndian(ReadWholeFile(little)));
  // The header length 22 is 0x16, stored here with its high byte first. The explicit length of 4
  // is needed because the literal begins with zero bytes, where a plain C string would end.
  ASSERT_EQ(ReadWholeFile(big).substr(2, 4), std::string("\0\0\0\x16", 4));

  ASSERT_TRUE(OpenOn(kChannelExternal1, little));
  std::vector<StoredPlbEntry> l = DirectoryEntries(Channel()->directoryHead);
  // Load takes the current channel, so these symbols must be read before the other library is
  // opened on EXT2. They stay valid afterwards, as they do not depend on the channel.
  std::vector<LoadedSymbol> ls{Load(1), Load(2)};
  ASSERT_TRUE(OpenOn(kChannelExternal2, big));
  std::vector<StoredPlbEntry> g = DirectoryEntries(Channel()->directoryHead);
  std::vector<LoadedSymbol> gs{Load(1), Load(2)};
  ASSERT_EQ(g.size(), l.size());
  for (size_t i = 0; i < l.size(); ++i) {
    SCOPED_TRACE(i);
    // Apart from the flag cleared next, the entry in memory must match byte for byte, so all its
    // multi-byte fields have to be converted on reading.
    StoredPlbEntry expected = l[i];
    BitClr(expected.flags, kEntryLittleEndian);  // the blocks are big-endian
    EXPECT_EQ(std::memcmp(&expected, &g[i], sizeof expected), 0);
    EXPECT_EQ(gs[i].classId, ls[i].classId);
    EXPECT_EQ(std::memcmp(gs[i].objectFlags, ls[i].objectFlags, 2), 0);
    ASSERT_EQ(gs[i].elementCount, ls[i].elementCount);
    for (int32_t e = 0; e < ls[i].elementCount; ++e)
      EXPECT_TRUE(SameElement(Elements(gs[i])[size_t(e)], Elements(ls[i])[size_t(e)]));
    EXPECT_EQ(Strings(gs[i]), Strings(ls[i]));
    // The sizes of styles from the other platform are converted (12 points become 10).
    EXPECT_EQ(gs[i].textHead->style->size, 10);
  }
  for (auto* v : {&ls, &gs})
    for (LoadedSymbol& s : *v) FreeLoadedSymbol(&s, true);

  // A footprint saved into it is little-endian; the old ones still read.
  TestFootprint c(3, 1, 11);
  Str255 name;
  CToPStr("NEW", name);
  PlbEntry* entry = nullptr;
  ASSERT_TRUE(SaveFootprintToLibrary(c.Get(), name, ViewEntry(), &entry));
  std::string after = ReadWholeFile(big);
  EXPECT_EQ(Get<uint32_t>(after, 2), 22u);  // the header is written in this machine's order
  // The byte order is kept per entry, not per file. The new entry carries the flag while the first
  // still lacks it, and each block is read by its own entry's flag.
  EXPECT_TRUE(EntryFlag(entry, kEntryLittleEndian));
  EXPECT_FALSE(EntryFlag(Channel()->directoryHead, kEntryLittleEndian));
  for (int16_t n = 1; n <= 3; ++n) {
    LoadedSymbol s = Load(n);
    EXPECT_GT(s.elementCount, 0);
    FreeLoadedSymbol(&s, true);
  }
}

TEST_F(LibraryFile, TheDirectoryPoolAndBlockLimitsAreKeptWithTheirMessages) {
  std::string path = scratch_.File("Full.PLB");
  // 126 footprints leave room for exactly one more: the first save below makes 127, and the next
  // one is refused.
  WriteNumberedLibrary(path, 126, "P", 1);
  ASSERT_TRUE(OpenOn(kChannelExternal1, path));
  TestFootprint small(1, 0);
  Str255 name;
  CToPStr("LAST", name);
  PlbEntry* entry = nullptr;
  EXPECT_TRUE(SaveFootprintToLibrary(small.Get(), name, ViewEntry(), &entry));
  EXPECT_EQ(Channel()->header.symbolCount, 127);
  std::string full = ReadWholeFile(path);
  // The save above set entry to the new footprint. Cleared, it asks for a 128th entry, while
  // leaving it set would only replace that footprint's block and never reach the limit.
  entry = nullptr;
  EXPECT_FALSE(SaveFootprintToLibrary(small.Get(), name, ViewEntry(), &entry));
  EXPECT_TRUE(WasShown("No more symbols can be saved to this Library file."));
  EXPECT_EQ(ReadWholeFile(path), full);

  // One attempt to save a footprint. The message is the last one shown after a refusal, and null
  // where the save is expected to work.
  struct Case {
    const char* what;
    int elements;
    int32_t pool;  // 0: as made
    bool saved;
    const char* message;
  };
  // The two pool cases stand on either side of the limit: 32000 bytes are saved and 32001 refused.
  // The case without elements is refused for that reason alone, as its pool stays as made.
  const Case cases[] = {
      {"a pool of exactly 32000 bytes", 2, 32000, true, nullptr},
      {"a pool of 32001 bytes", 2, 32001, false, "This symbol contains more text than is allowed."},
      {"no element", 0, 0, false, "There should be at least one graphic element in the symbol!"},
      {"a block past the size a library can read", 28000, 0, false,
       "This symbol is too large to be saved to a Library file."},
  };
  std::string other = scratch_.File("Other.PLB");
  FSSpec spec = SpecOf(other);
  ASSERT_EQ(CreateEmptyLibraryFile(&spec, nullptr, nullptr), noErr);
  ASSERT_TRUE(OpenOn(kChannelExternal2, other));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestFootprint f(c.elements, 1);
    if (c.pool) f.GrowPool(c.pool);
    size_t before = Shown().size();
    // Read again in each round, because the first case does save and changes the file. A refusal
    // is measured against the file just before it.
    std::string bytes = ReadWholeFile(other);
    entry = nullptr;
    EXPECT_EQ(SaveFootprintToLibrary(f.Get(), name, ViewEntry(), &entry), c.saved);
    if (c.message) {
      // Without a new message, back() would be reading an earlier case's text, or an empty list,
      // so the test stops here.
      ASSERT_GT(Shown().size(), before);
      EXPECT_EQ(Shown().back(), c.message);
      EXPECT_EQ(ReadWholeFile(other), bytes);
    }
  }
}

TEST_F(LibraryFile, AFailedSaveLeavesTheFileAndTheDirectoryAsTheyWere) {
  TestFootprint a(4, 2), b(3, 1);
  std::string path = LibraryWith({{"KEEP", &a}});
  std::string before = ReadWholeFile(path);
  Str255 name;
  CToPStr("LOST", name);
  int failures = 0;
  // Each round lets the failure strike one step later, until a save gets through. Every stage of
  // saving is thus interrupted once, and after each failure the file, the directory and the count
  // in memory must be as before.
  for (int32_t after = 0;; ++after) {
    SCOPED_TRACE(after);
    bool saved;
    {
      // The failure lasts only for this inner block, so the checks that follow it run with normal
      // writing.
      testing_platform::FailingWrites failing(after);
      PlbEntry* entry = nullptr;
      saved = SaveFootprintToLibrary(b.Get(), name, ViewEntry(), &entry);
    }
    if (saved) break;
    ++failures;
    EXPECT_EQ(ReadWholeFile(path), before);
    EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"KEEP"});
    EXPECT_EQ(Channel()->header.symbolCount, 1);
    EXPECT_EQ(Shown().back(), "There is not enough room on the disk to save the symbol!");
    // Ends the loop if saving never succeeds, as it has no other bound.
    ASSERT_LT(after, 20);
  }
  EXPECT_GE(failures, 3);  // the copy, the block, the header and the directory
  // No phantom entry was left for the save that worked.
  EXPECT_EQ(DirectoryNames(), (std::vector<std::string>{"KEEP", "LOST"}));
  // The count is read from byte 16 of the file, so the successful save is known to have reached
  // the header on disk and not only the channel's copy.
  EXPECT_EQ(Get<uint16_t>(ReadWholeFile(path), 16), 2);

  // Too little room on the volume refuses before anything is written.
  before = ReadWholeFile(path);
  // Stays in force to the end of the test. This refusal comes from the check of free space, not
  // from a failing write as in the loop above.
  testing_platform::FixedFreeBytes full(1000);
  PlbEntry* entry = nullptr;
  EXPECT_FALSE(SaveFootprintToLibrary(b.Get(), name, ViewEntry(), &entry));
  EXPECT_EQ(ReadWholeFile(path), before);
  EXPECT_EQ(Shown().back(), "There is not enough room on the disk to save the symbol!");
}

TEST_F(LibraryFile, SavingAgainAppendsABlockAndRenamingKeepsIt) {
  TestFootprint a(4, 2), b(5, 1);
  std::string path = LibraryWith({{"DIP8", &a}});
  // The size before the second save is also where the new block has to begin, which is checked
  // against the entry's block offset below.
  size_t first = ReadWholeFile(path).size();
  PlbEntry* entry = Channel()->directoryHead;
  int32_t oldBlock = entry->stored.blockOffset;
  // With an existing entry and no name, the footprint keeps its name and its place in the
  // directory and only gets a new block. The old block stays in the file, which therefore grows.
  ASSERT_TRUE(SaveFootprintToLibrary(b.Get(), nullptr, ViewEntry(), &entry));
  std::string bytes = ReadWholeFile(path);
  EXPECT_GT(bytes.size(), first);
  EXPECT_EQ(entry, Channel()->directoryHead);
  EXPECT_EQ(Channel()->header.symbolCount, 1);
  EXPECT_EQ(+entry->stored.blockOffset, int32_t(first));
  EXPECT_NE(+entry->stored.blockOffset, oldBlock);
  EXPECT_EQ(Name(entry->stored.name), "DIP8");
  LoadedSymbol s = Load(1);
  EXPECT_EQ(s.elementCount, 5);
  FreeLoadedSymbol(&s, true);

  SelectChannelFootprint(1, false);
  // The dialog's answers are laid down before the command runs: item 3 must show the present name,
  // then receives the new one, and item 1 closes the dialog.
  presenter_.ExpectDialog(kFootprintNameDialogId).ExpectText(3, "DIP8").Paste(3, "DIP8W").Hit(1);
  RenameLibraryFootprint();
  EXPECT_EQ(DirectoryNames(), std::vector<std::string>{"DIP8W"});
  EXPECT_TRUE(EntryFlag(Channel()->directoryHead, kEntryNameChanged));
  // Taken from the file rather than the channel, to show that the rename was written to disk.
  StoredPlbEntry stored = Get<StoredPlbEntry>(ReadWholeFile(path), kPlbDirectoryOffset);
  EXPECT_EQ(Name(stored.name), "DIP8W");
  EXPECT_EQ(MenuItems(), std::vector<std::string>{"DIP8W"});
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(LibraryFile, ADefaultStyleThatIsOneOfTheListIsWrittenFirstAndPutBack) {
  TestFootprint a(2, 1);
  LibraryFootprint& f = a.Get();
  // The default style becomes the second node of the list.
  AppendNode(f.styles, f.defaultStyle);
  TextStyle* first = static_cast<TextStyle*>(FirstNode(f.styles));
  Handle block = 0;
  ASSERT_EQ(BuildFootprintBlock(f, &block), noErr);
  // The list has to come back with the same two nodes in the same order, although building the
  // block writes the default style ahead of the others.
  EXPECT_EQ(NodeCount(f.styles), 2);
  EXPECT_EQ(FirstNode(f.styles), first);
  EXPECT_EQ(NextNode(f.styles, first), f.defaultStyle);
  LoadedSymbol s{};
  ASSERT_EQ(ParseSymbolBlock(reinterpret_cast<const uint8_t*>(HandleData(block)), GetHandleSize(block), false, 1, &s),
            noErr);
  EXPECT_EQ(s.defaultStyle->size, f.defaultStyle->size);
  // The text still finds the list's first style with its size of 12, so writing the default style
  // first did not shift the numbers that texts refer to.
  EXPECT_EQ(s.textHead->style->size, 12);
  FreeLoadedSymbol(&s, true);
  DisposeHandle(block);
  // Undoes the AppendNode above, so the footprint is left with the list it was made with.
  RemoveNode(f.styles, f.defaultStyle, nullptr, false);
}

// A library that numbers its style list from 0, as the block's default style
// is numbered: a text of style 0 takes the list's style 0, not the default.
TEST_F(LibraryFile, ATextNamesAStyleOfTheListBeforeTheDefaultStyle) {
  // Builds a proper block and then edits its bytes, so that two styles carry the number 0 and all
  // texts name it. Parsing the result shows which of the two a text gets.
  TestFootprint a(2, 1);
  LibraryFootprint& f = a.Get();
  Handle block = 0;
  ASSERT_EQ(BuildFootprintBlock(f, &block), noErr);
  std::string bytes(HandleData(block), size_t(GetHandleSize(block)));
  DisposeHandle(block);
  const FootprintBlockHeader h = Get<FootprintBlockHeader>(bytes, 0);
  // The two styles are the default, written first with number 0, and the single one of the list
  // after it. The offsets below depend on this order.
  ASSERT_EQ(h.styleCount, 2);
  const size_t styles = kSymbolBlockHeaderSize + size_t(h.elementCount) * kElementSize + sizeof(StoredNodeListHead);
  StoredTextStyle standard = Get<StoredTextStyle>(bytes, styles);
  StoredTextStyle listed = Get<StoredTextStyle>(bytes, styles + sizeof(StoredTextStyle));
  ASSERT_EQ(standard.value, 0);
  // If both sizes were equal, the checks at the end could not tell which style a text was given.
  ASSERT_NE(standard.size, listed.size);
  listed.value = 0;
  std::memcpy(&bytes[styles + sizeof(StoredTextStyle)], &listed, sizeof listed);
  // The offset is 0 because bytes holds a bare block without a file around it. Renumbering a style
  // changes no length, so the texts are still where the builder put them.
  const size_t texts = TextsOffset(bytes, 0);
  for (int16_t t = 0; t < h.textCount; ++t) {
    StoredTextRecord stored = Get<StoredTextRecord>(bytes, texts + size_t(t) * kStoredTextSize);
    stored.styleNumber = 0;
    std::memcpy(&bytes[texts + size_t(t) * kStoredTextSize], &stored, sizeof stored);
  }
  LoadedSymbol s{};
  ASSERT_EQ(ParseSymbolBlock(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), false, 1, &s),
            noErr);
  EXPECT_EQ(s.defaultStyle->size, standard.size);
  for (TextRecord* t = s.textHead; t; t = t->next) EXPECT_EQ(t->style->size, listed.size);
  FreeLoadedSymbol(&s, true);
}

// ---- Damaged files ------------------------------------------------------------------------

struct Damage {
  const char* what;
  // Changes a copy of the good library in place. Each case gets a fresh copy, so a refusal can be
  // traced to one damage only.
  std::function<void(std::string&)> apply;
  bool directory;       // the open offers recovery; otherwise the footprint is refused
  const char* message;  // shown when the footprint is loaded
};

TEST_F(LibraryFile, DamageIsTreatedAsDamageInsteadOfBeingRead) {
  TestFootprint a(4, 2), b(2, 1);
  std::string good = scratch_.File("Good.PLB");
  WriteLibrary(good, {{"FIRST", &a.Get()}, {"LAST", &b.Get()}});
  const std::string bytes = ReadWholeFile(good);
  // An entry holds its block's offset 32 bytes in, and the second entry starts kPlbEntrySize bytes
  // after the first.
  const size_t block1 = size_t(Get<int32_t>(bytes, kPlbDirectoryOffset + 32));
  const size_t block2 = size_t(Get<int32_t>(bytes, kPlbDirectoryOffset + kPlbEntrySize + 32));
  // memcpy writes in this machine's order, the order of the file, and works at offsets that are
  // not aligned for the type.
  auto put16 = [](std::string& s, size_t at, int16_t v) { std::memcpy(s.data() + at, &v, 2); };
  auto put32 = [](std::string& s, size_t at, int32_t v) { std::memcpy(s.data() + at, &v, 4); };
  // Offsets 12 and 16 are the header's end offset and entry count. Within a block, the length is
  // at 0, the element count at 10 and the tag at 20. The block reaching past the file is LAST
  // because it is the one at the end: s.size() - block2 bytes remain there, and adding 1 makes it
  // a single byte too long.
  const Damage cases[] = {
      {"a directory of 128 entries", [&](std::string& s) { put16(s, 16, 128); }, true, nullptr},
      {"an end offset past the file", [&](std::string& s) { put32(s, 12, int32_t(s.size() + 1)); }, true, nullptr},
      {"a block offset past the end",
       [&](std::string& s) { put32(s, kPlbDirectoryOffset + 32, int32_t(s.size() + 100)); }, true, nullptr},
      {"a block without its tag", [&](std::string& s) { s[block1 + 20] = 'X'; }, false,
       "FIRST is defective and cannot be loaded."},
      {"a block of no element", [&](std::string& s) { put16(s, block1 + 10, 0); }, false,
       "FIRST is defective and cannot be loaded."},
      {"a block of 1000001 bytes", [&](std::string& s) { put32(s, block1, 1000001); }, false,
       "FIRST is defective and cannot be loaded."},
      {"a block reaching past the file", [&](std::string& s) { put32(s, block2, int32_t(s.size() - block2 + 1)); },
       false, "LAST is defective and cannot be loaded."},
      {"more elements than the block holds", [&](std::string& s) { put16(s, block1 + 10, 2000); }, false,
       "FIRST is defective and cannot be loaded."},
      {"a text whose string lies outside the pool",
       [&](std::string& s) { put32(s, TextsOffset(s, block1) + 8, int32_t(5000u << 10 | 4)); }, false,
       "FIRST is defective and cannot be loaded."},
      {"a text whose style is missing", [&](std::string& s) { put32(s, TextsOffset(s, block1) + 28, 9); }, false,
       "Bad Style Reference!! Discard this symbol!"},
      {"a pool header that is not a pool",
       [&](std::string& s) {
         // FIRST was made with two texts, and the pool follows directly after their records.
         size_t pool = TextsOffset(s, block1) + 2 * kStoredTextSize;
         put32(s, pool, 0x12345678);
       },
       false, "FIRST is defective and cannot be loaded."},
  };
  for (const Damage& c : cases) {
    SCOPED_TRACE(c.what);
    std::string damaged = bytes;
    c.apply(damaged);
    std::string path = scratch_.File("Damaged.PLB");
    WriteWholeFile(path, damaged);
    size_t shown = Shown().size();
    if (c.directory) {
      // Recovery is declined, so the open has to fail with no further message, leave the channel
      // without a library and leave the file untouched.
      Answer("This Library has a damaged directory. Do you wish to attempt recovery?", false);
      EXPECT_FALSE(OpenOn(kChannelExternal1, path));
      EXPECT_EQ(Shown().size(), shown);
      EXPECT_FALSE(ChannelHasLibrary(Channel()));
      EXPECT_EQ(ReadWholeFile(path), damaged);
      continue;
    }
    // The open loads the first footprint for the preview and reports it.
    ASSERT_TRUE(OpenOn(kChannelExternal1, path));
    PlbEntry* e = Channel()->directoryHead;
    // The message begins with the name of the damaged footprint, which tells the entry to load.
    // The style message names none and belongs to the first.
    if (std::string(c.message).rfind("LAST", 0) == 0) e = e->next;
    LoadedSymbol s{};
    // Counted again after the open, whose preview may already have reported the same defect. Index
    // shown is then the first message of the load below.
    shown = Shown().size();
    EXPECT_FALSE(LoadLibrarySymbol(e, &s));
    ASSERT_GT(Shown().size(), shown);
    EXPECT_EQ(Shown()[shown], c.message);
    // A refused load must hand back an empty symbol, with nothing left for the caller to free.
    EXPECT_EQ(s.elements, 0u);
    EXPECT_EQ(s.textHead, nullptr);
    // The next round writes a new file to the same path, so the channel lets go of this one first.
    CloseLibraryChannel();
    EXPECT_EQ(ReadWholeFile(path), damaged);  // reading changes nothing
  }
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(LibraryFile, EveryPrefixOfALibraryIsRefusedCleanly) {
  TestFootprint a(3, 2), b(2, 1);
  std::string path = scratch_.File("Whole.PLB");
  WriteLibrary(path, {{"A", &a.Get()}, {"B", &b.Get()}});
  const std::string bytes = ReadWholeFile(path);
  // Cuts at every byte from 0 to 64, where the header lies, and then at every 61st: 125, 186 and
  // so on.
  for (size_t cut = 0; cut < bytes.size(); cut += (cut < 64 ? 1 : 61)) {
    SCOPED_TRACE(cut);
    // The handle is exactly as long as the cut, so the stream ends where the shortened file would.
    Handle h = NewHandle(int32_t(cut));
    std::memcpy(HandleData(h), bytes.data(), cut);
    StreamRef stream = nullptr;
    ASSERT_EQ(OpenStream(kStreamBlock, int32_t(h), &stream), noErr);
    bool recognised = false, versionOk = false;
    EXPECT_EQ(SniffPlbFile(stream, &recognised, &versionOk), noErr);
    // Even a cut at 22, which holds the complete header, is not recognised as a library.
    if (cut <= 22) {
      EXPECT_FALSE(recognised);
    }
    bool usable = false;
    if (recognised) {
      PlbHeader header;
      bool big = true;
      ASSERT_EQ(ReadPlbHeader(stream, &header, &big), noErr);
      EXPECT_FALSE(big);
      PlbEntry* head = nullptr;
      PlbEntry* tail = nullptr;
      // Soundness is judged only on a directory that was read in full, and blocks are read only
      // when it is sound, since their offsets cannot be relied on before that.
      if (ReadPlbDirectory(stream, &head, &tail, header.symbolCount, big) == noErr &&
          PlbDirectoryIsSound(header, head, int32_t(cut))) {
        usable = true;
        for (PlbEntry* e = head; e; e = e->next) {
          LoadedSymbol s{};
          if (ReadLibraryFootprint(stream, e, 1, &s) != noErr) usable = false;
          FreeLoadedSymbol(&s, true);
        }
      }
      // Outside the condition, so that the entries of a refused directory are released too.
      FreePlbDirectory(head);
    }
    EXPECT_FALSE(usable);  // something of a cut library is always missing
    CloseStream(stream);
    DisposeHandle(h);
  }
}

TEST_F(LibraryFile, ShortHeadersReadOnlyTheirBytes) {
  std::string bytes(40, '\0');
  uint16_t version = 817;
  // Ten bytes cover the version (2), the length itself (4) and the creation time (4). The tag
  // placed at 18 is in the stream but outside the header as declared.
  uint32_t length = 10;
  std::memcpy(bytes.data(), &version, 2);
  std::memcpy(bytes.data() + 2, &length, 4);
  std::memcpy(bytes.data() + 18, "LDBQ", 4);
  Handle h = NewHandle(int32_t(bytes.size()));
  std::memcpy(HandleData(h), bytes.data(), bytes.size());
  StreamRef stream = nullptr;
  ASSERT_EQ(OpenStream(kStreamBlock, int32_t(h), &stream), noErr);
  PlbHeader header;
  bool big = false;
  ASSERT_EQ(ReadPlbHeader(stream, &header, &big), noErr);
  EXPECT_EQ(header.version, 817);
  EXPECT_EQ(+header.typeTag, 0u);  // beyond the 10 bytes the header says it has
  // Starts as true, so the check below passes only if SniffPlbFile clears it.
  bool recognised = true, versionOk = false;
  ASSERT_EQ(SniffPlbFile(stream, &recognised, &versionOk), noErr);
  EXPECT_FALSE(recognised);
  CloseStream(stream);
  DisposeHandle(h);
}

}  // namespace
