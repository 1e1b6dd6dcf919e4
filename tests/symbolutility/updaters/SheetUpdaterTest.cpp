// Old schematic sheets built from the old layouts, converted and saved, then
// opened with today's sheet reader: what each version's records become, the
// net names and labels, the class records and text blocks written back, the
// refusals of damaged and cut files, and File > Update Schematic... as a
// person meets it.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "platform/core/Resources.h"
#include "platform/testing/ScriptedFiles.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/texts/SheetTexts.h"
#include "symbolutility/updaters/LibraryUpdater.h"
#include "symbolutility/updaters/OldRecords.h"
#include "symbolutility/updaters/SheetUpdater.h"
#include "tests/symbolutility/updaters/OldSheetFixtures.h"

using namespace old_sheet;
using testing_platform::ReadWholeFile;
using testing_platform::WriteWholeFile;

namespace {

std::string PoolString(uint32_t token, StringPool pool) {
  char buffer[1100];
  GetPoolCString(token, pool, buffer, sizeof buffer);
  return buffer;
}

std::string NetName(const SheetNet* net, StringPool pool) {
  unsigned char name[256];
  GetSheetNetName(net, pool, name);
  return std::string(reinterpret_cast<const char*>(name + 1), name[0]);
}

// SmallSheet's two components as sections of two packages: a gate of "7400"
// (the second section empty) with the hidden name VCC, a resistor with GND;
// a third name that no package names.
OldSheet PackagedOldSheet(uint16_t version) {
  OldSheet s = old_sheet::SmallSheet(version);
  const bool oldest = version < 816;
  s.entrySize = oldest ? 12 : 14;
  s.components[0].flags0 = 0x10;
  s.components[1].flags0 = 0x10;
  const std::string sep = oldest ? "," : "\t";
  OldPackage gate{"7400" + sep + "U1", {0x80}, {}};
  gate.sections.push_back({0xFFFF0001u, 7, 2, oldest ? "2,1,3,2,4" : "1\t3\t2\t4"});
  gate.sections.push_back({0xFFFFFFFFu, 7, 0, ""});
  OldPackage resistor{"RES" + sep + "R1", {0x40}, {}};
  resistor.sections.push_back({0xFFFF0002u, 8, 1, oldest ? "1,2,1" : "2\t1"});
  s.packages = {gate, resistor};
  s.packageNames = {{1, "VCC"}, {2, version < 832 ? "G,ND" : "GND"}, {3, ""}, {4, "SPARE"}};
  return s;
}

size_t OldSheetLongAt(const std::vector<uint8_t>& b, size_t at) {
  return size_t(b[at]) << 24 | size_t(b[at + 1]) << 16 | size_t(b[at + 2]) << 8 | b[at + 3];
}

std::string PackageBlockText(Handle h) {
  return h ? std::string(HandleData(h), size_t(GetHandleSize(h))) : std::string();
}

class SheetUpdater : public ::testing::Test {
 protected:
  FSSpec Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    WriteWholeFile(scratch_.File(name), std::string(bytes.begin(), bytes.end()));
    return Spec(name);
  }
  FSSpec Spec(const std::string& name) {
    FSSpec spec{};
    EXPECT_EQ(FSMakeFSSpecFromPath(scratch_.File(name), &spec), noErr);
    return spec;
  }
  // The old sheet converted, saved and opened again with today's reader.
  SheetRecord* ConvertAndReopen(const std::vector<uint8_t>& old, const std::string& name) {
    SheetRecord* sheet = nullptr;
    OldSheetExtras extras;
    OSErr err = ReadOldSheet(old, &sheet, &extras);
    EXPECT_EQ(err, noErr) << OldRecordDamageReason();
    if (err) return nullptr;
    FSSpec target = Spec(name);
    EXPECT_TRUE(SaveOldSheet(sheet, extras, &target)) << presenter_.Report();
    DisposeSheetRecord(sheet);
    SheetRecord* reopened = nullptr;
    EXPECT_EQ(OpenSchematicFile(&target, 0, &reopened), noErr) << SheetDamageReason();
    return reopened;
  }
  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
  testing_platform::ScriptedFiles files_{&presenter_};
};

