/*
 * Turns a list file or a block of memory into lines, fields and numbers for the list imports.
 * ReadListFile opens the file and lends it to a callback; ReadImportLine then draws bytes through
 * NextByte, and NextImportField cuts the line at its separators into Pascal strings, whose first
 * byte is the length. The ImportFile carries the state between calls: buffer position, end flag,
 * error and line number. ReadListHeader fills a ListSource, which ConfirmListSource compares with
 * the one StoreListSource left in the design's view state.
 */
#include "board/routing/netlist/ImportLines.h"

#include <algorithm>
#include <cstring>

#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/FabTools.h"
#include "board/database/records/ShellHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/Preferences.h"
#include "board/shell/support/NameText.h"
#include "platform/core/Strings.h"
#include "platform/ui/Events.h"
#include "platform/ui/FileDialogs.h"

namespace {

// The next byte of the list; false at its end or on a read error.
bool NextByte(ImportFile* file, uint8_t* byte) {
  // Reached when the buffer is used up. A memory list is one buffer holding everything, so for it
  // this is already the end.
  if (file->position >= file->length) {
    if (file->atEnd) return false;
    if (file->memory) {
      file->atEnd = true;
      return false;
    }
    int32_t count = int32_t(sizeof file->buffer);
    OSErr err = FSRead(file->refNum, &count, file->buffer);
    file->length = count > 0 ? count : 0;
    file->position = 0;
    if (err != noErr && err != kErrEndOfFile) file->error = err;
    // The last short read sets atEnd while its bytes still wait in the buffer, so atEnd alone does
    // not mean that everything was handed out. The end of the file is not kept as an error.
    if (err != noErr) file->atEnd = true;
    if (file->length == 0) return false;
  }
  *byte = file->memory ? file->memory[file->position] : file->buffer[file->position];
  ++file->position;
  return true;
}

// Good for one step back after a successful NextByte: that byte came from the present buffer, so
// position is at least 1 even just after a refill.
void UnreadByte(ImportFile* file) {
  if (file->position > 0) --file->position;
}

struct ShapeKeyword {
  const char* name;
  int16_t kind;
};
constexpr ShapeKeyword kShapeKeywords[] = {
    {"PADS", kRoundPadKind},
    {"VDIP", kDipVKind},
    {"HDIP", kDipHKind},
    {"VDBS", kDConnectorVKind},
    {"HDBS", kDConnectorHKind},
    {"TOS", kToPackageKind},
    {"VSMDIP", kSmDipVKind},
    {"HSMDIP", kSmDipHKind},
    {"VSOT", kSoicVKind},
    {"HSOT", kSoicHKind},
    {"CCP", kChipCarrierKind},
    {"FLTPK", kFlatPackKind},
    {"HEDGCON", kEdgeConnectorHKind},
    {"VEDGCON", kEdgeConnectorVKind},
    {"ARRY", kPadArrayKind},
    {"EURO", kEuroConnectorKind},
    {"PADPR", kPadPairKind},
};

}  // namespace

bool ChooseListFile(const char* prompt, const char* filterName, std::vector<OSType> types, int16_t location,
                    FSSpec* spec) {
  FSSpec remembered{};
  int16_t filter = 1;
  RecallDialogLocation(location, &remembered, &filter);
  FileDialogRequest request;
  request.prompt = prompt;
  request.filters.push_back({filterName, std::move(types)});
  request.filters.push_back({kAllFilesDescription, {}});
  // Filters count from 1: the list's own types, then all files. A remembered value outside 1..2
  // falls back to the first.
  request.filterIndex = filter >= 1 && filter <= 2 ? filter : 1;
  request.folder = remembered.folder;
  StandardFileReply reply;
  CustomGetFile(request, &reply);
  if (!reply.sfGood) return false;
  const int16_t chosen = reply.sfFilterIndex > 0 ? reply.sfFilterIndex : request.filterIndex;
  RememberDialogLocation(location, &reply.sfFile, chosen);
  *spec = reply.sfFile;
  return true;
}

// The callback's answer is passed on as it is. A read error stays in the ImportFile, which ends
// with this call, so the callback has to report it itself.
bool ReadListFile(const FSSpec* spec, const std::function<bool(ImportFile*)>& read) {
  ImportFile file;
  if (OSErr err = OpenImportFile(spec, &file); err != noErr) {
    ReportFileError(err, *spec, "opened");
    return false;
  }
  const bool done = read(&file);
  CloseImportFile(&file);
  return done;
}

OSErr OpenImportFile(const FSSpec* spec, ImportFile* file) {
  *file = ImportFile{};
  OSErr err = FSpOpenDF(spec, fsRdPerm, &file->refNum);
  if (err != noErr) {
    // A refNum of 0 stands for "nothing open", which makes a later CloseImportFile do nothing.
    file->refNum = 0;
    return err;
  }
  err = SetFPos(file->refNum, fsFromStart, 0);
  if (err != noErr)
    CloseImportFile(file);
  else
    file->path = FSSpecPath(*spec);
  return err;
}

