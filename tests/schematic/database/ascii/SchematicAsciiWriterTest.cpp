#include <gtest/gtest.h>
#include <sys/resource.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

#include "kit/BitStrings.h"
#include "platform/core/Testing.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/ascii/AsciiLines.h"
#include "schematic/database/ascii/SchematicAsciiReader.h"
#include "schematic/database/ascii/SchematicAsciiWriter.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "tests/schematic/support/DesignSheets.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

using namespace sheet_fixture;

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    size_t end = text.find("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::string Format(SheetRecord* sheet, int32_t version, bool reduce = false) {
  std::string text;
  AsciiExportOptions options;
  options.version = version;
  options.reduceElements = reduce;
  EXPECT_EQ(FormatSchematicAscii(sheet, options, &text), noErr);
  return text;
}

int16_t CountRecords(const AsciiRecord& record, void* user) {
  auto* kinds = static_cast<std::vector<int16_t>*>(user);
  kinds->push_back(record.kind);
  return 0;
}

// Reads text back; the record kinds, empty when the reading failed.
std::vector<int16_t> ReadBack(const std::string& text) {
  std::vector<int16_t> kinds;
  AsciiInput input;
  input.bytes = reinterpret_cast<const uint8_t*>(text.data());
  input.length = int32_t(text.size());
  if (!ReadSchematicAscii(input, "x", CountRecords, nullptr, &kinds)) kinds.clear();
  return kinds;
}

class SchematicAsciiWriterTest : public ::testing::Test {
 protected:
  void TearDown() override {
    gCurrentSheet = nullptr;
    for (SheetRecord* s : made_) DisposeSheetRecord(s);
  }
  SheetRecord* Keep(SheetRecord* s) {
    made_.push_back(s);
    return s;
  }
  std::vector<SheetRecord*> made_;
};

// The small sheet in each target version, against files checked line by
// line: header fields by version, a style, decals, a package with its hidden
// connection, a bus, a net with a junction, a pin wire and an open bus entry.
TEST_F(SchematicAsciiWriterTest, GoldenFilesPerTargetVersion) {
  struct Case {
    int32_t version;
    bool reduce;
    const char* golden;
  } cases[] = {
      {kAsciiVersion33, false, "small_816.ASC"},
      {kAsciiVersion34, false, "small_832.ASC"},
      {kAsciiVersion36, false, "small_864.ASC"},
      {kAsciiVersion36, true, "small_864_reduced.ASC"},
      {900, false, "small_864.ASC"},  // later targets write 864
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.golden);
    SheetRecord* sheet = Keep(BuildSmallSheet().sheet);
    std::string text = Format(sheet, c.version, c.reduce);
    std::string golden =
        testing_platform::ReadWholeFile(testing_platform::FixturePath(std::string("schematic_ascii/") + c.golden));
    if (std::getenv("QUORL_WRITE_GOLDEN"))
      testing_platform::WriteWholeFile(std::string(std::getenv("QUORL_WRITE_GOLDEN")) + "/" + c.golden, text);
    std::vector<std::string> got = Lines(text), want = Lines(golden);
    for (size_t i = 0; i < std::max(got.size(), want.size()); ++i) {
      EXPECT_EQ(i < got.size() ? got[i] : "<none>", i < want.size() ? want[i] : "<none>") << "line " << i + 1;
    }
    // What is written reads back.
    EXPECT_FALSE(ReadBack(text).empty());
  }
}

TEST_F(SchematicAsciiWriterTest, AnEmptySheetIsHeaderEmptyLinesAndEnd) {
  for (bool reduce : {false, true}) {
    SCOPED_TRACE(reduce);
    SheetRecord* sheet = Keep(NewSheetRecord());
    sheet->stored.drawingNumber = 77;
    std::vector<std::string> lines = Lines(Format(sheet, kAsciiVersion34, reduce));
    // The units' empty line, then two that close the header and the one
    // before *END (and one more with shared elements).
    std::vector<std::string> expected = {
        "*QUORL_VODEVAVORE",  "", "*VERSION        03.40", "*PLATFORM       WINDOWS", "*DRAWING_NUMBER 77",
        "*UNITS          72", ""};
    for (int i = 0; i < (reduce ? 4 : 3); ++i) expected.push_back("");
    expected.push_back("*END");
    EXPECT_EQ(lines, expected);
  }
}

