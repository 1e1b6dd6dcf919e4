// What the ASCII schematic import keeps while it reads: the import state
// shared by the import of objects (SchematicAsciiImport.cpp) and the import
// of buses and nets (SchematicAsciiNets.cpp). Only those two use it.
#pragma once

#include <cmath>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kit/ElementArray.h"
#include "schematic/database/ascii/AsciiBuilding.h"
#include "schematic/database/ascii/SchematicAsciiImport.h"
#include "schematic/database/ascii/SchematicAsciiReader.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/queries/SheetQueries.h"
#include "schematic/database/records/SheetElements.h"
#include "schematic/database/records/SheetRecords.h"
#include "schematic/database/texts/SheetTexts.h"
#include "schematic/database/wiring/NetSummary.h"
#include "schematic/database/wiring/NetTidy.h"

namespace ascii_import {

constexpr int32_t kDesignatorMax = 63;
constexpr int32_t kPrefixMax = 7;
constexpr int32_t kSymbolNameMax = 17;
constexpr int32_t kAttributesMax = 255;
constexpr int32_t kMaxDot = 10;
constexpr int32_t kMaxBitIndex = 63;
constexpr int32_t kMaxPins = 128;
constexpr uint8_t kComponentRefLink = 0x01;
constexpr uint8_t kComponentTransparent = 0x02;

// A stop with an import error code, thrown out of the helpers (and the
// building shared with the ASCII library reader) and caught where the record
// is handled.
using Stop = AsciiBuildStop;

// A decal: its prototype component (symbol name, class ID, flags, elements)
// with its texts, the definitions it references and its offset.
struct Decal {
  SheetComponent* prototype = nullptr;
  SheetText* firstText = nullptr;
  SheetText* lastText = nullptr;
  // In the order the ELEMENTS: lists name them (each once), so that the
  // components keep their elements' order.
  std::vector<int32_t> definitions;
  AsciiPoint offset;
  bool hasContents = false;
  std::string name;
  int32_t line = 0;  // of its head
  ~Decal() {
    if (prototype) DisposeSheetComponent(prototype);
    DisposeTextList(firstText);
  }
};

// An element definition: an element, or a text (pin texts of a NODE
// definition ride with it).
struct Definition {
  SheetElement* element = nullptr;
  SheetText* firstText = nullptr;
  SheetText* lastText = nullptr;
  ~Definition() {
    if (element) DisposeSheetElement(element);
    DisposeTextList(firstText);
  }
};

class Import : public AsciiBuilding {
 public:
  explicit Import(SheetRecord* sheet, AsciiImportResult* result) : sheet_(sheet), result_(result) {}
  int16_t OnRecord(const AsciiRecord& record);
  void Finish();

 private:
  void Note(const std::string& what, const char* kind) {
    result_->notes.push_back(what);
    result_->noteKinds.push_back(kind);
  }
  void Style(const AsciiRecord& r);
  void Element(const AsciiRecord& r);
  SheetText* NewText(int16_t kind, const AsciiTextAttributes& a, SheetText** head, SheetText** tail, bool withOffset,
                     int16_t owner);
  void Text(const AsciiRecord& r);
  void PinText(const AsciiRecord& r);
  void DecalEnd();
  void Place(const AsciiPlacement& p, uint8_t kindFlag, const std::string& designator);
  void Where(SheetText*** head, SheetText*** tail);
  SheetComponent* LastPlaced() const { return sheet_->lastComponent; }

  // Packages.
  void ComponentHead(const AsciiRecord& r);
  void Section(SheetComponent* component, uint32_t classId);
  void PinSwapsEnd(bool apply);
  void HiddenPin(const std::string& pin);

  // Buses and nets (SchematicAsciiNets.cpp).
  void Bus(const AsciiRecord& r);
  void BusSegment(const AsciiRecord& r);
  void NetHead(const AsciiRecord& r);
  void Junction(const AsciiRecord& r);
  void Wire(const AsciiRecord& r);
  void Pin(const AsciiRecord& r);
  void Path(const AsciiRecord& r);
  void NetLabel(const AsciiRecord& r);
  void Label(const AsciiRecord& r);
  void NetEnd();
  void ConnectStart(SheetWire* wire, const AsciiEnd& end);
  SheetNetNode* ReferenceNode(SheetWire* wire, const AsciiEnd& end, bool pin, const Point* neighbour = nullptr);
  SheetNetNode* PinNode(SheetComponent* component, const std::string& pin, SheetWire* wire, bool pinRecord,
                        bool* otherNet);
  SheetNetNode* JunctionBesideNode(SheetNetNode* node);
  void AttachStart(SheetWire* wire, SheetNetNode* node);
  void NormalizeAfterWire(std::vector<SheetNetNode*>& changed);
  bool TakeUpMadeNodes(std::vector<SheetNetNode*>& changed);
  void FreeNetState();
  std::vector<Point> ScaleVertices(const std::vector<AsciiPoint>& vertices) const;

