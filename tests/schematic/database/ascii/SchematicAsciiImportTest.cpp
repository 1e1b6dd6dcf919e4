#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/core/Memory.h"
#include "platform/testing/Testing.h"
#include "schematic/database/ascii/SchematicAsciiImport.h"
#include "schematic/database/ascii/SchematicAsciiReader.h"
#include "schematic/database/ascii/SchematicAsciiWriter.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

using namespace sheet_fixture;

// The libraries hold one symbol, "GND": a line.
SheetComponent* LibrarySymbol(SheetRecord* sheet, const std::string& name, SheetText** texts) {
  *texts = nullptr;
  if (name != "GND") return nullptr;
  SheetComponent* c = NewSheetComponent();
  SetSheetComponentSymbolName(c, sheet->namePool, name);
  AppendSheetElement(NewRectElement(-kElementLine, Point{0, 0}, Point{0, 10}, 1, 0, 0, false),
                     &c->firstElement, &c->lastElement);
  return c;
}

class SchematicAsciiImportTest : public ::testing::Test {
 protected:
  void SetUp() override { gAsciiLibrarySymbolHook = LibrarySymbol; }
  void TearDown() override {
    gAsciiLibrarySymbolHook = nullptr;
    for (SheetRecord* s : made_) DisposeSheetRecord(s);
  }
  // Imports text; the sheet (kept for TearDown) or none.
  SheetRecord* Import(const std::string& text) {
    AsciiInput input;
    input.bytes = reinterpret_cast<const uint8_t*>(text.data());
    input.length = int32_t(text.size());
    ok_ = ImportSchematicAscii(input, "test.ASC", &result_);
    EXPECT_EQ(ok_, result_.sheet != nullptr);
    if (result_.sheet) made_.push_back(result_.sheet);
    return result_.sheet;
  }
  static std::string Sheet(const std::string& body) {
    return "*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*PLATFORM WINDOWS\r\n*STYLE (1) \"Arial\"\r\n" +
           body + "\r\n*END\r\n";
  }
  std::vector<SheetComponent*> Components() const {
    std::vector<SheetComponent*> all;
    for (SheetComponent* c = result_.sheet->firstComponent; c; c = c->next) all.push_back(c);
    return all;
  }

  bool ok_ = false;
  AsciiImportResult result_;
  std::vector<SheetRecord*> made_;
};

TEST_F(SchematicAsciiImportTest, ObjectsOfEveryKindBecomeASheet) {
  SheetRecord* sheet = Import(testing_platform::ReadWholeFile(
      testing_platform::FixturePath("schematic_ascii/every_record.ASC")));
  ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine;
  EXPECT_EQ(sheet->stored.gridStep, 12);
  EXPECT_EQ(sheet->stored.drawingNumber, 1234u);
  EXPECT_EQ(sheet->stored.netNamePrefix[0], 1);
  EXPECT_EQ(sheet->stored.netNamePrefix[1], 'N');

  std::vector<SheetComponent*> components = Components();
  ASSERT_EQ(components.size(), 4u);  // R1, the package's section, LOGO, the net symbol
  std::set<int16_t> ids;
  for (SheetComponent* c : components) ids.insert(c->stored.componentId);
  EXPECT_EQ(ids.size(), 4u);
  EXPECT_TRUE(ids.count(4));
  EXPECT_TRUE(ids.count(6));
  // Each ids its own texts.
  for (SheetComponent* c : components) EXPECT_FALSE(GetSheetComponentRefDes(c, sheet, false).empty() &&
                                                    !(c->stored.componentFlags[0] & kComponentNetSymbol));
  SheetComponent* r1 = FindSheetComponentById(sheet->firstComponent, 4);
  ASSERT_NE(r1, nullptr);
  // The position: the reference's plus the decal's offset plus the file's.
  EXPECT_EQ(r1->stored.position.h, 100 + 1 + 10);
  EXPECT_EQ(r1->stored.position.v, 200 + 1 + 20);
  EXPECT_EQ(r1->stored.serial, 9u);
  EXPECT_EQ(GetSheetComponentRefDes(r1, sheet, false), "R1");
  EXPECT_EQ(GetSheetComponentSymbolName(r1, sheet->namePool), "RES");
  EXPECT_EQ(r1->stored.classId, 2u);
  // Decal 1 holds definitions 1-3 and 5 (LINE, ARROW, RECT, RNDRECT) and the
  // free text.
  int elements = 0;
  for (SheetElement* e = r1->firstElement; e; e = e->next) ++elements;
  EXPECT_EQ(elements, 4);
  // The net symbol's decal names a library symbol and is taken from there.
  SheetComponent* ground = FindSheetComponentById(sheet->firstComponent, 6);
  EXPECT_EQ(ground->stored.componentFlags[0] & kComponentNetSymbol, kComponentNetSymbol);
  ASSERT_NE(ground->firstElement, nullptr);
  EXPECT_EQ(ground->firstElement->head.points[1].h, 50 + 10 + 10);

  bool title = false;
  for (SheetText* t = sheet->firstText; t; t = t->next)
    title |= t->stored.textKind == kTextLoose && SheetTextString(t, sheet->namePool) == "Title";
  EXPECT_TRUE(title);
  // What is not built yet is said.
  std::string notes;
  for (const std::string& n : result_.notes) notes += n + ";";
  EXPECT_NE(notes.find("nets not imported"), std::string::npos) << notes;
  EXPECT_NE(notes.find("packages not imported"), std::string::npos) << notes;
}

