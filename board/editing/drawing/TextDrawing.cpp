/*
 * Draws text records into the current port, in the platform's fonts or in strokes, and maintains
 * the lists that hold them. DrawTextRecord settles visibility and colour, then either places the
 * pen for DrawText or passes the record to DrawStrokeText, which carries one running point through
 * DrawStrokeGlyph. The rotation uses DrawTextRecord both to erase and to redraw. The optimisation
 * by window kind and the purge start from TextListOwnerOf, so the same code serves a design and
 * the footprint editor through the owner's pointers. SetTextStyle falls back on the default that
 * InitDefaultTextStyle makes.
 */
#include "board/editing/drawing/TextDrawing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecord.h"
#include "board/editing/hooks/BoardEditingHooks.h"
#include "board/editing/state/EditingState.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/settings/DefaultsRecord.h"
#include "kit/BitStrings.h"
#include "kit/NodeList.h"
#include "kit/StringPool.h"
#include "platform/core/Coordinates.h"
#include "platform/core/Memory.h"
#include "platform/draw/Geometry.h"
#include "platform/draw/QuickDraw.h"
#include "platform/ui/Windows.h"
#include "suite/drawing/StrokeText.h"

// Null until InitDefaultTextStyle has run; SetTextStyle then uses DefaultTextStyle() in its place.
TextStyle* gDefaultTextStyle = nullptr;
TextStyle* gDefaultFontStyle = nullptr;

namespace {

int16_t Ascent(const TextRecord* text) {
  TextStyleMetrics m;
  GetTextStyleMetrics(TextStyleOf(text), &m);
  return m.ascent;
}

// The design whose window the current port belongs to, or none.
DesignRecord* DesignOfCurrentPort() {
  // The port may belong to a child window, so the climb goes to the outermost parent, whose kind
  // and reference value lead to the design.
  WindowRef window = GetWindowFromPort(GetPort());
  while (window && GetWindowParent(window)) window = GetWindowParent(window);
  if (!window || GetWindowKind(window) != kDesignWindowKind) return nullptr;
  return static_cast<DesignRecord*>(GetWRefCon(window));
}

// One glyph of the stroke font at the running point; the point moves on along
// the writing direction to where the glyph's end entry says the next begins.
void DrawStrokeGlyph(uint8_t code, Point* point, int32_t s, int32_t d, int16_t rotation, bool mirrored) {
  // The pen is a tenth of the size thick, at least 1. QuickDraw hangs the pen below and to the
  // right of its point, so the origin moves back by half the thickness to centre the stroke. The
  // same half is added again at the end, or the shift would build up from glyph to glyph.
  int32_t p = std::max<int32_t>(s / 10, 1);
  Point origin{Clamp16(point->v - p / 2), Clamp16(point->h - p / 2)};
  const StrokeGlyph& glyph = StrokeGlyphOf(code);
  const StrokeDirections directions = StrokeTextDirections(rotation, mirrored);
  const int32_t e = directions.along, f = directions.up;
  const bool across = directions.across;
  auto at = [&](const StrokeGlyphEntry& entry) {
    // An entry's h counts tenths of a cell and its v twelfths of the size, because d is ten times
    // size over cell. With s 24 and a cell of 12, d is 20, and h 10 gives 10 * 24 / 20 = 12, one
    // cell. The sign of h is dropped here: it only tells a pen-up move from a line.
    int32_t along = std::abs(int32_t(entry.h)) * s / d * e;
    int32_t up = int32_t(entry.v) * s * f / 12;
    if (!across) return Point{Clamp16(origin.v - up), Clamp16(origin.h + along)};
    return Point{Clamp16(origin.v - along), Clamp16(origin.h + up)};
  };
  PenSize(Clamp16(p), Clamp16(p));
  const int32_t k = StrokeGlyphLength(glyph);
  for (int32_t i = 0; i < k; ++i) {
    Point q = at(glyph[i]);
    if (glyph[i].h < 0)
      MoveTo(q.h, q.v);
    else
      LineTo(q.h, q.v);
  }
  // A glyph that fills its whole array has no room for an end entry, so the constants stand in
  // instead of a read past the array.
  StrokeGlyphEntry end = k < kStrokeGlyphEntries ? glyph[k] : StrokeGlyphEntry{kStrokeEndV, kStrokeEndH};
  Point q = at(end);
  MoveTo(q.h, q.v);
  // The end entry sits on the baseline (height 3): taking its point whole
  // would lift every character by 3/12 of the size, so only the distance
  // along the writing direction is taken.
  if (across)
    point->v = Clamp16(q.v + p / 2);
  else
    point->h = Clamp16(q.h + p / 2);
}

}  // namespace

