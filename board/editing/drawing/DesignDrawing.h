// The design area of a design window: the update (grid, objects, nets, vias,
// texts, highlights, page breaks, the selection frame), the highlights of the
// current link and of the selection, the animated selection frame, clearing
// the edit state, installing a trace edit into the connectivity, and closing
// the text-entry field. Also the display grid, the rulers and the rubber band
// that the window draws around the design.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/TextRecord.h"
#include "kit/ElementArray.h"
#include "kit/StringPool.h"
#include "platform/core/Types.h"
#include "platform/ui/Windows.h"

// ---- The update -------------------------------------------------------------------------
// The main pane's update (the message's rectangle, board units).
void DrawDesignContent(DesignRecord* design, const WindowMessage* message);
// Everything overlapping the update rectangle (texts of the layer excepted);
// the layer's own elements, links, vias and texts. abort is set by Escape.
void DrawDesignContentOnePass(DesignRecord* design, int16_t layer, bool* abort);
void DrawDesignLayer(DesignRecord* design, int16_t layer, bool* abort);
// One text of the design in its layer's colour, framed first when selected.
void DrawDesignText(DesignRecord* design, TextRecord* text);
// One visible layer of what meets the area, nothing highlighted and nothing
// left out for the window's scale (a picture of the design): devices, the
// traces and vias of the nets, then the texts that are not hidden.
void DrawDesignLayerPlain(DesignRecord* design, int16_t layer, const Rect& area);

// ---- Highlights ---------------------------------------------------------------------------
// HighlightCurrentNet (on) is the database's (board/database/connectivity/NetDrawing.h).
// Every link of the net highlighted or normal (nothing for net 0).
void HighlightNet(ElementArray netStore, int32_t net, bool on);
// The selected objects and texts in the flash colour; one object's elements.
void FlashSelection(DesignRecord* design);
void DrawObjectFlash(DesignRecord* design, Handle object);
// The packed colour of a hue angle (degrees).
int32_t RainbowColour(int16_t angle);

// ---- Selection frame ----------------------------------------------------------------------
// One XOR frame of the rectangle, 2 by 2, black on white, in the marching
// pattern of the phase (1..4; 0 the plain pattern); a second call erases it.
// The footprint editor frames its selection with it too.
void FrameSelectionInPhase(const Rect& r, int16_t phase);
void NextFramePattern(DesignRecord* design);
void DrawSelectionFrame(DesignRecord* design, bool advance);
void EraseSelectionFrame(DesignRecord* design);
void EndSelectionFrame(DesignRecord* design);

// ---- Edit state ----------------------------------------------------------------------------
void DeselectAllObjects(DesignRecord* design);
void DeselectAllNets(DesignRecord* design);
void DeselectAllTexts(DesignRecord* design, Rect* unionRect);
// On the current design.
void ResetDesignEditState();
// Connectivity after a trace was drawn, steered or changed.
void InstallCurrentLinkEdit(DesignRecord* design);
// The open text-entry field becomes a free text of the design.
void CloseTextEntry(DesignRecord* design);
// The text takes the design's style (unless keepStyle), the object number and
// its bounds from its string.
void PlaceAttributeText(bool keepStyle, TextRecord* text, StringPool pool, int16_t objectNumber);
// Makes the current design's window (its design area) the drawing port.
void FocusDesignWindow();

// ---- Around the design ----------------------------------------------------------------------
// The display grid over the visible area (while the design shows its grid).
void DrawWindowGrid(DesignRecord* design);
// The ruler of the pane being updated (0 horizontal, 1 vertical), and the
// corner box.
void DrawRulers(WindowRef window, int16_t pane);
void DrawRulerCorner(WindowRef window);
// The same drawing for a window that is not a design's: what the grid and the
// rulers are drawn from.
struct WindowGridView {
  WindowRef window = nullptr;
  int32_t gridStep = 0;     // 0: 100, after a beep
  Point origin{0, 0};       // the rulers' zero and the grid's phase
  uint32_t colour = 0;      // packed colour of the grid and the rulers
  bool dots = true;         // dots, else lines
  Rect update{0, 0, 0, 0};  // the area being updated; empty: all that is visible
  bool rulersShown = true;
};
void DrawGridOfView(const WindowGridView& view);
void DrawRulersOfView(const WindowGridView& view, int16_t pane);
void DrawRulerCornerOfView(const WindowGridView& view);
// The rubber band of a trace being drawn or steered, in XOR at the cross-hair
// point; a second draw erases it.
void DrawCursorCrossHair();
