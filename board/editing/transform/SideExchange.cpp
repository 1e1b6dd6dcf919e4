/*
 * Moves the selected devices to the other side of the board in two halves. The layer half finds
 * the layers from their roles and the current layer, reassigns the selected objects' elements and
 * texts, and makes the opposite pad layer current. The mirror half then turns the selection and
 * records the pair for undo under the mirror's centre. Because the current layer has switched,
 * running the same exchange again leads back to the first side.
 */
#include "board/editing/transform/SideExchange.h"

#include <vector>

#include "board/database/connectivity/NetStore.h"
#include "board/editing/selection/MoveSelection.h"
#include "board/editing/state/EditingState.h"
#include "board/editing/state/Undo.h"
#include "board/editing/transform/Rotation.h"
#include "board/shell/designs/DesignState.h"
#include "board/shell/dialogs/CommonDialogs.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "platform/draw/Geometry.h"

namespace {

// Mirrors the selection left to right about the centre (the centre of the
// selection bounds when none is given) and records the pair as one side
// exchange with the mirror's centre.
void MirrorAsSideExchange(int16_t windowKind, const Point* centre) {
  DesignRecord* design = gCurrentDesign;
  Rect bounds = EditFields(design)->selectionBounds;
  if (!centre && EmptyRect(&bounds)) return;
  const Point about = centre ? *centre : RectCentre(&bounds);
  {
    // RotateSelection does nothing for an angle of 0 while the channel's rotation code is 1, so
    // the code is set to the mirror for this call and put back when the block ends.
    ScopedChannelRotation mirror(kMirrorLeftRight);
    RotateSelection(windowKind, &bounds, kMirrorLeftRight, 0, about);
  }
  EditFields(design)->selectionBounds = bounds;
  // The rotation recorded the centre as it turned about it (on the grid).
  UndoParameters undo{};
  if (!GetUndoParameters(design, &undo)) undo.point = about;
  RecordUndo(kUndoSideExchange, undo);
}

}  // namespace

// Layers count from 1, which leaves 0 free to mean that no layer has the role. The lowest layer
// wins when several share it.
int16_t LayerOfRoleIn(const int16_t roles[32], int16_t role) {
  for (int16_t layer = 1; layer <= 32; ++layer)
    if (roles[layer - 1] == role) return layer;
  return 0;
}

bool SideExchangeLayersOf(const int16_t roles[32], int16_t currentLayer, SideExchangeLayers* layers) {
  const int16_t role = currentLayer >= 1 && currentLayer <= 32 ? roles[currentLayer - 1] : 0;
  int16_t targetRole = 0;
  if (role == kRoleTopPads) targetRole = kRoleBottomPads;
  if (role == kRoleBottomPads) targetRole = kRoleTopPads;
  if (!targetRole) {
    ShowErrorAlert(std::string_view(kSideExchangeLayerMessage));
    return false;
  }
  layers->target = LayerOfRoleIn(roles, targetRole);
  layers->a = LayerOfRoleIn(roles, kRoleTopSide);
  layers->b = LayerOfRoleIn(roles, kRoleBottomSide);
  return layers->target != 0;
}

int16_t SideExchange(int16_t windowKind, int16_t currentLayer) {
  DesignRecord* design = gCurrentDesign;
  if (windowKind != kDesignWindowKind || !design) return 0;
  SideExchangeLayers layers;
  if (!SideExchangeLayersOf(design->layerAttributes, currentLayer, &layers)) return 0;
  const uint32_t added = LayerBit(layers.a) | LayerBit(layers.b) | LayerBit(layers.target);
  // One flag for each 16-bit device number, so that a single walk of the texts is enough. Number 0
  // is left unset, which keeps texts with object index 0 on their layers.
  std::vector<bool> devices(65536, false);
  for (Handle h = design->objectListHead; IsValidHandle(h); h = HandleAs<DesignObject>(h)->next) {
    auto* o = HandleAs<DesignObject>(h);
    if (!BitTst(o->flags, 0) || !IsObjectFlag2Clear(h)) continue;
    if (o->number != 0) devices[uint16_t(o->number)] = true;
    if (IsValidHandle(o->elements)) {
      auto* elements = HandleAs<DesignElement>(o->elements);
      const int32_t count = std::min<int32_t>(o->elementCount, GetHandleSize(o->elements) / kElementSize);
      // With current layer 2, target 5, a 1 and b 6, elements go from 2 to 5, from 1 to 6 and from
      // 6 to 1, while one already on 5 stays there.
      for (int32_t e = 0; e < count; ++e) elements[e].layer = layers.ElementLayer(elements[e].layer, currentLayer);
    }
    StoreLayerSet(o->layers, LoadLayerSet(o->layers) | added);
  }
  for (TextRecord* t = design->textListHead; t; t = t->next)
    if (devices[uint16_t(t->stored.objectIndex)]) t->stored.layer = layers.TextLayer(t->stored.layer);
  StoreLayerSet(design->textLayerSet, LoadLayerSet(design->textLayerSet) | added);
  MarkDesignChanged();
  RecordUndo(kUndoSideExchange, UndoParameters{});
  DrawFields(design)->currentLayer = layers.target;
  return 1;
}

bool ExchangeSidesOfSelection(int16_t windowKind) {
  DesignRecord* design = gCurrentDesign;
  if (!design || !SideExchange(windowKind, DrawFields(design)->currentLayer)) return false;
  MirrorAsSideExchange(windowKind, nullptr);
  return true;
}

bool RepeatSideExchange(int16_t windowKind, Point mirrorCentre) {
  DesignRecord* design = gCurrentDesign;
  if (!design || !SideExchange(windowKind, DrawFields(design)->currentLayer)) return false;
  MirrorAsSideExchange(windowKind, &mirrorCentre);
  return true;
}
