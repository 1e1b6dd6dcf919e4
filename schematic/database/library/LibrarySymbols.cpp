/*
 * Turns library symbols into components on a sheet, then turns, moves, names and packages them. A
 * placement is built apart from the sheet: elements and texts are copied, an id is taken, the
 * reference designator and name texts are made, and only then do the component and its texts join
 * the sheet's lists. The geometry functions work through RotatePointAbout, and the element
 * functions end by calling GetSheetElementBounds, because component bounds are gathered from the
 * element bounds. Texts hang on the sheet, tied to a component by its id, so functions that change
 * a component's elements leave its texts to the caller.
 */
#include "schematic/database/library/LibrarySymbols.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/draw/Geometry.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/ProjectLink.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"

namespace {

// An empty rectangle adds nothing, so a running union can start from kNoRect without pulling the
// result towards (0, 0).
Rect Union(const Rect& a, const Rect& b) {
  if (EmptyRect(&a)) return b;
  if (EmptyRect(&b)) return a;
  Rect r;
  UnionRect(&a, &b, &r);
  return r;
}

constexpr Rect kNoRect = {0, 0, 0, 0};

// Either flag is enough to keep a component out of the project. Adding and removing both ask here,
// so each registration is matched by the same test.
bool RegistersWithProject(const SheetComponent* c) {
  return !(c->stored.componentFlags[0] & (kComponentNetSymbol | kComponentPlainGraphic));
}

void MoveTextTo(SheetText* text, int16_t top, int16_t left) {
  Rect& r = text->stored.bounds;
  OffsetRect(&r, int16_t(left - r.left), int16_t(top - r.top));
}

// Blanks are trimmed before the cut, so leading ones don't use up the 17 characters. A string of
// blanks alone becomes empty.
std::string Trimmed17(std::string s) {
  size_t a = s.find_first_not_of(' ');
  s = a == std::string::npos ? std::string() : s.substr(a, s.find_last_not_of(' ') - a + 1);
  if (s.size() > 17) s.resize(17);
  return s;
}

// The texts of a placement being built aside.
struct PlacementTexts {
  // Kept off the sheet's own list until PlaceSymbolOnSheet succeeds; a failing step disposes the
  // whole chain from the head.
  SheetText* head = nullptr;
  SheetText* tail = nullptr;
};

// Makes sure the component has a text of the kind (-1 REFDES, -4 NAME) with
// the string: the placeholder when there is one (kept at its anchor), else a
// new text placed above the component.
bool EnsureComponentText(SheetRecord* sheet, SheetComponent* component, int16_t kind, SheetText* existing,
                         PlacementTexts* texts, const std::string& string, bool visible, bool hasPins) {
  SheetText* t = existing;
  Point anchor{};
  if (t) {
    // Taken before the string changes: the new string may give the box another size, and the text
    // is moved back below by the difference between the two anchors.
    anchor = DefaultTextAnchor(t);
  } else {
    t = NewSheetText(&texts->head, &texts->tail);
    if (!t) return false;
    // The text is already in the chain here, so a false return leaves it for the caller to dispose
    // of.
    SetSheetTextOwnerId(t, component->stored.componentId);
    t->style =
        InternTextStyle(sheet->currentTextStyle ? sheet->currentTextStyle : DefaultTextStyle(), sheet->textStyles);
    if (!t->style) return false;
  }
  SetSheetTextKind(t, kind);
  // With the free flag gone TitleFieldCode returns 0 for this text, so it no longer counts as a
  // placeholder.
  SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) & ~kTextFlagFree));
  SetSheetTextString(t, sheet->namePool, string);
  if (existing) {
    Point now = DefaultTextAnchor(t);
    OffsetRect(&t->stored.bounds, int16_t(anchor.h - now.h), int16_t(anchor.v - now.v));
  } else if (kind == kTextName) {
    PlaceTextAboveComponent(component, t);
  } else {
    PlaceTextLeftAboveComponent(component, t);
  }
  // A text is shown only if the component has pins and the option asks for it; otherwise it exists
  // but is hidden.
  uint16_t flags = TextFlagsWord(t);
  SetTextFlagsWord(t, (hasPins && visible) ? uint16_t(flags & ~kTextFlagHidden) : uint16_t(flags | kTextFlagHidden));
  return true;
}

}  // namespace

