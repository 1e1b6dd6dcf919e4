// The table-driven LR parse engine that every program's text readers share
// (the ASCII board database and the router results file among them).
// A grammar is run from eight tables in the classic yacc layout, generated at
// build time from the grammar's bison file by tools/lrpack (see docs/parsers.md
// and quorl_grammar in cmake/Quorl.cmake).
//
// The engine pulls tokens from a lexer callback, calls an action callback at
// every reduction and reports syntax errors through an error callback. All it
// shares with those callbacks lives in the caller's YaccRun, so two parses
// never meet: a reader may run another grammar (or its own) from inside an
// action.
//
//   YaccRun run;
//   run.user = &reader;  // the callbacks find their reader here
//   int32_t result = YaccParse(run, &gAsciiTables, AsciiLoadTables, Lexer, Report, Actions);
//
//   int32_t Lexer(YaccRun& run) { run.lexValue = ...; return token; }
#pragma once

#include <cstdint>

// Slots of the table pointer array.
enum : int32_t {
  kYaccExceptions = 0,  // pairs: (-1, s) opens state s; (token, rule or negative for
                        // accept) ...; a pair with a negative token (lrpack writes -2)
                        // closes the list, its second word being the default
  kYaccActions = 1,     // next state of a shift or a goto, by packed index
  kYaccStateBase = 2,   // by state: base index of its shifts; -1000 or less: none
  kYaccGotoBase = 3,    // by nonterminal: base index of its gotos
  kYaccRuleLeft = 4,    // by rule: the nonterminal it produces
  kYaccRuleLength = 5,  // by rule: the number of right-side symbols
  kYaccCheck = 6,       // by state: the token it is entered by, or minus the nonterminal
  kYaccDefault = 7,     // by state: rule to reduce by when nothing is shifted;
                        // 0 error, -2 consult the exception pairs
  kYaccTableCount = 8,
};

// Token numbers the engine knows: end of input and the error token. Characters
// are their own codes (1..255); named tokens are numbered from 257.
enum : int32_t {
  kYaccEndOfInput = 0,
  kYaccErrorToken = 256,
  kYaccFirstNamedToken = 257,
};

// A state base at or below this means the state shifts nothing.
constexpr int32_t kYaccNoShifts = -1000;
// Entries of the state and value stacks.
constexpr int32_t kYaccStackDepth = 200;

// One grammar's table set: the eight table pointers and, beside them, the
// numbers the loader gives (the action table's length and the rule count; the
// engine uses only the first).
struct YaccTables {
  const int16_t* table[kYaccTableCount];
  int32_t size;
  int32_t ruleCount;
};

// Fills the eight pointers and the two numbers of a table set. Called by
// YaccParse only while one of the pointers is still empty.
using YaccLoader = void (*)(const int16_t** tables, int32_t* tableSize, int32_t* ruleCount);
// The variables of one parse, shared between the engine and the callbacks of
// the grammar being run. The caller owns it, usually on its stack, and may set
// `value` (it goes with state 0) and `user` before the parse; YaccParse clears
// the lookahead and the error counts when it starts.
struct YaccRun {
  int32_t lookahead = -1;     // lookahead token, -1 when none has been read
  int32_t lexValue = 0;       // value of the token the lexer returned last
  int32_t value = 0;          // value pushed with the next state
  int32_t errorCount = 0;     // syntax errors reported in this parse
  int32_t errorRecovery = 0;  // tokens still to shift before errors show again (0..3)
  void* user = nullptr;       // the caller's own state, for its callbacks
};

// The next token (its value left in run.lexValue); a negative result counts as
// end of input.
using YaccLexer = int32_t (*)(YaccRun& run);
// Reports "syntax error" or "pcyacc internal stack overflow".
using YaccErrorReporter = void (*)(YaccRun& run, const char* message);
// The action of rule `rule`. `values` points at the value of the last right-side
// symbol; for a rule of length n the value of symbol i (1-based) is values[i - n].
// run.value holds the value of the first right-side symbol on entry (0 for an
// empty rule); whatever it holds on return becomes the left side's value.
// 0 goes on; any other result ends the parse with that result.
using YaccAction = int32_t (*)(YaccRun& run, int32_t* values, int32_t rule);

