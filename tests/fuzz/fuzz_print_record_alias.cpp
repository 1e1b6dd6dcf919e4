// Reads arbitrary bytes as the two blocks a preferences file hands back to the
// platform: a print record (PrValidate must make it valid, and a second
// validation must leave it alone) and an alias (resolved or refused).
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "platform/ui/Folders.h"
#include "platform/ui/Printing.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  fuzz::ZoneLeakWatch watch;
  Handle h = NewHandle(Size(size));
  if (!h) return 0;
  if (size) std::memcpy(HandleData(h), data, size);

  FSSpec target;
  OSErr err = ResolveAlias(h, &target, nullptr);
  FUZZ_CHECK(err == noErr || IsEmptyFileSpec(target));

  PrValidate(h);
  TPrint record;
  FUZZ_CHECK(GetHandleSize(h) == Size(sizeof record));
  std::memcpy(&record, HandleData(h), sizeof record);
  FUZZ_CHECK(IsValidPrintRecord(record) && !PrValidate(h));
  DisposeHandle(h);
  return 0;
}
