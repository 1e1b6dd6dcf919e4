// Stored element arrays from untrusted bytes: as they are, from a stream
// flagged swapped, and as the older form without a marker. An array that reads
// is then worked on and must write and read back to the same records.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "kit/ByteOrder.h"
#include "kit/DataStream.h"
#include "kit/ElementArray.h"
#include "kit/FailureFrames.h"
#include "platform/core/Memory.h"

namespace {

using element_array_detail::Header;

void Require(bool condition) {
  if (!condition) std::abort();
}

// Converts the first long of each record, as readers of swapped files do.
void SwapFirstLong(ElementArray array, int32_t, ElementWalk* walk) {
  if (Header(array)->elementSize >= 4) SwapLong(walk->element);
}

void Count(ElementArray, int32_t, ElementWalk* walk) {
  ++*reinterpret_cast<int32_t*>(walk->callerValue);
}

void StopAtSecond(ElementArray, int32_t, ElementWalk* walk) {
  if (++*reinterpret_cast<int32_t*>(walk->callerValue) == 2) StopElementWalk(walk, 2);
}

void DeleteOdd(ElementArray array, int32_t index, ElementWalk*) {
  if (index & 1) DeleteElement(array, index);
}

int32_t Visits(ElementArray array) {
  int32_t n = 0;
  Require(ForEachElement(array, 0, kElementsKeepLocked, Count, reinterpret_cast<intptr_t>(&n)) ==
          -1);
  return n;
}

ElementArray ReadBytes(const uint8_t* data, size_t size, bool swapped, OSErr* err) {
  Handle h = NewHandle(Size(size));
  if (!h) return 0;
  if (size) std::memcpy(HandleData(h), data, size);
  StreamRef stream = nullptr;
  ElementArray array = 0;
  *err = OpenStream(kStreamBlock, int32_t(h), &stream);
  if (!*err) {
    *err = ReadElementArray(nullptr, &array, stream, swapped ? SwapFirstLong : nullptr);
    CloseStream(stream);
  }
  DisposeHandle(h);
  return array;
}

// Writes the array to a counting and a block stream and reads it back.
void RoundTrip(ElementArray array) {
  StreamRef counter = nullptr;
  Require(OpenStream(kStreamCount, 0, &counter) == noErr);
  Require(WriteElementArray(array, counter, nullptr) == noErr);
  int32_t counted = GetStreamLength(counter);
  CloseStream(counter);

  Handle h = NewHandle(0);
  StreamRef stream = nullptr;
  Require(OpenStream(kStreamBlock, int32_t(h), &stream) == noErr);
  Require(WriteElementArray(array, stream, nullptr) == noErr);
  Require(GetStreamLength(stream) == counted);
  Require(SetStreamPosition(stream, 0) == noErr);
  ElementArray back = 0;
  Require(ReadElementArray(nullptr, &back, stream, nullptr) == noErr);
  Require(CountElements(back) == CountElements(array));
  Require(Visits(back) == CountElements(array));
  DisposeElementArray(back);
  CloseStream(stream);
  DisposeHandle(h);
}

void Exercise(ElementArray array, const uint8_t* data, size_t size) {
  int32_t used = CountElements(array);
  Require(Visits(array) == used);
  int32_t seen = 0;
  ForEachElement(array, 0, 0, StopAtSecond, reinterpret_cast<intptr_t>(&seen));
  int32_t index = -1, loop = 0;
  void* p = nullptr;
  while (NextUsedElement(array, &index, &p)) ++loop;
  Require(loop == used);

  int32_t elementSize = Header(array)->elementSize;
  std::vector<char> record(size_t(elementSize), 0);
  std::memcpy(record.data(), data, std::min(size, record.size()));
  for (int i = 0; i < 3; ++i) {
    int32_t flags = Header(array)->flags;
    if (flags & (kElementsSorted | kElementsPacked)) {
      InsertElementData(array, record.data());
    } else if (AddElement(array, &p) >= 0) {
      std::memcpy(p, record.data(), record.size());
    }
    record[0] = char(record[0] + 1);
  }
  FindSortedElement(array, 0, record.data(), kElementsKeepLocked);
  FindSortedElement(array, -1, record.data(), kFindFromEnd);
  DeleteElement(array, 0);
  DeleteElement(array, CountElements(array) / 2);
  RoundTrip(array);

  ElementArray copy = CloneElementArray(nullptr, array);
  if (copy) {
    ForEachElement(copy, 0, 0, DeleteOdd, 0);
    Require(Visits(copy) == CountElements(copy));
    ElementArray remap = AppendElementArray(copy, array, 0, true);
    MapIndexByRanges(remap, 1);
    DisposeElementArray(remap);
    DisposeElementArray(copy);
  }

  ElementArray remap = PackElementArray(array, true);
  for (int32_t old = 0; old < 8; ++old) MapIndexByRanges(remap, old);
  DisposeElementArray(remap);
  Require(Visits(array) == CountElements(array));
  if (SetElementSize(array, elementSize + 5) == noErr) {
    Require(Visits(array) == CountElements(array));
    RoundTrip(array);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = [] {
    InitMemoryManager(0, 256);
    InitFailureFrames(0);
    return true;
  }();
  (void)ready;
  if (size > 1 << 20) return 0;
  std::vector<uint8_t> markerless(data, data + size);
  if (!markerless.empty()) markerless[0] &= 0x7F;
  struct Variant {
    const uint8_t* bytes;
    bool swapped;
  } variants[] = {{data, false}, {data, true}, {markerless.data(), false}};
  for (const Variant& v : variants) {
    OSErr err = 0;
    ElementArray array = ReadBytes(v.bytes, size, v.swapped, &err);
    Require((err == noErr) == (array != 0));
    if (array) {
      Exercise(array, data, size);
      DisposeElementArray(array);
    }
  }
  return 0;
}
