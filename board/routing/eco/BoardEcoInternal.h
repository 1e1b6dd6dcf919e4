// What only the board's ECO code shares: small string helpers.
#pragma once

#include <string>

#include "board/database/connectivity/NetStore.h"
#include "platform/core/Types.h"

namespace eco_internal {

// The string without leading and trailing blanks.
inline std::string Trimmed(ConstStringPtr text) {
  std::string s(reinterpret_cast<const char*>(text + 1), text[0]);
  const size_t first = s.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

inline std::string NetNameText(const NetRecord* net) {
  return std::string(reinterpret_cast<const char*>(net->name + 1), size_t(NetNameLength(net)));
}

}  // namespace eco_internal
