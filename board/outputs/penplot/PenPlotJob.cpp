/*
 * Plots the selected tools of the current design with pen commands, one file for each tool.
 * PlotToolsCommand and PlotFromExport ask for the plotter options and hand a set of tools to
 * PlotComposites, which opens a tool's file, runs PlotJob for its layers one after another and
 * closes the file. PlotJob loads offset and compensation from the design, then draws devices, nets
 * and texts between the layer's preamble and its closing. They share gPlotterSettings and
 * gPlotOutputFailed, the flag by which the drawing loops stop early. InstallPenPlotCommands sets
 * up the settings and the shell's hooks, so it comes before any plot.
 */
#include "board/outputs/penplot/PenPlotJob.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <unordered_set>

#include "board/database/records/BoardPredicates.h"
#include "board/database/records/TextRecord.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/outputs/hooks/OutputHooks.h"
#include "board/outputs/penplot/PlotChannel.h"
#include "board/outputs/penplot/PlotCurves.h"
#include "board/outputs/penplot/PlotShapes.h"
#include "board/outputs/penplot/PlotText.h"
#include "board/outputs/penplot/PlotterDialogs.h"
#include "board/outputs/penplot/PlotterSettings.h"
#include "board/outputs/reports/ReportExport.h"
#include "board/outputs/reports/ReportOutput.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/DesignWindows.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/FabToolDialogs.h"
#include "board/shell/dialogs/OutputOptionDialogs.h"
#include "board/shell/dialogs/PrintPlotDialogs.h"
#include "board/shell/hooks/BoardShellHooks.h"
#include "board/shell/menus/FileMenu.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "kit/TextStyle.h"
#include "platform/core/Memory.h"

