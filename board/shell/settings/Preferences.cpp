/*
 * Keeps the preference values in memory and moves them to and from the records of one file.
 * LoadPreferences first sets factory values and then hands LoadPreferencesFile the two record
 * hooks, so an absent record leaves its factory value standing. Later changes gather as bits in
 * gPrefsDirty. WritePreferenceRecords turns those bits into replaced records followed by a single
 * write of the image, and SavePreferences closes the file after it. ResetPreferences releases the
 * values and is also registered to run at exit.
 */
#include "board/shell/settings/Preferences.h"

#include <cstring>

#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/settings/SettingsRepair.h"
#include "kit/FailureFrames.h"
#include "kit/StringPool.h"
#include "platform/core/Memory.h"
#include "platform/ui/Printing.h"
#include "suite/dialogs/CommonDialogs.h"

PreferencesFile gPreferences{kPreferencesKind};
// A reference, not a copy, so it follows gPreferences.records without being updated itself.
RecordFile*& gPreferencesFile = gPreferences.records;
DialogLocation gDialogLocations[kDialogLocationCount];
Handle gDefaultPrintRecord = 0;
TextStyle* gPreferencesTextStyle = nullptr;
uint8_t gPrefsBlock3[kPrefsBlock3Size];
FSSpec gAppFolderSpec{};

