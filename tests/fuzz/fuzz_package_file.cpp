// Reads arbitrary bytes as a package reference file: the record walk, the
// root, the index (stored, or built in memory when it cannot be used), the
// class chains of every class the index holds and the field walk of every
// package they lead to. Input: a flag byte (bit 0: open the file writable
// first, which rebuilds the index when it is closed), then the file's bytes.
// Whatever opened is read again read-only after a writable close and finds
// every package it found before; nothing is left behind.
#include <map>
#include <string>
#include <vector>

#include "schematic/database/packages/PackageReference.h"
#include "schematic/database/records/SheetRecords.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// Every class of the index with the packages found for it (loaded, named
// and their classes read on the way).
std::map<uint32_t, std::vector<uint32_t>> ReadAll(PackageReferenceState* state) {
  std::map<uint32_t, std::vector<uint32_t>> found;
  ElementArray index = 0;
  if (ReadPackageIndex(state, &index) || !index) return found;
  for (int32_t i = 0; i < CountElements(index); ++i) {
    uint32_t classId = static_cast<PackageIndexElement*>(ElementPointer(index, i))->classId;
    // An index built in memory holds a class once for each of its packages.
    if (found.count(classId)) continue;
    Handle positions = 0;
    if (FindPackagesByClassId(state, index, classId, &positions)) continue;
    std::vector<uint32_t>& list = found[classId];
    for (Size k = 0; positions && k < GetHandleSize(positions) / 4; ++k) {
      uint32_t at = HandleAs<uint32_t>(positions)[k];
      list.push_back(at);
      Handle package = 0;
      if (LoadPackage(state, int32_t(at), &package) == noErr) DisposeSheetPackage(package, true);
      std::string name;
      GetPackageDeviceName(state, int32_t(at), &name);
      Handle ids = 0;
      int32_t count = 0;
      GetPackageClassIds(state, int32_t(at), &ids, &count);
      DisposeHandle(ids);
    }
    DisposeHandle(positions);
  }
  DisposePackageIndex(index);
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartOffscreenApplication();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ZoneLeakWatch watch;
  fuzz::InputBytes input{data, size};
  bool writable = input.Byte() & 1;
  FSSpec spec = fuzz::ScratchFile("p.QPK", data + input.at, size - input.at);
  PackageReferenceState state{};
  if (OpenPackageReferenceFile(&spec, true, &state)) return 0;
  std::map<uint32_t, std::vector<uint32_t>> before = ReadAll(&state);
  ClosePackageReferenceFile(&state);
  if (!writable || OpenPackageReferenceFile(&spec, false, &state)) return 0;
  std::map<uint32_t, std::vector<uint32_t>> written = ReadAll(&state);
  if (ClosePackageReferenceFile(&state)) return 0;
  FUZZ_CHECK(OpenPackageReferenceFile(&spec, true, &state) == noErr);
  std::map<uint32_t, std::vector<uint32_t>> after = ReadAll(&state);
  ClosePackageReferenceFile(&state);
  // The rebuilt index finds what the writable file found (the positions of
  // packages are not moved by a close without compaction).
  FUZZ_CHECK(after == written);
  (void)before;
  return 0;
}
