// The symbol library file: a library written here reads back equal, its
// other-byte-order twin reads the same, the bytes of a two-symbol library
// field by field, the entry limit and the size of a new library, the header
// and block checks, and saves that never leave the library half-written.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>

#include "kit/ByteOrder.h"
#include "platform/core/Strings.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetTextStyles.h"
#include "schematic/database/texts/SheetTexts.h"
#include "tests/schematic/support/SheetFixtures.h"

using namespace sheet_fixture;
using testing_platform::ReadWholeFile;
using testing_platform::WriteWholeFile;

namespace {

// Fixture that gives a test its own scratch folder, a scripted presenter that keeps the messages
// shown, and a path for one library. Symbols built or read through the helpers land in symbols_,
// which owns them until TearDown. The library code works on the global gOpenSymbolLibrary, so a
// test opens its library first, saves and reads through that global, and then checks either the
// global's entries or the raw bytes on disk.
class SymbolLibraryFile : public ::testing::Test {
 protected:
  void SetUp() override { path_ = scratch_.File("Parts.SLB"); }
  // Runs after tests that opened no library too, so closing must cope with none being open.
  // Without the close, the global library would carry over into the next test.
  void TearDown() override {
    for (LibrarySymbolRecord& s : symbols_) DisposeLibrarySymbol(&s);
    CloseSymbolLibrary();
  }
  // Also used for paths where no file exists yet, as OpenNew does before it creates the library,
  // and noErr is expected there as well.
  FSSpec Spec(const std::string& path) {
    FSSpec spec{};
    EXPECT_EQ(FSMakeFSSpecFromPath(path, &spec), noErr);
    return spec;
  }
  // A new library, opened.
  void OpenNew() {
    // The ASSERT macros return from the enclosing function, which must therefore be void. A
    // failure here ends OpenNew but not the test that called it.
    FSSpec spec = Spec(path_);
    ASSERT_EQ(CreateSymbolLibraryFile(&spec, nullptr), noErr);
    ASSERT_EQ(OpenSymbolLibrary(&spec), noErr);
  }
  LibrarySymbolRecord& Symbol(const char* name, int32_t pins, uint32_t classId = 7) {
    symbols_.push_back(BuildTestSymbol(name, pins, classId));
    return symbols_.back();
  }
  // Uses a fresh save state each time, so a repeated save of one symbol adds a new entry. Tests
  // that want the earlier entry replaced must keep their own SymbolSaveState and call
  // SaveLibrarySymbol directly.
  OSErr Save(LibrarySymbolRecord& symbol) {
    SymbolSaveState state;
    return SaveLibrarySymbol(&symbol, &state, nullptr);
  }
  // Ordinals count from 1. The empty record is stored before the read, so TearDown disposes of it
  // even if the read fails halfway.
  LibrarySymbolRecord& Read(int16_t ordinal) {
    symbols_.push_back(LibrarySymbolRecord{});
    EXPECT_EQ(ReadLibrarySymbol(gOpenSymbolLibrary, ordinal, &symbols_.back()), noErr) << LibraryDamageReason();
    return symbols_.back();
  }
  // The file's bytes read as a library into symbols (as the reader sees them).
  // adjust, when given, changes each symbol read before it is described.
  OSErr ReadBytes(const std::string& bytes, std::vector<std::string>* described,
                  void (*adjust)(LibrarySymbolRecord*) = nullptr) {
    // The bytes go to a second file, so the library at path_ and the one held open are not touched
    // by damaged input.
    std::string path = scratch_.File("Copy.SLB");
    WriteWholeFile(path, bytes);
    FSSpec spec = Spec(path);
    PlbHeader header{};
    std::vector<SymbolLibraryEntry> entries;
    OSErr err = ReadSymbolLibraryFile(&spec, &header, &entries);
    // Header and directory errors return here, before a stream is open. Errors inside a block come
    // from the loop below, which leaves through the close.
    if (err) return err;
    StreamRef stream = nullptr;
    EXPECT_EQ(OpenFileStream(&spec, fsRdPerm, &stream), noErr);
    for (const SymbolLibraryEntry& e : entries) {
      LibrarySymbolRecord s{};
      err = ReadLibrarySymbolFromStream(stream, e.stored, &s);
      if (adjust && !err) adjust(&s);
      // Description and disposal come before the error check, so a symbol that failed partway is
      // released too; its description is then the last one in the list.
      if (described) described->push_back(DescribeSymbol(s));
      DisposeLibrarySymbol(&s);
      if (err) break;
    }
    CloseFileStream(stream, false);
    return err;
  }
  // Gives RES two pins and class 11, GATE three pins and class 22. It returns a value, so it must
  // use EXPECT: the ASSERT macros do not compile in such a function.
  std::string TwoSymbolLibrary() {
    OpenNew();
    EXPECT_EQ(Save(Symbol("RES", 2, 11)), noErr);
    EXPECT_EQ(Save(Symbol("GATE", 3, 22)), noErr);
    return ReadWholeFile(path_);
  }

  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
  std::string path_;
  std::deque<LibrarySymbolRecord> symbols_;  // references stay valid as it grows
};

TEST_F(SymbolLibraryFile, ANewLibraryIsExactly7714BytesOfZerosBesideItsHeader) {
  OpenNew();
  std::string b = ReadWholeFile(path_);
  // A 64-byte header is followed by room for 255 entries of 30 bytes: 64 + 255 * 30 = 7714. The
  // directory has its full size from the start, so the first symbol block begins at 7714.
  ASSERT_EQ(b.size(), 7714u);
  EXPECT_EQ(Word(b, 0), 864);
  EXPECT_EQ(Long(b, 2), 22u);
  EXPECT_EQ(Word(b, 10), 0xFFFF);
  EXPECT_EQ(Long(b, 12), 7714u);
  EXPECT_EQ(Word(b, 16), 0);
  EXPECT_EQ(Long(b, 18), 0x5143454Cu);  // "QCEL", first character most significant
  // Bytes 22 to 7713, the rest of the header and the unused directory, must all be zero.
  EXPECT_EQ(b.find_first_not_of('\0', 22), std::string::npos);
  EXPECT_EQ(gOpenSymbolLibrary.entries.size(), 0u);
  EXPECT_EQ(gOpenSymbolLibrary.name, "Parts");
}

TEST_F(SymbolLibraryFile, ATwoSymbolLibrarysBytesFollowTheLayoutFieldByField) {
  // Walks both directory entries and follows each to its block, checking fields at fixed offsets
  // from the entry or block start. Entry 2 sits at 64 + 30 = 94.
  std::string b = TwoSymbolLibrary();
  EXPECT_EQ(Word(b, 16), 2);
  EXPECT_EQ(Long(b, 12), uint32_t(b.size()));
  // Entries at 64 and 94: offset, name, flags 0x08, class ID.
  const struct {
    int32_t at;
    const char* name;
    uint32_t classId;
  } entries[] = {{64, "RES", 11}, {94, "GATE", 22}};
  // Blocks lie back to back behind the directory. Adding each block's own length gives the next
  // expected offset, and after the last block the sum must equal the file size, which rules out
  // gaps and trailing bytes.
  uint32_t expectOffset = 7714;
  for (const auto& e : entries) {
    SCOPED_TRACE(e.name);
    EXPECT_EQ(Long(b, e.at), expectOffset);
    // Names are stored with a leading length byte, so RES is the byte 3 followed by its three
    // letters.
    EXPECT_EQ(b.substr(size_t(e.at + 4), 1 + std::strlen(e.name)), std::string(1, char(std::strlen(e.name))) + e.name);
    EXPECT_EQ(uint8_t(b[size_t(e.at + 22)]), 0x08);
    EXPECT_EQ(Long(b, e.at + 24), e.classId);
    int32_t block = int32_t(expectOffset);
    uint32_t length = Long(b, block);
    EXPECT_EQ(Long(b, block + 4), e.classId);
    // For RES this is rectangle + line + 2 pins = 4 elements, for GATE 2 + 3 = 5. The text count
    // comes out the same, as the placeholder and the note stand in for the two shapes.
    EXPECT_EQ(Word(b, block + 12), std::strcmp(e.name, "RES") == 0 ? 4 : 5);  // rectangle, line and the pins
    EXPECT_EQ(Word(b, block + 14), std::strcmp(e.name, "RES") == 0 ? 4 : 5);  // pin texts, placeholder, note
    EXPECT_EQ(Word(b, block + 18), 9);
    EXPECT_EQ(Word(b, block + 26), 2);  // the default style and the one style in use
    EXPECT_EQ(Long(b, block + 28), 0u);
    // The first element, the rectangle, relative to the origin: pin 1 at (10, 0)
    // lies nearest the elements' top-left (0, -10).
    EXPECT_EQ(Long(b, block + 32), 26u);
    EXPECT_EQ(uint8_t(b[size_t(block + 32 + 22)]), kElementRect);
    EXPECT_EQ(int16_t(Word(b, block + 32 + 14)), -10);  // top
    EXPECT_EQ(int16_t(Word(b, block + 32 + 16)), 0);    // left
    // The pool closes the block.
    int32_t pool = Word(b, block + 16);
    EXPECT_EQ(Long(b, block + int32_t(length) - pool), kStringPoolMagic);
    expectOffset += length;
  }
  EXPECT_EQ(expectOffset, b.size());
}

TEST_F(SymbolLibraryFile, SymbolsWrittenHereReadBackEqual) {
  OpenNew();
  LibrarySymbolRecord& saved = Symbol("RES", 2);
  ASSERT_EQ(Save(saved), noErr);
  // Symbols are kept in a deque, so saved stays a valid reference although Read adds another
  // record.
  LibrarySymbolRecord& read = Read(1);
  // The block is stored relative to pin 1: put the saved symbol there too.
  for (SheetElement* e = saved.firstElement; e; e = e->next) OffsetSheetElement(e, Point{-10, 0});
  for (SheetText* t = saved.firstText; t; t = t->next) OffsetRect(&t->stored.bounds, 0, -10);
  EXPECT_EQ(DescribeSymbol(read), DescribeSymbol(saved));
  EXPECT_EQ(read.componentFlags[0] & kComponentPlainGraphic, 0);
}

// Texts of a second style name it by its number: the stored styles keep
// their numbers (they were all stored as 0, and the symbol did not read back).
// The model's text and code blocks and its static count ride along.
TEST_F(SymbolLibraryFile, ASecondStyleAndTheModelBlocksReadBack) {
  OpenNew();
  LibrarySymbolRecord& saved = Symbol("GATE", 1);
  TextStyle* big = NewTextStyle(gApplicationZone, DefaultTextStyle());
  SetTextStyleSize(big, 24);
  AppendNode(saved.textStyles, big);
  // Only the last text gets the 24-point style, so the symbol holds texts of two styles and a
  // mix-up of style numbers shows in the sizes.
  saved.lastText->style = big;
  saved.modelText = NewHandle(5);
  std::memcpy(HandleData(saved.modelText), "MODEL", 5);
  saved.modelCode = NewHandle(2);
  std::memcpy(HandleData(saved.modelCode), "\x01\x02", 2);
  saved.staticCount = 12;
  ASSERT_EQ(Save(saved), noErr);
  LibrarySymbolRecord& read = Read(1);
  std::vector<int32_t> sizes;
  // A text without a style is listed as -1, so a lost style shows up as a difference in the lists
  // instead of a crash.
  for (const SheetText* t = read.firstText; t; t = t->next) sizes.push_back(t->style ? t->style->size : -1);
  std::vector<int32_t> savedSizes;
  for (const SheetText* t = saved.firstText; t; t = t->next) savedSizes.push_back(t->style ? t->style->size : -1);
  EXPECT_EQ(sizes, savedSizes);
  // Equal lists alone would also pass if the large style had never reached a text, so size 24 must
  // be present.
  EXPECT_NE(std::find(sizes.begin(), sizes.end(), 24), sizes.end());
  ASSERT_NE(read.modelText, 0u);
  EXPECT_EQ(std::string(HandleData(read.modelText), size_t(GetHandleSize(read.modelText))), "MODEL");
  ASSERT_NE(read.modelCode, 0u);
  EXPECT_EQ(std::string(HandleData(read.modelCode), size_t(GetHandleSize(read.modelCode))), "\x01\x02");
  EXPECT_EQ(read.staticCount, 12);
}

TEST_F(SymbolLibraryFile, TheOtherByteOrdersTwinReadsTheSame) {
  std::string b = TwoSymbolLibrary();
  // The same library is read in both byte orders and the descriptions compared. The copy in this
  // machine's order gets the style conversion and text measuring by hand through adjust; the twin
  // gets no adjust, since the reader has to do that work itself.
  std::vector<std::string> mine, twin;
  // A style from the other byte order has its point size converted (10
  // becomes 8) and the texts in it are measured anew.
  ASSERT_EQ(ReadBytes(b, &mine,
                      [](LibrarySymbolRecord* s) {
                        InitTextStyleRecord(s->defaultStyle, false);
                        for (void* n = FirstNode(s->textStyles); n; n = NextNode(s->textStyles, n))
                          InitTextStyleRecord(static_cast<TextStyle*>(n), false);
                        for (SheetText* t = s->firstText; t; t = t->next) RecomputeSheetTextBounds(t, s->namePool);
                      }),
            noErr)
      << LibraryDamageReason();
  std::string other = LibraryTwinOf(b);
  // The long at offset 2 is 22, or 0x16, and must appear in the twin with its most significant
  // byte first. This proves the bytes were really swapped before the comparison below. The
  // explicit length 4 is needed because the literal starts with zero bytes.
  ASSERT_EQ(other.substr(2, 4), std::string("\0\0\0\x16", 4));
  ASSERT_EQ(ReadBytes(other, &twin), noErr) << LibraryDamageReason();
  ASSERT_EQ(mine.size(), 2u);
  EXPECT_EQ(twin, mine);
}

TEST_F(SymbolLibraryFile, The255thSymbolIsSavedAndThe256thRefused) {
  OpenNew();
  LibrarySymbolRecord& s = Symbol("X", 1);
  // Save starts from a fresh state each time, so one symbol can fill all 255 entries. With a
  // shared state the later saves would replace the first entry.
  for (int32_t i = 0; i < 255; ++i) ASSERT_EQ(Save(s), noErr) << i;
  EXPECT_EQ(gOpenSymbolLibrary.entries.size(), 255u);
  std::string before = ReadWholeFile(path_);
  EXPECT_EQ(Save(s), kErrLibraryFull);
  EXPECT_EQ(presenter_.Messages().back().request.text, kLibraryFullMessage);
  // The refusal must come before anything is written: the file is compared byte for byte.
  EXPECT_EQ(ReadWholeFile(path_), before);
}

TEST_F(SymbolLibraryFile, SavingTwiceLeavesTwoBlocksAndOneEntryPointingAtTheSecond) {
  OpenNew();
  LibrarySymbolRecord& s = Symbol("RES", 2);
  // The state is shared by both saves. It ties the symbol to its entry, so the second save
  // redirects that entry to a new block instead of adding another.
  SymbolSaveState state;
  ASSERT_EQ(SaveLibrarySymbol(&s, &state, nullptr), noErr);
  uint32_t firstEnd = gOpenSymbolLibrary.header.endOffset;
  ASSERT_EQ(SaveLibrarySymbol(&s, &state, nullptr), noErr);
  ASSERT_EQ(gOpenSymbolLibrary.entries.size(), 1u);
  // The new block is appended where the file ended after the first save. The old block stays in
  // the file with no entry pointing to it.
  EXPECT_EQ(gOpenSymbolLibrary.entries[0].stored.blockOffset, firstEnd);
  EXPECT_EQ(ReadWholeFile(path_).size(), size_t(gOpenSymbolLibrary.header.endOffset));
}

TEST_F(SymbolLibraryFile, ANameOf20CharactersIsStoredAsItsFirst17) {
  OpenNew();
  LibrarySymbolRecord& s = Symbol("X", 1);
  unsigned char name[256];
  StringToPStr("ABCDEFGHIJKLMNOPQRST", name);
  SymbolSaveState state;
  // The third argument gives the name to store in place of the symbol's own. An entry has 18 bytes
  // for it, from offset 4 up to the flags at 22: one length byte and 17 characters.
  ASSERT_EQ(SaveLibrarySymbol(&s, &state, name), noErr);
  const uint8_t* stored = gOpenSymbolLibrary.entries[0].stored.name;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(stored + 1), stored[0]), "ABCDEFGHIJKLMNOPQ");
}

