/*
 * Gives nets their names and carries a name on to the net's number, project entry, node labels and
 * net symbols. A name comes from the label being placed, the current net symbol tool, the naming
 * dialog or the automatic numbering, and is normalized and checked for a duplicate on the sheet
 * before it is taken from a label or symbol. Nearly everything works on gCurrentSheet and on its
 * currentNet, currentWire and currentTool, so nets passed in must belong to that sheet. Placing a
 * symbol at a wire's end runs the whole chain: component, wire connection, net name, project link,
 * then the symbol's own name text. Combining or normalizing can replace a net, so callers read the
 * net back afterwards.
 */
#include "schematic/database/wiring/NetNames.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/core/Strings.h"
#include "platform/ui/Alerts.h"
#include "platform/ui/Events.h"
#include "schematic/database/hooks/SchematicDatabaseHooks.h"
#include "schematic/database/labels/SheetLabels.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/netsymbols/NetSymbols.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/NetTidy.h"
#include "schematic/database/wiring/WireConnect.h"
#include "schematic/database/wiring/WireShapes.h"
#include "schematic/database/wiring/WiringHooks.h"

namespace {

// Either bit is enough: a net that is a bus member or linked to other sheets is treated as having
// a project entry when it is renamed.
constexpr uint8_t kProjectBits = kNetBusMember | kNetLinked;
constexpr const char* kNoTransparentConnection =
    "A Net with that Name already exists, and has no transparent connection.";
constexpr const char* kInDifferentBus = "A Net with that Name already exists in a different bus.";

// Reads the name from the current sheet's pool, so gCurrentSheet must be set and the net must be
// one of its nets. Callers keep the result as a copy to compare the name before and after a
// change.
std::string NetName(const SheetNet* net) {
  Str255 name;
  GetSheetNetName(net, gCurrentSheet->namePool, name);
  return PStrToString(name);
}

// Copies a Pascal string, cutting it to limit characters. The target needs limit + 1 bytes, since
// byte 0 holds the length: a 20-character name with limit 17 writes 17 and then 17 characters.
void CopyName(const unsigned char* from, unsigned char* to, int32_t limit) {
  int32_t n = std::min<int32_t>(from[0], limit);
  to[0] = uint8_t(n);
  std::memcpy(to + 1, from + 1, size_t(n));
}

// Normalizing goes through a second buffer and the result is then cut to 17 characters, so the
// caller's buffer must be a full Str255, as the raw symbol name is fetched into it first. Without
// a current sheet the raw name stays empty.
void CurrentSymbolName(unsigned char* name) {
  name[0] = 0;
  if (gCurrentSheet) GetNetSymbolName(gCurrentSheet->currentTool, name);
  Str255 normal;
  NormalizeNetName(name, normal);
  CopyName(normal, name, 17);
}

// Two nets conflict only when both are bus members; a plain net can share a name with a member of
// any bus.
bool InOtherBus(const SheetNet* a, const SheetNet* b) {
  return (a->stored.flags[0] & kNetBusMember) && (b->stored.flags[0] & kNetBusMember) && a->bus != b->bus;
}

// The message that refuses the found net of the name for this one, or none.
const char* RefusalFor(const SheetNet* found, const SheetNet* own) {
  // A free name is never refused. For a taken one the transparent flag is tested first, so a net
  // that fails both tests gives the first message. Without an own net the bus test is skipped, as
  // there is nothing to compare.
  if (!found) return nullptr;
  if (!(found->stored.flags[0] & kNetTransparent)) return kNoTransparentConnection;
  if (own && InOtherBus(found, own)) return kInDifferentBus;
  return nullptr;
}

bool ShowsNameWhenPlaced(int16_t tool) {
  NetSymbolEntry symbol{};
  return GetNetSymbol(tool, &symbol, false) && (symbol.flags & kNetSymbolShowName);
}

// The list is singly linked, so the predecessor is found by walking from the first node. The
// result is null for the first node, and the last node when the given one is not in the list.
SheetNetNode* NodeBefore(SheetNet* net, SheetNetNode* node) {
  SheetNetNode* previous = nullptr;
  for (SheetNetNode* at = net->firstNode; at && at != node; at = at->next) previous = at;
  return previous;
}

}  // namespace

