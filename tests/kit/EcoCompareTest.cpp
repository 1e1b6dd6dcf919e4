#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kit/EcoContext.h"
#include "platform/core/Strings.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/ui/Events.h"
#include "tests/kit/KitTestSupport.h"

using namespace kit_test;

namespace {

// A state written as parts (reference, value, package, pin keys) and links
// (net, reference, pin name).
struct Part {
  std::string ref, value, package;
  std::vector<std::pair<int32_t, int32_t>> keys;
};
struct Link {
  std::string net, ref, pin;
};
struct StateText {
  uint32_t flags;
  std::vector<Part> parts;
  std::vector<Link> links;
};

struct State {
  EcoContext c;
  std::map<std::string, uint16_t> numbers;  // reference as built -> component number
  explicit State(const StateText& text) {
    InitEcoContext(&c, kEcoWithPools);
    c.flags = text.flags;
    for (const Part& p : text.parts) {
      int32_t n = AddEcoComponentName(&c, PStr(p.ref), PStr(p.value));
      numbers[p.ref] = uint16_t(n);
      EcoComponent* node = AddEcoComponent(&c, uint16_t(n), PStr(p.package));
      for (auto [a, b] : p.keys) AddEcoPin(&c, a, b, node);
    }
    for (const Link& l : text.links) {
      Handle net = FindEcoNet(&c, PStr(l.net));
      if (!net) net = AddEcoNet(&c, PStr(l.net));
      AddEcoAttribute(&c, net, numbers.at(l.ref), PStr(l.pin));
    }
  }
  ~State() { DisposeEcoContext(&c); }
  EcoComponent* Component(const std::string& ref) { return FindEcoComponent(&c, numbers.at(ref)); }
  std::string Name(const std::string& ref) { return PoolText(&c, EcoReferenceToken(&c, numbers.at(ref))); }
  Handle Net(const std::string& name) { return FindEcoNet(&c, PStr(name)); }
};

struct Expect {
  bool old;          // which state
  bool net;          // a net, else a component
  const char* name;  // the component's reference as built, or the net's name
  uint32_t marks;
};

struct Case {
  const char* what;
  StateText before, after;
  uint8_t fullPinCheck;
  std::vector<Expect> expect;
  int32_t oldConnectionsLeft;  // the last index of the old connections afterwards
};

std::string Ref(const EcoContext* c, uint16_t number) { return PoolText(c, EcoReferenceToken(c, number)); }

// What every comparison leaves: partners point at each other and agree on
// component and pin names; unpartnered connections mark their net; each array
// is grouped by net in list order.
void CheckConnections(EcoContext* a, EcoContext* b) {
  for (auto [x, y] : {std::pair{a, b}, std::pair{b, a}}) {
    std::map<Handle, int> position;
    int n = 0;
    for (Handle net = x->nets; net; net = EcoNetOf(net)->next) position[net] = n++;
    int last = -1;
    for (int32_t i = 0; i <= LastEcoAttributeIndex(x->connections); ++i) {
      EcoConnection* r = EcoAttributePointer(x, i);
      ASSERT_NE(r, nullptr);
      EXPECT_GE(position.at(r->net), last) << "not grouped by net";
      last = position.at(r->net);
      if (r->match < 0) {
        EXPECT_EQ(r->match, -1);
        EXPECT_TRUE(EcoNetOf(r->net)->marks & kEcoNetUnmatched);
        continue;
      }
      EcoConnection* p = EcoAttributePointer(y, r->match);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->match, i);
      EXPECT_TRUE(PStrEqualNoCase(PStr(Ref(x, r->component)), PStr(Ref(y, p->component))));
      EXPECT_TRUE(PStrEqualNoCase(PStr(PoolText(x, r->pinNameToken)), PStr(PoolText(y, p->pinNameToken))));
    }
  }
}

const Part R(const std::string& ref, std::vector<std::pair<int32_t, int32_t>> keys, const std::string& value = "1k",
             const std::string& package = "0603") {
  return Part{ref, value, package, std::move(keys)};
}

