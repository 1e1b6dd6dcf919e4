/*
 * Rebuilds the footprint library open on the working channel, in one of two ways. Compression
 * follows the directory and copies each block that it can read, while recovery ignores the
 * directory's offsets and scans the file's bytes for block tags. In both, a block whose only
 * faults are texts with a missing style or a bad string is rebuilt first. Blocks are appended to a
 * new library while their entries are gathered with the new offsets, since the directory is
 * written only at the finish. After a successful finish the channel is closed and the new library
 * opened on it.
 */
#include "board/footprints/library/LibraryRepair.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "board/editing/drawing/PlacementShadow.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/footprints/library/FootprintChannels.h"
#include "board/footprints/library/LibraryFile.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/SessionLog.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "kit/ByteOrder.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "platform/ui/Dialogs.h"

namespace {

constexpr int64_t kRecoveryFreeBytes = 80240;
constexpr int64_t kCompressSpare = 80000;
constexpr const char* kScratchFailure =
    "Operation could not be completed. System could not create Temporary Library file buffer.";

// The tag's four bytes as a little-endian and as a big-endian block holds them.
constexpr uint8_t kLittleTag[4] = {0x2A, 0x42, 0x4C, 0x2A};
constexpr uint8_t kBigTag[4] = {0x2A, 0x4C, 0x42, 0x2A};
constexpr int32_t kTagOffset = 20;

// The block that begins at offset, when it is a sound one.
bool BlockAt(const uint8_t* bytes, int32_t size, int32_t offset, RecoveredBlock* block) {
  // The sum is taken in 64 bits so that a large offset cannot overflow. Passing it also guarantees
  // the four tag bytes at 20 to 23 of the header.
  if (int64_t(offset) + kSymbolBlockHeaderSize > size) return false;
  const uint8_t* tag = bytes + offset + kTagOffset;
  bool little = std::memcmp(tag, kLittleTag, 4) == 0;
  bool big = std::memcmp(tag, kBigTag, 4) == 0;
  if (!little && !big) return false;
  FootprintBlockHeader header;
  // Copied out rather than read in place, because a scanned offset can be any byte position and
  // need not be aligned.
  std::memcpy(&header, bytes + offset, sizeof header);
  // The swap must come before validation, which compares the fields as native numbers.
  if (big) SwapByTemplate(&header, kSymbolBlockHeaderTemplate);
  if (ValidateSymbolBlockHeader(header) != 0) return false;
  if (int64_t(offset) + header.blockSize > size) return false;
  SymbolBlockMends mends;
  // With no symbol the block is only checked. Passing mends lets blocks with the two mendable text
  // faults through, and their counts become the block's mend flag.
  if (ParseSymbolBlock(bytes + offset, header.blockSize, big, 1, nullptr, &mends) != noErr) return false;
  *block = RecoveredBlock{offset, header.blockSize, big, mends.restyledTexts + mends.droppedTexts > 0};
  return true;
}

// What a mending read changed, for the log.
std::string MendsText(const SymbolBlockMends& m) {
  // One restyled and two dropped texts give "1 text naming a missing style now in the default
  // style and 2 texts with a string outside the footprint's strings dropped".
  auto texts = [](int32_t n) { return std::to_string(n) + (n == 1 ? " text" : " texts"); };
  std::string text;
  if (m.restyledTexts > 0) text = texts(m.restyledTexts) + " naming a missing style now in the default style";
  if (m.droppedTexts > 0) {
    if (!text.empty()) text += " and ";
    text += texts(m.droppedTexts) + " with a string outside the footprint's strings dropped";
  }
  return text;
}

// A block that reads only once its texts are mended, rebuilt as a sound
// little-endian block in `mended`; `what` says what was mended. False when
// it does not read even so.
bool MendSymbolBlock(const uint8_t* bytes, int32_t size, bool bigEndian, std::vector<uint8_t>* mended,
                     std::string* what) {
  SymbolBlockMends mends;
  LoadedSymbol symbol{};
  if (ParseSymbolBlock(bytes, size, bigEndian, 1, &symbol, &mends) != noErr) return false;
  // The footprint borrows the symbol's handles and lists without copying them, so the symbol must
  // live until the block is built. Its origin stays (0, 0), which keeps the stored coordinates as
  // they were read.
  LibraryFootprint footprint;
  footprint.classId = symbol.classId;
  std::memcpy(footprint.objectFlags, symbol.objectFlags, sizeof footprint.objectFlags);
  footprint.elements = symbol.elements;
  footprint.elementCount = symbol.elementCount;
  footprint.texts = symbol.textHead;
  footprint.styles = symbol.styleList;
  footprint.defaultStyle = symbol.defaultStyle;
  footprint.pool = symbol.stringPool;
  footprint.gridStep = symbol.gridStep;
  footprint.drawStyle = symbol.drawStyle;
  Handle block = 0;
  OSErr err = BuildFootprintBlock(footprint, &block);
  // Freed before the error test, so that a failed build releases the symbol too.
  FreeLoadedSymbol(&symbol, true);
  if (err || !block) return false;
  const auto* data = reinterpret_cast<const uint8_t*>(HandleData(block));
  const int32_t length = GetHandleSize(block);
  // The rebuilt block is read again without mends, so it is accepted only if no text fault is left
  // in it.
  const bool sound = ParseSymbolBlock(data, length, false, 1, nullptr) == noErr;
  // The bytes are copied out before the handle they lie in is disposed of.
  if (sound) mended->assign(data, data + length);
  DisposeHandle(block);
  if (!sound) return false;
  *what = MendsText(mends);
  return true;
}

// The next place after `after` where a block tag could begin a block.
int32_t NextTaggedOffset(const uint8_t* bytes, int32_t size, int32_t after) {
  // Starting one byte further on keeps the scan moving past a place already rejected. After 21718
  // the first tag position tried is 21739, and a tag found at 21750 gives a block start of 21730.
  for (int64_t at = int64_t(after) + 1 + kTagOffset; at + 4 <= size; ++at) {
    // Both tags begin and end with 0x2A, so these two bytes rule out most positions before the
    // full comparisons.
    if (bytes[at] != 0x2A || bytes[at + 3] != 0x2A) continue;
    if (std::memcmp(bytes + at, kLittleTag, 4) == 0 || std::memcmp(bytes + at, kBigTag, 4) == 0)
      return int32_t(at - kTagOffset);
  }
  return -1;
}

// Ends the new library's write: abandoned after a failure, else its header
// and directory written and the file put in place. A failure is shown.
bool CompleteLibraryWrite(LibraryWriter* writer, OSErr err, const std::vector<StoredPlbEntry>& entries,
                          const FSSpec& target) {
  if (err)
    AbandonLibraryWrite(writer);
  else
    err = FinishLibraryWrite(writer, entries);
  // Reports an error from the caller's block loop as well as one from the finish, so callers need
  // not show either again.
  if (err) ReportFileError(err, target, "written");
  return err == noErr;
}

// Puts the new library in place of the channel's old one and opens it.
void ReopenLibrary(const FSSpec& spec) {
  // Until the reopen, the channel's directory still holds the offsets of the old file. The spec
  // must be the caller's own copy, since the channel is closed before it is used.
  CloseLibraryChannel();
  OpenFootprintLibrary(&spec);
  RequestPlacementShadow();
  SetAppCursor(kArrowCursor);
}

// Items 1 to 3 end the dialog with their own number, and the keys and the close box end it with 1.
// A result of 1 marks the message as handled, 0 leaves it unhandled.
int16_t MaintenanceProc(DialogRef dialog, const DialogMessage* message) {
  switch (message->kind) {
    case kDialogItemHit:
      if (message->item >= 1 && message->item <= 3) {
        EndDialogWithItem(dialog, message->item);
        return 1;
      }
      return 0;
    case kDialogKey:
      // Return and Escape cancel: the repair buttons are only ever clicked.
      if (message->key == kEscapeKey || message->key == kReturnKey) {
        EndDialogWithItem(dialog, 1);
        return 1;
      }
      return 0;
    case kDialogCloseBox:
      EndDialogWithItem(dialog, 1);
      return 1;
    default:
      return 0;
  }
}

}  // namespace

