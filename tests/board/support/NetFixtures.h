// Small boards built in code for the tests of the connectivity engine (and of
// anything that works on nets): a design record made current with an empty
// net store, its number pools and label pool, all layers visible and layer 2
// current; nets, vias, placed pins and links are added in a line each.
//
//   TestBoard board;
//   int32_t gnd = board.AddNet("GND");
//   int32_t a = board.AddPin(gnd, Pt(0, 0));          // a device with one pad
//   int32_t v = board.AddVia(gnd, Pt(0, 100));
//   int32_t l = board.AddTrace(gnd, a, v, 2, 10, {Pt(0, 50)});  // layer 2,
//   width 10 CheckNet(...);
//
// Points are written Pt(v, h), as QuickDraw stores them. Records are reached
// by index through Net(), Tie() and Link(); pointers are good until the next
// record is added to the same store. Everything is freed when the board goes,
// and the previous current design comes back.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "board/database/connectivity/ConnectivityHooks.h"
#include "board/database/connectivity/ConnectivityState.h"
#include "board/database/connectivity/LinkGeometry.h"
#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignRunState.h"
#include "board/database/records/ShellHooks.h"
#include "kit/ElementArray.h"
#include "kit/StringPool.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"
#include "tests/board/support/TestPoints.h"

class TestBoard {
 public:
  TestBoard() : record_(new DesignRecord()) {
    std::memset(record_.get(), 0, sizeof(DesignRecord));
    DesignRecord* d = record_.get();
    d->netStore = NewElementArray(nullptr, kNetRecordSize, 0, 0);
    NetRecord* dummy = NewNet(d->netStore);  // slot 0
    (void)dummy;
    d->netNumberPool = BitArrayNew(128);
    d->linkNumberPool = BitArrayNew(128);
    d->objectNumberPool = BitArrayNew(128);
    d->labelPool = NewStringPool(nullptr, 1024);
    std::memset(d->visibleLayers, 0xFF, 4);
    d->storedSize = kStoredDesignSize;
    d->fileVersion = kDesignFileVersion;
    DrawFields(d)->currentLayer = 2;
    ToolState(d)->traceWidth = 10;
    ToolState(d)->standardPattern = 1;  // black
    const uint8_t selection[8] = {0xEE, 0xDD, 0xBB, 0x77, 0xEE, 0xDD, 0xBB, 0x77};
    std::memcpy(d->selectionPattern, selection, 8);
    for (int s = 0; s < kViaStackCount; ++s) d->viaStackRects[s] = Rect{-20, -20, 20, 20};
    previous_ = gCurrentDesign;
    gCurrentDesign = d;
    ResetShellHooks();
    ResetConnectivityHooks();
    // The program-wide values the engine reads, as at start-up.
    gRatsNestLayer = 20;
    gClickMessageFlag = 0;
    gZoomScale = 10;
    gPrinting = 0;
    gStandardPatternIndex = 1;  // black
    gAllLayersMode = 0;
    gTrackedLink = gEditedLink = 0;
    gEditedLinkPending = 0;
    gConnectNet = 0;
    gReconnecting = 0;
  }

  ~TestBoard() {
    DesignRecord* d = record_.get();
    int32_t index = 0;
    void* p = nullptr;
    while (d->netStore && NextUsedElement(d->netStore, &index, &p)) {
      auto* net = static_cast<NetRecord*>(p);
      DeleteNet(d->netStore, &net, true);
    }
    if (NetRecord* dummy = static_cast<NetRecord*>(ElementPointer(d->netStore, 0))) {
      DisposeElementArray(dummy->ties);
      DisposeElementArray(dummy->links);
    }
    DisposeElementArray(d->netStore);
    for (Handle h = d->objectListHead; IsValidHandle(h);) {
      Handle next = HandleAs<DesignObject>(h)->next;
      DisposeHandle(HandleAs<DesignObject>(h)->elements);
      DisposeHandle(h);
      h = next;
    }
    DisposeHandle(d->netNumberPool);
    DisposeHandle(d->linkNumberPool);
    DisposeHandle(d->objectNumberPool);
    DisposeStringPool(d->labelPool);
    gCurrentDesign = previous_;
    ResetShellHooks();
    ResetConnectivityHooks();
  }

  TestBoard(const TestBoard&) = delete;
  TestBoard& operator=(const TestBoard&) = delete;

  DesignRecord* Design() { return record_.get(); }
  ElementArray Store() { return record_->netStore; }

  // ---- Building
  // --------------------------------------------------------------------
  int32_t AddNet(const char* name) {
    NetRecord* net = NewNet(Store());
    EXPECT_NE(net, nullptr);
    StringToPStr(name, net->name);
    ReserveNetNumber(net);
    return int32_t(net->ownIndex);
  }

  // A via (kind 4) at the point.
  int32_t AddVia(int32_t net, Point p, int16_t stack = 0) {
    int32_t tie = NewNetTie(Net(net), p);
    Tie(net, tie)->viaStack = stack;
    Refresh(net);
    return tie;
  }

  // A placed device with one round pad (kind 1) at the point on the layer,
  // and its pin tie in the net (0: only the device); *object gets the device.
  int32_t AddPin(int32_t net, Point p, int16_t layer = 2, Handle* object = nullptr, int16_t padWidth = 20) {
    Handle h = AddDevice({p}, layer, padWidth);
    if (object) *object = h;
    return net ? ConnectPin(net, h, 1) : 0;
  }

