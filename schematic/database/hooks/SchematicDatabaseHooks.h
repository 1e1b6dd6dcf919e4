// The schematic database's hooks: what the database asks of the program
// above it (the editor's windows, dialogs, tools and preferences, the sheet
// documents' exports and questions) without including it. The program fills
// the record at start-up (InstallCircuitEditorHooks, the symbol utility's
// start); an empty member means "no window, no person": nothing is drawn, and
// each question takes the answer its comment gives. What the database asks
// of itself is a plain call or handed down by its caller: the open project,
// for one, reaches the rooms below it through its link
// (records/ProjectLink.h). SchematicDatabaseHookRecord names the members for
// the start-up tests; gSheetDisposals is the chain of what the editor keeps
// beside a sheet, gSheetRecordFrees of what it keeps of the sheet's records.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/HookChain.h"
#include "platform/core/HookRecords.h"
#include "platform/core/Types.h"

struct LibrarySymbolRecord;
struct NetNameBlock;
struct RecordFile;
struct SheetComponent;
struct SheetNet;
struct SheetNetNode;
struct SheetRecord;
struct SheetText;
struct SheetWire;

// The answers of the save-changes question.
enum SaveChangesAnswer : int16_t { kSaveChanges = 1, kCancelClose = 2, kDiscardChanges = 3 };

struct SchematicDatabaseHooks {
  // ---- Sheets ------------------------------------------------------------------------------

  // What a new sheet takes from the editor's preferences (custom grid, custom
  // view scale, custom text size, the document-preferences block). Empty:
  // those stay 0.
  void (*newSheetPreferences)(SheetRecord* sheet) = nullptr;
  // Told of every new sheet record: what other rooms keep by a sheet's
  // address is stale at a new one (a sheet freed without them knowing).
  void (*sheetRecordMade)(SheetRecord* sheet) = nullptr;
  // Re-expands the title-block texts of a sheet after it is opened or saved
  // (the circuit editor's; the symbol utility writes converted sheets as
  // they are).
  void (*refreshTitleBlockTexts)(SheetRecord* sheet) = nullptr;

  // ---- Questions of the wiring code --------------------------------------------------------

  // Runs the Signal Information dialog on the block; true (and the block
  // filled) for OK. Empty: false, the block untouched.
  bool (*runNetNameDialog)(NetNameBlock* block) = nullptr;
  // "Bus Members" (dialog 1014) for the bus: true with a name typed into
  // name. Empty: false.
  bool (*runBusMembersDialog)(Handle bus, unsigned char* name) = nullptr;
  // "Cross-Sheet Connection" (dialog 1015): the chosen name, empty for
  // Cancel. Empty: an empty name.
  void (*runCrossSheetDialog)(unsigned char* name) = nullptr;
  // The confirmation dialog (1043): true for the confirming button. Empty: false.
  bool (*askConfirmation)(const char* message, const char* confirm, const char* cancel) = nullptr;
  // Which of two names survives a combination: 1 the first, 2 the second,
  // below 1 cancelled. Empty: 1.
  int16_t (*chooseSurvivingName)(bool buses, const unsigned char* first, const unsigned char* second) = nullptr;
  // Whether Shift is held. Empty: false.
  bool (*shiftKeyDown)() = nullptr;
  // A warning beep when the preference asks for one.
  void (*beepIfWarningsOn)() = nullptr;
  // Whether automatic names are given without asking (the preferences'
  // option word, value 1).
  bool (*automaticNetNames)() = nullptr;

  // ---- Drawing and tracking ----------------------------------------------------------------

  // A wire, the wire being drawn, a junction and a rectangle of the current
  // sheet window to draw again.
  void (*drawSheetWire)(SheetWire* wire, bool selected, bool erase) = nullptr;
  void (*drawCurrentWire)(bool hilite) = nullptr;
  void (*drawNetJunction)(SheetNetNode* node, bool erase, bool hilite) = nullptr;
  void (*addToDirtyBounds)(const Rect* rect) = nullptr;
  // Invalidates a rectangle of the current sheet window.
  void (*invalSheetRect)(const Rect* rect) = nullptr;
  // Snaps a point to the sheet's grid when the grid lock is on. Empty: the
  // point stays.
  void (*snapSheetPoint)(Point* point) = nullptr;
  // Lets the person drag a bridge stub out of the node (the editor calls
  // CreateSheetWire).
  void (*trackWireStubDirection)(SheetRecord* sheet, Point point, SheetNet* net, SheetNetNode* node,
                                 bool arrow) = nullptr;
  // Deletes a net-symbol component as the editor's cut does: the sheet's
  // selection cleared, the component alone selected and cut into a scrap of
  // its own, which is then emptied (the clipboard's scrap untouched). Empty:
  // the component stays.
  void (*deleteNetSymbolComponent)(SheetRecord* sheet, SheetComponent* component) = nullptr;
  // Whether a tidy of the sheet's nets (CompressSheet) keeps the fixed
  // junction fixed: one a cut kept for the wires of its scrap to join again
  // when it is pasted back (the editor's clipboard). Empty: none is kept.
  bool (*keepsFixedJunction)(const SheetRecord* sheet, const SheetNetNode* node) = nullptr;

