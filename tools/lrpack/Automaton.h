// The parts of bison's XML report (bison --xml) that lrpack packs: symbols,
// rules and the LR automaton's actions.
#pragma once

#include <string>
#include <vector>

struct XmlSymbol {
  int symbolNumber = 0;
  int tokenNumber = -1;  // terminals only
  std::string name;      // as bison prints it: ident, 'c', "alias", $end, error
  bool terminal = false;
  bool useful = true;
};

struct XmlRule {
  int number = 0;
  std::string lhs;
  std::vector<std::string> rhs;
  bool useful = true;
};

struct XmlTransition {
  bool shift = false;  // else a goto
  std::string symbol;
  int state = 0;
};

struct XmlReduction {
  std::string symbol;  // a terminal or "$default"
  int rule = 0;        // -1 for "accept"
  bool enabled = true;
};

struct XmlState {
  int number = 0;
  std::vector<XmlTransition> transitions;
  std::vector<std::string> errors;  // terminals made errors by %nonassoc
  std::vector<XmlReduction> reductions;
};

struct Automaton {
  std::vector<XmlSymbol> terminals;
  std::vector<XmlSymbol> nonterminals;
  std::vector<XmlRule> rules;    // by number
  std::vector<XmlState> states;  // by number
};

// False with a message when the file cannot be read or is not a bison report.
bool ReadAutomaton(const std::string& path, Automaton* automaton, std::string* error);
