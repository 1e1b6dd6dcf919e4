// The ECO context: its records and the operations that fill it.
#include "kit/EcoContext.h"

#include <cstring>
#include <string_view>

#include "kit/FailureFrames.h"

namespace {

constexpr int32_t kEcoZonePage = 8192;
constexpr int16_t kEcoPoolQuantum = 1024;

// The count comes from the block size, at 4 bytes a token, so no separate counter has to be kept;
// a missing table counts as empty.
int32_t TableCount(Handle table) { return table ? GetHandleSize(table) / 4 : 0; }

uint32_t TableToken(Handle table, uint16_t number) {
  // Out-of-range numbers read as token 0, the same answer as a component without a name. kEcoNone
  // ends up here too, because AddEcoComponentName stops adding before a table could hold entry
  // 0xFFFF.
  if (number >= TableCount(table)) return 0;
  uint32_t token;
  std::memcpy(&token, HandleData(table) + size_t(number) * 4, 4);
  return token;
}

uint8_t PLength(ConstStringPtr s) { return s ? s[0] : 0; }

// Stable merge sort of a singly linked list whose link is `Node::next`.
template <typename Node, typename Before>
Node* SortList(Node* head, Before before) {
  // Lists of zero or one node are already sorted, which also ends the recursion.
  if (!head || !head->next) return head;
  // Split in two halves.
  Node* slow = head;
  // Starting one node ahead leaves slow on the last node of the first half: with A B C D it stops
  // on B, and the second half starts at C. With two nodes, a start at head would leave the second
  // half empty and the recursion would never shrink.
  Node* fast = head->next;
  while (fast && fast->next) {
    slow = slow->next;
    fast = fast->next->next;
  }
  Node* second = slow->next;
  // Cuts the list, so that the first recursive call ends at slow and doesn't run on into the
  // second half.
  slow->next = nullptr;
  Node* a = SortList(head, before);
  Node* b = SortList(second, before);
  // Merge: a node of the second half goes first only when strictly before.
  Node* result = nullptr;
  // tail points at the link to fill next, first result itself and later the next field of the last
  // node taken, so the first node needs no special case.
  Node** tail = &result;
  while (a && b) {
    if (before(b, a)) {
      *tail = b;
      b = b->next;
    } else {
      *tail = a;
      a = a->next;
    }
    tail = &(*tail)->next;
  }
  *tail = a ? a : b;
  return result;
}

}  // namespace

void InitEcoContext(EcoContext* context, uint16_t flags) {
  std::memset(context, 0, sizeof *context);
  // With no flags the context is just cleared and has no zone; the Add functions then refuse to
  // add anything.
  if (flags == 0) return;
  Zone zone = NewZonePool(kEcoZonePage);
  if (!zone) {
    RaiseFailure(kErrNoMemory);
    return;
  }
  if (flags & kEcoWithPools) {
    StringPool pool = NewStringPool(zone, kEcoPoolQuantum);
    // Each failure carries a zero on to the next step, so testing values alone covers the pool and
    // both tables.
    Handle names = pool ? NewHandleInZone(zone, 0, false) : 0;
    Handle values = names ? NewHandleInZone(zone, 0, false) : 0;
    if (!values) {
      // The zone is freed before raising, since an armed failure frame takes control away from
      // here. The context has not been given the zone yet and stays cleared.
      MemPoolFree(zone);
      RaiseFailure(kErrNoMemory);
      return;
    }
    context->pool = pool;
    context->referenceNames = names;
    context->values = values;
  }
  context->zone = zone;
}

OSErr DisposeEcoContext(EcoContext* context) {
  // Every record, array, table and the pool live in the zone.
  if (context->zone) MemPoolFree(context->zone);
  // Clearing drops the pointers into the freed zone and makes a second call harmless.
  std::memset(context, 0, sizeof *context);
  return noErr;
}

