// The standard open and save dialogs, and the table that maps four-character
// file types to file-name extensions.
//
// File types are not stored on disk: a file's type is its extension, looked up
// in the table that each program fills at start-up (RegisterFileType). Matching
// ignores case, since the files are often made on systems that do.
//
// The dialogs are a model with a thin view, as the other dialogs are: the model
// completes the request (starting folder, filters), hands it to the file-dialog
// presenter in place (the Qt view in platform/qt, the scripted answers of
// platform/testing) and turns the answer into a StandardFileReply. Until a
// presenter is set, every file dialog is cancelled, with a note on stderr.
//
// Texts (prompts, filter descriptions) are Windows-1252 bytes, as stored
// strings are; file names and paths are the file system's bytes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Types.h"

// ---- Types and extensions ---------------------------------------------------

// Adds a type to the program's table, or changes its entry. The extension is
// given with its dot (".QBD"; one is added when missing); the description
// names the type's files in filters ("Lamina Files"). Several types may share
// an extension; the first registered is the type of such files.
void RegisterFileType(OSType type, std::string_view extension, std::string_view description);
// Empties the table (tests, and a program that registers its own from scratch).
void ClearFileTypes();

// The extension of a type with its dot, or "" for a type not in the table.
std::string FileTypeExtension(OSType type);
// The description of a type; for a type not in the table, its four characters.
std::string FileTypeDescription(OSType type);
// The type of a file name by its extension (any case); 0 when none matches.
OSType FileTypeOfName(std::string_view name);
// Whether the name ends with the type's extension, in any case. A type not in
// the table matches no name.
bool FileNameHasType(std::string_view name, OSType type);

// ---- Requests and replies ---------------------------------------------------

enum FileDialogKind : uint8_t { kOpenFileDialog = 1, kSaveFileDialog = 2, kFolderDialog = 3 };

// The type a folder chooser's reply carries.
constexpr OSType kFolderType = FourCC("Fldr");

// One entry of the dialog's file-type choice. No types: every file.
struct FileDialogFilter {
  std::string description;  // Windows-1252, "Lamina Files"
  std::vector<OSType> types;
};

// What a file dialog shows. The calls below complete it before the presenter
// sees it: there is at least one filter, filterIndex lies within them, and the
// folder is an existing folder's absolute path. A folder chooser shows folders
// only; its filters and name mean nothing.
struct FileDialogRequest {
  FileDialogKind kind = kOpenFileDialog;  // set by the call
  std::string prompt;                     // Windows-1252: the dialog's title
  std::vector<FileDialogFilter> filters;
  int16_t filterIndex = 1;  // the filter chosen at first, from 1
  // The folder it opens in; "", or a folder that no longer exists, gives the
  // folder of the last file dialog (at first the current folder).
  std::string folder;
  // Save: the name offered. Open: a name to preselect, or "".
  std::string name;
  // Open: the person may choose several files of one folder at once.
  bool multiple = false;
};

// What a person answered. The path is the chosen file's, absolute or relative
// to the request's folder.
struct FileDialogAnswer {
  bool good = false;
  std::string path;
  int16_t filterIndex = 0;  // the filter in use at the choice, from 1; 0: as asked
  // A multiple-choice open: the files chosen after the first, in order.
  std::vector<std::string> morePaths;
};

struct StandardFileReply {
  Boolean sfGood = 0;         // a file was chosen
  Boolean sfReplacing = 0;    // save: a file of that name exists already
  OSType sfType = 0;          // the chosen file's type by its extension; 0 when none matches
  int16_t sfFilterIndex = 0;  // the filter in use at the choice, from 1
  FSSpec sfFile{};            // the chosen file; its folder is the folder chosen
};

// The text of the filter that shows every file.
inline constexpr const char* kAllFilesDescription = "All Files";

// The open dialog with one filter of the given types; numTypes below 1 (or no
// list) shows every file.
void StandardGetFile(std::string_view prompt, int16_t numTypes, const OSType* typeList, StandardFileReply* reply);
// The save dialog offering a name, with every file shown.
void StandardPutFile(std::string_view prompt, std::string_view defaultName, StandardFileReply* reply);

// The open dialog with the request's filters, folder and preselected name.
void CustomGetFile(const FileDialogRequest& request, StandardFileReply* reply);
// The same dialog letting the person choose several files: one reply a file
// chosen, in the order chosen (none when cancelled). A chosen path that is no
// file to open is left out.
std::vector<StandardFileReply> CustomGetFiles(FileDialogRequest request);
// The save dialog with the request's filters, folder and name. A name chosen
// without any dot gets the extension of the chosen filter's first type (as the
// Qt view's default suffix does); sfReplacing says whether the file exists.
void CustomPutFile(const FileDialogRequest& request, StandardFileReply* reply);

// The folder chooser: the person picks an existing folder, starting in
// startFolder ("", or a folder that is not there: as file dialogs start). The
// reply's file is the folder itself (sfFile.folder its parent, sfFile.name its
// name) with the type kFolderType; a folder without a name (the root) cannot
// be chosen.
void StandardGetFolder(std::string_view prompt, std::string_view startFolder, StandardFileReply* reply);

// The folder that dialogs without one of their own open in: the folder of the
// last file chosen (or the folder chosen), at first the current folder.
std::string GetStandardFileFolder();
void SetStandardFileFolder(std::string_view folder);

// The request as the presenter receives it (exposed for the views and tests).
FileDialogRequest CompleteFileDialogRequest(FileDialogRequest request);
// The reply for an answer to a completed request.
StandardFileReply MakeStandardFileReply(const FileDialogRequest& request, const FileDialogAnswer& answer);

// The Qt name filter of one filter: "Lamina Files (*.QBD)"; "(*)" for all files.
std::string FileDialogNameFilter(const FileDialogFilter& filter);
// Whether the filter shows a file of this name (as its name filter does).
bool FileDialogFilterShows(const FileDialogFilter& filter, std::string_view name);

// ---- The presenter of file dialogs ------------------------------------------

class FileDialogPresenter {
 public:
  virtual ~FileDialogPresenter();
  // Shows the completed request modally and returns what the person chose.
  virtual FileDialogAnswer RunFileDialog(const FileDialogRequest& request) = 0;
};

// The file-dialog presenter in use; never null (see above).
FileDialogPresenter* GetFileDialogPresenter();
// Puts one in place (nullptr: the headless one); returns the one before.
FileDialogPresenter* SetFileDialogPresenter(FileDialogPresenter* presenter);
