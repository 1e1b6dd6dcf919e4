#include "schematic/editor/undo/SheetUndo.h"

#include <algorithm>
#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/core/KeptPastReleases.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/NumberSets.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/windows/SheetWindows.h"

namespace {

// The records live beside their sheets and go when a sheet is freed (also
// the sheet the clipboard holds, by a release at exit).
std::unordered_map<const SheetRecord*, SheetUndoRecord>& UndoRecords() {
  static auto& records = KeptPastReleases<std::unordered_map<const SheetRecord*, SheetUndoRecord>>();
  return records;
}

void FreeSavedLabels(SheetUndoRecord* r) {
  for (SheetText* t : r->savedLabels) {
    if (t->style) DisposeTextStyle(t->style);
    DisposeSheetText(t);
  }
  r->savedLabels.clear();
  r->savedLabelPlaces.clear();
}

void FreeSaved(SheetUndoRecord* r) {
  // What the record names of the sheet goes first, and its saved nets are
  // taken out of it before they are freed: each free tells the record
  // (ForgetFreedRecord), which then has nothing to look through.
  r->liveNet = nullptr;
  r->savedLabelRects.clear();
  std::vector<SheetUndoRecord::SavedNet> savedNets;
  savedNets.swap(r->savedNets);
  if (r->savedNet) DisposeSheetNet(r->savedNet, 0);
  r->savedNet = nullptr;
  FreeSavedLabels(r);
  for (SheetUndoRecord::SavedNet& n : savedNets)
    if (n.saved) DisposeSheetNet(n.saved, 0);
  r->savedBuses.clear();
  DisposeHandle(r->savedSegmentNumbers);
  DisposeHandle(r->savedWireNumbers);
  r->savedSegmentNumbers = r->savedWireNumbers = 0;
}

void ForgetSheet(SheetRecord* sheet) {
  auto& records = UndoRecords();
  auto found = records.find(sheet);
  if (found == records.end()) return;
  FreeSaved(&found->second);
  records.erase(found);
}

std::unordered_set<int32_t> WireNumbersOf(const SheetNet* net) {
  std::unordered_set<int32_t> numbers;
  for (const SheetWire* w : SheetNetWires(net)) numbers.insert(w->number);
  return numbers;
}

bool IsNetLabelOf(const SheetText* t, const std::unordered_set<int32_t>& numbers) {
  return t->stored.textKind == kTextNetLabel && numbers.count(t->stored.ownerNumber) != 0;
}

// Takes the net-name labels of the wire numbers out of the sheet's texts,
// with the places they held.
void TakeOutLabels(SheetRecord* sheet, const std::unordered_set<int32_t>& numbers, std::vector<SheetText*>* labels,
                   std::vector<int32_t>* places) {
  int32_t place = 0;
  SheetText* previous = nullptr;
  for (SheetText* t = sheet->firstText; t; ++place) {
    SheetText* next = t->next;
    if (IsNetLabelOf(t, numbers)) {
      UnlinkSheetText(t, previous, &sheet->firstText, &sheet->lastText);
      t->next = nullptr;
      labels->push_back(t);
      places->push_back(place);
    } else {
      previous = t;
    }
    t = next;
  }
}

// Puts labels back at their places (ascending), each with the style of the
// sheet's list found for it beforehand (its own copy freed).
void PutBackLabels(SheetRecord* sheet, const std::vector<SheetText*>& labels, const std::vector<int32_t>& places,
                   const std::vector<TextStyle*>& styles) {
  for (size_t k = 0; k < labels.size(); ++k) {
    SheetText* t = labels[k];
    if (t->style) DisposeTextStyle(t->style);
    t->style = styles[k];
    SheetText* previous = nullptr;
    SheetText* at = sheet->firstText;
    for (int32_t i = 0; i < places[k] && at; ++i) previous = at, at = at->next;
    t->next = at;
    if (previous)
      previous->next = t;
    else
      sheet->firstText = t;
    if (!at) sheet->lastText = t;
  }
}

// Copies of the styles of the labels about to leave the sheet (they keep
// styles of their own while saved). False, with the copies made freed, when
// memory ran short.
bool CopyLabelStyles(SheetRecord* sheet, const std::unordered_set<int32_t>& numbers, std::vector<TextStyle*>* copies) {
  for (SheetText* t = sheet->firstText; t; t = t->next) {
    if (!IsNetLabelOf(t, numbers)) continue;
    TextStyle* copy = t->style ? NewTextStyle(gApplicationZone, t->style) : nullptr;
    if (t->style && !copy) {
      for (TextStyle* c : *copies)
        if (c) DisposeTextStyle(c);
      copies->clear();
      return false;
    }
    copies->push_back(copy);
  }
  return true;
}

bool NetIsOnSheet(const SheetRecord* sheet, const SheetNet* net) {
  for (const SheetNet* n = sheet->firstNet; n; n = n->next)
    if (n == net) return true;
  return false;
}

// The copy takes the live net's place in the sheet's list and its bus.
void ReplaceNetInPlace(SheetRecord* sheet, SheetNet* live, SheetNet* copy) {
  SheetNet* previous = nullptr;
  for (SheetNet* n = sheet->firstNet; n != live; n = n->next) previous = n;
  copy->next = live->next;
  if (previous)
    previous->next = copy;
  else
    sheet->firstNet = copy;
  if (sheet->lastNet == live) sheet->lastNet = copy;
  live->next = nullptr;
  copy->bus = live->bus;
  if (live->bus && live->bus != kBusNotOnSheet) {
    SheetNet** members = MembersOf(live->bus);
    for (int32_t m = 0; m < BusOf(live->bus)->memberCount; ++m)
      if (members[m] == live) members[m] = copy;
  }
}

// Selects again what the last move or transform moved.
void ReselectMoved(SheetRecord* sheet) {
  ClearSheetSelection(sheet);
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
    if (c->stored.componentFlags[1] & kComponentMoved) {
      c->stored.componentFlags[0] |= kComponentSelected;
      ++sheet->selectedComponentCount;
      sheet->singleSelectedComponent = c;
    }
  for (SheetText* t = sheet->firstText; t; t = t->next) {
    const uint16_t f = TextFlagsWord(t);
    if (!(f & kTextFlagMoved)) continue;
    SetTextFlagsWord(t, uint16_t(f | kTextFlagSelected));
    ++sheet->selectedTextCount;
    if (IsRemovableSheetText(t)) ++sheet->selectedRemovableTextCount;
    sheet->singleSelectedText = t;
  }
  for (SheetNet* net = sheet->firstNet; net; net = net->next)
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      if (!IsPinNode(node) && (node->stored.flags[0] & kNodeMoved)) node->stored.flags[0] |= kNodeSelected;
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next)
    for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n) {
      BusSegment& s = SegmentsOf(bus)[n];
      if (!(s.flags[0] & kSegmentMoved)) continue;
      s.flags[0] |= kSegmentSelected;
      BusOf(bus)->flags[0] |= kSegmentSelected;
      ++sheet->selectedSegmentCount;
    }
  if (sheet->selectedComponentCount != 1) sheet->singleSelectedComponent = nullptr;
  if (sheet->selectedTextCount != 1) sheet->singleSelectedText = nullptr;
  RebuildSheetHilite(sheet);
}

