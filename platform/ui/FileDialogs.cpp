/*
 * Runs the open, save and folder dialogs as a pipeline: an entry point builds a request,
 * CompleteFileDialogRequest fills its gaps, the presenter in place answers it, and
 * MakeStandardFileReply checks that answer against the file system. Two pieces of process-wide
 * state sit behind this. The type table turns types into extensions for filters and names back
 * into types, so it must be filled before the dialogs that rely on it. The remembered folder is
 * where a request without a usable folder starts, and a good reply moves it while a cancelled one
 * leaves it alone.
 */
#include "platform/ui/FileDialogs.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "platform/core/Strings.h"

namespace {

// One entry per type. The extension is either empty or starts with a dot, which RegisterFileType
// ensures and the matching relies on.
struct FileTypeEntry {
  OSType type;
  std::string extension;  // with its dot
  std::string description;
};

std::vector<FileTypeEntry>& TypeTable() {
  // Built on first use, so a static initializer in another source file can register types before
  // this file's globals exist.
  static std::vector<FileTypeEntry> table;
  return table;
}

// The result points into the table's vector: use it at once, since a later registration or
// clearing can leave it dangling.
const FileTypeEntry* EntryOf(OSType type) {
  for (const auto& e : TypeTable())
    if (e.type == type) return &e;
  return nullptr;
}

// A name has a type's extension only with something before it: ".SCM" alone is
// no sheet.
bool HasExtension(std::string_view name, std::string_view extension) {
  // Without the test for an empty extension, a type that has none would match every name.
  return !extension.empty() && name.size() > extension.size() && EndsWithNoCase(name, extension);
}

// Reads the bytes from the highest down and trims trailing spaces: 0x41420120 gives 'A', 'B', '?'
// and a space, so "AB?".
std::string FourCharText(OSType type) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8) {
    char c = char((type >> shift) & 0xFF);
    s += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string CurrentFolder() {
  // The error_code form does not throw when the current folder has been deleted; "/" then stands
  // in.
  std::error_code ec;
  std::filesystem::path p = std::filesystem::current_path(ec);
  return ec ? std::string("/") : p.string();
}

// An absolute, lexically clean path without a trailing separator.
std::string CleanPath(const std::string& path, const std::string& base) {
  // With base "/x/a", "../b/" becomes "/x/a/../b/", then "/x/b". An empty path gives the base
  // itself. The cleaning works on the text alone and does not follow links.
  std::filesystem::path p(path);
  if (p.is_relative()) p = std::filesystem::path(base) / p;
  std::string s = p.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string gStandardFileFolder;

class HeadlessFileDialogs final : public FileDialogPresenter {
 public:
  FileDialogAnswer RunFileDialog(const FileDialogRequest& request) override {
    std::fprintf(stderr, "file dialog \"%s\" shown with no presenter: cancelled\n", request.prompt.c_str());
    // A default answer has good false, which MakeStandardFileReply turns into a cancelled reply.
    return {};
  }
};

HeadlessFileDialogs gHeadlessFileDialogs;
// Not owned: whoever sets a presenter keeps it alive while it is in place. Null selects the
// headless one.
FileDialogPresenter* gFileDialogPresenter = nullptr;

}  // namespace

// ---- Types and extensions ---------------------------------------------------

void RegisterFileType(OSType type, std::string_view extension, std::string_view description) {
  std::string ext(extension);
  // "QBD" is stored as ".QBD". An empty extension stays empty: such a type has a description but
  // matches no name.
  if (!ext.empty() && ext.front() != '.') ext.insert(ext.begin(), '.');
  // A known type is changed where it stands, so it keeps its precedence over later types that
  // share its extension.
  for (auto& e : TypeTable()) {
    if (e.type == type) {
      e.extension = ext;
      e.description = std::string(description);
      return;
    }
  }
  TypeTable().push_back(FileTypeEntry{type, ext, std::string(description)});
}

void ClearFileTypes() { TypeTable().clear(); }

std::string FileTypeExtension(OSType type) {
  const FileTypeEntry* e = EntryOf(type);
  return e ? e->extension : std::string();
}

std::string FileTypeDescription(OSType type) {
  const FileTypeEntry* e = EntryOf(type);
  // A type registered with an empty description also falls back to its characters.
  return e && !e->description.empty() ? e->description : FourCharText(type);
}

// Table order decides, and any matching ending counts: ".GZ" registered before ".TAR.GZ" claims
// "a.tar.gz".
OSType FileTypeOfName(std::string_view name) {
  for (const auto& e : TypeTable())
    if (HasExtension(name, e.extension)) return e.type;
  return 0;
}

// Not the same as comparing with FileTypeOfName: when two types share an extension, a name has
// both, though only the first registered is returned there.
bool FileNameHasType(std::string_view name, OSType type) {
  const FileTypeEntry* e = EntryOf(type);
  return e && HasExtension(name, e->extension);
}

std::string FileDialogNameFilter(const FileDialogFilter& filter) {
  std::vector<std::string> patterns;
  for (OSType type : filter.types) {
    std::string ext = FileTypeExtension(type);
    if (ext.empty()) continue;
    std::string pattern = "*" + ext;
    // Types sharing an extension give one pattern: extensions .QBD, .SCM and .QBD end as "(*.QBD
    // *.SCM)". The comparison is exact, so ".qbd" would be listed beside ".QBD".
    if (std::find(patterns.begin(), patterns.end(), pattern) == patterns.end()) patterns.push_back(std::move(pattern));
  }
  // No type with an extension (or none at all): the filter shows every file.
  if (patterns.empty()) patterns.push_back("*");
  std::string text = filter.description;
  text += " (";
  for (size_t i = 0; i < patterns.size(); ++i) {
    if (i > 0) text += ' ';
    text += patterns[i];
  }
  text += ')';
  return text;
}

bool FileDialogFilterShows(const FileDialogFilter& filter, std::string_view name) {
  bool anyExtension = false;
  for (OSType type : filter.types) {
    if (FileTypeExtension(type).empty()) continue;
    anyExtension = true;
    if (FileNameHasType(name, type)) return true;
  }
  // Types without an extension cannot narrow the list. If no type has one, every name shows, in
  // step with the "*" of FileDialogNameFilter.
  return !anyExtension;
}

// ---- Requests and replies ---------------------------------------------------

std::string GetStandardFileFolder() {
  // Checked at each call because the folder may have been removed since it was remembered.
  if (IsFolder(gStandardFileFolder)) return gStandardFileFolder;
  return CurrentFolder();
}

void SetStandardFileFolder(std::string_view folder) {
  // Made absolute now, so a later change of the current folder does not shift it. Whether it
  // exists is left to GetStandardFileFolder.
  gStandardFileFolder = CleanPath(std::string(folder), CurrentFolder());
}

FileDialogRequest CompleteFileDialogRequest(FileDialogRequest request) {
  if (request.filters.empty()) request.filters.push_back({kAllFilesDescription, {}});
  // With two filters, 0 and 3 both become 1. Testing for values below 1 first keeps a negative
  // index out of the unsigned comparison.
  if (request.filterIndex < 1 || size_t(request.filterIndex) > request.filters.size()) request.filterIndex = 1;
  std::string folder;
  // CleanPath would turn "" into the current folder and so bypass the remembered one; an empty
  // string fails IsFolder instead.
  if (!request.folder.empty()) folder = CleanPath(request.folder, CurrentFolder());
  request.folder = IsFolder(folder) ? folder : GetStandardFileFolder();
  return request;
}

// Expects a completed request. Each early return hands back a reply with sfGood still 0, so a
// rejected answer looks like a cancelled dialog.
StandardFileReply MakeStandardFileReply(const FileDialogRequest& request, const FileDialogAnswer& answer) {
  StandardFileReply reply;
  if (!answer.good || answer.path.empty()) return reply;
  int16_t filterIndex = request.filterIndex;
  if (answer.filterIndex >= 1 && size_t(answer.filterIndex) <= request.filters.size()) filterIndex = answer.filterIndex;

  // A relative answer counts from the folder the dialog showed, not from the process's current
  // folder.
  std::string path = CleanPath(answer.path, request.folder);
  if (request.kind == kFolderDialog) {
    FSSpec folder;
    if (!IsFolder(path) || FSMakeFSSpecFromPath(path, &folder) != noErr || folder.name[0] == 0) return reply;
    reply.sfGood = 1;
    reply.sfType = kFolderType;
    reply.sfFilterIndex = filterIndex;
    reply.sfFile = folder;
    reply.sfFile.fileType = kFolderType;
    return reply;
  }
  size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  // The extension goes on before the file is looked up, so sfReplacing concerns the final name.
  // With ".QBD" as the first type's extension, "Report" becomes "Report.QBD", while "Report.v2"
  // has a dot and stays.
  if (request.kind == kSaveFileDialog && !name.empty() && name.find('.') == std::string::npos &&
      size_t(filterIndex) <= request.filters.size() && filterIndex >= 1) {
    const auto& types = request.filters[size_t(filterIndex - 1)].types;
    if (!types.empty()) path += FileTypeExtension(types.front());
  }

  FSSpec spec;
  if (FSMakeFSSpecFromPath(path, &spec) != noErr || spec.name[0] == 0) return reply;
  struct stat st;
  bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && S_ISDIR(st.st_mode)) return reply;  // a folder is not a file to open or save
  if (request.kind == kOpenFileDialog && !exists) return reply;
  // The file to save may be new, but the folder that will hold it must exist.
  if (request.kind == kSaveFileDialog && !IsFolder(spec.folder)) return reply;

  reply.sfGood = 1;
  reply.sfReplacing = request.kind == kSaveFileDialog && exists;
  // Taken from the final name, not from the filter: a name typed with another type's extension
  // gets that type.
  reply.sfType = FileTypeOfName(FSSpecName(spec));
  reply.sfFilterIndex = filterIndex;
  reply.sfFile = spec;
  return reply;
}

