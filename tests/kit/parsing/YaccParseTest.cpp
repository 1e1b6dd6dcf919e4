#include <gtest/gtest.h>

#include <QFile>
#include <QXmlStreamReader>
#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestBlocksTables.h"
#include "TestExprTables.h"
#include "TestRecordsTables.h"
#include "kit/FailureFrames.h"
#include "kit/parsing/YaccParse.h"
#include "platform/core/Memory.h"
#include "platform/testing/Testing.h"

namespace {

// ---- A scripted lexer, error reporter and the grammars' actions ----------------
//
// Everything a parse's callbacks read and record lives in its Script, which
// the parse's run points at, so that parses can run inside each other.

struct Lexeme {
  int32_t token;
  int32_t value;
};

struct Script {
  std::vector<Lexeme> input;
  size_t next = 0;
  int32_t endToken = 0;  // returned once the input is used up
  int32_t lexerCalls = 0;
  std::vector<std::string> messages;

  std::vector<std::string> lines;  // each line's value, "error" for a recovered one
  std::vector<int32_t> rules;      // reductions in order
  int32_t abortRule = -1;
  int32_t abortCode = 0;
  bool firstValueSeen = true;  // run.value held the first symbol's value on entry
  int32_t emptyRuleValue = -1;
  int32_t belowEmptyRule = -1;
  int32_t blocksDuringParse = -1;
  int32_t blocks = 0;
  // Called at every reduction before the grammar's own action.
  std::function<void(YaccRun& run, int32_t rule)> onReduce;
};

Script& ScriptOf(YaccRun& run) { return *static_cast<Script*>(run.user); }

int32_t ScriptedLexer(YaccRun& run) {
  Script& s = ScriptOf(run);
  ++s.lexerCalls;
  if (s.next >= s.input.size()) {
    run.lexValue = 0;
    return s.endToken;
  }
  run.lexValue = s.input[s.next].value;
  return s.input[s.next++].token;
}

void CollectMessage(YaccRun& run, const char* message) { ScriptOf(run).messages.push_back(message); }

// Digits make NUMBER tokens; any other character but a blank is its own token,
// with the value 1000 + its code so that an action can tell it.
std::vector<Lexeme> ExprInput(const std::string& text) {
  std::vector<Lexeme> out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == ' ') continue;
    if (std::isdigit(uint8_t(text[i]))) {
      int32_t value = 0;
      while (i < text.size() && std::isdigit(uint8_t(text[i]))) value = value * 10 + (text[i++] - '0');
      --i;
      out.push_back({kTestExprTokenNUMBER, value});
    } else {
      out.push_back({uint8_t(text[i]), 1000 + uint8_t(text[i])});
    }
  }
  return out;
}

int32_t ExprAction(YaccRun& run, int32_t* v, int32_t rule) {
  Script& s = ScriptOf(run);
  s.rules.push_back(rule);
  s.blocksDuringParse = MemPoolBlockCount(gApplicationZone);
  if (s.onReduce) s.onReduce(run, rule);
  if (rule == s.abortRule) return s.abortCode;
  // The rule lengths come from the packed tables themselves, whichever
  // YaccTables record the test parses with.
  if (gTestExprTables.table[kYaccRuleLength] == nullptr) {
    TestExprLoadTables(gTestExprTables.table, &gTestExprTables.size, &gTestExprTables.ruleCount);
  }
  int32_t length = gTestExprTables.table[kYaccRuleLength][rule];
  if (length > 0 && run.value != v[1 - length]) s.firstValueSeen = false;
  switch (rule) {
    case kTestExprRuleListEmpty:
      s.emptyRuleValue = run.value;
      s.belowEmptyRule = v[0];
      break;
    case kTestExprRuleLine:
      s.lines.push_back(std::to_string(v[-1]));
      break;
    case kTestExprRuleLineError:
      s.lines.push_back("error");
      break;
    case kTestExprRuleAdd:
      run.value = v[-2] + v[0];
      break;
    case kTestExprRuleSubtract:
      run.value = v[-2] - v[0];
      break;
    case kTestExprRuleMultiply:
      run.value = v[-2] * v[0];
      break;
    case kTestExprRuleDivide:
      run.value = v[0] ? v[-2] / v[0] : 0;
      break;
    case kTestExprRuleLess:
      run.value = v[-2] < v[0];
      break;
    case kTestExprRuleParenthesis:
      run.value = v[-1];
      break;
    default:
      break;
  }
  return 0;
}

