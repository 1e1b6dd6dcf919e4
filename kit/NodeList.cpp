/*
 * Keeps singly linked lists whose nodes are plain blocks, pooled blocks or handles, chosen by the
 * list's flags, and stores them in streams. SetNext, GetNext, NodeData and ReleaseNode hide the
 * three layouts, and the other operations are built on them. A node belongs to the list once
 * inserted; removal unlinks it and may free it, running the list's dispose procedure first.
 * Reading and writing run inside a failure frame, so the helpers raise codes and the two entry
 * points clean up and return them.
 */
#include "kit/NodeList.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "kit/ByteOrder.h"
#include "kit/FailureFrames.h"

namespace {

constexpr int32_t kHeaderPageSize = 2048;
constexpr int32_t kLinkWord = 4;  // the stored link word, and a handle node's link

FixedPool gHeaderPool = nullptr;

// One pool of node blocks per memory block size, program-wide. The pools
// stay until the very end: lists given back at exit still return their nodes.
FixedPool NodePool(int32_t blockSize) {
  static auto& pools = *new std::map<int32_t, FixedPool>;
  FixedPool& pool = pools[blockSize];
  // The pool is held by reference into the map, so one that could not be made stays null and is
  // tried again at the next call.
  if (!pool) pool = NewFixedPool(nullptr, blockSize, 0);
  return pool;
}

bool HandleNodes(NodeList list) { return (list->flags & kNodeListHandles) != 0; }

// Bytes of a plain or pooled node in memory.
int32_t NodeBlockSize(NodeList list) { return int32_t(kNodeLinkSize) + list->nodeSize - kLinkWord; }

// A handle node is a handle carried in a pointer, with its link in the first four bytes of its
// data; other nodes start with a real pointer. Mixing kinds within one list would misread links.
void SetNext(NodeList list, void* node, void* next) {
  if (HandleNodes(list)) {
    uint32_t link = NodeToHandle(next);
    std::memcpy(HandleData(NodeToHandle(node)), &link, kLinkWord);
  } else {
    *static_cast<void**>(node) = next;
  }
}

void* GetNext(NodeList list, void* node) {
  if (HandleNodes(list)) {
    const char* data = HandleData(NodeToHandle(node));
    if (!data) return nullptr;
    uint32_t link;
    std::memcpy(&link, data, kLinkWord);
    return HandleToNode(link);
  }
  return *static_cast<void**>(node);
}

void ReleaseNode(NodeList list, void* node) {
  if (HandleNodes(list))
    DisposeHandle(NodeToHandle(node));
  else if (list->flags & kNodeListPooled)
    FixedPoolFree(NodePool(NodeBlockSize(list)), node);
  else
    DisposePtr(static_cast<Ptr>(node));
}

// Every node, dispose procedure first; the links are not kept.
void FreeAllNodes(NodeList list) {
  void* node = list->first;
  while (node) {
    // The link must be read before the node is freed. A dispose procedure must not walk the list
    // from here, since first and count are reset only after the loop.
    void* next = GetNext(list, node);
    FreeListNode(list, node);
    node = next;
  }
  list->first = nullptr;
  list->count = 0;
}

// A stored count of nodes must fit in what is left to read: plain nodes take
// their data size each, handle nodes a length word and the whole node. Nodes
// without data take no bytes at all; their count is held to what is left or
// kMaxEmptyNodes, whichever is more, so that no count can make endless nodes.
constexpr int64_t kMaxEmptyNodes = 0x10000;

// Products are 64-bit so that a large count cannot wrap. For 1000 nodes of 16 data bytes, plain
// nodes need 16000 bytes and handle nodes 1000 * (4 + 4 + 16) = 24000. Must run inside an armed
// frame, or a failure passes unnoticed.
void CheckRoom(StreamRef stream, int32_t count, int32_t dataSize, uint32_t flags) {
  int64_t left = StreamBytesLeft(stream);
  if (flags & kNodeListHandles) {
    if (int64_t(count) * (int64_t(kLinkWord) + kLinkWord + dataSize) > left) RaiseFailure(kErrEndOfFile);
  } else if (dataSize > 0) {
    if (int64_t(count) * dataSize > left) RaiseFailure(kErrEndOfFile);
  } else if (count > std::max(left, kMaxEmptyNodes)) {
    RaiseFailure(kErrEndOfFile);
  }
}

uint32_t ReadBigEndian(StreamRef stream) {
  uint32_t v = 0;
  // Code 0 raises nothing, so the result can be handed over without a test.
  RaiseFailure(ReadStreamExactly(stream, &v, 4));
  return FromBigEndian32(v);
}

void WriteBigEndian(StreamRef stream, uint32_t v) {
  v = ToBigEndian32(v);
  RaiseFailure(WriteStream(stream, &v, 4));
}

// The flag lives on the caller's stream, so both users save its state first and put it back on
// success and failure.
void SetBigEndianLengths(StreamRef stream, bool on) {
  if (on)
    stream->flags |= kStreamBigEndianLengths;
  else
    stream->flags &= uint16_t(~kStreamBigEndianLengths);
}

}  // namespace

