/*
 * Turns clicks, double clicks and keys in a design window into edits of the design.
 * DesignContentClick records the modifiers, settles what an earlier tool left open and passes the
 * click to the current tool; the selection tool calls back into DesignDoubleClick, which picks an
 * editor for what was hit. The editors run a dialog through gBoardEditingHooks and write the
 * result into the object, net and text records, so that names and the texts showing them agree.
 * Current net, link, text and object are shared through the design's state records, so the order
 * in which they are read and cleared matters.
 */
#include "board/editing/clicks/DesignClicks.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetDrawing.h"
#include "board/database/connectivity/NetMerge.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/ShellHooks.h"
#include "board/editing/clicks/TextEntryField.h"
#include "board/editing/devices/PickUp.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/scrap/Scrap.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/selection/SelectionTool.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/state/TextEntry.h"
#include "board/editing/state/Undo.h"
#include "board/editing/texts/PadTexts.h"
#include "board/editing/traces/TraceDragging.h"
#include "board/editing/traces/TraceTools.h"
#include "board/editing/transform/UndoReplay.h"
#include "board/shell/app/Dispatcher.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "kit/BitStrings.h"
#include "kit/FailureFrames.h"
#include "kit/StringPool.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Strings.h"
#include "platform/ui/Events.h"

uint16_t gClickModifiers = 0;

namespace {

constexpr int32_t kDesignNeedsValidationBit = 5;
// Counted in letters of a Pascal string, so a full name takes 18 bytes with its length byte.
constexpr int16_t kNetNameLimit = 17;

// ---- Selection tool -----------------------------------------------------------------------

bool DoubleClickForSelection(DesignRecord* design, Point point) {
  // Modifiers sit in the high byte of the click word, so Shift or Option leads to the device
  // editor just as Ctrl does.
  return DesignDoubleClick(design, point, gClickCtrl != 0, (gClickModifiers & 0xFF00) != 0);
}

bool TraceClickForSelection(DesignRecord* design, Point point) { return ClickTraceOrTie(design, point); }

void SelectionClick(DesignRecord* design, const WindowMessage* message) {
  if (gPendingJogLink > 0) gJogPending = 1;
  // Fetched before the click, because afterwards the design record may no longer exist and only
  // the window can tell.
  auto* window = static_cast<WindowRef>(design->window);
  SelectionToolClick(design, message, {DoubleClickForSelection, TraceClickForSelection});
  gAllLayersClick = 0;
  // A window closed during a drag took its design with it.
  if (window && !IsValidWindow(window)) return;
  TidyPendingJog(design);
}

// ---- Text tool ------------------------------------------------------------------------------

void TextToolClick(DesignRecord* design, const WindowMessage* message) {
  DesignEditState* edit = EditState(design);
  MarkDesignChanged();
  // Layers run from 1 to 32 and layer n is bit n - 1 of the set. The clamp keeps a current layer
  // of 0 from giving bit -1.
  const int16_t layer = std::clamp<int16_t>(DrawFields(design)->currentLayer, 1, 32);
  BitSet(design->textLayerSet, layer - 1);
  Rect redraw = kEmptyBounds;
  const Point click = message->where;
  if (edit->textEntry) {
    // Five pixels round the field still belong to it.
    const Rect field = TextEntryRect(edit->textEntry);
    // The margin grows with the zoom level to stay the same on screen: level 4 gives 20 units, and
    // a level below 1 counts as 1.
    const int32_t margin = 5 * std::max<int32_t>(1, ZoomLevel(design));
    const Rect near{Clamp16(field.top - margin), Clamp16(field.left - margin), Clamp16(field.bottom + margin),
                    Clamp16(field.right + margin)};
    if (click.v >= near.top && click.v < near.bottom && click.h >= near.left && click.h < near.right) {
      TextEntryClick(edit->textEntry, click);
      return;
    }
    // The rectangle is kept because the field is gone after the close, while its area still has to
    // be redrawn at the end. With no field open it stays empty.
    redraw = field;
    CloseTextEntry(design);
  }
  // Searched only after the old field is closed, so a text which that close has just put back can
  // be hit too. A hit on a text that is not free opens no field.
  TextRecord* text = FindDesignTextAtPoint(design->textListHead, click, 3);
  if (!text) {
    Point at = click;
    SnapToGrid(&at, false);
    edit->textEntry = OpenTextEntry(design, design->defaultStyle, at, nullptr);
  } else if (text->stored.pinNode == kTextFreeDrawing && (text->stored.flags[0] & 0x0F) == 0) {
    // The free text goes into a field of its own style; committing the field
    // makes it a text again.
    Str255 string;
    // String, style and position must all be taken before the record is deleted below.
    GetTextString(text, design->labelPool, string);
    TextStyle* style = TextStyleOf(text);
    // The field draws its letters one unit inside its left edge, so it starts one unit further
    // left to keep them in place: a text at 100 gets a field at 99 with letters at 100.
    const Point at{text->stored.bounds.top, Clamp16(text->stored.bounds.left - 1)};
    InvalidateDesignArea(design, text->stored.bounds);
    DeleteTextRecord(text, &design->textListHead, &design->textListTail);
    edit->textEntry = OpenTextEntry(design, style ? style : design->defaultStyle, at, string);
    if (edit->textEntry) {
      TextEntryClick(edit->textEntry, click);
      DrawTextEntry(edit->textEntry);
    }
  }
  InvalidateDesignArea(design, redraw);
}

// ---- Double-click editors ---------------------------------------------------------------------

DesignObject* ObjectOf(Handle h) { return IsValidHandle(h) ? HandleAs<DesignObject>(h) : nullptr; }

// Returns the first text in list order that has the object's number and the kind. A flagBit of -1
// skips the flag test; otherwise the flag must equal flagSet.
TextRecord* DeviceText(DesignRecord* design, int16_t number, int16_t kind, int32_t flagBit, bool flagSet) {
  for (TextRecord* t = design->textListHead; t; t = t->next) {
    if (t->stored.objectIndex != number || t->stored.pinNode != kind) continue;
    if (flagBit >= 0 && TextFlag(t, flagBit) != flagSet) continue;
    return t;
  }
  return nullptr;
}

}  // namespace

