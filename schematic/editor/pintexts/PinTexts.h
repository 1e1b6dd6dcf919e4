// The texts that belong to pins and to their owner: a pin's number and label,
// the next free pin number and where a new pin text goes, the offsets learned
// from a pin text moved by hand, the attribute texts of a placed component or
// of the symbol being edited (device name, designator, value, class ID, user,
// Spice and interface texts), a net symbol's settings, and Hide/Show text.
//
// The same code serves a sheet window and the symbol editor: the caller
// describes where the texts live in a PinTextContext (the sheet's lists and the
// component, or the editor's lists with owner id 0) and what marking modified,
// deselecting and redrawing mean for its window:
//
//   PinTextContext context = ...;          // the sheet's or the symbol editor's
//   if (EditSymbolPinTexts(context, pin)) ...;   // changed
//   EditComponentTexts(context);                 // dialog 1005 or 1006
//   HideShowTexts(context);                      // Text > Hide/Show text...
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/Types.h"
#include "platform/ui/Windows.h"
#include "schematic/database/library/SymbolLibrary.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/editor/dialogs/PartDialogs.h"

// A symbol's pins are numbered 1 to kMaxSymbolPinNumber (the editor's set of
// used numbers); their texts are owned by those numbers.

// Makes the text a free text of the symbol: owner -1 with the plain flag,
// no attribute mark.
void MakeFreeSymbolText(SheetText* text);

struct PinTextContext {
  int16_t windowKind = 101;  // 101 a sheet window, 102 the symbol editor
  SheetText** firstText = nullptr;
  SheetText** lastText = nullptr;
  StringPool namePool = 0;
  TextStyleList styles = 0;
  TextStyle* currentStyle = nullptr;     // style of new texts (interned into styles)
  int16_t ownerId = 0;                   // the component's id; 0 for the symbol
  SheetComponent* component = nullptr;   // none: the symbol being edited
  SheetElement* firstElement = nullptr;  // the component's or the symbol's elements
  // The symbol editor's switches for new pins' texts (its flags 3 and 4),
  // its class ID and flag word; none on a sheet.
  bool* newNumbersVisible = nullptr;
  bool* newLabelsVisible = nullptr;
  int32_t* symbolClass = nullptr;
  uint16_t* symbolFlags = nullptr;
  // Sheets only: the components (Show names gives them name texts) and
  // whether the sheet belongs to a project.
  SheetComponent* firstComponent = nullptr;

  // What the window does: marks its document modified (dropUndo: the undo
  // record goes); takes a text's selection away (counters and hilite follow);
  // redraws a document rectangle; hides or shows the selection hilite.
  std::function<void(bool dropUndo)> markModified;
  std::function<void(SheetText* text)> deselectText;
  std::function<void(const Rect& rect)> invalidate;
  std::function<void(bool show)> showHilite;
  // The selection's hilite follows the selected texts' new rectangles (none:
  // the window draws its selection from the texts themselves).
  std::function<void()> refreshHilite;
  // Hide/Show's scopes: whether a text is selected, whether the component of
  // an owner id is selected; and whether any text or device is.
  std::function<bool(const SheetText* text)> textSelected;
  std::function<bool(int16_t ownerId)> ownerSelected;
  bool textsSelected = false;
  bool devicesSelected = false;
  // Sheets: called after OK stored a component's name, flags and class
  // (the project's record of the component follows there).
  std::function<void(SheetComponent* component)> componentStored;
};

// ---- Pins ----------------------------------------------------------------------------------

// 1 left, 2 down, 3 right, 4 up: from the pin's connection end (its first
// point) towards its second point.
int16_t SymbolPinDirection(const SheetElement* pin);
// The pin's number text (textFlag 0x0040 set) or label text of the owner.
SheetText* FindPinText(const PinTextContext& context, int16_t pinNumber, bool numberText);

// The candidate trimmed and upper-cased: empty or holding anything but letters
// and digits is illegal; in use when another pin's number text of the owner
// (not pin pinNumber's) reads the same.
PinNumberCheck FindSymbolPinConflict(const PinTextContext& context, int16_t pinNumber, std::string_view candidate);
// "1", "2", ...: the first that FindSymbolPinConflict finds free (for a pin
// that has no number text yet).
std::string NextFreeSymbolPinNumber(const PinTextContext& context);
// The text's rectangle computed and placed by the pin's direction: one corner
// at the connection end plus the learned offset of the direction and kind.
// A label of a vertical pin is turned by 90 first.
void PlaceSymbolPinText(SheetText* text, StringPool pool, Point connection, int16_t direction, bool isNumber);
// The offset (vertical, horizontal) the preferences give, or the default.
Point PinTextOffsetFor(int16_t direction, bool isNumber);

// A pin made in a row: a visible number text with the next free number,
// placed by the pin's direction. None when memory is short or the pin is
// numbered outside 1 to 128.
SheetText* AddNextPinNumberText(PinTextContext& context, SheetElement* pin);

// Dialog 1001 on the pin's number and label texts; on OK the texts are made,
// changed or deleted and the owner marked modified. True when OK was chosen.
// A pin numbered outside 1 to 128 owns no texts: nothing happens (false).
bool EditSymbolPinTexts(PinTextContext& context, SheetElement* pin);

// A pin text moved alone: a text whose pin is gone becomes free text; else,
// with Ctrl held, its offset from the pin (when within 63) becomes the
// learned offset of its direction and kind.
void TrackPinText(PinTextContext& context, SheetText* text);

// ---- Owner texts ---------------------------------------------------------------------------

// Dialog 1005 for a component, 1006 for the symbol (context.component none).
// True when OK was chosen (texts, name, flags and class stored).
bool EditComponentTexts(PinTextContext& context);

// Dialog 1029 on a net symbol's settings: "Show name when placed" and its
// simulation output (shown, not changed). True on OK, with showNetName stored.
bool EditNetSymbolSettings(bool* showNetName, int16_t* simulationOutput);

// ---- The Text menu on selected texts ---------------------------------------------------------

// The Text menu's attribute (mask 1 font, 2 size, 4 face, 8 toggled faces,
// taken from style) given to every selected text whose style it changes:
// each is redrawn in a style of the owner's list and measured again with its
// anchor kept, the selection hilite hidden meanwhile, and the owner marked
// modified when any text changed. False when no text is selected (the
// attribute is then not the selection's).
bool RestyleSelectedTexts(PinTextContext& context, const TextStyle* style, int32_t mask);

// ---- Hide/Show text (1012) -----------------------------------------------------------------

enum : int32_t { kHideShowTextDialogId = 1012 };
enum : int16_t { kHideShowCancelled = 2, kHideTexts = 10, kShowTexts = 11 };
enum : int16_t { kScopeAllText = 7, kScopeSelectedText = 8, kScopeSelectedDevices = 9 };

struct HideShowRecord {
  int16_t windowKind = 101;
  int16_t action = kHideShowCancelled;  // out
  int16_t scope = kScopeAllText;        // in and out
  bool textsSelected = false;
  bool devicesSelected = false;
  bool kinds[6] = {};  // items 1 to 6: names, designators, pin numbers, node labels, values, user attributes
};
// The dialog; the action says which button ended it.
void RunHideShowDialog(HideShowRecord& record);
// The switch (0 to 5) a text stands for, or -1 for texts Hide/Show leaves alone.
int16_t HideShowKindOf(const SheetText* text);
// Text > Hide/Show text...: True when anything changed.
bool HideShowTexts(PinTextContext& context);