ImportProgress::~ImportProgress() {
  if (shown_) HideStatusNote();
}

bool ImportProgress::Stopped(const ImportFile& file) {
  if (file.lineNumber <= 0 || file.lineNumber % kImportPollLines != 0) return false;
  ShowStatusNote("Reading the " + what_ + ": line " + std::to_string(file.lineNumber) + ".\r\n" +
                 "ESCAPE key to STOP.");
  shown_ = true;
  return IsEscapeKeyDown();
}

void ReportImportReadError(const ImportFile* file) {
  if (file->error == noErr || file->error == kErrCancelled) return;
  // A list read from memory has no path to name, so only the error code is shown, and only if that
  // hook is set.
  if (file->path.empty()) {
    if (gDatabaseHooks.shell.showErrorCodeAlert) gDatabaseHooks.shell.showErrorCodeAlert(file->error);
    return;
  }
  ShowErrorAlert(FileErrorText(file->error, file->path, "read"));
}

// The bytes are not copied: the block must outlive the reading. A negative size counts as an empty
// list.
void OpenImportMemory(const uint8_t* bytes, int32_t size, ImportFile* file) {
  *file = ImportFile{};
  file->memory = bytes;
  file->memorySize = size > 0 ? size : 0;
  file->length = file->memorySize;
}

void CloseImportFile(ImportFile* file) {
  if (file->refNum) FSClose(file->refNum);
  file->refNum = 0;
}

OSErr RewindImportFile(ImportFile* file) {
  if (!file->memory) {
    if (OSErr err = SetFPos(file->refNum, fsFromStart, 0)) {
      file->error = err;
      file->atEnd = true;
      return err;
    }
  }
  // Length 0 makes the next NextByte read the file again, because the buffer may hold a later part
  // of it; a memory list gets its full length back.
  file->length = file->memory ? file->memorySize : 0;
  file->position = 0;
  file->atEnd = false;
  file->afterReturn = false;
  file->error = noErr;
  file->lineNumber = 0;
  return noErr;
}

// Answers false for a blank line as well as at the end of the list. The two differ in lineNumber,
// which goes up for a blank line but stays when no byte of a new line was read.
bool ReadImportLine(ImportLine* line, ImportFile* file, uint8_t delimiter) {
  line->length = 0;
  uint8_t byte = 0;
  bool any = false, ended = false;
  while (NextByte(file, &byte)) {
    any = true;
    // The line feed of a CR LF pair belongs to the line before.
    if (byte == 10 && line->length == 0 && file->afterReturn) {
      file->afterReturn = false;
      any = false;
      continue;
    }
    file->afterReturn = false;
    if (byte == delimiter || byte == 10 || byte == 13) {
      file->afterReturn = byte == 13;
      ended = true;
      break;
    }
    // Tested after the line ends, so a line of exactly kImportLineMax bytes still takes its own
    // terminator. A longer one counts as several lines in lineNumber.
    if (line->length == kImportLineMax) {
      // The rest of an over-long line is read as the next line.
      UnreadByte(file);
      break;
    }
    line->bytes[line->length++] = byte;
  }
  if (any) ++file->lineNumber;
  (void)ended;
  return line->length > 0;
}

// Fetches the n-th field counted from *position and leaves *position behind it. In "A", TAB, "B",
// TAB, "C" from 0 with n = 2, the first round stops at 1 and steps to 2, the second copies "B" and
// leaves 4. Past the end of the line the field comes back empty.
void NextImportField(const ImportLine& line, int32_t* position, int32_t n, unsigned char* field) {
  field[0] = 0;
  int32_t at = *position < 0 ? 0 : *position;
  for (int32_t k = 1; k <= n; ++k) {
    int32_t start = at;
    while (at < line.length && line.bytes[at] != kImportFieldSeparator) ++at;
    if (k == n) {
      // One length byte can count no more than 255, so the field is cut there, though *position
      // still passes the whole of it.
      const int32_t length = std::min<int32_t>(at - start, 255);
      field[0] = uint8_t(length);
      if (length > 0) std::memcpy(field + 1, line.bytes + start, size_t(length));
    }
    if (at < line.length) ++at;  // past the TAB
  }
  *position = at;
  TrimBlanks(field);
}

// Reads an optional sign and the digits up to the first other character: "-12A" gives -12, an
// empty field or "ABC" gives 0.
int32_t ImportFieldNumber(const unsigned char* field) {
  int32_t k = 1, sign = 1;
  const int32_t length = field[0];
  if (k <= length && (field[k] == '-' || field[k] == '+')) {
    sign = field[k] == '-' ? -1 : 1;
    ++k;
  }
  int32_t value = 0;
  for (; k <= length && field[k] >= '0' && field[k] <= '9'; ++k) {
    value = value * 10 + (field[k] - '0');
    // Stopping at a million keeps the multiplication far from overflow: "1234567" becomes 1000000.
    if (value >= 1000000) {
      value = 1000000;
      break;
    }
  }
  return sign * value;
}