namespace {

constexpr const char* kNoToolSelected = "No Composites were selected for plotting.";

// ---- Devices ------------------------------------------------------------------------

// Whether the element's bounds (tens of units, a point grown to a box) meet
// the plot window.
bool MeetsPlotWindow(const PlotRect& b, const Rect& window) {
  // The division brings the bounds to the units of the window. A box that becomes flat in either
  // direction is grown by 1 on all four sides, or the strict comparisons below could miss it: a
  // line with top 100, bottom 105, left 0 and right 900 becomes 10, 10, 0, 90 and is then tested
  // as 9, 11, -1, 91. A box that only touches the window's edge does not meet it.
  PlotRect t{b.top / 10, b.left / 10, b.bottom / 10, b.right / 10};
  if (t.right <= t.left || t.bottom <= t.top) t = PlotRect{t.top - 1, t.left - 1, t.bottom + 1, t.right + 1};
  return t.left < window.right && t.right > window.left && t.top < window.bottom && t.bottom > window.top;
}

// One element by its kind. P is the element's point, V its vector (PARAM2,
// PARAM3), F the point + V, B its bounds, all after the plot offset.
void PlotElement(int16_t kind, const DesignElement& e, PlotPt p, PlotPt v, PlotPt f, const PlotRect& b) {
  const int32_t p1 = e.param[0], p2 = e.param[1], p3 = e.param[2], p4 = e.param[3];
  // The meaning of the parameters changes with the kind, so each case picks its own: a hole takes
  // its size from the second one, and arcs and markers also pass on pinIndex, which is no pin
  // number for them. Kinds that share a case differ only in the flag or the kind handed on.
  switch (kind) {
    case kRoundPadKind:
      PlotRoundPad(p, p1, p2);
      break;
    case kOvalPadHKind:
    case kOvalPadVKind:
      PlotOblongPad(p, p1, p2, kind);
      break;
    case kSquarePadKind:
      PlotSquarePad(p, p1, p2);
      break;
    case kRectPadHKind:
    case kRectPadVKind:
      PlotRectPad(p, p1, p2, p3 / 2, kind);
      break;
    case kLineKind:
    case kLinePadKind:
    case kTickedLineKind:
    case kTickedLineRightKind:
    case kTickedLineLeftKind:
      PlotLine(p, v, p1, false);
      break;
    case kRectFrameKind:
    case kOldRectFrameKind:
    case kRectFilledKind:
      PlotRectangle(p, v, p1, kind == kRectFilledKind);
      break;
    case kHoleKind:
      PlotHole(p, p2);
      break;
    case kOvalFrameKind:
    case kOvalFilledKind:
      PlotEllipseElement(p, v, f, p1, kind == kOvalFilledKind);
      break;
    case kTargetKind:
      PlotTarget(p, p1);
      break;
    case kArcKind:
    case kArcWedgeKind:
    case kTickedArcInKind:
    case kTickedArcOutKind:
      PlotArcElement(b, p4, e.pinIndex, p1, kind == kArcWedgeKind);
      break;
    case kTriangleFrameKind:
    case kTriangleFilledKind:
      PlotTriangle(p, f, b, p1, kind == kTriangleFilledKind);
      break;
    case kSpokePadRoundKind:
    case kSpokePadOvalKind:
      PlotRoundGapPad(p, p1, p2, p3, p4, b);
      break;
    case kSpokePadSquareKind:
    case kSpokePadRectKind:
      PlotSquareGapPad(p, p1, p2, p3, p4, b);
      break;
    case kThermalRoundKind:
    case kThermalOvalKind:
      PlotThermalRing(b, p4);
      break;
    case kThermalSquareKind:
    case kThermalRectKind:
      PlotRectThermal(p, p4, b);
      break;
    case kOldOvalFrameKind:
      PlotCircleElement(p, v, p1, false);
      break;
    case kMarkerKind:
      PlotMarker(p, p2, p2, e.pinIndex);
      break;
    // Also the way out for kNoElementKind, which PlotDevices passes for the elements of a plane
    // object that are not to be plotted.
    default:
      break;
  }
}

void PlotDevices(const DesignRecord* design, int16_t layer, const Rect& window) {
  for (Handle object : DesignObjectList(design)) {
    if (gPlotOutputFailed) return;
    // The header is copied, as is each element below, so that nothing points into a handle's block
    // while the plot functions run.
    const DesignObject header = *HandleAs<DesignObject>(object);
    if (BitTst(header.flags, 7)) continue;  // not drawn or plotted
    // A plane object gives only its clear elements.
    const bool planeMask = BitTst(header.flags, 5);
    Handle elements = header.elements;
    if (!elements || !IsValidHandle(elements)) continue;
    // The element count is held to what the block really has room for: a count of 5 on a block of
    // 3 elements gives 3. The loop then goes from the last element to the first.
    const int32_t count = std::min<int32_t>(header.elementCount, GetHandleSize(elements) / kElementSize);
    for (int32_t i = count - 1; i >= 0 && !gPlotOutputFailed; --i) {
      const DesignElement e = HandleAs<DesignElement>(elements)[i];
      if (e.layer != layer) continue;
      // In a plane object flag bit 15 marks the elements that are plotted; the others lose their
      // kind here.
      const int16_t kind = planeMask && !BitTst(e.flags, 15) ? int16_t(kNoElementKind) : e.kind;
      // The vector is a distance, so it gets no plot offset; the end point is summed first and
      // then offset once as a whole.
      const PlotPt v{e.param[1], e.param[2]};
      const PlotPt p = OffsetPlotPoint(e.point);
      const PlotPt f = OffsetPlotPoint(PlotPt{e.point.h + v.h, e.point.v + v.v});
      const PlotRect b = OffsetPlotRect(e.bounds);
      // The test uses the bounds after the offset, because the window lies in the plotter's
      // coordinates and not in the design's. With noClip set, elements outside the window are
      // plotted too.
      if (!gPlotterSettings.noClip && !MeetsPlotWindow(b, window)) continue;
      PlotElement(kind, e, p, v, f, b);
    }
  }
}

// ---- Nets -----------------------------------------------------------------------------

void PlotLink(const LinkRecord& link, int16_t layer) {
  // A corner carries the layer and width of the segment that ends at it, and link.end those of the
  // last segment. With corners A on layer 1 and B on layer 2 and the end on layer 1, a plot of
  // layer 1 draws start to A and B to end.
  PlotPt previous = OffsetPlotPoint(link.startPoint);
  const PlotPt end = OffsetPlotPoint(link.endPoint);
  // With flag bit 3 set the corners are passed over and the link is one straight segment from
  // start to end.
  if (!BitTst(link.flags, 3) && link.corners && IsValidHandle(link.corners)) {
    const int32_t count = std::min<int32_t>(link.cornerCount, GetHandleSize(link.corners) / kCornerSize);
    for (int32_t i = 0; i < count && !gPlotOutputFailed; ++i) {
      const TrackCorner corner = HandleAs<TrackCorner>(link.corners)[i];
      const PlotPt at = OffsetPlotPoint(corner.point);
      if (corner.track.layer == layer) PlotSegment(previous, at, corner.track.width);
      // Moves on for corners of other layers as well; otherwise the next segment on this layer
      // would start at the wrong corner.
      previous = at;
    }
  }
  if (link.end.layer == layer && !gPlotOutputFailed) PlotSegment(previous, end, link.end.width);
}

void PlotNets(DesignRecord* design, int16_t layer) {
  int32_t netIndex = 0;
  void* p = nullptr;
  while (design->netStore && !gPlotOutputFailed && NextUsedElement(design->netStore, &netIndex, &p)) {
    NetRecord net;
    // Net, link and tie are copied out of their stores before use; the index, not the pointer,
    // carries the walk to the next used element.
    std::memcpy(&net, p, sizeof net);
    const bool hidden = IsThermalRatHidden(&net);
    int32_t linkIndex = 0;
    void* lp = nullptr;
    while (net.links && !gPlotOutputFailed && NextUsedElement(net.links, &linkIndex, &lp)) {
      LinkRecord link;
      std::memcpy(&link, lp, sizeof link);
      // Links with flag bit 9 are left out only when the net's own state hides them; the net's
      // other links and its ties are still plotted.
      if (BitTst(link.flags, 9) && hidden) continue;
      PlotLink(link, layer);
    }
    int32_t tieIndex = 0;
    void* tp = nullptr;
    while (net.ties && !gPlotOutputFailed && NextUsedElement(net.ties, &tieIndex, &tp)) {
      TieRecord tie;
      std::memcpy(&tie, tp, sizeof tie);
      PlotVia(tie, layer, design->viaStacks);
    }
  }
}

// ---- Texts ----------------------------------------------------------------------------

void PlotTexts(DesignRecord* design, int16_t layer, bool singlePass) {
  std::unordered_set<const TextRecord*> seen;
  // The set of texts already seen ends the walk when the list leads back to one of them, so that a
  // looped list cannot plot forever.
  for (TextRecord* text = design->textListHead; text && seen.insert(text).second; text = text->next) {
    if (gPlotOutputFailed) return;
    if (text->stored.layer != layer || TextFlag(text, kTextNotVisible)) continue;
    Str255 string;
    GetTextString(text, design->labelPool, string);
    if (string[0] == 0) continue;
    // The two flags add up, so both together mean 270 degrees.
    int16_t rotation = int16_t((TextFlag(text, kTextRot90) ? 90 : 0) + (TextFlag(text, kTextRot180) ? 180 : 0));
    const bool mirrored = TextFlag(text, kTextDrawLeft);
    TextStyle* style = TextStyleOf(text);
    // A text without a style is handed on with size 0 and a line height of 0.
    const int32_t s = style ? style->size : 0;
    const Rect& b = text->stored.bounds;
    PlotPt anchor;
    // The anchor is the corner where the first line begins, moved by the text size across the line
    // of writing to reach its baseline. Unturned text with left 50, top 100 and size 12 starts at
    // h 50, v 112. Mirrored text begins at the opposite end of the same edge.
    switch (rotation) {
      case 90:
        anchor = mirrored ? PlotPt{b.right, b.bottom} : PlotPt{b.right, b.top};
        anchor.h -= s;
        break;
      case 180:
        anchor = mirrored ? PlotPt{b.left, b.bottom} : PlotPt{b.right, b.bottom};
        anchor.v -= s;
        break;
      case 270:
        anchor = mirrored ? PlotPt{b.left, b.top} : PlotPt{b.left, b.bottom};
        anchor.h += s;
        break;
      default:
        anchor = mirrored ? PlotPt{b.right, b.top} : PlotPt{b.left, b.top};
        anchor.v += s;
        break;
    }
    anchor = OffsetPlotPoint(anchor);
    const bool stacked = TextFlag(text, kTextVertical);
    // Stacked text is plotted without a turn, but only after the anchor was chosen by its rotation
    // flags, so this must stay below the switch.
    if (stacked) rotation = 0;
    TextStyleMetrics metrics{};
    if (style) GetTextStyleMetrics(style, &metrics);
    // Any style bit in the face counts as bold here, not one particular bit.
    const bool bold = style && style->face != 0;
    PlotText(anchor, PlotRect{b.top, b.left, b.bottom, b.right}, s, rotation, stacked, mirrored, bold, singlePass,
             metrics.ascent + metrics.descent, std::string_view(reinterpret_cast<const char*>(string + 1), string[0]));
  }
}

// The lowest data layer of a tool and the highest other one (0 for a tool of
// one layer).
void ToolLayers(const LayerSet6& set, int16_t* first, int16_t* last) {
  *first = *last = 0;
  // Layers 2, 5 and 9 leave first at 2 and last at 9. Layer 5 alone leaves last at 0, which
  // PlotComposites reads as a tool of one layer.
  for (int16_t n = 1; n <= kDataLayerCount; ++n) {
    if (!ToolHasLayer(set, n)) continue;
    if (!*first)
      *first = n;
    else
      *last = n;
  }
}

std::string DesignName(const DesignRecord* design) {
  // The length byte is held to the room in the name field, so a wrong length cannot read past it;
  // the result is then cut to the longest base name of a report.
  std::string name(reinterpret_cast<const char*>(design->name + 1),
                   std::min<size_t>(design->name[0], sizeof design->name - 1));
  if (name.size() > size_t(kReportBaseNameMax)) name.resize(size_t(kReportBaseNameMax));
  return name;
}

// The plot questions of the design: pad holes, offset and compensation
// (written back to the design), single-pass text. False when one is cancelled.
bool AskPlotQuestions(DesignRecord* design, bool* singlePass) {
  PlotterSettings& s = gPlotterSettings;
  s.offset = design->plotOrigin;
  s.compensationH = design->plotCompensation[0];
  s.compensationV = design->plotCompensation[1];
  if (!AskPadHoleOption()) return false;
  // The dialog edits copies, so Cancel leaves the design as it was, and the design is marked as
  // changed only when a value really differs. The new values reach the settings through PlotJob,
  // which loads them from the design for each layer.
  Point offset = design->plotOrigin;
  int16_t h = design->plotCompensation[0], v = design->plotCompensation[1];
  if (!RunPlotterOffsetDialog(s.plotterLanguage, &offset, &h, &v)) return false;
  if (offset.h != design->plotOrigin.h || offset.v != design->plotOrigin.v || h != design->plotCompensation[0] ||
      v != design->plotCompensation[1]) {
    design->plotOrigin = offset;
    design->plotCompensation[0] = h;
    design->plotCompensation[1] = v;
    MarkDesignChanged();
  }
  *singlePass =
      ConfirmAlert("Do you wish all text to be plotted only with a single pen pass?", "Single", "Multiple") != 0;
  return true;
}

}  // namespace

