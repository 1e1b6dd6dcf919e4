// The pen plotter's dialogs and the plot job around PlotSheet: File > Page
// Setup > "Plotter..." sets up the plotter and switches the sheet to plotter
// output; File > Print > "Schematic Artwork..." of such a sheet asks for the
// offsets and the plot file and writes the plot.
//
//   if (SetUpSheetPlotter(sheet)) ...   // the sheet now plots
//   PenPlotterOutput(sheet);            // dialog 1048, the file, the plot
#pragma once

#include <cstdint>

#include "platform/core/Files.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/editor/outputs/SheetPenPlot.h"
#include "schematic/editor/settings/SchematicPrefs.h"

constexpr int32_t kPlotterSetupDialogId = 1046;
constexpr int32_t kPenAssignmentDialogId = 1019;
constexpr int32_t kPenPlotterOutputDialogId = 1048;
// The pop-up of the pen assignment dialog: a row's command is its pen + 1.
constexpr int16_t kPenPopUpMenuId = 1102;

inline constexpr const char kMinimumPlotScaleMessage[] = "The minimum output scale is 25%.";
inline constexpr const char kPlotFilePrompt[] = "Save PLOT File As:";
constexpr OSType kPlotFileType = FourCC("PLT ");

// The largest offset the dialog takes: the sheet keeps offsets in 16 bits.
// The fields take up to 50000 as typed; OK refuses what the sheet cannot keep
// (with the message below, the dialog staying open) rather than storing the
// nearest value it can.
constexpr int32_t kLargestPlotOffset = 32767;
constexpr int32_t kLargestPlotOffsetTyped = 50000;
inline constexpr const char kPlotOffsetRangeMessage[] =
    "An offset must lie between -32767 and 32767 (thousandths of an inch).";
constexpr int32_t kLargestPlotAlignment = 99;

// Dialog 1046 on a copy of the settings; true, and the settings changed, on OK.
bool SheetPlotterSetupDialog(SheetPlotterSettings* settings);
// Dialog 1019 ("Pens..."): the pen of each class and the pen changes; true on OK.
bool SheetPenAssignmentDialog(SheetPlotterSettings* settings);
// Dialog 1048 on the offsets (alignments disabled for DM/PL); true on OK.
bool PenPlotterOutputDialog(int16_t model, SheetPlotOffsets* offsets);

// The sheet's stored Pen Plotter Output values, and storing them back.
SheetPlotOffsets SheetPlotOffsetsOf(const SheetRecord* sheet);
void StoreSheetPlotOffsets(SheetRecord* sheet, const SheetPlotOffsets& offsets);

// File > Page Setup > "Plotter...": the set-up dialog on the program's
// settings; confirmed, they are kept (preferences bit 0x04 dirty) and the
// sheet is marked to print on the plotter. True when confirmed.
bool SetUpSheetPlotter(SheetRecord* sheet);

// The save dialog for the plot: "Save PLOT File As:" offering the sheet's
// name with ".PLT". False when cancelled.
bool ChoosePlotFile(const SheetRecord* sheet, FSSpec* file);

// The plot job of a sheet in plotter mode: dialog 1048 (its values stored
// into the sheet), the plot file, the plot. Cancel anywhere writes nothing.
void PenPlotterOutput(SheetRecord* sheet);