TEST_F(SheetUpdater, EachOldVersionBecomesASheetTodaysReaderOpens) {
  for (uint16_t version : {800, 816, 832, 863}) {
    SCOPED_TRACE(version);
    const bool oldest = version == 800;
    OldSheet old = old_sheet::SmallSheet(version);
    const std::vector<uint8_t> bytes = SheetBytes(old);
    SheetRecord* sheet = ConvertAndReopen(bytes, "New.SCM");
    ASSERT_TRUE(sheet);
    StringPool pool = sheet->namePool;
    EXPECT_EQ(sheet->stored.gridStep, old.grid);
    EXPECT_EQ(sheet->stored.version, kSheetFileVersion);

    // Components: names (translated), ids, serials, elements converted.
    SheetComponent* c1 = sheet->firstComponent;
    ASSERT_TRUE(c1 && c1->next && !c1->next->next);
    SheetComponent* c2 = c1->next;
    EXPECT_EQ(PoolString(c1->stored.symbolName, pool), "NAND");
    EXPECT_EQ(PoolString(c2->stored.symbolName, pool), "R8");
    EXPECT_EQ(c1->stored.componentId, 1);
    EXPECT_EQ(c2->stored.classId, 8u);
    EXPECT_EQ(c1->stored.position.h, 100);
    EXPECT_EQ(c1->stored.componentFlags[0] & 0x40, 0);
    EXPECT_EQ(c1->stored.serial == 41u, version >= 832) << "serials kept from version 832 on";
    EXPECT_NE(c1->stored.serial, c2->stored.serial);
    int pins = 0;
    for (const SheetElement* e = c1->firstElement; e; e = e->next) {
      EXPECT_TRUE(e->head.elementFlags[1] & 0x40);
      if (e->head.kind == kElementNode) {
        ++pins;
        EXPECT_EQ(e->head.dataWords, kNodeDataWords);
        EXPECT_EQ(SheetElementData(e)[kNodePinType], oldest ? (pins == 1 ? 1 : 0) : 1);
      }
    }
    EXPECT_EQ(pins, 2);

    // Texts: translated where their kind asks, the mark for a pin label of
    // a class without record; styles by number (none in the oldest).
    std::vector<std::string> texts;
    for (SheetText* t = sheet->firstText; t; t = t->next) texts.push_back(PoolString(t->stored.string, pool));
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[0], "loose 8");
    EXPECT_EQ(texts[1], "U1");
    EXPECT_EQ(texts[2],
              "!I8\x1B"
              "attr");
    EXPECT_EQ(texts[3], "DATA_BUS1") << "the label shows its net's new name";
    EXPECT_EQ(sheet->firstText->stored.bounds.top, 11) << "moved down one point";
    // The texts whose string changed were measured anew (and every text of
    // a version before 832): the loose text is no longer its old 40 points wide.
    const Rect measured = ComputeSheetTextBounds(sheet->firstText, pool);
    ASSERT_NE(measured.right, 40) << "the fixture's width must differ from the measured one";
    EXPECT_EQ(sheet->firstText->stored.bounds.right - sheet->firstText->stored.bounds.left, measured.right);
    EXPECT_EQ(sheet->firstText->stored.bounds.left, 20);
    if (!oldest) {
      EXPECT_EQ(sheet->firstText->style->size, 12);
      EXPECT_EQ(sheet->currentTextStyle->size, 10) << "style 0 is the sheet's default";
    } else {
      EXPECT_EQ(sheet->firstText->style->size, 10) << "a style of the text's own size";
    }

    // Nets: two nets apart only by blanks and case stay two, pins on their
    // components, wires in their slots, the bus holding its member.
    SheetNet* a = sheet->firstNet;
    ASSERT_TRUE(a && a->next);
    SheetNet* b = a->next;
    EXPECT_EQ(NetName(a, pool), "DATA_BUS1");
    EXPECT_EQ(NetName(b, pool), "DATA_BUS");
    int pinNodes = 0, wires = 0;
    for (SheetNetNode* n = a->firstNode; n; n = n->next) {
      if (IsPinNode(n)) {
        ++pinNodes;
        EXPECT_TRUE(n->component);
      }
      wires += n->stored.wireCount;
    }
    EXPECT_EQ(pinNodes, 2);
    EXPECT_EQ(wires, 4) << "two wires, each resting in two nodes";
    ASSERT_TRUE(sheet->firstBus);
    EXPECT_EQ(BusOf(sheet->firstBus)->memberCount, 1);
    EXPECT_EQ(MembersOf(sheet->firstBus)[0], b);
    EXPECT_EQ(BusOf(sheet->firstBus)->priority, version < 816 ? 1 : 3);
    DisposeSheetRecord(sheet);

    // The class records and the text block are in the new file, each class
    // record behind a link word.
    const std::string written = ReadWholeFile(scratch_.File("New.SCM"));
    auto word32 = [](uint32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); };  // file order
    const std::string classRecord = word32(oldest ? 24 : 16) + word32(0) +
                                    (oldest ? std::string("\0\0\0\x07"
                                                          "\0\0\0\x04"
                                                          "\0\0\x20\x6F",
                                                          12)
                                            : std::string("\0\0\0\x07\x01\x02\x03\x04\x05\x06\x07\x08", 12));
    EXPECT_NE(written.find(classRecord), std::string::npos) << "a class record behind its length and link word";
    EXPECT_NE(written.find(word32(3) + "\x01\x02\x03"), std::string::npos) << "the text block";
  }
}