bool TextsShownAtWindowScale() {
  DesignRecord* design = DesignOfCurrentPort();
  if (!design) return true;
  // Without the defaults record the minimum is 0.
  double minimum = gDesignDefaults ? gDesignDefaults->textSuppressBelow : 0.0;
  return double(ZoomLevel(design)) >= minimum;
}

// The glyphs are fitted to the stored bounds, not to the style: the style's size only places the
// first baseline of a vertical text.
void DrawStrokeText(StringPool pool, const TextRecord* text, int16_t rotation, bool mirrored) {
  if (!text) return;
  Rect b = text->stored.bounds;
  int32_t size = TextStyleOf(text)->size;
  // Above 10 the box and the size shrink by 10 / gZoomScale, so 100 at scale 20 becomes 50; at 10
  // or below they are used as they stand.
  if (gZoomScale > 10) {
    auto scale = [](int32_t v) { return Clamp16(v * 10 / gZoomScale); };
    b = Rect{scale(b.top), scale(b.left), scale(b.bottom), scale(b.right)};
    size = size * 10 / gZoomScale;
  }
  Str255 s;
  GetTextString(text, pool, s);
  // An empty string counts as one character, which keeps the divisions by n valid; the drawing
  // loop then does not run.
  int32_t n = std::max<int32_t>(s[0], 1);
  bool vertical = rotation == 0 && TextFlag(text, kTextVertical);
  Point start;
  if (vertical) {
    start = Point{Clamp16(b.top + size), mirrored ? b.right : b.left};
  } else {
    // The start is the end of the baseline where the first glyph begins: lower left at 0, upper
    // left at 90, upper right at 180, lower right at 270. Mirroring takes the other end of the
    // same baseline.
    switch (rotation) {
      case 90:
        start = Point{mirrored ? b.bottom : b.top, b.left};
        break;
      case 180:
        start = Point{b.top, mirrored ? b.left : b.right};
        break;
      case 270:
        start = Point{mirrored ? b.top : b.bottom, b.right};
        break;
      default:
        start = Point{b.bottom, mirrored ? b.right : b.left};
        break;
    }
  }
  int32_t width = b.right - b.left, height = b.bottom - b.top;
  int32_t glyphSize, cell;
  if (rotation == 90 || rotation == 270) {
    glyphSize = width;
    cell = (height - 2) / n;
  } else if (vertical) {
    glyphSize = height / n;
    cell = width - 4;
  } else {
    glyphSize = height;
    cell = (width - 2) / n;
  }
  // Both values stay at 1 or more because cell divides on the next line and d divides in
  // DrawStrokeGlyph. A box 24 high and 62 wide with 5 characters gives cell (62 - 2) / 5 = 12 and
  // d 240 / 12 = 20.
  cell = std::max<int32_t>(cell, 1);
  int32_t d = std::max<int32_t>(glyphSize * 10 / cell, 1);
  Point point = start;
  for (int32_t i = 1; i <= s[0]; ++i) {
    // Stacked characters do not follow the running point: each restarts from the first one's
    // place, so with glyphSize 10 the third sits 24 below the start.
    if (vertical && i > 1) point = Point{Clamp16(start.v + (i - 1) * (glyphSize + 2)), start.h};
    DrawStrokeGlyph(s[i], &point, glyphSize, d, vertical ? int16_t(0) : rotation, mirrored);
  }
}

