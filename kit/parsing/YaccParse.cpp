// The classic yacc parse loop over packed tables; see YaccParse.h.
#include "kit/parsing/YaccParse.h"

#include "platform/core/Memory.h"

namespace {

constexpr int32_t kExceptionsOpen = -1;
constexpr int32_t kConsultExceptions = -2;
// Tokens a state must shift after an error before the next error is reported.
constexpr int32_t kRecoveryShifts = 3;

const char kSyntaxErrorMessage[] = "syntax error";
const char kYaccOverflowMessage[] = "pcyacc internal stack overflow";
const char kParseRunOverflowMessage[] = "Yacc internal stack overflow";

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
  explicit ParseStacks(int32_t depth) {
    if (depth <= 0) return;
    states = reinterpret_cast<int32_t*>(NewPtr(depth * Size(sizeof(int32_t))));
    if (states) values = reinterpret_cast<int32_t*>(NewPtr(depth * Size(sizeof(int32_t))));
  }
  ~ParseStacks() {
    if (values) DisposePtr(reinterpret_cast<Ptr>(values));
    if (states) DisposePtr(reinterpret_cast<Ptr>(states));
  }
  ParseStacks(const ParseStacks&) = delete;
  ParseStacks& operator=(const ParseStacks&) = delete;
};

// The variables of one parse, whichever interface started it.
struct ParseState {
  int32_t lookahead = -1;  // -1 when none is held
  int32_t lexValue = 0;
  int32_t value = 0;
  int32_t errorCount = 0;
  int32_t errorRecovery = 0;
};

