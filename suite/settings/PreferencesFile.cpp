#include "board/shell/settings/Preferences.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "board/shell/designs/DesignCreation.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/FailureFrames.h"
#include "kit/StringPool.h"
#include "platform/core/Memory.h"
#include "platform/core/SafeWrite.h"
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
// Far beyond what the records take; a larger file is not the preferences.
constexpr int32_t kMaxPreferencesSize = 16 * 1024 * 1024;
constexpr char kDamagedSuffix[] = ".damaged";
constexpr char kLockSuffix[] = ".lock";

// The preferences file is worked on in memory: its bytes are read once at
// start into this block, the records are read and rewritten there, and the
// block goes to disk whole through the safe writer, so a failed or
// interrupted save never leaves a half-written file.
Handle gPreferencesImage = 0;
FSSpec gPreferencesSpec{};
// Held by the copy of the program that writes the preferences; a copy that
// cannot have it (another copy of the program runs with the same file) reads
// the file but never writes it.
int gPreferencesLock = -1;

void Check(OSErr err) {
  if (err) RaiseFailure(err);
}

void FreeControlBlock() {
  if (gPreferencesFile) DisposePtr(reinterpret_cast<Ptr>(gPreferencesFile));
  gPreferencesFile = nullptr;
}

// Closes the record file over the image (when open), frees the image and the
// control block.
void ClosePreferencesImage() {
  if (gPreferencesFile && gPreferencesFile->stream) CloseRecordFile(gPreferencesFile, false);
  FreeControlBlock();
  if (gPreferencesImage) DisposeHandle(gPreferencesImage);
  gPreferencesImage = 0;
}

void ReleasePreferencesLock() {
  if (gPreferencesLock >= 0) ::close(gPreferencesLock);
  gPreferencesLock = -1;
}

// False when another running copy holds the lock of the preferences file. A
// lock file that cannot be made (a folder that is not writable) leaves the
// question open: the file itself will tell when it is written.
bool TakePreferencesLock(const FSSpec& spec) {
  ReleasePreferencesLock();
  std::string path = std::string(spec.folder) + "/." + FSSpecName(spec) + kLockSuffix;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    return false;
  }
  gPreferencesLock = fd;
  return true;
}

// Opens the record file over the image; the control block and the stream are
// made here.
OSErr OpenPreferencesImage() {
  gPreferencesFile = reinterpret_cast<RecordFile*>(NewPtrClear(sizeof(RecordFile)));
  if (!gPreferencesFile) return kErrNoMemory;
  StreamRef stream = nullptr;
  OSErr err = OpenStream(kStreamBlock, int32_t(gPreferencesImage), &stream);
  if (!err) err = OpenRecordFileOnStream(stream, false, gPreferencesFile);
  if (err) FreeControlBlock();
  if (!err) gPreferencesFile->spec = gPreferencesSpec;
  return err;
}

// The whole file into a new block. Only a regular file is read, and one far
// larger than any preferences is taken as damaged (kErrFileTooLarge).
OSErr ReadPreferencesBytes(const FSSpec& spec, Handle* bytes) {
  *bytes = 0;
  int16_t file = 0;
  OSErr err = FSpOpenDF(&spec, fsRdPerm, &file);
  if (err) return err;
  int32_t length = 0;
  err = GetEOF(file, &length);
  if (!err && length > kMaxPreferencesSize) err = kErrFileTooLarge;
  Handle block = err ? 0 : NewHandleInZone(gApplicationZone, length, false);
  if (!err && !block) err = kErrNoMemory;
  if (!err) err = FSRead(file, &length, HandleData(block));
  FSClose(file);
  if (err) {
    if (block) DisposeHandle(block);
    return err;
  }
  *bytes = block;
  return noErr;
}

// Every record of the image can be walked to the end of the file: a file cut
// short or damaged on the way fails here, before anything is read from it.
OSErr CheckPreferencesImage() {
  if (gPreferencesFile->kind != kPreferencesKind) return kErrNotRecordFile;
  int32_t position = 0, size = 0;
  do {
    uint8_t id = 0;
    if (OSErr err = NextRecord(gPreferencesFile, &position, &size, &id)) return err;
  } while (position);
  return noErr;
}

