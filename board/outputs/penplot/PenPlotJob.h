// The pen-plot job: the selected tools of the current design become one plot
// file each, and within a tool every data layer of the tool is plotted in
// turn, each with its own pen, preamble and closing command: the devices and
// other objects, then the nets (traces and vias), then the texts.
//
//   PlotToolsCommand(kDesignWindowKind, false);  // File > Export > "Plotter FAB File..."
//   PlotComposites(design->fabTools);            // the job itself, on chosen tool sets
//
// The job asks the plot questions of the design, shows "Plotting In
// Progress" and pauses between tools and layers as the plot options say. A
// tool's file is kept only when its plot ran to its end; a tool that does
// not fit the plotter's coordinate range is reported and left unplotted.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/FabTools.h"

struct PlotterSettings;

// Layer positions within a tool, as PlotJob is told them.
enum : int16_t {
  kPlotLastLayer = 0,
  kPlotFirstLayer = 1,
  kPlotMiddleLayer = 2,
  kPlotOnlyLayer = 3,
};

// Plots the selected tools (bit 0) among the 32 sets, tools 1..30.
void PlotComposites(const LayerSet6 toolSets[32]);
// Plots one data layer of a tool into the open plot file; stops early once
// gPlotOutputFailed is set, but the layer's closing command is still written.
void PlotJob(int16_t layer, int16_t toolNumber, int16_t position, bool singlePassText);

// The plot window in tens of design units for the present ratio and extent.
Rect PlotWindow();

// File > Export > "Plotter FAB File..." (fabrication tools) and "Plotter CHK
// File..." (check-print tools): the pen plotter's options, the imaging
// options when the design asks for them, the choice of tools, the plot.
void PlotToolsCommand(int16_t windowKind, bool checkTools);
// The export dialog's pen plot (the board editor's gOutputHooks.plotFromExport):
// file output forced around the options and the plot of the design's
// fabrication tools.
void PlotFromExport(int16_t windowKind);
// The pen assignment dialog (513, "Assign Layer to Pen Number") on the pen
// tables of a working copy of the plotter settings.
void EditPenTables(int16_t windowKind, PlotterSettings* working);

// Puts the pen plot behind the board editor's File menu and starts the
// plotter settings; the program calls it once at start.
void InstallPenPlotCommands();
