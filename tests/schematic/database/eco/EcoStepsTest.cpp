// The engineering-change steps on a sheet built in code: each crafted change
// file is compared with the sheet's own state, the steps carry the
// differences out, and the state gathered again from the sheet through the
// design database must be the file's.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "kit/EcoContext.h"
#include "kit/FailureFrames.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/design/DesignDatabase.h"
#include "schematic/database/eco/EcoSteps.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/packages/PackageReference.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireShapes.h"
#include "tests/schematic/database/wiring/WiringFixture.h"
#include "tests/schematic/support/SheetFixtures.h"

namespace eco_test {
namespace {

// A design state as the exchange sees it: components by designator with
// their symbol name, footprint text and pin keys, and the pin-to-net set.
struct State {
  struct Part {
    std::string symbol;
    std::string footprint;
    std::vector<std::pair<int32_t, int32_t>> keys;
  };
  std::map<std::string, Part> parts;
  std::set<std::tuple<std::string, std::string, std::string>> pins;  // component, pin, net
};

struct PString {
  explicit PString(const std::string& text) {
    bytes[0] = uint8_t(text.size());
    std::copy(text.begin(), text.end(), bytes + 1);
  }
  operator const unsigned char*() const { return bytes; }
  unsigned char bytes[256] = {};
};

// The context of a state, built the way the export fills one.
void FillContext(const State& state, EcoContext* context) {
  InitEcoContext(context, kEcoWithPools);
  std::map<std::string, uint16_t> numbers;
  for (const auto& [name, part] : state.parts) {
    const int32_t n = AddEcoComponentName(context, PString(name), PString(part.symbol));
    ASSERT_GE(n, 0);
    numbers[name] = uint16_t(n);
    EcoComponent* c = AddEcoComponent(context, uint16_t(n), PString(part.footprint));
    for (auto [k1, k2] : part.keys) AddEcoPin(context, k1, k2, c);
  }
  for (const auto& [component, pin, net] : state.pins) {
    Handle h = FindEcoNet(context, PString(net));
    if (!h) h = AddEcoNet(context, PString(net));
    AddEcoAttribute(context, h, numbers.at(component), PString(pin));
  }
}

class EcoSteps : public wiring_test::WiringSheet {
 protected:
  void SetUp() override {
    WiringSheet::SetUp();
    InitFailureFrames(16);
  }

  // A part with pins named by `pins`, pin k standing at {at.v + 20k, at.h}
  // with its wire leaving to the left.
  SheetComponent* Part(const char* refDes, const char* symbol, Point at, std::vector<std::string> pins) {
    const int16_t id = nextComponent_++;
    SheetComponent* c = sheet_fixture::AddComponent(sheet_, id, at, symbol);
    c->stored.serial = uint32_t(id);
    for (size_t k = 0; k < pins.size(); ++k) {
      Point pin{int16_t(at.v + 20 * int16_t(k)), at.h};
      AppendSheetElement(NewNodeElement(pin, Point{pin.v, int16_t(pin.h + 10)}, 1, int16_t(k + 1), 0, 1, 0, false),
                         &c->firstElement, &c->lastElement);
      SheetText* t = sheet_fixture::AddText(sheet_, int16_t(k + 1), pins[k].c_str(), id);
      SetTextFlagsWord(t, kTextFlagFree);
    }
    SetSheetComponentBounds(
        c, Rect{int16_t(at.v - 5), int16_t(at.h + 10), int16_t(at.v + 20 * int16_t(pins.size())), int16_t(at.h + 40)});
    sheet_fixture::AddText(sheet_, kTextRefDes, refDes, id);
    return c;
  }

  // Wires the pins (component, pin number from 1) into a new net of that name, one after the other.
  SheetNet* Wired(const char* name, std::vector<std::pair<SheetComponent*, int16_t>> pins) {
    SheetNet* net = Net(name);
    SheetNetNode* previous = nullptr;
    for (auto [c, k] : pins) {
      SheetNetNode* node =
          sheet_fixture::AddNode(net, Point{int16_t(c->stored.position.v + 20 * (k - 1)), c->stored.position.h}, c);
      if (previous)
        Wire(previous, 1, node, 1, previous->stored.position, node->stored.position,
             {Point{previous->stored.position.v,
                    int16_t(std::min(previous->stored.position.h, node->stored.position.h) - 30)},
              Point{node->stored.position.v,
                    int16_t(std::min(previous->stored.position.h, node->stored.position.h) - 30)}});
      previous = node;
    }
    return net;
  }

  State Gather() {
    State state;
    DesignDatabase db;
    EXPECT_EQ(BuildDesignDatabase(sheet_, true, nullptr, &db), 0);
    for (int32_t c = db.NextUsedComponent(-1); c >= 0; c = db.NextUsedComponent(c)) {
      const DbComponentEntry& entry = db.components[size_t(c)];
      std::string symbol, footprint;
      db.GetComponentField(c, kDbFieldSymbolName, &symbol);
      for (int32_t key = kDbFieldShape; key <= kDbFieldHeight; ++key) {
        std::string field;
        db.GetComponentField(c, key, &field);
        footprint += (key == kDbFieldShape ? "" : "\t") + field;
      }
      if (footprint == "\t\t\t") footprint.clear();
      State::Part& part = state.parts[entry.key];
      part.symbol = symbol;
      part.footprint = footprint;
      for (auto [drawing, serial] : entry.instances) part.keys.emplace_back(int32_t(drawing), int32_t(serial));
      for (const DbPinEntry& pin : db.LoadComponentPins(c))
        if (pin.net >= 0) state.pins.emplace(entry.key, pin.number, db.nets[size_t(pin.net)].name);
      db.ReleaseComponent(c);
    }
    DisposeDesignDatabase(&db);
    return state;
  }

  // Compares the sheet with the target, runs the steps as the import does on
  // a single sheet, and gives back what the listing wrote.
  std::vector<std::string> Apply(const State& target, bool preview = false,
                                 const std::function<void()>& afterRegroup = {}) {
    EcoContext current{}, file{};
    FillContext(Gather(), &current);
    FillContext(target, &file);
    file.flags |= fileFlags_;
    DiffEcoStates(&current, &file, 0);
    std::vector<std::string> lines;
    run_.preview = preview;
    run_.sheet = sheet_;
    run_.firstSheet = true;
    run_.writeLine = [&](const std::string& line) { lines.push_back(line); };
    run_.editor.deleteSelection = [](SheetRecord* sheet) { DeleteSelectedParts(sheet, wiresGoWithParts_); };
    const OSErr code = ArmFailureFrame([&] {
      MatchSheetComponentsToEco(&run_, &current, sheet_->firstPackage);
      BuildExternalNets(&run_, sheet_);
      NumberEcoNets(&run_, &current);
      if (!preview) MarkLooseWires(&run_, kLooseWiresMarkAll);
      EcoDeleteComponents(&run_, &current);
      EcoRelabelComponents(&run_, &current);
      EcoUpdateComponents(&run_, &current, &file);
      EcoAddComponents(&run_, &file);
      SplitExternalNets(&run_, &current);
      EcoDeleteNets(&run_, &current);
      EcoDisconnectPins(&run_, &current);
      EcoRegroupPins(&run_, &current, &file);
      if (afterRegroup) afterRegroup();
      EcoRenameNets(&run_, &current, &file);
      EcoMergeNets(&run_, &current, &file);
      EcoConnectPins(&run_, &file);
      if (!preview) {
        while (MarkLooseWires(&run_, kLooseWiresKeepPinStubs), MarkLooseWires(&run_, kLooseWiresDelete)) {
        }
        if (run_.packageMembershipChanged) RebuildPackageNames(&run_, sheet_);
      }
    });
    EXPECT_EQ(code, 0);
    DisposeEcoRun(&run_);
    DisposeEcoContext(&current);
    DisposeEcoContext(&file);
    return lines;
  }

