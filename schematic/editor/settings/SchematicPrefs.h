// The schematic editor's preferences: the preferences record (options,
// document settings for new sheets, drawing colours, pin-text offsets, the
// main window's maximised state), the custom colours of the colour chooser,
// the default print record, the pen-plotter settings, the remembered folders
// of the file dialogs and the default text style, kept in one preferences
// file in the user's configuration folder (suite/settings/PreferencesFile.h:
// read whole, written whole, one writing copy, damaged and newer files kept).
//
// The net symbols are records of kind 7, one per symbol (database/netsymbols):
// a new file gets the built-in set, and the symbols marked to be written are
// stored when kPrefsNetSymbolsBit is dirty. The compiled report format
// (gReportFormat) is record 4, read at start-up and written when
// kPrefsReportFormatBit is dirty; a record that does not read whole leaves no
// format current. Only the records of dirty bits are replaced: others stay in
// the file's image as they were.
//
//   LoadSchematicPreferences();                 // at start-up
//   gSchematicPrefs->tabSize = 8;
//   MarkPreferencesDirty(kPrefsRecordBit);
//   SaveSchematicPreferences();                 // at quit: dirty records, then the file, once
#pragma once

#include <cstddef>
#include <cstdint>

#include "kit/TextStyle.h"
#include "platform/core/Files.h"
#include "platform/core/Types.h"
#include "suite/settings/DialogLocations.h"
#include "suite/settings/PreferencesFile.h"

inline constexpr const char kSchematicPrefsFileName[] = "Dozuvevara 3.8 Preferences";
inline constexpr const char kSchematicPrefsFolderName[] = "Quorl";
constexpr OSType kSchematicPrefsKind = FourCC("pref");

// Record ids and the dirty bits that rewrite them.
enum : uint8_t {
  kPrefsRecordId = 1,
  kPrefsPrintRecordId = 2,
  kPrefsPlotterRecordId = 3,
  kPrefsReportFormatRecordId = 4,
  kPrefsFoldersRecordId = 5,
  kPrefsNetSymbolRecordId = 7,
  kPrefsTextStyleRecordId = 8,
  kPrefsCustomColorsRecordId = 9,
};
enum : uint16_t {
  kPrefsRecordBit = 0x01,  // records 1 and 9
  kPrefsPrintBit = 0x02,
  kPrefsPlotterBit = 0x04,
  kPrefsReportFormatBit = 0x08,
  kPrefsFoldersBit = 0x10,
  kPrefsNetSymbolsBit = 0x40,
  kPrefsTextStyleBit = 0x80,
  kPrefsEveryBit = 0xFF,
};

#pragma pack(push, 1)
// A text offset from a pin's connection point, by pin direction.
struct PinTextOffset {
  int16_t x;
  int16_t y;
};

// The settings every new sheet starts with (and a project keeps).
struct DocumentSettings {
  uint8_t netNamePrefix[8];  // length-prefixed, at most 7 characters, upper case
  uint8_t refDesPrefix[8];   // length-prefixed, at most 7 characters
  uint8_t printBlackAndWhite;
  uint8_t zero[239];
};
static_assert(sizeof(DocumentSettings) == 256);

// Drawing options, labelling options and naming options.
enum : uint16_t {
  kAutoReroute = 0x1,
  kColorDrawing = 0x2,
  kAskOutputScale = 0x4,
  kNamesVisible = 0x1,
  kRefDesVisible = 0x2,
  kAutoNetNames = 0x1,
  kAutoRefDes = 0x2,
  kUniquePastedRefDes = 0x4,
  kBeepOnConnect = 0x1,
};

struct SchematicPrefsRecord {
  uint16_t drawingOptions;
  uint16_t labelOptions;
  uint16_t namingOptions;
  uint16_t beepOptions;
  int16_t textHideScale;  // texts are not drawn below this view scale (percent, 0-100)
  int16_t tabSize;        // of text windows, 1-32
  int16_t reserved12;
  int16_t paletteTools[5];  // the remembered tool of each palette page
  DocumentSettings documentSettings;
  uint32_t colors[8];                 // Symbols, Pins, Text, Wires, Busses, Background, Grid, Hilite
  int16_t ecoLogFrame[4];             // top, left, bottom, right; 0: the kit's default
  PinTextOffset pinNumberOffsets[4];  // by pin direction 1-4
  PinTextOffset pinLabelOffsets[4];
  int16_t reportOutputScale;  // 0 none
  uint8_t mainWindowMaximized;
  uint8_t zero[125];
};
static_assert(sizeof(SchematicPrefsRecord) == 480);
static_assert(offsetof(SchematicPrefsRecord, paletteTools) == 14);
static_assert(offsetof(SchematicPrefsRecord, documentSettings) == 24);
static_assert(offsetof(SchematicPrefsRecord, colors) == 280);
static_assert(offsetof(SchematicPrefsRecord, ecoLogFrame) == 312);
static_assert(offsetof(SchematicPrefsRecord, pinNumberOffsets) == 320);
static_assert(offsetof(SchematicPrefsRecord, pinLabelOffsets) == 336);
static_assert(offsetof(SchematicPrefsRecord, reportOutputScale) == 352);
static_assert(offsetof(SchematicPrefsRecord, mainWindowMaximized) == 354);

