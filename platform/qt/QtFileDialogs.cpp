/*
 * Shows the file, folder, page setup and print dialogs and translates between the model's records
 * and Qt's objects. The two printer dialogs share one path: ApplyPrintRecord loads the record into
 * a temporary QPrinter, the dialog edits that printer, and ReadPrintRecord copies it back once the
 * person accepts, so cancelling leaves the record alone. An empty printer name means PDF output in
 * both directions. Record lengths are in micrometres, while Qt is given millimetres.
 */
#include "platform/qt/QtFileDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSetupDialog>
#include <QPageSize>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>

#include "platform/core/Strings.h"
#include "platform/qt/QtPresenter.h"

namespace {

// For display text such as prompts and filter names, which the model holds in Windows-1252. Paths
// go through QFile::decodeName and encodeName instead, so that they keep the file system's
// encoding.
QString FromModel(const std::string& text) { return QString::fromStdString(Win1252ToUtf8(text)); }

// An open modal dialog comes first, so a dialog started from within it stacks above it. With no
// active window either, the result is null and the dialog has no parent.
QWidget* DialogParent() {
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

// The extension (without its dot) that a save through this filter adds to a
// name without one, as the model does.
QString DefaultSuffix(const FileDialogFilter& filter) {
  // A filter without types, or whose first type has no extension beyond the dot, gives an empty
  // suffix, and the typed name then stays as it is. Otherwise the first type decides: ".txt" gives
  // "txt".
  if (filter.types.empty()) return QString();
  std::string ext = FileTypeExtension(filter.types.front());
  if (ext.size() < 2) return QString();
  return QString::fromStdString(ext.substr(1));
}

// Rounds to the nearest whole micrometre: 25.4 mm gives 25400. The range test is written as a
// negation so that NaN, which fails both comparisons, is caught as well.
int32_t Micrometres(qreal millimetres) {
  double um = std::round(double(millimetres) * 1000.0);
  // Not a length a record can hold: 0, which the record's checks then mend.
  if (!(um > -2e9 && um < 2e9)) return 0;
  return int32_t(um);
}

// A save takes the extension of the filter in use when the person accepts,
// however the filter came to be chosen.
class StandardFileDialog final : public QFileDialog {
 public:
  StandardFileDialog(const FileDialogRequest& request, const QStringList& filters)
      : QFileDialog(DialogParent(), FromModel(request.prompt),
                    QFile::decodeName(QByteArray::fromStdString(request.folder))),
        request_(request),
        filters_(filters) {}

  // Counts from 1, like the request's filterIndex. A name that is not in the list gives 0, because
  // indexOf returns -1.
  int FilterIndex() const { return int(filters_.indexOf(selectedNameFilter())) + 1; }

  // The suffix has to be set before the base class accepts, because QFileDialog::accept completes
  // the file name with it and asks about overwriting the completed name.
  void accept() override {
    if (acceptMode() == AcceptSave) {
      int index = FilterIndex();
      setDefaultSuffix(index >= 1 ? DefaultSuffix(request_.filters[size_t(index - 1)]) : QString());
    }
    QFileDialog::accept();
  }

 private:
  // Held by reference, so the request must outlive the dialog; RunFileDialog keeps both within one
  // call.
  const FileDialogRequest& request_;
  QStringList filters_;
};

}  // namespace

FileDialogAnswer QtFileDialogs::RunFileDialog(const FileDialogRequest& request) {
  if (request.kind == kFolderDialog) {
    QFileDialog dialog(DialogParent(), FromModel(request.prompt),
                       QFile::decodeName(QByteArray::fromStdString(request.folder)));
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::Directory);
    FileDialogAnswer answer;
    // Cancelling returns the answer as it was constructed, with good not set here.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return answer;
    answer.good = true;
    answer.path = QFile::encodeName(dialog.selectedFiles().first()).toStdString();
    return answer;
  }
  const bool save = request.kind == kSaveFileDialog;
  QStringList filters;
  for (const auto& f : request.filters) filters << FromModel(FileDialogNameFilter(f));
  StandardFileDialog dialog(request, filters);
  dialog.setOption(QFileDialog::DontUseNativeDialog, true);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save               ? QFileDialog::AnyFile
                     : request.multiple ? QFileDialog::ExistingFiles
                                        : QFileDialog::ExistingFile);
  // Files often come from systems where case does not count.
  dialog.setFilter(dialog.filter() & ~QDir::CaseSensitive);
  dialog.setNameFilters(filters);
  // Turns the index counted from 1 into a list position, pulling stray values to the nearest end:
  // with three filters, 0 picks the first and 9 the third.
  int first = std::clamp<int>(request.filterIndex, 1, int(filters.size())) - 1;
  dialog.selectNameFilter(filters.value(first));
  if (save) dialog.setDefaultSuffix(DefaultSuffix(request.filters[size_t(first)]));
  if (!request.name.empty()) dialog.selectFile(QFile::decodeName(QByteArray::fromStdString(request.name)));

  FileDialogAnswer answer;
  if (dialog.exec() != QDialog::Accepted) return answer;
  QStringList files = dialog.selectedFiles();
  if (files.isEmpty()) return answer;
  answer.good = true;
  answer.path = QFile::encodeName(files.first()).toStdString();
  // Starts at 1 because the first file is already in answer.path.
  if (request.multiple)
    for (qsizetype i = 1; i < files.size(); ++i) answer.morePaths.push_back(QFile::encodeName(files[i]).toStdString());
  answer.filterIndex = int16_t(dialog.FilterIndex());
  return answer;
}

