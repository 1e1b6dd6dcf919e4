#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/core/BitArrays.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/testing/Testing.h"
#include "schematic/database/ascii/AsciiBuilding.h"
#include "schematic/database/ascii/SchematicAsciiImport.h"
#include "schematic/database/ascii/SchematicAsciiReader.h"
#include "schematic/database/ascii/SchematicAsciiWriter.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/NetPaths.h"
#include "schematic/database/wiring/NetTidy.h"
#include "tests/schematic/support/DesignSheets.h"
#include "tests/schematic/support/NetListReport.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/schematic/support/SheetNetChecks.h"

namespace {

using namespace sheet_fixture;

// The libraries hold one symbol, "GND": a line.
SheetComponent* LibrarySymbol(SheetRecord* sheet, const std::string& name, SheetText** texts, std::string*) {
  *texts = nullptr;
  if (name != "GND") return nullptr;
  SheetComponent* c = NewSheetComponent();
  SetSheetComponentSymbolName(c, sheet->namePool, name);
  AppendSheetElement(NewRectElement(-kElementLine, Point{0, 0}, Point{0, 10}, 1, 0, 0, false), &c->firstElement,
                     &c->lastElement);
  return c;
}

class SchematicAsciiImportTest : public ::testing::Test {
 protected:
  void SetUp() override { gSchematicDatabaseHooks.asciiLibrarySymbol = LibrarySymbol; }
  void TearDown() override {
    gSchematicDatabaseHooks.asciiLibrarySymbol = nullptr;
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
    return "*QUORL_VODEVAVORE\r\n*VERSION 03.60\r\n*PLATFORM WINDOWS\r\n*STYLE (1) \"Arial\"\r\n" + body +
           "\r\n*END\r\n";
  }
  std::vector<SheetNet*> Nets() const {
    std::vector<SheetNet*> all;
    for (SheetNet* n = result_.sheet->firstNet; n; n = n->next) all.push_back(n);
    return all;
  }
  SheetNet* NetNamed(const std::string& name) const {
    for (SheetNet* n : Nets()) {
      unsigned char text[256];
      GetSheetNetName(n, result_.sheet->namePool, text);
      if (PStrToString(text) == name) return n;
    }
    return nullptr;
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
  // The fixture's bus, net and applied pin swaps show the reader every form;
  // their pins are not on its components, so the objects are imported
  // without them (nets.ASC holds a sheet's nets and a package's swaps).
  std::string text = testing_platform::ReadWholeFile(testing_platform::FixturePath("schematic_ascii/every_record.ASC"));
  text.erase(text.find("*BUS"), text.find("*TEXT") - text.find("*BUS"));
  text.erase(text.find("APPLY "), 6);
  SheetRecord* sheet = Import(text);
  ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine;
  EXPECT_EQ(sheet->stored.gridStep, 12);
  EXPECT_EQ(uint32_t(sheet->stored.drawingNumber), 1234u);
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
  for (SheetComponent* c : components)
    EXPECT_FALSE(GetSheetComponentRefDes(c, sheet, false).empty() &&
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
  EXPECT_TRUE(result_.notes.empty());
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
  // The first import of a run makes what the reader keeps for the whole run;
  // from then on a refused file must leave nothing behind.
  Import(cases[0].text);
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
  SheetRecord* sheet =
      Import(Sheet("*UNITS 144\r\n*DECAL (1) LINE [3,-3] [10,20] WIDTH=3\r\n"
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
  SheetRecord* sheet =
      Import(Sheet("*DECAL (1) POLY [0,0] [10,5] POLY [3,3] POLY [0,0] [1,1] [2,0]\r\n"
                   "*COMP \"R1\" DECAL=1 [0,0]"));
  ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode);
  std::vector<uint8_t> kinds;
  for (SheetElement* e = sheet->firstComponent->firstElement; e; e = e->next) kinds.push_back(e->head.kind);
  EXPECT_EQ(kinds, (std::vector<uint8_t>{kElementLine, kElementPoly}));
}

// A decal holds at most 128 pins: the 129th stops the import with the
// message that says so, on its line.
TEST_F(SchematicAsciiImportTest, TheDecalsPinPast128IsRefusedWithItsOwnMessage) {
  for (int32_t pins : {128, 129}) {
    SCOPED_TRACE(pins);
    std::string text = "*DECAL (1)";
    for (int32_t i = 0; i < pins; ++i) text += "\r\nNODE [0," + std::to_string(i) + "] [-9," + std::to_string(i) + "]";
    SheetRecord* sheet = Import(Sheet(text + "\r\n*COMP \"R1\" DECAL=1 [0,0]"));
    if (pins == 128) {
      ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode);
      continue;
    }
    EXPECT_EQ(sheet, nullptr);
    EXPECT_EQ(result_.errorCode, kAsciiImportTooManyPins);
    EXPECT_EQ(AsciiImportErrorText(result_.errorCode), "This symbol already has 128 pins; no more pins can be added.");
    EXPECT_EQ(result_.errorLine, 5 + pins);
  }
}

// A polygon holds at most kAsciiMaxVertices points: that many import whole;
// one more is refused with the line it is on, by the reader for a file and by
// the building for a record handed to it, never cut to 16 bits.
class PolyBuilder : public AsciiBuilding {
 public:
  using AsciiBuilding::NewElement;
};

TEST_F(SchematicAsciiImportTest, APolygonOfTooManyPointsIsRefusedNotCut) {
  const auto poly = [](size_t points) {
    std::string text = "*DECAL (1) POLY";
    for (size_t i = 0; i < points; ++i) text += " [" + std::to_string(i % 100) + "," + std::to_string(i / 100) + "]";
    return Sheet(text + "\r\n*COMP \"R1\" DECAL=1 [0,0]");
  };
  SheetRecord* sheet = Import(poly(kAsciiMaxVertices));
  ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode);
  ASSERT_NE(sheet->firstComponent->firstElement, nullptr);
  EXPECT_EQ(size_t(sheet->firstComponent->firstElement->head.dataWords / 2), kAsciiMaxVertices);

  EXPECT_EQ(Import(poly(kAsciiMaxVertices + 1)), nullptr);
  EXPECT_EQ(result_.errorCode, kAsciiErrorMemory);
  EXPECT_EQ(result_.errorLine, 5);

  AsciiRecord record;
  record.kind = 8;
  record.elementKind = kElementPoly;
  record.vertices.assign(kAsciiMaxVertices + 1, AsciiPoint{});
  PolyBuilder builder;
  try {
    SheetElement* e = builder.NewElement(record);
    DisposeSheetElement(e);
    ADD_FAILURE() << "a polygon of " << record.vertices.size() << " points was built";
  } catch (const AsciiBuildStop& stop) {
    EXPECT_EQ(stop.code, kAsciiImportOutOfRange);
  }
}

// The poll after every record sees the bytes read grow to the file's length;
// a code from it stops the import with no sheet: a Cancel as itself, a
// memory shortage as the import's out-of-memory error.
int32_t gPolls = 0, gStopAt = 0, gLastDone = 0, gTotal = 0;
OSErr gStopCode = noErr;

TEST_F(SchematicAsciiImportTest, ThePollAfterEachRecordMayStopTheImport) {
  testing_platform::ScratchFolder folder;
  std::string text = Sheet("*DECAL (1) LINE [0,0] [5,0]\r\n*COMP \"R1\" DECAL=1 [0,0]\r\n*COMP \"R2\" DECAL=1 [20,0]");
  testing_platform::WriteWholeFile(folder.File("p.ASC"), text);
  FSSpec spec{};
  ASSERT_EQ(FSMakeFSSpecFromPath(folder.File("p.ASC"), &spec), noErr);
  gSchematicDatabaseHooks.asciiImportPoll = [](int32_t done, int32_t total) {
    EXPECT_GE(done, gLastDone);
    gLastDone = done;
    gTotal = total;
    return ++gPolls == gStopAt ? gStopCode : OSErr(noErr);
  };
  const struct {
    int32_t stopAt;
    OSErr code;
    int32_t error;  // 0: imported
  } cases[] = {{0, noErr, 0}, {3, kErrCancelled, kErrCancelled}, {3, kErrNoMemory, kAsciiImportNoMemory}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    gPolls = 0, gLastDone = 0, gStopAt = c.stopAt, gStopCode = c.code;
    AsciiImportResult result;
    EXPECT_EQ(ImportSchematicAsciiFile(&spec, &result), c.error == 0);
    EXPECT_EQ(result.errorCode, c.error);
    EXPECT_EQ(result.sheet != nullptr, c.error == 0);
    if (result.sheet) made_.push_back(result.sheet);
    EXPECT_EQ(gTotal, int32_t(text.size()));
    if (c.error == 0) {
      EXPECT_GT(gPolls, 3);
      EXPECT_EQ(gLastDone, gTotal);
    } else {
      EXPECT_EQ(gPolls, c.stopAt);
    }
  }
  gSchematicDatabaseHooks.asciiImportPoll = nullptr;
}

TEST_F(SchematicAsciiImportTest, ComponentsWithoutIndexTakeDistinctIds) {
  std::string body = "*DECAL (1) LINE [0,0] [5,0]\r\n*COMP \"X1\" DECAL=1 [0,0] INDEX=3\r\n";
  for (int i = 0; i < 500; ++i)
    body += "*COMP \"R" + std::to_string(i) + "\" DECAL=1 [" + std::to_string(i) + ",0]\r\n";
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
  SheetRecord* sheet =
      Import(Sheet("*NET_PREFIX \"netprefix\"\r\n*REF_PREFIX \"REFPREFIX\"\r\n"
                   "*DECAL (1) LINE [0,0] [5,0]\r\n*COMP \"" +
                   designator + "\" DECAL=1 [0,0]"));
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
  AppendSheetElement(NewRectElement(kElementRect, Point{100, 100}, Point{110, 130}, 2, 0, 0, true), &a->firstElement,
                     &a->lastElement);
  AppendSheetElement(NewNodeElement(Point{105, 100}, Point{105, 90}, 1, 1, 0, 1, 0, false), &a->firstElement,
                     &a->lastElement);
  AddText(sheet, kTextRefDes, "R1", 1);
  SheetComponent* b = AddComponent(sheet, 2, Point{300, 200}, "RES");
  AppendSheetElement(NewRectElement(kElementRect, Point{300, 200}, Point{310, 230}, 2, 0, 0, true), &b->firstElement,
                     &b->lastElement);
  AppendSheetElement(NewNodeElement(Point{305, 200}, Point{305, 190}, 1, 1, 0, 1, 0, false), &b->firstElement,
                     &b->lastElement);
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

std::string BlockText(Handle h) {
  return h ? std::string(reinterpret_cast<const char*>(HandleData(h)), size_t(GetHandleSize(h))) : std::string();
}

// Two components of the decal in nets: R1 (INDEX=1) at (100, 100) and R2
// (INDEX=2) at (200, 100), pins "1" at the top (x + 5, y) and "2" at the
// bottom (x + 5, y + 20); a bus along y = 300.
std::string TwoResistors(const std::string& nets) {
  return "*DECAL (1) \"RES\" LINE [5,0] [5,20] NODE [5,0] [5,-10] PINNUMBER [8,-5] \"1\"\r\n"
         "  NODE [5,20] [5,30] PINNUMBER [8,25] \"2\"\r\n"
         "*DECAL (2) \"GND\" NODE [0,0] [0,-10] LINE [-5,0] [5,0]\r\n"
         "*COMP \"R1\" DECAL=1 [100,100] INDEX=1\r\n*COMP \"R2\" DECAL=1 [200,100] INDEX=2\r\n"
         "*NETSYMBOL DECAL=2 [400,100] INDEX=5\r\n*BUS \"DATA\" [50,300] [350,300]\r\n" +
         nets;
}

int WireCount(SheetNet* net) {
  std::set<SheetWire*> wires;
  for (SheetNetNode* n = net->firstNode; n; n = n->next)
    for (SheetWire* w : n->wireSlots)
      if (w) wires.insert(w);
  return int(wires.size());
}

// Packages that each hide a connection of their own besides one they share:
// the import finds and adds the names through an index of the sheet's name
// list, walked once however many packages there are, and each package hides
// the shared name and its own under the indexes they take in the order read.
TEST_F(SchematicAsciiImportTest, HiddenConnectionsOfManyPackagesWalkTheNameListOnce) {
  const int32_t packages[2] = {20, 80};
  uint64_t walks[2] = {};
  for (int32_t size : {0, 1}) {
    SheetRecord* sheet = NewSheetRecord();
    made_.push_back(sheet);
    AddPackagedGates(sheet, 2 * packages[size], 0, "SIG");
    AppendToPackageNames(sheet, "\t7\t14");
    std::string text;
    ASSERT_EQ(FormatSchematicAscii(sheet, AsciiExportOptions{}, &text), noErr);
    walks[size] = gPackageNameListWalks;
    SheetRecord* imported = Import(text);
    walks[size] = gPackageNameListWalks - walks[size];
    ASSERT_NE(imported, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine;
    std::vector<std::string> names;
    int16_t expected = 1;
    for (Handle h = imported->firstPackageName; h; h = HandleAs<PackageNameRecord>(h)->next, ++expected) {
      EXPECT_EQ(HandleAs<PackageNameRecord>(h)->index, expected);
      names.push_back(PackageNameText(h));
    }
    ASSERT_EQ(int32_t(names.size()), packages[size] + 1);
    EXPECT_EQ(names[0], "GND\t7\t14");
    for (int32_t k = 1; k <= packages[size]; ++k) EXPECT_EQ(names[size_t(k)], "SIG" + std::to_string(k) + "\t7\t14");
    int32_t k = 0;
    for (Handle p = imported->firstPackage; p; p = PackageOf(p)->next, ++k) {
      Handle hidden = PackageOf(p)->hiddenNames;
      for (int32_t n = 0; n < BitArrayBits(hidden); ++n) EXPECT_EQ(BitArrayTest(hidden, n), n == 0 || n == k + 1) << k;
    }
    EXPECT_EQ(k, packages[size]);
  }
  EXPECT_EQ(walks[1], walks[0]);
}

TEST_F(SchematicAsciiImportTest, PackagesBusesAndNetsAreRebuilt) {
  SheetRecord* sheet =
      Import(testing_platform::ReadWholeFile(testing_platform::FixturePath("schematic_ascii/nets.ASC")));
  ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine;
  // The package: its fields with the designator second, a filled and an
  // empty section, the applied pin swap and the hidden connection.
  ASSERT_NE(sheet->firstPackage, 0u);
  SheetPackage* package = PackageOf(sheet->firstPackage);
  EXPECT_EQ(BlockText(package->packageFields), "7400\tU1\tDIP14");
  ASSERT_EQ(package->sectionCount, 2);
  ComponentSection* sections = SectionsOf(package->sections);
  SheetComponent* u1 = FindSheetComponentById(sheet->firstComponent, 1);
  EXPECT_EQ(sections[0].component, u1);
  EXPECT_EQ(sections[0].pinSwapCount, 1);
  EXPECT_EQ(BlockText(sections[0].pinSwaps), "1\t3");
  EXPECT_EQ(sections[1].component, nullptr);
  EXPECT_EQ(sections[1].classId, 7u);
  EXPECT_TRUE(u1->stored.componentFlags[0] & kComponentPackaged);
  EXPECT_NE(FindSheetComponentPin(sheet, u1, 0, "3"), nullptr);  // the swap was applied
  EXPECT_EQ(FindSheetComponentPin(sheet, u1, 0, "1"), nullptr);
  ASSERT_NE(sheet->firstPackageName, 0u);
  EXPECT_EQ(PackageNameText(sheet->firstPackageName), "GND\t7\t8");
  EXPECT_TRUE(BitArrayTest(package->hiddenNames, 0));

  // The bus and net A: two pins and the bus entry meet at the junction.
  ASSERT_NE(sheet->firstBus, 0u);
  SheetNet* a = NetNamed("A");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a->bus, sheet->firstBus);
  EXPECT_TRUE(a->stored.flags[0] & kNetBusMember);
  EXPECT_EQ(WireCount(a), 3);
  SheetNetNode* junction = FindNodeAtPosition(a->firstNode, Point{80, 150});
  ASSERT_NE(junction, nullptr);
  EXPECT_EQ(junction->stored.wireCount, 3);
  bool entry = false;
  for (SheetWire* w : junction->wireSlots)
    if (w && (w->flags[0] & kWireBusEnd)) {
      entry = true;
      Point open = w->startNode ? w->end : w->start;
      EXPECT_EQ(open.v, 300);  // on the bus's top edge, below the corner
      EXPECT_EQ(open.h, 150);
      EXPECT_EQ(w->busSegment, SegmentsOf(sheet->firstBus)[0].number);
    }
  EXPECT_TRUE(entry);

  // Net B: the path joins R2's and R3's pins; U1's pin, which no path
  // reaches, is wired to the net; the label sits on a wire of the net.
  SheetNet* b = NetNamed("B");
  ASSERT_NE(b, nullptr);
  int pins = 0;
  for (SheetNetNode* n = b->firstNode; n; n = n->next)
    if (IsPinNode(n)) {
      ++pins;
      EXPECT_NE(n->wireSlots[0], nullptr);
    }
  EXPECT_EQ(pins, 3);
  EXPECT_TRUE(IsSheetNetConnected(b, nullptr, true));
  std::set<int16_t> numbers;
  for (SheetNetNode* n = b->firstNode; n; n = n->next)
    for (SheetWire* w : n->wireSlots)
      if (w) numbers.insert(w->number);
  int labels = 0;
  for (SheetText* t = sheet->firstText; t; t = t->next)
    if (t->stored.textKind == kTextNetLabel) {
      ++labels;
      EXPECT_EQ(SheetTextString(t, sheet->namePool), "B");
      EXPECT_TRUE(numbers.count(t->stored.ownerNumber));
    }
  EXPECT_EQ(labels, 1);
  EXPECT_EQ(Nets().size(), 2u);
}

// Wire ends of every kind, one net each.
TEST_F(SchematicAsciiImportTest, WireEndsOfEveryKind) {
  struct Case {
    const char* what;
    std::string net;
    Point free;     // the open end: (v, h)
    uint8_t flags;  // wire flags, byte 0
  } cases[] = {
      {"an open end is the last corner", "*NET \"N\" (1:\"1\") [105,60] [140,60] (UNTERMINATED)", {60, 140}, 0},
      {"a PIN record of a pin a wire holds adds nothing",
       "*NET \"N\" PIN (1:\"1\") (1:\"1\") [105,60] [140,60] (UNTERMINATED) PIN (1:\"1\")",
       {60, 140},
       0},
      // The written point is not used: 28 from the connected end along its segment.
      {"a bridge", "*NET \"N\" (1:\"1\") [105,0] (BRIDGE)", {72, 105}, kWireBridge},
      {"a bridge written anywhere", "*NET \"N\" (1:\"1\") [105,99] [3,3] (ARROW BRIDGE)", {72, 105}, kWireBridge},
      // A lone corner on the bus becomes a 45-degree entry.
      {"a bus entry", "*NET \"N\" BUS: \"DATA\" (1:\"2\") [105,299] (BUS)", {300, 105}, kWireBusEnd},
      {"a net symbol", "*NET \"N\" (1:\"1\") [105,80] [400,80] (NETSYM:5)", {-1, -1}, kWireNetSymbolEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SheetRecord* sheet = Import(Sheet(TwoResistors(c.net)));
    ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine;
    SheetNet* net = NetNamed("N");
    ASSERT_NE(net, nullptr);
    ASSERT_EQ(WireCount(net), 1);
    SheetWire* w = nullptr;
    int pins = 0;
    for (SheetNetNode* n = net->firstNode; n; n = n->next) {
      if (!w) w = n->wireSlots[0];
      pins += IsPinNode(n) ? 1 : 0;
    }
    EXPECT_EQ(pins, c.free.v >= 0 ? 1 : 2);
    EXPECT_EQ(w->flags[0] & c.flags, c.flags);
    if (c.free.v >= 0) {
      ASSERT_TRUE(w->startNode == nullptr || w->endNode == nullptr);
      Point open = w->startNode ? w->end : w->start;
      EXPECT_EQ(open.v, c.free.v);
      EXPECT_EQ(open.h, c.free.h);
    } else {
      ASSERT_TRUE(w->startNode && w->endNode);
      SheetComponent* symbol = FindSheetComponentById(sheet->firstComponent, 5);
      EXPECT_EQ(GetSheetComponentSymbolName(symbol, sheet->namePool), "N");
    }
    if (c.flags == kWireBusEnd) {
      EXPECT_EQ(w->vertexCount, 1);
      Point corner = WireVertices(w)[0];
      EXPECT_EQ(corner.v, 300 - 9);
      EXPECT_EQ(corner.h, 105 + 9);
    }
  }
}

// A wire of no length from a pin (its only corner the pin's own point) is
// dropped by the tidying, and with it the pin's node when the pin holds
// nothing else: a later wire from the same pin makes the pin's node afresh
// (it once reached the freed node). Read again, the sheet gives the same text.
TEST_F(SchematicAsciiImportTest, AWireOfNoLengthFromAPinLeavesThePinFreeForTheNext) {
  const std::string nets[] = {
      "*NET \"N\" (1:\"1\") [105,100] (UNTERMINATED)\r\n  (1:\"1\") [105,60] (UNTERMINATED)",
      "*NET \"N\" (1:\"1\") [105,100] (UNTERMINATED)\r\n  (1:\"1\") [105,100] (UNTERMINATED)\r\n"
      "  (1:\"1\") [105,60] [205,60] (2:\"1\")",
  };
  const int wires[] = {1, 1};
  const int pins[] = {1, 2};
  for (size_t k = 0; k < std::size(nets); ++k) {
    SCOPED_TRACE(nets[k]);
    SheetRecord* sheet = Import(Sheet(TwoResistors(nets[k])));
    ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine;
    SheetNet* net = NetNamed("N");
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(WireCount(net), wires[k]);
    int pinNodes = 0;
    for (SheetNetNode* n = net->firstNode; n; n = n->next) pinNodes += IsPinNode(n) ? 1 : 0;
    EXPECT_EQ(pinNodes, pins[k]);
    EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet), "");
    std::string text, again;
    ASSERT_EQ(FormatSchematicAscii(sheet, AsciiExportOptions{}, &text), noErr);
    ASSERT_NE(Import(text), nullptr);
    ASSERT_EQ(FormatSchematicAscii(made_.back(), AsciiExportOptions{}, &again), noErr);
    EXPECT_EQ(again, text);
  }
}

// A label where three wires of a net of PATH and PIN records meet goes to
// the same wire however the wires stand in memory: the same text imported
// again, after the wires of the import before were freed, writes the same
// text.
TEST_F(SchematicAsciiImportTest, ALabelOnSeveralWiresGoesToTheSameOneEachTime) {
  const std::string text =
      Sheet(TwoResistors("*NET \"N\"\r\n   PATH [105,100] [105,60] [305,60]\r\n   PATH [205,60] [205,100]\r\n"
                         "   PIN (1:\"1\")\r\n   PIN (2:\"1\")\r\n   LABEL [205,60]"));
  std::vector<std::string> written;
  for (int round = 0; round < 4; ++round) {
    SheetRecord* sheet = Import(text);
    ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine;
    std::string out;
    ASSERT_EQ(FormatSchematicAscii(sheet, AsciiExportOptions{}, &out), noErr);
    // Each import draws a drawing number of its own.
    const size_t number = out.find("*DRAWING_NUMBER");
    ASSERT_NE(number, std::string::npos);
    out.erase(number, out.find('\n', number) - number);
    written.push_back(out);
    made_.pop_back();
    DisposeSheetRecord(sheet);
  }
  for (int round = 1; round < 4; ++round) EXPECT_EQ(written[size_t(round)], written[0]) << round;
}

// Files of other programs end two wires (or more) at one pin. The second
// end splits the pin's wire there: a junction on the pin takes both wires,
// tied to the pin by a wire of no length, so every wire reaches the pin's net.
// Written out and read again, the sheet gives the same text.
TEST_F(SchematicAsciiImportTest, WiresEndingAtAPinThatHoldsOneAlreadyJoinItsNet) {
  const std::string toR2 = "(1:\"1\") [105,80] [205,80] (2:\"1\")\r\n";
  struct Case {
    const char* what;
    std::string net;
    int wires;  // after the tidying
    std::set<int16_t> pins;
  } cases[] = {
      {"the other way", "*NET \"N\" " + toR2 + "  (1:\"1\") [60,100] (UNTERMINATED)", 3, {1, 2}},
      {"by designator",
       "*NET \"N\" (\"R2\":\"1\") [205,80] [105,80] (\"R1\":\"1\")\r\n  (\"R1\":\"1\") [60,100] (UNTERMINATED)",
       3,
       {1, 2}},
      // Along the first wire's way: the two part where the first one turns.
      {"the same way", "*NET \"N\" " + toR2 + "  (1:\"1\") [105,80] [60,80] (UNTERMINATED)", 3, {1, 2}},
      {"three wires",
       "*NET \"N\" " + toR2 + "  (1:\"1\") [60,100] (UNTERMINATED)\r\n  (1:\"1\") [140,100] (UNTERMINATED)",
       4,
       {1, 2}},
      {"at a net symbol",
       "*NET \"N\" (1:\"1\") [105,80] [400,80] (NETSYM:5)\r\n  (2:\"1\") [205,90] [300,90] [300,100] (NETSYM:5)",
       3,
       {1, 2, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string text = Sheet(TwoResistors(c.net));
    std::vector<std::string> written;
    for (int round = 0; round < 3; ++round) {
      SheetRecord* sheet = Import(text);
      ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine << "\n"
                                << text;
      ASSERT_EQ(Nets().size(), 1u);
      SheetNet* net = NetNamed("N");
      ASSERT_NE(net, nullptr);
      std::set<int16_t> pins;
      for (SheetNetNode* n = net->firstNode; n; n = n->next)
        if (IsPinNode(n)) pins.insert(n->component->stored.componentId);
      EXPECT_EQ(pins, c.pins);
      EXPECT_EQ(WireCount(net), c.wires);
      EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet), "");
      ASSERT_EQ(FormatSchematicAscii(sheet, AsciiExportOptions{}, &text), noErr);
      written.push_back(text);
    }
    EXPECT_EQ(written[2], written[1]) << FirstDifference(written[2], written[1]);
  }
}

// A net whose file lists only its pins: each pin is wired to its nearest,
// which leaves two pairs here, and the pairs are joined where they come
// nearest: a wired pin there hands its wire to a junction on its point, which
// takes the new wire too. The file is imported whole, not refused for want
// of memory.
TEST_F(SchematicAsciiImportTest, ANetListingOnlyItsPinsIsJoinedIntoOne) {
  std::string body = "*DECAL (1) \"PIN\"\r\n NODE [0,0] [0,-10]\r\n  PINNUMBER [3,-5] \"1\"\r\n";
  const int across[] = {100, 110, 300, 310};
  for (int i = 1; i <= 4; ++i)
    body += "*COMP \"P" + std::to_string(i) + "\" DECAL=1 [" + std::to_string(across[i - 1]) +
            ",100] INDEX=" + std::to_string(i) + "\r\n";
  body += "*NET \"GND\"\r\n";
  for (int i = 1; i <= 4; ++i) body += " PIN (" + std::to_string(i) + ":\"1\")\r\n";
  SheetRecord* sheet = Import(Sheet(body));
  ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine;
  ASSERT_EQ(Nets().size(), 1u);
  SheetNet* net = NetNamed("GND");
  ASSERT_NE(net, nullptr);
  EXPECT_TRUE(IsSheetNetConnected(net, nullptr, true));
  int pins = 0;
  for (SheetNetNode* n = net->firstNode; n; n = n->next)
    if (IsPinNode(n)) {
      ++pins;
      EXPECT_NE(n->wireSlots[0], nullptr);
    }
  EXPECT_EQ(pins, 4);
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet), "");
}