// Works on the current text and does nothing without one. A cancelled dialog returns before the
// design is marked changed.
void EditCurrentText(DesignRecord* design, int16_t maximum) {
  TextRecord* text = EditState(design)->currentText;
  if (!text) return;
  if (!gBoardEditingHooks.editLabelTextDialog(text, design->labelPool, maximum, false)) return;
  MarkDesignChanged();
  const int16_t owner = text->stored.objectIndex;
  // An owner of 0 or less means the text belongs to no object, as with net names, and the walk is
  // skipped. Otherwise the object's own name entry has to take the new string, or the device and
  // its text would differ.
  for (Handle h = design->objectListHead; owner > 0 && IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    if (HandleAs<DesignObject>(h)->number != owner) continue;
    Str255 string;
    GetTextString(text, design->labelPool, string);
    if (text->stored.pinNode == kTextRefDes && !TextFlag(text, kTextNodeAttrib))
      InternNameEntry(string, &HandleAs<DesignObject>(h)->refDes, design->labelPool);
    else if (text->stored.pinNode == kTextObjectName)
      InternNameEntry(string, &HandleAs<DesignObject>(h)->footprint, design->labelPool);
    break;
  }
  const int16_t layer = text->stored.layer;
  if (layer >= 1 && layer <= 32) BitSet(design->textLayerSet, layer - 1);
  RecomputeTextBounds(text, design->labelPool);
  InvalidateDesignArea(design, text->stored.bounds);
}

