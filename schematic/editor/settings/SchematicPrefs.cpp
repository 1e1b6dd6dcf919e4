/*
 * Holds the schematic editor's preferences in memory and moves them to and from the records of one
 * preferences file. LoadSchematicPreferences sets defaults first, then lets the file's records
 * overwrite them, with range checks on the main and plotter records, and finally passes the
 * drawing values on. Changes are noted as bits in gPrefsDirty; SavePreferenceRecords writes the
 * records whose bits are set and clears the bits only once the file is written. Dialog folders are
 * held both here and by the dialogs, so they are compared before a save. ResetSchematicPreferences
 * releases the whole state.
 */
#include "schematic/editor/settings/SchematicPrefs.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kit/FailureFrames.h"
#include "platform/core/Memory.h"
#include "platform/ui/ColorChooser.h"
#include "platform/ui/Printing.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/netsymbols/NetSymbols.h"
#include "schematic/database/reports/ReportFormat.h"
#include "schematic/editor/drawing/ElementDrawing.h"
#include "schematic/editor/textwindows/TextWindows.h"
#include "suite/dialogs/CommonDialogs.h"

// Allocated by SetPreferenceDefaults and null again after ResetSchematicPreferences.
SchematicPrefsRecord* gSchematicPrefs = nullptr;
SheetPlotterSettings gSheetPlotterSettings{};
uint32_t gPrefsCustomColors[16]{};
Handle gReportPrintRecord = 0;
TextStyle* gPrefsTextStyle = nullptr;
DialogLocation gDialogFolders[kDialogFolderSlots]{};
PreferencesFile gSchematicPrefsFile{kSchematicPrefsKind};

// The report format's own code names the same record, bit and folder slot.
static_assert(kReportFormatPrefsRecord == kPrefsReportFormatRecordId);
static_assert(kReportFormatPrefsBit == kPrefsReportFormatBit);
static_assert(kReportFormatDialogSlot == kReportFormatFolder);

