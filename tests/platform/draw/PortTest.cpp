// Ports: surfaces, the current port, origin, drawn areas, bottlenecks and
// device ports.
#include <gtest/gtest.h>

#include <QPainter>
#include <QPicture>
#include <cstring>
#include <vector>

#include "tests/platform/draw/DrawTestSupport.h"

using draw_test::Canvas;
using draw_test::CountNonWhite;
using draw_test::Dump;
using draw_test::PixelAt;
using draw_test::R;

namespace {

TEST(Ports, CurrentPort) {
  Canvas a(4, 4), b(4, 4);
  // Making a Canvas also makes its port current, so b, made last, is the current port before any
  // SetPort call.
  EXPECT_EQ(GetPort(), b.port());
  SetPort(a.port());
  GrafPtr got = nullptr;
  GetPort(&got);
  EXPECT_EQ(got, a.port());
  EXPECT_EQ(qd.thePort, a.port());
  // Drawing goes to the current port only.
  PaintRect(&a.port()->portRect);
  EXPECT_EQ(CountNonWhite(a.port()), 16);
  EXPECT_EQ(CountNonWhite(b.port()), 0);
  SetPort(b.port());
}

// With no current port, drawing calls have to do nothing and queries have to give an empty answer:
// GetPixel is false and OpenPoly returns null. The port that was current is put back at the end.
TEST(Ports, NoCurrentPortIsHarmless) {
  GrafPtr saved = GetPort();
  SetPort(nullptr);
  Rect r = R(0, 0, 5, 5);
  PaintRect(&r);
  FrameOval(&r);
  LineTo(3, 3);
  DrawString(reinterpret_cast<const unsigned char*>("\x02hi"));
  EXPECT_FALSE(GetPixel(1, 1));
  EXPECT_EQ(OpenPoly(), nullptr);
  SetPort(saved);
}

TEST(Ports, InitialState) {
  Canvas c(10, 10);
  GrafPtr p = c.port();
  EXPECT_EQ(p->pnSize.h, 1);
  EXPECT_EQ(p->pnSize.v, 1);
  EXPECT_EQ(p->pnMode, patCopy);
  EXPECT_EQ(p->pnVis, 0);
  EXPECT_EQ(p->txMode, srcOr);
  EXPECT_EQ(p->fgColor, kPackedBlack);
  EXPECT_EQ(p->bkColor, kPackedWhite);
  // A pattern is eight bytes, one per row, so the arrays are compared element by element.
  EXPECT_TRUE(std::equal(p->pnPat.pat, p->pnPat.pat + 8, qd.black.pat));
  EXPECT_TRUE(std::equal(p->bkPat.pat, p->bkPat.pat + 8, qd.white.pat));
  PenState state;
  // Each value set here differs from the initial one, so the later checks can tell PenNormal's
  // reset from SetPenState's restore.
  PenSize(3, 4);
  PenMode(patXor);
  PenPat(&qd.gray);
  MoveTo(7, 8);
  GetPenState(&state);
  PenNormal();
  EXPECT_EQ(p->pnSize.h, 1);
  EXPECT_EQ(p->pnMode, patCopy);
  EXPECT_EQ(p->pnLoc.h, 7) << "PenNormal keeps the location";
  SetPenState(&state);
  EXPECT_EQ(p->pnSize.h, 3);
  EXPECT_EQ(p->pnSize.v, 4);
  EXPECT_EQ(p->pnMode, patXor);
  // Move is relative: from (7, 8) by (-2, 1) the pen lands on (5, 9).
  Move(-2, 1);
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen.h, 5);
  EXPECT_EQ(pen.v, 9);
}

