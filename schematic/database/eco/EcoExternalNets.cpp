// External nets: the nets the packages' default connections name, kept
// beside the sheet while the steps run, and written back into the
// package-name entries when their membership changed; the per-sheet record
// of which file nets a sheet holds; and the loose-wire cleanup.
#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kit/FailureFrames.h"
#include "kit/TextStyle.h"
#include "platform/core/Strings.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/eco/EcoStepsInternal.h"
#include "schematic/database/library/LibrarySymbols.h"
#include "schematic/database/netsymbols/NetSymbols.h"
#include "schematic/database/packages/PackageReference.h"
#include "schematic/database/packages/Packaging.h"
#include "schematic/database/project/ProjectDatabase.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/NetPaths.h"
#include "schematic/database/wiring/NetTidy.h"

namespace {

// The record keeps its name with the length in byte 0 and the characters after it, so the string
// is built from that count and not from a terminator.
std::string PackageNameString(Handle h) {
  const PackageNameRecord* r = HandleAs<PackageNameRecord>(h);
  return std::string(reinterpret_cast<const char*>(r->name + 1), r->name[0]);
}

// The tab fields of an entry after the first: its pin names.
std::vector<std::string> EntryPins(const std::string& text) {
  // Fields are one more than the tabs: "GND\t7\t14" has two tabs and three fields, so the loop
  // reads fields 2 and 3 and gives the pins 7 and 14. Blank fields are left out.
  std::vector<std::string> pins;
  const size_t fields = size_t(std::count(text.begin(), text.end(), '\t')) + 1;
  for (size_t f = 2; f <= fields; ++f) {
    std::string pin = TrimBlanks(GetTabField(std::string_view(text), int32_t(f)));
    if (!pin.empty()) pins.push_back(pin);
  }
  return pins;
}

// Sets one bit and grows the vector with zero bytes when the bit lies past its end. HasBit reads a
// bit past the end as clear and ClearBit leaves such a bit alone, so the vectors need no sizing
// beforehand.
void SetBits(std::vector<uint8_t>* bits, int32_t bit) {
  if (size_t(bit / 8) >= bits->size()) bits->resize(size_t(bit / 8) + 1, 0);
  (*bits)[size_t(bit / 8)] |= uint8_t(1u << (bit % 8));
}

bool HasBit(const std::vector<uint8_t>& bits, int32_t bit) {
  return size_t(bit / 8) < bits.size() && ((bits[size_t(bit / 8)] >> (bit % 8)) & 1u);
}

void ClearBit(std::vector<uint8_t>* bits, int32_t bit) {
  if (size_t(bit / 8) < bits->size()) (*bits)[size_t(bit / 8)] &= uint8_t(~(1u << (bit % 8)));
}

// The project's table has no net of that name linked for the sheet in a way
// that already reaches the others.
bool ProjectLacksLink(const std::string& name, int32_t sheetNumber, bool countingStill) {
  // A net the lookup does not find lacks its link at once. A found one lacks it only while its
  // sheet state is zero and either the project has the name or countingStill is set, which
  // UpdateExternalNets takes from a project bit it clears with the first sheet it marks.
  int32_t first = 0;
  const int32_t index = FindProjectNet(name, kFindFirstOnSheet + sheetNumber, &first);
  if (index < 0) return true;
  return !ProjectNetSheetState(index, 0) && (ProjectNetExists(name) || countingStill);
}

// The sheet's nets by their stored names upper-cased, each name's in list
// order, gathered in one walk; a net freed meanwhile drops out, so that the
// next of its name (if any) is the first.
class SheetNetsByName {
 public:
  // A null sheet gives an empty index, so First then finds nothing. Names are upper-cased here,
  // and callers must look them up in upper case too.
  explicit SheetNetsByName(const SheetRecord* sheet) : watch_(&Freed, this) {
    for (SheetNet* s = sheet ? WalkSheetNets(sheet) : nullptr; s; s = s->next) {
      std::string name = UpperAscii(PoolStringOf(s->stored.name, sheet->namePool));
      byName_[name].push_back(s);
      names_.emplace(s, std::move(name));
    }
  }
  SheetNet* First(const std::string& upperName) const {
    auto found = byName_.find(upperName);
    return found == byName_.end() || found->second.empty() ? nullptr : found->second.front();
  }