// The number and the project entry are given up while the net still has its old name, and taken
// again under the new one. Done after the name is set, the release would look for the new name and
// leave the old number and entry behind. Labels are updated last, and only when the stored name
// really changed.
void RenameSheetNet(SheetNet* net, const unsigned char* name) {
  SheetRecord* sheet = gCurrentSheet;
  std::string former = NetName(net);
  bool project = sheet->projectSheetNumber > 0 && (net->stored.flags[0] & kProjectBits);
  ReleaseSheetNetNumber(net);
  if (project) UnlinkNetFromProject(net, sheet);
  SetSheetNetName(net, sheet->namePool, name);
  ReserveSheetNetNumber(net);
  if (project) LinkNetToProject(net, sheet);
  std::string now = NetName(net);
  if (now != former) PlaceSheetNetLabel(sheet, former, now, net);
}

// Names the net automatically, or by dialog when ask is set and the automaticNetNames hook is
// present and returns false. Without a current wire only the name and priority are written back;
// attributes and the label need the wire.
void EditSheetNetInfo(SheetNet* net, bool ask) {
  SheetRecord* sheet = gCurrentSheet;
  if (!sheet || !net) return;
  std::string former = NetName(net);
  SheetWire* wire = sheet->currentWire;
  NetNameBlock filled;
  if (wire) {
    filled.showLabelBox = true;
    filled.attributesShown = true;
    filled.labelShown = FindSheetWireLabelText(wire) != nullptr;
  }
  // The proposal is made before the net's own number is released, so that number still counts as
  // taken while the next free one is sought.
  StringToPStr(MakeAutoSheetNetName(sheet), filled.name);
  filled.priority = net->stored.priority;
  filled.flags[0] = net->stored.flags[0];
  filled.flags[1] = net->stored.flags[1];
  // The field starts with the net's own attributes, so that naming a net
  // never empties them.
  GetSheetNetAttributes(net, sheet->namePool, filled.attributes);
  NetNameBlock block = filled;
  bool automatic = !gSchematicDatabaseHooks.automaticNetNames || gSchematicDatabaseHooks.automaticNetNames();
  // Each round starts again from the filled values, so a rejected name is not offered again.
  // Cancel and a name that normalizes to nothing both leave before anything on the net has
  // changed; a duplicate name opens the dialog once more.
  if (ask && !automatic) {
    for (;;) {
      block = filled;
      // Cancel keeps the name the net had.
      if (!RunNetNameDialog(&block)) return;
      Str255 typed;
      NormalizeNetName(block.name, typed);
      if (!typed[0]) return;
      if (!FindDuplicateSheetNetName(typed, net, true)) break;
    }
  }
  ReleaseSheetNetNumber(net);
  SetSheetNetName(net, sheet->namePool, block.name);
  if (wire) SetSheetNetAttributes(net, sheet->namePool, block.attributes);
  // kHiddenPriority marks a priority that is not to be written, so the net keeps the one it has.
  if (block.priority != kHiddenPriority) net->stored.priority = block.priority;
  ReserveSheetNetNumber(net);
  if (wire) {
    SheetText* label = FindSheetWireLabelText(wire);
    if (!label && block.labelShown) {
      // The label is added or removed only when the block's choice differs from what the wire
      // shows now. Its rectangle is invalidated before the text is deleted, while the bounds can
      // still be read.
      AddSheetWireLabel(wire, net);
    } else if (label && !block.labelShown) {
      InvalWiringRect(label->stored.bounds);
      DeleteSheetText(label, &sheet->firstText, &sheet->lastText);
    }
  }
  std::string now = NetName(net);
  if (now != former) PlaceSheetNetLabel(sheet, former, now, net);
}