Rect PlotWindow() {
  // A ratio below 1 counts as 1, which keeps the divisions below valid.
  const int32_t r = std::max<int32_t>(gPlotterSettings.outputRatio, 1);
  // The window reaches 200 beyond the plot extent on each side, before the ratio shrinks it. An
  // extent of 10000 gives -200 to 1200 at ratio 1 and -100 to 600 at ratio 2. The far edge is
  // capped because a Rect holds 16-bit coordinates.
  const int32_t far = ((int32_t(gPlotterSettings.plotExtent) + 2000) / 10) / r;
  const int16_t near = int16_t(-(200 / r));
  const int16_t f = int16_t(std::min<int32_t>(far, 32767));
  return Rect{near, near, f, f};
}

// Plots one layer of one tool. The position tells where the layer stands in its tool, and the
// outcome is left in gPlotOutputFailed, which is cleared at the start and which the caller reads
// before going on.
void PlotJob(int16_t layer, int16_t tool, int16_t position, bool singlePassText) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  PlotterSettings& s = gPlotterSettings;
  s.jobRunning = 1;
  s.offset = design->plotOrigin;
  s.compensationH = design->plotCompensation[0];
  s.compensationV = design->plotCompensation[1];
  s.currentLayer = layer;
  gPlotToFile = s.toTextFile;
  gPenPlotToolNumber = tool;
  gPlotOutputFailed = false;
  // The port is opened once for a tool, at its first or only layer, and not at all when the plot
  // goes to a file.
  if (!gPlotToFile && (position == kPlotFirstLayer || position == kPlotOnlyLayer)) {
    int16_t port = 0;
    if (!OpenPlotterPort(s.baudRate, s.printerPort, &port)) {
      gPlotOutputFailed = true;
      s.jobRunning = 0;
      return;
    }
  }
  gPenPlotOrigin = design->plotOrigin;
  const int16_t options = design->plotOptionBits;
  s.mirrored = PlotOptionBit(options, kPlotMirrorBit) ? 1 : 0;
  s.checkPlot = PlotOptionBit(options, kPlotFrameOnlyBit) ? 1 : 0;
  const int16_t pen = SetLayerPen(&s, layer, PlotOptionBit(options, kPlotMultiPenBit));
  if (!gPlotOutputFailed) WriteLayerPreamble(pen);
  ShowPenPlotStatus("Devices");
  // The three passes need no checks between them, as each stops by itself once gPlotOutputFailed
  // is set.
  PlotDevices(design, layer, PlotWindow());
  ShowPenPlotStatus("Nets");
  PlotNets(design, layer);
  ShowPenPlotStatus("Text");
  PlotTexts(design, layer, singlePassText);
  // A stopped layer still gets its closing command.
  const bool stopped = gPlotOutputFailed;
  // The flag is cleared for the closing and afterwards joined with the earlier stop. A layer that
  // was stopped therefore stays failed even when its closing goes out well, and a failure in the
  // closing itself counts too.
  gPlotOutputFailed = false;
  WriteLayerClosing();
  gPlotOutputFailed = stopped || gPlotOutputFailed;
  s.jobRunning = 0;
}