 private:
  // The name comes from the index's own map, not from the net being freed. Erasing keeps the order
  // of the others, so the next net of that name moves to the front. A net the index never held is
  // ignored.
  static void Freed(void* context, const SheetNet* net) {
    auto* self = static_cast<SheetNetsByName*>(context);
    auto named = self->names_.find(net);
    if (named == self->names_.end()) return;
    std::vector<SheetNet*>& nets = self->byName_[named->second];
    nets.erase(std::remove(nets.begin(), nets.end(), net), nets.end());
    self->names_.erase(named);
  }
  std::unordered_map<std::string, std::vector<SheetNet*>> byName_;
  std::unordered_map<const SheetNet*, std::string> names_;
  // Declared last, so it starts watching after both maps exist and stops before they are
  // destroyed; Freed therefore never runs on a map that is gone.
  SheetNetFreeWatch watch_;
};

// The connector net symbol (built-in symbol 7) as a symbol to place, or false.
bool ConnectorSymbol(LibrarySymbolRecord* symbol, int16_t grid) {
  // Returns false, with the caller's symbol untouched, when the net symbol cannot be had. After
  // true the caller owns the symbol and must dispose of it; running out of memory disposes of the
  // partly built symbol here and raises.
  constexpr int16_t kConnectorNetSymbol = 7;
  NetSymbolEntry entry{};
  if (!GetNetSymbol(kConnectorNetSymbol, &entry, true)) return false;
  *symbol = LibrarySymbolRecord{};
  symbol->grid = grid;
  symbol->namePool = NewStringPool(gApplicationZone, 256);
  symbol->textStyles = NewTextStyleList(gApplicationZone);
  symbol->defaultStyle = NewTextStyle(gApplicationZone, DefaultTextStyle());
  if (!symbol->namePool || !symbol->textStyles || !symbol->defaultStyle ||
      !CopyNetSymbolElements(entry, &symbol->firstElement, &symbol->lastElement, Point{0, 0}, 0)) {
    DisposeLibrarySymbol(symbol);
    RaiseFailure(kErrNoMemory);
  }
  symbol->componentFlags[0] |= kComponentPlainGraphic | kComponentNetSymbol;
  ComputeSymbolBounds(symbol);
  return true;
}

}  // namespace

// Turns the package-name entries back into nets: entries with the same first field, ignoring case,
// become one net, and each package whose hidden bit for an entry is set adds one node per pin.
// With "VCC\t14" and "VCC\t16", a package holding only the first entry's bit adds just pin 14. A
// node stores the package's position in run->packages, so that table must be filled before and
// keep its order afterwards.
void BuildExternalNets(EcoRun* run, SheetRecord* sheetOrProject) {
  run->externalNets.clear();
  run->splitExternalNets.clear();
  SheetRecord* sheet = run->sheet;
  if (!sheet) return;
  for (Handle h = sheet->firstPackageName; h; h = HandleAs<PackageNameRecord>(h)->next) {
    PollEcoProgress(run);
    const std::string text = PackageNameString(h);
    const std::string name = UpperAscii(TrimBlanks(GetTabField(std::string_view(text), 1)));
    if (name.empty()) continue;
    // Entry indexes count from 1 and hidden bits from 0; RebuildPackageNames makes the same shift
    // when it sets them.
    const int32_t bit = HandleAs<PackageNameRecord>(h)->index - 1;
    EcoExternalNet* net = nullptr;
    for (EcoExternalNet& n : run->externalNets)
      if (n.name == name) net = &n;
    // The pointer is taken after the push_back, which may move the whole vector, and is used only
    // within this pass of the loop.
    if (!net) {
      run->externalNets.push_back(EcoExternalNet{name, -1, {}});
      net = &run->externalNets.back();
    }
    for (size_t p = 0; p < run->packages.size(); ++p) {
      const Handle package = run->packages[p].package;
      if (!package || !HiddenBit(PackageOf(package)->hiddenNames, bit)) continue;
      for (const std::string& pin : EntryPins(text)) net->nodes.push_back(EcoExternalNode{int32_t(p), pin});
    }
  }
}

