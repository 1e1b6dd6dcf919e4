// The import of first-generation ("Ply-1") designs: files made here, replayed
// through the creation of single elements, texts and labels; the tool
// settings each kind takes; and the open dialog of the File menu.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/database/connectivity/NetStore.h"
#include "board/database/files/FirstGenImport.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignRunState.h"
#include "board/editing/texts/PadTexts.h"
#include "board/footprints/creation/FirstGenCreation.h"
#include "board/shell/settings/GeneratorSettings.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "platform/draw/Fonts.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/ui/FileDialogs.h"
#include "tests/board/support/DesignFileSupport.h"

namespace {

struct Record {
  int16_t p1 = 0, p2 = 0, p3 = 0, p4 = 0, p5 = 0;
  int16_t kind = 0;  // as stored: the tool is kind + 1 (high byte before 810)
  Point first{0, 0};
  Point second{0, 0};
};

struct FileParts {
  uint16_t version = 816;
  std::vector<Record> layers[kFirstGenLayerCount];
  std::vector<FirstGenText> texts;  // version 816 on
  std::string labels;
  std::vector<FirstGenLabel> labelRecords;  // before 816
  std::string settingsBlock;                // version 1024 on
};

std::string RawBytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }

std::string MakeFile(const FileParts& f) {
  FirstGenHeader h{};
  h.version = f.version;
  h.labelBytes = uint16_t(f.labels.size());
  h.textCount = uint16_t(f.version >= kFirstGenTextsVersion ? f.texts.size() : f.labelRecords.size());
  for (int l = 0; l < kFirstGenLayerCount; ++l) h.recordCounts[l] = uint16_t(f.layers[l].size());
  std::string out = RawBytes(&h, sizeof h);
  for (const auto& layer : f.layers)
    for (const Record& r : layer) {
      FirstGenRecord rec{};
      int16_t p[5] = {r.p1, r.p2, r.p3, r.p4, r.p5};
      std::memcpy(rec.param, p, sizeof p);
      rec.kind = r.kind;
      rec.first = r.first;
      rec.second = r.second;
      out += RawBytes(&rec, sizeof rec);
    }
  if (f.version >= kFirstGenTextsVersion) {
    for (const FirstGenText& t : f.texts) out += RawBytes(&t, sizeof t);
    out += f.labels;
  } else {
    for (const FirstGenLabel& l : f.labelRecords) out += RawBytes(&l, sizeof l);
  }
  out += f.settingsBlock;
  return out;
}

// A record of the tool (kind + 1 stored as it is from version 810 on).
Record Tool(int16_t tool, Point first, Point second = {0, 0}) {
  Record r;
  r.kind = int16_t(tool - 1);
  r.first = first;
  r.second = second;
  return r;
}

std::vector<DesignObject> FirstGenObjects(DesignRecord* g) {
  std::vector<DesignObject> out;
  for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next) out.push_back(*HandleAs<DesignObject>(h));
  return out;
}

DesignElement FirstElement(const DesignObject& o) { return HandleAs<DesignElement>(o.elements)[0]; }

class FirstGenImportTest : public DesignFileTest {
 protected:
  void SetUp() override {
    DesignFileTest::SetUp();
    gFirstGenTools = FirstGenToolSettings();
    InstallFirstGenCreation();
  }
  void TearDown() override {
    gDatabaseHooks.firstGenCreate = nullptr;
    gFirstGenTools = FirstGenToolSettings();
    DesignFileTest::TearDown();
  }
  // Imports the file through the File menu's entry; the new design.
  DesignRecord* Import(const FileParts& parts, const std::string& name = "board.PLY") {
    Write(name, MakeFile(parts));
    FSSpec spec = Spec(name);
    DesignRecord* before = gCurrentDesign;
    EXPECT_TRUE(ImportFirstGenMenu(&spec));
    return gCurrentDesign != before ? gCurrentDesign : nullptr;
  }
};

