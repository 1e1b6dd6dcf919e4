#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestBlocksTables.h"
#include "TestExprTables.h"
#include "TestRecordsTables.h"
#include "board/database/parsing/YaccParse.h"
#include "kit/FailureFrames.h"
#include "platform/core/Memory.h"
#include "platform/testing/Testing.h"

namespace {

// ---- A scripted lexer, error reporter and the expression grammar's actions ----

struct Lexeme {
  int32_t token;
  int32_t value;
};

std::vector<Lexeme> gInput;
size_t gNext = 0;
int32_t gEndToken = 0;  // returned once the input is used up
int32_t gLexerCalls = 0;
std::vector<std::string> gMessages;

int32_t ScriptedLexer() {
  ++gLexerCalls;
  if (gNext >= gInput.size()) {
    gYaccLexValue = 0;
    return gEndToken;
  }
  gYaccLexValue = gInput[gNext].value;
  return gInput[gNext++].token;
}

void CollectMessage(const char* message) { gMessages.push_back(message); }

// Digits make NUMBER tokens; any other character but a blank is its own token,
// with the value 1000 + its code so that an action can tell it.
std::vector<Lexeme> ExprInput(const std::string& text) {
  std::vector<Lexeme> out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    if (std::isdigit(uint8_t(text[i]))) {
      int32_t value = 0;
      while (i < text.size() && std::isdigit(uint8_t(text[i])))
        value = value * 10 + (text[i++] - '0');
      --i;
      out.push_back({kTestExprTokenNUMBER, value});
    } else {
      out.push_back({uint8_t(text[i]), 1000 + uint8_t(text[i])});
    }
  }
  return out;
}

struct ExprRun {
  std::vector<std::string> lines;  // each line's value, "error" for a recovered one
  std::vector<int32_t> rules;      // reductions in order
  int32_t abortRule = -1;
  int32_t abortCode = 0;
  bool firstValueSeen = true;  // gYaccValue held the first symbol's value on entry
  int32_t emptyRuleValue = -1;
  int32_t belowEmptyRule = -1;
  int32_t blocksDuringParse = -1;
};
ExprRun gRun;

int32_t ExprAction(int32_t* v, int32_t rule) {
  gRun.rules.push_back(rule);
  gRun.blocksDuringParse = MemPoolBlockCount(gApplicationZone);
  if (rule == gRun.abortRule) return gRun.abortCode;
  // The rule lengths come from the packed tables themselves, whichever
  // YaccTables record the test parses with.
  if (gTestExprTables.table[kYaccRuleLength] == nullptr) {
    TestExprLoadTables(gTestExprTables.table, &gTestExprTables.size, &gTestExprTables.ruleCount);
  }
  int32_t length = gTestExprTables.table[kYaccRuleLength][rule];
  if (length > 0 && gYaccValue != v[1 - length]) gRun.firstValueSeen = false;
  switch (rule) {
    case kTestExprRuleListEmpty:
      gRun.emptyRuleValue = gYaccValue;
      gRun.belowEmptyRule = v[0];
      break;
    case kTestExprRuleLine:
      gRun.lines.push_back(std::to_string(v[-1]));
      break;
    case kTestExprRuleLineError:
      gRun.lines.push_back("error");
      break;
    case kTestExprRuleAdd:
      gYaccValue = v[-2] + v[0];
      break;
    case kTestExprRuleSubtract:
      gYaccValue = v[-2] - v[0];
      break;
    case kTestExprRuleMultiply:
      gYaccValue = v[-2] * v[0];
      break;
    case kTestExprRuleDivide:
      gYaccValue = v[0] ? v[-2] / v[0] : 0;
      break;
    case kTestExprRuleLess:
      gYaccValue = v[-2] < v[0];
      break;
    case kTestExprRuleParenthesis:
      gYaccValue = v[-1];
      break;
    default:
      break;
  }
  return 0;
}

class YaccParseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gInput.clear();
    gNext = 0;
    gEndToken = 0;
    gLexerCalls = 0;
    gMessages.clear();
    gRun = ExprRun();
    blocksBefore_ = MemPoolBlockCount(gApplicationZone);
  }
  // Whatever the outcome, the stacks are gone.
  void TearDown() override { EXPECT_EQ(MemPoolBlockCount(gApplicationZone), blocksBefore_); }

  int32_t RunExpr(const std::string& text, bool withReporter = true, bool withAction = true) {
    gInput = ExprInput(text);
    gNext = 0;
    return YaccParse(&gTestExprTables, TestExprLoadTables, ScriptedLexer,
                     withReporter ? CollectMessage : nullptr, withAction ? ExprAction : nullptr);
  }

  int32_t blocksBefore_ = 0;
};

std::string Nested(int depth) {
  return std::string(size_t(depth), '(') + "1" + std::string(size_t(depth), ')') + ";";
}

TEST_F(YaccParseTest, ActionsGiveTheValuesOfAcceptedInput) {
  struct Case {
    const char* input;
    std::vector<std::string> lines;
  } cases[] = {
      {"1+2*3;", {"7"}},
      {"(1+2)*3; 8-2-1;", {"9", "5"}},  // precedence and left association
      {"12/4; 2<3; 3<2;", {"3", "1", "0"}},
      {"((7));", {"7"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    gRun = ExprRun();
    gMessages.clear();
    EXPECT_EQ(RunExpr(c.input), 0);
    EXPECT_EQ(gRun.lines, c.lines);
    EXPECT_TRUE(gRun.firstValueSeen);
    EXPECT_TRUE(gMessages.empty());
    EXPECT_EQ(gYaccErrorCount, 0);
  }
}

TEST_F(YaccParseTest, EmptyInputIsAcceptedWithoutAShift) {
  gYaccValue = 77;  // the caller's current value goes with state 0
  EXPECT_EQ(RunExpr(""), 0);
  EXPECT_EQ(gRun.rules, std::vector<int32_t>{kTestExprRuleListEmpty});
  EXPECT_EQ(gLexerCalls, 1);
  EXPECT_EQ(gRun.belowEmptyRule, 77);
  EXPECT_EQ(gRun.emptyRuleValue, 0);  // an empty rule starts from 0
}

TEST_F(YaccParseTest, ErrorsAreReportedAgainOnlyAfterThreeShifts) {
  struct Case {
    const char* input;
    int reported;
    int32_t result;
    std::vector<std::string> lines;
  } cases[] = {
      // ')' is an error; ';' '(' are shifted, so the next ')' stays silent.
      {"); (); 2;", 1, 0, {"error", "error", "2"}},
      // ';' '(' '(' are three shifts: the next error is reported.
      {"); ((); 2;", 2, 0, {"error", "error", "2"}},
      {"1<2<3; 4;", 1, 0, {"error", "4"}},  // a non-associative operator
      {"1; )2; 5;", 1, 0, {"1", "error", "5"}},
      {")1;", 1, 0, {"error"}},  // tokens are dropped until one fits
      // An error while the lookahead is end of input gives up.
      {"1+", 1, 1, {}},
      {")", 1, 1, {}},
      {"); 1+)", 2, 1, {"error"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    gRun = ExprRun();
    gMessages.clear();
    EXPECT_EQ(RunExpr(c.input), c.result);
    EXPECT_EQ(gRun.lines, c.lines);
    EXPECT_EQ(gMessages, std::vector<std::string>(size_t(c.reported), "syntax error"));
    EXPECT_EQ(gYaccErrorCount, c.reported);
  }
}

TEST_F(YaccParseTest, MoreThan200StackedStatesOverflow) {
  // States 0 and "list", one per '(', then NUMBER's (later the expression's)
  // and the ')' state: 196 parentheses need exactly 200 entries.
  EXPECT_EQ(RunExpr(Nested(196)), 0);
  EXPECT_EQ(gRun.lines, std::vector<std::string>{"1"});
  EXPECT_TRUE(gMessages.empty());

  EXPECT_EQ(RunExpr(Nested(197)), 1);
  EXPECT_EQ(gMessages, std::vector<std::string>{"pcyacc internal stack overflow"});
  EXPECT_EQ(gYaccErrorCount, 0);
}

TEST_F(YaccParseTest, ReporterAndActionMayBeAbsent) {
  EXPECT_EQ(RunExpr("1+2;", false, false), 0);
  EXPECT_EQ(RunExpr("); 3;", false, false), 0);
  EXPECT_EQ(gYaccErrorCount, 1);
  EXPECT_EQ(RunExpr("1+", false, false), 1);
  EXPECT_EQ(RunExpr(Nested(300), false, false), 1);
  EXPECT_TRUE(gMessages.empty());
  EXPECT_TRUE(gRun.rules.empty());
}

TEST_F(YaccParseTest, NonzeroActionResultEndsTheParse) {
  for (int32_t code : {42, -5}) {
    SCOPED_TRACE(code);
    gRun = ExprRun();
    gRun.abortRule = kTestExprRuleMultiply;
    gRun.abortCode = code;
    EXPECT_EQ(RunExpr("1+2*3; 4;"), code);
    EXPECT_EQ(gRun.rules.back(), kTestExprRuleMultiply);
    EXPECT_TRUE(gRun.lines.empty());
    EXPECT_EQ(gNext, 5u);  // nothing is read after the aborting reduction's lookahead
  }
}

TEST_F(YaccParseTest, StacksComeFromTheApplicationZone) {
  EXPECT_EQ(RunExpr("1;"), 0);
  EXPECT_EQ(gRun.blocksDuringParse, blocksBefore_ + 2);
}

int32_t RaisingAction(int32_t*, int32_t rule) {
  if (rule == kTestExprRuleAdd) RaiseFailure(kErrNoMemory);
  return 0;
}

TEST_F(YaccParseTest, StacksAreFreedWhenAnActionRaisesAFailure) {
  ArmFailureFrame([] {});  // the frame pool's own block is not the parse's
  blocksBefore_ = MemPoolBlockCount(gApplicationZone);
  gInput = ExprInput("1+2;");
  int32_t result = -1;
  OSErr code = ArmFailureFrame([&] {
    result = YaccParse(&gTestExprTables, TestExprLoadTables, ScriptedLexer, CollectMessage,
                       RaisingAction);
  });
  EXPECT_EQ(code, kErrNoMemory);
  EXPECT_EQ(result, -1);  // the parse never returned; TearDown checks the stacks went
}

TEST_F(YaccParseTest, StacksThatCannotBeHadGiveUp) {
  for (int32_t after : {0, 1}) {  // the first or the second stack fails
    SCOPED_TRACE(after);
    gLexerCalls = 0;
    testing_platform::FailingAllocation fail(after);
    EXPECT_EQ(RunExpr("1;"), 1);
    EXPECT_EQ(gLexerCalls, 0);
  }
}

int gLoads = 0;
void CountingLoader(const int16_t** tables, int32_t* size, int32_t* rules) {
  ++gLoads;
  TestExprLoadTables(tables, size, rules);
}
void EmptyLoader(const int16_t**, int32_t*, int32_t*) { ++gLoads; }

TEST_F(YaccParseTest, LoaderIsCalledOnlyWhileATableIsMissing) {
  YaccTables tables = {};
  gLoads = 0;
  auto parse = [&](YaccLoader loader) {
    gInput = ExprInput("6;");
    gNext = 0;
    return YaccParse(&tables, loader, ScriptedLexer, CollectMessage, ExprAction);
  };
  EXPECT_EQ(parse(CountingLoader), 0);
  EXPECT_EQ(gLoads, 1);
  EXPECT_EQ(tables.size, kTestExprTableSize);
  EXPECT_EQ(tables.ruleCount, kTestExprRuleCount);
  EXPECT_EQ(parse(CountingLoader), 0);
  EXPECT_EQ(gLoads, 1);
  tables.table[kYaccCheck] = nullptr;
  EXPECT_EQ(parse(CountingLoader), 0);
  EXPECT_EQ(gLoads, 2);
  EXPECT_EQ(gRun.lines, (std::vector<std::string>{"6", "6", "6"}));

  // Without tables nothing is read.
  YaccTables empty = {};
  gLexerCalls = 0;
  EXPECT_EQ(YaccParse(&empty, nullptr, ScriptedLexer, CollectMessage, ExprAction), 1);
  EXPECT_EQ(YaccParse(&empty, EmptyLoader, ScriptedLexer, CollectMessage, ExprAction), 1);
  EXPECT_EQ(gLoads, 3);
  EXPECT_EQ(gLexerCalls, 0);
}

TEST_F(YaccParseTest, NegativeLexerResultsAreEndOfInput) {
  gEndToken = -1;
  EXPECT_EQ(RunExpr("1;"), 0);
  gEndToken = -77;
  EXPECT_EQ(RunExpr("1+"), 1);
  EXPECT_EQ(gMessages, std::vector<std::string>{"syntax error"});

  // A negative token in the middle ends the input there.
  gInput = {{kTestExprTokenNUMBER, 4}, {';', 0}, {-3, 0}, {kTestExprTokenNUMBER, 5}};
  gNext = 0;
  gRun = ExprRun();
  EXPECT_EQ(
      YaccParse(&gTestExprTables, TestExprLoadTables, ScriptedLexer, CollectMessage, ExprAction),
      0);
  EXPECT_EQ(gRun.lines, std::vector<std::string>{"4"});
  EXPECT_EQ(gNext, 3u);
}

// ---- The blocks grammar: aliases, no error rule -------------------------------

int32_t gBlocks = 0;
int32_t BlocksAction(int32_t*, int32_t rule) {
  if (rule == kTestBlocksRuleBlock) ++gBlocks;
  return 0;
}

TEST_F(YaccParseTest, GrammarWithoutErrorRuleGivesUpAtTheFirstError) {
  const int32_t B = kTestBlocksTokenKW_BEGIN, E = kTestBlocksTokenKW_END,
                N = kTestBlocksTokenNUMBER, W = kTestBlocksTokenWORD, U = kTestBlocksTokenKW_UNUSED;
  struct Case {
    std::vector<int32_t> tokens;
    int32_t result;
    int reported;
    int32_t blocks;
  } cases[] = {
      {{B, N, ',', W, E}, 0, 0, 1},
      {{B, E, B, B, E, ',', N, E}, 0, 0, 3},  // empty items, nesting, more than one block
      {{B, N, N, E}, 1, 1, 0},
      {{U}, 1, 1, 0},
      {{B, E, U}, 1, 1, 1},
      {{}, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.tokens));
    gInput.clear();
    for (int32_t token : c.tokens) gInput.push_back({token, 0});
    gNext = 0;
    gBlocks = 0;
    gMessages.clear();
    EXPECT_EQ(YaccParse(&gTestBlocksTables, TestBlocksLoadTables, ScriptedLexer, CollectMessage,
                        BlocksAction),
              c.result);
    EXPECT_EQ(gMessages, std::vector<std::string>(size_t(c.reported), "syntax error"));
    EXPECT_EQ(gBlocks, c.blocks);
  }

  gInput.assign(250, {B, 0});
  gNext = 0;
  gMessages.clear();
  EXPECT_EQ(
      YaccParse(&gTestBlocksTables, TestBlocksLoadTables, ScriptedLexer, CollectMessage, nullptr),
      1);
  EXPECT_EQ(gMessages, std::vector<std::string>{"pcyacc internal stack overflow"});
}

TEST(YaccTables, GeneratedNamesFollowTheGrammar) {
  EXPECT_EQ(kTestExprTokenNUMBER, 257);
  EXPECT_EQ(kTestBlocksTokenEnd, 0);
  EXPECT_EQ(kTestBlocksTokenError, 256);
  // Named tokens from 257 in their order of declaration, aliased or not.
  EXPECT_EQ(kTestBlocksTokenNUMBER, 257);
  EXPECT_EQ(kTestBlocksTokenWORD, 258);
  EXPECT_EQ(kTestBlocksTokenKW_BEGIN, 259);
  EXPECT_EQ(kTestBlocksTokenKW_END, 260);
  EXPECT_EQ(kTestBlocksTokenKW_UNUSED, 261);
  EXPECT_STREQ(gTestExprRuleText[kTestExprRuleAdd], "expr: expr '+' expr");
  EXPECT_STREQ(gTestExprRuleText[kTestExprRuleListEmpty], "list: %empty");
  EXPECT_STREQ(gTestBlocksRuleText[kTestBlocksRuleBlock], "block: \"begin\" items \"end\"");
  EXPECT_STREQ(gTestBlocksRuleText[kTestBlocksRuleItemsMore], "items: items ',' item");
  EXPECT_STREQ(gTestRecordsRuleText[kTestRecordsRuleVia],
               "connection: \"VIA\" number \"AT=\" point opt_size");
  EXPECT_EQ(kTestExprRuleCount, 12);
}

// ---- The packed tables against bison's automaton --------------------------------

struct BisonState {
  std::vector<std::pair<std::string, int>> shifts, gotos;
  std::set<std::string> errors;
  std::map<std::string, int> reductions;  // enabled ones, "$default" included
};

struct BisonReport {
  std::vector<std::pair<int, std::string>> terminals;  // (symbol number, name)
  std::vector<std::pair<std::string, int>> rules;      // (lhs, rhs length)
  std::vector<BisonState> states;
};

BisonReport ReadBisonReport(const char* path) {
  BisonReport report;
  QFile file(QString::fromUtf8(path));
  EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path;
  QXmlStreamReader xml(&file);
  bool inRhs = false;
  auto attribute = [&](const char* name) {
    return xml.attributes().value(QLatin1String(name)).toString().toStdString();
  };
  while (!xml.atEnd()) {
    auto type = xml.readNext();
    if (type == QXmlStreamReader::EndElement && xml.name() == QLatin1String("rhs")) inRhs = false;
    if (type != QXmlStreamReader::StartElement) continue;
    const QString name = xml.name().toString();
    if (name == "rule") {
      report.rules.push_back({"", 0});
    } else if (name == "lhs") {
      report.rules.back().first = xml.readElementText().toStdString();
    } else if (name == "rhs") {
      inRhs = true;
    } else if (name == "symbol" && inRhs) {
      ++report.rules.back().second;
      xml.skipCurrentElement();
    } else if (name == "terminal") {
      report.terminals.push_back({std::stoi(attribute("symbol-number")), attribute("name")});
    } else if (name == "state") {
      EXPECT_EQ(std::stoi(attribute("number")), int(report.states.size()));
      report.states.emplace_back();
    } else if (name == "transition") {
      auto& list =
          attribute("type") == "shift" ? report.states.back().shifts : report.states.back().gotos;
      list.push_back({attribute("symbol"), std::stoi(attribute("state"))});
    } else if (name == "error") {
      report.states.back().errors.insert(attribute("symbol"));
    } else if (name == "reduction" && attribute("enabled") == "true") {
      std::string rule = attribute("rule");
      report.states.back().reductions[attribute("symbol")] =
          rule == "accept" ? -1 : std::stoi(rule);
    }
  }
  EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
  return report;
}

// Every decision of the packed tables, for every state and every symbol, is
// the automaton's: shifts, reductions, errors, accept and gotos.
void ExpectTablesMatchAutomaton(const char* xmlPath, YaccLoader loader,
                                const std::map<std::string, int32_t>& knownTokens) {
  SCOPED_TRACE(xmlPath);
  BisonReport report = ReadBisonReport(xmlPath);
  ASSERT_FALSE(report.states.empty());
  YaccTables tables = {};
  loader(tables.table, &tables.size, &tables.ruleCount);
  ASSERT_EQ(tables.ruleCount, int32_t(report.rules.size()));

  // Token numbers: $end 0, error 256, characters their code, named ones from
  // 257 in bison's order, and those the grammar's enum names.
  std::sort(report.terminals.begin(), report.terminals.end());
  std::map<std::string, int32_t> tokenOf;
  int32_t nextNamed = 257;
  for (const auto& [number, name] : report.terminals) {
    if (name == "$end") {
      tokenOf[name] = 0;
    } else if (name == "error") {
      tokenOf[name] = 256;
    } else if (name.size() == 3 && name[0] == '\'') {
      tokenOf[name] = uint8_t(name[1]);
    } else {
      tokenOf[name] = nextNamed++;
    }
  }
  for (const auto& [name, token] : knownTokens) EXPECT_EQ(tokenOf.at(name), token) << name;

  // Nonterminal numbers come from the rule tables: one per left side, above 0.
  std::map<std::string, int32_t> nonterminalOf;
  std::set<int32_t> seen;
  for (size_t r = 1; r < report.rules.size(); ++r) {
    const auto& [lhs, length] = report.rules[r];
    int32_t left = tables.table[kYaccRuleLeft][r];
    EXPECT_EQ(tables.table[kYaccRuleLength][r], length) << "rule " << r;
    EXPECT_GT(left, 0);
    if (nonterminalOf.count(lhs)) {
      EXPECT_EQ(nonterminalOf[lhs], left) << lhs;
    } else {
      EXPECT_TRUE(seen.insert(left).second) << lhs;
      nonterminalOf[lhs] = left;
    }
  }

  std::set<int> finalStates;  // entered by $end: bison's accept, never entered here
  for (const BisonState& state : report.states) {
    for (const auto& [symbol, target] : state.shifts) {
      if (symbol == "$end") finalStates.insert(target);
    }
  }
  int decisions = 0;
  for (int s = 0; s < int(report.states.size()); ++s) {
    if (finalStates.count(s)) continue;
    const BisonState& state = report.states[s];
    for (const auto& [name, token] : tokenOf) {
      int shiftTo = -1;
      bool accepts = false;
      for (const auto& [symbol, target] : state.shifts) {
        if (symbol == name && name == "$end") accepts = true;
        if (symbol == name && name != "$end") shiftTo = target;
      }
      EXPECT_EQ(YaccShiftState(&tables, s, token), shiftTo) << "state " << s << " on " << name;
      ++decisions;
      if (shiftTo >= 0 || token == kYaccErrorToken) continue;
      int32_t reduction = YaccReduction(&tables, s, token);
      if (accepts) {
        EXPECT_LT(reduction, 0) << "state " << s << " on " << name;
        continue;
      }
      int expected = 0;
      if (state.reductions.count(name)) {
        expected = state.reductions.at(name);
      } else if (!state.errors.count(name) && state.reductions.count("$default")) {
        expected = state.reductions.at("$default");
      }
      EXPECT_EQ(reduction, expected) << "state " << s << " on " << name;
    }
    // Numbers that are no token of the grammar are never shifted.
    for (int32_t stray : {1, 255, 999, 4096, 70000, -5}) {
      EXPECT_EQ(YaccShiftState(&tables, s, stray), -1) << "state " << s << " on " << stray;
    }
    for (const auto& [symbol, target] : state.gotos) {
      ASSERT_TRUE(nonterminalOf.count(symbol)) << symbol;
      EXPECT_EQ(YaccGotoState(&tables, s, nonterminalOf[symbol]), target)
          << "state " << s << " on " << symbol;
      ++decisions;
    }
  }
  EXPECT_GT(decisions, int(report.states.size()));
}

TEST(YaccTables, PackedTablesDecideAsBisonsAutomaton) {
  ExpectTablesMatchAutomaton(TestExpr_GRAMMAR_XML, TestExprLoadTables,
                             {{"NUMBER", kTestExprTokenNUMBER}});
  ExpectTablesMatchAutomaton(TestBlocks_GRAMMAR_XML, TestBlocksLoadTables,
                             {{"NUMBER", kTestBlocksTokenNUMBER},
                              {"WORD", kTestBlocksTokenWORD},
                              {"\"begin\"", kTestBlocksTokenKW_BEGIN},
                              {"\"end\"", kTestBlocksTokenKW_END},
                              {"\"unused\"", kTestBlocksTokenKW_UNUSED}});
  ExpectTablesMatchAutomaton(TestRecords_GRAMMAR_XML, TestRecordsLoadTables,
                             {{"NUMBER", kTestRecordsTokenNUMBER},
                              {"\"*FILE\"", kTestRecordsTokenK_FILE},
                              {"\"*NOTE\"", kTestRecordsTokenK_NOTE},
                              {"\"W:\"", kTestRecordsTokenK_W}});
}

}  // namespace
