// The connectivity of a sheet: nets (SheetNet) with their connection points
// (SheetNetNode: a junction where wires meet, or the pin of a placed
// component) and their wires (SheetWire: polylines whose ends rest in node
// slots or are open). A net owns its nodes and wires; a wire is reached
// through the slots of the nodes it rests in, slot k holding the wire that
// leaves the node in direction k (1 right, 2 up, 3 left, 4 down).
//
// Net, wire and automatic net numbers live in the sheet's number sets
// (records/NumberSets.h). Names are trimmed, cut to 17 characters and
// upper-cased before they are interned in the sheet's name pool.
//
//   SheetNet* net = NewSheetNet();
//   AppendSheetNet(net, &sheet->firstNet, &sheet->lastNet);
//   SheetNetNode* node = NewSheetNetNode(&net->firstNode, &net->lastNode);
//   node->net = net;
//   ...
//   RemoveSheetNet(net, true, false);   // wires, labels, nodes and the net go
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "kit/ElementArray.h"
#include "schematic/database/records/SheetRecords.h"

// ---- Nets ------------------------------------------------------------------------------

// Net flags, byte 0 (Toolbox bits 0-7) and byte 1 (bit 8).
enum : uint8_t {
  kNetSelected = 0x80,
  kNetTransparent = 0x40,  // named by a bridge or a net symbol
  kNetSplitInScrap = 0x20,
  kNetBusMember = 0x10,
  kNetLinked = 0x08,  // linked to the other sheets of the project
  kNetHasBridge = 0x04,
  kNetHasNetSymbolEnd = 0x02,
  kNetHold = 0x01,
};
enum : uint8_t { kNetCopyNodesOnly = 0x80 };  // byte 1

// The stored net record. Read by SheetReader::ReadNet and written by SheetWriter::WriteNets
// (files/SheetFileRead.cpp, files/SheetFileWrite.cpp); in the ASCII form read by Import::NetHead
// (ascii/SchematicAsciiNets.cpp) and written by Writer::Nets (ascii/SchematicAsciiWriter.cpp).
#pragma pack(push, 2)
struct StoredSheetNet {
  SHEET_WATCHED(uint32_t, name);  //  0: token in the sheet's name pool; length 0 unnamed
  uint32_t attributes;            //  4
  SHEET_WATCHED(Rect, bounds);    //  8
  uint8_t flags[2];               // 16
  int16_t priority;               // 18
  uint16_t reserved20;            // 20
  uint8_t reserved22[2];          // 22
  uint32_t netIndex;              // 24: 1-based place in the written net section
};
#pragma pack(pop)
static_assert(sizeof(StoredSheetNet) == 28);
static_assert(offsetof(StoredSheetNet, bounds) == 8);
static_assert(offsetof(StoredSheetNet, flags) == 16);
static_assert(offsetof(StoredSheetNet, priority) == 18);
static_assert(offsetof(StoredSheetNet, reserved20) == 20);
static_assert(offsetof(StoredSheetNet, reserved22) == 22);
static_assert(offsetof(StoredSheetNet, netIndex) == 24);
constexpr const char* kStoredNetTemplate = "L2W4B2W2B2L";

struct SheetNetNode;

// The bus link of a net that carries the bus-member flag while its bus is not
// on the sheet (paste, the engineering-change import). It never reaches the
// bus operations.
constexpr Handle kBusNotOnSheet = 0xFFFFFFFF;

struct SheetNet {
  WatchedLink<SheetNet> next;
  Handle bus;  // the SheetBus, none, or kBusNotOnSheet
  SheetNetNode* firstNode;
  SheetNetNode* lastNode;
  StoredSheetNet stored;
};

// ---- Nodes ------------------------------------------------------------------------------

enum : uint8_t {
  kNodeSelected = 0x80,
  kNodeFixedJunction = 0x40,
  kNodeMadeByEco = 0x08,
  kNodeAsciiMark = 0x04,
};
constexpr int16_t kJunctionSlots = 4;

// The stored node record. Read by SheetReader::ReadNet and written by SheetWriter::WriteNets
// (files/SheetFileRead.cpp, files/SheetFileWrite.cpp); in the ASCII form read by Import::Junction
// and Import::PinNode (ascii/SchematicAsciiNets.cpp) and written by Writer::Nets
// (ascii/SchematicAsciiWriter.cpp).
#pragma pack(push, 2)
struct StoredSheetNode {
  Point position;     //  0
  int16_t slotCount;  //  4: 4 for a junction; a pin is stored as -componentId
  int16_t wireCount;  //  6
  uint8_t flags[2];   //  8
  int16_t nodeIndex;  // 10: 1-based place in its net's node list
};
#pragma pack(pop)
static_assert(sizeof(StoredSheetNode) == 12);
static_assert(offsetof(StoredSheetNode, slotCount) == 4);
static_assert(offsetof(StoredSheetNode, wireCount) == 6);
static_assert(offsetof(StoredSheetNode, flags) == 8);
static_assert(offsetof(StoredSheetNode, nodeIndex) == 10);
constexpr const char* kStoredNodeTemplate = "W4B2W";

