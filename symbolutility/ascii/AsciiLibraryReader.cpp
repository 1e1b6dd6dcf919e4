/*
 * Converts an ASCII symbol library into one or more binary library files. ImportAsciiLibrary opens
 * the input and ReadAsciiLibrary runs the reader, which passes its records one at a time through
 * LibraryRecord to a LibraryImport. That object builds one symbol at a time in item_, packs it
 * into a block when the item ends, and collects the blocks in output_. A library is asked for and
 * written when it is full, and the last one when reading ends. The first error code is kept in the
 * shared result, which decides both the answer and the message.
 */
#include "symbolutility/ascii/AsciiLibraryReader.h"

#include <algorithm>
#include <cstring>

#include "platform/core/Coordinates.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/FileDialogs.h"
#include "schematic/database/ascii/AsciiBuilding.h"
#include "schematic/database/ascii/SchematicAsciiImport.h"
#include "schematic/database/ascii/SchematicAsciiReader.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetTextStyles.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/dialogs/ProgressDialogs.h"
#include "suite/dialogs/CommonDialogs.h"
#include "suite/library/LibraryFile.h"
#include "symbolutility/shell/UtilityShell.h"

namespace {

// Stands for a cancelled save and also for failures whose message has been shown already, so that
// ImportAsciiLibrary ends without a second message.
constexpr int16_t kOperationCanceled = 21;
constexpr int32_t kCodeBlockFlagLength = 23;
constexpr int32_t kProgressSteps = 100;  // the bar's length: the whole file

// One output library: the items stored so far, written whole when it is finished.
struct OutputLibrary {
  // Entry i describes block i, so the two lists must grow together. An entry's blockOffset is
  // filled in only when the library is written.
  std::vector<StoredLibraryEntry> entries;
  std::vector<std::vector<uint8_t>> blocks;
};

// Takes the records in file order and keeps the state between them: the open item, the units and
// grid read so far, and the library being filled. The element, style and text building comes from
// AsciiBuilding.
class LibraryImport : public AsciiBuilding {
 public:
  // The result is borrowed and must outlive this object. Without an input file the base name and
  // folder stay empty, so the save dialog proposes a name such as ".1.SLB".
  LibraryImport(const FSSpec* input, AsciiLibraryImportResult* result) : result_(result) {
    convertOtherPlatformStyles_ = false;
    if (input) {
      baseName_ = AsciiLibraryBaseName(FSSpecName(*input));
      folder_ = input->folder;
    }
  }
  // Frees an item still under construction when the reading stopped before its end record.
  ~LibraryImport() { DisposeLibrarySymbol(&item_); }

  int16_t OnRecord(const AsciiRecord& r) {
    SpinBusyCursor();
    ShowReadPosition();
    // The building code can stop deep inside a record by throwing AsciiBuildStop; it is turned
    // into a kept code here so that the exception does not pass through the reader.
    try {
      return Dispatch(r);
    } catch (const AsciiBuildStop& stop) {
      return Keep(stop.code);
    }
  }
  // The library being filled is asked for and written when the whole file was read.
  // The progress dialog's bar follows the input's read position (a file of
  // fileLength bytes; an input in memory leaves it where it is).
  void SetProgress(DialogRef progress, const AsciiInput* input, int32_t fileLength) {
    progress_ = progress;
    input_ = input;
    fileLength_ = fileLength;
  }

  void Finish(bool ok) {
    if (ok && result_->errorCode == 0 && !output_.entries.empty()) FinishLibrary();
    output_ = OutputLibrary{};
  }

 private:
  // Only the first code is stored, so a later failure cannot hide the cause. The code handed in is
  // returned even when an earlier one is kept, which lets callers write "return Keep(...)".
  int16_t Keep(int16_t code) {
    if (result_->errorCode == 0) result_->errorCode = code;
    return code;
  }

