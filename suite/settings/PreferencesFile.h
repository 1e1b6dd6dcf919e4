// A program's preferences file: one record file, read once at start-up into
// memory, where it then stays open. A change only marks its record dirty in
// the program's dirty mask; the program rewrites its dirty records into the
// image, and the image goes to disk whole through the safe writer, so a
// failed or interrupted save never leaves a half-written file.
//
// One running copy of a program owns the file (a lock beside it): a copy
// started while another runs reads the file and never writes it. A damaged
// file is put aside as "<name>.damaged" and the user told; a file of a newer
// version is left alone and the program runs on its factory values.
//
// What the records hold is the program's: it gives the writer of every
// record of a new file and the reader of the records of an open one.
//
//   PreferencesFile gPrefs{kind};
//   LoadPreferencesFile(&gPrefs, spec, {WriteEveryRecord, ReadRecords});
//   ReplacePreferenceRecord(&gPrefs, id, bytes, size);  // under a failure frame
//   WritePreferencesImage(&gPrefs);                     // the image to disk, whole
//   ClosePreferencesFile(&gPrefs);
#pragma once

#include <cstdint>
#include <string>

#include "kit/RecordFile.h"
#include "kit/TextStyle.h"
#include "platform/core/Files.h"
#include "platform/core/Types.h"

struct PreferencesFile {
  OSType kind;                    // the record file's kind ("pref")
  FSSpec spec{};                  // where the file is
  Handle image = 0;               // the file's bytes, worked on in memory
  RecordFile* records = nullptr;  // open over the image; null when not open
  int lock = -1;                  // held by the copy that writes the file
  int nameLock = -1;              // the lock of the holder's name beside it
};

// The records of a program's preferences.
struct PreferenceRecordHooks {
  // Writes every record of a new file (each through ReplacePreferenceRecord;
  // a failure is raised).
  void (*writeAll)(PreferencesFile* file);
  // Reads whatever records the open file holds over the factory values.
  void (*readAll)(PreferencesFile* file);
};

// The dirty mask of the records (what each bit names is the program's); 0
// after every successful save.
extern uint16_t gPrefsDirty;
// Ors bits into the dirty mask; 0 clears it.
void MarkPreferencesDirty(uint16_t bits);

// The file's place: the name in the folder of the preferences folder (both
// made when missing); an empty specification when there is no preferences
// folder. Never the program's own folder, which other users share and the
// user may not write.
void PreferencesFilePath(const char* folderName, const char* fileName, FSSpec* spec);

// Reads the file at spec (the factory values are in place already): the
// records of a sound file are read (hooks.readAll) and the file stays open.
// A missing file is made anew (CreatePreferencesFile, then read); when that
// fails too, or the file cannot be read (or spec is empty, there being no
// preferences folder), "Unable to open or create the preferences file." and
// the error are shown, and the file stays closed: nothing is written later.
// See above for damaged and newer files and a second copy.
void LoadPreferencesFile(PreferencesFile* prefs, const FSSpec& spec, const PreferenceRecordHooks& hooks);
// Creates the file at spec with every record (hooks.writeAll) and writes it;
// the file open before stays as it was. False, after reporting the error,
// when it cannot.
bool CreatePreferencesFile(PreferencesFile* prefs, const FSSpec& spec, const PreferenceRecordHooks& hooks);
// True while the file is open for its records.
bool PreferencesFileOpen(const PreferencesFile* prefs);
// Writes one record of the id with the bytes, then frees every record of
// that id that was there before (so a failure leaves the previous record).
// Raises a failure.
void ReplacePreferenceRecord(PreferencesFile* prefs, uint8_t id, const void* data, int32_t size);
// The same with the bytes of a block (none: nothing is written); the block is
// disposed of afterwards when dispose is set.
void ReplacePreferenceRecordWithHandle(PreferencesFile* prefs, uint8_t id, Handle block, bool dispose);
// The record's data in a new block of the application zone, or 0 when the
// file has no such record or it cannot be read.
Handle ReadPreferenceRecord(PreferencesFile* prefs, uint8_t id);
// The image to disk, whole, in place of the file. 0 or the error; the file
// on disk is then as it was.
OSErr WritePreferencesImage(PreferencesFile* prefs);
// Closes the file (without writing) and gives up the lock.
void ClosePreferencesFile(PreferencesFile* prefs);

// A text style as a stored list of one entry (the form of the preferences'
// text style record); 0 when it cannot be made.
Handle FlattenTextStyle(TextStyle* style);
// The first style of such a stored list, a style whose font is no longer
// installed put back to the standard font; null when the bytes hold none.
TextStyle* UnflattenTextStyle(Handle bytes);