TEST_F(SchematicAsciiImportTest, EveryImportErrorStopsWithItsLine) {
  struct Case {
    std::string text;
    int32_t code;
    int32_t line;
  } cases[] = {
      {"*QUORL_VODEVAVORE\r\n*LIBRARY *VERSION 03.60\r\n*UNITS 72\r\n*END", 24, 2},
      {Sheet("*UNITS 0"), 13, 5},
      {Sheet("*UNITS -3"), 13, 5},
      {Sheet("*TEXT [0,0] STYLE=4 \"x\""), 2, 5},
      {Sheet("*COMP \"R1\" DECAL=9 [0,0]"), 3, 5},
      {Sheet("*ELEMENT (1) LINE [0,0] [1,1]\r\n*ELEMENT (1) RECT [0,0,1,1]"), 1, 6},
      {Sheet("*DECAL (1) LINE [0,0] [1,1]\r\n*COMP \"R1\" DECAL=1 [0,0] INDEX=3\r\n"
             "*COMP \"R2\" DECAL=1 [9,0] INDEX=3"),
       12, 7},
      // A decal is complete when the next record begins; the line where it began.
      {Sheet("*DECAL (1)\r\n*COMP \"R1\" DECAL=1 [0,0]"), 18, 5},
      {Sheet("*DECAL (1) \"7400\"\r\n*COMP \"R1\" DECAL=1 [0,0]"), 19, 5},
      // Ranges.
      {Sheet("*DECAL (1) LINE [0,0] [1,1]\r\n*COMP \"R1\" DECAL=1 [0,0] INDEX=40000"), 14, 6},
      {Sheet("*ELEMENT (40000) LINE [0,0] [1,1]"), 14, 5},
      {Sheet("*UNITS 1\r\n*DECAL (1) LINE [0,0] [500,1]"), 14, 6},
      {Sheet("*OFFSET [32000,0]\r\n*TEXT [1000,0] \"x\""), 14, 6},
      {Sheet("*DECAL (1) NODE [0,0] [1,1] DOT=10"), 14, 5},
      {Sheet("*DECAL (1) NODE [0,0] [1,1] IDENTIFIER=64"), 14, 5},
      {Sheet("*DECAL (1) ELEMENTS: 1,40000"), 14, 5},
      {Sheet("*DECAL (1) ELEMENTS: -1"), -1, 5},
      {Sheet("*STYLE (2) \"F\" SIZE=99999"), 14, 5},
      {Sheet("*DECAL (1) POLY [0,0] [1,1] [99999,0]"), 14, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const int32_t blocks = MemPoolBlockCount(gApplicationZone);
    EXPECT_EQ(Import(c.text), nullptr);
    EXPECT_EQ(MemPoolBlockCount(gApplicationZone), blocks);  // nothing is left behind
    EXPECT_EQ(result_.errorCode, c.code) << AsciiImportErrorText(result_.errorCode);
    EXPECT_EQ(result_.errorLine, c.line);
  }
  EXPECT_EQ(AsciiImportErrorText(24), "Wrong file kind.");
  EXPECT_EQ(AsciiImportErrorText(13), "Value specified for UNITS is not allowed. Must be greater than zero.");
  EXPECT_EQ(AsciiImportErrorText(-3), "Unrecognized word.");
}

TEST_F(SchematicAsciiImportTest, UnitsScaleCoordinatesPensAndSizes) {
  SheetRecord* sheet = Import(Sheet("*UNITS 144\r\n*DECAL (1) LINE [3,-3] [10,20] WIDTH=3\r\n"
                                    "  RNDRECT [0,0,40,40] XDIAM=7 WIDTH=1\r\n"
                                    "*COMP \"R1\" DECAL=1 [200,100] INDEX=1"));
  ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode);
  SheetComponent* c = sheet->firstComponent;
  EXPECT_EQ(c->stored.position.h, 100);
  EXPECT_EQ(c->stored.position.v, 50);
  const SheetElement* line = c->firstElement;
  // An odd value loses its half: 3 becomes 1, -3 becomes -1; pens stay at least 1.
  EXPECT_EQ(line->head.points[0].h, 100 + 1);
  EXPECT_EQ(line->head.points[0].v, 50 - 1);
  EXPECT_EQ(line->head.points[1].h, 100 + 5);
  EXPECT_EQ(line->head.pen, 1);
  const SheetElement* round = line->next;
  EXPECT_EQ(round->head.pen, 1);
  EXPECT_EQ(SheetElementData(round)[0], 3);   // XDIAM 7 halved
  EXPECT_EQ(SheetElementData(round)[1], 18);  // 18 when absent
}

