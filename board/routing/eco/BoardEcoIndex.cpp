#include "board/routing/eco/BoardEcoIndex.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/editing/devices/DeviceReferences.h"
#include "board/shell/designs/DesignState.h"
#include "platform/core/Strings.h"

namespace {

std::string Bytes(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

// The name a reference is found by when no designator is stored exactly as
// asked: upper-cased, without the blanks and line feeds around it.
std::string Blind(const unsigned char* s) {
  Str255 name;
  std::memcpy(name, s, size_t(s[0]) + 1);
  UpperCaseName(name);
  TrimBlanks(name);
  return Bytes(name);
}

// A net's name as SameName compares it, and as the walk of FindNetByName
// leaves it (cut to 17 characters and upper-cased).
std::string NetName(const NetRecord* net) {
  return std::string(reinterpret_cast<const char*>(net->name + 1), size_t(NetNameLength(net)));
}
std::string NormalName(const NetRecord* net) {
  Str255 name;
  name[0] = uint8_t(NetNameLength(net));
  std::memcpy(name + 1, net->name + 1, name[0]);
  UpperCaseName(name);
  return Bytes(name);
}

// What an object or a net is filed under.
struct Keys {
  std::string exact, blind;
  int32_t ecoIndex = 0;
};

// The places (list positions or slots) filed under each key, in rising
// order: mostly one.
template <typename Key, typename Place>
using Filing = std::unordered_map<Key, std::vector<Place>>;

template <typename Key, typename Place>
void File(Filing<Key, Place>& map, const Key& key, Place place) {
  std::vector<Place>& places = map[key];
  places.insert(std::lower_bound(places.begin(), places.end(), place), place);
}

template <typename Key, typename Place>
void Unfile(Filing<Key, Place>& map, const Key& key, Place place) {
  auto it = map.find(key);
  if (it == map.end()) return;
  auto at = std::lower_bound(it->second.begin(), it->second.end(), place);
  if (at != it->second.end() && *at == place) it->second.erase(at);
  if (it->second.empty()) map.erase(it);
}

template <typename Key, typename Place>
bool First(const Filing<Key, Place>& map, const Key& key, Place* place) {
  auto it = map.find(key);
  if (it == map.end() || it->second.empty()) return false;
  *place = it->second.front();
  return true;
}

// The indexes of one design. Objects are filed by their place in the list
// (gathered in one walk), nets by their slot, so that the first of several
// is the one a walk meets first. A reference (net name) is filed under its
// case-blind form only when that differs from the stored one: a search by the
// case-blind form looks among those only once no stored one matches. Negative
// ECO indexes are never looked up and not filed.
struct Index {
  const DesignRecord* design = nullptr;

  bool objectsKept = false;
  std::vector<Handle> objects;
  std::unordered_map<Handle, uint32_t> place;
  std::vector<Keys> objectKeys;
  Filing<std::string, uint32_t> exact, blind;
  Filing<int32_t, uint32_t> byEcoIndex;

  bool textsKept = false;
  std::unordered_map<int16_t, std::vector<TextRecord*>> texts;

  bool netsKept = false;
  std::unordered_map<int32_t, Keys> netKeys;
  Filing<std::string, int32_t> netExact, netBlind;
  Filing<int32_t, int32_t> netByEcoIndex;
  std::set<int32_t> notUpperCase;  // slots a failed exact search would upper-case

  // The indexes belong to one design; another one starts afresh.
  void For(const DesignRecord* g) {
    if (g == design) return;
    design = g;
    objectsKept = textsKept = netsKept = false;
  }

  void FileObject(uint32_t at) {
    Handle h = objects[at];
    Keys& keys = objectKeys[at];
    Str255 reference;
    GetNameEntryPString(HandleAs<DesignObject>(h)->refDes, design->labelPool, reference);
    keys.exact = Bytes(reference);
    keys.blind = Blind(reference);
    keys.ecoIndex = int32_t(HandleAs<DesignObject>(h)->absoluteIndex);
    File(exact, keys.exact, at);
    if (keys.blind != keys.exact) File(blind, keys.blind, at);
    if (keys.ecoIndex >= 0) File(byEcoIndex, keys.ecoIndex, at);
  }

  void KeepObjects() {
    if (objectsKept) return;
    objects.clear();
    place.clear();
    exact.clear();
    blind.clear();
    byEcoIndex.clear();
    for (Handle h = WalkDesignObjects(design); IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
      place.emplace(h, uint32_t(objects.size()));
      objects.push_back(h);
    }
    objectKeys.assign(objects.size(), Keys{});
    exact.reserve(objects.size());
    for (uint32_t at = 0; at < objects.size(); ++at) FileObject(at);
    objectsKept = true;
  }

  void RefileObject(Handle h) {
    if (!objectsKept) return;
    auto found = place.find(h);
    if (found == place.end()) {
      objectsKept = false;  // not one of the gathered objects: gather again
      return;
    }
    const uint32_t at = found->second;
    const Keys old = objectKeys[at];
    Unfile(exact, old.exact, at);
    Unfile(blind, old.blind, at);
    Unfile(byEcoIndex, old.ecoIndex, at);
    FileObject(at);
  }

  void KeepTexts() {
    if (textsKept) return;
    texts.clear();
    for (TextRecord* t = WalkDesignTexts(design); t; t = t->next) texts[t->stored.objectIndex].push_back(t);
    textsKept = true;
  }

  void FileNet(int32_t slot) {
    NetRecord* net = GetNet(design->netStore, slot);
    if (!net) return;
    Keys& keys = netKeys[slot];
    keys.exact = NetName(net);
    keys.blind = NormalName(net);
    keys.ecoIndex = int32_t(net->absoluteIndex);
    File(netExact, keys.exact, slot);
    if (keys.ecoIndex >= 0) File(netByEcoIndex, keys.ecoIndex, slot);
    if (net->name[0] > kNetNameMax || keys.exact != keys.blind) {
      File(netBlind, keys.blind, slot);
      notUpperCase.insert(slot);
    }
  }

  void KeepNets() {
    if (netsKept) return;
    netKeys.clear();
    netExact.clear();
    netBlind.clear();
    netByEcoIndex.clear();
    notUpperCase.clear();
    netKeys.reserve(size_t(CountElements(design->netStore)));
    netExact.reserve(size_t(CountElements(design->netStore)));
    int32_t slot = 0;
    void* p = nullptr;
    ElementArray store = WalkDesignNets(design);
    while (store && NextUsedElement(store, &slot, &p)) FileNet(slot);
    netsKept = true;
  }

  void RefileNet(int32_t slot) {
    if (!netsKept) return;
    if (auto found = netKeys.find(slot); found != netKeys.end()) {
      const Keys old = found->second;
      netKeys.erase(found);
      Unfile(netExact, old.exact, slot);
      Unfile(netBlind, old.blind, slot);
      Unfile(netByEcoIndex, old.ecoIndex, slot);
    }
    notUpperCase.erase(slot);
    FileNet(slot);
  }
};

int gDepth = 0;
std::unique_ptr<Index> gIndex;

// The index of the design, none outside an EcoDesignIndexing.
Index* IndexFor(const DesignRecord* design) {
  if (!gIndex || !design) return nullptr;
  gIndex->For(design);
  return gIndex.get();
}

}  // namespace

EcoDesignIndexing::EcoDesignIndexing() {
  if (gDepth++ == 0) gIndex = std::make_unique<Index>();
}

EcoDesignIndexing::~EcoDesignIndexing() {
  if (--gDepth == 0) gIndex.reset();
}

void NoteEcoDesignChanged(uint32_t lists) {
  if (!gIndex) return;
  if (lists & kEcoObjects) gIndex->objectsKept = false;
  if (lists & kEcoTexts) gIndex->textsKept = false;
  if (lists & kEcoNets) gIndex->netsKept = false;
}

Handle FindEcoDevice(ConstStringPtr text) {
  Index* x = IndexFor(gCurrentDesign);
  if (!x || !text) return FindDeviceByReference(text);
  Str255 wanted;
  std::memcpy(wanted, text, size_t(text[0]) + 1);
  UpperCaseName(wanted);
  TrimBlanks(wanted);
  if (wanted[0] == 0) return 0;
  x->KeepObjects();
  const std::string key = Bytes(wanted);
  uint32_t at = 0;
  // A designator stored exactly as asked wins over one that only matches
  // once blanks and case are set aside, wherever that one stands.
  if (First(x->exact, key, &at) || First(x->blind, key, &at)) return x->objects[at];
  return 0;
}

NetRecord* FindEcoNetByName(ConstStringPtr name) {
  Index* x = IndexFor(gCurrentDesign);
  if (!x || !gCurrentDesign->netStore || !name) return FindNetByName(name);
  x->KeepNets();
  Str255 query;
  PStrCopy(query, name);
  UpperCaseName(query);
  const std::string key = Bytes(query);
  ElementArray store = gCurrentDesign->netStore;
  int32_t slot = 0;
  if (First(x->netExact, key, &slot)) return GetNet(store, slot);
  int32_t found = INT32_MAX;
  if (First(x->netBlind, key, &slot)) found = slot;
  // The walk that finds it upper-cases every net it passes on the way.
  while (!x->notUpperCase.empty() && *x->notUpperCase.begin() <= found) {
    const int32_t passed = *x->notUpperCase.begin();
    x->notUpperCase.erase(x->notUpperCase.begin());
    if (NetRecord* net = GetNet(store, passed)) {
      net->name[0] = uint8_t(NetNameLength(net));
      UpperCaseName(net->name);
    }
    x->RefileNet(passed);
    x->notUpperCase.erase(passed);
  }
  return found == INT32_MAX ? nullptr : GetNet(store, found);
}

void EcoObjectChanged(Handle object) {
  if (Index* x = IndexFor(gCurrentDesign)) x->RefileObject(object);
}

void EcoNetChanged(int32_t slot) {
  if (Index* x = IndexFor(gCurrentDesign)) x->RefileNet(slot);
}

void EcoTextAppended(TextRecord* text) {
  Index* x = IndexFor(gCurrentDesign);
  if (!x || !x->textsKept || !text) return;
  // Appended: the last of its object's texts in list order too.
  if (gCurrentDesign->textListTail == text)
    x->texts[text->stored.objectIndex].push_back(text);
  else
    x->textsKept = false;
}

namespace eco_index {

bool FindObjectByEcoIndex(int32_t index, Handle* object) {
  Index* x = IndexFor(gCurrentDesign);
  if (!x) return false;
  *object = 0;
  if (index < 0) return true;
  x->KeepObjects();
  auto found = x->byEcoIndex.find(index);
  if (found == x->byEcoIndex.end()) return true;
  for (uint32_t at : found->second)
    if (IsObjectFlag2Clear(x->objects[at])) {
      *object = x->objects[at];
      break;
    }
  return true;
}

bool FindNetByEcoIndex(int32_t index, NetRecord** net, int32_t* slot) {
  Index* x = IndexFor(gCurrentDesign);
  if (!x) return false;
  *net = nullptr;
  *slot = 0;
  if (index < 0 || !gCurrentDesign->netStore) return true;
  x->KeepNets();
  int32_t first = 0;
  if (First(x->netByEcoIndex, index, &first)) {
    *net = GetNet(gCurrentDesign->netStore, first);
    *slot = *net ? first : 0;
  }
  return true;
}

const std::vector<TextRecord*>* DeviceTexts(const DesignRecord* design, int16_t number) {
  Index* x = IndexFor(design);
  if (!x) return nullptr;
  x->KeepTexts();
  static const std::vector<TextRecord*> kNone;
  auto found = x->texts.find(number);
  return found == x->texts.end() ? &kNone : &found->second;
}

}  // namespace eco_index