// Applies the label's name at a point. On a net node the existing net is renamed; on a component
// pin without a node, a net of that name gets a new node there and a wire stub to carry the label.
// Anywhere else nothing happens, and the sheet is not marked modified.
void NameNetFromLabel(SheetRecord* sheet, Point point) {
  if (!sheet || sheet != gCurrentSheet) return;
  Str255 name;
  CopyName(gLabelName, name, 17);
  Str255 normal;
  NormalizeNetName(name, normal);
  if (!normal[0]) return;
  WireTarget target;
  int16_t pinDirection = FindWireTargetAtPoint(&point, &target, false);
  if (target.noRoom) ShowInfoMessage(kNoRoomForWireEndMessage);
  if (!target.node && !target.component) return;
  MarkSheetModified(sheet);
  SheetNet* own = target.node ? target.node->net : nullptr;
  SheetNet* found = FindDuplicateSheetNetName(normal, own, false);
  if (const char* refusal = RefusalFor(found, own)) {
    ShowInfoMessage(refusal);
    if (target.node) {
      Rect changed = kEmptySheetRect;
      // The refused node is passed to TidyNetNode together with its predecessor, and the area that
      // changed is collected so that it can be redrawn.
      TidyNetNode(own, target.node, NodeBefore(own, target.node), &changed);
      InvalWiringRect(changed);
    }
    return;
  }
  BeepIfWarningsOn();
  SheetNet* net = own;
  if (target.node) {
    RenameSheetNet(net, normal);
    if (gSchematicDatabaseHooks.trackWireStubDirection)
      gSchematicDatabaseHooks.trackWireStubDirection(sheet, target.node->stored.position, net, target.node,
                                                     gBridgeArrow);
  } else {
    // A net that already has the name and passed the refusal test is extended with the pin; a new
    // net is made only when the name is free, and its number is reserved at once.
    net = found;
    if (!net) {
      net = NewSheetNet();
      if (!net) return;
      AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
      SetSheetNetName(net, sheet->namePool, normal);
      ReserveSheetNetNumber(net);
    }
    SheetNetNode* pin = NewSheetNetNode(&net->firstNode, &net->lastNode);
    if (!pin) {
      // No node could be made, so the net, which may be new and still without nodes, goes through
      // NormalizeSheetNet before leaving.
      NormalizeSheetNet(&net, false);
      return;
    }
    pin->net = net;
    pin->stored.position = point;
    pin->stored.slotCount = 1;
    pin->component = target.component;
    pin->componentId = target.component->stored.componentId;
    SheetWire* stub = CreateSheetWire(point, net, pin, pinDirection, gBridgeArrow);
    sheet->currentNet = net;
    sheet->currentWire = stub;
  }
  NormalizeSheetNet(&net, false);
  // NormalizeSheetNet takes the pointer's address and can clear it; the sheet must not keep a
  // current net or wire that went with it.
  if (!net) sheet->currentNet = nullptr, sheet->currentWire = nullptr;
}

// With a tool that is no net symbol there is no name to take, so the user is asked instead. If
// another net already has the symbol's name the two are combined, and the net is not touched after
// that.
void NameNetFromNetSymbol(SheetNet* net) {
  SheetRecord* sheet = gCurrentSheet;
  if (!sheet || !net) return;
  if (!IsNetSymbolTool(sheet->currentTool)) {
    EditSheetNetInfo(net, true);
    return;
  }
  Str255 name;
  CurrentSymbolName(name);
  if (SheetNet* found = FindDuplicateSheetNetName(name, net, false)) {
    CombineSheetNets(net, found, false);
    return;
  }
  RenameSheetNet(net, name);
}