TEST_F(SheetUpdater, ALargeSheetWhoseNetsAreAllRenamedGrowsWithTheSheet) {
  // Every net named in lower case with a label: each net and each label is
  // renamed. The labels are found by name and the names interned through an
  // index, so the work of a sheet four times as large is four times as much:
  // no walk of the texts per net and no search of the whole name pool per
  // name.
  struct Work {
    uint64_t textWalks, componentWalks, poolBytes;
  };
  auto convert = [&](int32_t components) {
    const std::vector<uint8_t> bytes = SheetBytes(old_sheet::PairedSheet(components, true));
    const Work before{SheetListWalks(kSheetTextList), SheetListWalks(kSheetComponentList), PoolBytesSearched()};
    SheetRecord* sheet = nullptr;
    OldSheetExtras extras;
    EXPECT_EQ(ReadOldSheet(bytes, &sheet, &extras), noErr) << OldRecordDamageReason();
    const Work done{SheetListWalks(kSheetTextList) - before.textWalks,
                    SheetListWalks(kSheetComponentList) - before.componentWalks,
                    PoolBytesSearched() - before.poolBytes};
    if (!sheet) return done;
    std::vector<std::string> nets, labels;
    for (SheetNet* n = sheet->firstNet; n; n = n->next) nets.push_back(NetName(n, sheet->namePool));
    for (SheetText* t = sheet->firstText; t; t = t->next)
      if (t->stored.textKind == kTextNetLabel) labels.push_back(PoolString(t->stored.string, sheet->namePool));
    EXPECT_EQ(nets.size(), size_t(components / 2));
    EXPECT_EQ(labels, nets) << "each label shows its net's new name";
    for (size_t n = 0; n < nets.size(); ++n) EXPECT_EQ(nets[n], "N" + std::to_string(n));
    DisposeSheetRecord(sheet);
    return done;
  };
  const Work small = convert(400), large = convert(1600);
  EXPECT_EQ(large.textWalks, small.textWalks);
  EXPECT_EQ(large.componentWalks, small.componentWalks);
  EXPECT_EQ(small.poolBytes, 0u);
  EXPECT_EQ(large.poolBytes, 0u);
}

