// lrpack: packs a bison automaton into the parse engine's eight tables.
//
//   lrpack <grammar.y> <automaton.xml> <Prefix> <out Tables.h> <out Tables.cpp>
//
// The automaton is bison's XML report of the grammar (bison --xml). The grammar
// file itself is read for the token aliases and the rule names (see
// docs/parsers.md). The packed tables are checked against the automaton for
// every state and symbol before anything is written; a failure writes nothing
// and exits with 1.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "Automaton.h"
#include "GrammarSource.h"

namespace {

// The engine's conventions (kit/parsing/YaccParse.h).
constexpr int kEndOfInput = 0;
constexpr int kErrorToken = 256;
constexpr int kFirstNamedToken = 257;
constexpr int kNoShifts = -1000;
constexpr int kConsultExceptions = -2;
constexpr int kExceptionsOpen = -1;
constexpr int kExceptionsClose = -2;
constexpr int kAccept = -1;
constexpr int kInt16Max = 32767;

struct Failure {
  std::string message;
};

[[noreturn]] void Fail(const std::string& message) { throw Failure{message}; }

// One state as the engine must see it.
struct StateModel {
  std::vector<std::pair<int, int>> shifts;  // (token, state), by token
  std::vector<std::pair<int, int>> gotos;   // (nonterminal, state)
  std::map<int, int> reductions;            // token -> rule, where not the default
  std::set<int> errors;                     // tokens that are errors despite the default
  int defaultRule = 0;                      // 0: error
  bool accepts = false;                     // accepts at end of input
  bool final = false;                       // bison's state after $end: never entered
  int check = kNoShifts;
};

struct Grammar {
  std::map<std::string, int> tokenOf;                    // bison name -> engine token
  std::map<std::string, int> nonterminalOf;              // bison name -> engine nonterminal (>= 1)
  std::vector<std::pair<std::string, int>> namedTokens;  // enum name, token
  std::vector<std::pair<std::string, int>> namedRules;   // enum name, rule
  std::vector<int> ruleLeft, ruleLength;
  std::vector<std::string> ruleText;
  std::vector<StateModel> states;
  int nonterminalCount = 0;  // including $accept (0)
};

struct Tables {
  std::vector<int> exceptions, actions, stateBase, gotoBase, check, defaults;
  int size = 0;
};

// ---- Grammar symbols ---------------------------------------------------------

int CharLiteralCode(const std::string& literal) {
  // 'c' or a C escape; the automaton prints the literal as written.
  std::string body = literal.substr(1, literal.size() - 2);
  if (body.size() == 1 && body[0] != '\\') return uint8_t(body[0]);
  if (body.size() == 2 && body[0] == '\\') {
    switch (body[1]) {
      case 'n':
        return '\n';
      case 't':
        return '\t';
      case 'r':
        return '\r';
      case 'v':
        return '\v';
      case 'f':
        return '\f';
      case 'b':
        return '\b';
      case 'a':
        return '\a';
      case '\\':
        return '\\';
      case '\'':
        return '\'';
      case '"':
        return '"';
      case '?':
        return '?';
      default:
        break;
    }
  }
  if (body.size() >= 2 && body[0] == '\\') {
    char* end = nullptr;
    long code = body[1] == 'x' ? std::strtol(body.c_str() + 2, &end, 16) : std::strtol(body.c_str() + 1, &end, 8);
    if (end && *end == '\0') return int(code);
  }
  return -1;
}

std::string RuleText(const XmlRule& rule) {
  std::string text = rule.lhs + ":";
  if (rule.rhs.empty()) text += " %empty";
  for (const std::string& symbol : rule.rhs) text += " " + symbol;
  return text;
}

Grammar BuildGrammar(const Automaton& automaton, const GrammarSource& source) {
  Grammar g;
  std::map<std::string, std::string> identOfAlias;
  for (const auto& [ident, alias] : source.aliasOf) identOfAlias[alias] = ident;

  // Terminals: $end 0, error 256, characters their codes, named ones from 257
  // in the order of declaration.
  std::vector<XmlSymbol> terminals = automaton.terminals;
  std::sort(terminals.begin(), terminals.end(),
            [](const XmlSymbol& a, const XmlSymbol& b) { return a.symbolNumber < b.symbolNumber; });
  int nextNamed = kFirstNamedToken;
  std::set<int> usedTokens;
  for (const XmlSymbol& t : terminals) {
    int token;
    if (t.name == "$end") {
      token = kEndOfInput;
    } else if (t.name == "error") {
      token = kErrorToken;
    } else if (t.name == "$undefined" || t.name == "YYUNDEF") {
      continue;
    } else if (t.name.size() >= 3 && t.name.front() == '\'') {
      token = CharLiteralCode(t.name);
      if (token <= 0 || token > 255 || token != t.tokenNumber) {
        Fail("character token " + t.name +
             " is not a character code 1..255 "
             "(api.token.raw is not supported)");
      }
    } else {
      token = nextNamed++;
      std::string ident = t.name;
      if (t.name.front() == '"') {
        auto it = identOfAlias.find(t.name);
        if (it == identOfAlias.end()) Fail("token " + t.name + " has no identifier");
        ident = it->second;
      }
      if (!IsCIdentifier(ident)) Fail("token name " + ident + " is not a C identifier");
      g.namedTokens.emplace_back(ident, token);
    }
    if (!usedTokens.insert(token).second) Fail("token " + t.name + " has a number already used");
    g.tokenOf[t.name] = token;
  }
  if (!g.tokenOf.count("$end") || !g.tokenOf.count("error")) Fail("the automaton lacks $end or error");
  if (nextNamed - 1 > kInt16Max) Fail("too many tokens");

  // Nonterminals: $accept 0, the others from 1 in bison's order.
  std::vector<XmlSymbol> nonterminals = automaton.nonterminals;
  std::sort(nonterminals.begin(), nonterminals.end(),
            [](const XmlSymbol& a, const XmlSymbol& b) { return a.symbolNumber < b.symbolNumber; });
  if (nonterminals.empty() || nonterminals.front().name != "$accept") Fail("no $accept symbol");
  for (size_t i = 0; i < nonterminals.size(); ++i) {
    if (!nonterminals[i].useful) Fail("nonterminal " + nonterminals[i].name + " is useless");
    g.nonterminalOf[nonterminals[i].name] = int(i);
  }
  g.nonterminalCount = int(nonterminals.size());
  // Minus a nonterminal must never read as the check entry of state 0.
  if (g.nonterminalCount >= -kNoShifts) Fail("too many nonterminals");

  // Rules, checked one by one against the grammar file so that the names
  // written there are those of bison's rule numbers.
  const std::vector<XmlRule>& rules = automaton.rules;
  if (rules.size() != source.rules.size() + 1) {
    Fail("the grammar file has " + std::to_string(source.rules.size()) + " rules, the automaton " +
         std::to_string(rules.size() - 1));
  }
  if (rules.size() > size_t(kInt16Max)) Fail("too many rules");
  std::set<std::string> names;
  for (size_t r = 0; r < rules.size(); ++r) {
    const XmlRule& rule = rules[r];
    if (!rule.useful) Fail("rule " + RuleText(rule) + " is useless");
    if (!g.nonterminalOf.count(rule.lhs)) Fail("rule " + std::to_string(r) + " has no known left side");
    for (const std::string& symbol : rule.rhs) {
      if (!g.tokenOf.count(symbol) && !g.nonterminalOf.count(symbol)) {
        Fail("rule " + RuleText(rule) + " uses unknown symbol " + symbol);
      }
    }
    g.ruleLeft.push_back(g.nonterminalOf[rule.lhs]);
    g.ruleLength.push_back(int(rule.rhs.size()));
    g.ruleText.push_back(RuleText(rule));
    if (r == 0) continue;
    const SourceRule& written = source.rules[r - 1];
    std::vector<std::string> rhs;
    for (const std::string& symbol : written.rhs) {
      auto alias = source.aliasOf.find(symbol);
      rhs.push_back(alias == source.aliasOf.end() ? symbol : alias->second);
    }
    if (written.lhs != rule.lhs || rhs != rule.rhs) {
      Fail("line " + std::to_string(written.line) + ": rule " + std::to_string(r) + " is read as \"" + written.lhs +
           ": ...\" but bison has \"" + RuleText(rule) + "\"");
    }
    if (!written.name.empty()) {
      if (!names.insert(written.name).second) {
        Fail("line " + std::to_string(written.line) + ": rule name " + written.name + " is used twice");
      }
      g.namedRules.emplace_back(written.name, int(r));
    }
  }

  // States.
  const size_t stateCount = automaton.states.size();
  if (stateCount > size_t(kInt16Max)) Fail("too many states");
  g.states.resize(stateCount);
  std::vector<std::string> accessedBy(stateCount);
  auto checkTarget = [&](int target, const std::string& symbol) {
    if (target <= 0 || size_t(target) >= stateCount) Fail("transition to a state out of range");
    if (!accessedBy[target].empty() && accessedBy[target] != symbol) {
      Fail("state " + std::to_string(target) + " is entered by two symbols");
    }
    accessedBy[target] = symbol;
  };
  for (const XmlState& xs : automaton.states) {
    StateModel& s = g.states[xs.number];
    for (const XmlTransition& t : xs.transitions) {
      checkTarget(t.state, t.symbol);
      if (t.shift) {
        if (!g.tokenOf.count(t.symbol)) Fail("shift on unknown terminal " + t.symbol);
        if (t.symbol == "$end") {
          s.accepts = true;
          g.states[t.state].final = true;
        } else {
          s.shifts.emplace_back(g.tokenOf[t.symbol], t.state);
        }
      } else {
        if (!g.nonterminalOf.count(t.symbol)) Fail("goto on unknown nonterminal " + t.symbol);
        s.gotos.emplace_back(g.nonterminalOf[t.symbol], t.state);
      }
    }
    std::sort(s.shifts.begin(), s.shifts.end());
  }
  for (const XmlState& xs : automaton.states) {
    StateModel& s = g.states[xs.number];
    if (xs.number == 0 || s.final) {
      s.check = kNoShifts;
    } else if (accessedBy[xs.number].empty()) {
      Fail("state " + std::to_string(xs.number) + " is never entered");
    } else if (g.tokenOf.count(accessedBy[xs.number])) {
      s.check = g.tokenOf[accessedBy[xs.number]];
    } else {
      s.check = -g.nonterminalOf[accessedBy[xs.number]];
    }
    if (s.final) continue;  // its only action is bison's "accept"
    for (const XmlReduction& red : xs.reductions) {
      if (!red.enabled) continue;
      if (red.rule <= 0 || size_t(red.rule) >= rules.size()) Fail("reduction by a rule out of range");
      if (red.symbol == "$default") {
        s.defaultRule = red.rule;
      } else if (g.tokenOf.count(red.symbol)) {
        s.reductions[g.tokenOf[red.symbol]] = red.rule;
      } else {
        Fail("reduction on unknown terminal " + red.symbol);
      }
    }
    for (const std::string& symbol : xs.errors) {
      if (!g.tokenOf.count(symbol)) Fail("error on unknown terminal " + symbol);
      s.errors.insert(g.tokenOf[symbol]);
    }
    // Entries that only repeat the default are left out.
    for (auto it = s.reductions.begin(); it != s.reductions.end();) {
      it = it->second == s.defaultRule ? s.reductions.erase(it) : std::next(it);
    }
    if (s.defaultRule == 0) s.errors.clear();
  }
  return g;
}

// ---- Packing ---------------------------------------------------------------

class ActionTable {
 public:
  bool Free(long index) const { return index >= 0 && (size_t(index) >= slots_.size() || slots_[index] < 0); }
  void Put(int index, int state) {
    if (size_t(index) >= slots_.size()) slots_.resize(index + 1, -1);
    slots_[index] = state;
  }
  std::vector<int> Finish() const {
    std::vector<int> out = slots_;
    for (int& slot : out) {
      if (slot < 0) slot = 0;  // state 0: its check entry matches no symbol
    }
    if (out.empty()) out.push_back(0);
    return out;
  }

