#include "board/shell/settings/Preferences.h"

#include <cstring>
#include <vector>

#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/FailureFrames.h"
#include "kit/StringPool.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Folders.h"
#include "platform/ui/Printing.h"

DialogLocation gDialogLocations[kDialogLocationCount];
uint16_t gPrefsDirty = 0;
RecordFile* gPreferencesFile = nullptr;
Handle gDefaultPrintRecord = 0;
TextStyle* gPreferencesTextStyle = nullptr;
uint8_t gPrefsBlock3[kPrefsBlock3Size];
FSSpec gAppFolderSpec{};

namespace {

constexpr int16_t kCreatingStatusPosition = 3;
constexpr int kCreatingSpinRounds = 12;
constexpr int32_t kCreatingSpinTicks = 10;

void Check(OSErr err) {
  if (err) RaiseFailure(err);
}

RecordFile* NewControlBlock() {
  auto* block = reinterpret_cast<RecordFile*>(NewPtrClear(sizeof(RecordFile)));
  if (!block) RaiseFailure(kErrNoMemory);
  return block;
}

void FreeControlBlock() {
  if (gPreferencesFile) DisposePtr(reinterpret_cast<Ptr>(gPreferencesFile));
  gPreferencesFile = nullptr;
}

// A stream over a block; the caller closes it.
StreamRef BlockStream(Handle block) {
  StreamRef stream = nullptr;
  Check(OpenStream(kStreamBlock, int32_t(block), &stream));
  return stream;
}

// Writes one record of the id with the bytes, then frees every record of that
// id that was there before. The old records stay until the new one is safely
// written, so a failure leaves the file with its previous record.
void ReplaceRecord(uint8_t id, const void* data, int32_t size) {
  std::vector<int32_t> old;
  int32_t position = 0, length = 0;
  uint8_t found = 0;
  for (;;) {
    // The walk ends with position 0 (at the end of the file, or on a read error).
    found = id;  // the walk's filter
    NextRecord(gPreferencesFile, &position, &length, &found);
    if (!position) break;
    if (found == id) old.push_back(position);
  }
  int32_t written = 0;
  Check(WriteRecordById(gPreferencesFile, id, size, data, &written));
  for (int32_t p : old) Check(FreeRecord(gPreferencesFile, p));
}

void ReplaceRecordWithHandle(uint8_t id, Handle block, bool dispose) {
  if (!block) return;  // nothing could be made: nothing is written
  HLock(block);
  int32_t code = ArmFailureFrame(
      [&] { ReplaceRecord(id, HandleData(block), int32_t(GetHandleSize(block))); });
  HUnlock(block);
  if (dispose) DisposeHandle(block);
  if (code) RaiseFailure(code);
}

void WriteDirtyRecord(uint16_t bit) {
  switch (bit) {
    case kPrefsDefaultsBit:
      ReplaceRecord(kPrefsDefaultsRecord, gDesignDefaults, kDefaultsRecordSize);
      break;
    case kPrefsPrintBit:
      if (gDefaultPrintRecord) ReplaceRecordWithHandle(kPrefsPrintRecord, gDefaultPrintRecord, false);
      break;
    case kPrefsBlock3Bit:
      ReplaceRecord(kPrefsBlock3Record, gPrefsBlock3, kPrefsBlock3Size);
      break;
    case kPrefsLocationsBit:
      ReplaceRecordWithHandle(kPrefsLocationsRecord, FlattenDialogLocations(), true);
      break;
    case kPrefsTextStyleBit:
      ReplaceRecordWithHandle(kPrefsTextStyleRecord, FlattenTextStyles(), true);
      break;
    case kPrefsNamePoolBit:
      if (gDesignDefaults && gDesignDefaults->namePool)
        ReplaceRecordWithHandle(kPrefsNamePoolRecord, gDesignDefaults->namePool, false);
      break;
  }
}

// The record's data in a new block of the application zone, or 0 when the
// file has no such record or it cannot be read.
Handle ReadPreferenceRecord(uint8_t id) {
  int32_t position = 0, size = 0;
  if (FindRecordById(gPreferencesFile, id, &position, &size, true) || !position) return 0;
  Handle data = 0;
  if (ReadRecordHandle(gPreferencesFile, position, &data)) return 0;
  return data;
}

void ReadDefaultsRecord() {
  Handle data = ReadPreferenceRecord(kPrefsDefaultsRecord);
  if (!data || !gDesignDefaults) {
    if (data) DisposeHandle(data);
    return;
  }
  // The stored name-pool slot holds a handle of an earlier run, which names
  // nothing (or, worse, some other block) now: the pool in memory stays.
  StringPool pool = gDesignDefaults->namePool;
  Size size = std::min<Size>(GetHandleSize(data), kDefaultsRecordSize);
  std::memcpy(gDesignDefaults, HandleData(data), size_t(size));
  gDesignDefaults->namePool = pool;
  DisposeHandle(data);
}

void ReadPrintRecord() {
  Handle data = ReadPreferenceRecord(kPrefsPrintRecord);
  if (!data) return;
  if (gDefaultPrintRecord) DisposePrintRecord(gDefaultPrintRecord);
  gDefaultPrintRecord = data;
  PrValidate(gDefaultPrintRecord);
}

void ReadLocations() {
  Handle data = ReadPreferenceRecord(kPrefsLocationsRecord);
  if (!data) return;
  UnflattenDialogLocations(data);
  DisposeHandle(data);
}

void ReadTextStyleRecord() {
  Handle data = ReadPreferenceRecord(kPrefsTextStyleRecord);
  if (!data) return;
  StreamRef stream = nullptr;
  TextStyleList list = nullptr;
  if (OpenStream(kStreamBlock, int32_t(data), &stream) == noErr) {
    if (ReadTextStyleList(&list, gApplicationZone, stream)) list = nullptr;
    CloseStream(stream);
  }
  DisposeHandle(data);
  if (!list) return;
  auto* style = static_cast<TextStyle*>(FirstNode(list));
  if (style) {
    RemoveNode(list, style, nullptr, false);
    if (gPreferencesTextStyle) DisposeTextStyle(gPreferencesTextStyle);
    gPreferencesTextStyle = style;
    if (TextStyleFlag(style, kStyleNotInstalled)) SetStandardTextStyle(style, 0);
  }
  DisposeTextStyleList(list);
}

void ReadNamePool() {
  Handle data = ReadPreferenceRecord(kPrefsNamePoolRecord);
  if (!data) return;
  // A damaged pool would lead every later name lookup astray: the factory
  // names stay instead.
  if (!gDesignDefaults || CheckStringPool(data) != noErr) {
    DisposeHandle(data);
    return;
  }
  if (gDesignDefaults->namePool) DisposeStringPool(gDesignDefaults->namePool);
  gDesignDefaults->namePool = data;
}

void FactoryPreferences() {
  // What the preferences hold lives as long as the program.
  ReleaseAtExit(ResetPreferences);
  FillFactoryDefaults();
  if (gDefaultPrintRecord) DisposePrintRecord(gDefaultPrintRecord);
  gDefaultPrintRecord = NewPrintRecord();
  if (gPreferencesTextStyle) DisposeTextStyle(gPreferencesTextStyle);
  gPreferencesTextStyle = NewTextStyle(gApplicationZone, nullptr);
  if (gPreferencesTextStyle) SetStandardTextStyle(gPreferencesTextStyle, 0);
  std::memset(gPrefsBlock3, 0, sizeof gPrefsBlock3);
  ClearDialogLocations();
  gPrefsDirty = 0;
}

}  // namespace

