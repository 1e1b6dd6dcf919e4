// The board editor's preferences file and the remembered places of its open
// and save dialogs.
//
// The preferences are one record file of kind "pref", "QuorlPcb2_5.PRF" in the
// folder "Quorl" of the preferences folder, kept by the suite's preferences
// mechanism (suite/settings/PreferencesFile.h): read once at start-up into
// memory, where it stays open; a change only marks its record dirty, and the
// dirty records are rewritten together when the preferences are saved, which
// writes the whole file through the safe writer and closes it. A second
// running copy, a damaged file and a file of a newer version are met there.
//
// Records: 1 the defaults record as it lies in memory, 2 the default print
// record, 3 thirty zero bytes, 5 the dialog locations, 6 the preferences text
// style, 7 the name pool of the default layer and tool names.
#pragma once

#include <cstdint>

#include "kit/RecordFile.h"
#include "kit/TextStyle.h"
#include "platform/core/Files.h"
#include "platform/core/Types.h"
#include "suite/settings/DialogLocations.h"
#include "suite/settings/PreferencesFile.h"

inline constexpr const char kPreferencesFileName[] = "QuorlPcb2_5.PRF";
inline constexpr const char kPreferencesFolderName[] = "Quorl";
constexpr OSType kPreferencesCreator = FourCC("QBDA");
constexpr OSType kPreferencesFileType = FourCC("PRF ");
constexpr OSType kPreferencesKind = FourCC("pref");

// Record ids and their dirty bits.
enum : uint8_t {
  kPrefsDefaultsRecord = 1,
  kPrefsPrintRecord = 2,
  kPrefsBlock3Record = 3,
  kPrefsLocationsRecord = 5,
  kPrefsTextStyleRecord = 6,
  kPrefsNamePoolRecord = 7,
};
enum : uint16_t {
  kPrefsDefaultsBit = 0x01,
  kPrefsPrintBit = 0x02,
  kPrefsBlock3Bit = 0x04,
  kPrefsLocationsBit = 0x10,
  kPrefsNamePoolBit = 0x40,
  kPrefsTextStyleBit = 0x80,
};
constexpr int32_t kPrefsBlock3Size = 30;

// Dialog location slots.
constexpr int16_t kDialogLocationCount = 13;
enum : int16_t {
  kDesignFileLocation = 0,
  kLibraryFileLocation = 1,
  kLibraryFolderLocation = 3,
  kTrailblazerLocation = 4,
  kTrackerLocation = 5,
  kEcoSaveLocation = 6,
  kEcoOpenLocation = 7,
  kPictExportLocation = 8,
  kNetListLocation = 9,
  kPartsListLocation = 10,
};

extern DialogLocation gDialogLocations[kDialogLocationCount];
// The preferences file; its dirty bits are gPrefsDirty (the bits above).
extern PreferencesFile gPreferences;
// The open preferences file's records, null when it is not open.
extern RecordFile*& gPreferencesFile;
// The application's default print record, 0 none.
extern Handle gDefaultPrintRecord;
// The preferences text style.
extern TextStyle* gPreferencesTextStyle;
extern uint8_t gPrefsBlock3[kPrefsBlock3Size];
// The program's own folder (the first folder of footprint libraries).
extern FSSpec gAppFolderSpec;

// Factory values, then whatever records the file holds over them (the
// defaults record's values put back in their ranges); see LoadPreferencesFile
// for a missing, unreadable, damaged or newer file and a second copy.
void LoadPreferences();
// Writes the dirty records and closes the file (when it is open); the control
// block is freed either way. Later changes only collect dirty bits.
void SavePreferences();
// Rewrites the dirty records in the order 1, 2, 3, 5, 6, 7, then the file
// whole. A failure is reported and keeps the dirty bits; the file on disk is
// then as it was.
void WritePreferenceRecords();
// The preferences file: "QuorlPcb2_5.PRF" in the folder "Quorl" of the
// preferences folder (made when missing); an empty specification when there
// is no preferences folder.
void PreferencesFilePath(FSSpec* spec);

// Remembers the item chosen in a dialog of the slot; a filter index of 0 or
// less keeps the slot's previous one. Marks the locations dirty.
void RememberDialogLocation(int16_t slot, const FSSpec* spec, int16_t filterIndex);
// The slot's item (an empty specification when it has none, or when it no
// longer resolves) and its filter index (1 when the slot has no item).
void RecallDialogLocation(int16_t slot, FSSpec* spec, int16_t* filterIndex);
// Forgets every location (the factory state).
void ClearDialogLocations();

// Record 5's bytes (FlattenDialogLocations of the 13 slots), and reading them
// back: at most 13 slots; slots beyond the stored count keep none.
Handle FlattenDialogLocations();
void UnflattenDialogLocations(Handle block);
// Record 6's bytes: the preferences text style as a stored list of one entry.
Handle FlattenTextStyles();

// Puts every preferences value back to its state before LoadPreferences
// (tests, and a second load in one run): closes the file without writing.
void ResetPreferences();