void* NodeData(NodeList list, void* node) {
  if (!node) return nullptr;
  if (HandleNodes(list)) {
    char* data = HandleData(NodeToHandle(node));
    return data ? data + kLinkWord : nullptr;
  }
  return static_cast<char*>(node) + kNodeLinkSize;
}

// nodeSize counts a 4-byte link whatever the kind: a node size of 20 means 16 data bytes, though a
// plain node in memory has kNodeLinkSize bytes before them.
int32_t NodeDataSize(NodeList list) { return list->nodeSize - kLinkWord; }

// Gives null for a size out of range as well as for lack of memory. The flags must not change
// afterwards, as they decide how nodes and header are freed. The remaining fields are not set
// here, so the header block must come zeroed.
NodeList NewNodeList(Zone zone, int32_t nodeSize, uint32_t flags) {
  if (nodeSize < kLinkWord || nodeSize > kMaxBlockSize - 64) return nullptr;
  if (!zone) zone = gApplicationZone;
  NodeList list;
  if (flags & kNodeListHeaderInZone) {
    list = reinterpret_cast<NodeList>(NewPtrInZone(zone, sizeof(NodeListRec), true));
  } else {
    if (!gHeaderPool) gHeaderPool = NewFixedPool(nullptr, sizeof(NodeListRec), kHeaderPageSize);
    list = static_cast<NodeList>(FixedPoolAlloc(gHeaderPool));
  }
  if (!list) return nullptr;
  list->zone = zone;
  list->flags = flags;
  list->nodeSize = nodeSize;
  return list;
}

// Without freeNodes the nodes stay allocated and the caller must have kept hold of them. Nodes go
// before the header because freeing them reads its flags and dispose procedure.
void DisposeNodeList(NodeList list, bool freeNodes) {
  if (!list) return;
  if (freeNodes) FreeAllNodes(list);
  if (list->flags & kNodeListHeaderInZone)
    DisposePtr(reinterpret_cast<Ptr>(list));
  else
    FixedPoolFree(gHeaderPool, list);
}

void* NewListNode(NodeList list) {
  if (HandleNodes(list)) return HandleToNode(NewHandleInZone(list->zone, list->nodeSize, true));
  if (list->flags & kNodeListPooled) {
    FixedPool pool = NodePool(NodeBlockSize(list));
    return pool ? FixedPoolAlloc(pool) : nullptr;
  }
  return NewPtrInZone(list->zone, NodeBlockSize(list), true);
}

// Does not unlink: the node must already be off the chain, or the chain must be on its way out as
// in FreeAllNodes.
void FreeListNode(NodeList list, void* node) {
  if (!node) return;
  if (list->dispose) list->dispose(list, node);
  ReleaseNode(list, node);
}

void* FirstNode(NodeList list) { return list ? list->first : nullptr; }

void* NextNode(NodeList list, void* node) { return node ? GetNext(list, node) : nullptr; }

void* LastNode(NodeList list) {
  void* node = FirstNode(list);
  if (!node) return nullptr;
  for (void* next; (next = GetNext(list, node)) != nullptr;) node = next;
  return node;
}

void* NthNode(NodeList list, int32_t n) {
  if (n < 0) return nullptr;
  void* node = FirstNode(list);
  while (node && n-- > 0) node = GetNext(list, node);
  return node;
}