TEST_F(FirstGenImportTest, EmptyFileGivesAnEmptyDesignNamedAfterTheFile) {
  FileParts parts;
  parts.version = 809;
  DesignRecord* g = Import(parts, "EMPTY.PLY");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(PStrToString(g->name), "EMPTY.PLY");
  EXPECT_EQ(+(g->objectListHead), 0u);
  EXPECT_EQ(g->textListHead, nullptr);
  EXPECT_TRUE(BitTst(g->designFlags, 0));  // modified
  EXPECT_EQ(g->snapToGridFlag, 1);         // switched on again
  EXPECT_EQ(g->viewOrigin.h, 0);
  EXPECT_EQ(g->viewOrigin.v, 0);
  EXPECT_TRUE(DefaultHookErrorCodes().empty());
}

TEST_F(FirstGenImportTest, KindInTheHighByteBeforeVersion810) {
  FileParts parts;
  parts.version = 809;
  Record line;
  line.kind = 0x0600;  // 6 in the high byte: tool 7, a line
  line.p3 = 12;        // its width
  line.first = Point{100, 200};
  line.second = Point{0, 300};  // the extent
  parts.layers[3].push_back(line);
  DesignRecord* g = Import(parts);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(+(g->toolLineWidth), 12);
  auto objects = FirstGenObjects(g);
  ASSERT_EQ(objects.size(), 1u);
  ASSERT_EQ(objects[0].elementCount, 1);
  DesignElement e = FirstElement(objects[0]);
  EXPECT_EQ(e.kind, 7);
  EXPECT_EQ(e.layer, 3);
  EXPECT_EQ(e.param[0], 12);
  EXPECT_EQ(e.param[1], 300);
  EXPECT_EQ(e.param[2], 0);
  EXPECT_EQ(e.point.v, 100);
  EXPECT_EQ(e.point.h, 200);
  EXPECT_EQ(e.bounds.left, 200 - 7);
  EXPECT_EQ(e.bounds.right, 500 + 7);
  EXPECT_EQ(objects[0].number, 1);
  EXPECT_EQ(LoadLayerSet(objects[0].layers), LayerBit(3));
  EXPECT_EQ(LoadLayerSet(g->objectLayerSet), LayerBit(3));
}

