/*
 * Keeps aperture tables as text, one line per position with five fields separated by tabs:
 * position, first size, second size, style and draw flag. Saving puts the new lines after the
 * file's old contents and writes the whole through a safe write. Loading reads from the top into a
 * staged copy, so a later line for a position replaces an earlier one and the caller's table
 * changes only when no line is refused. Positions the file does not name keep their entries.
 */
#include "photoplot/apertures/ApertureFiles.h"

#include <cstring>
#include <vector>

#include "board/shell/settings/Preferences.h"
#include "platform/core/SafeWrite.h"
#include "platform/core/Strings.h"
#include "platform/ui/FileDialogs.h"
#include "platform/ui/Folders.h"

namespace {

// Cuts a trailing suffix (compared without case); true when it cut.
bool CutSuffix(std::string& name, std::string_view suffix) {
  if (!EndsWithNoCase(name, suffix)) return false;
  name.resize(name.size() - suffix.size());
  return true;
}

// One field: blanks, decimal digits, blanks; an empty field is 0. False for
// anything else or a value beyond maximum.
bool ParseField(std::string_view field, int32_t maximum, int32_t* value) {
  size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  // Stays at or below maximum between digits, so the next multiplication cannot overflow however
  // long the digits run. With maximum 100, "1000" is refused at its fourth digit.
  int64_t v = 0;
  size_t digits = 0;
  while (i < field.size() && field[i] >= '0' && field[i] <= '9') {
    v = v * 10 + (field[i] - '0');
    if (v > maximum) return false;
    ++i;
    ++digits;
  }
  while (i < field.size() && field[i] == ' ') ++i;
  // Something other than blanks is left over, such as a sign, a letter or a second number as in "1
  // 2".
  if (i != field.size()) return false;
  *value = digits ? int32_t(v) : 0;
  return true;
}

// One line of five fields into the table; false when it does not parse.
bool ApplyLine(std::string_view line, ApertureTable* table) {
  // Upper limits in field order. Each of the size, style and flag limits fits the int16_t it is
  // later cast to.
  static constexpr int32_t kMaximum[5] = {kLastAperturePosition, 32000, 32000, 100, 1};
  // Fields missing at the end of a line stay 0, so a line with only a position and a first size
  // sets the second size, style and flag to 0.
  int32_t values[5] = {0, 0, 0, 0, 0};
  size_t field = 0;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    std::string_view text = line.substr(start, tab == std::string_view::npos ? tab : tab - start);
    if (field < 5) {
      if (!ParseField(text, kMaximum[field], &values[field])) return false;
    } else if (text.find_first_not_of(' ') != std::string_view::npos) {
      return false;  // text after the fifth field
    }
    ++field;
    if (tab == std::string_view::npos) break;
    start = tab + 1;
  }
  // ParseField checks only the upper limit, so the position is tested before it is used to reach
  // an entry. Nothing has been written to the table up to here.
  if (!IsAperturePosition(values[0])) return false;
  ApertureEntry& e = ApertureAt(*table, int16_t(values[0]));
  e.firstSize = int16_t(values[1]);
  e.secondSize = int16_t(values[2]);
  e.style = int16_t(values[3]);
  e.drawFlag = int16_t(values[4]);
  return true;
}

}  // namespace

std::string ApertureTableFileText(const ApertureTable& table) {
  std::string text;
  for (int16_t p = kFirstAperturePosition; p <= kLastAperturePosition; ++p) {
    const ApertureEntry& e = ApertureAt(table, p);
    // Positions with both sizes 0 get no line.
    if (e.firstSize + e.secondSize == 0) continue;
    // Writes the table position, not the D-code, since ApplyLine reads the first field as a
    // position.
    text += std::to_string(p) + '\t' + std::to_string(e.firstSize) + '\t' + std::to_string(e.secondSize) + '\t' +
            std::to_string(e.style) + '\t' + std::to_string(e.drawFlag) + "\r\n";
  }
  return text;
}

// Makes the name from the design's: "board.asc" becomes "board.GAT" in the same folder. False
// without a design or when it has no file yet.
bool ApertureTableFileSpec(const DesignRecord* design, FSSpec* spec) {
  if (!design || IsEmptyFileSpec(design->fileSpec)) return false;
  std::string name = FSSpecName(design->fileSpec);
  // The order matters for double endings: "board.qbd.asc" loses both, "board.asc.qbd" only the
  // last.
  CutSuffix(name, ".ASC");
  CutSuffix(name, ".QBD");
  return FSMakeFSSpec(design->fileSpec.folder, name + ".GAT", spec) == noErr;
}

