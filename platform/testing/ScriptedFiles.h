// Scripted file dialogs, printers and page set-up: tests (and whole-program
// scripts) answer the standard open and save dialogs and the page set-up
// dialog the way a person would, and read back every request.
//
//   testing_platform::ScriptedPresenter presenter;      // dialogs and alerts
//   testing_platform::ScriptedFiles files(&presenter);  // file dialogs, printing
//   files.SaveFile("board.QBD").ExpectPrompt("Save as:");
//   files.OpenFile("/abs/path/old.QBD").Filter(2);
//   files.CancelFileDialog();
//   ... run the code under test ...
//   EXPECT_TRUE(files.Clean()) << files.Report();
//   EXPECT_EQ(files.FileDialogs()[0].request.name, "Untitled");
//
// Answers are used in the order queued, one per file dialog. A file dialog
// with no answer left is a failure: it is recorded as unexpected and cancelled,
// so a test never hangs on it; so is a page set-up. An answer a person could
// not give (an open of a file that is not there, a save into a folder that is
// not there, a folder chooser's choice of a folder that is not there) is a
// failure and cancels too. Folder choosers take the same answers as file
// dialogs (ChooseFolder checks the kind). Given the scripted presenter of the
// dialogs, every failure is also recorded there, so its Clean() covers both.
//
// Printers: the default printer is the PDF file with FillPdfPrinterDefaults'
// settings until SetPrinters says otherwise.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/FileDialogs.h"
#include "platform/ui/Printing.h"

namespace testing_platform {

class ScriptedPresenter;
class ScriptedFiles;

struct FileDialogRecord {
  FileDialogRequest request;  // as the presenter received it (completed)
  FileDialogAnswer answer;    // as given to the model
  bool unexpected = false;    // no answer was queued for it
  int32_t sequence = 0;       // order among file dialogs and page set-ups
};

struct PageSetupRecord {
  TPrint shown{};   // the record the dialog was given
  TPrint result{};  // as the dialog left it (the same when cancelled)
  bool confirmed = false;
  bool unexpected = false;
  int32_t sequence = 0;
};

// One queued answer to a file dialog, with checks of the request. The methods
// return the answer, so they chain.
class FileAnswer {
 public:
  FileAnswer& ExpectKind(FileDialogKind kind);
  FileAnswer& ExpectPrompt(std::string_view prompt);
  // The name offered (save) or preselected (open).
  FileAnswer& ExpectName(std::string_view name);
  FileAnswer& ExpectFolder(std::string_view folder);
  // The filter descriptions, in order.
  FileAnswer& ExpectFilters(std::vector<std::string> descriptions);
  FileAnswer& ExpectFilterIndex(int16_t index);
  // The filter the person chooses before choosing the file. Without it, an open
  // keeps the filter shown when it shows the file and otherwise switches to the
  // first that does; a save keeps the filter shown.
  FileAnswer& Filter(int16_t index);

 private:
  friend class ScriptedFiles;
  bool cancel_ = false;
  std::string path_;                    // absolute, or relative to the dialog's folder
  std::vector<std::string> morePaths_;  // a multiple-choice open's further files
  int16_t filter_ = 0;
  std::optional<FileDialogKind> kind_;
  std::optional<std::string> prompt_, name_, folder_;
  std::optional<std::vector<std::string>> filters_;
  std::optional<int16_t> filterIndex_;
};

class ScriptedFiles final : public FileDialogPresenter, public PrintPresenter {
 public:
  // Puts itself in place as the file-dialog and print presenter; the
  // destructor puts the previous ones back. Failures also go to `alongside`.
  explicit ScriptedFiles(ScriptedPresenter* alongside = nullptr);
  ~ScriptedFiles() override;
  ScriptedFiles(const ScriptedFiles&) = delete;
  ScriptedFiles& operator=(const ScriptedFiles&) = delete;

