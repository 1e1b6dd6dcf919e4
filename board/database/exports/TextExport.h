// The output of the board editor's text exports (the ASCII board database,
// the CAD part and net lists, the router file): one line buffer, one open
// output file and a budget of the bytes the volume may still take.
//
// Writers compose text in the line buffer and flush it (FlushTextOutput)
// after every item. A flush writes its bytes only while the budget is at least
// 1024 bytes and takes them from the budget; below that, the line goes to the
// continuation procedure when one is set (an export that asks for a new disc)
// or is skipped, and the export runs on to its end. Every line or block that
// is skipped, and every one a write error loses, is counted, so that the
// export can tell the user at the end that its document is not complete
// instead of reporting success.
//
// Flushed bytes are collected in a block of 64 KB that goes to the file when
// it is full and when the export ends (FinishTextExport), so that a flush per
// item costs no system call; the budget still counts every flush.
//
// One export runs at a time.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/core/Files.h"
#include "platform/core/Types.h"

constexpr int32_t kTextLineMax = 255;           // the line buffer's capacity
constexpr int64_t kTextBudgetFloor = 1024;      // below this nothing is written
constexpr int32_t kExportNameMax = 29;          // the shared export-name buffer
constexpr int32_t kTextPendingMax = 64 * 1024;  // flushed bytes held back

// Called when a line meets a budget below 1024 bytes. It may begin a new file
// (SwitchTextExportFile) and return true to have the line written there;
// false drops the line.
using TextExportContinueProc = bool (*)();

struct TextExportState {
  int16_t file;    // the open output file; 0 none (nothing is written)
  int64_t budget;  // bytes the volume may still take
  char line[kTextLineMax + 1];
  int32_t length;                       // bytes in the line buffer
  int32_t failedWrites;                 // lines and blocks skipped or lost to a write error
  OSErr firstError;                     // the first write error, 0 none
  int64_t written;                      // bytes that reached the file
  TextExportContinueProc continueProc;  // none: a line without room is skipped
  // The path of the export's file as a length-prefixed string, cut to 29
  // characters (continuation files are named from it).
  unsigned char exportName[kExportNameMax + 1];
};

extern TextExportState gTextExport;

// Starts an export to the open file with the budget: empty line buffer,
// counters cleared, no continuation procedure.
void BeginTextExport(int16_t file, int64_t budget);
// Appends text to the line buffer; when it does not fit, the buffer is
// flushed first (and a text longer than the buffer goes out in pieces).
void PutTextOutput(std::string_view text);
// Writes the line buffer (see above) and empties it.
void FlushTextOutput();
// Writes a block of raw bytes under the same budget test, after the line
// buffer. 0, the write error, or kErrDiskFull when the block was skipped for
// lack of room.
OSErr WriteTextOutputBytes(const void* bytes, int32_t count);
// Flushes the line buffer and writes the bytes held back; the file stays
// open. The first write error of the export, or 0.
OSErr FinishTextExport();
// Writes what is held back to the current file, then goes on in another one
// with a new budget (the continuation of an export on a new disc).
OSErr SwitchTextExportFile(int16_t file, int64_t budget);
// True when every line and block of the export reached the file.
bool TextExportComplete();

// The free bytes of the volume that holds the file's folder.
int64_t GetVolumeFreeBytes(const FSSpec* spec);