// A net written as junctions and wires, as a large ground net is: each
// wire is tidied into the net where it changed it, so the nodes normalising
// looks at grow with the net, not with its square. Each comb is read as a
// net of its own, in one piece, holding its pins, its end junctions become
// bends.
TEST_F(SchematicAsciiImportTest, ANetOfManyWiresIsNormalizedWhereEachWireChangedIt) {
  constexpr int32_t kCombs = 3;
  uint64_t work[2] = {};
  for (int size = 0; size < 2; ++size) {
    const int32_t teeth = size ? 160 : 40;
    SCOPED_TRACE(teeth);
    const uint64_t normalized = NodesNormalized();
    SheetRecord* sheet = Import(CombNetAscii(kCombs, teeth));
    work[size] = NodesNormalized() - normalized;
    ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine;
    ASSERT_EQ(Nets().size(), size_t(kCombs));
    for (SheetNet* net : Nets()) {
      EXPECT_TRUE(IsSheetNetConnected(net, nullptr, true));
      int pins = 0, nodes = 0;
      for (SheetNetNode* n = net->firstNode; n; n = n->next, ++nodes) pins += IsPinNode(n) ? 1 : 0;
      EXPECT_EQ(pins, teeth);
      EXPECT_EQ(nodes, 2 * teeth - 2);
    }
    EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet), "");
  }
  EXPECT_LT(work[1], 6 * work[0]) << work[0] << " then " << work[1];
}

