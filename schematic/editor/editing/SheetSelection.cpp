#include "schematic/editor/editing/SheetSelection.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "platform/draw/Geometry.h"
#include "platform/ui/ViewSupport.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/ProjectLink.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetLabelIndex.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/editing/EditingInternal.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetPinTexts.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"
#include "schematic/editor/project/ProjectWindow.h"
#include "schematic/editor/settings/SchematicPrefs.h"
#include "schematic/editor/windows/SelectionHilite.h"
#include "schematic/editor/windows/SheetWindows.h"

LibrarySymbolRecord gPlacementSymbol{};

bool IsRemovableSheetText(const SheetText* t) { return t->stored.textKind == kTextLoose || t->stored.ownerId == 0; }

namespace {

bool TextIsSelected(const SheetText* t) { return (TextFlagsWord(t) & kTextFlagSelected) != 0; }

// Deletes segment n of the bus with the member wires resting on it and the
// segment's labels; the nets they leave are tidied.
void DeleteBusSegmentWithWires(SheetRecord* sheet, Handle bus, int32_t n, const SheetNetPredecessors* kept = nullptr) {
  const int16_t number = SegmentsOf(bus)[n - 1].number;
  Rect bar = SegmentsOf(bus)[n - 1].rect;
  InsetRect(&bar, -2, -2);
  InvalSheetArea(sheet, bar);
  std::vector<SheetNet*> touched;
  for (int32_t m = 0; m < BusOf(bus)->memberCount; ++m) {
    SheetNet* net = MembersOf(bus)[m];
    bool any = false;
    for (SheetWire* w : SheetNetWires(net)) {
      if ((w->flags[0] & kWireBusEnd) && w->busSegment == number) {
        InvalSheetArea(sheet, w->bounds);
        DeleteSheetWire(w, true);
        any = true;
      }
    }
    if (any) touched.push_back(net);
  }
  while (SheetText* label = FindBusLabelText(sheet, number)) {
    InvalSheetArea(sheet, label->stored.bounds);
    DeleteSheetText(label, &sheet->firstText, &sheet->lastText);
  }
  if (sheet->currentBus == bus) {
    sheet->currentBus = 0;
    sheet->currentSegment = 0;
  }
  RemoveBusSegment(bus, n, false);
  NormalizeNetsStillOnSheet(sheet, touched, kept);
}

// A component leaving the sheet empties its section of its package; a
// package left without components goes, as unpackaging leaves it. The
// packages are gathered by their sections at the first packaged component:
// the deletion empties only the going components' own sections, and a
// package goes only once its last one did.
void LeaveComponentPackage(SheetRecord* sheet, SheetComponent* c, std::optional<PackageSectionIndex>* packages) {
  if (!(c->stored.componentFlags[0] & kComponentPackaged)) return;
  if (!*packages) packages->emplace(sheet->projectSheetNumber);
  int32_t section = 0;
  Handle package = (*packages)->Find(c, &section);
  if (package && section >= 1) EmptyPackageSection(package, section);
}

// Deletes the selection in place: the selected components with their texts
// and (unless withoutWiring) the wires at their pins and the net symbols
// wired to them alone, the selected removable texts, the selected junctions
// with their wires and the selected bus segments with theirs. What the cut
// takes, without a scrap.
void DeleteSelectionInPlace(SheetRecord* sheet, bool withoutWiring) {
  CurrentSheetFor current(sheet);
  // Each wire that goes takes its label: the sheet's labels by wire number,
  // rather than a walk of every text per wire.
  SheetLabelIndex labels(sheet);
  // The nets the tidying takes away, after the parts and after each bus
  // segment, leave the list with the net before each known: gathered once
  // for the whole deletion.
  const SheetNetPredecessors kept(sheet);
  // With their wiring, the net symbols wired to them alone go too (as a cut
  // takes them): left behind they would stand wired to nothing.
  std::unordered_set<const SheetComponent*> symbols;
  if (!withoutWiring) {
    for (const SheetComponent* symbol : NetSymbolsGoingWithSelection(sheet)) symbols.insert(symbol);
    // So do those wired to a junction that goes (selected with the band):
    // its wires go with it, the symbol's one among them, also where another
    // part shares the symbol there.
    for (const SheetNet* net = sheet->firstNet; net; net = net->next)
      for (const SheetNetNode* node = net->firstNode; node; node = node->next) {
        if (!IsPinNode(node) || !node->component || !(node->component->stored.componentFlags[0] & kComponentNetSymbol))
          continue;
        const SheetWire* own = node->wireSlots[0];
        const SheetNetNode* far = own ? (own->startNode == node ? own->endNode : own->startNode) : nullptr;
        if (far && !IsPinNode(far) && (far->stored.flags[0] & kNodeSelected)) symbols.insert(node->component);
      }
  }
  // The components going, each with the component before it once the ones
  // before it went (found in the same walk), and their ids: a deletion of
  // many parts asks of every node and text whether its part goes.
  std::vector<SheetComponent*> going;
  std::unordered_map<const SheetComponent*, SheetComponent*> before;
  std::unordered_set<int16_t> goingIds;
  SheetComponent* staying = nullptr;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) {
    if (!(c->stored.componentFlags[0] & kComponentSelected) && !symbols.count(c)) {
      staying = c;
      continue;
    }
    going.push_back(c);
    before[c] = staying;
    goingIds.insert(c->stored.componentId);
  }
  auto isGoing = [&](const SheetComponent* c) { return before.count(c) != 0; };
  std::vector<SheetNet*> changedNets;
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    bool changed = false;
    for (SheetNetNode *node = net->firstNode, *previous = nullptr; node;) {
      SheetNetNode* after = node->next;
      const bool pinGoing = IsPinNode(node) && isGoing(node->component);
      const bool junctionGoing = !IsPinNode(node) && (node->stored.flags[0] & kNodeSelected) && !withoutWiring;
      if (pinGoing || junctionGoing) {
        if (withoutWiring) {
          for (SheetWire* w : node->wireSlots) {
            if (!w) continue;
            DetachSheetWireFromNet(node, w);
            if (!w->startNode && !w->endNode) DeleteSheetWire(w, true);  // nothing holds it any more
          }
        }
        for (SheetWire* w : node->wireSlots)
          if (w) InvalSheetArea(sheet, w->bounds);
        MergeNetNodes(net, node, previous);
        changed = true;
      } else {
        previous = node;
      }
      node = after;
    }
    if (changed) changedNets.push_back(net);
  }
  NormalizeNetsStillOnSheet(sheet, changedNets, &kept);
  // A selected label of a bridge or bus entry that stays (the wires that
  // went took theirs) stays with it: without it the stub would no longer
  // show what it joins. Gathered at the first selected label met.
  std::optional<std::unordered_set<int32_t>> labelled;
  auto namesItsWire = [&](const SheetText* t) {
    if (t->stored.textKind != kTextNetLabel) return false;
    if (!labelled) labelled = WiresNeedingTheirLabels(sheet);
    return labelled->count(t->stored.ownerNumber) != 0;
  };
  for (SheetText *t = sheet->firstText, *previous = nullptr; t;) {
    SheetText* next = t->next;
    bool ownerGoing = false;
    if (t->stored.ownerId != 0 && t->stored.textKind != kTextNetLabel && t->stored.textKind != kTextBusLabel)
      ownerGoing = goingIds.count(t->stored.ownerId) != 0;
    if (ownerGoing || (TextIsSelected(t) && IsRemovableSheetText(t) && !namesItsWire(t))) {
      InvalSheetArea(sheet, t->stored.bounds);
      UnlinkSheetText(t, previous, &sheet->firstText, &sheet->lastText);
      DisposeSheetText(t);
    } else {
      previous = t;
    }
    t = next;
  }
  // The project's table loses the going parts in one pass (the removal of
  // each below then finds it gone there), not a removal a part that moves
  // down every entry after it.
  if (const ProjectLink* project = OpenProjectLink(); project && sheet->projectSheetNumber > 0)
    project->unregisterComponents(sheet, going);
  std::optional<PackageSectionIndex> packages;
  for (SheetComponent* c : going) {
    InvalSheetArea(sheet, ComponentExtent(c));
    LeaveComponentPackage(sheet, c, &packages);
    RemoveComponentFromSheet(sheet, c, before[c]);
    DisposeSheetComponent(c);
  }
  for (Handle bus = sheet->firstBus; bus;) {
    Handle next = BusOf(bus)->next;
    for (int32_t n = BusOf(bus)->segmentCount; n >= 1 && bus; --n) {
      if (!(SegmentsOf(bus)[n - 1].flags[0] & kSegmentSelected)) continue;
      const bool last = BusOf(bus)->segmentCount == 1;
      DeleteBusSegmentWithWires(sheet, bus, n, &kept);
      if (last) break;  // the bus went with its last segment
    }
    bus = next;
  }
}

