// File > Print > "Schematic Artwork...": a sheet printed through the print
// job, drawn by the sheet drawing routines at its output scale and tiled over
// as many pages as its content needs (down each column, then on to the next
// column).
//
//   PrintSheet(sheet);   // the print dialog, the pages, the failure told
#pragma once

#include <string>

#include <cstdint>

#include "platform/ui/Printing.h"
#include "schematic/database/records/SheetRecords.h"

inline constexpr const char kPrintScaleTooHighMessage[] =
    "Unable to print.  The output scale and/or printer resolution is set too high.";
// The result of a print that was cancelled (shown as nothing).
constexpr OSErr kPrintCancelledCode = 995;

// The union of the extents of the sheet's components and the bounds of its
// texts, nets and buses;
// empty (kEmptySheetRect) for an empty sheet.
Rect SheetContentBounds(const SheetRecord* sheet);

// Draws what of the sheet meets the rectangle, into the current port.
void RenderSheetForPrint(SheetRecord* sheet, const Rect* clip);

// Lays out and prints the pages of one sheet on the open job (whose port is
// in sheet points at the output scale). pageCounter (may be null) numbers
// the pages on across the sheets of one job and grows by this sheet's pages.
// 0, kPrintCancelledCode (the scale is too high, told) or a printer error.
OSErr PrintPageSetup(SheetRecord* sheet, PrintJob* job, int32_t* pageCounter);

// Prints one sheet with its page setup; failures are told.
void PrintSheet(SheetRecord* sheet);

// Ends a print job (PrCloseDoc): noErr, or why it could not be finished;
// *pdfPath then names the PDF file it was writing ("" for a printer).
OSErr ClosePrintJob(PrintJob* job, std::string* pdfPath);
// Tells why a print job failed: a PDF file that could not be written named
// with the cause, any other failure by its cause (ReportSchematicError).
void ReportPrintFailure(OSErr err, const std::string& pdfPath);

// A sheet file handed over to be printed ("-p" on the command line, or a
// print request of the desktop): the sheet of an open window is printed
// there (its window brought to the front), any other is loaded without a
// window (a project sheet into its project) and closed again afterwards,
// unsaved. The page set-up runs on the sheet's print record (a default one
// made and kept when it has none) and, confirmed, the sheet prints. True
// when it counts as printed (confirmed or not); false, after any load
// error was told, when it could not be loaded or had no print record.
bool PrintSheetDocument(const FSSpec* file);

// The printer's page of the sheet from its print record alone (false
// without one): what the page breaks of a sheet window are drawn from.
struct PrinterPageInfo;
bool SheetPrinterPageInfo(SheetRecord* sheet, PrinterPageInfo* info);

constexpr int32_t kPrintProjectDialogId = 1020;
inline constexpr const char kPrintJobMemoryMessage[] =
    "There was not enough memory available to complete the print job.";

// The Print Project dialog: the first and last sheet to print, or
// kPrintCancelledCode (cancelled; the first above the last or above the
// sheet count, or nothing left, each silently). "All" is 1 to 9999; the last is lowered to the count and a
// first below 1 becomes 1.
OSErr PrintSheetRange(int32_t sheetCount, int32_t* first, int32_t* last);

// Prints a range of the open project's sheets in one job, the pages numbered
// on from sheet to sheet; a sheet loaded only to print is unloaded again.
void PrintProject();