TEST_F(SheetUpdater, PackagedComponentsTakeTheSectionsNamingTheirIdInOrder) {
  // Two components share id 2: the first takes the first section naming 2,
  // the second the next; a section no component is left for stays empty.
  OldSheet s = old_sheet::SmallSheet(863);
  s.entrySize = 14;
  s.components.push_back(s.components[1]);
  for (OldComponent& c : s.components) c.flags0 = 0x10;
  OldPackage pack{"7400\tU1", {0x80}, {}};
  pack.sections = {{0xFFFF0002u, 7, 0, ""},
                   {0xFFFFFFFFu, 7, 0, ""},
                   {0xFFFF0001u, 7, 0, ""},
                   {0xFFFF0002u, 7, 0, ""},
                   {0xFFFF0002u, 7, 0, ""}};
  s.packages = {pack};
  SheetRecord* sheet = nullptr;
  OldSheetExtras extras;
  ASSERT_EQ(ReadOldSheet(SheetBytes(s), &sheet, &extras), noErr) << OldRecordDamageReason();
  ASSERT_TRUE(sheet->firstPackage);
  SheetComponent* first = sheet->firstComponent;
  SheetComponent* second = first->next;
  SheetComponent* third = second->next;
  Handle sections = PackageOf(sheet->firstPackage)->sections;
  std::vector<SheetComponent*> taken;
  for (int32_t k = 0; k < PackageOf(sheet->firstPackage)->sectionCount; ++k)
    taken.push_back(SectionsOf(sections)[k].component);
  EXPECT_EQ(taken, (std::vector<SheetComponent*>{second, nullptr, first, third, nullptr}));
  DisposeSheetRecord(sheet);
}

TEST_F(SheetUpdater, UnconnectedNetsAreNumberedAndOldCharactersMarked) {
  OldSheet s = old_sheet::SmallSheet(848);
  s.buses.clear();
  s.nets[0].name = "** N/C **";
  s.nets[1].name = "** N/C **";
  s.nets[1].pooled = false;
  OldNet c{"V\xA5", true, {{0, {0, 0}, 4, 1}}, {{9, 1, 0, {0, 0}, {0, 50}, 1, 0, {}}}};
  s.nets.push_back(c);
  SheetRecord* sheet = ConvertAndReopen(SheetBytes(s), "NC.SCM");
  ASSERT_TRUE(sheet);
  std::vector<std::string> names;
  for (SheetNet* n = sheet->firstNet; n; n = n->next) names.push_back(NetName(n, sheet->namePool));
  EXPECT_EQ(names, (std::vector<std::string>{"** N/C 1 **", "** N/C 2 **", "!V8"}));
  DisposeSheetRecord(sheet);
}

TEST_F(SheetUpdater, DamagedAndCutSheetsAreRefusedWhole) {
  const std::vector<uint8_t> whole = SheetBytes(old_sheet::SmallSheet(848));
  // Every cut of the file: refused, never read past its end.
  for (size_t n = 0; n < whole.size(); n += 7) {
    std::vector<uint8_t> cut(whole.begin(), whole.begin() + n);
    SheetRecord* sheet = nullptr;
    OldSheetExtras extras;
    EXPECT_NE(ReadOldSheet(cut, &sheet, &extras), noErr) << n;
    EXPECT_FALSE(sheet);
    EXPECT_TRUE(extras.classRecords.empty() && extras.textBlocks.empty());
  }
  // A packaged sheet, cut anywhere, is refused as well.
  const std::vector<uint8_t> packaged = SheetBytes(PackagedOldSheet(848));
  for (size_t n = whole.size() - 40; n < packaged.size(); ++n) {
    std::vector<uint8_t> cut(packaged.begin(), packaged.begin() + n);
    SheetRecord* sheet = nullptr;
    OldSheetExtras extras;
    EXPECT_NE(ReadOldSheet(cut, &sheet, &extras), noErr) << n;
    EXPECT_FALSE(sheet);
  }
  // Records that cannot be as they say.
  const struct {
    const char* what;
    void (*change)(OldSheet*);
    OSErr code;
  } cases[] = {
      {"a pin of a component not on the sheet", [](OldSheet* s) { s->nets[0].nodes[0].value = 9; }, kErrEndOfFile},
      {"a wire naming a node outside its net", [](OldSheet* s) { s->nets[0].wires[0].endNode = 7; }, kErrEndOfFile},
      {"two wires in one slot", [](OldSheet* s) { s->nets[0].wires[1].startSlot = 3; }, kErrEndOfFile},
      {"a component id of 0", [](OldSheet* s) { s->components[0].id = 0; }, kErrEndOfFile},
      {"a bus naming a net that is not there", [](OldSheet* s) { s->buses[0].members = {"NONE"}; },
       kErrBusMemberMissing},
  };
  for (const auto& c : cases) {
    OldSheet s = old_sheet::SmallSheet(848);
    c.change(&s);
    SheetRecord* sheet = nullptr;
    OldSheetExtras extras;
    EXPECT_EQ(ReadOldSheet(SheetBytes(s), &sheet, &extras), c.code) << c.what;
    EXPECT_FALSE(sheet) << c.what;
  }
}

