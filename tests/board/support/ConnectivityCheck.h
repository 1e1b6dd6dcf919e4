// Whether a design's connectivity is sound after an edit: every trace end on
// a tie lies on that tie's point, every pin tie lies on its pad's point and
// the pad names the tie back, and the net check (CheckAllNets) finds nothing
// to change or to report; and whether every numbered trace's number is taken
// in the design's link-number pool and held by no other trace.
//
//   EXPECT_EQ(ConnectivityProblems(design), "");
//   EXPECT_EQ(TraceNumbers(design).Problems(), "");
//   EXPECT_EQ(ConnectivityProblems(design, kPinsKept), "");  // after a deletion of parts
//   EXPECT_EQ(JoinedNets(design).at("MID"), "R1.2 U1.3 joined (1 rat, 0 trace, 0 via)");
//
// After a deletion of parts the nets keep every pin left in them, so a net
// may hold one pin, or a pin joined to nothing: kPinsKept runs the net check
// as the deletion does (NetPinsKept), which leaves those alone.
//
// The design must be gCurrentDesign (the net check works on the current design).
#pragma once

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetCheck.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/ShellHooks.h"
#include "kit/BitStrings.h"
#include "kit/StringPool.h"
#include "platform/core/BitArrays.h"

namespace connectivity_check {

inline std::string P(Point p) { return std::to_string(p.v) + "," + std::to_string(p.h); }

// A link's vertices from its start to its end, "v,h" each.
inline std::string LinkPath(const LinkRecord* link) {
  if (!link) return "no link";
  std::string out;
  for (int32_t k = 0; k <= LinkCornerCount(link) + 1; ++k) {
    TrackCorner v;
    GetLinkVertex(link, k, &v);
    out += (k ? " " : "") + P(v.point);
  }
  return out;
}

// Every net with its ties (kind and point) and its links (their vertices,
// read from the end that gives the smaller text: the check may turn a link
// round), in slot order.
inline std::string NetSnapshot(DesignRecord* design) {
  std::string out;
  int32_t n = 0;
  void* p = nullptr;
  while (design->netStore && NextUsedElement(design->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    out += "net " + std::string(reinterpret_cast<char*>(net->name + 1), net->name[0]) + ":";
    int32_t t = 0;
    void* q = nullptr;
    while (net->ties && NextUsedElement(net->ties, &t, &q)) {
      const auto* tie = static_cast<const TieRecord*>(q);
      out += " t" + std::to_string(t) + "/" + std::to_string(tie->kind) + "@" + P(tie->point);
    }
    int32_t l = 0;
    while (net->links && NextUsedElement(net->links, &l, &q)) {
      const auto* link = static_cast<const LinkRecord*>(q);
      std::vector<std::string> vertices;
      for (int32_t k = 0; k <= LinkCornerCount(link) + 1; ++k) {
        TrackCorner v;
        GetLinkVertex(link, k, &v);
        vertices.push_back(P(v.point));
      }
      std::vector<std::string> reversed(vertices.rbegin(), vertices.rend());
      if (reversed < vertices) vertices = reversed;
      out += " l" + std::to_string(l) + "[";
      for (size_t k = 0; k < vertices.size(); ++k) out += (k ? " " : "") + vertices[k];
      out += "]";
    }
    out += "\n";
  }
  return out;
}

enum PinRule { kPinsChecked, kPinsKept };

// "" when sound, else what is wrong.
inline std::string ConnectivityProblems(DesignRecord* design, PinRule pins = kPinsChecked) {
  std::string problems;
  int32_t n = 0;
  void* p = nullptr;
  while (design->netStore && NextUsedElement(design->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    int32_t t = 0;
    void* q = nullptr;
    while (net->ties && NextUsedElement(net->ties, &t, &q)) {
      const auto* tie = static_cast<const TieRecord*>(q);
      if (tie->kind != kTiePin) continue;
      const DesignElement* pad = ObjectElement(Handle(tie->object), int32_t(tie->element));
      if (!pad) {
        problems += "pin tie " + std::to_string(t) + " of net " + std::to_string(n) + " has no pad\n";
      } else if (pad->point.h != tie->point.h || pad->point.v != tie->point.v || pad->net != n || pad->tie != t) {
        problems += "pin tie " + std::to_string(t) + " at " + P(tie->point) + ", its pad at " + P(pad->point) + "\n";
      }
    }
    int32_t l = 0;
    while (net->links && NextUsedElement(net->links, &l, &q)) {
      const auto* link = static_cast<const LinkRecord*>(q);
      const TieRecord* a = link->startTie ? GetNetTie(int32_t(link->startTie), net) : nullptr;
      const TieRecord* b = link->endTie ? GetNetTie(int32_t(link->endTie), net) : nullptr;
      if (a && (a->point.h != link->startPoint.h || a->point.v != link->startPoint.v))
        problems +=
            "link " + std::to_string(l) + " starts at " + P(link->startPoint) + ", its tie is at " + P(a->point) + "\n";
      if (b && (b->point.h != link->endPoint.h || b->point.v != link->endPoint.v))
        problems +=
            "link " + std::to_string(l) + " ends at " + P(link->endPoint) + ", its tie is at " + P(b->point) + "\n";
    }
  }
  const std::string before = NetSnapshot(design);
  const size_t logged = DefaultHookLogEntries().size();
  if (pins == kPinsKept) {
    NetPinsKept kept;
    CheckAllNets();
  } else {
    CheckAllNets();
  }
  const std::string after = NetSnapshot(design);
  if (after != before) problems += "the net check changed the nets:\n" + before + "->\n" + after;
  for (size_t i = logged; i < DefaultHookLogEntries().size(); ++i)
    if (DefaultHookLogEntries()[i] != "Doing extensive all net Check and Cleanup...")
      problems += "the net check logged: " + DefaultHookLogEntries()[i] + "\n";
  return problems;
}

// A device's reference designator ("" for none).
inline std::string ReferenceOf(DesignRecord* g, Handle device) {
  if (!device) return "";
  Str255 s;
  GetNameEntryPString(HandleAs<DesignObject>(device)->refDes, g->labelPool, s);
  return std::string(reinterpret_cast<const char*>(s + 1), s[0]);
}

// Net name -> "C1.1 R2.1 joined (1 rat, 2 trace, 1 via)": its pins sorted,
// for two pins or more whether its links join them all ("joined") or leave
// some apart ("apart"), and its rat lines, traces and free ties.
inline std::map<std::string, std::string> JoinedNets(DesignRecord* g) {
  std::map<std::string, std::string> out;
  int32_t n = 0;
  void* p = nullptr;
  while (NextUsedElement(g->netStore, &n, &p)) {
    const auto* net = static_cast<const NetRecord*>(p);
    int32_t most = 0;
    for (int32_t t = 0; NextUsedElement(net->ties, &t, nullptr);) most = t;
    std::vector<int32_t> parent(size_t(most) + 1);
    for (size_t k = 0; k < parent.size(); ++k) parent[k] = int32_t(k);
    auto root = [&](int32_t x) {
      while (parent[size_t(x)] != x) x = parent[size_t(x)];
      return x;
    };
    int rats = 0, traces = 0, vias = 0;
    int32_t l = 0;
    void* q = nullptr;
    while (net->links && NextUsedElement(net->links, &l, &q)) {
      const auto* link = static_cast<const LinkRecord*>(q);
      ++(LinkWorkMarked(link) ? rats : traces);
      const int32_t a = int32_t(link->startTie), b = int32_t(link->endTie);
      if (a > 0 && b > 0 && a <= most && b <= most) parent[size_t(root(a))] = root(b);
    }
    std::vector<std::string> pins;
    std::vector<int32_t> roots;
    int32_t t = 0;
    while (net->ties && NextUsedElement(net->ties, &t, &q)) {
      const auto* tie = static_cast<const TieRecord*>(q);
      if (tie->kind != kTiePin) {
        ++vias;
        continue;
      }
      const DesignElement* e = ObjectElement(Handle(tie->object), int32_t(tie->element));
      pins.push_back(ReferenceOf(g, Handle(tie->object)) + "." + std::to_string(e ? e->pinIndex : 0));
      roots.push_back(root(t));
    }
    std::sort(pins.begin(), pins.end());
    std::string text;
    for (const std::string& pin : pins) text += (text.empty() ? "" : " ") + pin;
    if (pins.size() > 1)
      text +=
          std::all_of(roots.begin(), roots.end(), [&](int32_t r) { return r == roots.front(); }) ? " joined" : " apart";
    text +=
        " (" + std::to_string(rats) + " rat, " + std::to_string(traces) + " trace, " + std::to_string(vias) + " via)";
    out[std::string(reinterpret_cast<const char*>(net->name + 1), net->name[0])] = text;
  }
  return out;
}

// The numbered traces of a design, those whose number the design's pool holds
// free, and the numbers that two traces or more hold.
struct TraceNumbers {
  int32_t numbered = 0, free = 0, shared = 0;
  explicit TraceNumbers(DesignRecord* design) {
    std::map<int32_t, int32_t> holders;
    int32_t n = 0;
    void* p = nullptr;
    while (NextUsedElement(design->netStore, &n, &p)) {
      int32_t l = 0;
      void* q = nullptr;
      while (NextUsedElement(static_cast<const NetRecord*>(p)->links, &l, &q)) {
        const auto* link = static_cast<const LinkRecord*>(q);
        if (BitTst(link->flags, kLinkUnnumberedBit) || link->reference < 1) continue;
        ++numbered;
        ++holders[link->reference];
        if (!BitArrayTest(design->linkNumberPool, link->reference - 1)) ++free;
      }
    }
    for (const auto& [number, count] : holders) shared += count > 1;
  }
  // "" when every number is taken and held once.
  std::string Problems() const {
    if (free == 0 && shared == 0) return "";
    return std::to_string(free) + " of " + std::to_string(numbered) + " numbered traces free in the pool, " +
           std::to_string(shared) + " numbers held twice";
  }
};

}  // namespace connectivity_check
