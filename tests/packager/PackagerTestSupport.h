// Packages built in a line for the packager's tests, and their stored bytes
// written by hand from the record layout.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/ByteOrder.h"
#include "packager/model/PackageModel.h"
#include "packager/model/StoredPackage.h"

namespace packager_test {

struct SectionSpec {
  uint32_t classId;
  std::string pinSwaps;  // TAB-separated pairs
  uint16_t pairs;
};

// A package record with the fields, sections and hidden connections; the
// caller disposes of it.
inline Handle MakePackage(const std::string& fields, const std::vector<SectionSpec>& sections,
                          const std::vector<std::string>& hidden = {}) {
  Handle package = packager::NewPackageRecord();
  if (!fields.empty()) packager::PackageOf(package)->fieldStrings = packager::NewTextHandle(fields);
  for (const SectionSpec& s : sections) {
    packager::PackageSection section{0, s.classId, s.pinSwaps.empty() ? 0 : packager::NewTextHandle(s.pinSwaps),
                                     s.pairs};
    packager::InsertPackageSection(package, &section, 0);
  }
  for (const std::string& text : hidden) packager::AppendHiddenConnection(package, packager::NewHiddenConnection(text));
  return package;
}

inline std::string Bytes(Handle h) { return packager::HandleText(h); }

inline std::string LE16(uint16_t v) { return std::string(reinterpret_cast<char*>(&v), 2); }
inline std::string LE32(uint32_t v) { return std::string(reinterpret_cast<char*>(&v), 4); }
inline std::string Be16(uint16_t v) {
  v = ToBigEndian16(v);
  return std::string(reinterpret_cast<char*>(&v), 2);
}
inline std::string Be32(uint32_t v) {
  v = ToBigEndian32(v);
  return std::string(reinterpret_cast<char*>(&v), 4);
}

}  // namespace packager_test
