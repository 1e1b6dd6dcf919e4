// Reads arbitrary bytes as a schematic sheet of an older version. An input
// that is no old sheet, or whose records cannot be as they say, is refused
// and leaves nothing behind. A sheet that converts is written as the
// utility's save writes it (class records and text blocks included) and
// opens with the sheet reader of today.
#include <cstdio>
#include <string>
#include <vector>

#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/files/SheetFile.h"
#include "symbolutility/updaters/SheetUpdater.h"
#include "tests/fuzz/FuzzSupport.h"
#include "tests/fuzz/QuietPresenter.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartOffscreenApplication();
  SetPresenter(new fuzz::QuietPresenter);
  // Program-wide state (fonts, pools) exists before the leak watch starts.
  DisposeSheetRecord(NewSheetRecord());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::ZoneLeakWatch watch;
  const std::vector<uint8_t> bytes(data, data + size);
  SheetRecord* sheet = nullptr;
  OldSheetExtras extras;
  if (ReadOldSheet(bytes, &sheet, &extras) != noErr) return 0;
  std::string written;
  {
    fuzz::WrittenBytes out;
    gSheetWriteExtras = &extras;
    const OSErr err = out.get() ? WriteSheetToStream(sheet, out.get()) : OSErr(kErrNoMemory);
    gSheetWriteExtras = nullptr;
    DisposeSheetRecord(sheet);
    // A sheet too large for today's count fields is refused by the writer.
    if (err == kErrSheetTooLarge) return 0;
    FUZZ_CHECK(err == noErr);
    written = out.Bytes();
  }
  fuzz::BytesStream in(written);
  SheetRecord* reopened = nullptr;
  const OSErr opened = in.get() ? OpenSchematicStream(in.get(), nullptr, 0, 0, &reopened) : OSErr(kErrNoMemory);
  if (opened) std::fprintf(stderr, "refused (%d): %s\n", int(opened), SheetDamageReason());
  FUZZ_CHECK(opened == noErr);
  DisposeSheetRecord(reopened);
  return 0;
}