// Drops the nodes whose package belongs to one of these ECO components; nodes without a package
// (negative number) stay. The component is read through run->packages, whose entries must
// therefore still be in place.
void RemovePackageExternalNodes(EcoRun* run, const std::unordered_set<int32_t>& ecoComponents) {
  bool removed = false;
  for (EcoExternalNet& net : run->externalNets) {
    auto gone = std::remove_if(net.nodes.begin(), net.nodes.end(), [&](const EcoExternalNode& n) {
      return n.package >= 0 && ecoComponents.count(run->packages[size_t(n.package)].ecoComponent);
    });
    if (gone != net.nodes.end()) removed = true;
    net.nodes.erase(gone, net.nodes.end());
  }
  // A net that had no nodes from the start goes here too, and its removal alone also counts as a
  // membership change.
  const size_t before = run->externalNets.size();
  run->externalNets.erase(std::remove_if(run->externalNets.begin(), run->externalNets.end(),
                                         [](const EcoExternalNet& n) { return n.nodes.empty(); }),
                          run->externalNets.end());
  if (removed || before != run->externalNets.size()) run->packageMembershipChanged = true;
}

// Nodes matching a default connection of the current state stay; the rest move to
// splitExternalNets under the same name and ECO number. If VCC holds pin 14 of two packages and
// only the first is still a default connection, the first stays in VCC and the second goes to the
// copy.
void SplitExternalNets(EcoRun* run, EcoContext* current) {
  if (run->preview) return;
  // The default connections that stay are marked; every other node leaves
  // its net for a copy of the same name. The nodes are gathered by the ECO
  // component of their package and their pin (upper case), so that each
  // default connection finds its own without a walk of them all.
  std::map<std::pair<int32_t, std::string>, std::vector<EcoExternalNode*>> nodesByPin;
  // The map holds pointers into the node vectors, so no node may be added, moved or erased until
  // the marking below is finished.
  for (EcoExternalNet& net : run->externalNets)
    for (EcoExternalNode& n : net.nodes)
      if (n.package >= 0) nodesByPin[{run->packages[size_t(n.package)].ecoComponent, UpperAscii(n.pin)}].push_back(&n);
  const int32_t last = LastEcoAttributeIndex(current->connections);
  for (int32_t i = 0; i <= last; ++i) {
    const EcoConnection* a = EcoAttributePointer(current, i);
    if (!a || !(a->flags & kEcoPinDefaultConnection)) continue;
    PollEcoProgress(run);
    auto found = nodesByPin.find({int32_t(a->component), UpperAscii(EcoPoolText(current, a->pinNameToken))});
    if (found != nodesByPin.end())
      for (EcoExternalNode* n : found->second) n->flags |= kExternalNodeKept;
  }
  for (EcoExternalNet& net : run->externalNets) {
    EcoExternalNet copy{net.name, net.ecoNumber, {}};
    // The stable partition keeps the nodes' order on the kept side, and with it the order of pins
    // in the entry texts written later.
    auto kept = std::stable_partition(net.nodes.begin(), net.nodes.end(),
                                      [](const EcoExternalNode& n) { return (n.flags & kExternalNodeKept) != 0; });
    copy.nodes.assign(kept, net.nodes.end());
    net.nodes.erase(kept, net.nodes.end());
    if (!copy.nodes.empty()) run->splitExternalNets.push_back(std::move(copy));
  }
  run->externalNets.erase(std::remove_if(run->externalNets.begin(), run->externalNets.end(),
                                         [](const EcoExternalNet& n) { return n.nodes.empty(); }),
                          run->externalNets.end());
  // The mark serves only this split; left set, it would keep a node in its net at the next one
  // whether or not a default connection still matched.
  for (EcoExternalNet& net : run->externalNets)
    for (EcoExternalNode& n : net.nodes) n.flags &= uint8_t(~kExternalNodeKept);
}