// Walks from the first block offset. A sound block is stepped over whole, so a tag inside it is
// not taken for another block: one of 500 bytes at 21718 continues the walk at 22218. Anywhere
// else the walk jumps to the next place a tag allows. Blocks come back in file order.
std::vector<RecoveredBlock> FindRecoverableBlocks(const uint8_t* bytes, int32_t size) {
  std::vector<RecoveredBlock> found;
  int32_t at = kPlbFirstBlockOffset;
  while (at >= 0 && at < size) {
    RecoveredBlock block;
    if (BlockAt(bytes, size, at, &block)) {
      found.push_back(block);
      at += block.size;  // at least 32: forward
      continue;
    }
    at = NextTaggedOffset(bytes, size, at);  // beyond `at`, or -1
  }
  // The new directory has 127 slots, so the blocks nearest the end of the file are kept. Of 130
  // found, the first 3 are discarded.
  if (found.size() > size_t(kPlbMaxEntries)) found.erase(found.begin(), found.end() - kPlbMaxEntries);
  return found;
}

bool AskToRecoverDamagedLibrary() {
  return ConfirmAlert("This Library has a damaged directory. Do you wish to attempt recovery?", "YES", "NO") &&
         ConfirmAlert("This is a long procedure. Do you wish to proceed?", "YES", "NO");
}

