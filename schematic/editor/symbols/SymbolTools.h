// The drawing tools of the symbol editor, apart from the mouse: the reshape
// handles of the one selected element and what dragging each does, pins (one
// at a time or a row of them) with the editor's 128 pin numbers, polygons
// built click by click, the shapes a drag makes, and lining pin ends up on
// the body. The window code follows the mouse and hands the points here.
//
//   ComputeSymbolHandles(r);
//   int16_t slot = FindSymbolHandleAt(r, mouse);
//   if (slot != kNoSymbolHandle) ReshapeSymbolElement(r, slot, release);  // beeps when refused
#pragma once

#include <cstdint>
#include <string>

#include "schematic/editor/symbols/SymbolEditorRecord.h"

inline constexpr const char kSymbolPinsFullMessage[] = "This symbol already has 128 pins; no more pins can be added.";

// ---- The record's upkeep -------------------------------------------------------------------

// Sets the modified mark; with dropUndo the undo record is emptied too.
void MarkSymbolModified(SymbolEditorRecord* record, bool dropUndo);
// Empties the undo record (its saved copy freed).
void DropSymbolUndo(SymbolEditorRecord* record);
bool IsSymbolElementSelected(const SheetElement* element);
void SetSymbolElementSelected(SheetElement* element, bool selected);

// ---- Handles -------------------------------------------------------------------------------

void ClearSymbolHandles(SymbolEditorRecord* record);
// The handles of singleElement by its kind and its reshape mode.
void ComputeSymbolHandles(SymbolEditorRecord* record);
// The slot (0..13, or -1, -2, ... for polygon points) of a handle within 3
// units of the point; kNoSymbolHandle when none is.
int16_t FindSymbolHandleAt(const SymbolEditorRecord* record, Point point);
// Inverts the 5 by 5 square of every handle in the current port.
void DrawSymbolHandles(const SymbolEditorRecord* record);
// Where the handle of the slot lies on the element (the slot's rule).
Point SymbolHandlePoint(const SheetElement* element, bool reshape, int16_t slot);

// Applies one mouse position to the element as a drag of the slot's handle
// would: `original` is the element as it was when the drag began.
void DragSymbolHandle(SheetElement* element, const SheetElement* original, int16_t slot, Point mouse);
// A line or pin whose points coincide, a rectangle, oval or polygon whose
// stored points span nothing, an arc whose oval is empty or whose bounds are
// under 3 both ways. Arrows and rounded rectangles are never refused.
bool IsDegenerateSymbolElement(const SheetElement* element);
// Reshapes singleElement by the handle to the mouse: a degenerate result is
// put back with the beep (false); otherwise the undo record becomes a
// reshape, the symbol is modified and the handles recomputed.
bool ReshapeSymbolElement(SymbolEditorRecord* record, int16_t slot, Point mouse);
// The undo of a reshape: the saved shape back (and the current one saved,
// so that undoing again redoes). False when the record holds no reshape.
bool UndoSymbolReshape(SymbolEditorRecord* record);

// ---- Moving, rotating, mirroring -------------------------------------------------------------

// Offsets every selected element and text, the texts of selected pins with
// their pin; everything else loses its moved mark. The undo record becomes
// the inverse move. The area changed (old and new bounds, grown by 3).
Rect MoveSymbolSelection(SymbolEditorRecord* record, int16_t dh, int16_t dv);
// Rotates (90, -90) or mirrors (1 horizontally, 2 vertically) the selection
// about the centre (none: the centre of its bounds on the grid). A result
// that would leave the drawing area is refused with the beep (false) and
// nothing changes; otherwise the undo record becomes the inverse turn.
bool RotateFlipSymbolSelection(SymbolEditorRecord* record, const Point* centre, int16_t code, Rect* changed);

// Edit > Undo in the symbol editor: the recorded move, turn, reshape or zoom
// undone (the moved elements selected again first), the record then
// holding its own inverse for a redo. False when there is nothing to undo.
bool UndoSymbolChange(SymbolEditorRecord* record, Rect* changed);
// "Undo Move", "Redo Reshape", ...; empty when there is nothing to undo.
std::string SymbolUndoMenuText(const SymbolEditorRecord* record);

