// Each stored record of the sheet file on its own: a row is one record's bytes
// written from its layout, put in place of the small sheet's record of that
// kind in a file of either byte order, read, checked field by field and
// written back, where it must give the same bytes (little-endian, as this
// machine writes). A fault in a record's form names the record and the byte
// within it. The sheet reader accepts one version of the format, which these
// files carry.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/testing/ScriptedPresenter.h"
#include "schematic/database/files/SheetDocuments.h"
#include "schematic/database/records/SheetRecords.h"
#include "tests/schematic/support/SheetFixtures.h"
#include "tests/support/RecordBytes.h"

using namespace record_bytes;
using sheet_fixture::MapSheetFile;

namespace {

constexpr uint32_t kRes = (16u << 10) | 3;  // "RES" in the small sheet's name pool
constexpr uint32_t kR1 = (19u << 10) | 2;   // "R1"

struct RecordRow {
  const char* shows;
  const char* at;  // the small sheet's record the row takes the place of
  std::vector<record_bytes::Field> fields;
  std::function<void(SheetRecord*)> expect;
  // Leading bytes a read of the other byte order may compute anew (a text's
  // bounds, measured again in the font that stands in for one not installed).
  size_t measuredInTwin = 0;
};

class SheetRecordBytes : public ::testing::Test {
 protected:
  void SetUp() override {
    SheetRecord* small = sheet_fixture::BuildSmallSheet().sheet;
    little_ = sheet_fixture::WriteSheetBytes(small);
    DisposeSheetRecord(small);
    big_ = sheet_fixture::TwinOf(little_);
  }

  // Every row in both byte orders: read, fields, written back.
  void Run(const std::vector<RecordRow>& rows) {
    const sheet_fixture::FileMap map = MapSheetFile(little_);
    for (const RecordRow& row : rows)
      for (bool big : {false, true}) {
        SCOPED_TRACE(std::string(row.shows) + (big ? " (big-endian file)" : " (little-endian file)"));
        const std::string record = Encode(row.fields, big), expected = Encode(row.fields, false);
        std::string file = big ? big_ : little_;
        file.replace(size_t(map.Of(row.at)), record.size(), record);
        SheetRecord* sheet = nullptr;
        ASSERT_EQ(sheet_fixture::ReadSheetBytes(file, &sheet), noErr) << SheetDamageReason();
        row.expect(sheet);
        const std::string written = sheet_fixture::WriteSheetBytes(sheet);
        DisposeSheetRecord(sheet);
        const size_t at = size_t(MapSheetFile(written).Of(row.at));
        const size_t from = big ? row.measuredInTwin : 0;
        EXPECT_EQ(Difference(written.substr(at + from, expected.size() - from), expected.substr(from)), "same");
      }
  }

