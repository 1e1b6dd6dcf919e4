// The photoplotter's options that the Gerber output reads. They last until
// the program quits; the options dialog and the aperture sorting dialog set
// them. (Terse coordinates and the plot origin are the stream's,
// GerberStream.h; the options stored with the preferences live in the
// defaults record.)
#pragma once

// Everything written with the default aperture D10 ("Single Aperture
// Conversion"); off: pads and traces find their own apertures.
extern bool gSingleApertureMode;
// "Fill Pad Centers": holes are ignored and painted pads come out solid.
extern bool gFillPadCenters;
// Output goes to a file ("Save As Gerber Text File"); every job turns it on.
extern bool gGerberToFile;
// Flashes and draws share D-codes: a flash code may draw and a draw code flash.
extern bool gCombineFlashDraw;
