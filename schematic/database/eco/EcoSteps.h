// The engineering-change steps: what an ECO import does to one sheet once the
// comparison (DiffEcoStates) has marked on the current state and on the file
// state what has to change. Each step walks the marks of its kind, lists its
// changes in preview, or carries them out on the current sheet and marks each
// one done, so that the changes no sheet could make stay unmarked for the log.
//
// One import run is one EcoRun passed to every step; the program fills in the
// callbacks (the log lines, the progress poll, what only the editor can do),
// so the database holds no window code:
//
//   EcoRun run;
//   run.preview = previewOnly;
//   run.writeLine = [&](const std::string& line) { AppendEcoLogLine(line); };
//   run.sheet = sheet;  run.firstSheet = (sheetIndex == 0);
//   MatchSheetComponentsToEco(&run, &current, packages);
//   if (run.firstSheet) BuildExternalNets(&run, project ? nullptr : sheet);
//   NumberEcoNets(&run, &current);
//   MarkLooseWires(&run, kLooseWiresMarkAll);
//   EcoDeleteComponents(&run, &current);  ...  EcoConnectPins(&run, &file);
//   while (MarkLooseWires(&run, kLooseWiresKeepPinStubs), MarkLooseWires(&run, kLooseWiresDelete)) {}
//   RecordExternalNets(&run, &file);
//
// Memory shortage (kErrNoMemory) and Cancel (995) are raised through the
// failure frames from inside the steps; a change a step cannot make only
// stays without its done mark.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kit/EcoContext.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/records/SheetRecords.h"

// ---- Marks the steps read and write ---------------------------------------------------

// Done marks of component records (the requests are kit's kEcoMark...).
enum : uint32_t {
  kEcoDoneDelete = 0x400,
  kEcoDoneRelabel = 0x800,
  kEcoDoneUpdate = 0x2000,  // file record: a sheet component took the change
};
// Done marks of net records (the requests are kit's kEcoNet...).
enum : uint32_t {
  kEcoNetDoneDelete = 0x400,
  kEcoNetDoneRename = 0x800,
  kEcoNetDoneMerge = 0x1000,
};
// Connection flags.
enum : uint16_t {
  kEcoPinDisconnect = 0x01,  // current: take the pin off its net
  kEcoPinRegroup = 0x02,     // current: move the pin to another net
  kEcoPinConnect = 0x04,     // file: put the pin on its net
  kEcoPinDisconnectDone = 0x08,
  kEcoPinRegroupDone = 0x10,
  kEcoPinConnectDone = 0x20,
  kEcoPinDefaultConnection = 0x40,  // current: a default connection of its package
};

// The flag of an external net (stored flags word) and of its nodes.
constexpr uint16_t kExternalNetFlag = 0x8000;
constexpr uint8_t kExternalNodeFlag = 0x08;
constexpr uint8_t kExternalNodeKept = 0x02;

// The code Cancel raises, and the diagnostic of a package section whose
// package is missing.
constexpr int16_t kErrEcoCancelled = 995;
constexpr int16_t kErrEcoPackageMissing = -24103;

// A component with more connections than a symbol has pins gets no default symbol.
constexpr int32_t kMaxDefaultSymbolPins = 128;

// Modes of MarkLooseWires.
enum : int32_t {
  kLooseWiresClear = 0,         // clear the keep mark everywhere
  kLooseWiresMarkAll = 1,       // keep every loose wire there is now
  kLooseWiresKeepPinStubs = 2,  // keep the unmarked ones that end at a pin
  kLooseWiresDelete = 3,        // delete the unmarked ones
};

// ---- The run ----------------------------------------------------------------------------

// One package of the sheet or project as the steps see it.
struct EcoPackageEntry {
  Handle package;        // the SheetPackage; none once a deletion freed it
  std::string refDes;    // field 2 of its text, upper case
  int32_t ecoComponent;  // -1 when unmatched
};

