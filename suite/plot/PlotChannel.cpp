/*
 * Gathers plot output in memory and passes it in blocks to the newest of a row of safe writes, one
 * per disc. Nothing is committed until ClosePlotChannel, which settles all the files together and
 * empties the channel.
 */
#include "suite/plot/PlotChannel.h"

#include "platform/ui/Events.h"
#include "suite/dialogs/BusyCursor.h"
#include "suite/dialogs/CommonDialogs.h"

OSErr OpenPlotChannel(PlotChannel* channel, const FSSpec* spec) {
  ClosePlotChannel(channel, false);
  SafeWrite first;
  if (OSErr err = BeginSafeWrite(spec, &first)) return err;
  channel->parts.push_back(first);
  channel->folder = spec->folder;
  channel->open = true;
  return noErr;
}

// FSWrite sets count to the bytes it wrote. If the disc fills after 10000 of 16384 bytes, the
// other 6384 stay for the next file; any other error drops them all.
OSErr FlushPlotChannel(PlotChannel* channel) {
  if (channel->heldBack.empty() || channel->parts.empty()) return noErr;
  int32_t count = int32_t(channel->heldBack.size());
  OSErr err = FSWrite(channel->parts.back().refNum, &count, channel->heldBack.data());
  if (err == kErrDiskFull) {
    channel->heldBack.erase(0, size_t(count));
    return err;
  }
  channel->heldBack.clear();
  return err;
}

OSErr AppendPlotBytes(PlotChannel* channel, const std::string& bytes) {
  channel->heldBack += bytes;
  if (channel->heldBack.size() < kPlotChannelBlock) return noErr;
  return FlushPlotChannel(channel);
}

bool PlotChannelHolds(const PlotChannel* channel, const FSSpec* spec) {
  const std::string target = RealTargetPath(FSSpecPath(*spec));
  for (const SafeWrite& part : channel->parts)
    if (part.targetPath == target) return true;
  return false;
}

// Writes nothing itself: the bytes held back go out with the next flush, now that this file is
// last.
OSErr ContinuePlotChannel(PlotChannel* channel, const FSSpec* spec) {
  SafeWrite next;
  if (OSErr err = BeginSafeWrite(spec, &next)) return err;
  channel->parts.push_back(next);
  channel->folder = spec->folder;
  return noErr;
}

OSErr ClosePlotChannel(PlotChannel* channel, bool keep, std::string* failedPath) {
  if (!channel->open) return noErr;
  // What is still held back goes into the last file first; a plot that
  // cannot have its last bytes is not kept at all.
  OSErr first = keep ? FlushPlotChannel(channel) : noErr;
  if (first) {
    keep = false;
    if (failedPath && !channel->parts.empty()) *failedPath = channel->parts.back().targetPath;
  }
  // The first failed commit makes the loop abandon the parts after it; files committed before it
  // stay.
  for (SafeWrite& part : channel->parts) {
    if (keep && !first) {
      first = CommitSafeWrite(&part);
      if (first && failedPath) *failedPath = part.targetPath;
    } else {
      AbandonSafeWrite(&part);
    }
  }
  *channel = PlotChannel();
  return first;
}

// Both refusals lead back to the question, so only a cancel or an accepted file ends the loop. A
// volume with 5119 bytes free is refused, one with 5120 passes.
bool ChooseNewDiscFile(const std::function<bool(FSSpec*)>& ask, const std::function<bool(const FSSpec&)>& start,
                       FSSpec* chosen, int64_t* freeBytes) {
  for (;;) {
    FSSpec spec{};
    if (!ask(&spec)) return false;
    *freeBytes = FreeBytesOfVolume(spec.folder);
    SetAppCursor(kArrowCursor);
    if (*freeBytes < kNewDiscFreeBytesFloor) {
      ShowErrorAlert(
          "There is less than 5K of free storage on the selected drive.Select a drive with more "
          "storage.");
      continue;
    }
    if (start && !start(spec)) continue;
    *chosen = spec;
    return true;
  }
}
