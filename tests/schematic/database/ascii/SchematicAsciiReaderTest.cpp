/*
 * Feeds schematic ASCII text to the reader and checks the records its callback receives. Text
 * comes from fixture files, from a body wrapped by Sheet, or from literals that carry their own
 * header. Read passes it through ReadSchematicAscii, Collect stores the records in order, and the
 * tests look them up by kind and position with Nth. Failures are part of the same stream: an error
 * record holds code, line number and line text, and an end record still follows it. The last test
 * goes through AsciiDrawingImport instead, to cover real files and a missing one.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/Testing.h"
#include "schematic/database/ascii/SchematicAsciiReader.h"

namespace {

// The state behind the callback's user pointer: what has been received so far, and which kind to
// refuse with which code. With both numbers left at 0 nothing is refused, since Collect then
// returns 0 for whatever it gets.
struct Collected {
  std::vector<AsciiRecord> records;
  int16_t stopAtKind = 0;  // the record procedure refuses this kind
  int16_t stopCode = 0;
};

// The record is stored before the answer is worked out, so a refused record still appears in the
// collected list. The user pointer must be a Collected, because the cast is unchecked.
int16_t Collect(const AsciiRecord& record, void* user) {
  Collected& c = *static_cast<Collected*>(user);
  c.records.push_back(record);
  return record.kind == c.stopAtKind ? c.stopCode : 0;
}

// The outcome of one reading. Nth returns references into the collected records, so a result has
// to outlive the references taken from it.
struct ReadResult {
  bool ok = false;
  Collected collected;
  // The kinds of the collected records in the same order, kept apart so that a test can compare a
  // whole sequence with one vector.
  std::vector<int16_t> kinds;
  // Points into collected.records and stays null when no error record came. Moving a result keeps
  // it valid because the vector hands over its buffer, but a copy would still point into the
  // source's records.
  const AsciiRecord* error = nullptr;  // record 100 when there is one

  // The n-th record of a kind (from 0).
  const AsciiRecord& Nth(int16_t kind, int n = 0) const {
    // The count goes down on a matching kind alone, because && skips n-- otherwise. With kinds 8,
    // 10, 8 and n = 1, the first 8 takes n to 0, the 10 leaves it there, and the second 8 is
    // returned.
    for (const AsciiRecord& r : collected.records)
      if (r.kind == kind && n-- == 0) return r;
    // Static, so that the returned reference stays valid after the call. ADD_FAILURE marks the
    // test failed without stopping it, so the caller goes on to compare against this default
    // record.
    static const AsciiRecord none;
    ADD_FAILURE() << "no record " << kind;
    return none;
  }
};

// Runs the reader over text held in memory. The two stop arguments go to Collect, which answers
// stopCode for records of kind stopAtKind; the defaults let everything through.
ReadResult Read(const std::string& text, int16_t stopAtKind = 0, int16_t stopCode = 0) {
  ReadResult result;
  result.collected.stopAtKind = stopAtKind;
  result.collected.stopCode = stopCode;
  AsciiInput input;
  // The input borrows the bytes of text, which lives until the call returns. The length is given
  // separately, so a NUL inside the text is passed on to the reader instead of cutting the input
  // short here.
  input.bytes = reinterpret_cast<const uint8_t*>(text.data());
  input.length = int32_t(text.size());
  result.ok = ReadSchematicAscii(input, "test.ASC", Collect, nullptr, &result.collected);
  for (const AsciiRecord& r : result.collected.records) result.kinds.push_back(r.kind);
  // The address is taken only after the reading is over, when the vector no longer grows and can't
  // move its records. If there were several error records, the last would win.
  for (const AsciiRecord& r : result.collected.records)
    if (r.kind == kAsciiErrorRecord) result.error = &r;
  return result;
}

std::string Sheet(const std::string& body) { return "*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n" + body + "\r\n*END\r\n"; }

std::string Fixture(const char* name) {
  return testing_platform::ReadWholeFile(testing_platform::FixturePath(std::string("schematic_ascii/") + name));
}

TEST(SchematicAsciiReader, EveryRecordKindOfASheetIsHandedOverInFileOrder) {
  // The fixture is the shared input of several tests below. They pick records by position, so
  // adding or reordering records in it shifts the Nth indexes there as well as the list of kinds
  // here.
  ReadResult r = Read(Fixture("every_record.ASC"));
  // The message dereferences error, which is fine because gtest evaluates it only when the
  // assertion fails, and then error is not null. It comes before the check of ok so that a failed
  // reading shows its line and code.
  ASSERT_EQ(r.error, nullptr) << "line " << r.error->number << ", code " << r.error->value << ": " << r.error->text;
  ASSERT_TRUE(r.ok);
  const std::vector<int16_t> expected = {
      1,  3,  4,  44, 35, 5,  38, 34, 42, 43, 6,  7,           // frame and settings
      8,  8,  8,  8,  8,  8,  8,  8,  10, 10, 9,  45,          // definitions (NODE: its texts)
      12, 13, 9,  30, 12, 30,                                  // decals
      14, 15, 36, 14, 15, 16, 16, 33, 32, 17, 18, 18, 18, 36,  // components, a package
      19, 20,                                                  // symbols
      21, 22, 11, 22, 37,                                      // a bus
      23, 24, 26, 27, 28, 25, 11, 25, 25, 25, 25, 31,          // a net
      29, 2};
  EXPECT_EQ(r.kinds, expected);
  EXPECT_EQ(r.Nth(kAsciiStartRecord).text, "test.ASC");
  EXPECT_EQ(r.Nth(kAsciiHeaderRecord).number, 1);

  const AsciiRecord& version = r.Nth(kAsciiVersionRecord);
  EXPECT_FALSE(version.library);
  // The version is held as two integers, 3 in number and 60 in value, not as one decimal.
  EXPECT_EQ(version.number, 3);
  EXPECT_EQ(version.value, 60);
  EXPECT_EQ(r.Nth(kAsciiPlatformRecord).number, 1);
  EXPECT_EQ(r.Nth(kAsciiDrawingNumberRecord).number, 1234);
  EXPECT_EQ(r.Nth(kAsciiUnitsRecord).number, 72);
  EXPECT_EQ(r.Nth(kAsciiOffsetRecord).points[0], (AsciiPoint{10, 20}));
  EXPECT_EQ(r.Nth(kAsciiGridRecord).number, 12);
  EXPECT_EQ(r.Nth(kAsciiNetPrefixRecord).text, "N");
  EXPECT_EQ(r.Nth(kAsciiRefPrefixRecord).text, "U");

  const AsciiRecord& logic = r.Nth(kAsciiLogicRecord);
  EXPECT_EQ(logic.number, 5);
  // The three bits add up to 3584. Comparing the whole value also proves that no other bit is set.
  EXPECT_EQ(logic.value, 2048 | 1024 | 512);
  EXPECT_EQ(logic.value2, 3);
  EXPECT_EQ(logic.numbers, (std::vector<int16_t>{1, 2, 4}));

  const AsciiRecord& style = r.Nth(kAsciiStyleRecord);
  EXPECT_EQ(style.number, 1);
  EXPECT_EQ(style.text, "Helvetica");
  EXPECT_EQ(style.value, 12);
  EXPECT_EQ(style.value2, 127);
}

TEST(SchematicAsciiReader, ElementsCarryTheirOptions) {
  ReadResult r = Read(Fixture("every_record.ASC"));
  // One row for each element record, where n counts from 0 and the definition numbers from 1.
  // Kinds run from 1 to 8 alongside the definitions, so each row covers a different kind. A pen or
  // parameter of -1 is the expected value where the row has none; the first row's flags1 is 0x80 +
  // 0x20 + 0x08 = 0xA8.
  struct Case {
    int n;
    int32_t definition;
    uint8_t kind, flags0, flags1;
    int32_t pen;
    AsciiPoint a, b;
    int32_t param0, param1;
    size_t vertices;
  } cases[] = {
      {0, 1, 1, 0, 0x80 | 0x20 | 0x08, 2, {0, 0}, {10, 0}, -1, -1, 0},
      {1, 2, 2, 0, 0, -1, {0, 0}, {0, 10}, 8, 30, 0},
      {2, 3, 3, 0x01, 0x10 | 0x04, -1, {0, 0}, {10, 20}, -1, -1, 0},
      {3, 4, 4, 0, 0, -1, {1, 2}, {3, 4}, -1, -1, 0},
      {4, 5, 5, 0, 0, -1, {0, 0}, {30, 30}, 6, 7, 0},
      // A negative span runs from its far end: start 45 - 90 = 315, span 90.
      {5, 6, 6, 0, 0, -1, {0, 0}, {20, 20}, 315, 90, 0},
      {6, 7, 7, 0x01, 0, -1, {0, 0}, {0, 0}, -1, -1, 3},
      {7, 8, 8, 0x01, 0, 3, {0, 0}, {-10, 0}, -1, -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    const AsciiRecord& e = r.Nth(kAsciiElementRecord, c.n);
    EXPECT_EQ(e.number, c.definition);
    EXPECT_EQ(e.elementKind, c.kind);
    EXPECT_EQ(e.elementFlags[0], c.flags0);
    EXPECT_EQ(e.elementFlags[1], c.flags1);
    EXPECT_EQ(e.pen, c.pen);
    EXPECT_EQ(e.points[0], c.a);
    EXPECT_EQ(e.points[1], c.b);
    EXPECT_EQ(e.params[0], c.param0);
    EXPECT_EQ(e.params[1], c.param1);
    EXPECT_EQ(e.vertices.size(), c.vertices);
  }
  // The last row's element again (kind 8), for the pin fields that the table has no columns for.
  const AsciiRecord& node = r.Nth(kAsciiElementRecord, 7);
  EXPECT_EQ(node.dot, 2);
  EXPECT_EQ(node.pinType, 10);
  EXPECT_EQ(node.identifier, 3);
  EXPECT_EQ(node.pinValue, 4);
  EXPECT_EQ(node.pinAttributes, "TTL");
  // Its pin number, then the empty label its attributes need.
  const AsciiRecord& pinNumber = r.Nth(kAsciiPinTextRecord, 0);
  EXPECT_EQ(pinNumber.attributes.flags, kAsciiTextFree);
  EXPECT_EQ(pinNumber.attributes.anchor, (AsciiPoint{-5, -2}));
  EXPECT_EQ(pinNumber.attributes.string, "1");
  const AsciiRecord& label = r.Nth(kAsciiPinTextRecord, 1);
  // Presence is a flag of its own, so a label without a string can be told from one whose string
  // is empty.
  EXPECT_FALSE(label.attributes.hasString);
  EXPECT_FALSE(label.attributes.hasAnchor);

  // Two vertices make a LINE.
  const AsciiRecord& sheetPoly = r.Nth(kAsciiSheetElementRecord);
  EXPECT_EQ(sheetPoly.elementKind, 1);
  EXPECT_EQ(sheetPoly.points[1], (AsciiPoint{7, 7}));
  // An element drawn on the sheet itself has number 0, while those checked in the table carry
  // their definition's number, 1 to 8.
  EXPECT_EQ(sheetPoly.number, 0);

  const AsciiRecord& value = r.Nth(kAsciiTextRecord, 0);
  EXPECT_EQ(value.number, 9);
  EXPECT_EQ(value.textKind, -2);
  EXPECT_EQ(value.attributes.style, 1);
  EXPECT_EQ(value.attributes.flags, kAsciiTextHidden);
  // A plain angle is stored in degrees. The decal's note in the next test has the named value
  // kAsciiRotationVertical in the same field.
  EXPECT_EQ(value.attributes.rotation, 90);
  EXPECT_EQ(value.attributes.string, "10k");
}

TEST(SchematicAsciiReader, DecalsComponentsAndPackages) {
  ReadResult r = Read(Fixture("every_record.ASC"));
  const AsciiRecord& decal = r.Nth(kAsciiDecalRecord);
  EXPECT_EQ(decal.number, 1);
  EXPECT_EQ(decal.text, "RES");
  EXPECT_EQ(decal.value, 2);
  EXPECT_TRUE(decal.flag);
  EXPECT_EQ(decal.points[0], (AsciiPoint{1, 1}));
  // Inside ELEMENTS: "-" is a range sign.
  EXPECT_EQ(r.Nth(kAsciiElementListRecord).numbers, (std::vector<int16_t>{1, 2, 3, 5}));
  const AsciiRecord& note = r.Nth(kAsciiTextRecord, 1);
  EXPECT_EQ(note.number, 0);
  EXPECT_EQ(note.textKind, -1);
  EXPECT_EQ(note.attributes.flags, kAsciiTextFree);
  EXPECT_EQ(note.attributes.rotation, kAsciiRotationVertical);
  // The quotes inside are part of the value; the delimiters around a string are not.
  EXPECT_EQ(note.attributes.string, "note \"quoted\"");
  EXPECT_EQ(r.Nth(kAsciiDecalRecord, 1).text, "GND");

  EXPECT_EQ(r.Nth(kAsciiComponentRecord, 0).text, "R1");
  EXPECT_EQ(r.Nth(kAsciiComponentRecord, 0).text2, "");
  const AsciiPlacement& p = r.Nth(kAsciiSectionRecord, 0).placement;
  EXPECT_EQ(p.decal, 1);
  EXPECT_EQ(p.position, (AsciiPoint{100, 200}));
  EXPECT_EQ(p.index, 4);
  EXPECT_EQ(p.serial, 9);
  EXPECT_TRUE(p.refLink);
  // One field packs the angle together with the mirror bits, so the angle can't be read from it
  // without masking them off.
  EXPECT_EQ(p.rotation, 90 | kAsciiMirrorX | kAsciiMirrorY);
  EXPECT_EQ(p.action, 1);

  const AsciiRecord& package = r.Nth(kAsciiComponentRecord, 1);
  EXPECT_EQ(package.text, "U1");
  EXPECT_EQ(package.text2, "DIP14,7400");
  EXPECT_TRUE(package.flag);
  // Index 1 is the second pair, whose two pins stand in text and text2 as strings, not numbers.
  EXPECT_EQ(r.Nth(kAsciiSwapPairRecord, 1).text, "3");
  EXPECT_EQ(r.Nth(kAsciiSwapPairRecord, 1).text2, "4");
  EXPECT_TRUE(r.Nth(kAsciiPinSwapsEndRecord).flag);
  EXPECT_EQ(r.Nth(kAsciiUnusedSectionRecord).value, 7);
  EXPECT_EQ(r.Nth(kAsciiHiddenNetRecord).text, "VCC");
  EXPECT_EQ(r.Nth(kAsciiHiddenPinRecord, 0).text, "14");
  EXPECT_EQ(r.Nth(kAsciiHiddenPinRecord, 1).text, "7");
  EXPECT_EQ(r.Nth(kAsciiHiddenPinRecord, 2).text, "");  // the end of the list

  EXPECT_EQ(r.Nth(kAsciiSymbolRecord).text, "LOGO");
  EXPECT_EQ(r.Nth(kAsciiNetSymbolRecord).placement.index, 6);
  // A reference without a position has (-1, -1).
  EXPECT_EQ(Read(Sheet("*NETSYMBOL DECAL=2")).Nth(kAsciiNetSymbolRecord).placement.position, (AsciiPoint{-1, -1}));
}

TEST(SchematicAsciiReader, BusesAndNets) {
  ReadResult r = Read(Fixture("every_record.ASC"));
  EXPECT_EQ(r.Nth(kAsciiBusRecord).text, "D[0:7]");
  EXPECT_EQ(r.Nth(kAsciiBusRecord).number, 2);
  EXPECT_EQ(r.Nth(kAsciiBusSegmentRecord, 1).points[1], (AsciiPoint{100, 50}));
  EXPECT_EQ(r.Nth(kAsciiLabelRecord, 0).textKind, -6);
  EXPECT_EQ(r.Nth(kAsciiLabelRecord, 0).attributes.string, "D");

  const AsciiRecord& net = r.Nth(kAsciiNetRecord);
  EXPECT_EQ(net.text, "CLK");
  EXPECT_EQ(net.number, 3);
  EXPECT_EQ(net.text2, "D[0:7]");
  EXPECT_EQ(net.attributes.string, "fast");
  EXPECT_EQ(r.Nth(kAsciiJunctionRecord).number, 1);
  EXPECT_EQ(r.Nth(kAsciiJunctionRecord).points[0], (AsciiPoint{40, 40}));
  // An end refers to its target by number: the 4 here equals the index of the first component
  // section checked in the previous test. The pin itself is a string.
  const AsciiEnd& pin = r.Nth(kAsciiPinRecord).ends[0];
  EXPECT_EQ(pin.kind, AsciiEndKind::componentPin);
  EXPECT_EQ(pin.number, 4);
  EXPECT_EQ(pin.pin, "2");
  EXPECT_EQ(r.Nth(kAsciiPathRecord).vertices.size(), 3u);
  const AsciiRecord& label = r.Nth(kAsciiNetLabelRecord);
  EXPECT_EQ(label.points[0], (AsciiPoint{20, 20}));
  EXPECT_EQ(label.points[1], (AsciiPoint{22, 18}));
  EXPECT_EQ(label.attributes.style, 1);
  EXPECT_EQ(r.Nth(kAsciiLabelRecord, 1).textKind, -5);

  // The two ends expected of each wire, in the order of the wire records. Numbers matter for ends
  // that refer to something numbered: junction 1 is the junction record's number and net symbol 6
  // the symbol's placement index. The other kinds, such as a named pin or a bridge, leave 0.
  struct Case {
    AsciiEndKind first, second;
    int32_t firstNumber, secondNumber;
  } wires[] = {
      {AsciiEndKind::junction, AsciiEndKind::netSymbol, 1, 6},
      {AsciiEndKind::namedPin, AsciiEndKind::unterminated, 0, 0},
      {AsciiEndKind::offPage, AsciiEndKind::arrowBridge, 6, 0},
      {AsciiEndKind::junction, AsciiEndKind::bus, 1, 0},
      {AsciiEndKind::junction, AsciiEndKind::bridge, 1, 0},
  };
  // The bound is the number of rows in the table, written out, so a row added there needs it
  // raised too.
  for (int i = 0; i < 5; ++i) {
    SCOPED_TRACE(i);
    const AsciiRecord& w = r.Nth(kAsciiWireRecord, i);
    EXPECT_EQ(w.ends[0].kind, wires[i].first);
    EXPECT_EQ(w.ends[1].kind, wires[i].second);
    EXPECT_EQ(w.ends[0].number, wires[i].firstNumber);
    EXPECT_EQ(w.ends[1].number, wires[i].secondNumber);
    EXPECT_EQ(w.vertices.size(), 1u);
  }
  // A named pin identifies its component by name, which is why its number was 0 in the table.
  EXPECT_EQ(r.Nth(kAsciiWireRecord, 1).ends[0].component, "R1");
  EXPECT_EQ(r.Nth(kAsciiWireRecord, 1).ends[0].pin, "1");
  EXPECT_EQ(r.Nth(kAsciiFreeTextRecord).attributes.string, "Title");
  EXPECT_EQ(r.Nth(kAsciiFreeTextRecord).textKind, -3);
}

TEST(SchematicAsciiReader, LibraryFormIsReadWithItsRawTextBlocks) {
  ReadResult r = Read(Fixture("library_form.ASC"));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.kinds, (std::vector<int16_t>{1, 3, 4, 5, 34, 44, 39, 40, 7, 8, 6, 41, 2}));
  // The header's number tells the two forms apart: 2 here, 1 for the sheet fixture.
  EXPECT_EQ(r.Nth(kAsciiHeaderRecord).number, 2);
  EXPECT_TRUE(r.Nth(kAsciiVersionRecord).library);
  EXPECT_EQ(r.Nth(kAsciiPlatformRecord).number, 0);
  EXPECT_EQ(r.Nth(kAsciiStyleRecord).text, "Geneva");
  EXPECT_EQ(r.Nth(kAsciiLogicRecord).numbers, (std::vector<int16_t>{1, 3}));
  // The logic record has two separate lists; here 1 and 3 go to the first and 4 to the second.
  EXPECT_EQ(r.Nth(kAsciiLogicRecord).numbers2, (std::vector<int16_t>{4}));
  // The block arrives untouched: leading and repeated spaces, "=", "&" and quotes are kept, and
  // line ends are single carriage returns. The end word inside the quotes does not close the
  // block, as text follows it.
  EXPECT_EQ(r.Nth(kAsciiItemEndRecord).text, " A = B & C  \"str _END_LOGIC_TEXT_\"  \r   next line\r");
}

// Each body is a *GRID whose number shows how a token was understood. In "$123456789" the first
// eight digits give 0x12345678 and the ninth is dropped, and a number may stand on a later line
// than its keyword.
TEST(SchematicAsciiReader, Tokens) {
  struct Case {
    const char* body;
    int32_t grid;
  } cases[] = {
      {"*grid 5", 5},                    // keywords in any case
      {"*GRID $1f", 31},                 // hexadecimal
      {"*GRID $123456789", 0x12345678},  // of which 8 digits count
      {"*GRID -", 0},                    // a sign without digits
      {"*GRID -7", -7},
      {"*GRID 99999999999", INT32_MAX},  // saturated
      {"*GRID ** 3\r\n 4", 4},           // a comment to the end of the line
      {"*GRID\t\n8", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ReadResult r = Read(Sheet(c.body));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.Nth(kAsciiGridRecord).number, c.grid);
  }
}

// Cutting a string is not an error, so ok stays true: 300 characters come back as 255, and
// "first\r\nsecond" as "first". The reader must still consume the rest up to the closing quote, or
// *END would not be reached.
TEST(SchematicAsciiReader, StringsAreCutAtTheirFirstLineEndAnd255Characters) {
  struct Case {
    std::string quoted;
    std::string read;
  } cases[] = {
      {"\"a\"\"b\"", "a\"b"},           {"\"\"", ""},
      {"\"first\r\nsecond\"", "first"}, {"\"" + std::string(300, 'x') + "\"", std::string(255, 'x')},
      {"\"~tilde~\"", "~tilde~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.quoted);
    ReadResult r = Read(Sheet("*TEXT [0,0] " + c.quoted));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(r.Nth(kAsciiFreeTextRecord).attributes.string, c.read);
  }
}

TEST(SchematicAsciiReader, ErrorsNameTheirLine) {
  // The text is a std::string because one case begins with a NUL. That case gives its length, 39,
  // since a plain literal would end at the NUL and leave an empty input.
  struct Case {
    std::string text;
    int32_t code;
    int32_t line;
    const char* lineText;
  } cases[] = {
      // A misspelt word reports the last line remembered before it.
      {"*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*COMP \"R1\"\r\n  DECAL=1 [0,0]\r\n  BOGUS\r\n*END", kAsciiErrorWord, 4,
       "  DECAL=1 [0,0]"},
      // A syntax error reports the line it is found on, whatever the line ends.
      {"*QUORL_VODEVAVORE\n*VERSION 03.60\n*GRID 5\n*GRID \"x\"\n*END", kAsciiErrorFormat, 4, "*GRID \"x\""},
      {"*QUORL_VODEVAVORE\r*VERSION 03.60\r\r*GRID \"x\"\r*END", kAsciiErrorFormat, 4, "*GRID \"x\""},
      {"*QUORL_VODEVAVORE\n\r*VERSION 03.60\n\r*GRID 5 5\n\r*END", kAsciiErrorFormat, 3, "*GRID 5 5"},
      // A byte 0xFF ends the input: here before *END.
      {"*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*GRID 5\xff\r\n*END", kAsciiErrorFormat, 3, "*GRID 5\xff"},
      {"", kAsciiErrorFormat, 1, ""},
      // A header damaged: its "*" flipped into a line end leaves a word on
      // line 2, told there; a NUL ends the input where it stands, and a
      // control byte of the line shows as "?".
      {"\nQUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*END", kAsciiErrorWord, 2, "QUORL_VODEVAVORE"},
      {std::string("\0QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*END", 39), kAsciiErrorFormat, 1, "?QUORL_VODEVAVORE"},
      {std::string("*QUORL_VODEVAVORE\x0c\n*VERSION 03.60\r\n*END"), kAsciiErrorFormat, 1, "*QUORL_VODEVAVORE?"},
      // List values must fit 16 bits.
      {Sheet("*DECAL (1) ELEMENTS: 1,40000"), kAsciiErrorRange, 3, "*DECAL (1) ELEMENTS: 1,40000"},
      {Sheet("*DECAL (1) ELEMENTS: 1-40000"), kAsciiErrorRange, 3, "*DECAL (1) ELEMENTS: 1-40000"},
      {Sheet("*LOGIC CLASS=1 -40000"), kAsciiErrorRange, 3, "*LOGIC CLASS=1 -40000"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Takes the text as it stands, without Sheet, because several cases damage the header itself.
    ReadResult r = Read(c.text);
    EXPECT_FALSE(r.ok);
    // Must stop the test on failure, as the lines below dereference error.
    ASSERT_NE(r.error, nullptr);
    EXPECT_EQ(r.error->value, c.code);
    EXPECT_EQ(r.error->number, c.line);
    EXPECT_EQ(r.error->text, c.lineText);
    // The end record comes last even when the reading fails, so a callback can rely on it to
    // finish up.
    EXPECT_EQ(r.kinds.back(), kAsciiEndRecord);
  }
  EXPECT_STREQ(AsciiReaderErrorText(kAsciiErrorFormat), "Illegal file format.");
  EXPECT_STREQ(AsciiReaderErrorText(kAsciiErrorOverflow), "Parser Overflow.");
  EXPECT_STREQ(AsciiReaderErrorText(kAsciiErrorWord), "Unrecognized word.");
  EXPECT_STREQ(AsciiReaderErrorText(kAsciiErrorMemory), "Insufficient memory.");
}

TEST(SchematicAsciiReader, RangesAndNegativeNumbersInLists) {
  // Traced through: 3-5 gives 3, 4, 5; 9-7 gives nothing; 2-0 gives 2; then 8 stands alone.
  ReadResult r = Read(Sheet("*DECAL (1) ELEMENTS: 3-5, 9-7, 2-0, 8\r\n*LOGIC CLASS=1 4,-5"));
  ASSERT_TRUE(r.ok);
  // A range whose end is below its start gives nothing, one ending in 0 its start.
  EXPECT_EQ(r.Nth(kAsciiElementListRecord).numbers, (std::vector<int16_t>{3, 4, 5, 2, 8}));
  // In this list "-" is a sign, not a range, so "4,-5" is two values.
  EXPECT_EQ(r.Nth(kAsciiLogicRecord).numbers, (std::vector<int16_t>{4, -5}));
}

TEST(SchematicAsciiReader, ARefusedRecordStopsTheReading) {
  ReadResult r = Read(Sheet("*GRID 5\r\n*STYLE (1) \"F\"\r\n*GRID 6"), kAsciiStyleRecord, 2);
  EXPECT_FALSE(r.ok);
  ASSERT_NE(r.error, nullptr);
  // The callback's own code is passed on unchanged as the error record's value.
  EXPECT_EQ(r.error->value, 2);
  // The line where the style began.
  EXPECT_EQ(r.error->number, 4);
  EXPECT_EQ(r.error->text, "*STYLE (1) \"F\"");
  // Nothing after the refused record but the report and the end.
  EXPECT_EQ(r.kinds, (std::vector<int16_t>{1, 3, 4, 34, 7, 100, 2}));
}

// Only notes the error as a test property instead of failing, since the missing file below is
// expected to go wrong.
void CollectFileError(OSErr error) { testing::Test::RecordProperty("file_error", error); }

TEST(SchematicAsciiReader, FilesAreReadFromDisk) {
  testing_platform::ScratchFolder folder;
  FSSpec spec;
  // The spec is made before the file exists, and noErr is required all the same.
  ASSERT_EQ(FSMakeFSSpec(folder.Path(), "sheet.ASC", &spec), noErr);
  testing_platform::WriteWholeFile(FSSpecPath(spec), Fixture("every_record.ASC"));
  Collected collected;
  EXPECT_TRUE(AsciiDrawingImport(&spec, Collect, CollectFileError, &collected));
  // The first record carries the file's name, just as it carries the name handed to
  // ReadSchematicAscii when reading from memory.
  EXPECT_EQ(collected.records.front().text, "sheet.ASC");
  // Reading from disk must give as many records as reading the same bytes from memory.
  EXPECT_EQ(collected.records.size(), Read(Fixture("every_record.ASC")).collected.records.size());

  // A file that can't be opened yields no records at all, unlike bad text, which still delivers an
  // error record and an end record.
  FSSpec missing;
  ASSERT_EQ(FSMakeFSSpec(folder.Path(), "missing.ASC", &missing), noErr);
  Collected none;
  EXPECT_FALSE(AsciiDrawingImport(&missing, Collect, CollectFileError, &none));
  EXPECT_TRUE(none.records.empty());
}

}  // namespace
