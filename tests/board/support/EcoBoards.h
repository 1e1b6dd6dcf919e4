// A small board for the engineering-change tests, built in code into a design
// that has its lists (as NewDesignRecord makes it), and ECO files written with
// the kit's own writer.
//
//      R1 10K  RES400  (1000,1000)-(1000,1100)    GND: R1.1 C1.2
//      R2 4K7  RES400  (1000,2000)-(1000,2100)    SIG: R1.2 U1.1
//      U1 LM358 DIP8   (2000,1000)-(2000,1100)    VCC: U1.2 C1.1 R2.1
//      C1 100N CAP200  (2000,2000)-(2000,2100)    (R2.2 unconnected)
//
// Every device has two pads with the pin-number texts "1" and "2", a
// reference text and a master reference of one pair. Nets are rat lines.
//
//   eco_boards::Build(design);
//   eco_boards::EcoFile file = eco_boards::FileOf(design);  // the board as a file would say it
//   file.Rename("R1", "R7");
//   ASSERT_TRUE(file.Write(path));
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/MasterReferenceTable.h"
#include "kit/EcoContext.h"
#include "kit/StringPool.h"
#include "platform/core/Files.h"
#include "tests/board/support/RoutingBoards.h"
#include "tests/board/support/SelectionFixture.h"

namespace eco_boards {

// A device of two pads with its pin-number texts, name and description.
inline Handle AddPart(DesignRecord* g, int16_t number, const char* reference, const char* name, const char* description,
                      Point at) {
  Handle h = selection_fixture::AddDevice(g, number, reference, at);
  Str255 text;
  CToPStr(name, text);
  InternNameEntry(text, &HandleAs<DesignObject>(h)->name, g->labelPool);
  CToPStr(description, text);
  InternNameEntry(text, &HandleAs<DesignObject>(h)->footprint, g->labelPool);
  for (int16_t pin = 1; pin <= 2; ++pin) {
    const DesignElement* pad = ObjectElement(h, pin);
    TextRecord* t = selection_fixture::AddText(
        g, std::to_string(pin).c_str(), pin, number,
        Rect{int16_t(pad->point.v - 45), pad->point.h, int16_t(pad->point.v - 35), int16_t(pad->point.h + 8)});
    SetTextFlag(t, kTextNodeAttrib, true);
    SetTextFlag(t, kTextNotVisible, true);
  }
  return h;
}

// A net of the pads joined as the pairs of their positions in the list say:
// by rat lines (width 10) on the rats layer, or with traceLayer given by
// straight numbered traces (width 12) on that layer.
inline int32_t AddJoinedNet(DesignRecord* g, const std::string& name,
                            const std::vector<std::pair<Handle, int32_t>>& pads,
                            const std::vector<std::pair<size_t, size_t>>& joins, int16_t traceLayer = 0,
                            int16_t ratsLayer = routing_boards::kRatsLayer) {
  NetRecord* net = NewNet(g->netStore);
  const int32_t index = int32_t(net->ownIndex);
  StringToPStr(name, net->name);
  std::vector<int32_t> ties;
  for (auto [object, pad] : pads)
    ties.push_back(selection_fixture::ConnectPin(GetNet(g->netStore, index), index, object, pad));
  for (auto [a, b] : joins) {
    uint8_t existed = 0;
    const int32_t l = AddLink(g->netStore, index, &existed, ties[a], ties[b], traceLayer ? 12 : 10,
                              traceLayer ? traceLayer : ratsLayer);
    LinkRecord* link = GetNetLink(l, GetNet(g->netStore, index));
    if (traceLayer)
      link->reference = TakeLinkNumber();
    else
      SetLinkWorkMark(link, true);
    ComputeLinkBounds(link);
    UpdateLinkAngles(link);
  }
  net = GetNet(g->netStore, index);
  ComputeNetLayers(net);
  ComputeNetBoundsOf(net);
  ReserveNetNumber(net);
  return index;
}

// A net joining the pads by rat lines, each from the first pad.
inline int32_t AddNet(DesignRecord* g, const std::string& name, std::vector<std::pair<Handle, int32_t>> pads) {
  std::vector<std::pair<size_t, size_t>> star;
  for (size_t k = 1; k < pads.size(); ++k) star.emplace_back(0, k);
  return AddJoinedNet(g, name, pads, star);
}

struct Board {
  Handle r1 = 0, r2 = 0, u1 = 0, c1 = 0;
  int32_t gnd = 0, sig = 0, vcc = 0;
};

// Fills the design (current meanwhile); the devices are in reference order.
inline Board Build(DesignRecord* g) {
  DesignRecord* previous = gCurrentDesign;
  gCurrentDesign = g;
  std::memset(g->visibleLayers, 0xFF, 4);
  g->layerAttributes[routing_boards::kRatsLayer - 1] = 30;
  Board b;
  b.c1 = AddPart(g, 1, "C1", "100N", "CAP200", Point{2000, 2000});
  b.r1 = AddPart(g, 2, "R1", "10K", "RES400", Point{1000, 1000});
  b.r2 = AddPart(g, 3, "R2", "4K7", "RES400", Point{1000, 2000});
  b.u1 = AddPart(g, 4, "U1", "LM358", "DIP8", Point{2000, 1000});
  b.gnd = AddNet(g, "GND", {{b.r1, 1}, {b.c1, 2}});
  b.sig = AddNet(g, "SIG", {{b.r1, 2}, {b.u1, 1}});
  b.vcc = AddNet(g, "VCC", {{b.u1, 2}, {b.c1, 1}, {b.r2, 1}});
  uint32_t objects = 0;
  for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next)
    objects |= LoadLayerSet(HandleAs<DesignObject>(h)->layers);
  StoreLayerSet(g->objectLayerSet, objects);
  StoreLayerSet(g->textLayerSet, LayerBit(selection_fixture::kSilkLayer));
  ComputeDesignNetLayers();
  gCurrentDesign = previous ? previous : g;
  return b;
}

