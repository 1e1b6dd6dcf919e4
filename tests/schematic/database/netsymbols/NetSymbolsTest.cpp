// Net symbols: the table's places, the stored form written and read back,
// every kind of damaged record refused (and every truncation of a sound
// one), the preferences' records kept whole when a store fails part way, the
// default symbol, reverting, and copying a symbol's graphics.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kit/RecordFile.h"
#include "platform/draw/Geometry.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/netsymbols/NetSymbols.h"
#include "schematic/database/records/SheetElements.h"

namespace {

// The netSymbolRecords hook is a plain function with no context argument, so the record file of
// the running test reaches it through this global. It also tells CloseRecords whether records_ is
// open: null means there is nothing to close.
RecordFile* gTestRecords = nullptr;
RecordFile* TestRecords() { return gTestRecords; }

// A symbol of a pin, a line and a rectangle with an image of a diagonal.
NetSymbolEntry MakeSymbol(int16_t number, const char* name) {
  // Zeroed so that both element lists start empty and no image is held. The finished entry owns
  // its elements and its image, and whoever receives it has to release them with
  // ClearNetSymbolEntry.
  NetSymbolEntry e{};
  e.number = number;
  e.version = 1;
  std::strcpy(e.name, name);
  // The write mark is set on purpose. It does not survive storing and loading, so tests that
  // compare a loaded symbol with this one first take the mark out of the expected flags.
  e.flags = kNetSymbolDefined | kNetSymbolShowName | kNetSymbolToWrite;
  e.simulationOutput = 2;
  AppendSheetElement(NewNodeElement(Point{0, 0}, Point{18, 0}, 1, 1, 8, 1, 0, false), &e.firstElement, &e.lastElement);
  AppendSheetElement(NewRectElement(-kElementLine, Point{18, -9}, Point{18, 9}, 2, 0, 0, false), &e.firstElement,
                     &e.lastElement);
  AppendSheetElement(NewRectElement(kElementRect, Point{20, -4}, Point{26, 4}, 1, 0, 0, true), &e.firstElement,
                     &e.lastElement);
  e.image = NewHandle(kNetSymbolImageBytes);
  uint8_t* rows = HandleAs<uint8_t>(e.image);
  std::memset(rows, 0xFF, kNetSymbolImageBytes);
  // Rows are 4 bytes apart and bits count from the left, so each row clears the one bit whose
  // column equals its row number. For y = 10 that is byte 10 * 4 + 1 = 41, mask 0x80 >> 2 = 0x20.
  for (int y = 0; y < kNetSymbolImageHeight; ++y) rows[y * 4 + y / 8] &= uint8_t(~(0x80 >> (y % 8)));
  return e;
}

std::string Stored(const NetSymbolEntry& e) {
  std::string bytes;
  // A failed conversion is only noted here, because a function that returns a value cannot use
  // ASSERT. The test then goes on with whatever the string holds.
  EXPECT_TRUE(NetSymbolBytes(e, &bytes));
  return bytes;
}

// Turns a symbol into text by content alone: list links and handle values are left out, so an
// entry and its separately allocated copy give equal strings, and a mismatch shows up readably in
// the test output.
std::string Describe(const NetSymbolEntry& e) {
  std::string s = std::to_string(e.number) + " v" + std::to_string(e.version) + " " + e.name + " flags " +
                  std::to_string(e.flags) + " out " + std::to_string(e.simulationOutput);
  for (const SheetElement* el = e.firstElement; el; el = el->next) {
    s += " [" + std::to_string(el->head.kind);
    // The head is taken byte by byte, so a change in any of its fields counts, including those no
    // test names.
    const uint8_t* head = reinterpret_cast<const uint8_t*>(&el->head);
    for (size_t i = 0; i < sizeof el->head; ++i) s += " " + std::to_string(head[i]);
    for (int i = 0; i < el->head.dataWords; ++i) s += " " + std::to_string(SheetElementData(el)[i]);
    s += "]";
  }
  if (e.image) {
    s += " image";
    for (int i = 0; i < kNetSymbolImageBytes; ++i) s += " " + std::to_string(HandleAs<uint8_t>(e.image)[i]);
  }
  return s;
}

OSErr Read(const std::string& bytes, NetSymbolEntry* e) {
  return ReadNetSymbol(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()), e, kReadNetSymbolAll);
}