const std::vector<Case> kCases = {
    {"identical states",
     {6,
      {R("R1", {{1, 1}, {1, 2}}), R("R2", {{1, 3}, {1, 4}}), R("J1", {}, "", "CONN")},
      {{"N1", "R1", "1"}, {"N1", "R2", "1"}, {"N2", "R1", "2"}, {"GND", "R2", "2"}, {"GND", "J1", "1"}}},
     {6,
      {R("R1", {{1, 1}, {1, 2}}), R("R2", {{1, 3}, {1, 4}}), R("J1", {}, "", "CONN")},
      {{"N1", "R1", "1"}, {"N1", "R2", "1"}, {"N2", "R1", "2"}, {"GND", "R2", "2"}, {"GND", "J1", "1"}}},
     1,
     {{true, false, "R1", 0x17},
      {false, false, "R1", 0x13},
      {true, false, "R2", 0x17},
      {false, false, "R2", 0x13},
      {true, false, "J1", 0x1000},
      {false, false, "J1", 0},
      {true, true, "N1", 1},
      {false, true, "N1", 1},
      {true, true, "N2", 1},
      {false, true, "N2", 1},
      {true, true, "GND", 1},
      {false, true, "GND", 1}},
     4},
    {"identical states without the full pin check",
     {0, {R("R1", {{1, 1}})}, {{"N1", "R1", "1"}}},
     {0, {R("R1", {{1, 1}})}, {{"N1", "R1", "1"}}},
     0,
     {{true, false, "R1", 7}, {false, false, "R1", 3}, {true, true, "N1", 1}, {false, true, "N1", 1}},
     0},
    {"relabelled R5 to R7",
     {0, {R("R5", {{2, 1}, {2, 2}}), R("R1", {{2, 3}})}, {{"A", "R5", "1"}, {"A", "R1", "1"}, {"B", "R5", "2"}}},
     {0, {R("R7", {{2, 1}, {2, 2}}), R("R1", {{2, 3}})}, {{"A", "R7", "1"}, {"A", "R1", "1"}, {"B", "R7", "2"}}},
     0,
     {{true, false, "R5", 0x4C},
      {false, false, "R7", 0x40},
      {true, false, "R1", 7},
      {false, false, "R1", 3},
      {true, true, "A", 1},
      {true, true, "B", 1},
      {false, true, "B", 1}},
     2},
    {"removed component",
     {0, {R("R1", {{1, 1}}), R("R2", {{1, 2}})}, {{"N1", "R1", "1"}, {"N1", "R2", "1"}, {"N2", "R2", "2"}}},
     {0, {R("R1", {{1, 1}})}, {{"N1", "R1", "1"}}},
     0,
     {{true, false, "R2", 0x20},
      {true, false, "R1", 7},
      {true, true, "N1", 1},
      {true, true, "N2", 0},
      {false, true, "N1", 1}},
     0},
    {"added component",
     {0, {R("R1", {{1, 1}})}, {{"N1", "R1", "1"}}},
     {0, {R("R1", {{1, 1}}), R("C9", {{3, 3}}, "100n", "0805")}, {{"N1", "R1", "1"}, {"N1", "C9", "1"}}},
     0,
     {{false, false, "C9", 0x80}, {false, false, "R1", 3}, {true, true, "N1", 1}, {false, true, "N1", 0x11}},
     0},
    {"value changed, packages compared",
     {0, {R("R1", {{1, 1}}, "1k")}, {{"N1", "R1", "1"}}},
     {kEcoComparePackages, {R("R1", {{1, 1}}, "2k")}, {{"N1", "R1", "1"}}},
     0,
     {{true, false, "R1", 7}, {false, false, "R1", 0x103}},
     0},
    {"package changed, values compared",
     {0, {R("R1", {{1, 1}}, "1k", "0603")}, {{"N1", "R1", "1"}}},
     {kEcoCompareValues, {R("R1", {{1, 1}}, "1k", "0805")}, {{"N1", "R1", "1"}}},
     0,
     {{true, false, "R1", 7}, {false, false, "R1", 0x203}},
     0},
    {"value changed, values compared: replaced",
     {0, {R("R1", {{1, 1}}, "1k")}, {{"N1", "R1", "1"}}},
     {kEcoCompareValues, {R("R1", {{1, 1}}, "2k")}, {{"N1", "R1", "1"}}},
     0,
     {{true, false, "R1", 0x20}, {false, false, "R1", 0x80}, {true, true, "N1", 0}, {false, true, "N1", 0x10}},
     -1},
    {"writer modes differ: no package comparison, no full pin check",
     {kEcoWriterMode, {R("R1", {{1, 1}}, "1k", "0603")}, {{"N1", "R1", "1"}}},
     {kEcoComparePackages, {R("R1", {{1, 1}}, "1k", "0805")}, {{"N1", "R1", "1"}}},
     1,
     {{true, false, "R1", 7}, {false, false, "R1", 0x203}},
     0},
    {"keys changed, value changed: paired in pass 1",
     {0, {R("R1", {{1, 1}}, "1k")}, {{"N1", "R1", "1"}}},
     {0, {R("R1", {{9, 9}}, "2k")}, {{"N1", "R1", "1"}}},
     0,
     {{true, false, "R1", 0x1000}, {false, false, "R1", 0x100}, {true, true, "N1", 1}},
     0},
    {"keys changed: paired in pass 0",
     {0, {R("R1", {{1, 1}})}, {{"N1", "R1", "1"}}},
     {0, {R("R1", {{9, 9}})}, {{"N1", "R1", "1"}}},
     0,
     {{true, false, "R1", 0x1000}, {false, false, "R1", 0}},
     0},
    {"renamed with new keys: pass 2 takes the best score, not the first",
     {kEcoComparePackages, {R("R3", {{1, 3}})}, {{"N1", "R3", "1"}, {"N2", "R3", "2"}}},
     {kEcoComparePackages,
      {R("R7", {{5, 2}}), R("R8", {{5, 1}})},
      {{"N1", "R7", "1"}, {"N1", "R8", "1"}, {"N2", "R8", "2"}}},
     0,
     {{true, false, "R3", 0x1040},
      {false, false, "R8", 0x40},
      {false, false, "R7", 0x80},
      {true, true, "N1", 1},
      {false, true, "N1", 0x11},
      {false, true, "N2", 1}},
     1},
    {"renamed with new keys, no options: no pass 2",
     {0, {R("R3", {{1, 3}})}, {{"N1", "R3", "1"}, {"N2", "R3", "2"}}},
     {0, {R("R7", {{5, 2}}), R("R8", {{5, 1}})}, {{"N1", "R7", "1"}, {"N1", "R8", "1"}, {"N2", "R8", "2"}}},
     0,
     {{true, false, "R3", 0x20}, {false, false, "R8", 0x80}, {false, false, "R7", 0x80}},
     -1},
    {"a pin moved to a new component",
     {0, {R("R1", {{1, 1}, {1, 2}})}, {{"N1", "R1", "1"}}},
     {0, {R("R1", {{1, 1}}), R("R2", {{1, 2}})}, {{"N1", "R1", "1"}}},
     0,
     {{true, false, "R1", 0x0E}, {false, false, "R1", 2}, {false, false, "R2", 0x80}},
     0},
    {"pin votes relabel to the component holding most pins",
     {0, {R("U1", {{1, 1}, {1, 2}, {1, 3}})}, {}},
     {0, {R("U5", {{1, 1}}), R("U6", {{1, 2}, {1, 3}})}, {}},
     0,
     {{true, false, "U1", 0x4C}, {false, false, "U6", 0x40}, {false, false, "U5", 0x80}},
     -1},
    {"net renamed GND to VSS",
     {0, {R("R1", {{1, 1}, {1, 2}}), R("R2", {{1, 3}})}, {{"GND", "R1", "1"}, {"GND", "R2", "1"}, {"N2", "R1", "2"}}},
     {0, {R("R1", {{1, 1}, {1, 2}}), R("R2", {{1, 3}})}, {{"VSS", "R1", "1"}, {"VSS", "R2", "1"}, {"N2", "R1", "2"}}},
     0,
     {{true, true, "GND", 0x102}, {false, true, "VSS", 0x102}, {true, true, "N2", 1}},
     2},
    {"net split into two other names",
     {0,
      {R("R1", {{1, 1}}), R("R2", {{1, 2}}), R("R3", {{1, 3}})},
      {{"N1", "R1", "1"}, {"N1", "R2", "1"}, {"N1", "R3", "1"}}},
     {0,
      {R("R1", {{1, 1}}), R("R2", {{1, 2}}), R("R3", {{1, 3}})},
      {{"A", "R1", "1"}, {"A", "R2", "1"}, {"B", "R3", "1"}}},
     0,
     {{true, true, "N1", 0x14A}, {false, true, "A", 0x102}, {false, true, "B", 0x42}},
     2},
    {"net split off beside the same name",
     {0,
      {R("R1", {{1, 1}}), R("R2", {{1, 2}}), R("R3", {{1, 3}})},
      {{"GND", "R1", "1"}, {"GND", "R2", "1"}, {"GND", "R3", "1"}}},
     {0,
      {R("R1", {{1, 1}}), R("R2", {{1, 2}}), R("R3", {{1, 3}})},
      {{"GND", "R1", "1"}, {"GND", "R2", "1"}, {"AGND", "R3", "1"}}},
     0,
     {{true, true, "GND", 0x4B}, {false, true, "GND", 1}, {false, true, "AGND", 0x42}},
     2},
    {"nets merged",
     {0, {R("R1", {{1, 1}}), R("R2", {{1, 2}})}, {{"A", "R1", "1"}, {"B", "R2", "1"}}},
     {0, {R("R1", {{1, 1}}), R("R2", {{1, 2}})}, {{"A", "R1", "1"}, {"A", "R2", "1"}}},
     0,
     {{true, true, "A", 1}, {true, true, "B", 0x202}, {false, true, "A", 0x20B}},
     1},
    {"net deleted",
     {0, {R("R1", {{1, 1}}), R("R2", {{1, 2}})}, {{"X", "R1", "1"}, {"X", "R2", "1"}}},
     {0, {R("R1", {{1, 1}}), R("R2", {{1, 2}})}, {}},
     0,
     {{true, true, "X", 0x30}, {true, false, "R1", 7}, {true, false, "R2", 7}},
     1},
};

