// Engineering-change (ECO) state: one design's connectivity as the exchange
// between the board editor and the schematic editor sees it, its file form,
// and the comparison of two states.
//
// A context holds which components exist (reference name, value, package),
// which pins each component has (two keys that identify the pin within the
// design history), which nets exist, and which pin of which component lies on
// which net (the connections). Every record lives in the context's own zone,
// so DisposeEcoContext frees the whole state at once.
//
// Lists are built by pushing at the front, so their order is the reverse of
// the order of adding (and a context read from a file holds its lists in the
// reverse order of the file). Writers and the comparison rely only on
// component numbers, keys and names, never on list order.
//
// Allocation failures raise kErrNoMemory through the failure frames
// (kit/FailureFrames.h); with no frame armed the operation gives null, -1 or
// token 0 and adds nothing to the context's lists, tables and arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "kit/DataStream.h"
#include "kit/ElementArray.h"
#include "kit/StringPool.h"

// ---- Records ------------------------------------------------------------------------

// Source kinds of SetEcoSourceHeader.
enum : uint16_t { kEcoSourceBoard = 1, kEcoSourceSchematic = 2 };

// Bits of EcoContext::flags (numeric bits of a 32-bit value).
enum : uint32_t {
  kEcoWriterMode = 0x1,       // set by the writer (the board editor: synchronise by reference)
  kEcoCompareValues = 0x2,    // the comparison compares component values
  kEcoComparePackages = 0x4,  // the comparison compares package names
  // Bits 15 and 23 of the stored flags: the file was written in the order of
  // the machine that reads it. Files without them come from the earlier
  // big-endian platform.
  kEcoFileMarker = 0x00808000,
};

// Flags of InitEcoContext.
enum : uint16_t {
  kEcoWithPools = 1,  // zone, pool and name tables (a writer's context)
  kEcoZoneOnly = 2,   // zone only (a reader fills the rest)
};

// Component number and net number meaning "none".
constexpr uint16_t kEcoNone = 0xFFFF;
// Component numbers run 0..kMaxEcoComponents - 1 (0xFFFF ends a stored list);
// nets are numbered the same way when written.
constexpr int32_t kMaxEcoComponents = 0xFFFF;
constexpr int32_t kMaxEcoNets = 0xFFFF;

// The result codes of the file layer beyond the shared ones: a stored pin whose
// component, or a stored connection whose net or component, the file does not
// hold ("the data is invalid"). Other damage gives kErrInvalidParameter,
// a file that ends early kErrEndOfFile.
constexpr OSErr kErrEcoDanglingReference = 13;

// A component node (a zero-filled block of the zone). The last four fields
// are results of DiffEcoStates.
struct EcoComponent {
  uint16_t work;          // working counter of the comparison (pin votes); afterwards the set of an undecided one
  uint16_t number;        // component number: index into the two name tables
  uint32_t packageToken;  // pool token of the package name, 0 none
  EcoComponent* next;
  uint32_t marks;            // kEcoMark... below
  uint16_t matchedNumber;    // new state: number of the old counterpart, kEcoNone none
  uint16_t relabelSource;    // new state: the old component it was relabelled from, kEcoNone none
  uint32_t formerNameToken;  // old state: its reference name before it was renamed, 0 none
};

// A pin node (a block of the zone). Pins are ordered by first key, then second key.
struct EcoPin {
  int32_t key1;
  int32_t key2;
  EcoComponent* component;
  EcoPin* match;  // the partner pin in the other state after DiffEcoStates
  EcoPin* next;
};

