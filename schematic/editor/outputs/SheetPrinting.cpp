#include "schematic/editor/outputs/SheetPrinting.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Alerts.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/editor/drawing/ElementDrawing.h"
#include "schematic/editor/drawing/SheetDrawing.h"
#include "suite/printing/PageTiling.h"

namespace {

// The largest page, in sheet points, that the port's 16-bit coordinates hold.
constexpr int32_t kLargestPrintPage = 32760;
// Pins reach beyond a component's bounds (which hold its graphics only).
constexpr int16_t kPinReach = 32;
// A page's drawing reaches this far over its edges, so that nothing cut by
// a page line is lost.
constexpr int16_t kPageOverlap = 8;

void Unite(Rect* into, const Rect& r) {
  if (r.left > r.right || r.top > r.bottom) return;
  into->top = std::min(into->top, r.top);
  into->left = std::min(into->left, r.left);
  into->bottom = std::max(into->bottom, r.bottom);
  into->right = std::max(into->right, r.right);
}

bool Meets(const Rect& a, const Rect& b) {
  return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

Rect Grown(const Rect& r, int16_t by) {
  return Rect{int16_t(r.top - by), int16_t(r.left - by), int16_t(r.bottom + by), int16_t(r.right + by)};
}

std::string SheetTitle(const SheetRecord* sheet) {
  std::string name = PStrToString(sheet->fileSpec.name);
  return name.empty() ? std::string("Untitled") : name;
}

}  // namespace

Rect SheetContentBounds(const SheetRecord* sheet) {
  Rect bounds = kEmptySheetRect;
  for (const SheetComponent* c = sheet->firstComponent; c; c = c->next) Unite(&bounds, c->stored.bounds);
  for (const SheetText* t = sheet->firstText; t; t = t->next) Unite(&bounds, t->stored.bounds);
  for (const SheetNet* n = sheet->firstNet; n; n = n->next) Unite(&bounds, n->stored.bounds);
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next)
    for (int16_t i = 0; BusOf(bus)->segments && i < BusOf(bus)->segmentCount; ++i) Unite(&bounds, SegmentsOf(bus)[i].rect);
  return bounds;
}

void RenderSheetForPrint(SheetRecord* sheet, const Rect* clip) {
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) {
    SpinBusyCursor();
    if (Meets(Grown(c->stored.bounds, kPinReach), *clip)) DrawSheetComponent(c);
  }
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    SpinBusyCursor();
    if (!Meets(net->stored.bounds, *clip)) continue;
    for (SheetNetNode* node = net->firstNode; node; node = node->next) DrawNodeWiresOnce(node, nullptr);
    for (SheetNetNode* node = net->firstNode; node; node = node->next) DrawNetJunction(node, false, false);
  }
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next) {
    SpinBusyCursor();
    DrawSheetBus(bus, 1, 32767, false, false, false);
  }
  for (SheetText* t = sheet->firstText; t; t = t->next) {
    SpinBusyCursor();
    if (!(TextFlagsWord(t) & kTextFlagHidden) && Meets(t->stored.bounds, *clip)) DrawSheetText(t, sheet->namePool);
  }
}

OSErr PrintPageSetup(SheetRecord* sheet, PrintJob* job, int32_t* pageCounter) {
  const GrafPtr port = PrJobPort(job);
  const int32_t w = port->portRect.right - port->portRect.left;
  const int32_t h = port->portRect.bottom - port->portRect.top;
  if (w > kLargestPrintPage || h > kLargestPrintPage || w <= 0 || h <= 0) {
    ShowAlertMessage(kStopAlert, kPrintScaleTooHighMessage);
    return kPrintCancelledCode;
  }
  Rect content = SheetContentBounds(sheet);
  if (content.left > content.right) content = Rect{0, 0, 0, 0};
  const PrintTiling tiling = TilePrintArea(content, w, h);
  const PrintChoice& choice = PrJobChoice(job);
  const int32_t counter = pageCounter ? *pageCounter : 0;
  const GrafPtr saved = GetPort();
  OSErr err = 0;
  for (int32_t n = 1; n <= tiling.Pages() && !err; ++n) {
    if (n + counter < choice.firstPage || n + counter > choice.lastPage) continue;
    int32_t left = 0, top = 0;
    TilePageOrigin(tiling, n, w, h, &left, &top);
    const Rect clip = Grown(Rect{int16_t(top), int16_t(left), int16_t(top + h), int16_t(left + w)}, kPageOverlap);
    for (int16_t copy = 1; copy <= choice.copies && !err; ++copy) {
      if ((err = PrOpenPage(job)) != 0) break;
      SetPort(port);
      SetOrigin(int16_t(left), int16_t(top));
      PenNormal();
      RenderSheetForPrint(sheet, &clip);
      err = PrClosePage(job);
    }
  }
  SetPort(saved);
  if (pageCounter) *pageCounter += tiling.Pages();
  return err;
}

void PrintSheet(SheetRecord* sheet) {
  if (!sheet) return;
  const bool pushed = PushSheetDrawFlags();
  if (sheet->stored.printBlackAndWhite) gSheetDrawFlags &= ~uint32_t(kSheetDrawColor);
  gSheetDrawFlags |= kSheetDrawPrinting;
  gSheetDrawFlags &= ~uint32_t(kSheetDrawPinMarkers);
  int16_t scale = 0;
  Handle own = GetSheetPrintRecord(sheet, &scale);
  Handle working = NewPrintRecord();
  OSErr err = 0;
  if (!working) {
    err = kErrNoMemory;
  } else {
    if (own && IsValidHandle(own)) {
      // A record the platform had to correct is kept corrected.
      if (PrValidate(own)) SetSheetPrintRecord(sheet, own, scale);
      if (GetHandleSize(own) == GetHandleSize(working))
        std::memcpy(HandleData(working), HandleData(own), size_t(GetHandleSize(own)));
    }
    if (scale <= 0) scale = 100;
    if (PrintJob* job = PrOpenDoc(working, SheetTitle(sheet), 72.0 * 100.0 / scale)) {
      err = PrintPageSetup(sheet, job, nullptr);
      if (PrCloseDoc(job) < 0 && !err) err = PrError();
    } else if (PrError() != kPrintAborted) {
      err = PrError();
    }
    DisposePrintRecord(working);
  }
  if (pushed) PopSheetDrawFlags();
  ReportSchematicError(err);
}