namespace {

// Overrides the caller's kind and multiple. The completed request must also go to
// MakeStandardFileReply, since a relative answer refers to its folder. The reply pointer must not
// be null.
void RunStandardFileDialog(FileDialogRequest request, FileDialogKind kind, StandardFileReply* reply) {
  request.kind = kind;
  request.multiple = false;  // one reply: one file
  request = CompleteFileDialogRequest(std::move(request));
  FileDialogAnswer answer = GetFileDialogPresenter()->RunFileDialog(request);
  *reply = MakeStandardFileReply(request, answer);
  if (!reply->sfGood) return;
  if (kind == kFolderDialog)  // the next dialog looks inside the folder chosen
    SetStandardFileFolder((std::filesystem::path(reply->sfFile.folder) / FSSpecName(reply->sfFile)).string());
  else
    SetStandardFileFolder(reply->sfFile.folder);
}

}  // namespace

void StandardGetFile(std::string_view prompt, int16_t numTypes, const OSType* typeList, StandardFileReply* reply) {
  FileDialogRequest request;
  request.prompt = std::string(prompt);
  if (numTypes > 0 && typeList) {
    FileDialogFilter filter;
    for (int16_t i = 0; i < numTypes; ++i) {
      // A type listed twice would otherwise have its description repeated in the filter's text.
      if (std::find(filter.types.begin(), filter.types.end(), typeList[i]) != filter.types.end()) continue;
      filter.types.push_back(typeList[i]);
      if (!filter.description.empty()) filter.description += ", ";
      filter.description += FileTypeDescription(typeList[i]);
    }
    request.filters.push_back(std::move(filter));
  }
  RunStandardFileDialog(std::move(request), kOpenFileDialog, reply);
}

