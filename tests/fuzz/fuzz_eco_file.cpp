// Reads an ECO file from the input (its first byte chooses the options: bit 0
// header only, bit 1 the full pin check), checks that what was read holds
// together, writes it again in both byte orders and reads that back, and
// compares the state with its copy.
#include <cstdint>
#include <cstring>
#include <string>

#include "kit/EcoContext.h"
#include "kit/FailureFrames.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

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
  FUZZ_CHECK(TokenInPool(c, c->sourceName));
  int32_t names = CountEcoComponentNames(c);
  for (int32_t i = 0; i < names; ++i) {
    FUZZ_CHECK(TokenInPool(c, EcoReferenceToken(c, uint16_t(i))));
    FUZZ_CHECK(TokenInPool(c, EcoValueToken(c, uint16_t(i))));
  }
  for (EcoComponent* k = c->components; k; k = k->next, ++s.components) {
    FUZZ_CHECK(k->number < names);
    FUZZ_CHECK(TokenInPool(c, k->packageToken));
  }
  for (EcoPin* p = c->pins; p; p = p->next, ++s.pins) FUZZ_CHECK(p->component);
  for (Handle net = c->nets; net; net = EcoNetOf(net)->next, ++s.nets)
    FUZZ_CHECK(TokenInPool(c, EcoNetOf(net)->nameToken));
  for (int32_t i = 0; i <= LastEcoAttributeIndex(c->connections); ++i, ++s.connections) {
    EcoConnection* r = EcoAttributePointer(c, i);
    FUZZ_CHECK(r && r->net && r->component < names);
    FUZZ_CHECK(TokenInPool(c, r->pinNameToken));
  }
  return s;
}

std::string WriteState(EcoContext* c, bool big) {
  fuzz::WrittenBytes out;
  FUZZ_CHECK(out.get());
  SetStreamSwapped(out.get(), big);
  FUZZ_CHECK(WriteEcoStream(out.get(), c) == noErr);
  return out.Bytes();
}

OSErr ReadState(const uint8_t* data, size_t size, EcoContext* c, bool headerOnly) {
  fuzz::BytesStream stored(data, size);
  FUZZ_CHECK(stored.get());
  return ReadEcoStream(stored.get(), c, headerOnly);
}

OSErr ReadState(const std::string& bytes, EcoContext* c) {
  return ReadState(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), c, false);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitMemoryManager(0, 256);
  // The frame pool and its first page stay: made before the blocks are counted.
  ArmFailureFrame([] {});
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fuzz::ZoneLeakWatch watch;
  bool headerOnly = data[0] & 1;
  uint8_t fullPinCheck = (data[0] >> 1) & 1;

  EcoContext state;
  InitEcoContext(&state, 0);
  OSErr err = ReadState(data + 1, size - 1, &state, headerOnly);
  if (err) {
    FUZZ_CHECK(state.zone == nullptr && state.components == nullptr);
    return 0;
  }
  Shape shape = Check(&state);
  if (headerOnly) {
    FUZZ_CHECK(shape == Shape());
    DisposeEcoContext(&state);
    return 0;
  }

  // What was read writes and reads again, in either order, to the same state.
  EcoContext again, copy;
  InitEcoContext(&again, 0);
  InitEcoContext(&copy, 0);
  std::string little = WriteState(&state, false);
  std::string big = WriteState(&state, true);
  FUZZ_CHECK(little.size() == big.size());
  FUZZ_CHECK(ReadState(big, &copy) == noErr);
  FUZZ_CHECK(Check(&copy) == shape);
  FUZZ_CHECK(ReadState(little, &again) == noErr);
  FUZZ_CHECK(Check(&again) == shape);
  FUZZ_CHECK(WriteState(&again, false) == WriteState(&copy, false));

  // Comparing the state with its copy: the comparison's own limits are the
  // sizes of real designs, so very long lists are left out.
  if (shape.components <= 2000 && shape.connections <= 4000 && shape.pins <= 4000) {
    DiffEcoStates(&state, &copy, fullPinCheck);
    Shape after = Check(&state);
    FUZZ_CHECK(after.components == shape.components && after.nets == shape.nets);
    FUZZ_CHECK(after.connections <= shape.connections);
    for (int32_t i = 0; i <= LastEcoAttributeIndex(state.connections); ++i) {
      EcoConnection* r = EcoAttributePointer(&state, i);
      if (r->match < 0) continue;
      EcoConnection* p = EcoAttributePointer(&copy, r->match);
      FUZZ_CHECK(p && p->match == i);
    }
  }
  DisposeEcoContext(&state);
  DisposeEcoContext(&again);
  DisposeEcoContext(&copy);
  return 0;
}
