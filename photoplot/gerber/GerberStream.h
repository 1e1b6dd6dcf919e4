// The Gerber output stream: every byte of a Gerber file and of an aperture
// log passes through the line writer. Writers compose a datum in the shared
// line buffer and flush it, or hand it to PutGerberText; the writer breaks
// lines after the datum that reaches column 80, puts a queued D-code
// selection in front of the first text actually written, counts the volume's
// free bytes down and, when fewer than 1024 are left, asks for a new disc and
// goes on in a further file.
//
//   SetPlotLine("G36*");
//   gPlotOutputFailed = !FlushGerberLine();
//   PutGerberText("G37*");   // the same, most texts without the line buffer
//
// Coordinates are board mils written as Gerber 2.3 inches (one mil is one
// unit of the last digit), X from the board's reference point to the right
// and Y upwards. Terse (modal) coordinates leave out an X or Y equal to the
// last one written; ResetGerberModalXY makes the next record carry both.
//
// Files are written through the safe writer: a Gerber file (with its
// continuation files on further discs) or an aperture log takes its name only
// when it is complete (FinishPlotOutput keep); a failed or cancelled output
// leaves the files that were there untouched and no partial file behind.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "board/outputs/reports/ReportOutput.h"
#include "board/shell/designs/DesignBounds.h"
#include "platform/core/Files.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Types.h"

// The output file being written: its parts (a file continued on a new disc
// has one part per disc) and the flushed bytes not yet handed to the system.
struct PlotOutputFile {
  std::vector<SafeWrite> parts;
  std::string held;
  bool continuesOnNewDisc = true;  // Gerber files do; the aperture log does not
  OSErr error = noErr;             // the first write error
};

// ---- Output state ---------------------------------------------------------------------
extern Str255 gPlotLineBuffer;     // the text SetPlotLine set (flushes keep it)
extern int16_t gPlotColumn;        // running column of the current output line
extern bool gDcodePending;         // a D-code selection is queued
extern Str255 gPendingDcodeLine;   // the queued selection line
extern bool gGerberWritingOn;      // lines reach the file only while set
extern PlotOutputFile* gPlotFile;  // the open output file, or none
extern int16_t gPlotToolNumber;    // fabrication tool being plotted, 1..30
extern FSSpec gPlotSpec;           // the current Gerber file (its first part)
extern Str255 gPlotDesignName;     // the design's name in file names, at most 20 characters
extern int16_t gGerberPolarity;    // polarity last written: 0 none yet, 1 clear, 2 dark
extern bool gRS274XOutput;         // RS-274X features (polarity, regions) for this job
extern bool gGerberTerse;          // terse (modal) coordinates; on by default
extern int16_t gLastGerberX;       // last X and Y written in terse mode;
extern int16_t gLastGerberY;       //   kNoGerberCoordinate after a reset
extern Point gPlotOrigin;          // plot offset of the origin dialog (vertical, horizontal)
// gPlotOutputFailed (board/shell/designs/DesignBounds.h) is the flag that
// stops every writer once an output failed or was cancelled; the free bytes
// left on the volume (gPlotFreeBytes) and the disc of the current tool's
// output (gPlotDiscNumber, from 1) are the report writer's, which the output
// files of all the plotting and report code share (ReportOutput.h).

constexpr int16_t kNoGerberCoordinate = -30000;
constexpr int16_t kGerberCoordinateLimit = 32000;
constexpr int16_t kPolarityClear = 1;
constexpr int16_t kPolarityDark = 2;
// Fewer free bytes than this, counted down, ask for a new disc before a write.
constexpr int64_t kPlotVolumeReserve = 1024;

// ---- The line writer ------------------------------------------------------------------
// Replaces the line buffer's text (cut at 255 bytes).
void SetPlotLine(std::string_view text);
// Writes the line buffer (see the file comment). False only when
// gPlotOutputFailed was already set on entry.
bool FlushGerberLine();
// Writes as SetPlotLine and FlushGerberLine do (a text of up to 253 bytes
// without a queued selection in front skips the line buffer); a failure sets
// gPlotOutputFailed (never cleared here).
void PutGerberText(std::string_view text);
// PutGerberText for a record whose only line end, if it has one, closes it
// (CR LF its last two characters): the running column needs no search.
void PutGerberRecord(std::string_view record);

