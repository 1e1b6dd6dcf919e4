// ECO files compared byte for byte across the schematic editor's and the
// board editor's scripted runs (tests/fixtures/eco). The source header's time
// is the newest change of the sheets or the board file the run wrote, so it
// differs from run to run: it is set to 0 ("unknown") before comparing, and
// the fixtures hold 0 there.
//
//   EXPECT_EQ(eco_bytes::WithoutTime(ReadWholeFile(made)), ReadWholeFile(fixture));
#pragma once

#include <cstddef>
#include <string>

namespace eco_bytes {

// Version (2 bytes), flags (4), then the source header: name offset (4),
// name length (2), time (4), kind (2).
constexpr size_t kSourceTimeOffset = 12;
constexpr size_t kSourceTimeSize = 4;

inline std::string WithoutTime(std::string bytes) {
  if (bytes.size() >= kSourceTimeOffset + kSourceTimeSize)
    bytes.replace(kSourceTimeOffset, kSourceTimeSize, kSourceTimeSize, '\0');
  return bytes;
}

}  // namespace eco_bytes