// Decides whether a wire may end at the target under the current symbol's name; false tells the
// caller to stop. The target's net counts as own only when pinDirection is 0. The connect tool
// skips both the duplicate test and the renaming.
bool RenameSheetNetOrCombine(const WireTarget& target, int16_t pinDirection) {
  SheetRecord* sheet = gCurrentSheet;
  if (!sheet) return false;
  SheetNet* own = target.node && pinDirection == 0 ? target.node->net : nullptr;
  Str255 name;
  CurrentSymbolName(name);
  bool connect = sheet->currentTool == kConnectSymbolTool;
  SheetNet* found = nullptr;
  if (name[0] && !connect) {
    found = FindDuplicateSheetNetName(name, own, false);
    if (const char* refusal = RefusalFor(found, own)) {
      ShowInfoMessage(refusal);
      if (own) NormalizeSheetNet(&own, false);
      return false;
    }
  }
  BeepIfWarningsOn();
  if (own && !connect && name[0]) {
    std::string current = NetName(own);
    // Only a net that already has a different name needs the question; an unnamed net, or one with
    // the same name, goes on without asking.
    if (!current.empty() && current != PStrToString(name)) {
      char message[128];
      std::snprintf(message, sizeof message, "Are you sure you want to combine \"%s\" into \"%s\"?", current.c_str(),
                    PStrToString(name).c_str());
      if (!AskWiringConfirmation(message, "Combine")) {
        NormalizeSheetNet(&own, false);
        return false;
      }
    }
    // Three outcomes: another net has the name and the two are combined, nobody has it and the own
    // net is renamed, or the own net already has it and nothing is left to do.
    if (found && found != own)
      CombineSheetNets(found, own, false);
    else if (!found)
      RenameSheetNet(own, name);
  }
  return true;
}

void LinkNetToOtherSheets(SheetNet* net) { LinkNetToOtherSheets(net, ShiftKeyIsDown()); }

void UnlinkNetFromOtherSheets(SheetNet* net) {
  SheetRecord* sheet = gCurrentSheet;
  if (!sheet || !net || !(net->stored.flags[0] & kNetLinked)) return;
  // The entry is found while the net is still linked; a bus member enters
  // again as used here but not linked.
  UnlinkNetFromProject(net, sheet);
  net->stored.flags[0] &= uint8_t(~kNetLinked);
  LinkNetToProject(net, sheet);
}

// With shift the user chooses the name that ties the net to the other sheets; without it the net
// is linked under its present name. Off a project only the flag is set.
void LinkNetToOtherSheets(SheetNet* net, bool shift) {
  SheetRecord* sheet = gCurrentSheet;
  if (!sheet || !net) return;
  if (net->stored.flags[0] & kNetLinked) {
    if (shift) ShowInfoMessage("This net has already been linked to the other sheets.");
    return;
  }
  net->stored.flags[0] |= kNetLinked;
  if (sheet->projectSheetNumber <= 0) return;
  // Looked up before the dialog can change the net's name; -1 means there is no entry to
  // unregister further down.
  int32_t bus = FindProjectNetOfNet(net);
  if (shift) {
    if (ProjectSheetCount() < 2) {
      ShowInfoMessage("There are no other sheets to link with.");
    } else {
      ReleaseSheetNetNumber(net);
      for (;;) {
        Str255 chosen = {0};
        if (gSchematicDatabaseHooks.runCrossSheetDialog) gSchematicDatabaseHooks.runCrossSheetDialog(chosen);
        Str255 normal;
        NormalizeNetName(chosen, normal);
        // An empty choice is the cancel: the linked flag and the released number are restored
        // before the wire is deleted. The hook being absent also ends here, since chosen then
        // stays empty, so the loop cannot run forever.
        if (!normal[0]) {
          net->stored.flags[0] &= uint8_t(~kNetLinked);
          ReserveSheetNetNumber(net);
          DeleteWireSplittingNet(false);
          sheet->placingNetSymbol = 0;
          sheet->wireStartNode = nullptr;
          return;
        }
        SheetNet* found = FindDuplicateSheetNetName(normal, net, false);
        if (!found) {
          std::string former = NetName(net);
          SetSheetNetName(net, sheet->namePool, normal);
          ReserveSheetNetNumber(net);
          if (NetName(net) != former) PlaceSheetNetLabel(sheet, former, NetName(net), net);
          break;
        }
        // A taken name is accepted only when its net is itself linked and the combination
        // succeeds; otherwise the message is shown and the dialog opens again.
        if ((found->stored.flags[0] & kNetLinked) && CombineSheetNets(net, found, false)) {
          // The net takes the found net's name (it keeps its own place).
          std::string former = NetName(net);
          SetSheetNetName(net, sheet->namePool, normal);
          ReserveSheetNetNumber(net);
          if (NetName(net) != former) PlaceSheetNetLabel(sheet, former, NetName(net), net);
          break;
        }
        ShowInfoMessage("There is already a Net on the current sheet with that Name.");
      }
    }
  }
  std::string name = NetName(net);
  if (bus != -1) UnregisterProjectNetName(name, bus, sheet->projectSheetNumber);
  RegisterProjectNet(name, bus, sheet->projectSheetNumber, true);
}