void DrawTextRecord(const TextRecord* text, StringPool pool, uint8_t forced) {
  if (!text) return;
  if (!forced && !TextsShownAtWindowScale()) return;
  PackedColor savedFore = GetForeColorPacked();
  // A hidden text still runs through the drawing, only in the background colour;
  // RotateTextQuarterTurn relies on this to erase.
  bool hidden = TextFlag(text, kTextNotVisible);
  if (hidden) ForeColorPacked(PackedColor(gLayerDrawStyle.backColour));
  int16_t rotation = TextRotation(text);
  bool mirrored = TextFlag(text, kTextDrawLeft);
  if (TextFlag(text, kTextVector)) {
    PenMode(patCopy);
    DrawStrokeText(pool, text, rotation, mirrored);
  } else if (!TextFlag(text, kTextVertical)) {
    TextStyle* style = TextStyleOf(text);
    const Rect& b = text->stored.bounds;
    // DrawText starts on the baseline, so the pen lies one ascent in from the edge that the
    // letters' tops face: top at 0, right at 90, bottom at 180, left at 270. A top of 100 and an
    // ascent of 9 put it at 109.
    int16_t a = Ascent(text);
    Point pen;
    switch (rotation) {
      case 90:
        pen = Point{mirrored ? b.bottom : b.top, Clamp16(b.right - a)};
        break;
      case 180:
        pen = Point{Clamp16(b.bottom - a), mirrored ? b.left : b.right};
        break;
      case 270:
        pen = Point{mirrored ? b.top : b.bottom, Clamp16(b.left + a)};
        break;
      default:
        pen = Point{Clamp16(b.top + a), mirrored ? b.right : b.left};
        break;
    }
    SetTextAngle(rotation);
    SetTextBackwards(mirrored);
    TextFont(style->fontNumber);
    TextSize(style->size);
    TextFace(style->face);
    TextMode(srcOr);
    Str255 s;
    GetTextString(text, pool, s);
    MoveTo(pen.h, pen.v);
    DrawText(s + 1, 0, s[0]);
    // Angle and mirroring are reset so that they do not carry over to the next text drawn; font,
    // size, face and mode stay as set here.
    SetTextAngle(0);
    SetTextBackwards(false);
  }
  if (hidden) ForeColorPacked(savedFore);
}

void InvalidateTextBounds(const TextRecord* text) {
  if (!text || TextFlag(text, kTextNotVisible)) return;
  WindowRef front = FrontWindow();
  if (!front) return;
  // The window's pane is switched to the main one for the invalidation only, and the caller's pane
  // is put back.
  int16_t pane = GetWindowPane(front);
  SetWindowPane(front, kMainPane);
  InvalWindowRect(front, &text->stored.bounds);
  SetWindowPane(front, pane);
}

void RotateTextQuarterTurn(TextRecord* text, StringPool pool) {
  if (!text || TextFlag(text, kTextNotVisible)) return;
  // Erase: the text drawn hidden.
  SetTextFlag(text, kTextNotVisible, true);
  // Forced, so that the zoom test cannot skip the erasing. It must come before the bounds and
  // rotation change, while the record still describes what is on the screen.
  DrawTextRecord(text, pool, 1);
  SetTextFlag(text, kTextNotVisible, false);
  auto centre = [](const Rect& r) {
    return Point{int16_t(r.top + (r.bottom - r.top) / 2), int16_t(r.left + (r.right - r.left) / 2)};
  };
  Point before = centre(text->stored.bounds);
  int16_t rotation = TextRotation(text);
  // DrawStrokeText stacks characters only at rotation 0, so the flag is dropped when the text
  // leaves it.
  if (rotation == 0) SetTextFlag(text, kTextVertical, false);
  // The turns run 0, 270, 180, 90 and back to 0; 0 is handled apart so that the value does not
  // become negative.
  SetTextRotation(text, int16_t(rotation == 0 ? 270 : rotation - 90));
  Rect old = text->stored.bounds;
  ComputeTextBounds(text, pool);
  OffsetRect(&text->stored.bounds, old.left, old.top);
  // The new bounds can differ in width and height, so keeping the corner would shift the text. The
  // difference of the centres is added instead: 50 before and 44 after move the bounds by 6.
  Point after = centre(text->stored.bounds);
  OffsetRect(&text->stored.bounds, int16_t(before.h - after.h), int16_t(before.v - after.v));
  DrawTextRecord(text, pool, 1);
}