void DeleteNetSymbolComponent(SheetRecord* sheet, SheetComponent* component) {
  ClearSheetSelection(sheet);
  component->stored.componentFlags[0] |= kComponentSelected;
  sheet->selectedComponentCount = 1;
  sheet->singleSelectedComponent = component;
  DeleteSelectionInPlace(sheet, false);
  ClearSheetSelection(sheet);
  MarkSheetModified(sheet, true, true);
}

// The first pin node of the component, with its net.
SheetNetNode* FindComponentPinNode(SheetRecord* sheet, const SheetComponent* component) {
  for (SheetNet* net = sheet->firstNet; net; net = net->next)
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      if (IsPinNode(node) && node->component == component) return node;
  return nullptr;
}

bool PreferenceOn(uint16_t SchematicPrefsRecord::*field, uint16_t bit) {
  return gSchematicPrefs && (gSchematicPrefs->*field & bit) != 0;
}

}  // namespace

// ---- Selection -----------------------------------------------------------------------------

void ClearSheetSelection(SheetRecord* sheet) {
  if (!sheet) return;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
    c->stored.componentFlags[0] &= uint8_t(~kComponentSelected);
  for (SheetText* t = sheet->firstText; t; t = t->next)
    if (TextIsSelected(t)) SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) & ~kTextFlagSelected));
  if (SelectionHilite* hilite = SheetHilite(sheet)) {
    Rect bounds;
    GetHiliteBounds(hilite, &bounds);
    if (!EmptyRect(&bounds)) InvalSheetArea(sheet, bounds);
    ClearSelectionHilite(hilite);
  }
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    for (SheetNetNode* node = net->firstNode; node; node = node->next)
      if (node->stored.flags[0] & kNodeSelected) {
        node->stored.flags[0] &= uint8_t(~kNodeSelected);
        Rect square{int16_t(node->stored.position.v - 4), int16_t(node->stored.position.h - 4),
                    int16_t(node->stored.position.v + 4), int16_t(node->stored.position.h + 4)};
        InvalSheetArea(sheet, square);
      }
    net->stored.flags[0] &= uint8_t(~kNetSelected);
  }
  if (sheet->currentWire) InvalSheetArea(sheet, sheet->currentWire->bounds);
  sheet->anchorStart = sheet->anchorEnd = kNoSheetPoint;
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next) {
    if (!(BusOf(bus)->flags[0] & kSegmentSelected)) continue;
    BusOf(bus)->flags[0] &= uint8_t(~kSegmentSelected);
    for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n) {
      BusSegment& s = SegmentsOf(bus)[n];
      if (!(s.flags[0] & kSegmentSelected)) continue;
      s.flags[0] &= uint8_t(~kSegmentSelected);
      Rect r = s.rect;
      InsetRect(&r, -2, -2);
      InvalSheetArea(sheet, r);
    }
  }
  sheet->selectedComponentCount = sheet->selectedTextCount = 0;
  sheet->selectedRemovableTextCount = sheet->selectedSegmentCount = 0;
  sheet->currentWire = nullptr;
  sheet->currentNet = nullptr;
  sheet->currentBus = 0;
  sheet->currentSegment = 0;
  sheet->singleSelectedComponent = nullptr;
  sheet->singleSelectedText = nullptr;
}

