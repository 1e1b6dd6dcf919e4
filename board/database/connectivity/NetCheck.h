// The check and cleanup of nets after every edit that touches copper and
// after a design is read or imported: ties on one point merged, links
// normalised and split at their layer changes, traces over a pin or via of
// their own net cut and connected there, doubled traces merged, vias that no
// longer join anything removed, nets with no pin or a single pin deleted
// (nets with one pin and traces renamed as fragments, "?" + name). Also the
// wrong-layer pin report and the search for the via or pin a pin's copper
// leads to.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "platform/core/Types.h"

// Checks one net within an area (an empty rectangle: the net's bounds) in the
// current design, or in the clipboard document's store with inScrap. recheck
// runs the cut-and-connect pass, snapEnds moves link ends onto their ties
// first. 0 when the net remains; -1 when it was deleted (*net is then none).
int16_t CheckNet(NetRecord** net, bool inScrap, bool recheck, bool snapEnds, const Rect& area);
// While one lives, the net check keeps the pins a net holds: a pin joined
// to nothing keeps its tie and a net of one pin remains under its own name
// (neither deleted nor renamed as a fragment); a net with no pin left is
// deleted as before. Scopes nest.
class NetPinsKept {
 public:
  NetPinsKept();
  ~NetPinsKept();
  NetPinsKept(const NetPinsKept&) = delete;
  NetPinsKept& operator=(const NetPinsKept&) = delete;

 private:
  bool was_;
};
// While one lives, a net of one pin (a pin tie that names a part) is checked
// as under a NetPinsKept: it keeps its pin and its name. Pins of larger nets
// are checked as ever. Scopes nest.
class OnePinNetsKept {
 public:
  OnePinNetsKept();
  ~OnePinNetsKept();
  OnePinNetsKept(const OnePinNetsKept&) = delete;
  OnePinNetsKept& operator=(const OnePinNetsKept&) = delete;

 private:
  bool was_;
};
// The check of a design net that still holds every pin it is meant to hold
// (what a deletion of parts left of it): CheckNet without recheck or
// snapping, under a NetPinsKept.
int16_t CheckNetKeepingPins(NetRecord** net, const Rect& area);
// The records of the tie and link stores that the rounds of CheckNet have
// stepped through: for tests that a pass checks each net in work that grows
// with that net, not with a larger one it came from once per piece.
uint64_t CheckedNetRecordsWalked();
// Every net of the current design, with the naming rules on top, under a
// OnePinNetsKept: the whole design's check, on reading a design and in its
// validation, takes no net's only pin; and the pins of a net that its links
// leave apart are joined by rat lines first (JoinNetPinsApart), so that no
// pin leaves its net for want of a link.
void CheckAllNets();
// The tie's connection count and pad; removes a tie without links, a via
// with one link, and a via between two links on one layer (joining them).
// True when the tie was removed or changed in a way that needs a redraw.
bool CheckTie(NetRecord* net, int32_t tie, int16_t reserved, Rect* invalRect, int16_t reserved2);
// Merges ties that lie on one point (rules in the source); true when any were.
bool MergeCoincidentTies(NetRecord* net, const Rect& area);
// Cuts a link where it runs over a via with a pad, or a pin on the pin's
// layer, of its own net, and connects it there.
void RecheckMarkedLinks(int32_t linkIndex, NetRecord* net);
// Merges doubled traces that leave the ends of the link; *linkIndex becomes
// the link that survives. True when something was merged.
bool SplitNetByConnectivity(NetRecord* net, int32_t* linkIndex);
// Two links leaving one tie in one direction: the doubled stretch is kept
// once and the branches meet at a tie where they part.
bool MergeOverlappingLinks(NetRecord* net, int32_t* first, int32_t* second);
// Pin ties of one element on one point become one.
void MergeDuplicatePinTies(NetRecord* net);
// Reports pins connected from a layer their pad is not on.
void CheckPinLayers();
// The via (with a pad) or usable pin that the pin's copper on the layer
// leads to; 0 for none.
int32_t FindThermalSourceTie(NetRecord* net, int32_t pinTie, int16_t layer);
// The net is a plane net when its name equals (ignoring case) the label of
// one of the 32 layers: flag bit 6 set and *layer that layer (2 when not
// found), else the flag cleared. True when found.
bool FindPlaneLayerForNet(NetRecord* net, int16_t* layer);
// Pin references in both directions between the objects of the list and
// the nets of the store are kept only where they agree.
void ValidateNetElementLinks(Handle firstObject, ElementArray netStore);
// "H: <h> V: <v>".
void FormatBoardPoint(Point point, unsigned char* text);