  // Packages: the current one, its pin-swap pairs (tab-separated) and the
  // hidden connection being read.
  Handle package_ = 0;
  std::string swaps_;
  int32_t swapCount_ = 0;
  std::string hidden_;
  // The sheet's package names, gathered once for the run rather than walked
  // for each hidden connection read.
  PackageNameIndex packageNames_;
  // Buses and nets: the current bus, the number of the current bus segment or
  // wire (labels take it), the current net with its numbered junctions, its
  // PIN nodes (not yet in the net), its PATH segments and its LABEL points.
  Handle bus_ = 0;
  // The new sheet's buses by name, as the Bus records make them: a net record
  // finds the bus it names here rather than by a walk of every bus.
  BusNameIndex busNames_;
  int16_t number_ = 0;
  SheetNet* net_ = nullptr;
  std::map<int32_t, SheetNetNode*> junctions_;
  SheetNetNode* pinHead_ = nullptr;
  SheetNetNode* pinTail_ = nullptr;
  ElementArray segments_ = 0;
  std::vector<std::pair<Point, SheetText*>> labels_;
  // The current net, when large, as the normalisation after its last wire
  // left it (none: not known, or small enough to be walked): what each node
  // gives it, none needing tidying (see NetSummary.h), so that the next wire
  // has the net normalised from the nodes it changed. Until a wire changes
  // them the nodes stay so: the net's other records add nodes behind them
  // (junctions, which hold no wire) or nodes of their own list (PIN), and
  // the nodes made since the summary last looked (summaryNodesMade_) tell
  // which.
  std::unique_ptr<NetSummary> summary_;
  uint64_t summaryNodesMade_ = 0;
  // The component pin end being found: the point next to it on its wire
  // (none when not known), and whether a pin it leaves open is told of.
  struct PinEnd {
    const Point* neighbour = nullptr;
    bool tell = false;
    std::string note;  // what the import says of the pin it took
    const char* noteKind = "";
  };
  PinEnd pinEnd_;
  int32_t line_ = 0;     // the line of the record being read
  int32_t netLine_ = 0;  // and of the current net's head
  std::string netName_;  // as the head writes it
  // A net that cannot be built is told at its head (its name, its line)
  // rather than at the record the reading stood on when the net ended.
  int32_t stopLine_ = 0;
  std::string stopLineText_;
  [[noreturn]] void StopNetBuild();
  [[noreturn]] void StopAtNetHead(int16_t code);
  // Indexes for the net records: components by id and by designator (made
  // again when components were added), pin nodes by component and point
  // (kept as nodes are made; the nodes of a net leave it while the net's end
  // tidies and splits it, which may free pin nodes that hold no wire, and
  // those that remain join it again).
  void IndexComponents();
  static std::pair<const SheetComponent*, int32_t> PinKey(const SheetComponent* c, Point p) {
    return {c, int32_t(uint32_t(uint16_t(p.h)) << 16 | uint16_t(p.v))};
  }
  void UnindexPinNodes(SheetNet* net);
  void IndexPinNodesOf(SheetNet* net);
  SheetComponent* indexedLast_ = nullptr;
  std::set<std::pair<int32_t, int32_t>> pinTexts_;  // (owner, pin) of the pin-number texts
  // Each component's pins by name in element order (the upper-cased pin-number
  // text, or the pin number without one), as FindSheetComponentPin names them.
  std::unordered_map<const SheetComponent*, std::vector<std::pair<std::string, SheetElement*>>> pinNames_;
  SheetElement* PinByName(const SheetComponent* c, const std::string& name) const;
  std::set<int16_t> labelledWires_;  // wire numbers that have a label
  std::map<int32_t, SheetComponent*> byId_;
  std::multimap<std::string, SheetComponent*> byDesignator_;
  std::unordered_map<const SheetComponent*, std::string> designators_;
  std::map<std::pair<const SheetComponent*, int32_t>, SheetNetNode*> pinNodes_;
  std::map<std::pair<const SheetComponent*, int32_t>, SheetNetNode*> chainNodes_;  // the PIN chain's

 public:
  ~Import() { FreeNetState(); }

 private:
  SheetRecord* sheet_;
  AsciiImportResult* result_;
  int32_t definition_ = 0;
  std::map<int32_t, std::unique_ptr<Definition>> definitions_;
  std::map<int32_t, std::unique_ptr<Decal>> decals_;
  Decal* decal_ = nullptr;  // the decal being read
  std::string designator_;
  std::vector<SheetComponent*> temporary_;  // components still without an id
  int16_t nextTemporary_ = -1;
};

}  // namespace ascii_import
