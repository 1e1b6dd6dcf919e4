// The design database built from sheets made in code: components and their
// fields, pins on nets, packages with default connections, nets joined by
// name, natural order and the rule flags.
#include "schematic/database/design/DesignDatabase.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "kit/BitStrings.h"
#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/records/SheetElements.h"
#include "tests/schematic/support/DesignSheets.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace {

using design_test::DesignSheet;

// Builds the design database from sheets made in memory, or fills it by direct calls, and checks
// the components, pins and nets it holds. Components and nets are named by their position in the
// database's lists, with -1 for no net, so a sort changes what a component position means. Most
// tests share the fixture's sheet and database; the project tests set up the global project state
// first, add their sheets, and build with a null sheet to collect the whole project. They dispose
// the database before closing the project.
std::vector<std::string> Keys(const DesignDatabase& db) {
  std::vector<std::string> keys;
  for (const DbComponentEntry& c : db.components) keys.push_back(c.key);
  return keys;
}

// The returned flag is dropped, so an absent field and an empty one both read as "". Where the
// difference matters, tests call GetComponentField themselves with a null text pointer.
std::string Field(const DesignDatabase& db, int32_t c, int32_t key) {
  std::string text;
  db.GetComponentField(c, key, &text);
  return text;
}

class DesignDatabaseTest : public ::testing::Test {
 protected:
  // This also runs after tests that fill db_ by hand, build nothing in it or leave sheet_ empty,
  // so both calls have to accept that.
  void TearDown() override {
    DisposeDesignDatabase(&db_);
    sheet_.Dispose();
  }
  DesignSheet sheet_;
  DesignDatabase db_;
};

TEST_F(DesignDatabaseTest, SheetGivesSortedComponentsWithFieldsAndPinsOnNets) {
  // R10 is added before R2 and sorts before it as well, since '1' comes before '2'. R2 is
  // therefore component 1, the one examined below.
  SheetComponent* r10 = sheet_.Part("R10", "RES", {1, 2});
  SheetComponent* r2 = sheet_.Part("R2", "RES", {1, 2});
  r2->stored.classId = 4;
  sheet_.Text(r2, kTextValue, "10K", 0);
  // The attribute flag sends this text to a field of its own beside the plain value, trimmed from
  // " 5% " to "5%".
  sheet_.Text(r2, kTextValue, " 5% ", kTextFlagAttribute);
  // One interface text fills several fields: SH{...} gives the shape, PN{...} the pin count, and
  // U3{...} the third user field, which is kDbFieldUser1 + 2.
  sheet_.Text(r2, kTextInterface, "SH{RC0805} PN{2} U3{spare}", 0);
  sheet_.Text(r2, kTextSpice, "R \\V", 0);
  sheet_.Net("vcc", {{r10, 1}, {r2, 2}});
  ASSERT_EQ(BuildDesignDatabase(sheet_.sheet, false, nullptr, &db_), noErr);

  // Plain byte order while building: "R10" before "R2".
  EXPECT_EQ(Keys(db_), (std::vector<std::string>{"R10", "R2"}));
  const int32_t c = 1;
  const struct {
    int32_t key;
    const char* text;
  } fields[] = {{kDbFieldSymbolName, "RES"}, {kDbFieldRefDes, "R2"},         {kDbFieldShape, "RC0805"},
                {kDbFieldPinCount, "2"},     {kDbFieldSpacing, ""},          {kDbFieldClass, "4"},
                {kDbFieldValue, "10K"},      {kDbFieldValueAttribute, "5%"}, {kDbFieldSpice, "R \\V"},
                {kDbFieldUser1 + 2, "spare"}};
  for (const auto& f : fields) EXPECT_EQ(Field(db_, c, f.key), f.text) << "key " << f.key;
  EXPECT_FALSE(db_.GetComponentField(0, kDbFieldClass, nullptr)) << "a class of 0 gives no field";

  ASSERT_EQ(db_.nets.size(), 1u);
  EXPECT_EQ(db_.nets[0].name, "VCC");
  // The pins are loaded on demand and given back by ReleaseComponent, so the reference is not used
  // after that call.
  const std::vector<DbPinEntry>& pins = db_.LoadComponentPins(c);
  ASSERT_EQ(pins.size(), 2u);
  EXPECT_EQ(pins[0].number, "1");
  // The net joins pin 2 of R2 only; its pin 1 was drawn without a net and still gets an entry.
  EXPECT_EQ(pins[0].net, -1);
  EXPECT_EQ(pins[1].number, "2");
  EXPECT_EQ(pins[1].net, 0);
  db_.ReleaseComponent(c);
  EXPECT_EQ(gDesignDatabase, &db_);
}