// A net node is a relocatable block of the zone (its Handle is the net): the
// head below, then partnerCount entries of 8 bytes. Entry 0 is reserved for
// the partner net of the same name (its net 0 while there is none) and its
// last field holds the index of the best partner; entries 1.. are partners of
// other names, whose last field counts the connections the two nets share
// (and, on an old net that is split, holds the entry's result: 0 for the best
// partner, else the mark the partner net was given, 64 or 128).
#pragma pack(push, 2)
struct EcoNetPartner {
  Handle net;        // the partner net in the other state
  uint16_t reverse;  // index of the entry of that net that points back here
  uint16_t shared;   // see above
};
struct EcoNet {
  uint16_t partnerCount;  // entries that follow, entry 0 included (0 before any partner)
  uint16_t number;        // assigned by WriteEcoStream, or read from the file
  uint32_t nameToken;
  Handle next;
  uint32_t marks;  // kEcoNet... below
};
// A connection record (an element of the connections array).
struct EcoConnection {
  uint16_t flags;      // 0 when added; left to the editor that applies the changes
  uint16_t component;  // component number
  uint32_t pinNameToken;
  Handle net;
  int32_t match;  // index of the partner connection in the other state, -1 none
  int32_t work;   // the record's index before the sort that moved it
};
#pragma pack(pop)
static_assert(sizeof(EcoNetPartner) == 8);
static_assert(sizeof(EcoNet) == 16);
static_assert(offsetof(EcoNet, nameToken) == 4);
static_assert(offsetof(EcoNet, marks) == 12);
static_assert(sizeof(EcoConnection) == 20);
static_assert(offsetof(EcoConnection, net) == 8);
static_assert(offsetof(EcoConnection, match) == 12);

struct EcoContext {
  uint32_t sourceName;  // pool token of the source design's name
  uint32_t sourceTime;  // seconds since 1904-01-01
  uint16_t sourceKind;  // kEcoSourceBoard or kEcoSourceSchematic
  EcoComponent* components;
  EcoPin* pins;
  Handle nets;               // first net node
  ElementArray connections;  // EcoConnection records, or 0
  Handle referenceNames;     // uint32_t pool tokens, one per component number
  Handle values;             // the same for the values
  StringPool pool;           // every name of the context (quantum 1024)
  Zone zone;                 // 8192-byte pages
  uint32_t flags;            // kEcoWriterMode, kEcoCompareValues, kEcoComparePackages
};

// The head and the entries of a net node; valid until the block moves.
inline EcoNet* EcoNetOf(Handle net) { return HandleAs<EcoNet>(net); }
inline EcoNetPartner* EcoNetPartners(Handle net) {
  return reinterpret_cast<EcoNetPartner*>(HandleData(net) + sizeof(EcoNet));
}

// ---- The context ---------------------------------------------------------------------

// Clears every field (nothing is freed). kEcoZoneOnly creates the zone;
// kEcoWithPools also the pool and the two empty name tables. When they cannot
// be had the context stays cleared (and kErrNoMemory is raised).
void InitEcoContext(EcoContext* context, uint16_t flags);
// Frees the zone, and with it every record, and clears the context. 0.
OSErr DisposeEcoContext(EcoContext* context);
// Appends the name to the pool (not interned) and stores the three fields.
void SetEcoSourceHeader(EcoContext* context, ConstStringPtr name, uint32_t time, uint16_t kind);

// Appends the reference name (without leading and trailing blanks) to the
// pool and interns the value; both tokens go to the name tables. The new
// component number, or -1 (no memory, no tables, or kMaxEcoComponents
// reached, which raises kErrInvalidParameter).
int32_t AddEcoComponentName(EcoContext* context, ConstStringPtr reference, ConstStringPtr value);
// Entries of the name tables.
int32_t CountEcoComponentNames(const EcoContext* context);
// The reference name or the value of a component number (empty when the
// number has none) as a length-prefixed string of at most 255 bytes. 0.
OSErr GetEcoComponentName(const EcoContext* context, uint16_t number, StringPtr buffer);
OSErr GetEcoComponentValue(const EcoContext* context, uint16_t number, StringPtr buffer);
// The pool token of a component number's reference name or value (0 none).
uint32_t EcoReferenceToken(const EcoContext* context, uint16_t number);
uint32_t EcoValueToken(const EcoContext* context, uint16_t number);
// The same names as text for logs and messages: a pool token's, a component
// number's reference name, a net's name ("" for none).
std::string EcoPoolText(const EcoContext* context, uint32_t token);
std::string EcoComponentNameText(const EcoContext* context, uint16_t number);
std::string EcoNetNameText(const EcoContext* context, Handle net);

// A component node at the front of the list; an empty package name leaves its
// token 0. Null without memory.
EcoComponent* AddEcoComponent(EcoContext* context, uint16_t number, ConstStringPtr package);
// The first node of that number, or null.
EcoComponent* FindEcoComponent(const EcoContext* context, uint16_t number);

// A pin node of the component at the front of the list; null without memory
// or without a component.
EcoPin* AddEcoPin(EcoContext* context, int32_t key1, int32_t key2, EcoComponent* component);

