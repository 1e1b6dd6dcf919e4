// The text tool's entry field as every room of the editing code sees it: an
// object that carries its own operations, handed down with it by the text
// tool that opened it (clicks/TextEntryField.h), so that the drawing code
// below the tool draws it, the window above it feeds it keys, and the
// footprint editor does the same with its own field, without knowing the tool.
// A design's (and the footprint editor's) textEntry is such a field or none.
//
//   DrawTextEntry(edit->textEntry);       // nothing for none
//   TextEntryContents contents;
//   if (ReadTextEntry(edit->textEntry, &contents)) ...
//   DisposeTextEntry(edit->textEntry);
#pragma once

#include <cstdint>

#include "kit/TextStyle.h"
#include "platform/core/Types.h"

// What the field holds, as the window reads it.
struct TextEntryContents {
  Str255 text;
  TextStyle* style;  // none: the design's default style
  Rect rect;         // where the field lies (board units)
};

// The operations of a field; every field begins with a pointer to its own.
struct TextEntryOps {
  void (*idle)(void* field);
  void (*activate)(void* field, bool active);
  void (*key)(void* field, int16_t key);
  void (*draw)(void* field);
  // False: no text.
  bool (*contents)(void* field, TextEntryContents* contents);
  void (*dispose)(void* field);
};
struct TextEntryHead {
  const TextEntryOps* ops;
};

inline const TextEntryOps* TextEntryOpsOf(void* field) {
  return field ? static_cast<const TextEntryHead*>(field)->ops : nullptr;
}
inline void TextEntryIdle(void* field) {
  if (const TextEntryOps* ops = TextEntryOpsOf(field)) ops->idle(field);
}
inline void TextEntryActivate(void* field, bool active) {
  if (const TextEntryOps* ops = TextEntryOpsOf(field)) ops->activate(field, active);
}
inline void TextEntryKey(void* field, int16_t key) {
  if (const TextEntryOps* ops = TextEntryOpsOf(field)) ops->key(field, key);
}
inline void DrawTextEntry(void* field) {
  if (const TextEntryOps* ops = TextEntryOpsOf(field)) ops->draw(field);
}
inline bool ReadTextEntry(void* field, TextEntryContents* contents) {
  const TextEntryOps* ops = TextEntryOpsOf(field);
  return ops && ops->contents(field, contents);
}
inline void DisposeTextEntry(void* field) {
  if (const TextEntryOps* ops = TextEntryOpsOf(field)) ops->dispose(field);
}