// Overwrites four bytes in the machine's own order, the same order in which the tests copy
// StoredNetSymbolHeader out of the bytes. The string must already reach at least to at + 4.
void PutU32(std::string* s, size_t at, uint32_t v) { std::memcpy(&(*s)[at], &v, 4); }

class NetSymbols : public ::testing::Test {
 protected:
  void TearDown() override {
    // The symbol table is global, so a symbol loaded by one test would otherwise still be in its
    // place when the next one asks for it. This also runs after a test that stopped at a failed
    // ASSERT.
    ResetNetSymbolTable();
    CloseRecords();
    gSchematicDatabaseHooks.netSymbolRecords = nullptr;
  }
  // A preferences record file kept in memory, as the editor keeps its image.
  void OpenRecords() {
    image_ = NewHandle(0);
    StreamRef s = nullptr;
    // The stream works directly on the handle, which therefore has to outlive it. A failed ASSERT
    // leaves only this helper, before gTestRecords is set, so CloseRecords then skips the file and
    // just frees the handle.
    ASSERT_EQ(OpenStream(kStreamBlock, int32_t(image_), &s), noErr);
    ASSERT_EQ(CreateRecordFileOnStream(s, FourCC("pref"), 0), noErr);
    ASSERT_EQ(OpenRecordFileOnStream(s, false, &records_), noErr);
    gTestRecords = &records_;
    gSchematicDatabaseHooks.netSymbolRecords = TestRecords;
  }
  void CloseRecords() {
    // The disk test sets gTestRecords too, so its file is closed here as well; it has no image_,
    // and the second check skips the handle. The file is closed before the handle beneath it is
    // freed.
    if (gTestRecords) CloseRecordFile(&records_, false);
    gTestRecords = nullptr;
    if (image_) DisposeHandle(image_);
    image_ = 0;
  }
  int32_t CountRecords(uint8_t id) {
    // The search goes on from the position the last hit left in at, so 0 starts from the
    // beginning. It ends on an error or when at comes back as 0.
    int32_t n = 0, at = 0, size = 0;
    while (FindRecordById(&records_, id, &at, &size, false) == noErr && at) ++n;
    return n;
  }

  testing_platform::ScriptedPresenter presenter_;
  RecordFile records_{};
  Handle image_ = 0;
};

// Number 7 has place 0, and 30 to 53 have places 1 to 24, which is the number less 29. The
// neighbours 8, 29 and 54 show that the gap and the end give -1 rather than a computed place.
TEST_F(NetSymbols, NumbersMapToTablePlaces) {
  const struct {
    int16_t number, index;
  } rows[] = {{7, 0}, {30, 1}, {31, 2}, {53, 24}, {29, -1}, {54, -1}, {0, -1}, {8, -1}, {-7, -1}};
  for (const auto& row : rows) EXPECT_EQ(NetSymbolIndex(row.number), row.index) << row.number;
}

TEST_F(NetSymbols, AStoredSymbolReadsBackAsItWasLessItsWriteMark) {
  NetSymbolEntry symbol = MakeSymbol(38, "+5V");
  std::string bytes = Stored(symbol);
  // 64-byte header, three elements (26 + 2 x data words each), 4 + 76 of image.
  int32_t elements = 0;
  for (const SheetElement* e = symbol.firstElement; e; e = e->next) elements += 4 + StoredElementSize(e) - 4;
  EXPECT_EQ(int32_t(bytes.size()), 64 + elements + 4 + kNetSymbolImageBytes);
  StoredNetSymbolHeader header;
  std::memcpy(&header, bytes.data(), sizeof header);
  EXPECT_EQ(header.elementCount, 3u);
  EXPECT_EQ(header.imageOffset, uint32_t(64 + elements));

  NetSymbolEntry read{};
  ASSERT_EQ(Read(bytes, &read), noErr);
  // Reading drops the write mark, so it is removed from the original before the two are compared.
  symbol.flags &= uint16_t(~kNetSymbolToWrite);
  EXPECT_EQ(Describe(read), Describe(symbol));
  ClearNetSymbolEntry(&read);
  ClearNetSymbolEntry(&symbol);
}