TEST(EcoCompare, MarksOfSmallStatePairs) {
  for (const Case& k : kCases) {
    SCOPED_TRACE(k.what);
    State before(k.before), after(k.after);
    DiffEcoStates(&before.c, &after.c, k.fullPinCheck);
    for (const Expect& e : k.expect) {
      SCOPED_TRACE(std::string(e.old ? "old " : "new ") + e.name);
      State& s = e.old ? before : after;
      if (e.net) {
        Handle net = s.Net(e.name);
        ASSERT_NE(net, 0u);
        EXPECT_EQ(EcoNetOf(net)->marks, e.marks);
      } else {
        EcoComponent* c = s.Component(e.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->marks, e.marks);
      }
    }
    // Deleted components lose their connections in the old state.
    EXPECT_EQ(LastEcoAttributeIndex(before.c.connections), k.oldConnectionsLeft);
    CheckConnections(&before.c, &after.c);
  }
}

// ---- How parts pair ------------------------------------------------------------------------

// The example's divider: R1 from +5V to MID, R2 from MID to GND, the
// op-amp U1 on MID and GND; each part's keys from the given design serial
// (another serial on each side: nothing pairs by keys).
std::vector<Part> Divider(int32_t serial, const std::vector<std::string>& refs) {
  std::vector<Part> parts;
  for (size_t i = 0; i < refs.size(); ++i) {
    const bool opAmp = refs[i][0] == 'U';
    parts.push_back(Part{refs[i], opAmp ? "LM358" : "RES", opAmp ? "VDIP" : "PADPR", {{serial, int32_t(i + 1)}}});
  }
  return parts;
}

// What a comparison decided, sorted: "R2>R9" an old part (named as built)
// paired with a new one ("!p" and "!v" when its package or value changed),
// "-R1" an old part deleted, "+R9" a new part added, "?R1 or R2 with R9" the
// parts it could not tell apart; "-net:MID" an old net deleted, "+net:MID" a
// new net with a connection to make.
std::string Outcome(State& before, State& after) {
  std::map<uint16_t, std::string> built;
  for (const auto& [ref, number] : before.numbers) built[number] = ref;
  std::vector<std::string> items;
  for (EcoComponent* n = after.c.components; n; n = n->next) {
    const std::string ref = Ref(&after.c, n->number);
    if (n->marks & kEcoMarkAdded)
      items.push_back("+" + ref);
    else if (!(n->marks & kEcoMarkUndecided))
      items.push_back(built[n->matchedNumber] + ">" + ref + (n->marks & kEcoMarkPackageChanged ? "!p" : "") +
                      (n->marks & kEcoMarkValueChanged ? "!v" : ""));
  }
  for (EcoComponent* c = before.c.components; c; c = c->next)
    if (c->marks & kEcoMarkDeleted) items.push_back("-" + built[c->number]);
  for (const EcoUndecidedSet& set : UndecidedEcoSets(&before.c, &after.c))
    items.push_back("?" + DescribeUndecidedEcoSet(set, " or ", " with "));
  for (Handle net = before.c.nets; net; net = EcoNetOf(net)->next)
    if (EcoNetOf(net)->marks & kEcoNetDeleted) items.push_back("-net:" + PoolText(&before.c, EcoNetOf(net)->nameToken));
  for (Handle net = after.c.nets; net; net = EcoNetOf(net)->next)
    if (EcoNetOf(net)->marks & kEcoNetUnmatched)
      items.push_back("+net:" + PoolText(&after.c, EcoNetOf(net)->nameToken));
  std::sort(items.begin(), items.end());
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : " ") + item;
  return text;
}

struct PairingCase {
  const char* what;
  uint32_t flags;  // the new state's: what the comparison compares
  StateText before, after;
  const char* outcome;
};