struct SheetWire;

struct SheetNetNode {
  SheetNetNode* next;
  SheetNet* net;
  SheetWire* wireSlots[kJunctionSlots];  // slot k at [k - 1]; a pin uses only the first
  SheetComponent* component;             // a pin's component
  int32_t componentId;                   // and its id
  StoredSheetNode stored;
  // The connected group GroupNetNodes put the node in: the place, among the
  // net's wired nodes, of the group's first one; 0 when not wired. Kept here,
  // out of the stored record, whose 16-bit field cannot count a large net.
  int32_t group;
};
inline bool IsPinNode(const SheetNetNode* node) { return node->stored.slotCount == 1; }

// Every walk of a net's nodes in search of the pins of components starts from
// the head this hands out, and is counted: a pass over many components looks
// in the nets each one touches, not in every net of the sheet for each
// component, which grows with the square of the sheet (the tests count).
//
//   for (SheetNetNode* node = WalkNetNodesForPins(net); node; node = node->next) ...
extern uint64_t gPinSearchNodeWalks;
inline SheetNetNode* WalkNetNodesForPins(const SheetNet* net) {
  ++gPinSearchNodeWalks;
  return net->firstNode;
}
// How many such walks were begun so far.
inline uint64_t PinSearchNodeWalks() { return gPinSearchNodeWalks; }

// ---- Wires ------------------------------------------------------------------------------

enum : uint8_t {
  kWireEditorMark = 0x40,
  kWireBusToolMark = 0x20,
  kWireBridge = 0x10,
  kWireNetSymbolEnd = 0x08,
  kWireInScrap = 0x04,
  kWireBusEnd = 0x02,
  kWireTracking = 0x01,
};
enum : uint8_t { kWireEcoMark = 0x80, kWireArrowBridge = 0x40 };  // byte 1

// The stored wire record. Read by SheetReader::ReadWire and written by SheetWriter::WriteNets
// (files/SheetFileRead.cpp, files/SheetFileWrite.cpp); in the ASCII form read by Import::Wire
// (ascii/SchematicAsciiNets.cpp) and written by Writer::Nets (ascii/SchematicAsciiWriter.cpp).
#pragma pack(push, 2)
struct StoredSheetWire {
  Rect bounds;          //  0
  Point start;          //  8
  Point end;            // 12
  uint32_t startNode;   // 16: nodeIndex of the node at the start, 0 none
  uint32_t endNode;     // 20
  uint8_t startSlot;    // 24
  uint8_t endSlot;      // 25
  uint8_t flags[2];     // 26
  int16_t number;       // 28
  int16_t busSegment;   // 30
  int16_t vertexCount;  // 32
};
#pragma pack(pop)
static_assert(sizeof(StoredSheetWire) == 34);
static_assert(offsetof(StoredSheetWire, start) == 8);
static_assert(offsetof(StoredSheetWire, end) == 12);
static_assert(offsetof(StoredSheetWire, startNode) == 16);
static_assert(offsetof(StoredSheetWire, endNode) == 20);
static_assert(offsetof(StoredSheetWire, startSlot) == 24);
static_assert(offsetof(StoredSheetWire, endSlot) == 25);
static_assert(offsetof(StoredSheetWire, flags) == 26);
static_assert(offsetof(StoredSheetWire, number) == 28);
static_assert(offsetof(StoredSheetWire, busSegment) == 30);
static_assert(offsetof(StoredSheetWire, vertexCount) == 32);
constexpr const char* kStoredWireTemplate = "W8L2B4W3";

struct SheetWire {
  Handle vertices;  // the inner corners, 4 bytes each, or none
  Rect bounds;
  Point start, end;
  SheetNetNode* startNode;  // none: an open end
  SheetNetNode* endNode;
  uint8_t startSlot, endSlot;
  uint8_t flags[2];
  int16_t number;      // unique on the sheet; 0 in the scrap
  int16_t busSegment;  // the segment an open bus end rests on
  int16_t vertexCount;
};
inline Point* WireVertices(const SheetWire* wire) { return HandleAs<Point>(wire->vertices); }