int32_t NodeCount(NodeList list) { return list ? list->count : 0; }

// A null node asks for a new one, and a null predecessor means the front. If no node can be had
// the list is unchanged. The new node's link is set first, while the old successor can still be
// read from the predecessor.
void* InsertNodeAfter(NodeList list, void* after, void* node) {
  if (!node) node = NewListNode(list);
  if (!node) return nullptr;
  if (after) {
    SetNext(list, node, GetNext(list, after));
    SetNext(list, after, node);
  } else {
    SetNext(list, node, list->first);
    list->first = node;
  }
  list->count++;
  return node;
}

void* PushNode(NodeList list, void* node) { return InsertNodeAfter(list, nullptr, node); }

// Walks the whole list to find its end. For many nodes, pushing each and reversing once is
// cheaper, as ReadNodeList does.
void* AppendNode(NodeList list, void* node) { return InsertNodeAfter(list, LastNode(list), node); }

// Searches for the predecessor beginning just after startAfter, or at the front when it is null.
// In a list 1, 2, 3, starting after 2 finds 3 but gives false for 1 and 2.
bool RemoveNode(NodeList list, void* node, void* startAfter, bool freeNode) {
  if (!list || !node) return false;
  void* prev = startAfter;
  void* cur = prev ? GetNext(list, prev) : list->first;
  while (cur && cur != node) {
    prev = cur;
    cur = GetNext(list, cur);
  }
  if (!cur) return false;
  void* next = GetNext(list, node);
  if (prev)
    SetNext(list, prev, next);
  else
    list->first = next;
  list->count--;
  // The node is freed only after it is unlinked and uncounted, so a dispose procedure sees a
  // consistent list.
  if (freeNode) FreeListNode(list, node);
  return true;
}

// With freeNode the result is null whether or not there was a node, so it cannot tell an empty
// list.
void* TakeFirstNode(NodeList list, bool freeNode) {
  void* node = FirstNode(list);
  if (!node) return nullptr;
  RemoveNode(list, node, nullptr, freeNode);
  return freeNode ? nullptr : node;
}

bool ForEachNode(NodeList list, NodeVisitProc visit, intptr_t value) {
  for (void* node = FirstNode(list); node;) {
    // Fetched before the visit, so the visitor may remove and free its own node, but not the one
    // after it. A true result stops the walk and is passed on.
    void* next = GetNext(list, node);
    if (visit(list, node, value)) return true;
    node = next;
  }
  return false;
}

void ReverseNodeList(NodeList list) {
  if (!list) return;
  void* reversed = nullptr;
  for (void* node = list->first; node;) {
    void* next = GetNext(list, node);
    // Each turn moves one node to the front of the reversed part: 1, 2, 3 becomes 1, then 2 1,
    // then 3 2 1.
    SetNext(list, node, reversed);
    reversed = node;
    node = next;
  }
  list->first = reversed;
}

// Five big-endian words come first, then what the entry procedure writes for the list (called with
// a null node), then all node data, and last the entry procedure's part for each node.
// ReadNodeList depends on this order.
OSErr WriteNodeList(NodeList list, StreamRef stream, NodeEntryProc entry) {
  bool bigEndianLengths = (stream->flags & kStreamBigEndianLengths) != 0;
  OSErr code = ArmFailureFrame([&] {
    WriteBigEndian(stream, kNodeListFormat);
    WriteBigEndian(stream, uint32_t(NodeDataSize(list)));
    WriteBigEndian(stream, uint32_t(list->count));
    WriteBigEndian(stream, uint32_t(list->value));
    WriteBigEndian(stream, list->flags);
    if (entry) RaiseFailure(entry(list, nullptr, stream));
    // Set only around the node data, so the entry procedure finds the stream as the caller left
    // it.
    SetBigEndianLengths(stream, true);
    for (void* node = list->first; node; node = GetNext(list, node)) {
      if (HandleNodes(list))
        RaiseFailure(WriteHandleBlock(stream, NodeToHandle(node)));
      else
        RaiseFailure(WriteStream(stream, NodeData(list, node), NodeDataSize(list)));
    }
    SetBigEndianLengths(stream, bigEndianLengths);
    if (entry)
      for (void* node = list->first; node; node = GetNext(list, node)) RaiseFailure(entry(list, node, stream));
  });
  // A raise skips the restore inside the work, so it is repeated here.
  SetBigEndianLengths(stream, bigEndianLengths);
  return code;
}