  // The editor's Clear as far as these sheets need it: the selected parts'
  // pins leave their nets (their wires stay with open ends, or with
  // wholeWires go whole, as the editor's Delete takes the wires at a part's
  // pins), then the parts and their texts go, each emptying its package
  // section; a package left with no section occupied is freed, as the
  // editor's Delete frees it.
  static void DeleteSelectedParts(SheetRecord* sheet, bool wholeWires) {
    for (SheetComponent *c = sheet->firstComponent, *next = nullptr; c; c = next) {
      next = c->next;
      if (!(c->stored.componentFlags[0] & kComponentSelected)) continue;
      for (SheetNet *net = sheet->firstNet, *after = nullptr; net; net = after) {
        after = net->next;
        bool cut = false;
        for (SheetNetNode *node = net->firstNode, *previous = nullptr; node;) {
          SheetNetNode* following = node->next;
          if (node->component == c) {
            for (SheetWire* w : node->wireSlots) {
              if (!w) continue;
              DetachSheetWireFromNet(node, w);
              if (wholeWires)
                if (SheetNetNode* far = w->startNode ? w->startNode : w->endNode) DetachSheetWireFromNet(far, w);
              // A wire left with no node at either end is in no slot: it goes.
              if (!w->startNode && !w->endNode) DeleteSheetWire(w, true);
            }
            MergeNetNodes(net, node, previous);
            cut = true;
          } else {
            previous = node;
          }
          node = following;
        }
        if (cut) NormalizeSheetNet(&net, false);
      }
      for (SheetText *t = sheet->firstText, *n = nullptr; t; t = n) {
        n = t->next;
        if (t->stored.ownerId == c->stored.componentId) DeleteSheetText(t, &sheet->firstText, &sheet->lastText);
      }
      CurrentSheetFor on(sheet);
      for (Handle p = sheet->firstPackage, after = 0; p; p = after) {
        after = PackageOf(p)->next;
        for (int32_t k = 0; k < PackageOf(p)->sectionCount; ++k)
          if (SectionsOf(PackageOf(p)->sections)[k].component == c && EmptyPackageSection(p, k + 1)) break;
      }
      RemoveComponentFromSheet(sheet, c);
      DisposeSheetComponent(c);
    }
    sheet->selectedComponentCount = 0;
  }

  // A package of the components (one section each, in order) whose pins
  // listed in the entry text (net, then pins) are connected by default.
  Handle Package(SheetComponent* c, const char* refDes, const char* defaultEntry) {
    return Package(std::vector<SheetComponent*>{c}, refDes, defaultEntry);
  }
  Handle Package(const std::vector<SheetComponent*>& components, const char* refDes, const char* defaultEntry) {
    Handle package = NewSheetPackage(&sheet_->firstPackage, &sheet_->lastPackage);
    PackageOf(package)->packageFields = NewHandle(0);
    SetPackageFieldsText(package, std::string("CHIP\t") + refDes);
    Handle sections = NewHandleClear(Size(components.size() * sizeof(ComponentSection)));
    for (size_t k = 0; k < components.size(); ++k) {
      SectionsOf(sections)[k].component = components[k];
      components[k]->stored.componentFlags[0] |= kComponentPackaged;
    }
    PackageOf(package)->sections = sections;
    PackageOf(package)->sectionCount = int16_t(components.size());
    CurrentSheetFor on(sheet_);
    const int16_t index = FindOrAddPackageName(defaultEntry, kSheetPackages);
    SetHiddenBit(&PackageOf(package)->hiddenNames, index - 1);
    return package;
  }

  // Every wire of the sheet's nets.
  std::vector<SheetWire*> Wires() const {
    std::vector<SheetWire*> all;
    for (SheetNet* n = sheet_->firstNet; n; n = n->next)
      for (SheetWire* w : SheetNetWires(n)) all.push_back(w);
    return all;
  }

