// The print job: the print dialog through the presenter, a port on the PDF
// file or the system printer, its pages, and the PDF written through the safe
// writer when the document closes.
#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/core/Files.h"
#include "platform/core/Memory.h"
#include "platform/core/SafeWrite.h"
#include "platform/draw/QtBridge.h"
#include "platform/ui/Printing.h"

// One open document. The order of the fields matters: they are destroyed from last to first, so
// the painter goes before its device, the device before the buffer it writes to, and the buffer
// before its bytes. The early returns of PrOpenDoc rely on this.
struct PrintJob {
  TPrint record{};
  PrintChoice choice;
  double unitsPerInch = 72;
  QByteArray pdfBytes;
  std::unique_ptr<QBuffer> buffer;
  std::unique_ptr<QPagedPaintDevice> device;
  // The device's painter lives as long as the document (ending it ends the
  // document); the port draws with it.
  QPainter painter;
  Rect page{};
  // Device dots per job unit: 600 dots per inch at 72 units per inch give about 8.33.
  double scale = 1.0;
  GrafPort port{};
  bool portOpen = false;
  // Counts pages opened with success; PrCloseDoc returns it, and zero tells PrOpenPage that the
  // device is still on its first sheet.
  int32_t pagesOpened = 0;
  bool pageOpen = false;
};

namespace {

OSErr gPrintError = noErr;

double Millimetres(int32_t micrometres) { return micrometres / 1000.0; }

// Paper width and height are those of the upright sheet; QPageLayout turns it for landscape, and
// the margins apply to the sheet as turned.
QPageLayout LayoutOf(const TPrint& r) {
  const QPageSize size(QSizeF(Millimetres(r.paperWidth), Millimetres(r.paperHeight)), QPageSize::Millimeter, QString(),
                       QPageSize::ExactMatch);
  return QPageLayout(size, r.orientation == kLandscapeOrientation ? QPageLayout::Landscape : QPageLayout::Portrait,
                     QMarginsF(Millimetres(r.marginLeft), Millimetres(r.marginTop), Millimetres(r.marginRight),
                               Millimetres(r.marginBottom)),
                     QPageLayout::Millimeter);
}

// The printable area of the sheet, in micrometres across and down.
void PrintableSize(const TPrint& r, int64_t* across, int64_t* down) {
  // Landscape swaps the paper's sides but not the margins. A 215900 x 279400 sheet with margins of
  // 6350 gives 266700 across and 203200 down in landscape.
  const bool landscape = r.orientation == kLandscapeOrientation;
  *across = (landscape ? r.paperHeight : r.paperWidth) - int64_t(r.marginLeft) - r.marginRight;
  *down = (landscape ? r.paperWidth : r.paperHeight) - int64_t(r.marginTop) - r.marginBottom;
}

}  // namespace

bool PrintPresenter::PrintDialog(TPrint*, std::string_view, PrintChoice*) { return false; }
QPagedPaintDevice* PrintPresenter::OpenPrinter(const TPrint&, const PrintChoice&) { return nullptr; }

OSErr PrError() { return gPrintError; }

PrintJob* PrOpenDoc(Handle record, std::string_view documentName, double unitsPerInch) {
  gPrintError = noErr;
  // Written as a negated comparison so that a NaN is refused too.
  if (!IsValidHandle(record) || !(unitsPerInch >= 1)) {
    gPrintError = kErrInvalidParameter;
    return nullptr;
  }
  PrValidate(record);
  auto job = std::make_unique<PrintJob>();
  std::memcpy(&job->record, HandleData(record), sizeof job->record);
  if (!GetPrintPresenter()->PrintDialog(&job->record, documentName, &job->choice)) {
    gPrintError = kPrintAborted;
    return nullptr;
  }
  // The record serves as its own defaults: they are copied before anything is changed, and a bad
  // field in them falls back to the PDF printer's value.
  RepairPrintRecord(&job->record, job->record);
  // The person's settings go back to the caller's record before a device is opened, so they are
  // kept even if opening fails.
  std::memcpy(HandleData(record), &job->record, sizeof job->record);
  job->unitsPerInch = unitsPerInch;
  if (job->choice.copies < 1) job->choice.copies = 1;
  if (GetPrinterName(job->record).empty()) {
    if (job->choice.pdfPath.empty()) {
      gPrintError = kErrInvalidParameter;
      return nullptr;
    }
    // The PDF grows in memory; the chosen path is not touched until PrCloseDoc.
    job->buffer = std::make_unique<QBuffer>(&job->pdfBytes);
    job->buffer->open(QIODevice::WriteOnly);
    auto writer = std::make_unique<QPdfWriter>(job->buffer.get());
    writer->setPageLayout(LayoutOf(job->record));
    writer->setResolution(job->record.resolution);
    writer->setTitle(QString::fromUtf8(documentName.data(), qsizetype(documentName.size())));
    job->device = std::move(writer);
  } else {
    // The job takes ownership of the device the presenter returns.
    job->device.reset(GetPrintPresenter()->OpenPrinter(job->record, job->choice));
    if (!job->device) {
      gPrintError = kErrInvalidParameter;
      return nullptr;
    }
  }
  // With 203200 x 266700 micrometres printable and 72 units per inch, the page is 576 across and
  // 756 down. The cap at 32767 keeps a fine unit from overflowing the 16-bit rectangle.
  int64_t across = 0, down = 0;
  PrintableSize(job->record, &across, &down);
  // Micrometres to the job's units.
  const Rect page{0, 0, int16_t(std::min(32767.0, double(down) * unitsPerInch / 25400)),
                  int16_t(std::min(32767.0, double(across) * unitsPerInch / 25400))};
  job->page = page;
  job->scale = double(job->record.resolution) / unitsPerInch;
  if (!job->painter.begin(job->device.get()) ||
      OpenPortOnPainter(&job->port, &job->painter, &page, job->scale) != noErr) {
    gPrintError = kErrInvalidParameter;
    return nullptr;
  }
  job->portOpen = true;
  // From here the caller owns the job and must end it with PrCloseDoc or PrAbortDoc, which both
  // delete it.
  return job.release();
}