// A ground net drawn as junctions, one for every fifth part, chained below
// each row and row to row: each chaining wire runs down along the wire
// before it and parts from it at a corner (a junction made there), so each
// wire changes the net; the net is normalised from the nodes the wire
// changed, not walked whole, and reads as the one net of the parts' ground
// pins.
TEST_F(SchematicAsciiImportTest, ARailOfJunctionsIsNormalizedWhereEachWireChangedIt) {
  uint64_t work[2] = {};
  for (int size = 0; size < 2; ++size) {
    const int32_t parts = size ? 1000 : 250;
    SCOPED_TRACE(parts);
    const uint64_t normalized = NodesNormalized();
    SheetRecord* sheet = Import(QuadPartsAscii(parts, true));
    work[size] = NodesNormalized() - normalized;
    ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine;
    SheetNet* ground = NetNamed("GND");
    ASSERT_NE(ground, nullptr);
    EXPECT_TRUE(IsSheetNetConnected(ground, nullptr, true));
    int pins = 0;
    for (SheetNetNode* n = ground->firstNode; n; n = n->next) pins += IsPinNode(n) ? 1 : 0;
    EXPECT_EQ(pins, parts / 5);
    EXPECT_EQ(Nets().size(), size_t(parts + 1));
    EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet), "");
  }
  EXPECT_LT(work[1], 5 * work[0]) << work[0] << " then " << work[1];
}

