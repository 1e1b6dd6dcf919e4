// Print records and page set-up.
//
// A print record is a relocatable block holding one TPrint: the printer, the
// sheet, its orientation, the margins and the resolution. Documents and the
// preferences file store the block byte for byte (host byte order), so its
// layout is fixed here, and every record read back from a file goes through
// PrValidate, which turns any bytes into a usable record.
//
// The printer side is reached through the print presenter: the Qt view maps
// records onto QPrinter (the system's printers through CUPS, a PDF file when
// there is none); the scripted presenter of the tests answers with fixed
// printers. Until one is set, the only printer is the PDF file with
// FillPdfPrinterDefaults' settings and page set-up is cancelled.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Types.h"
#include "platform/draw/QuickDraw.h"

// ---- The record -------------------------------------------------------------

enum : OSType { kPrintRecordSignature = FourCC("PREC") };
enum : uint16_t { kPrintRecordVersion = 1 };
enum : int16_t { kPortraitOrientation = 0, kLandscapeOrientation = 1 };

constexpr int32_t kPrinterNameBytes = 128;

// Limits a valid record keeps. Lengths are micrometres.
constexpr int16_t kMinPrintResolution = 72;  // dots per inch
constexpr int16_t kMaxPrintResolution = 4800;
constexpr int32_t kMinPaperSize = 25400;      // 1 inch, either side of the sheet
constexpr int32_t kMaxPaperSize = 5080000;    // 200 inches (roll plotters)
constexpr int32_t kMinPrintableSize = 12700;  // what the margins must leave, each way

#pragma pack(push, 2)
struct TPrint {
  OSType signature;     // kPrintRecordSignature
  uint16_t version;     // kPrintRecordVersion
  uint16_t recordSize;  // sizeof(TPrint)
  int16_t orientation;  // kPortraitOrientation or kLandscapeOrientation
  int16_t resolution;   // dots per inch, both ways
  // The sheet as its paper size gives it, before the orientation turns it;
  // micrometres.
  int32_t paperWidth;
  int32_t paperHeight;
  // Margins of the page as it is printed, after the orientation turned it;
  // micrometres.
  int32_t marginLeft;
  int32_t marginTop;
  int32_t marginRight;
  int32_t marginBottom;
  // The printer's name, UTF-8, ended and filled with zero bytes; "" is the PDF
  // file (no system printer).
  char printerName[kPrinterNameBytes];
  uint8_t reserved[28];  // zero
};
#pragma pack(pop)
static_assert(sizeof(TPrint) == 192);
static_assert(offsetof(TPrint, recordSize) == 6);
static_assert(offsetof(TPrint, orientation) == 8);
static_assert(offsetof(TPrint, resolution) == 10);
static_assert(offsetof(TPrint, paperWidth) == 12);
static_assert(offsetof(TPrint, paperHeight) == 16);
static_assert(offsetof(TPrint, version) == 4);
static_assert(offsetof(TPrint, marginLeft) == 20);
static_assert(offsetof(TPrint, marginTop) == 24);
static_assert(offsetof(TPrint, marginRight) == 28);
static_assert(offsetof(TPrint, marginBottom) == 32);
static_assert(offsetof(TPrint, printerName) == 36);
static_assert(offsetof(TPrint, reserved) == 164);

// The PDF file's settings when no printer says otherwise: US Letter, portrait,
// 600 dots per inch, quarter-inch margins.
void FillPdfPrinterDefaults(TPrint* record);
// Sets the record's printer name (cut to what fits, the rest zero bytes).
void SetPrinterName(TPrint* record, std::string_view name);
std::string GetPrinterName(const TPrint& record);

// Whether every field holds a value a printer can use and the record is in its
// one canonical form (name and reserved bytes zero-filled).
bool IsValidPrintRecord(const TPrint& record);
// Repairs a record field by field against the printer's defaults; a record
// that is not a TPrint at all (signature, version, size), or whose printer
// name is not text, becomes the defaults. Returns whether anything changed.
// The defaults are themselves made valid first.
bool RepairPrintRecord(TPrint* record, const TPrint& defaults);

// ---- Print Manager calls ----------------------------------------------------

// A new record with the default printer's settings in the current zone; 0 when
// there is no memory (MemError()).
Handle NewPrintRecord();
void DisposePrintRecord(Handle record);

// Checks a record (one read from a file, for instance) against the printers
// there are and repairs it: a block of the wrong size is resized first; a
// record that is not one, or whose printer is no longer there, is rebuilt from
// the default printer's settings; bad fields are replaced by that printer's.
// Returns whether the record changed. A handle that names no block, or a block
// that cannot be grown, is left as it is with the answer true (MemError() then
// says kErrNoMemory): such a record is not usable.
Boolean PrValidate(Handle record);

// Page set-up: the record is validated, then shown for change. Returns whether
// the person confirmed; only then does the record take the changes (validated
// again).
Boolean PrStlDialog(Handle record);