  EcoRun run_;
  // Flags given to the file state before the comparison.
  uint32_t fileFlags_ = 0;
  // The deletion takes the wires at the deleted parts' pins whole.
  static inline bool wiresGoWithParts_ = false;
  void TearDown() override {
    wiresGoWithParts_ = false;
    WiringSheet::TearDown();
  }
};

// The starting sheet of the step cases: U1 (pins 1-3) and R1, R2 (pins 1-2),
// nets A = U1.1 + R1.1, B = U1.2 + R2.1, C = R1.2 + R2.2.
class EcoStepCases : public EcoSteps {
 protected:
  void SetUp() override {
    EcoSteps::SetUp();
    u1_ = Part("U1", "CHIP", Point{100, 300}, {"1", "2", "3"});
    r1_ = Part("R1", "RES", Point{100, 100}, {"1", "2"});
    r2_ = Part("R2", "RES", Point{200, 100}, {"1", "2"});
    Wired("A", {{u1_, 1}, {r1_, 1}});
    Wired("B", {{u1_, 2}, {r2_, 1}});
    Wired("C", {{r1_, 2}, {r2_, 2}});
    start_ = Gather();
  }
  SheetComponent* u1_ = nullptr;
  SheetComponent* r1_ = nullptr;
  SheetComponent* r2_ = nullptr;
  State start_;
};

TEST_F(EcoStepCases, TheGatheredStartIsTheDrawnOne) {
  ASSERT_EQ(start_.parts.size(), 3u);
  EXPECT_EQ(start_.parts["U1"].symbol, "CHIP");
  EXPECT_EQ(start_.pins.size(), 6u);
  EXPECT_TRUE(start_.pins.count({"U1", "2", "B"}));
}

// One crafted change per step: after applying it the sheet's state is the file's.
TEST_F(EcoStepCases, EachStepBringsTheSheetToTheFileState) {
  struct Case {
    const char* shows;
    std::function<void(State*)> change;
  };
  const std::vector<Case> cases = {
      {"an unchanged file changes nothing", [](State*) {}},
      {"a deleted component",
       [](State* s) {
         s->parts.erase("R2");
         s->pins.erase({"R2", "1", "B"});
         s->pins.erase({"R2", "2", "C"});
       }},
      {"a relabelled component",
       [](State* s) {
         s->parts["R9"] = s->parts["R2"];
         s->parts.erase("R2");
         s->pins = {{"U1", "1", "A"}, {"R1", "1", "A"}, {"U1", "2", "B"},
                    {"R9", "1", "B"}, {"R1", "2", "C"}, {"R9", "2", "C"}};
       }},
      {"an updated footprint", [](State* s) { s->parts["R1"].footprint = "RC0805\tPN1\t\t"; }},
      {"a deleted net",
       [](State* s) {
         s->pins.erase({"R1", "2", "C"});
         s->pins.erase({"R2", "2", "C"});
       }},
      {"a disconnected pin",
       [](State* s) {
         s->pins.erase({"U1", "1", "A"});
       }},
      {"a renamed net",
       [](State* s) {
         s->pins.erase({"R1", "2", "C"});
         s->pins.erase({"R2", "2", "C"});
         s->pins.insert({"R1", "2", "CLK"});
         s->pins.insert({"R2", "2", "CLK"});
       }},
      {"a merged net",
       [](State* s) {
         s->pins.erase({"R1", "2", "C"});
         s->pins.erase({"R2", "2", "C"});
         s->pins.insert({"R1", "2", "B"});
         s->pins.insert({"R2", "2", "B"});
       }},
      {"a connected pin on a new net",
       [](State* s) {
         s->pins.insert({"U1", "3", "NEW"});
       }},
      {"a connected pin on a net that is there",
       [](State* s) {
         s->pins.insert({"U1", "3", "C"});
       }},
      {"a pin regrouped into another net",
       [](State* s) {
         s->pins.erase({"R1", "1", "A"});
         s->pins.insert({"R1", "1", "C"});
       }},
      {"a pin regrouped into a net new to the design",
       [](State* s) {
         s->pins.erase({"R1", "1", "A"});
         s->pins.insert({"R1", "1", "A2"});
         s->pins.insert({"U1", "3", "A2"});
       }},
      {"an added component on the default symbol",
       [](State* s) {
         s->parts["U9"] = State::Part{"NOSUCH", "SO8\t\t\t", {{7, 99}}};
         s->pins.insert({"U9", "1", "A"});
         s->pins.insert({"U9", "2", "NEW"});
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shows);
    TearDown();
    SetUp();
    State target = start_;
    c.change(&target);
    Apply(target);
    const State after = Gather();
    EXPECT_EQ(after.pins, target.pins);
    std::set<std::string> names, wanted;
    for (const auto& [name, part] : after.parts) names.insert(name + " " + part.symbol + " " + part.footprint);
    for (const auto& [name, part] : target.parts) wanted.insert(name + " " + part.symbol + " " + part.footprint);
    EXPECT_EQ(names, wanted);
    // One net per name: a regrouped pin joins the net it is bound for.
    std::multiset<std::string> netNames;
    for (SheetNet* n = sheet_->firstNet; n; n = n->next) netNames.insert(Name(n));
    for (const std::string& name : netNames) EXPECT_EQ(netNames.count(name), 1u) << name;
  }
}

// The preview lists each step's changes under its heading, an empty line
// after each step's last one, and changes nothing.
TEST_F(EcoStepCases, ThePreviewListsTheChangesAndLeavesTheSheet) {
  State target = start_;
  target.parts.erase("R2");
  target.pins.erase({"R2", "1", "B"});
  target.pins.erase({"R2", "2", "C"});
  target.pins.insert({"U1", "3", "NEW"});
  target.pins.erase({"R1", "2", "C"});
  target.pins.insert({"R1", "2", "CLK"});
  const std::vector<std::string> lines = Apply(target, true);
  const std::vector<std::string> expected = {"Components to be Deleted:", "    R2                  RES",        "",
                                             "Nets to be Renamed:",       "    C                   -->  CLK",   "",
                                             "Pins to be connected:",     "    NEW                 U1  pin  3", ""};
  EXPECT_EQ(lines, expected);
  EXPECT_TRUE(run_.changesListed);
  EXPECT_TRUE(run_.sheetHasWork);
  EXPECT_FALSE(run_.changesMade);
  EXPECT_FALSE(SheetIsModified(sheet_));
  const State after = Gather();
  EXPECT_EQ(after.pins, start_.pins);
  EXPECT_EQ(after.parts.size(), start_.parts.size());
}

TEST_F(EcoStepCases, ARelabelIsListedFromTheFormerDesignator) {
  State target = start_;
  target.parts["R9"] = target.parts["R2"];
  target.parts.erase("R2");
  target.pins = {{"U1", "1", "A"}, {"R1", "1", "A"}, {"U1", "2", "B"},
                 {"R9", "1", "B"}, {"R1", "2", "C"}, {"R9", "2", "C"}};
  const std::vector<std::string> expected = {"Components to be Relabeled:", "    R2                  -->  R9", ""};
  EXPECT_EQ(Apply(target, true), expected);
}

// A relabel paired by shared pin keys keeps the part's own texts; one paired
// only late, by footprint and connections (the file's part is another
// instance), also loses what belonged to the former instance: its VALUE
// texts and the fields ED and U1 to U9 of its attribute string.
TEST_F(EcoStepCases, ALateMatchClearsTheFormerInstancesFields) {
  const struct {
    const char* shows;
    bool otherInstance;
    bool cleared;
  } cases[] = {{"paired by its pin keys", false, false}, {"paired late", true, true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.shows);
    TearDown();
    SetUp();
    sheet_fixture::AddText(sheet_, kTextValue, "4K7", r2_->stored.componentId);
    SheetText* valueAttribute = sheet_fixture::AddText(sheet_, kTextValue, "4K7 1%", r2_->stored.componentId);
    SetTextFlagsWord(valueAttribute, kTextFlagAttribute);
    sheet_fixture::AddText(sheet_, kTextInterface, "SH{RC0805}ED{2}U1{A}PN{42}U9{Z}", r2_->stored.componentId);
    const State start = Gather();
    State target = start;
    target.parts["R9"] = target.parts["R2"];
    target.parts.erase("R2");
    if (k.otherInstance) target.parts["R9"].keys = {{99, 99}};
    target.pins = {{"U1", "1", "A"}, {"R1", "1", "A"}, {"U1", "2", "B"},
                   {"R9", "1", "B"}, {"R1", "2", "C"}, {"R9", "2", "C"}};
    fileFlags_ = kEcoCompareValues | kEcoComparePackages;
    Apply(target);
    fileFlags_ = 0;
    EXPECT_EQ(GetSheetComponentRefDes(r2_, sheet_, false), "R9");
    std::vector<std::string> texts;
    for (SheetText* t = sheet_->firstText; t; t = t->next)
      if (t->stored.ownerId == r2_->stored.componentId &&
          (t->stored.textKind == kTextValue || t->stored.textKind == kTextInterface))
        texts.push_back(SheetTextString(t, sheet_->namePool));
    const std::vector<std::string> expected =
        k.cleared ? std::vector<std::string>{"SH{RC0805}PN{42}"}
                  : std::vector<std::string>{"4K7", "4K7 1%", "SH{RC0805}ED{2}U1{A}PN{42}U9{Z}"};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(Gather().pins, target.pins);
  }
}

// A net to delete that is no longer on the sheet (a component deletion took
// its last pin and the net was tidied away with it, or it never was here)
// counts as deleted: the import lists no failure for it, and nothing on the
// sheet changes for it. A net that is there is deleted as before.
TEST_F(EcoStepCases, ANetAlreadyGoneCountsAsDeleted) {
  const struct {
    const char* shows;
    const char* net;
    bool onSheet;
  } cases[] = {{"a net that is gone", "GONE", false}, {"a net that is there", "C", true}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.shows);
    TearDown();
    SetUp();
    EcoContext current{};
    FillContext(start_, &current);
    Handle net = FindEcoNet(&current, PString(k.net));
    if (!net) net = AddEcoNet(&current, PString(k.net));
    ASSERT_NE(net, Handle(0));
    EcoNetOf(net)->marks |= kEcoNetDeleted;
    run_.sheet = sheet_;
    run_.firstSheet = true;
    run_.writeLine = [](const std::string&) {};
    const OSErr code = ArmFailureFrame([&] {
      MatchSheetComponentsToEco(&run_, &current, sheet_->firstPackage);
      BuildExternalNets(&run_, sheet_);
      NumberEcoNets(&run_, &current);
      EcoDeleteNets(&run_, &current);
    });
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(EcoNetOf(net)->marks & kEcoNetDoneDelete);
    EXPECT_EQ(run_.changesMade, k.onSheet);
    EXPECT_EQ(SheetIsModified(sheet_), k.onSheet);
    std::set<std::string> names;
    for (SheetNet* n = sheet_->firstNet; n; n = n->next) names.insert(Name(n));
    const std::set<std::string> left =
        k.onSheet ? std::set<std::string>{"A", "B"} : std::set<std::string>{"A", "B", "C"};
    EXPECT_EQ(names, left);
    DisposeEcoRun(&run_);
    DisposeEcoContext(&current);
  }
}

// A pin bound for a net that another change also involves travels under a
// temporary name (the escape character, the file net's number and the
// group) and reaches its own name in the merge step.
TEST_F(EcoStepCases, ARegroupedPinPassesThroughATemporaryNet) {
  State target = start_;
  // R1.1 leaves A for B, while B's own R2.1 leaves for C: B is involved.
  target.pins = {{"U1", "1", "A"}, {"R1", "1", "B"}, {"U1", "2", "B"},
                 {"R2", "1", "C"}, {"R1", "2", "C"}, {"R2", "2", "C"}};
  std::vector<std::string> temporary;
  Apply(target, false, [&] {
    for (SheetNet* n = sheet_->firstNet; n; n = n->next)
      if (Name(n).rfind("\x1b", 0) == 0) temporary.push_back(Name(n));
  });
  EXPECT_FALSE(temporary.empty());
  for (SheetNet* n = sheet_->firstNet; n; n = n->next) EXPECT_NE(Name(n).rfind("\x1b", 0), 0u) << Name(n);
  EXPECT_EQ(Gather().pins, target.pins);
}

// Deleting a net takes the connector symbol on it too.
TEST_F(EcoStepCases, DeletingANetDeletesItsConnectorSymbol) {
  SheetComponent* connector = sheet_fixture::AddComponent(sheet_, nextComponent_++, Point{300, 60}, "CONNECTOR");
  connector->stored.componentFlags[0] |= kComponentNetSymbol;
  AppendSheetElement(NewNodeElement(Point{300, 60}, Point{300, 70}, 1, 1, 0, 1, 0, false), &connector->firstElement,
                     &connector->lastElement);
  SheetNet* c = nullptr;
  for (SheetNet* n = sheet_->firstNet; n; n = n->next)
    if (Name(n) == "C") c = n;
  ASSERT_NE(c, nullptr);
  SheetNetNode* pin = sheet_fixture::AddNode(c, Point{300, 60}, connector);
  // A pin holds one wire: the two resistors' pins and the connector's meet at
  // a junction.
  SheetNetNode* a = c->firstNode;
  SheetNetNode* b = a->next;
  DeleteSheetWire(a->wireSlots[0], true);
  SheetNetNode* j = sheet_fixture::AddNode(c, Point{a->stored.position.v, int16_t(a->stored.position.h - 30)}, nullptr);
  Wire(a, 1, j, 1, a->stored.position, j->stored.position);
  Wire(j, 2, b, 1, j->stored.position, b->stored.position);
  Wire(j, 3, pin, 1, j->stored.position, pin->stored.position);
  State target = start_;
  target.pins.erase({"R1", "2", "C"});
  target.pins.erase({"R2", "2", "C"});
  Apply(target);
  for (SheetComponent* k = sheet_->firstComponent; k; k = k->next)
    EXPECT_FALSE(k->stored.componentFlags[0] & kComponentNetSymbol);
  EXPECT_EQ(Gather().pins, target.pins);
}

// A relabelled package section takes the new designator with its section
// letter; the package's text takes the bare designator.
TEST_F(EcoSteps, ARelabelledPackageSectionKeepsItsLetter) {
  SheetComponent* a = Part("U1.A", "GATE", Point{100, 100}, {"1", "2"});
  SheetComponent* b = Part("U1.B", "GATE", Point{200, 100}, {"3", "4"});
  SheetComponent* r = Part("R1", "RES", Point{100, 300}, {"1", "2"});
  Handle package = NewSheetPackage(&sheet_->firstPackage, &sheet_->lastPackage);
  Handle fields = NewHandle(0);
  PackageOf(package)->packageFields = fields;
  SetPackageFieldsText(package, "GATE\tU1");
  Handle sections = NewHandleClear(2 * sizeof(ComponentSection));
  SectionsOf(sections)[0].component = a;
  SectionsOf(sections)[1].component = b;
  PackageOf(package)->sections = sections;
  PackageOf(package)->sectionCount = 2;
  a->stored.componentFlags[0] |= kComponentPackaged;
  b->stored.componentFlags[0] |= kComponentPackaged;
  Wired("X", {{a, 1}, {r, 1}});
  Wired("Y", {{b, 2}, {r, 2}});
  const State start = Gather();
  ASSERT_TRUE(start.parts.count("U1"));
  State target = start;
  target.parts["U5"] = target.parts["U1"];
  target.parts.erase("U1");
  target.pins = {{"U5", "1", "X"}, {"R1", "1", "X"}, {"U5", "4", "Y"}, {"R1", "2", "Y"}};
  Apply(target);
  EXPECT_EQ(GetSheetComponentRefDes(a, sheet_, false), "U5.A");
  EXPECT_EQ(GetSheetComponentRefDes(b, sheet_, false), "U5.B");
  EXPECT_EQ(GetTabField(PackageOf(package)->packageFields, 2), "U5");
  EXPECT_EQ(Gather().pins, target.pins);
}

// The stub wire of a new single-pin net leaves the pin in the pin's
// direction (1 right, 2 up, 3 left, 4 down), carries the keep mark, and the
// loose-wire cleanup after the steps leaves it.
TEST_F(EcoSteps, ANewSinglePinNetGetsAKeptStubInThePinsDirection) {
  struct Row {
    int16_t direction;
    Point end;
  };
  const Row rows[] = {
      {kDirRight, Point{100, 109}}, {kDirUp, Point{91, 100}}, {kDirLeft, Point{100, 91}}, {kDirDown, Point{109, 100}}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.direction);
    TearDown();
    SetUp();
    SheetComponent* c = Component(Point{100, 100}, row.direction);
    sheet_fixture::AddText(sheet_, kTextRefDes, "J1", c->stored.componentId);
    SetTextFlagsWord(sheet_fixture::AddText(sheet_, 1, "1", c->stored.componentId), kTextFlagFree);
    State target = Gather();
    target.pins.insert({"J1", "1", "LONE"});
    Apply(target);
    const std::vector<SheetWire*> wires = Wires();
    ASSERT_EQ(wires.size(), 1u);
    EXPECT_EQ(wires[0]->start.v, 100);
    EXPECT_EQ(wires[0]->start.h, 100);
    EXPECT_EQ(wires[0]->end.v, row.end.v);
    EXPECT_EQ(wires[0]->end.h, row.end.h);
    EXPECT_TRUE(wires[0]->flags[1] & kWireEcoMark);
    EXPECT_EQ(Gather().pins, target.pins);
  }
}

// The box symbol of a part no library has: pins in two columns at the sheet
// grid (at most 36), each with its connection's pin name.
TEST_F(EcoSteps, TheDefaultSymbolPutsThePinsInTwoColumns) {
  struct Row {
    const char* shows;
    int32_t pins;
    int16_t grid;
    int16_t bottom;      // of the box
    int16_t rightReach;  // where the right column's pins end
  };
  const Row rows[] = {
      {"three pins at grid 9", 3, 9, 18, 27},
      {"one pin", 1, 9, 9, 27},
      {"four pins at grid 50, pitch 36", 4, 50, 45, 36},
      {"128 pins, the most a symbol numbers", 128, 9, 63 * 9 + 9, 27},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.shows);
    EcoContext file{};
    State state;
    state.parts["U7"] = State::Part{"NOSUCH", "", {{1, 1}}};
    for (int32_t i = 0; i < row.pins; ++i)
      state.pins.insert({"U7", "P" + std::to_string(i + 1), "N" + std::to_string(i)});
    FillContext(state, &file);
    LibrarySymbolRecord symbol{};
    ASSERT_TRUE(BuildDefaultSymbol(nullptr, &symbol, &file, FindEcoComponent(&file, 0), row.grid));
    const int32_t rows = (row.pins + 1) / 2;
    const int16_t pitch = std::min<int16_t>(row.grid, 36);
    int32_t pins = 0;
    std::set<std::string> names;
    for (SheetElement* e = symbol.firstElement; e; e = e->next) {
      if (e->head.kind == kElementRect) {
        EXPECT_EQ(e->head.points[0].v, -9);
        EXPECT_EQ(e->head.points[0].h, 9);
        EXPECT_EQ(e->head.points[1].v, row.bottom);
        EXPECT_EQ(e->head.points[1].h, 18);
        continue;
      }
      ASSERT_EQ(e->head.kind, kElementNode);
      const int16_t number = SheetElementData(e)[kNodePinNumber];
      const int32_t i = number - 1;
      const bool left = i < rows;
      EXPECT_EQ(e->head.points[0].v, (left ? i : i - rows) * pitch) << number;
      EXPECT_EQ(e->head.points[0].h, left ? 0 : row.rightReach) << number;
      EXPECT_EQ(e->head.points[1].h, left ? 9 : 18) << number;
      ++pins;
    }
    for (SheetText* t = symbol.firstText; t; t = t->next) names.insert(SheetTextString(t, symbol.namePool));
    EXPECT_EQ(pins, row.pins);
    EXPECT_EQ(int32_t(names.size()), row.pins);
    EXPECT_TRUE(names.count("P1"));
    // The symbol carries its own pins, in any case, and no others.
    EXPECT_TRUE(SymbolCarriesPins(&symbol, {"p1", "P" + std::to_string(row.pins)}));
    EXPECT_FALSE(SymbolCarriesPins(&symbol, {"P1", "P" + std::to_string(row.pins + 1)}));
    DisposeLibrarySymbol(&symbol);
    DisposeEcoContext(&file);
  }
}

