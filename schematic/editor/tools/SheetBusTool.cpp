/*
 * Turns the clicks of the bus tool into bus segments. The first click only stores an anchor, and
 * the bus under it if there is one, in the sheet's tool state. A later click far enough away adds
 * one segment from the anchor to the constrained point, which becomes the next anchor. Ending on a
 * bus ends the edit, and a different starting bus is merged with it before the segment is added. A
 * new bus is made only when neither end touches one.
 */
#include "schematic/editor/tools/SheetBusTool.h"

#include <cstdint>
#include <cstdlib>

#include "platform/ui/Events.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/wiring/NetNames.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/tools/SheetToolFeedback.h"
#include "schematic/editor/tools/SheetTools.h"
#include "schematic/editor/tools/ToolTracking.h"

using namespace tool_tracking;

namespace {

// A bus click closer than this to the anchor both ways adds nothing.
constexpr int16_t kMinBusSpan = 9;

}  // namespace

void TrackBusLine(SheetRecord* sheet, Point click) {
  SheetToolState& state = ToolStateOf(sheet);
  Point q = click;
  SnapSheetPoint(&q);
  int16_t segmentIndex = 0;
  if (!state.editInProgress) {
    ClearWireFields(sheet);
    sheet->currentBus = 0;
    sheet->currentSegment = 0;
    state.bus = FindBusAtPoint(sheet, q, 0, &segmentIndex, false);
    if (state.bus) BeepIfWarningsOn();
    state.anchor = q;
    state.editInProgress = true;
    return;
  }
  EraseToolFeedback(sheet);
  const Point a = state.anchor;
  ConstrainTo45Degrees(a, &q);
  if (std::abs(q.h - a.h) < kMinBusSpan && std::abs(q.v - a.v) < kMinBusSpan) return;
  Rect rect{};
  if (q.h == a.h || q.v == a.v) {
    rect = SpanOf(a, q);
    MakeBusSegmentRect(&rect);
  } else {
    // A diagonal segment keeps its two end points as drawn.
    rect = Rect{a.v, a.h, q.v, q.h};
  }
  // Tested at the constrained point, not at the click, because that is where the segment will end.
  Handle hit = FindBusAtPoint(sheet, q, 0, &segmentIndex, false);
  Handle bus = state.bus;
  if (hit) {
    BeepIfWarningsOn();
    EndEdit(sheet);
    // The line joins the bus it ends on; refused, nothing is added.
    if (bus && bus != hit) {
      if (!MergeSheetBuses(sheet, bus, hit, true)) return;
      MarkSheetModified(sheet, true, true);
    }
    if (!bus) bus = hit;
  }
  BusSegment segment{};
  InitBusSegment(&segment, rect);
  // From here on each failure has to give the number back, or it would stay taken without a
  // segment.
  segment.number = int16_t(TakeLowestNumber(sheet->busSegmentNumberSet, kMaxSixteenBitNumber));
  if (segment.number <= 0) {
    ReportSchematicError(kErrNoMemory);
    return;
  }
  Handle made = 0;
  if (!bus) {
    made = bus = NewSheetBus();
    if (!bus) {
      ReleaseNumber(sheet->busSegmentNumberSet, segment.number);
      ReportSchematicError(kErrNoMemory);
      return;
    }
  }
  const int32_t count = AddBusSegment(bus, segment);
  if (count == 0) {
    // No room for the segment: its number and a bus made for it go again.
    ReleaseNumber(sheet->busSegmentNumberSet, segment.number);
    if (made) DisposeSheetBus(made);
    ReportSchematicError(kErrNoMemory);
    return;
  }
  if (made) {
    // The bus joins the sheet's list only once it holds its segment, so a failed add never leaves
    // an empty bus there.
    AppendSheetBus(bus, &sheet->firstBus, &sheet->lastBus);
    {
      CurrentSheetFor current(sheet);
      NameNewBus(bus, true);
    }
    if (sheet->projectSheetNumber > 0) RegisterProjectBus(bus, sheet);
  }
  MarkSheetModified(sheet, true, true);
  if (state.editInProgress) state.bus = bus;
  state.anchor = q;
  sheet->currentBus = bus;
  // AddBusSegment's count doubles as the new segment's 1-based place, as it was added last.
  sheet->currentSegment = int16_t(count);
  Rect changed = rect;
  MergeOverlappingBusSegments(bus, false, &changed);
  InvalSheetRect(sheet, changed, 4);
}
