// Packaging files on disk: a record file of kind "QPKG" holding one package
// record (kind 1) per package, a 16-byte root record (kind 2) and the class-ID
// index (kind 4) that the schematic editor's package reader looks packages up
// by. Opening reads only; a save builds the whole new file in memory (root,
// package records in list order, chained class-ID entries, index) and commits
// it through the safe writer, so a failed save leaves the old file as it was.
//
//   PackageReferenceState file;
//   if (OpenPackagingFile(&spec, &file) == noErr) {
//     std::vector<int32_t> positions;
//     ListStoredPackages(&file, &positions);
//     Handle stored;
//     ReadStoredPackage(&file, positions[0], &stored);   // memory order
//     ...
//     ClosePackagingFile(&file);
//   }
//
// Reading goes through the schematic editor's package reader, so that the
// two programs take the same files in the same way.
//   WritePackagingFile(&spec, storedForms, &newPositions);
#pragma once

#include <vector>

#include "kit/RecordFile.h"
#include "schematic/database/packages/PackageReference.h"

namespace packager {

constexpr OSType kPackagingFileKind = kPackageFileKind;
constexpr OSType kPackagingCreator = kPackageFileCreator;
constexpr OSType kPackagingFileType = FourCC("QPK ");

// The record ids are the package reader's (kPackageRecordId, kPackageRootId,
// kOldPackageIndexId, kPackageIndexId): one file layout for both programs.

// The root and the index elements are the package reader's.
using PackagingRoot = ::PackageFileRoot;
using ::PackageIndexElement;
constexpr const char* kPackagingRootTemplate = kPackageRootTemplate;

// Opens read-only (nothing is written, not even a missing root); kErrNotRecordFile
// for a file that is not a record file of this kind (a text file to convert).
OSErr OpenPackagingFile(const FSSpec* spec, PackageReferenceState* file);
void ClosePackagingFile(PackageReferenceState* file);
// The positions of the package records, in file order.
OSErr ListStoredPackages(PackageReferenceState* file, std::vector<int32_t>* positions);
// The package record at the position in memory order, checked whole by the
// reader's field walk and every class-ID entry leading to a section head;
// kErrEndOfFile for one whose entries lead elsewhere.
OSErr ReadStoredPackage(PackageReferenceState* file, int32_t position, Handle* stored);

// A save that builds the class-ID index tells its progress to what the
// program hands down at start-up (none: nothing is told): the start
// (kPackageProgressStart, for a file longer than kQuietIndexRebuildLength),
// each package (kPackageProgressStep) and the end (kPackageProgressDone).
using IndexProgressNotice = void (*)(int16_t phase);
void HandIndexProgress(IndexProgressNotice progress);
IndexProgressNotice IndexProgressInUse();

// The bytes of a packaging file holding the stored forms (memory order, left
// as they are) in this order; positions[i] is where the i-th record lies.
OSErr BuildPackagingImage(const std::vector<Handle>& stored, Handle* image, std::vector<int32_t>* positions);
// Builds the image and commits it through the safe writer.
OSErr WritePackagingFile(const FSSpec* spec, const std::vector<Handle>& stored, std::vector<int32_t>* positions);

}  // namespace packager
