// The classic yacc parse loop over packed tables; see YaccParse.h.
#include "kit/parsing/YaccParse.h"

#include "platform/core/Memory.h"

namespace {

constexpr int32_t kExceptionsOpen = -1;
constexpr int32_t kConsultExceptions = -2;
// Tokens a state must shift after an error before the next error is reported.
constexpr int32_t kRecoveryShifts = 3;

const char kSyntaxErrorMessage[] = "syntax error";
const char kStackOverflowMessage[] = "pcyacc internal stack overflow";

bool TablesFilled(const YaccTables* tables) {
  for (const int16_t* table : tables->table) {
    if (!table) return false;
  }
  return true;
}

// The state and value stacks of one parse, freed however the parse ends
// (an action may also leave through a raised failure).
struct ParseStacks {
  int32_t* states = nullptr;
  int32_t* values = nullptr;
  ParseStacks() {
    states = reinterpret_cast<int32_t*>(NewPtr(kYaccStackDepth * Size(sizeof(int32_t))));
    if (states)
      values = reinterpret_cast<int32_t*>(NewPtr(kYaccStackDepth * Size(sizeof(int32_t))));
  }
  ~ParseStacks() {
    if (values) DisposePtr(reinterpret_cast<Ptr>(values));
    if (states) DisposePtr(reinterpret_cast<Ptr>(states));
  }
  ParseStacks(const ParseStacks&) = delete;
  ParseStacks& operator=(const ParseStacks&) = delete;
};

void ReadLookahead(YaccRun& run, YaccLexer lexer) {
  if (run.lookahead >= 0) return;
  int32_t token = lexer(run);
  run.lookahead = token < 0 ? kYaccEndOfInput : token;
}

void Report(YaccRun& run, YaccErrorReporter reportError, const char* message) {
  if (reportError) reportError(run, message);
}

int32_t RunParse(YaccRun& run, const YaccTables* tables, ParseStacks& stacks, YaccLexer lexer,
                 YaccErrorReporter reportError, YaccAction action) {
  const int16_t* stateBase = tables->table[kYaccStateBase];
  const int16_t* ruleLeft = tables->table[kYaccRuleLeft];
  const int16_t* ruleLength = tables->table[kYaccRuleLength];
  const int16_t* defaults = tables->table[kYaccDefault];
  int32_t* states = stacks.states;
  int32_t* values = stacks.values;
  int32_t depth = 0;  // entries on both stacks
  int32_t state = 0;

  for (;;) {
    // Push the state and the current value.
    if (depth >= kYaccStackDepth) {
      Report(run, reportError, kStackOverflowMessage);
      return 1;
    }
    states[depth] = state;
    values[depth] = run.value;
    ++depth;

    // Decide in this state until something is pushed.
    for (;;) {
      if (stateBase[state] > kYaccNoShifts) {
        ReadLookahead(run, lexer);
        int32_t next = YaccShiftState(tables, state, run.lookahead);
        if (next >= 0) {
          run.lookahead = -1;
          run.value = run.lexValue;
          state = next;
          if (run.errorRecovery > 0) --run.errorRecovery;
          break;
        }
      }
      int32_t rule = defaults[state];
      if (rule == kConsultExceptions) {
        ReadLookahead(run, lexer);
        rule = YaccReduction(tables, state, run.lookahead);
      }
      if (rule < 0) return 0;  // accepted

      if (rule == 0) {
        if (run.errorRecovery == kRecoveryShifts) {
          // Still recovering from the last error: drop the offending token and
          // try again in the same state. A token is read first when none is
          // held, so that every round consumes input.
          ReadLookahead(run, lexer);
          if (run.lookahead == kYaccEndOfInput) return 1;
          run.lookahead = -1;
          continue;
        }
        if (run.errorRecovery == 0) {
          Report(run, reportError, kSyntaxErrorMessage);
          ++run.errorCount;
        }
        run.errorRecovery = kRecoveryShifts;
        // Pop to the nearest state that shifts the error token and shift it.
        int32_t errorState = -1;
        while (depth > 0) {
          errorState = YaccShiftState(tables, states[depth - 1], kYaccErrorToken);
          if (errorState >= 0) break;
          --depth;
        }
        if (depth == 0) return 1;
        state = errorState;
        break;
      }

      // Reduce by the rule.
      int32_t length = ruleLength[rule];
      if (length < 0 || length >= depth) return 1;  // tables not of this grammar
      int32_t* last = &values[depth - 1];
      depth -= length;
      run.value = length > 0 ? values[depth] : 0;
      state = YaccGotoState(tables, states[depth - 1], ruleLeft[rule]);
      if (action) {
        int32_t code = action(run, last, rule);
        if (code != 0) return code;
      }
      break;
    }
  }
}

}  // namespace

int32_t YaccShiftState(const YaccTables* tables, int32_t state, int32_t token) {
  int32_t base = tables->table[kYaccStateBase][state];
  if (base <= kYaccNoShifts) return -1;
  int64_t index = int64_t(base) + token;
  if (index < 0 || index >= tables->size) return -1;
  int32_t next = tables->table[kYaccActions][index];
  return tables->table[kYaccCheck][next] == token ? next : -1;
}

int32_t YaccGotoState(const YaccTables* tables, int32_t state, int32_t nonterminal) {
  const int16_t* actions = tables->table[kYaccActions];
  int32_t base = tables->table[kYaccGotoBase][nonterminal];
  int64_t index = int64_t(base) + state + 1;
  if (index >= 0 && index < tables->size) {
    int32_t next = actions[index];
    if (tables->table[kYaccCheck][next] == -nonterminal) return next;
  }
  return actions[base];
}

int32_t YaccReduction(const YaccTables* tables, int32_t state, int32_t token) {
  int32_t rule = tables->table[kYaccDefault][state];
  if (rule != kConsultExceptions) return rule;
  const int16_t* pair = tables->table[kYaccExceptions];
  while (!(pair[0] == kExceptionsOpen && pair[1] == state)) pair += 2;
  for (pair += 2; pair[0] >= 0 && pair[0] != token; pair += 2) {
  }
  return pair[1];
}

int32_t YaccParse(YaccRun& run, YaccTables* tables, YaccLoader loader, YaccLexer lexer,
                  YaccErrorReporter reportError, YaccAction action) {
  if (!tables || !lexer) return 1;
  if (!TablesFilled(tables)) {
    if (loader) loader(tables->table, &tables->size, &tables->ruleCount);
    if (!TablesFilled(tables)) return 1;
  }
  run.lookahead = -1;
  run.errorCount = 0;
  run.errorRecovery = 0;
  ParseStacks stacks;
  if (!stacks.values) return 1;
  return RunParse(run, tables, stacks, lexer, reportError, action);
}
