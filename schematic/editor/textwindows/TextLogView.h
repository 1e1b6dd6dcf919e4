// A read-only, scrolling view of a growing text file: the engineering-change
// log window shows its log this way while lines are appended. The view takes
// over a window the caller made (its procedure runs first), indexes the
// stream's lines (a carriage return ends a line, a line feed right after it
// belongs to that line) and draws the visible ones.
//
//   NewTextLogWindow(window, 1984, style, stream);
//   AppendTextLogLine(window, "Deleted R7\r", true);   // shown and scrolled to
//   ...
//   DisposeWindow(window);   // the view goes with its window's close message
//
// The window's own procedure sees the close message first: answering 1 (it
// refused the close with CancelWindowClose) keeps the window and its view;
// answering 0 lets the kit close the window, and the view goes with it.
#pragma once

#include <cstdint>
#include <string_view>

#include "kit/DataStream.h"
#include "kit/TextStyle.h"
#include "platform/ui/Windows.h"

// ScrollTextLog's parts.
enum : int16_t {
  kLogLineUp = 0,
  kLogLineDown = 1,
  kLogPageUp = 2,
  kLogPageDown = 3,
  kLogThumb = 4,
  kLogThumbTracking = 5,
  kLogGoToLine = 14,
};

// False when the window already has a view or memory is short.
bool NewTextLogWindow(WindowRef window, int16_t documentWidth, TextStyle* style, StreamRef stream);
// Writes the text at the stream's end and indexes it; with show the new
// lines are drawn and the last one scrolled into view. The stream's error.
OSErr AppendTextLogLine(WindowRef window, std::string_view text, bool show);
void ScrollTextLog(WindowRef window, int16_t part, int32_t value);
void ScrollToLogLine(WindowRef window, int32_t line);

// What the view shows now (none: zeros).
struct TextLogState {
  int32_t lineCount;
  int32_t topLine;
  int32_t visibleLines;
  int32_t scrollMaximum;
};
TextLogState GetTextLogState(WindowRef window);
// The text of a line without its line end.
std::string TextLogLine(WindowRef window, int32_t line);
// How many log views are open.
int32_t TextLogViewCount();
