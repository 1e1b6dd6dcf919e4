// The pen plot's commands to its output: every plotter command is built in
// gPenPlotLineBuffer and handed to WritePlotterCommand, which breaks the
// output into lines, writes it through the plot channel (suite/plot) to the
// plot file of the tool being plotted, asks for a file on another disc when
// the volume fills up, and serves the "Plotting In Progress" dialog so that
// the person can pause or stop the plot.
//
//   if (!SavePlotFileAs(tool)) return;           // asks for the tool's file
//   gPenPlotLineBuffer = " PU;PA 100,200;  ";
//   WritePlotterCommand();                        // nothing once gPlotOutputFailed is set
//   ClosePlotFile(!gPlotOutputFailed);            // kept whole, or nothing left
//
// The files of a tool are one plot channel's: they take their names only
// when the tool's plot is kept, so a plot that is stopped, cancelled at a
// change of disc or fails leaves no partial file behind and the files it was
// to replace stay as they were.
//
// Plot files are plain text (Windows-1252); a line ends with LF then CR after
// the command that reaches column 80.
#pragma once

#include <cstdint>
#include <string>

#include "platform/core/Files.h"
#include "platform/ui/Dialogs.h"

constexpr int32_t kPlotProgressDialogId = 406;

// Items of dialog 406 "Plotting In Progress".
enum : int16_t {
  kPlotPauseItem = 1,
  kPlotContinueItem = 2,
  kPlotStopItem = 3,
  kPlotStatusItem = 4,
};

// The command being built and written (at most 255 bytes).
extern std::string gPenPlotLineBuffer;
// Characters written on the current output line; only a line break resets it.
extern int16_t gPenPlotColumn;
// The fabrication tool being plotted (set by the plot job).
extern int16_t gPenPlotToolNumber;
// The design's name cut to 23 characters: the stem of the plot files' names.
extern std::string gPenPlotDesignName;
// The "Plotting In Progress" dialog of the running plot, or none.
extern DialogRef gPlotProgressDialog;

// Writes gPenPlotLineBuffer (see above). Polls the progress dialog first; port
// output (gPlotToFile clear) is refused with "Serial Port Not supported in
// this version!!" and stops the plot. Below 1024 free bytes, or on a full
// disk, the command goes whole into a file on another disc (OpenPlotOutput).
// Other write errors are reported and stop the plot.
void WritePlotterCommand();

// Asks for the plot file of a tool ("Save Plotter File As:", the file kind
// "Plotter File", proposed as the design's name + ".Plt.T" + the tool, which
// the dialog makes name + ".PLT") and opens it. False when the person cancels
// or the file cannot be made (reported).
bool SavePlotFileAs(int16_t toolNumber);
// Opens the plot file of the tool being plotted without asking (the file
// SavePlotFileAs chose); gPlotFreeBytes becomes its volume's free bytes. 0,
// or the error (not reported).
OSErr OpenPlotFile(const FSSpec* spec);
// The change of disc: asks for a file on another disc ("Insert New Disc &
// Cont.", proposed as the design's name + ".Plt.T" + tool + "." + disc
// number) and writes the pending bytes there. Cancel stops the plot.
void OpenPlotOutput(const std::string& bytes);
// Ends the files of the tool: with keep, each takes its name (an error is
// reported and returned); else none is left. Nothing open: 0.
OSErr ClosePlotFile(bool keep);

// The progress dialog: made and shown (Continue disabled), and disposed of.
void OpenPlotProgress();
void ClosePlotProgress();
// Called before every command is written, at most once per 20 ticks: Escape
// stops the plot; otherwise, while a layer is being plotted, the dialog is
// served (again and again while paused) and its Stop stops the plot.
void PollPlotProgress();
// The next poll looks at once, however recent the last one was.
void ResetPlotProgressPoll();
// The status line: the design's name, ":", a line break, then "Tool#" tool
// "  Data Layer #" layer " doing " phase ("Devices", "Nets" or "Text").
void ShowPenPlotStatus(const char* phase);

// Port output: never opened (it is not supported); false.
bool OpenPlotterPort(uint32_t baudRate, uint8_t printerPort, int16_t* refNum);
