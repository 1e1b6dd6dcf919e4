// Node lists: singly linked lists of fixed-size nodes, with a small header
// from one shared pool, and a stored form on data streams.
//
// Nodes are one of three kinds, chosen by the list's flags:
//   plain (no flag)       a plain block in the list's zone;
//   kNodeListHandles      a relocatable block (Handle) of node size bytes;
//   kNodeListPooled       a block of a fixed-size pool for the node size.
// The node size counts a 4-byte link word and the node's data (its stored
// meaning). In memory a plain or pooled node is a pointer-sized link
// (`void* next`) followed by node size - 4 bytes of data, so a node struct
// begins with `SomeNode* next;` and its data starts at sizeof(void*)
// (NodeData). A handle node keeps a 32-bit link word, the next node's Handle,
// at the start of the handle's data, because handle nodes are stored whole.
//
// In the API a node is a `void*`. For a handle-node list it carries the
// Handle value: use HandleToNode / NodeToHandle to convert.
//
// Pooled nodes come from one program-wide pool per node size in the
// application zone (so they survive the list's zone being freed as a whole).
#pragma once

#include <cstddef>

#include "kit/DataStream.h"

enum : uint32_t {
  kNodeListHandles = 1,       // nodes are handles
  kNodeListPooled = 2,        // nodes come from a fixed-size block pool
  kNodeListHeaderInZone = 4,  // the header is a block of the zone, not of the shared pool
};

struct NodeListRec;
using NodeList = NodeListRec*;

// Called for each node the list frees, before it is freed.
using NodeDisposeProc = void (*)(NodeList list, void* node);
// ForEachNode's procedure: nonzero stops the walk.
using NodeVisitProc = Byte (*)(NodeList list, void* node, intptr_t value);
// Writes or reads the caller's own data: node 0 for the list's data (before
// the nodes), then once per node after all nodes' bytes. 0 or an error code.
using NodeEntryProc = OSErr (*)(NodeList list, void* node, StreamRef stream);

struct NodeListRec {
  void* first;
  Zone zone;  // zone of the nodes
  uint32_t flags;
  int32_t nodeSize;  // bytes per node as stored: 4 (link) + data
  int32_t count;
  int32_t value;  // the owner's value, kept by the stored form
  NodeDisposeProc dispose;
};

// Stored head: five big-endian 32-bit values.
#pragma pack(push, 2)
struct StoredNodeListHead {
  uint32_t format;   // 0x00010014: format 1, head size 20 in the low 12 bits
  int32_t dataSize;  // node size - 4
  int32_t count;
  int32_t value;
  uint32_t flags;
};
#pragma pack(pop)
static_assert(sizeof(StoredNodeListHead) == 20);
static_assert(offsetof(StoredNodeListHead, flags) == 16);

constexpr uint32_t kNodeListFormat = 0x00010014;

inline void* HandleToNode(Handle h) { return reinterpret_cast<void*>(uintptr_t(h)); }
inline Handle NodeToHandle(const void* node) { return Handle(reinterpret_cast<uintptr_t>(node)); }

// Offset of the data in a plain or pooled node.
constexpr size_t kNodeLinkSize = sizeof(void*);
// The node's data (node size - 4 bytes); for a handle node valid until the
// block moves.
void* NodeData(NodeList list, void* node);
int32_t NodeDataSize(NodeList list);

// A new empty list; 0 when the header cannot be had or the node size is below 4.
// Zone 0 means the application zone.
NodeList NewNodeList(Zone zone, int32_t nodeSize, uint32_t flags);
// With freeNodes, frees every node (dispose procedure first), then the header.
void DisposeNodeList(NodeList list, bool freeNodes);

// A new zero-filled node of the list's kind, not linked; 0 when it cannot be had.
void* NewListNode(NodeList list);
// Frees a node of the list's kind (dispose procedure first); it must be unlinked.
void FreeListNode(NodeList list, void* node);

void* FirstNode(NodeList list);
void* NextNode(NodeList list, void* node);
void* LastNode(NodeList list);
// The node n steps after the first; 0 beyond the end.
void* NthNode(NodeList list, int32_t n);
int32_t NodeCount(NodeList list);

// Links the node (0: a new one) after `after` (0: at the front); 0 when a new
// node cannot be made.
void* InsertNodeAfter(NodeList list, void* after, void* node);
void* PushNode(NodeList list, void* node);
void* AppendNode(NodeList list, void* node);
// Unlinks the node when it is found after startAfter (0: from the first);
// with freeNode, disposes of it. False when not found or null.
bool RemoveNode(NodeList list, void* node, void* startAfter, bool freeNode);
// Unlinks the first node and returns it, or frees it (and returns 0) with freeNode.
void* TakeFirstNode(NodeList list, bool freeNode);
// Calls visit for each node in order until it returns nonzero: true then.
// The next node is taken before the call, so visit may free the node it is given.
bool ForEachNode(NodeList list, NodeVisitProc visit, intptr_t value);
void ReverseNodeList(NodeList list);

// Writes the stored form: head, list data (entry for node 0), every node's
// data (handle nodes as handle blocks with big-endian lengths), nodes' own data.
OSErr WriteNodeList(NodeList list, StreamRef stream, NodeEntryProc entry);
// Reads the stored form into a new list in the zone. The conversion procedure
// is applied to each node's data when the stream is flagged swapped. On
// failure *list is 0 and the partial list is freed. A corrupt head gives
// kErrInvalidParameter, counts and sizes beyond what is left to read 38.
OSErr ReadNodeList(Zone zone, NodeList* list, StreamRef stream, NodeEntryProc entry, ConvertProc convert);