TEST_F(SymbolLibraryFile, ASymbolOfLibraryASavedWhileBIsOpenBecomesANewEntryOfB) {
  OpenNew();
  LibrarySymbolRecord& s = Symbol("RES", 2);
  SymbolSaveState state;
  ASSERT_EQ(SaveLibrarySymbol(&s, &state, nullptr), noErr);
  FSSpec other = Spec(scratch_.File("Other.SLB"));
  ASSERT_EQ(CreateSymbolLibraryFile(&other, nullptr), noErr);
  // A library of another creation time.
  std::string b = ReadWholeFile(scratch_.File("Other.SLB"));
  // The long at offset 6 is the creation time, which the save state keeps as its library stamp.
  // Both files are created moments apart and could carry the same time, so it is raised by one to
  // make the stamps differ.
  PutLong(&b, 6, Long(b, 6) + 1);
  WriteWholeFile(scratch_.File("Other.SLB"), b);
  ASSERT_EQ(OpenSymbolLibrary(&other), noErr);
  // The state still names an entry of the first library. Its stamp does not match the one now
  // open, so the save must add an entry here and take over the new stamp.
  ASSERT_EQ(SaveLibrarySymbol(&s, &state, nullptr), noErr);
  EXPECT_EQ(gOpenSymbolLibrary.entries.size(), 1u);
  EXPECT_EQ(state.libraryStamp, gOpenSymbolLibrary.header.creationTime);
}