TEST_F(DesignDatabaseTest, DesignatorsDecideWhichPartsShareAnEntry) {
  const struct {
    const char* name;
    uint8_t flagBits;
    size_t entries;
  } cases[] = {
      {"two parts of one designator stay apart", 0x00, 2},
      {"parts marked to share their designator are one entry", 0x01, 1},
  };
  for (const auto& k : cases) {
    DesignSheet sheet;
    sheet.Part("U1", "NAND", {1})->stored.componentFlags[0] = k.flagBits;
    sheet.Part("U1", "NAND", {2})->stored.componentFlags[0] = k.flagBits;
    // An empty designator sorts before "U1", so this part is entry 0 in both cases and accounts
    // for the + 1 in the expected size.
    sheet.Part("", "TP", {1});
    DesignDatabase db;
    ASSERT_EQ(BuildDesignDatabase(sheet.sheet, false, nullptr, &db), noErr);
    EXPECT_EQ(db.components.size(), k.entries + 1) << k.name;
    db.MarkDuplicateComponents(false, true);
    EXPECT_EQ(db.components[0].flags & (kDbKeyEmpty | kDbNoFootprint), kDbKeyEmpty | kDbNoFootprint) << k.name;
    // Entry 0 is left out because it was checked above. Apart, the two U1 entries are both marked
    // as repeated; joined, the single entry is not, and it holds pin 1 of one part and pin 2 of
    // the other.
    for (size_t i = 1; i < db.components.size(); ++i)
      EXPECT_EQ((db.components[i].flags & kDbKeyRepeated) != 0, k.entries == 2) << k.name;
    if (k.entries == 1) {
      EXPECT_EQ(db.components[1].pins.size(), 2u) << k.name;
    }
    DisposeDesignDatabase(&db);
    sheet.Dispose();
  }
}

TEST_F(DesignDatabaseTest, RepeatsAreFlaggedEveryTimeOrOnlyFirst) {
  for (const auto& name : {"R1", "R1", "R1", "R2"}) {
    int32_t c = db_.AddDbComponent(name, 0, false);
    // Giving each entry a shape keeps kDbNoFootprint clear, so the flags read below come from the
    // repeated key.
    db_.SetComponentField(c, kDbFieldShape, "0805");
  }
  // With the first argument true, a run of equal keys is flagged at its first entry alone; the
  // three R1 give one flag. With false, as below, each of the three is flagged.
  db_.MarkDuplicateComponents(true, true);
  std::vector<uint16_t> flags;
  for (const DbComponentEntry& c : db_.components) flags.push_back(c.flags & (kDbKeyRepeated | kDbNoFootprint));
  EXPECT_EQ(flags, (std::vector<uint16_t>{kDbKeyRepeated, 0, 0, 0}));
  db_.MarkDuplicateComponents(false, false);
  flags.clear();
  for (const DbComponentEntry& c : db_.components) flags.push_back(c.flags & kDbKeyRepeated);
  EXPECT_EQ(flags, (std::vector<uint16_t>{kDbKeyRepeated, kDbKeyRepeated, kDbKeyRepeated, 0}));
}

TEST_F(DesignDatabaseTest, NaturalOrderPadsDigitRunsToTenPlaces) {
  // Digit runs are compared as if filled with zeros to ten places: R2 reads as R0000000002, which
  // comes before R0000000010. U01 and U1 become the same text, hence 0, though their keys differ.
  const struct {
    const char* a;
    const char* b;
    int sign;
  } cases[] = {
      {"R2", "R10", -1},  {"U9", "U10", -1},         {"U01", "U1", 0},
      {"C2A", "C2B", -1}, {"X12345678901", "X9", 1},  // a run of 11 digits stays as it is, after the padded
                                                      // "0000000009"
  };
  for (const auto& c : cases) {
    int r = CompareDbNamesNatural(c.a, c.b);
    // The comparison promises a sign and no particular size, so the result is reduced to -1, 0 or
    // 1.
    EXPECT_EQ((r > 0) - (r < 0), c.sign) << c.a << " vs " << c.b;
  }
  for (const auto& name : {"U10", "R10", "U9", "R2"}) {
    int32_t c = db_.AddDbComponent(name, 0, false);
    // The sort below goes by this field, so each entry needs it beside its key.
    db_.SetComponentField(c, kDbFieldRefDes, name);
  }
  db_.SortComponentsByField(kDbFieldRefDes);
  EXPECT_EQ(Keys(db_), (std::vector<std::string>{"R2", "R10", "U9", "U10"}));
  // A sort moves the entries, and their ordinals have to be numbered again to match the new
  // positions.
  for (size_t i = 0; i < db_.components.size(); ++i) EXPECT_EQ(db_.components[i].ordinal, i);
}

