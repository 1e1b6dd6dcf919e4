#include "kit/FailureFrames.h"

#include "platform/core/Memory.h"

namespace {

struct Frame {
  Frame* outer;
  uint32_t serial;  // changes whenever the frame is released
  bool armed;
};

FixedPool gFramePool = nullptr;
int32_t gCapacity = 0;
Frame* gInnermost = nullptr;
int32_t gDepth = 0;
int32_t gLive = 0;
uint32_t gNextSerial = 1;

constexpr int32_t kPageSize = 4096;

void ReleaseInnermost() {
  Frame* f = gInnermost;
  gInnermost = f->outer;
  gDepth--;
  gLive--;
  f->armed = false;
  f->serial = 0;
  FixedPoolFree(gFramePool, f);
}

}  // namespace

void InitFailureFrames(int16_t count) {
  if (gFramePool) return;
  gFramePool = NewFixedPool(nullptr, int32_t(sizeof(Frame)), kPageSize);
  gCapacity = count < 1 ? 16 : count;
  gInnermost = nullptr;
  gDepth = 0;
}

int32_t FailureFramePoolCapacity() { return gCapacity; }
int32_t FailureFrameDepth() { return gDepth; }

void RaiseFailure(int32_t code) {
  if (code == 0 || gDepth == 0) return;
  throw failure_frames_detail::Raised{code};
}

void DropFailureFrame() {
  if (gInnermost) ReleaseInnermost();
}

void DropFailureFramesTo(int32_t depth) {
  if (depth < 0) return;
  while (gDepth > depth && gInnermost) ReleaseInnermost();
}

namespace failure_frames_detail {

FrameToken PushFrame() {
  if (!gFramePool) InitFailureFrames(0);
  auto* f = static_cast<Frame*>(FixedPoolAlloc(gFramePool));
  if (!f) return {nullptr, 0};
  gLive++;
  if (gLive > gCapacity) {
    // The pool grows a page at a time.
    int32_t perPage = kPageSize / int32_t(sizeof(Frame));
    gCapacity += perPage;
  }
  f->outer = gInnermost;
  f->serial = gNextSerial++;
  if (gNextSerial == 0) gNextSerial = 1;
  f->armed = true;
  gInnermost = f;
  gDepth++;
  return {f, f->serial};
}

bool FrameArmed(const FrameToken& token) {
  auto* f = static_cast<Frame*>(token.frame);
  // The frame is still this arming's only while it is on the chain with its serial.
  for (Frame* g = gInnermost; g; g = g->outer)
    if (g == f) return f->armed && f->serial == token.serial;
  return false;
}

void PopFrame(const FrameToken& token) {
  auto* f = static_cast<Frame*>(token.frame);
  if (!FrameArmed(token)) return;
  // Frames armed inside this one and left armed go with it.
  while (gInnermost && gInnermost != f) ReleaseInnermost();
  ReleaseInnermost();
}

}  // namespace failure_frames_detail