TEST_F(NetSymbols, DamagedRecordsAreRefusedAndLeaveNothing) {
  NetSymbolEntry symbol = MakeSymbol(30, "GND");
  const std::string good = Stored(symbol);
  ClearNetSymbolEntry(&symbol);
  StoredNetSymbolHeader header;
  std::memcpy(&header, good.data(), sizeof header);
  // The elements begin right behind the 64-byte header. The image offset leads to a 4-byte byte
  // count, with the 76 bytes of pixels after it.
  const size_t firstElement = 64, image = header.imageOffset;
  // Each row damages one place of a sound record. In the header the element count is at 4, the
  // image offset at 8 and the 32-byte name at 12. An element starts with its 4-byte size, so its
  // kind byte is at 4 + 18 from its start. An image offset of size - 8 leaves room for the count
  // and only 4 bytes of pixels.
  const struct {
    const char* what;
    std::function<void(std::string*)> damage;
  } rows[] = {
      {"a number outside the table", [](std::string* s) { (*s)[0] = 29; }},
      {"a name without its terminator", [](std::string* s) { std::memset(&(*s)[12], 'A', 32); }},
      {"more elements than the record holds", [](std::string* s) { PutU32(s, 4, 4); }},
      {"a huge element count", [](std::string* s) { PutU32(s, 4, 0xFFFFFFFF); }},
      {"an element shorter than its 26-byte header", [&](std::string* s) { PutU32(s, firstElement, 25); }},
      {"an element size of 0", [&](std::string* s) { PutU32(s, firstElement, 0); }},
      {"an element running past the record", [&](std::string* s) { PutU32(s, firstElement, 4000); }},
      {"an element size near 2^32", [&](std::string* s) { PutU32(s, firstElement, 0xFFFFFFF0); }},
      {"an element of no known kind", [&](std::string* s) { (*s)[firstElement + 4 + 18] = 99; }},
      {"an image byte count of 75", [&](std::string* s) { PutU32(s, image, 75); }},
      {"an image byte count of 77", [&](std::string* s) { PutU32(s, image, 77); }},
      {"an image byte count near 2^32", [&](std::string* s) { PutU32(s, image, 0xFFFFFFFF); }},
      {"an image offset inside the header", [](std::string* s) { PutU32(s, 8, 12); }},
      {"an image offset past the end", [](std::string* s) { PutU32(s, 8, 0x7FFFFFF0); }},
      {"an image offset leaving too few pixels", [&](std::string* s) { PutU32(s, 8, uint32_t(s->size() - 8)); }},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    // Each round starts from a fresh copy, so the damage of one row never adds to that of the
    // next.
    std::string bad = good;
    row.damage(&bad);
    NetSymbolEntry read{};
    read.number = 1;  // overwritten: a refused record leaves the entry empty
    EXPECT_NE(Read(bad, &read), noErr);
    EXPECT_EQ(read.number, 0);
    EXPECT_EQ(read.firstElement, nullptr);
    EXPECT_EQ(read.image, 0u);
  }
  // Tries every shorter length from 0 up to one byte less than the whole. Here the exact error is
  // required, while the rows above accept any error, and elements read before the cut must be gone
  // from the entry.
  for (size_t cut = 0; cut < good.size(); ++cut) {
    NetSymbolEntry read{};
    EXPECT_EQ(Read(good.substr(0, cut), &read), kErrSheetDamaged) << "cut at " << cut;
    EXPECT_EQ(read.firstElement, nullptr);
  }
}

// A damaged record in the preferences is told, with what is wrong, and the
// symbol is unavailable.
TEST_F(NetSymbols, ADamagedRecordIsReportedAndGivesNoSymbol) {
  OpenRecords();
  NetSymbolEntry gnd = MakeSymbol(30, "GND");
  std::string bytes = Stored(gnd);
  ClearNetSymbolEntry(&gnd);
  StoredNetSymbolHeader header;
  std::memcpy(&header, bytes.data(), sizeof header);
  // Changes only the stored count from 76 to 75; the record keeps its length, so the count is the
  // one thing wrong with it.
  PutU32(&bytes, header.imageOffset, 75);
  int32_t position = 0;
  // Written straight into the record file, because SaveNetSymbolsToPrefs builds the bytes from an
  // entry and could not be handed damaged ones.
  ASSERT_EQ(WriteRecordById(&records_, kNetSymbolRecordKind, int32_t(bytes.size()), bytes.data(), &position), noErr);
  // The answer has to be lined up before GetNetSymbol puts up its message.
  presenter_.AnswerMessage(1);
  NetSymbolEntry copy{};
  // The last argument true allows the default symbol when a record is missing. A record that
  // exists but is damaged must still give false, so that the default does not quietly stand in for
  // it.
  EXPECT_FALSE(GetNetSymbol(30, &copy, true));
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text,
            "The file is damaged and cannot be read (a net symbol's image is not 76 bytes).");
  EXPECT_EQ(gNetSymbolTable[NetSymbolIndex(30)].number, 0);
}