TEST_F(DesignDatabaseTest, PinsOfOneNumberMergeByTheirKind) {
  // The values are number, label, net, flags and delay. The pins share number 1, so net and hidden
  // flag alone decide how they merge; hidden stands for a default connection.
  const DbPinEntry drawnA{"1", "", 0, 0, 0}, drawnB{"1", "", 1, 0, 0}, drawnFree{"1", "", -1, 0, 0};
  const DbPinEntry hiddenA{"1", "", 0, kDbPinHidden, 0}, hiddenB{"1", "", 1, kDbPinHidden, 0};
  // A drawn connection wins over a default one whichever came first. Two drawn nets are kept as
  // two flagged pins, while two default nets keep the first net on one flagged pin.
  const struct {
    const char* name;
    std::vector<DbPinEntry> added;
    std::vector<int32_t> nets;
    std::vector<uint16_t> flags;
  } cases[] = {
      {"a default connection loses to a drawn pin", {drawnA, hiddenB}, {0}, {0}},
      {"a drawn pin replaces a default connection", {hiddenB, drawnA}, {0}, {0}},
      {"a drawn pin replaces an unconnected one", {drawnFree, drawnA}, {0}, {0}},
      {"an unconnected pin adds nothing", {drawnA, drawnFree}, {0}, {0}},
      {"the same net twice is one pin", {drawnA, drawnA}, {0}, {0}},
      {"two nets flag both pins", {drawnA, drawnB}, {0, 1}, {kDbPinOnSeveralNets, kDbPinOnSeveralNets}},
      {"two default nets flag the pin", {hiddenA, hiddenB}, {0}, {kDbPinHidden | kDbPinSeveralDefaults}},
      {"one default net twice is one pin", {hiddenA, hiddenA}, {0}, {kDbPinHidden}},
  };
  for (const auto& k : cases) {
    DesignDatabase db;
    int32_t c = db.AddDbComponent("U1", 0, false);
    // The order of adding is part of each case, since later pins are merged into those already
    // there.
    for (const DbPinEntry& p : k.added) db.AddComponentPin(c, p);
    std::vector<int32_t> nets;
    std::vector<uint16_t> flags;
    for (const DbPinEntry& p : db.components[0].pins) nets.push_back(p.net), flags.push_back(p.flags);
    EXPECT_EQ(nets, k.nets) << k.name;
    EXPECT_EQ(flags, k.flags) << k.name;
  }
}

TEST_F(DesignDatabaseTest, NetsAreOneEntryByGlobalNameOrPerSheetWhenLocal) {
  // A global net named on three sheets, and a local one of the same name on two.
  for (int16_t s = 1; s <= 3; ++s) db_.EnterDbNet("VCC", -1, s, int16_t(5 - s), true);
  // A local net is known by name and sheet together: CLK on sheets 1 and 2 gives two entries, and
  // asking again for sheet 1 returns the first of them.
  const int32_t local1 = db_.EnterDbNet("CLK", -1, 1, 0, false);
  const int32_t local2 = db_.EnterDbNet("CLK", -1, 2, 0, false);
  EXPECT_EQ(db_.EnterDbNet("CLK", -1, 1, 0, false), local1);
  EXPECT_NE(local1, local2);
  // No VCC was entered from sheet 9; a global net is found by its name whatever the sheet.
  const int32_t vcc = db_.FindDbNet("VCC", -1, 9, true);
  ASSERT_GE(vcc, 0);
  // The three sheets gave 5 - s, that is 4, 3 and 2, so 2 is kept. A priority of 0, as for CLK,
  // means none and is stored as kDbNoPriority.
  EXPECT_EQ(db_.nets[size_t(vcc)].priority, 2) << "the smallest priority of the joined nets";
  EXPECT_EQ(db_.nets[size_t(local1)].priority, kDbNoPriority);
  db_.MarkDuplicateNetNames(false);
  EXPECT_TRUE(db_.nets[size_t(local1)].flags & kDbNetNameRepeated);
  EXPECT_TRUE(db_.nets[size_t(local2)].flags & kDbNetNameRepeated);
  EXPECT_FALSE(db_.nets[size_t(vcc)].flags & kDbNetNameRepeated);
  // With several entries of one name the first entered is returned, and an unknown name gives a
  // negative number.
  EXPECT_EQ(db_.FindFirstNetByName("CLK"), local1);
  EXPECT_LT(db_.FindFirstNetByName("GND"), 0);
}

// The index by name against a plain map of lists: entries of a few hundred
// names come and go (the first, last and middle of a name's chain, a name
// emptied and used again, the table growing over the marks of gone names),
// and every name's chain is the list of its entries in the order they came.
TEST(DbNameIndexTest, ChainsHoldEachNamesEntriesInOrderThroughRemovalsAndGrowth) {
  std::vector<DbNetEntry> entries;
  // The index is handed the entries at each lookup or change and works with positions in them. The
  // test never erases an entry, so those positions stay valid as the vector grows.
  DbNameIndex<DbNetEntry, &DbNetEntry::name> index;
  std::map<std::string, std::vector<int32_t>> model;
  // The fixed seed makes each run take the same steps, so a failure can be repeated.
  std::mt19937 random(88);
  auto check = [&] {
    for (const auto& [name, expected] : model) {
      std::vector<int32_t> chain;
      for (int32_t n = index.First(entries, name); n >= 0; n = index.Next(n)) chain.push_back(n);
      ASSERT_EQ(chain, expected) << name;
    }
  };
  for (int step = 0; step < 6000; ++step) {
    // Forty names over the first 3000 steps give long chains with many removals; 400 names
    // afterwards bring in new ones that make the table grow.
    const std::string name = "N" + std::to_string(random() % (step < 3000 ? 40 : 400));
    std::vector<int32_t>& held = model[name];
    if (!held.empty() && random() % 3 == 0) {
      const size_t at = random() % held.size();  // first, middle or last
      // The position is read from the model here, so it must be erased from the model afterwards.
      index.Remove(entries, held[at]);
      held.erase(held.begin() + ptrdiff_t(at));
    } else {
      // The name has to be in place before Append, which takes it from the entry at the given
      // position.
      entries.emplace_back().name = name;
      index.Append(entries, int32_t(entries.size() - 1));
      held.push_back(int32_t(entries.size() - 1));
    }
    // A check walks the chains of the whole model, so it runs at intervals and once more at the
    // end.
    if (step % 97 == 0) check();
  }
  check();
  EXPECT_EQ(index.First(entries, "ABSENT"), -1);
}

