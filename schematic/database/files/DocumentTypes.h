// The schematic programs' documents by their type: a sheet (".SCM", QCED), a
// symbol library (".SLB", QCEL) and a project (".SPR", QCEP). The schematic
// editor and the symbol-library utility both tell a file handed to them by
// its extension this way.
#pragma once

#include "platform/core/Files.h"

// Four-character document types of handed-over files.
constexpr OSType kSheetDocumentType = FourCC("QCED");
constexpr OSType kLibraryDocumentType = FourCC("QCEL");
constexpr OSType kProjectDocumentType = FourCC("QCEP");

// The type code of a handed-over file from its extension: ".SCM" QCED,
// ".SLB" QCEL, ".SPR" QCEP; any other extension of up to four letters as
// its letters ("ASC" reads 'ASC ').
OSType MapExtensionToFileType(const FSSpec* file);
