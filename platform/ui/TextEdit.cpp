/*
 * Keeps editable text records: a byte string, a selection, and the lines the text breaks into when
 * laid out in destRect and shown through viewRect. A change to the text goes through Replace or
 * TESetText, which rebuild the line starts, while AfterChange scrolls the selection into view and
 * redraws. Drawing, hit testing and caret movement work from the same table of byte widths and the
 * same line starts, so any change of style, tab size or width must be followed by a new layout.
 * All records share one text scrap, which is refreshed from the system clipboard when the
 * clipboard's change count moves.
 */
#include "platform/ui/TextEdit.h"

#include <algorithm>
#include <array>
#include <new>
#include <vector>

#include <QGuiApplication>

#include "platform/core/Coordinates.h"
#include "platform/core/Strings.h"
#include "platform/core/Testing.h"
#include "platform/core/Ticks.h"
#include "platform/draw/Fonts.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Scrap.h"

struct TERecord {
  std::string text;
  // The rectangle the text is laid out in. Its width sets where lines wrap, and moving it under a
  // fixed viewRect is how the text scrolls, so its top and left may lie far outside the view.
  Rect destRect{};
  Rect viewRect{};
  GrafPtr port = nullptr;
  int16_t font = 0, size = 0, face = 0, mode = srcOr;
  int16_t tabSize = 4;
  int16_t lineHeight = 0, fontAscent = 0;
  std::array<int16_t, 256> widths{};  // each byte's width in the record's style
  // Byte offset of each line's first character, in ascending order. It holds at least the 0, so
  // there is a line to find even in empty text.
  std::vector<int32_t> lineStarts{0};
  // Byte offsets into text with selStart <= selEnd; equal values mean a caret instead of a
  // selection. TEClick alone breaks this for a moment, to force a redraw.
  int32_t selStart = 0, selEnd = 0;
  bool active = false;
  bool autoView = false;
  // Whether the caret's pixels are inverted at present. TEIdle flips it together with the pixels,
  // and the two must stay in step because a second inversion wipes the caret out.
  bool caretShown = false;
  uint32_t caretTime = 0;
  TEClickLoopProc clickLoop = nullptr;
  uint32_t lastClickTime = 0;
  // Starts at an offset no click can give, so the first click in a record is not taken for the
  // second half of a double click.
  int32_t lastClickOffset = -1;
};