int32_t BlocksAction(YaccRun& run, int32_t*, int32_t rule) {
  Script& s = ScriptOf(run);
  s.rules.push_back(rule);
  if (s.onReduce) s.onReduce(run, rule);
  if (rule == kTestBlocksRuleBlock) ++s.blocks;
  return 0;
}

class YaccParseTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_.user = &s_;
    blocksBefore_ = MemPoolBlockCount(gApplicationZone);
  }
  // Whatever the outcome, the stacks are gone.
  void TearDown() override { EXPECT_EQ(MemPoolBlockCount(gApplicationZone), blocksBefore_); }

  // A fresh script (keeping the end token) for the next parse.
  void Restart() {
    const int32_t endToken = s_.endToken;
    s_ = Script();
    s_.endToken = endToken;
  }

  int32_t RunExpr(const std::string& text, bool withReporter = true, bool withAction = true) {
    s_.input = ExprInput(text);
    s_.next = 0;
    return YaccParse(run_, &gTestExprTables, TestExprLoadTables, ScriptedLexer, withReporter ? CollectMessage : nullptr,
                     withAction ? ExprAction : nullptr);
  }

  Script s_;
  YaccRun run_;
  int32_t blocksBefore_ = 0;
};

std::string Nested(int depth) { return std::string(size_t(depth), '(') + "1" + std::string(size_t(depth), ')') + ";"; }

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
    Restart();
    EXPECT_EQ(RunExpr(c.input), 0);
    EXPECT_EQ(s_.lines, c.lines);
    EXPECT_TRUE(s_.firstValueSeen);
    EXPECT_TRUE(s_.messages.empty());
    EXPECT_EQ(run_.errorCount, 0);
  }
}

TEST_F(YaccParseTest, EmptyInputIsAcceptedWithoutAShift) {
  run_.value = 77;  // the caller's current value goes with state 0
  EXPECT_EQ(RunExpr(""), 0);
  EXPECT_EQ(s_.rules, std::vector<int32_t>{kTestExprRuleListEmpty});
  EXPECT_EQ(s_.lexerCalls, 1);
  EXPECT_EQ(s_.belowEmptyRule, 77);
  EXPECT_EQ(s_.emptyRuleValue, 0);  // an empty rule starts from 0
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
    Restart();
    EXPECT_EQ(RunExpr(c.input), c.result);
    EXPECT_EQ(s_.lines, c.lines);
    EXPECT_EQ(s_.messages, std::vector<std::string>(size_t(c.reported), "syntax error"));
    EXPECT_EQ(run_.errorCount, c.reported);
  }
}

TEST_F(YaccParseTest, MoreThan200StackedStatesOverflow) {
  // States 0 and "list", one per '(', then NUMBER's (later the expression's)
  // and the ')' state: 196 parentheses need exactly 200 entries.
  EXPECT_EQ(RunExpr(Nested(196)), 0);
  EXPECT_EQ(s_.lines, std::vector<std::string>{"1"});
  EXPECT_TRUE(s_.messages.empty());

  EXPECT_EQ(RunExpr(Nested(197)), 1);
  EXPECT_EQ(s_.messages, std::vector<std::string>{"pcyacc internal stack overflow"});
  EXPECT_EQ(run_.errorCount, 0);
}

