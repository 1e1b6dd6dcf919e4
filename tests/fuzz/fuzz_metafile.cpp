// Reads arbitrary bytes as an enhanced metafile's record list; a list that
// reads covers the bytes exactly, from the header to EMR_EOF.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/draw/Metafile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::vector<MetafileRecord> records;
  if (!ReadMetafileRecords(bytes, &records)) return 0;
  size_t total = 0;
  for (const MetafileRecord& r : records) total += 8 + r.data.size();
  if (total != size || records.front().type != kEmrHeader || records.back().type != kEmrEof) std::abort();
  return 0;
}
