// What the footprint editor shows about its current element and texts: the
// element's parameter lines under the tools of the tool palette, the pin texts
// of a pad, the editor's status bar for the coordinate read-out, and the log
// entry of a picked text.
//
// The editor's idle pass keeps the palette's lines in step; a change of the
// current element hides them, so that the next idle pass shows the new values:
//
//   editor->currentElement = n;
//   HideElementInfo(editor);
//   ...
//   UpdateElementInfo(editor);  // idle: shown again with element n's values
#pragma once

#include <string>
#include <vector>

#include "board/editing/window/StatusReadouts.h"
#include "board/footprints/editor/FootprintEditorRecord.h"

// The lines the palette shows for the current element ("Pin#: 3", "W: 60",
// ...): none without a current element, or for a kind with no lines.
std::vector<std::string> ElementInfoLines(const FootprintEditorRecord* editor);

// The pin number and pin name texts of a pad from the first text given on:
// the pin number is "?" and the name empty when there is none.
void FindPinTexts(const DesignElement* element, StringPool pool, const TextRecord* first, unsigned char* pinNumber,
                  unsigned char* pinName);

// Draws the lines in the editor's tool palette (the current port's settings
// are kept).
void ShowElementInfo(FootprintEditorRecord* editor);
void EraseElementInfo(FootprintEditorRecord* editor);
void HideElementInfo(FootprintEditorRecord* editor);
void UpdateElementInfo(FootprintEditorRecord* editor);

// The text's fields to the session log, while the keys with virtual-key
// codes 23 (Junja, which no keyboard has: read from the space bar, Events.h)
// and 56 (the digit 8) are both held; the pointer tool's pick of a text asks.
void LogTextRecordInfo(const TextRecord* text);

// gFootprintEditor's status bar and datum for the read-outs; false without
// an editor.
bool EditorReadoutWindow(ReadoutWindow* window);