// Sets no filter, so completion adds the one for all files. That one has no types, so a name
// without a dot is kept as typed.
void StandardPutFile(std::string_view prompt, std::string_view defaultName, StandardFileReply* reply) {
  FileDialogRequest request;
  request.prompt = std::string(prompt);
  request.name = std::string(defaultName);
  RunStandardFileDialog(std::move(request), kSaveFileDialog, reply);
}

void StandardGetFolder(std::string_view prompt, std::string_view startFolder, StandardFileReply* reply) {
  RunStandardFileDialog(FileDialogRequest{.prompt = std::string(prompt), .folder = std::string(startFolder)},
                        kFolderDialog, reply);
}

void CustomGetFile(const FileDialogRequest& request, StandardFileReply* reply) {
  RunStandardFileDialog(request, kOpenFileDialog, reply);
}

std::vector<StandardFileReply> CustomGetFiles(FileDialogRequest request) {
  request.kind = kOpenFileDialog;
  request.multiple = true;
  request = CompleteFileDialogRequest(std::move(request));
  FileDialogAnswer answer = GetFileDialogPresenter()->RunFileDialog(request);
  std::vector<StandardFileReply> replies;
  if (!answer.good) return replies;
  std::vector<std::string> paths{answer.path};
  paths.insert(paths.end(), answer.morePaths.begin(), answer.morePaths.end());
  for (const std::string& path : paths) {
    // Each path is checked as an answer of its own, sharing the filter index, so one bad path
    // drops only itself.
    FileDialogAnswer one = answer;
    one.path = path;
    StandardFileReply reply = MakeStandardFileReply(request, one);
    if (reply.sfGood) replies.push_back(reply);
  }
  // The files come from one folder, so the first good reply is enough to remember it.
  if (!replies.empty()) SetStandardFileFolder(replies.front().sfFile.folder);
  return replies;
}

void CustomPutFile(const FileDialogRequest& request, StandardFileReply* reply) {
  RunStandardFileDialog(request, kSaveFileDialog, reply);
}

// ---- The presenter of file dialogs ------------------------------------------

FileDialogPresenter::~FileDialogPresenter() = default;

FileDialogPresenter* GetFileDialogPresenter() {
  return gFileDialogPresenter ? gFileDialogPresenter : &gHeadlessFileDialogs;
}

FileDialogPresenter* SetFileDialogPresenter(FileDialogPresenter* presenter) {
  // May be null, meaning the headless presenter was in use; passing the result back later restores
  // that state.
  FileDialogPresenter* previous = gFileDialogPresenter;
  gFileDialogPresenter = presenter;
  return previous;
}
