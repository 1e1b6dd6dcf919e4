// The labels of wires and buses: a wire's net-name label (kind -5, owned by
// the wire's number) placed beside the end where the wire leaves its node,
// a bus label (kind -6, owned by the segment's number) centred on its
// segment, and the labels of a set of wires or segments copied or taken out.
//
//   SheetText* label = FindSheetWireLabelText(sheet, wire);
//   if (label) PositionSheetWireLabel(sheet, wire, label);
#pragma once

#include <cstdint>
#include <string>

#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetRecords.h"

// Turns the label vertical (wires leaving up or down) or horizontal and puts
// it beside the wire's start (or, for a bridge, its end). The sheet is the
// one the wire lies on (the scrap for a wire in the scrap, where nothing is
// invalidated).
void PositionSheetWireLabel(SheetRecord* sheet, const SheetWire* wire, SheetText* label);
// Centres the label over a horizontal segment, or left of a vertical one
// (turned), of segment segmentIndex (1-based).
void PositionBusLabel(SheetRecord* sheet, Handle bus, int32_t segmentIndex, SheetText* label, bool inScrap);
// A net renamed from oldName to newName: its wire labels of the old name
// take the new one, and so do the NAME text and the symbol name of a net
// symbol whose pin 1 lies on the net.
void PlaceSheetNetLabel(SheetRecord* sheet, const std::string& oldName, const std::string& newName,
                        const SheetNet* net);
// A bus renamed: its labels of the old name take the new one and are placed again.
void PlaceBusNameLabel(SheetRecord* sheet, const std::string& oldName, const std::string& newName, Handle bus,
                       bool inScrap);
// Copies of the wire labels (bus labels with busLabels) whose owner number n
// has bit n - 1 set in the set, chained through their links in reverse order.
SheetText* CopyLabelTextsOfSet(Handle numberSet, SheetText* firstText, bool busLabels);
// The same labels unlinked from the list, chained in reverse order.
SheetText* ExtractLabelTextsOfSet(Handle numberSet, bool busLabels, SheetText** head, SheetText** tail);