// ---- Nets --------------------------------------------------------------------------------

SheetNet* NewSheetNet();
// The previous last net, or none.
using NetLink = WatchedLink<SheetNet>;
SheetNet* AppendSheetNet(SheetNet* net, NetLink* first, NetLink* last);
// Puts the net in front of the list.
void PrependSheetNet(SheetNet* net, NetLink* first, NetLink* last);
// previous SearchPredecessor<SheetNet>(): found through the layout index or a
// living SheetNetPredecessors when they know it, else from the list's head.
void UnlinkSheetNet(SheetNet* net, SheetNet* previous, NetLink* first, NetLink* last);
// How many nets the unlinks' searches from a list's head have passed so far
// (the tests count).
uint64_t SheetNetUnlinkSearchSteps();
// How many nets were appended or put in front of a list so far: a pass that
// keeps nets and their nodes by address learns from it whether a net joined.
uint64_t SheetNetsLinked();
// How many nets were taken out of a list, and how many times a net's name
// (or its whole stored part) was written, so far: a pass that keeps nets by
// name learns from them whether a net left or was renamed behind its back.
uint64_t SheetNetsUnlinked();
uint64_t SheetNetNamesWritten();
// The only writers of a net's bounds and of its whole stored part.
void SetSheetNetBounds(SheetNet* net, const Rect& bounds);
void SetStoredSheetNet(SheetNet* net, const StoredSheetNet& from);
// Frees the wires (clearing each one's number in the given set), their
// vertices, the nodes and the net.
void DisposeSheetNet(SheetNet* net, Handle wireNumbers);

// A pass that keeps nets by address hears, while a watch of its lives, of
// every net freed (each living watch hears each free, before the block goes),
// so that it drops the net at once and a net made later at the same address
// is not taken for the one that went. Nothing else is told: a net that only
// leaves its list is still there.
class SheetNetFreeWatch {
 public:
  using Heard = void (*)(void* context, const SheetNet* net);
  SheetNetFreeWatch(Heard heard, void* context);
  ~SheetNetFreeWatch();
  SheetNetFreeWatch(const SheetNetFreeWatch&) = delete;
  SheetNetFreeWatch& operator=(const SheetNetFreeWatch&) = delete;
  // Tells every living watch that the net is being freed.
  static void Freeing(const SheetNet* net);

 private:
  Heard heard_;
  void* context_;
  SheetNetFreeWatch* outer_;
};

// While one lives, the nets of the sheet's list are kept by the net before
// each, so that a net taken out with its predecessor to be searched (as
// RemoveSheetNet does, for each net a join takes away) finds it at once
// instead of walking the list from its head: a pass that joins many nets of a
// long list (a paste whose nets join by name) would otherwise grow with the
// square of the list. Built from one walk of the list at the first search
// that needs it, then kept by the list's append, prepend and unlink and by
// the frees of nets. An answer counts only when the net it names is one it
// knows alive and that net's link is the one taken out; else the list is
// walked as without it.
//
//   SheetNetPredecessors kept(sheet);
//   for (const auto& [a, b] : joins) CombineSheetNets(a, b, false);
class SheetNetPredecessors {
 public:
  explicit SheetNetPredecessors(const SheetRecord* sheet);
  ~SheetNetPredecessors();
  SheetNetPredecessors(const SheetNetPredecessors&) = delete;
  SheetNetPredecessors& operator=(const SheetNetPredecessors&) = delete;
  // What the list's own routines tell every living one.
  static void Appended(const NetLink* first, SheetNet* net, SheetNet* previous);
  static void Prepended(const NetLink* first, SheetNet* net, SheetNet* formerHead);
  static void Unlinked(const NetLink* first, SheetNet* net, SheetNet* previous, SheetNet* next);
  // The net before net in the list at first: true with *previous (none for
  // the head) when one knows it for certain.
  static bool Find(const NetLink* first, const SheetNet* net, SheetNet** previous);

 private:
  static void Heard(void* context, const SheetNet* net);
  bool Keeps(const NetLink* first) const { return first == first_; }
  void Build();

  const SheetRecord* sheet_;
  const NetLink* first_;
  bool built_ = false;
  std::unordered_map<const SheetNet*, SheetNet*> before_;
  SheetNetFreeWatch watch_;
  SheetNetPredecessors* outer_;
};
// Tests compare the two ways: false leaves every search to the walk from the head.
void SetSheetNetPredecessorsEnabled(bool enabled);

void DisposeNetList(SheetNet* first, Handle wireNumbers);
void CopySheetNetStrings(SheetNet* net, StringPool fromPool, StringPool toPool);

