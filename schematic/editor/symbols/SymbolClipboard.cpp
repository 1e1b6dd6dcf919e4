/*
 * Copies, cuts and pastes the selection of a symbol editor through the scrap, a sheet record of
 * its own that gScrapSheet holds and gSheetScrap describes. Copying turns the selected elements
 * into one component and stores everything relative to a snapped origin; cutting copies and then
 * deletes. Pasting accepts scraps from sheets too: components come in as loose elements with newly
 * numbered pins, wires and buses as lines, and pin texts follow their pins to the new numbers.
 * Both directions build their result aside and put it in place last. The two Run commands add the
 * exchange with the clipboard.
 */
#include "schematic/editor/symbols/SymbolClipboard.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <utility>

#include "kit/TextStyle.h"
#include "platform/core/Memory.h"
#include "platform/draw/Geometry.h"
#include "platform/ui/Alerts.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/editor/clipboard/SheetClipboard.h"
#include "schematic/editor/pintexts/PinTexts.h"
#include "schematic/editor/symbols/SymbolEditor.h"
#include "schematic/editor/symbols/SymbolTools.h"
#include "schematic/editor/windows/SheetWindows.h"

namespace {

// A pin pasted into a net symbol that does not become pin 1.
constexpr OSErr kErrNetSymbolPinNotFirst = -24095 - 33;

bool ClipTextSelected(const SheetText* t) { return (TextFlagsWord(t) & kTextFlagSelected) != 0; }
bool ClipTextHidden(const SheetText* t) { return (TextFlagsWord(t) & kTextFlagHidden) != 0; }
// A symbol's pin texts are owned by their pin's number.
bool IsSymbolPinText(const SheetText* t) { return t->stored.ownerId == 0 && t->stored.textKind > 0; }

void ClearEditorMarks(SheetElement* e) {
  e->head.elementFlags[0] &= uint8_t(~(kSymbolElementSelected | kSymbolElementReshape | kSymbolElementMoved));
}

void AppendText(SheetText* t, SheetText** first, SheetText** last) {
  t->next = nullptr;
  if (*last)
    (*last)->next = t;
  else
    *first = t;
  *last = t;
}

// A copy of the text for another pool and style list, unlinked; none when
// memory is short.
SheetText* CopyTextInto(const SheetText* t, StringPool from, StringPool to, TextStyleList styles) {
  SheetText* copy = DuplicateSheetText(t);
  if (!copy) return nullptr;
  copy->next = nullptr;
  bool ok = true;
  // A token means something only in its own pool, so both strings are entered in the target's; the
  // style likewise goes into the target's list, which lets the copy outlive the record it came
  // from.
  copy->stored.string = Retoken(t->stored.string, from, to, &ok);
  copy->stored.altString = Retoken(t->stored.altString, from, to, &ok);
  if (t->style && !(copy->style = InternTextStyle(t->style, styles))) ok = false;
  if (!ok) {
    DisposeSheetText(copy);
    return nullptr;
  }
  return copy;
}

// A line element of the pen from a to b, selected and appended; false when
// memory is short.
bool AddPastedLine(Point a, Point b, int16_t pen, SheetElement** first, SheetElement** last) {
  SheetElement* line = NewRectElement(-kElementLine, a, b, pen, 0, 0, false);
  if (!line) return false;
  GetSheetElementBounds(line);
  SetSymbolElementSelected(line, true);
  AppendSheetElement(line, first, last);
  return true;
}

// Counts the set bits: b & (b - 1) drops the lowest one, so 0x0B takes three passes (0x0B, 0x0A,
// 0x08). What is left of kMaxSymbolPinNumber is free.
int32_t FreePinNumbers(const uint8_t set[kSymbolPinSetBytes]) {
  int32_t used = 0;
  for (int32_t i = 0; i < kSymbolPinSetBytes; ++i)
    for (uint8_t b = set[i]; b; b &= uint8_t(b - 1)) ++used;
  return kMaxSymbolPinNumber - used;
}

SheetElement* FirstPin(const LibrarySymbolRecord& symbol) {
  for (SheetElement* e = symbol.firstElement; e; e = e->next)
    if (e->head.kind == kElementNode) return e;
  return nullptr;
}

void InvalSymbolWindow(const SymbolEditorRecord* r) {
  if (r->window && IsValidWindow(r->window)) InvalWindowRect(r->window, &kDrawingArea);
}

// The scrap's nets and buses as drawing: each wire one line of pen 1 per
// segment, each junction a dot 4 points across, each bus segment a line of
// pen 2 along its middle; all offset to the origin.
bool WiringAsDrawing(SheetRecord* scrap, Point origin, SheetElement** first, SheetElement** last) {
  auto at = [&](Point p) { return Point{int16_t(p.v + origin.v), int16_t(p.h + origin.h)}; };
  for (SheetNet* net = scrap->firstNet; net; net = net->next) {
    for (SheetWire* w : SheetNetWires(net)) {
      Point from = w->start;
      // Runs one step past the vertices so the last segment ends at w->end: two vertices give
      // three lines, and none gives a single line from start to end.
      for (int16_t k = 0; k <= w->vertexCount; ++k) {
        const Point to = k < w->vertexCount ? WireVertices(w)[k] : w->end;
        if (!AddPastedLine(at(from), at(to), 1, first, last)) return false;
        from = to;
      }
    }
    for (SheetNetNode* node = net->firstNode; node; node = node->next) {
      const bool wired = std::any_of(std::begin(node->wireSlots), std::end(node->wireSlots),
                                     [](const SheetWire* w) { return w != nullptr; });
      if (node->stored.slotCount != kJunctionSlots || !wired) continue;
      const Point p = at(node->stored.position);
      SheetElement* dot = NewRectElement(kElementOval, Point{int16_t(p.v - 2), int16_t(p.h - 2)},
                                         Point{int16_t(p.v + 2), int16_t(p.h + 2)}, 1, 0, 0, true);
      if (!dot) return false;
      GetSheetElementBounds(dot);
      SetSymbolElementSelected(dot, true);
      AppendSheetElement(dot, first, last);
    }
  }
  for (Handle bus = scrap->firstBus; bus; bus = BusOf(bus)->next)
    for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n) {
      const Rect s = SegmentsOf(bus)[n].rect;
      // The longer side gives the direction, a square counting as horizontal. A segment with top
      // 10, left 0, bottom 14, right 100 becomes the line from v 12, h 0 to v 12, h 100.
      const bool across = s.right - s.left >= s.bottom - s.top;
      const int16_t midV = int16_t((s.top + s.bottom) / 2), midH = int16_t((s.left + s.right) / 2);
      const Point a = across ? Point{midV, s.left} : Point{s.top, midH};
      const Point b = across ? Point{midV, s.right} : Point{s.bottom, midH};
      if (!AddPastedLine(at(a), at(b), 2, first, last)) return false;
    }
  return true;
}

}  // namespace