TEST_F(SchematicAsciiImportTest, EveryNetErrorStopsWithItsLine) {
  struct Case {
    std::string nets;
    int32_t code;
  } cases[] = {
      {"*NET \"N\" (9:\"1\") [105,60] (UNTERMINATED)", 4},
      {"*NET \"N\" (\"R9\":\"1\") [105,60] (UNTERMINATED)", 4},
      {"*NET \"N\" (1:\"7\") [105,60] (UNTERMINATED)", 5},
      {"*NET \"N\" (1:\"1\") [105,60] (UNTERMINATED)\r\n*NET \"M\" (1:\"1\") [105,50] (UNTERMINATED)", 6},
      {"*NET \"N\" (J:3) [105,60] (UNTERMINATED)", 7},
      {"*NET \"N\" BUS: \"ADDR\" (1:\"1\") [105,60] (UNTERMINATED)", 8},
      {"*NET \"N\" JUNCTION (1) [0,0] (J:1) [10,0] (J:1)", 9},
      {"*NET \"N\" (1:\"1\") [105,299] (BUS)", 10},
      {"*NET \"N\" (1:\"1\") (UNTERMINATED)", 11},
      {"*NET \"N\" (1:\"1\") (BRIDGE)", 11},
      {"*NET \"N\" (1:\"1\") [105,0] (NETSYM:2)", 16},
      {"*BUS \"OTHER\" [0,400] [100,400]\r\n*NET \"N\" BUS: \"DATA\" (1:\"1\") [105,299] (BUS)\r\n"
       "*NET \"N\" BUS: \"OTHER\" (2:\"1\") [205,60] (UNTERMINATED)",
       20},
      {"*NET \"N\" PIN (J:1)", 23},
  };
  // The text styles' shared tables (font names, spare styles, the default
  // style) are made at their first use and kept for the process: a first
  // import makes them, so the counts below start after it.
  Import(Sheet(TwoResistors(cases[0].nets)));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.nets);
    const int32_t blocks = MemPoolBlockCount(gApplicationZone);
    EXPECT_EQ(Import(Sheet(TwoResistors(c.nets))), nullptr);
    EXPECT_EQ(MemPoolBlockCount(gApplicationZone), blocks);  // nothing is left behind
    EXPECT_EQ(result_.errorCode, c.code) << AsciiImportErrorText(result_.errorCode);
    EXPECT_GE(result_.errorLine, 10);  // the nets begin on line 10 and on
  }
  std::string sections;
  for (int i = 0; i < 27; ++i) sections += "   UNUSED CLASS=1\r\n";
  EXPECT_EQ(Import(Sheet("*COMP PACKAGE \"U1\" \"7400\"\r\n" + sections)), nullptr);
  EXPECT_EQ(result_.errorCode, 15);
  EXPECT_EQ(AsciiImportErrorText(9), "Wire starts and ends at same junction.  Not allowed!");
}

