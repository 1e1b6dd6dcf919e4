/*
 * Reads bison's XML report in one forward pass and fills the symbol, rule and state tables.
 * Elements are handled as they open, and details such as a right-hand side symbol or a transition
 * go to the rule or state added last, so document order matters. A single flag collects bad
 * numbers and stops the loop, and the verdict is given after it.
 */
#include "Automaton.h"

#include <QFile>
#include <QXmlStreamReader>

namespace {

// Clears *ok on a missing or malformed number but never sets it, so one flag can gather failures
// over many calls. The value returned is then 0.
int IntAttribute(const QXmlStreamAttributes& attributes, const char* name, bool* ok) {
  bool good = false;
  int value = attributes.value(QLatin1String(name)).toInt(&good);
  if (!good) *ok = false;
  return value;
}

std::string Text(QStringView view) { return view.toString().toStdString(); }

}  // namespace

// Expects an empty automaton, because new entries are appended and their numbers are checked
// against the table sizes. When it returns false, entries read before the failure stay in place.
bool ReadAutomaton(const std::string& path, Automaton* automaton, std::string* error) {
  QFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::ReadOnly)) {
    *error = path + ": cannot be read";
    return false;
  }
  QXmlStreamReader xml(&file);
  bool ok = true;
  bool inRhs = false;
  bool sawReport = false;
  while (!xml.atEnd() && ok) {
    QXmlStreamReader::TokenType type = xml.readNext();
    if (type == QXmlStreamReader::EndElement && xml.name() == QLatin1String("rhs")) {
      inRhs = false;
      continue;
    }
    if (type != QXmlStreamReader::StartElement) continue;
    const QStringView name = xml.name();
    const QXmlStreamAttributes attributes = xml.attributes();
    if (name == QLatin1String("bison-xml-report")) {
      sawReport = true;
    } else if (name == QLatin1String("rule")) {
      XmlRule rule;
      rule.number = IntAttribute(attributes, "number", &ok);
      rule.useful = attributes.value(QLatin1String("usefulness")) == QLatin1String("useful");
      // Numbers must run 0, 1, 2 and so on, so that a rule's number is also its index. With two
      // rules stored, the next has to be number 2; states keep the same rule.
      if (rule.number != int(automaton->rules.size())) ok = false;
      automaton->rules.push_back(rule);
    } else if (name == QLatin1String("lhs") && !automaton->rules.empty()) {
      automaton->rules.back().lhs = xml.readElementText().toStdString();
    } else if (name == QLatin1String("rhs")) {
      // Symbol elements count as part of a rule only while this is set; the end of the rhs element
      // clears it.
      inRhs = true;
    } else if (name == QLatin1String("symbol") && inRhs && !automaton->rules.empty()) {
      automaton->rules.back().rhs.push_back(xml.readElementText().toStdString());
    } else if (name == QLatin1String("terminal") || name == QLatin1String("nonterminal")) {
      XmlSymbol symbol;
      symbol.terminal = name == QLatin1String("terminal");
      symbol.symbolNumber = IntAttribute(attributes, "symbol-number", &ok);
      // Nonterminals have no token number and keep the default of -1.
      if (symbol.terminal) symbol.tokenNumber = IntAttribute(attributes, "token-number", &ok);
      symbol.name = Text(attributes.value(QLatin1String("name")));
      // The default differs from that of rules: a symbol without this attribute counts as useful,
      // whereas a rule must say "useful" outright.
      symbol.useful = attributes.value(QLatin1String("usefulness")) != QLatin1String("useless-in-grammar");
      (symbol.terminal ? automaton->terminals : automaton->nonterminals).push_back(symbol);
    } else if (name == QLatin1String("state")) {
      XmlState state;
      state.number = IntAttribute(attributes, "number", &ok);
      if (state.number != int(automaton->states.size())) ok = false;
      automaton->states.push_back(state);
    } else if (name == QLatin1String("transition") && !automaton->states.empty()) {
      XmlTransition transition;
      transition.shift = attributes.value(QLatin1String("type")) == QLatin1String("shift");
      transition.symbol = Text(attributes.value(QLatin1String("symbol")));
      transition.state = IntAttribute(attributes, "state", &ok);
      automaton->states.back().transitions.push_back(transition);
    } else if (name == QLatin1String("error") && !automaton->states.empty()) {
      automaton->states.back().errors.push_back(Text(attributes.value(QLatin1String("symbol"))));
    } else if (name == QLatin1String("reduction") && !automaton->states.empty()) {
      XmlReduction reduction;
      reduction.symbol = Text(attributes.value(QLatin1String("symbol")));
      if (attributes.value(QLatin1String("rule")) == QLatin1String("accept")) {
        // Rule numbers start at 0, so -1 cannot be mistaken for a rule.
        reduction.rule = -1;
      } else {
        reduction.rule = IntAttribute(attributes, "rule", &ok);
      }
      reduction.enabled = attributes.value(QLatin1String("enabled")) != QLatin1String("false");
      automaton->states.back().reductions.push_back(reduction);
    }
  }
  // Malformed XML also ends the loop, so it is tested first to pass on the parser's own message.
  // The test after it catches well-formed XML that is some other document or lacks rules or
  // states.
  if (xml.hasError()) {
    *error = path + ": " + xml.errorString().toStdString();
    return false;
  }
  if (!ok || !sawReport || automaton->rules.empty() || automaton->states.empty()) {
    *error = path + ": not a bison XML report lrpack understands";
    return false;
  }
  return true;
}
