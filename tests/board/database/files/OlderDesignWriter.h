// Writes a design built in code as a board design file of the older
// generation: no file tag, everything big-endian, the 17150-byte older stored
// block, the number pools, a skipped block, the 42-byte directory, objects
// with 28-byte elements, 30-byte texts, nets with 16-byte ties and 44-byte
// links followed by their corners, the label bytes and the master-reference
// section. Every record is laid out here byte by byte from the older layout,
// independently of the reader's own tables.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/DesignServices.h"
#include "board/database/records/TextRecord.h"
#include "kit/BitStrings.h"
#include "kit/ByteOrder.h"
#include "kit/StringPool.h"
#include "kit/TextStyle.h"
#include "platform/core/Memory.h"

namespace older_design {

struct Options {
  uint16_t version = 818;
  uint32_t storedSize = 17150;  // the block's size word; the block is padded to it
  bool skippedBlock = true;     // a 4-byte block where the reader skips one
  // Ties are numbered 1..count from the last one back (links name them by
  // these numbers), so that a number is not the tie's slot.
  bool reverseTieNumbers = true;
};

// Where the sections lie in the file.
struct Layout {
  size_t directory = 0;
  size_t objects = 0, texts = 0, nets = 0, labels = 0, masterReferences = 0;
  size_t firstTie = 0;   // the first tie of the first net
  size_t firstLink = 0;  // the first link of the first net
  std::vector<size_t> netStarts;
  size_t size = 0;
};

inline void Be16(std::string& b, size_t at, uint16_t v) {
  b[at] = char(v >> 8);
  b[at + 1] = char(v);
}
inline void Be32(std::string& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = char(v >> (24 - 8 * i));
}
inline void AppendBe16(std::string& b, uint16_t v) {
  b.append(2, '\0');
  Be16(b, b.size() - 2, v);
}
inline void AppendBe32(std::string& b, uint32_t v) {
  b.append(4, '\0');
  Be32(b, b.size() - 4, v);
}
inline void AppendBytes(std::string& b, const void* p, size_t n) { b.append(static_cast<const char*>(p), n); }
template <typename T>
T Native(const uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

// The older block's groups, as the older layout lists them.
inline void ToBigEndianBlock(uint8_t* p) {
  static const struct {
    int offset;
    const char* templ;
  } groups[] = {{0, "WL2WL4"}, {30, "W4"},        {38, "W3B2LB4L2B2W"}, {66, "LWL2W"},
                {126, "W7"},   {142, "W33"},      {222, "W"},           {422, "W5B2W2L8"},
                {470, "W"},    {1072, "W6B16W7"}, {1116, "WLB4WLWL"},   {1202, "L14W7"},
                {1278, "L"},   {2050, "W2"},      {2054, "W64"},        {17098, "W6"}};
  for (auto& g : groups) SwapByTemplate(p + g.offset, g.templ);
  for (int k = 0; k < 16 * 32; ++k) SwapByTemplate(p + 2182 + 28 * k, "W5B2W8");
  for (int e = 0; e < 96; ++e) SwapByTemplate(p + 16518 + 6 * e, "LW");
}

// The name's offset in the older labels (which start at the pool's strings).
inline NameEntry OlderName(NameEntry entry) {
  if (entry.length > 0) entry.offset -= kStringPoolHeaderSize;
  return entry;
}

inline std::vector<uint8_t> OlderBlock(const DesignRecord* g, const Options& o) {
  const uint8_t* cur = StoredDesignBlock(g);
  std::vector<uint8_t> old(17150, 0);
  uint8_t* p = old.data();
  auto copy = [&](int to, int from, int size) { std::memcpy(p + to, cur + from, size_t(size)); };
  std::memcpy(p, &o.version, 2);
  std::memcpy(p + 2, &o.storedSize, 4);
  copy(6, 8, 4);
  copy(12, 16, 4);
  copy(16, 24, 4);
  copy(28, 36, 6);
  int16_t height = int16_t(g->windowFrame.bottom - g->windowFrame.top);
  int16_t width = int16_t(g->windowFrame.right - g->windowFrame.left);
  std::memcpy(p + 34, &height, 2);
  std::memcpy(p + 36, &width, 2);
  copy(38, 46, 44);
  copy(82, 90, 42);
  copy(124, 132, 16);
  p[140] = cur[148];
  for (int k = 0; k < 33; ++k) {
    int16_t narrow = int16_t(Native<int32_t>(cur + 150 + 4 * k));
    std::memcpy(p + 142 + 2 * k, &narrow, 2);
  }
  copy(208, 282, 12);
  copy(222, 326, 200);
  copy(422, 526, 48);
  copy(470, 574, 602);
  copy(1072, 1176, 43);
  copy(1116, 1220, 160);
  copy(1278, 1382, 388);
  for (int n = 0; n < 32; ++n) {
    BitSet(p + 1666 + 6 * n, g->layerAttributes[n]);
    p[1666 + 6 * n + 5] = 0x01;  // bits past 31 do not count
    BitSet(p + 1858 + 6 * n, g->secondLayerWords[n]);
  }
  copy(2050, 1898, 132);
  for (int k = 0; k < 16 * 32; ++k) copy(2182 + 28 * k, 2030 + 36 * k, 28);
  for (int e = 0; e < 96; ++e) {
    NameEntry entry = OlderName(Native<NameEntry>(cur + 20462 + 6 * e));
    std::memcpy(p + 16518 + 6 * e, &entry, 6);
  }
  copy(17094, 21038, 20);
  p[17114] = cur[22285];
  copy(17118, 22286, 32);
  ToBigEndianBlock(p);
  return old;
}

// A handle block: BE length (-1 for none) and the bytes.
inline void AppendHandleBlock(std::string& b, Handle h) {
  if (!h) {
    AppendBe32(b, 0xFFFFFFFF);
    return;
  }
  AppendBe32(b, uint32_t(GetHandleSize(h)));
  AppendBytes(b, HandleData(h), size_t(GetHandleSize(h)));
}

// The master-reference section: the table's stored form with its records
// and pair data big-endian.
inline std::string MasterReferenceSection(ElementArray table) {
  Handle h = NewHandle(0);
  StreamRef s = nullptr;
  OpenStream(kStreamBlock, int32_t(h), &s);
  WriteMasterReferenceTable(table, s);
  std::string b(HandleData(h), size_t(GetStreamLength(s)));
  CloseStream(s);
  DisposeHandle(h);
  auto big = [&](size_t at) {
    return FromBigEndian32(Native<uint32_t>(reinterpret_cast<const uint8_t*>(b.data()) + at));
  };
  size_t at = 8;
  int32_t size = int32_t(big(at)), stride = int32_t(big(at + 4));
  int32_t chunks = int32_t(big(at + 20)), flags = int32_t(big(at + 32));
  at += 72;
  if (flags & 8) at += 4 + big(at);
  for (int32_t c = 0; c < chunks; ++c) {
    int32_t slots = int32_t(big(at));
    at += 4;
    for (int32_t covered = 0; covered < slots;) {
      int32_t run = int32_t(big(at));
      at += 4;
      if (run < 0) {
        covered -= run;
        continue;
      }
      for (int32_t k = 0; k < run; ++k, at += size_t(stride))
        if (size >= 6) SwapByTemplate(b.data() + at, "LW");
      covered += run;
    }
  }
  uint32_t count = Native<uint32_t>(reinterpret_cast<const uint8_t*>(b.data()) + at);
  SwapLong(b.data() + at);
  SwapLongs(b.data() + at + 4, int32_t(count & ~3u));
  return b;
}

inline std::string Write(DesignRecord* g, const Options& o = Options(), Layout* layout = nullptr) {
  Layout l;
  std::vector<uint8_t> block = OlderBlock(g, o);
  std::string b(reinterpret_cast<const char*>(block.data()), block.size());
  b.resize(std::max<size_t>(o.storedSize, 28), '\0');
  AppendHandleBlock(b, g->objectNumberPool);
  AppendHandleBlock(b, g->netNumberPool);
  AppendHandleBlock(b, g->linkNumberPool);
  if (o.skippedBlock) {
    AppendBe32(b, 4);
    b.append("SKIP");
  } else {
    AppendBe32(b, 0xFFFFFFFF);
  }
  l.directory = b.size();
  b.append(42, '\0');

  // Objects.
  l.objects = b.size();
  uint16_t objects = 0;
  for (Handle h = g->objectListHead; h; h = HandleAs<DesignObject>(h)->next, ++objects) {
    const auto* d = HandleAs<DesignObject>(h);
    AppendBe16(b, uint16_t(d->number));
    AppendBe16(b, uint16_t(d->group));
    AppendBytes(b, d->flags, 2);
    for (int16_t v : {d->bounds.top, d->bounds.left, d->bounds.bottom, d->bounds.right}) AppendBe16(b, uint16_t(v));
    AppendBytes(b, d->layers, 4);
    AppendBe32(b, uint32_t(d->serialIndex));
    for (NameEntry name : {d->name, d->refDes, d->footprint}) {
      name = OlderName(name);
      AppendBe32(b, uint32_t(name.offset));
      AppendBe16(b, uint16_t(name.length));
    }
    AppendBe16(b, uint16_t(d->classId));
    AppendBe16(b, uint16_t(d->elementCount));
    for (int16_t e = 0; e < d->elementCount; ++e) {
      DesignElement el = HandleAs<DesignElement>(d->elements)[e];
      for (int16_t v : {el.param[0], el.param[1], el.param[2], el.param[3], el.pinIndex}) AppendBe16(b, uint16_t(v));
      AppendBytes(b, el.flags, 2);
      for (int16_t v : {el.kind, el.layer, el.point.v, el.point.h, el.bounds.top, el.bounds.left, el.bounds.bottom,
                        el.bounds.right})
        AppendBe16(b, uint16_t(v));
    }
  }

  // Texts.
  l.texts = b.size();
  uint16_t texts = 0;
  for (TextRecord* t = g->textListHead; t; t = t->next, ++texts) {
    const StoredTextRecord& s = t->stored;
    const TextStyle* style = TextStyleOf(t);
    AppendBe32(b, PoolTokenOffset(s.token) - kStringPoolHeaderSize);
    AppendBe16(b, uint16_t(s.objectIndex));
    AppendBytes(b, s.flags, 2);
    AppendBe16(b, uint16_t(s.reserved));
    AppendBe16(b, uint16_t(s.pinNode));
    AppendBe16(b, uint16_t(0xFC00 | PoolTokenLength(s.token)));  // only the low 10 bits count
    AppendBe16(b, uint16_t(style->fontNumber));
    AppendBe16(b, uint16_t(style->size));
    b.push_back(char(style->face));
    b.push_back('\0');
    for (int16_t v : {s.bounds.top, s.bounds.left, s.bounds.bottom, s.bounds.right, s.layer})
      AppendBe16(b, uint16_t(v));
  }

  // Nets in slot order, each with its ties, its links and their corners.
  l.nets = b.size();
  uint16_t nets = 0;
  int32_t index = 0;
  void* record = nullptr;
  while (NextUsedElement(g->netStore, &index, &record)) {
    const NetRecord net = *static_cast<NetRecord*>(record);
    ++nets;
    l.netStarts.push_back(b.size());
    AppendBytes(b, net.name, 18);
    AppendBytes(b, net.flags, 2);
    AppendBytes(b, net.layers, 4);
    for (int16_t v : {net.bounds.top, net.bounds.left, net.bounds.bottom, net.bounds.right, net.priority})
      AppendBe16(b, uint16_t(v));
    uint16_t tieCount = uint16_t(CountElements(net.ties) - 1);
    std::vector<uint16_t> numbers(size_t(CountElements(net.ties)) + 64, 0);  // by slot
    {
      int32_t t = 0, ordinal = 0;
      void* tp = nullptr;
      while (NextUsedElement(net.ties, &t, &tp)) {
        ++ordinal;
        if (size_t(t) >= numbers.size()) numbers.resize(size_t(t) + 1, 0);
        numbers[size_t(t)] = uint16_t(o.reverseTieNumbers ? tieCount + 1 - ordinal : ordinal);
      }
    }
    auto numberOf = [&](uint32_t slot) -> uint32_t { return slot && slot < numbers.size() ? numbers[slot] : 0; };
    AppendBe16(b, tieCount);
    int32_t t = 0;
    void* tp = nullptr;
    while (NextUsedElement(net.ties, &t, &tp)) {
      const TieRecord tie = *static_cast<TieRecord*>(tp);
      if (!l.firstTie) l.firstTie = b.size();
      bool pin = tie.kind == kTiePin;
      int16_t objectNumber = pin && tie.object ? HandleAs<DesignObject>(tie.object)->number : 0;
      AppendBe16(b, uint16_t(pin ? -int16_t(tie.element) : tie.kind));
      b.push_back(char(tie.viaStack));
      b.push_back(char(tie.viaFlags[0]));
      AppendBe16(b, uint16_t(tie.point.v));
      AppendBe16(b, uint16_t(tie.point.h));
      AppendBe16(b, uint16_t(pin ? objectNumber : tie.connectionCount));
      AppendBe16(b, uint16_t(numberOf(uint32_t(t))));
      AppendBytes(b, tie.linkLayers, 4);
    }
    AppendBe16(b, uint16_t(CountElements(net.links) - 1));
    int32_t k = 0;
    void* lp = nullptr;
    while (NextUsedElement(net.links, &k, &lp)) {
      const LinkRecord link = *static_cast<LinkRecord*>(lp);
      if (!l.firstLink) l.firstLink = b.size();
      AppendBe16(b, uint16_t(link.reference));
      AppendBytes(b, link.flags, 2);
      for (int end = 0; end < 2; ++end) {
        uint32_t tie = end ? link.endTie : link.startTie;
        AppendBe32(b, numberOf(tie));
        Point p = end ? link.endPoint : link.startPoint;
        TrackEnd e = end ? link.end : link.start;
        for (int16_t v : {p.v, p.h, e.width, e.layer, e.flags}) AppendBe16(b, uint16_t(v));
      }
      b.push_back(char(int8_t(link.startAngle)));
      b.push_back(char(int8_t(link.endAngle)));
      for (int16_t v : {link.bounds.top, link.bounds.left, link.bounds.bottom, link.bounds.right, link.cornerCount})
        AppendBe16(b, uint16_t(v));
      for (int16_t c = 0; c < link.cornerCount; ++c) {
        TrackCorner corner = HandleAs<TrackCorner>(link.corners)[c];
        for (int16_t v : {corner.point.v, corner.point.h, corner.track.width, corner.track.layer})
          AppendBe16(b, uint16_t(v));
        AppendBytes(b, &corner.track.flags, 2);  // the corner's flags are not converted
      }
    }
  }

  // The labels: the pool's strings.
  l.labels = b.size();
  int32_t used = PoolUsed(g->labelPool);
  AppendBytes(b, HandleData(g->labelPool) + kStringPoolHeaderSize, size_t(used - kStringPoolHeaderSize));
  Be32(b, 66, uint32_t(used - kStringPoolHeaderSize));  // the older block's label count
  l.masterReferences = b.size();
  b += MasterReferenceSection(g->masterReferenceTable);

  size_t d = l.directory;
  Be32(b, d + 0, uint32_t(l.objects));
  Be16(b, d + 4, objects);
  Be32(b, d + 6, uint32_t(l.texts));
  Be16(b, d + 10, texts);
  Be32(b, d + 12, uint32_t(l.nets));
  Be16(b, d + 16, nets);
  Be32(b, d + 18, uint32_t(l.labels));
  l.size = b.size();
  if (layout) *layout = l;
  return b;
}

}  // namespace older_design