namespace {

// One scrap for all records, in the single-byte encoding of their text. Cut and copy change only
// this string; the system clipboard gets it when TEToScrap is called.
std::string gScrap;
int32_t gScrapSeen = -1;  // the clipboard's change count when the scrap last matched it

bool IsBreak(char c) { return c == '\r' || c == '\n'; }

// The length of the line break at i (0 when there is none).
int32_t BreakLength(const std::string& t, int32_t i) {
  if (i >= int32_t(t.size()) || !IsBreak(t[size_t(i)])) return 0;
  return (t[size_t(i)] == '\r' && i + 1 < int32_t(t.size()) && t[size_t(i) + 1] == '\n') ? 2 : 1;
}

// Takes an unsigned byte because plain char may be signed, and the comparisons with values above
// 0x7F would then fail.
bool IsWordByte(uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_' || c >= 0xC0 ||
         c == 0x8A || c == 0x8C || c == 0x8E || c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F;
}

// ---- Style and measuring -------------------------------------------------------

void MeasureStyle(TEHandle te) {
  FontMetrics m{};
  GetFontMetrics(te->font, te->size, te->face, &m);
  // The floor of 1 matters: VisibleLines divides by the line height.
  te->lineHeight = int16_t(std::max(1, m.ascent + m.descent + m.leading));
  te->fontAscent = m.ascent;
  for (int b = 0; b < 256; ++b) {
    const char c = char(b);
    te->widths[size_t(b)] = MeasureFontText(te->font, te->size, te->face, &c, 1);
  }
}

int32_t TabWidth(TEHandle te) {
  // Tab stops lie tabSize spaces apart. Both floors keep the result at 1 or more, since Advance
  // divides by it.
  return std::max<int32_t>(1, int32_t(te->tabSize) * std::max<int16_t>(1, te->widths[' ']));
}

// The advance of byte c starting at x (pixels from the line's left).
int32_t Advance(TEHandle te, uint8_t c, int32_t x) {
  if (c == '\t') {
    int32_t tab = TabWidth(te);
    // Moves to the next stop strictly past x. With stops every 20 pixels, x = 27 gives (1 + 1) *
    // 20 - 27 = 13, and x = 20, already on a stop, gives a full 20.
    return (x / tab + 1) * tab - x;
  }
  return te->widths[c];
}

// ---- Lines -------------------------------------------------------------------

// Breaks text into lines that fit width (width < 1: only at line breaks).
std::vector<int32_t> BreakLines(TEHandle te, const std::string& text, int32_t width, bool wrap) {
  // Each pass of the outer loop lays out one line from pos. With all widths 5 and a limit of 20,
  // "ab cd" reaches x = 15 after the blank, c fits exactly at 20, and d would reach 25, so the
  // line breaks after the blank and the starts are {0, 3}.
  std::vector<int32_t> starts{0};
  const int32_t length = int32_t(text.size());
  int32_t pos = 0;
  while (pos < length) {
    int32_t x = 0, lastBlank = -1, i = pos;
    int32_t breakAt = -1;
    while (i < length && !IsBreak(text[size_t(i)])) {
      const uint8_t c = uint8_t(text[size_t(i)]);
      const int32_t w = Advance(te, c, x);
      if (c == ' ' || c == '\t') {  // blanks hang past the edge
        x += w;
        // Stores the offset after the blank, so the blank stays on the line it ends and the next
        // line starts with a word.
        lastBlank = ++i;
        continue;
      }
      // The test i > pos lets a character wider than the whole line stand alone on it; without it
      // pos would not advance and the loop would not end.
      if (wrap && width > 0 && x + w > width && i > pos) {
        // A word longer than the line has no blank to break at and is split before the character
        // that doesn't fit.
        breakAt = lastBlank > pos ? lastBlank : i;
        break;
      }
      x += w;
      ++i;
    }
    if (breakAt >= 0) {
      pos = breakAt;
      starts.push_back(pos);
      continue;
    }
    if (i >= length) break;
    pos = i + BreakLength(text, i);
    starts.push_back(pos);  // the line after the break (empty at the end of the text)
  }
  return starts;
}

int32_t LineCount(TEHandle te) { return int32_t(te->lineStarts.size()); }

int32_t LineOf(TEHandle te, int32_t offset) {
  auto it = std::upper_bound(te->lineStarts.begin(), te->lineStarts.end(), offset);
  return std::max<int32_t>(0, int32_t(it - te->lineStarts.begin()) - 1);
}

int32_t LineStart(TEHandle te, int32_t line) { return te->lineStarts[size_t(line)]; }

// Where the line's characters end (before its line break).
int32_t LineContentEnd(TEHandle te, int32_t line) {
  // The next line's start lies after this line's break bytes, so they are stepped back over, both
  // of them for a CR LF pair. A wrapped line has none and ends right where the next begins.
  int32_t end = line + 1 < LineCount(te) ? LineStart(te, line + 1) : int32_t(te->text.size());
  int32_t start = LineStart(te, line);
  while (end > start && IsBreak(te->text[size_t(end) - 1])) --end;
  return end;
}

int32_t LineTop(TEHandle te, int32_t line) { return int32_t(te->destRect.top) + line * int32_t(te->lineHeight); }

// x of the boundary before offset on its line (pixels from the destination's left).
int32_t OffsetX(TEHandle te, int32_t line, int32_t offset) {
  // Adds up from the line's start, because a tab's advance depends on the x it begins at.
  int32_t x = 0;
  for (int32_t i = LineStart(te, line); i < offset && i < int32_t(te->text.size()); ++i) {
    const char c = te->text[size_t(i)];
    if (IsBreak(c)) break;
    x += Advance(te, uint8_t(c), x);
  }
  return x;
}

void Relayout(TEHandle te) {
  // Line starts are stale after any change to the text, the widths, the tab size or destRect's
  // width. Merely moving destRect keeps them valid, which is why scrolling skips this.
  te->lineStarts = BreakLines(te, te->text, int32_t(te->destRect.right) - te->destRect.left, true);
}

int32_t Clamp(TEHandle te, int32_t offset) { return std::clamp<int32_t>(offset, 0, int32_t(te->text.size())); }

// ---- Drawing -----------------------------------------------------------------

// The record's style in its port while drawing; the port's own after.
class DrawScope {
 public:
  // Needs a record with a port; Draw and TEIdle test for that first. The port's text settings are
  // read only after SetPort has made it current.
  DrawScope(TEHandle te, const Rect* area) {
    GetPort(&savedPort_);
    SetPort(te->port);
    font_ = te->port->txFont;
    face_ = te->port->txFace;
    size_ = te->port->txSize;
    mode_ = te->port->txMode;
    TextFont(te->font);
    TextFace(te->face);
    TextSize(te->size);
    TextMode(te->mode);
    savedClip_ = NewRgn();
    clip_ = NewRgn();
    GetClip(savedClip_);
    Rect r = te->viewRect;
    // An area that misses the view gives an empty clip. Box() is then empty too, and Draw stops
    // before painting.
    if (area && !SectRect(&r, area, &r)) r = Rect{};
    RectRgn(clip_, &r);
    SectRgn(clip_, savedClip_, clip_);
    SetClip(clip_);
    GetRegionBounds(clip_, &box_);
  }
  // The clip and text settings belong to the record's port, so they go back while it is still
  // current; the caller's port is restored last.
  ~DrawScope() {
    SetClip(savedClip_);
    DisposeRgn(savedClip_);
    DisposeRgn(clip_);
    TextFont(font_);
    TextFace(face_);
    TextSize(size_);
    TextMode(mode_);
    SetPort(savedPort_);
  }
  const Rect& Box() const { return box_; }