 private:
  std::vector<int> slots_;  // -1: free
};

Tables Pack(const Grammar& g) {
  Tables t;
  const int stateCount = int(g.states.size());
  ActionTable actions;
  t.stateBase.assign(stateCount, kNoShifts);
  t.gotoBase.assign(g.nonterminalCount, 0);

  // Shift rows, largest first. A row is read back from its base alone (slot
  // base + token holds a state entered by that token), so every distinct row
  // needs a base of its own; equal rows share one.
  std::vector<int> order;
  for (int s = 0; s < stateCount; ++s) {
    if (!g.states[s].shifts.empty()) order.push_back(s);
  }
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return g.states[a].shifts.size() > g.states[b].shifts.size(); });
  std::set<int> usedBases;
  std::map<std::vector<std::pair<int, int>>, int> baseOfRow;
  for (int s : order) {
    const auto& row = g.states[s].shifts;
    auto same = baseOfRow.find(row);
    if (same != baseOfRow.end()) {
      t.stateBase[s] = same->second;
      continue;
    }
    int base = std::max(kNoShifts + 1, -row.front().first);
    for (;; ++base) {
      if (usedBases.count(base)) continue;
      bool fits = true;
      for (const auto& [token, target] : row) {
        if (!actions.Free(long(base) + token)) {
          fits = false;
          break;
        }
      }
      if (fits) break;
    }
    for (const auto& [token, target] : row) actions.Put(base + token, target);
    usedBases.insert(base);
    baseOfRow[row] = base;
    t.stateBase[s] = base;
  }

  // Goto columns: the commonest target is the default, held at the base; the
  // others at base + state + 1, where only this column looks for a state
  // entered by its nonterminal.
  struct Column {
    int nonterminal;
    int defaultTarget;
    std::vector<std::pair<int, int>> entries;  // (from state, target)
  };
  std::vector<Column> columns;
  for (int a = 1; a < g.nonterminalCount; ++a) {
    std::map<int, int> uses;
    std::vector<std::pair<int, int>> all;
    for (int s = 0; s < stateCount; ++s) {
      for (const auto& [nonterminal, target] : g.states[s].gotos) {
        if (nonterminal == a) {
          all.emplace_back(s, target);
          ++uses[target];
        }
      }
    }
    if (all.empty()) continue;
    Column column{a, 0, {}};
    int best = -1;
    for (const auto& [target, count] : uses) {
      if (count > best) {
        best = count;
        column.defaultTarget = target;
      }
    }
    for (const auto& entry : all) {
      if (entry.second != column.defaultTarget) column.entries.push_back(entry);
    }
    columns.push_back(column);
  }
  std::stable_sort(columns.begin(), columns.end(),
                   [](const Column& a, const Column& b) { return a.entries.size() > b.entries.size(); });
  for (const Column& column : columns) {
    int base = 0;
    for (;; ++base) {
      if (!actions.Free(base)) continue;
      bool fits = true;
      for (const auto& [from, target] : column.entries) {
        if (!actions.Free(long(base) + from + 1)) {
          fits = false;
          break;
        }
      }
      if (fits) break;
    }
    actions.Put(base, column.defaultTarget);
    for (const auto& [from, target] : column.entries) actions.Put(base + from + 1, target);
    t.gotoBase[column.nonterminal] = base;
  }
  t.actions = actions.Finish();
  t.size = int(t.actions.size());
  if (t.size > kInt16Max) Fail("the action table is too large");

  // Checks, defaults and exception lists.
  t.check.resize(stateCount);
  t.defaults.resize(stateCount);
  for (int s = 0; s < stateCount; ++s) {
    const StateModel& m = g.states[s];
    t.check[s] = m.check;
    if (!m.accepts && m.reductions.empty() && m.errors.empty()) {
      t.defaults[s] = m.defaultRule;
      continue;
    }
    t.defaults[s] = kConsultExceptions;
    t.exceptions.insert(t.exceptions.end(), {kExceptionsOpen, s});
    if (m.accepts) t.exceptions.insert(t.exceptions.end(), {kEndOfInput, kAccept});
    for (const auto& [token, rule] : m.reductions) t.exceptions.insert(t.exceptions.end(), {token, rule});
    for (int token : m.errors) t.exceptions.insert(t.exceptions.end(), {token, 0});
    t.exceptions.insert(t.exceptions.end(), {kExceptionsClose, m.defaultRule});
  }
  if (t.exceptions.empty()) t.exceptions = {kExceptionsClose, 0};
  for (int base : t.stateBase) {
    if (base > kInt16Max) Fail("a state base is out of range");
  }
  return t;
}