// A part of more than 128 connections cannot be drawn as a box: its pin
// numbers would run past the symbol's set. The add step leaves it out and
// logs it, and the part of 128 next to it is added with every pin on its net.
TEST_F(EcoStepCases, APartOfMoreThan128PinsIsRefusedWithALoggedFailure) {
  State target = start_;
  target.parts["U208"] = State::Part{"BGA208", "", {{3, 208}}};
  target.parts["U128"] = State::Part{"QFP128", "", {{3, 128}}};
  for (int32_t i = 1; i <= 208; ++i) target.pins.insert({"U208", std::to_string(i), "A"});
  for (int32_t i = 1; i <= 128; ++i) target.pins.insert({"U128", std::to_string(i), "Q" + std::to_string(i)});
  const std::vector<std::string> lines = Apply(target);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Failed to Add Component:  U208"), lines.end());
  EXPECT_NE(std::find(lines.begin(), lines.end(), "Default Symbol used for component:  U128"), lines.end());
  EXPECT_EQ(std::find(lines.begin(), lines.end(), "Default Symbol used for component:  U208"), lines.end());
  EXPECT_TRUE(run_.failed);
  const State after = Gather();
  EXPECT_FALSE(after.parts.count("U208"));
  ASSERT_TRUE(after.parts.count("U128"));
  int32_t wired = 0;
  for (const auto& [component, pin, net] : after.pins) wired += component == "U128" && net == "Q" + pin;
  EXPECT_EQ(wired, 128);
}