enum class UndoResult { kDone, kGone, kNoMemory };

// Everything that needs memory (the styles the labels will have, room for
// the saved net's wire numbers) is had before the nets change places, so a
// shortage leaves the sheet and the record as they were.
UndoResult UndoWireChange(SheetRecord* sheet, SheetUndoRecord* r) {
  SheetNet* live = r->liveNet;
  SheetNet* saved = r->savedNet;
  if (!live || !saved || !NetIsOnSheet(sheet, live)) return UndoResult::kGone;
  const std::unordered_set<int32_t> liveNumbers = WireNumbersOf(live);
  const std::unordered_set<int32_t> savedNumbers = WireNumbersOf(saved);
  std::vector<TextStyle*> outStyles;
  if (!CopyLabelStyles(sheet, liveNumbers, &outStyles)) return UndoResult::kNoMemory;
  std::vector<TextStyle*> backStyles;
  bool ok = true;
  for (SheetText* t : r->savedLabels) {
    backStyles.push_back(t->style ? InternTextStyle(t->style, sheet->textStyles) : nullptr);
    ok &= !t->style || backStyles.back();
  }
  // The set grown to hold the highest saved number: reserving the others cannot fail.
  const int32_t highest = savedNumbers.empty() ? 0 : *std::max_element(savedNumbers.begin(), savedNumbers.end());
  if (ok && highest > 0 && !NumberInUse(sheet->wireNumberSet, highest)) {
    ok = ReserveNumber(sheet->wireNumberSet, highest, kMaxSixteenBitNumber);
    if (ok) ReleaseNumber(sheet->wireNumberSet, highest);
  }
  if (!ok) {
    for (TextStyle* c : outStyles)
      if (c) DisposeTextStyle(c);
    return UndoResult::kNoMemory;
  }
  ClearSheetSelection(sheet);
  std::vector<SheetText*> outLabels;
  std::vector<int32_t> outPlaces;
  TakeOutLabels(sheet, liveNumbers, &outLabels, &outPlaces);
  for (size_t k = 0; k < outLabels.size(); ++k) outLabels[k]->style = outStyles[k];
  for (int32_t n : liveNumbers) ReleaseNumber(sheet->wireNumberSet, n);
  ReplaceNetInPlace(sheet, live, saved);
  for (int32_t n : savedNumbers) ReserveNumber(sheet->wireNumberSet, n, kMaxSixteenBitNumber);
  PutBackLabels(sheet, r->savedLabels, r->savedLabelPlaces, backStyles);
  r->liveNet = saved;
  r->savedNet = live;
  r->savedLabels = std::move(outLabels);
  r->savedLabelPlaces = std::move(outPlaces);
  InvalSheetArea(sheet, r->bounds);
  MarkSheetModified(sheet, false, true);
  return UndoResult::kDone;
}

