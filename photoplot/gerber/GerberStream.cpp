#include "photoplot/gerber/GerberStream.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>

#include "board/database/records/DesignRecord.h"
#include "board/shell/designs/DesignBounds.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"
#include "platform/ui/FileDialogs.h"
#include "suite/plot/PlotChannel.h"

Str255 gPlotLineBuffer = {0};
int16_t gPlotColumn = 0;
bool gDcodePending = false;
Str255 gPendingDcodeLine = {0};
bool gGerberWritingOn = false;
PlotOutputFile* gPlotFile = nullptr;
int16_t gPlotToolNumber = 1;
FSSpec gPlotSpec{};
Str255 gPlotDesignName = {0};
int16_t gGerberPolarity = 0;
bool gRS274XOutput = false;
bool gGerberTerse = true;
int16_t gLastGerberX = kNoGerberCoordinate;
int16_t gLastGerberY = kNoGerberCoordinate;
Point gPlotOrigin{0, 0};

namespace {

// Flushed bytes are handed to the system in blocks of this size.
constexpr size_t kHeldBlock = 64 * 1024;

int16_t Clamp(int32_t v) { return int16_t(std::clamp<int32_t>(v, -kGerberCoordinateLimit, kGerberCoordinateLimit)); }

// A write error of the output: shown once, naming the file, and the output
// fails.
void OutputFailed(OSErr err) {
  if (gPlotFile && !gPlotFile->error) gPlotFile->error = err;
  if (!gPlotOutputFailed) {
    if (gPlotFile && !gPlotFile->parts.empty()) {
      FSSpec spec{};
      if (FSMakeFSSpecFromPath(gPlotFile->parts.back().targetPath, &spec) == noErr)
        ReportFileError(err, spec, "written");
      else
        ReportOSError(err);
    } else {
      ReportOSError(err);
    }
  }
  gPlotOutputFailed = true;
}

void Hold(const unsigned char* bytes, int32_t count) {
  PlotOutputFile* f = gPlotFile;
  if (!f || f->parts.empty()) {
    OutputFailed(kErrInvalidHandle);
    return;
  }
  f->held.append(reinterpret_cast<const char*>(bytes), size_t(count));
  gPlotFreeBytes -= count;
  if (f->held.size() >= kHeldBlock) {
    OSErr err = DrainPlotOutput(f);
    if (err) OutputFailed(err);
  }
}

// Coordinates beyond five digits (never on a film): their digits, at least
// five.
[[gnu::noinline]] char* PutWideCoordinate(char* out, uint32_t magnitude) {
  char digits[10];
  int n = 0;
  do {
    digits[n++] = char('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  for (int pad = n; pad < 5; ++pad) *out++ = '0';
  while (n > 0) *out++ = digits[--n];
  return out;
}

// The same digits as PadGerberCoordinate gives, without the string round
// trip; small enough to be written in place by the record writers here.
inline char* PutCoordinate(char* out, int32_t value) {
  uint32_t magnitude = value < 0 ? 0u - uint32_t(value) : uint32_t(value);
  if (value < 0) *out++ = '-';
  if (magnitude >= 100000) return PutWideCoordinate(out, magnitude);
  // Every coordinate of a film: five digits.
  static constexpr auto kPairs = [] {
    std::array<char, 200> pairs{};
    for (int i = 0; i < 100; ++i) {
      pairs[size_t(2 * i)] = char('0' + i / 10);
      pairs[size_t(2 * i + 1)] = char('0' + i % 10);
    }
    return pairs;
  }();
  const uint32_t high = magnitude / 100, low = magnitude % 100;
  out[0] = char('0' + high / 100);
  std::memcpy(out + 1, &kPairs[2 * (high % 100)], 2);
  std::memcpy(out + 3, &kPairs[2 * low], 2);
  return out + 5;
}

// A record composed in place: coordinates and codes, at most a line long.
struct RecordText {
  char bytes[64];
  char* end = bytes;
  void Add(std::string_view text) {
    std::memcpy(end, text.data(), text.size());
    end += text.size();
  }
  bool empty() const { return end == bytes; }
  std::string_view view() const { return std::string_view(bytes, size_t(end - bytes)); }
};

// Terse: the coordinates that changed (the last point follows); verbose: both.
void AddCoordinates(RecordText* text, Point gerber) {
  int16_t x = gerber.h, y = gerber.v;
  if (!gGerberTerse) {
    text->end = PutGerberXY(text->end, gerber);
    return;
  }
  if (x != gLastGerberX) {
    *text->end++ = 'X';
    text->end = PutCoordinate(text->end, x);
  }
  if (y != gLastGerberY) {
    *text->end++ = 'Y';
    text->end = PutCoordinate(text->end, y);
  }
  gLastGerberX = x;
  gLastGerberY = y;
}

}  // namespace

// ---- The line writer ------------------------------------------------------------------

void SetPlotLine(std::string_view text) { StringToPStr(text.substr(0, 255), gPlotLineBuffer); }

namespace {

// The characters of text after its last CR or LF (all n when none).
int16_t CharsAfterLineEnd(const unsigned char* text, int16_t n) {
  for (int16_t i = n; i >= 1; --i)
    if (text[i - 1] == 13 || text[i - 1] == 10) return int16_t(n - i);
  return n;
}

// Moves the running column over n characters that go out, k of them after
// their last line end (n when none); true when a line end must follow them
// (they reach column 80).
bool AdvanceColumnBy(int16_t n, int16_t k) {
  gPlotColumn = n > k ? k : int16_t(gPlotColumn + n);
  if (gPlotColumn < 80) return false;
  gPlotColumn = 0;
  return true;
}

bool AdvanceColumn(const unsigned char* text, int16_t n) { return AdvanceColumnBy(n, CharsAfterLineEnd(text, n)); }

// Hands a line's bytes to the output: held for the file, on a new disc when
// the volume is full and the output may go on there, or a full disc.
void EmitLine(const unsigned char* bytes, int32_t count) {
  if (gPlotFreeBytes >= kPlotVolumeReserve) {
    Hold(bytes, count);
  } else if (gPlotFile && gPlotFile->continuesOnNewDisc) {
    OpenGerberOutput(&gPlotDiscNumber, bytes, count);
  } else {
    OutputFailed(kErrDiskFull);
  }
}

// Whether a text goes out through the line buffer: behind a queued
// selection, or too long for the direct path.
bool GoesThroughLineBuffer(std::string_view text) { return gDcodePending || text.size() > 253; }

void PutThroughLineBuffer(std::string_view text) {
  SetPlotLine(text);
  // A failure the line itself met stays: clearing it here had every
  // further line of a full disc report the disc again.
  if (!FlushGerberLine()) gPlotOutputFailed = true;
}

// Most texts go out as they stand, k of their n characters after their last
// line end.
void PutDirectly(std::string_view text, int16_t k) {
  if (gPlotOutputFailed || text.empty()) return;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const auto n = int16_t(text.size());
  const bool lineEnd = AdvanceColumnBy(n, k);
  if (!gGerberWritingOn) return;
  if (!lineEnd) {
    EmitLine(bytes, n);
    return;
  }
  unsigned char line[256];
  std::memcpy(line, bytes, size_t(n));
  line[n] = 13;
  line[n + 1] = 10;
  EmitLine(line, n + 2);
}

}  // namespace

void PutGerberText(std::string_view text) {
  if (GoesThroughLineBuffer(text)) return PutThroughLineBuffer(text);
  PutDirectly(text, CharsAfterLineEnd(reinterpret_cast<const unsigned char*>(text.data()), int16_t(text.size())));
}

void PutGerberRecord(std::string_view record) {
  if (GoesThroughLineBuffer(record)) return PutThroughLineBuffer(record);
  const bool closed = !record.empty() && record.back() == '\n';
  PutDirectly(record, closed ? 0 : int16_t(record.size()));
}

bool FlushGerberLine() {
  if (gPlotOutputFailed) return false;
  int16_t n = gPlotLineBuffer[0];
  if (n == 0) return true;
  if (AdvanceColumn(gPlotLineBuffer + 1, n)) PStrCatC(gPlotLineBuffer, "\r\n");
  // The line goes out as it stands, behind a queued selection when one waits.
  const unsigned char* line = gPlotLineBuffer;
  unsigned char text[256];
  if (gDcodePending) {
    PStrCopy(text, gPendingDcodeLine);
    PStrCat(text, gPlotLineBuffer);
    gDcodePending = false;
    line = text;
  }
  if (!gGerberWritingOn) return true;
  EmitLine(line + 1, line[0]);
  return true;
}

void OpenGerberOutput(int16_t* discNumber, const void* bytes, int32_t count) {
  PlotOutputFile* f = gPlotFile;
  OSErr err = f ? DrainPlotOutput(f) : kErrInvalidHandle;
  if (err) {
    OutputFailed(err);
    RaiseFailure(err);
    return;
  }
  ++*discNumber;
  std::string name = CleanPlotFileName("GrbT" + std::to_string(gPlotToolNumber) + "." + std::to_string(*discNumber) +
                                       "." + PStrToString(gPlotDesignName));
  std::string folder = f->parts.empty() ? std::string() : std::string(gPlotSpec.folder);
  // The films the job made so far take their names on this disc before it
  // may leave the drive.
  NameWaitingSafeWrites();
  auto ask = [&](FSSpec* spec) {
    if (!AskGerberSaveFile("Insert New Disc & Cont.", name, folder, spec)) return false;
    folder = spec->folder;  // asked again, the dialog opens where this one ended
    return true;
  };
  FSSpec spec{};
  int64_t free = 0;
  if (!ChooseNewDiscFile(ask, nullptr, &spec, &free)) {
    gPlotOutputFailed = true;
    RaiseFailure(1);
    return;
  }
  err = BeginPlotOutputPart(f, &spec);
  if (err) {
    OutputFailed(err);
    RaiseFailure(err);
    return;
  }
  gPlotFreeBytes = free;
  Hold(static_cast<const unsigned char*>(bytes), count);
}

// ---- Output files ---------------------------------------------------------------------

OSErr BeginPlotOutput(PlotOutputFile* file, const FSSpec* spec, SafeWriteName name) {
  file->parts.clear();
  file->held.clear();
  file->error = noErr;
  SafeWrite w;
  OSErr err = BeginSafeWrite(spec, &w, name);
  if (err) return err;
  file->parts.push_back(w);
  return noErr;
}

OSErr BeginPlotOutputPart(PlotOutputFile* file, const FSSpec* spec) {
  std::string target = RealTargetPath(FSSpecPath(*spec));
  for (size_t i = 0; i < file->parts.size(); ++i) {
    if (file->parts[i].targetPath != target) continue;
    // Going on in a file this output already writes: at that part's end.
    OSErr err = DrainPlotOutput(file);
    if (err) return err;
    std::swap(file->parts[i], file->parts.back());
    return noErr;
  }
  OSErr err = DrainPlotOutput(file);
  if (err) return err;
  SafeWrite w;
  err = BeginSafeWrite(spec, &w);
  if (err) return err;
  file->parts.push_back(w);
  return noErr;
}

OSErr DrainPlotOutput(PlotOutputFile* file) {
  if (file->held.empty()) return noErr;
  if (file->parts.empty()) return kErrInvalidHandle;
  int32_t count = int32_t(file->held.size());
  OSErr err = FSWrite(file->parts.back().refNum, &count, file->held.data());
  file->held.clear();
  if (err && !file->error) file->error = err;
  return err;
}

OSErr FinishPlotOutput(PlotOutputFile* file, bool keep) {
  OSErr err = file->error;
  if (keep && !err) err = DrainPlotOutput(file);
  file->held.clear();
  // The parts of a file continued on further discs take their names at once
  // (each disc may leave the drive), so the cleanup below can remove a part
  // made where no file was but cannot bring back a file a part replaced.
  const bool inParts = file->parts.size() > 1;
  for (SafeWrite& w : file->parts) {
    if (keep && !err) {
      OSErr e = inParts ? CommitSafeWriteNow(&w) : CommitSafeWrite(&w);
      if (e) err = e;
    } else {
      AbandonSafeWrite(&w);
    }
  }
  // A part committed before a later one failed is a fragment: it goes too.
  if (keep && err) {
    for (SafeWrite& w : file->parts)
      if (!w.targetExisted) ::remove(w.targetPath.c_str());
  }
  file->parts.clear();
  if (gPlotFile == file) gPlotFile = nullptr;
  return err;
}

bool AskGerberSaveFile(const std::string& prompt, const std::string& name, const std::string& folder, FSSpec* spec) {
  FileDialogRequest request;
  request.prompt = prompt;
  request.filters.push_back({"Gerber File", {kGerberFileType}});
  request.folder = folder;
  request.name = name;
  StandardFileReply reply;
  CustomPutFile(request, &reply);
  if (!reply.sfGood) return false;
  *spec = reply.sfFile;
  return true;
}

std::string CleanPlotFileName(std::string_view name) {
  std::string clean;
  for (char c : name) {
    unsigned char u = static_cast<unsigned char>(c);
    clean += (c == '/' || c == '\\' || u < 0x20 || u == 0x7F) ? '_' : c;
  }
  for (size_t at; (at = clean.find("..")) != std::string::npos;) clean.replace(at, 2, "_");
  if (clean.empty()) clean = "_";
  return clean;
}

// ---- Numbers and points -----------------------------------------------------------------

void PadGerberCoordinate(unsigned char* digits) {
  std::string s = PStrToString(digits);
  bool negative = !s.empty() && s[0] == '-';
  if (negative) s.erase(0, 1);
  // Five digits at least; a minus sign comes on top (six characters in all).
  if (s.size() < 5) s.insert(0, 5 - s.size(), '0');
  if (negative) s.insert(0, 1, '-');
  StringToPStr(s, digits);
}

char* PutGerberCoordinate(char* out, int32_t value) { return PutCoordinate(out, value); }

char* PutGerberXY(char* out, Point gerber) {
  *out++ = 'X';
  out = PutCoordinate(out, gerber.h);
  *out++ = 'Y';
  return PutCoordinate(out, gerber.v);
}

std::string GerberCoordinateText(int32_t value) {
  char text[kGerberCoordinateMax];
  return std::string(text, PutGerberCoordinate(text, value));
}

void FormatApertureSize(int32_t value, unsigned char* result) {
  NumToString(value, result);
  PadGerberCoordinate(result);
  std::string s = PStrToString(result);
  s.insert(2, 1, '.');
  StringToPStr(s, result);
}

std::string ApertureSizeText(int32_t value) {
  Str255 text;
  FormatApertureSize(value, text);
  return PStrToString(text);
}

void ResetGerberModalXY() {
  gLastGerberX = kNoGerberCoordinate;
  gLastGerberY = kNoGerberCoordinate;
}

void ApplyPlotOffset(Point* point) {
  point->h = Clamp(int32_t(point->h) - gPlotOrigin.h);
  point->v = Clamp(int32_t(point->v) - gPlotOrigin.v);
}

void DesignToGerberPoint(Point* point) {
  Point reference = PlotReferencePoint(gCurrentDesign);
  int16_t x = Clamp(int32_t(point->h) - reference.h);
  int16_t y = Clamp(int32_t(reference.v) - point->v);
  *point = Point{y, x};
}

// ---- Records ------------------------------------------------------------------------------

void SetGerberPolarity(int16_t code) {
  if (code == gGerberPolarity || !gRS274XOutput) return;
  PutGerberText(code == kPolarityDark ? "%LPD*%" : "%LPC*%");
  gGerberPolarity = code;
}

void WriteGerberFlash(Point point) {
  DesignToGerberPoint(&point);
  // Terse output leaves out the coordinates of the last point, never the flash.
  RecordText text;
  AddCoordinates(&text, point);
  text.Add("D03*\r\n");
  PutGerberRecord(text.view());
}

void WriteGerberMoveDraw(Point gerberPoint, std::string_view code) {
  RecordText text;
  AddCoordinates(&text, gerberPoint);
  // A move to the last point is no move; a draw there still paints its dot.
  if (text.empty() && code != "D01*") return;
  PutGerberText(text.view());
  PutGerberText(code);
}

void WriteGerberSegment(Point start, Point end) {
  DesignToGerberPoint(&start);
  DesignToGerberPoint(&end);
  RecordText move;
  AddCoordinates(&move, start);
  if (!move.empty()) {
    move.Add("D02*");
    PutGerberRecord(move.view());
  }
  RecordText draw;
  AddCoordinates(&draw, end);
  draw.Add("D01*\r\n");  // a zero-length draw is a dot
  PutGerberRecord(draw.view());
}

void WriteGerberOutline(Point p1, Point p2, Point p3, Point p4) {
  for (Point* p : {&p1, &p2, &p3, &p4}) DesignToGerberPoint(p);
  WriteGerberMoveDraw(p1, "D02*");
  WriteGerberMoveDraw(p2, "D01*");
  WriteGerberMoveDraw(p3, "D01*");
  WriteGerberMoveDraw(p4, "D01*");
  WriteGerberMoveDraw(p1, "D01*");
  WriteGerberMoveDraw(p1, "D02*");
  PutGerberText("\r\n");
}