std::vector<SheetComponent*> NetSymbolsGoingWithSelection(const SheetRecord* sheet) {
  auto farEnd = [](const SheetWire* w, const SheetNetNode* node) {
    return w->startNode == node ? w->endNode : w->startNode;
  };
  auto selectedPin = [](const SheetNetNode* node) {
    return node && IsPinNode(node) && node->component &&
           (node->component->stored.componentFlags[0] & kComponentSelected);
  };
  // A symbol goes only when every pin of it does (a net symbol has one).
  std::unordered_map<SheetComponent*, bool> goes;
  std::vector<SheetComponent*> order;
  for (const SheetNet* net = sheet->firstNet; net; net = net->next)
    for (const SheetNetNode* node = net->firstNode; node; node = node->next) {
      SheetComponent* c = IsPinNode(node) ? node->component : nullptr;
      if (!c || (c->stored.componentFlags[0] & (kComponentNetSymbol | kComponentSelected)) != kComponentNetSymbol)
        continue;
      const SheetWire* own = node->wireSlots[0];
      const SheetNetNode* far = own ? farEnd(own, node) : nullptr;
      bool wired = selectedPin(far);
      if (far && !IsPinNode(far) && EqualPt(far->stored.position, node->stored.position)) {
        // The junction where the pin takes its further wires: each of them
        // leads straight to a selected pin.
        int32_t wires = 0;
        wired = true;
        for (const SheetWire* w : far->wireSlots)
          if (w && w != own) {
            ++wires;
            wired &= selectedPin(farEnd(w, far));
          }
        wired &= wires > 0;
      }
      const auto [at, added] = goes.emplace(c, wired);
      if (added)
        order.push_back(c);
      else
        at->second &= wired;
    }
  std::vector<SheetComponent*> going;
  for (SheetComponent* c : order)
    if (goes[c]) going.push_back(c);
  return going;
}

