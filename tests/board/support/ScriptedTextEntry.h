// A text-entry field for tests: it holds what the test says was typed (in
// no style of its own, at the test's rectangle) and counts its disposals.
// It carries its operations as every field does (board/editing/state/TextEntry.h).
//
//   ScriptedTextEntry field("NOTE", Rect{200, 100, 230, 300});
//   EditState(design)->textEntry = &field;
//   CloseTextEntry(design);             // field.disposed == 1
#pragma once

#include <string>

#include "board/editing/state/TextEntry.h"
#include "platform/core/Strings.h"

struct ScriptedTextEntry {
  explicit ScriptedTextEntry(std::string typed = "", Rect at = Rect{}) : text(std::move(typed)), rect(at) {}

  TextEntryHead head{&kOps};  // first, as in every field
  std::string text;
  Rect rect;
  int disposed = 0;

 private:
  static ScriptedTextEntry* Of(void* field) { return static_cast<ScriptedTextEntry*>(field); }
  static bool Contents(void* field, TextEntryContents* contents) {
    StringToPStr(Of(field)->text, contents->text);
    contents->style = nullptr;
    contents->rect = Of(field)->rect;
    return true;
  }
  static void Dispose(void* field) { ++Of(field)->disposed; }
  static inline const TextEntryOps kOps = {[](void*) {}, [](void*, bool) {}, [](void*, int16_t) {},
                                           [](void*) {}, Contents,           Dispose};
};