// A build that defers the order ends with the components by key and the
// net index by name in the byte order of std::string, entries of one key in
// the order they came: keys alike in their first eight bytes, keys that are
// the first bytes of others, bytes above 0x7F and an empty key.
TEST_F(DesignDatabaseTest, DeferredOrderIsTheByteOrderOfTheKeysAndKeepsEqualKeysInOrder) {
  // Two entries each of U1, ABCDEFGH and ABCDEFGHIJ1 test the order of equal keys. Their expected
  // order is the order in this list: U1 at 1 comes before U1 at 6.
  const std::vector<std::string> keys = {"U10",      "U1",           "ABCDEFGHIJ2",  "ABCDEFGHIJ1", "ABCDEFGH",
                                         "ABCDEFG",  "U1",           "\xC3\x89TAGE", "ZETA",        "",
                                         "ABCDEFGH", "ABCDEFGH\x01", "ABCDEFGZ",     "\x7F",        "ABCDEFGHIJ1",
                                         "\xC4",     "\xC3\xBF",     "A\xC3Z",       "A\xC3",       "AZ"};
  db_.DeferDbOrder();
  for (size_t i = 0; i < keys.size(); ++i) {
    // The package value is just a tag, the key's position plus 100, from which the order of
    // components is read back below.
    db_.AppendDbComponent(keys[i], Handle(100 + i), false);
    // Sheet i + 1 keeps local nets of one name apart and doubles as the tag for the net order.
    db_.EnterDbNet(keys[i], -1, int16_t(i + 1), 0, false);  // local nets of one name on sheets of their own
  }
  // Until this call the order is not to be relied on; it sorts the components and fills the net
  // index.
  db_.FinishDbOrder();
  std::vector<size_t> expected(keys.size());
  std::iota(expected.begin(), expected.end(), size_t(0));
  // std::string compares bytes as unsigned values, so "\x7F" comes before "\xC3\xBF". The stable
  // sort keeps equal keys in the order they came.
  std::stable_sort(expected.begin(), expected.end(), [&](size_t a, size_t b) { return keys[a] < keys[b]; });
  std::vector<size_t> components, nets;
  for (const DbComponentEntry& c : db_.components) components.push_back(size_t(c.package) - 100);
  for (int32_t n : db_.netNameIndex) nets.push_back(size_t(db_.nets[size_t(n)].sheet) - 1);
  EXPECT_EQ(components, expected);
  EXPECT_EQ(nets, expected);
}

TEST_F(DesignDatabaseTest, ALocalEntryOfAProjectNetMergesIntoTheGlobalOne) {
  const int32_t global = db_.EnterDbNet("X", -1, 1, 0, true);
  const int32_t local = db_.EnterDbNet("X", 7, 2, 3, false);
  // The names agree, but one entry is local to sheet 2, so they stay apart until a global use
  // names project net 7.
  ASSERT_NE(global, local);
  db_.SetNetField(local, kDbFieldNetXnf, "fast");
  int32_t c = db_.AddDbComponent("U1", 0, false);
  db_.AddComponentPin(c, DbPinEntry{"1", "", local, 0, 0});
  // The project net's global use on a third sheet joins them.
  EXPECT_EQ(db_.EnterDbNet("X", 7, 3, 0, true), global);
  // The merged entry is marked unused and stays in the list, so the positions of other nets hold.
  // Pins that named it are moved to the global entry, and the name index drops it.
  EXPECT_FALSE(db_.nets[size_t(local)].used);
  EXPECT_EQ(db_.components[0].pins[0].net, global);
  std::string xnf;
  EXPECT_TRUE(db_.GetNetField(global, kDbFieldNetXnf, &xnf));
  EXPECT_EQ(xnf, "fast");
  // The global entry had no priority (0 was given), so it takes the 3 of the local one.
  EXPECT_EQ(db_.nets[size_t(global)].priority, 3);
  EXPECT_EQ(db_.netNameIndex, std::vector<int32_t>{global});
}

