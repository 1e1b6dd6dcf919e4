// Bit strings numbered the Toolbox way: bit n is the mask 0x80 >> (n % 8) of
// byte n / 8. Flag fields and layer sets are stored this way and are never
// byte-swapped or handled as native integers.
#pragma once

#include <cstdint>

inline bool BitTst(const void* bytes, int32_t n) {
  return (static_cast<const uint8_t*>(bytes)[n >> 3] & (0x80 >> (n & 7))) != 0;
}
inline void BitSet(void* bytes, int32_t n) { static_cast<uint8_t*>(bytes)[n >> 3] |= uint8_t(0x80 >> (n & 7)); }
inline void BitClr(void* bytes, int32_t n) { static_cast<uint8_t*>(bytes)[n >> 3] &= uint8_t(~(0x80 >> (n & 7))); }
inline void BitPut(void* bytes, int32_t n, bool on) {
  if (on)
    BitSet(bytes, n);
  else
    BitClr(bytes, n);
}