constexpr uint32_t kBoardImport = kEcoComparePackages;
constexpr uint32_t kSheetImport = kEcoCompareValues | kEcoComparePackages;
const std::vector<Link> kDividerLinks = {{"+5V", "R1", "1"}, {"MID", "R1", "2"}, {"MID", "R2", "1"},
                                         {"GND", "R2", "2"}, {"MID", "U1", "3"}, {"GND", "U1", "4"}};

// The divider with keys of its own (serial 9), R2 with pads 300 apart and
// the connections given.
StateText DividerWithR2Of300(const std::vector<Link>& r2) {
  StateText state{0,
                  Divider(9, {"R1", "R2", "U1"}),
                  {{"+5V", "R1", "1"}, {"MID", "R1", "2"}, {"MID", "U1", "3"}, {"GND", "U1", "4"}}};
  state.parts[1].package = "PADPR\t60\t35\t300";
  state.links.insert(state.links.end(), r2.begin(), r2.end());
  return state;
}

// Links of parts lying across two nets, pin 1 on one and pin 2 on two,
// after the links given.
std::vector<Link> Across(const std::vector<std::string>& refs, const std::string& one, const std::string& two,
                         std::vector<Link> links = {}) {
  for (const std::string& ref : refs) {
    links.push_back({one, ref, "1"});
    links.push_back({two, ref, "2"});
  }
  return links;
}

