// One level of undo per sheet window: the last undoable edit of the sheet,
// performed backwards by Edit > Undo, which leaves the record in its redo
// state so that the next Undo performs the edit again. The edits record what
// their undo needs as they happen (the editing room's move and transform
// call through the record keeping the undo hands it, SheetUndoKeeping); an edit that records
// nothing of its own disposes of the record (MarkSheetModified with clearUndo).
//
//   RecordSheetWireChange(sheet, net);        // before a wire or node drag
//   ... change the net, tidy it ...
//   NoteSheetWireChangeResult(sheet, net, dirty);  // the net the drag left
//   RecordSheetZoom(sheet, oldScale, oldTopLeft);  // after the magnifier zoomed
//   UndoSheetChange(sheet);                    // Edit > Undo
//
// The symbol editor keeps a record of the same layout; its half
// (UndoSymbolChange, DisposeSymbolUndo) comes with the symbol editor and
// joins GetUndoMenuText at its window-kind branch.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/Types.h"
#include "platform/ui/Windows.h"
#include "schematic/database/connectivity/SheetBuses.h"
#include "schematic/database/records/SheetRecords.h"

struct SheetNet;

enum SheetUndoKind : int16_t {
  kUndoNothing = 0,
  kUndoMove = 1,
  kUndoWireChange = 2,
  kUndoReshape = 3,  // the symbol editor's
  kUndoRotateFlip = 4,
  kUndoBusChange = 5,
  kUndoZoom = 6,
};

enum : uint32_t {
  kUndoRedoState = 0x1,  // the next Undo redoes
  kUndoRunning = 0x2,    // an undo runs: dispose requests are ignored
};

struct SheetUndoRecord {
  int16_t kind = kUndoNothing;
  uint32_t flags = 0;
  Rect bounds{};  // redrawn after a Wire Change
  // Move: the offset that moves the selection back (v, h).
  Point offset{};
  // Rotate/Flip: the centre and the code that reverses the last transform.
  Point centre{};
  int16_t code = 0;
  // Wire Change: the live net, the saved copy and the saved copies of its
  // wires' net-name labels with the places they held in the text list.
  SheetNet* liveNet = nullptr;
  SheetNet* savedNet = nullptr;
  std::vector<SheetText*> savedLabels;
  std::vector<int32_t> savedLabelPlaces;
  // Bus Change: each moved bus's segments and first flags byte as they were;
  // the nets whose wires rest on the moved segments as they were (the live
  // one found again after the drag by one of its wire numbers), their
  // net-name labels in savedLabels; the bus labels' rectangles; the sheet's
  // segment and wire number sets as they were. Undo exchanges all of it.
  struct SavedBus {
    Handle bus = 0;
    uint8_t flags = 0;
    std::vector<BusSegment> segments;
  };
  struct SavedNet {
    SheetNet* live = nullptr;
    SheetNet* saved = nullptr;
    int16_t wireNumber = 0;
  };
  std::vector<SavedBus> savedBuses;
  std::vector<SavedNet> savedNets;
  std::vector<std::pair<SheetText*, Rect>> savedLabelRects;
  Handle savedSegmentNumbers = 0;
  Handle savedWireNumbers = 0;
  // Zoom: the view to go back to, its scale and visible top-left (v, h).
  int16_t viewScale = 0;
  Point viewTopLeft{};
};

// The sheet's record (made empty on first use); none for no sheet.
SheetUndoRecord* GetSheetUndo(SheetRecord* sheet);

// "Undo <what>" or "Redo <what>" for the front window of the kind (101 sheet
// window); "" when the window has nothing to undo.
std::string GetUndoMenuText(int16_t windowKind, WindowRef window);
// The name of a kind: "Move", "Wire Change", "Reshape", "Rotate/Flip",
// "Bus Change", "Zoom"; "" for any other.
const char* UndoKindName(int16_t kind);

// Performs the sheet's record (nothing when it is empty).
void UndoSheetChange(SheetRecord* sheet);
// Frees what the record saved and empties it; ignored while an undo runs.
void DisposeSheetUndo(SheetRecord* sheet);
// Clears the moved marks of every component, text, node and bus segment.
void ClearSheetMoveMarks(SheetRecord* sheet);

// A wire or node edit of the net is about to happen: a copy of the net with
// its wires and of their net-name labels is kept. False (and the record
// empty) when memory is short; the edit may still go ahead without undo.
bool RecordSheetWireChange(SheetRecord* sheet, SheetNet* net);
// The net the edit left once it tidied the nets (tidying may replace the net
// it started with), and the area the undo redraws.
void NoteSheetWireChangeResult(SheetRecord* sheet, SheetNet* net, const Rect& bounds);

// The selected bus segments are about to be dragged (with the wire ends
// resting on them and their labels): what they and those nets are now is
// kept. False (and the record empty) when memory is short.
bool RecordSheetBusChange(SheetRecord* sheet);
// After the drag tidied the nets: each kept net's live net found again. A
// net gone (or two become one) empties the record.
void NoteSheetBusChangeResult(SheetRecord* sheet);

// The sheet window was zoomed from the view of that scale and visible
// top-left: Undo goes back to it (and Redo to the zoomed view).
void RecordSheetZoom(SheetRecord* sheet, int16_t scale, Point topLeft);

// Fills the editing room's undo hooks and the sheet documents' dispose hook.
void InstallSheetUndo();
