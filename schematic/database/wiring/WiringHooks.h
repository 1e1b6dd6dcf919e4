// What the wiring code takes from the editor: the state of its wire tools
// (the name a bridge or bus entry takes, the arrow choice, the corner choice,
// the highlighted wire) and the dialogs, drawing and tracking it runs. The
// database never includes the editor: the editor sets these pointers at
// start-up, and an unset pointer means "no window, no person": nothing is
// drawn, and each question takes the answer its comment gives.
//
//   gRunNetNameDialogHook = RunNetNameDialogForSheet;   // the editor, at start-up
//   ...
//   if (!RunNetNameDialog(&block)) return;              // the wiring code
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
  bool labelShown = false;     // the "Visible" box
  bool showLabelBox = false;   // there is a current wire
  bool isBus = false;
  bool attributesShown = false;  // dialog 1010
  bool accepted = false;
  unsigned char name[18] = {};  // at most 17 characters
  unsigned char attributes[256] = {};
};
constexpr int16_t kHiddenPriority = -0x7FFF;

// Runs the dialog on the block; true (and the block filled) for OK. Unset:
// false, the block untouched.
extern bool (*gRunNetNameDialogHook)(NetNameBlock* block);
// "Bus Members" (dialog 1014) for the bus: true with a name typed into name.
// Unset: false.
extern bool (*gRunBusMembersDialogHook)(Handle bus, unsigned char* name);
// "Cross-Sheet Connection" (dialog 1015): the chosen name, empty for Cancel.
// Unset: empty.
extern void (*gRunCrossSheetDialogHook)(unsigned char* name);
// The confirmation dialog (1043): true for the confirming button. Unset: false.
extern bool (*gAskConfirmationHook)(const char* message, const char* confirm, const char* cancel);
// Which of two names survives a combination: 1 the first, 2 the second,
// below 1 cancelled. Unset: 1.
extern int16_t (*gChooseSurvivingNameHook)(bool buses, const unsigned char* first, const unsigned char* second);
// Whether Shift is held. Unset: false.
extern bool (*gShiftKeyDownHook)();
// A warning beep when the preference asks for one.
extern void (*gBeepIfWarningsOnHook)();
// Whether automatic names are given without asking (the preferences' option word, value 1).
extern bool (*gAutomaticNetNamesHook)();

// ---- Drawing and tracking ---------------------------------------------------------------

extern void (*gDrawSheetWireHook)(SheetWire* wire, bool selected, bool erase);
extern void (*gDrawCurrentWireHook)(bool hilite);
extern void (*gDrawNetJunctionHook)(SheetNetNode* node, bool erase, bool hilite);
extern void (*gAddToDirtyBoundsHook)(const Rect* rect);
// Snaps a point to the sheet's grid when the grid lock is on. Unset: the point stays.
extern void (*gSnapSheetPointHook)(Point* point);
// Lets the person drag a bridge stub out of the node (the editor calls CreateSheetWire).
extern void (*gTrackWireStubDirectionHook)(SheetRecord* sheet, Point point, SheetNet* net, SheetNetNode* node,
                                           bool arrow);
// Deletes a net-symbol component as the editor's cut does: the sheet's
// selection cleared, the component alone selected and cut into a scrap of its
// own, which is then emptied (the clipboard's scrap untouched). Unset: the
// component stays.
extern void (*gDeleteNetSymbolComponentHook)(SheetRecord* sheet, SheetComponent* component);

// ---- Calls through the hooks -------------------------------------------------------------

bool RunNetNameDialog(NetNameBlock* block);
bool AskWiringConfirmation(const char* message, const char* confirm);
bool ShiftKeyIsDown();
void BeepIfWarningsOn();
void InvalWiringRect(const Rect& rect);
void SnapWiringPoint(Point* point);
