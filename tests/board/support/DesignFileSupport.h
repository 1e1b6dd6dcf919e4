// What the tests of the design files share: factory defaults, the database's
// creation hooks pointed at the shell (the alert hooks keep recording, so that
// nothing waits for a person), files in a scratch folder, and a check that a
// failed open leaves nothing behind.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "board/database/files/DesignFile.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "platform/core/Files.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/testing/Testing.h"
#include "tests/board/support/CreationHooks.h"
#include "tests/board/support/DesignFixture.h"
#include "tests/board/support/ShellTestSupport.h"

// What is allocated program-wide: a failed open must leave these as they were.
struct Footprint {
  int32_t zoneBlocks = MemPoolBlockCount(gApplicationZone);
  int32_t texts = gTextRecordCount;
  int16_t designs = gOpenDesignWindows;
  DesignRecord* current = gCurrentDesign;
  bool operator==(const Footprint& o) const {
    return zoneBlocks == o.zoneBlocks && texts == o.texts && designs == o.designs && current == o.current;
  }
};
inline std::ostream& operator<<(std::ostream& out, const Footprint& f) {
  return out << "{blocks " << f.zoneBlocks << ", texts " << f.texts << ", designs " << f.designs << ", current "
             << static_cast<const void*>(f.current) << "}";
}

// The text of a name entry and of a text record, as C++ strings.
inline std::string NameOf(StringPool pool, const NameEntry& entry) {
  Str255 s;
  GetNameEntryPString(entry, pool, s);
  return PStrToString(s);
}

inline std::string TextOf(const TextRecord* text, StringPool pool) {
  Str255 s;
  GetTextString(text, pool, s);
  return PStrToString(s);
}

class DesignFileTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    savedDefaults_ = gDesignDefaults;
    defaults_ = std::make_unique<DefaultsRecord>();
    gDesignDefaults = defaults_.get();
    FillFactoryDefaults();
    ResetShellHooks();
    InstallCreationHooks();
    InitTextRecordPool();
    gCurrentDesign = nullptr;
  }
  void TearDown() override {
    while (gCurrentDesign) DisposeDesign(gCurrentDesign);
    ResetShellHooks();
    if (defaults_->namePool) DisposeStringPool(defaults_->namePool);
    gDesignDefaults = savedDefaults_;
    ShellTest::TearDown();
  }

  FSSpec Spec(const std::string& name) const {
    FSSpec spec;
    FSMakeFSSpecFromPath(scratch_.File(name), &spec);
    return spec;
  }
  std::string Bytes(const std::string& name) const { return testing_platform::ReadWholeFile(scratch_.File(name)); }
  void Write(const std::string& name, const std::string& bytes) const {
    testing_platform::WriteWholeFile(scratch_.File(name), bytes);
  }

  // A design built in code with valid settings (a read repairs settings out
  // of range, which would show as a difference).
  DesignRecord* BuildDesign(const design_fixture::Options& options = {}) {
    Str255 name;
    CToPStr("Fixture", name);
    DesignRecord* g = NewDesignRecord(name, nullptr, nullptr, nullptr);
    design_fixture::PopulateDesign(g, options);
    ValidateDesignSettings(g);
    return g;
  }
  // Saves a fixture design under the name and disposes it; the file's bytes.
  std::string SaveFixture(const std::string& name, const design_fixture::Options& options = {}) {
    DesignRecord* g = BuildDesign(options);
    FSSpec spec = Spec(name);
    EXPECT_TRUE(SaveDesignFile(g, &spec));
    DisposeDesign(g);
    return Bytes(name);
  }
  // Opens the file; the design or null.
  DesignRecord* Open(const std::string& name, OSErr* code = nullptr) {
    FSSpec spec = Spec(name);
    OSErr err = OpenDesignFileChecked(&spec);
    if (code) *code = err;
    return err ? nullptr : gCurrentDesign;
  }

 private:
  std::unique_ptr<DefaultsRecord> defaults_;
  DefaultsRecord* savedDefaults_ = nullptr;
};

// Little-endian values inside a file's bytes.
inline uint32_t GetLong(const std::string& bytes, size_t at) {
  uint32_t v = 0;
  std::memcpy(&v, bytes.data() + at, 4);
  return v;
}
inline void PutLong(std::string& bytes, size_t at, uint32_t v) { std::memcpy(bytes.data() + at, &v, 4); }
inline uint16_t GetWord(const std::string& bytes, size_t at) {
  uint16_t v = 0;
  std::memcpy(&v, bytes.data() + at, 2);
  return v;
}
inline void PutWord(std::string& bytes, size_t at, uint16_t v) { std::memcpy(bytes.data() + at, &v, 2); }
inline DesignDirectory DirectoryOf(const std::string& bytes) {
  DesignDirectory d;
  std::memcpy(&d, bytes.data() + kDesignDirectoryFileOffset, sizeof d);
  return d;
}