void DeleteSheetSelection(SheetRecord* sheet, bool shiftHeld) {
  if (!sheet) return;
  CurrentSheetFor current(sheet);
  SheetComponent* single = sheet->singleSelectedComponent;
  if (!sheet->currentWire && single && (single->stored.componentFlags[0] & kComponentNetSymbol) && !shiftHeld) {
    // The wire that joins a net symbol goes with it.
    if (SheetNetNode* node = FindComponentPinNode(sheet, single); node && node->wireSlots[0]) {
      sheet->currentNet = node->net;
      sheet->currentWire = node->wireSlots[0];
    }
  }
  if (sheet->currentWire) {
    DeleteWireSplittingNet(true);
    if (!sheet->currentWire) MarkSheetModified(sheet, true, true);  // else the person kept it
    return;
  }
  if (sheet->currentBus && sheet->selectedSegmentCount == 1) {
    // The current segment is its 1-based place in the bus.
    const int16_t index = sheet->currentSegment;
    if (index >= 1 && index <= BusOf(sheet->currentBus)->segmentCount &&
        AskWiringConfirmation("All wires attached to the Bus line will be deleted!", "Proceed")) {
      DeleteBusSegmentWithWires(sheet, sheet->currentBus, index);
      ClearSheetSelection(sheet);
      MarkSheetModified(sheet, true, true);
    }
    return;
  }
  // What a cut would take goes, and the clipboard's scrap stays as it is:
  // the cut itself deletes through here once its copy is whole.
  DeleteSelectionInPlace(sheet, shiftHeld);
  ClearSheetSelection(sheet);
  MarkSheetModified(sheet, true, true);
}