int16_t LibraryMaintenanceDialog() {
  int16_t item = RunModalDialog(kLibraryMaintenanceDialogId, kBoardDialogFlags, MaintenanceProc, nullptr);
  // Item 2 becomes 1 for compression and item 3 becomes 2 for recovery; any other way of closing
  // gives 0, which does nothing.
  return item == 2 ? 1 : item == 3 ? 2 : 0;
}

void RunLibraryMaintenance() {
  switch (LibraryMaintenanceDialog()) {
    case 1:
      CompressFootprintLibrary();
      break;
    case 2:
      // Declining the prompt skips the recovery and the alert alike, because the alert needs
      // recovery to have run and returned false.
      if (ConfirmAlert("This is a long procedure. Do you wish to proceed?", "YES", "NO") && !RecoverFootprintLibrary())
        ShowErrorAlert("Unable to recover anything from this Library file!");
      break;
    default:
      break;
  }
}

// Only blocks reached through a directory entry are copied, which is how unused space disappears.
// True also covers an empty library, a cancelled prompt and too little disk space; false means an
// error that has already been shown.
bool CompressFootprintLibrary() {
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!ChannelHasLibrary(channel) || channel->header.symbolCount == 0) return true;
  if (!ConfirmAlert("To insure against loss of data, you should always make a copy of the library before "
                    "compressing it!",
                    "Proceed", "Cancel"))
    return true;
  channel = WorkingLibraryChannel();
  int32_t length = 0;
  OSErr err = GetEOF(channel->fileRef, &length);
  if (err) {
    ReportFileError(err, channel->fileSpec, "read");
    return false;
  }
  if (FreeBytesOfVolume(channel->fileSpec.folder) < length) {
    ShowErrorAlert("You Must Have At Least " + std::to_string(int64_t(length) + kCompressSpare) +
                   " Free space on Disk!");
    return true;
  }
  if (!MayReplaceChannelLibrary(channel)) return true;
  channel = WorkingLibraryChannel();
  // Held by value because the spec is needed after the channel has been closed for the reopen.
  const FSSpec spec = channel->fileSpec;
  PlbHeader header = channel->header;
  LibraryWriter writer;
  // Without a source the new library starts empty, so nothing of the old file is carried over
  // except what the loop appends.
  if (BeginLibraryWrite(&spec, header, nullptr, 0, &writer) != noErr) {
    ShowErrorAlert(kScratchFailure);
    return false;
  }
  StreamRef stream = nullptr;
  err = OpenStream(kStreamFile, channel->fileRef, &stream);
  bool shortened = false, dropped = false;
  std::vector<StoredPlbEntry> kept;
  for (PlbEntry* e = channel->directoryHead; e && !err; e = e->next) {
    // Changes go into a copy; the channel's own directory stays valid if the write is abandoned.
    StoredPlbEntry entry = e->stored;
    std::string name = PStrToString(entry.name);
    if (entry.name[0] > kMaxEntryNameLength) {
      entry.name[0] = kMaxEntryNameLength;
      WriteLogEntry(name + " was shortened to 25 characters.", false);
      shortened = true;
    }
    FootprintBlockHeader blockHeader;
    bool bigEndian = false;
    OSErr read = ReadSymbolBlockHeader(stream, e, &blockHeader, &bigEndian);
    // Damage costs only this footprint, but any other read error stops the loop and abandons the
    // whole write, leaving the library as it was.
    if (read && read != kErrLibraryDamaged) {
      err = read;
      break;
    }
    if (read || ValidateSymbolBlockHeader(blockHeader) != 0) {
      // Its old offset would point into whatever the new file holds there.
      WriteLogEntry(name + " was dropped because it can not be repaired.", false);
      dropped = true;
      continue;
    }
    // The header check has already limited the size to between 32 and 1000000 bytes, so this
    // allocation is bounded.
    std::vector<uint8_t> block(size_t(blockHeader.blockSize));
    const bool got = int64_t(entry.blockOffset) + blockHeader.blockSize <= GetStreamLength(stream) &&
                     SetStreamPosition(stream, entry.blockOffset) == noErr &&
                     ReadStreamExactly(stream, block.data(), blockHeader.blockSize) == noErr;
    bool whole = got && ParseSymbolBlock(block.data(), blockHeader.blockSize, bigEndian, 1, nullptr) == noErr;
    std::vector<uint8_t> mended;
    std::string what;
    // Mending is tried only when all the bytes were read and the strict check failed.
    if (got && !whole && MendSymbolBlock(block.data(), blockHeader.blockSize, bigEndian, &mended, &what)) {
      block.swap(mended);
      // The rebuilt block is little-endian whatever the old one was, so the entry's flag has to
      // follow.
      BitSet(entry.flags, kEntryLittleEndian);
      WriteLogEntry(name + " was repaired: " + what + ".", false);
      whole = true;
    }
    if (!whole) {
      WriteLogEntry(name + " was dropped because it can not be repaired.", false);
      dropped = true;
      continue;
    }
    int32_t offset = 0;
    // A failed append ends the loop through its condition. The entry is still added below, but the
    // list is not written once err is set.
    err = AppendLibraryBlock(&writer, block.data(), int32_t(block.size()), &offset);
    entry.blockOffset = offset;
    kept.push_back(entry);
  }
  if (stream) CloseStream(stream);
  if (!CompleteLibraryWrite(&writer, err, kept, spec)) return false;
  ReopenLibrary(spec);
  if (shortened)
    ShowErrorAlert(
        "A footprint name on one or more devices had to be shorten to 17 characters!  Check the "
        "log file for more info.");
  if (dropped)
    ShowErrorAlert(
        "One or more Damaged Footprints were dropped from library. Check the log file for more "
        "info.");
  return true;
}