void PreferencesFilePath(FSSpec* spec) {
  FSSpec folder{};
  if (FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &folder) == noErr) {
    std::string ours = std::string(folder.folder) + "/" + kPreferencesFolderName;
    if (MakeFolder(ours) == noErr && FSMakeFSSpec(ours, kPreferencesFileName, spec) == noErr)
      return;
  }
  FSMakeFSSpec(gAppFolderSpec.folder, kPreferencesFileName, spec);
}

void MarkPreferencesDirty(uint16_t bits) {
  if (bits == 0)
    gPrefsDirty = 0;
  else
    gPrefsDirty |= bits;
}

void WritePreferenceRecords() {
  if (!gPreferencesFile || !gPreferencesFile->stream || gPrefsDirty == 0) return;
  static constexpr uint16_t kOrder[] = {kPrefsDefaultsBit,  kPrefsPrintBit,     kPrefsBlock3Bit,
                                        kPrefsLocationsBit, kPrefsTextStyleBit, kPrefsNamePoolBit};
  int32_t code = ArmFailureFrame([] {
    for (uint16_t bit : kOrder)
      if (gPrefsDirty & bit) WriteDirtyRecord(bit);
  });
  if (code) {
    ReportOSError(OSErr(code));
    return;
  }
  gPrefsDirty = 0;
}

void SavePreferences() {
  if (gPreferencesFile && gPreferencesFile->stream) {
    WritePreferenceRecords();
    CloseRecordFile(gPreferencesFile, false);
  }
  FreeControlBlock();
}

bool CreatePreferencesFile(FSSpec* spec) {
  ShowStatusMessage(kCreatingStatusPosition, "Creating a new preferences file.");
  for (int i = 0; i < kCreatingSpinRounds; ++i) {
    IdleSpinCursor();
    Delay(kCreatingSpinTicks);
  }
  RecordFile* previous = gPreferencesFile;
  gPreferencesFile = nullptr;
  int32_t code = ArmFailureFrame([&] {
    Check(CreateRecordFile(spec, kPreferencesCreator, kPreferencesFileType, kPreferencesKind, 0));
    gPreferencesFile = NewControlBlock();
    Check(OpenRecordFile(spec, false, gPreferencesFile));
    MarkPreferencesDirty(0x7F);
  });
  if (code == noErr) SavePreferences();
  FreeControlBlock();
  gPreferencesFile = previous;
  ShowStatusMessage(kCreatingStatusPosition, "");
  if (code) ReportOSError(OSErr(code));
  return code == noErr;
}

