// Stored element arrays from untrusted bytes: as they are, from a stream
// flagged swapped, and as the older form without a marker. An array that reads
// is then worked on and must write and read back to the same records, and
// write again to the same bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/ByteOrder.h"
#include "kit/ElementArray.h"
#include "kit/ElementArrayAllowance.h"
#include "kit/FailureFrames.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

using element_array_detail::Header;

// Converts the first long of each record, as readers of swapped files do.
void SwapFirstLong(ElementArray array, int32_t, ElementWalk* walk) {
  if (Header(array)->elementSize >= 4) SwapLong(walk->element);
}

void Count(ElementArray, int32_t, ElementWalk* walk) { ++*reinterpret_cast<int32_t*>(walk->callerValue); }

void StopAtSecond(ElementArray, int32_t, ElementWalk* walk) {
  if (++*reinterpret_cast<int32_t*>(walk->callerValue) == 2) StopElementWalk(walk, 2);
}

void DeleteOdd(ElementArray array, int32_t index, ElementWalk*) {
  if (index & 1) DeleteElement(array, index);
}

int32_t Visits(ElementArray array) {
  int32_t n = 0;
  FUZZ_CHECK(ForEachElement(array, 0, kElementsKeepLocked, Count, reinterpret_cast<intptr_t>(&n)) == -1);
  return n;
}

ElementArray ReadBytes(const uint8_t* data, size_t size, bool swapped, OSErr* err) {
  fuzz::BytesStream stored(data, size);
  ElementArray array = 0;
  *err =
      stored.get() ? ReadElementArray(nullptr, &array, stored.get(), swapped ? SwapFirstLong : nullptr) : kErrNoMemory;
  return array;
}

std::string WriteBytes(ElementArray array) {
  fuzz::WrittenBytes out;
  FUZZ_CHECK(out.get() && WriteElementArray(array, out.get(), nullptr) == noErr);
  return out.Bytes();
}

ElementArray ReadBack(const std::string& written) {
  OSErr err = noErr;
  ElementArray back = ReadBytes(reinterpret_cast<const uint8_t*>(written.data()), written.size(), false, &err);
  FUZZ_CHECK(err == noErr && back);
  return back;
}

// Writes the array to a counting and a block stream; what was written reads
// back to the same records. The free-slot bookkeeping of an array that was
// worked on is stored as it stands but rebuilt by the reader, so the bytes
// settle once read: the array read back writes, reads and writes again to
// the same bytes.
void RoundTrip(ElementArray array) {
  StreamRef counter = nullptr;
  FUZZ_CHECK(OpenStream(kStreamCount, 0, &counter) == noErr);
  FUZZ_CHECK(WriteElementArray(array, counter, nullptr) == noErr);
  int32_t counted = GetStreamLength(counter);
  CloseStream(counter);

  std::string written = WriteBytes(array);
  FUZZ_CHECK(int32_t(written.size()) == counted);
  ElementArray back = ReadBack(written);
  FUZZ_CHECK(CountElements(back) == CountElements(array));
  FUZZ_CHECK(Visits(back) == CountElements(array));
  int32_t index = -1, other = -1;
  void *record = nullptr, *copy = nullptr;
  int32_t size = Header(array)->elementSize;
  // An array that stores no record data reads back with zeroed records.
  bool stored = !(Header(array)->flags & kElementsNoRecordData);
  while (NextUsedElement(array, &index, &record)) {
    FUZZ_CHECK(NextUsedElement(back, &other, &copy));
    FUZZ_CHECK(!stored || std::memcmp(record, copy, size_t(size)) == 0);
  }
  std::string settled = WriteBytes(back);
  ElementArray again = ReadBack(settled);
  FUZZ_CHECK(WriteBytes(again) == settled);
  DisposeElementArray(again);
  DisposeElementArray(back);
}

void Exercise(ElementArray array, const uint8_t* data, size_t size) {
  int32_t used = CountElements(array);
  FUZZ_CHECK(Visits(array) == used);
  int32_t seen = 0;
  ForEachElement(array, 0, 0, StopAtSecond, reinterpret_cast<intptr_t>(&seen));
  int32_t index = -1, loop = 0;
  void* p = nullptr;
  while (NextUsedElement(array, &index, &p)) ++loop;
  FUZZ_CHECK(loop == used);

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
    FUZZ_CHECK(Visits(copy) == CountElements(copy));
    ElementArray remap = AppendElementArray(copy, array, 0, true);
    MapIndexByRanges(remap, 1);
    DisposeElementArray(remap);
    DisposeElementArray(copy);
  }

  ElementArray remap = PackElementArray(array, true);
  for (int32_t old = 0; old < 8; ++old) MapIndexByRanges(remap, old);
  DisposeElementArray(remap);
  FUZZ_CHECK(Visits(array) == CountElements(array));
  if (SetElementSize(array, elementSize + 5) == noErr) {
    FUZZ_CHECK(Visits(array) == CountElements(array));
    RoundTrip(array);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitMemoryManager(0, 256);
  InitFailureFrames(0);
  // A megabyte of slots without bytes still reaches every path of the reader
  // (several chunks, free runs, the older form) at a fraction of the time.
  SetElementArrayReadAllowance(1 << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ZoneLeakWatch watch;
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
    FUZZ_CHECK((err == noErr) == (array != 0));
    if (array) {
      Exercise(array, data, size);
      DisposeElementArray(array);
    }
  }
  return 0;
}
