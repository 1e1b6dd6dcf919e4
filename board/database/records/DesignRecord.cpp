#include "board/database/records/DesignRecord.h"

#include <algorithm>

DesignRecord* gCurrentDesign = nullptr;
uint64_t gDesignListWalks[kDesignListKinds] = {};

namespace {
// A plain table, so that it still works when a design goes while the
// program's statics are being destroyed.
constexpr int kMostForgetters = 8;
constinit ForgetDesignProc gForgetters[kMostForgetters] = {};
constinit int gForgetterCount = 0;
}  // namespace

void RegisterDesignForget(ForgetDesignProc forget) {
  if (!forget || std::find(gForgetters, gForgetters + gForgetterCount, forget) != gForgetters + gForgetterCount) return;
  if (gForgetterCount < kMostForgetters) gForgetters[gForgetterCount++] = forget;
}

void ForgetDesignEverywhere(const DesignRecord* design) {
  for (int i = 0; i < gForgetterCount; ++i) gForgetters[i](design);
}
