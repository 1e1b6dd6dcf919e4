#include "photoplot/gerber/GerberHeader.h"

#include <set>

#include "board/shell/designs/DesignBounds.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/support/ShellUtilities.h"
#include "photoplot/gerber/GerberStream.h"
#include "platform/core/Strings.h"

bool gLogPending = false;

namespace {

// The copy of the log's old contents goes in blocks of this size.
constexpr int32_t kCopyBlock = 64 * 1024;

// The log's old contents into the new file (the log is appended to, never cut).
OSErr CopyOldLog(const FSSpec* spec, PlotOutputFile* log) {
  if (!FSpExists(spec)) return noErr;
  int16_t in = 0;
  OSErr err = FSpOpenDF(spec, fsRdPerm, &in);
  if (err) return err;
  std::string block(size_t(kCopyBlock), '\0');
  for (;;) {
    int32_t count = kCopyBlock;
    err = FSRead(in, &count, block.data());
    if (err == kErrEndOfFile) err = noErr;
    if (err || count <= 0) break;
    log->held.assign(block.data(), size_t(count));
    err = DrainPlotOutput(log);
    if (err) break;
  }
  FSClose(in);
  return err;
}

}  // namespace

std::string ApertureLogName() {
  std::string design = PStrToString(gPlotDesignName);
  size_t dot = design.find('.');
  if (dot != std::string::npos) design.resize(dot);
  std::string name = "AprtLOG_" + design;
  if (name.size() > 31) name.resize(31);
  return CleanPlotFileName(name);
}

std::string ApertureDefinition(int16_t dcode, const ApertureEntry& e) {
  std::string first = ApertureSizeText(e.firstSize), second = ApertureSizeText(e.secondSize);
  std::string shape;
  switch (e.style) {
    case kStyleOvalH:
      shape = "O," + second + "X" + first;
      break;
    case kStyleOvalV:
      shape = "O," + first + "X" + second;
      break;
    case kStyleSquare:
    case kStyleRectV:
      shape = "R," + first + "X" + second;
      break;
    case kStyleRectH:
      shape = "R," + second + "X" + first;
      break;
    default: {
      std::string macro = ApertureMacroName(e);
      shape = macro.empty() ? "C," + first : macro + "," + first + "X" + second;
      break;
    }
  }
  return "%ADD" + std::to_string(dcode) + shape + "*%";
}

std::string ApertureListingLine(int16_t dcode, const ApertureEntry& e) {
  bool swap = e.style == kStyleOvalH || e.style == kStyleRectH;
  int16_t a = swap ? e.secondSize : e.firstSize, b = swap ? e.firstSize : e.secondSize;
  return "D" + std::to_string(dcode) + "\t" + std::to_string(a) + "H\t" + std::to_string(b) + "V\t" +
         ApertureStyleName(e.style) + "\t" + (e.drawFlag == kFlashCode ? "*Flash*" : "-Draw-");
}

bool WriteRS274XHeader() {
  PutGerberText("%FSTAX23Y23*%\r\n%ICAS*%\r\n%MOIN*%\r\n");
  std::set<std::string> defined;
  for (int16_t w = kFirstAperturePosition; w <= ApertureTopPosition(); ++w) {
    int16_t p = OutputOrderPosition(w);
    const ApertureEntry& e = ApertureAt(gApertureTable, p);
    if (IsApertureEmpty(e)) continue;
    std::string macro = ApertureMacroName(e);
    if (!macro.empty() && defined.insert(macro).second)
      for (const std::string& line : ApertureMacroLines(macro)) PutGerberText(line + "\r\n");
    PutGerberText(ApertureDefinition(DcodeOfPosition(p), e) + "\r\n");
  }
  PutGerberText("\n\r\n\r\n");
  return !gPlotOutputFailed;
}

void WriteApertureListing() {
  std::string design = PStrToString(gPlotDesignName);
  PutGerberText("<<<<<<<< APERTURE TABLE For " + design + " : Tool# " + std::to_string(gPlotToolNumber) +
                "   >>>>>>>>>>>>>>>>\r\n\r\n");
  Str255 stamp;
  FormatTimeStamp(stamp);
  PutGerberText("<<<<<<<< Created: " + PStrToString(stamp) + " >>>>>>>>>>>>>>>>\r\n\r\n");
  PutGerberText("<<<<<<<< Unlisted Apertures have OV and OH dimensions, and are not used >>>>>>>>>>>>\r\n");
  PutGerberText("<<<<<<<< APERTURES 1000 = 1.0 inches >>>>>>>>>>>>>>>>\r\n\r\n");
  for (int16_t w = kFirstAperturePosition; w <= ApertureTopPosition(); ++w) {
    int16_t p = OutputOrderPosition(w);
    const ApertureEntry& e = ApertureAt(gApertureTable, p);
    if (!IsApertureEmpty(e)) PutGerberText(ApertureListingLine(DcodeOfPosition(p), e) + "\r\n");
  }
  PutGerberText("\r\n<<<<  END APERTURE LISTING FOR THIS TOOL >>>>>\r\n\r\n");
}

