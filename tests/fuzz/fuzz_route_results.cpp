// Reads arbitrary bytes as a router results file. Every record comes between
// the start and end records, a failure record only when the parse failed,
// names hold at most 255 bytes, and the parse leaves no block behind.
#include <cstdint>
#include <cstring>

#include "board/routing/exchange/RouteResults.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

int32_t gRecords = 0;
bool gStarted = false, gEnded = false, gFailed = false;

bool Check(int16_t code, RouteParseContext* c) {
  FUZZ_CHECK(!gEnded);
  FUZZ_CHECK(gStarted == (code != kRouteRecordStart));
  gStarted = true;
  if (code == kRouteRecordEnd) gEnded = true;
  if (code == kRouteRecordFailure) gFailed = true;
  FUZZ_CHECK(c->recordCode == code);
  FUZZ_CHECK(c->unitDivisor > 0);
  FUZZ_CHECK(std::memchr(c->tokenText, 0, kRouteTokenTextSize) != nullptr);
  ++gRecords;
  // Refusing a record now and then stops the reading like a failed import.
  return code != kRouteRecordComponent || c->slot[3] != 13;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ZoneLeakWatch watch;
  FSSpec spec = fuzz::ScratchFile("routed.ASC", data, size);
  gRecords = 0;
  gStarted = gEnded = gFailed = false;
  bool ok = RouteFileParse(&spec, nullptr, 1000, Check);
  FUZZ_CHECK(gEnded && gRecords >= 2);
  FUZZ_CHECK(ok != gFailed);
  return 0;
}
