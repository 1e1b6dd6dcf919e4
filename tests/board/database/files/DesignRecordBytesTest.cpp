// Each stored record of the board design file on its own: a row is one
// record's bytes written from its layout, put in place of the fixture design's
// record of that kind in a file of either byte order, of this version and of
// the oldest version the design file reader accepts (816), read, checked field
// by field and written back, where it must give the same bytes (little-endian,
// as this machine writes). A fault in a record's form names the record and
// the byte within it.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "board/database/hooks/DatabaseHooks.h"
#include "board/database/records/DesignRecords.h"
#include "tests/board/database/files/ForeignDesignFile.h"
#include "tests/board/support/DesignFileSupport.h"
#include "tests/support/RecordBytes.h"

using namespace record_bytes;

namespace {

// Where the fixture design's file holds the record a row stands for.
enum class Place { firstText, firstPad, firstLink };

size_t PlaceIn(const std::string& file, Place place) {
  const DesignDirectory dir = DirectoryOf(file);
  switch (place) {
    case Place::firstText:
      return dir.textsOffset;
    case Place::firstPad:  // the first object's 46 bytes, its element count, the element's size
      return dir.objectsOffset + kStoredObjectSize + 4 + 4;
    case Place::firstLink:
      return foreign_design::FindLandmarks(file).firstLinkRecord;
  }
  return 0;
}

struct RecordRow {
  const char* shows;
  Place place;
  std::vector<record_bytes::Field> fields;
  std::function<void(DesignRecord*)> expect;
};

class DesignRecordBytes : public DesignFileTest {
 protected:
  void SetUp() override {
    DesignFileTest::SetUp();
    little_ = SaveFixture("fixture.QBD");
    // An older version is converted when the person agrees.
    gDatabaseHooks.shell.confirmAlert = [](ConstStringPtr, ConstStringPtr, ConstStringPtr) -> int16_t { return 1; };
  }

  // A field of the fixture's file that a row keeps (a token into its pool).
  uint32_t FixtureLong(Place place, size_t offset) const { return GetLong(little_, PlaceIn(little_, place) + offset); }

  // Every row in both byte orders and both versions: read, fields, written back.
  void Run(const std::vector<RecordRow>& rows) {
    const std::string big = foreign_design::ToBigEndian(little_);
    for (const RecordRow& row : rows)
      for (bool bigEndian : {false, true})
        for (uint16_t version : {kDesignFileVersion, kOldestDesignFileVersion}) {
          SCOPED_TRACE(std::string(row.shows) + (bigEndian ? ", big-endian" : ", little-endian") + ", version " +
                       std::to_string(version));
          const std::string record = Encode(row.fields, bigEndian), expected = Encode(row.fields, false);
          std::string file = bigEndian ? big : little_;
          file.replace(PlaceIn(little_, row.place), record.size(), record);
          const std::string versionWord = Encode({W(version)}, bigEndian);
          file.replace(0, 2, versionWord);
          file.replace(kDesignBlockFileOffset + offsetof(StoredDesignHeader, fileVersion), 2, versionWord);
          Write("row.QBD", file);
          DesignRecord* g = Open("row.QBD");
          ASSERT_NE(g, nullptr);
          row.expect(g);
          FSSpec saved = Spec("saved.QBD");
          ASSERT_TRUE(SaveDesignFile(g, &saved));
          DisposeDesign(g);
          const std::string written = Bytes("saved.QBD");
          EXPECT_EQ(Difference(written.substr(PlaceIn(written, row.place), expected.size()), expected), "same");
        }
  }