bool CopySymbolSelection(SymbolEditorRecord* r) {
  if (!r) return false;
  SpinBusyCursor();
  gSheetScrap.originSet = false;
  std::set<int16_t> pins;
  Rect selected = kEmptySheetRect;
  bool anyElement = false;
  for (const SheetElement* e = r->symbol.firstElement; e; e = e->next) {
    if (!IsSymbolElementSelected(e)) continue;
    anyElement = true;
    UnionRect(&selected, &e->head.bounds, &selected);
    if (e->head.kind == kElementNode) pins.insert(SheetElementData(e)[kNodePinNumber]);
  }
  // A pin's texts go with a selected pin even when they are not selected themselves; they are
  // found by number, since their textKind holds the pin number.
  auto taken = [&](const SheetText* t) {
    return ClipTextSelected(t) || (IsSymbolPinText(t) && pins.count(t->stored.textKind));
  };
  for (const SheetText* t = r->symbol.firstText; t; t = t->next)
    if (taken(t)) UnionRect(&selected, &t->stored.bounds, &selected);
  // kEmptySheetRect has its left beyond its right, so this is still true when nothing was taken.
  // The old scrap goes in that case as well.
  if (selected.left > selected.right) {
    ClearSheetScrap();
    return false;
  }
  // Offsetting by back makes the scrap relative to this origin; pasting adds the new origin, so
  // the same scrap can land anywhere.
  const Point origin = SnapScrapPoint(r->gridSize, Point{selected.top, selected.left});
  const Point back{int16_t(-origin.v), int16_t(-origin.h)};

  // The scrap is made whole before the one it replaces goes.
  SheetRecord* scrap = NewSheetRecord();
  bool ok = scrap != nullptr;
  SheetComponent* c = nullptr;
  Rect bounds = kEmptySheetRect;
  if (ok && anyElement) {
    c = NewSheetComponent();
    ok = c != nullptr;
    if (ok) {
      AppendSheetComponent(c, &scrap->firstComponent, &scrap->lastComponent);
      // Zero from the number set or from the name pool counts as failure, while a symbol without a
      // name is accepted. The id is needed below to tie pin texts to this component.
      c->stored.componentId = int16_t(TakeLowestNumber(scrap->componentIdSet, kMaxSixteenBitNumber));
      const size_t nameLength = strnlen(r->name, sizeof r->name);
      if (nameLength) c->stored.symbolName = InternPoolText(scrap->namePool, r->name, int16_t(nameLength), nullptr);
      ok = c->stored.componentId != 0 && (!nameLength || c->stored.symbolName != 0);
    }
    Rect all = kEmptySheetRect, copied = kEmptySheetRect;
    bool anyPin = false;
    for (const SheetElement* e = r->symbol.firstElement; e && ok; e = e->next) {
      UnionRect(&all, &e->head.bounds, &all);
      if (!IsSymbolElementSelected(e)) continue;
      SheetElement* copy = CopySheetElement(e, &c->firstElement, &c->lastElement);
      if (!copy) {
        ok = false;
        break;
      }
      ClearEditorMarks(copy);
      if (copy->head.kind == kElementNode) {
        anyPin = true;
        // A net symbol's pin mark does not travel.
        if (r->netSymbol) SheetElementData(copy)[kNodePinType] = 0;
      }
      OffsetSheetElement(copy, back);
      UnionRect(&copied, &copy->head.bounds, &copied);
    }
    if (ok) {
      // The position is the corner of the whole symbol, unselected elements included: with that
      // corner at 10,10 and an origin of 30,50 it is -20,-40. The component's bounds cover the
      // copied elements only.
      c->stored.position = Point{int16_t(all.top + back.v), int16_t(all.left + back.h)};
      SetSheetComponentBounds(c, copied);
      if (!anyPin) c->stored.componentFlags[0] |= kComponentPlainGraphic;
      UnionRect(&bounds, &copied, &bounds);
    }
  }
  for (const SheetText* t = ok ? r->symbol.firstText : nullptr; t && ok; t = t->next) {
    if (!taken(t)) continue;
    SheetText* copy = CopyTextInto(t, r->symbol.namePool, scrap->namePool, scrap->textStyles);
    if (!copy) {
      ok = false;
      break;
    }
    AppendText(copy, &scrap->firstText, &scrap->lastText);
    OffsetRect(&copy->stored.bounds, back.h, back.v);
    // In a symbol a pin text has owner 0 and its pin's number as kind; in the scrap the
    // component's id is added, which pasting looks up together with the number. A pin text whose
    // pin stays behind has no such owner and becomes free, as does a value text.
    if (IsSymbolPinText(t) && c && pins.count(t->stored.textKind))
      SetSheetTextOwnerId(copy, c->stored.componentId);  // the pin's component in the scrap
    else if (IsSymbolPinText(t) || t->stored.textKind == kTextValue)
      MakeFreeSymbolText(copy);
    if (!ClipTextHidden(copy)) UnionRect(&bounds, &copy->stored.bounds, &bounds);
  }
  // A failure leaves no scrap: both the half-made one and the previous one go.
  if (!ok) {
    if (scrap) DisposeSheetRecord(scrap);
    ClearSheetScrap();
    ShowAlertMessage(kStopAlert, kCopyNoMemoryMessage);
    return false;
  }
  ClearSheetScrap();
  ReleaseAtExit(ReleaseSheetScrapAtExit);
  gScrapSheet = scrap;
  gSheetScrap.source = r;
  gSheetScrap.origin = origin;
  gSheetScrap.bounds = bounds;
  gSheetScrap.flags = kScrapFromSymbolEditor | kScrapHoldsContents;
  return true;
}