void RebuildPackageNames(EcoRun* run, SheetRecord* sheetOrProject) {
  SheetRecord* sheet = run->sheet;
  if (!sheet) return;
  CurrentSheetFor on(sheet);
  const int16_t type = sheetOrProject ? kSheetPackages : kProjectPackages;
  OSErr code = ArmFailureFrame([&] {
    // A package the deletion freed is no longer named (ForgetFreedPackages).
    for (EcoPackageEntry& p : run->packages) {
      if (!p.package) continue;
      // The old bits number entries of the old list, so the whole set is dropped before new ones
      // are set. Zeroing the handle straight away leaves no pointer to freed memory if a later
      // step raises.
      DisposeHandle(PackageOf(p.package)->hiddenNames);
      PackageOf(p.package)->hiddenNames = 0;
    }
    // The names are found through an index of the list kept for the rebuild.
    const PackagingRunHolder naming = StartPackagingRun();
    auto rebuild = [&](const std::vector<EcoExternalNet>& nets) {
      for (const EcoExternalNet& net : nets) {
        // Each package's entry text: the net's name and its pins there, the
        // packages in the order of their first node (one pass over the nodes).
        std::vector<int32_t> packages;
        // Nodes (package 0, pin 14), (package 1, pin 16), (package 0, pin 7) of VCC give package 0
        // the text "VCC\t14\t7" and package 1 "VCC\t16".
        std::unordered_map<int32_t, std::string> texts;
        for (const EcoExternalNode& n : net.nodes) {
          // Freed packages keep their place in the table with a zero handle, so node numbers stay
          // valid and such nodes are simply passed over.
          if (n.package < 0 || !run->packages[size_t(n.package)].package) continue;
          auto [text, first] = texts.try_emplace(n.package, net.name);
          if (first) packages.push_back(n.package);
          text->second += "\t" + n.pin;
        }
        for (int32_t p : packages) {
          const int16_t index = FindOrAddPackageName(texts[p], type, naming.get());
          SetHiddenBit(&PackageOf(run->packages[size_t(p)].package)->hiddenNames, index - 1);
        }
      }
    };
    rebuild(run->externalNets);
    // The split nets get entries of their own, so a package with pins on both sides of a split
    // ends up with two entries of the same name.
    rebuild(run->splitExternalNets);
    // Comes after both rebuilds, because the bits were cleared above and show which entries are in
    // use only once both are done.
    PurgeUnusedPackageNames(type);
  });
  if (code) RaiseFailure(code);
}

// Records four bits per file net n. In the sheet's own set, 4n means found without a net symbol
// end, 4n+1 is left for UpdateExternalNets, and 4n+2 means found. In the project set, 4n means
// seen on a sheet, 4n+1 on a second one, 4n+2 found neither linked nor a bus member, and 4n+3
// named by an external net. File net 2 thus uses bits 8 to 11.
void RecordExternalNets(EcoRun* run, const EcoContext* file, int32_t sheetNumber) {
  if (sheetNumber < 0) return;
  if (run->sheetNetBits.size() <= size_t(sheetNumber)) run->sheetNetBits.resize(size_t(sheetNumber) + 1);
  std::vector<uint8_t>& own = run->sheetNetBits[size_t(sheetNumber)];
  std::vector<uint8_t>& project = run->projectNetBits;
  const SheetNetsByName sheetNets(run->sheet);
  std::unordered_set<std::string> externalNames;
  for (const EcoExternalNet& e : run->externalNets) externalNames.insert(UpperAscii(e.name));
  int32_t n = 0;
  // The number advances in the loop header, so skipped nets count as well; UpdateExternalNets and
  // ApplyExternalNets number the nets the same way, and the bits mean nothing otherwise.
  for (Handle net = file->nets; net; net = EcoNetOf(net)->next, ++n) {
    const std::string name = UpperAscii(EcoNetNameText(file, net));
    SheetNet* found = sheetNets.First(name);
    if (found) {
      SetBits(&own, 4 * n + 2);
      if (!(found->stored.flags[0] & kNetHasNetSymbolEnd)) SetBits(&own, 4 * n);
      if (!(found->stored.flags[0] & (kNetLinked | kNetBusMember))) SetBits(&project, 4 * n + 2);
      // Tested before the bit is set: the first sheet finds it clear, the second finds it set and
      // so records several sheets. Recording one sheet twice would look the same as two sheets.
      if (HasBit(project, 4 * n)) SetBits(&project, 4 * n + 1);
      SetBits(&project, 4 * n);
    }
    if (externalNames.count(name)) SetBits(&project, 4 * n + 3);
  }
}