 private:
  GrafPtr savedPort_ = nullptr;
  int16_t font_, face_, size_, mode_;
  RgnHandle savedClip_;
  RgnHandle clip_;
  Rect box_{};
};

Rect MakeRect(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // Rect's fields run top, left, bottom, right, unlike this function's parameters. Coordinates are
  // worked out in 32 bits and narrowed only here, as long texts can pass the 16-bit range.
  return Rect{Clamp16Symmetric(top), Clamp16Symmetric(left), Clamp16Symmetric(bottom), Clamp16Symmetric(right)};
}

// The lines whose area meets the vertical span [top, bottom).
void VisibleLines(TEHandle te, int32_t top, int32_t bottom, int32_t* first, int32_t* last) {
  const int32_t lh = te->lineHeight;
  *first = std::max<int32_t>(0, (top - te->destRect.top) / lh - 1);
  *last = std::min<int32_t>(LineCount(te) - 1, (bottom - te->destRect.top) / lh + 1);
}

// Draws a line's characters, each run between tabs from its measured start.
void DrawLineText(TEHandle te, int32_t line) {
  const int32_t start = LineStart(te, line), end = LineContentEnd(te, line);
  const int16_t baseline = int16_t(std::clamp<int32_t>(LineTop(te, line) + te->fontAscent, -32767, 32767));
  int32_t x = 0, run = start;
  // Runs one step past the last character so that the final run, which no tab ends, is drawn as
  // well.
  for (int32_t i = start; i <= end; ++i) {
    const bool atTab = i < end && te->text[size_t(i)] == '\t';
    if (i < end && !atTab) continue;
    const int32_t runX = x;
    // Plain widths are enough inside a run because tabs separate the runs; the tab itself is added
    // afterwards through Advance, from the x where the run ended.
    for (int32_t j = run; j < i; ++j) x += te->widths[uint8_t(te->text[size_t(j)])];
    if (i > run) {
      MoveTo(Clamp16Symmetric(te->destRect.left + runX), baseline);
      DrawText(te->text.data(), int16_t(run), int16_t(i - run));
    }
    if (atTab) x += Advance(te, '\t', x);
    run = i + 1;
  }
}

// The caret's rectangle (one pixel wide, the line's height).
Rect CaretRect(TEHandle te) {
  const int32_t line = LineOf(te, te->selStart);
  const int32_t x = te->destRect.left + OffsetX(te, line, te->selStart);
  const int32_t top = LineTop(te, line);
  return MakeRect(x, top, x + 1, top + te->lineHeight);
}

void InvertSelection(TEHandle te, const Rect& box) {
  // Inverts pixels in place, so it must run once over freshly drawn text; a second pass over the
  // same area would remove the highlight.
  if (te->selStart == te->selEnd) return;
  int32_t first = LineOf(te, te->selStart), last = LineOf(te, te->selEnd);
  int32_t top = 0, bottom = 0;
  VisibleLines(te, box.top, box.bottom, &top, &bottom);
  first = std::max(first, top);
  last = std::min(last, bottom);
  for (int32_t line = first; line <= last; ++line) {
    // Only the selection's first line starts part way in; later lines are highlighted from their
    // own start.
    const int32_t a = std::max(te->selStart, LineStart(te, line));
    const int32_t contentEnd = LineContentEnd(te, line);
    const int32_t left = te->destRect.left + OffsetX(te, line, a);
    // A selection going on past the line is shown to the view's right edge.
    int32_t right = te->selEnd > contentEnd ? std::max<int32_t>(te->viewRect.right, te->destRect.right)
                                            : te->destRect.left + OffsetX(te, line, te->selEnd);
    // A selection ending exactly at a line's start takes in none of that line, so nothing is
    // inverted there.
    if (te->selEnd <= LineStart(te, line) && line > LineOf(te, te->selStart)) continue;
    const int32_t lineTop = LineTop(te, line);
    Rect r = MakeRect(left, lineTop, right, lineTop + te->lineHeight);
    if (!EmptyRect(&r)) InvertRect(&r);
  }
}

// Draws the text (and the selection or caret of an active record) inside the
// area; erase first when the area may hold an older picture of the text.
void Draw(TEHandle te, const Rect* area, bool erase, bool caret) {
  if (!te->port) return;
  DrawScope scope(te, area);
  const Rect box = scope.Box();
  if (EmptyRect(&box)) return;
  // Erasing, then text, then inversion is the needed order: the highlight and the caret invert
  // whatever is already there.
  if (erase) EraseRect(&box);
  int32_t first = 0, last = 0;
  VisibleLines(te, box.top, box.bottom, &first, &last);
  for (int32_t line = first; line <= last; ++line) DrawLineText(te, line);
  if (!te->active) return;
  if (te->selStart != te->selEnd) {
    InvertSelection(te, box);
  } else if (caret) {
    Rect r = CaretRect(te);
    InvertRect(&r);
  }
}

// After a change: the whole view drawn anew, the caret shown from now.
void Redraw(TEHandle te) {
  // The blink restarts at every redraw, so the caret stays visible while someone types or moves
  // it.
  te->caretShown = te->active && te->selStart == te->selEnd;
  te->caretTime = TickCount();
  Draw(te, nullptr, true, te->caretShown);
}

void ScrollIntoView(TEHandle te) {
  if (!te->autoView) return;
  // Follows selStart only, so a long selection is brought into view by its beginning.
  const int32_t line = LineOf(te, te->selStart);
  const int32_t top = LineTop(te, line), bottom = top + te->lineHeight;
  const int32_t x = te->destRect.left + OffsetX(te, line, te->selStart);
  int32_t dv = 0, dh = 0;
  // Moves just far enough to uncover the line. For a view from 0 to 100 and a line from 96 to 108,
  // dv is max(-8, -96) = -8. When the line is taller than the view, the second value wins and the
  // line's top is aligned instead.
  if (top < te->viewRect.top)
    dv = te->viewRect.top - top;
  else if (bottom > te->viewRect.bottom)
    dv = std::max<int32_t>(te->viewRect.bottom - bottom, te->viewRect.top - top);
  if (x < te->viewRect.left)
    dh = te->viewRect.left - x;
  else if (x >= te->viewRect.right)
    dh = te->viewRect.right - 1 - x;
  // Scrolled text comes back towards its left edge when it can.
  if (dh == 0 && te->destRect.left < te->viewRect.left) {
    // Only as far as the caret stays inside. With a view from 0 to 200, the text's left at -50 and
    // the caret at 120, room is 79 and dh is min(79, 50) = 50, which brings the left edge flush.
    int32_t room = te->viewRect.right - 1 - x;
    dh = std::min<int32_t>(room, te->viewRect.left - te->destRect.left);
    dh = std::max<int32_t>(dh, 0);
  }
  if (dh || dv) OffsetRect(&te->destRect, int16_t(dh), int16_t(dv));
}

// Replaces [first, last) with bytes; false (nothing changed) when the text
// would grow too long or memory is short.
bool Replace(TEHandle te, int32_t first, int32_t last, std::string_view bytes) {
  first = Clamp(te, first);
  last = Clamp(te, last);
  if (last < first) std::swap(first, last);
  // The sum is made in 64 bits so that a large insertion can't overflow it before the comparison.
  if (int64_t(te->text.size()) - (last - first) + int64_t(bytes.size()) > kTEMaxTextLength) return false;
  try {
    te->text.replace(size_t(first), size_t(last - first), bytes);
  } catch (const std::bad_alloc&) {
    return false;
  }
  // Leaves a caret after the new bytes and draws nothing. Callers go on to AfterChange, and
  // TEInsert first puts its own selection back.
  te->selStart = te->selEnd = first + int32_t(bytes.size());
  Relayout(te);
  return true;
}

void AfterChange(TEHandle te) {
  ScrollIntoView(te);
  Redraw(te);
}

// ---- The scrap ---------------------------------------------------------------

// Clipboard text as the scrap holds it: line ends as carriage returns, no
// other control characters than tabs.
std::string FromClipboardText(const std::string& utf8) {
  const std::string bytes = Utf8ToWin1252(utf8);
  std::string out;
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size(); ++i) {
    const char c = bytes[i];
    if (c == '\r') {
      out += '\r';
      if (i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out += '\r';
    } else if (c == '\t' || uint8_t(c) >= 32) {
      out += c;
    }
  }
  // Holds the scrap to the length limit of a record, counted in bytes after conversion.
  if (out.size() > size_t(kTEMaxTextLength)) out.resize(size_t(kTEMaxTextLength));
  return out;
}

void ImportIfNewer() {
  const int32_t count = GetScrapChangeCount();
  // An unchanged count means the scrap is at least as recent as the clipboard, so text cut or
  // copied here is not overwritten.
  if (count == gScrapSeen) return;
  gScrapSeen = count;
  gScrap = FromClipboardText(GetScrapData("text/plain"));
}

void PutIntoScrap(TEHandle te) {
  if (te->selStart == te->selEnd) return;
  ImportIfNewer();
  gScrap = te->text.substr(size_t(te->selStart), size_t(te->selEnd - te->selStart));
  // Marks the clipboard's present state as seen. The copied text then stays in the scrap until
  // something new is put on the clipboard.
  gScrapSeen = GetScrapChangeCount();
}

}  // namespace

