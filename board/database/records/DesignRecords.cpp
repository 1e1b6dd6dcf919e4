#include "board/database/records/DesignRecords.h"

#include <cstring>

#include "board/database/records/ShellHooks.h"
#include "kit/BitStrings.h"
#include "kit/ByteOrder.h"
#include "platform/core/Strings.h"

DesignRecordCounts gRecordCounts{};
DesignRecordCounts gRecordStatistics{};

namespace {

// Converts every whole record of `size` bytes within count bytes.
void SwapRecords(void* data, int32_t count, int32_t size, const char* templ) {
  auto* p = static_cast<uint8_t*>(data);
  if (!p) return;
  for (int32_t at = 0; at + size <= count; at += size) SwapByTemplate(p + at, templ);
}

void CountMade(int32_t DesignRecordCounts::*kind) {
  ++(gRecordCounts.*kind);
  ++(gRecordStatistics.*kind);
}

}  // namespace

// ---- Byte-order conversion ---------------------------------------------------

void SwapObjectHeader(void* data, int32_t count) { SwapRecords(data, count, kStoredObjectSize, "W2B2W4B4LLWLWLW4"); }

void SwapBoardElement(void* data, int32_t count) {
  // Parameters and pin index, the flags kept, kind to bounds, net and tie.
  SwapRecords(data, count, kElementSize, "W5B2W8L2");
}

void SwapLegacyElement(void* data, int32_t count) { SwapRecords(data, count, kLegacyElementSize, "W5B2W8"); }

void SwapNetRecord(void* data, int32_t count) {
  // The first long, the name, flags and layers stay; bounds, priority and own
  // index are converted; the two store handles stay.
  SwapRecords(data, count, kNetRecordSize, "B28W5LB8");
}

void SwapTieRecord(void* data, int32_t count) { SwapRecords(data, count, kTieRecordSize, "W2B12LW3L3B10"); }

void SwapLinkRecord(void* data, int32_t count) {
  // Reference; flags kept; per end the tie and five words (point, width,
  // layer, flags); angles, bounds and corner count; the temporary reference
  // and own index; the corner handle and work values stay.
  SwapRecords(data, count, kLinkRecordSize, "WB2LW5LW5W7L2B12");
}

void SwapLinkCorner(void* data, int32_t count) { SwapRecords(data, count, kCornerSize, "W4B2"); }

void SwapTextRecord(void* data, int32_t count) { SwapRecords(data, count, kStoredTextSize, "W4L2WB2W4L"); }

void SwapNameTable(void* data, int32_t count) { SwapRecords(data, count, int32_t(sizeof(NameEntry)), "LW"); }

void SwapLayerTable(void* data, int32_t count) {
  constexpr int32_t kHead = 18, kEntry = 36, kEntries = 33, kTail = 12;
  auto* p = static_cast<uint8_t*>(data);
  if (!p || count < kHead) return;
  SwapByTemplate(p, "W2L3W");
  int32_t at = kHead;
  for (int32_t i = 0; i < kEntries; ++i, at += kEntry) {
    if (at + kEntry > count) return;
    SwapByTemplate(p + at, "L2W2L2W2L2W2");
  }
  if (at + kTail <= count) SwapByTemplate(p + at, "L2W2");
}

// ---- Objects and elements ----------------------------------------------------

Handle NewObjectHeader(Handle* listHead, Handle* listTail) {
  // Cleared: numbers, names, class and count 0, the zero bounds and datum,
  // no elements, no next object.
  Handle object = NewHandleInZone(gApplicationZone, kObjectSize, true);
  if (!object) return 0;
  if (!listHead || !*listHead) {
    if (listHead) *listHead = object;
  } else {
    Handle last = listTail ? *listTail : 0;
    if (!IsValidHandle(last)) {
      // No usable tail: find the end of the list (a damaged list that loops
      // is cut off after more objects than a design can number).
      last = *listHead;
      for (int32_t steps = 0; steps < 65536 && IsValidHandle(last); ++steps) {
        Handle next = HandleAs<DesignObject>(last)->next;
        if (!IsValidHandle(next)) break;
        last = next;
      }
    }
    if (IsValidHandle(last)) HandleAs<DesignObject>(last)->next = object;
  }
  if (listTail) *listTail = object;
  CountMade(&DesignRecordCounts::objects);
  return object;
}

