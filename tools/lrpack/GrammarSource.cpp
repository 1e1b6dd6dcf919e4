// A scanner of just enough bison syntax to find token aliases and rules.
#include "GrammarSource.h"

#include <cctype>
#include <fstream>
#include <sstream>

namespace {

enum class Kind { End, Ident, Char, String, Int, Directive, Colon, Pipe, Semi, Braced, Angle, Bracket, Other, Bad };

struct Token {
  Kind kind = Kind::End;
  std::string text;  // raw text; for Braced the text between the braces
  int line = 0;
};

// The casts to uint8_t matter: the <cctype> functions are undefined for negative values, which a
// plain char can hold for bytes above 127.
bool IsIdentStart(char c) { return std::isalpha(uint8_t(c)) || c == '_' || c == '.'; }
bool IsIdentChar(char c) { return std::isalnum(uint8_t(c)) || c == '_' || c == '.' || c == '-'; }

// Splits the grammar text into tokens on demand. It refers to the caller's string without copying
// it, so that string must outlive the scanner, and copying a scanner for lookahead stays cheap.
class Scanner {
 public:
  explicit Scanner(const std::string& text) : s_(text) {}

  // Skips space and comments first, so the line recorded is the one where the token starts, even
  // when a block or an action runs over several lines. At the end of the text the token keeps its
  // default kind, End.
  Token Next() {
    SkipSpace();
    Token t;
    t.line = line_;
    if (p_ >= s_.size()) return t;
    char c = s_[p_];
    size_t start = p_;
    if (c == '%') {
      if (At(p_ + 1) == '%') {
        p_ += 2;
        t.kind = Kind::Directive;
        t.text = "%%";
      } else if (At(p_ + 1) == '{') {
        // A prologue block: C code up to "%}".
        size_t end = s_.find("%}", p_ + 2);
        if (end == std::string::npos) return Bad(t, "unterminated %{ block");
        Advance(end + 2);
        t.kind = Kind::Directive;
        t.text = "%{}";
      } else {
        ++p_;
        while (p_ < s_.size() && (IsIdentChar(s_[p_]) || s_[p_] == '?')) ++p_;
        t.kind = Kind::Directive;
        t.text = s_.substr(start, p_ - start);
      }
      return t;
    }
    if (IsIdentStart(c)) {
      while (p_ < s_.size() && IsIdentChar(s_[p_])) ++p_;
      t.kind = Kind::Ident;
      t.text = s_.substr(start, p_ - start);
      return t;
    }
    if (std::isdigit(uint8_t(c))) {
      while (p_ < s_.size() && std::isalnum(uint8_t(s_[p_]))) ++p_;
      t.kind = Kind::Int;
      t.text = s_.substr(start, p_ - start);
      return t;
    }
    if (c == '\'' || c == '"') {
      // The quotes stay in the text, so 'a' and "a" remain different symbols and differ from the
      // identifier a.
      if (!SkipQuoted(c)) return Bad(t, "unterminated literal");
      t.kind = c == '"' ? Kind::String : Kind::Char;
      t.text = s_.substr(start, p_ - start);
      return t;
    }
    if (c == '{') {
      ++p_;
      size_t inner = p_;
      // Counts nested braces: "{ a { b } }" goes 1, 2, 1, 0 and ends at the outer brace.
      int depth = 1;
      while (depth > 0) {
        if (p_ >= s_.size()) return Bad(t, "unterminated braces");
        char d = s_[p_];
        // Comments and literals are stepped over whole, so a brace inside one, such as '}', does
        // not change the depth.
        if (d == '/' && (At(p_ + 1) == '*' || At(p_ + 1) == '/')) {
          SkipSpace();
          continue;
        }
        if (d == '\'' || d == '"') {
          if (!SkipQuoted(d)) return Bad(t, "unterminated literal in braces");
          continue;
        }
        if (d == '{') ++depth;
        if (d == '}') --depth;
        if (d == '\n') ++line_;
        ++p_;
      }
      t.kind = Kind::Braced;
      // p_ is now just past the closing brace. For "{Add}" at position 0, inner is 1 and p_ is 5,
      // so the length is 5 - 1 - 1 = 3, giving "Add".
      t.text = s_.substr(inner, p_ - 1 - inner);
      return t;
    }
    if (c == '<' || c == '[') {
      char open = c, close = c == '<' ? '>' : ']';
      // Depth lets a tag hold brackets of its own kind: "<list<int>>" is one token. A tag or
      // reference must close on the line it opens on.
      int depth = 0;
      do {
        if (p_ >= s_.size() || s_[p_] == '\n') return Bad(t, "unterminated tag or reference");
        if (s_[p_] == open) ++depth;
        if (s_[p_] == close) --depth;
        ++p_;
      } while (depth > 0);
      t.kind = c == '<' ? Kind::Angle : Kind::Bracket;
      t.text = s_.substr(start, p_ - start);
      return t;
    }
    ++p_;
    t.text = std::string(1, c);
    t.kind = c == ':' ? Kind::Colon : c == '|' ? Kind::Pipe : c == ';' ? Kind::Semi : Kind::Other;
    return t;
  }

