// How the open design is printed and plotted and how two reports are laid
// out: the printing and plot options with their sub-dialogs (print origin
// and pad holes, pad holes of plots, plotter pens), the pick-and-place
// report format and the segmentation of drill data files by paper roll.
#pragma once

#include <cstdint>

#include "board/database/records/DesignSettings.h"
#include "platform/core/Types.h"

enum : int32_t {
  kPrintingOptionsDialogId = 461,
  kPlotOptionsDialogId = 462,
  kOutputImagingDialogId = 409,
  kPenAssignmentDialogId = 513,
  kPickPlaceFormatDialogId = 528,
  kDrillSegmentationDialogId = 517,
};

// Items.
enum : int16_t {
  kPrintingImagingMode = 2,
  kPrintingOutputScale = 3,
  kPrintingOrigin = 4,
  kPrintingShowDialogs = 5,
  kPrintingBoardOnly = 6,
  kPlotImagingMode = 2,
  kPlotWindowOrigin = 3,
  kPlotPadHoles = 4,
  kPlotSinglePass = 5,
  kPlotShowDialogs = 6,
  kPlotBoardOnly = 7,
  kImagingOriginX = 6,
  kImagingOriginY = 8,
  kImagingNormalHoles = 9,
  kPenFactoryDefaults = 2,
  kPenLayer = 4,
  kPenLayerName = 5,
  kPenNextLayer = 6,
  kPenDiameter30 = 8,
  kPenSingleMode = 13,
  kPenMultipleMode = 14,
  kPenNumber = 16,
  kPickFirstPin = 6,
  kPickFourDigits = 11,
  kDrillNoSegments = 2,
  kDrillLimitSize = 3,
  kDrillRollLength = 5,
  kDrillMetres = 6,
  kDrillFeet = 7,
};

inline constexpr const char kPrinterSetupFailedMessage[] =
    "Unable to setup printer using current driver or last operation was cancelled.";
inline constexpr const char kRollSizeMessage[] = "Specified roll size is out of range.";

// One entry of a plotter pen table: the pen and its diameter code in 1/40 mm
// (12 = 0.30 mm, 14 = 0.35 mm, 24 = 0.60 mm, 28 = 0.70 mm).
struct PenTableEntry {
  int16_t pen;
  int16_t diameter;
};
static_assert(sizeof(PenTableEntry) == 4);

// Dialog 461 for the current design: the item that ended it, 0 without one.
int16_t PrintingOptionsDialog();
// Dialog 462 for the current design: the item that ended it, 0 without one.
int16_t PlotOptionsDialog();
// Dialog 409: the print settings of the design (kind 264) or of the
// footprint editor; written back on OK.
bool OutputImagingOptionsDialog(int16_t windowKind);
// Dialog 513 on the plotter settings' two pen tables of 32 layers each and
// the last diameter chosen, edited in place. The pen mode is the design's
// plot option bits 10 and 11 (kind 264) or the defaults'.
void EditPenAssignmentDialog(int16_t windowKind, PenTableEntry* singlePen, PenTableEntry* multiplePen,
                             int16_t* lastDiameter);
// Dialog 528: the defaults' pick-and-place location and rotation format.
// The item that ended it.
int16_t AskPickPlaceFormat();
// Dialog 517 on the roll length (-1: no segmentation), changed only on OK.
void AskDrillFileSegmentation(int16_t unused, int32_t* rollLength);
// The footprint editor's print settings (it has no design record).
PrintSettings* EditorPrintSettings();
