// The photoplotter's aperture table (the "aperture wheel"): the shapes and
// sizes the Gerber output may select by D-code, addressed by table position
// 10..249. Position 10 (D10) is the default aperture with which everything
// that finds no other aperture is painted.
//
// The table lives from start-up to quit; the aperture dialog edits a working
// copy and the compiler fills it from the design. Writers walk it in the
// order of a classic 24-position wheel:
//
//   for (int16_t w = kFirstAperturePosition; w <= ApertureTopPosition(); ++w) {
//     int16_t p = OutputOrderPosition(w);
//     const ApertureEntry& e = ApertureAt(gApertureTable, p);
//     if (IsApertureEmpty(e)) continue;
//     ... DcodeOfPosition(p) ...
//   }
#pragma once

#include <cstdint>
#include <string>

constexpr int16_t kFirstAperturePosition = 10;  // D10, the default aperture
constexpr int16_t kLastAperturePosition = 249;
constexpr int16_t kAperturePositionCount = kLastAperturePosition - kFirstAperturePosition + 1;

// Aperture shapes (style codes).
enum : int16_t {
  kStyleRound = 1,
  kStyleOvalH = 2,  // long side horizontal; first size the smaller
  kStyleOvalV = 3,  // long side vertical
  kStyleSquare = 4,
  kStyleRectH = 5,
  kStyleRectV = 6,
  kStyleTarget = 18,
  kStyleThermalRound = 40,
  kStyleThermalOval = 41,
  kStyleThermalSquare = 42,
  kStyleThermalRect = 43,
  kStyleRingRound = 45,  // thermals drawn as a ring of arcs (negative thermals)
  kStyleRingOval = 46,
  kStyleRingSquare = 47,
  kStyleRingRect = 48,
  kStyleAnnularRound = 49,
  kStyleAnnularRect = 50,
  kStyleDrillTarget = 55,
};

// Draw flags.
enum : int16_t { kFlashCode = 0, kDrawCode = 1 };

constexpr uint32_t kAllLayers = 0xFFFFFFFFu;

// One aperture: sizes in thousandths of an inch, its style, whether it is a
// flash (pads) or a draw code (lines), and the board layers the design uses
// it on (layer n is LayerBit(n), board/database/connectivity/NetStore.h).
struct ApertureEntry {
  int16_t firstSize;   // diameter; the smaller side of oblong shapes
  int16_t secondSize;  // equal to the first for round and square shapes
  int16_t style;
  int16_t drawFlag;
  uint32_t layers;
};

struct ApertureTable {
  ApertureEntry entries[kAperturePositionCount];  // position p at p - 10
};

extern ApertureTable gApertureTable;
// The working copy that the aperture dialog edits while it is open.
extern ApertureTable gApertureDialogTable;

inline ApertureEntry& ApertureAt(ApertureTable& table, int16_t position) {
  return table.entries[position - kFirstAperturePosition];
}
inline const ApertureEntry& ApertureAt(const ApertureTable& table, int16_t position) {
  return table.entries[position - kFirstAperturePosition];
}
inline bool IsAperturePosition(int32_t position) {
  return position >= kFirstAperturePosition && position <= kLastAperturePosition;
}
inline bool IsApertureEmpty(const ApertureEntry& e) { return e.firstSize == 0 && e.secondSize == 0; }

// The initial contents: position 10 a 10 round draw code on every layer,
// positions 11..249 empty (sizes 0, style round, flash, no layers).
void InitApertureTable(ApertureTable* table);

// The highest position the outputs use (the defaults' choice of 24, 64 or
// 240 apertures: 33, 73 or 249; any other value reads as 249), and whether
// D-codes follow the positions one to one.
int16_t ApertureTopPosition();
bool SequentialDcodes();

// The D-code of a position: the position itself with sequential D-codes or
// below 30; otherwise position + 40 (positions 30..249 are D70..D289).
int16_t DcodeOfPosition(int16_t position);
// The position visited w-th (w = 10 .. top) by the header and the listing:
// without sequential D-codes the wheel order 10..19, 30, 31, 20..29, 32, ...
int16_t OutputOrderPosition(int16_t w);

// Turns round and square entries with unequal sizes into their oblong forms
// and back, keeping the first size the smaller (for the oblong styles); true
// when it changed the entry.
bool NormalizeApertureStyle(ApertureEntry* entry);

// The next style of the dialog's style button: 1..6, 40..43, 45..48, then 1.
int16_t NextApertureStyle(int16_t style);

// The name of a style in the aperture listing ("Round", "Thrml Oval", ...);
// styles outside the tables read "Style <n>".
std::string ApertureStyleName(int16_t style);
