// Dialog 613 "Incremental Rotation": the angle of a free rotation of the
// selection and the point it turns about, either given or the centre of the
// selected area.
//
//   int16_t angle = channel->incrementalAngle;
//   Point centre = channel->incrementalCentre;
//   if (AskIncrementalRotation(&selectionBounds, &angle, &centre)) ...
#pragma once

#include <cstdint>

#include "platform/core/Types.h"

constexpr int32_t kIncrementalRotationDialogId = 613;

// Shows the dialog with the angle and centre given; on "Continue" (with the
// centre within -32000..32000, else "Center must be within -32000 and 32000
// units." and the dialog stays) the angle modulo 360 and the centre are
// returned and the result is true. "Cancel" changes nothing. No dialog (and
// false) without a selection rectangle.
bool AskIncrementalRotation(const Rect* selection, int16_t* angle, Point* centre);
