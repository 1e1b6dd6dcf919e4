/*
 * Turns a file name's extension, in any case, into a four-character type code, with fixed codes
 * for the schematic's own three kinds of document.
 */
#include "schematic/database/files/DocumentTypes.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/Strings.h"

namespace {

std::string ExtensionOf(const FSSpec* file) {
  std::string name = FSSpecName(*file);
  size_t dot = name.rfind('.');
  std::string extension = dot == std::string::npos ? std::string() : name.substr(dot + 1);
  return UpperAscii(extension);
}

}  // namespace

OSType MapExtensionToFileType(const FSSpec* file) {
  std::string type = ExtensionOf(file);
  if (type == "SCM") return kSheetDocumentType;
  if (type == "SLB") return kLibraryDocumentType;
  if (type == "SPR") return kProjectDocumentType;
  uint8_t code[4] = {' ', ' ', ' ', ' '};
  // Longer extensions are cut to four letters and shorter ones keep trailing blanks; no extension
  // gives four blanks.
  std::memcpy(code, type.data(), std::min<size_t>(type.size(), 4));
  return OSType(code[0]) << 24 | OSType(code[1]) << 16 | OSType(code[2]) << 8 | OSType(code[3]);
}