void SetEcoSourceHeader(EcoContext* context, ConstStringPtr name, uint32_t time, uint16_t kind) {
  // Without a pool the name token is 0, while the time and kind are still stored.
  context->sourceName = context->pool ? AppendPoolPString(context->pool, name, nullptr) : 0;
  context->sourceTime = time;
  context->sourceKind = kind;
}

// The new component's number is the length of the tables before the call, so both tables must have
// equal lengths. Strings go into the pool first; if a later step fails they may stay there, but no
// table entry refers to them.
int32_t AddEcoComponentName(EcoContext* context, ConstStringPtr reference, ConstStringPtr value) {
  if (!context->pool || !context->referenceNames || !context->values) return -1;
  int32_t count = TableCount(context->referenceNames);
  if (count >= kMaxEcoComponents || TableCount(context->values) != count) {
    RaiseFailure(kErrInvalidParameter);
    return -1;
  }
  // Reference names are kept without the blanks around them.
  int32_t first = 1, last = PLength(reference);
  while (first <= last && reference[first] == ' ') ++first;
  while (last >= first && reference[last] == ' ') --last;
  // For " R1 " the length byte is 4, first stops at 2 and last at 3, giving length 2. A null,
  // empty or all-blank reference gives 0, and its token stays 0.
  int32_t length = last - first + 1;
  uint32_t name = 0, text = 0;
  if (length > 0) {
    name = AppendPoolText(context->pool, reference + first, uint16_t(length), nullptr);
    if (!name) return -1;  // no room (raised when a frame is armed)
  }
  if (PLength(value)) {
    text = InternPoolPString(context->pool, value, nullptr);
    if (!text) return -1;
  }
  // Both tables grow together, or neither does.
  Size bytes = Size(count + 1) * 4;
  if (SetHandleSize(context->referenceNames, bytes)) {
    RaiseFailure(kErrNoMemory);
    return -1;
  }
  if (SetHandleSize(context->values, bytes)) {
    // Shrinks the first table back to its former size, because a difference in length would make
    // every later call fail the check at the top.
    SetHandleSize(context->referenceNames, bytes - 4);
    RaiseFailure(kErrNoMemory);
    return -1;
  }
  // The data addresses are fetched after both resizes, which may move the blocks. With two entries
  // present, bytes is 12 and the new token goes to offset 8.
  std::memcpy(HandleData(context->referenceNames) + bytes - 4, &name, 4);
  std::memcpy(HandleData(context->values) + bytes - 4, &text, 4);
  return count;
}

int32_t CountEcoComponentNames(const EcoContext* context) { return TableCount(context->referenceNames); }

uint32_t EcoReferenceToken(const EcoContext* context, uint16_t number) {
  return TableToken(context->referenceNames, number);
}

uint32_t EcoValueToken(const EcoContext* context, uint16_t number) { return TableToken(context->values, number); }

OSErr GetEcoComponentName(const EcoContext* context, uint16_t number, StringPtr buffer) {
  // A number without a name shows as an empty string in the buffer, not in the result, which is
  // noErr in either case.
  GetPoolPString(EcoReferenceToken(context, number), context->pool, buffer);
  return noErr;
}

OSErr GetEcoComponentValue(const EcoContext* context, uint16_t number, StringPtr buffer) {
  GetPoolPString(EcoValueToken(context, number), context->pool, buffer);
  return noErr;
}

// The package is interned before the node is allocated, so a failure at either step leaves the
// list untouched. Numbers are not checked for duplicates here.
EcoComponent* AddEcoComponent(EcoContext* context, uint16_t number, ConstStringPtr package) {
  if (!context->zone) return nullptr;
  uint32_t token = 0;
  if (PLength(package)) {
    token = context->pool ? InternPoolPString(context->pool, package, nullptr) : 0;
    if (!token) return nullptr;
  }
  auto* node = reinterpret_cast<EcoComponent*>(NewPtrInZone(context->zone, sizeof(EcoComponent), true));
  if (!node) {
    RaiseFailure(kErrNoMemory);
    return nullptr;
  }
  node->number = number;
  node->packageToken = token;
  // Zero is a valid component number, so the zero-filled block can't stand for "none" in these two
  // fields.
  node->matchedNumber = kEcoNone;
  node->relabelSource = kEcoNone;
  node->next = context->components;
  context->components = node;
  return node;
}