TEST_F(YaccParseTest, ReporterAndActionMayBeAbsent) {
  EXPECT_EQ(RunExpr("1+2;", false, false), 0);
  EXPECT_EQ(RunExpr("); 3;", false, false), 0);
  EXPECT_EQ(run_.errorCount, 1);
  EXPECT_EQ(RunExpr("1+", false, false), 1);
  EXPECT_EQ(RunExpr(Nested(300), false, false), 1);
  EXPECT_TRUE(s_.messages.empty());
  EXPECT_TRUE(s_.rules.empty());
}

TEST_F(YaccParseTest, NonzeroActionResultEndsTheParse) {
  for (int32_t code : {42, -5}) {
    SCOPED_TRACE(code);
    Restart();
    s_.abortRule = kTestExprRuleMultiply;
    s_.abortCode = code;
    EXPECT_EQ(RunExpr("1+2*3; 4;"), code);
    EXPECT_EQ(s_.rules.back(), kTestExprRuleMultiply);
    EXPECT_TRUE(s_.lines.empty());
    EXPECT_EQ(s_.next, 5u);  // nothing is read after the aborting reduction's lookahead
  }
}

TEST_F(YaccParseTest, StacksComeFromTheApplicationZone) {
  EXPECT_EQ(RunExpr("1;"), 0);
  EXPECT_EQ(s_.blocksDuringParse, blocksBefore_ + 2);
}

int32_t RaisingAction(YaccRun&, int32_t*, int32_t rule) {
  if (rule == kTestExprRuleAdd) RaiseFailure(kErrNoMemory);
  return 0;
}

TEST_F(YaccParseTest, StacksAreFreedWhenAnActionRaisesAFailure) {
  ArmFailureFrame([] {});  // the frame pool's own block is not the parse's
  blocksBefore_ = MemPoolBlockCount(gApplicationZone);
  s_.input = ExprInput("1+2;");
  int32_t result = -1;
  OSErr code = ArmFailureFrame([&] {
    result = YaccParse(run_, &gTestExprTables, TestExprLoadTables, ScriptedLexer, CollectMessage, RaisingAction);
  });
  EXPECT_EQ(code, kErrNoMemory);
  EXPECT_EQ(result, -1);  // the parse never returned; TearDown checks the stacks went
}