// The text of an imported sheet reads back to the same text: the writer's
// golden files and the nets fixture, imported, written, imported and written
// again. (The first import puts a hand-made sheet into the form the import
// builds: junctions of two wires joined, a bus entry given its corner,
// components in the file's order.) Every target keeps its text sizes.
TEST_F(SchematicAsciiImportTest, AnImportedSheetWritesAndReadsBackToTheSameText) {
  struct Case {
    const char* file;
    int32_t version;
    bool reduce;
  } cases[] = {{"small_816.ASC", kAsciiVersion33, false}, {"small_832.ASC", kAsciiVersion34, false},
               {"small_864.ASC", kAsciiVersion36, false}, {"small_864_reduced.ASC", kAsciiVersion36, true},
               {"nets.ASC", kAsciiVersion36, false},      {"nets.ASC", kAsciiVersion36, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    AsciiExportOptions options;
    options.version = c.version;
    options.reduceElements = c.reduce;
    std::string text =
        testing_platform::ReadWholeFile(testing_platform::FixturePath(std::string("schematic_ascii/") + c.file));
    std::vector<std::string> written;
    for (int round = 0; round < 3; ++round) {
      SheetRecord* sheet = Import(text);
      ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine << "\n"
                                << text;
      ASSERT_EQ(FormatSchematicAscii(sheet, options, &text), noErr);
      written.push_back(text);
    }
    EXPECT_EQ(written[2], written[1]) << FirstDifference(written[2], written[1]);
  }
}

// Every net of a sheet with the pins it holds, each pin named by its
// component's id and its place in the component ("NET: 3@0,10 ..."), so
// that a pin that changed its number still counts as the same pin.
std::map<std::string, std::multiset<std::string>> NetPins(SheetRecord* sheet) {
  std::map<std::string, std::multiset<std::string>> nets;
  for (SheetNet* n = sheet->firstNet; n; n = n->next) {
    unsigned char name[256];
    GetSheetNetName(n, sheet->namePool, name);
    auto& pins = nets[PStrToString(name)];
    for (const SheetNetNode* node = n->firstNode; node; node = node->next) {
      if (!IsPinNode(node) || !node->component) continue;
      const Point at = node->component->stored.position;
      pins.insert(std::to_string(node->component->stored.componentId) + "@" +
                  std::to_string(node->stored.position.h - at.h) + "," +
                  std::to_string(node->stored.position.v - at.v));
    }
  }
  return nets;
}

// An export read back keeps every connection, also of pins that carry no
// pin-number text: each sheet written in both forms (shared definitions or
// not), imported, and every net compared pin by pin.
TEST_F(SchematicAsciiImportTest, EveryNetKeepsItsPinsThroughAnExport) {
  struct Row {
    const char* shows;
    SheetRecord* (*build)();
  } rows[] = {
      {"four-pin parts without pin-number texts, global nets on pin 3",
       [] { return design_test::BuildPairedSheet(1, 20); }},
      {"global nets on the last pin, the pins' numbers out of their drawn order",
       [] {
         design_test::DesignSheet d;
         SheetComponent* a = d.Part("U1", "QUAD", {4, 2, 3, 1});
         SheetComponent* b = d.Part("U2", "QUAD", {4, 2, 3, 1});
         d.Net("N1", {{a, 1}, {b, 2}});
         d.Net("G", {{a, 4}, {b, 4}}, true);
         d.Net("N3", {{a, 3}});
         return d.sheet;
       }},
      {"two parts drawn alike in another order share a decal",
       [] {
         design_test::DesignSheet d;
         SheetComponent* a = d.PartAt(Point{100, 100}, "U1", "DUAL", {1, 2});
         SheetComponent* b = d.PartAt(Point{300, 100}, "U2", "DUAL", {1, 2});
         // b's NODEs listed the other way round: the same drawing.
         SheetElement* first = b->firstElement;
         b->firstElement = first->next;
         first->next = nullptr;
         b->firstElement->next = first;
         b->lastElement = first;
         d.Net("G", {{a, 2}, {b, 2}}, true);
         d.Net("N", {{a, 1}, {b, 1}});
         return d.sheet;
       }},
      {"pin-number texts beside pins without one, a text that is another pin's number, a text twice",
       [] {
         design_test::DesignSheet d;
         SheetComponent* a = d.Part("U1", "MIX", {1, 2, 3, 4, 5});
         SheetComponent* b = d.Part("U2", "MIX", {1, 2, 3, 4, 5});
         for (SheetComponent* c : {a, b}) {
           d.PinText(c, 1, "1", true);
           d.PinText(c, 3, "2", true);  // pin 2 has no text: named "#2"
           d.PinText(c, 4, "A", true);
           d.PinText(c, 5, "a", true);  // the reader finds pin 4 by "a"
         }
         d.Net("N2", {{a, 2}, {b, 2}});
         d.Net("N3", {{a, 3}, {b, 3}});
         d.Net("N5", {{a, 5}, {b, 5}});
         d.Net("G", {{a, 4}, {b, 1}}, true);
         return d.sheet;
       }},
  };
  for (const Row& row : rows) {
    for (bool reduce : {false, true}) {
      SCOPED_TRACE(std::string(row.shows) + (reduce ? ", shared definitions" : ""));
      SheetRecord* original = row.build();
      made_.push_back(original);
      AsciiExportOptions options;
      options.version = kAsciiVersion36;
      options.reduceElements = reduce;
      std::string text;
      ASSERT_EQ(FormatSchematicAscii(original, options, &text), noErr);
      SheetRecord* sheet = Import(text);
      ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine << "\n"
                                << text;
      const auto want = NetPins(original), got = NetPins(sheet);
      EXPECT_EQ(got, want) << text;
      for (const auto& [name, pins] : want) EXPECT_FALSE(pins.empty()) << name;
    }
  }
}

}  // namespace

