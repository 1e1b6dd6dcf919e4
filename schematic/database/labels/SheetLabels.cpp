#include "schematic/database/labels/SheetLabels.h"

#include "platform/core/BitArrays.h"
#include "platform/draw/Geometry.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"

namespace {

constexpr uint16_t kRotationFlags = kTextFlagRotated270 | kTextFlagRotated90 | kTextFlagRotated180;

void Turn(SheetText* label, bool vertical) {
  uint16_t f = uint16_t(TextFlagsWord(label) & ~kRotationFlags);
  if (vertical) f |= kTextFlagRotated90 | kTextFlagRotated180;  // 270
  SetTextFlagsWord(label, f);
}

void MoveTo(SheetText* label, int32_t top, int32_t left, int32_t height, int32_t width) {
  label->stored.bounds = Rect{int16_t(top), int16_t(left), int16_t(top + height), int16_t(left + width)};
}

void Invalidate(const Rect& r) {
  if (gSchematicDatabaseHooks.invalSheetRect && !EmptyRect(&r)) gSchematicDatabaseHooks.invalSheetRect(&r);
}

bool Selected(Handle set, const SheetText* t, bool busLabels) {
  int16_t kind = busLabels ? kTextBusLabel : kTextNetLabel;
  int32_t n = t->stored.ownerNumber;
  return t->stored.textKind == kind && n >= 1 && BitArrayTest(set, n - 1);
}

}  // namespace

void PositionSheetWireLabel(SheetRecord* sheet, const SheetWire* wire, SheetText* label) {
  bool scrap = (wire->flags[0] & kWireInScrap) != 0;
  if (!scrap) Invalidate(label->stored.bounds);
  int32_t slot = wire->startSlot;
  Turn(label, slot == 2 || slot == 4);
  Rect r = ComputeSheetTextBounds(label, sheet->namePool);
  int32_t h = r.bottom - r.top, w = r.right - r.left;
  if (IsSheetWireLabelAtEnd(wire)) {
    Point p = wire->end;
    switch (slot) {
      case 1: MoveTo(label, p.v - h / 2, p.h + 6, h, w); break;
      case 2: MoveTo(label, p.v - h - 4, p.h - w / 2, h, w); break;
      case 3: MoveTo(label, p.v - h / 2, p.h - w - 2, h, w); break;
      default: MoveTo(label, p.v + 4, p.h - w / 2, h, w); break;
    }
  } else {
    Point p = wire->start;
    switch (slot) {
      case 1: MoveTo(label, p.v - h, p.h + 10, h, w); break;
      case 2: MoveTo(label, p.v - h - 8, p.h - w, h, w); break;
      case 3: MoveTo(label, p.v - h, p.h - w - 8, h, w); break;
      default: MoveTo(label, p.v + 10, p.h - w, h, w); break;
    }
  }
  if (!scrap) Invalidate(label->stored.bounds);
}

void PositionBusLabel(SheetRecord* sheet, Handle bus, int32_t segmentIndex, SheetText* label, bool inScrap) {
  if (segmentIndex < 1 || segmentIndex > BusOf(bus)->segmentCount) return;
  const BusSegment& s = SegmentsOf(bus)[segmentIndex - 1];
  Point a{s.rect.top, s.rect.left}, b{s.rect.bottom, s.rect.right};
  if (!inScrap) Invalidate(label->stored.bounds);
  int32_t d = b.h - a.h;
  Turn(label, d <= 4);
  Rect r = ComputeSheetTextBounds(label, sheet->namePool);
  int32_t h = r.bottom - r.top, w = r.right - r.left;
  if (d > 4) MoveTo(label, a.v - h, a.h + d / 2 - w / 2, h, w);
  else MoveTo(label, a.v + (b.v - a.v) / 2 - h / 2, a.h - w, h, w);
  if (!inScrap) Invalidate(label->stored.bounds);
}

void PlaceSheetNetLabel(SheetRecord* sheet, const std::string& oldName, const std::string& newName,
                        const SheetNet* net) {
  for (SheetText* t = sheet->firstText; t; t = t->next) {
    if (SheetTextString(t, sheet->namePool) != oldName) continue;
    if (t->stored.textKind == kTextNetLabel) {
      bool ours = false;
      for (const SheetNetNode* node = net->firstNode; node && !ours; node = node->next)
        for (const SheetWire* w : node->wireSlots)
          if (w && w->number == t->stored.ownerNumber) ours = true;
      if (ours) SetSheetTextString(t, sheet->namePool, newName);
    } else if (t->stored.textKind == kTextName) {
      SheetComponent* c = FindSheetComponentById(sheet->firstComponent, t->stored.ownerId);
      if (!c || !(c->stored.componentFlags[0] & kComponentNetSymbol)) continue;
      SheetElement* pin = FindSheetComponentPin(sheet, c, 1, std::string());
      if (!pin) continue;
      Point at = pin->head.points[0];
      SheetNetNode* node = FindSheetNetAtPoint(sheet, &at, true, 0);
      if (!node || node->net != net) continue;
      SetSheetTextString(t, sheet->namePool, newName);
      c->stored.symbolName = t->stored.string;
    }
  }
}

void PlaceBusNameLabel(SheetRecord* sheet, const std::string& oldName, const std::string& newName, Handle bus,
                       bool inScrap) {
  for (SheetText* t = sheet->firstText; t; t = t->next) {
    if (t->stored.textKind != kTextBusLabel || SheetTextString(t, sheet->namePool) != oldName) continue;
    int16_t index = 0;
    if (FindBusAtPoint(sheet, Point{0, 0}, t->stored.ownerNumber, &index, false) != bus || !index) continue;
    SetSheetTextString(t, sheet->namePool, newName);
    PositionBusLabel(sheet, bus, index, t, inScrap);
  }
}

SheetText* CopyLabelTextsOfSet(Handle numberSet, SheetText* firstText, bool busLabels) {
  SheetText* chain = nullptr;
  for (SheetText* t = firstText; t; t = t->next) {
    if (!Selected(numberSet, t, busLabels)) continue;
    SheetText* copy = DuplicateSheetText(t);
    if (!copy) {
      DisposeTextList(chain);
      return nullptr;
    }
    copy->next = chain;
    chain = copy;
  }
  return chain;
}

SheetText* ExtractLabelTextsOfSet(Handle numberSet, bool busLabels, SheetText** head, SheetText** tail) {
  SheetText* chain = nullptr;
  SheetText* previous = nullptr;
  for (SheetText* t = *head; t;) {
    SheetText* next = t->next;
    if (Selected(numberSet, t, busLabels)) {
      UnlinkSheetText(t, previous, head, tail);
      t->next = chain;
      chain = t;
    } else {
      previous = t;
    }
    t = next;
  }
  return chain;
}