TEST_F(DesignDatabaseTest, NetPinCountsAndComponentSetsAfterAssigning) {
  const int32_t none = db_.EnterDbNet("EMPTY", -1, 1, 0, true);
  const int32_t one = db_.EnterDbNet("ONE", -1, 1, 0, true);
  const int32_t two = db_.EnterDbNet("TWO", -1, 1, 0, true);
  const int32_t u1 = db_.AddDbComponent("U1", 0, false);
  // Pin 10 is entered before pin 9 to show that AssignNetComponents sorts the pins; by plain bytes
  // "10" would come first.
  db_.AddComponentPin(u1, DbPinEntry{"10", "", two, 0, 0});
  db_.AddComponentPin(u1, DbPinEntry{"9", "", one, 0, 0});
  const int32_t u2 = db_.AddDbComponent("U2", 0, false);
  db_.AddComponentPin(u2, DbPinEntry{"1", "", two, 0, 0});
  db_.AssignNetComponents();
  const uint16_t counts = kDbNetPinCountA | kDbNetPinCountB;
  // The two flags together tell the number of pins: none sets B alone, one sets A and B, and two
  // set neither.
  EXPECT_EQ(db_.nets[size_t(none)].flags & counts, kDbNetPinCountB);
  EXPECT_EQ(db_.nets[size_t(one)].flags & counts, counts);
  EXPECT_EQ(db_.nets[size_t(two)].flags & counts, 0);
  EXPECT_EQ(db_.nets[size_t(two)].members, (std::vector<int32_t>{u1, u2}));
  EXPECT_EQ(db_.components[size_t(u1)].pins[0].number, "9") << "pins re-sorted in natural order";
}

TEST_F(DesignDatabaseTest, PinOrdersOfAPinList) {
  const int32_t gnd = db_.EnterDbNet("GND", -1, 1, 0, true);
  const int32_t a = db_.EnterDbNet("A", -1, 1, 9, true);
  const int32_t b = db_.EnterDbNet("B", -1, 1, 1, true);
  // The order by net number rests on GND being net 0, A net 1 and B net 2.
  ASSERT_EQ(a, 1);
  const int32_t c = db_.AddDbComponent("U1", 0, false);
  // The four pins differ in net, label and delay so that the orders can be told apart: pin 1 has
  // net B, label Q and delay 7, while pin 2 has no net.
  db_.AddComponentPin(c, DbPinEntry{"1", "Q", b, 0, 7});
  db_.AddComponentPin(c, DbPinEntry{"2", "D", -1, 0, 3});
  db_.AddComponentPin(c, DbPinEntry{"3", "CLK", gnd, 0, 5});
  db_.AddComponentPin(c, DbPinEntry{"4", "EN", a, 0, 1});
  db_.referenceNet = gnd;
  // By name the order is no net, A, B, GND, thus 2413. By priority it is B with 1, A with 9, GND
  // without one, then the unconnected pin, thus 1432.
  const struct {
    int16_t mode;
    const char* order;
  } cases[] = {
      {kPinsByNetName, "2413"}, {kPinsByNetNumber, "2341"}, {kPinsByPriority, "1432"},
      {kPinsByLabel, "3241"},   {kPinsByDelay, "4231"},     {kPinsByNumber, "1234"},
  };
  for (const auto& k : cases) {
    // Sorting by number first gives each mode the same starting order and not the result of the
    // row before.
    db_.SortComponentPins(c, kPinsByNumber, false);
    db_.SortComponentPins(c, k.mode, false);
    std::string order;
    for (const DbPinEntry& p : db_.components[0].pins) order += p.number;
    EXPECT_EQ(order, k.order) << "mode " << k.mode;
  }
}

TEST_F(DesignDatabaseTest, APackageIsOneEntryWithItsSectionsAndDefaultConnections) {
  SheetComponent* a = sheet_.Part("U1.A", "NAND", {1, 2});
  SheetComponent* b = sheet_.Part("U1.B", "NAND", {4, 5});
  SheetComponent* plain = sheet_.Part("R1", "RES", {1});
  // This GND is global, so the package's default connection joins the same entry instead of making
  // a second one.
  sheet_.Net("GND", {{plain, 1}}, true);
  sheet_.Net("IN", {{a, 2}, {b, 4}});
  // Pin 7 and 14 are connected by default; pin 1 is drawn and keeps its own (no) net.
  sheet_.Package("7400\tU1\tDIP14\t14", {a, b}, {"GND\t7\t1", "VCC\t14"});
  ASSERT_EQ(BuildDesignDatabase(sheet_.sheet, false, nullptr, &db_), noErr);
  ASSERT_EQ(Keys(db_), (std::vector<std::string>{"R1", "U1"}));
  EXPECT_EQ(db_.components[1].package, sheet_.sheet->firstPackage);
  EXPECT_EQ(Field(db_, 1, kDbFieldSymbolName), "7400") << "package fields come first";
  EXPECT_EQ(Field(db_, 1, kDbFieldShape), "DIP14");
  EXPECT_EQ(Field(db_, 1, kDbFieldRefDes), "U1");
  // This fills the members of the nets and puts the pins in natural order, where 14 follows 7.
  // Both checks below need it.
  db_.AssignNetComponents();
  std::string pins;
  for (const DbPinEntry& p : db_.components[1].pins)
    pins +=
        p.number + ":" + (p.net >= 0 ? db_.nets[size_t(p.net)].name : "-") + ((p.flags & kDbPinHidden) ? "h " : " ");
  // An "h" marks a default connection. Pins 1 and 5 were drawn without a net and show "-"; pins 2
  // and 4 come from different sections but share IN.
  EXPECT_EQ(pins, "1:- 2:IN 4:IN 5:- 7:GNDh 14:VCCh ");
  const int32_t gnd = db_.FindFirstNetByName("GND");
  EXPECT_EQ(db_.nets[size_t(gnd)].members, (std::vector<int32_t>{0, 1})) << "one GND for the sheet and the package";
}

