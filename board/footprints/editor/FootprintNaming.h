// The footprint's two special texts and its label texts in the editor: the
// label placeholder ("\L", where a placed device's label goes) and the name
// text (the footprint's name), which the name and label tools (tool modes 11
// and 12) create when missing, let the user drag into place and blink while
// their tool is active; and the value and attributes texts of the
// "Misc. Attributes" dialog (Edit > "Footprint Labels...").
//
//   case kEditorNameMode:   // the editor's idle pass
//     AssignFootprintName(editor, &message, editor->stringPool, 0);
//   ...
//   NameLabelToolClick(editor, message);  // a click in mode 11 or 12
#pragma once

#include "board/footprints/editor/FootprintEditorRecord.h"

// Where the two texts were last placed, and the tick of the caret's last step.
extern Point gLabelTextPosition;
extern Point gNameTextPosition;
extern uint32_t gCaretBlinkTick;

// The name the name tool asks for is cut to this many characters by the
// dialog, and an assigned name to the longer limit when stored.
constexpr int16_t kFootprintNameDialogLimit = 17;
constexpr int16_t kFootprintNameLimit = 25;

// The union of the footprint's element bounds (kEmptyBounds without elements).
Rect FootprintElementsBounds(const FootprintEditorRecord* editor);
// The special text gets object index 1, the editor's current style and its
// bounds from its string (its top-left corner kept).
void PrepareSpecialText(FootprintEditorRecord* editor, TextRecord* text);
// Finds the label placeholder and the name text again, or makes them.
void EnsureFootprintLabelTexts(FootprintEditorRecord* editor);
// The idle step of the name tool (which 0) and the label tool (which 1).
void AssignFootprintName(FootprintEditorRecord* editor, const WindowMessage* message, StringPool pool, int16_t which);
// A click of the name or label tool: its text follows the mouse until the
// button goes up and stays there.
void NameLabelToolClick(FootprintEditorRecord* editor, const WindowMessage* message);
// The footprint's class ID, electric-device flag and value and attributes
// texts through the "Misc. Attributes" dialog.
void EditFootprintText(FootprintEditorRecord* editor);
