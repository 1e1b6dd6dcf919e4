// Failure frames: the error mechanism of every program.
//
// An operation's owner arms a frame around its work; code anywhere below it
// that meets an error it cannot handle raises a nonzero code, and control
// comes straight back to the owner with that code. Frames are built on C++
// exceptions, so destructors of the abandoned calls run, but no further
// statement of theirs does.
//
// The pattern every caller follows:
//
//   OSErr CopyNetNames(DesignRecord* design) {
//     Handle names = 0;                    // resources the owner releases
//     OSErr code = ArmFailureFrame([&] {
//       names = NewHandle(0);
//       if (!names) RaiseFailure(kErrNoMemory);
//       FillNames(design, names);           // may raise anywhere below
//     });
//     if (code) {                           // the failure branch
//       DisposeHandle(names);
//       return code;                        // or: RaiseFailure(code) to pass it on
//     }
//     ...use names...
//   }
//
// ArmFailureFrame runs the work with the new frame innermost and gives 0 when
// the work ends normally, the raised code when a raise came back to it, or -1
// (running nothing) when no frame can be had. The frame is released when the
// call returns, so a raise in the failure branch reaches the next outer frame.
// A raise with no frame armed, or with code 0, does nothing and returns.
#pragma once

#include <cstdint>
#include <utility>

// Creates the frame pool on the first call (room for count frames, 16 when
// count is below 1); later calls do nothing.
void InitFailureFrames(int16_t count);
// Frames the pool holds room for now (it grows on demand).
int32_t FailureFramePoolCapacity();
int32_t FailureFrameDepth();

// Returns to the innermost armed frame with the code; does nothing for code 0
// or when no frame is armed.
void RaiseFailure(int32_t code);
// Releases the innermost frame now: later raises go to the next outer one.
void DropFailureFrame();
// Drops innermost frames until the depth is at most the given one.
void DropFailureFramesTo(int32_t depth);

namespace failure_frames_detail {

struct Raised {
  int32_t code;
};

struct FrameToken {
  void* frame;
  uint32_t serial;
};

FrameToken PushFrame();
bool FrameArmed(const FrameToken& token);
void PopFrame(const FrameToken& token);

class FrameGuard {
 public:
  explicit FrameGuard(const FrameToken& token) : token_(token) {}
  ~FrameGuard() { PopFrame(token_); }
  FrameGuard(const FrameGuard&) = delete;
  FrameGuard& operator=(const FrameGuard&) = delete;

 private:
  FrameToken token_;
};

}  // namespace failure_frames_detail

template <typename Work>
int32_t ArmFailureFrame(Work&& work) {
  using namespace failure_frames_detail;
  FrameToken token = PushFrame();
  if (!token.frame) return -1;
  FrameGuard guard(token);
  try {
    std::forward<Work>(work)();
  } catch (const Raised& raised) {
    // A frame dropped by its own work no longer catches: the raise goes on out.
    if (!FrameArmed(token)) throw;
    return raised.code;
  }
  return 0;
}