TEST_F(DesignDatabaseTest, PinNumbersLabelsAndKindsComeFromTheSymbol) {
  SheetComponent* u = sheet_.Part("U3", "BUF", {1, 2});
  // The pin settings are written straight into the symbol's elements: type 1 becomes an input and
  // 8 an output, and the value 12 of the first pin becomes its delay.
  SheetElementData(u->firstElement)[kNodePinType] = 0x1;
  SheetElementData(u->firstElement)[kNodePinValue] = 12;
  SheetElementData(u->firstElement->next)[kNodePinType] = 0x8;
  // The last argument tells a pin's number text from its label. The number a1 replaces 1, and both
  // texts come out in upper case.
  sheet_.PinText(u, 1, "a1", true);
  sheet_.PinText(u, 1, "in:IO{B}", false);
  ASSERT_EQ(BuildDesignDatabase(sheet_.sheet, false, nullptr, &db_), noErr);
  const std::vector<DbPinEntry>& pins = db_.components[0].pins;
  ASSERT_EQ(pins.size(), 2u);
  // Pin 2 sorts before A1, so the symbol's second pin is the first entry here.
  EXPECT_EQ(pins[0].number, "2");
  EXPECT_EQ(pins[0].flags, kDbPinOutput);
  EXPECT_EQ(pins[1].number, "A1");
  EXPECT_EQ(pins[1].label, "IN:IO{B}");
  EXPECT_EQ(pins[1].flags, kDbPinInput);
  EXPECT_EQ(pins[1].delay, 12);
}

TEST_F(DesignDatabaseTest, ACancelledBuildLeavesNothingBehind) {
  sheet_.Part("R1", "RES", {1});
  int32_t calls = 0;
  OSErr err = BuildDesignDatabase(
      sheet_.sheet, false,
      [&](bool, bool) {
        // The failure is raised from inside the progress call. The build has to catch it, return
        // its code and undo what it had collected, so that no half-made database stays reachable
        // through the global.
        if (++calls == 3) RaiseFailure(kErrCancelled);
      },
      &db_);
  EXPECT_EQ(err, kErrCancelled);
  EXPECT_TRUE(db_.components.empty());
  EXPECT_EQ(gDesignDatabase, nullptr);
}

TEST_F(DesignDatabaseTest, EcoModeKeepsInstancesAndOnlyTheFirstFields) {
  SheetComponent* r = sheet_.Part("R1", "RES", {1});
  sheet_.Text(r, kTextValue, "1K", 0);
  sheet_.Net("N", {{r, 1}});
  sheet_.sheet->stored.drawingNumber = 77;
  ASSERT_EQ(BuildDesignDatabase(sheet_.sheet, true, nullptr, &db_), noErr);
  // An instance is the sheet's drawing number with the part's serial, which leads from an entry
  // back to the part it came from.
  EXPECT_EQ(db_.components[0].instances, (std::vector<DbInstance>{{77u, r->stored.serial}}));
  // The part does carry a value text, 1K; in this mode it is left out of the entry.
  EXPECT_FALSE(db_.GetComponentField(0, kDbFieldValue, nullptr));
  EXPECT_EQ(db_.components[0].pins[0].label, "");
}

}  // namespace

