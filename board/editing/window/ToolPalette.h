// The tool palette of a design window (six pages of tool cells drawn from
// image strips, with the footprint preview below) and the status bar above
// the design: their window procedures, the choice of a tool from a cell, and
// the cursors of the tools.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "kit/ImageStrip.h"
#include "platform/ui/Windows.h"

// Palette pages (bitmap resources of the same numbers) and navigation cells.
enum : int16_t {
  kPaletteMainPage = 1300,
  kPaletteRoutingPage = 1301,
  kPalettePadsPage = 1302,
  kPaletteThermalPage = 1303,
  kPaletteSurfaceMountPage = 1304,
  kPaletteLinesPage = 1305,
  kStatusBarBitmap = 1306,
  kPaletteUpCell = 301,
  kPaletteHomeCell = 302,
  kPaletteRotateCell = 16,
  kPalettePreviewCell = 47,
  kPaletteCaptionCell = 48,
};
// Status-bar cells.
enum : int16_t {
  kStatusSnapCell = 7,
  kStatusZoomCell = 8,
  kStatusChannelCell = 10,  // 10..12 for channels 0..2
};

// The window procedures of the two child windows of a design window.
uint8_t DesignToolPaletteProc(WindowRef palette, const WindowMessage* message);
uint8_t DesignStatusBarProc(WindowRef statusBar, const WindowMessage* message);

// Builds the six palette strips and the status-bar strip of the design in
// its two child windows' ports (page 1300 shown), when they are not built yet.
// False when a strip cannot be had.
bool BuildDesignStrips(DesignRecord* design);
void DisposeDesignStrips(DesignRecord* design);
// The strip descriptor of a palette page (1300..1305), 0-terminated.
const StripDescriptor* PalettePageDescriptor(int16_t page);

// Sets the tool fields for a cell; draws nothing.
void SelectPaletteTool(DesignRecord* design, int16_t cell);
// The cell chosen when a page is shown.
int16_t DefaultCellOfPage(int16_t page);
// The design window's cursor for the tool mode.
void SetToolCursor(DesignRecord* design);
int16_t ToolCursorId(int16_t toolMode);
// The rotation a rotate cell gives the selection: the current channel's
// rotation code (1 without a channel), and for code 1 (a free angle) the
// angle and centre asked after a warning, the answers kept in the channel;
// otherwise the selection's centre and no angle. False for an empty
// selection or when the question was cancelled.
bool AskSelectionRotation(const Rect& selection, int16_t* rotation, int16_t* angle, Point* centre);
// The click sound of a palette cell (none when the preferences silence the
// program's beeps).
void PaletteAlertBeep();
// XOR-frames a cell with a 2-pixel pen; nothing for cell 0 or below.
void HighlightPaletteCell(ImageStrip* strip, int16_t cell);
// For a footprint kind: the pad kind of a pad-shape cell (17 oval standing,
// 18 rectangle standing, 19 square, 20 round) and whether the kind takes that
// shape: the in-line, connector, chip-carrier and array kinds (9, 10, 13, 14,
// 19 to 24, 35, 36) take all four, kinds 15 and 32 only round and square.
bool PaletteCellToTool(int16_t kind, int16_t cell, int16_t* padKind);
// The preview box for the current channel (its name and footprint, or "EMPTY").
void DrawChannelPreview(DesignRecord* design);

// The status bar: its 32 layer cells, the rotation cell of the current
// channel lit or plain, and disarming the zoom tool.
void DrawStatusBarLayerCells(DesignRecord* design);
// The 32 layer cells of a status bar (both window kinds): 17-pixel squares
// in 16 columns of two, odd layers on top, the first one's top-left corner at
// origin. DrawLayerCells paints them in the layers' colours and patterns of
// the table, a bar across the cell of a layer not in visibleLayers;
// DrawLayerPalette gives the layer whose cell holds the point, 0 for none.
Rect LayerCellRect(Point origin, int16_t layer);
void DrawLayerCells(Point origin, const LayerDisplaySettings& table, const uint8_t* visibleLayers);
int16_t DrawLayerPalette(Point point, Point origin);
void CancelZoomTool(DesignRecord* design);
// A label drawn in one colour over a halo of the other (inverse: white text
// on black); the colour is black afterwards.
void DrawOutlinedLabel(Point point, const unsigned char* text, bool inverse);