// Components of one look share a decal; a turned one gets its own.
TEST_F(SchematicAsciiWriterTest, DecalsAreSharedByComponentsThatLookAlike) {
  SheetRecord* sheet = Keep(NewSheetRecord());
  auto resistor = [&](int16_t id, Point at, bool turned) {
    SheetComponent* c = AddComponent(sheet, id, at, "RES");
    Point a = at, b = at;
    if (turned)
      b.v = int16_t(b.v + 20);
    else
      b.h = int16_t(b.h + 20);
    AppendSheetElement(NewRectElement(-kElementLine, a, b, 1, 0, 0, false), &c->firstElement, &c->lastElement);
    return c;
  };
  resistor(1, Point{100, 100}, false);
  resistor(2, Point{300, 50}, false);
  resistor(3, Point{10, 10}, true);
  // Two lines in either order draw one decal.
  auto cross = [&](int16_t id, Point at, bool reversed) {
    SheetComponent* c = AddComponent(sheet, id, at, "X");
    Point ends[2][2] = {{at, Point{int16_t(at.v + 9), int16_t(at.h + 9)}},
                        {Point{int16_t(at.v + 9), at.h}, Point{at.v, int16_t(at.h + 9)}}};
    for (int i = 0; i < 2; ++i) {
      const Point* line = ends[reversed ? 1 - i : i];
      AppendSheetElement(NewRectElement(-kElementLine, line[0], line[1], 1, 0, 0, false), &c->firstElement,
                         &c->lastElement);
    }
  };
  cross(4, Point{200, 200}, false);
  cross(5, Point{250, 200}, true);
  std::string text = Format(sheet, kAsciiVersion36);
  std::vector<std::string> lines = Lines(text);
  int decals = 0;
  std::vector<std::string> comps;
  for (const std::string& line : lines) {
    if (line.rfind("*DECAL", 0) == 0) ++decals;
    if (line.rfind("*COMP", 0) == 0) comps.push_back(line.substr(line.find("DECAL=")));
  }
  EXPECT_EQ(decals, 3);
  EXPECT_EQ(comps, (std::vector<std::string>{"DECAL=1 [100,100] INDEX=1 SN=1", "DECAL=1 [50,300] INDEX=2 SN=2",
                                             "DECAL=2 [10,10] INDEX=3 SN=3", "DECAL=3 [200,200] INDEX=4 SN=4",
                                             "DECAL=3 [200,250] INDEX=5 SN=5"}));
  EXPECT_FALSE(ReadBack(text).empty());
}

// Through the file, a piece at a time, a decal found alike is taken back
// from what is already written, also where a piece ends: the file is the
// text as made whole.
TEST_F(SchematicAsciiWriterTest, DecalsFoundAlikeAcrossPiecesOfTheFile) {
  testing_platform::ScriptedPresenter presenter;
  SheetRecord* sheet = Keep(NewSheetRecord());
  for (int16_t i = 1; i <= 9000; ++i) {
    const Point at{int16_t(i / 100 * 30), int16_t(i % 100 * 40)};
    SheetComponent* c = AddComponent(sheet, i, at, "PART");
    // Every third of its own, the others one of two alike: four lines each,
    // so that pieces end among the decals.
    const int16_t length = int16_t(i % 3 == 0 ? 30 + i / 3 : 10 + i % 2);
    for (int16_t k = 0; k < 4; ++k)
      AppendSheetElement(NewRectElement(-kElementLine, Point{int16_t(at.v + k), at.h},
                                        Point{int16_t(at.v + k), int16_t(at.h + length)}, 1, 0, 0, false),
                         &c->firstElement, &c->lastElement);
  }
  gCurrentSheet = sheet;
  testing_platform::ScratchFolder folder;
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpec(folder.Path(), "alike.ASC", &spec), noErr);
  ASSERT_TRUE(ExportSchematicAscii(sheet, &spec, AsciiExportOptions{}));
  const std::string written = testing_platform::ReadWholeFile(FSSpecPath(spec));
  EXPECT_GT(written.size(), 512u * 1024u);
  EXPECT_EQ(written, Format(sheet, kAsciiVersion36));
  size_t decals = 0;
  for (size_t at = written.find("*DECAL ("); at != std::string::npos; at = written.find("*DECAL (", at + 1)) ++decals;
  EXPECT_EQ(decals, 3000u + 2u);
  EXPECT_TRUE(presenter.Messages().empty());
}

