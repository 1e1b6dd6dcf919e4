// How a net gets and changes its name: through the Signal Information dialog
// or automatically, by the net-name tool (a named bridge hung on a node or a
// pin), after a net symbol placed at a wire end, and by linking it to the nets
// of the same name on the other sheets of the project. Several nets of a sheet
// may share a name when each is named by a bridge or net symbol (a transparent
// connection, kNetTransparent); a plain net may not share its name.
//
//   EditSheetNetInfo(net, true);            // asks, offering the next automatic name
//   NameNetFromLabel(sheet, click);         // the net-name tool
#pragma once

#include <cstdint>

#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetRecords.h"

// Names the net, offering the next automatic name; with ask (and automatic
// names not preferred) the person may type another. Cancel keeps the name the
// net had, and typing the net's own name is accepted.
void EditSheetNetInfo(SheetNet* net, bool ask);
// The net-name tool at the point, with gLabelName.
void NameNetFromLabel(SheetRecord* sheet, Point point);
// An unnamed net named after the current net-symbol tool (the dialog for the
// CONNECT symbol or no symbol).
void NameNetFromNetSymbol(SheetNet* net);
// Checks a wire end that is to carry the current tool's net symbol: target
// is a node (pinDirection 0) or a free pin. True when the wire may be completed.
struct WireTarget {
  SheetNetNode* node = nullptr;
  SheetComponent* component = nullptr;
  // Neither, yet the point lies on a junction or wire that can take no wire
  // end there (a junction of four wires, a bus entry's slant, a net-name
  // stub's free end): the tool says so instead of treating it as free space.
  bool noRoom = false;
};
// What a tool says when the point it was given has no room for a wire end.
extern const char* const kNoRoomForWireEndMessage;
bool RenameSheetNetOrCombine(const WireTarget& target, int16_t pinDirection);
// Links the net to the nets of its name on the other sheets (Shift asks for one).
void LinkNetToOtherSheets(SheetNet* net);
// The same, asking for a net of another sheet only when askForNet is set
// (the Signal Information dialog's option links without asking).
void LinkNetToOtherSheets(SheetNet* net, bool askForNet);
// Takes the link back: the net is no longer linked to the other sheets, and
// on a project sheet the project's net table keeps it only as a bus member
// used on this sheet (a net outside buses leaves it).
void UnlinkNetFromOtherSheets(SheetNet* net);
// The current net symbol placed as a component at the point (flagged as a
// net symbol, off-page for CONNECT); none when it cannot be.
SheetComponent* PlaceNetSymbolComponent(Point point);
// The current net symbol placed at the end of the wire being drawn, the
// stretch completed to it and the net named after it; false (three beeps)
// at the stretch's start point.
bool PlaceNetSymbolAtWireEnd(Point point);
// A net symbol placed on an existing net.
void AttachNetSymbolToNet(SheetNet* net);
// The net-symbol component takes the name of the current wire's net; the name
// text that is added (for CONNECT with Shift, a symbol that shows its name,
// or force) or none.
SheetText* LabelNetSymbolFromNet(SheetComponent* component, bool force);
SheetText* AddNetSymbolNameText(SheetComponent* component);

// Gives the net the name (its automatic number and project entries following,
// its labels showing the new name).
void RenameSheetNet(SheetNet* net, const unsigned char* name);
