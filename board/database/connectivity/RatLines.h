// Rat lines: the straight links of a net, marked with the work mark on the
// rats-nest layer, that show the connections still to be routed. Rebuilding
// throws a net's rat lines away and lays new ones so that, together with the
// traces already drawn, every pin of the net is reached with the least total
// rat-line length (a minimum spanning tree in the Manhattan metric over the
// groups of pins that traces already join).
//
//   ReconnectRatLines(design->netStore, netIndex, gRatsNestLayer);  // one net
//   ReconnectRatLines(design->netStore, 0, layer);                  // every net
//
// Ties between groups are broken as a user reading the pin list would expect:
// among equally short candidates the line from the earliest pin already
// reached to the earliest pin not yet reached is laid, so rebuilding the same
// net always gives the same lines. New rat lines take the width of the
// defaults' "Default Trace Width" (gDatabaseHooks.connectivity.ratLineWidth, installed by the shell).
//
// The lower-level steps are public so that tests and the net-list import can
// run them one by one on a context.
#pragma once

#include <cstdint>

#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignRecords.h"
#include "kit/ElementArray.h"
#include "platform/core/Types.h"

// One pin of the net being reconnected.
struct RatPin {
  Point point;
  int32_t element;  // the pad's element number in its object (from 1)
  Handle object;
  int32_t group;  // 0: joined to nothing yet
  int32_t tie;    // the pin tie it was listed from (0 when added by hand)
};

// One connection: a link already in the net, or a rat line chosen to be laid.
struct RatConnection {
  Point from;
  Point to;
  int32_t length;  // |dh| + |dv|
  int32_t fromElement;
  Handle fromObject;
  int32_t toElement;
  Handle toObject;
};

// What one rebuild of one net works on. The two lists are relocatable blocks
// that grow as entries are appended.
struct RatContext {
  ElementArray netStore;
  int32_t netIndex;
  Handle pins;  // RatPin entries
  int32_t pinCount;
  int32_t pinCapacity;
  Handle connections;  // RatConnection entries
  int32_t connectionCount;
  int32_t connectionCapacity;
  int32_t chosenFrom;  // the first connection chosen by ComputeRatLines
  int16_t ratsLayer;
  int32_t joinedByTraces;  // pins already joined to an earlier pin by copper
};

// Rebuilds the rat lines of one net (index 1 or more) or of every net (0 or
// less) on the layer.
void ReconnectRatLines(ElementArray netStore, int32_t netIndex, int16_t ratsLayer);

// Whether the net's links leave some of its pins of parts apart: a pin that
// nothing joins, or groups of pins that no link joins to one another (a
// file whose net holds pins and no traces or rat lines). One walk of the
// net's ties and links.
bool NetPinsApart(const NetRecord* net);
// Joins the pins of the net that its links leave apart by rat lines, chosen
// as ReconnectRatLines chooses them; the links it has stay as they are, and a
// net whose pins are all joined is left alone. True when lines were laid.
bool JoinNetPinsApart(ElementArray netStore, int32_t netIndex, int16_t ratsLayer);

// One rat line between two ties of the net that no link joins yet, of the
// defaults' width on the layer: its index, 0 when it cannot be made.
int32_t LayRatLine(ElementArray netStore, int32_t netIndex, int32_t tieA, int32_t tieB, int16_t ratsLayer);

// ---- The steps ----------------------------------------------------------------------
// Allocates the two lists (room for two entries each); false when out of
// memory. DisposeRatContext frees them.
bool InitRatContext(RatContext* context, ElementArray netStore, int32_t netIndex, int16_t ratsLayer);
void DisposeRatContext(RatContext* context);
// Empties both lists for the next net.
void ClearRatContext(RatContext* context, int32_t netIndex);
// Appends a pin unless the same point, element and object are listed; false
// when the list cannot grow.
bool AddPinToList(Point point, int32_t element, Handle object, RatContext* context);
// Appends the link's ends, the pins at its ends (from pin ties) and its
// length; false when the list cannot grow.
bool AddConnectionToList(const LinkRecord* link, RatContext* context);
// Gives the listed pin the group; false when it is not listed.
bool SetPinGroup(Point point, int32_t element, Handle object, int32_t group, RatContext* context);
// Every pin of the old group (every pin with all set) takes the new group.
void SetPinGroups(int32_t oldGroup, int32_t newGroup, bool all, RatContext* context);
// Gives every pin the group of the copper it is joined to; the number of
// pins joined to an earlier pin of the list.
int32_t GroupPinsByTraces(RatContext* context);
// The largest group number plus one; true when some pin is in group 1.
bool FindFreeGroupNumber(const RatContext* context, int32_t* number);
// Appends the rat lines to lay to the connection list (from chosenFrom on);
// true when there is at least one.
bool ComputeRatLines(RatContext* context);
// Lays the chosen rat lines as links of the net.
void InstallRatLines(RatContext* context);

RatPin* RatPins(const RatContext* context);
RatConnection* RatConnections(const RatContext* context);