  // The next file dialog chooses this file (absolute, or relative to the
  // folder the dialog opens in).
  FileAnswer& ChooseFile(std::string_view path);
  // The same, and the dialog must be an open (save) dialog.
  FileAnswer& OpenFile(std::string_view path) { return ChooseFile(path).ExpectKind(kOpenFileDialog); }
  // The next file dialog must be an open dialog that lets several files be
  // chosen, and chooses these (at least one).
  FileAnswer& OpenFiles(const std::vector<std::string>& paths);
  FileAnswer& SaveFile(std::string_view path) { return ChooseFile(path).ExpectKind(kSaveFileDialog); }
  // The next file dialog must be a folder chooser, and chooses this folder.
  FileAnswer& ChooseFolder(std::string_view path) { return ChooseFile(path).ExpectKind(kFolderDialog); }
  // The next file dialog is cancelled.
  FileAnswer& CancelFileDialog();

  // The next page set-up is confirmed, after `change` (when given) has edited
  // the record as a person would in the dialog.
  void ConfirmPageSetup(std::function<void(TPrint&)> change = {});
  void CancelPageSetup();

  // The next print dialog is confirmed with this choice (pages, copies and,
  // for the PDF file, its path), or cancelled.
  void ConfirmPrint(PrintChoice choice);
  void CancelPrint();
  // The print dialogs shown: the document names.
  const std::vector<std::string>& PrintDialogs() const { return printDialogs_; }

  // The printers there are: the default one's settings (its name among them)
  // and the names of the others. The PDF file ("") is always there.
  void SetPrinters(const TPrint& defaultPrinter, std::vector<std::string> others = {});
  // What every printer tells of its resolutions from now on (until then, as
  // a presenter that says nothing else would).
  void SetPrinterResolutions(PrinterResolutionAnswer answer, std::vector<PrinterResolution> list = {});

  const std::vector<FileDialogRecord>& FileDialogs() const { return fileDialogs_; }
  const std::vector<PageSetupRecord>& PageSetups() const { return pageSetups_; }
  const std::vector<std::string>& Failures() const { return failures_; }
  // No failures, and every queued answer was used.
  bool Clean() const;
  // Drops the answers queued and not used yet: no later dialog takes them.
  void DropUnusedAnswers();
  // The failures and the unused answers, one a line.
  std::string Report() const;
  void Fail(const std::string& message);

  // FileDialogPresenter
  FileDialogAnswer RunFileDialog(const FileDialogRequest& request) override;
  // PrintPresenter
  void DefaultPrinter(TPrint* record) override;
  bool HasPrinter(std::string_view name) override;
  bool PageSetup(TPrint* record) override;
  bool PrintDialog(TPrint* record, std::string_view documentName, PrintChoice* choice) override;
  PrinterResolutionAnswer PrinterResolutions(const TPrint& record, std::vector<PrinterResolution>* list) override;

 private:
  struct PageAnswer {
    bool confirm = false;
    std::function<void(TPrint&)> change;
  };
  void Check(const FileAnswer& answer, const FileDialogRequest& request);

  ScriptedPresenter* alongside_ = nullptr;
  FileDialogPresenter* previousFiles_ = nullptr;
  PrintPresenter* previousPrint_ = nullptr;
  std::vector<std::unique_ptr<FileAnswer>> fileAnswers_;
  size_t nextFileAnswer_ = 0;
  std::vector<PageAnswer> pageAnswers_;
  size_t nextPageAnswer_ = 0;
  std::vector<std::unique_ptr<PrintChoice>> printAnswers_;  // null: cancel
  size_t nextPrintAnswer_ = 0;
  std::vector<std::string> printDialogs_;
  TPrint defaultPrinter_{};
  std::vector<std::string> otherPrinters_;
  std::optional<PrinterResolutionAnswer> resolutionAnswer_;
  std::vector<PrinterResolution> resolutions_;
  std::vector<FileDialogRecord> fileDialogs_;
  std::vector<PageSetupRecord> pageSetups_;
  std::vector<std::string> failures_;
  int32_t sequence_ = 0;
};

// Makes GetDefaultFileSpec answer a folder of the test's while alive.
class FixedProgramFolder {
 public:
  explicit FixedProgramFolder(const std::string& folder);
  ~FixedProgramFolder();
};

}  // namespace testing_platform