// Dashes, placement serials, arrow bridges and pin attributes need the
// versions that know them.
TEST_F(SchematicAsciiWriterTest, LaterFeaturesNeedTheirVersions) {
  SmallSheet small = BuildSmallSheet();
  Keep(small.sheet);
  small.component->firstElement->head.elementFlags[1] |= kElementDashed;
  small.busWire->flags[0] = 0;
  small.busWire->flags[1] = kWireArrowBridge;
  struct Case {
    int32_t version;
    const char* line;
    const char* serial;
    const char* openEnd;
  } cases[] = {
      {kAsciiVersion33, "LINE [5,0] [5,20]\r", "INDEX=1\r", "[205,30] (UNTERMINATED)"},
      {kAsciiVersion34, "LINE [5,0] [5,20] DASHED\r", "INDEX=1 SN=1\r", "[205,30] (UNTERMINATED)"},
      {kAsciiVersion36, "LINE [5,0] [5,20] DASHED\r", "INDEX=1 SN=1\r", "[205,30] (ARROW BRIDGE)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    std::string text = Format(small.sheet, c.version);
    EXPECT_NE(text.find(c.line), std::string::npos) << text;
    EXPECT_NE(text.find(c.serial), std::string::npos) << text;
    EXPECT_NE(text.find(c.openEnd), std::string::npos) << text;
    EXPECT_FALSE(ReadBack(text).empty());
  }
}

TEST_F(SchematicAsciiWriterTest, ElementListsWriteRunsAsRanges) {
  SheetRecord* sheet = Keep(NewSheetRecord());
  auto line = [](SheetComponent* c, int16_t length) {
    Point a = c->stored.position, b = a;
    b.h = int16_t(b.h + length);
    AppendSheetElement(NewRectElement(-kElementLine, a, b, 1, 0, 0, false), &c->firstElement, &c->lastElement);
  };
  SheetComponent* a = AddComponent(sheet, 1, Point{0, 0}, "A");
  for (int16_t n : {10, 20, 30}) line(a, n);
  line(AddComponent(sheet, 2, Point{0, 100}, "B"), 40);
  SheetComponent* c = AddComponent(sheet, 3, Point{0, 200}, "C");
  for (int16_t n : {10, 20, 30, 50}) line(c, n);
  std::string text = Format(sheet, kAsciiVersion36, true);
  std::vector<std::string> decals;
  for (const std::string& l : Lines(text))
    if (l.rfind("*DECAL", 0) == 0) decals.push_back(l);
  EXPECT_EQ(decals, (std::vector<std::string>{"*DECAL (1)   \"A\" ELEMENTS: 1-3", "*DECAL (2)   \"B\" ELEMENTS: 4",
                                              "*DECAL (3)   \"C\" ELEMENTS: 1-3,5"}));
  EXPECT_FALSE(ReadBack(text).empty());
}

TEST_F(SchematicAsciiWriterTest, BannersAreEightyWide) {
  SheetRecord* sheet = Keep(BuildSmallSheet().sheet);
  AddText(sheet, kTextLoose, "a \"quoted\"\rtext", 0);
  std::string text = Format(sheet, kAsciiVersion36, true);
  std::vector<std::string> titles;
  for (const std::string& l : Lines(text)) {
    if (l.rfind("****", 0) != 0) continue;
    EXPECT_EQ(l.size(), 80u) << l;
    EXPECT_EQ(l.back(), '*');
    titles.push_back(l.substr(l.find_first_not_of('*')));
  }
  // Odd and even titles alike.
  EXPECT_EQ(titles.size(), 7u);
  // A quote doubled, a line end as a tilde.
  EXPECT_NE(text.find("*TEXT [20,20] \"a \"\"quoted\"\"~text\""), std::string::npos) << text;
}

// The output's own number and word writing against the library's: every
// length of word with and without a CR, numbers at each width's ends.
TEST(SchematicAsciiOutput, NumbersAndWordsAreWrittenAsTheLibraryWould) {
  const int64_t numbers[] = {0,           1,
                             9,           10,
                             99,          100,
                             999,         1000,
                             9999,        10000,
                             10001,       32767,
                             -1,          -9,
                             -10,         -99,
                             -100,        -9999,
                             -10000,      -32768,
                             65535,       99999,
                             100000,      INT32_MAX,
                             INT32_MIN,   int64_t(UINT32_MAX),
                             4000000000LL};
  for (int64_t n : numbers) {
    AsciiOutput o;
    if (n >= INT32_MIN && n <= INT32_MAX) {
      o.Number(int32_t(n));
      o.PointAt(int32_t(n), int32_t(-n == int64_t(INT32_MAX) + 1 ? n : -n));
    }
    if (n >= 0) o.Unsigned(uint32_t(n));
    std::string expected;
    if (n >= INT32_MIN && n <= INT32_MAX) {
      const int64_t other = -n == int64_t(INT32_MAX) + 1 ? n : -n;
      expected += std::to_string(n) + " [" + std::to_string(n) + "," + std::to_string(other) + "]";
    }
    if (n >= 0) expected += std::to_string(n);
    EXPECT_EQ(o.Take(), expected) << n;
  }
  for (size_t length = 0; length <= 18; ++length) {
    const std::string word(length, 'w');
    for (size_t cr = 0; cr <= length; ++cr) {  // cr == length: none
      std::string text = word;
      if (cr < length) text[cr] = '\r';
      AsciiOutput o;
      o.Text(text);
      std::string expected = text;
      if (cr < length) expected.insert(cr + 1, "\n");
      EXPECT_EQ(o.Take(), expected) << length << " " << cr;
      o.Text(text);
      EXPECT_EQ(o.Column(), int32_t(cr < length ? length - cr - 1 : length)) << length << " " << cr;
    }
  }
  // Quoted: a quote doubled, a CR as "~", wherever they stand.
  for (size_t length = 0; length <= 18; ++length) {
    for (char special : {'"', '\r'}) {
      for (size_t at = 0; at <= length; ++at) {  // at == length: none
        std::string text(length, 'q');
        if (at < length) text[at] = special;
        AsciiOutput o;
        o.Quoted(text, true);
        std::string expected = " \"";
        for (char c : text) expected += c == '"' ? std::string("\"\"") : std::string(1, c == '\r' ? '~' : c);
        expected += "\"";
        EXPECT_EQ(o.Take(), expected) << length << " " << at;
      }
    }
  }
  AsciiOutput padded;
  for (int32_t column : {3, 3, 19, 60}) padded.PadTo(column);
  EXPECT_EQ(padded.Take(), std::string(60, ' '));
}

// A wire with no node at either end has no form in the language: the
// export refuses the sheet and leaves the target alone.
// The hidden connections of each package are the names of the list whose
// index its set holds, in the list's order: records out of index order, two
// of one index, one of no index, a name without pins (never written), sets
// of every length (not whole words), bits past the last name and empty sets.
// Saving keeps the names some package hides, in the list's order.
TEST_F(SchematicAsciiWriterTest, HiddenConnectionsFollowTheNameListWhateverTheSetsLength) {
  SheetRecord* sheet = Keep(NewSheetRecord());
  gCurrentSheet = sheet;
  struct Set {
    int32_t bytes;
    std::vector<int32_t> bits;
    std::vector<std::string> nets;  // the DEFNET lines' net names, in order
  } sets[] = {{9, {0, 69}, {"A", "H", "A2"}},
              {16, {2}, {"C"}},
              {32, {200}, {}},
              {3, {}, {}},
              {12, {0, 2, 69, 8}, {"C", "A", "H", "A2"}},
              {1, {7}, {}},
              {24, {191, 0}, {"A", "A2", "L"}}};
  const int32_t packages = int32_t(std::size(sets));
  AddPackagedGates(sheet, 2 * packages, 0);
  DisposePackageLists(0, sheet->firstPackageName);
  sheet->firstPackageName = sheet->lastPackageName = 0;
  struct Name {
    int16_t index;
    std::string text;
  } names[] = {{3, "C\t1"}, {1, "A\t2"}, {70, "H\t3"}, {1, "A2\t4"}, {9, "N"}, {0, "Z\t5"}, {192, "L\t6"}};
  for (const Name& n : names) {
    Handle h = NewPackageNameRecord(&sheet->firstPackageName, &sheet->lastPackageName);
    SetHandleSize(h, std::max<Size>(kPackageNameMinimumSize, Size(kPackageNameHeadSize + 1 + n.text.size())));
    HandleAs<PackageNameRecord>(h)->index = n.index;
    HandleAs<PackageNameRecord>(h)->name[0] = uint8_t(n.text.size());
    std::memcpy(HandleAs<PackageNameRecord>(h)->name + 1, n.text.data(), n.text.size());
  }
  int32_t k = 0;
  for (Handle p = sheet->firstPackage; p; p = PackageOf(p)->next, ++k) {
    DisposeHandle(PackageOf(p)->hiddenNames);
    PackageOf(p)->hiddenNames = NewHandleClear(sets[k].bytes);
    for (int32_t bit : sets[k].bits) BitSet(HandleData(PackageOf(p)->hiddenNames), bit);
  }
  ASSERT_EQ(k, packages);
  std::vector<std::vector<std::string>> written;
  for (const std::string& line : Lines(Format(sheet, kAsciiVersion36))) {
    if (line.rfind("*COMP PACKAGE", 0) == 0) written.emplace_back();
    if (line.find("DEFNET:") == std::string::npos) continue;
    ASSERT_FALSE(written.empty()) << line;
    const size_t open = line.find('"'), close = line.find('"', open + 1);
    written.back().push_back(line.substr(open + 1, close - open - 1));
  }
  ASSERT_EQ(int32_t(written.size()), packages);
  for (k = 0; k < packages; ++k) EXPECT_EQ(written[size_t(k)], sets[k].nets) << k;

  SheetRecord* back = nullptr;
  ASSERT_EQ(ReadSheetBytes(WriteSheetBytes(sheet), &back), noErr);
  Keep(back);
  std::vector<std::string> kept;
  for (Handle h = back->firstPackageName; h; h = HandleAs<PackageNameRecord>(h)->next)
    kept.push_back(std::to_string(HandleAs<PackageNameRecord>(h)->index) + " " + PackageNameText(h));
  EXPECT_EQ(kept, (std::vector<std::string>{"3 C\t1", "1 A\t2", "70 H\t3", "1 A2\t4", "9 N", "192 L\t6"}));
}

TEST_F(SchematicAsciiWriterTest, AWireWithoutNodesIsRefused) {
  SmallSheet small = BuildSmallSheet();
  Keep(small.sheet);
  gCurrentSheet = small.sheet;
  testing_platform::ScratchFolder folder;
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpec(folder.Path(), "out.ASC", &spec), noErr);
  testing_platform::WriteWholeFile(FSSpecPath(spec), "old");
  // The bus entry loses its junction end but stays in the junction's slot.
  small.busWire->startNode = nullptr;
  std::string text;
  EXPECT_EQ(FormatSchematicAscii(small.sheet, AsciiExportOptions{}, &text), kErrAsciiUnconnectedWire);
  EXPECT_FALSE(ExportSchematicAscii(small.sheet, &spec, AsciiExportOptions{}));
  EXPECT_EQ(testing_platform::ReadWholeFile(FSSpecPath(spec)), "old");
}

