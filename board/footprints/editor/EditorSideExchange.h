// Edit > "Move to other side" in the footprint editor: the selected elements
// go from the current pad layer to the other side's, their silk layers and
// those of their pin texts and the selected texts exchange, and the
// selection is mirrored left to right. Undo takes it back.
//
//   ExchangeEditorSides(editor, nullptr);   // mirrored about the selection's centre
#pragma once

#include "board/footprints/editor/FootprintEditorRecord.h"

// The exchange and the mirror about the centre (the centre of the selection
// bounds when none is given), recorded as one side exchange. False, with the
// message shown, when the current layer is neither pad layer; false also with
// nothing selected.
bool ExchangeEditorSides(FootprintEditorRecord* editor, const Point* centre);