// ---- Checking the packed tables against the automaton --------------------------

// The engine's own lookups, on the packed arrays.
int ShiftState(const Tables& t, int state, int token) {
  int base = t.stateBase[state];
  if (base <= kNoShifts) return -1;
  long index = long(base) + token;
  if (index < 0 || index >= t.size) return -1;
  int next = t.actions[index];
  return t.check[next] == token ? next : -1;
}

int GotoState(const Tables& t, int state, int nonterminal) {
  int base = t.gotoBase[nonterminal];
  long index = long(base) + state + 1;
  if (index >= 0 && index < t.size && t.check[t.actions[index]] == -nonterminal) {
    return t.actions[index];
  }
  return t.actions[base];
}

// Where the exception pairs of a state begin (after its (-1, state) pair).
size_t ExceptionsOf(const Tables& t, int state) {
  size_t i = 0;
  while (!(t.exceptions[i] == kExceptionsOpen && t.exceptions[i + 1] == state)) i += 2;
  return i + 2;
}

int Reduction(const Tables& t, int state, size_t exceptions, int token) {
  int rule = t.defaults[state];
  if (rule != kConsultExceptions) return rule;
  size_t i = exceptions;
  for (; t.exceptions[i] >= 0 && t.exceptions[i] != token; i += 2) {
  }
  return t.exceptions[i + 1];
}

