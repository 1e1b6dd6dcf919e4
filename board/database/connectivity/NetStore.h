// The connectivity stores of a design: per net a tie store (pins and vias)
// and a link store (traces and unrouted connections between two ties), the
// operations that add, find, rename and delete nets, ties and links, the
// number pools behind generated net names and link numbers, the layer sets
// and connection counts of ties, and the design's current net and link.
//
// Everything works on the stores of gCurrentDesign (or of a clipboard
// document where a store is passed) on the application thread. Records are
// reached by index; slot 0 of every store is a dummy, so index 0 means none,
// and an index below 1 or naming a free slot is treated as none everywhere.
// A pointer to a tie or link record is good only until a record is added to
// the same store.
#pragma once

#include <cstdint>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/records/DesignRecords.h"
#include "kit/ElementArray.h"
#include "platform/core/Types.h"

// ---- Layer sets
// -------------------------------------------------------------------- A 32-bit
// layer set as a number: layer n is the mask 0x80000000 >> (n - 1), so that
// stored as four bytes (StoreLayerSet) it is the bit string whose bit n - 1 is
// layer n.
inline uint32_t LayerBit(int32_t layer) { return (layer >= 1 && layer <= 32) ? 0x80000000u >> (layer - 1) : 0; }
inline uint32_t LoadLayerSet(const uint8_t* bytes) {
  return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}
inline void StoreLayerSet(uint8_t* bytes, uint32_t set) {
  bytes[0] = uint8_t(set >> 24);
  bytes[1] = uint8_t(set >> 16);
  bytes[2] = uint8_t(set >> 8);
  bytes[3] = uint8_t(set);
}

// The group label of a tie (a signed scratch value of the split and thermal
// searches), kept in the tie's temporary reference.
inline int32_t TieGroupLabel(const TieRecord* tie) { return int32_t(tie->tempReference); }
inline void SetTieGroupLabel(TieRecord* tie, int32_t label) { tie->tempReference = uint32_t(label); }

// The length of a stored net name, at most 17.
inline int32_t NetNameLength(const NetRecord* net) { return net->name[0] < kNetNameMax ? net->name[0] : kNetNameMax; }

// ---- Store access
// -------------------------------------------------------------------
NetRecord* GetNet(ElementArray netStore, int32_t netIndex);
// A net of the current design's store.
NetRecord* GetDesignNet(int32_t netIndex);
TieRecord* GetNetTie(int32_t tieIndex, const NetRecord* net);
LinkRecord* GetNetLink(int32_t linkIndex, const NetRecord* net);
// The index of a net record of the store (its own index when that names it).
int32_t NetIndexOf(ElementArray netStore, const NetRecord* net);
// A new via (kind 4) at the point in the net's tie store; 0 when the store
// cannot grow.
int32_t NewNetTie(NetRecord* net, Point point);

// The first link (slot order) whose ends are the two ties, either way round;
// 0 when either tie is 0 or there is none.
int32_t FindLinkBetweenTies(const NetRecord* net, int32_t tieA, int32_t tieB);
// Connects two ties of a net by a straight link of the width and layer and
// gives its index; a link already joining them is given instead, with
// *existed set. 0 when a tie is 0, the ties are one, the net index is below 1
// or no link can be made. Its bounds are left to the caller.
int32_t AddLink(ElementArray netStore, int32_t netIndex, uint8_t* existed, int32_t tieA, int32_t tieB, int16_t width,
                int16_t layer);