// A sheet whose text is written a piece at a time as it is made: the file
// holds the whole text; a sheet refused when much of its text has gone out
// already leaves the target as it was and no other file, and says why.
TEST_F(SchematicAsciiWriterTest, ALargeSheetGoesOutWholeOrNotAtAll) {
  testing_platform::ScriptedPresenter presenter;
  SheetRecord* sheet = Keep(design_test::BuildPairedSheet(1, 2000));
  gCurrentSheet = sheet;
  testing_platform::ScratchFolder folder;
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpec(folder.Path(), "out.ASC", &spec), noErr);
  ASSERT_TRUE(ExportSchematicAscii(sheet, &spec, AsciiExportOptions{}));
  const std::string written = testing_platform::ReadWholeFile(FSSpecPath(spec));
  EXPECT_GT(written.size(), 512u * 1024u);  // more than two pieces
  EXPECT_EQ(written, Format(sheet, kAsciiVersion36));
  // The last net's wire loses both its ends but stays in its node's slot.
  SheetWire* wire = nullptr;
  for (SheetNetNode* node = sheet->lastNet->firstNode; node && !wire; node = node->next)
    for (SheetWire* w : node->wireSlots)
      if (w && !wire) wire = w;
  ASSERT_NE(wire, nullptr);
  SheetNetNode* const ends[] = {wire->startNode, wire->endNode};
  wire->startNode = wire->endNode = nullptr;
  EXPECT_FALSE(ExportSchematicAscii(sheet, &spec, AsciiExportOptions{}));
  EXPECT_EQ(testing_platform::ReadWholeFile(FSSpecPath(spec)), written);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
            1);
  ASSERT_EQ(presenter.Messages().size(), 1u);
  EXPECT_NE(presenter.Messages()[0].request.text.find(SchematicErrorText(kErrAsciiUnconnectedWire)), std::string::npos)
      << presenter.Messages()[0].request.text;
  // The disk refuses the second piece (written while the third is made):
  // the old file stays, and the message names it.
  wire->startNode = ends[0];
  wire->endNode = ends[1];
  platform_testing_hooks::SetFailingWrite(1, false);
  EXPECT_FALSE(ExportSchematicAscii(sheet, &spec, AsciiExportOptions{}));
  platform_testing_hooks::SetFailingWrite(-1, false);
  EXPECT_EQ(testing_platform::ReadWholeFile(FSSpecPath(spec)), written);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), std::filesystem::directory_iterator()),
            1);
  ASSERT_EQ(presenter.Messages().size(), 2u);
  EXPECT_NE(presenter.Messages()[1].request.text.find("out.ASC"), std::string::npos)
      << presenter.Messages()[1].request.text;
}

