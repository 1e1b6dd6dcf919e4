// What lrpack needs from a grammar's bison file itself: the string aliases of
// the tokens (the automaton names an aliased token by its alias only) and the
// rules in order, each with the rule name written as its action ("{ Name }").
#pragma once

#include <map>
#include <string>
#include <vector>

struct SourceRule {
  std::string lhs;
  std::vector<std::string> rhs;  // symbols as written: identifiers, 'c', "alias"
  std::string name;              // empty when the rule has no action
  int line = 0;
};

struct GrammarSource {
  std::map<std::string, std::string> aliasOf;  // token identifier -> "alias" (quotes kept)
  std::vector<SourceRule> rules;               // in bison's order, rule 1 first
};

// Reads the declarations (for aliases) and the rules of a bison grammar.
// False with a message "line N: ..." for what lrpack does not accept:
// explicit token numbers, actions other than a rule name, mid-rule actions and
// GLR directives.
bool ReadGrammarSource(const std::string& path, GrammarSource* source, std::string* error);

// True for a C identifier.
bool IsCIdentifier(const std::string& text);