// What an ECO file says, as plain lists: components with their keys and
// connections, written through the kit's own context and writer.
struct Component {
  std::string reference, value, package;
  std::vector<std::pair<int32_t, int32_t>> keys;
};
struct Connection {
  std::string net, reference, pin;
};
struct EcoFile {
  std::string source = "SCHEMATIC";
  uint16_t kind = kEcoSourceSchematic;
  uint32_t flags = 0;
  std::vector<Component> components;
  std::vector<Connection> connections;

  Component* Find(const std::string& reference) {
    for (Component& c : components)
      if (c.reference == reference) return &c;
    return nullptr;
  }
  void Rename(const std::string& from, const std::string& to) {
    Find(from)->reference = to;
    for (Connection& c : connections)
      if (c.reference == from) c.reference = to;
  }
  void Remove(const std::string& reference) {
    std::erase_if(components, [&](const Component& c) { return c.reference == reference; });
    std::erase_if(connections, [&](const Connection& c) { return c.reference == reference; });
  }
  void RenameNet(const std::string& from, const std::string& to) {
    for (Connection& c : connections)
      if (c.net == from) c.net = to;
  }
  void MovePin(const std::string& reference, const std::string& pin, const std::string& net) {
    for (Connection& c : connections)
      if (c.reference == reference && c.pin == pin) c.net = net;
  }
  void RemoveNet(const std::string& net) {
    std::erase_if(connections, [&](const Connection& c) { return c.net == net; });
  }

  // The context (made with kEcoWithPools by the caller) filled with the lists
  // (a connection names the last component of its reference).
  void Fill(EcoContext* context) const {
    EcoContext& c = *context;
    StringPoolIndexing indexing;
    Str255 a, b;
    StringToPStr(source, a);
    SetEcoSourceHeader(&c, a, 3000000000u, kind);
    c.flags = flags;
    std::unordered_map<std::string, int32_t> numbers;
    for (const Component& k : components) {
      StringToPStr(k.reference, a);
      StringToPStr(k.value, b);
      const int32_t n = AddEcoComponentName(&c, a, b);
      StringToPStr(k.package, a);
      EcoComponent* node = AddEcoComponent(&c, uint16_t(n), a);
      for (auto [k1, k2] : k.keys) AddEcoPin(&c, k1, k2, node);
      numbers[k.reference] = n;
    }
    // Each named net once (what FindEcoNet would find again; it finds no
    // net without a name).
    std::unordered_map<std::string, Handle> nets;
    for (const Connection& k : connections) {
      StringToPStr(k.net, a);
      Handle net = k.net.empty() ? 0 : nets[k.net];
      if (!net) {
        net = AddEcoNet(&c, a);
        if (!k.net.empty()) nets[k.net] = net;
      }
      auto number = numbers.find(k.reference);
      StringToPStr(k.pin, b);
      AddEcoAttribute(&c, net, uint16_t(number == numbers.end() ? -1 : number->second), b);
    }
  }

