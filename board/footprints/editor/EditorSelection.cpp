/*
 * Keeps track of what is selected in the footprint editor and draws the frame round it. Flag bits
 * on each element and text mark it as selected, while the editor record holds the counts, the
 * current item and the bounds, so both have to change together. A click drops the old selection
 * unless Shift is held, then marks the first hit; a rubber band then adds what it takes. The frame
 * is drawn in XOR from selectionBounds and framePhase, so it must be erased with the values that
 * drew it.
 */
#include <algorithm>
#include <cstring>

#include "board/database/records/BoardPredicates.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/selection/ElementHitTest.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/texts/PadTexts.h"
#include "board/footprints/editor/EditorTools.h"
#include "board/footprints/editor/EditorToolsInternal.h"
#include "board/footprints/editor/ElementInfo.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"

using namespace editor_tools;

namespace {

// New texts take the picked text's font, size and face. The editor's style
// stays its own: were it the text's style node itself, the Text menu's change
// of the style for new texts would restyle every text sharing that node.
void TakeTextStyleForNewTexts(FootprintEditorRecord* editor, const TextRecord* text) {
  if (text->style && editor->currentTextStyle) CopyTextStyleParts(text->style, editor->currentTextStyle, 7);
}

// All four edges count as inside: in a rectangle from 10 to 20, both 10 and 20 are hits.
bool Inside(Point p, const Rect& r) { return p.h >= r.left && p.h <= r.right && p.v >= r.top && p.v <= r.bottom; }

// Selecting a text sets kTextSelected2, and kTextSelected as well on a kTextRefDes text. Either
// one counts here.
bool TextTaken(const TextRecord* t) { return TextFlag(t, kTextSelected) || TextFlag(t, kTextSelected2); }

void CountDown(int16_t* count) {
  if (*count > 0) --*count;
}

}  // namespace

// ---- Selection by click -----------------------------------------------------------------------

void SelectEditorElement(FootprintEditorRecord* editor, int32_t index, int16_t* count, bool toggle, uint8_t* found) {
  DesignElement* e = Element(editor, index);
  if (!e) return;
  SetScrapSelection(nullptr, true);
  editor->currentElement = int16_t(index);
  *count = int16_t(*count + 1);
  // The count has already gone up by one, so switching an element off takes two away: 3 selected
  // becomes 4, then 2. The element still becomes current and counts as found.
  if (toggle && BitTst(e->flags, kElementSelectedBit)) {
    BitClr(e->flags, kElementSelectedBit);
    *count = int16_t(std::max(0, *count - 2));
  } else {
    BitSet(e->flags, kElementSelectedBit);
  }
  *found = 1;
  Invalidate(editor, OutsetRect(e->bounds, 2));
  editor->selectedCount = *count;
}

// Marks the first element under the point; where several overlap, the lowest index wins. A frame
// on the screen has to be erased before the call, because the bounds needed to erase it are
// emptied here.
void HitTestEditorElements(FootprintEditorRecord* editor, Point point, const uint8_t* layers, int16_t* count,
                           bool toggle, uint8_t* found) {
  editor->currentElement = 0;
  editor->selectionBounds = kEmptyBounds;
  editor->selectionFrame = kEmptyBounds;
  if (!Object(editor)) return;
  // With Shift held this returns early and keeps the selection, so the count read next is the
  // number being extended, otherwise 0.
  DeselectAllInEditor(editor);
  *count = editor->selectedCount;
  const int32_t n = ElementCount(editor);
  for (int32_t i = 1; i <= n; ++i) {
    const DesignElement e = *Element(editor, i);
    if (!Candidate(editor, e.layer, layers, gAllLayersClick != 0)) continue;
    if (!ElementHitTest(&e, point, false, editor->elementDrawStyle)) continue;
    SelectEditorElement(editor, i, count, toggle, found);
    break;
  }
  if (const DesignElement* current = CurrentElement(editor)) {
    editor->selectionBounds = current->bounds;
    editor->selectionFrame = current->bounds;
  }
}

