/*
 * Routes the utility's menu commands, handed-over documents, dropped files and idle events to the
 * function pointers in one table, gCommands. That table has to be handed in at start-up before
 * commands can do their work; until then its pointers are null, and they are tested before each
 * call. The menu rules read the same table and the type of the front window to decide what is
 * enabled. On quitting, the windows close first, and only if they all agree are the tools and
 * libraries behind them closed.
 */
#include "symbolutility/shell/UtilityShell.h"

#include <string>

#include "kit/DataStream.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Application.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Scrap.h"
#include "platform/ui/TextEdit.h"
#include "schematic/database/files/DocumentTypes.h"
#include "schematic/database/files/SheetFile.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/editor/libraries/LibraryFileDialogs.h"
#include "schematic/editor/windows/SheetWindows.h"
#include "suite/dialogs/AboutPicture.h"
#include "suite/dialogs/CommonDialogs.h"

namespace {
UtilityCommands gCommands;
}  // namespace

void HandUtilityCommands(const UtilityCommands& commands) { gCommands = commands; }
// The reference is to the shell's own table, so a table handed over later shows through it.
const UtilityCommands& UtilityCommandsInUse() { return gCommands; }

namespace {

constexpr int32_t kAboutDialogId = 1040;
constexpr const char* kAboutTitle = "symbolutility Utility";
constexpr const char* kAboutVersion = "Version 3.8.10  for Windows";
constexpr int16_t kDropStatusPosition = 2;

// The open dialog with one type's filter and "All Files".
bool ChooseFileToConvert(const char* description, OSType type, FSSpec* file) {
  FileDialogRequest request;
  request.prompt = "Open";
  // The empty type list belongs to "All Files", so the file chosen need not be of the type asked
  // for.
  request.filters = {{description, {type}}, {kAllFilesDescription, {}}};
  StandardFileReply reply;
  CustomGetFile(request, &reply);
  if (!reply.sfGood) return false;
  *file = reply.sfFile;
  return true;
}

// The Edit commands reach the edit item of the front dialog; what Cut and
// Copy took goes on to the system clipboard.
bool DoUtilityEditMenu(const MenuCommandRecord* record) {
  const uint16_t command = record->command;
  // Undo (301) lies below this range and comes back as not handled.
  if (command < kUtilityCutCommand || command > kUtilityDeleteCommand) return false;
  StandardCommand(record);
  if (command == kUtilityCutCommand || command == kUtilityCopyCommand) {
    // This has to follow StandardCommand, which fills the edit scrap that is passed on. The old
    // clipboard contents are cleared first so that they do not remain beside the new text.
    ZeroScrap();
    if (TEGetScrapLength() > 0) TEToScrap();
  }
  return true;
}

}  // namespace

bool SameLibraryFile(const FSSpec& a, const FSSpec& b) {
  FileIdentity ia, ib;
  // Both lookups must succeed before the numbers are compared, so two missing files do not count
  // as the same file.
  return FSpGetFileIdentity(&a, &ia) == noErr && FSpGetFileIdentity(&b, &ib) == noErr && ia.device == ib.device &&
         ia.inode == ib.inode;
}

bool RefuseLibraryInUse(const FSSpec* file) {
  // Without a libraryHolder entry no file is refused.
  const char* holder = gCommands.libraryHolder ? gCommands.libraryHolder(file) : nullptr;
  if (holder) ShowInfoMessage(holder);
  return holder != nullptr;
}

int16_t FrontUtilityWindowType(WindowRef* front) {
  WindowRef window = FindWindowOfKind(nullptr, kDocumentsAndDialogsKind, 0);
  if (front) *front = window;
  return window ? GetWindowKind(window) : 0;
}

void ShowUtilityAbout() { ShowAboutDialog(kAboutDialogId, kCommonDialogFlags, kAboutTitle, kAboutVersion); }