namespace {

// The log a job holds open from its first listing to its end, so that it
// is written once per job, not once per tool.
struct HeldLog {
  bool holding = false;  // a job collects its listings
  bool open = false;     // the file is begun and holds the old contents
  bool failed = false;   // it could not be made or written: the job goes on without it
  PlotOutputFile file;
};
HeldLog gHeldLog;

// Begins the log with its old contents; an error is reported.
OSErr BeginLog(PlotOutputFile* log) {
  log->continuesOnNewDisc = false;
  FSSpec spec{};
  OSErr err = FSMakeFSSpec(gPlotSpec.folder, ApertureLogName(), &spec);
  // The log is added to under a name made from the design's: a link or a
  // file not the user's own under it is refused before it is read.
  if (!err) err = BeginPlotOutput(log, &spec, SafeWriteName::kDerived);
  if (!err) err = CopyOldLog(&spec, log);
  if (err) {
    ReportFileError(err, spec, "written");
    FinishPlotOutput(log, false);
  }
  return err;
}

// Ends the log: kept when nothing failed; an error the writer did not show
// is reported, naming the log.
void FinishLog(PlotOutputFile* log, OSErr err, bool reported) {
  FSSpec spec{};
  const bool named = FSMakeFSSpec(gPlotSpec.folder, ApertureLogName(), &spec) == noErr;
  OSErr finished = FinishPlotOutput(log, !err);
  if (!err && finished) err = finished;
  if (err && !reported && finished) {
    if (named)
      ReportFileError(finished, spec, "written");
    else
      ReportOSError(finished);
  }
}

}  // namespace

void HoldApertureLog() {
  gHeldLog.holding = true;
  gHeldLog.open = gHeldLog.failed = false;
}

void FinishApertureLog() {
  if (gHeldLog.open) FinishLog(&gHeldLog.file, noErr, false);
  gHeldLog = HeldLog();
}

void WriteApertureLog() {
  if (gLogPending && !(gHeldLog.holding && gHeldLog.failed)) {
    gLogPending = false;
    // The log is written between the Gerber file's lines: the Gerber file's
    // output state is kept and comes back afterwards, and a queued D-code
    // selection stays for the Gerber file.
    PlotOutputFile* gerber = gPlotFile;
    int64_t gerberFree = gPlotFreeBytes;
    int16_t gerberColumn = gPlotColumn;
    bool pending = gDcodePending;
    bool failedBefore = gPlotOutputFailed;
    gDcodePending = false;

    PlotOutputFile single;
    PlotOutputFile* log = gHeldLog.holding ? &gHeldLog.file : &single;
    OSErr err = noErr;
    if (!gHeldLog.holding || !gHeldLog.open) {
      err = BeginLog(log);
      gHeldLog.open = gHeldLog.holding && !err;
      gHeldLog.failed = gHeldLog.holding && err;
    }
    if (!err) {
      FSSpec spec{};
      FSMakeFSSpec(gPlotSpec.folder, ApertureLogName(), &spec);
      gPlotFile = log;
      gPlotFreeBytes = FreeBytesOfVolume(spec.folder);
      gPlotColumn = 0;
      gPlotOutputFailed = false;
      WriteApertureListing();
      err = log->error;
      if (!err && gPlotOutputFailed) err = kErrDiskFull;
      bool reported = gPlotOutputFailed;  // the writer has shown its error
      if (!gHeldLog.holding) {
        FinishLog(log, err, reported);
      } else if (err) {
        // A held log that failed is dropped whole, as a single one would be.
        FinishLog(log, err, reported);
        gHeldLog.open = false;
        gHeldLog.failed = true;
      }
    }

    gPlotFile = gerber;
    gPlotFreeBytes = gerberFree;
    gPlotColumn = gerberColumn;
    gDcodePending = pending;
    gPlotOutputFailed = failedBefore;
  }
  if (gDesignDefaults && gDesignDefaults->photoRS274XHeader) {
    WriteRS274XHeader();
    gDesignDefaults->photoRS274XHeader = 0;
  }
}