// A copy of the net-name label, with a style of its own, kept with its place
// in the text list. False when memory is short.
bool KeepLabelCopy(SheetUndoRecord* r, const SheetText* t, int32_t place) {
  SheetText* label = DuplicateSheetText(t);
  if (!label) return false;
  label->next = nullptr;
  label->style = nullptr;
  r->savedLabels.push_back(label);
  r->savedLabelPlaces.push_back(place);
  return !t->style || (label->style = NewTextStyle(gApplicationZone, t->style)) != nullptr;
}

bool BusIsOnSheet(const SheetRecord* sheet, Handle bus) {
  for (Handle b = sheet->firstBus; b; b = BusOf(b)->next)
    if (b == bus) return true;
  return false;
}

std::unordered_set<int32_t> WireNumbersOfNets(const std::vector<SheetUndoRecord::SavedNet>& nets, bool live) {
  std::unordered_set<int32_t> numbers;
  for (const SheetUndoRecord::SavedNet& n : nets) {
    const std::unordered_set<int32_t> own = WireNumbersOf(live ? n.live : n.saved);
    numbers.insert(own.begin(), own.end());
  }
  return numbers;
}

// Exchanges the sheet's buses, nets, labels and number sets with those kept.
// What needs memory (the labels' styles, room in the segment lists) is had
// first, so a shortage leaves the sheet and the record as they were.
UndoResult UndoBusChange(SheetRecord* sheet, SheetUndoRecord* r) {
  for (const SheetUndoRecord::SavedNet& n : r->savedNets)
    if (!n.live || !n.saved || !NetIsOnSheet(sheet, n.live)) return UndoResult::kGone;
  if (!r->savedSegmentNumbers || !r->savedWireNumbers) return UndoResult::kGone;
  for (const SheetUndoRecord::SavedBus& b : r->savedBuses)
    if (!BusIsOnSheet(sheet, b.bus)) return UndoResult::kGone;
  std::vector<TextStyle*> outStyles;
  if (!CopyLabelStyles(sheet, WireNumbersOfNets(r->savedNets, true), &outStyles)) return UndoResult::kNoMemory;
  std::vector<TextStyle*> backStyles;
  bool ok = true;
  for (SheetText* t : r->savedLabels) {
    backStyles.push_back(t->style ? InternTextStyle(t->style, sheet->textStyles) : nullptr);
    ok &= !t->style || backStyles.back();
  }
  for (const SheetUndoRecord::SavedBus& b : r->savedBuses) {
    if (!ok) break;
    SheetBus* bus = BusOf(b.bus);
    const size_t need = std::max<size_t>(b.segments.size(), size_t(bus->segmentCount)) * sizeof(BusSegment);
    if (need == 0) continue;
    if (!bus->segments) {
      bus->segments = NewHandle(Size(need));
      ok = bus->segments != 0;
    } else if (size_t(GetHandleSize(bus->segments)) < need) {
      ok = SetHandleSize(bus->segments, Size(need)) == noErr;
    }
  }
  if (!ok) {
    for (TextStyle* c : outStyles)
      if (c) DisposeTextStyle(c);
    return UndoResult::kNoMemory;
  }
  // Past this point nothing fails.
  ClearSheetSelection(sheet);
  Rect dirty = kEmptySheetRect;
  for (SheetUndoRecord::SavedBus& b : r->savedBuses) {
    SheetBus* bus = BusOf(b.bus);
    std::vector<BusSegment> live(SegmentsOf(b.bus), SegmentsOf(b.bus) + bus->segmentCount);
    for (const BusSegment& s : live) UniteChanged(&dirty, s.rect);
    std::copy(b.segments.begin(), b.segments.end(), SegmentsOf(b.bus));
    bus->segmentCount = int16_t(b.segments.size());
    // The restored segments come back unselected.
    for (int32_t n = 0; n < bus->segmentCount; ++n) {
      SegmentsOf(b.bus)[n].flags[0] &= uint8_t(~kSegmentSelected);
      UniteChanged(&dirty, SegmentsOf(b.bus)[n].rect);
    }
    const uint8_t flags = bus->flags[0];
    bus->flags[0] = uint8_t(b.flags & ~kSegmentSelected);
    b.flags = flags;
    b.segments = std::move(live);
  }
  std::vector<SheetText*> outLabels;
  std::vector<int32_t> outPlaces;
  TakeOutLabels(sheet, WireNumbersOfNets(r->savedNets, true), &outLabels, &outPlaces);
  for (SheetUndoRecord::SavedNet& n : r->savedNets) {
    UniteChanged(&dirty, n.live->stored.bounds);
    UniteChanged(&dirty, n.saved->stored.bounds);
    ReplaceNetInPlace(sheet, n.live, n.saved);
    std::swap(n.live, n.saved);
  }
  for (size_t k = 0; k < outLabels.size(); ++k) outLabels[k]->style = outStyles[k];
  PutBackLabels(sheet, r->savedLabels, r->savedLabelPlaces, backStyles);
  r->savedLabels = std::move(outLabels);
  r->savedLabelPlaces = std::move(outPlaces);
  for (auto& [text, rect] : r->savedLabelRects) {
    UniteChanged(&dirty, text->stored.bounds);
    UniteChanged(&dirty, rect);
    std::swap(text->stored.bounds, rect);
  }
  std::swap(sheet->busSegmentNumberSet, r->savedSegmentNumbers);
  std::swap(sheet->wireNumberSet, r->savedWireNumbers);
  if (dirty.left <= dirty.right) {
    InsetRect(&dirty, -5, -5);
    InvalSheetArea(sheet, dirty);
  }
  MarkSheetModified(sheet, false, true);
  return UndoResult::kDone;
}

