// Package reference files written byte by byte from their layout, for the
// tests, the fuzz corpus and the benchmarks: a record file of kind QPKG with
// a root, one record per package (big-endian typed fields) and, when asked,
// the class chains linked in file order and an index record naming them (or
// an index record of the older layout).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Types.h"

namespace package_fixture {

struct Section {
  uint32_t classId;
  std::string pinSwaps;  // tab-separated pin numbers, two a pair
};

struct Package {
  std::string fields;  // tab-separated: name, designator prefix, shape, ...
  std::vector<Section> sections;
  std::vector<std::string> hidden;  // hidden connections: net TAB pin ...
};

std::string BE16(uint16_t v);
std::string BE32(uint32_t v);

// The record's data: class-ID entries one per distinct class in the order the
// classes first occur, their links 0.
std::string PackageRecordBytes(const Package& package);

enum class IndexForm {
  kNone,      // links 0, root naming no index
  kCurrent,   // chains linked, an id-4 index named by the root
  kOld,       // chains unlinked, the root naming a record of id 3
  kUnsorted,  // as kCurrent, but the index holds its classes in descending order
};

struct PackageFile {
  std::string bytes;
  std::vector<int32_t> packagePositions;  // data positions, file order
  int32_t rootPosition = 0;
  int32_t indexPosition = 0;
  uint32_t indexCount = 0;
};

// withRoot false leaves the root record out.
PackageFile PackageFileBytes(const std::vector<Package>& packages, IndexForm index, bool withRoot = true);

// The chains linked in file order, class by class (what an index names):
// entry file positions, the first of each class first.
struct Chain {
  uint32_t classId;
  std::vector<int32_t> entries;
};
std::vector<Chain> ExpectedChains(const std::vector<Package>& packages, const std::vector<int32_t>& positions);

// n packages named P<i> of `sections` sections each, classes cycling through
// `classes` values from 100, pin swaps "1\t2".
std::vector<Package> ManyPackages(int32_t n, int32_t sections, int32_t classes);

// Each package of the list as "designator: the ids of its sections'
// components, 0 for an empty section".
std::vector<std::string> DescribePackages(Handle first);

}  // namespace package_fixture