namespace {

enum class AppendFailure { none, make, grow };

AppendFailure AppendToBlock(Handle* elements, const DesignElement* element, int16_t* count) {
  int32_t n = *count;
  if (n < 0 || n >= INT16_MAX) return *elements ? AppendFailure::grow : AppendFailure::make;
  // Copy the element first: it may lie inside the block that is about to move.
  DesignElement copy;
  std::memcpy(&copy, element, sizeof copy);
  Size needed = Size((n + 1) * kElementSize);
  if (!*elements) {
    Handle block = NewHandleInZone(gApplicationZone, needed, true);
    if (!block) return AppendFailure::make;
    *elements = block;
  } else if (SetHandleSize(*elements, needed) != noErr) {
    return AppendFailure::grow;
  }
  std::memcpy(HandleData(*elements) + n * kElementSize, &copy, sizeof copy);
  *count = int16_t(n + 1);
  return AppendFailure::none;
}

}  // namespace

bool AppendElement(Handle object, const DesignElement* element) {
  if (!IsValidHandle(object) || !element) return false;
  HLock(object);
  auto* o = HandleAs<DesignObject>(object);
  Handle elements = o->elements;
  int16_t count = o->elementCount;
  bool made = elements == 0;
  AppendFailure failure = AppendToBlock(&elements, element, &count);
  if (failure == AppendFailure::none) {
    o->elements = elements;
    o->elementCount = count;
  }
  HUnlock(object);
  if (failure == AppendFailure::none) return true;
  LogSessionMessageC(
      made ? "CANT MAKE ELMT HANDL.. memory allocation failure" : "CANT EXPND ELMT HANDL... memory maybe low", 0);
  return false;
}

bool AppendElementToHandle(Handle* elements, const DesignElement* element, int16_t* count) {
  if (!elements || !element || !count) return false;
  if (*elements && !IsValidHandle(*elements)) return false;
  return AppendToBlock(elements, element, count) == AppendFailure::none;
}

void SetElement(DesignElement* element, int16_t param1, int16_t param2, int16_t param3, int16_t param4,
                int16_t pinIndex, uint16_t flags, int16_t kind, int16_t layer, Point point, Rect bounds) {
  element->param[0] = param1;
  element->param[1] = param2;
  element->param[2] = param3;
  element->param[3] = param4;
  element->pinIndex = pinIndex;
  StoreBitWord(element->flags, flags);
  element->kind = kind;
  element->layer = layer;
  element->point = point;
  element->bounds = bounds;
  element->net = 0;
  element->tie = 0;
}

// ---- Nets, ties and links ----------------------------------------------------

NetRecord* NewNet(ElementArray netStore) {
  if (!netStore) return nullptr;
  int32_t index = AddElement(netStore, nullptr);
  if (index < 0) return nullptr;
  // The chunk stays put while the record is filled.
  auto* net = static_cast<NetRecord*>(ElementPointer(netStore, index, true));
  bool ok = net && InitNetRecord(net);
  if (ok) net->ownIndex = uint32_t(index);
  UnlockElement(netStore, index);
  if (!ok) {
    DeleteElement(netStore, index);
    return nullptr;
  }
  CountMade(&DesignRecordCounts::nets);
  return static_cast<NetRecord*>(ElementPointer(netStore, index));
}

bool InitNetRecord(NetRecord* net) {
  if (!net) return false;
  std::memset(net, 0, sizeof *net);
  StringToPStr("** N/C **", net->name);
  net->bounds = kEmptyBounds;
  ElementArray ties = NewElementArray(nullptr, kTieRecordSize, 0, 0);
  if (!ties || !InitTieRecord(ties)) {
    DisposeElementArray(ties);
    return false;
  }
  ElementArray links = NewElementArray(nullptr, kLinkRecordSize, 0, 0);
  if (!links || !InitLinkRecord(links)) {
    DisposeElementArray(links);
    DisposeElementArray(ties);
    return false;
  }
  net->ties = ties;
  net->links = links;
  return true;
}

TieRecord* InitTieRecord(ElementArray tieStore) {
  if (!tieStore) return nullptr;
  void* p = nullptr;
  int32_t index = AddElement(tieStore, &p);
  if (index < 0 || !p) {
    ReportOrLogMessageC("Could not allocate tie record.");
    return nullptr;
  }
  auto* tie = static_cast<TieRecord*>(p);
  std::memset(tie, 0, sizeof *tie);
  tie->kind = kTieVia;
  tie->ownIndex = uint32_t(index);
  StoreBitWord(tie->thermalTabs, 0x8888);
  CountMade(&DesignRecordCounts::ties);
  return tie;
}

LinkRecord* InitLinkRecord(ElementArray linkStore) {
  if (!linkStore) return nullptr;
  void* p = nullptr;
  int32_t index = AddElement(linkStore, &p);
  if (index < 0 || !p) return nullptr;
  auto* link = static_cast<LinkRecord*>(p);
  std::memset(link, 0, sizeof *link);
  link->start = {10, 3, 0};
  link->end = {10, 3, 0};
  link->ownIndex = uint32_t(index);
  CountMade(&DesignRecordCounts::links);
  return link;
}