const std::vector<PairingCase> kPairingCases = {
    {"keys of their own on each side: the unchanged designators pair",
     kSheetImport,
     {0, Divider(1, {"R1", "R2", "U1"}), kDividerLinks},
     {0, Divider(9, {"R1", "R2", "U1"}), kDividerLinks},
     "R1>R1 R2>R2 U1>U1"},
    {"a relabel goes with the part that keeps the connections",
     kSheetImport,
     {0, Divider(1, {"R1", "R2", "U1"}), kDividerLinks},
     {0,
      Divider(9, {"R1", "R9", "U1"}),
      {{"+5V", "R1", "1"},
       {"MID", "R1", "2"},
       {"MID", "R9", "1"},
       {"GND", "R9", "2"},
       {"MID", "U1", "3"},
       {"GND", "U1", "4"}}},
     "R1>R1 R2>R9 U1>U1"},
    {"a relabel and a deletion: the part sharing most connections, not the first of its kind",
     kSheetImport,
     {0, Divider(1, {"R1", "R2", "U1"}), kDividerLinks},
     {0, Divider(9, {"R9", "U1"}), {{"MID", "R9", "1"}, {"GND", "R9", "2"}, {"MID", "U1", "3"}, {"GND", "U1", "4"}}},
     "-R1 R2>R9 U1>U1"},
    {"R1 deleted and R2 relabelled R1: the connections outweigh the designator",
     kBoardImport,
     {0, Divider(1, {"R1", "R2", "U1"}), kDividerLinks},
     {0, Divider(9, {"R1", "U1"}), {{"MID", "R1", "1"}, {"GND", "R1", "2"}, {"MID", "U1", "3"}, {"GND", "U1", "4"}}},
     "-R1 R2>R1 U1>U1"},
    {"designators swapped",
     kSheetImport,
     {0, Divider(1, {"R1", "R2", "U1"}), kDividerLinks},
     {0,
      Divider(9, {"R2", "R1", "U1"}),
      {{"+5V", "R2", "1"},
       {"MID", "R2", "2"},
       {"MID", "R1", "1"},
       {"GND", "R1", "2"},
       {"MID", "U1", "3"},
       {"GND", "U1", "4"}}},
     "R1>R2 R2>R1 U1>U1"},
    {"a relabel and deletions with nothing to weigh: undecided, nothing of them changes",
     kSheetImport,
     {0, Divider(1, {"R1", "R2", "U1"}), kDividerLinks},
     {0, Divider(9, {"R9"}), {}},
     "-U1 ?R1 or R2 with R9"},
    {"a new part sharing nothing with two of its kind: undecided, its nets not made",
     kBoardImport,
     {0, Divider(1, {"R1", "R2"}), {{"+5V", "R1", "1"}, {"MID", "R1", "2"}, {"MID", "R2", "1"}, {"GND", "R2", "2"}}},
     {0, Divider(9, {"R9"}), {{"A", "R9", "1"}, {"B", "R9", "2"}}},
     "?R1 or R2 with R9"},
    {"a relabel, a deletion and a net renamed: the net is known by its new name",
     kSheetImport,
     {0,
      Divider(1, {"R1", "R2", "U1"}),
      {{"A", "R1", "1"},
       {"GND", "R1", "2"},
       {"B", "R2", "1"},
       {"GND", "R2", "2"},
       {"A", "U1", "1"},
       {"B", "U1", "2"},
       {"GND", "U1", "4"}}},
     {0,
      Divider(9, {"R9", "U1"}),
      {{"BB", "R9", "1"}, {"GND", "R9", "2"}, {"A", "U1", "1"}, {"BB", "U1", "2"}, {"GND", "U1", "4"}}},
     "-R1 R2>R9 U1>U1"},
    {"twins on the same nets: the designators decide",
     kSheetImport,
     {0, Divider(1, {"R1", "R2"}), {{"+5V", "R1", "1"}, {"GND", "R1", "2"}, {"+5V", "R2", "1"}, {"GND", "R2", "2"}}},
     {0, Divider(9, {"R1", "R2"}), {{"+5V", "R1", "1"}, {"GND", "R1", "2"}, {"+5V", "R2", "1"}, {"GND", "R2", "2"}}},
     "R1>R1 R2>R2"},
    {"twins on the same nets, one deleted and the other relabelled: undecided",
     kSheetImport,
     {0, Divider(1, {"R1", "R2"}), {{"+5V", "R1", "1"}, {"GND", "R1", "2"}, {"+5V", "R2", "1"}, {"GND", "R2", "2"}}},
     {0, Divider(9, {"R9"}), {{"+5V", "R9", "1"}, {"GND", "R9", "2"}}},
     "?R1 or R2 with R9"},
    {"parts without connections: the one left of a kind pairs",
     kSheetImport,
     {0, Divider(1, {"R1", "R5"}), {{"A", "R1", "1"}}},
     {0, Divider(9, {"R1", "R6"}), {{"A", "R1", "1"}}},
     "R1>R1 R5>R6"},
    {"an undecided part keeps its designator: the part relabelled to it stays undecided too",
     kSheetImport,
     {0, Divider(1, {"R1", "R2", "R3"}), {{"A", "R3", "1"}, {"B", "R3", "2"}}},
     {0, Divider(9, {"R1", "R8"}), {{"A", "R1", "1"}, {"B", "R1", "2"}}},
     "?R1 or R2 or R3 with R1 or R8"},
    {"an undecided part keeps its designator: a new part of it is not added",
     kSheetImport,
     {0, Divider(1, {"R1", "R2"}), {}},
     {0, {Part{"R1", "CAP", "PADPR", {{9, 1}}}, Part{"R8", "RES", "PADPR", {{9, 2}}}}, {}},
     "?R1 or R2 with R1 or R8"},
    {"parts without connections: several of a kind cannot be told apart",
     kSheetImport,
     {0, Divider(1, {"R5", "R6"}), {}},
     {0, Divider(9, {"R7"}), {}},
     "?R5 or R6 with R7"},
    {"another footprint, the same designator and connections: the part keeps its place",
     kBoardImport,
     {0, {Part{"R2", "RES", "PADPR\t60\t35\t400", {{1, 2}}}}, {{"MID", "R2", "1"}, {"GND", "R2", "2"}}},
     {0, {Part{"R2", "RES", "PADPR\t60\t35\t300", {{9, 2}}}}, {{"MID", "R2", "1"}, {"GND", "R2", "2"}}},
     "R2>R2!p"},
    {"another footprint, the same keys: the part keeps its place",
     kBoardImport,
     {0, {Part{"R2", "RES", "PADPR\t60\t35\t400", {{1, 2}}}}, {{"MID", "R2", "1"}, {"GND", "R2", "2"}}},
     {0, {Part{"R2", "RES", "PADPR\t60\t35\t300", {{1, 2}}}}, {{"MID", "R2", "1"}, {"GND", "R2", "2"}}},
     "R2>R2!p"},
    {"another value, values compared: another part",
     kSheetImport,
     {0, {Part{"R2", "RES", "PADPR", {{1, 2}}}}, {{"MID", "R2", "1"}, {"GND", "R2", "2"}}},
     {0, {Part{"R2", "RESX", "PADPR", {{9, 2}}}}, {{"MID", "R2", "1"}, {"GND", "R2", "2"}}},
     "+R2 +net:GND +net:MID -R2"},
    {"another footprint and a connection gone, the same designator: the part keeps its place",
     kBoardImport,
     {0, Divider(1, {"R1", "R2", "U1"}), kDividerLinks},
     DividerWithR2Of300({{"MID", "R2", "1"}}),
     "R1>R1 R2>R2!p U1>U1"},
    {"another footprint and a connection moved, the same designator, values compared: the part keeps its place",
     kSheetImport,
     {0, Divider(1, {"R1", "R2", "U1"}), kDividerLinks},
     DividerWithR2Of300({{"MID", "R2", "1"}, {"+5V", "R2", "2"}}),
     "R1>R1 R2>R2!p U1>U1"},
    {"another footprint, the same designator, no connection in common: another part",
     kBoardImport,
     {0, Divider(1, {"R1", "R2", "U1"}), kDividerLinks},
     DividerWithR2Of300({{"X", "R2", "1"}, {"Y", "R2", "2"}}),
     "+R2 +net:X +net:Y -R2 R1>R1 U1>U1"},
    {"like parts between two nets, none keeping its designator: undecided together",
     kBoardImport,
     {0, Divider(1, {"C1", "C2", "C3"}), Across({"C1", "C2", "C3"}, "VCC", "GND")},
     {0, Divider(9, {"C7", "C8", "C9"}), Across({"C7", "C8", "C9"}, "VCC", "GND")},
     "?C1 or C2 or C3 with C7 or C8 or C9"},
    {"like parts renumbered by half, one of another net among them: the namesakes and the one pair",
     kSheetImport,
     {0, Divider(1, {"C1", "C2", "C3", "C4", "C5"}),
      Across({"C1", "C2", "C3", "C4"}, "VCC", "GND", Across({"C5"}, "VCC", "AGND"))},
     {0, Divider(9, {"C3", "C4", "C6", "C7", "C8"}),
      Across({"C3", "C4", "C6", "C7"}, "VCC", "GND", Across({"C8"}, "VCC", "AGND"))},
     "?C1 or C2 with C6 or C7 C3>C3 C4>C4 C5>C8"},
    {"the same keys: R1 deleted, R2 relabelled R1 with another footprint, its counterpart R2",
     kBoardImport,
     {0, Divider(1, {"R1", "R2"}), {{"+5V", "R1", "1"}, {"MID", "R1", "2"}, {"MID", "R2", "1"}, {"GND", "R2", "2"}}},
     {0, {Part{"R1", "RES", "0603", {{1, 2}}}}, {{"MID", "R1", "1"}, {"GND", "R1", "2"}}},
     "-R1 R2>R1!p"},
    {"nothing compared but names: a relabel is a deletion and an addition",
     0,
     {0, Divider(1, {"R1", "R2", "U1"}), kDividerLinks},
     {0, Divider(9, {"R9", "U1"}), {{"MID", "R9", "1"}, {"GND", "R9", "2"}, {"MID", "U1", "3"}, {"GND", "U1", "4"}}},
     "+R9 +net:GND +net:MID -R1 -R2 U1>U1"},
};

TEST(EcoCompare, PartsPairByWhatIdentifiesThem) {
  for (const PairingCase& k : kPairingCases) {
    SCOPED_TRACE(k.what);
    StateText after = k.after;
    after.flags = k.flags;
    State before(k.before), now(after);
    DiffEcoStates(&before.c, &now.c, 1);
    EXPECT_EQ(Outcome(before, now), k.outcome);
    CheckConnections(&before.c, &now.c);
  }
}

