// The DXF writer on its own: the entities it writes for the drawing calls that
// need a choice (circle or ellipse, shared arc blocks, a polygon painted after
// its frame, turned and tabbed texts) and the blocks it refuses when they come
// out of order. Whole sheets written through it are the DXF export's tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/Files.h"
#include "platform/draw/QuickDraw.h"
#include "platform/testing/ScriptedPresenter.h"
#include "platform/testing/Testing.h"
#include "schematic/outputs/DxfWriter.h"

namespace {

// The search resumes one character past each hit, so overlapping hits count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

class DxfWriterTest : public ::testing::Test {
 protected:
  // Runs draw into the writer's port over a sheet's drawing area and returns
  // the file.
  template <typename Draw>
  std::string WriteDrawing(Draw&& draw) {
    FSSpec spec{};
    FSMakeFSSpec(scratch_.Path(), "drawing.dxf", &spec);
    DxfWriter writer;
    Rect page{0, 0, 2592, 3312};
    EXPECT_TRUE(DxfBeginWriter(&page, 72, &spec, &writer));
    GrafPtr port = InstallDxfDrawingProcs();
    GrafPtr saved = GetPort();
    // The earlier port is made current again before the writer's port is disposed, so that no
    // disposed port stays current. DxfFinish must come before the file is read, since the tests
    // look for the closing EOF.
    SetPort(port);
    draw(&writer);
    SetPort(saved);
    DisposeDxfPort(port);
    EXPECT_EQ(DxfFinish(&writer), 0);
    return testing_platform::ReadWholeFile(FSSpecPath(spec));
  }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const testing_platform::ShownMessage& m : presenter_.Messages()) texts.push_back(m.request.text);
    return texts;
  }

  testing_platform::ScratchFolder scratch_;
  testing_platform::ScriptedPresenter presenter_;
};

TEST_F(DxfWriterTest, DrawingCallsBecomeTheEntitiesTheirFormNeeds) {
  std::string dxf = WriteDrawing([](DxfWriter*) {
    PenNormal();
    // Rect takes top, left, bottom, right: circle is 20 by 20, ellipse 21 high by 20 wide, so one
    // unit of difference must already leave the circle case.
    Rect circle{100, 100, 120, 120}, ellipse{100, 200, 121, 220}, wide{200, 100, 230, 160};
    FrameOval(&circle);
    FrameOval(&ellipse);
    FrameArc(&wide, 0, 90);
    FrameArc(&wide, 0, 90);
    // QuickDraw counts angles clockwise from the top, so 90 points right and -45 sweeps back
    // towards the top. DXF counts counterclockwise from the right, which makes the same arc 0 to
    // 45.
    FrameArc(&circle, 90, -45);
    PolyHandle poly = OpenPoly();
    MoveTo(300, 300);
    LineTo(340, 300);
    LineTo(320, 330);
    LineTo(300, 300);
    ClosePoly();
    FramePoly(poly);
    PaintPoly(poly);
    KillPoly(poly);
    MoveTo(400, 400);
    DrawText("A\tB", 0, 3);
    GetPort()->txAngle = 90;
    MoveTo(500, 400);
    DrawText("UP", 0, 2);
    GetPort()->txAngle = 0;
  });
  // Block names appear once where the block is defined and once for each insertion: ELLIPSE 1 + 1,
  // ELLIPSEARC1 1 + 2. The first row compares two counts of the same file, so a line feed without
  // its carriage return fails it.
  struct Case {
    const char* what;
    std::string text;
    size_t count;
  } cases[] = {
      {"every line ends with CR LF", "\n", Count(dxf, "\r\n")},
      {"the equal oval is a circle (the other is block ELLIPSE's unit circle)", "0\r\nCIRCLE\r\n", 2},
      {"the unequal oval inserts block ELLIPSE (and the block is defined once)", "2\r\nELLIPSE\r\n", 2},
      {"two elliptical arcs of the same angles share one block", "2\r\nELLIPSEARC1\r\n", 3},
      {"no second arc block", "ELLIPSEARC2", 0},
      {"QuickDraw 90 back over 45 degrees is the DXF arc 0 to 45", "50\r\n0.000000\r\n51\r\n45.000000\r\n", 1},
      {"the paint after the frame is not written again", "0\r\nPOLYLINE\r\n", 1},
      {"a tab is written as ^I", "1\r\nA^IB\r\n", 1},
      {"a text at 90 degrees turns 270 the other way", "50\r\n270\r\n", 1},
      {"the header comes first", "0\r\nSECTION\r\n2\r\nHEADER\r\n", 1},
  };
  for (const Case& c : cases) EXPECT_EQ(Count(dxf, c.text), c.count) << c.what;
  // The EOF group is 8 characters long, so nothing may follow it.
  EXPECT_EQ(dxf.rfind("0\r\nEOF\r\n"), dxf.size() - 8);
  EXPECT_LT(dxf.find("2\r\nBLOCKS\r\n"), dxf.find("2\r\nENTITIES\r\n"));
}

// The first end finds no open block. Block 1 then opens, block 2 is refused inside it, and the
// next end closes block 1. Inserting block 1 starts the entities, after which block 3 comes too
// late. The messages are compared in that order.
TEST_F(DxfWriterTest, MisorderedBlocksAreRefusedWithTheirMessages) {
  std::string dxf = WriteDrawing([](DxfWriter* writer) {
    DxfEndBlock(writer);
    DxfBeginBlock(writer, 1);
    DxfBeginBlock(writer, 2);
    DxfEndBlock(writer);
    DxfInsertBlock(writer, 1, Point{10, 10});
    DxfBeginBlock(writer, 3);
  });
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{kDxfNoBlockBeginMessage, kDxfNestedBlockMessage, kDxfBlockInEntitiesMessage}));
  EXPECT_EQ(Count(dxf, "0\r\nBLOCK\r\n"), 2u) << "block 1 and the unit circle's";
  EXPECT_EQ(Count(dxf, "DXF_BLK_2"), 0u);
  EXPECT_EQ(Count(dxf, "DXF_BLK_3"), 0u);
}

}  // namespace
