// The design record's editing and view state that the design window, its
// tool palette and status bar, and the design drawing keep, and the
// program-wide values of the board editing code.
//
// The record's editing and drawing areas are laid out in parts: the fields
// that creation and the files set by name sit at the start of both areas
// (board/database/records/DesignRunState.h), the connectivity engine's blocks at their
// ends (board/database/connectivity/ConnectivityState.h). The two blocks here follow the
// first ones, each on an 8-byte boundary of the record; the space between them
// and the engine's blocks is left for the editing tools still to come.
//
// Named fields of the record that these blocks do not repeat:
//   tool mode            ToolState(design)->toolMode
//   tool element kind    DrawFields(design)->currentToolKind
//   palette cell         DrawFields(design)->paletteCell
//   palette page         DrawFields(design)->menuBarWord (1300..1305)
//   current layer        DrawFields(design)->currentLayer
//   window scale         DrawFields(design)->currentScale (zoom level, 2..100)
//   current net and link NetState(design)->currentNet, currentLink, currentCorner
//   selection bounds     EditFields(design)->selectionBounds
#pragma once

#include <cstddef>
#include <cstdint>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignRunState.h"
#include "board/database/records/DesignSettings.h"
#include "board/database/records/TextRecord.h"
#include "kit/ImageStrip.h"
#include "platform/draw/QuickDraw.h"

// ---- Working counters ----------------------------------------------------------------
// The current design's working counters; activation swaps them with the
// design's saved copy.
enum : int32_t {
  kCounterNets = 0,
  kCounterObjects,
  kCounterDevices,
  kCounterTexts,
  kCounterLabelCharacters,
  kCounterElements,
  kCounterHoles,
  kCounterPins,
  kCounterLinks,
  kCounterTies,
  kCounterVias,
  kDesignCounterCount
};
struct DesignCounters {
  int32_t values[kDesignCounterCount];
};
extern DesignCounters gDesignCounters;

#pragma pack(push, 2)

// The undo record (moves, rotations, side exchanges, zooms).
struct UndoRecord {
  uint8_t undoPending;
  uint8_t flags;
  int16_t undoKind;
  int32_t undoParameters;
  Rect area;
  int16_t scale;
  int16_t reserved;
};

// What the trace tools (modes 7, 8 and 39) keep between clicks: where the
// trace being drawn starts and what it starts on, the target of the steered
// segment, and the target found by the previous click.
struct TraceToolState {
  int32_t startTie;    // tie at the trace start, 0 none
  int32_t net;         // net at the trace start, 0 none
  Handle startObject;  // the device whose pin the trace starts at, 0 none
  int16_t startElement;
  int16_t startLayer;
  Rect startBox;      // the pin the trace starts at; a click inside does nothing
  Rect targetBox;     // the steer tool: the box round the steered segment's end
  int16_t targetPin;  // and the element number and object of the pin there
  Handle targetObject;
  // The target of the previous click; promote 1 makes it the next start.
  int16_t pendingPromote;
  int16_t pendingLayer;
  int32_t pendingTie;
  int32_t pendingNet;
  Handle pendingObject;
  int16_t pendingElement;
  Rect pendingBox;
};

// Editing state: selection, highlights, the current items, text entry.
struct DesignEditState {
  Handle currentObject;    // 0 none
  int32_t currentElement;  // from 1, 0 none
  TextRecord* currentText;
  void* textEntry;  // the open text-entry field of the text tool, none
  int32_t currentTieIndex;
  TieRecord currentTieCopy;
  Rect bandBounds;
  Rect selectionFrame;
  Rect updateRect;  // the area of the update being drawn
  int16_t selectedCount;
  int16_t selectedTextCount;
  uint8_t selectionFrameShown;
  uint8_t frameAnimationHeld;  // a drag scrolls: the idle pass leaves the frame alone
  int16_t framePhase;          // 0..4
  uint8_t framePattern[8];
  int16_t selectionFrameErase;  // nonzero: the idle pass erases the frame
  uint8_t closing;              // the design is being closed: updates draw nothing
  uint8_t traceInProgress;
  uint8_t cutRemovesTraces;
  uint8_t scrapSelection;  // the design's share of the scrap's selection byte
  UndoRecord undo;
  uint32_t updateCounter;
  Point traceStart;
  Point traceEnd;
  int16_t lastToolingChoice;  // Make Special Tooling: 1..4, 0 none
  // Find by name: the last items found, where Find Next goes on from; all
  // cleared when nothing more is found and by every Cut.
  Handle lastFoundObject;
  TextRecord* lastFoundText;
  int32_t lastFoundNet;
  int32_t lastFoundLink;
  int32_t lastFoundTie;
  TraceToolState trace;  // the trace tools' state (board/editing/traces/TraceTools.h)
};

