// The output channel of a plot: the files one plot writes, kept whole or not
// at all. Bytes are collected and written in blocks; when a volume fills up
// the bytes it could not take wait, whole, for the next file (on another
// disc), which the program asks the person for. Every file goes through the
// safe writer and takes its name only when the plot is kept, so a plot that
// is stopped, cancelled at a change of disc or fails leaves no partial file
// behind, and the files it was to replace stay as they were.
//
//   PlotChannel channel;
//   if (OSErr err = OpenPlotChannel(&channel, &spec)) ...        // the first file
//   OSErr err = AppendPlotBytes(&channel, command);
//   if (err == kErrDiskFull) ContinuePlotChannel(&channel, &next);  // asked for
//   ClosePlotChannel(&channel, keep);                               // all, or none
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/SafeWrite.h"

struct PlotChannel {
  std::vector<SafeWrite> parts;  // one file per disc, the current one last
  std::string heldBack;          // bytes collected for the current file
  std::string folder;            // where the last file was chosen
  bool open = false;
};

// Bytes collected before they are written.
constexpr size_t kPlotChannelBlock = 16 * 1024;

// Starts the plot's first file (any plot still open is abandoned first).
OSErr OpenPlotChannel(PlotChannel* channel, const FSSpec* spec);
// Collects the bytes, and writes them once a block has gathered: 0,
// kErrDiskFull (what the file could not take stays held back for the next
// file) or another error.
OSErr AppendPlotBytes(PlotChannel* channel, const std::string& bytes);
// Writes what is held back into the current file, with the same results.
OSErr FlushPlotChannel(PlotChannel* channel);
// True when the file is already one of the plot's (starting it again would
// lose what it holds).
bool PlotChannelHolds(const PlotChannel* channel, const FSSpec* spec);
// Goes on in a further file; what is held back goes there.
OSErr ContinuePlotChannel(PlotChannel* channel, const FSSpec* spec);
// Ends the plot's files: with keep, what is held back is written into the
// last file and each file takes its name (the first error is returned and
// the rest are left unmade; when the last bytes cannot be written, none is
// kept and that error is returned); without keep, none is left. Nothing
// open: 0. The channel is empty afterwards. *failedPath, when given, names
// the file the returned error belongs to.
OSErr ClosePlotChannel(PlotChannel* channel, bool keep, std::string* failedPath = nullptr);

// ---- A new disc ---------------------------------------------------------------------
// When a plot, a photoplot or a report fills its disc, the person chooses the
// file on the next one:
//
//   FSSpec spec{};
//   if (!ChooseNewDiscFile(ask, start, &spec, &gPlotFreeBytes)) ...  // cancelled

// A disc chosen to go on with must have this many bytes free.
constexpr int64_t kNewDiscFreeBytesFloor = 5120;

// Asks (ask: the save dialog, false when cancelled) until the person picks a
// file on a volume with at least kNewDiscFreeBytesFloor bytes free, which is
// refused with "There is less than 5K of free storage on the selected
// drive..." otherwise, and which start, when given, takes (false: it refused
// the file and told the person why). *freeBytes gets the free bytes of each
// chosen volume; *chosen the file taken. False when the person cancelled.
bool ChooseNewDiscFile(const std::function<bool(FSSpec*)>& ask, const std::function<bool(const FSSpec&)>& start,
                       FSSpec* chosen, int64_t* freeBytes);