// ---- Optimisation and purge -----------------------------------------------------------

bool TextListOwnerOf(int16_t windowKind, TextListOwner* owner) {
  *owner = TextListOwner{};
  // A hook that is not set and a hook that answers false both mean no owner. For a design,
  // serialCounter and flags keep the null set above, and its counters are reached through the
  // design itself.
  if (windowKind == kFootprintWindowKind)
    return gBoardEditingHooks.editorTextList && gBoardEditingHooks.editorTextList(owner);
  DesignRecord* design = gCurrentDesign;
  if (windowKind != kDesignWindowKind || !design) return false;
  owner->head = &design->textListHead;
  owner->tail = &design->textListTail;
  owner->pool = &design->labelPool;
  owner->objects = design->objectListHead;
  owner->design = design;
  owner->currentLayer = DrawFields(design)->currentLayer;
  return true;
}

void OptimizeTextRecords(int16_t windowKind) {
  TextListOwner owner;
  if (!TextListOwnerOf(windowKind, &owner) || !*owner.pool) return;
  ShowStatusNote("One Moment Please... Optimizing Text Records");
  OptimizeTextList(owner);
  HideStatusNote();
}

// Works in two phases: names and strings first go into a second pool, with the results held in
// vectors, and records, links and the pool pointer are rewritten only once all of that has
// succeeded. Afterwards the old pool is disposed of, so a pool handle copied before the call must
// not be used again.
void OptimizeTextList(const TextListOwner& owner) {
  if (!owner.pool || !*owner.pool) return;
  DesignRecord* design = owner.design;
  StringPool oldPool = *owner.pool;
  int16_t quantum = PoolHeader(oldPool)->quantum;
  StringPool pool = NewStringPool(gApplicationZone, quantum);
  if (!pool) return;
  if (GrowStringPool(pool, PoolCapacity(oldPool)) != noErr) {
    DisposeStringPool(pool);
    return;
  }

  // Every name and text is interned into the new pool: through an index,
  // not a search of all of its bytes for each.
  StringPoolIndexing indexing;
  // Longest strings first; equal lengths keep their order.
  std::vector<TextRecord*> texts;
  for (TextRecord* t = *owner.head; t; t = t->next) texts.push_back(t);
  std::stable_sort(texts.begin(), texts.end(), [](const TextRecord* a, const TextRecord* b) {
    return PoolTokenLength(a->stored.token) > PoolTokenLength(b->stored.token);
  });

  bool failed = false;
  // An empty name becomes {0, 0}. A copied length that differs from the source's counts as a
  // failure; the loops still run on, and the flag is tested once before anything is committed.
  auto copyName = [&](NameEntry* entry) {
    Str255 name;
    name[0] = 0;
    if (entry->length > 0) GetNameEntryPString(*entry, oldPool, name);
    if (name[0] == 0) {
      *entry = NameEntry{0, 0};
      return;
    }
    NameEntry copied{0, 0};
    InternNameEntry(name, &copied, pool);
    if (copied.length != name[0]) failed = true;
    *entry = copied;
  };
  // Names are copied into the new pool first, then the texts; a pool that
  // cannot grow leaves everything as it was.
  std::vector<NameEntry> names;
  // The order of the pushes is a contract with the loops that read names[k++] below: three names
  // per object, then three table entries per index. With two objects the design's tables begin at
  // names[6].
  for (Handle object = owner.objects; object && IsValidHandle(object); object = HandleAs<DesignObject>(object)->next) {
    DesignObject* o = HandleAs<DesignObject>(object);
    for (NameEntry* e : {&o->name, &o->refDes, &o->footprint}) {
      NameEntry copy = *e;
      copyName(&copy);
      names.push_back(copy);
    }
  }
  if (design)
    for (int i = 0; i < 32; ++i)
      for (NameEntry* table : {design->dataLayerNames, design->fabToolNames, design->checkToolNames}) {
        NameEntry copy = table[i];
        copyName(&copy);
        names.push_back(copy);
      }
  std::vector<uint32_t> tokens;
  for (TextRecord* t : texts) {
    Str255 s;
    GetTextString(t, oldPool, s);
    // Token 0 stands for an empty string, which is not interned and cannot count as a failure.
    uint32_t token = s[0] ? InternPoolPString(pool, s, nullptr) : 0;
    if (s[0] && PoolTokenLength(token) != s[0]) failed = true;
    tokens.push_back(token);
  }
  if (failed) {
    DisposeStringPool(pool);
    return;
  }
  size_t k = 0;
  for (Handle object = owner.objects; object && IsValidHandle(object); object = HandleAs<DesignObject>(object)->next) {
    DesignObject* o = HandleAs<DesignObject>(object);
    o->name = names[k++];
    o->refDes = names[k++];
    o->footprint = names[k++];
  }
  if (design)
    for (int i = 0; i < 32; ++i)
      for (NameEntry* table : {design->dataLayerNames, design->fabToolNames, design->checkToolNames})
        table[i] = names[k++];
  // The list is linked anew in sorted order; without texts both ends become null.
  TextRecord* head = nullptr;
  TextRecord* tail = nullptr;
  for (size_t i = 0; i < texts.size(); ++i) {
    texts[i]->stored.token = tokens[i];
    texts[i]->next = nullptr;
    if (!head)
      head = texts[i];
    else
      tail->next = texts[i];
    tail = texts[i];
  }
  *owner.head = head;
  *owner.tail = tail;
  *owner.pool = pool;
  // The counters are set from the new pool's fill, and the flag that they differ is cleared with
  // them.
  if (design) {
    DesignViewState* view = ViewState(design);
    view->textSerialCounter = PoolUsed(pool);
    view->storedTextSerial = int16_t(view->textSerialCounter);
    BitClr(design->designFlags, kDesignTextCountersDifferBit);
  } else {
    if (owner.serialCounter) *owner.serialCounter = PoolUsed(pool);
    if (owner.flags) BitClr(owner.flags, owner.packingBit);
  }
  DisposeStringPool(oldPool);
}