namespace {

constexpr uint32_t kPackedGray = 0x09808080;

constexpr PinTextOffset kNumberOffsets[4] = {{1, -14}, {19, 1}, {1, 17}, {-17, 1}};
constexpr PinTextOffset kLabelOffsets[4] = {{7, -18}, {22, 8}, {7, 22}, {-18, 8}};
// One tool for each of the five pages, and each must pass PaletteToolFits: 30, 38 and 46 are the
// first tools of pages 2, 3 and 4.
constexpr int16_t kPaletteTools[5] = {1, 11, 30, 38, 46};

// Stores a length byte followed by the characters, so the eight bytes hold at most seven: "N:"
// becomes 2, 'N', ':' and five zeros. The text's length is not checked here.
void SetPrefix(uint8_t* prefix, const char* text) {
  std::memset(prefix, 0, 8);
  prefix[0] = uint8_t(std::strlen(text));
  std::memcpy(prefix + 1, text, prefix[0]);
}

// Tools a palette page may remember: the drawing tools on the first two
// pages, the page's own eight net-symbol wires on the others. Any other
// number would index past the tool tables.
bool PaletteToolFits(int page, int16_t tool) {
  if (page >= 2) {
    // Page 2 takes 30 to 37, page 3 takes 38 to 45 and page 4 takes 46 to 53.
    int16_t first = int16_t(30 + 8 * (page - 2));
    return tool >= first && tool < first + 8;
  }
  return (tool >= 1 && tool <= 8) || (tool >= 10 && tool <= 13);
}

bool OffsetFits(const PinTextOffset& offset) {
  return std::abs(offset.x) <= kMaxPinTextOffset && std::abs(offset.y) <= kMaxPinTextOffset;
}

// Returns true when the value was replaced. Callers combine the results with |=, which does not
// short-circuit, so one bad field does not stop the checks after it. Value and fallback must have
// the same type for T to be deduced.
template <typename T>
bool TakeDefaultUnless(bool fits, T* value, T fallback) {
  if (fits) return false;
  *value = fallback;
  return true;
}

// The record file the net symbols are stored in: the one being written while
// its records are, else the open preferences file.
PreferencesFile* gNetSymbolTarget = nullptr;
// Installed as a database hook by LoadSchematicPreferences. Null means that no preferences file is
// open.
RecordFile* NetSymbolRecords() {
  if (gNetSymbolTarget) return gNetSymbolTarget->records;
  return PreferencesFileOpen(&gSchematicPrefsFile) ? gSchematicPrefsFile.records : nullptr;
}

// Each symbol marked to be written becomes its record (the old one freed
// only after the new one is in).
void WriteNetSymbolRecords(PreferencesFile* file) {
  // Set only for the length of the loop, so that NetSymbolRecords answers with the file being
  // written even when it is not yet the open one.
  gNetSymbolTarget = file;
  OSErr err = noErr;
  for (NetSymbolEntry& entry : gNetSymbolTable) {
    if (!entry.number || !(entry.flags & kNetSymbolToWrite)) continue;
    err = SaveNetSymbolsToPrefs(&entry);
    // Symbols already saved have lost their mark; this one and those after it keep theirs for the
    // next attempt.
    if (err) break;
    entry.flags &= uint16_t(~kNetSymbolToWrite);
  }
  // Cleared before the failure is raised, because RaiseFailure does not return here and the target
  // would stay set.
  gNetSymbolTarget = nullptr;
  if (err) RaiseFailure(err);
}

// Writes one group of records for each bit set. A failure leaves through RaiseFailure, so callers
// need a failure frame and must keep the bits until the write has succeeded.
void WriteDirtyRecords(PreferencesFile* file, uint16_t bits) {
  if (bits & kPrefsRecordBit) {
    ReplacePreferenceRecord(file, kPrefsRecordId, gSchematicPrefs, sizeof(SchematicPrefsRecord));
    // The colour chooser holds the current custom colours, so they are fetched just before
    // writing. They share the main record's bit.
    GetCustomColors(gPrefsCustomColors);
    ReplacePreferenceRecord(file, kPrefsCustomColorsRecordId, gPrefsCustomColors, sizeof gPrefsCustomColors);
  }
  // The last argument is false here because gReportPrintRecord stays in use after the write; the
  // handles flattened below exist only for the record and pass true.
  if ((bits & kPrefsPrintBit) && gReportPrintRecord)
    ReplacePreferenceRecordWithHandle(file, kPrefsPrintRecordId, gReportPrintRecord, false);
  if (bits & kPrefsPlotterBit)
    ReplacePreferenceRecord(file, kPrefsPlotterRecordId, &gSheetPlotterSettings, sizeof gSheetPlotterSettings);
  if (bits & kPrefsFoldersBit)
    ReplacePreferenceRecordWithHandle(file, kPrefsFoldersRecordId, SaveDialogFolders(), true);
  if ((bits & kPrefsTextStyleBit) && gPrefsTextStyle)
    ReplacePreferenceRecordWithHandle(file, kPrefsTextStyleRecordId, FlattenTextStyle(gPrefsTextStyle), true);
  if (bits & kPrefsNetSymbolsBit) WriteNetSymbolRecords(file);
  if (bits & kPrefsReportFormatBit)
    if (Handle stored = SaveReportFormatToPrefs(gReportFormat))
      ReplacePreferenceRecordWithHandle(file, kPrefsReportFormatRecordId, stored, true);
}

// A new file starts with the built-in net symbols.
void WriteEveryRecord(PreferencesFile* file) {
  // Has to come before the write: LoadSchematicPreferences has reset the symbol table, and
  // WriteNetSymbolRecords saves only what the table holds.
  LoadBuiltinNetSymbols();
  WriteDirtyRecords(file, kPrefsEveryBit);
}

// Copies at most size bytes of the record over the item: a shorter record
// (an older file) fills only its length.
bool ReadInto(PreferencesFile* file, uint8_t id, void* item, size_t size) {
  Handle data = ReadPreferenceRecord(file, id);
  // A missing record leaves the item untouched, so the defaults set earlier stand.
  if (!data) return false;
  size_t length = std::min(size_t(GetHandleSize(data)), size);
  std::memcpy(item, HandleData(data), length);
  DisposeHandle(data);
  return true;
}

// Runs over the defaults, so a record that is absent keeps its default. Net symbols are not read
// here; the database reaches their records through NetSymbolRecords.
void ReadEveryRecord(PreferencesFile* file) {
  if (ReadInto(file, kPrefsRecordId, gSchematicPrefs, sizeof(SchematicPrefsRecord)))
    ValidatePrefsRecord(gSchematicPrefs);
  if (ReadInto(file, kPrefsCustomColorsRecordId, gPrefsCustomColors, sizeof gPrefsCustomColors))
    SetCustomColors(gPrefsCustomColors);
  if (ReadInto(file, kPrefsPlotterRecordId, &gSheetPlotterSettings, sizeof gSheetPlotterSettings))
    ValidatePlotterSettings(&gSheetPlotterSettings);
  if (Handle print = ReadPreferenceRecord(file, kPrefsPrintRecordId)) {
    if (gReportPrintRecord) DisposePrintRecord(gReportPrintRecord);
    // This handle is kept as the live print record and so is not disposed of like the others.
    // PrValidate then adjusts it to suit the current printer.
    gReportPrintRecord = print;
    PrValidate(gReportPrintRecord);
  }
  if (Handle folders = ReadPreferenceRecord(file, kPrefsFoldersRecordId)) {
    LoadDialogFolders(folders);
    DisposeHandle(folders);
  }
  Handle style = ReadPreferenceRecord(file, kPrefsTextStyleRecordId);
  // The current style is given up only when a stored one could be built. The flattened handle is
  // separate from it and is released either way.
  if (TextStyle* stored = UnflattenTextStyle(style)) {
    if (gPrefsTextStyle) DisposeTextStyle(gPrefsTextStyle);
    gPrefsTextStyle = stored;
  }
  if (style) DisposeHandle(style);
  // A stored format that does not read whole leaves no format current.
  if (Handle stored = ReadPreferenceRecord(file, kPrefsReportFormatRecordId)) {
    DisposeReportFormat(&gReportFormat);
    LoadReportFormatFromPrefs(stored, &gReportFormat);
    DisposeHandle(stored);
  }
}

constexpr PreferenceRecordHooks kRecordHooks{WriteEveryRecord, ReadEveryRecord};

// Defaults of the custom colours: white, black, red, green, blue, yellow,
// cyan, magenta, light gray, gray and the six dark colours.
constexpr uint32_t kCustomColorDefaults[16] = {
    kPackedWhite, kPackedBlack, kPackedRed, kPackedGreen, kPackedBlue, kPackedYellow, kPackedCyan, kPackedMagenta,
    0x00BBBBBB,   kPackedGray,  0x00800000, 0x00008000,   0x00000080,  0x00808000,    0x00008080,  0x00800080};

}  // namespace