  std::string little_;
};

const DesignElement& FirstElement(DesignRecord* g) {
  return HandleAs<DesignElement>(HandleAs<DesignObject>(g->objectListHead)->elements)[0];
}

const LinkRecord& FirstLink(DesignRecord* g) {
  auto* net = static_cast<NetRecord*>(ElementPointer(g->netStore, 1));
  return *static_cast<const LinkRecord*>(ElementPointer(net->links, 1));
}

// Element: four shape parameters, pin index, two flag bytes (a bit string),
// kind, layer, point, bounds, and the net and tie slots of a pin. The first
// element of the fixture's first object is the pin of net 1's tie 1.
TEST_F(DesignRecordBytes, FootprintPad) {
  Run({
      {"a round pad, the pin of net 1", Place::firstPad,
       Join({{W(70), W(38), W(70), W(0), W(1), Flags(0x80, 0x01), W(kRoundPadKind), W(2)},
             {W(-5), W(12)},
             RectFields(-40, -23, 30, 47),
             {L(1), L(1)}}),
       [](DesignRecord* g) {
         const DesignElement& e = FirstElement(g);
         EXPECT_EQ(+e.param[0], 70);
         EXPECT_EQ(+e.param[1], 38);
         EXPECT_EQ(+e.pinIndex, 1);
         EXPECT_EQ(+e.flags[0], 0x80);
         EXPECT_EQ(+e.flags[1], 0x01);
         EXPECT_EQ(+e.kind, kRoundPadKind);
         EXPECT_EQ(+e.layer, 2);
         EXPECT_EQ(+e.point.v, -5);
         EXPECT_EQ(+e.point.h, 12);
         EXPECT_EQ(+e.bounds.left, -23);
         EXPECT_EQ(+e.bounds.right, 47);
         EXPECT_EQ(+e.net, 1);
         EXPECT_EQ(+e.tie, 1);
       }},
      {"a rectangular pad with a hole on layer 3", Place::firstPad,
       Join({{W(120), W(32), W(60), W(-7), W(1), Flags(0x00, 0x00), W(kRectPadHKind), W(3)},
             {W(300), W(1200)},
             RectFields(270, 1140, 330, 1260),
             {L(1), L(1)}}),
       [](DesignRecord* g) {
         const DesignElement& e = FirstElement(g);
         EXPECT_EQ(+e.param[3], -7);
         EXPECT_EQ(+e.kind, kRectPadHKind);
         EXPECT_EQ(+e.layer, 3);
         EXPECT_EQ(+e.bounds.bottom, 330);
       }},
  });
}

// Text: bounds, the string's token, a spare long, the type, two flag bytes,
// the object it belongs to, layer, stroke width, a reserved word and the
// style's number. The token and style number stay the fixture's.
TEST_F(DesignRecordBytes, Text) {
  const uint32_t token = FixtureLong(Place::firstText, 8), style = FixtureLong(Place::firstText, 28);
  Run({
      {"a reference designator turned 90 degrees", Place::firstText,
       Join({RectFields(4, 6, 16, 36),
             {L(token), L(0), W(kTextRefDes), Flags(0x04, 0x01), W(1), W(1)},
             {W(10), W(0), L(style)}}),
       [&](DesignRecord* g) {
         const StoredTextRecord& t = g->textListHead->stored;
         EXPECT_EQ(+t.bounds.right, 36);
         EXPECT_EQ(+t.token, token);
         EXPECT_EQ(+t.pinNode, kTextRefDes);
         EXPECT_TRUE(TextFlag(g->textListHead, kTextRot90));
         EXPECT_TRUE(TextFlag(g->textListHead, kTextVector));
         EXPECT_EQ(+t.objectIndex, 1);
         EXPECT_EQ(+t.layer, 1);
         EXPECT_EQ(+t.vectorLineWidth, 10);
       }},
      {"a hidden, mirrored text on layer 21", Place::firstText,
       Join({RectFields(-12, 700, 0, 760),
             {L(token), L(0), W(kTextRefDes), Flags(0x20, 0x02), W(1), W(21)},
             {W(6), W(0), L(style)}}),
       [&](DesignRecord* g) {
         const StoredTextRecord& t = g->textListHead->stored;
         EXPECT_EQ(+t.bounds.top, -12);
         EXPECT_TRUE(TextFlag(g->textListHead, kTextNotVisible));
         EXPECT_TRUE(TextFlag(g->textListHead, kTextDrawLeft));
         EXPECT_EQ(+t.layer, 21);
         EXPECT_EQ(+t.vectorLineWidth, 6);
       }},
  });
}

// Link: number, two flag bytes, start tie, start point, start track (width,
// layer, flags), end tie, end point, end track, the two angles, bounds,
// corner count, a working reference, its own slot, the corners' handle (0 in
// files) and two working longs. The fixture's first link runs from tie 1 to
// tie 2 with two corners, whose record follows the link store.
TEST_F(DesignRecordBytes, Link) {
  Run({
      {"a link with two corners", Place::firstLink,
       Join({{W(1), Flags(0x40, 0x00), L(1), W(1), W(20), W(14), W(3), W(0)},
             {L(2), W(2), W(40), W(18), W(4), W(1), W(45), W(-90)},
             RectFields(-3, 17, 9, 43),
             {W(2), L(0), L(1), L(0), L(0), L(0)}}),
       [](DesignRecord* g) {
         const LinkRecord& l = FirstLink(g);
         EXPECT_EQ(+l.reference, 1);
         EXPECT_EQ(+l.flags[0], 0x40);
         EXPECT_EQ(+l.startTie, 1u);
         EXPECT_EQ(+l.startPoint.h, 20);
         EXPECT_EQ(+l.start.width, 14);
         EXPECT_EQ(+l.start.layer, 3);
         EXPECT_EQ(+l.endTie, 2u);
         EXPECT_EQ(+l.endPoint.h, 40);
         EXPECT_EQ(+l.end.width, 18);
         EXPECT_EQ(+l.end.layer, 4);
         EXPECT_EQ(+l.end.flags, 1);
         EXPECT_EQ(+l.startAngle, 45);
         EXPECT_EQ(+l.endAngle, -90);
         EXPECT_EQ(+l.bounds.top, -3);
         EXPECT_EQ(+l.cornerCount, 2);
         EXPECT_EQ(+l.ownIndex, 1u);
         EXPECT_NE(+l.corners, Handle(0));
       }},
  });
}

}  // namespace