namespace {

// A four-pin part whose pins have no pin-number text, as other writers make
// them: every wire end names a pin "" of it. Pins 1 to 4 stand on its left
// side, one below the other (at 100, 110, 120 and 130 when placed at
// [100,100]), their far ends inside the body.
std::string QuadWithoutPinNumbers(const std::string& nets) {
  return "*DECAL (1) \"QUAD\" RECT [10,-5,40,35]\r\n"
         "  NODE [0,0] [10,0]\r\n  NODE [0,10] [10,10]\r\n  NODE [0,20] [10,20]\r\n  NODE [0,30] [10,30]\r\n"
         "*COMP \"U1\" DECAL=1 [100,100] INDEX=1\r\n" +
         nets;
}

// The pin numbers of the component's pins in the net, from the pins' points.
std::set<int16_t> PinsInNet(const SheetNet* net, const SheetComponent* c) {
  std::set<int16_t> pins;
  for (const SheetNetNode* n = net ? net->firstNode : nullptr; n; n = n->next) {
    if (!IsPinNode(n) || n->component != c) continue;
    for (const SheetElement* e = c->firstElement; e; e = e->next)
      if (e->head.kind == kElementNode && e->head.points[0].h == n->stored.position.h &&
          e->head.points[0].v == n->stored.position.v)
        pins.insert(SheetElementData(e)[kNodePinNumber]);
  }
  return pins;
}

// The line (from 1) of the text where what begins.
int32_t LineOf(const std::string& text, const std::string& what) {
  const size_t at = text.find(what);
  return at == std::string::npos ? 0 : int32_t(std::count(text.begin(), text.begin() + long(at), '\n')) + 1;
}

// Wire ends that name a pin "" of a part with four such pins: the pin whose
// point the wire's neighbouring junction or corner lines up with (and not
// back through the part) is taken, else the first pin no wire holds yet; in
// each case the import says which pin it took of which part, on which line.
// On the former code every end took the first free pin: 1, 2 and 3 here.
TEST_F(SchematicAsciiImportTest, AnAmbiguousPinIsTakenWhereTheWireLinesUpAndTold) {
  const std::string a = "  (J:1) (1:\"\")";
  const std::string b = "  (J:1) (\"U1\":\"\")";
  const std::string c = "  (1:\"\") [70,95] [70,60] (UNTERMINATED)";
  const std::string text =
      Sheet(QuadWithoutPinNumbers("*NET \"A\" JUNCTION (1) [50,130]\r\n" + a +
                                  "\r\n  (J:1) [50,180] (UNTERMINATED)\r\n  (J:1) [20,130] (UNTERMINATED)\r\n"
                                  "*NET \"B\" JUNCTION (1) [50,110]\r\n" +
                                  b +
                                  "\r\n  (J:1) [50,60] (UNTERMINATED)\r\n  (J:1) [20,110] (UNTERMINATED)\r\n"
                                  "*NET \"C\"\r\n" +
                                  c));
  SheetRecord* sheet = Import(text);
  ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine;
  SheetComponent* u1 = FindSheetComponentById(sheet->firstComponent, 1);
  ASSERT_NE(u1, nullptr);
  EXPECT_EQ(PinsInNet(NetNamed("A"), u1), (std::set<int16_t>{4})) << "level with the junction";
  EXPECT_EQ(PinsInNet(NetNamed("B"), u1), (std::set<int16_t>{2})) << "level with the junction";
  EXPECT_EQ(PinsInNet(NetNamed("C"), u1), (std::set<int16_t>{1})) << "nothing lines up: the first free";
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet), "");
  const std::string took = "pin \"\" of U1 (component 1) may be any of its 4 pins without a pin number; took pin ";
  EXPECT_EQ(result_.notes,
            (std::vector<std::string>{
                "line " + std::to_string(LineOf(text, a)) + ": " + took + "4, which the wire lines up with",
                "line " + std::to_string(LineOf(text, b)) + ": " + took + "2, which the wire lines up with",
                "line " + std::to_string(LineOf(text, c)) + ": " + took + "1, the first no wire held"}));
}

// A junction level with two of the pins, one of them behind the part (its
// wire would cross the part to reach it): the pin on the junction's side is
// taken. A pin "" of a part with one pin without a pin-number text, and
// pins named by their numbers, are no guess and are not told of.
TEST_F(SchematicAsciiImportTest, APinBehindThePartDoesNotLineUpAndClearPinsAreNotTold) {
  const std::string twoSides =
      "*DECAL (1) \"DUAL\" RECT [10,-5,40,5]\r\n  NODE [0,0] [10,0]\r\n  NODE [50,0] [40,0]\r\n"
      "*DECAL (2) \"ONE\" RECT [10,-5,40,5]\r\n  NODE [0,0] [10,0] PINNUMBER [2,-4] \"A\"\r\n  NODE [50,0] [40,0]\r\n"
      "*COMP \"D1\" DECAL=1 [100,100] INDEX=1\r\n*COMP \"D2\" DECAL=2 [100,200] INDEX=2\r\n"
      "*NET \"R\" JUNCTION (1) [200,100]\r\n  (J:1) (1:\"\")\r\n  (J:1) [200,140] (UNTERMINATED)\r\n"
      "*NET \"S\" (2:\"\") [200,200] (UNTERMINATED)\r\n*NET \"SA\" (2:\"A\") [60,200] (UNTERMINATED)\r\n"
      "*NET \"T\" (1:\"#1\") [60,100] (UNTERMINATED)";
  SheetRecord* sheet = Import(Sheet(twoSides));
  ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine;
  EXPECT_EQ(PinsInNet(NetNamed("R"), FindSheetComponentById(sheet->firstComponent, 1)), (std::set<int16_t>{2}));
  EXPECT_EQ(PinsInNet(NetNamed("S"), FindSheetComponentById(sheet->firstComponent, 2)), (std::set<int16_t>{2}));
  EXPECT_EQ(PinsInNet(NetNamed("SA"), FindSheetComponentById(sheet->firstComponent, 2)), (std::set<int16_t>{1}));
  EXPECT_EQ(PinsInNet(NetNamed("T"), FindSheetComponentById(sheet->firstComponent, 1)), (std::set<int16_t>{1}));
  ASSERT_EQ(result_.notes.size(), 1u) << testing::PrintToString(result_.notes);
  EXPECT_NE(result_.notes[0].find("pin \"\" of D1 (component 1) may be any of its 2 pins without a pin number; took "
                                  "pin 2, which the wire lines up with"),
            std::string::npos)
      << result_.notes[0];
}

// Two four-pin parts whose pins have no pin-number text (their connection
// points on one vertical line, each pin reaching 10 to the right), U2 200 to
// the right of U1, wired pin to pin: each wire leaves its pin level with it,
// from U1 across the pin's far end, to a corner or a junction between the
// parts. Each end takes the pin its wire lines up with, whichever way the
// wire leaves it, and the net list joins the pins the drawing shows. On the
// former code only wires leaving a pin outward lined up: U1's ends took the
// first pins no wire held (GND on pin 1, N3 on 2, N2 on 3, N1 on 4).
TEST_F(SchematicAsciiImportTest, AWireLevelWithOnePinTakesItWhicheverWayItLeaves) {
  const std::string text =
      Sheet(QuadWithoutPinNumbers("*COMP \"U2\" DECAL=1 [300,100] INDEX=2\r\n"
                                  "*NET \"GND\" JUNCTION (1) [200,130]\r\n  (J:1) (1:\"\")\r\n  (J:1) (2:\"\")\r\n"
                                  "  (J:1) [200,180] (UNTERMINATED)\r\n"
                                  "*NET \"N3\" (1:\"\") [200,120] (2:\"\")\r\n"
                                  "*NET \"N2\" (1:\"\") [200,110] (2:\"\")\r\n"
                                  "*NET \"N1\" (1:\"\") [200,100] (2:\"\")"));
  SheetRecord* sheet = Import(text);
  ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine;
  EXPECT_EQ(report_test::BoardNetListOf(sheet),
            "NET LIST\tDESIGN.SCM\t1\tA\r\n"
            "GND\tU1\t4\r\n\tU2\t4\r\n"
            "N1\tU1\t1\r\n\tU2\t1\r\n"
            "N2\tU1\t2\r\n\tU2\t2\r\n"
            "N3\tU1\t3\r\n\tU2\t3\r\n"
            "/END.\r\n");
  EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet), "");
  ASSERT_EQ(result_.notes.size(), 8u) << testing::PrintToString(result_.notes);
  for (size_t i = 0; i < result_.notes.size(); ++i) {
    EXPECT_NE(result_.notes[i].find("which the wire lines up with"), std::string::npos) << result_.notes[i];
    EXPECT_EQ(result_.noteKinds[i], "pin \"\" taken where the wire lines up");
  }
}