void Verify(const Grammar& g, const Tables& t) {
  std::vector<int> tokens;
  for (const auto& [name, token] : g.tokenOf) tokens.push_back(token);
  for (int s = 0; s < int(g.states.size()); ++s) {
    const StateModel& m = g.states[s];
    if (m.final) continue;
    const size_t exceptions = t.defaults[s] == kConsultExceptions ? ExceptionsOf(t, s) : 0;
    auto where = [&](int token) { return "state " + std::to_string(s) + ", token " + std::to_string(token); };
    for (int token : tokens) {
      int shiftTo = -1;
      for (const auto& [shifted, target] : m.shifts) {
        if (shifted == token) shiftTo = target;
      }
      if (ShiftState(t, s, token) != shiftTo) Fail("packing fault (shift) at " + where(token));
      if (shiftTo >= 0 || token == kErrorToken) continue;
      int expected;
      if (token == kEndOfInput && m.accepts) {
        expected = kAccept;
      } else if (m.reductions.count(token)) {
        expected = m.reductions.at(token);
      } else if (m.errors.count(token)) {
        expected = 0;
      } else {
        expected = m.defaultRule;
      }
      if (Reduction(t, s, exceptions, token) != expected) Fail("packing fault (reduction) at " + where(token));
    }
    for (const auto& [nonterminal, target] : m.gotos) {
      if (GotoState(t, s, nonterminal) != target) {
        Fail("packing fault (goto) at state " + std::to_string(s));
      }
    }
  }
}