// Puts a damaged file aside under a name of its own ("<name>.damaged", then
// "<name>.damaged-2", ...), never over an earlier one. The name used, or ""
// when it could not be moved.
std::string KeepDamagedFile(const FSSpec& spec) {
  std::string from = FSSpecPath(spec);
  for (int n = 1; n < 100; ++n) {
    std::string name = FSSpecName(spec) + kDamagedSuffix + (n > 1 ? "-" + std::to_string(n) : "");
    std::string to = std::string(spec.folder) + "/" + name;
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
      return name;
    if (errno != EEXIST) break;
  }
  return std::string();
}

// The image to disk, whole, in place of the file.
OSErr WritePreferencesImage() {
  OSErr err = FlushRecordFile(gPreferencesFile, false);
  if (err) return err;
  SafeWrite output;
  err = BeginSafeWrite(&gPreferencesSpec, &output);
  if (err) return err;
  int32_t count = GetHandleSize(gPreferencesImage);
  HLock(gPreferencesImage);
  err = FSWrite(output.refNum, &count, HandleData(gPreferencesImage));
  HUnlock(gPreferencesImage);
  if (err) {
    AbandonSafeWrite(&output);
    return err;
  }
  return CommitSafeWrite(&output);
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
  // A damaged or foreign value would reach every new design (a grid step of
  // millions makes drawing loop past its coordinates): values out of range
  // are put back as a design file's are.
  ValidateDefaultsRecord(gDesignDefaults);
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
  *spec = FSSpec{};
  FSSpec folder{};
  if (FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &folder) != noErr) return;
  std::string ours = std::string(folder.folder) + "/" + kPreferencesFolderName;
  if (MakeFolder(ours) != noErr || FSMakeFSSpec(ours, kPreferencesFileName, spec) != noErr)
    *spec = FSSpec{};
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
    Check(WritePreferencesImage());
  });
  if (code) {
    ReportOSError(OSErr(code));
    return;
  }
  gPrefsDirty = 0;
}

void SavePreferences() {
  if (gPreferencesFile && gPreferencesFile->stream) WritePreferenceRecords();
  ClosePreferencesImage();
  ReleasePreferencesLock();
}

bool CreatePreferencesFile(FSSpec* spec) {
  ShowStatusMessage(kCreatingStatusPosition, "Creating a new preferences file.");
  for (int i = 0; i < kCreatingSpinRounds; ++i) {
    IdleSpinCursor();
    Delay(kCreatingSpinTicks);
  }
  RecordFile* previousFile = gPreferencesFile;
  Handle previousImage = gPreferencesImage;
  FSSpec previousSpec = gPreferencesSpec;
  gPreferencesFile = nullptr;
  gPreferencesSpec = *spec;
  gPreferencesImage = NewHandleInZone(gApplicationZone, 0, false);
  uint16_t dirty = gPrefsDirty;
  int32_t code = ArmFailureFrame([&] {
    if (!gPreferencesImage) RaiseFailure(kErrNoMemory);
    StreamRef stream = nullptr;
    Check(OpenStream(kStreamBlock, int32_t(gPreferencesImage), &stream));
    OSErr made = CreateRecordFileOnStream(stream, kPreferencesKind, 0);
    CloseStream(stream);
    Check(made);
    Check(OpenPreferencesImage());
    gPrefsDirty = 0x7F;
    static constexpr uint16_t kOrder[] = {kPrefsDefaultsBit, kPrefsPrintBit, kPrefsBlock3Bit,
                                          kPrefsLocationsBit, kPrefsNamePoolBit};
    for (uint16_t bit : kOrder) WriteDirtyRecord(bit);
    Check(WritePreferencesImage());
  });
  ClosePreferencesImage();
  gPreferencesFile = previousFile;
  gPreferencesImage = previousImage;
  gPreferencesSpec = previousSpec;
  gPrefsDirty = dirty;
  ShowStatusMessage(kCreatingStatusPosition, "");
  if (code) ReportOSError(OSErr(code));
  return code == noErr;
}

