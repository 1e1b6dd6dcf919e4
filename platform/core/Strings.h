// Length-prefixed string helpers and the Windows-1252 text of stored strings.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/Types.h"

// Copies a C string into a length-prefixed string, cut to 255 bytes.
void CToPStr(const char* src, unsigned char* dst);
void StringToPStr(std::string_view src, unsigned char* dst);
// Copies a length-prefixed string into a zero-terminated one (dst holds 256 bytes).
void PToCStr(const unsigned char* src, char* dst);
std::string PStrToString(const unsigned char* src);
void PStrCopy(unsigned char* dst, const unsigned char* src);
// Appends src to dst, cut so that dst stays at most 255 bytes.
void PStrCat(unsigned char* dst, const unsigned char* src);
void PStrCatC(unsigned char* dst, const char* src);
bool PStrEqual(const unsigned char* a, const unsigned char* b);
bool PStrEqualNoCase(const unsigned char* a, const unsigned char* b);
// Upper-cases the ASCII letters in place.
void PStrToUpper(unsigned char* s);

// The case of the ASCII letters only; every other byte stays. Names in stored
// files are Windows-1252 bytes compared byte for byte, so their case never
// follows the locale the program runs in (the same name must compare alike on
// every machine), and a byte above 127 stays as the files already hold it.
constexpr char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }
constexpr char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }
std::string UpperAscii(std::string_view text);

// The text without its leading and trailing spaces (tabs and line feeds stay).
std::string TrimBlanks(std::string_view text);
// Removes leading and trailing blanks and line feeds of a length-prefixed name in place.
void TrimBlanks(unsigned char* name);
// True when text ends with ending, ASCII letters compared without case (an
// empty ending ends every text).
bool EndsWithNoCase(std::string_view text, std::string_view ending);

// Decimal text of a number, and back (leading blanks and a sign allowed;
// false when there is no digit or the text does not end after them).
void NumToString(int32_t n, unsigned char* dst);
bool StringToNum(const unsigned char* src, int32_t* n);

// The number at the start of a text by the C rules, whatever the locale: a
// "." is the decimal point, never a ","; leading blanks and a sign allowed,
// an exponent too. Reads as far as the number goes; 0 when the text starts
// with no number. *used (when given) is how many bytes were read, 0 then.
double TextToDoubleC(std::string_view text, size_t* used = nullptr);

// Stored text is Windows-1252; the boundary to Qt and the file system speaks UTF-8.
std::string Win1252ToUtf8(std::string_view bytes);
// Characters with no Windows-1252 form become '?'.
std::string Utf8ToWin1252(std::string_view utf8);