  // A device with one pad per point.
  Handle AddDevice(std::initializer_list<Point> pads, int16_t layer = 2, int16_t padWidth = 20) {
    Handle h = NewObjectHeader(&record_->objectListHead, &record_->objectListTail);
    EXPECT_NE(h, 0u);
    auto* o = HandleAs<DesignObject>(h);
    o->number = ++objects_;
    Rect all = kEmptyBounds;
    int16_t pin = 0;
    for (Point p : pads) {
      DesignElement e;
      int16_t half = int16_t(padWidth / 2);
      Rect r{int16_t(p.v - half), int16_t(p.h - half), int16_t(p.v + half), int16_t(p.h + half)};
      SetElement(&e, padWidth, 0, 0, 0, ++pin, 0, kRoundPadKind, layer, p, r);
      AppendElement(h, &e);
      all.top = std::min(all.top, r.top);
      all.left = std::min(all.left, r.left);
      all.bottom = std::max(all.bottom, r.bottom);
      all.right = std::max(all.right, r.right);
    }
    HandleAs<DesignObject>(h)->bounds = all;
    return h;
  }

  // A pin tie in the net for element k of the device, pointed at both ways.
  int32_t ConnectPin(int32_t net, Handle object, int32_t element) {
    DesignElement* e = ObjectElement(object, element);
    int32_t tie = NewNetTie(Net(net), e->point);
    TieRecord* t = Tie(net, tie);
    t->kind = kTiePin;
    t->object = object;
    t->element = uint32_t(element);
    e = ObjectElement(object, element);
    e->net = net;
    e->tie = tie;
    Refresh(net);
    return tie;
  }

  // A link from tie a to tie b (0 for a free end at the given point) on the
  // layer with the width, through the corners (each on the same layer and
  // width unless set afterwards). Bounds and angles are computed; the tie
  // layer sets and counts are brought up to date.
  int32_t AddTrace(int32_t net, int32_t a, int32_t b, int16_t layer = 2, int16_t width = 10,
                   std::vector<Point> corners = {}, Point freeStart = Pt(0, 0), Point freeEnd = Pt(0, 0)) {
    NetRecord* n = Net(net);
    LinkRecord* link = InitLinkRecord(n->links);
    EXPECT_NE(link, nullptr);
    int32_t index = int32_t(link->ownIndex);
    link->reference = TakeLinkNumber();
    link->startTie = uint32_t(a);
    link->endTie = uint32_t(b);
    link->startPoint = a ? Tie(net, a)->point : freeStart;
    link = Link(net, index);
    link->endPoint = b ? Tie(net, b)->point : freeEnd;
    link->start = TrackEnd{width, layer, 0};
    link->end = TrackEnd{width, layer, 0};
    for (Point c : corners) SetLinkCorners(link, kAppendCorner, c, false);
    ComputeLinkBounds(link);
    UpdateLinkAngles(link);
    Refresh(net);
    return index;
  }

  // Corner k's layer and width (1-based), the start copied when k is 1.
  void SetCorner(int32_t net, int32_t link, int32_t k, int16_t layer, int16_t width) {
    LinkRecord* l = Link(net, link);
    TrackCorner* c = LinkCorners(l);
    c[k - 1].track.layer = layer;
    c[k - 1].track.width = width;
    if (k == 1) {
      l->start.layer = layer;
      l->start.width = width;
    }
  }

  // Connection counts, layer sets and bounds of the net.
  void Refresh(int32_t net) {
    ComputeNetLayers(Net(net));
    ComputeNetBoundsOf(Net(net));
  }

  // ---- Reading
  // -----------------------------------------------------------------------
  NetRecord* Net(int32_t net) { return GetNet(Store(), net); }
  TieRecord* Tie(int32_t net, int32_t tie) { return GetNetTie(tie, Net(net)); }
  LinkRecord* Link(int32_t net, int32_t link) { return GetNetLink(link, Net(net)); }

  int32_t CountNets() { return CountElements(Store()) - 1; }
  int32_t CountTies(int32_t net) { return Net(net) ? CountElements(Net(net)->ties) - 1 : 0; }
  int32_t CountLinks(int32_t net) { return Net(net) ? CountElements(Net(net)->links) - 1 : 0; }
  std::vector<int32_t> Links(int32_t net) { return Used(Net(net)->links); }
  std::vector<int32_t> Ties(int32_t net) { return Used(Net(net)->ties); }
  std::string Name(int32_t net) {
    NetRecord* n = Net(net);
    return n ? std::string(reinterpret_cast<char*>(n->name + 1), n->name[0]) : std::string();
  }
  // The index of the net with the name, 0 for none.
  int32_t NetNamed(const std::string& name) {
    for (int32_t n : Used(Store()))
      if (Name(n) == name) return n;
    return 0;
  }
  // A link's vertices as "v,h" points: start, corners, end.
  std::vector<std::string> Path(int32_t net, int32_t link) {
    std::vector<std::string> out;
    LinkRecord* l = Link(net, link);
    for (int32_t k = 0; k <= LinkCornerCount(l) + 1; ++k) {
      TrackCorner v;
      GetLinkVertex(l, k, &v);
      out.push_back(std::to_string(v.point.v) + "," + std::to_string(v.point.h));
    }
    return out;
  }

 private:
  static std::vector<int32_t> Used(ElementArray array) {
    std::vector<int32_t> out;
    int32_t index = 0;
    while (array && NextUsedElement(array, &index, nullptr)) out.push_back(index);
    return out;
  }

  std::unique_ptr<DesignRecord> record_;
  DesignRecord* previous_ = nullptr;
  int16_t objects_ = 0;
};