TEST_F(FirstGenImportTest, SingleElementToolsCreateTheirElements) {
  struct Case {
    const char* what;
    Record record;
    int16_t kind;  // of the element, 0: nothing made
    Rect bounds;
    int16_t params[3];
  } cases[] = {
      {"round pad",
       [] {
         Record r = Tool(1, {500, 400});
         r.p1 = 60;
         r.p2 = 30;
         return r;
       }(),
       1,
       Rect{470, 370, 530, 430},
       {60, 30, 60}},
      {"oblong pad across",
       [] {
         Record r = Tool(2, {500, 400});
         r.p1 = 60;
         r.p2 = 30;
         return r;
       }(),
       2,
       Rect{470, 340, 530, 460},
       {60, 30, 120}},
      {"oblong pad along",
       [] {
         Record r = Tool(6, {500, 400});
         r.p1 = 61;
         r.p2 = 30;
         return r;
       }(),
       6,
       Rect{439, 370, 561, 431},
       {61, 30, 122}},
      {"slanted line runs left to right",
       [] {
         Record r = Tool(7, {500, 400}, {-50, -100});
         r.p3 = 10;
         return r;
       }(),
       7,
       Rect{444, 294, 506, 406},
       {10, 100, 50}},
      {"vertical line runs top to bottom",
       [] {
         Record r = Tool(7, {500, 400}, {-100, 0});
         r.p3 = 10;
         return r;
       }(),
       7,
       Rect{394, 394, 506, 406},
       {10, 0, 100}},
      {"rectangle",
       [] {
         Record r = Tool(8, {500, 400}, {-100, 200});
         r.p3 = 10;
         return r;
       }(),
       8,
       Rect{400, 400, 500, 600},
       {10, 200, 100}},
      {"oval",
       [] {
         Record r = Tool(17, {0, 0}, {30, 40});
         r.p3 = 5;
         return r;
       }(),
       17,
       Rect{0, 0, 30, 40},
       {5, 40, 30}},
      {"hole",
       [] {
         Record r = Tool(12, {100, 100});
         r.p1 = 40;
         return r;
       }(),
       12,
       Rect{79, 79, 121, 121},
       {40, 40, 0}},
      {"target",
       [] {
         Record r = Tool(18, {100, 100});
         r.p1 = 50;
         return r;
       }(),
       18,
       Rect{75, 75, 125, 125},
       {50, 1, 50}},
      {"rectangle thinner than its line",
       [] {
         Record r = Tool(8, {0, 0}, {5, 200});
         r.p3 = 10;
         return r;
       }(),
       0,
       {},
       {}},
      {"parameters kept at most 1500",
       [] {
         Record r = Tool(1, {2000, 2000});
         r.p1 = 3000;
         r.p2 = 30;
         return r;
       }(),
       1,
       Rect{1250, 1250, 2750, 2750},
       {1500, 30, 1500}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DefaultHookAlerts().clear();
    FileParts parts;
    parts.version = 900;
    parts.layers[2].push_back(c.record);
    DesignRecord* g = Import(parts);
    ASSERT_NE(g, nullptr);
    auto objects = FirstGenObjects(g);
    if (!c.kind) {
      EXPECT_TRUE(objects.empty());
      EXPECT_EQ(DefaultHookAlerts(), std::vector<std::string>{"Improper dimensioning!"});
      DisposeDesign(g);
      continue;
    }
    ASSERT_EQ(objects.size(), 1u);
    ASSERT_EQ(objects[0].elementCount, 1);
    DesignElement e = FirstElement(objects[0]);
    EXPECT_EQ(e.kind, c.kind);
    EXPECT_EQ(e.layer, 2);
    EXPECT_EQ(e.bounds.top, c.bounds.top);
    EXPECT_EQ(e.bounds.left, c.bounds.left);
    EXPECT_EQ(e.bounds.bottom, c.bounds.bottom);
    EXPECT_EQ(e.bounds.right, c.bounds.right);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(e.param[i], c.params[i]) << "parameter " << i + 1;
    EXPECT_EQ(objects[0].bounds.top, c.bounds.top);
    // FirstGenObjects with a pad (kinds 1 to 6) lose flag bit 2; others have it.
    EXPECT_EQ(BitTst(objects[0].flags, 2), c.kind > 6);
    EXPECT_TRUE(DefaultHookAlerts().empty());
    DisposeDesign(g);
  }
}

// The creation of the footprint code, recorded: what each record hands it.
struct Created {
  int16_t tool;
  int16_t layer;
  Point first, second;
  bool lineFlag;
  FirstGenToolSettings tools;
};
std::vector<Created> gCreated;
bool RecordCreation(DesignRecord* g, Point first, Point second, bool lineFlag, const FirstGenToolSettings& tools) {
  gCreated.push_back({DrawFields(g)->currentToolKind, DrawFields(g)->currentLayer, first, second, lineFlag, tools});
  return true;
}

TEST_F(FirstGenImportTest, EachKindSetsItsToolParameters) {
  gDatabaseHooks.firstGenCreate = RecordCreation;
  gCreated.clear();
  auto rec = [](int16_t tool, int16_t p1, int16_t p2, int16_t p3, int16_t p4, int16_t p5) {
    Record r = Tool(tool, {1000, 2000}, {10, 20});
    r.p1 = p1;
    r.p2 = p2;
    r.p3 = p3;
    r.p4 = p4;
    r.p5 = p5;
    return r;
  };
  FileParts parts;
  parts.version = 816;
  parts.layers[0] = {rec(9, 28, 300, 0, 8, 6),    // IC: p3 0 takes 50
                     rec(10, 28, 400, 55, 7, 7),  // second form: moved by p2
                     rec(21, 30, 200, 40, 5, 9), rec(24, 30, 200, 40, 5, 99), rec(15, 1, 35, 1, 8, 1),
                     rec(15, 1, 35, 1, 6, 1),    rec(19, 1, 33, 1, 25, 1),    rec(13, 1, 33, 1, 9, 1),
                     rec(25, 44, 1, 77, 3, 1),   rec(18, 66, 9, 9, 9, 9),     rec(12, 45, 9, 9, 9, 9)};
  // On layer index 1 the footprint kinds become 16 and change nothing.
  parts.layers[1] = {rec(9, 1, 1, 1, 1, 1), rec(20, 1, 1, 1, 1, 1)};
  DesignRecord* g = Import(parts);
  ASSERT_NE(g, nullptr);
  ASSERT_EQ(gCreated.size(), 13u);
  const Created* c = gCreated.data();
  // 9: hole p1, row spacing p2, pad width p3 (0 -> 50), pins p4, shape by p5, space 100.
  EXPECT_EQ(c[0].tool, 9);
  EXPECT_EQ(c[0].tools.padHole, 28);
  EXPECT_EQ(c[0].tools.icRowSpacing, 300);
  EXPECT_EQ(c[0].tools.icPadWidth, 50);
  EXPECT_EQ(c[0].tools.padWidth, 50);
  EXPECT_EQ(c[0].tools.icPinsPerRow, 8);
  EXPECT_EQ(c[0].tools.padShape, 4);
  EXPECT_EQ(c[0].tools.icPadSpace, 100);
  EXPECT_EQ(c[0].first.v, 1000);
  EXPECT_FALSE(c[0].lineFlag);
  // 10: the placement point's first coordinate moves by p2.
  EXPECT_EQ(c[1].first.v, 1400);
  EXPECT_EQ(c[1].first.h, 2000);
  EXPECT_EQ(c[1].tools.padShape, 2);
  EXPECT_EQ(c[1].tools.icPadSpace, 100);
  EXPECT_EQ(c[2].tools.icPadSpace, 70);
  EXPECT_EQ(c[2].tools.padShape, 5);
  EXPECT_EQ(c[3].tools.icPadSpace, 50);
  EXPECT_EQ(c[3].tools.padShape, 1);
  EXPECT_EQ(c[3].first.v, 1200);
  // 15: pad 65 from 8 leads, 55 below; leads and pins p4, hole p2.
  EXPECT_EQ(c[4].tools.padWidth, 65);
  EXPECT_EQ(c[4].tools.toLeads, 8);
  EXPECT_EQ(c[4].tools.padHole, 35);
  EXPECT_EQ(c[5].tools.padWidth, 55);
  // 19 sets the mirrored connector for its own record only.
  EXPECT_EQ(c[6].tools.padWidth, 55);
  EXPECT_EQ(c[6].tools.connectorPins, 25);
  EXPECT_EQ(c[6].tools.connectorMirrored, 1);
  EXPECT_EQ(c[7].tools.connectorMirrored, 0);
  EXPECT_EQ(c[7].tools.connectorPins, 9);
  // 25: package style p4, pad width p1, the second point's second coordinate p3.
  EXPECT_EQ(c[8].tools.smtPackageStyle, 3);
  EXPECT_EQ(c[8].tools.soicPadWidth, 44);
  EXPECT_EQ(c[8].second.h, 77);
  EXPECT_EQ(c[8].second.v, 10);
  EXPECT_TRUE(c[8].lineFlag);
  // 18: pad width p1, hole 0; 12: both p1.
  EXPECT_EQ(c[9].tools.padWidth, 66);
  EXPECT_EQ(c[9].tools.padHole, 0);
  EXPECT_EQ(c[10].tools.padWidth, 45);
  EXPECT_EQ(c[10].tools.padHole, 45);
  // Layer index 1: tool 16 with the settings as the last record left them.
  for (int i : {11, 12}) {
    EXPECT_EQ(c[i].tool, 16);
    EXPECT_EQ(c[i].layer, 1);
    EXPECT_EQ(c[i].tools.padWidth, 45);
    EXPECT_EQ(c[i].tools.icPinsPerRow, 5);
  }
  EXPECT_EQ(c[0].layer, 0);
}

TEST_F(FirstGenImportTest, FromVersion816TextRecordsSetTextSettingsAndTextsComeFromTheirSection) {
  FileParts parts;
  parts.version = 1030;
  Record setting = Tool(11, {50, 60});
  setting.p1 = 120;
  setting.p4 = 3;
  setting.p5 = 9000;
  parts.layers[4].push_back(setting);
  parts.labels = "R12VCC";
  FirstGenText t{};
  t.labelOffset = 3;
  t.lengthWord = 0xFC03;  // only the low 10 bits count
  t.objectNumber = 7;
  t.flags = 0x0400;  // bit 5
  t.further = 2;
  t.fontNumber = GetAppFont();
  t.size = 24;
  t.face = kFaceBold;
  t.bounds = Rect{10, 20, 40, 90};
  t.layer = 21;
  parts.texts.push_back(t);
  t.labelOffset = 0;
  t.lengthWord = 3;
  t.face = 0;
  parts.texts.push_back(t);
  t.labelOffset = 5;  // past the label bytes: no string
  t.lengthWord = 4;
  parts.texts.push_back(t);
  // The settings block is passed over.
  uint16_t marker = 1024;
  uint32_t length = 10;
  parts.settingsBlock = RawBytes(&marker, 2) + RawBytes(&length, 4) + "ABCD";

  DesignRecord* g = Import(parts);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(+(g->objectListHead), 0u);
  EXPECT_EQ(g->textSize, 120);
  EXPECT_EQ(g->textSettings[1], 9000);
  EXPECT_EQ(gFirstGenTools.textType, 9000);
  EXPECT_EQ(gFirstGenTools.textOption, 3);
  TextRecord* text = g->textListHead;
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(TextOf(text, g->labelPool), "VCC");
  EXPECT_EQ(text->stored.pinNode, -3);
  EXPECT_EQ(text->stored.objectIndex, 7);
  EXPECT_EQ(text->stored.reserved, 2);
  EXPECT_EQ(text->stored.layer, 21);
  EXPECT_EQ(text->stored.bounds.right, 90);
  EXPECT_EQ(text->stored.vectorLineWidth, 10);
  EXPECT_TRUE(BitTst(text->stored.flags, 5));
  ASSERT_NE(text->style, nullptr);
  EXPECT_EQ(text->style->size, 24);
  EXPECT_EQ(text->style->face, kFaceBold);
  EXPECT_EQ(TextOf(text->next, g->labelPool), "R12");
  EXPECT_EQ(text->next->style->face, 0);
  EXPECT_EQ(TextOf(text->next->next, g->labelPool), "");
  EXPECT_TRUE(BitTst(g->textLayerSet, 20));
  EXPECT_TRUE(DefaultHookErrorCodes().empty());
}

TEST_F(FirstGenImportTest, BeforeVersion816LabelRecordsNameThePlaceholderTexts) {
  FileParts parts;
  parts.version = 815;
  Record a = Tool(11, {300, 100});
  a.p1 = 60;
  a.p5 = -4;  // the text is known by its object number, -identifier
  a.p4 = 8;
  Record b = a;
  b.p5 = -5;
  b.first = Point{600, 100};
  parts.layers[6] = {a, b};
  FirstGenLabel label{};
  label.identifier = 5;
  std::memcpy(label.characters, "GND\0\0", 5);
  parts.labelRecords.push_back(label);
  label.identifier = 9;  // names no text
  std::memcpy(label.characters, "XXXXX", 5);
  parts.labelRecords.push_back(label);
  DesignRecord* g = Import(parts);
  ASSERT_NE(g, nullptr);
  TextRecord* first = g->textListHead;
  ASSERT_NE(first, nullptr);
  TextRecord* second = first->next;
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->next, nullptr);
  EXPECT_EQ(TextOf(first, g->labelPool), "?");
  EXPECT_EQ(first->stored.objectIndex, -4);
  EXPECT_EQ(first->stored.reserved, 8);
  EXPECT_EQ(first->stored.layer, 6);
  EXPECT_EQ(first->stored.pinNode, -3);
  EXPECT_EQ(first->style->size, 60);
  // The placeholder sits with its top the text size above the point.
  EXPECT_EQ(first->stored.bounds.top, 240);
  EXPECT_EQ(first->stored.bounds.left, 100);
  EXPECT_EQ(TextOf(second, g->labelPool), "GND");
  EXPECT_EQ(second->stored.objectIndex, 0);
  EXPECT_EQ(second->stored.reserved, 0);
  EXPECT_EQ(second->stored.bounds.top, 540);  // kept its top-left corner
  EXPECT_EQ(second->stored.bounds.left, 100);
  EXPECT_GT(second->stored.bounds.right - second->stored.bounds.left,
            first->stored.bounds.right - first->stored.bounds.left);
}

