// The ECO import's record (see EcoJournal.h). One text line each:
//
//   QUORL ECO IMPORT 2
//   stage copying|ready|done
//   copy <sheet> <length> <digest, 16 hex digits> <name>
//   save <sheet> <length> <digest, 16 hex digits>
//
// The former version ("QUORL ECO IMPORT 1") has no save lines.
#include "schematic/editor/eco/EcoJournal.h"

#include <cctype>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "kit/RecordFile.h"
#include "platform/core/SafeWrite.h"

namespace {

// Turns an import's state into a small text record and back, and makes the copy names and digests
// that record holds. WriteEcoJournal lays the stage, copies and saves out as lines; ReadEcoJournal
// takes the same lines apart and refuses the whole record at the first one it does not know.
// ReadEcoJournalCopyNames is the lenient reader, which skips such lines and hands back only sheet
// numbers and names. Both readers pass copy names through IsBackupName, so a name outside that
// pattern does not reach a caller. Writer and readers share the line format and must change
// together.
constexpr char kJournalPrefix[] = "ZQ_ECOBK.";
constexpr char kJournalHeading[] = "QUORL ECO IMPORT 2";
constexpr char kFormerJournalHeading[] = "QUORL ECO IMPORT 1";
// What every version's heading begins with, its version after it.
constexpr char kJournalHeadingStem[] = "QUORL ECO IMPORT ";
// Goes with the number in kJournalHeading: ReadEcoJournal reports a heading above it as newer and
// other unknown headings as no record.
constexpr int32_t kJournalVersion = 2;
// Far beyond what the sheets of a project need: a longer file is no record.
constexpr int32_t kJournalLimit = 1 << 20;

// Serves both to write the stage line and to recognise it, so a word changed here no longer
// matches records already on disk.
const char* StageWord(EcoJournalStage stage) {
  switch (stage) {
    case EcoJournalStage::kCopying:
      return "copying";
    case EcoJournalStage::kReady:
      return "ready";
    case EcoJournalStage::kDone:
      return "done";
  }
  return "";
}

// A copy's name as the import makes it: nothing else is ever removed or read back.
bool IsBackupName(const std::string& name) {
  const std::string head = kJournalPrefix;
  // The shortest name is the prefix and three digits, as in ZQ_ECOBK.002; testing the length first
  // keeps the digit loop inside the string.
  if (name.size() < head.size() + 3 || name.compare(0, head.size(), head) != 0) return false;
  size_t at = head.size();
  for (size_t i = 0; i < 3; ++i, ++at)
    if (!std::isdigit(static_cast<unsigned char>(name[at]))) return false;
  if (at == name.size()) return true;
  // Only a dash with one to five digits may follow: ZQ_ECOBK.002-15 passes, ZQ_ECOBK.002- and
  // ZQ_ECOBK.002-123456 do not. No path separator gets through, so a record cannot name a file in
  // another folder.
  if (name[at] != '-' || at + 1 == name.size() || name.size() - at > 6) return false;
  for (++at; at < name.size(); ++at)
    if (!std::isdigit(static_cast<unsigned char>(name[at]))) return false;
  return true;
}

// Sixteen hex digits: the digest; false for anything else.
bool ReadDigest(const std::string& text, uint64_t* digest) {
  // Length and characters are tested before the conversion because strtoull by itself accepts
  // blanks, signs and trailing text.
  if (text.size() != 16) return false;
  for (const char d : text)
    if (!std::isxdigit(static_cast<unsigned char>(d))) return false;
  *digest = std::strtoull(text.c_str(), nullptr, 16);
  return true;
}

// The version a record's heading gives ("QUORL ECO IMPORT 3": 3); 0 when the
// line is no heading of ours.
int32_t HeadingVersion(const std::string& line) {
  const std::string stem = kJournalHeadingStem;
  // At most six digits may follow the stem, which keeps the sum below well inside an int32_t.
  if (line.compare(0, stem.size(), stem) != 0 || line.size() == stem.size() || line.size() > stem.size() + 6) return 0;
  int32_t version = 0;
  for (size_t at = stem.size(); at < line.size(); ++at) {
    if (!std::isdigit(static_cast<unsigned char>(line[at]))) return 0;
    version = version * 10 + (line[at] - '0');
  }
  return version;
}

OSErr ReadSmallFile(const FSSpec& spec, std::string* text) {
  int16_t ref = 0;
  OSErr err = FSpOpenDF(&spec, fsRdPerm, &ref);
  if (err) return err;
  int32_t length = 0;
  err = GetEOF(ref, &length);
  // Tested before the buffer is sized, so an oversized file is refused without being loaded.
  if (!err && length > kJournalLimit) err = kErrInvalidParameter;
  if (!err) {
    text->resize(size_t(length));
    int32_t count = length;
    if (length > 0) err = FSRead(ref, &count, text->data());
  }
  FSClose(ref);
  return err;
}

}  // namespace

FSSpec EcoJournalSpec(const FSSpec& project) {
  FSSpec spec{};
  FSMakeFSSpec(project.folder, kJournalPrefix + FSSpecName(project), &spec);
  return spec;
}

