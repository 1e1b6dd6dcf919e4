// The aperture compiler ("Sort to Gerber Aperture Table...", Gerber menu
// 5209): lists every distinct aperture the open design needs, counts its
// uses, and gives the most used ones the table positions from D11 up to the
// chosen maximum; what does not fit is later painted with D10. The
// validator re-derives the layer sets of a table the user edited or loaded.
//
//   bool allLayers = true;
//   if (RunApertureSortDialog(&allLayers)) CompileApertureList(allLayers);
//
// Both work on gCurrentDesign and clear its plot marks before and after.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "platform/ui/Dialogs.h"

// One aperture the design needs: sizes, style and draw flag as in the
// table, the layers it is used on and how often.
struct ApertureListEntry {
  int16_t firstSize;
  int16_t secondSize;
  int16_t style;
  int16_t drawFlag;
  uint32_t layers;
  int32_t useCount;
};

constexpr int32_t kApertureListCapacity = 299;
// The compile list of the last compile: entries 1..gApertureListCount (entry
// 0 unused).
extern ApertureListEntry gApertureList[kApertureListCapacity + 1];
extern int32_t gApertureListCount;

// Option: the range of layers the compile reads when not all layers are
// sorted (1..32).
extern int16_t gSortLayerFrom;
extern int16_t gSortLayerTo;

// The whole compile: the table reset (D10 10 round on every layer, the rest
// empty), then, with a design open, the list built and moved into the table,
// each phase's status note up at least 30 ticks.
void CompileApertureList(bool allLayers);
// Builds the compile list from the design's via stacks, traces and elements.
void CollectDesignApertures(bool allLayers);
// Finds or adds one list entry for an aperture of a via or a trace and
// counts a use on the layer (any layer outside 1..32 counts on all).
void AddApertureUse(int16_t firstSize, int16_t secondSize, int16_t style, int16_t layer);
// Moves the list into the table by use count, most used first, the entry met
// first winning a tie.
void FillApertureTableByUse();
// Returns once TickCount has passed the start by 30 ticks.
void WaitTicksSince(uint32_t startTicks);

// Rebuilds the layer sets of the table from the design (position 10 keeps
// every layer); installed as the aperture dialog's validator.
void ValidateApertureTable();
// Adds the layer to the highest position from 249 down to 11 that holds the
// aperture; false when none does.
bool MatchElementAperture(int16_t firstSize, int16_t secondSize, int16_t style, int16_t drawFlag, int16_t layer);

// Writes a design element to the session log ("*Var1", ..., "----- END ELEMT ---")
// when level is below 1.
void DumpElementRecord(const DesignElement& element, int16_t level);

// Dialog 429 "Aperture Sorting Options". Its check boxes and radios take
// effect at once (also on Cancel); the layer range only on "Proceed". True
// on "Proceed", with the all-layers choice.
constexpr int32_t kApertureSortDialogId = 429;
enum : int16_t {
  kSortProceed = 1,
  kSortCancel = 2,
  kSortSeparateCodes = 3,
  kSortAllLayers = 4,
  kSortLayerRange = 5,
  kSortFirstLayer = 6,
  kSortLastLayer = 8,
  kSortMax24 = 10,
  kSortMax64 = 11,
  kSortMax240 = 12,
  kSortLimit250 = 15,
  kSortLimit400 = 16,
  kSortLimit8000 = 17,
  kSortNoPositiveThermals = 18,
};
bool RunApertureSortDialog(bool* allLayers);
int16_t ApertureSortOptionsProc(DialogRef dialog, const DialogMessage* message);
