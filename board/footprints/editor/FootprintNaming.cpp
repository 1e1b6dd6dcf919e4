/*
 * Looks after two pairs of texts in a footprint editor's text list: the special texts (label
 * placeholder and name) and the value and attributes texts, which are found again by kind and
 * flags. AssignFootprintName, the idle step, has EnsureFootprintLabelTexts find or make the
 * special texts, asks for an unassigned name and draws the caret; NameLabelToolClick drags a text
 * that step made ready. EditFootprintText copies the other pair into a dialog record, and
 * StoreLabelText writes the answer back. Strings are interned and styled before bounds are
 * computed, and placing comes last. The remembered positions and the blink stamp are globals, not
 * kept per editor.
 */
#include "board/footprints/editor/FootprintNaming.h"

#include <algorithm>
#include <cstring>

#include "board/database/records/DesignRecords.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/footprints/editor/EditorTextEntry.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/dialogs/NetDeviceDialogs.h"
#include "kit/BitStrings.h"
#include "platform/core/Strings.h"
#include "platform/core/Ticks.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Events.h"

Point gLabelTextPosition = {0, 0};
Point gNameTextPosition = {0, 0};
uint32_t gCaretBlinkTick = 0;

namespace {

constexpr Point kNoBoundsPosition{1000, 1000};
constexpr uint32_t kCaretTicks = 10;

// Point takes v before h, so the top comes first; the Point braces below keep that order.
Point TopLeft(const Rect& r) { return Point{r.top, r.left}; }

// Shifts the bounds by the distance between the two corners, so the size stays: a text at top 100,
// left 200 sent to 140, 190 moves by h -10 and v +40. OffsetRect takes h first, unlike Point.
void MoveTextTo(TextRecord* text, Point topLeft) {
  Rect& b = text->stored.bounds;
  OffsetRect(&b, int16_t(topLeft.h - b.left), int16_t(topLeft.v - b.top));
}

int16_t TextHeight(const TextRecord* text) { return int16_t(text->stored.bounds.bottom - text->stored.bounds.top); }

// Changes the current port, so the callers here save it beforehand and restore it afterwards.
void FocusEditor(FootprintEditorRecord* editor) {
  SetWindowPane(editor->window, kMainPane);
  SetPortWindowPort(editor->window);
}

bool HasWindow(const FootprintEditorRecord* editor) { return editor->window && IsValidWindow(editor->window); }

void InvalidateText(FootprintEditorRecord* editor, const TextRecord* text, int16_t margin) {
  if (!HasWindow(editor) || !text) return;
  GrafPtr saved = GetPort();
  FocusEditor(editor);
  // A copy is widened, so the text's own bounds stay as they are. A negative inset grows the
  // rectangle: margin 10 turns 100..140 into 90..150.
  Rect r = text->stored.bounds;
  InsetRect(&r, int16_t(-margin), int16_t(-margin));
  InvalWindowRect(editor->window, &r);
  SetPort(saved);
}

// A new special text at the left edge of the footprint object's bounds, its
// own height plus 4 below their bottom (at 1000, 1000 without bounds).
void PlaceBelowObject(FootprintEditorRecord* editor, TextRecord* text) {
  const Rect bounds = HandleAs<DesignObject>(editor->footprintObject)->bounds;
  if (EmptyRect(&bounds)) {
    MoveTextTo(text, kNoBoundsPosition);
    return;
  }
  MoveTextTo(text, Point{int16_t(bounds.bottom + TextHeight(text) + 4), bounds.left});
}

// The text gets its string, the editor's style and its bounds; a text found
// again goes to the remembered place, a new one of the kind below the object.
TextRecord* MakeSpecialText(FootprintEditorRecord* editor, TextRecord* found, int16_t kind, const unsigned char* string,
                            Point* remembered) {
  // The found text's own corner overwrites the remembered place, so a global left over from
  // another editor cannot move it.
  if (found) *remembered = TopLeft(found->stored.bounds);
  TextRecord* text = found ? found : NewTextRecord(&editor->textListHead, &editor->textListTail);
  if (!text) return nullptr;
  InternTextString(string, text, editor->stringPool);
  PrepareSpecialText(editor, text);
  if (found) {
    MoveTextTo(text, *remembered);
  } else {
    // The kind lets EnsureFootprintLabelTexts find this text later; the cleared flags leave it
    // visible and without kTextNodeAttrib, which that search rules out for a label.
    text->stored.pinNode = kind;
    std::memset(text->stored.flags, 0, sizeof text->stored.flags);
    PlaceBelowObject(editor, text);
  }
  return text;
}

bool HasObject(const FootprintEditorRecord* editor) { return editor && IsValidHandle(editor->footprintObject); }

void SetEditorName(FootprintEditorRecord* editor, const unsigned char* name) {
  // Byte 0 of a Pascal string is its length, so a name of 30 characters is stored as length 25
  // with its first 25 characters.
  const uint8_t length = std::min<uint8_t>(name[0], kFootprintNameLimit);
  editor->footprintName[0] = length;
  std::memcpy(editor->footprintName + 1, name + 1, length);
  if (HasWindow(editor)) SetWTitle(editor->window, Win1252ToUtf8(PStrToString(editor->footprintName)));
}

// The footprint's value (attributes clear) or attributes text.
TextRecord* FindLabelText(const FootprintEditorRecord* editor, bool attributes) {
  for (TextRecord* t = editor->textListHead; t; t = t->next)
    if (t->stored.pinNode == kTextAttribute && t->stored.objectIndex == 0 && TextFlag(t, kTextObjAttrib) == attributes)
      return t;
  return nullptr;
}

// Writes one of the two label texts from the dialog's answer.
void StoreLabelText(FootprintEditorRecord* editor, bool attributes, const unsigned char* string, bool visible) {
  TextRecord* text = FindLabelText(editor, attributes);
  // An emptied field deletes its text. The area is invalidated first, while the record still holds
  // the bounds.
  if (string[0] == 0) {
    if (text) {
      InvalidateText(editor, text, 1);
      DeleteTextRecord(text, &editor->textListHead, &editor->textListTail);
    }
    return;
  }
  const bool created = text == nullptr;
  if (created) {
    text = NewTextRecord(&editor->textListHead, &editor->textListTail);
    if (!text) return;
    text->stored.pinNode = kTextAttribute;
    std::memset(text->stored.flags, 0, sizeof text->stored.flags);
    SetTextFlag(text, kTextObjAttrib, attributes);
  }
  // Taken before ComputeTextBounds sets the bounds anew; an existing text goes back to this
  // corner, while a new one gets a place of its own.
  const Point corner = TopLeft(text->stored.bounds);
  InternTextString(string, text, editor->stringPool);
  SetTextFlag(text, kTextNotVisible, !visible);
  text->stored.objectIndex = 0;
  SetTextStyle(text, editor->currentTextStyle, 7, editor->textStyles);
  ComputeTextBounds(text, editor->stringPool);
  if (!created) {
    MoveTextTo(text, corner);
  } else {
    const Rect all = FootprintElementsBounds(editor);
    // With elements ending at bottom 300 and texts 40 high, a new value text starts at 304 and a
    // new attributes text at 344, so the two do not overlap.
    Point place = EmptyRect(&all) ? kNoBoundsPosition : Point{int16_t(all.bottom + 4), all.left};
    if (attributes) place.v = int16_t(place.v + TextHeight(text));
    MoveTextTo(text, place);
  }
  // A text that is now hidden needs nothing here: EditFootprintText invalidated its area before
  // the dialog opened.
  if (visible) InvalidateText(editor, text, 1);
}

}  // namespace