TEST_F(YaccParseTest, StacksThatCannotBeHadGiveUp) {
  for (int32_t after : {0, 1}) {  // the first or the second stack fails
    SCOPED_TRACE(after);
    s_.lexerCalls = 0;
    testing_platform::FailingAllocation fail(after);
    EXPECT_EQ(RunExpr("1;"), 1);
    EXPECT_EQ(s_.lexerCalls, 0);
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
    s_.input = ExprInput("6;");
    s_.next = 0;
    return YaccParse(run_, &tables, loader, ScriptedLexer, CollectMessage, ExprAction);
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
  EXPECT_EQ(s_.lines, (std::vector<std::string>{"6", "6", "6"}));

  // Without tables nothing is read.
  YaccTables empty = {};
  s_.lexerCalls = 0;
  EXPECT_EQ(YaccParse(run_, &empty, nullptr, ScriptedLexer, CollectMessage, ExprAction), 1);
  EXPECT_EQ(YaccParse(run_, &empty, EmptyLoader, ScriptedLexer, CollectMessage, ExprAction), 1);
  EXPECT_EQ(gLoads, 3);
  EXPECT_EQ(s_.lexerCalls, 0);
}

TEST_F(YaccParseTest, NegativeLexerResultsAreEndOfInput) {
  s_.endToken = -1;
  EXPECT_EQ(RunExpr("1;"), 0);
  s_.endToken = -77;
  EXPECT_EQ(RunExpr("1+"), 1);
  EXPECT_EQ(s_.messages, std::vector<std::string>{"syntax error"});

  // A negative token in the middle ends the input there.
  Restart();
  s_.input = {{kTestExprTokenNUMBER, 4}, {';', 0}, {-3, 0}, {kTestExprTokenNUMBER, 5}};
  EXPECT_EQ(YaccParse(run_, &gTestExprTables, TestExprLoadTables, ScriptedLexer, CollectMessage, ExprAction), 0);
  EXPECT_EQ(s_.lines, std::vector<std::string>{"4"});
  EXPECT_EQ(s_.next, 3u);
}

// ---- The blocks grammar: aliases, no error rule -------------------------------

TEST_F(YaccParseTest, GrammarWithoutErrorRuleGivesUpAtTheFirstError) {
  const int32_t B = kTestBlocksTokenKW_BEGIN, E = kTestBlocksTokenKW_END, N = kTestBlocksTokenNUMBER,
                W = kTestBlocksTokenWORD, U = kTestBlocksTokenKW_UNUSED;
  struct Case {
    std::vector<int32_t> tokens;
    int32_t result;
    int reported;
    int32_t blocks;
  } cases[] = {
      {{B, N, ',', W, E}, 0, 0, 1}, {{B, E, B, B, E, ',', N, E}, 0, 0, 3},  // empty items, nesting, more than one block
      {{B, N, N, E}, 1, 1, 0},      {{U}, 1, 1, 0},
      {{B, E, U}, 1, 1, 1},         {{}, 1, 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.tokens));
    Restart();
    for (int32_t token : c.tokens) s_.input.push_back({token, 0});
    EXPECT_EQ(YaccParse(run_, &gTestBlocksTables, TestBlocksLoadTables, ScriptedLexer, CollectMessage, BlocksAction),
              c.result);
    EXPECT_EQ(s_.messages, std::vector<std::string>(size_t(c.reported), "syntax error"));
    EXPECT_EQ(s_.blocks, c.blocks);
  }

  Restart();
  s_.input.assign(250, {B, 0});
  EXPECT_EQ(YaccParse(run_, &gTestBlocksTables, TestBlocksLoadTables, ScriptedLexer, CollectMessage, nullptr), 1);
  EXPECT_EQ(s_.messages, std::vector<std::string>{"pcyacc internal stack overflow"});
}

// ---- Parses inside parses -----------------------------------------------------