  int16_t Dispatch(const AsciiRecord& r) {
    switch (r.kind) {
      case kAsciiHeaderRecord:
        if (r.number != 1) return Keep(kAsciiImportWrongFileKind);
        return 0;
      case kAsciiVersionRecord:
        return r.library ? 0 : Keep(kAsciiImportWrongFileKind);
      case kAsciiUnitsRecord:
        // Zero would divide by zero and a negative number would turn the drawing over. A file with
        // 1000 units gets the scale 0.072.
        if (r.number <= 0) return Keep(kAsciiImportBadUnits);
        scale_ = 72.0 / r.number;
        return 0;
      case kAsciiGridRecord: {
        const int32_t grid = ScaleValue(r.number);
        // A scaled grid of 0 or less becomes 9, a grid of 1 is raised to 2, and larger ones stay
        // as they are.
        grid_ = int16_t(grid < 1 ? 9 : std::max(grid, 2));
        return 0;
      }
      case kAsciiPlatformRecord:
        windows_ = r.number == 1;
        return 0;
      case kAsciiItemOpenRecord:
        return StartItem(r);
      case kAsciiStyleRecord:
        if (!inItem_) return 0;
        PushNode(item_.textStyles, NewStyle(r));
        return 0;
      case kAsciiElementRecord:
        return inItem_ ? AddElement(r) : 0;
      case kAsciiTextRecord:
        if (!inItem_) return 0;
        nodeAttributes_.clear();
        NewTextIn(r.textKind, r.attributes, &item_.firstText, &item_.lastText, false, 0, item_.textStyles,
                  item_.namePool, nullptr);
        return 0;
      case kAsciiPinTextRecord:
        // A pin text belongs to the NODE only while it is the item's last element.
        if (inItem_ && lastNode_ && lastNode_ == item_.lastElement)
          NewTextIn(nodePin_, r.attributes, &item_.firstText, &item_.lastText, false, 0, item_.textStyles,
                    item_.namePool, nullptr);
        return 0;
      case kAsciiLogicRecord:
        return inItem_ ? SetModel(r) : 0;
      case kAsciiItemEndRecord:
        return inItem_ ? EndItem(r) : 0;
      // Carries the reader's own failure, with the line ImportAsciiLibrary shows. The answer is 0,
      // but a code kept here makes ReadAsciiLibrary return false whatever the reader answers.
      case kAsciiErrorRecord:
        Keep(int16_t(r.value));
        result_->errorLine = r.number;
        result_->errorLineText = r.text;
        return 0;
      default:
        return 0;
    }
  }

  // Whatever an earlier item left behind is freed first, so an item whose end record never came is
  // dropped without being stored. The style list, name pool and default style must exist before
  // the records that follow add to them.
  int16_t StartItem(const AsciiRecord& r) {
    DisposeLibrarySymbol(&item_);
    pinNumbers_.clear();
    nodeAttributes_.clear();
    lastNode_ = nullptr;
    inItem_ = true;
    item_.textStyles = NewTextStyleList(gApplicationZone);
    item_.namePool = NewStringPool(gApplicationZone, 0);
    item_.defaultStyle = NewDefaultTextStyle();
    if (!item_.textStyles || !item_.namePool || !item_.defaultStyle) return Keep(kAsciiImportNoMemory);
    // The name is stored with its length in the first byte, so "NAND2" becomes 5 and then the five
    // letters; cutting it to kMaxSymbolNameLength keeps the copy inside the field.
    const std::string name = r.text.substr(0, kMaxSymbolNameLength);
    item_.name[0] = uint8_t(name.size());
    std::memcpy(item_.name + 1, name.data(), name.size());
    item_.classId = uint32_t(r.value);
    item_.pinNumbering = Clamp16(r.number);
    item_.componentFlags[0] = r.flag ? kComponentDrawnOnSheet : 0;
    item_.grid = grid_;
    item_.staticCount = 4;
    if (progress_) {
      SetDialogItemText(progress_, 4, "Processing:  " + name);
      ModalDialog(progress_);  // a pass, so that it shows the item
    }
    return 0;
  }