// Each edge is the outermost one found: bounds 10, 20, 30, 40 and 5, 25, 50, 35 (top, left,
// bottom, right) give 5, 20, 50, 40. Without elements the starting value comes back, which callers
// detect with EmptyRect.
Rect FootprintElementsBounds(const FootprintEditorRecord* editor) {
  Rect all = kEmptyBounds;
  if (!HasObject(editor)) return all;
  const DesignObject object = *HandleAs<DesignObject>(editor->footprintObject);
  if (!IsValidHandle(object.elements)) return all;
  const DesignElement* e = HandleAs<DesignElement>(object.elements);
  for (int16_t i = 0; i < object.elementCount; ++i) {
    all.top = std::min(all.top, e[i].bounds.top);
    all.left = std::min(all.left, e[i].bounds.left);
    all.bottom = std::max(all.bottom, e[i].bounds.bottom);
    all.right = std::max(all.right, e[i].bounds.right);
  }
  return all;
}

void PrepareSpecialText(FootprintEditorRecord* editor, TextRecord* text) {
  text->stored.objectIndex = 1;
  SetTextStyle(text, editor->currentTextStyle, 7, editor->textStyles);
  const Point corner = TopLeft(text->stored.bounds);
  ComputeTextBounds(text, editor->stringPool);
  MoveTextTo(text, corner);
}