TEST_F(SheetUpdater, PackagedSheetsKeepTheirPackagesSectionsAndHiddenNames) {
  for (uint16_t version : {800, 816, 832, 863}) {
    SCOPED_TRACE(version);
    const bool oldest = version < 816;
    SheetRecord* sheet = ConvertAndReopen(SheetBytes(PackagedOldSheet(version)), "Packaged.SCM");
    ASSERT_TRUE(sheet);
    SheetComponent* c1 = sheet->firstComponent;
    SheetComponent* c2 = c1->next;
    Handle gate = sheet->firstPackage;
    ASSERT_TRUE(gate);
    Handle resistor = PackageOf(gate)->next;
    ASSERT_TRUE(resistor);
    EXPECT_FALSE(PackageOf(resistor)->next);
    EXPECT_EQ(PackageOf(gate)->packageFlags[0], oldest ? kPackageMark : 0) << "the oldest packages are marked";
    EXPECT_EQ(PackageBlockText(PackageOf(gate)->packageFields), "7400\tU1") << "old commas are tabs";
    ASSERT_EQ(PackageOf(gate)->sectionCount, 2);
    const ComponentSection* g = SectionsOf(PackageOf(gate)->sections);
    EXPECT_EQ(g[0].component, c1);
    EXPECT_EQ(g[0].classId, 7u);
    EXPECT_EQ(g[0].pinSwapCount, 2) << "the count from the front of the oldest pin-swap text";
    EXPECT_EQ(PackageBlockText(g[0].pinSwaps), "1\t3\t2\t4");
    EXPECT_FALSE(g[1].component);
    EXPECT_FALSE(g[1].pinSwaps);
    ASSERT_EQ(PackageOf(resistor)->sectionCount, 1);
    const ComponentSection* r = SectionsOf(PackageOf(resistor)->sections);
    EXPECT_EQ(r[0].component, c2);
    EXPECT_EQ(r[0].pinSwapCount, 1);
    EXPECT_EQ(PackageBlockText(r[0].pinSwaps), "2\t1");
    // The hidden names: VCC for the gate, GND for the resistor; the name no
    // package names is not written, as the circuit editor leaves it out.
    std::vector<std::string> names;
    for (Handle n = sheet->firstPackageName; n; n = HandleAs<PackageNameRecord>(n)->next)
      names.push_back(std::to_string(HandleAs<PackageNameRecord>(n)->index) + " " + PackageNameText(n));
    EXPECT_EQ(names, (std::vector<std::string>{"1 VCC", version < 832 ? "2 G\tND" : "2 GND"}));
    EXPECT_TRUE(BitTst(HandleData(PackageOf(gate)->hiddenNames), 0));
    EXPECT_TRUE(BitTst(HandleData(PackageOf(resistor)->hiddenNames), 1));
    // The rest of the sheet came through beside them.
    EXPECT_TRUE(sheet->firstNet && sheet->firstBus && sheet->firstText);
    DisposeSheetRecord(sheet);
  }
  // A 13-byte entry holds no count: its 13th byte is not half of one.
  OldSheet thirteen = PackagedOldSheet(800);
  thirteen.entrySize = 13;
  thirteen.packages[0].sections[0].pairs = 0x0300;
  SheetRecord* padded = ConvertAndReopen(SheetBytes(thirteen), "Thirteen.SCM");
  ASSERT_TRUE(padded);
  ASSERT_TRUE(padded->firstPackage);
  EXPECT_EQ(SectionsOf(PackageOf(padded->firstPackage)->sections)[0].pinSwapCount, 2);
  DisposeSheetRecord(padded);
  // Names that do not follow the packages, when no package names one, are
  // passed over: there is nothing they could belong to.
  OldSheet loose = PackagedOldSheet(848);
  for (OldPackage& p : loose.packages) p.hidden.clear();
  std::vector<uint8_t> bytes = SheetBytes(loose);
  bytes[kHeaderLength + 61] += 1;  // the package names' offset
  SheetRecord* sheet = ConvertAndReopen(bytes, "Loose.SCM");
  ASSERT_TRUE(sheet);
  EXPECT_TRUE(sheet->firstPackage && !sheet->firstPackageName);
  DisposeSheetRecord(sheet);
}

