/*
 * Turns a package record made of separate relocatable blocks into one contiguous stored block and
 * back, and checks, swaps, queries and renames that block. WalkStoredPackage steps through the
 * parts in order, and the loader, checker, swapper and field readers give it callbacks that pick
 * what they need. SerializePackage writes the same order by hand and RenameStoredPackage computes
 * its own offsets, so a layout change has to touch all three.
 */
#include "packager/model/StoredPackage.h"

#include <cstring>
#include <set>

#include "kit/ByteOrder.h"
#include "packager/model/PackageModel.h"

namespace packager {
namespace {

uint16_t Read16(const uint8_t* p, bool bigEndian) {
  uint16_t v;
  std::memcpy(&v, p, 2);
  return bigEndian ? FromBigEndian16(v) : v;
}

}  // namespace

// An early stop by the callback counts as success: take gives 0 and the walk returns true, while
// -1 makes it return false. Each successful take moves `at` on to the next part.
bool WalkStoredPackage(uint8_t* bytes, int32_t size, bool fileOrder, const StoredFieldProc& proc) {
  int32_t at = 0;
  auto take = [&](StoredField kind, int32_t length) -> int {  // 1 go on, 0 stop, -1 bad
    // Compared with the bytes that remain rather than as at + length, so the sum cannot overflow.
    if (length < 0 || length > size - at) return -1;
    uint8_t* p = bytes + at;
    at += length;
    return proc(kind, p, length) ? 0 : 1;
  };
  if (size < static_cast<int32_t>(sizeof(StoredPackageHead))) return false;
  // All four counts are copied out first, since the callback may byte-swap the head in place, as
  // SwapStoredPackage does.
  uint16_t sections = Read16(bytes, fileOrder);
  uint16_t hidden = Read16(bytes + 2, fileOrder);
  uint16_t classes = Read16(bytes + 4, fileOrder);
  uint16_t strings = Read16(bytes + 6, fileOrder);
  int r = take(StoredField::kHead, 8);
  if (r <= 0) return r == 0;
  for (int i = 0; i < classes; ++i)
    if ((r = take(StoredField::kClassEntry, 8)) <= 0) return r == 0;
  if ((r = take(StoredField::kTextFields, strings)) <= 0) return r == 0;
  for (int i = 0; i < sections; ++i) {
    // The length at offset 6 of the head is read before take checks the head, so the eight bytes
    // are tested here.
    if (size - at < 8) return false;
    uint16_t length = Read16(bytes + at + 6, fileOrder);
    if ((r = take(StoredField::kSectionHead, 8)) <= 0) return r == 0;
    if ((r = take(StoredField::kPinSwaps, length)) <= 0) return r == 0;
  }
  for (int i = 0; i < hidden; ++i) {
    if (size - at < 2) return false;
    uint16_t length = Read16(bytes + at, fileOrder);
    if ((r = take(StoredField::kHiddenLength, 2)) <= 0) return r == 0;
    if ((r = take(StoredField::kHiddenText, length)) <= 0) return r == 0;
  }
  return true;
}

bool IsWellFormedStoredPackage(const uint8_t* bytes, int32_t size, bool fileOrder) {
  // Every class-ID entry must lead to a section head inside the record.
  std::vector<int32_t> heads;
  std::vector<std::pair<int32_t, uint16_t>> entries;
  if (size < 8 || Read16(bytes, fileOrder) > kMaxSections) return false;
  uint8_t* start = const_cast<uint8_t*>(bytes);
  bool ok = WalkStoredPackage(start, size, fileOrder, [&](StoredField kind, uint8_t* p, int32_t) {
    if (kind == StoredField::kSectionHead) heads.push_back(static_cast<int32_t>(p - start));
    if (kind == StoredField::kClassEntry)
      entries.emplace_back(static_cast<int32_t>(p - start), Read16(p + 4, fileOrder));
    return false;
  });
  if (!ok) return false;
  // Matched after the walk because the heads come later than the table. With one class ID and 10
  // bytes of text fields, the entry lies at 8 and the first head at 8 + 8 + 10 = 26, so the
  // distance must be 18.
  for (auto [offset, distance] : entries) {
    int32_t head = offset + distance;
    bool found = false;
    for (int32_t h : heads) found = found || h == head;
    if (!found) return false;
  }
  return true;
}

// Sections without a class ID and invalid hidden connections are left out, and the head counts
// only what is written. Sections sharing an ID share a table entry: IDs 7400, 7402, 7400 give
// three sections and two entries.
Handle SerializePackage(Handle package) {
  const PackageRecord record = *PackageOf(package);
  std::string fields = HandleText(record.fieldStrings);
  std::vector<uint32_t> classIds;
  std::set<uint32_t> seen;
  int sectionCount = 0;
  for (int n = 1; n <= record.sectionCount; ++n) {
    uint32_t id = SectionAt(package, n)->classId;
    if (id == 0) continue;
    ++sectionCount;
    if (seen.insert(id).second) classIds.push_back(id);
  }
  std::vector<std::string> hiddenTexts;
  for (Handle node = record.firstHiddenConnection; node; node = HandleAs<HiddenConnection>(node)->next)
    if (IsValidHiddenConnection(node)) hiddenTexts.push_back(GetHiddenConnectionText(node));
  if (fields.size() > 0xFFFF) return 0;

  std::string out;
  auto put16 = [&](uint16_t v) { out.append(reinterpret_cast<const char*>(&v), 2); };
  auto put32 = [&](uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  put16(static_cast<uint16_t>(sectionCount));
  put16(static_cast<uint16_t>(hiddenTexts.size()));
  put16(static_cast<uint16_t>(classIds.size()));
  put16(static_cast<uint16_t>(fields.size()));
  size_t tableAt = out.size();
  // Reserves the table with zeros, because a distance is known only once its section's position
  // is.
  out.append(classIds.size() * sizeof(StoredClassEntry), '\0');
  out += fields;
  std::vector<bool> placed(classIds.size(), false);
  for (int n = 1; n <= record.sectionCount; ++n) {
    PackageSection section = *SectionAt(package, n);
    if (section.classId == 0) continue;
    // The first section with an ID claims its entry; placed keeps later sections with the same ID
    // from overwriting it.
    for (size_t i = 0; i < classIds.size(); ++i) {
      if (placed[i] || classIds[i] != section.classId) continue;
      uint32_t entry = static_cast<uint32_t>(tableAt + i * sizeof(StoredClassEntry));
      // The distance runs from the entry to the section head; the last word is the entry's own
      // offset, negated in 16 bits. With two IDs and 10 bytes of text, the first entry is at 8 and
      // the first head at 34, giving 26 and 65528.
      StoredClassEntry value{0, static_cast<uint16_t>(out.size() - entry),
                             static_cast<uint16_t>(-static_cast<int32_t>(entry))};
      std::memcpy(out.data() + entry, &value, sizeof value);
      placed[i] = true;
      break;
    }
    std::string swaps = HandleText(section.pinSwaps);
    if (swaps.size() > 0xFFFF) return 0;
    put32(section.classId);
    put16(swaps.empty() ? 0 : section.pairCount);
    put16(static_cast<uint16_t>(swaps.size()));
    out += swaps;
  }
  for (const std::string& text : hiddenTexts) {
    put16(static_cast<uint16_t>(text.size()));
    out += text;
  }
  return NewTextHandle(out);
}

// The caller must pass a well-formed form, since only allocation and insertion failures are
// noticed here; such a failure stops the walk and the half-built package is disposed of.
Handle LoadPackageRecord(Handle stored) {
  Handle package = NewPackageRecord();
  if (!package) return 0;
  bool failed = false;
  // The walk keeps a raw pointer into this block while the callback allocates, and an allocation
  // could move an unlocked block.
  HLock(stored);
  WalkStoredPackage(reinterpret_cast<uint8_t*>(HandleData(stored)), GetHandleSize(stored), false,
                    [&](StoredField kind, uint8_t* p, int32_t size) {
                      std::string_view bytes(reinterpret_cast<char*>(p), static_cast<size_t>(size));
                      if (kind == StoredField::kTextFields) {
                        Handle fields = NewTextHandle(bytes);
                        failed = !fields;
                        PackageOf(package)->fieldStrings = fields;
                      } else if (kind == StoredField::kSectionHead) {
                        StoredSectionHead head;
                        std::memcpy(&head, p, sizeof head);
                        PackageSection section{0, head.classId, 0, head.pairCount};
                        failed = !InsertPackageSection(package, &section, 0);
                      } else if (kind == StoredField::kPinSwaps && size > 0) {
                        Handle swaps = NewTextHandle(bytes);
                        failed = !swaps;
                        // A pin-swap text follows its section head directly, so it belongs to the
                        // section appended last, whose 1-based number is the current count.
                        SectionAt(package, PackageOf(package)->sectionCount)->pinSwaps = swaps;
                      } else if (kind == StoredField::kHiddenText && size > 0) {
                        Handle node = NewHiddenConnection(bytes);
                        failed = !node;
                        if (node) {
                          // Putting each node at the front avoids finding the chain's end every
                          // time; the chain A, B, C is built as C, B, A and turned round after the
                          // walk.
                          HandleAs<HiddenConnection>(node)->next = PackageOf(package)->firstHiddenConnection;
                          PackageOf(package)->firstHiddenConnection = node;
                        }
                      }
                      return failed;
                    });
  HUnlock(stored);
  ReverseHiddenConnections(package);
  if (failed) {
    DisposePackageRecord(package);
    return 0;
  }
  return package;
}

void SwapStoredPackage(Handle stored, bool toFile) {
  HLock(stored);
  // The walk has to read counts in the order the bytes have now, which is the opposite of the one
  // they are being turned into.
  WalkStoredPackage(reinterpret_cast<uint8_t*>(HandleData(stored)), GetHandleSize(stored), !toFile,
                    [](StoredField kind, uint8_t* p, int32_t size) {
                      switch (kind) {
                        case StoredField::kHead:
                          SwapWords(p, 8);
                          break;
                        case StoredField::kClassEntry:
                        case StoredField::kSectionHead:
                          for (int32_t i = 0; i + 8 <= size; i += 8) SwapByTemplate(p + i, kStoredEntryTemplate);
                          break;
                        case StoredField::kHiddenLength:
                          SwapWord(p);
                          break;
                        default:
                          break;
                      }
                      return false;
                    });
  HUnlock(stored);
}

std::string StoredTextFields(Handle stored) {
  std::string fields;
  WalkStoredPackage(reinterpret_cast<uint8_t*>(HandleData(stored)), GetHandleSize(stored), false,
                    [&](StoredField kind, uint8_t* p, int32_t size) {
                      if (kind != StoredField::kTextFields) return false;
                      fields.assign(reinterpret_cast<char*>(p), static_cast<size_t>(size));
                      return true;
                    });
  return fields;
}

std::string StoredPackageName(Handle stored) {
  return TrimBlanks(::GetTabField(StoredTextFields(stored), kPackageNameField));
}

bool StoredPackageHasNames(Handle stored) {
  if (GetHandleSize(stored) < static_cast<Size>(sizeof(StoredPackageHead))) return false;
  if (HandleAs<StoredPackageHead>(stored)->sectionCount < 1) return false;
  return PackageHasNames(StoredTextFields(stored));
}

std::vector<uint32_t> StoredClassIds(Handle stored) {
  std::vector<uint32_t> ids;
  WalkStoredPackage(reinterpret_cast<uint8_t*>(HandleData(stored)), GetHandleSize(stored), false,
                    [&](StoredField kind, uint8_t* p, int32_t) {
                      if (kind == StoredField::kSectionHead) {
                        uint32_t id;
                        std::memcpy(&id, p, 4);
                        ids.push_back(id);
                      }
                      return false;
                    });
  return ids;
}

// The text sits between the class-ID table and the sections, so a change in its length moves the
// section heads but not the table. Each distance therefore changes by delta: renaming DIP14 to
// DIP8 gives -1, and a distance of 26 becomes 25.
bool RenameStoredPackage(Handle stored, const std::string& name) {
  std::string fields = StoredTextFields(stored);
  std::string renamed = ::SetTabField(fields, kPackageNameField, name);
  StoredPackageHead head = *HandleAs<StoredPackageHead>(stored);
  int32_t textAt = 8 + head.classIdCount * 8;
  int32_t delta = static_cast<int32_t>(renamed.size()) - static_cast<int32_t>(fields.size());
  if (renamed.size() > 0xFFFF) return false;
  if (Munger(stored, textAt, nullptr, static_cast<int32_t>(fields.size()), renamed.data(),
             static_cast<int32_t>(renamed.size())) < 0)
    return false;
  // Fetched again because Munger resizes the block and may move it; the class count comes from the
  // copy taken earlier.
  StoredPackageHead* h = HandleAs<StoredPackageHead>(stored);
  h->stringsLength = static_cast<uint16_t>(renamed.size());
  StoredClassEntry* entries = reinterpret_cast<StoredClassEntry*>(HandleData(stored) + 8);
  for (int i = 0; i < head.classIdCount; ++i) entries[i].distance = static_cast<uint16_t>(entries[i].distance + delta);
  return true;
}

}  // namespace packager