// Tells the placeholders of a symbol apart: 1 for a free text starting with \L, 2 for \N, in
// either case of the letter, 0 for any other text. What follows the letter is not looked at here;
// PlaceSymbolOnSheet takes it as the designator prefix, so \LU gives 1 and the prefix U.
int16_t TitleFieldCode(const SheetText* text, StringPool pool) {
  if (text->stored.textKind != kTextRefDes || !(TextFlagsWord(text) & kTextFlagFree)) return 0;
  std::string s = SheetTextString(text, pool);
  if (s.size() < 2 || s[0] != '\\') return 0;
  if (s[1] == 'L' || s[1] == 'l') return 1;
  if (s[1] == 'N' || s[1] == 'n') return 2;
  return 0;
}

// Builds three nested boxes: graphicBounds leaves out the nodes, elementBounds takes them in, and
// fullBounds adds the texts that are neither hidden nor placeholders. Placing uses the first and
// the preview the second, so this has to run again after the elements change.
void ComputeSymbolBounds(LibrarySymbolRecord* symbol) {
  Rect graphic = kNoRect, all = kNoRect;
  for (const SheetElement* e = symbol->firstElement; e; e = e->next) {
    all = Union(all, e->head.bounds);
    if (e->head.kind != kElementNode) graphic = Union(graphic, e->head.bounds);
  }
  Rect full = all;
  for (const SheetText* t = symbol->firstText; t; t = t->next)
    if (!TitleFieldCode(t, symbol->namePool) && !(TextFlagsWord(t) & kTextFlagHidden))
      full = Union(full, t->stored.bounds);
  symbol->graphicBounds = graphic;
  symbol->elementBounds = all;
  symbol->fullBounds = full;
}

// ---- Geometry -----------------------------------------------------------------------------

Point RotatePointAbout(Point p, Point c, int16_t code) {
  // v grows downward, so kRotate90 turns clockwise on the screen: about (0, 0), a point 10 to the
  // right (v 0, h 10) comes out 10 below (v 10, h 0). An unknown code leaves the point alone.
  int32_t dv = p.v - c.v, dh = p.h - c.h;
  switch (code) {
    case kRotate90:
      return Point{int16_t(c.v + dh), int16_t(c.h - dv)};
    case kRotate180:
      return Point{int16_t(c.v - dv), int16_t(c.h - dh)};
    case kRotateMinus90:
      return Point{int16_t(c.v - dh), int16_t(c.h + dv)};
    case kMirrorHorizontal:
      return Point{p.v, int16_t(c.h - dh)};
    case kMirrorVertical:
      return Point{int16_t(c.v - dv), p.h};
    default:
      return p;
  }
}

// Turning swaps corners, so the minimum and maximum of each axis make a proper rectangle again.
// The shift goes on each axis whose direction is reversed, because a rectangle's right and bottom
// edges lie just past its last pixel. Columns 0 to 20 mirrored about h 0 become -20 to 0, and a
// shift of 1 makes them -19 to 1, which covers the mirrored pixels exactly.
Rect TransformSymbolRect(Rect rect, Point centre, int16_t code, int16_t shift) {
  Point a = RotatePointAbout(Point{rect.top, rect.left}, centre, code);
  Point b = RotatePointAbout(Point{rect.bottom, rect.right}, centre, code);
  Rect r = {std::min(a.v, b.v), std::min(a.h, b.h), std::max(a.v, b.v), std::max(a.h, b.h)};
  if (shift) {
    int16_t dh = 0, dv = 0;
    if (code == kMirrorHorizontal || code == kRotate90)
      dh = shift;
    else if (code == kMirrorVertical || code == kRotateMinus90)
      dv = shift;
    else if (code == kRotate180)
      dh = dv = shift;
    OffsetRect(&r, dh, dv);
  }
  return r;
}