TEST_F(NetSymbols, NumbersOutsideTheTableAreRefusedEverywhere) {
  OpenRecords();
  // 6, 29 and 54 lie directly beside the valid numbers 7, 30 and 53; 0 is also the number of an
  // empty entry.
  for (int16_t number : {int16_t(0), int16_t(6), int16_t(29), int16_t(54), int16_t(-1)}) {
    NetSymbolEntry copy{};
    EXPECT_FALSE(GetNetSymbol(number, &copy, true)) << number;
    // Starts as a string of length 5, so a length of 0 afterwards shows that the call really
    // cleared it.
    unsigned char name[32] = {5, 'X'};
    GetNetSymbolName(number, name);
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(GetNetSymbolImage(number), 0u);
    // Gives no result to check; the call must simply leave the table and the file alone for such a
    // number.
    RevertNetSymbol(number);
    NetSymbolEntry bad{};
    bad.number = number;
    EXPECT_NE(SaveNetSymbolsToPrefs(&bad), noErr);
  }
  EXPECT_EQ(CountRecords(kNetSymbolRecordKind), 0);
}

TEST_F(NetSymbols, AStoredSymbolIsFoundAgainAndReplacesItsOldRecord) {
  OpenRecords();
  NetSymbolEntry first = MakeSymbol(30, "GND"), second = MakeSymbol(30, "GROUND");
  NetSymbolEntry other = MakeSymbol(7, "CONNECT");
  ASSERT_EQ(SaveNetSymbolsToPrefs(&first), noErr);
  ASSERT_EQ(SaveNetSymbolsToPrefs(&other), noErr);
  ASSERT_EQ(SaveNetSymbolsToPrefs(&second), noErr);
  // Three stores but two symbol numbers: the second store for 30 took the place of the first
  // instead of adding a record.
  EXPECT_EQ(CountRecords(kNetSymbolRecordKind), 2);

  NetSymbolEntry loaded{};
  ASSERT_EQ(LoadNetSymbolFromPrefs(30, &loaded, kReadNetSymbolAll), noErr);
  second.flags &= uint16_t(~kNetSymbolToWrite);
  EXPECT_EQ(Describe(loaded), Describe(second));
  ClearNetSymbolEntry(&loaded);

  NetSymbolEntry symbol{};
  // With false the default symbol is not allowed, so success means that the stored record was
  // found.
  ASSERT_TRUE(GetNetSymbol(7, &symbol, false));
  EXPECT_STREQ(symbol.name, "CONNECT");
  unsigned char name[32];
  GetNetSymbolName(30, name);
  // The name comes back with its length in the first byte and the text after it.
  EXPECT_EQ(std::string(reinterpret_cast<char*>(name + 1), name[0]), "GROUND");
  for (NetSymbolEntry* e : {&first, &second, &other}) ClearNetSymbolEntry(e);
}

// Every allocation a store makes can fail: the store reports it and the
// symbol's old record still loads whole. Once one allocation fails, the
// record file may not even free what it wrote (sticky): then a stray record
// may stay behind the old one until the next store that succeeds.
TEST_F(NetSymbols, AFailedStoreKeepsTheOldRecord) {
  for (bool sticky : {false, true}) {
    SCOPED_TRACE(sticky ? "every allocation fails from there on" : "one allocation fails");
    // Each pass works on a new, empty record file, which is why the pass ends with CloseRecords:
    // opening again without it would lose the old handle.
    OpenRecords();
    NetSymbolEntry old = MakeSymbol(31, "EARTH"), edited = MakeSymbol(31, "EARTH2");
    ASSERT_EQ(SaveNetSymbolsToPrefs(&old), noErr);
    old.flags &= uint16_t(~kNetSymbolToWrite);
    const std::string expectOld = Describe(old);
    int32_t failures = 0;
    // after is the number of allocations let through before the failure, so each round fails one
    // step later in the store. The loop ends with the first store that gets through; 40 is only an
    // upper limit.
    for (int32_t after = 0; after < 40; ++after) {
      OSErr err;
      {
        // Lives in its own block so that allocation works again before the old record is loaded
        // for the check.
        testing_platform::FailingAllocation fail(after, sticky);
        err = SaveNetSymbolsToPrefs(&edited);
      }
      if (err == noErr) break;
      ++failures;
      SCOPED_TRACE(after);
      NetSymbolEntry loaded{};
      ASSERT_EQ(LoadNetSymbolFromPrefs(31, &loaded, kReadNetSymbolAll), noErr);
      EXPECT_EQ(Describe(loaded), expectOld);
      ClearNetSymbolEntry(&loaded);
      if (!sticky) {
        EXPECT_EQ(CountRecords(kNetSymbolRecordKind), 1);
      }
    }
    // Guards against a test that proves nothing: if the first store had succeeded at once, no
    // failure would have been tried.
    EXPECT_GT(failures, 0);
    // With memory back, one store leaves the edited symbol as the only record.
    ASSERT_EQ(SaveNetSymbolsToPrefs(&edited), noErr);
    NetSymbolEntry loaded{};
    ASSERT_EQ(LoadNetSymbolFromPrefs(31, &loaded, kReadNetSymbolAll), noErr);
    EXPECT_STREQ(loaded.name, "EARTH2");
    EXPECT_EQ(CountRecords(kNetSymbolRecordKind), 1);
    for (NetSymbolEntry* e : {&old, &edited, &loaded}) ClearNetSymbolEntry(e);
    CloseRecords();
  }
}