  // Looks ahead on a copy, so position and line here do not move. Peek(0) is the next token and
  // Peek(1) the one after. A problem met by the copy is not kept, but comes up again when Next
  // gets there.
  Token Peek(int ahead = 0) {
    Scanner copy = *this;
    Token t = copy.Next();
    for (int i = 0; i < ahead; ++i) t = copy.Next();
    return t;
  }

  const std::string& Problem() const { return problem_; }

 private:
  // Gives '\0' past the end, so callers can test the following character without checking the
  // length.
  char At(size_t i) const { return i < s_.size() ? s_[i] : '\0'; }

  void Advance(size_t to) {
    for (; p_ < to && p_ < s_.size(); ++p_) {
      if (s_[p_] == '\n') ++line_;
    }
  }

  // Moves to the end of the text, so nothing more is scanned after a problem. The token keeps its
  // starting line, and the message therefore points to where the unclosed item opened.
  Token Bad(Token t, const char* problem) {
    t.kind = Kind::Bad;
    problem_ = problem;
    p_ = s_.size();
    return t;
  }

  // Expects p_ on the opening quote and leaves it just past the closing one. A backslash takes the
  // next character with it, so '\'' is read as one literal. A bare line end or the end of the text
  // is a failure.
  bool SkipQuoted(char quote) {
    ++p_;
    while (p_ < s_.size() && s_[p_] != quote) {
      if (s_[p_] == '\n') return false;
      if (s_[p_] == '\\') ++p_;
      ++p_;
    }
    if (p_ >= s_.size()) return false;
    ++p_;
    return true;
  }

  void SkipSpace() {
    while (p_ < s_.size()) {
      char c = s_[p_];
      if (c == '\n') {
        ++line_;
        ++p_;
      } else if (std::isspace(uint8_t(c))) {
        ++p_;
      } else if (c == '/' && At(p_ + 1) == '*') {
        size_t end = s_.find("*/", p_ + 2);
        // An unclosed comment swallows the rest of the text, and the caller then sees End.
        Advance(end == std::string::npos ? s_.size() : end + 2);
      } else if (c == '/' && At(p_ + 1) == '/') {
        while (p_ < s_.size() && s_[p_] != '\n') ++p_;
      } else {
        break;
      }
    }
  }

  const std::string& s_;
  size_t p_ = 0;
  int line_ = 1;
  std::string problem_;
};

std::string Trim(const std::string& text) {
  size_t a = 0, b = text.size();
  while (a < b && std::isspace(uint8_t(text[a]))) ++a;
  while (b > a && std::isspace(uint8_t(text[b - 1]))) --b;
  return text.substr(a, b - a);
}

bool IsSymbol(Kind kind) { return kind == Kind::Ident || kind == Kind::Char || kind == Kind::String; }

}  // namespace

// Stricter than the scanner's identifiers, which may hold '.' and '-': "add-expr" is one Ident
// token but is refused here, as are an empty text and a leading digit.
bool IsCIdentifier(const std::string& text) {
  if (text.empty() || std::isdigit(uint8_t(text[0]))) return false;
  for (char c : text) {
    if (!std::isalnum(uint8_t(c)) && c != '_') return false;
  }
  return true;
}