TEST(Ports, ImagePortDrawsIntoTheCallersImage) {
  QImage image(12, 8, QImage::Format_RGB32);
  image.fill(Qt::white);
  GrafPort port;
  // The port draws into the image it is given instead of a copy, so the image has to outlive the
  // port's use of it. The port rectangle comes from the image's size.
  ASSERT_EQ(OpenPortOnImage(&port, &image), noErr);
  Rect expected = R(0, 0, 12, 8);
  EXPECT_TRUE(EqualRect(&port.portRect, &expected));
  EXPECT_EQ(port.portKind, kPortOnImage);
  SetPort(&port);
  Rect r = R(2, 2, 4, 4);
  PaintRect(&r);
  // The pixels are read straight from the caller's image below, so the port is flushed first.
  FlushPort(&port);
  EXPECT_EQ(image.pixel(2, 2) & 0xFFFFFF, 0u);
  // Rectangles leave out their right and bottom edges, so (2, 2, 4, 4) ends at pixel (3, 3) and
  // pixel (4, 4) stays white.
  EXPECT_EQ(image.pixel(4, 4) & 0xFFFFFF, 0xFFFFFFu);
  // A bigger image put under the port.
  QImage bigger(20, 10, QImage::Format_ARGB32_Premultiplied);
  bigger.fill(Qt::white);
  AttachPortImage(&port, &bigger);
  Rect grown = R(0, 0, 20, 10);
  EXPECT_TRUE(EqualRect(&port.portRect, &grown));
  Rect far = R(18, 8, 20, 10);
  PaintRect(&far);
  EXPECT_EQ(PortImage(&port), &bigger);
  EXPECT_EQ(bigger.pixel(19, 9) & 0xFFFFFF, 0u);
  ClosePort(&port);
  // Closing the port that is current leaves no current port, not a pointer to the closed one.
  EXPECT_EQ(GetPort(), nullptr);
  // Other formats are converted; empty images refused.
  QImage indexed(4, 4, QImage::Format_Indexed8);
  indexed.setColorCount(1);
  indexed.setColor(0, 0xFFFFFFFF);
  indexed.fill(0);
  ASSERT_EQ(OpenPortOnImage(&port, &indexed), noErr);
  // The conversion happens in place: the caller's own QImage changes its format, so any palette or
  // pixel layout assumed before the call no longer holds.
  EXPECT_EQ(indexed.format(), QImage::Format_RGB32);
  ClosePort(&port);
  QImage none;
  EXPECT_EQ(OpenPortOnImage(&port, &none), kErrInvalidParameter);
}

TEST(Ports, ImagesHandedOutStayAsTheyWere) {
  // A shallow copy of a port's image is not changed by later drawing, by
  // shapes or by text (the port's painter lets go of the shared image).
  Canvas c(40, 20);
  MoveTo(2, 15);
  DrawString(
      reinterpret_cast<const unsigned char*>("\x03"
                                             "abc"));
  // Assigning a QImage shares its pixels until one side writes, while copy() duplicates them at
  // once. The deep copy is thus the reference that shows whether later drawing reached the shared
  // pixels.
  QImage shallow = *PortImage(c.port());
  QImage deep = shallow.copy();
  Rect r = R(0, 0, 10, 10);
  PaintRect(&r);
  MoveTo(20, 15);
  DrawString(
      reinterpret_cast<const unsigned char*>("\x03"
                                             "xyz"));
  EXPECT_EQ(shallow, deep);
  EXPECT_NE(*PortImage(c.port()), deep);
}

TEST(Ports, SetOriginMovesTheCoordinatesButNotTheClip) {
  Canvas c(20, 10);
  SetOrigin(100, 50);
  Rect expected = R(100, 50, 120, 60);
  EXPECT_TRUE(EqualRect(&c.port()->portRect, &expected));
  // With the origin at (100, 50) this rectangle covers surface pixels (0, 0) and (1, 0). PixelAt
  // takes surface pixels while GetPixel takes local coordinates, so the same pixel is (1, 0) for
  // one and (101, 50) for the other.
  Rect r = R(100, 50, 102, 51);
  PaintRect(&r);
  EXPECT_EQ(PixelAt(c.port(), 0, 0), 0u);
  EXPECT_EQ(PixelAt(c.port(), 1, 0), 0u);
  EXPECT_TRUE(GetPixel(101, 50));
  EXPECT_FALSE(GetPixel(1, 0));
  // The clip keeps its numbers: set before the move it no longer covers the port.
  SetOrigin(0, 0);
  // The two pixels painted above have to go before the clip is narrowed, or the count of zero
  // below would fail because of them.
  EraseRect(&c.port()->portRect);
  Rect clip = R(0, 0, 5, 5);
  ClipRect(&clip);
  // The port now spans local columns 10 to 30 while the clip still ends at column 5, so nothing
  // can be painted.
  SetOrigin(10, 0);
  PaintRect(&c.port()->portRect);
  EXPECT_EQ(CountNonWhite(c.port()), 0);
  // PortSize keeps the top left corner and moves the other two edges: 10 + 5 gives a right edge of
  // 15.
  PortSize(5, 5);
  Rect sized = R(10, 0, 15, 5);
  EXPECT_TRUE(EqualRect(&c.port()->portRect, &sized));
}

