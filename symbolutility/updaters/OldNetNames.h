// The names the nets of an old sheet take in the current format: blanks
// become underscores, unconnected nets ("** N/C **") are numbered, names
// holding characters of the old character set are translated and marked with
// "!" in front, and every name is upper case. A name changed so must not
// become another net's (names apart only by case or by blanks and
// underscores would join two nets): it is told apart by a number at its end,
// always within the 17 characters a net name has, however many nets clash.
//
//   std::vector<std::string> names = ConvertOldNetNames(oldNames);  // net order
#pragma once

#include <string>
#include <vector>

constexpr size_t kMaxOldNetNameLength = 17;
inline constexpr const char kOldUnconnectedNetName[] = "** N/C **";

// The new names, in the order of the old ones.
std::vector<std::string> ConvertOldNetNames(const std::vector<std::string>& oldNames);