// A missing pool means the current sheet's.
void GetSheetNetName(const SheetNet* net, StringPool pool, unsigned char* name);
void SetSheetNetName(SheetNet* net, StringPool pool, const unsigned char* name);
// The only writer of a net's name token (a token of the pool its sheet uses).
void SetSheetNetNameToken(SheetNet* net, uint32_t token);
void GetSheetNetAttributes(const SheetNet* net, StringPool pool, unsigned char* text);
void SetSheetNetAttributes(SheetNet* net, StringPool pool, const unsigned char* text);
bool IsSheetNetUnnamed(const SheetNet* net);
// The name rules: blanks trimmed, cut to 17 characters, upper-cased.
void NormalizeNetName(const unsigned char* name, unsigned char* out);

// True with n when the name is the prefix followed by 1 to 5 digits (n may be 0).
bool ParseAutoNetNumber(const SheetNet* net, int32_t* n);
// The same with the names in pool and that prefix (length-prefixed).
bool ParseAutoNetNumberWith(const SheetNet* net, StringPool pool, const unsigned char* prefix, int32_t* n);
// The prefix of the sheet's automatic net names: the project's for a sheet of a project.
const unsigned char* SheetNetNamePrefix(const SheetRecord* sheet);
void ReserveSheetNetNumber(const SheetNet* net);
void ReleaseSheetNetNumber(const SheetNet* net);
// Rebuilds the sheet's net-number set from its nets (the sheet current meanwhile).
void RebuildSheetNetNumberMap(SheetRecord* sheet);
// Another net of the current sheet with the upper-cased name, except `except`;
// with report, "A Net with that name already exists!" is shown.
SheetNet* FindDuplicateSheetNetName(const unsigned char* name, const SheetNet* except, bool report);
// The current sheet's nets by upper-cased name, for a pass that looks a name
// up for each of many nets (naming pasted nets): Find answers as
// FindDuplicateSheetNetName(name, except, false) does, from one walk of the
// list. The pass tells it of a net it renamed (Renamed, right after the one
// name written) or took out (Removed, right after it left the list); any other
// net linked, taken out or renamed since it last vouched for itself has the
// index built again from the list at the next Find.
class SheetNetNameIndex {
 public:
  SheetNetNameIndex();
  SheetNet* Find(const unsigned char* name, const SheetNet* except);
  void Renamed(SheetNet* net);
  void Removed(const SheetNet* net);

 private:
  struct Entry {
    uint64_t order;  // the place in the list when built
    SheetNet* net;
  };
  struct Key {
    std::string name;
    uint64_t order;
  };
  void Build();
  void Stamp();
  bool Vouches(uint64_t unlinked, uint64_t written) const;
  void Drop(const SheetNet* net);

  SheetRecord* sheet_ = nullptr;
  uint64_t linked_ = 0, unlinked_ = 0, written_ = 0;
  std::unordered_map<std::string, std::vector<Entry>> byName_;  // in list order
  std::unordered_map<const SheetNet*, Key> keyOf_;
};

// The union of the bounds of the wires in its nodes' slots (empty without wires).
void GetSheetNetBounds(SheetNet* net);
// The same after a wire joined the net whose bounds GetSheetNetBounds gave
// before it (or this, since): those bounds grown by the wire's. A pass that
// adds many wires to one net grows its bounds wire by wire instead of a walk
// of the whole net per wire, which grows with the square of the net.
void GrowSheetNetBounds(SheetNet* net, const SheetWire* wire);
// How many walks of a net's wires GetSheetNetBounds began so far (the tests count).
uint64_t SheetNetBoundsWalks();
// The distinct wires in the slots of the net's nodes, in node order and slot order.
std::vector<SheetWire*> SheetNetWires(const SheetNet* net);
// Calls visit(wire) for each of those wires in that order, without the list:
// a pass over every net of a sheet makes no block of memory for each. Each
// wire rests in one or two of the net's nodes: a small net's wires are told
// apart by a look down those met so far (most nets hold a few), a large
// net's through a set.
template <typename Visit>
void ForEachSheetNetWire(const SheetNet* net, const Visit& visit) {
  constexpr size_t kLookedDown = 32;
  SheetWire* met[kLookedDown];
  size_t count = 0;
  std::unordered_set<SheetWire*> seen;
  for (SheetNetNode* node = net->firstNode; node; node = node->next)
    for (SheetWire* wire : node->wireSlots) {
      if (!wire) continue;
      if (seen.empty()) {
        if (std::find(met, met + count, wire) != met + count) continue;
        if (count < kLookedDown) {
          met[count++] = wire;
          visit(wire);
          continue;
        }
        seen.insert(met, met + count);
      }
      if (seen.insert(wire).second) visit(wire);
    }
}
// The distinct wires in the slots of the nodes not made by the change import:
// an array of wire pointers, unique and sorted; the caller disposes of it.
ElementArray CollectSheetNetWires(const SheetNet* net);
// A number set with each wire number of the net.
Handle CollectSheetNetWireNumbers(const SheetNet* net);