void RebuildSheetHilite(SheetRecord* sheet) {
  SelectionHilite* hilite = sheet ? SheetHilite(sheet) : nullptr;
  if (!hilite) return;
  Rect old;
  GetHiliteBounds(hilite, &old);
  if (!EmptyRect(&old)) InvalSheetArea(sheet, old);
  std::vector<Rect> rects;
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next)
    if (c->stored.componentFlags[0] & kComponentSelected) rects.push_back(ComponentExtent(c));
  for (SheetText* t = sheet->firstText; t; t = t->next)
    if (TextIsSelected(t)) rects.push_back(t->stored.bounds);
  FillSelectionHilite(hilite, std::move(rects));
  Rect now;
  GetHiliteBounds(hilite, &now);
  if (!EmptyRect(&now)) InvalSheetArea(sheet, now);
}

void ShowSheetArea(SheetRecord* sheet, const Rect& r) {
  auto window = static_cast<WindowRef>(sheet->window);
  if (!window) return;
  Rect visible;
  GetWindowVisibleRect(window, &visible);
  const int16_t ch = int16_t((r.left + r.right) / 2), cv = int16_t((r.top + r.bottom) / 2);
  const bool inView =
      ch - 2 >= visible.left && ch + 2 <= visible.right && cv - 2 >= visible.top && cv + 2 <= visible.bottom;
  if (inView) {
    const Rect grown{int16_t(r.top - 2), int16_t(r.left - 2), int16_t(r.bottom + 2), int16_t(r.right + 2)};
    InvalWindowRect(window, &grown);
    return;
  }
  const int16_t width = int16_t(visible.right - visible.left), height = int16_t(visible.bottom - visible.top);
  ScrollWindowTo(window, int16_t(ch - width / 2), int16_t(cv - height / 2));
  InvalWindowPane(window, kAllPanes);
}

// ---- What the rooms above hand down ---------------------------------------------------------

namespace {

const SheetUndoKeeping* gUndoKeeping = nullptr;
SheetTextEditState* (*gTextEdit)(SheetRecord* sheet) = nullptr;
const FindParts* gFind = nullptr;

}  // namespace

void HandSheetUndoKeeping(const SheetUndoKeeping* keeping) { gUndoKeeping = keeping; }
void HandTextsBeingTyped(SheetTextEditState* (*textEdit)(SheetRecord* sheet)) { gTextEdit = textEdit; }
void HandFind(const FindParts* find) { gFind = find; }
const SheetUndoKeeping* SheetUndoKeepingInUse() { return gUndoKeeping; }
const FindParts* FindPartsInUse() { return gFind; }
bool TextsBeingTypedHanded() { return gTextEdit != nullptr; }

// ---- Modified marks ----------------------------------------------------------------------

void MarkSheetModified(SheetRecord* sheet, bool clearUndo, bool resetFind) {
  if (!sheet) sheet = gCurrentSheet;
  if (!sheet) return;
  MarkSheetModified(sheet);
  if (sheet->projectSheetNumber > 0) SetProjectChangeFlags(kProjectPackagesChanged);
  if (clearUndo || resetFind) {
    CurrentSheetFor current(sheet);
    if (clearUndo && gUndoKeeping) gUndoKeeping->dispose(sheet);
    if (resetFind && gFind) gFind->reset(false);
  }
  UpdateProjectModifiedMarks(sheet);
}

