#include "symbolutility/updaters/OldNetNames.h"

#include <algorithm>
#include <unordered_map>

#include "platform/core/Strings.h"
#include "symbolutility/updaters/OldRecords.h"

namespace {

bool HoldsOldCharacters(const std::string& s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) >= 128; });
}

}  // namespace

std::vector<std::string> ConvertOldNetNames(const std::vector<std::string>& oldNames) {
  std::vector<std::string> names;
  for (const std::string& n : oldNames) names.push_back(UpperAscii(n));
  // How many nets are named so at this moment, so that a clash is found
  // without a look at every other net.
  std::unordered_map<std::string, size_t> named;
  for (const std::string& n : names) ++named[n];
  // Another net has the name: any other net as it is named at this moment.
  auto taken = [&](const std::string& name, size_t self) {
    auto found = named.find(name);
    const size_t nets = found == named.end() ? 0 : found->second;
    return nets > (names[self] == name ? 1u : 0u);
  };
  int unconnected = 1;  // the numbers below it are given out
  for (size_t i = 0; i < names.size(); ++i) {
    std::string name = oldNames[i];
    std::replace(name.begin(), name.end(), ' ', '_');
    if (oldNames[i] == kOldUnconnectedNetName) {
      do name = "** N/C " + std::to_string(unconnected++) + " **";
      while (taken(name, i));
    } else {
      const bool marked = HoldsOldCharacters(name);
      if (marked) {
        TranslateOldText(&name);
        name = "!" + name;
        if (name.size() > kMaxOldNetNameLength) name.resize(kMaxOldNetNameLength);
      }
      name = UpperAscii(name);
      // A name the conversion changed (blanks, case, old characters) must
      // not become another net's: that would join two nets into one. A
      // clash: a short name grows by the number, a full one gives up its
      // last characters to it, so that the tenth clash and later stay within
      // 17 characters too.
      if (name != oldNames[i]) {
        const std::string stem = name;
        for (int n = 1; taken(name, i); ++n) {
          const std::string digits = std::to_string(n);
          name = stem.substr(0, std::min(stem.size(), kMaxOldNetNameLength - digits.size())) + digits;
        }
      }
    }
    name = UpperAscii(name);
    if (name != names[i]) {
      auto was = named.find(names[i]);
      if (--was->second == 0) named.erase(was);
      ++named[name];
      names[i] = std::move(name);
    }
  }
  return names;
}