// List order decides between overlapping texts. The test includes the top and left edges and
// leaves out the bottom and right ones: bounds from 100 to 140 with margin 3 accept 97 to 142.
TextRecord* FindDesignTextAtPoint(TextRecord* list, Point point, int16_t margin) {
  for (TextRecord* t = list; t; t = t->next) {
    if (TextFlag(t, kTextNotVisible)) continue;
    const Rect& b = t->stored.bounds;
    if (point.v >= b.top - margin && point.v < b.bottom + margin && point.h >= b.left - margin &&
        point.h < b.right + margin)
      return t;
  }
  return nullptr;
}

// Renames the current net and can add a text showing its name. The net's number is released while
// the dialog runs and reserved again afterwards, on cancel as well as on confirmation, so an exit
// added between the two must keep that pair together.
void EditTraceNetName(DesignRecord* design) {
  DesignNetState* state = NetState(design);
  NetRecord* net = nullptr;
  LinkRecord* link = nullptr;
  if (state->currentNet <= 0 || state->currentLink <= 0 || !GetCurrentNetTie(design, &net, &link)) {
    ShowErrorAlertText("No Trace Selected.. Reselect the trace again.");
    ClearNetsChangedFlag(design);
    return;
  }
  Str255 name;
  // Copies the length byte and at most 17 letters, then cuts the length to match: a stored length
  // of 20 copies 18 bytes and becomes 17.
  std::memcpy(name, net->name, size_t(std::min<int>(net->name[0], kNetNameLimit)) + 1);
  name[0] = uint8_t(std::min<int>(name[0], kNetNameLimit));
  ReleaseNetNumber(net);
  uint8_t show = 0;
  bool confirmed = false;
  // A name that is already taken brings an alert and the dialog again, with the rejected name
  // still in the buffer. The loop ends on cancel or on a name that passes.
  for (;;) {
    confirmed = gBoardEditingHooks.editNetNameDialog(true, name, &show);
    if (!confirmed) break;
    net = GetNet(design->netStore, state->currentNet);
    if (!NetAlreadyExists(name, net, false)) break;
    std::string message = "The Net -> " + PStrToString(name) + " <- already exists!";
    ShowErrorAlertText(message.c_str());
  }
  // Looked up again by number, since the pointer from before the dialog is not relied on. If the
  // net is gone there is nothing to rename or reserve.
  net = GetNet(design->netStore, state->currentNet);
  if (!net) return;
  if (confirmed) {
    MarkDesignChanged();
    // The dialog may hand back a longer string, so the length is cut before the copy into the
    // net's name.
    name[0] = uint8_t(std::min<int>(name[0], kNetNameLimit));
    std::memcpy(net->name, name, size_t(name[0]) + 1);
  }
  ReserveNetNumber(net);
  if (confirmed && show) {
    // The serial counter is put back after the text is made, so adding a net name text does not
    // use up a number.
    const int32_t serial = ViewState(design)->textSerialCounter;
    if (TextRecord* text = NewTextRecord(&design->textListHead, &design->textListTail)) {
      text->style = design->defaultStyle;
      text->stored.pinNode = kTextNetName;
      // For a net name text this field holds the net's number, and the object index stays 0 so
      // that no device is taken for its owner.
      text->stored.reserved = int16_t(state->currentNet);
      text->stored.objectIndex = 0;
      text->stored.layer = std::clamp<int16_t>(DrawFields(design)->currentLayer, 1, 32);
      InternTextString(name, text, design->labelPool);
    }
    ViewState(design)->textSerialCounter = serial;
  }
  SetCursorByID(kArrowCursor);
}

