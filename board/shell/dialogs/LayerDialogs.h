// The layer dialogs: moving elements to another layer, the remapping table of
// pasted library elements, the black-and-white patterns and the colours of
// the layers, and the layer types ("attributes"). The layer names they show
// are edited in place with EditLayerLabel (Ctrl-click on a layer, or the
// button of the attributes dialog) and go back to the design or the defaults
// on OK.
//
//   LayerDisplaySettings* table = &design->layerDisplayTable;
//   if (LayerColorDialog(kDesignWindowKind, table, table)) ... redraw ...
//
// The pattern and colour dialogs edit the table they are given as they go
// (callers pass the same table twice), so Cancel keeps what was chosen; only
// the layer names wait for OK.
#pragma once

#include <cstdint>

#include "board/database/records/DesignSettings.h"

enum : int32_t {
  kMoveToLayerDialogId = 604,
  kLayerRemapDialogId = 210,
  kPatternSettingsDialogId = 501,
  kLayerColorDialogId = 502,
  kLayerAttributesDialogId = 499,
};

// Items of the dialogs that callers and tests name.
enum : int16_t {
  kMoveButton = 1,
  kMoveRepaintButton = 2,
  kMoveCancelButton = 3,
  kMoveDestination = 5,
  kMoveCurrentLayer = 21,
  kRemapFirstField = 34,     // source layer n: item 33 + n
  kPatternFirstLayer = 4,    // 4..14
  kPatternFirstBank = 15,    // 15..17
  kPatternFirstChoice = 19,  // 19..23
  kPatternStdMode = 25,
  kPatternRpMode = 26,
  kPatternRestore = 27,
  kColorFirstColour = 4,  // 4..11 White, Black, Red, Green, Blue, Cyan, Magenta, Yellow
  kColorFirstLayer = 13,  // 13..23
  kColorFirstMode = 25,   // 25..27
  kColorRestore = 28,
  kColorGridToggle = 30,
  kColorBackToggle = 31,
  kColorPatterns = 32,
  kColorFirstBank = 34,  // 34..36
  kAttributeButton = 3,
  kAttributeEditName = 4,
  kAttributeTypeList = 7,
  kAttributeLayerList = 8,
};

// The choices of dialog 604: which devices (0 none, 1 all, 2 selected),
// traces (0 none, 1 all, 2 selected trace, 3 selected segment, 4 whole net)
// and texts (0 none, 1 selected, 2 all) of the current layer move.
struct MoveLayerChoices {
  int16_t footprints;
  int16_t nets;
  int16_t texts;
};

// Dialog 604 "Move Elements to Layer" from currentLayer: the destination
// layer 0..32 typed ("MOVE" and "MOVE && REPAINT" show only once something is
// typed), or -1 for "CANCEL", Escape and the close box. The choices and the
// repaint flag ("MOVE && REPAINT") are written back in every case.
int16_t MoveElementsToLayerDialog(int16_t currentLayer, MoveLayerChoices* choices, uint8_t* repaint);

// Dialog 210 "Automatic Layer Remapping Table": the destination (1..32) of
// each source layer 1..32. OK refuses while an entry is outside 1..32 (the
// message begins with the source layer's number); the table changes only on
// OK. Returns the item that ended the dialog.
int16_t LayerRemapDialog(int16_t* table);

// Dialog 501 "B&&W Pattern Settings": the grey pattern of each layer in the
// two black-and-white display modes. True when something changed and OK was
// pressed.
bool PatternSettingsDialog(int16_t windowKind, LayerDisplaySettings* working, LayerDisplaySettings* destination);

// Dialog 502 "Layer Color Assignment": the display mode, the colour of each
// layer, the grid and the background. True when ended with OK.
bool LayerColorDialog(int16_t windowKind, LayerDisplaySettings* working, LayerDisplaySettings* destination);

// Dialog 499 "Assign Layer Attributes": the type (1..30, 0 none) of each data
// layer of the design (kind 264) or of the footprint library (other kinds,
// through gBoardShellHooks.footprintLayerTypes). The OK flag.
bool LayerAttributesDialog(int16_t windowKind);
