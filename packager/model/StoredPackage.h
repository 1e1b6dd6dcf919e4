// The stored form of a package: the bytes of one package record of a
// packaging file. Its parts follow one another: an 8-byte head with the four
// counts, one class-ID table entry per distinct class ID, the text fields, each
// section's head and pin-swap text, each hidden connection's length and text.
// In memory the form is in the machine's order; in the file every number is
// big-endian, converted field kind by field kind.
//
//   Handle stored = SerializePackage(package);      // memory order
//   SwapStoredPackage(stored, /*toFile=*/true);    // ready to write
//   ...
//   if (!IsWellFormedStoredPackage(bytes, size, /*fileOrder=*/true)) refuse;
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/Memory.h"
#include "schematic/database/packages/PackageReference.h"

namespace packager {

enum class StoredField : uint8_t {
  kHead = 0,
  kClassEntry = 1,
  kTextFields = 2,
  kSectionHead = 3,
  kPinSwaps = 4,
  kHiddenLength = 5,
  kHiddenText = 6,
};

// The stored form's heads are the package reader's.
using StoredPackageHead = ::PackageRecordHead;
using StoredClassEntry = ::ClassIdEntry;
using StoredSectionHead = ::PackageSectionHead;
constexpr const char* kStoredEntryTemplate = kClassIdEntryTemplate;

// Visits each part; the procedure returns true to stop. Counts and lengths
// are read before the procedure sees a part, in the given order. False when
// a count or length runs past the end of the bytes (nothing beyond is seen).
using StoredFieldProc = std::function<bool(StoredField kind, uint8_t* bytes, int32_t size)>;
bool WalkStoredPackage(uint8_t* bytes, int32_t size, bool fileOrder, const StoredFieldProc& proc);
bool IsWellFormedStoredPackage(const uint8_t* bytes, int32_t size, bool fileOrder);

// Builds the stored form (memory order); none when memory is short or a text
// is too long for its 16-bit length.
Handle SerializePackage(Handle package);
// A new package record from a well-formed stored form (memory order); none
// when memory is short.
Handle LoadPackageRecord(Handle stored);
// Between memory and file order, in place.
void SwapStoredPackage(Handle stored, bool toFile);

std::string StoredTextFields(Handle stored);
// Field 1, spaces trimmed.
std::string StoredPackageName(Handle stored);
// At least one stored section, and a name and designator prefix.
bool StoredPackageHasNames(Handle stored);
// The class IDs of the stored sections, in section order.
std::vector<uint32_t> StoredClassIds(Handle stored);
// Replaces text field 1 in place; false when memory is short.
bool RenameStoredPackage(Handle stored, const std::string& name);

}  // namespace packager