void TransformSheetElement(SheetElement* e, Point centre, int16_t code) {
  Point* p = e->head.points;
  int16_t* data = SheetElementData(e);
  switch (e->head.kind) {
    case kElementRect:
    case kElementOval:
    case kElementRoundRect:
    case kElementArc: {
      // These shapes are held as two opposite corners, which must stay top left and bottom right.
      Rect r = TransformSymbolRect(Rect{p[0].v, p[0].h, p[1].v, p[1].h}, centre, code, 0);
      p[0] = Point{r.top, r.left};
      p[1] = Point{r.bottom, r.right};
      // The two corner measures belong to the two axes, and a quarter turn exchanges the axes.
      if (e->head.kind == kElementRoundRect && (code == kRotate90 || code == kRotateMinus90))
        std::swap(data[0], data[1]);
      if (e->head.kind == kElementArc) {
        // Angles run clockwise from the top. A mirrored arc must start where the old one ended, so
        // its extent is subtracted too: start 30 with extent 90 becomes 240 when mirrored
        // horizontally, and 420, brought back to 60, when mirrored vertically. The extent itself
        // stays the same.
        int32_t start = data[0], arc = data[1];
        switch (code) {
          case kMirrorHorizontal:
            start = 360 - start - arc;
            break;
          case kMirrorVertical:
            start = 540 - start - arc;
            break;
          case kRotate90:
            start += 90;
            break;
          case kRotate180:
            start += 180;
            break;
          case kRotateMinus90:
            start += 270;
            break;
          default:
            break;
        }
        // The second remainder brings negative angles into 0 to 359 as well.
        data[0] = int16_t(((start % 360) + 360) % 360);
      }
      break;
    }
    case kElementPoly:
      // The data holds v, h pairs; a last word without a partner is left as it is. The two head
      // points are turned as well, by falling through.
      for (int32_t i = 0; i + 1 < e->head.dataWords; i += 2) {
        Point q = RotatePointAbout(Point{data[i], data[i + 1]}, centre, code);
        data[i] = q.v;
        data[i + 1] = q.h;
      }
      [[fallthrough]];
    default:
      // The points are turned one by one and not sorted into corners, so the first stays the first
      // and a line keeps its direction.
      p[0] = RotatePointAbout(p[0], centre, code);
      p[1] = RotatePointAbout(p[1], centre, code);
      break;
  }
  GetSheetElementBounds(e);
}

// The box has 2 units of slack at the end of the text, which must follow the reading direction. It
// is taken off the old end, the bare box is transformed, and the slack is put back at the end that
// fits the new rotation.
void TransformSheetText(SheetText* text, Point centre, int16_t code) {
  uint16_t f = TextFlagsWord(text);
  int32_t r = 0;
  // 270 degrees may be stored as its own flag or as the 90 and 180 flags together; both are read,
  // but a turned text is written back with the pair.
  if (f & kTextFlagRotated270)
    r = 270;
  else if ((f & kTextFlagRotated180) && (f & kTextFlagRotated90))
    r = 270;
  else if (f & kTextFlagRotated180)
    r = 180;
  else if (f & kTextFlagRotated90)
    r = 90;
  Rect& b = text->stored.bounds;
  switch (r) {
    case 0:
      b.right -= 2;
      break;
    case 90:
      b.bottom -= 2;
      break;
    case 180:
      b.left += 2;
      break;
    default:
      b.top += 2;
      break;
  }
  // Here the code is used as an angle: 270 turned by 90 gives 360, which becomes 0 and clears all
  // three flags. For a code that is not a multiple of 90 the flags stay, so only the box moves and
  // the text still reads the same way.
  if (code % 90 == 0 && code != 0) {
    r = (((r + code) % 360) + 360) % 360;
    f &= uint16_t(~(kTextFlagRotated270 | kTextFlagRotated90 | kTextFlagRotated180));
    if (r == 90)
      f |= kTextFlagRotated90;
    else if (r == 180)
      f |= kTextFlagRotated180;
    else if (r == 270)
      f |= kTextFlagRotated90 | kTextFlagRotated180;
    SetTextFlagsWord(text, f);
  }
  b = TransformSymbolRect(b, centre, code, 1);
  switch (r) {
    case 0:
      b.right += 2;
      break;
    case 90:
      b.bottom += 2;
      break;
    case 180:
      b.left -= 2;
      break;
    default:
      b.top -= 2;
      break;
  }
}