// ---- Output ------------------------------------------------------------------

std::string CString(const std::string& text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

void WriteArray(std::ostream& out, const char* name, const std::vector<int>& values) {
  out << "const int16_t " << name << "[" << values.size() << "] = {";
  for (size_t i = 0; i < values.size(); ++i) {
    out << (i % 12 == 0 ? "\n    " : " ") << values[i] << ",";
  }
  out << "\n};\n";
}

std::string BaseName(const std::string& path) {
  size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Leaves a file that already holds the text alone, so that an edit of the
// grammar that changes no table recompiles nothing.
void WriteFile(const std::string& path, const std::string& text) {
  {
    std::ifstream in(path, std::ios::binary);
    std::stringstream old;
    old << in.rdbuf();
    if (in && old.str() == text) return;
  }
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  if (!out) Fail(path + ": cannot be written");
}

std::string Header(const Grammar& g, const Tables& t, const std::string& prefix, const std::string& grammarName) {
  std::ostringstream out;
  out << "// Generated by lrpack from " << grammarName << "; do not edit.\n"
      << "//\n"
      << "// The parse tables of the grammar for YaccParse. Run it with\n"
      << "//   YaccParse(run, &g" << prefix << "Tables, " << prefix << "LoadTables, lexer, reporter, action)\n"
      << "// The action is a switch over the rule numbers below. A rule is named by\n"
      << "// writing its name as the rule's action in the grammar file,\n"
      << "//   point : '[' NUMBER ',' NUMBER ']'   { Point }\n"
      << "// which gives k" << prefix << "RulePoint; rules without a name have no constant.\n"
      << "// Tokens: 0 end of input, 256 error, characters their codes, named tokens\n"
      << "// from 257 in their order of declaration (k" << prefix << "Token<NAME>).\n"
      << "#pragma once\n\n"
      << "#include <cstdint>\n\n"
      << "#include \"kit/parsing/YaccParse.h\"\n\n"
      << "enum : int32_t {\n"
      << "  k" << prefix << "TokenEnd = " << kEndOfInput << ",\n"
      << "  k" << prefix << "TokenError = " << kErrorToken << ",\n";
  for (const auto& [name, token] : g.namedTokens) {
    out << "  k" << prefix << "Token" << name << " = " << token << ",\n";
  }
  out << "};\n\n"
      << "// Rule numbers, each with its rule.\n"
      << "enum : int32_t {\n";
  for (const auto& [name, rule] : g.namedRules) {
    out << "  k" << prefix << "Rule" << name << " = " << rule << ",  // " << g.ruleText[rule] << "\n";
  }
  out << "};\n\n"
      << "constexpr int32_t k" << prefix << "RuleCount = " << g.ruleLeft.size() << ";  // rules 0 ($accept) to "
      << g.ruleLeft.size() - 1 << "\n"
      << "constexpr int32_t k" << prefix << "StateCount = " << g.states.size() << ";\n"
      << "constexpr int32_t k" << prefix << "NonterminalCount = " << g.nonterminalCount << ";  // 0 ($accept) to "
      << g.nonterminalCount - 1 << "\n"
      << "constexpr int32_t k" << prefix << "TableSize = " << t.size << ";\n\n"
      << "// The table set, empty until the first parse loads it.\n"
      << "extern YaccTables g" << prefix << "Tables;\n"
      << "// The loader to give YaccParse: fills any table set with this grammar's tables.\n"
      << "void " << prefix << "LoadTables(const int16_t** tables, int32_t* tableSize, int32_t* ruleCount);\n"
      << "// The text of each rule (\"lhs: symbols\"), by rule number.\n"
      << "extern const char* const g" << prefix << "RuleText[k" << prefix << "RuleCount];\n";
  return out.str();
}

std::string Source(const Grammar& g, const Tables& t, const std::string& prefix, const std::string& grammarName) {
  std::ostringstream out;
  out << "// Generated by lrpack from " << grammarName << "; do not edit.\n"
      << "#include \"" << prefix << "Tables.h\"\n\n"
      << "namespace {\n\n";
  WriteArray(out, "kExceptions", t.exceptions);
  WriteArray(out, "kActions", t.actions);
  WriteArray(out, "kStateBase", t.stateBase);
  WriteArray(out, "kGotoBase", t.gotoBase);
  WriteArray(out, "kRuleLeft", g.ruleLeft);
  WriteArray(out, "kRuleLength", g.ruleLength);
  WriteArray(out, "kCheck", t.check);
  WriteArray(out, "kDefault", t.defaults);
  out << "\n}  // namespace\n\n"
      << "YaccTables g" << prefix << "Tables = {};\n\n"
      << "void " << prefix << "LoadTables(const int16_t** tables, int32_t* tableSize, int32_t* ruleCount) {\n"
      << "  tables[kYaccExceptions] = kExceptions;\n"
      << "  tables[kYaccActions] = kActions;\n"
      << "  tables[kYaccStateBase] = kStateBase;\n"
      << "  tables[kYaccGotoBase] = kGotoBase;\n"
      << "  tables[kYaccRuleLeft] = kRuleLeft;\n"
      << "  tables[kYaccRuleLength] = kRuleLength;\n"
      << "  tables[kYaccCheck] = kCheck;\n"
      << "  tables[kYaccDefault] = kDefault;\n"
      << "  *tableSize = k" << prefix << "TableSize;\n"
      << "  *ruleCount = k" << prefix << "RuleCount;\n"
      << "}\n\n"
      << "const char* const g" << prefix << "RuleText[k" << prefix << "RuleCount] = {\n";
  for (const std::string& text : g.ruleText) out << "    " << CString(text) << ",\n";
  out << "};\n";
  return out.str();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: lrpack <grammar.y> <automaton.xml> <Prefix> <out.h> <out.cpp>\n");
    return 2;
  }
  const std::string grammarPath = argv[1], xmlPath = argv[2], prefix = argv[3];
  try {
    if (!IsCIdentifier(prefix)) Fail("the prefix " + prefix + " is not a C identifier");
    std::string error;
    GrammarSource source;
    if (!ReadGrammarSource(grammarPath, &source, &error)) Fail(error);
    Automaton automaton;
    if (!ReadAutomaton(xmlPath, &automaton, &error)) Fail(error);
    Grammar grammar = BuildGrammar(automaton, source);
    Tables tables = Pack(grammar);
    Verify(grammar, tables);
    const std::string name = BaseName(grammarPath);
    WriteFile(argv[4], Header(grammar, tables, prefix, name));
    WriteFile(argv[5], Source(grammar, tables, prefix, name));
  } catch (const Failure& failure) {
    std::fprintf(stderr, "lrpack: %s: %s\n", grammarPath.c_str(), failure.message.c_str());
    return 1;
  }
  return 0;
}
