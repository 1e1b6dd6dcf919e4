// The texts of pads and devices: a pad carries a pin-number text (flag
// NODEATTRIB set) and a pin-name text (flag clear), both tied to the pad by
// the owning object's number (objectIndex) and the pad's pin index (pinNode);
// free pin indices; showing and hiding texts by class; reference-designator
// texts kept in step with their objects; the edit of one text's string.
//
//   AddPadNumberText(&pad, pad.pinIndex, nullptr, nullptr, number, name, 0, 1,
//                    objectNumber, kDesignWindowKind);  // a new pad's two texts
//
// Texts belong to an owner chosen by window kind: 264 the current design,
// 265 the footprint editor, 266 the footprint generators' working buffer.
// The owners other than the design come with their windows and are reached
// through gTextOwners (BoardEditingHooks.h).
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "board/database/records/TextRecord.h"
#include "board/database/records/WindowKinds.h"
#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/Types.h"

// The running pad number of the footprint generators: incremented before each
// numbered pad is made; a design object or a new internal footprint starts
// again from 0, the footprint editor carries it over between creations. The
// Device Pin Attributes dialog's "Set Next Pin # Defaults" sets it and the
// prefix from a typed pin number (A12 gives the prefix A and 12, so the next
// generated pad is A13).
extern int16_t gPadNumberCounter;
// Put in front of generated pad numbers in the footprint editor (at most 17
// characters); empty elsewhere.
extern Str255 gPadNumberPrefix;

// What texts of an owner are kept in.
struct TextOwner {
  TextRecord** head = nullptr;
  TextRecord** tail = nullptr;
  StringPool pool = 0;
  TextStyleList styles = nullptr;
  TextStyle* style = nullptr;   // the owner's current text style
  uint8_t* layerSet = nullptr;  // 4 bytes: layers that hold text
  uint8_t* visibleLayers = nullptr;
  Handle elements = 0;  // the footprint editor's current symbol, 0 otherwise
  int16_t elementCount = 0;
  bool isDesign = false;
};
// The owner of a window kind; false when there is none (no design, or the
// window of that kind is not open). Kind 264 is answered here; the chain
// gTextOwners answers the others; none when no entry does.
bool GetTextOwner(int16_t windowKind, TextOwner* owner);

// The placement of new pad texts: offsets (h, v) from the top-left corner of
// the pad's bounds to the top-right corner of the text. New texts take the
// fourth entry; the footprint editor remembers a moved text in the second.
extern Point gPinNumberTextOffsets[4];
extern Point gPinNameTextOffsets[4];
// Both tables as the program starts with them.
void InitPadTextPlacement();

// Creates, updates or removes a pad's two texts in the owner of the window
// kind (see the source for the rules); shown texts on visible layers are
// drawn when the owner has a window.
void AddPadNumberText(const DesignElement* element, int16_t pinIndex, TextRecord* numberText, TextRecord* nameText,
                      ConstStringPtr number, ConstStringPtr name, uint8_t showNumber, uint8_t showName,
                      int16_t objectNumber, int16_t windowKind);
// One text of a pad: when it exists its flags, bounds and layer go into the
// template; a pin-number text gets NODEATTRIB; NOTVISIBLE follows the show
// flag; an existing text with an empty string is deleted, a new one appended
// for a string that is not empty; the text takes the template's fields, the
// style and the string. *text becomes the text or none; *exists whether it
// existed before.
void SetPadText(ConstStringPtr string, bool isPinName, bool shown, bool* exists, const TextRecord& templ,
                const TextOwner& owner, TextRecord** text);
// A hidden pin-number text for the pad (string: its pin index in decimal),
// placed as new pad texts are.
TextRecord* MakePinNumberText(const TextOwner& owner, int16_t objectNumber, const DesignElement* element);
// The Device Pin Attributes command on one pad of an object of the design
// (window kind 264): the pad's texts are read (a missing pin-number text is
// made, and a pad without pin index gets the next free one), the dialog of
// gBoardEditingHooks.editPinAttributes (the pin dialog) edits them and AddPadNumberText applies the answer.
// True when the pad's texts changed (a record made, or the dialog's answer
// applied); a design is marked changed here, a footprint editor by its caller.
bool RepairPinNumberText(Handle object, int32_t elementIndex, int16_t windowKind);

// The answers of the Device Pin Attributes dialog (129,
// gBoardEditingHooks.editPinAttributes).
struct PinAttributes {
  Str255 number;
  Str255 name;
  uint8_t showNumber;
  uint8_t showName;
  Handle object;       // the device whose pins the number must not repeat (0: the editor's)
  int16_t windowKind;  // 264 design, 265 footprint editor
};

// The smallest pin index from 1 up that no pad element of the object uses.
int16_t NextFreePinIndex(Handle object);
// The pin-number text (FindNodeText) or pin-name text (FindNodeLabel) of a
// pad in a text list: 1 with its string, else 0 and the empty string.
uint8_t FindNodeText(TextRecord* texts, StringPool pool, int16_t objectNumber, int16_t pinIndex, unsigned char* string);
uint8_t FindNodeLabel(TextRecord* texts, StringPool pool, int16_t objectNumber, int16_t pinIndex,
                      unsigned char* string);
// The text itself (null when there is none).
TextRecord* FindPadText(TextRecord* texts, int16_t objectNumber, int16_t pinIndex, bool number);

// A pin name as the pin-name dialog checks it: 0 accepted, 1 in use (another
// pin text of the same object reads the same, trimmed and upper-cased), 2
// illegal (empty, or a character that is not a letter or a digit). Without
// an object the footprint editor's texts of object 0 are compared.
enum : int16_t { kPinNameAccepted = 0, kPinNameInUse = 1, kPinNameIllegal = 2 };
int16_t ValidatePinName(Handle object, ConstStringPtr name);

// In the footprint editor: the offset of a moved pad text (its bottom-right
// corner minus its pad's point) becomes the second entry of its table.
void RememberPadTextOffset(const TextRecord* text);

// NOTVISIBLE := !show; with draw the text is drawn (a hidden one in the
// background colour, which erases it).
void SetTextShown(bool show, bool draw, TextRecord* text, StringPool pool);

// The edit of a text's string and layer (dialog 525, through
// gBoardEditingHooks.editLabelText) with the text's length limit: pin texts 17, reference
// texts 17 (250 with NODEATTRIB), free texts 250, attribute and name texts
// 17, object names upper-cased; net-name and footprint texts are not edited.
// 1 when the string or the layer changed.
uint8_t EditTextString(TextRecord* text, StringPool pool);
int16_t TextStringLimit(const TextRecord* text);

// The footprint editor's text layer set from its texts (texts outside 1..32
// go to layer 1); the design's is RebuildTextLayerSet (DesignServices.h).
uint32_t RebuildEditorTextLayerSet();