void ScaleSheetElement(SheetElement* e, double factor) {
  // Rounds to the nearest whole number, with halves going up: 2.5 becomes 3 and -2.5 becomes -2.
  auto scale = [factor](int16_t v) { return int16_t(std::floor(v * factor + 0.5)); };
  // A pen scaled down to 0 would draw nothing, so it stays at least 1.
  e->head.pen = uint8_t(std::max<int32_t>(1, scale(e->head.pen)));
  for (Point& p : e->head.points) p = Point{scale(p.v), scale(p.h)};
  int16_t* data = SheetElementData(e);
  // Only data that holds lengths or positions is scaled. An arc's data are angles, which do not
  // change with size.
  if (e->head.kind == kElementArrow || e->head.kind == kElementRoundRect || e->head.kind == kElementPoly)
    for (int32_t i = 0; i < e->head.dataWords; ++i) data[i] = scale(data[i]);
  GetSheetElementBounds(e);
}

// The stored bounds are gathered without the nodes, as in ComputeSymbolBounds. The position turns
// about the same centre, so it keeps its place relative to the elements.
void TransformSheetComponent(SheetComponent* c, Point centre, int16_t code) {
  Rect graphic = kNoRect;
  for (SheetElement* e = c->firstElement; e; e = e->next) {
    TransformSheetElement(e, centre, code);
    if (e->head.kind != kElementNode) graphic = Union(graphic, e->head.bounds);
  }
  SetSheetComponentBounds(c, graphic);
  c->stored.position = RotatePointAbout(c->stored.position, centre, code);
}

void OffsetSheetComponent(SheetComponent* c, Point offset) {
  Rect bounds = c->stored.bounds;
  // Empty bounds (a part drawn by its pins alone) stay as they are: moved,
  // the empty marker {32767, 32767, -32768, -32768} would wrap round into a
  // box of one point far off.
  if (!EmptyRect(&bounds)) OffsetRect(&bounds, offset.h, offset.v);
  SetSheetComponentBounds(c, bounds);
  c->stored.position.v = int16_t(c->stored.position.v + offset.v);
  c->stored.position.h = int16_t(c->stored.position.h + offset.h);
  for (SheetElement* e = c->firstElement; e; e = e->next) OffsetSheetElement(e, offset);
}

// Takes in the nodes too, unlike the stored bounds, so it also covers a part drawn by its pins
// alone.
Rect SheetComponentBounds(const SheetComponent* c) {
  Rect r = kNoRect;
  for (const SheetElement* e = c->firstElement; e; e = e->next) r = Union(r, e->head.bounds);
  return r;
}

// ---- Placing -----------------------------------------------------------------------------

// Texts go beside what the component covers (ComponentExtent): its bounds, or
// the pins of a part drawn by its pins alone, whose empty bounds would put the
// text near (32767, 32767), outside the drawing area.
void PlaceTextLeftAboveComponent(const SheetComponent* c, SheetText* t) {
  // The text ends 10 above the component and 2 left of it. For a component at top 100, left 50, a
  // text 12 high and 20 wide goes to top 78, left 28, so its lower right corner is at (90, 48).
  const Rect& r = t->stored.bounds;
  const Rect b = ComponentExtent(c);
  MoveTextTo(t, int16_t(b.top - 10 - (r.bottom - r.top)), int16_t(b.left - 2 - (r.right - r.left)));
}

void PlaceTextAboveComponent(const SheetComponent* c, SheetText* t) {
  // Stands on the same line as the designator but starts 4 right of the component's left edge,
  // which leaves 6 between the two texts.
  const Rect& r = t->stored.bounds;
  const Rect b = ComponentExtent(c);
  MoveTextTo(t, int16_t(b.top - 10 - (r.bottom - r.top)), int16_t(b.left + 4));
}

