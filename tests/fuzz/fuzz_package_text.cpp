// Reads arbitrary bytes as the packager's text form. Every package read is
// written as text again; that text reads back without an error into the same
// stored packages; nothing is left behind.
#include <string>
#include <vector>

#include "packager/model/PackageModel.h"
#include "packager/model/StoredPackage.h"
#include "packager/text/PackageText.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

struct Read {
  std::vector<std::string> stored;
  int errors = 0;
};

bool TakePackage(void* user, Handle package) {
  Handle stored = packager::SerializePackage(package);
  packager::DisposePackageRecord(package);
  FUZZ_CHECK(stored);
  static_cast<Read*>(user)->stored.push_back(packager::HandleText(stored));
  DisposeHandle(stored);
  return true;
}

void TakeError(void* user, int16_t, int32_t, const std::string&) { ++static_cast<Read*>(user)->errors; }

bool Parse(const std::string& text, Read* read) {
  packager::PackageTextSink sink;
  sink.package = TakePackage;
  sink.error = TakeError;
  sink.user = read;
  return packager::ParsePackageText(text, sink);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartOffscreenApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ZoneLeakWatch watch;
  Read first;
  if (!Parse(std::string(reinterpret_cast<const char*>(data), size), &first)) return 0;
  std::string text;
  for (const std::string& bytes : first.stored) {
    Handle stored = packager::NewTextHandle(bytes);
    std::string one;
    FUZZ_CHECK(packager::WritePackageText(stored, &one));
    DisposeHandle(stored);
    text += one;
  }
  Read again;
  FUZZ_CHECK(Parse(text, &again));
  FUZZ_CHECK(again.errors == 0);
  FUZZ_CHECK(again.stored == first.stored);
  return 0;
}