// Runs one parse in `run`. The loader (optional when the table set is already
// filled) fills an incomplete table set first; error reporter and action may be
// null. Returns 0 when the input was accepted, 1 when the parse was given up (a
// syntax error it could not recover from, an error at end of input, stack
// overflow, tables or stacks that could not be had), or the action's nonzero
// result. The stacks are allocated for the call and freed whatever the outcome.
// The engine keeps nothing between calls but the tables a loader filled, which
// never change afterwards, so parses may nest and grammars may share a program.
int32_t YaccParse(YaccRun& run, YaccTables* tables, YaccLoader loader, YaccLexer lexer, YaccErrorReporter reportError,
                  YaccAction action);

// The table lookups of the driver, on a filled table set; also used to check
// generated tables against their grammar.
// The state that `state` shifts to on `token`, or -1 when it does not shift it.
int32_t YaccShiftState(const YaccTables* tables, int32_t state, int32_t token);
// The state entered from `state` after reducing to `nonterminal`.
int32_t YaccGotoState(const YaccTables* tables, int32_t state, int32_t nonterminal);
// What `state` does when it shifts nothing on `token`: a rule to reduce by (> 0),
// 0 for a syntax error, a negative number to accept. The token is looked at only
// when the state's default entry is -2.
int32_t YaccReduction(const YaccTables* tables, int32_t state, int32_t token);

// ---- ParseRun: the same engine behind a user value -----------------------------
//
// Readers that keep their state in one record of their own (the schematic
// ASCII reader, the packager's text format) run their grammars through
// ParseRun. It drives the same tables with the same loop; what differs is its
// interface: the tables record carries the stack depth the caller wants, the
// callbacks get the caller's user value, an action stores the left side's
// value through a pointer, and an overflow is reported as
// "Yacc internal stack overflow".

// The eight tables of one grammar and the numbers a run needs. It does not own
// the tables.
struct ParseTables {
  int16_t depth = 0;        // entries of the state stack and of the value stack
  int16_t actionCount = 0;  // entries of the action table: every index stays below it
  int16_t ruleCount = 0;    // rules, rule 0 included (for information)
  int16_t reserved = 0;
  const int16_t* exceptions = nullptr;
  const int16_t* action = nullptr;
  const int16_t* pact = nullptr;  // by state: base of its shifts
  const int16_t* pgo = nullptr;   // by nonterminal: base of its gotos
  const int16_t* r1 = nullptr;    // by rule: left side
  const int16_t* r2 = nullptr;    // by rule: length
  const int16_t* chk = nullptr;   // by state: the symbol that enters it
  const int16_t* def = nullptr;   // by state: default reduction
};

// Callers give this depth when they have no other wish.
constexpr int16_t kParseDefaultDepth = 200;

// The next token; its semantic value is stored through `value`. A negative
// result counts as end of input.
using ParseLexer = int32_t (*)(void* user, int32_t* value);
// Called with "syntax error" once per fresh error and with
// "Yacc internal stack overflow".
using ParseErrorProc = void (*)(const char* message, void* user);
// Called after every reduction by `rule`. `top` is the value-stack top before
// the rule's values were popped (symbol i of n at top[i - n]); `result` arrives
// holding the first symbol's value (0 for an empty rule) and what is stored
// there becomes the left side's value. A nonzero return ends the parse with it.
using ParseActionProc = int32_t (*)(int32_t rule, int32_t* top, void* user, int32_t* result);

// Stores the eight table pointers and clears the reserved word; the caller
// sets depth, action count and rule count.
void InitParseTables(ParseTables& tables, int32_t reserved, const int16_t* exceptions, const int16_t* action,
                     const int16_t* pact, const int16_t* pgo, const int16_t* r1, const int16_t* r2, const int16_t* chk,
                     const int16_t* def);
// Zeroes the whole record.
void ClearParseTables(ParseTables& tables);
// Fills `tables` from a generated grammar's loader (lrpack's <Prefix>LoadTables)
// with the given depth. False, with the record cleared, when a table is
// missing or a number does not fit the record.
bool LoadParseTables(ParseTables& tables, YaccLoader loader, int32_t depth = kParseDefaultDepth);

// Runs one parse: 0 when the input was accepted, 1 when it was given up (an
// unrecoverable syntax error, stack overflow, missing tables or stacks), else
// the action's nonzero result. Error procedure and action may be null. The two
// stacks (tables.depth entries each) are allocated per run and freed on every
// way out; everything else lives in the call's own frame, so a lexer or an
// action may run another parse.
int32_t ParseRun(const ParseTables& tables, ParseLexer lexer, ParseErrorProc reportError, ParseActionProc action,
                 void* user);