// Packages U1 and U2 connect pin 7 to GND by default. Deleting U1 takes its
// node out of the external net; the package names rebuilt from the external
// nets keep U2's default connection.
TEST_F(EcoSteps, ADeletedPartLeavesTheDefaultConnectionsOfTheOthers) {
  SheetComponent* u1 = Part("U1", "CHIP", Point{100, 100}, {"1"});
  SheetComponent* u2 = Part("U2", "CHIP", Point{100, 300}, {"1"});
  Wired("S", {{u1, 1}, {u2, 1}});
  const std::vector<Handle> packages = {Package(u1, "U1", "GND\t7"), Package(u2, "U2", "GND\t7")};
  const State start = Gather();
  ASSERT_TRUE(start.pins.count({"U1", "7", "GND"}));
  State target = start;
  target.parts.erase("U1");
  target.pins = {{"U2", "1", "S"}, {"U2", "7", "GND"}};
  Apply(target);
  EXPECT_TRUE(run_.packageMembershipChanged);
  EXPECT_EQ(Gather().pins, target.pins);
  std::vector<std::string> entries;
  for (Handle h = sheet_->firstPackageName; h; h = HandleAs<PackageNameRecord>(h)->next)
    entries.push_back(PackageNameText(h));
  EXPECT_EQ(entries, std::vector<std::string>{"GND\t7"});
  EXPECT_EQ(sheet_->firstPackage, packages[1]) << "U1's package went with it";
  EXPECT_EQ(sheet_->lastPackage, packages[1]);
  EXPECT_TRUE(HiddenBit(PackageOf(packages[1])->hiddenNames, 0));
}