bool CutSymbolSelection(SymbolEditorRecord* r) {
  if (!CopySymbolSelection(r)) return false;
  // Must follow the copy, which assigns the flags anew.
  gSheetScrap.flags |= kScrapFromCut;
  // A net symbol keeps its one pin: only deselected.
  if (r->netSymbol)
    for (SheetElement* e = r->symbol.firstElement; e; e = e->next)
      if (e->head.kind == kElementNode) SetSymbolElementSelected(e, false);
  DeleteSymbolSelection(r);
  return true;
}

bool PasteScrapIntoSymbol(SymbolEditorRecord* r) {
  SheetRecord* scrap = gScrapSheet;
  if (!r || !scrap || !(gSheetScrap.flags & kScrapHoldsContents)) return false;
  // The pins to number: all of them, or the one that becomes a net symbol's
  // pin in place of its own.
  uint8_t numbers[kSymbolPinSetBytes];
  // Numbers are taken from a local set, written back to the editor only once the paste has
  // succeeded.
  std::memcpy(numbers, r->usedPinNumbers, sizeof numbers);
  int32_t scrapPins = 0;
  for (SheetComponent* c = scrap->firstComponent; c; c = c->next)
    for (SheetElement* e = c->firstElement; e; e = e->next) scrapPins += e->head.kind == kElementNode;
  SheetElement* ownPin = nullptr;
  // However many pins the scrap has, one is pasted. The own pin's number is freed in the local set
  // first, so its replacement can take it over and a full set does not refuse the paste.
  if (r->netSymbol && scrapPins > 0) {
    scrapPins = 1;
    if ((ownPin = FirstPin(r->symbol))) ReleaseSymbolPinNumber(numbers, SheetElementData(ownPin)[kNodePinNumber]);
  }
  if (scrapPins > FreePinNumbers(numbers)) {
    ReportSymbolPinsFull();
    return false;
  }
  SpinBusyCursor();
  SetSymbolEditorTool(r, kSymbolPointerTool);
  const Point origin = TakeScrapPasteOrigin(r->gridSize);

  // Everything the paste adds is made aside first.
  SheetElement *first = nullptr, *last = nullptr;
  SheetText *firstText = nullptr, *lastText = nullptr;
  // Two components may both have a pin 1, so the id is part of the key: pin 1 of components 3 and
  // 5 might map to new pins 7 and 8.
  std::map<std::pair<int32_t, int16_t>, int16_t> pinOf;  // (component id, old number) -> new number
  bool ok = true, pinPasted = false, pinNotFirst = false;
  for (SheetComponent* c = scrap->firstComponent; c && ok; c = c->next)
    for (SheetElement* e = c->firstElement; e; e = e->next) {
      const bool pin = e->head.kind == kElementNode;
      // Skipped pins get no entry in pinOf, which also keeps their texts out below.
      if (pin && r->netSymbol && pinPasted) continue;  // a net symbol has one pin
      SheetElement* copy = CopySheetElement(e, &first, &last);
      if (!copy) {
        ok = false;
        break;
      }
      ClearEditorMarks(copy);
      SetSymbolElementSelected(copy, true);
      OffsetSheetElement(copy, origin);
      if (!pin) continue;
      const int16_t n = TakeSymbolPinNumber(numbers);
      // Reads the old number from the copy, so it has to come before the next line overwrites it.
      pinOf[{c->stored.componentId, SheetElementData(copy)[kNodePinNumber]}] = n;
      SheetElementData(copy)[kNodePinNumber] = n;
      // The pin's mask is one bit of 64, split in two halves of 32: pin 1 gives selector 0 and
      // mask 1, pin 40 gives bit 39, selector 4 and mask 0x80. A pin 65 would wrap round to the
      // bit of pin 1.
      const int16_t bit = int16_t((n - 1) & 63);
      SheetElementData(copy)[kNodeHalfSelector] = int16_t(bit > 31 ? 4 : 0);
      SetNodeElementMask(copy, uint32_t(1) << (bit & 31));
      if (r->netSymbol) {
        pinPasted = true;
        pinNotFirst = n != 1;
        SheetElementData(copy)[kNodePinType] = 8;
      }
    }
  if (ok) ok = WiringAsDrawing(scrap, origin, &first, &last);
  std::set<int16_t> attributeKinds;  // the symbol's own attribute texts are not doubled
  for (const SheetText* t = r->symbol.firstText; t; t = t->next)
    if (t->stored.textKind < kTextRefDes) attributeKinds.insert(t->stored.textKind);
  const bool fromSymbol = (gSheetScrap.flags & kScrapFromSymbolEditor) != 0;
  for (const SheetText* t = ok ? scrap->firstText : nullptr; t && ok; t = t->next) {
    const int16_t kind = t->stored.textKind;
    int16_t pinNumber = 0;
    if (kind > 0) {
      // A pin text comes with its pin, or not at all.
      const auto found = pinOf.find({t->stored.ownerId, kind});
      if (found == pinOf.end()) continue;
      pinNumber = found->second;
    }
    SheetText* copy = CopyTextInto(t, scrap->namePool, r->symbol.namePool, r->symbol.textStyles);
    if (!copy) {
      ok = false;
      break;
    }
    AppendText(copy, &firstText, &lastText);
    OffsetRect(&copy->stored.bounds, origin.h, origin.v);
    SetSheetTextOwnerId(copy, 0);
    SetSheetTextOwnerNumber(copy, 0);
    // An attribute keeps its kind only when the scrap comes from a symbol and the kind is not
    // present yet. The insert also records it, so a second text of that kind in the same scrap
    // becomes free text, as do the remaining texts.
    if (pinNumber)
      SetSheetTextKind(copy, pinNumber);
    else if (!(fromSymbol && kind < kTextRefDes && attributeKinds.insert(kind).second))
      MakeFreeSymbolText(copy);
    const uint16_t flags = TextFlagsWord(copy);
    SetTextFlagsWord(copy,
                     ClipTextHidden(copy) ? uint16_t(flags & ~kTextFlagSelected) : uint16_t(flags | kTextFlagSelected));
  }
  // Up to here only the lists made aside hold new elements and texts, so the symbol's own lists
  // and pin numbers are still as they were.
  if (!ok) {
    DisposeSheetElementList(first);
    DisposeTextList(firstText);
    ShowAlertMessage(kStopAlert, kPasteNoMemoryMessage);
    return false;
  }

  // Linked into the symbol, selected.
  if (pinPasted && ownPin) {
    // ownPin came from this list, so the walk ends at it. previous stays null when it was the
    // first element, which leaves both ends null if it was also the last. The undo record goes
    // before the element it points to.
    SheetElement** link = &r->symbol.firstElement;
    SheetElement* previous = nullptr;
    while (*link != ownPin) previous = *link, link = &(*link)->next;
    *link = ownPin->next;
    if (r->symbol.lastElement == ownPin) r->symbol.lastElement = previous;
    if (r->undo.element == ownPin) DropSymbolUndo(r);
    DisposeSheetElement(ownPin);
  }
  if (pinNotFirst) ReportSchematicError(kErrNetSymbolPinNotFirst);
  for (SheetElement* e = first; e;) {
    SheetElement* next = e->next;
    AppendSheetElement(e, &r->symbol.firstElement, &r->symbol.lastElement);
    e = next;
  }
  for (SheetText* t = firstText; t;) {
    // AppendText clears t->next, so the link is read first.
    SheetText* next = t->next;
    AppendText(t, &r->symbol.firstText, &r->symbol.lastText);
    t = next;
  }
  std::memcpy(r->usedPinNumbers, numbers, sizeof numbers);
  gSheetScrap.flags |= kScrapPasted;
  gSheetScrap.origin = origin;
  MarkSymbolModified(r, true);
  ComputeSymbolBounds(&r->symbol);
  UpdateSymbolSingleSelection(r);
  InvalSymbolWindow(r);
  return true;
}