// The same with the record file on disk and the disk refusing writes.
TEST_F(NetSymbols, AFailedWriteToDiskKeepsTheOldRecord) {
  testing_platform::ScratchFolder folder;
  FSSpec spec{};
  ASSERT_EQ(FSMakeFSSpec(folder.Path(), "prefs", &spec), noErr);
  ASSERT_EQ(CreateRecordFile(&spec, FourCC("QRL1"), FourCC("pref"), FourCC("pref"), 0), noErr);
  ASSERT_EQ(OpenRecordFile(&spec, false, &records_), noErr);
  // Pointing the global at records_ lets the same hook serve this file and makes TearDown close
  // it.
  gTestRecords = &records_;
  gSchematicDatabaseHooks.netSymbolRecords = TestRecords;
  NetSymbolEntry old = MakeSymbol(32, "CHAS"), edited = MakeSymbol(32, "FRAME");
  ASSERT_EQ(SaveNetSymbolsToPrefs(&old), noErr);
  int32_t failures = 0;
  // Moves the failure one write later each round, as the allocation test does, until a store
  // succeeds.
  for (int32_t after = 0; after < 16; ++after) {
    OSErr err;
    {
      // The block ends before the load, so the check of the old record runs with the disk working
      // again.
      testing_platform::FailingWrites fail(after, true);
      err = SaveNetSymbolsToPrefs(&edited);
    }
    if (err == noErr) break;
    ++failures;
    NetSymbolEntry loaded{};
    ASSERT_EQ(LoadNetSymbolFromPrefs(32, &loaded, kReadNetSymbolAll), noErr) << after;
    EXPECT_STREQ(loaded.name, "CHAS") << after;
    ClearNetSymbolEntry(&loaded);
  }
  EXPECT_GT(failures, 0);
  for (NetSymbolEntry* e : {&old, &edited}) ClearNetSymbolEntry(e);
}

TEST_F(NetSymbols, ASymbolWithoutRecordGetsABarePinThatCannotBePlaced) {
  OpenRecords();
  NetSymbolEntry copy{};
  // Without leave to use the default, a missing record means no symbol.
  EXPECT_FALSE(GetNetSymbol(30, &copy, false));
  const struct {
    int16_t number;
    const char* name;
  } rows[] = {{7, "CONNECT"}, {30, ""}, {53, ""}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.number);
    ASSERT_TRUE(GetNetSymbol(row.number, &copy, true));
    EXPECT_EQ(copy.number, row.number);
    EXPECT_STREQ(copy.name, row.name);
    EXPECT_EQ(copy.flags & kNetSymbolDefined, 0);
    ASSERT_NE(copy.firstElement, nullptr);
    EXPECT_EQ(copy.firstElement, copy.lastElement);
    EXPECT_EQ(copy.firstElement->head.kind, kElementNode);
    // The default pin runs 18 units straight down. Point holds the vertical coordinate first.
    EXPECT_EQ(copy.firstElement->head.points[1].v - copy.firstElement->head.points[0].v, 18);
    ASSERT_NE(copy.image, 0u);
    const uint8_t* rows = HandleAs<uint8_t>(copy.image);
    // Every bit of the default image is set, unlike the image of MakeSymbol, which has its
    // diagonal cleared.
    EXPECT_EQ(std::vector<uint8_t>(rows, rows + kNetSymbolImageBytes), std::vector<uint8_t>(76, 0xFF));
  }
}

