// Packaging files on disk: a record file of kind "QPKG" holding one package
// record (kind 1) per package, a 16-byte root record (kind 2) and the class-ID
// index (kind 4) that the schematic editor's package reader looks packages up
// by. Opening reads only; a save builds the whole new file in memory (root,
// package records in list order, chained class-ID entries, index) and commits
// it through the safe writer, so a failed save leaves the old file as it was.
//
//   RecordFile file;
//   if (OpenPackagingFile(&spec, &file) == noErr) {
//     std::vector<int32_t> positions;
//     ListStoredPackages(&file, &positions);
//     Handle stored;
//     ReadStoredPackage(&file, positions[0], &stored);   // memory order
//     ...
//     CloseRecordFile(&file, false);
//   }
//   WritePackagingFile(&spec, storedForms, &newPositions);
#pragma once

#include <vector>

#include "kit/RecordFile.h"

namespace packager {

constexpr OSType kPackagingFileKind = FourCC("QPKG");
constexpr OSType kPackagingCreator = FourCC("QPKA");
constexpr OSType kPackagingFileType = FourCC("QPK ");

enum PackagingRecordKind : uint8_t {
  kPackageRecordKind = 1,
  kRootRecordKind = 2,
  kOldIndexRecordKind = 3,
  kIndexRecordKind = 4,
};

#pragma pack(push, 2)
struct PackagingRoot {
  uint32_t indexPosition;
  uint32_t indexCount;
  uint8_t reserved[8];
};
struct PackageIndexElement {
  uint32_t position;  // the first class-ID entry of the class in file order
  uint32_t classId;
};
#pragma pack(pop)
static_assert(sizeof(PackagingRoot) == 16);
static_assert(sizeof(PackageIndexElement) == 8);
constexpr const char* kPackagingRootTemplate = "L2";

// Opens read-only; kErrNotRecordFile for a file that is not a record file of
// this kind (a text file to convert).
OSErr OpenPackagingFile(const FSSpec* spec, RecordFile* file);
// The positions of the package records, in file order.
OSErr ListStoredPackages(RecordFile* file, std::vector<int32_t>* positions);
// The package record at the position in memory order, checked whole;
// kErrEndOfFile for a record that is not a package or whose counts and
// lengths do not fit.
OSErr ReadStoredPackage(RecordFile* file, int32_t position, Handle* stored);

// The bytes of a packaging file holding the stored forms (memory order, left
// as they are) in this order; positions[i] is where the i-th record lies.
OSErr BuildPackagingImage(const std::vector<Handle>& stored, Handle* image,
                          std::vector<int32_t>* positions);
// Builds the image and commits it through the safe writer.
OSErr WritePackagingFile(const FSSpec* spec, const std::vector<Handle>& stored,
                         std::vector<int32_t>* positions);

}  // namespace packager