// Makes the element under the point current without selecting it: no flag, count or bounds change.
// Only the current layer is searched, whatever gAllLayersClick says, and a miss leaves the current
// element at 0.
uint8_t FindEditorElementAt(FootprintEditorRecord* editor, const uint8_t* layers, Point point) {
  if (!editor) return 0;
  editor->currentElement = 0;
  const int32_t n = ElementCount(editor);
  for (int32_t i = 1; i <= n; ++i) {
    const DesignElement e = *Element(editor, i);
    if (!Candidate(editor, e.layer, layers, false)) continue;
    if (!ElementHitTest(&e, point, false, editor->elementDrawStyle)) continue;
    editor->currentElement = int16_t(i);
    return 1;
  }
  return 0;
}

// The first visible text in list order wins, whatever its layer. With the text tool's margin of 3,
// a text whose left edge is at 40 is hit from 37 on.
TextRecord* FindEditorTextAt(TextRecord* firstText, Point point, int16_t margin) {
  for (TextRecord* t = firstText; t; t = t->next) {
    if (TextFlag(t, kTextNotVisible)) continue;
    if (Inside(point, OutsetRect(t->stored.bounds, margin))) return t;
  }
  return nullptr;
}

// ---- The rubber band ---------------------------------------------------------------------------

void SelectEditorElementsInBand(FootprintEditorRecord* editor, const uint8_t* layers, bool ctrl, int16_t* count,
                                bool toggle, uint8_t* found) {
  // The caller has stored the band in both bandBounds and selectionBounds. The frame starts as the
  // band until the first element taken replaces it.
  const Rect band = editor->bandBounds;
  editor->selectionFrame = editor->selectionBounds;
  editor->currentElement = 0;
  bool first = true;
  if (!ctrl) {
    // Walking down leaves the lowest index taken as the current element, since SelectEditorElement
    // sets it each time.
    for (int32_t i = ElementCount(editor); i >= 1; --i) {
      const DesignElement e = *Element(editor, i);
      if (!Meets(e.bounds, band) || !Candidate(editor, e.layer, layers, gAllLayersClick != 0)) continue;
      // A frame or an oval is taken only whole: touching it is not enough.
      if ((e.kind == kRectFrameKind || e.kind == kOvalFrameKind) &&
          !(Inside(Point{e.bounds.top, e.bounds.left}, band) && Inside(Point{e.bounds.bottom, e.bounds.right}, band)))
        continue;
      SelectEditorElement(editor, i, count, toggle, found);
      if (first)
        editor->selectionFrame = e.bounds;
      else
        AddToBounds(&editor->selectionFrame, e.bounds);
      first = false;
    }
  }
  for (TextRecord* t = editor->textListHead; t; t = t->next) {
    if (TextFlag(t, kTextNotVisible) || !Candidate(editor, t->stored.layer, layers, gAllLayersClick != 0)) continue;
    // A selected text that the band misses is dropped, even with Shift, and leaves both counts.
    // Inverting it a second time restores its normal look.
    if (!Meets(t->stored.bounds, band)) {
      if (TextTaken(t)) {
        SetTextFlag(t, kTextSelected, false);
        SetTextFlag(t, kTextSelected2, false);
        InvertText(editor, t->stored.bounds);
        CountDown(count);
        CountDown(&editor->selectedTextCount);
      }
      continue;
    }
    if (!ctrl && t->stored.pinNode != kTextRefDes) continue;
    AddToBounds(&editor->selectionFrame, t->stored.bounds);
    *found = 1;
    if (TextTaken(t)) continue;  // counted when it was taken
    SetTextFlag(t, kTextSelected2, true);
    if (t->stored.pinNode == kTextRefDes) {
      SetTextFlag(t, kTextSelected, true);
      SetScrapSelection(nullptr, true);
    }
    InvertText(editor, t->stored.bounds);
    *count = int16_t(*count + 1);
    editor->selectedTextCount = int16_t(editor->selectedTextCount + 1);
    TakeTextStyleForNewTexts(editor, t);
  }
  editor->selectedCount = *count;
  // A single item gets its own frame; with several, selectionBounds stays the band here.
  if (*count == 1) editor->selectionBounds = editor->selectionFrame;
}