SheetComponent* PlaceSymbolOnSheet(SheetRecord* sheet, const LibrarySymbolRecord* symbol, Point position,
                                   const PlacementOptions& options) {
  if (!symbol->firstElement) return nullptr;
  SheetComponent* c = NewSheetComponent();
  if (!c) return nullptr;
  PlacementTexts texts;
  int32_t id = 0;
  // Undoes a placement at any step: nothing has been linked to the sheet yet, so the component and
  // the text chain are simply disposed of, and the id is given back if one was taken.
  auto fail = [&]() -> SheetComponent* {
    DisposeSheetComponent(c);
    DisposeTextList(texts.head);
    if (id) ReleaseNumber(sheet->componentIdSet, id);
    return nullptr;
  };
  for (const SheetElement* e = symbol->firstElement; e; e = e->next) {
    SheetElement* copy = CopySheetElement(e, &c->firstElement, &c->lastElement);
    if (!copy) return fail();
    OffsetSheetElement(copy, position);
  }
  // A result of 0 means that no number is free.
  id = TakeLowestNumber(sheet->componentIdSet, kMaxSixteenBitNumber);
  if (!id) return fail();
  c->stored.componentId = int16_t(id);
  std::memcpy(c->stored.componentFlags, symbol->componentFlags, 2);
  c->stored.classId = symbol->classId;
  c->stored.position = position;
  // Set before the texts are made, because a new designator or name text is placed beside the
  // component's extent.
  Rect bounds = symbol->graphicBounds;
  OffsetRect(&bounds, position.h, position.v);
  SetSheetComponentBounds(c, bounds);
  SheetText* refDesPlaceholder = nullptr;
  SheetText* namePlaceholder = nullptr;
  for (const SheetText* s = symbol->firstText; s; s = s->next) {
    SheetText* t = NewSheetText(&texts.head, &texts.tail);
    if (!t) return fail();
    SetStoredSheetText(t, s->stored);
    t->style = InternTextStyle(s->style ? s->style : DefaultTextStyle(), sheet->textStyles);
    if (!t->style) return fail();
    // The copied record still refers to strings in the symbol's pool, which mean nothing in the
    // sheet's pool. Both are cleared and the strings are stored again in the sheet's pool.
    t->stored.string = 0;
    t->stored.altString = 0;
    std::string string = SheetTextString(s, symbol->namePool);
    if (!string.empty()) {
      t->stored.string = InternPoolText(sheet->namePool, string.data(), int16_t(string.size()), nullptr);
      if (!t->stored.string) return fail();
    }
    if (TextFlagsWord(s) & kTextFlagExpanded) {
      std::string alt = PoolStringOf(s->stored.altString, symbol->namePool);
      t->stored.altString = alt.empty() ? 0 : InternPoolText(sheet->namePool, alt.data(), int16_t(alt.size()), nullptr);
    }
    SetSheetTextOwnerId(t, int16_t(id));
    OffsetRect(&t->stored.bounds, position.h, position.v);
    ExpandTitleFieldText(sheet, t);
    // Judged by the library text with the symbol's pool, not by the copy, which has just been
    // through ExpandTitleFieldText.
    int16_t code = TitleFieldCode(s, symbol->namePool);
    // Only the first placeholder of each sort is used; later ones stay in the placement as copied
    // texts.
    if (code == 1 && !refDesPlaceholder) refDesPlaceholder = t;
    if (code == 2 && !namePlaceholder) namePlaceholder = t;
  }
  bool hasPins = !(symbol->componentFlags[0] & kComponentPlainGraphic);
  // A component with pins gets a designator text even without a placeholder. A plain graphic gets
  // one only in place of its placeholder, with an empty string and hidden.
  if (refDesPlaceholder || hasPins) {
    std::string designator;
    if (hasPins) {
      std::string prefix = refDesPlaceholder ? SheetTextString(refDesPlaceholder, sheet->namePool) : "";
      // Drops the backslash and its letter: \LIC gives the prefix IC, and \L alone gives an empty
      // prefix.
      prefix = prefix.size() > 2 ? prefix.substr(2) : "";
      designator = options.designators ? options.designators->Make(prefix) : MakeAutoSheetRefDes(sheet, prefix);
      if (designator.empty()) return fail();
    }
    if (!EnsureComponentText(sheet, c, kTextRefDes, refDesPlaceholder, &texts, designator, options.refDesVisible,
                             hasPins))
      return fail();
  }
  // The name is a Pascal string: byte 0 is the length and the characters follow it.
  std::string name(reinterpret_cast<const char*>(symbol->name + 1), symbol->name[0]);
  if (namePlaceholder || options.namesVisible)
    if (!EnsureComponentText(sheet, c, kTextName, namePlaceholder, &texts, name, options.namesVisible, hasPins))
      return fail();
  // Stored whether or not a name text was made. An empty name is stored as 0, so 0 means failure
  // only when there was a name to store.
  c->stored.symbolName = name.empty() ? 0 : InternPoolText(sheet->namePool, name.data(), int16_t(name.size()), nullptr);
  if (!name.empty() && !c->stored.symbolName) return fail();
  // Everything is made: the component and its texts join the sheet.
  StampSheetComponentSerial(c, sheet);
  AddComponentToSheet(sheet, c);
  // The finished chain is hung on the end of the sheet's list in one step, which keeps the order
  // of the symbol's texts.
  if (texts.head) {
    if (sheet->lastText)
      sheet->lastText->next = texts.head;
    else
      sheet->firstText = texts.head;
    sheet->lastText = texts.tail;
  }
  MarkSheetModified(sheet);
  return c;
}