namespace {

enum class PreferencesState { open, missing, unreadable, damaged, newer };

// Reads the file into the image and opens the records there.
PreferencesState OpenPreferences(OSErr* code) {
  *code = ReadPreferencesBytes(gPreferencesSpec, &gPreferencesImage);
  if (*code == kErrFileNotFound) return PreferencesState::missing;
  if (*code == kErrFileTooLarge) return PreferencesState::damaged;
  if (*code) return PreferencesState::unreadable;
  *code = OpenPreferencesImage();
  if (*code == noErr) *code = CheckPreferencesImage();
  if (*code == noErr) return PreferencesState::open;
  ClosePreferencesImage();
  if (*code == kErrRecordFileNewer) return PreferencesState::newer;
  if (*code == kErrNoMemory) return PreferencesState::unreadable;
  return PreferencesState::damaged;
}

void TellNoPreferences(OSErr code) {
  ShowInfoMessage("Unable to open or create the preferences file.");
  ReportOSError(code);
}

// A new file with every record, opened; false after telling why not.
bool MakeNewPreferences() {
  OSErr code = noErr;
  if (!CreatePreferencesFile(&gPreferencesSpec)) {
    ShowInfoMessage("Unable to open or create the preferences file.");
    return false;
  }
  if (OpenPreferences(&code) == PreferencesState::open) return true;
  TellNoPreferences(code);
  return false;
}

void ReadPreferenceRecords() {
  ReadDefaultsRecord();
  ReadPrintRecord();
  ReadLocations();
  ReadTextStyleRecord();
  ReadNamePool();
  // The factory step left the mask clear; reading changes nothing in the file.
  gPrefsDirty = 0;
}

}  // namespace

void LoadPreferences() {
  ClosePreferencesImage();
  FactoryPreferences();
  PreferencesFilePath(&gPreferencesSpec);
  if (gPreferencesSpec.name[0] == 0) {
    // No preferences folder (no home folder): the factory values, and nothing
    // is written anywhere else instead.
    TellNoPreferences(kErrPathNotFound);
    return;
  }
  OSErr code = noErr;
  if (!TakePreferencesLock(gPreferencesSpec)) {
    // Another copy of the program owns the file: it is read as it is, when it
    // can be, and never written from here.
    ShowInfoMessage(
        "Another running copy of this program is using the preferences file. Settings changed "
        "in this copy are not kept.");
    if (OpenPreferences(&code) != PreferencesState::open) return;
    ReadPreferenceRecords();
    ClosePreferencesImage();
    return;
  }
  switch (OpenPreferences(&code)) {
    case PreferencesState::open:
      break;
    case PreferencesState::missing:
      if (!MakeNewPreferences()) return ReleasePreferencesLock();
      break;
    case PreferencesState::unreadable:
      TellNoPreferences(code);
      return ReleasePreferencesLock();
    case PreferencesState::newer:
      // Written by a later version of the program: this one does not know
      // all its records and leaves the file to it.
      ShowInfoMessage(
          "The preferences file was written by a newer version of this program. This copy runs "
          "with the factory settings and leaves the file as it is.");
      return ReleasePreferencesLock();
    case PreferencesState::damaged: {
      std::string kept = KeepDamagedFile(gPreferencesSpec);
      if (kept.empty()) {
        ShowInfoMessage(
            "The preferences file is damaged and could not be put aside. This copy runs with the "
            "factory settings and leaves the file as it is.");
        return ReleasePreferencesLock();
      }
      ShowInfoMessage("The preferences file was damaged. It was kept as \"" + kept +
                      "\", and a new preferences file with the factory settings was made.");
      if (!MakeNewPreferences()) return ReleasePreferencesLock();
      break;
    }
  }
  ReadPreferenceRecords();
}

void ResetPreferences() {
  ClosePreferencesImage();
  ReleasePreferencesLock();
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
