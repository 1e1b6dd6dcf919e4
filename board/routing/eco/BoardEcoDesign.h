// The design operations of the ECO import: the ECO index that ties devices
// and nets to the items of the board state, relabelling and renaming devices,
// and moving pins between nets. All work on gCurrentDesign; while an
// EcoDesignIndexing lives (BoardEcoIndex.h) their lookups answer from its
// indexes, which their changes keep up to date.
//
//   SetObjectEcoIndex(0, kNoEcoIndex, true);        // forget every index
//   SetObjectEcoIndex(device, component, false);
//   if (!RelabelDevice(newName, component)) ...
//
// New pin ties are joined to their net by a rat line of width 10 on the
// import's layer slot (gEcoLayerSlot).
#pragma once

#include <cstdint>
#include <string>

#include "board/database/connectivity/NetMerge.h"
#include "board/database/records/DesignRecords.h"
#include "platform/core/Types.h"

// No index (the first 32 bits of an object or net hold it).
constexpr int32_t kNoEcoIndex = -1;
// The layer of the import's new connections: the position of the rats-nest
// layer (type 30) in the design's layer order.
extern int16_t gEcoLayerSlot;

// While one lives, joining ties leaves the net's bounds to be computed when
// it ends (or before a merge reads them, or PayEcoNetBounds), once per net
// instead of once per pin added to it. A net deleted or made anew meanwhile
// owes nothing.
class EcoNetBoundsLater {
 public:
  EcoNetBoundsLater();
  ~EcoNetBoundsLater();
  EcoNetBoundsLater(const EcoNetBoundsLater&) = delete;
  EcoNetBoundsLater& operator=(const EcoNetBoundsLater&) = delete;
};
void PayEcoNetBounds(int32_t slot);

// A pin taken off a net (RemovePinFromNet, TransferPin, TakeEcoPinTie) goes
// as a revised net list takes it: its tie stays as a via where it joins two
// traces or more, else goes with its links; the pins it joined stay joined,
// by their copper or by new rat lines on the layer slot where only it joined
// them. While one of these lives, each net is settled so once for all the
// pins taken off it, when it ends, instead of once per pin (a failure
// unwinding through it leaves them unsettled). A net left with no pin goes
// (EcoNetLeftEmpty tells of it afterwards).
class EcoPinsTakenTogether {
 public:
  EcoPinsTakenTogether();
  ~EcoPinsTakenTogether();
  EcoPinsTakenTogether(const EcoPinsTakenTogether&) = delete;
  EcoPinsTakenTogether& operator=(const EcoPinsTakenTogether&) = delete;

 private:
  int unwinding_;
};
// The tie of the net (a pin's, or the free tie a pin left behind) taken off
// as above.
void TakeEcoPinTie(int32_t slot, int32_t tie);
// Whether a net of the ECO index went because the pins taken off it left it
// none; forgotten at the start of each import.
bool EcoNetLeftEmpty(int32_t index);
void ForgetEcoNetsLeftEmpty();

void SetObjectEcoIndex(Handle object, int32_t index, bool all);
void SetNetEcoIndex(NetRecord* net, int32_t index, bool all);
// The device with the index; none for a negative index.
Handle FindObjectByEcoIndex(int32_t index);
// The net with the index and its slot (*netIndex), or none.
NetRecord* FindNetByEcoIndex(int32_t index, int32_t* netIndex = nullptr);

bool DeleteNetByEcoIndex(int32_t index);
bool RenameNetByEcoIndex(int32_t index, ConstStringPtr name);
// The device with the index, selected (still on its nets); 0 when none has it.
Handle SelectComponentByEcoIndex(int32_t index);
// The device with the index (for a negative index: the device whose
// reference designator is reference) gets the new reference designator.
bool RelabelDevice(ConstStringPtr name, int32_t index, ConstStringPtr reference = nullptr);
// The device's reference-designator (name) text takes the string, keeping its
// visibility and top-left corner; a device without one that gets a name gets
// a hidden text just above and left of it. Then the name entry is set.
void SetDeviceReference(ConstStringPtr name, Handle device);
void SetDeviceName(ConstStringPtr name, Handle device);
// The pad element (kinds 1..6 and 40..48) of the device whose pin-number text
// reads the pin name: its index (from 1), 0 when there is none.
int32_t FindDevicePinElement(Handle device, ConstStringPtr pin);
// The pin tie of the net for the device's element whose point is the
// element's point or lies in its bounds; 0 none.
int32_t FindNetPinTie(const NetRecord* net, Handle device, int32_t element);

// Adds the device's pin to the net (a pin tie joined to the net by a rat
// line). True when it is there afterwards; false, logged, when the pad is on
// another net or already has a tie of its own.
bool AddPinToNet(int32_t netIndex, ConstStringPtr reference, ConstStringPtr pin);
// Takes the pin off the net (by ECO index when it is 1 or more, else by
// name), the pins it joined staying joined.
bool RemovePinFromNet(ConstStringPtr reference, ConstStringPtr pin, ConstStringPtr netName, int32_t netEcoIndex);
// Moves the pin from one net to the other; the pins it joined in the old net
// stay joined.
bool TransferPin(Handle device, ConstStringPtr pin, int32_t fromNet, int32_t toNet);
// Merges the other net into the final one without asking and joins the two
// by a link on the layer slot; false (reported) when either is missing or the
// merge fails. With a run, merges one after another into one net each
// append to it (NetMergeRun).
bool MergeNetsByName(ConstStringPtr finalName, ConstStringPtr otherName, NetMergeRun* run = nullptr);
// MergeNets without asking, then a link on the layer slot between the kept
// net's first tie and a tie of the absorbed one. The surviving net's slot,
// 0 when the merge failed.
int32_t MergeNetsJoined(int32_t keepIndex, int32_t otherIndex, NetMergeRun* run = nullptr);
// A new net of the name (flags 0, all layers, empty bounds, its generated
// number reserved); its slot, 0 without memory.
int32_t NewNamedNet(ConstStringPtr name);