// ---- Texts -------------------------------------------------------------------------------------

uint8_t PickEditorText(FootprintEditorRecord* editor, const WindowMessage* message, const uint8_t* layers) {
  const Point click = message->where;
  TextRecord* picked = nullptr;
  for (TextRecord* t = editor->textListHead; t && !picked; t = t->next) {
    if (TextFlag(t, kTextNotVisible) || !Candidate(editor, t->stored.layer, layers, gAllLayersClick != 0)) continue;
    if (Inside(click, t->stored.bounds)) picked = t;
  }
  Rect changed = kEmptyBounds;
  uint8_t result = 0;
  if (picked && message->shiftDown && message->controlDown) {
    InvertText(editor, picked->stored.bounds);
    result = 1;
  } else if (picked) {
    // This has to come before the pick is recorded, because it clears the flags, the counts and
    // currentText. After a plain click both counts therefore end at 1; with Shift they go on from
    // what was selected.
    DeselectAllInEditor(editor);
    editor->currentText = picked;
    SetTextFlag(picked, kTextSelected2, true);
    if (picked->stored.pinNode == kTextRefDes) {
      SetTextFlag(picked, kTextSelected, true);
      SetScrapSelection(nullptr, true);
    }
    LogTextRecordInfo(picked);
    editor->selectedCount = int16_t(editor->selectedCount + 1);
    editor->selectedTextCount = int16_t(editor->selectedTextCount + 1);
    TakeTextStyleForNewTexts(editor, picked);
    const Rect start = picked->stored.bounds;
    editor->selectionBounds = start;
    editor->selectionFrameShown = 1;
    editor->displaySettings.framePhase = 0;
    AddToBounds(&changed, start);
    // The text's frame follows the snapped mouse.
    auto frame = [&](Point by) { FrameMovedBy(editor, start, by); };
    Focus(editor);
    PenState pen;
    GetPenState(&pen);
    // The drag expects its outline to be on the screen already, so it is drawn once here. Drawing
    // it again at the final offset takes it off.
    frame(Point{0, 0});
    Point offset{0, 0};
    const bool moved = TrackDragInWindow(DragWindowOf(editor, true), click, frame, &offset);
    frame(offset);
    SetPenState(&pen);
    if (moved) {
      OffsetRect(&picked->stored.bounds, offset.h, offset.v);
      OffsetRect(&editor->selectionBounds, offset.h, offset.v);
      AddToBounds(&changed, picked->stored.bounds);
      // A pad's label remembers where it now lies beside its pad.
      if (picked->stored.pinNode >= 0) RememberPadTextOffset(picked);
    }
    editor->selectionFrameShown = 0;
    result = 1;
  }
  // Without Shift nothing but the pick stays copyable; with Shift the
  // selection is being extended and keeps what it has.
  if (!message->shiftDown) {
    for (TextRecord* t = editor->textListHead; t; t = t->next) {
      if (t == picked || !TextFlag(t, kTextSelected)) continue;
      if (TextFlag(t, kTextNotVisible) || !Candidate(editor, t->stored.layer, layers, gAllLayersClick != 0)) continue;
      SetTextFlag(t, kTextSelected, false);
      AddToBounds(&changed, t->stored.bounds);
    }
  }
  Invalidate(editor, OutsetRect(changed, 10));
  // A result of 1 tells EditorPointerClick that the click is used up, so it starts neither a
  // rubber band nor an element drag.
  return result;
}

// ---- Deselecting -------------------------------------------------------------------------------

