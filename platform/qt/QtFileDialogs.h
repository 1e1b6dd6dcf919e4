// The Qt view of the standard file dialogs and of printing: open and save
// dialogs as QFileDialog (Qt's own widgets, never the desktop's native dialog:
// its type filters must ignore case, and it behaves the same everywhere), page
// set-up as QPageSetupDialog on a QPrinter, the printers as the system's (CUPS)
// with a PDF file when there is none.
#pragma once

#include "platform/ui/FileDialogs.h"
#include "platform/ui/Printing.h"

class QPrinter;

class QtFileDialogs final : public FileDialogPresenter, public PrintPresenter {
 public:
  // FileDialogPresenter
  FileDialogAnswer RunFileDialog(const FileDialogRequest& request) override;
  // PrintPresenter
  void DefaultPrinter(TPrint* record) override;
  bool HasPrinter(std::string_view name) override;
  bool PageSetup(TPrint* record) override;
  bool PrintDialog(TPrint* record, std::string_view documentName, PrintChoice* choice) override;
  QPagedPaintDevice* OpenPrinter(const TPrint& record, const PrintChoice& choice) override;
  PrinterResolutionAnswer PrinterResolutions(const TPrint& record, std::vector<PrinterResolution>* list) override;
};

// Puts a QtFileDialogs (made once) in place as the file-dialog and print
// presenter.
QtFileDialogs* InstallQtFileDialogs();
// Everything a program shows through Qt: the dialogs, message boxes and status
// window (InstallQtPresenter), the file dialogs and printing. Programs call it
// at start-up.
void InstallQtPresenters();

// A record's settings onto a printer: the named printer when it is there, else
// the PDF file; sheet, orientation, margins and resolution.
void ApplyPrintRecord(const TPrint& record, QPrinter& printer);
// A printer's settings into a record (a PDF printer gives the name "").
void ReadPrintRecord(const QPrinter& printer, TPrint* record);