// The same for two ties that the caller knows no link joins yet (rat lines
// between groups of copper): no search of the net's links.
int32_t AddNewLink(ElementArray netStore, int32_t netIndex, int32_t tieA, int32_t tieB, int16_t width, int16_t layer);
// Frees a link with its corners; its ties lose a connection and its number
// goes back to the pool. mode has no effect.
void DeleteLink(NetRecord* net, int32_t linkIndex, int16_t mode);
// Frees a tie: its links are deleted, or only detached from it; with
// unlinkPin a pin's element loses its references to the net and tie.
void DeleteTieAndLinks(NetRecord* net, int32_t tie, bool deleteLinks, bool unlinkPin);
// Frees a net with its ties and links; *net becomes none. Outside the
// clipboard document its generated number is released.
void DeleteNet(ElementArray netStore, NetRecord** net, bool inScrap);
// Frees a whole net store: every net's link store with the links' corner
// blocks, its tie store, then the store itself. Nothing is counted or
// unlinked: the store is going with its design or was never part of one.
// A store of 0 is none.
void DisposeNetStore(ElementArray netStore);
// Every link end on fromTie moves to toTie (0 detaches it); points stay.
void RetargetLinkEnds(NetRecord* net, int32_t fromTie, int32_t toTie);
// Every link end on the tie takes the point.
void MoveTieLinkEnds(ElementArray linkStore, Point point, int32_t tieIndex);
// Group labels: mode 0 every tie gets `to`; 1 the ties get 1, 2, 3 ... in
// slot order; 2 every tie labelled `from` gets `to`.
void NumberNetTies(NetRecord* net, int32_t from, int32_t to, int16_t mode);

// ---- Names and numbers
// ------------------------------------------------------------------ In the
// current design: the first net named exactly so (the query upper-cased), else
// the first whose name, stored back upper-cased, equals it.
NetRecord* FindNetByName(ConstStringPtr name);
// Another net than exceptNet with the name, or none; an empty name counts as
// taken (the store's dummy record is given), a name beginning with "?" as
// free. With alert "The Net -> <name> <- already exists!" is shown.
NetRecord* NetAlreadyExists(ConstStringPtr name, const NetRecord* exceptNet, bool alert);
// Gives the net the lowest free generated name "N:<n>" (asking the user
// when the document does not name nets automatically and askUser is set).
void AssignNetNumberName(NetRecord* net, bool askUser);
// While one lives (and the net indexes are on), AssignNetNumberName tells
// whether a generated name is in use in the current design from an index of
// the design's net names, built at its first use, instead of a walk of every
// net for each name it tries: a split that names many new nets walks the
// nets once. A net deleted or renamed since is seen by its slot's present
// name; a net that comes to bear a name by other means than
// AssignNetNumberName while one lives is reported with NoteNetNamed.
class NetNameIndexKeeping {
 public:
  NetNameIndexKeeping();
  ~NetNameIndexKeeping();
  NetNameIndexKeeping(const NetNameIndexKeeping&) = delete;
  NetNameIndexKeeping& operator=(const NetNameIndexKeeping&) = delete;
};
void NoteNetNamed(ElementArray netStore, int32_t netIndex);
// Nets walked so far to learn whether a generated name is in use (a work
// count for the tests).
uint64_t NetNameRecordsWalked();
// Set and clear the pool bit of a generated name; other names hold none.
void ReserveNetNumber(const NetRecord* net);
void ReleaseNetNumber(const NetRecord* net);
// Empties the net-number pool and reserves the numbers of all nets.
void RebuildNetNumbers();
// The number a generated name holds, or 0.
int32_t GeneratedNetNumber(ConstStringPtr name);
int32_t CountNetPins(const NetRecord* net);
// Asks for the net to disperse ("Disperse Signal Below with Thermals").
NetRecord* DisperseNet();

