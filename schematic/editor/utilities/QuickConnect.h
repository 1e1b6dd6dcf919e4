// Utilities > Quick connect... (dialog 1007): pins are found by their node
// labels and joined to a named net, each by a stub from the pin with a label
// of the net's name. The search walks the front sheet's texts; the label,
// the net name and the Case sensitive switch are kept between uses.
//
//   QuickConnectSearch search{sheet};
//   while (FindNextQuickConnectPin(&search, "CLK", false))
//     if (!search.connected) AttachQuickConnectPin(&search, net);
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
  bool connected = false;  // a pin node of the component stands at the pin already
};

// Kept between uses of the dialog until the program ends.
extern std::string gQuickConnectLabel;
extern std::string gQuickConnectNet;
extern bool gQuickConnectCaseSensitive;

inline constexpr const char kQuickPinConnected[] = "** Pin is already connected to a net **";
inline constexpr const char kQuickPinNotFound[] = "** Pin not found **";
inline constexpr const char kQuickNetRefused[] = "** The specified net cannot be attached **";

// The next pin label after the last one found whose label part holds label
// (both upper-cased unless caseSensitive); false (and the search reset) when
// there is none.
bool FindNextQuickConnectPin(QuickConnectSearch* search, const std::string& label, bool caseSensitive);
// The net of that name: a named one of the sheet (a bridge or net symbol
// names it), or a new one; none when the sheet has the name on a net that
// is not named so.
SheetNet* QuickConnectNet(SheetRecord* sheet, const std::string& name);
// Connects the found pin to the net with a stub; false when memory is short.
bool AttachQuickConnectPin(QuickConnectSearch* search, SheetNet* net);
// Every further match from the current one on that is not yet connected; the count.
int32_t AttachAllQuickConnectPins(QuickConnectSearch* search, const std::string& label, bool caseSensitive,
                                  SheetNet* net);

// The dialog on the front sheet.
void QuickConnect(SheetRecord* sheet);
