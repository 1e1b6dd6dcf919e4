// Byte-order conversion of stored records by template strings.
//
// A template lists a record's fields: L a 32-bit value, W a 16-bit value,
// F a 64-bit float, any other letter (by convention B) bytes kept as they are;
// a decimal count after a letter repeats it. Blanks are ignored, letters may be
// lower case, no alignment is added. Converting twice restores the record.
#pragma once

#include <cstdint>

void SwapByTemplate(void* record, const char* templ);
// Converts count fields of one letter at *cursor and advances it past them.
void SwapTemplateRun(uint8_t** cursor, char letter, int32_t count);
// Bytes a template covers.
int32_t TemplateSize(const char* templ);

void SwapWord(void* p);
void SwapWords(void* p, int32_t length);
void SwapLong(void* p);
void SwapLongs(void* p, int32_t length);

// Values in big-endian order (the record file and the heads of stored forms).
inline uint32_t ToBigEndian32(uint32_t v) { return __builtin_bswap32(v); }
inline uint16_t ToBigEndian16(uint16_t v) { return __builtin_bswap16(v); }
inline uint32_t FromBigEndian32(uint32_t v) { return __builtin_bswap32(v); }
inline uint16_t FromBigEndian16(uint16_t v) { return __builtin_bswap16(v); }
