#include "board/database/files/DocumentHandlers.h"

#include <string>

#include "board/database/connectivity/NetCheck.h"
#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/ShellHooks.h"
#include "platform/core/Strings.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Menus.h"

namespace {

// The file's type name, upper-cased: the four characters of its registered
// type without trailing blanks, else its extension.
std::string UpperTypeName(const FSSpec* spec) {
  std::string name = FSSpecName(*spec);
  std::string type;
  if (OSType t = FileTypeOfName(name)) {
    for (int shift = 24; shift >= 0; shift -= 8) type += char((t >> shift) & 0xFF);
    while (!type.empty() && type.back() == ' ') type.pop_back();
  } else if (size_t dot = name.rfind('.'); dot != std::string::npos) {
    type = name.substr(dot + 1);
  }
  return UpperAscii(type);
}

bool IsDesignType(const std::string& type) { return type == "QBD" || type == "QBDD"; }
bool IsAsciiType(const std::string& type) { return type == "ASC"; }

// A file handed over that is not a document of this program: the user is told
// instead of nothing happening.
void TellNotADocument(const FSSpec* spec, const std::string& type) {
  std::string name = FSSpecName(*spec);
  if (IsAsciiType(type))
    ShowErrorAlertText("\"" + name +
                       "\" is an ASCII board database, not a design: open it with File > Open "
                       "(\"ASCII Files\"), which converts it into a new design.");
  else
    ShowErrorAlertText("\"" + name +
                       "\" cannot be opened as a document: board designs (.QBD) and footprint "
                       "libraries (.PLB) are opened this way.");
}
bool IsLibraryType(const std::string& type) { return type == "PLB" || type == "QBDL" || type == "LIB"; }

}  // namespace

void NewDesignIfRoom() {
  if (gDatabaseHooks.documents.designWindowRoom && gDatabaseHooks.documents.designWindowRoom())
    DoMenuCommandId(nullptr, kNewFileCommand);
}

bool OpenApplicationHandler() {
  NewDesignIfRoom();
  return true;
}

bool OpenDocumentFile(const FSSpec* spec) {
  if (!spec) {
    LogSessionMessageC("An invalid file pointer was specified...No FSspec sent", 0);
    return false;
  }
  std::string type = UpperTypeName(spec);
  if (!IsDesignType(type)) {
    TellNotADocument(spec, type);
    return false;
  }
  if (gDatabaseHooks.documents.openDesignWindow) gDatabaseHooks.documents.openDesignWindow(spec);
  return true;
}

bool OpenDocumentsHandler(const FSSpec* spec) {
  if (!spec) return OpenDocumentFile(spec);
  const std::string type = UpperTypeName(spec);
  if (IsDesignType(type)) return OpenDocumentFile(spec);
  if (IsLibraryType(type)) {
    if (!gDatabaseHooks.documents.designOpen || !gDatabaseHooks.documents.designOpen()) NewDesignIfRoom();
    if (gDatabaseHooks.documents.openFootprintLibrary) gDatabaseHooks.documents.openFootprintLibrary(spec);
    return false;
  }
  return OpenDocumentFile(spec);  // tells that the file is no document of ours
}

void PrintDocumentFile(const FSSpec* spec) {
  if (!spec || !IsDesignType(UpperTypeName(spec))) {
    OpenDocumentFile(spec);  // logs or tells why it is no design
    return;
  }
  // Only the design this request opened (or brought to the front) prints: a
  // file that could not be opened was told, and another design open before
  // must not print in its place.
  const DocumentHandlerHooks& hooks = gDatabaseHooks.documents;
  if (!hooks.openDesignWindow || !hooks.openDesignWindow(spec)) return;
  if (!hooks.designOpen || !hooks.designOpen()) return;
  if (hooks.clearPrintSetting) hooks.clearPrintSetting();
  // A print request that only opened the design would leave the person
  // believing it printed: it prints as File > Print > Fabrication Tools...
  // does, its tool choice and the print dialog first (Cancel there prints
  // nothing and leaves the design open).
  DoMenuCommandId(nullptr, kPrintFabricationToolsCommand);
}

bool PrintDocumentsHandler(const FSSpec* spec) {
  PrintDocumentFile(spec);
  return true;
}

void PostQuitCommand() { SendCommand(nullptr, kExitFileCommand, 0); }

bool QuitApplicationHandler() {
  PostQuitCommand();
  return true;
}

bool ReopenApplicationHandler() { return true; }

void LogSessionPoint(Point point, int16_t level) {
  Str255 text;
  FormatBoardPoint(point, text);
  LogSessionMessage(text, level);
}