void PlotComposites(const LayerSet6 toolSets[32]) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  LayerSet6 tools[32];
  // The sets are copied because callers pass them straight out of the design record, while dialogs
  // and alerts run during the plot.
  std::memcpy(tools, toolSets, sizeof tools);
  const uint8_t toFileBefore = gPlotToFile;
  gPlotDiscNumber = 1;
  gPlotToFile = 1;
  // Both flags are needed: PlotJob sets gPlotToFile anew from toTextFile for every layer, so
  // setting gPlotToFile alone would not last.
  gPlotterSettings.toTextFile = 1;
  // The design's stored choice holds unless the questions are asked, whose answer then replaces
  // it.
  bool singlePass = design->singleTextPassPlot != 0;
  gPlotOutputFailed = false;
  gPlotRangeExceeded = false;
  ResetPlotProgressPoll();
  SetAppCursor(kWatchCursor);
  // Cancel comes before the progress display is opened, so only the file flag and the cursor have
  // to be put back.
  if (design->showPlotDialogs && !AskPlotQuestions(design, &singlePass)) {
    gPlotToFile = toFileBefore;
    SetAppCursor(kArrowCursor);
    return;
  }
  gPenPlotDesignName = DesignName(design);
  OpenPlotProgress();
  bool anySelected = false;
  for (int16_t t = 1; t <= kToolsOffered && !gPlotOutputFailed; ++t) {
    const LayerSet6& set = tools[t - 1];
    if (!ToolIsSelected(set)) continue;
    // anySelected is still false at the first selected tool, so the pause falls between tools and
    // never before the first.
    if (PlotOptionBit(design->plotOptionBits, kPlotPauseToolsBit) && anySelected)
      ShowErrorAlert("Plotter has paused between Composite Tools!");
    anySelected = true;
    gPenPlotToolNumber = t;
    // anySelected is set before this point, so cancelling or failing here does not bring up the
    // message that no tool was selected.
    if (!SavePlotFileAs(t)) {
      gPlotOutputFailed = true;  // no file for this tool or the later ones
      break;
    }
    int16_t first = 0, last = 0;
    ToolLayers(set, &first, &last);
    for (int16_t n = 1; n <= kDataLayerCount && !gPlotOutputFailed; ++n) {
      if (!ToolHasLayer(set, n)) continue;
      if (PlotOptionBit(design->plotOptionBits, kPlotPauseLayersBit) && n != first)
        ShowErrorAlert("Plot has paused between Layers of the composite!");
      // In a tool with layers 2, 5 and 9 these are first, middle and last. The one-layer case must
      // be tested first, since its layer also equals first.
      const int16_t position = last == 0    ? kPlotOnlyLayer
                               : n == first ? kPlotFirstLayer
                               : n == last  ? kPlotLastLayer
                                            : kPlotMiddleLayer;
      PlotJob(n, t, position, singlePass);
    }
    // The tool's file is kept only when its plot ran to its end.
    if (ClosePlotFile(!gPlotOutputFailed)) gPlotOutputFailed = true;
    if (gPlotRangeExceeded) {
      ShowErrorAlert("Tool " + std::to_string(t) +
                     " was not plotted: the design reaches beyond the plotter's coordinate range "
                     "(-32768 to 32767) at the output ratio " +
                     std::to_string(gPlotterSettings.outputRatio) + " : 1 with this plot offset.");
    }
  }
  ClosePlotProgress();
  if (!anySelected) ShowErrorAlert(kNoToolSelected);
  gPlotToFile = toFileBefore;
  SetAppCursor(kArrowCursor);
}