TEST_F(SchematicAsciiImportTest, PolygonsOfTwoVerticesAreLinesAndOfOneNothing) {
  SheetRecord* sheet = Import(Sheet("*DECAL (1) POLY [0,0] [10,5] POLY [3,3] POLY [0,0] [1,1] [2,0]\r\n"
                                    "*COMP \"R1\" DECAL=1 [0,0]"));
  ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode);
  std::vector<uint8_t> kinds;
  for (SheetElement* e = sheet->firstComponent->firstElement; e; e = e->next) kinds.push_back(e->head.kind);
  EXPECT_EQ(kinds, (std::vector<uint8_t>{kElementLine, kElementPoly}));
}

TEST_F(SchematicAsciiImportTest, ComponentsWithoutIndexTakeDistinctIds) {
  std::string body = "*DECAL (1) LINE [0,0] [5,0]\r\n*COMP \"X1\" DECAL=1 [0,0] INDEX=3\r\n";
  for (int i = 0; i < 500; ++i) body += "*COMP \"R" + std::to_string(i) + "\" DECAL=1 [" + std::to_string(i) + ",0]\r\n";
  SheetRecord* sheet = Import(Sheet(body));
  ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode);
  std::set<int16_t> ids;
  for (SheetComponent* c : Components()) {
    EXPECT_GT(c->stored.componentId, 0);
    ids.insert(c->stored.componentId);
  }
  EXPECT_EQ(ids.size(), 501u);
  EXPECT_EQ(*ids.rbegin(), 501);  // the lowest free ids: 1, 2, 4, ... 501
  // Each component's designator came with it to its final id.
  SheetComponent* first = FindSheetComponentById(sheet->firstComponent, 1);
  EXPECT_EQ(GetSheetComponentRefDes(first, sheet, false), "R0");
}

TEST_F(SchematicAsciiImportTest, LongFieldsAreCutAndNoted) {
  std::string designator(70, 'D');
  SheetRecord* sheet = Import(Sheet("*NET_PREFIX \"netprefix\"\r\n*REF_PREFIX \"REFPREFIX\"\r\n"
                                    "*DECAL (1) LINE [0,0] [5,0]\r\n*COMP \"" + designator +
                                    "\" DECAL=1 [0,0]"));
  ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(sheet->stored.netNamePrefix + 1), sheet->stored.netNamePrefix[0]),
            "NETPREF");
  EXPECT_EQ(std::string(reinterpret_cast<char*>(sheet->stored.refDesPrefix + 1), sheet->stored.refDesPrefix[0]),
            "REFPREF");
  EXPECT_EQ(result_.notes.size(), 3u);
}

// A sheet of styles, graphics, texts and components: written, imported and
// written again, the text is the same.
TEST_F(SchematicAsciiImportTest, WriteImportWriteGivesTheSameText) {
  SheetRecord* sheet = NewSheetRecord();
  made_.push_back(sheet);
  sheet->stored.drawingNumber = 42;
  SheetComponent* a = AddComponent(sheet, 1, Point{100, 100}, "RES");
  AppendSheetElement(NewRectElement(kElementRect, Point{100, 100}, Point{110, 130}, 2, 0, 0, true),
                     &a->firstElement, &a->lastElement);
  AppendSheetElement(NewNodeElement(Point{105, 100}, Point{105, 90}, 1, 1, 0, 1, 0, false),
                     &a->firstElement, &a->lastElement);
  AddText(sheet, kTextRefDes, "R1", 1);
  SheetComponent* b = AddComponent(sheet, 2, Point{300, 200}, "RES");
  AppendSheetElement(NewRectElement(kElementRect, Point{300, 200}, Point{310, 230}, 2, 0, 0, true),
                     &b->firstElement, &b->lastElement);
  AppendSheetElement(NewNodeElement(Point{305, 200}, Point{305, 190}, 1, 1, 0, 1, 0, false),
                     &b->firstElement, &b->lastElement);
  AddText(sheet, kTextRefDes, "R2", 2);
  AddText(sheet, kTextLoose, "note", 0);
  for (bool reduce : {false, true}) {
    SCOPED_TRACE(reduce);
    AsciiExportOptions options;
    options.reduceElements = reduce;
    std::string first, second;
    ASSERT_EQ(FormatSchematicAscii(sheet, options, &first), noErr);
    SheetRecord* imported = Import(first);
    ASSERT_NE(imported, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine;
    ASSERT_EQ(FormatSchematicAscii(imported, options, &second), noErr);
    EXPECT_EQ(second, first);
  }
}

}  // namespace