// A zero-filled net node at the front of the list with the name interned
// (empty: token 0); 0 without memory.
Handle AddEcoNet(EcoContext* context, ConstStringPtr name);
// The first net whose name token is where the name's bytes lie in the pool
// (bytes compared exactly, so other case does not match); 0 when none.
Handle FindEcoNet(const EcoContext* context, ConstStringPtr name);

// Adds the connection {0, component, interned pin name, net, 0, 0}, creating
// the connections array at the first call. Its index, or -1 (no memory, or no net).
int32_t AddEcoAttribute(EcoContext* context, Handle net, uint16_t component, ConstStringPtr pinName);
// Count - 1: the index of the last connection of a gap-free array; -1 for none.
int32_t LastEcoAttributeIndex(ElementArray connections);
// The connection at the index, or null.
EcoConnection* EcoAttributePointer(const EcoContext* context, int32_t index);
// A new array (element size 4, in the application zone, its reference value
// the context's pool) of the pin-name tokens of the component's connections,
// in connection order; the caller disposes of it. 0 without memory.
ElementArray CollectComponentAttributes(const EcoContext* context, const EcoComponent* component);
// The pin name of entry index of such an array (empty for no entry). 0.
OSErr GetEcoAttributeText(ElementArray attributes, int32_t index, StringPtr buffer);

// Reorders the component list ascending by CompareEcoComponents in that mode;
// equal components keep their order.
void SortEcoComponents(EcoContext* context, int32_t mode);
// Reorders the pin list ascending by (first key, second key), each compared
// as a signed value; equal keys keep their order.
void SortEcoPins(EcoContext* context);

// ---- The file ---------------------------------------------------------------------------

// The file, in the writer's byte order: version 2; the flags OR kEcoFileMarker;
// the source header; the pool's string bytes; the two name tables; the
// components, pins and nets, each list ended by 0xFFFF; the connections.
constexpr uint16_t kEcoFileVersion = 2;

// Writes the context into the (existing) file through a 4096-byte buffer and
// the safe writer: the file is replaced by the complete new one, flushed to
// disk, or stays as it was. kErrFileNotFound when the file is not there.
OSErr WriteEcoFile(const FSSpec* spec, EcoContext* context);
// Writes the context in the machine's order with the marker bits. A stream
// flagged swapped gets the earlier platform's form instead: big-endian, and
// the flags without the marker bits. Numbers the nets 0.. in list order and
// stores the numbers in the net nodes.
OSErr WriteEcoStream(StreamRef stream, EcoContext* context);
// Frees what the context held, then reads the file (read-only, 4096-byte
// buffer). With headerOnly only the flags, the source header and the pool.
// On failure the context is freed and cleared.
OSErr ReadEcoFile(const FSSpec* spec, EcoContext* context, bool headerOnly);
// The same from a stream positioned at the file's start. The byte order comes
// from the marker bits of the stored flags; the stream's swap flag is
// restored afterwards. The context's flags do not keep the marker bits.
OSErr ReadEcoStream(StreamRef stream, EcoContext* context, bool headerOnly);

// ---- The comparison -----------------------------------------------------------------

// Marks of component nodes.
enum : uint32_t {
  kEcoMarkTwin = 0x1,          // a name twin shares its pins, none goes elsewhere
  kEcoMarkSharesPins = 0x2,    // shares at least one matched pin with its name twin
  kEcoMarkPinMatched = 0x4,    // old: at least one of its pins is matched
  kEcoMarkPinElsewhere = 0x8,  // old: a pin matched on a new component without mark 2
  kEcoMarkAllPins = 0x10,      // every pin of it and its twin matched to the other (full pin check)
  kEcoMarkDeleted = 0x20,      // old: no counterpart
  kEcoMarkRelabelled = 0x40,   // paired by pin votes or in the last matching pass
  kEcoMarkAdded = 0x80,        // new: no counterpart
  kEcoMarkValueChanged = 0x100,
  kEcoMarkPackageChanged = 0x200,
  kEcoMarkLateMatch = 0x1000,  // old: paired in one of the matching passes
  // Both: nothing tells which of several components of its kind it pairs
  // with. It is neither deleted nor added (nor relabelled), and its
  // connections are out of the comparison, so that nothing of it changes;
  // its work counter holds the number (from 1) of the set of components the
  // comparison could not tell apart (UndecidedEcoSets).
  kEcoMarkUndecided = 0x4000,
};