// ---- Attributes of the selection -------------------------------------------------------------

// What SetSymbolSelectionAttributes sets.
enum : int16_t { kSymbolSetPen = 1, kSymbolSetBubble = 2, kSymbolSetFill = 4 };
// For every selected element: kSymbolSetPen the pen of all but pins;
// kSymbolSetBubble a pin's bubble size (its pen byte) to bubble + 1, its fill
// cleared at 1 or less (no bubble); kSymbolSetFill the fill of all but lines,
// arrows and pins without a bubble. The symbol is modified when anything
// changed; the area to redraw (old and new bounds grown by 4), empty when
// nothing did.
Rect SetSymbolSelectionAttributes(SymbolEditorRecord* record, int16_t mask, int16_t lineWidth, int16_t bubble,
                                  bool fill);
// The line width the palette marks: the single selected element's pen (not
// a pin's), else the width of new elements.
int16_t SymbolIndicatedLineWidth(const SymbolEditorRecord* record);

// ---- Pins ----------------------------------------------------------------------------------

// The lowest free pin number of the set, now taken; 0 when all 128 are taken.
int16_t TakeSymbolPinNumber(uint8_t set[kSymbolPinSetBytes]);
void ReleaseSymbolPinNumber(uint8_t set[kSymbolPinSetBytes], int16_t number);
// The set of the numbers the symbol's pins hold.
void CollectSymbolPinNumbers(SymbolEditorRecord* record);
// A pin from a (its connection end) to b with the lowest free number, not yet
// in the symbol; none when 128 pins are there (or memory is short).
SheetElement* NewSymbolPin(SymbolEditorRecord* record, Point a, Point b);
// Appends the pin, takes its number and marks the symbol modified.
void AddSymbolPin(SymbolEditorRecord* record, SheetElement* pin);
// Gives a new pin of a row its texts (the pin texts' own code); none: the
// pin keeps its number alone.
using SymbolRowPinTextProc = void (*)(SymbolEditorRecord* record, SheetElement* pin);
// A row of pins over the dragged rectangle from start to end: wider than
// tall, one vertical pin per grid step across (width / grid + 1), each from
// the start's row to the end's; otherwise one horizontal pin per step down.
// Stops when the symbol is full and says so; each pin made is handed to
// giveTexts, when given. The number of pins made.
int32_t AddSymbolPinRow(SymbolEditorRecord* record, Point start, Point end, int16_t grid,
                        SymbolRowPinTextProc giveTexts = nullptr);
// Tells the person the symbol holds 128 pins already.
void ReportSymbolPinsFull();

// ---- Polygons ------------------------------------------------------------------------------

// A click of the polygon tool at the (snapped) point; true when it finished
// the polygon (near its first or last point).
bool AddSymbolPolygonPoint(SymbolEditorRecord* record, Point point);
// Ends the polygon being built: two points make a line (none when they
// coincide), three or more a polygon, one nothing; selected when asked.
void FinishSymbolPolygon(SymbolEditorRecord* record, bool select);

// ---- Shapes --------------------------------------------------------------------------------

// A new element for the shape tool (1-6, 65), with the pen size, a corner of
// 18 by 18, the arrow head of the pen and the fill (never for lines and
// arrows); dashed lines with the option modifier. None when memory is short.
SheetElement* NewSymbolShape(int16_t tool, int16_t pen, bool fill, bool dashed);
// Sets the shape's points from a drag from start to mouse.
void ShapeFromDrag(SheetElement* element, int16_t tool, Point start, Point mouse);
// The closed triangle a drag of (dh, dv) from p makes: p, two corners, p.
void TrianglePoints(Point p, int16_t dh, int16_t dv, Point out[4]);
// Adds the shape of a finished drag (none for a drag that ends where it
// began); the element added, or none.
SheetElement* AddSymbolShape(SymbolEditorRecord* record, int16_t tool, Point start, Point end, bool dashed);

// ---- Pin ends ------------------------------------------------------------------------------

// Moves every pin's connection end onto the body rectangle (the other
// elements' bounds grown by one grid, snapped). The rectangle redrawn.
Rect AlignSymbolPinEnds(SymbolEditorRecord* record);