// ---- Records ----------------------------------------------------------------

TEHandle TENew(const Rect* destRect, const Rect* viewRect) {
  // The record takes its port and starting style from the current port, so that must be set
  // beforehand. The caller owns the result and frees it with TEDispose; the port stays the
  // caller's.
  GrafPtr port = GetPort();
  if (!port || !destRect || !viewRect) return nullptr;
  // The record is an allocation like any other: a run short of memory meets it.
  if (platform_testing_hooks::AllocationShouldFail()) return nullptr;
  TEHandle te = new (std::nothrow) TERecord;
  if (!te) return nullptr;
  te->destRect = *destRect;
  te->viewRect = *viewRect;
  te->port = port;
  te->font = port->txFont;
  te->size = port->txSize;
  te->face = port->txFace;
  te->mode = port->txMode;
  // Measuring comes before layout, since BreakLines reads the widths.
  MeasureStyle(te);
  Relayout(te);
  return te;
}

void TEDispose(TEHandle te) { delete te; }

// ---- The text ---------------------------------------------------------------

void TESetText(const void* text, int32_t length, TEHandle te) {
  if (!te) return;
  // A negative length counts as 0 and a longer text is cut at the limit. Null text or a failed
  // allocation leaves the record empty. Nothing is drawn here.
  length = std::clamp<int32_t>(length, 0, kTEMaxTextLength);
  try {
    te->text.assign(text ? static_cast<const char*>(text) : "", text ? size_t(length) : 0);
  } catch (const std::bad_alloc&) {
    te->text.clear();
  }
  te->selStart = te->selEnd = int32_t(te->text.size());
  Relayout(te);
}

