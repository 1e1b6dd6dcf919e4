// Reads an ECO file from the input (its first byte chooses the options: bit 0
// header only, bit 1 the full pin check), checks that what was read holds
// together, writes it again in both byte orders and reads that back, and
// compares the state with its copy.
#include <cstdint>
#include <cstring>
#include <string>

#include "kit/DataStream.h"
#include "kit/EcoContext.h"
#include "kit/FailureFrames.h"
#include "platform/core/Memory.h"

namespace {

#define CHECK(cond)                \
  do {                             \
    if (!(cond)) __builtin_trap(); \
  } while (0)

bool TokenInPool(const EcoContext* c, uint32_t token) {
  if (token == 0) return true;
  int64_t offset = PoolTokenOffset(token);
  return offset >= kStringPoolHeaderSize && offset + PoolTokenLength(token) <= PoolUsed(c->pool);
}

// Counts of what a state holds; every reference in it is checked on the way.
struct Shape {
  int32_t components = 0, pins = 0, nets = 0, connections = 0;
  bool operator==(const Shape&) const = default;
};

Shape Check(const EcoContext* c) {
  Shape s;
  CHECK(TokenInPool(c, c->sourceName));
  int32_t names = CountEcoComponentNames(c);
  for (int32_t i = 0; i < names; ++i) {
    CHECK(TokenInPool(c, EcoReferenceToken(c, uint16_t(i))));
    CHECK(TokenInPool(c, EcoValueToken(c, uint16_t(i))));
  }
  for (EcoComponent* k = c->components; k; k = k->next, ++s.components) {
    CHECK(k->number < names);
    CHECK(TokenInPool(c, k->packageToken));
  }
  for (EcoPin* p = c->pins; p; p = p->next, ++s.pins) CHECK(p->component);
  for (Handle net = c->nets; net; net = EcoNetOf(net)->next, ++s.nets)
    CHECK(TokenInPool(c, EcoNetOf(net)->nameToken));
  for (int32_t i = 0; i <= LastEcoAttributeIndex(c->connections); ++i, ++s.connections) {
    EcoConnection* r = EcoAttributePointer(c, i);
    CHECK(r && r->net && r->component < names);
    CHECK(TokenInPool(c, r->pinNameToken));
  }
  return s;
}

std::string WriteState(EcoContext* c, bool big) {
  Handle h = NewHandle(0);
  StreamRef s = nullptr;
  CHECK(OpenStream(kStreamBlock, int32_t(h), &s) == noErr);
  SetStreamSwapped(s, big);
  CHECK(WriteEcoStream(s, c) == noErr);
  std::string bytes(HandleData(h), size_t(GetStreamLength(s)));
  CloseStream(s);
  DisposeHandle(h);
  return bytes;
}

OSErr ReadState(const uint8_t* data, size_t size, EcoContext* c, bool headerOnly) {
  Handle h = NewHandle(int32_t(size));
  if (size) std::memcpy(HandleData(h), data, size);
  StreamRef s = nullptr;
  CHECK(OpenStream(kStreamBlock, int32_t(h), &s) == noErr);
  OSErr err = ReadEcoStream(s, c, headerOnly);
  CloseStream(s);
  DisposeHandle(h);
  return err;
}

OSErr ReadState(const std::string& bytes, EcoContext* c) {
  return ReadState(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), c, false);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitMemoryManager(0, 256);
  // The frame pool and its first page stay: made before the blocks are counted.
  ArmFailureFrame([] {});
  if (size < 1) return 0;
  bool headerOnly = data[0] & 1;
  uint8_t fullPinCheck = (data[0] >> 1) & 1;
  int32_t blocks = MemPoolBlockCount(gApplicationZone);

  EcoContext state;
  InitEcoContext(&state, 0);
  OSErr err = ReadState(data + 1, size - 1, &state, headerOnly);
  if (err) {
    CHECK(state.zone == nullptr && state.components == nullptr);
    CHECK(MemPoolBlockCount(gApplicationZone) == blocks);
    return 0;
  }
  Shape shape = Check(&state);
  if (headerOnly) {
    CHECK(shape == Shape());
    DisposeEcoContext(&state);
    return 0;
  }

  // What was read writes and reads again, in either order, to the same state.
  EcoContext again, copy;
  InitEcoContext(&again, 0);
  InitEcoContext(&copy, 0);
  std::string little = WriteState(&state, false);
  std::string big = WriteState(&state, true);
  CHECK(little.size() == big.size());
  CHECK(ReadState(big, &copy) == noErr);
  CHECK(Check(&copy) == shape);
  CHECK(ReadState(little, &again) == noErr);
  CHECK(Check(&again) == shape);
  CHECK(WriteState(&again, false) == WriteState(&copy, false));

  // Comparing the state with its copy: the comparison's own limits are the
  // sizes of real designs, so very long lists are left out.
  if (shape.components <= 2000 && shape.connections <= 4000 && shape.pins <= 4000) {
    DiffEcoStates(&state, &copy, fullPinCheck);
    Shape after = Check(&state);
    CHECK(after.components == shape.components && after.nets == shape.nets);
    CHECK(after.connections <= shape.connections);
    for (int32_t i = 0; i <= LastEcoAttributeIndex(state.connections); ++i) {
      EcoConnection* r = EcoAttributePointer(&state, i);
      if (r->match < 0) continue;
      EcoConnection* p = EcoAttributePointer(&copy, r->match);
      CHECK(p && p->match == i);
    }
  }
  DisposeEcoContext(&state);
  DisposeEcoContext(&again);
  DisposeEcoContext(&copy);
  CHECK(MemPoolBlockCount(gApplicationZone) == blocks);
  return 0;
}
