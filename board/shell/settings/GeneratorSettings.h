// The parameters of the footprint generators: program-wide words that the
// footprint parameter menus set (Pads, Holes, ICs, SOIC, DBs, TOs, SMT, EURO,
// Pad_W, Pad_L, the two Space menus, Obstacle) and the footprint creation
// reads. They belong to the program, not to a design; the start values are
// set once at start-up with the other program-wide defaults.
//
//   gIcPinsPerSide = 7;            // the ICs menu's "14 Pins"
//   RegenerateToolFootprint(kind); // the footprint under the cursor follows
//
// The custom chip-carrier and grid-array patterns and the custom TO angles
// are not here: they live in the defaults record and in the window settings.
#pragma once

#include <cstdint>

extern int16_t gHoleSize;         // hole of new pads (Holes)
extern int16_t gPadSize;          // single pads, TO leads, pad pairs and arrays (Pads)
extern int16_t gIcPinsPerSide;    // pins in one row of a dual-in-line package (ICs)
extern int16_t gIcRowSpacing;     // distance between its two rows
extern int16_t gIcPadWidth;       // its pad width; the pad length is twice this
extern int16_t gIcPadSpace;       // pin pitch along a row
extern int16_t gSoicPinsPerSide;  // the same for small-outline packages (SOIC)
extern int16_t gSoicRowSpacing;
extern int16_t gSoicPadWidth;  // also the pad width of chip carriers
extern int16_t gSoicPadSpace;
// The pad length of small-outline pads when a parts list gives one; 0 (the
// menus' case) takes twice the ICs pad width.
extern int16_t gSoicPadLength;
extern int16_t gConnectorPins;     // pins of a D connector: 9, 15, 25, 37 (DBs)
extern int16_t gToLeadCount;       // leads of a TO package (TOs)
extern int16_t gToRadius;          // radius of the lead circle of a custom TO
extern uint8_t gToCustom;          // "Build Custom TOs": leads on a circle
extern uint8_t gToEqualStep;       // "Equal Angle Step"
extern int16_t gChipCarrierStyle;  // 1..24, or -1 for the custom pattern (SMT)
extern int16_t gEuroStyle;         // 1 "64 Pin A-B", 2 "64 Pin A-C", 3 "96 Pin A-B-C" (EURO)
extern int16_t gSmtPadWidth;       // surface pads of pad pairs (Pad_W)
extern int16_t gSmtPadLength;      // (Pad_L)
extern int16_t gSmtPadSpace;       // centre distance of a surface pad pair (Space 5500)
extern int16_t gPadPairSpace;      // centre distance of a through-hole pad pair (Space 5000)
extern int16_t gObstacleKind;      // 0 none, 1 OUTLINE, 2 AVOID, 3 NOVIA, 4 KEEPOUT, 5 Text
// The second row of D connectors lies on the other side; only the
// first-generation design import sets it, for the record that asks for it.
extern uint8_t gConnectorMirrored;

// The start values of all of the above.
void InitGeneratorSettings();