// The pen plotter's settings (record 3).
struct SheetPlotterSettings {
  int16_t version;
  int16_t model;  // 0-3
  int16_t reserved4;
  int16_t reserved6;
  int16_t paper;       // 0-4: A to E
  int16_t scaleMode;   // 0 the percentage, 1 200%
  int16_t scale;       // percent, 25-100
  int16_t speed;       // 0-3
  int32_t yMargin;     // thousandths of an inch, -999999..999999
  int16_t pens[4];     // symbols, free text, wires, busses: 0 none, 1-8
  uint8_t penChanges;  // 0 or 1
  uint8_t pad;
};
static_assert(sizeof(SheetPlotterSettings) == 30);
#pragma pack(pop)

// Limits of the values read from the file.
constexpr int16_t kMaxTextHideScale = 100;
constexpr int16_t kMinTabSize = 1, kMaxTabSize = 32;
constexpr int kMaxPrefixLength = 7;
constexpr int16_t kMaxPinTextOffset = 63;
constexpr int16_t kMinPlotScale = 25, kMaxPlotScale = 100;
constexpr int32_t kMaxPlotYMargin = 999999;
constexpr int16_t kMinReportOutputScale = 10, kMaxReportOutputScale = 1000;

// Dialog folder slots.
enum : int16_t {
  kSchematicFilesFolder = 0,
  kLibraryFilesFolder = 1,
  kReportFormatFolder = 2,
  kLibraryFolder = 3,
  kDialogFolderSlots = 4,
};

extern SchematicPrefsRecord* gSchematicPrefs;
extern SheetPlotterSettings gSheetPlotterSettings;
extern uint32_t gPrefsCustomColors[16];
extern Handle gReportPrintRecord;   // the default print record of reports
extern TextStyle* gPrefsTextStyle;  // the default text style of new sheets
extern DialogLocation gDialogFolders[kDialogFolderSlots];
extern PreferencesFile gSchematicPrefsFile;

// Every item at its default; the record itself is made once.
void SetPreferenceDefaults();
// The defaults, then the file's records over them (a missing file is made).
void LoadSchematicPreferences();
// Replaces the records of the dirty bits in the image and writes the image
// once. An error is told and the dirty bits stay set. Nothing without a file.
void SavePreferenceRecords();
// The drawing takes the record's colours, colour mode and text threshold
// (gSheetDrawingSettings), and the text window its tab size: after loading
// and after every change of them.
void ApplyDrawingPreferences();
// SavePreferenceRecords, then the file is closed.
void SaveSchematicPreferences();
// Closes the file and frees what the preferences hold (at exit, in tests).
void ResetSchematicPreferences();

// Where the file is: the folder "Quorl" of the user's configuration folder.
void GetPrefsFileSpec(FSSpec* spec);

// Values of the records that the program cannot use are put back to their
// defaults, field by field; true when any was.
bool ValidatePrefsRecord(SchematicPrefsRecord* record);
bool ValidatePlotterSettings(SheetPlotterSettings* settings);
// The defaults of each.
void DefaultPrefsRecord(SchematicPrefsRecord* record);
void DefaultPlotterSettings(SheetPlotterSettings* settings);
// The eight sheet colours' defaults are the drawing's (SetDefaultSheetColors).

// The dialog folders of the sheet documents (files/SheetDocuments.h keeps
// them while the program runs) as record 5: an alias per slot. Syncing takes
// the documents' folders into the aliases and marks record 5 dirty when one
// changed; loading gives the documents the folders the aliases name.
bool SyncDialogFolders();
Handle SaveDialogFolders();
void LoadDialogFolders(Handle record);