// Gathers the device's name entries and its four texts into one record, runs the dialog on it and
// writes the result back to the object and then to each text. Texts are changed, deleted or
// created according to whether they existed and whether their string is now empty.
void EditDeviceAttributes(DesignRecord* design, Handle device) {
  DesignObject* o = ObjectOf(device);
  if (!o) return;
  const int16_t number = o->number;
  DeviceAttributeEdit a{};
  GetNameEntryPString(o->refDes, design->labelPool, a.reference);
  GetNameEntryPString(o->footprint, design->labelPool, a.footprint);
  a.classId = o->classId;
  TextRecord* name = DeviceText(design, number, kTextObjectName, -1, false);
  TextRecord* ref = DeviceText(design, number, kTextRefDes, kTextNodeAttrib, false);
  // Value and attributes texts share one kind; only the kTextObjAttrib flag tells them apart.
  TextRecord* value = DeviceText(design, number, kTextAttribute, kTextObjAttrib, false);
  TextRecord* attributes = DeviceText(design, number, kTextAttribute, kTextObjAttrib, true);
  const int16_t layer = std::clamp<int16_t>(DrawFields(design)->currentLayer, 1, 32);
  // Fills in one text's settings and marks its present area for redrawing while the old bounds are
  // still known. A missing text counts as visible on the current layer, which is what it gets if
  // the user types a string for it. Reference and footprint pass no string, as theirs came from
  // the object's entries.
  auto note = [&](TextRecord* t, unsigned char* string, uint8_t* visible, int16_t* textLayer) {
    *textLayer = t ? t->stored.layer : layer;
    *visible = t ? !TextFlag(t, kTextNotVisible) : 1;
    if (t && string) GetTextString(t, design->labelPool, string);
    if (t) InvalidateDesignArea(design, t->stored.bounds);
  };
  note(ref, nullptr, &a.referenceVisible, &a.referenceLayer);
  note(name, nullptr, &a.footprintVisible, &a.footprintLayer);
  note(value, a.value, &a.valueVisible, &a.valueLayer);
  note(attributes, a.attributes, &a.attributesVisible, &a.attributesLayer);
  if (!gBoardEditingHooks.editDeviceAttributesDialog(&a)) return;
  a.reference[0] = uint8_t(std::min<int>(a.reference[0], kNetNameLimit));
  o = ObjectOf(device);
  InternNameEntry(a.footprint, &o->footprint, design->labelPool);
  // The handle is dereferenced afresh at each step, so no pointer into the object is held across
  // InternNameEntry.
  InternNameEntry(a.reference, &HandleAs<DesignObject>(device)->refDes, design->labelPool);
  HandleAs<DesignObject>(device)->classId = a.classId;
  // Copied by value, since new texts are placed around these bounds after further calls.
  const Rect bounds = HandleAs<DesignObject>(device)->bounds;
  // One row for each text the dialog edits, so that a single loop can treat all four. The kind and
  // attributeFlag identify a text that must be created; keepStyle is used only for one that
  // exists.
  struct Part {
    TextRecord* text;
    const unsigned char* string;
    uint8_t visible;
    int16_t layer;
    int16_t kind;
    bool attributeFlag;
    bool keepStyle;
  } parts[4] = {
      {ref, a.reference, a.referenceVisible, a.referenceLayer, kTextRefDes, false, true},
      {name, a.footprint, a.footprintVisible, a.footprintLayer, kTextObjectName, false, true},
      {value, a.value, a.valueVisible, a.valueLayer, kTextAttribute, false, false},
      {attributes, a.attributes, a.attributesVisible, a.attributesLayer, kTextAttribute, true, false},
  };
  for (Part& part : parts) {
    const int16_t partLayer = std::clamp<int16_t>(part.layer, 1, 32);
    BitSet(design->textLayerSet, partLayer - 1);
    // Emptying a string in the dialog removes its text. Where there was no text, an empty string
    // creates none.
    if (part.text && part.string[0] == 0) {
      DeleteTextRecord(part.text, &design->textListHead, &design->textListTail);
      continue;
    }
    if (part.text) {
      // The text keeps its top left corner through the edit: whatever position placing gives it,
      // the difference is taken off again. A text at left 100 that is placed at 130 moves back by
      // 30.
      const Point corner{part.text->stored.bounds.top, part.text->stored.bounds.left};
      InternTextString(part.string, part.text, design->labelPool);
      SetTextFlag(part.text, kTextNotVisible, !part.visible);
      part.text->stored.layer = partLayer;
      PlaceAttributeText(part.keepStyle, part.text, design->labelPool, number);
      OffsetRect(&part.text->stored.bounds, corner.h - part.text->stored.bounds.left,
                 corner.v - part.text->stored.bounds.top);
      InvalidateDesignArea(design, part.text->stored.bounds);
      continue;
    }
    if (part.string[0] == 0) continue;
    TextRecord* t = NewTextRecord(&design->textListHead, &design->textListTail);
    if (!t) continue;
    t->style = design->defaultStyle;
    t->stored.pinNode = part.kind;
    if (part.attributeFlag) SetTextFlag(t, kTextObjAttrib, true);
    SetTextFlag(t, kTextNotVisible, !part.visible);
    t->stored.objectIndex = number;
    t->stored.layer = partLayer;
    InternTextString(part.string, t, design->labelPool);
    // Measured from empty bounds first, because the positions below depend on the text's width and
    // height.
    t->stored.bounds = Rect{0, 0, 0, 0};
    ComputeTextBounds(t, design->labelPool);
    Rect& b = t->stored.bounds;
    const int16_t w = int16_t(b.right - b.left), h = int16_t(b.bottom - b.top);
    // New texts go round the device, reference and footprint above, value and attributes below.
    // With device bounds of top 200, left 300, bottom 260 and a text 40 wide and 10 high, the
    // reference lands at top 188, left 258, the footprint at 188, 304, the value at 264, 300 and
    // the attributes at 274, 300, one text height lower.
    Point to{0, 0};
    if (part.kind == kTextRefDes)
      to = Point{Clamp16(bounds.top - 2 - h), Clamp16(bounds.left - 2 - w)};
    else if (part.kind == kTextObjectName)
      to = Point{Clamp16(bounds.top - 2 - h), Clamp16(bounds.left + 4)};
    else if (!part.attributeFlag)
      to = Point{Clamp16(bounds.bottom + 4), bounds.left};
    else
      to = Point{Clamp16(bounds.bottom + 4 + h), bounds.left};
    OffsetRect(&b, to.h - b.left, to.v - b.top);
    InvalidateDesignArea(design, b);
  }
  MarkDesignChanged();
}

