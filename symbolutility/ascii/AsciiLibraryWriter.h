// The ASCII library format and its writer: a whole symbol library as text
// ("*QUORL_VODEVAVORE", "*LIBRARY", the version, the units, then one "*ITEM"
// block per directory entry and "*END"), for a target release of the
// schematic software and with a choice of how simulation models are saved.
// AsciiLibraryReader.h reads it back.
//
//   AsciiLibraryOptions options{kAsciiVersion36, kAsciiModelsAsWords};
//   std::string text;
//   FormatAsciiLibrary(gOpenSymbolLibrary, options, &text);   // or
//   WriteAsciiLibrary(&output, options);                     // through the safe writer
//
// The file is built whole and only then written through the safe writer: a
// failed write leaves the target as it was.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Files.h"
#include "schematic/database/ascii/SchematicAsciiWriter.h"
#include "schematic/database/library/SymbolLibrary.h"

// How simulation models are saved.
enum : int16_t {
  kAsciiModelsAsWords = 0,  // "Uneditable text and code blocks": LOGIC with hexadecimal words
  kAsciiModelTextOnly = 1,  // "Editabe text only": LOGICTEXT:
  kAsciiNoModels = 2,       // "Don't save models"
};

struct AsciiLibraryOptions {
  int32_t version = kAsciiVersion36;  // 816, 832 or 864; above 864 counts as 864
  int16_t modelOption = kAsciiModelsAsWords;
};
// The options of the program's run, kept between conversions.
extern int32_t gAsciiOutputVersion;
extern int16_t gAsciiModelOption;

// A directory entry the writer leaves out (only an empty line stands for it).
constexpr uint8_t kEntrySkippedByAscii = 0x01;

constexpr int16_t kAsciiOutputOptionsDialogId = 1004;

// "*VERSION"'s value: the version's four 4-bit groups as digits from '0',
// with "." after the second (864 gives "03.60").
std::string AsciiVersionText(int32_t version);
// The proposed output name: the library's file name less ".SLB", less each
// of the suffixes ".1" to ".9" in turn, plus ".ASC".
std::string AsciiOutputName(const std::string& libraryFileName);

// The whole text of the open library (CR LF line ends), or the error of the
// first item that cannot be read (no text then: a half item is never written).
OSErr FormatAsciiLibrary(const SymbolLibrary& library, const AsciiLibraryOptions& options, std::string* text);
// Writes the open library to the file; 0 or the error, which has been reported.
OSErr WriteAsciiLibrary(const FSSpec* output, const AsciiLibraryOptions& options);

// Dialog 1004 on the run's options; true when OK ended it (the options are then kept).
bool AsciiOutputOptionsDialog();
// File > "Convert Library to ASCII...".
void ExportLibraryToAscii();