TEST(EcoCompare, RelabelRenamesTheOldComponentInPlace) {
  State before({0, {R("R5", {{2, 1}, {2, 2}})}, {{"A", "R5", "1"}}});
  State after({0, {R("R0", {}), R("R7", {{2, 1}, {2, 2}})}, {{"A", "R7", "1"}}});
  DiffEcoStates(&before.c, &after.c, 0);
  EcoComponent* r5 = before.Component("R5");
  EcoComponent* r7 = after.Component("R7");
  EXPECT_EQ(before.Name("R5"), "R7");
  EXPECT_EQ(PoolText(&before.c, r5->formerNameToken), "R5");
  EXPECT_EQ(r7->relabelSource, r5->number);
  EXPECT_EQ(r7->matchedNumber, r5->number);
  EXPECT_EQ(after.Component("R0")->relabelSource, kEcoNone);
  // The connection follows the new name.
  EcoConnection* old = EcoAttributePointer(&before.c, 0);
  ASSERT_GE(old->match, 0);
  EXPECT_EQ(EcoAttributePointer(&after.c, old->match)->component, r7->number);
}

// Every part renamed, half of them without connections, the values compared:
// no name matches, so each deleted part meets the added ones of its value
// that share a connection with it, not all added parts. A connected one takes
// the one part that keeps its connection; those without connections, many of
// one value on either side, cannot be told apart and stay as they are. Four
// times the parts, a little over four times the comparisons (the sort by name
// adds its logarithm; a comparison of every pair would be sixteen times), and
// no search of the whole name pool.
TEST(EcoCompare, MatchingPassesGrowWithTheStates) {
  auto compare = [](int parts) {
    StateText was{0, {}, {}}, is{kEcoCompareValues, {}, {}};
    for (int i = 1; i <= parts; ++i) {
      const std::string n = std::to_string(i), value = std::to_string(i % 3) + "k";
      was.parts.push_back(R("R" + n, {}, value));
      is.parts.push_back(R("X" + n, {}, value));
      if (i % 2) continue;
      was.links.push_back({"N" + n, "R" + n, "1"});
      is.links.push_back({"N" + n, "X" + n, "1"});
    }
    State before(was), after(is);
    const uint64_t comparisons = EcoComponentComparisons(), searched = PoolBytesSearched();
    DiffEcoStates(&before.c, &after.c, 0);
    const std::pair<uint64_t, uint64_t> work{EcoComponentComparisons() - comparisons, PoolBytesSearched() - searched};
    for (int i = 1; i <= parts; ++i) {
      const std::string n = std::to_string(i);
      const bool connected = i % 2 == 0;
      EXPECT_EQ(before.Name("R" + n), (connected ? "X" : "R") + n);
      EXPECT_EQ(before.Component("R" + n)->marks & (kEcoMarkLateMatch | kEcoMarkRelabelled | kEcoMarkUndecided),
                connected ? kEcoMarkLateMatch | kEcoMarkRelabelled : kEcoMarkUndecided);
      EXPECT_EQ(after.Component("X" + n)->marks & (kEcoMarkAdded | kEcoMarkUndecided),
                connected ? 0u : kEcoMarkUndecided);
    }
    // A set for each value.
    EXPECT_EQ(UndecidedEcoSets(&before.c, &after.c).size(), 3u);
    return work;
  };
  const auto small = compare(300), large = compare(1200);
  EXPECT_LE(large.first, 6 * small.first);
  EXPECT_EQ(small.second, 0u);
  EXPECT_EQ(large.second, 0u);
}

// Parts with keys of their own on each side, every one of them on a ground
// net and a net of its own, all changed at once: every designator (a
// resequence), or the ground net's name. Each part pairs with the part that
// keeps its connections (or its designator) without meeting every part of
// the ground net: four times the parts, about four times the comparisons.
TEST(EcoCompare, PartsOnOneGroundNetPairWithoutMeetingEachOther) {
  struct Change {
    const char* what;
    const char* newPrefix;  // the new designators' first letter
    const char* newGround;
  };
  for (const Change& change : {Change{"every part relabelled", "X", "GND"}, Change{"the ground renamed", "R", "VSS"}}) {
    SCOPED_TRACE(change.what);
    auto compare = [&change](int parts) {
      StateText was{0, {}, {}}, is{kEcoComparePackages, {}, {}};
      for (int i = 1; i <= parts; ++i) {
        const std::string n = std::to_string(i);
        was.parts.push_back(R("R" + n, {{1, i}}));
        is.parts.push_back(R(change.newPrefix + n, {{2, i}}));
        was.links.push_back({"GND", "R" + n, "1"});
        was.links.push_back({"N" + n, "R" + n, "2"});
        is.links.push_back({change.newGround, change.newPrefix + n, "1"});
        is.links.push_back({"N" + n, change.newPrefix + n, "2"});
      }
      State before(was), after(is);
      const uint64_t comparisons = EcoComponentComparisons();
      DiffEcoStates(&before.c, &after.c, 1);
      const uint64_t work = EcoComponentComparisons() - comparisons;
      for (int i = 1; i <= parts; ++i) {
        const std::string n = std::to_string(i);
        EXPECT_EQ(after.Component(change.newPrefix + n)->matchedNumber, before.numbers.at("R" + n)) << n;
      }
      return work;
    };
    const uint64_t small = compare(200), large = compare(800);
    EXPECT_LE(large, 6 * small);
  }
}