void AttachNetSymbolToNet(SheetNet* net) {
  SheetRecord* sheet = gCurrentSheet;
  if (!sheet || !net) return;
  SheetComponent* last = sheet->lastComponent;
  net->stored.flags[0] |= kNetTransparent | kNetHasNetSymbolEnd;
  if (sheet->currentWire) sheet->currentWire->flags[0] |= kWireNetSymbolEnd;
  if (sheet->currentTool == kConnectSymbolTool) LinkNetToOtherSheets(net);
  // Cancelling the link dialog deletes the wire, so the component is labelled only if it is still
  // the sheet's last one. The net is not used after the link call for the same reason.
  if (last && sheet->lastComponent == last) LabelNetSymbolFromNet(last, false);
}

// Stores the net's name in the component even when no text is shown. With force the text is added
// whatever the tool's setting, and redrawing it is left to the caller.
SheetText* LabelNetSymbolFromNet(SheetComponent* component, bool force) {
  SheetRecord* sheet = gCurrentSheet;
  if (!sheet || !component || !sheet->currentWire) return nullptr;
  SheetWire* wire = sheet->currentWire;
  SheetNetNode* node = wire->startNode ? wire->startNode : wire->endNode;
  if (!node) return nullptr;
  SetSheetComponentSymbolName(component, sheet->namePool, NetName(node->net));
  int16_t tool = sheet->currentTool;
  bool show = force || (tool == kConnectSymbolTool && ShiftKeyIsDown()) || ShowsNameWhenPlaced(tool);
  if (!show) return nullptr;
  SheetText* text = AddNetSymbolNameText(component);
  if (text && !force) InvalWiringRect(text->stored.bounds);
  return text;
}

// Places the name on the side given by the direction of pin 1. For a body of top 100, left 200,
// bottom 120, right 240 and a text 30 wide and 10 high, direction 1 gives top 105, left 170; 2
// gives 121, 205; 3 gives 105, 243; any other gives 90, 205. Without the pin an error is reported
// and the text stays below the left edge, at 121, 200.
SheetText* AddNetSymbolNameText(SheetComponent* component) {
  SheetRecord* sheet = gCurrentSheet;
  if (!sheet) return nullptr;
  SheetText* text = AddSheetTextOfKind(sheet, kTextName, PoolStringOf(component->stored.symbolName, sheet->namePool));
  if (!text) return nullptr;
  SetSheetTextOwnerId(text, component->stored.componentId);
  Rect r = ComputeSheetTextBounds(text, sheet->namePool);
  int32_t w = r.right - r.left, h = r.bottom - r.top;
  const Rect b = ComponentExtent(component);
  int32_t middle = (b.top + b.bottom) / 2, centre = (b.left + b.right) / 2;
  int32_t top = b.bottom + 1, left = b.left;
  SheetElement* pin = FindSheetComponentPin(sheet, component, 1, std::string());
  if (!pin) {
    ReportSchematicError(-24128);
  } else {
    switch (GetSymbolPinDirection(pin)) {
      case 1:
        top = middle - h / 2, left = b.left - w;
        break;
      case 2:
        top = b.bottom + 1, left = centre - w / 2;
        break;
      case 3:
        top = middle - h / 2, left = b.right + 3;
        break;
      default:
        top = b.top - h, left = centre - w / 2;
        break;
    }
  }
  text->stored.bounds = Rect{int16_t(top), int16_t(left), int16_t(top + h), int16_t(left + w)};
  return text;
}