  bool Write(const std::string& path) const {
    EcoContext c{};
    InitEcoContext(&c, kEcoWithPools);
    Fill(&c);
    FSSpec spec;
    FSMakeFSSpecFromPath(path, &spec);
    FSpCreate(&spec, 0, 0, 0);
    const bool ok = WriteEcoFile(&spec, &c) == noErr;
    DisposeEcoContext(&c);
    return ok;
  }
};

// The design as an ECO file from the schematic side would describe it: every
// device with its name, description and master-reference keys, every
// connected pad by its pin-number text.
inline EcoFile FileOf(DesignRecord* g) {
  EcoFile file;
  auto text = [&](const NameEntry& e) {
    Str255 s;
    GetNameEntryPString(e, g->labelPool, s);
    return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
  };
  for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next) {
    auto* o = HandleAs<DesignObject>(h);
    Component c{text(o->refDes), text(o->name), text(o->footprint), {}};
    Handle pairs = GetMasterReferencePairs(g->masterReferenceTable, o->serialIndex);
    for (int32_t n = 1; n <= CountHandlePairs(pairs); ++n) {
      uint32_t first = 0, second = 0;
      GetPairFromHandle(pairs, n, &first, &second);
      c.keys.emplace_back(int32_t(first), int32_t(second));
    }
    DisposeHandle(pairs);
    file.components.push_back(c);
    for (int32_t k = 1; k <= o->elementCount; ++k) {
      const DesignElement* e = ObjectElement(h, k);
      NetRecord* net = e && e->net > 0 ? GetNet(g->netStore, e->net) : nullptr;
      if (!net) continue;
      file.connections.push_back({std::string(reinterpret_cast<const char*>(net->name + 1), net->name[0]), c.reference,
                                  std::to_string(e->pinIndex)});
    }
  }
  return file;
}

inline std::string ReferenceOf(DesignRecord* g, Handle device) {
  Str255 s;
  GetNameEntryPString(HandleAs<DesignObject>(device)->refDes, g->labelPool, s);
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// The devices' references in list order, separated by blanks.
inline std::string References(DesignRecord* g) {
  std::string out;
  for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next)
    out += (out.empty() ? "" : " ") + ReferenceOf(g, h);
  return out;
}

// Calls visit(net, tie index, tie) for every tie of every net, in store order.
template <typename Visit>
void ForEachTie(DesignRecord* g, Visit visit) {
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(g->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t t = 0;
    void* q = nullptr;
    while (NextUsedElement(net->ties, &t, &q)) visit(net, t, static_cast<TieRecord*>(q));
  }
}

// Net name -> "R1.1 C1.2 ..." (the pins' devices and pin numbers, in tie order).
inline std::map<std::string, std::string> NetPins(DesignRecord* g) {
  std::map<std::string, std::string> out;
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(g->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    out[std::string(reinterpret_cast<const char*>(net->name + 1), net->name[0])];
  }
  ForEachTie(g, [&](NetRecord* net, int32_t, TieRecord* tie) {
    if (tie->kind != kTiePin) return;
    const DesignElement* e = ObjectElement(Handle(tie->object), int32_t(tie->element));
    std::string& pins = out[std::string(reinterpret_cast<const char*>(net->name + 1), net->name[0])];
    pins += (pins.empty() ? "" : " ") + ReferenceOf(g, Handle(tie->object)) + "." + std::to_string(e ? e->pinIndex : 0);
  });
  return out;
}

}  // namespace eco_boards