TEST(Ports, DrawnAreasAreReported) {
  Canvas c(20, 20);
  Rect got;
  EXPECT_FALSE(TakePortDirtyRect(c.port(), &got));
  Rect r = R(2, 3, 5, 9);
  PaintRect(&r);
  ASSERT_TRUE(TakePortDirtyRect(c.port(), &got));
  EXPECT_TRUE(EqualRect(&got, &r));
  // Taking the area also clears it, so a second call with no drawing in between reports nothing.
  EXPECT_FALSE(TakePortDirtyRect(c.port(), &got));
  // Clipped to the surface; in surface coordinates after SetOrigin.
  Rect outside = R(-5, -5, 3, 3), clipped = R(0, 0, 3, 3);
  PaintRect(&outside);
  ASSERT_TRUE(TakePortDirtyRect(c.port(), &got));
  EXPECT_TRUE(EqualRect(&got, &clipped));
  SetOrigin(10, 10);
  Rect moved = R(12, 12, 14, 14), surface = R(2, 2, 4, 4);
  PaintRect(&moved);
  ASSERT_TRUE(TakePortDirtyRect(c.port(), &got));
  EXPECT_TRUE(EqualRect(&got, &surface));
  // Nothing drawn, nothing reported: a clipped-away shape, a hidden pen.
  Rect away = R(100, 100, 110, 110);
  PaintRect(&away);
  HidePen();
  // This rectangle lies inside the surface, so only the hidden pen keeps it from being reported.
  PaintRect(&moved);
  ShowPen();
  EXPECT_FALSE(TakePortDirtyRect(c.port(), &got));
  // Text and copies report too.
  MoveTo(12, 25);
  DrawString(reinterpret_cast<const unsigned char*>("\x01W"));
  EXPECT_TRUE(TakePortDirtyRect(c.port(), &got));
  CopyBits(c.port(), c.port(), &moved, &moved, srcCopy, nullptr);
  EXPECT_TRUE(TakePortDirtyRect(c.port(), &got));
}

// Every pixel that is not white lies in its row's tracked columns (and the
// tracked rows); with exact, each row's columns are just those of its pixels.
void ExpectTrackedRowsHoldThePixels(GrafPtr port, bool exact, const std::string& what) {
  int32_t top = 0, bottom = 0;
  const int32_t *first = nullptr, *end = nullptr;
  // A failed ASSERT here leaves only this helper; the calling test goes on to its next statement.
  ASSERT_TRUE(PortDrawnRows(port, &top, &bottom, &first, &end)) << what;
  const QImage* image = PortImage(port);
  for (int y = 0; y < image->height(); ++y) {
    // The start values make lo greater than hi for a row that is all white. Such a row is skipped,
    // so its tracked columns go unchecked even when exact is set.
    int lo = INT32_MAX, hi = INT32_MIN;
    for (int x = 0; x < image->width(); ++x)
      if (PixelAt(port, x, y) != 0xFFFFFFu) {
        lo = std::min(lo, x);
        hi = x + 1;
      }
    if (lo > hi) continue;
    EXPECT_TRUE(y >= top && y < bottom) << what << " row " << y;
    // The arrays are indexed by surface row, not by distance from top, and end is one past the
    // last column. The tracked span may be wider than the ink but never narrower, or whitening
    // could leave pixels behind.
    EXPECT_LE(first[y], lo) << what << " row " << y;
    EXPECT_GE(end[y], hi) << what << " row " << y;
    if (exact) {
      EXPECT_EQ(first[y], lo) << what << " row " << y;
      EXPECT_EQ(end[y], hi) << what << " row " << y;
    }
  }
}