// A background image slot: the picture, its bounds and where it is drawn.
struct BackgroundImageSlot {
  GrafPtr image;
  Rect bounds;
  Rect destination;
};

// View state: the palette and status bar strips, tool companions, idle work.
struct DesignViewState {
  ImageStrip* paletteStrips[6];  // pages 1300..1305
  ImageStrip* toolPaletteStrip;  // the page shown
  ImageStrip* statusBarStrip;
  BackgroundImageSlot backgroundImages[4];
  DesignCounters savedCounters;
  uint32_t firstChangeTick;  // the first change since the last save or backup, 0 none
  int32_t textSerialCounter;
  int16_t storedTextSerial;
  int16_t paletteSubCell;
  int16_t paletteSubValue;
  int16_t rememberedSubCell;
  int16_t rememberedSubValue;
  int16_t savedToolMode;  // kept while the one-shot rotate cell runs
  int16_t savedSubCell;
  int16_t savedCell;
  int16_t initialBackupDone;
  int16_t backgroundImageNumber;  // 0 none, 1..4
  int16_t printPadHoleMode;       // 0 holes at size, 1 small holes, other no holes
  uint16_t menuAdjustBits;        // bit 10 snap on, bit 11 placement armed (value bits)
  int16_t lastChannelButton;
  int16_t colourModeShown;
  Point rulerOrigin;
  Rect drcArea;  // the problem shown while a DRC report is browsed
  uint8_t drcReportOpen;
  uint8_t backupsMade;  // numbered backups kept beside the design (0..3)
  uint8_t placementCellLit;
  uint8_t palettePreviewStale;
  uint8_t zoomToolActive;
  uint8_t locatorFlash;
  uint8_t pageBreaksShown;
  uint8_t gridRowValid;
  // What the last parts-list or net-list import came from: the schematic's
  // name (length-prefixed, cut to 63), number and revision; empty and 0
  // until a list is imported.
  unsigned char sourceName[64];
  int32_t sourceNumber;
  int32_t sourceRevision;
};

#pragma pack(pop)

// Where the blocks lie in their areas: after the named fields, on an 8-byte
// boundary of the record.
constexpr size_t AlignedBlockOffset(size_t area, size_t after) { return ((area + after + 7) & ~size_t(7)) - area; }
constexpr size_t kEditStateOffset = AlignedBlockOffset(offsetof(DesignRecord, editingState), sizeof(DesignEditFields));
constexpr size_t kViewStateOffset = AlignedBlockOffset(offsetof(DesignRecord, drawingState), sizeof(DesignDrawFields));
static_assert(kEditStateOffset + sizeof(DesignEditState) <= kNetStateOffset,
              "the editing block reaches the connectivity engine's");
static_assert(kViewStateOffset + sizeof(DesignViewState) <= kToolStateOffset,
              "the view block reaches the connectivity engine's");

inline DesignEditState* EditState(DesignRecord* design) {
  return reinterpret_cast<DesignEditState*>(design->editingState + kEditStateOffset);
}
inline void ClearFindState(DesignRecord* design) {
  DesignEditState* edit = EditState(design);
  edit->lastFoundObject = 0;
  edit->lastFoundText = nullptr;
  edit->lastFoundNet = edit->lastFoundLink = edit->lastFoundTie = 0;
}
inline DesignViewState* ViewState(DesignRecord* design) {
  return reinterpret_cast<DesignViewState*>(design->drawingState + kViewStateOffset);
}

