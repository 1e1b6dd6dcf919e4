// The record an ECO import into a project keeps beside the project file while
// it works on the sheet files ("ZQ_ECOBK." and the project file's name): the
// copy of each sheet not in memory, under its name in the sheet file's
// folder, and how far the import got. It is written through the safe writer
// before the first copy is made (naming the copies to be made), again once
// every copy is whole (before the first sheet is changed, with each copy's
// length and digest), before each save of a copied sheet takes the sheet's
// name (with the length and digest of what that save leaves), and once more
// when the import is over, kept or reverted, naming the copies still to be
// removed; it goes after them. The next open of the project reads it to
// settle an import that was cut short:
//
//   kCopying  no sheet was changed yet: the copies named go, silently;
//   kReady    sheets may hold the import's changes: the person chooses to
//             restore them from their copies (only when every copy is
//             whole) or keep them as they are; a sheet file that holds
//             neither its copy's bytes nor what one of the import's saves
//             left was saved since, and is kept; a second line of a sheet
//             with no length names a copy being made again (another copy of
//             the program saved the sheet during the import) or the one it
//             replaces, and goes: the sheet's whole line is its copy;
//   kDone     the import was over: the copies named go, silently.
//
//   EcoJournal journal;  journal.copies.push_back({2, "ZQ_ECOBK.002"});
//   WriteEcoJournal(EcoJournalSpec(gProject.file), journal);
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/Files.h"

enum class EcoJournalStage : uint8_t { kCopying, kReady, kDone };

struct EcoJournalCopy {
  int32_t sheet = 0;    // the project sheet's number
  std::string name;     // the copy's name in the sheet file's folder
  int64_t size = -1;    // the copy's length once whole (kReady), else -1
  uint64_t digest = 0;  // and the digest of its bytes (EcoFileDigest)
};

// A copied sheet's file as one of the import's saves left it.
struct EcoJournalSave {
  int32_t sheet = 0;
  int64_t size = 0;
  uint64_t digest = 0;
};

struct EcoJournal {
  EcoJournalStage stage = EcoJournalStage::kCopying;
  std::vector<EcoJournalCopy> copies;
  std::vector<EcoJournalSave> saves;
  // False for a record of the former version, which did not note the
  // import's saves: a sheet that is not its copy may then be anyone's save.
  bool savesNoted = true;
};

// The record's file beside the project file.
FSSpec EcoJournalSpec(const FSSpec& project);
// The name of sheet s's copy: "ZQ_ECOBK.%03d", with "-n" after it for n > 0
// (the name is taken).
std::string EcoBackupName(int32_t s, int32_t n);
// Through the safe writer, under the record's own name (a link there is refused).
OSErr WriteEcoJournal(const FSSpec& spec, const EcoJournal& journal);
// kErrFileNotFound when there is none; kErrRecordFileNewer when its heading
// is that of a later version; kErrInvalidParameter when the file is no such
// record (a record of the former version reads, savesNoted false) (a copy's
// name that is not a copy's name, a sheet number below 1, a line it does not
// know, a record cut short): a file that is not the program's own is never
// acted on.
OSErr ReadEcoJournal(const FSSpec& spec, EcoJournal* journal);
// The copies a record that does not read names, as far as its lines say (a
// record cut short, damaged, or of a later version): each "copy" line with a
// sheet number and a copy's name. Nothing is removed on its word; it only
// tells the person which copies are there.
std::vector<EcoJournalCopy> ReadEcoJournalCopyNames(const FSSpec& spec);
// The length and a 64-bit digest (FNV-1a) of a file's bytes.
OSErr EcoFileDigest(const FSSpec& spec, int64_t* size, uint64_t* digest);
