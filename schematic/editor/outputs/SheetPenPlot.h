// A sheet plotted on a pen plotter: a plot file in HP-GL or DM/PL that draws
// everything of pen 1, then of pen 2, and so on, each graphic taking its pen
// by its class (symbols, free text, wires, busses). The sheet's own drawing
// routines draw into a port whose drawing procedures turn every call into
// straight pen strokes (thick lines as several strokes, filled shapes
// hatched, curves as polylines, texts in the stroke font), so the plot shows
// what the screen shows. The file goes through the plot channel: it is
// written whole or not at all.
//
//   SheetPlotOffsets offsets{};   // the Pen Plotter Output values
//   if (OSErr err = PlotSheet(sheet, gSheetPlotterSettings, offsets, &spec)) ...   // told
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Files.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/editor/settings/SchematicPrefs.h"

// The four values of the Pen Plotter Output dialog: offsets in thousandths
// of an inch, alignments in hundredths of a percent.
struct SheetPlotOffsets {
  int16_t offsetY = 0, offsetX = 0, alignX = 0, alignY = 0;
};

// One thousandth of an inch per plot unit: 1000 / 72 of them per sheet point at 100 %.
constexpr double kPlotUnitsPerPoint = 1000.0 / 72.0;

// Plot units per sheet point at the settings' scale.
double SheetPlotFactor(const SheetPlotterSettings& settings);

// The plot's commands, as the file holds them.
std::string SheetPlotCommands(SheetRecord* sheet, const SheetPlotterSettings& settings,
                              const SheetPlotOffsets& offsets);

// Writes the plot file; 0 or the error (told).
OSErr PlotSheet(SheetRecord* sheet, const SheetPlotterSettings& settings, const SheetPlotOffsets& offsets,
                const FSSpec* file);