// A net whose wires fall into pieces that do not meet is split, each piece
// split off taking a name of its own (the nets are joined by their names
// only through buses, bridges and net symbols); the import says which net
// was split into which. A net in one piece says nothing.
TEST_F(SchematicAsciiImportTest, ANetInSeparatePiecesIsSplitAndTold) {
  const std::string head = "*NET \"GND\"";
  const std::string text = Sheet(QuadWithoutPinNumbers(
      head +
      " (1:\"#1\") [60,100] (UNTERMINATED)\r\n  (1:\"#3\") [60,120] (UNTERMINATED)\r\n"
      "  (1:\"#4\") [60,130] [60,160] (UNTERMINATED)\r\n*NET \"ONE\" (1:\"#2\") [60,110] [30,110] (UNTERMINATED)"));
  SheetRecord* sheet = Import(text);
  ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine;
  std::vector<std::string> names;
  for (SheetNet* n : Nets()) {
    unsigned char name[256];
    GetSheetNetName(n, sheet->namePool, name);
    names.push_back(PStrToString(name));
  }
  ASSERT_EQ(names.size(), 4u) << testing::PrintToString(names);
  SheetComponent* u1 = FindSheetComponentById(sheet->firstComponent, 1);
  EXPECT_EQ(PinsInNet(NetNamed("ONE"), u1), (std::set<int16_t>{2}));
  ASSERT_NE(NetNamed("GND"), nullptr);
  std::vector<std::string> pieces;
  std::set<int16_t> all = PinsInNet(NetNamed("GND"), u1);
  for (const std::string& name : names)
    if (name != "GND" && name != "ONE") {
      pieces.push_back(name);
      const std::set<int16_t> pins = PinsInNet(NetNamed(name), u1);
      EXPECT_EQ(pins.size(), 1u) << name;
      all.insert(pins.begin(), pins.end());
    }
  EXPECT_EQ(PinsInNet(NetNamed("GND"), u1).size(), 1u);
  EXPECT_EQ(all, (std::set<int16_t>{1, 3, 4}));
  ASSERT_EQ(pieces.size(), 2u);
  ASSERT_EQ(result_.notes.size(), 1u) << testing::PrintToString(result_.notes);
  EXPECT_EQ(result_.notes[0], "line " + std::to_string(LineOf(text, head)) +
                                  ": net \"GND\" is in 3 pieces that do not meet; split into GND, " + pieces[0] + ", " +
                                  pieces[1]);
}

}  // namespace