// An external net: a net the packages' default connections name, with one
// node per pin of each package that connects it that way.
struct EcoExternalNode {
  int32_t package;  // index into EcoRun::packages, -1 once the package is gone
  std::string pin;
  uint8_t flags = kExternalNodeFlag;  // kExternalNodeKept while splitting
};
struct EcoExternalNet {
  std::string name;
  int32_t ecoNumber = -1;
  std::vector<EcoExternalNode> nodes;
};

// What the editor does for the steps (all may be left empty in tests that do
// not reach them).
struct EcoEditorCalls {
  // Deletes the sheet's selection (the editor's Clear, without asking).
  std::function<void(SheetRecord* sheet)> deleteSelection;
  // The library symbol of that name whose pin-number texts include every pin
  // name given (SymbolCarriesPins), each item of that name tried in turn;
  // false when no library has one.
  std::function<bool(const std::string& name, const std::vector<std::string>& pins, LibrarySymbolRecord* symbol)>
      loadSymbol;
  // The next free position for bounds of that size (the placement area of the
  // sheet, the rightmost strip kept free when asked).
  std::function<Point(SheetRecord* sheet, const Rect& bounds, bool reserveStrip)> nextPosition;
  // Places a pin-number text of a symbol by the pin's direction.
  std::function<void(SheetText* text, StringPool pool, Point end, int16_t direction)> placePinText;
  // The preferences: names and reference designators shown on new components.
  bool namesVisible = true;
  bool refDesVisible = true;
};

struct EcoRun {
  // Options and flags shared by the steps.
  bool preview = false;                   // list only
  bool updateNames = false;               // "Update component names"
  bool changesMade = false;               // set by NoteEcoChange
  bool changesListed = false;             // a preview line was written
  bool sheetHasWork = false;              // a step met a record of its kind on this sheet
  bool packageMembershipChanged = false;  // external nets changed: rebuild the package names
  bool failed = false;                    // a change could not be made: the import must not claim success

  // The log: one line each call (preview lines, "Default Symbol used ...").
  std::function<void(const std::string& line)> writeLine;
  // The progress poll; true when the user cancelled (the step raises 995).
  std::function<bool()> pollCancel;
  EcoEditorCalls editor;

  // The sheet the steps work on and whether it is sheet 1 of the project (or
  // the single sheet).
  SheetRecord* sheet = nullptr;
  bool firstSheet = true;

  // Sheet-side ECO numbers: the component and net of the current state each
  // sheet record stands for (absent: none). A net's number goes when the net
  // is freed (the run watches the frees from NumberEcoNets on), so that a
  // net made later at its address does not inherit it.
  std::unordered_map<const SheetComponent*, int32_t> componentNumbers;
  std::unordered_map<const SheetNet*, int32_t> netNumbers;
  // The sheet net NumberEcoNets gave each number, so that a net is found by
  // its number without a walk of the sheet's nets; it stands for the number
  // only while netNumbers still gives it that number.
  std::unordered_map<int32_t, SheetNet*> numberedSheetNets;
  std::unique_ptr<SheetNetFreeWatch> netFreeWatch;
  // The packages of the sheet or project (built on sheet 1).
  std::vector<EcoPackageEntry> packages;
  // The external nets: one per net named by the packages' default
  // connections (built on sheet 1), and the split-off parts SplitExternalNets
  // appends.
  std::vector<EcoExternalNet> externalNets;
  std::vector<EcoExternalNet> splitExternalNets;
  // RecordExternalNets: four bits per file net, for the project and per sheet.
  std::vector<uint8_t> projectNetBits;
  std::vector<std::vector<uint8_t>> sheetNetBits;

  // The heading of the step listing now (written before its first line).
  std::string pendingHeading;
  bool headingWritten = false;
};

// Empties the external nets and tables the run holds.
void DisposeEcoRun(EcoRun* run);

