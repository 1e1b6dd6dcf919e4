// Traces and vias dragged with the selection tool. Before the selection tool
// looks for objects and texts, a click is offered to the nets: a via under it
// is dragged and every trace ending on it stretches; a trace segment or
// corner under it is dragged while the trace's other segments keep their
// angles (the board's 45-degree style: horizontal, vertical and diagonal
// segments stay so); Ctrl+Shift on a horizontal or vertical segment puts a
// jog point into it.
//
//   if (ClickTraceOrTie(design, click)) return;   // the nets took the click
//   DragSelection(design, click);                 // else objects and texts
//
// A drag follows the mouse while the button is held, once the mouse has left
// the click square around the press (a click moves nothing), and changes the
// design only after the release, and only when the snapped point moved. Escape, a
// release outside the design area, or the window closing under the drag end
// it with the design as it was.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "platform/core/Types.h"

// ---- Program-wide state of the drags ------------------------------------------------
// The last point the trace click looked at.
extern Point gLastTraceClick;
// The rectangle the mouse is pinned into while a corner is dragged; every
// click starts it at -32100..32100.
extern Rect gDragLimit;
// The link that got a jog from the last Ctrl+Shift click, and its net; the
// next ordinary click of the selection tool tidies it again.
extern int32_t gPendingJogLink;
extern int32_t gPendingJogNet;
extern uint8_t gJogPending;

// The point that stands for "no point" in the rubber band of a dragged
// segment.
constexpr Point kUnsetDragPoint{-32100, -32100};

// Cursors of the drags.
enum : int16_t {
  kViaDragCursor = 256,
  kHorizontalSlideCursor = 257,
  kVerticalSlideCursor = 258,
  kFreeMoveCursor = 277,
  kMoveRefusedCursor = 299,
};

// The click of the selection tool on nets: true when a via, trace or jog
// took it.
bool ClickTraceOrTie(DesignRecord* design, Point clickPoint);
// Drags one via tie of the net.
void DragTie(DesignRecord* design, int32_t tieIndex, int32_t netIndex);
// Drags the segment or corner of the link under the point; true when the
// link went away in its normalisation. moved (may be none) tells whether the
// drag changed the link.
bool DragTraceSegment(DesignRecord* design, int32_t netIndex, int32_t linkIndex, int32_t segment, Point point,
                      bool* moved);
// After a click of the selection tool: the link that got a jog is tidied
// (an unmoved jog goes away).
void TidyPendingJog(DesignRecord* design);

// ---- The 45-degree slide rules ---------------------------------------------------------
// A diagonal segment A-B between neighbours of the given angles (degrees of
// the segment angle, -1000 for none) follows the mouse: the rule chosen by
// the neighbours' angles moves A and B so that both neighbours keep their
// directions; delta is the mouse's movement since the previous step (the
// sliding rules move by it). previous takes the mouse; limit and cursor tell
// where the mouse may go and what it shows. False when no rule allows the
// move (nothing moves).
bool SlideDiagonalSegment(Point mouse, Point* previous, Point delta, int16_t nextAngle, int16_t thisAngle,
                          int16_t previousAngle, Point* a, Point* b, Rect* limit, int16_t* cursor);
// A corner between a segment of thisAngle and one of nextAngle, split into
// A (on the first) and B (on the second), is pulled by the mouse into a
// 45-degree chamfer: the mouse is pinned into limit first, then the rule
// moves A and B by its movement since previous. False when the two angles
// have no rule (the corner then moves freely).
bool SlideCorner(Point mouse, Point* previous, Point* a, Point* b, Point corner, int16_t thisAngle, int16_t nextAngle,
                 Rect* limit, int16_t* cursor);

// XOR-draws the up to three segments between the four points of a dragged
// segment's rubber band, leaving out each line that ends on the unset point.
void DrawSegmentRubberBand(const Point points[4], int16_t width);
// Appends a link index to a growable list (a handle of the application zone);
// false when it cannot grow.
bool AppendLinkIndex(Handle* list, int32_t index, int32_t* count);
// Unions the rectangle spanned by two points into the rectangle.
void UnionSegmentRect(Point p1, Point p2, Rect* rect);