// The editor's Delete takes the wires at a part's pins whole: a pin of a
// part left whose only wire ran to the deleted part loses its net with it.
// The import's deletion takes the part alone, as the file has it: that pin
// stays on its net, alone there on a stub, and the log names only the part.
TEST_F(EcoSteps, APinWiredOnlyToADeletedPartStaysOnItsNet) {
  wiresGoWithParts_ = true;
  SheetComponent* u1 = Part("U1", "CHIP", Point{100, 100}, {"1", "2"});
  SheetComponent* u2 = Part("U2", "CHIP", Point{100, 300}, {"1", "2"});
  SheetComponent* u3 = Part("U3", "CHIP", Point{300, 300}, {"1"});
  Wired("S", {{u1, 1}, {u2, 1}});
  Wired("T", {{u1, 2}, {u3, 1}, {u2, 2}});
  State target = Gather();
  ASSERT_TRUE(target.pins.count({"U2", "1", "S"}));
  target.parts.erase("U1");
  target.pins = {{"U2", "1", "S"}, {"U2", "2", "T"}, {"U3", "1", "T"}};
  const std::vector<std::string> lines = Apply(target);
  EXPECT_EQ(Gather().pins, target.pins);
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("onnect") != std::string::npos; }),
            0)
      << "the pins kept are no change of their own";
}

// A deletion frees each package its parts leave empty, as the editor's
// Delete does; the package names are then rebuilt from the packages left
// alone (a package the deletion freed is no longer read). U1 is alone in its
// package, U2's two sections share one; U1 and U2 connect pin 7 to GND by
// default, U3 pin 8 to VCC. R1, unpackaged, stays: each net runs from one of
// its pins to the packaged parts.
TEST_F(EcoSteps, DeletedPartsTakeThePackagesTheyLeaveEmpty) {
  const struct {
    const char* shows;
    std::vector<std::string> deleted;
    std::vector<std::string> packagesLeft;
    std::vector<std::string> namesLeft;
  } cases[] = {
      {"a part alone in its package", {"U1"}, {"U2", "U3"}, {"GND\t7", "VCC\t8"}},
      {"both sections of a package", {"U2"}, {"U1", "U3"}, {"GND\t7", "VCC\t8"}},
      {"the last package naming an entry", {"U3"}, {"U1", "U2"}, {"GND\t7"}},
      {"every package at once", {"U1", "U2", "U3"}, {}, {}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.shows);
    TearDown();
    SetUp();
    nextComponent_ = 1;
    SheetComponent* r1 = Part("R1", "RES", Point{100, 500}, {"1", "2", "3"});
    SheetComponent* u1 = Part("U1", "CHIP", Point{100, 100}, {"1"});
    SheetComponent* a = Part("U2.A", "GATE", Point{100, 300}, {"1"});
    SheetComponent* b = Part("U2.B", "GATE", Point{200, 300}, {"2"});
    SheetComponent* u3 = Part("U3", "CHIP", Point{300, 100}, {"1"});
    Wired("S1", {{r1, 1}, {u1, 1}});
    Wired("S2", {{r1, 2}, {a, 1}, {b, 1}});
    Wired("S3", {{r1, 3}, {u3, 1}});
    Package(u1, "U1", "GND\t7");
    Package({a, b}, "U2", "GND\t7");
    Package(u3, "U3", "VCC\t8");
    State target = Gather();
    ASSERT_EQ(target.parts.size(), 4u);
    for (const std::string& part : k.deleted) {
      target.parts.erase(part);
      for (auto pin = target.pins.begin(); pin != target.pins.end();)
        pin = std::get<0>(*pin) == part ? target.pins.erase(pin) : std::next(pin);
    }
    Apply(target);
    EXPECT_EQ(Gather().pins, target.pins);
    std::vector<std::string> packages, names;
    for (Handle p = sheet_->firstPackage; p; p = PackageOf(p)->next)
      packages.push_back(GetTabField(PackageOf(p)->packageFields, 2));
    for (Handle h = sheet_->firstPackageName; h; h = HandleAs<PackageNameRecord>(h)->next)
      names.push_back(PackageNameText(h));
    EXPECT_EQ(packages, k.packagesLeft);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, k.namesLeft);
  }
}

// A drawn net that is also named by default connections is external: after
// the sheet is recorded it is marked for a connector symbol, which is placed
// and wired to it, its wire flagged as ending at a net symbol.
TEST_F(EcoSteps, AnExternalNetOnTheSheetGetsAConnectorSymbol) {
  SheetComponent* u1 = Part("U1", "CHIP", Point{100, 100}, {"1"});
  SheetComponent* r1 = Part("R1", "RES", Point{100, 300}, {"1", "2"});
  Package(u1, "U1", "GND\t7");
  SheetNet* gnd = Wired("GND", {{r1, 1}, {r1, 2}});
  EcoContext file{};
  FillContext(Gather(), &file);
  run_.sheet = sheet_;
  bool marked = false;
  ASSERT_EQ(ArmFailureFrame([&] {
              MatchSheetComponentsToEco(&run_, &file, sheet_->firstPackage);
              BuildExternalNets(&run_, sheet_);
              RecordExternalNets(&run_, &file, 1);
              marked = UpdateExternalNets(&run_, &file, 1);
              if (marked) ApplyExternalNets(&run_, &file, 1);
            }),
            0);
  EXPECT_TRUE(marked);
  SheetComponent* connector = nullptr;
  for (SheetComponent* c = sheet_->firstComponent; c; c = c->next)
    if (c->stored.componentFlags[0] & kComponentNetSymbol) connector = c;
  ASSERT_NE(connector, nullptr);
  EXPECT_EQ(GetSheetComponentSymbolName(connector, sheet_->namePool), "GND");
  bool wired = false;
  for (SheetNetNode* node = gnd->firstNode; node; node = node->next)
    if (node->component == connector && node->wireSlots[0])
      wired = (node->wireSlots[0]->flags[0] & kWireNetSymbolEnd) != 0;
  EXPECT_TRUE(wired);
  EXPECT_EQ(gnd->stored.flags[0] & 0x4a, 0x4a);
  // A second pass marks nothing more: the net now ends at a net symbol.
  run_.sheetNetBits.clear();
  run_.projectNetBits.clear();
  RecordExternalNets(&run_, &file, 1);
  EXPECT_FALSE(UpdateExternalNets(&run_, &file, 1));
  DisposeEcoRun(&run_);
  DisposeEcoContext(&file);
}