// What is not selected did not move in the edit just recorded: its marks
// from earlier moves must not be selected again by its undo.
void ClearUnselectedMoveMarks(SheetRecord* sheet) {
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
    if (!(c->stored.componentFlags[0] & kComponentSelected)) c->stored.componentFlags[1] &= uint8_t(~kComponentMoved);
  for (SheetText* t = sheet->firstText; t; t = t->next)
    if (!(TextFlagsWord(t) & kTextFlagSelected)) SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) & ~kTextFlagMoved));
}

// Shows the recorded view and records the view it leaves.
bool UndoZoom(SheetRecord* sheet, SheetUndoRecord* r) {
  WindowRef window = static_cast<WindowRef>(sheet->window);
  if (!window || r->viewScale < 1) return false;
  int16_t scaleH = 0, scaleV = 0;
  GetWindowScale(window, &scaleH, &scaleV);
  Rect visible{};
  GetWindowVisibleRect(window, &visible);
  SetWindowScale(window, r->viewScale, r->viewScale);
  sheet->viewScale = r->viewScale;
  ScrollWindowTo(window, r->viewTopLeft.h, r->viewTopLeft.v);
  r->viewScale = scaleH;
  r->viewTopLeft = Point{visible.top, visible.left};
  return true;
}

void SetUndoFromEdit(SheetRecord* sheet, int16_t kind, Point where, int16_t code) {
  SheetUndoRecord* r = GetSheetUndo(sheet);
  if (!r) return;
  if (!(r->flags & kUndoRunning)) DisposeSheetUndo(sheet);
  if (kind == kSheetUndoMove) {
    r->kind = kUndoMove;
    r->offset = where;
  } else {
    r->kind = kUndoRotateFlip;
    r->centre = where;
    r->code = code;
  }
  if (!(r->flags & kUndoRunning)) ClearUnselectedMoveMarks(sheet);
}

}  // namespace

