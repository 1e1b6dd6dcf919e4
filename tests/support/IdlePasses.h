// The program's idle passes counted through its message filter, for cases
// whose hand or keyboard works a real X server from another thread while the
// program's own event loop runs: the thread waits for the program's passes,
// never for the clock, so that a slow host passes as well.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/ui/Application.h"
#include "platform/ui/Events.h"

namespace idle_passes {

struct Count {
  std::mutex lock;
  int64_t begun = 0;
  MessageFilter chained = nullptr;
  // Run at the start of each pass (on the program's thread, the lock held),
  // with the passes begun before it.
  std::function<void(int64_t pass)> each;
};

inline Count& TheCount() {
  static Count count;
  return count;
}

inline bool CountPass(const EventRecord* event) {
  Count& count = TheCount();
  if (event->what == kNullEvent) {
    std::lock_guard<std::mutex> hold(count.lock);
    if (count.each) count.each(count.begun);
    ++count.begun;
  }
  return count.chained ? count.chained(event) : true;
}

// The program's passes are counted while this lives (each, when given, runs
// at every one); the filter before it is put back after.
class Counting {
 public:
  explicit Counting(std::function<void(int64_t pass)> each = {}) {
    Count& count = TheCount();
    std::lock_guard<std::mutex> hold(count.lock);
    count.each = std::move(each);
    count.chained = GetApplicationBlock()->messageFilter;
    GetApplicationBlock()->messageFilter = CountPass;
  }
  ~Counting() {
    Count& count = TheCount();
    std::lock_guard<std::mutex> hold(count.lock);
    GetApplicationBlock()->messageFilter = count.chained;
    count.each = nullptr;
  }
  Counting(const Counting&) = delete;
  Counting& operator=(const Counting&) = delete;
};

// The passes the program has begun.
inline int64_t Begun() {
  Count& count = TheCount();
  std::lock_guard<std::mutex> hold(count.lock);
  return count.begun;
}

// Until the program has begun `until` passes; a minute without one is a
// program that hangs (a safety net, not a pace): false.
inline bool WaitUntil(int64_t until) {
  for (int64_t seen = Begun(), still = 0; seen < until; ++still) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const int64_t now = Begun();
    if (now != seen) still = 0;
    seen = now;
    if (still > 60000) return false;
  }
  return true;
}

}  // namespace idle_passes