// Goes on with the output in a further file on a new disc: the current part
// is put aside, the disc number grows, the save dialog "Insert New Disc &
// Cont." proposes "GrbT<tool>.<disc>.<design>" (asked again while the chosen
// volume has fewer than 5120 free bytes), and the bytes are written there.
// Cancel sets gPlotOutputFailed and raises failure 1 to the job; a file error
// is shown, sets gPlotOutputFailed and is raised.
void OpenGerberOutput(int16_t* discNumber, const void* bytes, int32_t count);

// ---- Output files ---------------------------------------------------------------------
// Starts the output into the file: its first part, the free bytes of its
// volume into gPlotFreeBytes when it becomes gPlotFile. A name the program
// made (kDerived: the further tools' files, the aperture log) is written only
// as a regular file of the user's own, never through a link.
OSErr BeginPlotOutput(PlotOutputFile* file, const FSSpec* spec, SafeWriteName name = SafeWriteName::kChosen);
// Starts a further part of the file (a continuation on a new disc). A file
// that is already one of its parts is continued at the end of that part.
OSErr BeginPlotOutputPart(PlotOutputFile* file, const FSSpec* spec);
// Writes the held bytes into the current part.
OSErr DrainPlotOutput(PlotOutputFile* file);
// Ends the output exactly once: with keep, the held bytes are written and
// every part takes its name; otherwise (or when that fails) every part is
// removed and the targets stay as they were. The first error, or 0.
OSErr FinishPlotOutput(PlotOutputFile* file, bool keep);

// The save dialog of Gerber files: the prompt, the filter "Gerber File", the
// proposed name in the folder. True with *spec when a file was chosen.
constexpr OSType kGerberFileType = FourCC("GBR ");
bool AskGerberSaveFile(const std::string& prompt, const std::string& name, const std::string& folder, FSSpec* spec);

// A file name made from a design's or a tool's name that stays inside the
// chosen folder: path separators and control characters become "_", every
// ".." becomes "_", and an empty name becomes "_".
std::string CleanPlotFileName(std::string_view name);

// ---- Numbers and points -----------------------------------------------------------------
// The Gerber 2.3 form of a coordinate: at least five digits, a minus sign in
// front of negative ones ("00000", "01234", "-00012").
std::string GerberCoordinateText(int32_t value);
// The same written at out (room for kGerberCoordinateMax bytes); gives the end.
// The writers of records compose them this way, without the heap.
constexpr size_t kGerberCoordinateMax = 12;
char* PutGerberCoordinate(char* out, int32_t value);
// "X<x>Y<y>" of a converted point at out (room for 2 + 2 * kGerberCoordinateMax
// bytes); gives the end.
char* PutGerberXY(char* out, Point gerber);
// Pads the decimal digits of a number as GerberCoordinateText does.
void PadGerberCoordinate(unsigned char* digits);
// A size in thousandths of an inch as inches with three decimals ("00.010").
void FormatApertureSize(int32_t value, unsigned char* result);
std::string ApertureSizeText(int32_t value);

void ResetGerberModalXY();
// The plot origin taken off a board point (each coordinate within +-32000).
void ApplyPlotOffset(Point* point);
// A board point as Gerber coordinates from the current design's board datum
// (PlotReferencePoint): X = h - datum h, Y = datum v - v, each within
// +-32000; the point then holds (Y, X).
void DesignToGerberPoint(Point* point);

// ---- Records ------------------------------------------------------------------------------
// Code 2 dark ("%LPD*%"), 1 clear ("%LPC*%"): written when it differs from the
// last polarity written and the output is RS-274X.
void SetGerberPolarity(int16_t code);
// A flash (D03) at a board point.
void WriteGerberFlash(Point point);
// The coordinates of a converted point, then the code ("D01*" or "D02*").
void WriteGerberMoveDraw(Point gerberPoint, std::string_view code);
// A move to the start and a draw to the end (board points).
void WriteGerberSegment(Point start, Point end);
// A closed outline through four board points.
void WriteGerberOutline(Point p1, Point p2, Point p3, Point p4);