SheetUndoRecord* GetSheetUndo(SheetRecord* sheet) { return sheet ? &UndoRecords()[sheet] : nullptr; }

const char* UndoKindName(int16_t kind) {
  switch (kind) {
    case kUndoMove:
      return "Move";
    case kUndoWireChange:
      return "Wire Change";
    case kUndoReshape:
      return "Reshape";
    case kUndoRotateFlip:
      return "Rotate/Flip";
    case kUndoBusChange:
      return "Bus Change";
    case kUndoZoom:
      return "Zoom";
    default:
      return "";
  }
}

std::string GetUndoMenuText(int16_t windowKind, WindowRef window) {
  // The symbol editor's record joins here (window kind 102) with its half.
  if (windowKind != kSheetWindowKind) return {};
  SheetRecord* sheet = SheetOfWindow(window);
  auto found = sheet ? UndoRecords().find(sheet) : UndoRecords().end();
  if (found == UndoRecords().end() || found->second.kind == kUndoNothing) return {};
  char text[64];
  std::snprintf(text, sizeof text, (found->second.flags & kUndoRedoState) ? "Redo %s" : "Undo %s",
                UndoKindName(found->second.kind));
  return text;
}

void UndoSheetChange(SheetRecord* sheet) {
  SheetUndoRecord* r = GetSheetUndo(sheet);
  if (!r || r->kind == kUndoNothing) return;
  CurrentSheetFor scope(sheet);
  r->flags |= kUndoRunning;
  UndoResult result = UndoResult::kDone;
  switch (r->kind) {
    case kUndoMove:
      ReselectMoved(sheet);
      MoveSheetSelection(sheet, r->offset.h, r->offset.v);
      break;
    case kUndoRotateFlip:
      ReselectMoved(sheet);
      TransformSheetSelection(sheet, r->centre, r->code, false);
      break;
    case kUndoWireChange:
      result = UndoWireChange(sheet, r);
      break;
    case kUndoBusChange:
      result = UndoBusChange(sheet, r);
      break;
    case kUndoZoom:
      if (!UndoZoom(sheet, r)) result = UndoResult::kGone;
      break;
    default:
      break;
  }
  r->flags &= ~kUndoRunning;
  if (result == UndoResult::kNoMemory) {
    // Nothing changed: the record stays as it was, to be tried again.
    ReportSchematicError(kErrNoMemory);
    return;
  }
  r->flags ^= kUndoRedoState;
  // An edit that can no longer be undone (its net gone, its window closed)
  // leaves nothing to undo rather than an Undo/Redo item that does nothing.
  if (result == UndoResult::kGone) DisposeSheetUndo(sheet);
}