// Takes the net out of the current sheet (or the scrap) and out of its bus
// (whether or not it carries the member flag), and frees it with its wires
// (and their labels) and nodes. A net whose bus link is kBusNotOnSheet only
// drops that marker: it never reaches RemoveNetFromBus.
void RemoveSheetNet(SheetNet* net, bool unlinkProject, bool scrap);
// Deletes the wires in the node's slots, unlinks the node and frees it.
void MergeNetNodes(SheetNet* net, SheetNetNode* node, SheetNetNode* previous);

// ---- Nodes ----------------------------------------------------------------------------------

// A zero-filled junction node (slot count 4) appended to the list; none when
// the pool is exhausted.
SheetNetNode* NewSheetNetNode(SheetNetNode** first, SheetNetNode** last);
// How many nodes were made so far (for a pass that keeps nodes by address).
uint64_t SheetNetNodesMade();
void FreeSheetNetNode(SheetNetNode* node);
// The highest-numbered empty slot among 1..slot count; 0 when all are taken.
int32_t FindFreeSheetNetSlot(const SheetNetNode* node);
bool IsNetSymbolPinNode(const SheetNetNode* node);
// A copy appended to the net; a pin's component is the one of the list with
// the node's component id (none when the list has none).
SheetNetNode* CopySheetNetNode(const SheetNetNode* node, SheetNet* net, SheetComponent* components);

// ---- Wires ---------------------------------------------------------------------------------

SheetWire* NewSheetWire();
void DisposeSheetWire(SheetWire* wire);
void DetachSheetWireFromNet(SheetNetNode* node, SheetWire* wire);
void DetachSheetWireEnds(SheetWire* wire);
// Detaches both ends, frees the number, deletes the label when asked, frees.
void DeleteSheetWire(SheetWire* wire, bool withLabel);
// The first net-name label (kind -5) of the wire, in the scrap's texts for a
// wire of the scrap.
SheetText* FindSheetWireLabelText(const SheetWire* wire);
// A bridge or a bus entry shows by its net-name label what it joins: the
// label goes with the wire and only with it.
inline bool WireNeedsItsLabel(const SheetWire* wire) { return (wire->flags[0] & (kWireBridge | kWireBusEnd)) != 0; }
// The numbers of the sheet's wires that need their labels, from one walk of
// its nets.
std::unordered_set<int32_t> WiresNeedingTheirLabels(const SheetRecord* sheet);
void GetSheetWireBounds(SheetWire* wire);
bool IsSheetWireSegmentOrthogonal(const SheetWire* wire, int32_t n);
// An index above the new count appends (0x7FFF appends). False when memory is short.
bool InsertSheetWireVertex(SheetWire* wire, int32_t index, Point point);
void RemoveSheetWireVertex(SheetWire* wire, int32_t index);
void ReverseSheetWire(SheetWire* wire);
void OffsetSheetWire(SheetWire* wire, Point offset, bool negate);
bool IsSheetWireLabelAtEnd(const SheetWire* wire);
bool WireEndsAtOffPageSymbol(const SheetWire* wire);
// The component of the first end node (start, then end) that is a net-symbol pin.
SheetComponent* FindWireEndNetSymbolNode(const SheetWire* wire, SheetNetNode** node);
// Copies the wire into the net (ends on the net's nodes with the same index);
// with deleteSource the source is deleted. None when memory is short.
SheetWire* CopySheetWireIntoNet(SheetWire* wire, SheetNet* net, bool deleteSource, bool withLabel);
// A copy of the net with its nodes and (unless the net copies nodes only) its
// wires; with a number set the copied wires take new numbers from it. Each
// copied wire is handed to simplify when the caller gives it one (the wiring
// code's SimplifyCopiedWire drops redundant corners). None when memory is
// short (nothing is left behind).
SheetNet* DeepCopySheetNet(SheetNet* net, Handle wireNumbers, void (*simplify)(SheetWire* wire));

// ---- Stored forms ----------------------------------------------------------------------------

void SwapSheetNetRecord(void* record);
void SwapSheetNodeRecord(void* record);
void SwapSheetWireRecord(void* record);