// Three parses, one inside the other's action: the expression grammar's every
// line runs a blocks parse, whose every block runs an expression parse again.
// Each inner parse has errors of its own and sets its own values while the
// outer one holds a lookahead and values on its stacks; the outer parses go on
// as if nothing had happened, and each run counts only its own errors.
TEST_F(YaccParseTest, GrammarsRunInsideEachOthersActions) {
  const int32_t B = kTestBlocksTokenKW_BEGIN, E = kTestBlocksTokenKW_END, N = kTestBlocksTokenNUMBER;
  struct Inner {
    int32_t result = -1;
    int32_t errorCount = -1;
    int32_t stackBlocks = -1;  // blocks of the zone while the innermost parse runs
    std::vector<std::string> lines, messages;
  };
  std::vector<Inner> innermost;
  std::vector<Script> middle;
  std::vector<int32_t> middleResults, middleErrors;
  bool outerLookaheadKept = true;

  s_.onReduce = [&](YaccRun& outer, int32_t rule) {
    if (rule != kTestExprRuleLine) return;
    const YaccRun before = outer;
    // The second line's blocks hold a syntax error the blocks grammar cannot
    // recover from; the first's are good.
    Script blocks;
    const bool bad = middle.size() == 1;
    for (int32_t token : bad ? std::vector<int32_t>{B, N, E, B, N, N, E} : std::vector<int32_t>{B, N, ',', B, E, E})
      blocks.input.push_back({token, 0});
    blocks.onReduce = [&](YaccRun&, int32_t blockRule) {
      if (blockRule != kTestBlocksRuleBlock) return;
      Script expr;
      expr.input = ExprInput("); 2*(3+4); 1<2<3;");
      YaccRun run;
      run.user = &expr;
      Inner in;
      in.result = YaccParse(run, &gTestExprTables, TestExprLoadTables, ScriptedLexer, CollectMessage, ExprAction);
      in.errorCount = run.errorCount;
      in.stackBlocks = expr.blocksDuringParse;
      in.lines = expr.lines;
      in.messages = expr.messages;
      innermost.push_back(in);
    };
    YaccRun run;
    run.user = &blocks;
    middleResults.push_back(
        YaccParse(run, &gTestBlocksTables, TestBlocksLoadTables, ScriptedLexer, CollectMessage, BlocksAction));
    middleErrors.push_back(run.errorCount);
    middle.push_back(blocks);
    outerLookaheadKept = outerLookaheadKept && outer.lookahead == before.lookahead &&
                         outer.lexValue == before.lexValue && outer.value == before.value &&
                         outer.errorCount == before.errorCount && outer.errorRecovery == before.errorRecovery;
  };

  EXPECT_EQ(RunExpr("1+2; ) 4; (5)*6;"), 0);
  EXPECT_EQ(s_.lines, (std::vector<std::string>{"3", "error", "30"}));
  EXPECT_EQ(s_.messages, std::vector<std::string>{"syntax error"});
  EXPECT_EQ(run_.errorCount, 1);
  EXPECT_TRUE(s_.firstValueSeen);
  EXPECT_TRUE(outerLookaheadKept);

  // Lines "3" and "30" ran blocks parses (the recovered line is another rule).
  EXPECT_EQ(middleResults, (std::vector<int32_t>{0, 1}));
  EXPECT_EQ(middleErrors, (std::vector<int32_t>{0, 1}));
  ASSERT_EQ(middle.size(), 2u);
  EXPECT_EQ(middle[0].blocks, 2);
  EXPECT_TRUE(middle[0].messages.empty());
  EXPECT_EQ(middle[1].blocks, 1);  // the second block never closed
  EXPECT_EQ(middle[1].messages, std::vector<std::string>{"syntax error"});

  // Every closed block ran its own expression parse, each with the same result.
  ASSERT_EQ(innermost.size(), 3u);
  for (const Inner& in : innermost) {
    EXPECT_EQ(in.result, 0);
    EXPECT_EQ(in.lines, (std::vector<std::string>{"error", "14", "error"}));
    EXPECT_EQ(in.messages, (std::vector<std::string>{"syntax error", "syntax error"}));
    EXPECT_EQ(in.errorCount, 2);
    // Three parses at once, each with its two stacks.
    EXPECT_EQ(in.stackBlocks, blocksBefore_ + 6);
  }
}

// ---- ParseRun: the same engine behind a user value ---------------------------

int32_t ScriptedParseLexer(void* user, int32_t* value) {
  YaccRun run;
  run.user = user;
  int32_t token = ScriptedLexer(run);
  *value = run.lexValue;
  return token;
}

void CollectParseMessage(const char* message, void* user) { static_cast<Script*>(user)->messages.push_back(message); }

// The grammar's actions as ParseRun calls them: the result pointer stands for
// the run's current value.
int32_t ExprParseAction(int32_t rule, int32_t* top, void* user, int32_t* result) {
  YaccRun run;
  run.user = user;
  run.value = *result;
  int32_t code = ExprAction(run, top, rule);
  *result = run.value;
  return code;
}

int32_t BlocksParseAction(int32_t rule, int32_t* top, void* user, int32_t*) {
  YaccRun run;
  run.user = user;
  return BlocksAction(run, top, rule);
}

class ParseRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadParseTables(expr_, TestExprLoadTables));
    ASSERT_TRUE(LoadParseTables(blocks_, TestBlocksLoadTables));
    blocksBefore_ = MemPoolBlockCount(gApplicationZone);
  }
  void TearDown() override { EXPECT_EQ(MemPoolBlockCount(gApplicationZone), blocksBefore_); }

  int32_t Run(Script& s, const std::string& text, const ParseTables& tables) {
    s.input = ExprInput(text);
    return ParseRun(tables, ScriptedParseLexer, CollectParseMessage, ExprParseAction, &s);
  }

  ParseTables expr_, blocks_;
  int32_t blocksBefore_ = 0;
};

TEST_F(ParseRunTest, LoadedTablesCarryTheGrammarsNumbers) {
  EXPECT_EQ(expr_.depth, kParseDefaultDepth);
  EXPECT_EQ(expr_.actionCount, kTestExprTableSize);
  EXPECT_EQ(expr_.ruleCount, kTestExprRuleCount);
  EXPECT_EQ(expr_.reserved, 0);
  ParseTables custom;
  ASSERT_TRUE(LoadParseTables(custom, TestExprLoadTables, 37));
  EXPECT_EQ(custom.depth, 37);
  // A loader that leaves tables out, or a depth the record cannot hold, gives
  // a cleared record.
  EXPECT_FALSE(LoadParseTables(custom, EmptyLoader));
  EXPECT_EQ(custom.action, nullptr);
  EXPECT_EQ(custom.depth, 0);
  EXPECT_FALSE(LoadParseTables(custom, TestExprLoadTables, 40000));
  EXPECT_EQ(custom.def, nullptr);
}

TEST_F(ParseRunTest, DecidesAsYaccParseDoes) {
  const char* inputs[] = {"1+2*3; (1+2)*3; 8-2-1;",
                          "12/4; 2<3; 3<2;",
                          "",
                          "); (); 2;",
                          "); ((); 2;",
                          "1<2<3; 4;",
                          "1; )2; 5;",
                          "1+",
                          "); 1+)"};
  for (const char* input : inputs) {
    SCOPED_TRACE(input);
    Script viaRun, viaYacc;
    int32_t result = Run(viaRun, input, expr_);
    YaccRun run;
    run.user = &viaYacc;
    viaYacc.input = ExprInput(input);
    int32_t expected = YaccParse(run, &gTestExprTables, TestExprLoadTables, ScriptedLexer, CollectMessage, ExprAction);
    EXPECT_EQ(result, expected);
    EXPECT_EQ(viaRun.lines, viaYacc.lines);
    EXPECT_EQ(viaRun.rules, viaYacc.rules);
    EXPECT_EQ(viaRun.messages, viaYacc.messages);
    EXPECT_EQ(viaRun.lexerCalls, viaYacc.lexerCalls);
    EXPECT_TRUE(viaRun.firstValueSeen);
  }
}

TEST_F(ParseRunTest, EmptyInputWhereTokensAreNeededIsOneSyntaxError) {
  Script s;
  EXPECT_EQ(ParseRun(blocks_, ScriptedParseLexer, CollectParseMessage, BlocksParseAction, &s), 1);
  EXPECT_EQ(s.messages, std::vector<std::string>{"syntax error"});
}

TEST_F(ParseRunTest, TheCallersDepthBoundsTheStacks) {
  // 196 parentheses need exactly 200 entries (see the YaccParse test); n fewer
  // entries allow n fewer parentheses.
  struct Case {
    int32_t depth;
    int nesting;
    int32_t result;
  } cases[] = {{200, 196, 0}, {200, 197, 1}, {20, 16, 0}, {20, 17, 1}, {300, 296, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.depth);
    SCOPED_TRACE(c.nesting);
    ParseTables tables;
    ASSERT_TRUE(LoadParseTables(tables, TestExprLoadTables, c.depth));
    Script s;
    EXPECT_EQ(Run(s, Nested(c.nesting), tables), c.result);
    if (c.result == 0) {
      EXPECT_EQ(s.lines, std::vector<std::string>{"1"});
      EXPECT_TRUE(s.messages.empty());
    } else {
      EXPECT_EQ(s.messages, std::vector<std::string>{"Yacc internal stack overflow"});
    }
  }
}