void LoadPreferences() {
  FactoryPreferences();
  int32_t code = ArmFailureFrame([] {
    gPreferencesFile = NewControlBlock();
    FSSpec spec;
    PreferencesFilePath(&spec);
    if (OpenRecordFile(&spec, false, gPreferencesFile) != noErr) {
      FreeControlBlock();
      PreferencesFilePath(&spec);
      if (CreatePreferencesFile(&spec)) {
        gPreferencesFile = NewControlBlock();
        if (OpenRecordFile(&spec, false, gPreferencesFile) != noErr) FreeControlBlock();
      }
      if (!gPreferencesFile) {
        ShowInfoMessage("Unable to open or create the preferences file.");
        RaiseFailure(kErrFileNotFound);
      }
    }
  });
  if (code) {
    ReportOSError(OSErr(code));
    MarkPreferencesDirty(0);
    SavePreferences();
    return;
  }
  ReadDefaultsRecord();
  ReadPrintRecord();
  ReadLocations();
  ReadTextStyleRecord();
  ReadNamePool();
  // The factory step left the mask clear; reading changes nothing in the file.
  gPrefsDirty = 0;
}

void ResetPreferences() {
  if (gPreferencesFile && gPreferencesFile->stream) CloseRecordFile(gPreferencesFile, false);
  FreeControlBlock();
  ClearDialogLocations();
  if (gDefaultPrintRecord) DisposePrintRecord(gDefaultPrintRecord);
  gDefaultPrintRecord = 0;
  if (gPreferencesTextStyle) DisposeTextStyle(gPreferencesTextStyle);
  gPreferencesTextStyle = nullptr;
  gPrefsDirty = 0;
}

// ---- Dialog locations -------------------------------------------------------------

void ClearDialogLocations() {
  for (DialogLocation& l : gDialogLocations) {
    if (l.alias) DisposeHandle(l.alias);
    l = DialogLocation{0, 0};
  }
}

void RememberDialogLocation(int16_t slot, const FSSpec* spec, int16_t filterIndex) {
  if (slot < 0 || slot >= kDialogLocationCount || !spec) return;
  ReleaseAtExit(ResetPreferences);
  DialogLocation& l = gDialogLocations[slot];
  if (filterIndex > 0) l.filterIndex = filterIndex;
  if (l.alias && IsValidHandle(l.alias)) {
    UpdateAlias(spec, l.alias, nullptr);
  } else {
    Handle alias = 0;
    if (NewAlias(spec, &alias) == noErr) l.alias = alias;
  }
  MarkPreferencesDirty(kPrefsLocationsBit);
}

void RecallDialogLocation(int16_t slot, FSSpec* spec, int16_t* filterIndex) {
  *spec = FSSpec{};
  int16_t filter = 1;
  if (slot >= 0 && slot < kDialogLocationCount && gDialogLocations[slot].alias) {
    if (ResolveAlias(gDialogLocations[slot].alias, spec, nullptr) != noErr) *spec = FSSpec{};
    filter = gDialogLocations[slot].filterIndex;
  }
  if (filterIndex) *filterIndex = filter;
}

Handle FlattenDialogLocations() {
  Handle block = NewHandleInZone(gApplicationZone, 0, false);
  if (!block) return 0;
  StreamRef stream = nullptr;
  int32_t code = ArmFailureFrame([&] {
    stream = BlockStream(block);
    Check(WriteStreamWord(stream, kDialogLocationCount));
    for (const DialogLocation& l : gDialogLocations) Check(WriteHandleBlock(stream, l.alias));
  });
  if (stream) CloseStream(stream);
  if (code) {
    DisposeHandle(block);
    return 0;
  }
  return block;
}

void UnflattenDialogLocations(Handle block) {
  ClearDialogLocations();
  StreamRef stream = nullptr;
  if (!block || OpenStream(kStreamBlock, int32_t(block), &stream) != noErr) return;
  int16_t count = 0;
  if (ReadStreamWord(stream, &count) == noErr) {
    if (count > kDialogLocationCount) count = kDialogLocationCount;
    for (int16_t slot = 0; slot < count; ++slot) {
      Handle alias = 0;
      if (ReadHandleBlock(stream, gApplicationZone, &alias) != noErr) break;
      gDialogLocations[slot].alias = alias;
    }
  }
  CloseStream(stream);
}

Handle FlattenTextStyles() {
  if (!gPreferencesTextStyle) return 0;
  Handle block = NewHandleInZone(gApplicationZone, 0, false);
  TextStyleList list = NewTextStyleList(gApplicationZone);
  StreamRef stream = nullptr;
  OSErr err = block && list ? noErr : kErrNoMemory;
  if (!err && !AppendNode(list, gPreferencesTextStyle)) err = kErrNoMemory;
  if (!err) err = OpenStream(kStreamBlock, int32_t(block), &stream);
  if (!err) err = WriteTextStyleList(list, stream);
  if (stream) CloseStream(stream);
  if (list) {
    RemoveNode(list, gPreferencesTextStyle, nullptr, false);
    DisposeTextStyleList(list);
  }
  if (err) {
    if (block) DisposeHandle(block);
    return 0;
  }
  return block;
}