// A plain double click tries pin, then trace, then current text, and the first hit wins, so a pin
// lying on a trace opens the pin's editor. With a modifier only the device under the point is
// considered.
bool DesignDoubleClick(DesignRecord* design, Point point, bool ctrl, bool modifier) {
  bool used = false;
  if (!ctrl && !modifier) {
    // The pin search gets its own copy through a pointer, so the trace test below still sees the
    // point as clicked.
    Point p = point;
    int32_t element = 0, net = 0, tie = 0;
    Rect bounds;
    Handle object = 0;
    const int16_t layer = CurrentDrawingLayer(design);
    // Each editor marks the design changed when its dialog changed it: a
    // double click whose dialog is cancelled asks nothing to be saved.
    if (FindPinAtPoint(&p, false, nullptr, &element, &net, &tie, &bounds, &object, layer) && object && element >= 1) {
      SetScrapSelection(design, true);
      RepairPinNumberText(object, element, kDesignWindowKind);
      used = true;
    } else if (ClickTraceOrTie(design, point)) {
      EditTraceNetName(design);
      used = true;
    } else if (EditState(design)->currentText) {
      EditCurrentText(design, 255);
      used = true;
    }
  } else if (FindObjectAtPoint(point)) {
    SetScrapSelection(design, true);
    EditDeviceAttributes(design, EditState(design)->currentObject);
    used = true;
  }
  if (used) gStatusRefresh = 1;
  return used;
}

void DeleteSelection(DesignRecord* design, bool ctrlHeld) {
  // Without a current trace this deletes the selection through the spare
  // scrap record, leaving the clipboard's contents alone.
  DesignNetState* state = NetState(design);
  // The current link is hidden for the length of the call and net and link are then restored, so
  // deleting a selection does not lose the user's current trace.
  const int32_t net = state->currentNet, link = state->currentLink;
  state->currentLink = 0;
  DeleteBoardSelection(kDesignWindowKind, !ctrlHeld);
  state->currentNet = net;
  state->currentLink = link;
}

