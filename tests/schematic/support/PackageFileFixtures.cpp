/*
 * Builds package reference files as byte strings and describes loaded package lists as text.
 * PackageRecordBytes lays out one package, and PackageFileBytes strings the header, root, package
 * and index records together, noting where the data of each starts. Links, index position and
 * count are known only once later records exist, so they are written as zeros and patched in place
 * with PutBE32. The order of DistinctClasses fixes where class entries sit, and both
 * PackageRecordBytes and ExpectedChains count on it. Numbers written into the file are big-endian
 * whatever the host's order.
 */
#include "tests/schematic/support/PackageFileFixtures.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "kit/DataStream.h"
#include "kit/ElementArray.h"
#include "platform/core/Memory.h"
#include "schematic/database/packages/PackageReference.h"
#include "schematic/database/records/SheetRecords.h"

namespace package_fixture {

namespace {

// The record file's header and information block (free list empty), no extra area.
std::string FileStart() { return "QDBF" + BE16(0x0102) + "QPKG" + BE32(46) + BE32(0) + std::string(46, '\0'); }

// A record's head, data and pad: data shorter than 8 bytes is padded to 8.
std::string Record(uint8_t id, const std::string& data) {
  // The second head byte is 6 plus the pad: 5 bytes of data get a pad of 3 and the byte 9, while 8
  // or more get no pad and the byte 6. The stored size leaves the pad out.
  size_t pad = data.size() < 8 ? 8 - data.size() : 0;
  return std::string(1, char(id)) + std::string(1, char(6 + pad)) + BE32(uint32_t(data.size())) + data +
         std::string(pad, '\0');
}

// Keeps first-occurrence order, so sections of classes 9, 7, 9 give 9, 7. An entry's index in this
// list decides its offset in the record.
std::vector<uint32_t> DistinctClasses(const Package& p) {
  std::vector<uint32_t> classes;
  for (const Section& s : p.sections)
    if (std::find(classes.begin(), classes.end(), s.classId) == classes.end()) classes.push_back(s.classId);
  return classes;
}

int32_t PairCount(const std::string& swaps) {
  if (swaps.empty()) return 0;
  // Fields are tabs plus one, two to a pair: "1\t2" has one tab and makes one pair. An odd last
  // field is not counted.
  return int32_t(std::count(swaps.begin(), swaps.end(), '\t') + 1) / 2;
}

// Overwrites four bytes and does not grow the string, so the place must already have been written.
void PutBE32(std::string& bytes, size_t at, uint32_t v) {
  std::string b = BE32(v);
  std::memcpy(bytes.data() + at, b.data(), 4);
}

// The stored index: count, then the element-array stored form of the
// elements, sorted, in big-endian.
std::string IndexBytes(const std::vector<std::pair<uint32_t, uint32_t>>& elements, bool descending) {
  ElementArray array = NewElementArray(0, 8, 0, kElementsUnique | kElementsSorted);
  if (descending)
    SetElementArrayCompare(array, [](const void* key, const void* record) -> int32_t {
      // Word 1 of an element is its class ID and word 0 the position, so the order goes by class
      // alone.
      uint32_t a = static_cast<const uint32_t*>(key)[1], b = static_cast<const uint32_t*>(record)[1];
      return a > b ? -1 : a < b ? 1 : 0;
    });
  else
    SetElementArrayCompare(array, [](const void* key, const void* record) -> int32_t {
      uint32_t a = static_cast<const uint32_t*>(key)[1], b = static_cast<const uint32_t*>(record)[1];
      return a < b ? -1 : a > b ? 1 : 0;
    });
  // Elements go in as host-order values because the comparison reads them while inserting.
  // Swapping them first would sort by the wrong numbers.
  for (auto [position, classId] : elements) {
    uint32_t record[2] = {position, classId};
    InsertElementData(array, record);
  }
  // Only the element values are turned to big-endian here. After this the comparison no longer
  // fits the contents, so nothing may be inserted any more.
  for (int32_t i = 0; i < CountElements(array); ++i) {
    auto* e = static_cast<uint32_t*>(ElementPointer(array, i));
    e[0] = __builtin_bswap32(e[0]);
    e[1] = __builtin_bswap32(e[1]);
  }
  Handle block = NewHandle(0);
  StreamRef stream = nullptr;
  OpenStream(kStreamBlock, int32_t(block), &stream);
  WriteElementArray(array, stream, nullptr);
  // The bytes are copied out before the stream and the block that hold them are released.
  std::string bytes(HandleData(block), size_t(GetStreamLength(stream)));
  CloseStream(stream);
  DisposeHandle(block);
  DisposeElementArray(array);
  return BE32(uint32_t(elements.size())) + bytes;
}

}  // namespace

std::string BE16(uint16_t v) {
  char b[2] = {char(v >> 8), char(v)};
  return std::string(b, 2);
}

std::string BE32(uint32_t v) {
  char b[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  return std::string(b, 4);
}

std::string PackageRecordBytes(const Package& p) {
  std::vector<uint32_t> classes = DistinctClasses(p);
  // Offsets: head 8, entries, fields, then the sections.
  std::vector<int32_t> sectionAt;
  // With two classes and 12 bytes of fields the first section starts at 8 + 16 + 12 = 36. If its
  // swaps are "1\t2", the next starts at 36 + 8 + 3 = 47.
  int32_t at = 8 + 8 * int32_t(classes.size()) + int32_t(p.fields.size());
  for (const Section& s : p.sections) {
    sectionAt.push_back(at);
    at += 8 + int32_t(s.pinSwaps.size());
  }
  std::string bytes = BE16(uint16_t(p.sections.size())) + BE16(uint16_t(p.hidden.size())) +
                      BE16(uint16_t(classes.size())) + BE16(uint16_t(p.fields.size()));
  for (size_t i = 0; i < classes.size(); ++i) {
    // An entry holds distances from its own offset e: forward to the first section of its class,
    // and back to the record's start. For the first entry e is 8, so the second distance is -8,
    // stored as 0xFFF8.
    int32_t e = 8 + 8 * int32_t(i);
    size_t first = 0;
    while (p.sections[first].classId != classes[i]) ++first;
    bytes += BE32(0) + BE16(uint16_t(sectionAt[first] - e)) + BE16(uint16_t(-e));
  }
  bytes += p.fields;
  for (const Section& s : p.sections)
    bytes += BE32(s.classId) + BE16(uint16_t(PairCount(s.pinSwaps))) + BE16(uint16_t(s.pinSwaps.size())) + s.pinSwaps;
  for (const std::string& h : p.hidden) bytes += BE16(uint16_t(h.size())) + h;
  return bytes;
}

std::vector<Chain> ExpectedChains(const std::vector<Package>& packages, const std::vector<int32_t>& positions) {
  // The map hands the chains out in ascending class ID, while the entries within one chain keep
  // file order.
  std::map<uint32_t, std::vector<int32_t>> chains;
  for (size_t k = 0; k < packages.size(); ++k) {
    std::vector<uint32_t> classes = DistinctClasses(packages[k]);
    for (size_t i = 0; i < classes.size(); ++i) chains[classes[i]].push_back(positions[k] + 8 + 8 * int32_t(i));
  }
  std::vector<Chain> out;
  for (auto& [id, entries] : chains) out.push_back({id, entries});
  return out;
}

PackageFile PackageFileBytes(const std::vector<Package>& packages, IndexForm index, bool withRoot) {
  PackageFile file;
  std::string& bytes = file.bytes;
  bytes = FileStart();
  if (withRoot) {
    // Positions name a record's data, 6 bytes past its head. The header takes 64 bytes, so the
    // root's data is at 70, and the first package's at 64 + 22 + 6 = 92.
    file.rootPosition = int32_t(bytes.size()) + 6;
    bytes += Record(2, std::string(16, '\0'));
  }
  for (const Package& p : packages) {
    file.packagePositions.push_back(int32_t(bytes.size()) + 6);
    bytes += Record(1, PackageRecordBytes(p));
  }
  // Linking waits until the packages are all in the string, since an entry may point into a later
  // one. The last entry of a chain keeps its link of 0.
  if (index == IndexForm::kCurrent || index == IndexForm::kUnsorted) {
    std::vector<Chain> chains = ExpectedChains(packages, file.packagePositions);
    std::vector<std::pair<uint32_t, uint32_t>> elements;
    for (const Chain& c : chains) {
      for (size_t i = 0; i + 1 < c.entries.size(); ++i)
        PutBE32(bytes, size_t(c.entries[i]), uint32_t(c.entries[i + 1]));
      elements.emplace_back(uint32_t(c.entries.front()), c.classId);
    }
    // Without sections there are no classes. Then no index record is written and the root names
    // position 0 with count 0.
    if (!elements.empty()) {
      file.indexPosition = int32_t(bytes.size()) + 6;
      file.indexCount = uint32_t(elements.size());
      bytes += Record(4, IndexBytes(elements, index == IndexForm::kUnsorted));
    }
  } else if (index == IndexForm::kOld) {
    file.indexPosition = int32_t(bytes.size()) + 6;
    file.indexCount = 1;
    bytes += Record(3, BE32(1) + std::string(12, '\0'));
  }
  if (withRoot) {
    PutBE32(bytes, size_t(file.rootPosition), uint32_t(file.indexPosition));
    PutBE32(bytes, size_t(file.rootPosition) + 4, file.indexCount);
  }
  return file;
}

std::vector<Package> ManyPackages(int32_t n, int32_t sections, int32_t classes) {
  std::vector<Package> out;
  for (int32_t i = 0; i < n; ++i) {
    Package p;
    p.fields = "P" + std::to_string(i) + "\tU\tDIP\t14";
    // Classes shift by one from package to package: with 3 classes and 2 sections, package 2 gets
    // 102 and 100. The class count must not be 0 when there are sections.
    for (int32_t k = 0; k < sections; ++k) p.sections.push_back({uint32_t(100 + (i + k) % classes), "1\t2"});
    p.hidden.push_back("VCC\t14");
    out.push_back(p);
  }
  return out;
}

std::vector<std::string> DescribePackages(Handle first) {
  std::vector<std::string> out;
  for (Handle p = first; p; p = PackageOf(p)->next) {
    std::string line = GetTabField(PackageOf(p)->packageFields, 2) + ":";
    for (int32_t k = 0; k < PackageOf(p)->sectionCount; ++k) {
      SheetComponent* c = SectionsOf(PackageOf(p)->sections)[k].component;
      line += " " + std::to_string(c ? c->stored.componentId : 0);
    }
    out.push_back(line);
  }
  return out;
}

}  // namespace package_fixture
