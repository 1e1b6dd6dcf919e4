// Reads arbitrary bytes as the two blocks a preferences file hands back to the
// platform: a print record (PrValidate must make it valid, and a second
// validation must leave it alone) and an alias (resolved or refused).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/core/Memory.h"
#include "platform/ui/Folders.h"
#include "platform/ui/Printing.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  InitMemoryManager(0x18000, 256);
  if (size > 65536) return 0;
  Handle h = NewHandle(Size(size));
  if (!h) return 0;
  if (size) std::memcpy(HandleData(h), data, size);

  FSSpec target;
  OSErr err = ResolveAlias(h, &target, nullptr);
  if (err != noErr && !IsEmptyFileSpec(target)) __builtin_trap();

  PrValidate(h);
  TPrint record;
  if (GetHandleSize(h) != Size(sizeof record)) __builtin_trap();
  std::memcpy(&record, HandleData(h), sizeof record);
  if (!IsValidPrintRecord(record) || PrValidate(h)) __builtin_trap();
  DisposeHandle(h);
  return 0;
}