// The printable area of the record's page in dots of its resolution (across
// and down, as the orientation turns the sheet) and the resolution in dots
// per inch, read from the record alone; kPrintNoPageInfo when the handle
// holds no valid record (the outputs are then left as they were).
OSErr PrGetPageInfo(Handle record, int32_t* widthDots, int32_t* heightDots, int16_t* resolution);

// ---- Printing a document -------------------------------------------------------
//
//   PrintJob* job = PrOpenDoc(record, "BOARD.QBD", 72);   // the print dialog
//   if (!job) return;                                      // cancelled or failed
//   for (each page p of the choice) { PrOpenPage(job); ...draw on PrJobPort(job)...; PrClosePage(job); }
//   PrCloseDoc(job);                                       // the file or the spooler
//
// The job's port draws in units of 1 / unitsPerInch inch; its portRect is the
// printable area of the page in those units, from (0, 0). The PDF file is
// written through the safe writer when the document closes.

// What the person chose in the print dialog.
struct PrintChoice {
  int16_t firstPage = 1;
  int16_t lastPage = 9999;
  int16_t copies = 1;
  // When the record's printer is the PDF file: where it is written.
  std::string pdfPath;
};

struct PrintJob;
class QPagedPaintDevice;

// Print Manager result codes.
enum : int16_t { kPrintAborted = 128, kPrintNoPageInfo = 129 };

// Shows the print dialog on the record (validated first) and opens the job;
// null when the person cancelled (PrError() kPrintAborted) or the printer
// could not be opened (another code).
PrintJob* PrOpenDoc(Handle record, std::string_view documentName, double unitsPerInch);
GrafPtr PrJobPort(PrintJob* job);
const PrintChoice& PrJobChoice(const PrintJob* job);
// The printable area in points (1/72 inch).
Rect PrJobPageRect(const PrintJob* job);
// Begins the next page (the first one is already there); resets the port's
// origin. Ends it (nothing is sent before PrCloseDoc).
OSErr PrOpenPage(PrintJob* job);
OSErr PrClosePage(PrintJob* job);
// Ends the job: the PDF file is written, or the printer gets the pages. The
// number of pages printed, -1 when the file could not be written (PrError()).
int32_t PrCloseDoc(PrintJob* job);
// Ends the job without printing it: the PDF file is not written (a file of
// that name keeps what it held); PrError() then says kPrintAborted.
void PrAbortDoc(PrintJob* job);
OSErr PrError();

// ---- The printer's resolutions ----------------------------------------------

// One resolution a printer offers, in dots per inch across and down.
struct PrinterResolution {
  int16_t horizontal = 0;
  int16_t vertical = 0;
};

// What a printer tells of its resolutions.
enum class PrinterResolutionAnswer {
  kListed,      // the list (possibly empty)
  kNoPageInfo,  // the printer tells nothing of its pages
  kUnreadable,  // the list could not be read
};

// What the PDF file prints at: 72, 150, 300, 600 and 1200 dots per inch.
const std::vector<PrinterResolution>& PdfPrinterResolutions();

// The resolutions the record's printer offers, those a record can hold
// (kMinPrintResolution..kMaxPrintResolution both ways) in the printer's
// order. noErr with the list; kPrintNoPageInfo when the printer tells nothing
// of its pages; kErrInvalidParameter when the list cannot be read or the
// handle holds no record.
OSErr PrGetResolutions(Handle record, std::vector<PrinterResolution>* list);
// Makes the record print at a square resolution; kErrInvalidParameter (the
// record unchanged) for a handle that holds no record or a resolution that is
// not square or beyond what a record holds.
OSErr PrSelectResolution(Handle record, const PrinterResolution& entry);

// ---- The print presenter ----------------------------------------------------

class PrintPresenter {
 public:
  virtual ~PrintPresenter();
  // The default printer's settings (its name, sheet, margins, resolution).
  virtual void DefaultPrinter(TPrint* record) = 0;
  // Whether the named printer can be printed on now ("" is the PDF file,
  // always there).
  virtual bool HasPrinter(std::string_view name) = 0;
  // Shows the page set-up dialog on a valid record; true when confirmed, with
  // the changes in the record.
  virtual bool PageSetup(TPrint* record) = 0;
  // The print dialog on a valid record: true when confirmed, with the
  // printer and sheet in the record and the pages, copies and (for the PDF
  // file) the path in the choice. Without one, printing is cancelled.
  virtual bool PrintDialog(TPrint* record, std::string_view documentName, PrintChoice* choice);
  // A device printing on the record's system printer, owned by the caller;
  // null when there is none.
  virtual QPagedPaintDevice* OpenPrinter(const TPrint& record, const PrintChoice& choice);
  // The resolutions the record's printer offers. Without one: the PDF file's
  // for the PDF file; other printers tell nothing of their pages.
  virtual PrinterResolutionAnswer PrinterResolutions(const TPrint& record, std::vector<PrinterResolution>* list);
};

PrintPresenter* GetPrintPresenter();
// Puts one in place (nullptr: the headless one); returns the one before.
PrintPresenter* SetPrintPresenter(PrintPresenter* presenter);
