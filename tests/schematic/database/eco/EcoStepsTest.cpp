// The engineering-change steps on a sheet built in code: each crafted change
// file is compared with the sheet's own state, the steps carry the
// differences out, and the state gathered again from the sheet through the
// design database must be the file's.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "kit/EcoContext.h"
#include "kit/FailureFrames.h"
#include "schematic/database/design/DesignDatabase.h"
#include "schematic/database/eco/EcoSteps.h"
#include "schematic/database/library/LibrarySymbols.h"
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
    c->stored.bounds = Rect{int16_t(at.v - 5), int16_t(at.h + 10), int16_t(at.v + 20 * int16_t(pins.size())),
                            int16_t(at.h + 40)};
    sheet_fixture::AddText(sheet_, kTextRefDes, refDes, id);
    return c;
  }

  // Wires the pins (component, pin number from 1) into a new net of that name, one after the other.
  SheetNet* Wired(const char* name, std::vector<std::pair<SheetComponent*, int16_t>> pins) {
    SheetNet* net = Net(name);
    SheetNetNode* previous = nullptr;
    for (auto [c, k] : pins) {
      SheetNetNode* node = sheet_fixture::AddNode(net, Point{int16_t(c->stored.position.v + 20 * (k - 1)), c->stored.position.h}, c);
      if (previous) Wire(previous, 1, node, 1, previous->stored.position, node->stored.position,
                         {Point{previous->stored.position.v, int16_t(std::min(previous->stored.position.h, node->stored.position.h) - 30)},
                          Point{node->stored.position.v, int16_t(std::min(previous->stored.position.h, node->stored.position.h) - 30)}});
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
  std::vector<std::string> Apply(const State& target, bool preview = false) {
    EcoContext current{}, file{};
    FillContext(Gather(), &current);
    FillContext(target, &file);
    DiffEcoStates(&current, &file, 0);
    std::vector<std::string> lines;
    run_.preview = preview;
    run_.sheet = sheet_;
    run_.firstSheet = true;
    run_.writeLine = [&](const std::string& line) { lines.push_back(line); };
    run_.editor.deleteSelection = [](SheetRecord* sheet) { DeleteSelectedParts(sheet); };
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
      EcoRenameNets(&run_, &current, &file);
      EcoMergeNets(&run_, &current, &file);
      EcoConnectPins(&run_, &file);
      if (!preview)
        while (MarkLooseWires(&run_, kLooseWiresKeepPinStubs), MarkLooseWires(&run_, kLooseWiresDelete)) {
        }
    });
    EXPECT_EQ(code, 0);
    DisposeEcoRun(&run_);
    DisposeEcoContext(&current);
    DisposeEcoContext(&file);
    return lines;
  }

  // The editor's Clear as far as these sheets need it: the selected parts'
  // pins leave their nets (their wires stay with open ends), then the parts
  // and their texts go.
  static void DeleteSelectedParts(SheetRecord* sheet) {
    for (SheetComponent* c = sheet->firstComponent, *next = nullptr; c; c = next) {
      next = c->next;
      if (!(c->stored.componentFlags[0] & kComponentSelected)) continue;
      for (SheetNet* net = sheet->firstNet, *after = nullptr; net; net = after) {
        after = net->next;
        bool cut = false;
        for (SheetNetNode* node = net->firstNode, *previous = nullptr; node;) {
          SheetNetNode* following = node->next;
          if (node->component == c) {
            for (SheetWire* w : node->wireSlots)
              if (w) DetachSheetWireFromNet(node, w);
            MergeNetNodes(net, node, previous);
            cut = true;
          } else {
            previous = node;
          }
          node = following;
        }
        if (cut) NormalizeSheetNet(&net, false);
      }
      for (SheetText* t = sheet->firstText, *n = nullptr; t; t = n) {
        n = t->next;
        if (t->stored.ownerId == c->stored.componentId) DeleteSheetText(t, &sheet->firstText, &sheet->lastText);
      }
      RemoveComponentFromSheet(sheet, c);
      DisposeSheetComponent(c);
    }
    sheet->selectedComponentCount = 0;
  }

  // Every wire of the sheet's nets.
  std::vector<SheetWire*> Wires() const {
    std::vector<SheetWire*> all;
    for (SheetNet* n = sheet_->firstNet; n; n = n->next)
      for (SheetWire* w : SheetNetWires(n)) all.push_back(w);
    return all;
  }

  EcoRun run_;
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
      {"a deleted component", [](State* s) {
         s->parts.erase("R2");
         s->pins.erase({"R2", "1", "B"});
         s->pins.erase({"R2", "2", "C"});
       }},
      {"a relabelled component", [](State* s) {
         s->parts["R9"] = s->parts["R2"];
         s->parts.erase("R2");
         s->pins = {{"U1", "1", "A"}, {"R1", "1", "A"}, {"U1", "2", "B"}, {"R9", "1", "B"}, {"R1", "2", "C"}, {"R9", "2", "C"}};
       }},
      {"an updated footprint", [](State* s) { s->parts["R1"].footprint = "RC0805\tPN1\t\t"; }},
      {"a deleted net", [](State* s) {
         s->pins.erase({"R1", "2", "C"});
         s->pins.erase({"R2", "2", "C"});
       }},
      {"a disconnected pin", [](State* s) { s->pins.erase({"U1", "1", "A"}); }},
      {"a renamed net", [](State* s) {
         s->pins.erase({"R1", "2", "C"});
         s->pins.erase({"R2", "2", "C"});
         s->pins.insert({"R1", "2", "CLK"});
         s->pins.insert({"R2", "2", "CLK"});
       }},
      {"a merged net", [](State* s) {
         s->pins.erase({"R1", "2", "C"});
         s->pins.erase({"R2", "2", "C"});
         s->pins.insert({"R1", "2", "B"});
         s->pins.insert({"R2", "2", "B"});
       }},
      {"a connected pin on a new net", [](State* s) { s->pins.insert({"U1", "3", "NEW"}); }},
      {"a connected pin on a net that is there", [](State* s) { s->pins.insert({"U1", "3", "C"}); }},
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
  }
}

}  // namespace
}  // namespace eco_test