// Zeroes the record first, so fields not named below default to 0. ValidatePrefsRecord also takes
// its replacement values from here, so a default must itself lie within the limits checked there.
void DefaultPrefsRecord(SchematicPrefsRecord* record) {
  std::memset(record, 0, sizeof *record);
  record->drawingOptions = kColorDrawing;
  record->labelOptions = kRefDesVisible;
  // Two parts of one designator merge into one part on the board, so a
  // pasted copy takes a designator of its own unless the person turns it off.
  record->namingOptions = kAutoNetNames | kAutoRefDes | kUniquePastedRefDes;
  record->beepOptions = kBeepOnConnect;
  record->textHideScale = 50;
  record->tabSize = 4;
  record->reserved12 = 4;
  std::memcpy(record->paletteTools, kPaletteTools, sizeof kPaletteTools);
  SetPrefix(record->documentSettings.netNamePrefix, "N:");
  SetPrefix(record->documentSettings.refDesPrefix, "#");
  record->documentSettings.printBlackAndWhite = 1;
  SetDefaultSheetColors(record->colors);
  std::memcpy(record->pinNumberOffsets, kNumberOffsets, sizeof kNumberOffsets);
  std::memcpy(record->pinLabelOffsets, kLabelOffsets, sizeof kLabelOffsets);
  record->mainWindowMaximized = 1;
}