OSErr AppendApertureTableFile(const FSSpec* spec, const ApertureTable& table) {
  // The name is made from the design's, not chosen: a link or anything but a
  // file of the user's own under it is refused before its contents are read.
  SafeWrite w;
  OSErr err = BeginSafeWrite(spec, &w, SafeWriteName::kDerived);
  if (err) return err;
  std::string old;
  // The safe write produces a whole new file, so the old contents are read first and written ahead
  // of the new lines.
  if (w.targetExisted) {
    int16_t in = 0;
    err = FSpOpenDF(spec, fsRdPerm, &in);
    int32_t length = 0;
    if (!err) err = GetEOF(in, &length);
    if (!err && length > 0) {
      old.resize(size_t(length));
      int32_t count = length;
      err = FSRead(in, &count, old.data());
    }
    if (in) FSClose(in);
  }
  std::string lines = ApertureTableFileText(table);
  // The new file holds the old text and the new lines together, so there must be room for both.
  if (!err && FreeBytesOfVolume(spec->folder) < int64_t(old.size() + lines.size())) err = kErrDiskFull;
  for (const std::string* part : {&old, &lines}) {
    int32_t count = int32_t(part->size());
    if (!err && count > 0) err = FSWrite(w.refNum, &count, part->data());
  }
  // From BeginSafeWrite on, each path ends in either an abandon or a commit; a failed read, space
  // check or write ends here.
  if (err) {
    AbandonSafeWrite(&w);
    return err;
  }
  return CommitSafeWrite(&w);
}

// Returns 0 on success, otherwise the number of the refused line, counted from 1.
int32_t ReadApertureTableText(std::string_view text, ApertureTable* table) {
  ApertureTable staged = *table;
  size_t pos = 0;
  int32_t number = 0;
  while (pos < text.size()) {
    size_t end = text.find_first_of("\r\n", pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos, end - pos);
    ++number;
    // Text after the empty line is neither read nor checked, and the lines before it still apply.
    if (line.empty()) break;  // an empty line ends the table
    if (line.size() > size_t(kApertureFileLineMax) || !ApplyLine(line, &staged)) return number;
    pos = end;
    // CR, LF and CR LF each end one line, so a CR LF pair does not look like an empty line.
    if (pos < text.size() && text[pos] == '\r') ++pos;
    if (pos < text.size() && text[pos] == '\n') ++pos;
  }
  *table = staged;
  return 0;
}

OSErr LoadApertureTableFile(const FSSpec* spec, ApertureTable* table, int32_t* errorLine) {
  *errorLine = 0;
  int16_t in = 0;
  OSErr err = FSpOpenDF(spec, fsRdPerm, &in);
  if (err) return err;
  int32_t length = 0;
  err = GetEOF(in, &length);
  // Checked before the buffer is sized from the length.
  if (!err && (length < 0 || length > kApertureFileSizeMax)) err = kErrInvalidParameter;
  std::string text;
  if (!err && length > 0) {
    text.resize(size_t(length));
    int32_t count = length;
    err = FSRead(in, &count, text.data());
    // Trims the text to the count FSRead reports, so unread zero bytes are not parsed.
    text.resize(size_t(count));
  }
  OSErr closeErr = FSClose(in);
  if (err) return err;
  *errorLine = ReadApertureTableText(text, table);
  return closeErr;
}

bool ChooseApertureTableFile(FSSpec* spec) {
  FSSpec remembered{};
  int16_t filter = 1;
  RecallDialogLocation(0, &remembered, &filter);
  // Undoes the numbering used when remembering: the second filter is stored as 11 and comes back
  // as 2, the first stays 1. Other results fall back to 1 below.
  if (filter > 10) filter = int16_t(filter - 9);
  FileDialogRequest request;
  request.prompt = "Select Aperture Document";
  request.filters.push_back({"Gerber Aperture Table Files", {kApertureTableFileType}});
  request.filters.push_back({kAllFilesDescription, {}});
  request.filterIndex = (filter >= 1 && filter <= 2) ? filter : 1;
  if (!IsEmptyFileSpec(remembered)) request.folder = remembered.folder;
  StandardFileReply reply;
  CustomGetFile(request, &reply);
  // A cancelled dialog leaves both the caller's spec and the remembered location unchanged.
  if (!reply.sfGood) return false;
  int16_t chosen = reply.sfFilterIndex;
  if (chosen > 1) chosen = int16_t(chosen + 9);
  RememberDialogLocation(0, &reply.sfFile, chosen);
  *spec = reply.sfFile;
  return true;
}
