// What a deletion of parts leaves of a net: every pin that stays keeps its
// net. The ties the deletion takes (the parts' pins, and the vias and pins
// inside its area) may have been all the copper or rat lines between the
// pins on either side of them; those sides are joined again by rat lines,
// pin to pin, so that the net still reaches every pin it held and its name
// stays with them. A net left with one pin keeps it under its name; only a
// net left with none goes (the check says it had no member pins).
//
//   CutNetBridges bridges;
//   bridges.Note(net, tie);          // for each tie, before its links go
//   ... the ties go, or lose the ends of their traces ...
//   SettleNetAfterCut(store, netIndex, bridges, ratsLayer);
//
// A pin that leaves its net while its part stays (an engineering change
// takes it off, or its part's new footprint lacks it) goes the same way, and
// only the places it left are checked:
//
//   TakePinOffNet(net, tie, &bridges);  // for each pin the net loses
//   SettleNetAfterCut(store, netIndex, bridges, ratsLayer, SettleCheck::kPlacesTaken);
//
// The work grows with the net (its ties and links walked a fixed number of
// times) and with the links at the ties taken, never with the pins of the
// net once per tie taken.
#pragma once

#include <cstdint>
#include <unordered_set>
#include <utility>
#include <vector>

#include "board/database/records/DesignRecords.h"
#include "kit/ElementArray.h"
#include "platform/core/Types.h"

// The ties of one net that a deletion takes or cuts loose, with the ties at
// the far ends of their links as they were before.
class CutNetBridges {
 public:
  // The tie, and the far ends of the links on it (in the net as it stands).
  void Note(const NetRecord* net, int32_t tie);
  bool Empty() const { return ties_.empty(); }
  const std::vector<int32_t>& Ties() const { return ties_; }
  // Where each of Ties() lay.
  const std::vector<Point>& Points() const { return points_; }
  // (tie taken, tie at the far end of one of its links).
  const std::vector<std::pair<int32_t, int32_t>>& Ends() const { return ends_; }

 private:
  std::vector<int32_t> ties_;
  std::vector<Point> points_;
  std::vector<std::pair<int32_t, int32_t>> ends_;
};

// Takes a pin's tie off the net as a revised net list takes a pin it no
// longer names: a tie on two traces or more stays as a via that joins them
// (the rat lines to it go, and the pad leaves the net); any other tie goes
// with its links. The tie is noted in the bridges first. Also for the free
// tie a pin left behind when its part lost the pin.
void TakePinOffNet(NetRecord* net, int32_t tie, CutNetBridges* bridges);

// What settling checks: the whole net (after a cut, whose area may hold any
// of the net's copper), or only where the ties were taken: the vias left
// there and the ties their links reached, and those that the removal of a
// via there reaches in turn (pins taken off a net, whose other copper stays
// as it was, in work that does not grow with the rest of the net).
enum class SettleCheck { kWholeNet, kPlacesTaken };

// After the ties noted were taken or cut loose: free trace ends attached to
// a tie left at their point (after a cut); the groups of copper that only
// the ties taken joined (through one another, or through copper that reaches
// no pin) joined again by rat lines on the layer, from each group the pin its
// copper reaches first, the nearest pins joined first; the vias and traces
// that reach no pin removed; and the net checked keeping its pins
// (CheckNetKeepingPins, or CheckTie at the places taken), or deleted by the
// check when no pin is left. 0 when the net remains, -1 when it was deleted.
int16_t SettleNetAfterCut(ElementArray netStore, int32_t netIndex, const CutNetBridges& bridges, int16_t ratsLayer,
                          SettleCheck check = SettleCheck::kWholeNet);

// The rat lines that settling laid since the start (for tests).
uint64_t CutRatLinesLaid();

// A rat line runs pin to pin: one left with a free end (its far pin was not
// copied along, or went) would end nowhere, and goes.
void DropLooseRatLines(NetRecord* net);

// What a paste that puts cut parts back added to a net: the pasted devices
// (whose pins it holds now) and the numbers of the pasted links.
struct PastedCopper {
  std::unordered_set<uint32_t> objects;
  std::unordered_set<int32_t> linkNumbers;
};
// After the copper that a cut took from a net was pasted back into it (its
// ties and links merged into the net): trace and rat-line ends that lie free
// where a tie of the net is are attached to it, free ends that meet one
// another or a trace of the net are joined there by a via, a rat line left
// with a free end (it would end nowhere) goes, the net is checked keeping its
// pins within the area the pasted copper covers (an empty area: the whole
// net), a rat line whose ends copper or the other rat lines join already
// goes (those the cut laid before the pasted ones), and each group of pasted
// pins that nothing joins to the rest is joined to it by a rat line on the
// layer, nearest first. 0 when the net remains, -1 when it was deleted.
// The work grows with the net.
int16_t SettleNetAfterPasteBack(ElementArray netStore, int32_t netIndex, const PastedCopper& pasted, const Rect& area,
                                int16_t ratsLayer);
