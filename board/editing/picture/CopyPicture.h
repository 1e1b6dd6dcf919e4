// Copy as picture: the selected part of a design put on the clipboard as an
// enhanced metafile that other programs paste, drawn by the design's own
// drawing routines into a metafile recorder (with a PNG rendering beside
// it). The metafile starts with a comment that marks it as the suite's own.
#pragma once

#include <cstdint>
#include <string>

#include "board/database/records/DesignRecord.h"

// The 16 bytes of the comment: "TELK - Foliant." and a zero byte.
inline constexpr char kPictureComment[16] = "TELK - Foliant.";

// Puts the current design's selection (kind 264) or the footprint editor's
// (265) on the clipboard as a picture; nothing for another kind. The
// clipboard is left as it was when the picture cannot be made.
void CopyPictureAsMetafile(int16_t windowKind);

// Draws what of the design meets its selection bounds into the current port:
// layers 32 down to 1 of the visible ones, each with its devices, traces and
// ties, and texts. scaled: texts drawn at gZoomScale.
void DrawDesignToPicture(bool scaled, DesignRecord* design);
// The enhanced metafile and its PNG rendering of the design's selection
// (both empty when they cannot be made).
bool MakeDesignPicture(DesignRecord* design, std::string* emf, std::string* png);
// The same of the footprint editor's selection (false without an editor).
bool MakeFootprintPicture(std::string* emf, std::string* png);
