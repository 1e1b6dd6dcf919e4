/*
 * Turns the footprint waiting in the placement buffer into a numbered object of the current
 * design. PlaceBufferAsDevice tests the target point, then inside one failure frame makes the
 * object, copies elements and texts onto mapped layers, and lets the attribute step settle class,
 * name, reference and labels. The tail of the design's text list, noted before the copying,
 * separates old texts from new: what follows it is deleted after a failure and redrawn after a
 * success. The buffer's own elements and texts are left unchanged by the copying.
 */
#include "board/footprints/placement/FootprintPlacement.h"

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "board/database/connectivity/NetStore.h"
#include "board/database/records/MasterReferenceTable.h"
#include "board/database/records/ShellHooks.h"
#include "board/editing/devices/DeviceReferences.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/drawing/ElementDrawing.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/transform/Rotation.h"
#include "board/footprints/creation/InternalFootprint.h"
#include "board/footprints/creation/ToolObjects.h"
#include "board/footprints/hooks/FootprintHooks.h"
#include "board/footprints/library/FootprintChannels.h"
#include "board/footprints/library/PlacementBuffer.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/designs/LibraryChannels.h"
#include "board/shell/settings/BuiltInTables.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "kit/FailureFrames.h"
#include "platform/core/Strings.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Windows.h"