// Sets the changes-made flag and marks the current sheet modified (outside preview).
void NoteEcoChange(EcoRun* run);

// ---- Preparing a sheet -------------------------------------------------------------------

void MatchSheetComponentsToEco(EcoRun* run, const EcoContext* current, Handle packageList);
void BuildExternalNets(EcoRun* run, SheetRecord* sheetOrProject);
void NumberEcoNets(EcoRun* run, const EcoContext* current);
// True when mode kLooseWiresDelete deleted a wire.
bool MarkLooseWires(EcoRun* run, int32_t mode);
// After each sheet (numbered from 1): which file nets the sheet holds, and
// which of them are on several sheets or external, in the run's bit arrays.
void RecordExternalNets(EcoRun* run, const EcoContext* file, int32_t sheetNumber);
// After every sheet: marks the nets of the sheet that need a connector
// symbol to reach the other sheets; true when it marked any.
bool UpdateExternalNets(EcoRun* run, const EcoContext* file, int32_t sheetNumber);
// On the sheet (the run's): a connector net symbol at the next free place
// for each net marked for it, wired to the net.
void ApplyExternalNets(EcoRun* run, const EcoContext* file, int32_t sheetNumber);
void RebuildPackageNames(EcoRun* run, SheetRecord* sheetOrProject);

// ---- The steps, in their order -------------------------------------------------------------

void EcoDeleteComponents(EcoRun* run, EcoContext* current);
void EcoRelabelComponents(EcoRun* run, EcoContext* current);
void EcoUpdateComponents(EcoRun* run, EcoContext* current, EcoContext* file);
// After the last sheet: an update no sheet component took marks the run failed
// (a part of a project lives on one sheet only, so one sheet cannot tell).
void NoteMissedEcoUpdates(EcoRun* run, const EcoContext* file);
void EcoAddComponents(EcoRun* run, EcoContext* file);
void SplitExternalNets(EcoRun* run, EcoContext* current);
void EcoDeleteNets(EcoRun* run, EcoContext* current);
void EcoDisconnectPins(EcoRun* run, EcoContext* current);
void EcoRegroupPins(EcoRun* run, EcoContext* current, EcoContext* file);
void EcoRenameNets(EcoRun* run, EcoContext* current, EcoContext* file);
void EcoMergeNets(EcoRun* run, EcoContext* current, EcoContext* file);
// How many net nodes (and grid cells) the merges of nets have looked at so
// far: each merge looks at the joined net, not the whole growing target.
uint64_t EcoMergeNodeTests();
void EcoConnectPins(EcoRun* run, EcoContext* file);

// ---- Helpers the steps share -----------------------------------------------------------------

// The file net a current net is renamed or merged into: its best partner;
// 0 when it has none.
Handle MappedFileNet(Handle net);

// A box symbol for a component no library has: pins numbered 1.. in two
// columns, each labelled with its connection's pin name. False (nothing
// built) when the component has more connections than a symbol has pins.
// The pitch is the sheet grid, at most 36 points; the pin texts are placed
// by the editor's call when the run has one.
bool BuildDefaultSymbol(const EcoRun* run, LibrarySymbolRecord* symbol, const EcoContext* file,
                        const EcoComponent* component, int16_t sheetGrid);
// The same from the pin names of the component's connections, in connection
// order (gathered once for every component a step adds).
bool BuildDefaultSymbol(const EcoRun* run, LibrarySymbolRecord* symbol, const std::vector<std::string>& pins,
                        int16_t sheetGrid);
// Whether the symbol's pin-number texts include every pin name (any case):
// the test a library symbol of the part's name must pass to be used.
bool SymbolCarriesPins(const LibrarySymbolRecord* symbol, const std::vector<std::string>& pins);
// Where pin index (from 0) of count ends in that symbol: the left column
// first, then the right one.
Point DefaultSymbolPinEnd(int32_t index, int32_t count, int16_t sheetGrid);
