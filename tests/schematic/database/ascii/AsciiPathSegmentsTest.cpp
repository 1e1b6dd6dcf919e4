/*
 * Checks how the polylines of a net turn into wire paths: each polyline is broken into segments in
 * one array, the merge joins those lying on one line and returns the crossing points, and chaining
 * uses both to build a linked list of paths. The shared helper runs these steps in that order and
 * reduces the result to sorted strings, so the tables of expected paths depend neither on list
 * order nor on direction. The last test runs the merge alone while allocations fail and compares
 * the segment array with its contents before and after a full merge.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/testing/Testing.h"
#include "schematic/database/ascii/AsciiPathSegments.h"
#include "schematic/database/wiring/NetPaths.h"

namespace {

using Polyline = std::vector<Point>;

// Points as (h, v), the way the files write them.
Point At(int16_t h, int16_t v) { return Point{v, h}; }

std::string Describe(const Polyline& path) {
  std::string s;
  for (Point p : path) s += "[" + std::to_string(p.h) + "," + std::to_string(p.v) + "]";
  return s;
}

// The paths of the polylines after merging and chaining, each described, sorted.
std::vector<std::string> Paths(const std::vector<Polyline>& polylines, size_t* segmentsLeft = nullptr,
                               size_t* crossingCount = nullptr) {
  ElementArray segments = NewSegmentArray();
  for (const Polyline& p : polylines) {
    Handle path = NewNetPath(p);
    EXPECT_TRUE(AppendPathSegments(segments, path));
    // The path can go as soon as its segments are appended; the merge and the chaining work from
    // the array alone.
    DisposeHandle(path);
  }
  // Starts false, so a merge that never reports success fails the check below.
  bool ok = false;
  std::vector<Point> crossings = MergePathSegments(segments, &ok);
  EXPECT_TRUE(ok);
  // Counted between merging and chaining, so this is the number of merged segments, not of paths.
  if (segmentsLeft) *segmentsLeft = size_t(CountElements(segments));
  if (crossingCount) *crossingCount = crossings.size();
  Handle first = 0;
  EXPECT_TRUE(ChainPathSegments(segments, crossings, &first));
  DisposeElementArray(segments);
  std::vector<std::string> out;
  for (Handle h = first; h; h = HandleAs<NetPathHead>(h)->next) {
    // The points lie directly behind the head in the same block, and the head's count says how
    // many there are.
    const Point* points = reinterpret_cast<const Point*>(HandleData(h) + sizeof(NetPathHead));
    Polyline path(points, points + HandleAs<NetPathHead>(h)->count);
    // A path and its reverse are the same wire.
    Polyline reversed(path.rbegin(), path.rend());
    // The smaller text wins by character, not by number: "[100,50][50,50]" sorts before
    // "[50,50][100,50]" because '1' comes before '5'. Expected paths must be written in that
    // direction.
    out.push_back(std::min(Describe(path), Describe(reversed)));
  }
  DisposeNetPaths(first);
  std::sort(out.begin(), out.end());
  return out;
}

TEST(AsciiPathSegmentsTest, PathsAreMergedChainedAndCut) {
  struct Case {
    const char* what;
    std::vector<Polyline> polylines;
    std::vector<std::string> paths;
  } cases[] = {
      {"overlapping pieces of one line become one segment",
       {{At(0, 0), At(100, 0)}, {At(50, 0), At(150, 0)}},
       {"[0,0][150,0]"}},
      {"a polyline written twice, once reversed, counts once",
       {{At(0, 0), At(0, 50), At(40, 50)}, {At(40, 50), At(0, 50), At(0, 0)}},
       {"[0,0][0,50][40,50]"}},
      {"a crossing through both middles cuts both",
       {{At(0, 50), At(100, 50)}, {At(50, 0), At(50, 100)}},
       {"[0,50][50,50]", "[100,50][50,50]", "[50,0][50,50]", "[50,100][50,50]"}},
      {"a path ending on the middle of another is not cut there",
       {{At(0, 50), At(100, 50)}, {At(50, 0), At(50, 50)}},
       {"[0,50][100,50]", "[50,0][50,50]"}},
      {"a diagonal segment is a path of its own", {{At(0, 0), At(30, 30)}, {At(30, 30), At(0, 0)}}, {"[0,0][30,30]"}},
      {"an L chains into one path", {{At(0, 0), At(0, 50)}, {At(0, 50), At(70, 50)}}, {"[0,0][0,50][70,50]"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Paths(c.polylines), c.paths);
  }
}

TEST(AsciiPathSegmentsTest, ManyPiecesOfALineMergeIntoOne) {
  // 5,000 overlapping pieces along one line and their crossings with a comb
  // of verticals: one horizontal segment, cut at every tooth.
  std::vector<Polyline> polylines;
  // Each piece is 2 long and starts 1 after the one before, so neighbours overlap and the line
  // runs without a gap from 0 to 5001.
  for (int16_t i = 0; i < 5000; ++i) polylines.push_back({At(i, 10), At(int16_t(i + 2), 10)});
  // Teeth stand at 100, 1100, 2100, 3100 and 4100, each crossing the line at its own middle, v =
  // 10.
  for (int16_t h = 100; h < 5000; h += 1000) polylines.push_back({At(h, 0), At(h, 20)});
  size_t left = 0, crossings = 0;
  std::vector<std::string> paths = Paths(polylines, &left, &crossings);
  EXPECT_EQ(left, 6u);
  EXPECT_EQ(crossings, 5u);
  // Each crossing cuts the line and a tooth, adding one path for each: 6 segments and 2 * 5 cuts
  // give 16 paths.
  EXPECT_EQ(paths.size(), 6u + 2 * 5u);
}

// Whatever allocation fails, the merge either gives the whole result or says
// it ran short and leaves the segments as they were or none at all: never a
// part of the net.
TEST(AsciiPathSegmentsTest, AShortMemoryLeavesNoHalfMergedNet) {
  const std::vector<Polyline> polylines = {
      {At(0, 0), At(100, 0)}, {At(50, 0), At(150, 0)}, {At(75, -50), At(75, 50)}, {At(0, 0), At(0, 80)}};
  const auto fill = [&] {
    ElementArray segments = NewSegmentArray();
    for (const Polyline& p : polylines) {
      Handle path = NewNetPath(p);
      EXPECT_TRUE(AppendPathSegments(segments, path));
      DisposeHandle(path);
    }
    return segments;
  };
  const auto contents = [](ElementArray segments) {
    std::vector<std::string> out;
    for (int32_t i = 0; i < CountElements(segments); ++i) {
      PathSegment s{};
      GetElementData(segments, i, &s);
      out.push_back(Describe({s.a, s.b}));
    }
    return out;
  };
  ElementArray reference = fill();
  // Kept in array order and compared unsorted later, so a failed merge that only reordered the
  // segments would also be caught.
  const std::vector<std::string> before = contents(reference);
  bool ok = false;
  const std::vector<Point> crossings = MergePathSegments(reference, &ok);
  ASSERT_TRUE(ok);
  const std::vector<std::string> merged = contents(reference);
  DisposeElementArray(reference);

  bool sawShort = false;
  for (int32_t after = 0; after < 64; ++after) {
    SCOPED_TRACE(after);
    // Filled before the failing allocations begin, so only the merge is put under shortage.
    ElementArray segments = fill();
    {
      testing_platform::FailingAllocation failing(after, true);
      // Preset to true, so the merge has to clear it itself when it runs short; otherwise the run
      // is held to the full result.
      ok = true;
      const std::vector<Point> got = MergePathSegments(segments, &ok);
      if (ok) {
        EXPECT_EQ(Describe(got), Describe(crossings));
      }
    }
    const std::vector<std::string> now = contents(segments);
    if (ok) {
      EXPECT_EQ(now, merged);
    } else {
      sawShort = true;
      EXPECT_TRUE(now == before || now.empty()) << now.size() << " segments left";
    }
    DisposeElementArray(segments);
  }
  // Without at least one short run the loop would have tested only successful merges.
  EXPECT_TRUE(sawShort);
}

}  // namespace
