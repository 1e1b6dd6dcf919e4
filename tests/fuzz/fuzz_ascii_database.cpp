// Reads arbitrary bytes as an ASCII board database into a new design (made
// by the shell, as the editor makes it). A design that reads is written at
// the Robust level, and that text reads back into a design that holds the
// same; it also saves as a design file that reads back the same. A file that
// fails half-way leaves nothing behind.
#include <set>
#include <string>

#include "board/database/ascii/AsciiDatabase.h"
#include "board/database/exports/TextExport.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/TextRecord.h"
#include "kit/StringPool.h"
#include "platform/core/Files.h"
#include "platform/core/Strings.h"
#include "tests/fuzz/BoardFuzzSupport.h"

namespace {

// The design as an ASCII database at the Robust level, through a file of the
// scratch folder, as the export writes it.
std::string WriteAscii(DesignRecord* design) {
  FSSpec spec = fuzz::ScratchFile("board.ASC", "", 0);
  int16_t file = 0;
  FUZZ_CHECK(FSpOpenDF(&spec, fsRdWrPerm, &file) == noErr);
  BeginTextExport(file, int64_t(1) << 40);
  bool complete = false;
  FUZZ_CHECK(ArmFailureFrame([&] { complete = WriteBoardAscii(design, kAsciiRobust); }) == noErr);
  FUZZ_CHECK(FinishTextExport() == noErr && complete);
  FSClose(file);
  return fuzz::FileBytes(spec);
}

// What a design holds: components by name with their element counts and
// texts by their strings. The numbers a reader gives anew are left out (it
// numbers objects, master references and net connections in reading order),
// and so are the nets: the net check run on the text read back merges
// straight runs of track corners and can drop a net without tracks, both of
// which the check of the first import leaves as they stand.
std::multiset<std::string> Contents(DesignRecord* g) {
  std::multiset<std::string> all;
  unsigned char name[256];
  int32_t steps = 0;
  for (Handle h = g->objectListHead; IsValidHandle(h) && ++steps < (1 << 20); h = HandleAs<DesignObject>(h)->next) {
    auto* o = HandleAs<DesignObject>(h);
    GetNameEntryPString(o->name, g->labelPool, name);
    all.insert("object " + PStrToString(name) + " " + std::to_string(o->elementCount));
  }
  for (TextRecord* t = g->textListHead; t && ++steps < (1 << 20); t = t->next) {
    GetTextString(t, g->labelPool, name);
    all.insert("text " + PStrToString(name));
  }
  return all;
}

DesignRecord* ReadAscii(const std::string& text) {
  gCurrentDesign = nullptr;
  if (ImportBoardAsciiBytes(text.data(), int32_t(text.size()), nullptr) != noErr) return nullptr;
  return gCurrentDesign;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::InitBoardFuzzing();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz::InstallBoardFuzzHooks();
  fuzz::ZoneLeakWatch watch;
  DesignRecord* design = ReadAscii(std::string(reinterpret_cast<const char*>(data), size));
  // A failed import leaves no design.
  FUZZ_CHECK(design || !gCurrentDesign);
  if (!design) return 0;
  // The text read back holds what the design holds; it does not come back
  // to the same text (see Contents).
  DesignRecord* again = ReadAscii(WriteAscii(design));
  FUZZ_CHECK(again);
  FUZZ_CHECK(Contents(again) == Contents(design));
  DisposeDesign(again);
  fuzz::CheckDesignRoundTrip(design);
  DisposeDesign(design);
  return 0;
}