void DisposeSheetUndo(SheetRecord* sheet) {
  auto found = sheet ? UndoRecords().find(sheet) : UndoRecords().end();
  if (found == UndoRecords().end()) return;
  SheetUndoRecord* r = &found->second;
  if (r->flags & kUndoRunning) return;
  FreeSaved(r);
  *r = SheetUndoRecord{};
}

void ClearSheetMoveMarks(SheetRecord* sheet) {
  if (!sheet) return;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
    c->stored.componentFlags[1] &= uint8_t(~kComponentMoved);
  for (SheetText* t = sheet->firstText; t; t = t->next)
    SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) & ~kTextFlagMoved));
  for (SheetNet* net = sheet->firstNet; net; net = net->next)
    for (SheetNetNode* node = net->firstNode; node; node = node->next) node->stored.flags[0] &= uint8_t(~kNodeMoved);
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next)
    for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n) SegmentsOf(bus)[n].flags[0] &= uint8_t(~kSegmentMoved);
}

bool RecordSheetWireChange(SheetRecord* sheet, SheetNet* net) {
  DisposeSheetUndo(sheet);
  SheetUndoRecord* r = GetSheetUndo(sheet);
  if (!r || !net || (r->flags & kUndoRunning)) return false;
  SheetNet* copy = DeepCopySheetNet(net, 0, SimplifyCopiedWire);
  if (!copy) return false;
  const std::unordered_set<int32_t> numbers = WireNumbersOf(net);
  int32_t place = 0;
  bool ok = true;
  for (SheetText* t = sheet->firstText; t && ok; t = t->next, ++place) {
    if (!IsNetLabelOf(t, numbers)) continue;
    ok = KeepLabelCopy(r, t, place);
  }
  r->savedNet = copy;
  if (!ok) {
    FreeSaved(r);
    return false;
  }
  r->kind = kUndoWireChange;
  r->liveNet = net;
  r->bounds = net->stored.bounds;
  return true;
}

void NoteSheetWireChangeResult(SheetRecord* sheet, SheetNet* net, const Rect& bounds) {
  SheetUndoRecord* r = GetSheetUndo(sheet);
  if (!r || r->kind != kUndoWireChange) return;
  r->liveNet = net;
  r->bounds = Rect{std::min(r->bounds.top, bounds.top), std::min(r->bounds.left, bounds.left),
                   std::max(r->bounds.bottom, bounds.bottom), std::max(r->bounds.right, bounds.right)};
}

bool RecordSheetBusChange(SheetRecord* sheet) {
  DisposeSheetUndo(sheet);
  SheetUndoRecord* r = GetSheetUndo(sheet);
  if (!r || (r->flags & kUndoRunning)) return false;
  std::unordered_set<int32_t> moving;
  std::vector<SheetNet*> nets;
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next) {
    if (!(BusOf(bus)->flags[0] & kSegmentSelected)) continue;
    SheetUndoRecord::SavedBus saved;
    saved.bus = bus;
    saved.flags = BusOf(bus)->flags[0];
    saved.segments.assign(SegmentsOf(bus), SegmentsOf(bus) + BusOf(bus)->segmentCount);
    for (const BusSegment& s : saved.segments)
      if (s.flags[0] & kSegmentSelected) moving.insert(s.number);
    r->savedBuses.push_back(std::move(saved));
    for (int32_t m = 0; m < BusOf(bus)->memberCount; ++m) {
      SheetNet* net = MembersOf(bus)[m];
      bool rests = false;
      for (const SheetWire* w : SheetNetWires(net))
        rests |= (w->flags[0] & kWireBusEnd) && moving.count(w->busSegment) != 0;
      if (rests && std::find(nets.begin(), nets.end(), net) == nets.end()) nets.push_back(net);
    }
  }
  bool ok = true;
  for (SheetNet* net : nets) {
    SheetUndoRecord::SavedNet saved;
    saved.live = net;
    for (const SheetWire* w : SheetNetWires(net))
      if (saved.wireNumber == 0) saved.wireNumber = w->number;
    saved.saved = DeepCopySheetNet(net, 0, SimplifyCopiedWire);
    if (!saved.saved) ok = false;
    if (saved.saved) r->savedNets.push_back(saved);
  }
  const std::unordered_set<int32_t> numbers = WireNumbersOfNets(r->savedNets, true);
  int32_t place = 0;
  for (SheetText* t = sheet->firstText; t && ok; t = t->next, ++place) {
    if (t->stored.textKind == kTextBusLabel && moving.count(t->stored.ownerNumber))
      r->savedLabelRects.emplace_back(t, t->stored.bounds);
    if (!IsNetLabelOf(t, numbers)) continue;
    ok = KeepLabelCopy(r, t, place);
  }
  if (ok) {
    r->savedSegmentNumbers = HandToHand(sheet->busSegmentNumberSet);
    r->savedWireNumbers = HandToHand(sheet->wireNumberSet);
    ok = r->savedSegmentNumbers && r->savedWireNumbers;
  }
  if (!ok || r->savedBuses.empty()) {
    FreeSaved(r);
    return false;
  }
  r->kind = kUndoBusChange;
  return true;
}