// A wire is loose when either end has no node. Depending on the mode, this clears the marks, marks
// the loose wires, marks only those hanging on a pin, or deletes the loose wires that carry no
// mark. Marking before a change and deleting after it therefore spares the wires that were loose
// already. Only a deletion returns true.
bool MarkLooseWires(EcoRun* run, int32_t mode) {
  SheetRecord* sheet = run->sheet;
  if (!sheet) return false;
  bool deleted = false;
  CurrentSheetFor on(sheet);
  // The wires deleted take their labels, found through the label index.
  EcoStepTexts texts(sheet);
  for (SheetNet *net = WalkSheetNets(sheet), *next = nullptr; net; net = next) {
    // Taken before the work, since NormalizeSheetNet receives the net's address and may leave
    // another value in it.
    next = net->next;
    std::vector<SheetWire*> loose;
    for (SheetWire* wire : SheetNetWires(net)) {
      if (mode == kLooseWiresClear) {
        wire->flags[1] &= uint8_t(~kWireEcoMark);
        continue;
      }
      if (wire->startNode && wire->endNode) continue;
      if ((wire->flags[1] & kWireEcoMark) || (wire->flags[0] & (kWireBridge | kWireBusEnd))) continue;
      if (mode == kLooseWiresKeepPinStubs) {
        SheetNetNode* held = wire->startNode ? wire->startNode : wire->endNode;
        if (held && IsPinNode(held) && !(wire->flags[0] & kWireNetSymbolEnd)) wire->flags[1] |= kWireEcoMark;
      } else if (mode == kLooseWiresDelete) {
        // Only collected here; deleting while SheetNetWires is being walked would pull wires out
        // from under the loop.
        loose.push_back(wire);
      } else {
        wire->flags[1] |= kWireEcoMark;
      }
    }
    if (loose.empty()) continue;
    for (SheetWire* wire : loose) DeleteSheetWire(wire, true);
    deleted = true;
    GetSheetNetBounds(net);
    NormalizeSheetNet(&net, false);
  }
  return deleted;
}

// Marks the nets that need a connector on this sheet: those found on several sheets without a link
// reaching the others, and those an external net names. Every sheet must be recorded first. For a
// net on sheets 1 and 3, the second-sheet bit appears only when sheet 3 is recorded, so updating
// sheet 1 earlier would miss it.
bool UpdateExternalNets(EcoRun* run, const EcoContext* file, int32_t sheetNumber) {
  if (sheetNumber < 0 || size_t(sheetNumber) >= run->sheetNetBits.size()) return false;
  std::vector<uint8_t>& own = run->sheetNetBits[size_t(sheetNumber)];
  std::vector<uint8_t>& project = run->projectNetBits;
  bool marked = false;
  int32_t n = 0;
  for (Handle net = file->nets; net; net = EcoNetOf(net)->next, ++n) {
    if (!HasBit(own, 4 * n)) continue;
    const bool onSeveralSheets =
        HasBit(project, 4 * n + 1) &&
        ProjectLacksLink(UpperAscii(EcoNetNameText(file, net)), sheetNumber, HasBit(project, 4 * n + 2));
    const bool external = HasBit(project, 4 * n + 3) && HasBit(own, 4 * n + 2);
    if (!onSeveralSheets && !external) continue;
    SetBits(&own, 4 * n + 1);
    // Cleared with the first sheet marked, so for the sheets after it ProjectLacksLink no longer
    // gets countingStill and goes by the project's table alone.
    ClearBit(&project, 4 * n + 2);
    marked = true;
  }
  return marked;
}