// Uses kTextSelected as the mark for removal, so the texts' earlier selection is overwritten.
// Marks are taken off the texts to keep, and the last sweep deletes what is still marked,
// including candidates that match no pad or object.
int32_t PurgeSurplusText(int16_t windowKind) {
  TextListOwner owner;
  if (!TextListOwnerOf(windowKind, &owner)) return 0;
  DesignRecord* design = owner.design;
  if (!*owner.head || !owner.objects) return 0;
  // The footprint editor always purges duplicates; a design asks first.
  bool duplicates = !design || ConfirmAlert(std::string_view("Do you wish to purge Surplus Text?"), "NO", "PURGE") == 0;
  TextRecord** head = owner.head;
  TextRecord** tail = owner.tail;
  StringPool pool = *owner.pool;
  // If the user declines, no text is marked, and the last sweep takes only the empty and "\L"
  // texts.
  for (TextRecord* t = *head; t; t = t->next) SetTextFlag(t, kTextSelected, duplicates && t->stored.pinNode >= -1);
  int32_t removed = 0;
  auto deleteText = [&](TextRecord* t) {
    DeleteTextRecord(t, head, tail);
    ++removed;
  };
  if (duplicates) {
    for (Handle object = owner.objects; object && IsValidHandle(object);
         object = HandleAs<DesignObject>(object)->next) {
      int16_t number = HandleAs<DesignObject>(object)->number;
      int16_t count = HandleAs<DesignObject>(object)->elementCount;
      Handle elements = HandleAs<DesignObject>(object)->elements;
      // The count is limited to what the handle's size can hold, so the pad loop cannot read past
      // the block.
      if (elements && IsValidHandle(elements))
        count = int16_t(std::min<int32_t>(count, GetHandleSize(elements) / kElementSize));
      else
        count = 0;
      // Of the marked texts with the same object, node and kTextNodeAttrib state, the last in the
      // list loses its mark and the others are deleted: of A, B and C, C stays. A second pad with
      // the same pinIndex finds no mark left and changes nothing.
      auto keepLast = [&](int16_t node, bool pinNumbers) {
        TextRecord* last = nullptr;
        for (TextRecord* t = *head; t; t = t->next)
          if (TextFlag(t, kTextSelected) && t->stored.objectIndex == number && t->stored.pinNode == node &&
              TextFlag(t, kTextNodeAttrib) == pinNumbers)
            last = t;
        if (!last) return;
        SetTextFlag(last, kTextSelected, false);
        for (TextRecord* t = *head; t;) {
          TextRecord* next = t->next;
          if (t != last && TextFlag(t, kTextSelected) && t->stored.objectIndex == number && t->stored.pinNode == node &&
              TextFlag(t, kTextNodeAttrib) == pinNumbers)
            deleteText(t);
          t = next;
        }
      };
      for (int16_t i = count; i >= 1; --i) {
        const DesignElement& e = HandleAs<DesignElement>(elements)[i - 1];
        if (!IsFlashedPadKind(e.kind)) continue;
        keepLast(e.pinIndex, true);
        keepLast(e.pinIndex, false);
      }
      if (design) {
        keepLast(kTextRefDes, true);
        keepLast(kTextRefDes, false);
      }
    }
  }
  for (TextRecord* t = *head; t;) {
    // The successor is read first because t may be deleted in this pass.
    TextRecord* next = t->next;
    Str255 s;
    GetTextString(t, pool, s);
    if (t->stored.pinNode == kTextRefDes && s[0] == 2 && s[1] == '\\' && s[2] == 'L')
      SetTextFlag(t, kTextSelected, true);
    if (TextFlag(t, kTextSelected) || s[0] == 0) deleteText(t);
    t = next;
  }
  return removed;
}

