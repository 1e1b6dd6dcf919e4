// The text styles of a sheet: the list's bookkeeping before a save (unused
// styles dropped, the rest numbered in list order, the numbers a file's texts
// carry) and the size conversion of styles from files of the other byte order.
//
//   PurgeUnusedTextStyles(sheet->textStyles, sheet->firstText);
//   NumberTextStyles(sheet->textStyles);
//   ... write; a text's styleNumber is its style's value ...
#pragma once

#include <cstdint>

#include "kit/TextStyle.h"
#include "schematic/database/records/SheetRecords.h"

// Interns a copy of the program's standard style (the kit's default style;
// InternTextStyle puts a new copy at the front of the list) and gives it to
// every INTERFACE and SPICE text, and to a text that has no style; a text whose
// style is not a member of the list gets the list's matching style. Then every
// text moves to the first style of the list equal to its own in font, size and
// face, and the styles no text uses are removed and freed.
void PurgeUnusedTextStyles(TextStyleList list, SheetText* texts);
// NumberTextStyles and FindTextStyleByNumber are the kit's (kit/TextStyle.h).
// A style read from a file of the other byte order: its point size s becomes
// 7 for 9, 8 for 10, 10 for 12, 12 for 14, 14 for 18, else floor(0.75 s + 0.5);
// with markReplaced the style is marked as having a replaced font.
void InitTextStyleRecord(TextStyle* style, bool markReplaced);
