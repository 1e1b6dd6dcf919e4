// The board editor's preferences file and the remembered places of its open
// and save dialogs.
//
// The preferences are one record file of kind "pref", "QuorlPcb2_5.PRF" in the
// folder "Quorl" of the preferences folder. It is read once at start-up into
// memory and then stays open there; a change only marks its record dirty, and
// the dirty records are rewritten together when the preferences are saved,
// which writes the whole file through the safe writer and closes it.
//
// One running copy of the program owns the file (a lock beside it): a copy
// started while another runs reads it and never writes it. A damaged file is
// put aside as "<name>.damaged" and the user told; a file of a newer version
// is left alone and the program runs on its factory values.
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

struct DialogLocation {
  Handle alias;         // the item last chosen, 0 none
  int16_t filterIndex;  // the filter last used; not stored in the file
};

extern DialogLocation gDialogLocations[kDialogLocationCount];
// The dirty bits of the records; 0 after every successful save.
extern uint16_t gPrefsDirty;
// The open preferences file, null when it is not open.
extern RecordFile* gPreferencesFile;
// The application's default print record, 0 none.
extern Handle gDefaultPrintRecord;
// The preferences text style.
extern TextStyle* gPreferencesTextStyle;
extern uint8_t gPrefsBlock3[kPrefsBlock3Size];
// The program's own folder (the first folder of footprint libraries).
extern FSSpec gAppFolderSpec;

// Factory values, then whatever records the file holds over them (the
// defaults record's values put back in their ranges). A missing file is made
// anew; when that fails too, or the file cannot be read (or there is no
// preferences folder), "Unable to open or create the preferences file." and
// the error are shown, and the run goes on with the factory values and never
// writes preferences. See above for damaged and newer files and a second copy.
void LoadPreferences();
// Writes the dirty records and closes the file (when it is open); the control
// block is freed either way. Later changes only collect dirty bits.
void SavePreferences();
// Rewrites the dirty records in the order 1, 2, 3, 5, 6, 7, then the file
// whole. A failure is reported and keeps the dirty bits; the file on disk is
// then as it was.
void WritePreferenceRecords();
// Ors bits into the dirty mask; 0 clears it.
void MarkPreferencesDirty(uint16_t bits);
// Creates the file with all its records (the status message shows meanwhile);
// false, after reporting the error, when it cannot.
bool CreatePreferencesFile(FSSpec* spec);
// The preferences file: "QuorlPcb2_5.PRF" in the folder "Quorl" of the
// preferences folder (made when missing); an empty specification when there
// is no preferences folder. Never the program's own folder, which other users
// share and the user may not write.
void PreferencesFilePath(FSSpec* spec);

// Remembers the item chosen in a dialog of the slot; a filter index of 0 or
// less keeps the slot's previous one. Marks the locations dirty.
void RememberDialogLocation(int16_t slot, const FSSpec* spec, int16_t filterIndex);
// The slot's item (an empty specification when it has none, or when it no
// longer resolves) and its filter index (1 when the slot has no item).
void RecallDialogLocation(int16_t slot, FSSpec* spec, int16_t* filterIndex);
// Forgets every location (the factory state).
void ClearDialogLocations();

// Record 5's bytes: a 16-bit count (13), then each slot's alias as a handle
// block (-1 for none), in the machine's order. 0 when it cannot be made.
Handle FlattenDialogLocations();
// Reads them back: at most 13 slots; slots beyond the stored count keep none.
// Damaged bytes leave the slots read so far and no alias for the rest.
void UnflattenDialogLocations(Handle block);
// Record 6's bytes: the preferences text style as a stored list of one entry.
Handle FlattenTextStyles();

// Puts every preferences value back to its state before LoadPreferences
// (tests, and a second load in one run): closes the file without writing.
void ResetPreferences();
