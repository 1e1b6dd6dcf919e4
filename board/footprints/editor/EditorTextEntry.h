// The footprint editor's text-entry field (the text tool's, held in
// editor->textEntry) becomes a text of the footprint in one of two ways:
// CommitEditorTextEntry (Escape, the tool changed, the window deactivated)
// makes a free drawing text, CommitFootprintTextEntry (a click elsewhere, a
// save) a reference text on the current layer. Both close the field; with no
// field open they do nothing.
//
//   if (editor->textEntry) CommitEditorTextEntry(editor);
//
// Also the caret of the name and label tools: DrawEditorTextCaret makes its
// text current and shown and toggles a box round it, so that repeated calls
// blink; DeselectEditorText ends it.
#pragma once

#include "board/footprints/editor/FootprintEditorRecord.h"

void CommitEditorTextEntry(FootprintEditorRecord* editor);
void CommitFootprintTextEntry(FootprintEditorRecord* editor);
void DrawEditorTextCaret(FootprintEditorRecord* editor, TextRecord* text, const unsigned char* string);

// The current-text flag bit of the name and label texts.
constexpr int32_t kEditorTextCurrentBit = 8;
