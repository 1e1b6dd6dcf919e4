// A board design built in code for the tests of the design files and of the
// code around them: objects with pad elements, nets whose ties are pins of
// those objects and vias, links between them (every other link with
// corners), texts in two styles besides the default, a net-name text, layer
// names, master references, and (when asked) holes left by deleted records
// in the net, tie and link stores.
//
// PopulateDesign fills a record that already has its lists and stores (as
// NewDesignRecord makes them); MakeBareDesign makes such a record without
// the shell, for the database's own tests. The design is small and its
// geometry only a fixture's: a test that needs a big or realistic board uses
// the board generator (BoardGenerator.h), and PopulateDesign refuses options
// whose coordinates would leave the board's range.
#pragma once

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <string>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignServices.h"
#include "board/database/records/TextRecord.h"
#include "kit/BitStrings.h"
#include "kit/ElementArray.h"
#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/BitArrays.h"
#include "platform/core/Memory.h"
#include "platform/core/Strings.h"

namespace design_fixture {

struct Options {
  int objects = 3;
  int elementsPerObject = 4;
  int nets = 2;
  int linksPerNet = 3;  // the ties of a net: a pin, linksPerNet - 1 vias, a pin
  int freeTexts = 2;
  bool holes = true;  // a deleted net, tie and link leave free slots
};

inline void Intern(DesignRecord* g, const char* text, NameEntry* entry) {
  Str255 s;
  CToPStr(text, s);
  InternNameEntry(s, entry, g->labelPool);
}

inline TextRecord* AddText(DesignRecord* g, const char* string, int16_t type, int16_t object, int16_t layer,
                           TextStyle* style, Rect bounds) {
  TextRecord* text = NewTextRecord(&g->textListHead, &g->textListTail);
  if (!text) return nullptr;
  Str255 s;
  CToPStr(string, s);
  InternTextString(s, text, g->labelPool);
  text->style = style;
  text->stored.pinNode = type;
  text->stored.objectIndex = object;
  text->stored.layer = layer;
  text->stored.bounds = bounds;
  return text;
}

inline TextStyle* AddStyle(DesignRecord* g, int16_t size, int16_t face) {
  auto* style = static_cast<TextStyle*>(NewListNode(g->textStyles));
  CopyTextStyleParts(DefaultTextStyle(), style, 1);
  SetTextStyleSize(style, size);
  SetTextStyleFace(style, face);
  AppendNode(g->textStyles, style);
  return style;
}

inline void SetPin(Handle object, int32_t element, int32_t net, int32_t tie) {
  auto* e = HandleAs<DesignElement>(HandleAs<DesignObject>(object)->elements) + (element - 1);
  e->net = net;
  e->tie = tie;
}

// Fills the record. The design becomes current while it is filled.
inline void PopulateDesign(DesignRecord* g, const Options& o = Options()) {
  int64_t farthest = std::max<int64_t>({200 * int64_t(o.objects) + 150, 10 * int64_t(o.nets) + o.linksPerNet + 1,
                                        20 * int64_t(o.linksPerNet + 1), 5020 + o.freeTexts});
  if (farthest > kBoardLimit) throw std::invalid_argument("a design fixture past the board's range");
  InitTextStyles();
  gCurrentDesign = g;
  g->windowFrame = Rect{40, 60, 700, 900};
  g->trackGridStep = 25;
  g->placeGridStep = 50;
  g->viewOrigin = Point{120, 340};
  g->viewScale = 20;
  g->defaultViaLayer = 3;
  g->datums[0] = Point{1000, 2000};
  std::memset(g->visibleLayers, 0xFF, 4);
  std::memset(g->visibleLayers2, 0xFF, 4);
  g->masterReferenceSerial = 0x7FFF0000;
  Intern(g, "Top Silk", &g->dataLayerNames[0]);
  Intern(g, "Common Pads", &g->dataLayerNames[1]);
  Intern(g, "Top Copper", &g->fabToolNames[2]);
  Intern(g, "Board Top", &g->checkToolNames[0]);

  TextStyle* plain = AddStyle(g, 12, 0);
  TextStyle* bold = AddStyle(g, 18, kFaceBold);

  // Objects: numbers 1.., pads on layers 2 and 3.
  Handle* objects = new Handle[size_t(o.objects)];
  for (int i = 0; i < o.objects; ++i) {
    Handle object = NewObjectHeader(&g->objectListHead, &g->objectListTail);
    auto* d = HandleAs<DesignObject>(object);
    d->number = int16_t(i + 1);
    d->group = int16_t(i % 3);
    StoreBitWord(d->flags, uint16_t(0x0100 * (i % 2)));
    d->bounds = Rect{int16_t(100 * i), int16_t(200 * i), int16_t(100 * i + 80), int16_t(200 * i + 150)};
    d->layers[0] = 0x60;
    d->serialIndex = i % 2 ? 2 : 0;
    std::string name = "DEV" + std::to_string(i + 1);
    std::string ref = "U" + std::to_string(i + 1);
    Intern(g, name.c_str(), &HandleAs<DesignObject>(object)->name);
    Intern(g, ref.c_str(), &HandleAs<DesignObject>(object)->refDes);
    Intern(g, "DIP14", &HandleAs<DesignObject>(object)->footprint);
    HandleAs<DesignObject>(object)->classId = 7;
    HandleAs<DesignObject>(object)->datum = Point{int16_t(100 * i), int16_t(200 * i)};
    for (int e = 0; e < o.elementsPerObject; ++e) {
      DesignElement element;
      Point at{int16_t(100 * i + 10 * (e % 8)), int16_t(200 * i + 10 * (e / 8))};
      SetElement(&element, 62, 35, 62, int16_t(e), int16_t(e + 1), uint16_t(e % 2 ? 0x8000 : 0), int16_t(1 + e % 6),
                 int16_t(2 + e % 2), at,
                 Rect{int16_t(at.v - 31), int16_t(at.h - 31), int16_t(at.v + 31), int16_t(at.h + 31)});
      AppendElement(object, &element);
    }
    BitArraySet(g->objectNumberPool, i);
    objects[i] = object;
    AddText(g, ref.c_str(), kTextRefDes, int16_t(i + 1), 1, plain,
            Rect{int16_t(100 * i), int16_t(200 * i), int16_t(100 * i + 12), int16_t(200 * i + 30)});
  }
  for (int t = 0; t < o.freeTexts; ++t)
    AddText(g, ("NOTE " + std::to_string(t)).c_str(), kTextFreeDrawing, 0, int16_t(20 + t % 5), t % 2 ? bold : plain,
            Rect{int16_t(5000 + t), 10, int16_t(5020 + t), 90});

  // Nets: a pin, vias, a pin; link k from tie k to tie k + 1.
  int pin = 0;  // next free (object, element) pair
  auto takePin = [&](Handle* object, int32_t* element) {
    int total = o.objects * o.elementsPerObject;
    if (pin >= total) return false;
    *object = objects[pin % o.objects];
    *element = pin / o.objects + 1;
    ++pin;
    return true;
  };
  for (int n = 0; n < o.nets; ++n) {
    NetRecord* made = NewNet(g->netStore);
    int32_t netIndex = int32_t(made->ownIndex);
    std::string netName = "NET" + std::to_string(n + 1);
    StringToPStr(netName, made->name);
    made->priority = int16_t(n % 4);
    made->bounds = Rect{0, 0, 3000, 3000};
    made->layers[0] = 0x20;
    ElementArray ties = made->ties;
    ElementArray links = made->links;
    int tieCount = o.linksPerNet + 1;
    for (int t = 1; t <= tieCount; ++t) {
      TieRecord* tie = InitTieRecord(ties);
      int32_t tieIndex = int32_t(tie->ownIndex);
      tie->point = Point{int16_t(10 * n + t), int16_t(20 * t)};
      tie->connectionCount = int16_t(t == 1 || t == tieCount ? 1 : 2);
      tie->linkLayers[0] = 0x20;
      Handle object = 0;
      int32_t element = 0;
      if ((t == 1 || t == tieCount) && takePin(&object, &element)) {
        tie = static_cast<TieRecord*>(ElementPointer(ties, tieIndex));
        tie->kind = kTiePin;
        tie->object = object;
        tie->element = uint32_t(element);
        SetPin(object, element, netIndex, tieIndex);
      } else {
        tie->viaStack = 0;
        BitSet(tie->viaFlags, 3);
      }
    }
    for (int k = 1; k <= o.linksPerNet; ++k) {
      LinkRecord* link = InitLinkRecord(links);
      link->startTie = uint32_t(k);
      link->endTie = uint32_t(k + 1);
      auto* a = static_cast<TieRecord*>(ElementPointer(ties, k));
      auto* b = static_cast<TieRecord*>(ElementPointer(ties, k + 1));
      link->startPoint = a->point;
      link->endPoint = b->point;
      link->start = TrackEnd{12, 3, 0};
      link->end = TrackEnd{12, 3, 0};
      link->reference = int16_t(k);
      link->bounds = Rect{0, 0, 100, 100};
      if (k % 2 == 1) {
        link->cornerCount = 2;
        link->corners = NewHandleInZone(gApplicationZone, 2 * kCornerSize, true);
        auto* c = HandleAs<TrackCorner>(link->corners);
        c[0] = TrackCorner{Point{int16_t(a->point.v + 5), a->point.h}, TrackEnd{12, 3, 0}};
        c[1] = TrackCorner{Point{int16_t(a->point.v + 5), b->point.h}, TrackEnd{16, 4, 1}};
      }
    }
  }
  if (o.holes && o.nets > 0) {
    // A deleted tie and link in the first net, and a deleted net, each with
    // a record after it.
    auto* first = static_cast<NetRecord*>(ElementPointer(g->netStore, 1));
    ElementArray ties = first->ties, links = first->links;
    int32_t extraTie = int32_t(InitTieRecord(ties)->ownIndex);
    InitTieRecord(ties)->point = Point{77, 88};
    int32_t spareLink = int32_t(InitLinkRecord(links)->ownIndex);
    InitLinkRecord(links)->endTie = 1;
    DeleteElement(ties, extraTie);
    DeleteElement(links, spareLink);
    int32_t goneIndex = int32_t(NewNet(g->netStore)->ownIndex);
    StringToPStr("AFTER_HOLE", NewNet(g->netStore)->name);
    auto* gone = static_cast<NetRecord*>(ElementPointer(g->netStore, goneIndex));
    DisposeElementArray(gone->ties);
    DisposeElementArray(gone->links);
    DeleteElement(g->netStore, goneIndex);
  }
  AddText(g, "NET1", kTextNetName, 0, 4, plain, Rect{10, 10, 22, 40});

  // Master references: besides the table's empty first entry, two entries of
  // two pairs each.
  ElementArray table = g->masterReferenceTable;
  for (uint32_t r = 0; r < 2; ++r) {
    const uint32_t pairs[4] = {0x11110000u + 4 * r, 0x11110001u + 4 * r, 0x11110002u + 4 * r, 0x11110003u + 4 * r};
    AddMasterReferencePairs(table, pairs, 2);
  }

  RebuildTextLayerSet();
  delete[] objects;
}

// A design record with its lists and stores, without the shell (the
// database's own tests). FreeBareDesign frees it again.
inline DesignRecord* MakeBareDesign() {
  InitTextStyles();
  Zone pool = MemPoolInit(0x8000);
  auto* g = reinterpret_cast<DesignRecord*>(NewPtrInZone(pool, kDesignRecordSize, true));
  g->pool = pool;
  g->objectNumberPool = NewHandleInZone(gApplicationZone, 16, true);
  g->netNumberPool = NewHandleInZone(gApplicationZone, 16, true);
  g->linkNumberPool = NewHandleInZone(gApplicationZone, 16, true);
  g->labelPool = NewStringPool(gApplicationZone, 1024);
  g->textStyles = NewTextStyleList(pool);
  g->defaultStyle = NewTextStyle(pool, DefaultTextStyle());
  SetTextStyleSize(g->defaultStyle, 90);
  g->netStore = NewElementArray(gApplicationZone, kNetRecordSize, 0, 0);
  void* dummy = nullptr;
  AddElement(g->netStore, &dummy);
  std::memset(dummy, 0, kNetRecordSize);
  g->masterReferenceTable = NewMasterReferenceTable();
  g->storedSize = kStoredDesignSize;
  g->fileVersion = kDesignFileVersion;
  g->designSerial = 12345;
  g->guard = kDesignGuard;
  return g;
}

inline void FreeBareDesign(DesignRecord* g) {
  for (Handle object = g->objectListHead; object;) {
    Handle next = HandleAs<DesignObject>(object)->next;
    DisposeHandle(HandleAs<DesignObject>(object)->elements);
    DisposeHandle(object);
    object = next;
  }
  int32_t index = -1;
  void* record = nullptr;
  while (NextUsedElement(g->netStore, &index, &record)) {
    auto* net = static_cast<NetRecord*>(record);
    int32_t l = -1;
    void* lp = nullptr;
    while (net->links && NextUsedElement(net->links, &l, &lp)) DisposeHandle(static_cast<LinkRecord*>(lp)->corners);
    DisposeElementArray(net->links);
    DisposeElementArray(net->ties);
  }
  DisposeElementArray(g->netStore);
  FreeTextList(g->textListHead);
  DisposeHandle(g->objectNumberPool);
  DisposeHandle(g->netNumberPool);
  DisposeHandle(g->linkNumberPool);
  DisposeStringPool(g->labelPool);
  DisposeTextStyleList(g->textStyles);
  DisposeMasterReferenceTable(g->masterReferenceTable);
  if (gCurrentDesign == g) gCurrentDesign = nullptr;
  MemPoolFree(g->pool);
}

}  // namespace design_fixture
