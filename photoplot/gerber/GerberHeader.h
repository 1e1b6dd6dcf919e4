// The RS-274X header of a Gerber file and the aperture log beside it, both
// written from the aperture table in the wheel order (OutputOrderPosition).
//
// The layer generator starts every layer with WriteApertureLog: the first
// call of a tool appends the tool's aperture listing to the log, and the
// first call of each Gerber file writes its header:
//
//   %FSTAX23Y23*%  %ICAS*%  %MOIN*%     format, polarity, inches
//   %ADD10C,00.010*%                    one definition per non-empty aperture
//
// Styles that RS-274X has no standard aperture for (targets, thermals, rings)
// are defined by aperture macros of the same names, written in front of the
// first definition that uses them, so that any RS-274X reader takes the file.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "photoplot/apertures/ApertureTable.h"

// Set by the job for every tool; the first WriteApertureLog of the tool
// writes the listing and clears it.
extern bool gLogPending;

// A job's listings go into one log, begun at the first and given its name at
// FinishApertureLog (the log is written once per job, not rewritten after
// every film). Without HoldApertureLog every listing is a write of its own.
void HoldApertureLog();
void FinishApertureLog();
// Appends the tool's listing to the aperture log (once per tool), then writes
// the RS-274X header into the Gerber file when the defaults ask for one and
// clears that option (the job restores it for the next file).
void WriteApertureLog();
// The listing of the current tool, through FlushGerberLine into gPlotFile.
void WriteApertureListing();
// The header, through FlushGerberLine into gPlotFile; false when a flush failed.
bool WriteRS274XHeader();

// The aperture log's name: "AprtLOG_" and the design's name up to its first
// ".", at most 31 characters, cleaned for use as a file name.
std::string ApertureLogName();

// The "%AD..." definition of a table entry (without the line end): shape and
// sizes by style; styles outside the tables are defined as round apertures of
// their first size (the pen the generator paints with).
std::string ApertureDefinition(int16_t dcode, const ApertureEntry& entry);
// The aperture macro a named style is defined by ("" for the standard
// shapes), and the macro's lines ("%AM<name>*", the primitives, "%").
std::string ApertureMacroName(const ApertureEntry& entry);
std::vector<std::string> ApertureMacroLines(const std::string& name);
// The listing line of an entry (without its line end).
std::string ApertureListingLine(int16_t dcode, const ApertureEntry& entry);
