// The photoplot job: the open design becomes one Gerber file per enabled
// fabrication tool ("GrbT<tool>_<design>.gbr"), each layer of the tool handed
// to the layer generator pass by pass, with the aperture log beside the
// files. Gerber menu "Generate Gerber Plot " runs it:
//
//   DoGeneratePhotoplotCommand(kDesignWindowKind);
//     "Is the current aperture wheel appropriate?"   YES / NO (NO: how to make one)
//     dialog 405 "Plotter Origin"                     OK / Cancel
//     the tool selection                              OK / Cancel
//     GeneratePhotoplot()
//
// Only the first file of a job is named in a save dialog; the others go into
// the same folder. A file takes its name only when it is complete: a write
// error, a full disc or a cancelled new-disc question stops the job and
// leaves no partial file behind.
#pragma once

#include <cstdint>

#include "platform/core/Files.h"
#include "platform/core/Types.h"
#include "platform/ui/Dialogs.h"

constexpr int32_t kPlotOriginDialogId = 405;

// Items of dialog 405.
enum : int16_t {
  kPlotOriginOk = 1,
  kPlotOriginCancel = 2,
  kPlotOriginHorizontal = 6,
  kPlotOriginVertical = 8,
};
// The offsets the dialog takes: the range its text states ("OFFSET RANGE:
// -32000 to +32000"), the range every offset point is clamped to as well.
constexpr int32_t kPlotOriginLimit = 32000;

// What a person who finds the aperture wheel unfit for the design is told.
inline constexpr const char kBuildApertureWheelNote[] =
    "To make an aperture wheel for this design, choose \"Sort to Gerber Aperture Table...\" in "
    "the Gerber menu (\"Show Gerber Tool Apertures...\" shows and edits it), then \"Generate "
    "Gerber Plot\" again.";

// The design's plot option bits that the job reads (16-bit, Toolbox bit
// numbers 13 and 14).
constexpr int16_t kPauseBetweenLayersMask = 0x0004;
constexpr int16_t kPauseBetweenToolsMask = 0x0002;

// The bounds of the design's objects, nets and texts, computed for the
// writers at the start of each job.
extern Rect gPlotDesignBounds;

// Command 5201 "Generate Gerber Plot " from a window of this kind.
void DoGeneratePhotoplotCommand(int16_t windowKind);
// Dialog 405 "Plotter Origin": the horizontal and vertical offset, each
// -32000..32000 (kPlotOriginLimit); OK stores them in gPlotOrigin. True on OK.
bool RunPlotOriginDialog();
int16_t PlotOriginDialogProc(DialogRef dialog, const DialogMessage* message);
// The job: one Gerber file per enabled fabrication tool of the current design.
void GeneratePhotoplot();
// Names and starts the file of one tool; with prompt in the save dialog,
// else beside the job's previous file. False when the user cancelled or the
// file cannot be made (the error has been shown).
bool AskGerberFileName(int16_t tool, bool prompt);
// Ends the current Gerber file: kept when the output did not fail, removed
// otherwise. A file error is shown.
void CloseGerberFile();

// The file types of the photoplotter's dialogs: Gerber files (".gbr").
void RegisterPhotoplotFileTypes();
