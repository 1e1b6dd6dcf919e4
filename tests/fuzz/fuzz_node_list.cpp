// Reads a stored node list from the input (with or without the caller's own
// data, in either byte order), then writes it again and reads that back,
// checking that nothing changed.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kit/ByteOrder.h"
#include "kit/NodeList.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The caller's data: a length byte and that many bytes, for the list and each node.
OSErr ReadEntry(NodeList, void*, StreamRef s) {
  uint8_t n = 0;
  int32_t count = 1;
  OSErr err = ReadStream(s, &n, &count);
  if (err) return err;
  count = n;
  return ReadStream(s, nullptr, &count);
}

OSErr WriteEntry(NodeList, void*, StreamRef s) {
  uint8_t n = 0;
  return WriteStream(s, &n, 1);
}

std::vector<std::string> Contents(NodeList list) {
  std::vector<std::string> all;
  for (void* node = FirstNode(list); node; node = NextNode(list, node)) {
    int32_t size = (list->flags & kNodeListHandles) ? GetHandleSize(NodeToHandle(node)) - 4 : NodeDataSize(list);
    all.emplace_back(static_cast<char*>(NodeData(list, node)), size_t(size));
  }
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // Pooled nodes keep their blocks in the program-wide pools: what the list
  // leaves behind is counted in its own zone instead.
  fuzz::BytesStream stored(data + 1, size - 1);
  StreamRef s = stored.get();
  if (!s) return 0;
  bool swapped = data[0] & 1;
  bool withEntry = data[0] & 2;
  SetStreamSwapped(s, swapped);
  Zone zone = NewZonePool(4096);
  NodeList list = nullptr;
  OSErr err = ReadNodeList(zone, &list, s, withEntry ? ReadEntry : nullptr, SwapLongs);
  if (err) {
    FUZZ_CHECK(list == nullptr);
    FUZZ_CHECK(MemPoolBlockCount(zone) == 0);
  } else if (NodeCount(list) > 4096) {
    // Long lists of nodes without data are slow to copy and teach nothing more.
    DisposeNodeList(list, true);
  } else {
    int32_t count = 0;
    for (void* node = FirstNode(list); node; node = NextNode(list, node)) ++count;
    FUZZ_CHECK(count == NodeCount(list));
    std::vector<std::string> before = Contents(list);

    fuzz::WrittenBytes copy;
    StreamRef w = copy.get();
    FUZZ_CHECK(WriteNodeList(list, w, withEntry ? WriteEntry : nullptr) == noErr);
    SetStreamPosition(w, 0);
    NodeList again = nullptr;
    FUZZ_CHECK(ReadNodeList(zone, &again, w, withEntry ? ReadEntry : nullptr, nullptr) == noErr);
    FUZZ_CHECK(GetStreamPosition(w) == GetStreamLength(w));
    FUZZ_CHECK(again->flags == list->flags && again->value == list->value);
    FUZZ_CHECK(again->nodeSize == list->nodeSize);
    FUZZ_CHECK(Contents(again) == before);

    // Reshape the list a little; the count must follow.
    if (count > 0) {
      ReverseNodeList(again);
      FUZZ_CHECK(RemoveNode(again, NthNode(again, data[0] % count), nullptr, true));
      FUZZ_CHECK(NodeCount(again) == count - 1);
      FUZZ_CHECK(AppendNode(again, nullptr) != nullptr);
      FUZZ_CHECK(NthNode(again, count - 1) == LastNode(again));
    }
    DisposeNodeList(again, true);
    DisposeNodeList(list, true);
    FUZZ_CHECK(MemPoolBlockCount(zone) == 0);
  }
  MemPoolFree(zone);
  return 0;
}
