// What the wiring code takes from the editor: the state of its wire tools
// (the name a bridge or bus entry takes, the arrow choice, the corner choice,
// the highlighted wire) and the dialogs, drawing and tracking it runs. The
// database never includes the editor: the editor fills the database's hook
// record (gSchematicDatabaseHooks) at start-up, and an empty member means "no window, no person": nothing is
// drawn, and each question takes the answer its comment gives.
//
//   gSchematicDatabaseHooks.runNetNameDialog = RunNetNameDialogForSheet;  // the editor
//   ...
//   if (!RunNetNameDialog(&block)) return;                                // the wiring code
#pragma once

#include <cstdint>

#include "platform/core/Memory.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetRecords.h"

// ---- The editor's wire-tool state -------------------------------------------------------

// The current bridge and bus-member name (length-prefixed, at most 17 characters).
extern unsigned char gLabelName[18];
// New bridges are arrow-shaped.
extern bool gBridgeArrow;
// 1: the next corner leaves its start vertically; set from the wire a point lands on.
extern uint8_t gWireCornerChoice;
// The corner of a wire entering a bus.
extern Point gBusEntryCorner;
// The wire the editor shows highlighted, or none.
extern SheetWire* gHighlightedWire;

// Tool numbers of the sheet window.
enum : int16_t {
  kConnectionTool = 6,
  kConnectSymbolTool = 7,
  kNetNameTool = 8,
  kFirstNetSymbolTool = 30,
  kLastNetSymbolTool = 53,
};
inline bool IsNetSymbolTool(int16_t tool) { return tool >= kFirstNetSymbolTool && tool <= kLastNetSymbolTool; }

// ---- Questions -------------------------------------------------------------------------

// The Signal Information block of a net or bus (dialogs 1004 and 1010).
struct NetNameBlock {
  int16_t priority = 0;  // kHiddenPriority: not shown
  uint8_t flags[2] = {};
  bool labelShown = false;    // the "Visible" box
  bool showLabelBox = false;  // there is a current wire
  bool isBus = false;
  bool attributesShown = false;  // dialog 1010
  bool accepted = false;
  unsigned char name[18] = {};  // at most 17 characters
  unsigned char attributes[256] = {};
};
constexpr int16_t kHiddenPriority = -0x7FFF;

// ---- Calls through the hooks -------------------------------------------------------------

bool RunNetNameDialog(NetNameBlock* block);
bool AskWiringConfirmation(const char* message, const char* confirm);
bool ShiftKeyIsDown();
void BeepIfWarningsOn();
void InvalWiringRect(const Rect& rect);
void SnapWiringPoint(Point* point);
