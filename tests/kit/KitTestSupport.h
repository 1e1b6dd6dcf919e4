// Small helpers the kit's tests share: a stream over a block, Pascal strings,
// an ECO context that disposes of itself, owned element arrays.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kit/DataStream.h"
#include "kit/EcoContext.h"
#include "kit/ElementArray.h"
#include "kit/StringPool.h"
#include "platform/core/Memory.h"

namespace kit_test {

// A block stream over a handle of its own, holding `bytes` at the start.
struct BlockStream {
  Handle h = 0;
  StreamRef s = nullptr;
  explicit BlockStream(const std::string& bytes = "") {
    h = NewHandle(int32_t(bytes.size()));
    if (!bytes.empty()) std::memcpy(HandleData(h), bytes.data(), bytes.size());
    EXPECT_EQ(OpenStream(kStreamBlock, int32_t(h), &s), noErr);
  }
  ~BlockStream() {
    CloseStream(s);
    DisposeHandle(h);
  }
  BlockStream(const BlockStream&) = delete;
  BlockStream& operator=(const BlockStream&) = delete;
  // The whole block, and what the stream holds.
  std::string Bytes() const { return std::string(HandleData(h), size_t(GetHandleSize(h))); }
  std::string Contents() const { return std::string(HandleData(h), size_t(GetStreamLength(s))); }
};

// A Pascal string made from a C++ one.
struct PStr {
  unsigned char bytes[256];
  explicit PStr(const std::string& s) {
    bytes[0] = uint8_t(s.size());
    std::memcpy(bytes + 1, s.data(), s.size());
  }
  operator ConstStringPtr() const { return bytes; }
};

// An ECO context for the length of a test.
struct Context {
  EcoContext c;
  explicit Context(uint16_t flags = kEcoWithPools) {
    InitEcoContext(&c, 0);
    InitEcoContext(&c, flags);
  }
  ~Context() { DisposeEcoContext(&c); }
  EcoContext* operator->() { return &c; }
  EcoContext* get() { return &c; }
};

inline std::string PoolText(const EcoContext* c, uint32_t token) {
  Str255 s;
  GetPoolPString(token, c->pool, s);
  return std::string(reinterpret_cast<char*>(s + 1), s[0]);
}

// Owns an element array for the length of a test.
struct Array {
  ElementArray a;
  explicit Array(ElementArray array = 0) : a(array) {}
  ~Array() { DisposeElementArray(a); }
  Array(const Array&) = delete;
  Array& operator=(const Array&) = delete;
  ElementArrayHeader* h() const { return element_array_detail::Header(a); }
};

// Adds a record whose first long is `value`; the new index, or -1.
inline int32_t AddLong(ElementArray a, int32_t value) {
  void* p = nullptr;
  int32_t index = AddElement(a, &p);
  if (index >= 0) std::memcpy(p, &value, 4);
  return index;
}

// The first long of a record; -999 when the index has no slot.
inline int32_t LongAt(ElementArray a, int32_t index) {
  int32_t value = -999;
  if (void* p = ElementPointer(a, index)) std::memcpy(&value, p, 4);
  return value;
}

}  // namespace kit_test
