// The Signal Information dialogs of a net and of a bus: renaming (and
// combining with a net or bus of the new name), priority, attributes and the
// label. The project's tables change only once the person has said OK, so a
// cancelled dialog leaves the sheet and the project exactly as they were.
#include <cstring>
#include <string>
#include <vector>

#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/labels/SheetLabels.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/NetNames.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/database/wiring/WiringHooks.h"
#include "schematic/editor/dialogs/EditorDialogs.h"
#include "schematic/editor/drawing/SheetDrawing.h"
#include "schematic/editor/editing/EditingInternal.h"
#include "schematic/editor/editing/NetMaintenance.h"
#include "schematic/editor/editing/SheetSelection.h"
#include "schematic/editor/hooks/SchematicEditorHooks.h"

namespace {

std::string NetNameOf(const SheetNet* net, const SheetRecord* sheet) {
  Str255 name;
  GetSheetNetName(net, sheet->namePool, name);
  return PStrToString(name);
}

// The project sheets whose bit the test sets, as the sheet list shows them.
template <typename Test>
std::vector<ProjectSheetRow> ProjectRows(Test used) {
  std::vector<ProjectSheetRow> rows;
  for (int32_t s = 1; s <= ProjectSheetCount(); ++s) {
    if (used(s)) rows.push_back(ProjectSheetRow{int16_t(s), gProject.sheets[size_t(s)].name});
  }
  return rows;
}

// The sheet the person chose in the sheet list, and the net or bus to find
// there (once the dialog that asked is done with its own sheet).
struct LocateRequest {
  int16_t sheetNumber = 0;  // none
  std::string name;
  bool isBus = false;
};

void ListSheetsOfBus(const std::string& name, LocateRequest* locate) {
  const int32_t i = FindProjectBus(name);
  locate->sheetNumber =
      LocateOnSheetsDialog(name, true, ProjectRows([&](int32_t s) { return i >= 0 && BusUsedOnSheet(i, s); }));
  locate->name = name;
  locate->isBus = true;
}

void ListSheetsOfNet(const std::string& name, LocateRequest* locate) {
  int32_t first = 0;
  std::vector<int32_t> nets;
  if (FindProjectNet(name, kFindFirstOfName, &first) >= 0)
    for (int32_t i = first; i < int32_t(gProject.nets.size()) && gProject.nets[size_t(i)].name == name; ++i)
      nets.push_back(i);
  locate->sheetNumber = LocateOnSheetsDialog(name, false, ProjectRows([&](int32_t s) {
                                               for (int32_t i : nets)
                                                 if (NetUsedOnSheet(i, s)) return true;
                                               return false;
                                             }));
  locate->name = name;
  locate->isBus = false;
}

// The chosen sheet shown and made current. A bus of the name becomes its
// current bus (first segment), scrolled into view; a net shows its first net
// symbol of that name selected, or else its wire (Find's).
void LocateOnSheet(const LocateRequest& locate) {
  if (locate.sheetNumber < 1 || locate.sheetNumber > ProjectSheetCount()) return;
  if (gSchematicDatabaseHooks.documents.showProjectSheet)
    gSchematicDatabaseHooks.documents.showProjectSheet(locate.sheetNumber);
  SheetRecord* sheet = gProject.sheets[size_t(locate.sheetNumber)].sheet;
  if (!sheet || !sheet->window) return;
  gCurrentSheet = sheet;
  ClearSheetSelection(sheet);
  Str255 name;
  StringToPStr(locate.name, name);
  if (locate.isBus) {
    Handle bus = FindBusByName(name, 0);
    if (!bus || BusOf(bus)->segmentCount < 1) return;
    sheet->currentBus = bus;
    sheet->currentSegment = 1;
    // The current segment shows its anchor handles, as a click on it does.
    Point anchors[2];
    AnchorsFromBusSegment(&SegmentsOf(bus)[0], anchors);
    sheet->anchorStart = anchors[0];
    sheet->anchorEnd = anchors[1];
    const Rect first = SegmentsOf(bus)[0].rect;
    ShowSheetArea(sheet, Rect{first.top, first.left, int16_t(first.top + 1), int16_t(first.left + 1)});
    Rect lit = first;
    InsetRect(&lit, -4, -4);
    InvalSheetArea(sheet, lit);
    return;
  }
  for (SheetComponent* c = sheet->firstComponent; c; c = c->next) {
    if (!(c->stored.componentFlags[0] & kComponentNetSymbol) ||
        GetSheetComponentSymbolName(c, sheet->namePool) != locate.name)
      continue;
    c->stored.componentFlags[0] |= kComponentSelected;
    sheet->selectedComponentCount = 1;
    sheet->singleSelectedComponent = c;
    RebuildSheetHilite(sheet);
    ShowSheetArea(sheet, ComponentExtent(c));
    return;
  }
  if (const FindParts* find = FindPartsInUse()) find->selectNetWireByName(name);
}

// The bus labels of the bus's segments.
std::vector<SheetText*> BusLabels(SheetRecord* sheet, Handle bus) {
  std::vector<SheetText*> labels;
  for (SheetText* t = sheet->firstText; t; t = t->next) {
    if (t->stored.textKind != kTextBusLabel) continue;
    for (int32_t n = 0; n < BusOf(bus)->segmentCount; ++n)
      if (SegmentsOf(bus)[n].number == t->stored.ownerNumber) {
        labels.push_back(t);
        break;
      }
  }
  return labels;
}

// The bus and its member nets leave the project's tables, or join them again.
void UnlinkBusFromProject(SheetRecord* sheet, Handle bus) {
  for (int32_t m = 0; m < BusOf(bus)->memberCount; ++m) UnlinkNetFromProject(MembersOf(bus)[m], sheet);
  if (FindProjectBus(PStrToString(BusOf(bus)->name)) < 0)
    ReportSchematicError(-24112);
  else
    ReleaseProjectBus(bus, sheet);
}

void LinkBusToProject(SheetRecord* sheet, Handle bus) {
  sheet->sheetState[0] |= kSheetNetsChanged;
  RegisterProjectBus(bus, sheet);
  for (int32_t m = 0; m < BusOf(bus)->memberCount; ++m) LinkNetToProject(MembersOf(bus)[m], sheet);
}

// The other bus's segments join the bus: all of them, or (memory short) none.
bool TakeBusSegments(Handle bus, Handle other) {
  const int32_t before = BusOf(bus)->segmentCount;
  for (int32_t n = 0; n < BusOf(other)->segmentCount; ++n) {
    BusSegment s = SegmentsOf(other)[n];
    s.flags[0] &= uint8_t(~kSegmentSelected);
    if (AddBusSegment(bus, s)) continue;
    // The copies already made go again; their numbers are still the other's.
    BusOf(bus)->segmentCount = int16_t(before);
    return false;
  }
  return true;
}

// The other bus's member nets join the bus, and the other bus goes (its
// segments, already taken over, keep their numbers; its bus number and
// project entries are the caller's).
void AbsorbBus(SheetRecord* sheet, Handle bus, Handle other) {
  while (BusOf(other)->memberCount > 0) {
    SheetNet* net = MembersOf(other)[0];
    RemoveNetFromBus(other, net);
    net->bus = 0;
    if (AddNetToBus(bus, net) < 0) ReportSchematicError(kErrNoMemory);
    net->bus = bus;
  }
  const int16_t priority = BusOf(other)->priority;
  if (priority != 0 && (BusOf(bus)->priority == 0 || priority < BusOf(bus)->priority)) BusOf(bus)->priority = priority;
  BusOf(other)->segmentCount = 0;
  UnlinkSheetBus(other, kSearchPreviousBus, &sheet->firstBus, &sheet->lastBus);
  DisposeSheetBus(other);
  Rect changed = kEmptySheetRect;
  MergeOverlappingBusSegments(bus, false, &changed);
  InvalSheetArea(sheet, changed);
}

}  // namespace