// If nodes share a number, the one nearest the front wins, which before any sort is the latest
// added.
EcoComponent* FindEcoComponent(const EcoContext* context, uint16_t number) {
  for (EcoComponent* c = context->components; c; c = c->next)
    if (c->number == number) return c;
  return nullptr;
}

EcoPin* AddEcoPin(EcoContext* context, int32_t key1, int32_t key2, EcoComponent* component) {
  if (!context->zone || !component) return nullptr;
  auto* pin = reinterpret_cast<EcoPin*>(NewPtrInZone(context->zone, sizeof(EcoPin), true));
  if (!pin) {
    RaiseFailure(kErrNoMemory);
    return nullptr;
  }
  pin->key1 = key1;
  pin->key2 = key2;
  // The pin keeps the node's address, so the component must belong to the same context and live as
  // long as the pin.
  pin->component = component;
  pin->next = context->pins;
  context->pins = pin;
  return pin;
}

Handle AddEcoNet(EcoContext* context, ConstStringPtr name) {
  if (!context->zone) return 0;
  uint32_t token = 0;
  if (PLength(name)) {
    token = context->pool ? InternPoolPString(context->pool, name, nullptr) : 0;
    if (!token) return 0;
  }
  Handle net = NewHandleInZone(context->zone, sizeof(EcoNet), true);
  if (!net) {
    RaiseFailure(kErrNoMemory);
    return 0;
  }
  // The pointer into the relocatable block is taken after the last allocation and used at once.
  // The list itself links nets by Handle, which stays valid when a block moves.
  EcoNet* node = EcoNetOf(net);
  node->nameToken = token;
  node->next = context->nets;
  context->nets = net;
  return net;
}

Handle FindEcoNet(const EcoContext* context, ConstStringPtr name) {
  int32_t length = PLength(name);
  // An empty name finds nothing, even if nets with token 0 exist.
  if (length == 0 || CheckStringPool(context->pool) != noErr) return 0;
  // Where the bytes first occur is where interning put them.
  std::string_view strings(HandleData(context->pool) + kStringPoolHeaderSize,
                           size_t(PoolUsed(context->pool) - kStringPoolHeaderSize));
  size_t at = strings.find(std::string_view(reinterpret_cast<const char*>(name + 1), size_t(length)));
  if (at == std::string_view::npos) return 0;
  // Rebuilds the token as the pool offset, header included, above a 10-bit length: 3 bytes at
  // offset 100 give 100 * 1024 + 3 = 102403. A length byte of at most 255 always fits.
  uint32_t token = (uint32_t(at + kStringPoolHeaderSize) << 10) | uint32_t(length);
  for (Handle net = context->nets; net; net = EcoNetOf(net)->next)
    if (EcoNetOf(net)->nameToken == token) return net;
  return 0;
}

int32_t AddEcoAttribute(EcoContext* context, Handle net, uint16_t component, ConstStringPtr pinName) {
  if (!context->zone || !net) return -1;
  uint32_t token = 0;
  if (PLength(pinName)) {
    token = context->pool ? InternPoolPString(context->pool, pinName, nullptr) : 0;
    if (!token) return -1;
  }
  // The array is made on first use, so a context without connections holds 0 here and readers must
  // allow for that.
  if (!context->connections) {
    context->connections = NewElementArray(context->zone, sizeof(EcoConnection), 0, 0);
    if (!context->connections) {
      RaiseFailure(kErrNoMemory);
      return -1;
    }
  }
  void* slot = nullptr;
  int32_t index = AddElement(context->connections, &slot);
  if (index < 0) {
    RaiseFailure(kErrNoMemory);
    return -1;
  }
  EcoConnection record{0, component, token, net, 0, 0};
  std::memcpy(slot, &record, sizeof record);
  return index;
}

