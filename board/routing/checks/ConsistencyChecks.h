// Checks that other operations run before they trust the design's lists:
// the net store sorted by name in natural order with duplicate names
// reported, the object list sorted by reference designator with duplicate
// references reported, and nets without connections reported as damaged.
//
//   if (!CheckDuplicateNetNames(design)) return;   // the user was told
//   SortDevicesByReference(design);
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "kit/ElementArray.h"

inline constexpr const char kDuplicateNetsMessage[] =
    "Different nets with the same Name were detected! Please rename one of the duplicates.";
inline constexpr const char kDuplicateReferencesMessage[] =
    "Duplicate reference designator labels were detected! Please eliminate the duplicates.";
inline constexpr const char kTooManyPartsMessage[] = "Unable to sort parts. You Have more than 5000 devices";
inline constexpr const char kSortMemoryMessage[] = "Unable to sort parts. Do you have enough memory left?";
constexpr int32_t kMaxSortedParts = 5000;

// Sorts the nets of the current design's store by natural key of their names
// (equal names keep their order); every net then has its slot as its own
// index, and the pads, the current net and the net-name texts that named a
// net by its old index name its new one. With report, the first name equal to
// the one before it is logged ("Duplicate Net Name: " + name) and the user
// told; false then.
bool SortNetStore(ElementArray netStore, bool report);
bool CheckDuplicateNetNames(DesignRecord* design);
// Sorts the object list by natural key of the reference designators (among
// equal keys the object that came later comes first). More than 5000
// objects, or no memory for the sort, are told and give false. With report
// every device whose reference equals the one before it (except "??" and
// "wDrawing") is reported with its top-left corner, and false is given
// after the message.
bool SortObjectList(Handle* head, Handle* tail, bool report);
bool SortDevicesByReference(DesignRecord* design);
// How a net of one pin without a trace or rat line counts: as lacking its
// connections (a net list that names a net of one pin is told so), or as
// complete (it has nothing to join; a deletion of parts leaves such nets,
// which keep their pins, and an engineering change that finds one on the
// board has nothing to say of it).
enum class OnePinNets { kLacking, kComplete };
// Whether the net lacks its connections: it has no trace or rat line (and,
// with one pin counted complete, two pins or more, or none at all).
bool NetLacksConnections(const NetRecord* net, OnePinNets onePin);
// Reports every net of the current design that lacks its connections
// ("The net -> <name> <- is damaged or incomplete. We advise you to delete
// it."); true when any was reported.
bool CheckDamagedNet(OnePinNets onePin = OnePinNets::kLacking);
// The design's reference designator of an object, or its name entries'
// text, as a string.
std::string ObjectReference(DesignRecord* design, Handle object);
// Points the exports' sorting hooks at the checks above.
void InstallConsistencyChecks();