namespace {

// Takes exactly one bit: the switch compares whole values, so a combined mask would match no case
// and write nothing. The last argument of ReplacePreferenceRecordWithHandle is false for handles
// the program goes on using and true for blocks flattened just for the call.
void WriteDirtyRecord(PreferencesFile* file, uint16_t bit) {
  switch (bit) {
    case kPrefsDefaultsBit:
      ReplacePreferenceRecord(file, kPrefsDefaultsRecord, gDesignDefaults, kDefaultsRecordSize);
      break;
    case kPrefsPrintBit:
      if (gDefaultPrintRecord) ReplacePreferenceRecordWithHandle(file, kPrefsPrintRecord, gDefaultPrintRecord, false);
      break;
    case kPrefsBlock3Bit:
      ReplacePreferenceRecord(file, kPrefsBlock3Record, gPrefsBlock3, kPrefsBlock3Size);
      break;
    case kPrefsLocationsBit:
      ReplacePreferenceRecordWithHandle(file, kPrefsLocationsRecord, FlattenDialogLocations(), true);
      break;
    case kPrefsTextStyleBit:
      ReplacePreferenceRecordWithHandle(file, kPrefsTextStyleRecord, FlattenTextStyles(), true);
      break;
    case kPrefsNamePoolBit:
      if (gDesignDefaults && gDesignDefaults->namePool)
        ReplacePreferenceRecordWithHandle(file, kPrefsNamePoolRecord, gDesignDefaults->namePool, false);
      break;
  }
}

// Every record of a new file (the text style is written only when it changes).
void WriteEveryRecord(PreferencesFile* file) {
  static constexpr uint16_t kOrder[] = {kPrefsDefaultsBit, kPrefsPrintBit, kPrefsBlock3Bit, kPrefsLocationsBit,
                                        kPrefsNamePoolBit};
  // The bits are passed directly, whatever gPrefsDirty holds, since a new file needs these records
  // even when nothing has changed.
  for (uint16_t bit : kOrder) WriteDirtyRecord(file, bit);
}

void ReadDefaultsRecord(PreferencesFile* file) {
  Handle data = ReadPreferenceRecord(file, kPrefsDefaultsRecord);
  if (!data || !gDesignDefaults) {
    if (data) DisposeHandle(data);
    return;
  }
  // The stored name-pool slot holds a handle of an earlier run, which names
  // nothing (or, worse, some other block) now: the pool in memory stays.
  StringPool pool = gDesignDefaults->namePool;
  // A shorter stored record overwrites only the start of the defaults and leaves factory values in
  // the rest; a longer one is cut to the size in memory.
  Size size = std::min<Size>(GetHandleSize(data), kDefaultsRecordSize);
  std::memcpy(gDesignDefaults, HandleData(data), size_t(size));
  gDesignDefaults->namePool = pool;
  DisposeHandle(data);
  // A damaged or foreign value would reach every new design (a grid step of
  // millions makes drawing loop past its coordinates): values out of range
  // are put back as a design file's are.
  ValidateDefaultsRecord(gDesignDefaults);
}

void ReadPrintRecord(PreferencesFile* file) {
  Handle data = ReadPreferenceRecord(file, kPrefsPrintRecord);
  if (!data) return;
  if (gDefaultPrintRecord) DisposePrintRecord(gDefaultPrintRecord);
  // The handle read from the file becomes the default print record itself, so it is not disposed
  // here as the other readers do with theirs.
  gDefaultPrintRecord = data;
  PrValidate(gDefaultPrintRecord);
}

void ReadLocations(PreferencesFile* file) {
  Handle data = ReadPreferenceRecord(file, kPrefsLocationsRecord);
  if (!data) return;
  UnflattenDialogLocations(data);
  DisposeHandle(data);
}

void ReadTextStyleRecord(PreferencesFile* file) {
  Handle data = ReadPreferenceRecord(file, kPrefsTextStyleRecord);
  TextStyle* style = UnflattenTextStyle(data);
  // The stored bytes are released before the style is tested, so both outcomes free them. The
  // factory style is given up only once a replacement exists.
  if (data) DisposeHandle(data);
  if (!style) return;
  if (gPreferencesTextStyle) DisposeTextStyle(gPreferencesTextStyle);
  gPreferencesTextStyle = style;
}

void ReadNamePool(PreferencesFile* file) {
  Handle data = ReadPreferenceRecord(file, kPrefsNamePoolRecord);
  if (!data) return;
  // A damaged pool would lead every later name lookup astray: the factory
  // names stay instead.
  if (!gDesignDefaults || CheckStringPool(data) != noErr) {
    DisposeHandle(data);
    return;
  }
  if (gDesignDefaults->namePool) DisposeStringPool(gDesignDefaults->namePool);
  // Ownership of the block passes to the defaults record, whose previous pool has just been
  // disposed.
  gDesignDefaults->namePool = data;
}

void ReadEveryRecord(PreferencesFile* file) {
  ReadDefaultsRecord(file);
  ReadPrintRecord(file);
  ReadLocations(file);
  ReadTextStyleRecord(file);
  ReadNamePool(file);
}

constexpr PreferenceRecordHooks kRecordHooks{WriteEveryRecord, ReadEveryRecord};

// May run again in one run: the old print record and text style are disposed before new ones are
// made. The dirty bits are cleared at the end, so factory values do not count as changes to be
// written.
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

void PreferencesFilePath(FSSpec* spec) { PreferencesFilePath(kPreferencesFolderName, kPreferencesFileName, spec); }

void WritePreferenceRecords() {
  if (!PreferencesFileOpen(&gPreferences) || gPrefsDirty == 0) return;
  static constexpr uint16_t kOrder[] = {kPrefsDefaultsBit,  kPrefsPrintBit,     kPrefsBlock3Bit,
                                        kPrefsLocationsBit, kPrefsTextStyleBit, kPrefsNamePoolBit};
  // ArmFailureFrame gives back the code raised inside the function, or 0 when it ran to its end.
  // With gPrefsDirty at 0x11, for example, records 1 and 5 are replaced and then the image is
  // written once.
  int32_t code = ArmFailureFrame([] {
    for (uint16_t bit : kOrder)
      if (gPrefsDirty & bit) WriteDirtyRecord(&gPreferences, bit);
    if (OSErr err = WritePreferencesImage(&gPreferences)) RaiseFailure(err);
  });
  if (code) {
    ReportFileError(OSErr(code), gPreferences.spec, "written");
    return;
  }
  // Reached only after a successful write; clearing the bits any earlier would lose track of
  // changes that never got to disk.
  gPrefsDirty = 0;
}

void SavePreferences() {
  // Writing has to come before closing, because WritePreferenceRecords returns at once when the
  // file is not open.
  if (PreferencesFileOpen(&gPreferences)) WritePreferenceRecords();
  ClosePreferencesFile(&gPreferences);
}

void LoadPreferences() {
  ClosePreferencesFile(&gPreferences);
  // The factory values must be in place before the file is read, because the readers only replace
  // what they find.
  FactoryPreferences();
  FSSpec spec{};
  PreferencesFilePath(&spec);
  LoadPreferencesFile(&gPreferences, spec, kRecordHooks);
}

// Each disposed value is set back to null, so a second call, such as the one at exit, finds
// nothing left to release.
void ResetPreferences() {
  ClosePreferencesFile(&gPreferences);
  ClearDialogLocations();
  if (gDefaultPrintRecord) DisposePrintRecord(gDefaultPrintRecord);
  gDefaultPrintRecord = 0;
  if (gPreferencesTextStyle) DisposeTextStyle(gPreferencesTextStyle);
  gPreferencesTextStyle = nullptr;
  gPrefsDirty = 0;
}

// ---- Dialog locations -------------------------------------------------------------

void ClearDialogLocations() { ClearDialogLocations(gDialogLocations, kDialogLocationCount); }

void RememberDialogLocation(int16_t slot, const FSSpec* spec, int16_t filterIndex) {
  if (slot < 0 || slot >= kDialogLocationCount || !spec) return;
  // Registered here as well as in FactoryPreferences, so locations remembered without a load are
  // also cleared at exit.
  ReleaseAtExit(ResetPreferences);
  RememberLocation(&gDialogLocations[slot], spec, filterIndex);
  MarkPreferencesDirty(kPrefsLocationsBit);
}

void RecallDialogLocation(int16_t slot, FSSpec* spec, int16_t* filterIndex) {
  if (slot < 0 || slot >= kDialogLocationCount) {
    // A slot outside 0 to 12 must not index the array, so RecallLocation is given no location and
    // deals with both outputs.
    RecallLocation(nullptr, spec, filterIndex);
    return;
  }
  RecallLocation(&gDialogLocations[slot], spec, filterIndex);
}

Handle FlattenDialogLocations() { return FlattenDialogLocations(gDialogLocations, kDialogLocationCount); }

void UnflattenDialogLocations(Handle block) { UnflattenDialogLocations(gDialogLocations, kDialogLocationCount, block); }

Handle FlattenTextStyles() { return FlattenTextStyle(gPreferencesTextStyle); }