  // A record that yields no element is passed over without an error. The last NODE is remembered
  // so that a pin text following it can be matched to it.
  int16_t AddElement(const AsciiRecord& r) {
    SheetElement* e = NewElement(r);
    if (!e) return 0;
    AppendSheetElement(e, &item_.firstElement, &item_.lastElement);
    if (e->head.kind == kElementNode) lastNode_ = e;
    return 0;
  }

  // Block 1 words are read with their high-order digits as the first stored
  // byte, as they are written; block 2 words low byte first.
  int16_t SetModel(const AsciiRecord& r) {
    // The word 0x4142 gives the text bytes 0x41, 0x42, while 0x1234 in the second block gives
    // 0x34, 0x12.
    std::vector<uint8_t> text, code;
    for (int16_t w : r.numbers) {
      text.push_back(uint8_t(uint16_t(w) >> 8));
      text.push_back(uint8_t(w));
    }
    // Words always give an even number of bytes, so text of odd length ends in a zero byte; one
    // such byte is dropped.
    if (!text.empty() && text.back() == 0) text.pop_back();
    for (int16_t w : r.numbers2) {
      code.push_back(uint8_t(w));
      code.push_back(uint8_t(uint16_t(w) >> 8));
    }
    if (!ReplaceBlock(&item_.modelText, text) || !ReplaceBlock(&item_.modelCode, code))
      return Keep(kAsciiImportNoMemory);
    // A count of 0 or less gives 4, the same as an item without this record, and one above 32767
    // is held at 32767.
    item_.staticCount = int16_t(std::clamp<int32_t>(r.value2 > 0 ? r.value2 : 4, 0, INT16_MAX));
    return 0;
  }

  // The old block is freed before the new one is made, and the handle is 0 in between, so a failed
  // allocation leaves no stale handle to be freed twice. Empty input leaves 0 and counts as
  // success.
  static bool ReplaceBlock(Handle* block, const std::vector<uint8_t>& bytes) {
    if (*block) DisposeHandle(*block);
    *block = 0;
    if (bytes.empty()) return true;
    *block = NewHandle(int32_t(bytes.size()));
    if (!*block) return false;
    std::memcpy(HandleData(*block), bytes.data(), bytes.size());
    return true;
  }

  int16_t EndItem(const AsciiRecord& r) {
    inItem_ = false;
    pinNumbers_.clear();
    // Text in the end record takes the place of the model text that SetModel stored.
    if (!r.text.empty() && !ReplaceBlock(&item_.modelText, std::vector<uint8_t>(r.text.begin(), r.text.end())))
      return Keep(kAsciiImportNoMemory);
    // An item without elements is dropped and is no error.
    int16_t code = item_.firstElement ? StoreItem() : 0;
    DisposeLibrarySymbol(&item_);
    return code;
  }

