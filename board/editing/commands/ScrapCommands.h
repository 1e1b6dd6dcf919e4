// The Edit menu's scrap commands in a design window: Cut (2302), Delete
// (2305), Copy > "To Internal" (2351) and "To External" (2352), Paste >
// "Normal" (2321), "W/O Layer Remaping" (2322) and "As Board Outline"
// (2323). Copy and Cut empty the system clipboard and remember its change
// count; Paste runs only while the clipboard has not changed since (another
// program's data is not the board editor's to paste). Cut with Shift and
// Copy "To External" put the selection on the clipboard as a picture.
#pragma once

#include <cstdint>

enum : uint16_t {
  kEditCutCommand = 2302,
  kEditDeleteCommand = 2305,
  kPasteNormalCommand = 2321,
  kPasteWithoutRemapCommand = 2322,
  kPasteAsOutlineCommand = 2323,
  kCopyInternalCommand = 2351,
  kCopyExternalCommand = 2352,
  kPasteSubmenu = 2306,
};

// The clipboard's change count remembered at the last Copy or Cut.
extern int32_t gRememberedScrapCount;
// Whether another program has changed the clipboard since the last Copy or
// Cut (the Edit menu then offers "Paste External Data").
bool ClipboardChangedElsewhere();

// With the text tool these commands work on its entry field instead: Cut,
// Copy and Delete take its line, Paste adds the clipboard's text.
// 1 when the id is one of the commands above (whatever it did), else 0.
// shiftDown and ctrlDown: the keys held with the command. cutCopies: Cut
// copies the selection as Cut would take it and leaves it in the design (a
// program that can neither paste nor undo must not take anything away).
uint8_t DoScrapCommand(int16_t windowKind, uint16_t id, bool shiftDown, bool ctrlDown, bool cutCopies = false);
