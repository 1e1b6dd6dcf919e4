// Rotation of points, rectangles, elements, texts, objects and the selection
// of a design window by a rotation step: a free angle about a centre, quarter
// and half turns, and the two mirrors. The same element and text rotations
// serve the placement of a library footprint with a rotation and the
// footprint generators.
//
// Steps 2 to 6 act about the origin (0, 0); a caller moves what it turns so
// that its centre is at the origin first:
//
//   OffsetObjectElements(Point{-c.v, -c.h}, object, nullptr, nullptr, nullptr);
//   RotateObject(object, kRotateQuarter, c, 0.0);
//   OffsetObjectElements(c, object, nullptr, nullptr, nullptr);
//
// Angles are whole degrees clockwise from twelve o'clock (with v downward a
// positive angle turns clockwise on screen); radians come from degrees by
// dividing by kDegreesPerRadian. Rectangles are normalised after every step.
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/TextRecord.h"
#include "board/editing/state/Undo.h"
#include "platform/core/Types.h"

// The rotation steps (kRotateFree ... kMirrorTopBottom) stand with the undo
// record (board/editing/state/Undo.h), which keeps the step that takes one back.

// 180 / 3.14159: the program's degree constant (and 3.14159 its half turn).
constexpr double kDegreesPerRadian = 57.295827908797776;
constexpr double kHalfTurn = 3.14159;

double DegToRad(double degrees);
double RadToDeg(double radians);

// Turns the point about the centre; nothing when it is the centre. Each
// coordinate is rounded with floor(x + 0.5).
void RotatePointByAngle(Point centre, Point* point, double angle);
// Step 1 turns the point (nothing at an angle of exactly 0); steps 2 to 6 map
// it about the origin.
void RotatePointByStep(Point* point, int16_t step, Point centre, double angle);
// Step 1 turns the top-left corner and moves the rectangle with it; steps 2
// to 6 map both corners. The result is normalised.
void RotateRectByStep(Rect* rect, int16_t step, Point centre, double angle);

// An element's point, bounds and shape parameters by its kind.
void RotateElement(DesignElement* element, int16_t step, Point centre, double angle);
// A text's bounds and its rotation, vertical and mirror flags; nothing for none.
void RotateTextRecord(TextRecord* text, int16_t step, Point centre, double angle);
// Every element (last to first) and the datum point; the object's bounds
// become the union of its elements' bounds.
void RotateObject(Handle object, int16_t step, Point centre, double angle);

// ---- The selection -----------------------------------------------------------------------
// Turns the selection of the design window (kind 264) by the step and the
// angle (whole degrees) about the centre, snapped to the place grid: the
// selected objects with their texts, the texts selected for moving, and the
// ties that move with the selection with the ends of their traces (a trace
// both of whose ends turn turns whole). The new selection bounds go to
// *bounds, the design's selection rectangle and frame; the rotation is
// recorded for undo. Nothing when the angle is 0 and the current library
// channel's rotation code is 1. Other window kinds: nothing (the footprint
// editor turns its own selection).
void RotateSelection(int16_t windowKind, Rect* bounds, int16_t step, int16_t angle, Point centre);
// The Edit menu's incremental rotation on the selection bounds given: with
// the channel's rotation code 1 the incremental-rotation question asks the
// angle and centre (its answer is remembered in the channel); otherwise the
// centre of the bounds. Nothing for empty bounds.
void IncrementalRotate(int16_t windowKind, Rect* bounds);
// IncrementalRotate on the window's own selection bounds, stored back.
void IncrementalRotateSelection(int16_t windowKind);

// A rotation as the undo record keeps it.
struct RotationRecord {
  Point centre;
  int16_t step;
  int16_t angle;
};
// Rotates again by a recorded step, angle and centre.
void RepeatRotation(int16_t windowKind, Rect* bounds, const RotationRecord& rotation);
// RepeatRotation on the window's selection bounds with the undo record's
// rotation (the reverse of the last one).
void RepeatRecordedRotation(int16_t windowKind);

// The current library channel's rotation code (1 without a channel or for a
// code outside 1..6), and setting it.
int16_t ChannelRotationStep();
void SetChannelRotationStep(int16_t step);
// Sets the channel's rotation code for the life of the object and puts the
// code it had back afterwards (undo and the side exchange turn by a step of
// their own).
class ScopedChannelRotation {
 public:
  explicit ScopedChannelRotation(int16_t step);
  ~ScopedChannelRotation();
  ScopedChannelRotation(const ScopedChannelRotation&) = delete;
  ScopedChannelRotation& operator=(const ScopedChannelRotation&) = delete;

 private:
  int16_t saved_;
};
