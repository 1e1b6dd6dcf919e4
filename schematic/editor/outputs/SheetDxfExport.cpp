/*
 * Draws a sheet through its ordinary drawing routines into a port whose calls the DXF writer turns
 * into drawing data. The export makes two walks over the components, one defining a block for each
 * and one inserting the blocks, and then draws nets, buses and leftover texts directly. The owner
 * tables gathered before the first walk tell both the block pass and the final pass where a text
 * belongs. The drawing port is current only during these passes, and the writer is finished after
 * it is gone.
 */
#include "schematic/editor/outputs/SheetDxfExport.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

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

// The sheet's shown texts by owner id, in list order, and the ids of its
// components: gathered once, so that the export does not walk every text
// for each component.
struct SheetOwners {
  std::unordered_map<int16_t, std::vector<SheetText*>> texts;
  std::unordered_set<int16_t> components;
};

SheetOwners GatherOwners(const SheetRecord* sheet) {
  SheetOwners owners;
  for (const SheetComponent* c = WalkSheetComponents(sheet); c; c = c->next)
    owners.components.insert(c->stored.componentId);
  for (SheetText* t = WalkSheetTexts(sheet); t; t = t->next)
    if (!Hidden(t)) owners.texts[t->stored.ownerId].push_back(t);
  return owners;
}

bool OnSheet(const SheetOwners& owners, int16_t componentId) { return owners.components.count(componentId) != 0; }

// A component's graphics and texts, drawn relative to its position.
void DrawComponentBlock(SheetRecord* sheet, SheetComponent* c, const SheetOwners& owners) {
  Point position = c->stored.position;
  // Point lists v before h. A component at h 100, v 40 gets an offset of h -100, v -40, so its
  // graphics are drawn around 0,0.
  Point back{int16_t(-position.v), int16_t(-position.h)};
  for (SheetElement* e = c->firstElement; e; e = e->next) {
    SpinBusyCursor();
    // The sheet's own element is moved, not a copy, so the opposite move must follow each draw or
    // the sheet itself would change.
    OffsetSheetElement(e, back);
    DrawSheetElement(e, false, false);
    OffsetSheetElement(e, position);
  }
  const auto owned = owners.texts.find(c->stored.componentId);
  // A component without shown texts has no entry in the map.
  if (owned == owners.texts.end()) return;
  for (SheetText* t : owned->second) {
    SpinBusyCursor();
    OffsetRect(&t->stored.bounds, back.h, back.v);
    DrawSheetText(t, sheet->namePool);
    OffsetRect(&t->stored.bounds, position.h, position.v);
  }
}

void DrawSheetBody(SheetRecord* sheet, const SheetOwners& owners) {
  for (SheetNet* net = WalkSheetNets(sheet); net; net = net->next) {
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
  for (SheetText* t = WalkSheetTexts(sheet); t; t = t->next) {
    if (Hidden(t)) continue;
    // Texts drawn in their component's block are skipped here. An owner id below 1 counts as no
    // owner.
    if (t->stored.ownerId >= 1 && OnSheet(owners, t->stored.ownerId)) continue;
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
    // The writer has already begun, so it must be abandoned before leaving here.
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
  const SheetOwners owners = GatherOwners(sheet);
  for (SheetComponent* c = WalkSheetComponents(sheet); c; c = c->next) {
    DxfBeginBlock(&writer, c->stored.componentId);
    DrawComponentBlock(sheet, c, owners);
    DxfEndBlock(&writer);
  }
  // DXF keeps block definitions ahead of the entities that refer to them, so no block is inserted
  // until the first walk has defined them all.
  for (SheetComponent* c = WalkSheetComponents(sheet); c; c = c->next)
    DxfInsertBlock(&writer, c->stored.componentId, c->stored.position);
  DrawSheetBody(sheet, owners);
  // The earlier port is made current again first, so that the disposed port is not left as the
  // current one.
  SetPort(saved);
  DisposeDxfPort(port);
  // The writer's closing result alone decides between success and failure from here on.
  OSErr err = DxfFinish(&writer);
  if (pushed) PopSheetDrawFlags();
  ShowStatusMessage(kStatusPosition, "");
  return err == 0;
}

void InstallSheetOutputs() {
  gSchematicDatabaseHooks.documents.exportDxf = ExportSheetDxf;
  HandSheetPageInfo(SheetPrinterPageInfo);
}
