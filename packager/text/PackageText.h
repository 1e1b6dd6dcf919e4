// The text form of packaging files. Each package is a header line (its text
// fields separated by commas), then one line per hidden connection (TAB,
// backslash, the net name and its pins) and one per section (TAB, class ID,
// pair count, then each pin-swap pair). Lines end with CR LF.
//
//   std::string text;
//   if (WritePackageText(stored, &text)) ...               // one package
//   PackageTextReader reader(bytes, OnPackage, OnError);    // the whole file
//   bool ok = ParsePackageText(reader);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "packager/document/PackageDocument.h"

namespace packager {

enum PackageTextError : int16_t {
  kTextErrorShown = 1,
  kTextSyntax = 2,
  kTextFieldTooLong = 3,
  kTextNoSections = 5,
  kTextLineTooLong = 6,
  kTextPairMismatch = 7,
  kTextNoMemory = 8,
  kTextTooManySections = 9,
};

std::string PackageTextErrorMessage(int16_t code);

// One package's text; false when memory is short.
bool WritePackageText(Handle stored, std::string* text);

// What the reader tells its owner.
struct PackageTextSink {
  // A complete package (the record is the sink's to keep or free); false
  // stops the reader with the error already shown.
  bool (*package)(void* user, Handle packageRecord) = nullptr;
  // An error and the last line read whole before it (number from 1, text).
  void (*error)(void* user, int16_t code, int32_t line, const std::string& text) = nullptr;
  void* user = nullptr;
};

// Reads the whole text; true when every package was read (errors 5, 6, 7
// and 9 are reported and reading goes on; the others stop it).
bool ParsePackageText(const std::string& bytes, const PackageTextSink& sink);

// Every complete package of the document into a text file, written through
// the safe writer.
OSErr WritePackageTextFile(PackageDocument* document, const FSSpec* file);
// Reads the text file into a document that holds no file yet: its packages
// become new entries, in the order read. False when the import failed (the
// errors were shown).
bool ImportPackageText(const FSSpec* file, PackageDocument* document);
// What an import of a text whose lines end with LF alone says, after its name.
inline constexpr const char kLineFeedTextCause[] =
    "Its lines end with LF alone; a packaging text ends each line with CR LF.";
// And of a text in UTF-16.
inline constexpr const char kUtf16TextCause[] =
    "It is UTF-16 text; a packaging text is written in single bytes (ASCII or Windows-1252).";
// And of a UTF-8 text (one with its byte-order mark) holding a character
// Windows-1252 has not.
inline constexpr const char kUtf8TextCause[] =
    "It is UTF-8 text with characters a packaging text cannot hold; a packaging text is written in single bytes "
    "(ASCII or Windows-1252).";

}  // namespace packager