OSErr ReadNodeList(Zone zone, NodeList* out, StreamRef stream, NodeEntryProc entry, ConvertProc convert) {
  *out = nullptr;
  NodeList list = nullptr;
  Handle pending = 0;
  bool bigEndianLengths = (stream->flags & kStreamBigEndianLengths) != 0;
  OSErr code = ArmFailureFrame([&] {
    uint32_t format = ReadBigEndian(stream);
    int32_t dataSize = int32_t(ReadBigEndian(stream));
    int32_t count = int32_t(ReadBigEndian(stream));
    int32_t value = int32_t(ReadBigEndian(stream));
    // The low 12 bits give the header's size including the 16 bytes already read: 0x00010014 is
    // version 1 with 20 bytes, so flags follow, while 0x00010010 has none and flags stay 0. Extra
    // bytes are skipped.
    int32_t headSize = int32_t(format & 0xFFF);
    if ((format >> 16) != 1 || headSize < 16) RaiseFailure(kErrInvalidParameter);
    if (headSize - 16 > StreamBytesLeft(stream)) RaiseFailure(kErrEndOfFile);
    uint32_t flags = 0;
    if (headSize >= 20) {
      flags = ReadBigEndian(stream);
      RaiseFailure(SkipStream(stream, headSize - 20));
    } else {
      RaiseFailure(SkipStream(stream, headSize - 16));
    }
    // Keeps the node size within NewNodeList's range, so a null list below can only mean lack of
    // memory.
    if (dataSize < 0 || dataSize > kMaxBlockSize - 64 - kLinkWord || count < 0) RaiseFailure(kErrInvalidParameter);
    CheckRoom(stream, count, dataSize, flags);

    list = NewNodeList(zone, dataSize + kLinkWord, flags);
    if (!list) RaiseFailure(kErrNoMemory);
    list->value = value;
    if (entry) {
      // The entry procedure sees the count to come; it goes back to 0 because PushNode counts each
      // node. The room is checked again since the procedure may have read from the stream.
      list->count = count;
      RaiseFailure(entry(list, nullptr, stream));
      list->count = 0;
      CheckRoom(stream, count, dataSize, flags);
    }

    bool swapped = StreamIsSwapped(stream);
    for (int32_t i = 0; i < count; ++i) {
      if (HandleNodes(list)) {
        SetBigEndianLengths(stream, true);
        // The handle is kept outside the work until the list owns it, so the failure branch can
        // dispose of it if a raise comes in between.
        OSErr err = ReadHandleBlock(stream, list->zone, &pending);
        SetBigEndianLengths(stream, bigEndianLengths);
        RaiseFailure(err);
        // Every node holds at least its link word and the list's node size.
        if (!pending || GetHandleSize(pending) < list->nodeSize) RaiseFailure(kErrInvalidParameter);
        if (swapped && convert) convert(HandleData(pending) + kLinkWord, GetHandleSize(pending) - kLinkWord);
        PushNode(list, HandleToNode(pending));
        pending = 0;
      } else {
        // The node is linked before it is filled, so a failed read leaves it to DisposeNodeList.
        void* node = PushNode(list, nullptr);
        if (!node) RaiseFailure(kErrNoMemory);
        RaiseFailure(ReadStreamExactly(stream, NodeData(list, node), dataSize));
        if (swapped && convert) convert(NodeData(list, node), dataSize);
      }
    }
    // Nodes were pushed at the front, so this brings back the stored order before the entry
    // procedure visits them.
    ReverseNodeList(list);
    if (entry)
      for (void* node = list->first; node; node = GetNext(list, node)) RaiseFailure(entry(list, node, stream));
  });
  SetBigEndianLengths(stream, bigEndianLengths);
  if (code) {
    DisposeHandle(pending);
    // A dispose procedure set during the entry call for the list may get nodes that were never
    // filled or never had their own entry call.
    DisposeNodeList(list, true);
    return code;
  }
  *out = list;
  return noErr;
}
