/*
 * Keeps print records well formed and passes questions about printers to the print presenter in
 * use. A record lives in a handle; most calls copy it to a local TPrint, repair or show it there,
 * and copy it back. Repair has two levels: a bad header or name replaces the whole record, a bad
 * field only that field or its group. The defaults used for this come from the presenter and are
 * themselves first repaired against the built-in PDF printer, so a repair ends on sound values.
 */
#include "platform/ui/Printing.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/core/Memory.h"

namespace {

// Knows one printer, the PDF printer, whose name is empty. PrintDialog is inherited and answers
// false, so PrOpenDoc ends with kPrintAborted while this presenter is in place.
class HeadlessPrintPresenter final : public PrintPresenter {
 public:
  void DefaultPrinter(TPrint* record) override { FillPdfPrinterDefaults(record); }
  bool HasPrinter(std::string_view name) override { return name.empty(); }
  bool PageSetup(TPrint*) override {
    std::fprintf(stderr, "page set-up with no presenter: cancelled\n");
    return false;
  }
};

HeadlessPrintPresenter gHeadlessPrintPresenter;
PrintPresenter* gPrintPresenter = nullptr;

bool HeaderValid(const TPrint& r) {
  return r.signature == kPrintRecordSignature && r.version == kPrintRecordVersion && r.recordSize == sizeof(TPrint);
}

// Length of the name when it is text ended by a zero byte within the field; -1
// otherwise.
int32_t NameLength(const TPrint& r) {
  // Bytes from 0x80 up are accepted, so UTF-8 names pass. An empty name has length 0 and is valid;
  // a field filled to its last byte without a zero is not.
  for (int32_t i = 0; i < kPrinterNameBytes; ++i) {
    auto c = static_cast<unsigned char>(r.printerName[i]);
    if (c == 0) return i;
    if (c < 0x20 || c == 0x7F) return -1;
  }
  return -1;
}

bool PaperValid(int32_t size) { return size >= kMinPaperSize && size <= kMaxPaperSize; }

// Checks margins against the sheet as turned by the orientation, leaving at least
// kMinPrintableSize each way. The sums are 64-bit, so huge margins from a damaged record cannot
// overflow and seem to fit.
bool MarginsFit(const TPrint& r, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (left < 0 || top < 0 || right < 0 || bottom < 0) return false;
  bool landscape = r.orientation == kLandscapeOrientation;
  int64_t across = landscape ? r.paperHeight : r.paperWidth;
  int64_t down = landscape ? r.paperWidth : r.paperHeight;
  return int64_t(left) + right <= across - kMinPrintableSize && int64_t(top) + bottom <= down - kMinPrintableSize;
}

// Field repairs of a record whose header and name are sound; d is valid.
bool RepairFields(TPrint* r, const TPrint& d) {
  bool changed = false;
  // Orientation and paper are settled before the margins, because MarginsFit reads both.
  if (r->orientation != kPortraitOrientation && r->orientation != kLandscapeOrientation) {
    r->orientation = d.orientation;
    changed = true;
  }
  if (r->resolution < kMinPrintResolution || r->resolution > kMaxPrintResolution) {
    r->resolution = d.resolution;
    changed = true;
  }
  // Width and height are replaced as a pair, so one side of the old sheet is never joined to one
  // side of the default sheet.
  if (!PaperValid(r->paperWidth) || !PaperValid(r->paperHeight)) {
    r->paperWidth = d.paperWidth;
    r->paperHeight = d.paperHeight;
    changed = true;
  }
  if (!MarginsFit(*r, r->marginLeft, r->marginTop, r->marginRight, r->marginBottom)) {
    // The default margins are tried on the record's own paper, which may be smaller than the
    // default paper; if they do not fit there, the margins become zero.
    if (MarginsFit(*r, d.marginLeft, d.marginTop, d.marginRight, d.marginBottom)) {
      r->marginLeft = d.marginLeft;
      r->marginTop = d.marginTop;
      r->marginRight = d.marginRight;
      r->marginBottom = d.marginBottom;
    } else {
      r->marginLeft = r->marginTop = r->marginRight = r->marginBottom = 0;
    }
    changed = true;
  }
  // The canonical form: nothing after the name's end, nothing reserved.
  int32_t length = NameLength(*r);
  // Starts just past the terminating zero: for a name of 5 bytes, index 5 is the zero and clearing
  // begins at 6.
  for (int32_t i = length + 1; i < kPrinterNameBytes; ++i) {
    if (r->printerName[i] != 0) {
      r->printerName[i] = 0;
      changed = true;
    }
  }
  for (uint8_t& b : r->reserved) {
    if (b != 0) {
      b = 0;
      changed = true;
    }
  }
  // True when anything was altered; IsValidPrintRecord uses this as its test.
  return changed;
}

// Defaults from a presenter are trusted no further than the record's own
// fields.
TPrint SaneDefaults(const TPrint& given) {
  TPrint pdf;
  FillPdfPrinterDefaults(&pdf);
  TPrint d = given;
  if (!HeaderValid(d)) return pdf;
  // RepairFields needs a readable name to find where it ends, so an unreadable one is emptied
  // first.
  if (NameLength(d) < 0) SetPrinterName(&d, "");
  RepairFields(&d, pdf);
  return d;
}

TPrint DefaultPrinterRecord() {
  TPrint d;
  // Filled before the presenter is asked, so fields it leaves alone already hold usable values.
  FillPdfPrinterDefaults(&d);
  GetPrintPresenter()->DefaultPrinter(&d);
  return SaneDefaults(d);
}

}  // namespace

