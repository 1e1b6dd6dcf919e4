#include "board/footprints/editor/EditorSideExchange.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "board/database/connectivity/NetStore.h"
#include "board/database/records/BoardPredicates.h"
#include "board/editing/transform/Rotation.h"
#include "board/editing/transform/SideExchange.h"
#include "board/footprints/editor/EditorUndo.h"
#include "board/footprints/editor/FootprintEditorDrawing.h"
#include "board/footprints/editor/FootprintEditorWindow.h"
#include "board/footprints/editor/FootprintPalette.h"
#include "board/shell/support/ShellUtilities.h"
#include "kit/BitStrings.h"
#include "platform/draw/Geometry.h"

namespace {

// The layers of the selected elements, the texts on their pins and the
// selected texts change sides. Each text changes once, whether it is on a
// selected pin, selected itself or both.
void ExchangeLayers(FootprintEditorRecord* editor, const SideExchangeLayers& layers) {
  int16_t count = 0;
  DesignElement* elements = EditorElements(editor, &count);
  std::vector<int16_t> pins;
  for (int16_t i = 0; i < count; ++i) {
    DesignElement& e = elements[i];
    if (!BitTst(e.flags, 0)) continue;
    e.layer = layers.ElementLayer(e.layer, editor->currentLayer);
    if (IsElementLayered(e.kind) && e.pinIndex > 0) pins.push_back(e.pinIndex);
  }
  for (TextRecord* t = editor->textListHead; t; t = t->next) {
    const bool onPin = std::find(pins.begin(), pins.end(), t->stored.pinNode) != pins.end();
    if (onPin || TextFlag(t, kTextSelected2)) t->stored.layer = layers.TextLayer(t->stored.layer);
  }
  const uint32_t added = LayerBit(layers.a) | LayerBit(layers.b) | LayerBit(layers.target);
  StoreLayerSet(editor->layerSet, LoadLayerSet(editor->layerSet) | added);
  StoreLayerSet(editor->textLayerSet, LoadLayerSet(editor->textLayerSet) | LayerBit(layers.a) | LayerBit(layers.b));
  if (editor->footprintObject && IsValidHandle(editor->footprintObject)) {
    auto* object = HandleAs<DesignObject>(editor->footprintObject);
    StoreLayerSet(object->layers, LoadLayerSet(object->layers) | added);
  }
}

}  // namespace

bool ExchangeEditorSides(FootprintEditorRecord* editor, const Point* centre) {
  if (!editor) return false;
  SideExchangeLayers layers;
  if (!SideExchangeLayersOf(editor->layerTable, editor->currentLayer, &layers)) return false;
  Rect bounds = editor->selectionBounds;
  if (!centre && EmptyRect(&bounds)) return false;
  const Point about = centre ? *centre : RectCentre(&bounds);
  ExchangeLayers(editor, layers);
  SetEditorCurrentLayer(editor, layers.target);
  TurnEditorSelection(editor, &bounds, kMirrorLeftRight, 0, about);
  // The turn recorded the centre it mirrored about (on the grid); the pair
  // is taken back as one side exchange about it.
  UndoParameters undo{};
  undo.point = about;
  if (editor->undoRecord.parameters && IsValidHandle(editor->undoRecord.parameters))
    std::memcpy(&undo, HandleData(editor->undoRecord.parameters), sizeof undo);
  RecordEditorUndo(editor, kUndoSideExchange, undo);
  InvalidateWholeEditor(editor);
  SetEditorModified(editor, true);
  return true;
}