void NoteSheetBusChangeResult(SheetRecord* sheet) {
  SheetUndoRecord* r = GetSheetUndo(sheet);
  if (!r || r->kind != kUndoBusChange) return;
  std::vector<SheetNet*> found;
  for (SheetUndoRecord::SavedNet& n : r->savedNets) {
    SheetNet* live = nullptr;
    if (!FindSheetWireByNumber(sheet->firstNet, n.wireNumber, &live) || !live ||
        std::find(found.begin(), found.end(), live) != found.end()) {
      DisposeSheetUndo(sheet);
      return;
    }
    found.push_back(live);
    n.live = live;
  }
}

void RecordSheetZoom(SheetRecord* sheet, int16_t scale, Point topLeft) {
  DisposeSheetUndo(sheet);
  SheetUndoRecord* r = GetSheetUndo(sheet);
  if (!r || (r->flags & kUndoRunning)) return;
  r->kind = kUndoZoom;
  r->viewScale = scale;
  r->viewTopLeft = topLeft;
}

namespace {

// A zoom undoes a view of the window it was made in. A project sheet whose
// window closes stays loaded and may be shown in another window: it keeps
// its other undo, not a view of a window it no longer has.
void ForgetZoomOfClosingWindow(SheetRecord* sheet) {
  auto found = UndoRecords().find(sheet);
  if (found != UndoRecords().end() && found->second.kind == kUndoZoom) DisposeSheetUndo(sheet);
}

// A net or label the current sheet's undo acts on (the net a wire change
// left, the nets and bus labels a bus change moved) freed by a later edit:
// the record lets go of it, and an undo that needs it finds it gone, instead
// of reaching the freed block or a record made later at its address.
void ForgetFreedRecord(SheetRecordKind kind, const void* record) {
  if (kind != SheetRecordKind::kNet && kind != SheetRecordKind::kText) return;
  auto found = UndoRecords().find(gCurrentSheet);
  if (found == UndoRecords().end()) return;
  SheetUndoRecord& r = found->second;
  if (r.liveNet == record) r.liveNet = nullptr;
  for (SheetUndoRecord::SavedNet& n : r.savedNets)
    if (n.live == record) n.live = nullptr;
  std::erase_if(r.savedLabelRects, [record](const auto& label) { return label.first == record; });
}

}  // namespace

namespace {

const SheetUndoKeeping kUndoKeeping = {DisposeSheetUndo, SetUndoFromEdit};

}  // namespace

void InstallSheetUndo() {
  gProjectSheetWindowClosings.PutBehind("undo", ForgetZoomOfClosingWindow);
  HandSheetUndoKeeping(&kUndoKeeping);
  gSheetDisposals.PutInFront("undo", ForgetSheet);
  gSheetRecordFrees.PutInFront("undo", ForgetFreedRecord);
  // An undo kept for a sheet freed unseen must not become a new sheet's.
  gSchematicDatabaseHooks.sheetRecordMade = ForgetSheet;
}