void UpdateProjectModifiedMarks(SheetRecord* sheet) {
  if (!sheet) return;
  if (sheet->projectSheetNumber <= 0) {
    sheet->shownModifiedMark = SheetIsModified(sheet) ? 1 : 0;
    return;
  }
  for (int32_t s = 1; s <= ProjectSheetCount(); ++s) {
    SheetRecord* loaded = GetProjectSheetRecord(s);
    if (!loaded) continue;
    const uint8_t mark = SheetIsModified(loaded) ? 1 : 0;
    if (mark == loaded->shownModifiedMark) continue;
    loaded->shownModifiedMark = mark;
    InvalProjectWindowRow(s);
  }
}

void CommitSheetTextEdit(SheetRecord* sheet) {
  SheetTextEditState* edit = sheet && gTextEdit ? gTextEdit(sheet) : nullptr;
  if (!edit || !edit->active) return;
  InvalSheetArea(sheet, edit->box);
  if (edit->te) edit->text = TEGetText(edit->te);
  if (!edit->text.empty()) {
    TextStyle* style = InternTextStyle(edit->style ? edit->style : DefaultTextStyle(), sheet->textStyles);
    SheetText* t = style ? NewSheetText(&sheet->firstText, &sheet->lastText) : nullptr;
    if (t) {
      t->style = style;
      t->stored.bounds = edit->box;
      SetSheetTextString(t, sheet->namePool, edit->text);
      // A name pool that cannot grow leaves the string 0: no empty text is kept.
      if (t->stored.string == 0) {
        DeleteSheetText(t, &sheet->firstText, &sheet->lastText);
        t = nullptr;
      }
    }
    if (t) {
      t->stored.bounds =
          Rect{edit->box.top, edit->box.left, int16_t(edit->box.top + (t->stored.bounds.bottom - t->stored.bounds.top)),
               int16_t(edit->box.left + (t->stored.bounds.right - t->stored.bounds.left))};
      SetSheetTextOwnerId(t, 0);
      SetSheetTextKind(t, kTextLoose);
      ExpandTitleFieldText(sheet, t);
      MarkSheetModified(sheet, true, true);
    } else {
      ReportSchematicError(kErrNoMemory);
    }
  }
  if (edit->te) TEDispose(edit->te);
  if (edit->ownsStyle && edit->style) DisposeTextStyle(edit->style);
  *edit = SheetTextEditState{};
}

// ---- Placing symbols -----------------------------------------------------------------------

SheetComponent* PlaceCurrentSymbolAt(SheetRecord* sheet, Point point) {
  if (!sheet || !gOpenSymbolLibrary.open || gOpenSymbolLibrary.currentOrdinal <= 0 ||
      !SymbolHasElements(&gPlacementSymbol))
    return nullptr;
  CurrentSheetFor current(sheet);
  SnapWiringPoint(&point);
  // A pin put down on a wire, a junction, a pin or a wire end would look
  // joined to it without being so: the symbol is not placed.
  std::vector<RestingPoint> pins;
  for (const SheetElement* e = gPlacementSymbol.firstElement; e; e = e->next)
    if (e->head.kind == kElementNode)
      pins.push_back(
          RestingPoint{Point{int16_t(e->head.points[0].v + point.v), int16_t(e->head.points[0].h + point.h)}, nullptr});
  if (RefusePointsLandingOnUnjoined(sheet, pins)) return nullptr;
  PlacementOptions options;
  options.refDesVisible = PreferenceOn(&SchematicPrefsRecord::labelOptions, kRefDesVisible);
  options.namesVisible = PreferenceOn(&SchematicPrefsRecord::labelOptions, kNamesVisible);
  SheetComponent* c = PlaceSymbolOnSheet(sheet, &gPlacementSymbol, point, options);
  if (!c) {
    ReportSchematicError(kErrNoMemory);
    return nullptr;
  }
  MarkSheetModified(sheet, true, true);
  InvalSheetArea(sheet, SheetComponentBounds(c));
  for (SheetText* t = sheet->firstText; t; t = t->next)
    if (t->stored.ownerId == c->stored.componentId && !(TextFlagsWord(t) & kTextFlagHidden))
      InvalSheetArea(sheet, t->stored.bounds);
  if (!PreferenceOn(&SchematicPrefsRecord::namingOptions, kAutoRefDes)) EditSheetComponentTexts(sheet, c);
  return c;
}