TEST_F(SymbolLibraryFile, FailedWritesLeaveTheOldFileAndTheOldDirectory) {
  OpenNew();
  ASSERT_EQ(Save(Symbol("RES", 2)), noErr);
  std::string before = ReadWholeFile(path_);
  PlbHeader header = gOpenSymbolLibrary.header;
  LibrarySymbolRecord& s = Symbol("GATE", 3);
  // Moves the failure to four different points of the save. At each of them the file, the entries
  // in memory and the header in memory must be as they were before.
  for (int32_t after : {0, 1, 2, 3}) {
    SCOPED_TRACE(after);
    {
      // The inner scope ends the simulated failure before the checks below and before the next
      // round sets up its own.
      testing_platform::FailingWrites failing(after, true);
      SymbolSaveState state;
      EXPECT_NE(SaveLibrarySymbol(&s, &state, nullptr), noErr);
      // An ordinal of 0 means the state is tied to no entry, so a later retry with it would not
      // take the symbol for one already saved.
      EXPECT_EQ(state.entryOrdinal, 0);
    }
    EXPECT_EQ(ReadWholeFile(path_), before);
    EXPECT_EQ(gOpenSymbolLibrary.entries.size(), 1u);
    EXPECT_EQ(std::memcmp(&gOpenSymbolLibrary.header, &header, sizeof header), 0);
  }
  EXPECT_EQ(presenter_.Messages().back().request.text,
            "\"" + path_ + "\" could not be written. " + kNoRoomForSymbolMessage);
  // Renaming and deleting fail the same way.
  testing_platform::FailingWrites failing(0, true);
  unsigned char name[256];
  StringToPStr("NEW", name);
  EXPECT_NE(RenameLibrarySymbol(name), noErr);
  EXPECT_NE(DeleteLibrarySymbol(), noErr);
  EXPECT_EQ(gOpenSymbolLibrary.entries.size(), 1u);
  EXPECT_EQ(ReadWholeFile(path_), before);
}

