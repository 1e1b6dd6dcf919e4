#pragma once

// A summary of a large net that normalising has left with no node to tidy,
// so that the next normalisation after a change reads the nodes the change
// touched rather than the whole net.
//
// Once no node of a net needs tidying, each node gives the net what it gives
// (its flags, whether it is a pin, the bounds of its wires) until a change
// reaches it. A change touches some nodes; tidying a node changes only the
// nodes at the other ends of its wires; every other node still needs no
// tidying and gives what it gave. So the walk of the net's nodes that
// normalising is comes down to the touched nodes, taken in list order (a node
// the walk has passed is not tidied again, here as there), and the net is
// settled from the summary. Each node keeps its place in the list and the
// node before it, so that a node can be tidied away without a search; the
// bounds are kept as counts of each side, so that they shrink as wires go.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "schematic/database/connectivity/SheetNets.h"

// What a node of a summarised net gives it: its flags, whether it is a pin,
// and the bounds of its wires (one for each filled slot, in slot order).
struct NodeShare {
  uint64_t place = 0;  // rising along the list
  SheetNetNode* previous = nullptr;
  uint8_t flags = 0;
  bool pin = false;
  int32_t wires = 0;
  Rect bounds[kJunctionSlots] = {};
};

struct NetSummary {
  SheetNet* net = nullptr;
  uint8_t linked = 0;  // the net's linked flag the nodes' flags were read with
  int32_t pins = 0;
  int32_t flagNodes[8] = {};  // nodes giving each flag
  // How many wire ends have each top, left, bottom and right.
  std::map<int16_t, int32_t> tops, lefts, bottoms, rights;
  std::unordered_map<const SheetNetNode*, NodeShare> shares;
  // The last node of the list as the summary holds it (none: no node), and
  // the place the last node appended took.
  SheetNetNode* last = nullptr;
  uint64_t lastPlace = 0;

  // Reads what the node gives into its share and counts it.
  void Give(const SheetNetNode* node, NodeShare& share);
  // Takes the share's counts back.
  void TakeBack(const NodeShare& share);
  // The node, which stands in the list right after the summary's last node,
  // joins the summary.
  void Append(SheetNetNode* node);
  // The node left the list (it is not read: it may be freed; next: the node
  // that was after it).
  void TakeOut(const SheetNetNode* node, const SheetNetNode* next);
  // The net's normalised flags, and the union GetSheetNetBounds takes of its
  // wires, as the nodes give them.
  uint8_t Flags() const;
  Rect Bounds() const;
};

// A summary of the net when it holds at least minNodes nodes and none of
// them needs tidying; none otherwise (the walk that tells it stops at the
// first node that needs tidying).
std::unique_ptr<NetSummary> SummariseSheetNet(SheetNet* net, size_t minNodes);

// What the caller of NormalizeSummarisedNet hears.
struct SummarisedTidyHooks {
  // A node the tidying changed that the summary does not hold.
  std::function<void(SheetNetNode* node)> foreignNode;
  // A node of the summary that the tidying removed (freed: only its address
  // is given), with the component it was a pin of (none: a junction) and
  // its position.
  std::function<void(const SheetNetNode* node, const SheetComponent* component, Point position)> removed;
};

// NormalizeSheetNet of the summarised net (of the sheet, not the scrap)
// whose nodes other than `changed` are as the summary has them (changed
// nodes the summary does not hold are passed over): the nodes that may need
// tidying are tidied in list order, each read again, and the net settled
// from the summary, with the same result as NormalizeSheetNet. True when no
// node read again is left needing tidying: the summary still tells the net.
bool NormalizeSummarisedNet(NetSummary* summary, SheetNet** netRef, const std::vector<SheetNetNode*>& changed,
                            const SummarisedTidyHooks& hooks);