void EnsureFootprintLabelTexts(FootprintEditorRecord* editor) {
  if (!HasObject(editor)) return;
  // The palette clears both pointers when a tool is chosen, and a null one starts the search. If
  // no record can be made it stays null and is tried again on the next call.
  if (!editor->labelText) {
    TextRecord* found = nullptr;
    for (TextRecord* t = editor->textListHead; t && !found; t = t->next)
      if (t->stored.pinNode == kTextRefDes && !TextFlag(t, kTextNodeAttrib)) found = t;
    static const unsigned char kLabel[] = "\x02\\L";
    editor->labelText = MakeSpecialText(editor, found, kTextRefDes, kLabel, &gLabelTextPosition);
  }
  if (!editor->nameText) {
    if (HasWindow(editor)) SetWTitle(editor->window, Win1252ToUtf8(PStrToString(editor->footprintName)));
    TextRecord* found = nullptr;
    for (TextRecord* t = editor->textListHead; t && !found; t = t->next)
      if (t->stored.pinNode == kTextObjectName) found = t;
    editor->nameText = MakeSpecialText(editor, found, kTextObjectName, editor->footprintName, &gNameTextPosition);
  }
}

void AssignFootprintName(FootprintEditorRecord* editor, const WindowMessage*, StringPool, int16_t which) {
  if (!HasObject(editor)) return;
  if (!editor->textListHead || !editor->labelText || !editor->nameText) {
    const Rect all = FootprintElementsBounds(editor);
    if (EmptyRect(&all)) {
      gNameTextPosition = kNoBoundsPosition;
      gLabelTextPosition = Point{1250, 1000};
    } else {
      gNameTextPosition = TopLeft(all);
      gLabelTextPosition = Point{int16_t(all.top - 150), int16_t(all.left - 150)};
    }
    EnsureFootprintLabelTexts(editor);
    gCaretBlinkTick = 0;
    SetEditorModified(editor, true);
  }
  // The unsigned difference stays right when the clock wraps: a stamp of 0xFFFFFFFE and a tick of
  // 5 give 7, still too early for the next step.
  const uint32_t now = TickCount();
  // A stamp of 0 (the texts just made) blinks at once, however young the
  // tick clock is.
  if (gCaretBlinkTick != 0 && now - gCaretBlinkTick <= kCaretTicks) return;
  gCaretBlinkTick = now;
  // The dialog comes up for the name tool while the bit is set. Cancelling ends the tool and
  // leaves the bit, so the question returns next time; an accepted name clears it.
  if (which == 0 && BitTst(editor->editorFlags, kEditorNameUnassignedBit)) {
    Str255 name;
    std::memcpy(name, editor->footprintName, size_t(editor->footprintName[0]) + 1);
    if (!AskFootprintName("Assign Footprint Name", name, kFootprintNameDialogLimit, "Save")) {
      EndToolMode(kFootprintWindowKind);
      return;
    }
    BitClr(editor->editorFlags, kEditorNameUnassignedBit);
    // Must come before InternTextString below, which reads the name, already cut to the limit,
    // from the editor.
    SetEditorName(editor, name);
    if (editor->nameText) {
      InvalidateText(editor, editor->nameText, 10);
      const Point corner = TopLeft(editor->nameText->stored.bounds);
      InternTextString(editor->footprintName, editor->nameText, editor->stringPool);
      ComputeTextBounds(editor->nameText, editor->stringPool);
      MoveTextTo(editor->nameText, corner);
    }
  }
  // The hex escape ends at the L because that is no hex digit; a word starting with a to f would
  // be swallowed into the length byte.
  static const unsigned char kLabelWord[] = "\x05Label";
  if (which == 0)
    DrawEditorTextCaret(editor, editor->nameText, editor->footprintName);
  else
    DrawEditorTextCaret(editor, editor->labelText, kLabelWord);
}

