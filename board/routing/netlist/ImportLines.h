// The line and field reader of the parts-list and net-list files that the
// schematic editor writes, and the pieces both imports share: the header's
// source checks, fields cut to fit their records, numbers and the shape
// keywords of generated footprints.
//
//   ImportFile file;
//   if (OpenImportFile(&spec, &file) != noErr) ...;
//   ImportLine line;
//   while (ReadImportLine(&line, &file, kImportLineEnd)) {
//     int32_t at = 0;
//     Str255 first, second;
//     NextImportField(line, &at, 1, first);
//     NextImportField(line, &at, 1, second);
//   }
//   CloseImportFile(&file);
//
// A line ends at a carriage return or a line feed; a line feed right after
// a carriage return belongs to it, so CR, LF and CR LF files read alike. An
// empty line, or the end of the file, ends the list. A line holds at most 256
// bytes; the rest of a longer one is read as the next line.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Files.h"
#include "platform/core/Types.h"

constexpr uint8_t kImportLineEnd = 13;
constexpr int32_t kImportLineMax = 256;
constexpr uint8_t kImportFieldSeparator = 9;

// The longest names the lists may give.
constexpr int32_t kPartNameMax = 20;
constexpr int32_t kFootprintFieldMax = 20;
constexpr int32_t kReferenceMax = 17;
constexpr int32_t kListNetNameMax = 17;
constexpr int32_t kPinNameMax = 31;

// A list being read: an open file, or bytes in memory (tests and fuzzing).
struct ImportFile {
  int16_t refNum = 0;
  const uint8_t* memory = nullptr;
  int32_t memorySize = 0;
  uint8_t buffer[4096];
  int32_t length = 0;    // bytes in the buffer
  int32_t position = 0;  // the next byte in the buffer
  bool atEnd = false;
  bool afterReturn = false;  // the last line ended at a carriage return
  OSErr error = noErr;       // the first read error
  int32_t lineNumber = 0;    // of the line read last, from 1
  std::string path;          // of an open file, for its messages; empty in memory
};

// The progress note of a long list import and its way out: every
// kImportPollLines lines the note shows the line reached and Escape is
// polled. The note goes when the object does.
constexpr int32_t kImportPollLines = 100;
class ImportProgress {
 public:
  explicit ImportProgress(std::string what) : what_(std::move(what)) {}
  ~ImportProgress();
  ImportProgress(const ImportProgress&) = delete;
  ImportProgress& operator=(const ImportProgress&) = delete;
  // True when Escape was found down: the import is to stop.
  bool Stopped(const ImportFile& file);

 private:
  std::string what_;
  bool shown_ = false;
};

struct ImportLine {
  uint8_t bytes[kImportLineMax];
  int32_t length = 0;
};

// The open dialog of a list: its prompt, one filter of the types and "All
// Files", the folder and filter remembered in the dialog-location slot.
// False when cancelled.
bool ChooseListFile(const char* prompt, const char* filterName, std::vector<OSType> types, int16_t location,
                    FSSpec* spec);
// Opens the file, runs the reader on it and closes it; an error opening it
// is shown with its code and gives false.
bool ReadListFile(const FSSpec* spec, const std::function<bool(ImportFile*)>& read);

OSErr OpenImportFile(const FSSpec* spec, ImportFile* file);
// Tells the list's read error (file->error) naming the file and the cause in
// words; a list read from memory has no name and shows the code as before.
void ReportImportReadError(const ImportFile* file);
void OpenImportMemory(const uint8_t* bytes, int32_t size, ImportFile* file);
void CloseImportFile(ImportFile* file);
// Goes back to the list's first byte, to read it again from its start.
OSErr RewindImportFile(ImportFile* file);

// Reads the next line; false at an empty line, at the end of the file or on
// a read error (file->error then holds it).
bool ReadImportLine(ImportLine* line, ImportFile* file, uint8_t delimiter);
// From *position skips n - 1 fields and gives the n-th (trimmed of blanks
// and line feeds, at most 255 bytes); *position is left after the TAB that
// ends it, or at the end of the line.
void NextImportField(const ImportLine& line, int32_t* position, int32_t n, unsigned char* field);

// A signed decimal number from the field's leading digits (a sign may stand
// first); 0 without digits. Values beyond +-1000000 stop there.
int32_t ImportFieldNumber(const unsigned char* field);
// Upper-cases the field in place.
void UpperCaseField(unsigned char* field);
// Cuts the field to the maximum; true when it was longer.
bool CutImportField(unsigned char* field, int32_t maximum);

// The element kind of a shape keyword: the generators' kinds; -2 for an
// empty field, -3 for any other text (a library footprint's name).
int16_t ShapeKindByName(const unsigned char* keyword);

// The header's source fields against what the design's last import came
// from; each difference asks its question. False when the person answers
// "NO" to one. netList chooses the net list's wording.
struct ListSource {
  Str255 name;
  int32_t number = 0;
  int32_t revision = 0;
};
bool ConfirmListSource(const ListSource& source, bool designHasNets, bool netList);
// Keeps the source in the current design for the next import.
void StoreListSource(const ListSource& source);
// Fields 2 to 4 of a header line, read from the position after field 1.
bool ReadListHeader(const ImportLine& line, int32_t firstFieldEnd, ListSource* source);

// The message of a refusal or cut, with the line it came from.
std::string OnImportLine(int32_t lineNumber, const std::string& message);
// The name of the list's file (its path's last part); "" for a list read
// from memory.
std::string ImportFileName(const ImportFile* file);
// A message about a list with the name of its file before it (the alerts
// keep 255 bytes: a path would crowd out the message): In "<name>":
// <message>. A list read from memory has no name to give.
std::string InImportFile(const ImportFile* file, const std::string& message);
// The list errors 1 to 4 ("Matching REF Designator Not Found", "Pin Number
// Not Found", "Unable to locate Matching Object Index with appropriate Pin
// Index.", "File Header on first line does not match"), then " -- ", the
// context and " --", through the error alert, naming the list's file.
void ShowListErrorAlert(const ImportFile* file, int16_t code, const std::string& context);
// The beep of a footprint that no library holds.
void ImportBeep();