// ---- The record -------------------------------------------------------------

void FillPdfPrinterDefaults(TPrint* record) {
  // Clears the whole structure, since records are copied as raw bytes and a non-zero reserved byte
  // would make one invalid.
  std::memset(record, 0, sizeof *record);
  record->signature = kPrintRecordSignature;
  record->version = kPrintRecordVersion;
  record->recordSize = sizeof(TPrint);
  record->orientation = kPortraitOrientation;
  record->resolution = 600;
  record->paperWidth = 215900;  // 8.5 x 11 inches
  record->paperHeight = 279400;
  // 6350 micrometres is a quarter of an inch (25400 to the inch), which leaves 8 x 10.5 inches
  // printable.
  record->marginLeft = record->marginTop = record->marginRight = record->marginBottom = 6350;
}

void SetPrinterName(TPrint* record, std::string_view name) {
  std::memset(record->printerName, 0, sizeof record->printerName);
  // One byte is kept for the terminating zero. If the cut falls on the second byte of a two-byte
  // character, the loop steps back one and drops the whole character.
  size_t n = std::min(name.size(), size_t(kPrinterNameBytes - 1));
  // Never cut inside a UTF-8 sequence.
  while (n > 0 && n < name.size() && (static_cast<unsigned char>(name[n]) & 0xC0) == 0x80) --n;
  std::memcpy(record->printerName, name.data(), n);
}

// An unreadable name gives the same empty string as the PDF printer, so callers who must tell them
// apart check or repair the record first.
std::string GetPrinterName(const TPrint& record) {
  int32_t length = NameLength(record);
  return length < 0 ? std::string() : std::string(record.printerName, size_t(length));
}

// Runs the repair on a copy and accepts the record only if nothing changed. Stray bytes after the
// name's end are therefore enough to make it invalid.
bool IsValidPrintRecord(const TPrint& record) {
  if (!HeaderValid(record) || NameLength(record) < 0) return false;
  TPrint copy = record;
  TPrint pdf;
  FillPdfPrinterDefaults(&pdf);
  return !RepairFields(&copy, pdf);
}

bool RepairPrintRecord(TPrint* record, const TPrint& defaults) {
  // Copied before the record is written, so defaults may refer to the same record.
  TPrint d = SaneDefaults(defaults);
  if (!HeaderValid(*record) || NameLength(*record) < 0) {
    *record = d;
    return true;
  }
  return RepairFields(record, d);
}

// ---- Print Manager calls ----------------------------------------------------

Handle NewPrintRecord() {
  TPrint d = DefaultPrinterRecord();
  Handle h = NewHandle(sizeof(TPrint));
  if (!h) return 0;
  std::memcpy(HandleData(h), &d, sizeof d);
  return h;
}

void DisposePrintRecord(Handle record) {
  if (record) DisposeHandle(record);
}