const std::string& TEGetText(TEHandle te) {
  // Gives a null handle something to refer to. For a real record the reference is to its live
  // text, so it changes with edits and ends with TEDispose.
  static const std::string empty;
  return te ? te->text : empty;
}

int32_t TEGetTextLength(TEHandle te) { return te ? int32_t(te->text.size()) : 0; }

void TEInsert(const void* text, int32_t length, TEHandle te) {
  if (!te || !text || length <= 0) return;
  const int32_t start = te->selStart, end = te->selEnd;
  if (!Replace(te, start, start, std::string_view(static_cast<const char*>(text), size_t(length)))) return;
  // The text goes in before the selection, which then moves along to cover the same bytes: 2 to 5
  // becomes 5 to 8 after inserting 3. Replace has left a caret there, so both ends are set again.
  te->selStart = start + length;
  te->selEnd = end + length;
  AfterChange(te);
}

// ---- The selection ----------------------------------------------------------

void TESetSelect(int32_t selStart, int32_t selEnd, TEHandle te) {
  if (!te) return;
  selStart = Clamp(te, selStart);
  selEnd = Clamp(te, selEnd);
  if (selEnd < selStart) std::swap(selStart, selEnd);
  te->selStart = selStart;
  te->selEnd = selEnd;
  AfterChange(te);
}

void TEGetSelection(TEHandle te, int32_t* selStart, int32_t* selEnd) {
  if (selStart) *selStart = te ? te->selStart : 0;
  if (selEnd) *selEnd = te ? te->selEnd : 0;
}

// ---- What a person does -------------------------------------------------------

void TEKey(int16_t key, TEHandle te) {
  if (!te) return;
  const int32_t length = int32_t(te->text.size());
  int32_t first = te->selStart, last = te->selEnd;
  switch (key) {
    case kBackspaceKey:
      if (first == last) {
        if (first == 0) return;
        // A CR LF pair counts as one step: in "a\r\n" with the caret at 3, first becomes 1 and
        // both bytes go.
        first -= (first >= 2 && te->text[size_t(first) - 2] == '\r' && te->text[size_t(first) - 1] == '\n') ? 2 : 1;
      }
      Replace(te, first, last, {});
      break;
    case kDeleteKey:
    case kClearKey:
      if (first == last) {
        if (last >= length) return;
        last += std::max<int32_t>(1, BreakLength(te->text, last));
      }
      Replace(te, first, last, {});
      break;
    case kLeftArrowKey:
    case kRightArrowKey: {
      int32_t caret;
      if (first != last) {
        // With a selection, an arrow only collapses it to the edge on that side, without moving
        // further.
        caret = key == kLeftArrowKey ? first : last;
      } else if (key == kLeftArrowKey) {
        caret = first -
                ((first >= 2 && te->text[size_t(first) - 2] == '\r' && te->text[size_t(first) - 1] == '\n') ? 2 : 1);
      } else {
        caret = last + std::max<int32_t>(1, BreakLength(te->text, last));
      }
      // Clamping deals with the ends of the text, where the step above gives -1 or length + 1.
      te->selStart = te->selEnd = Clamp(te, caret);
      break;
    }
    case kUpArrowKey:
    case kDownArrowKey: {
      const int32_t from = key == kUpArrowKey ? first : last;
      const int32_t line = LineOf(te, from);
      const int32_t target = line + (key == kUpArrowKey ? -1 : 1);
      int32_t caret;
      if (target < 0) {
        caret = 0;
      } else if (target >= LineCount(te)) {
        caret = length;
      } else {
        const int32_t x = te->destRect.left + OffsetX(te, line, from);
        const int32_t v = LineTop(te, target) + te->lineHeight / 2;
        caret = TEGetOffset(Point{Clamp16Symmetric(v), Clamp16Symmetric(x)}, te);
      }
      te->selStart = te->selEnd = caret;
      break;
    }
    case kReturnKey:
      Replace(te, first, last, "\r");
      break;
    default:
      if (key == kTabKey || (key >= 32 && key <= 255 && key != kDeleteKey)) {
        const char c = char(key);
        Replace(te, first, last, std::string_view(&c, 1));
        break;
      }
      // Other keys leave at once, with no scrolling or redrawing.
      return;
  }
  AfterChange(te);
}

