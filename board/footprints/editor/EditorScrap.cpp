// The footprint editor's Copy, Cut and Paste of the scrap document. The scrap
// holds one object, numbered 1 before the negation that marks what a paste
// renumbers, with the selected elements of the editor's footprint and the
// texts of its copied pins and its other selected texts (reference, name), all
// relative to the origin (the top-left corner of the selection, on the grid).
// A paste into the editor adds the scrap's elements to the footprint with pin
// numbers that are free in it, and marks the scrap so that a design refuses
// it afterwards (its pins were renumbered for this footprint).
#include <algorithm>
#include <cstring>
#include <unordered_set>
#include <vector>

#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/scrap/Scrap.h"
#include "board/editing/scrap/ScrapInternal.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/selection/Selection.h"
#include "board/editing/texts/PadTexts.h"
#include "board/footprints/editor/EditorTools.h"
#include "board/footprints/editor/EditorToolsInternal.h"
#include "board/footprints/editor/FootprintEditorWindow.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/BuiltInTables.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "platform/core/BitArrays.h"

using namespace editor_tools;

namespace {

constexpr uint8_t kGray[8] = {0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55};
constexpr int32_t kPinNumbersArray = 2;

Point Negated(Point p) { return Point{int16_t(-p.v), int16_t(-p.h)}; }

Rect Moved(Rect r, Point by) {
  if (r.top <= r.bottom) OffsetRect(&r, by.h, by.v);
  return r;
}

bool TakenForScrap(const TextRecord* t) { return TextFlag(t, kTextSelected) || TextFlag(t, kTextSelected2); }

// What a copy took from the editor: the indices of the copied elements and
// the texts that went with them.
struct EditorCopy {
  bool ok = false;
  Point origin{0, 0};
  std::vector<int32_t> elements;
  std::vector<TextRecord*> texts;
};

bool CopyEditorText(ScrapDocument* s, const TextRecord* text, Point back) {
  TextStyle* style = nullptr;
  if (text->style && !(style = InternTextStyle(text->style, s->textStyles))) return false;
  TextRecord* copy = NewTextRecord(&s->textListHead, &s->textListTail);
  if (!copy) return false;
  copy->stored = text->stored;
  copy->style = style;
  // The scrap's object is number 1, negated like every copied owner.
  copy->stored.objectIndex = -1;
  OffsetRect(&copy->stored.bounds, back.h, back.v);
  return true;
}

// The scrap emptied and filled from the editor's selection. On failure the
// scrap is empty again and the memory alert was shown.
EditorCopy BuildEditorCopy(FootprintEditorRecord* editor, ScrapDocument* s) {
  EditorCopy result;
  EraseElementHandles(editor);
  FreeScrapContents(gScrapDocument);
  s->clickedSinceCopy = 0;
  BitClr(s->scrapFlags, kScrapPastedIntoEditor);
  Point origin{editor->selectionBounds.top, editor->selectionBounds.left};
  if (EmptyRect(&editor->selectionBounds)) origin = kZeroPoint;
  SnapToGrid(&origin, false);
  result.origin = origin;
  const Point back = Negated(origin);
  s->referencePoint = origin;
  s->bounds = Moved(editor->selectionBounds, back);
  s->hideThermalRats = 1;
  std::memcpy(s->layerOrder, editor->layerTable, sizeof s->layerOrder);
  s->hasTrace = 0;
  BitSet(s->scrapFlags, kScrapFromFootprintEditor);
  BitClr(s->scrapFlags, kScrapWasCut);
  s->sourceWindow = editor;
  s->labelPool = editor->stringPool ? HandToHand(editor->stringPool) : NewStringPool(nullptr, 1024);
  s->textSerialCount = int16_t(editor->textSerialCounter);
  bool ok = s->labelPool != 0 && s->textStyles != nullptr;
  std::unordered_set<int16_t> pins;
  if (ok && IsValidHandle(editor->footprintObject)) {
    Handle copy = scrap_internal::CopyObjectInto(editor->footprintObject, &s->objectListHead, &s->objectListTail, back);
    ok = copy != 0 && BitArraySet(s->copiedObjectNumbers, 0);
    if (copy) {
      auto* o = HandleAs<DesignObject>(copy);
      o->number = 1;
      Rect bounds = kEmptyBounds;
      for (int32_t e = 1; e <= o->elementCount; ++e) {
        DesignElement* element = ObjectElement(copy, e);
        if (!BitTst(element->flags, kElementSelectedBit)) {
          element->kind = kNoElementKind;
          continue;
        }
        result.elements.push_back(e);
        element->net = element->tie = 0;
        if (IsElementLayered(element->kind) && element->pinIndex > 0) pins.insert(element->pinIndex);
        AddToBounds(&bounds, element->bounds);
      }
      RemoveKindZeroElements(copy);
      HandleAs<DesignObject>(copy)->bounds = bounds;
    }
  }
  for (TextRecord* t = editor->textListHead; ok && t; t = t->next) {
    const int16_t type = t->stored.pinNode;
    const bool pinText = type > 0 && pins.count(type);
    // Besides the reference and name texts, a free or otherwise unowned text
    // selected in the editor goes too: left behind, a Delete would keep it.
    const bool label = type <= 0 && TakenForScrap(t);
    if (!pinText && !label) continue;
    if (!(ok = CopyEditorText(s, t, back))) break;
    result.texts.push_back(t);
  }
  if (!ok) {
    ShowErrorAlert(kScrapNoMemoryMessage);
    FreeScrapContents(gScrapDocument);
    return result;
  }
  for (Handle h = s->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next)
    HandleAs<DesignObject>(h)->number = -1;
  s->selectedCount = editor->selectedCount;
  s->frameShown = editor->selectionFrameShown;
  s->framePhase = editor->displaySettings.framePhase;
  std::memcpy(s->framePattern, editor->displaySettings.framePattern, 8);
  s->frame = Moved(editor->selectionFrame, back);
  s->layerSet = gDesignDefaults ? LoadLayerSet(gDesignDefaults->viewLayers) : 0xFFFFFFFFu;
  result.ok = true;
  return result;
}

bool CopyEditorSelection() {
  FootprintEditorRecord* editor = gFootprintEditor;
  ScrapDocument* s = ScrapOf(gScrapDocument);
  if (!editor || !s) return false;
  Focus(editor);
  if (BuildEditorCopy(editor, s).ok) return true;
  ShowErrorAlert(kCopyFailedMessage);
  return false;
}

void RemoveEditorText(FootprintEditorRecord* editor, TextRecord* text) {
  if (editor->currentText == text) editor->currentText = nullptr;
  DeleteTextRecord(text, &editor->textListHead, &editor->textListTail);
}

// The copy as above, then what it took leaves the editor: the pin numbers of
// the cut pins become free in the footprint (and are kept in the scrap).
bool CutEditorSelection() {
  FootprintEditorRecord* editor = gFootprintEditor;
  ScrapDocument* s = ScrapOf(gScrapDocument);
  if (!editor || !s) return false;
  Focus(editor);
  EditorCopy copy = BuildEditorCopy(editor, s);
  if (!copy.ok) return false;
  SetEditorModified(editor, true);
  BitSet(s->scrapFlags, kScrapFromFootprintEditor);
  BitSet(s->scrapFlags, kScrapWasCut);
  BitClr(s->scrapFlags, kScrapPasted);
  // The clipboard is made with the object and net number sets only; the pin
  // set comes with the first cut from an editor (its disposal frees it).
  if (!s->copiedPinNumbers) s->copiedPinNumbers = BitArrayNew(128);
  if (s->copiedPinNumbers) BitArrayClearAll(s->copiedPinNumbers);
  Rect redraw = OutsetRect(editor->selectionBounds, 5);
  if (Handle object = editor->footprintObject; IsValidHandle(object)) {
    for (int32_t e : copy.elements) {
      DesignElement* element = ObjectElement(object, e);
      AddToBounds(&redraw, OutsetRect(element->bounds, 2));
      if (IsElementLayered(element->kind) && element->pinIndex > 0) {
        if (Handle used = editor->markArrays[kPinNumbersArray]) BitArrayClear(used, element->pinIndex - 1);
        if (s->copiedPinNumbers) BitArraySet(s->copiedPinNumbers, element->pinIndex - 1);
      }
      element->kind = kNoElementKind;
    }
    RemoveKindZeroElements(object);
  }
  for (TextRecord* t : copy.texts) {
    // The footprint's own label and name texts are copied but stay.
    if (t == editor->labelText || t == editor->nameText) continue;
    AddToBounds(&redraw, OutsetRect(t->stored.bounds, 10));
    RemoveEditorText(editor, t);
  }
  editor->selectedCount = 0;
  editor->currentElement = 0;
  editor->selectionFrameShown = 0;
  editor->displaySettings.framePhase = 0;
  std::memcpy(editor->displaySettings.framePattern, kGray, 8);
  s->hasSelection = 0;
  Invalidate(editor, redraw);
  DeselectAllInEditor(editor);
  editor->selectionBounds = editor->selectionFrame = kEmptyBounds;
  return true;
}

// ---- Paste ------------------------------------------------------------------------------------

struct EditorPaste {
  FootprintEditorRecord* editor;
  ScrapDocument* s;
  Point base;
  const int16_t* map;  // none without the remapping
  int32_t count = 0;   // elements pasted and texts made second reference texts
  bool failed = false;
};

int16_t MapLayer(const EditorPaste& p, int16_t layer) {
  if (!p.map || layer < 1 || layer > 32 || p.map[layer - 1] < 1) return layer;
  return p.map[layer - 1];
}

bool AppendEditorElement(FootprintEditorRecord* editor, const DesignElement& element) {
  Handle object = editor->footprintObject;
  auto* o = HandleAs<DesignObject>(object);
  const int32_t count = o->elementCount + 1;
  if (!o->elements) {
    Handle block = NewHandle(kElementSize);
    if (!block) return false;
    HandleAs<DesignObject>(object)->elements = block;
  } else {
    SetHandleSize(o->elements, count * kElementSize);
    if (MemError() != 0) return false;
  }
  o = HandleAs<DesignObject>(object);
  o->elementCount = int16_t(count);
  HandleAs<DesignElement>(o->elements)[count - 1] = element;
  editor->currentElement = int16_t(count);
  return true;
}

// The pin number of a pasted pad made free in the editor: a pad without one
// takes the smallest its scrap object does not use; a number the footprint
// already uses is replaced by the lowest free one, in the scrap too (the pad
// and its pin texts, each text renumbered at most once).
int16_t FreePinNumber(EditorPaste& p, Handle source, int32_t index, std::unordered_set<TextRecord*>* renamed) {
  DesignElement* element = ObjectElement(source, index);
  if (element->pinIndex <= 0) {
    const int16_t next = NextFreePinIndex(source);
    ObjectElement(source, index)->pinIndex = next;
  }
  const int16_t pin = ObjectElement(source, index)->pinIndex;
  Handle used = p.editor->markArrays[kPinNumbersArray];
  if (!used || pin <= 0) return pin;
  if (!BitArrayTest(used, pin - 1)) {
    BitArraySet(used, pin - 1);
    return pin;
  }
  const int16_t fresh = TakeLowestScrapNumber(used);
  if (fresh < 1) {
    p.failed = true;
    return pin;
  }
  ObjectElement(source, index)->pinIndex = fresh;
  const int16_t owner = HandleAs<DesignObject>(source)->number;
  for (TextRecord* t = p.s->textListHead; t; t = t->next) {
    if (t->stored.pinNode != pin || t->stored.objectIndex != owner || renamed->count(t)) continue;
    t->stored.pinNode = fresh;
    renamed->insert(t);
  }
  return fresh;
}

void PasteEditorObject(EditorPaste& p, Handle source) {
  FootprintEditorRecord* editor = p.editor;
  DesignObject* target = HandleAs<DesignObject>(editor->footprintObject);
  NameEntry names[3] = {HandleAs<DesignObject>(source)->name, HandleAs<DesignObject>(source)->refDes,
                        HandleAs<DesignObject>(source)->footprint};
  for (NameEntry& n : names) CopyNameEntry(&n, p.s->labelPool, editor->stringPool);
  target = HandleAs<DesignObject>(editor->footprintObject);
  target->name = names[0];
  target->refDes = names[1];
  target->footprint = names[2];
  std::unordered_set<TextRecord*> renamed;
  const int32_t count = HandleAs<DesignObject>(source)->elementCount;
  for (int32_t e = 1; e <= count; ++e) {
    IdleSpinCursor();
    SetScrapSelection(nullptr, true);
    DesignElement element = *ObjectElement(source, e);
    if (IsElementLayered(element.kind)) element.pinIndex = FreePinNumber(p, source, e, &renamed);
    BitSet(element.flags, kElementSelectedBit);
    element.point.v = int16_t(element.point.v + p.base.v);
    element.point.h = int16_t(element.point.h + p.base.h);
    OffsetRect(&element.bounds, p.base.h, p.base.v);
    element.net = element.tie = 0;
    element.layer = MapLayer(p, element.layer);
    if (!AppendEditorElement(editor, element)) {
      p.failed = true;
      continue;
    }
    ++p.count;
    DrawElement(editor, element, true, false);
  }
}

void PasteEditorTexts(EditorPaste& p) {
  FootprintEditorRecord* editor = p.editor;
  for (const TextRecord* t = p.s->textListHead; t; t = t->next) {
    if (t->stored.pinNode == kTextObjectName) continue;
    IdleSpinCursor();
    TextStyle* style = t->style ? InternTextStyle(t->style, editor->textStyles) : nullptr;
    TextRecord* copy = (t->style && !style) ? nullptr : NewTextRecord(&editor->textListHead, &editor->textListTail);
    if (!copy) {
      p.failed = true;
      continue;
    }
    copy->stored = t->stored;
    copy->style = style;
    copy->stored.objectIndex = 1;
    copy->stored.layer = MapLayer(p, copy->stored.layer);
    Str255 string;
    GetTextString(t, p.s->labelPool, string);
    InternTextString(string, copy, editor->stringPool);
    OffsetRect(&copy->stored.bounds, p.base.h, p.base.v);
    editor->textSerialCounter += 1;
    if (copy->stored.pinNode < 0) {
      copy->stored.pinNode = kTextRefDes;
      SetTextFlag(copy, kTextNodeAttrib, true);
      ++p.count;
    }
    Invalidate(editor, OutsetRect(copy->stored.bounds, 10));
  }
}

// One segment of a pasted trace as a selected line of the footprint, drawn
// left to right (top to bottom when upright) as the line tool makes them.
void AppendTraceSegment(EditorPaste& p, Point a, Point b, int16_t width, int16_t layer) {
  if (b.h < a.h || (b.h == a.h && b.v < a.v)) std::swap(a, b);
  const int16_t margin = int16_t(width / 2 + 1);
  const Rect bounds{int16_t(std::min(a.v, b.v) - margin), int16_t(a.h - margin), int16_t(std::max(a.v, b.v) + margin),
                    int16_t(b.h + margin)};
  DesignElement line{};
  SetElement(&line, width, int16_t(b.h - a.h), int16_t(b.v - a.v), 0, 0, 0, kLineKind, MapLayer(p, layer), a, bounds);
  BitSet(line.flags, kElementSelectedBit);
  if (!AppendEditorElement(p.editor, line)) {
    p.failed = true;
    return;
  }
  ++p.count;
  DrawElement(p.editor, line, true, false);
}

// Every segment of every link of the scrap's nets becomes a line on the
// link's end layer, each with the width of the trace from its start.
void PasteNetsAsLines(EditorPaste& p) {
  ElementArray store = p.s->netStore;
  int32_t n = 0;
  void* q = nullptr;
  while (store && NextUsedElement(store, &n, &q)) {
    const ElementArray links = static_cast<NetRecord*>(q)->links;
    int32_t l = 0;
    void* r = nullptr;
    while (links && NextUsedElement(links, &l, &r)) {
      const LinkRecord link = *static_cast<const LinkRecord*>(r);
      std::vector<TrackCorner> corners;
      if (IsValidHandle(link.corners)) {
        const int32_t count = GetHandleSize(link.corners) / int32_t(sizeof(TrackCorner));
        const auto* c = HandleAs<TrackCorner>(link.corners);
        corners.assign(c, c + count);
      }
      Point from{int16_t(link.startPoint.v + p.base.v), int16_t(link.startPoint.h + p.base.h)};
      for (const TrackCorner& c : corners) {
        const Point to{int16_t(c.point.v + p.base.v), int16_t(c.point.h + p.base.h)};
        AppendTraceSegment(p, from, to, c.track.width, link.end.layer);
        from = to;
      }
      const Point end{int16_t(link.endPoint.v + p.base.v), int16_t(link.endPoint.h + p.base.h)};
      AppendTraceSegment(p, from, end, link.end.width, link.end.layer);
    }
  }
}

void PasteIntoEditor(bool remapLayers) {
  FootprintEditorRecord* editor = gFootprintEditor;
  ScrapDocument* s = ScrapOf(gScrapDocument);
  if (!editor || ScrapHoldsNothing(s)) return;
  EndToolMode(kFootprintWindowKind);
  int16_t map[32];
  InitLayerOrderIdentity(map);
  const Point base = NextPasteBase(s);
  if (!ScrapFitsAt(s, base)) {
    ShowErrorAlert(kPasteBeyondEdgeMessage);
    return;
  }
  Focus(editor);
  SetEditorModified(editor, true);
  BitSet(s->scrapFlags, kScrapPastedIntoEditor);
  BitSet(s->scrapFlags, kScrapPasted);
  EraseElementHandles(editor);
  DeselectAllInEditor(editor);
  editor->currentElement = 0;
  if (remapLayers) RemapPasteLayers(s->layerOrder, editor->layerTable, 0xFFFFFFFFu, map);
  EditorPaste p{editor, s, base, remapLayers ? map : nullptr};
  if (!IsValidHandle(editor->footprintObject)) {
    Handle made = NewHandleClear(sizeof(DesignObject));
    if (!made) {
      ShowErrorAlert(kPasteFailedMessage);
      return;
    }
    HandleAs<DesignObject>(made)->number = 1;
    HandleAs<DesignObject>(made)->datum = editor->rulerOrigin;
    HandleAs<DesignObject>(made)->bounds = kEmptyBounds;
    editor->footprintObject = made;
  }
  SetCheckBeforeSave(editor);
  for (Handle h = s->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) PasteEditorObject(p, h);
  PasteNetsAsLines(p);
  PasteEditorTexts(p);
  editor->selectionBounds = Moved(s->bounds, base);
  editor->selectionFrame = Moved(s->frame, base);
  if (p.count >= 2) {
    editor->selectedCount = int16_t(std::min<int32_t>(p.count, 32767));
    editor->selectionFrameShown = 1;
    editor->displaySettings.framePhase = 1;
    std::memcpy(editor->displaySettings.framePattern, kGray, 8);
    DrawEditorFrame(editor, false);
  } else {
    editor->selectedCount = 0;
    editor->selectionFrameShown = 0;
    editor->displaySettings.framePhase = 0;
    std::memcpy(editor->displaySettings.framePattern, kGray, 8);
    if (p.count == 1) PlaceElementHandles(editor);
  }
  auto* o = HandleAs<DesignObject>(editor->footprintObject);
  const uint32_t layers = o->elements ? ElementLayerSet(HandleAs<DesignElement>(o->elements), o->elementCount) : 0;
  StoreLayerSet(HandleAs<DesignObject>(editor->footprintObject)->layers, layers);
  const uint32_t textLayers = RebuildEditorTextLayerSet();
  if (gDesignDefaults) StoreLayerSet(gDesignDefaults->viewLayers, textLayers | s->layerSet);
  Invalidate(editor, OutsetRect(editor->selectionBounds, 5));
  if (p.failed) ShowErrorAlert(kPasteFailedMessage);
}

}  // namespace

void InstallEditorScrap() {
  gBoardEditingHooks.copyEditorSelection = CopyEditorSelection;
  gBoardEditingHooks.cutEditorSelection = CutEditorSelection;
  gBoardEditingHooks.pasteIntoEditor = PasteIntoEditor;
}
