/*
 * Defines the output options' starting values: file output on, the rest off.
 */
#include "photoplot/gerber/GerberOptions.h"

bool gSingleApertureMode = false;
bool gFillPadCenters = false;
bool gGerberToFile = true;
bool gCombineFlashDraw = false;
