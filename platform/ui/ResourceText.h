// Words and quoted texts of the kit's text resources (menus, menu bars) and of
// scripts: one line at a time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct ResourceToken {
  std::string text;  // a quoted text comes back as Windows-1252 bytes
  bool quoted = false;
};

// Splits a line into words and quoted texts; "#" outside quotes starts a
// comment. Quoted texts are UTF-8 with the escapes \" \\ \n \t and \xHH (one
// Windows-1252 byte), at most maxText bytes after conversion. False, with a
// reason, on an unterminated text, a bad escape or a text that is too long.
bool TokenizeResourceLine(std::string_view line, std::vector<ResourceToken>& tokens, std::string& error,
                          size_t maxText = 255);

// A decimal number within lo..hi (an optional sign; no other characters).
bool ParseResourceInt(std::string_view word, int64_t lo, int64_t hi, int64_t& out);

// Splits a text into lines (LF or CR LF; a UTF-8 byte-order mark at the start
// is dropped).
std::vector<std::string> SplitResourceLines(std::string_view text);