GrafPtr PrJobPort(PrintJob* job) { return job ? &job->port : nullptr; }
const PrintChoice& PrJobChoice(const PrintJob* job) { return job->choice; }

// Reports the printable area in dots without repairing the record: one that PrValidate would
// change gets kPrintNoPageInfo. An area of 203200 x 266700 at 600 dots per inch answers 4800 x
// 6300. The result is returned only, and PrError keeps its value.
OSErr PrGetPageInfo(Handle record, int32_t* widthDots, int32_t* heightDots, int16_t* resolution) {
  if (!IsValidHandle(record) || GetHandleSize(record) < Size(sizeof(TPrint))) return kPrintNoPageInfo;
  TPrint r{};
  std::memcpy(&r, HandleData(record), sizeof r);
  if (!IsValidPrintRecord(r)) return kPrintNoPageInfo;
  int64_t across = 0, down = 0;
  PrintableSize(r, &across, &down);
  *widthDots = int32_t(across * r.resolution / 25400);
  *heightDots = int32_t(down * r.resolution / 25400);
  *resolution = r.resolution;
  return noErr;
}

// Measured in 72nds of an inch whatever unitsPerInch the job was opened with, so it can differ
// from the job's own page rectangle.
Rect PrJobPageRect(const PrintJob* job) {
  int64_t across = 0, down = 0;
  PrintableSize(job->record, &across, &down);
  return Rect{0, 0, int16_t(down * 72 / 25400), int16_t(across * 72 / 25400)};
}

OSErr PrOpenPage(PrintJob* job) {
  if (!job || !job->portOpen || job->pageOpen) return gPrintError = kErrInvalidParameter;
  // Flushed before newPage, so that drawing still held by the port lands on the sheet it was meant
  // for.
  FlushPort(&job->port);
  // The device starts on its first sheet, so newPage is asked for from the second page on. If it
  // fails, the count and the page state stay as they were.
  if (job->pagesOpened > 0 && !job->device->newPage()) return gPrintError = kErrInvalidParameter;
  // SetOrigin works on the current port, so the job's port is made current for it and the caller's
  // port is put back.
  GrafPtr saved = GetPort();
  SetPort(&job->port);
  SetOrigin(0, 0);
  SetPort(saved);
  ++job->pagesOpened;
  job->pageOpen = true;
  return gPrintError = noErr;
}

// Does not move to a new sheet; the next PrOpenPage does, so closing the last page leaves no blank
// one behind.
OSErr PrClosePage(PrintJob* job) {
  if (!job || !job->pageOpen) return gPrintError = kErrInvalidParameter;
  FlushPort(&job->port);
  job->pageOpen = false;
  return gPrintError = noErr;
}

void PrAbortDoc(PrintJob* job) {
  if (!job) return;
  std::unique_ptr<PrintJob> owned(job);
  // The port draws through the painter and the painter on the device, so they are taken down in
  // that order.
  if (owned->portOpen) ClosePort(&owned->port);
  if (owned->painter.isActive()) owned->painter.end();
  owned->device.reset();
  // The PDF file chosen is never written: an older file of that name stays.
  if (owned->buffer) owned->buffer->close();
  gPrintError = kPrintAborted;
}

int32_t PrCloseDoc(PrintJob* job) {
  if (!job) return -1;
  std::unique_ptr<PrintJob> owned(job);
  if (owned->portOpen) ClosePort(&owned->port);
  if (owned->painter.isActive()) owned->painter.end();
  // The device must be finished before pdfBytes is read below, or the PDF could lack its end.
  owned->device.reset();
  const int32_t pages = owned->pagesOpened;
  if (!owned->buffer) return pages;
  owned->buffer->close();
  FSSpec spec;
  // Each step runs only if the one before it succeeded. Once the safe write has begun, it is
  // either abandoned or committed.
  OSErr err = FSMakeFSSpecFromPath(owned->choice.pdfPath, &spec);
  SafeWrite w;
  if (err == noErr) err = BeginSafeWrite(&spec, &w);
  if (err == noErr) {
    int32_t count = int32_t(owned->pdfBytes.size());
    err = FSWrite(w.refNum, &count, owned->pdfBytes.constData());
    if (err != noErr)
      AbandonSafeWrite(&w);
    else
      err = CommitSafeWrite(&w);
  }
  gPrintError = err;
  return err == noErr ? pages : -1;
}
