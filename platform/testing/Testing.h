// What tests fix of the platform: ticks, free bytes of a volume, a failing
// allocation, a failing write; and a private scratch folder per test.
#pragma once

#include <cstdint>
#include <string>

namespace testing_platform {

// Fixes TickCount() while alive; Set() moves it.
class FixedTicks {
 public:
  explicit FixedTicks(uint32_t ticks);
  ~FixedTicks();
  void Set(uint32_t ticks);
  void Advance(uint32_t ticks);
  uint32_t Now() const { return ticks_; }

 private:
  uint32_t ticks_;
};

// Fixes the free bytes every volume reports while alive.
class FixedFreeBytes {
 public:
  explicit FixedFreeBytes(int64_t bytes);
  ~FixedFreeBytes();
};

// Makes an allocation fail while alive: the one after `after` successful
// allocations (and, when sticky, every one after it).
class FailingAllocation {
 public:
  explicit FailingAllocation(int32_t after, bool sticky = false);
  ~FailingAllocation();
};

// Makes a file write fail as a full disk would while alive: the one after
// `after` successful FSWrite calls (and, when sticky, every one after it).
class FailingWrites {
 public:
  explicit FailingWrites(int32_t after, bool sticky = false);
  ~FailingWrites();
};

// A private folder, removed with its contents when the object goes.
// With redirectHome, HOME and XDG_CONFIG_HOME point into it meanwhile.
class ScratchFolder {
 public:
  explicit ScratchFolder(bool redirectHome = false);
  ~ScratchFolder();
  const std::string& Path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string oldHome_, oldConfig_;
  bool redirected_;
  bool hadConfig_ = false;
};

// The mkdtemp template of a private folder of this test process:
// <temp>/quorl-test-<kind><process id>-XXXXXX (kind "" or "home-"). The
// process id lets a later run tell the folders of a program killed before its
// clean-up from those of one still running.
std::string PrivateFolderTemplate(const std::string& temp, const std::string& kind);
// Removes the private folders under temp left by processes that are gone:
// only folders of this user (never a link) named by PrivateFolderTemplate
// whose process does not exist. Gives how many were removed.
int SweepDeadProcessFolders(const std::string& temp);

// Empty when the fonts the suite's font names are pinned to are installed;
// else the message a test that measures or draws text fails with, naming the
// missing families and how to install them.
std::string PinnedFontsProblem();

// Whole contents of a file ("" when missing) and writing one.
std::string ReadWholeFile(const std::string& path);
void WriteWholeFile(const std::string& path, const std::string& bytes);
// Folder of the test fixtures (tests/fixtures).
std::string FixturePath(const std::string& name);

}  // namespace testing_platform