void NameLabelToolClick(FootprintEditorRecord* editor, const WindowMessage* message) {
  if (!HasObject(editor) || !editor->textListHead || !message) return;
  DeselectEditorText(editor);
  const bool label = editor->toolMode == kEditorLabelMode;
  TextRecord* text = label ? editor->labelText : editor->nameText;
  if (!text) return;
  SetTextFlag(text, kTextNotVisible, false);
  InvalidateText(editor, text, 10);
  if (HasWindow(editor)) {
    GrafPtr saved = GetPort();
    FocusEditor(editor);
    PenState pen;
    GetPenState(&pen);
    PenNormal();
    PenSize(2, 2);
    // In XOR mode a second FrameRect at the same place removes the first, so the loop frames the
    // old bounds, moves the text and frames the new ones. The frames left at the start and at the
    // end lie in the areas invalidated before and after the drag.
    PenMode(patXor);
    Point last = message->where;
    while (StillDown()) {
      Point mouse;
      GetMouse(&mouse);
      if (mouse.h == last.h && mouse.v == last.v) continue;
      last = mouse;
      Rect& b = text->stored.bounds;
      FrameRect(&b);
      const int16_t width = int16_t(b.right - b.left), height = int16_t(b.bottom - b.top);
      // Centres the text on the mouse: at v 300, h 400 a text 40 high and 100 wide gets top 280
      // and left 350.
      MoveTextTo(text, Point{int16_t(mouse.v - height / 2), int16_t(mouse.h - width / 2)});
      FrameRect(&b);
    }
    SetPenState(&pen);
    SetPort(saved);
  }
  (label ? gLabelTextPosition : gNameTextPosition) = TopLeft(text->stored.bounds);
  InvalidateText(editor, text, 10);
  DrawEditorTextCaret(editor, text, label ? nullptr : editor->footprintName);
  // Zero makes the next idle step draw the caret without waiting.
  gCaretBlinkTick = 0;
  SetEditorModified(editor, true);
}

void EditFootprintText(FootprintEditorRecord* editor) {
  if (!editor) return;
  MiscAttributeRecord misc{};
  misc.classId = int16_t(editor->classId);
  // The editor stores 1 for yes and 2 for no, the dialog record 1 and 0; the line after the dialog
  // turns it back.
  misc.electricDevice = editor->electricDevice == 1 ? 1 : 0;
  misc.valueVisible = misc.attributesVisible = 1;
  for (bool attributes : {false, true}) {
    const TextRecord* text = FindLabelText(editor, attributes);
    if (!text) continue;
    GetTextString(text, editor->stringPool, attributes ? misc.attributes : misc.value);
    (attributes ? misc.attributesVisible : misc.valueVisible) = TextFlag(text, kTextNotVisible) ? 0 : 1;
    // Invalidated at the old bounds before the dialog can change, hide or delete the text; a
    // cancel then costs just a redraw.
    InvalidateText(editor, text, 1);
  }
  if (!EditMiscAttributesDialog(&misc)) return;
  editor->classId = misc.classId;
  editor->electricDevice = misc.electricDevice ? 1 : 2;
  StoreLabelText(editor, false, misc.value, misc.valueVisible != 0);
  StoreLabelText(editor, true, misc.attributes, misc.attributesVisible != 0);
  SetEditorModified(editor, true);
}
