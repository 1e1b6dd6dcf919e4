/*
 * Starts the packager and turns menu commands, files handed over by the system and quit requests
 * into work on documents. PackagerMain sets up memory, InitPackager installs the handlers, and
 * commands then arrive through DispatchPackagerCommand. A document to be shown is put in the open
 * list and made gCurrentDocument, which Save, Revert and Close act on. Exit and the quit hook both
 * go through CloseAllPackageDocuments, so a cancelled save question stops either.
 */
#include "packager/app/PackagerApp.h"

#include "kit/FailureFrames.h"
#include "packager/file/PackagingFile.h"
#include "packager/shell/PackagerShell.h"
#include "packager/text/PackageText.h"
#include "packager/windows/PackageListWindow.h"
#include "packager/windows/PackageWindow.h"
#include "platform/core/Memory.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Application.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Windows.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "suite/dialogs/AboutPicture.h"

namespace packager {
namespace {

constexpr int32_t kApplicationZoneSize = 18432;
constexpr int32_t kApplicationMasters = 256;
constexpr int32_t kApplicationPageSize = 65536;
constexpr int16_t kFailureFrameDepth = 16;
constexpr int16_t kMenuBarId = 1;
constexpr const char* kPackagerProgram = "packager";
constexpr OSType kTextFileType = FourCC("TXT ");
constexpr OSType kPkgFileType = FourCC("PKG ");

int16_t ShowPackagerAbout(DialogRef dialog, const DialogMessage* message) {
  switch (message->kind) {
    case kDialogInit:
      SetDialogItemText(dialog, 3, "Version 3.8.4");
      return 0;
    case kDialogUpdate:
      DrawAboutLogo(dialog);
      return 0;
    case kDialogClick:
    case kDialogItemHit:
      EndDialogWithItem(dialog, 1);
      return 1;
    default:
      return 0;
  }
}

void ShowDroppedPackage(const std::string& name) {
  ShowInfoMessage("The package \"" + name +
                  "\" has no component section, or no name or designator prefix, and is left out of the file.");
}

PackageDocument* CurrentDocument() { return gCurrentDocument; }

// Closes row windows, then documents with their save questions, then the windows left over. A
// refusal returns false at once, but what is closed by then stays closed.
bool PackagerQuitHook() {
  // The search starts afresh after each close. A window still valid after the request ends the
  // loop, which would otherwise find it again without end.
  for (WindowRef w = FindWindowOfKind(nullptr, kRowWindowKind, 0); w; w = FindWindowOfKind(nullptr, kRowWindowKind, 0))
    if (!RequestWindowClose(w) || IsValidWindow(w)) return false;
  if (!CloseAllPackageDocuments()) return false;
  return CloseAllWindows();
}

// Returns true even when the file could not be opened, as ChooseAndOpenPackageFile has reported
// that itself.
bool OpenPackagerDocuments(const FSSpec* file) {
  ChooseAndOpenPackageFile(file, true);
  return true;
}

bool QuitFromSystem() {
  SendCommand(FrontWindow(), kExitCommand, 0);
  return true;
}

void RegisterPackagerFileTypes() {
  RegisterFileType(kPackagingFileType, "QPK", "Packaging Files");
  RegisterFileType(kPkgFileType, "PKG", "Package Files");
  RegisterFileType(kTextFileType, "TXT", "Text Files");
}

// The text flag picks the filter for saving only, and the result is written only when a file was
// chosen.
bool ChooseFile(bool save, const std::string& prompt, const std::string& name, bool text, FSSpec* out) {
  FileDialogRequest request;
  request.prompt = prompt;
  request.name = name;
  if (save) {
    request.filters = {text ? FileDialogFilter{"Text Files", {kTextFileType}}
                            : FileDialogFilter{"Packaging Files", {kPackagingFileType}}};
  } else {
    request.filters = {{"Package Files (*.qpk, *.pkg)", {kPackagingFileType, kPkgFileType}},
                       {"Text Files", {kTextFileType}},
                       {kAllFilesDescription, {}}};
  }
  StandardFileReply reply;
  if (save)
    CustomPutFile(request, &reply);
  else
    CustomGetFile(request, &reply);
  if (!reply.sfGood) return false;
  *out = reply.sfFile;
  return true;
}

bool SameFile(const FSSpec& a, const FSSpec& b) { return FSSpecPath(a) == FSSpecPath(b); }

}  // namespace

// Writes the empty file at once and opens it from disk. With openWindow false the document is
// neither listed nor current, so the caller has to keep track of it.
PackageDocument* CreatePackageFile(const std::string& prompt, const std::string& defaultName, bool openWindow,
                                   const FSSpec* source) {
  FSSpec spec;
  if (!ChooseFile(true, prompt.empty() ? "Create new file:" : prompt, defaultName, false, &spec)) return nullptr;
  if (source && SameFile(*source, spec)) {
    ShowInfoMessage("\"" + FSSpecPath(spec) + "\": You cannot replace the original file!");
    return nullptr;
  }
  // A document open on this place would go on reading a file about to be replaced, so it is closed
  // first, without a save question.
  if (PackageDocument* open = FindOpenDocument(&spec)) ClosePackageDocument(open, true);
  PackageDocument* document = nullptr;
  OSErr err = CreatePackageDocument(&spec, &document);
  if (err) {
    ReportPackagerError(err, spec, "created");
    return nullptr;
  }
  if (openWindow) {
    AddOpenDocument(document);
    gCurrentDocument = document;
    OpenPackageListWindow(document);
  }
  return document;
}

// Looks among the open documents first, so opening a file again brings up the same document with
// its changes. A failure or cancel returns before anything is listed.
void ChooseAndOpenPackageFile(const FSSpec* file, bool handedOver) {
  FSSpec spec;
  if (file)
    spec = *file;
  else if (!ChooseFile(false, "Open", "", false, &spec))
    return;
  PackageDocument* document = FindOpenDocument(&spec);
  if (!document) {
    OSErr err = OpenPackageDocument(&spec, &document);
    if (err == kErrNotRecordFile) {
      // A file handed over is not converted; it is not refused without a word.
      if (handedOver) {
        ReportPackagerError(err, spec, "opened");
        return;
      }
      // A text file: converted into a new packaging file, written only once
      // the whole text was read.
      FSSpec target;
      if (!ChooseFile(true, "Convert to package file:", ReplaceExtension(FSSpecName(spec), "qpk"), false, &target))
        return;
      if (SameFile(target, spec)) {
        ShowInfoMessage("\"" + FSSpecPath(spec) + "\": You cannot replace the original file!");
        return;
      }
      if (PackageDocument* open = FindOpenDocument(&target)) ClosePackageDocument(open, true);
      // No file is open behind this document: the import fills its entries in memory.
      document = NewUnsavedPackageDocument(&target);
      if (!document) {
        gOperationAborted = true;
        ReportInsufficientMemory();
        return;
      }
      if (!ImportPackageText(&spec, document)) {
        DisposePackageDocument(document);
        return;
      }
    } else if (err) {
      if (err == kErrNoMemory)
        ReportInsufficientMemory();
      else
        ReportPackagerError(err, spec, "opened");
      return;
    }
  }
  AddOpenDocument(document);
  gCurrentDocument = document;
  OpenPackageListWindow(document);
}

// The answer is 1 for save, 2 for cancel and 3 for discard. A cancel changes nothing; after a
// failed save the document stays open, but its package windows are already closed. After true the
// pointer is dead.
bool ClosePackageDocument(PackageDocument* document, bool discard) {
  int16_t answer = 3;  // Discard
  if (!discard && DocumentHasChanges(document)) answer = AskSaveChanges(DocumentFileName(document));
  if (answer == 2) return false;
  // Windows go while their entries still exist. When saving, each is committed just before its
  // close, because closing discards what was not committed.
  for (PackageListEntry* e = document->firstEntry; e; e = e->next) {
    if (answer == 1) CommitEntryWindow(e);
    CloseEntryWindow(e);
  }
  if (answer == 1 && SavePackageFile(document, ShowDroppedPackage) != noErr) return false;
  RemoveOpenDocument(document);
  ClosePackageListWindow(document);
  DisposePackageDocument(document);
  // RemoveOpenDocument clears gCurrentDocument if it was this one; the first remaining document
  // then takes over.
  if (!gCurrentDocument) gCurrentDocument = gFirstDocument;
  return true;
}

// Each successful close unlinks the head of the list, so the loop takes the head again.
bool CloseAllPackageDocuments() {
  while (gFirstDocument)
    if (!ClosePackageDocument(gFirstDocument, false)) return false;
  return true;
}

void SavePackageDocument(bool asText) {
  PackageDocument* document = CurrentDocument();
  if (!document) return;
  if (!asText) {
    SetCursorByID(kWatchCursor);
    SavePackageFile(document, ShowDroppedPackage);
    RedrawPackageList(document);
    SetCursorByID(kArrowCursor);
    return;
  }
  FSSpec spec;
  if (!ChooseFile(true, "Save text as:", ReplaceExtension(DocumentFileName(document), "TXT"), true, &spec)) return;
  if (SameFile(spec, document->spec)) {
    ShowInfoMessage("\"" + FSSpecPath(spec) + "\": You cannot replace the original file.");
    return;
  }
  // The test above has ruled out the current document, so this cannot free the one about to be
  // written.
  if (PackageDocument* other = FindOpenDocument(&spec)) ClosePackageDocument(other, true);
  OSErr err = WritePackageTextFile(document, &spec);
  ReportPackagerError(err, spec, "written");
}

bool DoPackagerFileMenu(uint16_t command) {
  gQuitting = false;
  switch (command) {
    case kNewFileCommand:
      CreatePackageFile("Create new file:", "Untitled.qpk", true, nullptr);
      return true;
    case kOpenFileCommand:
      ChooseAndOpenPackageFile(nullptr, false);
      return true;
    case kSaveFileCommand:
      SavePackageDocument(false);
      return true;
    case kSaveAsTextCommand:
      SavePackageDocument(true);
      return true;
    case kExitCommand:
      gQuitting = true;
      // The result is turned round: a cancelled close returns true, which marks Exit as dealt
      // with, while false after the last document is closed reports the command as unhandled.
      return !CloseAllPackageDocuments();
    case kRevertFileCommand: {
      PackageDocument* document = CurrentDocument();
      if (!document || !ConfirmDiscardChanges(DocumentFileName(document))) return true;
      SetCursorByID(kWatchCursor);
      OSErr err = RevertPackageFile(document);
      if (err) ReportPackagerError(err, document->spec, "opened");
      RedrawPackageList(document);
      // Memory ran out while reloading, so the list is incomplete. Closing without saving keeps
      // the shortened list from replacing the file.
      if (gOperationAborted) {
        ReportInsufficientMemory();
        ClosePackageDocument(document, true);
      }
      return true;
    }
    case kCloseFileCommand: {
      PackageDocument* document = CurrentDocument();
      WindowRef front = FrontWindow();
      // The document closes only when a package list window is in front; otherwise the command is
      // reported as unhandled.
      if (document && front && GetWindowKind(front) == kPackageListWindowKind) {
        ClosePackageDocument(document, false);
        return true;
      }
      return false;
    }
    default:
      return false;
  }
}

// Commands 200 to 299 go to the File menu and 501 to 599 pick a window counted from 1, so 503
// selects entry 3. A number without a window still counts as handled.
uint8_t DispatchPackagerCommand(WindowRef, MenuCommandRecord* record) {
  uint16_t command = record->command;
  if (command == kAboutCommand) {
    RunModalDialog(kAboutDialogId, 258, ShowPackagerAbout, nullptr);
    return 1;
  }
  if (command >= 200 && command <= 299) return DoPackagerFileMenu(command) ? 1 : 0;
  if (command > 500 && command <= 599) {
    if (WindowRef w = WindowMenuEntry(command - 500)) SelectWindow(w);
    return 1;
  }
  return 0;
}

// A failed instance check ends the program before anything is set up. The memory manager comes
// before InitPackager, and the clipboards are freed once the event loop has ended.
int PackagerMain() {
  if (!SingleInstanceCheck(kPackagerProgram)) return 0;
  InitMemoryManager(kApplicationZoneSize, kApplicationMasters);
  MemPoolSetPageSize(gApplicationZone, kApplicationPageSize);
  InitPackager();
  RunApplication();
  DisposePackagerClipboards();
  return 0;
}

void InstallPackagerHooks() {
  InstallPackageWindowHooks();
  HandIndexProgress(ShowIndexProgress);
}

std::vector<HookRecordInfo> PackagerHookRecords() { return SchematicDatabaseLibraryHookRecords(); }

void InitPackager() {
  gOperationAborted = false;
  InitFailureFrames(kFailureFrameDepth);
  InitApplication(kPackagerAppName, kMenuBarId);
  GetApplicationBlock()->quitHook = PackagerQuitHook;
  SetMenuAdjustHook(nullptr, AdjustPackagerMenus);
  SetCommandHandler(DispatchPackagerCommand);
  SetAppEventHandlers(nullptr, OpenPackagerDocuments, nullptr, QuitFromSystem, nullptr);
  RegisterPackagerFileTypes();
  InstallPackagerHooks();
  gFindSettings = FindSettings{};
  gQuitting = false;
}

}  // namespace packager
