// The trace tools of the design area: the manual trace tool (mode 8) and the
// automatic point-to-point tool (mode 7) draw a trace from a pin (or a tie,
// a via or a point of an existing trace) one straight segment per click,
// until a click on a pin ends it; the steer tool (mode 39) picks a net, then
// a segment of it, and bends that segment at each click until a click on the
// segment's other end drops it. Every change goes into the design's
// connectivity at once (InstallCurrentLinkEdit).
//
//   TraceToolClick(design, message);   // modes 7 and 8
//   SteerToolClick(design, message);   // mode 39
//
// The rubber band from the last fixed point to the mouse is the design
// window's (DrawCursorCrossHair, drawn on idle ticks while traceInProgress
// is set); these clicks erase it before they change the trace.
#pragma once

#include "board/database/records/DesignRecord.h"
#include "platform/ui/Windows.h"

// Start tie, net, object and layer none, the start and target boxes empty,
// the pending target forgotten.
void ResetTraceState(DesignRecord* design);
void TraceToolClick(DesignRecord* design, const WindowMessage* message);
void SteerToolClick(DesignRecord* design, const WindowMessage* message);
// The steer tool lets go of the segment it holds (Escape, or a drop on the
// segment's end): the segment is installed as it stands and the link is no
// longer current.
void FinishSteeredSegment(DesignRecord* design);
// Lays a copied trace (its points already on the board) as the trace tool
// would draw it along the same path: it starts on what lies at its start (a
// pin, with or without a net, a tie or via, or a point inside a trace, which
// is split there) and joins what lies at its end, the two nets merged and
// named as a drawn trace's are. A trace whose end lands on nothing stays in
// progress from there, for the trace tool to go on. A trace in progress
// before ends first.
enum class TracePaste { laid, noStart, failed };
TracePaste PasteTraceTemplate(DesignRecord* design, const LinkRecord& trace);
// Erases the rubber band of a trace in progress when it is shown.
void EraseTraceRubberBand(DesignRecord* design);
// Snaps a point of the trace being drawn by hand (modes 7 and 8) to the trace
// grid; the grid row and column nearest the last fixed point stand for that
// point's own, so that a segment from a pin off the grid still runs square.
// Other modes snap to the grid alone.
void SnapTracePoint(DesignRecord* design, Point* point);