bool MergeSheetBuses(SheetRecord* sheet, Handle bus, Handle other, bool ask) {
  if (!sheet || !bus || !other || bus == other) return false;
  CurrentSheetFor current(sheet);
  const bool project = sheet->projectSheetNumber > 0;
  int16_t choice = 1;
  if (ask) choice = ChooseSurvivingName(true, BusOf(bus)->name, BusOf(other)->name);
  if (choice < 1) return false;
  if (!TakeBusSegments(bus, other)) {
    ReportSchematicError(kErrNoMemory);
    return false;
  }
  const std::string keptName = PStrToString(BusOf(bus)->name);
  const std::string otherName = PStrToString(BusOf(other)->name);
  // Both leave the tables under the names they had; the one bus joins them again.
  if (project) {
    UnlinkBusFromProject(sheet, other);
    UnlinkBusFromProject(sheet, bus);
  }
  ReleaseBusNumber(other);
  ReleaseBusNumber(bus);
  if (choice == 2) std::memcpy(BusOf(bus)->name, BusOf(other)->name, sizeof BusOf(bus)->name);
  const std::string survivor = PStrToString(BusOf(bus)->name);
  if (otherName != survivor) PlaceBusNameLabel(sheet, otherName, survivor, other, false);
  if (keptName != survivor) PlaceBusNameLabel(sheet, keptName, survivor, bus, false);
  AbsorbBus(sheet, bus, other);
  ReserveBusNumber(bus);
  if (project) LinkBusToProject(sheet, bus);
  return true;
}

