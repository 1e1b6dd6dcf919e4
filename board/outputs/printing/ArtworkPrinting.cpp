#include "board/outputs/printing/ArtworkPrinting.h"

#include <cstdint>
#include <cstring>
#include <string>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/NetDrawing.h"
#include "board/database/records/BoardPredicates.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/OutputOptionDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "platform/core/Strings.h"
#include "platform/ui/Events.h"
#include "platform/ui/Printing.h"

namespace {

constexpr double kBoardUnitsPerInch = 1000.0;

// Holds the 1:1 drawing scale and the printing state while a job draws:
// every layer of a tool prints, whether the window shows it or not. A black
// and white print mode draws with the layers' black-and-white colours, not
// the screen's, and the display mode goes back afterwards.
class PrintingState {
 public:
  explicit PrintingState(DesignRecord* design)
      : design_(design),
        zoom_(gZoomScale),
        allLayers_(gAllLayersMode),
        tableMode_(design->layerDisplayTable.displayMode),
        mode_(design->displayMode) {
    gZoomScale = 10;
    gPrinting = 1;
    gAllLayersMode = true;
    if (PlotOptionBit(design->plotOptionBits, kPlotSolidPenBit) ||
        PlotOptionBit(design->plotOptionBits, kPlotPatternPenBit)) {
      design->layerDisplayTable.displayMode = kDisplayBlackWhite;
      design->displayMode = kDisplayBlackWhite;
    }
  }
  ~PrintingState() {
    gZoomScale = zoom_;
    gPrinting = 0;
    gAllLayersMode = allLayers_;
    design_->layerDisplayTable.displayMode = tableMode_;
    design_->displayMode = mode_;
  }
  PrintingState(const PrintingState&) = delete;
  PrintingState& operator=(const PrintingState&) = delete;

 private:
  DesignRecord* design_;
  int16_t zoom_;
  decltype(gAllLayersMode) allLayers_;
  int16_t tableMode_, mode_;
};

// The output device of the plot option bits: colour (bit 1) 2, solid pens
// (bit 2) 1, patterned pens (bit 3) 0, a later bit winning; -1 with none.
int16_t OutputDeviceKind(int16_t optionBits) {
  int16_t kind = -1;
  if (PlotOptionBit(optionBits, kPlotColourBit)) kind = kDisplayColour;
  if (PlotOptionBit(optionBits, kPlotSolidPenBit)) kind = kDisplayReverseBlackWhite;
  if (PlotOptionBit(optionBits, kPlotPatternPenBit)) kind = kDisplayBlackWhite;
  return kind;
}

// Whether every page of the tiling lies within the port's 16-bit
// coordinates, the 8-unit margin of each page's area included.
bool PagesFitPort(const PrintTiling& t, int32_t w, int32_t h, Point origin) {
  if (w >= INT16_MAX || h >= INT16_MAX) return false;  // the page itself was cut to fit
  const int64_t left = int64_t(t.left) * w + origin.h - 8;
  const int64_t top = int64_t(t.top) * h + origin.v - 8;
  const int64_t right = int64_t(t.left + t.columns) * w + origin.h + 8;
  const int64_t bottom = int64_t(t.top + t.rows) * h + origin.v + 8;
  return left >= INT16_MIN && top >= INT16_MIN && right <= INT16_MAX && bottom <= INT16_MAX;
}

std::string DocumentName(const DesignRecord* design) {
  std::string name = PStrToString(design->fileSpec.name);
  return name.empty() ? PStrToString(design->name) : name;
}

}  // namespace

Handle DesignPrintRecord(DesignRecord* design) {
  Handle& record = design->printTrailer.printRecord;
  if (IsValidHandle(record)) {
    PrValidate(record);
    return record;
  }
  record = NewPrintRecord();
  return record;
}

int32_t FindPrinterResolution(const std::vector<PrinterResolution>& list, int16_t dpi) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].horizontal == dpi && list[i].vertical == dpi) return int32_t(i);
  return -1;
}

int16_t FindHighestPrinterResolution(const std::vector<PrinterResolution>& list, int32_t* index) {
  int16_t highest = 0;
  *index = -1;
  for (size_t i = 0; i < list.size(); ++i) {
    if (list[i].horizontal != list[i].vertical || list[i].horizontal <= highest) continue;
    highest = list[i].horizontal;
    *index = int32_t(i);
  }
  return highest;
}

int16_t ChoosePrinterResolution(Handle record) {
  // Finer first; the screen's 144 and 72 last.
  static constexpr int16_t kPreferred[] = {1000, 800, 600, 500, 400, 360, 300, 250, 200, 100, 144, 72};
  std::vector<PrinterResolution> list;
  const OSErr err = PrGetResolutions(record, &list);
  if (err == kPrintNoPageInfo) {
    // The job prints at the record's resolution: it is made the one used.
    const PrinterResolution fallback{1000, 1000};
    return PrSelectResolution(record, fallback) == noErr ? fallback.horizontal : 0;
  }
  if (err != noErr) return 0;
  int32_t index = -1;
  for (int16_t dpi : kPreferred)
    if ((index = FindPrinterResolution(list, dpi)) >= 0) break;
  if (index < 0) FindHighestPrinterResolution(list, &index);
  if (index < 0 || PrSelectResolution(record, list[size_t(index)]) != noErr) return 0;
  return list[size_t(index)].horizontal;
}

