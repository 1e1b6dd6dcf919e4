// What every benchmark of files shares, whatever program it measures: the
// run's start without windows (Qt offscreen, the memory manager) with a
// folder of its own for the files it writes, and the floors that no file
// operation of a size can beat (the same bytes read from the file system,
// written in one write, or copied with cp).
//
//   int main(int argc, char** argv) {
//     bench::StartRun(argc, argv);
//     ... benchmark::Initialize, RunSpecifiedBenchmarks ...
//     bench::FinishRun();
//   }
#pragma once

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Memory.h"

namespace bench {

// The folder of the run (made at start-up, removed at the end) and a file in it.
inline std::string& Folder() {
  static std::string folder;
  return folder;
}
inline std::string PathIn(const std::string& name) { return Folder() + "/" + name; }

inline FSSpec SpecOf(const std::string& path) {
  FSSpec spec;
  FSMakeFSSpecFromPath(path, &spec);
  return spec;
}

inline int64_t FileSize(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 ? int64_t(st.st_size) : -1;
}

// The file's bytes, read from the file system in one read into a buffer of
// the file's size.
inline std::string ReadWholeFile(const std::string& path) {
  std::string bytes;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  struct stat st;
  if (::fstat(fd, &st) == 0) {
    bytes.resize(size_t(st.st_size));
    size_t done = 0;
    while (done < bytes.size()) {
      ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
      if (n <= 0) break;
      done += size_t(n);
    }
    bytes.resize(done);
  }
  ::close(fd);
  return bytes;
}

// The bytes written into a new file in one write, flushed to disk when
// asked: the floor of any writer of that many bytes.
inline bool WriteWholeFile(const std::string& path, const std::string& bytes, bool flush) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += size_t(n);
  }
  bool ok = done == bytes.size() && (!flush || ::fsync(fd) == 0);
  return ::close(fd) == 0 && ok;
}

// A copy of the file made by cp, a process of its own, as a person would
// copy it; cp is started directly, not through a shell, whose own start
// would be counted in the floor.
inline bool CopyWithCp(const std::string& from, const std::string& to) {
  std::string program = "cp";
  std::vector<char*> args{program.data(), const_cast<char*>(from.c_str()), const_cast<char*>(to.c_str()), nullptr};
  pid_t child = 0;
  if (::posix_spawnp(&child, "cp", nullptr, nullptr, args.data(), environ) != 0) return false;
  int status = 0;
  while (::waitpid(child, &status, 0) < 0)
    if (errno != EINTR) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The file's size as a counter, and the bytes the benchmark went through.
inline void CountBytes(benchmark::State& state, const std::string& path) {
  int64_t size = FileSize(path);
  state.counters["bytes"] = double(size);
  state.SetBytesProcessed(state.iterations() * size);
}

// The bytes of the file read from the file system a megabyte at a time
// into the buffer (made once: a new buffer of the file's size for every read
// costs more than the reading on a machine short of memory); their count.
inline int64_t ReadThrough(const std::string& path, std::vector<char>& buffer) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return -1;
  int64_t total = 0;
  for (ssize_t n; (n = ::read(fd, buffer.data(), buffer.size())) > 0;) total += n;
  ::close(fd);
  return total;
}

// The floors of a file: its bytes read from the file system, and the file
// copied by cp.
inline void MeasureReadFloor(benchmark::State& state, const std::string& path) {
  std::vector<char> buffer(size_t(1) << 20);
  for (auto _ : state)
    if (ReadThrough(path, buffer) != FileSize(path)) state.SkipWithError("read failed");
  CountBytes(state, path);
}
inline void MeasureCopyFloor(benchmark::State& state, const std::string& path, const std::string& copy) {
  for (auto _ : state)
    if (!CopyWithCp(path, copy)) state.SkipWithError("cp failed");
  CountBytes(state, path);
}

// The run's start: its folder, Qt offscreen, the memory manager.
inline void StartRun(int& argc, char** argv) {
  std::string pattern = (std::filesystem::temp_directory_path() / "quorl-bench.XXXXXX").string();
  if (!mkdtemp(pattern.data())) {
    std::perror("no folder for the run");
    std::exit(1);
  }
  Folder() = pattern;
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // A session without a runtime folder (a batch job) gets the run's own,
  // private one, rather than Qt's warning about it.
  setenv("XDG_RUNTIME_DIR", Folder().c_str(), 0);
  InitMemoryManager(0, 256);
  static QGuiApplication app(argc, argv);
}

// The run's folder gone again.
inline void FinishRun() {
  std::error_code ignored;
  std::filesystem::remove_all(Folder(), ignored);
}

// A whole run: start-up, the benchmarks named on the command line (all by
// default), the benchmark's own clean-up (may be none) and the folder gone.
inline int RunFileBenchmarks(int argc, char** argv, void (*cleanUp)()) {
  StartRun(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (cleanUp) cleanUp();
  FinishRun();
  return 0;
}

}  // namespace bench
