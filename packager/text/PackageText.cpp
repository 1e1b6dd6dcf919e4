/*
 * Converts packages between their stored form and the packaging text. Reading is driven by parser
 * tables: Lex cuts the bytes into tokens, Act builds one package record at a time in the shared
 * Reader, and each finished record goes to the sink, which for an import serializes it and appends
 * it to the document as an entry. Act also switches how Lex takes the next token, so the two
 * cannot be changed apart. Some errors are reported and reading goes on; others stop the parser.
 * Writing walks each stored package and rewrites its TAB-separated fields as lines of text.
 */
#include "packager/text/PackageText.h"

#include <algorithm>
#include <cstring>

#include "PackageTextTables.h"
#include "kit/files/FileSniffing.h"
#include "kit/parsing/YaccParse.h"
#include "packager/model/PackageModel.h"
#include "packager/model/StoredPackage.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "suite/dialogs/CommonDialogs.h"

namespace packager {
namespace {

constexpr int kMaxWord = 255;
// Counts the header fields after the two required ones, so a header keeps at most six.
constexpr int kMaxHeaderExtras = 4;
constexpr int kMaxPinList = 256;
// Leaves room for the two TABs a further pair adds: 253 bytes of old text and new pins become 255
// at most.
constexpr int kMaxPinSwapText = 254;
constexpr int32_t kTextErrorDialogId = 1003;
constexpr int32_t kParseStackDepth = 64;

// State of one parse, shared by Lex and Act. It refers to the caller's bytes, which must outlive
// it, and owns `package` until the sink is given the record or DropPackage frees it.
struct Reader {
  const std::string& bytes;
  PackageTextSink sink;
  size_t at = 0;
  int32_t line = 1;
  std::vector<size_t> lineStarts{0};
  // Set where a hidden connection line may come next. It outlasts the TAB that opens the line and
  // is cleared by the backslash or the first word.
  bool backslashMode = false;
  // Set after a field separator and good for one Lex call, in which a separator or CR stands for
  // an empty field.
  bool emptyFieldMode = false;
  bool endDelivered = false;
  bool stopped = false;
  int16_t error = 0;
  int32_t markedLine = 0;
  std::vector<std::string> tokens;  // token texts by lexValue
  // The package being built.
  Handle package = 0;
  std::vector<std::string> headerExtras;
  std::string pinList;
  int32_t announcedPairs = 0;
  bool sectionRefused = false;

