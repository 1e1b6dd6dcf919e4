// Zoom and view scale of design windows: a design window shows the board at a
// drawing scale of 2..100 screen pixels per 100 board units (10 is "Normal").
// A rectangle of the board can be zoomed to fill the window; the zoom tool
// drags such a rectangle or clicks to zoom in or out; and each design keeps
// one other view (scale and top-left) that "Show Previous View" exchanges
// with the current one. Also the Scale menu, which sets the scale directly.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "platform/ui/Windows.h"

constexpr int16_t kMinDesignScale = 2;
constexpr int16_t kMaxDesignScale = 100;
constexpr int16_t kNormalDesignScale = 10;
// The most board units a view may span.
constexpr int32_t kMaxViewSpan = 32000;
// Bit of the design flags set while a zoom is applied.
constexpr int32_t kDesignZoomingBit = 2;

#pragma pack(push, 2)
// The undo entry of a zoom: kind 8, the visible rectangle and the scale before.
struct ZoomUndoEntry {
  uint8_t flags;
  uint8_t reserved;
  int16_t kind;
  Rect visible;
  int16_t scale;
};
#pragma pack(pop)
constexpr int16_t kZoomUndoKind = 8;

// What the zoom keeps of a design beside its record: the undo entry of its
// last zoom and the two drag flags, an entry of the shell's per design.
struct DesignZoomState {
  ZoomUndoEntry undo;
  uint8_t dragFlags[2];
};
DesignZoomState* DesignZoomStateOf(DesignRecord* design);
// Forgets the shell's entry of a design (its disposal calls it).
void ForgetDesignZoomState(DesignRecord* design);

// The width and height in board units that the main window's client area
// would span at the scale: each pixel size x 100 / scale.
void ViewExtentAtScale(int16_t scale, int32_t* width, int32_t* height);
// Whether a view at the scale stays within 32000 units both ways.
bool ViewFitsAtScale(int16_t scale);

// Zooms the window so that the rectangle (board units) fills it; with a mouse
// event the user first drags the rectangle (at least 9 pixels each way, else
// nothing). The scale is floor(100 x min(W / w, H / h) - 0.5) within 2..100,
// raised while the view would span more than 32000 units. An unchanged scale
// changes nothing (false). Otherwise the undo entry (when given) records the
// view before, the window takes the scale and is centred on the rectangle.
bool ZoomDesignToRect(WindowRef window, const WindowMessage* mouse, Rect* rect, int16_t* scale, ZoomUndoEntry* undo,
                      bool alternative);
// ZoomDesignToRect on the design's window; the view it leaves becomes the
// design's other view, and the design is marked changed.
void ZoomDesignToRectKeepView(DesignRecord* design, const Rect* rect, bool alternative);
// The zoom tool's tracking from a press at start (board units) in the design
// window: a dragged frame wider or higher than 200 / view scale pixels zooms
// to it (true); a click zooms in one step (out with Control) and centres the
// clicked point (false).
bool TrackZoomRect(DesignRecord* design, Point start);
// Exchanges the current view with the other view ("Show Previous View").
void ApplyDesignZoom(DesignRecord* design);

// ---- The Scale menu --------------------------------------------------------------------
// The handler of commands 2701-2714 for the front window of the kind; the
// settings are the dispatcher's working copy of the window settings. 1 when
// taken; for the footprint editor what its hook answers (0 for Show Board,
// which a design alone has).
struct WindowSettings;
uint8_t DoScaleMenu(int16_t kind, uint16_t id, WindowSettings* settings);
// "Custom %" chosen with Ctrl held: asks a percentage (20..1000, offering the
// custom scale times 10, or 100 with none) and keeps a tenth of it as the
// settings' custom scale, the defaults and the window's document marked
// changed. The request is cleared; nothing without it or on Cancel.
void AskCustomScale(WindowSettings* settings, int16_t kind);
// The next scales of Zoom In and Zoom Out from s.
int16_t ZoomInScale(int16_t s);
int16_t ZoomOutScale(int16_t s);
