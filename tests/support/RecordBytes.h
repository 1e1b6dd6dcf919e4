// One stored record written out field by field from its layout, to be had in
// either byte order: 16- and 32-bit numbers are laid out in the order asked,
// flag bytes and strings stand as they are in both. Tests of a record's
// stored form write its bytes this way rather than from the program's own
// writer.
//
//   const std::vector<record_bytes::Field> wire = {W(10), W(20), L(1), Flags(0x08, 0x00)};
//   std::string little = record_bytes::Encode(wire, false);
//   std::string big = record_bytes::Encode(wire, true);
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace record_bytes {

struct Field {
  int32_t size = 0;  // 2 or 4 for a number, 0 for bytes
  uint32_t value = 0;
  std::string bytes;
};

inline Field W(int32_t value) { return Field{2, uint32_t(value), {}}; }
inline Field L(uint32_t value) { return Field{4, value, {}}; }
inline Field Bytes(std::string bytes) { return Field{0, 0, std::move(bytes)}; }
inline Field Flags(uint8_t first, uint8_t second) { return Bytes(std::string{char(first), char(second)}); }
// A length-prefixed string in a field of `width` bytes, padded with 0.
inline Field PString(const std::string& text, size_t width) {
  std::string bytes(1, char(text.size()));
  bytes += text;
  bytes.resize(width, '\0');
  return Bytes(bytes);
}
// A Rect (top, left, bottom, right) and a Point (v, h): 16-bit words.
inline std::vector<Field> RectFields(int16_t top, int16_t left, int16_t bottom, int16_t right) {
  return {W(top), W(left), W(bottom), W(right)};
}

inline std::string Encode(const std::vector<Field>& fields, bool bigEndian) {
  std::string out;
  for (const Field& f : fields) {
    if (f.size == 0) {
      out += f.bytes;
      continue;
    }
    for (int32_t i = 0; i < f.size; ++i) {
      const int32_t shift = 8 * (bigEndian ? f.size - 1 - i : i);
      out += char((f.value >> shift) & 0xFF);
    }
  }
  return out;
}

// The fields one after the other (for a record made of groups).
inline std::vector<Field> Join(std::initializer_list<std::vector<Field>> groups) {
  std::vector<Field> all;
  for (const auto& g : groups) all.insert(all.end(), g.begin(), g.end());
  return all;
}

// "same", or the first offset at which two records differ with both bytes.
inline std::string Difference(const std::string& got, const std::string& expected) {
  if (got == expected) return "same";
  std::ostringstream out;
  size_t i = 0;
  while (i < got.size() && i < expected.size() && got[i] == expected[i]) ++i;
  out << "differs at +" << i << ":";
  if (i < got.size()) out << " got 0x" << std::hex << (unsigned(uint8_t(got[i])));
  if (i < expected.size()) out << " expected 0x" << std::hex << (unsigned(uint8_t(expected[i])));
  out << std::dec << " (sizes " << got.size() << " and " << expected.size() << ")";
  return out.str();
}

}  // namespace record_bytes
