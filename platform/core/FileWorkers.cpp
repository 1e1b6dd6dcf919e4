#include "platform/core/FileWorkers.h"

#include <unistd.h>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

namespace {

constexpr size_t kMostWorkers = 8;

// Made at their first use, one more whenever work waits and none is free.
// A forked child has none of its parent's threads: it is refused.
class Workers {
 public:
  bool Run(void (*run)(void*), void* context) noexcept {
    if (::getpid() != owner_) return false;
    std::unique_lock<std::mutex> lock(mutex_);
    try {
      tasks_.push_back(Task{run, context});
    } catch (const std::bad_alloc&) {
      return false;
    }
    if (idle_ < tasks_.size() && threads_.size() < kMostWorkers) {
      try {
        threads_.reserve(threads_.size() + 1);
        threads_.emplace_back([this] { Work(); });
      } catch (const std::exception&) {
        if (threads_.empty()) {  // nobody would ever take it
          tasks_.pop_back();
          return false;
        }
      }
    }
    lock.unlock();
    wake_.notify_one();
    return true;
  }

  // Finishes what it was given, then lets its threads end (work given later
  // makes new ones); in a forked child, whose copy of them waits for threads
  // it does not have, nothing.
  void Stop() {
    if (::getpid() != owner_) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    wake_.notify_all();
    for (std::thread& t : threads_) t.join();
    std::lock_guard<std::mutex> lock(mutex_);
    threads_.clear();
    stopping_ = false;
  }

  int Count() {
    if (::getpid() != owner_) return 0;
    std::lock_guard<std::mutex> lock(mutex_);
    return int(threads_.size());
  }

 private:
  struct Task {
    void (*run)(void*);
    void* context;
  };

  void Work() {
    std::unique_lock<std::mutex> lock(mutex_);
    for (;;) {
      ++idle_;
      wake_.wait(lock, [this] { return stopping_ || !tasks_.empty(); });
      --idle_;
      if (tasks_.empty()) return;
      const Task task = tasks_.front();
      tasks_.pop_front();
      lock.unlock();
      task.run(task.context);
      lock.lock();
    }
  }

  const pid_t owner_ = ::getpid();
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Task> tasks_;
  std::vector<std::thread> threads_;
  size_t idle_ = 0;
  bool stopping_ = false;
};

Workers* TheWorkers() noexcept {
  // Never destroyed: a child that ends by returning from main would wait
  // forever in tearing down what its parent's threads wait on. At the end of
  // the process that made them, their work is finished first.
  static Workers* const workers = new (std::nothrow) Workers;
  static const struct Ender {
    ~Ender() {
      if (workers) workers->Stop();
    }
  } ender;
  return workers;
}

}  // namespace

bool RunOnFileWorker(void (*run)(void*), void* context) noexcept {
  Workers* workers = TheWorkers();
  return workers && workers->Run(run, context);
}

void EndFileWorkers() noexcept {
  if (Workers* workers = TheWorkers()) workers->Stop();
}

int FileWorkerCount() noexcept {
  Workers* workers = TheWorkers();
  return workers ? workers->Count() : 0;
}