  void Report(int16_t code) {
    // The marked line is the last one read whole; before the first is, the
    // error lies on line 1.
    int32_t lineNumber = std::max<int32_t>(markedLine, 1);
    std::string text;
    if (lineNumber >= 1 && size_t(lineNumber) <= lineStarts.size()) {
      size_t start = lineStarts[size_t(lineNumber - 1)];
      size_t end = bytes.find('\r', start);
      if (start < bytes.size() && bytes[start] == '\n') ++start;  // the LF after the CR
      end = bytes.find('\r', start);
      text = bytes.substr(start, std::min<size_t>(end == std::string::npos ? bytes.size() - start : end - start, 255));
    }
    if (sink.error && code != kTextErrorShown) sink.error(sink.user, code, lineNumber, text);
  }
  // Errors that let reading go on are shown at once; the others stop it.
  void Keep(int16_t code) {
    // The first code wins: later failures are usually consequences of it.
    if (!error) error = code;
  }
  // After this Lex gives nothing but end of input, which brings the parser to its end.
  void Stop(int16_t code) {
    Keep(code);
    stopped = true;
  }
  // Lex has already counted the next line when it took the CR, hence line - 1. Once an error is
  // kept the mark stays where it was.
  void Mark() {
    if (!error) markedLine = line - 1;
  }
  void DropPackage() {
    // The handle is zeroed so that a later drop, such as the one that ends ParsePackageText, does
    // not free the record twice.
    DisposePackageRecord(package);
    package = 0;
  }
};

// Tokens travel through the parser as indices into this list, which stay good while the vector
// grows; references into it would not.
int32_t PushToken(Reader& r, std::string text) {
  r.tokens.push_back(std::move(text));
  return int32_t(r.tokens.size() - 1);
}

// Separators come back as their own character codes and fields as WORD or NUMBER. The end is
// announced once as END_OF_FILE, then as the parser's end of input.
int32_t Lex(void* user, int32_t* value) {
  Reader& r = *static_cast<Reader*>(user);
  if (r.stopped) return kYaccEndOfInput;
  while (r.at < r.bytes.size()) {
    char c = r.bytes[r.at];
    // TAB and CR are not skipped here because the grammar needs them. Only blanks before a field
    // go: "A , B" gives "A " and "B".
    if (c == ' ' || c == '\n' || c == '\v' || c == '\f')
      ++r.at;
    else
      break;
  }
  bool emptyField = r.emptyFieldMode;
  r.emptyFieldMode = false;
  if (r.at >= r.bytes.size() || uint8_t(r.bytes[r.at]) == 255) {
    if (r.endDelivered) return kYaccEndOfInput;
    r.endDelivered = true;
    return kPackageTextTokenEND_OF_FILE;
  }
  char c = r.bytes[r.at];
  if (c == '\t' || c == ',' || c == '\r') {
    // The separator is left unread. In "X,,Y" the second comma first yields an empty field here,
    // and the next call, with the mode off, returns the comma itself.
    if (emptyField) {
      *value = PushToken(r, "");
      return kPackageTextTokenWORD;
    }
    ++r.at;
    if (c == '\r') {
      ++r.line;
      r.lineStarts.push_back(r.at);
    }
    return uint8_t(c);
  }
  // Elsewhere a backslash is simply the first character of a word.
  if (c == '\\' && r.backslashMode) {
    ++r.at;
    r.backslashMode = false;
    return '\\';
  }
  size_t start = r.at;
  while (r.at < r.bytes.size()) {
    char d = r.bytes[r.at];
    // A line feed ends a word too: the writer drops it from the end of a line,
    // so a field never holds one.
    if (d == '\t' || d == ',' || d == '\r' || d == '\n' || uint8_t(d) == 255) break;
    ++r.at;
  }
  std::string word = r.bytes.substr(start, r.at - start);
  r.backslashMode = false;
  // A field of 255 bytes passes and one of 256 stops the reading.
  if (word.size() > size_t(kMaxWord)) {
    r.Stop(kTextFieldTooLong);
    return kYaccEndOfInput;
  }
  *value = PushToken(r, word);
  // "12" and "-12" are numbers; "-" alone, "+5" and "1A" are words. The word has at least one byte
  // here, since separators and the end were dealt with above.
  size_t digits = word[0] == '-' ? 1 : 0;
  bool number = word.size() > digits;
  for (size_t i = digits; i < word.size() && number; ++i) number = word[i] >= '0' && word[i] <= '9';
  return number ? kPackageTextTokenNUMBER : kPackageTextTokenWORD;
}

void ReportSyntax(const char*, void* user) {
  Reader& r = *static_cast<Reader*>(user);
  // Only records the error; ParsePackageText shows it. When Lex ended the input over a long field,
  // that earlier code is kept.
  r.Stop(kTextSyntax);
}

// A NUMBER token's value when it fits a class ID or a pair count (32 bits).
bool TokenNumber(const std::string& text, int64_t* value) {
  // Twelve characters always fit the 64-bit conversion, so it cannot throw for range. Both -1 and
  // 4294967295 are accepted, and as a class ID they are the same 32 bits.
  if (text.size() > 12) return false;
  int64_t v = std::stoll(text);
  if (v < INT32_MIN || v > int64_t(UINT32_MAX)) return false;
  *value = v;
  return true;
}

// Runs when the parser completes a rule. values[0] belongs to the rule's last symbol and negative
// indices reach back to earlier ones; each value used here is a token index. Returning 1 ends the
// parse.
int32_t Act(int32_t rule, int32_t* values, void* user, int32_t*) {
  Reader& r = *static_cast<Reader*>(user);
  auto token = [&](int32_t i) -> const std::string& { return r.tokens[size_t(i)]; };
  SetCursorByID(kWatchCursor);
  auto noMemory = [&]() {
    gOperationAborted = true;
    r.Stop(kTextNoMemory);
    return 1;
  };
  switch (rule) {
    case kPackageTextRuleBlankLine:
      r.Mark();
      break;
    case kPackageTextRuleHeaderStart: {
      r.DropPackage();
      r.headerExtras.clear();
      r.package = NewPackageRecord();
      if (!r.package) return noMemory();
      // field sep field sep: the two fields' values are those of the field symbols.
      std::string fields = token(values[-3]) + "\t" + token(values[-1]);
      Handle text = NewTextHandle(fields);
      if (!text) return noMemory();
      PackageOf(r.package)->fieldStrings = text;
      r.emptyFieldMode = true;
      break;
    }
    case kPackageTextRuleFirstHeaderField:
      r.headerExtras.push_back(token(values[0]));
      break;
    case kPackageTextRuleHeaderField:
      // Further header fields are read and ignored without an error.
      if (int(r.headerExtras.size()) < kMaxHeaderExtras) r.headerExtras.push_back(token(values[0]));
      break;
    case kPackageTextRuleFieldSeparator:
      r.emptyFieldMode = true;
      break;
    case kPackageTextRuleHeaderFields: {
      // Trailing empty fields are not stored: extras "C", "", "" leave only "C". Extras fill the
      // fields from number 3 on, after the two set at the header's start.
      size_t last = r.headerExtras.size();
      while (last > 0 && r.headerExtras[last - 1].empty()) --last;
      for (size_t i = 0; i < last; ++i)
        if (!SetPackageTextField(r.package, int(3 + i), r.headerExtras[i])) return noMemory();
      break;
    }
    case kPackageTextRuleHeaderLine:
      r.backslashMode = true;
      r.Mark();
      break;
    case kPackageTextRuleNetName:
      r.pinList = token(values[0]);
      break;
    case kPackageTextRulePin:
      // The joined list stays within 255 bytes: 250 bytes, a TAB and a 4-byte pin fit, a 5-byte
      // pin does not. The pin that does not fit is left out and reading goes on.
      if (r.pinList.size() + token(values[0]).size() + 1 < size_t(kMaxPinList)) {
        r.pinList += "\t" + token(values[0]);
      } else {
        r.Report(kTextLineTooLong);
      }
      break;
    case kPackageTextRuleHiddenLineEnd: {
      Handle node = NewHiddenConnection(r.pinList);
      if (!node) return noMemory();
      // Linking at the front needs no search for the tail but reverses the order; the package rule
      // turns the list round again.
      HandleAs<HiddenConnection>(node)->next = PackageOf(r.package)->firstHiddenConnection;
      PackageOf(r.package)->firstHiddenConnection = node;
      r.backslashMode = true;
      r.Mark();
      break;
    }
    case kPackageTextRuleSectionHead: {
      int64_t classId = 0, pairs = 0;
      if (!TokenNumber(token(values[-2]), &classId) || !TokenNumber(token(values[0]), &pairs)) {
        r.Stop(kTextSyntax);
        return 1;
      }
      r.announcedPairs = int32_t(pairs);
      // The refused section's pairs must still be parsed, so this flag tells the pair and line-end
      // rules to ignore them.
      r.sectionRefused = PackageOf(r.package)->sectionCount >= kMaxSections;
      if (r.sectionRefused) {
        r.Report(kTextTooManySections);
        break;
      }
      PackageSection section{0, uint32_t(classId), 0, 0};
      // The new section has to become the last one, because the rules that follow address it by
      // sectionCount.
      if (!InsertPackageSection(r.package, &section, 0)) return noMemory();
      break;
    }
    case kPackageTextRulePair: {
      if (r.sectionRefused) break;
      PackageSection* section = SectionAt(r.package, PackageOf(r.package)->sectionCount);
      std::string swaps = HandleText(section->pinSwaps);
      const std::string& a = token(values[-2]);
      const std::string& b = token(values[0]);
      // A refused pair is not counted either, so the end of the line will also report a mismatch.
      if (swaps.size() + a.size() + b.size() >= size_t(kMaxPinSwapText)) {
        r.Report(kTextLineTooLong);
        break;
      }
      swaps += (section->pairCount ? "\t" : "") + a + "\t" + b;
      Handle text = NewTextHandle(swaps);
      if (!text) return noMemory();
      // The section is looked up again because the allocation may have moved the block the earlier
      // pointer led into.
      section = SectionAt(r.package, PackageOf(r.package)->sectionCount);
      if (section->pinSwaps) DisposeHandle(section->pinSwaps);
      section->pinSwaps = text;
      ++section->pairCount;
      break;
    }
    case kPackageTextRuleSectionLineEnd:
      if (!r.sectionRefused) {
        PackageSection* section = SectionAt(r.package, PackageOf(r.package)->sectionCount);
        if (section && section->pairCount != r.announcedPairs) r.Report(kTextPairMismatch);
      }
      r.Mark();
      break;
    case kPackageTextRulePackage: {
      // Sections of class ID 0 are never stored: they do not count.
      bool stored = false;
      // A package without a stored section is reported and freed, and reading goes on with the
      // next one.
      for (int n = 1; n <= PackageOf(r.package)->sectionCount; ++n) stored = stored || SectionAt(r.package, n)->classId;
      if (!stored) {
        r.Report(kTextNoSections);
        r.DropPackage();
        break;
      }
      ReverseHiddenConnections(r.package);
      {
        Handle package = r.package;
        // Ownership passes to the sink before the call, so no later drop can free a record the
        // sink has already disposed of.
        r.package = 0;
        if (!r.sink.package(r.sink.user, package)) {
          // A sink that failed for another reason than memory has shown its error itself;
          // kTextErrorShown keeps Report silent.
          r.Stop(gOperationAborted ? kTextNoMemory : kTextErrorShown);
          return 1;
        }
      }
      r.Mark();
      break;
    }
    default:
      break;
  }
  // Catches a memory failure in any helper called above. For the same reason the flag must be
  // clear before a parse begins, or the first rule would stop it.
  if (gOperationAborted) {
    r.Stop(kTextNoMemory);
    return 1;
  }
  return 0;
}

struct ErrorShown {
  int16_t code;
  int32_t line;
  std::string text;
  std::string path;  // of the text file, "" when it has none
};

// Everything is filled in when the dialog opens; with no path the message stands alone.
int16_t TextErrorProc(DialogRef dialog, const DialogMessage* message) {
  auto* shown = static_cast<ErrorShown*>(GetDialogUserData(dialog));
  if (message->kind != kDialogInit) return 0;
  const std::string what = PackageTextErrorMessage(shown->code);
  SetDialogItemText(dialog, 2, shown->path.empty() ? what : "\"" + shown->path + "\" could not be converted. " + what);
  std::string line = shown->text;
  for (char& c : line)
    if (c == '\t') c = char(134);
  SetDialogItemText(dialog, 3, line);
  SetDialogItemText(dialog, 4, "Error encountered on or before line " + std::to_string(shown->line) + ".");
  return 0;
}

struct Import {
  EntryAppender append;
  std::string path;  // the text file converted
};

void ShowTextError(void* user, int16_t code, int32_t line, const std::string& text) {
  ErrorShown shown{code, line, text, user ? static_cast<Import*>(user)->path : std::string()};
  RunModalDialog(kTextErrorDialogId, 2, TextErrorProc, &shown);
}

// Takes over the record and frees it whether or not the import succeeds. The serialized form then
// belongs to the entry, or is freed here when no entry could be made.
bool AddImportedPackage(void* user, Handle package) {
  auto* import = static_cast<Import*>(user);
  Handle stored = SerializePackage(package);
  DisposePackageRecord(package);
  PackageListEntry* entry = stored ? NewPackageEntry(StoredPackageName(stored), stored, 0) : nullptr;
  if (!entry) {
    if (stored) DisposeHandle(stored);
    gOperationAborted = true;
    return false;
  }
  import->append(entry);
  return true;
}

void DroppedNothing(const std::string&) {}

}  // namespace

std::string PackageTextErrorMessage(int16_t code) {
  switch (code) {
    case kTextSyntax:
      return "Syntax.";
    case kTextFieldTooLong:
      return "Field must be less than 256 characters long.";
    case kTextNoSections:
      return "The package contains no component sections.";
    case kTextLineTooLong:
      return "A line cannot contain more than 255 characters...for now.";
    case kTextPairMismatch:
      return "Mismatch between the actual number of pin remapping pairs and the number specified.";
    case kTextNoMemory:
      return "Not enough memory available to continue.";
    case kTextTooManySections:
      return kTooManySectionsText;
    default:
      return {};
  }
}

// Header and sections are gathered apart, so hidden connection lines come before section lines.
// The text fields set the header while hidden text is added to it, so the walk must deliver the
// text fields first.
bool WritePackageText(Handle stored, std::string* text) {
  std::string header, sections;
  // The walk works on a raw pointer into the handle, which must not move meanwhile.
  HLock(stored);
  WalkStoredPackage(reinterpret_cast<uint8_t*>(HandleData(stored)), GetHandleSize(stored), false,
                    [&](StoredField kind, uint8_t* p, int32_t size) {
                      std::string bytes(reinterpret_cast<char*>(p), size_t(size));
                      if (kind == StoredField::kTextFields) {
                        while (!bytes.empty() && (bytes.back() == '\t' || bytes.back() == '\n' || bytes.back() == '\r'))
                          bytes.pop_back();
                        // The reader needs a third field: an empty shape is written as one.
                        int separators = 0;
                        for (char& c : bytes)
                          if (c == '\t') {
                            c = ',';
                            ++separators;
                          }
                        // "R1" TAB "RES" has one separator and becomes "R1,RES,", which reads back
                        // with an empty third field.
                        for (; separators < 2; ++separators) bytes += ',';
                        header = bytes;
                      } else if (kind == StoredField::kHiddenText) {
                        bytes = bytes.substr(0, 255);
                        for (char& c : bytes)
                          if (c == '\t') c = ',';
                        // Each line begins with the line end of the one before; the last CR LF is
                        // added after the walk.
                        header += "\r\n\t\\" + bytes;
                      } else if (kind == StoredField::kSectionHead) {
                        StoredSectionHead head;
                        std::memcpy(&head, p, sizeof head);
                        // Class IDs of 2^31 and above are written as negative numbers, which
                        // TokenNumber reads back to the same bits.
                        sections += "\r\n\t" + std::to_string(int32_t(head.classId)) + "," +
                                    std::to_string(int16_t(head.pairCount));
                      } else if (kind == StoredField::kPinSwaps && size > 0) {
                        // TABs alternate between the comma inside a pair and the TAB between
                        // pairs: 1, 2, 3, 4 becomes "1,2", TAB, "3,4".
                        bool keep = false;  // the TAB put in front is the first, kept
                        for (char& c : bytes)
                          if (c == '\t') {
                            if (!keep) c = ',';
                            keep = !keep;
                          }
                        sections += "\t" + bytes;
                      }
                      return false;
                    });
  HUnlock(stored);
  *text = header + sections + "\r\n";
  return true;
}

bool ParsePackageText(const std::string& bytes, const PackageTextSink& sink) {
  Reader reader{bytes, sink};
  static ParseTables tables;
  // The tables are loaded at the first parse and shared by later ones.
  static bool loaded = LoadParseTables(tables, PackageTextLoadTables, kParseStackDepth);
  int32_t result = loaded ? ParseRun(tables, Lex, ReportSyntax, Act, &reader) : 1;
  // Frees the unfinished package of a parse that stopped; after a complete one nothing is held.
  reader.DropPackage();
  if (result != 0 && !reader.error && MemError() == kErrNoMemory) {
    // The engine's own stacks could not be had.
    gOperationAborted = true;
    reader.Keep(kTextNoMemory);
  }
  if (result != 0 && !reader.error) reader.Keep(kTextSyntax);
  bool stopped = reader.stopped || result != 0;
  if (stopped) reader.Report(reader.error ? reader.error : int16_t(kTextSyntax));
  // Errors that were reported without stopping the reader do not make the result false.
  return !stopped;
}

OSErr WritePackageTextFile(PackageDocument* document, const FSSpec* file) {
  std::string text;
  for (PackageListEntry* e = document->firstEntry; e; e = e->next) {
    SetCursorByID(kWatchCursor);
    // Done before the record is fetched, so that edits in an open package window are part of the
    // text.
    CommitEntryWindow(e);
    bool wasLoaded = e->storedForm != 0;
    Handle stored = GetEntryRecord(e);
    if (!stored) break;
    if (!StoredPackageHasNames(stored)) continue;
    std::string one;
    if (!WritePackageText(stored, &one)) break;
    text += one;
    // Records that were in memory before the export stay there.
    if (!wasLoaded) UnloadEntryRecord(e);
  }
  SafeWrite write;
  OSErr err = BeginSafeWrite(file, &write);
  if (err) return err;
  int32_t count = int32_t(text.size());
  err = count ? FSWrite(write.refNum, &count, text.data()) : noErr;
  if (err) {
    // The write failed, so the safe write is given up rather than committed.
    AbandonSafeWrite(&write);
    return err;
  }
  return CommitSafeWrite(&write);
}

bool ImportPackageText(const FSSpec* file, PackageDocument* document) {
  gOperationAborted = false;
  std::string bytes;
  int16_t refNum = 0;
  OSErr err = FSpOpenDF(file, fsRdPerm, &refNum);
  if (!err) {
    int32_t length = 0;
    err = GetEOF(refNum, &length);
    if (!err) {
      bytes.resize(size_t(length));
      int32_t count = length;
      err = count ? FSRead(refNum, &count, bytes.data()) : noErr;
      // Keeps just the bytes that were really read.
      bytes.resize(size_t(count));
    }
    FSClose(refNum);
  }
  if (err) {
    ReportPackagerError(err, *file, "read");
    return false;
  }
  // The reader takes bytes as they are: UTF-16 text would read as no
  // package at all and make an empty packaging file.
  if (ClassifyTextHead(bytes.data(), std::min<size_t>(bytes.size(), kSniffedHeadBytes)) == TextHead::kUtf16) {
    ShowInfoMessage(FileErrorText(kErrInvalidParameter, FSSpecPath(*file), "read", kUtf16TextCause));
    return false;
  }
  // An editor that saves UTF-8 may put its byte-order mark in front: taken as
  // text, it would begin the first package's name. The text after it is
  // UTF-8, so it is read as the Windows-1252 it stands for; a character that
  // has no such form is refused rather than read as another.
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) {
    bytes.erase(0, 3);
    const std::string single = Utf8ToWin1252(bytes);
    // Converting back must give the same bytes. "é" is C3 A9, becomes E9 and returns as C3 A9; a
    // character lost on the way makes the two differ.
    if (Win1252ToUtf8(single) != bytes) {
      ShowInfoMessage(FileErrorText(kErrInvalidParameter, FSSpecPath(*file), "read", kUtf8TextCause));
      return false;
    }
    bytes = single;
  }
  // The reader ends lines at CR only: a text whose lines end with LF alone
  // would read as one line and fail at a line it cannot name.
  if (bytes.find('\r') == std::string::npos && bytes.find('\n') != std::string::npos) {
    ShowInfoMessage(FileErrorText(kErrInvalidParameter, FSSpecPath(*file), "read", kLineFeedTextCause));
    return false;
  }
  Import import{EntryAppender(document), FSSpecPath(*file)};
  PackageTextSink sink;
  sink.package = AddImportedPackage;
  sink.error = ShowTextError;
  sink.user = &import;
  // On failure nothing is saved, though packages read before the error have already been appended
  // to the document.
  if (!ParsePackageText(bytes, sink)) return false;
  return SavePackageFile(document, DroppedNothing) == noErr;
}

}  // namespace packager