// Loose wires: those there before the steps are marked and stay; of the
// loose pieces the changes leave, a stub at a pin is kept and any other is
// deleted, pass after pass until none goes.
TEST_F(EcoSteps, TheCleanupRemovesOnlyTheLoosePiecesTheChangesLeft) {
  SheetNet* net = Net("N");
  SheetNetNode* p = Pin(net, Component(Point{100, 100}, kDirRight));
  SheetNetNode* q = Pin(net, Component(Point{100, 300}, kDirLeft));
  SheetNetNode* j = Junction(net, Point{100, 200});
  Wire(p, 1, j, 3, Point{100, 100}, Point{100, 200});
  Wire(j, 1, q, 1, Point{100, 200}, Point{100, 300});
  SheetWire* older = Wire(j, 2, nullptr, 0, Point{100, 200}, Point{50, 200});
  run_.sheet = sheet_;
  EXPECT_FALSE(MarkLooseWires(&run_, kLooseWiresMarkAll));
  EXPECT_TRUE(older->flags[1] & kWireEcoMark);
  // What the changes leave: a piece hanging off the junction, and a stub at a new pin.
  SheetWire* piece = Wire(j, 4, nullptr, 0, Point{100, 200}, Point{150, 200});
  SheetNetNode* r = Pin(net, Component(Point{100, 400}, kDirRight));
  SheetWire* stub = Wire(r, 1, nullptr, 0, Point{100, 400}, Point{100, 409});
  int32_t passes = 0;
  while (MarkLooseWires(&run_, kLooseWiresKeepPinStubs), MarkLooseWires(&run_, kLooseWiresDelete)) ++passes;
  EXPECT_EQ(passes, 1);
  std::vector<SheetWire*> left = Wires();
  EXPECT_NE(std::find(left.begin(), left.end(), older), left.end());
  EXPECT_NE(std::find(left.begin(), left.end(), stub), left.end());
  EXPECT_EQ(std::find(left.begin(), left.end(), piece), left.end());
  MarkLooseWires(&run_, kLooseWiresClear);
  for (SheetWire* w : Wires()) EXPECT_FALSE(w->flags[1] & kWireEcoMark);
}

// A net merged into a net of another bus leaves its own bus first (the two
// could not be combined otherwise), its bus entry pulled back.
TEST_F(EcoSteps, AMergeAcrossBusesLeavesTheJoiningNetsBus) {
  Handle buses[2] = {Bus(20, 500, 1), Bus(30, 500, 2)};
  SheetNet* nets[2] = {};
  for (int16_t i = 0; i < 2; ++i) {
    const int16_t h = int16_t(100 + 200 * i);
    SheetComponent* a = Part(i ? "R3" : "R1", "RES", Point{100, h}, {"1"});
    SheetComponent* b = Part(i ? "R4" : "R2", "RES", Point{200, h}, {"1"});
    SheetNet* net = nets[i] = Net(i ? "Y" : "X");
    SheetNetNode* p = sheet_fixture::AddNode(net, Point{100, h}, a);
    SheetNetNode* q = sheet_fixture::AddNode(net, Point{200, h}, b);
    SheetNetNode* j = Junction(net, Point{150, int16_t(h - 50)});
    Wire(p, 1, j, 4, Point{100, h}, j->stored.position, {Point{100, int16_t(h - 50)}});
    Wire(j, 2, q, 1, j->stored.position, Point{200, h}, {Point{200, int16_t(h - 50)}});
    SheetWire* entry = Wire(j, 1, nullptr, 0, j->stored.position, Point{int16_t(20 + 10 * i), int16_t(h - 50)});
    entry->flags[0] |= kWireBusEnd;
    entry->busSegment = int16_t(i + 1);
    ASSERT_GE(AddNetToBus(buses[i], net), 0);
  }
  const State start = Gather();
  State target;
  target.parts = start.parts;
  for (const char* part : {"R1", "R2", "R3", "R4"}) target.pins.insert({part, "1", "X"});
  Apply(target);
  EXPECT_EQ(Gather().pins, target.pins);
  SheetNet* x = nullptr;
  for (SheetNet* n = sheet_->firstNet; n; n = n->next)
    if (Name(n) == "X") x = n;
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->bus, buses[0]);
  EXPECT_EQ(FindBusMemberIndex(x, buses[1]), 0);
}

// Many small nets merged into one cost what they bring, not the growing
// target each time: the nodes the merges look at and the nodes normalising
// looks at grow with the nets joined (four times the nets, about four times
// the work), whether the nets come together under a new name or join a large
// net the sheet has, which grows with them, in one piece or in two.
TEST_F(EcoSteps, MergingManyNetsIntoOneIsLinear) {
  for (int pieces : {0, 1, 2}) {
    SCOPED_TRACE(pieces ? "into a large net of the sheet in " + std::to_string(pieces) + " pieces"
                        : "under a new name");
    const bool existing = pieces > 0;
    uint64_t work[2] = {};
    for (int size = 0; size < 2; ++size) {
      TearDown();
      SetUp();
      const int k = size ? 80 : 20;
      for (int i = 0; i < k; ++i) {
        const Point at{int16_t(100 + 60 * (i / 10)), int16_t(100 + 200 * (i % 10))};
        SheetComponent* a = Part(("A" + std::to_string(i)).c_str(), "RES", at, {"1", "2"});
        SheetComponent* b = Part(("B" + std::to_string(i)).c_str(), "RES", Point{at.v, int16_t(at.h + 80)}, {"1", "2"});
        Wired(("N" + std::to_string(i)).c_str(), {{a, 1}, {b, 1}});
      }
      if (existing) {
        // GND: a pin of each part of rows below, each dropping to a junction,
        // the junctions chained (in two pieces: not from the first half to the second).
        SheetNet* ground = Net("GND");
        SheetNetNode* previous = nullptr;
        for (int i = 0; i < k; ++i) {
          const Point at{int16_t(900 + 60 * (i / 10)), int16_t(100 + 200 * (i % 10))};
          SheetComponent* g = Part(("G" + std::to_string(i)).c_str(), "RES", at, {"1"});
          SheetNetNode* pin = sheet_fixture::AddNode(ground, at, g);
          SheetNetNode* j = Junction(ground, Point{int16_t(at.v + 30), at.h});
          Wire(pin, 1, j, 2, at, j->stored.position);
          if (previous && !(pieces == 2 && i == k / 2))
            Wire(previous, 4, j, 1, previous->stored.position, j->stored.position,
                 {Point{previous->stored.position.v, j->stored.position.h}});
          previous = j;
        }
        GetSheetNetBounds(ground);
      }
      const State start = Gather();
      State target;
      target.parts = start.parts;
      for (const auto& [part, pin, net] : start.pins) target.pins.insert({part, pin, "GND"});
      const uint64_t looked = EcoMergeNodeTests(), normalized = NodesNormalized();
      const std::vector<std::string> lines = Apply(target);
      work[size] = EcoMergeNodeTests() - looked + NodesNormalized() - normalized;
      EXPECT_EQ(Gather().pins, target.pins);
      EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                              [](const std::string& l) { return l.find("  into  GND") != std::string::npos; }),
                existing ? k : k - 1);
    }
    EXPECT_LT(work[1], 6 * work[0]) << work[0] << " then " << work[1];
  }
}

