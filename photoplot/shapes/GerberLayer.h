// The Gerber layer generator: one board layer of one fabrication tool, for
// one pass, into the tool's Gerber file. It walks the aperture table from the
// top position down to D10; at each position whose layer set holds the layer
// it selects that aperture and writes every item of the layer that matches
// it (a pad as one flash, a trace as one stroke). What matches nothing is
// painted at D10, with the default aperture or a better-fitting round draw
// aperture as the pen. Every item written is marked plotted, so each is
// written once per tool; the job clears the marks before and after a tool.
//
//   ClearPlotMarks();
//   for (int16_t pass : passes)              // 1, 2, 3 with RS-274X; else 3
//     for (int16_t layer = 32; layer >= 1; --layer)
//       if (ToolHasLayer(tool, layer)) PlotLayerGerber(pass, layer, singlePen);
//   ClearPlotMarks();
//
// With RS-274X, plane objects get their clear areas from polarity: pass 1
// writes the positive elements of plane objects dark; pass 2 writes, clear,
// every other element of each layer that holds such a plane; pass 3 writes
// traces, vias, texts and all that is left, dark. Pass 2 of a plane layer is
// clear from its start, and the elements of layers without a plane wait for
// pass 3, so that the film does not depend on the order of the objects or
// of the layers: no clear area can cut a dark item of the tool that is not
// part of a plane.
//
// Items are the elements of the design's objects, the traces of its nets,
// its vias and its texts. Element kinds, vias and texts whose writers belong
// to other rooms are reached through the writer table below; an item whose
// writer is not installed is marked as written without any output.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/database/records/DesignRecords.h"
#include "board/database/records/TextRecord.h"
#include "platform/core/Types.h"

// ---- Generator state ------------------------------------------------------------------
extern int16_t gAperturePosition;  // the position being plotted
extern int16_t gTopPosition;       // the first position walked (10 in single-aperture mode)
extern bool gMatchMode;            // items are matched against the table
extern bool gSpokeMatch;           // the match was a thermal's spoke aperture
extern int16_t gSelectedPosition;  // the position the paint choice queued last
extern Str255 gCurrentDcodeText;   // "D<code>*", shown in the status note
extern int16_t gPlotLayerNumber;   // the layer being plotted, 1..32

// Marks of the records (bits numbered the Toolbox way).
enum : int32_t {
  kObjectPlaneBit = 5,       // plane object: its elements take part in the polarity passes
  kObjectNotPlottedBit = 7,  // not drawn or plotted at all
  kElementPlottedBit = 0,    // written in this tool (also the editor's selection)
  kElementPadPartBit = 6,    // a thermal's pad written with its own aperture
  kElementSpokePartBit = 7,  // a thermal's spokes written with their own aperture
  kElementClearBit = 15,     // clear element of a plane object
  kTiePlottedBit = 0,        // of the tie's via flags
  kTieNotMarkedPerLayerBit = 6,
  kTieViaStackBit = 7,
  kLinkStraightBit = 3,  // one straight segment; the corners are not used
  kLinkThermalRatBit = 9,
  kTextPlottedBit = 0,
  kTextNotPlottedBit = 2,
};
// The plotted mark of a link end or corner: bit 0 of its 16-bit flags.
constexpr int16_t kTrackPlottedMask = int16_t(0x8000);

// ---- The layer ----------------------------------------------------------------------------
// Writes one layer for one pass (1..3); singlePenPass is the user's answer for
// texts. The tool is gPlotToolNumber; the design gCurrentDesign.
void PlotLayerGerber(int16_t pass, int16_t layer, bool singlePenPass);
// Clears every plotted mark of the current design: element bits 0, 6 and 7;
// tie bit 0 and both per-layer sets; corner and link-end marks; text bit 0.
void ClearPlotMarks();

// While alive (a photoplot job), the traces and vias of the design's nets are
// collected once, at their first use, for every layer and every clearing of
// the marks instead of once each: the job changes their marks only, and adds
// or removes no record. Scopes nest; the outermost one collects.
class GerberJobItems {
 public:
  GerberJobItems();
  ~GerberJobItems();
  GerberJobItems(const GerberJobItems&) = delete;
  GerberJobItems& operator=(const GerberJobItems&) = delete;

 private:
  bool owner_;
};

// The lowest position from the top down to 11 holding a draw aperture (or any
// aperture when flashes and draws share codes) of that size (both sizes) and
// style; 10 when none, and always 10 in single-aperture mode.
int16_t FindPaintAperture(int16_t size, int16_t style);
// Selects the paint aperture: when it differs from the one selected last,
// queues its selection and takes its pen. True when the selection changed.
bool SelectPaintAperture(int16_t size, int16_t style);
// Queues "D<code>*" CR LF for the position (D10 for 10 or outside match mode).
void QueueDcodeSelection(int16_t position);
// The position being plotted is a round draw aperture of this width.
bool LinkWidthMatches(int16_t width);
// The via pad matches the position being plotted; with the no-positive-
// thermals option it marks the tie's pad or spoke part for the layer.
bool TiePadMatches(const DesignElement* pad, TieRecord* tie, int16_t layer);
// The status note: design, tool, layer, what is being done and the D-code.
void ShowPlotStatus(const char* what);

// ---- Writers of other rooms -------------------------------------------------------------
// What an element writer gets: the element (its flags take the marks), its
// point, its end point (point + (PARAM2, PARAM3)) and its bounds, all after
// ApplyPlotOffset, and the pass.
struct GerberElementCall {
  DesignElement* element;
  Point point;
  Point end;
  Rect bounds;
  int16_t pass;
};
using GerberElementWriter = void (*)(const GerberElementCall& call);

// The paint aperture chosen at D10 before an element is written: its size
// (one of these, or a fixed size above 0) and style.
enum : int16_t { kPaintNone = 0, kPaintWidth = -1, kPaintParam4 = -4 };
struct GerberKindWriter {
  int16_t paintSize;
  int16_t paintStyle;
  GerberElementWriter write;  // none: nothing is written, the element is marked
};
constexpr int16_t kGerberKindCount = 128;  // kinds from 61 on write nothing
// The writer of an element kind (0..127; others share an empty entry).
GerberKindWriter& GerberKindWriterFor(int16_t kind);

// Via pads (PaintViaPad) and via thermals (PaintViaThermal), and texts.
using GerberViaWriter = void (*)(TieRecord* tie, const DesignElement* pad, int16_t layer);
extern GerberViaWriter gGerberViaPadWriter;
extern GerberViaWriter gGerberViaThermalWriter;
struct GerberTextCall {
  TextRecord* text;
  Point start;  // after ApplyPlotOffset
  int16_t rotation;
  bool stacked;
  bool mirrored;
  bool bold;
  bool singlePenPass;
  int16_t stackStep;
  std::string string;
};
using GerberTextWriter = void (*)(const GerberTextCall& call);
extern GerberTextWriter gGerberTextWriter;

// The element kinds that the layer generator writes but whose writer is not
// installed, ascending; and whether vias and texts have theirs.
std::vector<int16_t> GerberKindsWithoutWriter();
bool GerberViasWritten();
bool GerberTextsWritten();
