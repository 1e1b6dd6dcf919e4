// Printing a board design: every selected fabrication (or check-print) tool
// becomes a run of pages on which its data layers are drawn at the design's
// print scale, tiled over as many sheets as the board needs (down each
// column first); and the print error report the list printing shares.
//
//   FabToolSet tools[32];  ...copied from the design, selected tools marked...
//   PrintDocument(design, tools, &gPlotOutputFailed);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/FabTools.h"
#include "platform/core/Memory.h"
#include "platform/ui/Printing.h"
#include "suite/printing/PageTiling.h"

inline constexpr const char kPrintMemoryMessage[] = "There was not enough memory available to complete the print job.";
inline constexpr const char kPrintDriverMessage[] = "Unable to print. There is a problem with the print driver.";
inline constexpr const char kPrintScaleMessage[] =
    "Unable to print.  The output scale and/or printer resolution is too high.";
inline constexpr const char kMixedDevicesQuestion[] =
    "A mix of B&W or Color devices/sources is involved. Are Color & Pattern Setups correct for "
    "printing? Do you wish to proceed?";
inline constexpr const char kPrintErrorTail[] = " The shown print error was encountered and printing may not complete.";

// The print record the design prints with: its own when valid, else a new one
// for the default printer, which it then keeps. 0 without memory.
Handle DesignPrintRecord(DesignRecord* design);

// Prints the selected tools of the 32 (1..30 are printed). *cancel is set
// when the person cancels or presses Escape. When the output device of the
// plot option bits is not the one the design's colours are set up for, the
// person confirms first ("NO" prints nothing). Pages that the port's 16-bit
// units cannot hold at the scale are refused ("...too high.") rather than
// printed cut; the page size goes into the defaults for the page breaks. The
// print runs at the resolution ChoosePrinterResolution selects; without one
// nothing is printed (the driver's message).
void PrintDocument(DesignRecord* design, const LayerSet6* tools, bool* cancel);

// Selects in the record the resolution the artwork prints at and returns it
// in dots per inch: the first square one the record's printer offers of 1000,
// 800, 600, 500, 400, 360, 300, 250, 200, 100, 144 and 72, else its highest
// square one; 1000 when the printer tells nothing of its pages. 0 when the
// list cannot be read or nothing can be selected (no square resolution).
int16_t ChoosePrinterResolution(Handle record);
// Index of the square resolution of dpi in the list; -1 when absent.
int32_t FindPrinterResolution(const std::vector<PrinterResolution>& list, int16_t dpi);
// The highest square resolution of the list, its index in *index; 0 and -1
// when the list holds none.
int16_t FindHighestPrinterResolution(const std::vector<PrinterResolution>& list, int32_t* index);

// A print error; nothing for 0. With the PDF file the job writes, the file
// and the cause in words; otherwise the cause (the file system's words, or
// the printer's code) and " The shown print error ...".
void ShowPrintError(int16_t code, const std::string& pdfPath = std::string());
// Sets *cancel when the Escape key is down.
void CheckPrintAbort(bool* cancel);
