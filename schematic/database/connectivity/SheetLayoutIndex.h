// Where the components and nets of a sheet lie, for the wire tool's point
// lookups, which run once or more per click and would otherwise walk every
// component and net of the sheet: a grid whose cells hold the components whose
// pin-search area (extent grown by 72: ComponentExtent in
// records/SheetElements.h, the bounds, or the pins of a part drawn by its pins
// alone, which move only along with a write of its bounds) and the nets whose
// bounds reach into the cell, each kept in list order. A lookup takes the
// candidates of the point's cell and tests each as the plain walk does, live,
// so the answer is the plain walk's first match.
//
//   std::vector<SheetNet*> nets;
//   SheetNetsNear(sheet, point, &nets);   // in list order
//   for (SheetNet* net : nets) ...        // test the bounds and nodes as the walk does
//
// It also keeps, once asked, how many of the sheet's nets carry each
// automatic number in their names, for the naming of a new net, and the nets
// by name, for a reader that continues a net named again (and by name in any
// case, for the engineering-change steps, which look nets up by name as they
// change them).
//
// One sheet is indexed at a time. The index is built afresh at a lookup when
// the sheet is another or gSheetLayoutCount moved since (records/SheetRecords.h:
// every write of a list link or of a component's or net's bounds, or a net's
// name, and every free of a component, net or sheet record moves it). The net
// list's own routines and the nets' setters tell the index what they changed,
// so that the wiring of a sheet, which changes nets at every click, keeps the
// index instead of rebuilding it. The index is current only while the count
// stands where the index last left it: then every pointer it holds is live.
#pragma once

#include <string>
#include <vector>

#include "schematic/database/connectivity/SheetNets.h"
#include "schematic/database/records/SheetRecords.h"

// The components whose search area, and the nets whose bounds, may hold the
// point, in list order (a superset: the caller tests each).
void SheetComponentsNear(const SheetRecord* sheet, Point p, std::vector<SheetComponent*>* out);
void SheetNetsNear(const SheetRecord* sheet, Point p, std::vector<SheetNet*>* out);
// The same for every point of a rectangle (right and bottom edges left out,
// as in the records' bounds), each once.
void SheetComponentsMeeting(const SheetRecord* sheet, const Rect& area, std::vector<SheetComponent*>* out);
void SheetNetsMeeting(const SheetRecord* sheet, const Rect& area, std::vector<SheetNet*>* out);

// How the index sees a change of the net list or of a net that is about to be
// made: taken before the first write, handed to the matching After call.
enum class NetLayoutChange : uint8_t {
  kRebuild,     // the index is stale already, or the change is none it can take in
  kUnaffected,  // the change cannot reach the indexed sheet's list
  kIndexed,     // the change is to the indexed sheet's list or one of its nets
};
// An append, prepend or unlink of net on the list at first; neighbour is the
// net whose link the change writes (the list's tail for an append, its head
// for a prepend, the net before for an unlink).
NetLayoutChange NetListChangeBefore(const SheetNet* net, const SheetNet* neighbour, const NetLink* first);
void NetAppendedAfter(NetLayoutChange change, SheetNet* net);
void NetPrependedAfter(NetLayoutChange change, SheetNet* net);
void NetUnlinkedAfter(NetLayoutChange change, SheetNet* net);
// A change of one net's bounds or name, or the net freed.
NetLayoutChange NetChangeBefore(const SheetNet* net);
void NetChangedAfter(NetLayoutChange change, SheetNet* net);
void NetFreedAfter(NetLayoutChange change);

// The net before net in the list at first when the index knows it (none for
// the first net, or when the index cannot tell: the caller checks the answer).
SheetNet* IndexedNetPredecessor(const SheetNet* net, const NetLink* first);

// Sets the bit n - 1 of the set for each automatic number n that a net of the
// sheet carries in its name (as CollectSheetNetNumbers does, from the index).
void SetSheetAutoNetNumbers(const SheetRecord* sheet, Handle set);
// The lowest automatic number that no net of the sheet carries (nor, while
// numbers are handed in below for the sheet, any of those).
int32_t LowestFreeSheetAutoNetNumber(const SheetRecord* sheet);
// Numbers taken beside the sheet's own, which its lowest free number skips
// as well: those the nets of a project's other sheets carry, gathered once
// for a run of names on the sheet (texts/SheetTexts.h, ProjectNetNumbers),
// bit n - 1 for number n. The set stays the caller's, unchanged until it is
// handed back with none (0), which the caller does before it goes.
void SetSheetAutoNetNumbersBeside(const SheetRecord* sheet, Handle numbers);

// The first net of the sheet's list whose name (as GetSheetNetName reads
// it) is name; none when no net has it.
SheetNet* FirstSheetNetNamed(const SheetRecord* sheet, const std::string& name);
// The same with the names compared upper-cased (UpperAscii): upperName is
// upper case already.
SheetNet* FirstSheetNetNamedAnyCase(const SheetRecord* sheet, const std::string& upperName);

// The index of a sheet that goes is given up at once, with every block it
// held, rather than kept until another sheet is indexed: a pass that reads the
// next sheet then meets a heap without them.
void ForgetSheetLayout(const SheetRecord* sheet);

// How many times the index was built (for the tests and benchmarks that check
// that wiring keeps it).
uint64_t SheetLayoutIndexBuilds();
