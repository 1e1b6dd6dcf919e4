#include "schematic/editor/outputs/SheetDxfExport.h"

#include "platform/draw/Geometry.h"
#include "platform/ui/Alerts.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/editor/drawing/ElementDrawing.h"
#include "schematic/editor/drawing/SheetDrawing.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/outputs/SheetPrinting.h"
#include "schematic/outputs/DxfWriter.h"

namespace {

constexpr int16_t kStatusPosition = 3;
constexpr double kSheetTextScale = 0.72;

bool Hidden(const SheetText* t) { return (TextFlagsWord(t) & kTextFlagHidden) != 0; }

bool OnSheet(const SheetRecord* sheet, int16_t componentId) {
  for (const SheetComponent* c = sheet->firstComponent; c; c = c->next)
    if (c->stored.componentId == componentId) return true;
  return false;
}

// A component's graphics and texts, drawn relative to its position.
void DrawComponentBlock(SheetRecord* sheet, SheetComponent* c) {
  Point position = c->stored.position;
  Point back{int16_t(-position.v), int16_t(-position.h)};
  for (SheetElement* e = c->firstElement; e; e = e->next) {
    SpinBusyCursor();
    OffsetSheetElement(e, back);
    DrawSheetElement(e, false, false);
    OffsetSheetElement(e, position);
  }
  for (SheetText* t = sheet->firstText; t; t = t->next) {
    if (t->stored.ownerId != c->stored.componentId || Hidden(t)) continue;
    SpinBusyCursor();
    OffsetRect(&t->stored.bounds, back.h, back.v);
    DrawSheetText(t, sheet->namePool);
    OffsetRect(&t->stored.bounds, position.h, position.v);
  }
}

void DrawSheetBody(SheetRecord* sheet) {
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      SpinBusyCursor();
      DrawNetJunction(node, false, false);
    }
    for (SheetNetNode* node = net->firstNode; node; node = node->next) DrawNodeWiresOnce(node, nullptr);
  }
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next) {
    SpinBusyCursor();
    DrawSheetBus(bus, 1, 32767, false, false, true);
  }
  // Texts of no component (labels, free text), and any whose component is
  // gone, are drawn on the sheet itself so that none is lost.
  for (SheetText* t = sheet->firstText; t; t = t->next) {
    if (Hidden(t)) continue;
    if (t->stored.ownerId >= 1 && OnSheet(sheet, t->stored.ownerId)) continue;
    SpinBusyCursor();
    DrawSheetText(t, sheet->namePool);
  }
}

}  // namespace

bool ExportSheetDxf(SheetRecord* sheet, const FSSpec* file) {
  if (!sheet || !file) return false;
  DxfWriter writer;
  Rect page = kSheetDrawingArea;
  if (!DxfBeginWriter(&page, 72, file, &writer)) return false;
  ShowStatusMessage(kStatusPosition, kCreatingDxfMessage);
  GrafPtr port = InstallDxfDrawingProcs();
  if (!port) {
    DxfAbandon(&writer);
    ShowStatusMessage(kStatusPosition, "");
    ReportSchematicError(kErrNoMemory);
    return false;
  }
  GrafPtr saved = GetPort();
  SetPort(port);
  DxfSetTextScale(kSheetTextScale);
  bool pushed = PushSheetDrawFlags();
  gSheetDrawFlags &= ~uint32_t(kSheetDrawColor | kSheetDrawPinMarkers);
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) {
    DxfBeginBlock(&writer, c->stored.componentId);
    DrawComponentBlock(sheet, c);
    DxfEndBlock(&writer);
  }
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
    DxfInsertBlock(&writer, c->stored.componentId, c->stored.position);
  DrawSheetBody(sheet);
  SetPort(saved);
  DisposeDxfPort(port);
  OSErr err = DxfFinish(&writer);
  if (pushed) PopSheetDrawFlags();
  ShowStatusMessage(kStatusPosition, "");
  return err == 0;
}

void InstallSheetOutputs() {
  gSchematicDatabaseHooks.documents.exportDxf = ExportSheetDxf;
  HandSheetPageInfo(SheetPrinterPageInfo);
}
