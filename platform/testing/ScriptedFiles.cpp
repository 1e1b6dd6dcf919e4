/*
 * Stands in for the desktop's file, page set-up and print dialogs and answers them from queues
 * filled beforehand. Answers are used strictly in the order they were queued, one queue per sort
 * of dialog, and an index marks the next one. A dialog that finds its queue used up is cancelled
 * and counts as a failure. What the program asked for is recorded, and file dialogs are also
 * compared with the expectations set on their answer. Failures and answers left over both make the
 * run unclean, which is reported on destruction.
 */
#include "platform/testing/ScriptedFiles.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/testing/ScriptedPresenter.h"
#include "platform/ui/Folders.h"

namespace testing_platform {

namespace {

std::string Quote(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string DialogName(const FileDialogRequest& request) {
  const char* kind = request.kind == kSaveFileDialog ? "save" : request.kind == kFolderDialog ? "folder" : "open";
  return std::string(kind) + " dialog " + Quote(request.prompt);
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Anything that exists and is not a folder counts, and symbolic links are followed, so a link to a
// folder is not a file here.
bool IsFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

// The brackets keep an empty list visible in a failure message, as []; two texts give ["Text",
// "All"].
std::string Joined(const std::vector<std::string>& texts) {
  std::string out;
  for (const auto& t : texts) out += (out.empty() ? "" : ", ") + Quote(t);
  return "[" + out + "]";
}

}  // namespace

// ---- Answers ----------------------------------------------------------------

FileAnswer& FileAnswer::ExpectKind(FileDialogKind kind) {
  // The expectations are only stored here. Check compares them when the dialog runs, and one that
  // was never set is not compared.
  kind_ = kind;
  return *this;
}
FileAnswer& FileAnswer::ExpectPrompt(std::string_view prompt) {
  prompt_ = std::string(prompt);
  return *this;
}
FileAnswer& FileAnswer::ExpectName(std::string_view name) {
  name_ = std::string(name);
  return *this;
}
FileAnswer& FileAnswer::ExpectFolder(std::string_view folder) {
  folder_ = std::string(folder);
  return *this;
}
FileAnswer& FileAnswer::ExpectFilters(std::vector<std::string> descriptions) {
  filters_ = std::move(descriptions);
  return *this;
}
FileAnswer& FileAnswer::ExpectFilterIndex(int16_t index) {
  filterIndex_ = index;
  return *this;
}
FileAnswer& FileAnswer::Filter(int16_t index) {
  filter_ = index;
  return *this;
}

// ---- The presenter ----------------------------------------------------------

ScriptedFiles::ScriptedFiles(ScriptedPresenter* alongside) : alongside_(alongside) {
  FillPdfPrinterDefaults(&defaultPrinter_);
  // The presenters in place before are kept for the destructor to put back, so objects that
  // overlap have to be destroyed in the reverse order of their creation.
  previousFiles_ = SetFileDialogPresenter(this);
  previousPrint_ = SetPrintPresenter(this);
}

ScriptedFiles::~ScriptedFiles() {
  SetFileDialogPresenter(previousFiles_);
  SetPrintPresenter(previousPrint_);
  if (!Clean()) std::fprintf(stderr, "scripted files:\n%s", Report().c_str());
}

FileAnswer& ScriptedFiles::ChooseFile(std::string_view path) {
  // Each answer is allocated on its own, so the reference handed out for chaining stays valid when
  // later answers make the queue grow.
  fileAnswers_.push_back(std::make_unique<FileAnswer>());
  fileAnswers_.back()->path_ = std::string(path);
  return *fileAnswers_.back();
}

FileAnswer& ScriptedFiles::OpenFiles(const std::vector<std::string>& paths) {
  FileAnswer& answer = ChooseFile(paths.empty() ? std::string() : paths.front()).ExpectKind(kOpenFileDialog);
  // The first path is held apart from the others: a, b, c gives a as the path and b, c as the
  // further paths.
  if (paths.size() > 1) answer.morePaths_.assign(paths.begin() + 1, paths.end());
  return answer;
}

FileAnswer& ScriptedFiles::CancelFileDialog() {
  fileAnswers_.push_back(std::make_unique<FileAnswer>());
  fileAnswers_.back()->cancel_ = true;
  return *fileAnswers_.back();
}

void ScriptedFiles::ConfirmPageSetup(std::function<void(TPrint&)> change) {
  pageAnswers_.push_back(PageAnswer{true, std::move(change)});
}

void ScriptedFiles::CancelPageSetup() { pageAnswers_.push_back(PageAnswer{false, {}}); }

void ScriptedFiles::ConfirmPrint(PrintChoice choice) {
  printAnswers_.push_back(std::make_unique<PrintChoice>(std::move(choice)));
}

// A null entry stands for a cancelled print dialog; PrintDialog tests for it.
void ScriptedFiles::CancelPrint() { printAnswers_.push_back(nullptr); }

void ScriptedFiles::SetPrinters(const TPrint& defaultPrinter, std::vector<std::string> others) {
  defaultPrinter_ = defaultPrinter;
  otherPrinters_ = std::move(others);
}

void ScriptedFiles::SetPrinterResolutions(PrinterResolutionAnswer answer, std::vector<PrinterResolution> list) {
  resolutionAnswer_ = answer;
  resolutions_ = std::move(list);
}

void ScriptedFiles::Fail(const std::string& message) {
  if (alongside_)
    alongside_->Fail(message);
  else
    std::fprintf(stderr, "scripted files: %s\n", message.c_str());
  // Kept here even when the other presenter has been told, because Clean and Report look at this
  // list.
  failures_.push_back(message);
}

bool ScriptedFiles::Clean() const {
  return failures_.empty() && nextFileAnswer_ == fileAnswers_.size() && nextPageAnswer_ == pageAnswers_.size() &&
         nextPrintAnswer_ == printAnswers_.size();
}

void ScriptedFiles::DropUnusedAnswers() {
  // The answers stay in their queues and only count as used, so answers queued afterwards are the
  // next to be given. Failures already recorded remain.
  nextFileAnswer_ = fileAnswers_.size();
  nextPageAnswer_ = pageAnswers_.size();
  nextPrintAnswer_ = printAnswers_.size();
}

std::string ScriptedFiles::Report() const {
  std::string out;
  for (const auto& f : failures_) out += f + "\n";
  for (size_t i = nextFileAnswer_; i < fileAnswers_.size(); ++i)
    out += "the file dialog answer " +
           (fileAnswers_[i]->cancel_ ? std::string("cancel") : Quote(fileAnswers_[i]->path_)) + " was not used\n";
  if (nextPrintAnswer_ < printAnswers_.size())
    out += std::to_string(printAnswers_.size() - nextPrintAnswer_) + " print dialog answers were not used\n";
  if (nextPageAnswer_ < pageAnswers_.size())
    out += std::to_string(pageAnswers_.size() - nextPageAnswer_) + " page set-up answers were not used\n";
  return out;
}

// A mismatch is recorded without stopping, so one dialog can give several failures, and
// RunFileDialog still goes on to give the queued answer.
void ScriptedFiles::Check(const FileAnswer& a, const FileDialogRequest& r) {
  std::string name = DialogName(r);
  if (a.kind_ && *a.kind_ != r.kind)
    Fail(name + ": expected " +
         (*a.kind_ == kSaveFileDialog ? "a save"
          : *a.kind_ == kFolderDialog ? "a folder"
                                      : "an open") +
         " dialog");
  if (a.prompt_ && *a.prompt_ != r.prompt) Fail(name + ": expected the prompt " + Quote(*a.prompt_));
  if (a.name_ && *a.name_ != r.name)
    Fail(name + ": offers the name " + Quote(r.name) + ", expected " + Quote(*a.name_));
  if (a.folder_ && *a.folder_ != r.folder)
    Fail(name + ": opens in " + Quote(r.folder) + ", expected " + Quote(*a.folder_));
  if (a.filters_) {
    std::vector<std::string> shown;
    for (const auto& f : r.filters) shown.push_back(f.description);
    if (shown != *a.filters_)
      Fail(name + ": offers the filters " + Joined(shown) + ", expected " + Joined(*a.filters_));
  }
  if (a.filterIndex_ && *a.filterIndex_ != r.filterIndex)
    Fail(name + ": shows filter " + std::to_string(r.filterIndex) + ", expected " + std::to_string(*a.filterIndex_));
}

FileDialogAnswer ScriptedFiles::RunFileDialog(const FileDialogRequest& request) {
  FileDialogRecord record;
  record.request = request;
  // The numbering is shared with PageSetup, so the records of both sorts can be put in the order
  // in which they were shown.
  record.sequence = sequence_++;
  FileDialogAnswer answer;
  if (nextFileAnswer_ >= fileAnswers_.size()) {
    record.unexpected = true;
    Fail("unexpected " + DialogName(request) + ": cancelled");
  } else {
    FileAnswer& a = *fileAnswers_[nextFileAnswer_++];
    Check(a, request);
    if (!a.cancel_) {
      std::filesystem::path p(a.path_);
      // Relative paths start from the folder the dialog opens in. The path is then tidied as text
      // only: ../a.txt in /tmp/x becomes /tmp/a.txt, whether or not the file exists.
      if (p.is_relative()) p = std::filesystem::path(request.folder) / p;
      std::string path = p.lexically_normal().string();
      std::string leaf = p.filename().string();
      int16_t filter = a.filter_;
      // Filters count from 1, and 0 means that the answer chose none. With three filters, 4 is a
      // failure, but the dialog continues as if none had been chosen.
      if (filter != 0 && (filter < 1 || size_t(filter) > request.filters.size())) {
        Fail(DialogName(request) + ": there is no filter " + std::to_string(filter));
        filter = 0;
      }
      if (request.kind == kFolderDialog && !IsFolder(path)) {
        Fail(DialogName(request) + ": there is no folder " + Quote(path) + " to choose: cancelled");
      } else if (request.kind == kOpenFileDialog && !IsFile(path)) {
        Fail(DialogName(request) + ": there is no file " + Quote(path) + " to open: cancelled");
      } else if (request.kind == kSaveFileDialog && !IsFolder(p.parent_path().string())) {
        // Saving needs only the folder to exist; the file itself may be new or already there.
        Fail(DialogName(request) + ": there is no folder for " + Quote(path) + ": cancelled");
      } else {
        // A file hidden by the filter in force could not be picked, so the first filter that shows
        // it is taken instead. If the dialog starts on filter 1 and only filter 3 shows the name,
        // the answer reports 3. If no filter shows it, the dialog's own index is returned. A
        // starting index below 1 is treated as 1.
        if (filter == 0 && request.kind == kOpenFileDialog) {
          size_t shown = size_t(std::max<int16_t>(request.filterIndex, 1) - 1);
          if (shown >= request.filters.size() || !FileDialogFilterShows(request.filters[shown], leaf)) {
            for (size_t i = 0; i < request.filters.size(); ++i) {
              if (FileDialogFilterShows(request.filters[i], leaf)) {
                filter = int16_t(i + 1);
                break;
              }
            }
          }
        }
        answer.good = true;
        answer.path = path;
        answer.filterIndex = filter != 0 ? filter : request.filterIndex;
        if (!a.morePaths_.empty() && !request.multiple) {
          Fail(DialogName(request) + ": lets one file be chosen, not " + std::to_string(a.morePaths_.size() + 1) +
               ": cancelled");
          // A fresh answer has good unset, which cancels the whole dialog and drops the paths
          // gathered so far; the loop below then stops at once.
          answer = FileDialogAnswer{};
        }
        for (const std::string& more : a.morePaths_) {
          if (!answer.good) break;
          std::filesystem::path q(more);
          if (q.is_relative()) q = std::filesystem::path(request.folder) / q;
          std::string morePath = q.lexically_normal().string();
          if (!IsFile(morePath)) {
            Fail(DialogName(request) + ": there is no file " + Quote(morePath) + " to open: cancelled");
            answer = FileDialogAnswer{};
          } else {
            answer.morePaths.push_back(morePath);
          }
        }
      }
    }
  }
  // Recorded last, so that the record holds what the program really receives, including a choice
  // turned into a cancel.
  record.answer = answer;
  fileDialogs_.push_back(std::move(record));
  return answer;
}

void ScriptedFiles::DefaultPrinter(TPrint* record) { *record = defaultPrinter_; }

bool ScriptedFiles::HasPrinter(std::string_view name) {
  // An empty name is accepted as well as the default printer's own name.
  if (name.empty() || name == GetPrinterName(defaultPrinter_)) return true;
  return std::find(otherPrinters_.begin(), otherPrinters_.end(), name) != otherPrinters_.end();
}

bool ScriptedFiles::PageSetup(TPrint* record) {
  PageSetupRecord shown;
  shown.shown = *record;
  shown.sequence = sequence_++;
  if (nextPageAnswer_ >= pageAnswers_.size()) {
    shown.unexpected = true;
    Fail("unexpected page set-up: cancelled");
  } else {
    PageAnswer& a = pageAnswers_[nextPageAnswer_++];
    if (a.confirm) {
      // The change is optional; without one the page set-up is confirmed as it was shown.
      // Cancelling leaves the program's record untouched.
      if (a.change) a.change(*record);
      shown.confirmed = true;
    }
  }
  shown.result = *record;
  pageSetups_.push_back(shown);
  return shown.confirmed;
}

bool ScriptedFiles::PrintDialog(TPrint*, std::string_view documentName, PrintChoice* choice) {
  printDialogs_.emplace_back(documentName);
  if (nextPrintAnswer_ >= printAnswers_.size()) {
    Fail("unexpected print dialog: cancelled");
    return false;
  }
  // The choice is copied out of the queue, and on a cancel the caller's choice is not written.
  const std::unique_ptr<PrintChoice>& answer = printAnswers_[nextPrintAnswer_++];
  if (!answer) return false;
  *choice = *answer;
  return true;
}

PrinterResolutionAnswer ScriptedFiles::PrinterResolutions(const TPrint& record, std::vector<PrinterResolution>* list) {
  // Until resolutions have been set, the base class answers. The qualified name matters: a plain
  // call would come back to this method without end.
  if (!resolutionAnswer_) return PrintPresenter::PrinterResolutions(record, list);
  *list = resolutions_;
  return *resolutionAnswer_;
}

// ---- The program's folder ---------------------------------------------------

FixedProgramFolder::FixedProgramFolder(const std::string& folder) {
  // The folder is held by the hook and not by this object, so it stays in force until the
  // destructor sets it again.
  platform_testing_hooks::SetDefaultFileFolder(folder);
}

FixedProgramFolder::~FixedProgramFolder() { platform_testing_hooks::SetDefaultFileFolder(""); }

}  // namespace testing_platform
