// Services on a design's data that its files rely on: the text-style
// bookkeeping done before a save and after a read, and the text layer set.
// The master-reference table with its stored form is MasterReferenceTable.h's.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/MasterReferenceTable.h"
#include "board/database/records/TextRecord.h"
#include "kit/DataStream.h"
#include "kit/ElementArray.h"
#include "kit/TextStyle.h"

// ---- Text styles --------------------------------------------------------------------
// The point-size conversion of a style read from a file of the other byte
// order: 9 -> 7, 10 -> 8, 12 -> 10, 14 -> 12, 18 -> 14, any other size s ->
// s x 0.75 + 0.5 rounded down (0 stays 0); with mark, flag bit 3 is set.
// Returns 0 (it serves as a walk procedure; the value is not used).
int32_t ConvertForeignTextSize(intptr_t unused, TextStyle* style, bool mark);
// Number fields (the styles' value) become the count of texts using each
// style; the most used style (the first on a tie) moves to the front.
void CountTextStyleUse(TextStyleList list, TextRecord* texts);
// NumberTextStyles and FindTextStyleByNumber are the kit's (kit/TextStyle.h).
// Adds a copy of the program's standard style to the list; gives a text
// whose style is not in the list (none, or a style of its own) the list's
// style that matches it, added when there is none; points texts at the first
// of styles that match in font, size and face; then removes every style that
// no text uses. Afterwards every text's style is a style of the list.
void MergeTextStyles(TextStyleList list, TextRecord* texts);

// ---- Layer sets ---------------------------------------------------------------------
// On the current design: texts on a layer outside 1..32 go to layer 1, the
// design's text layer set becomes the set of its texts' layers, and texts of
// type -5 (net names) get flag bit 2.
void RebuildTextLayerSet();

// ---- Pads -----------------------------------------------------------------------------
inline constexpr const char kPadIdMessage[] =
    "The ID of the pad has been modified becausethe requested size is larger than the "
    "specifiedOD.";
// The hole is made smaller when the pad cannot hold it with the ring: when
// hole + ring exceeds the pad's size, the hole becomes size - 2 x ring (at
// least 0) and the alert says so. True when the hole was changed.
bool WarnPadIdModified(int16_t padSize, int16_t* hole, int16_t ring);
