// The net-symbol tools' symbol: read from the net symbols when the tool is
// chosen (its pin 1 at the origin), and kept as the tool strip turned it until
// another tool is chosen. The wiring code places it through its hook.
//
//   LibrarySymbolRecord* symbol = NetSymbolPlacement();   // none: nothing to place
//   ForgetTurnedNetSymbol();                              // another tool chosen
#pragma once

#include <cstdint>

#include "schematic/database/library/SymbolLibrary.h"

// The net symbol the current net-symbol tool places (its pin 1 at the
// origin), ready for the wiring code's placement; none when the tool's
// symbol is not made placeable.
LibrarySymbolRecord* NetSymbolPlacement();
// A net symbol turned by the tool strip is placed as turned until another
// tool is chosen: choosing one forgets the turn.
void ForgetTurnedNetSymbol();