// Places a connector for each net marked by UpdateExternalNets and wires its pin into the net. The
// marks are left set, so calling this again for the same sheet without recording anew would place
// the connectors again.
void ApplyExternalNets(EcoRun* run, const EcoContext* file, int32_t sheetNumber) {
  SheetRecord* sheet = run->sheet;
  if (!sheet || sheetNumber < 0 || size_t(sheetNumber) >= run->sheetNetBits.size()) return;
  const std::vector<uint8_t>& own = run->sheetNetBits[size_t(sheetNumber)];
  CurrentSheetFor on(sheet);
  // Gathered once: the step adds no net and names none; it only wires the
  // connectors into the nets it finds.
  const SheetNetsByName sheetNets(sheet);
  int32_t n = 0;
  for (Handle fileNet = file->nets; fileNet; fileNet = EcoNetOf(fileNet)->next, ++n) {
    if (!HasBit(own, 4 * n + 1)) continue;
    PollEcoProgress(run);
    const std::string name = EcoNetNameText(file, fileNet);
    SheetNet* net = sheetNets.First(UpperAscii(name));
    if (!net) continue;
    LibrarySymbolRecord symbol{};
    if (!ConnectorSymbol(&symbol, sheet->stored.gridStep)) continue;
    // Placing names the connector after its symbol: the net's name.
    symbol.name[0] = uint8_t(std::min<size_t>(name.size(), sizeof symbol.name - 1));
    std::copy_n(name.begin(), symbol.name[0], symbol.name + 1);
    Point where{0, 0};
    if (run->editor.nextPosition) where = run->editor.nextPosition(sheet, symbol.fullBounds, false);
    SheetComponent* connector = PlaceSymbolOnSheet(sheet, &symbol, where, PlacementOptions{});
    DisposeLibrarySymbol(&symbol);
    if (!connector) RaiseFailure(kErrNoMemory);
    SetSheetComponentSymbolName(connector, sheet->namePool, name);
    SheetElement* pin = FindSheetComponentPin(sheet, connector, 1, std::string());
    if (!pin) continue;
    SheetNetNode* node = NewSheetNetNode(&net->firstNode, &net->lastNode);
    if (!node) RaiseFailure(kErrNoMemory);
    node->net = net;
    // The node must sit exactly on the pin's point, with its one slot free for the wire that joins
    // it to the net.
    node->stored.position = pin->head.points[0];
    node->stored.slotCount = 1;
    node->stored.flags[0] |= kNodeAsciiMark;
    node->component = connector;
    node->componentId = connector->stored.componentId;
    ConnectPinToNet(&net, true);
    // ConnectPinToNet takes the net's address and can leave it null, so the pointer is tested
    // before use.
    if (!net) continue;
    for (SheetNetNode* k = net->firstNode; k; k = k->next)
      if (k->component == connector && k->wireSlots[0]) {
        // The wire at the connector is flagged as a net symbol end, which also keeps
        // MarkLooseWires from treating it as a pin stub.
        k->wireSlots[0]->flags[0] |= kWireNetSymbolEnd;
        break;
      }
    // With the net symbol end flag set, a later RecordExternalNets leaves bit 4n clear for this
    // net, so it is not given a second connector.
    net->stored.flags[0] |= kNetTransparent | kNetLinked | kNetHasNetSymbolEnd;
    if (sheet->projectSheetNumber > 0) LinkNetToProject(net, sheet);
    NoteEcoChange(run);
  }
}