TEST_F(SymbolLibraryFile, RenamingAndDeletingRewriteTheDirectory) {
  TwoSymbolLibrary();
  // Rename and delete take no ordinal; they act on the current one, here RES.
  gOpenSymbolLibrary.currentOrdinal = 1;
  unsigned char name[256];
  StringToPStr("RESISTOR", name);
  ASSERT_EQ(RenameLibrarySymbol(name), noErr);
  ASSERT_EQ(DeleteLibrarySymbol(), noErr);
  PlbHeader header{};
  std::vector<SymbolLibraryEntry> entries;
  FSSpec spec = Spec(path_);
  ASSERT_EQ(ReadSymbolLibraryFile(&spec, &header, &entries), noErr);
  ASSERT_EQ(entries.size(), 1u);
  // A length of 4 shows that GATE is left, as RESISTOR would give 8. GATE was ordinal 2 and moves
  // up to 1, and the current ordinal stays at 1, now meaning GATE.
  EXPECT_EQ(entries[0].stored.name[0], 4);
  EXPECT_EQ(entries[0].ordinal, 1);
  EXPECT_EQ(gOpenSymbolLibrary.currentOrdinal, 1);
}

TEST_F(SymbolLibraryFile, ASymbolWithoutGraphicsOrWithTooMuchTextIsNotSaved) {
  OpenNew();
  LibrarySymbolRecord& pinsOnly = Symbol("P", 1);
  // Cuts the rectangle and the line off the front of the list, leaving the pin. The link from line
  // to pin must be cut before the disposal, or the pin would be freed with them.
  SheetElement* rect = pinsOnly.firstElement;
  SheetElement* line = rect->next;
  pinsOnly.firstElement = line->next;
  line->next = nullptr;
  DisposeSheetElementList(rect);
  EXPECT_EQ(Save(pinsOnly), kErrSymbolNoGraphics);
  EXPECT_EQ(presenter_.Messages().back().request.text, kSymbolNoGraphicsMessage);

  LibrarySymbolRecord& wordy = Symbol("W", 1);
  SheetText* t = wordy.firstText;
  // 140 strings of 250 characters, none inside another.
  for (int32_t i = 0; i < 140; ++i) {
    std::string s;
    for (int32_t j = 0; s.size() < 250; ++j) s += std::to_string(1000000 * (i + 1) + j) + " ";
    s.resize(250);
    SheetText* copy = NewSheetText(&wordy.firstText, &wordy.lastText);
    copy->style = t->style;
    SetSheetTextKind(copy, kTextLoose);
    copy->stored.string = InternPoolText(wordy.namePool, s.data(), int16_t(s.size()), nullptr);
  }
  EXPECT_EQ(Save(wordy), kErrSymbolTooMuchText);
  EXPECT_EQ(presenter_.Messages().back().request.text, kSymbolTooMuchTextMessage);
  EXPECT_TRUE(gOpenSymbolLibrary.entries.empty());
}