namespace {

// Parts P1 to P5 of one pin each, the pin's connection point at the part's
// position and its line reaching 10 up: P1, P2 and P3 along y 100 at x 100,
// 200 and 300, P4 and P5 below P1 at y 200 and 300.
std::string OnePinParts(const std::string& nets) {
  return "*DECAL (1) \"PIN\"\r\n NODE [0,0] [0,-10]\r\n  PINNUMBER [3,-5] \"1\"\r\n"
         "*COMP \"P1\" DECAL=1 [100,100] INDEX=1\r\n*COMP \"P2\" DECAL=1 [200,100] INDEX=2\r\n"
         "*COMP \"P3\" DECAL=1 [300,100] INDEX=3\r\n*COMP \"P4\" DECAL=1 [100,200] INDEX=4\r\n"
         "*COMP \"P5\" DECAL=1 [100,300] INDEX=5\r\n" +
         nets;
}

// A pin or a junction that lies inside a wire of its own net (not at its
// end) is joined to the net there, through a junction on that point: a pin
// the editor let a drag leave on its net's wire, a pin other programs
// daisy-chain, a junction holding up to four wires. The net list joins the
// pins the drawing shows, and so does the sheet written and read again. Before,
// the rows of a pin holding a wire, of a PIN record's pin and of a junction
// of four slanting wires stopped with error 17, "Out of memory." (shown as
// "There is not enough memory."). A fifth wire at a junction (or a wire back
// to the junction it starts from, when that holds another) splits the
// junction's first wire there, as a second wire at a pin does; before, these
// rows stopped with error 9, "Wire starts and ends at same junction.".
TEST_F(SchematicAsciiImportTest, APinOrJunctionInsideAWireOfItsNetIsJoinedThere) {
  const std::string p123 = "N\tP1\t1\r\n\tP2\t1\r\n\tP3\t1\r\n";
  const std::string p134 = "N\tP1\t1\r\n\tP3\t1\r\n\tP4\t1\r\n";
  const std::string level = "*NET \"N\" (1:\"1\") [300,100] (3:\"1\")\r\n";
  // A junction at (200, 200) of four wires, to P2 to P5.
  const std::string star =
      "*NET \"N\" JUNCTION (1) [200,200]\r\n  (J:1) (2:\"1\")\r\n  (J:1) [300,200] (3:\"1\")\r\n"
      "  (J:1) (4:\"1\")\r\n  (J:1) [200,300] (5:\"1\")\r\n";
  const std::string p2345 = "N\tP2\t1\r\n\tP3\t1\r\n\tP4\t1\r\n\tP5\t1\r\n";
  // A junction at (200, 100) on the level wire from P1 to P3, wired to P4.
  const std::string junction =
      "*NET \"N\" JUNCTION (1) [200,100]\r\n  (1:\"1\") [300,100] (3:\"1\")\r\n"
      "  (J:1) [200,200] (4:\"1\")\r\n";
  struct Row {
    const char* what;
    std::string net;
    std::string listed;  // the nets of the net list
  } rows[] = {
      {"a wired pin in the middle of a level wire", level + "  (2:\"1\") [200,60] (UNTERMINATED)", p123},
      {"a PIN record's pin in the middle of a level wire", level + "  PIN (2:\"1\")", p123},
      {"a wired pin in the middle of an upright wire",
       "*NET \"N\" (1:\"1\") [100,300] (5:\"1\")\r\n  (4:\"1\") [60,200] (UNTERMINATED)",
       "N\tP1\t1\r\n\tP4\t1\r\n\tP5\t1\r\n"},
      {"a wired pin at a corner",
       "*NET \"N\" (1:\"1\") [200,100] [200,300] (5:\"1\")\r\n  (2:\"1\") [200,60] (UNTERMINATED)",
       "N\tP1\t1\r\n\tP2\t1\r\n\tP5\t1\r\n"},
      {"a PATH run through a pin, as a daisy chain is written",
       "*NET \"N\"\r\n  PATH [100,100] [300,100]\r\n  PIN (1:\"1\")\r\n  PIN (2:\"1\")\r\n  PIN (3:\"1\")", p123},
      {"a junction of one further wire", junction, p134},
      {"a junction of four wires",
       junction + "  (J:1) [200,60] (UNTERMINATED)\r\n  (J:1) [150,100] (UNTERMINATED)\r\n"
                  "  (J:1) [250,100] (UNTERMINATED)",
       p134},
      {"a junction of four slanting wires",
       "*NET \"N\" JUNCTION (1) [200,100]\r\n  (1:\"1\") [300,100] (3:\"1\")\r\n  (J:1) [100,200] (4:\"1\")\r\n"
       "  (J:1) [220,80] (UNTERMINATED)\r\n  (J:1) [180,80] (UNTERMINATED)\r\n  (J:1) [220,120] (UNTERMINATED)",
       p134},
      {"a fifth wire at a junction", star + "  (J:1) [250,250] (UNTERMINATED)", p2345},
      {"a fifth and a sixth wire at a junction, the sixth to a pin",
       star + "  (J:1) [250,250] (UNTERMINATED)\r\n  (J:1) [150,150] [100,150] (1:\"1\")",
       "N\tP1\t1\r\n\tP2\t1\r\n\tP3\t1\r\n\tP4\t1\r\n\tP5\t1\r\n"},
      {"a fifth wire at a junction that is its other end too", star + "  (J:1) [250,250] [150,250] (J:1)", p2345},
      {"a wire from a junction back to itself past its other wire",
       "*NET \"N\" JUNCTION (1) [200,200]\r\n  (J:1) (2:\"1\")\r\n  (J:1) [250,200] [250,250] [200,250] (J:1)",
       "N\tP2\t1\r\n"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    std::string text = Sheet(OnePinParts(row.net));
    const std::string listed = "NET LIST\tDESIGN.SCM\t1\tA\r\n" + row.listed + "/END.\r\n";
    for (int round = 0; round < 3; ++round) {
      SheetRecord* sheet = Import(text);
      ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine << "\n"
                                << text;
      EXPECT_EQ(report_test::BoardNetListOf(sheet), listed) << round;
      EXPECT_EQ(sheet_fixture::CheckNormalForm(sheet), "");
      ASSERT_EQ(FormatSchematicAscii(sheet, AsciiExportOptions{}, &text), noErr);
    }
  }
}

// A net the import cannot build (here five slanting PATHs meet at one point,
// more than a junction holds, and none leaves it straight to make room
// beside it) stops the import with what is wrong at the net's head line,
// not as a lack of memory.
TEST_F(SchematicAsciiImportTest, ANetThatCannotBeBuiltIsToldAtItsHeadNotAsMemory) {
  const std::string head = "*NET \"FAN\"";
  const std::string text =
      Sheet(OnePinParts(head +
                        "\r\n  PATH [200,200] [210,210]\r\n  PATH [200,200] [190,210]\r\n  PATH [200,200] [210,190]\r\n"
                        "  PATH [200,200] [190,190]\r\n  PATH [200,200] [220,230]\r\n*NET \"OTHER\" PIN (1:\"1\")"));
  EXPECT_EQ(Import(text), nullptr);
  EXPECT_EQ(result_.errorCode, kAsciiImportJunctionFull);
  EXPECT_EQ(AsciiImportErrorText(result_.errorCode),
            "More wires of the net meet at one point than a junction can hold.");
  EXPECT_EQ(result_.errorLine, LineOf(text, head));
  EXPECT_EQ(result_.errorLineText, head);
}

// A sheet that runs past a limit of the records stops with what ran out and
// where, not as a lack of memory (as it did before): bus segment numbers,
// at the segment that found none; a net whose PATHs chain into a run of more
// points than a wire holds, at the net's head.
TEST_F(SchematicAsciiImportTest, ALimitRunOutIsToldByWhatRanOutNotAsMemory) {
  std::string bus = "*BUS \"WIDE\"";
  for (int i = 0; i <= kMaxSixteenBitNumber; ++i)
    bus += std::string(i ? "," : "") + "\r\n   [" + std::to_string(i % 100 * 10) + "," + std::to_string(i / 100 * 10) +
           "] [" + std::to_string(i % 100 * 10 + 5) + "," + std::to_string(i / 100 * 10) + "]";
  // A staircase of single steps, a thousand points to a PATH, each PATH
  // going on from where the one before ends.
  const std::string head = "*NET \"STAIRS\"";
  std::string stairs = head;
  for (int i = 0; i <= kMaxSixteenBitNumber; ++i) {
    if (i % 1000 == 0)
      stairs += std::string("\r\n  PATH") +
                (i ? " [" + std::to_string((i - 1 + 1) / 2) + "," + std::to_string((i - 1) / 2) + "]" : std::string());
    stairs += " [" + std::to_string((i + 1) / 2) + "," + std::to_string(i / 2) + "]";
  }
  struct Row {
    const char* what;
    std::string body;
    int16_t code;
    std::string line;  // the text of the line told
    const char* message;
  } rows[] = {
      {"bus segment numbers", bus, kAsciiImportTooManyBusSegments, "[670,3270] [675,3270]",
       "The sheet has more bus segments than can be numbered (32767)."},
      {"a chained path's points", stairs, kAsciiImportPathTooLong, head,
       "The net's paths join into a run of more points than a wire can hold (32767)."},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    const std::string text = Sheet(row.body);
    EXPECT_EQ(Import(text), nullptr);
    EXPECT_EQ(result_.errorCode, row.code) << AsciiImportErrorText(result_.errorCode);
    EXPECT_EQ(AsciiImportErrorText(result_.errorCode), row.message);
    EXPECT_EQ(result_.errorLine, LineOf(text, row.line));
    EXPECT_NE(result_.errorLineText.find(row.line), std::string::npos) << result_.errorLineText;
  }
}

}  // namespace

namespace {

// A sheet of twelve one-pin parts on a grid of 60 (pins reaching up), each
// pin in one of three nets, written as other programs write nets: junctions
// at random points of a grid of 30, and wires of one corner from each pin
// and junction of the net to another or to an open end, a few more at
// random, and now and then four more from a junction to open ends. Pins and
// junctions often lie inside wires of their own net.
std::string RandomWiredSheet(std::mt19937& random) {
  auto pick = [&](int n) { return int(random() % uint32_t(n)); };
  auto at = [](std::pair<int, int> p) { return "[" + std::to_string(p.first) + "," + std::to_string(p.second) + "]"; };
  std::string text = "*DECAL (1) \"PIN\"\r\n NODE [0,0] [0,-10]\r\n  PINNUMBER [3,-5] \"1\"\r\n";
  std::vector<std::pair<int, int>> pins;
  for (int i = 0; i < 12; ++i) {
    pins.emplace_back(100 + 60 * (i % 4), 100 + 60 * (i / 4));
    text += "*COMP \"P" + std::to_string(i + 1) + "\" DECAL=1 " + at(pins.back()) + " INDEX=" + std::to_string(i + 1) +
            "\r\n";
  }
  std::vector<int> netOf(pins.size());
  for (int& net : netOf) net = pick(3);
  for (int net = 0; net < 3; ++net) {
    // The net's ends: its pins, then its junctions.
    std::vector<std::pair<std::string, std::pair<int, int>>> ends;
    for (size_t i = 0; i < pins.size(); ++i)
      if (netOf[i] == net) ends.push_back({"(" + std::to_string(i + 1) + ":\"1\")", pins[i]});
    if (ends.empty()) continue;
    text += "*NET \"N" + std::to_string(net) + "\"";
    for (int j = 1, junctions = pick(3); j <= junctions; ++j) {
      const std::pair<int, int> p{100 + 30 * pick(7), 100 + 30 * pick(5)};
      text += " JUNCTION (" + std::to_string(j) + ") " + at(p);
      ends.push_back({"(J:" + std::to_string(j) + ")", p});
    }
    text += "\r\n";
    const int count = int(ends.size());
    for (int w = 0, wires = count + pick(3); w < wires; ++w) {
      const auto& from = ends[size_t(w < count ? w : pick(count))];
      const int other = pick(count);
      const bool open = pick(4) == 0 || ends[size_t(other)].first == from.first;
      const std::pair<int, int> to =
          open ? std::pair<int, int>{100 + 30 * pick(7), 100 + 30 * pick(5)} : ends[size_t(other)].second;
      const std::pair<int, int> corner = pick(2) ? std::pair<int, int>{from.second.first, to.second}
                                                 : std::pair<int, int>{to.first, from.second.second};
      text += "  " + from.first + " " + at(corner) + " " +
              (open ? at(to) + " (UNTERMINATED)" : ends[size_t(other)].first) + "\r\n";
    }
    // Now and then a junction met by five wires or more.
    if (ends.back().first.rfind("(J:", 0) == 0 && pick(3) == 0)
      for (int w = 0; w < 4; ++w) {
        const std::pair<int, int> to{100 + 30 * pick(7), 100 + 30 * pick(5)};
        if (to == ends.back().second) continue;
        text += "  " + ends.back().first + " " + at({ends.back().second.first, to.second}) + " " + at(to) +
                " (UNTERMINATED)\r\n";
      }
  }
  return text;
}

// Generated sheets whose pins and junctions lie inside wires of their nets
// never stop the import with the memory error (on the former code nearly
// every one did), nor where five wires or more meet at a junction (before,
// "Wire starts and ends at same junction."): each sheet reads, and writes
// and reads back with the same net list.
TEST_F(SchematicAsciiImportTest, GeneratedSheetsReadWithoutTheMemoryErrorAndReadBack) {
  std::mt19937 random(7);
  for (int round = 0; round < 200; ++round) {
    const std::string text = Sheet(RandomWiredSheet(random));
    SCOPED_TRACE(text);
    SheetRecord* sheet = Import(text);
    ASSERT_NE(sheet, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine;
    const std::string listed = report_test::BoardNetListOf(sheet);
    std::string written;
    ASSERT_EQ(FormatSchematicAscii(sheet, AsciiExportOptions{}, &written), noErr);
    SheetRecord* again = Import(written);
    ASSERT_NE(again, nullptr) << AsciiImportErrorText(result_.errorCode) << " line " << result_.errorLine << "\n"
                              << written;
    EXPECT_EQ(report_test::BoardNetListOf(again), listed);
  }
}

}  // namespace