TEST_F(FirstGenImportTest, ReadErrorEndsTheReplayAndKeepsWhatWasCreated) {
  FileParts parts;
  parts.version = 900;
  Record pad = Tool(1, {100, 100});
  pad.p1 = 50;
  parts.layers[0] = {pad, pad, pad};
  std::string bytes = MakeFile(parts);
  bytes.resize(sizeof(FirstGenHeader) + 2 * sizeof(FirstGenRecord) + 10);
  Write("cut.PLY", bytes);
  FSSpec spec = Spec("cut.PLY");
  ASSERT_TRUE(ImportFirstGenMenu(&spec));
  EXPECT_EQ(FirstGenObjects(gCurrentDesign).size(), 2u);
  EXPECT_EQ(DefaultHookErrorCodes(), std::vector<std::string>{"# 38"});
}

// Each pad is an object, and a design file numbers objects in 16 bits: a file
// that makes more is refused rather than imported into a design that could
// never be saved. As many as fit import.
TEST_F(FirstGenImportTest, MoreObjectsThanADesignFileHoldsAreRefused) {
  Record pad = Tool(1, {100, 100});
  pad.p1 = 50;
  FileParts parts;
  parts.version = 900;
  parts.layers[0].assign(32767, pad);
  DesignRecord* g = Import(parts, "full.PLY");
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(FirstGenObjects(g).size(), 32767u);
  EXPECT_TRUE(DefaultHookInfoMessages().empty());
  DisposeDesign(g);

  parts.layers[1].assign(1, pad);
  Write("over.PLY", MakeFile(parts));
  FSSpec spec = Spec("over.PLY");
  Footprint before;
  EXPECT_FALSE(ImportFirstGenMenu(&spec));
  EXPECT_EQ(Footprint(), before);  // the new design is gone again
  EXPECT_EQ(DefaultHookInfoMessages(),
            std::vector<std::string>{"The file size exceeds the maximum database capacity of this software."});
}