// ---- What the reader refuses -----------------------------------------------------------------

TEST_F(SymbolLibraryFile, DamagedHeadersAndEntriesAreRefused) {
  std::string good = TwoSymbolLibrary();
  // Offset of the first block, taken from the first entry. The block's header is 32 bytes, so
  // block1 + 32 is its first element: length at +0, kind at +22, number of data words at +24.
  int32_t block1 = int32_t(Long(good, 64));
  const struct {
    const char* what;
    // A std::function rather than a plain function pointer, because the rows that damage the block
    // capture block1.
    std::function<void(std::string*)> damage;
    OSErr expect;
  } rows[] = {
      {"a file of 22 bytes", [](std::string* b) { b->resize(22); }, kErrNotSymbolLibrary},
      {"another version", [](std::string* b) { PutWord(b, 0, 863); }, kErrNotSymbolLibrary},
      {"another type", [](std::string* b) { (*b)[18] = 'X'; }, kErrNotSymbolLibrary},
      {"more than 255 entries", [](std::string* b) { PutWord(b, 16, 256); }, kErrLibraryDamaged},
      // A short stored length would cut off the symbols behind it on the next save.
      {"a file length short of the file", [](std::string* b) { PutLong(b, 12, Long(*b, 12) - 40); },
       kErrLibraryDamaged},
      {"a file length past the file", [](std::string* b) { PutLong(b, 12, Long(*b, 12) + 1); }, kErrLibraryDamaged},
      {"a file length inside the directory", [](std::string* b) { PutLong(b, 12, 100); }, kErrLibraryDamaged},
      {"a block inside the directory", [](std::string* b) { PutLong(b, 64, 7000); }, kErrLibraryDamaged},
      {"a block past the file", [](std::string* b) { PutLong(b, 64, uint32_t(b->size())); }, kErrLibraryDamaged},
      {"a block length past the file", [&](std::string* b) { PutLong(b, block1, 0x7FFFFF00); }, kErrLibraryDamaged},
      {"a block length below its header", [&](std::string* b) { PutLong(b, block1, 8); }, kErrLibraryDamaged},
      {"an element shorter than 26 bytes", [&](std::string* b) { PutLong(b, block1 + 32, 20); }, kErrLibraryDamaged},
      // Found by fuzzing: the length was trusted before it was held against the block.
      {"an element longer than its block", [&](std::string* b) { PutLong(b, block1 + 32, 0xFF000000); },
       kErrLibraryDamaged},
      {"an element of no known kind", [&](std::string* b) { (*b)[size_t(block1 + 32 + 22)] = 9; }, kErrLibraryDamaged},
      {"element data words beyond the block", [&](std::string* b) { PutWord(b, block1 + 32 + 24, 2000); },
       kErrLibraryDamaged},
      {"more elements than the block holds", [&](std::string* b) { PutWord(b, block1 + 12, 400); }, kErrLibraryDamaged},
      {"more texts than the block holds", [&](std::string* b) { PutWord(b, block1 + 14, 400); }, kErrLibraryDamaged},
      {"a pool longer than the block", [&](std::string* b) { PutWord(b, block1 + 16, 60000); }, kErrLibraryDamaged},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Each row damages a fresh copy, so the expected error comes from that one change and not from
    // an earlier row.
    std::string b = good;
    row.damage(&b);
    EXPECT_EQ(ReadBytes(b, nullptr), row.expect) << LibraryDamageReason();
  }
}

