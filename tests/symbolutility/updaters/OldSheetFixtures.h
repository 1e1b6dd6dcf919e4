// Old schematic sheets (versions 800 to 863, big-endian) built byte by byte
// from the old layouts, for the sheet updater's tests, fuzz seeds and
// benchmark.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/symbolutility/updaters/OldLibraryFixtures.h"

namespace old_sheet {

using old_library::BigBytes;
using old_library::ElementBytes;
using old_library::OldElement;
using old_library::OldStyle;
using old_library::StyleBytes;
using old_library::TwoPinElements;

struct OldComponent {
  std::string name;
  bool pooled;  // the name in the pool (flag 0x40) or in the record
  uint32_t classId;
  int16_t id;
  int16_t position[2];  // v, h
  std::vector<uint8_t> textBlock;
  std::vector<OldElement> elements;
  uint32_t serial = 0;
  uint32_t link = 0x11223344;
  uint8_t flags0 = 0;  // 0x10: a section of a package
};

struct OldSheetText {
  int16_t kind;
  std::string text;
  int16_t ownerId = 0;
  uint8_t flags0 = 0;
  int16_t style = 0;
  int16_t size = 10;
  uint8_t face = 0;
  int16_t rect[4] = {10, 20, 22, 60};
};

struct OldNode {
  uint16_t kind;  // 1: a pin
  int16_t position[2];
  int16_t value;  // the pin's component id, or the slot count (4)
  int16_t index;
};
struct OldWire {
  int16_t number;
  uint32_t startNode, endNode;
  int16_t start[2], end[2];
  uint8_t startSlot, endSlot;
  std::vector<int16_t> vertices;  // v, h pairs
  uint8_t flags0 = 0;
};
struct OldNet {
  std::string name;
  bool pooled;
  std::vector<OldNode> nodes;
  std::vector<OldWire> wires;
};

struct OldBus {
  std::string name;
  std::vector<std::vector<int16_t>> segments;  // top, left, bottom, right, number
  std::vector<std::string> members;
  int16_t priority = 3;
};

// A package as the old files hold it: today's 20-byte record whose slots at
// +4 and +16 hold the lengths of its text and of its hidden-name set, the
// two blocks, the section entries (the pin-swap text's length at +8; the
// pair count at +12 only in 14-byte entries) and each entry's pin-swap text.
struct OldSection {
  uint32_t link;  // 0xFFFF << 16 | the component id, or -1
  uint32_t classId;
  uint16_t pairs;  // 14-byte entries only
  std::string swaps;
};
struct OldPackage {
  std::string text;
  std::vector<uint8_t> hidden;
  std::vector<OldSection> sections;
  uint8_t flags0 = 0;
};
struct OldPackageName {
  int16_t index;
  std::string name;
};

struct OldSheet {
  uint16_t version = 848;
  uint32_t type = 0x51434544;  // QCED
  int16_t grid = 12;
  std::vector<std::vector<uint8_t>> classRecords;  // each its bytes, the key first
  std::vector<OldComponent> components;
  std::vector<OldStyle> styles;
  std::vector<OldSheetText> texts;
  std::vector<OldNet> nets;
  std::vector<OldBus> buses;
  std::vector<OldPackage> packages;
  std::vector<OldPackageName> packageNames;
  uint16_t entrySize = 14;  // 12 in the oldest files
};

inline std::vector<uint8_t> PackageBytes(const OldPackage& p, uint16_t entrySize) {
  BigBytes out;
  out.B(p.flags0).B(0).W(uint16_t(p.sections.size())).L(uint32_t(p.text.size())).L(0).L(0).L(uint32_t(p.hidden.size()));
  for (char ch : p.text) out.B(uint8_t(ch));
  out.Raw(p.hidden);
  for (const OldSection& e : p.sections) {
    out.L(e.link).L(e.classId).L(uint32_t(e.swaps.size()));
    if (entrySize >= 14) out.W(e.pairs);
    if (entrySize == 13) out.B(uint8_t(e.pairs >> 8));  // a stray byte where a count would start
    out.Zeros(entrySize > 14 ? entrySize - 14u : 0);
  }
  for (const OldSection& e : p.sections)
    for (char ch : e.swaps) out.B(uint8_t(ch));
  return out.bytes;
}

constexpr uint32_t kHeaderLength = 148;

// The pool holds every pooled name (length-prefixed) and every text string.
inline std::vector<uint8_t> SheetBytes(const OldSheet& s) {
  const bool oldest = s.version == 800;
  std::string pool = "POOL";
  auto addName = [&](const std::string& n) {
    uint32_t at = uint32_t(pool.size());
    pool += char(n.size());
    pool += n;
    return at;
  };
  auto addText = [&](const std::string& t) {
    uint32_t at = uint32_t(pool.size());
    pool += t;
    return at;
  };
  auto fieldName = [](BigBytes& out, const std::string& n, size_t field) {
    out.B(uint8_t(n.size()));
    for (size_t i = 0; i + 1 < field; ++i) out.B(i < n.size() ? uint8_t(n[i]) : 0);
  };

  BigBytes comps;
  for (const OldComponent& c : s.components) {
    if (c.pooled)
      comps.L(addName(c.name)).W(0).Zeros(8).L(c.serial);
    else
      fieldName(comps, c.name, 18);
    comps.L(c.classId).W(uint16_t(c.id)).B(uint8_t((c.pooled ? 0x40 : 0) | c.flags0)).B(0);
    comps.W(uint16_t(c.position[0]))
        .W(uint16_t(c.position[1]))
        .W(uint16_t(c.position[0] + 40))
        .W(uint16_t(c.position[1] + 60));
    comps.W(uint16_t(c.position[0])).W(uint16_t(c.position[1])).L(c.link);
    comps.W(uint16_t(c.textBlock.size())).Raw(c.textBlock);
    comps.W(uint16_t(c.elements.size()));
    for (const OldElement& e : c.elements) comps.Raw(ElementBytes(e));
  }
  BigBytes styles;
  if (!oldest)  // the oldest sheets have no style section
    for (const OldStyle& st : s.styles) styles.Raw(StyleBytes(st));
  BigBytes texts;
  for (const OldSheetText& t : s.texts) {
    uint32_t at = addText(t.text);
    texts.W(uint16_t(oldest ? at : 0))
        .W(uint16_t(t.ownerId))
        .B(t.flags0)
        .B(0)
        .W(0)
        .W(uint16_t(t.kind))
        .W(uint16_t(t.text.size()))
        .W(uint16_t(t.style))
        .W(uint16_t(t.size))
        .B(t.face)
        .B(0);
    for (int16_t r : t.rect) texts.W(uint16_t(r));
    if (!oldest) texts.L(at).L(0);
  }
  BigBytes nets;
  for (const OldNet& n : s.nets) {
    if (n.pooled)
      nets.L(addName(n.name)).W(0).L(0).W(0).Zeros(6).B(0x80).B(0);
    else
      fieldName(nets, n.name, 18), nets.B(0).B(0);
    nets.W(2).W(0).W(0).W(0).W(100).W(100);
    nets.W(uint16_t(n.nodes.size()));
    for (const OldNode& d : n.nodes)
      nets.W(d.kind)
          .B(0)
          .B(0)
          .W(uint16_t(d.position[0]))
          .W(uint16_t(d.position[1]))
          .W(uint16_t(d.value))
          .W(uint16_t(d.index));
    nets.W(uint16_t(n.wires.size()));
    for (const OldWire& w : n.wires) {
      nets.W(uint16_t(w.number))
          .B(w.flags0)
          .B(0)
          .W(0)
          .L(w.startNode)
          .W(uint16_t(w.start[0]))
          .W(uint16_t(w.start[1]))
          .L(w.endNode)
          .W(uint16_t(w.end[0]))
          .W(uint16_t(w.end[1]))
          .B(w.startSlot)
          .B(w.endSlot)
          .L(0)
          .L(0)
          .W(uint16_t(w.vertices.size() / 2));
      for (int16_t v : w.vertices) nets.W(uint16_t(v));
    }
  }
  BigBytes buses;
  for (const OldBus& b : s.buses) {
    buses.B(0).B(0);
    fieldName(buses, b.name, 18);
    buses.W(uint16_t(b.members.size())).W(uint16_t(b.segments.size())).W(uint16_t(b.priority));
    for (const auto& seg : b.segments)
      buses.W(uint16_t(seg[0]))
          .W(uint16_t(seg[1]))
          .W(uint16_t(seg[2]))
          .W(uint16_t(seg[3]))
          .B(0)
          .B(0)
          .W(uint16_t(seg[4]));
    for (const std::string& m : b.members) {
      buses.B(uint8_t(m.size()));
      for (char ch : m) buses.B(uint8_t(ch));
    }
  }
  BigBytes packages;
  for (const OldPackage& p : s.packages) packages.Raw(PackageBytes(p, s.entrySize));
  BigBytes names;
  for (const OldPackageName& n : s.packageNames) {
    names.W(uint16_t(n.index)).L(0).B(uint8_t(n.name.size()));
    for (char ch : n.name) names.B(uint8_t(ch));
    if (n.name.empty() && s.version < 832) names.B(0);
  }
  BigBytes classes;
  for (const auto& r : s.classRecords) classes.L(uint32_t(r.size())).Raw(r);

  // Header, directory, then the sections in a row.
  const uint32_t dirAt = kHeaderLength;
  uint32_t at = dirAt + 98;
  const uint32_t poolAt = at;
  at += uint32_t(pool.size());
  const uint32_t classAt = at;
  at += uint32_t(classes.size());
  const uint32_t compAt = at;
  at += uint32_t(comps.size());
  const uint32_t styleAt = at;
  at += uint32_t(styles.size());
  const uint32_t textAt = at;
  at += uint32_t(texts.size());
  const uint32_t netAt = at;
  at += uint32_t(nets.size());
  const uint32_t busAt = at;
  at += uint32_t(buses.size());
  const uint32_t packageAt = at;
  at += uint32_t(packages.size());
  const uint32_t namesAt = at;

  BigBytes out;
  out.W(s.version).L(kHeaderLength).L(dirAt).B(0).B(0).L(7).L(0x00ABCDEF).L(s.type);
  out.Zeros(42 - out.size());
  out.W(10).B(0).B(0).W(1).W(uint16_t(s.grid)).W(5).B(1).B(1).W(100).B(1).B(0).B(1);
  out.Zeros(70 - out.size());
  out.W(3).L(0).Zeros(4).W(1).W(0).W(0).W(0).W(0);
  out.Zeros(kHeaderLength - out.size());
  out.L(classAt).W(uint16_t(s.classRecords.size())).L(0);
  out.L(compAt).W(uint16_t(s.components.size())).W(42);
  out.L(textAt).W(uint16_t(s.texts.size())).W(oldest ? 26 : 34);
  out.L(netAt).W(uint16_t(s.nets.size())).W(32).W(12).W(34);
  out.L(busAt).W(uint16_t(s.buses.size())).W(26).W(12);
  out.L(packageAt).W(uint16_t(s.packages.size())).W(20).W(s.entrySize);
  out.L(namesAt).W(uint16_t(s.packageNames.size())).W(0);
  out.L(poolAt).L(uint32_t(pool.size()));
  out.L(oldest ? 0 : styleAt).W(uint16_t(oldest ? 0 : s.styles.size()));
  out.Zeros(18);
  for (char ch : pool) out.B(uint8_t(ch));
  out.Raw(classes.bytes)
      .Raw(comps.bytes)
      .Raw(styles.bytes)
      .Raw(texts.bytes)
      .Raw(nets.bytes)
      .Raw(buses.bytes)
      .Raw(packages.bytes)
      .Raw(names.bytes);
  return out.bytes;
}

// Two components joined by one net through a junction, a second net, a bus
// with that net as its member, texts of each kind the updater treats.
inline OldSheet SmallSheet(uint16_t version) {
  const bool oldest = version == 800;
  OldSheet s;
  s.version = version;
  if (version == 800 || version == 816) s.type = 0;
  s.classRecords = {{0, 0, 0, 7, 1, 2, 3, 4, 5, 6, 7, 8}, {0, 0, 0, 9, 9, 9}};
  s.components.push_back({"NAND", true, 7, 1, {100, 100}, {1, 2, 3}, TwoPinElements(oldest), 41});
  s.components.push_back({"R\xA5", false, 8, 2, {100, 300}, {}, TwoPinElements(oldest)});
  s.styles = {{1, 12, 0x04, "Courier"}, {0, 10, 0, "Helvetica"}};
  s.texts.push_back({-3, "loose \xA5", 0, 0, 1});
  s.texts.push_back({-1, "U1", 1, 0, 0});
  s.texts.push_back({3,
                     "I\xA5\x1B"
                     "attr",
                     2});  // a pin text of component 2, whose class has no record
  s.texts.push_back({-5, "data bus", 0});
  OldNet a{"data bus", false, {}, {}};
  a.nodes = {{1, {120, 90}, 1, 1}, {1, {120, 370}, 2, 2}, {0, {120, 200}, 4, 3}};
  a.wires = {{1, 1, 3, {120, 90}, {120, 200}, 1, 3, {}}, {2, 3, 2, {120, 200}, {120, 370}, 1, 1, {130, 250}}};
  s.nets.push_back(a);
  OldNet b{"DATA_BUS", true, {}, {}};
  b.nodes = {{1, {120, 160}, 1, 1}};
  b.wires = {{3, 1, 0, {120, 160}, {200, 160}, 0, 0, {}}};
  s.nets.push_back(b);
  s.buses.push_back({"B", {{300, 0, 304, 200, 1}}, {"DATA_BUS"}});
  return s;
}

// A sheet of that many two-pin components in rows, joined in pairs by nets
// of one wire, a name text each. lowerCase: the nets are named in lower case,
// as before names were upper case, and each has a label showing its name, so
// that the update renames every net and every label.
inline OldSheet PairedSheet(int32_t components, bool lowerCase) {
  OldSheet s;
  s.classRecords = {{0, 0, 0, 1, 0x4E, 0x75}};
  for (int32_t i = 0; i < components; ++i) {
    const int16_t v = int16_t(100 + (i / 100) * 150), h = int16_t(100 + (i % 100) * 100);
    s.components.push_back(
        {"PART" + std::to_string(i % 40), i % 2 == 0, 1, int16_t(i + 1), {v, h}, {1, 2}, TwoPinElements(false)});
    s.texts.push_back(
        {-4, "PART" + std::to_string(i % 40), int16_t(i + 1), 0, 0, 10, 0, {int16_t(v - 12), h, v, int16_t(h + 40)}});
  }
  s.styles = {{0, 10, 0, "Helvetica"}};
  for (int32_t n = 0; n < components / 2; ++n) {
    const OldComponent& a = s.components[size_t(2 * n)];
    const OldComponent& b = s.components[size_t(2 * n + 1)];
    OldNet net{(lowerCase ? "n" : "N") + std::to_string(n), n % 2 == 0, {}, {}};
    net.nodes = {{1, {int16_t(a.position[0] + 20), int16_t(a.position[1] + 70)}, a.id, 1},
                 {1, {int16_t(b.position[0] + 20), int16_t(b.position[1] - 10)}, b.id, 2}};
    const int16_t v = net.nodes[0].position[0], h = net.nodes[0].position[1];
    net.wires = {{int16_t(n + 1), 1, 2, {v, h}, {net.nodes[1].position[0], net.nodes[1].position[1]}, 0, 0, {}}};
    if (lowerCase)
      s.texts.push_back({-5, net.name, 0, 0, 0, 10, 0, {int16_t(v - 12), int16_t(h + 4), v, int16_t(h + 40)}});
    s.nets.push_back(net);
  }
  return s;
}
}  // namespace old_sheet
