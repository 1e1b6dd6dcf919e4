/*
 * Moves text through two buffers, the current line and a block of held-back bytes, into the open
 * file. The budget is charged when a line enters the block, so a write error may surface only many
 * lines later. BeginTextExport must come first, and FinishTextExport before the caller closes the
 * file, or the held-back bytes are lost.
 */
#include "board/database/exports/TextExport.h"

#include <algorithm>
#include <cstring>

TextExportState gTextExport = {};

namespace {

char gPending[kTextPendingMax];
int32_t gPendingLength = 0;

// A skip for lack of room passes noErr: it is counted but leaves firstError at 0.
void NoteFailure(OSErr err) {
  ++gTextExport.failedWrites;
  if (err && !gTextExport.firstError) gTextExport.firstError = err;
}

// Writes the bytes held back; a failed write loses them and is counted.
OSErr WritePending() {
  if (gPendingLength == 0) return noErr;
  int32_t count = gPendingLength;
  gPendingLength = 0;
  OSErr err = FSWrite(gTextExport.file, &count, gPending);
  gTextExport.written += count;
  if (err) NoteFailure(err);
  return err;
}

// Room for what is to be written now: the budget, or a continuation file.
bool HasRoom() {
  if (gTextExport.budget >= kTextBudgetFloor) return true;
  // The procedure may have switched files, so the new budget is tested too.
  return gTextExport.continueProc && gTextExport.continueProc() && gTextExport.budget >= kTextBudgetFloor;
}

}  // namespace

void BeginTextExport(int16_t file, int64_t budget) {
  unsigned char name[kExportNameMax + 1];
  std::memcpy(name, gTextExport.exportName, sizeof name);
  gTextExport = {};
  std::memcpy(gTextExport.exportName, name, sizeof name);
  gTextExport.file = file;
  gTextExport.budget = budget;
  gPendingLength = 0;
}

void PutTextOutput(std::string_view text) {
  while (!text.empty()) {
    if (gTextExport.length >= kTextLineMax) FlushTextOutput();
    size_t room = size_t(kTextLineMax - gTextExport.length);
    // With 250 bytes buffered, a 10-byte text flushes first; a 300-byte one is split 5, 255 and
    // 40.
    if (text.size() > room && gTextExport.length > 0 && text.size() <= size_t(kTextLineMax)) {
      FlushTextOutput();  // keep a text that fits a line in one piece
      continue;
    }
    size_t n = std::min(room, text.size());
    std::memcpy(gTextExport.line + gTextExport.length, text.data(), n);
    gTextExport.length += int32_t(n);
    text.remove_prefix(n);
  }
}

void FlushTextOutput() {
  int32_t length = gTextExport.length;
  if (length == 0) return;
  gTextExport.length = 0;
  // Runs before the copy: a file switch here sends the older block to the old file and this line
  // to the new one.
  if (!HasRoom()) {
    NoteFailure(noErr);
    return;
  }
  if (gPendingLength + length > kTextPendingMax) WritePending();
  std::memcpy(gPending + gPendingLength, gTextExport.line, size_t(length));
  gPendingLength += length;
  gTextExport.budget -= length;
}

OSErr WriteTextOutputBytes(const void* bytes, int32_t count) {
  FlushTextOutput();
  if (count <= 0) return noErr;
  if (!HasRoom()) {
    NoteFailure(noErr);
    return kErrDiskFull;
  }
  // Held-back text goes first to keep the file's order.
  WritePending();
  int32_t done = count;
  OSErr err = FSWrite(gTextExport.file, &done, bytes);
  gTextExport.written += done;
  gTextExport.budget -= count;
  if (err) NoteFailure(err);
  return err;
}

OSErr FinishTextExport() {
  FlushTextOutput();
  WritePending();
  return gTextExport.firstError;
}

OSErr SwitchTextExportFile(int16_t file, int64_t budget) {
  // The old file must still be open here.
  OSErr err = WritePending();
  gTextExport.file = file;
  gTextExport.budget = budget;
  return err;
}

bool TextExportComplete() { return gTextExport.failedWrites == 0; }

int64_t GetVolumeFreeBytes(const FSSpec* spec) { return spec ? FreeBytesOfVolume(spec->folder) : 0; }