TEST(Ports, TrackedRowsHoldEveryDrawingAndWhiteningClearsThem) {
  Canvas c(24, 20, 1, 10, 10);  // local (10, 10) is surface (0, 0)
  Rect all = R(10, 10, 34, 30);
  PaintRect(&all);  // before tracking: the first whitening clears it all the same
  ASSERT_TRUE(TrackPortRows(c.port(), true));
  int32_t top = 0, bottom = 0;
  const int32_t *first = nullptr, *end = nullptr;
  ASSERT_TRUE(PortDrawnRows(c.port(), &top, &bottom, &first, &end));
  EXPECT_EQ(top, 0);
  EXPECT_EQ(bottom, 20);
  WhitenDrawnRows(c.port());
  EXPECT_EQ(CountNonWhite(c.port()), 0);
  ASSERT_TRUE(PortDrawnRows(c.port(), &top, &bottom, &first, &end));
  // An empty range is one whose top is not above its bottom; no particular values are promised.
  EXPECT_GE(top, bottom);
  struct Case {
    const char* what;
    bool exact;  // drawn as spans: the rows hold just its pixels
    // The cases run one after another on the same port, so a case that changes the pen's size or
    // mode has to set it back before it returns.
    void (*draw)();
  };
  const Case cases[] = {
      {"oval", true,
       [] {
         Rect r = R(12, 11, 29, 26);
         PaintOval(&r);
       }},
      {"thick diagonal line", true,
       [] {
         PenSize(3, 2);
         MoveTo(11, 12);
         LineTo(30, 27);
         PenSize(1, 1);
       }},
      {"rectangle past the edge", true,
       [] {
         // In surface coordinates this is (-5, 15) to (5, 30), so only columns 0 to 4 of rows 15
         // to 19 can be drawn and tracked.
         Rect r = R(5, 25, 15, 40);
         PaintRect(&r);
       }},
      {"xor frame", true,
       [] {
         PenMode(patXor);
         Rect r = R(14, 14, 24, 22);
         FrameRect(&r);
         PenMode(patCopy);
       }},
      {"text", false,
       [] {
         MoveTo(12, 28);
         DrawString(reinterpret_cast<const unsigned char*>("\x02Wi"));
       }},
      {"copy of an oval", false,
       [] {
         // The copied square brings the white corners around the oval with it, so the tracked
         // columns may be wider than the ink and the case is not exact.
         Rect from = R(10, 10, 20, 20), to = R(22, 16, 32, 26);
         PaintOval(&from);
         CopyBits(GetPort(), GetPort(), &from, &to, srcCopy, nullptr);
       }},
  };
  // Each alone and then all of them together, then whitened: every pixel is
  // white again and the port's drawn area is left to TakePortDirtyRect.
  for (const Case& one : cases) {
    one.draw();
    ExpectTrackedRowsHoldThePixels(c.port(), one.exact, one.what);
    WhitenDrawnRows(c.port());
    EXPECT_EQ(CountNonWhite(c.port()), 0) << one.what;
  }
  for (const Case& one : cases) one.draw();
  ExpectTrackedRowsHoldThePixels(c.port(), false, "all");
  EXPECT_GT(CountNonWhite(c.port()), 0);
  Rect drawn;
  // The dirty area is taken before whitening, so the false result afterwards shows that whitening
  // itself adds none.
  ASSERT_TRUE(TakePortDirtyRect(c.port(), &drawn));
  WhitenDrawnRows(c.port());
  EXPECT_EQ(CountNonWhite(c.port()), 0);
  EXPECT_FALSE(TakePortDirtyRect(c.port(), &drawn));
  // Turned off, nothing is tracked; a device port cannot track.
  EXPECT_TRUE(TrackPortRows(c.port(), false));
  EXPECT_FALSE(PortDrawnRows(c.port(), &top, &bottom, &first, &end));
  EXPECT_FALSE(TrackPortRows(nullptr, true));
}

struct ProcLog {
  std::vector<std::string> calls;
  Point lastLine = {0, 0};
  std::string text;
};
// The bottleneck procedures are plain functions with no argument for a context, so they reach the
// log through this pointer. It has to be set before anything is drawn through them.
ProcLog* gLog = nullptr;

void LogRect(GrafVerb verb, const Rect*) { gLog->calls.push_back("rect " + std::to_string(verb)); }
void LogLine(Point p) {
  gLog->calls.push_back("line");
  gLog->lastLine = p;
}
void LogText(int16_t count, const void* buf) {
  gLog->calls.push_back("text");
  // The text arrives as a count and a buffer without the length byte, so the count sets the
  // string's length.
  gLog->text.assign(static_cast<const char*>(buf), size_t(count));
}
void LogBits(GrafPtr, const Rect*, const Rect*, int16_t mode, RgnHandle) {
  gLog->calls.push_back("bits " + std::to_string(mode));
}