std::string EcoBackupName(int32_t s, int32_t n) {
  char name[32];
  std::snprintf(name, sizeof name, "ZQ_ECOBK.%03d", int(s));
  // Sheet 2 gives ZQ_ECOBK.002 for n 0 and ZQ_ECOBK.002-1 for n 1. A new pattern here needs the
  // same change in IsBackupName, or the reader refuses the record.
  return n > 0 ? name + ("-" + std::to_string(n)) : std::string(name);
}

OSErr WriteEcoJournal(const FSSpec& spec, const EcoJournal& journal) {
  std::string text = std::string(kJournalHeading) + "\nstage " + StageWord(journal.stage) + "\n";
  for (const EcoJournalCopy& c : journal.copies) {
    char line[96];
    // The name is added after the fixed buffer, which then holds only numbers of bounded width. A
    // copy not yet whole is written as: copy 2 -1 0000000000000000 ZQ_ECOBK.002
    std::snprintf(line, sizeof line, "copy %d %" PRId64 " %016" PRIx64 " ", int(c.sheet), c.size, c.digest);
    text += line + c.name + "\n";
  }
  for (const EcoJournalSave& w : journal.saves) {
    char line[80];
    std::snprintf(line, sizeof line, "save %d %" PRId64 " %016" PRIx64 "\n", int(w.sheet), w.size, w.digest);
    text += line;
  }
  return SafeWriteWholeFile(&spec, text.data(), int32_t(text.size()), SafeWriteName::kDerived);
}

// On failure the journal may hold what the lines before the bad one gave, so callers must go by
// the result.
OSErr ReadEcoJournal(const FSSpec& spec, EcoJournal* journal) {
  *journal = EcoJournal{};
  if (!FSpExists(&spec)) return kErrFileNotFound;
  std::string text;
  if (OSErr err = ReadSmallFile(spec, &text)) return err;
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line)) return kErrInvalidParameter;
  if (line != kJournalHeading && line != kFormerJournalHeading)
    return HeadingVersion(line) > kJournalVersion ? kErrRecordFileNewer : kErrInvalidParameter;
  journal->savesNoted = line == kJournalHeading;
  bool staged = false;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    // Only the first stage line is taken here. A second one falls through to the copy test below
    // and fails it, as do blank lines and a save line under the former heading.
    if (word == "stage" && !staged) {
      words >> word;
      staged = true;
      if (word == StageWord(EcoJournalStage::kCopying))
        journal->stage = EcoJournalStage::kCopying;
      else if (word == StageWord(EcoJournalStage::kReady))
        journal->stage = EcoJournalStage::kReady;
      else if (word == StageWord(EcoJournalStage::kDone))
        journal->stage = EcoJournalStage::kDone;
      else
        return kErrInvalidParameter;
      continue;
    }
    std::string digest, rest;
    if (word == "save" && journal->savesNoted) {
      EcoJournalSave w;
      // A save leaves a real file, so its length is at least 0, where a copy's may be -1. The
      // attempt to read one more word catches trailing text.
      if (!(words >> w.sheet >> w.size >> digest) || (words >> rest) || w.sheet < 1 || w.size < 0 ||
          !ReadDigest(digest, &w.digest))
        return kErrInvalidParameter;
      journal->saves.push_back(w);
      continue;
    }
    EcoJournalCopy c;
    if (word != "copy" || !(words >> c.sheet >> c.size >> digest >> c.name) || c.sheet < 1 || c.size < -1 ||
        !ReadDigest(digest, &c.digest) || !IsBackupName(c.name))
      return kErrInvalidParameter;
    journal->copies.push_back(c);
  }
  // Without a stage line nobody can tell whether sheets were changed, so such a record is refused
  // however good its copies look.
  return staged ? noErr : kErrInvalidParameter;
}

std::vector<EcoJournalCopy> ReadEcoJournalCopyNames(const FSSpec& spec) {
  std::vector<EcoJournalCopy> copies;
  std::string text;
  if (ReadSmallFile(spec, &text) != noErr) return copies;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    // Length and digest are read as plain words, so damage in them does not lose the name; the
    // entries returned keep size -1 and digest 0.
    std::string word, size, digest;
    EcoJournalCopy c;
    if ((words >> word) && word == "copy" && (words >> c.sheet >> size >> digest >> c.name) && c.sheet >= 1 &&
        IsBackupName(c.name))
      copies.push_back(c);
  }
  return copies;
}

OSErr EcoFileDigest(const FSSpec& spec, int64_t* size, uint64_t* digest) {
  *size = 0;
  *digest = 14695981039346656037ull;
  int16_t ref = 0;
  OSErr err = FSpOpenDF(&spec, fsRdPerm, &ref);
  if (err) return err;
  std::vector<unsigned char> buffer(65536);
  for (;;) {
    int32_t count = int32_t(buffer.size());
    err = FSRead(ref, &count, buffer.data());
    // Exclusive-or first, then multiply, wrapping at 64 bits as FNV-1a requires. Another order
    // would no longer match the digests in existing records.
    for (int32_t i = 0; i < count; ++i) *digest = (*digest ^ buffer[size_t(i)]) * 1099511628211ull;
    *size += count;
    // The end of the file is the normal way out, and the bytes of that last short read are already
    // counted: 70,000 bytes come as 65,536 and 4,464. After any other error the size and digest
    // cover only part of the file.
    if (err == kErrEndOfFile) err = noErr;
    if (err || count < int32_t(buffer.size())) break;
  }
  FSClose(ref);
  return err;
}
