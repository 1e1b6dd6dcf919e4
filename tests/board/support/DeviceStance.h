// A device stood on the board as a person stands it, and how it stands, for
// the tests of a footprint exchanged where a part stands (Replace Footprint,
// an engineering change).
//
//   StandDevice(design, device, {"on the bottom, a quarter turn", true, kRotateQuarter});
//   EXPECT_EQ(PadsFromDatum(design, fresh), PadsFromDatum(design, likeIt));
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "board/database/records/BoardPredicates.h"
#include "board/database/records/DesignRecords.h"
#include "board/database/records/TextRecord.h"
#include "board/editing/drawing/DesignDrawing.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/state/Undo.h"
#include "board/editing/transform/Rotation.h"
#include "board/editing/transform/SideExchange.h"
#include "board/footprints/creation/ToolObjects.h"
#include "board/shell/designs/DesignState.h"
#include "kit/BitStrings.h"
#include "platform/core/Strings.h"

namespace device_stance {

// Where a device is stood: on the bottom or not, then turned by a step (a
// free angle with kRotateFree and an angle in degrees, as Edit > Rotate
// Selected turns by default).
struct Stance {
  const char* what;
  bool bottom;
  int16_t step;
  int16_t angle = 0;
};

// The eight stances of the quarter turns on either side.
inline const Stance kQuarterStances[] = {
    {"on top, as placed", false, 0},
    {"on top, a quarter turn", false, kRotateQuarter},
    {"on top, a half turn", false, kRotateHalf},
    {"on top, a quarter turn back", false, kRotateQuarterBack},
    {"on the bottom", true, 0},
    {"on the bottom, a quarter turn", true, kRotateQuarter},
    {"on the bottom, a half turn", true, kRotateHalf},
    {"on the bottom, a quarter turn back", true, kRotateQuarterBack},
};

// The device selected alone and stood about its datum through the editor's
// own commands: Move to other side (the side exchange from the top pad
// layer, mirrored about the datum), then the turn.
inline void StandDevice(DesignRecord* g, Handle device, const Stance& stance) {
  gCurrentDesign = g;
  const Point about = HandleAs<DesignObject>(device)->datum;
  DeselectAllObjects(g);
  BitSet(HandleAs<DesignObject>(device)->flags, kObjectSelectedBit);
  EditFields(g)->selectionBounds = HandleAs<DesignObject>(device)->bounds;
  if (stance.bottom) {
    const int16_t layer = DrawFields(g)->currentLayer;
    DrawFields(g)->currentLayer = LayerOfRoleIn(g->layerAttributes, kRoleTopPads);
    EXPECT_TRUE(RepeatSideExchange(kDesignWindowKind, about)) << stance.what;
    DrawFields(g)->currentLayer = layer;
  }
  if (stance.step) {
    ScopedChannelRotation channel(stance.step);
    Rect bounds = EditFields(g)->selectionBounds;
    RotateSelection(kDesignWindowKind, &bounds, stance.step, stance.angle, about);
  }
  DeselectAllObjects(g);
  // Nothing to undo: the parameter block, which a design without a window
  // does not free, goes.
  ClearUndoRecord(g);
}

// The device's pads by their pin names, each as it lies from the datum:
// "kind 3 layer 8 at 0,300 in -30,270 30,330" (h, v; the bounds' top-left
// and bottom-right corners); and its texts, a pin's by its name, the others
// by their pin node: "layer 1 turned 90 mirrored in ..." (the reference
// text's place left out).
inline std::map<std::string, std::string> PadsFromDatum(const DesignRecord* g, Handle device) {
  const DesignObject* o = HandleAs<DesignObject>(device);
  const Point d = o->datum;
  auto at = [&](Point p) { return std::to_string(p.h - d.h) + "," + std::to_string(p.v - d.v); };
  std::map<int16_t, std::string> names;
  std::map<std::string, std::string> out;
  for (const TextRecord* t = g->textListHead; t; t = t->next) {
    if (t->stored.objectIndex != o->number) continue;
    Str255 s;
    GetTextString(t, g->labelPool, s);
    const std::string name = PStrToString(s);
    const bool pin = TextFlag(t, kTextNodeAttrib);
    if (pin && !names.count(t->stored.pinNode)) names[t->stored.pinNode] = name;
    // The reference text is given the old designator, which may be longer.
    out[pin ? "text of pin " + name : "text " + std::to_string(t->stored.pinNode)] =
        "layer " + std::to_string(t->stored.layer) + " turned " + std::to_string(TextRotation(t)) +
        (TextFlag(t, kTextVertical) ? " vertical" : "") + (TextFlag(t, kTextDrawLeft) ? " mirrored" : "") +
        (t->stored.pinNode == kTextRefDes && !pin
             ? ""
             : " in " + at(Point{t->stored.bounds.top, t->stored.bounds.left}) + " " +
                   at(Point{t->stored.bounds.bottom, t->stored.bounds.right}));
  }
  const DesignElement* e = o->elements ? HandleAs<DesignElement>(o->elements) : nullptr;
  for (int16_t i = 0; e && i < o->elementCount; ++i) {
    if (!IsElementLayered(e[i].kind)) continue;
    const std::string name = names.count(e[i].pinIndex) ? names[e[i].pinIndex] : "!" + std::to_string(i + 1);
    out["pad " + name] = "kind " + std::to_string(e[i].kind) + " layer " + std::to_string(e[i].layer) + " at " +
                         at(e[i].point) + " in " + at(Point{e[i].bounds.top, e[i].bounds.left}) + " " +
                         at(Point{e[i].bounds.bottom, e[i].bounds.right});
  }
  return out;
}

}  // namespace device_stance
