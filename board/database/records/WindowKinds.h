// The kinds of the board programs' windows, and of the targets that creation,
// texts, the scrap and undo work on: the window kind names whose document an
// operation means. Kinds with a meaning to the platform itself (any window,
// modeless dialogs) are platform/ui/Windows.h's; programs number theirs from 100.
//
//   if (GetWindowKind(front) == kDesignWindowKind) ...
//   CreateByTool(&start, &end, kFootprintWindowKind, false, true, false, true);
//
// Unscoped on purpose: window kinds are passed and stored as 16-bit words.
#pragma once

#include <cstdint>

enum WindowKind : int16_t {
  kFreeMemoryWindowKind = 262,  // the free-memory window the menus name; no program makes one
  kDesignWindowKind = 264,      // a design window; its document the design
  kFootprintWindowKind = 265,   // the footprint editor
  // No window: the internal footprint, the footprint generators' working
  // buffer (the footprint of library channel INT).
  kInternalFootprintKind = 266,
};
