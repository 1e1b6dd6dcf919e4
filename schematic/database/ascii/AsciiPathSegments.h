// The PATH polylines of an ASCII net turned into paths for the net builder:
// every PATH is cut into segments (AppendPathSegments), the segments of the
// whole net are merged where they overlap, duplicates dropped, and crossings
// of a horizontal and a vertical segment through both middles collected;
// the merged segments are then chained into paths, which are cut at the
// crossings so that the wires built from them meet there.
//
//   ElementArray segments = NewSegmentArray();
//   AppendPathSegments(segments, path);               // per PATH record
//   std::vector<Point> crossings = MergePathSegments(segments);
//   Handle paths = 0;
//   if (!ChainPathSegments(segments, crossings, &paths)) ...  // memory ran short
//   BuildNetFromPaths(paths, &net);
//   DisposeNetPaths(paths);
//
// Merging groups the segments by their line, so a net of many segments costs
// about n log n rather than a comparison of every pair.
#pragma once

#include <vector>

#include "kit/ElementArray.h"
#include "platform/core/Memory.h"
#include "platform/draw/Geometry.h"

// A segment as the array holds it: two points.
struct PathSegment {
  Point a, b;
};
static_assert(sizeof(PathSegment) == 8);

// Merges the segments in place (untouched segments keep their order, merged
// ones follow); the crossing points, sorted and unique. Empty and false in
// *ok when memory ran short: the array is then left as it was, or empty when
// the short came while writing the result back (the caller drops the net).
std::vector<Point> MergePathSegments(ElementArray segments, bool* ok = nullptr);
// The paths of the segments, the newest first, in *first; false when memory
// ran short or (*tooLong set then) a path chained more points than a path
// holds (kMaxNetPathPoints); no path is left behind then.
bool ChainPathSegments(ElementArray segments, const std::vector<Point>& crossings, Handle* first,
                       bool* tooLong = nullptr);