// A file equal to the sheet finds nothing to do on it: nothing listed,
// nothing made, the sheet not modified.
TEST_F(EcoStepCases, AnUnchangedFileFindsNothingToDo) {
  EXPECT_TRUE(Apply(start_, true).empty());
  EXPECT_FALSE(run_.sheetHasWork);
  EXPECT_FALSE(run_.changesListed);
  Apply(start_);
  EXPECT_FALSE(run_.sheetHasWork);
  EXPECT_FALSE(run_.changesMade);
  EXPECT_FALSE(run_.failed);
  EXPECT_FALSE(SheetIsModified(sheet_));
}

// Cancel in the progress poll stops a step with 995 before it changes anything.
TEST_F(EcoStepCases, CancelStopsTheStepWith995) {
  State target = start_;
  target.parts.erase("R2");
  target.pins.erase({"R2", "1", "B"});
  target.pins.erase({"R2", "2", "C"});
  EcoContext current{}, file{};
  FillContext(start_, &current);
  FillContext(target, &file);
  DiffEcoStates(&current, &file, 0);
  run_.sheet = sheet_;
  run_.pollCancel = [] { return true; };
  EXPECT_EQ(ArmFailureFrame([&] {
              MatchSheetComponentsToEco(&run_, &current, 0);
              EcoDeleteComponents(&run_, &current);
            }),
            995);
  EXPECT_FALSE(run_.changesMade);
  EXPECT_EQ(Gather().parts.size(), 3u);
  DisposeEcoRun(&run_);
  DisposeEcoContext(&current);
  DisposeEcoContext(&file);
}

// An update that no sheet component takes fails the run; one that is taken does not.
TEST_F(EcoStepCases, AnUpdateNoSheetComponentTakesFailsTheRun) {
  State target = start_;
  target.parts["R1"].footprint = "DIP\t8\t300\t0";
  for (bool lost : {false, true}) {
    SCOPED_TRACE(lost ? "component lost" : "component found");
    EcoContext current{}, file{};
    FillContext(start_, &current);
    FillContext(target, &file);
    DiffEcoStates(&current, &file, 0);
    EcoRun run;
    run.sheet = sheet_;
    ASSERT_EQ(ArmFailureFrame([&] {
                MatchSheetComponentsToEco(&run, &current, 0);
                if (lost) run.componentNumbers.erase(r1_);
                EcoUpdateComponents(&run, &current, &file);
              }),
              0);
    NoteMissedEcoUpdates(&run, &file);
    EXPECT_EQ(run.failed, lost);
    DisposeEcoRun(&run);
    DisposeEcoContext(&current);
    DisposeEcoContext(&file);
  }
}

// The numbers of the current nets stay only with sheet nets still listed:
// a net the steps free must not hand its number to one made later at its address.
TEST_F(EcoStepCases, NetNumbersGoWithTheNetsTheStepsFree) {
  State dropR2 = start_;
  dropR2.parts.erase("R2");
  dropR2.pins = {{"U1", "1", "A"}, {"R1", "1", "A"}};
  State moveU1 = start_;
  moveU1.pins.erase({"U1", "1", "A"});
  moveU1.pins.insert({"U1", "1", "C"});
  State onlyU1 = start_;
  onlyU1.parts.erase("R1");
  onlyU1.parts.erase("R2");
  onlyU1.pins = {{"U1", "1", "A"}, {"U1", "2", "B"}};
  for (const State* target : {&dropR2, &moveU1, &onlyU1}) {
    TearDown();
    SetUp();
    std::vector<const SheetNet*> stale;
    Apply(*target, false, [&] {
      for (const auto& [net, number] : run_.netNumbers) {
        bool listed = false;
        for (SheetNet* n = sheet_->firstNet; n && !listed; n = n->next) listed = n == net;
        if (!listed) stale.push_back(net);
      }
    });
    EXPECT_TRUE(stale.empty());
  }
}

// Several groups travelling as external nets under temporary names all come
// home into the named net, and the emptied ones go.
TEST_F(EcoSteps, EveryTemporaryExternalNetComesHome) {
  State target;
  target.parts["U1"] = State::Part{"CHIP", "", {{1, 1}}};
  target.pins = {{"U1", "1", "GND"}};
  EcoContext current{}, file{};
  FillContext(State{}, &current);
  FillContext(target, &file);
  EcoNetOf(file.nets)->marks |= kEcoNetSplitInvolved;
  const std::string temporary =
      "\x1b"
      "0.";
  for (const char* name : {"GND", "1", "2", "3"})
    run_.externalNets.push_back(
        EcoExternalNet{std::string(name) == "GND" ? name : temporary + name, -1, {EcoExternalNode{0, name}}});
  run_.sheet = sheet_;
  ASSERT_EQ(ArmFailureFrame([&] { EcoMergeNets(&run_, &current, &file); }), 0);
  ASSERT_EQ(run_.externalNets.size(), 1u);
  EXPECT_EQ(run_.externalNets[0].name, "GND");
  EXPECT_EQ(run_.externalNets[0].nodes.size(), 4u);
  DisposeEcoRun(&run_);
  DisposeEcoContext(&current);
  DisposeEcoContext(&file);
}

// A changed symbol name is carried over only with "Update component names":
// the component's symbol name and its NAME text take the file's.
TEST_F(EcoStepCases, ASymbolNameChangesOnlyWhenNamesAreUpdated) {
  for (bool update : {false, true}) {
    SCOPED_TRACE(update ? "names updated" : "names kept");
    TearDown();
    SetUp();
    State target = start_;
    target.parts["R1"].symbol = "RES2";
    run_.updateNames = update;
    Apply(target);
    EXPECT_EQ(Gather().parts["R1"].symbol, update ? "RES2" : "RES");
    SheetText* name = FindComponentNameText(r1_, sheet_->firstText);
    EXPECT_EQ(name ? SheetTextString(name, sheet_->namePool) : "", update ? "RES2" : "");
    EXPECT_EQ(Gather().pins, start_.pins);
  }
}

}  // namespace
}  // namespace eco_test