bool DoUtilityFileMenu(int16_t, uint16_t command) {
  FSSpec file{};
  switch (command) {
    case kUtilityExitCommand:
      return false;
    case kUpdateSchematicCommand:
      if (ChooseFileToConvert("Schematic Files", kSheetDocumentType, &file) && gCommands.updateSchematicFile)
        gCommands.updateSchematicFile(&file);
      return true;
    case kUpdateLibraryCommand:
      if (ChooseLibraryFile(nullptr, &file) && gCommands.updateSymbolLibrary) gCommands.updateSymbolLibrary(&file);
      return true;
    case kAsciiToLibraryCommand:
      if (ChooseFileToConvert("ASCII Files", kAsciiSchematicType, &file) && gCommands.importAsciiLibrary)
        gCommands.importAsciiLibrary(&file);
      return true;
    case kLibraryToAsciiCommand:
      if (gCommands.exportLibraryToAscii) gCommands.exportLibraryToAscii();
      return true;
    case kDeviceMoverCommand:
      if (gCommands.openDeviceMover) gCommands.openDeviceMover();
      return true;
    case kDeviceSorterCommand:
      if (ChooseLibraryFile(nullptr, &file) && gCommands.sortLibraryDevices) gCommands.sortLibraryDevices(&file);
      return true;
    default:
      // Other numbers from 200 to 299 count as handled although nothing is done; 208 alone is
      // passed back.
      return true;
  }
}

// Commands are sorted by number range, and a result of 0 leaves the command to the caller. That
// happens for Exit and for Edit numbers outside 302 to 305; a number in no range is taken and
// ignored. The window parameter is not used: the Sort commands get the front window found here.
uint8_t DispatchUtilityCommand(WindowRef, MenuCommandRecord* record) {
  WindowRef front = nullptr;
  const int16_t type = FrontUtilityWindowType(&front);
  const uint16_t command = record->command;
  if (command == kUtilityAboutCommand) {
    ShowUtilityAbout();
    return 1;
  }
  if (command >= 200 && command <= 299) return DoUtilityFileMenu(type, command) ? 1 : 0;
  if (command >= 300 && command <= 399) return DoUtilityEditMenu(record) ? 1 : 0;
  if (command >= 1100 && command <= 1199) {
    if (gCommands.sortCommand) gCommands.sortCommand(front, command);
    return 1;
  }
  return 1;
}

namespace {

// Whether the room that carries out a File command is there: a command
// without one is offered disabled rather than doing nothing.
bool CommandBuilt(uint16_t c) {
  // Each case names the same table entry that DoUtilityFileMenu calls for the command, so a
  // command added there needs its case here too, or it is offered with nothing behind it.
  switch (c) {
    case kUpdateSchematicCommand:
      return gCommands.updateSchematicFile != nullptr;
    case kUpdateLibraryCommand:
      return gCommands.updateSymbolLibrary != nullptr;
    case kAsciiToLibraryCommand:
      return gCommands.importAsciiLibrary != nullptr;
    case kLibraryToAsciiCommand:
      return gCommands.exportLibraryToAscii != nullptr;
    case kDeviceMoverCommand:
      return gCommands.openDeviceMover != nullptr;
    case kDeviceSorterCommand:
      return gCommands.sortLibraryDevices != nullptr;
    default:
      return true;
  }
}

// A document handed over whose room is still to come.
void SayNotAvailable(const FSSpec* file) {
  ShowInfoMessage("\"" + FSSpecName(*file) + "\" cannot be handled by this version of the utility.");
}

}  // namespace

bool AdjustUtilityMenus(MenuAdjustRecord* r) {
  // Kept between calls, since this runs once for each menu or item. The front window is looked up
  // only when the File menu itself (200) is asked about, and the later answers use that type. The
  // File menu must therefore come before its items and before the Edit menu, or they are judged by
  // an earlier window.
  static int16_t type = 0;
  if (r->command == kUtilityFileMenu) type = FrontUtilityWindowType(nullptr);
  const uint16_t c = r->command;
  if (c == kUtilityFileMenu || c == kUtilityExitCommand) {
    r->enabled = type != kUtilityDialogWindowType;
  } else if (c >= kUpdateSchematicCommand && c <= kDeviceSorterCommand) {
    // Conversions and both tools are off while the Device Mover or the Device Sorter is in front;
    // Exit, handled above, is off only for the first.
    r->enabled = type != kUtilityDialogWindowType && type != kDeviceSorterWindowType && CommandBuilt(c);
  } else if (c == kUtilityEditMenu || (c >= kUtilityCutCommand && c <= kUtilityDeleteCommand)) {
    // The Edit commands act on a dialog's edit item, so they are on only while a window of the
    // dialog type is in front.
    r->enabled = type == kUtilityDialogWindowType;
  } else if (c == kUtilityUndoCommand) {
    r->enabled = 0;
  }
  return true;
}

