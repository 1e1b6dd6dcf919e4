// Reads an aperture-table file (".GAT") from the input: a table that loads
// holds only values within their ranges and writes back to lines that load
// to the same table; a table that does not load is left as it was.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "photoplot/apertures/ApertureFiles.h"
#include "photoplot/apertures/ApertureTable.h"

namespace {

#define CHECK(cond)                \
  do {                             \
    if (!(cond)) __builtin_trap(); \
  } while (0)

// The written lines hold the non-empty entries; read into an empty table
// they give those entries and nothing else.
bool SameNonEmpty(const ApertureTable& written, const ApertureTable& read) {
  for (int16_t p = kFirstAperturePosition; p <= kLastAperturePosition; ++p) {
    const ApertureEntry &x = ApertureAt(written, p), &y = ApertureAt(read, p);
    if (IsApertureEmpty(x)) {
      if (!IsApertureEmpty(y)) return false;
    } else if (x.firstSize != y.firstSize || x.secondSize != y.secondSize || x.style != y.style ||
               x.drawFlag != y.drawFlag) {
      return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  ApertureTable start;
  InitApertureTable(&start);
  ApertureTable table = start;
  int32_t line = ReadApertureTableText(text, &table);
  if (line != 0) {
    CHECK(line > 0);
    CHECK(std::memcmp(&table, &start, sizeof table) == 0);
    return 0;
  }
  for (int16_t p = kFirstAperturePosition; p <= kLastAperturePosition; ++p) {
    const ApertureEntry& e = ApertureAt(table, p);
    CHECK(e.firstSize >= 0 && e.firstSize <= 32000);
    CHECK(e.secondSize >= 0 && e.secondSize <= 32000);
    CHECK(e.style >= 0 && e.style <= 100);
    CHECK(e.drawFlag == 0 || e.drawFlag == 1);
  }
  ApertureTable again;
  std::memset(&again, 0, sizeof again);
  CHECK(ReadApertureTableText(ApertureTableFileText(table), &again) == 0);
  CHECK(SameNonEmpty(table, again));
  return 0;
}