// Makes a separate list of scaled copies, without texts, which the caller has to dispose of. Null
// means either that a copy failed or that the symbol has no elements.
SheetElement* PreviewSymbolElements(const LibrarySymbolRecord* symbol) {
  SheetElement* head = nullptr;
  SheetElement* tail = nullptr;
  const Rect& b = symbol->elementBounds;
  int32_t width = b.right - b.left;
  // Only the width decides: up to 44 the symbol keeps its size, and beyond that it is shrunk. A
  // width of 86 gives 45 / 90 = 0.5, so it is drawn 43 wide.
  double factor = width + 4 > 48 ? 45.0 / (width + 4) : 1.0;
  for (const SheetElement* e = symbol->firstElement; e; e = e->next) {
    SheetElement* copy = CopySheetElement(e, &head, &tail);
    if (!copy) {
      DisposeSheetElementList(head);
      return nullptr;
    }
    // Moved to the origin first, because scaling works from (0, 0) and would otherwise shift the
    // symbol as well as shrink it. The last offset then puts it in its place in the preview.
    OffsetSheetElement(copy, Point{int16_t(-b.top), int16_t(-b.left)});
    if (factor != 1.0) ScaleSheetElement(copy, factor);
    OffsetSheetElement(copy, Point{174, 2});
  }
  return head;
}

// ---- Packages --------------------------------------------------------------------------------

