// The ASCII library reader: a text file of the ASCII library format
// (AsciiLibraryWriter.h) read by the schematic database's ASCII reader, its
// records built into library items and stored in new symbol libraries of 255
// items each, each asked for with "Save library as:" once it is complete.
//
//   ImportAsciiLibrary(&input);   // reports what went wrong itself
//
// Nothing is written in place: a library is written whole, items and
// directory at once, through the safe writer when it is full or the file has
// been read to its end. A run that stops with an error writes no more.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kit/parsing/AsciiLexer.h"
#include "platform/core/Files.h"

// Shown while a file is read: its name (item 3), the item being built (item 4)
// and a bar (item 1) that follows the read position.
constexpr int16_t kAsciiProgressDialogId = 1008;

// How a run ended: 0, or the first error code (the reader's negative ones,
// the import's positive ones; 21 a cancelled prompt or a failed store), with
// the line it was found on or before and that line's text; the libraries
// written.
struct AsciiLibraryImportResult {
  int32_t errorCode = 0;
  int32_t errorLine = 0;
  std::string errorLineText;
  std::vector<FSSpec> libraries;
};

// Reads the input and writes its libraries; the base name of the proposed
// library names and their first folder are the input's.
bool ReadAsciiLibrary(const AsciiInput& input, const FSSpec* inputSpec, AsciiLibraryImportResult* result);
// The command and shell entry: the file read, its errors reported.
void ImportAsciiLibrary(const FSSpec* input);
// The input's name less ".ASCII" and ".ASC".
std::string AsciiLibraryBaseName(const std::string& inputName);