TEST_F(NetSymbols, RevertingFreesTheRecordAndTheDefaultTakesOver) {
  OpenRecords();
  NetSymbolEntry gnd = MakeSymbol(30, "GND");
  ASSERT_EQ(SaveNetSymbolsToPrefs(&gnd), noErr);
  ClearNetSymbolEntry(&gnd);
  NetSymbolEntry copy{};
  ASSERT_TRUE(GetNetSymbol(30, &copy, false));
  EXPECT_NE(copy.flags & kNetSymbolDefined, 0);
  RevertNetSymbol(30);
  EXPECT_EQ(CountRecords(kNetSymbolRecordKind), 0);
  // The table place has to be emptied along with the record, or the next request would still be
  // answered with the stored symbol.
  EXPECT_EQ(gNetSymbolTable[NetSymbolIndex(30)].number, 0);
  ASSERT_TRUE(GetNetSymbol(30, &copy, true));
  EXPECT_EQ(copy.flags & kNetSymbolDefined, 0);
}

TEST_F(NetSymbols, WithoutAPreferencesFileStoringSaysSo) {
  NetSymbolEntry gnd = MakeSymbol(30, "GND");
  // Starts at 1 to show that the position is set to 0 even when the search cannot begin.
  // OpenRecords is not called in this test, so the hook is null.
  int32_t position = 1;
  EXPECT_EQ(FindNetSymbolRecord(30, &position), kErrInvalidHandle);
  EXPECT_EQ(position, 0);
  EXPECT_EQ(SaveNetSymbolsToPrefs(&gnd), kErrInvalidHandle);
  NetSymbolEntry loaded{};
  EXPECT_EQ(LoadNetSymbolFromPrefs(30, &loaded, kReadNetSymbolAll), kErrInvalidHandle);
  ClearNetSymbolEntry(&gnd);
}

TEST_F(NetSymbols, GraphicsAreCopiedIntoTheEditorsFrame) {
  NetSymbolEntry e{};
  AppendSheetElement(NewRectElement(kElementRect, Point{5, 10}, Point{30, 40}, 1, 0, 0, false), &e.firstElement,
                     &e.lastElement);
  AppendSheetElement(NewNodeElement(Point{20, 20}, Point{38, 20}, 1, 1, 8, 1, 0, false), &e.firstElement,
                     &e.lastElement);
  // The union of the element rectangles: left 10, top 5.
  e.firstElement->head.bounds = Rect{5, 10, 30, 40};
  // Rect is top, left, bottom, right. The bounds are set by hand so that the union is known: moved
  // 35 down and 50 across, its corner goes from top 5, left 10 to top 40, left 60.
  e.lastElement->head.bounds = Rect{18, 18, 40, 22};
  Point rounded{35, 50};
  // The expected offset is itself rounded, so the third row checks that the whole move lies on the
  // grid of 9. The first row also passes 9, yet its offset 3, -4 must stay unrounded.
  RoundPointToGrid(&rounded, 9);
  const struct {
    const char* what;
    Point offset;
    int16_t grid;
    Point expected;
  } rows[] = {
      {"the given offset", {3, -4}, 9, {3, -4}},
      {"into the frame: 50 across and 35 down", kNoPoint, 0, {35, 50}},
      {"into the frame on the editor's grid", kNoPoint, 9, rounded},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    SheetElement *first = nullptr, *last = nullptr;
    ASSERT_TRUE(CopyNetSymbolElements(e, &first, &last, row.offset, row.grid));
    const SheetElement* from = e.firstElement;
    // Walks the copy and the original in step. The check inside catches a copy that is too long,
    // the one after the loop a copy that is too short.
    for (const SheetElement* c = first; c; c = c->next, from = from->next) {
      ASSERT_NE(from, nullptr);
      EXPECT_EQ(c->head.points[0].v - from->head.points[0].v, row.expected.v);
      EXPECT_EQ(c->head.points[0].h - from->head.points[0].h, row.expected.h);
      EXPECT_EQ(c->head.bounds.left - from->head.bounds.left, row.expected.h);
    }
    EXPECT_EQ(from, nullptr);
    // The copy belongs to the caller and is freed each round, while the elements of e remain for
    // the next row.
    DisposeSheetElementList(first);
  }
  ClearNetSymbolEntry(&e);
}

}  // namespace
