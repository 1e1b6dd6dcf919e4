#include "platform/ui/Mnemonics.h"

#include <cctype>
#include <set>

#include "platform/core/Strings.h"

namespace {

bool IsMnemonicCharacter(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u < 128 && std::isalnum(u);
}

char Folded(char c) { return LowerAscii(c); }

// The position of the character the text already marks with a single "&",
// or npos.
size_t ExplicitMnemonic(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;  // "&&" is one "&"
      continue;
    }
    return i + 1;
  }
  return std::string::npos;
}

// Where a character starts a word: at the start, or after a character that is
// neither a letter nor a digit (an "&" of "&&" counts as such).
bool StartsWord(const std::string& text, size_t i) {
  return i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]));
}

size_t Choose(const std::string& text, const std::set<char>& used, bool wordStartsOnly) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] == '&') {
      ++i;
      continue;
    }
    if (!IsMnemonicCharacter(text[i]) || used.count(Folded(text[i]))) continue;
    if (wordStartsOnly && !StartsWord(text, i)) continue;
    return i;
  }
  return std::string::npos;
}

}  // namespace

std::vector<std::string> AssignMnemonics(const std::vector<std::string>& titles) {
  std::vector<std::string> shown = titles;
  std::set<char> used;
  std::vector<bool> done(titles.size(), false);
  for (size_t t = 0; t < titles.size(); ++t) {
    size_t at = ExplicitMnemonic(titles[t]);
    if (at == std::string::npos) continue;
    done[t] = true;
    if (IsMnemonicCharacter(titles[t][at])) used.insert(Folded(titles[t][at]));
  }
  for (size_t t = 0; t < titles.size(); ++t) {
    if (done[t]) continue;
    size_t at = Choose(titles[t], used, true);
    if (at == std::string::npos) at = Choose(titles[t], used, false);
    if (at == std::string::npos) continue;
    used.insert(Folded(titles[t][at]));
    shown[t].insert(at, 1, '&');
  }
  return shown;
}