TEST(Ports, DrawingGoesThroughTheBottlenecks) {
  Canvas c(20, 20);
  ProcLog log;
  gLog = &log;
  QDProcs procs;
  // The standard procedures fill the slots first, so those not replaced below, such as the oval's,
  // can still be called.
  SetStdProcs(&procs);
  EXPECT_EQ(procs.ovalProc, &StdOval);
  procs.rectProc = LogRect;
  procs.lineProc = LogLine;
  procs.textProc = LogText;
  procs.bitsProc = LogBits;
  c.port()->grafProcs = &procs;
  Rect r = R(1, 1, 9, 9);
  FrameRect(&r);
  PaintRect(&r);
  FillRect(&r, &qd.gray);
  // FillRect stores its pattern in the port, where a rectangle procedure can find it, since the
  // pattern is not among its arguments.
  EXPECT_TRUE(std::equal(c.port()->fillPat.pat, c.port()->fillPat.pat + 8, qd.gray.pat));
  MoveTo(2, 2);
  LineTo(5, 6);
  DrawString(
      reinterpret_cast<const unsigned char*>("\x03"
                                             "abc"));
  CopyBits(c.port(), c.port(), &r, &r, srcOr, nullptr);
  // Frame, paint and fill arrive as verbs 0, 1 and 4 of the one rectangle procedure, and srcOr as
  // mode 1. MoveTo leaves no entry.
  EXPECT_EQ(log.calls, (std::vector<std::string>{"rect 0", "rect 1", "rect 4", "line", "text", "bits 1"}));
  EXPECT_EQ(log.lastLine.h, 5);
  Point pen;
  GetPen(&pen);
  EXPECT_EQ(pen.h, 5) << "the pen moves after the line procedure";
  EXPECT_EQ(pen.v, 6);
  EXPECT_EQ(log.text, "abc");
  EXPECT_EQ(CountNonWhite(c.port()), 0) << "replaced procedures drew nothing";
  // Slots left standard draw as usual.
  PaintOval(&r);
  EXPECT_GT(CountNonWhite(c.port()), 0);
  // The procedures and the log are locals of this test, so both pointers are cleared before they
  // go out of scope.
  c.port()->grafProcs = nullptr;
  gLog = nullptr;
}

TEST(Ports, DevicePortsDrawWithQtGeometry) {
  QPicture picture;
  GrafPort port;
  Rect area = R(0, 0, 40, 40);
  ASSERT_EQ(OpenPortOnDevice(&port, &picture, &area, 1.0), noErr);
  EXPECT_EQ(port.portKind, kPortOnDevice);
  SetPort(&port);
  Rect box = R(5, 5, 15, 15), oval = R(20, 5, 36, 21);
  PaintRect(&box);
  PaintOval(&oval);
  PenSize(2, 2);
  MoveTo(5, 30);
  LineTo(35, 30);
  TextFont(27);
  TextSize(12);
  MoveTo(5, 39);
  DrawString(reinterpret_cast<const unsigned char*>("\x02Hi"));
  EXPECT_EQ(PortImage(&port), nullptr);
  // A QPicture is complete only once painting on it has ended, so the port is closed before the
  // picture is played.
  ClosePort(&port);
  QImage image(40, 40, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    picture.play(&painter);
  }
  auto black = [&](int x, int y) { return (image.pixel(x, y) & 0xFFFFFF) == 0; };
  EXPECT_TRUE(black(10, 10));
  EXPECT_TRUE(black(28, 13));
  EXPECT_TRUE(black(20, 30));
  EXPECT_FALSE(black(2, 2));
  EXPECT_FALSE(black(16, 16));
  bool text = false;
  // The line's pen is 2 units high and covers rows 30 and 31, so only ink below row 32 counts as
  // text.
  for (int y = 28; y < 40; ++y)
    for (int x = 5; x < 20; ++x) text |= y > 32 && black(x, y);
  EXPECT_TRUE(text);

  // A scale maps local units onto more device units.
  QPicture scaled;
  ASSERT_EQ(OpenPortOnDevice(&port, &scaled, &area, 2.0), noErr);
  SetPort(&port);
  Rect small = R(1, 1, 3, 3);
  PaintRect(&small);
  ClosePort(&port);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    scaled.play(&painter);
  }
  // At scale 2 the rectangle (1, 1, 3, 3) becomes (2, 2, 6, 6): pixels 2 and 5 are its first and
  // last, 1 and 6 lie just outside.
  EXPECT_TRUE(black(2, 2));
  EXPECT_TRUE(black(5, 5));
  EXPECT_FALSE(black(6, 6));
  EXPECT_FALSE(black(1, 1));
  EXPECT_EQ(OpenPortOnDevice(&port, nullptr, &area, 1.0), kErrInvalidParameter);
}

}  // namespace
