// Old symbol libraries (versions 800 to 848, big-endian) built byte by byte
// from the old layouts, for the updater's tests.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace old_library {

// Big-endian bytes, appended.
struct BigBytes {
  std::vector<uint8_t> bytes;
  BigBytes& B(uint8_t v) {
    bytes.push_back(v);
    return *this;
  }
  BigBytes& W(uint16_t v) { return B(uint8_t(v >> 8)).B(uint8_t(v)); }
  BigBytes& L(uint32_t v) { return W(uint16_t(v >> 16)).W(uint16_t(v)); }
  BigBytes& Zeros(size_t n) {
    bytes.insert(bytes.end(), n, 0);
    return *this;
  }
  BigBytes& Raw(const std::vector<uint8_t>& v) {
    bytes.insert(bytes.end(), v.begin(), v.end());
    return *this;
  }
  size_t size() const { return bytes.size(); }
};

// A stored element: kind, pen, the two points, its data words.
struct OldElement {
  uint8_t kind;
  int16_t a[2];  // v, h
  int16_t b[2];
  std::vector<int16_t> data;
  uint8_t flags0 = 0;
};
inline std::vector<uint8_t> ElementBytes(const OldElement& e) {
  BigBytes out;
  out.L(uint32_t(26 + 2 * e.data.size()));
  out.B(e.flags0).B(0);
  out.W(uint16_t(std::min(e.a[0], e.b[0])))
      .W(uint16_t(std::min(e.a[1], e.b[1])))
      .W(uint16_t(std::max(e.a[0], e.b[0])))
      .W(uint16_t(std::max(e.a[1], e.b[1])));
  out.W(uint16_t(e.a[0])).W(uint16_t(e.a[1])).W(uint16_t(e.b[0])).W(uint16_t(e.b[1]));
  out.B(e.kind).B(2).W(uint16_t(e.data.size()));
  for (int16_t w : e.data) out.W(uint16_t(w));
  return out.bytes;
}

struct OldStyle {
  int16_t number;
  int16_t size;
  uint8_t face;
  std::string font;
};
inline std::vector<uint8_t> StyleBytes(const OldStyle& s) {
  BigBytes out;
  out.L(uint32_t(4 + 10 + 1 + s.font.size())).W(0).W(uint16_t(s.size)).B(s.face).B(0).W(0).W(uint16_t(s.number));
  out.B(uint8_t(s.font.size()));
  for (char c : s.font) out.B(uint8_t(c));
  return out.bytes;
}

struct OldText {
  int16_t kind;
  uint32_t offset;  // in the item's pool
  uint16_t length;
  int16_t style = 0;
  int16_t size = 10;
  uint8_t face = 0;
  int16_t rect[4] = {10, 20, 22, 60};
};
// 38 bytes, or 26 in the oldest layout (the offset then in the first word).
inline std::vector<uint8_t> TextBytes(const OldText& t, bool oldest) {
  BigBytes out;
  out.W(uint16_t(oldest ? t.offset : 0))
      .W(0)
      .B(0)
      .B(0)
      .W(0)
      .W(uint16_t(t.kind))
      .W(t.length)
      .W(uint16_t(t.style))
      .W(uint16_t(t.size))
      .B(t.face)
      .B(0);
  for (int16_t r : t.rect) out.W(uint16_t(r));
  if (!oldest) out.L(t.offset).L(0).Zeros(4);
  return out.bytes;
}

struct OldItem {
  std::string name;
  uint32_t classId = 0;
  uint8_t entryFlags = 0;
  bool oldest = false;  // the item's records in the oldest layout
  uint16_t action = 0;
  uint16_t grid = 10;
  uint16_t staticCount = 3;
  std::vector<OldElement> elements;
  std::vector<OldStyle> styles;
  std::vector<OldText> texts;
  std::string pool;
  std::vector<uint8_t> block1, block2;
};
inline std::vector<uint8_t> ItemBytes(const OldItem& item) {
  BigBytes out;
  out.B(0x01)
      .B(0x00)
      .L(item.classId)
      .W(item.action)
      .W(uint16_t(item.elements.size()))
      .W(uint16_t(item.texts.size()))
      .W(uint16_t(item.pool.size()))
      .W(item.grid)
      .W(uint16_t(item.block1.size()))
      .W(uint16_t(item.block2.size()))
      .W(item.staticCount)
      .W(uint16_t(item.styles.size()))
      .Zeros(8);
  for (const OldElement& e : item.elements) out.Raw(ElementBytes(e));
  if (!item.oldest)
    for (const OldStyle& s : item.styles) out.Raw(StyleBytes(s));
  for (const OldText& t : item.texts) out.Raw(TextBytes(t, item.oldest));
  for (char c : item.pool) out.B(uint8_t(c));
  out.Raw(item.block1).Raw(item.block2);
  return out.bytes;
}

// A whole old library of the version; type 0 writes no type (versions 800 and 816).
inline std::vector<uint8_t> LibraryBytes(uint16_t version, const std::vector<OldItem>& items,
                                         uint32_t type = 0x5143454C /* QCEL */) {
  BigBytes out;
  const uint16_t count = uint16_t(items.size());
  out.W(version).L(22).L(0x12345678).W(version == 800 ? count : 0xFFFF).L(0).W(version == 800 ? 0 : count).L(type);
  out.Zeros(64 - out.size());
  std::vector<std::vector<uint8_t>> blocks;
  uint32_t at = uint32_t(64 + 30 * items.size());
  for (const OldItem& item : items) {
    blocks.push_back(ItemBytes(item));
    out.L(at).B(uint8_t(item.name.size()));
    for (size_t i = 0; i < 17; ++i) out.B(i < item.name.size() ? uint8_t(item.name[i]) : 0);
    out.B(item.entryFlags).B(0).L(item.classId).W(0);
    at += uint32_t(blocks.back().size());
  }
  for (const auto& b : blocks) out.Raw(b);
  return out.bytes;
}

// A body and two pins, in the element layout of the version.
inline std::vector<OldElement> TwoPinElements(bool oldest) {
  std::vector<OldElement> e;
  e.push_back({3, {0, 0}, {40, 60}, {}});
  if (oldest) {
    e.push_back({8, {20, 0}, {20, -10}, {1, 0, 0}});   // pin code 0 becomes 1
    e.push_back({8, {20, 60}, {20, 70}, {2, -1, 0}});  // -1 becomes 0
  } else {
    e.push_back({8, {20, 0}, {20, -10}, {1, 1, 0, 0, 0, 1}});
    e.push_back({8, {20, 60}, {20, 70}, {2, 1, 0, 0, 0, 2}});
  }
  return e;
}

// A symbol of two pins and a body with its name text, in the item layout of the version.
inline OldItem TwoPinItem(const std::string& name, uint32_t classId, bool oldest) {
  OldItem item;
  item.name = name;
  item.classId = classId;
  item.oldest = oldest;
  item.action = 2;
  item.elements = TwoPinElements(oldest);
  item.elements.push_back({7, {0, 0}, {0, 0}, {5, 6, 7, 8}});  // POLY, two points (h, v) old
  item.pool = "U?" + name;
  item.texts.push_back({-1, 0, 2, 0, 9, 1});
  item.texts.push_back({-4, 2, uint16_t(name.size()), 1, 12, 0});
  if (!oldest) item.styles = {{0, 10, 0, "Helvetica"}, {1, 12, 1, "Courier"}};
  return item;
}

}  // namespace old_library