bool OpenUtilityDocuments(const FSSpec* file) {
  // The extension picks the branch, and each branch returns true, even after an error, because the
  // person has been told or the file passed on. Only a library is opened here, to tell a current
  // one from an old one.
  switch (MapExtensionToFileType(file)) {
    case kSheetDocumentType:
      if (gCommands.updateSchematicFile)
        gCommands.updateSchematicFile(file);
      else
        SayNotAvailable(file);
      return true;
    case kLibraryDocumentType: {
      StreamRef stream = nullptr;
      bool current = false;
      OSErr err = OpenFileStream(file, fsRdPerm, &stream);
      if (!err) {
        err = IsSymbolLibrary(stream, &current);
        // Closed before the file is handed on, so this read stream is not still open when the
        // Sorter or the updater gets to work on it.
        CloseFileStream(stream, false);
      }
      if (err) {
        ReportSchematicFileError(err, *file, "opened");
        return true;
      }
      if (current) {
        if (gCommands.sortLibraryDevices)
          gCommands.sortLibraryDevices(file);
        else
          SayNotAvailable(file);
      } else if (gCommands.updateSymbolLibrary) {
        gCommands.updateSymbolLibrary(file);
      }
      return true;
    }
    default:
      // ASCII files and unknown types both arrive here, so the type is tested again to tell them
      // apart.
      if (MapExtensionToFileType(file) != kAsciiSchematicType)
        ShowInfoMessage(FileErrorText(kErrNotSymbolLibrary, FSSpecPath(*file), "opened",
                                      "It is not a schematic sheet, a symbol library or an ASCII library."));
      else if (gCommands.importAsciiLibrary)
        gCommands.importAsciiLibrary(file);
      else
        SayNotAvailable(file);
      return true;
  }
}

bool ReportPrintingUnsupported(const FSSpec*) {
  ShowInfoMessage("Printing is not supported by this application!");
  return true;
}

bool UpdateDroppedFile(const FSSpec* file, WindowRef window, int32_t, int32_t) {
  if (window != kMainFrameWindow) return false;
  ShowStatusMessage(kDropStatusPosition, "Updating \"" + FSSpecName(*file) + "\"...");
  OSErr err = noErr;
  // Without a classifier the kind is none and no conversion runs. A file that is neither an old
  // sheet nor an old library is likewise left alone, but the drop still counts as handled.
  const OldFileKind kind = gCommands.classifyOldFile ? gCommands.classifyOldFile(file, &err) : OldFileKind::none;
  if (err) {
    ReportSchematicFileError(err, *file, "updated");
  } else if (kind == OldFileKind::oldLibrary) {
    if (gCommands.updateSymbolLibrary) gCommands.updateSymbolLibrary(file);
  } else if (kind == OldFileKind::oldSheet) {
    if (gCommands.updateSchematicFile) gCommands.updateSchematicFile(file);
  }
  // Reached after a failure as well, so the "Updating" text does not stay on the status line.
  ShowStatusMessage(kDropStatusPosition, "");
  return true;
}

bool HandleUtilityEvent(const EventRecord* event) {
  if (event->what == kNullEvent && gCommands.serveDeviceMover) gCommands.serveDeviceMover();
  return true;
}

bool CloseUtilityWindows() {
  // The save question of a window closed now says "before quitting".
  gQuittingSchematic = true;
  const bool closed = CloseAllWindows();
  // Reset before the result is tested: if a window refuses to close, the program goes on and later
  // save questions must not speak of quitting.
  gQuittingSchematic = false;
  // A refusal stops here, with the Device Mover and the Sorter's library still open for further
  // work.
  if (!closed) return false;
  if (gCommands.closeDeviceMover) gCommands.closeDeviceMover();
  if (gCommands.closeSorterLibrary) gCommands.closeSorterLibrary();
  CloseSymbolLibrary();
  return true;
}