// Falls back to PDF output when the record names no printer or one the system no longer knows, so
// a record saved on another machine still gives a usable printer.
void ApplyPrintRecord(const TPrint& record, QPrinter& printer) {
  std::string name = GetPrinterName(record);
  if (!name.empty() && !QPrinterInfo::printerInfo(QString::fromStdString(name)).isNull()) {
    printer.setOutputFormat(QPrinter::NativeFormat);
    printer.setPrinterName(QString::fromStdString(name));
  } else {
    printer.setOutputFormat(QPrinter::PdfFormat);
  }
  printer.setResolution(record.resolution);
  // Fuzzy matching lets a sheet that is slightly off through rounding still count as the standard
  // size it is close to; 210000 by 297000 micrometres becomes A4.
  QPageSize size(QSizeF(record.paperWidth / 1000.0, record.paperHeight / 1000.0), QPageSize::Millimeter, QString(),
                 QPageSize::FuzzyMatch);
  QPageLayout::Orientation orientation =
      record.orientation == kLandscapeOrientation ? QPageLayout::Landscape : QPageLayout::Portrait;
  QMarginsF margins(record.marginLeft / 1000.0, record.marginTop / 1000.0, record.marginRight / 1000.0,
                    record.marginBottom / 1000.0);
  if (!printer.setPageLayout(QPageLayout(size, orientation, margins, QPageLayout::Millimeter))) {
    // The printer refuses the layout as a whole (margins below its minimum,
    // say): it takes what it can, part by part.
    printer.setPageSize(size);
    printer.setPageOrientation(orientation);
    printer.setPageMargins(margins, QPageLayout::Millimeter);
  }
}

// The defaults go in first, and what the printer reports then overwrites them, so the order
// matters.
void ReadPrintRecord(const QPrinter& printer, TPrint* record) {
  FillPdfPrinterDefaults(record);
  SetPrinterName(record,
                 printer.outputFormat() == QPrinter::PdfFormat ? std::string() : printer.printerName().toStdString());
  int dpi = printer.resolution();
  // The record's field has 16 bits, so the value is limited before the cast and cannot wrap to a
  // negative number.
  record->resolution = int16_t(std::clamp(dpi, 0, 32767));
  QPageLayout layout = printer.pageLayout();
  QSizeF sheet = layout.pageSize().size(QPageSize::Millimeter);
  record->paperWidth = Micrometres(sheet.width());
  record->paperHeight = Micrometres(sheet.height());
  record->orientation = layout.orientation() == QPageLayout::Landscape ? kLandscapeOrientation : kPortraitOrientation;
  QMarginsF m = layout.margins(QPageLayout::Millimeter);
  record->marginLeft = Micrometres(m.left());
  record->marginTop = Micrometres(m.top());
  record->marginRight = Micrometres(m.right());
  record->marginBottom = Micrometres(m.bottom());
}

void QtFileDialogs::DefaultPrinter(TPrint* record) {
  QPrinterInfo info = QPrinterInfo::defaultPrinter();
  if (info.isNull()) {
    // No system printer: the PDF file, on the sheet the locale prefers.
    QPrinter pdf(QPrinter::HighResolution);
    pdf.setOutputFormat(QPrinter::PdfFormat);
    pdf.setResolution(600);
    ReadPrintRecord(pdf, record);
    return;
  }
  QPrinter printer(info, QPrinter::HighResolution);
  ReadPrintRecord(printer, record);
}