namespace {

constexpr int32_t kNameLimit = 17;
// Must not be 0: the failure frame returns it as its code, and 0 there means the device was
// placed.
constexpr int32_t kCancelledPlacement = 1;

// Shortens a Pascal string by lowering its length byte alone: 20 characters cut to 17 keep their
// bytes, but only the first 17 count. A shorter string is left as it is.
void CutTo(unsigned char* s, int32_t limit) {
  if (s[0] > limit) s[0] = uint8_t(limit);
}

bool OnBoard(int32_t x) { return x >= -kBoardLimit && x <= kBoardLimit; }

// The sums are made in 32 bits, so a right edge of 20000 moved by 20000 is tested as 40000 and not
// as the wrapped -25536.
bool MovedRectOnBoard(const Rect& r, Point p) {
  return OnBoard(int32_t(r.left) + p.h) && OnBoard(int32_t(r.right) + p.h) && OnBoard(int32_t(r.top) + p.v) &&
         OnBoard(int32_t(r.bottom) + p.v);
}

// Narrows the sums to 16 bits without a test of its own; for a footprint's elements,
// MovedRectOnBoard has to come first.
void MoveRect(Rect* r, Point p) {
  r->left = int16_t(r->left + p.h);
  r->right = int16_t(r->right + p.h);
  r->top = int16_t(r->top + p.v);
  r->bottom = int16_t(r->bottom + p.v);
}

// The layer map of the placement: the identity for INT; for a library
// footprint its entry's layer types mapped onto the design's.
void PlacementLayerMap(DesignRecord* g, int16_t* map) {
  // Entry n - 1 holds the target of layer n. The identity is set first because the two returns
  // below leave the map as it is.
  InitLayerOrderIdentity(map);
  if (gPlacementBuffer.internalFootprint || gLibraryChannelIndex == kChannelInternal) return;
  LibraryChannel* channel = WorkingLibraryChannel();
  if (!channel || !channel->selectedEntry) return;
  const StoredPlbEntry& entry = channel->selectedEntry->stored;
  uint32_t used = 0;
  std::memcpy(&used, entry.layerSet, sizeof used);
  RemapPasteLayers(entry.layerTable, g->layerAttributes, used, map);
}

// A layer outside 1 to 32 passes through, and an unusable entry keeps the layer: with map[4] = 9
// layer 5 becomes 9, with map[4] = 0 it stays 5.
int16_t Mapped(const int16_t* map, int16_t layer) {
  if (layer < 1 || layer > 32) return layer;
  const int16_t to = map[layer - 1];
  return to >= 1 && to <= 32 ? to : layer;
}

// The design's style with the font, size and face of a footprint's style.
TextStyle* DesignStyleLike(DesignRecord* g, TextStyle* style) {
  if (!style || !g->textStyles) return g->defaultStyle;
  // The scratch style starts zeroed, so the parts that are not copied do not carry the footprint's
  // values into the search of the design's list.
  TextStyle scratch{};
  CopyTextStyleParts(style, &scratch, 1 | 2 | 4);
  TextStyle* found = InternTextStyle(&scratch, g->textStyles);
  return found ? found : g->defaultStyle;
}

void DrawPlacedText(DesignRecord* g, TextRecord* t) {
  if (!g->window || TextFlag(t, kTextNotVisible)) return;
  DrawDesignText(g, t);
}

// The object's copy of the buffer's elements, moved by p and on the mapped
// layers; drawn when the design has a window.
void CopyElements(DesignRecord* g, Handle object, Point p, const int16_t* map) {
  const PlacementBuffer& b = gPlacementBuffer;
  if (!b.elements || b.elementCount <= 0) return;
  // The count is held to what the handle really contains: with 36-byte elements, a count of 10
  // over a block of 288 bytes copies 8.
  const int32_t count = std::min<int32_t>(b.elementCount, GetHandleSize(b.elements) / kElementSize);
  Handle copy = NewHandle(count * kElementSize);
  if (!copy) RaiseFailure(kErrNoMemory);
  std::memcpy(HandleData(copy), HandleData(b.elements), size_t(count) * kElementSize);
  DesignElement* e = HandleAs<DesignElement>(copy);
  // The bounds are gathered from the moved elements instead of being taken from the buffer, so
  // they fit exactly the elements copied.
  Rect bounds = kEmptyBounds;
  for (int32_t i = 0; i < count; ++i) {
    e[i].point.h = int16_t(e[i].point.h + p.h);
    e[i].point.v = int16_t(e[i].point.v + p.v);
    MoveRect(&e[i].bounds, p);
    e[i].layer = Mapped(map, e[i].layer);
    // Net and tie start at 0 in the design, whatever the buffer's elements held.
    e[i].net = 0;
    e[i].tie = 0;
    UnionRect(&bounds, &e[i].bounds, &bounds);
  }
  DesignObject* o = HandleAs<DesignObject>(object);
  // From here the object owns the new block, and discarding the object is what a later failure
  // relies on.
  o->elements = copy;
  o->elementCount = int16_t(count);
  o->bounds = bounds;
  if (!g->window) return;
  FocusDesignWindow();
  for (int32_t i = 0; i < count; ++i) {
    // Each pass goes through the handle again and draws from a local copy, so no pointer into the
    // block is held across the drawing call.
    const DesignElement element = HandleAs<DesignElement>(copy)[i];
    DrawBoardElement(g->diagonalSpokes, &element, 0, 0, 0, 0, &g->layerDisplayTable);
  }
}

// The design's copies of the buffer's texts, numbered for the object, moved
// by p, on the mapped layers. With labels to follow, the reference and name
// texts are not drawn here: their strings, visibility and places are the
// labels' (the footprint's "\L" and its own name drawn under "#2" gave a
// garbled name that stayed on the screen).
void CopyTexts(DesignRecord* g, int16_t number, Point p, const int16_t* map, bool labelsFollow, PlacedLabels* labels) {
  // Remembers the design's style for each buffer style, so texts that share a style search the
  // design's list once.
  std::unordered_map<TextStyle*, TextStyle*> styles;
  for (const TextRecord* from = gPlacementBuffer.textHead; from; from = from->next) {
    Str255 string;
    GetTextString(from, gPlacementBuffer.pool, string);
    TextRecord* t = NewTextRecord(&g->textListHead, &g->textListTail);
    if (!t) RaiseFailure(kErrNoMemory);
    TextRecord* next = t->next;
    t->stored = from->stored;
    t->next = next;
    // The token copied with the stored part belongs to the buffer's pool; the string has to be
    // interned again for the design's pool.
    InternTextString(string, t, g->labelPool);
    t->stored.objectIndex = number;
    auto found = styles.find(from->style);
    if (found == styles.end()) found = styles.emplace(from->style, DesignStyleLike(g, from->style)).first;
    t->style = found->second;
    MoveRect(&t->stored.bounds, p);
    t->stored.layer = Mapped(map, t->stored.layer);
    // The attribute step walks the list from this record, which spares it the texts that were
    // there before.
    if (!labels->firstText) labels->firstText = t;
    if (t->stored.pinNode == kTextRefDes && TextFlag(t, kTextNodeAttrib)) {
      // A second reference text is kept as a free drawing text.
      t->stored.pinNode = kTextFreeDrawing;
      SetTextFlag(t, kTextNodeAttrib, false);
    } else if (t->stored.pinNode == kTextRefDes) {
      labels->reference = t;
      // Point takes the vertical value first, hence top before left. The corner is noted after the
      // move, in board coordinates.
      labels->referenceAt = Point{t->stored.bounds.top, t->stored.bounds.left};
      if (labelsFollow) continue;
    } else if (t->stored.pinNode == kTextObjectName) {
      labels->name = t;
      labels->nameAt = Point{t->stored.bounds.top, t->stored.bounds.left};
      if (labelsFollow) continue;
    }
    DrawPlacedText(g, t);
  }
}

// The new device's area (its elements and the texts made after `after`) is
// drawn again by the next update, as a redraw draws it: each text in its
// layer's colour, hidden ones not at all.
void RedrawPlacedDevice(DesignRecord* g, Handle object, TextRecord* after) {
  Rect area = HandleAs<DesignObject>(object)->bounds;
  // An empty area is replaced and not united, so a device without elements does not pull its empty
  // bounds into the redraw.
  auto add = [&](const Rect& r) {
    if (EmptyRect(&r)) return;
    if (EmptyRect(&area))
      area = r;
    else
      UnionRect(&area, &r, &area);
  };
  for (TextRecord* t = after ? after->next : g->textListHead; t; t = t->next) add(t->stored.bounds);
  if (!EmptyRect(&area)) InvalidateDesignArea(g, OutsetRect(area, 10));
}

// The device's name as placement gives it: the selected entry's name (cut
// to 17) for a library footprint, empty for INT.
void PlacementName(unsigned char* name) {
  name[0] = 0;
  if (gPlacementBuffer.internalFootprint || gLibraryChannelIndex == kChannelInternal) return;
  LibraryChannel* channel = WorkingLibraryChannel();
  if (channel && channel->selectedEntry) PStrCopy(name, channel->selectedEntry->stored.name);
  CutTo(name, kNameLimit);
}

// The entry is written only after the interning has returned; a failure raised inside it leaves
// the old entry in place.
void InternInto(NameEntry* entry, const unsigned char* string, StringPool pool) {
  NameEntry made;
  InternNameEntry(string, &made, pool);
  *entry = made;
}

// Removes the texts made after `after` (from the head when none).
void DeleteTextsAfter(DesignRecord* g, TextRecord* after) {
  // `after` must still be in the list. The next record is read before each deletion, since the
  // deleted one cannot be followed.
  TextRecord* t = after ? after->next : g->textListHead;
  while (t) {
    TextRecord* next = t->next;
    DeleteTextRecord(t, &g->textListHead, &g->textListTail);
    t = next;
  }
}

// One label text of the device: the one the footprint brought, or a new one
// on layer 1 in the design's current style; its string, kind and visibility;
// at its remembered place, or where the default puts it.
TextRecord* PlaceLabel(DesignRecord* g, Handle object, TextRecord* text, Point at, int16_t kind,
                       const unsigned char* string, bool visible, bool belowDevice) {
  if (!text) {
    text = NewTextRecord(&g->textListHead, &g->textListTail);
    if (!text) RaiseFailure(kErrNoMemory);
    text->stored.layer = 1;
  }
  const DesignObject* o = HandleAs<DesignObject>(object);
  // Bounds and number are copied out here, so the object's pointer is not needed after the calls
  // below that may allocate.
  const Rect device = o->bounds;
  const int16_t number = o->number;
  text->stored.pinNode = kind;
  SetTextFlag(text, kTextNodeAttrib, false);
  SetTextFlag(text, kTextNotVisible, !visible);
  InternTextString(string, text, g->labelPool);
  PlaceAttributeTextOfObject(text, g->labelPool, number);
  // The height is known only now that the bounds have been computed from the string. For a
  // reference above a device with top 100, a height of 12 gives 100 - 12 - 25 = 63, so the text
  // ends at 75, 25 above the device.
  const int16_t height = int16_t(text->stored.bounds.bottom - text->stored.bounds.top);
  // The horizontal value alone is tested, because PlacedLabels sets both to the unknown position
  // and a found text replaces both.
  if (at.h == kUnknownTextPosition)
    at = belowDevice ? Point{int16_t(device.bottom + 25), int16_t(device.left + 10)}
                     : Point{int16_t(device.top - height - 25), int16_t(device.left + 10)};
  // Moves the text from wherever the layout left it, keeping its size.
  OffsetRect(&text->stored.bounds, int16_t(at.h - text->stored.bounds.left), int16_t(at.v - text->stored.bounds.top));
  if (text->stored.layer >= 1 && text->stored.layer <= 32) BitSet(g->textLayerSet, text->stored.layer - 1);
  DrawPlacedText(g, text);
  return text;
}

// The value and attributes texts of the device after the dialog: an existing
// one takes the answer (or goes when it is empty), a missing one is made
// below the device for an answer that is not empty.
void PlaceAttributeTexts(DesignRecord* g, Handle object, const DeviceAttributes& a) {
  const int16_t number = HandleAs<DesignObject>(object)->number;
  // Both texts have the kind kTextAttribute; the kTextObjAttrib flag, set for attributes and clear
  // for value, tells them apart.
  for (const bool attributes : {true, false}) {
    const unsigned char* string = attributes ? a.attributes : a.value;
    const bool visible = attributes ? a.attributesVisible : a.valueVisible;
    TextRecord* text = nullptr;
    for (TextRecord* t = g->textListHead; t && !text; t = t->next)
      if (t->stored.objectIndex == number && t->stored.pinNode == kTextAttribute &&
          TextFlag(t, kTextObjAttrib) == attributes)
        text = t;
    if (text && string[0] == 0) {
      DeleteTextRecord(text, &g->textListHead, &g->textListTail);
      continue;
    }
    if (string[0] == 0) continue;
    const Rect device = HandleAs<DesignObject>(object)->bounds;
    Point at{int16_t(device.bottom + 4), device.left};
    if (text) {
      // The corner is saved before the bounds are computed anew, so a changed string stays where
      // the text was.
      at = Point{text->stored.bounds.top, text->stored.bounds.left};
    } else {
      text = NewTextRecord(&g->textListHead, &g->textListTail);
      if (!text) RaiseFailure(kErrNoMemory);
      text->stored.layer = 1;
      text->stored.pinNode = kTextAttribute;
      SetTextFlag(text, kTextObjAttrib, attributes);
    }
    SetTextFlag(text, kTextNotVisible, !visible);
    InternTextString(string, text, g->labelPool);
    PlaceAttributeTextOfObject(text, g->labelPool, number);
    OffsetRect(&text->stored.bounds, int16_t(at.h - text->stored.bounds.left), int16_t(at.v - text->stored.bounds.top));
  }
}

}  // namespace