// ---- Layers and connection counts
// -------------------------------------------------------- Rebuilds the tie's
// connection count and link layer set from the net's links.
void UpdateTieConnections(NetRecord* net, int32_t tie);
// Rebuilds the tie's link layer set from the end layers of its links (each
// cleaned first) and returns it.
uint32_t TieLinkLayers(NetRecord* net, int32_t tie);
// The layers of the links at the tie (a link starting there with its end
// layer, one ending there with its start layer); true when any was found.
bool LinkLayersAtTie(uint32_t* set, const NetRecord* net, int32_t tie);
// Whether two or more layers meet at the tie (rat lines counted only with
// countRatsLayer), from the stored set or from the links.
bool TieJoinsLayers(const NetRecord* net, int32_t tie, bool useStored, bool countRatsLayer);
// The lowest layer of the tie's link layer set, 0 for none.
int16_t FirstTieLayer(const TieRecord* tie);
bool TieHasSeveralLayers(const TieRecord* tie);
// Pad shown := show, or always for a forced via.
void SetViaPadShown(TieRecord* tie, bool show);
// The width and layer of the first link at the tie (layer 32 and width 10
// when there is none); true when one was found.
bool LinkAttributesAtTie(const NetRecord* net, int32_t tie, int16_t* layer, int16_t* width);
// Connection counts and layer sets of every tie; the net's layer set.
void ComputeNetLayers(NetRecord* net);
// The same for every net of the current design, and the design's union.
void ComputeDesignNetLayers();
// The layers of elements count..1 (layers outside 1..32 become 32).
uint32_t ElementLayerSet(DesignElement* elements, int32_t count);

// ---- Pins
// ----------------------------------------------------------------------------------
// The element of an object (1-based), or null.
DesignElement* ObjectElement(Handle object, int32_t elementIndex);
// Checks the element's net and tie references (making a via on its point its
// pin tie); true with *net when they are good, else they are cleared.
bool GetElementTie(Handle object, int32_t elementIndex, NetRecord** net);
// Copies a pin tie's element; false when the tie is no pin with an element.
bool GetTiePinElement(const TieRecord* tie, DesignElement* element, int32_t* elementIndex, Handle* object);
// The first pin tie at the point of that object and element.
int32_t FindPinTie(Point point, int32_t elementIndex, Handle object, const NetRecord* net);
// A tie at exactly the point (of the kind, or any), carrying the layer unless
// ignoreLayer; one with a free connection is preferred.
int32_t FindTieAtPoint(Point point, int16_t kind, bool anyKind, int16_t layer, bool ignoreLayer, const NetRecord* net);

// ---- Current net and link
// -----------------------------------------------------------------
void SetCurrentNetLink(int32_t net, int32_t link);
// The design's current net and link (free slots reset to 0); true when both
// exist, then the nets-changed byte is cleared.
bool GetCurrentNetTie(DesignRecord* design, NetRecord** net, LinkRecord** link);
void ClearNetsChangedFlag(DesignRecord* design);
void SetLinkWorkMark(LinkRecord* link, bool on);
// True for no link.
bool LinkWorkMarked(const LinkRecord* link);
// Clears link flag bits 1 and 2 of every link of the net.
void ClearLinkFlags(NetRecord* net);

// ---- Number pools
// ---------------------------------------------------------------------------
// A number from the design's link-number pool (its bit set), or 0 when none
// can be had (no design, or every number up to 32767 in use).
int16_t TakeLinkNumber();
void ReleaseLinkNumber(int32_t number);
// While one lives, TakeLinkNumber searches the current design's pool from
// the lowest number that can be free (every number below it is taken), kept
// as numbers are taken and given back, instead of from 1: a paste, a route or
// an import that numbers thousands of traces steps over each slot of the pool
// about once, and is given the very numbers a search from 1 finds. The pool
// is written only through TakeLinkNumber and ReleaseLinkNumber meanwhile.
class LinkNumberRun {
 public:
  LinkNumberRun();
  ~LinkNumberRun();
  LinkNumberRun(const LinkNumberRun&) = delete;
  LinkNumberRun& operator=(const LinkNumberRun&) = delete;
};
// Pool slots passed over so far before the free one taken (a work count for
// the tests).
uint64_t LinkNumberSlotsStepped();

// Counting records out (deletions lower both counts of the kind).
void CountRecordsOut(int32_t DesignRecordCounts::*kind, int32_t n = 1);
