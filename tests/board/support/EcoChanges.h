// The engineering changes of a user's back-and-forth with the schematic,
// made to a board's own state as an ECO file holds it: for the tests that
// count an import's work and for the benchmark that times it
// (bench/bench_board_eco.cpp). On a generated board made ready for an
// exchange (board_generator::Options::exchangeReady):
//
//   eco_boards::EcoFile file = eco_changes::OwnState(design);  // nothing to change
//   eco_changes::BackAndForth(&file);
//   ASSERT_TRUE(file.Write(path));
//
// The changes: one part in a hundred deleted, a quarter of the rest
// relabelled (their keys kept), one net in fifteen renamed, one connected pin
// in fifty moved to the next net and two in a hundred onto a net of their
// own. Pins leave only nets that keep two at least, and a part is deleted
// only when each of its nets keeps two pins.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "board/routing/eco/BoardEco.h"
#include "tests/board/support/EcoBoards.h"

namespace eco_changes {

inline std::string PoolString(const EcoContext* c, uint32_t token) {
  Str255 s;
  GetPoolPString(token, c->pool, s);
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// The board's own state (BuildBoardEcoState, which sorts its devices) as an
// ECO file would hold it; empty when the state cannot be built.
inline eco_boards::EcoFile OwnState(DesignRecord* design) {
  eco_boards::EcoFile file;
  if (!BuildBoardEcoState(design)) return file;
  const EcoContext* s = &gBoardEcoState;
  std::unordered_map<uint16_t, size_t> index;
  for (EcoComponent* c = s->components; c; c = c->next) {
    Str255 reference, value;
    GetEcoComponentName(s, c->number, reference);
    GetEcoComponentValue(s, c->number, value);
    index[c->number] = file.components.size();
    file.components.push_back({std::string(reinterpret_cast<const char*>(reference + 1), reference[0]),
                               std::string(reinterpret_cast<const char*>(value + 1), value[0]),
                               PoolString(s, c->packageToken),
                               {}});
  }
  for (EcoPin* p = s->pins; p; p = p->next)
    file.components[index[p->component->number]].keys.emplace_back(p->key1, p->key2);
  for (int32_t i = 0; i <= LastEcoAttributeIndex(s->connections); ++i) {
    const EcoConnection* r = EcoAttributePointer(s, i);
    file.connections.push_back({PoolString(s, EcoNetOf(r->net)->nameToken),
                                file.components[index[r->component]].reference, PoolString(s, r->pinNameToken)});
  }
  DisposeBoardEcoState(0);
  return file;
}

inline void BackAndForth(eco_boards::EcoFile* file) {
  std::vector<eco_boards::Component>& parts = file->components;
  std::vector<eco_boards::Connection>& pins = file->connections;
  std::unordered_map<std::string, size_t> netOf;
  std::vector<std::string> nets;
  for (const eco_boards::Connection& p : pins)
    if (netOf.emplace(p.net, nets.size()).second) nets.push_back(p.net);
  std::vector<int32_t> left(nets.size());
  for (const eco_boards::Connection& p : pins) ++left[netOf[p.net]];
  std::unordered_map<std::string, std::vector<size_t>> pinsOf;
  for (size_t i = 0; i < pins.size(); ++i) pinsOf[pins[i].reference].push_back(i);

  std::unordered_set<std::string> deleted;
  for (size_t i = 50; i < parts.size(); i += 100) {
    const std::vector<size_t>& its = pinsOf[parts[i].reference];
    if (!std::all_of(its.begin(), its.end(), [&](size_t k) { return left[netOf[pins[k].net]] > 2; })) continue;
    for (size_t k : its) --left[netOf[pins[k].net]];
    deleted.insert(parts[i].reference);
  }
  std::erase_if(parts, [&](const eco_boards::Component& c) { return deleted.count(c.reference) != 0; });
  std::erase_if(pins, [&](const eco_boards::Connection& c) { return deleted.count(c.reference) != 0; });

  std::unordered_map<std::string, std::string> relabelled;
  for (size_t i = 0; i < parts.size(); i += 4) {
    relabelled[parts[i].reference] = parts[i].reference + "A";
    parts[i].reference += "A";
  }
  std::unordered_map<std::string, std::string> renamed;
  for (size_t i = 0; i < nets.size(); i += 15) renamed[nets[i]] = "M" + std::to_string(i);
  for (size_t i = 0; i < pins.size(); ++i) {
    eco_boards::Connection& p = pins[i];
    if (auto r = relabelled.find(p.reference); r != relabelled.end()) p.reference = r->second;
    auto from = netOf.find(p.net);
    if (from != netOf.end() && left[from->second] > 2) {
      auto next = i + 1 < pins.size() ? netOf.find(pins[i + 1].net) : netOf.end();
      if (i % 100 == 7 && next != netOf.end() && next != from && left[next->second] > 2) {
        --left[from->second];
        --left[next->second];
        p.net = pins[i + 1].net = "NEW" + std::to_string(i);
      } else if (i % 50 == 3) {
        --left[from->second];
        p.net = nets[(from->second + 1) % nets.size()];
      }
    }
    if (auto r = renamed.find(p.net); r != renamed.end()) p.net = r->second;
  }
}

}  // namespace eco_changes
