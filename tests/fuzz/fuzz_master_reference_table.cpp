// Master-reference tables from untrusted bytes, as read in the machine's
// order and in the other one. A table that reads names only bytes of its
// data: every entry gives its pairs, compacting keeps them, and the table
// writes and reads back to the same entries.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "board/database/records/MasterReferenceTable.h"
#include "board/database/records/ShellHooks.h"
#include "kit/DataStream.h"
#include "kit/FailureFrames.h"
#include "platform/core/Memory.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

// Each used entry with its pairs, in slot order.
std::vector<std::vector<uint8_t>> Entries(ElementArray table) {
  std::vector<std::vector<uint8_t>> out;
  int32_t index = 0;
  void* p = nullptr;
  while (NextUsedElement(table, &index, &p)) {
    Handle pairs = GetMasterReferencePairs(table, index);
    Require(pairs != 0);
    const auto* bytes = reinterpret_cast<const uint8_t*>(HandleData(pairs));
    out.emplace_back(bytes, bytes + GetHandleSize(pairs));
    DisposeHandle(pairs);
  }
  return out;
}

ElementArray Read(const uint8_t* data, size_t size, bool swapped, OSErr* err) {
  Handle h = NewHandle(Size(size));
  if (!h) return 0;
  if (size) std::memcpy(HandleData(h), data, size);
  StreamRef stream = nullptr;
  ElementArray table = 0;
  *err = OpenStream(kStreamBlock, int32_t(h), &stream);
  if (!*err) {
    *err = ReadMasterReferenceTable(&table, stream, swapped, true);
    CloseStream(stream);
  }
  DisposeHandle(h);
  return table;
}

void RoundTrip(ElementArray table) {
  const auto before = Entries(table);
  Handle h = NewHandle(0);
  StreamRef stream = nullptr;
  Require(OpenStream(kStreamBlock, int32_t(h), &stream) == noErr);
  Require(WriteMasterReferenceTable(table, stream) == noErr);
  Require(SetStreamPosition(stream, 0) == noErr);
  ElementArray back = 0;
  Require(ReadMasterReferenceTable(&back, stream, false, true) == noErr);
  Require(Entries(back) == before);
  DisposeMasterReferenceTable(back);
  CloseStream(stream);
  DisposeHandle(h);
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
  ResetShellHooks();  // the refusals' messages of the last input are forgotten
  for (bool swapped : {false, true}) {
    OSErr err = noErr;
    ElementArray table = Read(data, size, swapped, &err);
    Require((err == noErr) == (table != 0));
    if (!table) continue;
    const auto entries = Entries(table);
    RoundTrip(table);
    CompactMasterReferenceTable(table);
    Require(Entries(table) == entries);
    const uint32_t pair[2] = {1, 2};
    if (AddMasterReferencePairs(table, pair, 1) > 0) RoundTrip(table);
    DisposeMasterReferenceTable(table);
  }
  return 0;
}