// Generator records make whole footprints through creation by tool: their
// pads with pad-number texts and the kind name of the generator; the
// program's own generator settings are as they were afterwards.
TEST_F(FirstGenImportTest, GeneratorRecordsMakeNamedFootprintsWithPadTexts) {
  InitGeneratorSettings();
  const int16_t pinsBefore = gIcPinsPerSide, connectorBefore = gConnectorPins;
  auto record = [](int16_t tool, Point at, std::initializer_list<int16_t> p) {
    Record r = Tool(tool, at);
    const int16_t* v = p.begin();
    r.p1 = v[0];
    r.p2 = v[1];
    r.p3 = v[2];
    r.p4 = v[3];
    r.p5 = v[4];
    return r;
  };
  FileParts parts;
  parts.version = 900;
  // Hole 35, rows 300 apart, pads 50 wide, 8 pins a row, round pads.
  parts.layers[2].push_back(record(9, {1000, 1000}, {35, 300, 50, 8, 5}));
  // A mirrored D connector of 15 pins, hole 30 (the mirrored tools have
  // placeholder names).
  parts.layers[2].push_back(record(19, {3000, 1000}, {0, 30, 0, 15, 0}));
  // A TO of 3 leads.
  parts.layers[2].push_back(record(15, {5000, 1000}, {0, 30, 0, 3, 0}));
  DesignRecord* g = Import(parts);
  ASSERT_NE(g, nullptr);
  const std::vector<DesignObject> objects = FirstGenObjects(g);
  ASSERT_EQ(objects.size(), 3u);
  struct Expect {
    int16_t pads;
    const char* name;
  } expected[] = {{16, "VDIP\t16\t300\t50"}, {15, "Undef5"}, {3, "TOS\t3\t30\t50"}};
  for (size_t i = 0; i < objects.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(objects[i].elementCount, expected[i].pads);
    Str255 s;
    GetNameEntryPString(objects[i].footprint, g->labelPool, s);
    EXPECT_EQ(PStrToString(s), expected[i].name);
    for (int16_t pin = 1; pin <= expected[i].pads; ++pin) {
      ASSERT_TRUE(FindNodeText(g->textListHead, g->labelPool, objects[i].number, pin, s)) << pin;
      EXPECT_EQ(PStrToString(s), std::to_string(pin));
    }
    EXPECT_FALSE(BitTst(objects[i].flags, 2));  // devices: they have pads
  }
  // The dual-in-line's second row 300 across; the connector's second row on
  // the other side (mirrored), 112 to the left.
  const DesignElement* dip = HandleAs<DesignElement>(objects[0].elements);
  EXPECT_EQ(dip[8].point.h, 1300);
  EXPECT_EQ(dip[0].param[1], 35);
  const DesignElement* db = HandleAs<DesignElement>(objects[1].elements);
  EXPECT_EQ(db[8].point.h, 1000 - 112);
  EXPECT_EQ(gIcPinsPerSide, pinsBefore);
  EXPECT_EQ(gConnectorPins, connectorBefore);
  EXPECT_EQ(gConnectorMirrored, 0);
}