// ---- Measuring -----------------------------------------------------------------------------

Rect GetComponentBounds(SheetComponent* component) {
  Rect bounds = kEmptySheetRect;
  for (const SheetElement* e = component->firstElement; e; e = e->next)
    if (e->head.kind != kElementNode) UniteChanged(&bounds, e->head.bounds);
  SetSheetComponentBounds(component, bounds);
  return bounds;
}

bool GetSheetContentBounds(SheetRecord* sheet, Rect* rect, bool clip) {
  Rect bounds = kEmptySheetRect;
  for (const SheetComponent* c = sheet->firstComponent; c; c = c->next) UniteChanged(&bounds, ComponentExtent(c));
  for (SheetNet* net = sheet->firstNet; net; net = net->next) {
    GetSheetNetBounds(net);
    UniteChanged(&bounds, net->stored.bounds);
  }
  for (Handle bus = sheet->firstBus; bus; bus = BusOf(bus)->next)
    for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n) UniteChanged(&bounds, SegmentsOf(bus)[n].rect);
  for (const SheetText* t = sheet->firstText; t; t = t->next)
    if (!(TextFlagsWord(t) & kTextFlagHidden) && t->stored.textKind != kTextSpice &&
        t->stored.textKind != kTextInterface)
      UniteChanged(&bounds, t->stored.bounds);
  if (clip && bounds.left <= bounds.right) SectRect(&bounds, &kDrawingArea, &bounds);
  *rect = bounds;
  return bounds.left < bounds.right && bounds.top < bounds.bottom;
}

// ---- Windows -------------------------------------------------------------------------------

// Tidies each net of the list that is still on the sheet (tidying one may
// combine or remove another).
void NormalizeNetsStillOnSheet(SheetRecord* sheet, const std::vector<SheetNet*>& nets,
                               const SheetNetPredecessors* kept) {
  if (nets.empty()) return;
  // The nets of the list are all on the sheet now: a net the tidying frees
  // leaves the set as it goes. (Gathered from the list, not from a walk of
  // the sheet's nets, which a deletion of many bus segments made once per
  // segment.)
  std::unordered_set<const SheetNet*> listed(nets.begin(), nets.end());
  SheetNetFreeWatch watch(
      [](void* context, const SheetNet* net) {
        static_cast<std::unordered_set<const SheetNet*>*>(context)->erase(net);
      },
      &listed);
  // A deletion that empties a net per part, each found by a walk from the
  // list's head, grew with the square of the sheet.
  std::optional<SheetNetPredecessors> own;
  if (!kept) own.emplace(sheet);
  for (SheetNet* net : nets) {
    if (!listed.count(net)) continue;
    SheetNet* tidy = net;
    NormalizeSheetNet(&tidy, false);
  }
}

void InvalSheetArea(SheetRecord* sheet, const Rect& rect) {
  if (!sheet || !sheet->window || rect.left > rect.right) return;
  // The panes map the document onto the window at their own scale and
  // scroll; the whole sheet pane is redrawn.
  auto* window = static_cast<WindowRef>(sheet->window);
  Rect all{-32767, -32767, 32767, 32767};
  InvalWindowRect(window, &all);
}

void InstallEditingHooks() {
  gSchematicDatabaseHooks.deleteNetSymbolComponent = DeleteNetSymbolComponent;
  gProjectSheetWindowClosings.PutBehind("editing", [](SheetRecord* sheet) {
    CommitSheetTextEdit(sheet);
    ClearSheetSelection(sheet);
  });
  static bool registered = false;
  if (!registered) ReleaseAtExit([] { DisposeLibrarySymbol(&gPlacementSymbol); });
  registered = true;
}