  // The item goes into the library being filled; a full library is asked
  // for and written before the next item starts another.
  int16_t StoreItem() {
    if (output_.entries.size() >= size_t(kMaxLibrarySymbols)) {
      // If the full library cannot be saved, its code goes back at once and the new item is not
      // stored; the kept code also keeps Finish from asking again.
      if (int16_t code = FinishLibrary()) return code;
      output_ = OutputLibrary{};
    }
    // The plain-graphic flag is set from the elements actually read: one NODE is enough to clear
    // it.
    bool pins = false;
    for (const SheetElement* e = item_.firstElement; e; e = e->next) pins |= e->head.kind == kElementNode;
    if (pins)
      item_.componentFlags[0] &= uint8_t(~kComponentPlainGraphic);
    else
      item_.componentFlags[0] |= kComponentPlainGraphic;
    OSErr err = RenumberSymbolPins(item_.firstElement, item_.firstText, item_.namePool, 0, true, nullptr);
    if (!err) err = CompactNamePool(&item_.namePool, &item_.firstText, &item_.lastText);
    // Unused styles go before the numbering, so that the numbers cover only the styles that stay
    // when BuildSymbolBlock packs the symbol.
    PurgeUnusedTextStyles(item_.textStyles, item_.firstText);
    NumberTextStyles(item_.textStyles);
    std::vector<uint8_t> block;
    if (!err) err = BuildSymbolBlock(&item_, Point{0, 0}, &block);
    if (err) {
      ReportSchematicError(err);
      return Keep(kOperationCanceled);
    }
    StoredLibraryEntry entry{};
    std::memcpy(entry.name, item_.name, sizeof entry.name);
    entry.classId = item_.classId;
    entry.flags = kEntryLittleEndian;
    // SetModel makes two bytes of each word, so 11 words (22 bytes) leave the mark off and 12
    // words (24 bytes) set it.
    if (item_.modelCode && GetHandleSize(item_.modelCode) > kCodeBlockFlagLength) entry.flags |= kEntryUpdateMark;
    output_.entries.push_back(entry);
    output_.blocks.push_back(std::move(block));
    return 0;
  }

  // "Save library as:", then the library whole: its blocks from the first
  // block offset on, the header and the directory, committed at once.
  int16_t FinishLibrary() {
    // Counted before the name is made: "gates.asc" proposes "gates.1.SLB" first and "gates.2.SLB"
    // for the next library.
    ++librariesMade_;
    FileDialogRequest request;
    request.prompt = "Save library as:";
    request.name = baseName_ + "." + std::to_string(librariesMade_) + ".SLB";
    request.folder = folder_;
    request.filters = {{"Library Files", {kSymbolLibraryFileType}}};
    StandardFileReply reply;
    CustomPutFile(request, &reply);
    if (!reply.sfGood || RefuseLibraryInUse(&reply.sfFile)) return Keep(kOperationCanceled);
    OSErr err = WriteOutput(&reply.sfFile);
    if (err) {
      ReportSchematicFileError(err, reply.sfFile, "written");
      return Keep(kOperationCanceled);
    }
    result_->libraries.push_back(reply.sfFile);
    return 0;
  }

  // Each block is appended first and tells its offset, which goes into its entry; the directory
  // can therefore be written only at the end. A failed append abandons the whole write.
  OSErr WriteOutput(const FSSpec* spec) {
    PlbHeader header{};
    header.creationTime = LibraryTimeNow();
    LibraryWriter writer;
    OSErr err = BeginLibraryWrite(kSymbolLibraryLayout, spec, header, nullptr, kSymbolBlocksOffset, &writer);
    if (err) return err;
    for (size_t i = 0; i < output_.blocks.size(); ++i) {
      int32_t offset = 0;
      err = AppendLibraryBlock(&writer, output_.blocks[i].data(), int32_t(output_.blocks[i].size()), &offset);
      if (err) {
        AbandonLibraryWrite(&writer);
        return err;
      }
      output_.entries[i].blockOffset = uint32_t(offset);
    }
    return FinishLibraryWrite(&writer, output_.entries.data(), int32_t(output_.entries.size()));
  }

  AsciiLibraryImportResult* result_;
  std::string baseName_;
  std::string folder_;
  LibrarySymbolRecord item_{};
  bool inItem_ = false;
  // Points into item_'s element list and does not own the element. EndItem frees that list, so the
  // pointer means something only while inItem_ is true; StartItem clears it.
  SheetElement* lastNode_ = nullptr;
  int16_t grid_ = 0;
  OutputLibrary output_;
  int32_t librariesMade_ = 0;
  DialogRef progress_ = nullptr;  // the progress dialog while a file is read
  const AsciiInput* input_ = nullptr;
  int32_t fileLength_ = 0;
  int32_t barStep_ = 0;