int32_t LastEcoAttributeIndex(ElementArray connections) { return connections ? CountElements(connections) - 1 : -1; }

EcoConnection* EcoAttributePointer(const EcoContext* context, int32_t index) {
  // Deleted connections leave free slots; those give null instead of a leftover record.
  if (!context->connections || IsElementFree(context->connections, index)) return nullptr;
  return static_cast<EcoConnection*>(ElementPointer(context->connections, index));
}

ElementArray CollectComponentAttributes(const EcoContext* context, const EcoComponent* component) {
  ElementArray pins = NewElementArray(gApplicationZone, 4, 0, 0);
  if (!pins) {
    RaiseFailure(kErrNoMemory);
    return 0;
  }
  // The tokens mean nothing without their pool, so the array carries it for GetEcoAttributeText.
  // The array lives outside the context's zone, but its texts can be read only until
  // DisposeEcoContext frees the pool.
  SetElementArrayRefValue(pins, intptr_t(context->pool));
  int32_t index = -1;
  void* p = nullptr;
  // A null component skips the loop and gives an empty array, which differs from the 0 returned
  // when memory runs out.
  while (component && NextUsedElement(context->connections, &index, &p)) {
    EcoConnection record;
    std::memcpy(&record, p, sizeof record);
    if (record.component != component->number) continue;
    void* slot = nullptr;
    if (AddElement(pins, &slot) < 0) {
      // Disposed before raising, as control may not come back and nobody else holds the array yet.
      DisposeElementArray(pins);
      RaiseFailure(kErrNoMemory);
      return 0;
    }
    std::memcpy(slot, &record.pinNameToken, 4);
    // The array may have moved its chunks: look the connection up again.
    p = ElementPointer(context->connections, index);
  }
  return pins;
}

OSErr GetEcoAttributeText(ElementArray attributes, int32_t index, StringPtr buffer) {
  uint32_t token = 0;
  if (attributes && !IsElementFree(attributes, index)) std::memcpy(&token, ElementPointer(attributes, index), 4);
  auto pool = StringPool(GetElementArrayRefValue(attributes));
  GetPoolPString(token, pool, buffer);
  return noErr;
}

void SortEcoComponents(EcoContext* context, int32_t mode) {
  context->components = SortList(context->components, [&](const EcoComponent* b, const EcoComponent* a) {
    // Both sides are the same context, as the two components come from one list. Equal components
    // compare as 0, not below it, which keeps their order.
    return CompareEcoComponents(context, context, b, a, mode) < 0;
  });
}

void SortEcoPins(EcoContext* context) {
  // Keys compare as signed values (a difference of two keys far apart would wrap).
  context->pins = SortList(context->pins, [](const EcoPin* b, const EcoPin* a) {
    // The second key matters only between equal first keys: (1, 9) comes before (2, 0), and (2, 0)
    // before (2, 5).
    if (b->key1 != a->key1) return b->key1 < a->key1;
    return b->key2 < a->key2;
  });
}

std::string EcoPoolText(const EcoContext* context, uint32_t token) {
  if (!token || !context->pool) return {};
  Str255 text;
  GetPoolPString(token, context->pool, text);
  // The length byte sets the size, so the text needs no terminating zero.
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string EcoComponentNameText(const EcoContext* context, uint16_t number) {
  Str255 text;
  GetEcoComponentName(context, number, text);
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

std::string EcoNetNameText(const EcoContext* context, Handle net) {
  return net ? EcoPoolText(context, EcoNetOf(net)->nameToken) : std::string();
}