  // ---- Net symbols -------------------------------------------------------------------------

  // The placement buffer holding the current net symbol (the editor's); none
  // when no symbol is loaded.
  LibrarySymbolRecord* (*netSymbolPlacement)() = nullptr;
  // The record file of the editor's preferences, or none when it has none.
  RecordFile* (*netSymbolRecords)() = nullptr;

  // ---- The open project -------------------------------------------------------------------

  // A new project's document-preferences block (kProjectDocumentPrefsSize
  // bytes) from the preferences.
  void (*projectDocumentPrefs)(uint8_t* prefs) = nullptr;
  // Drops the project's package names that no project package uses (the
  // packaging code's; empty: the names stay until the next rebuild).
  void (*purgeProjectPackageNames)() = nullptr;
  // Asks the person for a sheet file found neither in its folder nor in the
  // last folder where one was found; false when none was chosen.
  bool (*askForSheetFile)(const char* name, FSSpec* chosen) = nullptr;
  // Loads and closes project sheets for the design collection. Without a
  // loader only the sheets already in memory can be collected (another sheet
  // raises 2, file not found).
  OSErr (*loadDesignSheet)(int32_t s, SheetRecord** sheet) = nullptr;
  void (*closeDesignSheet)(int32_t s) = nullptr;

  // ---- The ASCII import --------------------------------------------------------------------

  // A library symbol by name placed into the sheet as a component (elements
  // and texts relative to its origin, strings in the sheet's pool, styles
  // the sheet's); none when there is no such symbol. Empty: a decal that
  // names a library symbol stops the import ("The library reference for the
  // decal could not be found."). When the libraries hold other symbols of
  // the name that differ from the one taken, *note says which was taken.
  SheetComponent* (*asciiLibrarySymbol)(SheetRecord* sheet, const std::string& name, SheetText** texts,
                                        std::string* note) = nullptr;
  // The import's progress (lines read of the total, 0 when the input is not
  // a file): 0 goes on; another code stops the import, which leaves no
  // sheet: kErrCancelled (a Cancel, told nobody) or kErrNoMemory.
  OSErr (*asciiImportPoll)(int32_t done, int32_t total) = nullptr;

  // ---- The sheet documents (files/SheetDocuments.h) ----------------------------------------
  struct Documents {
    // The ASCII export's options dialog; false when cancelled.
    bool (*asciiExportOptions)() = nullptr;
    bool (*exportAscii)(SheetRecord* sheet, const FSSpec* file) = nullptr;
    bool (*exportDxf)(SheetRecord* sheet, const FSSpec* file) = nullptr;
    // Imports an ASCII database as a new sheet (told when it fails).
    SheetRecord* (*importAscii)(const FSSpec* file) = nullptr;
    // Registers the folder of an opened file as a library folder.
    void (*addLibraryFolder)(const FSSpec* file) = nullptr;
    // Shows project sheet n (loading it when needed).
    void (*showProjectSheet)(int16_t n) = nullptr;
    // Asks whether to save a modified sheet before it closes.
    SaveChangesAnswer (*askSaveChanges)(SheetRecord* sheet) = nullptr;
  } documents;
};
extern SchematicDatabaseHooks gSchematicDatabaseHooks;

HookRecordInfo SchematicDatabaseHookRecord();
// The library's records, for the start-up tests of the programs built on it.
std::vector<HookRecordInfo> SchematicDatabaseLibraryHookRecords();

// A sheet is about to be freed: each entry forgets what its part of the
// editor keeps beside it (its undo, the text being typed in it).
extern HookChain<void(SheetRecord* sheet)> gSheetDisposals;

// The records of a sheet that are freed one by one.
enum class SheetRecordKind : uint8_t { kComponent, kText, kNet, kNode, kWire };
// One of them is about to be freed (records/SheetRecords.h,
// SheetRecordFreeing, tells): each entry drops every reference its part of
// the editor keeps to it from one edit to the next (the undo's live net,
// Find's place), so that nothing reaches the freed block, nor takes a record
// made later at its address for the one that went.
extern HookChain<void(SheetRecordKind kind, const void* record)> gSheetRecordFrees;