void SelectAllInSymbol(SymbolEditorRecord* r, bool textsOnly) {
  if (!r) return;
  SetSymbolEditorTool(r, kSymbolPointerTool);
  if (!textsOnly)
    for (SheetElement* e = r->symbol.firstElement; e; e = e->next) SetSymbolElementSelected(e, true);
  // Without textsOnly, pin texts are left unmarked; CopySymbolSelection takes them along with
  // their selected pins.
  for (SheetText* t = r->symbol.firstText; t; t = t->next)
    if (!ClipTextHidden(t) && (textsOnly || t->stored.textKind == kTextRefDes))
      SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) | kTextFlagSelected));
  UpdateSymbolSingleSelection(r);
  InvalSymbolWindow(r);
}

void SetScrapOriginBySymbolClick(SymbolEditorRecord* r, Point point) {
  gSheetScrap.origin = SnapScrapPoint(r->gridSize, point);
  gSheetScrap.originSet = true;
}

void RunSymbolCopyCommand(SymbolEditorRecord* r, bool cut) {
  PutScrapOnClipboard(cut ? CutSymbolSelection(r) : CopySymbolSelection(r));
}

void RunSymbolPasteCommand(SymbolEditorRecord* r) {
  if (!r) return;
  // Comes first because the paste below uses whatever gScrapSheet holds afterwards. Content from
  // elsewhere drops the undo record, even when it is then refused.
  const ForeignClipboard foreign = TakeForeignClipboard(r->symbol.defaultStyle, true);
  if (foreign != kClipboardOurs) DropSymbolUndo(r);
  if (foreign == kClipboardRefused) return;
  PasteScrapIntoSymbol(r);
}
