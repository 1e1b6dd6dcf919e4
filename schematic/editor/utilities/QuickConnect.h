// Utilities > Quick connect... (dialog 1007): pins are found by their node
// labels and joined to a named net, each by a stub from the pin with a label
// of the net's name. The search walks the front sheet's texts; the label,
// the net name and the Case sensitive switch are kept between uses.
//
//   QuickConnectSearch search{sheet};
//   QuickConnectNetMade made;
//   SheetNet* net = QuickConnectNet(sheet, "CLOCK", &made);
//   while (FindNextQuickConnectPin(&search, "CLK", false))
//     if (!search.connected) AttachQuickConnectPin(&search, net);
//   TakeBackQuickConnectNet(sheet, made);   // when nothing was joined to it
#pragma once

#include <cstdint>
#include <string>

#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetRecords.h"

// Where a search stands and what it found last.
struct QuickConnectSearch {
  SheetRecord* sheet = nullptr;
  SheetText* at = nullptr;  // the label found last; none: from the sheet's first text
  SheetComponent* component = nullptr;
  SheetElement* pin = nullptr;
  int16_t direction = 0;
  std::string refDes, pinNumber, nodeLabel;
  bool connected = false;    // a pin node of the component stands at the pin already
  bool stubBlocked = false;  // the last attach was refused: its stub would cross other copper
};

// Kept between uses of the dialog until the program ends.
extern std::string gQuickConnectLabel;
extern std::string gQuickConnectNet;
extern bool gQuickConnectCaseSensitive;

inline constexpr const char kQuickPinConnected[] = "** Pin is already connected to a net **";
inline constexpr const char kQuickPinNotFound[] = "** Pin not found **";
inline constexpr const char kQuickNetRefused[] = "** The specified net cannot be attached **";
inline constexpr const char kQuickStubBlocked[] =
    "** The stub would run across a pin, a junction or a wire it does not connect to **";

// The next pin label after the last one found whose label part holds label
// (both upper-cased unless caseSensitive); false (and the search reset) when
// there is none.
bool FindNextQuickConnectPin(QuickConnectSearch* search, const std::string& label, bool caseSensitive);
// A net QuickConnectNet made for a name no net of the sheet had, and the
// name pool's extent before it was named.
struct QuickConnectNetMade {
  SheetNet* net = nullptr;
  int32_t poolUsed = 0, poolCapacity = 0;
};
// The net of that name: a named one of the sheet (a bridge or net symbol
// names it), or a new one (told in *made); none when the sheet has the name
// on a net that is not named so.
SheetNet* QuickConnectNet(SheetRecord* sheet, const std::string& name, QuickConnectNetMade* made = nullptr);
// The net QuickConnectNet made goes again, with its number and its name,
// when no pin was joined to it: an attach refused or failed leaves the
// sheet as it found it, and the name free for a later attach.
void TakeBackQuickConnectNet(SheetRecord* sheet, const QuickConnectNetMade& made);
// Connects the found pin to the net with a stub; false when memory is short,
// or (stubBlocked) when the stub or its open end would lie across or on a
// pin, a junction, a wire end or a wire of another net, drawn joined to it
// without being so.
bool AttachQuickConnectPin(QuickConnectSearch* search, SheetNet* net);
// Every further match from the current one on that is not yet connected; the
// count. Those whose stubs would be drawn so are left, counted in *blocked.
int32_t AttachAllQuickConnectPins(QuickConnectSearch* search, const std::string& label, bool caseSensitive,
                                  SheetNet* net, int32_t* blocked = nullptr);

// The dialog on the front sheet.
void QuickConnect(SheetRecord* sheet);
