/*
 * Asks for a symbol library file to open or to create. Both choosers fill in a request, run the
 * file dialog and share two steps: StartIn takes the starting folder and filter from the caller's
 * slot, and Finish hands out the chosen file and remembers its place there. A cancelled dialog
 * leaves spec and slot as they were.
 */
#include "schematic/editor/libraries/LibraryFileDialogs.h"

#include "platform/ui/FileDialogs.h"
#include "schematic/database/library/SymbolLibrary.h"

namespace {

constexpr const char* kLibraryFilesDescription = "Library Files";

// The request's starting folder and filter from the slot.
void StartIn(const DialogLocation* slot, FileDialogRequest* request) {
  // The slot is optional; without one the request keeps its own defaults.
  if (!slot) return;
  FSSpec remembered{};
  int16_t filter = 1;
  RecallLocation(slot, &remembered, &filter);
  request->folder = remembered.folder;
  request->filterIndex = filter;
}

bool Finish(DialogLocation* slot, const StandardFileReply& reply, FSSpec* spec) {
  if (!reply.sfGood) return false;
  *spec = reply.sfFile;
  if (slot) RememberLocation(slot, &reply.sfFile, reply.sfFilterIndex);
  return true;
}

}  // namespace

void RegisterSymbolLibraryFileType() { RegisterFileType(kSymbolLibraryFileType, ".SLB", kLibraryFilesDescription); }

bool ChooseLibraryFile(DialogLocation* slot, FSSpec* spec) {
  FileDialogRequest request;
  request.prompt = "Open Library";
  request.filters = {{kLibraryFilesDescription, {kSymbolLibraryFileType}}, {kAllFilesDescription, {}}};
  StartIn(slot, &request);
  StandardFileReply reply;
  CustomGetFile(request, &reply);
  return Finish(slot, reply, spec);
}

bool ChooseNewLibraryFile(DialogLocation* slot, FSSpec* spec) {
  FileDialogRequest request;
  request.prompt = "Create Library:";
  request.filters = {{kLibraryFilesDescription, {kSymbolLibraryFileType}}};
  StartIn(slot, &request);
  // The slot may hold filter 2, "all files", from ChooseLibraryFile; this dialog has only one.
  request.filterIndex = 1;
  // The caller's spec gives the suggested name, length byte first, so it must be filled in
  // beforehand.
  request.name = std::string(reinterpret_cast<const char*>(spec->name + 1), spec->name[0]);
  StandardFileReply reply;
  CustomPutFile(request, &reply);
  return Finish(slot, reply, spec);
}