  void ShowReadPosition() {
    int32_t at = 0;
    if (!progress_ || !input_ || !input_->file || fileLength_ <= 0 || GetFPos(input_->file, &at) != noErr) return;
    // With 300 of 1200 bytes read the step is 25. The product is formed in 64 bits because a
    // position above about 21 million times 100 no longer fits 32. The bar takes differences and
    // moves only forward, so a step from 25 to 30 advances it by 5.
    const int32_t step = int32_t(int64_t(std::clamp(at, 0, fileLength_)) * kProgressSteps / fileLength_);
    if (step > barStep_) AdvanceProgress(step - barStep_), barStep_ = step;
  }
};

// The reader calls a plain function, so the LibraryImport travels as the user pointer; it must be
// the one given to ReadSchematicAscii.
int16_t LibraryRecord(const AsciiRecord& record, void* user) {
  return static_cast<LibraryImport*>(user)->OnRecord(record);
}

// The file the reader reads, for the messages of its failures (none: a
// reader without a file).
const FSSpec* gReadingFile = nullptr;

void ReportFileError(OSErr err) {
  if (gReadingFile)
    ReportSchematicFileError(err, *gReadingFile, "read");
  else
    ReportSchematicError(err);
}

}  // namespace

std::string AsciiLibraryBaseName(const std::string& inputName) {
  std::string name = inputName;
  // Case does not matter and both endings are tried in this order, so "gates.asc" gives "gates"
  // and "gates.asc.ascii" loses both.
  for (const std::string suffix : {".ASCII", ".ASC"}) {
    if (EndsWithNoCase(name, suffix)) name.resize(name.size() - suffix.size());
  }
  return name;
}

bool ReadAsciiLibrary(const AsciiInput& input, const FSSpec* inputSpec, AsciiLibraryImportResult* result) {
  *result = AsciiLibraryImportResult{};
  LibraryImport import(inputSpec, result);
  int32_t fileLength = 0;
  // An unknown length counts as 0, which leaves the bar still but does not stop the import.
  if (input.file && GetEOF(input.file, &fileLength) != noErr) fileLength = 0;
  // The dialog is given the address of bar, so bar must live until the dialog is disposed of
  // below.
  ProgressRecord bar{inputSpec ? FSSpecName(*inputSpec) : std::string(), kProgressSteps};
  DialogRef progress = GetNewDialog(kAsciiProgressDialogId, kCommonDialogFlags, ProgressDialogEvent, &bar);
  if (progress) {
    ShowModelessDialog(progress);
    import.SetProgress(progress, &input, fileLength);
  }
  // ReportFileError receives only an error code, so the file's name reaches it through this
  // variable, set just for the time of the read.
  gReadingFile = inputSpec;
  const bool ok = ReadSchematicAscii(input, inputSpec ? FSSpecName(*inputSpec) : std::string(), LibraryRecord,
                                     ReportFileError, &import);
  gReadingFile = nullptr;
  import.Finish(ok);
  if (progress) DisposeProgressDialog(progress);
  // Evaluated after Finish, since cancelling or failing to write the last library sets the code
  // even when the reading itself went well.
  return ok && result->errorCode == 0;
}

void ImportAsciiLibrary(const FSSpec* input) {
  int16_t file = 0;
  OSErr err = FSpOpenDF(input, fsRdPerm, &file);
  if (err) {
    ReportSchematicFileError(err, *input, "opened");
    return;
  }
  AsciiInput source;
  source.file = file;
  AsciiLibraryImportResult result;
  ReadAsciiLibrary(source, input, &result);
  FSClose(file);
  switch (result.errorCode) {
    // Code 0 covers success and also a read that failed without an error record or a kept code;
    // ReportFileError is what the reader has for reporting file errors itself.
    case 0:
    case kOperationCanceled:
      return;
    case kAsciiImportNoMemory:
      ReportSchematicError(kErrNoMemory);
      return;
    default:
      ShowAsciiFileError(kCommonDialogFlags, *input, "converted", result.errorCode, result.errorLine,
                         result.errorLineText);
  }
}