void DeselectAllInEditor(FootprintEditorRecord* editor) {
  if (!editor) return;
  EndEditorFrameAnimation(editor);
  EraseElementHandles(editor);
  // Shift takes only the frame and handles off the screen; flags, counts and undo stay for the
  // selection being extended.
  if (gClickShift) return;
  Rect area = kEmptyBounds;
  const int32_t n = ElementCount(editor);
  for (int32_t i = 1; i <= n; ++i) {
    DesignElement* e = Element(editor, i);
    if (!BitTst(e->flags, kElementSelectedBit)) continue;
    BitClr(e->flags, kElementSelectedBit);
    AddToBounds(&area, e->bounds);
  }
  for (TextRecord* t = editor->textListHead; t; t = t->next) {
    if (!TextTaken(t)) continue;
    SetTextFlag(t, kTextSelected, false);
    SetTextFlag(t, kTextSelected2, false);
    AddToBounds(&area, OutsetRect(t->stored.bounds, 10));
  }
  // Texts already carry 10 units of their own, so they are repainted 16 units beyond their bounds
  // and elements 6.
  Invalidate(editor, OutsetRect(area, 6));
  editor->selectedTextCount = 0;
  // Undo replays on the selected items, so it cannot outlive them. FootprintEditorClick keeps a
  // copy and restores it when the click ends with the same selection.
  ClearUndo(editor);
  editor->selectedCount = 0;
  editor->selectionFrameShown = 0;
  SetScrapSelection(nullptr, false);
  editor->currentText = nullptr;
  editor->currentElement = 0;
  if (editor->elementInfoShown) HideElementInfo(editor);
}

namespace editor_tools {

// Lists the selected elements by 1-based index and the texts by pointer, in stored order.
// FootprintEditorClick compares two such lists, taken before and after a click, to decide whether
// the undo still applies.
EditorSelectionPrint SelectedInEditor(FootprintEditorRecord* editor) {
  EditorSelectionPrint print;
  const int32_t n = ElementCount(editor);
  for (int32_t i = 1; i <= n; ++i)
    if (BitTst(Element(editor, i)->flags, kElementSelectedBit)) print.elements.push_back(i);
  for (TextRecord* t = editor->textListHead; t; t = t->next)
    if (TextTaken(t)) print.texts.push_back(t);
  return print;
}

}  // namespace editor_tools

// Selected items that are hidden do not count: elements are checked against visibleLayers, texts
// by their own flag. With nothing left the result is kEmptyBounds, so callers test it before using
// it as a frame.
Rect EditorSelectionBounds(FootprintEditorRecord* editor) {
  Rect all = kEmptyBounds;
  const int32_t n = ElementCount(editor);
  for (int32_t i = 1; i <= n; ++i) {
    const DesignElement* e = Element(editor, i);
    if (BitTst(e->flags, kElementSelectedBit) && IsLayerInMask(e->layer, editor->visibleLayers))
      AddToBounds(&all, e->bounds);
  }
  for (TextRecord* t = editor->textListHead; t; t = t->next)
    if (TextTaken(t) && !TextFlag(t, kTextNotVisible)) AddToBounds(&all, t->stored.bounds);
  return all;
}

// ---- The selection frame ----------------------------------------------------------------------

void DrawEditorFrame(FootprintEditorRecord* editor, bool advance) {
  if (!editor) return;
  Focus(editor);
  FootprintDisplaySettings& d = editor->displaySettings;
  if (advance) {
    // Drawing once more in the old phase erases the frame before the phase moves on.
    FrameSelectionInPhase(editor->selectionBounds, d.framePhase);
    // Phases run 1, 2, 3, 4 and back to 1 (4 % 4 + 1 = 1), and phase 1 uses pattern 0. The stored
    // pattern has to follow, as the drag outlines are drawn with it.
    d.framePhase = int16_t(d.framePhase % 4 + 1);
    std::memcpy(d.framePattern, gFramePatterns[d.framePhase - 1], 8);
  }
  FrameSelectionInPhase(editor->selectionBounds, d.framePhase);
}

