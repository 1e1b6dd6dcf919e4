// Links as polylines: vertex 0 is the start (point, width, layer, flags),
// vertices 1..n the corners (10 bytes each, in a handle of the application
// zone), vertex n + 1 the end. Segment k runs from vertex k - 1 to vertex k
// and is drawn with the width, layer and flags of vertex k; the start holds a
// copy of the first segment's width and layer.
//
// The operations on one link (corners, reversing, moving, layer remapping,
// straightening, cleaning), its derived values (directions, angles, bounds),
// the bounds of a net, the hit tests that find a segment, link, tie or pin
// under a point, and the move of a net with its objects.
//
// Angles are whole degrees 0..359 as PtToAngle measures them (0 towards
// smaller v, 90 towards larger h); -1000 marks a zero-length direction.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecords.h"
#include "kit/ElementArray.h"
#include "platform/core/Types.h"

constexpr int16_t kNoAngle = -1000;
// Position that appends a corner.
constexpr int16_t kAppendCorner = 32767;

// ---- Corners and vertices
// --------------------------------------------------------------- The corners
// that exist: the count, limited to what the corner list holds (0 without a
// list).
int32_t LinkCornerCount(const LinkRecord* link);
TrackCorner* LinkCorners(const LinkRecord* link);
// Vertex k: 0 the start, 1..count a corner, above count the end.
void GetLinkVertex(const LinkRecord* link, int32_t k, TrackCorner* vertex);
// Writes vertex k back (0 the start, above count the end).
void SetLinkVertex(LinkRecord* link, int32_t k, const TrackCorner& vertex);
// Inserts a corner at the 1-based position (beyond the count: appended); its
// width and layer come from its neighbour (see the rules in the source).
// False when the list cannot grow or the position is below 1.
bool SetLinkCorners(LinkRecord* link, int32_t position, Point point, bool fromPrevious);
// Removes corner k (1 <= k <= count).
void RemoveLinkCorner(LinkRecord* link, int32_t k);
// Reverses the link, every segment keeping its width, layer and flags.
void ReverseLink(LinkRecord* link);
void OffsetLink(LinkRecord* link, Point delta, bool opposite);
// Every layer through the design's paste layer-remap table.
void RemapLinkLayers(LinkRecord* link);
// Work mark set, every corner removed.
void StraightenLink(LinkRecord* link);
// The current link, or every link of every net of the current design.
void StraightenLinks(bool currentOnly);
// Clears flag bit 1; layers outside 1..32 become 32, widths above 2000 51 and
// below 1 9; then the bounds.
void ClampLinkAttributes(LinkRecord* link);

// ---- Derived values
// ---------------------------------------------------------------------
int16_t PointAngle(Point from, Point to);
int16_t LinkSegmentAngle(const LinkRecord* link, int32_t k);
void UpdateLinkAngles(LinkRecord* link);
// True when segment k (clamped) is horizontal or vertical; otherwise
// *diagonal45 tells whether it runs at 45 degrees.
bool GetLinkSegment(const LinkRecord* link, int32_t k, bool* diagonal45);
void ComputeLinkBounds(LinkRecord* link);
void ComputeNetBounds(ElementArray netStore, int32_t netIndex);
void ComputeNetBoundsOf(NetRecord* net);

// ---- Hit tests
// ---------------------------------------------------------------------------
// True when the point is covered by the segment drawn as a line of the width
// (a square pen centred on the line).
bool LineHitTest(Point from, Point to, Point point, int16_t width);
// The segment of the link under the point (0 none); see the source.
int32_t FindLinkSegmentAtPoint(const LinkRecord* link, bool tight, Point* point, TrackCorner* vertexA,
                               TrackCorner* vertexB, Point* snapPoint, int16_t* angle, bool snapEnds, bool anyLayer,
                               uint8_t* nearEnd);
// Snaps a clicked point to an end of the segment A-B when it lies close to it.
void SnapToSegmentEnd(Point clicked, Point* snapPoint, uint8_t* nearEnd, const TrackCorner& a, const TrackCorner& b);
// The first link of the current design under the point: its index (0 none),
// its record and net.
int32_t FindLinkAtPoint(Point* point, bool tight, int32_t* segment, bool snapEnds, LinkRecord** link, NetRecord** net);
// The segment walk without layer conditions and without SnapToSegmentEnd.
int32_t LinkSegmentNearPoint(const LinkRecord* link, bool tight, Point* point, TrackCorner* vertexA,
                             TrackCorner* vertexB, Point* snapPoint, int16_t* angle, bool snapEnds, uint8_t* nearEnd);
// The first link of one net near the point.
bool FindNetLinkNearPoint(Point* point, const NetRecord* net, int32_t* segment, int32_t* link);
// A tie near the point (or touching the area when one is given) in every net
// of the current design, or in startNet only; see the source.
int32_t FindTieNearPoint(Point* point, bool exact, bool checkLayer, int32_t kindFilter, int32_t elementIndex,
                         const Rect* area, TieRecord** tie, int32_t* netIndex, int32_t startNet);
// A pin of a placed object under the point; see the source.
bool FindPinAtPoint(Point* point, bool exact, int16_t* angle, int32_t* elementIndex, int32_t* netIndex,
                    int32_t* tieIndex, Rect* elementBounds, Handle* object, int16_t layerFilter);
bool FindNetPinAtPoint(const NetRecord* net, Point* point, DesignElement* element, int32_t* elementIndex,
                       Rect* elementBounds, Handle* object);