TEST_F(FirstGenImportTest, MissingFileIsReportedAndMakesNoDesign) {
  FSSpec spec = Spec("missing.PLY");
  Footprint before;
  EXPECT_FALSE(ImportFirstGenMenu(&spec));
  EXPECT_EQ(Footprint(), before);
  EXPECT_EQ(DefaultHookErrorCodes().size(), 1u);
}

TEST_F(FirstGenImportTest, FileMenuDialogOffersFirstGenerationFiles) {
  Write("old board.PLY", MakeFile(FileParts()));
  testing_platform::ScriptedFiles files;
  files.OpenFile(scratch_.File("old board.PLY"))
      .ExpectPrompt("Select Ply-1 document")
      .ExpectFilters({"Ply-1 Files", "All Files"})
      .ExpectFilterIndex(1);
  files.CancelFileDialog();
  FSSpec spec{};
  ASSERT_TRUE(ChooseFirstGenFile(&spec));
  EXPECT_EQ(PStrToString(spec.name), "old board.PLY");
  EXPECT_EQ(FileTypeOfName("OTHER.ply"), kFirstGenFileType);
  EXPECT_FALSE(ChooseFirstGenFile(&spec));
  EXPECT_TRUE(files.Clean()) << files.Report();
  // What was chosen imports.
  ASSERT_TRUE(ImportFirstGenMenu(&spec));
  EXPECT_EQ(PStrToString(gCurrentDesign->name), "old board.PLY");
}

}  // namespace