// Fields left at zero, such as scaleMode and penChanges, are within the ranges
// ValidatePlotterSettings accepts.
void DefaultPlotterSettings(SheetPlotterSettings* settings) {
  std::memset(settings, 0, sizeof *settings);
  settings->version = 864;
  settings->model = 1;
  settings->reserved4 = 2;
  settings->reserved6 = 1;
  settings->paper = 3;
  settings->scale = 93;
  settings->speed = 1;
  settings->yMargin = 750;
  for (int16_t& pen : settings->pens) pen = 1;
}

// Repairs the record field by field: a value out of range takes its default and the rest stay as
// they were. Returns true when something was replaced. ReadEveryRecord calls it because the values
// come from a file and may be anything.
bool ValidatePrefsRecord(SchematicPrefsRecord* record) {
  SchematicPrefsRecord defaults;
  DefaultPrefsRecord(&defaults);
  bool changed = false;
  for (int page = 0; page < 5; ++page)
    changed |= TakeDefaultUnless(PaletteToolFits(page, record->paletteTools[page]), &record->paletteTools[page],
                                 defaults.paletteTools[page]);
  changed |= TakeDefaultUnless(record->tabSize >= kMinTabSize && record->tabSize <= kMaxTabSize, &record->tabSize,
                               defaults.tabSize);
  changed |= TakeDefaultUnless(record->textHideScale >= 0 && record->textHideScale <= kMaxTextHideScale,
                               &record->textHideScale, defaults.textHideScale);
  DocumentSettings& settings = record->documentSettings;
  // The first byte is the prefix's length. A length beyond the limit would make a reader run past
  // the field, so all eight bytes are replaced, not just the count.
  if (settings.netNamePrefix[0] > kMaxPrefixLength) {
    std::memcpy(settings.netNamePrefix, defaults.documentSettings.netNamePrefix, 8);
    changed = true;
  }
  if (settings.refDesPrefix[0] > kMaxPrefixLength) {
    std::memcpy(settings.refDesPrefix, defaults.documentSettings.refDesPrefix, 8);
    changed = true;
  }
  for (int d = 0; d < 4; ++d) {
    changed |= TakeDefaultUnless(OffsetFits(record->pinNumberOffsets[d]), &record->pinNumberOffsets[d],
                                 defaults.pinNumberOffsets[d]);
    changed |= TakeDefaultUnless(OffsetFits(record->pinLabelOffsets[d]), &record->pinLabelOffsets[d],
                                 defaults.pinLabelOffsets[d]);
  }
  // A scale is asked for with these limits (and none is 0).
  changed |= TakeDefaultUnless(record->reportOutputScale == 0 || (record->reportOutputScale >= kMinReportOutputScale &&
                                                                  record->reportOutputScale <= kMaxReportOutputScale),
                               &record->reportOutputScale, defaults.reportOutputScale);
  changed |=
      TakeDefaultUnless(record->mainWindowMaximized <= 1, &record->mainWindowMaximized, defaults.mainWindowMaximized);
  return changed;
}

