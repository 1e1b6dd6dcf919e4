/*
 * Keeps the placement buffer, the menu's check mark and the palettes in step with the open
 * library's current entry. A selection empties the buffer, moves mark and ordinal, then reads the
 * entry and its bounds. Switching the library view shares the palette refresh.
 */
#include "schematic/editor/editing/CurrentLibrarySymbol.h"

#include <algorithm>

#include "platform/core/Memory.h"
#include "platform/ui/Menus.h"
#include "platform/ui/Windows.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/libraries/SymbolLibraryMenus.h"
#include "schematic/editor/windows/SheetWindows.h"

bool gLibraryView = false;
uint32_t gPlacementSymbolSerial = 0;

// The palettes of the sheet windows show the current symbol: they draw again.
void RefreshSymbolPreview() {
  for (WindowRef window = FindWindowOfKind(nullptr, kSheetWindowKind, kFindHiddenWindows); window;
       window = FindWindowOfKind(window, kSheetWindowKind, kFindHiddenWindows)) {
    for (WindowRef pane : GetChildWindows(window))
      if (GetWindowKind(pane) == kSheetPaletteKind) InvalWindowPane(pane, kMainPane);
  }
}

void SetLibraryView(bool on) {
  if (gLibraryView == on) return;
  gLibraryView = on;
  RefreshSymbolPreview();
}

bool SelectLibrarySymbol(int16_t n) {
  // The initializer runs on the first call only, so the buffer's release at exit is registered
  // once.
  static const bool registered = (ReleaseAtExit([] { DisposeLibrarySymbol(&gPlacementSymbol); }), true);
  (void)registered;
  SymbolLibrary& library = gOpenSymbolLibrary;
  DisposeLibrarySymbol(&gPlacementSymbol);
  // Counted before the early returns, since emptying the buffer also outdates what was made from
  // it.
  ++gPlacementSymbolSerial;
  if (!library.open || library.entries.empty()) return true;
  const int16_t count = int16_t(library.entries.size());
  const int16_t old = library.currentOrdinal;
  // With 5 entries, 9 gives 5; 0 gives the current ordinal.
  const int16_t entry = n < 1 ? old : std::min(n, count);
  if (entry < 1) return true;
  if (MenuRef menu = GetMenuHandle(kLibrarySymbolMenuId)) {
    // Unchecked first, so choosing the current entry again leaves it checked.
    if (old >= 1 && old <= count) CheckMenuItem(menu, old, false);
    CheckMenuItem(menu, entry, true);
  }
  // Set before the read: after a failure, ordinal and mark stay on the new entry.
  library.currentOrdinal = entry;
  OSErr err = ReadLibrarySymbol(library, entry, &gPlacementSymbol);
  if (err == noErr) ComputeSymbolBounds(&gPlacementSymbol);
  RefreshSymbolPreview();
  if (err != noErr) {
    DisposeLibrarySymbol(&gPlacementSymbol);
    // What is wrong lies in the library's file: the message names it.
    if (err == kErrNoMemory)
      ReportSchematicError(err);
    else
      ReportSchematicFileError(err, library.spec, "read");
    return false;
  }
  return true;
}