// ---- The File menu ----------------------------------------------------------------------

void PlotToolsCommand(int16_t windowKind, bool checkTools) {
  DesignRecord* design = gCurrentDesign;
  if (!design) return;
  gPlotOutputFailed = false;
  // Only designs with printKind 0 go to the plotter; the others are refused before any dialog
  // opens.
  if (design->printKind != 0) {
    ShowErrorAlert("The plotter cannot be used to generate the selected artwork.");
    return;
  }
  if (!RunPlotterOptionsDialog(windowKind)) return;
  if (gDesignDefaults) {
    gDesignDefaults->printLayoutFlag = 0;
    gDesignDefaults->printLayoutWidth = int32_t(gPlotterSettings.plotWidth);
    gDesignDefaults->printLayoutHeight = int32_t(gPlotterSettings.plotHeight);
  }
  gPageBreaksForPlotting = 1;
  // An empty hook asks nothing and goes on. Cancel returns before the menu bar is changed, so
  // there is nothing to restore.
  if (design->showPlotDialogs && gOutputHooks.plotImagingOptions && !gOutputHooks.plotImagingOptions(windowKind))
    return;
  InstallMenuBarForTool(-1, 0, 0);
  if (!gOutputHooks.selectPlotTools || gOutputHooks.selectPlotTools(windowKind, checkTools)) {
    // The current design is read again because the tool selection ran in between and the earlier
    // pointer may no longer be the current one.
    design = gCurrentDesign;
    if (design) PlotComposites(checkTools ? design->checkTools : design->fabTools);
  }
  // Reached whether the tools were plotted or the selection was cancelled, so the menu bar always
  // comes back.
  InstallMenuBarForTool(0, 0, 0);
}