void UpperCaseField(unsigned char* field) { UpperCaseName(field); }

// True tells the caller that characters were lost.
bool CutImportField(unsigned char* field, int32_t maximum) {
  if (field[0] <= maximum) return false;
  field[0] = uint8_t(maximum);
  return true;
}

// An empty or null keyword gives -2, an unknown one -3. The comparison is exact, so a keyword in
// lower case is unknown.
int16_t ShapeKindByName(const unsigned char* keyword) {
  if (!keyword || keyword[0] == 0) return -2;
  const std::string name = PStrToString(keyword);
  for (const ShapeKeyword& k : kShapeKeywords)
    if (name == k.name) return k.kind;
  return -3;
}

// Asks up to three questions, on name, number and revision; the first refusal ends the check with
// false. Nothing is stored here.
bool ConfirmListSource(const ListSource& source, bool designHasNets, bool netList) {
  DesignRecord* g = gCurrentDesign;
  if (!g) return false;
  DesignViewState* view = ViewState(g);
  const char* list = netList ? "Net List" : "Parts List";
  Str255 name;
  PStrCopy(name, source.name);
  // Cut to the same length as in StoreListSource; otherwise a longer name would never equal its
  // stored form.
  CutImportField(name, int32_t(sizeof view->sourceName) - 1);
  if (designHasNets && !PStrEqual(name, view->sourceName) &&
      !ConfirmAlertText(("The schematic source name does not match the previous input "
                         "source name. Do you wish to continue?"),
                        "Continue", "NO"))
    return false;
  if (view->sourceNumber > 0 && view->sourceNumber != source.number) {
    const char* question = netList ? "The schematic source name does match however it was not the source of the "
                                     "previous input. Do you wish to continue?"
                                   : "The schematic source name does match, however it was not the source of the "
                                     "previous input. Do you wish to continue?";
    if (!ConfirmAlertText((question), "Continue", "NO")) return false;
  }
  // A stored value of 0 or less asks nothing. With 3 stored, a list of revision 5 gets the
  // "greater" question and one of revision 2 the "older" one.
  if (view->sourceRevision > 0 && view->sourceRevision != source.revision) {
    const std::string question =
        source.revision > view->sourceRevision
            ? std::string("This ") + list +
                  " comes from a schematic whose revison level is greater than that of the PCB "
                  "Layout!. Do you wish to continue?"
            : std::string("This ") + list +
                  " comes from a schematic whose revison level is older than that of the PCB "
                  "Layout!. ARE YOU POSITIVE\xC9 that you wish to continue?";
    if (!ConfirmAlertText((question), "Continue", "NO")) return false;
  }
  return true;
}

void StoreListSource(const ListSource& source) {
  DesignRecord* g = gCurrentDesign;
  if (!g) return;
  DesignViewState* view = ViewState(g);
  Str255 name;
  PStrCopy(name, source.name);
  CutImportField(name, int32_t(sizeof view->sourceName) - 1);
  // Copies the length byte and the characters in use; the cut above guarantees that they fit.
  std::memcpy(view->sourceName, name, size_t(name[0]) + 1);
  view->sourceNumber = source.number;
  view->sourceRevision = source.revision;
}

// firstFieldEnd is the position NextImportField left after the first field. Name, number and
// revision follow in that order, and a missing one reads as empty or 0.
bool ReadListHeader(const ImportLine& line, int32_t firstFieldEnd, ListSource* source) {
  int32_t at = firstFieldEnd;
  Str255 field;
  NextImportField(line, &at, 1, source->name);
  UpperCaseField(source->name);
  NextImportField(line, &at, 1, field);
  source->number = ImportFieldNumber(field);
  NextImportField(line, &at, 1, field);
  source->revision = ImportFieldNumber(field);
  return true;
}

std::string OnImportLine(int32_t lineNumber, const std::string& message) {
  return "Line " + std::to_string(lineNumber) + ": " + message;
}

void ImportBeep() { MessageBeep(0); }

std::string ImportFileName(const ImportFile* file) {
  if (!file) return {};
  const size_t slash = file->path.rfind('/');
  return slash == std::string::npos ? file->path : file->path.substr(slash + 1);
}

// A list without a path has no name, and its message goes out without the prefix.
std::string InImportFile(const ImportFile* file, const std::string& message) {
  const std::string name = ImportFileName(file);
  return name.empty() ? message : "In \"" + name + "\": " + message;
}

void ShowListErrorAlert(const ImportFile* file, int16_t code, const std::string& context) {
  Str255 text;
  FileErrorText(text, code);
  ShowErrorAlertText(InImportFile(file, PStrToString(text) + " -- " + context + " --"));
}
