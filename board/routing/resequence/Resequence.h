// Resequencing of reference designators: the board is swept tile by tile in
// the direction the user chose, and within every alphabetic prefix the
// references are numbered 1, 2, 3 ... in the order they are met. Every change
// is kept as a pair (was, is) in the WAS-IS list, which the WAS-IS report
// appends to a text file beside the design so that the schematic can follow.
//
//   WasIsList list;
//   if (ResequenceReferences(&list)) {
//     if (!WriteWasIsReport(1, &list)) ... tell the user nothing was written
//   }
//   FreeWasIsList(&list);
#pragma once

#include <cstdint>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "board/routing/netlist/ImportLines.h"
#include "platform/core/Files.h"
#include "platform/core/Memory.h"

constexpr int32_t kPrefixLimit = 60;
constexpr int32_t kWasIsFirstRoom = 500;
constexpr int32_t kWasIsGrowth = 100;

// One change: the old reference and the new one, length-prefixed.
struct WasIsPair {
  unsigned char was[kReferenceMax + 1];
  unsigned char is[kReferenceMax + 1];
};
static_assert(sizeof(WasIsPair) == 36);

// The pairs of one run in a relocatable block (room for 500 at first, grown
// by 100 when full).
struct WasIsList {
  Handle entries = 0;
  int32_t count = 0;
};

// The scan settings of the session, set by the "Resequence Direction" dialog.
// An empty tile is offered as 1000 x 1000.
extern Rect gResequenceTile;
extern uint8_t gScanHorizontalFirst;
extern uint8_t gScanLeftToRight;
extern uint8_t gScanTopToBottom;

// The "Resequence Direction" dialog: (board bounds, tile in/out, the three
// flags in/out); an empty tile on return means the user gave none. The
// dialogs' code installs it; without it the session's settings are used as
// they stand.
using ResequenceDirectionProc = void (*)(const Rect& board, Rect* tile, uint8_t* horizontalFirst, uint8_t* leftToRight,
                                         uint8_t* topToBottom);

// The renumbering state of one run.
struct BoardResequenceContext {
  unsigned char prefixes[kPrefixLimit][kReferenceMax + 1];
  int32_t lastNumbers[kPrefixLimit];
  int32_t prefixCount;
  unsigned char oldReference[kReferenceMax + 1];
  unsigned char newReference[kReferenceMax + 1];
  Rect tile;
  WasIsList* list;
  int16_t error;
};

// The whole command on the current design: false when nothing was done (no
// board, "NO", the direction dialog cancelled, a tile too small).
bool ResequenceReferences(WasIsList* list);
// Sweeps the tiles; nonzero when an error stopped it (the design may then be
// half renumbered).
int16_t ResequenceScan(Point boardTopLeft, const Rect& tile, bool leftToRight, bool topToBottom, bool horizontalFirst,
                       int32_t columns, int32_t rows, WasIsList* list);
// Gives the reference (in/out, length-prefixed) its new number; false when it
// keeps its name (the prefix table is full, or the new name would not fit).
bool RenumberReference(unsigned char* reference, BoardResequenceContext* context);
// The next number of a prefix (1 for a new one); 0 when 60 prefixes are in use.
int32_t NextNumberForPrefix(const unsigned char* prefix, BoardResequenceContext* context);
// Appends (oldReference, newReference) to the list; false when it cannot grow.
bool AddWasIsPair(BoardResequenceContext* context);
void FreeWasIsList(WasIsList* list);

// ---- The WAS-IS report ----------------------------------------------------------------
// Beside the design: its file's name with ".WIS" appended (a design without a
// file: its own name); false when there is no folder to write into.
bool MakeWasIsReportSpec(const DesignRecord* design, FSSpec* spec);
// Appends the head line, one line per pair and the end line to the report
// (only mode 1 writes); true when at least one pair was written.
bool WriteWasIsReport(int16_t mode, const WasIsList* list);
// The name proposed for the file a report goes on in once its volume is full:
// the report's name, "-" and the running number.
std::string ContinuationReportName(const std::string& reportName, int32_t number);

// Utilities > "Resequence Ref. Designators...": the renumbering, the report
// and the offer to save.
void ResequenceCommand();
// Takes the command into the Utilities menu's handler chain.
void InstallResequenceCommand();
