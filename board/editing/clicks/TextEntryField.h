// The text tool's entry field: a one-line field in the design area, in a
// text style, that grows as characters are typed; committing it makes a
// free text of the design (CloseTextEntry). The design window keeps it in
// the design's textEntry; the field carries its own operations, which the
// other rooms reach through state/TextEntry.h.
//
//   edit->textEntry = OpenTextEntry(design, design->defaultStyle, point, nullptr);
#pragma once

#include "board/database/records/DesignRecord.h"
#include "kit/TextStyle.h"
#include "platform/core/Types.h"

// A field with its top-left corner at the point, one line high, as wide as
// its text (or one "_") and 3 units more; none when memory ran out.
void* OpenTextEntry(DesignRecord* design, TextStyle* style, Point topLeft, const unsigned char* text);
Rect TextEntryRect(void* field);
// A click in the field places the caret: the field is a line typed at its
// end, so the click only makes it active.
void TextEntryClick(void* field, Point point);
// The field takes the masked parts (1 font, 2 size, 4 face) of the style
// and is refitted to its text; its old and new areas are redrawn.
void RestyleTextEntry(void* field, const TextStyle* style, int32_t mask);
// Replaces the field's text (a length-prefixed string) and refits the field.
void SetTextEntryText(void* field, const unsigned char* text);
// The text typed so far.
void GetTextEntryText(void* field, unsigned char* text);