bool MakeSectionRefDes(SheetRecord* sheet, SheetComponent* c, const std::string& designator,
                       const std::string& packageName, GrowingOwnerTexts* texts) {
  // Gives one component of a package its designator and the package's name. With texts the lookups
  // are confined to this owner's texts; without it they walk the whole sheet. False comes back
  // only when a new designator text can't be made, and then the component is unchanged.
  const int32_t id = c->stored.componentId;
  SheetText* refDes =
      texts ? FindComponentRefDesText(texts->Of(id), id) : FindComponentRefDesText(WalkSheetTexts(sheet), id);
  SheetText* name = texts ? FindComponentNameText(c, texts->Of(id)) : FindComponentNameText(c, WalkSheetTexts(sheet));
  if (!refDes) {
    refDes = NewSheetText(nullptr, nullptr);
    if (!refDes) return false;
    refDes->style =
        InternTextStyle(sheet->currentTextStyle ? sheet->currentTextStyle : DefaultTextStyle(), sheet->textStyles);
    if (!refDes->style) {
      DisposeSheetText(refDes);
      return false;
    }
    SetSheetTextKind(refDes, kTextRefDes);
    SetSheetTextOwnerId(refDes, c->stored.componentId);
    SetTextFlagsWord(refDes, kTextFlagHidden);
    // Linked before its string is stored: a pool that raises for want of
    // memory then leaves the text with the sheet, not lost.
    refDes->next = nullptr;
    if (sheet->lastText)
      sheet->lastText->next = refDes;
    else
      sheet->firstText = refDes;
    sheet->lastText = refDes;
    SetSheetTextString(refDes, sheet->namePool, designator);
    PlaceTextLeftAboveComponent(c, refDes);
  } else {
    // A designator that ended left of its part (where a new one is placed)
    // and would now reach into it keeps its right end: grown to the right,
    // "U1" became "U1.A" over the start of the part's name ("U1.ALM358").
    const bool changed = SheetTextString(refDes, sheet->namePool) != designator;
    // The right end of the old string, so it must be worked out before the new string is stored.
    const int16_t right = int16_t(refDes->stored.bounds.left + ComputeSheetTextBounds(refDes, sheet->namePool).right);
    SetSheetTextString(refDes, sheet->namePool, designator);
    constexpr uint16_t kTurned = kTextFlagRotated90 | kTextFlagRotated180 | kTextFlagRotated270;
    const int16_t edge = ComponentExtent(c).left;
    // Only an unturned text that ended at or before the part's edge and now crosses it is moved.
    // With the edge at 50, an old right end of 48 and a new one of 62, it moves 14 to the left and
    // ends at 48 again.
    if (changed && !(TextFlagsWord(refDes) & kTurned) && right <= edge && refDes->stored.bounds.right > edge)
      OffsetRect(&refDes->stored.bounds, int16_t(right - refDes->stored.bounds.right), 0);
  }
  SetSheetComponentSymbolName(c, sheet->namePool, packageName);
  // A name text is updated if there is one, but none is made here.
  if (name) SetSheetTextString(name, sheet->namePool, packageName);
  return true;
}

// The package's fields are separated by tabs, the name first and the designator second: LM358,
// tab, U1 gives the name LM358 and the designator U1 for its sections. If memory runs out partway,
// the sections already done keep their new texts.
OSErr AttachComponentToPackage(SheetRecord* sheet, Handle package, bool onlySelected, GrowingOwnerTexts* texts) {
  SheetPackage* p = PackageOf(package);
  if (!p->packageFields || GetHandleSize(p->packageFields) == 0) return kErrPackageWithoutFields;
  // Copied out of the handle, so the fields stay valid whatever the loop below allocates.
  std::string fields(HandleData(p->packageFields), size_t(GetHandleSize(p->packageFields)));
  size_t tab = fields.find('\t');
  std::string name = Trimmed17(fields.substr(0, tab));
  std::string designator;
  // Without a second tab the count comes out larger than what is left, and substr stops at the end
  // of the string.
  if (tab != std::string::npos) designator = fields.substr(tab + 1, fields.find('\t', tab + 1) - tab - 1);
  size_t a = designator.find_first_not_of(' ');
  designator = a == std::string::npos ? std::string() : designator.substr(a, designator.find_last_not_of(' ') - a + 1);
  int16_t count = p->sectionCount;
  for (int16_t n = 1; n <= count; ++n) {
    // The sections are looked up afresh on each pass, because the calls below allocate memory and
    // a handle's block can move when that happens. Sections are numbered from 1 but stored from 0,
    // and a slot may have no component.
    SheetComponent* c = SectionsOf(PackageOf(package)->sections)[n - 1].component;
    if (!c) continue;
    if (onlySelected && !(c->stored.componentFlags[0] & kComponentSelected)) continue;
    if (!MakeSectionRefDes(sheet, c, SectionRefDes(designator, count, n), name, texts)) return kErrNoMemory;
    // Marked after each section, so the sheet also counts as modified when a later section fails.
    MarkSheetModified(sheet);
  }
  return noErr;
}

// ---- Component lists and names -------------------------------------------------------------