bool AskAttributesOnPlacement() { return gDesignDefaults && gDesignDefaults->autoRefLabeling != 0; }

void PreparePlacementFootprint(DesignRecord* design) {
  // A filled buffer is kept even if the selection or rotation has changed since; whoever changes
  // them has to free it first.
  if (!PlacementBufferEmpty()) return;
  if (gLibraryChannelIndex == kChannelInternal) {
    ReferInternalFootprint(ChannelRotationStep());
    return;
  }
  PrepareChannelPlacement(design);
}

void PlaceAttributeTextOfObject(TextRecord* text, StringPool pool, int16_t objectNumber) {
  PlaceAttributeText(false, text, pool, objectNumber);
}

void DeviceAttributesOnPlacement(Handle object, bool withLabels, const PlacedLabels& labels) {
  DesignRecord* g = gCurrentDesign;
  if (!g || !IsValidHandle(object)) return;
  DeviceAttributes a{};
  LibraryChannel* channel = WorkingLibraryChannel();
  const bool external = !gPlacementBuffer.internalFootprint && gLibraryChannelIndex != kChannelInternal;
  a.classId = external && channel && channel->selectedEntry ? channel->selectedEntry->stored.classId : 0;
  const DesignObject* o = HandleAs<DesignObject>(object);
  if (g->labelPool) GetNameEntryPString(o->name, g->labelPool, a.name);
  const int16_t number = o->number;
  // An object with the no-pads bit keeps an empty reference and so gets no label by default;
  // otherwise object 12 starts as "#12".
  if (!BitTst(o->flags, kObjectNoPadsBit)) {
    Str255 digits;
    NumToString(number, digits);
    CToPStr("#", a.referenceDesignator);
    PStrCat(a.referenceDesignator, digits);
  }
  // Without a defaults record the reference is shown and the name hidden.
  a.referenceVisible = gDesignDefaults ? gDesignDefaults->refLabelsVisible : 1;
  a.nameVisible = gDesignDefaults ? gDesignDefaults->nameLabelsVisible : 0;
  // The texts the footprint brought supply the starting value and attributes; if several are of
  // one sort, the last one counts.
  for (TextRecord* t = labels.firstText; t; t = t->next) {
    if (t->stored.objectIndex != number || t->stored.pinNode != kTextAttribute) continue;
    const bool attributes = TextFlag(t, kTextObjAttrib);
    GetTextString(t, g->labelPool, attributes ? a.attributes : a.value);
    (attributes ? a.attributesVisible : a.valueVisible) = TextFlag(t, kTextNotVisible) ? 0 : 1;
  }
  if (AskAttributesOnPlacement() && gFootprintHooks.editDeviceAttributes) {
    // Leaves through the failure frame of PlaceBufferAsDevice, which removes the object and texts
    // made so far.
    if (!gFootprintHooks.editDeviceAttributes(&a)) RaiseFailure(kCancelledPlacement);
    // This can delete attribute texts, labels.firstText among them, so the walk above has to come
    // first. The remembered reference and name texts are of other kinds and survive it.
    PlaceAttributeTexts(g, object, a);
  }
  HandleAs<DesignObject>(object)->classId = int16_t(a.classId);
  // The dialog may return a longer name than placement gave, so the limit is applied again.
  CutTo(a.name, kNameLimit);
  if (withLabels && a.referenceDesignator[0])
    PlaceLabel(g, object, labels.reference, labels.referenceAt, kTextRefDes, a.referenceDesignator,
               a.referenceVisible != 0, false);
  if (withLabels && a.name[0])
    PlaceLabel(g, object, labels.name, labels.nameAt, kTextObjectName, a.name, a.nameVisible != 0, true);
  // Name and reference are stored in the object even when no label texts are wanted.
  InternInto(&HandleAs<DesignObject>(object)->name, a.name, g->labelPool);
  InternInto(&HandleAs<DesignObject>(object)->refDes, a.referenceDesignator, g->labelPool);
}

