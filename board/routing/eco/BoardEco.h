// The board side of the engineering-change (ECO) exchange with the schematic
// editor. The board's state (its devices with their master-reference keys,
// its nets and which pad lies on which net) is built into one program-wide
// EcoContext; File > Export > "ECO..." writes it, and File > Import > "ECO..."
// compares it with a file's state (DiffEcoStates) and applies the marks to the
// design in a fixed order, then offers to keep or revert what it did.
//
//   if (!BuildBoardEcoState(design)) return;    // the user was told
//   ... gBoardEcoState ...
//   DisposeBoardEcoState(0);
//
// Everything works on gCurrentDesign and its design window.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/database/records/DesignRecord.h"
#include "kit/EcoContext.h"
#include "platform/core/Files.h"

// The board state while an export or an import runs.
extern EcoContext gBoardEcoState;

// Bit 6 of the design flags: match components by reference designator only
// (set by an import started with Ctrl and Shift held, cleared when it ends).
constexpr int32_t kDesignEcoByReferenceBit = 6;
// Bit of the print trailer's flags: an engineering-change file was written.
constexpr uint32_t kDesignEcoExportedFlag = 1;

inline constexpr const char kEcoNotSavedMessage[] = "This document needs to be SAVED before an ECO report can be made!";
inline constexpr const char kEcoBuildFailedMessage[] =
    "ECO could not be created. An error in building the current state description has occurred.";
inline constexpr const char kEcoDuplicatePartsMessage[] =
    "A Valid ECO can not be processed until all duplicates Parts are eliminated from the current "
    "design";
inline constexpr const char kEcoDuplicateNetsMessage[] =
    "A Valid ECO can not be processed until all duplicates Nets are eliminated from the current "
    "design";

// ---- The board state -------------------------------------------------------------------

// Sorts the devices by reference designator and the nets by name (refusing
// duplicates), creates gBoardEcoState and adds every device. True when the
// state is complete; false after the messages (no state is left then). A
// sort that changed the order of the design's lists marks the design changed.
bool BuildBoardEcoState(DesignRecord* design);
// Every device in list order, going on after a failure; true when all were added.
bool AddDevicesToEcoState(DesignRecord* design);
// The device's component (reference, name, description, keys) and then its pins.
bool AddDeviceToEcoState(DesignRecord* design, Handle device);
// One pin record per connected pad; false (after the report) at a connected
// pad without a pin-number text.
bool AddDevicePinsToEcoState(DesignRecord* design, Handle device, int32_t component);
// Element k (from 1) is a thermal or gap pad (kinds 40..48 other than 44) on
// the same net as an earlier element of the device: it adds no pin record.
bool IsRepeatedGapPad(Handle device, int32_t k, int32_t netIndex);
// Frees gBoardEcoState; a code other than 0 and the cancel code is shown.
void DisposeBoardEcoState(OSErr code);

// ---- The export ------------------------------------------------------------------------

// File > Export > "ECO...".
void ExportBoardEco();
// The save dialog "Save PCB ECO As..." and the write of gBoardEcoState; a
// file error is shown naming the file and raises the cancel code (nothing
// more to show). Cancel writes nothing.
void SaveEcoFileAs(DesignRecord* design);
// The open dialog "Select ECO document" (dialog-location slot 7): 0 with the
// file, or kErrCancelled.
OSErr ChooseEcoFile(FSSpec* spec);

// ---- The import ------------------------------------------------------------------------

// File > Import > "ECO...".
void ImportBoardEco();

// The options of dialog 166 "ECO Input Options".
struct EcoImportOptions {
  bool componentsOnly = false;  // "Import Component Changes Only"
  bool autoThermals = false;    // "Auto-Disperse Thermal Connections"
  bool byReference = false;     // "Synchronize by Ref. Designator only"
};
// Chooses the file, shows its source in dialog 166 and reads it into the
// state on "Import". False when cancelled or when the file cannot be read
// (the user was told).
bool ReadEcoFileWithOptions(EcoContext* fileState, EcoImportOptions* options);
// The import once the file is read: the board's state built and compared
// with the file's, the differences applied (in a failure frame), the design
// marked changed when anything changed. Not started when the board's state
// cannot be built (the user was told); incomplete when any step failed.
// With changes, each change made is told there as the person reads it:
// "R1 -> R9", "R3 deleted", "U5 added", "net N:2 renamed OUT", "net A merged
// into B", "net A split: C", "R1.2 on net N", "R1.2 off net N", "R1 named
// 22K", "R1 footprint DIP8".
enum class EcoApplyResult { kNotStarted, kComplete, kIncomplete };
EcoApplyResult ApplyBoardEco(EcoContext* fileState, const EcoImportOptions& options,
                             std::vector<std::string>* changes = nullptr);
// The note that ends an import: the changes, as many as fit in 255
// characters, or that nothing changed.
std::string EcoChangesNote(const std::vector<std::string>& changes);
// The lines that tell where a state came from (name, kind, revision).
std::string DescribeEcoSource(const EcoContext* state);

// What adding a component asks of the parts-list import: one part made as a
// parts-list line would make it (name, reference, footprint description, the
// shape or library name and the three size numbers), which becomes the
// design's last object; and the automatic placement of the devices that
// follow `after` (all devices when it is 0). The parts-list code installs
// them; without the first an added component is reported as not placed,
// without the second the new devices stay where they were made.
using EcoPlacePartProc = bool (*)(ConstStringPtr name, ConstStringPtr reference, ConstStringPtr description,
                                  ConstStringPtr shape, int32_t p1, int32_t p2, int32_t p3);
using EcoAutoPlaceProc = void (*)(Handle after);
using EcoReconnectProc = void (*)(int32_t netIndex, int16_t layer);
// The pin names of the component being placed while the placement runs (0 otherwise).
extern ElementArray gEcoPlacementAttributes;

// Installs the two File menu commands.
void InstallBoardEco();