// A false result means that no block was found or that a step failed. True is also returned when
// the user cancels or there is nothing to do, so a caller that needs to know whether a new library
// was made must look at *rebuilt.
bool RecoverFootprintLibrary(bool* rebuilt) {
  if (rebuilt) *rebuilt = false;
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!ChannelHasLibrary(channel) || channel->header.symbolCount == 0) return true;
  if (!ConfirmAlert("To insure against loss of data, you should always make a copy of the library before "
                    "attempting Recovery!",
                    "Proceed", "Cancel"))
    return true;
  channel = WorkingLibraryChannel();
  StoredPlbEntry model{};
  // Copied now, since the blocks themselves carry no directory entry. Without a first entry the
  // model stays zero-filled.
  if (channel->directoryHead) model = channel->directoryHead->stored;
  if (FreeBytesOfVolume(channel->fileSpec.folder) < kRecoveryFreeBytes) {
    ShowErrorAlert("You Must Have At Least 80K Free on the Disk!");
    return true;
  }
  std::vector<uint8_t> bytes;
  OSErr err = ReadWholeLibraryFile(channel->fileRef, 0x7FFFFFFF, &bytes);
  if (err) {
    ReportFileError(err, channel->fileSpec, "read");
    return false;
  }
  SetAppCursor(kWatchCursor);
  std::vector<RecoveredBlock> blocks = FindRecoverableBlocks(bytes.data(), int32_t(bytes.size()));
  SetAppCursor(kArrowCursor);
  if (blocks.empty()) return false;  // the file is left as it is
  // The recovered library takes the library's name with ".PLB".
  FSSpec target{};
  if (FSMakeFSSpec(channel->fileSpec.folder, PStrToString(channel->libraryName) + ".PLB", &target)) {
    ReportOSError(kErrInvalidName);
    return false;
  }
  PlbHeader header{};
  header.creationTime = LibraryTimeNow();
  LibraryWriter writer;
  if (BeginLibraryWrite(&target, header, nullptr, 0, &writer) != noErr) {
    ShowErrorAlert(kScratchFailure);
    return false;
  }
  std::vector<StoredPlbEntry> entries;
  // The whole old file is in memory by now, so each block is copied from there and not from the
  // open file.
  for (const RecoveredBlock& block : blocks) {
    const uint8_t* data = bytes.data() + block.offset;
    int32_t size = block.size;
    bool bigEndian = block.bigEndian;
    std::vector<uint8_t> mended;
    std::string what;
    if (block.mend) {
      // A block that cannot be mended is passed over and the rest go on, whereas a failed append
      // further down ends the loop.
      if (!MendSymbolBlock(data, size, bigEndian, &mended, &what)) continue;
      data = mended.data();
      size = int32_t(mended.size());
      bigEndian = false;
    }
    // Each new entry starts as the model, including its byte-order flag, which is why that flag is
    // set or cleared explicitly in both cases.
    StoredPlbEntry entry = model;
    // Each rebuilt entry says the byte order of its own block.
    if (bigEndian)
      BitClr(entry.flags, kEntryLittleEndian);
    else
      BitSet(entry.flags, kEntryLittleEndian);
    int32_t offset = 0;
    err = AppendLibraryBlock(&writer, data, size, &offset);
    if (err) break;
    entry.blockOffset = offset;
    entries.push_back(entry);
    // The log gives the entry's place in the new directory, counted after it was added, so the
    // first one is number 1.
    if (!what.empty())
      WriteLogEntry("Recovered footprint " + std::to_string(entries.size()) + " was repaired: " + what + ".", false);
  }
  if (!CompleteLibraryWrite(&writer, err, entries, target)) return false;
  if (rebuilt) *rebuilt = true;
  ReopenLibrary(target);
  return true;
}