// Erases by drawing the frame again, so a frame that is not on the screen would appear instead. It
// also empties selectionBounds; a caller that still needs them must copy them first.
void EraseEditorFrame(FootprintEditorRecord* editor) {
  if (!editor) return;
  Focus(editor);
  FootprintDisplaySettings& d = editor->displaySettings;
  FrameSelectionInPhase(editor->selectionBounds, d.framePhase);
  d.framePhase = 0;
  std::memcpy(d.framePattern, gFramePatterns[0], 8);
  editor->selectionBounds = kEmptyBounds;
}

// The shown flag makes a second call harmless, and without a frame selectionBounds keep their
// value.
void EndEditorFrameAnimation(FootprintEditorRecord* editor) {
  if (!editor || !editor->selectionFrameShown) return;
  EraseEditorFrame(editor);
  editor->selectionFrameShown = 0;
}

// ---- Select All ------------------------------------------------------------------------------

void SelectAllInEditor(int16_t mode) {
  FootprintEditorRecord* editor = gFootprintEditor;
  if (!editor) return;
  EndToolMode(kFootprintWindowKind);
  Focus(editor);
  DeselectEditorText(editor);
  static const uint8_t kAllLayers[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  // Mode 0 takes elements on every layer, mode 1 those on visible layers, and mode 2 no elements
  // but every kind of text on visible layers.
  const uint8_t* mask = mode == 0 ? kAllLayers : editor->visibleLayers;
  // Must run before the phase is reset below, since erasing needs the phase the frame was drawn
  // in.
  EndEditorFrameAnimation(editor);
  editor->selectionFrameShown = 0;
  editor->displaySettings.framePhase = 0;
  editor->selectedCount = 0;
  editor->currentElement = 0;
  editor->selectedTextCount = 0;
  Rect all = kEmptyBounds;
  int32_t count = 0, texts = 0;
  if (mode == 0 || mode == 1) {
    const int32_t n = ElementCount(editor);
    for (int32_t i = 1; i <= n; ++i) {
      DesignElement* e = Element(editor, i);
      if (!IsLayerInMask(e->layer, mask)) continue;
      // Elements that were selected already count and widen the bounds too; they only skip the
      // marking and redrawing.
      ++count;
      editor->currentElement = int16_t(i);
      AddToBounds(&all, e->bounds);
      if (BitTst(e->flags, kElementSelectedBit)) continue;
      BitSet(e->flags, kElementSelectedBit);
      DrawElement(editor, *e, true, false);
    }
  }
  // The editor's own texts are its reference texts; Shift takes every text.
  for (TextRecord* t = editor->textListHead; t; t = t->next) {
    if (!IsLayerInMask(t->stored.layer, mask)) continue;
    const bool own = t->stored.pinNode == kTextRefDes;
    if (!own && mode != 2) continue;
    if (own) ++count;
    // Inverting a text that is already selected would make it look unselected.
    if (TextFlag(t, kTextNotVisible) || TextFlag(t, kTextSelected2)) continue;
    SetTextFlag(t, kTextSelected2, true);
    if (own) SetTextFlag(t, kTextSelected, true);
    ++texts;
    AddToBounds(&all, t->stored.bounds);
    InvertText(editor, t->stored.bounds);
  }
  if (count == 0) return;
  SetScrapSelection(nullptr, true);
  all = OutsetRect(all, 10);
  // The reference point is the corner of the widened bounds: items starting at top 100, left 200
  // give 90, 190.
  SetScrapReferencePoint(Point{all.top, all.left});
  editor->selectionBounds = editor->selectionFrame = all;
  editor->selectedTextCount = int16_t(std::min<int32_t>(texts, 32767));
  // Only two or more items get a frame, whose phase and bounds must be set before it is drawn; a
  // single element gets handles instead.
  if (count >= 2) {
    editor->displaySettings.framePhase = 1;
    std::memcpy(editor->displaySettings.framePattern, gFramePatterns[0], 8);
    DrawEditorFrame(editor, false);
    editor->selectedCount = int16_t(std::min<int32_t>(count, 32767));
    editor->selectionFrameShown = 1;
  } else if (editor->currentElement > 0) {
    PlaceElementHandles(editor);
  }
}