OSErr PlaceBufferAsDevice(Point p, bool withLabels, bool assignMasterReference, Handle* placed) {
  if (placed) *placed = 0;
  DesignRecord* g = gCurrentDesign;
  if (!g) return kErrInvalidParameter;
  PreparePlacementFootprint(g);
  // Returns noErr with *placed still 0, so a caller must test both to know that a device exists.
  if (PlacementBufferEmpty()) return noErr;
  if (gLibraryChannelIndex != kChannelInternal) {
    LibraryChannel* channel = WorkingLibraryChannel();
    if (!channel || !channel->selectedEntry) return noErr;
  }
  // Tested before anything is made, so a refusal has nothing to undo. A footprint without elements
  // skips the test.
  if (gPlacementBuffer.elementCount > 0 && !MovedRectOnBoard(gPlacementBuffer.bounds, p)) {
    ShowErrorAlertText(kPlacementOutOfRangeMessage);
    return kErrCancelled;
  }
  TextRecord* const textTail = g->textListTail;
  // Declared outside the frame so that the failure path can see an object made before the failure.
  Handle object = 0;
  const int32_t code = ArmFailureFrame([&] {
    object = NewNumberedObject(g);
    if (!object) RaiseFailure(kErrNoMemory);
    DesignObject* o = HandleAs<DesignObject>(object);
    o->flags[0] = gPlacementBuffer.objectFlags[0];
    o->flags[1] = gPlacementBuffer.objectFlags[1];
    BitClr(o->flags, kObjectSelectedBit);
    // Provisional: the attribute step writes the class again from the library entry, the dialog or
    // 0.
    o->classId = int16_t(gPlacementBuffer.classId);
    Str255 name;
    PlacementName(name);
    InternInto(&HandleAs<DesignObject>(object)->name, name, g->labelPool);
    InternInto(&HandleAs<DesignObject>(object)->footprint, gPlacementBuffer.description, g->labelPool);
    int16_t map[32];
    PlacementLayerMap(g, map);
    CopyElements(g, object, p, map);
    UpdateObjectLayerSet(object);
    // The buffer is relative to its origin, so the origin lands on p and p becomes the datum.
    HandleAs<DesignObject>(object)->datum = p;
    PlacedLabels labels;
    CopyTexts(g, HandleAs<DesignObject>(object)->number, p, map, withLabels, &labels);
    uint8_t changed = 1;
    NormalizeObjectFlags(object, g->labelPool, &changed);
    if (assignMasterReference && !AssignMasterReference(object, &g->masterReferenceSerial)) RaiseFailure(kErrNoMemory);
    // Comes last because the dialog shows and edits what the steps above have made; a cancel then
    // undoes all of them.
    DeviceAttributesOnPlacement(object, withLabels, labels);
  });
  if (code != 0) {
    DeleteTextsAfter(g, textTail);
    if (object) {
      // The index is read from the object, so the reference has to be released before the object
      // is discarded.
      const int32_t reference = HandleAs<DesignObject>(object)->serialIndex;
      if (reference > 0 && g->masterReferenceTable) ReleaseMasterReference(g->masterReferenceTable, reference);
      DiscardDesignObject(g, object);
      // The elements may already have been drawn during the copying; redrawing the pane takes them
      // off the screen.
      if (g->window) InvalWindowPane(static_cast<WindowRef>(g->window), kMainPane);
    }
    return OSErr(code);
  }
  MarkDesignChanged();
  // Bit 0 is layer 1, where label and attribute texts made by placement itself go.
  BitSet(g->textLayerSet, 0);
  for (int i = 0; i < 4; ++i) g->textLayerSet[i] |= gPlacementBuffer.textLayers[i];
  if (g->window) RedrawPlacedDevice(g, object, textTail);
  if (placed) *placed = object;
  return noErr;
}