TEST_F(SheetUpdater, DamagedPackagesAreRefusedWithTheirReason) {
  // Offsets in a packaged 848 sheet: the directory's package fields, and the
  // first package's record.
  const std::vector<uint8_t> good = SheetBytes(PackagedOldSheet(848));
  const size_t dir = kHeaderLength;
  const size_t first = OldSheetLongAt(good, dir + 48);
  const struct {
    const char* reason;
    std::function<void(std::vector<uint8_t>*)> change;
  } cases[] = {
      {"a package record is smaller than its fields", [&](auto* b) { (*b)[dir + 55] = 18; }},
      {"a package section entry is smaller than its fields", [&](auto* b) { (*b)[dir + 57] = 10; }},
      {"a package section entry is larger than 14 bytes", [&](auto* b) { (*b)[dir + 57] = 16; }},
      {"a package has more than 26 sections", [&](auto* b) { (*b)[first + 3] = 27; }},
      {"a package's text runs past the end of the file", [&](auto* b) { (*b)[first + 4] = 0x7F; }},
      {"a package's hidden names run past the end of the file", [&](auto* b) { (*b)[first + 16] = 0x7F; }},
      {"a section's pin-swap text runs past the end of the file",
       [&](auto* b) { (*b)[first + 20 + 7 + 1 + 8] = 0x7F; }},  // after the text "7400\tU1" and the set
      {"the package names do not follow the packages", [&](auto* b) { (*b)[dir + 61] += 1; }},
  };
  for (const auto& c : cases) {
    std::vector<uint8_t> bytes = good;
    c.change(&bytes);
    SheetRecord* sheet = nullptr;
    OldSheetExtras extras;
    EXPECT_EQ(ReadOldSheet(bytes, &sheet, &extras), kErrEndOfFile) << c.reason;
    EXPECT_STREQ(OldRecordDamageReason(), c.reason);
    EXPECT_FALSE(sheet);
  }
  // Built damage: names sharing an index, an oldest pin-swap text without its count.
  OldSheet twice = PackagedOldSheet(848);
  twice.packageNames[1].index = 1;
  OldSheet countless = PackagedOldSheet(800);
  countless.packages[0].sections[0].swaps = "x,1,3";
  const struct {
    const char* reason;
    const OldSheet* sheet;
  } built[] = {{"two package names have one index", &twice},
               {"a section's pin-swap count is not a number", &countless}};
  for (const auto& c : built) {
    SheetRecord* sheet = nullptr;
    OldSheetExtras extras;
    EXPECT_EQ(ReadOldSheet(SheetBytes(*c.sheet), &sheet, &extras), kErrEndOfFile) << c.reason;
    EXPECT_STREQ(OldRecordDamageReason(), c.reason);
    EXPECT_FALSE(sheet);
  }
  // As a person meets it: the reason told, nothing asked, nothing written.
  std::vector<uint8_t> bytes = good;
  bytes[first + 3] = 27;
  FSSpec spec = Write("Damaged.SCM", bytes);
  UpdateSchematicFile(&spec);
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_NE(presenter_.Messages()[0].request.text.find("a package has more than 26 sections"), std::string::npos)
      << presenter_.Messages()[0].request.text;
  EXPECT_TRUE(files_.FileDialogs().empty());
  EXPECT_EQ(ReadWholeFile(scratch_.File("Damaged.SCM")), std::string(bytes.begin(), bytes.end()));
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(SheetUpdater, APackagedSheetShortOfMemoryIsRefusedLeavingNothing) {
  const std::vector<uint8_t> bytes = SheetBytes(PackagedOldSheet(800));
  DisposeSheetRecord(NewSheetRecord());  // what the first sheet sets up once
  bool completed = false;
  for (int32_t after = 0; after < 400 && !completed; ++after) {
    SCOPED_TRACE(after);
    const int32_t blocks = MemPoolBlockCount(gApplicationZone);
    SheetRecord* sheet = nullptr;
    OldSheetExtras extras;
    OSErr err;
    {
      testing_platform::FailingAllocation failing(after, true);
      err = ReadOldSheet(bytes, &sheet, &extras);
    }
    if (err == noErr) {
      ASSERT_TRUE(sheet);
      completed = sheet->firstPackage && sheet->firstPackageName;
      DisposeSheetRecord(sheet);
    } else {
      EXPECT_EQ(err, kErrNoMemory);
      EXPECT_FALSE(sheet);
    }
    EXPECT_EQ(MemPoolBlockCount(gApplicationZone), blocks) << "a refused read leaves no block behind";
  }
  EXPECT_TRUE(completed);
}

TEST_F(SheetUpdater, FilesThatNeedNoUpdateAreToldWithoutADialog) {
  // A sheet of today (saved by the updater itself).
  SheetRecord* today = ConvertAndReopen(SheetBytes(old_sheet::SmallSheet(848)), "Today.SCM");
  ASSERT_TRUE(today);
  DisposeSheetRecord(today);
  std::vector<uint8_t> tooOld = SheetBytes(old_sheet::SmallSheet(848));
  tooOld[0] = 0x03, tooOld[1] = 0x1F;  // 799
  std::vector<uint8_t> newer = tooOld;
  newer[0] = 0x03, newer[1] = 0x60;  // 864 without a file tag
  const struct {
    const char* file;
    const std::vector<uint8_t>* bytes;
    std::string message;
  } cases[] = {
      {"Today.SCM", nullptr, kAlreadyUpdatedMessage},
      {"Old.SCM", &tooOld, kOldSheetTooOldMessage},
      {"Newer.SCM", &newer, SchematicErrorText(kErrNotSchematic)},
  };
  for (const auto& c : cases) {
    FSSpec spec = c.bytes ? Write(c.file, *c.bytes) : Spec(c.file);
    const size_t shown = presenter_.Messages().size();
    UpdateSchematicFile(&spec);
    ASSERT_EQ(presenter_.Messages().size(), shown + 1) << c.file;
    EXPECT_EQ(presenter_.Messages().back().request.text,
              "\"" + FSSpecPath(spec) + "\" could not be updated. " + c.message)
        << c.file;
  }
  EXPECT_TRUE(files_.FileDialogs().empty());
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

TEST_F(SheetUpdater, TheConvertedSheetIsSavedUnderANewNameNeverOverTheOriginal) {
  const std::vector<uint8_t> old = SheetBytes(old_sheet::SmallSheet(816));
  FSSpec spec = Write("Board.SCM", old);
  files_.SaveFile(scratch_.File("Board.SCM")).ExpectPrompt("Save as:").ExpectName("Board.v36");
  UpdateSchematicFile(&spec);
  ASSERT_EQ(presenter_.Messages().size(), 1u);
  EXPECT_EQ(presenter_.Messages()[0].request.text, "\"" + FSSpecPath(spec) + "\": " + kSaveOverOriginalMessage);
  EXPECT_EQ(ReadWholeFile(scratch_.File("Board.SCM")), std::string(old.begin(), old.end()));

  files_.SaveFile(scratch_.File("Board.v36.SCM"));
  UpdateSchematicFile(&spec);
  SheetRecord* sheet = nullptr;
  FSSpec saved = Spec("Board.v36.SCM");
  EXPECT_EQ(OpenSchematicFile(&saved, 0, &sheet), noErr) << SheetDamageReason();
  DisposeSheetRecord(sheet);
  EXPECT_EQ(ReadWholeFile(scratch_.File("Board.SCM")), std::string(old.begin(), old.end()));
  EXPECT_TRUE(files_.Failures().empty());
  EXPECT_TRUE(presenter_.Clean()) << presenter_.Report();
}

}  // namespace
