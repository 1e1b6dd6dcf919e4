/*
 * Runs node lists through their storage kinds, first in memory and then through a stream. Order,
 * removal and walking are judged by the number kept in the first data word of a node. A stored
 * list is a big-endian head, then the list's own data if an entry procedure writes any, then the
 * nodes without their links. Reading reverses this, and the failure tests demand that a read which
 * stops early gives the error, a null list and a zone with no blocks left in it.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kit/ByteOrder.h"
#include "kit/FailureFrames.h"
#include "kit/NodeList.h"
#include "platform/testing/Testing.h"
#include "tests/kit/KitTestSupport.h"

using namespace kit_test;

namespace {

// A 12-byte node as the list sees it: link and 8 bytes of data.
struct PairNode {
  // A plain pointer to the next node in lists without flags; a handle node keeps the next node's
  // handle in these bytes instead.
  PairNode* next;
  int32_t a;
  int32_t b;
};
// Holds while a pointer is as wide as the list's link. A wider pointer would move a, and the casts
// to PairNode would then read the wrong bytes.
static_assert(offsetof(PairNode, a) == kNodeLinkSize);

// Goes through NodeData because the data of a handle node lies in the handle's block, not behind
// the node pointer. The memcpy asks for no alignment.
int32_t FirstLong(NodeList list, void* node) {
  int32_t v;
  std::memcpy(&v, NodeData(list, node), 4);
  return v;
}

void SetFirstLong(NodeList list, void* node, int32_t v) { std::memcpy(NodeData(list, node), &v, 4); }

std::vector<int32_t> Values(NodeList list) {
  std::vector<int32_t> values;
  for (void* n = FirstNode(list); n; n = NextNode(list, n)) values.push_back(FirstLong(list, n));
  return values;
}

// A list of nodes whose first data word is 1, 2, ... n.
NodeList MakeList(Zone zone, uint32_t flags, int32_t n, int32_t nodeSize = 12) {
  NodeList list = NewNodeList(zone, nodeSize, flags);
  // A null second argument makes AppendNode create the node; a non-null one links a node that
  // exists. Writing the number takes 4 data bytes, so nodeSize must be at least 8 here.
  for (int32_t i = 1; i <= n; ++i) SetFirstLong(list, AppendNode(list, nullptr), i);
  return list;
}

int gNodesDisposed = 0;
void CountDispose(NodeList, void*) { ++gNodesDisposed; }

// Flag sets the looping tests go through. The round trip also expects these exact flags back from
// the stream.
const uint32_t kAllKinds[] = {0, kNodeListHandles, kNodeListPooled, kNodeListHeaderInZone,
                              kNodeListHandles | kNodeListHeaderInZone};

}  // namespace

TEST(NodeList, LinksNodesInOrder) {
  for (uint32_t flags : kAllKinds) {
    NodeList list = MakeList(nullptr, flags, 4);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(NodeCount(list), 4);
    EXPECT_EQ(Values(list), (std::vector<int32_t>{1, 2, 3, 4})) << flags;
    EXPECT_EQ(NthNode(list, 0), FirstNode(list));
    EXPECT_EQ(FirstLong(list, NthNode(list, 3)), 4);
    EXPECT_EQ(NthNode(list, 4), nullptr);
    EXPECT_EQ(NthNode(list, -1), nullptr);
    EXPECT_EQ(LastNode(list), NthNode(list, 3));
    // After the push the list is 0, 1, 2, 3, 4. Index 2 then holds 2, so the node with 9 lands
    // between 2 and 3.
    SetFirstLong(list, PushNode(list, nullptr), 0);
    SetFirstLong(list, InsertNodeAfter(list, NthNode(list, 2), nullptr), 9);
    EXPECT_EQ(Values(list), (std::vector<int32_t>{0, 1, 2, 9, 3, 4})) << flags;
    ReverseNodeList(list);
    EXPECT_EQ(Values(list), (std::vector<int32_t>{4, 3, 9, 2, 1, 0})) << flags;
    EXPECT_EQ(NodeCount(list), 6);
    DisposeNodeList(list, true);
  }
  // Three bytes cannot hold the four-byte link, so no list is made. Four bytes, a link without
  // data, are accepted.
  EXPECT_EQ(NewNodeList(nullptr, 3, 0), nullptr);
}

TEST(NodeList, PlainNodesAreALinkThenZeroedData) {
  NodeList list = NewNodeList(nullptr, 12, 0);
  auto* node = static_cast<PairNode*>(AppendNode(list, nullptr));
  EXPECT_EQ(node->a, 0);
  EXPECT_EQ(node->b, 0);
  node->b = 77;
  auto* second = static_cast<PairNode*>(AppendNode(list, nullptr));
  EXPECT_EQ(node->next, second);
  EXPECT_EQ(NodeData(list, node), &node->a);
  EXPECT_EQ(NodeDataSize(list), 8);
  DisposeNodeList(list, true);

  NodeList handles = NewNodeList(nullptr, 12, kNodeListHandles);
  void* a = AppendNode(handles, nullptr);
  void* b = AppendNode(handles, nullptr);
  Handle ha = NodeToHandle(a);
  EXPECT_EQ(GetHandleSize(ha), 12);
  uint32_t link;
  std::memcpy(&link, HandleData(ha), 4);
  // The link of a handle node is the next node's handle as a 32-bit number, and the data starts 4
  // bytes into the block.
  EXPECT_EQ(link, NodeToHandle(b));
  EXPECT_EQ(NodeData(handles, a), HandleData(ha) + 4);
  DisposeNodeList(handles, true);
}

TEST(NodeList, RemovesOnlyNodesItFinds) {
  for (uint32_t flags : kAllKinds) {
    gNodesDisposed = 0;
    NodeList list = MakeList(nullptr, flags, 4);
    // Set on this list alone, so nodes freed through the other list do not add to the count.
    list->dispose = CountDispose;
    NodeList other = MakeList(nullptr, flags, 1);
    void* stranger = FirstNode(other);
    void* first = NthNode(list, 0);
    void* third = NthNode(list, 2);
    EXPECT_FALSE(RemoveNode(list, stranger, nullptr, false));
    EXPECT_FALSE(RemoveNode(list, nullptr, nullptr, false));
    // Searching starts after the given node: the first cannot be found after itself.
    EXPECT_FALSE(RemoveNode(list, first, first, false));
    EXPECT_EQ(NodeCount(list), 4);
    // The search starts behind the first node and finds the third. The last argument frees the
    // node as well, which calls the dispose procedure once.
    EXPECT_TRUE(RemoveNode(list, third, first, true));
    EXPECT_EQ(gNodesDisposed, 1);
    EXPECT_EQ(Values(list), (std::vector<int32_t>{1, 2, 4})) << flags;
    // With false the node is unlinked but kept, and the caller must pass it on or free it; here it
    // joins the other list, which has the same flags. With true the node is freed, so null comes
    // back and the dispose count rises to 2.
    void* taken = TakeFirstNode(list, false);
    EXPECT_EQ(taken, first);
    EXPECT_EQ(NodeCount(list), 2);
    AppendNode(other, taken);
    EXPECT_EQ(Values(other), (std::vector<int32_t>{1, 1}));
    EXPECT_EQ(TakeFirstNode(list, true), nullptr);
    EXPECT_EQ(gNodesDisposed, 2);
    DisposeNodeList(list, true);
    DisposeNodeList(other, true);
  }
}

TEST(NodeList, ForEachNodeStopsWhereTheProcedureSays) {
  NodeList list = MakeList(nullptr, 0, 5);
  struct Case {
    // Compared with the node values 1 to 5, so 3 ends the walk at the third visit, and 0 matches
    // none and lets all five be visited.
    int32_t stopAt;
    bool result;
    int32_t visits;
  } cases[] = {{3, true, 3}, {1, true, 1}, {0, false, 5}};
  for (const auto& c : cases) {
    struct Walk {
      int32_t stopAt, visits;
    } walk{c.stopAt, 0};
    bool stopped = ForEachNode(
        list,
        [](NodeList l, void* node, intptr_t value) -> Byte {
          // The lambda captures nothing, so the address of the local walk travels in the integer
          // argument and is cast back here.
          auto* w = reinterpret_cast<Walk*>(value);
          w->visits++;
          return FirstLong(l, node) == w->stopAt;
        },
        reinterpret_cast<intptr_t>(&walk));
    EXPECT_EQ(stopped, c.result) << c.stopAt;
    EXPECT_EQ(walk.visits, c.visits) << c.stopAt;
  }
  // The procedure may free the node it is given.
  ForEachNode(
      list,
      [](NodeList l, void* node, intptr_t) -> Byte {
        // Frees 1, 3 and 5 in mid-walk, so ForEachNode must not depend on the node once the
        // procedure has returned.
        if (FirstLong(l, node) % 2) RemoveNode(l, node, nullptr, true);
        return 0;
      },
      0);
  EXPECT_EQ(Values(list), (std::vector<int32_t>{2, 4}));
  DisposeNodeList(list, true);
}

TEST(NodeList, StoredHeadIsBigEndian) {
  NodeList list = MakeList(nullptr, 0, 3);
  list->value = 0x01020304;
  SetFirstLong(list, NthNode(list, 0), 0x0A0B0C0D);
  BlockStream b;
  ASSERT_EQ(WriteNodeList(list, b.s, nullptr), noErr);
  std::string bytes = b.Bytes();
  // The head takes 20 bytes and three nodes take 8 each. The 4-byte links are left out, as they
  // mean nothing outside memory.
  ASSERT_EQ(bytes.size(), 20u + 24u);
  // In order: format 1 and head size 20 in two bytes each, then data size 8, count 3, the value
  // and the flags in four bytes each.
  EXPECT_EQ(bytes.substr(0, 20), std::string("\0\x01\0\x14\0\0\0\x08\0\0\0\x03\x01\x02\x03\x04\0\0\0\0", 20));
  // Node data goes as it stands in memory.
  EXPECT_EQ(bytes.substr(20, 8), std::string("\x0D\x0C\x0B\x0A\0\0\0\0", 8));
  // The big-endian setting is for the duration of the write; left on, it would change how the
  // stream's user sees later lengths.
  EXPECT_EQ(b.s->flags & kStreamBigEndianLengths, 0);
  DisposeNodeList(list, true);
}

TEST(NodeList, NodesWithoutDataRoundTrip) {
  NodeList list = NewNodeList(nullptr, 4, 0);
  for (int i = 0; i < 3; ++i) AppendNode(list, nullptr);
  BlockStream b;
  ASSERT_EQ(WriteNodeList(list, b.s, nullptr), noErr);
  // The data size is 0, so the stream is nothing but the head, and the reader has to make three
  // nodes from the count alone.
  EXPECT_EQ(GetStreamLength(b.s), 20);
  SetStreamPosition(b.s, 0);
  NodeList read = nullptr;
  ASSERT_EQ(ReadNodeList(nullptr, &read, b.s, nullptr, nullptr), noErr);
  EXPECT_EQ(NodeCount(read), 3);
  EXPECT_EQ(NthNode(read, 3), nullptr);
  ASSERT_NE(NthNode(read, 2), nullptr);
  DisposeNodeList(read, true);
  DisposeNodeList(list, true);
}

TEST(NodeList, ReadsAShortHeadWithFlagsZero) {
  BlockStream b;
  // The head size is 0x10, or 16, which stops before the flags field, so the flags count as 0.
  // Data size 4 plus the link gives node size 8.
  const char head[] = "\0\x01\0\x10\0\0\0\x04\0\0\0\x02\0\0\0\x07";
  WriteStream(b.s, head, 16);
  int32_t data[2] = {11, 22};
  WriteStream(b.s, data, 8);
  SetStreamPosition(b.s, 0);
  NodeList list = nullptr;
  ASSERT_EQ(ReadNodeList(nullptr, &list, b.s, nullptr, nullptr), noErr);
  EXPECT_EQ(list->flags, 0u);
  EXPECT_EQ(list->nodeSize, 8);
  EXPECT_EQ(list->value, 7);
  EXPECT_EQ(Values(list), (std::vector<int32_t>{11, 22}));
  // 16 bytes of head and two nodes of 4 bytes.
  EXPECT_EQ(GetStreamPosition(b.s), 24);
  DisposeNodeList(list, true);

  // A longer head is skipped past its flags.
  BlockStream longer;
  // The head size 0x1A is 26: the 20 known bytes, with 2 as flags, and six filler bytes that must
  // not be taken for node data.
  WriteStream(longer.s, "\0\x01\0\x1A\0\0\0\x04\0\0\0\x01\0\0\0\0\0\0\0\x02xxxxxx", 26);
  WriteStream(longer.s, data, 4);
  SetStreamPosition(longer.s, 0);
  ASSERT_EQ(ReadNodeList(nullptr, &list, longer.s, nullptr, nullptr), noErr);
  EXPECT_EQ(list->flags, uint32_t(kNodeListPooled));
  EXPECT_EQ(Values(list), (std::vector<int32_t>{11}));
  DisposeNodeList(list, true);
}

namespace {

// List data: the count the reader announces; node data: a tag per node.
OSErr WriteExtras(NodeList list, void* node, StreamRef s) {
  // A null node stands for the list's own data. The product is unsigned because swapped values are
  // large: 2 becomes 0x02000000, and a hundred times that exceeds a signed 32-bit number.
  int32_t v = node ? int32_t(uint32_t(FirstLong(list, node)) * 100u) : NodeCount(list);
  return WriteStream(s, &v, 4);
}

int32_t gAnnounced = -1;
std::vector<int32_t> gTags;

OSErr ReadExtras(NodeList list, void* node, StreamRef s) {
  int32_t v = 0;
  OSErr err = ReadStreamExactly(s, &v, 4);
  if (err) return err;
  if (!node) {
    // The head has been read by now, so NodeCount already gives the full count although the nodes
    // are still to come.
    EXPECT_EQ(v, NodeCount(list));
    gAnnounced = NodeCount(list);
  } else {
    gTags.push_back(v);
  }
  return noErr;
}

// Given to the reader to swap node data. The size test keeps it off data shorter than the four
// bytes it would touch.
void SwapFirstLong(void* data, int32_t count) {
  if (count >= 4) SwapLong(data);
}

}  // namespace

TEST(NodeList, RoundTripsEveryKindInBothByteOrders) {
  for (uint32_t flags : kAllKinds) {
    for (bool swapped : {false, true}) {
      NodeList list = MakeList(nullptr, flags, 3, 16);
      list->value = -5;
      if (swapped) {
        // As written by a machine of the other byte order.
        for (void* n = FirstNode(list); n; n = NextNode(list, n)) SwapLong(NodeData(list, n));
      }
      BlockStream b;
      ASSERT_EQ(WriteNodeList(list, b.s, WriteExtras), noErr);
      int32_t written = GetStreamLength(b.s);
      SetStreamPosition(b.s, 0);
      // Set after the write, so it affects the read alone. The reader then passes node data to
      // SwapFirstLong, which undoes the swap made above.
      SetStreamSwapped(b.s, swapped);
      gAnnounced = -1;
      gTags.clear();
      NodeList read = nullptr;
      Zone zone = NewZonePool(4096);
      ASSERT_EQ(ReadNodeList(zone, &read, b.s, ReadExtras, SwapFirstLong), noErr) << flags;
      EXPECT_EQ(GetStreamPosition(b.s), written);
      EXPECT_EQ(read->flags, flags);
      EXPECT_EQ(read->nodeSize, 16);
      // Comes back as -5 in both rounds, since the head is big-endian whatever the stream's
      // swapped flag says.
      EXPECT_EQ(read->value, -5);
      EXPECT_EQ(read->zone, zone);
      EXPECT_EQ(gAnnounced, 3);
      EXPECT_EQ(Values(read), (std::vector<int32_t>{1, 2, 3})) << flags << " " << swapped;
      // In the swapped round the writer computed the tags from swapped values, so they are not
      // 100, 200 and 300.
      if (!swapped) {
        EXPECT_EQ(gTags, (std::vector<int32_t>{100, 200, 300}));
      }
      EXPECT_EQ(b.s->flags & kStreamBigEndianLengths, 0);
      // Offset 24 lies behind the 20-byte head and the 4 bytes of list data. The length 0x10 is
      // the whole 16-byte node, link included.
      if (flags & kNodeListHandles) {
        // Handle nodes are stored whole behind big-endian lengths.
        EXPECT_EQ(b.Bytes().substr(24, 4), std::string("\0\0\0\x10", 4));
        EXPECT_EQ(HandleZone(NodeToHandle(FirstNode(read))), zone);
      }
      DisposeNodeList(read, true);
      DisposeNodeList(list, true);
      // Disposing must give back nodes and any header kept in the zone, so this has to be checked
      // before the pool itself is freed.
      EXPECT_EQ(MemPoolBlockCount(zone), 0);
      MemPoolFree(zone);
    }
  }
}

TEST(NodeList, CorruptStoredListsGiveErrorsAndLeaveNothing) {
  auto be = [](uint32_t v) {
    v = ToBigEndian32(v);
    return std::string(reinterpret_cast<char*>(&v), 4);
  };
  // The upper half of format is the format number and the lower half the head size, so 0x00010014
  // means format 1 with 20 bytes. The value is fixed at 0.
  auto head = [&](uint32_t format, int32_t dataSize, int32_t count, uint32_t flags) {
    return be(format) + be(uint32_t(dataSize)) + be(uint32_t(count)) + be(0) + be(flags);
  };
  // Rows with flags 1 hold handle nodes, which begin with their length. With data size 4 a node
  // needs 8 bytes, so length 6 is refused, while a length of 8 with 4 bytes left is an end of
  // file. A count of 0x7FFFFFFF must fail even for nodes without data, where the bytes needed come
  // to 0.
  struct Case {
    const char* name;
    std::string bytes;
    OSErr err;
  } cases[] = {
      {"format 2", head(0x00020014, 4, 1, 0) + "abcd", kErrInvalidParameter},
      {"head size 12", head(0x0001000C, 4, 1, 0) + "abcd", kErrInvalidParameter},
      {"head beyond the stream", head(0x00010FFF, 4, 0, 0), kErrEndOfFile},
      {"short head", head(0x00010014, 4, 1, 0).substr(0, 10), kErrEndOfFile},
      {"negative data size", head(0x00010014, -4, 1, 0) + "abcd", kErrInvalidParameter},
      {"negative count", head(0x00010014, 4, -1, 0), kErrInvalidParameter},
      {"count beyond the stream", head(0x00010014, 4, 0x7FFFFFFF, 0) + "abcd", kErrEndOfFile},
      {"empty nodes beyond the stream", head(0x00010014, 0, 0x7FFFFFFF, 0), kErrEndOfFile},
      {"truncated node", head(0x00010014, 4, 2, 0) + "abcdef", kErrEndOfFile},
      {"handle node missing", head(0x00010014, 4, 1, 1) + be(0xFFFFFFFF) + "abcdefgh", kErrInvalidParameter},
      {"handle node too short", head(0x00010014, 4, 1, 1) + be(6) + "abcdef" + "xx", kErrInvalidParameter},
      {"handle node truncated", head(0x00010014, 4, 2, 1) + be(8) + "abcdefgh" + be(8) + "abcd", kErrEndOfFile},
      {"huge handle node", head(0x00010014, 4, 1, 1) + be(0x7FFFFFF0) + "abcdefgh", kErrEndOfFile},
  };
  for (const auto& c : cases) {
    BlockStream b;
    WriteStream(b.s, c.bytes.data(), int32_t(c.bytes.size()));
    SetStreamPosition(b.s, 0);
    Zone zone = NewZonePool(4096);
    // Starts non-null, so the null found afterwards must have been stored by the failing read.
    NodeList list = reinterpret_cast<NodeList>(1);
    EXPECT_EQ(ReadNodeList(zone, &list, b.s, nullptr, nullptr), c.err) << c.name;
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(MemPoolBlockCount(zone), 0) << c.name;
    EXPECT_EQ(b.s->flags & kStreamBigEndianLengths, 0);
    MemPoolFree(zone);
  }
}

namespace {

// Lets the list data through and fails at the first node, when the list already exists and has to
// be freed.
OSErr FailOnNodes(NodeList list, void* node, StreamRef s) { return node ? 1234 : ReadExtras(list, node, s); }
// Leaves by a raise instead of a return. The test arms no frame, so getting 4321 back means
// ReadNodeList armed one of its own.
OSErr RaiseOnNodes(NodeList list, void* node, StreamRef s) {
  if (node) RaiseFailure(4321);
  return ReadExtras(list, node, s);
}
OSErr RaiseOnNodesWriting(NodeList list, void* node, StreamRef s) {
  if (node) RaiseFailure(4321);
  return WriteExtras(list, node, s);
}

}  // namespace

TEST(NodeList, EntryFailuresAndMemoryFailuresFreeThePartialList) {
  NodeList list = MakeList(nullptr, 0, 3);
  BlockStream b;
  ASSERT_EQ(WriteNodeList(list, b.s, WriteExtras), noErr);
  DisposeNodeList(list, true);
  struct Case {
    const char* name;
    NodeEntryProc entry;
    // The rows whose error must come from the entry procedure pass -1; the memory row passes 2, so
    // that an allocation is refused during the read.
    int32_t failAfter;
    OSErr err;
  } cases[] = {
      {"entry error", FailOnNodes, -1, 1234},
      {"entry raises", RaiseOnNodes, -1, 4321},
      {"no memory for a node", ReadExtras, 2, kErrNoMemory},
  };
  for (const auto& c : cases) {
    SetStreamPosition(b.s, 0);
    Zone zone = NewZonePool(4096);
    NodeList read = nullptr;
    OSErr err;
    {
      // Scoped to the read alone: the zone is made before it and the checks come after it, so
      // neither meets a refused allocation.
      testing_platform::FailingAllocation fail(c.failAfter);
      err = ReadNodeList(zone, &read, b.s, c.entry, nullptr);
    }
    EXPECT_EQ(err, c.err) << c.name;
    EXPECT_EQ(read, nullptr);
    EXPECT_EQ(MemPoolBlockCount(zone), 0) << c.name;
    MemPoolFree(zone);
  }
  // A raise from a writer's entry procedure comes back as the code.
  NodeList again = MakeList(nullptr, 0, 1);
  BlockStream w;
  EXPECT_EQ(WriteNodeList(again, w.s, RaiseOnNodesWriting), 4321);
  // The raise skips whatever the writer would do after the entry call, so the flag has to be
  // cleared on the failure path too.
  EXPECT_EQ(w.s->flags & kStreamBigEndianLengths, 0);
  DisposeNodeList(again, true);
}
