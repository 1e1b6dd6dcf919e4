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
// BigNetBackAndForth makes the changes of such an exchange on a board whose
// one net holds a pin of nearly every part (OntoOneNet makes one).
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
#include "platform/core/BitArrays.h"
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

// The net with the most connected pins in the file (the ground net of a
// generated board); the first of them in the file's order on a tie.
inline std::string BiggestNet(const eco_boards::EcoFile& file) {
  std::unordered_map<std::string, int32_t> count;
  std::string biggest;
  for (const eco_boards::Connection& p : file.connections)
    if (!p.net.empty() && ++count[p.net] > count[biggest]) biggest = p.net;
  return biggest;
}

// A board whose one net holds a pin of nearly every part, as the ground or
// supply net of a real board does: every part without a pin on the net moves
// its last connected pin onto it, where that pin's net keeps two.
inline void OntoOneNet(eco_boards::EcoFile* file, const std::string& big) {
  std::unordered_map<std::string, int32_t> left;
  std::unordered_map<std::string, std::vector<size_t>> pinsOf;
  for (size_t i = 0; i < file->connections.size(); ++i) {
    ++left[file->connections[i].net];
    pinsOf[file->connections[i].reference].push_back(i);
  }
  for (const eco_boards::Component& part : file->components) {
    const std::vector<size_t>& its = pinsOf[part.reference];
    if (its.empty() || std::any_of(its.begin(), its.end(), [&](size_t k) { return file->connections[k].net == big; }))
      continue;
    eco_boards::Connection& pin = file->connections[its.back()];
    if (left[pin.net] <= 2) continue;
    --left[pin.net];
    pin.net = big;
  }
}

// Many small nets joined into one, as a schematic whose small nets were all
// renamed to its ground net makes them: the first `count` nets of the file
// other than big (in the file's order) that hold two pins or more have every
// pin moved onto big, so that the import merges each of those board nets
// into big. The number of nets so joined.
inline int32_t JoinIntoOneNet(eco_boards::EcoFile* file, const std::string& big, int32_t count) {
  std::unordered_map<std::string, int32_t> pins;
  std::vector<std::string> order;
  for (const eco_boards::Connection& c : file->connections)
    if (!c.net.empty() && c.net != big && pins[c.net]++ == 0) order.push_back(c.net);
  std::unordered_set<std::string> joined;
  for (const std::string& net : order) {
    if (int32_t(joined.size()) >= count) break;
    if (pins[net] >= 2) joined.insert(net);
  }
  for (eco_boards::Connection& c : file->connections)
    if (joined.count(c.net)) c.net = big;
  return int32_t(joined.size());
}

// The parts the changes below add: two pads, their pin-number texts, placed
// on a grid of their own off the generated parts (the real placement needs a
// library of footprints).
inline bool PlaceAddedPart(ConstStringPtr name, ConstStringPtr reference, ConstStringPtr description, ConstStringPtr,
                           int32_t, int32_t, int32_t) {
  static int32_t placed = 0;
  DesignRecord* g = gCurrentDesign;
  const int16_t number = int16_t(BitArrayTakeFree(g->objectNumberPool) + 1);
  const int32_t n = placed++ % 40000;
  const Point at{int16_t(200 + 150 * (n / 200)), int16_t(200 + 150 * (n % 200))};
  Handle h = eco_boards::AddPart(g, number, "", "", "", at);
  HandleAs<DesignObject>(h)->refDes = NameEntry{};
  InternNameEntry(reference, &HandleAs<DesignObject>(h)->refDes, g->labelPool);
  InternNameEntry(name, &HandleAs<DesignObject>(h)->name, g->labelPool);
  InternNameEntry(description, &HandleAs<DesignObject>(h)->footprint, g->labelPool);
  return true;
}

// A user's back-and-forth on a board whose one net (big) holds a large share
// of the pins: one part in fifty with a pin on the net deleted, one pin in
// eight on the net moved to the next other net of the file and one in
// sixteen with the two after it onto a net of their own (three pins, two
// links: a net the check holds whole), one pin in eight of
// the other nets moved onto it, and a part of two pins added for every
// hundred, its first pin on the net and its second on another net. Pins
// leave only nets that keep two at least. The added parts need
// PlaceAddedPart as the placement. Without onto no pin of another net moves
// onto it (each such pin splits its net, and the split-off part is merged
// into the big net).
inline void BigNetBackAndForth(eco_boards::EcoFile* file, const std::string& big, bool onto = true) {
  std::vector<eco_boards::Component>& parts = file->components;
  std::vector<eco_boards::Connection>& pins = file->connections;
  std::unordered_map<std::string, int32_t> left;
  std::unordered_map<std::string, std::vector<size_t>> pinsOf;
  std::vector<std::string> others;
  for (size_t i = 0; i < pins.size(); ++i) {
    if (pins[i].net.empty()) continue;
    if (left[pins[i].net]++ == 0 && pins[i].net != big) others.push_back(pins[i].net);
    pinsOf[pins[i].reference].push_back(i);
  }
  if (others.empty()) return;
  auto onBig = [&](size_t k) { return pins[k].net == big; };

  std::unordered_set<std::string> deleted;
  int32_t withBig = 0;
  for (const eco_boards::Component& part : parts) {
    const std::vector<size_t>& its = pinsOf[part.reference];
    if (std::none_of(its.begin(), its.end(), onBig) || withBig++ % 50 != 25) continue;
    if (!std::all_of(its.begin(), its.end(), [&](size_t k) { return left[pins[k].net] > 2; })) continue;
    for (size_t k : its) --left[pins[k].net];
    deleted.insert(part.reference);
  }
  std::erase_if(parts, [&](const eco_boards::Component& c) { return deleted.count(c.reference) != 0; });
  std::erase_if(pins, [&](const eco_boards::Connection& c) { return deleted.count(c.reference) != 0; });

  int32_t onNet = 0, offNet = 0;
  size_t other = 0;
  for (size_t i = 0; i < pins.size(); ++i) {
    eco_boards::Connection& p = pins[i];
    if (p.net.empty() || left[p.net] <= 2) continue;
    if (p.net == big) {
      const int32_t turn = onNet++ % 16;
      if (turn == 3 && i + 2 < pins.size() && pins[i + 1].net == big && pins[i + 2].net == big && left[big] > 4) {
        left[big] -= 3;
        p.net = pins[i + 1].net = pins[i + 2].net = "NEWG" + std::to_string(i);
        i += 2;
      } else if (turn == 5 || turn == 13) {
        --left[big];
        p.net = others[other++ % others.size()];
        ++left[p.net];
      }
    } else if (onto && offNet++ % 8 == 6) {
      --left[p.net];
      p.net = big;
      ++left[big];
    }
  }

  const size_t adding = parts.size() / 100;
  for (size_t i = 0; i < adding; ++i) {
    const std::string reference = "ADD" + std::to_string(i + 1);
    parts.push_back({reference, "1K", "RES400,25", {{77, int32_t(i + 1)}}});
    pins.push_back({big, reference, "1"});
    pins.push_back({others[(i * 7) % others.size()], reference, "2"});
  }
}

}  // namespace eco_changes