// A board point as the user reads it everywhere (the status bar's read-out,
// the Align dialogs, the design-rule details): from the datum `origin`, the
// vertical axis pointing up; and back.
inline int16_t ReadoutClamp(int32_t v) { return int16_t(v < INT16_MIN ? INT16_MIN : v > INT16_MAX ? INT16_MAX : v); }
inline Point ReadoutFromBoard(Point board, Point origin) {
  return Point{ReadoutClamp(int32_t(origin.v) - board.v), ReadoutClamp(int32_t(board.h) - origin.h)};
}
inline Point BoardFromReadout(Point readout, Point origin) {
  return Point{ReadoutClamp(int32_t(origin.v) - readout.v), ReadoutClamp(int32_t(readout.h) + origin.h)};
}

// Bits of the design flags (kit numbering) that the drawing reads.
enum : int32_t {
  kDesignDrawingSuspendedBit = 2,
  kDesignTextCountersDifferBit = 4,
  kDesignRedrawSkippedBit = 7,
};
// Menu-adjust bits (value bits of menuAdjustBits).
constexpr uint16_t kMenuAdjustSnapOn = 1u << 10;
constexpr uint16_t kMenuAdjustPlacementArmed = 1u << 11;

// Tool modes.
enum : int16_t {
  kToolSelect = 0,
  kToolText = 1,
  kToolPlace = 4,
  kToolAutoTrace = 7,
  kToolTrace = 8,
  kToolPlaceDevice = 9,
  kToolRotate = 32,
  kToolDrawFlagged = 33,
  kToolDragSized = 35,
  kToolDraw = 36,
  kToolSteer = 39,
};

// Tool accessors.
inline int16_t& ToolMode(DesignRecord* d) { return ToolState(d)->toolMode; }
inline int16_t& ToolElementKind(DesignRecord* d) { return DrawFields(d)->currentToolKind; }
inline int16_t& PaletteCell(DesignRecord* d) { return DrawFields(d)->paletteCell; }
inline int16_t& PalettePage(DesignRecord* d) { return DrawFields(d)->menuBarWord; }
inline int16_t& ZoomLevel(DesignRecord* d) { return DrawFields(d)->currentScale; }

// ---- Program-wide drawing values -------------------------------------------------------
// The area the last shape drawn with the record-area flag covered.
extern Rect gLastDrawnRect;
// Drawing into a mask, a hit-test region or a one-bit check bitmap.
extern uint8_t gMaskDrawing;
// Paintable shapes are framed instead (rubber band, placement shadow).
extern uint8_t gOutlinePads;
// Drawing options of the object being drawn (object flag bits 5 and 7).
extern uint8_t gHideFlaggedElements;
extern uint8_t gPatternedObject;
// The style last fetched, and the selected state of the pen's layer style
// (0xFFFF none). The pen's layer is the database's gCachedDrawLayer, which
// ResetPen forgets.
extern LayerDrawStyle gLayerDrawStyle;
extern uint16_t gPenLayerState;
// Set while the rubber band is drawn.
extern uint8_t gRubberBandFlag;
// While set, drawing requests only mark that a redraw was skipped.
extern uint8_t gDrawingDisabled;
// The chosen tool makes surface-mount pads or footprints.
extern uint8_t gSurfaceMountTool;

// ---- Program-wide window values --------------------------------------------------------
extern uint8_t gCrossHairShown;
extern Point gCrossHairPoint;
// The design whose window the rubber band or the placement shadow that
// gCrossHairShown tells of stands in: every design window has idle passes,
// and the pass of a window behind must neither erase nor forget what stands
// in another one.
extern DesignRecord* gCrossHairDesign;
extern int16_t gBendStyle;  // 0 straight, 1 vertical first, 2 horizontal first
extern uint8_t gValidateRequested;
extern uint8_t gRoutePending;
extern uint8_t gRouterEngaged;
// The design the router was engaged for ("Engage Router"): it routes that
// design only, not one whose part is dragged while another is engaged.
extern DesignRecord* gRouterDesign;
// Whether the router is engaged for the design: what Route > Engage Router
// shows ticked with that design in front.
bool RouterEngagedFor(const DesignRecord* design);
extern uint8_t gTraceAvoidance;
extern uint8_t gRelativeReadout;
extern uint8_t gReadoutReset;
// Tick stamps of the idle pass.
extern uint32_t gFrameStepTick;
extern uint32_t gFlashTick;
extern uint32_t gDrcBlinkTick;
// The "show all DRC results" byte.
extern uint8_t gDrcMarkAll;
// The current channel's placement is armed (its footprint follows the mouse).
extern uint8_t gChannelPlacementArmed;
