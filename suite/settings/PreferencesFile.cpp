#include "suite/settings/PreferencesFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

#include "kit/FailureFrames.h"
#include "platform/core/Memory.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Folders.h"
#include "suite/dialogs/BusyCursor.h"
#include "suite/dialogs/CommonDialogs.h"

uint16_t gPrefsDirty = 0;

namespace {

constexpr int16_t kCreatingStatusPosition = 3;
constexpr int kCreatingSpinRounds = 12;
constexpr int32_t kCreatingSpinTicks = 10;
// Far beyond what the records take; a larger file is not the preferences.
constexpr int32_t kMaxPreferencesSize = 16 * 1024 * 1024;
constexpr char kDamagedSuffix[] = ".damaged";
constexpr char kLockSuffix[] = ".lock";

void Check(OSErr err) {
  if (err) RaiseFailure(err);
}

void FreeControlBlock(PreferencesFile* prefs) {
  if (prefs->records) DisposePtr(reinterpret_cast<Ptr>(prefs->records));
  prefs->records = nullptr;
}

// Closes the record file over the image (when open), frees the image and the
// control block.
void CloseImage(PreferencesFile* prefs) {
  if (prefs->records && prefs->records->stream) CloseRecordFile(prefs->records, false);
  FreeControlBlock(prefs);
  if (prefs->image) DisposeHandle(prefs->image);
  prefs->image = 0;
}

void ReleaseLock(PreferencesFile* prefs) {
  if (prefs->lock >= 0) ::close(prefs->lock);
  if (prefs->nameLock >= 0) ::close(prefs->nameLock);
  prefs->lock = prefs->nameLock = -1;
}

// False when another running program holds the lock of the preferences file
// (the programs of the suite share one); *holder is then that program's name,
// empty when it cannot be told. The holder also locks a file of its own name
// beside the lock ("<lock>.<program>"), which tells the others who it is
// without writing anything. A lock file that cannot be made (a folder that is
// not writable) leaves the question open: the file itself will tell when it
// is written.
bool TakeLock(PreferencesFile* prefs, std::string* holder) {
  ReleaseLock(prefs);
  holder->clear();
  const std::string lockName = "." + FSSpecName(prefs->spec) + kLockSuffix;
  const std::string folder(prefs->spec.folder);
  const std::string path = folder + "/" + lockName;
  int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return true;
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    ::close(fd);
    if (DIR* dir = ::opendir(folder.c_str())) {
      const std::string prefix = lockName + ".";
      while (const dirent* entry = ::readdir(dir)) {
        const std::string name(entry->d_name);
        if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) continue;
        const int other = ::open((folder + "/" + name).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (other < 0) continue;
        const bool held = ::flock(other, LOCK_SH | LOCK_NB) != 0;
        ::close(other);
        if (!held) continue;
        *holder = name.substr(prefix.size());
        break;
      }
      ::closedir(dir);
    }
    return false;
  }
  prefs->lock = fd;
  const std::string own = GetApplicationName();
  if (!own.empty() && own.find('/') == std::string::npos) {
    const std::string mine = path + "." + own;
    int nameFd = ::open(mine.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (nameFd >= 0 && ::flock(nameFd, LOCK_EX | LOCK_NB) != 0) {
      ::close(nameFd);
      nameFd = -1;
    }
    prefs->nameLock = nameFd;
  }
  return true;
}

// The notice of a program that finds the preferences held by another.
std::string HeldPreferencesNotice(const std::string& holder) {
  if (holder.empty() || holder == GetApplicationName())
    return "Another running copy of this program is using the preferences file. Settings changed "
           "in this copy are not kept.";
  return holder + " is running and holds the preferences file. Settings changed in " + GetApplicationName() +
         " are not kept; change them in " + holder + ".";
}

// Opens the record file over the image; the control block and the stream are
// made here.
OSErr OpenImage(PreferencesFile* prefs) {
  prefs->records = reinterpret_cast<RecordFile*>(NewPtrClear(sizeof(RecordFile)));
  if (!prefs->records) return kErrNoMemory;
  StreamRef stream = nullptr;
  OSErr err = OpenStream(kStreamBlock, int32_t(prefs->image), &stream);
  if (!err) err = OpenRecordFileOnStream(stream, false, prefs->records);
  if (err) FreeControlBlock(prefs);
  if (!err) prefs->records->spec = prefs->spec;
  return err;
}

// The whole file into a new block. Only a regular file is read, and one far
// larger than any preferences is taken as damaged (kErrFileTooLarge).
OSErr ReadFileBytes(const FSSpec& spec, Handle* bytes) {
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
OSErr CheckImage(PreferencesFile* prefs) {
  if (prefs->records->kind != prefs->kind) return kErrNotRecordFile;
  int32_t position = 0, size = 0;
  do {
    uint8_t id = 0;
    if (OSErr err = NextRecord(prefs->records, &position, &size, &id)) return err;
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
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return name;
    if (errno != EEXIST) break;
  }
  return std::string();
}

enum class PreferencesState { open, missing, unreadable, damaged, newer };

// Reads the file into the image and opens the records there.
PreferencesState OpenPreferences(PreferencesFile* prefs, OSErr* code) {
  *code = ReadFileBytes(prefs->spec, &prefs->image);
  if (*code == kErrFileNotFound) return PreferencesState::missing;
  if (*code == kErrFileTooLarge) return PreferencesState::damaged;
  if (*code) return PreferencesState::unreadable;
  *code = OpenImage(prefs);
  if (*code == noErr) *code = CheckImage(prefs);
  if (*code == noErr) return PreferencesState::open;
  CloseImage(prefs);
  if (*code == kErrRecordFileNewer) return PreferencesState::newer;
  if (*code == kErrNoMemory) return PreferencesState::unreadable;
  return PreferencesState::damaged;
}

// The file and the cause follow in words; without a preferences folder there
// is no file to name, and the first message says all there is.
void TellNoPreferences(const FSSpec& spec, OSErr code) {
  ShowInfoMessage("Unable to open or create the preferences file.");
  if (spec.name[0]) ReportFileError(code, spec, "opened");
}

// A new file with every record, opened; false after telling why not.
bool MakeNewPreferences(PreferencesFile* prefs, const PreferenceRecordHooks& hooks) {
  OSErr code = noErr;
  if (!CreatePreferencesFile(prefs, prefs->spec, hooks)) {
    ShowInfoMessage("Unable to open or create the preferences file.");
    return false;
  }
  if (OpenPreferences(prefs, &code) == PreferencesState::open) return true;
  TellNoPreferences(prefs->spec, code);
  return false;
}

void ReadRecords(PreferencesFile* prefs, const PreferenceRecordHooks& hooks) {
  hooks.readAll(prefs);
  // Reading changes nothing in the file.
  gPrefsDirty = 0;
}

}  // namespace

void MarkPreferencesDirty(uint16_t bits) {
  if (bits == 0)
    gPrefsDirty = 0;
  else
    gPrefsDirty |= bits;
}

void PreferencesFilePath(const char* folderName, const char* fileName, FSSpec* spec) {
  *spec = FSSpec{};
  FSSpec folder{};
  if (FindFolder(kOnSystemDisk, kPreferencesFolderType, kCreateFolder, &folder) != noErr) return;
  std::string ours = std::string(folder.folder) + "/" + folderName;
  if (MakeFolder(ours) != noErr || FSMakeFSSpec(ours, fileName, spec) != noErr) *spec = FSSpec{};
}

bool PreferencesFileOpen(const PreferencesFile* prefs) { return prefs->records && prefs->records->stream; }

void ReplacePreferenceRecord(PreferencesFile* prefs, uint8_t id, const void* data, int32_t size) {
  std::vector<int32_t> old;
  int32_t position = 0, length = 0;
  uint8_t found = 0;
  for (;;) {
    // The walk ends with position 0 (at the end of the file, or on a read error).
    found = id;  // the walk's filter
    NextRecord(prefs->records, &position, &length, &found);
    if (!position) break;
    if (found == id) old.push_back(position);
  }
  int32_t written = 0;
  Check(WriteRecordById(prefs->records, id, size, data, &written));
  for (int32_t p : old) Check(FreeRecord(prefs->records, p));
}

void ReplacePreferenceRecordWithHandle(PreferencesFile* prefs, uint8_t id, Handle block, bool dispose) {
  if (!block) return;  // nothing could be made: nothing is written
  HLock(block);
  int32_t code =
      ArmFailureFrame([&] { ReplacePreferenceRecord(prefs, id, HandleData(block), int32_t(GetHandleSize(block))); });
  HUnlock(block);
  if (dispose) DisposeHandle(block);
  if (code) RaiseFailure(code);
}

Handle ReadPreferenceRecord(PreferencesFile* prefs, uint8_t id) {
  int32_t position = 0, size = 0;
  if (FindRecordById(prefs->records, id, &position, &size, true) || !position) return 0;
  Handle data = 0;
  if (ReadRecordHandle(prefs->records, position, &data)) return 0;
  return data;
}

OSErr WritePreferencesImage(PreferencesFile* prefs) {
  OSErr err = FlushRecordFile(prefs->records, false);
  if (err) return err;
  SafeWrite output;
  err = BeginSafeWrite(&prefs->spec, &output);
  if (err) return err;
  int32_t count = GetHandleSize(prefs->image);
  HLock(prefs->image);
  err = FSWrite(output.refNum, &count, HandleData(prefs->image));
  HUnlock(prefs->image);
  if (err) {
    AbandonSafeWrite(&output);
    return err;
  }
  return CommitSafeWrite(&output);
}

bool CreatePreferencesFile(PreferencesFile* prefs, const FSSpec& spec, const PreferenceRecordHooks& hooks) {
  ShowStatusMessage(kCreatingStatusPosition, "Creating a new preferences file.");
  for (int i = 0; i < kCreatingSpinRounds; ++i) {
    IdleSpinCursor();
    Delay(kCreatingSpinTicks);
  }
  // The new file is made beside whatever is open: a file of its own.
  PreferencesFile fresh{prefs->kind};
  fresh.spec = spec;
  fresh.image = NewHandleInZone(gApplicationZone, 0, false);
  uint16_t dirty = gPrefsDirty;
  int32_t code = ArmFailureFrame([&] {
    if (!fresh.image) RaiseFailure(kErrNoMemory);
    StreamRef stream = nullptr;
    Check(OpenStream(kStreamBlock, int32_t(fresh.image), &stream));
    OSErr made = CreateRecordFileOnStream(stream, fresh.kind, 0);
    CloseStream(stream);
    Check(made);
    Check(OpenImage(&fresh));
    hooks.writeAll(&fresh);
    Check(WritePreferencesImage(&fresh));
  });
  CloseImage(&fresh);
  gPrefsDirty = dirty;
  ShowStatusMessage(kCreatingStatusPosition, "");
  if (code) ReportFileError(OSErr(code), spec, "created");
  return code == noErr;
}

void LoadPreferencesFile(PreferencesFile* prefs, const FSSpec& spec, const PreferenceRecordHooks& hooks) {
  ClosePreferencesFile(prefs);
  prefs->spec = spec;
  if (spec.name[0] == 0) {
    // No preferences folder (no home folder): the factory values, and nothing
    // is written anywhere else instead.
    TellNoPreferences(spec, kErrPathNotFound);
    return;
  }
  OSErr code = noErr;
  std::string holder;
  if (!TakeLock(prefs, &holder)) {
    // Another program owns the file: it is read as it is, when it can be, and
    // never written from here.
    ShowInfoMessage(HeldPreferencesNotice(holder));
    if (OpenPreferences(prefs, &code) != PreferencesState::open) return;
    ReadRecords(prefs, hooks);
    CloseImage(prefs);
    return;
  }
  switch (OpenPreferences(prefs, &code)) {
    case PreferencesState::open:
      break;
    case PreferencesState::missing:
      if (!MakeNewPreferences(prefs, hooks)) return ReleaseLock(prefs);
      break;
    case PreferencesState::unreadable:
      TellNoPreferences(prefs->spec, code);
      return ReleaseLock(prefs);
    case PreferencesState::newer:
      // Written by a later version of the program: this one does not know
      // all its records and leaves the file to it.
      ShowInfoMessage(
          "The preferences file was written by a newer version of this program. This copy runs "
          "with the factory settings and leaves the file as it is.");
      return ReleaseLock(prefs);
    case PreferencesState::damaged: {
      std::string kept = KeepDamagedFile(prefs->spec);
      if (kept.empty()) {
        ShowInfoMessage(
            "The preferences file is damaged and could not be put aside. This copy runs with the "
            "factory settings and leaves the file as it is.");
        return ReleaseLock(prefs);
      }
      ShowInfoMessage("The preferences file was damaged. It was kept as \"" + kept +
                      "\", and a new preferences file with the factory settings was made.");
      if (!MakeNewPreferences(prefs, hooks)) return ReleaseLock(prefs);
      break;
    }
  }
  ReadRecords(prefs, hooks);
}

void ClosePreferencesFile(PreferencesFile* prefs) {
  CloseImage(prefs);
  ReleaseLock(prefs);
}

// ---- The text style record -----------------------------------------------------------------

Handle FlattenTextStyle(TextStyle* style) {
  if (!style) return 0;
  Handle block = NewHandleInZone(gApplicationZone, 0, false);
  TextStyleList list = NewTextStyleList(gApplicationZone);
  StreamRef stream = nullptr;
  OSErr err = block && list ? noErr : kErrNoMemory;
  if (!err && !AppendNode(list, style)) err = kErrNoMemory;
  if (!err) err = OpenStream(kStreamBlock, int32_t(block), &stream);
  if (!err) err = WriteTextStyleList(list, stream);
  if (stream) CloseStream(stream);
  if (list) {
    RemoveNode(list, style, nullptr, false);
    DisposeTextStyleList(list);
  }
  if (err) {
    if (block) DisposeHandle(block);
    return 0;
  }
  return block;
}

TextStyle* UnflattenTextStyle(Handle bytes) {
  if (!bytes) return nullptr;
  StreamRef stream = nullptr;
  TextStyleList list = nullptr;
  if (OpenStream(kStreamBlock, int32_t(bytes), &stream) == noErr) {
    if (ReadTextStyleList(&list, gApplicationZone, stream)) list = nullptr;
    CloseStream(stream);
  }
  if (!list) return nullptr;
  auto* style = static_cast<TextStyle*>(FirstNode(list));
  if (style) {
    RemoveNode(list, style, nullptr, false);
    if (TextStyleFlag(style, kStyleNotInstalled)) SetStandardTextStyle(style, 0);
  }
  DisposeTextStyleList(list);
  return style;
}