// Marks of net nodes.
enum : uint32_t {
  kEcoNetSameName = 0x1,        // has a partner net of the same name
  kEcoNetOtherNames = 0x2,      // has partner nets of other names
  kEcoNetManyPartners = 0x8,    // more than one partner in all
  kEcoNetUnmatched = 0x10,      // some of its connections have no partner
  kEcoNetDeleted = 0x20,        // old: unmatched connections only, no partner
  kEcoNetSplit = 0x40,          // old: split; new: a split-off part not otherwise involved
  kEcoNetSplitInvolved = 0x80,  // new: a split-off part already involved
  kEcoNetRenamed = 0x100,       // old net renamed to its best partner, and that partner
  kEcoNetMerged = 0x200,        // the same when the partner was already involved
};

// Modes of CompareEcoComponents and SortEcoComponents.
enum : int32_t {
  kEcoCompareNames = 1,    // reference names
  kEcoCompareDetails = 2,  // packages and values, as the options say
  kEcoCompareAll = 3,
};
// Modes of SortEcoConnections.
enum : int32_t {
  kEcoSortByComponent = 1,     // component reference name
  kEcoSortByComponentPin = 3,  // component reference name, then pin name
  kEcoSortByNet = 4,           // position of the net in the context's net list
};

// Compares the old state with the new one and marks on both what corresponds
// to what (see the marks above): reorders both contexts' component and pin
// lists and connection arrays, renames relabelled components of the old state
// in place and deletes from the old state the connections of components that
// have no counterpart, and from both those of the undecided ones. Shows the
// watch cursor while it runs (the cursor it found comes back afterwards).
//
// Parts pair by their pins' keys, whatever their packages (a package that
// differs is a changed footprint; a value that differs, values compared,
// another part). Parts whose keys the other state lacks pair by name alone
// when neither values nor packages are compared; otherwise by designator and
// connections: the same designator with the same connections first, then,
// among parts of equal values and packages as compared, the pair sharing the
// most connections (the same designator between equals, also of another
// package when the two share a connection, so that a part whose footprint
// and connections changed together keeps its identity; a renamed net known
// by its new name), and the one part
// left of a kind with the one candidate left; parts nothing tells apart stay
// undecided (kEcoMarkUndecided), neither deleted nor added.
void DiffEcoStates(EcoContext* oldState, EcoContext* newState, uint8_t fullPinCheck);
// Component a of the old state against component b of the new one, names
// ignoring case: <0, 0 or >0. Mode bit 0 compares the reference names; mode
// bit 1, names equal, the packages and then the values as the running
// comparison's options say (both off outside DiffEcoStates).
int32_t CompareEcoComponents(const EcoContext* oldState, const EcoContext* newState, const EcoComponent* a,
                             const EcoComponent* b, int32_t mode);
// How many times two components were compared so far, a candidate's score
// of shared connections counted as one comparison and one more per
// connection shared. A comparison of two states compares each component with
// its neighbours in name order and each deleted one only with the added ones
// that could match it: its namesake, and those sharing a connection it or its
// namesake changed, never with every added one, which would grow with the
// square of the states (the tests count).
uint64_t EcoComponentComparisons();
// How many candidate pairs the comparisons weighed so far. Like parts that
// nothing tells apart (of one kind, on the same nets, none keeping its
// designator) are weighed together, one candidate for all their pairs, so
// that thousands of them never make millions of candidates (the tests count).
uint64_t EcoCandidatesHeld();
// The components a comparison could not tell apart, a set for each
// undecision: the old state's reference names and the new state's, each in
// the order of its (sorted) component list.
struct EcoUndecidedSet {
  std::vector<std::string> oldNames, newNames;
};
std::vector<EcoUndecidedSet> UndecidedEcoSets(const EcoContext* oldState, const EcoContext* newState);
// A set as a line tells it: "R1<or>R2<to>R9", the separators given.
std::string DescribeUndecidedEcoSet(const EcoUndecidedSet& set, const std::string& orText, const std::string& toText);
// Sorts the connections in place (records keep their data; their work field
// keeps their former index). Records that compare equal end up in the reverse
// of their former order.
void SortEcoConnections(EcoContext* context, int32_t mode);
