/*
 * Turns the contents of the footprint editor's text-entry field into a text record, and blinks a
 * box round a text as its caret. Both commit functions share one helper that reads the field,
 * builds the text and disposes of the field; they then set the pin node, layer and flags, unless
 * it returned null.
 */
#include "board/footprints/editor/EditorTextEntry.h"

#include <algorithm>

#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/TextEntry.h"
#include "board/shell/app/MenuAdjust.h"
#include "kit/BitStrings.h"
#include "platform/draw/QuickDraw.h"

namespace {

// Without a valid window the port is left as it is, and the caller can still store the typed text.
void FocusEditor(FootprintEditorRecord* editor) {
  if (!editor->window || !IsValidWindow(editor->window)) return;
  SetWindowPane(editor->window, kMainPane);
  SetPortWindowPort(editor->window);
}

// Closes the field; when it holds text, the new text (appended to the
// editor's list, its top-left corner one unit right of the field's) is given
// back for its kind and flags, else none.
TextRecord* CloseEntryField(FootprintEditorRecord* editor) {
  if (!editor || !editor->textEntry) return nullptr;
  FocusEditor(editor);
  TextEntryContents contents{};
  const bool hasText = ReadTextEntry(editor->textEntry, &contents);
  if (editor->window && IsValidWindow(editor->window)) InvalWindowRect(editor->window, &contents.rect);
  TextRecord* text = nullptr;
  // The first byte is the string's length, so an empty field closes without leaving a text.
  if (hasText && contents.text[0] > 0) {
    text = NewTextRecord(&editor->textListHead, &editor->textListTail);
    if (text) {
      SetTextStyle(text, contents.style ? contents.style : editor->currentTextStyle, 7, editor->textStyles);
      InternTextString(contents.text, text, editor->stringPool);
      text->stored.objectIndex = 0;
      // A field at left 40 puts its text at 41. EditorTextClick reopens a label one unit to the
      // left, so an unchanged label returns to its place.
      UpdateTextRecord(text, editor->stringPool, Point{contents.rect.top, int16_t(contents.rect.left + 1)}, nullptr);
    }
  }
  DisposeTextEntry(editor->textEntry);
  // A non-null textEntry means an open field, so it must not outlast the disposal.
  editor->textEntry = nullptr;
  return text;
}

}  // namespace

void CommitEditorTextEntry(FootprintEditorRecord* editor) {
  if (TextRecord* text = CloseEntryField(editor)) {
    text->stored.pinNode = kTextFreeDrawing;
    text->stored.layer = 1;
  }
}

void CommitFootprintTextEntry(FootprintEditorRecord* editor) {
  TextRecord* text = CloseEntryField(editor);
  if (!text) return;
  text->stored.pinNode = kTextRefDes;
  SetTextFlag(text, kTextNodeAttrib, true);
  // The reading direction and the stroke font the Text menu last chose.
  SetTextFlag(text, kTextDrawLeft, gLeftReadingDefault != 0);
  SetTextFlag(text, kTextVector, gVectorTextDefault != 0);
  // Clamping keeps the bit index below within 0 to 31: layer 5 sets bit 4.
  text->stored.layer = std::clamp<int16_t>(editor->currentLayer, 1, 32);
  BitSet(editor->textLayerSet, text->stored.layer - 1);
}

void DrawEditorTextCaret(FootprintEditorRecord* editor, TextRecord* text, const unsigned char*) {
  if (!editor || !text) return;
  SetTextFlag(text, kEditorTextCurrentBit, true);
  SetTextFlag(text, kTextNotVisible, false);
  editor->caretShown = editor->caretShown ? 0 : 1;
  if (!editor->window || !IsValidWindow(editor->window)) return;
  GrafPtr saved = GetPort();
  FocusEditor(editor);
  PenState pen;
  GetPenState(&pen);
  PenNormal();
  PenSize(1, 1);
  // In XOR a second call removes the box the first one drew, provided the text's bounds have not
  // changed in between.
  PenMode(patXor);
  Rect box = text->stored.bounds;
  FrameRect(&box);
  SetPenState(&pen);
  SetPort(saved);
}