namespace {

void EditBusInformationOf(SheetRecord* sheet, LocateRequest* locate) {
  Handle bus = sheet ? sheet->currentBus : 0;
  if (!bus) return;
  CurrentSheetFor current(sheet);
  const bool project = sheet->projectSheetNumber > 0;
  const std::string oldName = PStrToString(BusOf(bus)->name);
  std::vector<SheetText*> labels = BusLabels(sheet, bus);
  bool shown = false;
  for (SheetText* t : labels) shown |= !(TextFlagsWord(t) & kTextFlagHidden);

  ItemNameRecord record;
  record.isBus = true;
  record.name = oldName;
  record.priority = BusOf(bus)->priority;
  record.visible = shown;
  record.showCancel = record.showVisible = true;
  record.showSheets = project;
  Handle other = 0;
  for (;;) {
    gSheetsRequested = false;
    if (!RunItemNameDialog(record)) {
      if (gSheetsRequested) ListSheetsOfBus(oldName, locate);
      gSheetsRequested = false;
      return;  // Cancel: nothing changed, the number and the project links as they were
    }
    other = 0;
    if (record.name == oldName) break;
    Str255 name;
    StringToPStr(record.name, name);
    other = FindBusByName(name, bus);
    if (!other) break;
    if (AskConfirmation("A Bus with that name already exists.", "Combine")) break;
  }
  // Combining needs room for the other's segments; without it nothing changes.
  if (other && !TakeBusSegments(bus, other)) {
    ReportSchematicError(kErrNoMemory);
    return;
  }
  // OK: the bus leaves the tables under its old name and joins them under the new one.
  ReleaseBusNumber(bus);
  if (project) UnlinkBusFromProject(sheet, bus);
  MarkSheetModified(sheet, true, true);
  if (other) {
    if (project) UnlinkBusFromProject(sheet, other);
    ReleaseBusNumber(other);
    AbsorbBus(sheet, bus, other);
  }
  StringToPStr(record.name.substr(0, kMaxBusNameLength), BusOf(bus)->name);
  BusOf(bus)->priority = record.priority;
  ReserveBusNumber(bus);
  if (project) LinkBusToProject(sheet, bus);
  labels = BusLabels(sheet, bus);
  if (record.visible && labels.empty() && BusOf(bus)->segmentCount > 0) {
    if (SheetText* label = AddSheetTextOfKind(sheet, kTextBusLabel, record.name)) {
      SetSheetTextOwnerNumber(label, SegmentsOf(bus)[0].number);
      PositionBusLabel(sheet, bus, 1, label, false);
      InvalSheetArea(sheet, label->stored.bounds);
    } else {
      ReportSchematicError(kErrNoMemory);
    }
  } else if (!record.visible) {
    for (SheetText* t : labels) {
      InvalSheetArea(sheet, t->stored.bounds);
      DeleteSheetText(t, &sheet->firstText, &sheet->lastText);
    }
  } else {
    for (SheetText* t : labels)
      if (TextFlagsWord(t) & kTextFlagHidden) SetTextFlagsWord(t, uint16_t(TextFlagsWord(t) & ~kTextFlagHidden));
  }
  if (record.name != oldName) PlaceBusNameLabel(sheet, oldName, record.name, bus, false);
}

void EditNetInformationOf(SheetRecord* sheet, SheetComponent* component, LocateRequest* locate) {
  if (!sheet) return;
  CurrentSheetFor current(sheet);
  const bool netSymbol = component && (component->stored.componentFlags[0] & kComponentNetSymbol);
  SheetWire* wire = sheet->currentWire;
  SheetNet* net = nullptr;
  if (netSymbol) {
    for (SheetNet* n = sheet->firstNet; n && !net; n = n->next)
      for (SheetNetNode* node = n->firstNode; node; node = node->next)
        if (IsPinNode(node) && node->component == component) {
          net = n;
          if (!wire) wire = node->wireSlots[0];
          break;
        }
  } else if (wire) {
    net = wire->startNode ? wire->startNode->net : wire->endNode ? wire->endNode->net : sheet->currentNet;
  } else if (sheet->currentNet && sheet->currentNet->firstNode) {
    net = sheet->currentNet;
    for (SheetWire* w : net->firstNode->wireSlots)
      if (w) {
        wire = w;
        break;
      }
  }
  if (!net) return;
  // The label shown with the net: a net symbol's name, or the wire's net-name label.
  SheetComponent* symbol = netSymbol ? component : wire ? FindWireEndNetSymbolNode(wire, nullptr) : nullptr;
  SheetText* label = symbol ? FindComponentNameText(symbol, sheet->firstText)
                     : wire ? FindSheetWireLabelText(wire)
                            : nullptr;
  const std::string oldName = NetNameOf(net, sheet);
  Str255 attributes;
  GetSheetNetAttributes(net, sheet->namePool, attributes);

  ItemNameRecord record;
  record.hasAttributes = true;
  record.name = oldName;
  record.attributes = PStrToString(attributes);
  record.priority = net->stored.priority;
  record.visible = label && !(TextFlagsWord(label) & kTextFlagHidden);
  record.showCancel = true;
  record.showVisible = wire != nullptr || symbol != nullptr;
  record.showSheets = sheet->projectSheetNumber > 0;
  record.showSectionOption = wire != nullptr && !symbol;
  // "Link to other sheets" is offered only where both answers last: a net
  // keeps its link through the tidying that ends this dialog only while an
  // off-page connector ends one of its wires, so on any other net (a bus
  // member among them) a tick would be taken back before the dialog closed.
  record.showLink = sheet->projectSheetNumber > 0 && SheetNetKeepsLink(net);
  record.linked = (net->stored.flags[0] & kNetLinked) != 0;
  SheetNet* duplicate = nullptr;
  for (;;) {
    gSheetsRequested = false;
    if (!RunItemNameDialog(record)) {
      if (gSheetsRequested) ListSheetsOfNet(oldName, locate);
      gSheetsRequested = false;
      return;
    }
    duplicate = nullptr;
    if (record.name == oldName) break;
    Str255 name;
    StringToPStr(record.name, name);
    duplicate = FindDuplicateSheetNetName(name, net, false);
    if (!duplicate) break;
    const bool sameBus = net->bus && net->bus == duplicate->bus;
    const bool bothFree = !net->bus && !duplicate->bus && (net->stored.flags[0] & kNetTransparent) &&
                          (duplicate->stored.flags[0] & kNetTransparent);
    if (sameBus || bothFree) {
      if (AskConfirmation("A Net with that name already exists.", "Combine")) break;
    } else {
      ShowInfoMessage("A Net with that name already exists.");
    }
  }
  MarkSheetModified(sheet, true, true);
  StringToPStr(record.attributes, attributes);
  SetSheetNetAttributes(net, sheet->namePool, attributes);
  net->stored.priority = record.priority;
  if (record.name != oldName) {
    if (record.sectionOnly && wire && wire->startNode) {
      // The wire's connected piece becomes a net of its own, the rest keeps the old name.
      GroupNetNodes(net, nullptr);
      const unsigned char temp[] = "\x05\x1bTemp";
      SplitOffNetPiece(net, wire->startNode->group, temp, true, false);
      net = wire->startNode->net;
    }
    Str255 name;
    StringToPStr(record.name, name);
    if (duplicate) {
      SetSheetNetName(net, sheet->namePool, name);
      CombineSheetNets(duplicate, net, false);
      net = duplicate;
    } else {
      RenameSheetNet(net, name);
      sheet->sheetState[0] |= kSheetNetsChanged;
    }
    if (symbol) SetSheetComponentSymbolName(symbol, sheet->namePool, record.name);
  }
  // "Link to other sheets": the net (under its new name) joins the nets of
  // its name on the other sheets, or leaves them; the project's net table
  // follows. The net may have changed above (a piece split off, a duplicate
  // it joined): the choice holds for it while a connector still ends it.
  if (record.showLink && SheetNetKeepsLink(net) && record.linked != ((net->stored.flags[0] & kNetLinked) != 0)) {
    if (record.linked)
      LinkNetToOtherSheets(net, false);
    else
      UnlinkNetFromOtherSheets(net);
    sheet->sheetState[0] |= kSheetNetsChanged;
  }
  // The label follows the Visible box.
  if (wire && !symbol) label = FindSheetWireLabelText(wire);
  if (record.visible && !label) {
    if (symbol) {
      SheetWire* outer = sheet->currentWire;
      sheet->currentWire = wire;
      LabelNetSymbolFromNet(symbol, true);
      sheet->currentWire = outer;
    } else if (wire) {
      if (SheetText* added = AddSheetWireLabel(wire, net)) InvalSheetArea(sheet, added->stored.bounds);
    }
  } else if (!record.visible && label) {
    InvalSheetArea(sheet, label->stored.bounds);
    if (symbol)
      SetTextFlagsWord(label, uint16_t(TextFlagsWord(label) | kTextFlagHidden));
    else
      DeleteSheetText(label, &sheet->firstText, &sheet->lastText);
  } else if (record.visible && label && (TextFlagsWord(label) & kTextFlagHidden)) {
    SetTextFlagsWord(label, uint16_t(TextFlagsWord(label) & ~kTextFlagHidden));
    InvalSheetArea(sheet, label->stored.bounds);
  }
  NormalizeSheetNet(&net, false);
}

}  // namespace

void EditBusInformation(SheetRecord* sheet) {
  LocateRequest locate;
  EditBusInformationOf(sheet, &locate);
  LocateOnSheet(locate);
}

void EditNetInformation(SheetRecord* sheet, SheetComponent* component) {
  LocateRequest locate;
  EditNetInformationOf(sheet, component, &locate);
  LocateOnSheet(locate);
}