// ---- Text styles --------------------------------------------------------------------------

void InitDefaultTextStyle() {
  // A repeated call keeps the styles already made and applies standard style 0 only to a new
  // record.
  InitTextStyles();
  if (!gDefaultTextStyle) {
    gDefaultTextStyle = NewDefaultTextStyle();
    if (gDefaultTextStyle) SetStandardTextStyle(gDefaultTextStyle, 0);
  }
  if (!gDefaultFontStyle) gDefaultFontStyle = NewDefaultTextStyle();
}

void SetTextStyle(TextRecord* text, TextStyle* source, int32_t mask, TextStyleList list) {
  if (!text || !list) return;
  InitTextStyles();
  TextStyle* scratch = NewDefaultTextStyle();
  if (!scratch) return;
  const TextStyle* present = text->style ? text->style : (gDefaultTextStyle ? gDefaultTextStyle : DefaultTextStyle());
  // The style is put together in a scratch record, so the one the text points to, which other
  // texts may share, is not altered. With mask 2 and a source of size 9, a bold 12-point style
  // stays bold in its font and becomes 9-point. A null source leaves the present parts unchanged.
  CopyTextStyleParts(present, scratch, 1 | 2 | 4);
  if (source) CopyTextStyleParts(source, scratch, mask & 7);
  TextStyle* node = InternTextStyle(scratch, list);
  // If no node could be made, the text keeps the style it had.
  if (node) text->style = node;
  AddGlobalTextStyle(scratch);
}
