#include "board/footprints/editor/EditorTools.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/database/records/BoardPredicates.h"
#include "board/editing/clicks/DesignClicks.h"
#include "board/editing/clicks/TextEntryField.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/drawing/TextDrawing.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/selection/Selection.h"
#include "board/footprints/creation/CreateByTool.h"
#include "board/footprints/editor/EditorToolsInternal.h"
#include "board/footprints/editor/EditorUndo.h"
#include "board/footprints/editor/FootprintEditorWindow.h"
#include "board/footprints/editor/FootprintNaming.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "platform/core/Ticks.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Events.h"

uint32_t gLastClickTick = 0;

// ---- What the tools' files share -----------------------------------------------------------------

namespace editor_tools {

DesignObject* Object(FootprintEditorRecord* editor) {
  if (!editor || !IsValidHandle(editor->footprintObject)) return nullptr;
  return HandleAs<DesignObject>(editor->footprintObject);
}

int32_t ElementCount(FootprintEditorRecord* editor) {
  const DesignObject* o = Object(editor);
  if (!o || !IsValidHandle(o->elements)) return 0;
  return std::clamp<int32_t>(o->elementCount, 0, GetHandleSize(o->elements) / kElementSize);
}

DesignElement* Element(FootprintEditorRecord* editor, int32_t index) {
  if (index < 1 || index > ElementCount(editor)) return nullptr;
  return &HandleAs<DesignElement>(Object(editor)->elements)[index - 1];
}

DesignElement* CurrentElement(FootprintEditorRecord* editor) {
  return editor ? Element(editor, editor->currentElement) : nullptr;
}

void Focus(FootprintEditorRecord* editor) {
  if (!editor || !editor->window || !IsValidWindow(editor->window)) return;
  SetWindowPane(editor->window, kMainPane);
  SetPortWindowPort(editor->window);
}

void Invalidate(FootprintEditorRecord* editor, const Rect& area) {
  if (area.right <= area.left || area.bottom <= area.top) return;
  if (!editor || !editor->window || !IsValidWindow(editor->window)) return;
  Focus(editor);
  InvalWindowRect(editor->window, &area);
}

void Snap(FootprintEditorRecord* editor, Point* point) {
  if (editor->snapToGridFlag) RoundPointToGrid(point, int16_t(editor->gridStep & 0xFFFF));
}

DragWindow DragWindowOf(FootprintEditorRecord* editor, bool snapped) {
  DragWindow w;
  if (snapped) w.snap = [editor](Point* p) { Snap(editor, p); };
  w.scroll = [editor](Point mouse) {
    if (!editor->window || !IsValidWindow(editor->window)) return;
    editor->frameAnimationHeld = 1;
    AutoScrollWindow(editor->window, mouse);
    editor->frameAnimationHeld = 0;
    Focus(editor);
  };
  w.changed = [editor] { SetEditorModified(editor, true); };
  return w;
}

void FrameInFramePattern(FootprintEditorRecord* editor, const Rect& r) {
  SetDragPenPattern(editor->displaySettings.framePattern);
  FrameRect(&r);
}

void FrameMovedBy(FootprintEditorRecord* editor, const Rect& start, Point by) {
  Rect r = start;
  OffsetRect(&r, by.h, by.v);
  FrameInFramePattern(editor, r);
}

bool Candidate(FootprintEditorRecord* editor, int16_t layer, const uint8_t* layers, bool allLayers) {
  if (!IsLayerInMask(layer, layers)) return false;
  return allLayers || layer == editor->currentLayer;
}

bool Meets(const Rect& a, const Rect& b) {
  return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

void DrawElement(FootprintEditorRecord* editor, const DesignElement& element, bool selected, bool xorMode) {
  Focus(editor);
  PenState pen;
  GetPenState(&pen);
  DrawBoardElement(0, &element, 0, selected ? 1 : 0, xorMode ? 1 : 0, 0, &editor->displaySettings.layers);
  SetPenState(&pen);
}

void InvertText(FootprintEditorRecord* editor, const Rect& bounds) {
  Focus(editor);
  InvertRect(&bounds);
}

void ShowCoordinates(Point point) { ShowCursorCoordinates(point, 1, 0, kFootprintWindowKind); }

void RecordMove(FootprintEditorRecord* editor, Point offset) {
  UndoParameters undo{};
  undo.point = offset;
  RecordEditorUndo(editor, kUndoMove, undo);
}

void ClearUndo(FootprintEditorRecord* editor) { ClearEditorUndo(editor); }

bool CarriesPinLabels(int16_t kind) {
  return (kind >= kRoundPadKind && kind <= kRectPadVKind) || (kind >= kSpokePadRoundKind && kind <= 63);
}

}  // namespace editor_tools

using namespace editor_tools;

namespace {

// The single element drag: the element in XOR follows the snapped mouse with
// its handles; its pin labels follow at the end.
void DragCurrentElement(FootprintEditorRecord* editor, Point click) {
  EraseElementHandles(editor);
  DesignElement* current = CurrentElement(editor);
  if (!current) return;
  const DesignElement start = *current;
  ShowCoordinates(start.point);
  auto outline = [&](Point by) {
    DesignElement moved = start;
    moved.point.h = int16_t(moved.point.h + by.h);
    moved.point.v = int16_t(moved.point.v + by.v);
    OffsetRect(&moved.bounds, by.h, by.v);
    DrawElement(editor, moved, false, true);
  };
  Point offset{0, 0};
  const bool moved = TrackDragInWindow(DragWindowOf(editor, true), click, outline, &offset, [&](Point by) {
    ShowCoordinates(Point{int16_t(start.point.v + by.v), int16_t(start.point.h + by.h)});
  });
  if (moved) {
    Rect before = kEmptyBounds, after = kEmptyBounds;
    // The element and, for a pad, its pin labels.
    MoveElementWithLabels(editor, editor->currentElement, offset, &before, &after);
    RecordMove(editor, offset);
    Invalidate(editor, OutsetRect(before, 10));
    Invalidate(editor, OutsetRect(after, 10));
  } else if (DesignElement* e = CurrentElement(editor)) {
    Invalidate(editor, OutsetRect(e->bounds, 2));
  }
  PlaceElementHandles(editor);
  editor->selectionFrameShown = 0;
}

// The multiple selection dragged by its frame.
void DragSelectionFrame(FootprintEditorRecord* editor, Point click) {
  if (editor->currentElement) SetScrapSelection(nullptr, true);
  const Rect start = editor->selectionBounds;
  Rect a = start, b = kEmptyBounds;
  auto frame = [&](Point by) { FrameMovedBy(editor, start, by); };
  Focus(editor);
  PenState pen;
  GetPenState(&pen);
  Point offset{0, 0};
  // The frame is drawn already: the outline starts as it.
  const bool moved = TrackDragInWindow(DragWindowOf(editor, true), click, frame, &offset, [&](Point by) {
    editor->selectionBounds = start;
    OffsetRect(&editor->selectionBounds, by.h, by.v);
  });
  SetPenState(&pen);
  if (moved) {
    MoveEditorSelection(editor, offset, &a, &b);
    HideElementInfo(editor);
    Invalidate(editor, OutsetRect(a, 10));
    Invalidate(editor, OutsetRect(b, 10));
  }
  editor->selectionFrameShown = 1;
}

// The rubber band from the click; false when the mouse did not move.
bool TrackEditorBand(FootprintEditorRecord* editor, Point click, Rect* band) {
  Focus(editor);
  // The band stays as the frame of phase 1, so the frame's next step
  // erases it with the same pattern.
  editor->displaySettings.framePhase = 1;
  std::memcpy(editor->displaySettings.framePattern, gFramePatterns[0], 8);
  PenState pen;
  GetPenState(&pen);
  const bool drawn = TrackBandInWindow(
      DragWindowOf(editor, false), click, [&](const Rect& r) { FrameInFramePattern(editor, r); }, band);
  SetPenState(&pen);
  return drawn;
}

bool InHandle(FootprintEditorRecord* editor, Point p) {
  for (const Rect& r : editor->handleRects)
    if (r.right > r.left && PtInRect(p, &r)) return true;
  return false;
}

}  // namespace

// ---- The pointer tool ----------------------------------------------------------------------------

uint8_t EditorPointerClick(FootprintEditorRecord* editor, const WindowMessage* message, const uint8_t* layers) {
  const Point click = message->where;
  const bool shift = message->shiftDown != 0;
  Rect a = kEmptyBounds, b = kEmptyBounds;
  SetScrapSelection(nullptr, false);
  uint8_t result = 0;
  // 1. Several selected: a drag inside the frame moves them all; a click
  //    outside drops the selection.
  if (!shift && editor->selectedCount > 1) {
    if (!PtInRect(click, &editor->selectionBounds)) {
      // A frame that is not on the screen is not drawn away (XOR would draw it).
      if (editor->selectionFrameShown) EraseEditorFrame(editor);
      editor->selectionBounds = kEmptyBounds;
      editor->selectionFrameShown = 0;
      editor->selectedCount = 0;
      editor->selectionFrame = editor->selectionBounds;
    } else {
      DragSelectionFrame(editor, click);
      return 0;
    }
  }
  // 2. One item or Shift: the handles, the element under the click, a text,
  //    or a rubber band.
  if (shift) EndEditorFrameAnimation(editor);
  if (CurrentElement(editor) && InHandle(editor, click)) {
    ResizeElementByHandle(editor, click);
    return 0;
  }
  EraseElementHandles(editor);
  int16_t count = editor->selectedCount;
  uint8_t found = 0;
  HitTestEditorElements(editor, click, layers, &count, shift, &found);
  editor->selectedCount = count;
  if (PickEditorText(editor, message, layers)) return 0;
  if (!CurrentElement(editor)) {
    Rect band{};
    if (TrackEditorBand(editor, click, &band)) {
      if (shift) FrameInFramePattern(editor, band);
      editor->selectionFrameShown = 1;
      editor->displaySettings.framePhase = 1;
      editor->selectionBounds = band;
      editor->bandBounds = band;
      a = band;
      count = editor->selectedCount;
      SelectEditorElementsInBand(editor, layers, message->controlDown != 0, &count, shift, &result);
      editor->selectedCount = count;
      if (shift) {
        const Rect all = EditorSelectionBounds(editor);
        if (!EmptyRect(&all)) editor->selectionBounds = all;
        DrawEditorFrame(editor, false);
      }
      if (editor->selectedCount < 2) {
        EndEditorFrameAnimation(editor);
        editor->selectionBounds = editor->selectionFrame;
      }
    }
  } else if (shift) {
    const Rect all = EditorSelectionBounds(editor);
    if (!EmptyRect(&all)) editor->selectionBounds = all;
    if (editor->selectedCount > 1) {
      editor->selectionFrameShown = 1;
      DrawEditorFrame(editor, false);
    }
  } else if (editor->selectedCount < 2) {
    // 3. One element: it is dragged.
    DragCurrentElement(editor, click);
  }
  Invalidate(editor, OutsetRect(a, 10));
  Invalidate(editor, OutsetRect(b, 10));
  return result;
}

// ---- The text tool -------------------------------------------------------------------------------

void EditorTextClick(FootprintEditorRecord* editor, const WindowMessage* message) {
  SetEditorModified(editor, true);
  const Point click = message->where;
  if (editor->textEntry) {
    // Five units round the field still belong to it.
    const Rect near = OutsetRect(TextEntryRect(editor->textEntry), 5);
    if (PtInRect(click, &near)) {
      TextEntryClick(editor->textEntry, click);
      return;
    }
    CommitFootprintTextEntry(editor);
  }
  TextRecord* text = FindEditorTextAt(editor->textListHead, click, 3);
  if (!text) {
    Point at = click;
    Snap(editor, &at);
    editor->textEntry = OpenTextEntry(nullptr, editor->currentTextStyle, at, nullptr);
    if (editor->textEntry) Invalidate(editor, TextEntryRect(editor->textEntry));
    return;
  }
  // A label that is neither vertical, turned nor picked goes back into a
  // field; committing the field makes it a label again.
  if (text->stored.pinNode != kTextRefDes || (text->stored.flags[0] & 0x0F) != 0) return;
  Str255 string;
  GetTextString(text, editor->stringPool, string);
  TextStyle* style = TextStyleOf(text);
  const Rect bounds = text->stored.bounds;
  // A committed field's text starts one unit right of the field's corner:
  // the field opens one unit left of the label, so that committing it
  // unchanged puts the label back in its place.
  const Point at{bounds.top, int16_t(bounds.left - 1)};
  Invalidate(editor, bounds);
  DeleteTextRecord(text, &editor->textListHead, &editor->textListTail);
  if (editor->currentText == text) editor->currentText = nullptr;
  editor->textEntry = OpenTextEntry(nullptr, style ? style : editor->currentTextStyle, at, string);
  if (!editor->textEntry) return;
  TextEntryClick(editor->textEntry, click);
  Invalidate(editor, OutsetRect(TextEntryRect(editor->textEntry), 2));
}

// ---- The create tool -----------------------------------------------------------------------------

void EditorCreateClick(FootprintEditorRecord* editor, const WindowMessage* message) {
  Point start = message->where, end{0, 0};
  if (!CreateByTool(&start, &end, kFootprintWindowKind, false, true, false, true, &kFootprintEditorCreation)) return;
  SetEditorModified(editor, true);
  DesignObject* o = Object(editor);
  if (!o) return;
  editor->currentElement = int16_t(ElementCount(editor));
  MarkFootprintElementsAll();
  MarkFootprintElementsUsed();
  const int16_t layer = std::clamp<int16_t>(editor->currentLayer, 1, 32);
  BitSet(o->layers, layer - 1);
  BitSet(editor->layerSet, layer - 1);
}

// ---- The click by tool ---------------------------------------------------------------------------

void FootprintEditorClick(FootprintEditorRecord* editor, const WindowMessage* message) {
  if (!editor || !message) return;
  gClickShift = message->shiftDown;
  gClickCtrl = message->controlDown;
  gClickModifiers = uint16_t((message->shiftDown ? 0x0200 : 0) | (message->controlDown ? 0x1000 : 0) |
                             (message->optionDown ? 0x0800 : 0));
  gAllLayersClick = 0;
  const uint8_t* layers = editor->visibleLayers;
  Focus(editor);
  if (editor->zoomToolActive) {
    if (ZoomEditorByDrag(editor, message->where)) EndZoomTool(kFootprintWindowKind);
    return;
  }
  const Point click = message->where;
  switch (editor->toolMode) {
    case kEditorSelectMode: {
      NoteSelectionToolClick();
      SetScrapReferencePoint(click);
      gAllLayersClick = gClickModifiers != 0 ? 1 : 0;
      if (message->clickCount > 1 && editor->selectedCount < 2) {
        // The idle pass opens what was double clicked.
        gEditorDoubleClickPending = 1;
        gEditorDoubleClickPoint = click;
        break;
      }
      CommitFootprintTextEntry(editor);
      // The way back replays on what is selected: a click that ends with
      // the selection it began with keeps it (selecting anew drops it).
      const UndoRecordCopy undo = CopyEditorUndo(editor);
      EditorSelectionPrint before;
      if (undo.kind != kUndoNone) before = SelectedInEditor(editor);
      WindowRef window = editor->window;
      // With several selected the pointer drags them or drops them and
      // looks anew, once: a second look after the drag would find the
      // press outside the moved frame and drop what was just moved.
      // Ctrl and Shift on one item ask for a text first.
      const bool textFirst = editor->selectedCount < 2 && message->shiftDown && message->controlDown;
      if (!(textFirst && PickEditorText(editor, message, layers))) EditorPointerClick(editor, message, layers);
      // (A window closed meanwhile took its editor with it.)
      const bool stillOpen = !window || IsValidWindow(window);
      if (stillOpen && undo.kind != kUndoNone && PendingEditorUndoKind(editor) == kUndoNone &&
          SelectedInEditor(editor) == before)
        RestoreEditorUndo(editor, undo);
      gLastClickTick = TickCount();
      gLastClickPoint = click;
      break;
    }
    case kEditorTextMode:
      EditorTextClick(editor, message);
      break;
    case kEditorCrossMode:
      EditorCreateClick(editor, message);
      break;
    case kEditorNameMode:
    case kEditorLabelMode:
      NameLabelToolClick(editor, message);
      break;
    default:
      CommitFootprintTextEntry(editor);
      break;
  }
  gAllLayersClick = 0;
}