// Capacitors between VCC and GND with keys of their own on each side,
// renumbered: every one of them (none keeps its designator), or half of them
// (the other half keep theirs). The renumbered ones are alike and cannot be
// told apart: they stay undecided, in one set, and the others pair with
// their namesakes. They are weighed together, not pair by pair: four times
// the parts, about four times the comparisons (the sorts add their
// logarithm) and no more candidates (every pair formed would be sixteen
// times as many).
TEST(EcoCompare, LikePartsAreWeighedTogether) {
  struct Work {
    uint64_t comparisons, candidates;
  };
  for (const bool half : {false, true}) {
    SCOPED_TRACE(half ? "renumbered by half" : "every one renumbered");
    auto compare = [half](int parts) {
      StateText was{0, {}, {}}, is{kEcoComparePackages, {}, {}};
      const int kept = half ? parts / 2 : 0;
      for (int i = 1; i <= parts; ++i) {
        // The new designators: C1 to C(kept) again, the others C(parts + i).
        const std::string from = "C" + std::to_string(i), to = "C" + std::to_string(i <= kept ? i : parts + i);
        was.parts.push_back(R(from, {{1, i}}, "100N", "CAP"));
        is.parts.push_back(R(to, {{2, i}}, "100N", "CAP"));
        was.links.push_back({"VCC", from, "1"});
        was.links.push_back({"GND", from, "2"});
        is.links.push_back({"VCC", to, "1"});
        is.links.push_back({"GND", to, "2"});
      }
      State before(was), after(is);
      const Work start{EcoComponentComparisons(), EcoCandidatesHeld()};
      DiffEcoStates(&before.c, &after.c, 1);
      const Work work{EcoComponentComparisons() - start.comparisons, EcoCandidatesHeld() - start.candidates};
      const std::vector<EcoUndecidedSet> sets = UndecidedEcoSets(&before.c, &after.c);
      EXPECT_EQ(sets.size(), 1u);
      if (sets.size() == 1) {
        EXPECT_EQ(sets[0].oldNames.size(), size_t(parts - kept));
        EXPECT_EQ(sets[0].newNames.size(), size_t(parts - kept));
      }
      for (int i = 1; i <= kept; ++i) {
        const std::string name = "C" + std::to_string(i);
        EXPECT_EQ(after.Component(name)->matchedNumber, before.numbers.at(name)) << name;
      }
      for (EcoComponent* c = before.c.components; c; c = c->next)
        EXPECT_FALSE(c->marks & (kEcoMarkDeleted | kEcoMarkRelabelled)) << Ref(&before.c, c->number);
      for (EcoComponent* n = after.c.components; n; n = n->next)
        EXPECT_FALSE(n->marks & (kEcoMarkAdded | kEcoMarkRelabelled)) << Ref(&after.c, n->number);
      return work;
    };
    const Work small = compare(1000), large = compare(4000);
    EXPECT_LE(large.comparisons, 6 * small.comparisons);
    EXPECT_LE(large.candidates, small.candidates);
    EXPECT_LE(small.candidates, 4u);
  }
}

// Resistors each between a net of its own and a ground net, keys of their
// own on each side, the ground split: the first half of them moved to
// another ground net keeping their designators, the other half renumbered,
// staying where they were: off the net the moved ones left, or on the one
// they went to. Each moved one pairs with its namesake, sharing its own net,
// without meeting every renumbered one on the ground it left or went to,
// which shares as much with it: four times the parts, about four times the
// comparisons and candidates (every moved one meeting every renumbered one
// would be sixteen times as many).
TEST(EcoCompare, PartsMovedOffASplitGroundPairWithoutMeetingThoseLeft) {
  struct Split {
    const char* what;
    const char* was[2];  // the ground of the first half and of the other half before
    const char* is;      // the ground of the first half after
  };
  struct Work {
    uint64_t comparisons, candidates;
  };
  for (const Split& split : {Split{"moved off the ground the others stay on", {"GND", "GND"}, "AGND"},
                             Split{"moved onto the ground the others are on", {"GND", "AGND"}, "AGND"}}) {
    SCOPED_TRACE(split.what);
    auto compare = [&split](int parts) {
      StateText was{0, {}, {}}, is{kEcoComparePackages, {}, {}};
      const int half = parts / 2;
      for (int i = 1; i <= parts; ++i) {
        const std::string from = "R" + std::to_string(i), to = "R" + std::to_string(i <= half ? i : parts + i);
        const std::string own = "S" + std::to_string(i), ground = split.was[i <= half ? 0 : 1];
        was.parts.push_back(R(from, {{1, i}}));
        is.parts.push_back(R(to, {{2, i}}));
        was.links.push_back({own, from, "1"});
        was.links.push_back({ground, from, "2"});
        is.links.push_back({own, to, "1"});
        is.links.push_back({i <= half ? split.is : ground, to, "2"});
      }
      // A connector keeps the ground net on both sides.
      was.parts.push_back(R("J1", {{1, 0}}, "", "CONN"));
      is.parts.push_back(R("J1", {{2, 0}}, "", "CONN"));
      was.links.push_back({"GND", "J1", "1"});
      is.links.push_back({"GND", "J1", "1"});
      State before(was), after(is);
      const Work start{EcoComponentComparisons(), EcoCandidatesHeld()};
      DiffEcoStates(&before.c, &after.c, 1);
      const Work work{EcoComponentComparisons() - start.comparisons, EcoCandidatesHeld() - start.candidates};
      EXPECT_EQ(after.Component("J1")->matchedNumber, before.numbers.at("J1"));
      for (int i = 1; i <= parts; ++i) {
        const std::string from = "R" + std::to_string(i), to = "R" + std::to_string(i <= half ? i : parts + i);
        EXPECT_EQ(after.Component(to)->matchedNumber, before.numbers.at(from)) << to;
        EXPECT_EQ(before.Name(from), to);
      }
      EXPECT_TRUE(UndecidedEcoSets(&before.c, &after.c).empty());
      return work;
    };
    const Work small = compare(500), large = compare(2000);
    EXPECT_LE(large.comparisons, 6 * small.comparisons);
    EXPECT_LE(large.candidates, 5 * small.candidates);
  }
}

// The comparison shows the watch while it runs, and the cursor it found
// afterwards.
TEST(EcoCompare, TheWatchShowsWhileTheStatesAreCompared) {
  testing_platform::ScriptedPresenter presenter;
  SetCursorByID(kCrossCursor);
  const size_t before = presenter.CursorChanges().size();
  State older({0, {R("R5", {{2, 1}})}, {{"A", "R5", "1"}}});
  State newer({0, {R("R5", {{2, 1}})}, {{"A", "R5", "1"}}});
  DiffEcoStates(&older.c, &newer.c, 0);
  const std::vector<int16_t> shown(presenter.CursorChanges().begin() + std::ptrdiff_t(before),
                                   presenter.CursorChanges().end());
  EXPECT_EQ(shown, (std::vector<int16_t>{kWatchCursor, kCrossCursor}));
  SetCursorByID(kArrowCursor);
}

