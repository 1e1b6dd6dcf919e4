// Trace widths set from the Line menu and the Net Data dialog: one segment,
// or every segment of the link, of the design's current trace, and every
// trace of the current net.
//
//   SetLinkWidth(design, nullptr, 12, ctrlHeld);  // the Line menu, the current trace
//   SetNetLinkWidths(design, 12);                 // Net Data, the whole net
#pragma once

#include <cstdint>

#include "board/database/records/DesignRecord.h"
#include "board/database/records/DesignRecords.h"

// The link (none: the design's current link) takes the width where its
// current corner says: corner 0 or 1 its start, corner c up to the corner
// count that corner's segment, one past the count its end; a link without
// corners takes it at both ends. allCorners gives every segment the width.
// The old and new areas are redrawn; nothing when there is no link.
void SetLinkWidth(DesignRecord* design, LinkRecord* link, int16_t width, bool allCorners);
// Every segment of the link takes the width, ends and corners; its bounds
// follow.
void SetWholeLinkWidth(LinkRecord* link, int16_t width);
// Every segment of every trace of the current net takes the width; the
// traces' bounds and the net's follow. Nothing when there is no current net.
void SetNetLinkWidths(DesignRecord* design, int16_t width);
// The current trace of the design, none when there is none.
LinkRecord* CurrentLink(DesignRecord* design);