TEST_F(ParseRunTest, ActionResultEndsTheParseAtOnce) {
  Script s;
  s.abortRule = kTestExprRuleAdd;
  s.abortCode = 7;
  EXPECT_EQ(Run(s, "1+2; 3;", expr_), 7);
  EXPECT_EQ(s.rules.back(), kTestExprRuleAdd);
  EXPECT_TRUE(s.lines.empty());
}

TEST_F(ParseRunTest, WithoutTablesOrStacksNothingIsRead) {
  Script s;
  ParseTables missing = expr_;
  missing.chk = nullptr;
  EXPECT_EQ(Run(s, "1;", missing), 1);
  ParseTables noDepth = expr_;
  noDepth.depth = 0;
  EXPECT_EQ(Run(s, "1;", noDepth), 1);
  ParseTables cleared = expr_;
  ClearParseTables(cleared);
  EXPECT_EQ(Run(s, "1;", cleared), 1);
  for (int32_t after : {0, 1}) {
    testing_platform::FailingAllocation fail(after);
    EXPECT_EQ(Run(s, "1;", expr_), 1);
  }
  EXPECT_EQ(s.lexerCalls, 0);
  // Error procedure and action may be absent.
  s.input = ExprInput("); 1;");
  EXPECT_EQ(ParseRun(expr_, ScriptedParseLexer, nullptr, nullptr, &s), 0);
  EXPECT_TRUE(s.messages.empty());
}

TEST_F(ParseRunTest, ParsesRunInsideAnAction) {
  Script outer;
  std::vector<std::vector<std::string>> innerLines;
  std::vector<int32_t> innerBlocks;
  outer.onReduce = [&](YaccRun&, int32_t rule) {
    if (rule != kTestExprRuleLine) return;
    Script inner;
    innerLines.push_back({});
    innerBlocks.push_back(MemPoolBlockCount(gApplicationZone));
    EXPECT_EQ(Run(inner, "); 2*(3+4);", expr_), 0);
    innerLines.back() = inner.lines;
    EXPECT_EQ(inner.messages, std::vector<std::string>{"syntax error"});
    EXPECT_EQ(inner.blocksDuringParse, innerBlocks.back() + 2);
  };
  EXPECT_EQ(Run(outer, "1+2; (5)*6;", expr_), 0);
  EXPECT_EQ(outer.lines, (std::vector<std::string>{"3", "30"}));
  EXPECT_TRUE(outer.messages.empty());
  EXPECT_EQ(innerLines, (std::vector<std::vector<std::string>>(2, {"error", "14"})));
  EXPECT_EQ(innerBlocks, std::vector<int32_t>(2, blocksBefore_ + 2));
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
  EXPECT_STREQ(gTestRecordsRuleText[kTestRecordsRuleVia], "connection: \"VIA\" number \"AT=\" point opt_size");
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
      auto& list = attribute("type") == "shift" ? report.states.back().shifts : report.states.back().gotos;
      list.push_back({attribute("symbol"), std::stoi(attribute("state"))});
    } else if (name == "error") {
      report.states.back().errors.insert(attribute("symbol"));
    } else if (name == "reduction" && attribute("enabled") == "true") {
      std::string rule = attribute("rule");
      report.states.back().reductions[attribute("symbol")] = rule == "accept" ? -1 : std::stoi(rule);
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
      EXPECT_EQ(YaccGotoState(&tables, s, nonterminalOf[symbol]), target) << "state " << s << " on " << symbol;
      ++decisions;
    }
  }
  EXPECT_GT(decisions, int(report.states.size()));
}

TEST(YaccTables, PackedTablesDecideAsBisonsAutomaton) {
  ExpectTablesMatchAutomaton(TestExpr_GRAMMAR_XML, TestExprLoadTables, {{"NUMBER", kTestExprTokenNUMBER}});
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