void ShowPrintError(int16_t code, const std::string& pdfPath) {
  if (code == 0) return;
  if (!pdfPath.empty()) {
    ShowErrorAlert(FileErrorText(code, pdfPath, "written"));
    return;
  }
  std::string cause = FileSystemErrorText(code);
  if (cause.empty()) cause = "The printer reported error " + std::to_string(code) + ".";
  ShowErrorAlert(cause + kPrintErrorTail);
}

void CheckPrintAbort(bool* cancel) {
  if (IsEscapeKeyDown()) *cancel = true;
}

void PrintDocument(DesignRecord* design, const LayerSet6* tools, bool* cancel) {
  if (!design || !tools || !cancel) return;
  const Handle record = DesignPrintRecord(design);
  if (!record) {
    ShowErrorAlert(kPrintMemoryMessage);
    return;
  }
  // Colours and patterns are set up for one kind of device: printing on
  // another is confirmed first.
  const int16_t device = OutputDeviceKind(design->plotOptionBits);
  if (device >= 0 && device != design->layerDisplayTable.displayMode &&
      ConfirmAlert(kMixedDevicesQuestion, "Continue", "NO") != 1)
    return;
  int32_t scale = design->printSettings.scale;
  if (scale <= 0) scale = 100;
  if (ChoosePrinterResolution(record) == 0) {
    ShowErrorAlert(kPrintDriverMessage);
    *cancel = true;
    return;
  }
  PrintJob* job = PrOpenDoc(record, DocumentName(design), kBoardUnitsPerInch * 100.0 / scale);
  if (!job) {
    if (PrError() != kPrintAborted) ShowErrorAlert(kPrintDriverMessage);
    *cancel = true;
    return;
  }
  Rect board{};
  if (design->displayFlags[0]) GetOutlineTemplateBounds(&board);
  if (!design->displayFlags[0] || board.right <= board.left) ComputeObjectsBounds(&board);
  const Point origin = design->printSettings.origin;
  const Rect moved{int16_t(board.top - origin.v), int16_t(board.left - origin.h), int16_t(board.bottom - origin.v),
                   int16_t(board.right - origin.h)};
  const GrafPtr port = PrJobPort(job);
  const int32_t w = port->portRect.right - port->portRect.left;
  const int32_t h = port->portRect.bottom - port->portRect.top;
  const PrintTiling tiling = TilePrintArea(moved, w, h);
  const PrintChoice& choice = PrJobChoice(job);
  if (!PagesFitPort(tiling, w, h, origin)) {
    // The port draws in 16-bit units of the scale: a page beyond them would
    // come out cut or in the wrong place.
    ShowErrorAlert(kPrintScaleMessage);
    *cancel = true;
    PrAbortDoc(job);
    return;
  }
  // The page's size is kept for the page breaks the window shows.
  if (gDesignDefaults) {
    gDesignDefaults->printLayoutWidth = w;
    gDesignDefaults->printLayoutHeight = h;
  }

  PrintingState state(design);
  const GrafPtr saved = GetPort();
  bool failed = false;
  for (int16_t t = 1; t <= kToolsOffered && !*cancel && !failed; ++t) {
    const LayerSet6& tool = tools[t - 1];
    if (!ToolIsSelected(tool)) continue;
    for (int32_t p = 1; p <= tiling.Pages() && !*cancel && !failed; ++p) {
      if (p < choice.firstPage || p > choice.lastPage) continue;
      const int32_t c = (p - 1) / tiling.rows, r = (p - 1) % tiling.rows;
      const int32_t pageLeft = (tiling.left + c) * w + origin.h;
      const int32_t pageTop = (tiling.top + r) * h + origin.v;
      const Rect area{int16_t(pageTop - 8), int16_t(pageLeft - 8), int16_t(pageTop + h + 8), int16_t(pageLeft + w + 8)};
      for (int16_t k = 1; k <= choice.copies && !*cancel && !failed; ++k) {
        if (OSErr err = PrOpenPage(job)) {
          ShowPrintError(err);
          failed = true;
          break;
        }
        SetPort(port);
        SetOrigin(int16_t(pageLeft), int16_t(pageTop));
        ResetPen();
        for (int16_t layer = kDataLayerCount; layer >= 1 && !*cancel; --layer) {
          if (!ToolHasLayer(tool, layer)) continue;
          DrawDesignLayerPlain(design, layer, area);
          CheckPrintAbort(cancel);
        }
        if (OSErr err = PrClosePage(job)) {
          ShowPrintError(err);
          failed = true;
        }
      }
    }
  }
  SetPort(saved);
  const std::string pdfPath = PrJobChoice(job).pdfPath;
  if (PrCloseDoc(job) < 0) ShowPrintError(PrError(), pdfPath);
}