void DesignKeyCommand(DesignRecord* design, const WindowMessage* message, int16_t key) {
  if (!design) return;
  gCurrentDesign = design;
  DesignEditState* edit = EditState(design);
  DesignNetState* state = NetState(design);
  const int16_t mode = ToolMode(design);
  NetRecord* net = nullptr;
  LinkRecord* link = nullptr;
  const bool haveLink = GetCurrentNetTie(design, &net, &link);
  // A link number that no longer resolves is cleared here, so the tests for currentLink above 0
  // further down mean a link that exists.
  if (!haveLink) state->currentLink = 0;
  ClearNetsChangedFlag(design);
  // Without a message the modifiers are read from the keyboard itself.
  const bool ctrl = message ? message->controlDown : IsKeyDown(kVKControl);
  const bool shift = message ? message->shiftDown : IsKeyDown(kVKShift);

  // The forward Delete key deletes as Backspace and Clear do (Edit > Delete).
  if (key == kBackspaceKey || key == kClearKey || key == kDeleteKey) {
    // A device being placed is let go with Escape, not deleted.
    if (mode == kToolPlaceDevice) return;
    ClearFindState(design);
    if (state->currentLink <= 0) {
      DeleteSelection(design, ctrl);
    } else {
      // The rubber band is erased before the trace is deleted and its state reset, while the data
      // describing it still stands.
      if (mode == kToolTrace || mode == kToolSteer) EraseTraceRubberBand(design);
      edit->traceInProgress = 0;
      MarkDesignChanged();
      DeleteTraceSplitNet(true);
      ResetTraceState(design);
    }
    gStatusRefresh = 1;
    return;
  }
  if (key == kEscapeKey) {
    // Must come before the clearing below, which sets the current net and link to 0.
    if (mode == kToolSteer && state->currentLink > 0) FinishSteeredSegment(design);
    if (!EmptyRect(&EditFields(design)->selectionBounds)) {
      // Erased first, while the selection bounds and the frame still hold their values; they are
      // emptied afterwards.
      EraseSelectionFrame(design);
      edit->selectionFrameShown = 0;
      edit->framePhase = 0;
      edit->selectedCount = 0;
      EditFields(design)->selectionBounds = kEmptyBounds;
      edit->selectionFrame = kEmptyBounds;
      ResetDesignEditState();
    }
    if (mode == kToolPlaceDevice) CancelPickUp(design);
    if (mode == kToolSteer && state->currentNet > 0) {
      if (auto* window = static_cast<WindowRef>(design->window); window && IsValidWindow(window)) SelectWindow(window);
      ComputeNetBounds(design->netStore, state->currentNet);
      if (GetCurrentNetTie(design, &net, &link)) {
        SetLinkWorkMark(link, false);
        ComputeLinkBounds(link);
      }
      FocusDesignWindow();
      HighlightNet(design->netStore, state->currentNet, false);
      InstallCurrentLinkEdit(design);
      // A link without a start tie is represented by its end tie.
      if (GetCurrentNetTie(design, &net, &link))
        edit->trace.startTie = int32_t(link->startTie ? link->startTie : link->endTie);
      // Cleared only now, because GetCurrentNetTie and the net calls above find the trace through
      // these numbers.
      state->currentNet = 0;
      state->currentLink = 0;
      state->currentCorner = 0;
      edit->currentObject = 0;
      edit->currentElement = 0;
      ResetTraceState(design);
    }
    gStatusRefresh = 1;
    return;
  }
  if ((key == kUpArrowKey || key == kDownArrowKey || key == kLeftArrowKey || key == kRightArrowKey) &&
      mode == kToolSelect && message && message->kind == kKeyMessage) {
    // The offset points against the arrow, because the move recorded below is undone at once.
    // Right stores h = -1 and the undo carries the selection by +1. Shift multiplies the step by
    // 10, Shift with Ctrl by the placement grid: a grid step of 25 stores -25 for Right. Ctrl
    // alone changes nothing.
    Point offset{0, 0};
    if (key == kUpArrowKey) offset.v = 1;
    if (key == kDownArrowKey) offset.v = -1;
    if (key == kRightArrowKey) offset.h = -1;
    if (key == kLeftArrowKey) offset.h = 1;
    int32_t factor = 1;
    if (shift && !ctrl) factor = 10;
    if (shift && ctrl) factor = std::max<int32_t>(1, design->placeGridStep);
    offset.v = Clamp16(offset.v * factor);
    offset.h = Clamp16(offset.h * factor);
    // With nothing to carry a press moves nothing: it leaves the design
    // unchanged and the last undo as it was (an "Undo Move" of nothing would
    // take its place).
    if (!SelectionCarriesAnything(design)) return;
    // The nudge is the undo of the opposite move, which also leaves the way
    // back in the undo record.
    UndoParameters parameters{};
    parameters.point = offset;
    RecordUndo(kUndoMove, parameters);
    UndoLastOperation(kDesignWindowKind);
  }
}