void TEClick(Point pt, bool extend, TEHandle te) {
  if (!te || !te->port) return;
  const int32_t offset = TEGetOffset(pt, te);
  const uint32_t now = TickCount();
  // Unsigned subtraction gives the right interval even when the tick count wraps round.
  const bool doubleClick = !extend && offset == te->lastClickOffset && now - te->lastClickTime <= kTEDoubleClickTicks;
  te->lastClickTime = now;
  te->lastClickOffset = offset;

  // The selection runs from the anchor [anchorStart, anchorEnd) to the mouse;
  // after a double click, by whole words.
  auto wordAround = [te](int32_t at, int32_t* a, int32_t* b) {
    const std::string& t = te->text;
    int32_t s = at, e = at;
    // Inside a word this grows both ways, and just after one it grows back over it; elsewhere the
    // range is empty. In "to be", offset 4 gives 3 to 5, offset 2 gives 0 to 2.
    if (s < int32_t(t.size()) && IsWordByte(uint8_t(t[size_t(s)]))) {
      while (s > 0 && IsWordByte(uint8_t(t[size_t(s) - 1]))) --s;
      while (e < int32_t(t.size()) && IsWordByte(uint8_t(t[size_t(e)]))) ++e;
    } else if (s > 0 && IsWordByte(uint8_t(t[size_t(s) - 1]))) {
      while (s > 0 && IsWordByte(uint8_t(t[size_t(s) - 1]))) --s;
    }
    *a = s;
    *b = e;
  };
  int32_t anchorStart = offset, anchorEnd = offset;
  if (extend) {
    // Keeps the end away from the click. For a selection of 4 to 9, a click at 2 anchors at 9 and
    // gives 2 to 9, while one at 12 anchors at 4 and gives 4 to 12. It must be read before the
    // selection is set to -1 below.
    anchorStart = anchorEnd = offset < te->selStart ? te->selEnd : te->selStart;
  } else if (doubleClick) {
    wordAround(offset, &anchorStart, &anchorEnd);
  }
  auto select = [&](int32_t at) {
    int32_t a = at, b = at;
    if (doubleClick) wordAround(at, &a, &b);
    int32_t s = std::min(anchorStart, a), e = std::max(anchorEnd, b);
    // The tracking loop calls this on every pass, so an unchanged selection is left alone instead
    // of being redrawn continually.
    if (s == te->selStart && e == te->selEnd) return;
    te->selStart = s;
    te->selEnd = e;
    Redraw(te);
  };
  te->selStart = te->selEnd = -1;  // drawn at least once
  select(offset);

  GrafPtr saved = GetPort();
  SetPort(te->port);
  bool stopped = false;
  while (StillDown()) {
    // The click loop procedure can end the tracking by returning false; the selection then stays
    // as last drawn and the final mouse reading is skipped.
    if (te->clickLoop && !te->clickLoop(te)) {
      stopped = true;
      break;
    }
    // Set again on each pass, as the click loop procedure may have made another port current and
    // the mouse is wanted in this one's coordinates.
    SetPort(te->port);
    Point mouse;
    GetMouse(&mouse);
    if (te->autoView) {
      int32_t dh = 0, dv = 0;
      if (mouse.v < te->viewRect.top) dv = te->lineHeight;
      if (mouse.v >= te->viewRect.bottom) dv = -te->lineHeight;
      if (mouse.h < te->viewRect.left) dh = te->widths['M'];
      if (mouse.h >= te->viewRect.right) dh = -te->widths['M'];
      // Never past the text's ends.
      const int32_t textBottom = LineTop(te, LineCount(te));
      if (dv > 0 && te->destRect.top >= te->viewRect.top) dv = 0;
      if (dv < 0 && textBottom <= te->viewRect.bottom) dv = 0;
      if (dh > 0 && te->destRect.left >= te->viewRect.left) dh = 0;
      if (dh < 0 && te->destRect.right <= te->viewRect.right) dh = 0;
      if (dh || dv) {
        // One step for each pass while the mouse is outside the view. As the text moves under a
        // still mouse, TEGetOffset finds a new offset there and the selection keeps growing.
        OffsetRect(&te->destRect, int16_t(dh), int16_t(dv));
        Redraw(te);
      }
    }
    select(TEGetOffset(mouse, te));
  }
  if (!stopped) {  // where the button came up
    SetPort(te->port);
    Point mouse;
    GetMouse(&mouse);
    select(TEGetOffset(mouse, te));
  }
  SetPort(saved);
}

