// Reads bytes as an ASCII schematic database file: no crash, no leak, every
// reading framed by its start and end records, an error reported exactly
// when the reading fails, and every list and string within its bounds.
#include <cstddef>
#include <cstdint>

#include "schematic/database/ascii/SchematicAsciiReader.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

struct Seen {
  int32_t records = 0;
  bool started = false;
  bool ended = false;
  bool failed = false;
};

int16_t Check(const AsciiRecord& record, void* user) {
  Seen& seen = *static_cast<Seen*>(user);
  FUZZ_CHECK(!seen.ended);
  FUZZ_CHECK(seen.started || record.kind == kAsciiStartRecord);
  ++seen.records;
  if (record.kind == kAsciiStartRecord) seen.started = true;
  if (record.kind == kAsciiEndRecord) seen.ended = true;
  if (record.kind == kAsciiErrorRecord) {
    seen.failed = true;
    FUZZ_CHECK(record.value != 0);
    FUZZ_CHECK(record.text.size() <= 255);
  }
  FUZZ_CHECK(record.attributes.string.size() <= 255);
  FUZZ_CHECK(record.vertices.size() <= 16383);
  FUZZ_CHECK(record.numbers.size() <= 32767 && record.numbers2.size() <= 32767);
  // Refuse a record now and then, as an import does.
  return record.kind == kAsciiJunctionRecord ? 7 : 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ZoneLeakWatch watch;
  AsciiInput input;
  input.bytes = data;
  input.length = int32_t(size);
  Seen seen;
  bool ok = ReadSchematicAscii(input, "fuzz.ASC", Check, nullptr, &seen);
  FUZZ_CHECK(seen.ended && seen.records >= 2);
  FUZZ_CHECK(ok != seen.failed);
  return 0;
}
