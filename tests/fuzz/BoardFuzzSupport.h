// What the fuzz targets of the board's readers share: the program-wide state
// a reader expects (memory, a Qt application for fonts, text records and
// styles, factory defaults) made once, the database's hooks pointed at the
// shell's design creation with every question answered yes, and the round
// trip every reader's target ends with: a design that reads is saved as a
// design file, and the file reads back and saves again to the same bytes.
#pragma once

#include <string>

#include "board/database/files/DesignFile.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignServices.h"
#include "board/database/records/ShellHooks.h"
#include "board/database/records/TextRecord.h"
#include "board/shell/designs/DesignCreation.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "kit/FailureFrames.h"
#include "kit/TextStyle.h"
#include "tests/fuzz/FuzzSupport.h"

namespace fuzz {

inline void InitBoardFuzzing() {
  static bool done = [] {
    StartOffscreenApplication();
    InitFailureFrames(0);
    InitTextRecordPool();
    InitTextStyles();
    gDesignDefaults = new DefaultsRecord{};
    FillFactoryDefaults();
    return true;
  }();
  (void)done;
}

// Forgets the messages of the last input and installs design creation.
inline void InstallBoardFuzzHooks() {
  ResetShellHooks();
  gDatabaseHooks.shell.confirmAlert = [](ConstStringPtr, ConstStringPtr, ConstStringPtr) -> int16_t { return 1; };
  gDatabaseHooks.shell.newDesignRecord = [](ConstStringPtr name) {
    return NewDesignRecord(name, nullptr, nullptr, nullptr);
  };
  gDatabaseHooks.shell.disposeDesign = DisposeDesign;
  gDatabaseHooks.shell.newDesignSerial = [] { return int32_t(1); };
  gDatabaseHooks.shell.validateDesignSettings = ValidateDesignSettings;
  gDatabaseHooks.shell.initViaStacks = InitViaStacks;
  gDatabaseHooks.shell.formatTimeStamp = [](unsigned char* text) { text[0] = 0; };
}

// The design saved as a design file, both passes as a save makes them (the
// second checks every section against the first), into a block; empty when
// the writer refused the design.
inline std::string WriteDesignBytes(DesignRecord* design) {
  MergeTextStyles(design->textStyles, design->textListHead);
  NumberTextStyles(design->textStyles);
  DesignDirectory dir;
  PresetDesignDirectory(&dir);
  StreamRef counter = nullptr;
  if (OpenStream(kStreamCount, 0, &counter) != noErr) return {};
  OSErr code = ArmFailureFrame([&] { WriteDesignBody(design, counter, &dir, false); });
  int32_t length = GetStreamLength(counter);
  CloseStream(counter);
  if (code) return {};
  design->storedSize = kStoredDesignSize;
  design->fileLength = uint32_t(length);
  design->fileVersion = kDesignFileVersion;
  WrittenBytes file;
  FUZZ_CHECK(file.get());
  code = ArmFailureFrame([&] { WriteDesignBody(design, file.get(), &dir, true); });
  // The two passes agree on what a design they both wrote holds.
  FUZZ_CHECK(code == noErr && GetStreamLength(file.get()) == length);
  return file.Bytes();
}

// The file without the two flags a reader sets itself, whatever the file
// holds: 0 (changed since saved) cleared, 4 (loaded) set.
inline std::string WithoutReaderFlags(std::string file) {
  size_t at = size_t(kDesignBlockFileOffset) + offsetof(DesignRecord, designFlags) - offsetof(DesignRecord, storedSize);
  if (file.size() > at) {
    BitClr(&file[at], 0);
    BitClr(&file[at], 4);
  }
  return file;
}

// Saves what a reader made, reads the file back and saves that again: the two
// files are the same, byte for byte. The design read back is disposed of.
inline void CheckDesignRoundTrip(DesignRecord* design) {
  DesignRecord* current = gCurrentDesign;
  std::string saved = WriteDesignBytes(design);
  if (saved.empty()) return;
  BytesStream file(saved);
  DesignRecord* again = nullptr;
  FUZZ_CHECK(OpenDesignFromStream(file.get(), nullptr, &again) == noErr && again);
  std::string resaved = WriteDesignBytes(again);
  FUZZ_CHECK(WithoutReaderFlags(resaved) == WithoutReaderFlags(saved));
  DisposeDesign(again);
  gCurrentDesign = current;
}

}  // namespace fuzz