void TESetClickLoop(TEClickLoopProc proc, TEHandle te) {
  if (te) te->clickLoop = proc;
}

void TEActivate(TEHandle te) {
  if (!te || te->active) return;
  te->active = true;
  Redraw(te);
}

void TEDeactivate(TEHandle te) {
  if (!te || !te->active) return;
  te->active = false;
  Redraw(te);
}

bool TEIsActive(TEHandle te) { return te && te->active; }

void TEIdle(TEHandle te) {
  // Only an active record with a caret blinks. It has to be called regularly, since nothing here
  // sets a timer.
  if (!te || !te->active || te->selStart != te->selEnd || !te->port) return;
  const uint32_t now = TickCount();
  if (now - te->caretTime < kTECaretBlinkTicks) return;
  te->caretTime = now;
  te->caretShown = !te->caretShown;
  DrawScope scope(te, nullptr);
  Rect r = CaretRect(te);
  InvertRect(&r);
}

// ---- Edit commands ------------------------------------------------------------

void TECut(TEHandle te) {
  if (!te || te->selStart == te->selEnd) return;
  // Copying comes first because TEDelete collapses the selection.
  PutIntoScrap(te);
  TEDelete(te);
}

void TECopy(TEHandle te) {
  if (te) PutIntoScrap(te);
}

void TEPaste(TEHandle te) {
  if (!te) return;
  ImportIfNewer();
  // When the result would be too long, Replace refuses and both the text and the selection stay as
  // they were.
  if (Replace(te, te->selStart, te->selEnd, gScrap)) AfterChange(te);
}

void TEDelete(TEHandle te) {
  if (!te || te->selStart == te->selEnd) return;
  if (Replace(te, te->selStart, te->selEnd, {})) AfterChange(te);
}

// ---- Drawing, layout and scrolling -------------------------------------------------

void TEUpdate(const Rect* updateRect, TEHandle te) {
  if (!te || !updateRect) return;
  // Doesn't erase, so the area should already be blank: text and inversions drawn over an older
  // picture would mix with it.
  Draw(te, updateRect, false, te->caretShown);
}

void TECalText(TEHandle te) {
  if (!te) return;
  Relayout(te);
}

void TEScroll(int16_t dh, int16_t dv, TEHandle te) {
  if (!te || (!dh && !dv)) return;
  OffsetRect(&te->destRect, dh, dv);
  Redraw(te);
}

void TEAutoView(bool on, TEHandle te) {
  if (te) te->autoView = on;
}

void TESetRects(const Rect* destRect, const Rect* viewRect, TEHandle te) {
  if (!te) return;
  // A null rectangle keeps the present one. The lines are rebuilt but not drawn, so the caller has
  // to do that.
  if (destRect) te->destRect = *destRect;
  if (viewRect) te->viewRect = *viewRect;
  Relayout(te);
}

void TEGetRects(TEHandle te, Rect* destRect, Rect* viewRect) {
  if (destRect) *destRect = te ? te->destRect : Rect{};
  if (viewRect) *viewRect = te ? te->viewRect : Rect{};
}

void TESetPort(GrafPtr port, TEHandle te) {
  if (te) te->port = port;
}

void TESetTextStyle(int16_t font, int16_t size, int16_t face, TEHandle te) {
  if (!te) return;
  te->font = font;
  te->size = size;
  te->face = face;
  // The widths must be those of the new style before the lines are broken again.
  MeasureStyle(te);
  Relayout(te);
}

void TESetTextMode(int16_t mode, TEHandle te) {
  // The mode affects neither widths nor lines, so it needs no new layout and takes effect at the
  // next drawing.
  if (te) te->mode = mode;
}

void TESetTabSize(int16_t characters, TEHandle te) {
  if (!te) return;
  te->tabSize = std::max<int16_t>(1, characters);
  Relayout(te);
}