// The loop shared by both interfaces. `Callbacks` supplies Lex(state) (the
// token, its value left in state.lexValue), Report(message) and
// Reduce(state, values, rule) (0 to go on), each already bound to its caller.
template <typename Callbacks>
int32_t RunParse(ParseState& run, const YaccTables* tables, int32_t stackDepth, const char* overflowMessage,
                 Callbacks& callbacks) {
  ParseStacks stacks(stackDepth);
  if (!stacks.values) return 1;
  const int16_t* stateBase = tables->table[kYaccStateBase];
  const int16_t* ruleLeft = tables->table[kYaccRuleLeft];
  const int16_t* ruleLength = tables->table[kYaccRuleLength];
  const int16_t* defaults = tables->table[kYaccDefault];
  int32_t* states = stacks.states;
  int32_t* values = stacks.values;
  int32_t depth = 0;  // entries on both stacks
  int32_t state = 0;

  auto readLookahead = [&] {
    if (run.lookahead >= 0) return;
    int32_t token = callbacks.Lex(run);
    run.lookahead = token < 0 ? kYaccEndOfInput : token;
  };

  for (;;) {
    // Push the state and the current value.
    if (depth >= stackDepth) {
      callbacks.Report(overflowMessage);
      return 1;
    }
    states[depth] = state;
    values[depth] = run.value;
    ++depth;

    // Decide in this state until something is pushed.
    for (;;) {
      if (stateBase[state] > kYaccNoShifts) {
        readLookahead();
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
        readLookahead();
        rule = YaccReduction(tables, state, run.lookahead);
      }
      if (rule < 0) return 0;  // accepted

      if (rule == 0) {
        if (run.errorRecovery == kRecoveryShifts) {
          // Still recovering from the last error: drop the offending token and
          // try again in the same state. A token is read first when none is
          // held, so that every round consumes input.
          readLookahead();
          if (run.lookahead == kYaccEndOfInput) return 1;
          run.lookahead = -1;
          continue;
        }
        if (run.errorRecovery == 0) {
          callbacks.Report(kSyntaxErrorMessage);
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
      int32_t code = callbacks.Reduce(run, last, rule);
      if (code != 0) return code;
      break;
    }
  }
}

// YaccParse's callbacks see the caller's YaccRun, which mirrors the loop's
// variables around every call.
struct YaccCallbacks {
  YaccRun& run;
  YaccLexer lexer;
  YaccErrorReporter reportError;
  YaccAction action;

  template <typename To, typename From>
  static void Copy(To& to, const From& from) {
    to.lookahead = from.lookahead;
    to.lexValue = from.lexValue;
    to.value = from.value;
    to.errorCount = from.errorCount;
    to.errorRecovery = from.errorRecovery;
  }
  static void Store(YaccRun& to, const ParseState& from) { Copy(to, from); }
  static void Load(ParseState& to, const YaccRun& from) { Copy(to, from); }
  int32_t Lex(ParseState& state) {
    Store(run, state);
    int32_t token = lexer(run);
    Load(state, run);
    return token;
  }
  void Report(const char* message) {
    if (reportError) reportError(run, message);
  }
  int32_t Reduce(ParseState& state, int32_t* values, int32_t rule) {
    Store(run, state);
    if (!action) return 0;
    int32_t code = action(run, values, rule);
    Load(state, run);
    return code;
  }
};

// ParseRun's callbacks get the user value and the value by pointer.
struct ParseRunCallbacks {
  ParseLexer lexer;
  ParseErrorProc reportError;
  ParseActionProc action;
  void* user;

  int32_t Lex(ParseState& state) { return lexer(user, &state.lexValue); }
  void Report(const char* message) {
    if (reportError) reportError(message, user);
  }
  int32_t Reduce(ParseState& state, int32_t* values, int32_t rule) {
    if (!action) return 0;
    return action(rule, values, user, &state.value);
  }
};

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

int32_t YaccParse(YaccRun& run, YaccTables* tables, YaccLoader loader, YaccLexer lexer, YaccErrorReporter reportError,
                  YaccAction action) {
  if (!tables || !lexer) return 1;
  if (!TablesFilled(tables)) {
    if (loader) loader(tables->table, &tables->size, &tables->ruleCount);
    if (!TablesFilled(tables)) return 1;
  }
  ParseState state;
  state.value = run.value;
  YaccCallbacks callbacks{run, lexer, reportError, action};
  int32_t result = RunParse(state, tables, kYaccStackDepth, kYaccOverflowMessage, callbacks);
  YaccCallbacks::Store(run, state);
  return result;
}

void InitParseTables(ParseTables& tables, int32_t reserved, const int16_t* exceptions, const int16_t* action,
                     const int16_t* pact, const int16_t* pgo, const int16_t* r1, const int16_t* r2, const int16_t* chk,
                     const int16_t* def) {
  tables.reserved = int16_t(reserved);
  tables.exceptions = exceptions;
  tables.action = action;
  tables.pact = pact;
  tables.pgo = pgo;
  tables.r1 = r1;
  tables.r2 = r2;
  tables.chk = chk;
  tables.def = def;
}

void ClearParseTables(ParseTables& tables) { tables = ParseTables{}; }

bool LoadParseTables(ParseTables& tables, YaccLoader loader, int32_t depth) {
  ClearParseTables(tables);
  if (!loader) return false;
  const int16_t* t[kYaccTableCount] = {};
  int32_t size = 0, rules = 0;
  loader(t, &size, &rules);
  for (const int16_t* table : t) {
    if (!table) return false;
  }
  if (size <= 0 || size > INT16_MAX || rules < 0 || rules > INT16_MAX || depth <= 0 || depth > INT16_MAX) return false;
  InitParseTables(tables, 0, t[kYaccExceptions], t[kYaccActions], t[kYaccStateBase], t[kYaccGotoBase], t[kYaccRuleLeft],
                  t[kYaccRuleLength], t[kYaccCheck], t[kYaccDefault]);
  tables.depth = int16_t(depth);
  tables.actionCount = int16_t(size);
  tables.ruleCount = int16_t(rules);
  return true;
}

int32_t ParseRun(const ParseTables& tables, ParseLexer lexer, ParseErrorProc reportError, ParseActionProc action,
                 void* user) {
  const int16_t* pointers[kYaccTableCount] = {tables.exceptions, tables.action, tables.pact, tables.pgo,
                                              tables.r1,         tables.r2,     tables.chk,  tables.def};
  YaccTables view = {};
  for (int32_t i = 0; i < kYaccTableCount; ++i) {
    if (!pointers[i]) return 1;
    view.table[i] = pointers[i];
  }
  view.size = tables.actionCount;
  view.ruleCount = tables.ruleCount;
  if (!lexer || view.size <= 0) return 1;
  ParseState state;
  ParseRunCallbacks callbacks{lexer, reportError, action, user};
  return RunParse(state, &view, tables.depth, kParseRunOverflowMessage, callbacks);
}