  testing_platform::ScriptedPresenter presenter_;
  std::string little_, big_;
};

// Component record: symbol name token, bounds, position, id, two flag bytes,
// serial, class id and the link (0 in files). The id stays 1 (the pin and the
// package refer to it) and the packaged bit stays set.
TEST_F(SheetRecordBytes, Component) {
  auto component = [](SheetRecord* s) { return s->firstComponent->stored; };
  Run({
      {"a component with its flag bits from the symbol", "component0",
       Join({{L(kRes)},
             RectFields(90, 95, 131, 161),
             {W(104), W(208), W(1), Flags(0x11, 0x5A)},
             {L(0x01020304), L(7), L(0)}}),
       [&](SheetRecord* s) {
         const StoredSheetComponent c = component(s);
         EXPECT_EQ(+c.symbolName, kRes);
         EXPECT_EQ(+c.bounds.top, 90);
         EXPECT_EQ(+c.bounds.right, 161);
         EXPECT_EQ(+c.position.v, 104);
         EXPECT_EQ(+c.position.h, 208);
         EXPECT_EQ(+c.componentId, 1);
         EXPECT_EQ(+c.componentFlags[0], 0x11);
         EXPECT_EQ(+c.componentFlags[1], 0x5A);
         EXPECT_EQ(+c.serial, 0x01020304u);
         EXPECT_EQ(+c.classId, 7u);
       }},
      {"a selected component left of and above the origin", "component0",
       Join({{L(kRes)},
             RectFields(-40, -300, -2, -1),
             {W(-20), W(-310), W(1), Flags(0x90, 0x00)},
             {L(0xFFFFFFFE), L(7), L(0)}}),
       [&](SheetRecord* s) {
         const StoredSheetComponent c = component(s);
         EXPECT_EQ(+c.bounds.left, -300);
         EXPECT_EQ(+c.position.h, -310);
         EXPECT_EQ(+c.componentFlags[0], kComponentSelected | kComponentPackaged);
         EXPECT_EQ(+c.serial, 0xFFFFFFFEu);
       }},
  });
}

// Text record: bounds, string and second string tokens, kind, the flag bytes
// (low bits first whatever the byte order), owner id and number, style number.
TEST_F(SheetRecordBytes, Text) {
  auto text = [](SheetRecord* s) { return s->firstText->stored; };
  Run({
      {"a hidden reference designator shown expanded", "text0",
       Join({RectFields(10, 20, 22, 44), {L(kR1), L(0), W(-1), Flags(0x20, 0x40), W(1), W(0), L(0)}}),
       [&](SheetRecord* s) {
         const StoredSheetText t = text(s);
         EXPECT_EQ(+t.string, kR1);
         EXPECT_EQ(+t.textKind, -1);
         EXPECT_EQ(+TextFlagsWord(s->firstText), kTextFlagExpanded | kTextFlagHidden);
         EXPECT_EQ(+t.ownerId, 1);
       },
       8},
      {"a rotated text with a second string and an owner number", "text0",
       Join({RectFields(-8, 300, 40, 312), {L(kR1), L(kRes), W(-1), Flags(0x04, 0x00), W(1), W(3), L(0)}}),
       [&](SheetRecord* s) {
         const StoredSheetText t = text(s);
         EXPECT_EQ(+t.altString, kRes);
         EXPECT_EQ(+TextFlagsWord(s->firstText), kTextFlagRotated90);
         EXPECT_EQ(+t.ownerNumber, 3);
       },
       8},
  });
}

// Wire record: bounds, start and end points, the end nodes' indexes in the net,
// the slot bytes, the flag bytes, number, bus segment and vertex count; the
// block of vertices follows the record in the file.
TEST_F(SheetRecordBytes, Wire) {
  auto pinWire = [](SheetRecord* s) { return s->firstNet->firstNode->wireSlots[0]; };
  auto busWire = [](SheetRecord* s) { return s->firstNet->firstNode->next->wireSlots[1]; };
  Run({
      {"a wire from a pin to a junction with one vertex", "net0.wire0",
       Join({RectFields(58, 200, 92, 230),
             {W(91), W(201), W(59), W(229), L(1), L(2)},
             {Bytes("\x02\x04"), Flags(0x00, 0x81), W(1), W(0), W(1)}}),
       [&](SheetRecord* s) {
         const SheetWire* w = pinWire(s);
         ASSERT_NE(w, nullptr);
         EXPECT_EQ(+w->bounds.right, 230);
         EXPECT_EQ(+w->start.v, 91);
         EXPECT_EQ(+w->end.h, 229);
         EXPECT_EQ(+w->endNode, s->firstNet->firstNode->next);
         EXPECT_EQ(+w->startSlot, 2);
         EXPECT_EQ(+w->endSlot, 4);
         EXPECT_EQ(+w->flags[1], 0x81);
         EXPECT_EQ(+w->number, 1);
         EXPECT_EQ(+w->vertexCount, 1);
       }},
      {"a wire from a junction to bus segment 1 with an open end", "net0.wire1",
       Join({RectFields(28, 204, 62, 206),
             {W(60), W(205), W(29), W(205), L(2), L(0)},
             {Bytes(std::string("\x02\x00", 2)), Flags(kWireBusEnd, 0x00), W(2), W(1), W(0)}}),
       [&](SheetRecord* s) {
         const SheetWire* w = busWire(s);
         ASSERT_NE(w, nullptr);
         EXPECT_EQ(+w->end.v, 29);
         EXPECT_EQ(+w->endNode, nullptr);
         EXPECT_EQ(+w->flags[0], kWireBusEnd);
         EXPECT_EQ(+w->number, 2);
         EXPECT_EQ(+w->busSegment, 1);
         EXPECT_EQ(+w->vertexCount, 0);
       }},
  });
}

// Bus record: two flag bytes, the name in 18 bytes, member count, segment
// count and priority; the segments block and the members follow it.
TEST_F(SheetRecordBytes, Bus) {
  Run({
      {"a bus of one member and one segment", "bus0",
       Join({{Flags(0x00, 0x24), PString("BUS:1", 18)}, {W(1), W(1), W(9)}}),
       [&](SheetRecord* s) {
         const SheetBus* b = BusOf(s->firstBus);
         EXPECT_EQ(+b->flags[1], 0x24);
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(b->name) + 1, b->name[0]), "BUS:1");
         EXPECT_EQ(+b->memberCount, 1);
         EXPECT_EQ(+b->segmentCount, 1);
         EXPECT_EQ(+b->priority, 9);
       }},
      {"a bus whose name fills its field", "bus0",
       Join({{Flags(0x00, 0x00), PString("ADDRESS_BUS:0..15", 18)}, {W(1), W(1), W(-2)}}),
       [&](SheetRecord* s) {
         const SheetBus* b = BusOf(s->firstBus);
         EXPECT_EQ(+b->name[0], 17);
         EXPECT_EQ(+b->priority, -2);
       }},
  });
}

// Package name: its block's length, then the record as it stands in its
// block: index, the link (0 in files) and the length-prefixed name. Index 1
// is the hidden name the small sheet's package refers to.
TEST_F(SheetRecordBytes, PackageName) {
  Run({
      {"a package name",
       "packageName0",
       {L(10), W(1), L(0), Bytes("\x03VCC")},
       [&](SheetRecord* s) {
         const PackageNameRecord* r = HandleAs<PackageNameRecord>(s->firstPackageName);
         EXPECT_EQ(+r->index, 1);
         EXPECT_EQ(std::string(reinterpret_cast<const char*>(r->name) + 1, r->name[0]), "VCC");
       }},
  });
}

}  // namespace