namespace {

TEST(DesignDatabaseProjectTest, SheetsOfAProjectJoinLinkedNetsAndKeepLocalOnesApart) {
  FSSpec project{};
  // The specification is made without the folder having to exist; the sheets come from memory.
  ASSERT_EQ(FSMakeFSSpec("/nonexistent", "design.SPR", &project), noErr);
  SetUpProjectState(project);
  for (int32_t n = 1; n <= 2; ++n) {
    DesignSheet sheet;
    const std::string r = "R" + std::to_string(n);
    SheetComponent* part = sheet.Part(r.c_str(), "RES", {1, 2});
    // CLK is global and joins across the sheets, while N is local and gives one entry for each
    // sheet.
    sheet.Net("CLK", {{part, 1}}, true);
    sheet.Net("N", {{part, 2}});
    // The dates are 1000 and 2000; the database reports the later one as its latest change.
    sheet.sheet->sheetDate = 1000 * n;
    FSSpec file{};
    ASSERT_EQ(FSMakeFSSpec("/nonexistent", "sheet" + std::to_string(n) + ".SCM", &file), noErr);
    int32_t s = 0;
    // The project holds the sheet's record from here on, so the loop does not dispose it. Sheet
    // numbers start at 1.
    ASSERT_EQ(AddSheetToProject(&file, sheet.sheet, &s), noErr);
    ASSERT_EQ(s, n);
  }
  DesignDatabase db;
  ASSERT_EQ(BuildDesignDatabase(nullptr, false, nullptr, &db), noErr);
  EXPECT_EQ(db.latestChange, 2000);
  db.MarkDuplicateNetNames(false);
  db.AssignNetComponents();
  std::vector<std::string> nets;
  // Each net is written as name, "@", number of member components, and "!" for a repeated name.
  // CLK@2 is one net with R1 and R2; the two N have one member each.
  for (int32_t n : db.netNameIndex)
    nets.push_back(db.nets[size_t(n)].name + "@" + std::to_string(db.nets[size_t(n)].members.size()) +
                   ((db.nets[size_t(n)].flags & kDbNetNameRepeated) ? "!" : ""));
  EXPECT_EQ(nets, (std::vector<std::string>{"CLK@2", "N@1!", "N@1!"}));
  EXPECT_EQ(Keys(db), (std::vector<std::string>{"R1", "R2"}));
  DisposeDesignDatabase(&db);
  CloseProjectState();
}

TEST(DesignDatabaseProjectTest, AnUnloadedSheetIsLoadedForTheCollectionAndClosedAgain) {
  FSSpec project{};
  ASSERT_EQ(FSMakeFSSpec("/nonexistent", "design.SPR", &project), noErr);
  SetUpProjectState(project);
  DesignSheet sheet;
  sheet.Part("R1", "RES", {1});
  FSSpec file{};
  ASSERT_EQ(FSMakeFSSpec("/nonexistent", "sheet1.SCM", &file), noErr);
  int32_t s = 0;
  ASSERT_EQ(AddSheetToProject(&file, sheet.sheet, &s), noErr);
  // The sheet leaves memory; the hooks hand it back and take it away.
  static SheetRecord* parked = nullptr;
  static int32_t closes = 0;
  parked = sheet.sheet;
  closes = 0;
  // The project still lists sheet 1 but has no record in memory for it, which makes the build ask
  // the loader.
  gProject.sheets[1].sheet = nullptr;
  DesignDatabase db;
  EXPECT_EQ(BuildDesignDatabase(nullptr, false, nullptr, &db), 2) << "no loader: the sheet cannot be had";
  gSchematicDatabaseHooks.loadDesignSheet = [](int32_t n, SheetRecord** out) {
    // The loader has to fill both the project's slot and the caller's pointer.
    gProject.sheets[size_t(n)].sheet = *out = parked;
    return OSErr(noErr);
  };
  gSchematicDatabaseHooks.closeDesignSheet = [](int32_t n) {
    gProject.sheets[size_t(n)].sheet = nullptr;
    ++closes;
  };
  ASSERT_EQ(BuildDesignDatabase(nullptr, false, nullptr, &db), noErr);
  EXPECT_EQ(Keys(db), std::vector<std::string>{"R1"});
  // One load is matched by one close, and the slot is empty again afterwards.
  EXPECT_EQ(closes, 1);
  EXPECT_EQ(gProject.sheets[1].sheet, nullptr);
  // The hook table is global; a loader left in it would hand out this test's sheet after it is
  // disposed.
  gSchematicDatabaseHooks.loadDesignSheet = nullptr;
  gSchematicDatabaseHooks.closeDesignSheet = nullptr;
  DisposeDesignDatabase(&db);
  CloseProjectState();
  // The project's slot is empty when the project closes, so the sheet is still the test's to free.
  sheet.Dispose();
}

TEST(DesignDatabaseProjectTest, APackageWithSectionsOnTwoSheetsIsOneComponent) {
  FSSpec project{};
  ASSERT_EQ(FSMakeFSSpec("/nonexistent", "design.SPR", &project), noErr);
  SetUpProjectState(project);
  DesignSheet first, second;
  SheetComponent* a = first.Part("U1.A", "NAND", {1, 2});
  SheetComponent* b = first.Part("U1.B", "NAND", {4, 5});
  SheetComponent* c = second.Part("U1.C", "NAND", {9, 10});
  first.Net("X", {{a, 2}}, true);
  second.Net("X", {{c, 9}}, true);
  int32_t s = 0;
  FSSpec file{};
  ASSERT_EQ(FSMakeFSSpec("/nonexistent", "one.SCM", &file), noErr);
  ASSERT_EQ(AddSheetToProject(&file, first.sheet, &s), noErr);
  ASSERT_EQ(FSMakeFSSpec("/nonexistent", "two.SCM", &file), noErr);
  ASSERT_EQ(AddSheetToProject(&file, second.sheet, &s), noErr);
  // The project's package: sections 1 and 2 on sheet 1, section 3 on sheet 2.
  Handle package = NewSheetPackage(&gProject.firstPackage, &gProject.lastPackage);
  const char fields[] = "7400\tU1\tDIP14";
  // The block has the exact length of the text; the closing zero of the C string is left out.
  Handle text = NewHandle(Size(sizeof fields - 1));
  std::memcpy(HandleData(text), fields, sizeof fields - 1);
  PackageOf(package)->packageFields = text;
  // The block is cleared because only the code of each section is set below.
  Handle sections = NewHandleClear(Size(3 * sizeof(ComponentSection)));
  PackageOf(package)->sections = sections;
  PackageOf(package)->sectionCount = 3;
  const std::pair<int32_t, SheetComponent*> placed[] = {{1, a}, {1, b}, {2, c}};
  for (int32_t i = 0; i < 3; ++i) {
    // The code combines sheet number and component id, so equal ids on different sheets do not
    // clash. The flag marks the part as packaged.
    SetSectionCode(sections, i, ProjectLinkCode(placed[i].first, uint16_t(placed[i].second->stored.componentId)));
    placed[i].second->stored.componentFlags[0] |= kComponentPackaged;
  }
  // This comes after the package and its sections are complete, and before the build that reads
  // them.
  SharePackageLists();

  DesignDatabase db;
  ASSERT_EQ(BuildDesignDatabase(nullptr, false, nullptr, &db), noErr);
  ASSERT_EQ(Keys(db), std::vector<std::string>{"U1"});
  EXPECT_EQ(Field(db, 0, kDbFieldShape), "DIP14");
  db.AssignNetComponents();
  std::string pins;
  for (const DbPinEntry& p : db.components[0].pins)
    pins += p.number + (p.net >= 0 ? "=" + db.nets[size_t(p.net)].name : "") + " ";
  // The pins of three sections on two sheets stand in one natural order, with 10 last; pins 2 and
  // 9 meet in the one global net X.
  EXPECT_EQ(pins, "1 2=X 4 5 9=X 10 ");
  EXPECT_EQ(db.netNameIndex.size(), 1u) << "a global net named on two sheets is one entry";
  DisposeDesignDatabase(&db);
  CloseProjectState();
}

// Two project sheets of packaged pairs, each package's sections coded by
// sheet and id: each section's component is found from a map of its sheet's
// components, and each sheet's packages from one sorting of the project's
// list, so a project four times as large walks its component lists no more
// often; every package is one entry with both sections' pins.
TEST(DesignDatabaseProjectTest, PackagedSectionsOfAProjectAreFoundWithoutAWalkPerSection) {
  // The checks here are EXPECT, since ASSERT returns without a value and this lambda has to return
  // the number of walks.
  auto build = [](int32_t pairs) {
    FSSpec project{};
    EXPECT_EQ(FSMakeFSSpec("/nonexistent", "packaged.SPR", &project), noErr);
    SetUpProjectState(project);
    for (int32_t s = 1; s <= 2; ++s) {
      DesignSheet sheet;
      std::vector<SheetComponent*> parts;
      for (int32_t i = 0; i < 2 * pairs; ++i) {
        // Neighbours share a designator but for the section letter: parts 0 and 1 of sheet 1 are
        // U1_0.A and U1_0.B.
        const std::string ref = "U" + std::to_string(s) + "_" + std::to_string(i / 2) + (i % 2 ? ".B" : ".A");
        // Parts stand in columns of 100, so with 200 pairs the last, i = 399, lies at 4060 and
        // 700, well within 16 bits. The A parts have pin 1 and the B parts pin 2.
        parts.push_back(sheet.PartAt(Point{int16_t(100 + i % 100 * 40), int16_t(100 + i / 100 * 200)}, ref.c_str(),
                                     "NAND", {int16_t(1 + i % 2)}));
      }
      FSSpec file{};
      EXPECT_EQ(FSMakeFSSpec("/nonexistent", "packaged" + std::to_string(s) + ".SCM", &file), noErr);
      int32_t added = 0;
      EXPECT_EQ(AddSheetToProject(&file, sheet.sheet, &added), noErr);
      for (int32_t p = 0; p < pairs; ++p) {
        Handle package = NewSheetPackage(&gProject.firstPackage, &gProject.lastPackage);
        const std::string fields = "7400\tU" + std::to_string(s) + "_" + std::to_string(p) + "\tDIP14";
        Handle text = NewHandle(Size(fields.size()));
        std::memcpy(HandleData(text), fields.data(), fields.size());
        PackageOf(package)->packageFields = text;
        Handle sections = NewHandleClear(Size(2 * sizeof(ComponentSection)));
        PackageOf(package)->sections = sections;
        PackageOf(package)->sectionCount = 2;
        for (int32_t k = 0; k < 2; ++k) {
          // Package p takes the parts 2p and 2p + 1, the A and B of one designator.
          SheetComponent* c = parts[size_t(2 * p + k)];
          SetSectionCode(sections, k, ProjectLinkCode(s, uint16_t(c->stored.componentId)));
          c->stored.componentFlags[0] |= kComponentPackaged;
        }
      }
    }
    SharePackageLists();
    // The counter runs on across builds and also counts walks made during setup, so only the
    // difference around the build is used.
    const uint64_t before = SheetListWalks(kSheetComponentList);
    DesignDatabase db;
    EXPECT_EQ(BuildDesignDatabase(nullptr, false, nullptr, &db), noErr);
    const uint64_t walks = SheetListWalks(kSheetComponentList) - before;
    // There are two sheets with one package for each pair, and the two parts of a package form a
    // single entry.
    EXPECT_EQ(db.ComponentCount(), 2 * pairs);
    for (const DbComponentEntry& c : db.components) EXPECT_EQ(c.pins.size(), 2u) << c.key;
    DisposeDesignDatabase(&db);
    CloseProjectState();
    return walks;
  };
  // The two builds have 400 and 100 packages. Equal counts show that the walks do not grow with
  // the sections; one search per section would make them differ.
  EXPECT_EQ(build(200), build(50));
}

}  // namespace
