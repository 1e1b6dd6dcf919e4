// Reads arbitrary bytes as the ECO import's record beside a project. A record
// that reads names its copies only by a copy's own name (never a path or
// another file), sheets from 1 and lengths from -1 (the import's saves from
// 0), as does what a record that does not read is said to name; written
// again and read back (in this version), it is the same record.
#include <cctype>
#include <string>

#include "platform/core/Memory.h"
#include "schematic/editor/eco/EcoJournal.h"
#include "tests/fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  InitMemoryManager(0, 256);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const FSSpec spec = fuzz::ScratchFile("ZQ_ECOBK.p.SPR", data, size);
  // What a record that does not read is said to name: copies' own names.
  for (const EcoJournalCopy& c : ReadEcoJournalCopyNames(spec))
    FUZZ_CHECK(c.sheet >= 1 && c.name.rfind("ZQ_ECOBK.", 0) == 0 && c.name.size() <= 18 &&
               c.name.find('/') == std::string::npos);
  EcoJournal record;
  if (ReadEcoJournal(spec, &record) != noErr) return 0;
  for (const EcoJournalCopy& c : record.copies) {
    FUZZ_CHECK(c.sheet >= 1 && c.size >= -1);
    FUZZ_CHECK(c.name.rfind("ZQ_ECOBK.", 0) == 0 && c.name.size() <= 18);
    for (const char ch : c.name)
      FUZZ_CHECK(std::isalnum(static_cast<unsigned char>(ch)) || ch == '_' || ch == '.' || ch == '-');
  }
  FUZZ_CHECK(WriteEcoJournal(spec, record) == noErr);
  EcoJournal again;
  FUZZ_CHECK(ReadEcoJournal(spec, &again) == noErr);
  FUZZ_CHECK(again.stage == record.stage && again.copies.size() == record.copies.size() &&
             again.saves.size() == record.saves.size());
  for (size_t i = 0; i < record.copies.size(); ++i) {
    const EcoJournalCopy& a = record.copies[i];
    const EcoJournalCopy& b = again.copies[i];
    FUZZ_CHECK(a.sheet == b.sheet && a.name == b.name && a.size == b.size && a.digest == b.digest);
  }
  for (size_t i = 0; i < record.saves.size(); ++i) {
    const EcoJournalSave& a = record.saves[i];
    const EcoJournalSave& b = again.saves[i];
    FUZZ_CHECK(a.sheet >= 1 && a.size >= 0 && a.sheet == b.sheet && a.size == b.size && a.digest == b.digest);
  }
  return 0;
}