TEST(EcoCompare, TwinsRecordTheOldNumber) {
  State before({0, {R("A1", {}), R("B2", {{1, 1}}), R("C3", {{2, 2}})}, {}});
  State after({0, {R("C3", {{2, 2}}), R("B2", {{1, 1}}), R("D4", {})}, {}});
  DiffEcoStates(&before.c, &after.c, 0);
  EXPECT_EQ(after.Component("B2")->matchedNumber, before.numbers["B2"]);
  EXPECT_EQ(after.Component("C3")->matchedNumber, before.numbers["C3"]);
  EXPECT_EQ(after.Component("D4")->matchedNumber, kEcoNone);
  EXPECT_EQ(after.Component("D4")->marks, kEcoMarkAdded);
  EXPECT_EQ(before.Component("A1")->marks, kEcoMarkDeleted);
  // The lists come back sorted by reference name.
  std::vector<std::string> names;
  for (EcoComponent* c = after.c.components; c; c = c->next) names.push_back(Ref(&after.c, c->number));
  EXPECT_EQ(names, (std::vector<std::string>{"B2", "C3", "D4"}));
}

TEST(EcoCompare, SplitNetEntriesHoldTheirResults) {
  State before({0,
                {R("R1", {{1, 1}}), R("R2", {{1, 2}}), R("R3", {{1, 3}})},
                {{"N1", "R1", "1"}, {"N1", "R2", "1"}, {"N1", "R3", "1"}}});
  State after({0,
               {R("R1", {{1, 1}}), R("R2", {{1, 2}}), R("R3", {{1, 3}})},
               {{"A", "R1", "1"}, {"A", "R2", "1"}, {"B", "R3", "1"}}});
  DiffEcoStates(&before.c, &after.c, 0);
  Handle n1 = before.Net("N1"), a = after.Net("A"), b = after.Net("B");
  ASSERT_EQ(EcoNetOf(n1)->partnerCount, 3);
  EcoNetPartner* e = EcoNetPartners(n1);
  EXPECT_EQ(e[0].net, 0u);
  EXPECT_EQ(e[0].shared, 1);  // the best partner's entry
  EXPECT_EQ(e[1].net, a);
  EXPECT_EQ(e[1].shared, 0);
  EXPECT_EQ(e[2].net, b);
  EXPECT_EQ(e[2].shared, kEcoNetSplit);
  // Reverse entries point back; the new nets keep their shared counts.
  EXPECT_EQ(EcoNetPartners(a)[e[1].reverse].net, n1);
  EXPECT_EQ(EcoNetPartners(a)[e[1].reverse].shared, 2);
  EXPECT_EQ(EcoNetPartners(b)[e[2].reverse].net, n1);
  EXPECT_EQ(EcoNetPartners(b)[e[2].reverse].shared, 1);
}

TEST(EcoCompare, ComparingAgainClearsTheResults) {
  StateText text{6, {R("R1", {{1, 1}}), R("R2", {{1, 2}})}, {{"N1", "R1", "1"}, {"N2", "R2", "1"}}};
  State before(text), after(text);
  DiffEcoStates(&before.c, &after.c, 1);
  DiffEcoStates(&before.c, &after.c, 1);
  EXPECT_EQ(before.Component("R1")->marks, 0x17u);
  EXPECT_EQ(EcoNetOf(before.Net("N1"))->marks, 1u);
  EXPECT_EQ(EcoNetOf(before.Net("N1"))->partnerCount, 1);
  CheckConnections(&before.c, &after.c);
}

TEST(EcoCompare, ComponentComparisonOutsideADiffComparesNamesOnly) {
  State s({0, {R("R1", {}, "1k", "0603"), R("r1", {}, "2k", "0805"), R("R10", {}), R("R2", {})}, {}});
  EcoComponent* a = s.Component("R1");
  EcoComponent* b = s.Component("r1");
  EXPECT_EQ(CompareEcoComponents(&s.c, &s.c, a, b, kEcoCompareNames), 0);
  EXPECT_EQ(CompareEcoComponents(&s.c, &s.c, a, b, kEcoCompareDetails), 0);
  EXPECT_EQ(CompareEcoComponents(&s.c, &s.c, a, b, kEcoCompareAll), 0);
  EXPECT_LT(CompareEcoComponents(&s.c, &s.c, a, s.Component("R10"), kEcoCompareNames), 0);
  EXPECT_GT(CompareEcoComponents(&s.c, &s.c, s.Component("R2"), s.Component("R10"), kEcoCompareNames), 0);
}

// Connections, in order: 0 R2.2 on N1, 1 R1.1 on N2, 2 R2.1 on N2, 3 R1.3 on
// N1, 4 R1.1 on N1. The net list is N2, N1.
TEST(EcoCompare, ConnectionSortOrders) {
  struct Order {
    int32_t mode;
    std::vector<int32_t> former;
  };
  for (const Order& o : {Order{kEcoSortByComponent, {4, 3, 1, 2, 0}}, Order{kEcoSortByComponentPin, {4, 1, 3, 2, 0}},
                         Order{kEcoSortByNet, {2, 1, 4, 3, 0}}}) {
    SCOPED_TRACE(o.mode);
    State s({0,
             {R("R2", {}), R("R1", {})},
             {{"N1", "R2", "2"}, {"N2", "R1", "1"}, {"N2", "R2", "1"}, {"N1", "R1", "3"}, {"N1", "R1", "1"}}});
    std::vector<std::string> before;
    for (int32_t i = 0; i < 5; ++i) {
      EcoConnection* r = EcoAttributePointer(&s.c, i);
      before.push_back(Ref(&s.c, r->component) + "." + PoolText(&s.c, r->pinNameToken));
    }
    SortEcoConnections(&s.c, o.mode);
    std::vector<int32_t> former;
    for (int32_t i = 0; i < 5; ++i) {
      EcoConnection* r = EcoAttributePointer(&s.c, i);
      former.push_back(r->work);
      EXPECT_EQ(Ref(&s.c, r->component) + "." + PoolText(&s.c, r->pinNameToken), before[size_t(r->work)]);
    }
    EXPECT_EQ(former, o.former);
  }
}

}  // namespace
