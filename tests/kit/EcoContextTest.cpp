/*
 * Exercises an ECO context: a record that owns a memory zone, a text pool, lists of components,
 * pins and nets, and an array of connections. Text goes into the pool and is referred to by
 * tokens, while components carry a number that also indexes the name and value tables. Each test
 * builds its own context, adds entries through the Add calls, and then checks lookup, sorting,
 * collection or disposal. The last test makes allocations fail, to check that the two tables never
 * drift apart. Expected numbers depend on the order of the Add calls, so reordering them changes
 * the results.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "kit/EcoContext.h"
#include "kit/FailureFrames.h"
#include "platform/testing/Testing.h"
#include "tests/kit/KitTestSupport.h"

using namespace kit_test;

namespace {

// Pascal strings keep their length in byte 0 and the characters from byte 1, so the length is
// passed explicitly and no terminating zero is needed.
std::string Text(const unsigned char* p) { return std::string(reinterpret_cast<const char*>(p + 1), p[0]); }

// The lookup must report noErr even for a number that has no name; such a number gives an empty
// string, not an error.
std::string Name(EcoContext* c, uint16_t number) {
  Str255 s;
  EXPECT_EQ(GetEcoComponentName(c, number, s), noErr);
  return Text(s);
}
std::string Value(EcoContext* c, uint16_t number) {
  Str255 s;
  EXPECT_EQ(GetEcoComponentValue(c, number, s), noErr);
  return Text(s);
}

TEST(EcoContext, ComponentNamesAreTrimmedAndNumberedFromZero) {
  Context c;
  EXPECT_EQ(AddEcoComponentName(c.get(), PStr("  R12  "), PStr("10k")), 0);
  EXPECT_EQ(AddEcoComponentName(c.get(), PStr("C3"), PStr("10k")), 1);
  // A name made only of blanks is trimmed to nothing but still takes number 2, so the count below
  // is 3.
  EXPECT_EQ(AddEcoComponentName(c.get(), PStr("   "), PStr("")), 2);
  EXPECT_EQ(CountEcoComponentNames(c.get()), 3);
  EXPECT_EQ(Name(c.get(), 0), "R12");
  EXPECT_EQ(Name(c.get(), 1), "C3");
  EXPECT_EQ(Name(c.get(), 2), "");
  EXPECT_EQ(Value(c.get(), 0), "10k");
  EXPECT_EQ(Value(c.get(), 2), "");
  // Values are interned, reference names are not.
  EXPECT_EQ(EcoValueToken(c.get(), 0), EcoValueToken(c.get(), 1));
  EXPECT_EQ(EcoValueToken(c.get(), 2), 0u);
  EXPECT_EQ(Name(c.get(), 7), "");  // a number without names
}

TEST(EcoContext, ReferenceNamesAreAppendedEvenWhenTheTextIsInThePool) {
  Context c;
  AddEcoNet(c.get(), PStr("U1"));
  AddEcoComponentName(c.get(), PStr("U1"), PStr(""));
  // The net stored the text U1 first. Were the reference name interned, it would reuse that entry
  // and both offsets would be equal.
  EXPECT_NE(PoolTokenOffset(EcoReferenceToken(c.get(), 0)), PoolTokenOffset(EcoNetOf(c->nets)->nameToken));
}

TEST(EcoContext, ZoneOnlyContextHasNoNamesButTakesRecords) {
  // With this flag alone there is a zone but no pool. Records can be allocated, while anything
  // that has to store text fails: -1 for a name, null for a component with a package.
  Context c(kEcoZoneOnly);
  EXPECT_NE(c->zone, nullptr);
  EXPECT_EQ(c->pool, 0u);
  EXPECT_EQ(AddEcoComponentName(c.get(), PStr("R1"), PStr("x")), -1);
  EcoComponent* node = AddEcoComponent(c.get(), 0, PStr(""));
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(AddEcoComponent(c.get(), 1, PStr("SO8")), nullptr);  // a name needs the pool
  // Without any flags there is not even a zone, so records and nets are refused as well.
  Context none(0);
  EXPECT_EQ(none->zone, nullptr);
  EXPECT_EQ(AddEcoComponent(none.get(), 0, PStr("")), nullptr);
  EXPECT_EQ(AddEcoNet(none.get(), PStr("N")), 0u);
}

TEST(EcoContext, ComponentsAndPinsArePushedAtTheFront) {
  Context c;
  // The component number comes from the caller and needs no entry in the name table; no names are
  // added in this test.
  EcoComponent* a = AddEcoComponent(c.get(), 0, PStr("DIP14"));
  EcoComponent* b = AddEcoComponent(c.get(), 1, PStr(""));
  ASSERT_TRUE(a && b);
  EXPECT_EQ(c->components, b);
  EXPECT_EQ(b->next, a);
  EXPECT_EQ(b->packageToken, 0u);
  EXPECT_EQ(a->matchedNumber, kEcoNone);
  EXPECT_EQ(a->relabelSource, kEcoNone);
  EXPECT_EQ(FindEcoComponent(c.get(), 0), a);
  EXPECT_EQ(FindEcoComponent(c.get(), 5), nullptr);
  EcoPin* p = AddEcoPin(c.get(), 3, -4, a);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(std::make_pair(p->key1, p->key2), std::make_pair(3, -4));
  EXPECT_EQ(p->component, a);
  // A pin must belong to a component; a null one is refused.
  EXPECT_EQ(AddEcoPin(c.get(), 1, 1, nullptr), nullptr);
}

TEST(EcoContext, FindEcoNetComparesBytes) {
  Context c;
  // Nets are held by handle, not by pointer: zero means no net, and EcoNetOf gives access to the
  // record.
  Handle vcc = AddEcoNet(c.get(), PStr("VCC"));
  Handle gnd = AddEcoNet(c.get(), PStr("GND"));
  Handle empty = AddEcoNet(c.get(), PStr(""));
  ASSERT_TRUE(vcc && gnd && empty);
  EXPECT_EQ(EcoNetOf(empty)->nameToken, 0u);
  EXPECT_EQ(c->nets, empty);
  EXPECT_EQ(FindEcoNet(c.get(), PStr("GND")), gnd);
  EXPECT_EQ(FindEcoNet(c.get(), PStr("VCC")), vcc);
  // Case counts here, unlike in the sort by component name. The whole text must match too, so
  // neither the prefix GN nor the longer AGND finds GND.
  EXPECT_EQ(FindEcoNet(c.get(), PStr("gnd")), 0u);
  EXPECT_EQ(FindEcoNet(c.get(), PStr("GN")), 0u);  // in the pool, but no net's name
  EXPECT_EQ(FindEcoNet(c.get(), PStr("AGND")), 0u);
  EXPECT_EQ(FindEcoNet(c.get(), PStr("")), 0u);
}

TEST(EcoContext, AttributesMakeTheArrayAtTheFirstCall) {
  Context c;
  EXPECT_EQ(LastEcoAttributeIndex(c->connections), -1);
  Handle net = AddEcoNet(c.get(), PStr("N1"));
  // The refused call must leave no trace: the array is still absent afterwards, and the next
  // successful call gets index 0.
  EXPECT_EQ(AddEcoAttribute(c.get(), 0, 0, PStr("1")), -1);  // a connection needs its net
  EXPECT_EQ(c->connections, 0u);
  EXPECT_EQ(AddEcoAttribute(c.get(), net, 3, PStr("14")), 0);
  EXPECT_EQ(LastEcoAttributeIndex(c->connections), 0);
  EXPECT_EQ(AddEcoAttribute(c.get(), net, 1, PStr("2")), 1);
  EXPECT_EQ(AddEcoAttribute(c.get(), net, 3, PStr("7")), 2);
  EXPECT_EQ(LastEcoAttributeIndex(c->connections), 2);
  EcoConnection* r = EcoAttributePointer(c.get(), 0);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->flags, 0);
  EXPECT_EQ(r->component, 3);
  EXPECT_EQ(r->net, net);
  Str255 s;
  GetPoolPString(r->pinNameToken, c->pool, s);
  EXPECT_EQ(Text(s), "14");
  // Three entries give valid indexes 0 to 2, so 3 is the first one past the end.
  EXPECT_EQ(EcoAttributePointer(c.get(), 3), nullptr);
  EXPECT_EQ(EcoAttributePointer(c.get(), -1), nullptr);

  EcoComponent* three = AddEcoComponent(c.get(), 3, PStr(""));
  // Picks the connections whose component number is 3. Entries 0 and 2 qualify, giving 14 and 7 in
  // the order added; entry 1 belongs to component 1 and is skipped.
  ElementArray pins = CollectComponentAttributes(c.get(), three);
  ASSERT_NE(pins, 0u);
  EXPECT_EQ(CountElements(pins), 2);
  GetEcoAttributeText(pins, 0, s);
  EXPECT_EQ(Text(s), "14");
  GetEcoAttributeText(pins, 1, s);
  EXPECT_EQ(Text(s), "7");
  // Past the end the text must be cleared; otherwise the buffer would still hold 7 from the
  // previous call.
  GetEcoAttributeText(pins, 2, s);
  EXPECT_EQ(Text(s), "");
  DisposeElementArray(pins);
}

TEST(EcoContext, PinsSortByKeysAsSignedValues) {
  Context c;
  EcoComponent* k = AddEcoComponent(c.get(), 0, PStr(""));
  // The extremes catch a comparison done by subtraction: 5 minus INT32_MIN does not fit in 32
  // bits. key1 decides first, and key2 only breaks ties, as with {5, 2} before {5, 9}.
  const std::vector<std::pair<int32_t, int32_t>> added = {{5, 9},  {5, 2}, {INT32_MAX, 0}, {INT32_MIN, 1},
                                                          {-1, 0}, {5, 2}, {0, INT32_MIN}};
  // Kept in the order added, so that the two pins with keys {5, 2}, pins[1] and pins[5], can be
  // told apart after sorting.
  std::vector<EcoPin*> pins;
  for (auto [a, b] : added) pins.push_back(AddEcoPin(c.get(), a, b, k));
  SortEcoPins(c.get());
  std::vector<std::pair<int32_t, int32_t>> keys;
  std::vector<EcoPin*> order;
  for (EcoPin* p = c->pins; p; p = p->next) {
    keys.emplace_back(p->key1, p->key2);
    order.push_back(p);
  }
  const std::vector<std::pair<int32_t, int32_t>> want = {{INT32_MIN, 1}, {-1, 0}, {0, INT32_MIN}, {5, 2},
                                                         {5, 2},         {5, 9},  {INT32_MAX, 0}};
  EXPECT_EQ(keys, want);
  // Equal keys keep their list order: the later pushed first.
  EXPECT_EQ(order[3], pins[5]);
  EXPECT_EQ(order[4], pins[1]);
}

TEST(EcoContext, ComponentsSortByNameIgnoringCaseAndStably) {
  Context c;
  for (const char* name : {"r10", "R2", "C1", "R10", "c1"}) {
    int32_t n = AddEcoComponentName(c.get(), PStr(name), PStr(""));
    AddEcoComponent(c.get(), uint16_t(n), PStr(""));
  }
  // Names compare character by character, not by numeric value, so R10 comes before R2. Numbers 4
  // and 2 are c1 and C1, 3 and 0 are R10 and r10, and 1 is R2.
  SortEcoComponents(c.get(), kEcoCompareNames);
  std::vector<int> numbers;
  for (EcoComponent* k = c->components; k; k = k->next) numbers.push_back(k->number);
  // The list was 4 3 2 1 0 (pushed at the front); equal names keep that order.
  EXPECT_EQ(numbers, (std::vector<int>{4, 2, 3, 0, 1}));
}

TEST(EcoContext, SourceHeaderAndDispose) {
  // The baseline is taken before the context exists, and the inner scope ends before the final
  // comparison, so a block left behind in the application zone shows up as a difference.
  int32_t before = MemPoolBlockCount(gApplicationZone);
  {
    Context c;
    SetEcoSourceHeader(c.get(), PStr("BOARD"), 0xB0000001u, kEcoSourceBoard);
    Str255 s;
    GetPoolPString(c->sourceName, c->pool, s);
    EXPECT_EQ(Text(s), "BOARD");
    EXPECT_EQ(c->sourceTime, 0xB0000001u);
    EXPECT_EQ(c->sourceKind, kEcoSourceBoard);
    Handle net = AddEcoNet(c.get(), PStr("N"));
    // Enough connections to make the zone grow past five blocks, so disposal has to release more
    // than a single block.
    for (int i = 0; i < 3000; ++i) AddEcoAttribute(c.get(), net, 0, PStr("P"));
    EXPECT_GT(MemPoolBlockCount(c->zone), 5);
    EXPECT_EQ(DisposeEcoContext(c.get()), noErr);
    // The record itself stays readable after disposal; its zone, connections and nets must be
    // zeroed so that no stale reference remains.
    EXPECT_EQ(c->zone, nullptr);
    EXPECT_EQ(c->connections, 0u);
    EXPECT_EQ(c->nets, 0u);
  }
  EXPECT_EQ(MemPoolBlockCount(gApplicationZone), before);
}

TEST(EcoContext, NameTablesStayInStepWhenMemoryRunsOut) {
  // Adding a name touches two tables, so the failure is tried at different points of the same
  // call.
  for (int32_t after : {0, 1}) {
    Context c;
    ASSERT_EQ(AddEcoComponentName(c.get(), PStr("R1"), PStr("1k")), 0);
    {
      testing_platform::FailingAllocation fail(after);
      EXPECT_EQ(AddEcoComponentName(c.get(), PStr("R2"), PStr("2k")), -1);
    }
    // Each table still holds its single 4-byte entry for R1. Had only one of them grown, later
    // names and values would be paired wrongly.
    EXPECT_EQ(GetHandleSize(c->referenceNames), 4);
    EXPECT_EQ(GetHandleSize(c->values), 4);
    // The failed R2 used up no number, so R3 gets 1. The inner scope has ended the forced failure
    // by now.
    EXPECT_EQ(AddEcoComponentName(c.get(), PStr("R3"), PStr("3k")), 1);
    EXPECT_EQ(Name(c.get(), 1), "R3");
    EXPECT_EQ(Value(c.get(), 1), "3k");
  }
  // Under an armed frame the failure is raised.
  Context c;
  // The same shortage that returned -1 above now leaves the call through the frame, which hands
  // back the error code. The tables must still be unchanged, hence the count of 0.
  int32_t code = ArmFailureFrame([&] {
    testing_platform::FailingAllocation fail(0);
    AddEcoComponentName(c.get(), PStr("R1"), PStr("1k"));
  });
  EXPECT_EQ(code, kErrNoMemory);
  EXPECT_EQ(CountEcoComponentNames(c.get()), 0);
}

}  // namespace