int16_t TEGetLineHeight(TEHandle te) { return te ? te->lineHeight : 0; }
int16_t TEGetFontAscent(TEHandle te) { return te ? te->fontAscent : 0; }
int32_t TEGetLineCount(TEHandle te) { return te ? LineCount(te) : 0; }

int32_t TEGetLineOfOffset(int32_t offset, TEHandle te) { return te ? LineOf(te, Clamp(te, offset)) : 0; }

int32_t TEGetOffset(Point pt, TEHandle te) {
  if (!te) return 0;
  // Points above the text or below it fall to the first or last line.
  const int32_t line = std::clamp<int32_t>((int32_t(pt.v) - te->destRect.top) / std::max<int16_t>(1, te->lineHeight), 0,
                                           LineCount(te) - 1);
  const int32_t target = int32_t(pt.h) - te->destRect.left;
  const int32_t start = LineStart(te, line), end = LineContentEnd(te, line);
  int32_t x = 0;
  for (int32_t i = start; i < end; ++i) {
    const int32_t w = Advance(te, uint8_t(te->text[size_t(i)]), x);
    // Chooses the boundary nearest the point by comparing with each character's middle. With
    // widths of 6, x = 8 passes the first middle at 3 but not the second at 9, giving the boundary
    // after one character; x = 10 gives the one after two.
    if (target < x + (w + 1) / 2) return i;
    x += w;
  }
  return end;
}

// ---- The text scrap ---------------------------------------------------------------

int32_t TEGetScrapLength() {
  ImportIfNewer();
  return int32_t(gScrap.size());
}

std::string TEGetScrapText() {
  ImportIfNewer();
  return gScrap;
}

void TESetScrapLength(int32_t length) {
  ImportIfNewer();
  // Only ever shortens the scrap; a negative or larger length is ignored.
  if (length >= 0 && size_t(length) < gScrap.size()) gScrap.resize(size_t(length));
}

OSErr TEToScrap() {
  ImportIfNewer();
  if (gScrap.empty()) return noErr;
  std::string text;
  // Line ends become newlines and the bytes UTF-8, the reverse of what FromClipboardText does on
  // the way in.
  for (char c : gScrap) text += c == '\r' ? '\n' : c;
  OSErr err = PutScrapText(Win1252ToUtf8(text));
  // Putting the text on the clipboard may move its change count. Noting the new count keeps the
  // scrap from being read back in.
  if (err == noErr) gScrapSeen = GetScrapChangeCount();
  return err;
}

OSErr TEFromScrap() {
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return kErrInvalidParameter;
  gScrapSeen = -1;  // read it whatever the change count says
  ImportIfNewer();
  return noErr;
}

// ---- Static text ------------------------------------------------------------------

void TETextBox(const void* text, int32_t length, const Rect* box, int16_t just, uint16_t flags) {
  GrafPtr port = GetPort();
  if (!port || !box) return;
  EraseRect(box);
  if (!text || length <= 0) return;
  // A record of its own lays the text out; it draws in the current port.
  TERecord layout;
  layout.destRect = *box;
  layout.port = port;
  layout.font = port->txFont;
  layout.size = port->txSize;
  layout.face = port->txFace;
  MeasureStyle(&layout);
  layout.text.assign(static_cast<const char*>(text), size_t(std::min<int32_t>(length, kTEMaxTextLength)));
  const bool wrap = !(flags & kTETextBoxNoWrap);
  if (!wrap) {  // one line: the text up to its first line break
    const size_t lineEnd = layout.text.find_first_of("\r\n");
    if (lineEnd != std::string::npos) layout.text.resize(lineEnd);
  }
  layout.lineStarts = BreakLines(&layout, layout.text, int32_t(box->right) - box->left, wrap);

  RgnHandle saved = NewRgn(), clip = NewRgn();
  GetClip(saved);
  RectRgn(clip, box);
  SectRgn(clip, saved, clip);
  SetClip(clip);
  for (int32_t line = 0; line < LineCount(&layout); ++line) {
    // Lines are in order from the top, so the first one starting at or below the box's bottom ends
    // the work.
    if (int32_t(box->top) + line * int32_t(layout.lineHeight) >= box->bottom) break;
    // Blanks hanging at the end of a broken line take no room.
    int32_t end = LineContentEnd(&layout, line);
    while (end > LineStart(&layout, line) && layout.text[size_t(end) - 1] == ' ') --end;
    const int32_t width = OffsetX(&layout, line, end);
    int32_t left = box->left;
    if (just == teCenter) left += (int32_t(box->right) - box->left - width) / 2;
    if (just == teFlushRight) left = int32_t(box->right) - width;
    // DrawLineText starts from destRect.left, so alignment is done by moving that for each line.
    // The lines are already broken, so the changed width has no effect on them.
    layout.destRect.left = Clamp16Symmetric(left);
    DrawLineText(&layout, line);
  }
  SetClip(saved);
  DisposeRgn(saved);
  DisposeRgn(clip);
}
