// The sheet window's handler: the rubber band that follows the mouse while a
// wire or bus is drawn, clicks handed to the current tool, the keys (Escape
// back to the selection tool, arrow nudges held at the drawing area's edge)
// and the window's drawing; and the tools that draw wires and buses click by
// click, and rectangles and ovals by dragging. Start-up installs the handler as the sheet windows'
// content procedure.
//
//   gSheetContentProc = SheetWindowHandler;
//   TrackSheetWire(sheet, click, false);   // each click of a wire tool
//   TrackBusLine(sheet, click);            // each click of the bus tool
#pragma once

#include <cstdint>

#include "platform/ui/Windows.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/records/SheetRecords.h"

uint8_t SheetWindowHandler(WindowRef window, const WindowMessage* message);
// Start-up: the handler for every sheet window and its two panes, the tools'
// grid snapping for the wiring code.
void InstallSheetTools();

// A mouse-down (or double click) in a pane of the sheet's window.
void SheetMouseDown(SheetRecord* sheet, const WindowMessage* message);

// The bus tool at the snapped click point: the first click anchors (on a bus
// it extends that bus), each next one adds a segment constrained to 45
// degrees; a click on a bus ends the line there.
void TrackBusLine(SheetRecord* sheet, Point click);
// The wire tools at the click point: the first click must land on a node, a
// pin or a wire; the next ones add stretches until one ends on a node, a pin
// or (break-out tool) a bus. option keeps the remembered name for a bus member.
void TrackSheetWire(SheetRecord* sheet, Point click, bool option);
// The current net-symbol tool's symbol, ready to be placed (the wiring
// code's placement); none when the tool's symbol is not made placeable.
// The net symbol the current net-symbol tool places (its pin 1 at the
// origin), none when the tool has no placeable symbol.
LibrarySymbolRecord* NetSymbolPlacement();
// A net symbol turned by the tool strip is placed as turned until another
// tool is chosen: choosing one forgets the turn.
void ForgetTurnedNetSymbol();
// The tool strip's rotate (-90, 90) and mirror (1 horizontally, 2
// vertically) codes: the symbol the place tool (or the library view) or a
// net-symbol tool is about to place turns, else the selection; true when
// something turned.
bool TransformPlacementOrSelection(SheetRecord* sheet, int16_t code);
// A bridge stub of 28 points from the start in direction 1 (right) to 4 (down),
// with the current pen.
void DrawWireStub(Point start, int16_t direction);
// The person turns a new bridge stub around the node while the button is
// held (only into the node's free slots); it is made on release and becomes
// the current wire.
void TrackWireStubDirection(SheetRecord* sheet, Point point, SheetNet* net, SheetNetNode* node, bool arrow);
// The rectangle and oval tools: the shape rubber-banded from start while the
// button is held, added as a graphic component unless it ends where it began.
void TrackSheetShape(SheetRecord* sheet, Point start);

// The rubber band of the wire, bus and break-out tools at the mouse (drawn in
// XOR, moved only when the snapped point changes; tab flips the corner of a
// straight wire), and taking it off the screen.
void TrackToolFeedback(SheetRecord* sheet, Point mouse, bool tab);
void EraseToolFeedback(SheetRecord* sheet);
// The symbol tool's keys: Tab finds the remembered text again after the
// current entry, Return from the first entry, a character asks for the text
// ("Find Library Symbol", prefilled with it). The open library's first entry
// whose name holds the text (case ignored) becomes current; with "Search all
// libraries" the libraries of every folder are searched and the one found is
// opened from the Libs menu of the window. No hit beeps. False for keys it
// leaves alone.
bool TypeToFindLibrarySymbol(WindowRef window, int16_t key);