// Runs one scanner through the text in two loops: declarations up to the first "%%", then rules up
// to the second or the end. What was collected before an error stays in *source.
bool ReadGrammarSource(const std::string& path, GrammarSource* source, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    *error = "cannot be read";
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  const std::string text = buffer.str();
  Scanner scanner(text);
  auto fail = [&](int line, const std::string& message) {
    *error = "line " + std::to_string(line) + ": " + message;
    return false;
  };

  // Declarations: collect "IDENT "alias"" pairs of the token declarations.
  enum class Mode { Other, Tokens, Symbols } mode = Mode::Other;
  std::string lastIdent;
  for (;;) {
    Token t = scanner.Next();
    if (t.kind == Kind::Bad) return fail(t.line, scanner.Problem());
    if (t.kind == Kind::End) return fail(t.line, "no %% before the rules");
    if (t.kind == Kind::Directive) {
      if (t.text == "%%") break;
      // An alias belongs to a name in the same declaration, so a new directive drops the name
      // still waiting for one.
      lastIdent.clear();
      if (t.text == "%token" || t.text == "%left" || t.text == "%right" || t.text == "%nonassoc" ||
          t.text == "%precedence") {
        mode = Mode::Tokens;
      } else if (t.text == "%type" || t.text == "%nterm") {
        mode = Mode::Symbols;
      } else {
        mode = Mode::Other;
      }
      continue;
    }
    if (mode != Mode::Tokens) continue;
    if (t.kind == Kind::Ident) {
      lastIdent = t.text;
    } else if (t.kind == Kind::Int && !lastIdent.empty()) {
      return fail(t.line, "token " + lastIdent + " has an explicit number; lrpack numbers the named tokens from 257");
    } else if (t.kind == Kind::String && !lastIdent.empty()) {
      // For %token PLUS "+" the key is PLUS and the value is "+" with its quotes. Clearing the
      // name means a second string is not taken as its alias.
      source->aliasOf[lastIdent] = t.text;
      lastIdent.clear();
    } else if (t.kind != Kind::Angle) {
      // A type tag may stand between a name and its alias; anything else that reaches this branch
      // ends the pairing.
      lastIdent.clear();
    }
  }

  // Rules: "lhs: alternative | alternative ;", each alternative a list of
  // symbols ended by at most one action holding the rule's name.
  bool inRule = false;  // an alternative is being collected
  std::string lhs;
  SourceRule rule;
  bool hasAction = false;
  // Stores the alternative being collected, if there is one. Because it clears inRule, it can be
  // called again after a ';' without storing the rule twice.
  auto finish = [&]() {
    if (inRule) source->rules.push_back(rule);
    inRule = false;
  };
  // Each alternative becomes a rule of its own with the same lhs, so "a: b | c ;" gives two rules
  // for a.
  auto start = [&](int line) {
    rule = SourceRule();
    rule.lhs = lhs;
    rule.line = line;
    hasAction = false;
    inRule = true;
  };
  for (;;) {
    Token t = scanner.Next();
    if (t.kind == Kind::Bad) return fail(t.line, scanner.Problem());
    if (t.kind == Kind::End || (t.kind == Kind::Directive && t.text == "%%")) {
      finish();
      break;
    }
    if (t.kind == Kind::Ident) {
      Token next = scanner.Peek();
      // The ';' between rules is optional, so a name starts a new rule when a colon follows,
      // directly or after a [reference]. In "a: b c: d" the c ends the rule for a and begins its
      // own.
      bool isLhs = next.kind == Kind::Colon || (next.kind == Kind::Bracket && scanner.Peek(1).kind == Kind::Colon);
      if (isLhs) {
        finish();
        lhs = t.text;
        // Consumes the reference, if any, and the colon. The lookahead has already seen that
        // colon, so the loop ends.
        while (scanner.Next().kind != Kind::Colon) {
        }
        start(t.line);
        continue;
      }
    }
    if (t.kind == Kind::Pipe) {
      if (lhs.empty()) return fail(t.line, "'|' outside a rule");
      finish();
      start(t.line);
      continue;
    }
    if (t.kind == Kind::Semi) {
      finish();
      // Forgetting the lhs makes a '|' after the ';' an error; otherwise it would add an
      // alternative to a closed rule.
      lhs.clear();
      continue;
    }
    if (!inRule) return fail(t.line, "'" + t.text + "' outside a rule");
    if (IsSymbol(t.kind)) {
      // An action is known to be mid-rule only when something follows it, so the check is made at
      // the next symbol or action.
      if (hasAction) return fail(t.line, "mid-rule actions are not supported");
      rule.rhs.push_back(t.text);
    } else if (t.kind == Kind::Braced) {
      if (hasAction) return fail(t.line, "mid-rule actions are not supported");
      hasAction = true;
      std::string name = Trim(t.text);
      // Empty braces are accepted and leave the rule without a name.
      if (!name.empty() && !IsCIdentifier(name)) {
        return fail(t.line, "an action holds only the rule's name (a C identifier), not \"" + name + "\"");
      }
      rule.name = name;
    } else if (t.kind == Kind::Directive && t.text == "%empty") {
    } else if (t.kind == Kind::Directive && t.text == "%prec") {
      // The symbol is consumed here so that it does not end up in the rule's right-hand side.
      Token symbol = scanner.Next();
      if (!IsSymbol(symbol.kind)) return fail(symbol.line, "%prec without a symbol");
    } else if (t.kind == Kind::Bracket) {
      // a named reference of the symbol before it
    } else {
      return fail(t.line, "'" + t.text + "' is not supported in rules");
    }
  }
  return true;
}
