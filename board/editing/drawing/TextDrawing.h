// Drawing of text records (with the platform's fonts or the program's stroke
// font), their quarter-turn rotation, the optimisation of an owner's string
// pool and text order, the purge of surplus texts, and the text styles of
// text lists that the files' own bookkeeping (board/database/records/DesignServices.h)
// does not already give.
//
// The records, their strings and bounds are board/database/records/TextRecord.h's.
#pragma once

#include <cstdint>

#include "board/database/records/TextRecord.h"
#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/Types.h"

// Draws the text in the current port with the pen colour set by the caller.
// Unless forced, a text in a design window is drawn only while the design's
// zoom scale is at least the defaults' minimum text scale. A hidden text is
// drawn in the background colour of the last fetched layer style.
void DrawTextRecord(const TextRecord* text, StringPool pool, uint8_t forced);
// The stroke-font drawing of a text: rotation 0, 90, 180 or 270, mirrored.
// Each glyph starts where the previous one ended along the writing direction.
void DrawStrokeText(StringPool pool, const TextRecord* text, int16_t rotation, bool mirrored);
// Whether texts are drawn at the zoom scale of the current port's window.
bool TextsShownAtWindowScale();

// Invalidates the text's bounds in the front window unless it is hidden.
void InvalidateTextBounds(const TextRecord* text);
// Erases the text, turns it by -90 degrees about its bounds' centre, redraws
// it. Nothing for a hidden text.
void RotateTextQuarterTurn(TextRecord* text, StringPool pool);

// The texts of an owner as the optimisation and the purge work on them: the
// current design's (264), or the footprint editor's (265), which the editor
// gives through gBoardEditingHooks.editorTextList (none: nothing is done for it).
struct DesignRecord;
struct TextListOwner {
  TextRecord** head = nullptr;
  TextRecord** tail = nullptr;
  StringPool* pool = nullptr;
  Handle objects = 0;                // the first object; the list goes on through `next`
  DesignRecord* design = nullptr;    // the design, none for the footprint editor
  int32_t* serialCounter = nullptr;  // set to the new pool's fill count
  uint8_t* flags = nullptr;          // its packingBit cleared by the optimisation
  int32_t packingBit = 0;
  int16_t currentLayer = 0;  // the window's current layer
};
// The owner of a window kind: the current design (264) or the footprint
// editor (265); false when the window has none.
bool TextListOwnerOf(int16_t windowKind, TextListOwner* owner);

// Rebuilds the owner's string pool (window kind 264: the current design) with
// its texts ordered by string length, longest first. Nothing when the new pool
// cannot be made.
void OptimizeTextRecords(int16_t windowKind);
// The same for any owner's texts, without the status note (a footprint being
// converted has no window).
void OptimizeTextList(const TextListOwner& owner);
// Removes duplicate pin texts, empty texts and "\L" reference texts; for a
// design (264) the user is asked first whether duplicates go. Returns the
// number removed. The footprint editor (265) always removes duplicates.
int32_t PurgeSurplusText(int16_t windowKind);

// ---- Text styles of text lists ----------------------------------------------------------
// The program's default text style (standard style 0), made at start-up, and
// the second default record made beside it.
extern TextStyle* gDefaultTextStyle;
extern TextStyle* gDefaultFontStyle;
void InitDefaultTextStyle();
// The text's style becomes its present style (or the default) with the
// masked parts (1 font, 2 size, 4 face) of source, as a node of the list.
void SetTextStyle(TextRecord* text, TextStyle* source, int32_t mask, TextStyleList list);