// What the writing makes as it goes (the texts by owner, each component's
// place, decal entry and pins: megabytes on a large sheet) is readied at once
// from memory the heap keeps, so that a second export of a large sheet finds
// it there rather than having the system make its pages one at a time again.
#if defined(__SANITIZE_ADDRESS__)
#define ASCII_WRITER_TEST_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ASCII_WRITER_TEST_ASAN 1
#endif
#endif
TEST_F(SchematicAsciiWriterTest, ASecondExportOfALargeSheetMakesNoPagesAfresh) {
#ifdef ASCII_WRITER_TEST_ASAN
  GTEST_SKIP() << "the sanitizer build gives every block memory of its own";
#else
  SheetRecord* sheet = Keep(design_test::BuildPairedSheet(1, 8000, design_test::kRejoinedShape));
  gCurrentSheet = sheet;
  testing_platform::ScratchFolder folder;
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpec(folder.Path(), "out.ASC", &spec), noErr);
  auto pagesMade = [] {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
  };
  ASSERT_TRUE(ExportSchematicAscii(sheet, &spec, AsciiExportOptions{}));
  const long before = pagesMade();
  ASSERT_TRUE(ExportSchematicAscii(sheet, &spec, AsciiExportOptions{}));
  const long made = pagesMade() - before;
  // Made afresh, they take some 290 pages here (run as the process's first
  // case, before anything else readied the heap).
  EXPECT_LT(made, 60) << "pages made by the second export";
#endif
}

TEST_F(SchematicAsciiWriterTest, ExportWritesTheCurrentSheetOnly) {
  SheetRecord* sheet = Keep(BuildSmallSheet().sheet);
  testing_platform::ScratchFolder folder;
  FSSpec spec;
  ASSERT_EQ(FSMakeFSSpec(folder.Path(), "out.ASC", &spec), noErr);
  gCurrentSheet = nullptr;
  EXPECT_FALSE(ExportSchematicAscii(sheet, &spec, AsciiExportOptions{}));
  EXPECT_FALSE(FSpExists(&spec));
  gCurrentSheet = sheet;
  EXPECT_TRUE(ExportSchematicAscii(sheet, &spec, AsciiExportOptions{}));
  EXPECT_EQ(testing_platform::ReadWholeFile(FSSpecPath(spec)), Format(sheet, kAsciiVersion36));
}

}  // namespace