void StampSheetComponentSerial(SheetComponent* component, SheetRecord* sheet) {
  // The counter is raised first: after 7 the component gets 8 and the sheet keeps 8. Removing a
  // component gives back its id but does not lower this counter.
  component->stored.serial = ++sheet->stored.lastComponentSerial;
}

// A component that comes with an id has that number reserved; one with id 0 gets the lowest free
// number. The id is settled before the component is linked and registered, so on false it is in
// neither the list nor the project.
bool AddComponentToSheet(SheetRecord* sheet, SheetComponent* c) {
  if (c->stored.componentId) {
    if (!ReserveNumber(sheet->componentIdSet, c->stored.componentId, kMaxSixteenBitNumber)) return false;
  } else {
    int32_t id = TakeLowestNumber(sheet->componentIdSet, kMaxSixteenBitNumber);
    if (!id) return false;
    c->stored.componentId = int16_t(id);
  }
  AppendSheetComponent(c, &sheet->firstComponent, &sheet->lastComponent);
  if (sheet->projectSheetNumber > 0 && RegistersWithProject(c) && OpenProjectLink())
    OpenProjectLink()->registerComponent(sheet, c);
  return true;
}

// The caller supplies the component before c in the list. c is still read after the unlinking, for
// its id and for the project, so it must outlive this call; its texts stay on the sheet.
void RemoveComponentFromSheet(SheetRecord* sheet, SheetComponent* c, SheetComponent* predecessor) {
  UnlinkSheetComponent(c, predecessor, &sheet->firstComponent, &sheet->lastComponent);
  ReleaseNumber(sheet->componentIdSet, c->stored.componentId);
  if (sheet->projectSheetNumber > 0 && RegistersWithProject(c) && OpenProjectLink())
    OpenProjectLink()->unregisterComponent(sheet, c);
}

std::string GetSheetComponentSymbolName(const SheetComponent* c, StringPool pool) {
  return PoolStringOf(c->stored.symbolName, pool);
}

void SetSheetComponentSymbolName(SheetComponent* c, StringPool pool, std::string_view name) {
  // Without a pool the name goes into the current sheet's pool, so a component of another sheet
  // needs its own pool passed in.
  if (!pool && gCurrentSheet) pool = gCurrentSheet->namePool;
  std::string s = Trimmed17(std::string(name));
  c->stored.symbolName = s.empty() ? 0 : InternPoolText(pool, s.data(), int16_t(s.size()), nullptr);
}

namespace {

std::string RefDesString(const SheetText* t, const SheetComponent* c, const SheetRecord* sheet, bool withoutSection) {
  if (!t) return {};
  std::string s = Trimmed17(SheetTextString(t, sheet->namePool));
  // The section is cut off at the first dot, and only for a packaged component: U1.A becomes U1,
  // while an unpackaged part called U1.A keeps its whole name. A name without a dot stays whole.
  if (withoutSection && (c->stored.componentFlags[0] & kComponentPackaged)) s = s.substr(0, s.find('.'));
  return s;
}

}  // namespace

// Walks the sheet's texts on each call; the two forms below search texts already sorted out by
// owner, which suits a caller asking for many components.
std::string GetSheetComponentRefDes(const SheetComponent* c, const SheetRecord* sheet, bool withoutSection) {
  return RefDesString(FindComponentRefDesText(WalkSheetTexts(sheet), c->stored.componentId), c, sheet, withoutSection);
}

std::string GetSheetComponentRefDes(const SheetComponent* c, const SheetRecord* sheet, bool withoutSection,
                                    const SheetOwnerTexts& texts) {
  return RefDesString(FindComponentRefDesText(texts, c->stored.componentId), c, sheet, withoutSection);
}
// The range has to hold the texts of this component's owner id; a component without a designator
// text gives an empty string.
std::string GetSheetComponentRefDes(const SheetComponent* c, const SheetRecord* sheet, bool withoutSection,
                                    const SheetOwnerTexts::Range& ownerTexts) {
  return RefDesString(FindComponentRefDesText(ownerTexts, c->stored.componentId), c, sheet, withoutSection);
}