TEST_F(SymbolLibraryFile, BlocksWithUnknownStylesBadTokensOrPinsOutsideTheSetAreRefused) {
  OpenNew();
  LibrarySymbolRecord& s = Symbol("RES", 2);
  ASSERT_EQ(Save(s), noErr);
  std::string good = ReadWholeFile(path_);
  int32_t block = 7714;
  int32_t length = int32_t(Long(good, block));
  int32_t pool = Word(good, block + 16);
  int32_t texts = Word(good, block + 14);
  // Texts are records of 28 bytes placed directly before the pool, so their start is found by
  // counting back from the block's end. Within a text, the string token is at +8 and the style
  // number at +24.
  int32_t firstText = block + length - pool - 28 * texts;
  // Pin 1's NODE is the third element: rectangle 26, line 26, then the NODE.
  int32_t node = block + 32 + 26 + 26;
  // Guards the offset arithmetic: if the element sizes or their order change, the test stops here
  // instead of damaging some other field.
  ASSERT_EQ(uint8_t(good[size_t(node + 22)]), kElementNode);
  const struct {
    const char* what;
    int32_t at;
    uint32_t value;
    // Pin numbers are 16-bit words; writing them as longs would also overwrite the word behind.
    // The valid range is 1 to 128, so 0 and 129 are the nearest values outside it.
    bool isLong;
  } rows[] = {
      {"a style number the block does not have", firstText + 24, 77, true},
      {"a token past the pool", firstText + 8, (uint32_t(pool + 100) << 10) | 3, true},
      {"a pin numbered 0", node + 26, 0, false},
      {"a pin numbered 129", node + 26, 129, false},
      {"a damaged pool", block + length - pool, 0x12345678, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    std::string b = good;
    if (row.isLong)
      PutLong(&b, row.at, row.value);
    else
      PutWord(&b, row.at, uint16_t(row.value));
    EXPECT_EQ(ReadBytes(b, nullptr), kErrLibraryDamaged);
  }
}

TEST_F(SymbolLibraryFile, EveryPrefixOfALibraryIsRefusedCleanly) {
  std::string good = TwoSymbolLibrary();
  // Samples the lengths, starting with an empty file: steps of 97 through header and directory,
  // then steps of 7 inside the blocks, where the structure is denser. The length stored in the
  // header stays that of the whole file, so no prefix can match it.
  for (size_t n = 0; n < good.size(); n += (n < 7800 ? 97 : 7)) {
    std::string b = good.substr(0, n);
    EXPECT_NE(ReadBytes(b, nullptr), noErr) << n;
  }
}

TEST_F(SymbolLibraryFile, ASymbolThatFailsToReadKeepsOnlyItsName) {
  OpenNew();
  ASSERT_EQ(Save(Symbol("RES", 2)), noErr);
  std::string b = ReadWholeFile(path_);
  // Sets the length of the first element to 20, below the 26 bytes an element needs at least.
  // Header and directory stay intact, so opening still succeeds and the damage is met when the
  // symbol is read.
  PutLong(&b, 7714 + 32, 20);
  WriteWholeFile(path_, b);
  // The library holds the bytes it read: the damage is seen once it is read again.
  CloseSymbolLibrary();
  const FSSpec spec = Spec(path_);
  ASSERT_EQ(OpenSymbolLibrary(&spec), noErr);
  // Kept outside symbols_, because Read would expect noErr; the test must dispose of it itself.
  LibrarySymbolRecord symbol{};
  EXPECT_EQ(ReadLibrarySymbol(gOpenSymbolLibrary, 1, &symbol), kErrLibraryDamaged);
  EXPECT_FALSE(SymbolHasElements(&symbol));
  EXPECT_EQ(symbol.firstText, nullptr);
  // The name comes from the directory entry, so it survives a damaged block: 3 is the length of
  // RES.
  EXPECT_EQ(symbol.name[0], 3);
  DisposeLibrarySymbol(&symbol);
}

TEST_F(SymbolLibraryFile, AnEntryWithoutABlockReadsAsANamedSymbolWithoutElements) {
  OpenNew();
  ASSERT_EQ(Save(Symbol("RES", 2)), noErr);
  // Changed in the open library's memory only, not in the file. An offset of 0 means the entry has
  // no block and is no error, unlike other offsets inside the directory.
  gOpenSymbolLibrary.entries[0].stored.blockOffset = 0;
  LibrarySymbolRecord& read = Read(1);
  EXPECT_FALSE(SymbolHasElements(&read));
  EXPECT_EQ(read.name[0], 3);
}

TEST_F(SymbolLibraryFile, AFileThatIsNoLibraryIsToldAndTheOpenLibraryStays) {
  OpenNew();
  WriteWholeFile(scratch_.File("Bad.SLB"), std::string(22, 'x'));
  FSSpec bad = Spec(scratch_.File("Bad.SLB"));
  // The user has already been told of the problem by the message, so the caller gets kErrCancelled
  // and not kErrNotSymbolLibrary.
  EXPECT_EQ(OpenSymbolLibrary(&bad), kErrCancelled);
  EXPECT_EQ(presenter_.Messages().back().request.text,
            "\"" + FSSpecPath(bad) + "\" could not be opened. " + kNotSymbolLibraryMessage);
  EXPECT_EQ(gOpenSymbolLibrary.name, "Parts");
}

// ---- Origin and pins --------------------------------------------------------------------------

TEST_F(SymbolLibraryFile, TheOriginIsTheNodeNearestTheTopLeftElseTheTopLeft) {
  LibrarySymbolRecord& withPins = Symbol("A", 3);
  // A horizontal value of -32767 marks an origin that was never set, so one is worked out. With
  // pins it is the NODE at v 10, h 0; a symbol without pins falls back to its top-left corner.
  EXPECT_EQ(SymbolOrigin(&withPins, Point{0, -32767}).v, 10);
  EXPECT_EQ(SymbolOrigin(&withPins, Point{0, -32767}).h, 0);
  LibrarySymbolRecord& plain = Symbol("B", 0);
  Point origin = SymbolOrigin(&plain, Point{0, -32767});
  EXPECT_EQ(origin.v, 0);
  EXPECT_EQ(origin.h, 0);
  // An origin that is set, here {5, 6}, is returned unchanged.
  Point stored = SymbolOrigin(&plain, Point{5, 6});
  EXPECT_EQ(stored.v, 5);
  EXPECT_EQ(stored.h, 6);
}

TEST_F(SymbolLibraryFile, PinsAreRenumberedUniquelyFromTheirTextsOrTheLowestFree) {
  LibrarySymbolRecord& s = Symbol("A", 3);
  // Pins 1, 2, 3 with texts "1", "2", "3": make the texts say 7, 7 and "X".
  const char* says[] = {"7", "7", "X"};
  int32_t i = 0;
  for (SheetText* t = s.firstText; t && i < 3; t = t->next, ++i)
    t->stored.string = InternPoolText(s.namePool, says[i], 1, nullptr);
  uint8_t pinSet[16];
  ASSERT_EQ(RenumberSymbolPins(s.firstElement, s.firstText, s.namePool, 0, true, pinSet), noErr);
  std::vector<int16_t> pins;
  for (SheetElement* e = s.firstElement; e; e = e->next)
    if (e->head.kind == kElementNode) pins.push_back(SheetElementData(e)[kNodePinNumber]);
  EXPECT_EQ(pins, (std::vector<int16_t>{7, 1, 2}));
  // The pin texts moved with their NODEs.
  EXPECT_EQ(s.firstText->stored.textKind, 7);
  EXPECT_EQ(s.firstText->next->stored.textKind, 1);
  // One bit per pin in 16 bytes, enough for 128 pins, with pin 1 in the top bit of byte 0: 0x80
  // for pin 1, 0x40 for pin 2 and 0x02 for pin 7 add up to 0xC2.
  EXPECT_EQ(pinSet[0], 0xC2);  // pins 1, 2 and 7
}

}  // namespace