// Works like ValidatePrefsRecord, on the plotter settings. The version and the reserved fields are
// not checked.
bool ValidatePlotterSettings(SheetPlotterSettings* s) {
  SheetPlotterSettings d;
  DefaultPlotterSettings(&d);
  bool changed = false;
  // The model and the paper select rows of tables; a scale of 0 would divide
  // the plot area by zero.
  changed |= TakeDefaultUnless(s->model >= 0 && s->model <= 3, &s->model, d.model);
  changed |= TakeDefaultUnless(s->paper >= 0 && s->paper <= 4, &s->paper, d.paper);
  changed |= TakeDefaultUnless(s->scaleMode >= 0 && s->scaleMode <= 1, &s->scaleMode, d.scaleMode);
  changed |= TakeDefaultUnless(s->scale >= kMinPlotScale && s->scale <= kMaxPlotScale, &s->scale, d.scale);
  changed |= TakeDefaultUnless(s->speed >= 0 && s->speed <= 3, &s->speed, d.speed);
  changed |= TakeDefaultUnless(s->yMargin >= -kMaxPlotYMargin && s->yMargin <= kMaxPlotYMargin, &s->yMargin, d.yMargin);
  // The fallback is the pen DefaultPlotterSettings gives; the cast makes its type match the pen's,
  // as the template requires.
  for (int16_t& pen : s->pens) changed |= TakeDefaultUnless(pen >= 0 && pen <= 8, &pen, int16_t(1));
  changed |= TakeDefaultUnless(s->penChanges <= 1, &s->penChanges, d.penChanges);
  return changed;
}

void GetPrefsFileSpec(FSSpec* spec) { PreferencesFilePath(kSchematicPrefsFolderName, kSchematicPrefsFileName, spec); }

// Can be called again while preferences are loaded: the main record and the text style are reused,
// while the print record and the report format are released first.
void SetPreferenceDefaults() {
  ReleaseAtExit(ResetSchematicPreferences);
  if (!gSchematicPrefs) gSchematicPrefs = reinterpret_cast<SchematicPrefsRecord*>(NewPtr(sizeof(SchematicPrefsRecord)));
  if (gSchematicPrefs) DefaultPrefsRecord(gSchematicPrefs);
  // The table holds packed colours, while the chooser and the stored record use the platform's
  // colour values.
  for (int i = 0; i < 16; ++i) gPrefsCustomColors[i] = PackedColorToColorRef(kCustomColorDefaults[i]);
  SetCustomColors(gPrefsCustomColors);
  if (gReportPrintRecord) DisposePrintRecord(gReportPrintRecord);
  gReportPrintRecord = NewPrintRecord();
  DefaultPlotterSettings(&gSheetPlotterSettings);
  if (!gPrefsTextStyle) gPrefsTextStyle = NewTextStyle(gApplicationZone, nullptr);
  if (gPrefsTextStyle) SetStandardTextStyle(gPrefsTextStyle, 0);
  ClearDialogLocations(gDialogFolders, kDialogFolderSlots);
  DisposeReportFormat(&gReportFormat);
  // Defaults are not a change to be saved, so the bits are cleared last.
  gPrefsDirty = 0;
}

// The order matters. The old file is closed before its state is replaced; defaults come before the
// load, because absent or short records leave them in place; and the hook is set before it,
// because creating a new file saves net symbols through it.
void LoadSchematicPreferences() {
  ClosePreferencesFile(&gSchematicPrefsFile);
  SetPreferenceDefaults();
  ResetNetSymbolTable();
  gSchematicDatabaseHooks.netSymbolRecords = NetSymbolRecords;
  FSSpec spec{};
  GetPrefsFileSpec(&spec);
  LoadPreferencesFile(&gSchematicPrefsFile, spec, kRecordHooks);
  ApplyDrawingPreferences();
}

// Copies the preferences that drawing reads into its own settings, so it has to run again after
// they change.
void ApplyDrawingPreferences() {
  if (!gSchematicPrefs) return;
  std::memcpy(gSheetDrawingSettings.colors, gSchematicPrefs->colors, sizeof gSheetDrawingSettings.colors);
  gSheetDrawingSettings.colorMode = (gSchematicPrefs->drawingOptions & kColorDrawing) != 0;
  gSheetDrawingSettings.smallestTextScale = gSchematicPrefs->textHideScale;
  // The new size is stored before the call, which takes no argument, and the call is skipped when
  // the size is unchanged.
  if (gTextTabSize != gSchematicPrefs->tabSize) {
    gTextTabSize = gSchematicPrefs->tabSize;
    ApplyTextTabSize();
  }
}