SheetComponent* PlaceNetSymbolComponent(Point point) {
  SheetRecord* sheet = gCurrentSheet;
  LibrarySymbolRecord* symbol =
      gSchematicDatabaseHooks.netSymbolPlacement ? gSchematicDatabaseHooks.netSymbolPlacement() : nullptr;
  if (!sheet || !symbol) return nullptr;
  constexpr uint8_t kOffPage = 0x04;  // component flag bit 5
  // The flags are set on the symbol record before it is placed, because PlaceSymbolOnSheet is
  // given that record and not the tool.
  symbol->componentFlags[0] |= kComponentPlainGraphic | kComponentNetSymbol;
  if (sheet->currentTool == kConnectSymbolTool) symbol->componentFlags[0] |= kOffPage;
  SheetComponent* component = PlaceSymbolOnSheet(sheet, symbol, point, PlacementOptions{});
  if (!component) return nullptr;
  InvalWiringRect(component->stored.bounds);
  // When the symbol is not being placed at the end of a wire, its pin direction picks the corner
  // choice: 0 for a left or right pin, 1 otherwise.
  if (!sheet->placingNetSymbol) {
    SheetElement* pin = FindSheetComponentPin(sheet, component, 1, std::string());
    int16_t d = pin ? GetSymbolPinDirection(pin) : 0;
    gWireCornerChoice = (d == kDirRight || d == kDirLeft) ? 0 : 1;
  }
  return component;
}

// Ends the wire being drawn with a new net symbol. False means no component was placed; once it is
// placed the result is true, even if the connection was not finished.
bool PlaceNetSymbolAtWireEnd(Point point) {
  SheetRecord* sheet = gCurrentSheet;
  if (!sheet) return false;
  SnapWiringPoint(&point);
  // Compared after snapping, so a click close to the start also counts as a wire of no length; it
  // is refused with three beeps before the sheet is marked modified.
  if (point.v == sheet->wireStartPoint.v && point.h == sheet->wireStartPoint.h) {
    for (int32_t i = 0; i < 3; ++i) MessageBeep(0);
    return false;
  }
  MarkSheetModified(sheet);
  SheetComponent* component = PlaceNetSymbolComponent(point);
  if (!component) return false;
  sheet->wireEndNode = nullptr;
  sheet->wireEndComponent = component;
  sheet->wireEndDirection = kDirRight;
  sheet->wireEndPoint = point;
  if (FinishWireConnection(false) && sheet->currentNet && sheet->currentWire) {
    sheet->placingNetSymbol = 0;
    SheetNet* net = sheet->currentNet;
    SheetWire* wire = sheet->currentWire;
    net->stored.flags[0] |= kNetTransparent | kNetHasNetSymbolEnd;
    wire->flags[0] |= kWireNetSymbolEnd;
    // Joining collinear wires can change the current wire, so its old area is kept here and
    // redrawn at the end, and the wire is read again from the sheet.
    Rect former = wire->bounds;
    JoinCollinearWires(wire);
    NormalizeSheetNet(&net, false);
    sheet->currentNet = net;
    if (net && sheet->currentWire) InvalSheetWire(sheet->currentWire);
    // Only a net still without a name takes the symbol's; a wire that joined a named net keeps
    // that name. Naming may combine nets, hence the fresh read of currentNet below.
    if (net && IsSheetNetUnnamed(net)) NameNetFromNetSymbol(net);
    net = sheet->currentNet;
    if (net && sheet->currentTool == kConnectSymbolTool) LinkNetToOtherSheets(net);
    InvalWiringRect(former);
    if (sheet->lastComponent == component) LabelNetSymbolFromNet(component, false);
  }
  return true;
}
