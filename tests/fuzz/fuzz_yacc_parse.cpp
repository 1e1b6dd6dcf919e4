// Feeds token sequences made from the input bytes to the LR parse engine on
// the expression test grammar: no crash, no leak, the stacks always freed and
// only the results the engine may give.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "TestExprTables.h"
#include "kit/parsing/YaccParse.h"
#include "tests/fuzz/FuzzSupport.h"

namespace {

// The grammar's tokens, end of input, the error token and some strangers.
const int32_t kTokens[] = {kTestExprTokenNUMBER, '+', '-', '*', '/',  '<', '(', ')', ';', kYaccEndOfInput,
                           kYaccErrorToken,      'x', 300, -1,  70000};
constexpr size_t kTokenKinds = sizeof(kTokens) / sizeof(kTokens[0]);
constexpr int32_t kAbortCode = 7;

const uint8_t* gData = nullptr;
size_t gSize = 0;
size_t gPos = 0;
int32_t gEnd = 0;
int32_t gAbortRule = -1;

int32_t Lexer(YaccRun& run) {
  if (gPos >= gSize) return gEnd;
  uint8_t byte = gData[gPos++];
  run.lexValue = byte;
  return kTokens[byte % kTokenKinds];
}

int32_t Action(YaccRun& run, int32_t* values, int32_t rule) {
  if (rule <= 0 || rule >= kTestExprRuleCount) std::abort();
  // Every right-side value is within the stack.
  int32_t length = gTestExprTables.table[kYaccRuleLength][rule];
  uint32_t sum = 0;
  for (int32_t i = 0; i < length; ++i) sum += uint32_t(values[-i]);
  run.value = int32_t(sum);
  return rule == gAbortRule ? kAbortCode : 0;
}

void Ignore(YaccRun&, const char*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  gData = data + 1;
  gSize = size - 1;
  gPos = 0;
  gEnd = (flags & 1) ? -1 : kYaccEndOfInput;
  gAbortRule = (flags & 2) ? int32_t((flags >> 2) % kTestExprRuleCount) : -1;
  YaccAction action = (flags & 0x40) ? nullptr : Action;
  YaccErrorReporter reporter = (flags & 0x80) ? nullptr : Ignore;

  int32_t result = 0;
  YaccRun run;
  {
    fuzz::ZoneLeakWatch watch;  // the stacks are always freed
    result = YaccParse(run, &gTestExprTables, TestExprLoadTables, Lexer, reporter, action);
  }
  if (result != 0 && result != 1 && !(result == kAbortCode && action && gAbortRule > 0)) std::abort();
  if (run.errorRecovery < 0 || run.errorRecovery > 3) std::abort();
  return 0;
}