void SavePreferenceRecords() {
  if (!PreferencesFileOpen(&gSchematicPrefsFile)) return;
  // Must come before the test below, since a folder changed in a dialog sets its bit only here.
  SyncDialogFolders();
  if (gPrefsDirty == 0) return;
  // RaiseFailure inside the lambda ends it and comes back as a nonzero code. The error is then
  // reported and gPrefsDirty keeps its bits, so a later save tries again.
  int32_t code = ArmFailureFrame([] {
    WriteDirtyRecords(&gSchematicPrefsFile, gPrefsDirty);
    if (OSErr err = WritePreferencesImage(&gSchematicPrefsFile)) RaiseFailure(err);
  });
  if (code) {
    ReportSchematicError(OSErr(code));
    return;
  }
  gPrefsDirty = 0;
}

// For the end of use: the file is closed afterwards, whereas SavePreferenceRecords alone leaves it
// open for further saves.
void SaveSchematicPreferences() {
  SavePreferenceRecords();
  ClosePreferencesFile(&gSchematicPrefsFile);
}

// Closes the file without saving. Pointers are cleared as they are released, so a second call,
// such as the one registered for exit, does not release them twice.
void ResetSchematicPreferences() {
  ClosePreferencesFile(&gSchematicPrefsFile);
  ResetNetSymbolTable();
  ClearDialogLocations(gDialogFolders, kDialogFolderSlots);
  if (gReportPrintRecord) DisposePrintRecord(gReportPrintRecord);
  gReportPrintRecord = 0;
  if (gPrefsTextStyle) DisposeTextStyle(gPrefsTextStyle);
  gPrefsTextStyle = nullptr;
  DisposeReportFormat(&gReportFormat);
  if (gSchematicPrefs) DisposePtr(reinterpret_cast<Ptr>(gSchematicPrefs));
  gSchematicPrefs = nullptr;
  gPrefsDirty = 0;
}

// ---- Dialog folders ------------------------------------------------------------------

bool SyncDialogFolders() {
  // Takes over folders chosen in the dialogs since the last look. Returns true, and marks the
  // folder record to be written, when at least one slot changed.
  bool changed = false;
  for (int16_t slot = 0; slot < kDialogFolderSlots; ++slot) {
    std::string folder;
    int16_t filter = 1;
    ::GetDialogFolder(slot, &folder, &filter);
    FSSpec remembered{};
    RecallLocation(&gDialogFolders[slot], &remembered, nullptr);
    // A folder as long as the field is skipped too, because a byte must remain for the terminating
    // zero.
    if (folder.empty() || folder.size() >= sizeof remembered.folder) continue;
    // The filter is not stored: only another folder rewrites the record.
    if (folder == remembered.folder && remembered.name[0] == 0) {
      gDialogFolders[slot].filterIndex = filter;
      continue;
    }
    // Zeroed first, so the folder copied without its terminator still ends in a zero.
    FSSpec location{};
    std::memcpy(location.folder, folder.data(), folder.size());
    RememberLocation(&gDialogFolders[slot], &location, filter);
    changed = true;
  }
  if (changed) MarkPreferencesDirty(kPrefsFoldersBit);
  return changed;
}

Handle SaveDialogFolders() { return FlattenDialogLocations(gDialogFolders, kDialogFolderSlots); }

void LoadDialogFolders(Handle record) {
  UnflattenDialogLocations(gDialogFolders, kDialogFolderSlots, record);
  for (int16_t slot = 0; slot < kDialogFolderSlots; ++slot) {
    FSSpec location{};
    int16_t filter = 1;
    RecallLocation(&gDialogFolders[slot], &location, &filter);
    // Filters count from 1, so a 0 or negative index becomes 1 before both the slot and the dialog
    // receive it.
    filter = std::max<int16_t>(filter, 1);
    gDialogFolders[slot].filterIndex = filter;
    ::SetDialogFolder(slot, std::string(location.folder), filter);
  }
}
