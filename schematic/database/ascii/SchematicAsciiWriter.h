// The ASCII schematic database writer: the current sheet as text in the
// language SchematicAsciiReader.h reads, with the exact layout of each target
// version: banners, columns, shared decals and, with "Reduce Elements",
// shared element definitions.
//
//   AsciiExportOptions options;          // 864, no shared element definitions
//   options.version = kAsciiVersion34;   // 832
//   if (!ExportSchematicAscii(sheet, &spec, options)) ...;  // reported already
//
// The file is written whole through the safe writer: an export that fails
// leaves the target as it was.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Files.h"
#include "schematic/database/records/SheetRecords.h"

// Target versions: "Version 3.3", "Versions 3.4/3.5", "Version 3.6".
constexpr int32_t kAsciiVersion33 = 816;
constexpr int32_t kAsciiVersion34 = 832;
constexpr int32_t kAsciiVersion36 = 864;

struct AsciiExportOptions {
  int32_t version = kAsciiVersion36;  // above 864 counts as 864
  bool reduceElements = false;        // shared element definitions
};

// The sheet is not the current one.
constexpr OSErr kErrAsciiNotCurrentSheet = -24114;
// A net holds a wire with no connection at either end: the language has no
// form for it (a wire starts at a junction, a pin or a net symbol).
constexpr OSErr kErrAsciiUnconnectedWire = -24115;

// The whole text (CR LF line ends). Tidies the sheet's text styles as a save
// does (unused ones dropped, the most used first, numbered). noErr, or
// kErrAsciiUnconnectedWire with nothing made.
OSErr FormatSchematicAscii(SheetRecord* sheet, const AsciiExportOptions& options, std::string* text);

// Writes the sheet, which must be the current sheet, to the file. False when
// nothing was written; the file and the cause have been reported.
bool ExportSchematicAscii(SheetRecord* sheet, const FSSpec* spec, const AsciiExportOptions& options);
