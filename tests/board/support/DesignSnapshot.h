// A text picture of a whole design that does not depend on record slots or
// list order: devices by reference with their datum, elements (kind, layer,
// point, the net of a pad), texts, and nets with their ties and traces. Two
// designs that hold the same things in the same places give the same text;
// with an offset every point is read relative to it.
//
//   EXPECT_EQ(design_snapshot::Snapshot(after), design_snapshot::Snapshot(before));
#pragma once

#include <algorithm>
#include <string>
#include <vector>

#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/TextRecord.h"
#include "tests/board/support/ConnectivityCheck.h"
#include "tests/board/support/TestPoints.h"

namespace design_snapshot {

using connectivity_check::P;

using ::Pt;

inline std::string Name(const unsigned char* s) { return std::string(reinterpret_cast<const char*>(s + 1), s[0]); }

inline std::string Snapshot(DesignRecord* g, Point offset = Pt(0, 0)) {
  auto at = [&](Point p) { return P(Pt(p.v - offset.v, p.h - offset.h)); };
  std::vector<std::string> items;
  for (Handle h = g->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    auto* o = HandleAs<DesignObject>(h);
    Str255 ref;
    GetNameEntryPString(o->refDes, g->labelPool, ref);
    std::string s = "object " + Name(ref) + " @" + at(o->datum) + ":";
    for (int32_t e = 1; e <= o->elementCount; ++e) {
      const DesignElement* el = ObjectElement(h, e);
      NetRecord* net = el->net > 0 ? GetNet(g->netStore, el->net) : nullptr;
      s += " k" + std::to_string(el->kind) + "/L" + std::to_string(el->layer) + "@" + at(el->point) +
           (net ? "=" + Name(net->name) : "");
    }
    items.push_back(s);
  }
  for (TextRecord* t = g->textListHead; t; t = t->next) {
    Str255 text;
    GetTextString(t, g->labelPool, text);
    items.push_back("text " + Name(text) + " type " + std::to_string(t->stored.pinNode) + " @" +
                    at(Pt(t->stored.bounds.top, t->stored.bounds.left)));
  }
  int32_t n = 0;
  void* p = nullptr;
  while (g->netStore && NextUsedElement(g->netStore, &n, &p)) {
    auto* net = static_cast<NetRecord*>(p);
    std::vector<std::string> parts;
    int32_t t = 0;
    void* q = nullptr;
    while (NextUsedElement(net->ties, &t, &q)) {
      auto* tie = static_cast<TieRecord*>(q);
      parts.push_back("tie " + std::to_string(tie->kind) + "@" + at(tie->point));
    }
    int32_t l = 0;
    while (NextUsedElement(net->links, &l, &q)) {
      auto* link = static_cast<LinkRecord*>(q);
      std::string path;
      for (int32_t k = 0; k <= LinkCornerCount(link) + 1; ++k) {
        TrackCorner v;
        GetLinkVertex(link, k, &v);
        path += " " + at(v.point);
      }
      parts.push_back("link" + path);
    }
    std::sort(parts.begin(), parts.end());
    std::string s = "net " + Name(net->name) + ":";
    for (auto& part : parts) s += " [" + part + "]";
    items.push_back(s);
  }
  std::sort(items.begin(), items.end());
  std::string out;
  for (auto& i : items) out += i + "\n";
  return out;
}

}  // namespace design_snapshot