// Answers 1 when the record was changed, and also when the handle is invalid or cannot be resized;
// 0 means it was already sound.
Boolean PrValidate(Handle record) {
  if (!IsValidHandle(record)) return 1;
  bool changed = false;
  Size size = GetHandleSize(record);
  if (size != Size(sizeof(TPrint))) {
    if (SetHandleSize(record, sizeof(TPrint)) != noErr) return 1;
    // A record that was too short keeps its bytes and gets zeros in the added part, so the repair
    // below reads no leftover memory.
    if (size < Size(sizeof(TPrint))) std::memset(HandleData(record) + size, 0, sizeof(TPrint) - size_t(size));
    changed = true;
  }
  TPrint r;
  std::memcpy(&r, HandleData(record), sizeof r);
  TPrint d = DefaultPrinterRecord();
  if (RepairPrintRecord(&r, d)) changed = true;
  // A printer that is gone: the record no longer fits any printer there is.
  if (!GetPrintPresenter()->HasPrinter(GetPrinterName(r))) {
    r = d;
    changed = true;
  }
  if (changed) std::memcpy(HandleData(record), &r, sizeof r);
  return changed ? 1 : 0;
}

Boolean PrStlDialog(Handle record) {
  if (!IsValidHandle(record)) return 0;
  PrValidate(record);
  // PrValidate may have failed to resize the handle, and the copy below needs the full size.
  if (GetHandleSize(record) != Size(sizeof(TPrint))) return 0;
  TPrint r;
  std::memcpy(&r, HandleData(record), sizeof r);
  // The dialog edits a copy, so cancelling leaves the handle as PrValidate left it.
  if (!GetPrintPresenter()->PageSetup(&r)) return 0;
  RepairPrintRecord(&r, DefaultPrinterRecord());
  // Checked again because code run during the dialog could have disposed or resized the handle.
  if (!IsValidHandle(record) || GetHandleSize(record) != Size(sizeof(TPrint))) return 0;
  std::memcpy(HandleData(record), &r, sizeof r);
  return 1;
}

// ---- The printer's resolutions ----------------------------------------------

namespace {

bool HoldsRecord(Handle record) { return IsValidHandle(record) && GetHandleSize(record) == Size(sizeof(TPrint)); }

bool ResolutionFits(int16_t dpi) { return dpi >= kMinPrintResolution && dpi <= kMaxPrintResolution; }

}  // namespace

const std::vector<PrinterResolution>& PdfPrinterResolutions() {
  static const std::vector<PrinterResolution> list{{72, 72}, {150, 150}, {300, 300}, {600, 600}, {1200, 1200}};
  return list;
}

OSErr PrGetResolutions(Handle record, std::vector<PrinterResolution>* list) {
  // Cleared before any check, so a failed call leaves an empty list.
  list->clear();
  if (!HoldsRecord(record)) return kErrInvalidParameter;
  TPrint r;
  std::memcpy(&r, HandleData(record), sizeof r);
  std::vector<PrinterResolution> offered;
  switch (GetPrintPresenter()->PrinterResolutions(r, &offered)) {
    case PrinterResolutionAnswer::kNoPageInfo:
      return kPrintNoPageInfo;
    case PrinterResolutionAnswer::kUnreadable:
      return kErrInvalidParameter;
    case PrinterResolutionAnswer::kListed:
      break;
  }
  // A resolution the record cannot hold would be mended away by PrValidate.
  for (const PrinterResolution& e : offered)
    if (ResolutionFits(e.horizontal) && ResolutionFits(e.vertical)) list->push_back(e);
  return noErr;
}

// The record has a single resolution for both directions, so an entry with unequal values is
// refused, though PrGetResolutions may list it.
OSErr PrSelectResolution(Handle record, const PrinterResolution& entry) {
  if (!HoldsRecord(record) || entry.horizontal != entry.vertical || !ResolutionFits(entry.horizontal))
    return kErrInvalidParameter;
  HandleAs<TPrint>(record)->resolution = entry.horizontal;
  return noErr;
}

// ---- The print presenter ----------------------------------------------------

PrintPresenter::~PrintPresenter() = default;

// The default can speak only for the PDF printer; a record naming another printer gets
// kNoPageInfo.
PrinterResolutionAnswer PrintPresenter::PrinterResolutions(const TPrint& record, std::vector<PrinterResolution>* list) {
  if (!GetPrinterName(record).empty()) return PrinterResolutionAnswer::kNoPageInfo;
  *list = PdfPrinterResolutions();
  return PrinterResolutionAnswer::kListed;
}

PrintPresenter* GetPrintPresenter() { return gPrintPresenter ? gPrintPresenter : &gHeadlessPrintPresenter; }

// The presenter is not owned and must stay alive while in place; nullptr brings back the headless
// one.
PrintPresenter* SetPrintPresenter(PrintPresenter* presenter) {
  PrintPresenter* previous = gPrintPresenter;
  gPrintPresenter = presenter;
  return previous;
}
