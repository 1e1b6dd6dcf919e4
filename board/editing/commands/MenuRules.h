// The adjust rules of the Edit, Text and Layout menus: for every item the
// text it is given, whether it is enabled and whether it carries a check
// mark, from the front window (D a design window, E the footprint editor),
// the current design's selection, its settings and the program-wide values.
#pragma once

#include <cstdint>

struct MenuAdjustRecord;

void AdjustEditMenu(int16_t kind, MenuAdjustRecord* record, bool document);
void AdjustTextMenu(int16_t kind, MenuAdjustRecord* record, bool document);
void AdjustLayoutMenu(int16_t kind, MenuAdjustRecord* record, bool document);

// The item of the Size submenu that stands for a text size (2414..2421 for
// 70, 80, 90, 100, 120, 140, 180, 240), 0 for any other size.
uint16_t TextSizeItem(int16_t size);

// Registers the three routines and what the Text menu reflects (the selected
// text, the text being typed).
void InstallMenuRules();