void DesignContentClick(DesignRecord* design, const WindowMessage* message, DesignClickHook zoomClick) {
  if (!design || !message) return;
  gCurrentDesign = design;
  const int16_t mode = ToolMode(design);
  DesignEditState* edit = EditState(design);
  if (mode != kToolAutoTrace) gRoutePending = 0;
  gClickShift = message->shiftDown;
  gClickCtrl = message->controlDown;
  // Shift is 0x0200, Option 0x0800 and Ctrl 0x1000, so Shift with Ctrl gives 0x1200. All lie in
  // the high byte that DoubleClickForSelection tests.
  gClickModifiers = uint16_t((message->shiftDown ? 0x0200 : 0) | (message->controlDown ? 0x1000 : 0) |
                             (message->optionDown ? 0x0800 : 0));
  gChannelPlacementArmed = 0;
  // Zooming comes before everything else, so it also works on a design that still needs
  // validation, and an open text field stays open.
  if (ViewState(design)->zoomToolActive) {
    zoomClick(design, message);
    return;
  }
  // The body runs as a lambda under the failure frame, so a return in it ends the click's handling
  // and not this function directly.
  ArmFailureFrame([&] {
    const bool tracing = edit->traceInProgress && (mode == kToolAutoTrace || mode == kToolTrace);
    // While a trace is being steered or drawn its highlight has to stay; any other click drops it.
    if (mode != kToolSteer && !tracing) {
      FocusDesignWindow();
      HighlightCurrentNet(false);
    }
    // Any other tool commits the open field first. The text tool is left out because a click near
    // the field belongs to it.
    if (mode != kToolText && edit->textEntry) CloseTextEntry(design);
    // With this bit set no tool is reached, whichever one is chosen.
    if (BitTst(design->designFlags, kDesignNeedsValidationBit)) {
      ShowErrorAlertText(
          "You must run FULL *DATA VALIDATE* (in Utilities Menu) before editing is allowed. Then "
          "save under a new name.");
      return;
    }
    if (message->pane != kMainPane) return;
    gStatusRefresh = 1;
    FocusDesignWindow();
    // A negative mode is dispatched as its positive tool, whereas the comparisons above look at
    // the signed value.
    switch (std::abs(mode)) {
      case kToolSelect:
        SelectionClick(design, message);
        break;
      case kToolText:
        TextToolClick(design, message);
        break;
      case kToolAutoTrace:
      case kToolTrace:
        TraceToolClick(design, message);
        break;
      case kToolSteer:
        SteerToolClick(design, message);
        break;
      case kToolPlaceDevice:
        PlacePickedDevice(design, message->where);
        break;
      default:
        break;
    }
  });
}
