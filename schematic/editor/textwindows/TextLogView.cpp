/*
 * Shows a growing text stream as a scrolling list of lines in a window made by the caller. A map
 * ties each window to its view, and LogProc, installed over the window's former procedure, runs
 * that one first and then handles drawing, resizing and scrolling. IndexFrom records where lines
 * start, SetUpScroll turns the line count into a document height, and DrawLines reads the needed
 * lines back from the stream. Appending writes at the stream's end, indexes again from the last
 * line, then sets up scrolling, so index, extent and top line stay in step.
 */
#include "schematic/editor/textwindows/TextLogView.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/draw/QuickDraw.h"

namespace {

constexpr int32_t kReadPiece = 2048;
constexpr int16_t kLineLeft = 4;

struct LogView {
  WindowRef window = nullptr;
  // Held but not closed here, so it has to stay open as long as the view lives.
  StreamRef stream = nullptr;
  WindowProc previous = nullptr;
  // The start of every line, then the end of the text (only 0 when empty).
  std::vector<int32_t> index{0};
  std::vector<bool> marked;
  // The lowest line appended without being drawn, INT32_MAX when there is none; the next shown
  // append draws from here.
  int32_t firstUndrawn = INT32_MAX;
  int32_t topLine = 0;
  int32_t visibleLines = 1;
  int16_t lineHeight = 12, ascent = 9;
  int16_t font = 0, size = 0, face = 0;
  int16_t width = 1984;
};

std::map<WindowRef, std::unique_ptr<LogView>>& Views() {
  // Allocated once and not deleted, so a window message that arrives while static objects are
  // being destroyed still finds a map.
  static auto* views = new std::map<WindowRef, std::unique_ptr<LogView>>;
  return *views;
}

uint8_t LogProc(WindowRef window, const WindowMessage* m);

// The view of a live window that still has the view's procedure: a window
// disposed of without closing leaves its entry, which a later window at the
// same place must not inherit.
LogView* ViewOf(WindowRef window) {
  auto found = Views().find(window);
  if (found == Views().end()) return nullptr;
  // A window whose procedure is replaced later also loses its view at the next lookup. The erase
  // frees the view, so a pointer from an earlier call must not be used after this returns null.
  if (!IsValidWindow(window) || GetWindowProc(window) != LogProc) {
    Views().erase(found);
    return nullptr;
  }
  return found->second.get();
}

// The index holds one entry more than there are lines: {0} is an empty text, {0, 4, 7} two lines.
int32_t LineCount(const LogView& v) { return int32_t(v.index.size()) - 1; }

// Indexes the stream from the start of line n on.
OSErr IndexFrom(LogView& v, int32_t n) {
  n = std::clamp<int32_t>(n, 0, LineCount(v));
  // Entries up to the start of line n are kept and the later ones built anew, so an append costs
  // only the reading of the last line and the new text.
  v.index.resize(size_t(n) + 1);
  int32_t at = v.index[size_t(n)];
  int32_t length = GetStreamLength(v.stream);
  if (OSErr err = SetStreamPosition(v.stream, at)) return err;
  char piece[kReadPiece];
  // Lives outside the piece loop, because a carriage return can be the last byte of one piece and
  // its line feed the first of the next.
  bool afterReturn = false;
  while (at < length) {
    int32_t count = std::min<int32_t>(kReadPiece, length - at);
    if (OSErr err = ReadStream(v.stream, piece, &count); err && count == 0) return err;
    for (int32_t i = 0; i < count; ++i, ++at) {
      // A line start is settled one byte late, once it is known whether a line feed follows. In
      // "ab\r\ncd\r" the line feed at 3 puts the next start at 4, and the final return is settled
      // after the loop at 7, giving {0, 4, 7}. A line feed without a return before it ends no
      // line.
      if (afterReturn) {
        afterReturn = false;
        if (piece[i] == '\n') {
          v.index.push_back(at + 1);
          continue;
        }
        v.index.push_back(at);
      }
      afterReturn = piece[i] == '\r';
    }
  }
  if (afterReturn) v.index.push_back(at);
  // The last entry is the end of the text; a text that ends with a line end
  // has no empty line after it.
  if (v.index.back() != length) v.index.push_back(length);
  // Keeps one mark per line, since DrawLines looks marks up by line number; lines already there
  // keep theirs.
  v.marked.resize(size_t(LineCount(v)), false);
  return noErr;
}

// The highest top line that still fills the window: 100 lines with 20 visible give 80, and a text
// shorter than the window gives 0.
int32_t ScrollMaximum(const LogView& v) { return std::max<int32_t>(0, LineCount(v) - v.visibleLines); }

void SetUpScroll(LogView& v) {
  Rect visible;
  GetWindowVisibleRect(v.window, &visible);
  v.visibleLines = std::max<int32_t>(1, (visible.bottom - visible.top) / std::max<int16_t>(v.lineHeight, 1));
  // The extent is never less than the visible lines: 5 lines in a window of 20 at height 12 make
  // 240, not 60. It is capped at 32767 because Rect holds 16-bit coordinates.
  int32_t height = (ScrollMaximum(v) + v.visibleLines) * v.lineHeight;
  Rect extent{0, 0, int16_t(std::min<int32_t>(height, 32767)), v.width};
  SetWindowExtent(v.window, &extent);
  v.topLine = std::clamp<int32_t>(v.topLine, 0, ScrollMaximum(v));
}

std::string LineText(LogView& v, int32_t line) {
  if (line < 0 || line >= LineCount(v)) return {};
  int32_t start = v.index[size_t(line)], end = v.index[size_t(line) + 1];
  std::string text(size_t(end - start), '\0');
  int32_t count = end - start;
  // Moves the stream's position, so a writer has to seek to the end again. A read that fails after
  // some bytes still yields those bytes.
  if (SetStreamPosition(v.stream, start) || (ReadStream(v.stream, text.data(), &count) && count == 0)) return {};
  text.resize(size_t(count));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

void DrawLines(LogView& v, int32_t first, int32_t last) {
  GrafPtr saved = GetPort();
  SetPortWindowPort(v.window);
  TextFont(v.font);
  TextSize(v.size);
  TextFace(v.face);
  ForeColorPacked(kPackedBlack);
  first = std::max(first, v.topLine);
  last = std::min({last, v.topLine + v.visibleLines, LineCount(v) - 1});
  for (int32_t line = first; line <= last; ++line) {
    int32_t top = line * v.lineHeight;
    Rect row{int16_t(top), 0, int16_t(top + v.lineHeight), v.width};
    EraseRect(&row);
    std::string text = LineText(v, line);
    MoveTo(kLineLeft, int16_t(top + v.ascent));
    DrawText(text.data(), 0, int16_t(std::min<size_t>(text.size(), 32767)));
    if (v.marked[size_t(line)]) InvertRect(&row);
  }
  SetPort(saved);
}

void ScrollTo(LogView& v, int32_t top) {
  // The window moves its pixels and asks for the part uncovered.
  top = std::clamp<int32_t>(top, 0, ScrollMaximum(v));
  // Set before the window scrolls, since DrawLines clips to topLine and would otherwise drop lines
  // uncovered at the top.
  v.topLine = top;
  Rect visible;
  GetWindowVisibleRect(v.window, &visible);
  ScrollWindowTo(v.window, visible.left, int16_t(std::min<int32_t>(top * v.lineHeight, 32767)));
}

uint8_t LogProc(WindowRef window, const WindowMessage* m) {
  LogView* v = ViewOf(window);
  if (!v) return 0;
  // Copied out first, because the call may get rid of the view.
  WindowProc previous = v->previous;
  uint8_t handled = previous ? previous(window, m) : 0;
  if (m->kind == kCloseBoxMessage) {
    // A procedure that refused the close answered 1: the window stays, and
    // so does its view.
    if (!handled) Views().erase(window);
    return handled;
  }
  if (handled) return handled;
  // Looked up again, as the previous procedure may have disposed of the window or changed its
  // procedure.
  v = ViewOf(window);
  if (!v) return 0;
  switch (m->kind) {
    case kUpdateMessage: {
      if (m->pane != kMainPane) return 0;
      int32_t first = std::max<int32_t>(0, m->updateRect.top / v->lineHeight);
      int32_t last = m->updateRect.bottom / v->lineHeight;
      DrawLines(*v, first, last);
      v->firstUndrawn = INT32_MAX;
      return 1;
    }
    case kFrameChangedMessage:
      SetUpScroll(*v);
      return 1;
    case kScrollBarMessage:
    case kWheelMessage: {
      // The window scrolled itself; the view follows its position.
      Rect visible;
      GetWindowVisibleRect(window, &visible);
      v->topLine = std::clamp<int32_t>(visible.top / v->lineHeight, 0, ScrollMaximum(*v));
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace

bool NewTextLogWindow(WindowRef window, int16_t documentWidth, TextStyle* style, StreamRef stream) {
  if (!window || !stream || ViewOf(window)) return false;
  auto v = std::make_unique<LogView>();
  v->window = window;
  v->stream = stream;
  v->width = documentWidth;
  // Has to be read before LogProc is installed, or LogProc would call itself.
  v->previous = GetWindowProc(window);
  if (style) {
    TextStyleMetrics metrics{};
    GetTextStyleMetrics(style, &metrics);
    v->font = style->fontNumber;
    v->size = style->size;
    v->face = style->face;
    v->ascent = metrics.ascent;
    // At least 1, because LogProc divides by it.
    v->lineHeight = int16_t(std::max(1, metrics.ascent + metrics.descent + metrics.leading));
  }
  // Indexed before anything is attached, so a stream error leaves the window as it was.
  if (IndexFrom(*v, 0) != noErr) return false;
  LogView& view = *v;
  // The entry goes in before the procedure is set, and no lookup may come between: ViewOf would
  // erase an entry whose window does not yet have LogProc.
  Views()[window] = std::move(v);
  SetWindowProc(window, LogProc);
  SetUpScroll(view);
  return true;
}

OSErr AppendTextLogLine(WindowRef window, std::string_view text, bool show) {
  LogView* v = ViewOf(window);
  if (!v) return kErrInvalidParameter;
  // The last line is indexed again: it may have had no line end yet.
  int32_t from = std::max<int32_t>(0, LineCount(*v) - 1);
  if (OSErr err = SetStreamPosition(v->stream, GetStreamLength(v->stream))) return err;
  if (OSErr err = WriteStream(v->stream, text.data(), int32_t(text.size()))) return err;
  if (OSErr err = IndexFrom(*v, from)) return err;
  SetUpScroll(*v);
  if (show) {
    ScrollToLogLine(window, LineCount(*v) - 1);
    // Starts at the last line as it was before the append, which may have grown, or earlier if
    // lines were added without show.
    DrawLines(*v, std::min(from, v->firstUndrawn), LineCount(*v) - 1);
    v->firstUndrawn = INT32_MAX;
  } else {
    v->firstUndrawn = std::min(v->firstUndrawn, from);
  }
  return noErr;
}

void ScrollTextLog(WindowRef window, int16_t part, int32_t value) {
  LogView* v = ViewOf(window);
  if (!v) return;
  // A page keeps one line of the old view in sight: 20 visible lines move by 19. Overshoot at
  // either end is left to ScrollTo's clamp.
  int32_t page = std::max<int32_t>(1, v->visibleLines - 1);
  int32_t top = v->topLine;
  switch (part) {
    case kLogLineUp:
      --top;
      break;
    case kLogLineDown:
      ++top;
      break;
    case kLogPageUp:
      top -= page;
      break;
    case kLogPageDown:
      top += page;
      break;
    case kLogThumb:
    case kLogThumbTracking:
    case kLogGoToLine:
      top = value;
      break;
    default:
      return;
  }
  ScrollTo(*v, top);
}

void ScrollToLogLine(WindowRef window, int32_t line) {
  LogView* v = ViewOf(window);
  if (!v) return;
  if (line < v->topLine)
    ScrollTo(*v, line);
  else if (line >= v->topLine + v->visibleLines)
    ScrollTo(*v, line - v->visibleLines + 1);
}

TextLogState GetTextLogState(WindowRef window) {
  LogView* v = ViewOf(window);
  if (!v) return TextLogState{0, 0, 0, 0};
  return TextLogState{LineCount(*v), v->topLine, v->visibleLines, ScrollMaximum(*v)};
}

std::string TextLogLine(WindowRef window, int32_t line) {
  LogView* v = ViewOf(window);
  return v ? LineText(*v, line) : std::string();
}

int32_t TextLogViewCount() {
  int32_t n = 0;
  // Repeats ViewOf's test instead of calling it, because ViewOf may erase entries from the map
  // being walked.
  for (auto& [window, view] : Views()) n += IsValidWindow(window) && GetWindowProc(window) == LogProc ? 1 : 0;
  return n;
}