bool QtFileDialogs::HasPrinter(std::string_view name) {
  // An empty name stands for PDF output, which needs no system printer.
  if (name.empty()) return true;
  return !QPrinterInfo::printerInfo(QString::fromUtf8(name.data(), qsizetype(name.size()))).isNull();
}

bool QtFileDialogs::PageSetup(TPrint* record) {
  QPrinter printer(QPrinter::HighResolution);
  ApplyPrintRecord(*record, printer);
  QPageSetupDialog dialog(&printer, DialogParent());
  if (dialog.exec() != QDialog::Accepted) return false;
  ReadPrintRecord(printer, record);
  return true;
}

bool QtFileDialogs::PrintDialog(TPrint* record, std::string_view documentName, PrintChoice* choice) {
  QPrinter printer(QPrinter::HighResolution);
  ApplyPrintRecord(*record, printer);
  printer.setDocName(QString::fromUtf8(documentName.data(), qsizetype(documentName.size())));
  printer.setFromTo(1, 9999);
  QPrintDialog dialog(&printer, DialogParent());
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  if (dialog.exec() != QDialog::Accepted) return false;
  ReadPrintRecord(printer, record);
  // The full range 1 to 9999 stands for printing everything, and it is kept unless the person
  // picked a page range. Pages 3 to 7 come back as 3 and 7, while an end of 12000 is cut to 9999.
  choice->firstPage = 1;
  choice->lastPage = 9999;
  if (printer.printRange() == QPrinter::PageRange) {
    choice->firstPage = int16_t(std::clamp(printer.fromPage(), 1, 9999));
    choice->lastPage = int16_t(std::clamp(printer.toPage(), 1, 9999));
  }
  choice->copies = int16_t(std::clamp(printer.copyCount(), 1, 999));
  if (printer.outputFormat() == QPrinter::PdfFormat) {
    SetPrinterName(record, "");
    // The path travels in the choice because ApplyPrintRecord sets no output file on a printer.
    choice->pdfPath = printer.outputFileName().toStdString();
  }
  return true;
}

// Makes a fresh printer from the record for each job and keeps no pointer to it, so its lifetime
// is in the caller's hands. The page range and PDF path of the choice are not set on it.
QPagedPaintDevice* QtFileDialogs::OpenPrinter(const TPrint& record, const PrintChoice&) {
  auto* printer = new QPrinter(QPrinter::HighResolution);
  ApplyPrintRecord(record, *printer);
  // The job prints each copy itself.
  printer->setCopyCount(1);
  return printer;
}

PrinterResolutionAnswer QtFileDialogs::PrinterResolutions(const TPrint& record, std::vector<PrinterResolution>* list) {
  const std::string name = GetPrinterName(record);
  // PDF output has no system printer to ask, so the base class answers.
  if (name.empty()) return PrintPresenter::PrinterResolutions(record, list);
  const QPrinterInfo info = QPrinterInfo::printerInfo(QString::fromStdString(name));
  if (info.isNull()) return PrinterResolutionAnswer::kUnreadable;  // gone since it was chosen
  // The system's printers offer one resolution both ways each.
  const QList<int> offered = info.supportedResolutions();
  // A known printer that lists no resolutions is told apart from one that cannot be found, and the
  // list is left untouched in both cases.
  if (offered.isEmpty()) return PrinterResolutionAnswer::kNoPageInfo;
  for (int dpi : offered) {
    const auto d = int16_t(std::clamp(dpi, 0, 32767));
    // Entries are appended without clearing the list; 600 dpi becomes the pair 600 by 600.
    list->push_back(PrinterResolution{d, d});
  }
  return PrinterResolutionAnswer::kListed;
}

// One object serves as both the file dialog and the print presenter. It is made on the first call
// and not deleted here, so the registered pointers stay valid, and later calls register the same
// object again.
QtFileDialogs* InstallQtFileDialogs() {
  KeepQtSettingsAway();
  static QtFileDialogs* dialogs = new QtFileDialogs;
  SetFileDialogPresenter(dialogs);
  SetPrintPresenter(dialogs);
  return dialogs;
}

// StartApplication calls this for runs without a script, before the program's main, so that the
// presenters are in place when it starts.
void InstallQtPresenters() {
  InstallQtPresenter();
  InstallQtFileDialogs();
}