void PlotFromExport(int16_t windowKind) {
  // PlotComposites leaves toTextFile at 1, so the earlier value is kept here and put back at the
  // end, also after Cancel.
  const uint8_t before = gPlotterSettings.toTextFile;
  gPlotterSettings.toTextFile = 1;
  if (RunPlotterOptionsDialog(windowKind) && gCurrentDesign) PlotComposites(gCurrentDesign->fabTools);
  gPlotterSettings.toTextFile = before;
}

// The board editor's pen assignment dialog edits tables of its own entry
// type; the two hold the same pen numbers and width codes.
void EditPenTables(int16_t windowKind, PlotterSettings* working) {
  PenTableEntry single[kPenTableSize], multiple[kPenTableSize];
  // The casts keep the bits in both directions, so an entry the dialog does not touch comes back
  // with the value it had. The dialog's diameter field carries the pen's width.
  for (int32_t n = 0; n < kPenTableSize; ++n) {
    single[n] = PenTableEntry{int16_t(working->singlePenTable[n].pen), int16_t(working->singlePenTable[n].width)};
    multiple[n] = PenTableEntry{int16_t(working->multiPenTable[n].pen), int16_t(working->multiPenTable[n].width)};
  }
  int16_t lastWidth = working->penWidth;
  EditPenAssignmentDialog(windowKind, single, multiple, &lastWidth);
  for (int32_t n = 0; n < kPenTableSize; ++n) {
    working->singlePenTable[n] = PenAssignment{uint16_t(single[n].pen), uint16_t(single[n].diameter)};
    working->multiPenTable[n] = PenAssignment{uint16_t(multiple[n].pen), uint16_t(multiple[n].diameter)};
  }
  // A width of 0 or less is stored as 1.
  working->penWidth = std::max<int16_t>(1, lastWidth);
}

void InstallPenPlotCommands() {
  gBoardShellHooks.initPlotterSettings = [] { InitPlotterSettings(&gPlotterSettings); };
  // The settings are also filled right here, so they hold usable values before the shell first
  // calls the hook.
  InitPlotterSettings(&gPlotterSettings);
  gBoardShellHooks.plotToolsCommand = PlotToolsCommand;
  gBoardShellHooks.padHoleOption = [] { AskPadHoleOption(); };
  // The shell hands over the compensation as one array, horizontal first and vertical second, the
  // same order as plotCompensation in the design.
  gBoardShellHooks.plotterOffsetDialog = [](Point* origin, int16_t* compensation) {
    RunPlotterOffsetDialog(gPlotterSettings.plotterLanguage, origin, &compensation[0], &compensation[1]);
  };
}
